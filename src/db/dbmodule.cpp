/*
 * Gives the modules of the database families their common ground: one main session, two
 * connections for migration, and the reading of catalogue queries into rows. A session must be set
 * by Connect or UseSession first; statements go through RequireSession, which throws when nothing
 * is connected, and a failed statement ends in an EkrError with the session's text. Catalogue rows
 * are grouped by name or number for ReadOnce, and ExecSQL and Disconnect call ClearCache because
 * those rows may no longer hold. Remarks made while reading objects gather in the notes until
 * TakeNotes. Free functions choose the session to create and the module for a database type.
 */
#include "db/dbmodule.h"

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/ddb2.h"
#include "db/dhirdb.h"
#include "db/dsymfoware.h"
#include "db/dmysql.h"
#include "db/doracle.h"
#include "db/dpgs.h"
#include "db/dsqlserver.h"
#include "db/reversehelpers.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/view.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;

namespace {

TkrSessionMaker &LiveSessionMaker()
{
    // A static inside the function is built at first use, so a maker can be set before the other
    // statics of the program exist.
    static TkrSessionMaker maker;
    return maker;
}

} // namespace

std::unique_ptr<TkrDbSession> NewLiveSession()
{
    // A maker that was set decides the session; an empty one falls through to the Qt SQL session,
    // so setting an empty maker brings that back.
    if (const TkrSessionMaker &maker = LiveSessionMaker())
        return maker();
    return std::make_unique<TkrQtSqlSession>();
}

void SetLiveSessionMaker(TkrSessionMaker maker)
{
    LiveSessionMaker() = std::move(maker);
}

QString EntityNotFoundText(const QString &ASchema, const QString &AName)
{
    return u"%1が見つかりません。"_s.arg(ASchema + u'.' + AName);
}

QString ViewNotFoundText(const QString &ASchema, const QString &AName)
{
    // Both names go in with one arg call: a "%2" inside the schema name would otherwise be taken
    // as the place for the second name.
    return u"ビュー情報の取得に失敗しました。( %1 . %2 )"_s.arg(ASchema, AName);
}

QString SourceNotFoundText(const QString &AName)
{
    return u"PROCEDURE,FUNCTION情報の取得に失敗しました。( %1 )"_s.arg(AName);
}

TkrDbProgramState &DbProgramState()
{
    static TkrDbProgramState state;
    return state;
}

TkrDbConnectParams ParseConnInfo(const QString &connInfo, const QString &driver)
{
    TkrDbConnectParams p;
    p.driver = driver;
    for (const QString &part : connInfo.split(u' ', Qt::SkipEmptyParts)) {
        // Only the first "=" divides key from value, so "password=a=b" gives "a=b". Parts without
        // "=" and unknown keys are passed over, and of a repeated key the last one counts.
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1);
        if (key == u"host")
            p.host = value;
        else if (key == u"port")
            p.port = value.toInt();
        else if (key == u"user")
            p.user = value;
        else if (key == u"password")
            p.password = value;
        else if (key == u"dbname")
            p.database = value;
    }
    return p;
}

QString CleanStatementText(const QString &S, TkrDatabaseType type)
{
    // Line ends of the code and comments lose their CR (a lone one becomes
    // LF); literals and quoted names are the user's data and stay as sent.
    QString out;
    out.reserve(S.size());
    for (const TkrSqlPiece &p : SplitSQLPieces(S, type)) {
        // The pieces are positions in S, not copies, so S must stay unchanged while they are
        // walked.
        const QStringView part = QStringView(S).mid(p.start, p.length);
        if (p.kind == TkrSqlPiece::Literal || p.kind == TkrSqlPiece::QuotedName) {
            out += part;
            continue;
        }
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part.at(i) != u'\r')
                out += part.at(i);
            else if (i + 1 >= part.size() || part.at(i + 1) != u'\n')
                out += u'\n';
        }
    }
    return TrimBlank(out);
}

