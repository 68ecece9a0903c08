// Edit commands of a page on the document: copy and paste within and
// between models, attribute rows, deletion on a sub-model, select all, and
// the restore from the delete backup.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/krenv.h"
#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagramtestutil.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "platform/abort.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own copy of a fixture document, loaded into `src`, with `main` pointing at
// its main page. `other` is a second, separate model that serves as the target when a paste
// crosses models. The helpers look figures and entities up afresh by name, which matters because
// pastes and deletions change what the lists hold.
class PageEditTest : public krtest::DiagramOptionsTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first so that the option values written below are applied on top of
        // whatever it prepares.
        krtest::DiagramOptionsTest::SetUp();
        // This global is saved before any document is loaded, and TearDown puts it back. Otherwise
        // a value set inside a test, such as the 7 used for the refused pastes, would leak into
        // the next test.
        savedVersion = gDocVersion;
        gOption.TempFolder = dir.path() + u"/temp/"_s;
        gOption.DelBackMode = true;
        const QString path = dir.filePath(u"pages.zev"_s);
        QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/diagram_pages.zev"_s, path);
        // QFile::copy carries the source's permissions over, so a read-only fixture would give a
        // read-only copy. Owner write access is granted explicitly.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        src.LoadFromFile(path);
        main = src.MainModel();
        other.SetModified(false);
    }
    void TearDown() override
    {
        gDocVersion = savedVersion;
        krtest::DiagramOptionsTest::TearDown();
    }

    TkrEntity *BoxOf(TkrModelView *page, const QString &name)
    {
        return page->Entities().FindLName(name);
    }
    // Compares the logical name exactly and returns the first match, or null when there is none.
    // Tests rely on the null to show that an entity has left the model, not just a page.
    TkrEntityInstance *EntityOf(TkrModel &doc, const QString &name)
    {
        for (TkrEntityInstance *e : doc.Instance()->Entities())
            if (e->Name() == name)
                return e;
        return nullptr;
    }
    // Direction counts: `p` must be the parent end and `c` the child end. The cast skips lines on
    // the page that are not relationships.
    TkrRelation *LineBetween(TkrModelView *page, TkrEntity *p, TkrEntity *c)
    {
        for (TkrLineObject *l : page->LItems())
            if (auto *r = dynamic_cast<TkrRelation *>(l); r && l->ParentItem() == p && l->ChildItem() == c)
                return r;
        return nullptr;
    }
    // Builds a page bound to `doc`. The tests use the returned pointer without ever deleting it.
    TkrModelView *NewPage(TkrModel &doc, const QString &caption)
    {
        auto *page = new TkrModelView(&doc);
        page->SetCaption(caption);
        return page;
    }

    // Declared ahead of the models, so it is destroyed after them and the folder still exists
    // while they are torn down.
    QTemporaryDir dir;
    double savedVersion = 0;
    TkrModel src;
    TkrModel other;
    // Borrowed from `src`, and valid only as long as that model is.
    TkrModelView *main = nullptr;
};

