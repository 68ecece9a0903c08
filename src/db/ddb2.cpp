/*
 * Reads a DB2 catalogue into the model and holds the DB2 text helpers for connection strings,
 * REORG commands, view bodies and routine headers. Each Reverse method takes its rows from a cache
 * that is filled by one question per kind, per schema for tables, views and routines and once for
 * all buffer pools and tablespaces, and then builds model objects from the rows of the wanted
 * name. ReverseEntity creates the columns first, because constraints and indexes are attached by
 * finding those columns by name. ReverseRelation runs on the tables already in the model and uses
 * the same cached key columns. ClearCache drops everything kept, so the next read asks the server
 * again.
 */
#include "db/ddb2.h"

#include <QRegularExpression>
#include <QSet>

#include "common/krutils.h"
#include "db/catalogrows.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The readers below take values by column position, so a column added in the middle of one of
// these questions shifts every RowText and RowInt index that follows it. Column 0 is the name the
// rows are looked up by.
const QString kTablesSql = u"SELECT NAME, REMARKS, TBSPACE, INDEX_TBSPACE, LONG_TBSPACE "
                           u"FROM SYSIBM.SYSTABLES WHERE CREATOR = ?"_s;

// Two catalogue views are joined because each gives a part: COLUMNS the precision, scale,
// character length, nullability and default, SYSCOLUMNS the type name and the remarks. The ordinal
// order matters, since attributes are created in the order of the rows. ReverseView uses the same
// rows for the columns of a view.
const QString kColumnsSql =
    u"SELECT V.TABLE_NAME, V.COLUMN_NAME, T.TYPENAME, V.NUMERIC_PRECISION, V.NUMERIC_SCALE, "
    u"V.CHARACTER_MAXIMUM_LENGTH, V.IS_NULLABLE, V.COLUMN_DEFAULT, T.REMARKS "
    u"FROM SYSIBM.COLUMNS V INNER JOIN SYSIBM.SYSCOLUMNS T ON V.TABLE_SCHEMA = T.TBCREATOR "
    u"AND V.TABLE_NAME = T.TBNAME AND V.COLUMN_NAME = T.NAME "
    u"WHERE V.TABLE_SCHEMA = ? ORDER BY V.TABLE_NAME, V.ORDINAL_POSITION"_s;

// The outer join keeps the constraints without a check text, such as primary and unique keys; an
// inner join would lose them.
const QString kConstraintsSql =
    u"SELECT K.TBNAME, K.NAME, K.CONSTRAINTYP, C.TEXT FROM SYSIBM.SYSTABCONST K "
    u"LEFT OUTER JOIN SYSIBM.SYSCHECKS C ON K.NAME = C.NAME AND K.TBNAME = C.TBNAME "
    u"AND K.TBCREATOR = C.TBCREATOR WHERE K.TBCREATOR = ? ORDER BY K.TBNAME, K.NAME"_s;

// COLSEQ orders the columns inside a key. ReverseConstraints and ReverseRelation append them as
// they come, so without it a composite key could get its columns in the wrong order.
const QString kKeyColumnsSql = u"SELECT TBNAME, CONSTNAME, COLNAME FROM SYSIBM.SYSKEYCOLUSE "
                               u"WHERE TBCREATOR = ? ORDER BY TBNAME, CONSTNAME, COLSEQ"_s;

// Column 3 names the constraint an index backs: such an index is that
// constraint's, whatever name the server gave it.
const QString kIndexesSql =
    u"SELECT I.TBNAME, I.NAME, I.UNIQUERULE, (SELECT MIN(D.CONSTNAME) FROM SYSCAT.CONSTDEP D "
    u"WHERE D.BTYPE = 'I' AND D.BSCHEMA = I.CREATOR AND D.BNAME = I.NAME AND D.TABSCHEMA = I.TBCREATOR "
    u"AND D.TABNAME = I.TBNAME), I.CREATOR FROM SYSIBM.SYSINDEXES I "
    u"WHERE I.TBCREATOR = ? AND I.UNIQUERULE <> 'P' ORDER BY I.TBNAME, I.NAME"_s;

// The index's own schema: an index may live in another schema than its table.
const QString kIndexColumnsSql =
    u"SELECT I.TBNAME, U.INDSCHEMA, U.INDNAME, U.COLNAME FROM SYSIBM.SYSINDEXCOLUSE U "
    u"INNER JOIN SYSIBM.SYSINDEXES I ON I.CREATOR = U.INDSCHEMA AND I.NAME = U.INDNAME "
    u"WHERE I.TBCREATOR = ? ORDER BY I.TBNAME, U.INDSCHEMA, U.INDNAME, U.COLSEQ"_s;

