#pragma once
// A modal memo for a longer text of one grid cell.

#include <QDialog>
#include <QString>

#include <functional>

class TkrMemo;

class TfrmComment : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmComment(QWidget *parent);

    // Shows Text for editing; on OK, Text takes the edited text.
    static int ShowWindow(QWidget *parent, QString &Text);
    // Test hook: called with the dialog once it is shown modally.
    static std::function<void(TfrmComment *)> OnShown;

    TkrMemo *Memo() const { return txtComment; }

private:
    TkrMemo *txtComment = nullptr;
};
