/*
 * Reads the chosen catalogue objects into a model and reports through optional callbacks for the
 * log, the progress and the stop request. Exec resets the shared counters and lists, settles the
 * DB mapping, and then runs the steps in a fixed order, so that view dependencies are resolved
 * against the tables and views read before. An item that is read goes through ReadOne, which turns
 * the failure of that object into a counted log line but lets a stop through to Exec. When adding
 * to a model, an object already there is dealt with before its item is read.
 */
#include "db/reverserun.h"

#include <QHash>

#include <type_traits>

#include "common/krutils.h"
#include "db/dbmodule.h"
#include "db/schemareader.h"
#include "model/bufferpool.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

QString ReverseAbortText()
{
    return u"Abort による中断"_s;
}

QString ReverseStoppedText()
{
    return u"リバースエンジニアリングを中断しました。"_s;
}

QString ReverseDoneText(int passedOver)
{
    QString text = u"リバースエンジニアリングが完了しました。"_s;
    if (passedOver > 0)
        text += u"( %1件のオブジェクトや定義をそのまま読み込めませんでした。ログを確認してください )"_s.arg(passedOver);
    return text;
}

QString LostCharactersText(const QString &object, const QString &lost)
{
    return u"%1: モデルに保存できない文字 %2 を除いて読みました。"_s.arg(object, lost);
}

namespace {

// Tables and views of the model by folded schema, name and database: the
// existing-object rule asks once per item, so no scan of the model per item.
template <class T> class TkrTableIndex
{
public:
    // Objects with equal keys share one list in the order added, and First gives the oldest one
    // left.
    void Add(const QString &key, T *p) { m_items[key].append(p); }
    T *First(const QString &key) const
    {
        const auto it = m_items.constFind(key);
        // Remove can leave an empty list under its key, so a key that is found does not yet mean
        // an object.
        return it == m_items.cend() || it->isEmpty() ? nullptr : it->first();
    }
    void Remove(const QString &key, T *p)
    {
        auto it = m_items.find(key);
        if (it != m_items.end())
            it->removeOne(p);
    }

private:
    QHash<QString, QList<T *>> m_items;
};

// ParseDDL of the views finds FROM items here instead of scanning the model.
class TkrModelTableFinder : public TkrViewTableFinder
{
public:
    explicit TkrModelTableFinder(const TkrModelInstance &m)
    {
        // insert overwrites, so of two tables with one key the later counts, while the contains
        // test below keeps the first of two views.
        for (TkrEntityInstance *e : m.Entities())
            m_items.insert(Key(e->Schema(), e->PhysicalName()), e);
        for (TkrViewInstance *v : m.Views()) {
            const QString key = Key(v->Schema(), v->PhysicalName());
            if (!m_items.contains(key))
                m_items.insert(key, v);
        }
    }
    TkrModelObject *FindTableOrView(const QString &schema, const QString &name) const override
    {
        return m_items.value(Key(schema, name));
    }

private:
    static QString Key(const QString &schema, const QString &name)
    {
        // The zero character keeps the parts apart: without it schema AB with table C and schema A
        // with table BC would share a key.
        return FoldAZ(schema) + QChar(0) + FoldAZ(name);
    }
    // Tables first: a view never replaces a table of its name.
    QHash<QString, TkrModelObject *> m_items;
};

} // namespace

TkrReverseRun::TkrReverseRun(TkrDbModule &module, TkrModelInstance &model, TReverseItems items)
    : m_module(module)
    , m_model(model)
    , m_items(std::move(items))
{
}

void TkrReverseRun::Log(const QString &text) const
{
    if (m_log)
        m_log(text);
}

void TkrReverseRun::Progress(int percent) const
{
    if (m_progress)
        m_progress(percent);
}

void TkrReverseRun::CheckStop() const
{
    if (m_stop && m_stop())
        Abort();
}

void TkrReverseRun::Step()
{
    ++m_count;
    // Reads fill the bar up to 80 percent: the third read of 7 items gives 3 * 80 / 7 = 34. The
    // product is taken in 64 bits so that a long list cannot overflow it.
    Progress(m_items.isEmpty() ? 0 : int(qint64(m_count) * 80 / m_items.size()));
}

