// Show types of figures and attribute rows, and the names and logical-only
// marks that relationships take from their keys.

#include <gtest/gtest.h>

#include "diagram/entitybox.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/showtype.h"
#include "figuretestutil.h"
#include "model/attribute.h"
#include "model/index.h"

using namespace Qt::StringLiterals;
using namespace figtest;

namespace {

// Builds small models under the fixture's shared root and checks how show types spread and how
// relationships are named. The helpers here create tables and attributes, and the inherited ones
// create entities and relationships. A test then calls ChangeRelationShowType on the root, or one
// of the selection functions on the view, and reads the result back from the model objects.
// Options and starting show types have to be in place before that call, because the outcome
// depends on them.
class ShowTypeTest : public FigureTest
{
protected:
    // The physical name keeps the caller's case while the entity itself is created under the
    // lower-case form. Generated relationship names such as FK_DEPT_EMP therefore show that they
    // are built from physical names.
    TkrEntityInstance *Table(const QString &pname)
    {
        TkrEntityInstance *e = Entity(pname.toLower());
        e->SetPhysicalName(pname);
        return e;
    }
    // The new attribute joins the entity through its constructor, with no separate add call, so
    // creation order gives the index later used with GetItem. The column name is the upper-case
    // form of the name: "id" and "ID" both get column ID and differ only in their names.
    TkrAttribute *Attr(TkrEntityInstance *e, const QString &name, bool key, TkrShowType type = stAll)
    {
        auto *a = new TkrAttribute(e, root.MaxID());
        a->SetName(name);
        a->SetColumnName(name.toUpper());
        a->SetColumnType(type);
        if (key)
            a->SetIsPrimaryKey(true);
        return a;
    }
};

TEST_F(ShowTypeTest, NamelessRelationshipsGetFreeNames)
{
    struct Case
    {
        const char *what;
        QString value;
        int type;
        TkrDatabaseType db;
        QString parent;
        QStringList expected; // for three nameless relationships DEPT -> child
    };
    const QString longName = QString(70, u'T');
    // This comes to 3 + 70 + 4 = 77 characters. Cut to 63, it keeps FK_ and 60 of the T's and
    // loses _EMP altogether.
    const QString fkLong = u"FK_"_s + longName + u"_EMP"_s;
    // Type 0 puts the value in front of the table names and type 1 puts it behind them. The number
    // always comes last, even after a suffix, and starts at 2. Where the length is limited, the
    // base gives up a character for the digit: 62 characters plus "2" is again 63.
    const QList<Case> cases = {
        {"prefix",
         u"FK_"_s,
         0,
         dtOracle,
         u"DEPT"_s,
         {u"FK_DEPT_EMP"_s, u"FK_DEPT_EMP2"_s, u"FK_DEPT_EMP3"_s}},
        {"suffix",
         u"FK_"_s,
         1,
         dtOracle,
         u"DEPT"_s,
         {u"DEPT_EMPFK_"_s, u"DEPT_EMPFK_2"_s, u"DEPT_EMPFK_3"_s}},
        {"cut to 63 on PostgreSQL, numbers fit",
         u"FK_"_s,
         0,
         dtPostgreSQL,
         longName,
         {fkLong.left(63), fkLong.left(62) + u"2"_s, fkLong.left(62) + u"3"_s}},
    };
    for (const Case &c : cases) {
        gOption.FKeyValue = c.value;
        gOption.FKeyType = c.type;
        root.DBOption.DBType = c.db;
        TkrEntityInstance *p = Table(c.parent);
        TkrEntityInstance *ch = Table(u"EMP"_s);
        QList<TkrRelationInstance *> rels;
        for (int i = 0; i < 3; ++i)
            rels.append(Relation(p, ch, rtNonIdentifying));
        // A named one keeps its name, even when it is lower case.
        TkrRelationInstance *named = Relation(p, ch, rtNonIdentifying);
        named->SetPhysicalName(u"keep_me"_s);
        // One call names the whole model, so the three nameless relationships compete with each
        // other for the same base name. They are served in creation order: the first gets the bare
        // name, the next two get 2 and 3.
        ChangeRelationShowType(&root);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rels[i]->PhysicalName(), c.expected[i]) << c.what;
        EXPECT_EQ(named->PhysicalName(), u"keep_me"_s);
        // Only the relationships are deleted at the end of a case. Its entities are not, and the
        // next case creates new ones of its own.
        for (auto *r : rels)
            delete r;
        delete named;
    }
}

