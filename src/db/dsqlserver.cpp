/*
 * Reads the catalogue of a SQL Server or Azure database into the model: tables with their columns,
 * keys, checks, indexes and triggers, and also views, programs, foreign keys and file groups.
 * ConnectODBC opens the session and finds out whether it is Azure. SetSQL must follow, because it
 * picks the questions for the server's version and edition, and RequireSQL stops a reader that
 * comes before it. Most readers look up one object by name in rows kept per schema, and ClearCache
 * drops these rows so that the next read asks the server again.
 */
#include "db/dsqlserver.h"

#include <QSet>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/ddb2.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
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

// Names are matched through the object ids and schema names the catalogue
// views carry, never through object_id(schema + '.' + name), which misreads
// names holding points, brackets or blanks. Texts of views, programs and
// triggers are read whole (syscomments pieces in order, or the module's
// definition on Azure) instead of in slices of a hundred characters.

namespace {

const QString kVersionSql = u"SELECT SERVERPROPERTY('productversion')"_s;
const QString kEditionSql = u"select serverproperty('Edition')"_s;

// Column positions of the questions.
namespace col {
// columns
constexpr int Name = 1, DataType = 2, OctetLength = 3, Precision = 4, Scale = 5, MaxLength = 6, Nullable = 7,
              Default = 8, Collation = 9, Comment = 10, IsIdentity = 11, DateTimePrecision = 12, Seed = 13,
              Increment = 14;
} // namespace col
namespace ix {
// These numbers must follow the select list of the index question. A column put in the middle
// there shifts those after it, and ReadIndexRow and ReadDataSpace would then read the wrong
// values.
constexpr int Id = 1, Name = 2, IsUnique = 3, FillFactor = 4, AllowPageLocks = 5, IgnoreDupKey = 6, Type = 7,
              IsPrimaryKey = 8, IsUniqueConstraint = 9, SpaceType = 10, SpaceName = 11, PartitionColumn = 12;
} // namespace ix

// The types whose length is their character (or precision) count.
bool IsSizedType(const QString &type)
{
    // The match is exact and in upper case. VARCHAR(MAX) is not found here, so it never takes its
    // length from the character count.
    static const QSet<QString> sized = {u"CHAR"_s,      u"VARCHAR2"_s, u"NCHAR"_s,         u"NVARCHAR2"_s,
                                        u"VARCHAR"_s,   u"NVARCHAR"_s, u"BINARY"_s,        u"VARBINARY"_s,
                                        u"DATETIME2"_s, u"TIME"_s,     u"DATETIMEOFFSET"_s};
    return sized.contains(type);
}

// The sized types whose length is their fractional second precision: DATETIME2(3) gets length 3
// from another column than VARCHAR(3) does.
bool IsTimeType(const QString &type)
{
    return type == u"DATETIME2" || type == u"TIME" || type == u"DATETIMEOFFSET";
}

// An integer column, or the fallback when it is empty or no integer.
qint64 IntOr(const QVariantList &row, int i, qint64 fallback)
{
    // The conversion also fails on a number beyond 64 bits, which then gives the fallback too.
    bool ok = false;
    const qint64 v = RowText(row, i).trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

TkrRIAction MssqlAction(const QString &rule, bool *known)
{
    // "SET DEFAULT" is not known here: the new relation keeps its value.
    return ActionFromCatalogue(
        rule, {{u"CASCADE", raCascade}, {u"NO ACTION", raNone}, {u"SET NULL", raSetNull}}, known);
}

// The pieces of one object's text in their order, joined.
QString JoinedText(const QList<QVariantList> &rows, int column)
{
    // The pieces are joined with nothing between them, since a long text may be cut in the middle
    // of a word. No rows give an empty text, which ReverseView and ReverseSource report as not
    // found.
    QString text;
    for (const QVariantList &row : rows)
        text += RowText(row, column);
    return text;
}

// A file group, or a partition scheme with its partitioning column, from a row of the index question.
void ReadDataSpace(TkrStorage &s, const QVariantList &row)
{
    // Both ways set the storage type and fill only the fields that go with it. A type other than
    // PS is read as a file group.
    if (RowText(row, ix::SpaceType).trimmed() == u"PS") {
        s.SetStorageType(stPartition);
        s.SetPartitionScheme(RowText(row, ix::SpaceName));
        s.SetPartitionColumn(RowText(row, ix::PartitionColumn));
    } else {
        s.SetStorageType(stDefault);
        s.SetFileGroup(RowText(row, ix::SpaceName));
    }
}

TkrDbObjectRef::Kind ObjectKind(const TkrCatalogueRow &row)
{
    // The catalogue's type code is two characters wide, so a table may arrive as "U " and would
    // match nothing without the trim.
    const QString type = RowText(row, 1).trimmed();
    if (type == u"U")
        return TkrDbObjectRef::Table;
    if (type == u"V")
        return TkrDbObjectRef::View;
    if (type == u"P")
        return TkrDbObjectRef::Procedure;
    // Codes such as FN, IF or TF end up here, and so would a kind of object not handled above.
    return TkrDbObjectRef::Function;
}

} // namespace

// The number before the first point: "15.0.2000.5" gives 15. A text without a point or without a
// number there gives 99, which passes SetSQL's lower limit and counts as a new server.
int MssqlMajorVersion(const QString &productVersion)
{
    const qsizetype dot = productVersion.indexOf(u'.');
    if (dot < 0)
        return 99;
    bool ok = false;
    const int major = productVersion.left(dot).trimmed().toInt(&ok);
    return ok ? major : 99;
}

// The comparison is exact in case, so editions such as "Standard Edition (64-bit)" give false.
bool IsAzureEdition(const QString &edition)
{
    return edition.trimmed() == u"SQL Azure";
}

// A database field holding "=" is taken as a ready connection string and only completed with the
// login. Otherwise the string is built from the parts: host db1, port 1433 and database sales
// give, before quoting, SERVER=db1;PORT=1433;DATABASE=sales between the driver and the protocol
// settings. A port of 0 or less and an empty database name are left out.
QString MssqlOdbcConnectString(const TkrDbConnectParams &params, bool osAuthentication)
{
    QString s = params.database.trimmed();
    if (!s.contains(u'=')) {
        s = u"DRIVER={FreeTDS};SERVER="_s + OdbcQuoteValue(params.host.trimmed());
        if (params.port > 0)
            s += u";PORT="_s + QString::number(params.port);
        if (!params.database.trimmed().isEmpty())
            s += u";DATABASE="_s + OdbcQuoteValue(params.database.trimmed());
        s += u";TDS_Version=7.4;ClientCharset=UTF-8"_s;
    }
    // The parts added below bring their own semicolon, so "DSN=x;;" is first cut to "DSN=x".
    while (s.endsWith(u';'))
        s.chop(1);
    // Leaves before the login is added: user and password are ignored when the operating system
    // authenticates.
    if (osAuthentication)
        return s + u";Trusted_Connection=Yes"_s;
    // An empty user or password adds no key, so a UID or PWD already in a given string remains the
    // only one.
    if (!params.user.isEmpty())
        s += u";UID="_s + OdbcQuoteValue(params.user);
    if (!params.password.isEmpty())
        s += u";PWD="_s + OdbcQuoteValue(params.password);
    return s;
}

// A page has 8192 bytes, so 128 pages are 1 MB. The value is rounded to two decimals: 1000 pages
// are 7.8125 MB, which becomes 781 hundredths and then "7.81". A text that is no number counts as
// 0 pages.
QString MssqlPagesToMB(const QString &pages)
{
    bool ok = false;
    double n = pages.trimmed().toDouble(&ok);
    if (!ok)
        n = 0;
    const double mb = double(KrRound(n * 8192.0 / 1048576.0 * 100.0)) * 0.01;
    // Fifteen digits hide the binary remainder that multiplying by 0.01 can leave.
    return QString::number(mb, 'g', 15);
}

QString MssqlVersionRefusedText(int version)
{
    return u"SQL Server のバージョン %1 には接続できません。バージョン 9 (SQL Server 2005) 以降のサーバーに接続してください。"_s
        .arg(version);
}

TdmSQLServer::TdmSQLServer()
    : TkrDbModule(TkrCatalogueSlot::SQLServer, u"SQL Server"_s)
{
}

TdmSQLServer::~TdmSQLServer() = default;

// The names come from the members ConnectODBC fills and not from the argument, because ConnectODBC
// replaces the database field of its own copy with the whole connection string, login included.
QString TdmSQLServer::ConnectedText(const TkrDbConnectParams &) const
{
    return u"%1 . %2 に接続"_s.arg(m_server.trimmed(), m_database.trimmed());
}

void TdmSQLServer::ConnectODBC(const TkrDbConnectParams &params, bool osAuthentication,
                               std::unique_ptr<TkrDbSession> opened)
{
    TkrDbConnectParams p = params;
    p.driver = u"QODBC"_s;
    p.database = MssqlOdbcConnectString(params, osAuthentication);
    // The driver manager would put these in again without quoting.
    p.user.clear();
    p.password.clear();
    // Taken from the caller's parameters, not from the rewritten copy, and before Connect so that
    // ConnectedText already has them.
    m_server = params.host;
    m_database = params.database;
    Connect(p, std::move(opened));
    // Statements run in autocommit: an open transaction would keep the
    // schema locks of every DDL statement until someone commits.
    dbsGeneralAfterConnect();
}

void TdmSQLServer::dbsGeneralAfterConnect()
{
    // Cleared first, so that a question that fails or returns no row does not leave the flag of an
    // earlier connection standing. SetSQL copies this flag, so it must be settled before SetSQL
    // runs.
    DbProgramState().gIsAzure = false;
    auto q = Open(kEditionSql);
    if (q->next())
        DbProgramState().gIsAzure = IsAzureEdition(q->value(0).toString());
}

void TdmSQLServer::Disconnect()
{
    // Asked before the base class disconnects. The Azure flag is shared by the whole program, so a
    // module that had no session must not reset it.
    const bool wasConnected = Session() != nullptr;
    TkrDbModule::Disconnect();
    m_sqlSet = false;
    if (wasConnected)
        DbProgramState().gIsAzure = false;
}

void TdmSQLServer::ClearCache()
{
    m_cache.clear();
    // The flag goes with the two maps: if it stayed true, ReverseTBS would search empty maps and
    // report each file group as missing.
    m_fileGroupsRead = false;
    m_fileGroups.clear();
    m_dataFiles.clear();
}

// The argument is not used. An EkrError or an empty answer gives 99, the same value as an
// unreadable version text, so a failed version question does not make SetSQL refuse the server.
int TdmSQLServer::GetDBVersion(int)
{
    try {
        auto q = Open(kVersionSql);
        return q->next() ? MssqlMajorVersion(q->value(0).toString()) : 99;
    } catch (const EkrError &) {
        return 99;
    }
}

void TdmSQLServer::SetSQL()
{
    const int version = GetDBVersion(0);
    // Taken back before the version check, so after a refusal the readers stop in RequireSQL
    // instead of going on with an earlier server's questions.
    m_sqlSet = false;
    // The catalogue views read here came with version 9; an older server
    // would be read into a broken model.
    if (version < 9)
        throw EkrError(MssqlVersionRefusedText(version));
    m_version = version;
    // The edition is copied here so that the questions and the branches in the readers rest on the
    // same answer until the next SetSQL.
    m_azure = DbProgramState().gIsAzure;
    m_sql = BuildQuestions(version, m_azure);
    // Set last: if building the questions throws, the module stays unready.
    m_sqlSet = true;
}

void TdmSQLServer::RequireSQL() const
{
    if (!m_sqlSet)
        throw EkrError(u"データベース未接続"_s);
}

void TdmSQLServer::GetUsers(QStringList &S)
{
    RequireSQL();
    // Cleared only after RequireSQL, so a call without a connection leaves the caller's list as it
    // was.
    S.clear();
    auto q = Open(m_sql.users);
    while (q->next())
        S << q->value(0).toString();
}

QList<TkrDbObjectRef> TdmSQLServer::ListObjects(const QString &ASchema)
{
    RequireSQL();
    QList<TkrDbObjectRef> out;
    // One question covers tables, views and programs, and ObjectKind tells them apart by the type
    // in each row.
    AppendObjects(out, m_sql.objects, ASchema, TkrDbObjectRef::Table, false, ObjectKind);
    return out;
}

TkrEntityInstance *TdmSQLServer::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                               const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    RequireSQL();
    SchemaCache &c = Cache(ASchema);
    const QList<Row> tableRows = ReadOnce(c.tables, m_sql.tables, ASchema).value(AName);
    if (tableRows.isEmpty())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    // Columns and indexes are read before the entity is made, so a failing question throws while
    // there is nothing half-built to undo.
    const Rows &columns = ReadOnce(c.columns, m_sql.columns, ASchema);
    const Rows &indexes = ReadOnce(c.indexes, m_sql.indexes, ASchema);
    auto *E = NewReversedEntity(*AModel, ASchema, AName, RowText(tableRows.first(), 1), ADBMapID);
    TkrPartialObjectGuard guard(E);