TEST_F(PageEditTest, CopyAndPasteOneEntityInItsPage)
{
    TkrEntity *box = BoxOf(main, u"商品"_s);
    ASSERT_NE(box, nullptr);
    // The three rules set up the name clash checked at the end. CK_PRICE1 is already used on
    // another entity in lower case, so the copy of CK_PRICE has to move on to 2, while CK_NAME
    // finds 1 free.
    box->Instance()->Rules().Add(u"CK_PRICE"_s, u"PRICE > 0"_s, false);
    box->Instance()->Rules().Add(u"CK_NAME"_s, u"NAME <> ''"_s, false);
    BoxOf(main, u"顧客"_s)->Instance()->Rules().Add(u"ck_price1"_s, u"1 = 1"_s, false);
    // Highest ID in use before the paste. Everything pasted must lie above it, which proves that
    // the copy got fresh IDs instead of reusing those in the text.
    const qint64 maxBefore = src.Instance()->CurrentMaxID();
    const int entities = int(src.Instance()->Entities().Count());
    main->SetSelectItem(box);
    const QString text = main->CopyToText();
    // An empty list of notes means that no reference in the text was left unresolved.
    EXPECT_TRUE(main->PasteFromText(text).isEmpty());

    ASSERT_EQ(src.Instance()->Entities().Count(), entities + 1);
    // The copy is appended, so the old count is its index.
    TkrEntityInstance *copy = src.Instance()->Entities().GetItem(entities);
    EXPECT_EQ(copy->Name(), u"商品1"_s);
    EXPECT_NE(copy->PhysicalName(), u"PRODUCT"_s);
    EXPECT_GT(copy->ID(), maxBefore);
    for (TkrAttribute *a : copy->Attributes())
        EXPECT_GT(a->ID(), maxBefore) << a->Name().toStdString();
    ASSERT_EQ(main->Selection().Count(), 1);
    auto *pasted = dynamic_cast<TkrEntity *>(main->SelectItem());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Instance(), copy);
    // The pasted box is shifted by 16 both ways, so it does not cover the original exactly.
    EXPECT_EQ(pasted->OrgLeft(), box->OrgLeft() + 16);
    EXPECT_EQ(pasted->OrgTop(), box->OrgTop() + 16);
    EXPECT_TRUE(src.Modified());
    // The copy's key and rules take names of their own.
    ASSERT_NE(copy->PrimaryKey(), nullptr);
    EXPECT_EQ(copy->PrimaryKey()->PhysicalName(), gOption.PKeyValue + copy->PhysicalName());
    ASSERT_EQ(copy->Rules().Count(), 2);
    EXPECT_EQ(copy->Rules().GetName(0), u"CK_PRICE2"_s) << "CK_PRICE1 is taken, in any case";
    EXPECT_EQ(copy->Rules().GetName(1), u"CK_NAME1"_s);
}

TEST_F(PageEditTest, PasteIntoAnotherModelResolvesDefinitionsByName)
{
    TkrModelInstance &s = *src.Instance();
    auto *money = new TkrDomain(&s, s.MaxID());
    money->SetName(u"金額"_s);
    auto *codes = new TkrCodeDefine(&s, s.MaxID());
    codes->SetName(u"状態コード"_s);
    TkrEntityInstance *orders = EntityOf(src, u"注文"_s);
    ASSERT_GE(orders->Attributes().Count(), 2);
    // Two references with different fates: the target model will have a domain of this name but no
    // such code definition.
    orders->Attributes().GetItem(0)->SetDomain(money);
    orders->Attributes().GetItem(1)->SetCodeDefine(codes);

    TkrModelView *target = NewPage(other, u"メインモデル"_s);
    TkrModelInstance &t = *other.Instance();
    // The target has the namesake under another ID, and an unrelated domain
    // under the source's ID.
    while (t.CurrentMaxID() < money->ID() + 5)
        t.MaxID();
    // A paste that matched by ID would pick this domain, so the check on `namesake` tells the two
    // ways of matching apart.
    auto *unrelated = new TkrDomain(&t, money->ID());
    unrelated->SetName(u"区分"_s);
    auto *namesake = new TkrDomain(&t, t.MaxID());
    namesake->SetName(u"金額"_s);

    TkrEntity *po = BoxOf(main, u"注文"_s);
    TkrEntity *pi = BoxOf(main, u"注文明細"_s);
    TkrRelation *line = LineBetween(main, po, pi);
    ASSERT_NE(line, nullptr);
    // Both end boxes are selected along with the line, so the relationship can be rebuilt between
    // the pasted entities.
    main->SetSelectItem(po);
    main->Selection().Add(pi);
    main->Selection().Add(line);
    const QStringList notes = target->PasteFromText(main->CopyToText());

    // Only the missing code definition is reported. The domain was found by name and needs no
    // note.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(u"状態コード"_s));
    TkrEntityInstance *o2 = EntityOf(other, u"注文"_s);
    TkrEntityInstance *i2 = EntityOf(other, u"注文明細"_s);
    ASSERT_NE(o2, nullptr);
    ASSERT_NE(i2, nullptr);
    EXPECT_EQ(o2->Attributes().GetItem(0)->Domain(), namesake);
    EXPECT_EQ(o2->Attributes().GetItem(1)->CodeDefine(), nullptr);
    ASSERT_EQ(t.Relations().Count(), 1);
    TkrRelationInstance *r = t.Relations().GetItem(0);
    EXPECT_EQ(r->ParentEntity(), o2);
    EXPECT_EQ(r->ChildEntity(), i2);
    int fks = 0;
    for (TkrAttribute *a : i2->Attributes())
        fks += a->FKItems().Count() > 0 ? 1 : 0;
    EXPECT_GT(fks, 0) << "the child keeps its foreign-key columns";
    EXPECT_EQ(target->LItems().size(), 1);
    // Two boxes and their line end up selected on the target page.
    EXPECT_EQ(target->Selection().Count(), 3);
    EXPECT_EQ(o2->Name(), u"注文"_s) << "no clash in the other model: the name stays";
}

