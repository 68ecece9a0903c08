// The object tree follows the model by itself: after every register, rename
// and delete of each kind of object, as the editors and lists commit them,
// after a script import, a paste and its undo, the tree a window kept up is
// the tree a fresh build of the model makes; with the detail folders of
// entities (ShowAttr) on and off, and on a physical page sorted by logical names.

#include <gtest/gtest.h>

#include <functional>

#include "apptestutil.h"
#include "treecheck.h"

#include "app/ferd.h"
#include "appcore/objecttree.h"
#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/attrrows.h"
#include "editorrules/indexrules.h"
#include "editorrules/submodelrules.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/reltestutil.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;

namespace {

// What the steps share: the window, its model and the objects made so far.
struct TreeSteps
{
    // These pointers link the steps: one step fills a pointer and later ones use it, so the order
    // of kSteps matters. The steps that delete an object through its pointer here also set that
    // pointer to null.
    TfrmERD *w = nullptr;
    TkrModelInstance *root = nullptr;
    TkrEntityInstance *parent = nullptr;
    TkrEntityInstance *child = nullptr;
    TkrAttribute *note = nullptr;
    TkrIndex *index = nullptr;
    TkrRelationInstance *relation = nullptr;
    TkrViewInstance *view = nullptr;
    TkrDomain *domain = nullptr;
    TkrDomainGroup *group = nullptr;
    TkrDefault *def = nullptr;
    TkrRule *rule = nullptr;
    TkrCodeDefine *codeSet = nullptr;
    TkrDBMapping *mapping = nullptr;
    TkrSource *procedure = nullptr;
    TkrSource *function = nullptr;
    TkrTrigger *trigger = nullptr;
    TkrModelView *subModel = nullptr;

