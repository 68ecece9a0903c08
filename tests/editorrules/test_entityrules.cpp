// The entity editor's rules without its window: validation messages in their
// order, the attribute grid's row rules and commands, and the register on the
// sales model.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "common/reservedwords.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/entitygrid.h"
#include "editorrules/entityregister.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "platform/msgbox.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh copy of the sales model in its own temporary folder, with the global
// options pinned to known values, so that the expected names and types below follow from SetUp and
// not from the machine. GoogleTest builds a new fixture object per test, so edits to the model
// never reach the next test; gOption is global and has to be put back by hand.
class EntityRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything can fail: a failed ASSERT in SetUp skips the test body but
        // TearDown still runs, and it would otherwise write a default-made TkrOption into gOption.
        saved = gOption;
        // These values are the source of many literals below: NUMBER with 10 and 0 gives the
        // length cell "10,0", PK_ and IX_ with table T give PK_T and IX_T, and ecUpperCase turns
        // customer_id into CUSTOMER_ID. Changing one here breaks those expectations.
        gOption.AttrDataType = u"NUMBER"_s;
        gOption.AttrLength = 10;
        gOption.AttrScale = 0;
        gOption.AttrNotNull = false;
        gOption.LNameSync = nsEqSync;
        gOption.PNameCase = ecUpperCase;
        gOption.PKeyValue = u"PK_"_s;
        gOption.PKeyType = 0;
        gOption.IndexValue = u"IX_"_s;
        gOption.IndexType = 0;
        gOption.DelBackMode = true;
        // The reserved words are filled in for every target, since the tests switch DBType after
        // SetUp. The SELECT and TABLE refusals depend on these lists.
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(u"sales.zev"_s);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        // QFile::copy carries the permissions of its source over, so a copy made from a read-only
        // source tree would be read-only too.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        // The instance belongs to doc and is used directly by the tests, so it must be fetched
        // after the load.
        model = doc.Instance();
        if (!doc.MainModel())
            new TkrModelView(&doc);
    }
    void TearDown() override { gOption = saved; }

    // Most callers use the result without a null check, so the name has to be one the sales model
    // holds at that moment.
    TkrEntityInstance *Entity(const QString &name) const
    {
        return model->Entities().FindLName(name, true);
    }
    // A grid for the model with one row per given name (column name the same).
    void Rows(TkrAttrGridRules &g, const QStringList &names)
    {
        // Rows go in through EditCell, not SetCell, so each one also takes the default type and a
        // column name and opens a new trailing row. That is why TrailingRow is asked again for
        // every name: A, B, A fill rows 1 to 3 and leave row 4 as the trailing one.
        g.Load(nullptr);
        for (const QString &n : names)
            g.EditCell(acLName, g.TrailingRow(), n);
    }

    TkrOption saved;
    // Declared before doc on purpose of lifetime: members are destroyed in reverse order, so the
    // model is gone before its folder is deleted.
    QTemporaryDir dir;
    QString file;
    TkrModel doc;
    TkrModelInstance *model = nullptr;
};

// ---- validation ----

struct ValidationCase
{
    const char *what;
    TkrDatabaseType db;
    QString logical, physical;
    // Each list must hold all five texts, since the loop reads r[0] to r[4] without looking at the
    // size.
    QList<QStringList> rows; // name, column, type, length, key
    QList<TkrCheckRow> checks;
    TkrEntityPage page;
    QString expected;
    // The input the refusal points at; efNone goes with an empty expected text and means the input
    // is accepted.
    TkrEntityField field;
    // Goes into DBOption.DQuote. With quoting, qty and QTY are two different columns; without it
    // they clash.
    bool quote = false;
    bool spaceEmpty = false;
};