void TkrReverseRun::SettleDBMapping()
{
    const QString &database = m_model.DBOption.Database;
    TkrDBMapping *found = nullptr;
    for (TkrDBMapping *m : m_model.DBMappings())
        if (m->Database() == database) {
            found = m;
            break;
        }
    if (found == nullptr) {
        found = new TkrDBMapping(&m_model, m_model.MaxID());
        found->SetName(database);
        found->SetDatabase(database);
        found->SetBackColor(TColor(0xFFFFFF));
    }
    m_mapID = found->ID();
    m_mapDatabase = found->Database();
    // Stays empty in a model of one database; the table and view reads are given it as it is.
    m_dbName = m_model.DBOption.DBMulti ? m_mapDatabase : QString();
}

QString TkrReverseRun::Key(const QString &schema, const QString &name, qint64 mapID) const
{
    QString key = FoldAZ(schema) + QChar(0) + FoldAZ(name);
    // In a model of several databases the same table may exist once per
    // database; the mapping's database tells them apart, whatever its name.
    if (m_model.DBOption.DBMulti) {
        const TkrDBMapping *m = m_model.DBMappings().FindID(mapID);
        // An ID without a mapping gives an empty database part, still behind its separator.
        key += QChar(0) + (m ? m->Database() : QString());
    }
    return key;
}

template <class Read> void TkrReverseRun::ReadOne(const QString &line, Read read)
{
    Step();
    Log(line);
    // Drops notes left from earlier work, which LogNotes below would otherwise count against this
    // object.
    m_module.TakeNotes();
    TkrXmlTextLoss loss;
    try {
        read();
        // A failed object is gone with its texts: only its failure is named.
        LogLoss(line, loss);
    } catch (const EAbort &) {
        // A stop must reach Exec; taken for a failure it would only be counted, and the reading
        // would go on.
        throw;
    } catch (const EkrDBError &e) {
        PassOver(e.message());
    } catch (const EkrError &e) {
        // A lost connection ends the run; anything else is the object's own failure.
        CheckAlive(m_module, e);
        PassOver(e.message());
    }
    // Runs after a failure too, so one object can count several times: a failed read that left two
    // notes adds 3 to m_passedOver.
    LogNotes();
}

void TkrReverseRun::PassOver(const QString &line)
{
    Log(line);
    ++m_passedOver;
    m_passedOverLines << line;
}

void TkrReverseRun::LogLoss(const QString &object, TkrXmlTextLoss &loss)
{
    const QString lost = loss.Take();
    if (lost.isEmpty())
        return;
    PassOver(LostCharactersText(object, lost));
}

void TkrReverseRun::LogNotes()
{
    for (const QString &note : m_module.TakeNotes())
        PassOver(note);
}

void TkrReverseRun::Exec(bool reverseRelation)
{
    DbProgramState().gbSQLexitFlg = false;
    m_newEntities.clear();
    m_newViews.clear();
    m_created.clear();
    m_count = 0;
    m_passedOver = 0;
    m_passedOverLines.clear();
    m_module.ClearCache();
    // Must come before the reads, which need m_mapID and m_dbName for their keys and calls.
    SettleDBMapping();
    m_model.BeginUpdate();
    // What the reads below drop from a text is named per object; the
    // database side of a comparison keeps every text as the server has it.
    const TkrXmlTextKept kept(m_model.DBOption.KeepServerTexts);
    // Serves the relation and domain steps, which do not go through ReadOne and its loss object
    // for each item.
    TkrXmlTextLoss loss;
    // Ends the update and sets the flag on every way out, exceptions included. close is declared
    // outside the try block, so the handlers below log their lines before the update ends.
    struct Close
    {
        TkrModelInstance &m;
        ~Close()
        {
            m.EndUpdate();
            DbProgramState().gbSQLexitFlg = true;
        }
    } close{m_model};
    try {
        Progress(0);
        ReadTables();
        ReadViews();
        Progress(80);
        ParseViews();
        Progress(85);
        Log(u"リレーション情報をリバース中..."_s);
        if (reverseRelation) {
            m_module.ReverseRelation(&m_model);
            LogLoss(u"リレーション"_s, loss);
            LogNotes();
        }
        ReadSources();
        // These notes arise outside ReadOne, so LogNotes has to follow at once: the next ReadOne
        // starts by discarding whatever notes are pending.
        m_module.NoteUnread();
        LogNotes();
        Progress(87);
        Log(u"ドメイン情報を推定中..."_s);
        if (m_model.DBOption.InferDomain) {
            m_module.ReverseDomain(&m_model);
            LogLoss(u"ドメイン"_s, loss);
            LogNotes();
        }
        if (m_model.DBOption.DBType == dtDB2)
            ReadBufferPools();
        ReadTableSpaces();
    } catch (const EAbort &) {
        Log(ReverseAbortText());
        Log(ReverseStoppedText());
        throw;
    } catch (const EkrError &e) {
        Log(e.message());
        Log(ReverseStoppedText());
        throw;
    }
}

