#include "forward/forwardscript.h"
#include "common/krutils.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <queue>
#include <vector>

#include "common/krmisc.h"
#include "common/sqltext.h"
#include "forward/ddl_tabletext.h"
#include "model/bufferpool.h"
#include "model/domain.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/sqlsplitter.h"
#include "model/source.h"
#include "model/tablespace.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

namespace {

bool ShownPhysical(TkrShowType t)
{
    return t == stAll || t == stPhysical;
}

// Lines of a text file as a string list takes them: CR LF, CR and LF end a
// line, and a final line break adds no empty line.
QStringList TextLines(const QString &text)
{
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The INSERT file's lines, checked before anything is assembled so that a
// missing file leaves no half-built script behind.
QStringList ReadInsertFile(const TkrForwardSelection &sel)
{
    if (!sel.InsertExec)
        return {};
    if (!QFileInfo(sel.InsertFile).isFile()) {
        MsgBox(u"Insert用ファイルが存在しません。"_s, MB_ICONEXCLAMATION);
        Abort();
    }
    QString text, error;
    if (!krReadTextFile(sel.InsertFile, GetFileEncoding(), text, nullptr, &error))
        throw EkrError(error);
    return TextLines(text);
}

// Positions 0 .. n-1 in an order where each comes after all it waits for:
// waiting[i] counts them, freed[j] lists the positions that wait for j. Of
// the positions free to go the smallest goes first; when none is free,
// breakCycle names the next (done tells it what is gone).
template <class BreakCycle>
QList<qsizetype> WaitOrder(const QList<QList<qsizetype>> &freed, QList<qsizetype> waiting, QList<bool> &done,
                           BreakCycle breakCycle)
{
    const qsizetype n = waiting.size();
    std::priority_queue<qsizetype, std::vector<qsizetype>, std::greater<>> ready;
    for (qsizetype i = 0; i < n; ++i)
        if (waiting.at(i) == 0)
            ready.push(i);
    QList<qsizetype> order;
    order.reserve(n);
    while (order.size() < n) {
        qsizetype i = -1;
        while (!ready.empty() && i < 0) {
            if (!done.at(ready.top()))
                i = ready.top();
            ready.pop();
        }
        if (i < 0)
            i = breakCycle();
        done[i] = true;
        order << i;
        for (qsizetype u : std::as_const(freed.at(i)))
            if (--waiting[u] == 0 && !done.at(u))
                ready.push(u);
    }
    return order;
}

// Tables in the order they can be dropped: a table after every selected
// table that refers to it, so that no foreign key holds a drop back. Among
// tables free of each other the list order stays; a cycle of references is
// broken at its table that comes first in the list.
QList<TkrEntityInstance *> DropOrder(const TkrModelInstance &model, const QList<TkrEntityInstance *> &tables)
{
    const qsizetype n = tables.size();
    QHash<const TkrEntityInstance *, qsizetype> index;
    index.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        index.insert(tables.at(i), i);
    QList<QList<qsizetype>> parents(n), kids(n);
    QList<qsizetype> waiting(n, 0); // references from selected tables not yet dropped
    for (const TkrRelationInstance *r : model.Relations()) {
        const auto p = index.constFind(r->ParentEntity());
        const auto c = index.constFind(r->ChildEntity());
        if (p == index.cend() || c == index.cend() || *p == *c)
            continue;
        parents[*c] << *p;
        kids[*p] << *c;
        ++waiting[*p];
    }
    QList<bool> done(n, false);
    QList<qsizetype> cursor(n, 0), seen(n, 0);
    qsizetype stamp = 0;
    qsizetype next = 0; // first table not yet dropped
    // Every table left waits for a referring table; following those from the
    // first table left ends on a cycle.
    auto breakCycle = [&]() -> qsizetype {
        while (done.at(next))
            ++next;
        ++stamp;
        qsizetype t = next;
        auto step = [&](qsizetype u) {
            qsizetype &k = cursor[u];
            while (done.at(kids.at(u).at(k)))
                ++k;
            return kids.at(u).at(k);
        };
        while (seen.at(t) != stamp) {
            seen[t] = stamp;
            t = step(t);
        }
        qsizetype first = t;
        for (qsizetype u = step(t); u != t; u = step(u))
            first = std::min(first, u);
        return first;
    };
    // Smallest list position first among the tables free to go.
    QList<TkrEntityInstance *> order;
    order.reserve(n);
    for (qsizetype i : WaitOrder(parents, waiting, done, breakCycle))
        order << tables.at(i);
    return order;
}

// A procedure, function or view of the script.
struct TProgram
{
    TkrSource *Source = nullptr;
    TkrViewInstance *View = nullptr;
    int Rank = 0; // procedures, functions, views
};

// Each identifier of a text once per occurrence, folded a-z, quotes taken
// off. Bodies are strings to SQL, so strings are read too.
template <class Fn> void ForEachWord(const QString &text, Fn fn)
{
    const qsizetype n = text.size();
    auto wordChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               u == u'$' || u >= 0x80;
    };
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == u'"' || text.at(i) == u'`' || text.at(i) == u'[') {
            const QChar close = text.at(i) == u'[' ? u']' : text.at(i);
            const qsizetype end = text.indexOf(close, i + 1);
            if (end < 0)
                return;
            fn(FoldAZ(text.mid(i + 1, end - i - 1)));
            i = end + 1;
        } else if (wordChar(text.at(i))) {
            const qsizetype start = i;
            while (i < n && wordChar(text.at(i)))
                ++i;
            fn(FoldAZ(text.mid(start, i - start)));
        } else {
            ++i;
        }
    }
}

