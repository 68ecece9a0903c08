// The entity and attribute lists and the domain picker used as a designer
// uses them on the sales model: filter, select, give domains, create one,
// rename in place, a refused delete, open the editor, delete with the backup.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "app/apptestutil.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "common/krreg.h"
#include "controls/krgrid.h"
#include "controls/krstsbar.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/attrrows.h"
#include "editorrules/entityrows.h"
#include "editors/fattrs.h"
#include "editors/fentity.h"
#include "editors/fentitys.h"
#include "editors/fseldomain.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/workbook.h"
#include "report/reportdefaults.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Common ground of the list tests. Each test hangs a lambda on a window's static OnShown hook,
// triggers a menu action and drives the window from inside that lambda while it is open, then
// checks the model, the registry or files after the action has returned. SetUp and TearDown keep
// the process-wide state (gOption, the stored layouts, the hooks) from passing from one test to
// the next.
class ObjectListScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        // Taken after the base SetUp, so TearDown puts back what the base fixture left, before the
        // base TearDown runs.
        saved = gOption;
        // Deletes write a backup unless a test switches this off itself, as the one on the last
        // rows does.
        gOption.DelBackMode = true;
        gOption.LNameCase = ecNormal;
        // Layouts of earlier runs stay out.
        TkrRegistry reg;
        // Stored widths would otherwise reach the first window a test opens. The width test takes
        // that first opening as the designed layout, and the attribute test expects exactly 80 in
        // COL5.
        for (const QString &k : {u"GUI\\ENTITYLIST"_s, u"GUI\\ATTRLIST"_s, u"GUI\\SELDOMAIN"_s, u"GUI\\ENTITY"_s})
            reg.DeleteKey(k);
    }
    void TearDown() override
    {
        // The hooks are static and their lambdas hold references to locals of the finished test.
        // One left set, for example after an ASSERT returned early, would run on dead variables in
        // the next test.
        TfrmAttrList::OnShown = nullptr;
        TfrmEntityList::OnShown = nullptr;
        TfrmSelectDomain::OnShown = nullptr;
        TfrmEntity::OnShown = nullptr;
        gOption = saved;
        krtest::MainWindowFixture::TearDown();
    }
    // The row of a list showing caption in column 0 and text in column col.
    static int RowOf(const TkrListRows *rows, const QString &caption, int col = -1, const QString &text = {})
    {
        // The first match from the top wins and -1 means none. With col left at -1 only the
        // caption counts. In the attribute list a caption can repeat: 商品コード belongs both to 商品 and
        // to 注文明細, so callers there also pass ColEntity and the entity's name.
        for (int r = 0; r < rows->Count(); ++r)
            if (rows->Text(r, 0) == caption && (col < 0 || rows->Text(r, col) == text))
                return r;
        return -1;
    }
    static void Click(TfrmListFrame *f, int row, Qt::KeyboardModifiers mods = {})
    {
        QTreeView *v = f->List();
        // Column 0 holds the caption, so the click lands on the cell that an in-place rename would
        // open.
        const QModelIndex i = v->model()->index(row, 0);
        // A plain click on a row that is selected already would start a rename.
        if (mods == Qt::NoModifier)
            v->selectionModel()->clearSelection();
        // A row outside the view has no rectangle inside the viewport, so without scrolling the
        // click would miss it.
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(i).center());
    }
    // Types through real key events, so the box's own input handling (upper-casing, search on
    // Return) takes part. An empty text types nothing: Return then searches with an empty box,
    // which is how a test gets rid of an earlier filter.
    static void Find(TfrmListFrame *f, const QString &text)
    {
        f->FindBox()->clear();
        QTest::keyClicks(f->FindBox(), text);
        QTest::keyClick(f->FindBox(), Qt::Key_Return);
    }
    // A failed step must not leave a modal window open.
    template <class F> static std::function<void(F *)> Guarded(std::function<void(F *)> body)
    {
        // An ASSERT in the body returns from the body only, so control comes back here with the
        // window perhaps still open. Its modal loop would then wait for a user who never comes;
        // rejecting it lets the test end with a failure. A body must therefore close its window
        // itself before it returns. The body is copied into the lambda because the hook is called
        // long after Guarded has returned.
        return [body](F *f) {
            body(f);
            if (f->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                f->reject();
            }
        };
    }

    TkrOption saved;
};

