/*
 * Holds a table of schema changes and the function Run, which tries the synchronisation script on
 * live PostgreSQL databases for the table rows it is given. A case's place in the table becomes
 * the prefix of its objects, so the statements of several cases can stand side by side. Run builds
 * the wanted database and three copies of the present one, reads the model from the first, lets
 * Write swap in hand-written texts and has a single script made from the comparison. After the
 * runs MissingModelObjects, a second comparison, Rows and Dump judge the result in that order. The
 * first failure ends Run with a Finding whose step is not empty.
 */
#pragma once
// The change matrix of the PostgreSQL synchronisation: one case a row, each a
// database as it is (schema and rows) and the database as it should be, from
// which the model is read. The model is compared with the first, the script
// written and run once by psql (stopping at the first error) and once by the
// program's runner, each on a database of its own; then the comparison finds
// nothing, every table's rows are byte-equal to the wanted database's and the
// schema dump is the wanted one's. A case the script cannot carry names its
// table as passed over and leaves every row as it was.
//
// Every case names its objects with the prefix {p}: several cases go into
// one database together, which the seeded random test does.

#include <QDir>
#include <QTemporaryDir>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/pgfeatures.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/relationship.h"

namespace syncmatrix {

using namespace Qt::StringLiterals;

// A text of the model as a designer writes it, put in place of the one the
// server gave back when the model was read: the server keeps it in a form
// of its own, which the comparison must take as the same.
struct Written
{
    // Chooses which part of the model Write replaces. Default, Check and BareCheck work on a
    // column's own text, and BareCheck also empties the check's name. TableCheck works on the
    // table's list of rules. CodeSet builds a code definition, gives it to the column and empties
    // the column's check text. Write treats a value that is none of the first four as a code set,
    // so a new kind needs a branch of its own there.
    enum What { Default, Check, BareCheck, TableCheck, CodeSet } what; // BareCheck: a check without its name
    // The table name carries {p} and so does a table check's name, because both are database
    // objects that several cases would otherwise share. A column's name is used as it stands,
    // since it is unique within its table already. So the check is written {p}ck_t_not and the
    // column simply c.
    QString table, column; // column: the check's name for a table check
    // Goes into the model without the prefix being filled in, so it must not contain {p}: the
    // three characters would stay in the model as they are. For a code set A,B gives the two codes
    // A and B. The split does not trim, so a blank after the comma would become part of the code.
    QString text;          // a code set: its codes, split at ","
};

// A plain aggregate filled by position, so the order of its members is the order in which the
// table below writes them. A case that sets a later member has to fill those before it: one with
// applied but no written texts puts an empty pair of braces between passedOver and applied. A
// member inserted in the middle would shift the values of the longer rows.
struct Case
{
    // Tells a reader which change the row tries. Run does not use it and puts only the prefix,
    // such as m12_, into its texts, so the number is what leads from a failure back to the row.
    const char *what;
    // Run in this order on three databases, so a type stands before the table that uses it and a
    // parent before its child. The statements have to give the same rows each time they run,
    // because the rows of one database later serve as the state before the run for the others. The
    // result must differ from the wanted one in something the comparison sees, or Run reports that
    // there was no difference.
    QStringList from; // the database as it is, with rows
    // Run only on the wanted database. The rows are what the server leaves, not what a fresh
    // insert would give: a column added with DEFAULT 'b' fills old rows with b, so the case
    // inserts (1, 'c', 'b'), while a default set on a column that exists leaves its old NULLs,
    // which the case therefore inserts by name. A case with passedOver may leave the rows out,
    // since Run returns before it compares them with these.
    QStringList to;   // as it should be, with the rows the change leaves
    // Not empty: the script passes the change over, naming this.
    QString passedOver;
    // Changes the model only, after it was read; the wanted database keeps the form made by the
    // statements above. A hand-written 1e10 thus meets whatever the server gives back for the same
    // default, and neither the first comparison's script nor the second comparison may be led
    // astray by the two spellings.
    QList<Written> written;
    // Not empty: a question both databases answer true to after the run, that
    // the other changes of a script that passes one over applied.
    QString applied;
};

// The result of Run, with its sense turned round from a success flag: an empty Finding means that
// the checks passed, and it converts to true when something failed. The conversion is explicit, so
// it works in a condition but a Finding does not slip into a number by accident.
struct Finding
{
    // Names the check that failed, and its being empty or not is the only thing the conversion to
    // bool looks at. A Finding with a step and no detail, as for a case that shows no difference,
    // is still a failure. A new failing path must therefore set the step, whatever it writes into
    // the detail.
    QString step;
    QString detail;
    explicit operator bool() const { return !step.isEmpty(); }
};

// Fills in the place of a case in the table: for place 3, {p}t becomes m3_t and "{p}Users" in
// quotes becomes "m3_Users". The prefix is in lower case on purpose of the rules for names: the
// server folds an unquoted name to lower case, so the same prefix fits quoted names, unquoted ones
// and names compared as strings with pg_constraint.
inline QString Prefixed(const QString &sql, int at)
{
    // The copy is needed because replace changes the string it is called on and sql is const. Just
    // the exact text {p} is replaced, so an array literal such as '{a}' in a case passes through
    // untouched, whereas an array literal '{p}' would be turned into a prefix. A text without {p}
    // comes back as it was.
    return QString(sql).replace(u"{p}"_s, u"m%1_"_s.arg(at));
}

// The model's texts as written by hand.
inline QString Write(TkrModelInstance &model, const QList<Written> &written, int at)
{
    // Returns an empty string when the whole list was applied, or else a text naming the first
    // thing not found. The entries are applied one after another and nothing is undone, so after a
    // failure the model holds the ones before it; Run gives up at that point and does not use the
    // model further.
    for (const Written &w : written) {
        // The names are looked up with the prefix filled in, so the model must already have been
        // read from a database in which the case ran under the same number. With place 5 the entry
        // {p}t is sought as m5_t.
        TkrEntityInstance *e = model.Entities().FindPName(Prefixed(w.table, at), true);
        if (!e)
            return u"no table "_s + Prefixed(w.table, at);
        // Handled first and left with continue, because here the member column holds the name of a
        // check. Falling through to the search for an attribute would look for a column called
        // {p}ck_t_not and report it as missing.
        if (w.what == Written::TableCheck) {
            const qsizetype i = e->Rules().IndexOf(Prefixed(w.column, at));
            // A negative index means that no rule has this name. It has to be caught before
            // SetValue, which takes the index as its place in the list.
            if (i < 0)
                return u"no check "_s + Prefixed(w.column, at);
            // Replaces the text at the index found and touches no name, so the check is still
            // sought under its own name on the server afterwards.
            e->Rules().SetValue(i, w.text);
            continue;
        }
        TkrAttribute *a = e->Attributes().FindPName(w.column, true);
        // A misspelt column in the table of cases ends here as a setup failure. Without it the
        // null pointer would be used by the setters below.
        if (!a)
            return u"no column "_s + w.column;
        if (w.what == Written::Default) {
            // The text is set as a designer would type it, quotes and casts included: CAST('7' AS
            // smallint) stands for a column whose statement says '7'::smallint. The two spellings
            // mean the same value, and the comparison has to see that.
            a->SetDefaultValue(w.text);
        } else if (w.what == Written::Check || w.what == Written::BareCheck) {
            // Both kinds of column check take the bare condition, such as q > 0, without the word
            // CHECK and its brackets. The only thing that sets them apart is the name, which the
            // next step deals with.
            a->SetRuleValue(w.text);
            // The server names an unnamed column check itself, m5_t_q_check for column q of m5_t,
            // so a model read back may carry a name that no designer wrote. Emptying it gives the
            // model of somebody who left the name out. MissingModelObjects then skips this check,
            // because it has no name to look for, and the schema dump is left to judge the name
            // the script gave.
            if (w.what == Written::BareCheck)
                a->SetRuleName({});
        } else {
            // The definition is made with the model as its first argument and an ID taken from the
            // model, and is handed to the column further down. It is built here in full before the
            // column gets it.
            auto *code = new TkrCodeDefine(&model, model.MaxID());
            // The prefix keeps the code sets of two cases apart when they share one model. Within
            // a single case the name is fixed, so two entries of this kind in one case would both
            // be called m5_codes.
            code->SetName(Prefixed(u"{p}codes"_s, at));
            code->SetCodeList(w.text.split(u','));
            code->SetSeiyaku(true);
            a->SetCodeDefine(code);
            // The check text read from the server, in the case at hand for k IN ('A', 'B'), is
            // emptied so that the codes A and B are the model's only source for it. Left in place,
            // it would match the server by itself and the case would not try the code set. With
            // the text empty MissingModelObjects asks for no column check here.
            a->SetRuleValue({});
        }
    }
    // An empty text is the sign of success, which the caller tests with isEmpty. An empty list of
    // entries ends here too and leaves the model as it was read.
    return {};
}

// Every table and column kind, each row of the table one case.
inline const QList<Case> &Cases()
{
    // Built at the first call and kept until the program ends, so references into it stay valid. A
    // row's index is its identity: it is what Run takes and what Prefixed puts into the names. A
    // row inserted in the middle renumbers those after it, and with them the object names in
    // failure texts and what a given list of numbers stands for. Counts in passedOver follow SQL's
    // rules: of q = 5, 500 and NULL only 500 breaks CHECK (q < 100), since a check that yields
    // NULL passes, hence one row.
    static const QList<Case> cases = {
        {"text to integer needs a cast",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty text)"_s, u"INSERT INTO {p}t VALUES (1, '12'), (2, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty integer)"_s, u"INSERT INTO {p}t VALUES (1, 12), (2, NULL)"_s}},
        {"NOT NULL set and dropped",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b text NOT NULL)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 'y')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text NOT NULL, b text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 'y')"_s}},
        {"text to an enum of the database",
         {u"CREATE TYPE {p}mood AS ENUM ('low', 'high')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, m text DEFAULT 'low')"_s,
          u"INSERT INTO {p}t VALUES (1, 'high'), (2, NULL)"_s},
         {u"CREATE TYPE {p}mood AS ENUM ('low', 'high')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, m {p}mood DEFAULT 'low')"_s,
          u"INSERT INTO {p}t VALUES (1, 'high'), (2, NULL)"_s}},
        {"enum to another enum",
         {u"CREATE TYPE {p}e1 AS ENUM ('x', 'y')"_s, u"CREATE TYPE {p}e2 AS ENUM ('y', 'x')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, m {p}e1)"_s, u"INSERT INTO {p}t VALUES (1, 'y')"_s},
         {u"CREATE TYPE {p}e1 AS ENUM ('x', 'y')"_s, u"CREATE TYPE {p}e2 AS ENUM ('y', 'x')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, m {p}e2)"_s, u"INSERT INTO {p}t VALUES (1, 'y')"_s}},
        {"identity added",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s},
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s}},
        {"identity added to a nullable column with a default",
         {u"CREATE TABLE {p}t (n bigint DEFAULT 0, v text)"_s, u"INSERT INTO {p}t VALUES (5, 'a')"_s},
         {u"CREATE TABLE {p}t (n bigint GENERATED ALWAYS AS IDENTITY, v text)"_s,
          u"INSERT INTO {p}t OVERRIDING SYSTEM VALUE VALUES (5, 'a')"_s}},
        {"identity by default to always",
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"identity options changed",
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t VALUES (-7, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY (START WITH -500 INCREMENT BY 2 "
          u"MINVALUE -1000 MAXVALUE 900000 CACHE 5 CYCLE) PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t VALUES (-7, 'a')"_s}},
        {"identity removed",
         {u"CREATE TABLE {p}t (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s}},
        {"identity column widened",
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1), (2)"_s},
         {u"CREATE TABLE {p}t (id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1), (2)"_s}},
        {"table made with identity bounds",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}n (id integer GENERATED ALWAYS AS IDENTITY (START WITH -500 MINVALUE -1000), v text)"_s}},
        {"serial to bigserial",
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id bigserial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"bigserial to serial",
         {u"CREATE TABLE {p}t (id bigserial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a')"_s},
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a')"_s}},
        {"integer drawing on a free sequence to serial",
         {u"CREATE SEQUENCE {p}t_id_seq"_s,
          u"CREATE TABLE {p}t (id integer NOT NULL DEFAULT nextval('{p}t_id_seq') PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"plain integer to serial",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s},
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s}},
        {"serial to plain integer",
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s}},
        {"smallserial to serial keeps the sequence and the default",
         {u"CREATE TABLE {p}t (id smallserial PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) SELECT 'v' || g FROM generate_series(1, 30) g"_s},
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) SELECT 'v' || g FROM generate_series(1, 30) g"_s}},
        {"serial to smallserial keeps the sequence and the default",
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id smallserial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"integer drawing on a free sequence to bigserial",
         {u"CREATE SEQUENCE {p}t_id_seq"_s,
          u"CREATE TABLE {p}t (id integer NOT NULL DEFAULT nextval('{p}t_id_seq') PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id bigserial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"serial to identity",
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a'), (2, 'b')"_s}},
        {"generation dropped",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b integer GENERATED ALWAYS AS (a * 2) STORED)"_s,
          u"INSERT INTO {p}t (id, a) VALUES (1, 1), (2, 5)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 1, 2), (2, 5, 10)"_s}},
        {"column made generated",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b integer, c text)"_s,
          u"INSERT INTO {p}t VALUES (1, 1, 7, 'x'), (2, 5, 10, 'y')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b integer GENERATED ALWAYS AS (a * 2) STORED, "
          u"c text)"_s,
          u"INSERT INTO {p}t (id, a, c) VALUES (1, 1, 'x'), (2, 5, 'y')"_s}},
        {"generation changed",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b bigint GENERATED ALWAYS AS (a * 2) STORED)"_s,
          u"INSERT INTO {p}t (id, a) VALUES (1, 1), (2, 5)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b bigint GENERATED ALWAYS AS (a + 100) STORED)"_s,
          u"INSERT INTO {p}t (id, a) VALUES (1, 1), (2, 5)"_s}},
        {"a column added with its own collation",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text)"_s, u"INSERT INTO {p}t VALUES (1, 'x')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b text COLLATE \"C\")"_s,
          u"INSERT INTO {p}t (id, a) VALUES (1, 'x')"_s}},
        {"generated column added",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer)"_s, u"INSERT INTO {p}t VALUES (1, 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, g text GENERATED ALWAYS AS ('n' || a) STORED)"_s,
          u"INSERT INTO {p}t (id, a) VALUES (1, 1)"_s}},
        {"new table over a new enum",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"CREATE TYPE {p}color AS ENUM ('red', 'it''s')"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, c {p}color)"_s}},
        {"new table over a new domain",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s,
          u"CREATE DOMAIN {p}qty AS integer DEFAULT 1 NOT NULL CONSTRAINT {p}qty_pos CHECK (VALUE > 0)"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, q {p}qty)"_s}},
        {"new table over an enum the database holds with fewer values",
         {u"CREATE TYPE {p}lvl AS ENUM ('low', 'high')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE TYPE {p}lvl AS ENUM ('low', 'mid', 'high', 'top')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, l {p}lvl)"_s}},
        {"new table over an enum whose new value is its default",
         {u"CREATE TYPE {p}lvl AS ENUM ('low', 'high')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE TYPE {p}lvl AS ENUM ('low', 'mid', 'high')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1)"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, l {p}lvl DEFAULT 'mid' CHECK (l <> 'high'))"_s}},
        {"column added over the value its enum gains",
         {u"CREATE TYPE {p}st AS ENUM ('a', 'c')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c')"_s},
         {u"CREATE TYPE {p}st AS ENUM ('a', 'b', 'c')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st, s2 {p}st DEFAULT 'b')"_s,
          u"INSERT INTO {p}t VALUES (1, 'c', 'b')"_s}},
        {"new table over a domain the database holds otherwise",
         {u"CREATE DOMAIN {p}code AS varchar(8)"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE DOMAIN {p}code AS varchar(8) DEFAULT 'x' CONSTRAINT {p}code_len CHECK (char_length(VALUE) < 4)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, c {p}code)"_s}},
        {"new table over a new enum and an array of it",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s,
          u"CREATE TYPE {p}tag AS ENUM ('a', 'b')"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, one {p}tag DEFAULT 'a', many {p}tag[])"_s}},
        {"new column over a new domain",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1)"_s},
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"INSERT INTO {p}t VALUES (1)"_s}},
        {"column retyped to a new enum",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, s text)"_s, u"INSERT INTO {p}t VALUES (1, 'on'), (2, 'off')"_s},
         {u"CREATE TYPE {p}sw AS ENUM ('on', 'off')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}sw)"_s,
          u"INSERT INTO {p}t VALUES (1, 'on'), (2, 'off')"_s}},
        {"enum gaining values",
         {u"CREATE TYPE {p}st AS ENUM ('a', 'c')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c')"_s},
         {u"CREATE TYPE {p}st AS ENUM ('a', 'b', 'c', 'd')"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st, n text)"_s, u"INSERT INTO {p}t VALUES (1, 'c')"_s}},
        {"inheritance parent loses a column its child keeps",
         {u"CREATE TABLE {p}base (created_at timestamp, e text)"_s,
          u"CREATE TABLE {p}a (a1 integer, a2 text) INHERITS ({p}base)"_s,
          u"INSERT INTO {p}a VALUES ('2026-01-01', 'ev', 1, 'x')"_s,
          u"INSERT INTO {p}base VALUES ('2026-02-01', 'pe')"_s},
         {u"CREATE TABLE {p}base (created_at timestamp)"_s,
          u"CREATE TABLE {p}a (e text, a1 integer, a2 text) INHERITS ({p}base)"_s,
          u"INSERT INTO {p}a VALUES ('2026-01-01', 'ev', 1, 'x')"_s, u"INSERT INTO {p}base VALUES ('2026-02-01')"_s}},
        // A rebuild never empties a table: where no column carries over, the
        // rows stay with the new columns' defaults or NULL.
        {"rebuild with no column carried over",
         {u"CREATE TABLE {p}t (a integer)"_s, u"INSERT INTO {p}t VALUES (1), (2)"_s},
         {u"CREATE TABLE {p}t (x integer, y integer DEFAULT 7)"_s, u"INSERT INTO {p}t VALUES (NULL, 7), (NULL, 7)"_s}},
        {"rebuild into a new NOT NULL key no column fills",
         {u"CREATE TABLE {p}users (id integer PRIMARY KEY)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}users VALUES (1), (2), (3)"_s},
         {u"CREATE TABLE {p}users (user_id integer PRIMARY KEY, name text)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"行が 3 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a NOT NULL column without default added over rows",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x'), (2, 'y')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, n integer NOT NULL)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a NOT NULL column without default added to an empty table",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, n integer NOT NULL)"_s}},
        {"view over a DISTINCT column",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, carrier text)"_s, u"INSERT INTO {p}t VALUES (1, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, carrier text)"_s, u"INSERT INTO {p}t VALUES (1, 'a')"_s,
          u"CREATE VIEW {p}v AS SELECT DISTINCT c.carrier FROM {p}t c"_s}},
        {"views over DISTINCT ON and DISTINCT",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, carrier text, n integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 2)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, carrier text, n integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 2)"_s,
          u"CREATE VIEW {p}v1 AS SELECT DISTINCT ON (carrier) carrier, n FROM {p}t ORDER BY carrier, n DESC"_s,
          u"CREATE VIEW {p}v2 AS SELECT DISTINCT carrier, n FROM {p}t"_s}},
        {"a column's collation changed",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, name text, k text COLLATE \"C\")"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 'b')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, name text COLLATE \"C\", k text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 'b')"_s}},
        {"unique index NULLS NOT DISTINCT, an index's collation and storage parameters added",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, note text, a text, b integer)"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 'x', 1), (2, 'a', 'y', 2)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, note text, a text, b integer)"_s,
          u"CREATE UNIQUE INDEX {p}ux_t_note ON {p}t (note) NULLS NOT DISTINCT"_s,
          u"CREATE INDEX {p}ix_t_a ON {p}t (a COLLATE \"C\")"_s,
          u"CREATE INDEX {p}ix_t_b ON {p}t (b) WITH (fillfactor = 70)"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 'x', 1), (2, 'a', 'y', 2)"_s}},
        {"an index's collation and storage parameters changed",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b integer)"_s,
          u"CREATE INDEX {p}ix_t_a ON {p}t (a)"_s, u"CREATE INDEX {p}ix_t_b ON {p}t (b) WITH (fillfactor = 70)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b integer)"_s,
          u"CREATE INDEX {p}ix_t_a ON {p}t (a COLLATE \"C\")"_s,
          u"CREATE INDEX {p}ix_t_b ON {p}t (b) WITH (fillfactor = 50)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 1)"_s}},
        {"keys made deferrable",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY, u text, CONSTRAINT {p}uq_p UNIQUE (u))"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, CONSTRAINT {p}fk_c FOREIGN KEY (pid) "
          u"REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}p VALUES (1, 'a')"_s, u"INSERT INTO {p}c VALUES (1, 1)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY, u text, "
          u"CONSTRAINT {p}uq_p UNIQUE (u) DEFERRABLE INITIALLY DEFERRED)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, CONSTRAINT {p}fk_c FOREIGN KEY (pid) "
          u"REFERENCES {p}p (id) DEFERRABLE)"_s,
          u"INSERT INTO {p}p VALUES (1, 'a')"_s, u"INSERT INTO {p}c VALUES (1, 1)"_s}},
        {"a column whose name differs from the model's only in case",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, \"Name\" text)"_s, u"INSERT INTO {p}t VALUES (1, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, name text)"_s, u"INSERT INTO {p}t VALUES (1, NULL)"_s}},
        {"tables whose names differ only in case",
         {u"CREATE TABLE \"{p}Users\" (id integer PRIMARY KEY)"_s, u"CREATE TABLE {p}users (id integer PRIMARY KEY, x text)"_s,
          u"INSERT INTO \"{p}Users\" VALUES (1)"_s, u"INSERT INTO {p}users VALUES (2, 'b')"_s},
         {u"CREATE TABLE \"{p}Users\" (id integer PRIMARY KEY, y text)"_s,
          u"CREATE TABLE {p}users (id integer PRIMARY KEY, x text)"_s, u"INSERT INTO \"{p}Users\" VALUES (1)"_s,
          u"INSERT INTO {p}users VALUES (2, 'b')"_s}},
        {"primary key dropped",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'a')"_s}},
        {"column check and a named table check on one column",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty integer CHECK (qty > 0), "
          u"CONSTRAINT {p}ck_t_qty CHECK (qty <= 50))"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty integer CHECK (qty >= 0), "
          u"CONSTRAINT {p}ck_t_qty CHECK (qty <= 50))"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s}},
        {"a numeric column check beside a named table check on the same column",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty numeric(5) CHECK (qty >= 0), "
          u"CONSTRAINT {p}ck_t_qty CHECK (qty <= 50))"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, qty numeric(5) CHECK (qty >= 0), "
          u"CONSTRAINT {p}ck_t_qty CHECK (qty <= 50), m text)"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s}},
        {"a named column check changed in place keeps its name",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, st text CONSTRAINT {p}ck_st CHECK (st IN ('a', 'b')))"_s,
          u"INSERT INTO {p}t VALUES (1, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, st text CONSTRAINT {p}ck_st CHECK (st IN ('a', 'b', 'c')))"_s,
          u"INSERT INTO {p}t VALUES (1, 'a')"_s}},
        {"a rebuilt table's named numeric check keeps its name",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, price numeric(8,2) "
          u"CONSTRAINT {p}ck_price CHECK (price >= 0))"_s,
          u"INSERT INTO {p}t VALUES (1, 2, 3.50)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, price numeric(8,2) "
          u"CONSTRAINT {p}ck_price CHECK (price >= 0))"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 2, 3.50)"_s}},
        {"checks with IN, BETWEEN and LIKE added",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, c text, n integer, s text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 3, 'ab')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, c text CHECK (c IN ('a', 'b')), "
          u"n integer CHECK (n BETWEEN 1 AND 5), s text CHECK (s LIKE 'a%'), "
          u"CONSTRAINT {p}ck_t_not CHECK (c NOT IN ('x', 'y')))"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 3, 'ab')"_s}},
        {"defaults of every literal kind",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, b bigint, c double precision, d text, "
          u"e numeric(10,2), f boolean, g date)"_s,
          u"INSERT INTO {p}t (id) VALUES (1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer DEFAULT -1, b bigint DEFAULT 9000000000, "
          u"c double precision DEFAULT 1e10, d text DEFAULT 'it''s', e numeric(10,2) DEFAULT 1.50, "
          u"f boolean DEFAULT true, g date DEFAULT CURRENT_DATE)"_s,
          u"INSERT INTO {p}t (id, a, b, c, d, e, f, g) VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s}},
        {"unique key added and index methods",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b integer)"_s, u"INSERT INTO {p}t VALUES (1, 'x', 2)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a text, b integer, CONSTRAINT {p}uq_t_a UNIQUE (a))"_s,
          u"CREATE INDEX {p}ix_t_b ON {p}t (b DESC)"_s, u"INSERT INTO {p}t VALUES (1, 'x', 2)"_s}},
        {"rebuild keeps what the model holds only after its table",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, r int4range, tags text[], n integer, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&), CONSTRAINT {p}ck_t_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags)"_s, u"CREATE INDEX {p}brin_t ON {p}t USING brin (id)"_s,
          u"CREATE INDEX {p}hash_t ON {p}t USING hash (n)"_s,
          u"INSERT INTO {p}t VALUES (1, '[1,5)', '{a}', 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, m text, r int4range, tags text[], n integer, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&), CONSTRAINT {p}ck_t_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags)"_s, u"CREATE INDEX {p}brin_t ON {p}t USING brin (id)"_s,
          u"CREATE INDEX {p}hash_t ON {p}t USING hash (n)"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, '[1,5)', '{a}', 1)"_s}},
        // Enums and domains of the model's pre-SQL against the server's,
        // and texts the server keeps in a form of its own.
        {"enum gaining values alone",
         {u"CREATE TYPE {p}st AS ENUM ('a', 'c')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c'), (2, 'a')"_s},
         {u"CREATE TYPE {p}st AS ENUM ('a', 'b', 'c', 'd')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c'), (2, 'a')"_s}},
        {"enum losing a value",
         {u"CREATE TYPE {p}st AS ENUM ('a', 'b', 'c')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c')"_s},
         {u"CREATE TYPE {p}st AS ENUM ('a', 'c')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'c')"_s},
         u"列挙型 {p}st ( 列挙型の値 'b' を削除する文はありません"_s},
        {"enum values reordered",
         {u"CREATE TYPE {p}st AS ENUM ('a', 'b')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'b')"_s},
         {u"CREATE TYPE {p}st AS ENUM ('b', 'a')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}st)"_s,
          u"INSERT INTO {p}t VALUES (1, 'b')"_s},
         u"列挙型 {p}st ( 列挙型の値を並べ替える文はありません"_s},
        {"domain gaining a default, NOT NULL and checks",
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE DOMAIN {p}pos AS integer DEFAULT 1 NOT NULL CHECK (VALUE >= 0) "
          u"CONSTRAINT {p}pos_small CHECK (VALUE BETWEEN 0 AND 99)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"INSERT INTO {p}t VALUES (1, 5)"_s}},
        {"domain losing its default, NOT NULL and a check",
         {u"CREATE DOMAIN {p}code AS varchar(8) DEFAULT 'x' NOT NULL CONSTRAINT {p}code_in CHECK (VALUE IN ('x', 'y'))"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, c {p}code)"_s, u"INSERT INTO {p}t VALUES (1, 'y')"_s},
         {u"CREATE DOMAIN {p}code AS varchar(8)"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, c {p}code)"_s,
          u"INSERT INTO {p}t VALUES (1, 'y')"_s}},
        {"domain over another base type",
         {u"CREATE DOMAIN {p}pos AS integer"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE DOMAIN {p}pos AS bigint"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s},
         u"ドメイン {p}pos ( ドメインの基になる型や照合順序を変える文はありません"_s},
        {"checks written by hand with IN, NOT IN, BETWEEN and LIKE",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, c text CHECK (c IN ('a', 'b')), "
          u"n integer CHECK (n BETWEEN 1 AND 5), s text CHECK (s LIKE 'a%'), "
          u"CONSTRAINT {p}ck_t_not CHECK (c NOT IN ('x', 'y') OR n IS NULL))"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 3, 'ab')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, c text CHECK (c IN ('a', 'b')), "
          u"n integer CHECK (n BETWEEN 1 AND 5), s text CHECK (s LIKE 'a%'), "
          u"CONSTRAINT {p}ck_t_not CHECK (c NOT IN ('x', 'y') OR n IS NULL), m text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 3, 'ab')"_s},
         {},
         {{Written::Check, u"{p}t"_s, u"c"_s, u"c IN ('a', 'b')"_s},
          {Written::Check, u"{p}t"_s, u"n"_s, u"n BETWEEN 1 AND 5"_s},
          {Written::Check, u"{p}t"_s, u"s"_s, u"s LIKE 'a%'"_s},
          {Written::TableCheck, u"{p}t"_s, u"{p}ck_t_not"_s, u"c NOT IN ('x', 'y') OR n IS NULL"_s}}},
        {"the check of a code set",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, k varchar(2) CHECK (k IN ('A', 'B')))"_s,
          u"INSERT INTO {p}t VALUES (1, 'A')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, k varchar(2) CHECK (k IN ('A', 'B')), m text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'A')"_s},
         {},
         {{Written::CodeSet, u"{p}t"_s, u"k"_s, u"A,B"_s}}},
        {"defaults written by hand",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer DEFAULT -1, b bigint DEFAULT 9000000000, "
          u"c double precision DEFAULT 1e10, d varchar(5) DEFAULT CAST('x' AS varchar(5)), "
          u"e smallint DEFAULT '7'::smallint, f numeric(10,2) DEFAULT -1.50)"_s,
          u"INSERT INTO {p}t (id) VALUES (1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer DEFAULT -1, b bigint DEFAULT 9000000000, "
          u"c double precision DEFAULT 1e10, d varchar(5) DEFAULT CAST('x' AS varchar(5)), "
          u"e smallint DEFAULT '7'::smallint, f numeric(10,2) DEFAULT -1.50, m text)"_s,
          u"INSERT INTO {p}t (id) VALUES (1)"_s},
         {},
         {{Written::Default, u"{p}t"_s, u"a"_s, u"-1"_s},
          {Written::Default, u"{p}t"_s, u"b"_s, u"9000000000"_s},
          {Written::Default, u"{p}t"_s, u"c"_s, u"1e10"_s},
          {Written::Default, u"{p}t"_s, u"d"_s, u"CAST('x' AS varchar(5))"_s},
          {Written::Default, u"{p}t"_s, u"e"_s, u"CAST('7' AS smallint)"_s},
          {Written::Default, u"{p}t"_s, u"f"_s, u"-1.50"_s}}},
        {"a rebuilt table's column check keeps its name",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, q integer CONSTRAINT {p}q_positive CHECK (q > 0))"_s,
          u"INSERT INTO {p}t VALUES (1, 2, 3)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, "
          u"q integer CONSTRAINT {p}q_positive CHECK (q > 0))"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 2, 3)"_s}},
        {"a rebuilt table's unnamed column check takes the table's name",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, q integer CHECK (q > 0))"_s,
          u"INSERT INTO {p}t VALUES (1, 2, 3)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, q integer CHECK (q > 0))"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 2, 3)"_s},
         {},
         {{Written::BareCheck, u"{p}t"_s, u"q"_s, u"q > 0"_s}}},
        {"constraints and indexes whose names differ only in case",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, email text, e2 text, a integer, b integer, "
          u"CONSTRAINT \"{p}Email_Unique\" UNIQUE (email))"_s,
          u"CREATE INDEX \"{p}Ix_A\" ON {p}t (a)"_s, u"INSERT INTO {p}t VALUES (1, 'x', 'y', 1, 2)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, email text, e2 text, a integer, b integer, "
          u"CONSTRAINT \"{p}Email_Unique\" UNIQUE (email), CONSTRAINT {p}email_unique UNIQUE (e2), "
          u"CONSTRAINT \"{p}Ck_B\" CHECK (b > 0 OR a > 0), CONSTRAINT {p}ck_b CHECK (b < 100 OR a < 100))"_s,
          u"CREATE INDEX \"{p}Ix_A\" ON {p}t (a)"_s, u"CREATE INDEX {p}ix_a ON {p}t (b)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 'y', 1, 2)"_s}},
        // What the model's index says less of than the server's, the
        // post-SQL's indexes and constraints, and partitions.
        {"rebuild keeps the server's own index forms",
         {u"CREATE TABLE {p}t (id integer, a text, b integer, c text, "
          u"CONSTRAINT {p}pk_t PRIMARY KEY (id) INCLUDE (b) WITH (fillfactor = 80), "
          u"CONSTRAINT {p}uq_t_c UNIQUE NULLS NOT DISTINCT (c) WITH (fillfactor = 60) DEFERRABLE INITIALLY DEFERRED)"_s,
          u"CREATE UNIQUE INDEX {p}ux_t_b ON {p}t (b) NULLS NOT DISTINCT"_s,
          u"CREATE INDEX {p}ix_t_a ON {p}t (a COLLATE \"C\")"_s,
          u"CREATE INDEX {p}ix_t_bf ON {p}t (b) WITH (fillfactor = 70)"_s,
          u"CREATE INDEX {p}ix_t_ab ON {p}t (a text_pattern_ops, b) WHERE b > 0"_s,
          u"CREATE INDEX {p}ix_t_inc ON {p}t (b) INCLUDE (a)"_s,
          u"INSERT INTO {p}t VALUES (1, 'x', 2, 'c'), (2, 'y', NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer, m text, a text, b integer, c text, "
          u"CONSTRAINT {p}pk_t PRIMARY KEY (id) INCLUDE (b) WITH (fillfactor = 80), "
          u"CONSTRAINT {p}uq_t_c UNIQUE NULLS NOT DISTINCT (c) WITH (fillfactor = 60) DEFERRABLE INITIALLY DEFERRED)"_s,
          u"CREATE UNIQUE INDEX {p}ux_t_b ON {p}t (b) NULLS NOT DISTINCT"_s,
          u"CREATE INDEX {p}ix_t_a ON {p}t (a COLLATE \"C\")"_s,
          u"CREATE INDEX {p}ix_t_bf ON {p}t (b) WITH (fillfactor = 70)"_s,
          u"CREATE INDEX {p}ix_t_ab ON {p}t (a text_pattern_ops, b) WHERE b > 0"_s,
          u"CREATE INDEX {p}ix_t_inc ON {p}t (b) INCLUDE (a)"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 'x', 2, 'c'), (2, NULL, 'y', NULL, NULL)"_s}},
        {"new table with what the model holds only after it",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, r int4range, tags text[], n integer, "
          u"CONSTRAINT {p}ex_n EXCLUDE USING gist (r WITH &&), CONSTRAINT {p}ck_n_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}gin_n ON {p}n USING gin (tags)"_s, u"CREATE INDEX {p}brin_n ON {p}n USING brin (id)"_s,
          u"CREATE INDEX {p}hash_n ON {p}n USING hash (n)"_s}},
        {"index methods, EXCLUDE and NO INHERIT added",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, r int4range, tags text[], n integer)"_s,
          u"INSERT INTO {p}t VALUES (1, '[1,5)', '{a}', 1), (2, '[5,9)', NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, r int4range, tags text[], n integer, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&), CONSTRAINT {p}ck_t_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags)"_s, u"CREATE INDEX {p}hash_t ON {p}t USING hash (n)"_s,
          u"INSERT INTO {p}t VALUES (1, '[1,5)', '{a}', 1), (2, '[5,9)', NULL, NULL)"_s}},
        {"index methods, EXCLUDE and NO INHERIT removed",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, r int4range, tags text[], n integer, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&), CONSTRAINT {p}ck_t_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags)"_s, u"CREATE INDEX {p}hash_t ON {p}t USING hash (n)"_s,
          u"INSERT INTO {p}t VALUES (1, '[1,5)', '{a}', 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, r int4range, tags text[], n integer)"_s,
          u"INSERT INTO {p}t VALUES (1, '[1,5)', '{a}', 1)"_s}},
        {"index method and definition changed",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer, tags text[], r int4range, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&))"_s,
          u"CREATE INDEX {p}ix_t_n ON {p}t USING hash (n)"_s, u"CREATE INDEX {p}ix_t_id ON {p}t (id, n)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags)"_s, u"INSERT INTO {p}t VALUES (1, 2, '{a}', '[1,2)')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer, tags text[], r int4range, "
          u"CONSTRAINT {p}ex_t EXCLUDE USING gist (r WITH &&) WHERE (id > 0))"_s,
          u"CREATE INDEX {p}ix_t_n ON {p}t (n)"_s, u"CREATE INDEX {p}ix_t_id ON {p}t USING brin (id)"_s,
          u"CREATE INDEX {p}gin_t ON {p}t USING gin (tags array_ops) WHERE id > 0"_s,
          u"INSERT INTO {p}t VALUES (1, 2, '{a}', '[1,2)')"_s}},
        {"a partition of the database is a plain table in the model",
         {u"CREATE TABLE {p}p (id integer, k integer) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x PARTITION OF {p}p FOR VALUES FROM (0) TO (10)"_s,
          u"INSERT INTO {p}p VALUES (1, 5)"_s},
         {u"CREATE TABLE {p}p (id integer, k integer) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x (id integer, k integer)"_s, u"INSERT INTO {p}x VALUES (1, 5)"_s},
         u"public.{p}p のパーティションです"_s},
        {"a partitioned table gains a column",
         {u"CREATE TABLE {p}p (id integer, k integer) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x PARTITION OF {p}p FOR VALUES FROM (0) TO (10)"_s,
          u"INSERT INTO {p}p VALUES (1, 5)"_s},
         {u"CREATE TABLE {p}p (id integer, k integer, note text) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x PARTITION OF {p}p FOR VALUES FROM (0) TO (10)"_s,
          u"INSERT INTO {p}p VALUES (1, 5)"_s}},
        {"a partitioned table that needs a rebuild",
         {u"CREATE TABLE {p}p (id integer, k integer) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x PARTITION OF {p}p FOR VALUES FROM (0) TO (10)"_s,
          u"INSERT INTO {p}p VALUES (1, 5)"_s},
         {u"CREATE TABLE {p}p (id integer, note text, k integer) PARTITION BY RANGE (k)"_s,
          u"CREATE TABLE {p}x PARTITION OF {p}p FOR VALUES FROM (0) TO (10)"_s,
          u"INSERT INTO {p}p VALUES (1, NULL, 5)"_s},
         u"パーティション分割されたテーブルは、通常のテーブルとして作り直せません"_s},
        // Changes the rows already in the table break: the server would
        // refuse them mid-run and undo the whole script, or change values
        // without a word. Each is named before the run, the rest applies.
        {"a check that rows break is named, the index beside it is made",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, q integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 5), (2, 500), (3, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, q integer, CONSTRAINT {p}ck_q CHECK (q < 100))"_s,
          u"CREATE INDEX {p}ix_q ON {p}t (q)"_s},
         u"制約 {p}ck_q を満たさない行が 1 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_q') IS NOT NULL AND NOT EXISTS (SELECT FROM pg_constraint "
         u"WHERE conname = '{p}ck_q')"_s},
        {"a table check over two columns that rows break",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, lo integer, hi integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 1, 2), (2, 5, 3), (3, 7, 6), (4, NULL, 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, lo integer, hi integer, CONSTRAINT {p}ck_t CHECK (lo < hi))"_s,
          u"CREATE INDEX {p}ix_lo ON {p}t (lo)"_s},
         u"制約 {p}ck_t を満たさない行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_lo') IS NOT NULL AND NOT EXISTS (SELECT FROM pg_constraint "
         u"WHERE conname = '{p}ck_t')"_s},
        {"a check replaced by one rows break keeps the old one",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, q integer, CONSTRAINT {p}ck_q CHECK (q > 0))"_s,
          u"INSERT INTO {p}t VALUES (1, 5), (2, 500), (3, 700)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, q integer, CONSTRAINT {p}ck_q CHECK (q > 0 AND q < 100))"_s,
          u"CREATE INDEX {p}ix_q ON {p}t (q)"_s},
         u"制約 {p}ck_q を満たさない行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_q') IS NOT NULL AND (SELECT pg_get_constraintdef(oid) FROM pg_constraint "
         u"WHERE conname = '{p}ck_q') = 'CHECK ((q > 0))'"_s},
        {"NOT NULL over rows holding NULL",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a'), (2, NULL), (3, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n text NOT NULL)"_s, u"CREATE INDEX {p}ix_n ON {p}t (n)"_s},
         u"NULL の行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_n') IS NOT NULL"_s},
        {"a primary key over duplicate values",
         {u"CREATE TABLE {p}t (id integer NOT NULL, v text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a'), (1, 'b'), (2, 'c')"_s},
         {u"CREATE TABLE {p}t (id integer NOT NULL, v text, CONSTRAINT {p}pk_t PRIMARY KEY (id))"_s,
          u"CREATE INDEX {p}ix_v ON {p}t (v)"_s},
         u"重複するか NULL の行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_v') IS NOT NULL AND to_regclass('{p}pk_t') IS NULL"_s},
        {"a unique key over duplicate values (NULLs are distinct)",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text, w text)"_s,
          u"INSERT INTO {p}t VALUES (1, 'a', 'x'), (2, 'a', 'y'), (3, NULL, 'z'), (4, NULL, 'z')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text, w text, CONSTRAINT {p}uq_v UNIQUE (v))"_s,
          u"CREATE INDEX {p}ix_w ON {p}t (w)"_s},
         u"値が重複する行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_w') IS NOT NULL AND to_regclass('{p}uq_v') IS NULL"_s},
        {"a foreign key over rows whose parent is missing",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s, u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer)"_s,
          u"INSERT INTO {p}p VALUES (1)"_s, u"INSERT INTO {p}c VALUES (1, 1), (2, 2), (3, NULL)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"CREATE INDEX {p}ix_pid ON {p}c (pid)"_s},
         u"参照先にない値を持つ行が 1 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_pid') IS NOT NULL AND NOT EXISTS (SELECT FROM pg_constraint "
         u"WHERE conname = '{p}fk_c')"_s},
        {"a numeric scale lowered over values it would round",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v numeric(10,3))"_s,
          u"INSERT INTO {p}t VALUES (1, 1.234), (2, 1.200), (3, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v numeric(10,1))"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, v)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        {"a varchar narrowed below its values",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v varchar(10))"_s,
          u"INSERT INTO {p}t VALUES (1, 'abcdefgh'), (2, 'ab')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v varchar(5))"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, v)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        {"text made integer over a value it reads otherwise",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, '05'), (2, '7')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v integer)"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, v)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        {"text made integer over a value it cannot read",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t VALUES (1, 'abc'), (2, '7')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v integer)"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, v)"_s},
         u"abc"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        {"fractions of seconds dropped",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v timestamp(6))"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:00.126'), (2, '2024-01-02 10:00:00.5')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, v timestamp(2))"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, v)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        // The same changes over rows that fit them: nothing is named.
        {"checks, NOT NULL and keys over rows that fit them",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}t (id integer NOT NULL, q integer, n text, v text, pid integer)"_s,
          u"INSERT INTO {p}p VALUES (1)"_s,
          u"INSERT INTO {p}t VALUES (1, 5, 'a', 'x', 1), (2, NULL, 'b', NULL, NULL), (3, 7, 'c', NULL, 1)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}t (id integer NOT NULL, q integer, n text NOT NULL, v text, pid integer, "
          u"CONSTRAINT {p}pk_t PRIMARY KEY (id), CONSTRAINT {p}uq_v UNIQUE (v), CONSTRAINT {p}ck_q CHECK (q < 100), "
          u"CONSTRAINT {p}fk_t FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}p VALUES (1)"_s,
          u"INSERT INTO {p}t VALUES (1, 5, 'a', 'x', 1), (2, NULL, 'b', NULL, NULL), (3, 7, 'c', NULL, 1)"_s}},
        {"types changed over values that fit them",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, d numeric(10,3), w numeric(8,1), v varchar(10), x text, "
          u"ts timestamp(6))"_s,
          u"INSERT INTO {p}t VALUES (1, 1.200, 2.5, 'abc', '12', '2024-01-02 10:00:00.5'), "
          u"(2, NULL, NULL, NULL, NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, d numeric(10,1), w numeric(12,3), v varchar(5), x integer, "
          u"ts timestamp(2))"_s,
          u"INSERT INTO {p}t VALUES (1, 1.2, 2.5, 'abc', 12, '2024-01-02 10:00:00.5'), "
          u"(2, NULL, NULL, NULL, NULL, NULL)"_s}},
        // Types the server casts to only when told (integer to boolean,
        // boolean to integer, bigint to bit): the script tells it, and the
        // rows are asked through the same cast.
        {"types only an explicit cast reaches, over values it keeps",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, f integer, b boolean, n bigint)"_s,
          u"INSERT INTO {p}t VALUES (1, 0, true, 5), (2, 1, false, 0), (3, NULL, NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, f boolean, b integer, n bit(64))"_s,
          u"INSERT INTO {p}t VALUES (1, false, 1, 5::bit(64)), (2, true, 0, 0::bit(64)), (3, NULL, NULL, NULL)"_s}},
        {"integer made boolean over a value the cast changes",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, f integer)"_s, u"INSERT INTO {p}t VALUES (1, 5), (2, 1)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, f boolean)"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, f)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        {"a type no cast reaches, over no rows",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, d date)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, d integer)"_s, u"CREATE INDEX {p}ix_id ON {p}t (id)"_s},
         u"cannot cast type date to integer"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        // A rebuild copies the rows into the new table: its casts are the
        // type change's.
        {"a rebuilt table's types changed over values that fit them",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, v text, f integer)"_s,
          u"INSERT INTO {p}t VALUES (1, 2, '12', 1), (2, 3, NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, v integer, f boolean)"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 2, 12, true), (2, NULL, 3, NULL, NULL)"_s}},
        {"a rebuilt table's type change over a value it changes",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, v text)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1, 2, '05'), (2, 3, '7')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, v integer)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL AND NOT EXISTS (SELECT FROM pg_attribute "
         u"WHERE attrelid = '{p}t'::regclass AND attname = 'x')"_s},
        {"a rebuilt table's type change no cast reaches",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, d date)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1, 2, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, d integer)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"cannot cast type date to integer"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a rebuilt table's new foreign key over rows whose parent is missing",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, a integer, pid integer)"_s, u"INSERT INTO {p}p VALUES (1)"_s,
          u"INSERT INTO {p}c VALUES (1, 1, 1), (2, 1, 2), (3, 1, NULL)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, x text, a integer, pid integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"CREATE INDEX {p}ix_p ON {p}p (id)"_s},
         u"参照先にない値を持つ行が 1 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_p') IS NOT NULL"_s},
        {"a rebuilt table's new unique key over duplicate values",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, v text)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1, 1, 'a'), (2, 1, 'a')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, v text, CONSTRAINT {p}uq_v UNIQUE (v))"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"値が重複する行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        // A foreign key to a parent the script makes: the parent has no
        // rows, so every row that refers to one breaks the key.
        {"a foreign key to a new parent over rows that refer to one",
         {u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer)"_s,
          u"INSERT INTO {p}c VALUES (1, 1), (2, NULL), (3, 4)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"CREATE INDEX {p}ix_pid ON {p}c (pid)"_s},
         u"参照先にない値を持つ行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_pid') IS NOT NULL AND to_regclass('{p}p') IS NOT NULL AND NOT EXISTS "
         u"(SELECT FROM pg_constraint WHERE conname = '{p}fk_c')"_s},
        {"a foreign key to a new parent over rows that refer to none",
         {u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer)"_s, u"INSERT INTO {p}c VALUES (1, NULL)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}c VALUES (1, NULL)"_s}},
        {"a foreign key to a rebuilt parent over rows its copy holds",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY, a integer)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer)"_s, u"INSERT INTO {p}p VALUES (1, 1)"_s,
          u"INSERT INTO {p}c VALUES (1, 1), (2, NULL)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY, x text, a integer)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pid integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pid) REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}p VALUES (1, NULL, 1)"_s, u"INSERT INTO {p}c VALUES (1, 1), (2, NULL)"_s}},
        // A precision of 0 is a precision of its own, not the default (6).
        {"times of precision 0 kept beside a new column",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(0), t time(0), tz timestamptz(0), "
          u"ttz timetz(0))"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01', '2024-01-02 10:00:01+00', "
          u"'10:00:01+02')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(0), t time(0), tz timestamptz(0), "
          u"ttz timetz(0), n text)"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01', '2024-01-02 10:00:01+00', "
          u"'10:00:01+02')"_s}},
        {"times made precision 0 over values that fit",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(6), t time)"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01'), (2, NULL, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(0), t time(0))"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01'), (2, NULL, NULL)"_s}},
        {"times of precision 0 made plain and precision 3",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(0), t time(0))"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp, t time(3))"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01', '10:00:01')"_s}},
        {"a rebuilt table keeps a time's precision of 0",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, ts timestamp(0))"_s,
          u"INSERT INTO {p}t VALUES (1, 2, '2024-01-02 10:00:01')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, x text, a integer, ts timestamp(0))"_s,
          u"INSERT INTO {p}t VALUES (1, NULL, 2, '2024-01-02 10:00:01')"_s}},
        {"a timestamp made precision 0 over a fraction it would round",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp)"_s,
          u"INSERT INTO {p}t VALUES (1, '2024-01-02 10:00:01.4'), (2, '2024-01-02 10:00:02')"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, ts timestamp(0))"_s, u"CREATE INDEX {p}ix_id ON {p}t (id, ts)"_s},
         u"1 行の値が変わります"_s,
         {},
         u"SELECT to_regclass('{p}ix_id') IS NOT NULL"_s},
        // Changes the server refuses only once the rows are read, and
        // objects the script would use but never makes.
        {"text made an enum over a value that is no label",
         {u"CREATE TYPE {p}sw AS ENUM ('on', 'off')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s text)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"INSERT INTO {p}t VALUES (1, 'on'), (2, 'maybe'), (3, NULL)"_s},
         {u"CREATE TYPE {p}sw AS ENUM ('on', 'off')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}sw)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"maybe"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"text made a new enum over a value that is no label",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, s text)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 'on'), (2, 'maybe'), (3, NULL)"_s},
         {u"CREATE TYPE {p}sw AS ENUM ('on', 'off')"_s, u"CREATE TABLE {p}t (id integer PRIMARY KEY, s {p}sw)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"1 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a NO INHERIT check that rows break",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer)"_s,
          u"INSERT INTO {p}t VALUES (1, -1), (2, 5), (3, NULL)"_s},
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer, CONSTRAINT {p}ck_n CHECK (n > 0) NO INHERIT)"_s,
          u"CREATE INDEX {p}ix_n ON {p}t (n)"_s},
         u"制約 {p}ck_n を満たさない行が 1 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_n') IS NOT NULL AND NOT EXISTS (SELECT FROM pg_constraint "
         u"WHERE conname = '{p}ck_n')"_s},
        {"a domain's check made stricter over values it breaks",
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 5), (2, 500), (3, 700)"_s},
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0) CONSTRAINT {p}pos_small CHECK (VALUE < 100)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"行が 2 行"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a domain's check made stricter over values that fit it",
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"INSERT INTO {p}t VALUES (1, 5), (2, NULL)"_s},
         {u"CREATE DOMAIN {p}pos AS integer CHECK (VALUE > 0) CONSTRAINT {p}pos_small CHECK (VALUE < 100)"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, q {p}pos)"_s, u"INSERT INTO {p}t VALUES (1, 5), (2, NULL)"_s}},
        {"a default over a function the database lacks",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 2)"_s},
         {u"CREATE FUNCTION {p}f() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 7'"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer DEFAULT {p}f())"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"{p}f"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a check and a partial index over a function the database lacks",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 2)"_s},
         {u"CREATE FUNCTION {p}ok(integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS 'SELECT $1 > 0'"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer, CONSTRAINT {p}ck_a CHECK ({p}ok(a)))"_s,
          u"CREATE INDEX {p}ix_a ON {p}t (a) WHERE {p}ok(a)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"{p}ok"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"an index over an extension's operator class the database lacks",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 2)"_s},
         {u"CREATE EXTENSION IF NOT EXISTS btree_gist"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, a integer)"_s,
          u"CREATE INDEX {p}gi_a ON {p}t USING gist (a gist_int4_ops)"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"operator class"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a foreign key to a table whose change is passed over",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pcode integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}p VALUES (1), (2)"_s, u"INSERT INTO {p}c VALUES (1, NULL)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY, code integer NOT NULL, CONSTRAINT {p}uq_p UNIQUE (code))"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, pcode integer, "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (pcode) REFERENCES {p}p (code))"_s,
          u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s, u"CREATE INDEX {p}ix_o ON {p}o (id)"_s},
         u"{p}fk_c"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"a column both an inheritance parent and its child lose",
         {u"CREATE TABLE {p}base (created_at timestamp, e text)"_s,
          u"CREATE TABLE {p}a (a1 integer) INHERITS ({p}base)"_s,
          u"INSERT INTO {p}a VALUES ('2026-01-01', 'ev', 1)"_s, u"INSERT INTO {p}base VALUES ('2026-02-01', 'pe')"_s},
         {u"CREATE TABLE {p}base (created_at timestamp)"_s, u"CREATE TABLE {p}a (a1 integer) INHERITS ({p}base)"_s,
          u"INSERT INTO {p}a VALUES ('2026-01-01', 1)"_s, u"INSERT INTO {p}base VALUES ('2026-02-01')"_s}},
        {"foreign keys whose names differ only in case",
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, a integer, b integer, "
          u"CONSTRAINT \"{p}Fk_C\" FOREIGN KEY (a) REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}p VALUES (1)"_s, u"INSERT INTO {p}c VALUES (1, 1, 1)"_s},
         {u"CREATE TABLE {p}p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE {p}c (id integer PRIMARY KEY, a integer, b integer, "
          u"CONSTRAINT \"{p}Fk_C\" FOREIGN KEY (a) REFERENCES {p}p (id), "
          u"CONSTRAINT {p}fk_c FOREIGN KEY (b) REFERENCES {p}p (id))"_s,
          u"INSERT INTO {p}p VALUES (1)"_s, u"INSERT INTO {p}c VALUES (1, 1, 1)"_s}},
        {"a trigger added to a table and a new table with its trigger",
         {u"CREATE FUNCTION {p}stamp() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.n := 1; RETURN NEW; END$$"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer)"_s, u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE FUNCTION {p}stamp() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.n := 1; RETURN NEW; END$$"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer)"_s, u"INSERT INTO {p}t VALUES (1, 5)"_s,
          u"CREATE TRIGGER {p}tr_t BEFORE INSERT OR UPDATE ON {p}t FOR EACH ROW EXECUTE FUNCTION {p}stamp()"_s,
          u"CREATE TABLE {p}n (id integer PRIMARY KEY, n integer)"_s,
          u"CREATE TRIGGER {p}tr_n BEFORE INSERT ON {p}n FOR EACH ROW EXECUTE FUNCTION {p}stamp()"_s}},
        {"a trigger over a function the database lacks",
         {u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"INSERT INTO {p}t VALUES (1, 5)"_s},
         {u"CREATE FUNCTION {p}stamp() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.n := 1; RETURN NEW; END$$"_s,
          u"CREATE TABLE {p}t (id integer PRIMARY KEY, n integer)"_s, u"CREATE TABLE {p}o (id integer PRIMARY KEY)"_s,
          u"CREATE INDEX {p}ix_o ON {p}o (id)"_s,
          u"CREATE TRIGGER {p}tr_t BEFORE INSERT ON {p}t FOR EACH ROW EXECUTE FUNCTION {p}stamp()"_s},
         u"{p}stamp"_s,
         {},
         u"SELECT to_regclass('{p}ix_o') IS NOT NULL"_s},
        {"serial to a plain integer drawing on its sequence still",
         {u"CREATE TABLE {p}t (id serial PRIMARY KEY, v text)"_s, u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s},
         {u"CREATE SEQUENCE {p}t_id_seq AS integer"_s,
          u"CREATE TABLE {p}t (id integer NOT NULL DEFAULT nextval('{p}t_id_seq') PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) VALUES ('a'), ('b')"_s}},
        {"identity bounds raised past the sequence's position",
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY (START WITH -500 MINVALUE -1000) "
          u"PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t (v) SELECT 'v' || g FROM generate_series(1, 301) g"_s},
         {u"CREATE TABLE {p}t (id integer GENERATED BY DEFAULT AS IDENTITY (START WITH -100 MINVALUE -100) "
          u"PRIMARY KEY, v text)"_s,
          u"INSERT INTO {p}t OVERRIDING SYSTEM VALUE SELECT -501 + g, 'v' || g FROM generate_series(1, 301) g"_s}},
    };
    // The last row shows how wanted rows are worked out for an identity column. Starting at -500,
    // 301 inserts draw the values -500 to -200. The wanted table starts at -100 and could not draw
    // them, so it inserts -501 + g for g from 1 to 301, which gives the same -500 to -200, with
    // OVERRIDING SYSTEM VALUE to name the values itself.
    return cases;
}

