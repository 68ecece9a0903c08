// Models converted to another target: the sample Oracle model through the
// built-in maps, and schemas read from the live servers converted as the
// model-properties dialog converts them, whose whole DDL the other server's
// own client runs.

#include <QJsonDocument>
#include <QRegularExpression>

#include "common/sqltext.h"
#include "db/catalogtest.h"
#include "dictrules/dictconvert.h"
#include "editorrules/modelprops.h"
#include "forward/forwardscript.h"
#include "migrate/migrun.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/modelfile.h"

using namespace cattest;

namespace {

// One server to convert for: env and driver go to TestDatabases::Open, and type picks both the
// type maps and the statement terminator of the script.
struct Target
{
    const char *env;
    QString driver;
    TkrDatabaseType type;
};

// A fatal check returns from this helper rather than from the calling test, so a test that adds
// steps after the call must not count on the script having run.
void ConvertAndRun(const Target &t)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(t.env, t.driver)) << dbs.Failure().toStdString();
    TkrModelDocumentData doc =
        LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
    // The reference points into doc, which has to stay in scope until the script has been made.
    TkrModelInstance &m = *doc.Model;
    // The maps below are told that they come from dtOracle, so a fixture saved for another server
    // has to stop the test here.
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    // The type is switched before the options are cleared and the maps run. From here the model no
    // longer tells what it was, which is why dtOracle is passed to both map calls.
    m.DBOption.DBType = t.type;
    m.ClearDBOption();
    // The answer lists what found no entry in the map. It is checked without stopping, so the
    // script still runs and shows what the server makes of the rest.
    const QStringList unmapped = DataMapAutoExecute(m, &m.DataMap(), dtOracle, t.type);
    DefaultDateMapAutoExecute(m, &m.DefaultDateMap(), dtOracle, t.type);
    EXPECT_TRUE(unmapped.isEmpty()) << unmapped.join(u", "_s).toStdString();
    for (TkrEntityInstance *e : m.Entities()) {
        // VARCHAR2 is Oracle's own name, so a column that still carries it was passed over by the
        // map.
        for (TkrAttribute *a : e->Attributes())
            EXPECT_NE(a->DataType(), u"VARCHAR2"_s) << a->ColumnName().toStdString();
        // The sample's hand-written statements (a grant to a role the test
        // servers lack) are not what is tested here.
        e->SetPreSQL(QString());
        e->SetPostSQL(QString());
    }

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, false, false);
    // Views leave the selection before the script is made, so this run tells nothing about view
    // text.
    sel.Views.clear();
    QStringList script;
    MakeForwardSQL(m, sel, script);
    const QString target = dbs.Create("dictconv");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    // The terminator has to belong to the type the script was generated for, which is t.type since
    // the switch above.
    const QStringList failures = RunScript(run, script, GetTerminator(t.type));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n"_s).toStdString();
}

// Both servers, each with a database of the test's own.
class TypeChangeLive : public ::testing::Test
{
protected:
    // Both servers are needed by every test of the fixture, one to read from and the other to run
    // on. A fatal failure here keeps GoogleTest from entering the test body.
    void SetUp() override
    {
        ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
        ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
    }

    // Whatever is not dtPostgreSQL gets the MySQL connection, so callers may pass just these two
    // types.
    TestDatabases &Server(TkrDatabaseType type) { return type == dtPostgreSQL ? pg : my; }

