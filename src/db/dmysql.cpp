#include "db/dmysql.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/dberroradapt.h"
#include "db/mysqlkeyindex.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

const QString kMySqlTableTypes = u"'BASE TABLE', 'SYSTEM VERSIONED'"_s;

namespace {

// A text asked as the hex of its UTF-8 bytes, read back whole: the Qt
// driver drops a leading U+FEFF from every text it hands over.
QString RowUtf8Hex(const TkrCatalogueRow &row, int i)
{
    const QByteArray bytes = QByteArray::fromHex(RowText(row, i).toLatin1());
    return krUtf8Value(bytes.constData(), bytes.size());
}

// A scratch object of a question to the server, dropped whatever happens.
struct TMyDropOnLeave
{
    TkrDbSession &S;
    QString Sql;
    ~TMyDropOnLeave() { S.execute(Sql); }
};

// Column 3 is the table's collation, column 4 the database's. MariaDB's
// sequences come along (column 6 tells them apart): on a server with more
// tables than it keeps open, every pass over a schema opens each table again.
const QString kTablesSql =
    u"select t.TABLE_NAME, hex(convert(t.TABLE_COMMENT using utf8mb4)), t.ENGINE, t.TABLE_COLLATION, s.DEFAULT_COLLATION_NAME, "
    u"t.CREATE_OPTIONS, t.TABLE_TYPE "
    u"from information_schema.TABLES t join information_schema.SCHEMATA s on s.SCHEMA_NAME = t.TABLE_SCHEMA "
    u"where t.TABLE_SCHEMA = ? and t.TABLE_TYPE in ('SEQUENCE', "_s +
    kMySqlTableTypes + u')';

// Column 11 is what stands between the parentheses of the column type.
const QString kColumnsSql =
    u"select TABLE_NAME, COLUMN_NAME, DATA_TYPE, instr(COLUMN_TYPE, 'unsigned'), NUMERIC_PRECISION, "
    u"NUMERIC_SCALE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT, "
    u"hex(convert(COLUMN_COMMENT using utf8mb4)), COLUMN_TYPE, "
    u"replace(replace(replace(replace(COLUMN_TYPE, DATA_TYPE, ''), '(', ''), ')', ''), ' unsigned', ''), "
    u"COLUMN_KEY, EXTRA, COLLATION_NAME, GENERATION_EXPRESSION from information_schema.COLUMNS "
    u"where TABLE_SCHEMA = ? "
    u"order by TABLE_NAME, ORDINAL_POSITION"_s;

const QString kConstraintsSql =
    u"select TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE from information_schema.TABLE_CONSTRAINTS "
    u"where TABLE_SCHEMA = ? order by TABLE_NAME, CONSTRAINT_NAME"_s;

// Key and index columns in their order within the index.
const QString kStatisticsSql =
    u"select TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SUB_PART, INDEX_TYPE, COLLATION, "
    u"hex(convert(INDEX_COMMENT using utf8mb4)) "
    u"from information_schema.STATISTICS where TABLE_SCHEMA = ? order by TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"_s;

// MariaDB names a check per table (a column's check takes the column's
// name); MySQL names it per database and keeps the table elsewhere.
const QString kMariaChecksSql =
    u"select TABLE_NAME, CONSTRAINT_NAME, CHECK_CLAUSE from information_schema.CHECK_CONSTRAINTS "
    u"where CONSTRAINT_SCHEMA = ? order by TABLE_NAME, CONSTRAINT_NAME"_s;
const QString kMySqlChecksSql =
    u"select t.TABLE_NAME, c.CONSTRAINT_NAME, c.CHECK_CLAUSE from information_schema.TABLE_CONSTRAINTS t "
    u"join information_schema.CHECK_CONSTRAINTS c on c.CONSTRAINT_SCHEMA = t.CONSTRAINT_SCHEMA "
    u"and c.CONSTRAINT_NAME = t.CONSTRAINT_NAME where t.CONSTRAINT_TYPE = 'CHECK' and t.TABLE_SCHEMA = ? "
    u"order by t.TABLE_NAME, c.CONSTRAINT_NAME"_s;

const QString kTriggersSql =
    u"select EVENT_OBJECT_TABLE, TRIGGER_SCHEMA, TRIGGER_NAME from information_schema.TRIGGERS "
    u"where EVENT_OBJECT_SCHEMA = ? order by EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, "
    u"ACTION_ORDER"_s;

// The columns of each foreign key, in key order, and what they refer to:
// read once for the tables' own indexes and for the relations.
const QString kForeignKeyColumnsSql =
    u"select TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME, "
    u"REFERENCED_COLUMN_NAME from information_schema.KEY_COLUMN_USAGE "
    u"where TABLE_SCHEMA = ? and REFERENCED_TABLE_NAME is not null "
    u"order by TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION"_s;

// The rules of the keys, joined to their columns here: the server joins two
// of these views by comparing every row with every other.
const QString kReferentialRulesSql =
    u"select TABLE_NAME, CONSTRAINT_NAME, UPDATE_RULE, DELETE_RULE "
    u"from information_schema.REFERENTIAL_CONSTRAINTS where CONSTRAINT_SCHEMA = ?"_s;

QString RuleKey(const QString &table, const QString &key)
{
    return table + QChar(31) + key;
}

// MariaDB says how a view is run; MySQL keeps no such column.
const QString kViewsSql = u"select TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, SECURITY_TYPE, %1 "
                          u"from information_schema.VIEWS where TABLE_SCHEMA = ?"_s;

bool IsIntegerKind(const QString &t)
{
    static const QStringList kinds = {u"INT"_s, u"BIGINT"_s, u"SMALLINT"_s, u"TINYINT"_s, u"MEDIUMINT"_s};
    QString base = t;
    if (base.endsWith(u" UNSIGNED"_s))
        base.chop(9);
    return kinds.contains(base);
}

// Full-text and spatial keys index whole columns; their rows carry no prefix to keep.
bool IsWholeColumnKind(const QString &indexType)
{
    return indexType.compare(u"FULLTEXT"_s, Qt::CaseInsensitive) == 0 ||
           indexType.compare(u"SPATIAL"_s, Qt::CaseInsensitive) == 0;
}

TkrRIAction MySqlAction(const QString &rule, bool *known)
{
    return ActionFromCatalogue(rule,
                               {{u"CASCADE", raCascade},
                                {u"NO ACTION", raNone},
                                {u"SET NULL", raSetNull},
                                {u"RESTRICT", raRestrict}},
                               known);
}

} // namespace

