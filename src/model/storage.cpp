/*
 * Holds the physical storage settings of one model object and moves them between memory, display
 * names and the STORAGE element of the model's XML. Scalar settings are plain fields, while
 * partitions and sub-partitions are two owned lists that are copied, saved and loaded item by
 * item. The eleven space and extent texts travel together as one TkrSpaceParams, so the storage
 * and its partitions share the same attribute reader, attribute writer and old-version fix.
 * Loading reads the scalars first, then the partitions, then the sub-partitions, and it depends on
 * the global document version being set beforehand. Enumerations are stored in XML as numbers; the
 * Japanese and English names serve only the conversion functions.
 */
#include "model/storage.h"

#include <array>

#include "common/krenv.h"
#include "common/krutils.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

// The position in the array is the numeric value of TkrStorageType, and both StorageTypeName and
// StrToStorageType rely on that. A new kind needs its name at the matching position; a name
// inserted elsewhere shifts all later ones without a compile error.
const std::array<QString, kStorageTypeCount> &StorageTypeNames()
{
    // Built on the first call, so it does not depend on the initialisation order of other static
    // objects.
    static const std::array<QString, kStorageTypeCount> names{
        u"標準"_s,
        u"レンジパーティション"_s,
        u"リストパーティション"_s,
        u"ハッシュパーティション"_s,
        u"レンジ・レンジパーティション"_s,
        u"レンジ・リストパーティション"_s,
        u"レンジ・ハッシュパーティション"_s,
        u"リスト・レンジパーティション"_s,
        u"リスト・リストパーティション"_s,
        u"リスト・ハッシュパーティション"_s,
        u"ローカルパーティション"_s,
        u"パーティション"_s,
        u"一時表"_s,
        u"実表(SEQUENTIAL)"_s,
        u"実表(SEQUENTIAL リスト)"_s,
        u"実表(SEQUENTIAL レンジ)"_s,
        u"実表(RANDOM)"_s,
        u"実表(RANDOM リスト)"_s,
        u"実表(RANDOM レンジ)"_s,
        u"実表(OBJECT)"_s,
    };
    return names;
}

// Indexed by the numeric value of TkrBufferPool, under the same ordering rule as the storage type
// names.
const std::array<QString, kBufferPoolCount> &BufferPoolNames()
{
    static const std::array<QString, kBufferPoolCount> names{u"DEFAULT"_s, u"KEEP"_s, u"RECYCLE"_s};
    return names;
}

// Stays null until SetSymfoLEProbe is called; SymfoLE answers false meanwhile.
TkrSymfoLEProbe gSymfoLEProbe = nullptr;

// Enumerations outside their range read as the first value: a damaged file
// must not give a kind no branch knows.
template <class E> E ReadEnum(const TkrXmlElement &e, const QString &name, int count)
{
    // The range is checked on the 64-bit value, before it becomes an E. With count 3, "2" gives
    // E(2), while "3" and "-1" both give E(0), as does a missing attribute.
    const qint64 v = XmlReadInt64(e, name, 0);
    return v >= 0 && v < count ? E(v) : E(0);
}

// Adds attributes to the element that is currently open, so it must run before any child element
// or text is written. ReadInMemoryAttrs uses the same names; change them in both.
void WriteInMemoryAttrs(TkrXmlWriter &w, const TkrInMemoryInf &inf)
{
    XmlWriteBool(w, u"USED"_s, inf.bUsed);
    w.writeAttribute(u"COMPRESSION"_s, inf.wDetail.Comp);
    w.writeAttribute(u"PRIORITY"_s, inf.wDetail.Priority);
    w.writeAttribute(u"DISTRIBUTE"_s, inf.wDetail.Distribute);
    w.writeAttribute(u"DUPLICATE"_s, inf.wDetail.Duplicate);
}

TkrInMemoryInf ReadInMemoryAttrs(const TkrXmlElement &e)
{
    TkrInMemoryInf inf;
    inf.bUsed = XmlReadBool(e, u"USED"_s);
    inf.wDetail.Comp = XmlReadStr(e, u"COMPRESSION"_s);
    inf.wDetail.Priority = XmlReadStr(e, u"PRIORITY"_s);
    inf.wDetail.Distribute = XmlReadStr(e, u"DISTRIBUTE"_s);
    inf.wDetail.Duplicate = XmlReadStr(e, u"DUPLICATE"_s);
    return inf;
}

