// The synchronisation script built from a difference tree of hand-made model
// pairs: the order of its parts, the statements of each kind of row, and the
// rows it cannot carry.

#include <functional>

#include <gtest/gtest.h>

#include "compare/syncpair.h"
#include "common/sqltext.h"
#include "compare/syncscript.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

using synctest::Sync;

namespace {

QString Text(const TkrSyncScript &s)
{
    return s.Lines.join(u'\n');
}

qsizetype Find(const QStringList &lines, const QString &line)
{
    return lines.indexOf(line);
}

// The first line that holds the text; -1 for none.
qsizetype FindPart(const QStringList &lines, const QString &part)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(part))
            return i;
    return -1;
}

} // namespace

TEST(SyncScript, NothingMarkedWritesNothing)
{
    Sync s(dtPostgreSQL, ddModel);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"a"_s, u"INTEGER"_s);
    Sync::Column(m, u"b"_s, u"INTEGER"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    Sync::Column(d, u"a"_s, u"INTEGER"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_TRUE(out.Lines.isEmpty()) << Text(out).toStdString();
    EXPECT_FALSE(out.BackupTable);
    EXPECT_TRUE(out.PassedOver.isEmpty());
}

// A model table the target cannot hold by its names (its own name, a
// column's) is passed over whole, named with the reason: neither a CREATE nor
// an ALTER of it is written broken or cut.
TEST(SyncScript, ATableWhoseNamesTheTargetCannotHoldIsPassedOverByName)
{
    const QString longPg = QString(22, QChar(0x9867)); // 66 bytes
    {
        Sync s(dtPostgreSQL);
        TkrEntityInstance *bad = Sync::Table(s.model, longPg, u"public"_s);
        Sync::Column(bad, u"id"_s, u"INTEGER"_s, 0, true);
        TkrEntityInstance *ok = Sync::Table(s.model, u"fine"_s, u"public"_s);
        Sync::Column(ok, u"id"_s, u"INTEGER"_s, 0, true);
        const TkrSyncScript out = s.Script();
        EXPECT_FALSE(Text(out).contains(longPg)) << Text(out).toStdString();
        EXPECT_GE(FindPart(out.Lines, u"CREATE TABLE \"public\".\"fine\""_s), 0) << Text(out).toStdString();
        ASSERT_EQ(out.PassedOver.size(), 1) << out.PassedOver.join(u'\n').toStdString();
        EXPECT_TRUE(out.PassedOver.first().contains(u"名前が 66 バイトで、63 バイトを超えています"_s))
            << out.PassedOver.first().toStdString();
    }
    {
        Sync s(dtMySQL);
        const QString column = QString(65, u'c');
        TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
        Sync::Column(m, u"a"_s, u"INT"_s);
        Sync::Column(m, column, u"INT"_s);
        TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
        Sync::Column(d, u"a"_s, u"INT"_s);
        const TkrSyncScript out = s.Script();
        EXPECT_TRUE(out.Lines.isEmpty()) << Text(out).toStdString();
        ASSERT_EQ(out.PassedOver.size(), 1) << out.PassedOver.join(u'\n').toStdString();
        EXPECT_TRUE(out.PassedOver.first().contains(u"テーブル t の列 "_s + column +
                                                    u": 名前が 65 文字で、64 文字を超えています"_s))
            << out.PassedOver.first().toStdString();
    }
}

// Keys are dropped before the views and tables they block, views before the
// tables they use, and keys made last, once both of their tables exist.
TEST(SyncScript, DropsComeBeforeTheTablesAndCreatesAfter)
{
    Sync s(dtPostgreSQL);
    // The database has a parent with a child that refers to it, and a view
    // over the parent; the model has neither, but a new child of its own.
    TkrEntityInstance *dp = Sync::Table(s.db, u"parent"_s, u"public"_s);
    Sync::Column(dp, u"id"_s, u"INTEGER"_s, 0, true);
    TkrEntityInstance *dc = Sync::Table(s.db, u"child"_s, u"public"_s);
    TkrAttribute *dcol = Sync::Column(dc, u"pid"_s, u"INTEGER"_s);
    Sync::Key(s.db, dp, dc, u"fk_child_parent"_s, dcol);
    auto *dv = Sync::View(s.db, u"v_parent"_s, u"SELECT id FROM parent"_s);
    dv->SetSchema(u"public"_s);
    TkrEntityInstance *mc = Sync::Table(s.model, u"child"_s, u"public"_s);
    Sync::Column(mc, u"pid"_s, u"INTEGER"_s);
    TkrEntityInstance *mn = Sync::Table(s.model, u"newparent"_s, u"public"_s);
    Sync::Column(mn, u"id"_s, u"INTEGER"_s, 0, true);
    TkrEntityInstance *mk = Sync::Table(s.model, u"newchild"_s, u"public"_s);
    TkrAttribute *mkcol = Sync::Column(mk, u"nid"_s, u"INTEGER"_s);
    Sync::Key(s.model, mn, mk, u"fk_new"_s, mkcol);
    const TkrSyncScript out = s.Script();
    const QStringList &l = out.Lines;
    const qsizetype fkDrop = Find(l, u"    DROP CONSTRAINT \"fk_child_parent\""_s);
    const qsizetype viewDrop = Find(l, u"DROP VIEW \"public\".\"v_parent\""_s);
    const qsizetype tableDrop = FindPart(l, u"DROP TABLE \"public\".\"parent\""_s);
    const qsizetype create = FindPart(l, u"CREATE TABLE \"public\".\"newchild\""_s);
    const qsizetype fkAdd = FindPart(l, u"FOREIGN KEY"_s);
    ASSERT_GE(fkDrop, 0) << Text(out).toStdString();
    EXPECT_LT(fkDrop, viewDrop);
    EXPECT_LT(viewDrop, tableDrop);
    EXPECT_LT(tableDrop, create);
    EXPECT_GT(fkAdd, create);
    // The key of the new child comes once, after every table.
    EXPECT_EQ(Text(out).count(u"FOREIGN KEY"_s), 1) << Text(out).toStdString();
}

TEST(SyncScript, ViewsAreCreatedAfterTheViewsTheyUse)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *t = Sync::Table(s.model, u"t"_s);
    Sync::Column(t, u"a"_s, u"INTEGER"_s);
    Sync::Table(s.db, u"t"_s)->Attributes();
    Sync::Column(s.db.Entities()[0], u"a"_s, u"INTEGER"_s);
    // The view over the other comes first in the model.
    Sync::View(s.model, u"v_top"_s, u"SELECT a FROM v_base"_s);
    Sync::View(s.model, u"v_base"_s, u"SELECT a FROM t"_s);
    const TkrSyncScript out = s.Script();
    const qsizetype base = FindPart(out.Lines, u"VIEW \"v_base\""_s);
    const qsizetype top = FindPart(out.Lines, u"VIEW \"v_top\""_s);
    ASSERT_GE(base, 0) << Text(out).toStdString();
    EXPECT_LT(base, top) << Text(out).toStdString();
}

