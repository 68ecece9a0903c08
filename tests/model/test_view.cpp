/*
 * Checks how a view keeps its table list, column list, WHERE text and SQL text in step with each
 * other and with the model around it. Most tests build a small model through ViewTestModel, feed
 * the view a text with SetDDL, split it with ParseDDL, and compare the lists flattened to strings
 * by FromItems and ColumnItems; CreateDDL then goes the other way. Registration on the notify list
 * of each object read is followed through edits, deletes and an XML round trip. Box, Link and
 * Factory stand in for the drawing layer, and they share the static call log mt::Figure::Calls,
 * which a test clears before the step it measures.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include "common/xmlwriter.h"

#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/view.h"
#include "modeltestobjects.h"
#include "reltestutil.h"
#include "support/qstringprint.h"

using namespace Qt::StringLiterals;
using rt::MakeEntity;

namespace {

// The placeholder takes the offending index as it was passed, so -1 shows as (-1). Tests compare
// the whole message, which proves both the error and the index it reports.
const QString kListIndexError = u"リストのインデックスが範囲を超えています (%1)"_s;

// A model with the options that leave capital names bare.
struct ViewTestModel
{
    // Members are built in the order they are declared and destroyed in reverse, so the guard
    // exists before root and outlives it. Moving it below root would change that.
    rt::OptionGuard guard;
    TkrModelInstance root;
    explicit ViewTestModel(TkrDatabaseType type = dtOracle)
    {
        // The options are set before a test creates its first object, so names and texts are built
        // under them from the start. Tests that need schemas or several databases switch those
        // options on afterwards.
        root.DBOption.DBType = type;
        root.DBOption.DQuote = false;
        root.DBOption.ShowSchema = false;
    }
    TkrViewInstance *NewView(const QString &pname = QString())
    {
        // The constructor itself enters the view in root.Views(), so the returned pointer is not
        // the only way to reach it. A test may delete it, and the view then leaves the model.
        auto *v = new TkrViewInstance(&root, root.MaxID());
        // Without a name the view keeps the default physical name from its construction, which the
        // default name tests rely on.
        if (!pname.isEmpty())
            v->SetPhysicalName(pname);
        return v;
    }
};

// "object or text|alias" per FROM item; an object shows as @ and its physical name.
QStringList FromItems(const TkrViewInstance *v)
{
    // Gives "@T|A" for a linked table T with alias A, "NOPE|C" for text that matched no object,
    // and "|A" for an item with neither object nor text. The @ is what tells a resolved item from
    // plain text of the same spelling.
    QStringList r;
    const TkrViewTableList &t = v->Tables();
    for (qsizetype i = 0; i < t.Count(); ++i) {
        const TViewTabItem &it = t.Item(i);
        QString s;
        if (it.FTable)
            s = u'@' + dynamic_cast<const TkrTableNames *>(it.FTable)->TablePName();
        else
            s = it.FSubQuery;
        r << s + u'|' + it.FAlias;
    }
    return r;
}

// "name|value|alias|comment" per column.
QStringList ColumnItems(const TkrViewInstance *v)
{
    // A column N1 with value T.A, alias A2 and no comment gives "N1|T.A|A2|". All four fields stay
    // in place when empty, so a value that slipped into the wrong field shows up in the
    // comparison.
    QStringList r;
    const TkrViewColumnList &c = v->Columns();
    for (qsizetype i = 0; i < c.Count(); ++i)
        r << c.GetName(i) + u'|' + c.GetValue(i) + u'|' + c.GetAlias(i) + u'|' + c.GetDefinition(i);
    return r;
}

// Asks the object's side of the link. The notify list is how an object knows its readers, so this
// can disagree with the view's own table list if an edit updates just one of them.
bool Registered(const TkrModelObject *table, const TkrViewInstance *v)
{
    return table->NotifyList().Contains(v);
}

// Returns an empty string when f throws nothing, so a missing error fails the comparison with the
// expected message. Exceptions other than EkrError pass through to the test runner.
template <class F> QString ErrorOf(F f)
{
    try {
        f();
    } catch (const EkrError &e) {
        return e.message();
    }
    return QString();
}

// --- Figure doubles for the view links ---

class Box : public mt::Figure
{
public:
    // The base constructor receives the object, the canvas and the tag, so tests create boxes with
    // new and mostly drop the pointer. Pass viewBox as true for the box of the view itself; table
    // boxes leave it false.
    Box(TkrModelObject *o, TkrModelView *canvas, const QString &tag, bool viewBox = false)
        : mt::Figure(o, canvas, tag)
        , FViewBox(viewBox)
    {
    }
    bool IsRectObject() const override { return true; }
    bool IsViewBox() const override { return FViewBox; }
    bool FViewBox;
};

// Adds itself to the view's line objects on construction and removes itself on destruction, so the
// view's list matches the links alive. The view must therefore outlive its links.
class Link : public TkrDrawObjectIntf
{
public:
    Link(TkrModelView *canvas, TkrViewInstance *view, TkrDrawObjectIntf *parent, TkrDrawObjectIntf *child)
        : FCanvas(canvas)
        , FView(view)
        , FParent(parent)
        , FChild(child)
    {
        FView->AddLineObject(this);
    }
    // Calls into the view, so a view that is being deleted has to free its links while its own
    // list can still be used.
    ~Link() override { FView->RemoveLineObject(this); }
    TkrModelView *OwnerView() const override { return FCanvas; }
    // Works only for links made with new, as Factory makes them. The pointer is dead once this
    // returns.
    void FreeFigure() override { delete this; }
    // Logs the tag of the child end, for example "link:b". The static cast holds because the tests
    // draw nothing but Box objects as link ends.
    void ChangedModelType() override { mt::Figure::Calls << u"link:"_s + static_cast<Box *>(FChild)->FTag; }
    void CalcSize() override {}
    void Invalidate() override {}
    TkrDrawObjectIntf *GetChildItem() const override { return FChild; }
    TkrModelView *FCanvas;
    TkrViewInstance *FView;
    TkrDrawObjectIntf *FParent;
    TkrDrawObjectIntf *FChild;
};

// Installs itself as the figure factory for its own lifetime and leaves none behind, rather than
// restoring an earlier one, so two must not overlap. Tests declare it after the model, which means
// it is uninstalled before the model is torn down.
class Factory : public TkrFigureFactory
{
public:
    Factory() { SetFigureFactory(this); }
    ~Factory() override { SetFigureFactory(nullptr); }
    // The view must really be a TkrViewInstance: the Link constructor uses the cast pointer at
    // once to add itself to the view. The model finds the new link through that list as well as
    // through the return value.
    TkrDrawObjectIntf *CreateViewRelation(TkrModelView *canvas, TkrModelObject *view,
                                          TkrDrawObjectIntf *parent, TkrDrawObjectIntf *child) override
    {
        // The model hands over its own view; the figure layer knows the class.
        return new Link(canvas, dynamic_cast<TkrViewInstance *>(view), parent, child);
    }
};

// "view box tag->child box tag" per link of the view.
QStringList LinkItems(const TkrViewInstance *v)
{
    // Keeps the order of the view's list, so expected values also pin the order in which links
    // were made. Both casts depend on Factory having made each link and on both ends being Box
    // objects.
    QStringList r;
    for (TkrDrawObjectIntf *f : v->LineObjects()) {
        auto *l = static_cast<Link *>(f);
        r << static_cast<Box *>(l->FParent)->FTag + u"->"_s + static_cast<Box *>(l->FChild)->FTag;
    }
    return r;
}

// Writes entities before views under one MODEL element, the shape LoadViews reads back. Objects of
// other classes, such as database mappings, are not written.
QString SaveViews(const TkrModelInstance &root)
{
    QString out;
    TkrXmlWriter w(&out);
    w.writeStartElement(u"MODEL"_s);
    for (TkrEntityInstance *e : root.Entities())
        e->SaveToXML(w);
    for (TkrViewInstance *v : root.Views())
        v->SaveToXML(w);
    w.writeEndElement();
    return out;
}

// The function has to return void because ASSERT_TRUE leaves it with a plain return. IDSign goes
// to each loader: 1 keeps stored IDs, -1 turns ID 7 into -7 as a paste does.
void LoadViews(TkrModelInstance &root, const QString &xml, int IDSign = 1)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    // Elements with other tags are skipped without an error.
    for (QDomElement c = doc.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == u"ENTITY")
            TkrEntityInstance::LoadFromXML(&root, c, IDSign);
        else if (c.tagName() == u"VIEW")
            TkrViewInstance::LoadFromXML(&root, c, IDSign);
    }
    // Comes after the loop, when each object of the document exists, so a view may refer to an ID
    // that stands later in the text than the view itself.
    root.SetPointer(true);
}

} // namespace

// --- Lists ---

TEST(ViewLists, IndexChecksAndGrowth)
{
    // Insert accepts 0 to Count, while reading, changing and deleting accept 0 to Count - 1. With
    // two columns, Insert at 2 would append, but Insert at 3 and GetValue at 2 both fail.
    TkrViewColumnList cols;
    EXPECT_EQ(cols.Add(u"N1"_s, u"A"_s, QString(), QString()), 0);
    cols.Insert(1, u"N2"_s, u"B"_s, QString(), QString()); // at Count: appends
    EXPECT_EQ(cols.GetName(1), u"N2"_s);
    EXPECT_EQ(ErrorOf([&] { cols.Insert(3, u"X"_s, {}, {}, {}); }), kListIndexError.arg(3));
    EXPECT_EQ(ErrorOf([&] { cols.GetValue(2); }), kListIndexError.arg(2));
    EXPECT_EQ(ErrorOf([&] { cols.SetAlias(-1, {}); }), kListIndexError.arg(-1));
    EXPECT_EQ(ErrorOf([&] { cols.Delete(2); }), kListIndexError.arg(2));

    TkrViewTableList tabs;
    // Records the capacity only when it changes, so thirty additions shrink to the list of growth
    // steps.
    QList<qsizetype> capacities;
    for (int i = 0; i < 30; ++i) {
        tabs.Add(nullptr, QString::number(i), QString(), 0);
        if (capacities.isEmpty() || capacities.last() != tabs.Capacity())
            capacities << tabs.Capacity();
    }
    // Growth goes by 4 up to 12 and then by 16: the 13th item lifts the capacity from 12 to 28 and
    // the 29th lifts it from 28 to 44.
    EXPECT_EQ(capacities, (QList<qsizetype>{4, 8, 12, 28, 44}));
    // With 30 items, 30 would still be a valid place to append, so 31 is the first index refused.
    EXPECT_EQ(ErrorOf([&] { tabs.Insert(31, nullptr, {}, {}, 0); }), kListIndexError.arg(31));
    EXPECT_EQ(ErrorOf([&] { tabs.GetTable(30); }), kListIndexError.arg(30));
    tabs.Clear();
    EXPECT_EQ(tabs.Count(), 0);
    // Clear gives the storage back as well as the items.
    EXPECT_EQ(tabs.Capacity(), 0);
}

// A view is registered with an object as long as at least one of its items refers to it. Two items
// on the same table therefore share one registration, and it goes with the last of them.
TEST(ViewLists, TableListRegistersTheViewOncePerObject)
{
    ViewTestModel m;
    TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
    TkrEntityInstance *u = MakeEntity(m.root, u"U"_s);
    TkrViewInstance *v = m.NewView();
    TkrViewTableList &l = v->Tables();
    l.Add(t, QString(), u"A"_s, 0);
    l.Add(t, QString(), u"B"_s, 0); // self join
    EXPECT_TRUE(Registered(t, v));
    l.SetTable(0, u);
    EXPECT_TRUE(Registered(u, v));
    EXPECT_TRUE(Registered(t, v)); // item 1 still reads it
    // Item 1 held the last reference to t, so this is where the registration ends.
    l.Delete(1);
    EXPECT_FALSE(Registered(t, v));
    // Old and new object are the same here. Releasing the old one must not end the registration
    // that the new one needs.
    l.SetTable(0, u); // the same object again stays registered
    EXPECT_TRUE(Registered(u, v));
    l.Clear();
    EXPECT_FALSE(Registered(u, v));
}

// --- Creation and names ---

// The default names read the model's name counts: renames and deletes of
// views count at once, and entities see the views' names too.
TEST(View, DefaultNamesFollowRenamesAndDeletes)
{
    ViewTestModel m;
    TkrViewInstance *v1 = m.NewView();
    v1->SetName(u"ビュー2"_s);
    v1->SetPhysicalName(u"other"_s);
    TkrViewInstance *v2 = m.NewView();
    // Number 1 is free after the rename, yet the new view gets 3: numbering goes on from the count
    // of views, one here, and 2 is now held by v1. Free lower numbers are not filled.
    EXPECT_EQ(v2->Name(), u"ビュー3"_s);
    delete v1;
    TkrViewInstance *v3 = m.NewView();
    // With v1 deleted one view is left, so 2 is tried first again, and it is free now.
    EXPECT_EQ(v3->Name(), u"ビュー2"_s);
    v3->SetPhysicalName(u"エンティティ1"_s);
    auto *e = new TkrEntityInstance(&m.root, m.root.MaxID());
    // This is the model's first entity, but number 1 is taken by the physical name of view v3, so
    // the search moves on to 2.
    EXPECT_EQ(e->Name(), u"エンティティ2"_s);
    e->SetName(u"ビュー4"_s);
    // Two views exist, so 3 comes first, but v2 holds it; 4 is held by the entity e, which leaves
    // 5.
    EXPECT_EQ(m.NewView()->Name(), u"ビュー5"_s);
}

TEST(View, DefaultNamesAvoidTakenNames)
{
    ViewTestModel m;
    TkrViewInstance *v1 = m.NewView();
    EXPECT_EQ(v1->Name(), u"ビュー1"_s);
    EXPECT_EQ(v1->PhysicalName(), u"ビュー1"_s);
    EXPECT_EQ(m.root.Views().Count(), 1);
    // A table already holds the next name (ignoring case on a-z).
    TkrEntityInstance *e = MakeEntity(m.root, u"x"_s);
    // Only the physical name collides; the entity's other name stays x. A default name has to be
    // free among both kinds of name.
    e->SetPhysicalName(u"ビュー2"_s);
    TkrViewInstance *v2 = m.NewView();
    EXPECT_EQ(v2->Name(), u"ビュー3"_s);

    // An ID of 0 and an owner that is not a model are both refused. The unchanged count of 2
    // afterwards shows that a failed constructor leaves no entry behind.
    EXPECT_THROW(TkrViewInstance(&m.root, 0), EkrError);
    EXPECT_THROW(TkrViewInstance(v1, m.root.MaxID()), EkrError);
    EXPECT_EQ(m.root.Views().Count(), 2);

    // Clears the flag that the setup raised, so the next checks see the effect of SetWhere alone.
    // Writing back the same text is no change; a different text is.
    m.root.SetModified(false);
    v1->SetWhere(v1->Where());
    EXPECT_FALSE(m.root.Modified());
    v1->SetWhere(u"WHERE 1 = 1"_s);
    EXPECT_TRUE(m.root.Modified());
}

TEST(View, ShowTypeReachesBoxesAndLinksLastFirst)
{
    ViewTestModel m;
    Factory factory;
    TkrEntityInstance *a = MakeEntity(m.root, u"A"_s);
    TkrEntityInstance *b = MakeEntity(m.root, u"B"_s);
    TkrViewInstance *v = m.NewView();
    v->Tables().Add(a, QString(), QString(), 0);
    v->Tables().Add(b, QString(), QString(), 0);
    new Box(a, mt::Canvas(1), u"a"_s);
    new Box(b, mt::Canvas(1), u"b"_s);
    new Box(v, mt::Canvas(1), u"v"_s, true);
    // A null argument refreshes the links on each page. The boxes must exist by now, since links
    // are made between boxes already drawn.
    v->RefreshViewRelation(nullptr);
    mt::Figure::Calls.clear();
    v->SetShowType(stPhysical);
    // The view's own box is told first, then the links from the last made to the first, so b comes
    // before a although a was added first.
    EXPECT_EQ(mt::Figure::Calls, (QStringList{u"v:type"_s, u"link:b"_s, u"link:a"_s}));
    mt::Figure::Calls.clear();
    // Setting the value it already has must not notify anything.
    v->SetShowType(stPhysical);
    EXPECT_TRUE(mt::Figure::Calls.isEmpty());
}

// --- Building the text ---

TEST(ViewDDL, CreateDDLPerTargetType)
{
    struct Case
    {
        const char *name;
        TkrDatabaseType type;
        QString expected;
    };
    // Carries its own line end, because the builder appends the WHERE text directly after the FROM
    // line.
    const QString where = u"WHERE T.A = 1\r\n"_s;
    // PostgreSQL puts AS before column and table aliases, the others a blank. SQL Server alone
    // gets the CREATE VIEW head in the text, whose column list names a column by its alias or by
    // the last part of the reference: A2 for T.A A2, and B for T.B. Azure does not share that
    // head.
    const QList<Case> cases = {
        {"oracle", dtOracle, u"SELECT\r\nT.A A2,\r\nT.B\r\nFROM TBL T\r\n"_s + where},
        {"postgresql", dtPostgreSQL, u"SELECT\r\nT.A AS A2,\r\nT.B\r\nFROM TBL AS T\r\n"_s + where},
        {"sql server", dtSQLServer,
         u"CREATE VIEW V1\r\n    (A2,B)\r\nAS\r\nSELECT\r\nT.A A2,\r\nT.B\r\nFROM TBL T\r\n"_s + where},
        {"azure", dtSQLAzure, u"SELECT\r\nT.A A2,\r\nT.B\r\nFROM TBL T\r\n"_s + where},
        {"mysql", dtMySQL, u"SELECT\r\nT.A A2,\r\nT.B\r\nFROM TBL T\r\n"_s + where},
    };
    for (const Case &c : cases) {
        ViewTestModel m(c.type);
        TkrEntityInstance *t = MakeEntity(m.root, u"TBL"_s);
        TkrViewInstance *v = m.NewView(u"V1"_s);
        v->Columns().Add(u"N1"_s, u"T.A"_s, u"A2"_s, QString());
        v->Columns().Add(u"N2"_s, u"T.B"_s, u"T.B"_s, QString()); // same as the expression
        v->Tables().Add(t, QString(), u"T"_s, 0);
        v->SetWhere(where);
        // Building the text must not count as an edit, so the flag is cleared here and checked
        // again after CreateDDL.
        m.root.SetModified(false);
        v->CreateDDL();
        EXPECT_EQ(v->DDL(), c.expected) << c.name;
        EXPECT_FALSE(m.root.Modified()) << c.name;

        // Split back and built again: the same text and the same lists.
        ASSERT_TRUE(v->ParseDDL()) << c.name;
        EXPECT_FALSE(v->DDLOnly());
        EXPECT_EQ(FromItems(v), QStringList{u"@TBL|T"_s}) << c.name;
        // The names N1 and N2 are not in the SQL text, so they must be carried over from the old
        // columns. The alias T.B was left out when the text was built because it repeats its
        // expression, so it comes back empty.
        EXPECT_EQ(ColumnItems(v), (QStringList{u"N1|T.A|A2|"_s, u"N2|T.B||"_s})) << c.name;
        EXPECT_EQ(v->Where(), where) << c.name;
        v->CreateDDL();
        EXPECT_EQ(v->DDL(), c.expected) << c.name;
    }
}

TEST(ViewDDL, CreateDDLFromListEdgeCases)
{
    ViewTestModel m(dtPostgreSQL);
    TkrEntityInstance *t = MakeEntity(m.root, u"TBL"_s);
    t->SetSchema(u"S2"_s);
    TkrViewInstance *other = m.NewView(u"OV"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    v->SetSchema(u"S1"_s);

    // No columns, no FROM items: no bare FROM line.
    v->CreateDDL();
    // The SELECT line is written even for an empty view, while the FROM line waits for at least
    // one item that yields text.
    EXPECT_EQ(v->DDL(), u"SELECT\r\n"_s);

    v->Tables().Add(nullptr, QString(), u"GONE"_s, 0); // adds nothing
    // The comparison ignores letter case, so tbl counts as a repeat of TBL and is not written as
    // an alias.
    v->Tables().Add(t, QString(), u"tbl"_s, 0);        // alias equal to the name
    v->Tables().Add(nullptr, QString(), QString(), 0); // adds nothing
    v->Tables().Add(nullptr, u"(SELECT 1 FROM X)"_s, u"Q"_s, 0);
    v->Tables().Add(nullptr, u"PLAIN"_s, QString(), 0); // text without alias
    v->Tables().Add(other, QString(), u"O"_s, 0);
    v->CreateDDL();
    // Schemas only when the model shows them.
    EXPECT_EQ(v->DDL(), u"SELECT\r\nFROM TBL, (SELECT 1 FROM X) AS Q, PLAIN, OV AS O\r\n"_s);
    // Then the table keeps its own schema, not the view's.
    m.root.DBOption.ShowSchema = true;
    v->CreateDDL();
    // OV was given no schema, so it stays bare, and free text such as PLAIN is never given one.
    EXPECT_EQ(v->DDL(), u"SELECT\r\nFROM S2.TBL, (SELECT 1 FROM X) AS Q, PLAIN, OV AS O\r\n"_s);
}

TEST(ViewDDL, CreateClauseWrapsLongColumnLists)
{
    ViewTestModel m(dtSQLServer);
    m.root.DBOption.ShowSchema = true;
    TkrViewInstance *v = m.NewView(u"V1"_s);
    v->SetSchema(u"dbo"_s);
    QStringList lines;
    v->GetSQLCreateClause(lines);
    EXPECT_EQ(lines, QStringList{u"CREATE VIEW dbo.V1"_s});

    // The index is padded with zeros to two digits, so 7 gives T.COLUMN_07. The equal lengths make
    // the break between lines easy to work out.
    for (int i = 0; i < 12; ++i)
        v->Columns().Add(QString(), u"T.COLUMN_%1"_s.arg(i, 2, 10, QChar(u'0')), QString(), QString());
    v->Columns().Add(QString(), u"X"_s, u" "_s, QString());    // blank alias: the expression
    v->Columns().Add(QString(), u" "_s, QString(), QString()); // blank: skipped
    lines.clear();
    v->GetSQLCreateClause(lines);
    // Twelve numbered columns and X make thirteen names; the blank one adds neither a name nor a
    // stray comma. Seven names of ten characters with their commas, after the indent and bracket,
    // make 75 characters in the first list line, and an eighth would make 85.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(1),
              u"    (COLUMN_00,COLUMN_01,COLUMN_02,COLUMN_03,COLUMN_04,COLUMN_05,COLUMN_06,"_s);
    EXPECT_EQ(lines.at(2), u"    COLUMN_07,COLUMN_08,COLUMN_09,COLUMN_10,COLUMN_11,X)"_s);

    ViewTestModel o(dtOracle);
    TkrViewInstance *w = o.NewView(u"W"_s);
    lines.clear();
    w->GetSQLCreateClause(lines);
    // Without columns the clause is the CREATE line alone, here with OR REPLACE, which the SQL
    // Server form above does not have.
    EXPECT_EQ(lines, QStringList{u"CREATE OR REPLACE VIEW W"_s});
}

TEST(ViewDDL, CreateClauseNamesColumnsAsTheServerDoes)
{
    struct Case
    {
        const char *name;
        QString select;
        QStringList lines; // after the CREATE line
    };
    // An empty list of lines means no column list at all: one column whose name is unknown drops
    // the whole list, since a list that named only some columns would not match the SELECT. In the
    // expression case a.id alone would be nameable, yet nothing is written.
    const QList<Case> cases = {
        {"unaliased references", u"SELECT a.address, s.t.zip FROM a, s.t"_s, {u"    (address,zip)"_s}},
        {"quoted alias",
         u"SELECT a.zip AS \"zip code\", a.n \"Name\" FROM a"_s,
         {u"    (\"zip code\",\"Name\")"_s}},
        {"quote inside an alias",
         u"SELECT a.n AS \"say \"\"hi\"\"\" FROM a"_s,
         {u"    (\"say \"\"hi\"\"\")"_s}},
        {"quote inside a column's own name",
         u"SELECT a.\"say\"\"hi\", a.n FROM a"_s,
         {u"    (\"say\"\"hi\",n)"_s}},
        {"expression with alias", u"SELECT count(*) AS n FROM a"_s, {u"    (n)"_s}},
        // The server's own name of an expression or "*" is not known here.
        {"expression without alias", u"SELECT a.id, upper(a.n) FROM a"_s, {}},
        {"star", u"SELECT * FROM a"_s, {}},
        {"table star", u"SELECT a.*, b.id FROM a, b"_s, {}},
    };
    for (const Case &c : cases) {
        ViewTestModel m(dtPostgreSQL);
        TkrViewInstance *v = m.NewView(u"v1"_s);
        v->SetDDL(c.select);
        ASSERT_TRUE(v->ParseDDL()) << c.name;
        QStringList lines;
        v->GetSQLCreateClause(lines);
        EXPECT_EQ(lines, QStringList{u"CREATE OR REPLACE VIEW v1"_s} + c.lines) << c.name;
    }

    // The builder writes a quoted alias back quoted once.
    ViewTestModel m(dtPostgreSQL);
    TkrViewInstance *v = m.NewView(u"v1"_s);
    v->SetDDL(u"SELECT a.zip AS \"zip code\" FROM a"_s);
    ASSERT_TRUE(v->ParseDDL());
    // The alias is stored without its quotes, and CreateDDL adds them because of the blank in the
    // name. Storing them too would double them in the built text.
    EXPECT_EQ(v->Columns().GetAlias(0), u"zip code"_s);
    v->CreateDDL();
    // The extra line feed at the end is the WHERE text: a SELECT with nothing after its FROM list
    // leaves "\n" there, and the builder appends it after the FROM line.
    EXPECT_EQ(v->DDL(), u"SELECT\r\na.zip AS \"zip code\"\r\nFROM a\r\n\n"_s);

    // Column comments name the same columns.
    m.root.DBOption.ColCommentType = ctDefinition;
    v->SetDDL(u"SELECT a.address, a.zip AS \"zip code\", upper(a.n) FROM a"_s);
    ASSERT_TRUE(v->ParseDDL());
    QStringList comments;
    for (qsizetype i = 0; i < v->Columns().Count(); ++i) {
        v->Columns().SetDefinition(i, u"c"_s);
        // Appends to the list rather than replacing it, a COMMENT statement and a separate ";" for
        // each column. The third column, upper(a.n), has no known name and adds nothing, so three
        // calls leave four lines.
        v->GetSQLColComment(comments, i, false);
    }
    EXPECT_EQ(comments, (QStringList{u"COMMENT ON COLUMN v1.address IS 'c'"_s, u";"_s,
                                     u"COMMENT ON COLUMN v1.\"zip code\" IS 'c'"_s, u";"_s}));

    // A column whose own name holds a double quote is commented by that name.
    v->SetDDL(u"SELECT a.id, a.\"say\"\"hi\" FROM a"_s);
    ASSERT_TRUE(v->ParseDDL());
    comments.clear();
    v->Columns().SetDefinition(1, u"c"_s);
    v->GetSQLColComment(comments, 1, false);
    EXPECT_EQ(comments, (QStringList{u"COMMENT ON COLUMN v1.\"say\"\"hi\" IS 'c'"_s, u";"_s}));
}

// --- Splitting the text ---

TEST(ViewDDL, ParseResolvesTablesAndViewsAndRegisters)
{
    ViewTestModel m;
    TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
    TkrViewInstance *other = m.NewView(u"V"_s);
    TkrViewInstance *v = m.NewView(u"MYVIEW"_s);
    v->SetDDL(u"-- reads two objects\r\nSELECT A.X, B.Y YY\r\nFROM T A, V B, NOPE C\r\n"
              u"WHERE A.X = B.X /* joined */\r\nORDER BY 1"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_FALSE(v->DDLOnly());
    // T resolves to an entity and V to another view, while NOPE matches nothing in the model and
    // is kept as text with its alias.
    EXPECT_EQ(FromItems(v), (QStringList{u"@T|A"_s, u"@V|B"_s, u"NOPE|C"_s}));
    EXPECT_TRUE(Registered(t, v));
    EXPECT_TRUE(Registered(other, v));
    EXPECT_EQ(ColumnItems(v), (QStringList{u"|A.X||"_s, u"|B.Y|YY|"_s}));
    // The comment goes together with the blank before it, and each remaining line ends in a line
    // break, even the last, which had none in the source.
    EXPECT_EQ(v->Where(), u"WHERE A.X = B.X\r\nORDER BY 1\r\n"_s);

    // Without a clause keyword the rest is the text's last character.
    v->SetDDL(u"SELECT X FROM T"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_EQ(v->Where(), u"\n"_s);
    // With text before the SELECT it is empty.
    v->SetDDL(u"CREATE VIEW MYVIEW AS\r\nSELECT X FROM T"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_EQ(v->Where(), QString());
    // The new text no longer reads V, so splitting it also has to end the registration made by the
    // first text.
    EXPECT_FALSE(Registered(other, v));
}

TEST(ViewDDL, QuotedNamesAndMultiDatabaseLookups)
{
    {
        ViewTestModel m(dtOracle);
        TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
        t->SetSchema(u"S"_s);
        TkrViewInstance *v = m.NewView(u"V1"_s);
        // Mixes the cases on purpose: a quoted column, a quoted schema and table that exist, and a
        // quoted name that does not.
        v->SetDDL(u"SELECT \"X\" LOW FROM \"S\".\"T\" A, \"NOPE\""_s);
        ASSERT_TRUE(v->ParseDDL());
        // A resolved item drops its quotes because its name now comes from the object. Unresolved
        // text keeps them as typed, and so it can be written back unchanged.
        EXPECT_EQ(FromItems(v), (QStringList{u"@T|A"_s, u"\"NOPE\"|"_s}));
        EXPECT_EQ(ColumnItems(v), QStringList{u"|X|LOW|"_s});
        v->CreateDDL();
        EXPECT_EQ(v->DDL(), u"SELECT\r\nX LOW\r\nFROM T A, \"NOPE\"\r\n\n"_s);
        m.root.DBOption.ShowSchema = true;
        // The schema comes from the table object, not from the "S" typed in the text, so it
        // appears or vanishes with the option alone.
        v->CreateDDL();
        EXPECT_EQ(v->DDL(), u"SELECT\r\nX LOW\r\nFROM S.T A, \"NOPE\"\r\n\n"_s);
    }
    {
        ViewTestModel m(dtSQLServer);
        // Two tables share the physical name T in different databases. The name alone cannot
        // decide between them, so the view's own mapping to DB2 has to pick t2 over t1, although
        // t1 was created first.
        m.root.DBOption.DBMulti = true;
        auto *d1 = new TkrDBMapping(&m.root, m.root.MaxID());
        d1->SetDatabase(u"DB1"_s);
        auto *d2 = new TkrDBMapping(&m.root, m.root.MaxID());
        d2->SetDatabase(u"DB2"_s);
        TkrEntityInstance *t1 = MakeEntity(m.root, u"T"_s);
        t1->SetDBMappingID(d1->ID());
        TkrEntityInstance *t2 = MakeEntity(m.root, u"t2"_s);
        t2->SetPhysicalName(u"T"_s);
        t2->SetDBMappingID(d2->ID());
        TkrViewInstance *v = m.NewView(u"V1"_s);
        v->SetDBMappingID(d2->ID());
        v->SetDDL(u"SELECT X FROM [T]"_s);
        ASSERT_TRUE(v->ParseDDL());
        ASSERT_EQ(v->Tables().Count(), 1);
        EXPECT_EQ(v->Tables().GetTable(0), t2);
    }
}

// A literal or a quoted name keeps its blanks and line ends through the
// comment removal: the table is found by its name and the WHERE text holds
// the literals as written.
TEST(ViewDDL, LiteralsAndQuotedNamesKeepTheirBlanksAndLineEnds)
{
    // The three names hold a line feed with blanks around it, a lone carriage return, and a
    // leading and a double blank. Each would stop matching its table if blanks were folded inside
    // the quotes.
    for (const QString &name : {u"a\n  b "_s, u"a\rb"_s, u" a  b"_s}) {
        SCOPED_TRACE(name.toStdString());
        ViewTestModel m(dtPostgreSQL);
        TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
        t->SetPhysicalName(name);
        TkrViewInstance *v = m.NewView(u"V1"_s);
        // The comment holds a single quote. Read as the start of a literal it would swallow the
        // next line up to the quote before x, so comments have to be recognised before quotes
        // inside them count.
        const QString where = u"WHERE c = 'a  b' -- '\r\n  OR c = 'x\n  y  \r\n  z'"_s;
        v->SetDDL(u"SELECT c\r\n  FROM \""_s + name + u"\"  \r\n  "_s + where + u"  \r\n"_s);
        ASSERT_TRUE(v->ParseDDL());
        ASSERT_EQ(v->Tables().Count(), 1);
        // If the lookup fails the item keeps the name as text, so printing that text shows what
        // the comment removal made of it.
        EXPECT_EQ(v->Tables().GetTable(0), t) << v->Tables().GetSubQuery(0).toStdString();
        // Outside the literals the comment, the indent before OR and the trailing blanks are gone.
        // Inside them the double blank and both kinds of line end are untouched.
        EXPECT_EQ(v->Where(), u"WHERE c = 'a  b'\r\nOR c = 'x\n  y  \r\n  z'\r\n"_s);
    }
}

TEST(ViewDDL, SelfReferenceStaysText)
{
    ViewTestModel m;
    TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    // Guards the setup: the view's two names differ, so the match below can only come from the
    // physical name.
    ASSERT_NE(v->Name(), v->PhysicalName());
    // Named by its physical name in another letter case, then a real table.
    v->SetDDL(u"SELECT X FROM v1 A, T B"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_EQ(FromItems(v), (QStringList{u"v1|A"_s, u"@T|B"_s}));
    // A view registered with itself would be notified of its own deletion as one of its own
    // readers.
    EXPECT_FALSE(Registered(v, v));
    EXPECT_TRUE(Registered(t, v));
    // With a schema set, the qualified form s.V1 also has to be recognised as the view itself,
    // again in another letter case.
    v->SetSchema(u"S"_s);
    v->SetDDL(u"SELECT X FROM s.V1"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_EQ(FromItems(v), QStringList{u"s.V1|"_s});
}

TEST(ViewDDL, ColumnNamesFollowTheirAliases)
{
    ViewTestModel m;
    MakeEntity(m.root, u"T"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    TkrViewColumnList &c = v->Columns();
    // Names and comments exist only in these columns, not in the SQL, so a split has to match old
    // columns to new ones. The aliases Z, Y and W are the keys for that.
    c.Add(u"Code"_s, u"T.A"_s, u"Z"_s, u"the code"_s);
    c.Add(u"Label"_s, u"T.B"_s, u"Y"_s, u"the label"_s);
    c.Add(u"Gone"_s, u"T.C"_s, u"W"_s, u"dropped"_s);

    // Y moves to the front, Z to the back; W is no longer selected.
    v->SetDDL(u"SELECT T.B Y, T.N, T.A Z FROM T"_s);
    ASSERT_TRUE(v->ParseDDL());
    EXPECT_EQ(ColumnItems(v),
              (QStringList{u"Label|T.B|Y|the label"_s, u"Code|T.N||"_s, u"Code|T.A|Z|the code"_s}));

    // Columns without aliases keep their names where they stand.
    ViewTestModel n;
    TkrViewInstance *w = n.NewView(u"W1"_s);
    // All three values are the same and there are no aliases, so position is the only thing left
    // to match the columns by.
    for (const QString &name : {u"N1"_s, u"N2"_s, u"N3"_s})
        w->Columns().Add(name, u"X"_s, QString(), name + u" comment"_s);
    w->SetDDL(u"SELECT A, B, C FROM T"_s);
    ASSERT_TRUE(w->ParseDDL());
    EXPECT_EQ(ColumnItems(w),
              (QStringList{u"N1|A||N1 comment"_s, u"N2|B||N2 comment"_s, u"N3|C||N3 comment"_s}));
}

TEST(ViewDDL, UnsplittableTextMakesTheViewDDLOnly)
{
    // The texts are a SELECT found only inside a comment, one found only inside a literal, a
    // UNION, and an empty text. None can be held as a single list of tables and columns.
    const QList<QString> texts = {
        u"-- SELECT A FROM T\r\nCREATE INDEX X ON T (A)"_s,
        u"UPDATE T SET A = 'SELECT B FROM U'"_s,
        u"SELECT A FROM T UNION SELECT A FROM U"_s,
        QString(),
    };
    for (const QString &text : texts) {
        ViewTestModel m;
        TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
        TkrViewInstance *v = m.NewView(u"V1"_s);
        // Starts from a view that split properly, so there are tables, a registration and a column
        // comment for the failed split to act on.
        v->SetDDL(u"SELECT T.A AA FROM T"_s);
        ASSERT_TRUE(v->ParseDDL());
        v->Columns().SetName(0, u"Name"_s);
        v->Columns().SetDefinition(0, u"Comment"_s);
        ASSERT_TRUE(Registered(t, v));

        v->SetDDL(text);
        EXPECT_FALSE(v->ParseDDL()) << text.toStdString();
        EXPECT_TRUE(v->DDLOnly()) << text.toStdString();
        EXPECT_EQ(v->DDL(), text);
        EXPECT_EQ(v->Tables().Count(), 0);
        EXPECT_FALSE(Registered(t, v));
        // The value is emptied because it belonged to the old text. Name, alias and comment stay,
        // since the user's own entries cannot be read back from the SQL.
        EXPECT_EQ(ColumnItems(v), QStringList{u"Name||AA|Comment"_s}) << text.toStdString();

        // A text that splits again clears the flag.
        v->SetDDL(u"SELECT T.A AA FROM T"_s);
        EXPECT_TRUE(v->ParseDDL());
        EXPECT_FALSE(v->DDLOnly());
    }
}

TEST(ViewDDL, JoinsAreReadButTheTextStaysAuthoritative)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList from;
        QStringList columns;
    };
    // The comma in 'a,b' and those in ON conditions must not be taken for the start of a new FROM
    // item, while the one in front of V2 in the last case must. Join conditions are not kept in
    // the lists, which is why the text stays the only full form.
    const QList<Case> cases = {
        {"join on", u"SELECT T.A, U.B BB FROM T JOIN U ON T.A = U.A WHERE T.A > 1"_s, {u"@T|"_s, u"@U|"_s},
         {u"|T.A||"_s, u"|U.B|BB|"_s}},
        {"outer joins with aliases", u"SELECT X.A FROM T X LEFT OUTER JOIN U AS Y ON (X.A = Y.A AND Y.B = 'a,b')\r\n"
                                     u"INNER JOIN NOPE Z USING (A) ORDER BY 1"_s,
         {u"@T|X"_s, u"@U|Y"_s, u"NOPE|Z"_s}, {u"|X.A||"_s}},
        {"cross join after a list", u"SELECT A FROM T, U CROSS JOIN V2 W"_s, {u"@T|"_s, u"@U|"_s, u"V2|W"_s},
         {u"|A||"_s}},
        {"item after a join", u"SELECT A FROM T JOIN U ON T.A = U.A, V2"_s, {u"@T|"_s, u"@U|"_s, u"V2|"_s},
         {u"|A||"_s}},
    };
    for (const Case &c : cases) {
        ViewTestModel m;
        TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
        TkrEntityInstance *u = MakeEntity(m.root, u"U"_s);
        TkrViewInstance *v = m.NewView(u"V1"_s);
        // A marker value: it must still be there after the split, because a text with joins fills
        // the tables and columns but leaves the WHERE text alone.
        v->SetWhere(u"WHERE OLD"_s);
        v->SetDDL(c.text);
        // False here does not mean that nothing was read. The lists are filled and the tables
        // registered, but the view is DDL only, so its text is not to be rebuilt from the lists.
        EXPECT_FALSE(v->ParseDDL()) << c.name;
        EXPECT_TRUE(v->DDLOnly()) << c.name;
        EXPECT_EQ(v->DDL(), c.text) << c.name;
        EXPECT_EQ(v->Where(), u"WHERE OLD"_s) << c.name;
        EXPECT_EQ(FromItems(v), c.from) << c.name;
        EXPECT_EQ(ColumnItems(v), c.columns) << c.name;
        EXPECT_TRUE(Registered(t, v)) << c.name;
        // Takes the expectation from the case itself: U should be registered exactly when the
        // expected FROM list holds a linked item for it.
        EXPECT_EQ(Registered(u, v), c.from.join(u',').contains(u"@U|"_s)) << c.name;
    }
}

// --- Deleted objects ---

TEST(View, DeletedTableLeavesItsNameAsText)
{
    ViewTestModel m;
    TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
    // Gives the table a physical name unlike its other name T, so the checks show which of the two
    // is left behind as text.
    t->SetPhysicalName(u"T_PHYS"_s);
    TkrEntityInstance *u = MakeEntity(m.root, u"U"_s);
    TkrViewInstance *inner = m.NewView(u"INNER_V"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    v->SetDDL(u"SELECT A.X FROM T_PHYS A, T_PHYS B, U, INNER_V I"_s);
    ASSERT_TRUE(v->ParseDDL());
    ASSERT_EQ(FromItems(v), (QStringList{u"@T_PHYS|A"_s, u"@T_PHYS|B"_s, u"@U|"_s, u"@INNER_V|I"_s}));
    // One self-join item moves to another table first: the other still reads T.
    v->Tables().SetTable(1, u);

    // The view is still registered through item 0 and hears of the deletion. That item turns into
    // the text T_PHYS, while item 1, moved to U just before, keeps its link.
    delete t;
    EXPECT_EQ(FromItems(v), (QStringList{u"T_PHYS|A"_s, u"@U|B"_s, u"@U|"_s, u"@INNER_V|I"_s}));
    delete inner;
    EXPECT_EQ(FromItems(v), (QStringList{u"T_PHYS|A"_s, u"@U|B"_s, u"@U|"_s, u"INNER_V|I"_s}));
    EXPECT_EQ(m.root.Views().Count(), 1);
    v->CreateDDL();
    // The text built afterwards still names the deleted objects, so the view's SQL survives the
    // loss of its links. Alias B stayed with its item and now belongs to U.
    EXPECT_EQ(v->DDL(), u"SELECT\r\nA.X\r\nFROM T_PHYS A, U B, U, INNER_V I\r\n\n"_s);

    // The view going unregisters it from what it still reads.
    delete v;
    // Checks the kind of each entry instead of an empty list, because objects other than views may
    // also watch the table.
    for (TkrModelObject *o : u->NotifyList().Items())
        EXPECT_NE(o->Kind(), okView);
}

// --- ViewTestModel file ---

TEST(ViewXml, RoundTripRestoresListsAndReferences)
{
    ViewTestModel m;
    TkrEntityInstance *t = MakeEntity(m.root, u"T"_s);
    TkrViewInstance *inner = m.NewView(u"IV"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    v->SetName(u"売上ビュー"_s);
    // Quotes and angle brackets have to be escaped on the way out and restored on the way in.
    v->SetDefinition(u"comment \"quoted\" <b>"_s);
    v->SetPreSQL(u"-- before"_s);
    v->SetPostSQL(u"-- after"_s);
    v->SetShowType(stLogical);
    v->SetDDL(u"SELECT T.A AA, I.B FROM T, IV I, (SELECT 1 FROM DUAL) Q WHERE T.A = I.B"_s);
    ASSERT_TRUE(v->ParseDDL());
    v->SetSchema(u"S"_s);
    v->Columns().SetName(0, u"列A"_s);
    v->Columns().SetDefinition(0, u"説明"_s);
    // A stale stored ID is replaced by the object's current one on save.
    v->Tables().SetTableID(0, 999);
    const QString xml = SaveViews(m.root);
    // Saving also corrects the ID held in memory, not just the one in the XML, so SaveViews has to
    // run before this check.
    EXPECT_EQ(v->Tables().GetTableID(0), t->ID());
    EXPECT_TRUE(xml.contains(u"<ENTITY ID=\"%1\" SQL=\"\" ALIAS=\"\"/>"_s.arg(t->ID())));
    // An item without an object is stored with ID 0 and its text in SQL; a linked item is the
    // reverse, with an ID and an empty SQL.
    EXPECT_TRUE(xml.contains(u"<ENTITY ID=\"0\" SQL=\"(SELECT 1 FROM DUAL)\" ALIAS=\"Q\"/>"_s));

    ViewTestModel back;
    LoadViews(back.root, xml);
    ASSERT_EQ(back.root.Views().Count(), 2);
    // Views are saved in model order and loaded in file order, so inner is 0 and v is 1.
    TkrViewInstance *w = back.root.Views()[1];
    EXPECT_EQ(w->ID(), v->ID());
    EXPECT_EQ(w->Name(), v->Name());
    EXPECT_EQ(w->PhysicalName(), u"V1"_s);
    EXPECT_EQ(w->Schema(), u"S"_s);
    EXPECT_EQ(w->Definition(), v->Definition());
    EXPECT_EQ(w->PreSQL(), v->PreSQL());
    EXPECT_EQ(w->PostSQL(), v->PostSQL());
    EXPECT_EQ(w->ShowType(), stLogical);
    EXPECT_EQ(w->DDL(), v->DDL());
    EXPECT_EQ(w->Where(), v->Where());
    EXPECT_FALSE(w->DDLOnly());
    EXPECT_EQ(FromItems(w), FromItems(v));
    EXPECT_EQ(ColumnItems(w), ColumnItems(v));
    EXPECT_TRUE(Registered(back.root.Entities()[0], w));
    EXPECT_TRUE(Registered(back.root.Views()[0], w));
    // Saving the loaded model must give the very same XML, which also covers stored fields that
    // have no check of their own above.
    EXPECT_EQ(SaveViews(back.root), xml);
}

TEST(ViewXml, LoadRules)
{
    // A stored ID that names no table, an object of another class or the
    // view itself stays without object; the DDL-only flag comes back.
    {
        ViewTestModel m;
        // ID 50 exists but belongs to a mapping, ID 60 belongs to nothing, and ID 7 is the view
        // itself. Each fails the lookup for a different reason.
        auto *map = new TkrDBMapping(&m.root, 50);
        Q_UNUSED(map);
        const QString xml =
            u"<MODEL><VIEW ID=\"7\" L-NAME=\"L\" P-NAME=\"P\" DDLONLY=\"1\" SHOWTYPE=\"9\">"
            u"<ENTITY ID=\"50\" SQL=\"\" ALIAS=\"A\"/><ENTITY ID=\"60\" SQL=\"X\" ALIAS=\"\"/><ENTITY ID=\"7\" SQL=\"\" ALIAS=\"ME\"/>"
            u"<OTHER/><COLUMN NAME=\"N\" VALUE=\"V\" ALIAS=\"\" COMMENT=\"C\"/></VIEW></MODEL>"_s;
        LoadViews(m.root, xml);
        TkrViewInstance *v = m.root.Views()[0];
        EXPECT_TRUE(v->DDLOnly());
        // The stored 9 loads as stAll rather than failing the whole load.
        EXPECT_EQ(v->ShowType(), stAll);
        EXPECT_EQ(FromItems(v), (QStringList{u"|A"_s, u"X|"_s, u"|ME"_s}));
        EXPECT_FALSE(Registered(v, v));
        EXPECT_EQ(ColumnItems(v), QStringList{u"N|V||C"_s});
        // The mapping was never linked, so deleting it must leave the first item as it is, with no
        // text put in.
        delete map;
        EXPECT_EQ(FromItems(v), (QStringList{u"|A"_s, u"X|"_s, u"|ME"_s}));
    }
    // A paste negates the IDs.
    {
        ViewTestModel m;
        LoadViews(m.root, u"<MODEL><VIEW ID=\"7\"><ENTITY ID=\"3\"/></VIEW></MODEL>"_s, -1);
        TkrViewInstance *v = m.root.Views()[0];
        EXPECT_EQ(v->ID(), -7);
        // The sign is applied to references as well as to the view's own ID, so pasted items point
        // at objects pasted along with them and not at the originals.
        EXPECT_EQ(v->Tables().GetTableID(0), -3);
    }
    // SQL Server texts that hold the SELECT alone get the CREATE VIEW head.
    struct Case
    {
        TkrDatabaseType type;
        QString sql;
        QString expected;
    };
    // The head is added for SQL Server alone, and only when the text starts with SELECT in
    // capitals; the lower case text is loaded unchanged. The view name in the head comes from
    // P-NAME and the column list from the COLUMN element.
    const QList<Case> cases = {
        {dtSQLServer, u"SELECT A FROM T"_s, u"CREATE VIEW P\r\n    (A)\r\nAS\r\nSELECT A FROM T\r\n"_s},
        {dtSQLServer, u"select A FROM T"_s, u"select A FROM T"_s},
        {dtSQLAzure, u"SELECT A FROM T"_s, u"SELECT A FROM T"_s},
        {dtOracle, u"SELECT A FROM T"_s, u"SELECT A FROM T"_s},
    };
    for (const Case &c : cases) {
        ViewTestModel m(c.type);
        QString xml;
        TkrXmlWriter x(&xml);
        x.writeStartElement(u"MODEL"_s);
        x.writeStartElement(u"VIEW"_s);
        x.writeAttribute(u"ID"_s, u"5"_s);
        x.writeAttribute(u"P-NAME"_s, u"P"_s);
        x.writeAttribute(u"SQL"_s, c.sql);
        x.writeStartElement(u"COLUMN"_s);
        x.writeAttribute(u"VALUE"_s, u"A"_s);
        x.writeEndElement();
        x.writeEndElement();
        x.writeEndElement();
        LoadViews(m.root, xml);
        EXPECT_EQ(m.root.Views()[0]->DDL(), c.expected) << c.sql.toStdString();
    }
    {
        ViewTestModel m;
        // A VIEW element without an ID is refused with an error instead of getting a new ID.
        EXPECT_THROW(LoadViews(m.root, u"<MODEL><VIEW P-NAME=\"P\"/></MODEL>"_s), EkrError);
    }
}

// --- Link figures ---

TEST(ViewLinks, RefreshLinksEveryPageToItsOwnBoxes)
{
    ViewTestModel m;
    Factory factory;
    TkrEntityInstance *a = MakeEntity(m.root, u"A"_s);
    TkrEntityInstance *b = MakeEntity(m.root, u"B"_s);
    TkrViewInstance *v = m.NewView(u"V1"_s);
    // A is read twice and NOPE has no object, so four FROM items lead to just two tables that can
    // be linked.
    v->SetDDL(u"SELECT X FROM A, B, A A2, NOPE"_s);
    ASSERT_TRUE(v->ParseDDL());
    TkrModelView *p1 = mt::Canvas(1);
    TkrModelView *p2 = mt::Canvas(2);
    new Box(a, p1, u"a1"_s);
    new Box(b, p1, u"b1"_s);
    new Box(a, p2, u"a2"_s); // B is not drawn on page 2
    new Box(v, p1, u"v1"_s, true);
    auto *v2 = new Box(v, p2, u"v2"_s, true);

    v->RefreshViewRelation(nullptr);
    // One link is made per table and page, however often the table is read, and each starts at the
    // view's box on the same page. Page 2 has no box for B and so gets no link to it.
    EXPECT_EQ(LinkItems(v), (QStringList{u"v1->a1"_s, u"v1->b1"_s, u"v2->a2"_s}));
    // The lookup goes by the child end of a link. A view's own box is the parent end, so it finds
    // nothing.
    EXPECT_EQ(v->FindLineObject(v2), nullptr);
    ASSERT_NE(v->FindLineObject(m.root.Entities()[1]->FindDrawObject(p1)), nullptr);

    // One page only: the other page's links stay, this page's are recreated.
    v->Tables().Delete(0);
    // The first delete shifts the list to B, A A2, NOPE, so index 1 is now the second use of A.
    // Afterwards the view reads B and NOPE.
    v->Tables().Delete(1);
    v->RefreshViewRelation(v2);
    // Page 2 loses its link to a2 and gains none, as B is not drawn there. Page 1 was not
    // refreshed and still shows the link to a1, though A is no longer read.
    EXPECT_EQ(LinkItems(v), (QStringList{u"v1->a1"_s, u"v1->b1"_s}));
    v->ClearLineObject(p1);
    EXPECT_TRUE(v->LineObjects().isEmpty());

    v->RefreshViewRelation(nullptr);
    // The full refresh works from the current table list, so the link to A does not return.
    EXPECT_EQ(LinkItems(v), QStringList{u"v1->b1"_s});
    // The view frees its links when it goes.
    delete v;
    EXPECT_EQ(m.root.Views().Count(), 0);
}
