// Random models: chains, diamonds and self references built, changed and
// taken apart in random order, with the key and foreign-key invariants
// checked after every step and a save, load and save at the end of each
// round. KR_RANDOM_ROUNDS sets the number of rounds for a longer run by hand;
// KR_RANDOM_SEED the first seed (a failure names its seed and step).
#include <gtest/gtest.h>

#include <random>

#include "reltestutil.h"

using namespace rt;

namespace {

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Few names, so that columns meet by name (logical or physical): the case
// the linking by name has to get right.
const QStringList kNames{u"ID"_s, u"CODE"_s, u"CODE1"_s, u"NO"_s, u"X"_s, u"ID1"_s, u"NAME"_s};

// Relationships that close a cycle of identifying relationships (their child
// reaches their parent through identifying ones): they carry only the key
// columns the parent does not hold through the cycle.
QSet<const TkrRelationInstance *> OnIdentifyingCycles(const TkrModelInstance &root)
{
    QHash<const TkrEntityInstance *, QList<const TkrEntityInstance *>> children;
    for (TkrRelationInstance *r : root.Relations())
        if (r->RelationType() == rtIdentifying)
            children[r->ParentEntity()].append(r->ChildEntity());
    QSet<const TkrRelationInstance *> result;
    for (TkrRelationInstance *r : root.Relations()) {
        if (r->RelationType() != rtIdentifying)
            continue;
        QSet<const TkrEntityInstance *> seen;
        QList<const TkrEntityInstance *> pending{r->ChildEntity()};
        while (!pending.isEmpty()) {
            const TkrEntityInstance *e = pending.takeLast();
            if (e == r->ParentEntity()) {
                result.insert(r);
                break;
            }
            if (seen.contains(e))
                continue;
            seen.insert(e);
            pending.append(children.value(e));
        }
    }
    return result;
}

// Every key column of a relationship off the cycles reaches one child column.
QString CheckComplete(const TkrModelInstance &root)
{
    const QSet<const TkrRelationInstance *> cyclic = OnIdentifyingCycles(root);
    for (TkrRelationInstance *r : root.Relations()) {
        if (r->Index() == nullptr || r->RelationType() == rtMoreToMore || cyclic.contains(r))
            continue;
        for (TkrAttribute *k : r->Index()->Columns())
            if (r->GetChildAttr(k) == nullptr)
                return r->ParentEntity()->Name() + u"."_s + k->Name() + u" has no column in "_s +
                       r->ChildEntity()->Name();
    }
    return QString();
}

// The model in short, for a failure message: each entity's columns ("*" for
// a key column, "+" for one a relationship created) with their items.
QString Dump(const TkrModelInstance &root)
{
    QString out;
    for (TkrEntityInstance *e : root.Entities()) {
        out += e->Name() + u":"_s;
        for (TkrAttribute *a : e->Attributes()) {
            out += u' ' + a->Name() + u'/' + a->ColumnName() + (a->IsPrimaryKey() ? u"*"_s : QString()) +
                   (a->FKCreate() ? u"+"_s : QString());
            const TkrFKList &fk = a->FKItems();
            for (qsizetype i = 0; i < fk.Count(); ++i) {
                const TkrAttribute *col = fk.GetAttr(i);
                out += u"<"_s + fk.Relation(i)->PhysicalName() + u'.' + (col ? col->Name() : u"?"_s);
            }
        }
        out += u'\n';
    }
    for (TkrRelationInstance *r : root.Relations())
        out += u"%1 %2->%3 type %4 key %5\n"_s
                   .arg(r->PhysicalName(), r->ParentEntity()->Name(), r->ChildEntity()->Name())
                   .arg(int(r->RelationType()))
                   .arg(r->Index() ? (r->Index() == r->ParentEntity()->PrimaryKey() ? u"PK"_s : u"UK"_s)
                                   : u"none"_s);
    return out;
}

QString CheckAll(const TkrModelInstance &root)
{
    QString problem = CheckModel(root);
    if (problem.isEmpty())
        problem = CheckKeys(root);
    if (problem.isEmpty())
        problem = CheckComplete(root);
    return problem;
}

class RandomModel
{
public:
    explicit RandomModel(unsigned seed)
        : FRng(seed)
        , FDoc(NewDocument())
        , FRoot(*FDoc.Model)
    {
    }

