#pragma once
// A table of rows with one text per target database type, tagged with the
// type whose column is the row's key. The data-type map and the date-default
// map are such tables; they differ in their names only.

#include "common/xmlelement.h"
#include <QHash>
#include <QString>
#include "common/xmlwriter.h"

#include <array>

#include "common/krtypes.h"
#include "model/convrows.h"

class TkrModelInstance;

struct TDBColumnMapItem
{
    TkrDatabaseType FDBType = dtOracle;               // the source type whose column is the key
    std::array<QString, kDatabaseTypeCount> FColumns; // indexed by TkrDatabaseType
};

class TkrDBColumnMap
{
public:
    virtual ~TkrDBColumnMap() = default;
    Q_DISABLE_COPY_MOVE(TkrDBColumnMap)

    // The owning model root, or none for an editor's own table; not owned.
    TkrModelInstance *Model() const { return FModel; }

    int Count() const { return FRows.Count(); }
    int Capacity() const { return FRows.Capacity(); }

    // The eight texts in TkrDatabaseType order (Oracle ... Symfoware).
    int Add(TkrDatabaseType ADBType, const QString &Ora, const QString &SQL, const QString &Pgs,
            const QString &MyS, const QString &DB2, const QString &AZR, const QString &HiR,
            const QString &Sfw);
    void Insert(int Index, TkrDatabaseType ADBType, const QString &Ora, const QString &SQL,
                const QString &Pgs, const QString &MyS, const QString &DB2, const QString &AZR,
                const QString &HiR, const QString &Sfw);
    void Delete(int Index) { FRows.Delete(Index); }
    void Clear() { FRows.Clear(); }

    TkrDatabaseType GetDBType(int Index) const { return FRows.At(Index).FDBType; }
    void SetDBType(int Index, TkrDatabaseType Value) { FRows.Edit(Index).FDBType = Value; }
    // The text of one target type of one row.
    QString GetColumn(int Index, TkrDatabaseType Column) const;
    void SetColumn(int Index, TkrDatabaseType Column, const QString &Value);

    // The first row tagged OriDBType whose OriDBType text equals S exactly
    // gives its AheDBType text (even an empty one); without one, S.
    QString Convert(const QString &S, TkrDatabaseType OriDBType, TkrDatabaseType AheDBType) const;

    // One element holding one element per row, named element + row index.
    void SaveToXML(TkrXmlWriter &w) const;
    // Appends one row per child element of the table's element.
    void LoadFromXML(const TkrXmlElement &RootNode);

    // The element name and the row attribute per target type.
    struct TXmlNames
    {
        const char16_t *Element;
        std::array<const char16_t *, kDatabaseTypeCount> Columns;
    };

protected:
    TkrDBColumnMap(TkrModelInstance *AModel, const TXmlNames &Names);

    TkrConvRows<TDBColumnMapItem> FRows;

private:
    void RefreshIndex() const;

    TkrModelInstance *FModel; // not owned
    const TXmlNames &FNames;
    // Per tag: key text -> first row with it.
    mutable std::array<QHash<QString, int>, kDatabaseTypeCount> FIndex;
    mutable quint64 FIndexStamp = ~quint64(0);
};
