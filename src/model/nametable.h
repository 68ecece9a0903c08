#pragma once
// The name dictionary: rows pairing a logical word with a physical word, which
// turn logical names into physical names and back.

#include "common/xmlelement.h"
#include <QString>
#include "common/xmlwriter.h"

#include <cstdint>

#include "model/convrows.h"

// Where a row's word may match. Stored values outside 0..3 are kept and match nothing.
enum TkrConvertType : std::uint8_t {
    ctPart = 0,  // anywhere, every occurrence
    ctAll = 1,   // the whole name
    ctFirst = 2, // the beginning
    ctLast = 3,  // the end
};

struct TNameTableItem
{
    QString FLName;
    QString FPName;
    TkrConvertType FConvertType = ctPart;
};

class TkrNameTable
{
public:
    TkrNameTable() = default;
    Q_DISABLE_COPY_MOVE(TkrNameTable)

    int Count() const { return FRows.Count(); }
    int Capacity() const { return FRows.Capacity(); }
    void SetCapacity(int Value) { FRows.SetCapacity(Value); }

    int Add(const QString &PName, const QString &LName, TkrConvertType ConvertType);
    // Index may be 0 to Count.
    void Insert(int Index, const QString &PName, const QString &LName, TkrConvertType ConvertType);
    void Delete(int Index) { FRows.Delete(Index); }
    void Clear() { FRows.Clear(); }
    // Appends copies of Source's rows in order, without merging duplicates.
    void AddNameTable(const TkrNameTable &Source) { FRows.Append(Source.FRows); }
    // Replaces all rows by copies of Source's.
    void Assign(const TkrNameTable &Source) { FRows.Assign(Source.FRows); }

    QString GetPhysicalName(int Index) const { return FRows.At(Index).FPName; }
    void SetPhysicalName(int Index, const QString &Value) { FRows.Edit(Index).FPName = XmlSafeText(Value); }
    QString GetLogicalName(int Index) const { return FRows.At(Index).FLName; }
    void SetLogicalName(int Index, const QString &Value) { FRows.Edit(Index).FLName = XmlSafeText(Value); }
    TkrConvertType GetConvertType(int Index) const { return FRows.At(Index).FConvertType; }
    void SetConvertType(int Index, TkrConvertType Value) { FRows.Edit(Index).FConvertType = Value; }

    // Applies every row in order, each to the result of the ones before.
    // changed: the result differs from S.
    QString LNameToPName(const QString &S, bool &changed) const;
    QString PNameToLName(const QString &S, bool &changed) const;

    // "NAMETABLE" holding one element per row ("NAMETABLE0", ...), also when empty.
    void SaveToXML(TkrXmlWriter &w) const;
    // Appends one row per child element of the "NAMETABLE" element.
    void LoadFromXML(const TkrXmlElement &RootNode);

private:
    TkrConvRows<TNameTableItem> FRows;
};

// Appends the rows of from that to lacks, keeping its own rows first: a model
// being added to keeps the dictionary it has.
void MergeNameTable(TkrNameTable &to, const TkrNameTable &from);
