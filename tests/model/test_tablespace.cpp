/*
 * Checks the SQL that tablespaces and DB2 buffer pools write for each target database, the name
 * lookup in their lists, and their storage as XML. A test builds a Model for one database type,
 * adds objects through Tbs, Pool and AddFile, and compares the lines returned by Create and Drop
 * with the expected text, blanks included. The statement builders read type, release and display
 * switches from root.DBOption at the time of the call, so a test can change an option and create
 * again. The DB2 delimiter comes from the global gOption, which the fixture sets before and resets
 * after each test. The XML tests load into a second model or a fresh one and check that a refused
 * element leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include "common/xmlwriter.h"

#include "common/kroption.h"
#include "model/bufferpool.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"
#include "modeltestutil.h"
#include "support/qstringprint.h"

using namespace Qt::StringLiterals;

namespace {

using mt::AttrNames;
using mt::FirstChild;
using mt::Save;

// A model of one target type with the options the statements read fixed, so
// that the expected lines do not depend on the test machine's settings.
struct Model
{
    TkrModelInstance root;

    // Takes the target type, which decides the dialect of every statement written from this model.
    explicit Model(TkrDatabaseType type)
    {
        root.DBOption.DBType = type;
        root.DBOption.DQuote = false;
        // Both versions are set high enough to pass the release checks, so a test of an older
        // release has to lower them itself.
        root.DBOption.DBVersion = 999999;
        root.DBOption.DBVersionEx = 99999999;
        // With these two switches off, the storage and logging lines stay out of the Oracle
        // statements until a test turns them on.
        root.DBOption.ShowExtentStorage = false;
        root.DBOption.ShowExtentCacheLog = false;
        root.DBOption.Database = u"SALES"_s;
    }

    // The constructor registers the tablespace in root.TableSpaces(), and MaxID() supplies an ID
    // the constructor accepts. The returned pointer stays valid until the test or the model
    // deletes the object.
    TkrTableSpace *Tbs(const QString &name)
    {
        auto *t = new TkrTableSpace(&root, root.MaxID());
        t->SetName(name);
        return t;
    }
    // Works like Tbs, but the pool is entered in root.DB2BufferPools().
    TkrDB2BufferPool *Pool(const QString &name)
    {
        auto *p = new TkrDB2BufferPool(&root, root.MaxID());
        p->SetName(name);
        return p;
    }
};

// Appends a file entry to the tablespace. All values are text, as the model stores them, and an
// omitted one stays empty, which the builders treat as not given. Note that path and unit come
// last here, after next and max.
void AddFile(TkrTableSpace *t, const QString &name, const QString &size, const QString &next = {},
             const QString &max = {}, const QString &path = {}, const QString &unit = {})
{
    TkrDataFile *f = t->DataFiles().Add();
    f->FileName = name;
    f->Size = size;
    f->Next = next;
    f->Max = max;
    f->Path = path;
    f->UniNext = unit;
}

// The builders append to the list they are given, so each call starts with a new one. The result
// has one entry per output line, with the statement terminator as an entry of its own.
QStringList Create(const TkrTableSpace *t)
{
    QStringList s;
    t->GetSQLCreate(s);
    return s;
}
QStringList Drop(const TkrTableSpace *t)
{
    QStringList s;
    t->GetSQLDrop(s);
    return s;
}
QStringList Create(const TkrDB2BufferPool *p)
{
    QStringList s;
    p->GetSQLCreate(s);
    return s;
}
QStringList Drop(const TkrDB2BufferPool *p)
{
    QStringList s;
    p->GetSQLDrop(s);
    return s;
}

// Fixture for all the tests below. It guards the state that outlives a single Model: the global
// DB2 delimiter and the override cursor of the application.
class TableSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Differs from the value that TearDown sets, so the expected DB2 lines prove that the
        // terminator is read from the option.
        gOption.Db2Delimiter = u"@"_s;
    }
    void TearDown() override
    {
        // gOption lives as long as the test program, so the delimiter has to be put back for the
        // tests that run later.
        gOption.Db2Delimiter = u";"_s;
        // Every statement builder restores the cursor it set.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
};

// --- Oracle ---

TEST_F(TableSpaceTest, OraclePermanentWithTwoFiles)
{
    Model m(dtOracle);
    TkrTableSpace *t = m.Tbs(u"USERS"_s);
    t->SetOnLine(true);
    // A MAX of UNLIMITED is enough to switch on autoextend, even without a NEXT value.
    AddFile(t, u"/u01/users01.dbf"_s, u"1024"_s, {}, u"UNLIMITED"_s);
    AddFile(t, u"/u01/o'hara.dbf"_s, u"2048"_s);

    // The second file is indented by nine blanks, the width of "DATAFILE " with its blank, so the
    // names line up. The quote in o'hara is doubled for the SQL literal. A file line without
    // MAXSIZE UNLIMITED ends in a blank, which the comparison includes.
    EXPECT_EQ(Create(t), (QStringList{
                             u"CREATE TABLESPACE USERS"_s,
                             u"DATAFILE '/u01/users01.dbf' SIZE 1024K AUTOEXTEND ON MAXSIZE UNLIMITED,"_s,
                             u"         '/u01/o''hara.dbf' SIZE 2048K "_s,
                             u"ONLINE"_s,
                             u"EXTENT MANAGEMENT DICTIONARY"_s,
                             u"SEGMENT SPACE MANAGEMENT AUTO"_s,
                             u"/"_s,
                         }));
    EXPECT_EQ(Drop(t), (QStringList{u"DROP TABLESPACE USERS"_s, u"/"_s}));

    t->SetOnLine(false);
    // QStringList::contains compares whole entries, so OFFLINE must stand on a line of its own.
    EXPECT_TRUE(Create(t).contains(u"OFFLINE"_s));
}

TEST_F(TableSpaceTest, OracleDataFileAutoextend)
{
    struct Case
    {
        QString next, max, expected;
    };
    // Autoextend appears when NEXT is a positive number, or MAX is one or the word UNLIMITED. NEXT
    // 512 alone gives NEXT 512K with MAXSIZE UNLIMITED, MAX 4096 alone gives just MAXSIZE 4096K,
    // and 0 with 0 gives no clause. The negative -5 counts as not given, too.
    const Case cases[] = {
        {u"512"_s, {}, u"DATAFILE 'f' SIZE 10K AUTOEXTEND ON NEXT 512K MAXSIZE UNLIMITED"_s},
        {u"512"_s, u"4096"_s, u"DATAFILE 'f' SIZE 10K AUTOEXTEND ON NEXT 512K MAXSIZE 4096K "_s},
        {{}, u"4096"_s, u"DATAFILE 'f' SIZE 10K AUTOEXTEND ON MAXSIZE 4096K "_s},
        {u"0"_s, u"0"_s, u"DATAFILE 'f' SIZE 10K "_s},
        // Only the exact word counts as unlimited; other non-numbers are 0.
        {{}, u"unlimited"_s, u"DATAFILE 'f' SIZE 10K "_s},
        {u"abc"_s, u"-5"_s, u"DATAFILE 'f' SIZE 10K "_s},
    };
    for (const Case &c : cases) {
        Model m(dtOracle);
        TkrTableSpace *t = m.Tbs(u"T"_s);
        AddFile(t, u"f"_s, u"10"_s, c.next, c.max);
        // Entry 1 is the DATAFILE line. value() returns an empty string for a short list, so a
        // missing line fails the comparison instead of going out of bounds.
        EXPECT_EQ(Create(t).value(1), c.expected) << qPrintable(c.next + u'|' + c.max);
    }
}

TEST_F(TableSpaceTest, OraclePermanentWithEveryOption)
{
    Model m(dtOracle);
    // Model turns both switches off; the storage, minimum extent and logging lines expected below
    // need them on.
    m.root.DBOption.ShowExtentStorage = true;
    m.root.DBOption.ShowExtentCacheLog = true;
    TkrTableSpace *t = m.Tbs(u"data space"_s);
    t->SetInitExtent(u"65536"_s);
    t->SetNextExtent(u"131072"_s);
    t->SetMinExtent(u"1"_s);
    t->SetMaxExtent(u"UNLIMITED"_s);
    t->SetPctIncrease(u"0"_s);
    t->SetMinimum(u"65536"_s);
    t->SetLogging(true);
    t->SetOnLine(true);
    t->SetBlockSize(u"8192"_s);
    t->SetExtManagement(emgLocal);
    // With local management, a size selects UNIFORM SIZE; further down, the emptied size selects
    // AUTOALLOCATE.
    t->SetLocalSize(u"1048576"_s);
    t->SetSegManagement(smgManual);
    t->InMemory().SetUsedTbl(true);
    t->InMemory().SetPriority(u"HIGH"_s);
    AddFile(t, u"d.dbf"_s, u"100"_s);

    // The order of the lines is checked along with their text. The name is quoted because of its
    // blank, although DQuote is off. The In-Memory clause is one list entry with a line break
    // inside it.
    EXPECT_EQ(Create(t), (QStringList{
                             u"CREATE TABLESPACE \"data space\""_s,
                             u"DATAFILE 'd.dbf' SIZE 100K "_s,
                             u"DEFAULT STORAGE(INITIAL 65536 NEXT 131072 MINEXTENTS 1 MAXEXTENTS UNLIMITED "
                             u"PCTINCREASE 0)"_s,
                             u"MINIMUM EXTENT 65536"_s,
                             u"LOGGING"_s,
                             u"ONLINE"_s,
                             u"BLOCKSIZE 8192"_s,
                             u"EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1048576"_s,
                             u"SEGMENT SPACE MANAGEMENT MANUAL"_s,
                             u"DEFAULT INMEMORY\r\nPRIORITY HIGH"_s,
                             u"/"_s,
                         }));

    // Only NEXT given: the text starts with its blank.
    t->SetInitExtent({});
    t->SetMinExtent({});
    t->SetMaxExtent({});
    t->SetPctIncrease({});
    // Logging that is off is written out as NOLOGGING; the line is not just left out.
    t->SetLogging(false);
    t->SetLocalSize({});
    const QStringList s = Create(t);
    EXPECT_TRUE(s.contains(u"DEFAULT STORAGE( NEXT 131072)"_s));
    EXPECT_TRUE(s.contains(u"NOLOGGING"_s));
    EXPECT_TRUE(s.contains(u"EXTENT MANAGEMENT LOCAL AUTOALLOCATE"_s));

    // In-Memory needs a release after 12.1.0.1.
    m.root.DBOption.DBVersionEx = 12010001;
    // The lines are joined first because a search in the list would match whole entries only, and
    // INMEMORY is just part of one.
    EXPECT_FALSE(Create(t).join(u'\n').contains(u"INMEMORY"_s));
}

TEST_F(TableSpaceTest, OraclePermanentOnOldReleases)
{
    Model m(dtOracle);
    m.root.DBOption.ShowExtentStorage = true;
    m.root.DBOption.ShowExtentCacheLog = true;
    // Lies below 80000, the form in which release 8.0 is written here.
    m.root.DBOption.DBVersion = 73000;
    TkrTableSpace *t = m.Tbs(u"T"_s);
    // These values and the two switches above would add lines on a newer release, so their absence
    // below is due to the version alone.
    t->SetMinimum(u"1"_s);
    t->SetBlockSize(u"8192"_s);
    t->SetExtManagement(emgLocal);
    // No MINIMUM EXTENT, LOGGING, BLOCKSIZE or management lines before 8.0.
    EXPECT_EQ(Create(t), (QStringList{u"CREATE TABLESPACE T"_s, u"OFFLINE"_s, u"/"_s}));
}

TEST_F(TableSpaceTest, OracleTemporaryAndUndoByRelease)
{
    struct Case
    {
        TkrTBSType type;
        int version;
        QStringList expected;
    };
    // The versions lie on both sides of each step. At 80000 neither form states its extent size;
    // at 80100 the temporary form gains UNIFORM SIZE and the undo form EXTENT MANAGEMENT LOCAL; at
    // 90000 the undo form gains its segment line as well.
    const Case cases[] = {
        {ttTemporary, 80000, {u"CREATE TEMPORARY TABLESPACE T"_s, u"TEMPFILE 't.dbf' SIZE 10K "_s, u"/"_s}},
        {ttTemporary,
         80100,
         {u"CREATE TEMPORARY TABLESPACE T"_s, u"TEMPFILE 't.dbf' SIZE 10K "_s, u"UNIFORM SIZE 1M"_s, u"/"_s}},
        {ttUndo, 80000, {u"CREATE UNDO TABLESPACE T"_s, u"DATAFILE 't.dbf' SIZE 10K "_s, u"/"_s}},
        {ttUndo,
         80100,
         {u"CREATE UNDO TABLESPACE T"_s, u"DATAFILE 't.dbf' SIZE 10K "_s,
          u"EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1M"_s, u"/"_s}},
        {ttUndo,
         90000,
         {u"CREATE UNDO TABLESPACE T"_s, u"DATAFILE 't.dbf' SIZE 10K "_s,
          u"EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1M"_s, u"SEGMENT SPACE MANAGEMENT AUTO"_s, u"/"_s}},
    };
    for (const Case &c : cases) {
        Model m(dtOracle);
        m.root.DBOption.DBVersion = c.version;
        // Options of the permanent form must not leak into the other two.
        m.root.DBOption.ShowExtentStorage = true;
        m.root.DBOption.ShowExtentCacheLog = true;
        TkrTableSpace *t = m.Tbs(u"T"_s);
        // Everything set from here on is the same for each case, so the expected lines differ only
        // through type and version.
        t->SetTBSType(c.type);
        t->SetExtManagement(emgLocal);
        t->SetLocalSize(u"1M"_s);
        t->SetNextExtent(u"1"_s);
        t->SetOnLine(true);
        t->InMemory().SetUsedTbl(true);
        AddFile(t, u"t.dbf"_s, u"10"_s);
        // The cases have no names, so a failure prints the type and version to tell them apart.
        EXPECT_EQ(Create(t), c.expected) << int(c.type) << ' ' << c.version;
    }
}

TEST_F(TableSpaceTest, OracleTemporaryFilesLineUp)
{
    Model m(dtOracle);
    TkrTableSpace *t = m.Tbs(u"TEMP2"_s);
    t->SetTBSType(ttTemporary);
    // The first file grows and the second does not: autoextend is decided for each file by its own
    // values. The comma follows the complete clause of the first file.
    AddFile(t, u"a"_s, u"1"_s, u"2"_s);
    AddFile(t, u"b"_s, u"3"_s);
    EXPECT_EQ(Create(t), (QStringList{u"CREATE TEMPORARY TABLESPACE TEMP2"_s,
                                      u"TEMPFILE 'a' SIZE 1K AUTOEXTEND ON NEXT 2K MAXSIZE UNLIMITED,"_s,
                                      u"         'b' SIZE 3K "_s, u"/"_s}));
}

TEST_F(TableSpaceTest, StoredEnumerationOutsideItsRange)
{
    // A file may hold ordinals this program does not know: the permanent
    // form without management lines, never a crash.
    QDomDocument doc;
    // ONLINE and READONLY have to be present and the ID must not be 0, or loading would throw
    // before the odd ordinals 7 and 9 came into play.
    const QDomElement e = FirstChild(
        doc, u"<ERD><TBS ID=\"5\" NAME=\"X\" TBS-TYPE=\"7\" ONLINE=\"true\" LOG=\"false\" READONLY=\"false\" "
             u"EXT-MANAGEMENT=\"9\" SEG-MANAGEMENT=\"9\"/></ERD>"_s);
    Model m(dtOracle);
    TkrTableSpace *t = TkrTableSpace::LoadFromXML(&m.root, e);
    EXPECT_EQ(Create(t), (QStringList{u"CREATE TABLESPACE X"_s, u"ONLINE"_s, u"/"_s}));
}

// --- SQL Server ---

TEST_F(TableSpaceTest, SQLServerFileGroup)
{
    Model m(dtSQLServer);
    TkrTableSpace *t = m.Tbs(u"FG1"_s);
    // For SQL Server, UNLIMITED leaves MAXSIZE out, and the unit % keeps the growth as 10% instead
    // of converting it to KB.
    AddFile(t, u"fg1_a"_s, u"10"_s, u"10"_s, u"UNLIMITED"_s, u"C:\\data\\fg1_a.ndf"_s, u"%"_s);
    // Sizes are taken as MB and written as KB: 1.5 * 1024 gives 1536KB, 100 gives 102400KB, and a
    // growth of 10 with unit MB gives 10240KB.
    AddFile(t, u"fg1_b"_s, u"1.5"_s, u"10"_s, u"100"_s, u"D:\\fg1_b.ndf"_s, u"MB"_s);
    // Empty numbers drop their clauses, so just the name and the path remain.
    AddFile(t, u"fg1_c"_s, u""_s, u""_s, u""_s, u"E:\\c.ndf"_s, u""_s);

    // The file group has to exist before a file can be added to it, so its statement comes first.
    // Each file then gets an ALTER DATABASE of its own, closed by go.
    EXPECT_EQ(Create(t),
              (QStringList{
                  u"ALTER DATABASE SALES ADD FILEGROUP FG1"_s,
                  u"go"_s,
                  u"ALTER DATABASE SALES"_s,
                  u"  ADD FILE ( NAME = N'fg1_a', FILENAME = N'C:\\data\\fg1_a.ndf', SIZE = 10240KB, "
                  u"FILEGROWTH = 10%)"_s,
                  u"   TO FILEGROUP FG1"_s,
                  u"go"_s,
                  u"ALTER DATABASE SALES"_s,
                  u"  ADD FILE ( NAME = N'fg1_b', FILENAME = N'D:\\fg1_b.ndf', SIZE = 1536KB, "
                  u"MAXSIZE = 102400KB, FILEGROWTH = 10240KB)"_s,
                  u"   TO FILEGROUP FG1"_s,
                  u"go"_s,
                  u"ALTER DATABASE SALES"_s,
                  u"  ADD FILE ( NAME = N'fg1_c', FILENAME = N'E:\\c.ndf')"_s,
                  u"   TO FILEGROUP FG1"_s,
                  u"go"_s,
              }));
    // File groups are dropped with the database, never on their own.
    EXPECT_TRUE(Drop(t).isEmpty());
}

TEST_F(TableSpaceTest, SQLServerNumbersThatDoNotConvertLeaveTheirClauseOut)
{
    Model m(dtSQLServer);
    TkrTableSpace *t = m.Tbs(u"FG"_s);
    // None of the three numbers converts, so SIZE, MAXSIZE and FILEGROWTH are all left out, even
    // though a unit is given.
    AddFile(t, u"n"_s, u"ten"_s, u"x"_s, u"lots"_s, u"p"_s, u"%"_s);
    // Entries 0 to 2 are the file group statement, its go and ALTER DATABASE, so the file clause
    // is entry 3.
    EXPECT_EQ(Create(t).value(3), u"  ADD FILE ( NAME = N'n', FILENAME = N'p')"_s);

    // With quoting on, SQL Server names are put in brackets, the database name included.
    m.root.DBOption.DQuote = true;
    // The blanks around the number are ignored, and 0.25 * 1024 gives 256KB.
    t->DataFiles().GetItem(0)->Size = u" 0.25 "_s;
    EXPECT_EQ(Create(t).value(0), u"ALTER DATABASE [SALES] ADD FILEGROUP [FG]"_s);
    EXPECT_EQ(Create(t).value(3), u"  ADD FILE ( NAME = N'n', FILENAME = N'p', SIZE = 256KB)"_s);
}

// --- DB2 ---

TEST_F(TableSpaceTest, DB2TableSpace)
{
    Model m(dtDB2);
    TkrTableSpace *t = m.Tbs(u"TS1"_s);
    t->SetDB2PreFetchSize(16);
    // Without a space type its place stays empty, which leaves two blanks after CREATE. The extent
    // size of 0 and the empty pool name write no line.
    EXPECT_EQ(Create(t), (QStringList{u"CREATE  TABLESPACE TS1"_s, u"PREFETCHSIZE 16"_s, u"@"_s}));

    t->SetDB2SpaceType(u"LARGE"_s);
    t->SetDB2ExtentSize(32);
    t->SetDB2BufferPool(u"BP8K"_s);
    AddFile(t, u"ignored"_s, u"1"_s); // DB2 lists no containers here
    EXPECT_EQ(Create(t), (QStringList{u"CREATE LARGE TABLESPACE TS1"_s, u"EXTENTSIZE 32"_s,
                                      u"PREFETCHSIZE 16"_s, u"BUFFERPOOL BP8K"_s, u"@"_s}));
    // Unlike the DB2 buffer pool, a DB2 tablespace writes no drop statement.
    EXPECT_TRUE(Drop(t).isEmpty());
}

TEST_F(TableSpaceTest, DB2NamesAreQuotedAndSpaceTypesChecked)
{
    Model m(dtDB2);
    TkrTableSpace *t = m.Tbs(u"TS 2"_s);
    TkrDB2BufferPool *p = m.Pool(u"my pool"_s);
    t->SetDB2BufferPool(p->Name());
    // The space type is recognised in lower case and written in capitals.
    t->SetDB2SpaceType(u"user temporary"_s);
    EXPECT_EQ(Create(t), (QStringList{u"CREATE USER TEMPORARY TABLESPACE \"TS 2\""_s,
                                      u"BUFFERPOOL \"my pool\""_s, u"@"_s}));
    EXPECT_EQ(Create(p).value(0), u"CREATE BUFFERPOOL \"my pool\" SIZE 0"_s);

    // A stored text that is no space type must not reach the statement.
    t->SetDB2SpaceType(u"REGULAR; DROP TABLE X"_s);
    // The unknown text is treated like a missing space type, with the same two blanks after
    // CREATE.
    EXPECT_EQ(Create(t).value(0), u"CREATE  TABLESPACE \"TS 2\""_s);
}

TEST_F(TableSpaceTest, DB2BufferPool)
{
    Model m(dtDB2);
    TkrDB2BufferPool *p = m.Pool(u"BP1"_s);
    p->SetSize(1000);
    // NUMBLOCKPAGES is written even when it is 0, while BLOCKSIZE and PAGESIZE appear only once
    // they are set.
    EXPECT_EQ(Create(p), (QStringList{u"CREATE BUFFERPOOL BP1 SIZE 1000"_s, u"NUMBLOCKPAGES 0"_s, u"@"_s}));

    p->SetBlockPages(64);
    p->SetBlockSize(8);
    p->SetPageSize(16);
    // This value is stored but has no clause in the statement; the expected lines below do not
    // contain 99.
    p->SetUnBlockPages(99);
    // The page size is given in KB and gets a K, whereas the block size is written as a bare
    // number.
    EXPECT_EQ(Create(p), (QStringList{u"CREATE BUFFERPOOL BP1 SIZE 1000"_s, u"NUMBLOCKPAGES 64"_s,
                                      u"BLOCKSIZE 8"_s, u"PAGESIZE 16K"_s, u"@"_s}));
    EXPECT_EQ(Drop(p), (QStringList{u"DROP BUFFERPOOL BP1"_s, u"@"_s}));
}

// --- Target types without statements ---

TEST_F(TableSpaceTest, TargetsWithoutStatementsWriteNothing)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtMySQL, dtHiRDB, dtSymfoware, dtSQLAzure}) {
        Model m(type);
        TkrTableSpace *t = m.Tbs(u"T"_s);
        AddFile(t, u"f"_s, u"1"_s);
        TkrDB2BufferPool *p = m.Pool(u"P"_s);
        // The entry placed here first shows two things at once: the builders add nothing for these
        // targets, and they do not clear the caller's list either.
        QStringList s{u"keep"_s};
        t->GetSQLCreate(s);
        t->GetSQLDrop(s);
        p->GetSQLCreate(s);
        p->GetSQLDrop(s);
        EXPECT_EQ(s, QStringList{u"keep"_s}) << int(type);
    }
    // Neither do the Oracle and SQL Server buffer pools.
    for (TkrDatabaseType type : {dtOracle, dtSQLServer}) {
        // On these two targets tablespaces do write statements, so the pools are tested alone.
        Model m(type);
        TkrDB2BufferPool *p = m.Pool(u"P"_s);
        EXPECT_TRUE(Create(p).isEmpty());
        EXPECT_TRUE(Drop(p).isEmpty());
    }
}

// --- Lists ---

TEST_F(TableSpaceTest, FindNameFoldsAsciiOnly)
{
    Model m(dtOracle);
    TkrTableSpace *users = m.Tbs(u"USERS"_s);
    // Full-width letters are not ASCII, so the lookup finds them in the same case only; the
    // lower-case form below finds nothing.
    TkrTableSpace *wide = m.Tbs(u"ＴＢＳ"_s);
    // An empty name is a valid key: looking it up returns this tablespace, not null.
    TkrTableSpace *unnamed = m.Tbs(QString());
    m.Tbs(u"users"_s); // a later duplicate is never found first

    const TkrTableSpaceList &list = m.root.TableSpaces();
    ASSERT_EQ(list.Count(), 4);
    // Both USERS and users match when case is folded, and the one created first is returned.
    EXPECT_EQ(list.FindName(u"users"_s), users);
    EXPECT_EQ(list.FindName(u"ＴＢＳ"_s), wide);
    EXPECT_EQ(list.FindName(u"ｔｂｓ"_s), nullptr);
    EXPECT_EQ(list.FindName(QString()), unnamed);
    EXPECT_EQ(list.FindName(u"NONE"_s), nullptr);

    // A rename is seen by the next lookup.
    users->SetName(u"MAIN"_s);
    EXPECT_EQ(list.FindName(u"main"_s), users);
    // The later duplicate can answer to this name now, so the check asks only that the renamed
    // tablespace is no longer found.
    EXPECT_NE(list.FindName(u"USERS"_s), users);

    TkrDB2BufferPool *p = m.Pool(u"IBMDEFAULTBP"_s);
    EXPECT_EQ(m.root.DB2BufferPools().FindName(u"ibmdefaultbp"_s), p);
    // The whole name has to match; the start of a longer name or a part of it is not enough.
    EXPECT_EQ(m.root.DB2BufferPools().FindName(u"BP"_s), nullptr);
}

TEST_F(TableSpaceTest, DeletingABufferPoolUsedByATableSpace)
{
    Model m(dtDB2);
    TkrDB2BufferPool *p = m.Pool(u"BP4"_s);
    TkrDB2BufferPool *keep = m.Pool(u"BP5"_s);
    TkrTableSpace *t = m.Tbs(u"TS"_s);
    t->SetDB2BufferPool(u"BP4"_s);
    ASSERT_EQ(m.root.DB2BufferPools().FindName(t->DB2BufferPool()), p);
    // Creating the objects has marked the model as modified, so the flag is cleared to show that
    // the deletion sets it again.
    m.root.SetModified(false);

    delete p;
    EXPECT_TRUE(m.root.Modified());
    EXPECT_EQ(m.root.DB2BufferPools().Count(), 1);
    // p dangles after the delete, so the list is checked through the pool that remains.
    EXPECT_EQ(m.root.DB2BufferPools().GetItem(0), keep);
    EXPECT_EQ(m.root.DB2BufferPools().FindName(u"BP4"_s), nullptr);
    // The tablespace names its pool by text and keeps it.
    EXPECT_EQ(t->DB2BufferPool(), u"BP4"_s);
    // With extent and prefetch size at 0, the pool line follows directly after CREATE. The name is
    // written although no such pool exists any more.
    EXPECT_EQ(Create(t).value(1), u"BUFFERPOOL BP4"_s);

    delete t;
    EXPECT_EQ(m.root.TableSpaces().Count(), 0);
}

TEST_F(TableSpaceTest, CreationChecksOwnerAndID)
{
    Model m(dtOracle);
    // An entity is part of the model but not the model itself, so both constructors refuse it as
    // owner.
    auto *entity = new TkrEntityInstance(&m.root, m.root.MaxID());
    EXPECT_THROW(new TkrTableSpace(entity, m.root.MaxID()), EkrError);
    EXPECT_THROW(new TkrDB2BufferPool(entity, m.root.MaxID()), EkrError);
    EXPECT_THROW(new TkrTableSpace(&m.root, 0), EkrError);
    // The refused constructions must not leave an entry behind, as the list would then point to an
    // object that was never completed.
    EXPECT_EQ(m.root.TableSpaces().Count(), 0);
    EXPECT_EQ(m.root.DB2BufferPools().Count(), 0);

    // A scratch copy without owner writes no statements.
    TkrTableSpace scratch(nullptr, 0);
    // Without an owner the ID 0 is accepted, unlike above, and there is no model that could supply
    // a target type.
    scratch.SetName(u"X"_s);
    EXPECT_TRUE(Create(&scratch).isEmpty());
    EXPECT_EQ(m.root.TableSpaces().Count(), 0);
}

// --- Model file ---

TEST_F(TableSpaceTest, TableSpaceRoundTrip)
{
    Model m(dtOracle);
    TkrTableSpace *t = m.Tbs(u"表領域1"_s);
    // The fields get values that differ from each other where possible, so a swapped or lost
    // attribute shows up after loading.
    t->SetTBSType(ttUndo);
    t->SetOnLine(true);
    t->SetLogging(false);
    t->SetReadOnly(true);
    t->SetInitExtent(u"1"_s);
    t->SetNextExtent(u"2"_s);
    t->SetMinExtent(u"3"_s);
    t->SetMaxExtent(u"UNLIMITED"_s);
    t->SetPctIncrease(u"5"_s);
    t->SetMinimum(u"6"_s);
    t->SetBlockSize(u"8192"_s);
    t->SetLocalSize(u"1M"_s);
    t->SetExtManagement(emgLocal);
    t->SetSegManagement(smgManual);
    t->SetDB2SpaceType(u"SYSTEM TEMPORARY"_s);
    t->SetDB2ExtentSize(4);
    t->SetDB2PreFetchSize(8);
    t->SetDB2BufferPool(u"BP"_s);
    // This flag is not written to the file; the loaded copy is expected to have it off.
    t->SetDefault(true);
    t->InMemory().SetUsedTbl(true);
    t->InMemory().SetComp(u"FOR QUERY LOW"_s);
    AddFile(t, u"a.dbf"_s, u"1"_s, u"2"_s, u"3"_s, u"C:\\a"_s, u"%"_s);
    AddFile(t, u"b.dbf"_s, u"4"_s);

    const QString xml = Save(*t);
    // Pins the names and the order of the attributes, so a renamed, moved or added one fails here
    // even if loading still works.
    EXPECT_EQ(AttrNames(xml, u"TBS"_s).value(0), (QStringList{u"ID"_s,
                                                              u"NAME"_s,
                                                              u"TBS-TYPE"_s,
                                                              u"ONLINE"_s,
                                                              u"LOG"_s,
                                                              u"READONLY"_s,
                                                              u"INIT"_s,
                                                              u"NEXT"_s,
                                                              u"MIN"_s,
                                                              u"MAX"_s,
                                                              u"PCTINC"_s,
                                                              u"MINIMUM"_s,
                                                              u"BLOCKSIZE"_s,
                                                              u"LOCALSIZE"_s,
                                                              u"EXT-MANAGEMENT"_s,
                                                              u"SEG-MANAGEMENT"_s,
                                                              u"DB2SPACETYPE"_s,
                                                              u"DB2EXTENTSIZE"_s,
                                                              u"DB2PREFETCHSIZE"_s,
                                                              u"DB2BUFFERPOOL"_s}));
    // The file stores PATH right after NAME, an order that differs from the parameters of AddFile.
    EXPECT_EQ(AttrNames(xml, u"DATAFILE"_s).value(0),
              (QStringList{u"NAME"_s, u"PATH"_s, u"SIZE"_s, u"NEXT"_s, u"UNIT-NEXT"_s, u"MAX"_s}));
    EXPECT_TRUE(xml.contains(u"ONLINE=\"true\" LOG=\"false\" READONLY=\"true\""_s)) << qPrintable(xml);

    QDomDocument doc;
    const QDomElement e = FirstChild(doc, xml);
    QStringList children;
    // Collects the direct children in document order: the data files come first and the In-Memory
    // settings follow.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName();
    EXPECT_EQ(children, (QStringList{u"DATAFILE"_s, u"DATAFILE"_s, u"INMEMORY-TABLE"_s}));

    // A second model makes sure that whatever is found came from the XML and not from the first
    // one.
    Model other(dtOracle);
    other.root.SetModified(false);
    TkrTableSpace *r = TkrTableSpace::LoadFromXML(&other.root, e);
    // The stored ID is kept on loading; no new one is handed out.
    EXPECT_EQ(r->ID(), t->ID());
    EXPECT_EQ(other.root.TableSpaces().FindName(u"表領域1"_s), r);
    EXPECT_EQ(r->TBSType(), ttUndo);
    EXPECT_TRUE(r->OnLine());
    EXPECT_FALSE(r->Logging());
    EXPECT_TRUE(r->ReadOnly());
    EXPECT_EQ(r->MaxExtent(), u"UNLIMITED"_s);
    EXPECT_EQ(r->LocalSize(), u"1M"_s);
    EXPECT_EQ(r->ExtManagement(), emgLocal);
    EXPECT_EQ(r->SegManagement(), smgManual);
    EXPECT_EQ(r->DB2SpaceType(), u"SYSTEM TEMPORARY"_s);
    EXPECT_EQ(r->DB2ExtentSize(), 4);
    EXPECT_EQ(r->DB2PreFetchSize(), 8);
    EXPECT_EQ(r->DB2BufferPool(), u"BP"_s);
    EXPECT_FALSE(r->Default()); // not stored
    ASSERT_EQ(r->DataFiles().Count(), 2);
    // The pointers are dereferenced so that the contents of the files are compared, not their
    // addresses.
    EXPECT_EQ(*r->DataFiles().GetItem(0), *t->DataFiles().GetItem(0));
    EXPECT_EQ(*r->DataFiles().GetItem(1), *t->DataFiles().GetItem(1));
    EXPECT_TRUE(r->InMemory().UsedTbl());
    EXPECT_EQ(r->InMemory().Comp(), u"FOR QUERY LOW"_s);
    EXPECT_EQ(r->InMemory().Detail(), t->InMemory().Detail());
    // Writing again gives the same element.
    EXPECT_EQ(Save(*r), xml);
}

TEST_F(TableSpaceTest, TableSpaceBooleansAndMissingValues)
{
    struct Case
    {
        QString attrs;
        bool online, logging, readOnly;
    };
    // The words are read without regard to case. In the integer form, -1 and 1 both mean true and
    // 0 means false.
    const Case cases[] = {
        {u"ONLINE=\"true\" LOG=\"false\" READONLY=\"false\""_s, true, false, false},
        {u"ONLINE=\"TRUE\" LOG=\"False\" READONLY=\"tRuE\""_s, true, false, true},
        // The integer form of the other elements is taken too.
        {u"ONLINE=\"-1\" LOG=\"1\" READONLY=\"0\""_s, true, true, false},
    };
    for (const Case &c : cases) {
        QDomDocument doc;
        // The same attributes are spliced into an otherwise bare element, so each remaining check
        // sees a value that was not stored.
        const QDomElement e = FirstChild(doc, u"<ERD><TBS ID=\"9\" "_s + c.attrs + u"/></ERD>"_s);
        Model m(dtOracle);
        TkrTableSpace *t = TkrTableSpace::LoadFromXML(&m.root, e);
        EXPECT_EQ(t->OnLine(), c.online) << qPrintable(c.attrs);
        EXPECT_EQ(t->Logging(), c.logging) << qPrintable(c.attrs);
        EXPECT_EQ(t->ReadOnly(), c.readOnly) << qPrintable(c.attrs);
        EXPECT_EQ(t->Name(), QString());
        EXPECT_EQ(t->TBSType(), ttPermanent);
        EXPECT_EQ(t->DB2ExtentSize(), 0);
        EXPECT_EQ(t->DataFiles().Count(), 0);
        // No INMEMORY-TABLE child: the defaults of a new tablespace stay.
        EXPECT_FALSE(t->InMemory().UsedTbl());
        EXPECT_EQ(t->InMemory().Comp(), u"未指定"_s);
    }
}

TEST_F(TableSpaceTest, TableSpaceElementsThatAreRefused)
{
    // In order: ONLINE is missing, ONLINE is neither a known word nor a number, READONLY is
    // missing, the ID is 0, and the ID is missing. The other required values are present, so each
    // element has one reason to be refused.
    const QString refused[] = {
        u"<ERD><TBS ID=\"9\" LOG=\"true\" READONLY=\"false\"/></ERD>"_s,
        u"<ERD><TBS ID=\"9\" ONLINE=\"yes\" LOG=\"true\" READONLY=\"false\"/></ERD>"_s,
        u"<ERD><TBS ID=\"9\" ONLINE=\"true\" LOG=\"true\"/></ERD>"_s,
        u"<ERD><TBS ID=\"0\" ONLINE=\"true\" LOG=\"true\" READONLY=\"false\"/></ERD>"_s,
        u"<ERD><TBS NAME=\"X\" ONLINE=\"true\" LOG=\"true\" READONLY=\"false\"/></ERD>"_s,
    };
    for (const QString &xml : refused) {
        QDomDocument doc;
        const QDomElement e = FirstChild(doc, xml);
        // A new model for each element keeps the count below at 0 unless this very load leaves
        // something behind.
        Model m(dtOracle);
        EXPECT_THROW(TkrTableSpace::LoadFromXML(&m.root, e), EkrError) << qPrintable(xml);
        // Nothing half read stays in the model.
        EXPECT_EQ(m.root.TableSpaces().Count(), 0) << qPrintable(xml);
    }
}

TEST_F(TableSpaceTest, BufferPoolRoundTrip)
{
    Model m(dtDB2);
    TkrDB2BufferPool *p = m.Pool(u"BP32K"_s);
    p->SetSize(250);
    p->SetPageSize(32);
    p->SetBlockPages(24);
    p->SetUnBlockPages(226);
    p->SetBlockSize(8);

    const QString xml = Save(*p);
    // The unblocked pages are stored here although the SQL statement does not use them.
    EXPECT_EQ(AttrNames(xml, u"DB2BUFFERPOOL"_s).value(0),
              (QStringList{u"ID"_s, u"NAME"_s, u"SIZE"_s, u"PAGESIZE"_s, u"BLOCKPAGES"_s, u"UNBLOCKPAGES"_s,
                           u"BLOCKSIZE"_s}));

    QDomDocument doc;
    Model other(dtDB2);
    TkrDB2BufferPool *r = TkrDB2BufferPool::LoadFromXML(&other.root, FirstChild(doc, xml));
    EXPECT_EQ(r->ID(), p->ID());
    EXPECT_EQ(other.root.DB2BufferPools().FindName(u"bp32k"_s), r);
    // Equal text covers the stored values that are not compared one by one, such as the page
    // counts.
    EXPECT_EQ(Save(*r), xml);
    EXPECT_EQ(Create(r), Create(p));

    // Missing values read 0; a missing ID is refused.
    QDomDocument doc2;
    TkrDB2BufferPool *bare = TkrDB2BufferPool::LoadFromXML(
        &other.root, FirstChild(doc2, u"<ERD><DB2BUFFERPOOL ID=\"77\"/></ERD>"_s));
    // A pool needs no more than its ID to load, whereas a tablespace also insists on its boolean
    // attributes.
    EXPECT_EQ(bare->Size(), 0);
    EXPECT_EQ(bare->PageSize(), 0);
    EXPECT_EQ(bare->Name(), QString());
    QDomDocument doc3;
    EXPECT_THROW(TkrDB2BufferPool::LoadFromXML(&other.root,
                                               FirstChild(doc3, u"<ERD><DB2BUFFERPOOL NAME=\"X\"/></ERD>"_s)),
                 EkrError);
    // The two pools are the one from the round trip and the bare one; the refused element has
    // added nothing.
    EXPECT_EQ(other.root.DB2BufferPools().Count(), 2);
}

} // namespace