// Only the first failing check is reported, so a case may break several rules and still expect one
// message. With both names empty the logical name is named, and for Symfoware the missing space
// shows up only once the names pass. Moving a check in CheckEntityInput changes which message
// these cases get.
TEST_F(EntityRulesTest, ValidationRefusesInTheOrderOfTheChecks)
{
    // Cases come in pairs where a rule has an exception: "255,0" passes for MySQL TEXT in the key
    // but not outside it, and INT in the key is still refused. Likewise the nameless row is
    // refused on epAttr and ignored on epDefine.
    const QList<ValidationCase> cases = {
        {"empty logical name", dtOracle, u""_s, u""_s, {}, {}, epAttr, u"エンティティ名を入力して下さい。"_s,
         efLogicalName},
        {"logical name of another entity", dtOracle, u"顧客"_s, u""_s, {}, {}, epAttr,
         u"同じエンティティ名が既に存在しています。"_s, efLogicalName},
        {"empty table name", dtOracle, u"新規"_s, u""_s, {}, {}, epAttr, u"テーブル名を入力して下さい。"_s,
         efPhysicalName},
        {"table name of another entity in other case", dtOracle, u"新規"_s, u"customer"_s, {}, {}, epAttr,
         u"同じテーブル名が既に存在しています。"_s, efPhysicalName},
        {"table name reserved", dtOracle, u"新規"_s, u"SELECT"_s, {}, {}, epAttr,
         u"指定した値が予約語として登録されています。(SELECT)"_s, efPhysicalName},
        {"row without name", dtOracle, u"新規"_s, u"T"_s, {{u""_s, u"C"_s, u"DATE"_s, u""_s, u""_s}}, {}, epAttr,
         u"属性名を入力して下さい。"_s, efAttrGrid},
        {"same attribute name", dtOracle, u"新規"_s, u"T"_s,
         {{u"名"_s, u"A"_s, u"DATE"_s, u""_s, u""_s}, {u"名"_s, u"B"_s, u"DATE"_s, u""_s, u""_s}}, {}, epAttr,
         u"同じ属性名が既に存在しています。"_s, efAttrGrid},
        {"column name reserved", dtOracle, u"新規"_s, u"T"_s, {{u"表"_s, u"TABLE"_s, u"DATE"_s, u""_s, u""_s}},
         {}, epAttr, u"指定した値が予約語として登録されています。(TABLE)"_s, efAttrGrid},
        {"column names differing in case only", dtOracle, u"新規"_s, u"T"_s,
         {{u"qty"_s, u"qty"_s, u"DATE"_s, u""_s, u""_s}, {u"QTY"_s, u"QTY"_s, u"DATE"_s, u""_s, u""_s}}, {}, epAttr,
         u"同じカラム名が既に存在しています。"_s, efAttrGrid},
        {"quoted column names differing in case only", dtOracle, u"新規"_s, u"T"_s,
         {{u"qty"_s, u"qty"_s, u"DATE"_s, u""_s, u""_s}, {u"QTY"_s, u"QTY"_s, u"DATE"_s, u""_s, u""_s}}, {}, epAttr,
         u""_s, efNone, true},
        {"comma on a type without scale", dtOracle, u"新規"_s, u"T"_s,
         {{u"名"_s, u"A"_s, u"VARCHAR2"_s, u"10,2"_s, u""_s}}, {}, epAttr, u"長さ・精度の入力が不正です。"_s,
         efAttrGrid},
        {"length not a number", dtOracle, u"新規"_s, u"T"_s, {{u"名"_s, u"A"_s, u"NUMBER"_s, u"x"_s, u""_s}}, {},
         epAttr, u"長さ・精度の入力が不正です。"_s, efAttrGrid},
        {"scale not a number", dtOracle, u"新規"_s, u"T"_s, {{u"名"_s, u"A"_s, u"NUMBER"_s, u"10,"_s, u""_s}}, {},
         epAttr, u"長さ・精度の入力が不正です。"_s, efAttrGrid},
        {"empty length of a mandatory type", dtOracle, u"新規"_s, u"T"_s,
         {{u"名"_s, u"A"_s, u"VARCHAR2"_s, u""_s, u""_s}}, {}, epAttr, u"長さ・精度の入力が不正です。"_s,
         efAttrGrid},
        {"number with scale", dtOracle, u"新規"_s, u"T"_s, {{u"名"_s, u"A"_s, u"NUMBER"_s, u"10,2"_s, u""_s}}, {},
         epAttr, u""_s, efNone},
        {"MySQL key TEXT with a comma", dtMySQL, u"新規"_s, u"T"_s,
         {{u"名"_s, u"A"_s, u"TEXT"_s, u"255,0"_s, u"1"_s}}, {}, epAttr, u""_s, efNone},
        {"MySQL TEXT with a comma outside the key", dtMySQL, u"新規"_s, u"T"_s,
         {{u"名"_s, u"A"_s, u"TEXT"_s, u"255,0"_s, u""_s}}, {}, epAttr, u"長さ・精度の入力が不正です。"_s,
         efAttrGrid},
        {"MySQL key INT with a comma", dtMySQL, u"新規"_s, u"T"_s, {{u"名"_s, u"A"_s, u"INT"_s, u"10,0"_s, u"1"_s}},
         {}, epAttr, u"長さ・精度の入力が不正です。"_s, efAttrGrid},
        {"grid rows are not checked on another page", dtOracle, u"新規"_s, u"T"_s,
         {{u""_s, u"C"_s, u"DATE"_s, u""_s, u""_s}}, {}, epDefine, u""_s, efNone},
        {"check without expression", dtOracle, u"新規"_s, u"T"_s, {}, {{u"CK1"_s, u""_s, false}}, epRule,
         u"制約を入力して下さい。"_s, efCheckGrid},
        {"same check name", dtOracle, u"新規"_s, u"T"_s, {},
         {{u"CK1"_s, u"A > 0"_s, false}, {u"CK1"_s, u"B > 0"_s, false}}, epRule,
         u"同じ制約名が既に存在しています。"_s, efCheckGrid},
        {"Symfoware without database space", dtSymfoware, u"新規"_s, u"T"_s, {}, {}, epDefine,
         u"データベーススペースを指定して下さい。"_s, efDBSpace, false, true},
        {"Symfoware space checked after the names", dtSymfoware, u""_s, u"T"_s, {}, {}, epDefine,
         u"エンティティ名を入力して下さい。"_s, efLogicalName, false, true},
    };
    for (const ValidationCase &c : cases) {
        // All cases share one model, so both options are set on every pass; otherwise a case would
        // run with the quoting or target of the one before it.
        model->DBOption.DBType = c.db;
        model->DBOption.DQuote = c.quote;
        TkrAttrTable cells;
        TkrAttrGridRules g(model, &cells);
        // The number of columns is asked of the rules and not fixed here, and it is set before the
        // lists and rows are loaded.
        cells.SetColCount(g.ColCount());
        g.FillLists();
        g.Load(nullptr);
        for (const QStringList &r : c.rows) {
            // SetCell writes the raw text and triggers no rule. EditCell would supply a default
            // type and column name, and the faulty rows these cases need could not be built.
            const int row = g.TrailingRow();
            cells.SetCell(acLName, row, r[0]);
            cells.SetCell(acPName, row, r[1]);
            cells.SetCell(acDataType, row, r[2]);
            cells.SetCell(acLength, row, r[3]);
            cells.SetCell(acPrimaryKey, row, r[4]);
            // Does by hand what EditCell does after a name is typed: it appends the next trailing
            // row. Without it the filled row would itself stay the trailing row, and the next case
            // row would overwrite it.
            cells.InsertRow(cells.RowCount());
        }
        TkrEntityInput in;
        in.LogicalName = c.logical;
        in.PhysicalName = c.physical;
        in.Page = c.page;
        in.Attrs = &g;
        in.Checks = c.checks;
        in.DBSpaceEmpty = c.spaceEmpty;
        // The null entity stands for one not yet created, so every entity in the model counts as
        // another one and 顧客 is refused.
        const TkrEntityRefusal r = CheckEntityInput(*model, nullptr, in);
        EXPECT_EQ(r.Text, c.expected) << c.what;
        EXPECT_EQ(r.Field, c.field) << c.what;
    }
}

