#include "db/schemareader.h"

#include "db/dbmodule.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

QString ConnectionLostText(const QString &detail)
{
    return u"データベースとの接続が切れました。( %1 )"_s.arg(detail.trimmed());
}

namespace {

// After a failure: a connection that no longer answers ends the run.
void CheckAlive(TkrDbModule &module, const EkrError &e)
{
    TkrDbSession *s = module.Session();
    if (s == nullptr || !s->connected() || !s->open(module.AliveProbeSQL()))
        throw EkrError(ConnectionLostText(e.message()));
}

} // namespace

TkrReadSchemaResult ReadSchema(TkrDbModule &module, TkrModelInstance &model, const QString &schema,
                               bool relations, qint64 dbMapID, const QString &dbName)
{
    TkrReadSchemaResult result;
    module.ClearCache();
    module.TakePassedOver();
    module.SetSQL();
    const QList<TkrDbObjectRef> objects = module.ListObjects(schema);
    model.BeginUpdate();
    struct EndUpdate
    {
        TkrModelInstance &m;
        ~EndUpdate() { m.EndUpdate(); }
    } end{model};
    auto run = [&](const TkrDbObjectRef &o, auto read) {
        try {
            read();
            result.log << module.TakePassedOver();
            return true;
        } catch (const EkrDBError &e) {
            result.log << o.name + u": "_s + e.message();
        } catch (const EkrError &e) {
            CheckAlive(module, e);
            result.log << o.name + u": "_s + e.message();
        }
        // The notes of an object that is not in the model are moot.
        module.TakePassedOver();
        return false;
    };
    for (const TkrDbObjectRef &o : objects)
        if (o.kind == TkrDbObjectRef::Table &&
            run(o, [&] { module.ReverseEntity(&model, o.schema, o.name, dbMapID, dbName); }))
            ++result.tables;
    for (const TkrDbObjectRef &o : objects)
        if (o.kind == TkrDbObjectRef::View &&
            run(o, [&] { module.ReverseView(&model, o.schema, o.name, dbMapID, dbName); }))
            ++result.views;
    if (relations) {
        try {
            module.ReverseRelation(&model);
        } catch (const EkrError &e) {
            CheckAlive(module, e);
            result.log << e.message();
        }
        result.log << module.TakePassedOver();
    }
    for (const TkrDbObjectRef &o : objects) {
        if (o.kind != TkrDbObjectRef::Procedure && o.kind != TkrDbObjectRef::Function)
            continue;
        const int type = o.kind == TkrDbObjectRef::Procedure ? kObjTypeProcedure : kObjTypeFunction;
        if (run(o, [&] { module.ReverseSource(&model, o.schema, o.name, type, dbMapID, o.oid); }))
            ++result.sources;
    }
    if (model.DBOption.InferDomain)
        module.ReverseDomain(&model);
    result.log << module.TakePassedOver();
    for (const TkrDbObjectRef &o : module.StorageObjects(model)) {
        const bool pool = o.kind == TkrDbObjectRef::BufferPool;
        if (run(o, [&] {
                if (pool)
                    module.ReverseDB2BufferPool(&model, o.name);
                else
                    module.ReverseTBS(&model, o.name);
            }))
            ++result.storageObjects;
    }
    return result;
}
