// The key, relationship, tablespace and buffer-pool lists used as a designer
// uses them: opened from the main window or the tree, rows chosen, keys
// pressed and questions answered; then the model, the backup and what the
// list shows are checked. Each list is also rendered.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "controls/krstsbar.h"
#include "app/apptestutil.h"
#include "diagram/model.h"
#include "editors/fbufs.h"
#include "editors/findexs.h"
#include "editors/frelations.h"
#include "editors/ftbss.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/tablespace.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Each test prepares a model, puts its checks into a list's static OnShown hook through Guarded,
// and opens the list by a main-window command or the tree menu. The helpers act on the open list
// with real mouse and key events, while a message-box script supplies the answers and records the
// questions. Trigger returns after the list has closed, and the test then checks the model and
// whether a backup file was written. SetUp changes the global options and TearDown puts them back,
// so that no test passes its settings on.
class KeyListScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        savedOptions = gOption;
        // With this set, deleting keys or relationships is expected to leave a backup file; it
        // also gives meaning to the checks that the storage lists leave none.
        gOption.DelBackMode = true;
        QDir().mkpath(gOption.TempFolder);
    }
    void TearDown() override
    {
        // The hooks are static and refer to locals of the test that set them, so they must not
        // survive it.
        TfrmIndexList::OnShown = nullptr;
        TfrmRelationList::OnShown = nullptr;
        TfrmTBSList::OnShown = nullptr;
        TfrmBufferPoolList::OnShown = nullptr;
        krtest::MainWindowFixture::TearDown();
        // Restored last, so the main window is torn down under the same options the test ran with.
        gOption = savedOptions;
    }
    // A copy of the whole structure, which lets a test change further fields, as the rename test
    // does with LNameCase, LNameSync and ShowAttr, without restoring them itself.
    TkrOption savedOptions;

    // A list's body: it runs inside the modal loop and the list is closed
    // afterwards even when the body failed halfway.
    template <class F> static std::function<void(F *)> Guarded(std::function<void(F *)> body)
    {
        // The body is captured by value because the returned function outlives this call. A failed
        // ASSERT returns from body alone, so the visibility check below is still reached; a list
        // that the body closed itself is not closed twice.
        return [body](F *f) {
            body(f);
            if (f->isVisible())
                f->Command(u"actExit"_s)->trigger();
        };
    }

    // Clicks the row's caption as a user does; with ctrl the row joins the
    // selection.
    static void ClickRow(TfrmListFrame *f, int row, bool ctrl = false)
    {
        // Stops the -1 that RowCaptioned gives for a missing caption. The ASSERT leaves this
        // helper only, and the caller carries on.
        ASSERT_GE(row, 0);
        // Off the caption, where a click would start the rename.
        const QRect r = f->List()->visualRect(f->Rows()->index(row, std::min(1, f->Rows()->columnCount() - 1)));
        // The rectangle belongs to column 1, or to column 0 in a one-column list, where min(1, 1 -
        // 1) gives 0. It is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget.
        QTest::mouseClick(f->List()->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                          r.center());
    }
    static QStringList Column(TfrmListFrame *f, int column)
    {
        // Reads the cells from the top row down, so the result also shows the current sort order.
        QStringList out;
        for (int r = 0; r < f->Rows()->Count(); ++r)
            out << f->Rows()->Text(r, column);
        return out;
    }
    static int RowCaptioned(TfrmListFrame *f, const QString &caption)
    {
        // The first row with this caption, or -1 when there is none.
        return Column(f, 0).indexOf(caption);
    }
    // Selects the row, presses F2, types the text over the caption and
    // ends the edit with Enter.
    static void RenameRow(TfrmListFrame *f, const QString &caption, const QString &text)
    {
        ClickRow(f, RowCaptioned(f, caption));
        QTest::keyClick(f->List(), Qt::Key_F2);
        auto *edit = f->List()->findChild<QLineEdit *>();
        // The in-place editor is a child of the list while a rename is running; finding none means
        // that F2 did not start one.
        ASSERT_TRUE(edit && edit->isVisible()) << caption.toStdString();
        edit->selectAll();
        // Japanese text comes through the input method.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(edit, &typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // The edit is committed from the event loop.
        QTRY_VERIFY(!f->List()->Editing());
        // The end of editing does not prove that events posted along with it have run. The short
        // wait lets them finish before the caller reads the rows or the recorded messages.
        QTest::qWait(20);
    }
    // Tests remove this file before they open a list, so finding it afterwards means that this run
    // wrote it.
    QString BackupFile(TfrmERD *w) const { return w->Model()->DelFileName(); }
};

