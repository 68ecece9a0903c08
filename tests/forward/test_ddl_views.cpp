// View statements of every target type: CREATE with its head and comments,
// DROP, and the user's SQL before and after.

#include <gtest/gtest.h>

#include "ddlgolden.h"
#include "ddltestmodel.h"
#include "common/sqltext.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct ViewTerminatorGuard : ddlt::OptionGuard
{
    ViewTerminatorGuard()
    {
        gOption.Db2Delimiter = u"@"_s;
        gOption.HiRDelimiter = u"/"_s;
        gOption.SfwDelimiter = u";"_s;
    }
};

// V_ORDERS (受注ビュー) over ORDERS, columns ORDER_NO (受注番号) and
// AMOUNT (金額); comments by logical name, as in the documented example.
struct ViewModel
{
    explicit ViewModel(TkrDatabaseType db)
        : m(db)
    {
        m.Options().TabCommentType = ctLogicalName;
        m.Options().ColCommentType = ctLogicalName;
        orders =
            m.Table(u"ORDERS"_s).Col(u"ORDER_NO"_s, u"NUMBER"_s, 10).Key().Col(u"AMOUNT"_s, u"NUMBER"_s, 10);
        view = m.View(u"V_ORDERS"_s, {{orders, QString()}},
                      {{u"ORDERS.ORDER_NO"_s, u"ORDER_NO"_s}, {u"ORDERS.AMOUNT"_s, u"AMOUNT"_s}}, QString(),
                      u"受注ビュー"_s);
        view->Columns().SetName(0, u"受注番号"_s);
        view->Columns().SetName(1, u"金額"_s);
    }

    QStringList Create(bool viewComment = true, bool columnComments = true) const
    {
        QStringList S;
        view->GetSQLCreate(S, viewComment, columnComments);
        return S;
    }

    TestModel m;
    TkrEntityInstance *orders;
    TkrViewInstance *view;
};

} // namespace

// Drop, pre, create with both comment kinds, post; a view with schema and a
// view without columns; for each target.
TEST(ViewDDL, StatementsPerTarget)
{
    ViewTerminatorGuard guard;
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        ViewModel f(db);
        f.m.Options().ShowSchema = true;
        f.view->SetSchema(u"APP"_s);
        f.view->SetDefinition(u"受注の一覧"_s);
        f.view->SetPreSQL(u"DELETE FROM REPORT_CACHE"_s);
        f.view->SetPostSQL(u"GRANT SELECT ON V_ORDERS TO REPORTER\r\n"_s);
        f.view->CreateDDL(); // the SQL Server head follows the schema
        QStringList out;
        auto add = [&out](const QString &title, const QStringList &lines) {
            out << u"-- "_s + title;
            out << lines;
        };
        QStringList S;
        f.view->GetSQLDrop(S);
        f.view->GetSQLPre(S);
        S << f.Create();
        f.view->GetSQLPost(S);
        add(u"view with schema, columns and comments"_s, S);

        f.m.Options().TabCommentType = ctBothCR;
        f.m.Options().ColCommentType = ctDefinition;
        f.view->Columns().SetDefinition(0, u"注文の番号"_s);
        add(u"view comment name and definition, column comment definition"_s, f.Create());

        TkrViewInstance *all = f.m.View(u"V_ALL"_s, {{f.orders, u"O"_s}}, {});
        all->SetDDL(db == dtSQLServer ? u"CREATE VIEW V_ALL\r\nAS\r\nSELECT * FROM ORDERS O"_s
                                      : u"SELECT * FROM ORDERS O"_s);
        S.clear();
        all->GetSQLCreate(S, true, true);
        add(u"view without columns"_s, S);
        ddlt::ExpectGolden(u"views"_s, db, out);
    }
}

TEST(ViewDDL, OracleExample)
{
    ViewModel f(dtOracle);
    EXPECT_EQ(f.Create(),
              (QStringList{u"CREATE OR REPLACE VIEW V_ORDERS"_s, u"    (ORDER_NO,AMOUNT)"_s, u"AS"_s,
                           f.view->DDL(), u"/"_s, u"COMMENT ON TABLE V_ORDERS IS '受注ビュー'"_s, u"/"_s,
                           u"COMMENT ON COLUMN V_ORDERS.ORDER_NO IS '受注番号'"_s, u"/"_s,
                           u"COMMENT ON COLUMN V_ORDERS.AMOUNT IS '金額'"_s, u"/"_s}));
    EXPECT_EQ(f.Create(false, false).size(), 5);
}

