/*
 * Checks how values and links travel from a domain group to its domains and from a domain to its
 * attributes, when a receiver keeps its own value instead, and what deletion and XML loading do to
 * those links. The common rule is that a receiver takes a new value if it held the old one or
 * none. DomainModel supplies one domain and an entity whose attributes join it through Follow.
 * LoadAll first creates every object from the XML and only then resolves stored IDs into pointers.
 * The last test deletes linked objects in every order and has DomainLinksProblem inspect the model
 * after each step.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSet>
#include "common/xmlwriter.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/krenv.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "modeltestutil.h"

using namespace Qt::StringLiterals;

namespace {

using mt::AddAttr;
using mt::Make;
using mt::SaveAll;

// Sets the value before the object is handed out, so whoever links it copies a finished text. It
// fits defaults and rules, which have SetValue; code sets are created with Make.
template <class T> T *MakeValue(TkrModelInstance &root, const QString &name, const QString &value)
{
    T *o = Make<T>(root, name);
    o->SetValue(value);
    return o;
}

// Loads the elements the way the model root does: in document order, then
// resolves the stored IDs of every root-owned object, last created first.
void LoadAll(TkrModelInstance &root, const QString &xml)
{
    QDomDocument doc;
    // A fatal check leaves only this function, so a caller goes on with an empty root and fails at
    // its own checks. It is also the reason why the function returns void.
    ASSERT_TRUE(bool(doc.setContent(xml))) << qPrintable(xml);
    // Elements with other tags are passed over without an error.
    XmlForEachChild(doc.documentElement(), [&](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == u"DEF")
            TkrDefault::LoadFromXML(&root, e);
        else if (tag == u"RULE")
            TkrRule::LoadFromXML(&root, e);
        else if (tag == u"CODEDEFINE")
            TkrCodeDefine::LoadFromXML(&root, e);
        else if (tag == u"GROUP")
            TkrDomainGroup::LoadFromXML(&root, e);
        else if (tag == u"DOMAIN")
            TkrDomain::LoadFromXML(&root, e);
        else if (tag == u"ENTITY")
            TkrEntityInstance::LoadFromXML(&root, e, 1);
    });
    // Has to wait until all elements are read, because an element may name an object that stands
    // later in the document.
    root.SetPointer(true);
}

// An entity whose attributes follow one domain.
struct DomainModel
{
    // First, because the initialisers of the next members need a constructed root.
    TkrModelInstance root;
    TkrDomain *domain = Make<TkrDomain>(root, u"CODE"_s);
    TkrEntityInstance *entity = new TkrEntityInstance(&root, root.MaxID());

    // SetDomain copies domain values such as the data type into the attribute at this moment. A
    // test that wants the attribute to start out with the old value therefore sets the domain's
    // field before calling this. The attribute keeps the name passed in.
    TkrAttribute *Follow(const QString &name)
    {
        TkrAttribute *a = AddAttr(entity, name);
        a->SetDomain(domain);
        return a;
    }
};

} // namespace

TEST(Domain, OwnerMustBeTheRoot)
{
    TkrModelInstance root;
    auto *d = new TkrDomain(&root, root.MaxID());
    // The refused cases are a domain as owner, no owner, and the ID 0. The counts below show that
    // only the valid object was entered in the root.
    EXPECT_THROW(new TkrDomain(d, 5), EkrError);
    EXPECT_THROW(new TkrDomainGroup(nullptr, 5), EkrError);
    EXPECT_THROW(new TkrDomainGroup(&root, 0), EkrError);
    EXPECT_EQ(root.Domains().Count(), 1);
    EXPECT_EQ(root.DomainGroups().Count(), 0);
}

TEST(Domain, DataTypeReachesOnlyAttributesWithTheOldOrNoType)
{
    DomainModel m;
    // Set before the attributes join, so all three start with CHAR; two of them are then changed
    // by hand.
    m.domain->SetDataType(u"CHAR"_s);
    TkrAttribute *same = m.Follow(u"A"_s);
    TkrAttribute *empty = m.Follow(u"B"_s);
    TkrAttribute *own = m.Follow(u"C"_s);
    empty->SetDataType(QString());
    own->SetDataType(u"NCHAR"_s);
    m.root.SetModified(false);

    // The domain compares each attribute with its own previous type, CHAR. One attribute has it,
    // one has no type, and NCHAR is taken as a deliberate choice.
    m.domain->SetDataType(u"VARCHAR2"_s);
    EXPECT_TRUE(m.root.Modified());
    EXPECT_EQ(same->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(empty->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(own->DataType(), u"NCHAR"_s);
}

TEST(Domain, NumericAndTextFieldsFollowTheSameRule)
{
    DomainModel m;
    m.domain->SetDataLength(10);
    m.domain->SetDataScale(2);
    m.domain->SetDefinition(u"説明"_s);
    m.domain->SetGroupID(7);
    TkrAttribute *follows = m.Follow(u"A"_s);
    // Set by hand, so that the attribute surely holds the domain's old group ID, 7.
    follows->SetGroupID(7);
    TkrAttribute *zero = m.Follow(u"B"_s);
    // For numbers 0 stands for no value, as an empty string does for texts, so this attribute
    // takes each new value.
    zero->SetDataLength(0);
    zero->SetDataScale(0);
    zero->SetDefinition(QString());
    zero->SetGroupID(0);
    TkrAttribute *own = m.Follow(u"C"_s);
    own->SetDataLength(5);
    own->SetDataScale(1);
    own->SetDefinition(u"独自"_s);
    own->SetGroupID(9);

    // Every field is judged separately against its own old value, for example length 10 to 20: the
    // attribute with 10 and the one with 0 follow, the one with 5 does not.
    m.domain->SetDataLength(20);
    m.domain->SetDataScale(3);
    m.domain->SetDefinition(u"新"_s);
    m.domain->SetGroupID(8);
    for (TkrAttribute *a : {follows, zero}) {
        EXPECT_EQ(a->DataLength(), 20);
        EXPECT_EQ(a->DataScale(), 3);
        EXPECT_EQ(a->Definition(), u"新"_s);
        EXPECT_EQ(a->GroupID(), 8);
    }
    EXPECT_EQ(own->DataLength(), 5);
    EXPECT_EQ(own->DataScale(), 1);
    EXPECT_EQ(own->Definition(), u"独自"_s);
    EXPECT_EQ(own->GroupID(), 9);
}

TEST(Domain, NotNullSkipsKeyColumns)
{
    DomainModel m;
    TkrAttribute *plain = m.Follow(u"A"_s);
    TkrAttribute *key = m.Follow(u"K"_s);
    // The key flag comes after joining the domain. It is this flag, not the way NOT NULL was set,
    // that blocks the later change to false.
    key->SetIsPrimaryKey(true);
    TkrAttribute *own = m.Follow(u"C"_s);
    own->SetNotNull(true);

    m.domain->SetNotNull(true);
    EXPECT_TRUE(plain->NotNull());
    EXPECT_TRUE(key->NotNull());
    EXPECT_TRUE(own->NotNull());

    // The old value is now true. The attribute set to true by hand looks just like a follower,
    // because the rule compares values and does not remember who set them.
    m.domain->SetNotNull(false);
    EXPECT_FALSE(plain->NotNull());
    EXPECT_TRUE(key->NotNull()) << "a key column stays NOT NULL";
    EXPECT_FALSE(own->NotNull()) << "it carried the old value";
}

TEST(Domain, RenameGivesUniqueNamesOnlyToFollowers)
{
    DomainModel m;
    m.domain->SetColumnName(u"CODE_C"_s);
    TkrAttribute *a = m.Follow(u"CODE"_s);
    // Gives the attribute the domain's current column name, which makes it a follower for the
    // column as well.
    a->SetColumnName(u"CODE_C"_s);
    TkrAttribute *other = m.Follow(u"code"_s);

    // A second entity where KEY is taken.
    auto *e2 = new TkrEntityInstance(&m.root, m.root.MaxID());
    // Only the physical name is KEY here; the logical name is X. The name search has to look at
    // both.
    AddAttr(e2, u"X"_s)->SetColumnName(u"KEY"_s);
    TkrAttribute *b = AddAttr(e2, u"CODE"_s);
    b->SetDomain(m.domain);
    // Takes KEY_C in the second entity only, so the same new column name comes out differently in
    // the two entities.
    AddAttr(e2, u"Y"_s)->SetColumnName(u"KEY_C"_s);
    b->SetColumnName(u"CODE_C"_s);

    // Uniqueness is settled per entity. The first has no KEY and its attribute takes the name
    // unchanged; in the second KEY is taken, so the number 1 is appended.
    m.domain->SetName(u"KEY"_s);
    EXPECT_EQ(a->Name(), u"KEY"_s);
    EXPECT_EQ(other->Name(), u"code"_s) << "another case is the attribute's own name";
    EXPECT_EQ(b->Name(), u"KEY1"_s) << "KEY is taken as a physical name in its entity";

    // KEY_C is free in the first entity. In the second it belongs to Y, which gives KEY_C1.
    m.domain->SetColumnName(u"KEY_C"_s);
    EXPECT_EQ(a->ColumnName(), u"KEY_C"_s);
    EXPECT_EQ(b->ColumnName(), u"KEY_C1"_s);
    EXPECT_EQ(other->ColumnName(), u"code"_s);
}

TEST(Domain, EmptyNameTakesTheNewName)
{
    DomainModel m;
    TkrAttribute *a = AddAttr(m.entity, u"X"_s);
    a->SetDomain(m.domain);
    // An attribute without a name counts as following, although it never carried the domain's old
    // name CODE.
    a->SetName(QString());
    m.domain->SetName(u"NEW"_s);
    EXPECT_EQ(a->Name(), u"NEW"_s);
}

TEST(Domain, DefaultIDSwitchesTheSharedDefault)
{
    DomainModel m;
    auto *def = MakeValue<TkrDefault>(m.root, u"D"_s, u"0"_s);
    TkrAttribute *a = m.Follow(u"A"_s);
    m.root.SetModified(false);

    // DefaultID is still 0, so the call does nothing at all and leaves the model unmodified.
    m.domain->SetDefault(def);
    EXPECT_EQ(m.domain->Default(), nullptr) << "DefaultID 0 links nothing";
    EXPECT_FALSE(m.root.Modified());

    m.domain->SetDefaultID(3);
    EXPECT_FALSE(m.root.Modified()) << "a plain field write";
    // With the switch on, the same call links, copies the text "0" and hands both on to the
    // attribute.
    m.domain->SetDefault(def);
    EXPECT_EQ(m.domain->Default(), def);
    EXPECT_EQ(m.domain->DefaultValue(), u"0"_s);
    EXPECT_TRUE(m.root.Modified());
    EXPECT_EQ(a->DefaultObject(), def);
    EXPECT_EQ(a->DefaultValue(), u"0"_s);

    // Clearing through the setter turns the switch off again.
    m.domain->SetDefault(nullptr);
    EXPECT_EQ(m.domain->Default(), nullptr);
    EXPECT_EQ(m.domain->DefaultID(), 0);
    EXPECT_EQ(a->DefaultObject(), nullptr);
    EXPECT_EQ(a->DefaultValue(), u"0"_s);
    // The clearing above reset DefaultID, so linking is refused again until someone sets it.
    m.domain->SetDefault(def);
    EXPECT_EQ(m.domain->Default(), nullptr);

    // With the switch off, none still unlinks, without visiting the attributes.
    m.domain->SetDefaultID(1);
    // 1 serves as well as the 3 used above; what matters is that it is not 0.
    m.domain->SetDefault(def);
    // A plain write: the existing link is untouched, so the domain is linked and switched off at
    // the same time.
    m.domain->SetDefaultID(0);
    // Unlinks only the domain. The attribute keeps the default, which is the difference from
    // clearing with the switch on.
    m.domain->SetDefault(nullptr);
    EXPECT_EQ(m.domain->Default(), nullptr);
    EXPECT_EQ(a->DefaultObject(), def);
    EXPECT_FALSE(def->NotifyList().Contains(m.domain));
}

TEST(Domain, RuleIDStaysOnWhenTheRuleIsCleared)
{
    DomainModel m;
    auto *r1 = MakeValue<TkrRule>(m.root, u"R1"_s, u"X > 0"_s);
    auto *r2 = MakeValue<TkrRule>(m.root, u"R2"_s, u"X > 1"_s);
    TkrAttribute *a = m.Follow(u"A"_s);
    // Refused, because RuleID is still 0.
    m.domain->SetRule(r1);
    EXPECT_EQ(m.domain->Rule(), nullptr);
    m.domain->SetRuleID(1);
    m.domain->SetRule(r1);
    EXPECT_EQ(a->RuleObject(), r1);
    delete r1;
    EXPECT_EQ(m.domain->Rule(), nullptr);
    EXPECT_EQ(m.domain->RuleID(), 1);
    EXPECT_EQ(m.domain->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(a->RuleObject(), nullptr);
    // No SetRuleID is needed, since deleting r1 left the switch at 1. The attribute had lost its
    // rule and so counts as having none, and takes r2 with its text.
    m.domain->SetRule(r2);
    EXPECT_EQ(m.domain->Rule(), r2);
    EXPECT_EQ(m.domain->RuleValue(), u"X > 1"_s);
    EXPECT_EQ(a->RuleObject(), r2);
    EXPECT_EQ(a->RuleValue(), u"X > 1"_s);
}

TEST(Domain, SharedDefaultHandOnOnlyToAttributesWithNoneOrTheOld)
{
    DomainModel m;
    auto *d1 = MakeValue<TkrDefault>(m.root, u"D1"_s, u"1"_s);
    auto *d2 = MakeValue<TkrDefault>(m.root, u"D2"_s, u"2"_s);
    auto *d3 = MakeValue<TkrDefault>(m.root, u"D3"_s, u"3"_s);
    m.domain->SetDefaultID(1);
    m.domain->SetDefault(d1);
    TkrAttribute *follows = m.Follow(u"A"_s);
    TkrAttribute *none = m.Follow(u"B"_s);
    // Writing a text of its own breaks the link to d1. The attribute still follows the domain but
    // has no shared default.
    none->SetDefaultValue(u"own"_s);
    TkrAttribute *other = m.Follow(u"C"_s);
    other->SetDefault(d3);
    ASSERT_EQ(none->DefaultObject(), nullptr);

    // The decision is made on the link, not on the text. The attribute with "own" has no link, so
    // it takes d2 and its text becomes "2"; the one linked to d3 keeps it.
    m.domain->SetDefault(d2);
    EXPECT_EQ(follows->DefaultObject(), d2);
    EXPECT_EQ(follows->DefaultValue(), u"2"_s);
    EXPECT_EQ(none->DefaultObject(), d2);
    EXPECT_EQ(none->DefaultValue(), u"2"_s);
    EXPECT_EQ(other->DefaultObject(), d3);
    // A changed link must also be signed off at the old definition, or a later change of d1 would
    // still reach users of d2.
    EXPECT_FALSE(d1->NotifyList().Contains(follows));
    EXPECT_FALSE(d1->NotifyList().Contains(m.domain));
}

TEST(Domain, DefaultTextDropsADifferentSharedDefault)
{
    DomainModel m;
    auto *def = MakeValue<TkrDefault>(m.root, u"D"_s, u"'a'"_s);
    m.domain->SetDefaultID(1);
    m.domain->SetDefault(def);
    TkrAttribute *follows = m.Follow(u"A"_s);
    TkrAttribute *own = m.Follow(u"B"_s);
    own->SetDefaultValue(u"'own'"_s);

    // Equal after trimming: the domain keeps the link, and its text stays the
    // shared value, as a load makes it; the attributes keep theirs too.
    m.domain->SetDefaultValue(u"'a'\r\n"_s);
    EXPECT_EQ(m.domain->Default(), def);
    EXPECT_EQ(m.domain->DefaultValue(), u"'a'"_s);
    EXPECT_EQ(follows->DefaultValue(), u"'a'"_s);
    EXPECT_EQ(follows->DefaultObject(), def);
    EXPECT_EQ(own->DefaultValue(), u"'own'"_s);

    // Differs from the shared text even after trimming, so the link goes and DefaultID returns to
    // 0. The attribute that still had the old text 'a' takes 'b'.
    m.domain->SetDefaultValue(u"'b'"_s);
    EXPECT_EQ(m.domain->Default(), nullptr);
    EXPECT_EQ(m.domain->DefaultID(), 0);
    EXPECT_EQ(follows->DefaultValue(), u"'b'"_s);
    EXPECT_EQ(own->DefaultValue(), u"'own'"_s);

    // Neither attribute has a rule text, so both take it. An own default does not hold back the
    // rule, since the fields are judged one by one.
    m.domain->SetRuleValue(u"X > 0"_s);
    EXPECT_EQ(follows->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(own->RuleValue(), u"X > 0"_s);
}

TEST(Domain, CodeSetHandOn)
{
    DomainModel m;
    auto *a = Make<TkrCodeDefine>(m.root, u"A"_s);
    auto *b = Make<TkrCodeDefine>(m.root, u"B"_s);
    auto *c = Make<TkrCodeDefine>(m.root, u"C"_s);
    // Code sets have no switch like DefaultID or RuleID; the domain links at once.
    m.domain->SetCodeDefine(a);
    TkrAttribute *follows = m.Follow(u"X"_s);
    TkrAttribute *own = m.Follow(u"Y"_s);
    own->SetCodeDefine(c);
    // The follower holds the old set and moves to b, while the attribute with c keeps it. The
    // domain changes its registration along with the link.
    m.domain->SetCodeDefine(b);
    EXPECT_EQ(follows->CodeDefineObject(), b);
    EXPECT_EQ(own->CodeDefineObject(), c);
    EXPECT_FALSE(a->NotifyList().Contains(m.domain));
    EXPECT_TRUE(b->NotifyList().Contains(m.domain));
}

TEST(Domain, DeletingADomainUnlinksItsAttributes)
{
    DomainModel m;
    auto *def = MakeValue<TkrDefault>(m.root, u"D"_s, u"0"_s);
    auto *rule = MakeValue<TkrRule>(m.root, u"R"_s, u"X > 0"_s);
    auto *code = Make<TkrCodeDefine>(m.root, u"C"_s);
    m.domain->SetDefaultID(1);
    m.domain->SetRuleID(1);
    m.domain->SetDefault(def);
    m.domain->SetRule(rule);
    m.domain->SetCodeDefine(code);
    TkrAttribute *a = m.Follow(u"A"_s);
    // Fatal, because the checks after the deletion would mean nothing if the link had never been
    // made.
    ASSERT_EQ(a->DefaultObject(), def);

    // The attributes outlive their domain and hold a plain pointer to it, so the destructor has to
    // reach them. It also withdraws the shared definitions they took from it.
    delete m.domain;
    EXPECT_EQ(m.root.Domains().Count(), 0);
    EXPECT_EQ(a->DomainObject(), nullptr);
    // Through the hand-on the shared definitions go as well; the texts stay.
    EXPECT_EQ(a->DefaultObject(), nullptr);
    EXPECT_EQ(a->RuleObject(), nullptr);
    EXPECT_EQ(a->CodeDefineObject(), nullptr);
    EXPECT_EQ(a->DefaultValue(), u"0"_s);
    EXPECT_EQ(a->RuleValue(), u"X > 0"_s);
    // An entry left here would make the definition notify a deleted domain at its next change.
    EXPECT_TRUE(def->NotifyList().IsEmpty());
    EXPECT_TRUE(rule->NotifyList().IsEmpty());
    EXPECT_TRUE(code->NotifyList().IsEmpty());
}

TEST(DomainGroup, FieldsReachDomainsButNotTheirAttributes)
{
    TkrModelInstance root;
    auto *g = Make<TkrDomainGroup>(root, u"G"_s);
    g->SetDataType(u"CHAR"_s);
    g->SetDataLength(4);
    auto *follows = Make<TkrDomain>(root, u"D1"_s);
    follows->SetDataType(u"CHAR"_s);
    follows->SetDataLength(4);
    // Joins with the same type and length as the group, so it counts as a follower of both. The
    // second domain differs in both.
    follows->SetDomainGroup(g);
    auto *own = Make<TkrDomain>(root, u"D2"_s);
    own->SetDataType(u"NCHAR"_s);
    own->SetDataLength(8);
    own->SetDomainGroup(g);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"A"_s);
    // Copies CHAR from the domain. The attribute is here to show whether a group's change travels
    // one level or two.
    a->SetDomain(follows);
    EXPECT_EQ(follows->DomainGroup(), g);
    EXPECT_EQ(follows->GroupID(), 0) << "the next write refreshes it";

    // The matching domain follows in both fields. The attribute keeps CHAR, although a direct
    // SetDataType on its domain would have reached it.
    g->SetDataType(u"VARCHAR2"_s);
    g->SetDataLength(10);
    EXPECT_EQ(follows->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(follows->DataLength(), 10);
    EXPECT_EQ(own->DataType(), u"NCHAR"_s);
    EXPECT_EQ(own->DataLength(), 8);
    EXPECT_EQ(a->DataType(), u"CHAR"_s) << "a field write stops at the domain";

    // Clearing the type is not passed on, unlike a new type: the domain keeps VARCHAR2.
    g->SetDataType(QString());
    EXPECT_EQ(follows->DataType(), u"VARCHAR2"_s) << "an empty type reaches no domain";

    // Both domains still have the old value false, so both take true, including the one with its
    // own type and length.
    g->SetNotNull(true);
    EXPECT_TRUE(follows->NotNull());
    EXPECT_TRUE(own->NotNull());
    EXPECT_FALSE(a->NotNull());

    // Names are not handed on.
    g->SetDomainName(u"X"_s);
    g->SetColumnName(u"Y"_s);
    g->SetName(u"G2"_s);
    EXPECT_EQ(follows->Name(), u"D1"_s);
}

TEST(DomainGroup, TextsReachTheAttributesThroughTheDomains)
{
    TkrModelInstance root;
    auto *g = Make<TkrDomainGroup>(root, u"G"_s);
    auto *d = Make<TkrDomain>(root, u"D"_s);
    d->SetDomainGroup(g);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"A"_s);
    a->SetDomain(d);
    // Default and rule texts travel two levels, from the group to the domain and on to the
    // attribute, unlike the type and length in the test before.
    g->SetDefaultValue(u"1"_s);
    g->SetRuleValue(u"X > 0"_s);
    EXPECT_EQ(d->DefaultValue(), u"1"_s);
    EXPECT_EQ(a->DefaultValue(), u"1"_s);
    EXPECT_EQ(a->RuleValue(), u"X > 0"_s);
    d->SetDefaultValue(u"2"_s);
    // The group's old text is "1" and the domain now holds "2", so the domain no longer counts as
    // a follower.
    g->SetDefaultValue(u"3"_s);
    EXPECT_EQ(d->DefaultValue(), u"2"_s) << "the domain overrode it";
}

TEST(DomainGroup, CodeSetAndSharedDefaultHandOn)
{
    TkrModelInstance root;
    auto *a = Make<TkrCodeDefine>(root, u"A"_s);
    auto *b = Make<TkrCodeDefine>(root, u"B"_s);
    auto *c = Make<TkrCodeDefine>(root, u"C"_s);
    auto *def = MakeValue<TkrDefault>(root, u"DEF"_s, u"0"_s);
    auto *g = Make<TkrDomainGroup>(root, u"G"_s);
    g->SetCodeDefine(a);
    auto *withA = Make<TkrDomain>(root, u"DA"_s);
    withA->SetCodeDefine(a);
    auto *withNone = Make<TkrDomain>(root, u"DN"_s);
    auto *withC = Make<TkrDomain>(root, u"DC"_s);
    withC->SetCodeDefine(c);
    // The three domains join with the group's code set, with none and with a different one, which
    // are the three cases the rule tells apart.
    for (TkrDomain *d : {withA, withNone, withC})
        d->SetDomainGroup(g);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *attr = AddAttr(e, u"X"_s);
    attr->SetDomain(withA);

    // Moves the domains that had a or nothing to b and leaves the one with c alone.
    g->SetCodeDefine(b);
    EXPECT_EQ(withA->CodeDefine(), b);
    EXPECT_EQ(withNone->CodeDefine(), b);
    EXPECT_EQ(withC->CodeDefine(), c);
    EXPECT_EQ(attr->CodeDefineObject(), b) << "the domain's hand-on reaches its attribute";

    // Only this domain is switched on for a shared default, so it is the only one of the three
    // that can take the group's.
    withA->SetDefaultID(1);
    g->SetDefault(def);
    EXPECT_EQ(g->DefaultValue(), u"0"_s);
    EXPECT_EQ(withA->Default(), def);
    EXPECT_EQ(attr->DefaultObject(), def);
    EXPECT_EQ(withNone->Default(), nullptr) << "DefaultID 0 takes no default";
    EXPECT_TRUE(def->NotifyList().Contains(g));

    // Deleting the group: the domains drop it and what they shared with it.
    delete g;
    EXPECT_EQ(root.DomainGroups().Count(), 0);
    for (TkrDomain *d : {withA, withNone, withC})
        EXPECT_EQ(d->DomainGroup(), nullptr);
    EXPECT_EQ(withA->Default(), nullptr);
    EXPECT_EQ(withA->DefaultValue(), u"0"_s);
    EXPECT_EQ(withA->CodeDefine(), nullptr);
    EXPECT_EQ(withNone->CodeDefine(), nullptr);
    EXPECT_EQ(withC->CodeDefine(), c);
    EXPECT_EQ(attr->DefaultObject(), nullptr);
    EXPECT_EQ(attr->CodeDefineObject(), nullptr);
    // The default had the group, a domain and an attribute as users. All of them have to be gone,
    // not just the deleted group.
    EXPECT_TRUE(def->NotifyList().IsEmpty());
    EXPECT_EQ(b->NotifyList().Count(), 0);
}

TEST(Domain, LengthAndTypeTexts)
{
    // The built-in type table gives NUMBER an optional scale.
    TkrModelInstance root;
    // Chosen before the type texts are asked for, because they depend on the type table of the
    // database.
    root.DBOption.DBType = dtOracle;
    auto *d = Make<TkrDomain>(root, u"D"_s);
    auto *g = Make<TkrDomainGroup>(root, u"G"_s);
    struct Case
    {
        QString type;
        int length;
        int scale;
        QString expected;
    } cases[] = {
        {u"NUMBER"_s, 10, 2, u"NUMBER(10,2)"_s},
        {u"NUMBER"_s, 10, 0, u"NUMBER(10,0)"_s},
        {u"VARCHAR2"_s, 20, 0, u"VARCHAR2(20)"_s},
        {u"VARCHAR2"_s, 0, 0, u"VARCHAR2"_s},
        {u"CHAR"_s, 0, 2, u"CHAR"_s},
        {u"CHAR"_s, 5, 2, u"CHAR(5,2)"_s},
        {u"time"_s, 0, 0, u"time(0)"_s},
        {u"DATETIME2"_s, 7, 0, u"DATETIME2(7)"_s},
        {u"DateTimeOffset"_s, -1, 3, u"DateTimeOffset(-1)"_s},
    };
    // One domain and one group serve all cases, so type, length and scale are all set each time
    // and nothing carries over from the case before.
    for (const Case &c : cases) {
        d->SetDataType(c.type);
        d->SetDataLength(c.length);
        d->SetDataScale(c.scale);
        // NUMBER shows its scale even when it is 0, giving (10,0). Other types add the scale only
        // if it is not 0, and drop the brackets when the length is 0, so CHAR with 0 and 2 is just
        // CHAR. The three time types always show the length, even 0 or -1, and never the scale.
        EXPECT_EQ(d->GetStrType(), c.expected);
        g->SetDataType(c.type);
        g->SetDataLength(c.length);
        g->SetDataScale(c.scale);
        EXPECT_EQ(g->GetStrType(), c.expected);
    }
    d->SetDataType(u"NUMBER"_s);
    d->SetDataLength(8);
    d->SetDataScale(0);
    // Gives only the part between the brackets, by the same rule.
    EXPECT_EQ(d->GetStrLen(), u"8,0"_s);
}

TEST(DomainList, LookupsAndUniqueNames)
{
    TkrModelInstance root;
    auto *d1 = Make<TkrDomain>(root, u"コード"_s);
    d1->SetColumnName(u"CODE"_s);
    d1->SetDataType(u"CHAR"_s);
    d1->SetDataLength(4);
    auto *d2 = Make<TkrDomain>(root, u"名前"_s);
    d2->SetColumnName(u"NAME"_s);
    d2->SetDataType(u"VARCHAR2"_s);
    d2->SetDataLength(40);
    const TkrDomainList &list = root.Domains();

    // One matching name is enough, either the logical or the physical one, but type, length and
    // scale must all agree. Here only the physical name CODE matches; in the next line only the
    // logical one does.
    EXPECT_EQ(list.SearchSameDomain(u"別名"_s, u"CODE"_s, u"CHAR"_s, 4, 0), d1);
    EXPECT_EQ(list.SearchSameDomain(u"名前"_s, u"X"_s, u"VARCHAR2"_s, 40, 0), d2);
    // Type and names are compared with case, and a scale of 1 instead of 0 is already another
    // domain.
    EXPECT_EQ(list.SearchSameDomain(u"別名"_s, u"CODE"_s, u"char"_s, 4, 0), nullptr);
    EXPECT_EQ(list.SearchSameDomain(u"別名"_s, u"code"_s, u"CHAR"_s, 4, 0), nullptr);
    EXPECT_EQ(list.SearchSameDomain(u"コード"_s, u"CODE"_s, u"CHAR"_s, 4, 1), nullptr);

    // The flag asks for a comparison with case: with false "code" finds CODE, with true it finds
    // nothing.
    EXPECT_EQ(list.FindPName(u"code"_s, false), d1);
    EXPECT_EQ(list.FindPName(u"code"_s, true), nullptr);
    EXPECT_EQ(list.FindLName(u"名前"_s, true), d2);

    EXPECT_EQ(list.GetUniqueName(nullptr, u"code"_s, 0), u"code1"_s) << "clashes with a physical name";
    // The domain itself is left out of the search, so its own physical name is not a clash.
    EXPECT_EQ(list.GetUniqueName(d1, u"CODE"_s, 0), u"CODE"_s);
    EXPECT_EQ(list.GetUniqueName(nullptr, QString(), 0), QString());

    TkrNamedObjectList l;
    list.AddToStringsP(l);
    ASSERT_EQ(l.size(), 2);
    // CODE comes before NAME in the list of physical names.
    EXPECT_EQ(l[0].Object, d1);
    EXPECT_EQ(l[1].Name, u"NAME"_s);
    l.clear();
    list.AddToStringsL(l);
    EXPECT_EQ(l.size(), 2);
}

TEST(DomainGroupList, LookupsCompareTheGroupName)
{
    TkrModelInstance root;
    auto *g = Make<TkrDomainGroup>(root, u"Group"_s);
    g->SetDomainName(u"DOMNAME"_s);
    g->SetColumnName(u"COL"_s);
    const TkrDomainGroupList &list = root.DomainGroups();
    EXPECT_EQ(list.FindGName(u"group"_s, false), g);
    // FindLName looks at the group's own name like FindGName, here with case. The domain name
    // stored in the group is not searched by either.
    EXPECT_EQ(list.FindLName(u"group"_s, true), nullptr);
    EXPECT_EQ(list.FindLName(u"DOMNAME"_s, false), nullptr);
    EXPECT_EQ(list.FindGName(u"DOMNAME"_s, false), nullptr);
    EXPECT_EQ(list.FindPName(u"col"_s, false), g);
    // Group names and column names block a new name, while a stored domain name does not, so
    // DOMNAME comes back unchanged.
    EXPECT_EQ(list.GetUniqueName(nullptr, u"col"_s, 0), u"col1"_s);
    EXPECT_EQ(list.GetUniqueName(nullptr, u"DOMNAME"_s, 0), u"DOMNAME"_s);
    TkrNamedObjectList l;
    list.AddToStrings(l);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].Name, u"Group"_s);
}

TEST(DomainXml, RoundTripRestoresLinksAndFields)
{
    // Declared outside the block, so that only the text outlives the first model and the load
    // cannot lean on its objects.
    QString xml;
    {
        TkrModelInstance root;
        auto *def = MakeValue<TkrDefault>(root, u"D"_s, u"'x'"_s);
        auto *rule = MakeValue<TkrRule>(root, u"R"_s, u"X > 0"_s);
        auto *code = Make<TkrCodeDefine>(root, u"C"_s);
        code->SetSeiyaku(true);
        auto *g = Make<TkrDomainGroup>(root, u"G"_s);
        g->SetDomainName(u"GD"_s);
        g->SetColumnName(u"GC"_s);
        g->SetDataType(u"NUMBER"_s);
        g->SetDataLength(5);
        g->SetDataScale(1);
        g->SetNotNull(true);
        g->SetDefinition(u"群"_s);
        g->SetDefault(def);
        g->SetRule(rule);
        g->SetCodeDefine(code);
        // This number does not appear in the text expected below, and the loaded group has 0.
        g->SetGroupID(99);
        auto *d = Make<TkrDomain>(root, u"DOM"_s);
        d->SetColumnName(u"DOM_C"_s);
        d->SetDefaultID(1);
        d->SetRuleID(1);
        // Joins before its own type and length are set, so those set afterwards are what is
        // stored.
        d->SetDomainGroup(g);
        d->SetDataType(u"CHAR"_s);
        d->SetDataLength(3);
        d->SetNotNull(true);
        d->SetDefinition(u"説明 \"引用\""_s);
        d->SetDefault(def);
        d->SetRule(rule);
        d->SetCodeDefine(code);
        auto *plain = Make<TkrDomain>(root, u"PLAIN"_s);
        plain->SetDefaultValue(u"own"_s);
        // Objects are numbered in the order of creation: the default is 1, the rule 2, the code
        // set 3, the group 4 and the domain 5. The expected texts below rely on this.
        xml = SaveAll({def, rule, code, g, d, plain});
        EXPECT_EQ(d->GroupID(), g->ID()) << "refreshed by the write";
        EXPECT_EQ(d->CodeDefineID(), code->ID());
    }
    EXPECT_TRUE(xml.contains(u"<GROUP ID=\"4\" NAME=\"G\" L-NAME=\"GD\" P-NAME=\"GC\" DATATYPE=\"NUMBER\" "
                             "LENGTH=\"5\" SCALE=\"1\" NULL=\"1\" DEFID=\"1\" DEF=\"'x'\" RULEID=\"2\" "
                             "RULE=\"X &gt; 0\" CODEDEFINEID=\"3\" COMMENT=\"群\"/>"_s))
        << qPrintable(xml);
    // RULEID is 2, the ID of the linked rule, although the switch was set to 1. GROUP is 4 because
    // the write takes the number from the linked group.
    EXPECT_TRUE(
        xml.contains(u"<DOMAIN ID=\"5\" L-NAME=\"DOM\" P-NAME=\"DOM_C\" DATATYPE=\"CHAR\" LENGTH=\"3\" "
                     "SCALE=\"0\" NULL=\"1\" DEFID=\"1\" DEF=\"'x'\" RULEID=\"2\" CODEDEFINEID=\"3\" "
                     "RULE=\"X &gt; 0\" COMMENT=\"説明 &quot;引用&quot;\" GROUP=\"4\"/>"_s))
        << qPrintable(xml);
    // Without links all three IDs are 0 and only the text is stored.
    EXPECT_TRUE(xml.contains(u"DEFID=\"0\" DEF=\"own\" RULEID=\"0\" CODEDEFINEID=\"0\""_s));

    // A global that the load reads. It must be set first, as it decides whether GROUP is taken as
    // a number or as a name.
    gDocVersion = 20;
    TkrModelInstance copy;
    LoadAll(copy, xml);
    ASSERT_EQ(copy.Domains().Count(), 2);
    ASSERT_EQ(copy.DomainGroups().Count(), 1);
    TkrDomain *d = copy.Domains()[0];
    TkrDomainGroup *g = copy.DomainGroups()[0];
    EXPECT_EQ(d->DomainGroup(), g);
    // Compared with the objects of the copy: the links must lead to the newly loaded definitions.
    EXPECT_EQ(d->Default(), copy.Defaults()[0]);
    EXPECT_EQ(d->Rule(), copy.Rules()[0]);
    EXPECT_EQ(d->CodeDefine(), copy.CodeDefines()[0]);
    EXPECT_EQ(d->Definition(), u"説明 \"引用\""_s);
    EXPECT_TRUE(d->NotNull());
    EXPECT_EQ(g->Default(), copy.Defaults()[0]);
    EXPECT_EQ(g->Rule(), copy.Rules()[0]);
    EXPECT_EQ(g->CodeDefine(), copy.CodeDefines()[0]);
    EXPECT_EQ(g->DomainName(), u"GD"_s);
    EXPECT_EQ(g->GroupID(), 0) << "not stored in the model file";
    EXPECT_EQ(g->GetStrType(), u"NUMBER(5,1)"_s);
    EXPECT_EQ(copy.Domains()[1]->Default(), nullptr);
    EXPECT_EQ(copy.Domains()[1]->DefaultValue(), u"own"_s);

    // A new value of the default reaches the loaded users.
    copy.Defaults()[0]->SetValue(u"'y'"_s);
    EXPECT_EQ(d->DefaultValue(), u"'y'"_s);
    EXPECT_EQ(g->DefaultValue(), u"'y'"_s);
}

TEST(DomainXml, StoredTextDecidesWhetherTheSharedDefaultLinks)
{
    struct Case
    {
        QString def;
        bool linked;
        QString expected;
    } cases[] = {
        {u"'a'&#10;"_s, true, u"'a'"_s},
        {u"&#9; 'a'"_s, true, u"'a'"_s},
        {u"'A'"_s, false, u"'A'"_s},
        {u"'a'x"_s, false, u"'a'x"_s},
    };
    gDocVersion = 20;
    for (const Case &c : cases) {
        TkrModelInstance root;
        // One call of arg replaces %1 in both places, so the group and the domain get the same
        // text. The line break and tab are written as character references because an XML parser
        // turns plain ones in an attribute into spaces.
        LoadAll(root,
                u"<ERD><DEF ID=\"1\" L-NAME=\"D\" VALUE=\"'a'\"/>"
                "<RULE ID=\"2\" L-NAME=\"R\" VALUE=\"X\"/>"
                "<GROUP ID=\"3\" NAME=\"G\" DEFID=\"1\" DEF=\"%1\"/>"
                "<DOMAIN ID=\"4\" DEFID=\"1\" DEF=\"%1\" RULEID=\"2\" RULE=\"Y\" GROUP=\"77\"/></ERD>"_s.arg(
                    c.def));
        TkrDomain *d = root.Domains()[0];
        TkrDomainGroup *g = root.DomainGroups()[0];
        // The stored ID is not enough. The text must equal the shared one after trimming, with
        // case. If it does, the shared text is used, so the line break disappears; if not, the
        // stored text stays and the link is not made.
        EXPECT_EQ(d->Default() != nullptr, c.linked) << qPrintable(c.def);
        EXPECT_EQ(d->DefaultValue(), c.expected);
        EXPECT_EQ(g->Default() != nullptr, c.linked);
        EXPECT_EQ(g->DefaultValue(), c.expected);
        // The rule is treated in the same way: Y differs from X, so the domain keeps Y without a
        // link.
        EXPECT_EQ(d->Rule(), nullptr);
        EXPECT_EQ(d->RuleValue(), u"Y"_s);
        EXPECT_EQ(d->DomainGroup(), nullptr) << "an unknown group ID finds nothing";
    }
}

TEST(DomainXml, AttributeWithItsOwnTextKeepsItThroughSaveAndLoad)
{
    QString xml;
    {
        TkrModelInstance root;
        auto *def = MakeValue<TkrDefault>(root, u"D"_s, u"0"_s);
        auto *rule = MakeValue<TkrRule>(root, u"R"_s, u"X > 0"_s);
        auto *d = Make<TkrDomain>(root, u"DOM"_s);
        d->SetDefaultID(1);
        d->SetRuleID(1);
        d->SetDefault(def);
        d->SetRule(rule);
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        TkrAttribute *a = AddAttr(e, u"A"_s);
        a->SetDomain(d);
        // Written after joining the domain, so these replace the copied texts and break the links
        // to the shared objects. The second attribute keeps what it was given.
        a->SetDefaultValue(u"9"_s);
        a->SetRuleValue(u"X > 9"_s);
        TkrAttribute *b = AddAttr(e, u"B"_s);
        b->SetDomain(d);
        xml = SaveAll({def, rule, d, e});
    }
    gDocVersion = 20;
    TkrModelInstance copy;
    LoadAll(copy, xml);
    TkrEntityInstance *e = copy.Entities()[0];
    TkrAttribute *a = e->Attributes()[0];
    TkrAttribute *b = e->Attributes()[1];
    TkrDomain *d = copy.Domains()[0];
    EXPECT_EQ(a->DomainObject(), d);
    // The attribute still follows the domain, but its text 9 differs from 0, so the load may not
    // give it the domain's default.
    EXPECT_EQ(a->DefaultObject(), nullptr);
    EXPECT_EQ(a->DefaultValue(), u"9"_s);
    EXPECT_EQ(a->RuleObject(), nullptr);
    EXPECT_EQ(a->RuleValue(), u"X > 9"_s);
    EXPECT_EQ(b->DefaultObject(), copy.Defaults()[0]);
    EXPECT_EQ(d->Default(), copy.Defaults()[0]);
    // Both attributes are registered with the domain, whether or not they share its texts.
    EXPECT_EQ(d->NotifyList().Count(), 2);

    // The domain's later change reaches only the attribute with the old text.
    d->SetRuleValue(u"X > 1"_s);
    EXPECT_EQ(b->RuleValue(), u"X > 1"_s);
    EXPECT_EQ(a->RuleValue(), u"X > 9"_s);
}

// A text that differs from the linked shared one only by blanks: the link
// and the text in memory are what a load of the saved file gives.
TEST(DomainXml, BlankDifferencesSaveAndLoadAlike)
{
    // Holds the model that root refers to, so it must outlive every use of root and of the
    // pointers taken from it.
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &root = *doc.Model;
    auto *def = MakeValue<TkrDefault>(root, u"D"_s, u"0"_s);
    auto *rule = MakeValue<TkrRule>(root, u"R"_s, u"X > 0"_s);
    auto *g = Make<TkrDomainGroup>(root, u"G"_s);
    auto *d = Make<TkrDomain>(root, u"DOM"_s);
    d->SetDomainGroup(g);
    g->SetDefault(def);
    g->SetRule(rule);
    // The domain was not switched on when the group got its default and rule, so it is linked on
    // its own here.
    d->SetDefaultID(1);
    d->SetRuleID(1);
    d->SetDefault(def);
    d->SetRule(rule);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    // Joins last and so takes the finished links of the domain.
    AddAttr(e, u"A"_s)->SetDomain(d);
    // Differs from the rule only by blanks at both ends. If this text were kept in memory, a load
    // would still replace it with "X > 0", and the model would change through saving alone.
    g->SetRuleValue(u" X > 0\n"_s);
    d->SetDefaultValue(u"\t0 "_s);
    EXPECT_EQ(g->Rule(), rule);
    EXPECT_EQ(g->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(d->Rule(), rule);
    EXPECT_EQ(d->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(d->Default(), def);
    EXPECT_EQ(d->DefaultValue(), u"0"_s);
    EXPECT_EQ(e->Attributes()[0]->RuleObject(), rule);

    const QByteArray first = ModelDocumentBytes(doc);
    const TkrModelDocumentData back = LoadModelDocumentBytes(first);
    // Comparing the bytes covers the whole model: one save and load must not change anything the
    // file stores.
    EXPECT_EQ(ModelDocumentBytes(back), first);
    EXPECT_EQ(back.Model->Domains()[0]->RuleValue(), u"X > 0"_s);
}

TEST(DomainXml, FirstFormatNamesTheGroup)
{
    const QString xml = u"<ERD><GROUP ID=\"1\" NAME=\"Known\"/>"
                        "<DOMAIN ID=\"2\" L-NAME=\"A\" GROUP=\"G1\"/>"
                        "<DOMAIN ID=\"3\" L-NAME=\"B\" GROUP=\"g1\"/>"
                        "<DOMAIN ID=\"4\" L-NAME=\"C\" GROUP=\"known\"/>"
                        "<DOMAIN ID=\"5\" L-NAME=\"D\" GROUP=\"\"/></ERD>"_s;
    // The version is a global shared by all tests, so the value is put back once the old format
    // has been read.
    const double saved = gDocVersion;
    gDocVersion = 1.0;
    TkrModelInstance root;
    // Stands for the counter stored in a file. The number given to the created group further down
    // follows from it.
    root.SetMaxIDCounter(10);
    LoadAll(root, xml);
    gDocVersion = saved;

    // G1 is not known, so a group is created for it. The next domain finds that group by g1 and
    // the third finds Known by known, since case is ignored. The empty name creates nothing.
    ASSERT_EQ(root.DomainGroups().Count(), 2);
    TkrDomainGroup *created = root.DomainGroups()[1];
    EXPECT_EQ(created->Name(), u"G1"_s);
    // A placeholder until the load renumbers at its end: the stored counter
    // may lie below IDs still to be read.
    EXPECT_LT(created->ID(), 0);
    const TkrDomainList &ds = root.Domains();
    EXPECT_EQ(ds[0]->DomainGroup(), created);
    EXPECT_EQ(ds[1]->DomainGroup(), created);
    EXPECT_EQ(ds[2]->DomainGroup(), root.DomainGroups()[0]);
    EXPECT_EQ(ds[3]->DomainGroup(), nullptr);
    // Replaces the placeholder with the next number after the counter: 10 gives 11.
    root.ResetID(true);
    EXPECT_EQ(created->ID(), 11);
    EXPECT_EQ(ds[3]->GroupID(), 0);

    // Any other version reads a number.
    TkrModelInstance later;
    // The same text read as a newer format: G1 is not a number and becomes 0, so no group is
    // created or linked.
    gDocVersion = 20;
    LoadAll(later, xml);
    EXPECT_EQ(later.DomainGroups().Count(), 1);
    EXPECT_EQ(later.Domains()[0]->GroupID(), 0);
    EXPECT_EQ(later.Domains()[0]->DomainGroup(), nullptr);
}

TEST(DomainXml, BadIDFailsTheLoad)
{
    // One object without an ID and one with the ID 0, covering a domain and a group.
    for (const QString &xml : {u"<ERD><DOMAIN L-NAME=\"x\"/></ERD>"_s, u"<ERD><GROUP ID=\"0\"/></ERD>"_s}) {
        TkrModelInstance root;
        QDomDocument doc;
        ASSERT_TRUE(bool(doc.setContent(xml)));
        const QDomElement e = doc.documentElement().firstChildElement();
        // The message matters as well as the type, so the exception is caught and compared here.
        try {
            if (e.tagName() == u"DOMAIN")
                TkrDomain::LoadFromXML(&root, e);
            else
                TkrDomainGroup::LoadFromXML(&root, e);
            ADD_FAILURE() << qPrintable(xml);
        } catch (const EkrError &err) {
            // A model file with such an object is damaged.
            EXPECT_EQ(err.message(), ModelFileFormatErrorText());
        }
        // A refused object must not remain listed in the root.
        EXPECT_EQ(root.Domains().Count() + root.DomainGroups().Count(), 0);
    }
}

namespace {

// The shared definitions, groups, domains and entities of root in file order.
QList<const TkrModelObject *> DomainObjects(const TkrModelInstance &root)
{
    QList<const TkrModelObject *> r;
    // Definitions come before groups, groups before domains and domains before entities. SaveAll
    // writes in this order, so two models can be compared by their text.
    for (const TkrObjectListBase *list : std::initializer_list<const TkrObjectListBase *>{
             &root.Defaults(), &root.Rules(), &root.CodeDefines(), &root.DomainGroups(), &root.Domains(),
             &root.Entities()})
        for (const TkrModelObject *o : list->RawItems())
            r << o;
    return r;
}

// Every link between shared definitions, groups, domains and attributes
// points at an object still in the model that knows its user, and the model
// writes, reads back and writes the same text. The first problem found, or
// empty. Pointers are compared before any is followed, so a lost object is
// caught without a sanitizer.
QString DomainLinksProblem(const TkrModelInstance &root)
{
    // Gathers the addresses of everything that still exists. Attributes belong to their entities
    // and are not in the root's lists, so they are added separately.
    QSet<const TkrModelObject *> live;
    for (const TkrModelObject *o : DomainObjects(root))
        live.insert(o);
    for (const TkrEntityInstance *e : root.Entities())
        for (const TkrAttribute *a : e->Attributes())
            live.insert(a);
    // The order of the three questions matters. No link is fine; then the address is looked up;
    // only an object known to exist is asked for its notify list. Asking first would read freed
    // memory.
    auto check = [&](const TkrModelObject *user, const TkrModelObject *target,
                     const QString &what) -> QString {
        if (target == nullptr)
            return QString();
        if (!live.contains(target))
            return what + u" links an object no longer in the model"_s;
        if (!target->NotifyList().Contains(user))
            return what + u" links an object it is not registered with"_s;
        return QString();
    };
    // Each check adds one entry, which is empty when the link is in order. The empty ones are
    // removed before the first problem is returned.
    QStringList problems;
    for (const TkrDomainGroup *g : root.DomainGroups())
        problems << check(g, g->DefaultObject(), u"group default"_s)
                 << check(g, g->RuleObject(), u"group rule"_s)
                 << check(g, g->CodeDefineObject(), u"group code set"_s);
    for (const TkrDomain *d : root.Domains())
        problems << check(d, d->DefaultObject(), u"domain default"_s)
                 << check(d, d->RuleObject(), u"domain rule"_s)
                 << check(d, d->CodeDefineObject(), u"domain code set"_s)
                 << check(d, d->DomainGroupObject(), u"domain group"_s);
    for (const TkrEntityInstance *e : root.Entities())
        for (const TkrAttribute *a : e->Attributes())
            problems << check(a, a->DomainObject(), u"attribute domain"_s)
                     << check(a, a->DefaultObject(), u"attribute default"_s)
                     << check(a, a->RuleObject(), u"attribute rule"_s)
                     << check(a, a->CodeDefineObject(), u"attribute code set"_s);
    problems.removeAll(QString());
    if (!problems.isEmpty())
        return problems.first();

    // Done only after the links are known to be good, because writing follows them.
    const QString xml = SaveAll(DomainObjects(root));
    // The text of a correct model must not change by loading. A link that memory and file judge
    // differently shows up here as a difference between the two texts.
    TkrModelInstance back;
    LoadAll(back, xml);
    if (SaveAll(DomainObjects(back)) != xml)
        return u"save, load and save differ"_s;
    return QString();
}

} // namespace

// Every order of deleting the linked objects leaves a consistent model after
// each step; the sanitizer build also catches any use after free.
TEST(DomainLifetime, DeletingInAnyOrder)
{
    // kCount comes last and so equals the number of objects, 6. The others are indices into the
    // objects array below.
    enum { kDef, kRule, kCode, kGroup, kDomain, kEntity, kCount };
    // Starts in ascending order, because next_permutation stops when it has passed the last
    // arrangement. From any other start some orders would be skipped.
    std::array<int, kCount> order{kDef, kRule, kCode, kGroup, kDomain, kEntity};
    int runs = 0;
    do {
        // Built anew for each order, since every run destroys its objects.
        TkrModelInstance root;
        auto *def = MakeValue<TkrDefault>(root, u"D"_s, u"0"_s);
        auto *rule = MakeValue<TkrRule>(root, u"R"_s, u"X"_s);
        auto *code = Make<TkrCodeDefine>(root, u"C"_s);
        auto *g = Make<TkrDomainGroup>(root, u"G"_s);
        g->SetDefault(def);
        g->SetRule(rule);
        g->SetCodeDefine(code);
        auto *d = Make<TkrDomain>(root, u"DOM"_s);
        // Switched on before joining the group and before the links are set, so the domain can
        // take the default and the rule.
        d->SetDefaultID(1);
        d->SetRuleID(1);
        d->SetDomainGroup(g);
        d->SetDefault(def);
        d->SetRule(rule);
        d->SetCodeDefine(code);
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        TkrAttribute *a = AddAttr(e, u"A"_s);
        a->SetDomain(d);
        TkrAttribute *b = AddAttr(e, u"B"_s);
        // Uses the definitions without a domain in between and is a key column, so the deletions
        // also meet a direct user.
        b->SetDefault(def);
        b->SetCodeDefine(code);
        b->SetIsPrimaryKey(true);
        // Must be in the same order as the enum, because the permutation is used as an index into
        // it.
        TkrModelObject *objects[kCount] = {def, rule, code, g, d, e};
        for (int i = 0; i < kCount; ++i) {
            delete objects[order[size_t(i)]];
            // Whatever survives still works.
            if (root.Defaults().Count() == 1)
                root.Defaults()[0]->SetValue(QString::number(i));
            // A changed value runs through the notify list of the rule. A user that was deleted
            // but not signed off would be touched here.
            if (root.Rules().Count() == 1)
                root.Rules()[0]->SetValue(QString::number(i));
            // The added 10 makes the text differ from the value given to the default in the same
            // step, so the group's text really changes while its domains may already be gone.
            if (root.DomainGroups().Count() == 1)
                root.DomainGroups()[0]->SetDefaultValue(QString::number(i + 10));
            // A rename visits the attributes of the domain, which may have been deleted with their
            // entity.
            if (root.Domains().Count() == 1)
                root.Domains()[0]->SetName(QString::number(i));
            // Checked after every step and not only at the end, so the message can name the
            // deletion that broke a link.
            const QString problem = DomainLinksProblem(root);
            ASSERT_TRUE(problem.isEmpty())
                << qPrintable(problem) << " after step " << i << " of run " << runs;
            // Half of the runs leave the rest to the root.
            if (i == 2 && runs % 2 == 1)
                break;
        }
        ++runs;
    } while (std::next_permutation(order.begin(), order.end()));
    // Six objects have 6 · 5 · 4 · 3 · 2 · 1 = 720 orders. The count proves that none was left
    // out.
    EXPECT_EQ(runs, 720);
}