namespace {

// The way back from CatalogueSlotFor, used to split statements by the module's dialect. SQL Azure
// shares the SQL Server slot, so it comes back as dtSQLServer.
TkrDatabaseType ModuleSlotType(TkrCatalogueSlot slot)
{
    switch (slot) {
    case TkrCatalogueSlot::Oracle:
        return dtOracle;
    case TkrCatalogueSlot::PostgreSQL:
        return dtPostgreSQL;
    case TkrCatalogueSlot::MySQL:
        return dtMySQL;
    case TkrCatalogueSlot::DB2:
        return dtDB2;
    case TkrCatalogueSlot::HiRDB:
        return dtHiRDB;
    case TkrCatalogueSlot::Symfoware:
        return dtSymfoware;
    case TkrCatalogueSlot::SQLServer:
    default:
        return dtSQLServer;
    }
}

} // namespace

TkrDbModule::TkrDbModule(TkrCatalogueSlot slot, QString name)
    : m_slot(slot)
    , m_name(std::move(name))
{
}

TkrDbModule::~TkrDbModule()
{
    DisconnectMig(TkrMigSide::From);
    DisconnectMig(TkrMigSide::To);
    // Another module may have taken the slot since; only this module's own entry is removed, which
    // keeps the registry from pointing at a destroyed object without dropping its successor.
    if (CatalogueModule(m_slot) == this)
        RegisterCatalogueModule(m_slot, nullptr);
}

bool TkrDbModule::Connected() const
{
    return m_session && m_session->connected();
}

void TkrDbModule::Disconnect()
{
    // The cache goes even when no session is open, before the early return.
    ClearCache();
    if (!m_session)
        return;
    m_session->disconnect();
    m_session.reset();
    m_logon = {};
    Status(u"データベース未接続"_s);
}

void TkrDbModule::ConnectMig(TkrMigSide side, const TkrDbConnectParams &sessionParams, const TkrDbLogonInfo &info)
{
    // The new connection opens before the open one closes.
    auto session = NewLiveSession();
    // A failed logon throws here, while the side still has its former connection and logon info.
    if (!session->connect(sessionParams))
        throw EkrError(session->lastError().text);
    DisconnectMig(side);
    MigConnection &c = m_mig[int(side)];
    c.session = std::move(session);
    c.info = info;
}

void TkrDbModule::DisconnectMig(TkrMigSide side)
{
    MigConnection &c = m_mig[int(side)];
    if (c.session)
        c.session->disconnect();
    c.session.reset();
    c.info = {};
}

bool TkrDbModule::MigConnected(TkrMigSide side) const
{
    const MigConnection &c = m_mig[int(side)];
    return c.session && c.session->connected();
}

TkrDbSession &TkrDbModule::RequireMig(TkrMigSide side) const
{
    if (!MigConnected(side))
        throw EkrError(u"データベース未接続"_s);
    return *m_mig[int(side)].session;
}

QString TkrDbModule::MigSchemasSQL() const
{
    // The escape makes the underscore an ordinary character: "pg_temp_1" is left out, while
    // "pgdata" stays, which a bare "pg_%" would also drop.
    return u"select schema_name from information_schema.schemata "
           u"where schema_name not in ('information_schema', 'pg_catalog', 'pg_toast', 'mysql', "
           u"'performance_schema', 'sys') and schema_name not like 'pg!_%' escape '!' order by schema_name"_s;
}

QString TkrDbModule::MigTablesSQL() const
{
    // MariaDB's system-versioned tables are tables too; no other server gives that type.
    return u"select table_name from information_schema.tables "
           u"where table_schema = ? and table_type in ("_s +
           kMySqlTableTypes + u") order by table_name"_s;
}

// Runs a question on one migration side and keeps the first column of each row, in the order the
// query gives. It throws when the side is not connected or the query fails; no rows give an empty
// list.
QStringList TkrDbModule::MigColumn(TkrMigSide side, const QString &sql, const TkrDbParams &params)
{
    TkrDbSession &s = RequireMig(side);
    auto q = s.open(sql, params);
    if (!q)
        throw EkrError(s.lastError().text);
    QStringList out;
    while (q->next())
        out << q->value(0).toString();
    return out;
}

QStringList TkrDbModule::MigSchemas(TkrMigSide side)
{
    return MigColumn(side, MigSchemasSQL(), {});
}

QStringList TkrDbModule::MigTables(TkrMigSide side, const QString &schema)
{
    return MigColumn(side, MigTablesSQL(), {schema});
}

