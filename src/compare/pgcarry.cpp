/*
 * Reads from the PostgreSQL catalogue what hangs on a list of tables (keys, dependent views,
 * rules, triggers, grants, column settings, indexes, sequences) and keeps it as statements, or
 * parts of them, that can put it back once a table has been made again. ReadPgCarry does this over
 * one session: its first query turns names into oids, and the later ones ask by oid and file their
 * rows through the maps tableAt and viewAt, so their order matters. The functions outside it need
 * no connection. They take column types, identity options and key lines apart as text, or divide
 * post-SQL into the indexes and constraints of one table and the rest.
 */
#include "compare/pgcarry.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "platform/abort.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a query that could not be opened into an EkrError with the session's text, so the callers
// go on without testing for null. The error leaves ReadPgCarry at once, and no half-filled result
// is returned.
std::unique_ptr<TkrDbQuery> PgCarryAsk(TkrDbSession &s, const QString &sql)
{
    auto q = s.open(sql);
    if (!q)
        throw EkrError(s.lastError().text);
    return q;
}

// The tables asked about as rows (number, schema, name) and their oids.
QString PgCarryTablesCte(const QList<TkrPgTableRef> &tables, const QString &current)
{
    // The row number is the table's index in the caller's list. It comes back beside the oid and
    // is what ties a catalogue row to its entry in the result. Both names go in through one arg
    // call, so a name that itself contains %3 is not taken for a place marker.
    QStringList rows;
    for (qsizetype i = 0; i < tables.size(); ++i)
        rows << u"(%1, %2, %3)"_s.arg(i).arg(
            QuoteSQLStr(tables[i].Schema.isEmpty() ? current : tables[i].Schema) + u"::text"_s,
            QuoteSQLStr(tables[i].Name) + u"::text"_s);
    // A name that matches no relation gives no row in r, so its entry in the result keeps its
    // defaults. The kinds v and m let views and materialized views be asked about like tables.
    return u"t(i, s, n) as (values "_s + rows.join(u", "_s) +
           u"), r as (select t.i, c.oid from t join pg_namespace ns on ns.nspname = t.s "
           u"join pg_class c on c.relnamespace = ns.oid and c.relname = t.n and c.relkind in ('r', 'p', 'v', 'm'))"_s;
}

// Accepts the three spellings of a true boolean that a value may have as text; anything else
// counts as false.
bool PgCarryFlag(const TkrDbQuery &q, int col)
{
    const QString v = q.value(col).toString();
    return v == u"t"_s || v == u"true"_s || v == u"1"_s;
}

// Writes an array literal, for example '{16384,16390}'::oid[]. An empty list gives '{}'::oid[],
// which is valid and matches nothing, so the queries over dependent views need no test for having
// none.
QString PgCarryOids(const QList<qint64> &oids)
{
    QStringList list;
    for (qint64 o : oids)
        list << QString::number(o);
    return u"'{"_s + list.join(u',') + u"}'::oid[]"_s;
}

// Column, object and grantee are put in as they come and must already be quoted. SELECT, "a",
// "s"."t" and PUBLIC give GRANT SELECT ("a") ON TABLE "s"."t" TO PUBLIC; an empty column grants on
// the whole object. ON TABLE serves views too.
QString PgCarryGrant(const QString &privilege, const QString &column, const QString &object,
                     const QString &grantee, bool grantable)
{
    return u"GRANT "_s + privilege + (column.isEmpty() ? QString() : u" ("_s + column + u')') + u" ON TABLE "_s +
           object + u" TO "_s + grantee + (grantable ? u" WITH GRANT OPTION"_s : QString());
}

// A name quoted always, as the script writes every name.
QString PgQ(const QString &expr)
{
    // The argument is an SQL expression, not a name, and the server does the quoting when the
    // query runs: a relname of a"b comes back as "a""b". The server's quote_ident would leave a
    // plain name bare.
    return u"('\"' || replace("_s + expr + u", '\"', '\"\"') || '\"')"_s;
}

// Takes off one closing semicolon, which the server puts at the end of view and rule definitions.
// With it left in, a clause such as WITH DATA could not be added behind the text.
QString PgCarryChop(QString s)
{
    s = s.trimmed();
    if (s.endsWith(u';'))
        s.chop(1);
    return s;
}

} // namespace

// Builds the statements that give a view back what its own text does not say. The name is put in
// as given, so it must already be quoted. Grants stand before OWNER TO, so they are run before the
// view passes to a role the session may not be able to grant for.
QStringList PgViewCarriedLines(const TkrPgTableCarry &pc, const QString &name)
{
    const QString kind = pc.Kind == u"m"_s ? u"MATERIALIZED VIEW "_s : u"VIEW "_s;
    QStringList out;
    for (const TkrPgGrant &g : pc.Grants)
        out << PgCarryGrant(g.Privilege,
                            g.Column.isEmpty() ? QString()
                                               : u'"' + QString(g.Column).replace(u'"', u"\"\""_s) + u'"',
                            name, g.Grantee, g.Grantable);
    // An empty owner means that the role which read the catalogue owns the view, so there is
    // nothing to hand over.
    if (!pc.Owner.isEmpty())
        out << u"ALTER "_s + kind + name + u" OWNER TO "_s + pc.Owner;
    // The check option is the view's text's to say.
    QStringList options;
    // The options arrive as one string joined by a comma and a blank, and are split the same way:
    // "security_barrier=true, check_option=local" leaves only SET (security_barrier=true). If
    // nothing is left, no ALTER is written.
    for (const QString &o : pc.Options.split(u", "_s, Qt::SkipEmptyParts))
        if (!o.startsWith(u"check_option="_s))
            options << o;
    if (!options.isEmpty())
        out << u"ALTER "_s + kind + name + u" SET ("_s + options.join(u", "_s) + u')';
    out << pc.Rules << pc.Triggers;
    if (!pc.Comment.isEmpty())
        out << u"COMMENT ON "_s + kind + name + u" IS "_s + QuoteSQLStr(pc.Comment);
    for (auto it = pc.ColumnComments.cbegin(); it != pc.ColumnComments.cend(); ++it)
        out << u"COMMENT ON COLUMN "_s + name + u".\""_s + QString(it.key()).replace(u'"', u"\"\""_s) +
                   u"\" IS "_s + QuoteSQLStr(it.value());
    return out;
}

