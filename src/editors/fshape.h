#pragma once
// The shape dialog: edits the text, the text alignment and the models a free
// box shape is shown in. Colours, pen and font are edited elsewhere.

#include <QDialog>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class TkrMemo;
class TkrModelView;
class TkrShape;
class TkrToolBar;

class TfrmShape : public QDialog
{
    Q_OBJECT

public:
    // AModelView: the page to repaint after a delete; AShape may be null
    // (then the dialog shows defaults and can neither register nor delete).
    TfrmShape(QWidget *AOwner, TkrModelView *AModelView, TkrShape *AShape);
    ~TfrmShape() override;

    // Shows the dialog modally for the shape; returns the dialog's result.
    static int ShowWindow(QWidget *AOwner, TkrModelView *AModelView, TkrShape *AShape);

    // Fills the controls from the shape (defaults without one).
    void ShowData();
    // Writes the controls into the shape; raises the internal error without one.
    void SaveData();

    bool Changed() const { return FChanged; }
    TkrShape *Shape() const { return FShape; }

    // Every way of closing passes here: with changes it asks first.
    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void SetChanged(bool value);
    void UpdateActions();
    // Runs an action; an error shows in the error box and leaves the dialog open.
    template <class F> void Guarded(F f);
    void OkExecute();
    void DeleteExecute();
    void RefreshExecute();
    bool CloseQuery(int &result);

    TkrModelView *FModelView; // not owned
    TkrShape *FShape;         // not owned: the page owns it
    bool FChanged = false;
    bool FFilling = false;
    bool FClosing = false;

    // Children of the dialog.
    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *lblText = nullptr;
    TkrMemo *txtShape = nullptr;
    QWidget *pnlAlign = nullptr;
    QGroupBox *rdoAlignHorz = nullptr;
    QGroupBox *rdoAlignVert = nullptr;
    QGroupBox *rdoShowType = nullptr;
    QButtonGroup *FAlignHorzGroup = nullptr;
    QButtonGroup *FAlignVertGroup = nullptr;
    QButtonGroup *FShowTypeGroup = nullptr;
};
