#include "modeltestobjects.h"

namespace mt {

QSet<const TkrModelObject *> &Alive()
{
    static QSet<const TkrModelObject *> s;
    return s;
}

QStringList &DeathLog()
{
    static QStringList l;
    return l;
}

namespace {
bool ListAlive(const TkrObjectListBase &l)
{
    for (TkrModelObject *p : l.RawItems())
        if (!Alive().contains(p))
            return false;
    return true;
}

bool NotifyListsAlive(const TkrModelObject &o, int depth)
{
    for (TkrModelObject *p : o.NotifyList().Items()) {
        if (!Alive().contains(p))
            return false;
        if (depth < 4 && p->Owner() == &o && !NotifyListsAlive(*p, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool RootListsAlive(const TkrModelInstance &r)
{
    return ListAlive(r.Defaults()) && ListAlive(r.Rules()) && ListAlive(r.CodeDefines()) &&
           ListAlive(r.DBMappings()) && ListAlive(r.Domains()) && ListAlive(r.DomainGroups()) &&
           ListAlive(r.Entities()) && ListAlive(r.Views()) && ListAlive(r.Sources()) &&
           ListAlive(r.Relations()) && ListAlive(r.SubTypes()) && ListAlive(r.TableSpaces()) &&
           ListAlive(r.DB2BufferPools()) && NotifyListsAlive(r, 0);
}

Obj::Obj(TkrModelObject *owner, qint64 id, TkrObjectKind kind, const QString &tag)
    : TkrModelObject(owner, id, kind)
    , FTag(tag)
    , FName(tag)
    , FPName(tag)
{
    Alive().insert(this);
}

Obj::~Obj()
{
    DeathLog().append(FTag);
    UncountTable(OwnerModel(), this);
    BeginDestroy();
    Alive().remove(this);
}

QStringList &Obj::PointerLog()
{
    static QStringList l;
    return l;
}

void Obj::SetPointer(bool Recurse)
{
    PointerLog().append(FTag);
    TkrModelObject::SetPointer(Recurse);
}

Ref::Ref(TkrModelObject *owner, qint64 id, TkrObjectKind kind, const QString &tag, bool freeWithTarget)
    : Obj(owner, id, kind, tag)
    , FFreeWithTarget(freeWithTarget)
{
}

Ref::~Ref()
{
    // Unregister before the base steps, as every registering class does.
    const auto targets = FTargets;
    FTargets.clear();
    for (TkrModelObject *t : targets)
        t->NotifyObject(this, noRemove);
}

void Ref::AddTarget(TkrModelObject *target)
{
    FTargets.append(target);
    target->NotifyObject(this, noInsert);
}

void Ref::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (Operation == noRemove && FTargets.contains(AObject)) {
        FTargets.removeAll(AObject);
        if (FFreeWithTarget && !Destroying()) {
            delete this;
            return;
        }
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

QStringList Figure::Calls;

Figure::Figure(TkrModelObject *object, TkrModelView *canvas, const QString &tag)
    : FObject(object)
    , FCanvas(canvas)
    , FTag(tag)
{
    FObject->AddDrawObject(this);
}

Figure::~Figure()
{
    DeathLog().append(FTag);
    FObject->RemoveDrawObject(this);
}

TkrModelView *Canvas(int n)
{
    static char canvases[8];
    return reinterpret_cast<TkrModelView *>(&canvases[n]);
}

} // namespace mt