// A view whose text the user wrote as a whole CREATE VIEW cannot replace
// the view: it goes first, the view that uses it with it, and both come
// back.
TEST(SyncScript, AChangedCreateViewTextDropsTheViewFirst)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtMySQL}) {
        Sync s(type);
        for (TkrModelInstance *m : {&s.model, &s.db}) {
            Sync::Column(Sync::Table(*m, u"t"_s), u"a"_s, u"INTEGER"_s);
            if (m == &s.model)
                Sync::View(*m, u"v"_s, u"CREATE VIEW v AS SELECT a FROM t WHERE a > 1"_s);
            else
                Sync::View(*m, u"v"_s, u"SELECT a FROM t"_s);
            Sync::View(*m, u"w"_s, u"SELECT a FROM v"_s);
        }
        const TkrSyncScript out = s.Script();
        const qsizetype drop = FindPart(out.Lines, u"DROP VIEW"_s);
        const qsizetype create = FindPart(out.Lines, u"CREATE VIEW v AS"_s);
        ASSERT_GE(drop, 0) << Text(out).toStdString();
        EXPECT_LT(drop, create) << Text(out).toStdString();
        EXPECT_EQ(Text(out).count(u"DROP VIEW"_s), 2) << Text(out).toStdString();
    }
}

// A rule that differs drops the database's constraint by the database's
// spelling of its name; the same text in another case or layout is the same.
TEST(SyncScript, TableRulesDropByTheDatabasesName)
{
    struct Case
    {
        const char *what;
        QString model, db;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"differs", u"a > 0"_s, u"a > 1"_s,
         {u"BEGIN"_s, u";"_s, u"ALTER TABLE \"t\""_s, u"    DROP CONSTRAINT \"CK_A\""_s, u";"_s,
          u"ALTER TABLE \"t\""_s, u"    ADD CONSTRAINT \"ck_a\" CHECK (a > 0)"_s, u";"_s, u"COMMIT"_s, u";"_s}},
        {"case and blanks", u"A > 0"_s, u" a > 0\n"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sync s(dtPostgreSQL);
        TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
        Sync::Column(m, u"a"_s, u"INTEGER"_s);
        m->Rules().Add(u"ck_a"_s, c.model, false);
        TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
        Sync::Column(d, u"a"_s, u"INTEGER"_s);
        d->Rules().Add(u"CK_A"_s, c.db, false);
        EXPECT_EQ(s.Script().Lines, c.expected);
    }
}

// A table rule of the model that the database holds as the check of its
// column: the column's drop and the table's add name one constraint. The
// drop goes first, so the check is there at the end, and each goes once.
TEST(SyncScript, OneCheckNameIsDroppedBeforeItIsAdded)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"orders"_s);
    Sync::Column(m, u"ordered_on"_s, u"DATE"_s);
    m->Rules().Add(u"ck_orders_date"_s, u"ordered_on > '2000-01-01'"_s, false);
    TkrEntityInstance *d = Sync::Table(s.db, u"orders"_s);
    TkrAttribute *da = Sync::Column(d, u"ordered_on"_s, u"DATE"_s);
    da->SetRuleName(u"ck_orders_date"_s);
    // Another bound: the same condition on the column is no difference.
    da->SetRuleValue(u"ordered_on > '1999-01-01'"_s);
    const TkrSyncScript out = s.Script();
    const QString text = Text(out);
    const qsizetype drop = Find(out.Lines, u"    DROP CONSTRAINT \"ck_orders_date\""_s);
    const qsizetype add = FindPart(out.Lines, u"ADD CONSTRAINT \"ck_orders_date\""_s);
    ASSERT_GE(drop, 0) << text.toStdString();
    ASSERT_GE(add, 0) << text.toStdString();
    EXPECT_LT(drop, add) << text.toStdString();
    EXPECT_EQ(text.count(u"DROP CONSTRAINT \"ck_orders_date\""_s), 1) << text.toStdString();
    EXPECT_EQ(text.count(u"ADD CONSTRAINT \"ck_orders_date\""_s), 1) << text.toStdString();
}