TEST_F(PageEditTest, AFailedPasteLeavesTheModelAsItWas)
{
    // Comparing the whole serialized document catches any leftover of a failed paste, not just a
    // stray entity.
    const QByteArray before = src.DocumentBytes();
    const qint64 maxBefore = src.Instance()->CurrentMaxID();
    // The first entity is complete and the second has no ID, so the paste fails after valid
    // content has already come past. That makes the checks below a test of rolling back, including
    // the ID counter.
    const QString text = u"<ERD ERD-VERSION=\"20\">"
                         "<ENTITY ID=\"5\" L-NAME=\"新\" P-NAME=\"NEW1\"/>"
                         "<ENTITY L-NAME=\"壊れた\" P-NAME=\"BROKEN\"/>"
                         "<MODELVIEW><ENTITY ID=\"5\" LEFT=\"0\" TOP=\"0\" RIGHT=\"100\" BOTTOM=\"50\"/></MODELVIEW>"
                         "</ERD>"_s;
    try {
        main->PasteFromText(text);
        ADD_FAILURE() << "pasted";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"内部エラーが発生しました。"_s);
    }
    EXPECT_EQ(src.Instance()->CurrentMaxID(), maxBefore);
    EXPECT_EQ(src.DocumentBytes(), before);

    struct Case
    {
        const char *what;
        QString text;
        // Left empty where only the throw matters and the message is not checked.
        QString error;
    } refused[] = {
        {"newer version", u"<ERD ERD-VERSION=\"21\"><ENTITY ID=\"5\" L-NAME=\"x\"/></ERD>"_s,
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"no version", u"<ERD><ENTITY ID=\"5\" L-NAME=\"x\"/></ERD>"_s,
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"not XML", u"顧客\t注文"_s, QString()},
    };
    for (const Case &c : refused) {
        // A marker that differs from the 20 and 21 in the texts. A refused paste must leave it in
        // place even though the text carries its own version.
        gDocVersion = 7;
        EXPECT_THROW(main->PasteFromText(c.text), EkrError) << c.what;
        // EXPECT_THROW does not expose the exception, so the paste is repeated to read its
        // message.
        try {
            main->PasteFromText(c.text);
        } catch (const EkrError &e) {
            if (!c.error.isEmpty())
                EXPECT_EQ(e.message(), c.error) << c.what;
        }
        EXPECT_EQ(gDocVersion, 7) << c.what;
        EXPECT_EQ(src.DocumentBytes(), before) << c.what;
    }
}

TEST_F(PageEditTest, ARelationshipLineAlonePastesNothing)
{
    TkrEntity *po = BoxOf(main, u"注文"_s);
    TkrEntity *pi = BoxOf(main, u"注文明細"_s);
    // With the line alone selected, neither end entity is there to attach it to. The paste must
    // drop it quietly instead of throwing.
    main->SetSelectItem(LineBetween(main, po, pi));
    const QString text = main->CopyToText();
    TkrModelView *target = NewPage(other, u"メインモデル"_s);
    EXPECT_NO_THROW(target->PasteFromText(text));
    EXPECT_EQ(other.Instance()->Relations().Count(), 0);
    EXPECT_TRUE(target->LItems().isEmpty());
}