// Procedures, functions and views in an order they can be created in: each
// after the routines and views its text names. Among those free to go,
// procedures before functions before views, each in list order; a cycle is
// broken at its first item in that order.
QList<TProgram> ProgramOrder(const TkrForwardSelection &sel)
{
    QList<TProgram> items;
    items.reserve(sel.Procedures.size() + sel.Functions.size() + sel.Views.size());
    for (TkrSource *s : sel.Procedures)
        items.append({s, nullptr, 0});
    for (TkrSource *s : sel.Functions)
        items.append({s, nullptr, 1});
    for (TkrViewInstance *v : sel.Views)
        items.append({nullptr, v, 2});
    const qsizetype n = items.size();
    // One name index; overloads share a name.
    QHash<QString, QList<qsizetype>> byName;
    QList<QString> names(n);
    for (qsizetype i = 0; i < n; ++i) {
        const TProgram &p = items.at(i);
        names[i] = FoldAZ(p.Source ? p.Source->Name() : p.View->PhysicalName());
        byName[names.at(i)] << i;
    }
    QList<QList<qsizetype>> users(n);
    QList<qsizetype> waiting(n, 0);
    QList<qsizetype> seen(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        const TProgram &p = items.at(i);
        auto use = [&](const QString &word) {
            const auto hit = byName.constFind(word);
            // A routine's own name and its overloads' are no dependency.
            if (hit == byName.cend() || word == names.at(i))
                return;
            for (qsizetype j : *hit) {
                if (seen.at(j) == i)
                    continue;
                seen[j] = i;
                users[j] << i;
                ++waiting[i];
            }
        };
        if (p.Source)
            for (const QString &line : p.Source->DDL())
                ForEachWord(line, use);
        else
            ForEachWord(p.View->DDL(), use);
    }
    // Items are numbered in (rank, list position) order already.
    QList<bool> done(n, false);
    qsizetype next = 0; // first item not yet written
    QList<TProgram> order;
    order.reserve(n);
    for (qsizetype i : WaitOrder(users, waiting, done, [&] {
             while (done.at(next))
                 ++next;
             return next;
         }))
        order << items.at(i);
    return order;
}

// Where the user's SQL after a table or view goes: in its place, unless it
// names a table written after its own or a view (a rule inserting into a
// later table, a grant on a view); then after all tables, or after all
// views.
enum class TAfterPlace { InPlace, AfterTables, AfterViews };

