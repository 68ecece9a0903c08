/*
 * Prepares the database side of a comparison with a model: it chooses the tables and views to
 * read, reads them into a model of their own, and tells objects the database lacks from objects
 * that could not be read. Control normally runs from a scope to a list of items, through
 * ReadDatabaseSide, and back to a scope from which the unread objects are taken out. While a read
 * object lives, a program-wide trigger flag is held on. The remaining functions question the live
 * connection, mostly MySQL, for the defaults and server-written forms that TkrCompareSetup
 * carries, or list broken views and table objects and word the messages about them.
 */
#include "compare/databaseside.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/pgforms.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "platform/dbsession.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "db/reverselist.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/storage.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// An object of the database side as the comparison pairs it: by kind,
// schema and name without regard to the case of ASCII letters.
QString ItemKey(int kind, const QString &schema, const QString &name)
{
    // The kind keeps a table and a view of one name apart, and the control character 0x1f keeps
    // the parts apart: schema "a" with name "bc" must not give the same key as schema "ab" with
    // name "c".
    return QString::number(kind) + QChar(0x1f) + FoldAZ(schema) + QChar(0x1f) + FoldAZ(name);
}

} // namespace

// Index 0 stands for the whole model, and a user list forces the whole model whatever the index
// is, since that test comes before the range check. Another index takes only the instances behind
// the figures on that page, and an index out of range, or a document without a main model, gives
// an empty scope that still carries UserList.
TkrCompareScope CompareScopeOf(const TkrDiagram &doc, int modelIndex, bool userList)
{
    TkrCompareScope scope;
    scope.UserList = userList;
    const TkrModelView *main = doc.MainModel();
    const TkrModelInstance *root = main ? main->Instance() : nullptr;
    if (!root)
        return scope;
    if (userList || modelIndex == 0) {
        for (TkrEntityInstance *e : root->Entities())
            scope.Entities << e;
        for (TkrViewInstance *v : root->Views())
            scope.Views << v;
        return scope;
    }
    if (modelIndex < 0 || modelIndex >= doc.ModelViewCount())
        return scope;
    const TkrModelView *page = doc.ModelView(modelIndex);
    for (const TkrEntity *box : page->Entities())
        scope.Entities << box->Instance();
    for (const TkrView *box : page->Views())
        scope.Views << box->Instance();
    return scope;
}

TReverseItems CompareModelItems(const TkrCompareSetup &s, const TkrCompareScope &scope)
{
    TReverseItems items;
    items.reserve(scope.Entities.size() + scope.Views.size());
    // Logical-only objects have no place in the database and are skipped. A mapping ID of 0 or
    // below means no filter; with 3 chosen, only objects whose own mapping is 3 remain.
    auto wanted = [&](TkrShowType show, qint64 mapping) {
        return show != stLogical && (s.DBMappingID <= 0 || mapping == s.DBMappingID);
    };
    // Objects are read by the schema they are paired by, under the names
    // the server folded them to.
    auto stored = [&](const QString &name) { return StoredName(s, name); };
    // The default schema is filled in first and folded afterwards, so a schema taken from the
    // setup passes through the same folding as one the model names.
    for (const TkrEntityInstance *e : scope.Entities)
        if (wanted(e->ShowType(), e->DBMappingID()))
            items.append({kObjTypeTable, stored(EffectiveSchema(s, e->Schema())), stored(e->PhysicalName())});
    for (const TkrViewInstance *v : scope.Views)
        if (wanted(v->ShowType(), v->DBMappingID()))
            items.append({kObjTypeView, stored(EffectiveSchema(s, v->GetSchema())), stored(v->PhysicalName())});
    return items;
}

TReverseItems CompareUserItems(TkrDbModule &module, const QStringList &users)
{
    // Only tables and views are asked for, which is why the loop below can take whatever is not a
    // view as a table.
    TkrListKinds kinds;
    kinds.tables = true;
    kinds.views = true;
    TReverseItems items;
    for (const TkrDbObjectRef &o : ListReverseObjects(module, users, kinds))
        items.append({o.kind == TkrDbObjectRef::View ? kObjTypeView : kObjTypeTable, o.schema, o.name});
    return items;
}