// The eleven space and extent texts, in their written order.
void WriteSpaceAttrs(TkrXmlWriter &w, const TkrSpaceParams &p)
{
    // These names also appear in ReadSpaceAttrs, and they serve both STORAGE and PARTITION
    // elements.
    w.writeAttribute(u"PCTFREE"_s, p.PctFree);
    w.writeAttribute(u"PCTUSED"_s, p.PctUsed);
    w.writeAttribute(u"INITRANS"_s, p.IniTrans);
    w.writeAttribute(u"MAXTRANS"_s, p.MaxTrans);
    w.writeAttribute(u"INIT"_s, p.InitExtent);
    w.writeAttribute(u"NEXT"_s, p.NextExtent);
    w.writeAttribute(u"PCTINC"_s, p.PctIncrease);
    w.writeAttribute(u"MIN"_s, p.MinExtent);
    w.writeAttribute(u"MAX"_s, p.MaxExtent);
    w.writeAttribute(u"FLIST"_s, p.FreeLists);
    w.writeAttribute(u"FGROUP"_s, p.FreeGroup);
}

TkrSpaceParams ReadSpaceAttrs(const TkrXmlElement &e)
{
    TkrSpaceParams p;
    p.PctFree = XmlReadStr(e, u"PCTFREE"_s);
    p.PctUsed = XmlReadStr(e, u"PCTUSED"_s);
    p.IniTrans = XmlReadStr(e, u"INITRANS"_s);
    p.MaxTrans = XmlReadStr(e, u"MAXTRANS"_s);
    p.InitExtent = XmlReadStr(e, u"INIT"_s);
    p.NextExtent = XmlReadStr(e, u"NEXT"_s);
    p.PctIncrease = XmlReadStr(e, u"PCTINC"_s);
    p.MinExtent = XmlReadStr(e, u"MIN"_s);
    p.MaxExtent = XmlReadStr(e, u"MAX"_s);
    p.FreeLists = XmlReadStr(e, u"FLIST"_s);
    p.FreeGroup = XmlReadStr(e, u"FGROUP"_s);
    return p;
}

// Files of version 1.0 stored unset parameters as 0 and unlimited extents as
// the largest number.
void FixVersion10(TkrSpaceParams &p)
{
    // Only the exact text "0" is cleared; "10" or "00" stays. This covers all eleven fields, so a
    // zero in such a file always reads as unset.
    for (QString *s : {&p.PctFree, &p.PctUsed, &p.IniTrans, &p.MaxTrans, &p.InitExtent, &p.NextExtent,
                       &p.PctIncrease, &p.MinExtent, &p.MaxExtent, &p.FreeLists, &p.FreeGroup})
        if (*s == u"0")
            s->clear();
    // Runs after the loop, so a MaxExtent of "0" is already empty when it gets here.
    p.MaxExtent = NumOrUnlimited(p.MaxExtent);
}

// The counterpart of SpaceParamsOf: a space parameter added to one has to be added to the other,
// or it is lost between file and partition.
void SetPartitionSpace(TkrPartition &t, const TkrSpaceParams &p)
{
    t.PctFree = p.PctFree;
    t.PctUsed = p.PctUsed;
    t.IniTrans = p.IniTrans;
    t.MaxTrans = p.MaxTrans;
    t.InitExtent = p.InitExtent;
    t.NextExtent = p.NextExtent;
    t.PctIncrease = p.PctIncrease;
    t.MinExtent = p.MinExtent;
    t.MaxExtent = p.MaxExtent;
    t.FreeLists = p.FreeLists;
    t.FreeGroup = p.FreeGroup;
}

} // namespace

TkrSpaceParams SpaceParamsOf(const TkrPartition &t)
{
    // Filled by position, so the order must match the member declaration in TkrSpaceParams. Two
    // swapped entries would go unnoticed by the compiler when their types agree.
    return {t.PctFree,     t.PctUsed,   t.IniTrans,  t.MaxTrans,  t.InitExtent, t.NextExtent,
            t.PctIncrease, t.MinExtent, t.MaxExtent, t.FreeLists, t.FreeGroup};
}

QString StorageTypeName(TkrStorageType v)
{
    const int i = int(v);
    // A value outside the enumeration gives an empty string rather than an access past the array.
    return i >= 0 && i < kStorageTypeCount ? StorageTypeNames()[size_t(i)] : QString();
}

QString BufferPoolName(TkrBufferPool v)
{
    const int i = int(v);
    return i >= 0 && i < kBufferPoolCount ? BufferPoolNames()[size_t(i)] : QString();
}

