// The view editor's rules without its windows: what a register writes for
// each page, the checks and their messages, the SQL Server header, the
// table picker's rows, the sub-query checks and the alias rewrite, on the
// sales model.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "common/reservedwords.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/viewrules.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "platform/msgbox.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Every test starts from a fresh copy of the sales model in a temporary folder, loaded into a
// TkrModel whose instance the rules read and change. Load, check and write are separate calls
// joined by a TkrViewInput: a test loads one, alters it as a user would in the editor, and hands
// it to CheckViewInput or WriteView. The header, picker, sub-query, rewrite and grid rules are
// called directly with plain strings and rows. Message boxes are answered by a script, so no
// window opens. The global options are saved first and restored last.
class ViewRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = gOption;
        // Fixed values for both name syncs, so the results do not depend on what gOption held
        // before the test.
        gOption.LNameSync = nsNone;
        gOption.PNameSync = nsNone;
        // The reserved word lists are global too. They are filled for each database type, so the
        // check that refuses SELECT finds its list whichever type the sales model is set to.
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on
        // without its file.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(u"sales.zev"_s);
        // Without KR_TEST_FIXTURES the path starts at /models, the copy fails and the test stops
        // here. An existing target would also make QFile::copy fail, but the folder is new.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        // QFile::copy takes over the permissions of the source, so a write-protected fixture would
        // otherwise give a write-protected copy.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        model = doc.Instance();
        // The box test asks for the main page, so one is made when the file brings none. The
        // document is its parent, and the pointer is not kept here.
        if (!doc.MainModel())
            new TkrModelView(&doc);
    }
    void TearDown() override { gOption = saved; }

    // Both helpers search by logical name, so the Japanese literals in the tests must match the
    // names stored in the sales model.
    TkrViewInstance *View(const QString &name) const { return model->Views().FindLName(name, true); }
    TkrEntityInstance *Entity(const QString &name) const { return model->Entities().FindLName(name, true); }

    TkrOption saved;
    QTemporaryDir dir;
    QString file;
    // Declared after dir, so it is destroyed before the folder that holds its file is removed.
    TkrModel doc;
    // Borrowed from doc and set once the file is loaded; the fixture does not delete it.
    TkrModelInstance *model = nullptr;
};

// ---- loading ----

TEST_F(ViewRulesTest, ANewViewIsNamedAfterTheViewCountAndSkipsNamesInUse)
{
    ASSERT_EQ(model->Views().Count(), 3);
    // Three views exist, so numbering starts at 4. Once entities hold ビュー4 and ビュー5, the next free
    // name is ビュー6: entity names count as taken just as view names do.
    EXPECT_EQ(NewViewName(*model), u"ビュー4"_s);
    Entity(u"商品"_s)->SetName(u"ビュー4"_s);
    Entity(u"注文"_s)->SetName(u"ビュー5"_s);
    EXPECT_EQ(NewViewName(*model), u"ビュー6"_s);

    // A null view asks for the input of a new one, with the proposed name and empty lists.
    const TkrViewInput in = LoadViewInput(*model, nullptr);
    EXPECT_EQ(in.LogicalName, u"ビュー6"_s);
    EXPECT_EQ(in.Where, u"WHERE"_s);
    EXPECT_TRUE(in.Tables.isEmpty());
    EXPECT_TRUE(in.Columns.isEmpty());
    EXPECT_TRUE(in.DDL.isEmpty());
    EXPECT_EQ(in.ShowType, 0);
}

TEST_F(ViewRulesTest, LoadingShowsTheStoredListsAndTheWherePlaceholderOnlyForAnEmptyCondition)
{
    const TkrViewInput orders = LoadViewInput(*model, View(u"顧客別注文数"_s));
    EXPECT_EQ(orders.PhysicalName, u"V_CUSTOMER_ORDERS"_s);
    EXPECT_EQ(orders.Where, u"C.CUSTOMER_ID = O.CUSTOMER_ID"_s);
    ASSERT_FALSE(orders.Tables.isEmpty());
    // A FROM row carries the linked entity, the caption shown for it and the alias; here the
    // caption is the physical name of the entity.
    EXPECT_EQ(orders.Tables.first().Table, Entity(u"顧客"_s));
    EXPECT_EQ(orders.Tables.first().Caption, u"CUSTOMER"_s);
    EXPECT_EQ(orders.Tables.first().Alias, u"C"_s);

    const TkrViewInput product = LoadViewInput(*model, View(u"商品一覧"_s));
    // The placeholder is text for the edit box. WriteView turns a lone WHERE back into an empty
    // condition, as the test of the pages shows.
    EXPECT_EQ(product.Where, u"WHERE"_s);
    EXPECT_EQ(product.ShowType, 2);
}

