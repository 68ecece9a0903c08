/*
 * Everything a run needs comes from one seed. MakeCase draws a schema and a list of changes
 * through a shared random generator and a shared pool of used names, so the order of the draws is
 * part of what a seed means. Apply performs a change on the plain data, and is called while
 * drawing, while replaying and while shrinking; it answers false for a change that no longer fits.
 * Round::Run turns the data into SQL through Dialect, lets the comparison and the script or update
 * work on it, and answers a Finding. Shrink feeds a failing case back through Smaller and Run.
 */
#pragma once
// Seeded random schemas with rows, random changes to them, and one round of
// the synchronisation on a live server: the change made in the model (the
// database follows through the script) or in the database (the model follows
// through the update), then compared again. A failing case shrinks to a
// small one and prints what replays it.
//
// A schema is held as plain data (tables, keys, indexes, checks, views and
// rows) and written as DDL of the server's dialect, so a change is one edit
// of that data: the database direction reads the changed schema from a
// database of its own as the model, the model direction changes the live
// database with ALTER statements.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <functional>
#include <random>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/modelupdate.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "support/shrinkcase.h"

namespace syncrand {

using namespace Qt::StringLiterals;

// --- Switches ---------------------------------------------------------------
// One per known fault class: off leaves that kind of schema or change out of
// the generator. KR_SYNC_SWITCHES ("all", or "+name,-name,...") turns them on
// or off for a run.
struct Switch
{
    const char *name;
    bool pg, my; // on by default on PostgreSQL, on MariaDB
    const char *what;
};

// The generator asks for a switch by its name as text, so an entry has an effect only where some
// code tests on("name"). Several work in pairs: change_comment also needs comments, change_default
// also needs defaults, and a default on a date column needs date_defaults as well. The order here
// is the order Off reports.
inline const QList<Switch> &AllSwitches()
{
    static const QList<Switch> list = {
        {"japanese_names", true, true, "table, column and index names in Japanese"},
        {"mixed_case_names", true, true, "names in mixed and upper case"},
        {"quote_names", true, true, "names holding a quote or double quote"},
        {"composite_keys", true, true, "primary and foreign keys of two columns"},
        {"foreign_keys", true, true, "foreign keys"},
        {"unique_indexes", true, true, "unique indexes"},
        {"index_orders", true, true, "descending index columns"},
        {"index_nulls", true, false, "an index column's NULLS FIRST or LAST (PostgreSQL)"},
        {"checks", true, true, "check constraints"},
        {"defaults", true, true, "column defaults"},
        {"date_defaults", true, true, "defaults of date columns"},
        {"numeric", true, true, "NUMERIC/DECIMAL columns"},
        {"comments", true, true, "table and column comments"},
        {"views", true, true, "views"},
        {"add_column", true, true, "a column added at the end"},
        {"add_column_middle", true, true, "a column added between others"},
        {"add_not_null_column", true, true, "a NOT NULL column with a default added"},
        {"drop_column", true, true, "a column dropped"},
        {"widen_column", true, true, "a VARCHAR longer, a NUMERIC wider, an INTEGER a BIGINT"},
        {"set_not_null", true, true, "NOT NULL set on a column without NULLs"},
        {"drop_not_null", true, true, "NOT NULL dropped"},
        {"change_default", true, true, "a default set, changed or dropped"},
        {"change_comment", true, true, "a comment set, changed or dropped"},
        {"remove_table_comment", true, true, "a table's comment removed"},
        {"add_index", true, true, "an index added"},
        {"drop_index", true, true, "an index dropped"},
        {"add_foreign_key", true, true, "a foreign key added over rows that satisfy it"},
        {"drop_foreign_key", true, true, "a foreign key dropped"},
        {"add_check", true, true, "a check added"},
        {"drop_check", true, true, "a check dropped"},
        {"add_table", true, true, "a table added"},
        {"drop_table", true, true, "a table dropped"},
        {"add_view", true, true, "a view added"},
        {"drop_view", true, true, "a view dropped"},
        {"change_view", true, true, "a view's query changed"},
        {"move_column", true, true, "a column moved"},
        {"view_over_changed_column", true, true, "a change to a column a view reads"},
        {"new_table_foreign_key", true, true, "a table added with a foreign key"},
        {"drop_referring_table", true, true, "a table with a foreign key of its own dropped"},
        {"positions_into_model", true, true,
         "a column added between others or moved in the database, taken into the model"},
    };
    return list;
}

class Switches
{
public:
    // Starts from the defaults of the dialect, then takes the items of the variable from left to
    // right, so a later item wins. "all,-views" ends with everything on but views, while
    // "-views,all" ends with views on again. An item without a sign counts as switched on, and
    // blanks around an item are ignored.
    explicit Switches(bool pg)
    {
        for (const Switch &s : AllSwitches())
            if (pg ? s.pg : s.my)
                FOn.insert(QString::fromLatin1(s.name));
        const QString env = qEnvironmentVariable("KR_SYNC_SWITCHES");
        for (const QString &item : env.split(u',', Qt::SkipEmptyParts)) {
            const QString t = item.trimmed();
            if (t == u"all"_s)
                for (const Switch &s : AllSwitches())
                    FOn.insert(QString::fromLatin1(s.name));
            else if (t.startsWith(u'-'))
                FOn.remove(t.mid(1));
            else
                FOn.insert(t.startsWith(u'+') ? t.mid(1) : t);
        }
    }
    bool operator()(const char *name) const { return FOn.contains(QString::fromLatin1(name)); }
    // Goes through the table of switches and not through the set, so a name from the variable that
    // matches no entry does not show up.
    QStringList Off() const
    {
        QStringList off;
        for (const Switch &s : AllSwitches())
            if (!FOn.contains(QString::fromLatin1(s.name)))
                off << QString::fromLatin1(s.name);
        return off;
    }

private:
    QSet<QString> FOn;
};

// --- The schema as data -----------------------------------------------------

enum class Type { Int, BigInt, Varchar, Numeric, Date };

struct Col
{
    QString name;
    Type type = Type::Int;
    int len = 0, scale = 0; // VARCHAR length, NUMERIC precision and scale
    bool notNull = false;
    QString def; // SQL literal, empty for none
    // Held as plain text and quoted by Lit when written, unlike the default above, which goes into
    // the DDL exactly as it stands and so must carry its own quotes.
    QString comment;
    // A statement about the rows, not about an index. Value keeps such a column free of duplicates
    // and of NULLs, and the generator puts a unique index only on a column marked so; the column
    // may also have no index at all.
    bool unique = false; // its rows hold distinct values
};

// The two column lists run in parallel: cols[k] refers to parentCols[k]. They are built together
// from the parent's primary key, so they have the same length and order.
struct Fk
{
    QString name;
    QStringList cols;
    QString parent;
    QStringList parentCols;
};

struct Idx
{
    QString name;
    QStringList cols;
    bool unique = false;
    // Per column what follows its name: "", " DESC", " NULLS FIRST",
    // " DESC NULLS LAST", ...; none for all ascending.
    QStringList orders;
};

// The condition is not stored because it has one form, written by CheckText: the column is at
// least 0. The generator therefore gives checks to INTEGER and BIGINT columns, whose drawn values
// and defaults are never negative.
struct Check
{
    QString name, col;
};

struct Table
{
    QString name, comment;
    QList<Col> cols;
    // Column names in key order. A generated table has an INTEGER first and, for a composite key,
    // a VARCHAR second; FillRows relies on neither being nullable.
    QStringList pk;
    QString pkName;
    QList<Idx> idx;
    QList<Fk> fks;    // declared
    // A latent key still guides FillRows, so its reference columns hold keys of the parent or
    // NULL. That is what lets a later AddFk declare it without the server refusing the rows.
    // DropFk moves a key back here.
    QList<Fk> latent; // rows satisfy it, not declared
    QList<Check> checks;
    // Apply leaves the rows alone when it adds or drops a column. A column added later has no
    // entry, which reads as NULL, and an entry of a dropped column is ignored because Inserts goes
    // by the table's columns.
    QList<QHash<QString, QString>> rows; // column -> literal ("NULL" for none)

    const Col *C(const QString &n) const
    {
        for (const Col &c : cols)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    Col *C(const QString &n) { return const_cast<Col *>(std::as_const(*this).C(n)); }
    // Gives -1 for an unknown name. Callers add 1 to get the place after a column, so 0 then
    // stands for "not found" and has to be told apart from a wanted first place.
    int At(const QString &n) const
    {
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == n)
                return i;
        return -1;
    }
};

struct View
{
    QString name, table;
    QStringList cols;
    QString whereCol; // "whereCol >= 0", empty for none
};

struct SchemaPlan
{
    QList<Table> tables;
    QList<View> views;

