#pragma once
// Status bar with panels; hints of menus and tool buttons go to the last panel.

#include <QList>
#include <QPointer>
#include <QStatusBar>

class QLabel;

class TkrStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TkrStatusBar(QWidget *parent = nullptr);
    ~TkrStatusBar() override;

    // A panel of the given width (0: it takes the remaining room); its index.
    int AddPanel(int width = 0);
    int PanelCount() const { return int(FPanels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);

    // One text over the whole bar instead of the panels.
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool v);
    QString SimpleText() const;
    void SetSimpleText(const QString &text);

    // Catch the hints (status tips) of the window the bar sits in.
    bool AutoHint() const { return FAutoHint; }
    void SetAutoHint(bool v) { FAutoHint = v; }

    // The hint action: with AutoHint the hint goes to the simple text (simple
    // panel or no panels) or to the last panel; true when taken.
    bool ExecuteAction(const QString &hint);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void watchWindow();
    void updateSimple();

    QList<QLabel *> FPanels;    // children of the bar
    QLabel *FSimple;            // child of the bar
    QPointer<QWidget> FWatched; // the window whose hints the bar takes
    bool FSimplePanel = false;
    bool FAutoHint = false;
};
