/*
 * Exercises a database session that answers SQL from recorded JSON replies instead of a live
 * server. The tests load replies from a fixture file or an inline string, connect, then open
 * queries, execute statements or call procedures, and check both the answers and the session's
 * last error. Loading and connecting are separate steps, and statements are refused until both are
 * done. Later tests carry the answers further, into catalogue rows, row references over a kept
 * table, and prepared statements whose runs the session logs.
 */
#include "platform/dbsession_replay.h"

#include <gtest/gtest.h>

#include "db/catalogrows.h"
#include "platform/abort.h"

namespace {

// Builds the path from an environment variable, so "catalogue_pg.json" becomes
// $KR_TEST_FIXTURES/replay/catalogue_pg.json. With the variable unset the path starts at /replay/,
// and tests that need the file fail while loading it.
QString fixture(const char *name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + QStringLiteral("/replay/") + QLatin1String(name);
}

// Googletest builds a new object for each test, so an open transaction or a last error in one test
// cannot reach the next.
class ReplaySessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so the tests do not run
        // against a session with no replies.
        ASSERT_TRUE(session.loadFixture(fixture("catalogue_pg.json")))
            << session.lastError().text.toStdString();
        ASSERT_TRUE(session.connect({}));
    }
    TkrReplaySession session;
};

TEST_F(ReplaySessionTest, AnswersRecordedRowsByFieldName)
{
    // Line breaks and runs of blanks do not matter.
    auto query =
        session.open(QStringLiteral("SELECT table_name, table_type\n  FROM information_schema.tables\n"
                                    "  WHERE table_schema = ?   ORDER BY table_name"),
                     {QStringLiteral("public")});
    // ASSERT rather than EXPECT, because the lines below dereference the query and must not run
    // when open() returned nothing.
    ASSERT_TRUE(query) << session.lastError().text.toStdString();
    ASSERT_TRUE(query->next());
    // The upper-case name here and the lower-case one on the next row reach the same column: field
    // lookup ignores case.
    EXPECT_EQ(query->value(QStringLiteral("TABLE_NAME")).toString(), QStringLiteral("customer"));
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->value(QStringLiteral("table_name")).toString(), QStringLiteral("顧客ビュー"));
    EXPECT_EQ(query->value(QStringLiteral("table_type")).toString(), QStringLiteral("VIEW"));
    EXPECT_FALSE(query->next());
    // Asking again after the end must keep answering false, not restart or step past the rows.
    EXPECT_FALSE(query->next());
    EXPECT_EQ(session.serverVersion(), QStringLiteral("15.6"));
}

TEST_F(ReplaySessionTest, NamedParametersAndNulls)
{
    auto query = session.open(QStringLiteral("SELECT column_name, is_nullable, character_maximum_length FROM "
                                             "information_schema.columns WHERE table_name = :tab ORDER BY "
                                             "ordinal_position"),
                              TkrDbParams().bind(QStringLiteral("tab"), QStringLiteral("customer")));
    ASSERT_TRUE(query) << session.lastError().text.toStdString();
    ASSERT_TRUE(query->next());
    EXPECT_TRUE(query->isNull(QStringLiteral("character_maximum_length")));
    // A column the result does not have also reads as null, so isNull() alone cannot tell a
    // misspelt name from a real NULL.
    EXPECT_TRUE(query->isNull(QStringLiteral("no_such_column")));
    ASSERT_TRUE(query->next());
    EXPECT_FALSE(query->isNull(QStringLiteral("character_maximum_length")));
    EXPECT_EQ(query->value(QStringLiteral("character_maximum_length")).toInt(), 40);
}