    // The pointer leads into the list of tables, so do not keep it across a step that adds or
    // removes a table. Names are compared exactly; Names sees to it that no two differ in case
    // alone.
    Table *T(const QString &n)
    {
        for (Table &t : tables)
            if (t.name == n)
                return &t;
        return nullptr;
    }
    const Table *T(const QString &n) const { return const_cast<SchemaPlan *>(this)->T(n); }
    // Whether a column takes part in a key, index, check or view.
    bool Used(const Table &t, const QString &col, bool views = true) const
    {
        if (t.pk.contains(col))
            return true;
        for (const Idx &x : t.idx)
            if (x.cols.contains(col))
                return true;
        for (const Check &c : t.checks)
            if (c.col == col)
                return true;
        // Latent keys count like declared ones, here and for the tables that refer to this one
        // below: a later AddFk would name these columns, so they must not disappear before it.
        for (const Fk &f : t.fks + t.latent)
            if (f.cols.contains(col))
                return true;
        for (const Table &o : tables)
            for (const Fk &f : o.fks + o.latent)
                if (f.parent == t.name && f.parentCols.contains(col))
                    return true;
        if (views)
            for (const View &v : this->views)
                if (v.table == t.name && (v.cols.contains(col) || v.whereCol == col))
                    return true;
        return false;
    }
    // Separate from Used so that RandomChange can leave a column out for being read by a view only
    // when view_over_changed_column is off.
    bool InView(const QString &table, const QString &col) const
    {
        for (const View &v : views)
            if (v.table == table && (v.cols.contains(col) || v.whereCol == col))
                return true;
        return false;
    }
};

// --- Dialect ----------------------------------------------------------------

struct Dialect
{
    bool pg = true;

    // Doubles the quoting character inside the name. The name say"hi becomes "say""hi" on
    // PostgreSQL, and on MariaDB it stays as it is between backticks, where a double quote has no
    // meaning.
    QString Q(const QString &n) const
    {
        if (pg)
            return u'"' + QString(n).replace(u'"', u"\"\""_s) + u'"';
        return u'`' + QString(n).replace(u'`', u"``"_s) + u'`';
    }
    // Takes raw text and doubles each single quote: it's becomes 'it''s'. Text that is already a
    // literal, such as a default or a row value, must not go through here again, or its quotes
    // would become part of the value.
    static QString Lit(const QString &s) { return u'\'' + QString(s).replace(u'\'', u"''"_s) + u'\''; }
    QString TypeText(const Col &c) const
    {
        switch (c.type) {
        case Type::Int:
            return pg ? u"INTEGER"_s : u"INT"_s;
        case Type::BigInt:
            return u"BIGINT"_s;
        case Type::Varchar:
            return u"VARCHAR(%1)"_s.arg(c.len);
        case Type::Numeric:
            return (pg ? u"NUMERIC(%1,%2)"_s : u"DECIMAL(%1,%2)"_s).arg(c.len).arg(c.scale);
        case Type::Date:
            return u"DATE"_s;
        }
        return {};
    }
    // The complete definition of a column, used for CREATE TABLE, ADD COLUMN and MariaDB's MODIFY.
    // MODIFY replaces the whole definition, so a property left out here would be lost from the
    // column. PostgreSQL has no comment clause in a column definition; TableComments and Alter
    // write those comments as statements of their own.
    QString ColumnText(const Col &c) const
    {
        QString s = Q(c.name) + u' ' + TypeText(c);
        if (c.notNull)
            s += u" NOT NULL"_s;
        if (!c.def.isEmpty())
            s += u" DEFAULT "_s + c.def;
        if (!pg && !c.comment.isEmpty())
            s += u" COMMENT "_s + Lit(c.comment);
        return s;
    }
    QString Cols(const QStringList &cols) const
    {
        QStringList q;
        for (const QString &c : cols)
            q << Q(c);
        return q.join(u", "_s);
    }
    QString CheckText(const Check &c) const
    {
        return u"CONSTRAINT %1 CHECK (%2 >= 0)"_s.arg(Q(c.name), Q(c.col));
    }
    QString FkText(const Table &t, const Fk &f) const
    {
        return u"ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)"_s.arg(
            Q(t.name), Q(f.name), Cols(f.cols), Q(f.parent), Cols(f.parentCols));
    }
    QString DropFkText(const Table &t, const Fk &f) const
    {
        return u"ALTER TABLE %1 DROP %2 %3"_s.arg(Q(t.name), pg ? u"CONSTRAINT"_s : u"FOREIGN KEY"_s,
                                                  Q(f.name));
    }
    // The index's columns with their orders (MariaDB has no NULLS placement).
    QString IndexCols(const Idx &x) const
    {
        // The orders may be a shorter list than the columns, or empty: value(i) then gives an
        // empty string, which means ascending. On MariaDB the text is cut at " NULLS", so " DESC
        // NULLS LAST" becomes " DESC" and " NULLS FIRST" becomes nothing.
        QStringList q;
        for (int i = 0; i < x.cols.size(); ++i) {
            QString order = x.orders.value(i);
            if (!pg)
                order = order.section(u" NULLS"_s, 0, 0);
            q << Q(x.cols[i]) + order;
        }
        return q.join(u", "_s);
    }
    QString IndexText(const Table &t, const Idx &x) const
    {
        return u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(x.unique ? u"UNIQUE "_s : QString(), Q(x.name),
                                                     Q(t.name), IndexCols(x));
    }
    // An index name stands alone in PostgreSQL, where it belongs to the schema, while MariaDB
    // looks it up within its table and needs the ON part.
    QString DropIndexText(const Table &t, const Idx &x) const
    {
        return pg ? u"DROP INDEX %1"_s.arg(Q(x.name)) : u"DROP INDEX %1 ON %2"_s.arg(Q(x.name), Q(t.name));
    }
    QString ViewText(const View &v) const
    {
        QString s = u"CREATE VIEW %1 AS SELECT %2 FROM %3"_s.arg(Q(v.name), Cols(v.cols), Q(v.table));
        if (!v.whereCol.isEmpty())
            s += u" WHERE "_s + Q(v.whereCol) + u" >= 0"_s;
        return s;
    }
    // Empty on MariaDB, where ColumnText and CreateTable have already written the comments inside
    // the CREATE TABLE.
    QStringList TableComments(const Table &t) const
    {
        QStringList out;
        if (!pg)
            return out;
        if (!t.comment.isEmpty())
            out << u"COMMENT ON TABLE %1 IS %2"_s.arg(Q(t.name), Lit(t.comment));
        for (const Col &c : t.cols)
            if (!c.comment.isEmpty())
                out << u"COMMENT ON COLUMN %1.%2 IS %3"_s.arg(Q(t.name), Q(c.name), Lit(c.comment));
        return out;
    }
    QString CreateTable(const Table &t) const
    {
        QStringList lines;
        for (const Col &c : t.cols)
            lines << ColumnText(c);
        if (!t.pk.isEmpty())
            lines << u"CONSTRAINT %1 PRIMARY KEY (%2)"_s.arg(Q(t.pkName), Cols(t.pk));
        for (const Check &c : t.checks)
            lines << CheckText(c);
        QString s = u"CREATE TABLE %1 (%2)"_s.arg(Q(t.name), lines.join(u", "_s));
        if (!pg) {
            s += u" ENGINE=InnoDB"_s;
            if (!t.comment.isEmpty())
                s += u" COMMENT="_s + Lit(t.comment);
        }
        return s;
    }
    // One INSERT for all rows, naming every column, so a column without an entry in a row gets an
    // explicit NULL and not its default. A table without rows gives no statement, as VALUES with
    // nothing after it would not parse.
    QStringList Inserts(const Table &t) const
    {
        QStringList out;
        if (t.rows.isEmpty())
            return out;
        QStringList names, values;
        for (const Col &c : t.cols)
            names << Q(c.name);
        for (const auto &r : t.rows) {
            QStringList v;
            for (const Col &c : t.cols)
                v << r.value(c.name, u"NULL"_s);
            values << u'(' + v.join(u", "_s) + u')';
        }
        out << u"INSERT INTO %1 (%2) VALUES %3"_s.arg(Q(t.name), names.join(u", "_s), values.join(u", "_s));
        return out;
    }
    // The whole schema: tables with their rows, then indexes, keys and views.
    QStringList Ddl(const SchemaPlan &s, bool rows) const
    {
        // Foreign keys come after all tables and rows, so neither the tables nor the inserts have
        // to follow the order of the references. Views come last because they read the tables.
        // Without rows the result also serves as the shape of a schema: two schemas with equal
        // lists count as the same. Latent keys are not written, so they make no difference there.
        QStringList out;
        for (const Table &t : s.tables) {
            out << CreateTable(t) << TableComments(t);
            if (rows)
                out << Inserts(t);
        }
        for (const Table &t : s.tables)
            for (const Idx &x : t.idx)
                out << IndexText(t, x);
        for (const Table &t : s.tables)
            for (const Fk &f : t.fks)
                out << FkText(t, f);
        for (const View &v : s.views)
            out << ViewText(v);
        return out;
    }
};

// --- Generation -------------------------------------------------------------

class Rng
{
public:
    // The engine yields the same sequence everywhere, but the standard leaves the distributions to
    // the library. A seed therefore brings back the same case only with the same standard library,
    // and only while the draws come in the same order.
    explicit Rng(quint64 seed)
        : FGen(seed)
    {
    }
    // A number from 0 to n - 1. For n of 1 or less it answers 0 without drawing, so the sequence
    // does not advance. Pick on an empty list would index element 0, so callers pass lists that
    // have entries.
    int operator()(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(FGen)); }
    bool P(double p) { return std::uniform_real_distribution<double>(0, 1)(FGen) < p; }
    template <class T> const T &Pick(const QList<T> &l) { return l[(*this)(int(l.size()))]; }

private:
    std::mt19937_64 FGen;
};

