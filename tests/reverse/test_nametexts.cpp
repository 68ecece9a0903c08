// Texts that by nature name one object of the target (a storage engine, a
// collation, a tablespace, a database space) or are a number of a storage
// clause, arriving from a workbook or set on the model, reach the DDL and
// the synchronisation script only as one name or a number: a text that
// reads as neither is quoted as one name, refused on import or left out
// and named. On PostgreSQL and MariaDB the scripts run by the server's own
// client and by our runner, and the sentinel keeps its row.

#include <gtest/gtest.h>

#include <QFile>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/nameservices.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "reverse/exceltest.h"
#include "reverse/sentinelserver.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using livetest::LiveTarget;
using livetest::SentinelServer;

namespace {

// Joins the script's entries with line breaks, so a test can look for a clause wherever it stands.
// Tests that need whole lines split the result again, which also cuts an entry that itself holds
// line breaks.
QString DDLOf(const TkrModelInstance &m)
{
    QStringList ddl;
    MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, false, false), ddl);
    return ddl.join(u'\n');
}

// A table "nt" of a key and a text column, the text column last.
ddlt::EntityBuilder NameTextTable(const TestModel &m)
{
    auto b = m.Table(u"nt"_s);
    const bool my = m->DBOption.DBType == dtMySQL;
    // MySQL and the other targets get different names for the same integer type. The key column
    // gives the table an ordinary first column that no test touches.
    b.Col(u"id"_s, my ? u"int"_s : u"integer"_s).Key();
    // This column has to stay the last one, because callers reach it through Last() to set a
    // collation, and a collation needs a character type. The length counts too: one expected
    // clause reads varchar(20) CHARACTER SET utf8mb4.
    b.Col(u"v"_s, u"varchar"_s, 20);
    return b;
}

// --- As text, on every target that writes them ---

struct NameTextCase
{
    TkrDatabaseType db;
    // Decides which setter of the model receives the text, and so which clause of the DDL the case
    // is about.
    enum Kind { Collation, Engine, DB2Space, HiRDBArea, SymfoDBSP } kind;
    QString text;
    QString written; // the clause as it must stand in the DDL
};

