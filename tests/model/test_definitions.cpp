/*
 * Checks how a shared default, rule or code set passes its changes and its deletion on to the
 * groups, domains and attributes linked to it, and how the three kinds survive XML. The change
 * tests start from Users, which wires a full set of links and then clears the modified flag, so
 * that a test sees only the effect of its own calls. The list tests cover name lookup and the
 * making of free names. The XML tests write objects with SaveAll and load them under a second
 * root, or parse small handwritten documents, including ones whose IDs must be refused.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include "common/xmlwriter.h"

#include "model/modelfile.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "modeltestutil.h"

using namespace Qt::StringLiterals;

namespace {

using mt::AddAttr;
using mt::Make;
using mt::SaveAll;

// The caller supplies the document because the returned element is a handle into its tree. The
// check is an EXPECT because a fatal ASSERT can only be used in a function returning void; a parse
// error is therefore reported with the text, and the test goes on.
QDomElement DefParse(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(bool(doc.setContent(xml))) << qPrintable(xml);
    return doc.documentElement();
}

// A default, a rule and a code set with one user of each kind: a group, a
// domain following the group, an attribute following the domain and an
// attribute that uses the definitions directly.
struct Users
{
    // Must stay the first member: members are initialised in declaration order, and each
    // initialiser below hands root to a new object.
    TkrModelInstance root;
    TkrDefault *def = Make<TkrDefault>(root, u"D"_s);
    TkrRule *rule = Make<TkrRule>(root, u"R"_s);
    TkrCodeDefine *code = Make<TkrCodeDefine>(root, u"C"_s);
    TkrDomainGroup *group = Make<TkrDomainGroup>(root, u"G"_s);
    TkrDomain *domain = Make<TkrDomain>(root, u"DOM"_s);
    TkrEntityInstance *entity = new TkrEntityInstance(&root, root.MaxID());
    // Null until the constructor body, since AddAttr needs the entity.
    TkrAttribute *viaDomain = nullptr;
    TkrAttribute *direct = nullptr;

    // The order counts: values first, so that linking has a text to copy, then the domain's
    // switches, then the links, and the attributes last.
    Users()
    {
        def->SetValue(u"0"_s);
        rule->SetValue(u"X > 0"_s);
        group->SetDefault(def);
        group->SetRule(rule);
        group->SetCodeDefine(code);
        // A domain links a default or rule only while the matching ID is not 0, so both are
        // switched on before SetDefault and SetRule. Here the number works as a switch and need
        // not be the object's own ID: the rule is created second, yet 1 is enough.
        domain->SetDefaultID(1);
        domain->SetRuleID(1);
        domain->SetDefault(def);
        domain->SetRule(rule);
        domain->SetCodeDefine(code);
        domain->SetDomainGroup(group);
        viaDomain = AddAttr(entity, u"A"_s);
        // This attribute gets no definition of its own. Whatever the tests find on it came through
        // the domain.
        viaDomain->SetDomain(domain);
        direct = AddAttr(entity, u"B"_s);
        direct->SetDefault(def);
        direct->SetRule(rule);
        direct->SetCodeDefine(code);
        // Building the links counts as changing the model. Without this reset the checks of
        // Modified() would pass or fail on the setup alone.
        root.SetModified(false);
    }
};

} // namespace

TEST(Definitions, OwnerMustBeTheRootAndIDNotZero)
{
    TkrModelInstance root;
    auto *d = new TkrDefault(&root, root.MaxID());
    // Each constructor breaks one precondition: an owner that is a default, a null owner and the
    // ID 0. Since the constructor throws, new releases the memory itself and nothing leaks.
    EXPECT_THROW(new TkrDefault(d, 9), EkrError);
    EXPECT_THROW(new TkrRule(nullptr, 9), EkrError);
    EXPECT_THROW(new TkrCodeDefine(&root, 0), EkrError);
    // Only d is counted. A refused object must not stay in the root's list, where it would be a
    // dangling entry.
    EXPECT_EQ(root.Defaults().Count(), 1);
    EXPECT_EQ(root.Rules().Count(), 0);
    EXPECT_EQ(root.CodeDefines().Count(), 0);
}

TEST(Definitions, NewDefaultValueReachesEveryUser)
{
    Users u;
    // Equal to the value the constructor set, so the setter must return without marking the model.
    u.def->SetValue(u"0"_s);
    EXPECT_FALSE(u.root.Modified()) << "an equal value changes nothing";

    u.def->SetValue(u"1"_s);
    EXPECT_TRUE(u.root.Modified());
    EXPECT_EQ(u.group->DefaultValue(), u"1"_s);
    EXPECT_EQ(u.domain->DefaultValue(), u"1"_s);
    EXPECT_EQ(u.viaDomain->DefaultValue(), u"1"_s);
    EXPECT_EQ(u.direct->DefaultValue(), u"1"_s);
    // Writing a different default text to a domain by hand drops its link. A value that comes from
    // the definition itself must replace the text and leave the link in place, or the next change
    // would no longer arrive.
    EXPECT_EQ(u.group->Default(), u.def);
    EXPECT_EQ(u.domain->Default(), u.def);
    EXPECT_EQ(u.viaDomain->DefaultObject(), u.def);
    EXPECT_EQ(u.direct->DefaultObject(), u.def);
}

TEST(Definitions, NewRuleValueOverwritesTextsAndKeepsTheLink)
{
    Users u;
    u.rule->SetValue(u"X > 5"_s);
    EXPECT_TRUE(u.root.Modified());
    // The four texts cover both ways a rule is used: through the group and domain, and directly by
    // an attribute.
    for (const QString &text :
         {u.group->RuleValue(), u.domain->RuleValue(), u.viaDomain->RuleValue(), u.direct->RuleValue()})
        EXPECT_EQ(text, u"X > 5"_s);
    EXPECT_EQ(u.group->Rule(), u.rule);
    EXPECT_EQ(u.domain->Rule(), u.rule);
    EXPECT_EQ(u.viaDomain->RuleObject(), u.rule);
    EXPECT_EQ(u.direct->RuleObject(), u.rule);
}

TEST(Definitions, RenamingTouchesNoUser)
{
    Users u;
    // Users hold a pointer and, for defaults and rules, a copy of the value. A name is neither, so
    // a rename marks the model as modified while texts and links stay as they were.
    u.def->SetName(u"D2"_s);
    u.rule->SetName(u"R2"_s);
    u.code->SetName(u"C2"_s);
    u.code->SetSeiyaku(true);
    u.code->SetCodeList({u"1"_s});
    EXPECT_TRUE(u.root.Modified());
    EXPECT_EQ(u.domain->DefaultValue(), u"0"_s);
    EXPECT_EQ(u.direct->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(u.direct->CodeDefineObject(), u.code);
    EXPECT_EQ(u.domain->CodeDefine(), u.code);
}

TEST(Definitions, DeletingUnlinksEveryUserWhoKeepsTheText)
{
    Users u;
    // The definition must take itself out of its users while it is being destroyed, since they
    // hold plain pointers to it. The text each one copied earlier stays, so "0" is still the
    // default everywhere.
    delete u.def;
    EXPECT_EQ(u.root.Defaults().Count(), 0);
    EXPECT_EQ(u.group->Default(), nullptr);
    EXPECT_EQ(u.group->DefaultValue(), u"0"_s);
    EXPECT_EQ(u.domain->Default(), nullptr);
    // Clearing a default also switches DefaultID back to 0. The rule below behaves differently and
    // leaves RuleID at 1.
    EXPECT_EQ(u.domain->DefaultID(), 0);
    EXPECT_EQ(u.domain->DefaultValue(), u"0"_s);
    EXPECT_EQ(u.viaDomain->DefaultObject(), nullptr);
    EXPECT_EQ(u.viaDomain->DefaultValue(), u"0"_s);
    EXPECT_EQ(u.direct->DefaultObject(), nullptr);
    EXPECT_EQ(u.direct->DefaultValue(), u"0"_s);

    // Deleted after the default, so this also shows that the first deletion left the rule's links
    // whole.
    delete u.rule;
    EXPECT_EQ(u.domain->Rule(), nullptr);
    EXPECT_EQ(u.domain->RuleID(), 1) << "the rule switch stays on";
    EXPECT_EQ(u.domain->RuleValue(), u"X > 0"_s);
    EXPECT_EQ(u.group->Rule(), nullptr);
    EXPECT_EQ(u.direct->RuleObject(), nullptr);
    EXPECT_EQ(u.viaDomain->RuleValue(), u"X > 0"_s);

    delete u.code;
    EXPECT_EQ(u.group->CodeDefine(), nullptr);
    EXPECT_EQ(u.domain->CodeDefine(), nullptr);
    EXPECT_EQ(u.viaDomain->CodeDefineObject(), nullptr);
    EXPECT_EQ(u.direct->CodeDefineObject(), nullptr);

    // Nothing of the definitions is left in any notify list.
    EXPECT_EQ(u.group->NotifyList().Count(), 1);  // the domain
    EXPECT_EQ(u.domain->NotifyList().Count(), 1); // the attribute
}

TEST(Definitions, CodeListsAreHeldByValue)
{
    TkrModelInstance root;
    auto *c = Make<TkrCodeDefine>(root, u"C"_s);
    QStringList codes{u"1"_s, u"2"_s};
    c->SetCodeList(codes);
    // Changes the caller's list after it was handed over. The code set must still hold two
    // entries.
    codes.append(u"3"_s);
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ(c->CodeList(), (QStringList{u"1"_s, u"2"_s}));
    root.SetModified(false);
    c->SetCodeList(QStringList{u"1"_s, u"2"_s});
    EXPECT_FALSE(root.Modified()) << "equal contents change nothing";
    c->SetCodeNameList({u"一"_s, u"二"_s});
    EXPECT_TRUE(root.Modified());
    // CodeValues and CodeSeiyaku give the same data as CodeList and Seiyaku; the flag is false
    // until set.
    EXPECT_EQ(c->CodeValues(), c->CodeList());
    EXPECT_FALSE(c->CodeSeiyaku());
}

TEST(DefinitionList, GetUniqueName)
{
    TkrModelInstance root;
    TkrDefault *val = Make<TkrDefault>(root, u"VAL"_s);
    Make<TkrDefault>(root, u"val1"_s);
    const TkrDefaultList &list = root.Defaults();
    struct Case
    {
        // The object being named. Its own current name does not count as taken, so VAL stays VAL
        // when self is val.
        const TkrDefault *self;
        QString name;
        int start;
        QString expected;
    } cases[] = {
        {nullptr, u"VAL"_s, 0, u"VAL2"_s},      {nullptr, u"VAL"_s, 5, u"VAL5"_s},
        {val, u"VAL"_s, 0, u"VAL"_s},           {nullptr, u"Val"_s, 1, u"Val2"_s},
        {nullptr, u"ＶＡＬ"_s, 0, u"ＶＡＬ"_s}, // full width is not folded
        {nullptr, QString(), 0, QString()},
    };
    // Names are compared without regard to case and a number is appended until one is free. For
    // VAL with start 0, VAL is taken and VAL1 clashes with val1, which leaves VAL2. With start 5
    // the first number tried is 5. An empty name is returned as it is, because no object has one
    // yet.
    for (const Case &c : cases)
        EXPECT_EQ(list.GetUniqueName(c.self, c.name, c.start), c.expected) << qPrintable(c.name);

    // Now an object with an empty name exists, so the empty name is taken and only the number is
    // left: "1".
    Make<TkrDefault>(root, QString());
    EXPECT_EQ(list.GetUniqueName(nullptr, QString(), 0), u"1"_s);
}

TEST(DefinitionList, FindNameAndSortedStrings)
{
    TkrModelInstance root;
    EXPECT_EQ(root.Rules().FindName(u"abc"_s), nullptr);
    TkrRule *abc = Make<TkrRule>(root, u"ABC"_s);
    Make<TkrRule>(root, u"ａｂｃ"_s);
    TkrRule *b = Make<TkrRule>(root, u"b"_s);
    TkrRule *a2 = Make<TkrRule>(root, u"abc"_s);
    EXPECT_EQ(root.Rules().FindName(u"abc"_s), abc) << "first in list order";
    // ASCII letters match in either case, but full width letters do not even match their own lower
    // case, so ａｂｃ is not found.
    EXPECT_EQ(root.Rules().FindName(u"ＡＢＣ"_s), nullptr);
    EXPECT_EQ(root.Rules().FindName(u"B"_s), b);

    TkrNamedObjectList s{{u"(なし)"_s, nullptr}};
    root.Rules().AddToStrings(s);
    // One entry that was there plus four rules.
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s[0].Object, nullptr) << "entries already there stay first";
    // ABC and abc are equal when case is ignored, so their order is left open. Both come before b,
    // which puts the full width name last.
    EXPECT_TRUE(s[1].Name.compare(u"abc"_s, Qt::CaseInsensitive) == 0);
    EXPECT_TRUE(s[2].Name.compare(u"abc"_s, Qt::CaseInsensitive) == 0);
    EXPECT_EQ(s[3].Object, b);
    EXPECT_TRUE(s[1].Object == abc || s[1].Object == a2);
}

TEST(DefinitionXml, RoundTrip)
{
    TkrModelInstance root;
    TkrDefault *d = Make<TkrDefault>(root, u"既定"_s);
    // Holds both kinds of quote, so the value returns intact only if the writer escapes it for an
    // attribute.
    d->SetValue(u"'a\"b'"_s);
    TkrRule *r = Make<TkrRule>(root, u"規則"_s);
    r->SetValue(u"X IN (1, 2)"_s);
    TkrCodeDefine *c = Make<TkrCodeDefine>(root, u"区分"_s);
    c->SetCodeList({u"1"_s, u"2"_s, u"3"_s});
    c->SetCodeNameList({u"一"_s, u"二"_s}); // out of step: the third gets an empty name
    c->SetSeiyaku(true);

    const QString xml = SaveAll({d, r, c});
    EXPECT_TRUE(xml.contains(u"SEIYAKU=\"true\" TOENTITY=\"false\""_s)) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(u"<DEF ID=\"1\" L-NAME=\"既定\""_s)) << qPrintable(xml);

    // A fresh root, so the loaded objects can take the stored IDs without meeting the originals.
    TkrModelInstance copy;
    QDomDocument doc;
    const QDomElement top = DefParse(doc, xml);
    TkrDefault *d2 = TkrDefault::LoadFromXML(&copy, top.firstChildElement(u"DEF"_s));
    TkrRule *r2 = TkrRule::LoadFromXML(&copy, top.firstChildElement(u"RULE"_s));
    TkrCodeDefine *c2 = TkrCodeDefine::LoadFromXML(&copy, top.firstChildElement(u"CODEDEFINE"_s));
    EXPECT_EQ(d2->ID(), d->ID());
    EXPECT_EQ(d2->Name(), d->Name());
    EXPECT_EQ(d2->Value(), d->Value());
    EXPECT_EQ(r2->ID(), r->ID());
    EXPECT_EQ(r2->Name(), r->Name());
    EXPECT_EQ(r2->Value(), r->Value());
    EXPECT_EQ(c2->Name(), c->Name());
    EXPECT_EQ(c2->CodeList(), c->CodeList());
    // The list comes back one longer than it was set: three codes were written, the last with an
    // empty name.
    EXPECT_EQ(c2->CodeNameList(), (QStringList{u"一"_s, u"二"_s, QString()}));
    EXPECT_TRUE(c2->Seiyaku());
    EXPECT_FALSE(c2->ToEntity());
    EXPECT_EQ(copy.Defaults().Count(), 1);
    EXPECT_EQ(copy.Rules().Count(), 1);
    EXPECT_EQ(copy.CodeDefines().Count(), 1);
}

TEST(DefinitionXml, CodeSetFlagsInEitherSpellingAndAnyChild)
{
    struct Case
    {
        QString attrs;
        bool seiyaku;
        bool toEntity;
    } cases[] = {
        {u"SEIYAKU=\"1\" TOENTITY=\"0\""_s, true, false},
        {u"SEIYAKU=\"true\" TOENTITY=\"TRUE\""_s, true, true},
        {u"SEIYAKU=\"False\" TOENTITY=\"-1\""_s, false, true},
        {QString(), false, false},
    };
    for (const Case &c : cases) {
        TkrModelInstance root;
        QDomDocument doc;
        // Three children, one with an unknown tag. Each child gives one code and one name whatever
        // its tag, and a missing attribute gives an empty string, which keeps the two lists in
        // step by index.
        const QString xml = u"<ERD><CODEDEFINE ID=\"7\" NAME=\"N\" %1>"
                            "<DEFINES CODE=\"a\" CODENAME=\"A\"/><X CODE=\"b\"/><DEFINES CODENAME=\"C\"/>"
                            "</CODEDEFINE></ERD>"_s.arg(c.attrs);
        TkrCodeDefine *cd = TkrCodeDefine::LoadFromXML(&root, DefParse(doc, xml).firstChildElement());
        // The number 1 and -1 and the word true in any case mean yes; 0, False and a missing
        // attribute mean no.
        EXPECT_EQ(cd->Seiyaku(), c.seiyaku) << qPrintable(c.attrs);
        EXPECT_EQ(cd->ToEntity(), c.toEntity) << qPrintable(c.attrs);
        EXPECT_EQ(cd->CodeList(), (QStringList{u"a"_s, u"b"_s, QString()}));
        EXPECT_EQ(cd->CodeNameList(), (QStringList{u"A"_s, QString(), u"C"_s}));
    }

    TkrModelInstance root;
    QDomDocument doc;
    TkrCodeDefine *empty = TkrCodeDefine::LoadFromXML(
        &root, DefParse(doc, u"<ERD><CODEDEFINE ID=\"3\"/></ERD>"_s).firstChildElement());
    // Without children both lists are empty, and the missing name does not fail the load.
    EXPECT_TRUE(empty->CodeList().isEmpty());
    EXPECT_TRUE(empty->CodeNameList().isEmpty());
}

TEST(DefinitionXml, BadIDFailsTheLoad)
{
    // An ID that is absent, zero and not a number, one for each kind of definition.
    for (const QString &xml : {u"<ERD><DEF L-NAME=\"x\"/></ERD>"_s, u"<ERD><RULE ID=\"0\"/></ERD>"_s,
                               u"<ERD><CODEDEFINE ID=\"abc\"/></ERD>"_s}) {
        TkrModelInstance root;
        QDomDocument doc;
        const QDomElement e = DefParse(doc, xml).firstChildElement();
        // A try block instead of EXPECT_THROW, because the message has to be compared as well.
        try {
            if (e.tagName() == u"DEF")
                TkrDefault::LoadFromXML(&root, e);
            else if (e.tagName() == u"RULE")
                TkrRule::LoadFromXML(&root, e);
            else
                TkrCodeDefine::LoadFromXML(&root, e);
            // Reached only when the load did not throw.
            ADD_FAILURE() << qPrintable(xml);
        } catch (const EkrError &err) {
            // A model file with such an object is damaged.
            EXPECT_EQ(err.message(), ModelFileFormatErrorText());
        }
        // The failed load must not leave a half-read object in any of the lists.
        EXPECT_EQ(root.Defaults().Count() + root.Rules().Count() + root.CodeDefines().Count(), 0);
    }
}