class TAfterSQLPlacer
{
public:
    TAfterSQLPlacer(const QList<TkrEntityInstance *> &tables, const QList<TProgram> &programs)
    {
        for (qsizetype i = 0; i < tables.size(); ++i)
            FTables.insert(FoldAZ(tables.at(i)->PhysicalName()), i);
        for (qsizetype i = 0; i < programs.size(); ++i)
            if (programs.at(i).View)
                FViews.insert(FoldAZ(programs.at(i).View->PhysicalName()), i);
    }
    // The text of the table at position own among the written tables.
    TAfterPlace ForTable(const QString &text, qsizetype own) const
    {
        TAfterPlace place = TAfterPlace::InPlace;
        ForEachWord(text, [&](const QString &word) {
            if (FViews.contains(word))
                place = TAfterPlace::AfterViews;
            else if (place == TAfterPlace::InPlace && FTables.value(word, -1) > own)
                place = TAfterPlace::AfterTables;
        });
        return place;
    }
    // The text of the view at position own among the programs.
    TAfterPlace ForView(const QString &text, qsizetype own) const
    {
        TAfterPlace place = TAfterPlace::InPlace;
        ForEachWord(text, [&](const QString &word) {
            if (FViews.value(word, -1) > own)
                place = TAfterPlace::AfterViews;
        });
        return place;
    }

private:
    QHash<QString, qsizetype> FTables;
    QHash<QString, qsizetype> FViews;
};

QString PhysicalNameOfTable(const TkrModelObject *t)
{
    if (const auto *e = dynamic_cast<const TkrEntityInstance *>(t))
        return e->PhysicalName();
    if (const auto *v = dynamic_cast<const TkrViewInstance *>(t))
        return v->PhysicalName();
    return {};
}

