#pragma once
// "文字列の編集": a modal memo for a longer text that a grid cell holds on
// one line. It reopens where and as large as it was last closed.

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class TkrMemo;
class TkrStringGrid;

class TfrmComment : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmComment(QWidget *parent);

    // Shows AComment for editing; on OK AComment takes the memo's whole
    // text, on any other result it stays. The modal result.
    static int ShowWindow(QWidget *parent, QString &AComment);
    // Opens the box on the text of a grid cell. OK with a changed text
    // stores it as typed text, so the grid's change rules run; true then.
    static bool EditGridCell(QWidget *parent, TkrStringGrid *grid, int col, int row);
    // Test hook: called with the dialog once it is shown modally.
    static std::function<void(TfrmComment *)> OnShown;

    TkrMemo *Memo() const { return txtComment; }
    QPushButton *OkButton() const { return btnOk; }
    QPushButton *CancelButton() const { return btnCancel; }

private:
    TkrMemo *txtComment = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
