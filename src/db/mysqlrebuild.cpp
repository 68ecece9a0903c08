#include "db/mysqlrebuild.h"

#include <QRegularExpression>
#include <algorithm>

#include <utility>

#include "db/dmysql.h"
#include "platform/dbsession.h"
#include "platform/mystream.h"

using namespace Qt::StringLiterals;

namespace {

// The name a line of SHOW CREATE TABLE starts with, back-quoted; empty for
// a key or constraint line.
QString MySqlCreateLineName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'`'))
        return {};
    QString name;
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (t[i] != u'`') {
            name += t[i];
        } else if (i + 1 < t.size() && t[i + 1] == u'`') {
            name += u'`';
            ++i;
        } else {
            return name;
        }
    }
    return {};
}

// The clause after an index's column list in a line of SHOW CREATE TABLE
// ("KEY `k` (`a`(10)) USING HASH COMMENT 'x' IGNORED"); the primary key is
// named PRIMARY. Empty for any other line.
TkrMySqlIndexClause MySqlIndexLineClause(const QString &line)
{
    QString t = line.trimmed();
    if (t.endsWith(u','))
        t.chop(1);
    static const QRegularExpression head(
        u"^(?:PRIMARY KEY|(?:UNIQUE |FULLTEXT |SPATIAL )?KEY (`(?:[^`]|``)*`))\\s*\\("_s);
    const QRegularExpressionMatch m = head.match(t);
    if (!m.hasMatch())
        return {};
    QString name = u"PRIMARY"_s;
    if (m.capturedLength(1) > 0) {
        name = m.captured(1).mid(1);
        name.chop(1);
        name.replace(u"``"_s, u"`"_s);
    }
    // The closing parenthesis of the column list, past quoted names and
    // literals and the parentheses of prefix lengths and expressions.
    int depth = 1;
    QChar quote;
    qsizetype i = m.capturedEnd(0);
    for (; i < t.size() && depth > 0; ++i) {
        const QChar ch = t[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else if (ch == u'\\' && quote == u'\'')
                ++i;
        } else if (ch == u'`' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        }
    }
    if (depth != 0)
        return {};
    return {name, t.mid(i).trimmed()};
}

} // namespace

TkrMySqlCarryReader::TSchema &TkrMySqlCarryReader::Schema(const QString &schema)
{
    auto found = FSchemas.find(schema);
    if (found != FSchemas.end())
        return *found;
    TSchema &s = FSchemas[schema];
    auto read = [&](QHash<QString, QList<QVariantList>> &into, const QString &sql, const TkrDbParams &params,
                    int columns) {
        auto q = FSession.open(sql, params);
        while (q && q->next()) {
            QVariantList row;
            for (int i = 0; i < columns; ++i)
                row << q->value(i);
            into[row.first().toString()] << row;
        }
    };
    read(s.tables,
         u"select TABLE_NAME, AUTO_INCREMENT, TABLE_COLLATION, CREATE_OPTIONS, TABLE_TYPE, ENGINE "
         u"from information_schema.TABLES where TABLE_SCHEMA = ?"_s,
         {schema}, 6);
    // Only the columns whose clause the model cannot write.
    read(s.columns,
         u"select TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, EXTRA, GENERATION_EXPRESSION, CHARACTER_SET_NAME, "
         u"COLLATION_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? "
         u"and (GENERATION_EXPRESSION is not null "
         u"or EXTRA like '%INVISIBLE%' or COLUMN_TYPE like '%zerofill%' or COLUMN_TYPE like '%COMPRESSED%') "
         u"order by TABLE_NAME, ORDINAL_POSITION"_s,
         {schema}, 7);
    // Indexes with a comment or left unused by the optimizer (MariaDB
    // IGNORED, MySQL invisible): their clauses come from SHOW CREATE TABLE.
    const qsizetype before = s.indexes.size();
    read(s.indexes,
         u"select TABLE_NAME, INDEX_NAME from information_schema.STATISTICS where TABLE_SCHEMA = ? "
         u"and SEQ_IN_INDEX = 1 and (INDEX_COMMENT <> '' or IGNORED = 'YES')"_s,
         {schema}, 2);
    if (s.indexes.size() == before)
        read(s.indexes,
             u"select TABLE_NAME, INDEX_NAME from information_schema.STATISTICS where TABLE_SCHEMA = ? "
             u"and SEQ_IN_INDEX = 1 and (INDEX_COMMENT <> '' or IS_VISIBLE = 'NO')"_s,
             {schema}, 2);
    // Keyed by the table referred to.
    if (!ReadInnoKeys(s.keys, schema))
        read(s.keys,
             u"select k.REFERENCED_TABLE_NAME, k.TABLE_SCHEMA, k.TABLE_NAME, k.CONSTRAINT_NAME, k.COLUMN_NAME, "
             u"k.REFERENCED_COLUMN_NAME, r.DELETE_RULE, r.UPDATE_RULE from information_schema.KEY_COLUMN_USAGE k "
             u"join information_schema.REFERENTIAL_CONSTRAINTS r on r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA "
             u"and r.TABLE_NAME = k.TABLE_NAME and r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
             u"where k.REFERENCED_TABLE_SCHEMA = ? "
             u"order by k.REFERENCED_TABLE_NAME, k.TABLE_SCHEMA, k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION"_s,
             {schema}, 8);
    if (auto c = FSession.open(u"select DEFAULT_COLLATION_NAME from information_schema.SCHEMATA where SCHEMA_NAME = ?"_s,
                               {schema});
        c && c->next())
        s.collation = c->value(0).toString();
    read(s.triggers,
         u"select EVENT_OBJECT_TABLE, TRIGGER_NAME, cast(SQL_MODE as char(1024)) from information_schema.TRIGGERS "
         u"where EVENT_OBJECT_SCHEMA = ?"_s,
         {schema}, 3);
    // The server keeps a view's text with every table name qualified.
    auto v = FSession.open(u"select TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION from information_schema.VIEWS "
                           u"where locate(?, VIEW_DEFINITION) > 0 order by TABLE_SCHEMA, TABLE_NAME"_s,
                           {QString(MySqlQuoteName(schema) + u'.')});
    while (v && v->next())
        s.views.append(TkrMySqlReadingView{v->value(0).toString(), v->value(1).toString(), v->value(2).toString()});
    return s;
}