// The nine steps; each list receives its kind's statements. MakeForwardSQL
// passes one list for all five.
void Assemble(const TkrModelInstance &model, const TkrForwardSelection &sel, QStringList &tables,
              QStringList &views, QStringList &triggers, QStringList &procedures, QStringList &functions,
              QStringList *leftOut, QStringList *refused)
{
    const TkrDBOption &opt = model.DBOption;
    const TkrDatabaseType db = opt.DBType;
    const QStringList insertLines = ReadInsertFile(sel);
    const bool pools = db == dtDB2 && sel.CreateTBS;
    // Azure SQL Database has no tablespaces.
    const bool spaces = (db == dtOracle || db == dtSQLServer || db == dtDB2) && sel.CreateTBS;

    // The setup list never offers logical-only tables; a caller's list that
    // holds one still gets no statement for it. A table that cannot be
    // created (no physical column) gets nothing else either: no
    // drop, no pre or post text, no trigger, no foreign key to or from it.
    QList<TkrEntityInstance *> written;
    QSet<const TkrEntityInstance *> writtenSet;
    written.reserve(sel.Tables.size());
    writtenSet.reserve(sel.Tables.size());
    // A name the target cannot hold refuses its object, named in a note of
    // the script and to the caller; nothing of it is written broken.
    QStringList notes;
    QSet<const TkrModelObject *> refusedTables;
    auto refuse = [&](const QString &why) {
        notes << u"-- "_s + SQLCommentText(why) + u"。DDL を出力しません。"_s;
        if (refused)
            *refused << why;
    };
    for (TkrEntityInstance *e : sel.Tables) {
        if (!ShownPhysical(e->ShowType()) || !DDLCanCreateTable(e) || writtenSet.contains(e))
            continue;
        if (const QString why = UnholdableTableReason(e); !why.isEmpty()) {
            refuse(why);
            refusedTables.insert(e);
            continue;
        }
        written << e;
        writtenSet.insert(e);
    }

    // All drops before the first CREATE, so that a script runs again on the
    // database it built: views before the tables they read, referring tables
    // before the tables they refer to, tables before the programs their
    // triggers and defaults call, tablespaces once empty, buffer pools last.
    // A view without its SELECT is left out whole and named to the caller.
    QList<TProgram> programs = ProgramOrder(sel);
    programs.removeIf([leftOut](const TProgram &p) {
        if (!p.View || p.View->HasStatement())
            return false;
        if (leftOut)
            *leftOut << p.View->PhysicalName();
        return true;
    });
    // A view that reads a refused table goes with it.
    programs.removeIf([&](const TProgram &p) {
        if (!p.View)
            return false;
        QString why = UnholdableViewReason(p.View);
        const TkrViewTableList &from = p.View->Tables();
        for (qsizetype i = 0; why.isEmpty() && i < from.Count(); ++i)
            if (const TkrModelObject *t = from.GetTable(i); t && refusedTables.contains(t))
                why = u"ビュー "_s + SQLCommentText(p.View->PhysicalName()) + u": 出力しない "_s +
                      SQLCommentText(PhysicalNameOfTable(t)) + u" を読みます"_s;
        if (!why.isEmpty()) {
            refuse(why);
            refusedTables.insert(p.View);
        }
        return !why.isEmpty();
    });
    QList<TkrRelationInstance *> keys;
    if (db != dtHiRDB) {
        for (TkrRelationInstance *r : model.Relations()) {
            if (!ShownPhysical(r->ShowType()) || !writtenSet.contains(r->ParentEntity()) ||
                !writtenSet.contains(r->ChildEntity()))
                continue;
            if (const QString why = UnholdableRelationReason(r); !why.isEmpty())
                refuse(why);
            else
                keys << r;
        }
    }
    tables << notes;
    if (opt.DropSQL) {
        // A view goes before the views it reads.
        for (auto p = programs.crbegin(); p != programs.crend(); ++p)
            if (p->View)
                p->View->GetSQLDrop(views);
        for (TkrEntityInstance *e : DropOrder(model, written))
            e->GetSQLDrop(tables);
        for (TkrSource *s : sel.Procedures)
            s->GetSQLDrop(procedures);
        for (TkrSource *s : sel.Functions)
            s->GetSQLDrop(functions);
        if (spaces)
            for (TkrTableSpace *ts : model.TableSpaces())
                ts->GetSQLDrop(tables);
        if (pools)
            for (TkrDB2BufferPool *bp : model.DB2BufferPools())
                bp->GetSQLDrop(tables);
    }

    // 1. DB2 buffer pools.
    if (pools)
        for (TkrDB2BufferPool *bp : model.DB2BufferPools())
            bp->GetSQLCreate(tables);
    // 2. Tablespaces and file groups.
    if (spaces)
        for (TkrTableSpace *ts : model.TableSpaces())
            ts->GetSQLCreate(tables);
    // 3. Tables.
    const TAfterSQLPlacer placer(written, programs);
    QStringList afterTables, afterViews;
    for (qsizetype i = 0; i < written.size(); ++i) {
        TkrEntityInstance *e = written.at(i);
        if (opt.PrePostSQL)
            e->GetSQLPre(tables);
        e->GetSQLCreate(tables);
        if (!opt.PrePostSQL)
            continue;
        switch (placer.ForTable(e->PostSQL(), i)) {
        case TAfterPlace::InPlace:
            e->GetSQLPost(tables);
            break;
        case TAfterPlace::AfterTables:
            e->GetSQLPost(afterTables);
            break;
        case TAfterPlace::AfterViews:
            e->GetSQLPost(afterViews);
            break;
        }
    }
    tables << afterTables;
    // 4. The INSERT file, unchanged (it carries its own terminators).
    tables << insertLines;
    // 5. Foreign keys between written tables, in model order.
    for (TkrRelationInstance *r : std::as_const(keys))
        r->GetSQLCreate(tables);
    // 6, 8, 9. Views with their view and column comments, procedures and
    // functions, each after what its text names: a view may call a function,
    // and a SQL function is checked against what it reads when it is made.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const TProgram &p = programs.at(i);
        if (p.Source) {
            p.Source->GetSQLCreate(p.Rank == 0 ? procedures : functions);
            continue;
        }
        if (opt.PrePostSQL)
            p.View->GetSQLPre(views);
        p.View->GetSQLCreate(views, true, true);
        if (opt.PrePostSQL)
            p.View->GetSQLPost(placer.ForView(p.View->PostSQL(), i) == TAfterPlace::InPlace ? views
                                                                                            : afterViews);
    }
    views << afterViews;
    // 7. Triggers of the written tables; they go with their tables, so no
    // DROP. Written after the procedures and functions: a trigger calls them
    // (a PostgreSQL trigger cannot even be created before its function).
    if (sel.Triggers) {
        for (TkrEntityInstance *e : std::as_const(written))
            for (TkrTrigger *t : e->Triggers())
                t->GetSQLCreate(triggers);
    }
}

} // namespace