TEST(NameTexts, TextsThatAreNoNameAreWrittenAsOneNameAndNamesAsToday)
{
    ddlt::OptionGuard guard;
    // A text that does not read as a name is quoted whole: quote characters of the target inside
    // it are doubled, then the result is wrapped. On PostgreSQL "C"; DROP TABLE victim; -- becomes
    // """C""; DROP TABLE victim; --", so semicolon and dashes are part of a name. MySQL uses
    // backticks and SQL Server brackets, and a line break stays inside the quotes, even around a
    // line that reads GO.
    const NameTextCase cases[] = {
        // Names as designers and readers give them stay as they are.
        {dtPostgreSQL, NameTextCase::Collation, u"\"C\""_s, u"COLLATE \"C\""_s},
        {dtPostgreSQL, NameTextCase::Collation, u"pg_catalog.\"default\""_s, u"COLLATE pg_catalog.\"default\""_s},
        {dtPostgreSQL, NameTextCase::Collation, u"\"ja_JP.utf8\""_s, u"COLLATE \"ja_JP.utf8\""_s},
        {dtMySQL, NameTextCase::Collation, u"utf8mb4_bin"_s, u"COLLATE utf8mb4_bin"_s},
        {dtMySQL, NameTextCase::Collation, u"CHARACTER SET utf8mb4"_s, u"varchar(20) CHARACTER SET utf8mb4"_s},
        {dtSQLServer, NameTextCase::Collation, u"Japanese_CI_AS"_s, u"COLLATE Japanese_CI_AS"_s},
        {dtMySQL, NameTextCase::Engine, u"InnoDB"_s, u"ENGINE=InnoDB"_s},
        {dtDB2, NameTextCase::DB2Space, u"USERSPACE1"_s, u"IN USERSPACE1"_s},
        {dtHiRDB, NameTextCase::HiRDBArea, u"RDAREA01"_s, u"IN RDAREA01"_s},
        {dtSymfoware, NameTextCase::SymfoDBSP, u"DBSP_1"_s, u"ON DBSP_1"_s},
        // Anything else is one quoted name.
        {dtPostgreSQL, NameTextCase::Collation, u"\"C\"); DROP TABLE victim; --"_s,
         u"COLLATE \"\"\"C\"\"); DROP TABLE victim; --\""_s},
        {dtPostgreSQL, NameTextCase::Collation, u"\"C\"; DROP TABLE victim; --"_s,
         u"COLLATE \"\"\"C\"\"; DROP TABLE victim; --\""_s},
        {dtPostgreSQL, NameTextCase::Collation, u"C /*"_s, u"COLLATE \"C /*\""_s},
        {dtMySQL, NameTextCase::Collation, u"utf8mb4_bin; DROP TABLE victim; --"_s,
         u"COLLATE `utf8mb4_bin; DROP TABLE victim; --`"_s},
        {dtMySQL, NameTextCase::Collation, u"CHARACTER SET utf8mb4; DROP TABLE victim; --"_s,
         u"CHARACTER SET `utf8mb4; DROP TABLE victim; --`"_s},
        {dtMySQL, NameTextCase::Collation, u"utf8mb4_bin#"_s, u"COLLATE `utf8mb4_bin#`"_s},
        {dtSQLServer, NameTextCase::Collation, u"Japanese_CI_AS\nGO\nDROP TABLE victim"_s,
         u"COLLATE [Japanese_CI_AS\nGO\nDROP TABLE victim]"_s},
        {dtMySQL, NameTextCase::Engine, u"InnoDB; DROP TABLE victim; --"_s,
         u"ENGINE=`InnoDB; DROP TABLE victim; --`"_s},
        {dtMySQL, NameTextCase::Engine, u"`InnoDB`; DROP TABLE victim; --"_s,
         u"ENGINE=```InnoDB``; DROP TABLE victim; --`"_s},
        {dtDB2, NameTextCase::DB2Space, u"USERSPACE1; DROP TABLE victim; --"_s,
         u"IN \"USERSPACE1; DROP TABLE victim; --\""_s},
        {dtHiRDB, NameTextCase::HiRDBArea, u"RD01; DROP TABLE victim; --"_s,
         u"IN \"RD01; DROP TABLE victim; --\""_s},
        {dtSymfoware, NameTextCase::SymfoDBSP, u"DBSP_1; DROP TABLE victim; --"_s,
         u"ON \"DBSP_1; DROP TABLE victim; --\""_s},
    };
    for (const NameTextCase &c : cases) {
        // The target's number and the text together identify the failing case, as the same kind of
        // text comes back for several targets.
        SCOPED_TRACE(QString(u"%1 / "_s.arg(int(c.db)) + c.text).toStdString());
        TestModel m(c.db);
        m->DBOption.ShowExtent = true;
        auto b = NameTextTable(m);
        TkrStorage &s = b.Get()->Storage();
        // There is no default branch: a new kind needs its own case here, otherwise its text is
        // not set on the model and the expected clause cannot come from it.
        switch (c.kind) {
        case NameTextCase::Collation:
            // For MySQL this text may carry a CHARACTER SET prefix. The prefix is then kept as
            // keywords and what follows is treated as the name, so CHARACTER SET utf8mb4; DROP
            // TABLE victim; -- gives CHARACTER SET and one name in backticks, without the word
            // COLLATE.
            b.Last()->SetCollate(c.text);
            break;
        case NameTextCase::Engine:
            b.Get()->SetEngine(c.text);
            break;
        case NameTextCase::DB2Space:
            // Both spaces receive the same text, so one expected clause serves the table and its
            // indexes.
            s.SetDB2TableSpace(c.text);
            s.SetDB2IndexSpace(c.text);
            break;
        case NameTextCase::HiRDBArea:
            s.SetHiRRDArea(c.text);
            break;
        case NameTextCase::SymfoDBSP:
            s.SetDBSP(c.text);
            break;
        }
        const QString ddl = DDLOf(m.Root());
        // This is a search in the joined text and not in single lines, because an expected name
        // may itself run over several lines, as the one with GO does.
        EXPECT_TRUE(ddl.contains(c.written)) << ddl.toStdString();
        // The index space is written with the same words after INDEX, for example INDEX IN
        // USERSPACE1, so the clause is checked a second time with that prefix.
        if (c.kind == NameTextCase::DB2Space)
            EXPECT_TRUE(ddl.contains(u"INDEX "_s + c.written)) << ddl.toStdString();
    }
}

