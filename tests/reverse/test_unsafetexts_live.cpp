// Catalogue texts holding a character a model file cannot hold (NUL and the
// other C0 controls but TAB, LF and CR) on the throw-away PostgreSQL and
// MariaDB servers: a reverse run of the object names it by its code point in
// the log and counts it, so the run never ends with the plain success line.

#include <gtest/gtest.h>

#include "db/catalogtest.h"
#include "db/dbmodule.h"
#include "db/reverserun.h"
#include "db/schemareader.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

struct TUnsafeCase
{
    const char *what;
    const char *object; // the table, view or function read
    int objectType;
    const char *sql;    // \x01 and \x1b stand for the raw characters; MariaDB's NUL is its own escape \0
    const char *lost;   // the code points the log names
};

QString Statement(const char *sql)
{
    return QString::fromUtf8(sql).replace(u"\\x01"_s, QString(QChar(1))).replace(u"\\x1b"_s, QString(QChar(0x1b)));
}

const TUnsafeCase kPgCases[] = {
    {"table comment", "t_tc", kObjTypeTable,
     "CREATE TABLE t_tc (id int)\nCOMMENT ON TABLE t_tc IS 'a\\x01b'", "U+0001"},
    {"column comment", "t_cc", kObjTypeTable,
     "CREATE TABLE t_cc (id int)\nCOMMENT ON COLUMN t_cc.id IS 'c\\x1bd'", "U+001B"},
    {"default", "t_df", kObjTypeTable, "CREATE TABLE t_df (s text DEFAULT 'x\\x01y')", "U+0001"},
    {"check", "t_ck", kObjTypeTable, "CREATE TABLE t_ck (s text CHECK (s <> '\\x1b'))", "U+001B"},
    {"enum label", "t_en", kObjTypeTable,
     "CREATE TYPE en AS ENUM ('p\\x01q', 'r')\nCREATE TABLE t_en (e en)", "U+0001"},
    {"view body", "v_body", kObjTypeView, "CREATE VIEW v_body AS SELECT 'v\\x01w'::text AS s", "U+0001"},
    {"view comment", "v_cm", kObjTypeView,
     "CREATE VIEW v_cm AS SELECT 1 AS s\nCOMMENT ON VIEW v_cm IS 'v\\x1b'", "U+001B"},
    {"trigger", "t_tr", kObjTypeTable,
     "CREATE TABLE t_tr (s text)\nCREATE FUNCTION f_tr() RETURNS trigger LANGUAGE plpgsql AS "
     "$$BEGIN NEW.s := '\\x01'; RETURN NEW; END$$\n"
     "CREATE TRIGGER tr BEFORE INSERT ON t_tr FOR EACH ROW WHEN (NEW.s <> '\\x01') EXECUTE FUNCTION f_tr()",
     "U+0001"},
};

const TUnsafeCase kMyCases[] = {
    {"table comment", "t_tc", kObjTypeTable, "CREATE TABLE t_tc (id int) COMMENT 'a\\0b'", "U+0000"},
    {"column comment", "t_cc", kObjTypeTable, "CREATE TABLE t_cc (id int COMMENT 'c\\0d')", "U+0000"},
    {"column comment, C0", "t_c1", kObjTypeTable, "CREATE TABLE t_c1 (id int COMMENT 'c\\x1bd')", "U+001B"},
    {"default", "t_df", kObjTypeTable, "CREATE TABLE t_df (s varchar(9) DEFAULT 'x\\x01y')", "U+0001"},
    {"trigger body", "t_tr", kObjTypeTable,
     "CREATE TABLE t_tr (s varchar(9))\nCREATE TRIGGER tr BEFORE INSERT ON t_tr FOR EACH ROW SET NEW.s = 'a\\x01'",
     "U+0001"},
};

class UnsafeTextsLive : public ::testing::TestWithParam<bool> // true: MariaDB
{
protected:
    void SetUp() override
    {
        my = GetParam();
        ASSERT_TRUE(dbs.Open(my ? "KR_TEST_MYSQL" : "KR_TEST_PG", my ? u"QMYSQL"_s : u"QPSQL"_s))
            << dbs.Failure().toStdString();
        type = my ? dtMySQL : dtPostgreSQL;
        name = my ? dbs.Create("unsafe", u" CHARACTER SET utf8mb4"_s) : dbs.Create("unsafe");
        module = NewLiveModule(type);
        module->Connect(dbs.ParamsFor(name));
        DbProgramState().flgTrgReverse = true;
    }
    void TearDown() override
    {
        DbProgramState().flgTrgReverse = false;
        if (module)
            module->Disconnect();
    }

