// Scripts as dump tools and people write them: every statement is applied as
// written or named in the log as not applied, and then the end message says
// how many were not.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/reversehelpers.h"
#include "forward/ddltestmodel.h"
#include "reverse/scriptimport.h"
#include "reverse/dialectcases.h"
#include "common/scriptlexer.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;

namespace {

struct LogCase
{
    const char *rule;
    TkrDatabaseType type;
    QString script;
    QStringList model; // scripttest::Dump afterwards
    QStringList log;   // lines the log holds, in this order among the others
    int errors = 0;
    int passedOver = 0;
};

// Whether every wanted line is in the log, in order.
bool LogHolds(const QStringList &log, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &w : wanted) {
        while (at < log.size() && log[at] != w)
            ++at;
        if (at == log.size())
            return false;
        ++at;
    }
    return true;
}

void RunLogCases(std::initializer_list<LogCase> cases,
                 const std::function<void(TkrModelInstance &)> &setUp = {})
{
    for (const LogCase &c : cases) {
        SCOPED_TRACE(c.rule);
        ddlt::TestModel m(c.type);
        if (setUp)
            setUp(m.Root());
        const TkrScriptImportResult r = ImportScriptText(m.Root(), c.script, c.type);
        EXPECT_EQ(scripttest::Text(scripttest::Dump(m.Root())), scripttest::Text(c.model));
        EXPECT_TRUE(LogHolds(r.Log, c.log)) << scripttest::Text(r.Log);
        EXPECT_EQ(r.ErrorCount, c.errors) << scripttest::Text(r.Log);
        EXPECT_EQ(r.PassedOver, c.passedOver) << scripttest::Text(r.Log);
        // Only a run that applied everything ends with the plain message.
        EXPECT_EQ(r.EndMessage() == u"スクリプトの取り込みを終了しました。"_s, c.errors == 0 && c.passedOver == 0)
            << r.EndMessage().toStdString();
    }
}

const QString kSkip = u"読み込まない文を読み飛ばしました: "_s;
const QString kClause = u"読み込まない句を読み飛ばしました: "_s;

TEST(ScriptFaultsTest, EveryDialectNamesAndCountsWhatItPassesOver)
{
    RunLogCases({
        {"PostgreSQL", dtPostgreSQL, u"CREATE SEQUENCE s;\nCREATE TABLE t (a int);"_s, {u"T t: a INT"_s},
         {kSkip + u"CREATE SEQUENCE s"_s}, 0, 1},
        {"SQL Server", dtSQLServer, u"CREATE PROCEDURE p AS SELECT 1\nGO\nCREATE TABLE t (a int)\nGO\n"_s,
         {u"T dbo.t: a INT"_s}, {kSkip + u"CREATE PROCEDURE p AS SELECT 1"_s}, 0, 1},
        {"MySQL", dtMySQL, u"CREATE DATABASE d;\nCREATE TABLE t (a int);"_s, {u"T t: a INT"_s},
         {kSkip + u"CREATE DATABASE d"_s}, 0, 1},
        {"DB2", dtDB2, u"CREATE TABLE t (a int);\nCREATE ALIAS x FOR t;"_s, {u"T T: A INTEGER"_s},
         {kSkip + u"CREATE ALIAS x FOR t"_s}, 0, 1},
        {"HiRDB", dtHiRDB, u"CREATE TABLE t (a int);\nGRANT SELECT ON t TO u;"_s, {u"T T: A INT"_s},
         {kSkip + u"GRANT SELECT ON t TO u"_s}, 0, 1},
        {"Symfoware", dtSymfoware, u"CREATE TABLE s.t (a int);\nGRANT ALL ON s.t TO u;"_s,
         {u"T S.T: A INT"_s}, {kSkip + u"GRANT ALL ON s.t TO u"_s}, 0, 1},
        // A foreign key to a table the script does not have is dropped, and counted.
        {"missing parent", dtPostgreSQL, u"CREATE TABLE c (a int REFERENCES p (a));"_s, {u"T c: a INT"_s},
         {u"c: 参照先のテーブル p がモデルにないため、リレーションを作りませんでした。"_s}, 0, 1},
    });
}

