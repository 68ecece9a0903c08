/*
 * Fills a model from one database schema through the module's Reverse calls. ReadSchema lists the
 * objects once and walks that list a kind at a time, so tables are in the model before the views,
 * relations and programs. Each object it reads goes through the local run lambda, which turns a
 * failure into a log line or lets CheckAlive end the whole run. Lost characters and the module's
 * notes are collected after each step, so that they stand in the log next to what they concern.
 */
#include "db/schemareader.h"

#include "common/krutils.h"
#include "db/dbmodule.h"
#include "db/reverserun.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

QString ConnectionLostText(const QString &detail)
{
    return u"データベースとの接続が切れました。( %1 )"_s.arg(detail.trimmed());
}

void CheckAlive(TkrDbModule &module, const EkrError &e)
{
    TkrDbSession *s = module.Session();
    // The tests go from cheap to costly: the probe statement is sent only when there is a session
    // that still calls itself connected.
    if (s == nullptr || !s->connected() || !s->open(module.AliveProbeSQL()))
        throw EkrError(ConnectionLostText(e.message()));
}

TkrReadSchemaResult ReadSchema(TkrDbModule &module, TkrModelInstance &model, const QString &schema,
                               bool relations, qint64 dbMapID, const QString &dbName)
{
    TkrReadSchemaResult result;
    module.ClearCache();
    module.SetSQL();
    module.AskAhead(schema);
    const QList<TkrDbObjectRef> objects = module.ListObjects(schema);
    model.BeginUpdate();
    // Ends the update in a destructor, because CheckAlive may throw out of the middle of the run
    // and BeginUpdate must still get its counterpart.
    struct EndUpdate
    {
        TkrModelInstance &m;
        ~EndUpdate() { m.EndUpdate(); }
    } end{model};
    // What a read passed over follows the object's own line, if any.
    module.TakeNotes();
    const TkrXmlTextKept kept(model.DBOption.KeepServerTexts);
    TkrXmlTextLoss loss;
    const auto nameLoss = [&](const QString &object) {
        if (const QString lost = loss.Take(); !lost.isEmpty())
            result.log << LostCharactersText(object, lost);
    };
    auto run = [&](const TkrDbObjectRef &o, auto read) {
        bool ok = false;
        // Throws away what an earlier step left behind. A failed object never reaches nameLoss,
        // and its losses would otherwise be logged under this object's name.
        loss.Take();
        try {
            read();
            ok = true;
            nameLoss(o.schema.isEmpty() ? o.name : o.schema + u'.' + o.name);
        } catch (const EkrDBError &e) {
            result.log << o.name + u": "_s + e.message();
        } catch (const EkrError &e) {
            // Rethrows as a lost connection when the probe fails; the line below is written only
            // if the session still answers.
            CheckAlive(module, e);
            result.log << o.name + u": "_s + e.message();
        }
        result.log << module.TakeNotes();
        return ok;
    };
    // The kind is tested before run is called, and the count rises only when the read succeeded:
    // of three tables with one failing, tables is 2 and the log has a line for the third.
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
        nameLoss(u"リレーション"_s);
        result.log << module.TakeNotes();
    }
    for (const TkrDbObjectRef &o : objects) {
        if (o.kind != TkrDbObjectRef::Procedure && o.kind != TkrDbObjectRef::Function)
            continue;
        const int type = o.kind == TkrDbObjectRef::Procedure ? kObjTypeProcedure : kObjTypeFunction;
        if (run(o, [&] { module.ReverseSource(&model, o.schema, o.name, type, dbMapID, o.oid); }))
            ++result.sources;
    }
    module.NoteUnread();
    result.log << module.TakeNotes();
    if (model.DBOption.InferDomain)
        module.ReverseDomain(&model);
    nameLoss(u"ドメイン"_s);
    result.log << module.TakeNotes();
    // Asked with the filled model as its argument, so this has to stay behind the table pass.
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
