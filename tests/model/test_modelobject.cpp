/*
 * Exercises the ownership, notification and ID rules of the model objects, followed by the XML
 * attribute helpers that read and write them. The object tests build a small tree under a
 * TkrModelInstance with plain new, free or change part of it, then compare notify lists, per-kind
 * lists and ID lookups with what should remain. Destruction and visiting order are checked through
 * logs shared by the whole process, which the fixture empties before each of its tests. Objects
 * still attached when the root goes are freed by it, so a test deletes by hand only what it wants
 * to see freed early or what has no owner.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

#include "common/kroption.h"
#include "model/modelfile.h"
#include "model/modelxml.h"
#include "model/objectref.h"
#include "modeltestobjects.h"

using namespace mt;
using namespace Qt::StringLiterals;

namespace {

class ModelObjectTest : public ::testing::Test
{
protected:
    // The logs are static and compared as whole lists, so entries left by an earlier test would
    // make an exact comparison fail.
    void SetUp() override
    {
        DeathLog().clear();
        Obj::PointerLog().clear();
        Figure::Calls.clear();
    }
};

// Maps a kind to the root's list for it. Anything not named in the switch falls through to the
// buffer pool list, so callers should pass only kinds from kFiledKinds; okOther, for instance,
// would silently get the wrong list.
const TkrObjectListBase &ListFor(const TkrModelInstance &r, TkrObjectKind k)
{
    switch (k) {
    case okDefault:
        return r.Defaults();
    case okRule:
        return r.Rules();
    case okCodeDefine:
        return r.CodeDefines();
    case okDBMapping:
        return r.DBMappings();
    case okDomain:
        return r.Domains();
    case okDomainGroup:
        return r.DomainGroups();
    case okEntity:
        return r.Entities();
    case okView:
        return r.Views();
    case okSource:
        return r.Sources();
    case okRelation:
        return r.Relations();
    case okSubType:
        return r.SubTypes();
    case okTableSpace:
        return r.TableSpaces();
    default:
        return r.DB2BufferPools();
    }
}

// The kinds for which the root keeps a list of its own. A new case in ListFor needs an entry here
// too, or the loops over this array never check it.
const TkrObjectKind kFiledKinds[] = {okDefault,     okRule,       okCodeDefine,   okDBMapping, okDomain,
                                     okDomainGroup, okEntity,     okView,         okSource,    okRelation,
                                     okSubType,     okTableSpace, okDB2BufferPool};

} // namespace

// MaxID hands out a new number on every call. The two checks consume 1 and 2, so the entity
// created next gets 3.
TEST_F(ModelObjectTest, MaxIDCountsFromOneAndObjectsKeepTheirID)
{
    TkrModelInstance root;
    EXPECT_EQ(root.ID(), 0);
    EXPECT_EQ(root.OwnerModel(), &root);
    EXPECT_EQ(root.MaxID(), 1);
    EXPECT_EQ(root.MaxID(), 2);
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    EXPECT_EQ(e->ID(), 3);
    EXPECT_EQ(e->OwnerModel(), &root);
    auto *a = new Obj(e, root.MaxID(), okAttribute, u"A"_s);
    EXPECT_EQ(a->OwnerModel(), &root) << "the root is found through the owner chain";
}

// Modified is reset after the valid entity is in place, so the later checks show that the refused
// object neither entered a list nor marked the model. Both counts stay at 1, which is E itself.
TEST_F(ModelObjectTest, OwnedObjectWithIdZeroIsRefusedAndChangesNothing)
{
    TkrModelInstance root;
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    root.SetModified(false);
    try {
        // When a constructor throws, the new expression releases the storage itself, so nothing
        // has to be deleted here.
        new Obj(&root, 0, okEntity, u"bad"_s);
        FAIL() << "no exception";
    } catch (const EkrError &err) {
        EXPECT_EQ(err.message(), u"内部エラーが発生しました。"_s);
    }
    EXPECT_EQ(root.Entities().Count(), 1);
    EXPECT_EQ(root.NotifyList().Count(), 1);
    EXPECT_FALSE(root.Modified());
    // The refusal also holds below the root: an attribute with ID 0 throws and leaves the entity's
    // notify list empty.
    EXPECT_THROW(new Obj(e, 0, okAttribute), EkrError);
    EXPECT_TRUE(e->NotifyList().IsEmpty());

    // Without owner, ID 0 is accepted.
    Obj loose(nullptr, 0, okOther, u"loose"_s);
    EXPECT_EQ(loose.OwnerModel(), nullptr);
}

TEST_F(ModelObjectTest, RootFilesEachKindIntoItsListAndMarksModified)
{
    for (TkrObjectKind kind : kFiledKinds) {
        SCOPED_TRACE(int(kind));
        // A fresh root for each kind keeps the check that all other lists are empty independent of
        // earlier rounds.
        TkrModelInstance root;
        auto *first = new Obj(&root, root.MaxID(), kind, u"1"_s);
        // Creating the first object has already marked the model, so the flag is cleared to show
        // that the second one sets it again. The same is done before the delete.
        root.SetModified(false);
        auto *second = new Obj(&root, root.MaxID(), kind, u"2"_s);
        EXPECT_TRUE(root.Modified());
        const TkrObjectListBase &list = ListFor(root, kind);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.RawItem(0), first);
        EXPECT_EQ(list.RawItem(1), second);
        for (TkrObjectKind other : kFiledKinds)
            if (other != kind)
                EXPECT_EQ(ListFor(root, other).Count(), 0);

        root.SetModified(false);
        delete first;
        EXPECT_TRUE(root.Modified());
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.RawItem(0), second);
        EXPECT_TRUE(RootListsAlive(root));
    }
}

TEST_F(ModelObjectTest, ObjectsOfOtherKindsAreInNoListButStillMarkModified)
{
    TkrModelInstance root;
    root.SetModified(false);
    new Obj(&root, root.MaxID(), okOther);
    EXPECT_TRUE(root.Modified());
    for (TkrObjectKind k : kFiledKinds)
        EXPECT_EQ(ListFor(root, k).Count(), 0);
    EXPECT_EQ(root.NotifyList().Count(), 1);
    EXPECT_EQ(root.Triggers().Count(), 0);
}

// Top objects are created as E1, E2, R, V and freed as V, R, E2, E1. E1 then takes its figure
// first and its attributes last to first: E1.fig, E1.a2, E1.a1. The relationship goes in its own
// turn before its entities, so it is logged once even though freeing an entity would also free it.
TEST_F(ModelObjectTest, RootDestructionFreesTopObjectsInReverseOrderWithTheirOwnedObjects)
{
    auto *root = new TkrModelInstance;
    auto *e1 = new Obj(root, root->MaxID(), okEntity, u"E1"_s);
    new Obj(e1, root->MaxID(), okAttribute, u"E1.a1"_s);
    new Obj(e1, root->MaxID(), okAttribute, u"E1.a2"_s);
    auto *e2 = new Obj(root, root->MaxID(), okEntity, u"E2"_s);
    auto *rel = new Ref(root, root->MaxID(), okRelation, u"R"_s, true);
    rel->AddTarget(e1);
    rel->AddTarget(e2);
    auto *view = new Ref(root, root->MaxID(), okView, u"V"_s, false);
    view->AddTarget(e1);
    new Figure(e1, Canvas(0), u"E1.fig"_s);

    delete root;
    EXPECT_EQ(DeathLog(),
              (QStringList{u"V"_s, u"R"_s, u"E2"_s, u"E1"_s, u"E1.fig"_s, u"E1.a2"_s, u"E1.a1"_s}));
    EXPECT_TRUE(Alive().isEmpty());
}

TEST_F(ModelObjectTest, NoListHoldsADeadObjectAtAnyPointOfDestruction)
{
    auto *root = new TkrModelInstance;
    // Member functions of a local class cannot use automatic variables of the enclosing function,
    // so the flag is static. It is set again in a separate statement because a static is
    // initialised only once, even if the test runs repeatedly.
    static bool allAlive;
    allAlive = true;
    struct Checked : Ref
    {
        Checked(TkrModelObject *o, TkrModelInstance *r, TkrObjectKind k, const QString &t, bool f)
            : Ref(o, r->MaxID(), k, t, f)
            , R(r)
        {
        }
        // This body runs before the destructors of Ref and its bases, so the object being freed is
        // still whole while the lists are inspected. During deletion of the root it also reads the
        // root's lists, which therefore have to outlive the objects. Once false, the flag stays
        // false.
        ~Checked() override { allAlive = allAlive && RootListsAlive(*R); }
        TkrModelInstance *R;
    };
    auto *e1 = new Checked(root, root, okEntity, u"E1"_s, false);
    auto *e2 = new Checked(root, root, okEntity, u"E2"_s, false);
    new Checked(e1, root, okAttribute, u"a"_s, false);
    auto *r = new Checked(root, root, okRelation, u"R"_s, true);
    r->AddTarget(e1);
    r->AddTarget(e2);
    new Checked(root, root, okView, u"V"_s, false);
    delete root;
    EXPECT_TRUE(allAlive);
    EXPECT_TRUE(Alive().isEmpty());
}

// The last constructor argument of Ref decides what happens when a target is freed: with true the
// referrer is freed as well, with false it only drops the reference. Here E1 is logged first and R
// follows, and R must also leave the list of E2, which survives.
TEST_F(ModelObjectTest, FreeingAnEntityFreesItsRelationshipsAndLeavesNoReference)
{
    TkrModelInstance root;
    auto *e1 = new Obj(&root, root.MaxID(), okEntity, u"E1"_s);
    auto *e2 = new Obj(&root, root.MaxID(), okEntity, u"E2"_s);
    auto *rel = new Ref(&root, root.MaxID(), okRelation, u"R"_s, true);
    rel->AddTarget(e1);
    rel->AddTarget(e2);
    ASSERT_TRUE(e2->NotifyList().Contains(rel));

    delete e1;
    EXPECT_EQ(DeathLog(), (QStringList{u"E1"_s, u"R"_s}));
    EXPECT_EQ(root.Relations().Count(), 0);
    EXPECT_EQ(root.Entities().Count(), 1);
    EXPECT_TRUE(e2->NotifyList().IsEmpty()) << "the relationship unregistered from the other entity";
    EXPECT_TRUE(RootListsAlive(root));
}

// With false as the last argument the attributes outlive the domain: each loses its target but
// stays alive and stays in the notify list of its owner E, which still counts 3.
TEST_F(ModelObjectTest, FreeingAReferencedObjectClearsTheReferencesOfItsDependents)
{
    TkrModelInstance root;
    auto *domain = new Obj(&root, root.MaxID(), okDomain, u"D"_s);
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    QList<Ref *> attrs;
    for (int i = 0; i < 3; ++i) {
        attrs.append(new Ref(e, root.MaxID(), okAttribute, u"a%1"_s.arg(i), false));
        attrs.last()->AddTarget(domain);
    }
    EXPECT_EQ(domain->NotifyList().Count(), 3);
    delete domain;
    for (Ref *a : attrs) {
        EXPECT_TRUE(a->FTargets.isEmpty());
        EXPECT_TRUE(Alive().contains(a));
    }
    EXPECT_EQ(e->NotifyList().Count(), 3);
}

// A dependent sits in two notify lists, that of its target and that of its owner, and has to leave
// both when it is freed.
TEST_F(ModelObjectTest, AFreedDependentUnregistersFromItsTarget)
{
    TkrModelInstance root;
    auto *domain = new Obj(&root, root.MaxID(), okDomain, u"D"_s);
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    auto *a = new Ref(e, root.MaxID(), okAttribute, u"a"_s, false);
    a->AddTarget(domain);
    delete a;
    EXPECT_TRUE(domain->NotifyList().IsEmpty());
    EXPECT_TRUE(e->NotifyList().IsEmpty());
}

TEST_F(ModelObjectTest, GuardedReferencesAndHooksSeeEveryObjectAnEntityTakesWithIt)
{
    // Held by a smart pointer so that the root can be destroyed in mid-test while the references
    // declared below are still in use.
    auto root = std::make_unique<TkrModelInstance>();
    auto *e1 = new Obj(root.get(), root->MaxID(), okEntity, u"E1"_s);
    auto *e2 = new Obj(root.get(), root->MaxID(), okEntity, u"E2"_s);
    auto *a = new Obj(e2, root->MaxID(), okAttribute, u"a"_s);
    auto *rel = new Ref(root.get(), root->MaxID(), okRelation, u"R"_s, true);
    rel->AddTarget(e1);
    rel->AddTarget(e2);
    const TkrObjectRef<TkrModelObject> refs[] = {e1, rel, a, e2};
    const TkrObjectRef<const Obj> typed(e1);
    // The IDs are copied beforehand because e1 and rel dangle after the delete. They are 1 for e1,
    // 4 for rel, 3 for a and 2 for e2, so the hook is expected to record 1 and then 4.
    const qint64 ids[] = {e1->ID(), rel->ID(), a->ID(), e2->ID()};
    QList<qint64> told;
    // Only the address of this variable matters: it identifies the hook when it is removed.
    int key = 0;
    root->AddDestroyHook(&key, [&](const TkrModelObject *o) {
        // The object is still whole enough to compare and to be asked its ID.
        EXPECT_TRUE(o->Destroying());
        told << o->ID();
    });

    delete e1;
    EXPECT_EQ(told, (QList<qint64>{ids[0], ids[1]})) << "the entity, then the relationship it took";
    EXPECT_TRUE(refs[0].Gone());
    EXPECT_EQ(refs[0].Get(), nullptr);
    EXPECT_EQ(typed.Get(), nullptr) << "every reference to the object, however typed";
    EXPECT_TRUE(refs[1].Gone());
    EXPECT_EQ(refs[2].Get(), a);
    EXPECT_EQ(refs[1].ID(), ids[1]) << "the ID stays for lookups";
    // A reference that was never bound yields null but does not count as gone, which separates
    // "never set" from "target was freed".
    const TkrObjectRef<TkrModelObject> none;
    EXPECT_FALSE(none.Gone());
    EXPECT_EQ(none.Get(), nullptr);

    // Removed, the hook hears nothing; nor while the root itself goes.
    root->RemoveDestroyHook(&key);
    delete a;
    EXPECT_EQ(told.size(), 2);
    root->AddDestroyHook(&key, [&](const TkrModelObject *o) { told << o->ID(); });
    // Frees e2 along with the root without calling the hook, so told keeps its two entries, yet
    // the guarded reference to e2 still learns that its target is gone.
    root.reset();
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(refs[3].Gone());
}

TEST_F(ModelObjectTest, ManyDependentsOfOneObjectComeAndGo)
{
    // Thousands of registrations with one domain, freed in creation order
    // (the slow direction for a plain list).
    TkrModelInstance root;
    auto *domain = new Obj(&root, root.MaxID(), okDomain, u"D"_s);
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    QList<Ref *> attrs;
    for (int i = 0; i < 5000; ++i) {
        attrs.append(new Ref(e, root.MaxID(), okAttribute, QString(), false));
        attrs.last()->AddTarget(domain);
    }
    // Leaves attrs 4990 to 4999, which must keep their creation order in the domain's list. Every
    // attribute is also in the list of E, so the ID lookup there is tested after the same 4990
    // removals.
    for (int i = 0; i < 4990; ++i)
        delete attrs[i];
    EXPECT_EQ(domain->NotifyList().Count(), 10);
    EXPECT_EQ(domain->NotifyList().Items().first(), attrs[4990]);
    EXPECT_EQ(domain->NotifyList().Last(), attrs[4999]);
    EXPECT_EQ(e->FindID(attrs[4995]->ID()), attrs[4995]);
}

// ID 0 never matches, even with such an object in the list. A lookup covers only the notify list
// of the object asked, not deeper levels, and the typed form returns null when the class does not
// fit.
TEST_F(ModelObjectTest, FindIDRules)
{
    TkrModelInstance root;
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    auto *a = new Obj(e, root.MaxID(), okAttribute, u"a"_s);
    auto *loose = new Obj(nullptr, 0, okOther, u"loose"_s);
    root.NotifyObject(loose, noInsert); // an ID-0 object in the list
    EXPECT_EQ(root.FindID(0), nullptr);
    EXPECT_EQ(root.FindID(e->ID()), e);
    EXPECT_EQ(root.FindID<Obj>(e->ID()), e);
    EXPECT_EQ(root.FindID<TkrModelInstance>(e->ID()), nullptr) << "wrong class";
    EXPECT_EQ(root.FindID(a->ID()), nullptr) << "only the root's own notify list";
    EXPECT_EQ(e->FindID(a->ID()), a);
    EXPECT_EQ(root.FindID(999), nullptr);
    const qint64 id = e->ID();
    delete e;
    EXPECT_EQ(root.FindID(id), nullptr);
    // The loose object has no owner and was inserted by hand, so it is taken out by hand before it
    // is freed; otherwise the root could keep a pointer to a dead object.
    root.NotifyObject(loose, noRemove);
    delete loose;
}

TEST_F(ModelObjectTest, FindIDOverManyObjects)
{
    TkrModelInstance root;
    QList<Obj *> objs;
    for (int i = 0; i < 3000; ++i)
        objs.append(new Obj(&root, root.MaxID(), i % 2 ? okEntity : okDomain));
    for (Obj *o : objs)
        ASSERT_EQ(root.FindID(o->ID()), o);
    // Objects are numbered from 1 in creation order, so objs[i] has ID i + 1. Every third one from
    // index 0 is freed: ID 1 is no longer found, while ID 2 still gives objs[1].
    for (int i = 0; i < 3000; i += 3)
        delete objs[i];
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(root.FindID(qint64(i + 1)), i % 3 ? objs[i] : nullptr);
}

TEST_F(ModelObjectTest, ResetIDRenumbersOnlyNegativeIDsLastFirst)
{
    TkrModelInstance root;
    auto *kept = new Obj(&root, root.MaxID(), okEntity, u"kept"_s);   // 1
    auto *keptA = new Obj(kept, root.MaxID(), okAttribute, u"k.a"_s); // 2
    auto *p1 = new Obj(&root, -5, okEntity, u"p1"_s);
    auto *p1a = new Obj(p1, -6, okAttribute, u"p1.a"_s);
    auto *p1b = new Obj(p1, -7, okIndex, u"p1.b"_s);
    auto *p2 = new Obj(&root, -8, okEntity, u"p2"_s);
    // Looked up once under the pasted ID, so the index is built.
    EXPECT_EQ(root.FindID(-5), p1);

    // The highest ID so far is 2. The walk goes last to first and numbers an object before its
    // owned ones: p2 gets 3, p1 gets 4, then p1b 5 and p1a 6. Positive IDs are passed over
    // unchanged.
    root.ResetID(true);
    EXPECT_EQ(kept->ID(), 1);
    EXPECT_EQ(keptA->ID(), 2);
    EXPECT_EQ(p2->ID(), 3);
    EXPECT_EQ(p1->ID(), 4);
    EXPECT_EQ(p1b->ID(), 5);
    EXPECT_EQ(p1a->ID(), 6);
    // CurrentMaxID reads the counter without advancing it, which is why p3 below receives 7.
    EXPECT_EQ(root.CurrentMaxID(), 6);
    EXPECT_EQ(root.FindID(-5), nullptr) << "the ID index follows renumbering";
    EXPECT_EQ(root.FindID(4), p1);
    EXPECT_EQ(p1->FindID(6), p1a);

    // Without Recurse only the object itself.
    auto *p3 = new Obj(&root, -9, okEntity, u"p3"_s);
    auto *p3a = new Obj(p3, -10, okAttribute, u"p3.a"_s);
    p3->ResetID(false);
    EXPECT_EQ(p3->ID(), 7);
    EXPECT_EQ(p3a->ID(), -10);

    // An object without root keeps its negative ID.
    Obj loose(nullptr, -3, okOther);
    loose.ResetID(true);
    EXPECT_EQ(loose.ID(), -3);
}

// Every notify list that holds an object, its owner's and those it registered
// with, follows a change of its ID in place; another model is not touched.
TEST_F(ModelObjectTest, IDIndexesFollowEachChangeInEveryListHoldingTheObject)
{
    TkrModelInstance root;
    TkrModelInstance other;
    auto *t1 = new Obj(&root, root.MaxID(), okEntity, u"t1"_s);
    auto *t2 = new Obj(&root, root.MaxID(), okEntity, u"t2"_s);
    // The other model counts its IDs separately, so x has ID 1 just like t1. A mix-up between the
    // models would show up in the lookups of x.
    auto *x = new Obj(&other, other.MaxID(), okEntity, u"x"_s);
    auto *v = new Ref(&root, -4, okView, u"v"_s, false);
    v->AddTarget(t1);
    EXPECT_EQ(t1->FindID(-4), v); // built before the next registration
    v->AddTarget(t2);
    const QList<const TkrModelObject *> lists{&root, t1, t2};
    for (const TkrModelObject *l : lists)
        EXPECT_EQ(l->FindID(-4), v);
    EXPECT_EQ(other.FindID(x->ID()), x);

    v->ResetID(false);
    const qint64 id = v->ID();
    EXPECT_EQ(id, 3);
    for (const TkrModelObject *l : lists) {
        EXPECT_EQ(l->FindID(-4), nullptr);
        EXPECT_EQ(l->FindID(id), v);
    }
    EXPECT_EQ(other.FindID(x->ID()), x);

    // Leaving a list takes the object out of that list's index only.
    t1->NotifyObject(v, noRemove);
    // The target is also dropped from the object's own record, so that it agrees with the list
    // just left when v is freed.
    v->FTargets.removeOne(t1);
    EXPECT_EQ(t1->FindID(id), nullptr);
    EXPECT_EQ(t2->FindID(id), v);
    delete v;
    for (const TkrModelObject *l : lists)
        EXPECT_EQ(l->FindID(id), nullptr);
}

// R is in two lists, the root's as its owner and E's as a registration, but is logged only once
// because the walk follows ownership. An object comes before its parts, and siblings go last to
// first: R, E, E.b, E.a, D.
TEST_F(ModelObjectTest, SetPointerVisitsOwnedObjectsLastFirstAndSkipsRegistered)
{
    TkrModelInstance root;
    auto *d = new Obj(&root, root.MaxID(), okDomain, u"D"_s);
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    new Obj(e, root.MaxID(), okAttribute, u"E.a"_s);
    new Obj(e, root.MaxID(), okAttribute, u"E.b"_s);
    auto *r = new Ref(&root, root.MaxID(), okRelation, u"R"_s, true);
    r->AddTarget(e); // registered with E, owned by the root
    (void)d;
    root.SetPointer(true);
    EXPECT_EQ(Obj::PointerLog(), (QStringList{u"R"_s, u"E"_s, u"E.b"_s, u"E.a"_s, u"D"_s}));
    Obj::PointerLog().clear();
    // With false the call does not reach the owned objects, so the log stays empty.
    root.SetPointer(false);
    EXPECT_TRUE(Obj::PointerLog().isEmpty());
}

// The list holds A, B, K and is walked from the end. K is visited first and frees B, the very next
// object, so the walk has to notice the removal and go on with A.
TEST_F(ModelObjectTest, SetPointerSurvivesAnObjectFreedDuringTheWalk)
{
    TkrModelInstance root;
    struct Killer : Obj
    {
        Killer(TkrModelObject *o, qint64 id, Obj *v)
            : Obj(o, id, okOther, u"K"_s)
            , Victim(v)
        {
        }
        void SetPointer(bool r) override
        {
            delete Victim; // as a loader dropping an object it cannot resolve
            // Cleared so that a second visit would delete a null pointer, which does nothing.
            Victim = nullptr;
            Obj::SetPointer(r);
        }
        Obj *Victim;
    };
    auto *a = new Obj(&root, root.MaxID(), okEntity, u"A"_s);
    auto *b = new Obj(&root, root.MaxID(), okEntity, u"B"_s);
    new Killer(&root, root.MaxID(), b);
    root.SetPointer(true);
    EXPECT_EQ(Obj::PointerLog(), (QStringList{u"K"_s, u"A"_s}));
    EXPECT_EQ(root.Entities().Count(), 1);
    EXPECT_EQ(root.Entities().RawItem(0), a);
}

TEST_F(ModelObjectTest, FiguresAreLinkedOnceFoundByCanvasAndFreedFirst)
{
    TkrModelInstance root;
    auto *e = new Obj(&root, root.MaxID(), okEntity, u"E"_s);
    e->CalcSize(); // no figures: nothing
    EXPECT_TRUE(Figure::Calls.isEmpty());
    auto *f1 = new Figure(e, Canvas(1), u"f1"_s);
    auto *f2 = new Figure(e, Canvas(2), u"f2"_s);
    // The figure is already linked by its construction, so adding it again must not create a
    // second entry; the count stays at 2.
    e->AddDrawObject(f1);
    EXPECT_EQ(e->DrawObjects().size(), 2);
    EXPECT_EQ(e->FindDrawObject(Canvas(2)), f2);
    EXPECT_EQ(e->FindDrawObject(Canvas(3)), nullptr);
    e->CalcSize();
    e->Invalidate();
    e->ChangedModelType();
    EXPECT_EQ(Figure::Calls, (QStringList{u"f2:size"_s, u"f1:size"_s, u"f2:paint"_s, u"f1:paint"_s,
                                          u"f2:type"_s, u"f1:type"_s}));
    new Obj(e, root.MaxID(), okAttribute, u"a"_s);
    delete e;
    // The figures go last to first and before the owned attribute, although the attribute was
    // added after them.
    EXPECT_EQ(DeathLog(), (QStringList{u"E"_s, u"f2"_s, u"f1"_s, u"a"_s}));
}

TEST_F(ModelObjectTest, AFigureThatDoesNotUnlinkCannotHangDestruction)
{
    // FreeFigure only counts the call and leaves the figure linked. A destructor that looped until
    // its figure list was empty would never end with it, so a count of exactly 1 shows that the
    // figure is asked once and then left behind.
    struct Sticky : TkrDrawObjectIntf
    {
        TkrModelView *OwnerView() const override { return nullptr; }
        void FreeFigure() override { ++freed; }
        void ChangedModelType() override {}
        void CalcSize() override {}
        void Invalidate() override {}
        int freed = 0;
    } sticky;
    auto *o = new Obj(nullptr, 0, okOther);
    o->AddDrawObject(&sticky);
    delete o;
    EXPECT_EQ(sticky.freed, 1);
}

TEST_F(ModelObjectTest, TypedListIndexErrorsAndNameLookups)
{
    TkrModelInstance root;
    auto *a = new Obj(&root, root.MaxID(), okEntity, u"Customer"_s);
    a->FPName = u"CUST"_s;
    auto *b = new Obj(&root, root.MaxID(), okEntity, u"CUSTOMER"_s);
    b->FPName = u"cust"_s;
    auto *c = new Obj(&root, root.MaxID(), okEntity, u"ａｂｃ"_s);

    TkrTypedList<Obj> list;
    for (Obj *o : {a, b, c})
        list.Add(o);
    // Tests both edges: with three items the index 3 is the first one past the end, and -1 lies
    // just before the start. The message has to carry the rejected index.
    for (qsizetype bad : {qsizetype(3), qsizetype(-1)}) {
        try {
            list.GetItem(bad);
            FAIL();
        } catch (const EkrError &err) {
            EXPECT_EQ(err.message(), u"リストのインデックスが範囲を超えています (%1)"_s.arg(bad));
        }
    }
    EXPECT_THROW(list.SetItem(3, a), EkrError);
    EXPECT_THROW(list.Delete(-1), EkrError);

    // Despite its name, ignoreCase set to true demands an exact match, while false folds ASCII
    // letters and takes the first hit. "customer" with false therefore finds a ("Customer") before
    // b ("CUSTOMER"), and with true finds neither.
    struct Case
    {
        const char16_t *name;
        bool ignoreCase;
        Obj *byL;
        Obj *byP;
    } cases[] = {
        {u"customer", false, a, nullptr}, // folded: first in list order
        {u"CUSTOMER", true, b, nullptr},  // True: case-sensitive
        {u"customer", true, nullptr, nullptr},
        {u"Cust", false, nullptr, a},
        {u"cust", true, nullptr, b},
        {u"ＡＢＣ", false, nullptr, nullptr}, // full-width letters are not folded
        {u"ａｂｃ", false, c, c},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QString::fromUtf16(k.name).toStdString());
        EXPECT_EQ(list.FindLName(QString::fromUtf16(k.name), k.ignoreCase), k.byL);
        EXPECT_EQ(list.FindPName(QString::fromUtf16(k.name), k.ignoreCase), k.byP);
    }
}

TEST_F(ModelObjectTest, RootRecordsAndCounters)
{
    // The options are global, so they are put back at the end for later tests. The checks in
    // between are of the kind that continues after a failure, so a failed one does not skip the
    // restore.
    const TkrOption saved = gOption;
    gOption.DatabaseType = dtMySQL;
    gOption.DQuote = true;
    gOption.TabCommentStr = u"/"_s;
    {
        TkrModelInstance root;
        EXPECT_EQ(root.DBOption.DBType, dtMySQL);
        EXPECT_TRUE(root.DBOption.DQuote);
        EXPECT_EQ(root.DBOption.TabCommentStr, u"/"_s);
        EXPECT_EQ(root.DBOption.DBVersion, 999999);
        EXPECT_EQ(root.DBOption.DBVersionEx, 99999999);
        EXPECT_EQ(root.DBSize.ValLength, u"40"_s);
        EXPECT_EQ(root.DBSize.BlockSize, 2);
        EXPECT_FALSE(root.DataMig.DelData);
        gOption.DatabaseType = dtOracle; // a model keeps its own copy
        EXPECT_EQ(root.DBOption.DBType, dtMySQL);

        // Gives the connection fields values other than their defaults so that the reset is
        // visible. ClearDBOption restores the version numbers to their 9-filled defaults and
        // empties user, server, database and port, but keeps type, DBMulti and DQuote. The type
        // stays dtMySQL although the global option is now dtOracle, so it is not copied again.
        root.DBOption.DBMulti = true;
        root.DBOption.UserName = u"SCOTT"_s;
        root.DBOption.ServerName = u"srv"_s;
        root.DBOption.Database = u"db"_s;
        root.DBOption.Port = 5432;
        root.DBOption.DBVersion = 120000;
        root.DBOption.DBVersionEx = 12010002;
        root.DBOption.PostgresPlus = true;
        root.ClearDBOption();
        EXPECT_TRUE(root.DBOption.UserName.isEmpty());
        EXPECT_TRUE(root.DBOption.ServerName.isEmpty());
        EXPECT_TRUE(root.DBOption.Database.isEmpty());
        EXPECT_EQ(root.DBOption.Port, 0);
        EXPECT_EQ(root.DBOption.DBVersion, 999999);
        EXPECT_EQ(root.DBOption.DBVersionEx, 99999999);
        EXPECT_FALSE(root.DBOption.PostgresPlus);
        EXPECT_EQ(root.DBOption.DBType, dtMySQL);
        EXPECT_TRUE(root.DBOption.DBMulti);
        EXPECT_TRUE(root.DBOption.DQuote);

        // Neither the direct writes to the option record nor the four setters below mark the model
        // as modified.
        EXPECT_FALSE(root.Modified());
        root.SetTitle(u"t"_s);
        root.SetAuthor(u"a"_s);
        root.SetVersion(u"v"_s);
        root.SetDefinition(u"d"_s);
        EXPECT_FALSE(root.Modified());
        EXPECT_EQ(root.Title(), u"t"_s);

        // Starts with an unmatched EndUpdate, which must leave the counter at 0. Begin, Begin, End
        // then give 1, still updating, and one more End gives 0. Had the first call gone to -1,
        // the same sequence would already be at 0 one step early.
        root.EndUpdate();
        EXPECT_FALSE(root.Updating());
        root.BeginUpdate();
        root.BeginUpdate();
        root.EndUpdate();
        EXPECT_TRUE(root.Updating());
        root.EndUpdate();
        EXPECT_FALSE(root.Updating());
        root.BeginUpdate();
        EXPECT_TRUE(root.Updating()) << "EndUpdate below zero must not leave a debt";
    }
    gOption = saved;
}

TEST_F(ModelObjectTest, SetterRuleMarksOnlyRealChanges)
{
    // Makes SetField callable from the test. It returns whether the value changed, and only a
    // change marks the model; "A" to "a" counts as one, unlike in the folded name lookups.
    struct Named : Obj
    {
        using Obj::Obj;
        bool Set(const QString &v) { return SetField(FName, v); }
    };
    TkrModelInstance root;
    auto *e = new Named(&root, root.MaxID(), okEntity, u"A"_s);
    root.SetModified(false);
    EXPECT_FALSE(e->Set(u"A"_s));
    EXPECT_FALSE(root.Modified());
    EXPECT_TRUE(e->Set(u"a"_s)) << "strings compare exactly";
    EXPECT_TRUE(root.Modified());
}

// --- XML reading rules ---

TEST(ModelXml, NumbersBooleansAndMissingAttributes)
{
    // Decimals are rounded to the nearest integer with halves going to the even one, so 2.5 gives
    // 2 and 3.5 gives 4. Text that cannot be read, exponent notation and values beyond 64 bits all
    // give 0 rather than an error.
    QDomDocument doc;
    QDomElement e = doc.createElement(u"X"_s);
    struct Case
    {
        const char *text; // nullptr: attribute missing
        qint64 value;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {" 7 ", 7},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"true", 1},
        {"FALSE", 0},
        {"True", 1},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
        {"1e3", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"99999999999999999999", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        // Removed before every case so that the missing-attribute case does not see the value of
        // the case before it.
        e.removeAttribute(u"N"_s);
        if (c.text)
            e.setAttribute(u"N"_s, QString::fromUtf8(c.text));
        EXPECT_EQ(XmlReadInt64(e, u"N"_s), c.value);
    }
    e.setAttribute(u"B"_s, u"1"_s);
    EXPECT_TRUE(XmlReadBool(e, u"B"_s));
    e.setAttribute(u"B"_s, u"-1"_s);
    EXPECT_TRUE(XmlReadBool(e, u"B"_s));
    e.setAttribute(u"B"_s, u"0"_s);
    EXPECT_FALSE(XmlReadBool(e, u"B"_s));
    EXPECT_FALSE(XmlReadBool(e, u"missing"_s));
    // 5000000000 fits 64 bits but exceeds the int maximum of 2147483647, so the narrower reader
    // returns its default instead of a truncated number.
    e.setAttribute(u"I"_s, u"5000000000"_s);
    EXPECT_EQ(XmlReadInt(e, u"I"_s), 0) << "out of int range reads the default";
    EXPECT_EQ(XmlReadStr(e, u"missing"_s), QString());
}

TEST(ModelXml, IdSignAndMissingId)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(u"ENTITY"_s);
    e.setAttribute(u"ID"_s, u"42"_s);
    e.setAttribute(u"REF"_s, u"7"_s);
    e.setAttribute(u"NONE"_s, u"0"_s);
    EXPECT_EQ(XmlReadObjectID(e, 1), 42);
    EXPECT_EQ(XmlReadObjectID(e, -1), -42);
    // Only the sign of the argument is applied, not its size: 5 gives 42 and not 210.
    EXPECT_EQ(XmlReadObjectID(e, 5), 42);
    EXPECT_EQ(XmlReadRefID(e, u"REF"_s, -1), -7);
    // A reference may be 0 without an error, whereas an object's own ID of 0 throws.
    EXPECT_EQ(XmlReadRefID(e, u"NONE"_s, -1), 0);
    EXPECT_THROW(XmlReadObjectID(e, 0), EkrError) << "sign 0 gives ID 0";
    e.removeAttribute(u"ID"_s);
    // A model file is damaged; pasted text is inconsistent.
    for (const auto &[sign, text] : {std::pair{1, ModelFileFormatErrorText()}, std::pair{-1, krInternalErrorText()}}) {
        try {
            XmlReadObjectID(e, sign);
            // Records the failure without leaving the test, so the second sign is still checked.
            ADD_FAILURE() << sign;
        } catch (const EkrError &err) {
            EXPECT_EQ(err.message(), text) << sign;
        }
    }
}

TEST(ModelXml, WriterPutsIdFirstAndChildrenAreVisitedInOrder)
{
    QString out;
    TkrXmlWriter w(&out);
    // The attributes have to be written before the first child element, because the start tag is
    // closed at that point. ID comes first and keeps its minus sign.
    XmlBeginObject(w, u"ENTITY"_s, -3);
    XmlWriteInt(w, u"N"_s, 5);
    XmlWriteBool(w, u"B"_s, true);
    XmlWriteBoolText(w, u"T"_s, false);
    w.writeEmptyElement(u"ATTR"_s);
    w.writeComment(u"c"_s);
    w.writeEmptyElement(u"INDEX"_s);
    w.writeEndElement();
    EXPECT_EQ(out, u"<ENTITY ID=\"-3\" N=\"5\" B=\"1\" T=\"false\"><ATTR/><!--c--><INDEX/></ENTITY>"_s);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(out));
    QStringList names;
    // The comment node between the two elements is skipped: the visitor gets child elements only,
    // in document order.
    XmlForEachChild(doc.documentElement(), [&](const QDomElement &c) { names.append(c.tagName()); });
    EXPECT_EQ(names, (QStringList{u"ATTR"_s, u"INDEX"_s}));
}