// A text holding a character a model file cannot hold loses it, and the
// statement's line names the character.
TEST(ScriptFaultsTest, ACharacterTheModelCannotHoldIsNamedAndCounted)
{
    const QString c01 = QString(QChar(1));
    RunLogCases({
        {"PostgreSQL comment", dtPostgreSQL, u"CREATE TABLE t (a int);\nCOMMENT ON TABLE t IS 'x"_s + c01 + u"y';"_s,
         {u"T t C=xy: a INT"_s}, {u"script (2行目): モデルに保存できない文字 U+0001 を除いて読みました。"_s}, 0, 1},
        {"MySQL column comment", dtMySQL, u"CREATE TABLE t (a int COMMENT 'c\\0d');"_s, {u"T t: a INT C=cd"_s},
         {u"script (1行目): モデルに保存できない文字 U+0000 を除いて読みました。"_s}, 0, 1},
    });
}

// pg_dump writes the data of each table between its CREATE and its keys:
// the rows are no SQL, and an apostrophe in them opened a literal that ran
// to the end of the file, losing every key after it.
TEST(ScriptFaultsTest, PgDumpDataRowsArePassedUpToTheirEndLine)
{
    const QString table = u"CREATE TABLE public.t (\n    a integer NOT NULL,\n    b text\n);\n\n"_s;
    const QString keys = u"\nALTER TABLE ONLY public.t\n    ADD CONSTRAINT t_pkey PRIMARY KEY (a);\n"
                         u"CREATE INDEX t_b ON public.t USING btree (b);\n"_s;
    const QStringList model = {u"T public.t: a INTEGER NN; b TEXT"_s, u"  PK t_pkey/t_pkey(a)"_s,
                               u"  IX t_b(b)"_s};
    const QString copy = u"COPY public.t (a, b) FROM stdin;"_s;
    RunLogCases({
        {"rows with apostrophes", dtPostgreSQL,
         table + copy + u"\n1\tit's\n2\t\\N\n3\t-- no comment; CREATE TABLE x (y int);\n\\.\n"_s + keys, model,
         {kSkip + u"COPY public.t"_s}, 0, 1},
        {"CRLF lines", dtPostgreSQL,
         QString(table + copy + u"\n1\tO'Hara\n\\.\n"_s + keys).replace(u"\n"_s, u"\r\n"_s), model,
         {kSkip + u"COPY public.t"_s}, 0, 1},
        {"no rows", dtPostgreSQL, table + copy + u"\n\\.\n"_s + keys, model, {kSkip + u"COPY public.t"_s}, 0, 1},
        // COPY from a file has no data lines: what follows is read.
        {"from a file", dtPostgreSQL, table + u"COPY public.t FROM '/tmp/t.csv';\n"_s + keys, model,
         {kSkip + u"COPY public.t FROM"_s}, 0, 1},
    });
}

// T-SQL needs no ";" between statements; a batch of two CREATE TABLE lost
// the second to the first one's table options, with a success line.
TEST(ScriptFaultsTest, SqlServerStatementsWithoutSemicolonsAreEachRead)
{
    RunLogCases({
        {"two tables", dtSQLServer, u"CREATE TABLE a (x int)\nCREATE TABLE b (y int)\nGO\n"_s,
         {u"T dbo.a: x INT"_s, u"T dbo.b: y INT"_s}, {}, 0, 0},
        {"table and its key", dtSQLServer,
         u"CREATE TABLE a (x int NOT NULL) ON [PRIMARY]\nALTER TABLE a ADD CONSTRAINT pk_a PRIMARY KEY (x)\n"
         u"ALTER TABLE a ALTER COLUMN x bigint NOT NULL\nGO\n"_s,
         {u"T dbo.a FG=PRIMARY: x BIGINT NN"_s, u"  PK pk_a/pk_a(x)"_s}, {}, 0, 0},
        {"an INSERT after the table", dtSQLServer, u"CREATE TABLE a (x int)\nINSERT INTO a VALUES (1)\nGO\n"_s,
         {u"T dbo.a: x INT"_s}, {kSkip + u"INSERT INTO a VALUES"_s}, 0, 1},
        // The server takes a "," before the closing parenthesis; the others refuse it.
        {"trailing comma, SQL Server", dtSQLServer, u"CREATE TABLE a (x int, y int,)\nGO\n"_s,
         {u"T dbo.a: x INT; y INT"_s}, {}, 0, 0},
        {"trailing comma, PostgreSQL", dtPostgreSQL, u"CREATE TABLE a (x int, y int,);"_s, {},
         {u"（1行目 ): \",\" の後に列の定義がありません）"_s}, 1, 0},
    });
}

