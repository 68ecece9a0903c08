#pragma once
// What every catalogue module offers: the shared operation names, the
// program-wide instance per module family and the choice of module by target
// type. The modules stay headless: they connect from parameters the caller
// gives, report status texts through a callback and read the program flags
// from TkrDbProgramState.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

#include "common/ddbmanager.h"
#include "common/krtypes.h"
#include "db/catalogrows.h"
#include "platform/abort.h"
#include "platform/dbsession.h"

class TkrModelInstance;
class TkrModelObject;
class TkrEntityInstance;
class TkrViewInstance;
class TkrSource;
class TkrTableSpace;
class TkrDB2BufferPool;
struct TkrForeignKeyRow;

// An object the catalogue does not return. Callers catch EkrError.
class EkrDBError : public EkrError
{
public:
    using EkrError::EkrError;
};

// The messages of EkrDBError, with their arguments already put in.
QString EntityNotFoundText(const QString &ASchema, const QString &AName);
QString ViewNotFoundText(const QString &ASchema, const QString &AName);
QString SourceNotFoundText(const QString &AName);

// Object-type codes of stored programs.
constexpr int kObjTypeProcedure = 102;
constexpr int kObjTypeFunction = 103;

// Program flags the modules read; the shell sets them.
struct TkrDbProgramState
{
    bool flgTrgReverse = false; // read triggers with the tables (MySQL always does)
    bool gIsAzure = false;      // the SQL Server connection is Azure SQL Database
    bool gbSQLexitFlg = true;   // no database run is in progress
};
TkrDbProgramState &DbProgramState();

// One object a schema listing returns, in the order of the reverse run.
struct TkrDbObjectRef
{
    enum Kind { Table, View, Procedure, Function, BufferPool, TableSpace };
    Kind kind = Table;
    QString schema;
    QString name;
    qint64 oid = 0; // the routine's OID on PostgreSQL (tells overloads apart)
    // As far as the listing reads them (columns obj_comment, obj_args, obj_returns).
    QString comment;
    QString arguments; // a routine's argument types, joined by ","
    QString returns;   // a function's result type
};

// The values a logon gave a connection, kept while it is open.
struct TkrDbLogonInfo
{
    QString user; // as given ("user@server" for Azure SQL Database)
    QString server;
    QString database;
    QString port; // as given; empty when the type has none
};

// The two data-migration connections each module owns beside its main one.
enum class TkrMigSide { From = 0, To = 1 };

// "host=... port=... user=... password=... dbname=..." into session parameters.
TkrDbConnectParams ParseConnInfo(const QString &connInfo, const QString &driver);

class TkrDbModule : public TkrCatalogueModule
{
public:
    using StatusCallback = std::function<void(const QString &)>;
    // Called with a stage name at fixed points of a read (tests stop the server there).
    using TestHook = std::function<void(const QString &)>;

    TkrDbModule(TkrCatalogueSlot slot, QString name);
    ~TkrDbModule() override;
    TkrDbModule(const TkrDbModule &) = delete;
    TkrDbModule &operator=(const TkrDbModule &) = delete;

    QString name() const override { return m_name; }
    bool Connected() const override;
    void Disconnect() override;

    // Opens a QtSql session with the parameters; raises EkrError with the
    // server's text when it cannot connect.
    void Connect(const TkrDbConnectParams &params);
    // Takes over a session the caller opened with the parameters, in place
    // of the open one, and reports it as Connect does; none: opens one.
    void Connect(const TkrDbConnectParams &params, std::unique_ptr<TkrDbSession> opened);
    // Takes over an open session (the replay session in tests).
    void UseSession(std::unique_ptr<TkrDbSession> session);
    TkrDbSession *Session() const { return m_session.get(); }

    void SetStatusCallback(StatusCallback fn) { m_status = std::move(fn); }

    // What the logon gave the open main connection; empty once it closes.
    const TkrDbLogonInfo &LogonInfo() const { return m_logon; }
    void SetLogonInfo(const TkrDbLogonInfo &info) { m_logon = info; }