// The rows of every table of the schema, each as the server writes the row;
// a table without rows adds nothing (a table the script makes is no change
// of the rows; the schema dump sees it).
inline QStringList Rows(TkrDbSession &s)
{
    // One flat list for the whole schema: the name of a table, then its rows. Two databases can be
    // compared with a single operator, and the name in front keeps equal rows of two different
    // tables from being taken for one another.
    QStringList out;
    const QStringList tables = pgfeat::Ask(
        s, u"select format('%I.%I', n.nspname, c.relname) from pg_class c join pg_namespace n on n.oid = "
           u"c.relnamespace where c.relkind in ('r', 'p') and n.nspname = 'public' order by 1"_s);
    // The name is already quoted and qualified by the query above and can go into the statement as
    // it is. The rows are sorted as text, so the order in which they are stored, which an update
    // or a rebuild may alter, is no difference. In that order 10 comes before 2, which does no
    // harm because both sides are sorted alike.
    for (const QString &t : tables)
        if (const QStringList rows = pgfeat::Ask(s, u"select x::text from "_s + t + u" x order by 1"_s);
            !rows.isEmpty())
            out << t << rows;
    // Compared either with the same list of another database or with one taken before the run. For
    // the second use a table that the script makes must not show while it is empty, or a new
    // parent table would look like a change to the rows.
    return out;
}

