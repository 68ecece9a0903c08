// The key, relationship and subtype editors as a designer opens them: from a
// double click on the diagram, from the object tree and from the entity
// editor's pages; and how each renders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "app/apptestutil.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "diagram/basestyle.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "editors/fentity.h"
#include "editors/findex.h"
#include "editors/frelation.h"
#include "editors/fsubtype.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture for tests that drive modal editors through their static OnShown hooks. A test calls Load
// first, since w, root and page are null until then, sets the hook of the editor it expects, and
// opens that editor. The hook works the widgets by object name and closes the editor before the
// opening call returns, so the model is checked afterwards in straight line code.
class KeyEditorScenario : public krtest::MainWindowFixture
{
protected:
    // Returns void because gtest's fatal assertions compile only in void functions. Pick is void
    // for the same reason.
    void Load()
    {
        w = main->LoadFile(Copy(u"sales.zev"_s, u"keys.zev"_s));
        ASSERT_TRUE(w);
        root = w->Model()->Instance();
        page = w->Model()->MainModel();
    }
    // Linear search by exact physical name, giving the first match. Null means no relationship
    // carries the name, which the delete test uses to prove that one is gone.
    TkrRelationInstance *Relation(const QString &name) const
    {
        for (TkrRelationInstance *r : root->Relations())
            if (r->PhysicalName() == name)
                return r;
        return nullptr;
    }
    // A test that failed halfway must not leave a modal editor open.
    template <class F> static std::function<void(F *)> Guarded(std::function<void(F *)> body)
    {
        // The body is captured by copy, so the hook stays valid after the std::function passed in
        // is gone. A fatal assertion in the body returns from the body alone, so the visibility
        // check below still runs.
        return [body](F *f) {
            body(f);
            if (f->isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                f->hide();
            }
        };
    }
    // Runs the tree's 開く on the node as Enter does.
    void OpenNode(TkrObjectNode *n, const char *item = "mnuTreeOpen")
    {
        // The key press carries no node, so the node has to be the current one before Enter is
        // sent. Commands other than the default skip the keyboard and pass their name and the node
        // to TreeCommand.
        w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(n));
        if (QLatin1String(item) == "mnuTreeOpen")
            QTest::keyClick(w->TreeView(), Qt::Key_Return);
        else
            TfrmERD::TreeCommand(w, QLatin1String(item), n);
    }
    static void Pick(QListWidget *list, const QString &name)
    {
        // Exactly one hit is required: none would make hits[0] invalid, and two would leave it
        // open which column the test moves.
        const QList<QListWidgetItem *> hits = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << name.toStdString();
        // Earlier selections are dropped first, so that an add command after this takes the one
        // named column and the count checks hold.
        list->clearSelection();
        hits[0]->setSelected(true);
    }

    // These three are filled by Load and describe the same document: its window, the model
    // instance that is searched for entities and relationships, and the main model's view, on
    // which draw objects are looked up.
    TfrmERD *w = nullptr;
    TkrModelInstance *root = nullptr;
    TkrModelView *page = nullptr;
};