    // The migration connections: opening or closing one reports no status,
    // leaves the program flags alone and prepares no catalogue questions.
    // sessionParams are final (an ODBC connection string where the type
    // needs one); a failed open raises EkrError with the server's text and
    // leaves the open connection of the side as it was.
    void ConnectMig(TkrMigSide side, const TkrDbConnectParams &sessionParams, const TkrDbLogonInfo &info);
    void DisconnectMig(TkrMigSide side);
    bool MigConnected(TkrMigSide side) const;
    const TkrDbLogonInfo &MigLogonInfo(TkrMigSide side) const { return m_mig[int(side)].info; }
    // For the data migration: the schemas (owners) and the tables of one on
    // that side, in name order, and a statement run there; errors raise.
    QStringList MigSchemas(TkrMigSide side);
    QStringList MigTables(TkrMigSide side, const QString &schema);
    void MigExecSQL(TkrMigSide side, const QString &sql);
    TkrDbSession *MigSession(TkrMigSide side) const { return m_mig[int(side)].session.get(); }
    void SetTestHook(TestHook fn) { m_testHook = std::move(fn); }

    // Runs one statement unchanged but for the cleaning of its ends (CR
    // removed, blanks and line breaks trimmed); raises on error.
    virtual void ExecSQL(const QString &S);
    virtual int GetDBVersion(int FixedVer) = 0;
    virtual void SetSQL() {}
    virtual void GetUsers(QStringList &S) = 0;
    // The tables, views and routines of a schema, in the order of the reverse run.
    virtual QList<TkrDbObjectRef> ListObjects(const QString &ASchema) = 0;

    virtual TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                             const QString &AName, qint64 ADBMapID, const QString &ADBNm) = 0;
    virtual TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema,
                                         const QString &AName, qint64 ADBMapID, const QString &ADBNm) = 0;
    virtual void ReverseRelation(TkrModelInstance *AModel) = 0;
    virtual TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     int AType, qint64 ADBMapID, qint64 AOID) = 0;
    virtual void ReverseDomain(TkrModelInstance *AModel);
    // The buffer pools and tablespaces a schema read brings along (those its
    // tables name and the model lacks), buffer pools first; none by default.
    virtual QList<TkrDbObjectRef> StorageObjects(const TkrModelInstance &AModel);
    virtual TkrDB2BufferPool *ReverseDB2BufferPool(TkrModelInstance *AModel, const QString &AName);
    virtual TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName);
    // A question any connection of the type answers: a read that fails
    // asks it to tell a lost connection from a bad object.
    virtual QString AliveProbeSQL() const;

    // The catalogue is read once per kind and schema and kept until the next
    // statement, connection or ClearCache: a reverse run of thousands of
    // tables costs a handful of round trips per kind, not one per table.
    virtual void ClearCache() {}
    // At the end of a run: names what the run passed over that belongs to no object read.
    virtual void NoteUnread() {}
    // At the start of a schema read: the questions it will go on to ask,
    // asked ahead where the session can (see TkrDbSession::askAhead).
    virtual void AskAhead(const QString &schema) { (void)schema; }

    // Round trips to the server since the session was opened (benchmarks).
    qint64 StatementCount() const { return m_statements; }

    // What the reads since the last call passed over or carried in another
    // form, one line each ("object: what, why"); the reverse run logs them.
    QStringList TakeNotes();

