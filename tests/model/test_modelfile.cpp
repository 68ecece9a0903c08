// The model file: round trips of stored files, the version rules, refusals,
// damaged files and the safe write.
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <unistd.h>

#include "common/krenv.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/dbcolumnmap.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/definition.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/nametable.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/tablespace.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

QString FixtureDir()
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models"_s;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// A document with the root attributes given and the children in body.
QByteArray Doc(const QString &body, const QString &rootAttrs = u"ERD-VERSION=\"20\" MAXID=\"100\""_s)
{
    return (u"<?xml version=\"1.0\"?>\n<ERD "_s + rootAttrs + u">"_s + body + u"</ERD>"_s).toUtf8();
}

// The message of the EkrError the load raises; empty when it succeeds.
QString LoadError(const QByteArray &bytes)
{
    try {
        LoadModelDocumentBytes(bytes);
    } catch (const EkrError &e) {
        return e.message();
    }
    return {};
}

struct DocVersionGuard
{
    double saved = gDocVersion;
    ~DocVersionGuard() { gDocVersion = saved; }
};

QList<TkrDatabaseType> TypesInTable(const TkrTypeTable &t)
{
    QList<TkrDatabaseType> types;
    for (int i = 0; i < t.Count(); ++i)
        if (!types.contains(t.GetDBType(i)))
            types << t.GetDBType(i);
    return types;
}

// One row of each map, as the file stores it: the owner type, then one text
// per target type ("X1" to "X8", "Y1" to "Y8" in the order of the types).
const QString kDataMapRow =
    u"<DATAMAP><DATAMAP0 DBTYPE=\"2\" ORADATA-TYPE=\"X1\" SQLDATA-TYPE=\"X2\" PgsDATA-TYPE=\"X3\" "
    u"MysDATA-TYPE=\"X4\" DB2DATA-TYPE=\"X5\" AZRDATA-TYPE=\"X6\" HiRDATA-TYPE=\"X7\" "
    u"SfwDATA-TYPE=\"X8\"/></DATAMAP>"_s;
const QString kDateMapRow =
    u"<DEFAULTDATEMAP><DEFAULTDATEMAP0 DBTYPE=\"3\" ORADATE-FUNC=\"Y1\" SQLDATE-FUNC=\"Y2\" "
    u"PgsDATE-FUNC=\"Y3\" MysDATE-FUNC=\"Y4\" DB2DATE-FUNC=\"Y5\" AZRDATE-FUNC=\"Y6\" "
    u"HiRDATE-FUNC=\"Y7\" SfwDATE-FUNC=\"Y8\"/></DEFAULTDATEMAP>"_s;

// A map's rows as "owner:text1,...,text8", to compare whole maps by value.
QStringList MapRows(const TkrDBColumnMap &map)
{
    QStringList rows;
    for (int i = 0; i < map.Count(); ++i) {
        QStringList texts;
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            texts << map.GetColumn(i, TkrDatabaseType(t));
        rows << QString::number(map.GetDBType(i)) + u':' + texts.join(u',');
    }
    return rows;
}

const QStringList kFileDataMap{u"2:X1,X2,X3,X4,X5,X6,X7,X8"_s};
const QStringList kFileDateMap{u"3:Y1,Y2,Y3,Y4,Y5,Y6,Y7,Y8"_s};

QStringList BuiltInDataMap()
{
    TkrModelInstance m;
    return MapRows(m.DataMap());
}

QStringList BuiltInDateMap()
{
    TkrModelInstance m;
    return MapRows(m.DefaultDateMap());
}

} // namespace

// Every stored model file reads and writes back byte for byte; files of older
// formats (whose readings change content) are stable from their first save on.
TEST(ModelFile, StoredFilesRoundTrip)
{
    DocVersionGuard guard;
    QDirIterator it(FixtureDir(), {u"*.zev"_s}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        const QByteArray original = ReadAll(path);
        TkrModelDocumentData doc;
        try {
            doc = LoadModelDocument(path);
        } catch (const EkrError &e) {
            FAIL() << qPrintable(e.message());
        }
        const QByteArray saved = ModelDocumentBytes(doc, int(doc.Version));
        if (doc.Version == kModelFileVersion) {
            EXPECT_EQ(saved, original);
        } else {
            const TkrModelDocumentData again = LoadModelDocumentBytes(saved);
            EXPECT_EQ(ModelDocumentBytes(again, int(again.Version)), saved);
        }
    }
    EXPECT_GE(files, 1) << "no model files under " << qPrintable(FixtureDir());
}

// A column's check keeps its own name through the file; a column without
// one writes no name.
TEST(ModelFile, AColumnChecksNameComesBack)
{
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    auto *e = new TkrEntityInstance(doc.Model.get(), doc.Model->MaxID());
    e->SetPhysicalName(u"ck"_s);
    auto *a = new TkrAttribute(e, doc.Model->MaxID());
    a->SetColumnName(u"a"_s);
    a->SetRuleValue(u"a > 0"_s);
    a->SetRuleName(u"ck_col"_s);
    auto *b = new TkrAttribute(e, doc.Model->MaxID());
    b->SetColumnName(u"b"_s);
    b->SetRuleValue(u"b > 1"_s);
    const QByteArray bytes = ModelDocumentBytes(doc);
    EXPECT_EQ(bytes.count("RULENAME="), 1);
    const TkrModelDocumentData back = LoadModelDocumentBytes(bytes);
    ASSERT_EQ(back.Model->Entities().Count(), 1);
    const TkrEntityInstance *again = back.Model->Entities()[0];
    EXPECT_EQ(again->Attributes()[0]->RuleName(), u"ck_col"_s);
    EXPECT_EQ(again->Attributes()[1]->RuleName(), QString());
    EXPECT_EQ(ModelDocumentBytes(back), bytes);
}