void TkrDbModule::MigExecSQL(TkrMigSide side, const QString &sql)
{
    // Works on the side's own session: neither the statement count nor the cache of the main
    // session is touched. The text is still cleaned by the dialect of this module.
    TkrDbSession &s = RequireMig(side);
    if (!s.execute(CleanStatementText(sql, ModuleSlotType(m_slot))))
        throw EkrError(s.lastError().text);
}

void TkrDbModule::Connect(const TkrDbConnectParams &params)
{
    // The old session closes before the new logon is tried, so a failure below leaves the module
    // unconnected. ConnectMig does it the other way round.
    Disconnect();
    auto session = NewLiveSession();
    if (!session->connect(params))
        throw EkrError(session->lastError().text);
    m_session = std::move(session);
    m_statements = 0;
    Status(ConnectedText(params));
}

void TkrDbModule::Connect(const TkrDbConnectParams &params, std::unique_ptr<TkrDbSession> opened)
{
    // Without a session handed over, the other overload opens one from the params.
    if (!opened)
        return Connect(params);
    // The logon info the caller set names the new connection: it outlives the close.
    const TkrDbLogonInfo info = m_logon;
    Disconnect();
    m_logon = info;
    m_session = std::move(opened);
    m_statements = 0;
    Status(ConnectedText(params));
}

// Takes over a session as it stands: unlike Connect, it neither logs on nor reports a connected
// status. The session need not be open yet, as RequireSession checks that at each use.
void TkrDbModule::UseSession(std::unique_ptr<TkrDbSession> session)
{
    Disconnect();
    m_session = std::move(session);
    m_statements = 0;
}

QString TkrDbModule::ConnectedText(const TkrDbConnectParams &params) const
{
    return u"%1 @ %2 に接続"_s.arg(params.user.trimmed(), params.host.trimmed());
}

void TkrDbModule::ExecSQL(const QString &S)
{
    TkrDbSession &session = RequireSession();
    // A statement may change what the catalogue holds.
    ClearCache();
    ++m_statements;
    if (!session.execute(CleanStatementText(S, ModuleSlotType(m_slot))))
        RaiseSessionError();
}

void TkrDbModule::ReverseDomain(TkrModelInstance *AModel)
{
    InferDomains(*AModel);
}

QList<TkrDbObjectRef> TkrDbModule::StorageObjects(const TkrModelInstance &)
{
    return {};
}

TkrDB2BufferPool *TkrDbModule::ReverseDB2BufferPool(TkrModelInstance *, const QString &)
{
    return nullptr;
}

TkrTableSpace *TkrDbModule::ReverseTBS(TkrModelInstance *, const QString &)
{
    return nullptr;
}

QString TkrDbModule::AliveProbeSQL() const
{
    // A SELECT without FROM, as PostgreSQL, MySQL and SQL Server accept it; a server that demands
    // a FROM clause needs another probe.
    return u"select 1"_s;
}

// The throwing form of TryOpen: the caller gets a query or an EkrError, never null.
std::unique_ptr<TkrDbQuery> TkrDbModule::Open(const QString &sql, const TkrDbParams &params)
{
    auto q = TryOpen(sql, params);
    if (!q)
        RaiseSessionError();
    return q;
}

std::unique_ptr<TkrDbQuery> TkrDbModule::OpenWhole(const QString &sql, const TkrDbParams &params)
{
    TkrDbSession &session = RequireSession();
    ++m_statements;
    auto q = session.openWhole(sql, params);
    if (!q)
        RaiseSessionError();
    return q;
}

std::unique_ptr<TkrDbTable> TkrDbModule::OpenTable(const QString &sql, const TkrDbParams &params)
{
    TkrDbSession &session = RequireSession();
    // A session that keeps tables itself hands over its own; otherwise the rows are copied into a
    // value table. Each way counts one statement, the second inside OpenWhole, so no count belongs
    // there.
    if (session.keepsTables()) {
        ++m_statements;
        auto t = session.openTable(sql, params);
        if (!t)
            RaiseSessionError();
        return t;
    }
    auto q = OpenWhole(sql, params);
    auto t = std::make_unique<TkrDbValueTable>();
    while (q->next())
        t->append(ReadCatalogueRow(*q));
    return t;
}

// A failed query gives null, for callers that can go on without it; a missing connection still
// throws.
std::unique_ptr<TkrDbQuery> TkrDbModule::TryOpen(const QString &sql, const TkrDbParams &params)
{
    TkrDbSession &session = RequireSession();
    ++m_statements;
    return session.open(sql, params);
}