// Of two equal names the later one is reported: with A, B, A the refusal names row 3, not row 1.
TEST_F(EntityRulesTest, RefusalPointsAtTheRowAndCellAndTrimmingCleansTheInput)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    Rows(g, {u"A"_s, u"B"_s, u"A"_s});
    TkrEntityInput in;
    in.LogicalName = u"  新規\t"_s;
    in.PhysicalName = u" T "_s;
    in.Attrs = &g;
    // Tabs and line breaks count as blanks too, and the trimming reaches through in.Attrs into the
    // grid's cells, so the caller's table is changed as well.
    cells.SetCell(acDefault, 1, u" \r\n0 \t"_s);
    TrimEntityInput(in);
    EXPECT_EQ(in.LogicalName, u"新規"_s);
    EXPECT_EQ(in.PhysicalName, u"T"_s);
    EXPECT_EQ(cells.Cell(acDefault, 1), u"0"_s);
    const TkrEntityRefusal r = CheckEntityInput(*model, nullptr, in);
    EXPECT_EQ(r.Text, u"同じ属性名が既に存在しています。"_s);
    EXPECT_EQ(r.Row, 3);
    EXPECT_EQ(r.Col, int(acLName));
    // The entity's own names are no clash.
    in.LogicalName = u"顧客"_s;
    // Both names are taken in the model, by 顧客 itself. Passing that entity as the one being edited
    // is what makes them acceptable.
    in.PhysicalName = u"CUSTOMER"_s;
    // The duplicate in row 3 has to go first, or the grid check would refuse the input. SetCell
    // derives no column name, so the column cell is written as well.
    cells.SetCell(acLName, 3, u"C"_s);
    cells.SetCell(acPName, 3, u"C"_s);
    EXPECT_TRUE(CheckEntityInput(*model, Entity(u"顧客"_s), in).Ok());
}

// ---- grid rules ----

TEST_F(EntityRulesTest, NameInTrailingRowTakesDefaultTypeAndColumnName)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    g.Load(nullptr);
    ASSERT_EQ(cells.RowCount(), 2);
    // One edit sets off the whole chain: default type, length, column name and a new trailing row.
    // Before it the table has 2 rows, the heading and trailing row 1; after it 3.
    g.EditCell(acLName, 1, u"customer_id"_s);
    EXPECT_EQ(cells.Cell(acDataType, 1), u"NUMBER"_s);
    EXPECT_EQ(cells.Cell(acLength, 1), u"10,0"_s);
    EXPECT_EQ(cells.Cell(acPName, 1), u"CUSTOMER_ID"_s);
    EXPECT_EQ(cells.Cell(acNotNull, 1), u""_s);
    EXPECT_EQ(cells.RowCount(), 3) << "a new trailing row";
    EXPECT_TRUE(g.Changed);

    // Options: a type without scale takes the length alone; NOT NULL.
    gOption.AttrDataType = u"VARCHAR2"_s;
    // The grid already exists when the options change, so the defaults are read at the time of the
    // edit and not when the grid is built. AttrScale is still 0, yet VARCHAR2 gets "20" and not
    // "20,0".
    gOption.AttrLength = 20;
    gOption.AttrNotNull = true;
    g.EditCell(acLName, 2, u"名前"_s);
    EXPECT_EQ(cells.Cell(acDataType, 2), u"VARCHAR2"_s);
    EXPECT_EQ(cells.Cell(acLength, 2), u"20"_s);
    EXPECT_EQ(cells.Cell(acNotNull, 2), u"1"_s);
    // A second rename keeps what the row has.
    g.EditCell(acDataType, 2, u"DATE"_s);
    EXPECT_EQ(cells.Cell(acLength, 2), u""_s) << "DATE takes no length";
    g.EditCell(acLName, 2, u"名称"_s);
    EXPECT_EQ(cells.Cell(acDataType, 2), u"DATE"_s);
}

