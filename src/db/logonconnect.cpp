/*
 * Turns the values of a logon form into an open connection, either a module's main one or one of
 * its two migration sides. Values come in from the caller's request, are compared with the
 * connection already open, are checked, and then become session parameters plus the logon info the
 * module keeps for later comparisons. CheckLogonFields trims the fields in place, so it belongs
 * before the opening functions, which use them as they stand. Both opening functions bring up the
 * new connection before they close earlier ones, so a refused logon costs nothing.
 */
#include "db/logonconnect.h"

#include "common/krutils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

#include "common/kroption.h"
#include "db/ddb2.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"

using namespace Qt::StringLiterals;

namespace {

bool IsSqlServer(int type)
{
    return type == dtSQLServer || type == dtSQLAzure;
}

QString ProgramFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// "User_Name" as the server is given it: Azure joins the server's name.
QString LogonUserName(const TkrLogonFields &f)
{
    // User "app" on server "srv1" becomes "app@srv1" for Azure; the other types get the plain
    // name.
    return f.type == dtSQLAzure ? f.user + u'@' + f.page(f.type).server : f.user;
}

QString OracleAuthMode(int mode)
{
    return mode == 1 ? u"SysDBA"_s : mode == 2 ? u"SysOper"_s : u"Normal"_s;
}

// The Oracle ODBC driver's connection string for a net service name.
QString OracleOdbcConnectString(const TkrLogonFields &f)
{
    QString s = u"DRIVER={Oracle};DBQ="_s + OdbcQuoteValue(f.page(dtOracle).database);
    // Mode 1 appends ";DBA=W;PRIVILEGE=SYSDBA" and mode 2 the same with SYSOPER; mode 0 adds
    // nothing, which leaves an ordinary logon.
    if (f.oraMode != 0)
        s += u";DBA=W;PRIVILEGE="_s + OracleAuthMode(f.oraMode).toUpper();
    return s;
}

TkrMigSide MigOf(TkrLogonSide side)
{
    // General would come out as From, so callers must deal with General before they ask.
    return side == TkrLogonSide::MigTo ? TkrMigSide::To : TkrMigSide::From;
}

// The modules in the order the connections are closed.
const TkrDatabaseType kCloseOrder[] = {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL,
                                       dtDB2,    dtHiRDB,     dtSymfoware};

// Every module's connection of the side, but keep's.
void CloseMigSide(TkrMigSide side, const TkrDbModule *keep = nullptr)
{
    // With no module to keep, the side is closed on every module in the list; types without a
    // module are passed over.
    for (TkrDatabaseType t : kCloseOrder)
        if (TkrDbModule *m = CatalogueModuleFor(t); m && m != keep)
            m->DisconnectMig(side);
}

} // namespace

bool LogonSideConnected(TkrDbModule &module, TkrLogonSide side)
{
    return side == TkrLogonSide::General ? module.Connected() : module.MigConnected(MigOf(side));
}

TkrDbLogonInfo LogonSideInfo(TkrDbModule &module, TkrLogonSide side)
{
    return side == TkrLogonSide::General ? module.LogonInfo() : module.MigLogonInfo(MigOf(side));
}

void PrefillFromRequest(const TkrLogonRequest &req, TkrLogonFields &fields)
{
    const int type = req.DBType;
    fields.type = type;
    fields.user = req.UserID;
    // Type and user are already set, but a type without a page has nowhere to put the rest, and
    // page() must not be asked for it.
    if (LogonPageOf(type) < 0)
        return;
    TkrLogonPage &p = fields.page(type);
    p.database = req.Database;
    // For these three types the request's server is ignored and the page keeps the value it had.
    if (type != dtOracle && type != dtHiRDB && type != dtSymfoware)
        p.server = req.Server;
    // A caller without a port keeps the field's default.
    if ((type == dtPostgreSQL || type == dtMySQL) && req.Port > 0)
        p.port = QString::number(req.Port);
}