    TkrModelView *MainPage() const { return w->Model()->MainModel(); }
    qint64 NewID() const { return root->MaxID(); }
};

struct TreeStep
{
    // Added to the failure message, since the steps run in one loop and a line number would not
    // tell which one broke the tree.
    const char *What;
    std::function<void(TreeSteps &)> Do;
};

// Each step is one commit of an editor or a list: the changes inside one
// batch, as the windows hold them, deletions freed as the lists free them.
const TreeStep kSteps[] = {
    {"entity register",
     [](TreeSteps &s) {
         // The batch lasts until the lambda returns, so the tree is compared only after the batch
         // has ended. The same holds for the batches and holds in the other steps.
         const TkrModelBatch b(s.root);
         s.parent = rt::MakeEntity(*s.root, u"PARENT"_s, {u"PID"_s}, {u"PNAME"_s});
         s.child = rt::MakeEntity(*s.root, u"CHILD"_s, {u"CID"_s}, {u"NOTE"_s});
         // Index 0 is the key CID and index 1 the plain column NOTE. Later steps rename this
         // attribute, index it and finally free it.
         s.note = s.child->Attributes()[1];
         // The instance alone belongs to the model; the box puts it on the main page, so that the
         // page branch of the tree has something to follow as well.
         new TkrEntity(s.MainPage(), s.parent);
         new TkrEntity(s.MainPage(), s.child);
     }},
    {"entity rename",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.child->SetName(u"A_CHILD"_s);
         s.child->SetPhysicalName(u"A_CHILD"_s);
     }},
    {"entity's logical name alone renamed",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // The physical name is left alone. By logical name the order turns round, from A_CHILD,
         // PARENT to 0_PARENT, A_CHILD, so the node has to move and not just change its text.
         s.parent->SetName(u"0_PARENT"_s);
     }},
    {"attribute register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         rt::AddAttr(s.child, u"AMOUNT"_s);
     }},
    {"attribute rename",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // Both names are set so that the rename shows on a logical page and on a physical one.
         // The step before last renames only one of the two on purpose.
         s.note->SetName(u"REMARK"_s);
         s.note->SetColumnName(u"REMARK"_s);
     }},
    {"index register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.index = new TkrIndex(s.child, s.NewID());
         // NOTE, by now called REMARK, is the only column of this index. The later step that frees
         // the attribute therefore also takes away the index's last column.
         s.index->Columns().Add(s.note);
         s.index->SetName(u"IX_REMARK"_s);
         s.index->SetPhysicalName(u"IX_REMARK"_s);
     }},
    {"relationship register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.relation = rt::Relate(*s.root, s.parent, s.child, rtNonIdentifying);
     }},
    {"parent key renamed, the child's column follows",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.parent->Attributes()[0]->SetName(u"PARENT_ID"_s);
         s.parent->Attributes()[0]->SetColumnName(u"PARENT_ID"_s);
         // The rename touches only the parent's key attribute. This call carries it to the child's
         // foreign key column, so nodes under two entities change in one batch.
         s.relation->RefreshForeignKey(false);
     }},
    {"relationship delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // Done before the parent's primary key is emptied, so that the later step works on a key
         // no relationship depends on.
         delete s.relation;
         s.relation = nullptr;
     }},
    {"attribute delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // Freed through the helper of the attribute rows, as the editor does it, and not by a
         // plain delete, because the attribute is still used by the index made earlier.
         TkrAttrRows::FreeAttributes(s.root, {s.note});
         s.note = nullptr;
     }},
    {"primary key emptied",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         DeleteIndex(s.parent->PrimaryKey());
     }},
    {"view register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // Only the view instance is made here, without a box. It first reaches a page when the
         // sub-model step lists it.
         s.view = new TkrViewInstance(s.root, s.NewID());
         s.view->SetName(u"V_SALES"_s);
         s.view->SetPhysicalName(u"V_SALES"_s);
     }},
    {"view rename",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.view->SetName(u"B_SALES"_s);
         s.view->SetPhysicalName(u"B_SALES"_s);
     }},
    {"domain register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.domain = new TkrDomain(s.root, s.NewID());
         s.domain->SetName(u"金額"_s);
         s.domain->SetColumnName(u"AMOUNT"_s);
     }},
    {"group register, the domain moved into it",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.group = new TkrDomainGroup(s.root, s.NewID());
         s.group->SetName(u"数値"_s);
         s.domain->SetDomainGroup(s.group);
         // The move into the group is announced by hand. The renames in the other steps need no
         // such call.
         s.domain->TellChanged();
     }},
    {"domain rename",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.domain->SetName(u"税込金額"_s);
     }},
    {"group delete, its domain stays",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // Only the group is freed. The domain pointer must stay valid, because the next step
         // deletes the domain through it.
         delete s.group;
         s.group = nullptr;
     }},
    {"domain delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         delete s.domain;
         s.domain = nullptr;
     }},
    {"default, rule and code set register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.def = new TkrDefault(s.root, s.NewID());
         s.def->SetName(u"ZERO"_s);
         s.rule = new TkrRule(s.root, s.NewID());
         s.rule->SetName(u"POSITIVE"_s);
         s.codeSet = new TkrCodeDefine(s.root, s.NewID());
         s.codeSet->SetName(u"区分"_s);
     }},
    {"default, rule and code set rename",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.def->SetName(u"AA_ZERO"_s);
         s.rule->SetName(u"AA_POSITIVE"_s);
         s.codeSet->SetName(u"あ区分"_s);
     }},
    {"default, rule and code set delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         delete s.def;
         delete s.rule;
         delete s.codeSet;
         s.def = nullptr;
         s.rule = nullptr;
         s.codeSet = nullptr;
     }},
    {"DB mapping register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.mapping = new TkrDBMapping(s.root, s.NewID());
         s.mapping->SetName(u"SALESDB"_s);
         // The parent is given the mapping so that the delete step has a user of it to deal with.
         s.parent->SetDBMappingID(s.mapping->ID());
     }},
    {"DB mapping delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // The users of the mapping are released first, while its ID can still be read. In the
         // other order the ID would be read from a freed object and the parent would still refer
         // to it.
         ReleaseDBMapping(*s.root, s.mapping->ID());
         delete s.mapping;
         s.mapping = nullptr;
     }},
    {"procedure, function and trigger register",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.procedure = new TkrSource(s.root, s.NewID());
         s.procedure->SetSType(stProc);
         s.procedure->SetName(u"P_CLOSE"_s);
         s.function = new TkrSource(s.root, s.NewID());
         s.function->SetSType(stFunc);
         s.function->SetName(u"F_TAX"_s);
         s.trigger = new TkrTrigger(s.child, s.NewID());
         s.trigger->SetName(u"T_AUDIT"_s);
     }},
    {"procedure and function rename, function becomes a procedure",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         s.procedure->SetName(u"A_CLOSE"_s);
         // The object keeps its name F_TAX and changes only its kind, so the tree has to follow a
         // change that no rename announces.
         s.function->SetSType(stProc);
     }},
    {"procedure, function and trigger delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         delete s.procedure;
         delete s.function;
         delete s.trigger;
         s.procedure = s.function = nullptr;
         s.trigger = nullptr;
     }},
    {"sub-model register",
     [](TreeSteps &s) {
         const TkrTreeHold hold(s.w->Model());
         // A null second argument makes a new sub-model, which is kept for the steps that follow.
         // The list names the objects that are to have boxes on it.
         s.subModel = ApplySubModel(*s.w->Model(), nullptr, u"サブ"_s, {s.parent, s.child, s.view}, false,
                                    s.MainPage());
     }},
    {"paste on a sub-model page, the main page taking twins",
     [](TreeSteps &s) {
         s.subModel->SelectAll();
         s.subModel->PasteFromText(s.subModel->CopyToText());
     }},
    {"sub-model rename", [](TreeSteps &s) { s.subModel->SetCaption(u"あサブ"_s); }},
    {"an entity's box leaves the sub-model",
     [](TreeSteps &s) {
         const TkrTreeHold hold(s.w->Model());
         // Called with the existing page, the same function alters it. The parent is missing from
         // the list, {child, view} instead of {parent, child, view}, so its box goes while the
         // entity itself stays in the model.
         s.subModel = ApplySubModel(*s.w->Model(), s.subModel, u"あサブ"_s, {s.child, s.view}, false,
                                    s.MainPage());
     }},
    {"entity rename shows on its boxes",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // The child has a box on the main page and one on the sub-model at this point, so one
         // rename has to reach several nodes.
         s.child->SetName(u"B_CHILD"_s);
     }},
    {"sub-model delete", [](TreeSteps &s) {
         // The page is removed through the model and not by deleting the pointer, and without a
         // batch around it, so the tree follows the bare call.
         s.w->Model()->DeleteModelView(s.subModel);
         s.subModel = nullptr;
     }},
    {"view delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         delete s.view;
         s.view = nullptr;
     }},
    {"script import",
     [](TreeSteps &s) {
         const TkrTreeHold hold(s.w->Model());
         // The script is read as Oracle, with its NUMBER and VARCHAR2 types, although the model
         // itself is set to SQL Server. One import brings an entity, its attributes, a primary key
         // and an index.
         ImportScriptText(*s.root,
                          u"CREATE TABLE ORDERS (ORDER_ID NUMBER(10) NOT NULL, NOTE VARCHAR2(20),"
                          " CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_ID));\n"
                          "CREATE INDEX IX_ORDERS ON ORDERS (NOTE);\n"_s,
                          dtOracle);
     }},
    {"paste", [](TreeSteps &s) {
         TkrModelView *page = s.MainPage();
         page->SelectAll();
         page->PasteFromText(page->CopyToText());
     }},
    {"undo of the paste", [](TreeSteps &s) {
         // A failed assertion leaves only this lambda. The test goes on to compare the tree and to
         // run the steps that remain.
         ASSERT_TRUE(s.MainPage()->CanUndo());
         s.MainPage()->Undo();
     }},
    {"entity delete",
     [](TreeSteps &s) {
         const TkrModelBatch b(s.root);
         // The child was made before the paste, so this step also relies on the undo having left
         // the original object alive.
         delete s.child;
         s.child = nullptr;
     }},
};

