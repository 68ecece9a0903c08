/*
 * Reads the PostgreSQL catalogs into sorted text lines for one table, and compares two such lists.
 * Snapshot runs a series of queries through Ask, puts a heading before each row, follows views and
 * rules recursively to whatever depends on the table, and sorts the result. Take one snapshot
 * before a change and one after it, then pass both to Differences; an empty answer means that no
 * line differs. Objects are printed by name or definition and not by oid, so a table that was
 * dropped and created again can still compare equal. A query that fails adds an error line instead
 * of stopping the snapshot.
 */
#pragma once
// What a PostgreSQL server holds about a table besides its rows, as sorted
// lines of text, for checking that a synchronisation kept it: grants,
// partitions and inheritance, the next value of its sequences, generated
// expressions, its keys and those referring to it, the views and rules over
// it however deep, triggers, options and owner, its columns' settings and
// comments, the replica identity and the clustered index.

#include <QStringList>

#include "platform/dbsession.h"

namespace pgfeat {

using namespace Qt::StringLiterals;

// Takes no parameters: values must already be written into sql as quoted literals or identifiers.
inline QStringList Ask(TkrDbSession &s, const QString &sql)
{
    QStringList out;
    auto q = s.open(sql);
    // The statement is added to the message, since the caller's heading alone would not tell which
    // query failed.
    if (!q)
        return {u"error: "_s + s.lastError().text + u" in "_s + sql};
    while (q->next()) {
        QStringList row;
        for (int i = 0; i < q->fieldCount(); ++i)
            row << (q->isNull(i) ? u"<null>"_s : q->value(i).toString());
        out << row.join(u" | "_s);
    }
    return out;
}

// The table given quoted and schema-qualified as the server reads it.
inline QStringList Snapshot(TkrDbSession &s, const QString &table)
{
    // An SQL expression, not a number: public."o'x" becomes 'public."o''x"'::regclass. Each query
    // resolves the name anew, so it finds the present table even after a rebuild gave it another
    // oid. If the table does not exist, the cast raises an error.
    const QString oid = u"'"_s + QString(table).replace(u'\'', u"''"_s) + u"'::regclass"_s;
    QStringList out;
    auto add = [&](const QString &head, const QString &sql) {
        for (const QString &l : Ask(s, sql))
            out << head + u": "_s + l;
    };
    add(u"table"_s, u"select c.relkind, c.relispartition, pg_get_partkeydef(c.oid), c.relpersistence, "
                    u"array_to_string(c.reloptions, ','), pg_get_userbyid(c.relowner), "
                    u"obj_description(c.oid, 'pg_class') from pg_class c where c.oid = "_s +
                        oid);
    // What a column holds where it is not its type's default: statistics
    // target, storage, compression, options, comment; the replica
    // identity, the clustered index and the TOAST table's options.
    add(u"column setting"_s,
        u"select a.attname, coalesce(a.attstattarget, -1), a.attstorage, to_jsonb(a) ->> 'attcompression', "
        u"array_to_string(a.attoptions, ','), col_description(a.attrelid, a.attnum) from pg_attribute a "
        u"join pg_type t on t.oid = a.atttypid where a.attnum > 0 and not a.attisdropped and "
        u"(coalesce(a.attstattarget, -1) >= 0 or a.attstorage <> t.typstorage or "
        u"coalesce(to_jsonb(a) ->> 'attcompression', '') <> '' or a.attoptions is not null or "
        u"col_description(a.attrelid, a.attnum) is not null) and a.attrelid = "_s +
            oid);
    // Index marks are gathered into one string, such as "t_pkey clustered replica", ordered by
    // index name so that it stays stable. Without a TOAST table its options are null.
    add(u"replica"_s, u"select c.relreplident, (select array_to_string(t.reloptions, ',') from pg_class t "
                      u"where t.oid = c.reltoastrelid), (select string_agg(i.indexrelid::regclass::text || "
                      u"case when i.indisclustered then ' clustered' else '' end || "
                      u"case when i.indisreplident then ' replica' else '' end, ',' "
                      u"order by i.indexrelid::regclass::text) from pg_index i "
                      u"where i.indrelid = c.oid and (i.indisclustered or i.indisreplident)) "
                      u"from pg_class c where c.oid = "_s +
                          oid);
    // Looks both ways: the table as a child of its parents and as the parent of its children.
    add(u"inherits"_s, u"select inhparent::regclass::text, inhrelid::regclass::text from pg_inherits "
                       u"where inhrelid = "_s +
                           oid + u" or inhparent = "_s + oid);
    // The owner's own entries are left out at table level: the access list is null until a first
    // grant writes them out, which would otherwise show as a change. The first field is empty for
    // a table grant and holds the column's name for a column grant. A grant to PUBLIC has grantee
    // 0, which prints as an unknown user.
    add(u"grant"_s, u"select '', pg_get_userbyid(a.grantee), a.privilege_type, a.is_grantable from pg_class c "
                    u"cross join lateral aclexplode(c.relacl) a where c.oid = "_s +
                        oid +
                        u" and a.grantee <> c.relowner union all select t.attname, pg_get_userbyid(a.grantee), "
                        u"a.privilege_type, a.is_grantable from pg_attribute t cross join lateral "
                        u"aclexplode(t.attacl) a where t.attrelid = "_s +
                        oid + u" and t.attacl is not null"_s);
    // A left join, because an identity column has no stored default expression; its last field is
    // then null.
    add(u"generated"_s, u"select a.attname, a.attgenerated, a.attidentity, pg_get_expr(d.adbin, d.adrelid) "
                        u"from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and "
                        u"d.adnum = a.attnum where a.attrelid = "_s +
                            oid + u" and (a.attgenerated <> '' or a.attidentity <> '')"_s);
    // The next value of each sequence a column owns.
    for (const QString &row :
         Ask(s, u"select a.attname, format('%I.%I', sn.nspname, sc.relname), ps.seqincrement from pg_attribute a "
                u"join pg_depend d on d.refobjid = a.attrelid and d.refobjsubid = a.attnum and "
                u"d.classid = 'pg_class'::regclass and d.deptype in ('a', 'i') join pg_class sc on "
                u"sc.oid = d.objid and sc.relkind = 'S' join pg_namespace sn on sn.oid = sc.relnamespace "
                u"join pg_sequence ps on ps.seqrelid = sc.oid where a.attrelid = "_s +
                    oid)) {
        // The fields are the column, the quoted sequence name ready for a from clause, and the
        // increment.
        const QStringList f = row.split(u" | "_s);
        // An error line from Ask does not split into three fields; it is kept as it is and not
        // used to build a query.
        if (f.size() < 3) {
            out << u"sequence: "_s + row;
            continue;
        }
        // Reading the sequence as a table does not advance it. A new sequence holds 1 with
        // is_called false, so the next value is 1; after one nextval it holds 1 with is_called
        // true, so with increment 1 the next is 2. Two sequences that would hand out the same
        // number next thus give the same line.
        const QStringList v = Ask(s, u"select case when is_called then last_value + "_s + f[2] +
                                         u" else last_value end from "_s + f[1]);
        out << u"sequence: "_s + f[0] + u" next "_s + v.join(u',');
    }
    // Covers primary, unique, check and foreign keys alike, each with its name.
    add(u"constraint"_s, u"select conname, pg_get_constraintdef(oid) from pg_constraint where conrelid = "_s + oid);
    // A key from the table to itself is left out, as the constraint lines above already have it.
    add(u"referred by"_s, u"select conrelid::regclass::text, conname, pg_get_constraintdef(oid) from pg_constraint "
                          u"where contype = 'f' and confrelid = "_s +
                              oid + u" and conrelid <> "_s + oid);
    // Indexes that back a primary or unique key are listed here as well as in the constraint
    // lines.
    add(u"index"_s, u"select pg_get_indexdef(indexrelid) from pg_index where indrelid = "_s + oid);
    // Internal triggers, which the server makes for foreign keys, carry oids in their names and
    // would differ after every rebuild; the keys themselves are compared above.
    add(u"trigger"_s, u"select pg_get_triggerdef(oid) from pg_trigger where not tgisinternal and tgrelid = "_s + oid);
    // _RETURN is the name of the rule that holds a view's own select, so it is no rule a user
    // added.
    add(u"rule"_s, u"select pg_get_ruledef(oid) from pg_rewrite where rulename <> '_RETURN' and ev_class = "_s + oid);
    // Views and rules over it, however deep, with their indexes and grants.
    add(u"dependent"_s,
        u"with recursive dep(cls) as (select w.ev_class from pg_depend d join pg_rewrite w on w.oid = d.objid "
        u"where d.classid = 'pg_rewrite'::regclass and d.refobjid = "_s +
            oid +
            u" and w.ev_class <> "_s + oid +
            u" union select w.ev_class from dep join pg_depend d on d.refobjid = dep.cls and "
            u"d.classid = 'pg_rewrite'::regclass join pg_rewrite w on w.oid = d.objid and w.ev_class <> dep.cls) "
            u"select c.oid::regclass::text, c.relkind, case when c.relkind in ('v', 'm') then "
            u"pg_get_viewdef(c.oid) end, (select string_agg(pg_get_userbyid(a.grantee) || ':' || a.privilege_type, "
            u"',' order by 1) from aclexplode(c.relacl) a where a.grantee <> c.relowner), pg_get_userbyid(c.relowner), "
            u"(select string_agg(pg_get_indexdef(i.indexrelid), '; ' order by 1) from pg_index i "
            u"where i.indrelid = c.oid), (select string_agg(pg_get_ruledef(r.oid), '; ' order by 1) from pg_rewrite r "
            u"where r.ev_class = c.oid and r.rulename <> '_RETURN'), (select string_agg(pg_get_triggerdef(t.oid), "
            u"'; ' order by 1) from pg_trigger t where t.tgrelid = c.oid and not t.tgisinternal), "
            u"obj_description(c.oid, 'pg_class') from (select distinct cls from dep) x join pg_class c on c.oid = x.cls"_s);
    // Several queries have no order by, and the server may return their rows in another order
    // after a rebuild. Sorting gives equal content the same list.
    out.sort();
    return out;
}

// The lines of two snapshots that differ, each marked with - or +.
inline QStringList Differences(const QStringList &before, const QStringList &after)
{
    QStringList out;
    // Lines are matched by content alone; order and repeats do not count. With a, b before and b,
    // c after, the result is "- a" and "+ c". A line that changed in one field therefore shows
    // twice, once in its old form and once in its new one.
    for (const QString &l : before)
        if (!after.contains(l))
            out << u"- "_s + l;
    for (const QString &l : after)
        if (!before.contains(l))
            out << u"+ "_s + l;
    return out;
}

} // namespace pgfeat