class Names
{
public:
    Names(Rng &r, const Switches &on)
        : R(r)
        , On(on)
    {
    }
    // A name no other object of the schema has; tables, columns and the
    // rest draw from the same pools.
    QString Make(const QString &plain)
    {
        QString base = plain;
        // The draw is made whether or not a switch is on, and a switch that is off lets the value
        // fall through to the next test. With Japanese names off, 0 and 1 give a mixed-case name,
        // so those become four in ten instead of two.
        const int k = R(10);
        if (k < 2 && On("japanese_names"))
            base = R.Pick(QList<QString>{u"顧客"_s, u"注文"_s, u"商品"_s, u"数量"_s, u"単価"_s, u"備考"_s,
                                         u"区分"_s, u"名称"_s});
        else if (k < 4 && On("mixed_case_names"))
            base = R.Pick(
                QList<QString>{u"OrderLine"_s, u"CustName"_s, u"ShipTo"_s, u"UnitPrice"_s, u"ITEMS"_s});
        else if (k < 5 && On("quote_names"))
            base = R.Pick(QList<QString>{u"o'clock"_s, u"say\"hi"_s, u"it's"_s});
        // Compares in lower case, because a server may treat names differing only in case as one.
        // If "note" is taken, the next one becomes note_2 and then note_3. A name drawn for a
        // change that is then rejected stays used, which costs nothing but a higher number.
        QString n = base;
        for (int i = 2; FUsed.contains(n.toLower()); ++i)
            n = base + u'_' + QString::number(i);
        FUsed.insert(n.toLower());
        return n;
    }
    void Reserve(const QString &n) { FUsed.insert(n.toLower()); }

private:
    Rng &R;
    const Switches &On;
    QSet<QString> FUsed;
};

inline const QStringList kTexts = {u"山田"_s, u"O'Brien"_s, u"say \"hi\""_s, u"plain"_s, u"東京都"_s, u"x"_s};

// A literal for a column's row, distinct per row where the column is unique.
inline QString Value(Rng &r, const Col &c, int row)
{
    // A unique column never gets NULL, and neither does a NOT NULL one; the others get it about
    // one time in four.
    if (!c.notNull && !c.unique && r.P(0.25))
        return u"NULL"_s;
    switch (c.type) {
    case Type::Int:
    case Type::BigInt:
        // Distinct values are computed from the row number: rows 0, 1 and 2 give 1, 8 and 15. Both
        // forms are at least 0, which keeps the generated checks true over existing rows.
        return QString::number(c.unique ? row * 7 + 1 : r(1000));
    case Type::Varchar: {
        // The text is cut to the column's length before it is quoted. Cutting the finished literal
        // could take off its closing quote or split a doubled one.
        QString s = c.unique ? u"u%1"_s.arg(row) : r.Pick(kTexts);
        return Dialect::Lit(s.left(c.len));
    }
    case Type::Numeric:
        // The fraction is padded to the scale and then cut to it: 7 at scale 2 gives "07", 45 at
        // scale 1 gives "4". At scale 0 nothing follows the point, as in "123.", which is still a
        // number in SQL. With at most three digits before the point, every value fits the smallest
        // precision drawn.
        return u"%1.%2"_s.arg(r(1000)).arg(
            QString::number(r(100)).rightJustified(c.scale, u'0').left(c.scale));
    case Type::Date:
        // Day 1 to 28, or the row number plus 1 for a unique column, padded to two digits. A
        // unique date column therefore stays a real January date for up to 31 rows; the generator
        // makes at most six.
        return u"'2026-01-%1'"_s.arg(1 + (c.unique ? row : r(28)), 2, 10, QChar(u'0'));
    }
    return u"NULL"_s;
}

inline Col RandomCol(Rng &r, Names &names, const Switches &on, bool withDefault)
{
    Col c;
    static const QStringList plain = {u"note"_s,  u"price"_s,  u"qty"_s,   u"memo"_s,
                                      u"label"_s, u"status"_s, u"amount"_s};
    c.name = names.Make(r.Pick(plain));
    // NUMERIC is the last type, so turning its switch off shortens the draw from five to four and
    // leaves the meaning of the other numbers unchanged.
    const int k = r(on("numeric") ? 5 : 4);
    c.type = k == 0   ? Type::Int
             : k == 1 ? Type::Varchar
             : k == 2 ? Type::Date
             : k == 3 ? Type::BigInt
                      : Type::Numeric;
    if (c.type == Type::Varchar)
        c.len = 10 + r(30);
    if (c.type == Type::Numeric) {
        // Precision 6 to 10 with scale 0 to 2, so at least four digits remain before the point.
        c.len = 6 + r(5);
        c.scale = r(3);
    }
    // Has to come before the default is drawn. withDefault is a wish: the column can still end
    // without a default, and callers look at def before they make it NOT NULL.
    if (c.type == Type::Date && !on("date_defaults"))
        withDefault = false;
    if (withDefault && on("defaults")) {
        switch (c.type) {
        case Type::Int:
        case Type::BigInt:
            c.def = QString::number(r(10));
            break;
        case Type::Varchar:
            c.def = Dialect::Lit(r.Pick(QList<QString>{u"x"_s, u"既定"_s, u"it's"_s}));
            break;
        case Type::Numeric:
            c.def = u"0"_s;
            break;
        case Type::Date:
            c.def = u"'2026-01-01'"_s;
            break;
        }
    }
    if (on("comments") && r.P(0.3))
        c.comment = r.Pick(QList<QString>{u"顧客の名前"_s, u"it's a note"_s, u"数量（個）"_s});
    return c;
}

// Fills a table in three passes over each row: free values first, then the primary key, then the
// references, each overwriting what the earlier pass put there. The parent's rows must be there
// already, so tables are filled in the order they are made. A reference whose parent is missing or
// empty keeps its free values.
inline void FillRows(Rng &r, SchemaPlan &s, Table &t, int count)
{
    t.rows.clear();
    for (int i = 0; i < count; ++i) {
        QHash<QString, QString> row;
        for (const Col &c : t.cols)
            row.insert(c.name, Value(r, c, i));
        // Key columns: distinct tuples.
        for (int k = 0; k < t.pk.size(); ++k) {
            // The number in the key grows with the row, so the tuples differ. A composite key runs
            // (1, 'k0'), (2, 'k1'), (3, 'k2'), and a single INTEGER key runs 1, 2, 3.
            const Col *c = t.C(t.pk[k]);
            row.insert(c->name, c->type == Type::Varchar ? Dialect::Lit(u"k%1"_s.arg(k == 0 ? i / 2 : i))
                                                         : QString::number(k == 0 ? i + 1 : i));
        }
        // Reference columns take a parent's key.
        for (const Fk &f : t.fks + t.latent) {
            const Table *p = s.T(f.parent);
            if (!p || p->rows.isEmpty())
                continue;
            // A reference is NULL in all its columns or in none, which is possible only if none of
            // them is NOT NULL. Otherwise all columns take their values from the same parent row;
            // mixing rows of a composite key would give a pair the parent does not have.
            bool nullable = true;
            for (const QString &fc : f.cols)
                nullable = nullable && !t.C(fc)->notNull;
            const bool null = nullable && r.P(0.2);
            const auto &pr = p->rows[r(int(p->rows.size()))];
            for (int k = 0; k < f.cols.size(); ++k)
                if (!t.pk.contains(f.cols[k]))
                    row.insert(f.cols[k], null ? u"NULL"_s : pr.value(f.parentCols[k]));
        }
        t.rows << row;
    }
}

// Each column's order and, on PostgreSQL, where its NULLs sort, as real
// indexes hold them.
inline void DrawOrders(Rng &r, const Switches &on, Idx &x)
{
    // One entry per column, possibly empty. The parts are added in the order SQL wants them, the
    // direction before the placement of NULLs, and IndexCols relies on that when it cuts the text
    // for MariaDB.
    x.orders.clear();
    for (qsizetype i = 0; i < x.cols.size(); ++i) {
        QString order;
        if (on("index_orders") && r.P(0.3))
            order = u" DESC"_s;
        if (on("index_nulls") && r.P(0.25))
            order += r.P(0.5) ? u" NULLS FIRST"_s : u" NULLS LAST"_s;
        x.orders << order;
    }
}