// What the root, the option elements and the kept elements write.
TEST(ModelFile, WritesTheFrameInOrder)
{
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    doc.Model->SetTitle(u"題名 <&\">"_s);
    doc.ActiveView = u"Main"_s;
    doc.OtherElements << u"<COLORS A=\"1\"/>"_s
                      << u"<MODELVIEW CAPTION=\"Main\"><SHAPE ID=\"3\"/></MODELVIEW>"_s;
    const QByteArray bytes = ModelDocumentBytes(doc);

    QXmlStreamReader r(bytes);
    QStringList rootAttrs;
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    }
    for (const auto &a : r.attributes())
        rootAttrs << a.name().toString();
    EXPECT_EQ(rootAttrs, (QStringList{u"ERD-VERSION"_s, u"ACTIVE-VIEW"_s, u"ID"_s, u"MAXID"_s, u"L-NAME"_s,
                                      u"AUTHOR"_s, u"VERSION"_s, u"COMMENT"_s}));
    // The root's children, one name for a run of equal names.
    QDomDocument dom;
    ASSERT_TRUE(bool(dom.setContent(bytes)));
    QStringList children;
    for (QDomElement c = dom.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (children.isEmpty() || children.last() != c.tagName())
            children << c.tagName();
    EXPECT_EQ(children, (QStringList{u"DEF-PRINTOPT"_s, u"DBOPTION"_s, u"DBSIZE"_s, u"DataMIG"_s,
                                     u"NAMETABLE"_s, u"DATAMAP"_s, u"DEFAULTDATEMAP"_s, u"TYPETABLE"_s,
                                     u"DATETABLE"_s, u"COLORS"_s, u"MODELVIEW"_s}));
    EXPECT_TRUE(bytes.contains("<DataMIG DELDATA=\"false\" DELFK=\"false\"/>"));

    const TkrModelDocumentData back = LoadModelDocumentBytes(bytes);
    EXPECT_EQ(back.Model->Title(), doc.Model->Title());
    EXPECT_EQ(back.ActiveView, u"Main"_s);
    EXPECT_EQ(back.OtherElements, doc.OtherElements);
    EXPECT_EQ(ModelDocumentBytes(back), bytes);
}

TEST(ModelFile, RefusesRootsAndVersionsItCannotRead)
{
    DocVersionGuard guard;
    gDocVersion = 7;
    const QString version = ModelFileVersionErrorText();
    const QString format = ModelFileFormatErrorText();
    const struct
    {
        QByteArray bytes;
        QString error; // empty: accepted
    } cases[] = {
        {Doc({}, u"ERD-VERSION=\"20\""_s), {}},
        {Doc({}, u"ERD-VERSION=\"18\""_s), {}},
        {Doc({}, u"ERD-VERSION=\"1\""_s), {}},
        {Doc({}, u"ERD-VERSION=\"21\""_s), version},
        {Doc({}, u"ERD-VERSION=\"20.5\""_s), version},
        {Doc({}, u"ERD-VERSION=\"abc\""_s), version},
        {Doc({}, u"ERD-VERSION=\"nan\""_s), version},
        {Doc({}, u"ACTIVE-VIEW=\"x\""_s), version},
        {"<MODEL ERD-VERSION=\"20\"/>", version},
        {"", format},
        {"not xml at all", format},
        {"<ERD ERD-VERSION=\"20\">", format},
        {"<ERD ERD-VERSION=\"20\"></ERD><ERD/>", format},
        {"<MODEL ERD-VERSION=\"20\">", format}, // not well-formed comes first
        {"<ERD ERD-VERSION=\"20\"><ENTITY ID=\"0\"", format},
        {"<!DOCTYPE ERD [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><ERD ERD-VERSION=\"20\" L-NAME=\"&e;&e;&e;\"/>",
         format},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        gDocVersion = 7;
        EXPECT_EQ(LoadError(c.bytes), c.error);
        if (!c.error.isEmpty())
            EXPECT_EQ(gDocVersion, 7) << "a refused file leaves the version in force alone";
    }
}

TEST(ModelFile, MissingFileIsReported)
{
    QTemporaryDir dir;
    try {
        LoadModelDocument(dir.filePath(u"none.zev"_s));
        FAIL();
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), ModelFileMissingErrorText());
    }
}

TEST(ModelFile, SetsTheVersionInForce)
{
    DocVersionGuard guard;
    LoadModelDocumentBytes(Doc({}, u"ERD-VERSION=\"9\""_s));
    EXPECT_EQ(gDocVersion, 9);
    LoadModelDocumentBytes(Doc({}));
    EXPECT_EQ(gDocVersion, 20);
}