// Adds nothing to the main window fixture; it only gives the test a suite name of its own.
class TreeFollowsModel : public krtest::MainWindowFixture
{
};

// Makes a new model for each of three settings and runs all steps on it in order. The tree is
// built in full once, before the first step, and from then on has to keep itself up. After a step
// TreeDiff compares it with a fresh build, once at once and once after the event loop has run, so
// both a missed change and a late wrong one are caught.
TEST_F(TreeFollowsModel, EveryCommitOfEveryKindLeavesTheTreeAFreshBuildMakes)
{
    struct Shown
    {
        bool ShowAttr;
        TkrModelType Type;
        TkrExpSortType Sort;
        bool AllPages; // else the active page alone
    };
    // Sorted by logical names on a physical page, a logical rename moves a
    // node whose text stays; a sub-model shown alone meets the twins of
    // its boxes on the main page.
    for (const Shown &c : {Shown{true, mtLogical, esAuto, true}, Shown{false, mtLogical, esAuto, true},
                           Shown{true, mtPhysical, esLogical, false}}) {
        SCOPED_TRACE(testing::Message() << "ShowAttr " << c.ShowAttr << ", type " << int(c.Type) << ", sort "
                                        << int(c.Sort) << ", all pages " << c.AllPages);
        // The options are global and are set before the window is made, so that its tree starts
        // out with them.
        gOption.ShowAttr = c.ShowAttr;
        gOption.ExpSortType = c.Sort;
        TreeSteps s;
        s.w = main->NewModel();
        ASSERT_TRUE(s.w);
        // The page type decides which names are shown, so it is set before the full build below.
        s.MainPage()->SetModelType(c.Type);
        s.root = s.w->Model()->Instance();
        // A multi-database SQL Server model: a full build shows its mappings.
        s.root->DBOption.DBMulti = true;
        s.root->DBOption.DBType = dtSQLServer;
        // Every branch shown, the pages with their boxes too.
        s.w->Tree()->Branches().AllModel = c.AllPages;
        // Exactly one of the two page branches is on: all pages in the first two rounds, the
        // active page alone in the third.
        s.w->Tree()->Branches().ActiveModel = !c.AllPages;
        // The last full build the test asks for. Calling it inside the loop would hide a change
        // that the tree failed to follow.
        s.w->SetTreeAll();
        for (const TreeStep &step : kSteps) {
            step.Do(s);
            // An empty text means no difference. EXPECT lets the later steps run, so an early
            // difference may show up again in the messages after it.
            EXPECT_EQ(krtest::TreeDiff(s.w).toStdString(), "") << step.What;
            // What the model posted for later changes nothing more.
            QCoreApplication::processEvents();
            EXPECT_EQ(krtest::TreeDiff(s.w).toStdString(), "") << step.What << " (after the event loop)";
        }
    }
    // The option outlives the test, and the last round leaves it at esLogical, which would change
    // the order of the tree in tests that follow.
    gOption.ExpSortType = esAuto;
}

} // namespace
