/*
 * Exercises the subtype of an entity model, which joins one parent entity to child entities
 * through identifying relationships that carry the parent's key into each child. Each test starts
 * from a fresh SubModel, sets the parent first because members are refused without one, and then
 * adds, removes, deletes, saves or loads. The results are read back through the lists of the root
 * model, since an entity or relationship that goes can take the subtype with it. Each test closes
 * with CheckModel, where an empty string means that no inconsistency was found.
 */
#include <gtest/gtest.h>

#include "modeltestobjects.h"
#include "reltestutil.h"

using namespace rt;
using namespace Qt::StringLiterals;

namespace {

// The initialisers run in declaration order and need root, so root has to stay the first member.
// Nothing here deletes the pointers; a test that deletes one, or ends the subtype, must not use
// that pointer again.
struct SubModel
{
    TkrModelInstance root;
    TkrEntityInstance *parent = MakeEntity(root, u"Person"_s, {u"PID"_s}, {u"Kind"_s});
    TkrEntityInstance *c1 = MakeEntity(root, u"Staff"_s, {}, {u"Salary"_s});
    TkrEntityInstance *c2 = MakeEntity(root, u"Guest"_s, {}, {u"Visit"_s});
    // The constructor enters the subtype in root.SubTypes() by itself, so no separate add call is
    // needed.
    TkrSubTypeInstance *s = new TkrSubTypeInstance(&root, root.MaxID());
};

} // namespace

TEST(SubType, ChildrenInheritTheParentKey)
{
    SubModel m;
    EXPECT_EQ(m.root.SubTypes().Count(), 1);
    EXPECT_EQ(m.s->SubTypeType(), rtSubTypeD);
    EXPECT_THROW(m.s->AddChildEntity(m.c1), EkrError); // no parent yet
    m.s->SetParentEntity(m.parent);
    // A second parent does not replace the first one; the next check still finds m.parent.
    m.s->SetParentEntity(m.c2);
    EXPECT_EQ(m.s->ParentEntity(), m.parent);

    m.s->AddChildEntity(m.c1);
    // Adding the same child twice counts once: three calls leave two members and two
    // relationships.
    m.s->AddChildEntity(m.c1);
    m.s->AddChildEntity(m.c2);
    ASSERT_EQ(m.s->ChildEntityCount(), 2);
    EXPECT_EQ(m.root.Relations().Count(), 2);
    EXPECT_EQ(m.s->GetChildEntity(0), m.c1);
    EXPECT_EQ(m.s->GetChildEntity(1), m.c2);
    EXPECT_THROW(m.s->GetChildEntity(2), EkrError);
    EXPECT_THROW(m.s->GetChildEntity(-1), EkrError);
    TkrRelationInstance *r = m.s->Relations()[0];
    EXPECT_EQ(r->RelationType(), rtIdentifying);
    EXPECT_EQ(r->SubType(), m.s);
    EXPECT_EQ(KeyNames(m.c1), QStringList{u"PID"_s});
    // The inherited PID comes after the child's own Salary, and the list comparison depends on
    // that order.
    EXPECT_EQ(Names(m.c1), (QStringList{u"Salary"_s, u"PID"_s}));
    EXPECT_TRUE(m.c1->Dependent());

    m.s->SetShowType(stPhysical);
    // The display type set on the subtype is passed on to the relationships of its members.
    for (TkrRelationInstance *x : m.s->Relations())
        EXPECT_EQ(x->ShowType(), stPhysical);

    // Removing a child frees its relationship and the columns it made.
    m.s->RemoveChildEntity(m.c1);
    EXPECT_EQ(m.s->ChildEntityCount(), 1);
    EXPECT_EQ(Names(m.c1), QStringList{u"Salary"_s});
    EXPECT_FALSE(m.c1->Dependent());
    m.s->RemoveChildEntity(m.c1); // not a member: nothing happens
    EXPECT_EQ(m.root.SubTypes().Count(), 1);
    // The last one takes the subtype with it.
    m.s->RemoveChildEntity(m.c2);
    EXPECT_EQ(m.root.SubTypes().Count(), 0);
    EXPECT_EQ(m.root.Relations().Count(), 0);
    EXPECT_EQ(CheckModel(m.root), QString());
}