TEST_F(ObjectListScenario, AttributeListDomainsRenameRefusalAndOpen)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"attrs.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    auto *name = new TkrDomain(root, root->MaxID());
    name->SetName(u"名称"_s);
    name->SetColumnName(u"NAME"_s);
    name->SetDataType(u"VARCHAR2"_s);
    name->SetDataLength(200);
    TkrEntityInstance *customer = root->Entities().FindLName(u"顧客"_s, true);
    TkrEntityInstance *product = root->Entities().FindLName(u"商品"_s, true);
    TkrEntityInstance *item = root->Entities().FindLName(u"注文明細"_s, true);
    ASSERT_TRUE(customer && product && item);
    // Counted with 名称 already in the model, so the later domainsBefore + 1 stands for the domain
    // that the command creates and nothing else.
    const qsizetype domainsBefore = root->Domains().Count();

    bool shown = false;
    // Capturing by reference works because Trigger comes back only after the list is closed, while
    // the test's locals are still alive.
    TfrmAttrList::OnShown = Guarded<TfrmAttrList>([&](TfrmAttrList *f) {
        shown = true;
        TkrAttrRows *rows = f->AttrRows();
        EXPECT_EQ(f->windowTitle(), u"属性リスト"_s);
        // Filter by a column name.
        Find(f, u"name"_s);
        EXPECT_EQ(f->FindBox()->text(), u"NAME"_s) << "the find box upper-cases";
        ASSERT_EQ(rows->Count(), 2);
        // Row numbers hold only while the filter stays as it is, so they are looked up again after
        // each Find.
        const int cname = RowOf(rows, u"顧客名"_s), pname = RowOf(rows, u"商品名"_s);
        ASSERT_GE(cname, 0);
        ASSERT_GE(pname, 0);
        Click(f, cname);
        // With a modifier Click leaves the selection alone, so Ctrl adds this row to the first
        // one.
        Click(f, pname, Qt::ControlModifier);
        EXPECT_EQ(f->SelectedCount(), 2);
        // The first number is the count of filtered rows, not of all attributes in the model; the
        // second is the selection.
        EXPECT_EQ(f->StatusBar()->PanelText(0), u"2個中 2個のオブジェクトを選択中。"_s);

        // The picker: "<ドメインなし>" first, then the domain; OK only with a row.
        bool picked = false;
        // Set before the trigger, since the picker opens and closes within trigger() and picked is
        // already settled when that returns.
        TfrmSelectDomain::OnShown = Guarded<TfrmSelectDomain>([&](TfrmSelectDomain *d) {
            picked = true;
            QTreeWidget *list = d->DomainList();
            // The two items are the entry for no domain and 名称 made above, which also shows that
            // the sales model brings no domain of its own.
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(0)->text(0), u"<ドメインなし>"_s);
            EXPECT_TRUE(d->OkButton()->isEnabled()) << "<ドメインなし> preselected";
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(1)).center());
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        });
        f->Command(u"actChangeDomain"_s)->trigger();
        EXPECT_TRUE(picked);
        // The rows are read again under their old numbers, so this also checks that giving a
        // domain does not reorder the list. The type shown is joined from the domain's two fields:
        // VARCHAR2 and 200 give VARCHAR2(200).
        for (int r : {cname, pname}) {
            EXPECT_EQ(rows->Text(r, rows->ColDomain()), u"名称"_s);
            EXPECT_EQ(rows->Text(r, rows->ColDataType()), u"VARCHAR2(200)"_s);
        }
        // Looks past the list's texts into the model: the attribute must point to this very domain
        // object and have taken over its length.
        EXPECT_EQ(customer->Attributes().FindLName(u"顧客名"_s, true)->Domain(), name);
        EXPECT_EQ(product->Attributes().FindLName(u"商品名"_s, true)->DataLength(), 200);

        // One domain from two like attributes of two entities.
        Find(f, u"PRODUCT_CODE"_s);
        ASSERT_EQ(rows->Count(), 2);
        f->List()->selectAll();
        EXPECT_TRUE(f->Command(u"actCreateDomain"_s)->isEnabled());
        f->Command(u"actCreateDomain"_s)->trigger();
        ASSERT_EQ(root->Domains().Count(), domainsBefore + 1);
        // A new domain is appended, so it is the last one. It takes its name from the attributes'
        // logical name and its column name from their physical one, and both source attributes are
        // then tied to it.
        TkrDomain *code = root->Domains()[root->Domains().Count() - 1];
        EXPECT_EQ(code->Name(), u"商品コード"_s);
        EXPECT_EQ(code->ColumnName(), u"PRODUCT_CODE"_s);
        EXPECT_EQ(product->Attributes().FindLName(u"商品コード"_s, true)->Domain(), code);
        EXPECT_EQ(item->Attributes().FindLName(u"商品コード"_s, true)->Domain(), code);
        EXPECT_EQ(rows->Text(0, rows->ColDomain()), u"商品コード"_s);
        EXPECT_EQ(rows->Text(1, rows->ColDomain()), u"商品コード"_s);

        // Rename in place: a click on the selected row's caption.
        Find(f, u"BIRTH"_s);
        ASSERT_EQ(rows->Count(), 1);
        Click(f, 0);
        // Waiting out the double-click interval, with 50 ms to spare, keeps the next click from
        // joining the one before it into a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Sent directly and not through Click, which would clear the selection first: the click
        // would then merely select the row again and start no rename.
        QTest::mouseClick(f->List()->viewport(), Qt::LeftButton, {},
                          f->List()->visualRect(rows->index(0, 0)).center());
        // The view opens the editor some time after the click, so this polls instead of checking
        // once.
        QTRY_VERIFY(f->List()->Editing());
        auto *editor = f->List()->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        // Japanese text comes in as an input method commit, the way an IME delivers it, and
        // replaces the selected old caption.
        QInputMethodEvent ime;
        ime.setCommitString(u"誕生日"_s);
        QApplication::sendEvent(editor, &ime);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is committed from the event loop.
        QTRY_COMPARE(rows->Text(0, 0), u"誕生日"_s);
        // The attribute is found under its new name in its own entity, so the rename reached the
        // model and not just the row.
        TkrEntityInstance *person = root->Entities().FindLName(u"個人顧客"_s, true);
        EXPECT_TRUE(person->Attributes().FindLName(u"誕生日"_s, true));

        // A foreign-key column is refused, nothing freed.
        Find(f, u"ORDER_ID"_s);
        // ORDER_ID occurs in more than one entity, so the row is picked by its entity as well. In
        // 注文明細 the column is part of a foreign key.
        const int fk = RowOf(rows, u"注文ID"_s, rows->ColEntity(), u"注文明細"_s);
        ASSERT_GE(fk, 0);
        Click(f, fk);
        const qsizetype itemAttrs = item->Attributes().Count();
        {
            // One scripted answer covers the question; the refusal comes as a second message and
            // both must be seen in this order. The block ends this script before the next one is
            // set up.
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            QTest::keyClick(f->List(), Qt::Key_Delete);
            EXPECT_EQ(script.seen, (QStringList{u"この属性を削除しますか？"_s,
                                                u"外部キー、インデックスで使用しているため、削除できません。"_s}));
        }
        EXPECT_EQ(item->Attributes().Count(), itemAttrs);

        // Every selected row is checked before any is freed: the primary
        // key column further down the list stays with its children's keys.
        Find(f, u""_s);
        const int fkCode = RowOf(rows, u"商品コード"_s, rows->ColEntity(), u"注文明細"_s);
        const int customerKey = RowOf(rows, u"顧客ID"_s, rows->ColEntity(), u"顧客"_s);
        ASSERT_GE(fkCode, 0);
        // Proves the order the case depends on and that the second row exists: fkCode is at least
        // 0 here, so a customerKey of -1 would fail too.
        ASSERT_LT(fkCode, customerKey);
        Click(f, fkCode);
        Click(f, customerKey, Qt::ControlModifier);
        {
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            f->Command(u"actDelete"_s)->trigger();
            // value(1) yields an empty string if only the question came up, so a missing refusal
            // fails the comparison instead of reading past the end.
            EXPECT_EQ(script.seen.value(1), u"外部キー、インデックスで使用しているため、削除できません。"_s);
        }
        EXPECT_TRUE(customer->Attributes().FindLName(u"顧客ID"_s, true));

        // Enter opens the entity editor on the row's attribute.
        Find(f, u"QUANTITY"_s);
        ASSERT_EQ(rows->Count(), 1);
        Click(f, 0);
        bool opened = false;
        // The editor opens from inside the list, so its hook is nested in the list's. It must land
        // on the attribute of the chosen row, not simply on the first row of the grid.
        TfrmEntity::OnShown = [&](TfrmEntity *e) {
            opened = true;
            EXPECT_EQ(e->Instance(), item);
            const int row = e->AttrGrid()->Row();
            EXPECT_EQ(e->GetRowAttribute(row)->Name(), u"数量"_s);
            e->reject();
        };
        QTest::keyClick(f->List(), Qt::Key_Return);
        // The hook refers to opened, which lives only as long as this lambda.
        TfrmEntity::OnShown = nullptr;
        EXPECT_TRUE(opened);
        f->Command(u"actExit"_s)->trigger();
    });
    Trigger("actModelAttr");
    // Without this a hook that never ran would let the test pass, as the expectations inside it
    // would simply be skipped.
    EXPECT_TRUE(shown);
    // The layout is stored under the list's key, by position.
    TkrRegistry reg;
    // Read after the list has closed. The default of -1 tells a missing value from a stored one.
    ASSERT_TRUE(reg.OpenKey(u"GUI\\ATTRLIST"_s, false));
    EXPECT_EQ(reg.GetInteger(u"COL5"_s, -1), 80) << "データ型 of an Oracle model";
    EXPECT_GT(reg.GetInteger(u"Width"_s, -1), 0);
}

