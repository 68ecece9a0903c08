#pragma once
// The sub-query dialog of the view editor: one FROM item given as SQL text,
// with its alias.

#include <QDialog>
#include <QString>

#include <functional>

class TfrmView;
class TkrMemo;
class TkrStrEdit;

class TfrmSubQuery : public QDialog
{
    Q_OBJECT

public:
    TfrmSubQuery(TfrmView *AOwner, int ListPos);

    // On OK, SQL takes the text and Alias the trimmed alias; ListPos is the
    // edited FROM row (-1 for a new one), left out of the alias check.
    static int ShowWindow(TfrmView *AOwner, QString &SQL, QString &Alias, int ListPos);
    // Test hook: called with the dialog once it is shown modally.
    static std::function<void(TfrmSubQuery *)> OnShown;

    TkrStrEdit *AliasEdit() const { return txtAlias; }
    TkrMemo *SQLMemo() const { return txtSQL; }

private:
    void OkClick();

    TfrmView *FOwner; // not owned
    int FListPos;
    TkrStrEdit *txtAlias = nullptr;
    TkrMemo *txtSQL = nullptr;
};