// Reads the schema only to choose a parent among its tables and does not add the new one, so a
// table cannot refer to itself. It returns without rows; the caller adds it and fills it.
inline Table RandomTable(Rng &r, Names &names, const Switches &on, SchemaPlan &s)
{
    Table t;
    static const QStringList plain = {u"orders"_s, u"customer"_s, u"item"_s, u"shop"_s, u"stock"_s};
    t.name = names.Make(r.Pick(plain));
    t.pkName = names.Make(u"pk_tab"_s);
    if (on("comments") && r.P(0.4))
        t.comment = r.Pick(QList<QString>{u"受注の表"_s, u"it's a table"_s});
    Col id;
    id.name = names.Make(u"id"_s);
    id.type = Type::Int;
    id.notNull = true;
    t.cols << id;
    t.pk << id.name;
    if (on("composite_keys") && r.P(0.3)) {
        Col k2;
        k2.name = names.Make(u"code"_s);
        k2.type = Type::Varchar;
        k2.len = 10;
        k2.notNull = true;
        t.cols << k2;
        t.pk << k2.name;
    }
    // References to earlier tables, declared or latent.
    if (on("foreign_keys") && !s.tables.isEmpty() && r.P(0.6)) {
        // Each reference column starts as a copy of the parent's key column, so type and length
        // agree as a foreign key demands. Name, default and comment are its own. The unique mark
        // is cleared because several rows may take the same parent. About seven in ten of these
        // keys are declared, the others stay latent.
        const Table &p = s.tables[r(int(s.tables.size()))];
        Fk f;
        f.name = names.Make(u"fk_ref"_s);
        f.parent = p.name;
        for (const QString &pc : p.pk) {
            Col c = *p.C(pc);
            c.name = names.Make(u"ref_"_s + pc.left(8));
            c.notNull = r.P(0.5);
            c.def.clear();
            c.comment.clear();
            c.unique = false;
            t.cols << c;
            f.cols << c.name;
            f.parentCols << pc;
        }
        (r.P(0.7) ? t.fks : t.latent) << f;
    }
    const int more = 1 + r(4);
    for (int i = 0; i < more; ++i) {
        Col c = RandomCol(r, names, on, r.P(0.4));
        // NOT NULL is given only to a column that has a default. NUMERIC is kept from being unique
        // in the next line because Value draws such numbers without regard to the mark, and two
        // rows could then break a unique index.
        c.notNull = !c.def.isEmpty() && r.P(0.5);
        c.unique = on("unique_indexes") && r.P(0.2) && c.type != Type::Numeric;
        t.cols << c;
    }
    for (const Col &c : t.cols) {
        if (t.pk.contains(c.name))
            continue;
        // The size is remembered to tell whether one of the two branches added an index; only then
        // are orders drawn, for that last entry. Primary key columns were skipped above, so they
        // get neither an index nor a check of their own.
        const qsizetype indexes = t.idx.size();
        if (c.unique && r.P(0.7))
            t.idx << Idx{names.Make(u"uq_col"_s), {c.name}, true};
        else if (r.P(0.2))
            t.idx << Idx{names.Make(u"ix_col"_s), {c.name}, false};
        if (t.idx.size() > indexes)
            DrawOrders(r, on, t.idx.last());
        if (on("checks") && (c.type == Type::Int || c.type == Type::BigInt) && r.P(0.3))
            t.checks << Check{names.Make(u"ck_col"_s), c.name};
    }
    return t;
}

inline SchemaPlan RandomSchemaPlan(Rng &r, Names &names, const Switches &on)
{
    SchemaPlan s;
    const int tables = 2 + r(3);
    for (int i = 0; i < tables; ++i) {
        Table t = RandomTable(r, names, on, s);
        // The table joins the schema before its rows are drawn, and the rows are drawn before the
        // next table is made, since that one may refer to these keys. Two to four tables come out,
        // with three to six rows each.
        s.tables << t;
        FillRows(r, s, s.tables.last(), 3 + r(4));
    }
    if (on("views"))
        for (const Table &t : s.tables)
            if (r.P(0.4)) {
                View v;
                v.name = names.Make(u"v_list"_s);
                v.table = t.name;
                // The first column is always taken, so the SELECT list is never empty; the others
                // go in by chance. The filter below may name an integer column the view does not
                // select, and if several are drawn the last one wins.
                for (const Col &c : t.cols)
                    if (v.cols.isEmpty() || r.P(0.5))
                        v.cols << c.name;
                for (const Col &c : t.cols)
                    if ((c.type == Type::Int || c.type == Type::BigInt) && r.P(0.3))
                        v.whereCol = c.name;
                s.views << v;
            }
    return s;
}

// --- Changes ----------------------------------------------------------------

enum class Kind {
    // The values are used as numbers: they index the texts in Describe, and RandomChange draws one
    // with r(20). A new kind needs its text at the same position, a larger draw, and a case in
    // RandomChange, Apply and Alter.
    AddColumn,
    DropColumn,
    WidenColumn,
    SetNotNull,
    DropNotNull,
    SetDefault,
    DropDefault,
    SetComment,
    AddIndex,
    DropIndex,
    AddFk,
    DropFk,
    AddCheck,
    DropCheck,
    AddTable,
    DropTable,
    AddView,
    DropView,
    ChangeView,
    MoveColumn,
};

// One change, with everything it needs to apply again to a smaller schema.
struct Change
{
    Kind kind;
    // The place counts only when atEnd is false, or for a moved column. A column is named and not
    // numbered so that the change keeps its meaning after other columns were shrunk away.
    QString table, col, after; // after: the column it follows, "" for first
    Col newCol;
    Table newTable;
    View newView;
    Idx newIdx;
    Check newCheck;
    // Also carries the name of the index, foreign key or check for the kinds that drop one, and
    // for AddFk. A default is held as a finished SQL literal, a comment as plain text that is
    // still to be quoted.
    QString text; // comment or default
    bool atEnd = true;
};

// Names the change for the printed case, with the SQL fragment where the names alone would not
// tell what was added. DropIndex, the two foreign key kinds and DropCheck append the name kept in
// text.
inline QString Describe(const Change &c, bool pg)
{
    static const char *kinds[] = {"add column",    "drop column", "widen column",    "set NOT NULL",
                                  "drop NOT NULL", "set default", "drop default",    "set comment",
                                  "add index",     "drop index",  "add foreign key", "drop foreign key",
                                  "add check",     "drop check",  "add table",       "drop table",
                                  "add view",      "drop view",   "change view",     "move column"};
    QString s = QString::fromLatin1(kinds[int(c.kind)]) + u' ' + c.table;
    if (!c.col.isEmpty())
        s += u'.' + c.col;
    switch (c.kind) {
    case Kind::AddColumn:
        s += u' ' + Dialect{pg}.ColumnText(c.newCol) +
             (c.atEnd ? u" at the end"_s : u" after '"_s + c.after + u'\'');
        break;
    case Kind::MoveColumn:
        s += u" after '"_s + c.after + u'\'';
        break;
    case Kind::SetDefault:
    case Kind::SetComment:
        s += u" = "_s + c.text;
        break;
    case Kind::AddIndex:
        s += u' ' + c.newIdx.name + u" (" + Dialect{pg}.IndexCols(c.newIdx) + u')';
        break;
    case Kind::AddView:
    case Kind::ChangeView:
        s += u' ' + Dialect{pg}.ViewText(c.newView);
        break;
    case Kind::DropView:
        s += u' ' + c.newView.name;
        break;
    case Kind::DropIndex:
    case Kind::AddFk:
    case Kind::DropFk:
    case Kind::DropCheck:
        s += u' ' + c.text;
        break;
    case Kind::AddTable:
        s += u' ' + Dialect{pg}.CreateTable(c.newTable);
        break;
    default:
        break;
    }
    return s;
}

// Takes the entry of a name out of a list (into another when given); false
// without one.
template <class T> bool TakeNamed(QList<T> &from, const QString &name, QList<T> *to = nullptr)
{
    for (qsizetype i = 0; i < from.size(); ++i)
        if (from[i].name == name) {
            T item = from.takeAt(i);
            if (to)
                to->append(item);
            return true;
        }
    return false;
}