// MySQL clients take "#" to the end of the line as a comment.
TEST(ScriptFaultsTest, MySqlHashCommentsAreComments)
{
    RunLogCases({
        {"comment line", dtMySQL, u"# a dump header\nCREATE TABLE t (a int);"_s, {u"T t: a INT"_s}, {}, 0, 0},
        {"comment after a statement", dtMySQL,
         u"CREATE TABLE t (a int, # the key\n b int); # done\nCREATE TABLE u (c int);"_s,
         {u"T t: a INT; b INT"_s, u"T u: c INT"_s}, {}, 0, 0},
        {"# in a literal", dtMySQL, u"CREATE TABLE t (a varchar(5) DEFAULT '#1');"_s,
         {u"T t: a VARCHAR(5,0) D='#1'"_s}, {}, 0, 0},
    });
}

// An index on a column the table lacks is refused, as keys are; it was
// taken silently as an expression index.
TEST(ScriptFaultsTest, AnIndexOnAMissingColumnFails)
{
    // The column is named as the server names it.
    const struct
    {
        TkrDatabaseType type;
        QString table, index;
        const char *column;
    } cases[] = {
        {dtPostgreSQL, u"CREATE TABLE t (a int);"_s, u"CREATE INDEX ix ON t (b);"_s, "b"},
        {dtPostgreSQL, u"CREATE TABLE t (a int);"_s, u"CREATE INDEX ix ON t USING btree (a, b DESC);"_s, "b"},
        {dtOracle, u"CREATE TABLE t (a NUMBER)\n/\n"_s, u"CREATE INDEX ix ON t (b)\n/\n"_s, "B"},
        {dtSQLServer, u"CREATE TABLE t (a int)\nGO\n"_s, u"CREATE NONCLUSTERED INDEX ix ON t (b ASC)\nGO\n"_s, "b"},
        {dtDB2, u"CREATE TABLE t (a int);"_s, u"CREATE INDEX ix ON t (b);"_s, "B"},
    };
    for (const auto &c : cases)
        scripttest::ExpectFailure(c.type, c.table, c.index,
                                  u"列 %1 がありません"_s.arg(QLatin1StringView(c.column)));
}