// The schema as pg_dump writes it, without its comments and settings.
inline QString Dump(cattest::TestDatabases &dbs, const QString &database, const QString &folder)
{
    // The database's name is part of the file name, so the dumps of the wanted and the
    // synchronised database can lie in one folder. A second dump of the same database writes to
    // the same path, which suits Run: it dumps the wanted database once for each database it
    // checks.
    const QString out = folder + u"/"_s + database + u".dump"_s;
    // Only the schema is asked for, because Rows deals with the data. Owners and privileges are
    // left out, as they depend on the user who ran the test and not on the change. The password
    // travels in the environment as PGPASSWORD, which the client library reads, so that pg_dump
    // does not stop to ask for it.
    const QString err =
        cattest::RunClient(u"pg_dump"_s,
                           {u"-h"_s, dbs.db.host, u"-p"_s, QString::number(dbs.db.port), u"-U"_s, dbs.db.user,
                            u"--schema-only"_s, u"--no-owner"_s, u"--no-privileges"_s, u"-f"_s, out, database},
                           {}, {u"PGPASSWORD="_s + dbs.db.password});
    // An empty text means that the client ran without complaint. Otherwise its message is returned
    // in the place of the dump, with pg_dump in front, so that the detail of a Finding shows what
    // the tool said.
    if (!err.isEmpty())
        return u"pg_dump: "_s + err;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return u"no dump"_s;
    // The dump is cut into lines and put together again from those that say something about the
    // schema. The lines that stay keep their indentation and their order, so a column in another
    // place in its table still counts as a difference.
    QStringList lines;
    // Dropped are the lines that describe the dump and not the schema: comments, session settings
    // and blank lines. The restrict and unrestrict lines have to go because pg_dump writes a newly
    // drawn key into them each time, which would make two dumps of the same schema differ. A test
    // on the start of the line is enough, since pg_dump begins these lines in the first column.
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!l.startsWith(u"--"_s) && !l.startsWith(u"SET "_s) && !l.startsWith(u"SELECT pg_catalog.set_config"_s) &&
            !l.startsWith(u"\\restrict"_s) && !l.startsWith(u"\\unrestrict"_s) && !l.trimmed().isEmpty())
            lines << l;
    // Without the dropped lines the text can be compared as one string and still be read line by
    // line in a failure's detail.
    return lines.join(u'\n');
}

