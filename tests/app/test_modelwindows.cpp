// Model windows as the main window keeps them: what opening a file tells the
// user and under which name, the file lock through a failed restore, several
// windows at once (their names, the window menu, closing them all) and what
// one window leaves for the next.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTreeView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include "app/fhistory.h"
#include "controls/krcomctrls.h"
#include "app/fmain.h"
#include "app/ferd.h"
#include "common/history.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/shapes.h"
#include "platform/abort.h"
#include "platform/filelock.h"
#include "support/msgboxrecorder.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

class ModelWindows : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }

    // Writes a file under the test folder, or at an absolute path.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QFileInfo(name).isAbsolute() ? name : dir.path() + u'/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Closed windows are freed.
    static void Settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static bool HeldElsewhere(const QString &file)
    {
        TkrFileLock probe;
        return probe.lock(file) == TkrFileLock::Result::Busy;
    }

    QMenu *Menu(const QString &title) const
    {
        for (QAction *a : main->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
};

// A model file with two relationships to an entity that is not there.
const QByteArray kDangling = "<ERD ERD-VERSION=\"20\" MAXID=\"9\">"
                             "<ENTITY ID=\"1\" L-NAME=\"A\" P-NAME=\"A\"/>"
                             "<RELATION ID=\"5\" P-ENTITY=\"1\" C-ENTITY=\"7\" R-TYPE=\"1\"/>"
                             "<RELATION ID=\"6\" P-ENTITY=\"7\" C-ENTITY=\"1\" R-TYPE=\"1\"/>"
                             "</ERD>";

TEST_F(ModelWindows, OpeningAFileSpeaksOnceAndUnderThatFilesName)
{
    ASSERT_TRUE(main->LoadFile(Copy(u"sales.zev"_s, u"other.zev"_s)));
    ASSERT_EQ(krApplicationTitle(), u"other.zev"_s);

    // What the loader changed: one box, titled with the file opened.
    boxes.seen.clear();
    openName = Write(u"warn.zev"_s, kDangling);
    Trigger("actFileOpen");
    ASSERT_EQ(boxes.seen.size(), 1) << "the warnings are shown once";
    EXPECT_TRUE(boxes.seen[0].text.contains(u"(ID: 5)"_s));
    EXPECT_TRUE(boxes.seen[0].text.contains(u"(ID: 6)"_s));
    EXPECT_EQ(boxes.seen[0].caption, u"warn.zev"_s);
    EXPECT_EQ(main->GetActiveWindow()->Model()->FileName(), openName);

    // Files that fail name themselves, not the model that is active.
    struct Case
    {
        QString file;
        QString text;
    } cases[] = {
        {Write(u"broken.zev"_s, "<ERD ERD-VERSION=\"20\"><ENTITY"), u"指定されたファイルの形式を認識できません。"_s},
        {dir.path() + u"/missing.zev"_s, u"指定されたファイルが存在しないか、既に使用中です。"_s},
    };
    const QString active = Copy(u"sales.zev"_s, u"active.zev"_s);
    ASSERT_TRUE(main->LoadFile(active));
    for (const Case &c : cases) {
        boxes.seen.clear();
        openName = c.file;
        const qsizetype windows = main->ModelWindows().size();
        Trigger("actFileOpen");
        ASSERT_EQ(boxes.seen.size(), 1) << c.file.toStdString();
        EXPECT_EQ(boxes.seen[0].text, c.text);
        EXPECT_EQ(boxes.seen[0].caption, QFileInfo(c.file).fileName());
        EXPECT_EQ(main->ModelWindows().size(), windows) << "no window for a file that failed";
        EXPECT_EQ(main->GetActiveWindow()->Model()->FileName(), active) << "the active window stays in front";
        EXPECT_EQ(krApplicationTitle(), u"active.zev"_s) << "the active model's title comes back";
    }
}

// A restore whose backup turns out damaged leaves the model the user had,
// with its file still locked and still marked read-only where it was.
TEST_F(ModelWindows, AFailedRestoreKeepsTheFileLockAndTheReadOnlyMark)
{
    gOption.DelBackMode = true;
    for (bool heldByAnother : {false, true}) {
        const QString file = Copy(u"sales.zev"_s, heldByAnother ? u"held.zev"_s : u"mine.zev"_s);
        TkrFileLock another;
        if (heldByAnother)
            ASSERT_EQ(another.lock(file), TkrFileLock::Result::Locked);
        TfrmERD *w = main->LoadFile(file);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->Model()->ReadOnly(), heldByAnother);
        Write(w->Model()->DelFileName(), "<ERD ERD-VERSION=\"20\"><ENT");
        w->ActiveCanvas()->setFocus();
        boxes.seen.clear();
        Trigger("actEditDelPaste"); // Ctrl+T
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, u"指定されたファイルの形式を認識できません。"_s);
        ASSERT_EQ(main->GetActiveWindow(), w);
        EXPECT_EQ(w->Model()->ReadOnly(), heldByAnother);
        EXPECT_EQ(w->CaptionText().startsWith(u"(読取専用)"_s), heldByAnother);
        if (!heldByAnother) {
            EXPECT_TRUE(w->Model()->FileLock().isLocked());
            EXPECT_TRUE(HeldElsewhere(file)) << "a second instance would find the file free";
        }
    }
}

