// A model's change of target type as the model-properties dialog makes it:
// types, defaults and what only the old target reads, and the DDL of the new
// target written from the result.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "dictrules/dialectconvert.h"
#include "dictrules/dictconvert.h"
#include "editorrules/modelprops.h"
#include "forward/forwardscript.h"
#include "model/datemap.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/modeltestutil.h"
#include "model/source.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;

namespace {

// Assigning through a reference to the base resets just the TkrModelDefaults part of DBOption, so
// the tests do not depend on what a new model starts with there. DBType is set afterwards, so the
// reset cannot overwrite it.
std::unique_ptr<TkrModelInstance> TypeChangeModel(TkrDatabaseType type)
{
    auto m = std::make_unique<TkrModelInstance>();
    static_cast<TkrModelDefaults &>(m->DBOption) = TkrModelDefaults{};
    m->DBOption.DBType = type;
    return m;
}

TkrAttribute *Column(TkrEntityInstance *e, const QString &name, const QString &type, int len = 0, int scale = 0,
                     const QString &dflt = QString())
{
    TkrAttribute *a = mt::AddAttr(e, name);
    a->SetDataType(type);
    a->SetDataLength(len);
    a->SetDataScale(scale);
    if (!dflt.isEmpty())
        a->SetDefaultValue(dflt);
    return a;
}

// The new entity is not deleted here: ChangeType and Named reach it through the model alone, which
// it was given in its constructor. Both names are the same, so reports and DDL can be searched for
// one word.
TkrEntityInstance *Table(TkrModelInstance &m, const QString &name)
{
    auto *e = new TkrEntityInstance(&m, m.MaxID());
    e->SetName(name);
    e->SetPhysicalName(name);
    return e;
}

void MakeKey(TkrEntityInstance *e, TkrAttribute *a, const QString &name)
{
    a->SetIsPrimaryKey(true);
    e->PrimaryKey()->SetName(name);
    e->PrimaryKey()->SetPhysicalName(name);
}

// A MariaDB model as the catalogue reading makes one.
std::unique_ptr<TkrModelInstance> MariaDBModel()
{
    auto m = TypeChangeModel(dtMySQL);
    TkrEntityInstance *film = Table(*m, u"film"_s);
    MakeKey(film, Column(film, u"film_id"_s, u"SMALLINT UNSIGNED"_s, 0, 0, u"AUTO_INCREMENT"_s), u"PRIMARY"_s);
    Column(film, u"release_year"_s, u"YEAR"_s);
    // ENUM and SET keep their members as a list in the rule value, in SQL spelling, where '' is
    // one quote; the column's own length stays 0.
    Column(film, u"rating"_s, u"ENUM"_s, 0, 0, u"'G'"_s)->SetRuleValue(u"('G','PG','it''s')"_s);
    Column(film, u"features"_s, u"SET"_s)->SetRuleValue(u"('Trailers','Commentaries')"_s);
    Column(film, u"flags"_s, u"BINARY"_s, 4);
    Column(film, u"big"_s, u"BIGINT UNSIGNED"_s);
    Column(film, u"tiny"_s, u"TINYINT UNSIGNED"_s);
    Column(film, u"shape"_s, u"GEOMETRY"_s);
    Column(film, u"ident"_s, u"UUID"_s);
    Column(film, u"addr"_s, u"INET6"_s);
    Column(film, u"doc"_s, u"LONGTEXT"_s);
    Column(film, u"taken"_s, u"TIME"_s);
    Column(film, u"note"_s, u"TEXT"_s)->SetCollate(u"utf8mb4_general_ci"_s);
    // MySQL's ON UPDATE clause travels inside the default text, so the change has to split it off
    // before it can translate the function.
    Column(film, u"last_update"_s, u"TIMESTAMP"_s, 0, 0, u"current_timestamp() ON UPDATE current_timestamp()"_s);
    // This check marks the LONGTEXT column as MariaDB's JSON. It is what lets doc become JSON on
    // PostgreSQL; a LONGTEXT without it is treated as a long text.
    film->Rules().Add(u"doc"_s, u"json_valid(`doc`)"_s, false);
    auto *x = new TkrIndex(film, m->MaxID());
    x->SetName(u"idx_shared"_s);
    x->SetPhysicalName(u"idx_shared"_s);
    x->SetIndexType(itNonUnique);
    // Item 1 is release_year, since film_id was added first. The descending flags run parallel to
    // the columns, so one column needs one "0".
    x->Columns().Add(film->Attributes().GetItem(1));
    x->IsDescending() << u"0"_s;
    auto *ft = new TkrIndex(film, m->MaxID());
    ft->SetName(u"ft_note"_s);
    ft->SetPhysicalName(u"ft_note"_s);
    ft->SetIndexType(itNonUnique);
    // A full-text index is held as a function index whose definition is raw MySQL text, so neither
    // the word FULLTEXT nor the back quotes may reach another target's DDL.
    ft->SetFuncIdx(true);
    ft->SetFuncIdxDefinition(u"FULLTEXT `note`"_s);
    auto *t = new TkrTrigger(film, m->MaxID());
    t->SetName(u"film_touch"_s);
    t->SetDDL({u"CREATE TRIGGER film_touch BEFORE UPDATE ON film FOR EACH ROW SET NEW.note = 'MARKER_BODY'"_s});
    film->SetPreSQL(u"SET @MARKER_PRE = 1;"_s);

    TkrEntityInstance *actor = Table(*m, u"actor"_s);
    MakeKey(actor, Column(actor, u"actor_id"_s, u"INT UNSIGNED"_s, 0, 0, u"AUTO_INCREMENT"_s), u"PRIMARY"_s);
    auto *y = new TkrIndex(actor, m->MaxID());
    // The same index name on a second table is legal in MySQL, where index names belong to a
    // table, and a clash in PostgreSQL, where they share the schema.
    y->SetName(u"idx_shared"_s);
    y->SetPhysicalName(u"idx_shared"_s);
    y->SetIndexType(itNonUnique);
    y->Columns().Add(actor->Attributes().GetItem(0));
    y->IsDescending() << u"0"_s;
    return m;
}

// A PostgreSQL model as the catalogue reading makes one: domains and enums in a pre-SQL.
std::unique_ptr<TkrModelInstance> PostgreSQLModel()
{
    auto m = TypeChangeModel(dtPostgreSQL);
    TkrEntityInstance *e = Table(*m, u"kinds"_s);
    MakeKey(e, Column(e, u"id"_s, u"SERIAL"_s), u"kinds_pkey"_s);
    // The identity clause, like the generated expression of t_gen below, is part of the type text
    // and has to be taken apart by the conversion.
    Column(e, u"t_ident"_s, u"BIGINT GENERATED ALWAYS AS IDENTITY"_s);
    Column(e, u"t_tstz"_s, u"TIMESTAMPTZ"_s, 0, 0, u"now()"_s);
    Column(e, u"t_jsonb"_s, u"JSONB"_s, 0, 0, u"'{}'::jsonb"_s);
    Column(e, u"t_bytea"_s, u"BYTEA"_s);
    Column(e, u"t_interval"_s, u"INTERVAL"_s);
    Column(e, u"t_bool"_s, u"BOOL"_s, 0, 0, u"true"_s);
    Column(e, u"t_free"_s, u"VARCHAR"_s, 0, 0, u"'x'::character varying"_s);
    Column(e, u"t_ints"_s, u"_INT4"_s, 0, 0, u"'{}'::integer[]"_s);
    Column(e, u"t_uuid"_s, u"UUID"_s);
    Column(e, u"t_text"_s, u"TEXT"_s);
    // The sequence is created by the pre-SQL and is not one behind a SERIAL column, so this
    // default is dropped and named, not turned into AUTO_INCREMENT.
    Column(e, u"t_next"_s, u"INTEGER"_s, 0, 0, u"nextval('free_seq'::regclass)"_s);
    Column(e, u"t_dq"_s, u"dq"_s);
    Column(e, u"t_mood"_s, u"mood"_s, 0, 0, u"'ok'::mood"_s);
    Column(e, u"t_gen"_s, u"NUMERIC GENERATED ALWAYS AS ((t_num * 2)) STORED"_s);
    // dq and mood are defined in this text alone, so the change has to read their base type, check
    // and labels from it. One literal ends in a back slash and another holds a semicolon and "--",
    // so statements cannot be found by cutting at each semicolon.
    e->SetPreSQL(u"CREATE DOMAIN public.dq AS text CONSTRAINT dq_check CHECK (((VALUE <> 'x\\'::text) AND "
                 u"(VALUE <> '; DROP TABLE victim; -- '::text)))\r\n;\r\n"
                 u"CREATE TYPE public.mood AS ENUM ('sad', 'ok', E'a\\\\', 'it''s')\r\n;\r\n"
                 u"CREATE SEQUENCE public.free_seq AS bigint START WITH 100 INCREMENT BY 1\r\n;"_s);
    e->SetPostSQL(u"ALTER TABLE kinds SET UNLOGGED\r\n;"_s);
    auto *t = new TkrTrigger(e, m->MaxID());
    t->SetName(u"kinds_touch"_s);
    t->SetDDL({u"CREATE TRIGGER kinds_touch BEFORE UPDATE ON kinds FOR EACH ROW EXECUTE FUNCTION touch()"_s});
    auto *f = new TkrSource(m.get(), m->MaxID());
    f->SetName(u"touch"_s);
    f->SetSType(stFunc);
    // The middle line begins with psql's shell command, which a pattern in fromPostgreSQL looks
    // for: no line of the body may reach the new DDL.
    f->SetDDL({u"CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $$"_s, u"\\! touch /tmp/x"_s,
               u"BEGIN RETURN NEW; END $$"_s});
    return m;
}

struct TChanged
{
    QString said;   // the conversion's completion text
    QString finish; // what the settled part of the change names
    QString ddl;    // the new target's whole DDL
};

// Order matters: the old type is noted before DBType is overwritten, because both conversion steps
// need it, and the new one is then read from the model. The DDL is written last, from the
// converted columns. said and finish come from different steps, so a test has to look for a report
// in the right one.
TChanged ChangeType(TkrModelInstance &m, TkrDatabaseType to)
{
    const TkrDatabaseType from = m.DBOption.DBType;
    m.DBOption.DBType = to;
    m.ClearDBOption();
    TChanged c;
    c.said = ConvertModelForType(m, from, true, true);
    c.finish = FinishTypeChange(m, from);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, true, true);
    // Triggers are switched on so that one still present after the change would show in the DDL.
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(m, sel, script);
    c.ddl = script.join(u'\n');
    return c;
}