TEST_F(PageEditTest, AttributeRowsPasteIntoAnotherEntity)
{
    TkrEntity *from = BoxOf(main, u"商品"_s);
    TkrEntity *to = BoxOf(main, u"顧客"_s);
    TkrEntityInstance *e = to->Instance();
    const qsizetype count = e->Attributes().Count();
    main->SetSelectItem(from);
    // With rows marked inside the selected box, the copy takes those rows and not the whole
    // entity.
    main->SelectAttrs() = {0, 1};
    const QString n0 = from->Instance()->Attributes().GetItem(0)->Name();
    const QString text = main->CopyToText();
    // Rows go into whichever entity is selected at the time of the paste, so the target has to be
    // selected first.
    main->SetSelectItem(to);
    main->PasteFromText(text);
    ASSERT_EQ(e->Attributes().Count(), count + 2);
    EXPECT_EQ(e->Attributes().GetItem(count)->Name(), n0);
    // The same rows again: their names are taken now.
    main->PasteFromText(text);
    ASSERT_EQ(e->Attributes().Count(), count + 4);
    // The first paste filled `count` and `count + 1`, so the second starts at `count + 2`, where
    // the taken name gets a 1 appended.
    EXPECT_EQ(e->Attributes().GetItem(count + 2)->Name(), n0 + u"1"_s);
    EXPECT_EQ(main->SelectItem(), to);
}

TEST_F(PageEditTest, PasteOnASubModelAlsoPlacesTheBoxOnTheMainPage)
{
    TkrModelView *sub = src.ModelView(1);
    TkrEntity *box = BoxOf(main, u"商品"_s);
    main->SetSelectItem(box);
    const QString text = main->CopyToText();
    const qsizetype mainBoxes = main->Entities().Count();
    sub->PasteFromText(text);
    TkrEntityInstance *copy = EntityOf(src, u"商品1"_s);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->FindDrawObject(sub), nullptr);
    EXPECT_NE(copy->FindDrawObject(main), nullptr);
    // Exactly one box is added to the main page, although the paste was made on the sub-model.
    EXPECT_EQ(main->Entities().Count(), mainBoxes + 1);
}

TEST_F(PageEditTest, DeleteOnASubModelWithAndWithoutAllModels)
{
    TkrModelView *sub = src.ModelView(1);
    ASSERT_FALSE(sub->Entities().IsEmpty());
    TkrEntity *onSub = sub->Entities().GetItem(0);
    TkrEntityInstance *e = onSub->Instance();
    const QString name = e->Name();
    sub->SetSelectItem(onSub);
    // False removes just this page's box. The entity and its box on the main page survive, which
    // is why `e` may still be used afterwards.
    sub->DeleteSelection(false);
    EXPECT_EQ(e->FindDrawObject(sub), nullptr);
    EXPECT_NE(EntityOf(src, name), nullptr) << "the entity stays";
    EXPECT_NE(e->FindDrawObject(main), nullptr);

    ASSERT_FALSE(sub->Entities().IsEmpty());
    TkrEntity *next = sub->Entities().GetItem(0);
    // The name is copied out beforehand, because deleting with true takes the entity itself away
    // and `next` must not be touched after that.
    const QString gone = next->Instance()->Name();
    sub->SetSelectItem(next);
    sub->DeleteSelection(true);
    EXPECT_EQ(EntityOf(src, gone), nullptr);
    EXPECT_EQ(BoxOf(main, gone), nullptr);
    EXPECT_TRUE(sub->Selection().IsEmpty());
}

TEST_F(PageEditTest, DeletingRowsKeepsForeignKeyRows)
{
    TkrEntity *box = BoxOf(main, u"注文明細"_s);
    TkrEntityInstance *e = box->Instance();
    QList<int> rows;
    int fk = -1, plain = -1;
    for (int i = 0; i < e->Attributes().Count(); ++i) {
        const bool isFk = e->Attributes().GetItem(i)->FKItems().Count() > 0;
        // Remembers the first row of each kind; -1 means that none was found, and the assertions
        // below stop the test in that case.
        if (isFk && fk < 0)
            fk = i;
        if (!isFk && plain < 0)
            plain = i;
    }
    ASSERT_GE(fk, 0);
    ASSERT_GE(plain, 0);
    // Held by pointer because row indexes shift once the plain row is gone.
    TkrAttribute *fkRow = e->Attributes().GetItem(fk);
    const qsizetype count = e->Attributes().Count();
    main->SetSelectItem(box);
    main->SelectAttrs() = {fk, plain};
    main->DeleteSelection(true);
    // Two rows were selected but only one goes: the foreign-key row is skipped and the rest of the
    // deletion still happens.
    EXPECT_EQ(e->Attributes().Count(), count - 1);
    EXPECT_TRUE(e->Attributes().Contains(fkRow));
    EXPECT_TRUE(main->SelectAttrs().isEmpty());
}