// Sets up an empty model for the reader to fill and the two sets that Log sorts lines by: the
// exact "not found" text of each item, and the types compared by themselves. It also changes
// program state that the destructor puts back, so the object has to live for the whole run.
TkrDatabaseSideRead::TkrDatabaseSideRead(const TkrModelInstance &model, const TReverseItems &items)
    : FDB(std::make_unique<TkrModelInstance>())
    , FItems(items)
{
    // The options start as the model's, and the flags below then depart from them; copying after
    // setting them would undo the changes.
    FDB->DBOption = model.DBOption;
    // Compared as the server holds them: a character the model cannot
    // carry is a difference, not an equal text.
    FDB->DBOption.KeepServerTexts = true;
    FDB->DBOption.ShowPK = true;
    FDB->DBOption.ShowAK = true;
    FDB->DBOption.ShowFK = true;
    FDB->NameTable().Assign(model.NameTable());
    // Triggers are compared too; the flag is the program's, so it goes back.
    TkrDbProgramState &state = DbProgramState();
    // The earlier value is kept rather than assumed false. Two such objects alive together must
    // therefore end in the reverse order of their making, or the flag is put back to the wrong
    // value.
    FTriggers = state.flgTrgReverse;
    state.flgTrgReverse = true;
    // On PostgreSQL the enums and domains stand in the SQL before a table. The keys gathered here
    // let Log recognise a line about a type that the model declares as well, which is then counted
    // as compared.
    if (model.DBOption.DBType == dtPostgreSQL) {
        const QString term = GetTerminator(dtPostgreSQL);
        for (const TkrEntityInstance *e : model.Entities())
            for (const TkrPgTypeStatement &st : PgTypeStatements(e->PreSQL(), term))
                FTypesCompared.insert(st.Key);
    }
    // An object the database does not have is a difference, not a failure:
    // its "not found" line is not counted as passed over.
    for (const TReverseItem &i : items)
        FNotFound.insert(i.ObjectType == kObjTypeView ? ViewNotFoundText(i.Schema, i.ObjectName)
                                                      : EntityNotFoundText(i.Schema, i.ObjectName));
}

TkrDatabaseSideRead::~TkrDatabaseSideRead()
{
    // Restoring in the destructor also covers a run that ends with an exception.
    DbProgramState().flgTrgReverse = FTriggers;
}

std::unique_ptr<TkrModelInstance> TkrDatabaseSideRead::Take()
{
    // Ownership passes to the caller and FDB is null from here on, so Unread must be asked before
    // this: afterwards it returns an empty list.
    return std::move(FDB);
}

void TkrDatabaseSideRead::Log(const QString &line)
{
    // The match is on the whole line, so the texts built in the constructor must be the very ones
    // the reader writes. FMissing counts each such line, while FMissed keeps the distinct texts
    // for Unread and PassedOverLines.
    if (FNotFound.contains(line)) {
        ++FMissing;
        FMissed.insert(line);
    } else if (!FTypesCompared.isEmpty()) {
        if (const QString type = PgTypeKeptInPreSQL(line); !type.isEmpty() && FTypesCompared.contains(PgTypeKey(type)))
            ++FCompared;
    }
}

QStringList TkrDatabaseSideRead::PassedOverLines(const QStringList &runLines) const
{
    // Applies the same two tests as Log to the finished run's lines, so the lines listed agree
    // with what Log counted. It looks in FMissed, which Log fills, so it is of use only once the
    // run has logged.
    QStringList out;
    for (const QString &line : runLines) {
        if (FMissed.contains(line))
            continue;
        if (!FTypesCompared.isEmpty())
            if (const QString type = PgTypeKeptInPreSQL(line); !type.isEmpty() && FTypesCompared.contains(PgTypeKey(type)))
                continue;
        out << line;
    }
    return out;
}

