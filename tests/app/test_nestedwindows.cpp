// Windows that stay open while an editor they opened deletes model objects:
// the entity editor's grid around the domain editor, the tree around a
// deleted relationship, model validation around the editors of its rows.
// Run under the sanitizers, a window that kept a freed object fails here.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/fmodelvalidation.h"
#include "appcore/objecttree.h"
#include "apptestutil.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editorrules/entitygrid.h"
#include "editorrules/entityregister.h"
#include "editors/fcodedefine.h"
#include "editors/fdefault.h"
#include "editors/fdomain.h"
#include "editors/fentity.h"
#include "editors/frelation.h"
#include "editors/fsource.h"
#include "editors/fview.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/objectref.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Drives editors that delete model objects while the window that opened them still shows those
// objects. A test puts a callback in a static OnShown hook, or a step in ModalSteps, and then
// opens the window; the callback works the editor through Act and must leave it closed, because
// the opening call returns after that. The checks then look at the outer window and the model. The
// fixtures for the relationship tree and for the validation rows build on this one and share its
// copies, hooks and clean-up.
class NestedWindows : public krtest::MainWindowFixture
{
protected:
    // The hooks are static and outlive the test, while the callbacks in them capture locals or the
    // fixture by reference. One left behind would run on dead objects when a later test opens the
    // same editor, so they are emptied before the main window goes.
    void TearDown() override
    {
        TfrmEntity::OnShown = nullptr;
        TfrmRelation::OnShown = nullptr;
        TfrmView::OnShown = nullptr;
        // The option is global and RelationDeleteTree turns it on; the value put back is the one
        // read when the fixture was constructed.
        gOption.ShowAttr = savedShowAttr;
        krtest::MainWindowFixture::TearDown();
    }
    // Each call its own copy: a file already open would only be activated.
    TfrmERD *Open(const QString &fixture)
    {
        // The counter goes up before it is used, so the first copy is nested1.zev and the second
        // nested2.zev. It starts again with each test, since every test gets a new fixture object.
        TfrmERD *w = main->LoadFile(Copy(fixture, u"nested%1.zev"_s.arg(++copies)));
        EXPECT_TRUE(w);
        return w;
    }
    // A failure half-way must not leave a modal window open.
    template <class T> static std::function<void(T *)> Guarded(std::function<void(T *)> body)
    {
        // The body is captured by value, so the hook stays usable after Guarded has returned.
        return [body](T *f) {
            try {
                body(f);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "raised: " << e.what();
            }
            // A failed ASSERT in the body merely returns from the body, so control comes here with
            // the editor still open. The failure is recorded and the window hidden, so that the
            // call that opened it can return.
            if (f->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                f->hide();
            }
        };
    }
    // Looks the action up by object name and insists that it is enabled, so a test triggers what a
    // user could reach at that moment. A failed ASSERT leaves this helper but not its caller.
    static void Act(QWidget *f, const char *name)
    {
        QAction *a = f->findChild<QAction *>(QLatin1String(name));
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();
    }
    // Compares addresses over rows 1 up to the one before the trailing row. Row 0 is not searched,
    // so 0 stands for "not found" and callers test for more than 0.
    static int RowOf(TfrmEntity *f, const TkrAttribute *a)
    {
        for (int r = 1; r < f->Rules()->TrailingRow(); ++r)
            if (f->GetRowAttribute(r) == a)
                return r;
        return 0;
    }
    // Paints the editor as the screen does after a nested window closed.
    static void Repaint(QWidget *f)
    {
        (void)f->grab();
        QApplication::processEvents();
    }

    bool savedShowAttr = gOption.ShowAttr;
    int copies = 0;
};

// ---- The domain editor opened from the attribute grid ----

// What the user does in the domain editor; answers are the message boxes.
struct DomainEditorCase
{
    const char *name;
    // Runs inside the domain editor's modal step. The answers are the same script the entity
    // editor around it uses, so an act sets them right before the action that asks.
    std::function<void(TfrmDomain *, krtest::MsgBoxScript &)> act;
};