TEST_F(PageEditTest, SelectAll)
{
    main->SelectAll();
    qsizetype visible = 0;
    for (TkrDrawObject *f : main->RItems())
        visible += f->Visible() ? 1 : 0;
    for (TkrDrawObject *f : main->LItems())
        visible += f->Visible() ? 1 : 0;
    // Figures already counted through RItems or LItems are left out here, so each visible figure
    // counts once.
    for (TkrDrawObject *f : main->Shapes())
        visible += f->Visible() && !main->RItems().contains(static_cast<TkrRectObject *>(f)) &&
                           !main->LItems().contains(static_cast<TkrLineObject *>(f))
                       ? 1
                       : 0;
    EXPECT_EQ(main->Selection().Count(), visible);
    EXPECT_EQ(main->State(), msMultiSelect);

    // One figure on the page is selected even when hidden.
    TkrModelView *page = NewPage(other, u"メインモデル"_s);
    TkrRectObject *only = page->CreateEntityAt(40, 40);
    // Creating an entity selects it, so the selection is cleared to make sure that SelectAll is
    // what selects it again.
    page->SetSelectItem(nullptr);
    only->SetVisible(false);
    page->SelectAll();
    EXPECT_EQ(page->SelectItem(), only);
    // A single selected figure gives the normal state, not the multi-select one.
    EXPECT_EQ(page->State(), msNormal);
}

TEST_F(PageEditTest, RestoreFromTheDeleteBackup)
{
    TkrEntity *box = BoxOf(main, u"商品"_s);
    const QString backup = src.DelFileName();
    // The backup must be written before the deletion, since it has to contain the entity that is
    // about to go.
    src.SaveToDelFile(backup);
    main->SetSelectItem(box);
    main->DeleteSelection(true);
    ASSERT_EQ(EntityOf(src, u"商品"_s), nullptr);

    ModelCounter().FlgDelBK = true;
    TkrModel restored;
    restored.LoadFromDelFile(backup);
    EXPECT_EQ(restored.ModelID(), src.ModelID());
    EXPECT_NE(EntityOf(restored, u"商品"_s), nullptr);
    EXPECT_NE(BoxOf(restored.MainModel(), u"商品"_s), nullptr);
}

TEST_F(PageEditTest, CreatingAnEntityOnASubModelAddsItToTheMainPage)
{
    TkrModelView *sub = src.ModelView(1);
    const qsizetype mainBoxes = main->Entities().Count();
    TkrRectObject *box = sub->CreateEntityAt(2000, 1000);
    EXPECT_EQ(sub->SelectItem(), box);
    EXPECT_EQ(main->Entities().Count(), mainBoxes + 1);
    // Creating an entity leaves nothing to undo on the page.
    EXPECT_FALSE(sub->CanUndo());
}

TEST_F(PageEditTest, ConnectingEntitiesChecksIdentifyingCycles)
{
    TkrEntity *orders = BoxOf(main, u"注文"_s);
    TkrEntity *items = BoxOf(main, u"注文明細"_s);
    const qsizetype relations = src.Instance()->Relations().Count();
    struct Case
    {
        const char *what;
        TkrEntity *from, *to;
        TkrModelViewMode mode;
        bool refused;
    } cases[] = {
        {"identifying to itself", orders, orders, mmRelationIdent, true},
        {"identifying back from a descendant", items, orders, mmRelationIdent, true},
        {"subtype back from a descendant", items, orders, mmSubType, true},
        {"non-identifying to itself", orders, orders, mmRelationNonIdent, false},
        {"many-to-many back", items, orders, mmRelationMtoM, false},
    };
    qsizetype made = 0;
    for (const Case &c : cases) {
        // A fresh recorder for each case, so `seen` holds only the boxes raised by that one
        // connection.
        krtest::MsgBoxRecorder boxes;
        TkrDrawObject *f = main->ConnectFigures(c.from, c.to, c.mode);
        EXPECT_EQ(f == nullptr, c.refused) << c.what;
        ASSERT_EQ(boxes.seen.size(), c.refused ? 1 : 0) << c.what;
        if (c.refused) {
            EXPECT_EQ(boxes.seen[0].text, u"依存型リレーションシップの参照が循環しています。"_s);
        } else {
            ++made;
            EXPECT_EQ(main->SelectItem(), f) << c.what;
            EXPECT_FALSE(main->CanUndo()) << c.what;
        }
        // A refusal must leave no half-made relationship behind. The total stays at the starting
        // count through the three refused cases, then rises to one and two above it.
        EXPECT_EQ(src.Instance()->Relations().Count(), relations + made) << c.what;
    }
}