TEST_F(ObjectListScenario, EntityListOpensTabsAndDeletesAfterTheBackup)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"entities.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    const qsizetype before = root->Entities().Count();
    const QString backup = w->Model()->DelFileName();
    // Clears a backup left by an earlier run, so that the file found at the end must come from
    // this delete. If there is none the call just returns false.
    QFile::remove(backup);

    bool shown = false;
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        shown = true;
        TkrListRows *rows = f->Rows();
        EXPECT_EQ(rows->Count(), before);
        // One row is selected as soon as the list opens, before any click.
        EXPECT_EQ(f->StatusBar()->PanelText(0), QString::number(before) + u"個中 1個のオブジェクトを選択中。"_s);
        const int customer = RowOf(rows, u"顧客"_s), product = RowOf(rows, u"商品"_s);
        ASSERT_GE(customer, 0);
        ASSERT_GE(product, 0);
        Click(f, customer);
        Click(f, product, Qt::ControlModifier);
        bool opened = false;
        // The tabs follow the order of the rows, not of the clicks. If 商品 stood in row 2 and 顧客 in
        // row 5, the first tab would be 商品 although 顧客 was clicked first; min and max express this
        // without fixing the rows.
        TfrmEntity::OnShown = [&](TfrmEntity *e) {
            opened = true;
            auto *tabs = e->findChild<QTabBar *>(u"PagEntityNames"_s);
            ASSERT_TRUE(tabs);
            ASSERT_EQ(tabs->count(), 2);
            EXPECT_EQ(tabs->tabText(0), rows->Text(std::min(customer, product), 0));
            EXPECT_EQ(tabs->tabText(1), rows->Text(std::max(customer, product), 0));
            e->reject();
        };
        f->Command(u"actEdit"_s)->trigger();
        TfrmEntity::OnShown = nullptr;
        EXPECT_TRUE(opened);
        // The name is static and would outlive the editor, so it has to be empty again once the
        // editor has closed.
        EXPECT_TRUE(TkrModelHost::SelectEntityName.isEmpty());

        // Delete one: the question, the backup, then the entity goes.
        Click(f, RowOf(rows, u"商品"_s));
        krtest::MsgBoxScript script;
        script.answers = {IDYES};
        QTest::keyClick(f->List(), Qt::Key_Delete);
        EXPECT_EQ(script.seen, QStringList{u"このエンティティを削除しますか？"_s});
        EXPECT_EQ(rows->Count(), before - 1);
        // The list must drop the row at once, while the window is still open; the model itself is
        // checked after it has closed.
        EXPECT_EQ(RowOf(rows, u"商品"_s), -1);
        EXPECT_EQ(f->SelectedCount(), 1) << "the remembered position is selected again";
        f->Command(u"actExit"_s)->trigger();
    });
    Trigger("actModelEntity");
    EXPECT_TRUE(shown);
    EXPECT_EQ(root->Entities().Count(), before - 1);
    EXPECT_FALSE(root->Entities().FindLName(u"商品"_s, true));
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the backup was written";
    // The backup still names 商品, which is gone from the model by now.
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(u"L-NAME=\"商品\""_s)) << "before the delete";
    EXPECT_TRUE(w->Model()->Instance()->Modified());
}

