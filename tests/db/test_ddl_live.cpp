// The forward-engineering script of a model of over thirty tables runs on the
// throw-away PostgreSQL and MariaDB servers without one error; the catalogue
// then holds the tables, columns, keys and foreign keys the model describes;
// the script with its DROP statements runs twice more over it, and the DROP
// statements remove everything. A missing server fails.

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/typetable.h"
#include "platform/dbsession_qtsql.h"
#include "support/roundtripmodel.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Runs the DDL generated from one round-trip model on a live server, once for each mix of server
// and quoting, and compares the catalogue with the model. SetUp connects, sets the quoting option,
// builds the model and clears old objects, in that order, because the clearing walks the model and
// spells names by that option. The test turns the model into a script, runs it, and compares sets
// of joined strings: those expected come from the entities and relations, those found come from
// Rows. Q spells names for SQL text, Cat spells them as the catalogue returns them. TearDown
// clears again, since both quoting cases of a server read the same environment name.
struct Target
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    bool quote; // the model's DQuote option
};

// Googletest wants a distinct name of letters, digits and underscores for each parameter:
// dtPostgreSQL with quote set gives PostgreSQLQuoted. Whatever is not dtPostgreSQL is named MySQL,
// so a third database type would need its own branch here to keep the names distinct.
std::string TargetName(const ::testing::TestParamInfo<Target> &info)
{
    return std::string(info.param.type == dtPostgreSQL ? "PostgreSQL" : "MySQL") +
           (info.param.quote ? "Quoted" : "Plain");
}

// Each case gets its own fixture object, and so its own session and a freshly built model. Both
// stay in use for the whole case, because the test changes model options and session settings that
// later steps rely on.
class DDLLiveTest : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        const Target &target = GetParam();
        const krtest::DbParams db = krtest::dbParams(target.envName);
        // A failed ASSERT leaves SetUp at once with model still null. Googletest then skips the
        // test body but still calls TearDown, which therefore checks both the connection and the
        // model.
        ASSERT_TRUE(db.valid) << target.envName << " is not set; start the servers with tools/test.sh";
        TkrDbConnectParams params;
        params.driver = QString::fromLatin1(target.driver);
        params.host = db.host;
        params.port = db.port;
        params.user = db.user;
        params.password = db.password;
        params.database = db.database;
        ASSERT_TRUE(session.connect(params)) << session.lastError().text.toStdString();
        model = std::make_unique<TestModel>(target.type);
        model->Options().DQuote = target.quote;
        Build();
        DropLeftovers();
    }
    void TearDown() override
    {
        if (session.connected() && model)
            DropLeftovers();
    }

    bool IsPG() const { return GetParam().type == dtPostgreSQL; }
    // SQL written by hand in this fixture must reach the same objects as the generated script, so
    // it takes its spelling from the same model. PostgreSQL folds an unquoted KRD_G0_ROOT to
    // krd_g0_root, so a quoted and a plain spelling mean two different tables there.
    QString Q(const QString &name) const { return model->Root().DQuote(name); }
    // How the catalogue spells a name the script wrote.
    QString Cat(const QString &name) const { return IsPG() && !GetParam().quote ? name.toLower() : name; }

    void Build();
    void DropLeftovers();
    QStringList DropScript() const;
    // Runs the script statement by statement as the script runner splits the
    // list it is handed: an entry holding only the terminator ends a
    // statement; a stored program text is one entry, inner lines and all.
    // Answers the failures.
    QStringList Run(const QStringList &script);
    QSet<QString> Rows(const QString &sql, const QStringList &fields);

    TkrQtSqlSession session;
    std::unique_ptr<TestModel> model;
    // Plain pointers filled by Build; the fixture never deletes them.
    QList<TkrEntityInstance *> tables;
    QStringList galleryTypes;
    QString triggerTable;
};

void DDLLiveTest::Build()
{
    krtest::RoundTripModel built = krtest::BuildRoundTripModel(*model);
    tables = built.tables;
    galleryTypes = built.galleryTypes;
    triggerTable = built.triggerTable;
}