void TkrDbModule::PassOver(const QString &object, const QString &property, const QString &why)
{
    Note(object, property + u": "_s + why);
}

// Groups the rows by the text of column 0, which the query must therefore select first. Rows of
// one name keep the order of the query, so its ORDER BY decides, for instance, the order of a
// table's columns. The schema is the query's single parameter.
QHash<QString, QList<TkrCatalogueRow>> TkrDbModule::ReadRowsByName(const QString &sql, const QString &schema)
{
    QHash<QString, QList<TkrCatalogueRow>> rows;
    auto q = OpenWhole(sql, {schema});
    while (q->next()) {
        TkrCatalogueRow row = ReadCatalogueRow(*q);
        rows[RowText(row, 0)].append(std::move(row));
    }
    return rows;
}

// The query runs only when ReadOnce calls the lambda; sql and schema are captured by reference, so
// it must not be kept beyond the call.
const QHash<QString, QList<TkrCatalogueRow>> &TkrDbModule::ReadOnce(CatalogueKind &kind, const QString &sql,
                                                                    const QString &schema)
{
    return ReadOnce(kind, [&] { return ReadRowsByName(sql, schema); });
}

const QHash<qint64, QList<TkrCatalogueRow>> &TkrDbModule::ReadOnce(CatalogueByNumber &kind,
                                                                   const QString &sql, const QString &schema)
{
    return ReadOnce(kind, [&] { return ReadRowsByNumber(sql, schema); });
}

const QHash<QString, TkrCatalogueRow> &TkrDbModule::ReadOnce(CatalogueRowByName &kind, const QString &sql,
                                                             const QString &schema)
{
    return ReadOnce(kind, [&] { return ReadRowByName(sql, schema); });
}

const TkrCatalogueRow &TkrDbModule::TableRow(CatalogueRowByName &tables, const QString &sql,
                                             const QString &ASchema, const QString &AName)
{
    const auto &rows = ReadOnce(tables, sql, ASchema);
    // constFind adds no entry for an unknown name. The row is returned by reference into the kept
    // hash, so a caller must copy it before anything that may clear the cache, such as ExecSQL.
    const auto it = rows.constFind(AName);
    if (it == rows.constEnd())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    return *it;
}

// As ReadRowsByName, with column 0 read as a number. A null or non-numeric cell reads as 0, so
// such rows would all gather under key 0.
QHash<qint64, QList<TkrCatalogueRow>> TkrDbModule::ReadRowsByNumber(const QString &sql, const QString &schema)
{
    QHash<qint64, QList<TkrCatalogueRow>> rows;
    auto q = OpenWhole(sql, {schema});
    while (q->next()) {
        TkrCatalogueRow row = ReadCatalogueRow(*q);
        rows[RowInt(row, 0)].append(std::move(row));
    }
    return rows;
}

QHash<QString, TkrCatalogueRow> TkrDbModule::ReadRowByName(const QString &sql, const QString &schema)
{
    QHash<QString, TkrCatalogueRow> rows;
    auto q = OpenWhole(sql, {schema});
    while (q->next()) {
        TkrCatalogueRow row = ReadCatalogueRow(*q);
        // The name is taken before the row is moved away. The first row of a name stays and later
        // ones are dropped, so the ORDER BY decides which one counts where a name repeats.
        const QString name = RowText(row, 0);
        if (!rows.contains(name))
            rows.insert(name, std::move(row));
    }
    return rows;
}

void TkrDbModule::AppendObjects(QList<TkrDbObjectRef> &out, const QString &sql, const QString &schema,
                                TkrDbObjectRef::Kind kind, bool withOID,
                                const std::function<TkrDbObjectRef::Kind(const TkrCatalogueRow &)> &kindOf)
{
    auto q = OpenWhole(sql, {schema});
    // These columns are optional and found by alias: a query that does not select one gives index
    // -1, and that part of the reference keeps its default. Name and, with withOID, the number are
    // read by position, as columns 0 and 1.
    const int comment = q->fieldIndex(u"obj_comment"_s), args = q->fieldIndex(u"obj_args"_s),
              returns = q->fieldIndex(u"obj_returns"_s);
    while (q->next()) {
        const TkrCatalogueRow row = ReadCatalogueRow(*q);
        TkrDbObjectRef r;
        // kindOf lets one query list objects of several kinds, each row deciding its own; without
        // it, all take the kind given.
        r.kind = kindOf ? kindOf(row) : kind;
        r.schema = schema;
        r.name = RowText(row, 0);
        r.oid = withOID ? RowInt(row, 1) : 0;
        if (comment >= 0)
            r.comment = RowText(row, comment);
        if (args >= 0)
            r.arguments = RowText(row, args);
        if (returns >= 0)
            r.returns = RowText(row, returns);
        out << r;
    }
}

