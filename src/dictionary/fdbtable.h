#pragma once
// What the data-type and date-function table editors share: the command
// bars, the database-type combo, the row commands and the closing question
// around a grid that shows the rows of the type chosen in the combo.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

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

    // The import and export file dialogs: the form, its title and the
    // proposed file name; empty when cancelled.
    static std::function<QString(QWidget *form, const QString &title, const QString &fileName)> OpenDialog;
    static std::function<QString(QWidget *form, const QString &title, const QString &fileName)> SaveDialog;

protected:
    // NoInstance: the editor works on a table of its own (登録 disabled).
    // FileName: the name the file dialogs propose.
    TfrmDBTable(const QString &ObjectName, const QString &Caption, const QString &FileName, bool NoInstance,
                QWidget *parent);
    // Adds the grid below the bars and wires the commands; DBType chosen.
    void SetGrid(TkrStringGrid *Grid, TkrDatabaseType DBType);

    QString AskOpen();
    QString AskSave();

    TkrDatabaseType DBType() const;
    // Empties the grid for a refill under Header.
    void ClearGrid(const QStringList &Header);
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
    const QString FFileName;
    const bool FNoInstance;
    bool FChanged = false;
    QVBoxLayout *FRoot;
    QComboBox *cmbDatabaseType;
    QPushButton *btnOk, *btnRefresh, *btnDelete, *btnImport, *btnExport, *btnExit, *btnAdd;
};

// The editor of one table class: the model's table, or one of the editor's
// own holding the built-in rows.
template <class T>
class TfrmDBTableOf : public TfrmDBTable
{
protected:
    // Table null: a table of the editor's own (登録 disabled).
    TfrmDBTableOf(T *Table, const QString &ObjectName, const QString &Caption, const QString &FileName,
                  QWidget *parent)
        : TfrmDBTable(ObjectName, Caption, FileName, !Table, parent),
          FOwn(Table ? nullptr : std::make_unique<T>(nullptr)), FTable(Table ? Table : FOwn.get())
    {
    }

    std::unique_ptr<T> FOwn;
    T *FTable; // not owned unless FOwn holds it
};