    // The table's storage: its heap or clustered index row, the first in index id order.
    const QList<Row> tableIndexes = indexes.value(AName);
    // Index id 0 is a heap and 1 a clustered index, and a table has one or the other. A first row
    // with a higher id belongs to a separate index, whose storage must not be taken for the
    // table's.
    if (!m_azure && !tableIndexes.isEmpty() && RowInt(tableIndexes.first(), ix::Id) <= 1)
        ReadDataSpace(E->Storage(), tableIndexes.first());

    for (const Row &row : columns.value(AName)) {
        TkrAttribute *a =
            NewReversedAttribute(*AModel, E, RowText(row, col::Name), RowText(row, col::Comment));
        const QString base = RowText(row, col::DataType).toUpper();
        QString type = base;
        // A byte length of -1 marks an unlimited type, so NVARCHAR becomes NVARCHAR(MAX). XML and
        // the two spatial types are unlimited too, but their names take no (MAX).
        if (RowInt(row, col::OctetLength) == -1 && base != u"GEOGRAPHY" && base != u"GEOMETRY" &&
            base != u"XML")
            type += u"(MAX)"_s;
        a->SetDataType(type);
        int length = 0;
        int scale = 0;
        // Looked up with (MAX) already added, so the type table can treat NVARCHAR(MAX)
        // differently from NVARCHAR. A type without a length keeps 0 for both values.
        const TkrLengthType lt = AModel->TypeTable().FindLengthType(type);
        if (lt == ltOptional || lt == ltMandatory) {
            if (IsSizedType(type)) {
                // Character types need the character count, not the byte length: NVARCHAR(50)
                // takes 100 bytes but must be stored as 50.
                length = int(RowInt(row, IsTimeType(type) ? col::DateTimePrecision : col::MaxLength));
            } else if (!RowIsNull(row, col::Precision)) {
                // DECIMAL(10,2) gives length 10 and scale 2; an empty scale gives 0.
                length = int(RowInt(row, col::Precision));
                scale = RowIsNull(row, col::Scale) ? 0 : int(RowInt(row, col::Scale));
            } else if (lt == ltMandatory) {
                // The last resort, for types that must have a length but come with no precision.
                // Where the length is optional it stays 0.
                length = int(RowInt(row, col::OctetLength));
            }
        }
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetNotNull(RowText(row, col::Nullable) != u"Y");
        const QString def = RowText(row, col::Default);
        // A default of exactly NULL says the same as no default and is stored as none.
        a->SetDefaultValue(def == u"NULL" ? QString() : def);
        a->SetCollate(RowText(row, col::Collation));
        // The model carries the identity in the default value, replacing what was set above; SQL
        // Server allows no default on an identity column. Seed 100 and increment 5 give
        // "IDENTITY(100, 5)", and a missing number counts as 1.
        if (RowText(row, col::IsIdentity) == u"1")
            a->SetDefaultValue(
                u"IDENTITY(%1, %2)"_s.arg(IntOr(row, col::Seed, 1)).arg(IntOr(row, col::Increment, 1)));
        a->SetIsPrimaryKey(false);
    }
    Hook(u"entity-columns"_s);
    // Must come after the column loop: key, index and check columns are looked up by name among
    // the attributes made there.
    ReverseConstraints(AModel, E, 0);
    if (DbProgramState().flgTrgReverse)
        ReverseTriggers(AModel, E, 0, ADBMapID);
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

void TdmSQLServer::ReadIndexRow(TkrIndex *X, const Row &row) const
{
    // Index id 1 is reserved for the clustered index, so the id alone decides this.
    X->SetClustered(RowInt(row, ix::Id) == 1);
    TkrStorage &s = X->Storage();
    const QString fill = RowText(row, ix::FillFactor);
    // A fill factor of 0 is the catalogue's way of saying that none was given, so it is stored as
    // empty.
    s.SetFillFactor(fill == u"0" ? QString() : fill);
    s.SetAllowPageLocks(RowFlag(row, ix::AllowPageLocks));
    s.SetIgnoreDupKey(RowFlag(row, ix::IgnoreDupKey));
    if (!m_azure)
        ReadDataSpace(s, row);
}

void TdmSQLServer::ReadIndexColumns(TkrEntityInstance *AEntity, TkrIndex *X, const QList<Row> &columns) const
{
    // Column names are matched exactly: a case-sensitive collation may hold two that differ in case only.
    bool included = false;
    bool stored = false;
    // Position 2 is the column name, 3 the descending flag, 4 the included flag and 5 the index
    // type that ReverseConstraints appends.
    for (const Row &row : columns) {
        TkrAttribute *a = AEntity->Attributes().FindPName(RowText(row, 2), false);
        if (!RowFlag(row, 4)) {
            if (a != nullptr) {
                X->Columns().Add(a);
                // Added only together with its column. Skipping both for an unknown name keeps the
                // two lists in step, entry for entry.
                X->IsDescending() << (RowFlag(row, 3) ? u"-1"_s : u"0"_s);
            }
        } else if (RowInt(row, 5) == 6) {
            // The columns of a nonclustered column-store index, from version 11 on.
            if (m_version < 11)
                continue;
            // The catalogue flags column-store columns as included although they are the index's
            // own columns, so they go into Columns, and without a direction.
            stored = true;
            if (a != nullptr)
                X->Columns().Add(a);
        } else {
            included = true;
            if (a != nullptr)
                X->AddColumns().Add(a);
        }
    }
    X->SetAddColumn(included);
    X->SetColumnStore(stored);
}

// Works in three passes: primary key and unique constraints, then checks, then the remaining
// indexes. The first and last go over the same index rows, and the names gathered in the first
// keep a key from being added again as a plain index.
void TdmSQLServer::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, int)
{
    RequireSQL();
    const QString schema = AEntity->Schema();
    const QString table = AEntity->PhysicalName();
    SchemaCache &c = Cache(schema);
    const QList<Row> indexRows = ReadOnce(c.indexes, m_sql.indexes, schema).value(table);
    // Index id -> its columns, each row carrying the index type at position 5.
    QHash<qint64, QList<Row>> indexCols;
    {
        QHash<qint64, qint64> typeOf;
        for (const Row &row : indexRows)
            typeOf.insert(RowInt(row, ix::Id), RowInt(row, ix::Type));
        for (const Row &row : ReadOnce(c.indexColumns, m_sql.indexColumns, schema).value(table)) {
            // The type is added to a copy, so the kept rows do not grow with each read. It lands
            // at position 5 only while the question returns exactly five columns.
            Row r = row;
            r << typeOf.value(RowInt(row, 1));
            indexCols[RowInt(row, 1)] << r;
        }
    }

    QSet<QString> keyNames; // primary keys and unique constraints, case folded
    for (const Row &row : indexRows) {
        const QString name = RowText(row, ix::Name);
        if (RowFlag(row, ix::IsPrimaryKey)) {
            TkrIndex *pk = AEntity->PrimaryKey();
            pk->SetName(name);
            pk->SetPhysicalName(name);
            // The primary key is an object the entity already has, unlike the indexes created
            // below, so its columns and directions are emptied before they are filled.
            pk->Columns().Clear();
            pk->IsDescending().clear();
            ReadIndexColumns(AEntity, pk, indexCols.value(RowInt(row, ix::Id)));
            AEntity->RefreshPrimaryKey();
            pk->SetDeferrable(false);
            ReadIndexRow(pk, row);
            keyNames.insert(name.toLower());
        } else if (RowFlag(row, ix::IsUniqueConstraint)) {
            auto *x = new TkrIndex(AEntity, AModel->MaxID());
            x->SetName(name);
            x->SetPhysicalName(name);
            x->IsDescending().clear();
            x->SetIndexType(itUniqueC);
            ReadIndexColumns(AEntity, x, indexCols.value(RowInt(row, ix::Id)));
            x->SetDeferrable(false);
            keyNames.insert(name.toLower());
            ReadIndexRow(x, row);
        }
    }

    for (const Row &row : ReadOnce(c.checks, m_sql.checks, schema).value(table)) {
        const QString name = RowText(row, 1);
        const QString condition = RowText(row, 2);
        if (condition.toUpper().contains(u"IS NOT NULL"_s))
            continue;
        // A check declared on a column whose system-made name holds the table's name is that column's rule.
        TkrAttribute *a =
            RowIsNull(row, 3) ? nullptr : AEntity->Attributes().FindPName(RowText(row, 3), false);
        // A column holds one rule, so a second check on it goes to the table's rules. On table
        // ORDERS, a check named CK__ORDERS__QTY__1A2B that is declared on QTY becomes that
        // column's rule, while one named CK_QTY stays with the table.
        if (a != nullptr && a->RuleValue().isEmpty() && name.contains(table) && !HoldsRulePlaceholder(condition)) {
            a->SetRuleValue(condition);
            a->SetRuleName(name);
        } else {
            AEntity->Rules().Add(name, condition, false);
        }
    }

    for (const Row &row : indexRows) {
        const QString name = RowText(row, ix::Name);
        // Skips the heap row with id 0, the keys already made, and the statistics the server
        // creates by itself under names starting with _WA_Sys, which are no indexes.
        if (RowInt(row, ix::Id) <= 0 || keyNames.contains(name.toLower()) || name.left(7) == u"_WA_Sys")
            continue;
        auto *x = new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(name);
        x->SetPhysicalName(name);
        x->IsDescending().clear();
        x->SetIndexType(RowFlag(row, ix::IsUnique) ? itUniqueK : itNonUnique);
        ReadIndexColumns(AEntity, x, indexCols.value(RowInt(row, ix::Id)));
        ReadIndexRow(x, row);
    }
}