// Follows one row through picking, leaving and picking again a domain. The cell's text and its
// object pointer have to change together: both are set when the domain is found and both are
// cleared when the type departs from it.
TEST_F(EntityRulesTest, DomainFillsTheRowAndATypeChangeCutsIt)
{
    // The domain is made before FillLists runs, so that it is among the entries the grid offers.
    auto *d = new TkrDomain(model, model->MaxID());
    d->SetName(u"Code"_s);
    d->SetColumnName(u"CODE"_s);
    d->SetDataType(u"VARCHAR2"_s);
    d->SetDataLength(8);
    d->SetNotNull(true);
    d->SetDefaultValue(u"'0'"_s);
    d->SetDefinition(u"区分コード"_s);
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    g.Load(nullptr);
    // The row is still empty, so the domain supplies the attribute name too, and the cell takes
    // the domain's own spelling. Like a typed name, this opens a new trailing row.
    g.EditCell(acDomain, 1, u"code"_s); // typed in other letter case
    EXPECT_EQ(cells.Cell(acDomain, 1), u"Code"_s);
    EXPECT_EQ(cells.Object(acDomain, 1), d);
    EXPECT_EQ(cells.Cell(acLName, 1), u"Code"_s);
    EXPECT_EQ(cells.Cell(acPName, 1), u"CODE"_s);
    EXPECT_EQ(cells.Cell(acDataType, 1), u"VARCHAR2"_s);
    EXPECT_EQ(cells.Cell(acLength, 1), u"8"_s);
    EXPECT_EQ(cells.Cell(acNotNull, 1), u"1"_s);
    EXPECT_EQ(cells.Cell(acDefault, 1), u"'0'"_s);
    EXPECT_EQ(cells.Cell(acDefine, 1), u"区分コード"_s);
    EXPECT_EQ(cells.RowCount(), 3);
    // Changing the type departs from the domain.
    g.EditCell(acDataType, 1, u"CHAR"_s);
    EXPECT_EQ(cells.Cell(acDomain, 1), u""_s);
    EXPECT_EQ(cells.Object(acDomain, 1), nullptr);
    // A name no domain has is removed.
    g.EditCell(acDomain, 1, u"nothing"_s);
    EXPECT_EQ(cells.Cell(acDomain, 1), u""_s);
    // Picking the same domain again applies its values only after the
    // domain editor changed it.
    g.EditCell(acDomain, 1, u"Code"_s);
    EXPECT_EQ(cells.Cell(acDataType, 1), u"VARCHAR2"_s);
    // The hand-written definition is a marker: if it survives the pick, the domain was not
    // applied; if it is replaced, it was.
    cells.SetCell(acDefine, 1, u"手で"_s);
    // OldDomStr holds the domain the cell had before the pick. It equals the picked name here,
    // which counts as no change and leaves the row alone.
    g.OldDomStr = u"Code"_s;
    g.SelectListItem(acDomain, 1, 1);
    EXPECT_EQ(cells.Cell(acDefine, 1), u"手で"_s);
    // The flag forces the values in although the name is the same, and it works once: the pick
    // clears it, so a later pick of the same domain leaves hand edits alone again.
    g.FlgDomChange = true;
    g.SelectListItem(acDomain, 1, 1);
    EXPECT_EQ(cells.Cell(acDefine, 1), u"区分コード"_s);
    EXPECT_FALSE(g.FlgDomChange);
}

// A type change also adjusts the cells that depend on the type. On MySQL, ENUM fills an empty rule
// with ('Y','N') but leaves an existing ('A') alone, while INT empties a rule. On SQL Server, INT
// drops the collation and NVARCHAR keeps it.
TEST_F(EntityRulesTest, TypeRulesPerTarget)
{
    struct Case
    {
        TkrDatabaseType db;
        QString type;
        QString ruleBefore;
        QString ruleAfter;
        QString collateAfter;
    };
    const QList<Case> cases = {
        {dtMySQL, u"ENUM"_s, u""_s, u"('Y','N')"_s, u""_s},
        {dtMySQL, u"ENUM"_s, u"('A')"_s, u"('A')"_s, u""_s},
        {dtMySQL, u"INT"_s, u"('Y','N')"_s, u""_s, u""_s},
        {dtSQLServer, u"INT"_s, u""_s, u""_s, u""_s},
        {dtSQLServer, u"NVARCHAR"_s, u""_s, u""_s, u"Japanese_CI_AS"_s},
    };
    // Every target's built-in types, whatever the file's table holds.
    model->TypeTable().Init();
    for (const Case &c : cases) {
        model->DBOption.DBType = c.db;
        TkrAttrTable cells;
        TkrAttrGridRules g(model, &cells);
        cells.SetColCount(g.ColCount());
        g.FillLists();
        g.Load(nullptr);
        cells.SetCell(acLName, 1, u"A"_s);
        // The earlier rule is put in raw and before the type edit, because the edit decides from
        // what the cell holds at that moment.
        cells.SetCell(acRule, 1, c.ruleBefore);
        // The collation cell is written and checked only where the target has such a column.
        if (g.HasCollation())
            cells.SetCell(acCollate, 1, u"Japanese_CI_AS"_s);
        g.EditCell(acDataType, 1, c.type);
        EXPECT_EQ(cells.Cell(acRule, 1), c.ruleAfter) << c.type.toStdString();
        if (g.HasCollation()) {
            EXPECT_EQ(cells.Cell(acCollate, 1), c.collateAfter) << c.type.toStdString();
            // A cell the type cannot use is both emptied and disabled; the two must agree.
            EXPECT_EQ(g.CellDisabled(acCollate, 1), c.collateAfter.isEmpty());
        }
    }
}