    TkrModelDocumentData &Doc() { return FDoc; }
    TkrModelInstance &Root() { return FRoot; }

    // One random change; returns what it did, for the failure message.
    QString Step()
    {
        const int n = int(FRoot.Entities().Count());
        if (n < 2)
            return AddEntity();
        switch (Pick(20)) {
        case 0:
        case 1:
            return AddEntity();
        case 2:
        case 3:
        case 4:
        case 5:
            return AddRelation();
        case 6:
            return AddUniqueKey();
        case 7:
            return DeleteRelation();
        case 8:
            return Pick(3) == 0 ? DeleteEntity() : DeleteRelation();
        case 9:
            return DeleteColumn();
        case 10:
        case 11:
            return ChangeType();
        case 12:
        case 13:
            return ToggleKey();
        case 14:
            return Refresh();
        case 15:
            return ChangeKeyIndex();
        case 16:
            return DeleteUniqueKey();
        case 17:
            return RenameKeyColumn();
        default:
            return AddRelation();
        }
    }

private:
    int Pick(int n) { return int(FRng() % unsigned(n)); }
    template <class T> T *PickOf(const TkrTypedList<T> &list)
    {
        return list.Count() == 0 ? nullptr : list.GetItem(Pick(int(list.Count())));
    }
    QString Name() { return kNames.at(Pick(int(kNames.size()))); }

    // The canvas refuses an identifying relationship that closes a cycle;
    // one identifying self reference per entity stays (a file can hold it).
    static TkrRelationType Allowed(const TkrEntityInstance *p, const TkrEntityInstance *c,
                                   TkrRelationType type)
    {
        if (type != rtIdentifying)
            return type;
        if (p != c)
            return p->CheckRecurrence(c) ? rtNonIdentifying : type;
        for (TkrModelObject *o : p->Relations().RawItems()) {
            const auto *r = static_cast<const TkrRelationInstance *>(o);
            if (r->ParentEntity() == p && r->ChildEntity() == p && r->RelationType() == rtIdentifying)
                return rtNonIdentifying;
        }
        return type;
    }

    TkrAttribute *NewColumn(TkrEntityInstance *e, bool key)
    {
        TkrAttribute *a = rt::AddAttr(e, Name(), key);
        // Now and then a physical name that differs from the logical one.
        if (Pick(4) == 0)
            a->SetColumnName(Name());
        return a;
    }

    // What the editors do after a change of an entity's columns or keys.
    void RefreshParentOf(TkrEntityInstance *e, bool all)
    {
        const QList<TkrModelObject *> relations = e->Relations().RawItems();
        for (TkrModelObject *o : relations) {
            auto *r = static_cast<TkrRelationInstance *>(o);
            if (FRoot.Relations().Contains(r) && r->ParentEntity() == e)
                r->RefreshForeignKey(all);
        }
    }

    QString AddEntity()
    {
        auto *e = new TkrEntityInstance(&FRoot, FRoot.MaxID());
        const QString name = u"E%1"_s.arg(++FEntityNo);
        e->SetName(name);
        e->SetPhysicalName(name);
        for (int i = 1 + Pick(2); i > 0; --i)
            NewColumn(e, true);
        for (int i = Pick(3); i > 0; --i)
            NewColumn(e, false);
        return u"add entity "_s + name;
    }

