#pragma once
// The find dialog of the text editors: the text to find and whether letter
// case counts. It stays open beside its editor; "次を検索(&F)" asks the
// editor to search downwards.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TkrFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TkrFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    bool MatchCase() const;
    // Shows the dialog in front with its text selected.
    void Execute();

    QLineEdit *FindEdit() const { return edtFind; }
    QPushButton *FindButton() const { return btnFind; }

Q_SIGNALS:
    // The user asked for the next hit.
    void Find();

private:
    QLineEdit *edtFind;
    QCheckBox *chkMatchCase;
    QPushButton *btnFind;
};