TEST_F(ModelWindows, AFailedRollBackKeepsTheFileLock)
{
    gOption.HistoryFolder = dir.path() + u"/hist/"_s;
    QDir().mkpath(gOption.HistoryFolder);
    const QString file = Copy(u"sales.zev"_s, u"rolled.zev"_s);
    TfrmERD *w = main->LoadFile(file);
    ASSERT_TRUE(w);
    Write(HistoryFileName(gOption.HistoryFolder, file, 1), "<ERD ERD-VERSION=\"20\"><ENT");
    krtest::MsgBoxScript answers;
    answers.answers = {IDYES};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *history = qobject_cast<TfrmHistory *>(d);
        ASSERT_TRUE(history);
        history->List()->topLevelItem(0)->setSelected(true);
        history->findChild<QAction *>(u"actRollBack"_s)->trigger();
        history->reject();
    }});
    Trigger("actHistory");
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_TRUE(answers.seen.contains(u"指定されたファイルの形式を認識できません。"_s));
    EXPECT_FALSE(answers.seen.contains(u"ロールバックが完了しました。"_s));
    ASSERT_EQ(main->GetActiveWindow(), w);
    EXPECT_TRUE(w->Model()->FileLock().isLocked());
    EXPECT_TRUE(HeldElsewhere(file));
}

// Two new models can be told apart, in their captions, in the close question
// and in the window menu, which lists every open model window.
TEST_F(ModelWindows, UntitledModelsAreNumberedAndListedInTheWindowMenu)
{
    Trigger("actFileNew");
    TfrmERD *first = main->GetActiveWindow();
    Trigger("actFileNew");
    TfrmERD *second = main->GetActiveWindow();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->CaptionText(), u"(無題) - メインモデル"_s);
    EXPECT_EQ(second->CaptionText(), u"(無題2) - メインモデル"_s);
    EXPECT_EQ(second->parentWidget()->windowTitle(), u"(無題2) - メインモデル"_s);

    QMenu *window = Menu(u"ウィンドウ(&W)"_s);
    ASSERT_TRUE(window);
    Q_EMIT window->aboutToShow();
    QList<QAction *> items = window->findChildren<QAction *>(u"mnuWindowItem"_s);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), u"&1 (無題) - メインモデル"_s);
    EXPECT_EQ(items[1]->text(), u"&2 (無題2) - メインモデル"_s);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();
    EXPECT_EQ(main->GetActiveWindow(), first);
    // Opened again, the menu shows the windows as they are now, once each.
    Q_EMIT window->aboutToShow();
    items = window->findChildren<QAction *>(u"mnuWindowItem"_s);
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isChecked());

    // The close question names the model it is about.
    second->Model()->SetModified(true);
    krtest::MsgBoxScript answers;
    answers.answers = {IDCANCEL};
    EXPECT_FALSE(second->FormCloseQuery());
    EXPECT_EQ(answers.seen, QStringList{u"(無題2) は変更されています。保存しますか？"_s});

    // A number comes free with its window; a saved model has none.
    Trigger("actWindowClose"); // the first, active
    Settle();
    Trigger("actFileNew");
    EXPECT_EQ(main->GetActiveWindow()->CaptionText(), u"(無題) - メインモデル"_s);
}

// Closing the program asks every modified model before any window goes: a
// Cancel on the second keeps the first open too.
TEST_F(ModelWindows, ClosingTheProgramAsksEveryModelBeforeClosingAny)
{
    TfrmERD *a = main->LoadFile(Copy(u"sales.zev"_s, u"a.zev"_s));
    TfrmERD *b = main->LoadFile(Copy(u"sales.zev"_s, u"b.zev"_s));
    ASSERT_TRUE(a && b);
    a->Model()->SetModified(true);
    b->Model()->SetModified(true);
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO, IDCANCEL};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(main->ModelWindows().size(), 2) << "nothing closes before every model answered";
    EXPECT_TRUE(a->Model()->FileLock().isLocked());
    EXPECT_TRUE(main->isVisible());
}