QString TkrMySqlCarryReader::ColumnCheck(const QString &schema, const QString &table, const QString &column)
{
    TSchema &s = Schema(schema);
    if (!s.columnChecks) {
        s.columnChecks.emplace();
        // MySQL keeps no column checks of this kind (nor the LEVEL column):
        // the question fails there and nothing is found.
        auto q =
            FSession.open(u"select TABLE_NAME, CONSTRAINT_NAME from information_schema.CHECK_CONSTRAINTS "
                          u"where CONSTRAINT_SCHEMA = ? and LEVEL = 'Column'"_s,
                          {schema});
        while (q && q->next())
            s.columnChecks->insert(q->value(0).toString() + QChar(31) + q->value(1).toString().toUpper(),
                                   q->value(1).toString());
    }
    return s.columnChecks->value(table + QChar(31) + column.toUpper());
}

// The keys that refer to a table of the schema from InnoDB's own list of
// foreign keys, in the rows and order of the catalogue's read. MariaDB
// answers KEY_COLUMN_USAGE asked by the table referred to only by opening
// every table of every database; InnoDB's list names the tables by their
// file names (decoded here by the server) and is read without opening any.
// False where it cannot be read (no PROCESS right, a server without it):
// the catalogue is asked then.
bool TkrMySqlCarryReader::ReadInnoKeys(QHash<QString, QList<QVariantList>> &into, const QString &schema)
{
    // A name of the list as the catalogue spells it, in its collation.
    auto name = [](const QString &part) -> QString {
        return u"convert(convert(convert("_s + part + u" using binary) using filename) using utf8mb3)"_s;
    };
    // The rules as the catalogue names them, from InnoDB's bits.
    auto rule = [](int cascade, int setNull, int noAction) -> QString {
        return u"case when TYPE & %1 then 'CASCADE' when TYPE & %2 then 'SET NULL' when TYPE & %3 then 'NO ACTION' "
               u"else 'RESTRICT' end"_s.arg(cascade).arg(setNull).arg(noAction);
    };
    const QString sql = u"select "_s + name(u"substring_index(REF_NAME, '/', -1)"_s) + u", "_s +
                        name(u"substring_index(FOR_NAME, '/', 1)"_s) + u", "_s +
                        name(u"substring_index(FOR_NAME, '/', -1)"_s) + u", substr(ID, locate('/', ID) + 1), ID, "_s +
                        rule(1, 2, 16) + u", "_s + rule(4, 8, 32) +
                        u" from information_schema.INNODB_SYS_FOREIGN where "_s +
                        name(u"substring_index(REF_NAME, '/', 1)"_s) + u" = ? order by 1, 2, 3, 4"_s;
    auto q = FSession.open(sql, {schema});
    if (!q)
        return false;
    struct TKey
    {
        QVariantList head; // table referred to, schema, table, name
        QString id;
        QVariant onDelete, onUpdate;
    };
    QList<TKey> keys;
    QHash<QString, QList<std::pair<QVariant, QVariant>>> columns; // by ID, in order
    while (q->next()) {
        keys.append({{q->value(0), q->value(1), q->value(2), q->value(3)}, q->value(4).toString(), q->value(5),
                     q->value(6)});
        columns.insert(keys.last().id, {});
    }
    q.reset();
    if (keys.isEmpty())
        return true;
    // The columns of these keys only, a bounded list of IDs per question;
    // the comparison's collation may match an ID of another case too, which
    // the exact look-up leaves out.
    constexpr qsizetype kIdsPerQuestion = 500;
    for (qsizetype from = 0; from < keys.size(); from += kIdsPerQuestion) {
        const qsizetype count = std::min(kIdsPerQuestion, keys.size() - from);
        TkrDbParams ids;
        QString marks;
        for (qsizetype i = from; i < from + count; ++i) {
            ids.add(keys[i].id);
            marks += i == from ? u"?"_s : u", ?"_s;
        }
        auto c = FSession.open(u"select ID, FOR_COL_NAME, REF_COL_NAME from information_schema.INNODB_SYS_FOREIGN_COLS "
                               u"where ID in ("_s +
                                   marks + u") order by ID, POS"_s,
                               ids);
        if (!c)
            return false;
        while (c->next())
            if (auto it = columns.find(c->value(0).toString()); it != columns.end())
                it->append({c->value(1), c->value(2)});
    }
    for (const TKey &k : std::as_const(keys))
        for (const auto &[column, referred] : columns.value(k.id))
            into[k.head.first().toString()] << (QVariantList(k.head) << column << referred << k.onDelete << k.onUpdate);
    return true;
}