TEST_F(EntityRulesTest, CodeSetOnMySQLEnumGivesItsQuotedCodes)
{
    model->DBOption.DBType = dtMySQL;
    model->TypeTable().Init();
    auto *cs = new TkrCodeDefine(model, model->MaxID());
    cs->SetName(u"区分"_s);
    // The codes hold the two characters that need care in a literal. The C++ text "C:\\" is one
    // backslash, so the expected rule has two of them, written as four; the quote in O'K is
    // doubled.
    cs->SetCodeList({u"A"_s, u"O'K"_s, u"C:\\"_s});
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    g.Load(nullptr);
    cells.SetCell(acLName, 1, u"A"_s);
    // Choosing ENUM has already put ('Y','N') into the empty rule. The code set then replaces it,
    // whereas a mere type change keeps a rule that is there.
    g.EditCell(acDataType, 1, u"ENUM"_s);
    g.EditCell(acCodeDefine, 1, u"区分"_s);
    EXPECT_EQ(cells.Object(acCodeDefine, 1), cs);
    // A MySQL literal: the backslash doubled, or it would escape the quote.
    EXPECT_EQ(cells.Cell(acRule, 1), u"('A','O''K','C:\\\\')"_s);
    g.EditCell(acCodeDefine, 1, u"ない"_s);
    EXPECT_EQ(cells.Cell(acCodeDefine, 1), u""_s) << "an unknown code set is removed";
}

TEST_F(EntityRulesTest, KeyTicksNotNullAndDisabledCellsKeepTheirText)
{
    model->DBOption.DBType = dtDB2;
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    g.Load(nullptr);
    cells.SetCell(acLName, 1, u"A"_s);
    // Written raw, because DB2 disables this cell; the test needs a text in it to see whether
    // asking about the cell loses it.
    cells.SetCell(acRule, 1, u"A > 0"_s);
    g.EditCell(acPrimaryKey, 1, u"1"_s);
    EXPECT_EQ(cells.Cell(acNotNull, 1), u"1"_s);
    // While the row is in the key its NOT NULL tick is fixed, so the user cannot untick it.
    EXPECT_TRUE(g.CellDisabled(acNotNull, 1));
    EXPECT_TRUE(g.CellDisabled(acRule, 1)) << "DB2 takes no column rule";
    EXPECT_FALSE(g.CellEditable(acRule, 1));
    // Asking how a cell is shown never empties it.
    EXPECT_EQ(cells.Cell(acRule, 1), u"A > 0"_s);
    g.EditCell(acPrimaryKey, 1, u""_s);
    EXPECT_EQ(cells.Cell(acNotNull, 1), u"1"_s) << "clearing the key leaves NOT NULL";
}

// The value runs 1, 2, 0 and round again. An empty cell acts as 0, so the first step gives 1, and
// a value outside the range, such as 7, goes back to 0.
TEST_F(EntityRulesTest, F5CyclesTheAttributeType)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    Rows(g, {u"A"_s});
    // Starts from an empty cell, whatever the typed name left in it.
    cells.SetCell(g.TypeCol(), 1, QString());
    const QStringList seen = [&] {
        QStringList s;
        for (int i = 0; i < 4; ++i) {
            g.CycleAttrType(1);
            s << cells.Cell(g.TypeCol(), 1);
        }
        return s;
    }();
    EXPECT_EQ(seen, (QStringList{u"1"_s, u"2"_s, u"0"_s, u"1"_s}));
    cells.SetCell(g.TypeCol(), 1, u"7"_s);
    g.CycleAttrType(1);
    EXPECT_EQ(cells.Cell(g.TypeCol(), 1), u"0"_s);
}

// Three kinds of row are refused: a foreign key silently, an index column with a message, and the
// trailing row. A key column that children inherit is not protected, so it can be deleted.
TEST_F(EntityRulesTest, RowDeleteKeepsForeignKeysAndIndexColumns)
{
    // 注文 (ORDERS): its key column is inherited by 注文明細; an index lists
    // the order date.
    TkrEntityInstance *orders = Entity(u"注文"_s);
    TkrEntityInstance *item = Entity(u"注文明細"_s);
    ASSERT_TRUE(orders && item);
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    g.Load(item);
    int fkRow = 0;
    // Takes the first foreign key row and leaves out the trailing row, which has no attribute. The
    // ASSERT that follows guards against a model without one, where row 0, the heading, would be
    // tested instead.
    for (int r = 1; r < g.TrailingRow(); ++r)
        fkRow = fkRow ? fkRow : (g.IsFKRow(r) ? r : 0);
    ASSERT_GT(fkRow, 0);
    QString msg;
    EXPECT_FALSE(g.CanDeleteRow(fkRow));
    EXPECT_FALSE(g.DeleteRow(fkRow, item, &msg));
    EXPECT_TRUE(msg.isEmpty()) << "a foreign key is kept without a message";

    g.Load(orders);
    // Item 0 is the primary key here; item 1 is the index on the order date.
    const TkrIndex *ix = orders->Indexes().GetItem(1);
    ASSERT_GT(ix->Columns().Count(), 0);
    const int rows = cells.RowCount();
    // Row 0 is the heading, so attribute i stands in row i + 1.
    const int ixRow = int(orders->Attributes().IndexOf(ix->Columns().GetItem(0))) + 1;
    EXPECT_FALSE(g.DeleteRow(ixRow, orders, &msg));
    EXPECT_EQ(msg, u"この属性はインデックス列として使用されているので削除できません。"_s);
    EXPECT_EQ(cells.RowCount(), rows);
    // A column of the primary key only may go.
    int keyRow = 0;
    // The row must be in the key but not in the index, otherwise the index rule would refuse it
    // and the test would say nothing about key columns.
    for (int r = 1; r < g.TrailingRow() && !keyRow; ++r)
        if (g.IsPrimaryKeyRow(r) && !ix->Columns().Contains(g.RowAttribute(r)))
            keyRow = r;
    ASSERT_GT(keyRow, 0);
    msg.clear();
    EXPECT_TRUE(g.DeleteRow(keyRow, orders, &msg));
    EXPECT_EQ(cells.RowCount(), rows - 1);
    EXPECT_FALSE(g.DeleteRow(g.TrailingRow(), orders, &msg)) << "the trailing row stays";
}

