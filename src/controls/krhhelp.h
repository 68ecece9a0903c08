#pragma once
// The help caller: help requests of the windows (F1 with a context number,
// the help index, context pop-ups) go to local HTML pages beside the help
// file. A help file "X.chm" stands for the folder "help" next to it:
//   help/<context>.html  the topic of a context number
//   help/index.html      the default topic
//   help/cshelp.txt      pop-up texts, each after a line ".topic <number>"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>

// Help command numbers of the help requests.
constexpr quint16 HELP_CONTEXT = 1;
constexpr quint16 HELP_INDEX = 3;
constexpr quint16 HELP_CONTEXTPOPUP = 8;
constexpr quint16 HELP_FINDER = 11;
constexpr quint16 HELP_SETPOPUP_POS = 13;

// What shows the help; tests put recorders here so no browser opens.
struct TkrHelpViewer
{
    std::function<bool(const QUrl &)> OpenUrl;                      // false when it failed
    std::function<void(const QPoint &, const QString &)> ShowPopup; // screen position, text
};

class THTMLHelp : public QObject
{
    Q_OBJECT

public:
    // Becomes the application's help handler, replacing any other.
    explicit THTMLHelp(QObject *owner = nullptr);
    ~THTMLHelp() override;

    // The handler the windows send their help requests to; none when no
    // help caller exists.
    static THTMLHelp *ApplicationHelp();

    // Acts on a help command. CallHelp is left alone when the help file is no
    // ".chm" file (the caller's own handling runs), else set false. Always
    // answers false.
    bool OnApplicationHelp(quint16 Command, quintptr Data, bool &CallHelp);

    // The application's help file; the active window's "HelpFile" property
    // comes first.
    const QString &HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &fileName) { FHelpFile = fileName; }
    // The file a request uses: the active window's, the application's, or the
    // program's own file name with the extension ".chm".
    QString CurrentHelpFile() const;

    // Shows a page of the help folder by its file name ("faq.html"); a page
    // that is missing is told as a topic is. False when it was not shown.
    bool ShowPage(const QString &page);

    QPoint PopupPos() const { return FPopupPos; }
    void SetViewer(TkrHelpViewer viewer);

protected:
    // F1 shows the page of the focused window: the help context of the focus
    // widget or of the nearest widget around it that has one.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showTopic(const QString &helpFile, const QString &page);
    bool showPopupText(const QString &helpFile, quintptr id);

    QString FHelpFile;
    QPoint FPopupPos;
    TkrHelpViewer FViewer;
};

// Shows the topic of a help context through the application's help handler;
// nothing when there is none.
void ShowHelpContext(quintptr context);
// Shows a page of the help folder likewise.
void ShowHelpPage(const QString &page);

class QWidget;
// The help context of a widget: its own "HelpContext" or that of the nearest
// widget around it that has one; 0 for none.
int HelpContextOf(const QWidget *widget);

class QAbstractButton;
class QWidget;
// Gives the form its help context and makes its help button show that topic.
void SetFormHelp(QWidget *form, QAbstractButton *button, quintptr context);