void StripAzureServer(TkrLogonFields &fields)
{
    if (fields.type != dtSQLAzure)
        return;
    const QString server = fields.page(dtSQLAzure).server.trimmed();
    // With server "srv1" the user "app@srv1" becomes "app". The match is case-sensitive, so a
    // suffix in another case stays.
    fields.user.remove(u'@' + server);
}

bool PrefillFromCaller(const TkrLogonRequest &req, TkrLogonSide side, int flgFromTo)
{
    // A null module makes the connection tests below fail for MySQL, leaving the user name as its
    // only way to a yes.
    TkrDbModule *m = req.DBType == dtMySQL ? nullptr : CatalogueModuleFor(req.DBType);
    if (side == TkrLogonSide::General)
        return !req.UserID.isEmpty() || (m && m->Connected());
    // Both sides are looked at, whichever the dialog opens.
    return (flgFromTo == 1 && !req.UserID.isEmpty()) || (m && m->MigConnected(TkrMigSide::From)) ||
           (flgFromTo == 2 && !req.UserID.isEmpty()) || (m && m->MigConnected(TkrMigSide::To));
}

std::optional<TkrLogonRequest> AlreadyConnected(const TkrLogonFields &f, TkrLogonSide side,
                                                const TkrLogonRequest &req)
{
    const int type = f.type;
    // The negative test comes before the cast to the enum. HiRDB and Symfoware never match, so
    // their dialog is shown.
    if (type < 0 || type == dtHiRDB || type == dtSymfoware)
        return std::nullopt;
    TkrDbModule *m = CatalogueModuleFor(TkrDatabaseType(type));
    if (!m || !LogonSideConnected(*m, side))
        return std::nullopt;
    const TkrDbLogonInfo info = LogonSideInfo(*m, side);
    const TkrLogonPage &p = f.page(type);
    QString user = f.user;
    // LogonInfoOf stores the Azure user joined with its server, so the form's user must be joined
    // the same way or the two would never agree.
    if (type == dtSQLAzure)
        user = f.user.trimmed() + u'@' + p.server.trimmed();
    if (!SameLogonText(info.user, user) || !SameLogonText(info.database, p.database))
        return std::nullopt;
    if ((IsSqlServer(type) || type == dtPostgreSQL || type == dtMySQL) && !SameLogonText(info.server, p.server))
        return std::nullopt;
    if (type == dtPostgreSQL || type == dtMySQL) {
        // The stored port is text and may be empty, since PostgreSQL's is kept as typed. An
        // unreadable one is compared as the type's default port, so an empty stored port matches a
        // form that shows the default.
        bool ok = false;
        int port = info.port.trimmed().toInt(&ok);
        if (!ok)
            port = LogonDefaultPort(type);
        if (port != LogonPortValue(p.port))
            return std::nullopt;
    }
    TkrLogonRequest out = LogonResult(f, req);
    // Folding touches only the returned values; the comparisons above worked on the form's own
    // text.
    if (type == dtOracle) {
        out.UserID = FoldAZ(out.UserID);
        out.Database = FoldAZ(out.Database);
    }
    return out;
}

TkrLogonRequest LogonResult(const TkrLogonFields &f, const TkrLogonRequest &req)
{
    // Starting from the request keeps what the form does not hold: KeepType, Ask, and the port for
    // types other than PostgreSQL and MySQL.
    TkrLogonRequest out = req;
    out.DBType = TkrDatabaseType(f.type);
    const TkrLogonPage &p = f.page(f.type);
    out.UserID = f.user.trimmed();
    out.Database = p.database.trimmed();
    out.Server = f.type == dtOracle ? QString() : p.server.trimmed();
    if (f.type == dtPostgreSQL || f.type == dtMySQL)
        out.Port = LogonPortValue(p.port);
    return out;
}