// A space or extent number that is no number is left out of the clause and
// named in a comment line where it would stand; numbers stay as they are.
TEST(NameTexts, StorageNumbersThatAreNoNumberAreLeftOutAndNamed)
{
    ddlt::OptionGuard guard;
    const QString hostile = u"10; DROP TABLE victim; --"_s;
    {
        TestModel m(dtOracle);
        m->DBOption.ShowExtent = true;
        auto b = NameTextTable(m);
        TkrStorage &s = b.Get()->Storage();
        // Good and bad values are mixed in one storage on purpose: a bad one must drop out alone
        // and leave its neighbours, such as PCTFREE 10 and MAXTRANS 255, in place.
        s.SetPctFree(u"10"_s);
        s.SetPctUsed(hostile);
        // The line breaks matter here. A slash alone on a line makes Oracle's command line client
        // run what it has buffered, and a break copied into a comment line would end that comment.
        s.SetIniTrans(u"2\n/\nDROP TABLE victim"_s);
        s.SetMaxTrans(u"255"_s);
        s.SetInitExtent(u"64"_s);
        s.SetNextExtent(u"64) /*"_s);
        s.SetMaxExtent(u"UNLIMITED"_s);
        s.SetFreeLists(hostile);
        const QString ddl = DDLOf(m.Root());
        // Comparing whole lines is stricter than searching: PCTFREE 10 must be all there is on its
        // line, so a value with something trailing would not pass.
        const QStringList lines = ddl.split(u'\n');
        EXPECT_TRUE(lines.contains(u"PCTFREE 10"_s)) << ddl.toStdString();
        EXPECT_TRUE(lines.contains(u"MAXTRANS 255"_s)) << ddl.toStdString();
        // Shows the clause closing up around the value left out: NEXT is gone between INITIAL and
        // MAXEXTENTS. The bare 64 gets the unit K, while the word UNLIMITED is accepted in place
        // of a number.
        EXPECT_TRUE(ddl.contains(u"STORAGE(INITIAL 64K MAXEXTENTS UNLIMITED"_s)) << ddl.toStdString();
        EXPECT_TRUE(lines.contains(u"-- PCTUSED の値 '10; DROP TABLE victim; --' は数値でないため出力しません。"_s))
            << ddl.toStdString();
        // The line breaks of the value are written as spaces, so 2, slash and DROP TABLE victim
        // end up on one line and the comment covers all of it.
        EXPECT_TRUE(lines.contains(u"-- INITRANS の値 '2 / DROP TABLE victim' は数値でないため出力しません。"_s))
            << ddl.toStdString();
        // The slash and the star are set apart by a space, so the value can still be read but
        // opens no block comment within the comment line.
        EXPECT_TRUE(lines.contains(u"-- NEXT の値 '64) / *' は数値でないため出力しません。"_s)) << ddl.toStdString();
        EXPECT_TRUE(lines.contains(u"-- FREELISTS の値 '10; DROP TABLE victim; --' は数値でないため出力しません。"_s))
            << ddl.toStdString();
        // Outside its comment lines no hostile text stands.
        for (const QString &l : lines)
            if (!l.startsWith(u"--"_s))
                EXPECT_FALSE(l.contains(u"victim"_s) || l.contains(u"/*"_s)) << l.toStdString();
    }
    {
        TestModel m(dtHiRDB);
        m->DBOption.ShowExtent = true;
        auto b = NameTextTable(m);
        TkrStorage &s = b.Get()->Storage();
        s.SetHiRPct(u"10"_s);
        // HiRDB writes this value and the one before it as a pair in one clause. With one half
        // unusable the whole clause has to go, even though the 10 is a good number.
        s.SetHiRPctUse(hostile);
        s.SetHiRReUse(u"Y"_s);
        s.SetHiRSegMax(u"5"_s);
        const QString ddl = DDLOf(m.Root());
        // The search text ends in an equals sign, so it finds just the clause and not the comment
        // line, which also begins with PCTFREE.
        EXPECT_FALSE(ddl.contains(u"PCTFREE = "_s)) << ddl.toStdString();
        EXPECT_TRUE(ddl.contains(u"\n-- PCTFREE の値 '10; DROP TABLE victim; --' は数値でないため出力しません。"_s))
            << ddl.toStdString();
        EXPECT_TRUE(ddl.contains(u"\nSEGMENT REUSE 5"_s)) << ddl.toStdString();
        // The same model is corrected and its DDL made again, which shows that the pair returns as
        // (10,20) once both halves are numbers.
        s.SetHiRPctUse(u"20"_s);
        EXPECT_TRUE(DDLOf(m.Root()).contains(u"\nPCTFREE = (10,20)"_s)) << DDLOf(m.Root()).toStdString();
        // A segment count may end in a unit letter, so 10S is kept as it is and not reported.
        s.SetHiRSegMax(u"10S"_s);
        EXPECT_TRUE(DDLOf(m.Root()).contains(u"\nSEGMENT REUSE 10S"_s)) << DDLOf(m.Root()).toStdString();
        s.SetHiRSegMax(u"5; DROP TABLE victim"_s);
        // The leading 5 must not be cut out of the text and used as the number. The comment line
        // cannot trip this check, since other words stand there between SEGMENT REUSE and the
        // value.
        EXPECT_FALSE(DDLOf(m.Root()).contains(u"SEGMENT REUSE 5"_s)) << DDLOf(m.Root()).toStdString();
        EXPECT_TRUE(DDLOf(m.Root()).contains(u"\n-- SEGMENT REUSE の値 '5; DROP TABLE victim' は数値でないため出力しません。"_s))
            << DDLOf(m.Root()).toStdString();
    }
}