// Ordered by creation time within a table, which is also the order in which DB2 fires triggers of
// the same event; the name only settles ties.
const QString kTriggersSql = u"SELECT TABNAME, TRIGSCHEMA, TRIGNAME, TEXT FROM SYSCAT.TRIGGERS "
                             u"WHERE TABSCHEMA = ? ORDER BY TABNAME, CREATE_TIME, TRIGNAME"_s;

const QString kViewsSql = u"SELECT V.NAME, T.REMARKS, V.TEXT FROM SYSIBM.SYSVIEWS V "
                          u"INNER JOIN SYSIBM.SYSTABLES T ON T.CREATOR = V.CREATOR AND T.NAME = V.NAME "
                          u"WHERE V.CREATOR = ? ORDER BY V.NAME, V.SEQNO"_s;

// Column 1 spells the routine type out so that ReverseSource can compare it with its own kind
// word. An overloaded name returns several rows, and SPECIFICNAME gives them a fixed order.
const QString kRoutinesSql =
    u"SELECT ROUTINENAME, TRIM(CASE ROUTINETYPE WHEN 'F' THEN 'FUNCTION' WHEN 'P' THEN 'PROCEDURE' "
    u"ELSE '' END), TEXT FROM SYSCAT.ROUTINES WHERE TRIM(ROUTINESCHEMA) = ? ORDER BY ROUTINENAME, "
    u"SPECIFICNAME"_s;

// PAGESIZE is turned from bytes into kilobytes, so 4096 becomes 4. The pages outside the block
// area are computed here: 1000 pages with 200 block pages leave 800.
const QString kBufferPoolsSql =
    u"SELECT BPNAME, NPAGES, PAGESIZE / 1024 PAGESIZE, NUMBLOCKPAGES, NPAGES - NUMBLOCKPAGES UNBLOCKPAGES, "
    u"BLOCKSIZE FROM SYSIBM.SYSBUFFERPOOLS"_s;

// The outer join keeps a tablespace whose buffer pool is not found; its column 4 is then null.
// StorageObjects and ReverseTBS both take the pool name from that column.
const QString kTableSpacesSql =
    u"SELECT S.TBSPACE, CASE S.DATATYPE WHEN 'A' THEN 'REGULAR' WHEN 'L' THEN 'LARGE' "
    u"WHEN 'T' THEN 'SYSTEM TEMPORARY' WHEN 'U' THEN 'USER TEMPORARY' ELSE NULL END DATATYPE, "
    u"S.EXTENTSIZE, S.PREFETCHSIZE, B.BPNAME FROM SYSIBM.SYSTABLESPACES S "
    u"LEFT OUTER JOIN SYSIBM.SYSBUFFERPOOLS B ON S.BUFFERPOOLID = B.BUFFERPOOLID"_s;

// Maps the rule letters of SYSRELS to the model's actions. ReverseRelation passes hasDelete or
// hasUpdate of the key as known.
TkrRIAction Db2Action(const QString &rule, bool *known)
{
    return ActionFromCatalogue(
        rule, {{u"C", raCascade}, {u"A", raNone}, {u"N", raSetNull}, {u"R", raRestrict}}, known);
}