TkrMySqlTableCarry TkrMySqlCarryReader::Read(const QString &schema, const QString &table, bool indexClauses)
{
    const QString key = schema + QChar(u'\0') + table + (indexClauses ? u"\0i"_s : u"\0"_s);
    if (const auto it = FTables.constFind(key); it != FTables.cend())
        return *it;
    TkrMySqlTableCarry out = ReadTable(schema, table, indexClauses);
    FTables.insert(key, out);
    return out;
}

TkrMySqlTableCarry TkrMySqlCarryReader::ReadTable(const QString &schema, const QString &table, bool allIndexClauses)
{
    TkrMySqlTableCarry out;
    const TSchema &s = Schema(schema);
    const QList<QVariantList> tableRows = s.tables.value(table);
    if (tableRows.isEmpty())
        return out;
    const QVariantList &t = tableRows.first();
    if (!t.value(1).isNull())
        out.AutoIncrement = t.value(1).toString();
    out.Collation = t.value(2).toString();
    out.SchemaCollation = s.collation;
    out.SystemVersioned = t.value(4).toString().compare(u"SYSTEM VERSIONED"_s, Qt::CaseInsensitive) == 0;
    bool partitioned = false;
    static const QRegularExpression option(uR"re(^`?[A-Za-z_]+`?=('[^']*'|[^\s']+)$)re"_s);
    for (const QString &o : t.value(3).toString().split(u' ', Qt::SkipEmptyParts)) {
        if (o.compare(u"partitioned"_s, Qt::CaseInsensitive) == 0) {
            partitioned = true;
            continue;
        }
        (option.match(o).hasMatch() ? out.Options : out.Unwritable) << o;
    }

    QHash<QString, TkrMySqlServerColumn> special;
    QHash<QString, const QVariantList *> rows;
    QStringList order;
    const QList<QVariantList> columns = s.columns.value(table);
    for (const QVariantList &c : columns) {
        TkrMySqlServerColumn col;
        col.Name = c.value(1).toString();
        QStringList what;
        if (!c.value(4).isNull() && !c.value(4).toString().isEmpty()) {
            col.Generated = true;
            what << u"生成列"_s;
        }
        if (c.value(2).toString().contains(u"zerofill"_s, Qt::CaseInsensitive))
            what << u"ZEROFILL"_s;
        if (c.value(3).toString().contains(u"INVISIBLE"_s, Qt::CaseInsensitive))
            what << u"INVISIBLE"_s;
        if (c.value(2).toString().contains(u"COMPRESSED"_s, Qt::CaseInsensitive))
            what << u"COMPRESSED"_s;
        if (what.isEmpty())
            continue;
        col.What = what.join(u", "_s);
        special.insert(col.Name.toLower(), col);
        rows.insert(col.Name.toLower(), &c);
        order << col.Name.toLower();
    }

    // A MEMORY table's indexes may name their kind, a compressed table's
    // their block size: the clause is read too.
    const QString engine = t.value(5).toString();
    const bool indexClauses = allIndexClauses || s.indexes.contains(table) ||
                              engine.compare(u"MEMORY"_s, Qt::CaseInsensitive) == 0 ||
                              t.value(3).toString().contains(u"key_block_size"_s, Qt::CaseInsensitive);
    if (!special.isEmpty() || partitioned || indexClauses) {
        auto q = FSession.open(u"SHOW CREATE TABLE "_s + MySqlQuoteName(schema) + u'.' + MySqlQuoteName(table));
        const QString text = q && q->next() ? q->value(1).toString() : QString();
        q.reset();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].startsWith(u')'))
                break;
            if (indexClauses)
                if (TkrMySqlIndexClause ix = MySqlIndexLineClause(lines[i]); !ix.Clause.isEmpty())
                    out.Indexes << ix;
            const QString name = MySqlCreateLineName(lines[i]);
            auto it = special.find(name.toLower());
            if (name.isEmpty() || it == special.end())
                continue;
            QString def = lines[i].trimmed();
            if (def.endsWith(u','))
                def.chop(1);
            // The clause leaves out a collation that is the table's
            // default; the new table is made with the database's.
            const QVariantList &row = *rows.value(name.toLower());
            const QString head = MySqlQuoteName(name) + u' ' + row.value(2).toString();
            if (!row.value(6).isNull() && !def.contains(u" COLLATE "_s, Qt::CaseInsensitive) && def.startsWith(head))
                def.insert(head.size(), u" CHARACTER SET "_s + row.value(5).toString() + u" COLLATE "_s +
                                            row.value(6).toString());
            it->Definition = def;
        }
        out.SystemVersioned = out.SystemVersioned || text.contains(u"WITH SYSTEM VERSIONING"_s, Qt::CaseInsensitive);
        // MySQL wraps the clause in a versioned comment; MariaDB writes it bare.
        static const QRegularExpression partition(
            u"\\n\\s*(?:/\\*!\\d+\\s*)?(PARTITION BY[\\s\\S]*?)(?:\\s*\\*/)?\\s*$"_s);
        if (const QRegularExpressionMatch m = partition.match(text); m.hasMatch())
            out.Partitioning = m.captured(1);
        else if (partitioned)
            out.Unwritable << u"partitioned"_s;
    }
    // A column whose line was not found keeps an empty definition: it
    // cannot be given back.
    for (const QString &k : std::as_const(order))
        out.Columns << special.value(k);

    for (const QVariantList &k : s.keys.value(table)) {
        const QString ks = k.value(1).toString(), kt = k.value(2).toString(), kn = k.value(3).toString();
        if (ks == schema && kt == table)
            continue;
        if (out.Keys.isEmpty() || out.Keys.last().Schema != ks || out.Keys.last().Table != kt ||
            out.Keys.last().Name != kn)
            out.Keys.append({ks, kt, kn, {}, {}, k.value(6).toString(), k.value(7).toString()});
        out.Keys.last().Columns << k.value(4).toString();
        out.Keys.last().RefColumns << k.value(5).toString();
    }

    for (const QVariantList &tr : s.triggers.value(table))
        out.TriggerModes.insert(tr.value(1).toString(), tr.value(2).toString());

    const QString named = MySqlQuoteName(schema) + u'.' + MySqlQuoteName(table);
    for (const TkrMySqlReadingView &v : s.views)
        if (v.Text.contains(named, Qt::CaseInsensitive))
            out.Views << v;
    out.Read = true;
    return out;
}

