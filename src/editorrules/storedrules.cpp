/*
 * Decides whether a stored program or trigger may take a new name, and then gives it that name.
 * Callers pass a source or a trigger, the other being null; a trigger wins if both are set.
 * StoredRenameRefusal has to be asked first, because RenameStoredObject checks nothing itself.
 */
#include "editorrules/storedrules.h"

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;

QString StoredKindText(TkrStoredKind kind)
{
    switch (kind) {
    case TkrStoredKind::Proc:
        return u"プロシージャ"_s;
    case TkrStoredKind::Func:
        return u"ファンクション"_s;
    case TkrStoredKind::Trigger:
        break;
    }
    return u"トリガー"_s;
}

QString StoredRenameRefusal(const TkrModelInstance &model, const TkrSource *source, const TkrTrigger *trigger,
                            const QString &text)
{
    const TkrStoredKind kind = trigger                    ? TkrStoredKind::Trigger
                               : source->SType() == stProc ? TkrStoredKind::Proc
                                                           : TkrStoredKind::Func;
    const QString field = StoredKindText(kind) + u"名"_s;
    if (text.isEmpty())
        return field + u"を入力して下さい。"_s;
    const QString taken = u"同じ"_s + field + u"が既に存在しています。"_s;
    if (kind == TkrStoredKind::Proc) {
        for (const TkrSource *s : model.Sources()) {
            // Skipping the object's present name lets a rename to the same text pass. With P1 and
            // P2 in one schema, P1 to P2 is refused, while P1 to P1 or p2 goes through. Functions
            // lie in the same list, so their names block a procedure too.
            if (s->Schema() != source->Schema() || s->Name() == source->Name())
                continue;
            if (s->Name() == text)
                return taken;
        }
    } else if (kind == TkrStoredKind::Trigger) {
        for (const TkrEntityInstance *e : model.Entities())
            for (const TkrTrigger *t : e->Triggers()) {
                // The triggers of all entities are compared, so the name must be free across the
                // schema, not just on one table.
                if (t->schema() != trigger->schema() || t->Name() == trigger->Name())
                    continue;
                if (t->Name() == text)
                    return taken;
            }
    }
    return {};
}

QString RenameStoredObject(TkrSource *source, TkrTrigger *trigger, const QString &text)
{
    TkrStoredKind kind = TkrStoredKind::Trigger;
    if (trigger) {
        trigger->SetName(text);
    } else {
        source->SetName(text);
        kind = source->SType() == stProc ? TkrStoredKind::Proc : TkrStoredKind::Func;
    }
    return u"名称が変更されています。\r\n"_s + StoredKindText(kind) + u"ソース内の記述をご確認ください。"_s;
}