// The quoted and bare identifiers of a dotted name at the start of S; the
// rest of S (what follows the name) is left alone.
QStringList LeadingIdentifiers(const QString &S)
{
    // One entry per name part, folded as DB2 does it: a bare part goes to upper case, a quoted one
    // keeps its case and loses its quotes. For sales."My""Tab" INPLACE the result is SALES and
    // My"Tab, and INPLACE is not looked at.
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = S.size();
    auto skipBlanks = [&] {
        while (i < n && S.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString part;
        if (S.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (S.at(i) == u'"') {
                    // A doubled quote inside a quoted name stands for one quote character and does
                    // not end the name.
                    if (i + 1 < n && S.at(i + 1) == u'"') {
                        part += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += S.at(i++);
            }
        } else {
            // A semicolon ends a bare part too, so the terminator of a statement does not become
            // part of the name. Text that starts with a semicolon or a dot gives an empty part,
            // which Db2ReorgCommand checks for.
            while (i < n && !S.at(i).isSpace() && S.at(i) != u'.' && S.at(i) != u'"' && S.at(i) != u';')
                part += S.at(i++);
            part = part.toUpper();
        }
        parts << part;
        skipBlanks();
        // Only a dot, with or without blanks around it, carries on to another part; anything else
        // ends the name.
        if (i < n && S.at(i) == u'.') {
            ++i;
            skipBlanks();
            continue;
        }
        break;
    }
    return parts;
}

// Makes a delimited identifier: the name is wrapped in double quotes and each quote inside it is
// doubled, so a"b becomes "a""b". The case is kept, so a name has to arrive in the form the
// catalogue holds.
QString Db2Quote(const QString &name)
{
    QString q = name;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

} // namespace

// Braces let an ODBC value hold semicolons, equals signs and blanks without ending the attribute.
// A closing brace inside is doubled, so a}b becomes {a}}b}.
QString OdbcQuoteValue(const QString &value)
{
    QString q = value;
    q.replace(u'}', u"}}"_s);
    return u'{' + q + u'}';
}

// Accepts either a data source name or a ready connection string and tells them apart by the
// equals sign. SAMPLE with user db;1 and no password becomes DSN={SAMPLE};UID={db;1}, while a text
// such as DATABASE=X; is kept and only extended.
QString Db2OdbcConnectString(const QString &database, const QString &user, const QString &password)
{
    QString s = database.trimmed();
    if (!s.contains(u'='))
        s = u"DSN="_s + OdbcQuoteValue(s);
    // The attributes below bring their own leading semicolon, so trailing ones are taken off to
    // avoid an empty attribute between them.
    while (s.endsWith(u';'))
        s.chop(1);
    // An empty user or password is left out altogether rather than sent as an empty value.
    if (!user.isEmpty())
        s += u";UID="_s + OdbcQuoteValue(user);
    if (!password.isEmpty())
        s += u";PWD="_s + OdbcQuoteValue(password);
    return s;
}

// Builds the command from the leading name of S alone, so sales.orders; gives REORG TABLE
// "SALES"."ORDERS". Returns an empty string when S does not start with a name, which ExecReorgCmd
// takes as nothing to do.
QString Db2ReorgCommand(const QString &S)
{
    const QStringList parts = LeadingIdentifiers(S);
    if (parts.isEmpty() || parts.last().isEmpty())
        return {};
    QString name = Db2Quote(parts.last());
    // Of a longer dotted name only the last two parts count, the schema and the table. With no
    // schema, or an empty one, the table name goes out unqualified.
    if (parts.size() > 1 && !parts.at(parts.size() - 2).isEmpty())
        name = Db2Quote(parts.at(parts.size() - 2)) + u'.' + name;
    return u"REORG TABLE "_s + name;
}

int Db2MajorVersion(const QString &serviceLevel)
{
    bool ok = false;
    const int v = serviceLevel.mid(5).section(u'.', 0, 0).toInt(&ok);
    return ok ? v : 99;
}

// Returns what follows the header, so CREATE VIEW "S"."V" ("A)") AS WITH ... gives the text from
// WITH on. The column list is matched with its quoted names as units, which keeps a parenthesis
// inside a name from closing the list.
QString Db2ViewBody(const QString &text)
{
    // The header is taken apart by its tokens, so that a view name holding
    // SELECT or a body that starts with WITH is not cut in the wrong place.
    static const QString ident = u"(?:\"(?:[^\"]|\"\")*\"|[^\\s.\"(]+)"_s;
    static const QRegularExpression header(
        u"^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?VIEW\\s+"_s + ident + u"(?:\\s*\\.\\s*"_s + ident +
            u")?\\s*(?:\\((?:\"(?:[^\"]|\"\")*\"|[^)\"])*\\)\\s*)?AS\\b\\s*"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = header.match(text);
    if (m.hasMatch())
        return text.mid(m.capturedEnd());
    // For text whose header does not match, the body starts at the first upper-case SELECT; text
    // without one is returned whole.
    const qsizetype at = text.indexOf(u"SELECT"_s);
    return at < 0 ? text : text.mid(at);
}

// Puts the schema in front of the routine's name in its header, so that the stored DDL names its
// schema: CREATE PROCEDURE P1 with schema SALES becomes CREATE PROCEDURE SALES.P1. Only the first
// PROCEDURE or FUNCTION followed by a name is looked at.
QString Db2QualifyRoutine(const QString &text, const QString &schema, const QString &name)
{
    static const QString ident = u"(?:\"(?:[^\"]|\"\")*\"|[A-Za-z_@#$][\\w@#$]*)"_s;
    static const QRegularExpression header(u"\\b(?:PROCEDURE|FUNCTION)\\s+("_s + ident + u")(\\s*\\.)?"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = header.match(text);
    // Group 2 is the dot after the first identifier. When it is there the name is qualified
    // already, and a second schema would break the statement.
    if (!m.hasMatch() || m.capturedLength(2) > 0)
        return text;
    const QString found = m.captured(1);
    // A quoted name must equal the catalogue's exactly, since its case counts; a bare one is
    // compared without case because DB2 folds it. On a mismatch the text stays as it was, as the
    // match may not be the routine's own header.
    const bool same =
        found.startsWith(u'"') ? found == Db2Quote(name) : found.compare(name, Qt::CaseInsensitive) == 0;
    if (!same)
        return text;
    // A schema made of upper-case letters, digits and _ @ # $, not starting with a digit, means
    // the same without quotes and stays bare. One such as My Schema has to be quoted.
    static const QRegularExpression plain(u"^[A-Z_@#$][A-Z0-9_@#$]*$"_s);
    const QString q = plain.match(schema).hasMatch() ? schema : Db2Quote(schema);
    QString out = text;
    out.insert(m.capturedStart(1), q + u'.');
    return out;
}

Tdmdb2::Tdmdb2()
    : TkrDbModule(TkrCatalogueSlot::DB2, u"DB2"_s)
{
}

Tdmdb2::~Tdmdb2() = default;

// Buffer pools and tablespaces belong to no schema, so they are kept beside m_cache and reset
// separately. References handed out by Cache, KeyColumns and ReadOnce must not be used after this
// call.
void Tdmdb2::ClearCache()
{
    m_cache.clear();
    m_bufferPools = {};
    m_tableSpaces = {};
}

// Packs the database, user and password into one ODBC connection string and passes it on as the
// database of a QODBC session. An already opened session goes through unchanged to the base
// class's Connect.
void Tdmdb2::ConnectODBC(const TkrDbConnectParams &params, std::unique_ptr<TkrDbSession> opened)
{
    TkrDbConnectParams p = params;
    p.driver = u"QODBC"_s;
    p.database = Db2OdbcConnectString(params.database, params.user, params.password);
    // The driver manager would put these in again without quoting.
    p.user.clear();
    p.password.clear();
    // Set before Connect, because ConnectedText takes the name for the status line from here. The
    // database in p now holds the whole connection string, password included, and is not fit to be
    // shown.
    m_database = params.database;
    Connect(p, std::move(opened));
}

QString Tdmdb2::ConnectedText(const TkrDbConnectParams &) const
{
    return u"%1 に接続"_s.arg(m_database.trimmed());
}

// REORG TABLE is a DB2 command and not an SQL statement, so it cannot go through ExecSQL;
// SYSPROC.ADMIN_CMD runs it on the server. Text without a table name does nothing and raises
// nothing, while a failed call raises the session's error.
void Tdmdb2::ExecReorgCmd(const QString &S)
{
    const QString cmd = Db2ReorgCommand(S);
    if (cmd.isEmpty())
        return;
    TkrDbSession &session = RequireSession();
    if (!session.callProcedure(u"SYSPROC.ADMIN_CMD"_s, {cmd}))
        RaiseSessionError();
}

// The FixedVer argument is ignored and the server is asked. No row back is treated like an
// unreadable level and gives 99.
int Tdmdb2::GetDBVersion(int)
{
    auto q = Open(u"SELECT T.SERVICE_LEVEL FROM TABLE(ENV_GET_INST_INFO()) AS T"_s);
    return Db2MajorVersion(q->next() ? q->value(0).toString() : QString());
}

// Replaces the contents of S. Schemas defined by SYSIBM, the system's own, are left out.
void Tdmdb2::GetUsers(QStringList &S)
{
    S.clear();
    auto q = Open(u"SELECT TRIM(NAME) FROM SYSIBM.SYSSCHEMATA WHERE DEFINER <> 'SYSIBM'"_s);
    while (q->next())
        S << q->value(0).toString().trimmed();
}

QList<TkrDbObjectRef> Tdmdb2::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    // Tables and views carry their remarks; routines are listed without.
    AppendObjects(out,
                  u"SELECT NAME, REMARKS AS OBJ_COMMENT FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'T' "
                  u"ORDER BY NAME"_s,
                  ASchema, TkrDbObjectRef::Table, false);
    AppendObjects(out,
                  u"SELECT NAME, REMARKS AS OBJ_COMMENT FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'V' "
                  u"ORDER BY NAME"_s,
                  ASchema, TkrDbObjectRef::View, false);
    // DISTINCT lists an overloaded routine once, matching ReverseSource, which collects all rows
    // of a name and kind. A procedure and a function of the same name still give two entries, as
    // the type is part of the row.
    AppendObjects(out,
                  u"SELECT DISTINCT ROUTINENAME, ROUTINETYPE FROM SYSCAT.ROUTINES WHERE ROUTINESCHEMA = ? "
                  u"AND ROUTINETYPE IN ('P', 'F') ORDER BY ROUTINENAME"_s,
                  ASchema, TkrDbObjectRef::Function, false, [](const TkrCatalogueRow &row) {
                      return RowText(row, 1) == u"P" ? TkrDbObjectRef::Procedure : TkrDbObjectRef::Function;
                  });
    return out;
}

// Makes an empty entry for a schema on first use; its kinds are read one by one when ReadOnce asks
// for them.
Tdmdb2::SchemaCache &Tdmdb2::Cache(const QString &schema)
{
    return m_cache[schema];
}

// The key columns of one table, covering all its constraints; callers pick theirs by the name in
// column 1. A table without keys gets the static empty list, so the returned reference is valid in
// that case too.
const QList<Tdmdb2::Row> &Tdmdb2::KeyColumns(const QString &schema, const QString &table)
{
    SchemaCache &c = Cache(schema);
    const auto &keyColumns = ReadOnce(c.keyColumns, kKeyColumnsSql, schema);
    static const QList<Row> none;
    const auto it = keyColumns.constFind(table);
    return it == keyColumns.constEnd() ? none : *it;
}

// For the questions that take no schema. When a name comes back more than once, the first row is
// kept.
QHash<QString, Tdmdb2::Row> Tdmdb2::ReadAllByName(const QString &sql)
{
    QHash<QString, Row> rows;
    auto q = Open(sql);
    while (q->next()) {
        Row row = ReadCatalogueRow(*q);
        const QString name = RowText(row, 0);
        if (!rows.contains(name))
            rows.insert(name, std::move(row));
    }
    return rows;
}

// TableRow raises EkrDBError for an unknown table before anything is made in the model. From then
// on the guard watches the half-read table, since later questions can still raise, until
// KeepReversedEntity lets it stay.
TkrEntityInstance *Tdmdb2::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                         const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    const Row &table = TableRow(c.tables, kTablesSql, ASchema, AName);
    auto *E = NewReversedEntity(*AModel, ASchema, AName, RowText(table, 1), ADBMapID);
    TkrPartialObjectGuard guard(E);
    E->Storage().SetDB2TableSpace(RowText(table, 2));
    E->Storage().SetDB2IndexSpace(RowText(table, 3));
    E->Storage().SetDB2LargeSpace(RowText(table, 4));

    ReadOnce(c.columns, kColumnsSql, ASchema);
    static const QStringList textKinds = {u"BLOB"_s,    u"CHARACTER"_s, u"CLOB"_s,      u"DBCLOB"_s,
                                          u"GRAPHIC"_s, u"VARCHAR"_s,   u"VARGRAPHIC"_s};
    for (const Row &row : c.columns.rows.value(AName)) {
        TkrAttribute *a = NewReversedAttribute(*AModel, E, RowText(row, 1), RowText(row, 8));
        const QString type = RowText(row, 2);
        a->SetDataType(type);
        int length = 0;
        int scale = 0;
        const TkrLengthType lt = AModel->TypeTable().FindLengthType(type);
        // Length and scale are set only for types the model's type table gives a length; the
        // others keep 0 even if the catalogue reports a precision. VARCHAR(50) takes 50 from the
        // character length, DECIMAL(10,2) takes 10 and 2 from precision and scale, and a null
        // scale counts as 0.
        if (lt == ltOptional || lt == ltMandatory) {
            if (textKinds.contains(type)) {
                length = int(RowInt(row, 5));
            } else if (!RowIsNull(row, 3)) {
                length = int(RowInt(row, 3));
                scale = RowIsNull(row, 4) ? 0 : int(RowInt(row, 4));
            }
        }
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetNotNull(RowText(row, 6).toUpper() != u"YES");
        const QString def = RowText(row, 7);
        // A default of the bare word NULL says the same as no default, so the model gets an empty
        // one.
        a->SetDefaultValue(def == u"NULL" ? QString() : def);
        // No column is a key yet; ReverseConstraints fills the primary key afterwards.
        a->SetIsPrimaryKey(false);
    }
    Hook(u"entity-columns"_s);
    // Constraints and triggers are looked up by the entity's physical name, so both must be read
    // while it is still the catalogue's name. KeepReversedEntity may change it, and it also
    // guesses a key when none was found, so it has to come last.
    ReverseConstraints(AModel, E);
    ReverseTriggers(AModel, E, ADBMapID);
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

// Fills the primary key, unique constraints, check rules and indexes of a table whose attributes
// exist already. Constraints go first, because the names they leave in keyNames decide which
// indexes are skipped.
void Tdmdb2::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity)
{
    const QString schema = AEntity->Schema();
    const QString table = AEntity->PhysicalName();
    SchemaCache &c = Cache(schema);
    ReadOnce(c.constraints, kConstraintsSql, schema);
    // Constraint name -> its columns, in key order.
    QHash<QString, QStringList> keyCols;
    for (const Row &row : KeyColumns(schema, table))
        keyCols[RowText(row, 1)] << RowText(row, 2);
    // Adds one ascending mark per column actually found, which keeps IsDescending and Columns the
    // same length. A column name with no attribute in the table is passed over in both.
    auto addColumns = [AEntity](TkrIndex *x, const QStringList &columns) {
        for (const QString &col : columns) {
            if (TkrAttribute *a = AEntity->Attributes().FindPName(col, true)) {
                x->Columns().Add(a);
                x->IsDescending() << u"0"_s;
            }
        }
    };
    QSet<QString> keyNames; // primary and unique constraints, as the catalogue holds them
    for (const Row &row : c.constraints.rows.value(table)) {
        const QString name = RowText(row, 1);
        const QString kind = RowText(row, 2);
        if (kind == u"P") {
            // The table has its primary key object from the start, so that one is renamed and
            // emptied instead of a new one being made.
            TkrIndex *pk = AEntity->PrimaryKey();
            pk->SetName(name);
            pk->SetPhysicalName(name);
            pk->Columns().Clear();
            pk->IsDescending().clear();
            addColumns(pk, keyCols.value(name));
            AEntity->RefreshPrimaryKey();
            keyNames.insert(name);
        } else if (kind == u"U") {
            auto *x = new TkrIndex(AEntity, AModel->MaxID());
            x->SetName(name);
            x->SetPhysicalName(name);
            x->SetIndexType(itUniqueC);
            x->IsDescending().clear();
            addColumns(x, keyCols.value(name));
            keyNames.insert(name);
        } else if (kind == u"K") {
            const QString text = RowText(row, 3);
            if (!text.toUpper().contains(u"IS NOT NULL"_s))
                AEntity->Rules().Add(name, text, false);
        }
    }

    ReadOnce(c.indexes, kIndexesSql, schema);
    ReadOnce(c.indexColumns, kIndexColumnsSql, schema);
    // Index schema and name -> its columns, in key order.
    QHash<QString, QStringList> indexCols;
    // An index is identified by schema and name together. The zero character between them keeps
    // pairs apart that would otherwise join to the same text, such as A with BC and AB with C.
    for (const Row &row : c.indexColumns.rows.value(table))
        indexCols[RowText(row, 1) + QChar(0) + RowText(row, 2)] << RowText(row, 3);
    for (const Row &row : c.indexes.rows.value(table)) {
        const QString name = RowText(row, 1);
        // An index that backs a constraint is in the model already as that constraint. The name
        // test catches an index named like its constraint, and column 3 catches one to which the
        // server gave another name.
        if (keyNames.contains(name) || !RowText(row, 3).isEmpty())
            continue;
        auto *x = new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(name);
        x->SetPhysicalName(name);
        x->IsDescending().clear();
        // Unique indexes become itUniqueK, apart from the itUniqueC of unique constraints above.
        // Indexes of primary keys were left out by the question itself.
        x->SetIndexType(RowText(row, 2) == u"U" ? itUniqueK : itNonUnique);
        addColumns(x, indexCols.value(RowText(row, 4) + QChar(0) + name));
    }
}

// The trigger keeps its own schema from the catalogue, which may differ from that of its table.
void Tdmdb2::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    SchemaCache &c = Cache(AEntity->Schema());
    for (const Row &row :
         ReadOnce(c.triggers, kTriggersSql, AEntity->Schema()).value(AEntity->PhysicalName())) {
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->SetName(RowText(row, 2));
        t->Setschema(RowText(row, 1));
        t->SetDBMappingID(ADBMapID);
        t->SetDDL({RowText(row, 3)});
    }
}

// Raises EkrDBError for an unknown view before the model is touched. The view's DDL is stored
// without its CREATE VIEW header, and its columns come from the same cached rows that tables use.
TkrViewInstance *Tdmdb2::ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    const auto &views = ReadOnce(c.views, kViewsSql, ASchema);
    const auto it = views.constFind(AName);
    if (it == views.constEnd())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    auto *V = NewReversedView(*AModel, ASchema, AName, RowText(*it, 1), ADBMapID);
    TkrPartialObjectGuard guard(V);
    V->SetDDL(Db2ViewBody(RowText(*it, 2)));
    for (const Row &row : ReadOnce(c.columns, kColumnsSql, ASchema).value(AName))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 8));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