TEST(ViewDDL, SQLServerDescriptions)
{
    ViewModel f(dtSQLServer);
    f.view->SetSchema(u"sales"_s);
    const QString add = u"exec sp_addextendedproperty 'MS_Description', N'受注ビュー', "_s;
    QStringList S;
    // ShowSchema off: always dbo.
    f.view->GetSQLViewComment(S, false);
    EXPECT_EQ(S, (QStringList{add + u"'schema', N'dbo', 'VIEW', N'V_ORDERS'"_s, u"go"_s}));
    f.m.Options().ShowSchema = true;
    f.m.Options().DBVersion = 8;
    S.clear();
    f.view->GetSQLViewComment(S, false);
    EXPECT_EQ(S, (QStringList{add + u"'user', N'sales', 'VIEW', N'V_ORDERS'"_s, u"go"_s}));

    // The comparison writes even an empty text, after dropping the old one.
    f.m.Options().DBVersion = 15;
    f.m.Options().TabCommentType = ctNone;
    S.clear();
    f.view->GetSQLViewComment(S, false);
    EXPECT_TRUE(S.isEmpty());
    f.view->GetSQLViewComment(S, true);
    EXPECT_EQ(
        S,
        (QStringList{
            u"exec sp_dropextendedproperty 'MS_Description', 'schema', N'sales', 'VIEW', N'V_ORDERS'"_s,
            u"go"_s,
            u"exec sp_addextendedproperty 'MS_Description', N'', 'schema', N'sales', 'VIEW', N'V_ORDERS'"_s,
            u"go"_s}));
    // SQL Server writes no column comments for views.
    S.clear();
    f.view->GetSQLColComment(S, 0, true);
    EXPECT_TRUE(S.isEmpty());
}

TEST(ViewDDL, CommentTextsAndWhenTheyCount)
{
    ViewModel f(dtPostgreSQL);
    TkrDBOption &o = f.m.Options();
    const struct
    {
        TkrCommentType kind;
        QString definition;
        QString separator;
        QString expected; // empty: no statement
    } cases[] = {
        {ctDefinition, u"説明"_s, {}, u"'説明'"_s},
        {ctDefinition, {}, {}, {}},
        {ctLogicalName, {}, {}, u"'受注ビュー'"_s},
        {ctBothCR, u"説明"_s, {}, u"'受注ビュー\r\n説明'"_s},
        {ctBothCR, u"  "_s, {}, u"'受注ビュー'"_s},
        {ctBothStr, u"説明"_s, u" / "_s, u"'受注ビュー / 説明'"_s},
        {ctBothStr, {}, u":"_s, u"'受注ビュー'"_s},
        {ctCodeDefCR, u"説明"_s, {}, {}},
        {ctCodeDefStr, u"説明"_s, {}, {}},
        {ctNone, u"説明"_s, {}, {}},
    };
    for (const auto &c : cases) {
        o.TabCommentType = c.kind;
        o.TabCommentStr = c.separator;
        f.view->SetDefinition(c.definition);
        QStringList S;
        f.view->GetSQLViewComment(S, false);
        if (c.expected.isEmpty())
            EXPECT_TRUE(S.isEmpty()) << int(c.kind);
        else
            EXPECT_EQ(S, (QStringList{u"COMMENT ON VIEW V_ORDERS IS "_s + c.expected, u";"_s}))
                << int(c.kind);
    }
    // A text equal to the separator does not count.
    o.TabCommentType = ctLogicalName;
    o.TabCommentStr = u"受注ビュー"_s;
    QStringList S;
    f.view->GetSQLViewComment(S, false);
    EXPECT_TRUE(S.isEmpty());
}