TEST_F(PageEditTest, ARelationshipDrawnOnASubModelAppearsOnEveryPageShowingBoth)
{
    TkrModelView *sub = src.ModelView(1);
    TkrEntity *a = sub->Entities().GetItem(0);
    TkrEntity *b = sub->Entities().GetItem(1);
    auto *line = dynamic_cast<TkrRelation *>(sub->ConnectFigures(a, b, mmRelationNonIdent));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Instance()->RelationType(), rtNonIdentifying);
    // The line was drawn on the sub-model, yet the same relationship also gets a line on the main
    // page, where both entities have boxes.
    EXPECT_NE(line->Instance()->FindDrawObject(main), nullptr);
}

TEST_F(PageEditTest, ShapesAndLinesFromADrag)
{
    TkrModelView *page = NewPage(other, u"メインモデル"_s);
    // A drag of 1 by 2 is too small for a shape, so the result grows to 24 by 24 from the starting
    // point: 100 + 24 = 124 on both axes.
    auto *shape = dynamic_cast<TkrShape *>(page->CreateShapeFromDrag(mmShapeEllipse, {100, 100}, {101, 102}));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ShapeType(), stEllipse);
    EXPECT_EQ(shape->BoundsRect(), (TRect{100, 100, 124, 124}));
    EXPECT_EQ(page->SelectItem(), shape);

    // A click without movement still gives a usable line, stretched to 6 horizontally: x runs from
    // 50 to 56 and y stays at 60.
    auto *line = dynamic_cast<TkrShapeLine *>(page->CreateShapeFromDrag(mmShapeLine, {50, 60}, {50, 60}));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Line().OrgPoints(), (TPointList{{50, 60}, {56, 60}}));

    TkrRectObject *a = page->CreateEntityAt(300, 300);
    auto *c = dynamic_cast<TkrShapeConnect *>(page->ConnectFigures(shape, a, mmShapeConnect));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->EndConnectStyle(), lcArrow2);
    EXPECT_EQ(page->SelectItem(), c);
}

TEST_F(PageEditTest, TheDocumentHearsOfFiguresComingAndGoing)
{
    TkrModelView *page = NewPage(other, u"メインモデル"_s);
    QList<TkrDrawObject *> created, destroyed;
    other.OnChildCreate = [&](TkrModelView *v, TkrDrawObject *f) {
        EXPECT_EQ(v, page);
        created.append(f);
    };
    other.OnChildDestroy = [&](TkrModelView *, TkrDrawObject *f) { destroyed.append(f); };
    TkrRectObject *a = page->CreateEntityAt(0, 0);
    TkrRectObject *b = page->CreateEntityAt(400, 0);
    TkrDrawObject *r = page->ConnectFigures(a, b, mmRelationNonIdent);
    // Creations are reported once each and in the order they were made, the connecting line
    // included.
    EXPECT_EQ(created, (QList<TkrDrawObject *>{a, b, r}));
    page->SetSelectItem(b);
    page->DeleteSelection(true);
    EXPECT_EQ(destroyed.size(), 2) << "the box and its line";
    // The destroyed figures are compared by address only and must not be dereferenced here.
    EXPECT_TRUE(destroyed.contains(b));
    EXPECT_TRUE(destroyed.contains(r));
}

} // namespace

