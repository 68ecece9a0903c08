// The report output window as a designer uses it on the sales model: from
// the object tree's report menu, from the main window's, the refusals of the
// output folder, Escape during a long run and an entity deleted while the
// window is open.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "app/apptestutil.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "app/fmaindb.h"
#include "appcore/objecttree.h"
#include "common/krreg.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"
#include "diagram/model.h"
#include "editors/freportexec.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/workbook.h"
#include "report/reportdefaults.h"
#include "report/reportfile.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// The texts of each sheet's cells, one set per sheet in sheet order.
QList<QSet<QString>> SheetTexts(const QString &path)
{
    // Sheets are numbered from 1 but the list from 0, so sheet 1 lands in out[0]. A set drops
    // repeated texts and cell positions, so callers can compare the order of sheets but not the
    // order within one.
    QList<QSet<QString>> out;
    const std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(path);
    for (int s = 1; s <= book->SheetCount(); ++s) {
        TkrWorksheet *sheet = book->Sheets(s);
        QSet<QString> texts;
        // Cells without a value come back as invalid variants. Skipping them keeps the empty
        // string out of the sets.
        for (const QVariantList &row : sheet->Values(sheet->UsedRange()))
            for (const QVariant &v : row)
                if (v.isValid())
                    texts.insert(v.toString());
        out << texts;
    }
    return out;
}

// The index of the first sheet holding text, -1 when none does.
int SheetWith(const QList<QSet<QString>> &sheets, const QString &text)
{
    // The match is on a whole cell's text, so a cell that merely contains the word within a longer
    // label does not count.
    for (int i = 0; i < sheets.size(); ++i)
        if (sheets[i].contains(text))
            return i;
    return -1;
}