// Each case takes a fresh model, opens the entity editor on 会員 and, from the domain cell of 性別,
// the domain editor, which deletes something. The grid is checked while the entity editor is still
// open, the attributes after its OK.
TEST_F(NestedWindows, DomainEditorFromTheGridLeavesNoRowOnAFreedObject)
{
    const DomainEditorCase cases[] = {
        {"the domain deleted",
         [](TfrmDomain *d, krtest::MsgBoxScript &answers) {
             answers.answers = {IDYES};
             Act(d, "actDelete");
         }},
        {"a code set deleted through the domain editor's button",
         [](TfrmDomain *d, krtest::MsgBoxScript &answers) {
             // Has to exist before the click: the code set editor is modal, so the click does not
             // return until the step has closed it. Taken then proves that the editor did open.
             krtest::ModalSteps steps({[&answers](QWidget *w) {
                 auto *c = qobject_cast<TfrmCodeDefine *>(w);
                 ASSERT_TRUE(c);
                 answers.answers = {IDYES};
                 Act(c, "actDelete");
             }});
             QTest::mouseClick(d->findChild<QPushButton *>(u"btnCodeDefine"_s), Qt::LeftButton);
             EXPECT_EQ(steps.Taken, 1);
             answers.answers = {IDNO};
             Act(d, "actExit");
         }},
        {"a default deleted through the domain editor's button",
         [](TfrmDomain *d, krtest::MsgBoxScript &answers) {
             auto *combo = d->findChild<QComboBox *>(u"cmbDefault"_s);
             // The default chosen here is the one the default editor opens on, which the step
             // checks before it deletes anything.
             combo->setCurrentIndex(combo->findText(u"今日"_s));
             krtest::ModalSteps steps({[&answers](QWidget *w) {
                 auto *f = qobject_cast<TfrmDefault *>(w);
                 ASSERT_TRUE(f);
                 EXPECT_EQ(f->SelectedObject()->Name(), u"今日"_s);
                 answers.answers = {IDYES};
                 f->List()->setFocus();
                 QTest::keyClick(f->List(), Qt::Key_Delete);
                 // With the chosen default deleted, OK is pressed with no row selected, so no
                 // other default is picked in its place.
                 f->List()->clearSelection();
                 Act(f, "actOk");
             }});
             QTest::mouseClick(d->findChild<QPushButton *>(u"btnDefault"_s), Qt::LeftButton);
             EXPECT_EQ(steps.Taken, 1);
             answers.answers = {IDNO};
             Act(d, "actExit");
         }},
    };
    for (const DomainEditorCase &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmERD *w = Open(u"definitions.zev"_s);
        ASSERT_TRUE(w);
        TkrModelInstance *root = w->Model()->Instance();
        TkrEntityInstance *member = root->Entities().FindLName(u"会員"_s, true);
        // MEMBER is a reserved word, which the register refuses.
        member->SetPhysicalName(u"MEMBERS"_s);
        TkrAttribute *gender = member->Attributes().FindLName(u"性別"_s, true);
        TkrAttribute *discount = member->Attributes().FindLName(u"割引率"_s, true);
        TkrAttribute *created = member->Attributes().FindLName(u"登録日"_s, true);
        auto *genderDomain = dynamic_cast<TkrDomain *>(gender->DomainObject());
        ASSERT_TRUE(genderDomain);
        // Two rows of the domain: the editor opens on one, the other keeps it.
        discount->SetDomainObject(genderDomain);
        // Both links must be there at the start; otherwise the references below would have nothing
        // to watch and their checks would say nothing.
        ASSERT_TRUE(gender->CodeDefineObject());
        ASSERT_TRUE(created->DefaultObject());
        // After the editors have run, the raw pointers may be stale. These references tell whether
        // each object is gone and are what the later checks use, in place of genderDomain.
        const TkrObjectRef<TkrModelObject> codeSet(gender->CodeDefineObject());
        const TkrObjectRef<TkrModelObject> today(created->DefaultObject());
        const TkrObjectRef<TkrModelObject> domain(genderDomain);

        krtest::MsgBoxScript answers;
        bool shown = false;
        TfrmEntity::OnShown = Guarded<TfrmEntity>([&](TfrmEntity *f) {
            shown = true;
            TkrStringGrid *g = f->AttrGrid();
            // The rows are looked up while all three objects are alive; the same numbers serve for
            // reading the cells after the domain editor has closed.
            const int genderRow = RowOf(f, gender), discountRow = RowOf(f, discount), createdRow = RowOf(f, created);
            ASSERT_GT(genderRow, 0);
            ASSERT_GT(discountRow, 0);
            ASSERT_GT(createdRow, 0);
            g->setFocus();
            // The focused cell decides which row the domain editor works for. The 割引率 row shares
            // the domain but is not the one being edited, so it shows whether the other rows are
            // refreshed as well.
            g->FocusCell(acDomain, genderRow);
            krtest::ModalSteps steps({[&](QWidget *d) {
                auto *domainEditor = qobject_cast<TfrmDomain *>(d);
                ASSERT_TRUE(domainEditor);
                c.act(domainEditor, answers);
            }});
            Act(f, "actDomain");
            EXPECT_EQ(steps.Taken, 1);
            Repaint(f);
            // Which checks apply depends on what the case deleted. When the domain went, both rows
            // that used it must have an empty domain cell.
            if (domain.Gone()) {
                EXPECT_EQ(g->Cells(acDomain, discountRow), QString()) << "the other row of the freed domain";
                EXPECT_EQ(g->Cells(acDomain, genderRow), QString());
            }
            if (codeSet.Gone())
                EXPECT_EQ(g->Cells(acCodeDefine, discountRow), QString());
            // A deleted default takes its name out of the cell but leaves its value as plain text:
            // 今日 becomes SYSDATE, and the attribute keeps that value after OK.
            if (today.Gone())
                EXPECT_EQ(g->Cells(acDefault, createdRow), u"SYSDATE"_s) << "the value the freed default had";
            // Drops whatever the case scripted, so no answer meant for the domain editor is used
            // for the entity editor's OK.
            answers.answers = {};
            Act(f, "actOk");
        });
        // Turns null if the model window is destroyed while the editor is up, so this can be
        // checked before the model is read again.
        const QPointer<TfrmERD> alive(w);
        TfrmEntity::ShowWindow(w, nullptr, member);
        TfrmEntity::OnShown = nullptr;
        ASSERT_TRUE(shown);
        ASSERT_FALSE(alive.isNull());
        // The comparisons below would also hold if nothing had been deleted, so a case that
        // removed none of the three has to fail here.
        EXPECT_TRUE(domain.Gone() || codeSet.Gone() || today.Gone()) << "the editor deleted nothing";
        // One comparison serves both outcomes: the attribute still points at the living object, or
        // both sides are null once it is gone.
        EXPECT_EQ(discount->DomainObject(), domain.Get());
        EXPECT_EQ(gender->DomainObject(), domain.Get());
        EXPECT_EQ(gender->CodeDefineObject(), codeSet.Get());
        if (codeSet.Gone())
            EXPECT_EQ(discount->CodeDefineObject(), nullptr);
        EXPECT_EQ(created->DefaultObject(), today.Get());
        if (today.Gone())
            EXPECT_EQ(created->DefaultValue(), u"SYSDATE"_s);
    }
}