TEST_F(KeyListScenario, DeletingAPrimaryKeyEmptiesItAndAUsedKeyIsRefused)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"keys.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *item = root->Entities().FindLName(u"注文明細"_s, true);
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(item && orders);
    TkrIndex *pk = item->PrimaryKey();
    const qsizetype keyColumns = pk->Columns().Count();
    ASSERT_GT(keyColumns, 0);
    // The attributes are copied out now because the deletion empties pk->Columns(), and the last
    // checks still need to know which columns were in the key.
    const QList<TkrAttribute *> formerKey = [&] {
        QList<TkrAttribute *> l;
        for (TkrAttribute *a : pk->Columns())
            l << a;
        return l;
    }();
    // A file left by an earlier run would make the existence checks below meaningless.
    QFile::remove(BackupFile(w));

    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmIndexList::OnShown = Guarded<TfrmIndexList>([&](TfrmIndexList *f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), u"インデックスリスト"_s);
        const int before = f->Rows()->Count();
        // The panel gives the total and the number selected: the list opens with one row already
        // chosen.
        EXPECT_EQ(f->StatusBar()->PanelText(0), QString::number(before) + u"個中 1個のオブジェクトを選択中。"_s);

        // A key a relationship uses is refused before anything goes, even
        // with a free key selected above it.
        answers.answers = {IDYES};
        ClickRow(f, RowCaptioned(f, u"注文明細PK"_s));
        ClickRow(f, RowCaptioned(f, u"注文PK"_s), true);
        QTest::keyClick(f->List(), Qt::Key_Delete);
        // Both messages are recorded in this order: the question comes first, and the refusal
        // follows the Yes.
        EXPECT_EQ(answers.seen, (QStringList{u"このインデックスを削除しますか？"_s,
                                             u"リレーションで使用しているため、削除できません。"_s}));
        EXPECT_EQ(f->Rows()->Count(), before);
        EXPECT_EQ(item->PrimaryKey()->Columns().Count(), keyColumns);
        EXPECT_FALSE(QFileInfo::exists(BackupFile(w))) << "refused before the backup";

        // The free primary key alone: asked, backed up, emptied.
        answers.seen.clear();
        answers.answers = {IDYES};
        ClickRow(f, RowCaptioned(f, u"注文明細PK"_s));
        QTest::keyClick(f->List(), Qt::Key_Delete);
        EXPECT_EQ(answers.seen, QStringList{u"このインデックスを削除しますか？"_s});
        // One row goes although the key object stays in the model, because a key without columns
        // has no row.
        EXPECT_EQ(f->Rows()->Count(), before - 1);
        EXPECT_EQ(RowCaptioned(f, u"注文明細PK"_s), -1) << "an empty key is not listed";
        EXPECT_TRUE(QFileInfo::exists(BackupFile(w))) << "the backup is written first";
        EXPECT_EQ(f->SelectedCount(), 1) << "the row at the remembered position is selected";
    });
    Trigger("actModelIndex");
    ASSERT_TRUE(shown);
    // Compares pointers: deleting a primary key clears the existing object and does not put a new
    // one in its place.
    EXPECT_EQ(item->PrimaryKey(), pk) << "the entity keeps its key object";
    ASSERT_EQ(item->Indexes().Count(), 1);
    EXPECT_EQ(pk->Columns().Count(), 0);
    EXPECT_EQ(pk->PhysicalName(), u""_s);
    // The columns themselves survive the deletion and merely stop being part of the key.
    for (TkrAttribute *a : formerKey)
        EXPECT_FALSE(a->IsPrimaryKey()) << a->Name().toStdString();
    EXPECT_EQ(orders->PrimaryKey()->Columns().Count(), 1) << "the refused key is whole";
    EXPECT_TRUE(w->Model()->Modified());
}