TReverseItems TkrDatabaseSideRead::Unread() const
{
    return FDB ? UnreadItems(FItems, *FDB, FMissed) : TReverseItems();
}

std::unique_ptr<TkrModelInstance> ReadDatabaseSide(TkrDbModule &module, const TkrModelInstance &model,
                                                   const TReverseItems &items,
                                                   const std::function<void(const QString &)> &log,
                                                   int *passedOver, const TkrReadControl &control)
{
    TkrDatabaseSideRead read(model, items);
    TkrReverseRun run(module, read.Model(), items);
    // Each line goes to the read object before the caller's log, so the counts are kept even when
    // the caller passes no log.
    run.SetLog([&](const QString &line) {
        read.Log(line);
        if (log)
            log(line);
    });
    if (control.Progress)
        run.SetProgress(control.Progress);
    if (control.Stop)
        run.SetStopRequest(control.Stop);
    run.Exec(true);
    if (passedOver)
        *passedOver = read.PassedOver(run.PassedOver());
    // Asked while the read object still owns the model, since Take on the way out empties it.
    if (control.Unread)
        *control.Unread = read.Unread();
    return read.Take();
}

// An item is unread when it is neither in the model read nor reported as not found. Of three
// tables where one was read and one was logged as not found, only the third is returned. Items of
// kinds other than table and view are passed by.
TReverseItems UnreadItems(const TReverseItems &items, const TkrModelInstance &db, const QSet<QString> &missing)
{
    // A reader may leave out the schema the connection reads by default.
    QSet<QString> read;
    for (const TkrEntityInstance *e : db.Entities())
        read.insert(ItemKey(kObjTypeTable, e->Schema(), e->PhysicalName()));
    for (const TkrViewInstance *v : db.Views())
        read.insert(ItemKey(kObjTypeView, v->GetSchema(), v->PhysicalName()));
    TReverseItems unread;
    for (const TReverseItem &i : items) {
        const bool view = i.ObjectType == kObjTypeView;
        if (i.ObjectType != kObjTypeTable && !view)
            continue;
        // The second lookup, with an empty schema, accepts an object the reader stored without
        // one; without it such an object would be reported as unread although it is there.
        const bool wasRead = read.contains(ItemKey(i.ObjectType, i.Schema, i.ObjectName)) ||
                             read.contains(ItemKey(i.ObjectType, QString(), i.ObjectName));
        const QString gone =
            view ? ViewNotFoundText(i.Schema, i.ObjectName) : EntityNotFoundText(i.Schema, i.ObjectName);
        if (!wasRead && !missing.contains(gone))
            unread.append(i);
    }
    return unread;
}

// Takes unread objects out of the scope, because with no partner in the database model they would
// look like objects the database lacks. Objects reported as not found are not in the list and
// stay, as real differences.
void LeaveOutUnread(TkrCompareScope &scope, const TkrCompareSetup &setup, const TReverseItems &unread)
{
    if (unread.isEmpty())
        return;
    QSet<QString> keys;
    // Both sides go through EffectiveSchema, so a model object without a schema meets the item
    // that was read under the default one. The folding in ItemKey evens out the letter case that
    // StoredName may have changed.
    for (const TReverseItem &i : unread)
        keys.insert(ItemKey(i.ObjectType, EffectiveSchema(setup, i.Schema), i.ObjectName));
    auto gone = [&](int kind, const QString &schema, const QString &name) {
        return keys.contains(ItemKey(kind, EffectiveSchema(setup, schema), name));
    };
    scope.Entities.removeIf(
        [&](const TkrEntityInstance *e) { return gone(kObjTypeTable, e->Schema(), e->PhysicalName()); });
    scope.Views.removeIf(
        [&](const TkrViewInstance *v) { return gone(kObjTypeView, v->GetSchema(), v->PhysicalName()); });
}