TEST_F(ShowTypeTest, NamesAvoidTakenNamesIgnoringCase)
{
    TkrEntityInstance *p = Table(u"DEPT"_s);
    TkrEntityInstance *c = Table(u"EMP"_s);
    // The taken name differs from the generated FK_DEPT_EMP only in case, and that is enough to
    // push the second relationship on to number 2. No option is set in this test, so it relies on
    // the FK_ prefix already being in force.
    Relation(p, c)->SetPhysicalName(u"fk_dept_emp"_s);
    TkrRelationInstance *r = Relation(p, c);
    ChangeRelationShowType(&root);
    EXPECT_EQ(r->PhysicalName(), u"FK_DEPT_EMP2"_s);
}

TEST_F(ShowTypeTest, LogicalKeyColumnsMakeRelationshipsLogicalOnly)
{
    // key2/child2: a second key column and its child column (stAll when the
    // case has none); other: an unmatched child column's show type.
    struct Case
    {
        const char *what;
        TkrShowType key1, child1, relBefore;
        bool relCreateMode;
        TkrShowType expected;
        bool twoKeys = false;
        TkrShowType key2 = stAll, child2 = stAll, other = stAll;
    };
    // With relBefore stAll, the walk stops at the first key that has a matching child column: id
    // and ID are both stAll, so the logical "no" behind them is not reached and the result stays
    // stAll. With relBefore stPhysical, the same first match does not stop it, and a logical mark
    // on either side of the second pair turns the relationship to stLogical.
    const QList<Case> cases = {
        {"both physical: unchanged", stAll, stAll, stAll, false, stAll},
        {"logical key column", stLogical, stAll, stAll, false, stLogical},
        {"logical child column", stAll, stLogical, stPhysical, false, stLogical},
        {"option off the walk", stLogical, stAll, stAll, true, stAll},
        {"logical child column that matches no key", stAll, stAll, stAll, false, stAll, false, stAll, stAll,
         stLogical},
        {"first match physical ends the walk", stAll, stAll, stAll, false, stAll, true, stLogical},
        {"physical-only walks on to a later logical key", stAll, stAll, stPhysical, false, stLogical, true,
         stLogical},
        {"physical-only walks on to a later logical child column", stAll, stAll, stPhysical, false, stLogical,
         true, stAll, stLogical},
    };
    for (const Case &c : cases) {
        gOption.RelCreateMode = c.relCreateMode;
        TkrEntityInstance *p = Table(u"P"_s);
        TkrEntityInstance *ch = Table(u"C"_s);
        Attr(p, u"id"_s, true, c.key1);
        // NOTE is added ahead of ID, so the key's partner is not at the same position in the
        // child. Pairing by index instead of by name would pick up NOTE's show type.
        Attr(ch, u"NOTE"_s, false, c.other);
        Attr(ch, u"ID"_s, false, c.child1); // matched ignoring case
        if (c.twoKeys) {
            Attr(p, u"no"_s, true, c.key2);
            Attr(ch, u"No"_s, false, c.child2);
        }
        TkrRelationInstance *r = Relation(p, ch, rtNonIdentifying);
        // With a name already set, the call has none to generate, and the case is about the show
        // type alone.
        r->SetPhysicalName(u"R"_s);
        r->SetShowType(c.relBefore);
        ChangeRelationShowType(&root);
        EXPECT_EQ(r->ShowType(), c.expected) << c.what;
        delete r;
        delete p;
        delete ch;
    }
}