// True means the item is to be read: either nothing was found, or AddRevReplace is set and the
// found object has been deleted. After true the caller must not use found again; after false it is
// untouched.
template <class T> bool TkrReverseRun::MakeRoom(T *found)
{
    if (found == nullptr)
        return true;
    if (!m_model.DBOption.AddRevReplace)
        return false;
    // An object this run made and a later item replaces is no longer new.
    if (m_created.remove(found)) {
        // The lists are cleared before the delete because NewEntities and NewViews hand these
        // pointers out. A TkrSource is never put into m_created, so it needs no branch here.
        if constexpr (std::is_same_v<T, TkrEntityInstance>)
            m_newEntities.removeOne(found);
        else if constexpr (std::is_same_v<T, TkrViewInstance>)
            m_newViews.removeOne(found);
    }
    delete found; // its figures and what depends on it go with it
    return true;
}

void TkrReverseRun::ReadTables()
{
    Log(u"テーブル情報をリバース中..."_s);
    const bool adding = m_model.DBOption.AddReverse;
    TkrTableIndex<TkrEntityInstance> index;
    if (adding)
        for (TkrEntityInstance *e : m_model.Entities())
            index.Add(Key(e->Schema(), e->PhysicalName(), e->DBMappingID()), e);
    for (const TReverseItem &item : std::as_const(m_items)) {
        CheckStop();
        if (item.ObjectType != kObjTypeTable)
            continue;
        if (adding) {
            const QString key = Key(item.Schema, item.ObjectName, m_mapID);
            TkrEntityInstance *found = index.First(key);
            // Taken out before MakeRoom, which may delete the object and would leave a dangling
            // pointer in the index. If the object is kept, it is put back below.
            if (found)
                index.Remove(key, found);
            if (!MakeRoom(found)) {
                index.Add(key, found);
                continue;
            }
        }
        // Stays null when ReadOne passes over a failure, so nothing is listed or indexed for that
        // item.
        TkrEntityInstance *made = nullptr;
        ReadOne(item.Schema + u'.' + item.ObjectName, [&] {
            made = m_module.ReverseEntity(&m_model, item.Schema, item.ObjectName, m_mapID, m_dbName);
        });
        if (made) {
            m_newEntities.append(made);
            m_created.insert(made);
            // Indexed at once, so a second item with the same key meets this object: with
            // AddRevReplace it replaces it, without it the second item is skipped.
            if (adding)
                index.Add(Key(made->Schema(), made->PhysicalName(), made->DBMappingID()), made);
        }
    }
}