// The parenthesis must follow AS directly. That keeps identity columns out, since in GENERATED
// ALWAYS AS IDENTITY (START 1) the word IDENTITY stands between them.
bool PgGeneratedType(const QString &type)
{
    static const QRegularExpression re(u"\\bGENERATED\\s+ALWAYS\\s+AS\\s*\\("_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(type).hasMatch();
}

// True for both kinds of identity column, ALWAYS and BY DEFAULT, with or without sequence options
// behind them.
bool PgIdentityType(const QString &type)
{
    static const QRegularExpression re(u"\\bGENERATED\\s+(ALWAYS|BY\\s+DEFAULT)\\s+AS\\s+IDENTITY\\b"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(type).hasMatch();
}

// The narrower test: GENERATED BY DEFAULT AS IDENTITY fails here. The difference matters when rows
// are copied, as PostgreSQL takes explicit values for an ALWAYS column in an INSERT only with
// OVERRIDING SYSTEM VALUE.
bool PgAlwaysIdentityType(const QString &type)
{
    static const QRegularExpression re(u"\\bGENERATED\\s+ALWAYS\\s+AS\\s+IDENTITY\\b"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(type).hasMatch();
}

// Takes a column type apart into its base type and its identity or generated clause. "integer
// GENERATED BY DEFAULT AS IDENTITY (START 5)" gives Base integer, Identity BY DEFAULT and
// IdentityOptions START 5; "bigserial" gives Base BIGINT with Serial set. A clause that neither
// expression matches stays in Base.
TkrPgColumnType PgColumnType(const QString &type)
{
    static const QRegularExpression identity(
        u"\\s+GENERATED\\s+(ALWAYS|BY\\s+DEFAULT)\\s+AS\\s+IDENTITY\\s*(?:\\((.*)\\))?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The capture is greedy up to the last parenthesis before STORED, so nested ones survive: AS
    // ((a * b)) STORED gives (a * b). The match must reach the end of the text.
    static const QRegularExpression generated(u"\\s+GENERATED\\s+ALWAYS\\s+AS\\s*\\((.*)\\)\\s*STORED\\s*$"_s,
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    TkrPgColumnType out;
    QString base = type.trimmed();
    if (const QRegularExpressionMatch m = identity.match(base); m.hasMatch()) {
        // Capitals and single blanks make the kind comparable as text: "by  default" becomes BY
        // DEFAULT.
        out.Identity = m.captured(1).toUpper().simplified();
        out.IdentityOptions = m.captured(2).simplified();
        // The match begins with the blanks before GENERATED, so cutting at its start leaves the
        // bare type.
        base.truncate(m.capturedStart());
    } else if (const QRegularExpressionMatch g = generated.match(base); g.hasMatch()) {
        out.Generated = g.captured(1).trimmed();
        base.truncate(g.capturedStart());
    }
    const QString up = base.trimmed().toUpper();
    // Set first and taken back in the last branch, so the three serial spellings need not each set
    // it. Only a type that is the whole word counts, and any other type keeps the case it was
    // written in.
    out.Serial = true;
    if (up == u"SERIAL"_s || up == u"SERIAL4"_s)
        base = u"INTEGER"_s;
    else if (up == u"BIGSERIAL"_s || up == u"SERIAL8"_s)
        base = u"BIGINT"_s;
    else if (up == u"SMALLSERIAL"_s || up == u"SERIAL2"_s)
        base = u"SMALLINT"_s;
    else
        out.Serial = false;
    out.Base = base.trimmed();
    return out;
}

// Gives a clause for each sequence setting, those not mentioned included, because ALTER COLUMN
// leaves alone what it is not told. "START WITH 10 INCREMENT BY 5" therefore also yields SET NO
// MINVALUE, SET NO MAXVALUE, SET CACHE 1 and SET NO CYCLE, which clear whatever the column had
// before.
QStringList PgIdentitySetClauses(const QString &options)
{
    // START [WITH] n, INCREMENT [BY] n, [NO] MINVALUE n, [NO] MAXVALUE n,
    // CACHE n, [NO] CYCLE, in any order, commas allowed.
    const QStringList words = QString(options).replace(u',', u' ').toUpper().split(u' ', Qt::SkipEmptyParts);
    QString start, increment = u"1"_s, min, max, cache = u"1"_s;
    bool cycle = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        // Steps over the optional word if it is there, then moves i onto the value, so the loop
        // goes on behind it. An empty skip matches no word, since the split leaves no empty ones.
        // A keyword with nothing after it gives an empty string.
        auto value = [&](const QString &skip) {
            if (i + 1 < words.size() && words.at(i + 1) == skip)
                ++i;
            return i + 1 < words.size() ? words.at(++i) : QString();
        };
        // NO is handled in two ways. Before CYCLE it is passed by, and the CYCLE branch looks back
        // at it; before another word it takes that word along. Otherwise the MINVALUE of "NO
        // MINVALUE CACHE 5" would take CACHE as its number.
        if (w == u"START"_s)
            start = value(u"WITH"_s);
        else if (w == u"INCREMENT"_s)
            increment = value(u"BY"_s);
        else if (w == u"MINVALUE"_s)
            min = value({});
        else if (w == u"MAXVALUE"_s)
            max = value({});
        else if (w == u"CACHE"_s)
            cache = value({});
        else if (w == u"CYCLE"_s)
            cycle = i == 0 || words.at(i - 1) != u"NO"_s;
        else if (w == u"NO"_s && i + 1 < words.size() && words.at(i + 1) != u"CYCLE"_s)
            ++i; // NO MINVALUE, NO MAXVALUE: the defaults
    }
    // A sequence's direction decides its default start, as on the server: going up, the minimum or
    // 1; going down, the maximum or -1. "INCREMENT BY -1 MAXVALUE 100" starts at 100.
    const bool up = !increment.startsWith(u'-');
    if (start.isEmpty())
        start = up ? (min.isEmpty() ? u"1"_s : min) : (max.isEmpty() ? u"-1"_s : max);
    return {u"SET INCREMENT BY "_s + increment,
            min.isEmpty() ? u"SET NO MINVALUE"_s : u"SET MINVALUE "_s + min,
            max.isEmpty() ? u"SET NO MAXVALUE"_s : u"SET MAXVALUE "_s + max,
            u"SET START WITH "_s + start,
            u"SET CACHE "_s + cache,
            cycle ? u"SET CYCLE"_s : u"SET NO CYCLE"_s};
}

// Puts MATCH FULL into a foreign key's line where the grammar wants it, behind the referenced
// columns and before the actions: REFERENCES "p" ("id") ON DELETE CASCADE becomes REFERENCES "p"
// ("id") MATCH FULL ON DELETE CASCADE. A line with no REFERENCES, or with a MATCH already, comes
// back unchanged.
QString PgWithMatchFull(const QString &line)
{
    const qsizetype ref = line.indexOf(u" REFERENCES "_s);
    if (ref < 0 || line.contains(u" MATCH "_s))
        return line;
    qsizetype at = line.size();
    // Each mark begins with the closing parenthesis, so i + 1 is the place just behind it, and the
    // earliest mark wins. With none of them found the words go to the end of the line.
    for (const QString &mark : {u") ON UPDATE "_s, u") ON DELETE "_s, u") DEFERRABLE"_s, u") NOT DEFERRABLE"_s})
        if (const qsizetype i = line.indexOf(mark, ref); i >= 0)
            at = std::min(at, i + 1);
    QString out = line;
    out.insert(at, u" MATCH FULL"_s);
    return out;
}

// The result has one entry for each table asked about, at the same index, also for those not
// found. Each table should be listed once, because an oid is mapped to a single index. A failed
// query throws; the session's search path is changed while this runs, so nothing else should count
// on it meanwhile.
TkrPgCarry ReadPgCarry(TkrDbSession &s, const QList<TkrPgTableRef> &tables)
{
    TkrPgCarry out;
    out.Tables.resize(tables.size());
    if (tables.isEmpty())
        return out;
    // Definitions read with no schema on the path name every object with
    // its schema: the script may run in a session of another path.
    QString path, current;
    // Stays 0 if the server gives no row, which later counts as a server without the compression
    // column.
    int version = 0;
    {
        // Must run before the path is changed: afterwards current_schema() would answer
        // pg_catalog, and tables given without a schema would be looked for there.
        auto q = PgCarryAsk(
            s, u"select current_setting('search_path'), current_schema(), current_setting('server_version_num')"_s);
        if (q->next()) {
            path = q->value(0).toString();
            current = q->value(1).toString();
            version = q->value(2).toInt();
        }
    }
    // The false makes the setting last for the session rather than the transaction, so it does not
    // go away by itself and has to be put back.
    PgCarryAsk(s, u"select set_config('search_path', 'pg_catalog', false)"_s);
    // Puts the path back on every way out: the early returns, the normal end and an exception from
    // a query. It calls open directly rather than through PgCarryAsk, since an exception leaving a
    // destructor would end the program.
    struct TPathBack
    {
        TkrDbSession &s;
        QString path;
        ~TPathBack() { s.open(u"select set_config('search_path', "_s + QuoteSQLStr(path) + u", false)"_s); }
    } back{s, path};
    const QString cte = u"with "_s + PgCarryTablesCte(tables, current) + u' ';
    QHash<qint64, int> tableAt; // oid -> index
    QHash<qint64, QString> quoted; // oid of a view -> its quoted name

    // The table: what keeps it from being made again as a plain table, its
    // owner and options.
    {
        // The inner selects keep this to one row for each relation; plain joins would multiply it
        // by parents, policies or dependents. An aggregate that finds nothing gives NULL, which
        // the loop reads as no obstacle. The owner is NULL when the current role owns the table,
        // so an owner is kept only if it is another one.
        auto q = PgCarryAsk(
            s, cte + u"select r.i, r.oid, c.relkind, c.relispartition, "
                     u"(select string_agg(format('%I.%I', pn.nspname, p.relname), ', ') from pg_inherits h "
                     u"join pg_class p on p.oid = h.inhparent join pg_namespace pn on pn.oid = p.relnamespace "
                     u"where h.inhrelid = c.oid), "
                     u"(select count(*) from pg_inherits h where h.inhparent = c.oid), c.reloftype <> 0, "
                     u"c.relrowsecurity or c.relforcerowsecurity or exists (select 1 from pg_policy p "
                     u"where p.polrelid = c.oid), "
                     u"exists (select 1 from pg_statistic_ext x where x.stxrelid = c.oid), "
                     u"exists (select 1 from pg_publication_rel p where p.prrelid = c.oid), "
                     u"(select string_agg(pg_describe_object(d.classid, d.objid, d.objsubid), ', ') "
                     u"from pg_depend d where d.refclassid = 'pg_type'::regclass and d.refobjid = c.reltype "
                     u"and d.deptype = 'n'), "
                     u"case when c.relowner <> (select oid from pg_roles where rolname = current_user) "
                     u"then quote_ident(pg_get_userbyid(c.relowner)) end, "
                     u"array_to_string(c.reloptions, ', '), c.relpersistence = 'u', "
                     u"(select string_agg(quote_ident(k.conname), ', ') from pg_constraint k "
                     u"where k.conrelid = c.oid and not k.convalidated) "
                     u"from r join pg_class c on c.oid = r.oid"_s);
        while (q->next()) {
            const int i = q->value(0).toInt();
            // The later queries return oids alone and find their entry through this map. For an
            // unknown oid, value() gives 0, which is the first table, so the queries that use it
            // without a test must ask only for oids held here.
            tableAt.insert(q->value(1).toLongLong(), i);
            TkrPgTableCarry &t = out.Tables[i];
            auto yes = [&](int col) { return PgCarryFlag(*q, col); };
            t.Kind = q->value(2).toString();
            // Each obstacle adds its own message and none ends the loop, so all reasons against
            // making the table again are reported together. Reading goes on for a refused table
            // too.
            if (q->value(2).toString() == u"p"_s)
                t.Refused << u"パーティション分割されたテーブルは、通常のテーブルとして作り直せません"_s;
            if (yes(3))
                t.Refused << u"パーティションの一つであるテーブルは、通常のテーブルとして作り直せません"_s;
            if (!q->isNull(4) && !q->value(4).toString().isEmpty())
                t.Refused << u"テーブル %1 を継承しているため、作り直すと継承が失われます"_s.arg(q->value(4).toString());
            t.Children = int(q->value(5).toLongLong());
            if (q->value(5).toLongLong() > 0)
                t.Refused << u"継承する子テーブル %1 個があるため、作り直せません"_s.arg(q->value(5).toLongLong());
            if (yes(6))
                t.Refused << u"型付きテーブル (OF 型) は作り直せません"_s;
            if (yes(7))
                t.Refused << u"行単位セキュリティとそのポリシーは作り直す文に書けません"_s;
            if (yes(8))
                t.Refused << u"拡張統計 (CREATE STATISTICS) は作り直す文に書けません"_s;
            if (yes(9))
                t.Refused << u"パブリケーションに含まれるテーブルは作り直せません"_s;
            if (!q->isNull(10) && !q->value(10).toString().isEmpty())
                t.Refused << u"テーブルの行型を使うオブジェクト (%1) があるため、作り直せません"_s.arg(
                    q->value(10).toString());
            t.Owner = q->isNull(11) ? QString() : q->value(11).toString();
            t.Options = q->isNull(12) ? QString() : q->value(12).toString();
            t.Unlogged = yes(13);
            // Made again, a check or key is checked against every row.
            if (!q->isNull(14) && !q->value(14).toString().isEmpty())
                t.Refused << u"検証されていない制約 (NOT VALID) %1 は作り直すと全行で検証されます"_s.arg(
                    q->value(14).toString());
        }
    }
    // A hash gives its keys in no fixed order; sorting them keeps the query texts the same from
    // run to run.
    QList<qint64> tableOids = tableAt.keys();
    // None of the names was found. The entries go back with their defaults, and the path is
    // restored on leaving.
    if (tableOids.isEmpty())
        return out;
    std::sort(tableOids.begin(), tableOids.end());
    const QString tablesIn = PgCarryOids(tableOids);

    // Foreign keys on the tables and those of other tables that refer to
    // them, from any schema. A partition's copy of its parent's key comes
    // with the parent's.
    {
        // Two plain joins, not one OR the server would test pair by pair.
        const auto keys = [&](const QString &on) -> QString {
            // Here x.oid is the table asked about and con.conrelid the one that holds the key.
            // They differ when another table refers to ours, which becomes Referring. Drop and
            // Create both name the holder, and pg_get_constraintdef writes the referenced table
            // with its schema because of the changed path.
            return u"select x.oid, con.conrelid <> x.oid, con.confmatchtype = 'f', ns.nspname, ch.relname, "
                   u"con.conname, format('ALTER TABLE %s.%s DROP CONSTRAINT %s', "_s +
                   PgQ(u"ns.nspname"_s) + u", "_s + PgQ(u"ch.relname"_s) + u", "_s + PgQ(u"con.conname"_s) +
                   u"), format('ALTER TABLE %s.%s ADD CONSTRAINT %s ', "_s + PgQ(u"ns.nspname"_s) + u", "_s +
                   PgQ(u"ch.relname"_s) + u", "_s + PgQ(u"con.conname"_s) + u") || pg_get_constraintdef(con.oid) "
                   u"from unnest("_s + tablesIn +
                   u") x(oid) join pg_constraint con on con.contype = 'f' and con.conparentid = 0 and "_s + on +
                   u" join pg_class ch on ch.oid = con.conrelid join pg_namespace ns on ns.oid = ch.relnamespace"_s;
        };
        // The second half leaves out keys of a table to itself, which the first half has already
        // given. A key between two tables asked about comes twice: under its holder, and as
        // Referring under the table it points to.
        auto q = PgCarryAsk(s, keys(u"con.conrelid = x.oid"_s) + u" union all "_s +
                                   keys(u"con.confrelid = x.oid and con.conrelid <> x.oid"_s) +
                                   u" order by 4, 5, 6, 1"_s);
        while (q->next()) {
            TkrPgKey k;
            auto yes = [&](int col) { return PgCarryFlag(*q, col); };
            k.Referring = yes(1);
            k.MatchFull = yes(2);
            k.Schema = q->value(3).toString();
            k.Table = q->value(4).toString();
            k.Name = q->value(5).toString();
            k.Drop = q->value(6).toString();
            k.Create = q->value(7).toString();
            out.Tables[tableAt.value(q->value(0).toLongLong())].Keys << k;
        }
    }

    // Views and materialized views over the tables, views over those, and
    // rules of other objects that name them.
    QList<qint64> dependentOids; // the views among them
    QHash<qint64, int> viewAt;   // oid -> index into Dependents
    QList<std::pair<int, qint64>> rulesOn; // a rule's index, the object it is on
    {
        // Starts from the rewrite rules that depend on the tables and climbs from view to view;
        // only a _RETURN rule, a view's own query, leads further. As lvl makes repeated rows
        // differ, union alone would not end a cycle, so the depth is capped at 64. Ordering by the
        // highest level puts a view after those it reads: a view over both t and v1, itself over
        // t, is met at 1 and 2 and gets 2.
        auto q = PgCarryAsk(
            s, u"with recursive dep(root, rw, cls, rulename, lvl) as ("
               u"select x.oid, w.oid, w.ev_class, w.rulename, 1 from unnest("_s +
                   tablesIn +
                   u") x(oid) join pg_depend d on d.refclassid = 'pg_class'::regclass and d.refobjid = x.oid "
                   u"and d.classid = 'pg_rewrite'::regclass join pg_rewrite w on w.oid = d.objid "
                   u"where w.ev_class <> x.oid "
                   u"union "
                   u"select dep.root, w.oid, w.ev_class, w.rulename, dep.lvl + 1 from dep join pg_depend d on "
                   u"d.refclassid = 'pg_class'::regclass and d.refobjid = dep.cls and "
                   u"d.classid = 'pg_rewrite'::regclass join pg_rewrite w on w.oid = d.objid "
                   u"where dep.rulename = '_RETURN' and w.ev_class <> dep.cls and dep.lvl < 64) "
                   u"select dep.rw, string_agg(distinct dep.root::text, ','), max(dep.lvl), c.oid, ns.nspname, "
                   u"c.relname, c.relkind, w.rulename, "_s + PgQ(u"ns.nspname"_s) + u" || '.' || "_s +
                   PgQ(u"c.relname"_s) + u", "
                   u"case when w.rulename = '_RETURN' then pg_get_viewdef(c.oid) else pg_get_ruledef(w.oid) end, "
                   u"array_to_string(c.reloptions, ', '), c.relispopulated, "
                   u"case when c.relowner <> (select oid from pg_roles where rolname = current_user) "
                   u"then quote_ident(pg_get_userbyid(c.relowner)) end, "
                   u"format('DROP RULE %s ON %s.%s', "_s + PgQ(u"w.rulename"_s) + u", "_s + PgQ(u"ns.nspname"_s) +
                   u", "_s + PgQ(u"c.relname"_s) + u") "
                   u"from dep join pg_rewrite w on w.oid = dep.rw join pg_class c on c.oid = w.ev_class "
                   u"join pg_namespace ns on ns.oid = c.relnamespace "
                   u"group by dep.rw, c.oid, ns.nspname, c.relname, c.relkind, w.rulename, w.oid "
                   u"order by max(dep.lvl), ns.nspname, c.relname, w.rulename"_s);
        while (q->next()) {
            TkrPgDependent v;
            v.Depth = q->value(2).toInt();
            v.Schema = q->value(4).toString();
            v.Name = q->value(5).toString();
            const QString kind = q->value(6).toString();
            const QString rule = q->value(7).toString();
            const QString name = q->value(8).toString();
            const QString def = PgCarryChop(q->value(9).toString());
            const QString options = q->isNull(10) ? QString() : q->value(10).toString();
            const bool populated = PgCarryFlag(*q, 11);
            const QString owner = q->isNull(12) ? QString() : q->value(12).toString();
            const qint64 oid = q->value(3).toLongLong();
            // A view's entry starts with its own CREATE. The blocks further down append indexes,
            // comments, triggers, rules and grants to the same list, so the order they run in is
            // the order of the statements.
            if (rule == u"_RETURN"_s) {
                v.Materialized = kind == u"m"_s;
                const QString with = options.isEmpty() ? QString() : u" WITH ("_s + options + u')';
                if (v.Materialized) {
                    v.Drop << u"DROP MATERIALIZED VIEW "_s + name;
                    // A materialized view that had not been populated is made WITH NO DATA, so it
                    // comes back in the state it was in and its query is not run.
                    v.Create << u"CREATE MATERIALIZED VIEW "_s + name + with + u" AS\n"_s + def +
                                    (populated ? u"\nWITH DATA"_s : u"\nWITH NO DATA"_s);
                } else {
                    v.Drop << u"DROP VIEW "_s + name;
                    v.Create << u"CREATE VIEW "_s + name + with + u" AS\n"_s + def;
                }
                if (!owner.isEmpty())
                    v.Create << (v.Materialized ? u"ALTER MATERIALIZED VIEW "_s : u"ALTER VIEW "_s) + name +
                                    u" OWNER TO "_s + owner;
                // Takes the size before the entry is appended, which is the index it is about to
                // get. This has to stay ahead of the append below.
                viewAt.insert(oid, int(out.Dependents.size()));
                quoted.insert(oid, name);
                dependentOids << oid;
            } else {
                // A rule on some other object that merely names one of our tables: only the rule
                // is dropped and made again, not the object it is on.
                v.Rule = rule;
                v.Drop << q->value(13).toString();
                // The 12 characters replaced are "CREATE RULE " with its blank. With OR REPLACE
                // the statement also runs where the rule already exists.
                QString create = def;
                if (create.startsWith(u"CREATE RULE "_s))
                    create.replace(0, 12, u"CREATE OR REPLACE RULE "_s);
                v.Create << create;
                rulesOn.append({int(out.Dependents.size()), oid});
            }
            const int at = int(out.Dependents.size());
            out.Dependents << v;
            // Something that rests on several of the tables is kept once in Dependents, and each
            // of those tables stores its index.
            for (const QString &root : q->value(1).toString().split(u',', Qt::SkipEmptyParts))
                if (const auto it = tableAt.constFind(root.toLongLong()); it != tableAt.cend())
                    out.Tables[*it].Dependents << at;
        }
    }
    // A rule of a view that goes anyway comes back with the view.
    for (const auto &[at, on] : std::as_const(rulesOn))
        if (viewAt.contains(on)) {
            // The entry is emptied, not removed: the tables and viewAt already hold indexes into
            // this list, and taking one out would shift those behind it. This waits for the end of
            // the reading because a view can come after its rule in the order.
            out.Dependents[at].Drop.clear();
            out.Dependents[at].Create.clear();
        }
    // Triggers, rules and grants are wanted for the tables and the dependent views alike, while
    // indexes and comments are asked for the dependents alone.
    const QList<qint64> relOids = tableOids + dependentOids;
    const QString relsIn = PgCarryOids(relOids);

    // Indexes of materialized views, comments of views and their columns,
    // triggers of tables and views, rules of the tables: each made again
    // after its object.
    {
        // The last column is the kind (1 index, 2 comment, 3 trigger, 4 rule) and leads the sort,
        // so statements are appended in that order. The join to pg_attribute is an outer one
        // because a comment on the view itself has column number 0 and no attribute. Internal
        // triggers are left out, as the server makes those of foreign keys together with the keys.
        auto q = PgCarryAsk(
            s, u"select i.indrelid, pg_get_indexdef(i.indexrelid), 1 from pg_index i where i.indrelid = any("_s +
                   PgCarryOids(dependentOids) +
                   u") union all "
                   u"select d.objoid, case when d.objsubid = 0 then "
                   u"format('COMMENT ON %s %s IS %L', case c.relkind when 'm' then 'MATERIALIZED VIEW' "
                   u"else 'VIEW' end, "_s + PgQ(u"ns.nspname"_s) + u" || '.' || "_s + PgQ(u"c.relname"_s) +
                   u", d.description) else format('COMMENT ON COLUMN %s.%s.%s IS %L', "_s + PgQ(u"ns.nspname"_s) +
                   u", "_s + PgQ(u"c.relname"_s) + u", "_s + PgQ(u"a.attname"_s) + u", d.description) "
                   u"end, 2 from pg_description d join pg_class c on c.oid = d.objoid join pg_namespace ns on "
                   u"ns.oid = c.relnamespace left join pg_attribute a on a.attrelid = d.objoid and "
                   u"a.attnum = d.objsubid where d.classoid = 'pg_class'::regclass and d.objoid = any("_s +
                   PgCarryOids(dependentOids) +
                   u") union all "
                   u"select t.tgrelid, pg_get_triggerdef(t.oid), 3 from pg_trigger t where not t.tgisinternal "
                   u"and t.tgrelid = any("_s +
                   relsIn +
                   u") union all "
                   u"select w.ev_class, pg_get_ruledef(w.oid), 4 from pg_rewrite w where w.rulename <> '_RETURN' "
                   u"and w.ev_class = any("_s +
                   relsIn + u") order by 3, 1, 2"_s);
        while (q->next()) {
            const qint64 oid = q->value(0).toLongLong();
            const int kind = q->value(2).toInt();
            QString statement = PgCarryChop(q->value(1).toString());
            if (kind == 4 && statement.startsWith(u"CREATE RULE "_s))
                statement.replace(0, 12, u"CREATE OR REPLACE RULE "_s);
            // A view asked about may rest on another one asked about too.
            if (const auto t = tableAt.constFind(oid); t != tableAt.cend())
                (kind == 3 ? out.Tables[*t].Triggers : out.Tables[*t].Rules) << statement;
            if (const auto v = viewAt.constFind(oid); v != viewAt.cend())
                out.Dependents[*v].Create << statement;
        }
    }

    // Grants on the tables and the views, to roles and to PUBLIC; the
    // owner's own go with the ownership.
    {
        // A grantee of 0 is PUBLIC, which has no role name. The first half fills the column fields
        // with NULL and 0, so both halves fit together and the sort puts an object's own grants
        // before those on its columns. An object whose access list is NULL has default rights and
        // gives no rows.
        auto q = PgCarryAsk(
            s, u"select x.oid, a.privilege_type, case when a.grantee = 0 then 'PUBLIC' else "
               u"quote_ident(pg_get_userbyid(a.grantee)) end, a.is_grantable, NULL::name, 0 "
               u"from pg_class x cross join lateral aclexplode(x.relacl) a where x.oid = any("_s +
                   relsIn +
                   u") and a.grantee <> x.relowner union all "
                   u"select x.oid, a.privilege_type, case when a.grantee = 0 then 'PUBLIC' else "
                   u"quote_ident(pg_get_userbyid(a.grantee)) end, a.is_grantable, att.attname, att.attnum "
                   // From the list, so the columns are found by their table, not by a pass over them all.
                   u"from unnest("_s +
                   relsIn +
                   u") u(oid) join pg_class x on x.oid = u.oid join pg_attribute att on att.attrelid = u.oid "
                   u"and att.attnum > 0 and not att.attisdropped and att.attacl is not null "
                   u"cross join lateral aclexplode(att.attacl) a where a.grantee <> x.relowner "
                   u"order by 1, 6, 2, 3"_s);
        while (q->next()) {
            TkrPgGrant g;
            g.Privilege = q->value(1).toString();
            g.Grantee = q->value(2).toString();
            g.Grantable = PgCarryFlag(*q, 3);
            g.Column = q->isNull(4) ? QString() : q->value(4).toString();
            const qint64 oid = q->value(0).toLongLong();
            // A table's grants stay in parts, with the column name unquoted, and
            // PgViewCarriedLines quotes it when writing. For a dependent view the statement is
            // written here, so the name is quoted here.
            if (const auto t = tableAt.constFind(oid); t != tableAt.cend())
                out.Tables[*t].Grants << g;
            if (const auto v = viewAt.constFind(oid); v != viewAt.cend()) {
                const QString column =
                    g.Column.isEmpty() ? QString() : u'"' + QString(g.Column).replace(u'"', u"\"\""_s) + u'"';
                out.Dependents[*v].Create << PgCarryGrant(g.Privilege, column, quoted.value(oid), g.Grantee,
                                                          g.Grantable);
            }
        }
    }

    // Columns' statistics targets, storage other than their type's,
    // compression and options; comments; the index of the replica identity
    // and the one CLUSTER ON names. Servers before 14 have no compression
    // column.
    {
        // Only columns with something set or commented come back. The default statistics target
        // can be -1 or NULL, hence the coalesce. The lateral select gives the compression one name
        // in both cases: a server without the column would reject a query that names it, even in a
        // branch not taken.
        auto q = PgCarryAsk(
            s, u"select a.attrelid, a.attname, coalesce(a.attstattarget, -1), "
               u"case when a.attstorage <> t.typstorage then a.attstorage end, "
               u"nullif(j.compression, ''), array_to_string(a.attoptions, ', '), ds.description "
               u"from unnest("_s +
                   tablesIn +
                   u") u(oid) join pg_attribute a on a.attrelid = u.oid join pg_type t on t.oid = a.atttypid "
                   // Comments joined, not looked up per column.
                   u"left join pg_description ds on ds.objoid = a.attrelid and "
                   u"ds.classoid = 'pg_class'::regclass and ds.objsubid = a.attnum "
                   u"cross join lateral (select "_s +
                   (version >= 140000 ? u"a.attcompression::text"_s : u"NULL::text"_s) + u" as compression) j "
                   u"where a.attnum > 0 and not a.attisdropped and (coalesce(a.attstattarget, -1) >= 0 or "
                   u"a.attstorage <> t.typstorage or coalesce(j.compression, '') <> '' or "
                   u"a.attoptions is not null or ds.description is not null) "
                   u"order by 1, a.attnum"_s);
        static const QHash<QString, QString> storage = {
            {u"p"_s, u"PLAIN"_s}, {u"e"_s, u"EXTERNAL"_s}, {u"m"_s, u"MAIN"_s}, {u"x"_s, u"EXTENDED"_s}};
        static const QHash<QString, QString> compression = {{u"p"_s, u"pglz"_s}, {u"l"_s, u"lz4"_s}};
        while (q->next()) {
            TkrPgTableCarry &t = out.Tables[tableAt.value(q->value(0).toLongLong())];
            TkrPgColumnSetting c;
            c.Column = q->value(1).toString();
            // 0 is a setting of its own, which turns statistics off for the column, so the test is
            // not for more than 0.
            if (const int target = q->value(2).toInt(); target >= 0)
                c.Clauses << u"SET STATISTICS "_s + QString::number(target);
            if (!q->isNull(5) && !q->value(5).toString().isEmpty())
                c.Clauses << u"SET ("_s + q->value(5).toString() + u')';
            // Storage is NULL unless it differs from the default of the column's type, so a clause
            // is written only for a real departure. Storage and compression are kept apart from
            // the other clauses, as they hang on the type.
            if (!q->isNull(3))
                c.TypeClauses << u"SET STORAGE "_s + storage.value(q->value(3).toString(), u"EXTENDED"_s);
            if (!q->isNull(4) && compression.contains(q->value(4).toString()))
                c.TypeClauses << u"SET COMPRESSION "_s + compression.value(q->value(4).toString());
            if (!q->isNull(6))
                t.ColumnComments.insert(c.Column, q->value(6).toString());
            // A column may have come back for its comment alone; it then gets no entry among the
            // settings.
            if (!c.Clauses.isEmpty() || !c.TypeClauses.isEmpty())
                t.Columns << c;
        }
    }
    {
        auto q = PgCarryAsk(
            s, u"select c.oid, c.relreplident, obj_description(c.oid, 'pg_class'), "
               u"(select i.relname from pg_index x join pg_class i on i.oid = x.indexrelid "
               u"where x.indrelid = c.oid and x.indisreplident limit 1), "
               u"(select i.relname from pg_index x join pg_class i on i.oid = x.indexrelid "
               u"where x.indrelid = c.oid and x.indisclustered limit 1), "
               u"(select array_to_string(array(select 'toast.' || o from unnest(tc.reloptions) o), ', ') "
               u"from pg_class tc where tc.oid = c.reltoastrelid) "
               u"from pg_class c where c.oid = any("_s +
                   tablesIn + u")"_s);
        while (q->next()) {
            TkrPgTableCarry &t = out.Tables[tableAt.value(q->value(0).toLongLong())];
            const QString identity = q->value(1).toString();
            // The default identity gives an empty string. USING INDEX stands here without a name,
            // which is kept in ReplicaIndex.
            t.ReplicaIdentity = identity == u"f"_s   ? u"FULL"_s
                                : identity == u"n"_s ? u"NOTHING"_s
                                : identity == u"i"_s ? u"USING INDEX"_s
                                                     : QString();
            t.Comment = q->isNull(2) ? QString() : q->value(2).toString();
            t.ReplicaIndex = q->isNull(3) ? QString() : q->value(3).toString();
            t.ClusterIndex = q->isNull(4) ? QString() : q->value(4).toString();
            // Options of the TOAST table carry the prefix toast. and so can stand in the same list
            // as the table's own. They are added to what the first query assigned to Options, so
            // this block must come after it.
            if (!q->isNull(5) && !q->value(5).toString().isEmpty())
                t.Options += (t.Options.isEmpty() ? QString() : u", "_s) + q->value(5).toString();
        }
    }

    // The tables' own indexes and the keys they stand for, as the server
    // writes them: a rebuild makes again from them what the model's
    // statement would make without a part of it. Exclusion constraints are
    // the model's post-SQL.
    QList<qint64> indexed;
    // Index definitions are read just for the tables whose reference asks for them.
    for (auto it = tableAt.cbegin(); it != tableAt.cend(); ++it)
        if (tables.value(it.value()).Indexes)
            indexed << it.key();
    if (!indexed.isEmpty()) {
        // An index that backs no constraint has a NULL contype. "is distinct from" lets it
        // through, where a plain <> comparison would drop it along with the exclusion constraints.
        auto q = PgCarryAsk(
            s, u"select i.indrelid, c.relname, pg_get_indexdef(i.indexrelid), con.contype, "
               u"pg_get_constraintdef(con.oid), array_to_string(c.reloptions, ', ') from pg_index i join pg_class c on c.oid = i.indexrelid "
               u"left join pg_constraint con on con.conindid = i.indexrelid and con.conrelid = i.indrelid "
               u"and con.contype in ('p', 'u', 'x') where i.indrelid = any("_s +
                   PgCarryOids(indexed) + u") and con.contype is distinct from 'x' order by 1, 2"_s);
        // A name as the server writes it: quoted where it must be.
        static const QString kName = u"(?:\"(?:[^\"]|\"\")+\"|[a-z_][a-z0-9_$]*)"_s;
        // A list of bare column names with an optional order, such as a DESC, "B" NULLS FIRST. An
        // expression, a collation or an operator class does not fit and makes the index not plain.
        static const QString columns = kName + u"(?: DESC)?(?: NULLS (?:FIRST|LAST))?(?:, "_s + kName +
                                       u"(?: DESC)?(?: NULLS (?:FIRST|LAST))?)*"_s;
        // Anchored at both ends, so whatever follows the column list (INCLUDE, WITH, WHERE) keeps
        // an index from being plain, as does any method but btree.
        static const QRegularExpression plainIndex(u"^CREATE (?:UNIQUE )?INDEX (?:[^\\s\"]|\"(?:[^\"]|\"\")*\")+ ON "
                                                   u"(?:[^\\s\"]|\"(?:[^\"]|\"\")*\")+ USING btree \\("_s +
                                                   columns + u"\\)$"_s);
        // The same test for a key, whose text begins at PRIMARY KEY or UNIQUE. Deferral may follow
        // the columns; other parts make the key not plain.
        static const QRegularExpression plainKey(u"^(?:PRIMARY KEY|UNIQUE) \\("_s + columns +
                                                 u"\\)(?: DEFERRABLE(?: INITIALLY (?:DEFERRED|IMMEDIATE))?)?$"_s);
        while (q->next()) {
            TkrPgIndexDef ix;
            ix.Name = q->value(1).toString();
            ix.Constraint = q->isNull(3) ? QString() : q->value(3).toString();
            // Holds two different things: a whole CREATE INDEX statement for an index, but for a
            // key only the constraint's text, such as PRIMARY KEY (id), which needs an ALTER TABLE
            // around it.
            ix.Create = ix.Constraint.isEmpty() ? q->value(2).toString() : q->value(4).toString();
            ix.Plain = (ix.Constraint.isEmpty() ? plainIndex : plainKey).match(ix.Create).hasMatch();
            // A key's text leaves its index's options out; they go before
            // DEFERRABLE.
            if (const QString options = q->value(5).toString(); !ix.Constraint.isEmpty() && !options.isEmpty()) {
                static const QRegularExpression deferrable(
                    u" DEFERRABLE(?: INITIALLY (?:DEFERRED|IMMEDIATE))?$"_s);
                const QRegularExpressionMatch m = deferrable.match(ix.Create);
                // UNIQUE (a) DEFERRABLE with fillfactor=70 becomes UNIQUE (a) WITH (fillfactor=70)
                // DEFERRABLE; without deferral the options go to the end. The pattern was matched
                // before they went in, so Plain has to be taken back by hand below.
                ix.Create.insert(m.hasMatch() ? m.capturedStart() : ix.Create.size(), u" WITH ("_s + options + u')');
                ix.Plain = false;
            }
            out.Tables[tableAt.value(q->value(0).toLongLong())].Indexes << ix;
        }
    }

    // The sequences the tables' columns own (identity, serial, OWNED BY),
    // and the value each would give next, read from the sequences
    // themselves: the catalogue view hides a value set but not yet used.
    {
        // The dependency of a sequence on its column tells the kinds apart: i for an identity
        // column, a for a serial column or OWNED BY. The sequence's name is read quoted and with
        // its schema because it goes straight into the FROM of the next query.
        auto q = PgCarryAsk(
            s, u"select a.attrelid, a.attname, "_s + PgQ(u"sn.nspname"_s) + u" || '.' || "_s + PgQ(u"sc.relname"_s) +
                   u", d.deptype = 'i', "
               u"ps.seqincrement from unnest("_s +
                   tablesIn +
                   u") u(oid) join pg_attribute a on a.attrelid = u.oid join pg_depend d on "
               u"d.refclassid = 'pg_class'::regclass "
               u"and d.refobjid = a.attrelid and d.refobjsubid = a.attnum and d.classid = 'pg_class'::regclass "
               u"and d.deptype in ('a', 'i') join pg_class sc on sc.oid = d.objid and sc.relkind = 'S' "
               u"join pg_namespace sn on sn.oid = sc.relnamespace join pg_sequence ps on ps.seqrelid = sc.oid "
               u"order by 1, a.attnum"_s);
        QList<std::pair<int, int>> at; // table, sequence
        QStringList states;
        while (q->next()) {
            TkrPgSequence seq;
            seq.Column = q->value(1).toString();
            seq.Sequence = q->value(2).toString();
            seq.Identity = PgCarryFlag(*q, 3);
            seq.Increment = q->value(4).toLongLong();
            TkrPgTableCarry &t = out.Tables[tableAt.value(q->value(0).toLongLong())];
            // Each select carries its number, because union all promises no order of rows. The
            // number is the size of the list before the append below, and so the position where
            // its table and sequence are found again.
            states << u"select %1, last_value, is_called from %2"_s.arg(at.size()).arg(seq.Sequence);
            at.append({tableAt.value(q->value(0).toLongLong()), int(t.Sequences.size())});
            t.Sequences << seq;
        }
        // With no sequences there would be no statement to run. Otherwise a single query reads
        // them all.
        if (!states.isEmpty()) {
            auto v = PgCarryAsk(s, states.join(u" union all "_s));
            while (v->next()) {
                const auto [table, i] = at.value(v->value(0).toInt());
                TkrPgSequence &seq = out.Tables[table].Sequences[i];
                const qint64 last = v->value(1).toLongLong();
                // After a used value of 41 with an increment of 1 the next is 42. Where is_called
                // is false, as after setval(..., 10, false), the 10 itself is still to be given
                // out.
                seq.Next = PgCarryFlag(*v, 2) ? last + seq.Increment : last;
            }
        }
    }
    return out;
}

namespace {

// One statement of the post-SQL in two forms: Statement is what PgPostObject matches, Raw what
// PgPostWithoutObjects writes back, with its layout kept.
struct TPgPostChunk
{
    QStringList Raw; // the lines, its terminator's too
    QString Statement;
};

// Lead and End are line numbers in the same text split at line feeds, End being one past the last
// line. Carriage returns are taken off here because the lines are joined with CR LF again later,
// which would otherwise double them.
QList<TPgPostChunk> PgPostChunks(const QString &postSQL)
{
    QList<TPgPostChunk> out;
    const QStringList lines = postSQL.split(u'\n');
    for (const TkrSqlStatement &st : SplitSQLStatements(postSQL, GetTerminator(dtPostgreSQL), dtPostgreSQL)) {
        TPgPostChunk c;
        for (qsizetype i = st.Lead; i < st.End; ++i)
            c.Raw << QString(lines[i]).remove(u'\r');
        c.Statement = st.Text;
        out << c;
    }
    return out;
}

// A name as the server keeps it: quoted as written, else folded.
QString PgPostName(const QString &n)
{
    // "My""T" becomes My"T, while an unquoted MyT becomes myt. The size test keeps a single quote
    // mark, which both starts and ends with one, from being cut.
    if (n.startsWith(u'"') && n.endsWith(u'"') && n.size() >= 2)
        return n.mid(1, n.size() - 2).replace(u"\"\""_s, u"\""_s);
    return n.toLower();
}

// Spaced and quoted one way: blanks only where words meet, a plain name
// unquoted, words outside literals in capitals.
QString PgPostKey(const QString &text)
{
    // Makes a text for comparing, not for running: ("a" , b) where x = 'Yes' becomes (A,B)WHERE X
    // = 'Yes'.
    static const QRegularExpression quotedPlain(u"\"([a-z_][a-z0-9_$]*)\""_s);
    static const QRegularExpression around(u"\\s*([(),])\\s*"_s);
    QString out;
    // Splitting at apostrophes puts the literals at the odd positions, and these are copied with
    // their case kept. A doubled apostrophe inside a literal gives an empty even part between two
    // odd ones and is joined back as it was.
    const QStringList parts = text.simplified().split(u'\'');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 1) {
            out += u'\'' + parts[i] + u'\'';
            continue;
        }
        QString p = parts[i];
        p.replace(quotedPlain, u"\\1"_s);
        p.replace(around, u"\\1"_s);
        out += p.toUpper();
    }
    return out;
}

// A statement of the table named: post-SQL may make another table's too.
std::optional<TkrPgPostObject> PgPostObject(const QString &statement, const QString &tableName)
{
    // This pattern and the next hold one capturing group each, and the numbers used below count on
    // that: for an index 1 is UNIQUE, 2 the name, 3 the table and 4 the rest; for a constraint 1
    // is the table, 2 the name and 3 the rest. Another capturing group would shift them.
    static const QString name = u"(\"(?:[^\"]|\"\")+\"|[^\\s\"(.;]+)"_s;
    static const QString table = u"((?:\"(?:[^\"]|\"\")+\"|[^\\s\"(.;]+)(?:\\s*\\.\\s*(?:\"(?:[^\"]|\"\")+\"|[^\\s\"(.;]+))?)"_s;
    static const QRegularExpression index(
        u"^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?:CONCURRENTLY\\s+)?(?:IF\\s+NOT\\s+EXISTS\\s+)?"_s + name +
            u"\\s+ON\\s+(?:ONLY\\s+)?"_s + table + u"\\s*(.*)$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression constraint(
        u"^\\s*ALTER\\s+TABLE\\s+(?:IF\\s+EXISTS\\s+)?(?:ONLY\\s+)?"_s + table +
            u"\\s+ADD\\s+CONSTRAINT\\s+"_s + name + u"\\s+(.*)$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Picks the last part of a name that may have a schema: both s.t and "s"."t" give t. The
    // schema therefore plays no part in the comparison, and neither does case.
    static const QRegularExpression last(u"(\"(?:[^\"]|\"\")+\"|[^\\s\"(.;]+)$"_s);
    auto ofTable = [&](const QString &ref) {
        return PgPostName(last.match(ref).captured(1)).compare(tableName, Qt::CaseInsensitive) == 0;
    };
    // UNIQUE stands before the index's name, outside the captured rest, so it is put in front of
    // the key by hand; otherwise a unique and a plain index over the same columns would compare
    // equal. Name and table are not in the key.
    if (const auto m = index.match(statement); m.hasMatch() && ofTable(m.captured(3)))
        return TkrPgPostObject{PgPostName(m.captured(2)), true, statement.trimmed(),
                               (m.capturedLength(1) ? u"UNIQUE "_s : QString()) + PgPostKey(m.captured(4)),
                               m.captured(4)};
    // Only a constraint added by name is recognised. A statement that fits neither pattern gives
    // nullopt and so counts as other post-SQL.
    if (const auto m = constraint.match(statement); m.hasMatch() && ofTable(m.captured(1)))
        return TkrPgPostObject{PgPostName(m.captured(2)), false, statement.trimmed(), PgPostKey(m.captured(3)),
                               m.captured(3)};
    return std::nullopt;
}

} // namespace

const QString kPgPostSQLRow = u"ポストSQL"_s;

// Gives the table's named indexes and constraints in the order they are written. Statements of
// other tables or of another kind are left out, not reported.
QList<TkrPgPostObject> PgPostObjects(const QString &postSQL, const QString &table)
{
    QList<TkrPgPostObject> out;
    for (const TPgPostChunk &c : PgPostChunks(postSQL))
        if (auto o = PgPostObject(c.Statement, table))
            out << *o;
    return out;
}

// The counterpart of PgPostObjects: both split the text and test it alike, so a statement is
// either listed there or kept here. What is kept is written from its source lines, not from the
// parsed text.
QString PgPostWithoutObjects(const QString &postSQL, const QString &table)
{
    QStringList lines;
    for (const TPgPostChunk &c : PgPostChunks(postSQL))
        if (!PgPostObject(c.Statement, table))
            lines << c.Raw;
    // Removing the last objects can leave blank lines at the end, which would make otherwise equal
    // texts differ. If nothing but objects was there, the result is an empty string.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u"\r\n"_s);
}