// Which targets get which comments, and where Symfoware puts its one.
TEST(ViewDDL, CommentsByTarget)
{
    ViewTerminatorGuard guard;
    const struct
    {
        TkrDatabaseType db;
        int viewComments;
        int columnComments;
    } cases[] = {{dtOracle, 1, 2}, {dtPostgreSQL, 1, 2}, {dtDB2, 1, 2},       {dtHiRDB, 1, 0},
                 {dtMySQL, 0, 0},  {dtSQLAzure, 0, 0},   {dtSQLServer, 1, 0}, {dtSymfoware, 0, 0}};
    for (const auto &c : cases) {
        ViewModel f(c.db);
        const QStringList S = f.Create();
        EXPECT_EQ(S.filter(u"COMMENT ON TABLE"_s).size() + S.filter(u"COMMENT ON VIEW"_s).size() +
                      S.filter(u"sp_addextendedproperty"_s).size(),
                  c.viewComments)
            << int(c.db);
        EXPECT_EQ(S.filter(u"COMMENT ON COLUMN"_s).size(), c.columnComments) << int(c.db);
    }
    ViewModel s(dtSymfoware);
    EXPECT_EQ(s.Create().mid(0, 4), (QStringList{u"CREATE VIEW V_ORDERS"_s, u"    (ORDER_NO,AMOUNT)"_s,
                                                 u"COMMENT '受注ビュー'"_s, u"AS"_s}));
    EXPECT_EQ(s.Create(false, false).mid(0, 3),
              (QStringList{u"CREATE VIEW V_ORDERS"_s, u"    (ORDER_NO,AMOUNT)"_s, u"AS"_s}));
}

// A column without alias is named by its expression in the column list and
// in its comment; a column with neither gets no comment.
TEST(ViewDDL, ColumnCommentNamesTheListedColumn)
{
    ViewModel f(dtOracle);
    f.view->Columns().SetAlias(1, QString());
    f.view->Columns().SetValue(1, u"AMOUNT"_s);
    QStringList S;
    f.view->GetSQLColComment(S, 1, false);
    EXPECT_EQ(S, (QStringList{u"COMMENT ON COLUMN V_ORDERS.AMOUNT IS '金額'"_s, u"/"_s}));
    f.view->Columns().SetValue(1, u" "_s);
    S.clear();
    f.view->GetSQLColComment(S, 1, true);
    EXPECT_TRUE(S.isEmpty());
}

TEST(ViewDDL, PreAndPostSQL)
{
    const struct
    {
        TkrDatabaseType db;
        QString text;
        QStringList expected;
    } cases[] = {
        {dtOracle, u"GRANT SELECT ON V TO A\r\n/\r\n"_s, {u"GRANT SELECT ON V TO A"_s, u"/"_s}},
        // The closing terminator loses blanks the runner would not match.
        {dtOracle, u"GRANT SELECT ON V TO A\n/ \n"_s, {u"GRANT SELECT ON V TO A"_s, u"/"_s}},
        {dtSQLServer, u"EXEC X\rGO"_s, {u"EXEC X"_s, u"GO"_s}},
        {dtPostgreSQL, u"A;\nB"_s, {u"A;"_s, u"B"_s, u";"_s}},
        {dtPostgreSQL, u"A\r\n\r\n"_s, {u"A"_s, u""_s, u";"_s}},
        // Blank text would be an empty statement.
        {dtOracle, u"\r\n"_s, {}},
        {dtOracle, u"  \r\n \t"_s, {}},
        {dtOracle, QString(), {}},
    };
    for (const auto &c : cases) {
        ViewModel f(c.db);
        f.view->SetPreSQL(c.text);
        f.view->SetPostSQL(c.text);
        QStringList pre;
        QStringList post;
        f.view->GetSQLPre(pre);
        f.view->GetSQLPost(post);
        EXPECT_EQ(pre, c.expected) << qPrintable(c.text);
        EXPECT_EQ(post, c.expected) << qPrintable(c.text);
    }
}