// The data-type map and date-default map of older formats; the type tables.
TEST(ModelFile, OlderFormatsTakeBuiltInMaps)
{
    DocVersionGuard guard;
    const struct
    {
        QString version;
        bool dataMapBuiltIn;
        bool dateMapBuiltIn;
    } cases[] = {
        {u"1"_s, true, true},    {u"8"_s, true, true},    {u"9"_s, false, false},
        {u"18"_s, false, false}, {u"20"_s, false, false}, {u"8.0"_s, true, true}, // not a whole number: 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        const auto doc =
            LoadModelDocumentBytes(Doc(kDataMapRow + kDateMapRow, u"ERD-VERSION=\""_s + c.version + u"\""_s));
        EXPECT_EQ(MapRows(doc.Model->DataMap()), c.dataMapBuiltIn ? BuiltInDataMap() : kFileDataMap);
        EXPECT_EQ(MapRows(doc.Model->DefaultDateMap()), c.dateMapBuiltIn ? BuiltInDateMap() : kFileDateMap);
    }
    // The stored files of those formats, whose maps a reader of each version
    // takes or ignores.
    const struct
    {
        const char *file;
        QStringList dataMap;
        QStringList dateMap;
    } files[] = {
        {"modelfile_v1.zev", BuiltInDataMap(), BuiltInDateMap()},
        {"modelfile_v8.zev", BuiltInDataMap(), BuiltInDateMap()},
        {"modelfile_v9.zev", kFileDataMap, kFileDateMap},
        {"modelfile_v18.zev", kFileDataMap, kFileDateMap},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const auto doc = LoadModelDocument(FixtureDir() + u'/' + QString::fromLatin1(f.file));
        EXPECT_EQ(MapRows(doc.Model->DataMap()), f.dataMap);
        EXPECT_EQ(MapRows(doc.Model->DefaultDateMap()), f.dateMap);
    }
    // A current file without the maps has empty maps.
    const auto bare = LoadModelDocumentBytes(Doc({}));
    EXPECT_EQ(bare.Model->DataMap().Count(), 0);
    EXPECT_EQ(bare.Model->DefaultDateMap().Count(), 0);
}

TEST(ModelFile, TypeTablesAreCompleted)
{
    TkrModelInstance fresh;
    const auto none = LoadModelDocumentBytes(Doc({}));
    EXPECT_EQ(none.Model->TypeTable().Count(), fresh.TypeTable().Count());
    EXPECT_EQ(none.Model->DateTable().Count(), fresh.DateTable().Count());

    const auto oracleOnly =
        LoadModelDocumentBytes(Doc(u"<TYPETABLE DBTYPE=\"0\" NAME=\"MYTYPE\" LENGTH=\"0\" SCALE=\"0\"/>"_s));
    const QList<TkrDatabaseType> types = TypesInTable(oracleOnly.Model->TypeTable());
    EXPECT_EQ(types, (QList<TkrDatabaseType>{dtOracle, dtMySQL, dtDB2, dtSQLAzure, dtHiRDB, dtSymfoware}));
    EXPECT_EQ(oracleOnly.Model->TypeTable().GetName(0), u"MYTYPE"_s);
}

TEST(ModelFile, ReadsTheOptionElements)
{
    const TkrOption savedOption = gOption;
    const TkrPrintOption savedPrint = TkrDefPrintOption;
    gOption.DatabaseType = dtPostgreSQL;
    TkrDefPrintOption.Orientation = poPortrait;
    TkrDefPrintOption.BorderStyle = psDot;
    TkrDefPrintOption.MMLeftMargin = 33;

    const auto doc = LoadModelDocumentBytes(
        Doc(u"<DEF-PRINTOPT ORIENTATION=\"1\" HEADER-LFONTNAME=\"Mono\" HEADER-LFONTBL=\"1\" BORDER=\"x\"/>"
            u"<DBOPTION PORT=\"5432\" E-NAME=\"9\" DQUOTE=\"1\" D-QUOTE=\"true\"/>"
            u"<DBSIZE VALLENGTH=\"80\" DBSBLOCKSIZE=\"7\"/>"
            u"<DataMIG DELDATA=\"TRUE\" DELFK=\"1\"/>"_s));
    const TkrModelInstance &m = *doc.Model;
    EXPECT_EQ(m.PrintOption.Orientation, poLandscape);
    EXPECT_EQ(m.PrintOption.BorderStyle, psSolid) << "missing: solid";
    EXPECT_EQ(m.PrintOption.MMLeftMargin, 33) << "missing: unchanged";
    EXPECT_TRUE(m.PrintOption.BorderVisible) << "unreadable: unchanged";
    EXPECT_EQ(m.PrintOption.HeaderLFont.Name, u"Mono"_s);
    EXPECT_TRUE(m.PrintOption.HeaderLFont.Bold);
    // Opening a file leaves the program's print defaults alone.
    EXPECT_EQ(TkrDefPrintOption.Orientation, poPortrait);
    EXPECT_EQ(TkrDefPrintOption.BorderStyle, psDot);

    EXPECT_EQ(m.DBOption.DBType, dtPostgreSQL) << "missing: the application's target type";
    EXPECT_EQ(m.DBOption.Port, 5432);
    EXPECT_EQ(m.DBOption.EntityNameType, gOption.EntityNameType) << "out of range: unchanged";
    EXPECT_TRUE(m.DBOption.DQuote);
    EXPECT_EQ(m.DBSize.ValLength, u"80"_s);
    EXPECT_EQ(m.DBSize.BlockSize, TkrDBSize().BlockSize);
    EXPECT_TRUE(m.DataMig.DelData);
    EXPECT_TRUE(m.DataMig.DelFK);

    gOption = savedOption;
    TkrDefPrintOption = savedPrint;
}