QString MySqlQuoteName(const QString &name)
{
    QString q = name;
    q.replace(u'`', u"``"_s);
    return u'`' + q + u'`';
}

QString UnqualifyCreateName(const QString &text, const QString &keyword, const QString &schema)
{
    // The schema right after the keyword, back-quoted or bare, and its full stop.
    const QRegularExpression re(u"\\b"_s + keyword + u"\\s+("_s +
                                    QRegularExpression::escape(MySqlQuoteName(schema)) + u"|"_s +
                                    QRegularExpression::escape(schema) + u")\\s*\\.\\s*"_s,
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    QString out = text;
    out.remove(m.capturedStart(1), m.capturedEnd(0) - m.capturedStart(1));
    return out;
}

int LeadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t.at(n).isDigit())
        ++n;
    return n == 0 ? 0 : t.left(n).toInt();
}

TdmMySQL::TdmMySQL()
    : TkrDbModule(TkrCatalogueSlot::MySQL, u"MySQL"_s)
{
}

TdmMySQL::~TdmMySQL() = default;

void TdmMySQL::ClearCache()
{
    m_cache.clear();
    m_versionRead = false;
    m_tableNamesFold.reset();
}

QString TdmMySQL::HeldName(const QHash<QString, Row> &rows, std::optional<QHash<QString, QString>> &folded,
                           const QString &name)
{
    if (rows.contains(name))
        return name;
    if (!m_tableNamesFold) {
        auto q = Open(u"select @@lower_case_table_names"_s);
        m_tableNamesFold = q->next() && q->value(0).toInt() != 0;
    }
    if (!*m_tableNamesFold)
        return {};
    if (!folded) {
        folded.emplace();
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            folded->insert(it.key().toLower(), it.key());
    }
    return folded->value(name.toLower());
}

int TdmMySQL::GetDBVersion(int)
{
    auto q = Open(u"select version();"_s);
    const QString text = q->next() ? q->value(0).toString() : QString();
    m_mariaDB = IsMariaDBVersion(text);
    m_version = MySqlMajorVersion(text);
    m_keepsIndexOrder = MySqlKeepsIndexOrder(text);
    m_versionRead = true;
    return m_version;
}

bool TdmMySQL::KeepsIndexOrder()
{
    if (!m_versionRead)
        GetDBVersion(0);
    return m_keepsIndexOrder;
}

void TdmMySQL::SetSQL()
{
    if (!m_versionRead)
        GetDBVersion(0);
}

void TdmMySQL::GetUsers(QStringList &S)
{
    S.clear();
    auto q = Open(u"select SCHEMA_NAME from information_schema.SCHEMATA order by SCHEMA_NAME"_s);
    while (q->next())
        S << q->value(0).toString();
}

QList<TkrDbObjectRef> TdmMySQL::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    AppendObjects(out,
                  u"select TABLE_NAME, TABLE_COMMENT as obj_comment from information_schema.TABLES "
                  u"where TABLE_SCHEMA = ? and TABLE_TYPE in ("_s +
                      kMySqlTableTypes + u") order by TABLE_NAME"_s,
                  ASchema, TkrDbObjectRef::Table, false);
    AppendObjects(
        out, u"select TABLE_NAME from information_schema.VIEWS where TABLE_SCHEMA = ? order by TABLE_NAME"_s,
        ASchema, TkrDbObjectRef::View, false);
    AppendObjects(
        out,
        u"select ROUTINE_NAME, ROUTINE_TYPE, ROUTINE_COMMENT as obj_comment from information_schema.ROUTINES "
        u"where ROUTINE_SCHEMA = ? "
        u"order by ROUTINE_NAME"_s,
        ASchema, TkrDbObjectRef::Function, false, [](const TkrCatalogueRow &row) {
            return RowText(row, 1) == u"PROCEDURE" ? TkrDbObjectRef::Procedure : TkrDbObjectRef::Function;
        });
    return out;
}

TdmMySQL::SchemaCache &TdmMySQL::Cache(const QString &schema)
{
    return m_cache[schema];
}

const QHash<QString, TdmMySQL::Row> &TdmMySQL::Tables(const QString &schema)
{
    SchemaCache &c = Cache(schema);
    return ReadOnce(c.tables, [&] {
        QHash<QString, Row> tables;
        QHash<QString, Row> sequences;
        auto q = OpenWhole(kTablesSql, {schema});
        while (q->next()) {
            Row row = ReadCatalogueRow(*q);
            QHash<QString, Row> &into = RowText(row, 6) == u"SEQUENCE" ? sequences : tables;
            const QString name = RowText(row, 0);
            if (!into.contains(name))
                into.insert(name, std::move(row));
        }
        c.sequences.rows = std::move(sequences);
        c.sequences.read = true;
        return tables;
    });
}

const TdmMySQL::KeyColumns &TdmMySQL::ForeignKeyColumns(const QString &schema)
{
    return ReadOnce(Cache(schema).foreignKeyColumns, [&] {
        KeyColumns keys;
        auto q = OpenWhole(kForeignKeyColumnsSql, {schema});
        while (q->next()) {
            Row row = ReadCatalogueRow(*q);
            keys.byTable[RowText(row, 0)].append(row);
            keys.rows.append(std::move(row));
        }
        return keys;
    });
}