TEST_F(ObjectListScenario, DeletingTheLastRowsSelectsTheNewLastRow)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"last.zev"_s));
    ASSERT_TRUE(w);
    // Overrides what SetUp chose, for this test alone: TearDown restores the whole option record.
    gOption.DelBackMode = false;
    const QString backup = w->Model()->DelFileName();
    QFile::remove(backup);
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        TkrListRows *rows = f->Rows();
        const int n = rows->Count();
        // Two rows are deleted and one must survive them, otherwise n - 3 would be negative.
        ASSERT_GE(n, 3);
        Click(f, n - 2);
        Click(f, n - 1, Qt::ShiftModifier);
        const QString survivor = rows->Text(n - 3, 0);
        krtest::MsgBoxScript script;
        script.answers = {IDYES};
        f->Command(u"actDelete"_s)->trigger();
        ASSERT_EQ(rows->Count(), n - 2);
        // With 10 rows, rows 8 and 9 go and 8 remain. The old position 8 no longer exists, so the
        // selection falls back to the new last row, 7, which is n - 3 and still shows the
        // survivor's caption.
        EXPECT_EQ(f->SelectedRows(), QList<int>{n - 3});
        EXPECT_EQ(rows->Text(n - 3, 0), survivor);
        f->Command(u"actExit"_s)->trigger();
    });
    Trigger("actModelEntity");
    EXPECT_FALSE(QFile::exists(backup)) << "DelBackMode off writes no backup";
}

TEST_F(ObjectListScenario, ReportMenuOffersTheEntityReportsAndHandsOverTheSelection)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"report.zev"_s));
    ASSERT_TRUE(w);
    // The reports are installed into the test's own folder, so the popup menu offers a known set
    // whatever the machine has.
    gOption.ReportFolder = dir.path() + u"/reports/"_s;
    ASSERT_TRUE(InstallDefaultReports(gOption.ReportFolder).Failed.isEmpty());
    const QString out = dir.path() + u"/out"_s;
    ASSERT_TRUE(QDir().mkpath(out));
    // Stands for the folder of the previous output: the dialog must start here, and afterwards the
    // option must hold the newly chosen folder.
    gOption.ERDFolder = dir.path();
    QString folderAsked, report;
    QStringList names;
    const auto savedFolder = TfrmListFrame::FolderDialog;
    TfrmListFrame::FolderDialog = [&](QWidget *, const QString &start) {
        folderAsked = start;
        return out;
    };
    // What the list hands over, then the program's own output.
    const auto installed = TfrmListFrame::ReportOutput;
    ASSERT_TRUE(installed);
    // Records what the list passes on and then forwards it to the installed output, so the real
    // workbook is written. installed is a copy taken before, so the call does not come back into
    // this lambda.
    TfrmListFrame::ReportOutput = [&](TfrmListFrame *f, const QString &r, const QString &folder,
                                      const QList<void *> &objects) {
        report = r;
        // The dialog returned the path without a slash; the list adds it before handing the folder
        // over.
        EXPECT_EQ(folder, out + u'/');
        // The objects arrive untyped. The cast holds because this hook is only reached from the
        // entity list here.
        for (void *o : objects)
            names << static_cast<TkrEntityInstance *>(o)->Name();
        installed(f, r, folder, objects);
    };
    krtest::MsgBoxScript answers;
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        QList<QAction *> reports;
        // A Tag of 1 picks out the report entries among the menu's other actions.
        for (QAction *a : f->PopupMenu()->actions())
            if (a->property("Tag").toInt() == 1)
                reports << a;
        ASSERT_EQ(reports.size(), 1) << "only the entity report";
        EXPECT_EQ(reports.first()->text(), u"エンティティ定義書"_s);
        Click(f, RowOf(f->Rows(), u"注文"_s));
        Click(f, RowOf(f->Rows(), u"顧客"_s), Qt::ControlModifier);
        // popup() returns at once, whereas exec() would stay in the menu's own loop and the
        // trigger below would not be reached.
        f->PopupMenu()->popup(f->List()->viewport()->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(reports.first()->isEnabled());
        reports.first()->trigger();
        f->PopupMenu()->close();
        f->reject();
    });
    Trigger("actModelEntity");
    // The saved hooks are put back here because TearDown does not touch them. An ASSERT inside the
    // list's lambda leaves that lambda only, so these two lines still run after it.
    TfrmListFrame::FolderDialog = savedFolder;
    TfrmListFrame::ReportOutput = installed;
    EXPECT_EQ(answers.seen, QStringList{u"レポート出力が完了しました。"_s});
    EXPECT_EQ(report, u"エンティティ定義書"_s);
    EXPECT_EQ(folderAsked, dir.path()) << "the last output folder";
    EXPECT_EQ(gOption.ERDFolder, out + u'/') << "the next output starts here";
    QStringList sorted = names;
    // The check does not depend on the order in which the objects were handed over. Sorting goes
    // by code unit, so 注 (6CE8) comes before 顧 (9867).
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{u"注文"_s, u"顧客"_s}));
    // One workbook with a sheet for each of the two.
    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(out + u'/' + files.first());
    QStringList held;
    // Sheets are numbered from 1. Cells equal to one of three names are collected, among them 商品,
    // which was not selected: if the report took in more than the selection, held would have a
    // third entry and the comparison would fail. Repeats are dropped because a name may stand in
    // several cells.
    for (int s = 1; s <= book->SheetCount(); ++s)
        for (const QVariantList &row : book->Sheets(s)->Values(book->Sheets(s)->UsedRange()))
            for (const QVariant &v : row)
                if (v.toString() == u"注文"_s || v.toString() == u"顧客"_s || v.toString() == u"商品"_s)
                    held << v.toString();
    held.removeDuplicates();
    held.sort();
    EXPECT_EQ(held, (QStringList{u"注文"_s, u"顧客"_s}));
}