// Every check, key, foreign key, index, default and serial sequence the
// model holds, by the name the model gives it, that the server does not hold
// after a run.
inline QStringList MissingModelObjects(TkrDbSession &s, const TkrModelInstance &model)
{
    // Gives entries such as m7_t.m7_ck_q, table first, because the name of a constraint is unique
    // only within its table. Checks, keys and foreign keys are in pg_constraint together, so one
    // set serves the three questions asked of it below. The check of a domain has no table, its
    // conrelid is 0, and the join with pg_class leaves it out.
    const QStringList constraints = pgfeat::Ask(
        s, u"select c.conrelid::regclass::text || '.' || c.conname from pg_constraint c join pg_class t on t.oid = "
           u"c.conrelid join pg_namespace n on n.oid = t.relnamespace where n.nspname = 'public'"_s);
    // A primary or unique key is kept by an index that bears the constraint's name, so this list
    // answers for plain indexes and for keys alike. That is why the model's indexes are looked up
    // here without asking first which of the two they are.
    const QStringList indexes = pgfeat::Ask(
        s, u"select t.relname || '.' || c.relname from pg_index i join pg_class c on c.oid = i.indexrelid join "
           u"pg_class t on t.oid = i.indrelid join pg_namespace n on n.oid = t.relnamespace where n.nspname = 'public'"_s);
    const QStringList filled = pgfeat::Ask(
        s, u"select t.relname || '.' || a.attname || '=' || (d.adbin is not null)::text || '/' || "
           u"(pg_get_serial_sequence(format('%I', t.relname), a.attname) is not null)::text from pg_attribute a "
           u"join pg_class t on t.oid = a.attrelid join pg_namespace n on n.oid = t.relnamespace "
           u"left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
           u"where n.nspname = 'public' and t.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped"_s);
    // A set compares the names exactly, case included. This matters for the cases in which
    // "m4_Email_Unique" and m4_email_unique stand side by side on one table: a search that ignored
    // case would find one of them and take it for both.
    const QSet<QString> heldConstraints(constraints.begin(), constraints.end());
    const QSet<QString> heldIndexes(indexes.begin(), indexes.end());
    // Maps table.column to the two answers, for example m3_t.id to true/true. A column that the
    // server does not hold has no entry and yields an empty string below, which fits neither test,
    // so a default or sequence expected there is reported.
    QHash<QString, QString> columns;
    // The text is cut at its first equals sign: part 0 is the key and the rest, from part 1 on, is
    // the value. The value is kept as one string, and the tests below look at its start for the
    // default and at its end for the sequence.
    for (const QString &f : filled)
        columns.insert(f.section(u'=', 0, 0), f.section(u'=', 1));
    // Collects what is missing from the whole model and does not stop at the first find, so a
    // single failure lists what the script left out. The list stays empty when the server holds
    // what was asked for.
    QStringList out;
    for (const TkrEntityInstance *e : model.Entities()) {
        // The model's name as it stands, without quotes or schema, which is the form the keys are
        // put together in. It is paired with the name of an object by a dot in the lookups that
        // follow.
        const QString t = e->PhysicalName();
        // These are the checks of the table as a whole. They are reached by index because a rule's
        // name and text are kept in a list by position. One without a name is passed by: the
        // server will have given it a name that the model does not know.
        for (qsizetype i = 0; i < e->Rules().Count(); ++i)
            if (!e->Rules().GetName(i).isEmpty() && !heldConstraints.contains(t + u'.' + e->Rules().GetName(i)))
                out << u"check "_s + t + u'.' + e->Rules().GetName(i);
        // Covers plain indexes and the primary and unique keys the model holds as indexes. An
        // entry without a name or without columns is not asked for, as the first cannot be looked
        // up and the second names nothing to index.
        for (const TkrIndex *ix : e->Indexes())
            if (!ix->PhysicalName().isEmpty() && ix->Columns().Count() > 0 &&
                !heldIndexes.contains(t + u'.' + ix->PhysicalName()))
                out << u"index or key "_s + t + u'.' + ix->PhysicalName();
        // A foreign key is the child's: the statement the model writes for it.
        for (const TkrRelationInstance *r : e->Relations()) {
            // Filled afresh for each relation, so the statements of one foreign key cannot make
            // the next seem to have some. A relation that yields no statement leaves it empty, and
            // then no constraint is expected on the server.
            QStringList made;
            // In pg_constraint a foreign key belongs to the table that refers, so it can be found
            // only under the child's name. For a relation met from the parent's side the list
            // stays empty and nothing is asked; the child's own turn in the outer loop deals with
            // it. For a table that refers to itself the test is true as well.
            if (r->ChildEntity() == e)
                r->GetSQLCreate(made);
            if (!made.isEmpty() && !r->PhysicalName().isEmpty() &&
                !heldConstraints.contains(t + u'.' + r->PhysicalName()))
                out << u"foreign key "_s + t + u'.' + r->PhysicalName();
        }
        for (const TkrAttribute *a : e->Attributes()) {
            // A copy of the entry such as true/false, or an empty string for a column the server
            // does not have. The key uses the column's exact case, so a model column name is not
            // satisfied by "Name" on the server.
            const QString held = columns.value(t + u'.' + a->ColumnName());
            // A column's check is sought in the same set as a table's, because the server makes no
            // difference between the two in pg_constraint. Both the name and the text must be
            // there: Write empties the name for a bare check and the text for a code set, and
            // neither can then be looked up by name.
            if (!a->RuleName().isEmpty() && !a->RuleValue().isEmpty() &&
                !heldConstraints.contains(t + u'.' + a->RuleName()))
                out << u"column check "_s + t + u'.' + a->RuleName();
            // Asks only whether there is a default at all, not whether it is the right one. The
            // texts of the two sides may differ in form, as with 1e10 written by hand, so their
            // meaning is left to the comparison and to the schema dump.
            if (!a->DefaultValue().isEmpty() && !held.startsWith(u"true/"_s))
                out << u"default of "_s + t + u'.' + a->ColumnName();
            // The ending takes in serial, bigserial and smallserial in either case. For them a
            // default is not enough: the sequence must belong to the column, which is the second
            // answer. An integer with a default over a free sequence reads true/false and is
            // reported if the model calls the column a serial.
            if (a->DataType().endsWith(u"SERIAL"_s, Qt::CaseInsensitive) && !held.endsWith(u"/true"_s))
                out << u"sequence of "_s + t + u'.' + a->ColumnName();
        }
    }
    // An empty list is the good result. Since this search goes by the names in the model and not
    // through the comparison, it finds an object that the comparison would wrongly take as
    // present.
    return out;
}