// Lists every file in the folder, hidden ones too and whatever the extension, so that a leftover
// temporary file shows up as an extra entry. A folder that does not exist gives an empty list,
// just as an empty folder does.
QStringList Workbooks(const QString &folder)
{
    return QDir(folder).entryList({u"*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Gives each test freshly installed reports, an empty output folder and a window without
// remembered settings. A test passes OnWindow two functions: one that opens the window through a
// menu and one that works on it while it is open. What has to outlive the window, such as the
// result, is copied into locals of the test.
class ReportExecWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        // The tests look for Japanese captions and measure what is drawn, so a font with those
        // glyphs is registered and set before the report window is created.
        family = krtest::registerNotoSansCjk();
        ASSERT_FALSE(family.isEmpty());
        QApplication::setFont(QFont(family, 9));
        // gOption is global. It is copied before the changes below and put back in TearDown, so
        // the temporary folders do not leak into other tests.
        saved = gOption;
        gOption.ReportFolder = dir.path() + u"/reports/"_s;
        ASSERT_TRUE(InstallDefaultReports(gOption.ReportFolder).Failed.isEmpty());
        // Starts without a remembered output folder, so a value found here after a run was put
        // there by that run.
        gOption.ERDFolder.clear();
        out = dir.path() + u"/out"_s;
        ASSERT_TRUE(QDir().mkpath(out));
        // The window keeps settings such as ReportWidth under this key. Without the delete, what
        // one test left behind would change how the window opens in the next.
        TkrRegistry().DeleteKey(u"GUI\\REPORTEXEC"_s);
        savedFolder = TfrmReportExec::FolderDialog;
        // Stands in for the folder dialog, so that btnXLSFile answers at once with out instead of
        // waiting for a user. The function captures this, which is why TearDown must put the
        // former one back before the fixture is gone.
        TfrmReportExec::FolderDialog = [this](QWidget *, const QString &start) {
            folderStart = start;
            return out;
        };
        // Called after the reports are installed so that the report menu can list them. A test
        // that adds a definition later has to call it again.
        main->GetPrintMenu();
    }
    void TearDown() override
    {
        TfrmReportExec::FolderDialog = savedFolder;
        gOption = saved;
        krtest::MainWindowFixture::TearDown();
    }

    // Runs body on the report window once the report menu item of the
    // model window's object tree (on node) or of the main window opened it;
    // the window must be closed by then.
    void OnWindow(const std::function<void(TfrmReportExec *)> &body, const std::function<void()> &open)
    {
        // open() does not return until the window is closed, so the step that runs body must be in
        // place before it. ran stays false when no window came up, which would otherwise let a
        // test pass without running its checks.
        bool ran = false;
        krtest::ModalSteps steps({[&](QWidget *d) {
            ran = true;
            auto *f = qobject_cast<TfrmReportExec *>(d);
            ASSERT_TRUE(f);
            body(f);
            // A failed ASSERT inside body leaves only body, skipping its Press of btnCancel.
            // Closing the window here lets open() return, so the test fails instead of hanging.
            if (f->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                f->reject();
            }
        }});
        open();
        EXPECT_TRUE(ran);
    }
    void FromTree(TfrmERD *w, TkrModelObject *object, const QString &report)
    {
        // An object can stand at several nodes of the tree; the first is used. It is scrolled into
        // view before its rectangle is taken, because a click outside the viewport would select
        // nothing. The assertion makes sure the click arrived before a menu is built on the
        // selection.
        QTreeView *tree = w->TreeView();
        const QModelIndex at = w->Tree()->IndexOf(w->Tree()->NodesOf(object).first());
        tree->scrollTo(at);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
        ASSERT_EQ(w->SelectedNode(), w->Tree()->NodesOf(object).first());
        // The menu is never shown; its action is triggered directly. trigger() comes back only
        // when the report window has closed, and the menu is kept alive until then.
        std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
        QAction *sub = menu->findChild<QAction *>(u"mnuTreeReport"_s);
        ASSERT_TRUE(sub && sub->menu());
        for (QAction *a : sub->menu()->actions())
            if (a->text() == report) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no report item " << report.toStdString();
    }
    void FromMainMenu(const QString &report)
    {
        // Unlike FromTree this chooses no object first, so the window opens with all its rows
        // selected, as the tests using it check.
        auto *menu = main->findChild<QMenu *>(u"mnuReport"_s);
        ASSERT_TRUE(menu);
        for (QAction *a : menu->actions())
            if (a->text() == report) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no report item " << report.toStdString();
    }
    static int Row(TfrmReportExec *f, const QString &caption)
    {
        // Returns -1 for an unknown caption. Passed on to Click, that yields a null item and fails
        // the assertion there.
        for (int i = 0; i < f->ItemList()->topLevelItemCount(); ++i)
            if (f->ItemList()->topLevelItem(i)->text(0) == caption)
                return i;
        return -1;
    }
    static QStringList Selected(TfrmReportExec *f)
    {
        // The names come in row order, not in the order they were clicked.
        QStringList names;
        for (int i = 0; i < f->ItemList()->topLevelItemCount(); ++i)
            if (f->ItemList()->topLevelItem(i)->isSelected())
                names << f->ItemList()->topLevelItem(i)->text(0);
        return names;
    }
    static void Click(QTreeWidget *list, int row, Qt::KeyboardModifiers mods = {})
    {
        // With Qt::ControlModifier the click toggles this one row and leaves the others alone: it
        // adds an unselected row and takes out a selected one. The row is scrolled into view first
        // so that the click hits it.
        QTreeWidgetItem *item = list->topLevelItem(row);
        ASSERT_TRUE(item);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(item).center());
    }
    static void Press(TfrmReportExec *f, const char *button)
    {
        // The click is handled before this returns. For btnOK that means the whole run is over, so
        // LastResult can be read on the next line.
        auto *b = f->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString family;
    QString out;
    QString folderStart;
    TkrOption saved;
    std::function<QString(QWidget *, const QString &)> savedFolder;
};

// Follows a complete run: one entity comes from the tree, a second is added in the list, and the
// workbook written is then opened to check both its content and its sheet order.
TEST_F(ReportExecWindow, TreeReportMenuWritesTheChosenEntitiesInPhysicalOrder)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"report.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *customer = root->Entities().FindLName(u"顧客"_s, true);
    TkrEntityInstance *order = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(customer && order);
    // The physical order puts 顧客 first, the logical one 注文.
    ASSERT_LT(customer->PhysicalName(), order->PhysicalName());
    // Must exist before the run: it answers the closing message box, which would otherwise wait
    // for a user, and keeps its text in seen.
    krtest::MsgBoxScript answers;
    TkrReportExecResult result;
    OnWindow(
        [&](TfrmReportExec *f) {
            ASSERT_EQ(f->ReportList()->selectedItems().size(), 1);
            EXPECT_EQ(f->ReportList()->selectedItems().first()->text(0), u"エンティティ定義書"_s);
            EXPECT_EQ(f->ItemList()->topLevelItemCount(), root->Entities().Count());
            EXPECT_EQ(Selected(f), QStringList{u"顧客"_s}) << "the tree's entity alone";
            Click(f->ItemList(), Row(f, u"注文"_s), Qt::ControlModifier);
            QStringList both = Selected(f);
            both.sort();
            EXPECT_EQ(both, (QStringList{u"注文"_s, u"顧客"_s}));
            Press(f, "btnXLSFile");
            EXPECT_EQ(f->FolderEdit()->text(), QDir::toNativeSeparators(out));
            // On its mark: the button answers clicks on its mark and caption only.
            auto *physical = f->findChild<QRadioButton *>(u"rdoPhysical"_s);
            QTest::mouseClick(physical, Qt::LeftButton, {}, QPoint(6, physical->height() / 2));
            ASSERT_TRUE(physical->isChecked());
            Press(f, "btnOK");
            result = f->LastResult();
            EXPECT_TRUE(f->isVisible()) << "the window stays for the next document";
            // The run adds the separator: a folder typed as /tmp/x/out is shown as /tmp/x/out/
            // afterwards. The choice from the dialog a few lines up was still shown without it.
            EXPECT_EQ(f->FolderEdit()->text(), QDir::toNativeSeparators(out) + QDir::separator())
                << "the folder is shown as it was used";
            Press(f, "btnCancel");
        },
        [&] { FromTree(w, customer, u"エンティティ定義書"_s); });
    EXPECT_EQ(answers.seen, QStringList{u"レポート出力が完了しました。"_s});
    EXPECT_FALSE(main->flgRepSort) << "物理名順 was chosen";
    // Written counts entities and Files counts workbooks, so two entities in one document give 2
    // and 1.
    EXPECT_EQ(result.Written, 2);
    ASSERT_EQ(result.Files.size(), 1);
    EXPECT_EQ(Workbooks(out), QStringList{QFileInfo(result.Files.first()).fileName()});
    const QList<QSet<QString>> sheets = SheetTexts(result.Files.first());
    const int first = SheetWith(sheets, u"顧客"_s), second = SheetWith(sheets, u"注文"_s);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_LT(first, second) << "物理名順";
    EXPECT_EQ(SheetWith(sheets, u"商品"_s), -1) << "an entity not chosen";
    EXPECT_EQ(gOption.ERDFolder, out + u'/');
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(MainStatusBar(main.get())->PanelText(1).isEmpty()) << "the Escape hint goes with the run";
}