    TestDatabases dbs;
    bool my = false;
    TkrDatabaseType type = dtPostgreSQL;
    QString name;
    std::unique_ptr<TkrDbModule> module;
};

} // namespace

TEST_P(UnsafeTextsLive, AReadObjectNamesTheCharactersItsTextsLostAndTheRunCountsThem)
{
    const QString schema = LiveSchema(type, name);
    for (const TUnsafeCase &c : my ? QList<TUnsafeCase>(std::begin(kMyCases), std::end(kMyCases))
                                   : QList<TUnsafeCase>(std::begin(kPgCases), std::end(kPgCases))) {
        SCOPED_TRACE(c.what);
        for (const QString &s : Statement(c.sql).split(u'\n'))
            ASSERT_TRUE(module->Session()->execute(s)) << module->Session()->lastError().text.toStdString();
        const QString object = schema + u'.' + QString::fromLatin1(c.object);
        auto model = NewModel(type);
        model->DBOption.Database = name;
        QStringList log;
        TkrReverseRun run(*module, *model, {{c.objectType, schema, QString::fromLatin1(c.object)}});
        run.SetLog([&](const QString &line) { log << line; });
        run.Exec(false);
        const QString line = object + u": モデルに保存できない文字 "_s + QString::fromLatin1(c.lost) +
                             u" を除いて読みました。"_s;
        EXPECT_TRUE(log.contains(line)) << log.join(u'\n').toStdString();
        EXPECT_GE(run.PassedOver(), 1);
        EXPECT_NE(ReverseDoneText(run.PassedOver()), ReverseDoneText(0));

        // The whole-schema reader says the same.
        auto whole = NewModel(type);
        whole->DBOption.Database = name;
        const TkrReadSchemaResult read = ReadSchema(*module, *whole, schema, false);
        EXPECT_TRUE(read.log.contains(line)) << read.log.join(u'\n').toStdString();
        // Dropped for the next case, so each reads only its own object.
        const char *drop = c.objectType == kObjTypeView ? "DROP VIEW " : "DROP TABLE ";
        ASSERT_TRUE(module->Session()->execute(QString::fromLatin1(drop) + QString::fromLatin1(c.object)));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, UnsafeTextsLive, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "MariaDB" : "PostgreSQL"; });

// A comment that opens with U+FEFF, the character a UTF-8 reader takes for
// a byte order mark and drops, is read whole: a table's and a column's, by
// the reverse run and the whole-schema reader alike.
TEST_P(UnsafeTextsLive, ACommentThatOpensWithAByteOrderMarkIsReadWhole)
{
    const QString bom(QChar(0xFEFF));
    const QString table = bom + u"表"_s, column = bom + bom + u"列"_s;
    const QStringList statements =
        my ? QStringList{u"CREATE TABLE t_bom (id int COMMENT '%2') COMMENT '%1'"_s.arg(table, column)}
           : QStringList{u"CREATE TABLE t_bom (id int)"_s, u"COMMENT ON TABLE t_bom IS '%1'"_s.arg(table),
                         u"COMMENT ON COLUMN t_bom.id IS '%1'"_s.arg(column)};
    for (const QString &s : statements)
        ASSERT_TRUE(module->Session()->execute(s)) << module->Session()->lastError().text.toStdString();
    const QString schema = LiveSchema(type, name);
    auto check = [&](const TkrModelInstance &model, const char *how) {
        SCOPED_TRACE(how);
        ASSERT_EQ(model.Entities().Count(), 1);
        const TkrEntityInstance *e = model.Entities()[0];
        EXPECT_EQ(e->Definition(), table);
        ASSERT_EQ(e->Attributes().Count(), 1);
        EXPECT_EQ(e->Attributes()[0]->Definition(), column);
    };
    auto model = NewModel(type);
    model->DBOption.Database = name;
    TkrReverseRun run(*module, *model, {{kObjTypeTable, schema, u"t_bom"_s}});
    run.Exec(false);
    check(*model, "reverse run");
    auto whole = NewModel(type);
    whole->DBOption.Database = name;
    ReadSchema(*module, *whole, schema, false);
    check(*whole, "whole schema");
}