// The trailing row takes no part in moves: row 3 of three cannot go down. MoveDown(1) turns A, B,
// C into B, A, C, and MoveUp(3) makes that B, C, A.
TEST_F(EntityRulesTest, RowMovesAndInsertLimits)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    Rows(g, {u"A"_s, u"B"_s, u"C"_s});
    EXPECT_FALSE(g.MoveUp(1));
    EXPECT_FALSE(g.MoveDown(3));
    EXPECT_FALSE(g.CanInsertRow(4)) << "not on the trailing row";
    EXPECT_TRUE(g.MoveDown(1));
    EXPECT_TRUE(g.MoveUp(3));
    QStringList order;
    for (int r = 1; r < g.TrailingRow(); ++r)
        order << cells.Cell(acLName, r);
    EXPECT_EQ(order, (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    ASSERT_TRUE(g.CanInsertRow(3));
    // The new row goes in front of row 3, so A moves on to row 4.
    cells.InsertRow(3);
    EXPECT_EQ(cells.Cell(acLName, 3), u""_s);
    EXPECT_EQ(cells.Cell(acLName, 4), u"A"_s);
}

// Find has three kinds of result: the row of a hit, 0 with a message when the search ran without
// one, and -1 without a message when there was nothing to search, as with an empty text or from
// the trailing row. Callers must tell 0 from -1.
TEST_F(EntityRulesTest, SearchDownUpAndMisses)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    Rows(g, {u"customer_id"_s, u"name"_s, u"customer_name"_s});
    QString msg;
    EXPECT_EQ(g.Find(u"CUSTOMER"_s, acPName, 1, TkrAttrGridRules::fmFirst, &msg), 1);
    // Row 1 also contains the text but is passed over: fmNext begins below the given row, while
    // fmFirst above accepts row 1 itself.
    EXPECT_EQ(g.Find(u"customer"_s, acLName, 1, TkrAttrGridRules::fmNext, &msg), 3) << "case ignored";
    EXPECT_EQ(g.Find(u"CUSTOMER"_s, acPName, 3, TkrAttrGridRules::fmPrevious, &msg), 1);
    EXPECT_EQ(g.Find(u"CUSTOMER"_s, acPName, 1, TkrAttrGridRules::fmPrevious, &msg), 0);
    EXPECT_EQ(msg, u"'CUSTOMER'　は見つかりませんでした。"_s);
    msg.clear();
    EXPECT_EQ(g.Find(u"X"_s, acPName, 4, TkrAttrGridRules::fmNext, &msg), -1) << "nothing from the trailing row";
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(g.Find(u""_s, acPName, 1, TkrAttrGridRules::fmFirst, &msg), -1);
}

TEST_F(EntityRulesTest, PasteOfThreeByTwoOnTheTrailingRow)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    g.FillLists();
    Rows(g, {u"A"_s});
    // Kept in a variable because the paste moves the trailing row: it starts at 2, the block fills
    // rows 2 to 4, and the new trailing row is 5.
    const int trailing = g.TrailingRow();
    // The block ends with a line break, which must not count as a fourth, empty row.
    const TAryAryStr block = ParseClipboardCells(u"名1\tN1\r\n名2\tN2\r\n名3\tN3\r\n"_s);
    g.Paste(acLName, trailing, block);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cells.Cell(acLName, trailing + i), u"名%1"_s.arg(i + 1));
        EXPECT_EQ(cells.Cell(acPName, trailing + i), u"N%1"_s.arg(i + 1));
        EXPECT_EQ(cells.Cell(acDataType, trailing + i), u""_s) << "a paste fills no default type";
    }
    EXPECT_EQ(g.TrailingRow(), trailing + 3);
    EXPECT_EQ(cells.Cell(acLName, g.TrailingRow()), u""_s);
    EXPECT_TRUE(g.Changed);
}

// ---- register ----

TkrAttrGridRules *LoadedGrid(TkrModelInstance *model, TkrAttrTable &cells, TkrEntityInstance *e)
{
    // The caller owns the grid and wraps it in a unique_ptr. The grid keeps a pointer to cells, so
    // the table has to be declared before the grid and outlive it. A null entity loads just the
    // trailing row.
    auto *g = new TkrAttrGridRules(model, &cells);
    cells.SetColCount(g->ColCount());
    g->FillLists();
    g->Load(e);
    return g;
}