namespace {

// Returns the first column of the first row as text. No session, a failed query and an empty
// result all give an empty string, so callers cannot tell them apart and must take empty as
// "unknown".
QString AskServer(TkrDbModule &module, const QString &sql)
{
    TkrDbSession *session = module.Session();
    if (!session)
        return {};
    std::unique_ptr<TkrDbQuery> q = session->open(sql);
    return q && q->next() ? q->value(0).toString() : QString();
}

} // namespace

QString PgCurrentSchema(TkrDbModule &module)
{
    return AskServer(module, u"select current_schema()"_s);
}

QString MyCurrentDatabase(TkrDbModule &module)
{
    return AskServer(module, u"select database()"_s);
}

// Lists the databases that the scope's objects name beyond the connection's and the users' own,
// each once, in scope order and in its first spelling. With connection "shop" and user "crm", the
// schemas Shop, CRM, sales, SALES give just "sales". Other database types, or no connection
// database, give an empty list.
QStringList OtherModelDatabases(const TkrCompareSetup &setup, const TkrCompareScope &scope,
                                const QStringList &users)
{
    QStringList out;
    if (!setup.Model || setup.Model->DBOption.DBType != dtMySQL || setup.ConnectionDatabase.isEmpty())
        return out;
    // Starting with the connection's and the users' databases as already seen is what keeps them
    // out of the result.
    QSet<QString> seen{FoldAZ(setup.ConnectionDatabase)};
    for (const QString &u : users)
        seen.insert(FoldAZ(u));
    auto add = [&](TkrShowType show, qint64 mapping, const QString &schema) {
        if (show == stLogical || schema.isEmpty() || (setup.DBMappingID > 0 && mapping != setup.DBMappingID))
            return;
        const QString key = FoldAZ(schema);
        if (!seen.contains(key)) {
            seen.insert(key);
            out << schema;
        }
    };
    for (const TkrEntityInstance *e : scope.Entities)
        add(e->ShowType(), e->DBMappingID(), e->Schema());
    for (const TkrViewInstance *v : scope.Views)
        add(v->ShowType(), v->DBMappingID(), v->GetSchema());
    return out;
}

// Builds the databases to read from the answer given. With users "shop" and "crm", connection
// "shop" and model database "sales": StandIn gives shop, crm; OwnInstead gives crm, sales; another
// answer gives shop, crm, sales. Empty names are dropped, and of names differing only in case the
// first is kept.
QStringList UserListToRead(const QStringList &users, const QString &connectionDatabase,
                           const QStringList &modelDatabases, TkrOtherDatabases answer)
{
    const QString connection = FoldAZ(connectionDatabase);
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString &db) {
        const QString key = FoldAZ(db);
        if (db.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        out << db;
    };
    for (const QString &u : users)
        // Turned down: its tables would show as the database's only, and
        // the script would drop them.
        if (answer != TkrOtherDatabases::OwnInstead || FoldAZ(u) != connection)
            add(u);
    if (answer == TkrOtherDatabases::StandIn) {
        add(connectionDatabase);
    } else {
        for (const QString &db : modelDatabases)
            add(db);
    }
    return out;
}

QString StandInQuestionText(const QString &modelDatabase, const QString &connectionDatabase)
{
    // The two-argument form of arg fills both places in one pass, so a database name that itself
    // holds "%2" is not filled in again.
    return u"モデルのデータベース「%1」と、接続しているデータベース「%2」が異なります。\n\n"
           u"接続しているデータベース「%2」と比較しますか？\n"
           u"（「いいえ」を選ぶと、モデルのデータベース「%1」と比較します）"_s.arg(modelDatabase,
                                                                                   connectionDatabase);
}

QString OtherDatabasesQuestionText(const QStringList &modelDatabases, const QString &connectionDatabase)
{
    return u"モデルには、接続しているデータベース「%1」以外のデータベース（%2）のオブジェクトがあります。\n\n"
           u"それぞれモデルが指定するデータベースと比較します。よろしいですか？"_s.arg(
               connectionDatabase, modelDatabases.join(u", "_s));
}