TkrEntityInstance *TdmMySQL::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                           const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    SetSQL();
    SchemaCache &c = Cache(ASchema);
    const auto &tables = Tables(ASchema);
    const auto found = tables.constFind(AName);
    if (found == tables.cend()) {
        // Asked in another case of a server that folds table names: read
        // as the server holds it.
        if (const QString held = HeldName(tables, c.foldedTables, AName); !held.isEmpty())
            return ReverseEntity(AModel, ASchema, held, ADBMapID, ADBNm);
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    }
    const Row &table = *found;
    const QString comment = RowUtf8Hex(table, 1);
    auto *E = NewReversedEntity(*AModel, ASchema, AName, comment, ADBMapID);
    TkrPartialObjectGuard guard(E);
    E->SetEngine(RowText(table, 2));
    // Columns keep a collation of their own; the table's default is not held.
    const QString schemaCollation = RowText(table, 4);
    const QString tableCollation = RowIsNull(table, 3) ? schemaCollation : RowText(table, 3);
    if (!RowIsNull(table, 3) && RowText(table, 3) != schemaCollation)
        PassOver(
            AName, u"照合順序 "_s + RowText(table, 3),
            u"テーブルの既定の文字セット・照合順序はモデルに保持できないため、データベースの既定になります。"_s);
    if (RowText(table, 6) == u"SYSTEM VERSIONED")
        PassOver(
            AName, u"WITH SYSTEM VERSIONING"_s,
            u"システムバージョン管理はモデルに保持できないため、モデルから作るテーブルには付きません。"_s);

    ReadOnce(c.columns, kColumnsSql, ASchema);
    ReadOnce(c.statistics, kStatisticsSql, ASchema);
    NoteUnusedSequences(ASchema);
    QStringList preSQL;
    // The prefix length of a text column, from the first index that has one;
    // other indexes keep theirs in their own text.
    QHash<QString, int> prefix;
    for (const Row &row : c.statistics.rows.value(AName))
        if (!RowIsNull(row, 4) && !IsWholeColumnKind(RowText(row, 5)) && !prefix.contains(RowText(row, 3)))
            prefix.insert(RowText(row, 3), RowText(row, 4).toInt());

    static const QStringList quotedDefaults = {u"CHAR"_s,     u"VARCHAR"_s,  u"TINYBLOB"_s,   u"TINYTEXT"_s,
                                               u"BLOB"_s,     u"TEXT"_s,     u"MEDIUMBLOB"_s, u"MEDIUMTEXT"_s,
                                               u"LONGBLOB"_s, u"LONGTEXT"_s, u"ENUM"_s,       u"SET"_s};
    static const QStringList timeKinds = {u"DATETIME"_s, u"TIMESTAMP"_s, u"TIME"_s, u"YEAR"_s};
    static const QStringList lengthInParentheses = {u"BINARY"_s, u"VARBINARY"_s, u"BIT"_s};
    for (const Row &row : c.columns.rows.value(AName)) {
        const QString column = RowText(row, 1);
        const QString colComment = RowUtf8Hex(row, 9);
        const QString width = RowText(row, 11).trimmed();
        const QString extra = RowText(row, 13);
        TkrAttribute *a = NewReversedAttribute(*AModel, E, column, colComment);
        QString type = RowText(row, 2).toUpper();
        if (row.value(3).toInt() != 0)
            type += u" UNSIGNED"_s;
        a->SetDataType(type);
        if (type == u"ENUM")
            a->SetRuleValue(RowText(row, 10).mid(4));
        else if (type == u"SET")
            a->SetRuleValue(RowText(row, 10).mid(3));
        int length = 0;
        int scale = 0;
        const TkrLengthType lt = AModel->TypeTable().FindLengthType(type);
        if (lt == ltOptional || lt == ltMandatory) {
            const bool hasPrec = !RowIsNull(row, 4);
            const bool hasScale = !RowIsNull(row, 5);
            const QString base = type.endsWith(u" UNSIGNED"_s) ? type.chopped(9) : type;
            const bool floating = base == u"FLOAT" || base == u"DOUBLE";
            if (type == u"CHAR" || type == u"VARCHAR") {
                length = RowText(row, 6).toInt();
            } else if (hasPrec && IsIntegerKind(type)) {
                // A zerofill width reads "11 zerofill": the digits count.
                length = LeadingNumber(width);
            } else if (hasPrec && floating) {
                // Declared without digits ("double unsigned zerofill"), the
                // server's default precision is no width of the column.
                if (LeadingNumber(width) > 0) {
                    length = RowText(row, 4).toInt();
                    scale = hasScale ? RowText(row, 5).toInt() : 0;
                }
            } else if (hasPrec) {
                length = RowText(row, 4).toInt();
                scale = hasScale ? RowText(row, 5).toInt() : 0;
            }
        }
        if (lengthInParentheses.contains(type)) {
            // Bytes or bits, as the column type states them.
            length = LeadingNumber(width);
            scale = 0;
        }
        if (IsMySQLPrefixType(type)) {
            length = prefix.value(column, 0);
            scale = 0;
        }
        a->SetNotNull(RowText(row, 7) != u"YES");
        if (!RowIsNull(row, 8) && !RowText(row, 8).isEmpty()) {
            const QString def = RowText(row, 8);
            if (m_mariaDB) {
                // MariaDB writes string defaults as quoted literals already,
                // and a NULL default as the word NULL.
                if (def != u"NULL")
                    a->SetDefaultValue(SequenceDefault(ASchema, AName, def, preSQL));
            } else {
                a->SetDefaultValue(quotedDefaults.contains(type) ? QuoteSQLStr(def) : def);
            }
        }
        if (extra.toUpper() == u"AUTO_INCREMENT")
            a->SetDefaultValue(u"AUTO_INCREMENT"_s);
        // The update rule follows the default in the column clause, where it is written back.
        static const QRegularExpression onUpdate(u"\\bon update (.+)$"_s, QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = onUpdate.match(extra); m.hasMatch())
            a->SetDefaultValue((a->DefaultValue().isEmpty() ? u"NULL"_s : a->DefaultValue()) + u" ON UPDATE "_s +
                               m.captured(1).trimmed());
        if (!RowIsNull(row, 15) && !RowText(row, 15).isEmpty())
            PassOver(AName + u'.' + column, u"生成列 "_s + RowText(row, 15),
                     u"生成列はモデルに保持できないため、通常の列として読み込みました。"_s);
        if (extra.contains(u"INVISIBLE"_s, Qt::CaseInsensitive))
            PassOver(AName + u'.' + column, u"INVISIBLE"_s,
                     u"不可視列はモデルに保持できないため、通常の列として読み込みました。"_s);
        // Without one the column would take its table's default in an ALTER
        // and the database's in the model's CREATE TABLE: held unless both
        // are its own.
        if (!RowIsNull(row, 14) && (RowText(row, 14) != schemaCollation || tableCollation != schemaCollation))
            a->SetCollate(RowText(row, 14));
        if (timeKinds.contains(type))
            length = LeadingNumber(width);
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetIsPrimaryKey(false);
    }
    Hook(u"entity-columns"_s);
    ReverseConstraints(AModel, E);
    ReverseChecks(E);
    ReverseTriggers(AModel, E, ADBMapID);
    if (!preSQL.isEmpty())
        E->SetPreSQL(preSQL.join(u"\r\n"_s));
    for (const QString &option : RowText(table, 5).split(u' ', Qt::SkipEmptyParts))
        if (option.compare(u"partitioned"_s, Qt::CaseInsensitive) != 0)
            Note(AName, u"テーブルオプション "_s + option + u" はモデルに持てないため、読みませんでした。"_s);
    if (RowText(table, 5).contains(u"partitioned"_s, Qt::CaseInsensitive))
        E->SetPostSQL(PartitionStatement(ASchema, AName));
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

