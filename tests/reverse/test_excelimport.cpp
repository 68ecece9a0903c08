// The workbook import without its window: the sheet readers by the shipped
// templates, the rules of adding to a model, the run's end and its refusals.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "diagram/entitybox.h"
#include "diagram/geometry.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/textmetrics.h"
#include "forward/ddltestmodel.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/index.h"
#include "model/nametable.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"
#include "reverse/exceltest.h"
#include "reverse/keptboxtest.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using xlt::ByPName;
using xlt::Cell;
using xlt::EntitySheet;
using xlt::IndexSheet;
using xlt::ViewSheet;

namespace {

// Joins the column names of the primary key in the key's own order, which can differ from the
// order in the table. The key is dereferenced unchecked, so the entity must have one.
QString Keys(const TkrEntityInstance *e)
{
    QStringList out;
    for (const TkrAttribute *a : e->PrimaryKey()->Columns())
        out << a->ColumnName();
    return out.join(u',');
}

// Joins the columns whose attribute is marked as key, in table order. Read beside Keys it shows
// whether the key index and the attribute flags agree: a key on B then A gives "B,A" from Keys and
// "A,B" from here.
QString Flags(const TkrEntityInstance *e)
{
    QStringList out;
    for (const TkrAttribute *a : e->Attributes())
        if (a->IsPrimaryKey())
            out << a->ColumnName();
    return out.join(u',');
}

// gtest builds a new fixture for each test, so a table made in one test is not there in the next.
// Tests that loop over cases mostly build a model inside the loop for the same reason: names left
// by one case would be numbered or refused in the following one.
class ExcelImportTest : public xlt::ExcelImportBase
{
protected:
    // The model for tests that need no particular start. Tests whose types or quoting depend on
    // the target, or which need tables there beforehand, mostly build their own TestModel instead.
    TestModel m{dtPostgreSQL};
};

// Follows one sheet through the reader from the header cells to the log. Three records cover a key
// column, a NOT NULL column and a column without a logical name.
TEST_F(ExcelImportTest, EntitySheetGivesNamesColumnsAndKeys)
{
    TkrExcelImportOptions o = Options();
    // A record lists logical name, column name, type, length, scale, NOT NULL mark, key mark,
    // default and definition. They land in sheet columns 2 to 10 and the first record in row 8,
    // which is how the row and column numbers in the messages of later tests come about.
    o.EntityFiles << Book({EntitySheet(u"顧客"_s, u"CUSTOMER"_s,
                                       {{u"顧客ID"_s, u"CUSTOMER_ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1},
                                        {u"氏名 (FK)"_s, u"FULL_NAME"_s, u"varchar"_s, 40, {}, u"not null"_s},
                                        {{}, u"RATE"_s, u"numeric"_s, 10.0, 2, u"N"_s, {}, 0, u"率"_s}},
                                       u"sales"_s)});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    // ASSERT leaves the test at once, so a failed read does not go on to take the first element of
    // an empty list below.
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
    ASSERT_EQ(r.NewEntities.size(), 1);
    const TkrEntityInstance *e = r.NewEntities.first();
    EXPECT_EQ(e->Name(), u"顧客"_s);
    EXPECT_EQ(e->PhysicalName(), u"CUSTOMER"_s);
    EXPECT_EQ(e->Schema(), u"sales"_s);
    // The count is checked first because the next lines index the attributes directly.
    ASSERT_EQ(e->Attributes().Count(), 3);
    const TkrAttribute *name = e->Attributes()[1];
    EXPECT_EQ(name->Name(), u"氏名 (FK)"_s); // only the (FK) item strips the mark
    EXPECT_TRUE(name->NotNull());
    // A varchar of 40: the cell's number becomes the length and the type text keeps no
    // parentheses.
    EXPECT_EQ(name->DataLength(), 40);
    const TkrAttribute *rate = e->Attributes()[2];
    EXPECT_EQ(rate->Name(), u"RATE"_s); // from the column name
    // The cell holds the floating value 10.0, as spreadsheets store numbers. It has to arrive as
    // the integer 10 and not be turned down as a fraction.
    EXPECT_EQ(rate->DataLength(), 10);
    EXPECT_EQ(rate->DataScale(), 2);
    // An "N" in the NOT NULL column counts as no mark, although the cell is filled.
    EXPECT_FALSE(rate->NotNull());
    // A default of 0 is a value. Were it taken for an empty cell, the column would lose its
    // default, so the text "0" is expected.
    EXPECT_EQ(rate->DefaultValue(), u"0"_s);
    EXPECT_EQ(rate->Definition(), u"率"_s);
    EXPECT_EQ(Keys(e), u"CUSTOMER_ID"_s);
    // The log is compared whole, so an additional warning line, a missing one or another order
    // fails here. It starts with an empty entry before the workbook's heading.
    EXPECT_EQ(r.Log, (QStringList{QString(), u"EXCEL取込 [ %1 ]"_s.arg(o.EntityFiles[0]),
                                  u"テーブル情報を読込中..."_s, u"《正常終了》"_s}));
    EXPECT_EQ(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    // One flag per workbook that was begun, in the order of the list given.
    EXPECT_EQ(r.EntityFilesCompleted, QList<bool>{true});
}

// A cell holding a character a model file cannot hold loses it; the sheet
// names the character and the run counts it.
TEST_F(ExcelImportTest, ACharacterTheModelCannotHoldIsNamedAndCounted)
{
    // The definition cell holds an escape character between two letters. The text around it must
    // come through joined.
    TkrExcelImportOptions o = Options();
    o.EntityFiles << Book({EntitySheet(u"顧客"_s, u"CUSTOMER"_s,
                                       {{{}, u"RATE"_s, u"numeric"_s, 10.0, 2, u"N"_s, {}, 0,
                                         QString(u"率"_s + QChar(0x1b) + u"だ"_s)}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    // Dropping a character is a loss and not an error: ErrorCount stays 0, the sheet is imported,
    // and PassedOver is what keeps the run from ending with the plain message.
    EXPECT_EQ(r.PassedOver, 1) << r.Log.join(u'\n').toStdString();
    ASSERT_EQ(r.NewEntities.size(), 1);
    EXPECT_EQ(r.NewEntities.first()->Attributes()[0]->Definition(), u"率だ"_s);
    // Filters by the tail of the line, so the cell position in front of it need not be spelled
    // out. One hit means one line for the cell.
    const QStringList named = r.Log.filter(u"]: モデルに保存できない文字 U+001B を除いて読みました。"_s);
    ASSERT_EQ(named.size(), 1) << r.Log.join(u'\n').toStdString();
    EXPECT_TRUE(named.first().startsWith(u"シート[ "_s)) << named.first().toStdString();
    EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
}

// Key and NOT NULL marks as users write them. "0" is the usual "no key".
TEST_F(ExcelImportTest, KeyAndNotNullMarks)
{
    // One cell of the key column and whether the attribute must end up in the key.
    struct Case
    {
        QVariant mark;
        bool key;
    };
    // Numbers other than zero, "1", "YES" in either case and "PK1" make a key. A circle, a boolean
    // true and "Y" do not, though "Y" is a valid mark in the NOT NULL column.
    const Case keys[] = {{1, true},       {2.0, true},      {u"1"_s, true},      {0, false},
                         {u"0"_s, false}, {u"YES"_s, true}, {u"yes"_s, true},    {u"PK1"_s, true},
                         {u"○"_s, false}, {u"Y"_s, false},  {QVariant(), false}, {true, false}};
    // One cell of the NOT NULL column and the expected setting.
    struct NullCase
    {
        QVariant mark;
        bool notNull;
    };
    // "NOT NULL" is accepted in mixed case, but the short mark must be a capital "Y": the small
    // "y" gives false. The number 1, a key mark next door, means nothing here.
    const NullCase nulls[] = {
        {u"Y"_s, true},  {u"NOT NULL"_s, true}, {u"Not Null"_s, true}, {u"NULL"_s, false},
        {u"N"_s, false}, {u"y"_s, false},       {QVariant(), false},   {1, false}};
    QList<QVariantList> rows;
    // The names are numbered by the rows so far, so they stay unique over both loops: the twelve
    // key cases become K0 to K11 and the eight NOT NULL cases N12 to N19.
    for (const Case &c : keys)
        rows << QVariantList{{}, u"K%1"_s.arg(rows.size()), u"integer"_s, {}, {}, {}, c.mark};
    // These rows end at the NOT NULL cell and carry no key mark, so a key cannot be what sets the
    // flag.
    for (const NullCase &c : nulls)
        rows << QVariantList{{}, u"N%1"_s.arg(rows.size()), u"integer"_s, {}, {}, c.mark};
    TkrExcelImportOptions o = Options();
    o.EntityFiles << Book({EntitySheet(u"印"_s, u"MARKS"_s, rows)});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    ASSERT_EQ(r.NewEntities.size(), 1) << r.Log.join(u'\n').toStdString();
    const TkrEntityInstance *e = r.NewEntities.first();
    // The index runs on through both loops because the attributes keep the sheet's order:
    // attribute 12 is the first NOT NULL case. Adding a case to either array needs no change here.
    int i = 0;
    for (const Case &c : keys) {
        EXPECT_EQ(e->Attributes()[i]->IsPrimaryKey(), c.key) << c.mark.toString().toStdString();
        ++i;
    }
    for (const NullCase &c : nulls) {
        EXPECT_EQ(e->Attributes()[i]->NotNull(), c.notNull) << c.mark.toString().toStdString();
        ++i;
    }
}

// Two sheets with the same logical and physical name in one run. Neither may overwrite the other,
// so the second is numbered in both names.
TEST_F(ExcelImportTest, SameTableTwiceInANewModelIsNumbered)
{
    TkrExcelImportOptions o = Options();
    const QList<QVariantList> rows{{{}, u"ID"_s, u"integer"_s}};
    o.EntityFiles << Book({EntitySheet(u"表"_s, u"T"_s, rows), EntitySheet(u"表"_s, u"T"_s, rows)});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    // Both sheets must have given a table before the second is looked at by index.
    ASSERT_EQ(r.NewEntities.size(), 2);
    EXPECT_EQ(r.NewEntities[0]->PhysicalName(), u"T"_s);
    EXPECT_EQ(r.NewEntities[1]->PhysicalName(), u"T1"_s);
    EXPECT_EQ(r.NewEntities[1]->Name(), u"表1"_s);
    // The numbering was silent; the log names each rename and the run counts it.
    EXPECT_EQ(r.PassedOver, 2) << r.Log.join(u'\n').toStdString();
    // Physical and logical name are renamed separately, so there are two lines and PassedOver is 2
    // for the one table.
    const QString log = r.Log.join(u'\n');
    EXPECT_TRUE(log.contains(u"エンティティの物理名「T」は既に使われているため、「T1」として取り込みました。"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"エンティティの論理名「表」は既に使われているため、「表1」として取り込みました。"_s)) << log.toStdString();
}

// Physical names collide between tables without regard to case, and between a table and a view.
// The logical names differ throughout, so each collision is counted once.
TEST_F(ExcelImportTest, NamesTakenByAnotherSheetAreNamedInTheLog)
{
    TkrExcelImportOptions o = Options();
    const QList<QVariantList> rows{{{}, u"ID"_s, u"integer"_s}};
    o.EntityFiles << Book({EntitySheet(u"A"_s, u"DUP"_s, rows), EntitySheet(u"B"_s, u"DUP"_s, rows),
                           EntitySheet(u"C"_s, u"dup"_s, rows)});
    // The view is called DUP like the first table. Tables and views share one set of physical
    // names.
    o.ViewFiles << Book({ViewSheet(u"V"_s, u"DUP"_s, {{u"ID"_s, u"DUP.ID"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    ASSERT_EQ(r.NewEntities.size(), 3);
    EXPECT_EQ(r.NewEntities[1]->PhysicalName(), u"DUP1"_s);
    // The third sheet's "dup" collides with "DUP"; the number 1 is already used by DUP1, so it
    // becomes dup2. The sheet's own spelling stays in front of the number.
    EXPECT_EQ(r.NewEntities[2]->PhysicalName(), u"dup2"_s);
    const QString log = r.Log.join(u'\n');
    EXPECT_TRUE(log.contains(u"「DUP」は既に使われているため、「DUP1」として取り込みました。"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"「dup」は既に使われているため、「dup2」として取り込みました。"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"ビューの物理名「DUP」は既に使われているため"_s)) << log.toStdString();
    // Two renamed tables and one renamed view.
    EXPECT_EQ(r.PassedOver, 3) << log.toStdString();
    // A result that was never run gives the plain end message, which serves as the yardstick.
    EXPECT_NE(r.EndMessage(), TkrExcelImportResult().EndMessage());
}

// Adding to a model: a table already there is the one of the same schema
// and physical name; a namesake elsewhere is no reason to drop a sheet, and
// a sheet left out is named in the log.
TEST_F(ExcelImportTest, AddRulesBySchemaAndPhysicalName)
{
    // One sheet added to a model of three tables: CUSTOMER, ITEM and SHOP, all without a schema.
    struct Case
    {
        const char *what;
        QString table;   // of the sheet
        QString schema;  // of the sheet
        QString logical; // of the sheet
        bool replace;
        int entities;     // in the model afterwards
        QString physical; // of the sheet's table, empty: not imported
        bool oldKept;     // the table there before stays
        int passedOver;
    };
    // The count tells the outcomes apart. A refused sheet leaves 3 tables; a replacement also
    // leaves 3, but with the old one gone; a sheet that meets no table of its schema and physical
    // name makes 4. CUSTOMER in schema "crm" is such a new table. The last case uses a physical
    // name equal to the logical name of SHOP, which is no collision, so nothing is counted.
    const Case cases[] = {
        {"same place, no replace", u"CUSTOMER"_s, u""_s, u"得意先"_s, false, 3, QString(), true, 1},
        {"same place, other case, no replace", u"customer"_s, u""_s, u"得意先"_s, false, 3, QString(), true,
         1},
        {"same place, replace", u"CUSTOMER"_s, u""_s, u"得意先"_s, true, 3, u"CUSTOMER"_s, false, 0},
        {"other schema", u"CUSTOMER"_s, u"crm"_s, u"得意先"_s, false, 4, u"CUSTOMER"_s, true, 0},
        // The logical name is numbered, and the log says so.
        {"logical name of another table", u"CLIENT"_s, u""_s, u"商品"_s, false, 4, u"CLIENT"_s, true, 1},
        {"physical name is a logical name elsewhere", u"店"_s, u""_s, u"店舗"_s, false, 4, u"店"_s, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel t(dtPostgreSQL);
        // Kept to learn its ID before the run. In the replace case the run takes this table out of
        // the model.
        TkrEntityInstance *old = t.Table(u"CUSTOMER"_s, u"顧客"_s).Col(u"ID"_s, u"integer"_s).Key().Get();
        t.Table(u"ITEM"_s, u"商品"_s).Col(u"ID"_s, u"integer"_s).Key();
        t.Table(u"SHOP"_s, u"店"_s).Col(u"ID"_s, u"integer"_s).Key();
        TkrExcelImportOptions o = Options();
        // AddReverse adds to the tables already there instead of starting over. AddRevReplace
        // decides what happens on a match: false leaves the sheet out, true makes the table again.
        o.Choices.AddReverse = true;
        o.Choices.AddRevReplace = c.replace;
        o.EntityFiles << Book({EntitySheet(c.logical, c.table, {{{}, u"CODE"_s, u"integer"_s}}, c.schema)});
        // Read before the run, because the pointer may no longer be used once the table has been
        // replaced.
        const qint64 oldID = old->ID();
        const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
        EXPECT_EQ(r.ErrorCount, 0);
        EXPECT_EQ(t->Entities().Count(), c.entities);
        EXPECT_EQ(r.PassedOver, c.passedOver) << r.Log.join(u'\n').toStdString();
        // Looks the old table up by its ID. A new table of the same name has another ID, so a
        // replacement is not mistaken for the old one.
        EXPECT_EQ(t->FindID<TkrEntityInstance>(oldID) != nullptr, c.oldKept);
        // An empty physical name in the case means that the sheet had to be left out, which must
        // show in the log and in the end message.
        if (c.physical.isEmpty()) {
            EXPECT_TRUE(r.NewEntities.isEmpty());
            EXPECT_TRUE(r.Log.join(u'\n').contains(u"は既に存在するため取り込みませんでした。"_s));
            EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
        } else {
            ASSERT_EQ(r.NewEntities.size(), 1);
            EXPECT_EQ(r.NewEntities[0]->PhysicalName(), c.physical);
            EXPECT_EQ(r.NewEntities[0]->Schema(), c.schema);
        }
    }
}

// Re-creating entities from their sheets: the relationships whose key
// columns are there after it stand again (with their names and actions), the
// child's columns stay when only the parent is re-created, and whatever went
// (a relationship, an index, the SQL before the table) is named and counted.
TEST_F(ExcelImportTest, ReplacingKeepsRelationshipsWhoseColumnsStayAndNamesTheRest)
{
    // The rows are shared by the cases, so that the cases differ in which sheets are given and in
    // the parent's key column.
    const QVariantList customerId{u"顧客ID"_s, u"CUSTOMER_ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1};
    // A key on another column. With this row in place of the one above, CUSTOMER has no
    // CUSTOMER_ID after the run, and the relationship from it has nothing to stand on.
    const QVariantList code{u"コード"_s, u"CODE"_s, u"integer"_s, {}, {}, u"Y"_s, 1};
    const QVariantList name{u"顧客名"_s, u"CUSTOMER_NAME"_s, u"varchar"_s, 40};
    // One choice of sheets for the same starting model, with what must be left of relationships,
    // columns and losses.
    struct Case
    {
        const char *what;
        QList<xlt::Sheet> sheets;
        QStringList relations; // parent->child:name [child=parent] on delete
        QStringList orderColumns;
        int passedOver;
    };
    // With only the parent re-created, four of the six losses remain, as the SHOP relationship and
    // the ORDERS key are not touched. With the parent's key changed, the lost CUSTOMER
    // relationship makes it five. The number at the end of a relation is its delete action: 1 for
    // the cascade set below, 0 for the default.
    const Case cases[] = {
        {"both re-created",
         {EntitySheet(u"顧客"_s, u"CUSTOMER"_s, {customerId, name}),
          EntitySheet(u"受注"_s, u"ORDERS"_s,
                      {{u"受注ID"_s, u"ORDER_ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1},
                       {u"顧客ID"_s, u"CUSTOMER_ID"_s, u"integer"_s}})},
         {u"CUSTOMER->ORDERS:FK_ORDERS_CUSTOMER [CUSTOMER_ID=CUSTOMER_ID] 1"_s},
         {u"ORDER_ID"_s, u"CUSTOMER_ID"_s},
         6}, // the index, the SQL, the estimate, the migration source, the shop's relationship and the
             // orders' key name
        {"the parent re-created",
         {EntitySheet(u"顧客"_s, u"CUSTOMER"_s, {customerId, name})},
         {u"CUSTOMER->ORDERS:FK_ORDERS_CUSTOMER [CUSTOMER_ID=CUSTOMER_ID] 1"_s,
          u"SHOP->ORDERS:FK_ORDERS_SHOP [SHOP_ID=SHOP_ID] 0"_s},
         {u"ORDER_ID"_s, u"CUSTOMER_ID"_s, u"SHOP_ID"_s},
         4},
        {"the parent's key changed",
         {EntitySheet(u"顧客"_s, u"CUSTOMER"_s, {code, name})},
         {u"SHOP->ORDERS:FK_ORDERS_SHOP [SHOP_ID=SHOP_ID] 0"_s},
         {u"ORDER_ID"_s, u"CUSTOMER_ID"_s, u"SHOP_ID"_s},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel t(dtPostgreSQL);
        // CUSTOMER gets one of each thing that a sheet cannot bring back: an index, SQL before its
        // DDL, an estimate and a migration source.
        TkrEntityInstance *customer = t.Table(u"CUSTOMER"_s, u"顧客"_s)
                                          .Col(u"CUSTOMER_ID"_s, u"integer"_s)
                                          .Key()
                                          .Col(u"CUSTOMER_NAME"_s, u"varchar"_s, 40)
                                          .Index(u"IX_CUSTOMER_NAME"_s, {u"CUSTOMER_NAME"_s})
                                          .Get();
        customer->SetPreSQL(u"-- 顧客の前に"_s);
        // Settings no sheet carries.
        customer->SetEstInit(1000);
        customer->SetMigTableName(u"OLD_CUSTOMER"_s);
        TkrEntityInstance *shop = t.Table(u"SHOP"_s, u"店"_s).Col(u"SHOP_ID"_s, u"integer"_s).Key().Get();
        TkrEntityInstance *orders =
            t.Table(u"ORDERS"_s, u"受注"_s).Col(u"ORDER_ID"_s, u"integer"_s).Key().Get();
        // ORDERS was built with ORDER_ID alone. Relating it to the two parents gives it
        // CUSTOMER_ID and then SHOP_ID, the order the expected column lists show.
        t.Relate(customer, orders, rtNonIdentifying, u"FK_ORDERS_CUSTOMER"_s, raCascade);
        t.Relate(shop, orders, rtNonIdentifying, u"FK_ORDERS_SHOP"_s);
        TkrExcelImportOptions o = Options();
        o.Choices.AddReverse = true;
        o.Choices.AddRevReplace = true;
        o.EntityFiles << Book(c.sheets);
        // Runs on the model built in this pass, so the losses counted belong to this case alone.
        const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
        const std::string log = r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.ErrorCount, 0) << log;
        EXPECT_EQ(r.PassedOver, c.passedOver) << log;
        EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
        // CUSTOMER is re-created in all three cases, so both lines are expected each time,
        // whatever happens to ORDERS.
        for (const QString &what : {u"見積りの件数"_s, u"データ移行の移行元テーブル名"_s})
            EXPECT_TRUE(
                r.Log.contains(u"エンティティ[ CUSTOMER ] は再作成したため、%1を削除しました。"_s.arg(what)))
                << log;
        // Each relationship is written as one line of text: its ends, name, column pairs and
        // delete action. A wrong pair or a lost action then shows as a plain difference.
        QStringList relations;
        for (const TkrRelationInstance *rel : t->Relations())
            relations << rel->ParentEntity()->PhysicalName() + u"->"_s + rel->ChildEntity()->PhysicalName() +
                             u':' + rel->PhysicalName() + u" ["_s + krtest::ColumnPairs(rel).join(u',') +
                             u"] "_s + QString::number(int(rel->ParentDelete()));
        // Sorted, so the order in which relationships are put back does not matter.
        relations.sort();
        EXPECT_EQ(relations.join(u'\n').toStdString(), c.relations.join(u'\n').toStdString()) << log;
        // Not sorted, unlike the relations: the child's columns must keep their order. In the
        // first case ORDERS has lost SHOP_ID because its sheet does not list it.
        QStringList columns;
        for (const TkrAttribute *a : ByPName(t->Entities(), u"ORDERS"_s)->Attributes())
            columns << a->ColumnName();
        EXPECT_EQ(columns, c.orderColumns) << log;
    }
}

// Tables made again from their sheets stand where they stood, as they
// looked, on every page that showed them, with the line of the relationship
// they keep; a page that did not show one gets no box of it. The views that
// read them read the new ones.
TEST_F(ExcelImportTest, ReplacedTablesKeepTheirBoxesAndTheirViews)
{
    // Works on a copy in the test's own folder, so the shared fixture is left as it is.
    const QString file = dir.filePath(u"sales.zev"_s);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &root = *doc.Instance();
    TkrModelView *main = doc.MainModel();
    // The main page is used below without further checks.
    ASSERT_NE(main, nullptr);
    TkrEntityInstance *customer = ByPName(root.Entities(), u"CUSTOMER"_s);
    TkrEntityInstance *orders = ByPName(root.Entities(), u"ORDERS"_s);
    // A second page, which shows both tables with a known position and colour.
    auto *sub = new TkrModelView(&doc);
    sub->SetCaption(u"受注"_s);
    auto *box = new TkrEntity(sub, customer);
    box->SetOrgRect(Bounds(400, 300, 150, 90));
    // The brush is copied, changed and set back. The green lets the test tell a kept box from one
    // made anew with the standard look.
    TkrBrush green = box->Brush();
    green.Color = 0x00FF00;
    box->SetBrush(green);
    (new TkrEntity(sub, orders))->SetOrgRect(Bounds(400, 600, 150, 90));
    // Draws the lines between the objects on the page. Both boxes must be there first, as a line
    // needs its two ends.
    AddMissingLines(sub, ShownObjects(sub));
    // A third page that shows neither table. It must still show neither after the run.
    auto *other = new TkrModelView(&doc);
    other->SetCaption(u"商品"_s);
    new TkrEntity(other, ByPName(root.Entities(), u"PRODUCT"_s));

    // Finds a relationship's line on a page by physical name. A page's list can hold other kinds
    // of lines, hence the cast. The name is compared and not the pointer, since the relationship
    // may have been made again.
    auto lineOf = [](const TkrModelView *page, const QString &name) {
        for (const TkrLineObject *l : page->LItems())
            if (auto *r = dynamic_cast<const TkrRelation *>(l); r && r->Instance()->PhysicalName() == name)
                return true;
        return false;
    };
    // The main page's rectangles come from the fixture, so they are noted before the run.
    // Afterwards these entity pointers no longer stand for the tables in the model.
    const TRect mainCustomer = krtest::BoxOf(customer, main)->OrgRect();
    const TRect mainOrders = krtest::BoxOf(orders, main)->OrgRect();
    // Makes sure the line was there before, or finding it afterwards would say nothing about
    // keeping it.
    ASSERT_TRUE(lineOf(sub, u"FK_ORDERS_CUSTOMER"_s));

    TkrExcelImportOptions o = Options();
    // Starts from the options stored in the loaded model and changes just the two that make the
    // run add and replace.
    o.Choices = root.DBOption;
    o.Choices.AddReverse = true;
    o.Choices.AddRevReplace = true;
    o.EntityFiles << Book(
        {EntitySheet(u"顧客"_s, u"CUSTOMER"_s,
                     {{u"顧客ID"_s, u"CUSTOMER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                      {u"顧客名"_s, u"CUSTOMER_NAME"_s, u"VARCHAR2"_s, 100, {}, u"Y"_s}}),
         EntitySheet(u"注文"_s, u"ORDERS"_s,
                     {{u"注文ID"_s, u"ORDER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                      {u"注文した顧客の顧客番号"_s, u"CUSTOMER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s},
                      {u"注文日"_s, u"ORDER_DATE"_s, u"DATE"_s, {}, {}, u"Y"_s},
                      {u"備考"_s, u"NOTE"_s, u"VARCHAR2"_s, 200}})});
    const TkrExcelImportResult r = RunExcelImport(root, o);
    const std::string log = r.Log.join(u'\n').toStdString();
    ASSERT_EQ(r.ErrorCount, 0) << log;
    // Both tables were made again, so they are looked up anew. The old pointers must not be used
    // from here on.
    customer = ByPName(root.Entities(), u"CUSTOMER"_s);
    orders = ByPName(root.Entities(), u"ORDERS"_s);
    ASSERT_EQ(r.NewEntities.size(), 2) << log;
    // Shows that the tables found are the ones this run made. Had the old ones been left alone,
    // the box checks below would pass without proving anything.
    ASSERT_TRUE(r.NewEntities.contains(customer) && r.NewEntities.contains(orders)) << log;

    // The four boxes to check: two tables on two pages, with the rectangle each had before the
    // run.
    const struct
    {
        const TkrModelObject *object;
        const TkrModelView *page;
        TRect was;
    } stood[] = {{customer, main, mainCustomer},
                 {orders, main, mainOrders},
                 {customer, sub, Bounds(400, 300, 150, 90)},
                 {orders, sub, Bounds(400, 600, 150, 90)}};
    // Sized for what they show once the run is over, the key columns of
    // the relationships they keep included.
    for (const auto &s : stood)
        krtest::ExpectBoxWhereItStood(s.object, s.page, s.was, log);
    // The fill colour set on the old box is on the box of the new table too.
    EXPECT_EQ(krtest::BoxOf(customer, sub)->Brush().Color, green.Color);
    EXPECT_TRUE(lineOf(sub, u"FK_ORDERS_CUSTOMER"_s)) << log;
    // Looks for the new tables on the page that showed only PRODUCT; a null box is the wanted
    // answer.
    EXPECT_EQ(krtest::BoxOf(customer, other), nullptr);
    EXPECT_EQ(krtest::BoxOf(orders, other), nullptr);

    // The view reads both tables. Its references must now point to the new objects, in the same
    // order, and not have fallen back to names as text.
    const TkrViewInstance *counts = ByPName(root.Views(), u"V_CUSTOMER_ORDERS"_s);
    ASSERT_EQ(counts->Tables().Count(), 2);
    EXPECT_EQ(counts->Tables().GetTable(0), customer);
    EXPECT_EQ(counts->Tables().GetTable(1), orders);
    EXPECT_EQ(counts->Tables().GetSubQuery(0), QString());
}

// A reserved table or column name is taken as written, as a script or a
// database read takes it: a model may hold such a table, and its documents
// must bring it back. Adding with replace replaces the table of that name.
TEST_F(ExcelImportTest, ReservedNamesAreTakenAsWritten)
{
    // One reserved word as table or column name, once with a plain run and once added over a table
    // of that name.
    struct Case
    {
        const char *what;
        QString table;
        QString column;
        bool add;
    };
    const Case cases[] = {
        {"table", u"ORDER"_s, u"ID"_s, false},
        {"table, adding with replace", u"ORDER"_s, u"ID"_s, true},
        {"column", u"ORDERS"_s, u"SELECT"_s, false},
        {"column, adding with replace", u"ORDERS"_s, u"SELECT"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel t(dtPostgreSQL);
        // An unrelated table that stays in both kinds of run. With the sheet's table it makes the
        // two entities expected below, whether the sheet's table is new or takes the place of an
        // old one.
        t.Table(u"OTHER"_s, u"他"_s).Col(u"ID"_s, u"integer"_s).Key();
        // The table to be replaced is there only in the adding cases. Its logical name differs
        // from the sheet's, so the name check below shows which of the two is left.
        if (c.add)
            t.Table(c.table, u"旧"_s).Col(u"ID"_s, u"integer"_s).Key();
        TkrExcelImportOptions o = Options();
        o.Choices.AddReverse = c.add;
        o.Choices.AddRevReplace = c.add;
        o.EntityFiles << Book(
            {EntitySheet(u"注文"_s, c.table, {{{}, u"ID"_s, u"integer"_s}, {{}, c.column, u"integer"_s}})});
        const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
        const std::string log = r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.ErrorCount, 0) << log;
        // No row of the log is marked as an error, so the name was not merely accepted after a
        // complaint.
        EXPECT_TRUE(r.ErrorRows.isEmpty()) << log;
        ASSERT_EQ(r.NewEntities.size(), 1) << log;
        EXPECT_EQ(t->Entities().Count(), 2) << log;
        const TkrEntityInstance *e = ByPName(t->Entities(), c.table);
        ASSERT_NE(e, nullptr);
        // The table found by name is the one this run made.
        EXPECT_EQ(e, r.NewEntities.first());
        EXPECT_EQ(e->Name(), u"注文"_s);
        QStringList columns;
        for (const TkrAttribute *a : e->Attributes())
            columns << a->ColumnName();
        EXPECT_EQ(columns, (QStringList{u"ID"_s, c.column}));
        EXPECT_EQ(r.EntityFilesCompleted, QList<bool>{true});
    }
    // A view likewise.
    m.Table(u"A"_s, u"甲"_s).Col(u"COL1"_s, u"integer"_s);
    // The options are made anew here; the ones in the loop ended with it.
    TkrExcelImportOptions o = Options();
    o.ViewFiles << Book({ViewSheet(u"選択"_s, u"SELECT"_s, {{u"一"_s, u"A.COL1"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    ASSERT_EQ(r.NewViews.size(), 1);
    EXPECT_EQ(r.NewViews.first()->PhysicalName(), u"SELECT"_s);
    EXPECT_EQ(r.NewViews.first()->Name(), u"選択"_s);
}

// A sheet that fails half way leaves nothing: no table, no columns, no DB
// mapping; the next sheet is still read.
TEST_F(ExcelImportTest, FailedSheetLeavesNothing)
{
    // The first sheet fails in its second record, after the table, its first column and a
    // connection name have been read. What it had built by then has to be taken back.
    TkrExcelImportOptions o = Options();
    xlt::Sheet bad = EntitySheet(
        u"商品"_s, u"PRODUCT"_s,
        {{{}, u"ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1}, {{}, u"PRICE"_s, u"numeric"_s, u"十"_s}});
    // Row 4, column 9 names a database connection the model does not have. Reading it would add a
    // mapping, which may not outlive the failed sheet.
    bad << Cell{4, 9, u"新しい接続"_s};
    o.EntityFiles << Book({bad, EntitySheet(u"店"_s, u"SHOP"_s, {{{}, u"ID"_s, u"integer"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 1);
    // One table is left, the one of the second sheet, so the error ended its own sheet and not the
    // run.
    ASSERT_EQ(m->Entities().Count(), 1);
    EXPECT_EQ(m->Entities()[0]->PhysicalName(), u"SHOP"_s);
    EXPECT_EQ(m->DBMappings().Count(), 0);
    ASSERT_EQ(r.ErrorRows.size(), 1);
    // ErrorRows holds the log position of an error's heading, and the message is the entry after
    // it. The second record stands in row 9 and the length in column 5, hence the numbers in the
    // text.
    EXPECT_EQ(r.Log[r.ErrorRows[0] + 1], u"'十' は整数ではありません。(9行 5列)"_s);
}

// Type and default cells reach the DDL as they stand: a type must read as
// a type, a default may hold no statement end, comment or client command
// outside its literals, as the target's scripts read them.
TEST_F(ExcelImportTest, TypeAndDefaultCellsThatWouldEndTheirStatementAreRefused)
{
    // A type or default cell of a column V, the target that reads it, and whether the sheet has to
    // be refused.
    struct Case
    {
        TkrDatabaseType db;
        QString type;
        QString dflt;
        bool refused;
        bool commandLine = false; // refused for a line the client reads as its own command
    };
    // The same characters can be text for one target and code for another. For MySQL 'x\'); ...
    // --' is one literal, as the backslash keeps the quote from closing it; with 'x\'' the literal
    // closes and the semicolon stands outside. For Oracle a "/" alone on its line ends the
    // statement, while "/ 1" inside an expression is a division. PostgreSQL's $$a;b -- c$$ is a
    // literal as a whole.
    const Case cases[] = {
        {dtPostgreSQL, u"integer); DROP TABLE victim; --"_s, {}, true},
        {dtMySQL, u"int) ; drop table victim #"_s, {}, true},
        {dtPostgreSQL, u"integer /* x */"_s, {}, true},
        {dtPostgreSQL, u"enum('a','b')"_s, {}, true},
        {dtPostgreSQL, u"character varying(40)"_s, {}, false},
        {dtPostgreSQL, u"timestamp(6) with time zone"_s, {}, false},
        {dtPostgreSQL, u"public.my_type[]"_s, {}, false},
        {dtOracle, u"VARCHAR2(10 CHAR)"_s, {}, false},
        {dtOracle, u"INTERVAL DAY(2) TO SECOND(6)"_s, {}, false},
        {dtSQLServer, u"NVARCHAR(MAX)"_s, {}, false},
        {dtMySQL, u"int unsigned"_s, {}, false},
        {dtPostgreSQL, u"text"_s, u"'x'); DROP TABLE victim; --"_s, true},
        {dtPostgreSQL, u"text"_s, u"'x'; DROP TABLE victim; --"_s, true},
        {dtPostgreSQL, u"text"_s, u"'x' -- rest"_s, true},
        {dtPostgreSQL, u"text"_s, u"'x' /* rest */"_s, true},
        {dtPostgreSQL, u"text"_s, u"'x' \\! rm x"_s, true},
        {dtPostgreSQL, u"text"_s, u"'open"_s, true},
        {dtPostgreSQL, u"text"_s, u"$$a;b -- c$$"_s, false},
        {dtPostgreSQL, u"text"_s, u"'a;b -- c /* d'"_s, false},
        {dtPostgreSQL, u"integer"_s, u"nextval('s'::regclass)"_s, false},
        {dtMySQL, u"text"_s, u"'x\\'); DROP TABLE victim; --'"_s, false},
        {dtMySQL, u"text"_s, u"'x\\''); DROP TABLE victim; --"_s, true},
        {dtMySQL, u"int"_s, u"1 # rest"_s, true},
        {dtMySQL, u"int"_s, u"1 /*!50000 ; */"_s, true},
        {dtMySQL, u"datetime"_s, u"CURRENT_TIMESTAMP"_s, false},
        {dtOracle, u"NUMBER"_s, u"1\n/\nDROP TABLE victim"_s, true},
        {dtOracle, u"NUMBER"_s, u"(2\n/ 1)"_s, false},
        {dtSQLServer, u"int"_s, u"1\nGO\nDROP TABLE victim"_s, true},
        {dtSQLServer, u"int"_s, u"(1)"_s, false},
        {dtSQLServer, u"varchar"_s, u"'[a;b]'"_s, false},
        {dtDB2, u"INTEGER"_s, u"0;DROP TABLE victim"_s, true},
        // MariaDB reads "#" as a comment right after a word, "--" before any
        // control character, and runs what "/*M!" holds.
        {dtMySQL, u"datetime"_s, u"CURRENT_TIMESTAMP#'\n); DROP TABLE victim; #'"_s, true},
        {dtMySQL, u"text"_s, u"'a' --\x7f'\n); DROP TABLE victim; -- '"_s, true},
        {dtMySQL, u"int"_s, u"1 /*M!100000 ); DROP TABLE victim; SELECT (1 */"_s, true},
        // A line break in a type cell; a client's command line inside a literal.
        {dtPostgreSQL, u"varchar(10)\nNOT NULL"_s, {}, true},
        {dtSQLServer, u"varchar"_s, u"'a\ngo\nb'"_s, true, true},
        {dtOracle, u"VARCHAR2(10)"_s, u"'a\n/\nb'"_s, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.type + u" / "_s + c.dflt).toStdString());
        // The target is part of the case, since it decides how quotes, comments and client lines
        // are read.
        TestModel model{c.db};
        TkrExcelImportOptions o = Options();
        // The tested cells are in the second record, which is row 9. The type stands in column 4
        // and the default in column 9, as the expected messages say.
        o.EntityFiles << Book({EntitySheet(u"甲"_s, u"T"_s,
                                           {{{}, u"ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1},
                                            {{}, u"V"_s, c.type, {}, {}, {}, {}, c.dflt}})});
        const TkrExcelImportResult r = RunExcelImport(model.Root(), o);
        // An accepted cell must reach the attribute unchanged: "character varying(40)" stays whole
        // in the type and is not split into type and length.
        if (!c.refused) {
            EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
            ASSERT_EQ(model->Entities().Count(), 1);
            const TkrAttribute *v = model->Entities()[0]->Attributes()[1];
            EXPECT_EQ(v->DataType(), c.type);
            EXPECT_EQ(v->DefaultValue(), c.dflt);
            continue;
        }
        // A refusal costs the whole sheet, the ID column included, so no table is left.
        EXPECT_EQ(r.ErrorCount, 1);
        EXPECT_EQ(model->Entities().Count(), 0);
        ASSERT_EQ(r.ErrorRows.size(), 1);
        // A case without a default tests its type, so the first message applies. Otherwise the
        // flag picks between the two messages for a default.
        const QString expected =
            c.dflt.isEmpty()  ? u"'%1' はデータ型として読めません。(9行 4列)"_s.arg(c.type)
            : c.commandLine ? u"'%1' はクライアントのコマンドとして読まれる行を含むため、取り込めません。(9行 9列)"_s.arg(c.dflt)
                            : u"'%1' はリテラルの外に文の区切りかコメントを含むため、取り込めません。(9行 9列)"_s.arg(c.dflt);
        // A message of several lines stands in the log line by line.
        EXPECT_EQ(r.Log.mid(r.ErrorRows[0] + 1, expected.count(u'\n') + 1).join(u'\n'), expected);
        EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    }
}

// A re-created table's index that the index list brings back without its own
// text (a MariaDB FULLTEXT key) has lost that text: the log names it.
TEST_F(ExcelImportTest, ARecreatedIndexWithoutItsOwnTextIsNamed)
{
    // MySQL is the target, because the index text used here is written in its form.
    TestModel t(dtMySQL);
    TkrEntityInstance *doc = t.Table(u"DOC"_s, u"文書"_s)
                                 .Col(u"ID"_s, u"integer"_s)
                                 .Key()
                                 .Col(u"BODY"_s, u"text"_s)
                                 .Index(u"FT_BODY"_s, {u"BODY"_s})
                                 .Get();
    // The helper made an ordinary index. Its own text is put on it afterwards, which turns it into
    // one that an index list cannot describe fully.
    TkrIndex *ft = doc->Indexes().FindPName(u"FT_BODY"_s, false);
    ASSERT_NE(ft, nullptr);
    ft->SetFuncIdx(true);
    ft->SetFuncIdxDefinition(u"FULLTEXT `BODY`"_s);
    TkrExcelImportOptions o = Options();
    o.Choices.AddReverse = true;
    o.Choices.AddRevReplace = true;
    o.EntityFiles << Book({EntitySheet(u"文書"_s, u"DOC"_s,
                                       {{u"ID"_s, u"ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1},
                                        {u"本文"_s, u"BODY"_s, u"text"_s}})});
    // The list knows FT_BODY as a plain key on BODY that allows duplicates. The index comes back
    // by name, and the log has to tell that its text did not.
    o.IndexFiles << Book(
        {IndexSheet({{u"文書"_s, u"DOC"_s, u"全文"_s, u"FT_BODY"_s, u"重複可能キー"_s, {}, u"BODY"_s}})});
    const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
    const std::string log = r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.ErrorCount, 0) << log;
    EXPECT_TRUE(r.Log.contains(
        u"エンティティ[ DOC ] は再作成したため、インデックス[ FT_BODY ] の式[ FULLTEXT `BODY` ] を削除しました。"_s))
        << log;
    EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
}

// The view sheet's condition, column and statement cells go into the view's
// text as they stand: each is checked as a default is, and refused with its
// row and column.
TEST_F(ExcelImportTest, ViewCellsThatWouldEndTheirStatementAreRefused)
{
    // One cell put into an otherwise good view sheet, and whether the sheet must be refused for
    // it.
    struct Case
    {
        xlt::Cell cell;
        bool refused;
    };
    // Row 6 holds the condition, row 7 the statement, and row 10 the first column's expression and
    // name. The last case shows that a statement cell may carry a comment and one closing
    // semicolon, whereas a second statement after the semicolon is refused.
    const Case cases[] = {
        {{6, 3, u"1=1; DROP TABLE victim; --"_s}, true},
        {{6, 3, u"1=1\n\\! touch x"_s}, true},
        {{10, 3, u"1; DROP TABLE victim"_s}, true},
        {{10, 4, u"x -- rest"_s}, true},
        {{7, 3, u"SELECT a.COL1 AS x FROM A a; DROP TABLE victim"_s}, true},
        {{6, 3, u"a.COL1 = 'a;b -- c'"_s}, false},
        {{7, 3, u"SELECT a.COL1 AS x FROM A a -- the list\n;"_s}, false},
    };
    for (const Case &c : cases) {
        const QString text = c.cell.value.toString();
        SCOPED_TRACE(text.toStdString());
        TestModel model{dtPostgreSQL};
        TkrExcelImportOptions o = Options();
        xlt::Sheet sheet = ViewSheet(u"選択"_s, u"V"_s, {{u"一"_s, u"a.COL1"_s, u"x"_s}});
        // Added behind the sheet's own cells, so a case is written as the single cell that
        // matters.
        sheet << c.cell;
        o.ViewFiles << Book({sheet});
        const TkrExcelImportResult r = RunExcelImport(model.Root(), o);
        // An accepted cell leaves the view in the model and no error.
        if (!c.refused) {
            EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
            EXPECT_EQ(model->Views().Count(), 1);
            continue;
        }
        EXPECT_EQ(r.ErrorCount, 1);
        EXPECT_EQ(model->Views().Count(), 0);
        // The position is built from the case's own cell, so the message must point at exactly
        // that cell: the condition gives row 6, column 3.
        const QString where = u"(%1行 %2列)"_s.arg(c.cell.row).arg(c.cell.col);
        EXPECT_TRUE(r.Log.join(u'\n').contains(where)) << r.Log.join(u'\n').toStdString();
    }
}

// With ErrStop the first error ends the whole run, not just its sheet. Later sheets, the index
// list and the key inference must all stay undone.
TEST_F(ExcelImportTest, StopAtFirstErrorEndsTheRunWithoutCompletion)
{
    TkrExcelImportOptions o = Options();
    o.ErrStop = true;
    // Switched on so that there is a later step to leave out: without it, the missing log line
    // below would prove nothing.
    o.Choices.InferPK = true;
    o.EntityFiles << Book(
        {EntitySheet(u"店"_s, u"SHOP"_s, {{{}, u"ID"_s, u"integer"_s}}),
         EntitySheet(u"注文"_s, u"ORDERS"_s,
                     {{{}, u"ID"_s, u"integer"_s}, {{}, u"PRICE"_s, u"numeric"_s, u"十"_s}}),
         EntitySheet(u"品"_s, u"ITEM"_s, {{{}, u"ID"_s, u"integer"_s}})});
    // Names SHOP, which is in the model when the run stops. Had the list been read, SHOP would
    // have a second index.
    o.IndexFiles << Book(
        {IndexSheet({{u"店"_s, u"SHOP"_s, u"一意"_s, u"UQ_SHOP"_s, u"重複不可キー"_s, {}, u"ID"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.ErrorCount, 1);
    ASSERT_EQ(m->Entities().Count(), 1);               // the sheet with the error left nothing
    EXPECT_EQ(m->Entities()[0]->Indexes().Count(), 1); // no index list read, no key inferred
    EXPECT_FALSE(r.Log.contains(u"主キーを推定中..."_s));
    // No index workbook was begun, so that list has no entries, while the entity workbook was
    // begun and not finished and so has a false one.
    EXPECT_TRUE(r.IndexFilesCompleted.isEmpty());
    EXPECT_EQ(r.EntityFilesCompleted, QList<bool>{false});
    // The end message of a stopped run carries the number of errors, on a second line.
    EXPECT_EQ(r.EndMessage(), u"EXCELの取り込みを中断しました。\r\n( 1個のエラーが発生しました )"_s);
}

// A stop asked for by the caller, without an error. The sheet being read is finished and its table
// stays.
TEST_F(ExcelImportTest, StopRequestEndsAfterTheSheet)
{
    TkrExcelImportOptions o = Options();
    const QList<QVariantList> rows{{{}, u"ID"_s, u"integer"_s}};
    // Two workbooks, the first with two sheets, so a stop after one sheet leaves both a sheet and
    // a whole workbook unread.
    o.EntityFiles << Book({EntitySheet(u"甲"_s, u"A"_s, rows), EntitySheet(u"乙"_s, u"B"_s, rows)})
                  << Book({EntitySheet(u"丙"_s, u"C"_s, rows)});
    int asked = 0;
    QList<int> started;
    // The first callback is asked whether to stop and says yes the first time only, so a run that
    // went on asking would carry on. The second is told which workbook starts: its index and the
    // number of workbooks.
    const TkrExcelImportResult r = RunExcelImport(
        m.Root(), o, [&] { return ++asked == 1; },
        [&](TkrExcelKind, int index, int count) { started << index << count; });
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(m->Entities().Count(), 1);
    // One start was reported, workbook 0 of 2. The second workbook was not begun.
    EXPECT_EQ(started, (QList<int>{0, 2}));
    EXPECT_EQ(r.EntityFilesCompleted, QList<bool>{false});
    // Without errors the message has no second line with a count.
    EXPECT_EQ(r.EndMessage(), u"EXCELの取り込みを中断しました。"_s);
}

TEST_F(ExcelImportTest, FilesThatAreNoWorkbooks)
{
    // The entity list is checked by extension before anything changes.
    for (const QString &name : {u"a.txt"_s, u"a.xlsm"_s, u"a"_s, dir.path()}) {
        // The names are a text file, a macro workbook, a name without extension and a folder. None
        // of these files needs to exist, since the run is refused before it opens one.
        TkrExcelImportOptions o = Options();
        o.EntityFiles << name;
        // This refusal is an exception and not a result. Coming back normally is the failure.
        try {
            RunExcelImport(m.Root(), o);
            ADD_FAILURE() << name.toStdString();
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), u"EXCEL以外のファイルがセットされています。"_s);
        }
    }
    // An old binary workbook, and a text file in the view list, fail to open.
    const QString xls = dir.filePath(u"古い.XLS"_s);
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(512, '\0'));
    // Closed before the run, so that the bytes are on disk when the import opens the file.
    f.close();
    TkrExcelImportOptions o = Options();
    // The good workbook comes first, to show that what was read before the failure is kept.
    o.EntityFiles << Book({EntitySheet(u"甲"_s, u"A"_s, {{{}, u"ID"_s, u"integer"_s}})}) << xls;
    o.ViewFiles << xls;
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_TRUE(r.OpenFailed);
    EXPECT_EQ(r.FailedFile, xls);
    EXPECT_TRUE(r.OpenError.startsWith(u"EXCELファイルでないか、ファイルが使用中です。"_s));
    // One table in all: the good workbook's. It also shows that the four refused runs above added
    // nothing to the model.
    EXPECT_EQ(m->Entities().Count(), 1);
    // The workbook that could not be opened gets no entry of its own.
    EXPECT_EQ(r.EntityFilesCompleted, QList<bool>{true});
    EXPECT_TRUE(r.EndMessage().startsWith(u"EXCELファイルでないか、ファイルが使用中です。"_s));
}

// Without the item that ends the records, a sheet stops after 10,000
// records; the rows below the data cost no cell reads.
TEST_F(ExcelImportTest, TemplateWithoutColumnNameStopsAfterTenThousandRecords)
{
    // The template is written into the folder where the run looks its templates up by name.
    QFile t(reports + u"entity-nocolumn.epd"_s);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The template starts records at row 8 and reads the logical name from column 2 and the type
    // from column 4, which fits the helper's sheets. The item for the column name is missing, and
    // with it the sign that the records are over.
    t.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ERD ERD-VERSION="3"><REPORT BODYTOP="8">
<HEADER NAME="ENTITYNAME" ROW="3" COL="3"/><HEADER NAME="ENTITYP-NAME" ROW="3" COL="9"/>
<BODY NAME="ATTRNAME" ROW="1" COL="2"/><BODY NAME="DATATYPE" ROW="1" COL="4"/>
</REPORT></ERD>)");
    t.close();
    TkrExcelImportOptions o = Options();
    o.EntityTemplate = u"entity-nocolumn.epd"_s;
    o.EntityFiles << Book({EntitySheet(u"甲"_s, u"A"_s, {{u"番号"_s, u"ID"_s, u"integer"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    // Reaching the limit counts as an error, so the table read so far is taken back as for other
    // failed sheets.
    EXPECT_EQ(r.ErrorCount, 1);
    ASSERT_EQ(r.ErrorRows.size(), 1);
    EXPECT_EQ(r.Log[r.ErrorRows[0] + 1], u"EXCELの取り込みに失敗しました。"_s);
    EXPECT_EQ(m->Entities().Count(), 0);
    // The sheet has one record. Ten thousand records were gone through, yet fewer than ten cells
    // were read, so the rows past the data are passed without touching cells.
    EXPECT_LT(r.CellReads, 10);
}

// The template is cut off in the middle of a tag. The run gives the reason in TemplateError and as
// its end message, and leaves the model empty.
TEST_F(ExcelImportTest, TemplateThatCannotBeRead)
{
    QFile f(reports + u"broken.epd"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<ERD><REPORT");
    f.close();
    TkrExcelImportOptions o = Options();
    o.EntityTemplate = u"broken.epd"_s;
    o.EntityFiles << Book({EntitySheet(u"甲"_s, u"A"_s, {{{}, u"ID"_s, u"integer"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.TemplateError, u"指定されたファイルの形式を認識できません。"_s);
    EXPECT_EQ(m->Entities().Count(), 0);
    EXPECT_EQ(r.EndMessage(), u"指定されたファイルの形式を認識できません。"_s);
}

// A table for the index list tests, with the key on A and C and a plain column B. Their logical
// names are 甲, 丙 and 乙. Tests build one per case, since a run changes the key and the indexes.
struct IndexFixture
{
    TestModel t{dtPostgreSQL};
    // Belongs to the model in t and is valid as long as the fixture is.
    TkrEntityInstance *e;
    IndexFixture()
    {
        // The model is a member with an initializer, so it exists before this body runs. Key()
        // marks the column named just before it, which makes A and C the key here.
        e = t.Table(u"T"_s, u"表"_s)
                .Col(u"A"_s, u"integer"_s, 0, 0, u"甲"_s)
                .Key()
                .Col(u"B"_s, u"integer"_s, 0, 0, u"乙"_s)
                .Col(u"C"_s, u"integer"_s, 0, 0, u"丙"_s)
                .Key()
                .Get();
    }
};

// Key rows: the key holds exactly the listed columns in the row's order, and
// the attributes' key flags say the same; it takes the row's logical name,
// "主キー" when the row has none.
TEST_F(ExcelImportTest, KeyRowReplacesTheKeyWhole)
{
    // The key row's logical name and the name the key must have afterwards.
    const struct
    {
        QVariant logical;
        QString name;
    } cases[] = {{QVariant(), u"主キー"_s}, {u"表 PK"_s, u"表 PK"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        IndexFixture f;
        // Confirms the start: the row below has to change both the columns and their order.
        ASSERT_EQ(Keys(f.e), u"A,C"_s);
        TkrExcelImportOptions o = Options();
        // The key columns are given by their logical names, B first and then A.
        o.IndexFiles << Book(
            {IndexSheet({{u"表"_s, u"T"_s, c.logical, u"PK_T"_s, u"主キー"_s, u"乙, 甲"_s}})});
        const TkrExcelImportResult r = RunExcelImport(f.t.Root(), o);
        EXPECT_EQ(r.ErrorCount, 0);
        EXPECT_EQ(Keys(f.e), u"B,A"_s);
        // B has gained the flag and C has lost it. The order is the table's, whereas the key
        // itself keeps B before A.
        EXPECT_EQ(Flags(f.e), u"A,B"_s);
        EXPECT_EQ(f.e->PrimaryKey()->Name(), c.name);
        EXPECT_EQ(f.e->PrimaryKey()->PhysicalName(), u"PK_T"_s);
        // B allowed nulls before. Becoming a key column makes it NOT NULL.
        EXPECT_TRUE(f.e->Attributes()[1]->NotNull());
        // Counts the primary indexes, as the row must change the key and not put a second one
        // beside it.
        int keys = 0;
        for (const TkrIndex *x : f.e->Indexes())
            keys += x->IndexType() == itPrimary;
        EXPECT_EQ(keys, 1);
    }
}

// A key row's constraint name: the physical name; the logical one where that
// is empty, unless it is the name every key has (the documents list a key
// without a constraint name so): then the key stays unnamed.
TEST_F(ExcelImportTest, KeyRowConstraintName)
{
    // The two name cells of a key row and the constraint name they must give.
    struct Case
    {
        QVariant logical, physical;
        QString name;
    };
    // The fixed name 主キー in the logical cell is no constraint name, so with an empty physical cell
    // the result is empty. PK_LOGICAL in the same cell is a name of its own and is used.
    const Case cases[] = {
        {u"主キー"_s, u"PK_T"_s, u"PK_T"_s},
        {u"主キー"_s, {}, QString()},
        {u"PK_LOGICAL"_s, {}, u"PK_LOGICAL"_s},
        {{}, u"PK_T"_s, u"PK_T"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logical.toString().toStdString() + " / " + c.physical.toString().toStdString());
        IndexFixture f;
        // The key has a name beforehand, so the unnamed case shows the old name being cleared and
        // not merely left unset.
        f.e->PrimaryKey()->SetPhysicalName(u"PK_OLD"_s);
        TkrExcelImportOptions o = Options();
        o.IndexFiles << Book({IndexSheet({{u"表"_s, u"T"_s, c.logical, c.physical, u"主キー"_s, u"甲"_s}})});
        const TkrExcelImportResult r = RunExcelImport(f.t.Root(), o);
        EXPECT_EQ(r.ErrorCount, 0);
        // Leaving a key unnamed is no loss and is not counted.
        EXPECT_EQ(r.PassedOver, 0);
        // The key's logical name is the row's own, the fixed one where it has none.
        EXPECT_EQ(f.e->PrimaryKey()->Name(),
                  c.logical.toString().isEmpty() ? u"主キー"_s : c.logical.toString());
        EXPECT_EQ(f.e->PrimaryKey()->PhysicalName(), c.name);
        EXPECT_EQ(Keys(f.e), u"A"_s);
    }
}

// Index rows: names, types, columns, and what is left out says so.
TEST_F(ExcelImportTest, IndexRows)
{
    // One row of an index list against the table T, and the index it must give. Zero errors with
    // one passed over means that the row was read with something left out or was skipped as a
    // whole.
    struct Case
    {
        const char *what;
        QVariantList row; // entity, table, logical, physical, type, logical columns, physical columns
        QString index;    // physical name of the new index, empty: none
        int type;
        bool func;
        QString columns;
        int passedOver;
        int errors;
    };
    // Quotes keep a comma inside a name: "顧客,ID" and "Order Date" give B,C. The physical list may
    // be split by blanks as well, so "C" B gives C,B. With both lists usable the logical one wins;
    // with neither, the names that are found remain, so A, Z gives A and one passed over. Table
    // and index names match without regard to case: "t" finds T, and ix_old is there as IX_OLD.
    const Case cases[] = {
        {"unique by logical columns",
         {u"表"_s, u"T"_s, u"一意"_s, u"UQ_T"_s, u"重複不可キー"_s, u"\"顧客,ID\", \"Order Date\""_s},
         u"UQ_T"_s,
         itUniqueK,
         false,
         u"B,C"_s,
         0,
         0},
        {"constraint by physical columns",
         {u"表"_s, u"T"_s, {}, u"UC_T"_s, u"重複不可制約"_s, {}, u"\"C\" B"_s},
         u"UC_T"_s,
         itUniqueC,
         false,
         u"C,B"_s,
         0,
         0},
        {"logical columns win",
         {u"表"_s, u"t"_s, {}, u"IX_T"_s, u"重複可能キー"_s, u"甲"_s, u"C"_s},
         u"IX_T"_s,
         itNonUnique,
         false,
         u"A"_s,
         0,
         0},
        {"function index",
         {u"表"_s, u"T"_s, {}, u"FX_T"_s, u"重複可能キー(ファンクション索引)"_s, u"lower(B), C"_s},
         u"FX_T"_s,
         itNonUnique,
         true,
         QString(),
         0,
         0},
        {"unknown type",
         {u"表"_s, u"T"_s, {}, u"IX_T"_s, u"ビットマップ"_s, {}, u"A"_s},
         u"IX_T"_s,
         itNonUnique,
         false,
         u"A"_s,
         1,
         0},
        {"missing column",
         {u"表"_s, u"T"_s, {}, u"IX_T"_s, {}, {}, u"A,Z"_s},
         u"IX_T"_s,
         itNonUnique,
         false,
         u"A"_s,
         1,
         0},
        {"only a logical name",
         {u"表"_s, u"T"_s, u"索引"_s, {}, {}, {}, u"A"_s},
         u"索引"_s,
         itNonUnique,
         false,
         u"A"_s,
         0,
         0},
        {"name there already",
         {u"表"_s, u"T"_s, {}, u"ix_old"_s, {}, {}, u"A"_s},
         QString(),
         0,
         false,
         QString(),
         1,
         0},
        {"no such table",
         {u"仕入先"_s, u"SUPPLIER"_s, {}, u"IX_S"_s, {}, {}, u"A"_s},
         QString(),
         0,
         false,
         QString(),
         0,
         1},
        // A list written elsewhere without quotes splits a name at its own
        // comma: the physical list beside it names the columns.
        {"logical list split, physical list whole",
         {u"表"_s, u"T"_s, {}, u"IX_T"_s, {}, u"Order Date, 顧客,ID"_s, u"C, B"_s},
         u"IX_T"_s,
         itNonUnique,
         false,
         u"C,B"_s,
         0,
         0},
        {"both lists name what is not there",
         {u"表"_s, u"T"_s, {}, u"IX_T"_s, {}, u"甲, 無"_s, u"A, Z"_s},
         u"IX_T"_s,
         itNonUnique,
         false,
         u"A"_s,
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IndexFixture f;
        // Logical names with a blank and a comma, as the second case reads them.
        f.e->Attributes().FindPName(u"C"_s, true)->SetName(u"Order Date"_s);
        f.e->Attributes().FindPName(u"B"_s, true)->SetName(u"顧客,ID"_s);
        // An index without columns is enough, as only its physical name is needed to block a row.
        auto *old = new TkrIndex(f.e, f.t->MaxID());
        old->SetName(u"旧"_s);
        old->SetPhysicalName(u"IX_OLD"_s);
        // The key and IX_OLD. A row that gives no index must leave this number as it is.
        const int before = int(f.e->Indexes().Count());
        TkrExcelImportOptions o = Options();
        o.IndexFiles << Book({IndexSheet({c.row})});
        const TkrExcelImportResult r = RunExcelImport(f.t.Root(), o);
        EXPECT_EQ(r.ErrorCount, c.errors);
        EXPECT_EQ(r.PassedOver, c.passedOver) << r.Log.join(u'\n').toStdString();
        // For a row that was left out nothing more can be compared; the counts above have already
        // told why.
        if (c.index.isEmpty()) {
            EXPECT_EQ(f.e->Indexes().Count(), before);
            continue;
        }
        const TkrIndex *x = ByPName(f.e->Indexes(), c.index);
        ASSERT_NE(x, nullptr) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(int(x->IndexType()), c.type);
        EXPECT_EQ(x->FuncIdx(), c.func);
        // The index's columns in its own order, so C,B and B,C are different results. A function
        // index has none: its text is in the definition instead.
        QStringList cols;
        for (const TkrAttribute *a : x->Columns())
            cols << a->ColumnName();
        EXPECT_EQ(cols.join(u','), c.columns);
        if (c.func)
            EXPECT_EQ(x->FuncIdxDefinition(), u"lower(B), C"_s);
    }
}

// Cells that hold no value are named and counted: a formula never calculated
// as the first column name (once the entity came without attributes and the
// plain end), an error value as a data type (once taken as the type).
TEST_F(ExcelImportTest, CellsWithoutValuesAreNamed)
{
    TkrExcelImportOptions o = Options();
    // A prepared workbook, because the cells in question are a formula without a stored result and
    // an error value, not plain values.
    o.EntityFiles << Fixture(u"import-flawed-cells.xlsx"_s);
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    const std::string log = r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.ErrorCount, 0) << log;
    // One for the formula and one for the error value. Neither is an error, and the sheet is
    // imported.
    EXPECT_EQ(r.PassedOver, 2) << log;
    EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    // Row 8, column 3 is the column name of the first record. An empty name there would normally
    // end the records.
    EXPECT_TRUE(r.Log.join(u'\n').contains(u"8行 3列 の式には値がない"_s)) << log;
    EXPECT_TRUE(r.Log.join(u'\n').contains(u"9行 4列 はエラー値 '#NAME?'"_s)) << log;
    TkrEntityInstance *e = ByPName(m->Entities(), u"CUSTOMER"_s);
    ASSERT_NE(e, nullptr);
    // The rows below the formula are read; the type of the error is none.
    QStringList columns;
    // Writes each column as name and type. The first has no type, so its colon is followed
    // directly by the blank that joins the entries.
    for (const TkrAttribute *a : e->Attributes())
        columns << a->ColumnName() + u':' + a->DataType();
    EXPECT_EQ(columns.join(u' '), u"CUSTOMER_NAME: EMAIL:varchar"_s);
}

// An entity definition given as the index list reads no index row: named,
// never the plain end.
TEST_F(ExcelImportTest, EntityWorkbookAsIndexListIsNamed)
{
    // The table the workbook describes is in the model, so a missing table cannot be the reason
    // that nothing was read.
    m.Table(u"T"_s, u"表"_s).Col(u"A"_s, u"integer"_s).Key();
    TkrExcelImportOptions o = Options();
    o.IndexFiles << Book({EntitySheet(u"表"_s, u"T"_s, {{u"甲"_s, u"A"_s, u"integer"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.PassedOver, 1) << r.Log.join(u'\n').toStdString();
    EXPECT_TRUE(r.Log.join(u'\n').contains(u"インデックスの行がない"_s));
    EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
}

// An index row without a physical name is not lost because the key has none.
TEST_F(ExcelImportTest, IndexWithoutPhysicalNameBesideAKeyWithoutOne)
{
    IndexFixture f;
    // Key and row now both lack a physical name. If two empty names counted as the same, the row
    // would be taken for an index that is there already and be left out.
    f.e->PrimaryKey()->SetPhysicalName(QString());
    TkrExcelImportOptions o = Options();
    o.IndexFiles << Book({IndexSheet({{u"表"_s, u"T"_s, u"乙索引"_s, {}, {}, u"乙"_s}})});
    const TkrExcelImportResult r = RunExcelImport(f.t.Root(), o);
    EXPECT_EQ(r.PassedOver, 0);
    // The index takes its logical name as the physical one, and it is found by that.
    EXPECT_NE(ByPName(f.e->Indexes(), u"乙索引"_s), nullptr);
}

// Writes the FROM list of a view as text. An entry tied to a table of the model is marked with a
// star, an entry held as plain text has none, so a test can tell *A from A.
QStringList FromItems(const TkrViewInstance *v)
{
    QStringList out;
    for (qsizetype i = 0; i < v->Tables().Count(); ++i) {
        // Null means that the entry is not tied to a table, and its text is taken instead. The
        // cast below is not checked at run time, so the helper fits views that read entities and
        // not other views.
        const TkrModelObject *t = v->Tables().GetTable(i);
        out << (t ? u"*"_s + static_cast<const TkrEntityInstance *>(t)->PhysicalName()
                  : v->Tables().GetSubQuery(i));
    }
    return out;
}

// The FROM list from the qualifiers of the expressions: tables once, in
// order; expressions whose qualifier is no name add nothing.
TEST_F(ExcelImportTest, ViewTablesFromQualifiers)
{
    // Only A is in the model. The other qualifiers must be kept as text.
    m.Table(u"A"_s, u"甲"_s).Col(u"COL1"_s, u"integer"_s).Col(u"COL2"_s, u"integer"_s);
    TkrExcelImportOptions o = Options();
    // A.COL1 and a.COL2 name the same table, which is listed once. "B"."COL3" adds B without its
    // quotes, and s.C.COL4 adds C without its schema. COUNT(x.y) is a call and 1 a literal, so
    // they add nothing.
    o.ViewFiles << Book({ViewSheet(u"一覧"_s, u"V"_s,
                                   {{u"一"_s, u"A.COL1"_s},
                                    {u"二"_s, u"a.COL2"_s, u"C2"_s},
                                    {u"三"_s, u"\"B\".\"COL3\""_s},
                                    {u"四"_s, u"COUNT(x.y)"_s, u"N"_s},
                                    {u"五"_s, u"1"_s, u"ONE"_s},
                                    {u"六"_s, u"s.C.COL4"_s}})});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 0);
    ASSERT_EQ(r.NewViews.size(), 1);
    const TkrViewInstance *v = r.NewViews.first();
    EXPECT_EQ(FromItems(v), (QStringList{u"*A"_s, u"B"_s, u"C"_s}));
    // The two expressions without a table are still columns of the view: six rows, six columns.
    ASSERT_EQ(v->Columns().Count(), 6);
    // The quotes are dropped for the FROM list alone. The column keeps the expression as written.
    EXPECT_EQ(v->Columns().GetValue(2), u"\"B\".\"COL3\""_s);
    EXPECT_TRUE(v->DDL().startsWith(u"SELECT"_s) || v->DDL().contains(u"FROM"_s)) << v->DDL().toStdString();
}

// A statement the model cannot write back (a join) stays as the sheet wrote
// it, quotes and all.
TEST_F(ExcelImportTest, ViewStatementKeptWhenItCannotBeRebuilt)
{
    // Has a join, quoted names in mixed case and a literal with quotes inside, so that rewriting
    // any of it would show in the comparison.
    const QString ddl = u"SELECT \"c\".\"Name\" AS \"名\", o.ORDER_ID FROM CUSTOMER \"c\" "
                        u"JOIN ORDERS o ON o.CUSTOMER_ID = \"c\".CUSTOMER_ID WHERE o.NOTE = 'say \"hi\"'"_s;
    TkrExcelImportOptions o = Options();
    o.ViewFiles << Book({ViewSheet(u"一覧"_s, u"V"_s, {{u"名"_s, u"c.Name"_s}}, ddl)});
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    ASSERT_EQ(r.NewViews.size(), 1);
    // Compared whole, without trimming or other spacing allowed.
    EXPECT_EQ(r.NewViews.first()->DDL(), ddl);
}

// Names through the dictionary: only this run's tables and columns whose
// logical name came from the physical name; tables there before keep theirs.
TEST_F(ExcelImportTest, NameConversionOnlyForNamesFromPhysicalNames)
{
    TestModel t(dtPostgreSQL);
    // Its physical name consists of two words the dictionary knows. If tables from before were
    // converted as well, this logical name would be lost.
    TkrEntityInstance *mine = t.Table(u"CUST_MST"_s, u"利用者の名前"_s).Col(u"ID"_s, u"integer"_s).Get();
    TkrNameTable dict;
    dict.Add(u"CUST"_s, u"顧客"_s, TkrConvertType(0));
    dict.Add(u"MST"_s, u"マスタ"_s, TkrConvertType(0));
    dict.Add(u"NO"_s, u"番号"_s, TkrConvertType(0));
    TkrExcelImportOptions o = Options();
    o.Choices.AddReverse = true;
    o.Choices.AddRevReplace = true;
    o.Choices.EntityNameType = ntNameTable;
    o.Choices.AttrNameType = ntNameTable;
    // The options hold a pointer to the dictionary, so it has to live until the run is over.
    o.NameTable = &dict;
    // The first sheet has no logical table name and one column without one; those two are to be
    // converted. The names the sheets do give must stay.
    o.EntityFiles << Book(
        {EntitySheet({}, u"CUST_ORDER"_s, {{{}, u"CUST_NO"_s, u"integer"_s}, {u"名前"_s, u"CUST_NAME"_s}}),
         EntitySheet(u"決めた名"_s, u"MST_ITEM"_s, {{{}, u"ITEM_NO"_s, u"integer"_s}})});
    const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
    ASSERT_EQ(r.NewEntities.size(), 2) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(mine->Name(), u"利用者の名前"_s);
    const TkrEntityInstance *a = r.NewEntities[0];
    // Needed by the conversion call, which reports through it; its value is not looked at.
    bool changed = false;
    // The expected name is worked out with the model's dictionary after the run, so this also
    // needs the given rows to have got there. The next line rules out that both sides were simply
    // left unconverted.
    EXPECT_EQ(a->Name(), t->NameTable().PNameToLName(u"CUST_ORDER"_s, changed));
    EXPECT_TRUE(a->Name().startsWith(u"顧客"_s));
    EXPECT_TRUE(a->Attributes()[0]->Name().startsWith(u"顧客"_s));
    // CUST_NAME starts with a word of the dictionary, yet the sheet gave this column a name and
    // that one stays.
    EXPECT_EQ(a->Attributes()[1]->Name(), u"名前"_s);
    EXPECT_EQ(r.NewEntities[1]->Name(), u"決めた名"_s);
}

// Adding keeps the model's own dictionary and takes the rows it lacks; a new
// model takes the window's whole.
TEST_F(ExcelImportTest, NameTableMergedWhenAdding)
{
    // The same two dictionaries in both modes. CUST is in both, OWN only in the model, NEW only in
    // the one given.
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add);
        TestModel t(dtPostgreSQL);
        t->NameTable().Add(u"OWN"_s, u"自前"_s, TkrConvertType(0));
        t->NameTable().Add(u"CUST"_s, u"顧客"_s, TkrConvertType(0));
        TkrNameTable dict;
        dict.Add(u"CUST"_s, u"顧客"_s, TkrConvertType(0));
        dict.Add(u"NEW"_s, u"新規"_s, TkrConvertType(0));
        TkrExcelImportOptions o = Options();
        o.Choices.AddReverse = add;
        // Both options follow the flag, so the second pass is a run that starts a new model.
        o.Choices.AddRevReplace = add;
        o.NameTable = &dict;
        o.EntityFiles << Book({EntitySheet(u"甲"_s, u"A"_s, {{{}, u"ID"_s, u"integer"_s}})});
        RunExcelImport(t.Root(), o);
        QStringList rows;
        for (int i = 0; i < t->NameTable().Count(); ++i)
            rows << t->NameTable().GetPhysicalName(i);
        // Adding keeps the model's rows in front and appends NEW, with CUST present once. The new
        // model has the given rows alone, so OWN is gone.
        EXPECT_EQ(rows,
                  add ? (QStringList{u"OWN"_s, u"CUST"_s, u"NEW"_s}) : (QStringList{u"CUST"_s, u"NEW"_s}));
    }
}

TEST_F(ExcelImportTest, SplitColumnExpr)
{
    EXPECT_EQ(SplitColumnExpr(u"a.b"_s), std::make_pair(u"a"_s, u"b"_s));
    EXPECT_EQ(SplitColumnExpr(u"s.t.c"_s), std::make_pair(u"t"_s, u"c"_s));
    EXPECT_EQ(SplitColumnExpr(u"c"_s), std::make_pair(QString(), u"c"_s));
    EXPECT_EQ(SplitColumnExpr(u"s.t.c.d"_s), std::make_pair(u"t"_s, u"c.d"_s));
}

} // namespace

// A table made again from its sheet: each column keeps what no cell of the
// sheet carries (check, domain, code definition, collation, migration
// settings, in-memory), and a domain whose type the sheet changed is named
// and counted, never dropped without a word.
TEST_F(ExcelImportTest, ARecreatedTableKeepsWhatItsColumnsHadThatNoSheetCarries)
{
    TestModel t(dtPostgreSQL);
    TkrModelInstance &root = t.Root();
    // This domain is numeric 12,2, the type the sheet gives TOTAL, so TOTAL must keep it.
    auto *amount = new TkrDomain(&root, root.MaxID());
    amount->SetName(u"金額"_s);
    amount->SetColumnName(u"AMOUNT"_s);
    amount->SetDataType(u"numeric"_s);
    amount->SetDataLength(12);
    amount->SetDataScale(2);
    // This one is char 1, while the sheet makes KIND char 2. The two no longer agree, and the
    // column must lose the domain.
    auto *code = new TkrDomain(&root, root.MaxID());
    code->SetName(u"区分"_s);
    code->SetColumnName(u"KIND"_s);
    code->SetDataType(u"char"_s);
    code->SetDataLength(1);
    // A list of codes that goes with KIND. It does not depend on the column's length and must stay
    // when the domain goes.
    auto *kinds = new TkrCodeDefine(&root, root.MaxID());
    kinds->SetName(u"注文区分"_s);
    kinds->SetCodeList({u"1"_s, u"2"_s});
    // A shared check rule, used by ORDER_DATE. ORDER_ID has its check as text of its own, so both
    // ways of holding a check are covered.
    auto *positive = new TkrRule(&root, root.MaxID());
    positive->SetName(u"正の数"_s);
    positive->SetValue(u"> 0"_s);
    // The settings are spread over the columns, so that one carried over to the wrong column would
    // be noticed.
    TkrEntityInstance *orders = t.Table(u"ORDERS"_s, u"注文"_s)
                                    .Col(u"ORDER_ID"_s, u"integer"_s)
                                    .Key()
                                    .Col(u"ORDER_DATE"_s, u"date"_s)
                                    .Col(u"TOTAL"_s, u"numeric"_s, 12)
                                    .Col(u"KIND"_s, u"char"_s, 1)
                                    .Col(u"NOTE"_s, u"varchar"_s, 200)
                                    .Get();
    // Pointers into the old table; they serve to set it up and are not used after the run.
    TkrAttribute *id = orders->Attributes().FindPName(u"ORDER_ID"_s, false);
    id->SetRuleValue(u"ORDER_ID > 0"_s);
    id->SetRuleName(u"CK_ORDER_ID"_s);
    orders->Attributes().FindPName(u"ORDER_DATE"_s, false)->SetRuleObject(positive);
    orders->Attributes().FindPName(u"TOTAL"_s, false)->SetDomainObject(amount);
    TkrAttribute *kind = orders->Attributes().FindPName(u"KIND"_s, false);
    kind->SetDomainObject(code);
    kind->SetCodeDefineObject(kinds);
    TkrAttribute *note = orders->Attributes().FindPName(u"NOTE"_s, false);
    note->SetCollate(u"C"_s);
    note->SetMigSetType(2);
    note->SetMigSetParam(u"REMARKS"_s);
    note->InMemory().SetUsed(true);

    TkrExcelImportOptions o = Options();
    o.Choices.AddReverse = true;
    o.Choices.AddRevReplace = true;
    // The sheet as the document wrote it, but KIND is now two characters.
    o.EntityFiles << Book({EntitySheet(u"注文"_s, u"ORDERS"_s,
                                       {{u"注文ID"_s, u"ORDER_ID"_s, u"integer"_s, {}, {}, u"Y"_s, 1},
                                        {u"注文日"_s, u"ORDER_DATE"_s, u"date"_s},
                                        {u"合計"_s, u"TOTAL"_s, u"numeric"_s, 12, 2},
                                        {u"区分"_s, u"KIND"_s, u"char"_s, 2},
                                        {u"備考"_s, u"NOTE"_s, u"varchar"_s, 200}})});
    const TkrExcelImportResult r = RunExcelImport(root, o);
    const std::string log = r.Log.join(u'\n').toStdString();
    ASSERT_EQ(r.ErrorCount, 0) << log;
    // The table was made again, so the old pointer is replaced before the checks read from it.
    orders = ByPName(root.Entities(), u"ORDERS"_s);
    ASSERT_NE(orders, nullptr);
    // Captures the pointer by value, so it has to be defined after the new table was looked up.
    auto col = [orders](const QString &name) { return orders->Attributes().FindPName(name, false); };
    EXPECT_EQ(col(u"ORDER_ID"_s)->RuleValue(), u"ORDER_ID > 0"_s) << log;
    EXPECT_EQ(col(u"ORDER_ID"_s)->RuleName(), u"CK_ORDER_ID"_s);
    // The same rule object as before, compared by address: the rule is not copied into the model a
    // second time.
    EXPECT_EQ(col(u"ORDER_DATE"_s)->RuleObject(), positive) << log;
    EXPECT_EQ(col(u"TOTAL"_s)->DomainObject(), amount);
    EXPECT_EQ(col(u"TOTAL"_s)->Name(), u"合計"_s) << "the sheet's name stays";
    EXPECT_EQ(col(u"KIND"_s)->DomainObject(), nullptr) << "the sheet changed its type";
    // The sheet's length wins over the domain's 1.
    EXPECT_EQ(col(u"KIND"_s)->DataLength(), 2);
    EXPECT_EQ(col(u"KIND"_s)->CodeDefineObject(), kinds);
    EXPECT_EQ(col(u"NOTE"_s)->Collate(), u"C"_s);
    EXPECT_EQ(col(u"NOTE"_s)->MigSetType(), 2);
    EXPECT_EQ(col(u"NOTE"_s)->MigSetParam(), u"REMARKS"_s);
    EXPECT_TRUE(col(u"NOTE"_s)->InMemory().Used());
    EXPECT_TRUE(r.Log.contains(
        u"エンティティ[ ORDERS ] は再作成したため、属性[ KIND ] のドメイン[ 区分 ]（データ型が変わったため）を削除しました。"_s))
        << log;
    // The lost domain is the one thing counted; the settings that were carried over are not
    // reported.
    EXPECT_EQ(r.PassedOver, 1) << log;
    EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
}

// A workbook that is no entity definition document (a sales sheet given in
// the entity list) gives nothing: the run says so, names the workbook and
// never ends with the plain message; a document beside it is read.
TEST_F(ExcelImportTest, AWorkbookThatIsNoEntityDocumentGivesNothingAndSaysSo)
{
    // The first sheet has values in places an entity sheet uses: row 3, columns 3 and 9, for the
    // names, and row 8, columns 2 to 4, for the first record. Read by position alone it would give
    // a table, so the workbook has to be recognised as something else.
    const QList<xlt::Sheet> salesSheets = {
        {{1, 1, u"月別売上"_s}, {3, 1, u"4月"_s}, {3, 3, u"りんご"_s}, {3, 9, 1200}, {8, 2, u"みかん"_s},
         {8, 3, u"ぶどう"_s}, {8, 4, 300}},
        {{1, 1, u"担当者"_s}, {3, 3, u"山田"_s}, {8, 3, u"東京"_s}},
    };
    // Given before the real document, so the run must pass over it and go on.
    const QString sales = Book(salesSheets);
    const QString document = Book({EntitySheet(u"顧客"_s, u"CUSTOMER"_s,
                                               {{u"顧客ID"_s, u"CUSTOMER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1}})});
    TestModel t(dtOracle);
    TkrExcelImportOptions o = Options();
    o.EntityFiles << sales << document;
    const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
    const std::string log = r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.ErrorCount, 0) << log;
    ASSERT_EQ(t->Entities().Count(), 1) << log;
    EXPECT_EQ(t->Entities()[0]->PhysicalName(), u"CUSTOMER"_s);
    // The line names the workbook by file name, without its folder.
    const QString line = u"ブック[ %1 ] はエンティティ定義書ではないため、取り込みませんでした。"_s.arg(
        QFileInfo(sales).fileName());
    EXPECT_TRUE(r.Log.contains(line)) << log;
    EXPECT_EQ(r.PassedOver, 1) << log;
    // There was no error, yet the run is not a plain one, and the end message repeats the line so
    // that it is seen without opening the log.
    EXPECT_FALSE(r.Plain());
    EXPECT_TRUE(r.EndMessage().contains(line)) << r.EndMessage().toStdString();
    // The workbook passed over keeps its place in the list with false, so the flags still match
    // the order of the files.
    EXPECT_EQ(r.EntityFilesCompleted, (QList<bool>{false, true}));
    // Its sheets are not read one by one as documents.
    EXPECT_FALSE(r.Log.join(u'\n').contains(u"月別売上"_s)) << log;
}

// The index block under an entity sheet's records is read: the row of the
// key columns names the key, the others are indexes; an index list that
// names one of them gives its type, else the run says the type was not
// carried. A row whose columns the table lacks is named.
TEST_F(ExcelImportTest, AnEntitySheetsIndexBlockIsRead)
{
    // Builds the sheet anew for each pass: three records in rows 8 to 10, an empty row, and the
    // index block from row 12.
    auto sheet = [] {
        xlt::Sheet s = EntitySheet(u"配送業者"_s, u"SHIPPER"_s,
                                   {{u"配送業者ID"_s, u"SHIPPER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                                    {u"配送業者名"_s, u"SHIPPER_NAME"_s, u"VARCHAR2"_s, 40, {}, u"Y"_s},
                                    {u"電話"_s, u"PHONE"_s, u"VARCHAR2"_s, 20}});
        // Row 8 + 3 + 1: the block's heading, its rows below.
        s << Cell{12, 1, u"No."_s} << Cell{12, 2, u"インデックス名(論理)"_s} << Cell{12, 3, u"インデックス名(物理)"_s}
          << Cell{12, 9, u"インデックス列(論理)"_s} << Cell{12, 10, u"インデックス列(物理)"_s};
        // Its one column is the key column, so this row gives names to the key and makes no index.
        s << Cell{13, 1, 1} << Cell{13, 2, u"配送業者PK"_s} << Cell{13, 3, u"PK_SHIPPER"_s}
          << Cell{13, 9, u"配送業者ID"_s} << Cell{13, 10, u"SHIPPER_ID"_s};
        // Two ordinary columns, a plain index. This is the row that the index list of the second
        // pass names too.
        s << Cell{14, 1, 2} << Cell{14, 2, u"配送業者名索引"_s} << Cell{14, 3, u"IX_SHIPPER_NAME"_s}
          << Cell{14, 9, u"配送業者名, 電話"_s} << Cell{14, 10, u"SHIPPER_NAME, PHONE"_s};
        // An expression and not a column name, so it becomes a function index that holds the text
        // as its definition.
        s << Cell{15, 1, 3} << Cell{15, 2, u"大文字名"_s} << Cell{15, 3, u"IX_SHIPPER_UPPER"_s}
          << Cell{15, 9, u"upper(SHIPPER_NAME)"_s} << Cell{15, 10, u"upper(SHIPPER_NAME)"_s};
        // The table has no such column. The index may not be made without columns, and its name
        // must show in the log.
        s << Cell{16, 1, 4} << Cell{16, 2, u"不明"_s} << Cell{16, 3, u"IX_GONE"_s} << Cell{16, 10, u"NO_SUCH"_s};
        return s;
    };
    // The same sheet first by itself and then with an index list that knows one of its indexes.
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "with the index list" : "alone");
        TestModel t(dtOracle);
        TkrExcelImportOptions o = Options();
        o.EntityFiles << Book({sheet()});
        if (list)
            o.IndexFiles << Book({IndexSheet({{u"配送業者"_s, u"SHIPPER"_s, u"配送業者名索引"_s, u"IX_SHIPPER_NAME"_s,
                                               u"重複不可キー"_s, u"配送業者名"_s, u"SHIPPER_NAME"_s}})});
        const TkrExcelImportResult r = RunExcelImport(t.Root(), o);
        const std::string log = r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.ErrorCount, 0) << log;
        TkrEntityInstance *e = ByPName(t->Entities(), u"SHIPPER"_s);
        ASSERT_NE(e, nullptr) << log;
        ASSERT_NE(e->PrimaryKey(), nullptr);
        EXPECT_EQ(e->PrimaryKey()->Name(), u"配送業者PK"_s) << log;
        EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"PK_SHIPPER"_s) << log;
        const TkrIndex *name = e->Indexes().FindPName(u"IX_SHIPPER_NAME"_s, false);
        ASSERT_NE(name, nullptr) << log;
        EXPECT_EQ(name->Name(), u"配送業者名索引"_s);
        QStringList columns;
        for (const TkrAttribute *a : name->Columns())
            columns << a->ColumnName();
        // Where the index list names an index, its row decides the columns as well as the type. It
        // lists SHIPPER_NAME alone, so PHONE from the sheet's block goes.
        EXPECT_EQ(columns, list ? QStringList{u"SHIPPER_NAME"_s} : (QStringList{u"SHIPPER_NAME"_s, u"PHONE"_s}));
        EXPECT_EQ(name->IndexType(), list ? itUniqueK : itNonUnique);
        const TkrIndex *upper = e->Indexes().FindPName(u"IX_SHIPPER_UPPER"_s, false);
        ASSERT_NE(upper, nullptr) << log;
        EXPECT_TRUE(upper->FuncIdx());
        EXPECT_EQ(upper->FuncIdxDefinition(), u"upper(SHIPPER_NAME)"_s);
        EXPECT_EQ(e->Indexes().FindPName(u"IX_GONE"_s, false), nullptr);
        EXPECT_TRUE(r.Log.join(u'\n').contains(u"IX_GONE"_s)) << log;
        // Without the list two indexes have no type, IX_SHIPPER_NAME and IX_SHIPPER_UPPER. With it
        // only the second is left.
        const QString untyped =
            u"テーブル[ SHIPPER ] のインデックス %1件 はエンティティ定義書に種類がないため、重複可能キーとして取り込みました。インデックス一覧で種類を指定できます。"_s
                .arg(list ? 1 : 2);
        EXPECT_TRUE(r.Log.contains(untyped)) << log;
        // One for IX_GONE and one for the line about missing types. That line counts once, whether
        // it speaks of one index or two, so the number is the same in both passes.
        EXPECT_EQ(r.PassedOver, 2) << log;
    }
}

// Before a run that re-creates tables the question names this run's own
// losses: per table of the model a sheet names, the indexes neither its
// sheet's block nor an index list brings back, the SQL around its DDL, the
// estimates. Reading them changes nothing.
TEST_F(ExcelImportTest, TheRecreatePreviewNamesThisRunsLosses)
{
    TestModel t(dtOracle);
    // Three indexes with three fates: IX_ORDERS_DATE comes back through the sheet's block,
    // IX_ORDERS_NOTE through the index list, and IX_ORDERS_BOTH through neither.
    TkrEntityInstance *orders = t.Table(u"ORDERS"_s, u"注文"_s)
                                    .Col(u"ORDER_ID"_s, u"NUMBER"_s, 10)
                                    .Key()
                                    .Col(u"ORDER_DATE"_s, u"DATE"_s)
                                    .Col(u"NOTE"_s, u"VARCHAR2"_s, 100)
                                    .Index(u"IX_ORDERS_DATE"_s, {u"ORDER_DATE"_s})
                                    .Index(u"IX_ORDERS_NOTE"_s, {u"NOTE"_s})
                                    .Index(u"IX_ORDERS_BOTH"_s, {u"ORDER_DATE"_s, u"NOTE"_s})
                                    .Get();
    orders->SetPreSQL(u"-- 前"_s);
    orders->SetEstInit(100);
    // Has an index as well, but no sheet names the table, so it may not turn up in the preview.
    t.Table(u"UNTOUCHED"_s).Col(u"ID"_s, u"NUMBER"_s, 10).Key().Index(u"IX_UNTOUCHED"_s, {u"ID"_s});
    xlt::Sheet sheet = EntitySheet(u"注文"_s, u"ORDERS"_s,
                                   {{u"注文ID"_s, u"ORDER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                                    {u"注文日"_s, u"ORDER_DATE"_s, u"DATE"_s},
                                    {u"備考"_s, u"NOTE"_s, u"VARCHAR2"_s, 100}});
    // The block's heading is recognised by its first cell here; the row below it describes one
    // index by its physical column.
    sheet << Cell{12, 1, u"No."_s} << Cell{13, 2, u"注文日索引"_s} << Cell{13, 3, u"IX_ORDERS_DATE"_s}
          << Cell{13, 10, u"ORDER_DATE"_s};
    TkrExcelImportOptions o = Options();
    // NEW_TABLE is not in the model yet, so there is nothing it could lose and it gets no line.
    o.EntityFiles << Book({sheet, EntitySheet(u"新表"_s, u"NEW_TABLE"_s, {{u"ID"_s, u"ID"_s, u"NUMBER"_s}})});
    o.IndexFiles << Book({IndexSheet({{u"注文"_s, u"ORDERS"_s, u"備考索引"_s, u"IX_ORDERS_NOTE"_s, u"重複可能キー"_s,
                                       u"備考"_s, u"NOTE"_s}})});
    const qsizetype entities = t->Entities().Count();
    const qsizetype indexes = orders->Indexes().Count();
    // Reads the same options as the import, workbooks included, but returns lines of text and no
    // result.
    const QStringList lines = ExcelRecreatePreview(t.Root(), o);
    // One line for one table, with the losses listed behind its name: the index with its count,
    // the SQL and the estimate.
    EXPECT_EQ(lines, QStringList{u"ORDERS: インデックス 1件（IX_ORDERS_BOTH）、前SQL、見積りの件数"_s});
    // The preview is asked before the user has agreed, so tables, indexes and SQL must be as they
    // were.
    EXPECT_EQ(t->Entities().Count(), entities);
    EXPECT_EQ(orders->Indexes().Count(), indexes);
    EXPECT_EQ(orders->PreSQL(), u"-- 前"_s);
}

// A relationship made again after its tables were re-created is drawn on the
// page: every point of its line and the verbs at its middle stand within the
// page, for tables at the page's top or left edge, a relationship of a table
// to itself and tables shown on different pages.
TEST_F(ExcelImportTest, ReattachedRelationshipsAreDrawnWithinThePage)
{
    // Where a table's box is put before the run. All boxes are 150 wide and 90 high.
    struct Box
    {
        QString table;
        int page; // 0 the main page, 1 and 2 pages of their own
        int left, top;
    };
    // A layout of boxes and the number of lines that must be drawn for it.
    struct Case
    {
        const char *what;
        QList<Box> boxes;
        bool self; // CUSTOMER refers to itself
        int lines; // lines of the re-attached relationships on the pages of their own
    };
    // In the row and the column PRODUCT stands between the two related tables, so a straight line
    // would cross it and the way round lies near the edge. In the last case neither page shows
    // both CUSTOMER and ORDERS, so the one line counted is that of CUSTOMER to itself.
    const Case cases[] = {
        {"a row along the top edge",
         {{u"CUSTOMER"_s, 1, 0, 0}, {u"PRODUCT"_s, 1, 250, 0}, {u"ORDERS"_s, 1, 500, 0}},
         false,
         1},
        {"a column along the left edge",
         {{u"CUSTOMER"_s, 1, 0, 0}, {u"PRODUCT"_s, 1, 0, 200}, {u"ORDERS"_s, 1, 0, 400}},
         false,
         1},
        {"a relationship of a table to itself in the corner", {{u"CUSTOMER"_s, 1, 0, 0}}, true, 1},
        {"the tables on different pages", {{u"CUSTOMER"_s, 1, 0, 0}, {u"ORDERS"_s, 2, 0, 0}}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(u"edges.zev"_s);
        // QFile::copy does not overwrite, and every case uses the same file name, so the copy of
        // the case before has to go first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        TkrModel doc;
        doc.LoadFromFile(file);
        TkrModelInstance &root = *doc.Instance();
        // The place in this array is the page number used in the cases.
        TkrModelView *pages[3] = {doc.MainModel(), new TkrModelView(&doc), new TkrModelView(&doc)};
        pages[1]->SetCaption(u"端"_s);
        pages[2]->SetCaption(u"別"_s);
        TkrEntityInstance *customer = ByPName(root.Entities(), u"CUSTOMER"_s);
        // Stays empty unless the case has the relationship to itself, and is then added to the
        // sheet's rows.
        QVariantList parentRow;
        if (c.self) {
            // Builds the relationship of CUSTOMER to itself by hand: a column for the parent's ID
            // with the type of the key, then the relationship with the same table at both ends.
            auto *parentId = new TkrAttribute(customer, root.MaxID());
            parentId->SetName(u"親顧客ID"_s);
            parentId->SetColumnName(u"PARENT_ID"_s);
            parentId->SetDataType(u"NUMBER"_s);
            parentId->SetDataLength(10);
            auto *self = new TkrRelationInstance(&root, root.MaxID(), customer, customer);
            self->SetPhysicalName(u"FK_CUSTOMER_PARENT"_s);
            // A verb is set so that the check of the texts at the line's middle has some width to
            // measure.
            self->SetVerbPtoC(u"まとめる"_s);
            self->SetIndex(customer->PrimaryKey());
            TkrAttribute *key = customer->PrimaryKey()->Columns().GetItem(0);
            // Ties the new column to the key column for this relationship. The pair is what the
            // run needs to find both columns again after the table was re-created.
            parentId->FKItems().Add(self, key, self->ID(), key->ID());
            // Puts the column on the sheet too. Without it PARENT_ID would be gone after the run,
            // and the relationship could not be put back.
            parentRow = {u"親顧客ID"_s, u"PARENT_ID"_s, u"NUMBER"_s, 10, 0};
        }
        for (const Box &b : c.boxes) {
            TkrEntityInstance *e = ByPName(root.Entities(), b.table);
            // The main page has its box from the fixture; the other pages start empty and get one.
            auto *box = b.page == 0 ? krtest::BoxOf(e, pages[0]) : new TkrEntity(pages[b.page], e);
            box->SetOrgRect(Bounds(b.left, b.top, 150, 90));
        }
        // Done after the boxes of all pages are placed, since a line is drawn between boxes that
        // are there.
        for (TkrModelView *p : pages)
            AddMissingLines(p, ShownObjects(p));

        TkrExcelImportOptions o = Options();
        o.Choices = root.DBOption;
        o.Choices.AddReverse = true;
        o.Choices.AddRevReplace = true;
        QList<QVariantList> customerRows{{u"顧客ID"_s, u"CUSTOMER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                                         {u"顧客名"_s, u"CUSTOMER_NAME"_s, u"VARCHAR2"_s, 100, {}, u"Y"_s}};
        if (c.self)
            customerRows << parentRow;
        // Both tables are on sheets, so both ends of the relationship are made again and its line
        // has to be laid out anew.
        o.EntityFiles << Book({EntitySheet(u"顧客"_s, u"CUSTOMER"_s, customerRows),
                               EntitySheet(u"注文"_s, u"ORDERS"_s,
                                           {{u"注文ID"_s, u"ORDER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s, 1},
                                            {u"顧客ID"_s, u"CUSTOMER_ID"_s, u"NUMBER"_s, 10, 0, u"Y"_s},
                                            {u"注文日"_s, u"ORDER_DATE"_s, u"DATE"_s, {}, {}, u"Y"_s}})});
        const TkrExcelImportResult r = RunExcelImport(root, o);
        const std::string log = r.Log.join(u'\n').toStdString();
        ASSERT_EQ(r.ErrorCount, 0) << log;
        // Confirms that the relationship was put back in this run. Otherwise the loop below would
        // be measuring lines that were never redrawn.
        ASSERT_TRUE(r.Log.contains(
            u"リレーションシップ[ FK_ORDERS_CUSTOMER (CUSTOMER → ORDERS) ] を付け直しました。"_s))
            << log;
        if (c.self)
            ASSERT_TRUE(r.Log.contains(
                u"リレーションシップ[ FK_CUSTOMER_PARENT (CUSTOMER → CUSTOMER) ] を付け直しました。"_s))
                << log;
        // Counts the lines of the two relationships on the added pages. The main page's lines are
        // checked for their position but not counted.
        int own = 0;
        for (TkrModelView *p : pages)
            for (const TkrLineObject *l : p->LItems()) {
                const auto *line = dynamic_cast<const TkrRelation *>(l);
                // Lines of other kinds have no relationship to ask for a name or verbs.
                if (line == nullptr)
                    continue;
                const QString name = line->Instance()->PhysicalName();
                SCOPED_TRACE(QString(p->Caption() + u' ' + name).toStdString());
                if (p != pages[0] && (name == u"FK_ORDERS_CUSTOMER"_s || name == u"FK_CUSTOMER_PARENT"_s))
                    ++own;
                const TPointList &pts = l->Line().OrgPoints();
                // A line has at least its two ends, and the middle is worked out from these
                // points.
                ASSERT_GE(pts.size(), 2);
                // The route as text, so that a failure shows the whole line and not one bad
                // coordinate.
                QStringList route;
                for (const QPoint &pt : pts)
                    route << u"(%1,%2)"_s.arg(pt.x()).arg(pt.y());
                // The page begins at 0,0, so a negative coordinate is a point off its top or left
                // edge.
                for (const QPoint &pt : pts)
                    EXPECT_TRUE(pt.x() >= 0 && pt.y() >= 0) << route.join(u' ').toStdString();
                // The verbs stand above and below the line's middle.
                const QPoint middle = GetPolyLineCenter(pts);
                // The text above the line needs its own height between the middle and the top
                // edge, measured at zoom 1.0 as the points are.
                EXPECT_GE(middle.y() - ZoomTextHeight(l->Font(), 1.0), 0) << route.join(u' ').toStdString();
                // Takes the wider of the two verbs, as both are centred on the same point. With a
                // width of 80 the middle must be at least 40 from the left edge.
                const int wide = std::max(ZoomTextWidth(l->Font(), 1.0, line->Instance()->VerbPtoC()),
                                          ZoomTextWidth(l->Font(), 1.0, line->Instance()->VerbCtoP()));
                EXPECT_GE(middle.x() - wide / 2, 0) << route.join(u' ').toStdString();
            }
        // Checked last, since a page without lines would pass the loop without a single
        // comparison.
        EXPECT_EQ(own, c.lines);
    }
}