// C is given no attributes, so the logical key of P has no child column to pair with, and Q has no
// key to start from. Neither relationship may become logical-only, whether it is many-to-many or
// ordinary.
TEST_F(ShowTypeTest, ManyToManyAndMissingColumnsAreLeftAlone)
{
    TkrEntityInstance *p = Table(u"P"_s);
    TkrEntityInstance *c = Table(u"C"_s);
    Attr(p, u"id"_s, true, stLogical);
    TkrRelationInstance *mm = Relation(p, c, rtMoreToMore);
    // A parent without key columns.
    TkrRelationInstance *none = Relation(Table(u"Q"_s), c, rtNonIdentifying);
    ChangeRelationShowType(&root);
    EXPECT_EQ(mm->ShowType(), stAll);
    EXPECT_EQ(none->ShowType(), stAll);
}

TEST_F(ShowTypeTest, SelectedFiguresTakeTheShowType)
{
    TkrEntityInstance *p = Table(u"P"_s);
    TkrEntityInstance *c = Table(u"C"_s);
    Attr(p, u"id"_s, true);
    Attr(c, u"id"_s, false);
    TkrRelationInstance *r = Relation(p, c, rtNonIdentifying);
    auto *pb = new TkrEntity(view, p);
    auto *cb = new TkrEntity(view, c);
    auto *line = new TkrRelation(view, r, pb, cb);
    auto *shape = new TkrShape(view, 1);
    // Only the parent's box and the free shape are selected. The relationship line and the child's
    // box are left out, so a change in the relationship has to come through the parent's key.
    view->Selection().Add(pb);
    view->Selection().Add(shape);
    SetSelectionShowType(view, stLogical);
    EXPECT_EQ(p->ShowType(), stLogical);
    EXPECT_EQ(p->Attributes().GetItem(0)->ColumnType(), stLogical);
    EXPECT_EQ(shape->ShowType(), stLogical);
    // The entity's key is logical-only now, so is the relationship; it got
    // its name on the way.
    EXPECT_EQ(r->ShowType(), stLogical);
    EXPECT_FALSE(r->PhysicalName().isEmpty());
    view->Selection().Clear();
    view->Selection().Add(line);
    // The key is still logical-only here, yet the relationship ends up stPhysical: a show type set
    // on the line itself is not overridden by the state of the key.
    SetSelectionShowType(view, stPhysical);
    EXPECT_EQ(r->ShowType(), stPhysical);
}

TEST_F(ShowTypeTest, AttributeRowShowType)
{
    TkrEntityInstance *p = Table(u"P"_s);
    Attr(p, u"a"_s, false);
    Attr(p, u"b"_s, false);
    auto *box = new TkrEntity(view, p);
    view->SetSelectItem(box);
    EXPECT_FALSE(CanSetAttrShowType(view)); // no row selected
    // The order of this list matters, not the row numbers. Row 1 comes first, so attribute b
    // changes and a keeps stAll.
    view->SelectAttrs() = {1, 0};
    EXPECT_TRUE(CanSetAttrShowType(view));
    SetSelectedAttrShowType(view, stPhysical);
    EXPECT_EQ(p->Attributes().GetItem(1)->ColumnType(), stPhysical);
    EXPECT_EQ(p->Attributes().GetItem(0)->ColumnType(), stAll); // only the first selected row
    SetSelectedAttrShowType(view, stAll);
    EXPECT_EQ(p->Attributes().GetItem(1)->ColumnType(), stAll);
    // The rows are still selected, so the refusal now comes from the entity: once it is
    // logical-only, its rows can no longer be given a show type of their own.
    p->SetShowType(stLogical);
    EXPECT_FALSE(CanSetAttrShowType(view));
}

} // namespace