// The counter ends above the stored one and above every ID read.
TEST(ModelFile, MaxIDAfterLoad)
{
    const QString entity = u"<ENTITY ID=\"40\" L-NAME=\"E\" P-NAME=\"E\"><INDEX ID=\"41\" I-TYPE=\"0\"/>"
                           u"<ATTR ID=\"42\" L-NAME=\"A\" P-NAME=\"A\"/></ENTITY>"_s;
    const struct
    {
        QString rootAttrs;
        qint64 next;
    } cases[] = {
        {u"ERD-VERSION=\"20\" MAXID=\"100\""_s, 101},
        {u"ERD-VERSION=\"20\" MAXID=\"5\""_s, 43},
        {u"ERD-VERSION=\"20\""_s, 43},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rootAttrs.toStdString());
        auto doc = LoadModelDocumentBytes(Doc(entity, c.rootAttrs));
        EXPECT_EQ(doc.Model->MaxID(), c.next);
    }
    // A primary key without its element gets a fresh ID instead of a placeholder.
    auto doc = LoadModelDocumentBytes(Doc(u"<ENTITY ID=\"7\" L-NAME=\"E\" P-NAME=\"E\"/>"_s));
    EXPECT_EQ(doc.Model->Entities()[0]->PrimaryKey()->ID(), 101);
    EXPECT_EQ(doc.Model->MaxID(), 102);
}

