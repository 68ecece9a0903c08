#pragma once
// The date-function table editor: the current-date function names of one
// database type, edited in a one-column grid.

#include "dictionary/fdbtable.h"

class TkrDateTable;

class TfrmDateTable : public TfrmDBTableOf<TkrDateTable>
{
    Q_OBJECT
public:
    // ADateTable null: a table of the editor's own with the built-in names.
    TfrmDateTable(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent = nullptr);
    ~TfrmDateTable() override;

    static void ShowWindow(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent = nullptr);

    void ShowTable() override;
    void StoreTable() override;
    void Import(const QString &path) override;
    void Export(const QString &path) override;

private:
    TkrStringGrid *grdDate;
};