TkrForwardSelection TkrForwardSelection::AllObjects(const TkrModelInstance &model, bool procedures,
                                                    bool functions, qint64 dbMappingID)
{
    TkrForwardSelection sel;
    auto mapped = [dbMappingID](qint64 id) { return dbMappingID == 0 || id == dbMappingID; };
    for (TkrEntityInstance *e : model.Entities())
        if (ShownPhysical(e->ShowType()) && mapped(e->DBMappingID()))
            sel.Tables << e;
    for (TkrViewInstance *v : model.Views())
        if (ShownPhysical(v->ShowType()) && mapped(v->DBMappingID()))
            sel.Views << v;
    for (TkrSource *s : model.Sources()) {
        if (!mapped(s->DBMappingID()))
            continue;
        if (s->SType() == stProc && procedures)
            sel.Procedures << s;
        else if (s->SType() == stFunc && functions)
            sel.Functions << s;
    }
    return sel;
}

QStringList TkrForwardFiles::All() const
{
    // Each file opens with the session lines; the whole script once.
    const QStringList head = ScriptSessionHead(DBType);
    QStringList all;
    all.reserve(Tables.size() + Views.size() + Triggers.size() + Procedures.size() + Functions.size());
    for (const QStringList *part : {&Tables, &Procedures, &Functions, &Views, &Triggers})
        all << (part->mid(0, head.size()) == head ? part->mid(head.size()) : *part);
    return all.isEmpty() ? all : head + all;
}

void MakeForwardSQL(const TkrModelInstance &model, const TkrForwardSelection &selection, QStringList &S,
                    QStringList *leftOut, QStringList *refused)
{
    S.clear();
    Assemble(model, selection, S, S, S, S, S, leftOut, refused);
    S = ScriptSessionHead(model.DBOption.DBType) + S;
}

void MakeForwardSQLFiles(const TkrModelInstance &model, const TkrForwardSelection &selection,
                         TkrForwardFiles &files)
{
    files.DBType = model.DBOption.DBType;
    files.Tables.clear();
    files.Views.clear();
    files.Triggers.clear();
    files.Procedures.clear();
    files.Functions.clear();
    files.LeftOut.clear();
    files.Refused.clear();
    Assemble(model, selection, files.Tables, files.Views, files.Triggers, files.Procedures, files.Functions,
             &files.LeftOut, &files.Refused);
    // Each file may run on its own.
    const QStringList head = ScriptSessionHead(files.DBType);
    for (QStringList *part : {&files.Tables, &files.Views, &files.Triggers, &files.Procedures, &files.Functions})
        if (!part->isEmpty())
            *part = head + *part;
}

QString ForwardLeftOutText(const QStringList &views)
{
    return u"SELECT 文がないため、次のビュー %1 件は出力しませんでした。\n%2"_s.arg(views.size())
        .arg(views.join(u", "_s));
}

QString ForwardRefusedText(const QStringList &refused)
{
    return u"データベースが持てない名前があるため、次のオブジェクト %1 件は出力しませんでした。\n%2"_s
        .arg(refused.size())
        .arg(refused.join(u'\n'));
}

namespace {

// "kind name: why" of the first name the target cannot hold; empty when none.
// With ownIsObject, the first name, a table's or view's own, is held to the
// rule of such names.
QString FirstUnholdable(const QString &kind, const QString &owner, const QList<std::pair<QString, QString>> &names,
                        TkrDatabaseType type, bool ownIsObject)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto &[what, name] = names.at(i);
        const QString why =
            ownIsObject && i == 0 ? UnholdableObjectNameReason(name, type) : UnholdableNameReason(name, type);
        if (!why.isEmpty())
            return kind + u' ' + SQLCommentText(owner) + (what.isEmpty() ? QString() : u" の"_s + what + u' ' +
                                                           SQLCommentText(name)) + u": "_s + why;
    }
    return {};
}

