#pragma once
// The data-type table editor: the type names of one database type with their
// length and scale rules and defaults, edited in a grid.

#include "dictionary/fdbtable.h"

class TkrTypeTable;

// The defaults cell: "L,S" when both are at least 1, "L" when only the
// length is, else empty.
QString TypeDefaultsText(qint32 Length, qint32 Scale);
// Reads a defaults cell (blank: 0 and 0; "L": L and 0; "L,S"); false when
// a part is not an integer.
bool ParseTypeDefaults(const QString &Text, qint32 &Length, qint32 &Scale);

class TfrmTypeTable : public TfrmDBTableOf<TkrTypeTable>
{
    Q_OBJECT
public:
    // ATypeTable null: a table of the editor's own with the built-in rows.
    TfrmTypeTable(TkrTypeTable *ATypeTable, TkrDatabaseType DBType, QWidget *parent = nullptr);
    ~TfrmTypeTable() override;

    static void ShowWindow(TkrTypeTable *ATypeTable, TkrDatabaseType DBType, QWidget *parent = nullptr);

    void ShowTable() override;
    void StoreTable() override;
    void Import(const QString &path) override;
    void Export(const QString &path) override;

private:
    const QStringList FLengthType;        // index = TkrLengthType
    TkrStringGrid *grdType;
};