// The test-data command runs on the row's entity; it waits for its tool
// and for a selected row.
TEST_F(ObjectListScenario, TestDataCommandRunsTheToolOnTheSelectedEntity)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"datagen.zev"_s));
    ASSERT_TRUE(w);
    krtest::MsgBoxScript answers;
    QStringList ran;
    const auto installed = TfrmEntityList::DataGenerate;
    ASSERT_TRUE(installed) << "the program installs the generator";
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        QAction *gen = f->Command(u"actDataGen"_s);
        ASSERT_TRUE(gen);
        // Each case sets the hook first, then changes the selection and reads the command's state
        // last: no tool with a row, a tool without a row, then both together.
        TfrmEntityList::DataGenerate = nullptr;
        Click(f, RowOf(f->Rows(), u"顧客"_s));
        EXPECT_FALSE(gen->isEnabled()) << "no tool installed";
        TfrmEntityList::DataGenerate = [&](TkrModelHost *owner, TkrEntityInstance *e) {
            EXPECT_EQ(owner, w);
            ran << e->Name();
        };
        f->List()->clearSelection();
        EXPECT_FALSE(gen->isEnabled()) << "no row, no test data";
        Click(f, RowOf(f->Rows(), u"注文"_s));
        ASSERT_TRUE(gen->isEnabled());
        gen->trigger();
        f->reject();
    });
    Trigger("actModelEntity");
    TfrmEntityList::DataGenerate = installed;
    EXPECT_EQ(ran, QStringList{u"注文"_s});
    EXPECT_TRUE(answers.seen.isEmpty());
    // Running the tool must not mark the model as changed by itself.
    EXPECT_FALSE(w->Model()->Modified());
}

// Every list shows its columns, so rows can be chosen with mouse and keyboard
// and its commands find them.
TEST_F(ObjectListScenario, EveryListShowsItsColumnsAndCtrlASelectsEveryRow)
{
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"lists.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The loop requires each of the ten menu actions to be enabled, so the database options are
    // set first and UpdateActions then brings the actions in line with them.
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    main->UpdateActions();
    for (const char *action : {"actModelEntity", "actModelView", "actModelAttr", "actModelIndex", "actModelStored",
                               "actModelRelation", "actModelDomain", "actModelCode", "actModelDBMapping",
                               "actModelSubModel"}) {
        SCOPED_TRACE(action);
        QAction *a = main->Action(QLatin1String(action));
        ASSERT_TRUE(a && a->isEnabled());
        bool shown = false;
        // The hook of the common base serves all ten kinds of list, so the checks use only what
        // the frame itself offers.
        TfrmListFrame::OnShown = [&](TfrmListFrame *f) {
            shown = true;
            EXPECT_GT(f->Rows()->columnCount(), 0);
            EXPECT_EQ(f->List()->header()->count(), f->Rows()->columnCount());
            f->List()->setFocus();
            QTest::keyClick(f->List(), Qt::Key_A, Qt::ControlModifier);
            // An empty list passes as well, with 0 selected out of 0 rows.
            EXPECT_EQ(f->SelectedCount(), f->Rows()->Count());
            f->reject();
        };
        a->trigger();
        // shown belongs to this pass of the loop and TearDown does not clear the base hook, so it
        // has to go here.
        TfrmListFrame::OnShown = nullptr;
        EXPECT_TRUE(shown);
    }
    w->Model()->SetModified(false);
}

