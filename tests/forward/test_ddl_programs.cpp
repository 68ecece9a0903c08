// Stored procedures, functions and triggers in forward scripts: their own
// text with the target's terminator, and the DROP statements.

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "ddlgolden.h"
#include "ddltestmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct ProgramTerminatorGuard : ddlt::OptionGuard
{
    ProgramTerminatorGuard()
    {
        gOption.Db2Delimiter = u"@"_s;
        gOption.HiRDelimiter = u"/"_s;
        gOption.SfwDelimiter = u";"_s;
    }
};

} // namespace

TEST(ProgramDDL, StatementsPerTarget)
{
    ProgramTerminatorGuard guard;
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        TestModel m(db);
        const QString term = GetTerminator(db);
        QStringList out;
        auto add = [&out](const QString &title, auto &&write) {
            out << u"-- "_s + title;
            QStringList S;
            write(S);
            out << S;
        };
        TkrSource *proc = m.Source(u"UPD_STOCK"_s, stProc,
                                   {u"CREATE PROCEDURE APP.UPD_STOCK(N INTEGER)"_s, u"BEGIN"_s,
                                    u"  UPDATE STOCK SET QTY = QTY - N;"_s, u"END;"_s},
                                   u"APP"_s);
        add(u"drop procedure"_s, [&](QStringList &S) { proc->GetSQLDrop(S); });
        add(u"create procedure"_s, [&](QStringList &S) { proc->GetSQLCreate(S); });

        TkrSource *func = m.Source(
            u"TAX"_s, stFunc, {u"CREATE FUNCTION TAX(P INTEGER) RETURNS INTEGER"_s, u"RETURN P / 10;"_s});
        func->SetHiRFuncDrop(u"DROP FUNCTION TAX(INTEGER)"_s);
        add(u"drop function"_s, [&](QStringList &S) { func->GetSQLDrop(S); });
        add(u"create function"_s, [&](QStringList &S) { func->GetSQLCreate(S); });

        // Texts from a tool that ends each statement with the terminator.
        TkrSource *ended =
            m.Source(u"ENDED"_s, stProc, {u"CREATE PROCEDURE ENDED AS BEGIN NULL; END;"_s, term, u""_s});
        add(u"text ending with its own terminator line"_s, [&](QStringList &S) { ended->GetSQLCreate(S); });
        // A line holding only the terminator inside the body belongs to it;
        // only the closing ones go.
        TkrSource *inner = m.Source(u"INNER_T"_s, stProc,
                                    {u"CREATE PROCEDURE INNER_T()"_s, u"BEGIN"_s,
                                     u"  UPDATE STOCK SET QTY = 0"_s, u" "_s + term.toUpper() + u" "_s,
                                     u"  DELETE FROM CACHE;"_s, u"END"_s, term, u""_s, term});
        add(u"text with a terminator line inside its body"_s,
            [&](QStringList &S) { inner->GetSQLCreate(S); });
        TkrSource *empty = m.Source(u"EMPTY"_s, stProc, {});
        add(u"empty text"_s, [&](QStringList &S) { empty->GetSQLCreate(S); });

        TkrEntityInstance *stock =
            m.Table(u"STOCK"_s)
                .Col(u"ID"_s, u"INTEGER"_s)
                .Key()
                .Trigger(u"TRG_STOCK"_s, {u"CREATE TRIGGER TRG_STOCK"_s, u"AFTER UPDATE ON STOCK"_s,
                                          u"BEGIN"_s, u"  DELETE FROM CACHE;"_s, u"END;"_s, term});
        TkrTrigger *trigger = stock->Triggers().GetItem(0);
        add(u"create trigger"_s, [&](QStringList &S) { trigger->GetSQLCreate(S); });
        add(u"drop trigger"_s, [&](QStringList &S) { trigger->GetSQLDrop(S); });
        ddlt::ExpectGolden(u"programs"_s, db, out);
    }
}