// Damaged content gives a clear error and no model.
TEST(ModelFile, InconsistentContent)
{
    // An unusable ID is damage in the file.
    const QString damaged = ModelFileFormatErrorText();
    const struct
    {
        QString body;
        QString error;
    } cases[] = {
        {u"<ENTITY ID=\"0\" L-NAME=\"E\"/>"_s, damaged},
        {u"<ENTITY L-NAME=\"E\"/>"_s, damaged},
        {u"<DOMAIN ID=\"0\" L-NAME=\"D\"/>"_s, damaged},
        {u"<ENTITY ID=\"5\"><ATTR ID=\"0\" L-NAME=\"A\"/></ENTITY>"_s, damaged},
        {u"<ENTITY ID=\"5\" L-NAME=\"E\"/><ENTITY ID=\"5\" L-NAME=\"F\"/>"_s,
         u"モデルファイルに同じ ID (5) のオブジェクトが複数あります。"_s},
        {u"<ENTITY ID=\"5\" L-NAME=\"E\"><ATTR ID=\"6\"/></ENTITY><DOMAIN ID=\"6\" L-NAME=\"D\"/>"_s,
         u"モデルファイルに同じ ID (6) のオブジェクトが複数あります。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(LoadError(Doc(c.body)), c.error);
    }
}

// A relationship whose entity is missing is left out and reported; the rest loads.
TEST(ModelFile, DanglingRelationshipIsReported)
{
    const auto doc = LoadModelDocumentBytes(
        Doc(u"<RELATION ID=\"9\" P-ENTITY=\"1\" C-ENTITY=\"2\" R-TYPE=\"1\"/>"
            u"<ENTITY ID=\"1\" L-NAME=\"P\" P-NAME=\"P\"/><ENTITY ID=\"2\" L-NAME=\"C\" P-NAME=\"C\"/>"
            u"<RELATION ID=\"10\" P-ENTITY=\"1\" C-ENTITY=\"3\" R-TYPE=\"1\"/>"
            u"<RELATION ID=\"11\" P-ENTITY=\"1\" C-ENTITY=\"2\" R-TYPE=\"0\"/>"
            u"<SUBTYPE ID=\"12\" P-ENTITY=\"77\" ATTR=\"78\"><C-ENTITY ID=\"79\"/></SUBTYPE>"_s));
    EXPECT_EQ(doc.Warnings, (QStringList{RelationSkippedText(9), RelationSkippedText(10)}));
    ASSERT_EQ(doc.Model->Relations().Count(), 1);
    EXPECT_EQ(doc.Model->Relations()[0]->ID(), 11);
    EXPECT_TRUE(doc.Model->Entities()[1]->Dependent());
    // What is left saves and reads again.
    const QByteArray saved = ModelDocumentBytes(doc);
    EXPECT_EQ(ModelDocumentBytes(LoadModelDocumentBytes(saved)), saved);
}

// A key column named by the key element alone (as the first-format sample
// has it) or by the attribute's flag alone loads as a key column, flagged and
// in the key, with a note; the saved file keeps it. A file that says the same
// in both places loads without a note.
TEST(ModelFile, KeyColumnsNamedInOnePlaceLoadAsKeyColumns)
{
    struct Case
    {
        const char *what;
        QString attrs;
        QString key;
        QStringList keyColumns;
        bool noted;
    };
    const QString a = u"<ATTR ID=\"2\" L-NAME=\"a\" P-NAME=\"A\" DATATYPE=\"CHAR\" LENGTH=\"4\"%1/>"_s;
    const QString b = u"<ATTR ID=\"3\" L-NAME=\"b\" P-NAME=\"B\" DATATYPE=\"CHAR\" LENGTH=\"4\"%1/>"_s;
    const Case cases[] = {
        {"key element alone",
         a.arg(QString()) + b.arg(QString()),
         u"<INDEX ID=\"4\" I-TYPE=\"0\"><COLUMN ID=\"2\"/></INDEX>"_s,
         {u"A"_s},
         true},
        {"flag alone",
         a.arg(QString()) + b.arg(u" PK=\"1\" NULL=\"1\""_s),
         u"<INDEX ID=\"4\" I-TYPE=\"0\"/>"_s,
         {u"B"_s},
         true},
        {"one in each",
         a.arg(QString()) + b.arg(u" PK=\"1\" NULL=\"1\""_s),
         u"<INDEX ID=\"4\" I-TYPE=\"0\"><COLUMN ID=\"2\"/></INDEX>"_s,
         {u"A"_s, u"B"_s},
         true},
        {"both alike",
         a.arg(u" PK=\"1\" NULL=\"1\""_s) + b.arg(QString()),
         u"<INDEX ID=\"4\" I-TYPE=\"0\"><COLUMN ID=\"2\"/></INDEX>"_s,
         {u"A"_s},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocVersionGuard guard;
        const auto doc = LoadModelDocumentBytes(
            Doc(u"<ENTITY ID=\"1\" L-NAME=\"e\" P-NAME=\"E\">"_s + c.attrs + c.key + u"</ENTITY>"_s,
                u"ERD-VERSION=\"1\" MAXID=\"10\""_s));
        const TkrEntityInstance *e = doc.Model->Entities()[0];
        QStringList flagged, inKey;
        for (const TkrAttribute *x : e->Attributes()) {
            if (x->IsPrimaryKey()) {
                flagged << x->ColumnName();
                EXPECT_TRUE(x->NotNull()) << qPrintable(x->ColumnName());
            }
        }
        for (const TkrModelObject *x : e->PrimaryKey()->Columns().RawItems())
            inKey << static_cast<const TkrAttribute *>(x)->ColumnName();
        EXPECT_EQ(flagged, c.keyColumns);
        EXPECT_EQ(inKey, c.keyColumns);
        EXPECT_EQ(e->PrimaryKey()->IsDescending().size(), c.keyColumns.size());
        EXPECT_EQ(doc.Warnings, c.noted ? QStringList{KeyColumnsJoinedText(1)} : QStringList());
        // The saved file names the key in both places and reads back without a note.
        const QByteArray saved = ModelDocumentBytes(doc, int(doc.Version));
        const auto again = LoadModelDocumentBytes(saved);
        EXPECT_TRUE(again.Warnings.isEmpty()) << qPrintable(again.Warnings.join(u'\n'));
        EXPECT_EQ(ModelDocumentBytes(again, int(again.Version)), saved);
    }
}

// Cutting a valid file anywhere gives the format message, never a crash.
TEST(ModelFile, TruncatedFiles)
{
    TkrModelDocumentData doc = LoadModelDocumentBytes(
        Doc(u"<ENTITY ID=\"1\" L-NAME=\"P\" P-NAME=\"P\"><ATTR ID=\"2\" L-NAME=\"A\" P-NAME=\"A\"/></ENTITY>"
            u"<ENTITY ID=\"3\" L-NAME=\"C\" P-NAME=\"C\"/>"
            u"<RELATION ID=\"4\" P-ENTITY=\"1\" C-ENTITY=\"3\" R-TYPE=\"0\"/>"_s));
    doc.OtherElements << u"<MODELVIEW CAPTION=\"Main\"><ENTITY ID=\"1\"/></MODELVIEW>"_s;
    const QByteArray whole = ModelDocumentBytes(doc);
    QTemporaryDir dir;
    int step = 0;
    for (qsizetype cut = 0; cut < whole.size() - 1; cut += 97, ++step) {
        SCOPED_TRACE(cut);
        const QByteArray part = whole.left(cut);
        EXPECT_EQ(LoadError(part), ModelFileFormatErrorText());
        if (step % 10 == 0) { // the file path reads from the device
            const QString path = dir.filePath(u"cut.zev"_s);
            WriteAll(path, part);
            try {
                LoadModelDocument(path);
                ADD_FAILURE();
            } catch (const EkrError &e) {
                EXPECT_EQ(e.message(), ModelFileFormatErrorText());
            }
        }
    }
}

// A Save As in an older format keeps the content readable as current content.
TEST(ModelFile, OlderFormatKeepsCurrentContent)
{
    DocVersionGuard guard;
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &m = *doc.Model;
    auto *group = new TkrDomainGroup(&m, m.MaxID());
    group->SetName(u"G"_s);
    auto *domain = new TkrDomain(&m, m.MaxID());
    domain->SetName(u"D"_s);
    domain->SetDomainGroup(group);
    m.DataMap().Clear();

    for (int version : {1, 8, 18}) {
        SCOPED_TRACE(version);
        const QByteArray bytes = ModelDocumentBytes(doc, version);
        EXPECT_TRUE(bytes.contains(u"ERD-VERSION=\"%1\""_s.arg(version).toUtf8()));
        const auto back = LoadModelDocumentBytes(bytes);
        EXPECT_EQ(back.Version, version);
        EXPECT_EQ(gDocVersion, 20);
        ASSERT_EQ(back.Model->Domains().Count(), 1);
        ASSERT_NE(back.Model->Domains()[0]->DomainGroup(), nullptr);
        EXPECT_EQ(back.Model->Domains()[0]->DomainGroup()->Name(), u"G"_s);
        EXPECT_EQ(back.Model->DataMap().Count(), 0) << "the stored map is kept";
    }
    // A genuine version 1 file names the group.
    const auto v1 = LoadModelDocumentBytes(
        Doc(u"<GROUP ID=\"3\" NAME=\"G\"/><DOMAIN ID=\"4\" L-NAME=\"D\" GROUP=\"G\"/>"_s,
            u"ERD-VERSION=\"1\""_s));
    ASSERT_NE(v1.Model->Domains()[0]->DomainGroup(), nullptr);
    EXPECT_EQ(gDocVersion, 1);

    EXPECT_THROW(ModelDocumentBytes(doc, 10), EkrError);
    EXPECT_THROW(ModelDocumentBytes(doc, 21), EkrError);
}

namespace {

// Runs the body as an unprivileged user when the tests run as root, so that
// folder permissions apply.
struct Unprivileged
{
    bool switched = false;
    Unprivileged()
    {
        if (geteuid() == 0)
            switched = seteuid(65534) == 0;
    }
    ~Unprivileged()
    {
        if (switched)
            (void)seteuid(0);
    }
};

} // namespace

TEST(ModelFile, SaveReplacesTheFileOrLeavesItAlone)
{
    QTemporaryDir dir(u"/tmp/krmf-XXXXXX"_s);
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString path = dir.filePath(u"model.zev"_s);
    WriteAll(path, "old content");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);

    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();

    // A folder that takes no new files: the save fails and the old file stays.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
        Unprivileged user;
        QFile probe(dir.filePath(u"probe"_s));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            GTEST_SKIP() << "the folder's permissions do not apply here";
        }
        try {
            SaveModelDocument(doc, path);
            ADD_FAILURE() << "the save should fail";
        } catch (const EkrError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path), "old content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"model.zev"_s});

    // A folder that does not exist.
    EXPECT_THROW(SaveModelDocument(doc, dir.filePath(u"none/model.zev"_s)), EkrError);

    // A good save replaces the file whole and leaves nothing else behind.
    SaveModelDocument(doc, path);
    EXPECT_EQ(ReadAll(path), ModelDocumentBytes(doc));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"model.zev"_s});
}