// Children before parents, so that no foreign key holds a drop back.
QList<TkrEntityInstance *> ChildrenFirst(const QList<TkrEntityInstance *> &tables)
{
    QList<TkrEntityInstance *> order;
    QSet<TkrEntityInstance *> done;
    // Walks depth first and appends an entity only after its children. If A is the parent of B and
    // B of C, a visit to A yields C, B, A, and later visits to B and C add nothing.
    std::function<void(TkrEntityInstance *)> visit = [&](TkrEntityInstance *e) {
        if (done.contains(e))
            return;
        // Marked before the recursion, not after it, so that foreign keys forming a cycle cannot
        // recurse forever.
        done.insert(e);
        // An entity's relations may include those where it is the child, so only the ones it is
        // the parent of are followed. A reference to itself puts no order on the drops.
        for (TkrRelationInstance *r : e->Relations())
            if (r->ParentEntity() == e && r->ChildEntity() != e)
                visit(r->ChildEntity());
        order << e;
    };
    for (TkrEntityInstance *e : tables)
        visit(e);
    return order;
}

// Views come first because PostgreSQL refuses to drop a table that a view still reads unless
// CASCADE is given.
QStringList DDLLiveTest::DropScript() const
{
    QStringList S;
    for (TkrViewInstance *v : model->Root().Views())
        v->GetSQLDrop(S);
    // Tables before the functions their triggers call.
    for (TkrEntityInstance *e : ChildrenFirst(tables))
        e->GetSQLDrop(S);
    for (TkrSource *s : model->Root().Sources())
        s->GetSQLDrop(S);
    return S;
}

// Unlike DropScript this does not depend on the generator under test: the statements are written
// by hand, IF EXISTS accepts absent objects, and results are not checked. Tables go in plain list
// order, which works because MariaDB has its foreign key checks off meanwhile and PostgreSQL gets
// CASCADE.
void DDLLiveTest::DropLeftovers()
{
    // A run that stopped half-way leaves objects behind; start clean.
    if (!IsPG())
        session.execute(u"SET FOREIGN_KEY_CHECKS = 0"_s);
    for (TkrViewInstance *v : model->Root().Views())
        session.execute(u"DROP VIEW IF EXISTS "_s + Q(v->PhysicalName()));
    // The functions go before the tables here, so on PostgreSQL CASCADE is needed to take along
    // the triggers that call them. The MariaDB statement has no such clause and gets an empty
    // suffix.
    for (TkrSource *s : model->Root().Sources())
        session.execute(
            (s->SType() == stProc ? u"DROP PROCEDURE IF EXISTS "_s : u"DROP FUNCTION IF EXISTS "_s) +
            Q(s->Name()) + (IsPG() ? u" CASCADE"_s : QString()));
    for (TkrEntityInstance *e : tables)
        session.execute(u"DROP TABLE IF EXISTS "_s + Q(e->PhysicalName()) +
                        (IsPG() ? u" CASCADE"_s : QString()));
    // The setting belongs to the session that the test goes on using. Left off, the insert with a
    // missing parent, which the test expects to be refused, would be accepted.
    if (!IsPG())
        session.execute(u"SET FOREIGN_KEY_CHECKS = 1"_s);
}

QStringList DDLLiveTest::Run(const QStringList &script)
{
    return cattest::RunScript(session, script, GetTerminator(GetParam().type));
}

// Each row becomes one string, its values joined by a bar, as in KRD_G0_ROOT|ROOT_ID, so the order
// of rows does not matter and duplicates collapse. Values are fetched by name, so the SQL must
// give its columns the aliases listed in fields. A query that fails is recorded as a test failure
// and answers an empty set.
QSet<QString> DDLLiveTest::Rows(const QString &sql, const QStringList &fields)
{
    QSet<QString> rows;
    auto query = session.open(sql);
    EXPECT_TRUE(query) << qPrintable(sql) << ": " << qPrintable(session.lastError().text);
    if (!query)
        return rows;
    while (query->next()) {
        QStringList values;
        for (const QString &f : fields)
            values << query->value(f).toString();
        rows.insert(values.join(u'|'));
    }
    return rows;
}