namespace {

// nextval(`schema`.`name`) as MariaDB reports a default drawing on a sequence.
const QRegularExpression &SequenceCall()
{
    static const QRegularExpression re(u"\\bnextval\\(\\s*(?:`((?:[^`]|``)*)`\\s*\\.\\s*)?`((?:[^`]|``)*)`\\s*\\)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString TdmMySQL::SequenceDefault(const QString &schema, const QString &table, const QString &def,
                                  QStringList &preSQL)
{
    const QRegularExpressionMatch m = SequenceCall().match(def);
    if (!m.hasMatch() || (m.hasCaptured(1) && m.captured(1).replace(u"``"_s, u"`"_s) != schema))
        return def;
    const QString name = m.captured(2).replace(u"``"_s, u"`"_s);
    SchemaCache &c = Cache(schema);
    // The schema stays out: the script may run in another database.
    QString out = def;
    out.replace(m.capturedStart(0), m.capturedLength(0), u"nextval("_s + MySqlQuoteName(name) + u')');
    if (c.sequencesDone.contains(name))
        return out;
    bool missing = false;
    const QList<Row> rows = ShowCreate(u"SEQUENCE"_s, schema, name, &missing);
    if (missing || RowText(rows.first(), 1).isEmpty())
        return out;
    c.sequencesDone.insert(name);
    preSQL << RowText(rows.first(), 1) << GetTerminator(dtMySQL);
    Note(name, u"シーケンスはモデルに持てないため、CREATE SEQUENCE 文をテーブル "_s + table +
                   u" の前SQLに置きました。"_s);
    return out;
}

void TdmMySQL::NoteUnusedSequences(const QString &schema)
{
    SchemaCache &c = Cache(schema);
    if (!m_mariaDB || c.sequencesNoted)
        return;
    c.sequencesNoted = true;
    Tables(schema);
    const auto &sequences = c.sequences.rows;
    if (sequences.isEmpty())
        return;
    QSet<QString> used;
    for (const QList<Row> &columns : std::as_const(c.columns.rows))
        for (const Row &row : columns)
            if (const QRegularExpressionMatch m = SequenceCall().match(RowText(row, 8)); m.hasMatch())
                used.insert(m.captured(2).replace(u"``"_s, u"`"_s));
    QStringList names = sequences.keys();
    names.sort();
    for (const QString &name : std::as_const(names))
        if (!used.contains(name))
            PassOver(name, u"シーケンス"_s, u"モデルに持てないため、読みませんでした。"_s);
}

QString TdmMySQL::PartitionStatement(const QString &schema, const QString &table)
{
    bool missing = false;
    const QList<Row> rows = ShowCreate(u"TABLE"_s, schema, table, &missing);
    const QString text = missing ? QString() : RowText(rows.first(), 1);
    // MySQL wraps the clause in a versioned comment; MariaDB writes it bare.
    static const QRegularExpression clause(u"\\n\\s*(?:/\\*!\\d+\\s*)?(PARTITION BY[\\s\\S]*?)(?:\\s*\\*/)?\\s*$"_s);
    const QRegularExpressionMatch m = clause.match(text);
    if (!m.hasMatch()) {
        PassOver(table, u"パーティション分割"_s, u"定義を読めなかったため、通常のテーブルとして読みました。"_s);
        return {};
    }
    Note(table, u"パーティション分割はモデルに持てないため、ALTER TABLE 文をテーブルの後SQLに置きました。"_s);
    return u"ALTER TABLE "_s + MySqlQuoteName(table) + u' ' + m.captured(1) + u"\r\n"_s + GetTerminator(dtMySQL);
}

namespace {

// Whether an index's rows (those of kStatisticsSql, in column order) are
// those of the index the server makes for a foreign key of those columns:
// whole columns, ascending.
bool MySqlMadeForKey(const QList<const QVariantList *> &rows, const QStringList &keyColumns)
{
    QStringList columns;
    for (const QVariantList *row : rows) {
        if (!RowIsNull(*row, 4) || RowText(*row, 6) == u"D" || IsWholeColumnKind(RowText(*row, 5)))
            return false;
        columns << RowText(*row, 3);
    }
    return !columns.isEmpty() && columns == keyColumns;
}

} // namespace

QList<TkrMySqlKeyTable> MySqlKeyTables(TkrDbSession &session, const QList<std::pair<QString, QString>> &tables,
                                       bool keys)
{
    QList<TkrMySqlKeyTable> out(tables.size());
    // Each table asked by its own schema and name, so that the server opens
    // that table alone; the answers come back by the table's place.
    auto ask = [&](qsizetype from, qsizetype to, const QString &head, const QString &order, auto &&take) {
        QStringList parts;
        TkrDbParams params;
        for (qsizetype i = from; i < to; ++i) {
            parts << u"select "_s + QString::number(i) + u", "_s + head + u" TABLE_SCHEMA = ? and TABLE_NAME = ?"_s;
            params.add(tables[i].first);
            params.add(tables[i].second);
        }
        auto q = session.open(parts.join(u" union all "_s) + u" order by "_s + order, params);
        if (!q)
            return false;
        while (q->next()) {
            TkrCatalogueRow row = ReadCatalogueRow(*q);
            const qsizetype at = row.takeFirst().toLongLong();
            if (at >= from && at < to)
                take(out[at], std::move(row));
        }
        return true;
    };
    constexpr qsizetype kBatch = 500;
    for (qsizetype from = 0; from < tables.size(); from += kBatch) {
        const qsizetype to = std::min(tables.size(), from + kBatch);
        bool read = ask(from, to,
                        u"TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SUB_PART, INDEX_TYPE, COLLATION, "
                        u"SEQ_IN_INDEX from information_schema.STATISTICS where"_s,
                        u"1, 3, 9"_s, [](TkrMySqlKeyTable &t, TkrCatalogueRow &&row) {
                            row.removeLast();
                            t.Indexes << row;
                        });
        if (read && keys)
            read = ask(from, to,
                       u"CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION from information_schema.KEY_COLUMN_USAGE "
                       u"where REFERENCED_TABLE_NAME is not null and"_s,
                       u"1, 2, 4"_s, [](TkrMySqlKeyTable &t, TkrCatalogueRow &&row) {
                           t.KeyColumns[RowText(row, 0).toLower()] << RowText(row, 1);
                       });
        for (qsizetype i = from; i < to; ++i)
            out[i].Read = read;
    }
    return out;
}

bool MySqlHasKeyIndex(const TkrMySqlKeyTable &table, const QString &key)
{
    QList<const QVariantList *> rows;
    for (const QVariantList &row : table.Indexes)
        if (RowText(row, 1).compare(key, Qt::CaseInsensitive) == 0)
            rows << &row;
    return !rows.isEmpty() && rows.first()->value(2).toInt() == 1 &&
           MySqlMadeForKey(rows, table.KeyColumns.value(key.toLower()));
}

QList<std::pair<QString, QStringList>> MySqlKeyIndexesFor(const TkrMySqlKeyTable &table, const QStringList &columns,
                                                         const QString &key)
{
    const QList<QVariantList> &rows = table.Indexes;
    QStringList wanted;
    for (const QString &c : columns)
        wanted << c.toUpper();
    QList<std::pair<QString, QStringList>> out;
    for (qsizetype i = 0; i < rows.size();) {
        const QString index = RowText(rows[i], 1);
        QList<const QVariantList *> of;
        QStringList names, upper;
        for (; i < rows.size() && RowText(rows[i], 1) == index; ++i) {
            of << &rows[i];
            names << RowText(rows[i], 3);
            upper << names.last().toUpper();
        }
        if (of.first()->value(2).toInt() == 1 && index.compare(key, Qt::CaseInsensitive) != 0 &&
            MySqlMadeForKey(of, names) && upper == wanted)
            out.append({index, names});
    }
    return out;
}

void TdmMySQL::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity)
{
    SchemaCache &c = Cache(AEntity->Schema());
    ReadOnce(c.constraints, kConstraintsSql, AEntity->Schema());
    ReadOnce(c.statistics, kStatisticsSql, AEntity->Schema());
    // Index name -> its rows, in the order of their columns.
    QHash<QString, QList<const Row *>> byIndex;
    QStringList nonUnique;
    const QList<Row> statistics = c.statistics.rows.value(AEntity->PhysicalName());
    for (const Row &row : statistics) {
        const QString index = RowText(row, 1);
        if (!byIndex.contains(index)) {
            if (row.value(2).toInt() == 1)
                nonUnique << index;
            // The model holds no comment of an index or key: named, as it is
            // neither compared nor written.
            if (const QString comment = RowUtf8Hex(row, 7); !comment.isEmpty())
                PassOver(AEntity->PhysicalName(), u"インデックス "_s + index + u" の COMMENT "_s + QuoteSQLStr(comment),
                         u"インデックスのコメントはモデルに保持できないため、比較されず、モデルから作るインデックスには付きません。"_s);
        }
        byIndex[index].append(&row);
    }
    auto addColumns = [&](TkrIndex *x, const QString &index) {
        const QList<const Row *> rows = byIndex.value(index);
        const QString kind = rows.isEmpty() ? QString() : RowText(*rows.first(), 5).toUpper();
        // A column list the plain writer cannot give back (another prefix,
        // a descending column, a full-text or spatial key) is kept as the
        // index's own text.
        QStringList parts;
        bool ownText = IsWholeColumnKind(kind);
        for (const Row *row : rows) {
            const QString column = RowText(*row, 3);
            TkrAttribute *a = AEntity->Attributes().FindPName(column, true);
            const bool descending = RowText(*row, 6) == u"D";
            if (a != nullptr) {
                x->Columns().Add(a);
                x->IsDescending() << (descending ? u"1"_s : u"0"_s);
            }
            QString part = MySqlQuoteName(column);
            if (!RowIsNull(*row, 4) && !IsWholeColumnKind(kind)) {
                const int length = RowText(*row, 4).toInt();
                part += u'(' + QString::number(length) + u')';
                ownText = ownText || a == nullptr || !IsMySQLPrefixType(a->DataType()) || a->DataLength() != length;
            }
            if (descending) {
                part += u" DESC"_s;
                ownText = true;
            }
            parts << part;
        }
        if (ownText) {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition((IsWholeColumnKind(kind) ? kind + u' ' : QString()) + parts.join(u", "_s));
        }
    };
    QList<Row> constraints = c.constraints.rows.value(AEntity->PhysicalName());
    bool keysListed = false;
    for (const Row &row : std::as_const(constraints))
        keysListed = keysListed || RowText(row, 2) == u"PRIMARY KEY" || RowText(row, 2) == u"UNIQUE";
    // An account that may only read gets no rows from the constraints view;
    // the keys are the unique indexes, which it can read.
    if (!keysListed)
        for (const Row &row : statistics)
            if (row.value(2).toInt() == 0 && (constraints.isEmpty() || RowText(constraints.last(), 1) != RowText(row, 1)))
                constraints << Row{AEntity->PhysicalName(), RowText(row, 1),
                                   RowText(row, 1) == u"PRIMARY" ? u"PRIMARY KEY"_s : u"UNIQUE"_s};
    for (const Row &row : std::as_const(constraints)) {
        const QString name = RowText(row, 1);
        const QString type = RowText(row, 2);
        if (type == u"PRIMARY KEY") {
            TkrIndex *pk = AEntity->PrimaryKey();
            pk->SetName(name);
            pk->SetPhysicalName(name);
            pk->Columns().Clear();
            pk->IsDescending().clear();
            addColumns(pk, name);
            AEntity->RefreshPrimaryKey();
        } else if (type == u"UNIQUE") {
            auto *x = new TkrIndex(AEntity, AModel->MaxID());
            x->SetName(name);
            x->SetPhysicalName(name);
            x->SetIndexType(itUniqueC);
            x->IsDescending().clear();
            addColumns(x, name);
        }
    }
    // The index the server made for a foreign key (named and ordered like
    // it) is made again when the key is: read, it would come back as an
    // index of the DDL's own.
    QHash<QString, QStringList> keyColumns;
    for (const Row &row : ForeignKeyColumns(AEntity->Schema()).byTable.value(AEntity->PhysicalName()))
        keyColumns[RowText(row, 1)] << RowText(row, 2);
    for (const QString &index : std::as_const(nonUnique)) {
        if (const auto key = keyColumns.constFind(index);
            key != keyColumns.cend() && MySqlMadeForKey(byIndex.value(index), *key))
            continue;
        auto *x = new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(index);
        x->SetPhysicalName(index);
        x->SetIndexType(itNonUnique);
        x->IsDescending().clear();
        addColumns(x, index);
    }
}

void TdmMySQL::ReverseChecks(TkrEntityInstance *AEntity)
{
    SchemaCache &c = Cache(AEntity->Schema());
    const auto &checks = ReadOnce(c.checks, [&] {
        QHash<QString, QList<Row>> rows;
        // Servers before the checks were kept (MySQL 8.0.16, MariaDB 10.2)
        // have no such view: they have no checks either.
        auto q = TryOpen(m_mariaDB ? kMariaChecksSql : kMySqlChecksSql, {AEntity->Schema()});
        while (q && q->next()) {
            const Row row = ReadCatalogueRow(*q);
            rows[RowText(row, 0)].append(row);
        }
        return rows;
    });
    for (const Row &row : checks.value(AEntity->PhysicalName()))
        AEntity->Rules().Add(RowText(row, 1), RowText(row, 2), false);
}

QList<TdmMySQL::Row> TdmMySQL::ShowCreate(const QString &what, const QString &schema, const QString &name,
                                          bool *missing)
{
    TkrDbSession &session = RequireSession();
    *missing = false;
    auto q = TryOpen(u"SHOW CREATE "_s + what + u' ' + MySqlQuoteName(schema) + u'.' + MySqlQuoteName(name));
    if (!q) {
        // 1305: no such routine; 1360: no such trigger.
        const QString code = session.lastError().nativeCode;
        if (code == u"1305" || code == u"1360") {
            *missing = true;
            return {};
        }
        RaiseSessionError();
    }
    QList<Row> rows;
    while (q->next())
        rows << ReadCatalogueRow(*q);
    *missing = rows.isEmpty();
    return rows;
}

// The catalogue shows an account the triggers of the tables it has the
// TRIGGER right on, and the routines it made, or all where it may read
// mysql.proc; the others are left out without a word.
TdmMySQL::SchemaCache &TdmMySQL::Rights(const QString &schema)
{
    SchemaCache &c = Cache(schema);
    if (c.rightsRead)
        return c;
    c.rightsRead = true;
    auto q = TryOpen(
        u"select 'u', PRIVILEGE_TYPE, '' from information_schema.USER_PRIVILEGES "
        u"where PRIVILEGE_TYPE in ('TRIGGER', 'SELECT') "
        u"union all select 's', PRIVILEGE_TYPE, TABLE_SCHEMA from information_schema.SCHEMA_PRIVILEGES "
        u"where (PRIVILEGE_TYPE = 'TRIGGER' and ? like TABLE_SCHEMA) or "
        u"(PRIVILEGE_TYPE = 'SELECT' and 'mysql' like TABLE_SCHEMA) "
        u"union all select 't', PRIVILEGE_TYPE, TABLE_NAME from information_schema.TABLE_PRIVILEGES "
        u"where (PRIVILEGE_TYPE = 'TRIGGER' and TABLE_SCHEMA = ?) or "
        u"(PRIVILEGE_TYPE = 'SELECT' and TABLE_SCHEMA = 'mysql' and TABLE_NAME = 'proc')"_s,
        {schema, schema});
    if (!q) {
        // Nothing to go by: nothing is said to be missing.
        c.allTriggers = c.routines = true;
        return c;
    }
    while (q->next()) {
        const QString where = q->value(0).toString();
        const bool trigger = q->value(1).toString().compare(u"TRIGGER"_s, Qt::CaseInsensitive) == 0;
        if (trigger && where == u"t"_s)
            c.triggerTables.insert(q->value(2).toString());
        else if (trigger)
            c.allTriggers = true;
        else
            c.routines = true;
    }
    return c;
}

void TdmMySQL::NoteUnread()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (!Rights(it.key()).routines)
            PassOver(it.key(), u"ストアドルーチン"_s,
                     u"接続したアカウントには mysql.proc を読む権限 (SELECT) がないため、"
                     u"ほかのアカウントが作ったストアドルーチンは一覧に出ず、読めません。"_s);
}