QString TdmSQLServer::ReverseConsDefault(TkrModelInstance *, TkrEntityInstance *AEntity,
                                         const QString &ColName)
{
    RequireSQL();
    // Asks the server on each call instead of using the kept rows. The values go in the order
    // schema, table, column, and a column without a default constraint gives an empty text.
    auto q = Open(m_sql.consDefault, {AEntity->Schema(), AEntity->PhysicalName(), ColName});
    return q->next() ? TrimBlank(q->value(0).toString()) : QString();
}

void TdmSQLServer::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, int, qint64 ADBMapID)
{
    RequireSQL();
    SchemaCache &c = Cache(AEntity->Schema());
    const QList<Row> rows =
        ReadOnce(c.triggers, m_sql.triggers, AEntity->Schema()).value(AEntity->PhysicalName());
    // Rows come per trigger, its text pieces in order.
    qsizetype i = 0;
    // Each round takes the run of rows with the same name: TR_A, TR_A, TR_B give two triggers, the
    // first joined from two pieces. This needs the rows of a trigger to stand together, or it
    // would be created twice. A run holds at least its first row, so the loop always moves on.
    while (i < rows.size()) {
        const QString name = RowText(rows.at(i), 2);
        qsizetype end = i;
        while (end < rows.size() && RowText(rows.at(end), 2) == name)
            ++end;
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->SetName(name);
        t->Setschema(RowText(rows.at(i), 1));
        t->SetDBMappingID(ADBMapID);
        t->SetDDL({JoinedText(rows.mid(i, end - i), 3)});
        i = end;
    }
}