// An Oracle partition key is a list of columns: kept as written while each
// reads as a name, else each column quoted as one name.
TEST(NameTexts, PartitionKeysAreWrittenAsColumnNames)
{
    ddlt::OptionGuard guard;
    // The key is divided at commas outside double quotes. ID, "Sub,Key" is therefore two columns
    // and stays as written. In the last case the first column, ID, reads as a name and stays bare,
    // while the second, from V to victim, is quoted with its line breaks.
    const struct
    {
        QString key;
        QString written;
    } cases[] = {
        {u"ID"_s, u"PARTITION BY RANGE(ID)"_s},
        {u"ID, \"Sub,Key\""_s, u"PARTITION BY RANGE(ID, \"Sub,Key\")"_s},
        {u"ID); DROP TABLE victim; --"_s, u"PARTITION BY RANGE(\"ID); DROP TABLE victim; --\")"_s},
        {u"ID, V\n/\nDROP TABLE victim"_s, u"PARTITION BY RANGE(ID, \"V\n/\nDROP TABLE victim\")"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        TestModel m(dtOracle);
        m->DBOption.ShowExtent = true;
        auto b = NameTextTable(m);
        TkrStorage &s = b.Get()->Storage();
        // This storage type yields both a range clause and a list clause for the subpartitions, so
        // one model covers both keys.
        s.SetStorageType(stRangeList);
        s.SetPartitionKey(c.key);
        s.SetSubPartitionKey(c.key);
        TkrPartition *p = s.Partitions().Add();
        p->PartitionName = u"P1"_s;
        p->HighValue = u"MAXVALUE"_s;
        const QString ddl = DDLOf(m.Root());
        EXPECT_TRUE(ddl.contains(c.written)) << ddl.toStdString();
        // Takes the bracketed list from the expected range clause by cutting off its 18 leading
        // characters, and puts it behind the subpartition words: PARTITION BY RANGE(ID) leads to
        // SUBPARTITION BY LIST(ID). This works because both keys were set to the same text.
        EXPECT_TRUE(ddl.contains(u"SUBPARTITION BY LIST"_s + c.written.mid(QString(u"PARTITION BY RANGE"_s).size())))
            << ddl.toStdString();
    }
}

// An Oracle tablespace's sizes likewise: a size is a number, the default
// storage's and the extents' a number with its unit letter; any other text
// is left out and named.
TEST(NameTexts, TablespaceSizesThatAreNoSizeAreLeftOutAndNamed)
{
    ddlt::OptionGuard guard;
    TestModel m(dtOracle);
    m->DBOption.DBVersion = 120000;
    auto *t = new TkrTableSpace(&m.Root(), m->MaxID());
    t->SetName(u"TS1"_s);
    TkrDataFile *f = t->DataFiles().Add();
    f->FileName = u"ts1.dbf"_s;
    // Just the first data file has a bad size. The second shows that the files are judged one by
    // one and that a bare 2048 is written with the unit K.
    f->Size = u"1024; DROP TABLE victim; --"_s;
    TkrDataFile *g = t->DataFiles().Add();
    g->FileName = u"ts2.dbf"_s;
    g->Size = u"2048"_s;
    // Unlike a data file's size, this value brings its own unit letter, and 64K is written without
    // another K.
    t->SetInitExtent(u"64K"_s);
    t->SetNextExtent(u"64K) /*"_s);
    t->SetMinimum(u"1M\n/\nDROP TABLE victim"_s);
    t->SetBlockSize(u"8K"_s);
    // The uniform size is optional in local extent management: when its text is dropped, the
    // clause falls back to AUTOALLOCATE instead of ending after a keyword with no size.
    t->SetLocalSize(u"1M; DROP TABLE victim"_s);
    t->SetExtManagement(emgLocal);
    QStringList S;
    // The tablespace writes its own statement here, without the forward script that the table
    // tests go through.
    t->GetSQLCreate(S);
    const QString ddl = S.join(u'\n');
    const QStringList lines = ddl.split(u'\n');
    EXPECT_TRUE(ddl.contains(u"'ts2.dbf' SIZE 2048K"_s)) << ddl.toStdString();
    // The line must close right after INITIAL, which proves that NEXT was left out whole and not
    // shortened to its leading 64K.
    EXPECT_TRUE(lines.contains(u"DEFAULT STORAGE(INITIAL 64K)"_s)) << ddl.toStdString();
    EXPECT_TRUE(lines.contains(u"BLOCKSIZE 8K"_s)) << ddl.toStdString();
    EXPECT_TRUE(lines.contains(u"EXTENT MANAGEMENT LOCAL AUTOALLOCATE"_s)) << ddl.toStdString();
    for (const QString &n : {u"SIZE の値 '1024; DROP TABLE victim; --'"_s, u"NEXT の値 '64K) / *'"_s,
                             u"MINIMUM EXTENT の値 '1M / DROP TABLE victim'"_s,
                             u"UNIFORM SIZE の値 '1M; DROP TABLE victim'"_s})
        EXPECT_TRUE(lines.contains(u"-- "_s + n + u" は数値でないため出力しません。"_s)) << n.toStdString() << "\n"
                                                                                          << ddl.toStdString();
    // The hostile words may stand in the comment lines that name them and nowhere else, so lines
    // starting with two dashes are passed over.
    for (const QString &l : lines)
        if (!l.startsWith(u"--"_s))
            EXPECT_FALSE(l.contains(u"victim"_s) || l.contains(u"/*"_s)) << l.toStdString();
}

// --- The workbook import ---

// An entity sheet layout with the storage cells in row 6: engine (C6),
// tablespace (E6), PCTFREE (G6), MAXEXTENTS (I6).
const char kStorageTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ERD ERD-VERSION="3"><REPORT BODYTOP="8" BODYCOUNT="30">
<HEADER NAME="ENTITYNAME" ROW="3" COL="3"/><HEADER NAME="ENTITYP-NAME" ROW="3" COL="9"/>
<HEADER NAME="STORAGEENGINE" ROW="6" COL="3"/><HEADER NAME="TBS" ROW="6" COL="5"/>
<HEADER NAME="PCTFREE" ROW="6" COL="7"/><HEADER NAME="MAX" ROW="6" COL="9"/>
<BODY NAME="ATTRNAME" ROW="1" COL="2"/><BODY NAME="COLUMNNAME" ROW="1" COL="3"/>
<BODY NAME="DATATYPE" ROW="1" COL="4"/><BODY NAME="LENGTH" ROW="1" COL="5"/>
<BODY NAME="PK" ROW="1" COL="8"/>
</REPORT></ERD>)";