TEST_F(EntityRulesTest, NewEntityOnASubModelGetsBoxesOnBothPagesAndNamedKeys)
{
    // The sub view is made active before the write, since that decides which view the returned box
    // belongs to. The main view gets a box of its own all the same.
    auto *sub = new TkrModelView(&doc);
    doc.SetActiveModelView(sub);
    TkrAttrTable cells;
    std::unique_ptr<TkrAttrGridRules> g(LoadedGrid(model, cells, nullptr));
    g->EditCell(acLName, 1, u"item_code"_s);
    g->EditCell(acPrimaryKey, 1, u"1"_s);
    g->EditCell(acLName, 2, u"item_name"_s);
    TkrEntityInput in;
    in.LogicalName = u"新規"_s;
    in.PhysicalName = u"T"_s;
    in.Attrs = g.get();
    ASSERT_TRUE(CheckEntityInput(*model, nullptr, in).Ok());
    TkrEntity *box = nullptr;
    // A null entity makes WriteEntity create one and return it; box is filled with the new box on
    // the active view.
    TkrEntityInstance *e = WriteEntity(doc, nullptr, &box, in);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(box->OwnerView(), sub);
    EXPECT_NE(e->FindDrawObject(doc.MainModel()), nullptr);
    EXPECT_NE(e->FindDrawObject(sub), nullptr);
    EXPECT_EQ(e->Name(), u"新規"_s);
    ASSERT_EQ(e->Attributes().Count(), 2);
    EXPECT_TRUE(e->Attributes().GetItem(0)->IsPrimaryKey());
    EXPECT_EQ(e->Attributes().GetItem(1)->ColumnName(), u"ITEM_NAME"_s);
    EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"PK_T"_s);
    EXPECT_TRUE(doc.Modified());

    // Two unnamed indexes: IX_T and IX_T2.
    for (int i = 0; i < 2; ++i) {
        // Nothing else here adds the index to the entity, yet it is found in Indexes() below: the
        // constructor enters it in the list.
        auto *ix = new TkrIndex(e, model->MaxID());
        ix->SetIndexType(itNonUnique);
        ix->Columns().Add(e->Attributes().GetItem(1));
        // Runs parallel to Columns(), one entry per column, so both are extended together.
        ix->IsDescending().append(u"0"_s);
    }
    NameEntityIndexes(*model, *e);
    EXPECT_EQ(e->Indexes().GetItem(1)->PhysicalName(), u"IX_T"_s);
    EXPECT_EQ(e->Indexes().GetItem(2)->PhysicalName(), u"IX_T2"_s);

    model->DBOption.DBType = dtMySQL;
    // The key is already called PK_T and is renamed all the same, because MySQL calls each primary
    // key PRIMARY. Ordinary indexes keep a name they have.
    NameEntityIndexes(*model, *e);
    EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"PRIMARY"_s);
    EXPECT_EQ(Entity(u"顧客"_s)->PrimaryKey()->PhysicalName(), u"PK_CUSTOMER"_s) << "only the entity's own";
}

TEST_F(EntityRulesTest, GeneratedIndexNamesAreFreeAcrossTheModel)
{
    // Another table already has an index named as this one would be.
    TkrEntityInstance *orders = Entity(u"注文"_s);
    TkrEntityInstance *product = Entity(u"商品"_s);
    // IX_ORDERS is what the new index on ORDERS would be called. The name is looked up across all
    // tables, so the next free one is IX_ORDERS2.
    product->Indexes().GetItem(1)->SetPhysicalName(u"IX_ORDERS"_s);
    auto *ix = new TkrIndex(orders, model->MaxID());
    ix->SetIndexType(itNonUnique);
    NameEntityIndexes(*model, *orders);
    EXPECT_EQ(ix->PhysicalName(), u"IX_ORDERS2"_s);
    EXPECT_EQ(orders->Indexes().GetItem(1)->PhysicalName(), u"IX_ORDERS_DATE"_s) << "named ones stay";
}

// Writing a key column with a changed type asks one question, and the answer decides only about
// the children: the key itself takes the new type either way.
TEST_F(EntityRulesTest, KeyTypeChangeAsksWhetherChildrenFollow)
{
    TkrEntityInstance *orders = Entity(u"注文"_s);
    TkrEntityInstance *item = Entity(u"注文明細"_s);
    TkrAttribute *key = orders->PrimaryKey()->Columns().GetItem(0);
    TkrAttribute *child = nullptr;
    // The child column is found by its foreign key item pointing at the very same attribute
    // object, not by an equal name.
    for (TkrAttribute *a : item->Attributes())
        if (a->FKItems().Count() > 0 && a->FKItems().GetAttr(0) == key)
            child = a;
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->Name(), key->Name());
    const QString before = child->DataType();
    // No comes first, since it leaves the child at its first type, which "before" holds. After a
    // Yes the child would have changed and the comparison would fail. The two passes use different
    // types so that the key really changes each time and the question is asked.
    for (int answer : {IDNO, IDYES}) {
        TkrAttrTable cells;
        // Loaded anew in each pass, so that the grid starts from the type the last pass wrote.
        std::unique_ptr<TkrAttrGridRules> g(LoadedGrid(model, cells, orders));
        const int row = int(orders->Attributes().IndexOf(key)) + 1;
        const QString type = answer == IDNO ? u"CHAR"_s : u"VARCHAR2"_s;
        g->EditCell(acDataType, row, type);
        // Entered after the type, because a type edit may empty the length, and VARCHAR2 without a
        // length is refused.
        g->EditCell(acLength, row, u"12"_s);
        TkrEntityInput in;
        in.LogicalName = orders->Name();
        in.PhysicalName = orders->PhysicalName();
        in.Attrs = g.get();
        krtest::MsgBoxScript boxes;
        // The scripted answer takes the place of the user's, and the recorder must stay in scope
        // while WriteEntity runs. Comparing the whole list of seen texts also shows that the
        // question comes only once.
        boxes.answers = {answer};
        ASSERT_TRUE(CheckEntityInput(*model, orders, in).Ok());
        WriteEntity(doc, orders, nullptr, in);
        ASSERT_EQ(boxes.seen, QStringList{u"主キー項目の情報を外部キー項目に反映させますか？"_s});
        EXPECT_EQ(key->DataType(), type);
        EXPECT_EQ(child->DataType(), answer == IDYES ? type : before);
    }
}