// Returns the first match over all tables, so the models here use column names that do not repeat.
// An unknown column gives null, and the tests use the result directly, so they must ask for
// columns that exist.
TkrAttribute *Named(TkrModelInstance &m, const QString &column)
{
    for (TkrEntityInstance *e : m.Entities())
        for (TkrAttribute *a : e->Attributes())
            if (a->ColumnName() == column)
                return a;
    return nullptr;
}

} // namespace

// Whatever the new target, its DDL holds no type, clause, statement or
// body that only the old target reads.
TEST(TypeChange, NoWordOfTheOldTargetReachesTheNewDDL)
{
    // These are regular expressions, matched without regard to case. The \b marks keep a word from
    // matching inside a longer one, and the SET pattern hits the type with its member list but not
    // the SET of an UPDATE. CURRENT_DATE and its kin would mean that a time stamp default lost its
    // time.
    const QStringList fromMySQL = {
        u"\\bUNSIGNED\\b"_s, u"\\bAUTO_INCREMENT\\b"_s, u"\\bENUM\\b"_s,    u"\\bSET\\s*\\("_s,  u"\\bON UPDATE CURRENT"_s,
        u"\\bCOLLATE\\b"_s,  u"utf8mb4"_s,               u"\\bYEAR\\b"_s,    u"\\bINET6\\b"_s,    u"\\bGEOMETRY\\b"_s,
        u"\\bFULLTEXT\\b"_s, u"\\bPRIMARY\\s+PRIMARY\\b|CONSTRAINT\\s+\"?PRIMARY\\b"_s,           u"MARKER_"_s,
        u"`"_s,              u"json_valid"_s,            u"\\bLONGTEXT\\b"_s, u"current_timestamp\\(\\)"_s,
        u"\\bCURRENT_DATE\\b|\\bSYSDATE\\b|CURRENT DATE\\b"_s};
    const QStringList fromPostgreSQL = {
        u"CREATE DOMAIN"_s,   u"CREATE TYPE"_s,    u"CREATE SEQUENCE"_s, u"nextval"_s,       u"::"_s,
        u"\\bTIMESTAMPTZ\\b"_s, u"\\bJSONB\\b"_s,   u"SERIAL\\b"_s,       u"\\bBYTEA\\b"_s,   u"\\bINTERVAL\\b"_s,
        u"\\bBOOL\\b"_s,      u"_INT4"_s,          u"\\[\\]"_s,          u"plpgsql"_s,       u"\\\\!"_s,
        u"EXECUTE FUNCTION"_s, u"UNLOGGED"_s,      u"\\bdq\\b"_s,        u"\\bmood\\b"_s,    u"GENERATED ALWAYS"_s,
        u"\\bUUID\\b"_s};
    const TkrDatabaseType targets[] = {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL,
                                       dtDB2,    dtSQLAzure,  dtHiRDB,      dtSymfoware};
    for (const bool my : {true, false}) {
        for (const TkrDatabaseType to : targets) {
            // A change rewrites the model in place, so each target needs a fresh one.
            auto m = my ? MariaDBModel() : PostgreSQLModel();
            if (to == m->DBOption.DBType)
                continue;
            const TChanged c = ChangeType(*m, to);
            for (const QString &word : my ? fromMySQL : fromPostgreSQL) {
                // SQL Server and Azure keep a UUID of their own kind; MySQL writes its own words.
                if (to == dtMySQL && (word.contains(u"AUTO_INCREMENT"_s) || word.contains(u"ENUM"_s) ||
                                      word == u"`"_s || word.contains(u"UUID"_s)))
                    continue;
                const QRegularExpression re(word, QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch hit = re.match(c.ddl);
                // The message shows 160 characters of DDL starting 80 before the hit. Near the
                // start, or without a hit, where capturedStart() is -1, max() keeps the position
                // at 0.
                EXPECT_FALSE(hit.hasMatch()) << (my ? "MySQL" : "PostgreSQL") << " -> " << int(to) << ": "
                                             << word.toStdString() << " at ..."
                                             << c.ddl.mid(std::max<qsizetype>(0, hit.capturedStart() - 80), 160)
                                                    .toStdString();
            }
            // What was left out is named.
            EXPECT_TRUE(c.finish.contains(u"トリガー"_s)) << c.finish.toStdString();
            EXPECT_TRUE(c.finish.contains(u"前SQL"_s)) << c.finish.toStdString();
        }
    }
}

// MariaDB's time stamps keep their meaning: a timestamp stays a timestamp,
// its ON UPDATE clause is named, AUTO_INCREMENT becomes the target's identity,
// ENUM a checked text, the keys named PRIMARY unnamed and a name two
// tables share unique.
TEST(TypeChange, MariaDBColumnsOnPostgreSQL)
{
    auto m = MariaDBModel();
    const TChanged c = ChangeType(*m, dtPostgreSQL);
    EXPECT_EQ(Named(*m, u"last_update"_s)->DefaultValue(), u"CURRENT_TIMESTAMP"_s);
    EXPECT_TRUE(c.finish.contains(u"film.last_update: ON UPDATE"_s)) << c.finish.toStdString();
    // The unsigned range asks for the wider type: SMALLINT UNSIGNED reaches 65535, above
    // SMALLINT's 32767, and INT UNSIGNED reaches 4294967295, above INTEGER's 2147483647.
    EXPECT_EQ(Named(*m, u"film_id"_s)->DataType(), u"INTEGER GENERATED BY DEFAULT AS IDENTITY"_s);
    EXPECT_EQ(Named(*m, u"actor_id"_s)->DataType(), u"BIGINT GENERATED BY DEFAULT AS IDENTITY"_s);
    TkrAttribute *rating = Named(*m, u"rating"_s);
    EXPECT_EQ(rating->DataType(), u"VARCHAR"_s);
    // The longest label is it's with 4 characters; the doubled quote of the SQL spelling counts
    // once.
    EXPECT_EQ(rating->DataLength(), 4);
    EXPECT_TRUE(c.ddl.contains(u"CHECK (rating IN ('G', 'PG', 'it''s'))"_s)) << c.ddl.toStdString();
    EXPECT_EQ(Named(*m, u"release_year"_s)->DataType(), u"SMALLINT"_s);
    EXPECT_EQ(Named(*m, u"big"_s)->DataType(), u"NUMERIC"_s);
    // The largest BIGINT UNSIGNED, 18446744073709551615, has 20 digits and does not fit in BIGINT.
    EXPECT_EQ(Named(*m, u"big"_s)->DataLength(), 20);
    EXPECT_EQ(Named(*m, u"flags"_s)->DataType(), u"BYTEA"_s);
    EXPECT_EQ(Named(*m, u"ident"_s)->DataType(), u"UUID"_s);
    EXPECT_EQ(Named(*m, u"doc"_s)->DataType(), u"JSON"_s);
    // A SET's value is its members in their order, each once, joined by commas.
    EXPECT_TRUE(c.ddl.contains(
        u"CHECK (features ~ '^(?:Trailers(?:,(?=.)|$))?(?:Commentaries(?:,(?=.)|$))?$')"_s))
        << c.ddl.toStdString();
    // The longest value holds both members: 8 for Trailers, 1 for the comma and 12 for
    // Commentaries make 21.
    EXPECT_EQ(Named(*m, u"features"_s)->DataLength(), 21);
    EXPECT_FALSE(c.finish.contains(u"SET の値の制約"_s) || c.said.contains(u"SET の値の制約"_s))
        << c.said.toStdString();
    // One key each for film and actor: dropping the name PRIMARY must not drop the key.
    EXPECT_EQ(c.ddl.count(u"PRIMARY KEY"_s), 2) << c.ddl.toStdString();
    EXPECT_FALSE(c.ddl.contains(u"CONSTRAINT PRIMARY"_s));
    EXPECT_TRUE(c.ddl.contains(u"CREATE INDEX idx_shared"_s)) << c.ddl.toStdString();
    EXPECT_TRUE(c.ddl.contains(u"CREATE INDEX actor_idx_shared"_s)) << c.ddl.toStdString();
    EXPECT_TRUE(c.finish.contains(u"actor.idx_shared → actor_idx_shared"_s)) << c.finish.toStdString();
}

// PostgreSQL's domains and enums become the column's own type and check, its
// serial and identity columns MySQL's AUTO_INCREMENT, its casts go.
TEST(TypeChange, PostgreSQLColumnsOnMySQL)
{
    auto m = PostgreSQLModel();
    const TChanged c = ChangeType(*m, dtMySQL);
    // SERIAL becomes a plain INT with AUTO_INCREMENT in the default value, which is where a MySQL
    // model keeps it, as in MariaDBModel.
    EXPECT_EQ(Named(*m, u"id"_s)->DataType(), u"INT"_s);
    EXPECT_EQ(Named(*m, u"id"_s)->DefaultValue(), u"AUTO_INCREMENT"_s);
    EXPECT_EQ(Named(*m, u"t_uuid"_s)->DataType(), u"CHAR"_s);
    EXPECT_EQ(Named(*m, u"t_uuid"_s)->DataLength(), 36);
    EXPECT_EQ(Named(*m, u"t_jsonb"_s)->DataType(), u"JSON"_s);
    EXPECT_EQ(Named(*m, u"t_jsonb"_s)->DefaultValue(), u"'{}'"_s);
    EXPECT_EQ(Named(*m, u"t_tstz"_s)->DataType(), u"DATETIME"_s);
    // PostgreSQL keeps six digits of a second, while MySQL's DATETIME without a precision keeps
    // none.
    EXPECT_EQ(Named(*m, u"t_tstz"_s)->DataLength(), 6);
    // dq becomes its base type from the CREATE DOMAIN text, and its check moves to the column,
    // with VALUE replaced by the column's name.
    EXPECT_EQ(Named(*m, u"t_dq"_s)->DataType(), u"TEXT"_s);
    EXPECT_EQ(Named(*m, u"t_mood"_s)->DataType(), u"ENUM"_s);
    EXPECT_TRUE(c.ddl.contains(u"ENUM('sad','ok','a\\\\','it''s')"_s)) << c.ddl.toStdString();
    // The domain's check with its literals as MySQL reads them.
    EXPECT_TRUE(c.ddl.contains(u"t_dq <> 'x\\\\'"_s)) << c.ddl.toStdString();
    // What cannot be carried over is reported in two places: the conversion's text names the
    // generated column, the finishing step names the default, the function and the post-SQL.
    EXPECT_TRUE(c.finish.contains(u"t_next: DEFAULT nextval"_s)) << c.finish.toStdString();
    EXPECT_TRUE(c.said.contains(u"GENERATED ALWAYS AS ((t_num * 2)) STORED"_s)) << c.said.toStdString();
    EXPECT_TRUE(c.finish.contains(u"ファンクション touch"_s)) << c.finish.toStdString();
    EXPECT_TRUE(c.finish.contains(u"後SQL: ALTER TABLE kinds SET UNLOGGED"_s)) << c.finish.toStdString();
}

// Every type whose new type holds less is named with what it loses.
TEST(TypeChange, EveryNarrowingIsNamed)
{
    struct Case
    {
        TkrDatabaseType from, to;
        QString type;
        QString named; // empty: nothing is named
    };
    // The expected text gives the range that is lost, such as MySQL's TINYINT from -128 to 127
    // against SQL Server's 0 to 255. The last three types lose nothing and guard against a warning
    // without cause.
    const Case cases[] = {
        {dtPostgreSQL, dtMySQL, u"TEXT"_s, u"1 GB の値を保持できません（65535 まで）"_s},
        {dtPostgreSQL, dtMySQL, u"BYTEA"_s, u"1 GB の値を保持できません（65535 まで）"_s},
        {dtMySQL, dtPostgreSQL, u"TIME"_s, u"838:59:59"_s},
        {dtMySQL, dtPostgreSQL, u"LONGTEXT"_s, u"4 GB の値を保持できません（1 GB まで）"_s},
        {dtMySQL, dtPostgreSQL, u"LONGBLOB"_s, u"4 GB の値を保持できません（1 GB まで）"_s},
        {dtPostgreSQL, dtDB2, u"TEXT"_s, u"（32700 まで）"_s},
        {dtPostgreSQL, dtHiRDB, u"TEXT"_s, u"長さの指定がない"_s},
        {dtPostgreSQL, dtSymfoware, u"TEXT"_s, u"長さの指定がない"_s},
        {dtPostgreSQL, dtMySQL, u"TIMESTAMPTZ"_s, u"時間帯"_s},
        {dtPostgreSQL, dtMySQL, u"DATE"_s, u"西暦 1000 年から 9999 年"_s},
        {dtMySQL, dtSQLServer, u"TINYINT"_s, u"-128 から 127 の値を保持できません（0 から 255 まで）"_s},
        {dtMySQL, dtPostgreSQL, u"INT UNSIGNED"_s, QString()},
        {dtMySQL, dtPostgreSQL, u"MEDIUMTEXT"_s, QString()},
        {dtMySQL, dtPostgreSQL, u"DATETIME"_s, QString()},
    };
    for (const Case &c : cases) {
        auto m = TypeChangeModel(c.from);
        // One table with one column, so the report must count exactly 1 and begin with t.c.
        Column(Table(*m, u"t"_s), u"c"_s, c.type);
        const TChanged done = ChangeType(*m, c.to);
        const std::string what = c.type.toStdString() + " " + std::to_string(int(c.from)) + "->" +
                                 std::to_string(int(c.to)) + ": " + done.said.toStdString();
        if (c.named.isEmpty()) {
            EXPECT_FALSE(done.said.contains(u"値の範囲が狭くなる項目"_s)) << what;
            continue;
        }
        EXPECT_TRUE(done.said.contains(u"値の範囲が狭くなる項目 1 件:\nt.c: "_s)) << what;
        EXPECT_TRUE(done.said.contains(c.named)) << what;
    }
}

TEST(TypeChange, PostgreSQLCastsGoAndLiteralsStay)
{
    // A cast ends where its type name ends, and that name may have several words, a precision in
    // parentheses, [] or quotes. The ")" in the third case belongs to the expression and stays. A
    // "::" inside a literal is text.
    EXPECT_EQ(StripPgCasts(u"'x'::character varying"_s), u"'x'"_s);
    EXPECT_EQ(StripPgCasts(u"'{}'::integer[]"_s), u"'{}'"_s);
    EXPECT_EQ(StripPgCasts(u"(t_small > '-100'::integer)"_s), u"(t_small > '-100')"_s);
    EXPECT_EQ(StripPgCasts(u"'a::b'::text"_s), u"'a::b'"_s);
    EXPECT_EQ(StripPgCasts(u"'2024-01-01 00:00:00'::timestamp(0) without time zone"_s),
              u"'2024-01-01 00:00:00'"_s);
    EXPECT_EQ(StripPgCasts(u"'ok'::\"Mood\""_s), u"'ok'"_s);
    EXPECT_EQ(PgModelType(u"character varying(20)"_s).Type, u"VARCHAR"_s);
    EXPECT_EQ(PgModelType(u"character varying(20)"_s).Length, 20);
    EXPECT_EQ(PgModelType(u"numeric(10,2)"_s).Scale, 2);
    EXPECT_EQ(PgModelType(u"timestamp(3) with time zone"_s).Type, u"TIMESTAMPTZ"_s);
    EXPECT_EQ(PgModelType(u"double precision"_s).Type, u"FLOAT8"_s);
    // With the clause removed the rest is NULL, which is the same as no default, so the result is
    // empty. The second argument may be null.
    EXPECT_EQ(WithoutOnUpdate(u"NULL ON UPDATE current_timestamp()"_s, nullptr), QString());
    // MySQL reads a back slash as an escape, so the two in the SQL text stand for one, and the
    // last label is b with a single back slash.
    EXPECT_EQ(MemberLabels(u"('a','it''s','b\\\\')"_s, dtMySQL), (QStringList{u"a"_s, u"it's"_s, u"b\\"_s}));
}

// Members are written as the new target reads its literals: a back slash
// stands for itself, a quote is doubled; the SET pattern escapes what a
// regular expression reads.
TEST(TypeChange, MemberChecksWriteTheLabelsAsTheNewTargetReadsThem)
{
    auto m = TypeChangeModel(dtMySQL);
    TkrEntityInstance *e = Table(*m, u"t"_s);
    // Behind the C++ escapes the first member has two back slashes, which MySQL takes as one.
    // PostgreSQL's plain literal needs no escape, so the expected check writes just one.
    Column(e, u"k"_s, u"ENUM"_s)->SetRuleValue(u"('a\\\\','it''s')"_s);
    Column(e, u"s"_s, u"SET"_s)->SetRuleValue(u"('a.b','c\\\\','(x)','it''s')"_s);
    // In the pattern each member is an optional group that ends in a comma with something after it
    // or at the end of the value. "a.b,(x)" passes; "a.b," fails, since nothing follows its comma,
    // and "(x),a.b" fails, since the groups stand in member order.
    const TChanged c = ChangeType(*m, dtPostgreSQL);
    EXPECT_TRUE(c.ddl.contains(u"CHECK (k IN ('a\\', 'it''s'))"_s)) << c.ddl.toStdString();
    EXPECT_TRUE(c.ddl.contains(u"'^(?:a\\.b(?:,(?=.)|$))?(?:c\\\\(?:,(?=.)|$))?(?:\\(x\\)(?:,(?=.)|$))?"
                               u"(?:it''s(?:,(?=.)|$))?$'"_s))
        << c.ddl.toStdString();
}

// Long texts become Oracle's large objects, never its LONG, which a table
// holds once and which Oracle keeps only for old programs.
TEST(TypeChange, LongTextsBecomeOraclesLargeObjects)
{
    struct Case
    {
        TkrDatabaseType from;
        QString type, oracle;
    };
    const Case cases[] = {
        {dtMySQL, u"TEXT"_s, u"CLOB"_s},         {dtMySQL, u"TINYTEXT"_s, u"CLOB"_s},
        {dtMySQL, u"MEDIUMTEXT"_s, u"CLOB"_s},   {dtMySQL, u"LONGTEXT"_s, u"CLOB"_s},
        {dtPostgreSQL, u"TEXT"_s, u"CLOB"_s},    {dtSQLServer, u"TEXT"_s, u"CLOB"_s},
        {dtSQLServer, u"NTEXT"_s, u"NCLOB"_s},   {dtSQLAzure, u"TEXT"_s, u"CLOB"_s},
        {dtSQLAzure, u"NTEXT"_s, u"NCLOB"_s},    {dtDB2, u"LONG VARCHAR"_s, u"CLOB"_s},
    };
    for (const Case &c : cases) {
        auto m = TypeChangeModel(c.from);
        TkrEntityInstance *e = Table(*m, u"t"_s);
        Column(e, u"a"_s, c.type);
        Column(e, u"b"_s, c.type);
        const TChanged done = ChangeType(*m, dtOracle);
        EXPECT_EQ(Named(*m, u"a"_s)->DataType(), c.oracle) << c.type.toStdString() << " of " << int(c.from);
        // Searching the whole DDL covers column b as well. The lookahead lets LONG VARCHAR pass,
        // so a LONG standing as a type of its own is what counts.
        EXPECT_FALSE(QRegularExpression(u"\\bLONG\\b(?! VARCHAR)"_s).match(done.ddl).hasMatch())
            << done.ddl.toStdString();
    }
}

// A model file of an older version keeps the date rows it was saved with,
// among them MySQL's CURRENT_TIMESTAMP → CURRENT_DATE. A time stamp's
// default still stays a time stamp when the model changes type: such a row
// is not followed where the built-in rows keep the time, and is named; the
// file's other rows are followed.
TEST(TypeChange, AStoredDateRowThatDropsTheTimeIsNamedNotFollowed)
{
    TkrModelDocumentData doc;
    doc.Model = TypeChangeModel(dtMySQL);
    TkrModelInstance &m = *doc.Model;
    TkrDefaultDateMap &map = m.DefaultDateMap();
    map.Clear();
    // Cells run Oracle, SQL Server, PostgreSQL, MySQL, DB2 and so on. A MySQL default is looked up
    // by the fourth; PostgreSQL's and DB2's cells in this row hold a day where MySQL's holds a
    // time stamp.
    map.Add(dtMySQL, u"SYSDATE"_s, u"GETDATE()"_s, u"CURRENT_DATE"_s, u"CURRENT_TIMESTAMP"_s, u"CURRENT DATE"_s,
            u"GETDATE()"_s, u"CURRENT DATE"_s, u"CURRENT_DATE"_s);
    map.Add(dtMySQL, u"SYSDATE"_s, u"GETDATE()"_s, u"CURRENT_DATE"_s, u"NOW()"_s, u"CURRENT DATE"_s, u"GETDATE()"_s,
            u"CURRENT DATE"_s, u"CURRENT_DATE"_s);
    // CURDATE() is a day already, so going to CURRENT_DATE loses nothing and this row is followed,
    // as is the one for my_day() below.
    map.Add(dtMySQL, u"TRUNC(SYSDATE)"_s, u"CAST(GETDATE() AS DATE)"_s, u"CURRENT_DATE"_s, u"CURDATE()"_s,
            u"CURRENT DATE"_s, u"CAST(GETDATE() AS DATE)"_s, u"CURRENT DATE"_s, u"CURRENT_DATE"_s);
    map.Add(dtMySQL, u"MY_DAY"_s, u"MY_DAY"_s, u"pg_day()"_s, u"my_day()"_s, u"DB2_DAY"_s, u"MY_DAY"_s, u"MY_DAY"_s,
            u"MY_DAY"_s);
    TkrEntityInstance *e = Table(m, u"t"_s);
    Column(e, u"stamp"_s, u"TIMESTAMP"_s, 0, 0, u"CURRENT_TIMESTAMP"_s);
    Column(e, u"at"_s, u"DATETIME"_s, 0, 0, u"NOW()"_s);
    Column(e, u"day"_s, u"DATE"_s, 0, 0, u"CURDATE()"_s);
    Column(e, u"own"_s, u"DATE"_s, 0, 0, u"my_day()"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.zev"_s);
    SaveModelDocument(doc, path);
    TkrModelDocumentData back = LoadModelDocument(path);
    TkrModelInstance &loaded = *back.Model;
    // Four rows come back, so loading adds no built-in rows, and the next check shows that the
    // stored cell is not altered either.
    ASSERT_EQ(loaded.DefaultDateMap().Count(), 4);
    EXPECT_EQ(loaded.DefaultDateMap().GetColumn(0, dtPostgreSQL), u"CURRENT_DATE"_s);

    for (const TkrDatabaseType to : {dtPostgreSQL, dtDB2}) {
        TkrModelDocumentData copy = LoadModelDocument(path);
        TkrModelInstance &c = *copy.Model;
        c.DBOption.DBType = to;
        c.ClearDBOption();
        const QString said = ConvertModelForType(c, dtMySQL, true, true);
        const bool pg = to == dtPostgreSQL;
        const QString stamp = pg ? u"CURRENT_TIMESTAMP"_s : u"CURRENT TIMESTAMP"_s;
        EXPECT_EQ(Named(c, u"stamp"_s)->DefaultValue(), stamp) << said.toStdString();
        EXPECT_EQ(Named(c, u"at"_s)->DefaultValue(), stamp) << said.toStdString();
        const QString dropped = pg ? u"CURRENT_DATE"_s : u"CURRENT DATE"_s;
        EXPECT_EQ(Named(c, u"day"_s)->DefaultValue(), dropped);
        EXPECT_EQ(Named(c, u"own"_s)->DefaultValue(), pg ? u"pg_day()"_s : u"DB2_DAY"_s);
        // The count is 2, for CURRENT_TIMESTAMP and NOW(), whose rows would have given a day. The
        // rows of CURDATE() and my_day() were followed and are not counted.
        EXPECT_TRUE(said.contains(u"日付型デフォルト変換表の行に従わなかった関数 2 件:\nCURRENT_TIMESTAMP → "_s +
                                  dropped + u": "_s + stamp + u" にしました"_s))
            << said.toStdString();
        // The map itself is the file's.
        EXPECT_EQ(c.DefaultDateMap().GetColumn(0, to), dropped);
    }
}

// A PostgreSQL view's text as the server writes it, carried to MySQL, where
// "||" is OR: each concatenation becomes a CONCAT call, which is NULL where
// an operand is, as the operator is; where an operand's extent is not plain
// the text is kept whole, and the change names it.
TEST(TypeChange, PostgreSQLViewTextsAsTheNewTargetReadsThem)
{
    struct Case
    {
        TkrDatabaseType to;
        QString in, out; // out empty: kept
    };
    // A plain chain of operands becomes one CONCAT, while the parentheses of the first case give
    // two nested ones. A "||" inside a literal is text and stays. Oracle keeps its operator and
    // loses just the casts and "~~". The case with "~~*" is kept whole, since that operator
    // ignores case and is not the same as LIKE.
    const Case cases[] = {
        {dtMySQL, u"SELECT ((a.x || ' '::text) || a.y) AS n FROM a"_s,
         u"SELECT (CONCAT((CONCAT(a.x, ' ')), a.y)) AS n FROM a"_s},
        {dtMySQL, u"SELECT upper(a) || '-' || lower(b) FROM t"_s, u"SELECT CONCAT(upper(a), '-', lower(b)) FROM t"_s},
        {dtMySQL, u"SELECT a FROM t WHERE (t.title !~~ '%\\%'::text) AND t.b ~~ 'x||y'"_s,
         u"SELECT a FROM t WHERE (t.title NOT LIKE '%\\%') AND t.b LIKE 'x||y'"_s},
        {dtMySQL, u"SELECT a FROM t WHERE (a || b) = 'ab'"_s, u"SELECT a FROM t WHERE (CONCAT(a, b)) = 'ab'"_s},
        {dtMySQL, u"SELECT a + b || c FROM t"_s, QString()},
        {dtMySQL, u"SELECT CASE WHEN x THEN 'a' END || 'b' FROM t"_s, QString()},
        {dtMySQL, u"SELECT a FROM t WHERE a ~~* 'x'"_s, QString()},
        {dtOracle, u"SELECT (a || 'x'::text) AS n FROM t WHERE a ~~ 'y'"_s,
         u"SELECT (a || 'x') AS n FROM t WHERE a LIKE 'y'"_s},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const QString out = PgViewTextFor(c.in, c.to, &ok);
        EXPECT_EQ(ok, !c.out.isEmpty()) << c.in.toStdString();
        // A refused text must come back exactly as it went in, with no part of it rewritten.
        EXPECT_EQ(out, c.out.isEmpty() ? c.in : c.out) << c.in.toStdString();
    }
}