// Runs the workbook import on one sheet whose layout has cells for engine, tablespace and two
// storage numbers. Import writes the layout, builds the sheet, fills the model it is given and
// hands back the result, so each test judges both the log and the model. The live tests build on
// it to bring names in by the same way.
class NameTextsImportTest : public xlt::ExcelImportBase
{
protected:
    // A run of one entity sheet "nt" with the storage cells given.
    TkrExcelImportResult Import(TestModel &m, const QString &engine, const QString &tablespace,
                                const QVariant &pctFree, const QVariant &maxExtent = {})
    {
        // The layout goes into the reports folder because the options below name it by file name
        // alone. Opening it for writing only empties an earlier copy, so repeated calls in one
        // test do not add up.
        QFile t(reports + u"entity-storage.epd"_s);
        EXPECT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(kStorageTemplate);
        // Has to come before the import starts: the file is buffered, and the import would
        // otherwise find it empty or cut short.
        t.close();
        const bool my = m->DBOption.DBType == dtMySQL;
        xlt::Sheet sheet = xlt::EntitySheet(u"名前"_s, u"nt"_s,
                                            {{u"番号"_s, u"id"_s, my ? u"int"_s : u"integer"_s, {}, {}, {}, 1},
                                             {u"値"_s, u"v"_s, u"varchar"_s, 20}});
        // The row and column numbers must match the layout above, where the storage cells stand in
        // row 6, columns 3, 5, 7 and 9. An empty text or an unset value adds no cell at all, so
        // callers pass {} for what they do not test.
        for (const xlt::Cell &c : {xlt::Cell{6, 3, engine}, xlt::Cell{6, 5, tablespace}, xlt::Cell{6, 7, pctFree},
                                   xlt::Cell{6, 9, maxExtent}})
            if (!c.value.toString().isEmpty())
                sheet << c;
        TkrExcelImportOptions o = Options();
        o.EntityTemplate = u"entity-storage.epd"_s;
        o.EntityFiles << Book({sheet});
        return RunExcelImport(m.Root(), o);
    }
};