void TdmMySQL::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    SchemaCache &c = Rights(AEntity->Schema());
    if (!c.allTriggers && !c.triggerTables.contains(AEntity->PhysicalName()))
        PassOver(AEntity->PhysicalName(), u"トリガー"_s,
                 u"接続したアカウントにはこのテーブルのトリガーの権限 (TRIGGER) がないため、トリガーを読めません。"_s);
    for (const Row &row :
         ReadOnce(c.triggers, kTriggersSql, AEntity->Schema()).value(AEntity->PhysicalName())) {
        const QString schema = RowText(row, 1);
        const QString name = RowText(row, 2);
        bool missing = false;
        const QList<Row> rows = ShowCreate(u"TRIGGER"_s, schema, name, &missing);
        QStringList lines;
        for (const Row &r : rows)
            lines << RowText(r, 2);
        // A trigger without its text is never written as one.
        if (lines.join(QString()).trimmed().isEmpty()) {
            PassOver(AEntity->PhysicalName(), u"トリガー "_s + name, u"定義を読めないため、読みませんでした。"_s);
            continue;
        }
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->SetName(name);
        t->Setschema(schema);
        t->SetDBMappingID(ADBMapID);
        // Written back unqualified: the copy goes to the database the script runs in.
        t->SetDDL({UnqualifyCreateName(lines.join(u"\r\n"_s), u"TRIGGER"_s, schema)});
    }
}