TEST(ScriptFaultsTest, AlterClausesAreAppliedOrNamed)
{
    const QString pg = u"CREATE TABLE t (a int, b int);\n"_s;
    const QString my = u"CREATE TABLE t (a int NOT NULL DEFAULT 1, b int);\n"_s;
    RunLogCases({
        {"PostgreSQL type", dtPostgreSQL, pg + u"ALTER TABLE t ALTER COLUMN a TYPE varchar(20) USING a::text;"_s,
         {u"T t: a VARCHAR(20,0); b INT"_s}, {}, 0, 0},
        {"PostgreSQL SET DATA TYPE", dtPostgreSQL, pg + u"ALTER TABLE t ALTER a SET DATA TYPE bigint;"_s,
         {u"T t: a BIGINT; b INT"_s}, {}, 0, 0},
        {"PostgreSQL rename column", dtPostgreSQL, pg + u"ALTER TABLE t RENAME COLUMN a TO c;"_s,
         {u"T t: c INT; b INT"_s}, {}, 0, 0},
        {"PostgreSQL rename table", dtPostgreSQL,
         pg + u"CREATE TABLE c (x int REFERENCES t (a));\nALTER TABLE t RENAME TO u;\n"
              u"ALTER TABLE u ADD PRIMARY KEY (a);"_s,
         {u"T u: a INT NN; b INT"_s, u"  PK u_pkey/u_pkey(a)"_s, u"T c: x INT"_s, u"R c_x_fkey u->c nonid del=none upd=none [x=a]"_s},
         {}, 0, 0},
        {"PostgreSQL clause it cannot keep", dtPostgreSQL, pg + u"ALTER TABLE t SET WITHOUT OIDS;"_s,
         {u"T t: a INT; b INT"_s}, {kClause + u"SET WITHOUT OIDS"_s}, 0, 1},
        {"PostgreSQL column clause it cannot keep", dtPostgreSQL,
         pg + u"ALTER TABLE t ALTER COLUMN a SET STATISTICS 100;"_s, {u"T t: a INT; b INT"_s},
         {kClause + u"a SET STATISTICS 100"_s}, 0, 1},
        {"MySQL modify", dtMySQL, my + u"ALTER TABLE t MODIFY a bigint;"_s, {u"T t: a BIGINT; b INT"_s}, {}, 0,
         0},
        {"MySQL change", dtMySQL, my + u"ALTER TABLE t CHANGE COLUMN a c varchar(10) NOT NULL;"_s,
         {u"T t: c VARCHAR(10,0) NN; b INT"_s}, {}, 0, 0},
        {"MySQL drop column", dtMySQL, my + u"ALTER TABLE t DROP COLUMN b;"_s, {u"T t: a INT NN D=1"_s}, {}, 0,
         0},
        {"MySQL rename", dtMySQL, my + u"ALTER TABLE t RENAME TO u;"_s, {u"T u: a INT NN D=1; b INT"_s}, {}, 0,
         0},
        {"MySQL clause it cannot keep", dtMySQL, my + u"ALTER TABLE t AUTO_INCREMENT = 5;"_s,
         {u"T t: a INT NN D=1; b INT"_s}, {kClause + u"AUTO_INCREMENT = 5"_s}, 0, 1},
        // The server refuses the second CREATE; the model keeps both and says so.
        {"table created twice", dtPostgreSQL, u"CREATE TABLE t (a int);\nCREATE TABLE t (b int);"_s,
         {u"T t: a INT"_s, u"T t1: b INT"_s}, {u"t は既に作成されているため、t1 という名前で読み込みました"_s},
         0, 1},
    });
}

// Quoted names keep their letter case: "T" is another table than t.
TEST(ScriptFaultsTest, QuotedNamesThatDifferInCaseAreDifferentTables)
{
    RunLogCases({
        {"PostgreSQL", dtPostgreSQL,
         u"CREATE TABLE t (a int PRIMARY KEY);\nCREATE TABLE \"T\" (b int PRIMARY KEY);\n"
         u"CREATE TABLE c (x int REFERENCES \"T\" (b), y int REFERENCES t (a));"_s,
         {u"T t: a INT NN"_s, u"  PK t_pkey/t_pkey(a)"_s, u"T T/T1: b INT NN"_s, u"  PK T_pkey/T_pkey(b)"_s,
          u"T c: x INT; y INT"_s,
          u"R c_x_fkey T->c nonid del=none upd=none [x=b]"_s, u"R c_y_fkey t->c nonid del=none upd=none [y=a]"_s},
         {}, 0, 0},
    });
}