// Reads the foreign keys of the model's tables with one question over all their schemas, then
// hands them to ApplyForeignKeyRows. With no tables in the model nothing is asked and an empty
// list is passed on.
void Tdmdb2::ReverseRelation(TkrModelInstance *AModel)
{
    // Only the schemas the model's tables come from.
    QStringList schemas;
    QSet<QString> seen;
    for (TkrEntityInstance *e : AModel->Entities())
        if (!seen.contains(e->Schema())) {
            seen.insert(e->Schema());
            schemas << e->Schema();
        }
    QList<TkrForeignKeyRow> rows;
    if (!schemas.isEmpty()) {
        TkrDbParams params;
        QStringList marks;
        for (const QString &s : std::as_const(schemas)) {
            params.add(s);
            marks << u"?"_s;
        }
        // The rows are copied out and the question is closed at the end of the block, before
        // columnsOf may open further ones through KeyColumns.
        QList<Row> rels;
        {
            auto q =
                Open(u"SELECT CREATOR, TBNAME, RELNAME, DELETERULE, REFTBCREATOR, REFTBNAME, REFKEYNAME, "
                     u"UPDATERULE FROM SYSIBM.SYSRELS WHERE CREATOR IN ("_s +
                         marks.join(u", "_s) + u") ORDER BY CREATOR, TBNAME, RELNAME"_s,
                     params);
            while (q->next())
                rels << ReadCatalogueRow(*q);
        }
        auto columnsOf = [this](const QString &schema, const QString &table, const QString &constraint) {
            QStringList out;
            for (const Row &r : KeyColumns(schema, table))
                if (RowText(r, 1) == constraint)
                    out << RowText(r, 2);
            return out;
        };
        for (const Row &row : std::as_const(rels)) {
            TkrForeignKeyRow fk;
            fk.childSchema = RowText(row, 0);
            fk.childTable = RowText(row, 1);
            fk.name = RowText(row, 2);
            fk.remove = Db2Action(RowText(row, 3), &fk.hasDelete);
            fk.parentSchema = RowText(row, 4);
            fk.parentTable = RowText(row, 5);
            fk.update = Db2Action(RowText(row, 7), &fk.hasUpdate);
            fk.childColumns = columnsOf(fk.childSchema, fk.childTable, fk.name);
            // The referenced key's columns, so that the key is found by its columns.
            if (seen.contains(fk.parentSchema))
                fk.parentColumns = columnsOf(fk.parentSchema, fk.parentTable, RowText(row, 6));
            rows << fk;
        }
    }
    ApplyForeignKeyRows(*AModel, rows);
}