// "kind name の what: why" of the first text that would do more in a script
// than its statement (ScriptTextHazard); empty when none.
QString FirstHazard(const QString &kind, const QString &owner, const QList<std::pair<QString, QString>> &texts,
                    TkrDatabaseType type, bool statement = false)
{
    for (const auto &[what, text] : texts)
        if (const QString why = ScriptTextHazard(text, type, statement); !why.isEmpty())
            return kind + u' ' + SQLCommentText(owner) + u" の"_s + what + u": "_s + why;
    return {};
}

} // namespace

QString UnholdableTableReason(const TkrEntityInstance *e)
{
    QList<std::pair<QString, QString>> names{{QString(), e->PhysicalName()}};
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical)
            names.append({u"列"_s, a->ColumnName()});
    const TkrDatabaseType type = e->OwnerModel()->DBOption.DBType;
    for (const TkrIndex *ix : e->Indexes()) {
        // HiRDB and MySQL write no name of a primary key, nor does any
        // target of one named by the caption.
        if (ix->IndexType() == itPrimary &&
            (type == dtHiRDB || type == dtMySQL || ix->PhysicalName() == u"主キー"_s))
            continue;
        if (!ix->PhysicalName().isEmpty())
            names.append({u"インデックス"_s, ix->PhysicalName()});
    }
    // A check's name as the server would hold it: one typed in the target's
    // quotes is written as typed.
    const bool brackets = type == dtSQLServer || type == dtSQLAzure;
    auto checkName = [&](const QString &name) {
        const QString t = TrimBlank(name);
        if (type != dtMySQL && (t.startsWith(u'"') || (brackets && t.startsWith(u'['))))
            return UnquotedSQLName(t);
        return name;
    };
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical && !TrimBlank(a->RuleName()).isEmpty() &&
            !TrimBlank(a->RuleValue()).isEmpty())
            names.append({u"チェック制約"_s, checkName(a->RuleName())});
    const TkrTabRuleList &rules = e->Rules();
    for (qsizetype i = 0; i < rules.Count(); ++i)
        if (!TrimBlank(rules.GetName(i)).isEmpty() && !TrimBlank(rules.GetValue(i)).isEmpty())
            names.append({u"チェック制約"_s, checkName(rules.GetName(i))});
    if (QString why = FirstUnholdable(u"テーブル"_s, e->PhysicalName(), names, type, true); !why.isEmpty())
        return why;
    // Checks and defaults are written as they stand.
    QList<std::pair<QString, QString>> texts;
    for (const TkrAttribute *a : e->Attributes()) {
        if (a->ColumnType() == stLogical)
            continue;
        if (!TrimBlank(a->RuleValue()).isEmpty())
            texts.append({u"列 "_s + SQLCommentText(a->ColumnName()) + u" のチェック制約"_s, a->RuleValue()});
        if (!TrimBlank(a->DefaultValue()).isEmpty())
            texts.append({u"列 "_s + SQLCommentText(a->ColumnName()) + u" の既定値"_s, a->DefaultValue()});
    }
    for (qsizetype i = 0; i < rules.Count(); ++i)
        texts.append({u"チェック制約 "_s + SQLCommentText(rules.GetName(i)), rules.GetValue(i)});
    return FirstHazard(u"テーブル"_s, e->PhysicalName(), texts, type);
}

QString UnholdableViewReason(const TkrViewInstance *v)
{
    QList<std::pair<QString, QString>> names{{QString(), v->PhysicalName()}};
    const TkrViewColumnList &cols = v->Columns();
    for (qsizetype i = 0; i < cols.Count(); ++i)
        if (!cols.GetAlias(i).isEmpty())
            names.append({u"列"_s, cols.GetAlias(i)});
    const TkrDatabaseType type = v->OwnerModel()->DBOption.DBType;
    if (QString why = FirstUnholdable(u"ビュー"_s, v->PhysicalName(), names, type, true); !why.isEmpty())
        return why;
    return FirstHazard(u"ビュー"_s, v->PhysicalName(), {{u"SQL"_s, v->DDL()}}, type, true);
}