// Applies a change; false when its object is gone from a shrunk schema.
inline bool Apply(SchemaPlan &s, const Change &c)
{
    Table *t = s.T(c.table);
    // These four kinds get by without the table named in the change. A new table is not in the
    // schema yet, although the change carries its name, and the view kinds look up what they need
    // through the view itself.
    if (!t && c.kind != Kind::AddTable && c.kind != Kind::AddView && c.kind != Kind::DropView &&
        c.kind != Kind::ChangeView)
        return false;
    Col *col = t ? t->C(c.col) : nullptr;
    switch (c.kind) {
    case Kind::AddColumn: {
        if (t->C(c.newCol.name))
            return false;
        // With columns id, note and qty, a column after "note" goes in at 1 + 1 = 2, before qty.
        // If the column it should follow is gone, At gives -1 and the place becomes 0, which the
        // next test tells apart from a wanted first place.
        const int at = c.atEnd ? int(t->cols.size()) : c.after.isEmpty() ? 0 : t->At(c.after) + 1;
        if (!c.atEnd && !c.after.isEmpty() && at == 0)
            return false;
        t->cols.insert(at, c.newCol);
        return true;
    }
    case Kind::DropColumn:
        // Used is asked with views included, so a column that a key, index, check or view still
        // names stays. Dropping it would leave them naming a column that does not exist.
        if (!col || s.Used(*t, c.col))
            return false;
        t->cols.removeAt(t->At(c.col));
        return true;
    case Kind::WidenColumn:
        if (!col)
            return false;
        if (col->type == Type::Varchar)
            col->len += 20;
        else if (col->type == Type::Numeric)
            col->len += 2;
        else if (col->type == Type::Int)
            col->type = Type::BigInt;
        else
            return false;
        return true;
    case Kind::SetNotNull:
        if (!col || col->notNull)
            return false;
        col->notNull = true;
        return true;
    case Kind::DropNotNull:
        if (!col || !col->notNull || t->pk.contains(c.col))
            return false;
        col->notNull = false;
        return true;
    case Kind::SetDefault:
        if (!col)
            return false;
        col->def = c.text;
        return true;
    case Kind::DropDefault:
        if (!col || col->def.isEmpty() || col->notNull)
            return false;
        col->def.clear();
        return true;
    case Kind::SetComment:
        if (c.col.isEmpty())
            t->comment = c.text;
        else if (col)
            col->comment = c.text;
        else
            return false;
        return true;
    case Kind::AddIndex:
        for (const QString &n : c.newIdx.cols)
            if (!t->C(n))
                return false;
        t->idx << c.newIdx;
        return true;
    case Kind::DropIndex:
        return TakeNamed(t->idx, c.text);
    case Kind::AddFk:
        // The latent key moves to the declared ones only if its parent is still there. TakeNamed
        // itself answers false when no key of that name is left, for instance when it was declared
        // already.
        for (const Fk &f : t->latent)
            if (f.name == c.text && !s.T(f.parent))
                return false;
        return TakeNamed(t->latent, c.text, &t->fks);
    case Kind::DropFk:
        return TakeNamed(t->fks, c.text, &t->latent);
    case Kind::AddCheck:
        if (!col)
            return false;
        t->checks << c.newCheck;
        return true;
    case Kind::DropCheck:
        return TakeNamed(t->checks, c.text);
    case Kind::AddTable:
        if (s.T(c.newTable.name))
            return false;
        // The declared keys of the new table must find their parents, or the ADD CONSTRAINT
        // written for them would fail. Shrinking can remove such a parent from the schema while
        // the change stays in the list.
        for (const Fk &f : c.newTable.fks)
            if (!s.T(f.parent))
                return false;
        s.tables << c.newTable;
        return true;
    case Kind::DropTable:
        // A table stays while another one refers to it, by a declared or a latent key, or while a
        // view reads it. Its own references to others do not hold it back; they go with it.
        for (const Table &o : s.tables)
            for (const Fk &f : o.fks + o.latent)
                if (f.parent == c.table && o.name != c.table)
                    return false;
        for (const View &v : s.views)
            if (v.table == c.table)
                return false;
        s.tables.removeIf([&](const Table &x) { return x.name == c.table; });
        return true;
    case Kind::AddView: {
        const Table *vt = s.T(c.newView.table);
        if (!vt)
            return false;
        for (const QString &n : c.newView.cols)
            if (!vt->C(n))
                return false;
        s.views << c.newView;
        return true;
    }
    case Kind::DropView:
        return s.views.removeIf([&](const View &v) { return v.name == c.newView.name; }) > 0;
    case Kind::ChangeView:
        for (View &v : s.views)
            if (v.name == c.newView.name) {
                const Table *vt = s.T(c.newView.table);
                if (!vt)
                    return false;
                for (const QString &n : c.newView.cols)
                    if (!vt->C(n))
                        return false;
                v = c.newView;
                return true;
            }
        return false;
    case Kind::MoveColumn: {
        if (!col)
            return false;
        // A copy is taken first because removing the entry shifts the list under the pointer. The
        // new place is looked up after the removal, so it counts positions in the list without the
        // moved column.
        const Col moved = *col;
        t->cols.removeAt(t->At(c.col));
        const int at = c.after.isEmpty() ? 0 : t->At(c.after) + 1;
        if (!c.after.isEmpty() && at == 0) {
            t->cols.insert(t->cols.size(), moved);
            return false;
        }
        t->cols.insert(at, moved);
        return true;
    }
    }
    return false;
}

// The ALTER statements of a change on the live database (the model
// direction); none when the dialect has no way to write it.
inline QStringList Alter(const Dialect &d, const SchemaPlan &before, const Change &c, bool *possible)
{
    *possible = true;
    // No table is found for AddTable, whose name is new, and tq is then empty and unused. The
    // other kinds that need the table rely on the caller passing a change that applies to this
    // schema; Run ensures it by using only changes that did, each on the schema left by the one
    // before.
    const Table *t = before.T(c.table);
    const QString tq = t ? d.Q(t->name) : QString();
    switch (c.kind) {
    case Kind::AddColumn: {
        // PostgreSQL adds a column only at the end. RandomChange does not draw such a change for
        // the model direction there, so this answer matters only if one gets here another way; Run
        // then reports it as a setup failure.
        if (!c.atEnd && d.pg) {
            *possible = false;
            return {};
        }
        QStringList out{u"ALTER TABLE %1 ADD COLUMN %2%3"_s.arg(tq, d.ColumnText(c.newCol),
                                                                d.pg || c.atEnd ? QString()
                                                                : c.after.isEmpty()
                                                                    ? u" FIRST"_s
                                                                    : u" AFTER "_s + d.Q(c.after))};
        if (d.pg && !c.newCol.comment.isEmpty())
            out << u"COMMENT ON COLUMN %1.%2 IS %3"_s.arg(tq, d.Q(c.newCol.name),
                                                          Dialect::Lit(c.newCol.comment));
        return out;
    }
    case Kind::DropColumn:
        return {u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(tq, d.Q(c.col))};
    case Kind::WidenColumn:
    case Kind::SetNotNull:
    case Kind::DropNotNull:
    case Kind::SetDefault:
    case Kind::DropDefault: {
        SchemaPlan after = before;
        Apply(after, c);
        const Col *n = after.T(c.table)->C(c.col);
        // MariaDB restates the whole column as it is after the change, whichever property changed.
        // PostgreSQL has a separate clause for each, chosen below.
        if (!d.pg)
            return {u"ALTER TABLE %1 MODIFY %2"_s.arg(tq, d.ColumnText(*n))};
        const QString cq = d.Q(c.col);
        switch (c.kind) {
        case Kind::WidenColumn:
            return {u"ALTER TABLE %1 ALTER COLUMN %2 TYPE %3"_s.arg(tq, cq, d.TypeText(*n))};
        case Kind::SetNotNull:
            return {u"ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL"_s.arg(tq, cq)};
        case Kind::DropNotNull:
            return {u"ALTER TABLE %1 ALTER COLUMN %2 DROP NOT NULL"_s.arg(tq, cq)};
        case Kind::SetDefault:
            return {u"ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3"_s.arg(tq, cq, c.text)};
        default:
            return {u"ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT"_s.arg(tq, cq)};
        }
    }
    case Kind::SetComment: {
        if (d.pg)
            return {c.col.isEmpty()
                        ? u"COMMENT ON TABLE %1 IS %2"_s.arg(tq, Dialect::Lit(c.text))
                        : u"COMMENT ON COLUMN %1.%2 IS %3"_s.arg(tq, d.Q(c.col), Dialect::Lit(c.text))};
        if (c.col.isEmpty())
            return {u"ALTER TABLE %1 COMMENT = %2"_s.arg(tq, Dialect::Lit(c.text))};
        SchemaPlan after = before;
        Apply(after, c);
        return {u"ALTER TABLE %1 MODIFY %2"_s.arg(tq, d.ColumnText(*after.T(c.table)->C(c.col)))};
    }
    case Kind::AddIndex:
        return {d.IndexText(*t, c.newIdx)};
    case Kind::DropIndex:
        for (const Idx &x : t->idx)
            if (x.name == c.text) {
                if (d.pg)
                    return {d.DropIndexText(*t, x)};
                // MariaDB refuses to drop the index a foreign key reads by:
                // the key goes and comes back, with an index of the server's.
                QStringList out, back;
                // The index serves a key whose columns are its first ones: with an index on (a, b)
                // and a key on (a), the first one column is compared and matches. An index on (b,
                // a) would not match. The statements then run in the order key dropped, index
                // dropped, key added.
                for (const Fk &f : t->fks)
                    if (x.cols.mid(0, f.cols.size()) == f.cols) {
                        out << d.DropFkText(*t, f);
                        back << d.FkText(*t, f);
                    }
                return out << d.DropIndexText(*t, x) << back;
            }
        return {};
    case Kind::AddFk:
        for (const Fk &f : t->latent)
            if (f.name == c.text)
                return {d.FkText(*t, f)};
        return {};
    case Kind::DropFk:
        for (const Fk &f : t->fks)
            if (f.name == c.text)
                return {d.DropFkText(*t, f)};
        return {};
    case Kind::AddCheck:
        return {u"ALTER TABLE %1 ADD %2"_s.arg(tq, d.CheckText(c.newCheck))};
    case Kind::DropCheck:
        return {u"ALTER TABLE %1 DROP CONSTRAINT %2"_s.arg(tq, d.Q(c.text))};
    case Kind::AddTable: {
        // The table comes first, then its comments and indexes, and the keys last. There are no
        // inserts: a table added by a change starts empty.
        QStringList out{d.CreateTable(c.newTable)};
        out << d.TableComments(c.newTable);
        for (const Idx &x : c.newTable.idx)
            out << d.IndexText(c.newTable, x);
        for (const Fk &f : c.newTable.fks)
            out << d.FkText(c.newTable, f);
        return out;
    }
    case Kind::DropTable:
        return {u"DROP TABLE "_s + tq};
    case Kind::AddView:
        return {d.ViewText(c.newView)};
    case Kind::DropView:
        return {u"DROP VIEW "_s + d.Q(c.newView.name)};
    case Kind::ChangeView:
        // Dropped and created again, because PostgreSQL's CREATE OR REPLACE VIEW refuses to take a
        // column away, which is one of the changes drawn.
        return {u"DROP VIEW "_s + d.Q(c.newView.name), d.ViewText(c.newView)};
    case Kind::MoveColumn: {
        if (d.pg) {
            *possible = false;
            return {};
        }
        return {u"ALTER TABLE %1 MODIFY %2 %3"_s.arg(
            tq, d.ColumnText(*t->C(c.col)), c.after.isEmpty() ? u"FIRST"_s : u"AFTER "_s + d.Q(c.after))};
    }
    }
    return {};
}