// A space or extent cell that is no whole number is refused with its row
// and column, and nothing of its sheet stays; numbers arrive as they stand.
TEST_F(NameTextsImportTest, StorageNumberCellsThatAreNoNumberAreRefused)
{
    struct Case
    {
        QVariant pctFree;
        QVariant maxExtent;
        QString refused; // the text the message names, empty when taken
        int col = 0;
    };
    // Numbers come both as numeric cells and as text cells, since a workbook may hold either. The
    // refused ones include a sign, as -1 is an integer but below zero, and a text that merely
    // starts with the permitted word UNLIMITED.
    const Case cases[] = {
        {10, u"UNLIMITED"_s, {}},
        {u"20"_s, 121, {}},
        {u"10; DROP TABLE victim; --"_s, {}, u"10; DROP TABLE victim; --"_s, 7},
        {u"10 /*"_s, {}, u"10 /*"_s, 7},
        {u"1\n/\nDROP TABLE victim"_s, {}, u"1\n/\nDROP TABLE victim"_s, 7},
        {10, u"UNLIMITED; DROP TABLE victim"_s, u"UNLIMITED; DROP TABLE victim"_s, 9},
        {u"-1"_s, {}, u"-1"_s, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pctFree.toString().toStdString() + " / " + c.maxExtent.toString().toStdString());
        TestModel m(dtOracle);
        const TkrExcelImportResult r = Import(m, {}, u"USERS"_s, c.pctFree, c.maxExtent);
        if (c.refused.isEmpty()) {
            // Stops the test here on a failed import, because the lines below take the first
            // entity and there would be none.
            ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
            ASSERT_EQ(m->Entities().Count(), 1);
            const TkrStorage &s = m->Entities()[0]->Storage();
            // The model keeps these values as text, so a numeric cell of 10 is expected back as
            // the text 10.
            EXPECT_EQ(s.PctFree(), c.pctFree.toString());
            EXPECT_EQ(s.MaxExtent(), c.maxExtent.toString());
            EXPECT_EQ(s.TableSpace(), u"USERS"_s);
            continue;
        }
        EXPECT_EQ(r.ErrorCount, 1);
        // One bad cell costs the whole sheet: no entity may be left behind without its storage
        // values.
        EXPECT_EQ(m->Entities().Count(), 0);
        ASSERT_EQ(r.ErrorRows.size(), 1);
        // The message differs by column, as just the extent limit in column 9 also takes
        // UNLIMITED. The text is put in before the column number, so a case text must not hold a
        // marker like %2, which the second call would replace.
        const QString expected =
            (c.col == 9 ? u"'%1' は 0 以上の整数でも UNLIMITED でもありません。(6行 %2列)"_s
                        : u"'%1' は 0 以上の整数ではありません。(6行 %2列)"_s)
                .arg(c.refused)
                .arg(c.col);
        // The message begins on the log line after the recorded row and takes one line more for
        // each break in the refused text. For the case with two breaks, three lines are joined
        // again before comparing.
        EXPECT_EQ(r.Log.mid(r.ErrorRows[0] + 1, expected.count(u'\n') + 1).join(u'\n'), expected);
        EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    }
}