TEST_P(DDLLiveTest, ScriptRunsCleanAndDropRemovesEverything)
{
    TestModel &m = *model;
    // Guards the comparisons below: with an empty model, empty sets would equal empty sets and
    // prove nothing.
    ASSERT_GE(tables.size(), 30);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(m.Root(), sel, script);

    const QStringList failures = Run(script);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " statements failed:\n"
                                    << qPrintable(failures.join(u"\n\n"_s));

    // What the model describes.
    const QString schemaTest = IsPG() ? u"table_schema = 'public'"_s : u"table_schema = DATABASE()"_s;
    // Keys are held per column, so a primary key of two columns gives two entries. Each entry must
    // list its parts in the order of the fields passed to Rows.
    QSet<QString> wantTables, wantColumns, wantKeys, wantFKs;
    for (TkrEntityInstance *e : tables) {
        wantTables << Cat(e->PhysicalName());
        for (TkrAttribute *a : e->Attributes()) {
            wantColumns << Cat(e->PhysicalName()) + u'|' + Cat(a->ColumnName());
            if (a->IsPrimaryKey())
                wantKeys << Cat(e->PhysicalName()) + u'|' + Cat(a->ColumnName());
        }
    }
    for (TkrRelationInstance *r : m->Relations())
        wantFKs << Cat(r->PhysicalName()) + u'|' + Cat(r->ChildEntity()->PhysicalName()) + u'|' +
                       Cat(r->ParentEntity()->PhysicalName());

    // Limits the queries to the model's own tables. The lower() is needed because plain PostgreSQL
    // names arrive in lower case and the others in upper case.
    const QString ours = u" AND lower(table_name) LIKE 'krd%'"_s;
    EXPECT_EQ(
        Rows(u"SELECT table_name AS t FROM information_schema.tables WHERE table_type = 'BASE TABLE' AND "_s +
                 schemaTest + ours,
             {u"t"_s}),
        wantTables);
    // information_schema.columns also lists the columns of views, while wantColumns is built from
    // tables alone, so the view is left out by name.
    EXPECT_EQ(Rows(u"SELECT table_name AS t, column_name AS c FROM information_schema.columns WHERE "_s +
                       schemaTest + ours + u" AND lower(table_name) <> 'krd_v_root'"_s,
                   {u"t"_s, u"c"_s}),
              wantColumns);
    // MariaDB calls every primary key PRIMARY, so a join on the constraint name alone would pair
    // each table with the keys of all others; schema and table must match too. The text ends in
    // "tc." because schemaTest starts with a bare table_schema, which would be ambiguous between
    // the two joined views.
    EXPECT_EQ(
        Rows(u"SELECT k.table_name AS t, k.column_name AS c FROM information_schema.table_constraints tc "
             "JOIN information_schema.key_column_usage k ON k.constraint_name = tc.constraint_name "
             "AND k.table_schema = tc.table_schema AND k.table_name = tc.table_name "
             "WHERE tc.constraint_type = 'PRIMARY KEY' AND tc."_s +
                 schemaTest + u" AND lower(tc.table_name) LIKE 'krd%'"_s,
             {u"t"_s, u"c"_s}),
        wantKeys);
    const QString fkSql =
        IsPG() ? u"SELECT c.conname AS n, ch.relname AS ch, pa.relname AS pa FROM pg_constraint c "
                 "JOIN pg_class ch ON ch.oid = c.conrelid JOIN pg_class pa ON pa.oid = c.confrelid "
                 "WHERE c.contype = 'f' AND lower(ch.relname) LIKE 'krd%'"_s
               : u"SELECT constraint_name AS n, table_name AS ch, referenced_table_name AS pa "
                 "FROM information_schema.referential_constraints WHERE constraint_schema = DATABASE() "
                 "AND lower(table_name) LIKE 'krd%'"_s;
    EXPECT_EQ(Rows(fkSql, {u"n"_s, u"ch"_s, u"pa"_s}), wantFKs);

    // Foreign-key columns pair up in key order: a composite reference holds.
    auto ins = [&](const QString &table, const QString &cols, const QString &values) {
        // The column list is split at bare commas, so a space after one would end up inside a
        // quoted name. The values go into the statement as they are.
        QStringList quoted;
        for (const QString &c : cols.split(u','))
            quoted << Q(c);
        return session.execute(
            u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(Q(table), quoted.join(u", "_s), values));
    };
    // Parents go in before children, as each insert relies on the row before it: 1, then (1, 2),
    // then (1, 2, 3), which row 9 refers to. Row 10 asks for (1, 2, 4), which does not exist, and
    // must be refused.
    EXPECT_TRUE(ins(u"KRD_G0_ROOT"_s, u"ROOT_ID,NAME,CODE"_s, u"1, '一', 'A'"_s))
        << qPrintable(session.lastError().text);
    EXPECT_TRUE(ins(u"KRD_G0_CHILD"_s, u"ROOT_ID,CHILD_NO"_s, u"1, 2"_s))
        << qPrintable(session.lastError().text);
    EXPECT_TRUE(ins(u"KRD_G0_GRAND"_s, u"ROOT_ID,CHILD_NO,GRAND_NO"_s, u"1, 2, 3"_s))
        << qPrintable(session.lastError().text);
    EXPECT_TRUE(ins(u"KRD_G0_OPT"_s, u"OPT_ID,ROOT_ID,CHILD_NO,GRAND_NO"_s, u"9, 1, 2, 3"_s))
        << qPrintable(session.lastError().text);
    EXPECT_FALSE(ins(u"KRD_G0_OPT"_s, u"OPT_ID,ROOT_ID,CHILD_NO,GRAND_NO"_s, u"10, 1, 2, 4"_s));
    // The defaults, the view and the trigger work.
    auto one = [&](const QString &sql) {
        auto q = session.open(sql);
        EXPECT_TRUE(q) << qPrintable(sql) << ": " << qPrintable(session.lastError().text);
        return q && q->next() ? q->value(0).toString() : QString();
    };
    EXPECT_EQ(one(u"SELECT %1 FROM %2"_s.arg(Q(u"NAME"_s), Q(u"KRD_G0_ROOT"_s))), u"一"_s);
    // AMOUNT was not among the inserted columns. It is compared as a number because a server may
    // write a decimal zero as 0.00.
    EXPECT_EQ(one(u"SELECT %1 FROM %2"_s.arg(Q(u"AMOUNT"_s), Q(u"KRD_G0_CHILD"_s))).toDouble(), 0.0);
    EXPECT_EQ(one(u"SELECT %1 FROM %2"_s.arg(Q(u"ROOT_NAME"_s), Q(u"KRD_V_ROOT"_s))), u"一"_s);
    // No WHERE is needed, as the table holds a single row. The update is there to fire the
    // trigger, whose effect is then read from UPD_AT, a column the insert did not set.
    EXPECT_TRUE(session.execute(u"UPDATE %1 SET %2 = 'B'"_s.arg(Q(u"KRD_G0_ROOT"_s), Q(u"CODE"_s))))
        << qPrintable(session.lastError().text);
    EXPECT_FALSE(one(u"SELECT %1 FROM %2"_s.arg(Q(u"UPD_AT"_s), Q(u"KRD_G0_ROOT"_s))).isEmpty());

    // Comments arrive with their quotes intact.
    if (IsPG()) {
        // The cast to regclass reads its text as an identifier, so the name needs its quotes
        // inside the string literal too; without them a quoted table would be looked up in lower
        // case.
        EXPECT_EQ(one(u"SELECT obj_description('%1'::regclass, 'pg_class')"_s.arg(Q(u"KRD_G0_ROOT"_s))),
                  u"ルート表 0 の説明 (It's a root)"_s);
        EXPECT_EQ(one(u"SELECT col_description('%1'::regclass, 1)"_s.arg(Q(u"KRD_G0_ROOT"_s))),
                  u"主キー 'ID'"_s);
    } else {
        EXPECT_EQ(one(u"SELECT table_comment FROM information_schema.tables WHERE table_schema = DATABASE() "
                      "AND table_name = 'KRD_G0_ROOT'"_s),
                  u"ルート表 0 の説明 (It's a root)"_s);
        EXPECT_EQ(
            one(u"SELECT column_comment FROM information_schema.columns WHERE table_schema = DATABASE() "
                "AND table_name = 'KRD_G0_ROOT' AND column_name = 'ROOT_ID'"_s),
            u"主キー 'ID'"_s);
    }
    // The indexes are there.
    const QSet<QString> indexes =
        IsPG()
            ? Rows(u"SELECT indexname AS n FROM pg_indexes WHERE lower(tablename) LIKE 'krd_g0%'"_s, {u"n"_s})
            : Rows(u"SELECT DISTINCT index_name AS n FROM information_schema.statistics "
                   "WHERE table_schema = DATABASE() AND table_name LIKE 'KRD_G0%'"_s,
                   {u"n"_s});
    // Only these names are looked for, because the servers also list the indexes behind the keys.
    for (const QString &name : {u"KRD_G0_IX_NAME"_s, u"KRD_G0_IX_OPT_GRAND"_s})
        EXPECT_TRUE(indexes.contains(Cat(name))) << qPrintable(name);

    // With drops on, the script runs again on the database it built (rows in
    // parent and child tables, a view, a trigger calling a function), and
    // once more on the result.
    m.Options().DropSQL = true;
    QStringList again;
    // Generated anew, since the first script was made before the drop option was set.
    MakeForwardSQL(m.Root(), sel, again);
    for (int run = 1; run <= 2; ++run) {
        const QStringList rerunFailures = Run(again);
        EXPECT_TRUE(rerunFailures.isEmpty())
            << "run " << run << ": " << rerunFailures.size() << " statements failed:\n"
            << qPrintable(rerunFailures.join(u"\n\n"_s));
        // ROOT_ID 1 was already in the table before this run, so the insert also shows that the
        // table was really dropped and created again.
        EXPECT_TRUE(ins(u"KRD_G0_ROOT"_s, u"ROOT_ID,NAME,CODE"_s, u"1, '一', 'A'"_s))
            << qPrintable(session.lastError().text);
        EXPECT_TRUE(ins(u"KRD_G0_CHILD"_s, u"ROOT_ID,CHILD_NO"_s, u"1, 2"_s))
            << qPrintable(session.lastError().text);
    }
    EXPECT_EQ(Rows(fkSql, {u"n"_s, u"ch"_s, u"pa"_s}), wantFKs);
    EXPECT_EQ(one(u"SELECT %1 FROM %2"_s.arg(Q(u"ROOT_NAME"_s), Q(u"KRD_V_ROOT"_s))), u"一"_s);

    // The DROP statements remove everything.
    const QStringList dropFailures = Run(DropScript());
    EXPECT_TRUE(dropFailures.isEmpty()) << qPrintable(dropFailures.join(u"\n\n"_s));
    // No filter on BASE TABLE this time, so a view left behind would be found as well.
    EXPECT_TRUE(
        Rows(u"SELECT table_name AS t FROM information_schema.tables WHERE "_s + schemaTest + ours, {u"t"_s})
            .isEmpty());
    // Dropping a table removes its triggers but not the functions they call, so the routines are
    // asked for separately.
    const QString routines =
        IsPG()
            ? u"SELECT routine_name AS n FROM information_schema.routines WHERE routine_schema = 'public' "
              "AND lower(routine_name) LIKE 'krd%'"_s
            : u"SELECT routine_name AS n FROM information_schema.routines WHERE routine_schema = DATABASE() "
              "AND routine_name LIKE 'KRD%'"_s;
    EXPECT_TRUE(Rows(routines, {u"n"_s}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, DDLLiveTest,
                         ::testing::Values(Target{"KR_TEST_PG", "QPSQL", dtPostgreSQL, true},
                                           Target{"KR_TEST_PG", "QPSQL", dtPostgreSQL, false},
                                           Target{"KR_TEST_MYSQL", "QMYSQL", dtMySQL, true},
                                           Target{"KR_TEST_MYSQL", "QMYSQL", dtMySQL, false}),
                         TargetName);

} // namespace