QString MySqlReferringKeyCreate(const TkrMySqlReferringKey &k, const QString &schema, const QString &table)
{
    auto list = [](const QStringList &names) {
        QStringList q;
        for (const QString &n : names)
            q << MySqlQuoteName(n);
        return q.join(u", "_s);
    };
    return u"ALTER TABLE "_s + MySqlQuoteName(k.Schema) + u'.' + MySqlQuoteName(k.Table) +
           u" ADD CONSTRAINT "_s + MySqlQuoteName(k.Name) + u" FOREIGN KEY ("_s + list(k.Columns) +
           u") REFERENCES "_s + MySqlQuoteName(schema) + u'.' + MySqlQuoteName(table) + u" ("_s +
           list(k.RefColumns) + u") ON DELETE "_s + k.OnDelete + u" ON UPDATE "_s + k.OnUpdate;
}

QString MySqlReferringKeyDrop(const TkrMySqlReferringKey &k)
{
    return u"ALTER TABLE "_s + MySqlQuoteName(k.Schema) + u'.' + MySqlQuoteName(k.Table) + u" DROP FOREIGN KEY "_s +
           MySqlQuoteName(k.Name);
}

QStringList MySqlUnderSqlMode(const QStringList &statements, const QString &mode, const QString &terminator)
{
    // A mode the server gives holds letters, digits, underscores and commas
    // only: nothing else is sent inside the quotes.
    static const QRegularExpression plain(u"^[A-Za-z0-9_,]*$"_s);
    if (!plain.match(mode).hasMatch())
        return statements;
    return QStringList{u"SET @kr_sql_mode = @@SESSION.sql_mode"_s, terminator,
                       u"SET SESSION sql_mode = '"_s + mode + u'\'', terminator}
           << statements << u"SET SESSION sql_mode = @kr_sql_mode"_s << terminator;
}