// ---- write-back by page ----

TEST_F(ViewRulesTest, EachPageWritesBackItsOwnDescriptionOnly)
{
    // The steps below work on one view and build on each other. Each reloads the input first, so
    // it starts from what the step before has written; moving a step changes what the later ones
    // see.
    TkrViewInstance *v = View(u"顧客別注文数"_s);
    const QString ddlBefore = v->DDL();
    const qsizetype tablesBefore = v->Tables().Count();

    // The definition page touches neither the lists nor the text, even with
    // other rows in the input.
    TkrViewInput in = LoadViewInput(*model, v);
    // Page decides which parts of the input WriteView uses. The other fields are filled with
    // differing values on purpose, to show that they are ignored.
    in.Page = vpDefine;
    in.Columns.clear();
    in.DDL = u"SELECT 1 FROM DUAL"_s;
    in.ShowType = 1;
    in.Definition = u"説明"_s;
    WriteView(doc, v, nullptr, in);
    EXPECT_EQ(v->DDL(), ddlBefore);
    EXPECT_EQ(v->Tables().Count(), tablesBefore);
    EXPECT_GT(v->Columns().Count(), 0);
    // The value 1 in the input comes back as stLogical, so the show type is written from this page
    // as well.
    EXPECT_EQ(v->ShowType(), stLogical);
    EXPECT_EQ(v->Definition(), u"説明"_s);

    // The general page regenerates the text from the lists; "WHERE" alone
    // is no condition.
    in = LoadViewInput(*model, v);
    in.Page = vpGeneral;
    in.Tables = {{Entity(u"商品"_s), u"PRODUCT"_s, u"P"_s}};
    // The second row has a logical name but neither expression nor alias, so it is dropped on
    // writing and one column remains.
    in.Columns = {{u"コード"_s, u"P.PRODUCT_CODE"_s, u"CODE"_s, u""_s}, {u"名"_s, u""_s, u""_s, u""_s}};
    in.Where = u"WHERE"_s;
    WriteView(doc, v, nullptr, in);
    EXPECT_TRUE(v->Where().isEmpty());
    ASSERT_EQ(v->Columns().Count(), 1);
    EXPECT_TRUE(v->DDL().contains(u"P.PRODUCT_CODE"_s)) << v->DDL().toStdString();
    EXPECT_TRUE(v->DDL().contains(u"PRODUCT"_s));
    // Checks that the placeholder did not slip into the generated text as a condition without
    // content.
    EXPECT_FALSE(v->DDL().contains(u"WHERE"_s));
    EXPECT_FALSE(v->DDLOnly());

    // The DDL page re-derives the lists from the text.
    in = LoadViewInput(*model, v);
    in.Page = vpDDL;
    // The text splits into table CUSTOMER with alias C, one column with alias ID, and a condition.
    // The table name is then linked to the entity 顧客, whose physical name it is.
    in.DDL = u"SELECT C.CUSTOMER_ID AS ID FROM CUSTOMER C WHERE C.CUSTOMER_ID > 0"_s;
    WriteView(doc, v, nullptr, in);
    EXPECT_FALSE(v->DDLOnly());
    ASSERT_EQ(v->Tables().Count(), 1);
    EXPECT_EQ(v->Tables().GetTable(0), Entity(u"顧客"_s));
    EXPECT_EQ(v->Tables().GetAlias(0), u"C"_s);
    ASSERT_EQ(v->Columns().Count(), 1);
    EXPECT_EQ(v->Columns().GetAlias(0), u"ID"_s);
    EXPECT_TRUE(v->Where().contains(u"C.CUSTOMER_ID > 0"_s));

    // A text that cannot be split makes the view DDL-only.
    in = LoadViewInput(*model, v);
    in.Page = vpDDL;
    // The JOIN is what the splitting cannot handle. The text must still be stored unchanged,
    // because from here on it is the sole source of the view.
    in.DDL = u"SELECT A FROM T1 JOIN T2 ON T1.X = T2.X"_s;
    WriteView(doc, v, nullptr, in);
    EXPECT_TRUE(v->DDLOnly());
    EXPECT_EQ(v->DDL(), in.DDL);

    // The general page of a DDL-only view keeps the aliased rows, without
    // expressions, and leaves the text and the FROM list.
    const qsizetype tables = v->Tables().Count();
    in = LoadViewInput(*model, v);
    in.Page = vpGeneral;
    // The first row has the alias A and stays, but its expression is discarded. The second has no
    // alias and is dropped, so the count is 1.
    in.Columns = {{u"一"_s, u"ignored"_s, u"A"_s, u"c"_s}, {u"二"_s, u""_s, u""_s, u""_s}};
    in.Where = u"WHERE X = 1"_s;
    WriteView(doc, v, nullptr, in);
    EXPECT_TRUE(v->DDLOnly());
    EXPECT_EQ(v->DDL(), u"SELECT A FROM T1 JOIN T2 ON T1.X = T2.X"_s);
    EXPECT_EQ(v->Tables().Count(), tables);
    ASSERT_EQ(v->Columns().Count(), 1);
    EXPECT_EQ(v->Columns().GetName(0), u"一"_s);
    EXPECT_TRUE(v->Columns().GetValue(0).isEmpty());
    EXPECT_EQ(v->Columns().GetDefinition(0), u"c"_s);
    // The condition typed on the general page has no effect either, since the text is not
    // regenerated from it.
    EXPECT_FALSE(v->Where().contains(u"X = 1"_s));
    EXPECT_TRUE(doc.Modified());
}