QString MyDefaultEngine(TkrDbModule &module)
{
    return AskServer(module, u"select @@default_storage_engine"_s);
}

// For a module that is not MySQL the function returned is empty, so it has to be tested before it
// is called. Otherwise it holds a plain pointer to the module, which must outlive it.
std::function<QString(const TkrViewInstance *, const TkrViewInstance *)>
MyServerViewTexts(TkrDbModule &module, const QString &connectionDatabase)
{
    auto *my = dynamic_cast<TdmMySQL *>(&module);
    if (!my)
        return {};
    // The cache is shared, so copies of the returned function use the same answers.
    auto asked = std::make_shared<QHash<QString, QString>>();
    return [my, connectionDatabase, asked](const TkrViewInstance *m, const TkrViewInstance *d) {
        const QString schema = d->GetSchema().isEmpty() ? connectionDatabase : d->GetSchema();
        // The text asked about is the model's but the schema is the database view's, so one query
        // text used in two schemas is asked twice.
        const QString key = schema + QChar(0x1f) + m->DDL();
        if (const auto it = asked->constFind(key); it != asked->cend())
            return *it;
        QString text;
        if (!schema.isEmpty() && my->Session()) {
            try {
                text = my->ServerViewText(schema, m->DDL());
            } catch (const EkrError &) {
                // compared as written
            }
        }
        // A failure is remembered as an empty text too, so the server is not asked again for a
        // view it could not rewrite.
        asked->insert(key, text);
        return text;
    };
}

// Empty for a module that is not MySQL, and like MyServerViewTexts it holds a pointer to the
// module, which must outlive it. The table and column names come from the database's column and
// only the type text from the model's.
std::function<bool(const TkrAttribute *, const TkrAttribute *)>
MyGeneratedColumnsSame(TkrDbModule &module, const QString &connectionDatabase)
{
    auto *my = dynamic_cast<TdmMySQL *>(&module);
    if (!my)
        return {};
    // Not remembered: a comparison again after a run asks the column anew.
    return [my, connectionDatabase](const TkrAttribute *m, const TkrAttribute *d) {
        const TkrEntityInstance *e = d->Entity();
        // Where the server cannot be asked the answer is false, which leaves the difference in the
        // type texts standing.
        if (!e || !my->Session())
            return false;
        const QString schema = e->Schema().isEmpty() ? connectionDatabase : e->Schema();
        if (schema.isEmpty())
            return false;
        try {
            return my->GeneratedColumnIs(schema, e->PhysicalName(), d->ColumnName(), m->GetStrType());
        } catch (const EkrError &) {
            return false; // compared as written
        }
    };
}

bool MyKeepsIndexOrder(TkrDbModule &module)
{
    auto *my = dynamic_cast<TdmMySQL *>(&module);
    // When the server cannot be asked the answer is true, the same as the default of
    // IndexOrderKept, so a difference in order is shown rather than hidden.
    if (!my || !my->Session())
        return true;
    try {
        return my->KeepsIndexOrder();
    } catch (const EkrError &) {
        return true;
    }
}

bool MyTableNamesFold(TkrDbModule &module)
{
    // Both 1 and 2 count as folding. An empty answer converts to 0, so a failed question means
    // that letter case matters.
    return AskServer(module, u"select @@lower_case_table_names"_s).toInt() != 0;
}

TkrMyCollations MyCollations(TkrDbModule &module)
{
    // Read stays false until both questions are answered, so an early return may leave Schemas
    // filled but the collations are still not compared.
    TkrMyCollations out;
    TkrDbSession *session = module.Session();
    if (!session)
        return out;
    auto schemas = session->open(u"select SCHEMA_NAME, DEFAULT_COLLATION_NAME from information_schema.SCHEMATA"_s);
    if (!schemas)
        return out;
    // Names and collations are put in lower case here, so a lookup has to use lower-case keys as
    // well.
    while (schemas->next())
        out.Schemas.insert(schemas->value(0).toString().toLower(), schemas->value(1).toString().toLower());
    schemas.reset();
    auto sets = session->open(u"select CHARACTER_SET_NAME, COLLATION_NAME from information_schema.COLLATIONS "
                              u"where IS_DEFAULT = 'Yes'"_s);
    if (!sets)
        return out;
    while (sets->next())
        out.Defaults.insert(sets->value(0).toString().toLower(), sets->value(1).toString().toLower());
    out.Read = true;
    return out;
}