namespace {

qint64 MySqlCount(TkrDbSession &session, const QString &sql)
{
    auto q = session.open(sql);
    return q && q->next() ? q->value(0).toLongLong() : -1;
}

} // namespace

qint64 MySqlRowsBreakingKey(TkrDbSession &session, const QString &table, const QStringList &parts, bool nullsBreak)
{
    if (parts.isEmpty())
        return 0;
    QStringList notNull, anyNull;
    for (const QString &p : parts) {
        notNull << p + u" IS NOT NULL"_s;
        anyNull << p + u" IS NULL"_s;
    }
    const qint64 repeated =
        MySqlCount(session, u"SELECT COALESCE(SUM(n), 0) FROM (SELECT COUNT(*) AS n FROM "_s + table + u" WHERE "_s +
                                notNull.join(u" AND "_s) + u" GROUP BY "_s + parts.join(u", "_s) +
                                u" HAVING COUNT(*) > 1) AS kr_repeated"_s);
    if (repeated < 0 || !nullsBreak)
        return repeated;
    const qint64 nulls =
        MySqlCount(session, u"SELECT COUNT(*) FROM "_s + table + u" WHERE "_s + anyNull.join(u" OR "_s));
    return nulls < 0 ? -1 : repeated + nulls;
}

qint64 MySqlRowsWithoutParent(TkrDbSession &session, const QString &child, const QStringList &childColumns,
                              const QString &parent, const QStringList &parentColumns)
{
    if (childColumns.isEmpty() || (!parent.isEmpty() && parentColumns.size() != childColumns.size()))
        return 0;
    QStringList notNull, match;
    for (qsizetype i = 0; i < childColumns.size(); ++i) {
        notNull << u"c."_s + MySqlQuoteName(childColumns[i]) + u" IS NOT NULL"_s;
        if (!parent.isEmpty())
            match << u"p."_s + MySqlQuoteName(parentColumns[i]) + u" = c."_s + MySqlQuoteName(childColumns[i]);
    }
    QString sql = u"SELECT COUNT(*) FROM "_s + child + u" AS c WHERE "_s + notNull.join(u" AND "_s);
    if (!parent.isEmpty())
        sql += u" AND NOT EXISTS (SELECT 1 FROM "_s + parent + u" AS p WHERE "_s + match.join(u" AND "_s) + u')';
    return MySqlCount(session, sql);
}