// Tries an empty folder and one that does not exist in the same open window. Each must bring one
// warning, put the focus back on the folder field and leave its text as typed, so the user can
// correct it and go on.
TEST_F(ReportExecWindow, FolderRefusalsAreWarningsAndWriteNothing)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"refusal.zev"_s));
    ASSERT_TRUE(w);
    OnWindow(
        [&](TfrmReportExec *f) {
            EXPECT_EQ(f->ReportList()->selectedItems().first()->text(0), u"エンティティ定義書"_s);
            EXPECT_EQ(Selected(f).size(), f->ItemList()->topLevelItemCount()) << "nothing chosen: every row";
            const struct
            {
                QString Typed;
                QString Text;
            } cases[] = {{u""_s, u"出力先フォルダが指定されていません。"_s},
                         {out + u"/missing"_s, u"指定された出力先フォルダが存在しません。"_s}};
            for (const auto &c : cases) {
                SCOPED_TRACE(c.Typed.toStdString());
                f->FolderEdit()->setText(c.Typed);
                // Emptied for each case, so that the count of one below refers to this press of
                // btnOK alone.
                boxes.seen.clear();
                Press(f, "btnOK");
                ASSERT_EQ(boxes.seen.size(), 1);
                EXPECT_EQ(boxes.seen[0].text, c.Text);
                // 0xF0 masks the icon bits of the message box flags, so the buttons do not matter:
                // 0x31, an OK/Cancel box with the exclamation icon, gives 0x30, which is
                // MB_ICONEXCLAMATION.
                EXPECT_EQ(boxes.seen[0].flags & 0xF0, MB_ICONEXCLAMATION);
                // The window's focus child: the test window need not be the active one.
                EXPECT_EQ(f->focusWidget(), f->FolderEdit());
                EXPECT_EQ(f->FolderEdit()->text(), c.Typed) << "nothing is added to a refused folder";
            }
            Press(f, "btnCancel");
        },
        [&] { FromMainMenu(u"エンティティ定義書"_s); });
    EXPECT_TRUE(Workbooks(out).isEmpty());
    EXPECT_TRUE(Workbooks(out + u"/missing"_s).isEmpty());
}