QString UnholdableRelationReason(const TkrRelationInstance *r)
{
    if (r->PhysicalName().isEmpty())
        return {};
    return FirstUnholdable(u"外部キー"_s, r->PhysicalName(), {{QString(), r->PhysicalName()}},
                           r->OwnerModel()->DBOption.DBType, false);
}

QString ForwardFileName()
{
    return u"forward.sql"_s;
}

QStringList ForwardPartFileNames()
{
    return {u"forward_table.sql"_s, u"forward_view.sql"_s, u"forward_trig.sql"_s, u"forward_proc.sql"_s,
            u"forward_func.sql"_s};
}

QString ForwardScriptText(const QStringList &S)
{
    return LinesText(S);
}

bool SaveForwardScript(const QString &path, const QStringList &S, QString *error)
{
    return krWriteTextFile(path, ForwardScriptText(S), GetFileEncoding(), false, error);
}

QString ViewDDLForType(const TkrViewInstance &view, TkrDatabaseType oldType, TkrDatabaseType newType)
{
    if (oldType == newType)
        return view.DDL();
    // A text that already is a whole statement keeps its own head.
    if (newType == dtSQLServer)
        return StartsWithCreateView(view.DDL()) ? view.DDL() : view.DDLWithCreateHead();
    if (oldType == dtSQLServer) {
        // Folding a-z only keeps the positions of the original text.
        const int pos = PosSQLKeyword(FoldAZ(view.DDL()), u"SELECT"_s, oldType);
        return pos > 0 ? view.DDL().mid(pos - 1) : view.DDL();
    }
    return view.DDL();
}

QStringList RewriteViewDDLForType(TkrModelInstance &model, TkrDatabaseType oldType)
{
    const TkrDatabaseType newType = model.DBOption.DBType;
    QStringList left;
    if (oldType == newType)
        return left;
    auto convert = [&](const QString &text, QString *out) { return ConvertSQLText(text, oldType, newType, out); };
    QString text;
    // Defaults and checks: their literals and names as the new target reads them.
    auto carry = [&](const QString &value, auto &&set, const QString &what) {
        if (value.isEmpty())
            return;
        if (!convert(value, &text))
            left << what + u": "_s + value;
        else if (text != value)
            set(text);
    };
    for (TkrDomain *d : model.Domains()) {
        carry(d->DefaultValue(), [d](const QString &t) { d->SetDefaultValue(t); },
              u"ドメイン "_s + d->Name() + u" のデフォルト"_s);
        carry(d->RuleValue(), [d](const QString &t) { d->SetRuleValue(t); },
              u"ドメイン "_s + d->Name() + u" のチェック"_s);
    }
    for (TkrEntityInstance *e : model.Entities()) {
        for (TkrAttribute *a : e->Attributes()) {
            const QString column = u"列 "_s + e->PhysicalName() + u'.' + a->ColumnName();
            carry(a->DefaultValue(), [a](const QString &t) { a->SetDefaultValue(t); }, column + u" のデフォルト"_s);
            carry(a->RuleValue(), [a](const QString &t) { a->SetRuleValue(t); }, column + u" のチェック"_s);
        }
        TkrTabRuleList &rules = e->Rules();
        for (qsizetype i = 0; i < rules.Count(); ++i)
            carry(rules.GetValue(i), [&rules, i](const QString &t) { rules.SetValue(i, t); },
                  u"テーブル "_s + e->PhysicalName() + u" のチェック "_s + rules.GetName(i));
    }
    // Views: the whole text or nothing of it changes.
    for (TkrViewInstance *v : model.Views()) {
        bool ok = convert(v->DDL(), &text);
        TkrViewColumnList &cols = v->Columns();
        QStringList values;
        for (qsizetype i = 0; ok && i < cols.Count(); ++i) {
            QString value;
            ok = convert(cols.GetValue(i), &value);
            values << value;
        }
        if (ok) {
            v->SetDDL(text);
            for (qsizetype i = 0; i < cols.Count(); ++i)
                if (cols.GetValue(i) != values.at(i))
                    cols.SetValue(i, values.at(i));
        } else {
            left << u"ビュー "_s + v->PhysicalName();
        }
        // The SQL Server head is the new type's own.
        v->SetDDL(ViewDDLForType(*v, oldType, newType));
    }
    return left;
}