TEST_F(EntityRulesTest, RenameOfATableWithTriggersShowsTheNoticeExceptOnPostgreSQL)
{
    TkrEntityInstance *orders = Entity(u"注文"_s);
    new TkrTrigger(orders, model->MaxID());
    for (TkrDatabaseType db : {dtOracle, dtPostgreSQL}) {
        model->DBOption.DBType = db;
        TkrEntityInput in;
        in.LogicalName = orders->Name();
        // Each pass adds another X to the name the last pass wrote, so both are real renames:
        // ORDERSX, then ORDERSXX.
        in.PhysicalName = orders->PhysicalName() + u"X"_s;
        // The attribute page is not the one written, so no grid is handed over.
        in.Page = epDefine;
        krtest::MsgBoxScript boxes;
        WriteEntity(doc, orders, nullptr, in);
        if (db == dtPostgreSQL)
            EXPECT_TRUE(boxes.seen.isEmpty());
        else
            EXPECT_EQ(boxes.seen, QStringList{u"スキーマまたはテーブル名が変更されています。\nトリガーソース内の記述をご確認ください。"_s});
    }
}

// Moves and deletes rows in the grid, then checks that WriteEntity brings the entity's attributes
// to the same number and order.
TEST_F(EntityRulesTest, RemovedRowsLeaveTheModelAndRowOrderIsKept)
{
    TkrEntityInstance *product = Entity(u"商品"_s);
    TkrAttrTable cells;
    std::unique_ptr<TkrAttrGridRules> g(LoadedGrid(model, cells, product));
    const int n = int(product->Attributes().Count());
    ASSERT_GE(n, 2);
    const TkrAttribute *last = product->Attributes().GetItem(n - 1);
    // Copied as text, since the attribute itself may be deleted by the write.
    const QString lastName = last->Name();
    ASSERT_TRUE(g->MoveUp(n));
    int keep = 0;
    QString msg;
    // Some rows may be refused as foreign keys or index columns, so it tries from the bottom up
    // until one goes. Despite its name, "keep" holds the number of the deleted row.
    for (int r = n; r >= 1 && !keep; --r)
        if (g->DeleteRow(r, product, &msg))
            keep = r;
    ASSERT_GT(keep, 0);
    TkrEntityInput in;
    in.LogicalName = product->Name();
    in.PhysicalName = product->PhysicalName();
    in.Attrs = g.get();
    WriteEntity(doc, product, nullptr, in);
    ASSERT_EQ(product->Attributes().Count(), n - 1);
    for (int r = 1; r < g->TrailingRow(); ++r)
        EXPECT_EQ(product->Attributes().GetItem(r - 1)->Name(), cells.Cell(acLName, r));
    // MoveUp put the former last attribute into row n - 1. It may be missing only if that was the
    // row deleted; in every other case it must still be there.
    EXPECT_TRUE(product->Attributes().FindLName(lastName, true) != nullptr || keep == n - 1);
}

TEST_F(EntityRulesTest, DefinitionPageSetsShowTypeOfEveryAttribute)
{
    TkrEntityInstance *product = Entity(u"商品"_s);
    TkrEntityInput in;
    in.LogicalName = product->Name();
    in.PhysicalName = product->PhysicalName();
    in.Page = epDefine;
    // The number 1 becomes stLogical, for the entity and for each of its attributes, although no
    // attribute grid is passed in.
    in.ShowType = 1;
    in.Definition = u"説明"_s;
    WriteEntity(doc, product, nullptr, in);
    EXPECT_EQ(product->ShowType(), stLogical);
    EXPECT_EQ(product->Definition(), u"説明"_s);
    for (TkrAttribute *a : product->Attributes())
        EXPECT_EQ(a->ColumnType(), stLogical);
}

} // namespace

// A key column added to a parent reaches its children; their boxes grow to
// show it, as the parent's own box does.
TEST_F(EntityRulesTest, ChildBoxesGrowWithTheKeyColumnsTheyReceive)
{
    // Switched on for this test, as SetUp does not set it; TearDown restores it with the rest of
    // gOption.
    gOption.AutoResize = true;
    TkrEntityInstance *product = Entity(u"商品"_s);
    TkrEntityInstance *item = Entity(u"注文明細"_s);
    // value(0) gives null on an empty list and the cast keeps null, so an entity without a box
    // yields -1. The ASSERT on "before" then stops the test instead of comparing two missing
    // boxes.
    auto heightOf = [](TkrEntityInstance *e) {
        const auto *box = dynamic_cast<TkrRectObject *>(e->DrawObjects().value(0));
        return box ? box->Height() : -1;
    };
    const int before = heightOf(item);
    ASSERT_GT(before, 0);
    const qsizetype columns = item->Attributes().Count();
    TkrAttrTable cells;
    std::unique_ptr<TkrAttrGridRules> g(LoadedGrid(model, cells, product));
    // Must be read before the name is entered: that edit opens a new trailing row, and the key
    // tick below would land there if the row were asked for again.
    const int row = g->TrailingRow();
    g->EditCell(acLName, row, u"価格"_s);
    g->EditCell(acPrimaryKey, row, u"1"_s);
    TkrEntityInput in;
    in.LogicalName = product->Name();
    in.PhysicalName = product->PhysicalName();
    in.Attrs = g.get();
    krtest::MsgBoxScript boxes;
    // The answer is at hand in case the write asks about the children; whether it asks is not
    // checked here.
    boxes.answers = {IDYES};
    ASSERT_TRUE(CheckEntityInput(*model, product, in).Ok());
    WriteEntity(doc, product, nullptr, in);
    // Comes before the height check, so that a child that received no column is reported as such
    // and not as a box that failed to grow.
    ASSERT_EQ(item->Attributes().Count(), columns + 1) << "the child received the key column";
    EXPECT_GT(heightOf(item), before);
}