// Inferred relationships link the child columns the inference matched, so
// the DDL writes them; a child's whole own key named like the parent's is
// no foreign key, by name nor by index.
TEST(ScriptFaultsTest, InferredRelationshipsCarryTheirColumns)
{
    const QString script = u"CREATE TABLE p (id int PRIMARY KEY);\n"
                           u"CREATE TABLE q (id int PRIMARY KEY);\n"
                           u"CREATE TABLE c (cid int PRIMARY KEY, id int);\n"
                           u"CREATE TABLE d (did int PRIMARY KEY, id int);\nCREATE INDEX d_id ON d (id);\n"_s;
    const QStringList tables = {u"T p: id INT NN"_s,           u"  PK p_pkey/p_pkey(id)"_s,
                                u"T q: id INT NN"_s,           u"  PK q_pkey/q_pkey(id)"_s,
                                u"T c: cid INT NN; id INT"_s,  u"  PK c_pkey/c_pkey(cid)"_s,
                                u"T d: did INT NN; id INT"_s,  u"  PK d_pkey/d_pkey(did)"_s,
                                u"  IX d_id(id)"_s};
    RunLogCases({{"by name", dtPostgreSQL, script,
                  tables + QStringList{u"R c_id_fkey p->c nonid del=none upd=none [id=id]"_s,
                                       u"R d_id_fkey p->d nonid del=none upd=none [id=id]"_s,
                                       u"R c_id_fkey1 q->c nonid del=none upd=none [id=id]"_s,
                                       u"R d_id_fkey1 q->d nonid del=none upd=none [id=id]"_s},
                  {}, 0, 0}},
                [](TkrModelInstance &m) { m.DBOption.InferFKName = true; });
    // By index: the index of d; p and q, keyed alike, are not each other's children.
    RunLogCases({{"by index",
                  dtPostgreSQL,
                  script,
                  tables + QStringList{u"R d_id_fkey p->d nonid del=none upd=none [id=id]"_s,
                                       u"R d_id_fkey1 q->d nonid del=none upd=none [id=id]"_s},
                  {},
                  0,
                  0}},
                [](TkrModelInstance &m) { m.DBOption.InferFKIndex = true; });
}

// A statement the log names is cut: a one-line data statement may run to megabytes.
TEST(ScriptFaultsTest, LoggedStatementsAreCut)
{
    const QString big = u"x"_s.repeated(5000);
    ddlt::TestModel m(dtPostgreSQL);
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(), u"CREATE TABLE t (a text);\nINSERT INTO t VALUES ('"_s + big + u"');\nCREATE TABLE u (b "_s + big +
                      u" (;\n"_s,
        dtPostgreSQL);
    EXPECT_EQ(r.ErrorCount, 1);
    EXPECT_EQ(r.PassedOver, 1);
    for (const QString &line : r.Log)
        EXPECT_LE(line.size(), 260) << line.left(80).toStdString();
}