// Stops at the first refusal, so one message and one focus field come back however many fields are
// empty. An empty user name is not refused here.
std::optional<TkrLogonRefusal> CheckLogonFields(TkrLogonFields &f, bool migration)
{
    auto refuse = [](const QString &text, const char *focus) {
        return TkrLogonRefusal{text, QString::fromLatin1(focus)};
    };
    // Tested first, so these two types get their own message and the fields are left untrimmed.
    if (f.type == dtHiRDB || f.type == dtSymfoware) {
        const QString name = f.type == dtHiRDB ? u"HiRDB"_s : u"Symfoware"_s;
        return refuse((migration ? u"%1には接続できません。"_s : u"%1は64bit版では接続できません。"_s).arg(name),
                      "cmbDatabaseType");
    }
    // The password goes to the server as typed: blanks may belong to it.
    f.user = f.user.trimmed();
    f.page(dtOracle).database = f.page(dtOracle).database.trimmed();
    // Must come before page() is asked for the type, as a negative page number means there is
    // none.
    if (LogonPageOf(f.type) < 0)
        return refuse(u"%1が選択されていません。"_s.arg(u"データベースタイプ"_s), "cmbDatabaseType");
    const TkrLogonPage &p = f.page(f.type);
    struct Required
    {
        int page;
        bool server; // else the database
        const char *field;
    };
    // Row order decides which empty field is reported: with both SQL Server fields blank, the
    // server is named. PostgreSQL and MySQL have no database row, so an empty database passes for
    // them.
    static const Required kRequired[] = {
        {lpOracle, false, "cmbOraDatabase"}, {lpSQLServer, true, "txtSQLServer"},
        {lpSQLServer, false, "txtSQLDatabase"}, {lpPostgreSQL, true, "txtPGSServer"},
        {lpMySQL, true, "txtMySServer"},       {lpDB2, true, "txtDB2Server"},
        {lpDB2, false, "txtDB2DB"},
    };
    for (const Required &r : kRequired) {
        if (r.page != LogonPageOf(f.type))
            continue;
        const QString &text = r.server ? p.server : p.database;
        // Trimming here serves the test only: a field of blanks counts as empty, while a filled
        // one keeps its outer blanks.
        if (text.trimmed().isEmpty())
            return refuse(u"%1を入力して下さい。"_s.arg(r.server ? u"サーバー"_s : u"データベース"_s), r.field);
    }
    return std::nullopt;
}

TkrDbConnectParams LogonSessionParams(const TkrLogonFields &f)
{
    const TkrLogonPage &p = f.page(f.type);
    TkrDbConnectParams c;
    c.user = LogonUserName(f);
    c.password = f.password;
    c.host = p.server;
    c.database = p.database;
    switch (f.type) {
    case dtOracle:
        c.driver = u"QODBC"_s;
        // The net service name travels inside the connection string, which takes the place of the
        // database name; user and password stay separate.
        c.host.clear();
        c.database = OracleOdbcConnectString(f);
        break;
    case dtSQLServer:
    case dtSQLAzure: {
        c.driver = u"QODBC"_s;
        // The builder is handed c while it still holds user and password, so they may be cleared
        // only after this call. Windows authentication applies to SQL Server alone; for Azure the
        // flag is ignored.
        c.database = MssqlOdbcConnectString(c, f.type == dtSQLServer && f.windows);
        c.user.clear();
        c.password.clear();
        break;
    }
    case dtPostgreSQL: {
        c.driver = u"QPSQL"_s;
        c.port = p.port.trimmed().toInt();
        QString options = u"application_name="_s + ProgramFileName();
        // Options are joined with semicolons, for example
        // "application_name=app.exe;client_encoding=UTF8". A blank setting adds no encoding entry.
        if (!gOption.CharacterSet.trimmed().isEmpty())
            options += u";client_encoding="_s + gOption.CharacterSet.trimmed();
        c.options = options;
        break;
    }
    case dtMySQL:
        // The driver reads every text as UTF-8 (utf8mb4), so no other client
        // character set is asked for: the texts would come back garbled.
        c.driver = u"QMYSQL"_s;
        c.port = LogonPortValue(p.port);
        break;
    case dtDB2:
        c.driver = u"QODBC"_s;
        // User and password are passed into the string here, so the separate fields are emptied
        // afterwards.
        c.database = Db2OdbcConnectString(p.database, f.user, f.password);
        c.user.clear();
        c.password.clear();
        break;
    default:
        break;
    }
    return c;
}