namespace {

// The module's session, for questions after a run; raises without one.
TkrDbSession *AskedSession(TkrDbModule &module)
{
    TkrDbSession *session = module.Session();
    if (!session)
        throw EkrDBError(u"データベースに接続されていません。"_s);
    return session;
}

} // namespace

// Works in three steps: gather the views that lie in the schemas or read from them, keep those for
// which the server lists no column, then ask CHECK TABLE for the reason. Each result is
// "schema.view", followed by ": reason" when one is known. A failure in the first two steps
// raises; one in the last only leaves the reason out.
QStringList MyBrokenViews(TkrDbModule &module, const QStringList &schemas)
{
    // The session is fetched before the empty list is tested, so a call without a connection
    // raises even when there is nothing to ask.
    TkrDbSession *session = AskedSession(module);
    QStringList out;
    if (schemas.isEmpty())
        return out;
    // The views of the schemas, each schema looked up by its name, and those
    // of any database whose text names one of them (the server keeps every
    // table a view reads qualified by its schema): one question.
    TkrDbParams params;
    QStringList parts, reads;
    for (const QString &s : schemas) {
        parts << u"select TABLE_SCHEMA, TABLE_NAME from information_schema.VIEWS where TABLE_SCHEMA = ?"_s;
        params.add(s);
    }
    // The parameters are bound by position: the first loop adds every schema for the lookups by
    // name, and this one adds them again for the locate conditions, which stand last in the
    // statement. The dot after the quoted name makes the text match as a qualifier, as in `shop`.
    // before a table name.
    for (const QString &s : schemas) {
        reads << u"locate(?, VIEW_DEFINITION) > 0"_s;
        params.add(QString(MySqlQuoteName(s) + u'.'));
    }
    parts << u"select TABLE_SCHEMA, TABLE_NAME from information_schema.VIEWS where "_s + reads.join(u" or "_s);
    std::unique_ptr<TkrDbQuery> q = session->open(parts.join(u" union all "_s) + u" order by 1, 2"_s, params);
    if (!q)
        throw EkrDBError(session->lastError().text);
    QList<std::pair<QString, QString>> views;
    QSet<std::pair<QString, QString>> seen;
    while (q->next()) {
        std::pair<QString, QString> v{q->value(0).toString(), q->value(1).toString()};
        // A view in a listed schema that also reads from one comes back from both halves of the
        // union, as "union all" keeps duplicates.
        if (!seen.contains(v)) {
            seen.insert(v);
            views.append(v);
        }
    }
    q.reset();
    // A view the server cannot open lists no column: each view looked up by
    // its schema and name, so that the server opens those views alone, a
    // batch a question.
    constexpr qsizetype kBatch = 500;
    QList<std::pair<QString, QString>> broken;
    // With 1200 views the batches are 0 to 499, 500 to 999 and 1000 to 1199.
    for (qsizetype from = 0; from < views.size(); from += kBatch) {
        const qsizetype to = std::min(views.size(), from + kBatch);
        TkrDbParams names;
        QStringList asks;
        for (qsizetype i = from; i < to; ++i) {
            // The view's position in the whole list is selected as a constant, and distinct
            // reduces its columns to one row. A view with columns thus returns its number, and a
            // number that does not come back marks a broken view.
            asks << u"select distinct "_s + QString::number(i) +
                        u" from information_schema.COLUMNS where TABLE_SCHEMA = ? and TABLE_NAME = ?"_s;
            names.add(views[i].first);
            names.add(views[i].second);
        }
        std::unique_ptr<TkrDbQuery> c = session->open(asks.join(u" union all "_s), names);
        if (!c)
            throw EkrDBError(session->lastError().text);
        QSet<qsizetype> listed;
        while (c->next())
            listed.insert(c->value(0).toLongLong());
        for (qsizetype i = from; i < to; ++i)
            if (!listed.contains(i))
                broken << views[i];
    }
    // The server's first word on each says what it lacks: CHECK TABLE of a
    // batch at once, its rows named by the view's schema and name.
    QHash<QString, QString> why;
    for (qsizetype from = 0; from < broken.size(); from += kBatch) {
        const qsizetype to = std::min(broken.size(), from + kBatch);
        QStringList full;
        for (qsizetype i = from; i < to; ++i)
            full << MySqlQuoteName(broken[i].first) + u'.' + MySqlQuoteName(broken[i].second);
        if (std::unique_ptr<TkrDbQuery> check = session->open(u"CHECK TABLE "_s + full.join(u", "_s)))
            while (check->next()) {
                const QString table = check->value(0).toString().toLower();
                // The result columns are table, operation, message type and message text. Only the
                // first error of each view is kept, and rows of other types are passed by.
                if (!why.contains(table) &&
                    check->value(2).toString().compare(u"error"_s, Qt::CaseInsensitive) == 0)
                    why.insert(table, check->value(3).toString());
            }
    }
    for (const auto &[schema, name] : std::as_const(broken)) {
        // The key is built and lower-cased just as the Table column was above; if the two
        // differed, the reason would silently be lost.
        const QString reason = why.value((schema + u'.' + name).toLower());
        out << schema + u'.' + name + (reason.isEmpty() ? QString() : u": "_s + reason);
    }
    return out;
}