namespace {

enum class TMyValueKind { Text, Bytes, Number, Other };

TMyValueKind MyValueKind(const QString &type)
{
    static const QRegularExpression text(u"^(?:var)?char|text|^enum|^set"_s), bytes(u"binary|blob"_s),
        number(u"^(?:tiny|small|medium|big)?int|^decimal|^numeric|^float|^double|^real"_s);
    const QString t = type.toLower();
    if (bytes.match(t).hasMatch())
        return TMyValueKind::Bytes;
    if (number.match(t).hasMatch())
        return TMyValueKind::Number;
    return text.match(t).hasMatch() ? TMyValueKind::Text : TMyValueKind::Other;
}

} // namespace

QString MySqlValuesChange(TkrDbSession &session, const QString &schema, const QString &table,
                          const QString &column, const QString &source, const QString &definition)
{
    const QString probe = u"`krerano_value_probe`"_s;
    // The new column under its own name, so that the server's words name it.
    const QString v = MySqlQuoteName(column), o = MySqlQuoteName(column + u" (前)"_s);
    const QString drop = u"DROP TEMPORARY TABLE IF EXISTS "_s + probe;
    // A column without its own collation takes the table's, not the
    // database's: the probe takes it too.
    QString collation;
    if (auto q = session.open(u"select TABLE_COLLATION from information_schema.TABLES where TABLE_SCHEMA = ? "
                              u"and TABLE_NAME = ?"_s,
                              {schema, table});
        q && q->next())
        collation = q->value(0).toString();
    if (!session.execute(drop))
        return session.lastError().text;
    // An AUTO_INCREMENT column must be a key.
    const bool counter = definition.contains(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive);
    const QString create = u"CREATE TEMPORARY TABLE "_s + probe + u" ("_s + v + u' ' + definition +
                           (counter ? u", KEY ("_s + v + u')' : QString()) + u')' +
                           (collation.isEmpty() ? QString() : u" DEFAULT COLLATE = "_s + collation) +
                           u" SELECT "_s + source + u" AS "_s + o + u", "_s + source + u" AS "_s + v +
                           u" FROM "_s + MySqlQuoteName(schema) + u'.' + MySqlQuoteName(table);
    QString why;
    if (!session.execute(create)) {
        // A strict session refuses what the other would change.
        return session.lastError().text;
    }
    if (const QStringList said = krMyWarnings(session); !said.isEmpty()) {
        why = said.first();
        if (said.size() > 1)
            why += u" ほか %1 件"_s.arg(said.size() - 1);
    } else {
        // What no warning tells: a number given, a float's digits, spaces a
        // CHAR drops. Where either side is text, a value is the same only as
        // the same characters ('05' made 5 is not; a FLOAT's digits written
        // out are not), whatever the two character sets. Numbers compare as
        // exact decimals too: <=> compares them as doubles, where a BIGINT
        // or a long DECIMAL made DOUBLE looks unchanged.
        TMyValueKind nk = TMyValueKind::Other, ok = TMyValueKind::Other;
        if (auto q = session.open(u"SHOW COLUMNS FROM "_s + probe))
            while (q->next())
                (q->value(0).toString() == column ? nk : ok) = MyValueKind(q->value(1).toString());
        QString same = v + u" <=> "_s + o;
        if (nk == TMyValueKind::Bytes || ok == TMyValueKind::Bytes)
            same = u"CAST(%1 AS BINARY) <=> CAST(%2 AS BINARY)"_s.arg(v, o);
        else if (nk == TMyValueKind::Text || ok == TMyValueKind::Text)
            same =
                u"CAST(CONVERT(%1 USING utf8mb4) AS BINARY) <=> CAST(CONVERT(%2 USING utf8mb4) AS BINARY)"_s
                    .arg(v, o);
        else if (nk == TMyValueKind::Number && ok == TMyValueKind::Number)
            same += u" AND CAST(%1 AS DECIMAL(65,30)) <=> CAST(%2 AS DECIMAL(65,30)) AND "
                    u"CAST(%1 AS DECIMAL(65,0)) <=> CAST(%2 AS DECIMAL(65,0))"_s.arg(v, o);
        auto q = session.open(u"SELECT COUNT(*) FROM "_s + probe + u" WHERE NOT ("_s + same + u')');
        if (!q)
            why = session.lastError().text;
        else if (q->next() && q->value(0).toLongLong() > 0)
            why = u"%1 行の値が変わります"_s.arg(q->value(0).toLongLong());
    }
    session.execute(drop);
    return why;
}