TEST_F(KeyListScenario, RenameInPlaceAndOpenFromTheTree)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"rename.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    TkrIndex *date = orders->Indexes().FindLName(u"注文日索引"_s, true);
    ASSERT_TRUE(date);
    // The two options work together on a rename: the typed ix_date is stored as IX_DATE, and the
    // physical name takes the same value. They are set before the list opens.
    gOption.LNameCase = ecUpperCase;
    gOption.LNameSync = nsAlSync;

    krtest::MsgBoxScript answers;
    int shown = 0;
    TfrmIndexList::OnShown = Guarded<TfrmIndexList>([&](TfrmIndexList *f) {
        ++shown;
        // F2, a name another key of the entity has (other case): refused.
        RenameRow(f, u"注文日索引"_s, u"注文pk"_s);
        EXPECT_EQ(answers.seen, QStringList{u"同じインデックス名が既に存在しています。"_s});
        EXPECT_EQ(date->Name(), u"注文日索引"_s);

        answers.seen.clear();
        RenameRow(f, u"注文日索引"_s, u"ix_date"_s);
        EXPECT_TRUE(answers.seen.isEmpty());
        // Searched by the new caption, without assuming that the row kept its position.
        const int renamed = RowCaptioned(f, u"IX_DATE"_s);
        ASSERT_GE(renamed, 0) << "upper case by the option";
        EXPECT_EQ(f->Rows()->Text(renamed, 1), u"IX_DATE"_s) << "the physical-name cell follows";
    });
    // 一覧表示 on the entity's index folder opens the key list.
    gOption.ShowAttr = true;
    // The tree is refilled after ShowAttr is set, because the lookup below needs a node for the
    // key itself.
    w->SetTreeAll();
    // value(0) gives null on an empty list, so a missing node ends in the ASSERT and not in a bad
    // access.
    TkrObjectNode *node = w->Tree()->NodesOf(date).value(0);
    ASSERT_TRUE(node && node->Parent);
    // The menu is built for the current node, so the folder above the key is made current first.
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(node->Parent));
    // The caller owns the menu. The action found in it is its child, so the menu has to live until
    // the action has been triggered.
    std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
    QAction *list = menu->findChild<QAction *>(u"mnuTreeList"_s);
    ASSERT_TRUE(list && list->isVisible() && list->isEnabled());
    list->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(date->Name(), u"IX_DATE"_s);
    EXPECT_EQ(date->PhysicalName(), u"IX_DATE"_s);
}