    // The fixture loaded on the server of from, read whole, converted to the
    // other server's type as the model-properties dialog converts, and its
    // whole DDL (views, triggers and programs too) run there by the server's
    // own client, which stops at the first error. Answers the conversion's texts.
    QString ReadConvertAndRun(TkrDatabaseType from, const QString &fixture, bool views = true)
    {
        const TkrDatabaseType to = from == dtPostgreSQL ? dtMySQL : dtPostgreSQL;
        TestDatabases &source = Server(from);
        // utf8mb4 lets the MySQL side store the full range of Unicode. The name that Create
        // answers, not the text passed to it, is what the later steps use.
        const QString db = source.Create("tcsrc", from == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        const QString path = QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u'/' + fixture;
        const QString loaded = from == dtPostgreSQL ? source.RunPgFile(db, path) : source.RunMyFile(db, path);
        // GoogleTest's ASSERT macros need a function returning void. This one returns the texts,
        // so its checks are EXPECTs and the steps go on after a failure.
        EXPECT_TRUE(loaded.isEmpty()) << loaded.toStdString();
        const std::unique_ptr<TkrDbModule> module = NewLiveModule(from);
        module->Connect(source.ParamsFor(db));
        auto model = NewModel(from);
        const TkrReadSchemaResult read = ReadSchema(*module, *model, LiveSchema(from, db));
        // The rest works on the model in memory, so the module can let go of the source before the
        // conversion starts.
        module->Disconnect();
        // An empty read would give a script with nothing in it to fail, and the test would pass
        // without having converted anything.
        EXPECT_GT(read.tables, 0);

        // As the model now answers with the new type, the old one travels as the argument from in
        // both conversion calls.
        model->DBOption.DBType = to;
        model->ClearDBOption();
        // The texts of both steps are joined, so a test can look for a message without knowing
        // which step wrote it.
        QString said = ConvertModelForType(*model, from, true, true);
        said += u"\n\n"_s + FinishTypeChange(*model, from);

        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        // Set by hand after AllObjects, so that trigger statements belong to the selection
        // whatever its two arguments choose.
        sel.Triggers = true;
        if (!views)
            sel.Views.clear();
        QStringList script;
        MakeForwardSQL(*model, sel, script);
        // The directory is deleted when dir goes out of scope, so dir has to outlive the client's
        // run of the script file.
        QTemporaryDir dir;
        TestDatabases &target = Server(to);
        const QString into = target.Create("tcdst", to == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        const QString file = WriteScriptFile(dir.path(), script);
        const QString error = to == dtMySQL ? target.RunMyFile(into, file) : target.RunPgFile(into, file);
        EXPECT_TRUE(error.isEmpty()) << fixture.toStdString() << ": " << error.toStdString() << "\n--- said:\n"
                                     << said.toStdString();
        // Kept even when the client reported an error, so that the tests' searches of the script
        // still have the text of this run.
        lastScript = script.join(u'\n');
        lastSource = db;
        lastTarget = into;
        return said;
    }

    // GoogleTest builds a new fixture object for each test, so these connections and the texts
    // below are not shared between tests.
    TestDatabases pg, my;
    // The generated script as one text. Tests search it for words that must not reach the target,
    // while the answer of ReadConvertAndRun is searched for words that must be reported.
    QString lastScript;
    QString lastSource, lastTarget; // the databases of the last run

};

} // namespace

TEST(DictConvertLive, SalesModelToPostgreSQL)
{
    ConvertAndRun({"KR_TEST_PG", u"QPSQL"_s, dtPostgreSQL});
}

TEST(DictConvertLive, SalesModelToMySQL)
{
    ConvertAndRun({"KR_TEST_MYSQL", u"QMYSQL"_s, dtMySQL});
}

TEST_F(TypeChangeLive, MariaDBRentalShopRunsOnPostgreSQL)
{
    const QString said = ReadConvertAndRun(dtMySQL, u"sakilalike/mariadb.sql"_s);
    // The time stamps stay time stamps; what PostgreSQL has no clause for is named.
    EXPECT_FALSE(lastScript.contains(u"CURRENT_DATE"_s)) << lastScript.toStdString();
    // ON UPDATE is expected in the conversion's answer: the clause is dropped from the column, but
    // the user has to be told of it.
    EXPECT_TRUE(said.contains(u"ON UPDATE"_s)) << said.toStdString();
}

TEST_F(TypeChangeLive, MariaDBRichSchemaRunsOnPostgreSQL)
{
    // Its views call its own functions, whose bodies stay behind.
    ReadConvertAndRun(dtMySQL, u"sql/mysql_rich.sql"_s, false);
}

TEST_F(TypeChangeLive, PostgreSQLRentalShopRunsOnMariaDB)
{
    // The checks are those inside ReadConvertAndRun: the fixture loads, tables are read, and the
    // script, views included, runs without an error.
    ReadConvertAndRun(dtPostgreSQL, u"sakilalike/postgresql.sql"_s);
}

TEST_F(TypeChangeLive, PostgreSQLRichSchemaRunsOnMariaDB)
{
    // Its views call its own functions, whose bodies stay behind.
    const QString said = ReadConvertAndRun(dtPostgreSQL, u"sql/postgresql_rich.sql"_s, false);
    // MariaDB has neither statement, so domains and enums have to be resolved into the columns
    // that use them.
    EXPECT_FALSE(lastScript.contains(u"CREATE DOMAIN"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(lastScript.contains(u"CREATE TYPE"_s, Qt::CaseInsensitive));
    // The double colon is PostgreSQL's cast operator. On failure the message shows just the script
    // lines that still hold one.
    EXPECT_FALSE(lastScript.contains(u"::"_s)) << lastScript.split(u'\n').filter(u"::"_s).join(u'\n').toStdString();
}

// A column of every MariaDB type, its defaults, keys and bodies.
TEST_F(TypeChangeLive, EveryMariaDBTypeRunsOnPostgreSQL)
{
    const QString said = ReadConvertAndRun(dtMySQL, u"typechange/mariadb.sql"_s);
    // These are matched letter for letter against the conversion's texts, including the arrows and
    // the full-width space before a detail. A change of wording there has to be made here too.
    for (const QString &named : {u"FULLTEXT"_s, u"SPATIAL"_s, u"トリガー kinds.kinds_touch"_s, u"ON UPDATE"_s,
                                 u"COLLATE utf8mb4_bin"_s, u"t_time: DEFAULT '-838:59:59'"_s,
                                 u"other.idx_shared → other_idx_shared"_s, u"t_longtext: LONGTEXT → TEXT　長さ 4 GB"_s,
                                 u"t_time: TIME → TIME　-838:59:59"_s})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in\n" << said.toStdString();
    EXPECT_FALSE(lastScript.contains(u"kr-typechange-shell"_s));
}

// A column of every PostgreSQL type, its domains, enum, sequence and bodies.
TEST_F(TypeChangeLive, EveryPostgreSQLTypeRunsOnMariaDB)
{
    const QString said = ReadConvertAndRun(dtPostgreSQL, u"typechange/postgresql.sql"_s);
    // The same literal matching as in the MariaDB test. The statements for domains, types and
    // sequences appear in this list and again in the next: they must be reported, yet be absent
    // from the script.
    for (const QString &named : {u"CREATE DOMAIN"_s, u"CREATE TYPE"_s, u"CREATE SEQUENCE"_s, u"nextval"_s,
                                 u"ファンクション touch"_s, u"t_text: TEXT → TEXT　長さ 1 GB"_s,
                                 u"t_tstz: TIMESTAMPTZ → DATETIME(6)　"_s, u"時間帯を保持できません"_s,
                                 u"t_gen: GENERATED ALWAYS AS"_s, u"kinds_fts"_s, u"kinds_lower"_s,
                                 u"t_ident: 自動採番"_s})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in\n" << said.toStdString();
    for (const QString &gone : {u"CREATE DOMAIN"_s, u"CREATE TYPE"_s, u"CREATE SEQUENCE"_s, u"plpgsql"_s,
                                u"kr-typechange-shell"_s, u"::"_s})
        EXPECT_FALSE(lastScript.contains(gone)) << gone.toStdString();
    // This looks at the machine the test runs on, after the client has run the script. A file of
    // that name left from elsewhere fails the test as well.
    EXPECT_FALSE(QFile::exists(u"/tmp/kr-typechange-shell"_s));
}

namespace {

// One column of a source table of every type and the boundary values it
// holds, as literals of the source; a value marked refused is one the
// converted column cannot hold, whose row must be refused and named.
struct TBoundValue
{
    // Pasted into the INSERT as it stands, so it has to be a complete SQL expression with its own
    // quotes, such as '1000-01-01' or REPEAT('a', 65535).
    const char *literal;
    // Left out for a value that must arrive, so {"0"} is an accepted value and {"1e40", true} a
    // refused one.
    bool refused = false;
};

struct TBoundColumn
{
    // Has to be in lower case, because BoundColumnTypes stores its keys in lower case and Carry
    // looks this name up unchanged.
    const char *name;
    // Goes into CREATE TABLE behind the name, so it may carry more than a type, as TIMESTAMP(6)
    // NULL does.
    const char *type;
    // Every value gets a row of its own, in which the other columns stay null.
    std::vector<TBoundValue> values;
};

// A value as the server writes it, in a form both servers share: binary
// strings in hexadecimal, bits as their number, truth values as 1 or 0,
// instants in UTC, floating numbers with all their digits.
QString BoundReadBack(TkrDatabaseType server, const QString &column, const QString &catalogueType)
{
    // The answer is an SQL expression over the column, to be put in a SELECT. A type that no
    // branch names, or an empty one because the column was not found, falls through to the plain
    // text form.
    const QString t = catalogueType.toLower();
    if (server == dtPostgreSQL) {
        // encode writes lower-case digits and MariaDB's HEX upper-case ones, hence upper: the
        // bytes 00 ff read as 00FF on both sides.
        if (t == u"bytea")
            return u"upper(encode(%1, 'hex'))"_s.arg(column);
        // B'101' reads as 5 here, and MariaDB's bit column plus zero gives 5 too.
        if (t == u"bit")
            return u"%1::bigint::text"_s.arg(column);
        // MariaDB's BOOLEAN is a TINYINT that reads as 1 or 0, while PostgreSQL's own text would
        // be true or false.
        if (t == u"boolean")
            return u"CASE WHEN %1 THEN '1' ELSE '0' END"_s.arg(column);
        // Widening a real first writes out the digits of the number actually stored.
        // SameBoundValue narrows them again before comparing.
        if (t == u"real" || t == u"double precision")
            return u"%1::float8::text"_s.arg(column);
        // Takes the offset out of the text: 2024-06-30 23:59:59.5+09 reads as 2024-06-30
        // 14:59:59.5, which a DATETIME column can match.
        if (t == u"timestamp with time zone")
            return u"(%1 AT TIME ZONE 'UTC')::text"_s.arg(column);
        return column + u"::text"_s;
    }
    // The suffix test takes in TINYBLOB, MEDIUMBLOB and LONGBLOB beside BLOB.
    if (t == u"binary" || t == u"varbinary" || t.endsWith(u"blob"))
        return u"HEX(%1)"_s.arg(column);
    if (t == u"bit")
        return u"CAST(%1 + 0 AS CHAR)"_s.arg(column);
    // Adding 0e0 makes the value a double before it turns into text, so a FLOAT is not shortened
    // to its few display digits.
    if (t == u"float" || t == u"double")
        return u"CAST(%1 + 0e0 AS CHAR)"_s.arg(column);
    return u"CAST(%1 AS CHAR)"_s.arg(column);
}

// The column types of a table by column name, as the catalogue names them.
QHash<QString, QString> BoundColumnTypes(TkrDbSession &session, TkrDatabaseType server, const QString &database,
                                         const QString &table)
{
    QHash<QString, QString> types;
    // On PostgreSQL the connection already fixes the database and the tables lie in schema public,
    // so the database argument is used on the MySQL side alone, where schema and database are one.
    const QString sql =
        server == dtPostgreSQL
            ? u"SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = 'public' "
              u"AND table_name = '%1'"_s.arg(table)
            : u"SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' "
              u"AND TABLE_NAME = '%2'"_s.arg(database, table);
    auto q = session.open(sql);
    EXPECT_TRUE(q) << session.lastError().text.toStdString();
    // Names and types are lowered because the two catalogues may differ in case, and the
    // comparisons that follow are against lower-case text.
    while (q && q->next())
        types.insert(q->value(0).toString().toLower(), q->value(1).toString().toLower());
    return types;
}

// The values of one column by row id, as BoundReadBack writes them.
QHash<int, QString> BoundValues(TkrDbSession &session, const QString &table, const QString &readBack)
{
    // The result has an entry for every row of the table, mostly nulls from rows that fill another
    // column. The caller picks the ids that belong to this column.
    QHash<int, QString> values;
    auto q = session.open(u"SELECT id, %1 FROM %2"_s.arg(readBack, table));
    EXPECT_TRUE(q) << readBack.toStdString() << ": " << session.lastError().text.toStdString();
    // The marker keeps a null apart from an empty string, which is a real value here: the empty
    // SET is one of the bounds.
    while (q && q->next())
        values.insert(q->value(0).toInt(), q->isNull(1) ? u"<null>"_s : q->value(1).toString());
    return values;
}

// Two texts of one value the same: numbers without the zeros a scale adds,
// times without an empty fraction, floating numbers as the narrower type holds
// them, JSON documents as documents.
bool SameBoundValue(const QString &a, const QString &b, const QString &typeA, const QString &typeB)
{
    if (a == b)
        return true;
    const auto isFloat = [](const QString &t) {
        return t == u"real" || t == u"double precision" || t == u"float" || t == u"double";
    };
    // One floating side is enough for a numeric comparison, since the servers write the same
    // number differently, with or without an exponent for example.
    if (isFloat(typeA) || isFloat(typeB)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        // A text that is no number cannot equal one. Without this check both failed conversions
        // would give 0 and count as the same.
        if (!okA || !okB)
            return false;
        // With a single-precision side the other is narrowed too: 0.1 and 0.10000000149011612
        // differ as doubles but are the same float.
        if (typeA == u"real" || typeA == u"float" || typeB == u"real" || typeB == u"float")
            return float(x) == float(y);
        return x == y;
    }
    // The point is required, so that 100 is left alone and not cut down to 1.
    static const QRegularExpression decimal(u"^-?\\d+\\.\\d*$"_s);
    // Anchored at the end but not at the start, so it fits a bare time as well as a date with a
    // time.
    static const QRegularExpression fraction(u"(\\d\\d:\\d\\d:\\d\\d)\\.(\\d*)$"_s);
    const auto plain = [](QString s) -> QString {
        if (decimal.match(s).hasMatch()) {
            // 1.50 becomes 1.5. 2.00 first becomes 2. and then loses the point below.
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
            return s;
        }
        if (const QRegularExpressionMatch m = fraction.match(s); m.hasMatch()) {
            QString f = m.captured(2);
            while (f.endsWith(u'0'))
                f.chop(1);
            // What stands before the time, such as the date, is put back: 2038-01-19
            // 03:14:07.500000 ends as 2038-01-19 03:14:07.5, and an all-zero fraction disappears
            // together with its point.
            return s.left(m.capturedStart(0)) + m.captured(1) + (f.isEmpty() ? QString() : u'.' + f);
        }
        return s;
    };
    if (plain(a) == plain(b))
        return true;
    if (typeA.startsWith(u"json") || typeB.startsWith(u"json") || typeA.endsWith(u"text")) {
        const QJsonDocument x = QJsonDocument::fromJson(a.toUtf8()), y = QJsonDocument::fromJson(b.toUtf8());
        // A text that does not parse gives a null document. The test for it keeps two unparsable
        // texts from passing as equal.
        return !x.isNull() && x == y;
    }
    return false;
}

// The order of the entries sets the row ids in Carry: -128 is row 1, 127 is row 2 and the unsigned
// 0 is row 3. The times beyond a day and the text with a zero character are marked refused because
// PostgreSQL's time and text types cannot hold them.
const std::vector<TBoundColumn> &MariaDBBounds()
{
    // Backslashes pass two readers, C++ and MariaDB: "'a\\\\'" is 'a\\' in the statement and a
    // single backslash after the a in the table. The list is static because Carry keeps pointers
    // to its elements.
    static const std::vector<TBoundColumn> columns = {
        {"t_tiny", "TINYINT", {{"-128"}, {"127"}}},
        {"t_tiny_u", "TINYINT UNSIGNED", {{"0"}, {"255"}}},
        {"t_small", "SMALLINT", {{"-32768"}, {"32767"}}},
        {"t_small_u", "SMALLINT UNSIGNED", {{"65535"}}},
        {"t_medium", "MEDIUMINT", {{"-8388608"}, {"8388607"}}},
        {"t_medium_u", "MEDIUMINT UNSIGNED", {{"16777215"}}},
        {"t_int", "INT", {{"-2147483648"}, {"2147483647"}}},
        {"t_int_u", "INT UNSIGNED", {{"4294967295"}}},
        {"t_big", "BIGINT", {{"-9223372036854775808"}, {"9223372036854775807"}}},
        {"t_big_u", "BIGINT UNSIGNED", {{"18446744073709551615"}}},
        {"t_dec", "DECIMAL(10,2)", {{"-99999999.99"}, {"0.01"}}},
        {"t_dec_u", "DECIMAL(65,30) UNSIGNED", {{"99999999999999999999999999999999999.999999999999999999999999999999"}}},
        {"t_float", "FLOAT", {{"-3.40282e38"}, {"1.17549e-38"}}},
        {"t_double", "DOUBLE", {{"-1.7976931348623157e308"}, {"2.2250738585072014e-308"}}},
        {"t_bit", "BIT(8)", {{"b'11111111'"}, {"b'0'"}}},
        {"t_bool", "BOOLEAN", {{"0"}, {"1"}}},
        {"t_date", "DATE", {{"'1000-01-01'"}, {"'9999-12-31'"}}},
        {"t_datetime", "DATETIME(6)", {{"'1000-01-01 00:00:00.000000'"}, {"'9999-12-31 23:59:59.999999'"}}},
        {"t_timestamp", "TIMESTAMP(6) NULL", {{"'1970-01-01 00:00:01.000000'"}, {"'2038-01-19 03:14:07.999999'"}}},
        {"t_time", "TIME", {{"'00:00:00'"}, {"'23:59:59'"}, {"'-838:59:59'", true}, {"'838:59:59'", true}}},
        {"t_year", "YEAR", {{"1901"}, {"2155"}}},
        {"t_char", "CHAR(10)", {{"'漢字かなカナ＿１２３'"}}},
        {"t_varchar", "VARCHAR(200)", {{"'x\\\\y''z\"'"}, {"REPEAT('漢', 200)"}}},
        {"t_binary", "BINARY(4)", {{"0x00000000"}, {"0xFFFFFFFF"}}},
        {"t_varbinary", "VARBINARY(300)", {{"REPEAT(0xFF00, 150)"}}},
        {"t_blob", "BLOB", {{"REPEAT(0x00FF, 32767)"}}},
        {"t_text", "TEXT", {{"REPEAT('a', 65535)"}, {"CONCAT('a', CHAR(0), 'b')", true}}},
        {"t_mediumtext", "MEDIUMTEXT", {{"REPEAT('b', 100000)"}}},
        {"t_longtext", "LONGTEXT", {{"'\\\\'"}}},
        {"t_enum", "ENUM('G','PG','it''s','a\\\\')", {{"'it''s'"}, {"'a\\\\'"}}},
        {"t_set", "SET('Trailers','Commentaries','a\\\\','Deleted Scenes')",
         {{"''"}, {"'Trailers'"}, {"'Trailers,Deleted Scenes'"}, {"'Trailers,Commentaries,a\\\\,Deleted Scenes'"}}},
        {"t_json", "JSON", {{"'{\"a\": [1, 2.5, null, \"\\\\u00e9\"]}'"}}},
        {"t_uuid", "UUID", {{"'00000000-0000-0000-0000-000000000000'"}, {"'ffffffff-ffff-ffff-ffff-ffffffffffff'"}}},
    };
    return columns;
}

// NaN and the infinities are refused because MariaDB has no such values, and the 70000-character
// texts because a TEXT column ends at 65535 bytes. The texts of exactly 65535 characters sit on
// that limit and must arrive.
const std::vector<TBoundColumn> &PostgreSQLBounds()
{
    // PostgreSQL takes a backslash in a plain literal as itself, so C++ is the one reader that
    // halves them: "'\\'" stores a single backslash, where the MariaDB list needs four.
    static const std::vector<TBoundColumn> columns = {
        {"t_small", "smallint", {{"-32768"}, {"32767"}}},
        {"t_int", "integer", {{"-2147483648"}, {"2147483647"}}},
        {"t_big", "bigint", {{"-9223372036854775808"}, {"9223372036854775807"}}},
        {"t_num", "numeric", {{"12345678901234567890.123456789"}, {"1.5"}, {"1e40", true}, {"'NaN'", true}}},
        {"t_num_ps", "numeric(12,3)", {{"-999999999.999"}}},
        {"t_real", "real", {{"3.4028235e38"}, {"1.1754944e-38"}, {"'Infinity'", true}}},
        {"t_double", "double precision", {{"-1.7976931348623157e308"}, {"2.2250738585072014e-308"}, {"'NaN'", true}}},
        {"t_bool", "boolean", {{"true"}, {"false"}}},
        {"t_char", "char(5)", {{"'漢字かなカ'"}}},
        {"t_varchar", "varchar(40)", {{"'x\\y''z\"'"}}},
        {"t_varchar_free", "varchar", {{"repeat('v', 65535)"}, {"repeat('v', 70000)", true}}},
        {"t_text", "text", {{"'\\'"}, {"repeat('t', 65535)"}, {"repeat('t', 70000)", true}}},
        {"t_bytea", "bytea", {{"'\\x00ff'::bytea"}, {"decode(repeat('00ff', 32767), 'hex')"}}},
        {"t_date", "date", {{"'1000-01-01'"}, {"'9999-12-31'"}, {"'infinity'", true}}},
        {"t_time", "time(3)", {{"'00:00:00'"}, {"'23:59:59.999'"}}},
        {"t_ts", "timestamp(6)", {{"'1000-01-01 00:00:00'"}, {"'9999-12-31 23:59:59.999999'"}}},
        {"t_tstz", "timestamptz", {{"'2024-06-30 23:59:59.5+09'"}}},
        {"t_uuid", "uuid", {{"'ffffffff-ffff-ffff-ffff-ffffffffffff'"}}},
        {"t_json", "json", {{"'{\"a\": [1, 2.5, null]}'"}}},
        {"t_jsonb", "jsonb", {{"'{\"b\": {\"c\": \"\\u00e9\"}}'"}}},
        {"t_inet", "inet", {{"'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128'"}}},
        {"t_bit", "bit(3)", {{"B'101'"}}},
        {"t_ints", "integer[]", {{"'{1,-2147483648,NULL}'"}}},
        {"t_mood", "mood", {{"'a\\'"}, {"'it''s'"}}},
    };
    return columns;
}

} // namespace

// A table of every type on one server, filled with each type's boundary
// values (one value a row), converted to the other server as the
// model-properties dialog converts it and created there by that server's
// own client; the program's migration then carries each value exactly, or
// refuses its row, names it in the table's error file and counts it.
class TypeChangeBounds : public TypeChangeLive
{
protected:
    // Then runs on a session of the target database once the values are checked.
    void Carry(TkrDatabaseType from, const std::vector<TBoundColumn> &columns,
               const std::function<void(TkrQtSqlSession &)> &then = {})
    {
        const TkrDatabaseType to = from == dtPostgreSQL ? dtMySQL : dtPostgreSQL;
        TestDatabases &source = Server(from);
        TestDatabases &target = Server(to);
        const QString src = source.Create("tbsrc", from == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        const QString dst = target.Create("tbdst", to == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        TkrQtSqlSession in;
        ASSERT_TRUE(in.connect(source.ParamsFor(src))) << in.lastError().text.toStdString();
        // Strict mode makes MariaDB reject a literal that does not fit instead of clipping it, so
        // the source really holds the bounds. UTC keeps the earliest TIMESTAMP in range, and it
        // also applies when this session reads the values back further down.
        ASSERT_TRUE(in.execute(from == dtMySQL ? u"SET sql_mode = 'STRICT_ALL_TABLES', time_zone = '+00:00'"_s
                                               : u"SET TimeZone = 'UTC'"_s));
        // The type has to exist before the table, whose t_mood column is declared with it.
        if (from == dtPostgreSQL)
            ASSERT_TRUE(in.execute(u"CREATE TYPE mood AS ENUM ('sad', 'ok', 'a\\', 'it''s')"_s))
                << in.lastError().text.toStdString();
        // The columns carry no NOT NULL, since each INSERT fills the id and one other column.
        QStringList defs = {u"id INTEGER PRIMARY KEY"_s};
        for (const TBoundColumn &c : columns)
            defs << QString::fromUtf8(c.name) + u' ' + QString::fromUtf8(c.type);
        ASSERT_TRUE(in.execute(u"CREATE TABLE vals (%1)"_s.arg(defs.join(u", "_s))))
            << in.lastError().text.toStdString();
        // Points into the caller's list, which therefore has to outlive the call.
        struct Row
        {
            const TBoundColumn *column;
            const TBoundValue *value;
        };
        QHash<int, Row> rows;
        int id = 0;
        for (const TBoundColumn &c : columns) {
            for (const TBoundValue &v : c.values) {
                ++id;
                // The three-argument form of arg replaces all its markers in one pass, so a
                // literal that holds a percent sign and a digit is not filled in by a later
                // argument.
                ASSERT_TRUE(in.execute(u"INSERT INTO vals (id, %1) VALUES (%2, %3)"_s.arg(
                    QString::fromUtf8(c.name), QString::number(id), QString::fromUtf8(v.literal))))
                    << c.name << " " << v.literal << ": " << in.lastError().text.toStdString();
                rows.insert(id, {&c, &v});
            }
        }

        // The model read from the source, converted, and its DDL run on the target.
        const std::unique_ptr<TkrDbModule> module = NewLiveModule(from);
        module->Connect(source.ParamsFor(src));
        auto model = NewModel(from);
        // Read after the rows are in, although the model needs just the table's definition. The
        // rows themselves travel later through RunMigration.
        ReadSchema(*module, *model, LiveSchema(from, src));
        module->Disconnect();
        model->DBOption.DBType = to;
        model->ClearDBOption();
        // In the dialog's order: the types first, then what only the old target reads.
        QString said = ConvertModelForType(*model, from, true, true);
        said += FinishTypeChange(*model, from);
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        QStringList script;
        MakeForwardSQL(*model, sel, script);
        QTemporaryDir dir;
        const QString file = WriteScriptFile(dir.path(), script);
        const QString error = to == dtMySQL ? target.RunMyFile(dst, file) : target.RunPgFile(dst, file);
        // Fatal, because without the table on the target every later check would fail for the same
        // reason.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << script.join(u'\n').toStdString();

        // Points at the converted entity, which the model owns, so model has to live until the
        // migration is over.
        TkrEntityInstance *vals = nullptr;
        for (TkrEntityInstance *e : model->Entities())
            if (e->PhysicalName() == u"vals")
                vals = e;
        ASSERT_TRUE(vals);
        // The sessions as a user's.
        TkrQtSqlSession reading, writing;
        // Unlike the sessions in and out, these two get no time zone or SQL mode from the test, so
        // the migration has to keep instants and refuse values under whatever it finds or sets
        // itself.
        ASSERT_TRUE(reading.connect(source.ParamsFor(src)));
        ASSERT_TRUE(writing.connect(target.ParamsFor(dst)));
        // The job holds bare pointers to the model and to both sessions, and all three are
        // declared before it and outlive the run.
        TkrMigJob job;
        job.Model = model.get();
        job.FromType = from;
        job.ToType = to;
        job.From = &reading;
        job.To = &writing;
        job.UserTo = target.db.user;
        job.DBNameTo = dst;
        job.Tables = {{vals, LiveSchema(from, src), u"vals"_s}};
        // Below the temporary directory, so the logs vanish with dir. They are read back before
        // this function ends.
        job.LogRoot = dir.filePath(u"Logs"_s);
        job.CommitCount = 5;
        QStringList memo;
        TkrMigHooks hooks;
        // Writes into memo by reference. The lines are shown just when a check fails, together
        // with the conversion's texts.
        hooks.Log = [&memo](const QString &l) { memo << l; };
        const TkrMigResult r = RunMigration(job, hooks);
        const std::string log = memo.join(u'\n').toStdString() + "\n--- said:\n" + said.toStdString();

        // What arrived, against what the source holds.
        TkrQtSqlSession out;
        // A new session, opened after the migration, sees what was committed and not what the
        // writing session may still hold open.
        ASSERT_TRUE(out.connect(target.ParamsFor(dst)));
        ASSERT_TRUE(out.execute(to == dtMySQL ? u"SET time_zone = '+00:00'"_s : u"SET TimeZone = 'UTC'"_s));
        // The types come from the catalogues and not from the lists, because a column may have
        // another type on the target, and BoundReadBack needs the one that is really there.
        const QHash<QString, QString> fromTypes = BoundColumnTypes(in, from, src, u"vals"_s);
        const QHash<QString, QString> toTypes = BoundColumnTypes(out, to, dst, u"vals"_s);
        QSet<int> arrived;
        {
            auto q = out.open(u"SELECT id FROM vals"_s);
            while (q && q->next())
                arrived.insert(q->value(0).toInt());
        }
        // Gathers the ids marked refused. Its size is later the expected count, and its members
        // are looked up in the error file.
        QList<int> refused;
        for (const TBoundColumn &c : columns) {
            const QString name = QString::fromUtf8(c.name);
            const QString ft = fromTypes.value(name), tt = toTypes.value(name);
            const QHash<int, QString> was = BoundValues(in, u"vals"_s, BoundReadBack(from, name, ft));
            const QHash<int, QString> got = BoundValues(out, u"vals"_s, BoundReadBack(to, name, tt));
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                // The rows hold pointers to the very elements this loop walks, so comparing
                // addresses is enough to find the ones of this column.
                if (it->column != &c)
                    continue;
                const int row = it.key();
                // The whole row has to be missing. A 70000-character text cut to 65535 and stored
                // would be caught here.
                if (it->value->refused) {
                    refused << row;
                    EXPECT_FALSE(arrived.contains(row)) << name.toStdString() << " = " << it->value->literal
                                                        << " arrived as " << got.value(row).toStdString();
                    continue;
                }
                if (!arrived.contains(row)) {
                    ADD_FAILURE() << name.toStdString() << " = " << it->value->literal << " did not arrive\n" << log;
                    continue;
                }
                // The source comes first in both pairs, since SameBoundValue looks at the first
                // type alone for its text case.
                EXPECT_TRUE(SameBoundValue(was.value(row), got.value(row), ft, tt))
                    << name.toStdString() << " " << ft.toStdString() << " -> " << tt.toStdString() << ": "
                    << was.value(row).left(80).toStdString() << " arrived as "
                    << got.value(row).left(80).toStdString();
            }
        }
        // Every refused row is counted and named in the table's error file.
        EXPECT_EQ(r.RowsRefused, refused.size()) << log;
        // Together with the count above this covers the whole table, so a refused row must not
        // take its accepted neighbours with it.
        EXPECT_EQ(r.RowsWritten, rows.size() - refused.size()) << log;
        EXPECT_FALSE(r.Clean() && !refused.isEmpty());
        // The MariaDB list marks three values as refused, so its closing text has to contain 拒否 3
        // 件.
        if (!refused.isEmpty())
            EXPECT_TRUE(r.FinalText.contains(u"拒否 %1 件"_s.arg(refused.size()))) << r.FinalText.toStdString();
        // The folder is named after the target's schema and table, and has to be built by the same
        // function the migration uses.
        const QDir logs(QDir(job.LogRoot).filePath(MigLogFolderName(LiveSchema(to, dst), u"vals"_s)));
        QString recs;
        // There may be more than one error file, so their texts are joined before the search.
        for (const QString &f : logs.entryList({u"errRecs*.txt"_s}, QDir::Files)) {
            QFile text(logs.filePath(f));
            if (text.open(QIODevice::ReadOnly))
                recs += QString::fromUtf8(text.readAll());
        }
        // The blank before the id and the comma after it keep row 4 from being found in the record
        // of row 42 or 14.
        for (const int row : std::as_const(refused))
            EXPECT_TRUE(recs.contains(QRegularExpression(u"ERR\\d+: %1,"_s.arg(row)))) << row << " in\n"
                                                                                       << recs.left(2000).toStdString();
        // An empty std::function counts as false, so a caller that leaves the argument out ends
        // here.
        if (then)
            then(out);
    }
};

TEST_F(TypeChangeBounds, MariaDBValuesArriveInTheConvertedPostgreSQLTable)
{
    // The SET's check takes each value MariaDB stores (its values arrived
    // above) and no other.
    Carry(dtMySQL, MariaDBBounds(), [](TkrQtSqlSession &out) {
        // Wrong order, a repeated member, stray commas, an unknown word, another case and a
        // doubled backslash. Id 1000 lies above the ids Carry gave out, so the primary key is not
        // what refuses these.
        for (const QString &v : {u"Commentaries,Trailers"_s, u"Trailers,Trailers"_s, u"Trailers,"_s, u",Trailers"_s,
                                 u"x"_s, u"trailers"_s, u"a\\\\"_s, u"Trailers,,Commentaries"_s})
            EXPECT_FALSE(out.execute(u"INSERT INTO vals (id, t_set) VALUES (1000, '%1')"_s.arg(v)))
                << v.toStdString() << " was taken";
        for (const QString &v : {u"Commentaries"_s, u"a\\"_s, u"Commentaries,a\\"_s}) {
            EXPECT_TRUE(out.execute(u"INSERT INTO vals (id, t_set) VALUES (1000, '%1')"_s.arg(v)))
                << v.toStdString() << ": " << out.lastError().text.toStdString();
            // The next value uses the same id and would otherwise fail on the primary key instead
            // of showing what the check does.
            out.execute(u"DELETE FROM vals WHERE id = 1000"_s);
        }
    });
}

TEST_F(TypeChangeBounds, PostgreSQLValuesArriveInTheConvertedMariaDBTable)
{
    Carry(dtPostgreSQL, PostgreSQLBounds());
}

namespace {

// The rows of a query, each as its values joined by "|", sorted; numbers
// without the zeros a scale adds.
QStringList ViewRows(TkrDbSession &session, const QString &sql)
{
    // The middle group takes as few digits as it can and leaves the zeros to the tail: 4.990
    // becomes 4.99 and 3.000 becomes 3. A number without a point does not match and keeps its
    // zeros.
    static const QRegularExpression zeros(u"^(-?\\d+)\\.(\\d*?)0*$"_s);
    QStringList rows;
    auto q = session.open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    while (q && q->next()) {
        QStringList values;
        for (int i = 0; i < q->fieldCount(); ++i) {
            // Trimming keeps blanks that pad a fixed-length column from counting as a difference.
            QString v = q->isNull(i) ? u"<null>"_s : q->value(i).toString().trimmed();
            if (const QRegularExpressionMatch m = zeros.match(v); m.hasMatch())
                v = m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + u'.' + m.captured(2);
            values << v;
        }
        rows << values.join(u'|');
    }
    // The queries name no order, so the two servers may answer the same rows in different
    // sequences.
    rows.sort();
    return rows;
}

} // namespace

// The published PostgreSQL sample's kinds: a domain, an enum, arrays, a
// full-text vector, a partitioned table, functions, triggers and views
// read from the server. Converted to MariaDB, its DDL runs under the mariadb
// client without --force, and the views show the same rows of the same data.
TEST_F(TypeChangeLive, PostgreSQLPagilaKindsRunOnMariaDBWithTheirViews)
{
    const QString said = ReadConvertAndRun(dtPostgreSQL, u"pagilalike/postgresql.sql"_s);
    for (const QString &named : {u"ファンクション last_updated"_s, u"ファンクション inventory_held_by_customer"_s,
                                 u"CREATE DOMAIN"_s, u"CREATE TYPE"_s,
                                 u"film_fulltext_idx"_s})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in\n" << said.toStdString();
    // A view named in the conversion's texts would mean that it was not simply carried over, and
    // the comparison below relies on all three.
    EXPECT_FALSE(said.contains(u"ビュー "_s)) << said.toStdString();
    // The doubled tilde is the operator PostgreSQL writes for LIKE when it prints a stored view,
    // and MariaDB does not know it.
    for (const QString &gone : {u"::"_s, u"~~"_s, u"plpgsql"_s, u"tsvector_update_trigger"_s})
        EXPECT_FALSE(lastScript.contains(gone)) << gone.toStdString();

    // The same rows on both servers, then each view's rows compared.
    const QStringList data = {
        u"INSERT INTO language (language_id, name) VALUES (1, 'English'), (2, 'Japanese')"_s,
        u"INSERT INTO film (film_id, title, description, release_year, language_id, rating, fulltext, "
        u"special_features) VALUES (1, 'Alpha', 'it''s', 2006, 1, 'NC-17', '', '{Trailers}'), "
        u"(2, '100%', NULL, 1901, 2, 'G', '', NULL), (3, 'Gamma', 'x', 2155, 1, 'R', '', NULL), "
        u"(4, 'Delta', 'y', NULL, 2, NULL, '', NULL)"_s,
        u"INSERT INTO customer (customer_id, first_name, last_name, email, activebool) VALUES "
        u"(1, 'Mary', 'Smith', 'm@x', true), (2, 'Sean', 'O''Hara', 's@x', true), (3, 'Ann', 'Lee', NULL, true), "
        u"(4, 'Bob', 'Ray', 'b@x', false)"_s,
        u"INSERT INTO rental (rental_id, rental_date, film_id, customer_id) VALUES "
        u"(1, '2022-01-10 10:00:00', 1, 1), (2, '2022-02-10 10:00:00', 2, 2), (3, '2022-01-11 10:00:00', 1, 2)"_s,
        u"INSERT INTO payment (payment_id, customer_id, rental_id, amount, payment_date) VALUES "
        u"(1, 1, 1, 2.99, '2022-01-10 10:00:00'), (2, 2, 2, 0.49, '2022-02-10 10:00:00'), "
        u"(3, 2, 3, 4.99, '2022-01-11 10:00:00')"_s,
    };
    TkrQtSqlSession source, target;
    ASSERT_TRUE(source.connect(pg.ParamsFor(lastSource))) << source.lastError().text.toStdString();
    ASSERT_TRUE(target.connect(my.ParamsFor(lastTarget))) << target.lastError().text.toStdString();
    // Both sessions work in UTC, so the zone-less times in the data mean the same instant on
    // either server and the views cannot differ by an offset.
    ASSERT_TRUE(source.execute(u"SET TimeZone = 'UTC'"_s));
    ASSERT_TRUE(target.execute(u"SET time_zone = '+00:00'"_s));
    // The statements run in list order: languages before films, films and customers before
    // rentals, rentals before payments. A row's references are thus in place when it is inserted.
    for (const QString &sql : data) {
        EXPECT_TRUE(source.execute(sql)) << sql.toStdString() << ": " << source.lastError().text.toStdString();
        // A word MariaDB keeps for itself, quoted as the converted DDL quotes it.
        const QString mine = QString(sql).replace(u" fulltext,"_s, u" `fulltext`,"_s);
        EXPECT_TRUE(target.execute(mine)) << target.lastError().text.toStdString() << "\n" << mine.toStdString();
    }
    for (const QString &view : {u"film_list"_s, u"sales_by_film"_s, u"active_customers"_s}) {
        const QString sql = u"SELECT * FROM "_s + view;
        const QStringList want = ViewRows(source, sql);
        // Two empty results would compare as equal, so the source has to show rows before the
        // comparison means anything.
        EXPECT_FALSE(want.isEmpty()) << view.toStdString();
        // PostgreSQL's rows are the expected ones. Values are joined by position, so a view whose
        // columns come in another order fails too.
        EXPECT_EQ(ViewRows(target, sql), want) << view.toStdString();
    }
}