    QString AddRelation()
    {
        TkrEntityInstance *p = PickOf(FRoot.Entities());
        // Self references now and then; chains and diamonds otherwise.
        TkrEntityInstance *c = Pick(8) == 0 ? p : PickOf(FRoot.Entities());
        const TkrRelationType types[] = {rtIdentifying, rtIdentifying, rtNonIdentifying, rtNonIdentifying,
                                         rtMoreToMore};
        const TkrRelationType type = Allowed(p, c, types[Pick(5)]);
        auto *r = new TkrRelationInstance(&FRoot, FRoot.MaxID(), p, c);
        r->SetPhysicalName(u"R%1"_s.arg(++FRelationNo));
        if (Pick(3) == 0)
            if (TkrIndex *uk = UniqueKeyOf(p))
                r->SetIndex(uk);
        r->SetRelationType(type);
        return u"add %1 %2 -> %3 type %4"_s.arg(r->PhysicalName(), p->Name(), c->Name()).arg(int(type));
    }

    TkrIndex *UniqueKeyOf(const TkrEntityInstance *e)
    {
        QList<TkrIndex *> keys;
        for (TkrIndex *x : e->Indexes())
            if (x->IndexType() == itUniqueC)
                keys << x;
        return keys.isEmpty() ? nullptr : keys.at(Pick(int(keys.size())));
    }

    QString AddUniqueKey()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        auto *uk = new TkrIndex(e, FRoot.MaxID());
        uk->SetIndexType(itUniqueC);
        for (int i = 1 + Pick(2); i > 0; --i) {
            TkrAttribute *a = PickOf(e->Attributes());
            if (a && !uk->Columns().Contains(a)) {
                uk->Columns().Add(a);
                uk->IsDescending().append(u"0"_s);
            }
        }
        return u"unique key on "_s + e->Name();
    }

    QString DeleteRelation()
    {
        TkrRelationInstance *r = PickOf(FRoot.Relations());
        if (r == nullptr)
            return u"no relationship to delete"_s;
        const QString what = u"delete "_s + r->PhysicalName();
        delete r;
        return what;
    }

    QString DeleteEntity()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        const QString what = u"delete entity "_s + e->Name();
        delete e;
        return what;
    }

    // The canvas deletes only columns that no relationship carries.
    QString DeleteColumn()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        TkrAttribute *a = PickOf(e->Attributes());
        if (a == nullptr || a->FKItems().Count() > 0)
            return u"no column to delete"_s;
        const QString what = u"delete column "_s + e->Name() + u'.' + a->Name();
        delete a;
        RefreshParentOf(e, false);
        return what;
    }

    QString ChangeType()
    {
        TkrRelationInstance *r = PickOf(FRoot.Relations());
        if (r == nullptr)
            return u"no relationship to retype"_s;
        const TkrRelationType type = Allowed(r->ParentEntity(), r->ChildEntity(), TkrRelationType(Pick(3)));
        r->SetRelationType(type);
        return u"type of %1 to %2"_s.arg(r->PhysicalName()).arg(int(type));
    }

    // The entity editor's key change; a column an identifying relationship
    // carries stays in the key there.
    QString ToggleKey()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        TkrAttribute *a = PickOf(e->Attributes());
        if (a == nullptr)
            return u"no column to key"_s;
        const TkrFKList &fk = a->FKItems();
        for (qsizetype i = 0; i < fk.Count(); ++i)
            if (fk.Relation(i)->RelationType() == rtIdentifying)
                return u"identifying column stays in the key"_s;
        a->SetIsPrimaryKey(!a->IsPrimaryKey());
        const bool all = Pick(2) == 0;
        // Named first: a self reference's refresh may free the column.
        const QString what = u"key flag of %1.%2 (refresh %3)"_s.arg(e->Name(), a->Name()).arg(all);
        RefreshParentOf(e, all);
        return what;
    }

    QString Refresh()
    {
        TkrRelationInstance *r = PickOf(FRoot.Relations());
        if (r == nullptr)
            return u"nothing to refresh"_s;
        const bool all = Pick(2) == 0;
        r->RefreshForeignKey(all);
        return u"refresh %1 (%2)"_s.arg(r->PhysicalName()).arg(all);
    }

    QString ChangeKeyIndex()
    {
        TkrRelationInstance *r = PickOf(FRoot.Relations());
        if (r == nullptr)
            return u"no relationship for a key"_s;
        TkrIndex *key = nullptr;
        switch (Pick(3)) {
        case 0:
            break;
        case 1:
            key = r->ParentEntity()->PrimaryKey();
            break;
        default:
            key = UniqueKeyOf(r->ParentEntity());
            break;
        }
        r->SetIndex(key);
        return u"key of %1 to %2"_s.arg(r->PhysicalName(), key ? key->Name() : u"none"_s);
    }

    QString DeleteUniqueKey()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        TkrIndex *uk = UniqueKeyOf(e);
        if (uk == nullptr)
            return u"no unique key to delete"_s;
        delete uk;
        return u"delete unique key of "_s + e->Name();
    }

    QString RenameKeyColumn()
    {
        TkrEntityInstance *e = PickOf(FRoot.Entities());
        TkrAttribute *a = PickOf(e->PrimaryKey()->Columns());
        if (a == nullptr)
            return u"no key column to rename"_s;
        const QString name = Name();
        a->SetName(name);
        const bool all = Pick(2) == 0;
        RefreshParentOf(e, all);
        return u"rename %1 key column to %2 (refresh %3)"_s.arg(e->Name(), name).arg(all);
    }

    std::mt19937 FRng;
    TkrModelDocumentData FDoc;
    TkrModelInstance &FRoot;
    int FEntityNo = 0;
    int FRelationNo = 0;
};