TEST_F(KeyListScenario, RelationshipListShowsSubtypesAndChangesTheirModelTogether)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"relations.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    ASSERT_GT(root->SubTypes().Count(), 0);
    TkrSubTypeInstance *sub = root->SubTypes().GetItem(0);
    // The checks below rely on the subtype having exactly these two members: changing one must
    // affect the other, and removing both must leave it empty.
    ASSERT_EQ(sub->Relations().Count(), 2);
    TkrRelationInstance *member = sub->Relations().GetItem(0);
    TkrRelationInstance *other = sub->Relations().GetItem(1);
    const qsizetype relations = root->Relations().Count();
    QFile::remove(BackupFile(w));

    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmRelationList::OnShown = Guarded<TfrmRelationList>([&](TfrmRelationList *f) {
        shown = true;
        EXPECT_EQ(f->Rows()->Count(), relations);
        // Found by object and not by caption, which also works when the rows are refilled or
        // reordered.
        const int row = f->Rows()->RowOf(member);
        ASSERT_GE(row, 0);
        EXPECT_EQ(f->Rows()->Text(row, 3), u"依存(サブタイプ)"_s);

        // The find text matches entity names, not constraint names.
        f->FindBox()->setText(member->PhysicalName());
        // The filter is applied by Enter. A constraint name leaves 0 rows, which shows that this
        // text is not searched.
        QTest::keyClick(f->FindBox(), Qt::Key_Return);
        EXPECT_EQ(f->Rows()->Count(), 0);
        EXPECT_EQ(f->StatusBar()->PanelText(0), u"0個のオブジェクトがあります。"_s);
        // Upper case is used to show that the search ignores it. At least one row is expected, not
        // exactly one, since an entity may be the child in several relationships.
        f->FindBox()->setText(member->ChildEntity()->Name().toUpper());
        QTest::keyClick(f->FindBox(), Qt::Key_Return);
        EXPECT_GE(f->Rows()->Count(), 1);
        f->FindBox()->clear();
        // Enter on an empty box removes the filter and brings all rows back, which the following
        // steps need.
        QTest::keyClick(f->FindBox(), Qt::Key_Return);
        EXPECT_EQ(f->Rows()->Count(), relations);

        // 論理モデルのみ on one member: both members' rows turn blue at once.
        ClickRow(f, f->Rows()->RowOf(member));
        f->Command(u"actShowLogical"_s)->trigger();
        // The command ran with member alone selected, so a change in other shows that the members
        // of a subtype share one setting.
        EXPECT_EQ(other->ShowType(), stLogical);
        const QColor blue(Qt::blue);
        EXPECT_EQ(f->Rows()->data(f->Rows()->index(f->Rows()->RowOf(other), 0), Qt::ForegroundRole).value<QColor>(),
                  blue);

        // Deleting both members takes the subtype with them.
        answers.answers = {IDYES};
        ClickRow(f, f->Rows()->RowOf(member));
        ClickRow(f, f->Rows()->RowOf(other), true);
        QTest::keyClick(f->List(), Qt::Key_Delete);
        // One question covers both selected rows, so a single Yes is enough.
        EXPECT_EQ(answers.seen, QStringList{u"このリレーションシップを削除しますか？"_s});
        EXPECT_EQ(f->Rows()->Count(), relations - 2);
    });
    Trigger("actModelRelation");
    ASSERT_TRUE(shown);
    // The subtype was never selected; it goes because its last relationships went.
    EXPECT_EQ(root->SubTypes().Count(), 0);
    EXPECT_EQ(root->Relations().Count(), relations - 2);
    EXPECT_TRUE(QFileInfo::exists(BackupFile(w)));
}

TEST_F(KeyListScenario, TablespaceSizesSortAsNumbersAndStorageListsKeepNoBackup)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    // The database type is set before the list opens, since the list takes its wording from it:
    // filegroups here, not tablespaces.
    root->DBOption.DBType = dtSQLServer;
    // The sizes are chosen so that the two orders differ: as text 100 comes before 20 and 35.5, as
    // numbers it comes last.
    for (const auto &[name, size] : {std::pair{u"FG_BIG"_s, u"100"_s}, std::pair{u"FG_SMALL"_s, u"20"_s},
                                     std::pair{u"FG_MID"_s, u"35.5"_s}}) {
        // Constructing the object with root is enough to put it in the model; no separate add call
        // follows, and the list shows it.
        auto *t = new TkrTableSpace(root, root->MaxID());
        t->SetName(name);
        // The size shown in the list comes from the data file, not from a field of the tablespace.
        t->DataFiles().Add()->Size = size;
    }
    QFile::remove(BackupFile(w));
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmTBSList::OnShown = Guarded<TfrmTBSList>([&](TfrmTBSList *f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), u"ファイルグループリスト"_s);
        EXPECT_EQ(f->Rows()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"ファイルグループ名"_s);
        EXPECT_EQ(f->SelectedCount(), 0) << "nothing is selected";
        // A click on the size header sorts by number: 20 before 100.
        QHeaderView *h = f->List()->header();
        // The click lands 10 pixels inside the left edge of column 1; the viewport position stays
        // right even if the header is scrolled.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 5));
        EXPECT_EQ(Column(f, 1), (QStringList{u"20"_s, u"35.5"_s, u"100"_s}));
        // A second click on the same header reverses the order.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 5));
        EXPECT_EQ(Column(f, 1), (QStringList{u"100"_s, u"35.5"_s, u"20"_s}));

        answers.answers = {IDYES};
        ClickRow(f, RowCaptioned(f, u"FG_MID"_s));
        QTest::keyClick(f->List(), Qt::Key_Delete);
        EXPECT_EQ(answers.seen, QStringList{u"この表領域を削除しますか？"_s});
        // The rows keep the descending sort from the second click: 100 for FG_BIG, then 20 for
        // FG_SMALL.
        EXPECT_EQ(Column(f, 0), (QStringList{u"FG_BIG"_s, u"FG_SMALL"_s}));
        EXPECT_EQ(f->SelectedCount(), 0) << "after a command nothing is selected";
    });
    Trigger("actModelTBS");
    ASSERT_TRUE(shown);
    EXPECT_EQ(root->TableSpaces().Count(), 2);
    EXPECT_FALSE(QFileInfo::exists(BackupFile(w))) << "the storage lists write no backup";

    // The same model is switched to DB2 for the buffer-pool half. The record and the flag are
    // reset because both halves share them.
    root->DBOption.DBType = dtDB2;
    auto *pool = new TkrDB2BufferPool(root, root->MaxID());
    pool->SetName(u"BP8K"_s);
    answers.seen.clear();
    shown = false;
    TfrmBufferPoolList::OnShown = Guarded<TfrmBufferPoolList>([&](TfrmBufferPoolList *f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), u"バッファプールリスト"_s);
        // No and then Yes on the same row: the first must leave it in place, the second must
        // remove it, and each asks its own question.
        answers.answers = {IDNO};
        ClickRow(f, 0);
        QTest::keyClick(f->List(), Qt::Key_Delete);
        EXPECT_EQ(f->Rows()->Count(), 1) << "No keeps the pool";
        answers.answers = {IDYES};
        ClickRow(f, 0);
        QTest::keyClick(f->List(), Qt::Key_Delete);
        EXPECT_EQ(answers.seen,
                  (QStringList{u"このバッファプールを削除しますか？"_s, u"このバッファプールを削除しますか？"_s}));
        EXPECT_EQ(f->Rows()->Count(), 0);
    });
    Trigger("actModelBufferPool");
    ASSERT_TRUE(shown);
    EXPECT_EQ(root->DB2BufferPools().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(BackupFile(w)));
}