// Adds the values to params and returns their marks: three values give "?, ?, ?". Marks are
// matched by position, so params must be filled in the order the marks stand in the statement. An
// empty list gives an empty text, which makes no valid IN list.
QString TkrDbModule::BindList(const QStringList &values, TkrDbParams &params)
{
    QStringList marks;
    for (const QString &v : values) {
        params.add(v);
        marks << u"?"_s;
    }
    return marks.join(u", "_s);
}

TkrDbSession &TkrDbModule::RequireSession() const
{
    // A session object that has lost its connection counts as none, so callers of the reference
    // start from an open session.
    if (!m_session || !m_session->connected())
        throw EkrError(u"データベース未接続"_s);
    return *m_session;
}

void TkrDbModule::Status(const QString &text) const
{
    if (m_status)
        m_status(text);
}

void TkrDbModule::Hook(const QString &stage) const
{
    if (m_testHook)
        m_testHook(stage);
}

void TkrDbModule::Note(const QString &object, const QString &text)
{
    m_notes << object + u": "_s + text;
}

void TkrDbModule::ApplyForeignKeyRows(TkrModelInstance &AModel, const QList<TkrForeignKeyRow> &rows)
{
    QList<TkrUnlinkedKey> unlinked;
    // Keys that could not be linked to the model are no error; each becomes a note for the caller
    // to show.
    ApplyForeignKeys(AModel, rows, &unlinked);
    for (const TkrUnlinkedKey &k : std::as_const(unlinked))
        m_notes << UnlinkedKeyText(k);
}

void TkrDbModule::ReverseForeignKeyPairs(
    TkrModelInstance &AModel, const std::function<QString(const QString &)> &sqlFor, int childColumn,
    int parentColumn, const std::function<void(const TkrCatalogueRow &, TkrForeignKeyRow &)> &start)
{
    // Only foreign keys of the schemas the model's tables come from.
    const QStringList schemas = EntitySchemas(AModel);
    QList<TkrForeignKeyRow> rows;
    // Without this test, an empty model would send "in ()", which servers refuse as a syntax
    // error.
    if (!schemas.isEmpty()) {
        TkrDbParams params;
        const QString marks = BindList(schemas, params);
        auto q = Open(sqlFor(marks), params);
        while (q->next())
            AddForeignKeyPair(rows, ReadCatalogueRow(*q), childColumn, parentColumn, start);
    }
    ApplyForeignKeyRows(AModel, rows);
}

// Builds keys from rows that each hold one column pair. Columns 0 to 2 must be child schema, child
// table and key name. A row is compared with the last key only, so the query must return the rows
// of one key together and in column order.
void TkrDbModule::AddForeignKeyPair(QList<TkrForeignKeyRow> &keys, const TkrCatalogueRow &row, int childColumn,
                                    int parentColumn,
                                    const std::function<void(const TkrCatalogueRow &, TkrForeignKeyRow &)> &start)
{
    const QString childSchema = RowText(row, 0), child = RowText(row, 1), name = RowText(row, 2);
    // Key names can repeat on different tables, so table and schema are compared too. Two rows of
    // fk1 on orders give one key with two column pairs; a row of fk1 on items starts another.
    if (keys.isEmpty() || keys.last().name != name || keys.last().childTable != child ||
        keys.last().childSchema != childSchema) {
        TkrForeignKeyRow fk;
        fk.childSchema = childSchema;
        fk.childTable = child;
        fk.name = name;
        // start fills in what belongs to the key as a whole, so it runs once per key, on its first
        // row.
        start(row, fk);
        keys << fk;
    }
    // Child and parent columns grow together, so equal positions in the two lists form a pair.
    keys.last().childColumns << RowText(row, childColumn);
    keys.last().parentColumns << RowText(row, parentColumn);
}