// A file of the first format: groups by name, built-in maps.
TEST(ModelFile, FirstFormatFile)
{
    DocVersionGuard guard;
    const auto doc = LoadModelDocument(FixtureDir() + u"/modelfile_v1.zev"_s);
    const TkrModelInstance &m = *doc.Model;
    ASSERT_EQ(m.Domains().Count(), 2);
    ASSERT_EQ(m.DomainGroups().Count(), 2);
    EXPECT_EQ(m.Domains()[0]->DomainGroup(), m.DomainGroups()[0]);
    EXPECT_EQ(m.Domains()[1]->DomainGroup()->Name(), u"flags"_s);
    EXPECT_EQ(m.DomainGroups()[1]->ID(), 13);
    EXPECT_EQ(MapRows(m.DataMap()), BuiltInDataMap());
    EXPECT_EQ(m.Entities()[0]->Attributes()[0]->DomainObject(), m.Domains()[0]);
}

// Texts that reach the file drop what XML 1.0 cannot hold, whatever brought
// them in, so the model saves and reads back; TAB, CR and LF stay.
TEST(ModelFile, SettersDropWhatTheFileCannotHold)
{
    // Controls, U+FFFE, U+FFFF and unpaired surrogates, around the three that stay.
    const QString bad = u"a"_s + QChar(0x01) + u"\t"_s + QChar(0x0B) + u"\r\n"_s + QChar(0x1F) +
                        QChar(0xFFFE) + QChar(0xD800) + u"b"_s + QChar(0xDC00) + QChar(0xFFFF) + u"😀"_s;
    const QString good = u"a\t\r\nb😀"_s;

    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &m = *doc.Model;
    m.SetTitle(bad);
    auto *e = new TkrEntityInstance(&m, m.MaxID());
    e->SetName(bad + u"E"_s);
    e->SetDefinition(bad);
    e->Storage().SetTableSpace(bad);
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(bad);
    a->SetDefaultValue(bad);
    e->PrimaryKey()->SetName(bad);
    e->Rules().Add(bad, bad, false);
    auto *g = new TkrDomainGroup(&m, m.MaxID());
    g->SetDefinition(bad);
    auto *d = new TkrDomain(&m, m.MaxID());
    d->SetName(bad + u"D"_s);
    auto *r = new TkrRule(&m, m.MaxID());
    r->SetValue(bad);
    auto *v = new TkrViewInstance(&m, m.MaxID());
    v->SetWhere(bad);
    v->Columns().Add(bad, bad, QString(), QString());
    v->Columns().SetDefinition(0, bad);
    auto *src = new TkrSource(&m, m.MaxID());
    src->SetDDL({bad, u"ok"_s});
    auto *t = new TkrTrigger(e, m.MaxID());
    t->SetName(bad);
    auto *ts = new TkrTableSpace(&m, m.MaxID());
    ts->SetName(bad);
    m.NameTable().Add(bad, bad, TkrConvertType(0));

    EXPECT_EQ(m.Title(), good);
    EXPECT_EQ(e->Name(), good + u"E"_s);
    EXPECT_EQ(e->Definition(), good);
    EXPECT_EQ(e->Storage().TableSpace(), good);
    EXPECT_EQ(a->Name(), good);
    EXPECT_EQ(a->DefaultValue(), good);
    EXPECT_EQ(e->PrimaryKey()->Name(), good);
    EXPECT_EQ(e->Rules().GetValue(0), good);
    EXPECT_EQ(g->Definition(), good);
    EXPECT_EQ(d->Name(), good + u"D"_s);
    EXPECT_EQ(r->Value(), good);
    EXPECT_EQ(v->Where(), good);
    EXPECT_EQ(v->Columns().GetValue(0), good);
    EXPECT_EQ(v->Columns().GetDefinition(0), good);
    EXPECT_EQ(src->DDL(), (QStringList{good, u"ok"_s}));
    EXPECT_EQ(t->Name(), good);
    EXPECT_EQ(ts->Name(), good);
    EXPECT_EQ(m.NameTable().GetPhysicalName(0), good);

    // A domain hands the clean text on to its attributes.
    a->SetDomain(d);
    d->SetDefinition(bad + u"X"_s);
    EXPECT_EQ(a->Definition(), good + u"X"_s);

    const QByteArray saved = ModelDocumentBytes(doc);
    EXPECT_EQ(ModelDocumentBytes(LoadModelDocumentBytes(saved)), saved);
}

