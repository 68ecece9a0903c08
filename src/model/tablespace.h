#pragma once
// A tablespace (Oracle, DB2) or file group (SQL Server) of a model, with its
// data files and In-Memory defaults, and the statements that create and drop
// it. Tables and indexes refer to it by name, never by ID.

#include "common/xmlelement.h"
#include <QString>
#include <QStringList>
#include "common/xmlwriter.h"

#include <cstdint>

#include "model/inmemory.h"
#include "model/listindex.h"
#include "model/modelobject.h"
#include "model/storage.h"

class TkrModelInstance;

// Stored by ordinal. A management choice left open is stored as the "None"
// value, which writes no line: the server then takes its own default.
enum TkrTBSType : std::uint8_t { ttPermanent, ttTemporary, ttUndo };
enum TkrExtManagement : std::uint8_t { emgDictionary, emgLocal, emgNone };
enum TkrSegManagement : std::uint8_t { smgAuto, smgManual, smgNone };

// Captions the tablespace dialog shows.
QString TBSTypeName(TkrTBSType v);
QString ExtManagementName(TkrExtManagement v);
QString SegManagementName(TkrSegManagement v);

class TkrTableSpace : public TkrModelObject
{
public:
    // AOwner must be the model root (or none, for a scratch copy that writes
    // no statements).
    TkrTableSpace(TkrModelObject *AOwner, qint64 AID);
    ~TkrTableSpace() override;

    // Reads a "TBS" element into a new tablespace of AOwner; IDs as stored.
    static TkrTableSpace *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;

    // Append the statement lines for the model's target type; nothing for a
    // target type without tablespaces.
    void GetSQLDrop(QStringList &S) const;
    void GetSQLCreate(QStringList &S) const;

    // The properties store only: the dialogs mark the model themselves.
    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    TkrTBSType TBSType() const { return FTBSType; }
    void SetTBSType(TkrTBSType v) { FTBSType = v; }
    bool OnLine() const { return FOnLine; }
    void SetOnLine(bool v) { FOnLine = v; }
    bool Logging() const { return FLogging; }
    void SetLogging(bool v) { FLogging = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    const QString &InitExtent() const { return FInitExtent; }
    void SetInitExtent(const QString &v) { FInitExtent = XmlSafeText(v); }
    const QString &NextExtent() const { return FNextExtent; }
    void SetNextExtent(const QString &v) { FNextExtent = XmlSafeText(v); }
    const QString &MinExtent() const { return FMinExtent; }
    void SetMinExtent(const QString &v) { FMinExtent = XmlSafeText(v); }
    const QString &MaxExtent() const { return FMaxExtent; }
    void SetMaxExtent(const QString &v) { FMaxExtent = XmlSafeText(v); }
    const QString &PctIncrease() const { return FPctIncrease; }
    void SetPctIncrease(const QString &v) { FPctIncrease = XmlSafeText(v); }
    const QString &Minimum() const { return FMinimum; }
    void SetMinimum(const QString &v) { FMinimum = XmlSafeText(v); }
    const QString &BlockSize() const { return FBlockSize; }
    void SetBlockSize(const QString &v) { FBlockSize = XmlSafeText(v); }
    // Empty: AUTOALLOCATE.
    const QString &LocalSize() const { return FLocalSize; }
    void SetLocalSize(const QString &v) { FLocalSize = XmlSafeText(v); }
    TkrExtManagement ExtManagement() const { return FExtManagement; }
    void SetExtManagement(TkrExtManagement v) { FExtManagement = v; }
    TkrSegManagement SegManagement() const { return FSegManagement; }
    void SetSegManagement(TkrSegManagement v) { FSegManagement = v; }
    TkrDataFileList &DataFiles() { return FDataFiles; }
    const TkrDataFileList &DataFiles() const { return FDataFiles; }
    // Kept in memory only; neither stored nor used by the statements.
    bool Default() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    const QString &DB2SpaceType() const { return FDB2SpaceType; }
    void SetDB2SpaceType(const QString &v) { FDB2SpaceType = XmlSafeText(v); }
    int DB2ExtentSize() const { return FDB2ExtentSize; }
    void SetDB2ExtentSize(int v) { FDB2ExtentSize = v; }
    int DB2PreFetchSize() const { return FDB2PreFetchSize; }
    void SetDB2PreFetchSize(int v) { FDB2PreFetchSize = v; }
    // The buffer pool by name; a pool deleted later leaves the name behind.
    const QString &DB2BufferPool() const { return FDB2BufferPool; }
    void SetDB2BufferPool(const QString &v) { FDB2BufferPool = XmlSafeText(v); }
    TkrInMemoryTbl &InMemory() { return FInMemory; }
    const TkrInMemoryTbl &InMemory() const { return FInMemory; }

private:
    void GetOracleCreate(QStringList &S, const TkrModelInstance &M) const;
    void GetSQLServerCreate(QStringList &S, const TkrModelInstance &M) const;
    void GetDB2Create(QStringList &S, const TkrModelInstance &M) const;

    QString FName;
    TkrTBSType FTBSType = ttPermanent;
    bool FOnLine = false;
    bool FLogging = false;
    bool FReadOnly = false;
    QString FInitExtent;
    QString FNextExtent;
    QString FMinExtent;
    QString FMaxExtent;
    QString FPctIncrease;
    QString FMinimum;
    QString FBlockSize;
    QString FLocalSize;
    TkrExtManagement FExtManagement = emgDictionary;
    TkrSegManagement FSegManagement = smgAuto;
    TkrDataFileList FDataFiles; // owned, with its files
    bool FDefault = false;
    QString FDB2SpaceType;
    int FDB2ExtentSize = 0;
    int FDB2PreFetchSize = 0;
    QString FDB2BufferPool;
    TkrInMemoryTbl FInMemory; // owned
};

// The root's tablespaces, in order of creation. Never frees its items.
class TkrTableSpaceList : public TkrTypedList<TkrTableSpace>
{
public:
    // The first tablespace whose name matches with a-z folded; none.
    TkrTableSpace *FindName(const QString &AName) const;

private:
    TkrListIndex<QString> FByName;
};