namespace {

// A message's head, then each item indented on a line of its own; past
// shown items, how many more there are.
QString HeadAndItems(const QString &head, const QStringList &items, qsizetype shown = -1)
{
    // A negative count shows every item. With 25 items and 20 shown, the text has the head, 20
    // item lines and a last line telling of 5 more.
    QStringList out{head};
    for (const QString &item : shown < 0 ? items : items.mid(0, shown))
        out << u"  "_s + item;
    if (shown >= 0 && items.size() > shown)
        out << u"  ほか %1 件（リバースエンジニアリングのログを参照してください）"_s.arg(items.size() - shown);
    return out.join(u'\n');
}

} // namespace

QString BrokenViewsText(const QStringList &views)
{
    return HeadAndItems(u"次の %1 件のビューは、データベースで無効になっています (ERROR 1356)。"
                        u"ビューが読むテーブルや列を確認して、作り直してください。"_s.arg(views.size()),
                        views);
}

QString BrokenViewsUnknownText(const QString &why)
{
    return u"ビューが無効になっていないかを確認できませんでした。\n"_s + why;
}

// Gives a sorted list that can be taken before and after a run and handed to MyObjectsGone. A
// table is "schema.table"; what belongs to it is "schema.table", a tab, a kind letter (P, I, C or
// F), a tab and its name.
QStringList MyTableObjects(TkrDbModule &module, const QStringList &schemas)
{
    TkrDbSession *session = AskedSession(module);
    QStringList out;
    if (schemas.isEmpty())
        return out;
    // One question for all schemas: the tables, each index (a primary or
    // unique key is one too), and the checks and foreign keys, which hold no
    // index of their own name.
    const QString list = QStringList(schemas.size(), u"?"_s).join(u", "_s);
    // The table rows carry an empty kind, which is how the loop at the end knows them.
    // SEQ_IN_INDEX = 1 gives an index over several columns one row instead of one per column.
    const QStringList parts = {
        u"select TABLE_SCHEMA, TABLE_NAME, '', '' from information_schema.TABLES where TABLE_TYPE = 'BASE TABLE' "
        u"and TABLE_SCHEMA in ("_s + list + u')',
        u"select TABLE_SCHEMA, TABLE_NAME, if(INDEX_NAME = 'PRIMARY', 'P', 'I'), INDEX_NAME from "
        u"information_schema.STATISTICS where SEQ_IN_INDEX = 1 and TABLE_SCHEMA in ("_s + list + u')',
        u"select TABLE_SCHEMA, TABLE_NAME, if(CONSTRAINT_TYPE = 'CHECK', 'C', 'F'), CONSTRAINT_NAME from "
        u"information_schema.TABLE_CONSTRAINTS where CONSTRAINT_TYPE in ('CHECK', 'FOREIGN KEY') and "
        u"TABLE_SCHEMA in ("_s + list + u')',
        // The keys of other databases' tables that refer to these, which a
        // rebuild drops and makes again; their tables are not listed.
        u"select CONSTRAINT_SCHEMA, TABLE_NAME, 'F', CONSTRAINT_NAME from information_schema.REFERENTIAL_CONSTRAINTS "
        u"where UNIQUE_CONSTRAINT_SCHEMA in ("_s + list + u") and CONSTRAINT_SCHEMA not in ("_s + list + u')'};
    const QString sql = parts.join(u" union all "_s) + u" order by 1, 2, 3, 4"_s;
    TkrDbParams params;
    // Each placeholder list holds all the schemas in order, so the values simply repeat: with two
    // schemas the five lists make ten placeholders, bound as first, second, first, second and so
    // on. This holds only while the statement has no other question mark and each list is
    // complete.
    for (qsizetype i = 0; i < sql.count(u'?'); ++i)
        params.add(schemas[i % schemas.size()]);
    std::unique_ptr<TkrDbQuery> q = session->open(sql, params);
    if (!q)
        throw EkrDBError(session->lastError().text);
    while (q->next()) {
        const QString table = q->value(0).toString() + u'.' + q->value(1).toString();
        const QString kind = q->value(2).toString();
        out << (kind.isEmpty() ? table : table + u'\t' + kind + u'\t' + q->value(3).toString());
    }
    return out;
}