// Ctrl+A selects every row of the key list; the storage lists have no such
// key and keep the one row chosen, and no status bar.
TEST_F(KeyListScenario, StorageListsHaveNoCtrlAAndNoStatusBar)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"ctrla.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtDB2;
    // Three of each, so that selecting everything would give 3 and could not be mistaken for the
    // single clicked row.
    for (const QString &name : {u"TS_A"_s, u"TS_B"_s, u"TS_C"_s}) {
        auto *t = new TkrTableSpace(root, root->MaxID());
        t->SetName(name);
        auto *pool = new TkrDB2BufferPool(root, root->MaxID());
        pool->SetName(u"BP_"_s + name);
    }
    // Selected rows after a click on the first row and Ctrl+A.
    auto pressCtrlA = [](TfrmListFrame *f) {
        // Compares what is on screen with the list's own setup, so the same check serves the key
        // list and both storage lists.
        EXPECT_EQ(f->StatusBar()->isVisible(), f->Setup().HasStatus) << "the storage lists have no status bar";
        ClickRow(f, 0);
        EXPECT_EQ(f->SelectedCount(), 1);
        QTest::keyClick(f->List(), Qt::Key_A, Qt::ControlModifier);
        return f->SelectedCount();
    };
    // Starting at -1 keeps a list that never opened from passing, as neither 1 nor the number of
    // keys can match it.
    int keys = -1, tablespaces = -1, pools = -1, keyRows = 0;
    TfrmIndexList::OnShown = Guarded<TfrmIndexList>([&](TfrmIndexList *f) {
        keyRows = f->Rows()->Count();
        keys = pressCtrlA(f);
    });
    Trigger("actModelIndex");
    TfrmTBSList::OnShown = Guarded<TfrmTBSList>([&](TfrmTBSList *f) { tablespaces = pressCtrlA(f); });
    Trigger("actModelTBS");
    TfrmBufferPoolList::OnShown = Guarded<TfrmBufferPoolList>([&](TfrmBufferPoolList *f) { pools = pressCtrlA(f); });
    Trigger("actModelBufferPool");
    // With a single key, select-all and a plain click would give the same count and the comparison
    // below would prove nothing.
    ASSERT_GT(keyRows, 1);
    EXPECT_EQ(keys, keyRows) << "the key list selects every row";
    EXPECT_EQ(tablespaces, 1) << "the tablespace list has no Ctrl+A";
    EXPECT_EQ(pools, 1) << "the buffer-pool list has no Ctrl+A";
    w->Model()->SetModified(false);
}