TEST_F(ReplaySessionTest, UnmatchedStatementsNameTheSql)
{
    // A reply is matched on the text and the parameter values together. The last two cases reuse a
    // statement that is answered for "public", once with another value and once with none. The
    // texts use single blanks, so looking for them in the error message does not depend on how
    // blanks are treated.
    const struct
    {
        const char *sql;
        TkrDbParams params;
    } cases[] = {
        {"SELECT 1", {}},
        // Recorded, but with other parameters.
        {"SELECT table_name, table_type FROM information_schema.tables WHERE table_schema = ? ORDER BY "
         "table_name",
         {QStringLiteral("other")}},
        {"SELECT table_name, table_type FROM information_schema.tables WHERE table_schema = ? ORDER BY "
         "table_name",
         {}},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(session.open(QString::fromLatin1(c.sql), c.params)) << c.sql;
        EXPECT_TRUE(session.lastError().text.contains(QString::fromLatin1(c.sql)))
            << session.lastError().text.toStdString();
    }
}

TEST_F(ReplaySessionTest, RecordedErrorsCarryTheNativeCode)
{
    EXPECT_FALSE(session.open(QStringLiteral("SELECT * FROM missing_table")));
    EXPECT_EQ(session.lastError().nativeCode, QStringLiteral("42P01"));
    EXPECT_TRUE(session.lastError().text.contains(QStringLiteral("does not exist")));

    EXPECT_TRUE(session.execute(QStringLiteral("SET search_path TO public")));
    // The failed open() above left an error behind; a successful statement must clear it.
    EXPECT_FALSE(session.lastError().isError());
}

TEST_F(ReplaySessionTest, ProceduresAndTransactions)
{
    EXPECT_TRUE(session.callProcedure(QStringLiteral("refresh_stats"), {3}));
    // The arguments are part of the match: the call with 3 is answered, the same procedure with 4
    // is not.
    EXPECT_FALSE(session.callProcedure(QStringLiteral("refresh_stats"), {4}));

    // There is nothing to commit before a transaction begins. Transactions do not nest either: the
    // second begin is refused, yet the first stays open and can still be rolled back.
    EXPECT_FALSE(session.commit());
    EXPECT_TRUE(session.beginTransaction());
    EXPECT_TRUE(session.inTransaction());
    EXPECT_FALSE(session.beginTransaction());
    EXPECT_TRUE(session.rollback());
    EXPECT_FALSE(session.inTransaction());
}

TEST(ReplaySession, UnmappableCellsHaveNoValueAndAreNotNull)
{
    TkrReplaySession session;
    ASSERT_TRUE(session.loadFixtureJson(
        R"j([{"sql": "select v", "columns": ["a", "b"], "rows": [[{"unmappable": "sql_variant"}, null]]}])j"));
    ASSERT_TRUE(session.connect({}));
    auto query = session.open(QStringLiteral("select v"));
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->next());
    // An invalid value alone does not mean NULL. Callers need isNull() as well to tell a cell that
    // could not be mapped from an empty one.
    EXPECT_FALSE(query->value(0).isValid());
    EXPECT_FALSE(query->isNull(0));
    EXPECT_TRUE(query->isNull(1));
}

TEST(ReplaySession, DisconnectedSessionAnswersNothing)
{
    TkrReplaySession session;
    ASSERT_TRUE(session.loadFixture(fixture("catalogue_pg.json")));
    EXPECT_FALSE(session.connected());
    // The connected tests run this same statement successfully from the same fixture, so the
    // missing connect() is what makes it fail here.
    EXPECT_FALSE(session.execute(QStringLiteral("SET search_path TO public")));
    EXPECT_TRUE(session.lastError().isError());
    EXPECT_TRUE(session.serverVersion().isEmpty());
}

TEST(ReplaySession, BadFixturesAreReported)
{
    TkrReplaySession session;
    EXPECT_FALSE(session.loadFixture(fixture("no_such_file.json")));
    EXPECT_TRUE(session.lastError().text.contains(QStringLiteral("no_such_file.json")));
    // The array is cut off, so this is a JSON syntax error. The next input parses, but its entry
    // has no "sql" to match on. The same session then loads a good list, so failed loads must not
    // leave it unusable.
    EXPECT_FALSE(session.loadFixtureJson("[{\"sql\": \"SELECT 1\""));
    EXPECT_TRUE(session.lastError().isError());
    EXPECT_FALSE(session.loadFixtureJson("[{\"columns\": [\"a\"]}]"));
    // A bare list of replies is accepted too.
    ASSERT_TRUE(
        session.loadFixtureJson("[{\"sql\": \"SELECT 1\", \"columns\": [\"one\"], \"rows\": [[1]]}]"));
    ASSERT_TRUE(session.connect({}));
    auto query = session.open(QStringLiteral("SELECT 1"));
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->value(QStringLiteral("one")).toInt(), 1);
}