QString TdmMySQL::ViewTextOfRow(const Row &row, const QString &schema, const QString &name)
{
    QString text = RowText(row, 1);
    if (const qsizetype at = text.indexOf(u"select"_s); at > 0)
        text = text.mid(at);
    // The server names the view's own schema before every table; the view
    // keeps its quoting, but not the name of the database it was read from.
    text.replace(MySqlQuoteName(schema) + u'.', QString());
    // How the view is run, the rights it runs with and its check option are
    // no part of its query: with any, the text is the whole statement,
    // written back as it stands.
    const QString security = RowText(row, 3).toUpper();
    const QString check = RowText(row, 2).toUpper();
    const QString algorithm = RowText(row, 4).toUpper();
    const bool invoker = security == u"INVOKER";
    const bool checked = !check.isEmpty() && check != u"NONE";
    const bool run = !algorithm.isEmpty() && algorithm != u"UNDEFINED";
    if (invoker || checked || run)
        text = u"CREATE "_s + (run ? u"ALGORITHM="_s + algorithm + u' ' : QString()) +
               (invoker ? u"SQL SECURITY INVOKER "_s : QString()) + u"VIEW "_s + MySqlQuoteName(name) +
               u" AS "_s + text + (checked ? u" WITH "_s + check + u" CHECK OPTION"_s : QString());
    return text;
}