// --- Renderings ---

void RenderList(TfrmListFrame *f, const QString &file)
{
    // Gives the list time to lay itself out and paint before the picture is taken.
    QTest::qWait(20);
    const QImage img = f->grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/"_s + file));
    QHeaderView *h = f->List()->header();
    for (int c = 0; c < f->Rows()->columnCount(); ++c) {
        // Leaves out columns too narrow or too far right to show a caption. With a viewport 600
        // wide, a column starting at 560 is still checked and one starting at 561 is not.
        if (h->sectionSize(c) < 40 || h->sectionViewportPosition(c) > h->viewport()->width() - 40)
            continue;
        const QString caption = f->Rows()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_TRUE(krtest::drawnInJapaneseFont(caption, h->font())) << caption.toStdString();
        // The picture covers the whole frame, so header positions are mapped into it. The area is
        // drawn in by 2 pixels on each side, 100 becoming 96, to keep the section borders out of
        // the ink count.
        const QRect area(h->mapTo(f, QPoint(h->sectionViewportPosition(c) + 2, 2)),
                         QSize(h->sectionSize(c) - 4, h->height() - 4));
        // The font check alone does not prove that anything was painted; a header left blank fails
        // here.
        EXPECT_GT(krtest::inkIn(img, area).columns, 5) << caption.toStdString() << " " << file.toStdString();
    }
}

TEST_F(KeyListScenario, ListsRenderTheirJapaneseCaptions)
{
    // Registered before any list opens, so the captions can be drawn in this font from the start.
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"render.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The multi-database layout with its colour squares.
    root->DBOption.DBType = dtSQLServer;
    // Multi-database mode is what adds the DBマッピング column that the index list is checked for.
    root->DBOption.DBMulti = true;
    auto *map = new TkrDBMapping(root, root->MaxID());
    map->SetName(u"販売DB"_s);
    map->SetBackColor(0x00C0FF);
    // Each entity gets the mapping, so the rows for their keys have something to show in that
    // column.
    for (TkrEntityInstance *e : root->Entities())
        e->SetDBMappingID(map->ID());
    // A new tablespace and buffer pool make sure that the storage lists have a row to draw.
    auto *t = new TkrTableSpace(root, root->MaxID());
    t->SetName(u"主データ"_s);
    t->DataFiles().Add()->Size = u"100"_s;
    auto *pool = new TkrDB2BufferPool(root, root->MaxID());
    pool->SetName(u"バッファ8K"_s);

    int shown = 0;
    TfrmIndexList::OnShown = Guarded<TfrmIndexList>([&](TfrmIndexList *f) {
        ++shown;
        EXPECT_EQ(f->Rows()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"DBマッピング"_s);
        RenderList(f, u"krerano-list-index.png"_s);
    });
    Trigger("actModelIndex");
    TfrmRelationList::OnShown = Guarded<TfrmRelationList>([&](TfrmRelationList *f) {
        ++shown;
        RenderList(f, u"krerano-list-relation.png"_s);
    });
    Trigger("actModelRelation");
    TfrmTBSList::OnShown = Guarded<TfrmTBSList>([&](TfrmTBSList *f) {
        ++shown;
        RenderList(f, u"krerano-list-tbs.png"_s);
    });
    Trigger("actModelTBS");
    // The buffer-pool list is drawn for a DB2 model in the plain single-database layout, so both
    // options change before it opens.
    root->DBOption.DBType = dtDB2;
    root->DBOption.DBMulti = false;
    TfrmBufferPoolList::OnShown = Guarded<TfrmBufferPoolList>([&](TfrmBufferPoolList *f) {
        ++shown;
        RenderList(f, u"krerano-list-bufferpool.png"_s);
    });
    Trigger("actModelBufferPool");
    // One for each of the four lists; a hook that never ran would leave its checks undone without
    // any other failure.
    EXPECT_EQ(shown, 4);
}

} // namespace