// ---- A deleted relationship with the tree's attribute nodes shown ----

class RelationDeleteTree : public NestedWindows
{
public:
    // A fresh copy of the sales model with the tree's attribute nodes shown.
    void Load()
    {
        // One fixture object serves all the cases of the test, so Load clears what the case before
        // left in the script.
        answers.answers.clear();
        answers.seen.clear();
        // Set before the file is opened, so that the tree is built with its attribute nodes.
        gOption.ShowAttr = true;
        w = Open(u"sales.zev"_s);
        ASSERT_TRUE(w);
        root = w->Model()->Instance();
        customer = root->Entities().FindLName(u"顧客"_s, true);
        orders = root->Entities().FindLName(u"注文"_s, true);
        ASSERT_TRUE(customer && orders);
        // Until it is reset, this points into the model of the previous case, where the
        // relationship has been deleted.
        relation = nullptr;
        for (TkrRelationInstance *r : orders->Relations())
            if (r->ParentEntity() == customer)
                relation = r;
        ASSERT_TRUE(relation);
        fk.clear();
        // A column counts as a foreign key when it has at least one FK item. The columns are kept
        // as references, because CheckTree asks about them after they should be gone.
        for (TkrAttribute *a : orders->Attributes())
            if (a->FKItems().Count() > 0)
                fk << a;
        // With an empty list the loop in CheckTree would pass without checking a single column.
        ASSERT_FALSE(fk.isEmpty());
        page = w->Model()->MainModel();
    }
    // Every attribute node of the tree stands for a live attribute, and the
    // model type switch reads every node's object again.
    void CheckTree()
    {
        for (const TkrObjectRef<TkrAttribute> &a : fk)
            EXPECT_TRUE(a.Gone()) << "the foreign-key column went with the relationship";
        for (int i = 0; i < 2; ++i) {
            Trigger("actChangeModelType");
            QApplication::processEvents();
        }
        // Only addresses are collected and compared. A node's Data can therefore be tested for
        // membership without being dereferenced, even if its attribute has been freed.
        QSet<const void *> live;
        for (TkrEntityInstance *e : root->Entities())
            for (TkrAttribute *a : e->Attributes())
                live.insert(a);
        int attributes = 0;
        for (TkrObjectNode *n : w->Tree()->FlatNodes())
            if (n->Kind == tkAttribute) {
                ++attributes;
                EXPECT_TRUE(live.contains(n->Data)) << n->Text.toStdString();
            }
        // A tree that shows no attribute nodes would satisfy the loop without testing anything.
        EXPECT_GT(attributes, 0);
    }
    // Finds the drawing of an object on the loaded page, or null if it is no TkrDrawObject. It
    // reads the object itself, so it must be called before that object is deleted.
    TkrDrawObject *Figure(const TkrModelObject *o) const
    {
        return dynamic_cast<TkrDrawObject *>(o->FindDrawObject(page));
    }

