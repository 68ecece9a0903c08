/*
 * Turns a table's server-side state into flat lists of text lines, so that two calls can be
 * compared line by line. One helper runs a query and joins each row into a line; the other two
 * functions put a heading or a column name before those values. The first gathers definitions, the
 * second first asks for the column names and then builds one aggregate query from them. A failed
 * query does not throw but becomes a line starting with ERROR. No state is kept between calls
 * except what the session holds.
 */
#pragma once
// What a MariaDB table holds on the server beside its columns, as lines to
// compare before and after a synchronisation: options and counter,
// partitions, columns' full definitions, checks, triggers, grants, the keys
// of any table that refer to it, the views of any database that read it, a
// system-versioned table's history; and its rows by count and per-column
// checksum.

#include <QStringList>

#include "platform/dbsession.h"

namespace mytest {

using namespace Qt::StringLiterals;

// params is the number of ? marks in sql. They are filled in pairs, so the sql must name the
// schema first and the table second each time: 2 binds one pair, 4 would bind the same pair twice,
// 0 binds nothing.
inline QStringList MyAskLines(TkrDbSession &s, const QString &sql, const QString &schema, const QString &table,
                              int params = 2)
{
    QStringList out;
    TkrDbParams p;
    for (int i = 0; i < params; i += 2)
        p.add(schema).add(table);
    auto q = s.open(sql, p);
    // The error is returned as a line, so an empty list means that the query ran and found no
    // rows.
    if (!q)
        return {u"ERROR "_s + sql + u": "_s + s.lastError().text};
    const int n = q->fieldCount();
    while (q->next()) {
        QStringList row;
        // NULL gets a mark of its own, so that it stays distinct from an empty string, for
        // instance in a column's default.
        for (int i = 0; i < n; ++i)
            row << (q->value(i).isNull() ? u"<null>"_s : q->value(i).toString());
        out << row.join(u" | "_s);
    }
    return out;
}

// Columns left out (the model added or dropped them) are left out here too.
inline QStringList MyTableFeatures(TkrDbSession &s, const QString &schema, const QString &table,
                                   const QStringList &skipColumns = {})
{
    QStringList out;
    auto add = [&](const QString &head, const QString &sql, int params = 2) {
        for (const QString &l : MyAskLines(s, sql, schema, table, params))
            out << head + u": "_s + l;
    };
    add(u"table"_s, u"select ENGINE, AUTO_INCREMENT, TABLE_COLLATION, CREATE_OPTIONS, TABLE_COMMENT, TABLE_TYPE "
                    u"from information_schema.TABLES where TABLE_SCHEMA = ? and TABLE_NAME = ?"_s);
    QStringList columns;
    // Not done through add, because each line must first be tested against skipColumns.
    for (const QString &l : MyAskLines(
             s,
             u"select COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, GENERATION_EXPRESSION, "
             u"CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_COMMENT from information_schema.COLUMNS "
             u"where TABLE_SCHEMA = ? and TABLE_NAME = ? order by ORDINAL_POSITION"_s,
             schema, table)) {
        // The name is the first selected field: "id | int | NO" gives "id". Case is ignored
        // because MariaDB column names do not depend on it.
        const QString name = l.section(u" | "_s, 0, 0);
        if (!skipColumns.contains(name, Qt::CaseInsensitive))
            columns << u"column: "_s + l;
    }
    // The position is not part of a line, so a moved column shows only in the order of these
    // lines.
    out << columns;
    // A table without partitions still has one row in PARTITIONS, with a null name; the condition
    // drops it.
    add(u"partition"_s, u"select PARTITION_NAME, PARTITION_METHOD, PARTITION_EXPRESSION, PARTITION_DESCRIPTION "
                        u"from information_schema.PARTITIONS where TABLE_SCHEMA = ? and TABLE_NAME = ? "
                        u"and PARTITION_NAME is not null order by PARTITION_ORDINAL_POSITION"_s);
    add(u"check"_s, u"select CONSTRAINT_NAME, CHECK_CLAUSE from information_schema.CHECK_CONSTRAINTS "
                    u"where CONSTRAINT_SCHEMA = ? and TABLE_NAME = ? order by CONSTRAINT_NAME"_s);
    add(u"trigger"_s, u"select TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, ACTION_STATEMENT "
                      u"from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = ? and EVENT_OBJECT_TABLE = ? "
                      u"order by TRIGGER_NAME"_s);
    // These two grant tables hold rights given on the table or its columns; rights on a whole
    // database or server are kept elsewhere and do not appear.
    add(u"grant"_s, u"select User, Host, Table_priv, Column_priv from mysql.tables_priv "
                    u"where Db = ? and Table_name = ? order by User, Host"_s);
    add(u"column grant"_s, u"select User, Host, Column_name, Column_priv from mysql.columns_priv "
                           u"where Db = ? and Table_name = ? order by User, Host, Column_name"_s);
    // One line per column of a key, so a key over two columns gives two lines with the same rules,
    // in key order. The filter is on the referenced side, so keys from other databases and the
    // table's own self-references are found too.
    add(u"referring key"_s,
        u"select k.TABLE_SCHEMA, k.TABLE_NAME, k.CONSTRAINT_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_SCHEMA, "
        u"k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, r.DELETE_RULE, r.UPDATE_RULE "
        u"from information_schema.KEY_COLUMN_USAGE k join information_schema.REFERENTIAL_CONSTRAINTS r "
        u"on r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA and r.TABLE_NAME = k.TABLE_NAME "
        u"and r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
        u"where k.REFERENCED_TABLE_SCHEMA = ? and k.REFERENCED_TABLE_NAME = ? "
        u"order by k.TABLE_SCHEMA, k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION"_s);
    // The server stores view text with qualified, back-quoted names, so the search is for
    // `shop`.`item` as a whole; the closing quote keeps `item_old` from matching.
    add(u"view"_s, u"select TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION from information_schema.VIEWS "
                   u"where locate(concat('`', ?, '`.`', ?, '`'), VIEW_DEFINITION) > 0 "
                   u"order by TABLE_SCHEMA, TABLE_NAME"_s);
    // A system-versioned table's history: its rows of every time.
    if (!MyAskLines(s,
                    u"select 1 from information_schema.TABLES where TABLE_SCHEMA = ? and TABLE_NAME = ? "
                    u"and TABLE_TYPE = 'SYSTEM VERSIONED'"_s,
                    schema, table)
             .isEmpty()) {
        auto quote = [](QString n) -> QString { return u'`' + n.replace(u'`', u"``"_s) + u'`'; };
        // A plain select sees current rows only; with this clause a row and its one past version
        // count as two. Names cannot be bound as parameters, hence the quoting.
        auto q = s.open(u"select count(*) from "_s + quote(schema) + u'.' + quote(table) +
                        u" FOR SYSTEM_TIME ALL"_s);
        out << u"history: "_s + (q && q->next() ? q->value(0).toString() : u"ERROR "_s + s.lastError().text);
    }
    return out;
}

// The rows: their count and, per column, a checksum of the values as text
// (invisible columns named, as SELECT * leaves them out).
inline QStringList MyTableRows(TkrDbSession &s, const QString &schema, const QString &table,
                               const QStringList &skipColumns = {})
{
    auto quote = [](QString n) -> QString { return u'`' + n.replace(u'`', u"``"_s) + u'`'; };
    // The count comes first, which puts the checksum of names[i] at result field i + 1. Names and
    // parts must therefore grow together.
    QStringList parts{u"count(*)"_s};
    QStringList names;
    // Sorted by name and not by position, so a column that moved gives the same lines.
    for (const QString &c :
         MyAskLines(s,
                    u"select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? and TABLE_NAME = ? "
                    u"order by COLUMN_NAME"_s,
                    schema, table))
        if (!skipColumns.contains(c, Qt::CaseInsensitive)) {
            names << c;
            // A sum does not depend on the order in which rows are read. The inner coalesce lets a
            // NULL count as text, since sum would otherwise skip it; the outer one gives 0 for an
            // empty table.
            parts << u"coalesce(sum(crc32(coalesce(cast("_s + quote(c) + u" as char), '<null>'))), 0)"_s;
        }
    QStringList out;
    auto q = s.open(u"select "_s + parts.join(u", "_s) + u" from "_s + quote(schema) + u'.' + quote(table));
    if (!q || !q->next())
        return {u"ERROR "_s + s.lastError().text};
    out << u"rows: "_s + q->value(0).toString();
    for (qsizetype i = 0; i < names.size(); ++i)
        out << names[i] + u": "_s + q->value(int(i) + 1).toString();
    return out;
}

} // namespace mytest
