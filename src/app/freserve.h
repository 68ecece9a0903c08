#pragma once
// "予約語": one user reserved-word list as plain text, one word a line, with
// a reset to the built-in words of the database type.

#include <QDialog>
#include <QStringList>

#include "common/krtypes.h"

class QAction;
class TkrFindDialog;
class TkrMemo;

class TfrmReserve : public QDialog
{
    Q_OBJECT

public:
    TfrmReserve(TkrDatabaseType dbType, const QStringList &words, QWidget *parent = nullptr);

    // Edits words modally; on OK they become the memo's words. Returns the
    // dialog's result (QDialog::Accepted for OK).
    static int ShowWindow(TkrDatabaseType dbType, QStringList &words, QWidget *parent = nullptr);

    // The memo's words: trimmed, blank lines dropped.
    QStringList Words() const;
    void btnResetClick();
    // Searches the memo from the caret; false (after the not-found message)
    // when the text is not there. An empty text does nothing.
    bool FindNext(const QString &text, bool forward = true, bool matchCase = false);

    // "検索(&F)": the selected text becomes the find text and the find dialog
    // opens; "次を検索(&S)" and "前を検索(&P)" search for the dialog's text.
    void actEditFindExecute();
    void actEditFindNextExecute();
    void actEditFindPrevExecute();

    TkrMemo *Memo() const { return txtReserve; }
    TkrFindDialog *FindDialog() const { return dlgFind; }

private:
    void LoadLayout();
    void SaveLayout() const;

    TkrDatabaseType FDBType;
    TkrMemo *txtReserve;
    TkrFindDialog *dlgFind;
};
