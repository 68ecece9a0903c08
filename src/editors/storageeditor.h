#pragma once
// What the tablespace and buffer-pool editors share: the tool bar with
// 登録, 削除, 戻す and 終了, the name row, the pages 定義 and DDL, the
// changed flag and the save questions on closing and on a page change.

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class TkrMemo;
class TkrModel;
class TkrModelInstance;
class TkrToolBar;

class QLineEdit;
class TkrStringGrid;
// A number edit (digits only) named for the window tests.
QLineEdit *NewNumEdit(QWidget *parent, const char *name, int maxLength = 0);
// Typed text in the edit takes the letter case of the physical-name option.
void FollowPNameCase(QLineEdit *edit);
// Drops an open cell editor without storing its text, before the grid's rows
// are replaced: an editor opened while the grid was hidden keeps its old text
// and would write it over the new rows once the current cell moves.
void DiscardGridEditor(TkrStringGrid *grid);

class TfrmStorageEditor : public QDialog
{
    Q_OBJECT

public:
    TfrmStorageEditor(QWidget *AOwner, TkrModel *AModel);

    bool Changed() const { return FChanged; }
    void SetChanged(bool value);

    void done(int r) override;

protected:
    // Model to screen; FChanged is cleared afterwards.
    virtual void ShowData() = 0;
    // Checks (raising the silent abort after a message) and writes.
    virtual void SaveData() = 0;
    virtual bool Exists() const = 0;
    // Destroys the edited object (asked already).
    virtual void DeleteObject() = 0;
    // The kind's name in the delete question.
    virtual QString KindName() const = 0;

    // Runs SaveData, then marks the model modified; false when a check failed.
    bool TrySave();
    void MarkModelModified() const;
    void UpdateActions();
    bool OnDefinePage() const;

    TkrModel *FModel;                 // not owned
    TkrModelInstance *FRoot;          // not owned
    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QLabel *lblName = nullptr;
    QLineEdit *txtName = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr;
    QWidget *tabSource = nullptr;
    TkrMemo *txtDDL = nullptr;

private:
    // The three-way question; false when the caller must stay.
    bool AskSave();
    bool FChanged = false;
    bool FClosing = false;
    int FPage = 0;
};