// Commands that stand in menus under captions of their own show those.
TEST_F(ModelWindows, MenuItemsWithCaptionsOfTheirOwn)
{
    struct Case
    {
        QString menu, item, caption, command;
    } cases[] = {
        {u"データベース(&D)"_s, u"mnuDataMigrate"_s, u"データ移行"_s, u"actDataMigrate"_s},
        {u"ツール(&T)"_s, u"mnuBaseStyle"_s, u"基本色・フォントの設定(&B)"_s, u"actBaseStyle"_s},
        {u"モデル(&M)"_s, u"mnuModelCode"_s, u"コード定義リスト(&K)"_s, u"actModelCode"_s},
        {u"モデル(&M)"_s, u"mnuModelDBMapping"_s, u"DBマッピングリスト(&M)"_s, u"actModelDBMapping"_s},
    };
    main->NewModel();
    main->UpdateActions();
    for (const Case &c : cases) {
        QMenu *menu = Menu(c.menu);
        ASSERT_TRUE(menu) << c.menu.toStdString();
        QAction *item = nullptr;
        QStringList texts;
        for (QAction *a : menu->actions()) {
            texts << a->text();
            if (a->objectName() == c.item)
                item = a;
        }
        EXPECT_FALSE(texts.contains(c.command)) << "no raw command name";
        ASSERT_TRUE(item) << c.item.toStdString();
        EXPECT_EQ(item->text(), c.caption);
        QAction *command = main->Action(c.command);
        EXPECT_EQ(item->isEnabled(), command->isEnabled()) << c.item.toStdString();
    }
    // The item runs its command.
    bool ran = false;
    main->SetCommand(u"actDataMigrate"_s, [&] { ran = true; });
    main->UpdateActions();
    QAction *migrate = Menu(u"データベース(&D)"_s)->findChild<QAction *>(u"mnuDataMigrate"_s);
    ASSERT_TRUE(migrate && migrate->isEnabled());
    migrate->trigger();
    EXPECT_TRUE(ran);
}

// 貼り付け waits for something on the clipboard.
TEST_F(ModelWindows, PasteNeedsSomethingOnTheClipboard)
{
    main->NewModel();
    QApplication::clipboard()->clear();
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actEditPaste"_s)->isEnabled());
    QApplication::clipboard()->setText(u"<ERD ERD-VERSION=\"20\"/>"_s);
    main->UpdateActions();
    EXPECT_TRUE(main->Action(u"actEditPaste"_s)->isEnabled());
    QApplication::clipboard()->clear();
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actEditPaste"_s)->isEnabled());
}

// The stored tree width is what the user last left in a window: a window
// that never showed (a file that failed) and a tree dragged shut leave it.
TEST_F(ModelWindows, OnlyAShownTreeLeavesItsWidthForTheNextWindow)
{
    auto stored = [] {
        TkrRegistry reg;
        if (!reg.OpenKey(u"\\Software\\Zentavo\\KRER20\\GUI\\ERD"_s, false))
            return -1;
        const int width = reg.GetInteger(u"TreeWidth"_s, -1);
        reg.CloseKey();
        return width;
    };
    TfrmERD *w = main->NewModel();
    auto *split = w->findChild<QSplitter *>(u"spl1"_s);
    ASSERT_TRUE(split);
    split->setSizes({250, split->width() - 250});
    QApplication::processEvents();
    const int chosen = split->sizes().value(0);
    Trigger("actWindowClose");
    Settle();
    EXPECT_EQ(stored(), chosen);

    // A file that fails to open makes and drops a window that never showed.
    openName = Write(u"bad.zev"_s, "<ERD");
    Trigger("actFileOpen");
    EXPECT_EQ(stored(), chosen);
    // A tree dragged shut.
    w = main->NewModel();
    split = w->findChild<QSplitter *>(u"spl1"_s);
    split->setSizes({0, split->width()});
    QApplication::processEvents();
    Trigger("actWindowClose");
    Settle();
    EXPECT_EQ(stored(), chosen);
    // The next window opens with it.
    w = main->NewModel();
    QApplication::processEvents();
    EXPECT_EQ(w->findChild<QSplitter *>(u"spl1"_s)->sizes().value(0), chosen);
}