QString TdmMySQL::ServerViewText(const QString &ASchema, const QString &AText)
{
    static int made = 0;
    const QString scratch = u"kr_view_form_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++made);
    const QString target = MySqlQuoteName(ASchema) + u'.' + MySqlQuoteName(scratch);
    QString body = DDLStatementText(AText, u";"_s);
    // The connection runs several statements sent at once: a text that
    // would end the CREATE VIEW is not sent (a comparison changes nothing).
    if (HoldsStatementEnd(body, dtMySQL))
        throw EkrDBError(u"ビューのSQLに文の区切りがあるため、サーバーに問い合わせません。"_s);
    if (StartsWithCreateView(body)) {
        // The statement as written, its view's name swapped for the scratch one.
        static const QRegularExpression head(
            uR"(^(\s*CREATE\b[\s\S]*?\bVIEW\s+)((?:`(?:[^`]|``)*`|[\w$]+)(?:\s*\.\s*(?:`(?:[^`]|``)*`|[\w$]+))?))"_s,
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = head.match(body);
        if (!m.hasMatch())
            throw EkrDBError(u"ビューの名前を読めません。"_s);
        body.replace(m.capturedStart(2), m.capturedLength(2), target);
    } else {
        body = u"CREATE VIEW "_s + target + u" AS "_s + body;
    }
    TkrDbSession &session = RequireSession();
    if (!session.execute(body))
        RaiseSessionError();
    const TMyDropOnLeave drop{session, u"DROP VIEW IF EXISTS "_s + target};
    SetSQL();
    auto q = Open(u"select TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, SECURITY_TYPE, %1 "
                  u"from information_schema.VIEWS where TABLE_SCHEMA = ? and TABLE_NAME = ?"_s.arg(
                      m_mariaDB ? u"ALGORITHM"_s : u"''"_s),
                  {ASchema, scratch});
    if (!q->next())
        throw EkrDBError(ViewNotFoundText(ASchema, scratch));
    return ViewTextOfRow(ReadCatalogueRow(*q), ASchema, scratch);
}

bool TdmMySQL::GeneratedColumnIs(const QString &ASchema, const QString &ATable, const QString &AColumn,
                                 const QString &AType)
{
    // The connection runs several statements sent at once: a text that
    // would end the ALTER TABLE is not sent (a comparison changes nothing).
    if (HoldsStatementEnd(AType, dtMySQL))
        throw EkrDBError(u"データタイプに文の区切りがあるため、サーバーに問い合わせません。"_s);
    QString server;
    {
        auto q = Open(u"select COLUMN_TYPE, GENERATION_EXPRESSION, EXTRA from information_schema.COLUMNS "
                      u"where TABLE_SCHEMA = ? and TABLE_NAME = ? and COLUMN_NAME = ?"_s,
                      {ASchema, ATable, AColumn});
        if (!q->next() || q->value(1).isNull() || q->value(1).toString().isEmpty())
            return false;
        const QString extra = q->value(2).toString().toUpper();
        server = q->value(0).toString() + u" AS ("_s + q->value(1).toString() + u") "_s +
                 (extra.contains(u"STORED"_s) ? u"STORED"_s : u"VIRTUAL"_s) +
                 (extra.contains(u"INVISIBLE"_s) ? u" INVISIBLE"_s : QString());
    }
    static int made = 0;
    const QString scratch = MySqlQuoteName(ASchema) + u'.' +
                            MySqlQuoteName(u"kr_column_form_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++made));
    const QString serverName = u"kr form (server)"_s, modelName = u"kr form (model)"_s;
    TkrDbSession &session = RequireSession();
    if (!session.execute(u"CREATE TEMPORARY TABLE "_s + scratch + u" LIKE "_s + MySqlQuoteName(ASchema) + u'.' +
                         MySqlQuoteName(ATable)))
        RaiseSessionError();
    const TMyDropOnLeave drop{session, u"DROP TEMPORARY TABLE IF EXISTS "_s + scratch};
    // Both under names of their own, so that the copy's columns stand for
    // the ones the expressions name.
    if (!session.execute(u"ALTER TABLE "_s + scratch + u" ADD "_s + MySqlQuoteName(serverName) + u' ' + server +
                         u", ADD "_s + MySqlQuoteName(modelName) + u' ' + AType))
        RaiseSessionError();
    auto q = Open(u"SHOW CREATE TABLE "_s + scratch);
    if (!q->next())
        return false;
    QString serverForm, modelForm;
    const QString serverHead = MySqlQuoteName(serverName) + u' ', modelHead = MySqlQuoteName(modelName) + u' ';
    for (const QString &line : q->value(1).toString().split(u'\n')) {
        const QString l = line.trimmed();
        if (l.startsWith(serverHead))
            serverForm = l.mid(serverHead.size());
        else if (l.startsWith(modelHead))
            modelForm = l.mid(modelHead.size());
    }
    if (serverForm.endsWith(u','))
        serverForm.chop(1);
    if (modelForm.endsWith(u','))
        modelForm.chop(1);
    return !serverForm.isEmpty() && serverForm == modelForm;
}

TkrViewInstance *TdmMySQL::ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                       qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    const auto &views = ReadOnce(c.views, kViewsSql.arg(m_mariaDB ? u"ALGORITHM"_s : u"''"_s), ASchema);
    const auto it = views.constFind(AName);
    if (it == views.constEnd()) {
        if (const QString held = HeldName(views, c.foldedViews, AName); !held.isEmpty())
            return ReverseView(AModel, ASchema, held, ADBMapID, ADBNm);
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    }
    // The server gives the text only to the view's definer and to an account
    // with the SHOW VIEW right: a view without it is never made.
    if (RowText(*it, 1).trimmed().isEmpty())
        throw EkrDBError(u"ビュー %1 の定義を読めません (接続したアカウントに SHOW VIEW の権限がありません)。"
                         u"ビューを作りませんでした。"_s.arg(AName));
    // Views carry no comment here; the name is not taken for one.
    auto *V = NewReversedView(*AModel, ASchema, AName, QString(), ADBMapID);
    TkrPartialObjectGuard guard(V);
    if (ASchema == AModel->DBOption.UserName)
        V->SetSchema(QString());
    V->SetDDL(ViewTextOfRow(*it, ASchema, AName));
    for (const Row &row : ReadOnce(c.columns, kColumnsSql, ASchema).value(AName))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 9));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