QString OnCommitName(TkrOnCommit v)
{
    // Any value other than ocSession reads as TRANSACTION.
    return v == ocSession ? u"SESSION"_s : u"TRANSACTION"_s;
}

// The match is exact, including case and width of characters. Unknown text gives stDefault, so a
// caller cannot tell it from a real default by the result.
TkrStorageType StrToStorageType(const QString &S)
{
    const auto &names = StorageTypeNames();
    for (int i = 0; i < kStorageTypeCount; ++i)
        if (names[size_t(i)] == S)
            return TkrStorageType(i);
    return stDefault;
}

// Unknown or empty text gives bpDefault; the comparison is case-sensitive, so "keep" does not find
// KEEP.
TkrBufferPool StrToBufferPool(const QString &S)
{
    const auto &names = BufferPoolNames();
    for (int i = 0; i < kBufferPoolCount; ++i)
        if (names[size_t(i)] == S)
            return TkrBufferPool(i);
    return bpDefault;
}

void SetSymfoLEProbe(TkrSymfoLEProbe probe)
{
    // Replaces the earlier probe; passing null turns the answer of SymfoLE back to false.
    gSymfoLEProbe = probe;
}

bool SymfoLE()
{
    // The probe is asked on every call and its answer is not kept, so a change behind it shows at
    // once.
    return gSymfoLEProbe != nullptr && gSymfoLEProbe();
}

// --- TkrStorage ---

TkrStorage::TkrStorage(TkrModelObject *AOwner)
    : FOwner(AOwner)
{
}

TkrStorage::~TkrStorage() = default;

// Switching to stDefault or stTemporary discards both partition lists, and switching back does not
// restore them. Other changes keep the lists, and the partition key texts stay in every case.
void TkrStorage::SetStorageType(TkrStorageType v)
{
    // Setting the current type again leaves the lists untouched.
    if (v == FStorageType)
        return;
    FStorageType = v;
    if (v == stDefault || v == stTemporary) {
        FPartitions.Clear();
        FSubPartitions.Clear();
    }
}

TkrSpaceParams TkrStorage::SpaceParams() const
{
    // Positional like SpaceParamsOf: keep the order of the TkrSpaceParams members.
    return {FPctFree,     FPctUsed,   FIniTrans,  FMaxTrans,  FInitExtent, FNextExtent,
            FPctIncrease, FMinExtent, FMaxExtent, FFreeLists, FFreeGroup};
}

void TkrStorage::SetSpaceParams(const TkrSpaceParams &p)
{
    FPctFree = p.PctFree;
    FPctUsed = p.PctUsed;
    FIniTrans = p.IniTrans;
    FMaxTrans = p.MaxTrans;
    FInitExtent = p.InitExtent;
    FNextExtent = p.NextExtent;
    FPctIncrease = p.PctIncrease;
    FMinExtent = p.MinExtent;
    FMaxExtent = p.MaxExtent;
    FFreeLists = p.FreeLists;
    FFreeGroup = p.FreeGroup;
}

// Makes this storage an independent copy. FOwner is not taken over, so the copy still belongs to
// its own model object. A new field must be added here as well as to SaveToXML and LoadFromXML.
void TkrStorage::Assign(const TkrStorage &Source)
{
    // Without this, assigning an object to itself would clear the very lists that are copied
    // below.
    if (&Source == this)
        return;
    FPartitions.Clear();
    FSubPartitions.Clear();
    FStorageType = Source.FStorageType;
    FTableSpace = Source.FTableSpace;
    FLogging = Source.FLogging;
    SetSpaceParams(Source.SpaceParams());
    FBufferPool = Source.FBufferPool;
    FCache = Source.FCache;
    FPartitionKey = Source.FPartitionKey;
    FSubPartitionKey = Source.FSubPartitionKey;
    FOnCommit = Source.FOnCommit;
    FFileGroup = Source.FFileGroup;
    FPartitionScheme = Source.FPartitionScheme;
    FPartitionColumn = Source.FPartitionColumn;
    FDB2TableSpace = Source.FDB2TableSpace;
    FDB2IndexSpace = Source.FDB2IndexSpace;
    FDB2LargeSpace = Source.FDB2LargeSpace;
    FHiRRDArea = Source.FHiRRDArea;
    FHiRPct = Source.FHiRPct;
    FHiRPctUse = Source.FHiRPctUse;
    FHiRReUse = Source.FHiRReUse;
    FHiRSegMax = Source.FHiRSegMax;
    FHiRLock = Source.FHiRLock;
    FHiRFix = Source.FHiRFix;
    FDBSP = Source.FDBSP;
    FFillFactor = Source.FFillFactor;
    FAllowPageLocks = Source.FAllowPageLocks;
    FIgnoreDupKey = Source.FIgnoreDupKey;
    // Each partition is copied into a new object owned by this list, so later edits on one side do
    // not reach the other.
    for (const TkrPartition *p : Source.FPartitions)
        FPartitions.Add(std::make_unique<TkrPartition>(*p));
    for (const TkrSubPartition *p : Source.FSubPartitions)
        FSubPartitions.Add(std::make_unique<TkrSubPartition>(*p));
}