TEST(SubType, DeletingEntitiesEndsTheSubtype)
{
    struct Case
    {
        const char *name;
        bool deleteParent;
        bool bothChildren;
    };
    // The first case removes the last member, the second removes the parent while two members
    // remain. Both must end the subtype and free its relationships.
    for (const Case &k : {Case{"only child", false, false}, Case{"parent", true, true}}) {
        SCOPED_TRACE(k.name);
        SubModel m;
        m.s->SetParentEntity(m.parent);
        m.s->SetSubTypeAttribute(Attr(m.parent, u"Kind"_s));
        m.s->AddChildEntity(m.c1);
        if (k.bothChildren)
            m.s->AddChildEntity(m.c2);
        // The subtype goes along with the entity, so m.s dangles from here on and the checks go
        // through root.
        delete (k.deleteParent ? m.parent : m.c1);
        EXPECT_EQ(m.root.SubTypes().Count(), 0);
        EXPECT_EQ(m.root.Relations().Count(), 0);
        EXPECT_EQ(CheckModel(m.root), QString());
        if (k.deleteParent)
            EXPECT_EQ(Names(m.c2), QStringList{u"Visit"_s});
    }
}

TEST(SubType, DiscriminatorAndParentGoingAreForgotten)
{
    SubModel m;
    m.s->SetParentEntity(m.parent);
    TkrAttribute *kind = Attr(m.parent, u"Kind"_s);
    // Clears the flag that the setup raised, so the check below proves that setting the attribute
    // marks the model as modified.
    m.root.SetModified(false);
    m.s->SetSubTypeAttribute(kind);
    EXPECT_TRUE(m.root.Modified());
    EXPECT_EQ(m.s->SubTypeAttribute(), kind);
    delete kind;
    EXPECT_EQ(m.s->SubTypeAttribute(), nullptr);

    // Without members the subtype stays, and its parent must not dangle.
    m.s->SetSubTypeAttribute(Attr(m.parent, u"PID"_s));
    delete m.parent;
    // This has to stop the test on failure, because the lines below read m.s, which would be gone
    // with its list entry.
    ASSERT_EQ(m.root.SubTypes().Count(), 1);
    EXPECT_EQ(m.s->ParentEntity(), nullptr);
    EXPECT_EQ(m.s->SubTypeAttribute(), nullptr);
    // References that are null are written as 0.
    EXPECT_TRUE(SaveModel(m.root).contains(u"ATTR=\"0\" COMMENT=\"\" SHOWTYPE=\"0\" P-ENTITY=\"0\"/>"_s));
    EXPECT_EQ(CheckModel(m.root), QString());
}

TEST(SubType, DeletingTheSubtypeFreesItsRelationships)
{
    SubModel m;
    m.s->SetParentEntity(m.parent);
    m.s->AddChildEntity(m.c1);
    m.s->AddChildEntity(m.c2);
    auto *fig = new mt::Figure(m.s, mt::Canvas(1), u"junction"_s);
    (void)fig;
    // Calls is shared by all figures, so it is emptied first; just the repaint caused by the type
    // change may be recorded.
    mt::Figure::Calls.clear();
    m.s->SetSubTypeType(rtSubTypeN);
    EXPECT_EQ(mt::Figure::Calls, QStringList{u"junction:paint"_s});
    delete m.s;
    EXPECT_EQ(m.root.Relations().Count(), 0);
    // Deleting the subtype removes the relationship and the PID column it brought, while both
    // entities stay.
    EXPECT_EQ(Names(m.c1), QStringList{u"Salary"_s});
    EXPECT_EQ(m.parent->Relations().Count(), 0);
    EXPECT_EQ(CheckModel(m.root), QString());
}