// The saved splitter width once gave the object list no pixel at all from the
// second opening on: both lists show at every opening, also after a width
// that leaves the other list nothing was saved.
TEST_F(ReportExecWindow, BothListsShowAtEveryOpening)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"lists.zev"_s));
    ASSERT_TRUE(w);
    // Opening 0 finds no saved settings, opening 1 finds what closing the first one left, and
    // opening 2 finds a width far beyond any window.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        if (opening == 2) {
            TkrRegistry reg;
            ASSERT_TRUE(reg.OpenKey(u"GUI\\REPORTEXEC"_s, true));
            reg.WriteInteger(u"ReportWidth"_s, 100000);
            reg.CloseKey();
        }
        OnWindow(
            [&](TfrmReportExec *f) {
                EXPECT_GT(f->ReportList()->width(), 40);
                EXPECT_GT(f->ItemList()->width(), 40);
                EXPECT_GT(f->ItemList()->topLevelItemCount(), 0);
                Press(f, "btnCancel");
            },
            [&] { FromMainMenu(u"エンティティ定義書"_s); });
    }
}

// One file per entity, so that the run is long enough to be stopped.
TEST_F(ReportExecWindow, EscapeBetweenObjectsStopsTheRunAndKeepsEveryFileWhole)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"many.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // Adds 表00 to 表49 with the tables T00 to T49, one column each. The padding to two digits turns
    // 7 into 表07. MaxID is asked again for each object, as every new one takes an ID.
    for (int i = 0; i < 50; ++i) {
        auto *e = new TkrEntityInstance(root, root->MaxID());
        e->SetName(u"表%1"_s.arg(i, 2, 10, QChar(u'0')));
        e->SetPhysicalName(u"T%1"_s.arg(i, 2, 10, QChar(u'0')));
        auto *a = new TkrAttribute(e, root->MaxID());
        a->SetName(u"番号"_s);
        a->SetColumnName(u"NO"_s);
    }
    QFile form(ReportFilePath(gOption.ReportFolder, u"エンティティ定義書"_s, TkrReportFileKind::Definition));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    QByteArray perFile = form.readAll();
    // replace() changes nothing, and says nothing, when the text is absent. The report would then
    // write a single file and the test would no longer cover what it is meant to.
    ASSERT_TRUE(perFile.contains("OUTPUTTYPE=\"1\""));
    perFile.replace("OUTPUTTYPE=\"1\"", "OUTPUTTYPE=\"0\"");
    QFile split(ReportFilePath(gOption.ReportFolder, u"分割定義書"_s, TkrReportFileKind::Definition));
    ASSERT_TRUE(split.open(QIODevice::WriteOnly));
    split.write(perFile);
    split.close();
    // The new definition is closed, and so fully on disk, before the menu is rebuilt. FromMainMenu
    // finds 分割定義書 only after this call.
    main->GetPrintMenu();

    krtest::MsgBoxScript answers;
    TkrReportExecResult result;
    bool disabledDuringRun = false;
    OnWindow(
        [&](TfrmReportExec *f) {
            f->FolderEdit()->setText(out);
            // Press blocks for the whole run, so the test looks in through a timer, which fires
            // only while the run lets events through.
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!main->isEnabled())
                    disabledDuringRun = true;
                // The user presses Escape once three files are written.
                const QString panel = MainStatusBar(main.get())->PanelText(1);
                // The panel reads like "3 / 60" and the part before the separator is the count so
                // far. At least 3 is asked for, not exactly 3, because the count may move on
                // between two ticks.
                if (panel.contains(u" / "_s) && panel.section(u" / "_s, 0, 0).toInt() >= 3) {
                    // Posted rather than sent, so the key reaches the window through the event
                    // queue after this handler has returned. Qt deletes a posted event, hence the
                    // new. Stopping the timer keeps it to one Escape; another could arrive after
                    // the run and close the window.
                    QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                    watch.stop();
                }
            });
            watch.start();
            Press(f, "btnOK");
            watch.stop();
            result = f->LastResult();
            EXPECT_TRUE(f->isVisible()) << "Escape stops the run, not the window";
            Press(f, "btnCancel");
        },
        [&] { FromMainMenu(u"分割定義書"_s); });
    EXPECT_TRUE(disabledDuringRun) << "the main window waits for the run";
    EXPECT_TRUE(main->isEnabled());
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].section(u'\n', 0, 0), u"レポート出力を中断しました。"_s);
    EXPECT_EQ(result.Outcome, TkrReportExecResult::Stopped);
    EXPECT_EQ(result.Total, root->Entities().Count());
    // Three were already reported when Escape was posted, so fewer would mean lost files. Reaching
    // the total would mean that Escape came to nothing.
    EXPECT_GE(result.Written, 3);
    EXPECT_LT(result.Written, result.Total);
    EXPECT_TRUE(answers.seen[0].contains(u"%1 件中 %2 件を出力しました。"_s.arg(result.Total).arg(result.Written)));
    // Every file written is whole, and nothing else is left.
    EXPECT_EQ(Workbooks(out).size(), result.Files.size());
    for (const QString &file : result.Files)
        EXPECT_NO_THROW(TkrWorkbook::Open(file)) << file.toStdString();
}