// A text the setters never saw (the plain option and partition records) is
// refused by the save with the object and field named; the old file stays
// byte for byte and no temporary file is left behind.
TEST(ModelFile, SaveRefusesTextTheFileCannotHold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"model.zev"_s);
    const QString prefix = u"保存できない文字が含まれています: "_s;

    const struct
    {
        const char *name;
        void (*spoil)(TkrModelInstance &);
        QString where;
    } cases[] = {
        {"control in an option",
         [](TkrModelInstance &m) { m.DBOption.UserName = u"us"_s + QChar(0x02) + u"er"_s; },
         u"データベースオプション の USER"_s},
        {"U+FFFF in the print header",
         [](TkrModelInstance &m) { m.PrintOption.HeaderL = u"h"_s + QChar(0xFFFF); },
         u"印刷設定 の HEADER-L"_s},
        {"lone surrogate in a size memo",
         [](TkrModelInstance &m) { m.DBSize.DBSMemo = QString(QChar(0xDBFF)); }, u"DBSIZE の DBSMEMO"_s},
        {"partition value of an entity",
         [](TkrModelInstance &m) {
             auto *e = new TkrEntityInstance(&m, m.MaxID());
             e->SetName(u"顧客"_s);
             TkrPartition *p = e->Storage().Partitions().Add();
             p->PartitionName = u"P1"_s;
             p->HighValue = u"10"_s + QChar(0x1B);
         },
         u"パーティション「P1」 の HIGHVAL"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TkrModelDocumentData doc;
        doc.Model = std::make_unique<TkrModelInstance>();
        auto *e = new TkrEntityInstance(doc.Model.get(), doc.Model->MaxID());
        e->SetName(u"E"_s);
        SaveModelDocument(doc, path);
        const QByteArray old = ReadAll(path);

        c.spoil(*doc.Model);
        try {
            SaveModelDocument(doc, path);
            ADD_FAILURE() << "the save should be refused";
        } catch (const EkrError &err) {
            EXPECT_EQ(err.message(), prefix + c.where);
        }
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"model.zev"_s});
        try {
            ModelDocumentBytes(doc);
            ADD_FAILURE() << "the bytes should be refused too";
        } catch (const EkrError &err) {
            EXPECT_EQ(err.message(), prefix + c.where);
        }
    }
}

// A first-format domain naming a group the file lacks makes that group
// without taking an ID the file still holds, however low the stored counter.
TEST(ModelFile, FirstFormatGroupsTakeNoIDInUse)
{
    DocVersionGuard guard;
    const auto doc = LoadModelDocumentBytes(
        Doc(u"<DOMAIN ID=\"3\" L-NAME=\"d1\" P-NAME=\"D1\" GROUP=\"g\"/>"
            u"<DOMAIN ID=\"4\" L-NAME=\"d2\" P-NAME=\"D2\" GROUP=\"h\"/>"
            u"<DOMAIN ID=\"5\" L-NAME=\"d3\" P-NAME=\"D3\" GROUP=\"g\"/>"
            u"<ENTITY ID=\"2\" L-NAME=\"E\" P-NAME=\"E\"><INDEX ID=\"6\" I-TYPE=\"0\"/></ENTITY>"_s,
            u"ERD-VERSION=\"1\" MAXID=\"1\""_s));
    const TkrModelInstance &m = *doc.Model;
    ASSERT_EQ(m.DomainGroups().Count(), 2);
    const TkrDomainGroup *g = m.DomainGroups()[0];
    const TkrDomainGroup *h = m.DomainGroups()[1];
    EXPECT_EQ(g->Name(), u"g"_s);
    EXPECT_EQ(h->Name(), u"h"_s);
    EXPECT_EQ(m.Domains()[0]->DomainGroup(), g);
    EXPECT_EQ(m.Domains()[1]->DomainGroup(), h);
    EXPECT_EQ(m.Domains()[2]->DomainGroup(), g);
    EXPECT_GT(g->ID(), 6);
    EXPECT_GT(h->ID(), 6);
    EXPECT_NE(g->ID(), h->ID());
    EXPECT_EQ(m.CurrentMaxID(), std::max(g->ID(), h->ID()));
    // The groups are written with their new IDs and read back linked.
    const QByteArray saved = ModelDocumentBytes(doc);
    const auto again = LoadModelDocumentBytes(saved);
    EXPECT_EQ(again.Model->Domains()[1]->DomainGroup()->Name(), u"h"_s);
    EXPECT_EQ(ModelDocumentBytes(again), saved);
}

