#pragma once
// The date-function table editor: the current-date function names of one
// database type, edited in a one-column grid.

#include "dictionary/fdbtable.h"

#include <functional>
#include <memory>

class TkrDateTable;

class TfrmDateTable : public TfrmDBTable
{
    Q_OBJECT
public:
    // ADateTable null: a table of the editor's own with the built-in names
    // (登録 disabled).
    TfrmDateTable(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent = nullptr);
    ~TfrmDateTable() override;

    static void ShowWindow(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent = nullptr);

    static std::function<QString(QWidget *parent)> OpenDialog;
    static std::function<QString(QWidget *parent)> SaveDialog;

    void ShowTable() override;
    void StoreTable() override;
    void Import(const QString &path) override;
    void Export(const QString &path) override;

protected:
    QString AskOpen() override { return OpenDialog(this); }
    QString AskSave() override { return SaveDialog(this); }

private:
    TkrDateTable *FDateTable;             // not owned unless FOwn holds it
    std::unique_ptr<TkrDateTable> FOwn;
    TkrStringGrid *grdDate;
};