// The window's list has to follow the model while it is open: the deleted entity was both listed
// and selected, and the run must neither write nor count it.
TEST_F(ReportExecWindow, AnEntityDeletedWhileTheWindowIsOpenIsNotWritten)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"deleted.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *customer = root->Entities().FindLName(u"顧客"_s, true);
    TkrEntityInstance *order = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(customer && order);
    krtest::MsgBoxScript answers;
    TkrReportExecResult result;
    OnWindow(
        [&](TfrmReportExec *f) {
            Click(f->ItemList(), Row(f, u"注文"_s), Qt::ControlModifier);
            ASSERT_EQ(Selected(f).size(), 2);
            f->FolderEdit()->setText(out);
            {
                // Another window deletes the chosen entity.
                const TkrModelBatch batch(root);
                delete customer;
            }
            EXPECT_EQ(Row(f, u"顧客"_s), -1) << "its row goes with it";
            EXPECT_EQ(Selected(f), QStringList{u"注文"_s});
            Press(f, "btnOK");
            result = f->LastResult();
            Press(f, "btnCancel");
        },
        [&] { FromTree(w, customer, u"エンティティ定義書"_s); });
    EXPECT_EQ(answers.seen, QStringList{u"レポート出力が完了しました。"_s});
    EXPECT_EQ(result.Written, 1);
    ASSERT_EQ(result.Files.size(), 1);
    const QList<QSet<QString>> sheets = SheetTexts(result.Files.first());
    EXPECT_GE(SheetWith(sheets, u"注文"_s), 0);
    EXPECT_EQ(SheetWith(sheets, u"顧客"_s), -1);
}

// Every label a written document shows fits its cells: a full-width
// character takes about two widths of the standard font's digit.
void ExpectLabelsWhole(const QString &path)
{
    // Estimates instead of measuring: the text's width in digits is set against the column widths,
    // which are in the same unit. Failures are EXPECTs, so one run names every label that is too
    // long.
    const std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(path);
    for (int s = 1; s <= book->SheetCount(); ++s) {
        TkrWorksheet *sheet = book->Sheets(s);
        QHash<std::pair<int, int>, int> lastColumn; // a merged area's first cell: its last column
        for (const TkrCellRange &m : sheet->MergedCells())
            lastColumn.insert({m.Top, m.Left}, m.Right);
        const TkrCellRange used = sheet->UsedRange();
        for (int row = used.Top; row <= used.Bottom; ++row)
            for (int col = used.Left; col <= used.Right; ++col) {
                const QString text = sheet->Text(row, col);
                const TkrWorksheet::TCellLook look = sheet->Look(row, col);
                // Wrapped text continues on the next line within its cell, so its length on one
                // line says nothing.
                if (text.isEmpty() || look.Wrap)
                    continue;
                double room = 0;
                // A merged area offers the width of all its columns; a cell that starts no merged
                // area falls back to its own column.
                for (int c = col; c <= lastColumn.value({row, col}, col); ++c)
                    room += sheet->ColumnWidth(c);
                // Starts at 1 as a margin. 必須 at 11 points then needs 1 + 2 + 2 = 5, and at 22
                // points 1 + 4 + 4 = 9.
                double needed = 1;
                for (const QChar ch : text)
                    needed += (ch.unicode() < 0x80 ? 1.0 : 2.0) * look.FontPoints / 11.0;
                EXPECT_LE(needed, room) << sheet->Name().toStdString() << " " << row << "," << col << " "
                                        << text.toStdString();
            }
    }
}

