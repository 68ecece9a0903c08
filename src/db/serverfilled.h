#pragma once
// Columns whose values the server makes, as a live table's catalogue says:
// generated columns (never written), PostgreSQL identity GENERATED ALWAYS
// (written only with OVERRIDING SYSTEM VALUE) and the columns whose numbers
// come from a sequence or a counter. Every run that loads rows into a table
// (migration, INSERT script, test data) leaves the first out, overrides the
// second and afterwards moves the sequences past what the table then holds,
// so that the next ordinary insert gets a number of its own.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"
#include "platform/dbsession.h"

struct TkrServerFilledColumns
{
    QStringList Generated;      // computed by the server
    QStringList AlwaysIdentity; // PostgreSQL GENERATED ALWAYS AS IDENTITY
    QStringList Sequenced;      // serial, identity, AUTO_INCREMENT, a MariaDB nextval() default
    QStringList SequenceOf;     // by Sequenced: the MariaDB sequence its default names, else empty
};

// The table's columns of those kinds; PostgreSQL and MySQL only (other types
// answer nothing). An empty schema is the connection's own. False with the
// error when the catalogue does not answer.
inline bool ReadServerFilledColumns(TkrDbSession &session, TkrDatabaseType type, const QString &schema,
                                    const QString &table, TkrServerFilledColumns &out, QString &error)
{
    using namespace Qt::StringLiterals;
    out = {};
    QString sql;
    if (type == dtPostgreSQL)
        sql = u"SELECT a.attname, a.attgenerated <> '', a.attidentity = 'a', "
              u"a.attidentity <> '' OR pg_get_serial_sequence(quote_ident(n.nspname) || '.' || "
              u"quote_ident(c.relname), a.attname) IS NOT NULL, '' "
              u"FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
              u"JOIN pg_namespace n ON n.oid = c.relnamespace "
              u"WHERE n.nspname = COALESCE(NULLIF(?, ''), current_schema()) AND c.relname = ? "
              u"AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"_s;
    else if (type == dtMySQL)
        sql = u"SELECT COLUMN_NAME, EXTRA LIKE '%GENERATED%', 0, "
              u"EXTRA LIKE '%auto_increment%' OR COLUMN_DEFAULT LIKE 'nextval(%', "
              u"CASE WHEN COLUMN_DEFAULT LIKE 'nextval(%' THEN COLUMN_DEFAULT ELSE '' END "
              u"FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) "
              u"AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"_s;
    else
        return true;
    auto q = session.open(sql, {schema, table});
    if (!q) {
        error = session.lastError().text;
        return false;
    }
    auto flag = [&q](int i) {
        const QVariant v = q->value(i);
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0 || v.toString() == u"t"_s;
    };
    static const QRegularExpression call(u"^nextval\\((.*)\\)$"_s, QRegularExpression::CaseInsensitiveOption);
    while (q->next()) {
        const QString name = q->value(0).toString();
        if (flag(1))
            out.Generated << name;
        if (flag(2))
            out.AlwaysIdentity << name;
        if (flag(3)) {
            out.Sequenced << name;
            const QRegularExpressionMatch m = call.match(q->value(4).toString().trimmed());
            out.SequenceOf << (m.hasMatch() ? m.captured(1).trimmed() : QString());
        }
    }
    return true;
}

// The statements that move the sequence of a column past the highest value
// of the table (never back), or none where the type needs none (a MySQL
// AUTO_INCREMENT counter follows the rows by itself). qualifiedTable is
// quoted for the type; sequence is the MariaDB sequence of the column's
// default (quoted), else empty. Running it where the column has no sequence
// does nothing.
inline QStringList SequenceCatchUpSql(TkrDatabaseType type, const QString &qualifiedTable,
                                      const QString &quotedColumn, const QString &column,
                                      const QString &sequence = {})
{
    using namespace Qt::StringLiterals;
    auto literal = [](QString s) -> QString { return u'\'' + s.replace(u'\'', u"''"_s) + u'\''; };
    if (type == dtPostgreSQL)
        return {u"SELECT setval(s, GREATEST(m, COALESCE(pg_sequence_last_value(s::regclass), m))) FROM "
                u"(SELECT pg_get_serial_sequence("_s +
                literal(qualifiedTable) + u", "_s + literal(column) + u") AS s, (SELECT MAX("_s + quotedColumn +
                u") FROM "_s + qualifiedTable + u")::bigint AS m) x WHERE s IS NOT NULL AND m IS NOT NULL"_s};
    // MariaDB's SETVAL takes a number written out and never moves a sequence back.
    if (type == dtMySQL && !sequence.isEmpty())
        return {u"SELECT COALESCE(MAX("_s + quotedColumn + u"), 0) INTO @kr_seq_max FROM "_s + qualifiedTable,
                u"EXECUTE IMMEDIATE CONCAT('SELECT SETVAL("_s + QString(sequence).replace(u'\'', u"''"_s) +
                    u", ', @kr_seq_max, ')')"_s};
    return {};
}