TEST(ProgramDDL, HiRDBDropForms)
{
    ProgramTerminatorGuard guard;
    TestModel m(dtHiRDB);
    const struct
    {
        TkrSourceType type;
        QString schema;
        QString hirDrop;
        QStringList expected;
    } cases[] = {
        {stProc, u"PUBLIC"_s, {}, {u"DROP PUBLIC PROCEDURE P  WITH PROGRAM"_s, u"/"_s}},
        // Only the exact upper-case schema is the public one.
        {stProc, u"Public"_s, {}, {u"DROP PROCEDURE \"Public\".P WITH PROGRAM"_s, u"/"_s}},
        {stFunc, u"APP"_s, u"DROP FUNCTION APP.P(CHAR(10))"_s, {u"DROP FUNCTION APP.P(CHAR(10))"_s, u"/"_s}},
        // Without its stored statement the function's signature is unknown.
        {stFunc, u"APP"_s, {}, {}},
    };
    for (const auto &c : cases) {
        TkrSource *s = m.Source(u"P"_s, c.type, {u"x"_s}, c.schema);
        s->SetHiRFuncDrop(c.hirDrop);
        QStringList S;
        s->GetSQLDrop(S);
        EXPECT_EQ(S, c.expected) << qPrintable(c.schema);
    }
}

TEST(ProgramDDL, StatementOfAStoredText)
{
    const struct
    {
        QString text;
        QString terminator;
        QString expected;
    } cases[] = {
        {u"A\r\nB\r\n"_s, u"/"_s, u"A\r\nB\r\n"_s},
        {u"A\r\n/\r\n"_s, u"/"_s, u"A\r\n"_s},
        // A terminator line inside the body stays: cutting there would make
        // two broken statements of one.
        {u"A\n/\nB\n/"_s, u"/"_s, u"A\n/\nB\n"_s},
        {u"A\r/\rB"_s, u"/"_s, u"A\r/\rB"_s},
        {u"BEGIN\r\n  SELECT 1\r\n;\r\n  SELECT 2;\r\nEND\r\n;\r\n"_s, u";"_s,
         u"BEGIN\r\n  SELECT 1\r\n;\r\n  SELECT 2;\r\nEND\r\n"_s},
        // Every closing terminator line goes, with the blank lines among them.
        {u"A\r\n  Go \r\nB\r\n go\r\n\r\nGO \r\n \r\n"_s, u"go"_s, u"A\r\n  Go \r\nB\r\n"_s},
        // Blank lines before the closing terminator are the user's.
        {u"A\r\n\r\n/\r\n"_s, u"/"_s, u"A\r\n\r\n"_s},
        // Only whole lines count: a terminator inside a line stays.
        {u"SELECT 4 / 2 FROM DUAL\r\n"_s, u"/"_s, u"SELECT 4 / 2 FROM DUAL\r\n"_s},
        {u"/\r\n/\r\n \r\n"_s, u"/"_s, QString()},
        {QString(), u";"_s, QString()},
        // An empty terminator cuts nothing.
        {u"A\r\n\r\nB\r\n\r\n"_s, QString(), u"A\r\n\r\nB\r\n\r\n"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DDLStatementText(c.text, c.terminator), c.expected) << qPrintable(c.text);
}

// A MySQL text with a ";" of its own goes between DELIMITER lines under a
// delimiter it does not hold; one without, and every other target, as before.
TEST(ProgramDDL, MySQLCompoundBodiesGoBetweenDelimiterLines)
{
    const struct
    {
        TkrDatabaseType type;
        QString text;
        QStringList expected;
    } cases[] = {
        {dtMySQL, u"CREATE TRIGGER T BEFORE INSERT ON A FOR EACH ROW BEGIN DELETE FROM B; END"_s,
         {u"DELIMITER //"_s, u"CREATE TRIGGER T BEFORE INSERT ON A FOR EACH ROW BEGIN DELETE FROM B; END"_s, u"//"_s,
          u"DELIMITER ;"_s}},
        {dtMySQL, u"CREATE PROCEDURE P() BEGIN SELECT '//'; END\r\n;\r\n"_s,
         {u"DELIMITER ///"_s, u"CREATE PROCEDURE P() BEGIN SELECT '//'; END\r\n"_s, u"///"_s, u"DELIMITER ;"_s}},
        // A ";" inside a literal or comment is no end of a statement.
        {dtMySQL, u"CREATE TRIGGER T BEFORE INSERT ON A FOR EACH ROW SET NEW.X = ';' -- ;"_s,
         {u"CREATE TRIGGER T BEFORE INSERT ON A FOR EACH ROW SET NEW.X = ';' -- ;"_s, u";"_s}},
        {dtPostgreSQL, u"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql"_s,
         {u"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql"_s, u";"_s}},
    };
    for (const auto &c : cases) {
        QStringList S;
        AppendDDLStatement(S, c.text, c.type);
        EXPECT_EQ(S, c.expected) << qPrintable(c.text);
    }
}