// Refreshing everything twice more changes nothing the first time did not:
// no key grows at every refresh. Run on a copy, so that the random model
// keeps states that were never refreshed as a whole.
QString CheckSettles(const TkrModelInstance &root)
{
    TkrModelInstance copy;
    LoadModel(copy, SaveModel(root));
    copy.SetMaxIDCounter(root.CurrentMaxID());
    QString before;
    for (int round = 0; round < 3; ++round) {
        for (TkrRelationInstance *r : copy.Relations())
            r->RefreshForeignKey(round == 1);
        const QString problem = CheckAll(copy);
        if (!problem.isEmpty())
            return u"after refreshing everything (round %1): "_s.arg(round) + problem + u"\n"_s + Dump(copy);
        const QString now = SaveModel(copy);
        if (round == 2 && now != before)
            return u"a refresh of everything keeps changing the model"_s;
        before = now;
    }
    return QString();
}

} // namespace

TEST(ForeignKeysRandom, InvariantsHoldAfterEveryStep)
{
    const int rounds = EnvInt("KR_RANDOM_ROUNDS", 40);
    const int firstSeed = EnvInt("KR_RANDOM_SEED", 1);
    constexpr int kSteps = 40;
    for (int seed = firstSeed; seed < firstSeed + rounds; ++seed) {
        RandomModel m{unsigned(seed)};
        QStringList steps;
        for (int step = 0; step < kSteps; ++step) {
            const QString before = Dump(m.Root());
            steps << m.Step();
            ASSERT_EQ(CheckAll(m.Root()).toStdString(), "")
                << "seed " << seed << ", steps:\n"
                << qPrintable(steps.join(u'\n')) << "\nbefore the last step:\n"
                << qPrintable(before) << "after it:\n"
                << qPrintable(Dump(m.Root()));
            if (step % 8 == 7) {
                ASSERT_EQ(CheckSettles(m.Root()).toStdString(), "") << "seed " << seed << ", steps:\n"
                                                                    << qPrintable(steps.join(u'\n'));
            }
        }
        const SavedTwice files = SaveLoadSave(m.Doc());
        ASSERT_EQ(files.second, files.first) << "seed " << seed << ", steps:\n"
                                             << qPrintable(steps.join(u'\n'));
        // The loaded model holds the same keys.
        const TkrModelDocumentData back = LoadModelDocumentBytes(files.first);
        ASSERT_EQ(CheckAll(*back.Model).toStdString(), "") << "seed " << seed;
    }
}