TEST_F(ViewRulesTest, ANewViewGetsABoxOnTheMainPageAndOneOnTheActiveSubModel)
{
    // The sub-model must be made active before the write: the active page decides where the second
    // box goes and which box is handed back.
    auto *sub = new TkrModelView(&doc);
    doc.SetActiveModelView(sub);
    TkrViewInput in = LoadViewInput(*model, nullptr);
    in.Tables = {{Entity(u"商品"_s), u"PRODUCT"_s, u"PRODUCT"_s}};
    in.Columns = {{u"コード"_s, u"PRODUCT.PRODUCT_CODE"_s, u"PRODUCT_CODE"_s, u""_s}};
    TkrView *box = nullptr;
    // A null view makes WriteView create one. The box pointer is filled by the call and names the
    // box on the active page, not the one on the main page.
    TkrViewInstance *v = WriteView(doc, nullptr, &box, in);
    ASSERT_TRUE(v);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->OwnerView(), sub);
    EXPECT_EQ(v->DrawObjects().size(), 2);
    EXPECT_TRUE(sub->IsSelected(box));
    // Each page keeps its own selection, so the box on the main page is looked up and tested
    // apart. The cast is needed because FindDrawObject returns another type than IsSelected takes.
    EXPECT_TRUE(doc.MainModel()->IsSelected(dynamic_cast<TkrDrawObject *>(v->FindDrawObject(doc.MainModel()))));
    EXPECT_EQ(v->Name(), u"ビュー4"_s);
    EXPECT_TRUE(v->DDL().contains(u"PRODUCT.PRODUCT_CODE"_s));
}

// ---- checks ----