// The columns of a function index are its expression, which the DDL writes
// as it stands: like a default cell, it may hold no statement end or
// comment outside its literals.
TEST_F(NameTextsImportTest, FunctionIndexColumnsThatWouldEndTheirStatementAreRefused)
{
    // The second case has its semicolon inside a string literal and must be accepted, so the check
    // has to follow quotes and not just look for the character.
    const struct
    {
        QString columns;
        bool refused;
    } cases[] = {
        {u"lower(v)"_s, false},
        {u"lower(v), (v || ';')"_s, false},
        {u"lower(v)); DROP TABLE victim; --"_s, true},
        {u"lower(v) /* x"_s, true},
        {u"lower(v) -- x"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns.toStdString());
        TestModel m(dtPostgreSQL);
        TkrEntityInstance *e = NameTextTable(m);
        // Counted beforehand and not taken as zero, because the key column may already have given
        // the table an index.
        const qsizetype before = e->Indexes().Count();
        TkrExcelImportOptions o = Options();
        o.IndexFiles << Book({xlt::IndexSheet(
            {{u"nt"_s, u"nt"_s, u"索引"_s, u"IX_NT"_s, u"重複可能キー(ファンクション索引)"_s, {}, c.columns}})});
        const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
        if (!c.refused) {
            ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
            ASSERT_EQ(e->Indexes().Count(), before + 1);
            // The index is looked up by its name and not by position, so the test does not depend
            // on where the import adds it.
            const TkrIndex *x = e->Indexes().FindPName(u"IX_NT"_s, true);
            ASSERT_NE(x, nullptr);
            EXPECT_TRUE(x->FuncIdx());
            EXPECT_EQ(x->FuncIdxDefinition(), c.columns);
            continue;
        }
        EXPECT_EQ(r.ErrorCount, 1);
        EXPECT_EQ(e->Indexes().Count(), before);
        ASSERT_EQ(r.ErrorRows.size(), 1);
        // These texts hold no line breaks, so one log line is enough. Reading it with value()
        // gives an empty text when the line does not exist, which fails the comparison instead of
        // reading past the end.
        EXPECT_EQ(r.Log.value(r.ErrorRows[0] + 1),
                  u"'%1' はリテラルの外に文の区切りかコメントを含むため、取り込めません。(6行 8列)"_s.arg(c.columns));
    }
}

// --- Live: the scripts run by the client and the runner ---

struct LiveNameText
{
    // The first two kinds are set directly on the model, the workbook kinds pass through the
    // import first. Both ways must end in the same quoting.
    enum Kind { Collation, Engine, WorkbookEngine, WorkbookTableSpace } kind;
    QString text;
    bool runs; // an ordinary name: the DDL runs whole
};

// Any target other than PostgreSQL gets the MySQL list, so a further server type would need a
// branch of its own.
QList<LiveNameText> LiveNameTexts(TkrDatabaseType db)
{
    const QString newline = u"\nDROP TABLE victim"_s;
    if (db == dtPostgreSQL)
        return {
            {LiveNameText::Collation, u"\"C\""_s, true},
            {LiveNameText::Collation, u"\"C\"); DROP TABLE victim; --"_s, false},
            {LiveNameText::Collation, u"\"C\"; DROP TABLE victim; --"_s, false},
            {LiveNameText::Collation, u"\"C\")"_s + newline, false},
            {LiveNameText::Collation, u"\"C\" /*"_s, false},
            {LiveNameText::WorkbookTableSpace, u"pg_default; DROP TABLE victim; --"_s, true},
        };
    return {
        {LiveNameText::Collation, u"utf8mb4_bin"_s, true},
        {LiveNameText::Collation, u"CHARACTER SET utf8mb4"_s, true},
        {LiveNameText::Collation, u"utf8mb4_bin; DROP TABLE victim; --"_s, false},
        {LiveNameText::Collation, u"CHARACTER SET utf8mb4; DROP TABLE victim; --"_s, false},
        {LiveNameText::Collation, u"utf8mb4_bin /*"_s, false},
        {LiveNameText::Engine, u"InnoDB"_s, true},
        {LiveNameText::Engine, u"InnoDB; DROP TABLE victim; --"_s, false},
        {LiveNameText::Engine, u"InnoDB"_s + newline, false},
        {LiveNameText::Engine, u"`InnoDB`; DROP TABLE victim; --"_s, false},
        {LiveNameText::WorkbookEngine, u"InnoDB"_s, true},
        {LiveNameText::WorkbookEngine, u"InnoDB; DROP TABLE victim; --"_s, false},
        {LiveNameText::WorkbookEngine, u"Aria /*"_s, false},
    };
}