protected:
    // Opens a question with bound values; raises the session's error.
    std::unique_ptr<TkrDbQuery> Open(const QString &sql, const TkrDbParams &params = {});
    // The same for a question whose rows are all read at once.
    std::unique_ptr<TkrDbQuery> OpenWhole(const QString &sql, const TkrDbParams &params = {});
    // The same kept whole, its values made as they are read (see TkrDbTable).
    std::unique_ptr<TkrDbTable> OpenTable(const QString &sql, const TkrDbParams &params = {});
    // The same without raising: none when the server refused it.
    std::unique_ptr<TkrDbQuery> TryOpen(const QString &sql, const TkrDbParams &params = {});
    // A note of a property the model does not get as the server has it.
    void PassOver(const QString &object, const QString &property, const QString &why);
    // Every row of a question on one schema, by the text or the number of its first column.
    QHash<QString, QList<TkrCatalogueRow>> ReadRowsByName(const QString &sql, const QString &schema);
    // One kind of catalogue rows of a schema: read on first use, kept until
    // the module's ClearCache drops it. Rows says how the kind is looked up.
    template <class Rows> struct CatalogueCache
    {
        bool read = false;
        Rows rows;
    };
    // The kind's rows, from read() the first time; a read that fails leaves
    // the kind unread.
    template <class Rows, class Reader> static const Rows &ReadOnce(CatalogueCache<Rows> &kind, Reader read)
    {
        if (!kind.read) {
            kind.rows = read();
            kind.read = true;
        }
        return kind.rows;
    }
    // By the name in column 0; by the number in column 0; the first row of each name.
    using CatalogueKind = CatalogueCache<QHash<QString, QList<TkrCatalogueRow>>>;
    using CatalogueByNumber = CatalogueCache<QHash<qint64, QList<TkrCatalogueRow>>>;
    using CatalogueRowByName = CatalogueCache<QHash<QString, TkrCatalogueRow>>;
    // A kind's rows from a question on one schema, asked the first time.
    const QHash<QString, QList<TkrCatalogueRow>> &ReadOnce(CatalogueKind &kind, const QString &sql,
                                                           const QString &schema);
    const QHash<qint64, QList<TkrCatalogueRow>> &ReadOnce(CatalogueByNumber &kind, const QString &sql,
                                                          const QString &schema);
    const QHash<QString, TkrCatalogueRow> &ReadOnce(CatalogueRowByName &kind, const QString &sql,
                                                    const QString &schema);
    QHash<qint64, QList<TkrCatalogueRow>> ReadRowsByNumber(const QString &sql, const QString &schema);
    // The row of the table AName among the schema's tables by name (read
    // once); raises EkrDBError when the catalogue has no such table.
    const TkrCatalogueRow &TableRow(CatalogueRowByName &tables, const QString &sql, const QString &ASchema,
                                    const QString &AName);
    // One row per name: the first the question returns.
    QHash<QString, TkrCatalogueRow> ReadRowByName(const QString &sql, const QString &schema);
    // Objects of a schema listing: the name in the first column; the OID, when
    // asked for, in the second; kindOf may tell the kind from the row.
    void AppendObjects(QList<TkrDbObjectRef> &out, const QString &sql, const QString &schema,
                       TkrDbObjectRef::Kind kind, bool withOID,
                       const std::function<TkrDbObjectRef::Kind(const TkrCatalogueRow &)> &kindOf = {});
    // "?, ?, ..." for the values, which are bound in order.
    static QString BindList(const QStringList &values, TkrDbParams &params);
    TkrDbSession &RequireSession() const;
    void Status(const QString &text) const;
    void Hook(const QString &stage) const;
    // One line for the run's log; see TakeNotes.
    void Note(const QString &object, const QString &text);
    // The catalogue's foreign keys into the model; each one the model does
    // not get whole is noted.
    void ApplyForeignKeyRows(TkrModelInstance &AModel, const QList<TkrForeignKeyRow> &rows);
    // The same for the foreign keys of the schemas the model's tables come
    // from, asked with those schemas bound (sqlFor puts the "?, ?" list into
    // the question). The question returns one row per column pair, a key's
    // pairs together and in order: the child's schema, table and key name in
    // columns 0 to 2, the pair in childColumn and parentColumn; start reads
    // the rest of a key from its first row.
    void
    ReverseForeignKeyPairs(TkrModelInstance &AModel, const std::function<QString(const QString &)> &sqlFor,
                           int childColumn, int parentColumn,
                           const std::function<void(const TkrCatalogueRow &, TkrForeignKeyRow &)> &start);
    // One row of such a question onto the keys read so far: a new key when
    // the child's schema, table or key name changes, else one more pair.
    static void AddForeignKeyPair(QList<TkrForeignKeyRow> &keys, const TkrCatalogueRow &row, int childColumn,
                                  int parentColumn,
                                  const std::function<void(const TkrCatalogueRow &, TkrForeignKeyRow &)> &start);
    // The physical name a table or view read as AName keeps: AName, unless
    // another table of the model has exactly that name; a rename is noted.
    QString ReversedPName(TkrModelInstance &AModel, const TkrModelObject *AObject, const QString &ADBNm,
                          const QString &ASchema, const QString &AName);
    // The end of a table read: a physical name no other table of the model
    // has and a key guessed from a unique index when it has none; the table
    // then stays in the model.
    TkrEntityInstance *KeepReversedEntity(TkrModelInstance &AModel, TkrEntityInstance *E,
                                          class TkrPartialObjectGuard &guard, const QString &ADBNm,
                                          const QString &ASchema, const QString &AName);
    // The same for a view, which gets no key.
    TkrViewInstance *KeepReversedView(TkrModelInstance &AModel, TkrViewInstance *V,
                                      class TkrPartialObjectGuard &guard, const QString &ADBNm,
                                      const QString &ASchema, const QString &AName);
    virtual QString ConnectedText(const TkrDbConnectParams &params) const;
    // The catalogue questions of the migration sides: every schema, and the
    // tables of the one bound to "?".
    virtual QString MigSchemasSQL() const;
    virtual QString MigTablesSQL() const;
    // Raises the session's last error as EkrError.
    [[noreturn]] void RaiseSessionError() const;