TkrViewInstance *TdmSQLServer::ReverseView(TkrModelInstance *AModel, const QString &ASchema,
                                           const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    RequireSQL();
    SchemaCache &c = Cache(ASchema);
    const QList<Row> rows = ReadOnce(c.views, m_sql.views, ASchema).value(AName);
    QString text = JoinedText(rows, 2);
    // An encrypted view carries no readable text: no view is better than an empty one.
    if (rows.isEmpty() || TrimBlank(text).isEmpty())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    const Rows &columns = ReadOnce(c.columns, m_sql.columns, ASchema);
    if (m_azure) {
        // The view's options (SCHEMABINDING, VIEW_METADATA) stand before its
        // query: with any, the text stays the whole statement, written back as it stands.
        const QString upper = text.toUpper();
        // Positions count from 1, and 0 means not found. In "CREATE VIEW V AS SELECT A FROM T" the
        // SELECT is at 18, the 17 characters before it hold no WITH, and the text is cut to start
        // at SELECT. A query that itself begins with WITH is kept whole too, so its named
        // subqueries are not lost. The upper-case copy serves only the search.
        const int at = PosSQLKeyword(upper, u"SELECT"_s, dtSQLServer);
        if (at > 0 && PosSQLKeyword(upper.left(at - 1), u"WITH"_s, dtSQLServer) == 0)
            text = text.mid(at - 1);
    }
    auto *V = NewReversedView(*AModel, ASchema, AName, RowText(rows.first(), 1), ADBMapID);
    TkrPartialObjectGuard guard(V);
    V->SetDDL(text);
    for (const Row &row : columns.value(AName))
        AddReversedViewColumn(*AModel, V, RowText(row, col::Name), RowText(row, col::Comment));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

void TdmSQLServer::ReverseRelation(TkrModelInstance *AModel)
{
    RequireSQL();
    // The shared helper does the pairing for the whole model. This module gives it the question,
    // with the helper's marks set in before the ordering, and the meaning of columns 3 to 6: the
    // parent table and the two rules.
    ReverseForeignKeyPairs(
        *AModel,
        [this](const QString &marks) -> QString { return m_sql.relations + marks + m_sql.relationsOrder; }, 7,
        8,
        [](const TkrCatalogueRow &row, TkrForeignKeyRow &fk) {
            fk.parentSchema = RowText(row, 3);
            fk.parentTable = RowText(row, 4);
            fk.update = MssqlAction(RowText(row, 5), &fk.hasUpdate);
            fk.remove = MssqlAction(RowText(row, 6), &fk.hasDelete);
        });
}

TkrSource *TdmSQLServer::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                       int AType, qint64 ADBMapID, qint64)
{
    RequireSQL();
    // Any other type is read as a function, in line with ObjectKind.
    const bool procedure = AType == kObjTypeProcedure;
    SchemaCache &c = Cache(ASchema);
    const QList<Row> rows = ReadOnce(c.sources, m_sql.sources, ASchema).value(AName);
    // A procedure is not found among the functions, nor the other way round.
    const bool found = !rows.isEmpty() && (RowText(rows.first(), 1).trimmed() == u"P") == procedure;
    const QString text = found ? JoinedText(rows, 2) : QString();
    // A missing or encrypted program is reported, not read as an empty text.
    if (TrimBlank(text).isEmpty())
        throw EkrDBError(SourceNotFoundText(AName));
    // Created only once there is text to store, so the error above leaves no empty program in the
    // model.
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetDDL({text + (m_azure ? u"\r\n\r\n"_s : u"\r\n"_s)});
    S->SetSType(procedure ? stProc : stFunc);
    return S;
}