    // The four ways a relationship goes.
    void OnTheEntityEditorsRelationshipPage()
    {
        TfrmEntity::OnShown = Guarded<TfrmEntity>([this](TfrmEntity *f) {
            shown = true;
            f->PageControl()->setCurrentWidget(f->Page(epRelation));
            auto *list = f->findChild<QTreeWidget *>(u"lstRelationChild"_s);
            ASSERT_TRUE(list);
            // Exactly one child relationship is expected, so the item at index 0 is the one that
            // Load found.
            ASSERT_EQ(list->topLevelItemCount(), 1);
            list->setFocus();
            list->setCurrentItem(list->topLevelItem(0));
            answers.answers = {IDYES};
            Act(f, "actRelationDelete");
            EXPECT_EQ(list->topLevelItemCount(), 0);
            // The editor is left through its exit with No, yet CheckTree still expects the
            // foreign-key columns to be gone: the deletion does not wait for the editor's OK.
            answers.answers = {IDNO};
            Act(f, "actExit");
        });
        w->ModelChildDblClick(page, Figure(orders));
    }
    void WithTheRelationshipEditorsDelete()
    {
        TfrmRelation::OnShown = Guarded<TfrmRelation>([this](TfrmRelation *f) {
            shown = true;
            EXPECT_EQ(f->Instance(), relation);
            answers.answers = {IDYES};
            Act(f, "actDelete");
        });
        w->ModelChildDblClick(page, Figure(relation));
    }
    void WithTheParentEntityDeleted()
    {
        TfrmEntity::OnShown = Guarded<TfrmEntity>([this](TfrmEntity *f) {
            shown = true;
            answers.answers = {IDYES};
            Act(f, "actDelete");
        });
        // Deletes 顧客, the parent side. 注文 stays, but the relationship and the columns it brought
        // into 注文 must go with the parent.
        w->ModelChildDblClick(page, Figure(customer));
    }
    void WithTheLineDeletedOnTheCanvas()
    {
        TkrModelViewWidget *canvas = w->Canvas(page);
        ASSERT_TRUE(canvas);
        page->SetSelectItem(Figure(relation));
        canvas->setFocus();
        answers.answers = {IDYES};
        QTest::keyClick(canvas, Qt::Key_Delete);
        QApplication::processEvents();
        // No editor opens on this way, so the delete question stands in as proof that the key
        // arrived. Load emptied the list, so entry 0 belongs to this case; with no box at all,
        // value(0) is an empty string and shown becomes false.
        shown = answers.seen.value(0) == u"選択中のオブジェクトを削除しますか？"_s;
    }

    TfrmERD *w = nullptr;
    TkrModelInstance *root = nullptr;
    TkrEntityInstance *customer = nullptr, *orders = nullptr;
    TkrRelationInstance *relation = nullptr;
    // References rather than pointers, so each column can still be asked whether it is gone.
    QList<TkrObjectRef<TkrAttribute>> fk;
    TkrModelView *page = nullptr;
    krtest::MsgBoxScript answers;
    bool shown = false;
};