QString TkrDbModule::ReversedPName(TkrModelInstance &AModel, const TkrModelObject *AObject,
                                   const QString &ADBNm, const QString &ASchema, const QString &AName)
{
    // The server told apart what it returned: a name that differs from
    // another only in letter case is another object and keeps its name.
    QString name = AModel.GetUniquePName(&AModel, AObject, ADBNm, ASchema, AName, 0);
    // GetUniquePName may have changed the name although no object bears exactly that spelling.
    // With "Item" in the model, a table "ITEM" keeps its name; a second "ITEM" in the same schema
    // takes the changed one.
    if (name != AName && !ExactTablePNameTaken(&AModel, AObject, ASchema, AName))
        name = AName;
    // Only a real renaming is noted, under the name the server uses, so that the user can find the
    // object there.
    if (name != AName)
        Note(ASchema.isEmpty() ? AName : ASchema + u'.' + AName,
             u"同じ名前がモデルにあるため、%1 として読みました。"_s.arg(name));
    return name;
}

TkrEntityInstance *TkrDbModule::KeepReversedEntity(TkrModelInstance &AModel, TkrEntityInstance *E,
                                                   TkrPartialObjectGuard &guard, const QString &ADBNm,
                                                   const QString &ASchema, const QString &AName)
{
    E->SetPhysicalName(ReversedPName(AModel, E, ADBNm, ASchema, AName));
    InferPrimaryKey(AModel, E);
    // The release comes last: if naming or the key inference throws, the guard still has charge of
    // the half-read entity.
    guard.Release();
    return E;
}

TkrViewInstance *TkrDbModule::KeepReversedView(TkrModelInstance &AModel, TkrViewInstance *V,
                                               TkrPartialObjectGuard &guard, const QString &ADBNm,
                                               const QString &ASchema, const QString &AName)
{
    V->SetPhysicalName(ReversedPName(AModel, V, ADBNm, ASchema, AName));
    guard.Release();
    return V;
}

QStringList TkrDbModule::TakeNotes()
{
    // Returns the notes and empties the list in one step, so each note is handed out once.
    return std::exchange(m_notes, {});
}

void TkrDbModule::RaiseSessionError() const
{
    // A missing session or one without an error text still gives a readable message, that of no
    // connection.
    const TkrDbError e = m_session ? m_session->lastError() : TkrDbError{};
    throw EkrError(e.text.isEmpty() ? u"データベース未接続"_s : e.text);
}

TkrCatalogueSlot CatalogueSlotFor(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
        return TkrCatalogueSlot::Oracle;
    case dtPostgreSQL:
        return TkrCatalogueSlot::PostgreSQL;
    case dtMySQL:
        return TkrCatalogueSlot::MySQL;
    case dtDB2:
        return TkrCatalogueSlot::DB2;
    case dtHiRDB:
        return TkrCatalogueSlot::HiRDB;
    case dtSymfoware:
        return TkrCatalogueSlot::Symfoware;
    case dtSQLServer:
    case dtSQLAzure:
    // Any type not named above falls to the SQL Server slot, as in ModuleSlotType.
    default:
        return TkrCatalogueSlot::SQLServer;
    }
}

TkrDbModule *CatalogueModuleFor(TkrDatabaseType type)
{
    // The families built here exist once asked for.
    if (type == dtPostgreSQL)
        return &dmPostgreSQL();
    if (type == dtMySQL)
        return &dmMySQL();
    if (type == dtOracle)
        return &dmOracle();
    if (type == dtDB2)
        return &dmDB2();
    if (type == dtSQLServer || type == dtSQLAzure)
        return &dmSQLServer();
    if (type == dtHiRDB)
        return &dmHiRDB();
    if (type == dtSymfoware)
        return &dmSymfoware();
    // The cast gives null when the slot is empty or its entry is no TkrDbModule, so callers with a
    // type not handled above must check the result.
    return dynamic_cast<TkrDbModule *>(CatalogueModule(CatalogueSlotFor(type)));
}

TdmPostgreSQL &dmPostgreSQL()
{
    return ProgramModule<TdmPostgreSQL>(TkrCatalogueSlot::PostgreSQL);
}

TdmMySQL &dmMySQL()
{
    return ProgramModule<TdmMySQL>(TkrCatalogueSlot::MySQL);
}