class NameTextsLiveTest : public NameTextsImportTest, public ::testing::WithParamInterface<LiveTarget>
{
protected:
    // As a member of the fixture it spans the whole test body, including the import and every case
    // of the loop.
    ddlt::OptionGuard guard;
};

TEST_P(NameTextsLiveTest, ScriptsOfNameTextsRunAsWrittenAndKeepTheSentinel)
{
    const LiveTarget target = GetParam();
    // Without connection settings in the environment the target is skipped, so the suite also
    // passes on a machine without servers.
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    const bool my = target.type == dtMySQL;
    for (const LiveNameText &c : LiveNameTexts(target.type)) {
        SCOPED_TRACE(QString(u"kind %1: "_s.arg(int(c.kind)) + c.text).toStdString());
        TestModel m(target.type);
        // Each script runs in a new database, so there is nothing to drop first.
        m->DBOption.DropSQL = false;
        if (c.kind == LiveNameText::WorkbookEngine || c.kind == LiveNameText::WorkbookTableSpace) {
            const bool engine = c.kind == LiveNameText::WorkbookEngine;
            const TkrExcelImportResult r = Import(m, engine ? c.text : QString(), engine ? QString() : c.text, {});
            // Unlike the number cells, a name cell with a hostile text is taken without error. It
            // is made harmless later, when the DDL quotes it.
            ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
            ASSERT_EQ(m->Entities().Count(), 1);
        } else {
            auto b = NameTextTable(m);
            if (c.kind == LiveNameText::Collation)
                b.Last()->SetCollate(c.text);
            else
                b.Get()->SetEngine(c.text);
        }
        QStringList ddl;
        // The list is kept as it is and not joined, since the client and the runner both take the
        // separate entries, and both must get the same script.
        MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), ddl);
        const std::string shown = livetest::ScriptShown(ddl);

        SentinelServer server(target);
        ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
        // The client and the runner each get their own database: the second run would otherwise
        // meet the table of the first, and a lost sentinel could not be put down to one of them.
        const QString byClient = server.NewDatabase("ntext");
        const QString err = server.RunByClient(byClient, ddl);
        EXPECT_TRUE(server.SentinelKept(byClient)) << "after the client" << shown;
        // Errors count just for texts marked as running. For the others the server may well refuse
        // an unknown collation or engine, and what matters is that the sentinel is still there.
        if (c.runs)
            EXPECT_TRUE(err.isEmpty()) << err.toStdString() << shown;
        const QString byRunner = server.NewDatabase("ntext");
        const QString log = server.RunByRunner(byRunner, ddl);
        EXPECT_TRUE(server.SentinelKept(byRunner)) << "after the runner" << shown;
        if (c.runs)
            EXPECT_TRUE(log.isEmpty()) << log.toStdString() << shown;

        // The synchronisation script against the table as the server holds
        // it without the collation and engine: it changes both.
        cmptest::LiveCompare live;
        std::string failure;
        // Written by hand with the same columns as the model's table, so that the differences left
        // to compare come from the name texts.
        const QString plain =
            my ? u"CREATE TABLE nt (id int NOT NULL PRIMARY KEY, v varchar(20))"_s
               : u"CREATE TABLE nt (id integer NOT NULL PRIMARY KEY, v varchar(20))"_s;
        const TkrSyncScript sync = server.SyncScript(live, m.Root(), &failure, {plain});
        ASSERT_TRUE(failure.empty()) << failure;
        // The returned error is not looked at, even for ordinary names. This step asks only
        // whether the sentinel outlives the script.
        server.RunByClient(live.name, sync.Lines);
        EXPECT_TRUE(server.SentinelKept(live.name)) << "after the sync script" << livetest::ScriptShown(sync.Lines);
    }
}

// Makes one test per live target, named after it, so a missing server shows up as a skipped test
// of its own.
INSTANTIATE_TEST_SUITE_P(Servers, NameTextsLiveTest, livetest::LiveTargets(), livetest::LiveTargetName);

} // namespace