TEST_F(RelationDeleteTree, FreedForeignKeyColumnsLeaveNoNodeBehind)
{
    const struct
    {
        const char *name;
        void (RelationDeleteTree::*act)();
    } cases[] = {
        {"on the entity editor's relationship page", &RelationDeleteTree::OnTheEntityEditorsRelationshipPage},
        {"with the relationship editor's delete", &RelationDeleteTree::WithTheRelationshipEditorsDelete},
        {"with the parent entity deleted", &RelationDeleteTree::WithTheParentEntityDeleted},
        {"with the line deleted on the canvas", &RelationDeleteTree::WithTheLineDeletedOnTheCanvas},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case destroys the relationship it works on, so each one needs its own copy of the
        // model.
        Load();
        shown = false;
        (this->*c.act)();
        TfrmEntity::OnShown = nullptr;
        TfrmRelation::OnShown = nullptr;
        ASSERT_TRUE(shown);
        CheckTree();
    }
}

// ---- Model validation and the editors its rows open ----

class ValidationRows : public NestedWindows
{
protected:
    // Opens the sales model, adds a procedure and a function, and runs the validation once, so
    // each test starts with a filled list.
    void SetUp() override
    {
        NestedWindows::SetUp();
        w = Open(u"sales.zev"_s);
        ASSERT_TRUE(w);
        root = w->Model()->Instance();
        // Stored programs without a schema give a row each.
        procedure = new TkrSource(root, root->MaxID());
        procedure->SetName(u"ADD_ORDER"_s);
        procedure->SetDDL({u"CREATE PROCEDURE ADD_ORDER AS BEGIN NULL; END;"_s});
        function = new TkrSource(root, root->MaxID());
        function->SetName(u"TAX"_s);
        // The procedure is left at the type a new source has; only the function needs one set.
        function->SetSType(stFunc);
        function->SetDDL({u"CREATE FUNCTION TAX RETURN NUMBER AS BEGIN RETURN 0; END;"_s});
        form = std::make_unique<TfrmModelValidation>(w);
        // Only the schema check: a row per table, view and stored program.
        TkrValidationOptions o;
        o.DataType = o.DefaultDate = o.ObjNameLen = o.DataLength = false;
        // The options have to be in place before the click on btnOk, which runs the check and
        // fills the rows.
        form->SetOptions(o);
        form->show();
        QTest::mouseClick(form->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        ASSERT_GT(form->Rows().size(), 0);
    }
    void TearDown() override
    {
        // The validation window was made on the model window and its rows refer to that model, so
        // it goes before the main window is torn down.
        form.reset();
        NestedWindows::TearDown();
    }
    // Matches caption and image together, since objects of different kinds may share a name. Row 0
    // is a real row here, so -1 means "not found", unlike the RowOf of the base fixture, which
    // this one hides.
    int RowOf(const QString &caption, int image) const
    {
        const QList<TkrValidationRow> &rows = form->Rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].Caption == caption && rows[i].Image == image)
                return i;
        return -1;
    }
    void Select(int row)
    {
        QTreeWidget *l = form->List();
        ASSERT_GE(row, 0);
        // List items and Rows are addressed by the same index, so the counts must agree before a
        // row number is used on the list.
        ASSERT_EQ(l->topLevelItemCount(), form->Rows().size());
        l->clearSelection();
        l->setCurrentItem(l->topLevelItem(row));
        l->topLevelItem(row)->setSelected(true);
    }
    void ClickDetails() { QTest::mouseClick(form->findChild<QPushButton *>(u"btnObject"_s), Qt::LeftButton); }
    void DoubleClick(int row)
    {
        QTreeWidget *l = form->List();
        Select(row);
        // The clicks go to viewport coordinates, so the row is scrolled into sight first and its
        // centre is checked to lie inside the viewport.
        l->scrollToItem(l->topLevelItem(row));
        QApplication::processEvents();
        const QRect r = l->visualItemRect(l->topLevelItem(row));
        ASSERT_TRUE(l->viewport()->rect().contains(r.center()));
        // As a mouse sends it: a click, then the second press as a double click.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }

    TfrmERD *w = nullptr;
    TkrModelInstance *root = nullptr;
    TkrSource *procedure = nullptr, *function = nullptr;
    std::unique_ptr<TfrmModelValidation> form;
};

