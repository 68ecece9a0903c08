#pragma once
// The script shown read-only before it runs, with a save of its own.

#include <QDialog>
#include <QStringList>

class QPushButton;
class TkrMemo;

class TfrmSQLPreview : public QDialog
{
    Q_OBJECT

public:
    TfrmSQLPreview(const QStringList &sql, const QString &title, QWidget *parent = nullptr);

    // Shows the script modally; QDialog::Accepted after "開始(&E)", Rejected
    // after "キャンセル" or the close box. The script itself is not changed.
    static int ShowWindow(const QStringList &sql, const QString &title, QWidget *parent = nullptr);

    void btnSaveClick();
    TkrMemo *Memo() const { return txtLog; }

private:
    QStringList FSQL;
    TkrMemo *txtLog;
};
