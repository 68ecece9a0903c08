#pragma once
// What the data-type and date-function table editors share: the command
// bars, the database-type combo, the row commands and the closing question
// around a grid that shows the rows of the type chosen in the combo.

#include <QDialog>

#include <functional>

#include "common/krtypes.h"

class QComboBox;
class QPushButton;
class QVBoxLayout;
class TkrStringGrid;

class TfrmDBTable : public QDialog
{
    Q_OBJECT
public:
    ~TfrmDBTable() override;

    virtual void ShowTable() = 0;
    virtual void StoreTable() = 0;
    virtual void Import(const QString &path) = 0;
    virtual void Export(const QString &path) = 0;
    bool Changed() const { return FChanged; }

protected:
    // NoInstance: the editor works on a table of its own (登録 disabled).
    TfrmDBTable(const QString &ObjectName, const QString &Caption, bool NoInstance, QWidget *parent);
    // Adds the grid below the bars and wires the commands; DBType chosen.
    void SetGrid(TkrStringGrid *Grid, TkrDatabaseType DBType);

    virtual QString AskOpen() = 0;
    virtual QString AskSave() = 0;

    TkrDatabaseType DBType() const;
    void SetChanged(bool value);
    // Shows text, focuses the cell and ends the command by the silent abort.
    [[noreturn]] void Refuse(const QString &text, int col, int row);
    // The import step: the rows of the chosen type replaced through read,
    // which answers how many of the file's rows are of other types.
    void ImportRows(const std::function<int(TkrDatabaseType)> &read);
    void ExportRows(const std::function<void()> &write);

    void done(int r) override;

    TkrStringGrid *FGrid = nullptr;

private:
    const bool FNoInstance;
    bool FChanged = false;
    QVBoxLayout *FRoot;
    QComboBox *cmbDatabaseType;
    QPushButton *btnOk, *btnRefresh, *btnDelete, *btnImport, *btnExport, *btnExit, *btnAdd;
};