// An overloaded name has a row for each routine; the texts of the wanted kind are joined into one
// source in the order of the question. The OID is not used for DB2. A name that exists only as the
// other kind counts as not found and raises EkrDBError.
TkrSource *Tdmdb2::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 int AType, qint64 ADBMapID, qint64)
{
    const bool procedure = AType == kObjTypeProcedure;
    const QString kind = procedure ? u"PROCEDURE"_s : u"FUNCTION"_s;
    SchemaCache &c = Cache(ASchema);
    ReadOnce(c.routines, kRoutinesSql, ASchema);
    QString text;
    bool found = false;
    for (const Row &row : c.routines.rows.value(AName)) {
        if (RowText(row, 1) != kind)
            continue;
        found = true;
        QString part = RowText(row, 2);
        if (part.endsWith(u'\n'))
            part.chop(1);
        text += part + u"\r\n"_s;
    }
    if (!found)
        throw EkrDBError(SourceNotFoundText(AName));
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetSType(procedure ? stProc : stFunc);
    S->SetDDL({Db2QualifyRoutine(text, ASchema, AName)});
    return S;
}

// All buffer pools are read on the first call and served from m_bufferPools afterwards. An unknown
// name raises EkrDBError before an object is made.
TkrDB2BufferPool *Tdmdb2::ReverseDB2BufferPool(TkrModelInstance *AModel, const QString &AName)
{
    const auto &bufferPools = ReadOnce(m_bufferPools, [&] { return ReadAllByName(kBufferPoolsSql); });
    const auto it = bufferPools.constFind(AName);
    if (it == bufferPools.constEnd())
        throw EkrDBError(u"バッファプール情報の取得に失敗しました。( %1 )"_s.arg(AName));
    auto *B = new TkrDB2BufferPool(AModel, AModel->MaxID());
    B->SetName(RowText(*it, 0));
    B->SetSize(int(RowInt(*it, 1)));
    B->SetPageSize(int(RowInt(*it, 2)));
    B->SetBlockPages(int(RowInt(*it, 3)));
    B->SetUnBlockPages(int(RowInt(*it, 4)));
    B->SetBlockSize(int(RowInt(*it, 5)));
    return B;
}

