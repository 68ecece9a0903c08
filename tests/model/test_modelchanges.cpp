// What a model's objects tell the windows that mirror it: creation, change
// and deletion, gathered into one summary per batch.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/reltestutil.h"

using namespace Qt::StringLiterals;

namespace {

// Records what the root reports. Both hooks capture this and are registered under it as the key,
// so the destructor must remove them. Declare a Listener after its root: it holds a reference and
// has to be destroyed first.
struct Listener
{
    explicit Listener(TkrModelInstance &root)
        : FRoot(root)
    {
        root.AddChangeHook(this, [this](const TkrModelChanges &c) { Summaries.append(c); });
        root.AddDestroyHook(this, [this](const TkrModelObject *o) { Gone.append(o); });
    }
    ~Listener()
    {
        FRoot.RemoveChangeHook(this);
        FRoot.RemoveDestroyHook(this);
    }
    TkrModelInstance &FRoot;
    QList<TkrModelChanges> Summaries;
    // Kept as untyped pointers because the objects are being deleted; use them for counting or
    // comparing, not for access.
    QList<const void *> Gone;
};

TEST(ModelChanges, OneSummaryAtTheEndOfTheOutermostBatch)
{
    TkrModelInstance root;
    Listener l(root);
    TkrEntityInstance *e = nullptr;
    {
        const TkrModelBatch outer(&root);
        {
            const TkrModelBatch inner(&root);
            e = rt::MakeEntity(root, u"ORDERS"_s, {u"ID"_s}, {u"NOTE"_s});
        }
        EXPECT_TRUE(l.Summaries.isEmpty()) << "an inner batch sends nothing";
        // Renames an entity created in the same outer batch, which must not add it to Changed as
        // well.
        e->SetName(u"ORDER"_s);
    }
    ASSERT_EQ(l.Summaries.size(), 1);
    const TkrModelChanges &c = l.Summaries.first();
    EXPECT_TRUE(c.Has(okEntity));
    EXPECT_TRUE(c.Has(okAttribute));
    EXPECT_FALSE(c.Has(okView));
    EXPECT_EQ(c.Created.count(e), 1) << "created once, whatever its setters did";
    EXPECT_EQ(c.Changed.count(e), 0);
    EXPECT_EQ(c.Created.count(e->Attributes()[1]), 1);

    // A change afterwards is a change, not a creation.
    {
        // The summary goes out when b is destroyed, so the inner scope has to close before the
        // checks.
        const TkrModelBatch b(&root);
        e->Attributes()[1]->SetName(u"REMARK"_s);
    }
    ASSERT_EQ(l.Summaries.size(), 2);
    EXPECT_TRUE(l.Summaries[1].Changed.contains(e->Attributes()[1]));
    EXPECT_TRUE(l.Summaries[1].Created.isEmpty());
}

TEST(ModelChanges, DeletionIsToldAtOnceAndLeavesTheSummary)
{
    TkrModelInstance root;
    // Made before the listener exists, so this creation stays out of the summary and Created can
    // be expected empty.
    TkrEntityInstance *keep = rt::MakeEntity(root, u"KEEP"_s, {u"ID"_s}, {u"NOTE"_s});
    Listener l(root);
    {
        const TkrModelBatch b(&root);
        TkrDomain *d = new TkrDomain(&root, root.MaxID());
        d->SetName(u"金額"_s);
        // Created and deleted within one batch: the domain drops out of Created, but its kind
        // still shows in Has.
        delete d;
        EXPECT_EQ(l.Gone.size(), 1) << "the destroy hook hears before the batch ends";
        TkrAttribute *id = keep->Attributes()[0];
        delete id;
    }
    ASSERT_EQ(l.Summaries.size(), 1);
    const TkrModelChanges &c = l.Summaries.first();
    EXPECT_TRUE(c.Has(okDomain)) << "the kind of what went is told";
    EXPECT_TRUE(c.Created.isEmpty()) << "nothing freed is handed out";
    // The entity that lost a column has changed.
    EXPECT_TRUE(c.Changed.contains(keep));
}

TEST(ModelChanges, OutsideABatchTheSummaryComesFromTheEventLoop)
{
    TkrModelInstance root;
    TkrEntityInstance *e = rt::MakeEntity(root, u"A"_s);
    Listener l(root);
    e->SetName(u"B"_s);
    // With no batch open, the change waits until processEvents runs; the setter itself sends
    // nothing.
    EXPECT_TRUE(l.Summaries.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(l.Summaries.size(), 1);
    EXPECT_EQ(l.Summaries.first().Changed, QList<TkrModelObject *>{e});
    // The root's own options: everything shown may read otherwise.
    root.TellChanged();
    // Tell sends what is pending at once, without the event loop.
    root.Tell();
    ASSERT_EQ(l.Summaries.size(), 2);
    EXPECT_TRUE(l.Summaries[1].Has(okModel));
}

TEST(ModelChanges, NothingIsGatheredWhileNoOneListens)
{
    TkrModelInstance root;
    rt::MakeEntity(root, u"A"_s, {u"ID"_s});
    Listener l(root);
    // Tries both ways of delivery, the direct one and the event loop, so a summary that was merely
    // delayed would show up too.
    root.Tell();
    QCoreApplication::processEvents();
    EXPECT_TRUE(l.Summaries.isEmpty()) << "what happened before the hook is no news";
}

} // namespace