TEST_F(ViewRulesTest, ChecksRefuseInTheirOrderWithTheirMessages)
{
    struct Case
    {
        const char *what;
        QString logical, physical;
        TkrViewPage page;
        QList<TkrViewColRow> cols;
        QString ddl;
        bool existing;
        // Answers given to the message boxes, in the order in which they appear; empty where no
        // question is expected.
        QList<int> answers;
        // An empty message means that no box at all may appear.
        QString message;
        TkrViewField field;
        // Row counts from 1, below the header of the grid, while Col counts from 0. The second
        // entry of cols without an expression is therefore row 2, column 1, and a missing alias in
        // the first entry is row 1, column 2.
        int row = 0, col = 0;
    };
    // Asked when the parser refuses the text. No sends the user back to the DDL field, Yes lets
    // the input through, and the question is seen in both cases.
    const QString parseQuestion = u"SELECT 文の解析に失敗しました。\nこのまま登録しますか？"_s;
    // Each refused case breaks one rule and is valid in the fields checked before it, so the
    // message shows which check has fired. A case placed behind another fault would stop at the
    // earlier message.
    const QList<Case> cases = {
        {"empty logical name", u""_s, u"V"_s, vpGeneral, {}, u""_s, false, {}, u"ビュー名を入力して下さい。"_s,
         vfLogicalName},
        {"logical name of an entity", u"顧客"_s, u"V"_s, vpGeneral, {}, u""_s, false, {},
         u"同じビュー名が既に存在しています。"_s, vfLogicalName},
        {"empty physical name", u"新"_s, u""_s, vpGeneral, {}, u""_s, false, {}, u"物理名を入力して下さい。"_s,
         vfPhysicalName},
        {"physical name of a table in other case", u"新"_s, u"customer"_s, vpGeneral, {}, u""_s, false, {},
         u"同じ物理名が既に存在しています。"_s, vfPhysicalName},
        {"reserved word", u"新"_s, u"SELECT"_s, vpGeneral, {}, u""_s, false, {},
         u"指定した値が予約語として登録されています。(SELECT)"_s, vfPhysicalName},
        {"name without expression in an existing view", u"顧客別注文数"_s, u"V_CUSTOMER_ORDERS"_s, vpGeneral,
         {{u"n"_s, u"A.X"_s, u"X"_s, u""_s}, {u"名"_s, u""_s, u""_s, u""_s}}, u""_s, true, {},
         u"カラム名・式を入力して下さい。"_s, vfGrid, 2, 1},
        {"name without expression in a new view is dropped later", u"新"_s, u"V_NEW"_s, vpGeneral,
         {{u"名"_s, u""_s, u"A"_s, u""_s}}, u""_s, false, {}, u""_s, vfNone},
        {"comment without alias", u"新"_s, u"V_NEW"_s, vpGeneral, {{u""_s, u"X"_s, u""_s, u"説明"_s}}, u""_s,
         false, {}, u"別名を入力して下さい。"_s, vfGrid, 1, 2},
        {"empty row skipped", u"新"_s, u"V_NEW"_s, vpGeneral, {{u""_s, u""_s, u""_s, u""_s}}, u""_s, false, {},
         u""_s, vfNone},
        {"empty DDL", u"新"_s, u"V_NEW"_s, vpDDL, {}, u""_s, false, {}, u"DDLを入力して下さい。"_s, vfDDL},
        {"DDL the parser refuses, No", u"新"_s, u"V_NEW"_s, vpDDL, {}, u"SELECT (A FROM T"_s, false, {IDNO},
         parseQuestion, vfDDL},
        {"DDL the parser refuses, Yes", u"新"_s, u"V_NEW"_s, vpDDL, {}, u"SELECT (A FROM T"_s, false, {IDYES},
         parseQuestion, vfNone},
        {"DDL with a comment and a head", u"新"_s, u"V_NEW"_s, vpDDL, {},
         u"-- head\nCREATE VIEW V AS\nSELECT A FROM T"_s, false, {}, u""_s, vfNone},
        {"grid not checked on the DDL page", u"新"_s, u"V_NEW"_s, vpDDL, {{u""_s, u"X"_s, u""_s, u"説明"_s}},
         u"SELECT A FROM T"_s, false, {}, u""_s, vfNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew in each round, so the list of seen messages starts empty and an answer left
        // over from one case cannot serve the next.
        krtest::MsgBoxScript box;
        box.answers = c.answers;
        TkrViewInput in;
        in.LogicalName = c.logical;
        in.PhysicalName = c.physical;
        in.Page = c.page;
        in.Columns = c.cols;
        in.DDL = c.ddl;
        // With an existing view passed in, its own two names are no clash. The rule on missing
        // expressions differs as well: it refuses for an existing view and lets a new one through.
        const TkrViewRefusal r = CheckViewInput(*model, c.existing ? View(c.logical) : nullptr, in);
        EXPECT_EQ(r.Field, c.field);
        EXPECT_EQ(r.Row, c.row);
        EXPECT_EQ(r.Col, c.col);
        // Compares the whole list, so a second message after the first refusal would fail the case
        // too.
        EXPECT_EQ(box.seen, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// ---- the SQL Server header ----

TEST_F(ViewRulesTest, TheSQLServerHeaderFollowsTheNameBoxesAsWholeNames)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType db;
        QString ddl;
        TkrViewNameBox box;
        // The former content of the box that changed is in old, while name and schema hold the
        // present content of both. For vnbName, old is a view name; for vnbSchema it is a schema.
        QString old, name, schema, expected;
        bool quote = false;
    };
    // Goes behind the header in most cases. It begins with the AS that ends the header, and the
    // view name does not occur in it.
    const QString body = u"\nAS\nSELECT A FROM T"_s;
    // The header reaches up to AS, and the old name is replaced there as a whole word. With V1
    // renamed to V2, CREATE VIEW V1 AS SELECT V1.A FROM V1 changes in its first V1 alone. Without
    // an AS no header is found and the text stays. A schema entered where none was is put before
    // the name with a blank of its own, which is why S.V1 is expected after two blanks.
    const QList<Case> cases = {
        {"empty text gets three lines", dtSQLServer, u""_s, vnbName, u""_s, u"V1"_s, u""_s,
         u"CREATE VIEW V1\nAS\nSELECT"_s},
        {"empty text, other target", dtOracle, u""_s, vnbName, u""_s, u"V1"_s, u""_s, u""_s},
        {"rename", dtSQLServer, u"CREATE VIEW V1"_s + body, vnbName, u"V1"_s, u"V2"_s, u""_s,
         u"CREATE VIEW V2"_s + body},
        {"rename quoted", dtSQLServer, u"CREATE VIEW [V1]"_s + body, vnbName, u"V1"_s, u"V2"_s, u""_s,
         u"CREATE VIEW [V2]"_s + body, true},
        {"rename with schema", dtSQLServer, u"CREATE VIEW S.V1"_s + body, vnbName, u"V1"_s, u"V2"_s, u"S"_s,
         u"CREATE VIEW S.V2"_s + body},
        {"a one-letter name inside VIEW stays", dtSQLServer, u"CREATE VIEW V"_s + body, vnbName, u"V"_s, u"X"_s,
         u""_s, u"CREATE VIEW X"_s + body},
        {"a name inside a longer name stays", dtSQLServer, u"CREATE VIEW V1X\nAS\nSELECT V1 FROM T"_s, vnbName,
         u"V1"_s, u"V2"_s, u""_s, u"CREATE VIEW V1X\nAS\nSELECT V1 FROM T"_s},
        {"only the header changes", dtSQLServer, u"CREATE VIEW V1 AS SELECT V1.A FROM V1"_s, vnbName, u"V1"_s,
         u"V2"_s, u""_s, u"CREATE VIEW V2 AS SELECT V1.A FROM V1"_s},
        {"a text without AS stays", dtSQLServer, u"CREATE VIEW V1"_s, vnbName, u"V1"_s, u"V2"_s, u""_s,
         u"CREATE VIEW V1"_s},
        {"schema changed", dtSQLServer, u"CREATE VIEW S.V1"_s + body, vnbSchema, u"S"_s, u"V1"_s, u"R"_s,
         u"CREATE VIEW R.V1"_s + body},
        {"schema cleared", dtSQLServer, u"CREATE VIEW S.V1"_s + body, vnbSchema, u"S"_s, u"V1"_s, u""_s,
         u"CREATE VIEW V1"_s + body},
        {"schema entered", dtSQLServer, u"CREATE VIEW V1"_s + body, vnbSchema, u""_s, u"V1"_s, u"S"_s,
         u"CREATE VIEW  S.V1"_s + body},
        {"schema stays empty", dtSQLServer, u"CREATE VIEW V1"_s + body, vnbSchema, u""_s, u"V1"_s, u""_s,
         u"CREATE VIEW V1"_s + body},
        {"no such name", dtSQLServer, u"CREATE VIEW Q"_s + body, vnbName, u"V1"_s, u"V2"_s, u""_s,
         u"CREATE VIEW Q"_s + body},
        {"other target never changes", dtOracle, u"CREATE VIEW V1"_s + body, vnbName, u"V1"_s, u"V2"_s, u""_s,
         u"CREATE VIEW V1"_s + body},
        {"empty physical name", dtSQLServer, u"CREATE VIEW V1"_s + body, vnbName, u"V1"_s, u""_s, u""_s,
         u"CREATE VIEW V1"_s + body},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The options are set anew for each case, because the model is shared and the quoted case
        // would otherwise affect those behind it.
        model->DBOption.DBType = c.db;
        model->DBOption.DQuote = c.quote;
        model->DBOption.ShowSchema = true;
        EXPECT_EQ(AdjustViewHeader(*model, c.ddl, c.box, c.old, c.name, c.schema), c.expected);
    }
}

// ---- the picker ----

TEST_F(ViewRulesTest, ThePickerNumbersAliasesAndNamesAndQuotesTheExpressions)
{
    TkrEntityInstance *product = Entity(u"商品"_s);
    ASSERT_TRUE(product);
    ASSERT_GE(product->Attributes().Count(), 2);
    const QString col0 = product->Attributes().GetItem(0)->ColumnName();
    const QString name0 = product->Attributes().GetItem(0)->Name();
    QList<TkrViewFromRow> from;
    QList<TkrViewColRow> cols;

    // One entry per attribute, in the order of the entity, each written as table name, dot, column
    // name.
    QList<TkrPickerColumn> entries = PickerColumns({product});
    ASSERT_EQ(entries.size(), product->Attributes().Count());
    EXPECT_EQ(entries.first().Text, u"PRODUCT."_s + col0);
    // The flag marks what the user has ticked. Entries without it add no column.
    entries[0].Selected = true;
    // Appends to both lists and does not clear them. It returns nothing, so the caller reads the
    // outcome from from and cols.
    ApplyPickerSelection(*model, {product}, entries, from, cols);
    ASSERT_EQ(from.size(), 1);
    EXPECT_EQ(from[0].Alias, u"PRODUCT"_s);
    ASSERT_EQ(cols.size(), 1);
    EXPECT_EQ(cols[0].Value, u"PRODUCT."_s + col0);
    EXPECT_EQ(cols[0].Name, name0);
    EXPECT_EQ(cols[0].Alias, col0);

    // The same table again: alias and names numbered, expressions through T2.
    ApplyPickerSelection(*model, {product}, entries, from, cols);
    // PRODUCT is taken by the first row, so the second gets PRODUCT2, and the column expressions
    // must use that new alias. Logical name and column alias are taken as well and get a 2 each.
    ASSERT_EQ(from.size(), 2);
    EXPECT_EQ(from[1].Alias, u"PRODUCT2"_s);
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[1].Value, u"PRODUCT2."_s + col0);
    EXPECT_EQ(cols[1].Name, name0 + u"2"_s);
    EXPECT_EQ(cols[1].Alias, col0 + u"2"_s);

    // An alias in the grid in other case still counts as taken.
    cols = {{name0, u"X"_s, col0.toLower(), u""_s}};
    // With the FROM list empty, the table alias PRODUCT is free again while the column alias is
    // still taken: the two are numbered independently of each other.
    from.clear();
    ApplyPickerSelection(*model, {product}, entries, from, cols);
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols.last().Name, name0 + u"2"_s);
    EXPECT_EQ(cols.last().Alias, col0 + u"2"_s);
    EXPECT_EQ(from.first().Alias, u"PRODUCT"_s);

    // With quoting on, both parts are quoted by the target's characters.
    model->DBOption.DQuote = true;
    model->DBOption.DBType = dtSQLServer;
    // The text is split at the dot and the parts are quoted one by one. Quoting it as a whole
    // would give a single name with a dot inside.
    EXPECT_EQ(PickerExpression(*model, u"T2.COL"_s), u"[T2].[COL]"_s);
    model->DBOption.DBType = dtMySQL;
    EXPECT_EQ(PickerExpression(*model, u"T2.COL"_s), u"`T2`.`COL`"_s);
    // Without a dot there is no qualifier, and the whole text is quoted as one name.
    EXPECT_EQ(PickerExpression(*model, u"COL"_s), u"`COL`"_s);
    model->DBOption.DQuote = false;
    EXPECT_EQ(PickerExpression(*model, u"T2.COL"_s), u"T2.COL"_s);
}