// The name of a random entry of a list, when the list has one and its
// switch is on.
template <class T> bool PickName(Rng &r, const QList<T> &list, bool on, QString &name)
{
    if (list.isEmpty() || !on)
        return false;
    name = list[r(int(list.size()))].name;
    return true;
}

// A random change of the schema as it stands; false when the draw found
// nothing to change.
inline bool RandomChange(Rng &r, Names &names, const Switches &on, const SchemaPlan &s, bool pg, bool modelSide,
                         Change &out)
{
    if (s.tables.isEmpty())
        return false;
    const Table &t = s.tables[r(int(s.tables.size()))];
    Change c;
    c.table = t.name;
    const bool viewsOk = on("view_over_changed_column");
    // A free column takes part in no key, index or check. One read by a view is free only with
    // view_over_changed_column on. The pointers lead into the schema passed in, so names are
    // copied into the change and the pointers are not kept.
    QList<const Col *> free, anyCol;
    for (const Col &x : t.cols) {
        anyCol << &x;
        if (!t.pk.contains(x.name) && !s.Used(t, x.name, false) && (viewsOk || !s.InView(t.name, x.name)))
            free << &x;
    }
    auto pickFree = [&]() -> const Col * { return free.isEmpty() ? nullptr : free[r(int(free.size()))]; };
    // An absent entry counts as NULL, as it does in Inserts. A column added by an earlier change
    // has no entries, so in a table with rows it is not picked for NOT NULL, whatever its default.
    auto hasNull = [&](const QString &col) {
        for (const auto &row : t.rows)
            if (row.value(col, u"NULL"_s) == u"NULL"_s)
                return true;
        return false;
    };
    const int kind = r(20);
    c.kind = Kind(kind);
    switch (c.kind) {
    case Kind::AddColumn: {
        c.atEnd = !(on("add_column_middle") && r.P(0.5));
        // In the model direction the position has to be made on the live database with ALTER,
        // which PostgreSQL cannot do, and then carried into the model, which has its own switch.
        // The database direction has no such limit, as the changed schema is simply created anew.
        if (!c.atEnd && modelSide && (pg || !on("positions_into_model")))
            return false;
        if (c.atEnd && !on("add_column"))
            return false;
        c.newCol = RandomCol(r, names, on, true);
        // Existing rows need a value for a NOT NULL column, so it is made one only when a default
        // came out of the draw.
        if (!c.newCol.def.isEmpty() && on("add_not_null_column") && r.P(0.5))
            c.newCol.notNull = true;
        if (!c.atEnd) {
            // The draw stops one short of the end, which atEnd covers. With three columns it gives
            // 0, 1 or 2: first, after the first, or after the second.
            const int at = r(int(t.cols.size()));
            c.after = at == 0 ? QString() : t.cols[at - 1].name;
        }
        break;
    }
    case Kind::DropColumn: {
        const Col *x = pickFree();
        // Asks again with views included, since a free column may still be read by a view, and
        // unlike the other edits dropping it would leave the view without its column.
        if (!x || !on("drop_column") || s.Used(t, x->name))
            return false;
        c.col = x->name;
        break;
    }
    case Kind::WidenColumn: {
        const Col *x = pickFree();
        if (!x || !on("widen_column") || x->type == Type::Date || x->type == Type::BigInt)
            return false;
        c.col = x->name;
        break;
    }
    case Kind::SetNotNull: {
        const Col *x = pickFree();
        if (!x || !on("set_not_null") || x->notNull || hasNull(x->name))
            return false;
        c.col = x->name;
        break;
    }
    case Kind::DropNotNull: {
        const Col *x = pickFree();
        if (!x || !on("drop_not_null") || !x->notNull)
            return false;
        c.col = x->name;
        break;
    }
    case Kind::SetDefault: {
        const Col *x = pickFree();
        if (!x || !on("change_default") || !on("defaults") || (x->type == Type::Date && !on("date_defaults")))
            return false;
        c.col = x->name;
        // These values differ from those RandomCol gives: 20 to 29 against 0 to 9 for integers and
        // 0 for NUMERIC, another text and another date. A first change of a default is therefore a
        // real one.
        c.text = x->type == Type::Varchar ? Dialect::Lit(u"新"_s)
                 : x->type == Type::Date  ? u"'2026-02-02'"_s
                                          : QString::number(20 + r(10));
        break;
    }
    case Kind::DropDefault: {
        const Col *x = pickFree();
        if (!x || !on("change_default") || x->def.isEmpty() || x->notNull)
            return false;
        c.col = x->name;
        break;
    }
    case Kind::SetComment: {
        if (!on("change_comment") || !on("comments"))
            return false;
        if (r.P(0.5)) {
            const Col *x = pickFree();
            if (!x)
                return false;
            c.col = x->name;
        }
        c.text = r.Pick(QList<QString>{u"変更後の説明"_s, u"new 'note'"_s, u""_s});
        if (c.col.isEmpty() && c.text.isEmpty() && !on("remove_table_comment"))
            return false;
        break;
    }
    case Kind::AddIndex: {
        const Col *x = pickFree();
        if (!x || !on("add_index"))
            return false;
        // Unique only over a column whose rows are known to be distinct. Once the draw for a
        // second column is made, the index is plain, even if the same column came up again and the
        // index keeps just one.
        c.newIdx = Idx{names.Make(u"ix_new"_s), {x->name}, x->unique && on("unique_indexes") && r.P(0.5)};
        if (r.P(0.3) && free.size() > 1) {
            const Col *y = pickFree();
            if (y != x)
                c.newIdx.cols << y->name;
            c.newIdx.unique = false;
        }
        DrawOrders(r, on, c.newIdx);
        break;
    }
    case Kind::DropIndex:
        if (!PickName(r, t.idx, on("drop_index"), c.text))
            return false;
        // MariaDB: the script keeps an index a foreign key reads by, and
        // says why.
        if (!pg && !modelSide)
            for (const Idx &x : t.idx)
                if (x.name == c.text)
                    for (const Fk &f : t.fks)
                        if (x.cols.mid(0, f.cols.size()) == f.cols)
                            return false;
        break;
    case Kind::AddFk:
        if (!PickName(r, t.latent, on("add_foreign_key"), c.text))
            return false;
        break;
    case Kind::DropFk:
        if (!PickName(r, t.fks, on("drop_foreign_key"), c.text))
            return false;
        break;
    case Kind::AddCheck: {
        const Col *x = pickFree();
        // The check requires values of at least 0. The rows of integer columns satisfy it, and a
        // NULL passes any check, so it can be added over the existing rows.
        if (!x || !on("add_check") || !on("checks") || (x->type != Type::Int && x->type != Type::BigInt))
            return false;
        c.col = x->name;
        c.newCheck = Check{names.Make(u"ck_new"_s), x->name};
        break;
    }
    case Kind::DropCheck:
        if (!PickName(r, t.checks, on("drop_check"), c.text))
            return false;
        break;
    case Kind::AddTable: {
        if (!on("add_table"))
            return false;
        SchemaPlan copy = s;
        // The copy is there because RandomTable takes a schema it may write to. Clearing the keys
        // afterwards leaves the reference columns in place as ordinary columns.
        c.newTable = RandomTable(r, names, on, copy);
        c.newTable.latent.clear();
        if (!on("new_table_foreign_key"))
            c.newTable.fks.clear();
        c.table = c.newTable.name;
        break;
    }
    case Kind::DropTable:
        if (!on("drop_table") || (!t.fks.isEmpty() && !on("drop_referring_table")))
            return false;
        break;
    case Kind::AddView: {
        if (!on("add_view") || !on("views"))
            return false;
        c.newView.name = names.Make(u"v_new"_s);
        c.newView.table = t.name;
        for (const Col &x : t.cols)
            if (c.newView.cols.isEmpty() || r.P(0.5))
                c.newView.cols << x.name;
        break;
    }
    case Kind::DropView:
    case Kind::ChangeView: {
        if (s.views.isEmpty() || !on(c.kind == Kind::DropView ? "drop_view" : "change_view"))
            return false;
        c.newView = s.views[r(int(s.views.size()))];
        c.table = c.newView.table;
        if (c.kind == Kind::ChangeView) {
            const Table *vt = s.T(c.newView.table);
            // With more than one column, half of the draws take the last one away. Otherwise the
            // first column of the table that the view lacks is added, and if it lacks none the
            // columns stay equal and the filter changes below.
            if (c.newView.cols.size() > 1 && r.P(0.5))
                c.newView.cols.removeLast();
            else
                for (const Col &x : vt->cols)
                    if (!c.newView.cols.contains(x.name)) {
                        c.newView.cols << x.name;
                        break;
                    }
            // Nothing to add or take: the filter changes instead.
            for (const View &v : s.views)
                if (v.name == c.newView.name && v.cols == c.newView.cols)
                    c.newView.whereCol = c.newView.whereCol.isEmpty() ? c.newView.cols[0] : QString();
        }
        break;
    }
    case Kind::MoveColumn: {
        const Col *x = pickFree();
        if (!x || !on("move_column") || (modelSide && (pg || !on("positions_into_model"))) ||
            t.cols.size() < 3)
            return false;
        c.col = x->name;
        const int from = t.At(x->name);
        // The column it follows once moved, none for the first place.
        QList<Col> rest = t.cols;
        rest.removeAt(from);
        // The place counts in the list without the column. For id, a and b with a moved, rest is
        // id and b: 0 puts it first, 2 puts it after b, and 1 is where it was, so nothing is
        // drawn.
        const int at = r(int(rest.size()) + 1);
        if (at == from)
            return false;
        c.after = at == 0 ? QString() : rest[at - 1].name;
        break;
    }
    }
    // A change that changes nothing is no change.
    SchemaPlan check = s;
    const Dialect d{pg};
    // The change goes through Apply here as well, so rules kept only there, such as a table that
    // others refer to, also reject a draw. out is written only on success.
    if (!Apply(check, c) || d.Ddl(check, false) == d.Ddl(s, false))
        return false;
    out = c;
    return true;
}