// Deletes a table from the editor its own row opened, then presses 詳細 a second time without
// selecting anything.
TEST_F(ValidationRows, DetailsOfADeletedObjectsRowOpenNothingAndTheRowGoes)
{
    TkrEntityInstance *product = root->Entities().FindLName(u"商品"_s, true);
    ASSERT_TRUE(product);
    // Taken before the editor opens, because the entity is gone when its row is looked for again.
    const QString table = product->PhysicalName();
    const int row = RowOf(table, kValImageEntity);
    ASSERT_GE(row, 0);
    const qsizetype before = form->Rows().size();
    krtest::MsgBoxScript answers;
    int shown = 0;
    TfrmEntity::OnShown = Guarded<TfrmEntity>([&](TfrmEntity *f) {
        ++shown;
        EXPECT_EQ(f->Instance(), product);
        answers.answers = {IDYES};
        Act(f, "actDelete");
    });
    Select(row);
    ClickDetails();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(RowOf(table, kValImageEntity), -1) << "the row of the deleted table went";
    EXPECT_EQ(form->Rows().size(), before - 1);
    EXPECT_EQ(form->List()->topLevelItemCount(), form->Rows().size());
    for (const TkrValidationRow &r : form->Rows())
        EXPECT_TRUE(r.Object.Get()) << r.Caption.toStdString();
    // 詳細 again, on the row that took its place, opens that row's editor.
    TfrmEntity::OnShown = Guarded<TfrmEntity>([&](TfrmEntity *f) {
        ++shown;
        EXPECT_NE(f->Instance(), nullptr);
        Act(f, "actExit");
    });
    TfrmView::OnShown = Guarded<TfrmView>([&](TfrmView *f) {
        ++shown;
        Act(f, "actExit");
    });
    // The next row may belong to a table, a view or a stored program. The two hooks and this step
    // cover all three, and each counts in shown.
    krtest::ModalSteps source({[&](QWidget *d) {
        ++shown;
        Act(d, "actExit");
    }});
    // No Select here: the click relies on the selection having moved to the row that took the
    // deleted one's place.
    ClickDetails();
    // One from the deletion and one from this click, so exactly one further editor opened.
    EXPECT_EQ(shown, 2);
}

TEST_F(ValidationRows, ViewAndStoredProgramRowsOpenTheirEditors)
{
    TkrViewInstance *view = root->Views().GetItem(0);
    const int viewRow = RowOf(view->PhysicalName(), kValImageView);
    const int procRow = RowOf(u"ADD_ORDER"_s, kValImageProcedure);
    const int funcRow = RowOf(u"TAX"_s, kValImageFunction);
    ASSERT_GE(viewRow, 0);
    ASSERT_GE(procRow, 0);
    ASSERT_GE(funcRow, 0);
    EXPECT_EQ(form->Rows()[procRow].Type, u"プロシージャ"_s);
    EXPECT_EQ(form->Rows()[funcRow].Type, u"ファンクション"_s);

    // A double click on the view row opens the view editor on the view.
    int views = 0;
    TfrmView::OnShown = Guarded<TfrmView>([&](TfrmView *f) {
        ++views;
        EXPECT_EQ(f->Instance(), view);
        Act(f, "actExit");
    });
    DoubleClick(viewRow);
    EXPECT_EQ(views, 1);

    // 詳細 on the procedure row opens the stored-program editor on it.
    QList<TkrSource *> opened;
    {
        // The step lives in its own block, so it is finished before the next one is set up for the
        // function's editor.
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmSource *>(d);
            ASSERT_TRUE(f);
            opened << f->Source();
            EXPECT_EQ(f->windowTitle(), u"プロシージャ"_s);
            Act(f, "actExit");
        }});
        Select(procRow);
        ClickDetails();
        EXPECT_EQ(steps.Taken, 1);
    }
    // The function's editor deletes it: its row goes.
    krtest::MsgBoxScript answers;
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmSource *>(d);
            ASSERT_TRUE(f);
            // The pointer is stored before the delete. Afterwards this entry is merely counted,
            // not followed, since the function no longer exists.
            opened << f->Source();
            EXPECT_EQ(f->Source(), function);
            EXPECT_EQ(f->windowTitle(), u"ファンクション"_s);
            answers.answers = {IDYES};
            Act(f, "actDelete");
        }});
        DoubleClick(funcRow);
        EXPECT_EQ(steps.Taken, 1);
    }
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.value(0), procedure);
    EXPECT_EQ(RowOf(u"TAX"_s, kValImageFunction), -1);
    // Only the function's row may go; the procedure's row must outlast the refresh of the list.
    EXPECT_GE(RowOf(u"ADD_ORDER"_s, kValImageProcedure), 0);
    EXPECT_TRUE(form->findChild<QPushButton *>(u"btnObject"_s)->isEnabled());
}

} // namespace