// The cases given, each with its place in the table, in one database.
inline Finding Run(const QList<int> &which)
{
    // The statements of the chosen cases are strung together into one list for the present state
    // and one for the wanted state. The cases keep the order of the argument, and the statements
    // of a case keep theirs, on which types, parents and children depend.
    QStringList from, to;
    QStringList passed, applied;
    // The texts are kept with the number of their case, unlike the statements, which get the
    // prefix at once. Write fills it in later, when the model exists, and needs the number to do
    // so.
    QList<std::pair<int, QList<Written>>> written;
    // A number may be given only once: the second time, its CREATE TABLE would meet the table of
    // the first and the run would end as a setup failure. An empty list yields two empty
    // databases, which is reported as no difference.
    for (int at : which) {
        // A reference into the static table, so nothing is copied. The function at expects a
        // number from 0 up to one less than the number of cases.
        const Case &c = Cases().at(at);
        for (const QString &s : c.from)
            from << Prefixed(s, at);
        for (const QString &s : c.to)
            to << Prefixed(s, at);
        // One entry here changes how the whole run is judged. The rows of the whole database must
        // then stay as they were, and the result is not compared with the wanted one. A case
        // joined to a passed-over one should therefore be of a kind that leaves the texts from
        // Rows as they are, which a column added to a filled table does not do.
        if (!c.passedOver.isEmpty())
            passed << Prefixed(c.passedOver, at);
        // The prefix is needed inside the question too, as in to_regclass('m9_ix_q'). The
        // questions are put only in a run in which something is passed over; in other runs the
        // full comparison covers what they would ask.
        if (!c.applied.isEmpty())
            applied << Prefixed(c.applied, at);
        if (!c.written.isEmpty())
            written.append({at, c.written});
    }
    // The wanted database, then three copies of the present one: for the program's runner, for
    // psql and for psql with the script as one transaction. Locals are destroyed in reverse order,
    // so the wanted one, declared first, goes last. The others hold a plain pointer to its model,
    // which stays valid for as long as they live because of this order.
    cmptest::LiveCompare want, run, client, whole;
    // The four are loaded before any statement runs, so a server that cannot be reached is
    // reported as such, and not as a failure of a case. The result is a Finding like any other,
    // with the step setup; a caller that wants to skip the test without a server has to look for
    // it.
    for (cmptest::LiveCompare *l : {&want, &run, &client, &whole})
        if (!l->Load(cmptest::kLivePg, {}))
            return {u"setup"_s, u"no server"_s};
    // An answer that is not empty lists what the server refused. A refusal here means that the
    // table of cases is wrong, not the synchronisation, so it gets the step setup. The model is
    // read from this database, and a statement that failed would silently leave its object out of
    // the model.
    if (const QStringList f = want.Exec(to); !f.isEmpty())
        return {u"setup"_s, f.join(u'\n')};
    // The same statements go to three databases, so they are equal in schema and in rows before
    // the script runs. The later steps lean on this twice: the script is made from one of them and
    // used on the others, and the rows before the run are read from one only.
    for (cmptest::LiveCompare *l : {&run, &client, &whole})
        if (const QStringList f = l->Exec(from); !f.isEmpty())
            return {u"setup"_s, f.join(u'\n')};
    // Has to come after the wanted statements, since the model is what the database holds at this
    // moment. It also has to come before Write, which looks up tables and columns in that model.
    want.ReadModel();
    // Only cases with hand-written texts are in this list. A name that Write cannot find is an
    // error in the table of cases and ends the run before any script is made.
    for (const auto &[at, w] : std::as_const(written))
        if (const QString f = Write(*want.model, w, at); !f.isEmpty())
            return {u"setup"_s, f};
    // The three compare themselves with this one model, hand-written texts included, and not with
    // a model of their own. It is a plain pointer and does not keep the model alive. Setting it
    // after the model was read matters, as the pointer is taken from what the wanted side holds
    // now.
    run.outside = client.outside = whole.outside = want.model.get();
    // Only one of the three is compared, as the other two are its equals. The differences found
    // are kept for the failure texts, where they show what the script was meant to deal with.
    const QStringList diff = run.Compare(true, ddDatabase);
    // Equal databases would pass the checks that follow without having tried anything. A case must
    // show a difference, so an empty list is a failure of its own, with nothing to tell in the
    // detail.
    if (diff.isEmpty())
        return {u"no difference"_s, {}};
    // The options are taken from the setup and the module of the database the script is made from,
    // the one the runner will use. The script is declared outside the try block, because the
    // checks below go on using it.
    TkrSyncOptions options = LiveSyncOptions(run.setup, run.module.get());
    TkrSyncScript script;
    try {
        // The script is made a single time, from the wanted model and the state of the first copy,
        // and the very same lines are used by psql and by the runner. A difference between their
        // results is therefore due to the way of running and not to the script.
        script = CreateSyncScript(*run.tree, *want.model, *run.dbSide, options);
    } catch (const std::exception &x) {
        // An exception becomes a Finding, so that one case that fails to give a script does not
        // end the whole test program. The script has no lines at this point, so only the
        // differences go into the detail along with the message.
        return {u"script raised"_s, QString::fromUtf8(x.what()) + u'\n' + diff.join(u'\n')};
    }
    // Put together before the first check, because nearly all failures from here on append it. It
    // holds the differences, the script and the list of changes passed over, which is enough to
    // follow a failure without running it again.
    QString text = diff.join(u'\n') + u"\n--- script\n"_s + script.Lines.join(u'\n') + u"\n--- passed over\n"_s +
                   script.PassedOver.join(u'\n');
    const QString said = script.PassedOver.join(u'\n');
    // The two must agree on whether anything is passed over, in both directions. A script that
    // passes over a change nobody expected is a failure, and so is one that passes over nothing
    // when a case says it should.
    if (passed.isEmpty() != script.PassedOver.isEmpty())
        return {u"passed over"_s, text};
    // Looks for the expected words within the joined reasons, so the reason may say more around
    // them. The count is part of the text: for the values a, a, NULL and NULL under a unique key
    // it is 2, both rows with a and neither NULL. For numeric(10,3) made numeric(10,1) it is 1, as
    // 1.234 becomes 1.2 while 1.200 keeps its value.
    for (const QString &p : std::as_const(passed))
        if (!said.contains(p))
            return {u"passed over"_s, p + u" not named\n"_s + text};
    // Has to be read before the runner changes this database. It stands for the state before the
    // run in the other copies too, which got the same statements. It is used only if something is
    // passed over.
    const QStringList before = Rows(*run.module->Session());
    // Takes the files of the schema dumps. The folder is deleted when the object goes out of
    // scope, which covers the early returns below as well.
    QTemporaryDir dir;
    // The script goes through psql first and through the program's runner after that, each on a
    // copy of its own, so neither sees what the other did. A refusal returns at once with what the
    // client said, because a half-run database has nothing to tell in the later checks.
    if (const auto by = cmptest::RunSyncScript(client, script, cmptest::RunBy::Client); !by.Ok())
        return {u"psql refused"_s, by.Said() + u'\n' + text};
    // Without a third argument the program's own runner is used. It works on the copy from which
    // the script was made, so a refusal here after psql accepted the script points to how the
    // runner reads it.
    if (const auto by = cmptest::RunSyncScript(run, script); !by.Ok())
        return {u"runner refused"_s, by.Said() + u'\n' + text};
    // A script whose head asks for a run of its own transactions (values an
    // enum gains) is not run as one.
    QList<cmptest::LiveCompare *> ran{&run, &client};
    // PostgreSQL does not let a value added to an existing enum be used in the transaction that
    // added it, as a new column with DEFAULT 'b' would do after ADD VALUE 'b'. Such a script needs
    // several transactions and says so with this option's name. The search covers the whole text,
    // so any mention of it switches this third run off.
    if (!script.Lines.join(u'\n').contains(u"--single-transaction"_s)) {
        if (const auto by = cmptest::RunSyncScript(whole, script, cmptest::RunBy::ClientWhole); !by.Ok())
            return {u"psql --single-transaction refused"_s, by.Said() + u'\n' + text};
        // Added only after it ran. Otherwise this copy still holds the present state, and the
        // checks below would report it as differing from the wanted one.
        ran << &whole;
    }
    // The tables kept by the script as a backup are dropped before anything is compared, or they
    // would turn up in the schema dump and, with their rows, in the lists of rows. The names go
    // into the statement as the script gives them. The dropping happens in each copy that ran, as
    // each of them got its own.
    for (cmptest::LiveCompare *l : std::as_const(ran))
        for (const QString &bk : script.BackupTables)
            l->Exec({u"DROP TABLE "_s + bk});
    // A run with a change passed over cannot reach the wanted state, so it is judged by two other
    // questions: whether the rows are untouched and whether the rest of the script took effect.
    // The whole list of rows is compared, with tables other than the one passed over included. A
    // table newly made is empty and adds nothing to it.
    if (!passed.isEmpty()) {
        // Nothing of a script that passes a change over may touch its rows.
        for (cmptest::LiveCompare *l : std::as_const(ran))
            if (const QStringList after = Rows(*l->module->Session()); after != before)
                return {u"rows changed"_s, after.join(u'\n') + u"\n--- before\n"_s + before.join(u'\n') + text};
        // Without this a script that did nothing at all would pass, since it too leaves the rows
        // alone. The answer must be a single row reading true; no row, or several, counts as a
        // failure. Many of the questions also check that the refused object was not made, for
        // example that ck_q is absent from pg_constraint while the index ix_q is there.
        for (const QString &q : std::as_const(applied))
            for (cmptest::LiveCompare *l : std::as_const(ran))
                if (const QStringList said = pgfeat::Ask(*l->module->Session(), q); said != QStringList{u"true"_s})
                    return {u"the rest not applied"_s, q + u" -> "_s + said.join(u' ') + u'\n' + text};
        // Ends the run here as a success, because the checks that follow would report the very
        // change that was passed over on purpose.
        return {};
    }
    // Read once for the copies checked below, since nothing writes to the wanted database any
    // more. This is the result of the wanted statements and so the place where a case says what
    // should become of its old rows.
    const QStringList wanted = Rows(*want.module->Session());
    for (cmptest::LiveCompare *l : std::as_const(ran)) {
        // Puts the way of running in front of the step. If only one of the labels turns up for a
        // case, the script itself is good and the fault lies in how it was run.
        const QString who = l == &run ? u"runner: "_s : l == &client ? u"psql: "_s : u"psql --single-transaction: "_s;
        // Stands before the comparison because it gives the more exact answer: it names the object
        // that is not there. It is also independent of the comparison, which might overlook the
        // same thing in both rounds and then call the databases equal.
        if (const QStringList missing = MissingModelObjects(*l->module->Session(), *want.model); !missing.isEmpty())
            return {who + u"the model's objects missing"_s, missing.join(u'\n') + u'\n' + text};
        // One run must be enough. Differences left here mean that the script did not do part of
        // its work, or that the comparison does not recognise what it made, in which case a user
        // would be offered the same change again and again.
        if (const QStringList again = l->Compare(true, ddDatabase); !again.isEmpty())
            return {who + u"differs after one round"_s, again.join(u'\n') + u"\n--- first\n"_s + text};
        // Both lists are sorted and carry the table names, so a plain comparison shows lost,
        // doubled or altered rows. Values are compared as the server writes them: 1.2 and 1.200
        // are equal numbers but different texts, so the scale of a numeric column counts too.
        if (const QStringList rows = Rows(*l->module->Session()); rows != wanted)
            return {who + u"rows differ"_s, rows.join(u'\n') + u"\n--- wanted\n"_s + wanted.join(u'\n') + u'\n' + text};
        // The last and widest check, as the dump is written by pg_dump and owes nothing to the
        // program's own reading of the catalogue. It shows names, column order and sequence
        // options that the comparison might pass as equal. The two go to separate files because
        // the databases have different names.
        const QString a = Dump(want.dbs, want.name, dir.path()), b = Dump(l->dbs, l->name, dir.path());
        if (a != b)
            return {who + u"schema differs"_s, b + u"\n--- wanted\n"_s + a + u'\n' + text};
    }
    // Reached when the copies that ran came through the four checks. The empty Finding converts to
    // false, which the caller reads as nothing found.
    return {};
}

} // namespace syncmatrix