// The keys the commands' captions show: 開く(O), 追加(A), 削除(D) and 終了(X)
// of the list, 登録(C) and 終了(X) of the editor it opens, each by Alt and
// its letter.
TEST_F(ObjectListScenario, TheKeysTheCaptionsShowAnswerAlt)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"altkeys.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    const qsizetype entities = root->Entities().Count();
    // The key goes to the active window, as a user's does.
    auto altKey = [](QWidget *window, QWidget *target, Qt::Key key) {
        window->activateWindow();
        // Activation is up to the window system and arrives later, so this polls for up to 200
        // times 10 ms, about two seconds, and then sends the key in any case.
        for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i)
            QTest::qWait(10);
        QTest::keyClick(target, key, Qt::AltModifier);
    };
    // How often each command ran, by its name.
    QMap<QString, int> ran;
    // The window is the context object of the connection, so counting stops when it is destroyed.
    // The totals in ran go on across windows.
    auto count = [&ran](QWidget *window, const char *name) {
        auto *a = window->findChild<QAction *>(QLatin1String(name));
        EXPECT_TRUE(a) << name;
        if (a)
            QObject::connect(a, &QAction::triggered, window, [&ran, name] { ++ran[QLatin1String(name)]; });
    };
    int editors = 0;
    TfrmEntity::OnShown = Guarded<TfrmEntity>([&](TfrmEntity *e) {
        ++editors;
        count(e, "actOk");
        // The editor opens twice: first by Alt+O, where a new name is registered, then by Alt+A,
        // where it is left without registering. Both times Alt+X has to close it.
        if (editors == 1) {
            // An edit, registered by Alt+C.
            auto *name = e->findChild<QLineEdit *>(u"txtLogicalName"_s);
            ASSERT_TRUE(name);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, u"Renamed"_s);
            altKey(e, name, Qt::Key_C);
            EXPECT_EQ(ran.value(u"actOk"_s), 1) << "Alt+C registered nothing";
        }
        // The key needs a target even when nothing in the editor has the focus; then the window
        // itself takes it.
        altKey(e, e->focusWidget() ? e->focusWidget() : e, Qt::Key_X);
        for (int i = 0; i < 100 && e->isVisible(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(e->isVisible()) << "Alt+X left the editor open";
    });
    bool shown = false;
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        shown = true;
        for (const char *name : {"actEdit", "actAdd", "actDelete"})
            count(f, name);
        f->List()->setFocus();
        // Sets the current row and the selection together, over the whole row. It is called again
        // before the delete, so that the command has a row whatever adding did to the selection.
        const auto selectFirst = [f] {
            f->List()->selectionModel()->setCurrentIndex(f->List()->model()->index(0, 0),
                                                         QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        };
        selectFirst();
        altKey(f, f->List(), Qt::Key_O);
        EXPECT_EQ(editors, 1) << "Alt+O opened no editor";
        altKey(f, f->List(), Qt::Key_A);
        EXPECT_EQ(editors, 2) << "Alt+A added nothing";
        // The delete asks first: answered no, the model keeps the entity.
        krtest::MsgBoxScript no;
        no.answers = {IDNO, IDNO};
        selectFirst();
        altKey(f, f->List(), Qt::Key_D);
        // The counter shows that the key reached the command, as the answer no leaves no trace in
        // the model.
        EXPECT_EQ(ran.value(u"actDelete"_s), 1) << "Alt+D did not ask to delete";
        altKey(f, f->List(), Qt::Key_X);
        for (int i = 0; i < 100 && f->isVisible(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(f->isVisible()) << "Alt+X left the list open";
    });
    Trigger("actModelEntity");
    EXPECT_TRUE(shown);
    EXPECT_EQ(editors, 2);
    EXPECT_EQ(ran.value(u"actEdit"_s), 1);
    EXPECT_EQ(ran.value(u"actAdd"_s), 1);
    // Nothing was gained or lost: the added entity was never registered and the delete was
    // declined.
    EXPECT_EQ(root->Entities().Count(), entities + 0);
    w->Model()->SetModified(false);
}

TEST_F(ObjectListScenario, ListCommandsCarryTheirOwnHints)
{
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"hints.zev"_s));
    ASSERT_TRUE(w);
    main->UpdateActions();
    const QString exit = u"終了|編集を中断し画面を閉じます。"_s;
    const struct
    {
        const char *action;
        QStringList hints; // tool bar order: tool tip, a bar, status text
    } cases[] = {
        {"actModelView",
         {u"開く|ビュー修正画面を開きます。"_s, u"追加|ビューを追加します。"_s, u"削除|選択中のビューを削除します。"_s, exit}},
        {"actModelDomain",
         {u"開く|ドメイン修正画面を開きます。"_s, u"追加|ドメインを追加します。"_s, u"削除|選択中のドメインを削除します。"_s,
          u"インポート|XMLファイルからドメイン情報をインポートします。"_s,
          u"エクスポート|ドメイン情報をXMLファイルにエクスポートします。"_s, exit}},
        {"actModelSubModel",
         {u"開く|選択したサブモデルを表示します。"_s, u"修正|サブモデル修正画面を開きます。"_s, u"追加|サブモデルを追加します。"_s,
          u"削除|選択中のサブモデルを削除します。"_s, exit}},
        {"actModelStored",
         {u"開く|プロシージャ／ファンクション／トリガー画面を開きます。"_s,
          u"削除|選択中のプロシージャ／ファンクション／トリガーを削除します。"_s, exit}},
    };
    // For each list the hints are gathered from its tool bar as tool tip, a bar and status text,
    // and compared as a whole, so a missing, extra or misplaced button fails as well as a wrong
    // text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *a = main->Action(QLatin1String(c.action));
        ASSERT_TRUE(a && a->isEnabled());
        QStringList seen;
        TfrmListFrame::OnShown = [&](TfrmListFrame *f) {
            auto *bar = f->findChild<QToolBar *>(u"tolCmd"_s);
            ASSERT_TRUE(bar);
            // Separators are actions too but carry no command, so they are left out.
            for (QAction *b : bar->actions())
                if (!b->isSeparator())
                    seen << b->toolTip() + u'|' + b->statusTip();
            f->reject();
        };
        a->trigger();
        TfrmListFrame::OnShown = nullptr;
        EXPECT_EQ(seen, c.hints);
    }
    w->Model()->SetModified(false);
}

