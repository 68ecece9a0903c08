/*
 * Checks the storage settings of tables and indexes in three ways: their XML form, their copying
 * and ownership, and the SQL clause lines built from them. The XML tests save a storage, look at
 * element and attribute names, load the text into a second storage and compare a second save with
 * the first. The SQL tests share a fixture holding one model with one table and one index; they
 * set fields, choose the database type, version and display switches in the model's options, and
 * compare the returned lines in exact order. Some state is process-wide, namely the document
 * version and the Symfoware probe, so the tests that change it put it back.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QXmlStreamReader>
#include "common/xmlwriter.h"

#include "common/krenv.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/storage.h"
#include "modeltestutil.h"

using namespace Qt::StringLiterals;

namespace {

using mt::AttrNames;
using mt::Save;

// Names of the child elements of the first element named parent.
QStringList ChildNames(const QString &xml, const QString &parent)
{
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(xml)));
    // elementsByTagName searches descendants only, so parent is not found when it is the root
    // element itself. If nothing matches, at(0) gives a null node, toElement() a null element, and
    // the loop ends at once with an empty list.
    QDomElement p = doc.documentElement().elementsByTagName(parent).at(0).toElement();
    QStringList names;
    for (QDomElement c = p.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// Accepts a STORAGE element either as the root or as a direct child of the root, so both
// hand-written snippets and Save() output can be passed. It returns void because ASSERT_TRUE needs
// that; a failed parse leaves only this helper, and the calling test runs on with s unloaded.
void LoadStorage(TkrStorage &s, const QString &xml)
{
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(xml)));
    QDomElement e = doc.documentElement();
    if (e.tagName() != u"STORAGE")
        e = e.firstChildElement(u"STORAGE"_s);
    s.LoadFromXML(e);
}

// Keeps the process-wide document version of a test from leaking.
struct DocVersion
{
    // The old value is taken in the initializer list, before the body overwrites the global. Hold
    // the object in a block of its own: the old version returns when the block ends, even if an
    // ASSERT leaves the test early.
    explicit DocVersion(double v)
        : FOld(gDocVersion)
    {
        gDocVersion = v;
    }
    ~DocVersion() { gDocVersion = FOld; }
    double FOld;
};

// Appends a partition and returns the list's own object, so callers can fill in further fields
// afterwards. The pointer must not be deleted by the caller and is dead once the list is cleared
// or the item deleted.
TkrPartition *AddPartition(TkrStorage &s, const QString &name, const QString &high = QString(),
                           const QString &tbs = QString())
{
    TkrPartition *p = s.Partitions().Add();
    p->PartitionName = name;
    p->HighValue = high;
    p->TableSpace = tbs;
    return p;
}

// A sub-partition sits in one flat list on the storage and is tied to its partition only by the
// text in PartitionName. Nothing here checks that such a partition exists, which the composite
// test uses on purpose.
TkrSubPartition *AddSub(TkrStorage &s, const QString &part, const QString &name,
                        const QString &high = QString(), const QString &tbs = QString())
{
    TkrSubPartition *p = s.SubPartitions().Add();
    p->PartitionName = part;
    p->SubPartitionName = name;
    p->HighValue = high;
    p->TableSpace = tbs;
    return p;
}

// Every setting field with a value of its own.
void FillAll(TkrStorage &s)
{
    // Meant for a storage without partitions: the setters overwrite, but the partition and
    // sub-partition at the end are appended, so a second call would leave two of each.
    s.SetStorageType(stRangeList);
    s.SetTableSpace(u"TS"_s);
    s.SetLogging(true);
    s.SetPctFree(u"1"_s);
    s.SetPctUsed(u"2"_s);
    s.SetIniTrans(u"3"_s);
    s.SetMaxTrans(u"4"_s);
    s.SetInitExtent(u"5"_s);
    s.SetNextExtent(u"6"_s);
    s.SetPctIncrease(u"7"_s);
    s.SetMinExtent(u"8"_s);
    // Extents and percentages are held as text, which is why a word can stand where the
    // neighbouring fields have numbers.
    s.SetMaxExtent(u"UNLIMITED"_s);
    s.SetFreeLists(u"9"_s);
    s.SetFreeGroup(u"10"_s);
    s.SetBufferPool(bpRecycle);
    s.SetCache(true);
    s.SetPartitionKey(u"A, B"_s);
    s.SetSubPartitionKey(u"C"_s);
    s.SetOnCommit(ocSession);
    s.SetFileGroup(u"FG"_s);
    s.SetPartitionScheme(u"PS"_s);
    s.SetPartitionColumn(u"PC"_s);
    s.SetDB2TableSpace(u"D1"_s);
    s.SetDB2IndexSpace(u"D2"_s);
    s.SetDB2LargeSpace(u"D3"_s);
    s.SetHiRRDArea(u"RD"_s);
    s.SetHiRPct(u"11"_s);
    s.SetHiRPctUse(u"12"_s);
    s.SetHiRReUse(u"Y"_s);
    s.SetHiRSegMax(u"13"_s);
    s.SetHiRLock(u"1"_s);
    s.SetHiRFix(u"F"_s);
    s.SetDBSP(u"SP"_s);
    s.SetFillFactor(u"70"_s);
    // Both index options are set to the opposite of their defaults (true and false), because a
    // default value is not written to the XML and would not be exercised by the round trip.
    s.SetAllowPageLocks(false);
    s.SetIgnoreDupKey(true);
    TkrPartition *p = AddPartition(s, u"P1"_s, u"'a'"_s, u"PTS"_s);
    // The numbers from 21 to 31 do not occur among the storage's own settings above, so a
    // partition value mixed up with the storage-wide one of the same name shows up in a
    // comparison.
    p->Logging = true;
    p->PctFree = u"21"_s;
    p->PctUsed = u"22"_s;
    p->IniTrans = u"23"_s;
    p->MaxTrans = u"24"_s;
    p->InitExtent = u"25"_s;
    p->NextExtent = u"26"_s;
    p->PctIncrease = u"27"_s;
    p->MinExtent = u"28"_s;
    p->MaxExtent = u"29"_s;
    p->FreeLists = u"30"_s;
    p->FreeGroup = u"31"_s;
    p->BufferPool = bpKeep;
    // The initializer goes by position: first bUsed, then the members of wDetail. The copy test
    // reads the first two texts back as Comp and Priority, so reordering those members would
    // silently swap values here.
    p->InMemoryInf = {true, {u"FOR DML"_s, u"LOW"_s, u"AUTO"_s, u"DUPLICATE"_s}};
    TkrSubPartition *sp = AddSub(s, u"P1"_s, u"S1"_s, u"1"_s, u"STS"_s);
    sp->InMemoryInf = {true, {u"NO MEMCOMPRESS"_s, u"HIGH"_s, u"BY PARTITION"_s, u"NO DUPLICATE"_s}};
}

// The names in the order they are written. Tests compare this list as a whole, so a renamed, added
// or moved attribute fails them; the spelling PARTTION is part of the saved format and has to
// match it. The two index options are absent because they appear only when they differ from their
// defaults.
const QStringList kStorageAttrs{u"S-TYPE"_s,          u"TBS"_s,           u"LOG"_s,
                                u"PCTFREE"_s,         u"PCTUSED"_s,       u"INITRANS"_s,
                                u"MAXTRANS"_s,        u"INIT"_s,          u"NEXT"_s,
                                u"PCTINC"_s,          u"MIN"_s,           u"MAX"_s,
                                u"FLIST"_s,           u"FGROUP"_s,        u"BUF"_s,
                                u"CACHE"_s,           u"PART-KEY"_s,      u"SUBPART-KEY"_s,
                                u"ONCOMMIT"_s,        u"FILEGROUP"_s,     u"PARTTION-SCHEME"_s,
                                u"PARTTION-COLUMN"_s, u"DB2TABLESPACE"_s, u"DB2INDEXSPACE"_s,
                                u"DB2LARGESPACE"_s,   u"HiRRDArea"_s,     u"HiRPct"_s,
                                u"HiRPctUse"_s,       u"HiRReUse"_s,      u"HiRSegMax"_s,
                                u"HiRLock"_s,         u"HiRFix"_s,        u"DBSP"_s,
                                u"FillFactor"_s};

} // namespace

// --- The STORAGE element ---

TEST(StorageXml, NewStorageOmitsTheIndexOptionsAndReadsThemBackAsDefaults)
{
    TkrStorage s(nullptr);
    const QString xml = Save(s);
    const QList<QStringList> attrs = AttrNames(xml, u"STORAGE"_s);
    ASSERT_EQ(attrs.size(), 1);
    EXPECT_EQ(attrs[0], kStorageAttrs);
    EXPECT_TRUE(ChildNames(xml, u"STORAGE"_s).isEmpty());

    TkrStorage back(nullptr);
    // Both options start away from their defaults, so the checks below prove that loading resets
    // them when the attributes are missing. A freshly built storage would pass even if the loader
    // ignored them.
    back.SetAllowPageLocks(false);
    back.SetIgnoreDupKey(true);
    LoadStorage(back, xml);
    EXPECT_TRUE(back.AllowPageLocks());
    EXPECT_FALSE(back.IgnoreDupKey());
    EXPECT_EQ(back.StorageType(), stDefault);
    EXPECT_EQ(Save(back), xml);
}

TEST(StorageXml, IndexOptionsAwayFromTheirDefaultsAreTheLastTwoAttributes)
{
    TkrStorage s(nullptr);
    s.SetAllowPageLocks(false);
    s.SetIgnoreDupKey(true);
    const QString xml = Save(s);
    EXPECT_EQ(AttrNames(xml, u"STORAGE"_s).value(0),
              kStorageAttrs + QStringList({u"AllowPageLocks"_s, u"IgnoreDupKey"_s}));
    // The closing \"/>\" in the searched text ties the two options to the end of the element and
    // shows that it has no children. Booleans are stored as 0 and 1.
    EXPECT_TRUE(xml.contains(u"AllowPageLocks=\"0\" IgnoreDupKey=\"1\"/>"_s));
}

TEST(StorageXml, EveryFieldAndPartitionSurvivesARoundTrip)
{
    TkrStorage s(nullptr);
    FillAll(s);
    const QString xml = Save(s);
    // The in-memory settings are written between HIGHVAL and TBS, and the storage parameters
    // follow them.
    EXPECT_EQ(AttrNames(xml, u"PARTITION"_s).value(0),
              (QStringList{u"NAME"_s,       u"HIGHVAL"_s,   u"USED"_s,     u"COMPRESSION"_s, u"PRIORITY"_s,
                           u"DISTRIBUTE"_s, u"DUPLICATE"_s, u"TBS"_s,      u"LOG"_s,         u"PCTFREE"_s,
                           u"PCTUSED"_s,    u"INITRANS"_s,  u"MAXTRANS"_s, u"INIT"_s,        u"NEXT"_s,
                           u"PCTINC"_s,     u"MIN"_s,       u"MAX"_s,      u"FLIST"_s,       u"FGROUP"_s,
                           u"BUF"_s}));
    // A sub-partition carries its partition's name first, as its only link to it, and of the
    // physical settings only the tablespace.
    EXPECT_EQ(AttrNames(xml, u"SUB-PARTITION"_s).value(0),
              (QStringList{u"NAME"_s, u"SUB-NAME"_s, u"HIGHVAL"_s, u"USED"_s, u"COMPRESSION"_s, u"PRIORITY"_s,
                           u"DISTRIBUTE"_s, u"DUPLICATE"_s, u"TBS"_s}));

    TkrStorage back(nullptr);
    LoadStorage(back, xml);
    // Equal texts show that whatever was written is read back. A value the writer lost would be
    // missing from both texts, so the objects and some getters are compared as well.
    EXPECT_EQ(Save(back), xml);
    ASSERT_EQ(back.Partitions().Count(), 1);
    // The pointers are dereferenced to compare contents; the two storages hold different partition
    // objects.
    EXPECT_EQ(*back.Partitions()[0], *s.Partitions()[0]);
    ASSERT_EQ(back.SubPartitions().Count(), 1);
    EXPECT_EQ(*back.SubPartitions()[0], *s.SubPartitions()[0]);
    EXPECT_EQ(back.PartitionScheme(), u"PS"_s);
    EXPECT_EQ(back.PartitionColumn(), u"PC"_s);
    EXPECT_EQ(back.BufferPool(), bpRecycle);
    EXPECT_EQ(back.OnCommit(), ocSession);
}

TEST(StorageXml, PartitionsPrecedeSubPartitionsAndKeepTheirOrder)
{
    TkrStorage s(nullptr);
    // Partitions and sub-partitions are added alternately below, so the grouped order in the XML
    // comes from the writer, not from the order of the calls.
    s.SetStorageType(stRangeHash);
    AddPartition(s, u"P1"_s, u"10"_s);
    AddSub(s, u"P1"_s, u"S1"_s);
    AddPartition(s, u"P2"_s, u"20"_s);
    AddSub(s, u"P2"_s, u"S2"_s);
    const QString xml = Save(s);
    EXPECT_EQ(ChildNames(xml, u"STORAGE"_s),
              (QStringList{u"PARTITION"_s, u"PARTITION"_s, u"SUB-PARTITION"_s, u"SUB-PARTITION"_s}));

    // A reader meets them mixed and with strangers in between.
    TkrStorage back(nullptr);
    // The reader sorts children into two lists by tag name and skips X. A sub-partition may come
    // before its partition, as S1 does here, and each list keeps the document order of its own
    // kind.
    LoadStorage(back, u"<STORAGE S-TYPE=\"6\"><SUB-PARTITION NAME=\"P1\" SUB-NAME=\"S1\"/><X/>"
                      "<PARTITION NAME=\"P1\"/><SUB-PARTITION NAME=\"P2\" SUB-NAME=\"S2\"/>"
                      "<PARTITION NAME=\"P2\"/></STORAGE>"_s);
    ASSERT_EQ(back.Partitions().Count(), 2);
    EXPECT_EQ(back.Partitions()[0]->PartitionName, u"P1"_s);
    EXPECT_EQ(back.Partitions()[1]->PartitionName, u"P2"_s);
    ASSERT_EQ(back.SubPartitions().Count(), 2);
    EXPECT_EQ(back.SubPartitions()[0]->SubPartitionName, u"S1"_s);
    EXPECT_EQ(back.SubPartitions()[1]->SubPartitionName, u"S2"_s);
}

TEST(StorageXml, MissingAndDamagedAttributesTakeTheirDefaults)
{
    TkrStorage s(nullptr);
    FillAll(s);
    // The counts are taken before loading, because the point is that a load leaves existing
    // partitions in place while the plain fields go back to their defaults.
    const qsizetype parts = s.Partitions().Count();
    const qsizetype subParts = s.SubPartitions().Count();
    LoadStorage(s, u"<STORAGE/>"_s);
    // Reading appends partitions to what the object holds; every attribute is assigned.
    EXPECT_EQ(s.Partitions().Count(), parts);
    EXPECT_EQ(s.SubPartitions().Count(), subParts);
    // The old partitions have to go before the comparison, or they would be written as children
    // and the text could not match that of a new storage.
    s.Partitions().Clear();
    s.SubPartitions().Clear();
    TkrStorage fresh(nullptr);
    EXPECT_EQ(Save(s), Save(fresh));

    // Numbers outside an enumeration fall back to its default instead of being cast: S-TYPE 20
    // gives stDefault, BUF -1 gives bpDefault and ONCOMMIT 7 gives ocTransaction. For flags, text
    // that is no number reads as false (LOG \"x\"), while a number other than 1 can still be true
    // (CACHE \"2\").
    LoadStorage(s, u"<STORAGE S-TYPE=\"20\" BUF=\"-1\" ONCOMMIT=\"7\" LOG=\"x\" CACHE=\"2\" TBS=\"T\">"
                   "<PARTITION BUF=\"9\" USED=\"abc\"/></STORAGE>"_s);
    EXPECT_EQ(s.StorageType(), stDefault);
    EXPECT_EQ(s.BufferPool(), bpDefault);
    EXPECT_EQ(s.OnCommit(), ocTransaction);
    EXPECT_FALSE(s.Logging());
    EXPECT_TRUE(s.Cache());
    EXPECT_EQ(s.TableSpace(), u"T"_s);
    EXPECT_TRUE(s.PartitionKey().isEmpty());
    ASSERT_EQ(s.Partitions().Count(), 1);
    EXPECT_EQ(s.Partitions()[0]->BufferPool, bpDefault);
    EXPECT_FALSE(s.Partitions()[0]->InMemoryInf.bUsed);
    // A missing COMPRESSION leaves an empty text in a partition. This differs from a column's
    // in-memory setting, which starts as 未指定 in a later test.
    EXPECT_TRUE(s.Partitions()[0]->InMemoryInf.wDetail.Comp.isEmpty());
}

TEST(StorageXml, Version10FilesLoseTheirZerosAndGetUnlimitedExtents)
{
    const QString xml =
        u"<STORAGE PCTFREE=\"0\" PCTUSED=\"40\" INITRANS=\"0\" MAX=\"2147483645\" FLIST=\"0\">"
        "<PARTITION NAME=\"P\" PCTFREE=\"0\" MAX=\"2147483644\" FGROUP=\"0\"/>"
        "<PARTITION NAME=\"Q\" MAX=\"0\"/></STORAGE>"_s;
    {
        // In a version 1.0 document \"0\" means not given and is emptied, for the storage and for
        // its partitions alike. MAX turns into UNLIMITED only at exactly 2147483645; partition P
        // with 2147483644 keeps its number, and Q with 0 becomes empty.
        DocVersion v(1.0);
        TkrStorage s(nullptr);
        LoadStorage(s, xml);
        EXPECT_TRUE(s.PctFree().isEmpty());
        EXPECT_EQ(s.PctUsed(), u"40"_s);
        EXPECT_TRUE(s.IniTrans().isEmpty());
        EXPECT_TRUE(s.FreeLists().isEmpty());
        EXPECT_EQ(s.MaxExtent(), u"UNLIMITED"_s);
        ASSERT_EQ(s.Partitions().Count(), 2);
        EXPECT_TRUE(s.Partitions()[0]->PctFree.isEmpty());
        EXPECT_TRUE(s.Partitions()[0]->FreeGroup.isEmpty());
        EXPECT_EQ(s.Partitions()[0]->MaxExtent, u"2147483644"_s);
        EXPECT_TRUE(s.Partitions()[1]->MaxExtent.isEmpty());
    }
    {
        // The same text under version 2.0 is taken literally: \"0\" stays \"0\" and 2147483645 is
        // not translated. Any new conversion for old files therefore has to depend on gDocVersion.
        DocVersion v(2.0);
        TkrStorage s(nullptr);
        LoadStorage(s, xml);
        EXPECT_EQ(s.PctFree(), u"0"_s);
        EXPECT_EQ(s.MaxExtent(), u"2147483645"_s);
        EXPECT_EQ(s.Partitions()[1]->MaxExtent, u"0"_s);
    }
}

// --- Copy, kind changes, lookups, owning lists ---

TEST(Storage, AssignCopiesEverythingIntoIndependentObjects)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrIndex *pk = e->PrimaryKey();
    TkrStorage &copy = pk->Storage();
    // Entity and index are set on the target first, since Assign has to leave them, and the owner,
    // as they are. They say where a storage belongs and are not settings.
    copy.SetEntity(e);
    copy.SetIndex(pk);
    AddPartition(copy, u"OLD"_s); // replaced, not added to

    QString expected;
    {
        auto source = std::make_unique<TkrStorage>(&root);
        FillAll(*source);
        AddPartition(*source, u"P2"_s);
        // With no entity in the source, an Assign that copied this link would set the target's
        // entity to null, and the check on copy.Entity() below would catch it.
        source->SetEntity(nullptr);
        copy.Assign(*source);
        // The text is saved while the source still lives. The comparison after the block then
        // reads only the copy, so partitions shared with the source would show up as dangling
        // pointers.
        expected = Save(*source);
        EXPECT_NE(copy.Partitions()[0], source->Partitions()[0]);
        EXPECT_NE(copy.SubPartitions()[0], source->SubPartitions()[0]);
    } // the source and its partitions are gone
    EXPECT_EQ(Save(copy), expected);
    ASSERT_EQ(copy.Partitions().Count(), 2);
    EXPECT_EQ(copy.Partitions()[0]->InMemoryInf.wDetail.Priority, u"LOW"_s);
    EXPECT_EQ(copy.SubPartitions()[0]->InMemoryInf.wDetail.Comp, u"NO MEMCOMPRESS"_s);
    EXPECT_EQ(copy.DB2LargeSpace(), u"D3"_s);
    EXPECT_EQ(copy.Entity(), e);
    EXPECT_EQ(copy.Index(), pk);
    EXPECT_EQ(copy.Owner(), pk);

    // Assigning to itself must keep the partitions. An implementation that clears the target's
    // lists before copying would empty its own source.
    copy.Assign(copy);
    EXPECT_EQ(Save(copy), expected);
}

TEST(Storage, OnlyPlainAndTemporaryKindsDiscardPartitions)
{
    TkrStorage s(nullptr);
    s.SetStorageType(stRange);
    AddPartition(s, u"P1"_s);
    AddSub(s, u"P1"_s, u"S1"_s);
    // Going from one partitioned kind to another keeps both lists, so partitions entered by the
    // user survive a change from range to list. Changing to stTemporary empties them.
    s.SetStorageType(stList);
    EXPECT_EQ(s.Partitions().Count(), 1);
    s.SetStorageType(stList);
    EXPECT_EQ(s.SubPartitions().Count(), 1);
    s.SetStorageType(stTemporary);
    EXPECT_EQ(s.StorageType(), stTemporary);
    EXPECT_EQ(s.Partitions().Count(), 0);
    EXPECT_EQ(s.SubPartitions().Count(), 0);

    // Setting the kind it has changes nothing, even for stDefault.
    TkrStorage d(nullptr);
    // The partition is added while the kind is stDefault, which the list itself does not forbid.
    // It must survive the next call, so the setter has to compare the kinds before it discards
    // anything.
    AddPartition(d, u"P"_s);
    d.SetStorageType(stDefault);
    EXPECT_EQ(d.Partitions().Count(), 1);
}

TEST(Storage, DisplayNamesMapBackExactly)
{
    // Relies on the kinds being numbered from 0 to kStorageTypeCount - 1 without gaps. Two kinds
    // sharing a display name would fail here, since the name can map back to only one of them.
    for (int i = 0; i < kStorageTypeCount; ++i)
        EXPECT_EQ(StrToStorageType(StorageTypeName(TkrStorageType(i))), TkrStorageType(i)) << i;
    EXPECT_EQ(StrToStorageType(u"パーティション"_s), stPartition);
    EXPECT_EQ(StrToStorageType(u"一時表"_s), stTemporary);
    EXPECT_EQ(StrToStorageType(u"実表(OBJECT)"_s), stObject);
    // The lookups compare exactly, with case and blanks included, and give the default for unknown
    // text instead of an error.
    EXPECT_EQ(StrToStorageType(u"partition"_s), stDefault);
    EXPECT_EQ(StrToStorageType(QString()), stDefault);
    EXPECT_EQ(StrToBufferPool(u"KEEP"_s), bpKeep);
    EXPECT_EQ(StrToBufferPool(u"RECYCLE"_s), bpRecycle);
    EXPECT_EQ(StrToBufferPool(u"keep"_s), bpDefault);
    EXPECT_EQ(StrToBufferPool(u" KEEP"_s), bpDefault);
}

TEST(Storage, OwningListsFreeTheirItemsAndCheckPositions)
{
    TkrDataFileList files;
    files.Add()->FileName = u"a.dbf"_s;
    files.Add()->FileName = u"b.dbf"_s;
    files.Add()->FileName = u"c.dbf"_s;
    // Starting from a, b, c, moving position 2 to 0 gives c, a, b. Deleting position 1 then
    // removes a, which leaves c, b.
    files.Move(2, 0);
    EXPECT_EQ(files[0]->FileName, u"c.dbf"_s);
    files.Delete(1);
    ASSERT_EQ(files.Count(), 2);
    EXPECT_EQ(files[1]->FileName, u"b.dbf"_s);
    // With two items left the valid positions are 0 and 1, so 2 is the first one past the end.
    // Access and deletion both throw instead of ignoring a wrong position.
    EXPECT_THROW(files.GetItem(2), EkrError);
    EXPECT_THROW(files.GetItem(-1), EkrError);
    EXPECT_THROW(files.Delete(5), EkrError);
    files.Clear();
    EXPECT_EQ(files.Count(), 0);
    files.Add()->Size = u"10M"_s; // freed with the list (the leak checker watches)
}

// --- Entities and indexes carry their storage and in-memory options ---

TEST(StorageWiring, EntityAndIndexWriteAndReadTheirStorage)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetColumnName(u"COL1"_s);
    a->InMemory().SetUsed(true);
    a->InMemory().SetComp(u"FOR QUERY LOW"_s);
    e->Rules().Add(u"R"_s, u"X > 0"_s, false);
    e->InMemory().SetUsedTbl(true);
    e->Storage().SetStorageType(stHash);
    AddPartition(e->Storage(), u"H1"_s);
    // The entity already has its primary key as an index, so this is the second one. That is why
    // two INDEX elements are expected below and why this index is read back at position 1.
    auto *x = new TkrIndex(e, root.MaxID());
    x->SetIndexType(itNonUnique);
    x->Storage().SetFillFactor(u"80"_s);
    e->PrimaryKey()->Storage().SetDBSP(u"KEYSP"_s);

    const QString xml = Save(*e);
    const QStringList children = ChildNames(xml, u"ENTITY"_s);
    EXPECT_EQ(children, (QStringList{u"ATTR"_s, u"INDEX"_s, u"INDEX"_s, u"INMEMORY-TABLE"_s,
                                     u"INMEMORY-COLUMN"_s, u"RULE"_s, u"STORAGE"_s}));
    // ChildNames looks only at the first INDEX element; the second index is covered by its fill
    // factor after loading.
    EXPECT_EQ(ChildNames(xml, u"INDEX"_s).value(0), u"STORAGE"_s);

    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(xml)));
    TkrModelInstance root2;
    // The loader wants the ENTITY element itself, so the wrapping root is stepped over with
    // firstChildElement().
    TkrEntityInstance *b =
        TkrEntityInstance::LoadFromXML(&root2, doc.documentElement().firstChildElement(), 1);
    EXPECT_EQ(b->Storage().StorageType(), stHash);
    ASSERT_EQ(b->Storage().Partitions().Count(), 1);
    // The loaded storage must belong to the new entity, just as the index's storage below must
    // belong to its index.
    EXPECT_EQ(b->Storage().Owner(), b);
    EXPECT_TRUE(b->InMemory().UsedTbl());
    ASSERT_EQ(b->Attributes().Count(), 1);
    EXPECT_TRUE(b->Attributes()[0]->InMemory().Used());
    EXPECT_EQ(b->Attributes()[0]->InMemory().Comp(), u"FOR QUERY LOW"_s);
    EXPECT_EQ(b->PrimaryKey()->Storage().DBSP(), u"KEYSP"_s);
    ASSERT_EQ(b->Indexes().Count(), 2);
    EXPECT_EQ(b->Indexes()[1]->Storage().FillFactor(), u"80"_s);
    EXPECT_EQ(b->Indexes()[1]->Storage().Owner(), b->Indexes()[1]);
    EXPECT_EQ(Save(*b), xml);
}

TEST(StorageWiring, InMemoryColumnsMatchTheColumnNameExactly)
{
    TkrModelInstance root;
    QDomDocument doc;
    // The three entries test the match by name: \"col\" fits neither Col nor COL, \"COL\" fits
    // only the second column, and \"NONE\" has no column and is dropped without an error.
    ASSERT_TRUE(bool(
        doc.setContent(u"<R><ENTITY ID=\"1\"><ATTR ID=\"2\" P-NAME=\"Col\"/><ATTR ID=\"3\" P-NAME=\"COL\"/>"
                       "<INMEMORY-COLUMN COLNAME=\"col\" USED=\"1\" COMPRESSION=\"A\"/>"
                       "<INMEMORY-COLUMN COLNAME=\"COL\" USED=\"1\" COMPRESSION=\"B\"/>"
                       "<INMEMORY-COLUMN COLNAME=\"NONE\" USED=\"1\"/></ENTITY></R>"_s)));
    TkrEntityInstance *e =
        TkrEntityInstance::LoadFromXML(&root, doc.documentElement().firstChildElement(), 1);
    ASSERT_EQ(e->Attributes().Count(), 2);
    EXPECT_FALSE(e->Attributes()[0]->InMemory().Used());
    EXPECT_EQ(e->Attributes()[0]->InMemory().Comp(), u"未指定"_s);
    EXPECT_TRUE(e->Attributes()[1]->InMemory().Used());
    EXPECT_EQ(e->Attributes()[1]->InMemory().Comp(), u"B"_s);
}

TEST(StorageWiring, SymfowareKeyTakesTheTableDBSpaceWhenItHasNone)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtSymfoware;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->Storage().SetDBSP(u"TSP"_s);
    auto *a = new TkrAttribute(e, root.MaxID());
    // Making the column part of the key is what copies the table's DB space to the key. The
    // storage must have its value before this call, as it does here.
    a->SetIsPrimaryKey(true);
    EXPECT_EQ(e->PrimaryKey()->Storage().DBSP(), u"TSP"_s);
    // The key took a copy, not a link. A later change on the table does not reach it, and taking
    // the column out of the key does not clear it.
    e->Storage().SetDBSP(u"OTHER"_s);
    a->SetIsPrimaryKey(false);
    EXPECT_EQ(e->PrimaryKey()->Storage().DBSP(), u"TSP"_s);

    // A second entity is needed for the Oracle case because the first one's key already holds TSP.
    root.DBOption.DBType = dtOracle;
    auto *f = new TkrEntityInstance(&root, root.MaxID());
    f->Storage().SetDBSP(u"TSP"_s);
    (new TkrAttribute(f, root.MaxID()))->SetIsPrimaryKey(true);
    EXPECT_TRUE(f->PrimaryKey()->Storage().DBSP().isEmpty());
}

// --- Clause lines ---

namespace {

// Fixture for the clause tests. It starts as Oracle with all display switches on, quoting off and
// versions high enough for the version-dependent clauses, so a test only states what it lowers or
// turns off.
class StorageSql : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TkrDBOption &o = root.DBOption;
        o.DBType = dtOracle;
        o.ShowExtent = true;
        SetSubs(true);
        o.DQuote = false;
        o.DBVersion = 999999;
        o.DBVersionEx = 99999999;
        table = new TkrEntityInstance(&root, root.MaxID());
        index = new TkrIndex(table, root.MaxID());
        index->SetIndexType(itNonUnique);
    }
    void SetSubs(bool on)
    {
        TkrDBOption &o = root.DBOption;
        // These are the sub-switches below ShowExtent. Turning them off hides parameter lines but
        // not the partition clauses, which is how several tests get short expected lists.
        o.ShowExtentPct = o.ShowExtentTrn = o.ShowExtentTBS = o.ShowExtentStorage = o.ShowExtentCacheLog = on;
    }
    void OnlyTBS()
    {
        SetSubs(false);
        root.DBOption.ShowExtentTBS = true;
    }
    // par is the kind of the table an index belongs to. It matters for local indexes, whose
    // sub-partition clauses depend on how the table is divided; for a table it can stay at its
    // default.
    QStringList TableSql(TkrStorageType par = stDefault) { return Sql(table->Storage(), kObjTypeTable, par); }
    QStringList IndexSql(TkrStorageType par = stDefault) { return Sql(index->Storage(), kObjTypeIndex, par); }
    QStringList Sql(TkrStorage &s, int objType, TkrStorageType par)
    {
        // GetSQL appends to the list it is given, so each call here starts from an empty one.
        // Tests that care about entries already present call GetSQL directly.
        QStringList out;
        s.GetSQL(out, &root, objType, par);
        return out;
    }
    // The same settings on the index's storage.
    void CopyToIndex() { index->Storage().Assign(table->Storage()); }

    TkrModelInstance root;
    TkrEntityInstance *table = nullptr;
    TkrIndex *index = nullptr;
};

// Typical settings of a plain table. INITRANS 1 is set but does not appear in the expected lines,
// whereas the value 2 is written in the details test.
void PlainOracle80(TkrStorage &s)
{
    s.SetPctFree(u"10"_s);
    s.SetPctUsed(u"40"_s);
    s.SetIniTrans(u"1"_s);
    s.SetMaxTrans(u"255"_s);
    s.SetTableSpace(u"USERS"_s);
    s.SetInitExtent(u"64"_s);
    s.SetNextExtent(u"64"_s);
    s.SetBufferPool(bpKeep);
    s.SetCache(false);
    s.SetLogging(true);
}

} // namespace

TEST_F(StorageSql, OraclePlainStorageFollowsTheVersion)
{
    PlainOracle80(table->Storage());
    CopyToIndex();
    root.DBOption.DBVersion = 80000;
    EXPECT_EQ(TableSql(),
              (QStringList{u"PCTFREE 10"_s, u"PCTUSED 40"_s, u"MAXTRANS 255"_s, u"TABLESPACE USERS"_s,
                           u"STORAGE(INITIAL 64K NEXT 64K BUFFER_POOL KEEP)"_s, u"NOCACHE"_s, u"LOGGING"_s}));
    // An index on the same settings loses PCTUSED and the CACHE line; the rest is the same as for
    // the table.
    EXPECT_EQ(IndexSql(), (QStringList{u"PCTFREE 10"_s, u"MAXTRANS 255"_s, u"TABLESPACE USERS"_s,
                                       u"STORAGE(INITIAL 64K NEXT 64K BUFFER_POOL KEEP)"_s, u"LOGGING"_s}));

    table->Storage().SetFreeLists(u"2"_s);
    table->Storage().SetFreeGroup(u"3"_s);
    // Versions are numbers such as 70300, and clauses drop out as the number falls. At 70300 the
    // buffer pool and LOGGING are gone but the free lists are written; at 70100 the free lists are
    // gone too.
    root.DBOption.DBVersion = 70300;
    EXPECT_EQ(TableSql(),
              (QStringList{u"PCTFREE 10"_s, u"PCTUSED 40"_s, u"MAXTRANS 255"_s, u"TABLESPACE USERS"_s,
                           u"STORAGE(INITIAL 64K NEXT 64K FREELISTS 2 FREELIST GROUPS 3)"_s, u"NOCACHE"_s}));
    root.DBOption.DBVersion = 70100;
    EXPECT_EQ(TableSql().value(4), u"STORAGE(INITIAL 64K NEXT 64K)"_s);
}

TEST_F(StorageSql, OraclePlainStorageDetails)
{
    TkrStorage &s = table->Storage();
    root.DBOption.DBVersion = 70300;
    s.SetNextExtent(u"64"_s);
    s.SetMinExtent(u"1"_s);
    s.SetMaxExtent(u"UNLIMITED"_s);
    s.SetPctIncrease(u"0"_s);
    s.SetIniTrans(u"2"_s);
    s.SetPctFree(u" \t"_s); // blank: not given
    // Quoting is off, yet a name in lower case is still quoted, since Oracle would otherwise fold
    // it to upper case and look for another tablespace.
    s.SetTableSpace(u"users"_s);
    s.SetCache(true);
    EXPECT_EQ(
        TableSql(),
        (QStringList{u"INITRANS 2"_s, u"TABLESPACE \"users\""_s,
                     u"STORAGE( NEXT 64K MINEXTENTS 1 MAXEXTENTS UNLIMITED PCTINCREASE 0)"_s, u"CACHE"_s}));

    s.SetIniTrans(u"x"_s);
    s.SetTableSpace(u"USERS"_s);
    // Once the extent fields are all empty the whole STORAGE clause disappears, so no empty pair
    // of brackets is left.
    s.SetNextExtent(QString());
    s.SetMinExtent(QString());
    s.SetMaxExtent(QString());
    s.SetPctIncrease(QString());
    root.DBOption.DQuote = true;
    // A number that is none is left out, and said so where it would stand.
    EXPECT_EQ(TableSql(), (QStringList{u"TABLESPACE \"USERS\""_s,
                                       u"-- INITRANS の値 'x' は数値でないため出力しません。"_s, u"CACHE"_s}));

    // Sub-switches each silence their own lines.
    SetSubs(false);
    EXPECT_TRUE(TableSql().isEmpty());
}

TEST_F(StorageSql, MasterSwitchOffGivesNothingInOracle)
{
    // The master switch also silences the partition clauses and ON COMMIT, which the sub-switches
    // leave alone.
    root.DBOption.ShowExtent = false;
    PlainOracle80(table->Storage());
    EXPECT_TRUE(TableSql().isEmpty());
    table->Storage().SetStorageType(stRange);
    AddPartition(table->Storage(), u"P1"_s, u"1"_s);
    EXPECT_TRUE(TableSql().isEmpty());
    table->Storage().SetStorageType(stTemporary);
    EXPECT_TRUE(TableSql().isEmpty());
}

TEST_F(StorageSql, RangePartitionsOfATable)
{
    OnlyTBS();
    root.DBOption.DBVersionEx = 12010001;
    TkrStorage &s = table->Storage();
    s.SetStorageType(stRange);
    s.SetPartitionKey(u"ID"_s);
    AddPartition(s, u"P1"_s, u"100"_s, u"TS1"_s);
    AddPartition(s, u"P2"_s, u"MAXVALUE"_s, u" "_s)->InMemoryInf.bUsed = true;
    // The comma that separates partitions goes to the last line of a partition, here after
    // TABLESPACE TS1 and not after the head line. A line added to a partition must come before
    // that comma.
    EXPECT_EQ(TableSql(),
              (QStringList{u"PARTITION BY RANGE(ID)"_s, u"("_s, u"    PARTITION P1 VALUES LESS THAN (100)"_s,
                           u"        TABLESPACE TS1,"_s, u"    PARTITION P2 VALUES LESS THAN (MAXVALUE)"_s,
                           u")"_s}));

    // From 12.1.0.2 a partition in memory gets its clause after its head line.
    root.DBOption.DBVersionEx = 12010002;
    // A detail of 未指定 writes nothing, so only NO MEMCOMPRESS follows INMEMORY. The clause is a
    // single list entry with line breaks inside it.
    s.Partitions()[1]->InMemoryInf.wDetail = {u"NO MEMCOMPRESS"_s, u"未指定"_s, u"未指定"_s, u"未指定"_s};
    EXPECT_EQ(TableSql(),
              (QStringList{u"PARTITION BY RANGE(ID)"_s, u"("_s, u"    PARTITION P1 VALUES LESS THAN (100)"_s,
                           u"        TABLESPACE TS1,"_s, u"    PARTITION P2 VALUES LESS THAN (MAXVALUE)"_s,
                           u"        INMEMORY\r\n            NO MEMCOMPRESS"_s, u")"_s}));
}

TEST_F(StorageSql, ListPartitionsWithAllParameters)
{
    TkrStorage &s = table->Storage();
    s.SetStorageType(stList);
    s.SetPartitionKey(u"KBN"_s);
    s.SetCache(true);
    TkrPartition *p = AddPartition(s, u"p1"_s, u"'A','B'"_s, u"TS1"_s);
    p->PctFree = u"5"_s;
    p->PctUsed = u"50"_s;
    p->IniTrans = u"4"_s;
    p->MaxTrans = u"8"_s;
    p->InitExtent = u"16"_s;
    p->BufferPool = bpRecycle;
    // The lines shared by the table and the index. The name p1 is in lower case and therefore
    // quoted.
    const QStringList tail{u"("_s,
                           u"    PARTITION \"p1\" VALUES ('A','B')"_s,
                           u"        PCTFREE 5"_s,
                           u"        PCTUSED 50"_s,
                           u"        INITRANS 4"_s,
                           u"        MAXTRANS 8"_s,
                           u"        TABLESPACE TS1"_s,
                           u"        STORAGE(INITIAL 16K BUFFER_POOL RECYCLE)"_s,
                           u")"_s};
    EXPECT_EQ(TableSql(), QStringList({u"CACHE"_s, u"NOLOGGING"_s, u"PARTITION BY LIST(KBN)"_s}) + tail);

    // An index's partitioning is global and has no PCTUSED and no CACHE.
    CopyToIndex();
    QStringList indexTail = tail;
    // Position 3 is the PCTUSED line, counted from the opening bracket at 0. A line inserted above
    // it in the list would shift this number.
    indexTail.removeAt(3);
    EXPECT_EQ(IndexSql(), QStringList({u"NOLOGGING"_s, u"GLOBAL PARTITION BY LIST(KBN)"_s}) + indexTail);
}

TEST_F(StorageSql, CompositePartitionsListTheirSubPartitions)
{
    SetSubs(false);
    TkrStorage &s = table->Storage();
    s.SetStorageType(stRangeHash);
    s.SetPartitionKey(u"D"_s);
    s.SetSubPartitionKey(u"C"_s);
    AddPartition(s, u"P1"_s, u"10"_s);
    AddPartition(s, u"P2"_s, u"20"_s);
    AddSub(s, u"P1"_s, u"SP1"_s);
    AddSub(s, u"p2"_s, u"LOST"_s); // the partition name differs in case
    AddSub(s, u"P1"_s, u"SP2"_s);
    // All sub-partitions of one partition form a single list entry joined by line breaks. No
    // sub-partition matches P2 exactly, so P2 gets no inner brackets at all and LOST is not
    // written anywhere.
    EXPECT_EQ(TableSql(),
              (QStringList{u"PARTITION BY RANGE(D)"_s, u"SUBPARTITION BY HASH(C)"_s, u"("_s,
                           u"    PARTITION P1 VALUES LESS THAN (10)"_s, u"        ("_s,
                           u"            SUBPARTITION SP1,\r\n            SUBPARTITION SP2"_s,
                           u"        ),"_s, u"    PARTITION P2 VALUES LESS THAN (20)"_s, u")"_s}));

    // List sub-partitions carry their values, their in-memory clause and tablespace.
    s.SetStorageType(stListList);
    s.Partitions()[0]->HighValue = u"'X'"_s;
    // This removes LOST from SP1, LOST, SP2, so that position 1 below is SP2.
    s.SubPartitions().Delete(1);
    s.SubPartitions()[0]->HighValue = u"1"_s;
    // The sub-switches are still off here, yet the tablespace is expected in the output: for a
    // sub-partition it does not depend on ShowExtentTBS.
    s.SubPartitions()[0]->TableSpace = u"TS2"_s;
    s.SubPartitions()[0]->InMemoryInf = {true, {u"未指定"_s, u"HIGH"_s, u"未指定"_s, u"未指定"_s}};
    s.SubPartitions()[1]->HighValue = u"2"_s;
    s.Partitions().Delete(1);
    EXPECT_EQ(TableSql(), (QStringList{u"PARTITION BY LIST(D)"_s, u"SUBPARTITION BY LIST(C)"_s, u"("_s,
                                       u"    PARTITION P1 VALUES ('X')"_s, u"        ("_s,
                                       u"            SUBPARTITION SP1 VALUES (1)\r\n"
                                       "                INMEMORY\r\n"
                                       "                    PRIORITY HIGH\r\n"
                                       " TABLESPACE TS2,\r\n"
                                       "            SUBPARTITION SP2 VALUES (2)"_s,
                                       u"        )"_s, u")"_s}));

    s.SetStorageType(stListRange);
    root.DBOption.DBVersionEx = 12010001;
    EXPECT_EQ(TableSql().value(5),
              u"            SUBPARTITION SP1 VALUES LESS THAN (1)\r\n TABLESPACE TS2,\r\n"
              "            SUBPARTITION SP2 VALUES LESS THAN (2)"_s);
}

TEST_F(StorageSql, HashPartitions)
{
    TkrStorage &s = table->Storage();
    s.SetStorageType(stHash);
    s.SetPartitionKey(u"ID"_s);
    AddPartition(s, u"H1"_s, QString(), u"TS1"_s)->PctFree = u"10"_s;
    AddPartition(s, u"H2"_s);
    SetSubs(false);
    // Hash partitions have no VALUES part. Without a tablespace line the comma follows the
    // partition name directly.
    const QStringList lines{u"PARTITION BY HASH(ID)"_s, u"("_s, u"    PARTITION H1,"_s, u"    PARTITION H2"_s,
                            u")"_s};
    EXPECT_EQ(TableSql(), lines);
    OnlyTBS();
    EXPECT_EQ(TableSql(), (QStringList{u"PARTITION BY HASH(ID)"_s, u"("_s, u"    PARTITION H1"_s,
                                       u"        TABLESPACE TS1,"_s, u"    PARTITION H2"_s, u")"_s}));
    CopyToIndex();
    EXPECT_EQ(IndexSql().value(0), u"GLOBAL PARTITION BY HASH(ID)"_s);
}

TEST_F(StorageSql, PartitionedKindsWithoutPartitionsWriteNoPartitionClause)
{
    // Stands for a statement already under construction. With a key but no partitions only the
    // cache and logging lines may be added, and the earlier entries must come back unchanged.
    const QStringList before{u"CREATE TABLE T"_s, u")"_s};
    for (TkrStorageType kind : {stRange, stList, stHash, stRangeList, stListHash}) {
        table->Storage().SetStorageType(kind);
        table->Storage().SetPartitionKey(u"K"_s);
        QStringList out = before;
        table->Storage().GetSQL(out, &root, kObjTypeTable, kind);
        EXPECT_EQ(out, before + QStringList({u"NOCACHE"_s, u"NOLOGGING"_s})) << int(kind);
    }
}

TEST_F(StorageSql, LocalIndexPartitions)
{
    OnlyTBS();
    TkrStorage &s = index->Storage();
    s.SetStorageType(stLocal);
    // With no partitions the bare LOCAL; entries before the call stay as they were.
    QStringList out{u"CREATE INDEX X ON T (A)"_s};
    s.GetSQL(out, &root, kObjTypeIndex, stRange);
    EXPECT_EQ(out, (QStringList{u"CREATE INDEX X ON T (A)"_s, u"LOCAL "_s}));

    TkrPartition *p1 = AddPartition(s, u"IP1"_s, QString(), u"TS1"_s);
    // PCTUSED is set to show that it is not written for an index partition, even when the storage
    // switches are on further below.
    p1->PctUsed = u"40"_s;
    p1->PctFree = u"10"_s;
    AddPartition(s, u"IP2"_s);
    // PCTFREE is missing here only because OnlyTBS() hides it; it appears once the switches are
    // back on.
    EXPECT_EQ(IndexSql(stRange), (QStringList{u"LOCAL ("_s, u"    PARTITION IP1"_s,
                                              u"        TABLESPACE TS1,"_s, u"    PARTITION IP2"_s, u")"_s}));
    SetSubs(true);
    root.DBOption.DBVersion = 70300;
    EXPECT_EQ(IndexSql(stRange), (QStringList{u"LOCAL ("_s, u"    PARTITION IP1"_s, u"        PCTFREE 10"_s,
                                              u"        TABLESPACE TS1,"_s, u"    PARTITION IP2"_s, u")"_s}));
    // A hash-partitioned table's local index takes only the tablespaces.
    EXPECT_EQ(IndexSql(stHash), (QStringList{u"LOCAL ("_s, u"    PARTITION IP1"_s,
                                             u"        TABLESPACE TS1,"_s, u"    PARTITION IP2"_s, u")"_s}));
}

TEST_F(StorageSql, LocalIndexOfACompositeTable)
{
    SetSubs(false);
    TkrStorage &s = index->Storage();
    s.SetStorageType(stLocal);
    AddPartition(s, u"IP1"_s);
    AddSub(s, u"IP1"_s, u"S1"_s, u"5"_s, u"TS1"_s);
    // The in-memory flag leaves no trace in either expected text below, although the fixture's
    // version would allow the clause.
    AddSub(s, u"IP1"_s, u"S2"_s, u"6"_s)->InMemoryInf.bUsed = true;
    // Besides the values, the indentation counts: the first sub-partition is indented by 12
    // blanks, the following ones by 20.
    const QString subs = u"            SUBPARTITION S1 TABLESPACE TS1,\r\n"
                         "                    SUBPARTITION S2"_s;
    EXPECT_EQ(IndexSql(stRangeList), (QStringList{u"LOCAL ("_s, u"    PARTITION IP1"_s, u"        ("_s, subs,
                                                  u"        )"_s, u")"_s}));
    // Not for an index: the values follow the table's sub-partition method.
    EXPECT_EQ(Sql(s, kObjTypeTable, stRangeList).value(3),
              u"            SUBPARTITION S1 VALUES (5) TABLESPACE TS1,\r\n"
              "                    SUBPARTITION S2 VALUES (6)"_s);
}

TEST_F(StorageSql, TemporaryTables)
{
    // The expected lines still contain CACHE and NOCACHE, so a temporary table writes them
    // whatever the sub-switches say. The PCTFREE set below is not written.
    SetSubs(false);
    TkrStorage &s = table->Storage();
    s.SetStorageType(stTemporary);
    s.SetOnCommit(ocSession);
    s.SetCache(true);
    s.SetPctFree(u"10"_s);
    EXPECT_EQ(TableSql(), (QStringList{u"ON COMMIT PRESERVE ROWS"_s, u"CACHE"_s}));
    s.SetOnCommit(ocTransaction);
    s.SetCache(false);
    EXPECT_EQ(TableSql(), (QStringList{u"ON COMMIT DELETE ROWS"_s, u"NOCACHE"_s}));
    // Assign hands the kind stTemporary on to the index as well, and for an index that kind yields
    // no lines.
    CopyToIndex();
    EXPECT_TRUE(IndexSql().isEmpty());
}

TEST_F(StorageSql, OracleIgnoresTheOtherKinds)
{
    // The loop depends on the order of the enumeration: a kind added after stPartition is taken in
    // automatically and must give no lines for an Oracle table. Temporary tables have lines and
    // are tested above.
    for (int kind = stPartition; kind < kStorageTypeCount; ++kind) {
        if (kind == stTemporary)
            continue;
        table->Storage().SetStorageType(TkrStorageType(kind));
        EXPECT_TRUE(TableSql().isEmpty()) << kind;
    }
}

TEST_F(StorageSql, SqlServerOptionsAndFileGroups)
{
    root.DBOption.DBType = dtSQLServer;
    TkrStorage &s = index->Storage();
    s.SetFillFactor(u"80"_s);
    s.SetAllowPageLocks(false);
    s.SetIgnoreDupKey(true);
    s.SetFileGroup(u"FG1"_s);
    EXPECT_EQ(
        IndexSql(),
        (QStringList{u"WITH (FILLFACTOR = 80, ALLOW_PAGE_LOCKS = OFF, IGNORE_DUP_KEY = ON)"_s, u"ON FG1"_s}));
    EXPECT_EQ(s.Index(), index);

    // Values of 0 and 101 and text that is not a plain number drop the fill factor alone, while
    // the other options stay in the WITH list. 80 above and 100 below are accepted.
    for (const QString &bad : {u"0"_s, u"101"_s, u"8x"_s, u" "_s}) {
        s.SetFillFactor(bad);
        EXPECT_EQ(IndexSql().value(0), u"WITH (ALLOW_PAGE_LOCKS = OFF, IGNORE_DUP_KEY = ON)"_s)
            << qPrintable(bad);
    }
    // The flag is set on the index, yet it changes what its storage writes: ALLOW_PAGE_LOCKS is
    // left out for a column store index and IGNORE_DUP_KEY stays.
    index->SetColumnStore(true);
    EXPECT_EQ(IndexSql().value(0), u"WITH (IGNORE_DUP_KEY = ON)"_s);

    // A table gets the fill factor but never the index options.
    table->Storage().Assign(s);
    table->Storage().SetFillFactor(u"100"_s);
    // For SQL Server quoting means square brackets, not the double quotes used for Oracle.
    root.DBOption.DQuote = true;
    EXPECT_EQ(TableSql(), (QStringList{u"WITH (FILLFACTOR = 100)"_s, u"ON [FG1]"_s}));
    root.DBOption.DQuote = false;

    table->Storage().SetStorageType(stPartition);
    table->Storage().SetPartitionScheme(u"PS1"_s);
    table->Storage().SetPartitionColumn(u"D"_s);
    EXPECT_EQ(TableSql(), (QStringList{u"WITH (FILLFACTOR = 100)"_s, u"ON PS1(D)"_s}));
    // The ON clause needs both scheme and column. If the column is empty it is left out
    // altogether; the file group FG1, still set, is not used in its place.
    table->Storage().SetPartitionColumn(QString());
    EXPECT_EQ(TableSql(), QStringList{u"WITH (FILLFACTOR = 100)"_s});
    // A kind that belongs to Oracle suppresses all lines here, the fill factor included.
    table->Storage().SetStorageType(stRange);
    EXPECT_TRUE(TableSql().isEmpty());

    root.DBOption.ShowExtent = false;
    EXPECT_TRUE(IndexSql().isEmpty());
}

TEST_F(StorageSql, TargetsWithoutStorageClauses)
{
    TkrStorage &s = table->Storage();
    // Settings for several databases are filled in together, so the empty result comes from the
    // database type and not from empty fields.
    PlainOracle80(s);
    s.SetFileGroup(u"FG1"_s);
    s.SetDB2TableSpace(u"TS1"_s);
    s.SetDBSP(u"SP"_s);
    s.SetHiRRDArea(u"RD"_s);
    for (TkrDatabaseType t : {dtSQLAzure, dtPostgreSQL, dtMySQL}) {
        root.DBOption.DBType = t;
        EXPECT_TRUE(TableSql().isEmpty()) << int(t);
    }
}

TEST_F(StorageSql, DB2TablespacesForTablesAndIndexes)
{
    root.DBOption.DBType = dtDB2;
    TkrStorage &s = table->Storage();
    s.SetDB2TableSpace(u"TS1"_s);
    s.SetDB2LargeSpace(u"LTS"_s);
    EXPECT_EQ(TableSql(), (QStringList{u"IN TS1"_s, u"LONG IN LTS"_s}));
    s.SetDB2IndexSpace(u"ITS"_s);
    CopyToIndex();
    // The index tablespace stands between the other two, so the order is fixed by the writer and
    // not by the order of the setters.
    EXPECT_EQ(IndexSql(), (QStringList{u"IN TS1"_s, u"INDEX IN ITS"_s, u"LONG IN LTS"_s}));
    root.DBOption.ShowExtent = false;
    EXPECT_TRUE(TableSql().isEmpty());
}

TEST_F(StorageSql, HiRDBClauses)
{
    root.DBOption.DBType = dtHiRDB;
    TkrStorage &s = table->Storage();
    s.SetHiRRDArea(u"RU01"_s);
    s.SetHiRPct(u"10"_s);
    s.SetHiRPctUse(u"20"_s);
    s.SetHiRReUse(u"Y"_s);
    s.SetHiRSegMax(u"100"_s);
    // A table writes PCTFREE as a pair with the second percentage and adds a lock line. An index
    // takes the first percentage alone and has no lock line.
    EXPECT_EQ(TableSql(),
              (QStringList{u"IN RU01"_s, u"PCTFREE = (10,20)"_s, u"SEGMENT REUSE 100"_s, u"LOCK ROW"_s}));
    CopyToIndex();
    EXPECT_EQ(IndexSql(), (QStringList{u"IN RU01"_s, u"PCTFREE = 10"_s, u"SEGMENT REUSE 100"_s}));

    // Only a capital Y turns segment reuse on, so the maximum of 100 is now ignored. With the
    // first percentage emptied, PCTFREE disappears although the second one is still 20.
    s.SetHiRReUse(u"y"_s);
    s.SetHiRPct(QString());
    // Lock code 1 means page and 2 writes no line; other text, such as \"x\" or \"0\", falls back
    // to row.
    const struct
    {
        QString lock;
        QStringList tail;
    } locks[] = {
        {u"1"_s, {u"LOCK PAGE"_s}}, {u"2"_s, {}}, {u"x"_s, {u"LOCK ROW"_s}}, {u"0"_s, {u"LOCK ROW"_s}}};
    for (const auto &c : locks) {
        s.SetHiRLock(c.lock);
        EXPECT_EQ(TableSql(), QStringList{u"IN RU01"_s} + c.tail) << qPrintable(c.lock);
    }
}

namespace {
// SetSymfoLEProbe is given a plain function, which cannot carry state, so the answer it returns is
// kept in this variable.
bool gLE = false;
bool ProbeLE()
{
    return gLE;
}
} // namespace

TEST_F(StorageSql, SymfowareDBSpace)
{
    root.DBOption.DBType = dtSymfoware;
    // Unlike the other databases, Symfoware writes its DB space even with the master switch off,
    // but only for a table.
    root.DBOption.ShowExtent = false;
    table->Storage().SetDBSP(u"DBSP1"_s);
    EXPECT_EQ(TableSql(), QStringList{u"ON DBSP1"_s});
    CopyToIndex();
    EXPECT_TRUE(IndexSql().isEmpty());

    SetSymfoLEProbe(&ProbeLE);
    // The probe is asked on each call and its answer is not kept: changing gLE between two calls
    // is enough to remove the line and bring it back.
    gLE = true;
    EXPECT_TRUE(TableSql().isEmpty());
    gLE = false;
    EXPECT_EQ(TableSql(), QStringList{u"ON DBSP1"_s});
    // The probe is registered for the whole process, so it is taken out again before other tests
    // run. The checks above are EXPECTs, which do not leave the test, so this line is reached even
    // when one fails.
    SetSymfoLEProbe(nullptr);
}