// Inheritance, partitions, generated columns and index methods are kept as
// the catalogue keeps them, each with its line in the log.
TEST(ScriptFaultsTest, PostgreSqlStructuresTheModelCannotHoldAreNamed)
{
    RunLogCases({
        {"INHERITS", dtPostgreSQL,
         u"CREATE TABLE p (id int NOT NULL, at date DEFAULT now());\n"
         u"CREATE TABLE c (x int) INHERITS (p);\nCREATE INDEX c_x ON c (id, x);"_s,
         {u"T p: id INT NN; at DATE D=now()"_s, u"T c: id INT NN; at DATE D=now(); x INT"_s, u"  IX c_x(id,x)"_s},
         {u"c: 継承 (INHERITS p) はモデルに持てないため、親の列を写して通常のテーブルとして読みました。"_s}, 0, 1},
        // The child holds the parent's checks, as the server gives them to it.
        {"INHERITS with checks", dtPostgreSQL,
         u"CREATE TABLE p (id int CHECK (id > 0), at date, CONSTRAINT p_at CHECK (at > '2000-01-01' AND id < 9));\n"
         u"CREATE TABLE c (x int) INHERITS (p);"_s,
         {u"T p: id INT R=id > 0; at DATE"_s, u"  CK p_at at > '2000-01-01' AND id < 9"_s,
          u"T c: id INT R=id > 0; at DATE; x INT"_s, u"  CK p_at at > '2000-01-01' AND id < 9"_s},
         {u"c: 継承 (INHERITS p) はモデルに持てないため、親の列を写して通常のテーブルとして読みました。"_s}, 0, 1},
        // A NO INHERIT check stays the parent's alone.
        {"INHERITS without the parent's NO INHERIT checks", dtPostgreSQL,
         u"CREATE TABLE p (id int CHECK (id > 0) NO INHERIT, at date, CONSTRAINT p_at CHECK (at > '2000-01-01') "
         u"NO INHERIT);\nCREATE TABLE c (x int) INHERITS (p);"_s,
         {u"T p: id INT; at DATE"_s, u"T c: id INT; at DATE; x INT"_s},
         {u"p: CHECK (id > 0) NO INHERIT: モデルに持てないため、テーブルの後SQLに置きました。"_s,
          u"p.p_at: CHECK (at > '2000-01-01') NO INHERIT: モデルに持てないため、テーブルの後SQLに置きました。"_s,
          u"c: 継承 (INHERITS p) はモデルに持てないため、親の列を写して通常のテーブルとして読みました。"_s},
         0, 3},
        {"partitions of a dump", dtPostgreSQL,
         u"CREATE TABLE m (id int NOT NULL, d date NOT NULL) PARTITION BY RANGE (d);\n"
         u"CREATE TABLE m_2024 (id int NOT NULL, d date NOT NULL);\n"
         u"ALTER TABLE ONLY m ATTACH PARTITION m_2024 FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');\n"
         u"ALTER TABLE ONLY m ADD CONSTRAINT m_pkey PRIMARY KEY (id, d);\n"
         u"ALTER TABLE ONLY m_2024 ADD CONSTRAINT m_2024_pkey PRIMARY KEY (id, d);\n"
         u"CREATE INDEX m_2024_d ON m_2024 (d);\n"_s,
         {u"T m: id INT NN; d DATE NN"_s, u"  PK m_pkey/m_pkey(id,d)"_s},
         {u"m: パーティション分割 (PARTITION BY RANGE (d)) はモデルに持てないため、親テーブルだけを通常のテーブルとして読みました。"_s,
          u"m_2024: m のパーティションはモデルに持てないため、テーブルとして読みませんでした。"_s,
          kSkip + u"ALTER TABLE ONLY m_2024 ADD CONSTRAINT m_2024_pkey PRIMARY KEY"_s,
          kSkip + u"CREATE INDEX m_2024_d ON m_2024"_s},
         0, 4},
        {"PARTITION OF", dtPostgreSQL,
         u"CREATE TABLE m (id int, d date) PARTITION BY LIST (d);\n"
         u"CREATE TABLE m_a PARTITION OF m FOR VALUES IN ('2024-01-01');\n"_s,
         {u"T m: id INT; d DATE"_s}, {kSkip + u"CREATE TABLE m_a PARTITION OF m FOR VALUES IN"_s}, 0, 2},
        {"generated and identity columns", dtPostgreSQL,
         u"CREATE TABLE g (id int GENERATED BY DEFAULT AS IDENTITY, n numeric(5,2), "
         u"twice numeric GENERATED ALWAYS AS (n * 2) STORED);"_s,
         {u"T g: id INT GENERATED BY DEFAULT AS IDENTITY; n NUMERIC(5,2); twice NUMERIC GENERATED ALWAYS AS (n * 2) STORED"_s},
         {u"g.twice: 生成列はモデルに持てないため、生成式をデータ型の記述に残しました。"_s}, 0, 1},
        {"index method", dtPostgreSQL,
         u"CREATE TABLE s (id int, at tsrange);\nCREATE INDEX s_at ON s USING gist (at);\n"
         u"CREATE INDEX s_id ON s USING btree (id);"_s,
         {u"T s: id INT; at TSRANGE"_s, u"  IX s_id(id)"_s},
         {u"s.s_at: モデルに持てないため、テーブルの後SQLに置きました。"_s}, 0, 1},
        {"types, domains and sequences", dtPostgreSQL,
         u"CREATE TYPE public.mood AS ENUM ('a', 'b');\nCREATE DOMAIN public.\"PosInt\" AS integer CHECK (VALUE > 0);\n"
         u"CREATE SEQUENCE public.s START WITH 5;\nCREATE SEQUENCE unused;\n"
         u"CREATE TABLE t (m public.mood[], p public.\"PosInt\", n int DEFAULT nextval('public.s'::regclass));"_s,
         {u"T t: m MOOD[]; p \"PosInt\"; n INT D=nextval('public.s'::regclass)"_s},
         {u"mood: モデルに持てないため、CREATE TYPE 文をテーブル t の前SQLに置きました。"_s,
          u"\"PosInt\": モデルに持てないため、CREATE DOMAIN 文をテーブル t の前SQLに置きました。"_s,
          u"s: モデルに持てないため、CREATE SEQUENCE 文をテーブル t の前SQLに置きました。"_s,
          kSkip + u"CREATE SEQUENCE unused"_s},
         0, 4},
        {"MySQL full-text and spatial keys", dtMySQL,
         u"CREATE TABLE f (a text, b text, p point NOT NULL, FULLTEXT KEY ft_a (a));\n"
         u"CREATE FULLTEXT INDEX ft_ab ON f (a, b);\nCREATE SPATIAL INDEX sp_p ON f (p);"_s,
         {u"T f: a TEXT; b TEXT; p POINT NN"_s, u"  IX ft_a(a) F=FULLTEXT `a`"_s, u"  IX ft_ab(a,b) F=FULLTEXT `a`, `b`"_s,
          u"  IX sp_p(p) F=SPATIAL `p`"_s},
         {}, 0, 0},
        {"MySQL generated column", dtMySQL,
         u"CREATE TABLE g (n int, twice int GENERATED ALWAYS AS (n * 2) VIRTUAL, "
         u"at timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP);"_s,
         {u"T g: n INT; twice INT; at TIMESTAMP NN D=CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP"_s},
         {u"g.twice: 生成列 n * 2: 生成列はモデルに保持できないため、通常の列として読み込みました。"_s},
         0, 1},
    });
    ddlt::TestModel m(dtPostgreSQL);
    ImportScriptText(m.Root(), u"CREATE TABLE s (at tsrange);\nCREATE INDEX s_at ON s USING gist (at);"_s,
                     dtPostgreSQL);
    EXPECT_EQ(m->Entities().GetItem(0)->PostSQL(), u"CREATE INDEX s_at ON s USING gist (at)\r\n;"_s);
}