// A column check the model names keeps its name when it is made again.
TEST(SyncScript, ChangedColumnCheckKeepsItsName)
{
    Sync s(dtPostgreSQL);
    TkrAttribute *a = Sync::Column(Sync::Table(s.model, u"t"_s), u"qty"_s, u"INTEGER"_s);
    a->SetRuleName(u"ck_qty"_s);
    a->SetRuleValue(u"@ > 0"_s);
    TkrAttribute *da = Sync::Column(Sync::Table(s.db, u"t"_s), u"qty"_s, u"INTEGER"_s);
    da->SetRuleName(u"ck_qty"_s);
    da->SetRuleValue(u"qty >= 0"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_EQ(out.Lines, (QStringList{u"BEGIN"_s, u";"_s, u"ALTER TABLE \"t\""_s,
                                      u"    DROP CONSTRAINT \"ck_qty\""_s, u";"_s, u"ALTER TABLE \"t\""_s,
                                      u"    ADD CONSTRAINT \"ck_qty\" CHECK (\"qty\" > 0)"_s, u";"_s,
                                      u"COMMIT"_s, u";"_s}))
        << Text(out).toStdString();
}

// MySQL: an index a kept foreign key reads by is not dropped alone; with
// another index of the model for the key, it goes after that one is made.
TEST(SyncScript, MySQLKeepsTheIndexAForeignKeyNeeds)
{
    for (const bool otherIndex : {false, true}) {
        SCOPED_TRACE(otherIndex ? "another index in the model" : "no other index");
        Sync s(dtMySQL);
        auto both = [&](TkrModelInstance &mm) {
            TkrEntityInstance *p = Sync::Table(mm, u"customer"_s);
            Sync::Column(p, u"id"_s, u"INT"_s, 0, true);
            TkrEntityInstance *c = Sync::Table(mm, u"orders"_s);
            Sync::Column(c, u"no"_s, u"INT"_s, 0, true);
            TkrAttribute *fk = Sync::Column(c, u"customer_id"_s, u"INT"_s);
            Sync::Key(mm, p, c, u"fk_orders_customer"_s, fk);
            return std::pair{c, fk};
        };
        auto [mc, mfk] = both(s.model);
        auto [dc, dfk] = both(s.db);
        auto *ix = new TkrIndex(dc, s.db.MaxID());
        ix->SetIndexType(itNonUnique);
        ix->SetName(u"fk_orders_customer"_s);
        ix->SetPhysicalName(u"fk_orders_customer"_s);
        ix->Columns().Add(dfk);
        if (otherIndex) {
            auto *mix = new TkrIndex(mc, s.model.MaxID());
            mix->SetIndexType(itNonUnique);
            mix->SetName(u"ix_orders_customer"_s);
            mix->SetPhysicalName(u"ix_orders_customer"_s);
            mix->Columns().Add(mfk);
        }
        const TkrSyncScript out = s.Script();
        const std::string text = Text(out).toStdString();
        const qsizetype drop = FindPart(out.Lines, u"DROP INDEX `fk_orders_customer`"_s);
        if (!otherIndex) {
            EXPECT_EQ(drop, -1) << text;
            ASSERT_EQ(out.PassedOver.size(), 1) << text;
            EXPECT_TRUE(out.PassedOver[0].contains(u"fk_orders_customer"_s))
                << out.PassedOver[0].toStdString();
        } else {
            const qsizetype create = FindPart(out.Lines, u"INDEX `ix_orders_customer`"_s);
            ASSERT_GE(create, 0) << text;
            EXPECT_GT(drop, create) << text;
            EXPECT_TRUE(out.PassedOver.isEmpty()) << out.PassedOver.join(u'\n').toStdString();
        }
    }
}

TEST(SyncScript, EachStatementIsWrittenOnce)
{
    Sync s(dtPostgreSQL);
    s.model.DBOption.TabCommentType = ctBothCR;
    s.db.DBOption.TabCommentType = ctBothCR;
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    m->SetName(u"表"_s);
    m->SetDefinition(u"説明"_s);
    Sync::Column(m, u"a"_s, u"INTEGER"_s);
    m->Rules().Add(u"ck1"_s, u"a > 0"_s, false);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    Sync::Column(d, u"a"_s, u"INTEGER"_s);
    d->Rules().Add(u"ck2"_s, u"a > 1"_s, false);
    const QString text = Text(s.Script());
    // The name and the definition rows share one comment.
    EXPECT_EQ(text.count(u"COMMENT ON TABLE"_s), 1) << text.toStdString();
    // The row and the folder of rules write the rules once.
    EXPECT_EQ(text.count(u"ADD CONSTRAINT \"ck1\""_s), 1) << text.toStdString();
    EXPECT_EQ(text.count(u"DROP CONSTRAINT \"ck2\""_s), 1) << text.toStdString();
}

// Column rows per target: each changed item its own statement; a column
// made NOT NULL with a default gives its NULL rows the default first.
TEST(SyncScript, ChangedColumnsPerTarget)
{
    struct Case
    {
        TkrDatabaseType type;
        QStringList expected;
    };
    const QList<Case> cases = {
        {dtPostgreSQL,
         {u"BEGIN"_s, u";"_s, u"ALTER TABLE \"T\""_s, u"    ALTER COLUMN \"C\" TYPE VARCHAR(20)"_s, u";"_s,
          u"UPDATE \"T\""_s, u"    SET \"C\" = 'x'"_s, u"    WHERE \"C\" IS NULL"_s, u";"_s, u"ALTER TABLE \"T\""_s,
          u"    ALTER COLUMN \"C\" SET NOT NULL"_s, u";"_s, u"ALTER TABLE \"T\""_s,
          u"    ALTER COLUMN \"C\" SET DEFAULT 'x'"_s, u";"_s, u"COMMIT"_s, u";"_s}},
        {dtOracle,
         {u"ALTER TABLE \"T\""_s, u"    MODIFY(\"C\" VARCHAR(20))"_s, u"/"_s, u"UPDATE \"T\""_s,
          u"    SET \"C\" = 'x'"_s, u"    WHERE \"C\" IS NULL"_s, u"/"_s, u"ALTER TABLE \"T\""_s,
          u"    MODIFY(\"C\" NOT NULL)"_s, u"/"_s, u"ALTER TABLE \"T\""_s, u"    MODIFY(\"C\" DEFAULT 'x')"_s,
          u"/"_s}},
        {dtDB2,
         {u"ALTER TABLE \"T\""_s, u"    ALTER \"C\" SET DATA TYPE VARCHAR(20)"_s, u";"_s, u"UPDATE \"T\""_s,
          u"    SET \"C\" = 'x'"_s, u"    WHERE \"C\" IS NULL"_s, u";"_s, u"ALTER TABLE \"T\""_s,
          u"    ALTER \"C\" SET NOT NULL"_s, u";"_s, u"ALTER TABLE \"T\""_s,
          u"    ALTER \"C\" SET DEFAULT 'x'"_s, u";"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Sync s(c.type);
        TkrAttribute *a = Sync::Column(Sync::Table(s.model, u"T"_s), u"C"_s, u"VARCHAR"_s, 20);
        a->SetNotNull(true);
        a->SetDefaultValue(u"'x'"_s);
        Sync::Column(Sync::Table(s.db, u"T"_s), u"C"_s, u"VARCHAR"_s, 10);
        const TkrSyncScript out = s.Script();
        QStringList lines = out.Lines;
        // DB2's terminator is its option text.
        if (c.type == dtDB2)
            lines.replaceInStrings(QRegularExpression(u"^" + QRegularExpression::escape(GetTerminator(dtDB2)) + u"$"_s),
                                   u";"_s);
        EXPECT_EQ(lines, c.expected) << Text(out).toStdString();
    }
}

// The placeholder of a rule is the option's; the column's own code list,
// never the one of an earlier column, and a code goes bare only as a number.
TEST(SyncScript, ColumnChecks)
{
    Sync s(dtPostgreSQL);
    s.options.RepStrChk = u"#"_s;
    auto *codes = new TkrCodeDefine(&s.model, s.model.MaxID());
    codes->SetCodeList({u"1"_s, u"2"_s, u"3);DROP TABLE x;--"_s});
    codes->SetSeiyaku(true);
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    TkrAttribute *a = Sync::Column(m, u"A"_s, u"INTEGER"_s);
    a->SetRuleValue(u"# > 0"_s);
    a->SetCodeDefine(codes);
    Sync::Column(m, u"B"_s, u"VARCHAR"_s, 20);
    TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
    TkrAttribute *da = Sync::Column(d, u"A"_s, u"INTEGER"_s);
    da->SetRuleName(u"ck_old"_s);
    Sync::Column(d, u"B"_s, u"VARCHAR"_s, 10);
    const TkrSyncScript out = s.Script();
    const QStringList expected = {
        u"BEGIN"_s,
        u";"_s,
        u"ALTER TABLE \"T\""_s,
        u"    DROP CONSTRAINT \"ck_old\""_s,
        u";"_s,
        u"ALTER TABLE \"T\""_s,
        u"    ADD CHECK (\"A\" > 0 AND \"A\" IN (1,2,'3);DROP TABLE x;--'))"_s,
        u";"_s,
        u"ALTER TABLE \"T\""_s,
        u"    ALTER COLUMN \"B\" TYPE VARCHAR(20)"_s,
        u";"_s,
        u"COMMIT"_s,
        u";"_s,
    };
    EXPECT_EQ(out.Lines, expected) << Text(out).toStdString();
}

// Names from a catalogue are escaped wherever they are quoted.
TEST(SyncScript, QuotesInNamesAreEscaped)
{
    struct Case
    {
        TkrDatabaseType type;
        QString name, line;
    };
    const QList<Case> cases = {
        {dtPostgreSQL, u"we\"ird"_s, u"ALTER TABLE \"we\"\"ird\""_s},
        {dtMySQL, u"we`ird"_s, u"ALTER TABLE `we``ird`"_s},
        {dtSQLServer, u"we]ird"_s, u"ALTER TABLE [we]]ird]"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Sync s(c.type);
        TkrEntityInstance *m = Sync::Table(s.model, c.name);
        Sync::Column(m, u"a"_s, u"INT"_s);
        Sync::Column(m, u"b"_s, u"INT"_s);
        Sync::Column(Sync::Table(s.db, c.name), u"a"_s, u"INT"_s);
        const TkrSyncScript out = s.Script();
        // PostgreSQL's script opens its transaction first.
        ASSERT_FALSE(out.Lines.isEmpty());
        EXPECT_EQ(out.Lines.value(c.type == dtPostgreSQL ? 2 : 0), c.line);
    }
}

TEST(SyncScript, NewIdentityColumnIsNoDefault)
{
    Sync s(dtSQLServer);
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    Sync::Column(m, u"A"_s, u"int"_s);
    TkrAttribute *id = Sync::Column(m, u"ID"_s, u"int"_s);
    id->SetDefaultValue(u"IDENTITY(1,1)"_s);
    id->SetNotNull(true);
    Sync::Column(Sync::Table(s.db, u"T"_s), u"A"_s, u"int"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_EQ(out.Lines, (QStringList{u"ALTER TABLE [T]"_s, u"    ADD [ID] int IDENTITY(1,1) NOT NULL"_s, u"go"_s}))
        << Text(out).toStdString();
}

TEST(SyncScript, CollationEndsWithItsTerminator)
{
    Sync s(dtSQLServer);
    TkrAttribute *a = Sync::Column(Sync::Table(s.model, u"T"_s), u"C"_s, u"varchar"_s, 10);
    a->SetCollate(u"Japanese_CI_AS"_s);
    Sync::Column(Sync::Table(s.db, u"T"_s), u"C"_s, u"varchar"_s, 10)->SetCollate(u"Latin1_General_CI_AS"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_EQ(out.Lines, (QStringList{u"ALTER TABLE [T]"_s,
                                      u"    ALTER COLUMN [C] varchar(10) COLLATE Japanese_CI_AS NULL"_s, u"go"_s}))
        << Text(out).toStdString();
}

// Before a column goes, whatever rests on it goes: every key on an index of
// it, the index, its own keys, and on SQL Server its CHECK constraint.
TEST(SyncScript, DroppedColumnTakesWhatRestsOnItFirst)
{
    Sync s(dtSQLServer);
    TkrEntityInstance *mp = Sync::Table(s.model, u"P"_s);
    Sync::Column(mp, u"ID"_s, u"int"_s, 0, true);
    TkrEntityInstance *dp = Sync::Table(s.db, u"P"_s);
    Sync::Column(dp, u"ID"_s, u"int"_s, 0, true);
    TkrAttribute *code = Sync::Column(dp, u"CODE"_s, u"int"_s);
    code->SetRuleName(u"CK_P_CODE"_s);
    auto *ix = new TkrIndex(dp, s.db.MaxID());
    ix->SetIndexType(itUniqueC);
    ix->SetPhysicalName(u"UQ_P_CODE"_s);
    ix->Columns().Add(code);
    // Two keys of two children rest on the one index.
    for (const QString &child : {u"C1"_s, u"C2"_s}) {
        TkrEntityInstance *mc = Sync::Table(s.model, child);
        Sync::Column(mc, u"PCODE"_s, u"int"_s);
        TkrEntityInstance *dc = Sync::Table(s.db, child);
        TkrAttribute *col = Sync::Column(dc, u"PCODE"_s, u"int"_s);
        s.db.BeginUpdate();
        auto *r = new TkrRelationInstance(&s.db, s.db.MaxID(), dp, dc);
        col->FKItems().Add(r, code, r->ID(), code->ID());
        r->SetIndex(ix);
        r->SetRelationType(rtNonIdentifying);
        r->SetPhysicalName(u"FK_"_s + child);
        s.db.EndUpdate();
    }
    const TkrSyncScript out = s.Script();
    const QStringList &l = out.Lines;
    const qsizetype fk1 = Find(l, u"    DROP CONSTRAINT [FK_C1]"_s);
    const qsizetype fk2 = Find(l, u"    DROP CONSTRAINT [FK_C2]"_s);
    const qsizetype index = FindPart(l, u"UQ_P_CODE"_s);
    const qsizetype check = Find(l, u"    DROP CONSTRAINT [CK_P_CODE]"_s);
    const qsizetype column = Find(l, u"    DROP COLUMN [CODE]"_s);
    ASSERT_GE(fk1, 0) << Text(out).toStdString();
    ASSERT_GE(fk2, 0) << Text(out).toStdString();
    EXPECT_LT(fk1, index);
    EXPECT_LT(fk2, index);
    EXPECT_LT(index, column);
    EXPECT_LT(check, column);
    EXPECT_GE(check, 0);
    // Each key goes once, though the children's key rows ask too.
    EXPECT_EQ(Text(out).count(u"[FK_C1]"_s), 1) << Text(out).toStdString();
    // Without a connection the default constraint's name is unknown: said.
    EXPECT_EQ(out.PassedOver.size(), 1) << out.PassedOver.join(u'\n').toStdString();
}

// Storage rows that give no clause write no bare "ALTER TABLE".
TEST(SyncScript, NoAlterWithoutAClause)
{
    Sync s(dtOracle);
    s.model.DBOption.ShowExtent = true;
    s.model.DBOption.DBVersion = 90000;
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    Sync::Column(m, u"A"_s, u"NUMBER"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
    Sync::Column(d, u"A"_s, u"NUMBER"_s);
    d->Storage().SetPctFree(u"20"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_TRUE(out.Lines.isEmpty()) << Text(out).toStdString();
    ASSERT_EQ(out.PassedOver.size(), 1);
    EXPECT_TRUE(out.PassedOver.first().contains(u"PCT FREE"_s)) << out.PassedOver.first().toStdString();
}

TEST(SyncScript, OracleStorageClauses)
{
    Sync s(dtOracle);
    s.model.DBOption.ShowExtent = true;
    s.model.DBOption.DBVersion = 80000;
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    Sync::Column(m, u"A"_s, u"NUMBER"_s);
    m->Storage().SetNextExtent(u"1024"_s);
    m->Storage().SetBufferPool(TkrBufferPool(1));
    m->Storage().SetPctFree(u"10"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
    Sync::Column(d, u"A"_s, u"NUMBER"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_EQ(out.Lines, (QStringList{u"ALTER TABLE \"T\""_s, u"PCTFREE 10"_s,
                                      u"STORAGE( NEXT 1024K BUFFER_POOL KEEP)"_s, u"/"_s}))
        << Text(out).toStdString();
}

// A column put anywhere but at the end rebuilds the table through a backup;
// the backup, the drop and the copy back are one group the run stops in.
TEST(SyncScript, RebuildThroughABackup)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"orders_with_a_long_name"_s, u"public"_s);
    Sync::Column(m, u"id"_s, u"INTEGER"_s, 0, true);
    Sync::Column(m, u"added"_s, u"INTEGER"_s);
    Sync::Column(m, u"note"_s, u"TEXT"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"orders_with_a_long_name"_s, u"public"_s);
    Sync::Column(d, u"id"_s, u"INTEGER"_s, 0, true);
    Sync::Column(d, u"note"_s, u"TEXT"_s);
    const TkrSyncScript out = s.Script();
    const QString bk = u"\"orders_with_a_lo_0303100507123\""_s;
    const QStringList &l = out.Lines;
    ASSERT_GE(l.size(), 6) << Text(out).toStdString();
    // One transaction: a failure anywhere leaves the table with its rows.
    EXPECT_EQ(l.mid(0, 2), (QStringList{u"BEGIN"_s, u";"_s}));
    EXPECT_EQ(l[2], u"CREATE TABLE \"public\"."_s + bk);
    EXPECT_EQ(l[3], u"    AS SELECT * FROM \"public\".\"orders_with_a_long_name\""_s);
    EXPECT_EQ(l[4], u";"_s);
    // No CASCADE: a view over the table that is not known stops the drop
    // rather than going with it.
    EXPECT_EQ(l[5], u"DROP TABLE \"public\".\"orders_with_a_long_name\""_s);
    const qsizetype copy = Find(l, u"    SELECT \"id\", \"note\" FROM \"public\"."_s + bk);
    ASSERT_GT(copy, 5) << Text(out).toStdString();
    EXPECT_EQ(l[copy - 1], u"    (\"id\", \"note\")"_s);
    EXPECT_EQ(l[copy - 2], u"INSERT INTO \"public\".\"orders_with_a_long_name\""_s);
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{u"COMMIT"_s, u";"_s}));
    EXPECT_TRUE(out.BackupTable);
    ASSERT_EQ(out.StopGroups.size(), 1);
    EXPECT_EQ(out.StopGroups[0].First, 0);
    EXPECT_EQ(out.StopGroups[0].End, l.size());
    EXPECT_EQ(out.StopGroups[0].Undo, QStringList{u"ROLLBACK"_s});
    EXPECT_EQ(out.StopGroups[0].Note,
              ScriptRolledBackText() + u'\n' + RebuildKeptText(u"\"public\".\"orders_with_a_long_name\""_s));
    // The rows of the columns are carried by the rebuild.
    EXPECT_TRUE(out.PassedOver.isEmpty()) << out.PassedOver.join(u'\n').toStdString();
}

// MySQL fills the new table under a name of its own and swaps the two in one
// RENAME: until then the table is untouched, and a failure drops the half.
// The swap renames a guard that only a complete copy back makes, so a
// client going on after a failed copy never swaps in the half.
TEST(SyncScript, MySQLRebuildSwapsAFilledTable)
{
    Sync s(dtMySQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s, u"shop"_s);
    Sync::Column(m, u"id"_s, u"INT"_s, 0, true);
    TkrAttribute *added = Sync::Column(m, u"added"_s, u"INT"_s);
    added->SetNotNull(true);
    added->SetDefaultValue(u"0"_s);
    Sync::Column(m, u"on"_s, u"INT"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s, u"shop"_s);
    Sync::Column(d, u"id"_s, u"INT"_s, 0, true);
    Sync::Column(d, u"on"_s, u"INT"_s);
    const TkrSyncScript out = s.Script();
    const QStringList &l = out.Lines;
    const std::string text = Text(out).toStdString();
    const QString bk = u"`shop`.`t_0303100507123`"_s, fresh = u"`shop`.`t_0303100507124`"_s,
                  old = u"`shop`.`t_0303100507125`"_s, guard = u"`shop`.`t_0303100507126`"_s;
    EXPECT_EQ(l.mid(0, 3),
              (QStringList{u"CREATE TABLE "_s + bk, u"    AS SELECT * FROM `shop`.`t`"_s, u";"_s}))
        << text;
    EXPECT_EQ(FindPart(l, u"DROP TABLE `shop`.`t`"_s), -1) << text;
    const qsizetype create = FindPart(l, u"CREATE TABLE "_s + fresh);
    const qsizetype fill = Find(l, u"INSERT INTO "_s + fresh);
    const qsizetype check = Find(l, u"CREATE TABLE "_s + guard);
    const qsizetype swap = Find(l, u"RENAME TABLE `shop`.`t` TO "_s + old + u", "_s + fresh +
                                       u" TO `shop`.`t`, "_s + guard + u" TO "_s + fresh);
    const qsizetype drop = Find(l, u"DROP TABLE "_s + old + u", "_s + fresh);
    ASSERT_GT(create, 2) << text;
    EXPECT_LT(create, fill) << text;
    EXPECT_EQ(l[fill + 2], u"    SELECT `id`, `on` FROM "_s + bk) << text;
    EXPECT_LT(fill, check) << text;
    EXPECT_EQ(l[check + 1], u"    AS SELECT (SELECT 1 UNION ALL SELECT 1 FROM "_s + bk +
                                u" HAVING COUNT(*) <> (SELECT COUNT(*) FROM "_s + fresh + u")) AS filled"_s)
        << text;
    EXPECT_LT(check, swap) << text;
    EXPECT_LT(swap, drop) << text;
    // The key of the new table is made on the new table.
    EXPECT_EQ(FindPart(l, u"ON `shop`.`t` "_s), -1) << text;
    ASSERT_EQ(out.StopGroups.size(), 1);
    EXPECT_EQ(out.StopGroups[0].First, 0);
    EXPECT_EQ(out.StopGroups[0].End, drop);
    EXPECT_EQ(out.StopGroups[0].Undo,
              (QStringList{u"DROP TABLE IF EXISTS "_s + fresh, u"DROP TABLE IF EXISTS "_s + guard}));
    EXPECT_EQ(out.StopGroups[0].Resume, drop + 2) << "a failed swap leaves nothing to drop";
    EXPECT_EQ(out.StopGroups[0].Note, RebuildKeptText(u"`shop`.`t`"_s));
    EXPECT_EQ(out.BackupTables, QStringList{bk});
}

// Where the table is dropped before its rows come back, or swapped for a
// filled copy (MySQL), a copy that cannot fill a NOT NULL column without
// default stops the script before it runs.
TEST(SyncScript, RebuildThatCannotFillAColumnIsRefused)
{
    for (const TkrDatabaseType type : {dtOracle, dtMySQL}) {
        SCOPED_TRACE(int(type));
        struct Case
        {
            const char *what;
            bool notNull;
            QString defaultValue;
            bool refused;
        } cases[] = {
            {"NOT NULL without default", true, {}, true},
            {"NOT NULL with a default", true, u"0"_s, false},
            {"nullable", false, {}, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const bool my = type == dtMySQL;
            const QString number = my ? u"INT"_s : u"NUMBER"_s, text = my ? u"VARCHAR"_s : u"VARCHAR2"_s;
            Sync s(type);
            TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
            Sync::Column(m, u"ID"_s, number, 10, true);
            TkrAttribute *a = Sync::Column(m, u"RENAMED"_s, number, 10);
            a->SetNotNull(c.notNull);
            a->SetDefaultValue(c.defaultValue);
            Sync::Column(m, u"NOTE"_s, text, 10);
            TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
            Sync::Column(d, u"ID"_s, number, 10, true);
            Sync::Column(d, u"OLD_NAME"_s, number, 10);
            Sync::Column(d, u"NOTE"_s, text, 10);
            if (c.refused) {
                try {
                    s.Script();
                    ADD_FAILURE() << "no refusal";
                } catch (const EkrError &e) {
                    EXPECT_EQ(e.message(), RebuildUnfilledText(my ? u"`T`"_s : u"\"T\""_s, u"RENAMED"_s));
                }
            } else {
                EXPECT_NO_THROW(s.Script());
            }
        }
    }
}

TEST(SyncScript, ColumnAddedAtTheEndIsNoRebuild)
{
    Sync s(dtMySQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"a"_s, u"INT"_s);
    Sync::Column(m, u"b"_s, u"INT"_s)->SetDefaultValue(u"auto_increment"_s);
    Sync::Column(Sync::Table(s.db, u"t"_s), u"a"_s, u"INT"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_EQ(out.Lines, (QStringList{u"ALTER TABLE `t`"_s, u"    ADD `b` INT auto_increment"_s, u";"_s}))
        << Text(out).toStdString();
    EXPECT_FALSE(out.BackupTable);
}

// The runner stops inside a rebuild whatever its stop-on-error says: a
// failed backup is followed by no DROP TABLE.
TEST(SyncScript, FailedBackupStopsBeforeTheDrop)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"x"_s, u"INTEGER"_s);
    Sync::Column(m, u"a"_s, u"INTEGER"_s);
    Sync::Column(Sync::Table(s.db, u"t"_s), u"a"_s, u"INTEGER"_s);
    const TkrSyncScript out = s.Script();
    struct Failing : TkrStatementExecutor
    {
        QStringList run;
        void Exec(const QString &sql) override
        {
            run << sql;
            if (sql.startsWith(u"CREATE TABLE \"t_"_s))
                throw EkrError(u"permission denied"_s);
        }
    } exec;
    TkrScriptRun runner(dtPostgreSQL, out.Lines, GetTerminator(dtPostgreSQL));
    runner.SetStopGroups(out.StopGroups);
    EXPECT_EQ(runner.Run(exec, false), TkrScriptRun::Outcome::Stopped);
    // The transaction is rolled back and the log says the table is as it was.
    ASSERT_EQ(exec.run.size(), 3) << exec.run.join(u'\n').toStdString();
    EXPECT_EQ(exec.run[0], u"BEGIN"_s);
    EXPECT_EQ(exec.run[2], u"ROLLBACK"_s);
    EXPECT_EQ(runner.NG(), 1);
    EXPECT_TRUE(runner.Log().contains(RebuildKeptText(u"\"t\""_s))) << runner.Log().join(u'\n').toStdString();
}

// The keys of other tables that refer to a rebuilt table go at the head of
// the script; a rebuild that fails before its table is touched puts them
// back as the database had them, but not one a row drops.
TEST(SyncScript, FailedRebuildPutsBackTheKeysThatReferToIt)
{
    for (const TkrDatabaseType type : {dtSQLServer, dtMySQL}) {
        SCOPED_TRACE(int(type));
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(dropped ? "a row drops the key" : "the key stays");
            Sync s(type);
            TkrEntityInstance *mp = Sync::Table(s.model, u"P"_s);
            Sync::Column(mp, u"ID"_s, u"int"_s, 0, true);
            Sync::Column(mp, u"ADDED"_s, u"int"_s);
            Sync::Column(mp, u"NOTE"_s, u"int"_s);
            TkrEntityInstance *dp = Sync::Table(s.db, u"P"_s);
            Sync::Column(dp, u"ID"_s, u"int"_s, 0, true);
            Sync::Column(dp, u"NOTE"_s, u"int"_s);
            TkrEntityInstance *mc = Sync::Table(s.model, u"C"_s);
            TkrAttribute *mcol = Sync::Column(mc, u"PID"_s, u"int"_s);
            TkrEntityInstance *dc = Sync::Table(s.db, u"C"_s);
            TkrAttribute *dcol = Sync::Column(dc, u"PID"_s, u"int"_s);
            if (!dropped)
                Sync::Key(s.model, mp, mc, u"FK_C"_s, mcol);
            Sync::Key(s.db, dp, dc, u"FK_C"_s, dcol);
            const TkrSyncScript out = s.Script();
            ASSERT_FALSE(out.StopGroups.isEmpty()) << Text(out).toStdString();
            const TkrStopGroup &untouched = out.StopGroups.first();
            const QString undo = untouched.Undo.join(u'\n');
            EXPECT_EQ(undo.contains(u"FK_C"_s), !dropped) << undo.toStdString();
            EXPECT_FALSE(undo.contains(u"\n;"_s) || undo.contains(u"\ngo"_s, Qt::CaseInsensitive))
                << "no terminator is sent";
            EXPECT_EQ(untouched.Note, RebuildKeptText(type == dtMySQL ? u"`P`"_s : u"[P]"_s));
        }
    }
}

TEST(SyncScript, AzureBackupColumnsCountCharacters)
{
    TkrModelInstance m;
    m.DBOption.DBType = dtSQLAzure;
    m.DBOption.DQuote = true;
    struct Case
    {
        TkrAzureColumn column;
        QString type;
    };
    const QList<Case> cases = {
        {{u"N"_s, u"nvarchar"_s, 6000}, u"nvarchar(3000) NULL"_s},
        {{u"N"_s, u"nchar"_s, 20, 0, 0, false}, u"nchar(10) NOT NULL"_s},
        {{u"N"_s, u"nvarchar"_s, -1}, u"nvarchar(max) NULL"_s},
        {{u"N"_s, u"varchar"_s, 100}, u"varchar(100) NULL"_s},
        {{u"N"_s, u"decimal"_s, 9, 10, 2, false, true, 1, 1}, u"decimal(10,2) NOT NULL IDENTITY(1, 1)"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AzureBackupColumnLine(m, c.column).mid(36), c.type);
}

TEST(SyncScript, MarkedRowWithoutStatementIsNamed)
{
    Sync s(dtPostgreSQL);
    s.model.DBOption.TabCommentType = ctLogicalName;
    s.db.DBOption.TabCommentType = ctLogicalName;
    auto *v = Sync::View(s.model, u"v"_s, u"SELECT 1 AS a"_s);
    v->SetName(u"ビュー"_s);
    Sync::View(s.db, u"v"_s, u"SELECT 1 AS a"_s);
    const TkrSyncScript out = s.Script();
    EXPECT_TRUE(out.Lines.isEmpty()) << Text(out).toStdString();
    ASSERT_EQ(out.PassedOver.size(), 1);
    EXPECT_TRUE(out.PassedOver.first().contains(u"ビュー名"_s));
}

// Rows the target has no statement for are named, not taken as done: a
// column comment on Azure, an index drop on Symfoware. The table has no key,
// which is no reason for an Azure rebuild.
TEST(SyncScript, RowsTheTargetCannotCarryAreNamed)
{
    struct Case
    {
        TkrDatabaseType type;
        QString row;
    };
    const QList<Case> cases = {{dtSQLAzure, u"定義"_s}, {dtSymfoware, u"IX_T_A"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Sync s(c.type);
        for (TkrModelInstance *m : {&s.model, &s.db})
            m->DBOption.ColCommentType = ctDefinition;
        TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
        TkrAttribute *a = Sync::Column(m, u"A"_s, u"INTEGER"_s);
        TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
        TkrAttribute *da = Sync::Column(d, u"A"_s, u"INTEGER"_s);
        if (c.type == dtSQLAzure) {
            a->SetDefinition(u"説明"_s);
        } else {
            auto *x = new TkrIndex(d, s.db.MaxID());
            x->SetName(u"IX_T_A"_s);
            x->SetPhysicalName(u"IX_T_A"_s);
            x->SetIndexType(itNonUnique);
            x->Columns().Add(da);
        }
        const TkrSyncScript out = s.Script();
        EXPECT_TRUE(out.Lines.isEmpty()) << Text(out).toStdString();
        ASSERT_EQ(out.PassedOver.size(), 1) << out.PassedOver.join(u'\n').toStdString();
        EXPECT_TRUE(out.PassedOver.first().contains(c.row)) << out.PassedOver.first().toStdString();
    }
}

// The database folds unquoted names: its columns are found in any case, and
// the rows come back from the backup by the names the backup has.
TEST(SyncScript, RebuildCopiesColumnsOfAnotherCase)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    Sync::Column(m, u"ID"_s, u"INTEGER"_s);
    Sync::Column(m, u"NEW"_s, u"INTEGER"_s);
    Sync::Column(m, u"A"_s, u"INTEGER"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    Sync::Column(d, u"id"_s, u"INTEGER"_s);
    Sync::Column(d, u"a"_s, u"INTEGER"_s);
    const QStringList l = s.Script().Lines;
    // The table made again keeps the names the database knows it by; the
    // column only the model has is named as the model's unquoted DDL makes it.
    EXPECT_GE(Find(l, u"    AS SELECT * FROM \"t\""_s), 0) << l.join(u'\n').toStdString();
    EXPECT_GE(Find(l, u"    \"new\"                           INTEGER,"_s), 0) << l.join(u'\n').toStdString();
    const qsizetype insert = Find(l, u"INSERT INTO \"t\""_s);
    ASSERT_GE(insert, 0) << l.join(u'\n').toStdString();
    EXPECT_EQ(l.mid(insert + 1, 2), (QStringList{u"    (\"id\", \"a\")"_s,
                                                 u"    SELECT \"id\", \"a\" FROM \"t_0303100507123\""_s}));
}

TEST(SyncScript, OptionsComeBackEvenWhenTheBuildFails)
{
    Sync s(dtHiRDB);
    s.model.DBOption.DQuote = false;
    s.model.DBOption.ShowSchema = false;
    s.model.DBOption.DropSQL = true;
    TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
    Sync::Column(m, u"X"_s, u"INTEGER"_s);
    Sync::Column(m, u"A"_s, u"INTEGER"_s);
    Sync::Column(Sync::Table(s.db, u"T"_s), u"A"_s, u"INTEGER"_s);
    // A HiRDB backup needs the catalogue: without a connection no script.
    EXPECT_THROW(s.Script(), EkrError);
    EXPECT_FALSE(s.model.DBOption.DQuote);
    EXPECT_FALSE(s.model.DBOption.ShowSchema);
    EXPECT_TRUE(s.model.DBOption.DropSQL);
}

// The backup and the copy back as each target writes them around the
// table's own DROP and CREATE.
TEST(SyncScript, RebuildPerTarget)
{
    struct Case
    {
        TkrDatabaseType type;
        QStringList head, tail;
    };
    const QString bk = u"T_0303100507123"_s;
    const QString db2 = GetTerminator(dtDB2);
    const QList<Case> cases = {
        {dtSQLServer,
         {u"SELECT * INTO [T_0303100507123]"_s, u"    FROM [T]"_s, u"go"_s, u"DROP TABLE [T]"_s, u"go"_s},
         {u"SET IDENTITY_INSERT [T] ON"_s, u"go"_s, u"INSERT INTO [T]"_s, u"    ([ID], [A])"_s,
          u"    SELECT [ID], [A] FROM [T_0303100507123]"_s, u"go"_s, u"SET IDENTITY_INSERT [T] OFF"_s, u"go"_s}},
        {dtDB2,
         {u"CREATE TABLE \"T_0303100507123\" LIKE \"T\""_s, db2,
          u"INSERT INTO \"T_0303100507123\" SELECT * FROM \"T\""_s, db2, u"DROP TABLE \"T\""_s, db2},
         {u"INSERT INTO \"T\""_s, u"    (\"ID\", \"A\")"_s, u"    SELECT \"ID\", \"A\" FROM \"T_0303100507123\""_s, db2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Sync s(c.type);
        const bool ss = c.type == dtSQLServer;
        TkrEntityInstance *m = Sync::Table(s.model, u"T"_s);
        TkrAttribute *id = Sync::Column(m, u"ID"_s, ss ? u"int"_s : u"INTEGER"_s, 0, true);
        Sync::Column(m, u"NEW"_s, ss ? u"int"_s : u"INTEGER"_s);
        Sync::Column(m, u"A"_s, ss ? u"int"_s : u"INTEGER"_s);
        TkrEntityInstance *d = Sync::Table(s.db, u"T"_s);
        TkrAttribute *did = Sync::Column(d, u"ID"_s, ss ? u"int"_s : u"INTEGER"_s, 0, true);
        Sync::Column(d, u"A"_s, ss ? u"int"_s : u"INTEGER"_s);
        if (ss) {
            id->SetDefaultValue(u"IDENTITY(1,1)"_s);
            did->SetDefaultValue(u"IDENTITY(1,1)"_s);
        }
        const TkrSyncScript out = s.Script();
        const QStringList &l = out.Lines;
        EXPECT_EQ(l.mid(0, c.head.size()), c.head) << Text(out).toStdString();
        EXPECT_EQ(l.mid(l.size() - c.tail.size()), c.tail) << Text(out).toStdString();
        ASSERT_EQ(out.BackupTables.size(), 1);
        EXPECT_EQ(out.BackupTables[0], ss ? QString(u"["_s + bk + u']') : QString(u'"' + bk + u'"'));
    }
}

// What the model holds but no statement can make (a view without its SELECT,
// an index or key without columns, a foreign key without column pairs) is
// named with its reason, never left out without a word, and the database's
// object it would replace stays.
TEST(SyncScript, ObjectsTheScriptCannotWriteAreNamedAndTheDatabasesStay)
{
    struct Case
    {
        const char *what;
        std::function<void(Sync &)> make;
        QString name, reason;
    };
    auto table = [](TkrModelInstance &m, bool withIndexColumns) {
        TkrEntityInstance *e = Sync::Table(m, u"t"_s);
        TkrAttribute *id = Sync::Column(e, u"id"_s, u"INTEGER"_s, 0, true);
        TkrAttribute *a = Sync::Column(e, u"a"_s, u"INTEGER"_s);
        (void)id;
        return std::pair{e, withIndexColumns ? a : nullptr};
    };
    auto index = [](TkrEntityInstance *e, TkrIndexType type, TkrAttribute *column) {
        auto *ix = new TkrIndex(e, e->OwnerModel()->MaxID());
        ix->SetName(u"ix_a"_s);
        ix->SetPhysicalName(u"ix_a"_s);
        ix->SetIndexType(type);
        if (column)
            ix->Columns().Add(column);
        return ix;
    };
    const QString noView = u"SELECT 文がないため、ビューを作成できません"_s;
    const QString noIndex = u"列がないため、インデックスを作成できません"_s;
    const QString noKey = u"列がないため、キーを作成できません"_s;
    const QString noPairs = u"対応する列の組がないため、外部キーを作成できません"_s;
    const QList<Case> cases = {
        {"a new view without text",
         [&](Sync &s) {
             table(s.model, false);
             table(s.db, false);
             Sync::View(s.model, u"v"_s, QString());
         },
         u"v"_s, noView},
        {"a view whose text the model lost",
         [&](Sync &s) {
             table(s.model, false);
             table(s.db, false);
             Sync::View(s.model, u"v"_s, QString());
             Sync::View(s.db, u"v"_s, u"SELECT a FROM t"_s);
         },
         u"v"_s, noView},
        {"a new index without columns",
         [&](Sync &s) {
             index(table(s.model, false).first, itNonUnique, nullptr);
             table(s.db, false);
         },
         u"ix_a"_s, noIndex},
        {"an index whose columns the model lost",
         [&](Sync &s) {
             index(table(s.model, false).first, itNonUnique, nullptr);
             auto [d, a] = table(s.db, true);
             index(d, itNonUnique, a);
         },
         u"ix_a"_s, noIndex},
        {"a new unique key without columns",
         [&](Sync &s) {
             index(table(s.model, false).first, itUniqueC, nullptr);
             table(s.db, false);
         },
         u"ix_a"_s, noKey},
        {"a new table with an index without columns",
         [&](Sync &s) { index(table(s.model, false).first, itNonUnique, nullptr); }, u"ix_a"_s, noIndex},
        {"a new foreign key without column pairs",
         [&](Sync &s) {
             for (TkrModelInstance *m : {&s.model, &s.db}) {
                 TkrEntityInstance *p = Sync::Table(*m, u"p"_s);
                 Sync::Column(p, u"id"_s, u"INTEGER"_s, 0, true);
                 TkrEntityInstance *c = Sync::Table(*m, u"c"_s);
                 Sync::Column(c, u"pid"_s, u"INTEGER"_s);
                 if (m == &s.model) {
                     m->BeginUpdate();
                     auto *r = new TkrRelationInstance(m, m->MaxID(), p, c);
                     r->SetRelationType(rtNonIdentifying);
                     r->SetPhysicalName(u"fk_c"_s);
                     m->EndUpdate();
                 }
             }
         },
         u"fk_c"_s, noPairs},
    };
    for (const TkrDatabaseType type : {dtPostgreSQL, dtMySQL}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (type == dtMySQL ? " (MySQL)" : " (PostgreSQL)"));
            Sync s(type);
            for (TkrModelInstance *m : {&s.model, &s.db}) {
                m->DBOption.ShowAK = true;
                m->DBOption.ShowFK = true;
            }
            c.make(s);
            const TkrSyncScript out = s.Script();
            const QString text = Text(out);
            qsizetype named = 0;
            for (const QString &line : out.PassedOver)
                if (line.contains(c.name) && line.contains(c.reason))
                    ++named;
            EXPECT_EQ(named, 1) << out.PassedOver.join(u'\n').toStdString() << "\n---\n"
                                << text.toStdString();
            EXPECT_FALSE(text.contains(u"DROP VIEW"_s) || text.contains(u"DROP INDEX"_s) ||
                         text.contains(u"DROP CONSTRAINT"_s) || text.contains(u"DROP FOREIGN KEY"_s))
                << text.toStdString();
            EXPECT_FALSE(text.contains(c.name)) << "nothing written for it: " << text.toStdString();
        }
    }
}

// PostgreSQL: the indexes and constraints a model keeps only in its table's
// post-SQL are compared by name with the database's, whatever the spelling;
// the script drops those the model lacks or holds otherwise before the
// table's changes and makes the model's after them. Other statements of the
// post-SQL, and statements for another table, are no part of it.
TEST(SyncScript, PostSQLIndexesAndConstraintsAreCompared)
{
    struct Case
    {
        const char *what;
        QString model, db;
        QStringList lines; // in this order
        QStringList absent;
    };
    const QString term = u"\r\n;"_s;
    const QList<Case> cases = {
        {"one spelling and another",
         u"create index gin_t on t using GIN(tags);\r\nALTER TABLE t SET UNLOGGED;"_s,
         u"CREATE INDEX \"gin_t\" ON \"public\".\"t\" USING gin (tags)"_s + term,
         {},
         {}},
        {"added, dropped and changed",
         u"CREATE INDEX gin_t ON t USING gin (tags)"_s + term +
             u"\r\nALTER TABLE t ADD CONSTRAINT ex_t EXCLUDE USING gist (r WITH &&)"_s + term +
             u"\r\nCREATE INDEX o_ix ON other USING gin (x)"_s + term,
         u"CREATE INDEX \"gin_t\" ON \"public\".\"t\" USING gin (tags) WHERE (id > 0)"_s + term +
             u"\r\nCREATE INDEX \"Old\" ON \"public\".\"t\" USING hash (n)"_s + term,
         {u"DROP INDEX \"gin_t\""_s, u"DROP INDEX \"Old\""_s, u"CREATE INDEX gin_t ON t USING gin (tags)"_s,
          u"ALTER TABLE t ADD CONSTRAINT ex_t EXCLUDE USING gist (r WITH &&)"_s},
         {u"o_ix"_s}},
        {"a constraint the model no longer has",
         {},
         u"ALTER TABLE \"public\".\"t\" ADD CONSTRAINT \"ck_n\" CHECK ((n > 0)) NO INHERIT"_s + term,
         {u"ALTER TABLE \"t\" DROP CONSTRAINT \"ck_n\""_s},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sync s(dtPostgreSQL);
        s.model.DBOption.ShowAK = s.db.DBOption.ShowAK = true;
        TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
        Sync::Column(m, u"id"_s, u"INTEGER"_s);
        m->SetPostSQL(c.model);
        TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
        Sync::Column(d, u"id"_s, u"INTEGER"_s);
        d->SetPostSQL(c.db);
        const TkrSyncScript out = s.Script();
        const QString text = Text(out);
        EXPECT_TRUE(out.PassedOver.isEmpty()) << out.PassedOver.join(u'\n').toStdString();
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(out.Lines.isEmpty()) << text.toStdString();
            continue;
        }
        qsizetype at = -1;
        for (const QString &l : c.lines) {
            const qsizetype found = FindPart(out.Lines, l);
            EXPECT_GT(found, at) << l.toStdString() << "\n" << text.toStdString();
            at = found;
        }
        for (const QString &l : c.absent)
            EXPECT_FALSE(text.contains(l)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"UNLOGGED"_s)) << text.toStdString();
    }
}

// A table the script makes gets the indexes and constraints of its post-SQL;
// partitions the model keeps for another target are named, the table made
// as it is.
TEST(SyncScript, NewTableGetsItsPostSQLIndexesAndNamesItsPartitions)
{
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"id"_s, u"INTEGER"_s);
    m->SetPostSQL(u"CREATE INDEX gin_t ON t USING gin (tags)\r\n;\r\nALTER TABLE t SET UNLOGGED\r\n;"_s);
    m->Storage().SetStorageType(stRange);
    const TkrSyncScript out = s.Script();
    const QString text = Text(out);
    const qsizetype create = FindPart(out.Lines, u"CREATE TABLE \"t\""_s);
    ASSERT_GE(create, 0) << text.toStdString();
    EXPECT_GT(FindPart(out.Lines, u"CREATE INDEX gin_t ON t USING gin (tags)"_s), create) << text.toStdString();
    ASSERT_EQ(out.PassedOver.size(), 1) << out.PassedOver.join(u'\n').toStdString();
    EXPECT_TRUE(out.PassedOver.first().contains(u"パーティション分割"_s)) << out.PassedOver.first().toStdString();
}

// A script opens with the session lines its target's literals are read
// under (standard strings, a sql_mode with backslash escapes, SQL*Plus
// without substitution), as the DDL does; its stop groups still hold the
// statements they held.
TEST(SyncScript, EveryScriptOpensWithTheSessionLinesItIsReadUnder)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtMySQL, dtOracle, dtSQLServer, dtSQLAzure, dtDB2, dtHiRDB,
                                 dtSymfoware}) {
        SCOPED_TRACE(int(type));
        Sync s(type);
        Sync::Column(Sync::Table(s.model, u"t"_s), u"a"_s, type == dtMySQL ? u"INT"_s : u"INTEGER"_s);
        const TkrSyncScript out = s.FullScript();
        const QStringList head = ScriptSessionHead(type);
        ASSERT_GT(out.Lines.size(), head.size());
        EXPECT_EQ(out.Lines.mid(0, head.size()), head) << Text(out).toStdString();
        EXPECT_EQ(head.isEmpty(), type != dtPostgreSQL && type != dtMySQL && type != dtOracle);
    }
    // The transaction's group begins at its BEGIN: a failure inside it
    // rolls back what the session lines did not.
    Sync s(dtPostgreSQL);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"x"_s, u"INTEGER"_s);
    Sync::Column(m, u"a"_s, u"INTEGER"_s);
    Sync::Column(Sync::Table(s.db, u"t"_s), u"a"_s, u"INTEGER"_s);
    const TkrSyncScript out = s.FullScript();
    ASSERT_EQ(out.StopGroups.size(), 1);
    EXPECT_EQ(out.Lines.at(out.StopGroups[0].First), u"BEGIN"_s);
    EXPECT_EQ(out.StopGroups[0].End, out.Lines.size());
    struct Failing : TkrStatementExecutor
    {
        QStringList run;
        void Exec(const QString &sql) override
        {
            run << sql;
            if (sql.startsWith(u"CREATE TABLE \"t_"_s))
                throw EkrError(u"permission denied"_s);
        }
    } exec;
    TkrScriptRun runner(dtPostgreSQL, out.Lines, GetTerminator(dtPostgreSQL));
    runner.SetStopGroups(out.StopGroups);
    EXPECT_EQ(runner.Run(exec, false), TkrScriptRun::Outcome::Stopped);
    EXPECT_EQ(exec.run, (QStringList{u"SET standard_conforming_strings = on"_s, u"BEGIN"_s, exec.run.value(2),
                                     u"ROLLBACK"_s}));
}