TEST_F(ViewRulesTest, ThePickerTakesAViewsColumnsByTheirNamesAndAddsTablesWithoutColumns)
{
    TkrViewInstance *orders = View(u"顧客別注文数"_s);
    TkrEntityInstance *customer = Entity(u"顧客"_s);
    // Columns without alias are named after their column; an expression
    // without one has no name to pick.
    orders->Columns().Add(u"計"_s, u"COUNT(*)"_s, QString(), QString());
    QList<TkrPickerColumn> entries = PickerColumns({customer, orders});
    QStringList viewEntries;
    qsizetype first = -1;
    // Searches for the entries of the view instead of counting, so the test does not depend on how
    // many columns the customer entity has.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].Table == orders) {
            viewEntries << entries[i].Text;
            if (first < 0)
                first = i;
        }
    EXPECT_EQ(viewEntries, (QStringList{u"V_CUSTOMER_ORDERS.CUSTOMER_ID"_s, u"V_CUSTOMER_ORDERS.CUSTOMER_NAME"_s,
                                        u"V_CUSTOMER_ORDERS.ORDER_COUNT"_s}));
    ASSERT_GE(first, 0);
    const QString alias = u"CUSTOMER_ID"_s;
    entries[first].Selected = true;
    // The sub-query already uses the name of the view as its alias, in lower case. Case is
    // ignored, so the view becomes V_CUSTOMER_ORDERS2.
    QList<TkrViewFromRow> from{{nullptr, u"(SELECT 1 FROM DUAL)"_s, u"v_customer_orders"_s}};
    QList<TkrViewColRow> cols;
    ApplyPickerSelection(*model, {customer, orders}, entries, from, cols);
    // The sub-query, the customer and the view. The customer gets its row although none of its
    // columns is selected.
    ASSERT_EQ(from.size(), 3);
    EXPECT_EQ(from[1].Table, customer);
    EXPECT_EQ(from[2].Alias, u"V_CUSTOMER_ORDERS2"_s);
    ASSERT_EQ(cols.size(), 1);
    // A column taken from a view has no attribute behind it, so its column name also serves as its
    // logical name and the definition stays empty.
    EXPECT_EQ(cols[0].Name, alias);
    EXPECT_EQ(cols[0].Alias, alias);
    EXPECT_EQ(cols[0].Value, u"V_CUSTOMER_ORDERS2."_s + alias);
    EXPECT_TRUE(cols[0].Definition.isEmpty());
}