// --- The round ----------------------------------------------------------------

enum class Direction { Database, Model };

// Plan and changes are kept apart, so that Smaller can cut either one on its own. The changes name
// their objects by text and are applied anew each time; one whose object was cut away is simply
// skipped.
struct Case
{
    quint64 seed = 0;
    SchemaPlan plan;
    QList<Change> changes;
    Direction dir = Direction::Database;
};

// The case of a seed: the schema, then one to four changes, each drawn on
// the schema as the changes before it left it.
inline Case MakeCase(quint64 seed, bool pg, const Switches &on)
{
    // The direction, the schema and the number of changes are drawn in this order from one
    // generator. The switches and the dialect steer which draws are made, so a seed alone does not
    // replay a case: it needs the same switches and the same kind of server.
    Rng r(seed);
    Names names(r, on);
    Case c;
    c.seed = seed;
    c.dir = r.P(0.5) ? Direction::Database : Direction::Model;
    c.plan = RandomSchemaPlan(r, names, on);
    SchemaPlan now = c.plan;
    const int want = 1 + r(4);
    const Dialect d{pg};
    // The schema as the comparison tells it apart; a check's name counts.
    auto shape = [&](const SchemaPlan &s) { return d.Ddl(s, false); };
    const QStringList start = shape(c.plan);
    // Gives up after 200 draws, so a case can come out with fewer changes than wanted, even with
    // none. Such an empty case passes in Run, as there is nothing to synchronise.
    for (int tries = 0; c.changes.size() < want && tries < 200; ++tries) {
        Change ch;
        SchemaPlan next = now;
        if (!RandomChange(r, names, on, now, pg, c.dir == Direction::Model, ch) || !Apply(next, ch))
            continue;
        // A change that undoes the ones before it (a view changed and
        // changed back, a view added and dropped) leaves nothing to
        // synchronise: drawn again.
        if (shape(next) == start)
            continue;
        now = next;
        c.changes << ch;
    }
    return c;
}

// Replays the changes on a copy of the plan and passes over those that no longer fit. applied
// receives the ones that did, in order; Run, CaseText and Shrink go by that list and not by the
// full one.
inline SchemaPlan Changed(const Case &c, QList<Change> *applied = nullptr)
{
    SchemaPlan s = c.plan;
    for (const Change &ch : c.changes)
        if (Apply(s, ch) && applied)
            applied->append(ch);
    return s;
}

// What a failed round found: the step and what it saw.
struct Finding
{
    QString step; // empty: the round passed
    QString detail;
    // True means the round failed, so "if (finding)" reads as "if something was found".
    explicit operator bool() const { return !step.isEmpty(); }
};

// Prints the starting schema with its rows, since the changed one follows from the changes listed
// after it. Changes that did not apply are left out, as they played no part in the round.
inline QString CaseText(const Case &c, bool pg)
{
    const Dialect d{pg};
    QStringList out;
    out << u"seed %1, %2 direction"_s.arg(c.seed).arg(c.dir == Direction::Database ? u"database"_s
                                                                                   : u"model"_s);
    out << u"-- schema"_s << d.Ddl(c.plan, true);
    out << u"-- changes"_s;
    QList<Change> applied;
    Changed(c, &applied);
    for (const Change &ch : applied)
        out << Describe(ch, pg);
    return out.join(u'\n');
}

class Round
{
public:
    explicit Round(const cmptest::LiveServer &server)
        : FServer(server)
        , D{server.type == dtPostgreSQL}
    {
    }