TEST_F(ObjectListScenario, MappingChangeSetsTheRowsOwnEntity)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"mapping.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    auto *map = new TkrDBMapping(root, root->MaxID());
    map->SetName(u"販売DB"_s);
    // Two tables whose names differ only in case, as a read file may hold.
    auto *lower = new TkrEntityInstance(root, root->MaxID());
    lower->SetName(u"item"_s);
    lower->SetPhysicalName(u"item"_s);
    auto *upper = new TkrEntityInstance(root, root->MaxID());
    upper->SetName(u"ITEM"_s);
    upper->SetPhysicalName(u"ITEM"_s);
    // Stands in for the picker dialog: it puts the chosen mapping into the reference and returns
    // true, as if the user had confirmed.
    TfrmEntityList::DBMapPicker = [&](TkrModelHost *, TkrDBMapping *&m) {
        m = map;
        return true;
    };
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        // Finds the row by the entity object and not by its caption, as the two captions differ
        // only in case.
        Click(f, f->Rows()->RowOf(upper));
        ASSERT_TRUE(f->Command(u"actChangeDBMapping"_s)->isEnabled());
        f->Command(u"actChangeDBMapping"_s)->trigger();
        EXPECT_EQ(f->Rows()->Text(f->Rows()->RowOf(upper), 3), u"販売DB"_s);
        f->reject();
    });
    Trigger("actModelEntity");
    TfrmEntityList::DBMapPicker = nullptr;
    // The row's own entity gets the mapping, while the other keeps 0. A lookup that ignores case
    // could have hit item, which was created first.
    EXPECT_EQ(upper->DBMappingID(), map->ID());
    EXPECT_EQ(lower->DBMappingID(), 0);
    w->Model()->SetModified(false);
}

// The column widths live under the list's key by position: a new list reads
// them back, and a layout with fewer columns takes the first ones and leaves
// the others stored for the wider layout.
TEST_F(ObjectListScenario, ColumnWidthsComeBackByPositionAcrossLayouts)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"widths.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    // Six different widths, so that a shift by even one position shows.
    const QList<int> wide{111, 122, 133, 144, 155, 166};
    QList<int> shownWidths;
    // Opens the entity list, notes the widths it shows and sets those of
    // set (by position) before it is closed.
    auto openList = [&](const QList<int> &set) {
        shownWidths.clear();
        bool shown = false;
        TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
            shown = true;
            QHeaderView *h = f->List()->header();
            for (int c = 0; c < h->count(); ++c)
                shownWidths << h->sectionSize(c);
            for (int c = 0; c < set.size() && c < h->count(); ++c)
                h->resizeSection(c, set[c]);
            f->Command(u"actExit"_s)->trigger();
        });
        Trigger("actModelEntity");
        EXPECT_TRUE(shown);
    };
    // Reads by position until the first missing value, eight at most. A missing key gives an empty
    // list.
    auto stored = [] {
        QList<int> out;
        TkrRegistry reg;
        if (!reg.OpenKey(u"GUI\\ENTITYLIST"_s, false))
            return out;
        for (int i = 0; i < 8 && reg.ValueExists(ListColumnValueName(i)); ++i)
            out << reg.GetInteger(ListColumnValueName(i), -1);
        return out;
    };

    openList(wide);
    // SetUp removed the stored layout, so these are the widths the list starts with by itself.
    const QList<int> designed = shownWidths;
    ASSERT_EQ(designed.size(), 6) << "multi-database layout";
    EXPECT_EQ(stored(), wide);
    openList({});
    EXPECT_EQ(shownWidths, wide) << "a new list reads the widths back";

    // PostgreSQL has four columns: the first four stored widths, by position.
    root->DBOption.DBType = dtPostgreSQL;
    root->DBOption.DBMulti = false;
    // Only position 3 changes, from 144 to 70. The four-column list writes four values and must
    // not touch those behind them.
    openList({111, 122, 133, 70});
    EXPECT_EQ(shownWidths, wide.mid(0, 4));
    EXPECT_EQ(stored(), (QList<int>{111, 122, 133, 70, 155, 166})) << "positions 4 and 5 stay for wider layouts";

    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    openList({});
    // The wide layout is made up of both: 111, 122, 133 and 70 from the narrow list, 155 and 166
    // from the wide one before it.
    EXPECT_EQ(shownWidths, (QList<int>{111, 122, 133, 70, 155, 166}));
    // The last hook still refers to variables of an openList call that has returned.
    TfrmEntityList::OnShown = nullptr;
    w->Model()->SetModified(false);
}