// A stored relationship type outside its range reads as non-identifying and
// is reported; the child's key stays its own.
TEST(ModelFile, RelationshipTypeOutOfRangeReadsAsNonIdentifying)
{
    const QString entities =
        u"<ENTITY ID=\"1\" L-NAME=\"P\" P-NAME=\"P\"><ATTR ID=\"2\" L-NAME=\"K\" P-NAME=\"K\" PK=\"1\"/>"
        u"<INDEX ID=\"3\" I-TYPE=\"0\"><COLUMN ID=\"2\"/></INDEX></ENTITY>"
        u"<ENTITY ID=\"4\" L-NAME=\"C\" P-NAME=\"C\"><ATTR ID=\"5\" L-NAME=\"CK\" P-NAME=\"CK\" PK=\"1\"/>"
        u"<INDEX ID=\"6\" I-TYPE=\"0\"><COLUMN ID=\"5\"/></INDEX></ENTITY>"_s;
    const struct
    {
        QString type;
        TkrRelationType read;
        bool reported;
    } cases[] = {
        {u"0"_s, rtIdentifying, false},    {u"1"_s, rtNonIdentifying, false},
        {u"3"_s, rtView, false},           {u"4"_s, rtNonIdentifying, true},
        {u"-1"_s, rtNonIdentifying, true}, {u"256"_s, rtNonIdentifying, true},
        {u"x"_s, rtNonIdentifying, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const auto doc = LoadModelDocumentBytes(
            Doc(entities + u"<RELATION ID=\"7\" P-ENTITY=\"1\" C-ENTITY=\"4\" INDEX=\"3\" R-TYPE=\""_s +
                c.type + u"\"/>"_s));
        ASSERT_EQ(doc.Model->Relations().Count(), 1);
        EXPECT_EQ(doc.Model->Relations()[0]->RelationType(), c.read);
        EXPECT_EQ(doc.Warnings, c.reported ? QStringList{RelationTypeUnknownText(7)} : QStringList{});
        if (c.read == rtView)
            continue;
        // A refresh moves the parent's key into the child's only for an identifying one.
        doc.Model->Relations()[0]->RefreshForeignKey(true);
        const TkrEntityInstance *child = doc.Model->Entities()[1];
        EXPECT_EQ(child->PrimaryKey()->Columns().Count(), c.read == rtIdentifying ? 2 : 1);
    }
}

// A stored counter at the top of its range cannot give the next object an
// ID: the file is refused as damaged instead of wrapping into IDs in use.
TEST(ModelFile, CounterAtTheTopOfItsRangeIsRefused)
{
    const QString top = QString::number(std::numeric_limits<qint64>::max());
    const QString below = QString::number(std::numeric_limits<qint64>::max() - 1);
    const QString entity =
        u"<ENTITY ID=\"7\" L-NAME=\"E\" P-NAME=\"E\"><INDEX ID=\"8\" I-TYPE=\"0\"/></ENTITY>"_s;
    const QString format = ModelFileFormatErrorText();
    const struct
    {
        QString rootAttrs;
        QString body;
        QString error;
    } cases[] = {
        {u"ERD-VERSION=\"20\" MAXID=\""_s + top + u"\""_s, entity, format},
        {u"ERD-VERSION=\"20\" MAXID=\"5\""_s, u"<ENTITY ID=\""_s + top + u"\" L-NAME=\"E\" P-NAME=\"E\"/>"_s,
         format},
        // A key without its element still needs an ID of its own.
        {u"ERD-VERSION=\"20\" MAXID=\""_s + below + u"\""_s,
         u"<ENTITY ID=\"7\" L-NAME=\"E\" P-NAME=\"E\"/>"_s, format},
        {u"ERD-VERSION=\"20\" MAXID=\""_s + below + u"\""_s, entity, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rootAttrs.toStdString());
        EXPECT_EQ(LoadError(Doc(c.body, c.rootAttrs)), c.error);
    }
    // The counter itself never wraps.
    auto doc = LoadModelDocumentBytes(Doc(entity, u"ERD-VERSION=\"20\" MAXID=\""_s + below + u"\""_s));
    EXPECT_EQ(doc.Model->MaxID(), std::numeric_limits<qint64>::max());
    EXPECT_THROW(doc.Model->MaxID(), EkrError);
    EXPECT_EQ(doc.Model->CurrentMaxID(), std::numeric_limits<qint64>::max());
    // A negative counter counts from the IDs read, never below 1.
    EXPECT_EQ(LoadModelDocumentBytes(Doc({}, u"ERD-VERSION=\"20\" MAXID=\"-5\""_s)).Model->MaxID(), 1);
}