// ---- sub-queries ----

TEST_F(ViewRulesTest, SubQueryChecksAndMessages)
{
    const QString wrap = u"サブクエリを入力する場合は、SELECT 文を括弧で囲む必要があります。"_s;
    const QString question = u"サブクエリの解析に失敗しました。\nこのまま登録しますか？"_s;
    // The second row has no alias, so its caption ORDERS is the name that a new alias must not
    // repeat.
    const QList<TkrViewFromRow> rows = {{nullptr, u"CUSTOMER"_s, u"C"_s}, {nullptr, u"ORDERS"_s, u""_s},
                                        {nullptr, u"(SELECT 1 FROM DUAL)"_s, u"S"_s}};
    struct Case
    {
        const char *what;
        QString alias, sql;
        // Index of the row being edited, which is left out of the comparison; -1 stands for a new
        // row.
        qsizetype pos;
        QList<int> answers;
        TkrSubQueryField field;
        QString message;
    };
    // The alias is tested first, then the text. Blanks and line breaks alone count as empty, a
    // leading SELECT or a missing closing parenthesis gives the hint on parentheses, and the
    // parser question comes for text that has both. TABLE(F(1)) starts with neither SELECT nor a
    // parenthesis and passes without a question.
    const QList<Case> cases = {
        {"alias of another row", u"c"_s, u"(SELECT A FROM T)"_s, -1, {}, sqAlias,
         u"同じ別名が既に存在しています。"_s},
        {"caption of a row without alias", u"orders"_s, u"(SELECT A FROM T)"_s, -1, {}, sqAlias,
         u"同じ別名が既に存在しています。"_s},
        {"own alias when editing", u"S"_s, u"(SELECT A FROM T)"_s, 2, {}, sqNone, u""_s},
        {"empty alias beside a row without one", u""_s, u"(SELECT A FROM T)"_s, -1, {}, sqNone, u""_s},
        {"empty text", u"X"_s, u"  \n "_s, -1, {}, sqSQL, u"サブクエリを入力して下さい。"_s},
        {"bare SELECT", u"X"_s, u"SELECT A FROM T"_s, -1, {}, sqSQL, wrap},
        {"bare select with a line break", u"X"_s, u"select\nA FROM T"_s, -1, {}, sqSQL, wrap},
        {"no closing parenthesis", u"X"_s, u"(SELECT A FROM T"_s, -1, {}, sqSQL, wrap},
        {"in parentheses", u"X"_s, u"(SELECT A FROM T)"_s, -1, {}, sqNone, u""_s},
        {"refused text, No", u"X"_s, u"(SELECT A FROM 'T)"_s, -1, {IDNO}, sqSQL, question},
        {"refused text, Yes", u"X"_s, u"(SELECT A FROM 'T)"_s, -1, {IDYES}, sqNone, question},
        {"table function untested", u"X"_s, u"TABLE(F(1))"_s, -1, {}, sqNone, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        krtest::MsgBoxScript box;
        box.answers = c.answers;
        // The case is const, so the call works on a copy.
        QString sql = c.sql;
        EXPECT_EQ(CheckSubQuery(rows, c.pos, c.alias, sql), c.field);
        EXPECT_EQ(box.seen, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // With another row without alias, an empty alias is a duplicate.
    QList<TkrViewFromRow> two = {{nullptr, u"(SELECT 1 FROM DUAL)"_s, u""_s}};
    // A row without alias is known by its caption, compared without regard to case.
    EXPECT_TRUE(FromAliasTaken(two, -1, u"(select 1 from dual)"_s));
    two.append({nullptr, u""_s, u""_s});
    // Row 0 is being edited, so row 1 is compared. Its alias and caption are both empty, and so
    // its name equals the empty alias.
    EXPECT_TRUE(FromAliasTaken(two, 0, u""_s));
    // Now row 1 is left out. Row 0 also has no alias, but it is known by its caption, which is not
    // empty.
    EXPECT_FALSE(FromAliasTaken(two, 1, u""_s));
}

// ---- the alias rewrite ----

TEST_F(ViewRulesTest, TheAliasRewriteReplacesQualifierTokensOnly)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType db;
        // The text, the old alias, the new alias and the expected result.
        QString text, from, to, expected;
    };
    // A token is replaced if it equals the alias, is followed by a dot and does not itself follow
    // one. In S.A.COL + A.COL the first A comes after a dot and stays, the second becomes X.
    // Strings and comments are passed over, even a string left open at the end. Quote characters
    // around an alias are kept, and an empty new alias removes the dot and the quotes too, so
    // T1.COL becomes COL.
    const QList<Case> cases = {
        {"plain", dtOracle, u"T1.COL"_s, u"T1"_s, u"X"_s, u"X.COL"_s},
        {"in a function", dtOracle, u"MAX(T1.COL)"_s, u"T1"_s, u"X"_s, u"MAX(X.COL)"_s},
        {"in a sum", dtOracle, u"T1.A+T1.B"_s, u"T1"_s, u"X"_s, u"X.A+X.B"_s},
        {"after a comma", dtOracle, u"F(1,T1.COL)"_s, u"T1"_s, u"X"_s, u"F(1,X.COL)"_s},
        {"the same letters elsewhere", dtOracle, u"MAX(A.COL)"_s, u"A"_s, u"X"_s, u"MAX(X.COL)"_s},
        {"condition", dtOracle, u"WHERE T1.A = T2.A"_s, u"T1"_s, u"X"_s, u"WHERE X.A = T2.A"_s},
        {"a longer name ending in the alias", dtOracle, u"WHERE BA.COL = A.COL"_s, u"A"_s, u"X"_s,
         u"WHERE BA.COL = X.COL"_s},
        {"a dotted name's middle part", dtOracle, u"S.A.COL + A.COL"_s, u"A"_s, u"X"_s, u"S.A.COL + X.COL"_s},
        {"inside a string", dtOracle, u"A.C = 'A.C' AND A.D = 1"_s, u"A"_s, u"X"_s, u"X.C = 'A.C' AND X.D = 1"_s},
        {"inside comments", dtOracle, u"A.C -- A.C\n/* A.C */ + A.D"_s, u"A"_s, u"X"_s,
         u"X.C -- A.C\n/* A.C */ + X.D"_s},
        {"quoted, Oracle", dtOracle, u"\"T1\".\"COL\" + \"T1\".B + T1.C"_s, u"T1"_s, u"X"_s,
         u"\"X\".\"COL\" + \"X\".B + X.C"_s},
        {"quoted, SQL Server", dtSQLServer, u"[T1].[COL] + T1.B"_s, u"T1"_s, u"X"_s, u"[X].[COL] + X.B"_s},
        {"quoted, MySQL", dtMySQL, u"`T1`.`COL`"_s, u"T1"_s, u"X"_s, u"`X`.`COL`"_s},
        {"a quoted column is no qualifier", dtOracle, u"T.\"T1\""_s, u"T1"_s, u"X"_s, u"T.\"T1\""_s},
        {"case is kept apart", dtOracle, u"t1.COL + T1.COL"_s, u"T1"_s, u"X"_s, u"t1.COL + X.COL"_s},
        {"cleared alias, plain", dtOracle, u"T1.COL"_s, u"T1"_s, u""_s, u"COL"_s},
        {"cleared alias, condition", dtOracle, u"WHERE T1.A = T2.A"_s, u"T1"_s, u""_s, u"WHERE A = T2.A"_s},
        {"cleared alias, quoted", dtOracle, u"MAX(\"T1\".COL)"_s, u"T1"_s, u""_s, u"MAX(COL)"_s},
        {"column named like the alias", dtOracle, u"T1.T1"_s, u"T1"_s, u"X"_s, u"X.T1"_s},
        {"Japanese alias", dtOracle, u"表.列 + 表2.列"_s, u"表"_s, u"甲"_s, u"甲.列 + 表2.列"_s},
        {"open string at the end", dtOracle, u"A.C || 'A.C"_s, u"A"_s, u"X"_s, u"X.C || 'A.C"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The database type tells which characters quote a name: double quotes for Oracle,
        // brackets for SQL Server, backticks for MySQL.
        EXPECT_EQ(RewriteQualifier(c.text, c.from, c.to, c.db), c.expected);
    }
}

// ---- typed grid cells ----

TEST_F(ViewRulesTest, TypedGridCellsRefuseExactDuplicatesOfLogicalNamesAndAliases)
{
    // The arguments are the column, the row and the typed text. Rows count from 0 here, unlike in
    // the refusals of CheckViewInput, so row 2 is the empty last row.
    const QList<TkrViewColRow> rows = {{u"NAME"_s, u"A.X"_s, u"X"_s, u""_s}, {u"B"_s, u"A.Y"_s, u"Y"_s, u""_s},
                                       {u""_s, u""_s, u""_s, u""_s}};
    EXPECT_EQ(GridCellRefusal(rows, 0, 1, u"NAME"_s), u"同じ論理名が既に存在しています。"_s);
    // The comparison is exact, so another case is accepted, whereas the picker treats such an
    // alias as taken.
    EXPECT_EQ(GridCellRefusal(rows, 0, 1, u"name"_s), QString());
    EXPECT_EQ(GridCellRefusal(rows, 0, 0, u"NAME"_s), QString()); // its own row
    EXPECT_EQ(GridCellRefusal(rows, 2, 2, u"Y"_s), u"同じ属性名が既に存在しています。"_s);
    EXPECT_EQ(GridCellRefusal(rows, 2, 2, u""_s), QString());
    // Columns 1 and 3, the expression and the definition, may repeat a value from another row.
    EXPECT_EQ(GridCellRefusal(rows, 1, 2, u"A.X"_s), QString());
    EXPECT_EQ(GridCellRefusal(rows, 3, 2, u"B"_s), QString());
}

} // namespace
