#pragma once
// "データ移行ナビ": the modeless guide through moving a database to another
// database system in six steps, one page each, with a picture and the links
// that open each step's dialog for the active model window. While one of
// those dialogs is open the links are disabled, so only one step runs at a
// time. The dialogs of app/ and reversegui/ are reached through the seams
// below, which app/ fills.

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class TkrModelHost;

class TfrmDataMigNavigation : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDataMigNavigation(QWidget *owner);

    // Closes every database connection, returns to the first page with the
    // links enabled and shows the guide.
    void ShowWindow();
    // Enables or disables the links and the close button together.
    void SetEnabledControls(bool isEnabled);
    // A link's click, by the link's name.
    void LinkClick(const QString &name);
    // The names of the nine links.
    static QStringList LinkNames();
    // The link of that name.
    QLabel *Link(const QString &name) const;
    // The picture of a page (0 to 5) as the guide shows it.
    static QString PicturePath(int page);

    // The dialogs of higher folders: the reverse-engineering setup, the
    // renaming, the model check and the forward-engineering setup for a
    // model window, and the main window's "no database connected" status.
    inline static std::function<void()> ReverseWindow;
    inline static std::function<void(TkrModelHost *)> RenameWindow;
    inline static std::function<void(TkrModelHost *)> ValidationWindow;
    inline static std::function<void(TkrModelHost *)> ForwardWindow;
    inline static std::function<void()> Logoff;

    QTabWidget *pagNavi;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildPage(int page);
    QLabel *NewLink(QWidget *parent, const char *name, const QString &caption);
    void CloseConnections();

    QList<QLabel *> FLinks;
};