// The view's own text: its closing terminator line is not sent as part of
// the statement.
TEST(ViewDDL, StoredTextAndTerminators)
{
    ViewModel f(dtOracle);
    f.view->SetDDL(u"SELECT 1 FROM DUAL\r\n/\r\n"_s);
    QStringList S = f.Create(false, false);
    EXPECT_EQ(S.mid(2), (QStringList{u"AS"_s, u"SELECT 1 FROM DUAL\r\n"_s, u"/"_s}));

    ViewModel s(dtSQLServer);
    s.view->SetDDL(u"CREATE VIEW V_ORDERS AS SELECT 1 X\r\nGO"_s);
    EXPECT_EQ(s.Create(false, false), (QStringList{u"CREATE VIEW V_ORDERS AS SELECT 1 X\r\n"_s, u"go"_s}));

    // A terminator line inside the text (here inside a literal) is part of
    // the SELECT; only the closing one goes.
    ViewModel p(dtPostgreSQL);
    p.view->SetDDL(u"SELECT 'a\r\n;\r\nb' AS X\r\n;\r\n"_s);
    EXPECT_EQ(p.Create(false, false).mid(2),
              (QStringList{u"AS"_s, u"SELECT 'a\r\n;\r\nb' AS X\r\n"_s, u";"_s}));

    // A view without text gets no statement: a bare head fails on every
    // server (the script's assembly names such a view).
    for (const QString &blank : {QString(), u" \r\n"_s, u"/"_s}) {
        f.view->SetDDL(blank);
        EXPECT_TRUE(f.Create(true, true).isEmpty()) << qPrintable(blank);
        EXPECT_FALSE(f.view->HasStatement()) << qPrintable(blank);
    }
    s.view->SetDDL(QString());
    EXPECT_TRUE(s.Create(false, false).isEmpty());
}

// A text the user typed as the whole statement keeps its own head and gets
// the target's terminator; a SELECT text gets the head as before.
TEST(ViewDDL, AWholeStatementInTheTextIsWrittenWithoutASecondHead)
{
    ViewTerminatorGuard guard;
    const QString select = u"SELECT ORDER_NO, AMOUNT FROM ORDERS"_s;
    const QString own[] = {
        u"CREATE VIEW V_ORDERS AS\r\n"_s + select,
        u"CREATE OR REPLACE VIEW V_ORDERS (ORDER_NO, AMOUNT) AS\r\n"_s + select,
        u"create or replace view v_orders as\r\nselect order_no, amount from orders"_s,
        u"-- orders with their amount\r\n/* kept as typed */\r\nCREATE FORCE VIEW V_ORDERS AS "_s + select,
        u"\r\n  CREATE ALGORITHM=MERGE DEFINER=`app`@`%` VIEW V_ORDERS AS "_s + select,
    };
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        ViewModel f(db);
        const QString terminator = GetTerminator(db);
        for (const QString &text : own) {
            f.view->SetDDL(text + u"\r\n"_s + terminator + u"\r\n"_s);
            EXPECT_EQ(f.Create(false, false), (QStringList{text + u"\r\n"_s, terminator}))
                << int(db) << " " << qPrintable(text);
        }
        // The comments still follow the statement.
        f.view->SetDDL(own[0]);
        const QStringList commented = f.Create();
        ASSERT_GE(commented.size(), 2);
        EXPECT_EQ(commented.mid(0, 2), (QStringList{own[0], terminator})) << int(db);

        f.view->SetDDL(select);
        QStringList expected;
        if (db != dtSQLServer) {
            f.view->GetSQLCreateClause(expected);
            expected << u"AS"_s;
        }
        expected << select << terminator;
        EXPECT_EQ(f.Create(false, false), expected) << int(db);
        const QString commentFirst = u"-- not a head: CREATE VIEW X AS\r\n"_s + select;
        f.view->SetDDL(commentFirst);
        expected.clear();
        if (db != dtSQLServer) {
            f.view->GetSQLCreateClause(expected);
            expected << u"AS"_s;
        }
        expected << commentFirst << terminator;
        EXPECT_EQ(f.Create(false, false), expected) << int(db);
    }
}

TEST(ViewDDL, DropQuotesAndQualifies)
{
    ViewModel f(dtSQLServer);
    f.m.Options().ShowSchema = true;
    f.view->SetSchema(u"s]1"_s);
    f.view->SetPhysicalName(u"v-1"_s);
    QStringList S;
    f.view->GetSQLDrop(S);
    // A bracket in the schema name is quoted and escaped, never pasted raw.
    EXPECT_EQ(S, (QStringList{u"DROP VIEW [s]]1].[v-1]"_s, u"go"_s}));
    f.m.Options().DQuote = true;
    S.clear();
    f.view->GetSQLDrop(S);
    EXPECT_EQ(S, (QStringList{u"DROP VIEW [s]]1].[v-1]"_s, u"go"_s}));
}