TEST_F(ObjectListScenario, TreeListCommandSelectsTheNodesEntityAtTheTop)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"tree.zev"_s));
    ASSERT_TRUE(w);
    TkrEntityInstance *orders = w->Model()->Instance()->Entities().FindLName(u"注文"_s, true);
    TkrObjectNode *node = nullptr;
    // An entity can have several nodes in the tree, so the kind decides which one is passed on.
    for (TkrObjectNode *n : w->Tree()->NodesOf(orders))
        if (n->Kind == tkEntity)
            node = n;
    ASSERT_TRUE(node);
    bool shown = false;
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        shown = true;
        ASSERT_EQ(f->SelectedRows().size(), 1);
        EXPECT_EQ(f->Rows()->Text(f->SelectedRows().first(), 0), u"注文"_s);
        f->reject();
    });
    // The tree calls the list through a static hook, which has to be installed before it can be
    // called here directly.
    ASSERT_TRUE(TfrmERD::TreeCommand);
    TfrmERD::TreeCommand(w, u"mnuTreeList"_s, node);
    EXPECT_TRUE(shown);
}

// --- Pictures ---

class ObjectListPictures : public ObjectListScenario
{
protected:
    void SetUp() override
    {
        ObjectListScenario::SetUp();
        family = krtest::registerNotoSansCjk();
        ASSERT_FALSE(family.isEmpty());
        QApplication::setFont(QFont(family, 9));
    }
    static void Save(QWidget *f, const QString &name)
    {
        // Lets pending layout and paint events finish, so the picture shows the window at its new
        // size.
        QApplication::processEvents();
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        // An empty or unpainted window would also save without error; more than 1000 inked pixels
        // rule that out.
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 1000);
    }
    QString family;
};

TEST_F(ObjectListPictures, EntityListMultiDatabaseWithColourSquares)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"multi.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    auto *sales = new TkrDBMapping(root, root->MaxID());
    sales->SetName(u"販売DB"_s);
    // Colours are held as blue, green, red from the high byte down: 00 C0 FF is blue 0, green 192,
    // red 255.
    sales->SetBackColor(0x00C0FF); // orange (BGR)
    auto *master = new TkrDBMapping(root, root->MaxID());
    master->SetName(u"マスタDB"_s);
    master->SetBackColor(0xFF8000); // blue-ish (BGR)
    // Any name containing 顧客 goes to the master database, so 個人顧客 does as well as 顧客 itself.
    for (TkrEntityInstance *e : root->Entities())
        e->SetDBMappingID(e->Name().contains(u"顧客"_s) ? master->ID() : sales->ID());
    TfrmEntityList::OnShown = Guarded<TfrmEntityList>([&](TfrmEntityList *f) {
        auto *rows = static_cast<TkrEntityRows *>(f->Rows());
        EXPECT_EQ(rows->ColDBMapping(), 3);
        f->resize(900, 360);
        f->List()->setColumnWidth(3, 160);
        Save(f, u"entitylist-multidb"_s);
        // The squares stand in the mapping column in each mapping's colour.
        const QImage img = f->List()->viewport()->grab().toImage();
        const int row = RowOf(rows, u"顧客"_s);
        const QRect cell = f->List()->visualRect(rows->index(row, 3));
        // The probe lies 9 pixels right of and 8 below the cell's corner and has to fall inside
        // the square; moving or shrinking the square means moving the probe. Widget coordinates
        // are used as image pixels, which holds at a scale factor of 1.
        const QColor inside = img.pixelColor(cell.left() + 9, cell.top() + 8);
        // The mapping's FF8000 read as blue, green, red gives red 0, green 128, blue 255, which is
        // this colour in QColor's order.
        EXPECT_EQ(inside, QColor(0x00, 0x80, 0xFF)) << "マスタDB's colour";
        for (const QString &t : {u"エンティティ名"_s, u"DBマッピング"_s, u"販売DB"_s, u"顧客"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(t, f->List()->font())) << t.toStdString();
        f->reject();
    });
    Trigger("actModelEntity");
    w->Model()->SetModified(false);
}

TEST_F(ObjectListPictures, AttributeListAndDomainPicker)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"attrpng.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    for (const char16_t *n : {u"金額", u"名称", u"区分"}) {
        auto *d = new TkrDomain(root, root->MaxID());
        d->SetName(QString::fromUtf16(n));
        d->SetColumnName(u"COL"_s + QString::number(root->Domains().Count()));
        d->SetDataType(u"NUMBER"_s);
        d->SetDataLength(10);
    }
    TfrmAttrList::OnShown = Guarded<TfrmAttrList>([&](TfrmAttrList *f) {
        f->resize(900, 400);
        Save(f, u"attrlist"_s);
        for (const QString &t : {u"属性名"_s, u"データ型"_s, u"類似名称で検索"_s, u"顧客名"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(t, f->List()->font())) << t.toStdString();
        // The command works on the selection, so one row is chosen before the picker is opened.
        Click(f, 0);
        TfrmSelectDomain::OnShown = Guarded<TfrmSelectDomain>([&](TfrmSelectDomain *d) {
            QTreeWidget *list = d->DomainList();
            // Reverse model order below "<ドメインなし>".
            QStringList shown;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                shown << list->topLevelItem(i)->text(0);
            // The domains were created as 金額, 名称, 区分 and are listed the other way round, with the
            // entry for no domain staying first.
            EXPECT_EQ(shown, (QStringList{u"<ドメインなし>"_s, u"区分"_s, u"名称"_s, u"金額"_s}));
            Save(d, u"seldomain"_s);
            EXPECT_TRUE(krtest::drawnInJapaneseFont(u"ドメイングループ"_s, d->font()));
            // Leaving by reject means that no domain is chosen; this test is only after the
            // pictures and the order.
            d->reject();
        });
        f->Command(u"actChangeDomain"_s)->trigger();
        f->reject();
    });
    Trigger("actModelAttr");
    w->Model()->SetModified(false);
}

} // namespace