// All attributes of STORAGE come before the first PARTITION, since an attribute cannot be added
// once a child element has begun.
void TkrStorage::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"STORAGE"_s);
    XmlWriteInt(w, u"S-TYPE"_s, FStorageType);
    w.writeAttribute(u"TBS"_s, FTableSpace);
    XmlWriteBool(w, u"LOG"_s, FLogging);
    WriteSpaceAttrs(w, SpaceParams());
    XmlWriteInt(w, u"BUF"_s, FBufferPool);
    XmlWriteBool(w, u"CACHE"_s, FCache);
    w.writeAttribute(u"PART-KEY"_s, FPartitionKey);
    w.writeAttribute(u"SUBPART-KEY"_s, FSubPartitionKey);
    XmlWriteInt(w, u"ONCOMMIT"_s, FOnCommit);
    w.writeAttribute(u"FILEGROUP"_s, FFileGroup);
    // The format's own spellings.
    w.writeAttribute(u"PARTTION-SCHEME"_s, FPartitionScheme);
    w.writeAttribute(u"PARTTION-COLUMN"_s, FPartitionColumn);
    w.writeAttribute(u"DB2TABLESPACE"_s, FDB2TableSpace);
    w.writeAttribute(u"DB2INDEXSPACE"_s, FDB2IndexSpace);
    w.writeAttribute(u"DB2LARGESPACE"_s, FDB2LargeSpace);
    w.writeAttribute(u"HiRRDArea"_s, FHiRRDArea);
    w.writeAttribute(u"HiRPct"_s, FHiRPct);
    w.writeAttribute(u"HiRPctUse"_s, FHiRPctUse);
    w.writeAttribute(u"HiRReUse"_s, FHiRReUse);
    w.writeAttribute(u"HiRSegMax"_s, FHiRSegMax);
    w.writeAttribute(u"HiRLock"_s, FHiRLock);
    w.writeAttribute(u"HiRFix"_s, FHiRFix);
    w.writeAttribute(u"DBSP"_s, FDBSP);
    w.writeAttribute(u"FillFactor"_s, FFillFactor);
    // Written only when it differs from the default that LoadFromXML assumes: true here, false for
    // IgnoreDupKey. Changing a default on one side alone would alter the meaning of files without
    // the attribute.
    if (!FAllowPageLocks)
        XmlWriteBool(w, u"AllowPageLocks"_s, false);
    if (FIgnoreDupKey)
        XmlWriteBool(w, u"IgnoreDupKey"_s, true);

    for (const TkrPartition *p : FPartitions) {
        w.writeStartElement(u"PARTITION"_s);
        w.writeAttribute(u"NAME"_s, p->PartitionName);
        w.writeAttribute(u"HIGHVAL"_s, p->HighValue);
        WriteInMemoryAttrs(w, p->InMemoryInf);
        w.writeAttribute(u"TBS"_s, p->TableSpace);
        XmlWriteBool(w, u"LOG"_s, p->Logging);
        WriteSpaceAttrs(w, SpaceParamsOf(*p));
        XmlWriteInt(w, u"BUF"_s, p->BufferPool);
        w.writeEndElement();
    }
    // A sub-partition carries only its names, high value, in-memory settings and table space;
    // logging, space parameters and buffer pool are not stored for it.
    for (const TkrSubPartition *p : FSubPartitions) {
        w.writeStartElement(u"SUB-PARTITION"_s);
        w.writeAttribute(u"NAME"_s, p->PartitionName);
        w.writeAttribute(u"SUB-NAME"_s, p->SubPartitionName);
        w.writeAttribute(u"HIGHVAL"_s, p->HighValue);
        WriteInMemoryAttrs(w, p->InMemoryInf);
        w.writeAttribute(u"TBS"_s, p->TableSpace);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The type goes straight into the field, not through SetStorageType, so partitions found in the
// element are kept whatever the type is.
void TkrStorage::LoadFromXML(const TkrXmlElement &Node)
{
    // Reads into a fresh object; partitions are appended to what it holds.
    FStorageType = ReadEnum<TkrStorageType>(Node, u"S-TYPE"_s, kStorageTypeCount);
    FTableSpace = XmlReadStr(Node, u"TBS"_s);
    FLogging = XmlReadBool(Node, u"LOG"_s);
    // Held in a local until the version fix below has run; the fields receive only the final
    // texts.
    TkrSpaceParams space = ReadSpaceAttrs(Node);
    FBufferPool = ReadEnum<TkrBufferPool>(Node, u"BUF"_s, kBufferPoolCount);
    FCache = XmlReadBool(Node, u"CACHE"_s);
    FPartitionKey = XmlReadStr(Node, u"PART-KEY"_s);
    FSubPartitionKey = XmlReadStr(Node, u"SUBPART-KEY"_s);
    // The 2 is the number of accepted values: 0 and 1 pass, anything else reads as 0.
    FOnCommit = ReadEnum<TkrOnCommit>(Node, u"ONCOMMIT"_s, 2);
    FFileGroup = XmlReadStr(Node, u"FILEGROUP"_s);
    FPartitionScheme = XmlReadStr(Node, u"PARTTION-SCHEME"_s);
    FPartitionColumn = XmlReadStr(Node, u"PARTTION-COLUMN"_s);
    FDB2TableSpace = XmlReadStr(Node, u"DB2TABLESPACE"_s);
    FDB2IndexSpace = XmlReadStr(Node, u"DB2INDEXSPACE"_s);
    FDB2LargeSpace = XmlReadStr(Node, u"DB2LARGESPACE"_s);
    FHiRRDArea = XmlReadStr(Node, u"HiRRDArea"_s);
    FHiRPct = XmlReadStr(Node, u"HiRPct"_s);
    FHiRPctUse = XmlReadStr(Node, u"HiRPctUse"_s);
    FHiRReUse = XmlReadStr(Node, u"HiRReUse"_s);
    FHiRSegMax = XmlReadStr(Node, u"HiRSegMax"_s);
    FHiRLock = XmlReadStr(Node, u"HiRLock"_s);
    FHiRFix = XmlReadStr(Node, u"HiRFix"_s);
    FDBSP = XmlReadStr(Node, u"DBSP"_s);
    FFillFactor = XmlReadStr(Node, u"FillFactor"_s);
    FAllowPageLocks = XmlReadBool(Node, u"AllowPageLocks"_s, true);
    FIgnoreDupKey = XmlReadBool(Node, u"IgnoreDupKey"_s, false);

    // The document version must already be known here. An exact comparison works because 1.0 has
    // an exact floating-point form.
    const bool version10 = gDocVersion == 1.0;
    if (version10)
        FixVersion10(space);
    SetSpaceParams(space);

    // Children with another tag are skipped. Partitions keep their order in the file, which is
    // also the order SaveToXML writes.
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        if (c.tagName() != u"PARTITION")
            return;
        auto p = std::make_unique<TkrPartition>();
        p->PartitionName = XmlReadStr(c, u"NAME"_s);
        p->HighValue = XmlReadStr(c, u"HIGHVAL"_s);
        p->InMemoryInf = ReadInMemoryAttrs(c);
        p->TableSpace = XmlReadStr(c, u"TBS"_s);
        p->Logging = XmlReadBool(c, u"LOG"_s);
        TkrSpaceParams ps = ReadSpaceAttrs(c);
        // Partitions carry their own space texts, so each needs the same fix as the storage.
        if (version10)
            FixVersion10(ps);
        SetPartitionSpace(*p, ps);
        p->BufferPool = ReadEnum<TkrBufferPool>(c, u"BUF"_s, kBufferPoolCount);
        FPartitions.Add(std::move(p));
    });
    // A second pass over the same children, so the two kinds may be mixed in the file. A
    // sub-partition refers to its partition by name, not by pointer.
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        if (c.tagName() != u"SUB-PARTITION")
            return;
        auto p = std::make_unique<TkrSubPartition>();
        p->PartitionName = XmlReadStr(c, u"NAME"_s);
        p->SubPartitionName = XmlReadStr(c, u"SUB-NAME"_s);
        p->HighValue = XmlReadStr(c, u"HIGHVAL"_s);
        p->InMemoryInf = ReadInMemoryAttrs(c);
        p->TableSpace = XmlReadStr(c, u"TBS"_s);
        FSubPartitions.Add(std::move(p));
    });
}