void TdmMySQL::ReverseRelation(TkrModelInstance *AModel)
{
    // The foreign keys of the schemas the model's tables come from, schema by
    // schema in the server's order of their names.
    QStringList schemas = EntitySchemas(*AModel);
    if (schemas.size() > 1) {
        TkrDbParams params;
        const QString marks = BindList(schemas, params);
        auto q = Open(u"select SCHEMA_NAME from information_schema.SCHEMATA where SCHEMA_NAME in ("_s + marks +
                          u") order by SCHEMA_NAME"_s,
                      params);
        schemas.clear();
        while (q->next())
            schemas << q->value(0).toString();
    }
    QList<TkrForeignKeyRow> keys;
    for (const QString &schema : std::as_const(schemas)) {
        const KeyColumns &columns = ForeignKeyColumns(schema);
        if (columns.rows.isEmpty())
            continue;
        const auto &rules = ReadOnce(Cache(schema).referentialRules, [&] {
            QHash<QString, Row> byKey;
            auto q = OpenWhole(kReferentialRulesSql, {schema});
            while (q->next()) {
                Row row = ReadCatalogueRow(*q);
                byKey.insert(RuleKey(RowText(row, 0), RowText(row, 1)), std::move(row));
            }
            return byKey;
        });
        // An account that may only read gets no rows from the rules' view:
        // the child table's own text holds them.
        QHash<QString, Row> readRules;
        QSet<QString> textsRead;
        for (const Row &row : columns.rows) {
            auto rule = rules.constFind(RuleKey(RowText(row, 0), RowText(row, 1)));
            if (rule == rules.cend()) {
                if (!textsRead.contains(RowText(row, 0))) {
                    textsRead.insert(RowText(row, 0));
                    ReadRulesFromCreate(schema, RowText(row, 0), readRules);
                }
                rule = readRules.constFind(RuleKey(RowText(row, 0), RowText(row, 1)));
                if (rule == readRules.cend()) {
                    const QString key = RowText(row, 0) + u'.' + RowText(row, 1);
                    if (!textsRead.contains(key)) {
                        textsRead.insert(key);
                        PassOver(RowText(row, 0), u"外部キー "_s + RowText(row, 1),
                                 u"規則を読めなかったため、リレーションシップを作りませんでした。"_s);
                    }
                    continue;
                }
            }
            const Row pair = {schema,         RowText(row, 0), RowText(row, 1),
                              rule->value(3), RowText(row, 3), RowText(row, 4),
                              rule->value(2), RowText(row, 2), RowText(row, 5)};
            AddForeignKeyPair(keys, pair, 7, 8, [](const Row &r, TkrForeignKeyRow &fk) {
                fk.remove = MySqlAction(RowText(r, 3), &fk.hasDelete);
                fk.parentSchema = RowText(r, 4);
                fk.parentTable = RowText(r, 5);
                fk.update = MySqlAction(RowText(r, 6), &fk.hasUpdate);
            });
        }
    }
    ApplyForeignKeyRows(*AModel, keys);
}

void TdmMySQL::ReadRulesFromCreate(const QString &schema, const QString &table, QHash<QString, Row> &rules)
{
    bool missing = false;
    QList<Row> rows;
    try {
        rows = ShowCreate(u"TABLE"_s, schema, table, &missing);
    } catch (const EkrError &) {
        return; // said by the caller, key by key
    }
    if (missing || rows.isEmpty())
        return;
    static const QRegularExpression key(
        u"CONSTRAINT\\s+`((?:[^`]|``)*)`\\s+FOREIGN KEY\\s*\\([^)]*\\)\\s*REFERENCES\\s+[^(]*\\([^)]*\\)([^\\n]*)"_s);
    static const QRegularExpression onDelete(u"ON DELETE (CASCADE|SET NULL|NO ACTION|RESTRICT|SET DEFAULT)"_s);
    static const QRegularExpression onUpdate(u"ON UPDATE (CASCADE|SET NULL|NO ACTION|RESTRICT|SET DEFAULT)"_s);
    for (auto it = key.globalMatch(RowText(rows.first(), 1)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).replace(u"``"_s, u"`"_s);
        const QString tail = m.captured(2);
        // A rule the text leaves out is the server's default.
        const QRegularExpressionMatch d = onDelete.match(tail), u = onUpdate.match(tail);
        rules.insert(RuleKey(table, name), Row{table, name, u.hasMatch() ? u.captured(1) : u"RESTRICT"_s,
                                               d.hasMatch() ? d.captured(1) : u"RESTRICT"_s});
    }
}

TkrSource *TdmMySQL::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                   int AType, qint64 ADBMapID, qint64)
{
    const bool procedure = AType == kObjTypeProcedure;
    const QString keyword = procedure ? u"PROCEDURE"_s : u"FUNCTION"_s;
    bool missing = false;
    const QList<Row> rows = ShowCreate(keyword, ASchema, AName, &missing);
    if (missing)
        throw EkrDBError(SourceNotFoundText(AName));
    QString text;
    for (const Row &row : rows) {
        QString part = RowText(row, 2);
        if (part.endsWith(u'\n'))
            part.chop(1);
        text += part + u"\r\n"_s;
    }
    // The server shows the body only to its definer and to an account that may read mysql.proc.
    if (text.trimmed().isEmpty())
        throw EkrDBError(u"ストアドルーチン %1 の定義を読めません (接続したアカウントは作成者でなく、mysql.proc も読めません)。"_s
                             .arg(AName));
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetSType(procedure ? stProc : stFunc);
    S->SetDDL({UnqualifyCreateName(text, keyword, ASchema)});
    return S;
}