// The tree opens at the width the user left, whatever size the windows
// had since: a window left narrow squeezes its tree, and closing it leaves
// the width chosen, not the squeezed one, for the next start; after a
// start the first window is made while the frame is still small and grows
// with it: the tree keeps the width stored, the canvas takes the rest, and
// the branch names stand whole.
TEST_F(ModelWindows, TheTreeKeepsItsStoredWidthWhenTheFrameGrowsAfterAStart)
{
    auto stored = [] {
        TkrRegistry reg;
        if (!reg.OpenKey(u"\\Software\\Zentavo\\KRER20\\GUI\\ERD"_s, false))
            return -1;
        const int width = reg.GetInteger(u"TreeWidth"_s, -1);
        reg.CloseKey();
        return width;
    };
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Zentavo\\KRER20\\GUI\\ERD"_s, true));
        reg.WriteInteger(u"TreeWidth"_s, 184);
        reg.CloseKey();
    }
    // A window restored from maximised and made narrow, then closed.
    for (const int narrow : {240, 280, 320}) {
        TfrmERD *small = main->NewModel();
        QApplication::processEvents();
        auto *sub = qobject_cast<QMdiSubWindow *>(small->parentWidget());
        ASSERT_TRUE(sub);
        sub->showNormal();
        sub->resize(narrow, 400);
        QApplication::processEvents();
        sub->close();
        Settle();
        EXPECT_EQ(stored(), 184) << "a window " << narrow << " wide";
    }
    main->resize(560, 420);
    QApplication::processEvents();
    TfrmERD *w = main->NewModel();
    QApplication::processEvents();
    main->resize(1280, 860);
    QApplication::processEvents();
    auto *split = w->findChild<QSplitter *>(u"spl1"_s);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->sizes().value(0), 184);
    QTreeView *tree = w->TreeView();
    const QModelIndex first = tree->model()->index(0, 0);
    ASSERT_TRUE(first.isValid());
    const QString name = first.data().toString();
    EXPECT_EQ(name, u"ディクショナリ"_s);
    EXPECT_LE(tree->visualRect(first).left() + tree->fontMetrics().horizontalAdvance(name),
              tree->viewport()->width())
        << "the branch name is elided";
    // A tree the user narrows stays so through a resize of the window.
    split->setSizes({150, split->width() - 150});
    Q_EMIT split->splitterMoved(150, 1);
    main->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(split->sizes().value(0), 150);
}

// Delete backups: this instance's and those of runs that are gone (a crash)
// are swept; a running instance's stay.
TEST_F(ModelWindows, BackupsOfRunsThatAreGoneAreSwept)
{
    QProcess gone;
    gone.start(u"sleep"_s, {u"0.1"_s});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_FALSE(krProcessRunning(deadPid));
    TfrmERD *w = main->NewModel();
    EXPECT_EQ(QFileInfo(w->Model()->DelFileName()).absolutePath(), QFileInfo(DeleteBackupFolder()).absoluteFilePath());
    struct Case
    {
        QString path;
        bool kept;
    } cases[] = {
        {DeleteBackupFolder() + u"/delbk_1a.zev"_s, false},
        {DeleteBackupFolder(deadPid) + u"/delbk_1a.zev"_s, false}, // a crashed run's
        {DeleteBackupFolder(deadPid) + u"/notes.txt"_s, true},     // not ours to remove
        {DeleteBackupFolder(1) + u"/delbk_1a.zev"_s, true},        // a running process's
    };
    for (const Case &c : cases) {
        QDir().mkpath(QFileInfo(c.path).absolutePath());
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString crashedAlone = DeleteBackupFolder(deadPid + 1000000) + u"/delbk_2.zev"_s;
    QDir().mkpath(QFileInfo(crashedAlone).absolutePath());
    QFile(crashedAlone).open(QIODevice::WriteOnly);
    ASSERT_FALSE(krProcessRunning(deadPid + 1000000));
    EXPECT_TRUE(main->close());
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(c.path), c.kept) << c.path.toStdString();
    EXPECT_FALSE(QDir(QFileInfo(crashedAlone).absolutePath()).exists()) << "an emptied folder goes too";
    // The next start sweeps what a crash left since.
    QDir().mkpath(QFileInfo(crashedAlone).absolutePath());
    QFile(crashedAlone).open(QIODevice::WriteOnly);
    main = std::make_unique<TfrmMain>();
    EXPECT_FALSE(QFile::exists(crashedAlone));
}

} // namespace
