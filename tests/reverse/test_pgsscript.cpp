// PostgreSQL statements of the DDL script import, one grammar rule per case
// with the smallest statement that shows it.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "forward/ddltestmodel.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/view.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

using scripttest::Case;

// Fixes the dialect to PostgreSQL and returns the dump of the model, one text line per item: "T"
// for a table with its columns, "PK", "UC", "IX" and the like below it, "R" for a relationship and
// "V" for a view. The caller owns m, so a second import can build on the first, as
// CommentsGiveNamesByTheModelOptions does. errors and log are optional outputs.
QStringList Import(const QString &script, TestModel &m, int *errors = nullptr, QStringList *log = nullptr)
{
    return scripttest::Import(dtPostgreSQL, script, m, errors, log);
}

// Takes a half-open range, so callers pass std::begin and std::end of their case array. A case
// holds a label, the script and the expected dump lines.
void RunCases(const Case *begin, const Case *end)
{
    scripttest::RunCases(dtPostgreSQL, begin, end);
}

// In the expected lines a size is written as (length,scale), with scale 0 when the script gives
// none: varchar(40) becomes VARCHAR(40,0). NN stands for NOT NULL, D= holds the default and R= a
// column's check.
TEST(PgsScriptTest, CreateTableColumns)
{
    // Several cases turn on where a column ends. The comma in DEFAULT 'x, y' and the one in WITH
    // (x=1, y=2) must not start a new column, and the default nextval('s'::regclass) must stop
    // before NOT NULL. A trailing "b int" shows that reading resumes at the right place after a
    // type of several words. DEFAULT NULL is kept as D=NULL, which differs from a column without a
    // default.
    const Case cases[] = {
        {"name, schema, plain type",
         u"CREATE TABLE public.emp (id integer);"_s,
         {u"T public.emp: id INTEGER"_s}},
        {"length", u"CREATE TABLE t (a varchar(40));"_s, {u"T t: a VARCHAR(40,0)"_s}},
        {"length and scale with blanks",
         u"CREATE TABLE t (a numeric( 10 , 2 ));"_s,
         {u"T t: a NUMERIC(10,2)"_s}},
        {"character varying joined",
         u"CREATE TABLE t (a character varying(40), b int);"_s,
         {u"T t: a VARCHAR(40,0); b INT"_s}},
        {"character", u"CREATE TABLE t (a character(3));"_s, {u"T t: a CHAR(3,0)"_s}},
        {"double precision joined",
         u"CREATE TABLE t (a double precision NOT NULL);"_s,
         {u"T t: a DOUBLE PRECISION NN"_s}},
        {"timestamp without time zone",
         u"CREATE TABLE t (a timestamp(6) without time zone, b int);"_s,
         {u"T t: a TIMESTAMP(6,0); b INT"_s}},
        {"timestamp with time zone",
         u"CREATE TABLE t (a timestamp with time zone);"_s,
         {u"T t: a TIMESTAMPTZ"_s}},
        {"array", u"CREATE TABLE t (a text[]);"_s, {u"T t: a TEXT[]"_s}},
        {"quoted names keep case and blanks",
         u"CREATE TABLE \"My Tab\" (\"Col \"\"x\"\"\" int);"_s,
         {u"T My Tab: Col \"x\" INT"_s}},
        {"default kept whole",
         u"CREATE TABLE t (a int DEFAULT nextval('s'::regclass) NOT NULL);"_s,
         {u"T t: a INT NN D=nextval('s'::regclass)"_s}},
        {"default null", u"CREATE TABLE t (a int DEFAULT NULL);"_s, {u"T t: a INT D=NULL"_s}},
        {"literal default",
         u"CREATE TABLE t (a varchar(4) DEFAULT 'x, y');"_s,
         {u"T t: a VARCHAR(4,0) D='x, y'"_s}},
        {"column check", u"CREATE TABLE t (q int CHECK (q > 0));"_s, {u"T t: q INT R=q > 0"_s}},
        {"if not exists is no name", u"CREATE TABLE IF NOT EXISTS t (a int);"_s, {u"T t: a INT"_s}},
        {"temporary", u"CREATE TEMPORARY TABLE t (a int);"_s, {u"T t: a INT"_s}},
        {"options after the list",
         u"CREATE TABLE t (a int) WITH (x=1, y=2) TABLESPACE s;"_s,
         {u"T t: a INT"_s}},
        {"empty table", u"CREATE TABLE t ();"_s, {u"T t: "_s}},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(PgsScriptTest, CreateTableConstraints)
{
    // gOption is global, so it must be set before the cases run. The prefixes PK_ and IX_ are
    // chosen to be visible in the dump: an unnamed primary key on t must still come out as t_pkey
    // and not with PK_, while the IX_ prefix does show up in L=IX_t for the column unique named
    // c_uk.
    gOption.PKeyType = 0;
    gOption.PKeyValue = u"PK_"_s;
    gOption.IndexType = 0;
    gOption.IndexValue = u"IX_"_s;
    // Unnamed keys follow the server's pattern of table, columns and suffix: UNIQUE (a, b) on t
    // gives t_a_b_key. PRIMARY KEY (b, a) keeps its own column order although the table lists a
    // first, and it makes both columns NN. An unnamed check on one column moves to that column as
    // R=, whereas a named check or one over two columns stays a CK line. The two blanks in "CK  a
    // < b" surround an empty name.
    const Case cases[] = {
        {"named primary key",
         u"CREATE TABLE t (id int, CONSTRAINT t_pk PRIMARY KEY (id));"_s,
         {u"T t: id INT NN"_s, u"  PK t_pk/t_pk(id)"_s}},
        {"unnamed primary key is a key, not a column, named as the server names it",
         u"CREATE TABLE t (a int, b int, PRIMARY KEY (b, a));"_s,
         {u"T t: a INT NN; b INT NN"_s, u"  PK t_pkey/t_pkey(b,a)"_s}},
        {"column primary key named as the server names it, whatever the options",
         u"CREATE TABLE t (id serial PRIMARY KEY);"_s,
         {u"T t: id SERIAL NN"_s, u"  PK t_pkey/t_pkey(id)"_s}},
        {"column primary key with a constraint name",
         u"CREATE TABLE t (id int CONSTRAINT t_pk PRIMARY KEY);"_s,
         {u"T t: id INT NN"_s, u"  PK t_pk/t_pk(id)"_s}},
        {"column unique named as the server names it",
         u"CREATE TABLE t (c char(3) UNIQUE);"_s,
         {u"T t: c CHAR(3,0)"_s, u"  UC t_c_key(c)"_s}},
        {"column unique with a constraint name",
         u"CREATE TABLE t (c int CONSTRAINT c_uk UNIQUE);"_s,
         {u"T t: c INT"_s, u"  UC c_uk(c) L=IX_t"_s}},
        {"unnamed uniques named by their columns, as on the server",
         u"CREATE TABLE t (a int UNIQUE, b int, UNIQUE (a, b));"_s,
         {u"T t: a INT; b INT"_s, u"  UC t_a_key(a)"_s, u"  UC t_a_b_key(a,b)"_s}},
        {"table unique",
         u"CREATE TABLE t (a int, b int, CONSTRAINT u UNIQUE (a, b));"_s,
         {u"T t: a INT; b INT"_s, u"  UC u(a,b)"_s}},
        {"unnamed one-column check is the column's rule",
         u"CREATE TABLE t (qty int, paid int, CHECK (qty > 0));"_s,
         {u"T t: qty INT R=qty > 0; paid INT"_s}},
        {"a column name inside another is no match",
         u"CREATE TABLE t (id int, paid int, CONSTRAINT ck CHECK (paid > 0));"_s,
         {u"T t: id INT; paid INT"_s, u"  CK ck paid > 0"_s}},
        {"a two-column check is a table rule",
         u"CREATE TABLE t (a int, b int, CHECK (a < b));"_s,
         {u"T t: a INT; b INT"_s, u"  CK  a < b"_s}},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(PgsScriptTest, ForeignKeys)
{
    // An R line reads parent->child, then id or nonid, the actions, and the pairs as child=parent.
    // FOREIGN KEY (a, b) REFERENCES p (y, x) must give a=y,b=x: pairing goes by the written list,
    // not by p's key order (x, y). REFERENCES p without a list uses p's primary key. A missing ON
    // clause is reported as none, so an explicit RESTRICT stays distinguishable. An unnamed
    // foreign key on c.x gets the server's name, c_x_fkey.
    const Case cases[] = {
        {"pairs by the referenced columns, actions",
         u"CREATE TABLE p (x int, y int, PRIMARY KEY (x, y));\n"
         "CREATE TABLE c (a int, b int, CONSTRAINT fk FOREIGN KEY (a, b) REFERENCES p (y, x) ON DELETE "
         "CASCADE ON "
         "UPDATE SET NULL);"_s,
         {u"T p: x INT NN; y INT NN"_s, u"  PK p_pkey/p_pkey(x,y)"_s, u"T c: a INT; b INT"_s,
          u"R fk p->c nonid del=cascade upd=setnull [a=y,b=x]"_s}},
        {"key columns of the child make it identifying",
         u"CREATE TABLE p (x int PRIMARY KEY);\n"
         "CREATE TABLE c (x int, CONSTRAINT c_pk PRIMARY KEY (x), CONSTRAINT fk FOREIGN KEY (x) REFERENCES p);"_s,
         {u"T p: x INT NN"_s, u"  PK p_pkey/p_pkey(x)"_s, u"T c: x INT NN"_s, u"  PK c_pk/c_pk(x)"_s,
          u"R fk p->c id del=none upd=none [x=x]"_s}},
        {"restrict is kept",
         u"CREATE TABLE p (x int PRIMARY KEY);\nCREATE TABLE c (x int REFERENCES p ON DELETE RESTRICT);"_s,
         {u"T p: x INT NN"_s, u"  PK p_pkey/p_pkey(x)"_s, u"T c: x INT"_s,
          u"R c_x_fkey p->c nonid del=restrict upd=none [x=x]"_s}},
        {"a self reference is never identifying",
         u"CREATE TABLE t (id int PRIMARY KEY, up int, CONSTRAINT fk FOREIGN KEY (up) REFERENCES t (id));"_s,
         {u"T t: id INT NN; up INT"_s, u"  PK t_pkey/t_pkey(id)"_s,
          u"R fk t->t nonid del=none upd=none [up=id]"_s}},
        {"the parent may come later in the script",
         u"CREATE TABLE c (x int);\nALTER TABLE ONLY c ADD CONSTRAINT fk FOREIGN KEY (x) REFERENCES p(x);\n"
         "CREATE TABLE p (x int PRIMARY KEY);"_s,
         {u"T c: x INT"_s, u"T p: x INT NN"_s, u"  PK p_pkey/p_pkey(x)"_s,
          u"R fk p->c nonid del=none upd=none [x=x]"_s}},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(PgsScriptTest, IndexViewAlterComment)
{
    // Shared by the scripts below so that their index, view, ALTER and COMMENT statements have a
    // table to work on. For that reason the expected dumps start with the line of public.emp,
    // changed only where the case changes it.
    const QString emp = u"CREATE TABLE public.emp (id int, name text);\n"_s;
    // In an index line desc= has one flag per column, so (name DESC, id) gives desc=1,0; an
    // expression index has no columns and keeps its text in F=. A view's column names come from
    // its column list, else from the alias, else from the selected column. Dollar quotes must be
    // read as one literal: the comma and AS inside $$a, b AS c$$ must not split the select list,
    // and the lone quote in $q$'$q$ must not open a string, or the names note, q, id would come
    // out wrong.
    const Case cases[] = {
        {"unique index, descending column",
         emp + u"CREATE UNIQUE INDEX ix ON public.emp (name DESC, id);"_s,
         {u"T public.emp: id INT; name TEXT"_s, u"  UK ix(name,id) desc=1,0"_s}},
        {"USING method and ONLY",
         emp + u"CREATE INDEX ix ON ONLY public.emp USING btree (name);"_s,
         {u"T public.emp: id INT; name TEXT"_s, u"  IX ix(name)"_s}},
        {"expression index",
         emp + u"CREATE INDEX ix ON public.emp (lower(name));"_s,
         {u"T public.emp: id INT; name TEXT"_s, u"  IX ix() F=lower(name)"_s}},
        {"view with a column list",
         emp + u"CREATE OR REPLACE VIEW v (a, b) AS\n SELECT id, name\n FROM public.emp;"_s,
         {u"T public.emp: id INT; name TEXT"_s, u"V v [a,b] SELECT id, name\n FROM public.emp "_s}},
        {"view text keeps quotes",
         emp + u"CREATE VIEW v AS SELECT name AS \"Name\"\n FROM public.emp;"_s,
         {u"T public.emp: id INT; name TEXT"_s,
          u"V v [Name] SELECT name AS \"Name\"\n FROM public.emp "_s}},
        {"view with a dollar-quoted literal before an alias",
         emp + u"CREATE VIEW v AS SELECT $$a, b AS c$$ AS note, $q$'$q$ AS q, id FROM public.emp;"_s,
         {u"T public.emp: id INT; name TEXT"_s,
          u"V v [note,q,id] SELECT $$a, b AS c$$ AS note, $q$'$q$ AS q, id FROM public.emp "_s}},
        {"alter only: primary key of pg_dump",
         emp + u"ALTER TABLE ONLY public.emp\n    ADD CONSTRAINT emp_pkey PRIMARY KEY (id, name);"_s,
         {u"T public.emp: id INT NN; name TEXT NN"_s, u"  PK emp_pkey/emp_pkey(id,name)"_s}},
        {"alter column set default and not null",
         emp +
             u"ALTER TABLE ONLY public.emp ALTER COLUMN id SET DEFAULT nextval('s'::regclass), ALTER name SET NOT NULL;"_s,
         {u"T public.emp: id INT D=nextval('s'::regclass); name TEXT NN"_s}},
        {"modify default not null",
         emp + u"ALTER TABLE public.emp MODIFY name DEFAULT 'x' NOT NULL;"_s,
         {u"T public.emp: id INT; name TEXT NN D='x'"_s}},
        {"add column",
         emp + u"ALTER TABLE public.emp ADD COLUMN age int NOT NULL;"_s,
         {u"T public.emp: id INT; name TEXT; age INT NN"_s}},
        {"drop a column, if it exists",
         emp + u"ALTER TABLE public.emp DROP COLUMN name CASCADE, DROP IF EXISTS gone, DROP CONSTRAINT x;"_s,
         {u"T public.emp: id INT"_s}},
        {"psql commands end at their line",
         u"\\restrict abc\n"_s + emp + u"\\connect other\nCOMMENT ON TABLE public.emp IS 'x';"_s,
         {u"T public.emp C=x: id INT; name TEXT"_s}},
        {"a key's options end at the ';' of a statement with another after it on its line",
         emp +
             u"ALTER TABLE public.emp ADD CONSTRAINT ck CHECK (id > 0) NOT VALID; CREATE TABLE u (b int);"_s,
         {u"T public.emp: id INT; name TEXT"_s, u"  CK ck id > 0"_s, u"T u: b INT"_s}},
        {"owner of a table or a sequence",
         emp + u"ALTER TABLE public.emp_seq OWNER TO me;"_s,
         {u"T public.emp: id INT; name TEXT"_s}},
        {"comment on table, quotes undoubled",
         emp + u"COMMENT ON TABLE public.emp IS 'it''s';"_s,
         {u"T public.emp C=it's: id INT; name TEXT"_s}},
        {"comment on column",
         emp + u"COMMENT ON COLUMN public.emp.name IS 'Name';"_s,
         {u"T public.emp: id INT; name TEXT C=Name"_s}},
        {"other statements are skipped",
         emp + u"SET search_path = public;\nCREATE SEQUENCE s;\nCREATE FUNCTION f() RETURNS TABLE (a int) AS "
               u"$$\n"
               "BEGIN RETURN; END;\n$$ LANGUAGE plpgsql;\nGRANT SELECT, INSERT ON public.emp TO x;"_s,
         {u"T public.emp: id INT; name TEXT"_s}},
    };
    RunCases(std::begin(cases), std::end(cases));
    // A comment on an unknown table fails and changes nothing.
    TestModel m(dtPostgreSQL);
    // Starts at -1, a count the import cannot give, so the check for 1 below also proves that the
    // value was written.
    int errors = -1;
    QStringList log;
    // This call fills errors and log, so it has to come before the checks on them. The dump still
    // shows the plain table: the CREATE TABLE ahead of the failing comment keeps its effect.
    EXPECT_EQ(scripttest::Text(Import(emp + u"COMMENT ON COLUMN public.x.name IS 'N';"_s, m, &errors, &log)),
              scripttest::Text({u"T public.emp: id INT; name TEXT"_s}));
    EXPECT_EQ(errors, 1);
    // QStringList::contains compares whole entries, so the message must be a log line of its own
    // and match to the letter. It says that the target table was not found.
    EXPECT_TRUE(log.contains(u"対象テーブルが見つかりませんでした"_s)) << scripttest::Text(log);
}

TEST(PgsScriptTest, CommentsGiveNamesByTheModelOptions)
{
    TestModel m(dtPostgreSQL);
    // The options must be set before the import, since names and definitions are derived from the
    // comments while the script is read. The table uses dtCommentCR and the column dtComment, so
    // that the two ways of splitting a comment can be told apart in one dump.
    m.Options().EntityNameType = ntComment;
    m.Options().EntityDefType = dtCommentCR;
    m.Options().AttrNameType = ntComment;
    m.Options().AttrDefType = dtComment;
    // The table's comment holds a line break: its first line becomes the name after the slash, and
    // the rest becomes the definition in C=. The column's comment is used whole for both, which is
    // why 氏名 appears twice.
    EXPECT_EQ(scripttest::Text(
                  Import(u"CREATE TABLE emp (name text);\nCOMMENT ON TABLE emp IS '社員\n社員の一覧';\n"
                         "COMMENT ON COLUMN emp.name IS '氏名';"_s,
                         m)),
              scripttest::Text({u"T emp/社員 C=社員の一覧: name/氏名 TEXT C=氏名"_s}));
    // A view's columns are named as a table's are: by their comment when it
    // has one, else by the name the server gives them.
    Import(u"CREATE VIEW v AS SELECT e.name, upper(e.name) AS big FROM emp e;\n"
           "COMMENT ON COLUMN v.name IS '氏名';"_s,
           m);
    // The view was imported into the same model, where emp already exists. The count is asserted
    // because the next line takes the first view by index.
    ASSERT_EQ(m->Views().Count(), 1);
    const TkrViewColumnList &c = m->Views()[0]->Columns();
    ASSERT_EQ(c.Count(), 2);
    // Column 0 has a comment and is named by it. Column 1 has none, so it falls back to its alias,
    // big.
    EXPECT_EQ(c.GetName(0), u"氏名"_s);
    EXPECT_EQ(c.GetName(1), u"big"_s);
}

TEST(PgsScriptTest, SameNameIsNumberedOrReplacedInAddMode)
{
    // Holds two tables called t and two views called v, whose columns a and b tell which
    // definition survived.
    const QString script =
        u"CREATE TABLE t (a int);\nCREATE TABLE t (b int);\nCREATE VIEW v AS SELECT a\n FROM t;\n"
        "CREATE VIEW v AS SELECT b\n FROM t;"_s;
    {
        TestModel m(dtPostgreSQL);
        const QStringList d = Import(script, m);
        // Without the add options nothing is dropped: two tables and two views make four lines,
        // tables first. The assertion also protects the indexing below.
        ASSERT_EQ(d.size(), 4);
        EXPECT_EQ(d[0], u"T t: a INT"_s);
        // Only the change of name is checked, not its form, so the numbering scheme can change
        // without breaking this test. The column part must still be that of the second table.
        EXPECT_NE(d[1], u"T t: b INT"_s); // numbered
        EXPECT_TRUE(d[1].endsWith(u": b INT"_s));
    }
    {
        TestModel m(dtPostgreSQL);
        // With both options set, the later definition replaces the earlier one of the same name.
        // Only column b is left in the table and in the view, and no numbered copy appears.
        m.Options().AddReverse = true;
        m.Options().AddRevReplace = true;
        EXPECT_EQ(scripttest::Text(Import(script, m)),
                  scripttest::Text({u"T t: b INT"_s, u"V v [b] SELECT b\n FROM t "_s}));
    }
}

} // namespace

namespace {

// The layout a schema dump writes: settings, ownership, sequences, function
// bodies, keys and foreign keys added after all tables.
TEST(PgsScriptTest, DumpLayoutReadsTablesKeysAndRelationships)
{
    // The function body holds semicolons between its $$ marks, which must not end the statement.
    // Keys, defaults and the foreign key arrive in ALTER TABLE statements after the tables, so
    // they must find and change tables already read.
    const QString dump = uR"(--
-- PostgreSQL database dump
--
SET statement_timeout = 0;
SET client_encoding = 'UTF8';
SELECT pg_catalog.set_config('search_path', '', false);

CREATE FUNCTION public.touch() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  NEW.updated := now();
  RETURN NEW;
END;
$$;

ALTER FUNCTION public.touch() OWNER TO postgres;

CREATE TABLE public.dept (
    id integer NOT NULL,
    name character varying(40) NOT NULL
);

ALTER TABLE public.dept OWNER TO postgres;

CREATE SEQUENCE public.dept_id_seq
    AS integer
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;

ALTER SEQUENCE public.dept_id_seq OWNED BY public.dept.id;

CREATE TABLE public.emp (
    id integer NOT NULL,
    dept_id integer,
    salary numeric(10,2) DEFAULT 0,
    updated timestamp without time zone
);

ALTER TABLE ONLY public.dept ALTER COLUMN id SET DEFAULT nextval('public.dept_id_seq'::regclass);

ALTER TABLE ONLY public.dept
    ADD CONSTRAINT dept_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.emp
    ADD CONSTRAINT emp_pkey PRIMARY KEY (id);

CREATE INDEX emp_dept_idx ON public.emp USING btree (dept_id);

CREATE TRIGGER emp_touch BEFORE UPDATE ON public.emp FOR EACH ROW EXECUTE FUNCTION public.touch();

ALTER TABLE ONLY public.emp
    ADD CONSTRAINT emp_dept_fkey FOREIGN KEY (dept_id) REFERENCES public.dept(id) ON DELETE SET NULL;

COMMENT ON TABLE public.emp IS 'Employees';

GRANT SELECT ON TABLE public.emp TO PUBLIC;
)"_s;
    TestModel m(dtPostgreSQL);
    int errors = -1;
    QStringList log;
    const QStringList d = Import(dump, m, &errors, &log);
    // Statements the model has no place for, such as the settings, sequences, trigger and grants,
    // must be skipped without counting as errors. The log is printed on failure to show which
    // statement was to blame.
    EXPECT_EQ(errors, 0) << scripttest::Text(log);
    // Tables keep their schema in the T lines, but the relationship line shows the bare names
    // dept->emp. The default of dept.id comes from a later ALTER, and the comment on emp from a
    // statement near the end.
    EXPECT_EQ(
        scripttest::Text(d),
        scripttest::Text({
            u"T public.dept: id INTEGER NN D=nextval('public.dept_id_seq'::regclass); name VARCHAR(40,0) NN"_s,
            u"  PK dept_pkey/dept_pkey(id)"_s,
            u"T public.emp C=Employees: id INTEGER NN; dept_id INTEGER; salary NUMERIC(10,2) D=0; updated TIMESTAMP"_s,
            u"  PK emp_pkey/emp_pkey(id)"_s,
            u"  IX emp_dept_idx(dept_id)"_s,
            u"R emp_dept_fkey dept->emp nonid del=setnull upd=none [dept_id=id]"_s,
        }));
}

// Statements that are not text of this grammar never crash the reader.
TEST(PgsScriptTest, GarbageFailsCleanly)
{
    // Most inputs break off inside a clause, where a reader expecting one more token would run
    // past the end. The last four open a quote, a dollar quote or a comment that never closes, so
    // the scan for its end reaches the end of the script.
    const QString inputs[] = {
        u"CREATE"_s,
        u"CREATE TABLE"_s,
        u"CREATE TABLE t ("_s,
        u"CREATE TABLE t (a"_s,
        u"CREATE TABLE t (a int,"_s,
        u"CREATE TABLE t (a int))"_s,
        u"CREATE TABLE t (a int CHECK"_s,
        u"CREATE TABLE t (a int DEFAULT)"_s,
        u"CREATE TABLE t (a int, CONSTRAINT)"_s,
        u"CREATE TABLE t (a int, FOREIGN KEY (a) REFERENCES)"_s,
        u"CREATE TABLE t (a int REFERENCES p ON DELETE)"_s,
        u"CREATE INDEX ON"_s,
        u"CREATE INDEX i ON t ()"_s,
        u"CREATE VIEW"_s,
        u"CREATE VIEW v AS"_s,
        u"ALTER TABLE"_s,
        u"ALTER TABLE t ADD"_s,
        u"COMMENT ON TABLE t IS"_s,
        u"COMMENT ON COLUMN IS 'x'"_s,
        u")))((("_s,
        u"'"_s,
        u"\""_s,
        u"$$"_s,
        u"/*"_s,
    };
    for (const QString &in : inputs) {
        SCOPED_TRACE(in.toStdString());
        TestModel m(dtPostgreSQL);
        // A valid table comes first, so the check shows both that earlier work survives and that
        // the broken text adds nothing, not even a half-read table or view. The result is ignored
        // because the error count is not part of this test.
        ImportScriptText(m.Root(), u"CREATE TABLE t (a int);\n"_s + in, dtPostgreSQL);
        EXPECT_EQ(scripttest::Text(scripttest::Dump(m.Root())), "T t: a INT");
    }
}

} // namespace

namespace {

// An ALTER that fails after it changed the key or checks of a table that
// was there puts the table back as it was.
TEST(PgsScriptTest, AFailingAlterLeavesTheTableAsItWas)
{
    // A named local lives until the end of the test, so it is still in place when RunFailCases
    // runs.
    scripttest::PrefixedKeyNames keyNames;
    // The table starts with a named key on a and a check on c, so there is an existing key and an
    // existing rule that a failed ALTER could lose.
    const QString fixture =
        u"CREATE TABLE t (a int NOT NULL, b int, c int CHECK (c > 0), CONSTRAINT pk_t PRIMARY KEY (a));"_s;
    // Valid clauses come before the one that names the missing column nope, so there are changes
    // to undo when the failure is met. In the second case the failure lies within one clause: b
    // exists, nope does not. Putting back the key alone would not do, since a primary key also
    // makes its columns NOT NULL. The last text of a case is the expected message, that column
    // nope does not exist.
    const scripttest::FailCase cases[] = {
        {"a named key, then a bad clause",
         u"ALTER TABLE t ADD CONSTRAINT pk2 PRIMARY KEY (b) DEFERRABLE, ALTER nope SET NOT NULL;"_s,
         u"列 nope がありません"_s},
        {"a key on a column that is not there", u"ALTER TABLE t ADD PRIMARY KEY (b, nope);"_s,
         u"列 nope がありません"_s},
        {"table checks, then a bad clause",
         u"ALTER TABLE t ADD CHECK (b > 0), ADD CHECK (b > c), ALTER nope DROP NOT NULL;"_s,
         u"列 nope がありません"_s},
        {"a new key column, then a bad clause",
         u"ALTER TABLE t ADD COLUMN d int PRIMARY KEY, ALTER nope DROP DEFAULT;"_s,
         u"列 nope がありません"_s},
        {"a new column with two checks, then a bad clause",
         u"ALTER TABLE t ADD COLUMN d int CHECK (d > 0) CHECK (d < 9), ALTER nope DROP DEFAULT;"_s,
         u"列 nope がありません"_s},
    };
    scripttest::RunFailCases(dtPostgreSQL, fixture, std::begin(cases), std::end(cases));
}

} // namespace

// Deferral words on keys and foreign keys reach the model, in every order
// the server takes them (a dump writes them on ALTER TABLE ... ADD).
TEST(PgsScriptDeferral, KeysAndForeignKeysKeepTheirDeferral)
{
    // immediate is expected to be true only together with deferrable: a key that is not deferrable
    // reports false for both. DEFERRABLE alone gives true, true because the check is immediate
    // unless the words say otherwise.
    const struct
    {
        const char *what;
        QString words;
        bool deferrable, immediate;
    } cases[] = {
        {"none", QString(), false, false},
        {"deferrable alone is checked at once", u" DEFERRABLE"_s, true, true},
        {"initially deferred", u" DEFERRABLE INITIALLY DEFERRED"_s, true, false},
        {"initially immediate", u" DEFERRABLE INITIALLY IMMEDIATE"_s, true, true},
        {"initially deferred first", u" INITIALLY DEFERRED DEFERRABLE"_s, true, false},
        {"initially deferred implies deferrable", u" INITIALLY DEFERRED"_s, true, false},
        {"not deferrable", u" NOT DEFERRABLE"_s, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m(dtPostgreSQL);
        int errors = 0;
        QStringList log;
        // One arg call fills all three places, because QString::arg replaces each occurrence of
        // the lowest-numbered marker. The words thus reach a key inside CREATE TABLE, a unique key
        // added by ALTER, and a foreign key, where they follow ON DELETE CASCADE. For the first
        // case the marker becomes nothing.
        Import(u"CREATE TABLE p (x int, u int, CONSTRAINT p_pk PRIMARY KEY (x)%1);\n"
               "ALTER TABLE ONLY p ADD CONSTRAINT uq_u UNIQUE (u)%1;\n"
               "CREATE TABLE c (x int);\n"
               "ALTER TABLE ONLY c ADD CONSTRAINT fk FOREIGN KEY (x) REFERENCES p(x) ON DELETE CASCADE%1;"_s
                   .arg(c.words),
               m, &errors, &log);
        // A clause the reader rejects would leave the key or relationship out, so this stops with
        // the log before the lookups below.
        ASSERT_EQ(errors, 0) << log.join(u'\n').toStdString();
        TkrEntityInstance *p = nullptr;
        for (TkrEntityInstance *e : m->Entities())
            if (e->PhysicalName() == u"p")
                p = e;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->PrimaryKey()->Deferrable(), c.deferrable);
        EXPECT_EQ(p->PrimaryKey()->InitiallyImmediate(), c.immediate);
        const TkrIndex *uq = nullptr;
        for (const TkrIndex *x : p->Indexes())
            if (x->PhysicalName() == u"uq_u")
                uq = x;
        ASSERT_NE(uq, nullptr);
        EXPECT_EQ(uq->Deferrable(), c.deferrable);
        EXPECT_EQ(uq->InitiallyImmediate(), c.immediate);
        // With exactly one relationship in the model, the first element is the foreign key fk, and
        // dereferencing begin() is valid.
        ASSERT_EQ(m->Relations().Count(), 1);
        const TkrRelationInstance *r = *m->Relations().begin();
        EXPECT_EQ(r->Deferrable(), c.deferrable);
        EXPECT_EQ(r->InitiallyImmediate(), c.immediate);
    }
}

// A view reads a table by its quoted name whatever the name holds: a line
// break, a comment mark or a quote of another dialect.
TEST(PgsScriptTest, AViewFindsATableOfAQuotedNameWithALineBreak)
{
    // The last name holds a CR and LF, which must survive unchanged in the name even though the
    // statement around it uses the same line ends as plain blanks.
    for (const QString &name : {u"a b"_s, u"a\nb"_s, u"`\n*/"_s, u"a\r\nb"_s}) {
        SCOPED_TRACE(name.toStdString());
        TestModel m(dtPostgreSQL);
        // Wrapping is enough here because none of the names holds a double quote; one that did
        // would need it doubled.
        const QString quoted = u'"' + name + u'"';
        Import(u"CREATE TABLE "_s + quoted + u" (id int);\nCREATE VIEW v AS\r\nSELECT id\r\nFROM "_s + quoted +
                   u"\r\n;"_s,
               m);
        TkrEntityInstance *t = m->Entities().FindPName(name, false);
        ASSERT_TRUE(t);
        TkrViewInstance *v = m->Views().FindPName(u"v"_s, false);
        ASSERT_TRUE(v);
        // Exactly one source is expected, and it must be the same object as the imported table,
        // not merely one of equal name. On failure the stored subquery text is printed, to show
        // what was read in the table's place.
        ASSERT_EQ(v->Tables().Count(), 1);
        EXPECT_EQ(v->Tables().GetTable(0), t) << v->Tables().GetSubQuery(0).toStdString();
    }
}