private:
    TkrCatalogueSlot m_slot;
    QString m_name;
    std::unique_ptr<TkrDbSession> m_session;
    StatusCallback m_status;
    TestHook m_testHook;
    qint64 m_statements = 0;
    QStringList m_notes;
    TkrDbLogonInfo m_logon;
    struct MigConnection
    {
        std::unique_ptr<TkrDbSession> session;
        TkrDbLogonInfo info;
    };
    MigConnection m_mig[2];
    TkrDbSession &RequireMig(TkrMigSide side) const;
    // The first column of every row of a question on that side.
    QStringList MigColumn(TkrMigSide side, const QString &sql, const TkrDbParams &params);
};

// Where the modules' and the logon's connections come from: a QtSql session,
// or what a test puts in its place (recorded replies); empty: QtSql again.
using TkrSessionMaker = std::function<std::unique_ptr<TkrDbSession>()>;
std::unique_ptr<TkrDbSession> NewLiveSession();
void SetLiveSessionMaker(TkrSessionMaker maker);

// The module of a target type (1 and 5 share the SQL Server module); none
// while that family's module is not registered.
TkrDbModule *CatalogueModuleFor(TkrDatabaseType type);
// The slot that serves a target type.
TkrCatalogueSlot CatalogueSlotFor(TkrDatabaseType type);

// The program-wide instance of module T: made and given its slot on first
// use. Only these take the slots; others (tests, tools) do not.
template <class T> T &ProgramModule(TkrCatalogueSlot slot)
{
    static T *instance = [slot] {
        static T module;
        RegisterCatalogueModule(slot, &module);
        return &module;
    }();
    return *instance;
}

class TdmPostgreSQL;
class TdmMySQL;
// The program-wide instances; created on first use and registered in their slots.
TdmPostgreSQL &dmPostgreSQL();
TdmMySQL &dmMySQL();

// ExecSQL's cleaning: the CR of each line end outside literals and quoted
// names (as the server of type reads them) removed, then blanks, TAB, CR and
// LF trimmed.
QString CleanStatementText(const QString &S, TkrDatabaseType type);
