#include "model/sharedlink.h"

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/modelinstance.h"

void UnregisterFrom(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr && !target->Destroying())
        target->NotifyObject(self, noRemove);
}

void RegisterWith(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr)
        target->NotifyObject(self, noInsert);
}

void Relink(TkrModelObject *&field, TkrModelObject *v, TkrModelObject *self)
{
    if (field == v)
        return;
    TkrModelObject *old = field;
    field = v;
    UnregisterFrom(old, self);
    RegisterWith(v, self);
}

QString SharedValueOf(const TkrModelObject *o)
{
    const auto *s = dynamic_cast<const TkrSharedValue *>(o);
    return s ? s->SharedValue() : QString();
}

TkrModelObject *FindStoredShared(const TkrModelInstance *root, qint64 id, TkrObjectKind kind,
                                 const QString &text)
{
    if (root == nullptr)
        return nullptr;
    TkrModelObject *found = root->NotifyList().FindID(id, [kind](TkrModelObject *p) { return p->Kind() == kind; });
    const auto *s = dynamic_cast<const TkrSharedValue *>(found);
    return s != nullptr && TrimBlank(s->SharedValue()) == TrimBlank(text) ? found : nullptr;
}