TkrDbLogonInfo LogonInfoOf(const TkrLogonFields &f)
{
    const TkrLogonPage &p = f.page(f.type);
    TkrDbLogonInfo info;
    info.user = LogonUserName(f);
    info.database = p.database;
    // Server and port are filled only for types where AlreadyConnected can compare them, plus
    // DB2's server.
    if (f.type != dtOracle && f.type != dtHiRDB && f.type != dtSymfoware)
        info.server = p.server;
    if (f.type == dtPostgreSQL)
        info.port = p.port;
    else if (f.type == dtMySQL)
        info.port = QString::number(LogonPortValue(p.port));
    return info;
}

void OpenLogonConnection(const TkrLogonFields &f)
{
    const auto type = TkrDatabaseType(f.type);
    TkrDbModule *m = CatalogueModuleFor(type);
    if (!m)
        throw EkrError(u"データベースタイプが選択されていません。"_s);
    // The Oracle client reads this variable from the process environment, so it has to be set
    // before the session opens. A blank option leaves the existing value alone.
    if (type == dtOracle && !gOption.OracleHome.trimmed().isEmpty())
        qputenv("ORACLE_HOME", gOption.OracleHome.trimmed().toLocal8Bit());
    // The new connection opens while the open one stays: a logon that fails
    // leaves the earlier connection as it was.
    const TkrDbConnectParams params = LogonSessionParams(f);
    // The session belongs to this function until it is moved into the module; if connecting fails,
    // the throw happens before anything else has been closed.
    std::unique_ptr<TkrDbSession> opened = NewLiveSession();
    if (!opened->connect(params))
        throw EkrError(opened->lastError().text);
    try {
        // From here on the earlier connections are gone, so a later failure can no longer fall
        // back on them.
        DisconnectAll();
        const TkrDbLogonInfo info = LogonInfoOf(f);
        // Kept before the open: the status text names them.
        m->SetLogonInfo(info);
        const TkrLogonPage &p = f.page(type);
        if (IsSqlServer(type) || type == dtDB2) {
            // These modules learn the server's kind as they connect: on the
            // connection just opened, which no second open repeats.
            TkrDbConnectParams c;
            // Built anew from the fields because params has its user and password emptied for
            // these types. SQL Server and Azure take the name from info, joined with the server
            // for Azure; DB2 takes the plain one.
            c.user = IsSqlServer(type) ? info.user : f.user;
            c.password = f.password;
            c.host = p.server;
            c.database = p.database;
            if (type == dtDB2)
                dmDB2().ConnectODBC(c, std::move(opened));
            else
                dmSQLServer().ConnectODBC(c, type == dtSQLServer && f.windows, std::move(opened));
        } else {
            m->Connect(params, std::move(opened));
        }
        if (type != dtPostgreSQL)
            m->SetSQL();
    } catch (...) {
        // The module may be half set up at this point, so its connection is closed and its logon
        // info emptied; otherwise a later comparison could match a logon that failed.
        DisconnectAll();
        m->SetLogonInfo({});
        throw;
    }
}

void OpenMigConnection(const TkrLogonFields &f, TkrMigSide side)
{
    const auto type = TkrDatabaseType(f.type);
    TkrDbModule *m = CatalogueModuleFor(type);
    if (!m)
        throw EkrError(u"データベースタイプが選択されていません。"_s);
    if (type == dtOracle && !gOption.OracleHome.trimmed().isEmpty())
        qputenv("ORACLE_HOME", gOption.OracleHome.trimmed().toLocal8Bit());
    // A failed open leaves the side's open connection as it was; only once
    // the new one is in do the side's others close.
    m->ConnectMig(side, LogonSessionParams(f), LogonInfoOf(f));
    // The module itself is spared because its connection on this side is the one just made.
    CloseMigSide(side, m);
    try {
        // DB2's questions are fixed texts; no other module prepares any here.
        if (type == dtDB2 && side == TkrMigSide::To)
            m->SetSQL();
    } catch (...) {
        // No module is spared this time: the new connection goes too, and the side ends up with
        // nothing open.
        CloseMigSide(side);
        throw;
    }
}