TEST(SubTypeXml, RoundTripWithAndWithoutMembers)
{
    SubModel m;
    m.s->SetParentEntity(m.parent);
    // c2 goes in before c1, against the order of creation, so the file and the loaded copy must
    // keep the member order.
    m.s->AddChildEntity(m.c2);
    m.s->AddChildEntity(m.c1);
    m.s->SetSubTypeAttribute(Attr(m.parent, u"Kind"_s));
    m.s->SetSubTypeType(rtSubTypeN);
    m.s->SetDefinition(u"区分"_s);
    auto *empty = new TkrSubTypeInstance(&m.root, m.root.MaxID());
    empty->SetShowType(stLogical);

    const QString xml = SaveModel(m.root);
    // The C-ENTITY elements hold the IDs of the relationships, not those of the child entities.
    // Each arg call fills the lowest marker left, so the calls must follow the order %1 to %5.
    EXPECT_TRUE(
        xml.contains(u"<SUBTYPE ID=\"%1\" S-TYPE=\"1\" ATTR=\"%2\" COMMENT=\"区分\" SHOWTYPE=\"0\" "
                     "P-ENTITY=\"%3\"><C-ENTITY ID=\"%4\"/><C-ENTITY ID=\"%5\"/></SUBTYPE>"_s.arg(m.s->ID())
                         .arg(Attr(m.parent, u"Kind"_s)->ID())
                         .arg(m.parent->ID())
                         .arg(m.s->Relations()[0]->ID())
                         .arg(m.s->Relations()[1]->ID())))
        << qPrintable(xml);

    TkrModelInstance copy;
    LoadModel(copy, xml);
    EXPECT_EQ(SaveModel(copy), xml);
    ASSERT_EQ(copy.SubTypes().Count(), 2);
    TkrSubTypeInstance *s = copy.SubTypes()[0];
    EXPECT_EQ(s->GetChildEntity(0)->Name(), u"Guest"_s);
    EXPECT_EQ(s->Relations()[0]->SubType(), s);
    EXPECT_EQ(copy.SubTypes()[1]->ChildEntityCount(), 0);
    EXPECT_EQ(copy.SubTypes()[1]->ShowType(), stLogical);
    // The loaded subtype hears of its members going.
    delete copy.Entities()[0];
    // The subtype with members ends and the empty one remains, so 2 becomes 1.
    EXPECT_EQ(copy.SubTypes().Count(), 1);
    EXPECT_EQ(CheckModel(copy), QString());
}

TEST(SubTypeXml, UnknownReferencesAreSkipped)
{
    SubModel m;
    m.s->SetParentEntity(m.parent);
    m.s->AddChildEntity(m.c1);
    const qint64 rel = m.s->Relations()[0]->ID();
    QDomDocument doc;
    doc.setContent(u"<SUBTYPE ID=\"500\" S-TYPE=\"1\" ATTR=\"%1\" P-ENTITY=\"4711\">"
                   "<C-ENTITY ID=\"4712\"/><C-ENTITY ID=\"%2\"/><C-ENTITY ID=\"%2\"/></SUBTYPE>"_s
                       .arg(Attr(m.parent, u"Kind"_s)->ID())
                       .arg(rel));
    // The last argument is a sign applied to the stored ID: 1 keeps 500, and -1 below turns 501
    // into -501.
    TkrSubTypeInstance *s = TkrSubTypeInstance::LoadFromXML(&m.root, doc.documentElement(), 1);
    EXPECT_EQ(s->ID(), 500);
    EXPECT_EQ(s->SubTypeType(), rtSubTypeN);
    EXPECT_EQ(s->ParentEntity(), nullptr);
    // ATTR holds the ID of a real column, but it belongs to an entity that is not this subtype's
    // parent, so it is dropped.
    EXPECT_EQ(s->SubTypeAttribute(), nullptr);
    // A relationship of another subtype is not taken over.
    EXPECT_EQ(s->ChildEntityCount(), 0);

    doc.setContent(u"<SUBTYPE ID=\"501\" P-ENTITY=\"%1\"/>"_s.arg(m.parent->ID()));
    TkrSubTypeInstance *t = TkrSubTypeInstance::LoadFromXML(&m.root, doc.documentElement(), -1);
    EXPECT_EQ(t->ID(), -501);
    EXPECT_EQ(t->ParentEntity(), nullptr); // the paste sign finds no parent
    delete m.c1;
    // c1 was the only member of m.s, which ends with it; of three subtypes, s and t remain.
    EXPECT_EQ(m.root.SubTypes().Count(), 2);
    EXPECT_EQ(CheckModel(m.root), QString());
}