// Names what is in the first list and not in the second, in the order of the first. Lines are
// compared whole and exactly, so an index that was renamed counts as gone under its old name.
QStringList MyObjectsGone(const QStringList &before, const QStringList &after)
{
    const QSet<QString> was(before.cbegin(), before.cend()), now(after.cbegin(), after.cend());
    QStringList out;
    for (const QString &o : before) {
        if (now.contains(o))
            continue;
        const QStringList parts = o.split(u'\t');
        // A line without the two tabs is a table. If "shop.a" and its index line are both gone,
        // only the table is reported.
        if (parts.size() < 3) {
            out << u"テーブル "_s + o;
            continue;
        }
        // Whatever a table that went held went with it: the table is named.
        if (was.contains(parts[0]) && !now.contains(parts[0]))
            continue;
        static const QHash<QString, QString> kinds = {{u"P"_s, u"主キー"_s},
                                                      {u"I"_s, u"インデックス"_s},
                                                      {u"C"_s, u"チェック制約"_s},
                                                      {u"F"_s, u"外部キー"_s}};
        out << u"テーブル %1 の%2 %3"_s.arg(parts[0], kinds.value(parts[1]), parts[2]);
    }
    return out;
}

QString ObjectsGoneText(const QStringList &gone)
{
    return HeadAndItems(u"実行前にあった次の %1 件は、いまデータベースにありません。"
                        u"必要なものは作り直してください。"_s.arg(gone.size()),
                        gone);
}

QString PassedOverText(const QStringList &lines)
{
    // The head comes from the overload below and gives the full number of lines, even when the
    // list under it is cut at 20.
    return HeadAndItems(PassedOverText(int(lines.size())), lines, 20);
}

QString PassedOverText(int passedOver)
{
    return u"データベースの%1件のオブジェクトや定義をそのまま読み込めなかったため、その部分は比較されていません。"_s.arg(
        passedOver);
}