    // One whole round on a database of its own. Each step returns at its first problem with a name
    // for the step, so a later step can count on the earlier ones. "setup" means the round could
    // not be prepared; the other names say what the synchronisation got wrong.
    Finding Run(const Case &c)
    {
        cmptest::LiveCompare live;
        if (!live.Load(FServer, QString()))
            return {u"setup"_s, u"no server"_s};
        QList<Change> applied;
        const SchemaPlan after = Changed(c, &applied);
        // Changes that cancel each other (as a shrunk case may keep them)
        // leave nothing to synchronise.
        if (D.Ddl(after, false) == D.Ddl(c.plan, false))
            return {};
        if (c.dir == Direction::Database) {
            // The model: the changed schema, read from the database.
            if (const QStringList f = live.Exec(D.Ddl(after, false)); !f.isEmpty())
                return {u"setup"_s, f.join(u'\n')};
            live.ReadModel();
            // A model just read must equal the database it was read from. Checked before anything
            // is changed, so that a difference found later comes from the change and not from the
            // reading.
            if (const QStringList fresh = live.Compare(true, ddDatabase); !fresh.isEmpty())
                return {u"fresh read differs"_s, fresh.join(u'\n')};
            // The database: the schema as it was, with its rows, under the
            // same name.
            live.module->Disconnect();
            // The session is closed first because a server may refuse to drop a database in use;
            // FORCE makes PostgreSQL end any other session still connected. MariaDB gets utf8mb4
            // explicitly, so that the Japanese names and texts can be stored whatever its default
            // is.
            const QString force = D.pg ? u" WITH (FORCE)"_s : QString();
            const QString charset = D.pg ? QString() : u" CHARACTER SET utf8mb4"_s;
            if (!live.dbs.admin.execute(u"DROP DATABASE "_s + live.name + force) ||
                !live.dbs.admin.execute(u"CREATE DATABASE "_s + live.name + charset))
                return {u"setup"_s, live.dbs.admin.lastError().text};
            live.module->Connect(live.dbs.ParamsFor(live.name));
            if (const QStringList f = live.Exec(D.Ddl(c.plan, true)); !f.isEmpty())
                return {u"setup"_s, f.join(u'\n')};
        } else {
            if (const QStringList f = live.Exec(D.Ddl(c.plan, true)); !f.isEmpty())
                return {u"setup"_s, f.join(u'\n')};
            live.ReadModel();
            if (const QStringList fresh = live.Compare(true, ddModel); !fresh.isEmpty())
                return {u"fresh read differs"_s, fresh.join(u'\n')};
            // Each statement is written for the schema as the previous change left it, so now
            // moves along with the live database. Writing them all from the original plan would
            // miss objects that an earlier change added or altered.
            SchemaPlan now = c.plan;
            for (const Change &ch : applied) {
                bool possible = true;
                const QStringList sql = Alter(D, now, ch, &possible);
                if (!possible)
                    return {u"setup"_s, u"no ALTER for "_s + Describe(ch, D.pg)};
                if (const QStringList f = live.Exec(sql); !f.isEmpty())
                    return {u"setup"_s, f.join(u'\n')};
                Apply(now, ch);
            }
        }
        // Taken after the live database is in its starting state for the synchronisation. In the
        // database direction this guards the rows against the script. In the model direction the
        // ALTER statements have already run, so it guards against the update touching the data at
        // all.
        const QHash<QString, QString> before = Sums(live, c.plan, after);
        const QStringList diff = live.Compare(true, c.dir == Direction::Database ? ddDatabase : ddModel);
        if (diff.isEmpty())
            return {u"change not seen"_s, {}};
        QString text = diff.join(u'\n');
        if (c.dir == Direction::Database) {
            const TkrSyncScript script = SyncScriptOf(live);
            text += u"\n--- script\n"_s + script.Lines.join(u'\n');
            // Anything the script passed over fails the round before a statement is run: each
            // change drawn here is expected to be carried out, not reported.
            if (!script.PassedOver.isEmpty())
                return {u"script passed over"_s, script.PassedOver.join(u'\n') + u'\n' + text};
            if (const auto run = cmptest::RunSyncScript(live, script); !run.Ok())
                return {u"statement refused"_s, run.Said() + u"\n"_s + text};
            for (const QString &bk : script.BackupTables)
                live.Exec({u"DROP TABLE "_s + bk});
        } else {
            if (const QStringList passed = UpdateModelAsUser(live); !passed.isEmpty())
                return {u"update passed over"_s, passed.join(u'\n') + u'\n' + text};
        }
        // The same comparison as before, which now has to be empty. A difference that would vanish
        // only in a second round is a failure too.
        const QStringList again = live.Compare(true, c.dir == Direction::Database ? ddDatabase : ddModel);
        if (!again.isEmpty())
            return {u"differs after one round"_s, again.join(u'\n') + u"\n--- first comparison\n"_s + text};
        const QHash<QString, QString> now = Sums(live, c.plan, after);
        if (now != before) {
            QStringList lost;
            // Both calls of Sums take their keys from the two schemas alone, so they have the same
            // keys and walking the earlier one finds each difference.
            for (auto it = before.begin(); it != before.end(); ++it)
                if (now.value(it.key()) != it.value())
                    lost << it.key() + u": "_s + it.value() + u" -> "_s + now.value(it.key(), u"(gone)"_s);
            return {u"rows changed"_s, lost.join(u'\n') + u'\n' + text};
        }
        return {};
    }

private:
    // Per surviving table its row count, per surviving column a checksum of
    // its values.
    QHash<QString, QString> Sums(cmptest::LiveCompare &live, const SchemaPlan &was, const SchemaPlan &after)
    {
        QHash<QString, QString> out;
        for (const Table &t : was.tables) {
            // Tables and columns that the changes remove are left out, as their data is meant to
            // go. Added ones are left out as well, because there is nothing from before to compare
            // them with.
            const Table *n = after.T(t.name);
            if (!n)
                continue;
            QStringList cols;
            for (const Col &c : t.cols)
                if (n->C(c.name))
                    cols << c.name;
            // A query that fails gives "?" in place of the count, which then differs from a count
            // taken when it worked.
            auto q = live.module->Session()->open(u"SELECT COUNT(*) FROM "_s + D.Q(t.name));
            out.insert(t.name + u" rows"_s, q && q->next() ? q->value(0).toString() : u"?"_s);
            if (cols.isEmpty())
                continue;
            auto rows = live.module->Session()->open(u"SELECT %1 FROM %2"_s.arg(D.Cols(cols), D.Q(t.name)));
            QList<QStringList> values(cols.size());
            while (rows && rows->next())
                for (int i = 0; i < cols.size(); ++i)
                    values[i] << (rows->isNull(i) ? u"<null>"_s : rows->value(i).toString());
            for (int i = 0; i < cols.size(); ++i) {
                // Sorted because a SELECT without ORDER BY returns rows in no fixed order, and the
                // script may have rebuilt the table. A separator character between the values
                // keeps "ab", "c" apart from "a", "bc", and NULL has a text of its own so that it
                // does not look like an empty string. Twelve hex digits keep the report short.
                values[i].sort();
                out.insert(t.name + u'.' + cols[i],
                           QString::fromLatin1(QCryptographicHash::hash(values[i].join(QChar(0x1f)).toUtf8(),
                                                                        QCryptographicHash::Md5)
                                                   .toHex()
                                                   .left(12)));
            }
        }
        return out;
    }

    const cmptest::LiveServer &FServer;
    Dialect D;
};

// --- Shrinking ----------------------------------------------------------------

// Smaller cases of one: a change fewer, a table or view fewer (with what
// refers to it), an index, check or key fewer, a column fewer, fewer rows.
inline QList<Case> Smaller(const Case &c)
{
    QList<Case> out;
    // Changes that no longer apply go first, all at once.
    QList<Change> applied;
    Changed(c, &applied);
    // Skipped if no change applies, since a case without changes has nothing to fail on.
    if (applied.size() < c.changes.size() && !applied.isEmpty()) {
        Case s = c;
        s.changes = applied;
        out << s;
    }
    for (int i = 0; i < c.changes.size(); ++i) {
        Case s = c;
        s.changes.removeAt(i);
        if (!s.changes.isEmpty())
            out << s;
    }
    // What refers to the table goes with it, so that the DDL stays valid; the reference columns of
    // other tables remain as ordinary ones. The changes are not touched: those that needed the
    // table are refused by Apply and go in a later step.
    for (const Table &t : c.plan.tables) {
        Case s = c;
        SchemaPlan &sp = s.plan;
        sp.tables.removeIf([&](const Table &x) { return x.name == t.name; });
        sp.views.removeIf([&](const View &v) { return v.table == t.name; });
        for (Table &o : sp.tables) {
            o.fks.removeIf([&](const Fk &f) { return f.parent == t.name; });
            o.latent.removeIf([&](const Fk &f) { return f.parent == t.name; });
        }
        out << s;
    }
    for (int i = 0; i < c.plan.views.size(); ++i) {
        Case s = c;
        s.plan.views.removeAt(i);
        out << s;
    }
    for (int ti = 0; ti < c.plan.tables.size(); ++ti) {
        const Table &t = c.plan.tables[ti];
        for (int i = 0; i < t.idx.size(); ++i) {
            Case s = c;
            s.plan.tables[ti].idx.removeAt(i);
            out << s;
        }
        for (int i = 0; i < t.checks.size(); ++i) {
            Case s = c;
            s.plan.tables[ti].checks.removeAt(i);
            out << s;
        }
        for (int i = 0; i < t.fks.size(); ++i) {
            Case s = c;
            // The key becomes latent and is not thrown away. Its columns stay protected by Used,
            // and an AddIndex or similar change on the table still meets rows that match the
            // parent.
            s.plan.tables[ti].latent << s.plan.tables[ti].fks.takeAt(i);
            out << s;
        }
        // Only a column that nothing names can go, so a column held by an index or check becomes
        // removable once a smaller case has lost that index or check.
        for (const Col &col : t.cols)
            if (!c.plan.Used(t, col.name)) {
                Case s = c;
                Table &st = s.plan.tables[ti];
                st.cols.removeAt(st.At(col.name));
                for (auto &row : st.rows)
                    row.remove(col.name);
                out << s;
            }
        if (t.rows.size() > 1) {
            Case s = c;
            // Rows a child refers to stay: keep the first, which children
            // may not use, only where no table refers to this one.
            bool referred = false;
            // Latent keys count too, because an AddFk among the changes may declare one, and the
            // server would then look for the parent rows.
            for (const Table &o : c.plan.tables)
                for (const Fk &f : o.fks + o.latent)
                    referred = referred || f.parent == t.name;
            if (!referred) {
                s.plan.tables[ti].rows = {t.rows.first()};
                out << s;
            }
        }
    }
    return out;
}

// Shrinks a failing case while it fails at the same step, within the time
// given; answers the smallest found and its finding.
inline std::pair<Case, Finding> Shrink(Round &round, Case c, Finding f, qint64 msecs)
{
    // The first function lists candidates, the second judges one by running a full round on the
    // live server. Each try therefore builds a database of its own, which is why the search is
    // bounded by time.
    return krtest::ShrinkCase(
        c, f, msecs,
        [](const Case &x, const Finding &) {
            // A case whose changes no longer apply shows nothing to find.
            QList<Case> out;
            for (const Case &s : Smaller(x)) {
                QList<Change> applied;
                Changed(s, &applied);
                if (!applied.isEmpty())
                    out << s;
            }
            return out;
        },
        [&round](const Case &x) { return round.Run(x); });
}

} // namespace syncrand
