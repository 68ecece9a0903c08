/*
 * Fills the choices of a reverse-engineering setup from the connected database. ListOwnerChoice
 * gives the owners and the entry ticked at first, ListReverseObjects turns chosen owners and kinds
 * into catalogue objects, and ListStorageItems queries the storage objects through the module's
 * session. The functions keep no state of their own between calls, and a failed storage query
 * leaves as EkrDBError.
 */
#include "db/reverselist.h"

#include "db/dpgs.h"
#include "platform/abort.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

TkrOwnerChoice ListOwnerChoice(TkrDbModule &module, TkrDatabaseType type, const QString &user,
                               const QString &database)
{
    TkrOwnerChoice c;
    const bool sqlServer = type == dtSQLServer || type == dtSQLAzure;
    if (type == dtPostgreSQL)
        dmPostgreSQL().GetSchema(c.Owners, user);
    else
        module.GetUsers(c.Owners);
    const bool schemas = type == dtPostgreSQL || (sqlServer && module.GetDBVersion(0) >= 9);
    c.Owners.prepend(schemas ? u"全スキーマ"_s : u"全ユーザー"_s);
    if (type == dtPostgreSQL || sqlServer)
        return c;
    const QString &match = type == dtMySQL ? database : user;
    // Entry 0 is the prepended all-owners entry, so the search starts at 1. With the owners HR and
    // SCOTT and the logon user scott, the list holds three entries and Checked becomes 2; with no
    // match it stays 0.
    for (int i = 1; i < c.Owners.size(); ++i)
        if (c.Owners[i].compare(match, Qt::CaseInsensitive) == 0) {
            c.Checked = i;
            break;
        }
    return c;
}

bool IsPgSystemSchema(const QString &schema)
{
    return schema.startsWith(u"pg_"_s) || schema == u"information_schema"_s;
}

QList<TkrDbObjectRef> ListReverseObjects(TkrDbModule &module, const QStringList &owners, const TkrListKinds &kinds)
{
    QList<TkrDbObjectRef> out;
    // With no kind wanted the catalogue is not asked at all.
    if (!kinds.tables && !kinds.views && !kinds.procedures && !kinds.functions)
        return out;
    for (const QString &owner : owners)
        for (const TkrDbObjectRef &o : module.ListObjects(owner)) {
            const bool wanted = (o.kind == TkrDbObjectRef::Table && kinds.tables) ||
                                (o.kind == TkrDbObjectRef::View && kinds.views) ||
                                (o.kind == TkrDbObjectRef::Procedure && kinds.procedures) ||
                                (o.kind == TkrDbObjectRef::Function && kinds.functions);
            if (wanted)
                out << o;
        }
    return out;
}

TReverseItems ListStorageItems(TkrDbModule &module, TkrDatabaseType type, bool azure)
{
    struct Query
    {
        QString sql;
        int type;
    };
    QList<Query> queries;
    switch (type) {
    case dtOracle:
        queries = {{u"SELECT A.TABLESPACE_NAME\nFROM DBA_TABLESPACES A"_s, kObjTypeTableSpace}};
        break;
    case dtSQLServer:
        if (!azure)
            queries = {{u"select gp.groupname\nfrom sysfilegroups gp"_s, kObjTypeTableSpace}};
        break;
    case dtDB2:
        queries = {{u"SELECT BPNAME\nFROM SYSIBM.SYSBUFFERPOOLS"_s, kObjTypeBufferPool},
                   {u"SELECT A.TBSPACE\nFROM SYSIBM.SYSTABLESPACES A"_s, kObjTypeTableSpace}};
        break;
    default:
        break;
    }
    TReverseItems items;
    TkrDbSession *session = module.Session();
    for (const Query &q : std::as_const(queries)) {
        // Asked inside the loop, so a type without queries gives an empty list even with no
        // session.
        if (!session)
            throw EkrDBError(u"データベース未接続"_s);
        auto rows = session->open(q.sql);
        // A failure drops the names gathered so far: on DB2 a refused tablespace query also loses
        // the buffer pools.
        if (!rows)
            throw EkrDBError(session->lastError().text);
        while (rows->next()) {
            TReverseItem item;
            item.ObjectType = q.type;
            item.ObjectName = rows->value(0).toString().trimmed();
            items << item;
        }
    }
    return items;
}