// The values of a data statement are not kept as tokens: a one-line INSERT
// of megabytes took gigabytes. What follows it on its line is still read.
TEST(ScriptFaultsTest, DataStatementsKeepOnlyTheirHead)
{
    QString rows;
    for (int i = 0; i < 20000; ++i)
        rows += u"(%1, 'a''b;c', (2)),"_s.arg(i);
    rows.chop(1);
    const QString insert = u"INSERT INTO t (a, b, c) VALUES "_s + rows + u';';
    TkrScriptBatch batch;
    const QString text = insert + u"\n"_s;
    TkrBatchCutter cutter(text, TkrLexerSyntax{}, u";"_s);
    ASSERT_TRUE(cutter.Next(batch));
    EXPECT_EQ(batch.tokens.size(), 3u);
    EXPECT_EQ(batch.lastLine, 1);
    RunLogCases({
        {"on one line", dtPostgreSQL,
         u"CREATE TABLE t (a int, b text, c int);\n"_s + insert + u" CREATE TABLE u (x int);\n"_s +
             u"UPDATE t SET a = (1) WHERE b = 'x'; CREATE INDEX t_a ON t (a);"_s,
         {u"T t: a INT; b TEXT; c INT"_s, u"  IX t_a(a)"_s, u"T u: x INT"_s},
         {kSkip + u"INSERT INTO t"_s, kSkip + u"UPDATE t SET a ="_s}, 0, 2},
        {"SQL Server batch", dtSQLServer,
         u"CREATE TABLE t (a int)\nINSERT INTO t VALUES (1), (2)\nCREATE TABLE u (x int)\nGO\n"_s,
         {u"T dbo.t: a INT"_s, u"T dbo.u: x INT"_s}, {kSkip + u"INSERT INTO t VALUES"_s}, 0, 1},
    });
}

// A stop request is seen while a long batch is cut, not only after it.
TEST(ScriptFaultsTest, StopIsSeenWithinALongBatch)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"big.sql"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE t (a int);\nINSERT INTO t VALUES ");
    for (int i = 0; i < 600000; ++i)
        f.write(i == 0 ? "(1)" : ",(1)");
    f.write(";\n");
    f.close();
    ddlt::TestModel m(dtPostgreSQL);
    TkrScriptImportOptions o;
    o.Files = {f.fileName()};
    int asked = 0;
    const TkrScriptImportResult r = RunScriptImport(m.Root(), o, [&] { return ++asked >= 3; });
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを中断しました。"_s);
}

} // namespace