// コード定義書 of a model without code sets shows its label whole, and
// ドメイン定義書 marks 必須 as the other documents do: "Y" or blank.
TEST_F(ReportExecWindow, TheCodeAndDomainDocumentsShowLabelsWholeAndNotNullAsAMark)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    // Two domains that differ in the not-null flag, so that both forms of the mark appear in one
    // document.
    for (const bool notNull : {true, false}) {
        auto *d = new TkrDomain(root, root->MaxID());
        d->SetName(notNull ? u"必須の金額"_s : u"任意の金額"_s);
        d->SetColumnName(notNull ? u"PRICE"_s : u"OPTIONAL_PRICE"_s);
        d->SetDataType(u"numeric"_s);
        d->SetNotNull(notNull);
    }
    QHash<QString, QStringList> files;
    for (const QString report : {u"コード定義書"_s, u"ドメイン定義書"_s}) {
        krtest::MsgBoxScript answers;
        OnWindow(
            [&](TfrmReportExec *f) {
                Press(f, "btnXLSFile");
                Press(f, "btnOK");
                // Both reports go to the same folder, so the files are taken from each run's
                // result and not from a listing of the folder.
                files.insert(report, f->LastResult().Files);
                Press(f, "btnCancel");
            },
            [&] { FromMainMenu(report); });
    }
    // Without these two checks the loops below would have nothing to go through and would pass on
    // missing documents.
    ASSERT_FALSE(files.value(u"コード定義書"_s).isEmpty());
    ASSERT_FALSE(files.value(u"ドメイン定義書"_s).isEmpty());
    for (const QStringList &written : std::as_const(files))
        for (const QString &file : written)
            ExpectLabelsWhole(file);
    // The domain sheets: 必須 beside its label, "Y" for one, blank for the other.
    QStringList marks;
    for (const QString &file : files.value(u"ドメイン定義書"_s)) {
        const std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(file);
        for (int s = 1; s <= book->SheetCount(); ++s) {
            TkrWorksheet *sheet = book->Sheets(s);
            ASSERT_EQ(sheet->Text(4, 4), u"必須"_s);
            // Joins the domain's name and its mark, giving 必須の金額=Y for one and 任意の金額= for the
            // other. The sheet order is not under test, so the list is sorted before it is
            // compared.
            marks << sheet->Text(3, 3) + u'=' + sheet->Text(4, 5);
        }
    }
    marks.sort();
    EXPECT_EQ(marks, (QStringList{u"任意の金額="_s, u"必須の金額=Y"_s}));
}

// Saves a picture of the window beside the test program for a person to look at, and checks on the
// same image that the texts use a Japanese font and that both lists have drawn rows.
TEST_F(ReportExecWindow, WindowPicture)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"picture.zev"_s));
    ASSERT_TRUE(w);
    OnWindow(
        [&](TfrmReportExec *f) {
            f->FolderEdit()->setText(out);
            // Lets pending layout and paint events finish before the window is grabbed.
            QApplication::processEvents();
            const QImage img = f->grab().toImage();
            EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-reportexec.png"_s));
            for (const QString &text : {f->windowTitle(), u"出力先フォルダ"_s, u"エンティティ出力順"_s, u"顧客"_s})
                EXPECT_TRUE(krtest::drawnInJapaneseFont(text, f->ItemList()->font())) << text.toStdString();
            // Both lists show their rows, not an empty frame.
            for (QWidget *list : {static_cast<QWidget *>(f->ReportList()), static_cast<QWidget *>(f->ItemList())}) {
                // The image covers the whole window, so the list's rectangle is moved into window
                // coordinates. A list 200 wide must then have ink in more than 50 columns, which
                // an empty frame would not reach.
                const QRect area(list->mapTo(f, QPoint(0, 0)), list->size());
                EXPECT_GT(krtest::inkIn(img, area).columns, area.width() / 4);
            }
            Press(f, "btnCancel");
        },
        [&] { FromMainMenu(u"エンティティ定義書"_s); });
}

} // namespace