// Works like ReverseDB2BufferPool. The buffer pool is stored by name only, which is why
// StorageObjects lists the pools ahead of the tablespaces.
TkrTableSpace *Tdmdb2::ReverseTBS(TkrModelInstance *AModel, const QString &AName)
{
    const auto &tableSpaces = ReadOnce(m_tableSpaces, [&] { return ReadAllByName(kTableSpacesSql); });
    const auto it = tableSpaces.constFind(AName);
    if (it == tableSpaces.constEnd())
        throw EkrDBError(u"表領域情報の取得に失敗しました。( %1 )"_s.arg(AName));
    auto *T = new TkrTableSpace(AModel, AModel->MaxID());
    T->SetName(AName);
    T->SetDB2SpaceType(RowText(*it, 1));
    T->SetDB2ExtentSize(int(RowInt(*it, 2)));
    T->SetDB2PreFetchSize(int(RowInt(*it, 3)));
    T->SetDB2BufferPool(RowText(*it, 4));
    return T;
}

// Collects the data, index and large tablespaces named by the model's tables, each name once and
// only if the model lacks it. Tables using TS1 and TS2, both on pool BP1, give BP1, TS1, TS2. An
// empty list comes back without a question when no tablespace is missing.
QList<TkrDbObjectRef> Tdmdb2::StorageObjects(const TkrModelInstance &AModel)
{
    QStringList spaces;
    QSet<QString> seen;
    for (const TkrEntityInstance *e : AModel.Entities()) {
        const TkrStorage &st = e->Storage();
        for (const QString &name : {st.DB2TableSpace(), st.DB2IndexSpace(), st.DB2LargeSpace()})
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                if (AModel.TableSpaces().FindName(name) == nullptr)
                    spaces << name;
            }
    }
    QList<TkrDbObjectRef> out;
    if (spaces.isEmpty())
        return out;
    // The pools the tablespaces use come first: a tablespace names its pool.
    ReadOnce(m_tableSpaces, [&] { return ReadAllByName(kTableSpacesSql); });
    QSet<QString> pools;
    for (const QString &space : std::as_const(spaces)) {
        const QString pool = RowText(m_tableSpaces.rows.value(space), 4);
        // A pool shared by several tablespaces is listed once, and one the model already has is
        // not listed.
        if (!pool.isEmpty() && !pools.contains(pool) && AModel.DB2BufferPools().FindName(pool) == nullptr) {
            pools.insert(pool);
            out << TkrDbObjectRef{TkrDbObjectRef::BufferPool, QString(), pool, 0};
        }
    }
    for (const QString &space : std::as_const(spaces))
        out << TkrDbObjectRef{TkrDbObjectRef::TableSpace, QString(), space, 0};
    return out;
}

QString Tdmdb2::AliveProbeSQL() const
{
    // DB2 has no SELECT without FROM.
    return u"SELECT 1 FROM SYSIBM.SYSDUMMY1"_s;
}

// The first call makes the module and registers it in the DB2 slot.
Tdmdb2 &dmDB2()
{
    return ProgramModule<Tdmdb2>(TkrCatalogueSlot::DB2);
}

QString Tdmdb2::MigSchemasSQL() const
{
    return u"SELECT SCHEMANAME FROM SYSCAT.SCHEMATA ORDER BY SCHEMANAME"_s;
}

// TYPE 'T' limits the list to ordinary tables; views and aliases are in SYSCAT.TABLES as well.
QString Tdmdb2::MigTablesSQL() const
{
    return u"SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = ? AND TYPE = 'T' ORDER BY TABNAME"_s;
}