TEST_F(KeyEditorScenario, DoubleClickARelationshipAndChangeItsActions)
{
    Load();
    TkrRelationInstance *rel = Relation(u"FK_ORDERS_CUSTOMER"_s);
    ASSERT_TRUE(rel);
    // The double click is delivered with a draw object, not with the relationship, so the line
    // that stands for it on this page is looked up. The cast gives null if the object is of
    // another class.
    auto *line = dynamic_cast<TkrRelation *>(rel->FindDrawObject(page));
    ASSERT_TRUE(line);
    // Another relationship without a name: a register names it, a look does not.
    TkrRelationInstance *unnamed = Relation(u"FK_ITEM_PRODUCT"_s);
    unnamed->SetPhysicalName(QString());
    // Clearing the name above is itself an edit by the test. The flag is reset here so that a
    // later Modified() can only come from the editor.
    w->Model()->SetModified(false);

    bool shown = false;
    // The hook is static and its lambda refers to locals of this test, so it must be set back to
    // nullptr before the test returns.
    TfrmRelation::OnShown = Guarded<TfrmRelation>([&](TfrmRelation *f) {
        shown = true;
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtParentEntity"_s)->text(), u"顧客"_s);
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtVerbPtoC"_s)->text(), u"注文する"_s);
        EXPECT_FALSE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    w->ModelChildDblClick(page, line);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(w->Model()->Modified()) << "looking at a relationship changes nothing";
    EXPECT_TRUE(unnamed->PhysicalName().isEmpty());

    // Reset so that the second opening has to prove itself. Otherwise the true from the first one
    // would satisfy the assertion below.
    shown = false;
    TfrmRelation::OnShown = Guarded<TfrmRelation>([&](TfrmRelation *f) {
        shown = true;
        auto *del = f->findChild<QComboBox *>(u"cmbParentDelete"_s);
        auto *upd = f->findChild<QComboBox *>(u"cmbChildUpdate"_s);
        del->setFocus();
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is emitted by hand. The enum value serves as the row number, so the rows
        // of the combo boxes must keep the order of the enum.
        del->setCurrentIndex(raCascade);
        Q_EMIT del->activated(raCascade);
        upd->setCurrentIndex(raRestrict);
        Q_EMIT upd->activated(raRestrict);
        ASSERT_TRUE(f->Changed());
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, line);
    TfrmRelation::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(rel->ParentDelete(), raCascade);
    EXPECT_EQ(rel->ChildUpdate(), raRestrict);
    EXPECT_TRUE(w->Model()->Modified());
    EXPECT_FALSE(unnamed->PhysicalName().isEmpty()) << "named after the register";
    // The new action has to reach the generated SQL as well as the model. The lines are joined
    // because the clause may stand on any of them.
    QStringList ddl;
    rel->GetSQLCreate(ddl);
    EXPECT_TRUE(ddl.join(u'\n').contains(u"ON DELETE CASCADE"_s)) << ddl.join(u'\n').toStdString();
}

TEST_F(KeyEditorScenario, ClosingTheSubtypeEditorMarksNothing)
{
    Load();
    ASSERT_EQ(root->SubTypes().Count(), 1);
    TkrSubTypeInstance *sub = root->SubTypes().GetItem(0);
    auto *junction = dynamic_cast<TkrSubType *>(sub->FindDrawObject(page));
    ASSERT_TRUE(junction);
    w->Model()->SetModified(false);
    TfrmSubType::OnShown = Guarded<TfrmSubType>([&](TfrmSubType *f) {
        EXPECT_EQ(f->findChild<QListWidget *>(u"lstChildEntity"_s)->count(), 2);
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    w->ModelChildDblClick(page, junction);
    EXPECT_FALSE(w->Model()->Modified());

    // Cleared discriminator, incomplete, both members follow the scope.
    TfrmSubType::OnShown = Guarded<TfrmSubType>([&](TfrmSubType *f) {
        auto *column = f->findChild<QComboBox *>(u"cmbColumn"_s);
        // Row 0 is the empty choice: after the register SubTypeAttribute() is null. As in the
        // relationship test, activated has to be emitted by hand.
        column->setCurrentIndex(0);
        Q_EMIT column->activated(0);
        // click() emits the signals of a user's click, which setChecked alone would not do in
        // full. This button ends as rtSubTypeN, and the scope button on the next line as
        // stLogical.
        f->findChild<QRadioButton *>(u"rdoSubTypeType1"_s)->click();
        f->findChild<QRadioButton *>(u"rdoShowType1"_s)->click();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, junction);
    TfrmSubType::OnShown = nullptr;
    EXPECT_EQ(sub->SubTypeAttribute(), nullptr);
    EXPECT_EQ(sub->SubTypeType(), rtSubTypeN);
    // The scope is set once in the editor but kept on the relationships, so each member of the
    // subtype is checked.
    for (TkrRelationInstance *r : sub->Relations())
        EXPECT_EQ(r->ShowType(), stLogical);
    EXPECT_TRUE(w->Model()->Modified());
}

TEST_F(KeyEditorScenario, TreeOpensTheKeyEditorAndAddsAnIndex)
{
    // Set before Load, so that the option is already in force when the document and its tree come
    // up.
    gOption.ShowAttr = true; // the tree lists attributes and indexes
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders);
    TkrIndex *dateIndex = nullptr;
    for (TkrIndex *x : orders->Indexes())
        if (x->PhysicalName() == u"IX_ORDERS_DATE")
            dateIndex = x;
    ASSERT_TRUE(dateIndex);
    // An object can have more than one node, hence a list. The first one is enough here, both to
    // open the index and to reach its folder.
    const QList<TkrObjectNode *> nodes = w->Tree()->NodesOf(dateIndex);
    ASSERT_FALSE(nodes.isEmpty());

    bool shown = false;
    TfrmIndex::OnShown = Guarded<TfrmIndex>([&](TfrmIndex *f) {
        shown = true;
        EXPECT_EQ(f->Index(), dateIndex);
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtPhysicalName"_s)->text(), u"IX_ORDERS_DATE"_s);
        EXPECT_TRUE(f->findChild<QRadioButton *>(u"rdoIndexType3"_s)->isChecked());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    OpenNode(nodes.first());
    ASSERT_TRUE(shown);

    // 新規作成 on the index folder: a new index of the entity, named for it.
    TkrObjectNode *folder = nodes.first()->Parent;
    // The new command depends on the kind of node it runs on, so the test stops here if the parent
    // of an index node is anything but the index folder.
    ASSERT_EQ(folder->Kind, tkIndexFolder);
    // The count also serves as the position of the index to come: with 2 indexes before, the new
    // one is GetItem(2) in a list of 3.
    const qsizetype before = orders->Indexes().Count();
    shown = false;
    TfrmIndex::OnShown = Guarded<TfrmIndex>([&](TfrmIndex *f) {
        shown = true;
        // A null Index() marks an editor that has not registered its index yet.
        EXPECT_EQ(f->Index(), nullptr);
        // No column yet: refused with the Part's message, nothing made.
        krtest::MsgBoxScript refusal;
        f->findChild<QRadioButton *>(u"rdoIndexType3"_s)->click();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        // The whole list is compared, so a second message would fail the test as well as a missing
        // one.
        EXPECT_EQ(refusal.seen, QStringList{u"属性が選択されていません。"_s});
        EXPECT_EQ(orders->Indexes().Count(), before);
        auto *entity = f->findChild<QListWidget *>(u"lstEntityColumn"_s);
        Pick(entity, orders->Attributes().GetItem(1)->Name());
        f->findChild<QAction *>(u"actColumnAdd"_s)->trigger();
        EXPECT_EQ(f->findChild<QListWidget *>(u"lstIndexColumn"_s)->count(), 1);
        // The same editor goes on after the refusal. The index type chosen before the refused
        // register must still hold, since it is not clicked again and the result is checked for
        // itNonUnique.
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    OpenNode(folder, "mnuTreeNew");
    TfrmIndex::OnShown = nullptr;
    ASSERT_TRUE(shown);
    ASSERT_EQ(orders->Indexes().Count(), before + 1);
    TkrIndex *made = orders->Indexes().GetItem(before);
    EXPECT_EQ(made->IndexType(), itNonUnique);
    EXPECT_EQ(made->Columns().Count(), 1);
    // The hook never types a name, so a filled one shows that the register supplied it.
    EXPECT_FALSE(made->PhysicalName().isEmpty());
    EXPECT_FALSE(w->Tree()->NodesOf(made).isEmpty()) << "the tree shows the new index";
    EXPECT_TRUE(w->Model()->Modified());
}

TEST_F(KeyEditorScenario, EntityEditorPagesOpenTheKeyAndRelationshipEditors)
{
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders);
    const qsizetype before = orders->Indexes().Count();
    bool indexShown = false;
    bool relationShown = false;
    // Both inner hooks are set before the entity editor opens, because its own hook triggers the
    // commands that bring up these editors. The calls nest: the inner hook runs and closes its
    // editor inside trigger().
    TfrmIndex::OnShown = Guarded<TfrmIndex>([&](TfrmIndex *f) {
        indexShown = true;
        Pick(f->findChild<QListWidget *>(u"lstEntityColumn"_s), orders->Attributes().GetItem(0)->Name());
        f->findChild<QAction *>(u"actColumnAdd"_s)->trigger();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    TfrmRelation::OnShown = Guarded<TfrmRelation>([&](TfrmRelation *f) {
        relationShown = true;
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtChildEntity"_s)->text(), f->Instance()->ChildEntity()->Name());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TfrmEntity::OnShown = [&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epIndex));
        // The count is taken before the add, so the check after trigger() shows that the page
        // lists the new index while the entity editor is still open.
        const int listed = f->findChild<TkrListView *>(u"lstIndex"_s)->topLevelItemCount();
        f->findChild<QAction *>(u"actIndexAdd"_s)->trigger();
        EXPECT_EQ(f->findChild<TkrListView *>(u"lstIndex"_s)->topLevelItemCount(), listed + 1);
        f->PageControl()->setCurrentWidget(f->Page(epRelation));
        auto *rels = f->findChild<TkrListView *>(u"lstRelationParent"_s);
        // Guards topLevelItem(0), which is null for an empty list.
        ASSERT_GT(rels->topLevelItemCount(), 0);
        rels->setCurrentItem(rels->topLevelItem(0));
        f->findChild<QAction *>(u"actRelationEdit"_s)->trigger();
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        if (f->isVisible())
            f->hide();
    };
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    TfrmIndex::OnShown = nullptr;
    TfrmRelation::OnShown = nullptr;
    EXPECT_TRUE(indexShown);
    EXPECT_TRUE(relationShown);
    // The entity editor is left through its exit action, yet the index stays: it was registered by
    // its own editor.
    EXPECT_EQ(orders->Indexes().Count(), before + 1);
}

// The entity editor's relationship page: the entity's parent side above, its
// child side below; the delete asks, backs the model up and takes the
// relationship from the list the user works in.
TEST_F(KeyEditorScenario, EntityEditorRelationPageDeletesFromTheListInUse)
{
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    TkrRelationInstance *toItems = Relation(u"FK_ITEM_ORDERS"_s);
    ASSERT_TRUE(orders && toItems && Relation(u"FK_ORDERS_CUSTOMER"_s));
    const QString backup = w->Model()->DelFileName();
    // A backup left by an earlier run would satisfy the check for its existence, so it is removed
    // first.
    QFile::remove(backup);
    const qsizetype attributes = orders->Attributes().Count();
    w->Model()->SetModified(false);
    // Builds the text expected in the list's third column: the names of the key's columns joined
    // with a comma and a space.
    auto keyText = [](const TkrIndex *x) {
        QStringList names;
        for (TkrAttribute *a : x->Columns())
            names << a->Name();
        return names.join(u", "_s);
    };
    // Taken before the editor opens, so the comparison does not depend on anything the editor does
    // to the model.
    const QString customerKey = keyText(Relation(u"FK_ORDERS_CUSTOMER"_s)->Index());
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmEntity::OnShown = Guarded<TfrmEntity>([&](TfrmEntity *f) {
        shown = true;
        f->PageControl()->setCurrentWidget(f->Page(epRelation));
        auto *parents = f->findChild<TkrListView *>(u"lstRelationParent"_s);
        auto *children = f->findChild<TkrListView *>(u"lstRelationChild"_s);
        auto *del = f->findChild<QAction *>(u"actRelationDelete"_s);
        ASSERT_TRUE(parents && children && del);
        // Each list names the other end of the relationship. Where the entity is the parent the
        // header says child, and the other way round.
        EXPECT_EQ(parents->headerItem()->text(0), u"子エンティティ"_s);
        EXPECT_EQ(children->headerItem()->text(0), u"親エンティティ"_s);
        ASSERT_EQ(parents->topLevelItemCount(), 1);
        ASSERT_EQ(children->topLevelItemCount(), 1);
        const QTreeWidgetItem *item = parents->topLevelItem(0);
        EXPECT_EQ(item->text(0), u"注文明細"_s);
        EXPECT_EQ(item->text(1), u"依存"_s);
        EXPECT_EQ(children->topLevelItem(0)->text(1), u"非依存"_s);
        EXPECT_EQ(item->text(2), keyText(orders->PrimaryKey()));
        EXPECT_EQ(children->topLevelItem(0)->text(0), u"顧客"_s);
        EXPECT_EQ(children->topLevelItem(0)->text(2), customerKey);
        EXPECT_FALSE(del->isEnabled()) << "nothing selected";

        // A real mouse click is used because the delete goes by the list the user works in, and
        // selecting an item from code would not move the focus. Item views take mouse events on
        // their viewport, and visualItemRect is in its coordinates.
        auto click = [](TkrListView *l) {
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->topLevelItem(0)).center());
        };
        // No keeps everything and writes no backup.
        click(children);
        ASSERT_TRUE(del->isEnabled());
        answers.answers = {IDNO};
        // The refusal goes through the Delete key and the later acceptance through the action, so
        // both ways are shown to ask the same question.
        QTest::keyClick(children, Qt::Key_Delete);
        EXPECT_EQ(answers.seen, QStringList{u"このリレーションシップを削除しますか？"_s});
        EXPECT_EQ(children->topLevelItemCount(), 1);
        EXPECT_FALSE(QFileInfo::exists(backup));

        // The upper list was worked in last: its relationship goes.
        click(children);
        // Both lists have now been clicked, so a row in either could be meant. The order of the
        // two clicks decides which relationship goes.
        click(parents);
        // The messages accumulate in seen. Without the clear the question answered with No would
        // still be in the list and the comparison would find two.
        answers.seen.clear();
        answers.answers = {IDYES};
        del->trigger();
        EXPECT_EQ(answers.seen, QStringList{u"このリレーションシップを削除しますか？"_s});
        EXPECT_TRUE(QFileInfo::exists(backup)) << "the backup is written before the delete";
        EXPECT_EQ(parents->topLevelItemCount(), 0);
        EXPECT_EQ(children->topLevelItemCount(), 1);
        // The lower list still has a row, but the command is off again, so a second trigger cannot
        // take that relationship by accident.
        EXPECT_FALSE(del->isEnabled());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(Relation(u"FK_ITEM_ORDERS"_s), nullptr);
    EXPECT_NE(Relation(u"FK_ORDERS_CUSTOMER"_s), nullptr) << "the lower list's relationship stays";
    // The entity is the parent in the deleted relationship, so its own attributes must not change.
    EXPECT_EQ(orders->Attributes().Count(), attributes);
    EXPECT_TRUE(w->Model()->Modified());
}

// Columns of the logical model only take the style's logical colour in the
// key editor's lists and grid; a taken column stays grey.
TEST_F(KeyEditorScenario, LogicalOnlyColumnsTakeTheLogicalColour)
{
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_GE(orders->Attributes().Count(), 3);
    TkrAttribute *key = orders->PrimaryKey()->Columns().GetItem(0);
    // The third attribute is the case of a logical column outside the key. The second one is left
    // as it is and serves as the contrast below.
    TkrAttribute *free = orders->Attributes().GetItem(2);
    ASSERT_NE(free, key);
    key->SetColumnType(stLogical);
    free->SetColumnType(stLogical);
    w->Model()->BaseStyle().EntityPenL = 0x00FF00; // green (0xBBGGRR)
    // The value goes through the same conversion from 0xBBGGRR as a style colour. Pure green has
    // its byte in the middle, so it reads the same in either byte order.
    const QColor logical = ColorToQColor(0x00FF00);
    const QColor plain = QApplication::palette().color(QPalette::Text);
    // A name that is not found gives an invalid QColor, so a check for equality fails cleanly
    // instead of reading the first element of an empty list.
    auto colour = [](QListWidget *l, const QString &name) {
        const QList<QListWidgetItem *> hits = l->findItems(name, Qt::MatchStartsWith);
        return hits.isEmpty() ? QColor() : hits[0]->foreground().color();
    };
    {
        // Built directly and not through ShowWindow, so no hook and no modal loop are involved.
        // The block ends the editor before the database type changes.
        TfrmIndex f(w, orders, orders->PrimaryKey());
        auto *keys = f.findChild<QListWidget *>(u"lstIndexColumn"_s);
        auto *all = f.findChild<QListWidget *>(u"lstEntityColumn"_s);
        EXPECT_EQ(colour(keys, key->Name()), logical);
        EXPECT_EQ(colour(all, free->Name()), logical);
        EXPECT_EQ(colour(all, key->Name()), f.palette().color(QPalette::Disabled, QPalette::Text)) << "taken";
        EXPECT_NE(colour(all, orders->Attributes().GetItem(1)->Name()), logical);
        // Taken into the key: grey in the entity's list, logical in the key's.
        Pick(all, free->Name());
        f.findChild<QAction *>(u"actColumnAdd"_s)->trigger();
        EXPECT_EQ(colour(keys, free->Name()), logical);
        EXPECT_EQ(colour(all, free->Name()), f.palette().color(QPalette::Disabled, QPalette::Text));
        // Given back: the logical colour again, not the plain one.
        keys->clearSelection();
        // Selected by name, because the key's list now holds two columns and only the one just
        // added is to go back.
        keys->findItems(free->Name(), Qt::MatchExactly)[0]->setSelected(true);
        f.findChild<QAction *>(u"actColumnDelete"_s)->trigger();
        EXPECT_EQ(colour(all, free->Name()), logical);
        EXPECT_NE(colour(all, free->Name()), plain);
    }
    // The SQL Server grid writes such a row in the colour.
    root->DBOption.DBType = dtSQLServer;
    {
        // A new editor is needed because the database type decides which controls it offers, and
        // the grid belongs to SQL Server.
        TfrmIndex f(w, orders, orders->PrimaryKey());
        f.show();
        QApplication::processEvents();
        auto *grid = f.findChild<TkrStringGrid *>(u"grdIndexColumn"_s);
        // Cells are addressed as column, row. The focus goes to row 2 so that its highlight does
        // not cover the colours of cell 0, 1, the name of the first key column.
        grid->FocusCell(1, 2); // away from the row looked at
        QApplication::processEvents();
        const QRect cell = grid->CellRect(0, 1);
        const QImage img = grid->viewport()->grab(cell).toImage();
        int green = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Counts the clearly green pixels, adding 1 for each. Pure green (0, 255, 0)
                // counts. White fails on red and blue, and an edge blended halfway with white,
                // about (128, 255, 128), is left out too.
                green += c.green() > 150 && c.red() < 100 && c.blue() < 100;
            }
        EXPECT_GT(green, 0) << "the key column's name is written in the logical colour";
        f.hide();
    }
    w->Model()->SetModified(false);
}

// The index editor shows a long physical name whole, from its first letter,
// as it opens the index.
TEST_F(KeyEditorScenario, TheIndexEditorShowsALongPhysicalNameWhole)
{
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders && orders->PrimaryKey());
    orders->PrimaryKey()->SetPhysicalName(u"UX_CUSTOMER_EMAIL"_s);
    {
        TfrmIndex f(w, orders, orders->PrimaryKey());
        f.show();
        // The pending events are processed so that the layout has given the fields their real
        // widths before they are measured.
        QApplication::processEvents();
        for (const char *name : {"txtPhysicalName", "txtIndexName"}) {
            auto *edit = f.findChild<QLineEdit *>(QLatin1String(name));
            ASSERT_TRUE(edit) << name;
            // A line edit puts the cursor at the end when its text is set, and scrolls a long text
            // so that its beginning is hidden. Position 0 keeps the first letter in view.
            EXPECT_EQ(edit->cursorPosition(), 0) << name;
            // With a contents width of 150 the room is 142: a text 142 pixels wide passes and one
            // of 143 counts as cut.
            const int room = edit->contentsRect().width() - 8; // the frame's and the text's margins
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), room)
                << name << ": " << edit->text().toStdString() << " is cut";
        }
        f.hide();
    }
    w->Model()->SetModified(false);
}

// The relationship editor and the entity editor's relationship command show
// the line of the notation the diagram draws in now.
TEST_F(KeyEditorScenario, RelationshipPicturesFollowTheNotation)
{
    Load();
    TkrRelationInstance *rel = Relation(u"FK_ORDERS_CUSTOMER"_s);
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    // QIcon has no comparison of its own, so both icons are rendered at 16 pixels and compared as
    // images.
    auto same = [](const QIcon &a, int image) {
        return a.pixmap(16).toImage() == MainImage(image).pixmap(16).toImage();
    };
    // If both pictures were equal, the loop below would pass whichever one an editor showed.
    ASSERT_FALSE(same(MainImage(5), 9)) << "the two notations have different pictures";
    // etIE comes twice so that the change is tested in both directions, there and back.
    for (TkrERDType notation : {etIE, etIDEF1X, etIE}) {
        // Both settings are changed together, so the result does not depend on which of the two
        // the page draws by.
        page->SetLERDType(notation);
        page->SetPERDType(notation);
        const int image = notation == etIE ? 9 : 5;
        {
            // Each editor is built after the switch, because the picture is checked as it stands
            // right after construction.
            TfrmRelation f(w, nullptr, rel);
            EXPECT_TRUE(same(f.windowIcon(), image)) << image;
        }
        {
            TfrmEntity f(w, nullptr, orders);
            EXPECT_TRUE(same(f.findChild<QAction *>(u"actRelationEdit"_s)->icon(), image)) << image;
        }
    }
    w->Model()->SetModified(false);
}

TEST_F(KeyEditorScenario, StoragePageMakesATablespace)
{
    Load();
    root->DBOption.DBType = dtDB2;
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    bool listed = false;
    TfrmEntity::OnShown = [&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epStorage));
        // The steps must be in place before the click, since the button opens a modal dialog and
        // the click does not return until that is closed.
        krtest::ModalSteps steps({[](QWidget *d) {
            auto *name = d->findChild<QLineEdit *>(u"txtName"_s);
            name->setFocus();
            QTest::keyClicks(name, u"TS_ORDERS"_s);
            d->findChild<QAction *>(u"actOk"_s)->trigger();
            if (d->isVisible())
                d->close();
        }});
        QTest::mouseClick(f->findChild<QPushButton *>(u"btnTBS"_s), Qt::LeftButton);
        // Exactly one step taken shows that the dialog did appear and was worked. Without it a
        // button that does nothing would only show up later.
        EXPECT_EQ(steps.Taken, 1);
        auto *space = f->findChild<QComboBox *>(u"cmbDB2TableSpace"_s);
        // The result is kept in a local because the combo box can only be asked while the editor
        // is open.
        listed = space && space->findText(u"TS_ORDERS"_s) >= 0;
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        if (f->isVisible())
            f->hide();
    };
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    // The entity editor was left through its exit action, so the tablespace is in the model by the
    // register of its own dialog.
    ASSERT_EQ(root->TableSpaces().Count(), 1);
    EXPECT_TRUE(listed) << "the new tablespace is offered at once";
    w->Model()->SetModified(false);
}

TEST_F(KeyEditorScenario, SqlServerKeyColumnTakesItsOrder)
{
    Load();
    root->DBOption.DBType = dtSQLServer;
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    TkrIndex *pk = orders->PrimaryKey();
    TfrmIndex::OnShown = Guarded<TfrmIndex>([&](TfrmIndex *f) {
        auto *grid = f->findChild<TkrStringGrid *>(u"grdIndexColumn"_s);
        grid->setFocus();
        grid->FocusCell(1, 1);
        // Column 1 of the grid holds the order and row 1 the first key column. A text that is not
        // one of the known orders falls back to ascending, so it cannot reach the index.
        grid->SetEditText(1, 1, u"昇順でない"_s);
        EXPECT_EQ(grid->Cells(1, 1), u"昇順"_s) << "an unknown order reads ascending";
        grid->SetEditText(1, 1, u"降順"_s);
        EXPECT_TRUE(f->Changed());
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    TfrmIndex::ShowWindow(w, orders, pk);
    TfrmIndex::OnShown = nullptr;
    ASSERT_EQ(pk->Columns().Count(), 1);
    // One entry for each key column, as text: the descending order chosen in row 1 comes back as
    // -1.
    EXPECT_EQ(pk->IsDescending(), QStringList{u"-1"_s});
    w->Model()->SetModified(false);
}

TEST_F(KeyEditorScenario, SymfowareIndexWithoutSpaceIsWrittenAndAskedAgain)
{
    Load();
    root->DBOption.DBType = dtSymfoware;
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    const qsizetype before = orders->Indexes().Count();
    krtest::MsgBoxScript answers;
    TfrmIndex::OnShown = Guarded<TfrmIndex>([&](TfrmIndex *f) {
        EXPECT_FALSE(f->findChild<QRadioButton *>(u"rdoIndexType2"_s)->isEnabled());
        f->findChild<QRadioButton *>(u"rdoIndexType3"_s)->click();
        Pick(f->findChild<QListWidget *>(u"lstEntityColumn"_s), orders->Attributes().GetItem(2)->Name());
        f->findChild<QAction *>(u"actColumnAdd"_s)->trigger();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        // Written all the same, the editor stays open on the storage page.
        EXPECT_EQ(orders->Indexes().Count(), before + 1);
        // The editor now holds the index it has written. The second register therefore works on
        // that index, and the count stays at before + 1.
        EXPECT_NE(f->Index(), nullptr);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->findChild<QTabWidget *>(u"pagDefine"_s)->currentWidget()->objectName(), u"tabStorage"_s);
        // The next register asks again.
        f->findChild<QRadioButton *>(u"rdoIndexType3"_s)->click();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        EXPECT_TRUE(f->isVisible());
        // The editor is meant to stay open here, so the hook has to hide it. Guarded would
        // otherwise report it as a failure.
        f->hide();
    });
    TfrmIndex::ShowWindow(w, orders, nullptr);
    TfrmIndex::OnShown = nullptr;
    // Two registers give two messages, the same text each time.
    EXPECT_EQ(answers.seen, QStringList(2, u"データベーススペースを指定して下さい。"_s));
    EXPECT_EQ(orders->Indexes().Count(), before + 1) << "one index, written once";
    w->Model()->SetModified(false);
}

TEST_F(KeyEditorScenario, EditorsRenderWithJapaneseText)
{
    Load();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    root->DBOption.DBType = dtSQLServer;
    // Shows the editor without a modal loop, saves its picture beside the test program and asks
    // for some ink in it. The font check takes the text and the editor's font, not the picture.
    auto shoot = [](QDialog &f, const QString &file, const QString &text) {
        f.show();
        QApplication::processEvents();
        const QImage img = f.grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + file));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0) << file.toStdString();
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, f.font())) << file.toStdString();
        f.hide();
    };
    {
        TfrmIndex f(w, orders, orders->PrimaryKey());
        auto *grid = f.findChild<TkrStringGrid *>(u"grdIndexColumn"_s);
        // The editor is not shown yet, so isVisible() would be false for its children. isVisibleTo
        // tells whether the grid would appear together with the editor.
        EXPECT_TRUE(grid->isVisibleTo(&f)) << "SQL Server orders its columns";
        EXPECT_TRUE(f.findChild<QCheckBox *>(u"chkColumnStore"_s)->isVisibleTo(&f));
        shoot(f, u"/krerano-index-sqlserver.png"_s, u"インデックスの属性"_s);
        // The key column stays named whatever the grid's editor did.
        EXPECT_EQ(grid->Cells(0, 1), orders->PrimaryKey()->Columns().GetItem(0)->Name());
        EXPECT_EQ(grid->Cells(1, 1), u"昇順"_s);
        // Showing and drawing the editor, with the grid's cell editor in play, must not count as a
        // change by the user.
        EXPECT_FALSE(f.Changed());
    }
    root->DBOption.DBType = dtOracle;
    {
        TfrmRelation f(w, nullptr, Relation(u"FK_ORDERS_CUSTOMER"_s));
        shoot(f, u"/krerano-relation.png"_s, u"リレーションシップタイプ"_s);
    }
    {
        TfrmSubType f(w, nullptr, root->SubTypes().GetItem(0));
        shoot(f, u"/krerano-subtype.png"_s, u"サブタイプリレーションの説明"_s);
    }
    w->Model()->SetModified(false);
}

} // namespace