void TkrReverseRun::ReadViews()
{
    Log(u"ビュー情報をリバース中..."_s);
    const bool adding = m_model.DBOption.AddReverse;
    // Holds views only, so a table of the same schema and name does not count as an existing
    // object here. The index is handled in the same order as in ReadTables.
    TkrTableIndex<TkrViewInstance> index;
    if (adding)
        for (TkrViewInstance *v : m_model.Views())
            index.Add(Key(v->Schema(), v->PhysicalName(), v->DBMappingID()), v);
    for (const TReverseItem &item : std::as_const(m_items)) {
        CheckStop();
        if (item.ObjectType != kObjTypeView)
            continue;
        if (adding) {
            const QString key = Key(item.Schema, item.ObjectName, m_mapID);
            TkrViewInstance *found = index.First(key);
            if (found)
                index.Remove(key, found);
            if (!MakeRoom(found)) {
                index.Add(key, found);
                continue;
            }
        }
        TkrViewInstance *made = nullptr;
        ReadOne(item.Schema + u'.' + item.ObjectName, [&] {
            made = m_module.ReverseView(&m_model, item.Schema, item.ObjectName, m_mapID, m_dbName);
        });
        if (made) {
            m_newViews.append(made);
            m_created.insert(made);
            if (adding)
                index.Add(Key(made->Schema(), made->PhysicalName(), made->DBMappingID()), made);
        }
    }
}

// Parses every view of the model, not just the new ones, since older views may name tables that
// this run added or replaced. The finder holds plain pointers taken when it is built, so it must
// be made after ReadTables and ReadViews have done their deleting, and no table or view may be
// deleted while it is in use.
void TkrReverseRun::ParseViews()
{
    Log(u"ビュー依存情報をリバース中..."_s);
    if (m_model.Views().IsEmpty())
        return;
    const TkrModelTableFinder finder(m_model);
    for (TkrViewInstance *v : m_model.Views())
        v->ParseDDL(&finder);
}

void TkrReverseRun::ReadSources()
{
    Log(u"PROCEDURE、FUNCTION情報をリバース中..."_s);
    const bool adding = m_model.DBOption.AddReverse;
    const bool byOID = m_model.DBOption.DBType == dtPostgreSQL;
    for (const TReverseItem &item : std::as_const(m_items)) {
        CheckStop();
        if (item.ObjectType != kObjTypeProcedure && item.ObjectType != kObjTypeFunction)
            continue;
        if (adding) {
            // PostgreSQL allows several functions of one name that differ in their arguments, so
            // the name alone would not tell which one is meant; the OID does.
            TkrSource *found = byOID ? m_model.Sources().FindOID(int(item.OID))
                                     : m_model.Sources().FindName(item.Schema, item.ObjectName);
            if (!MakeRoom(found))
                continue;
        }
        ReadOne(item.ObjectName, [&] {
            m_module.ReverseSource(&m_model, item.Schema, item.ObjectName, item.ObjectType, m_mapID, item.OID);
        });
    }
}

void TkrReverseRun::ReadBufferPools()
{
    Log(u"バッファプール情報をリバース中..."_s);
    for (const TReverseItem &item : std::as_const(m_items)) {
        CheckStop();
        if (item.ObjectType != kObjTypeBufferPool)
            continue;
        // Unlike MakeRoom this does not ask AddRevReplace: a pool of the same name is always
        // replaced when adding. Deleting a null pointer does nothing, so a new name needs no test.
        if (m_model.DBOption.AddReverse)
            delete m_model.DB2BufferPools().FindName(item.ObjectName);
        ReadOne(item.ObjectName, [&] { m_module.ReverseDB2BufferPool(&m_model, item.ObjectName); });
    }
}

void TkrReverseRun::ReadTableSpaces()
{
    Log(u"表領域情報をリバース中..."_s);
    const TkrDatabaseType type = m_model.DBOption.DBType;
    const bool readable = type == dtOracle || type == dtSQLServer || type == dtDB2;
    for (const TReverseItem &item : std::as_const(m_items)) {
        CheckStop();
        if (item.ObjectType != kObjTypeTableSpace)
            continue;
        if (m_model.DBOption.AddReverse)
            delete m_model.TableSpaces().FindName(item.ObjectName);
        ReadOne(item.ObjectName, [&] {
            // For the other database types the item is still logged and counted as read, but
            // nothing is put into the model.
            if (readable)
                m_module.ReverseTBS(&m_model, item.ObjectName);
        });
    }
}