// A value of a type the driver cannot map: neither a value nor NULL. Reading
// it into a catalogue row raises the message users see, or marks the row.
TEST(ReplaySessionValues, AValueOfNoKnownTypeIsNoValueAndNoNull)
{
    TkrReplaySession session;
    ASSERT_TRUE(session.loadFixtureJson(
        R"j([{"sql": "SELECT A, B, C FROM T", "columns": ["A", "B", "C"],
              "rows": [["x", {"unmappable": "SDO_GEOMETRY"}, null]]}])j"));
    session.connect({});
    auto q = session.open(QStringLiteral("SELECT A, B, C FROM T"));
    ASSERT_TRUE(q && q->next());
    EXPECT_FALSE(q->isNull(1));
    EXPECT_FALSE(q->value(1).isValid());
    EXPECT_TRUE(q->isNull(2));
    try {
        // Without the flag argument the unmappable cell raises an exception. ADD_FAILURE catches
        // the case where the call returns normally, which would otherwise pass unnoticed.
        ReadCatalogueRow(*q);
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("扱うことのできないデータ型が含まれています"));
    }
    bool unmappable = false;
    // With the flag the same current row is read without an exception, and the cells around the
    // unmappable one stay readable.
    const TkrCatalogueRow row = ReadCatalogueRow(*q, &unmappable);
    EXPECT_TRUE(unmappable);
    EXPECT_EQ(RowText(row, 0), QStringLiteral("x"));
    EXPECT_TRUE(RowIsNull(row, 2));
}

// A kept result read through row references gives what the rows read one by
// one give; a row looked up and not found reads as a row of no columns.
TEST(ReplaySessionValues, KeptRowsReadAsCopiedRows)
{
    TkrDbValueTable table;
    // The two rows mix numeric text, other text, booleans, an integer, an empty string and nulls,
    // so each Row function meets values that convert and values that do not.
    table.append({QStringLiteral("12"), QVariant(true), QVariant(), QStringLiteral("t"), 7});
    table.append({QStringLiteral("x"), QVariant(false), QStringLiteral(""), QStringLiteral("1"), QVariant()});
    for (int r = 0; r < table.rowCount(); ++r) {
        // The reference is given the table's address, so the table has to outlive it.
        const TkrCatalogueRowRef ref{&table, r};
        TkrCatalogueRow copy;
        for (int i = 0; i < table.fieldCount(); ++i)
            copy << table.value(r, i);
        // Runs one column past the end, index 5 for five columns, so that out-of-range reads are
        // compared too.
        for (int i = 0; i < table.fieldCount() + 1; ++i) {
            SCOPED_TRACE(testing::Message() << r << ", " << i);
            EXPECT_EQ(RowText(ref, i), RowText(copy, i));
            EXPECT_EQ(RowInt(ref, i), RowInt(copy, i));
            EXPECT_EQ(RowFlag(ref, i), RowFlag(copy, i));
            EXPECT_EQ(RowIsNull(ref, i), RowIsNull(copy, i));
            EXPECT_EQ(ref.value(i), copy.value(i));
        }
    }
    const TkrCatalogueRowRef none;
    EXPECT_TRUE(RowText(none, 0).isNull());
    // A missing row gives 0, the same as a stored zero; RowIsNull() tells them apart.
    EXPECT_EQ(RowInt(none, 1), 0);
    EXPECT_FALSE(RowFlag(none, 0));
    EXPECT_TRUE(RowIsNull(none, 0));
    EXPECT_FALSE(none.value(0).isValid());
}