TkrTableSpace *TdmSQLServer::ReverseTBS(TkrModelInstance *AModel, const QString &AName)
{
    RequireSQL();
    // Azure gives null where an unknown name on other servers throws, so the caller has to expect
    // both.
    if (m_azure)
        return nullptr;
    if (!m_fileGroupsRead) {
        {
            // The inner block closes the first result before the second question is opened, as a
            // connection may allow only one open result at a time.
            auto q = Open(m_sql.fileGroups);
            while (q->next()) {
                Row row = ReadCatalogueRow(*q);
                m_fileGroups.insert(RowText(row, 0), row);
            }
        }
        auto q = Open(m_sql.dataFiles);
        while (q->next()) {
            Row row = ReadCatalogueRow(*q);
            m_dataFiles[RowText(row, 0)] << row;
        }
        // Set after both questions have run, so a read that fails on the way is not taken for a
        // complete one.
        m_fileGroupsRead = true;
    }
    // Searched with find so that a missing group can be told from one without files, which gives a
    // table space with an empty file list.
    const auto it = m_fileGroups.constFind(AName);
    if (it == m_fileGroups.constEnd())
        throw EkrDBError(u"表領域情報の取得に失敗しました。( %1 )"_s.arg(AName));
    auto *T = new TkrTableSpace(AModel, AModel->MaxID());
    T->SetName(AName);
    T->SetDefault(RowText(*it, 1) == u"1");
    T->SetReadOnly(RowText(*it, 2) == u"1");
    for (const Row &row : m_dataFiles.value(AName)) {
        TkrDataFile *f = T->DataFiles().Add();
        f->FileName = RowText(row, 1);
        f->Path = RowText(row, 2).trimmed();
        f->Size = MssqlPagesToMB(RowText(row, 3));
        // A limit of -1 means no limit and must be caught before the conversion, which would treat
        // it as a page count.
        f->Max = RowText(row, 4) == u"-1" ? u"UNLIMITED"_s : MssqlPagesToMB(RowText(row, 4));
        // A 1 here means the growth is counted in pages, so 128 becomes 1 with the unit MB.
        // Otherwise the number is a percentage and is kept as read: 10 stays 10 with the unit %.
        if (RowText(row, 6) == u"1") {
            f->Next = MssqlPagesToMB(RowText(row, 5));
            f->UniNext = u"MB"_s;
        } else {
            f->Next = RowText(row, 5);
            f->UniNext = u"%"_s;
        }
    }
    return T;
}

// Looks the module up under the same slot that the constructor hands to its base class.
TdmSQLServer &dmSQLServer()
{
    return ProgramModule<TdmSQLServer>(TkrCatalogueSlot::SQLServer);
}
