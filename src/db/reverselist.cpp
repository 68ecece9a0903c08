#include "db/reverselist.h"

#include "platform/abort.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

QList<TkrDbObjectRef> ListReverseObjects(TkrDbModule &module, const QStringList &owners, const TkrListKinds &kinds)
{
    QList<TkrDbObjectRef> out;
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
        if (!session)
            throw EkrDBError(u"データベース未接続"_s);
        auto rows = session->open(q.sql);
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
