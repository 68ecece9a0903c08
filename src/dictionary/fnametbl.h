#pragma once
// The name dictionary editor: rows of physical word, logical word and match
// kind, seeded from the model's names, applied to them (実行) and exchanged
// as files.

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class TkrNameTable;
class TkrStringGrid;
class TkrModelHost;

class TfrmNameTable : public QDialog
{
    Q_OBJECT
public:
    // ANameTable null: a dictionary of the editor's own, dropped on close
    // (登録 disabled). Window: the model window 実行 and seeding work on;
    // null ends them silently.
    TfrmNameTable(TkrNameTable *ANameTable, TkrModelHost *Window, QWidget *parent = nullptr);
    ~TfrmNameTable() override;

    static void ShowWindow(TkrNameTable *ANameTable, TkrModelHost *Window, QWidget *parent = nullptr);

    // The direction chosen last, kept for the rest of the run.
    static int ReNameCmbIndex;
    // File dialogs, replaceable by tests; empty cancels.
    static std::function<QString(QWidget *parent)> OpenDialog;
    static std::function<QString(QWidget *parent)> SaveDialog;

    void ShowTable();
    // Validates the grid (message, focused cell, silent abort) and writes it back.
    void StoreTable();
    void SetDefaultName();
    void actReflectExecute();
    void Import(const QString &path);
    void Export(const QString &path);
    bool Changed() const { return FChanged; }

protected:
    void done(int r) override;

private:
    void NumberRows(int from);
    void EnsureTrailingRow();
    void UpdateActions();
    // Ctrl+V of a block of cells copied from a grid or a spreadsheet.
    void PasteBlock(int &key);
    // Swaps the current row with the one above (-1) or below (+1).
    void MoveCurrentRow(int step);

    TkrNameTable *FNameTable;               // not owned unless FOwn holds it
    std::unique_ptr<TkrNameTable> FOwn;     // the editor's own dictionary
    TkrModelHost *FWindow;                       // not owned
    bool FChanged = false;
    TkrStringGrid *grdName;
    QComboBox *cmbKindChange;
    QPushButton *btnOk, *btnRefresh, *btnExport, *btnDelete, *btnUp, *btnDown;
};