// A prepared statement answers each run with the values bound then, by name
// or position, and the session lists every run in order.
TEST(ReplaySessionStatements, EachRunAnswersWithTheValuesBoundThen)
{
    TkrReplaySession session;
    // The raw string needs its own delimiter because the SQL contains a closing bracket followed
    // by a quote, which would end a plain one.
    ASSERT_TRUE(session.loadFixtureJson(R"json([
        {"sql": "INSERT INTO t (a, b) VALUES (:COL0, :COL1)", "params": {"COL0": 1, "COL1": "x"}},
        {"sql": "INSERT INTO t (a, b) VALUES (:COL0, :COL1)", "params": {"COL0": 2, "COL1": null}},
        {"sql": "INSERT INTO t (a, b) VALUES (:COL0, :COL1)", "params": {"COL0": 3, "COL1": "dup"},
         "error": {"text": "duplicate key", "code": "23505"}},
        {"sql": "UPDATE t SET b = ? WHERE a = ?", "params": ["y", 1]}
    ])json"));
    EXPECT_FALSE(session.prepare(QStringLiteral("SELECT 1"))) << "not connected yet";
    ASSERT_TRUE(session.connect({}));
    auto insert = session.prepare(QStringLiteral("INSERT INTO t (a, b)\n VALUES (:COL0, :COL1)"));
    ASSERT_TRUE(insert);
    insert->bind(QStringLiteral(":COL0"), 1);
    // Names bind with or without the leading colon; both forms reach the recorded keys, which have
    // none.
    insert->bind(QStringLiteral("COL1"), QStringLiteral("x"));
    EXPECT_TRUE(insert->execute()) << insert->lastError().text.toStdString();
    insert->bind(QStringLiteral(":COL0"), 2);
    // A null that still carries the string type has to match the plain JSON null in the recording.
    insert->bind(QStringLiteral(":COL1"), QVariant(QMetaType::fromType<QString>()));
    EXPECT_TRUE(insert->execute()) << insert->lastError().text.toStdString();
    insert->bind(QStringLiteral(":COL0"), 3);
    insert->bind(QStringLiteral(":COL1"), QStringLiteral("dup"));
    EXPECT_FALSE(insert->execute());
    EXPECT_EQ(insert->lastError().nativeCode, QStringLiteral("23505"));
    // Only COL0 is bound again. COL1 keeps "dup" from the run before, as the fourth entry of the
    // log below shows.
    insert->bind(QStringLiteral(":COL0"), 4); // nothing recorded for these values
    EXPECT_FALSE(insert->execute());
    EXPECT_TRUE(insert->lastError().text.contains(QStringLiteral("No recorded reply")));

    auto update = session.prepare(QStringLiteral("UPDATE t SET b = ? WHERE a = ?"));
    ASSERT_TRUE(update);
    // Positions count from 0 and may be bound in any order: the values still arrive as ["y", 1].
    update->bind(1, 1);
    update->bind(0, QStringLiteral("y"));
    EXPECT_TRUE(update->execute()) << update->lastError().text.toStdString();
    // Failed runs are logged as well, while the refused prepare() leaves no entry. The line break
    // in the insert is folded to one blank, and parameters follow as a JSON object when named or
    // an array when positional.
    EXPECT_EQ(session.executed(),
              QStringList({QStringLiteral("INSERT INTO t (a, b) VALUES (:COL0, :COL1) | {\"COL0\":1,\"COL1\":\"x\"}"),
                           QStringLiteral("INSERT INTO t (a, b) VALUES (:COL0, :COL1) | {\"COL0\":2,\"COL1\":null}"),
                           QStringLiteral("INSERT INTO t (a, b) VALUES (:COL0, :COL1) | {\"COL0\":3,\"COL1\":\"dup\"}"),
                           QStringLiteral("INSERT INTO t (a, b) VALUES (:COL0, :COL1) | {\"COL0\":4,\"COL1\":\"dup\"}"),
                           QStringLiteral("UPDATE t SET b = ? WHERE a = ? | [\"y\",1]")}));
}

} // namespace