// "物理名順" orders the entity documents by table name, and the window opens
// again as it was left: the order chosen and the entities left out. The
// progress line belongs to the report it was written for.
TEST_F(ReportExecWindow, TheChosenOrderAndTheObjectsLeftOutHoldAtTheNextOpening)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"order.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *customer = root->Entities().FindLName(u"顧客"_s, true);
    ASSERT_TRUE(customer);
    krtest::MsgBoxScript answers;
    TkrReportExecResult result;
    QStringList chosen;
    OnWindow(
        [&](TfrmReportExec *f) {
            ASSERT_EQ(Selected(f).size(), f->ItemList()->topLevelItemCount()) << "nothing chosen: every row";
            EXPECT_TRUE(f->findChild<QRadioButton *>(u"rdoLogical"_s)->isChecked());
            // All rows are selected at this point, so the Control click takes 顧客 out and keeps the
            // rest.
            Click(f->ItemList(), Row(f, u"顧客"_s), Qt::ControlModifier);
            chosen = Selected(f);
            ASSERT_FALSE(chosen.contains(u"顧客"_s));
            Press(f, "btnXLSFile");
            f->findChild<QRadioButton *>(u"rdoPhysical"_s)->click();
            Press(f, "btnOK");
            result = f->LastResult();
            auto *progress = f->findChild<QLabel *>(u"lblProgress"_s);
            ASSERT_TRUE(progress);
            EXPECT_FALSE(progress->text().isEmpty());
            // Another report: the line of the last one goes.
            for (int i = 0; i < f->ReportList()->topLevelItemCount(); ++i)
                if (f->ReportList()->topLevelItem(i)->text(0) == u"ビュー定義書"_s)
                    f->ReportList()->setCurrentItem(f->ReportList()->topLevelItem(i));
            EXPECT_TRUE(progress->text().isEmpty()) << progress->text().toStdString();
            Press(f, "btnCancel");
        },
        [&] { FromMainMenu(u"エンティティ定義書"_s); });
    ASSERT_EQ(result.Files.size(), 1) << answers.seen.join(u'\n').toStdString();
    // The sheets follow the table names.
    QStringList tables;
    // The list shows logical names while the order under test goes by table name, so each chosen
    // name is looked up in the model.
    for (const QString &logical : std::as_const(chosen))
        tables << root->Entities().FindLName(logical, true)->PhysicalName();
    // By their characters, letters without case: ORDERS before ORDER_ITEM.
    QStringList sorted = tables;
    // In upper case S is 0x53 and the underscore 0x5F, which puts ORDERS first. Compared in lower
    // case, s would be 0x73 and the two would change places.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    const QList<QSet<QString>> sheets = SheetTexts(result.Files.first());
    QStringList printed;
    // Goes through the sheets in order and notes each table name found. A name on two sheets would
    // be noted twice and fail the comparison, so this also checks that each table is named on just
    // one sheet.
    for (const QSet<QString> &sheet : sheets)
        for (const QString &t : tables)
            if (sheet.contains(t))
                printed << t;
    EXPECT_EQ(printed, sorted);
    // With fewer than two tables any order would count as sorted.
    ASSERT_GE(tables.size(), 2);

    OnWindow(
        [&](TfrmReportExec *f) {
            EXPECT_TRUE(f->findChild<QRadioButton *>(u"rdoPhysical"_s)->isChecked()) << "the order chosen last";
            // Only which rows are selected matters here, so both lists are sorted before they are
            // compared.
            QStringList again = Selected(f);
            QStringList before = chosen;
            again.sort();
            before.sort();
            EXPECT_EQ(again, before) << "顧客 stays left out";
            Press(f, "btnCancel");
        },
        [&] { FromMainMenu(u"エンティティ定義書"_s); });
}
