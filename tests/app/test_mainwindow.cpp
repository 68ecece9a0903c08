// The main window with model windows, as a user drives it: the command
// table, the enable rules, new/open/save/Save As with the version table,
// recent files, dropped files, the start-up files and the tree of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/diagramprint.h"
#include "app/ferd.h"
#include "appcore/findhistory.h"
#include "app/fcopyimage.h"
#include "app/imagecopy.h"
#include "app/menubarstyle.h"
#include "model/attribute.h"
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include "model/domain.h"
#include "model/index.h"
#include "model/reltestutil.h"
#include "diagram/model.h"
#include "diagram/entitybox.h"
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtEndian>
#include <QLayout>
#include "app/fmain.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

// A file that can't be opened reads as empty, just as an empty file does. A comparison of two
// reads therefore says something only where the file is known to exist.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Cuts the value out of the first ERD-VERSION attribute in the raw bytes without parsing the XML.
// For a file starting with <ERD ERD-VERSION="20"> the result is 20. Without the attribute the
// result is empty, which matches none of the versions the tests expect.
QByteArray VersionOf(const QString &path)
{
    const QByteArray bytes = Read(path);
    const qsizetype at = bytes.indexOf("ERD-VERSION=\"");
    if (at < 0)
        return {};
    // The marker with its opening quote is 13 characters long, so this is the first character of
    // the value; the length then runs up to the closing quote.
    const qsizetype from = at + 13;
    return bytes.mid(from, bytes.indexOf('"', from) - from);
}

using MainWindowScenario = krtest::MainWindowFixture;

// Commands this window does not carry out itself yet: present, captioned,
// with their shortcut, and disabled.
const QStringList kWaiting = {
};

// Works in two passes: a sample of commands is compared text by text, then the whole of
// kMainActions is checked for presence alone. A changed caption, key or hint of a sampled command
// has to be changed here too.
TEST_F(MainWindowScenario, EveryCommandHasItsCaptionShortcutAndHint)
{
    // One command with its expected texts. An empty shortcut means that no key is assigned, and an
    // empty tip means that the tool tip is not compared.
    struct Case
    {
        const char *name;
        QString caption, shortcut, tip, status;
    } cases[] = {
        {"actFileNew", u"新規作成(&N)..."_s, u"Ctrl+N"_s, u"新規作成"_s, u"モデルを新たに作成します。"_s},
        {"actFileOpen", u"開く(&O)..."_s, u"Ctrl+O"_s, u"開く"_s, u"既存のモデルを開きます。"_s},
        {"actFileSave", u"上書き保存(&S)"_s, u"Ctrl+S"_s, u"上書き保存"_s, u"現在編集中のモデルを保存します。"_s},
        {"actFileSaveAs", u"名前を付けて保存(&A)..."_s, u""_s, u"名前を付けて保存"_s,
         u"現在編集中のモデルを名前を付けて保存します。"_s},
        {"actFilePrint", u"印刷(&P)..."_s, u"Ctrl+P"_s, u"印刷"_s, u"現在のモデルを印刷します。"_s},
        {"actEditUndo", u"元に戻す(&U)"_s, u"Ctrl+Z"_s, u"元に戻す"_s, u"元に戻す"_s},
        {"actEditRedo", u"やり直し(&R)"_s, u"Ctrl+Y"_s, u"やり直し"_s, u"やり直し"_s},
        {"actEditCut", u"切り取り(&T)"_s, u"Ctrl+X"_s, u"切り取り"_s, u"切り取り"_s},
        {"actEditCopy", u"コピー(&C)"_s, u"Ctrl+C"_s, u"コピー"_s, u"コピー"_s},
        {"actEditPaste", u"貼り付け(&P)"_s, u"Ctrl+V"_s, u"貼り付け"_s, u"貼り付け"_s},
        {"actEditDelete", u"削除(&D)"_s, u""_s, u"削除"_s, u"削除"_s},
        {"actEditDelPaste", u"削除前に戻る(&T)"_s, u"Ctrl+T"_s, u"削除前に戻る"_s, u"削除前に戻る"_s},
        {"actEditSelectAll", u"全て選択(&A)"_s, u"Ctrl+A"_s, u"全て選択"_s, u"全て選択"_s},
        {"actModelTBS", u"表領域リスト(&S)"_s, u""_s, u"表領域リスト"_s, u"表領域の一覧画面を表示します。"_s},
        {"actDataMigrate", u"actDataMigrate"_s, u""_s, u""_s, u""_s},
        {"actWindowTileH", u"上下に並べて表示(&H)"_s, u""_s, u"上下に並べる"_s, u"ウィンドウを垂直方向に並べます。"_s},
        {"actDiagramRelationI", u"依存型リレーションシップ(&I)"_s, u""_s, u"依存型リレーションシップ"_s,
         u"依存型リレーションシップを作成します。"_s},
        {"actZoomNormal", u"等倍(&N)"_s, u""_s, u"等倍"_s, u"モデルの拡大率を100%にします。"_s},
        {"actChangeModelType", u"論理モデル／ 物理モデルの切り替え"_s, u"Ctrl+M"_s, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        QAction *a = main->Action(QString::fromLatin1(c.name));
        // The assertion ends the test at a name that the window does not know, before the null
        // action is used in the lines below.
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->text(), c.caption) << c.name;
        // toString gives the portable form of the key, such as Ctrl+N, so the comparison does not
        // depend on the language of the platform.
        EXPECT_EQ(a->shortcut().toString(), c.shortcut) << c.name;
        // QAction derives a tool tip from its caption when none is set, so an empty tip can't be
        // compared directly. The status tip has no such fallback and is compared in every case.
        if (!c.tip.isEmpty())
            EXPECT_EQ(a->toolTip(), c.tip) << c.name;
        EXPECT_EQ(a->statusTip(), c.status) << c.name;
    }
    // Every action of the table exists once, named as in the table.
    for (const TkrActionDef &d : kMainActions)
        EXPECT_EQ(main->findChildren<QAction *>(QString::fromLatin1(d.Name)).size(), 1) << d.Name;

    // The titles are collected in the order of the menu bar, so the list comparison catches a
    // moved, added or dropped menu as well as a changed caption.
    QStringList titles;
    for (QAction *m : main->menuBar()->actions())
        titles << m->text();
    EXPECT_EQ(titles, (QStringList{u"ファイル(&F)"_s, u"編集(&E)"_s, u"表示(&V)"_s, u"挿入(&I)"_s, u"モデル(&M)"_s,
                                   u"データベース(&D)"_s, u"ツール(&T)"_s, u"ウィンドウ(&W)"_s, u"ヘルプ(&H)"_s,
                                   u"新機能(&N)"_s, u"ERミラ(&U)"_s}));
}

// A key the user chose in the options dialog is stored and comes back with
// the next start of the program.
TEST_F(MainWindowScenario, StoredShortcutsReplaceTheBuiltInOnesAtStart)
{
    // gOption.Shortcuts runs parallel to kShortcutDefs, so the position of the name in the table
    // is also the position of its key. If the name is not found, i ends at kShortcutCount and the
    // assertion stops the test before the array is read past its end.
    int i = 0;
    while (i < kShortcutCount && qstrcmp(kShortcutDefs[i].actionName, "actFileNew") != 0)
        ++i;
    ASSERT_LT(i, kShortcutCount);
    // The window goes first, so that no window is alive while the key is changed and stored.
    main.reset();
    gOption.Shortcuts[i] = QKeySequence(u"Ctrl+Shift+N"_s);
    ASSERT_TRUE(SaveShortcuts());
    // The value in memory goes back to Ctrl+N after the save. The next window can then get
    // Ctrl+Shift+N from the store alone, which is what the test is about.
    gOption.Shortcuts[i] = QKeySequence(u"Ctrl+N"_s);
    main = std::make_unique<TfrmMain>();
    EXPECT_EQ(main->Action(u"actFileNew"_s)->shortcut().toString(), u"Ctrl+Shift+N"_s);
    // The built-in key is written over the changed one, so that Ctrl+Shift+N does not stay in the
    // store after this test.
    gOption.Shortcuts[i] = QKeySequence(u"Ctrl+N"_s);
    EXPECT_TRUE(SaveShortcuts());
}

// The enabled states are worked out in UpdateActions, so the test calls it after each change of
// state and before it reads an action. A new rule needs the same order here: change, update, then
// check.
TEST_F(MainWindowScenario, EnableRulesFollowTheActiveModel)
{
    main->UpdateActions();
    // No model window: the model's commands are off, File > New and Open on.
    for (const char *name : {"actFileSave", "actFileSaveAs", "actZoomUp", "actDiagramEntity", "actWindowClose",
                             "actEditPaste", "actEditSelectAll"})
        EXPECT_FALSE(main->Action(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char *name : {"actFileNew", "actFileOpen", "actFileExit"})
        EXPECT_TRUE(main->Action(QString::fromLatin1(name))->isEnabled()) << name;

    TfrmERD *w = main->NewModel();
    QApplication::clipboard()->setText(u"<ERD/>"_s); // something to paste
    main->UpdateActions();
    // The same seven commands that were off without a window are now on. Paste is among them
    // because the clipboard was given a model text just before.
    for (const char *name : {"actFileSave", "actFileSaveAs", "actZoomUp", "actDiagramEntity", "actWindowClose",
                             "actEditPaste", "actEditSelectAll"})
        EXPECT_TRUE(main->Action(QString::fromLatin1(name))->isEnabled()) << name;
    // These need something selected or something to take back, and a fresh model has neither, so
    // an open window alone must not enable them.
    for (const char *name : {"actEditCut", "actEditCopy", "actEditDelete", "actEditUndo", "actEditDelPaste"})
        EXPECT_FALSE(main->Action(QString::fromLatin1(name))->isEnabled()) << name << " without a selection";
    for (const QString &name : kWaiting)
        EXPECT_FALSE(main->Action(name)->isEnabled()) << name.toStdString() << " waits for its window";
    // Logon is always there; logoff only while a connection is open.
    EXPECT_TRUE(main->Action(u"actDBLogon"_s)->isEnabled());
    EXPECT_FALSE(main->Action(u"actDBLogoff"_s)->isEnabled());

    // The tablespace wording follows the target type.
    struct Case
    {
        TkrDatabaseType type;
        QString caption;
    } cases[] = {{dtSQLServer, u"ファイルグループリスト(&S)"_s}, {dtOracle, u"表領域リスト(&S)"_s},
                 {dtPostgreSQL, u"表領域リスト(&S)"_s}};
    for (const Case &c : cases) {
        // The target type is written straight into the model's options, which tells the window
        // nothing. The caption changes with the UpdateActions call that follows.
        w->Model()->Instance()->DBOption.DBType = c.type;
        main->UpdateActions();
        EXPECT_EQ(main->Action(u"actModelTBS"_s)->text(), c.caption);
    }
    // A handler installed later enables a waiting command by its rule.
    bool ran = false;
    // The handler is installed while the model is still of type PostgreSQL from the loop above.
    // The rule of the command then decides: off for Oracle, on for DB2. The handler refers to a
    // local flag, so it may run only while this test does.
    main->SetCommand(u"actModelBufferPool"_s, [&] { ran = true; });
    w->Model()->Instance()->DBOption.DBType = dtOracle;
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actModelBufferPool"_s)->isEnabled());
    w->Model()->Instance()->DBOption.DBType = dtDB2;
    main->UpdateActions();
    EXPECT_TRUE(main->Action(u"actModelBufferPool"_s)->isEnabled());
    // Triggering a disabled QAction does nothing, so the flag also proves that the command was
    // enabled at this moment.
    main->Action(u"actModelBufferPool"_s)->trigger();
    EXPECT_TRUE(ran);
}

// Describes the state a new model starts in: an untitled caption with the page name, one page with
// a canvas, five rows at the top of the tree with the first one open, no modification and a zoom
// of 100%.
TEST_F(MainWindowScenario, NewModelShowsCaptionTreeAndCanvas)
{
    TfrmERD *w = main->NewModel();
    EXPECT_EQ(w->CaptionText(), u"(無題) - メインモデル"_s);
    EXPECT_EQ(w->Pages()->count(), 1);
    ASSERT_TRUE(w->ActiveCanvas());
    EXPECT_EQ(w->TreeView()->model()->rowCount(), 5);
    EXPECT_EQ(w->TreeView()->model()->index(0, 0).data().toString(), u"ディクショナリ"_s);
    EXPECT_TRUE(w->TreeView()->isExpanded(w->TreeView()->model()->index(0, 0)));
    EXPECT_FALSE(w->Model()->Modified());
    EXPECT_EQ(main->ZoomBox()->currentText(), u"100%"_s);
}

// saveName and saveEntry play the answer of the Save As dialog: the file and the position of the
// chosen file type. One model goes through all the cases, so each round also shows that the
// version chosen the round before has no lasting effect.
TEST_F(MainWindowScenario, SaveAsWritesTheVersionOfItsEntryAndPlainSaveTheCurrentOne)
{
    // The chosen file type and the version expected in the file. Entries 1 and 2 both write
    // version 20, while entry 10 writes 8 and entry 12 writes 18.
    struct Case
    {
        int entry;
        QByteArray version;
    } cases[] = {{1, "20"}, {2, "20"}, {3, "1"}, {10, "8"}, {11, "9"}, {12, "18"}};
    TfrmERD *w = main->NewModel();
    int n = 0;
    for (const Case &c : cases) {
        // A new name each round, v1 to v6, keeps every Save As a save to a new file and lets the
        // caption check below expect v6.
        saveName = dir.path() + u"/v%1.zev"_s.arg(++n);
        saveEntry = c.entry;
        ASSERT_TRUE(main->SaveFile(w));
        EXPECT_EQ(VersionOf(saveName), c.version) << c.entry;
        // SaveWindow writes to the name the model now has, without the dialog. The older version
        // chosen in Save As does not stick: a file just written as version 8 becomes version 20
        // here.
        main->SaveWindow(w);
        EXPECT_EQ(VersionOf(saveName), QByteArray("20")) << "plain save after entry " << c.entry;
    }
    EXPECT_EQ(w->CaptionText(), u"v6.zev - メインモデル"_s);
    EXPECT_EQ(gRecentFiles.first(), saveName);
    // Entry 0 stands for no choice and gives the current version as well.
    EXPECT_EQ(TfrmMain::SaveAsVersion(0), 20);
    // A filter text holds a caption and a pattern for each entry, with bars between them. Twelve
    // entries make 24 fields and so 23 bars, which fits the highest entry, 12, in the cases above.
    EXPECT_EQ(TfrmMain::SaveAsFilter().count(u'|'), 23);
}

// Tells two cases of an existing target apart: the model's own file may be overwritten by Save As,
// while a file that belongs to another open model may not.
TEST_F(MainWindowScenario, SaveAsOntoItsOwnFileWritesTheChosenVersionAndAFileInUseIsRefused)
{
    TfrmERD *w = main->NewModel();
    saveName = dir.path() + u"/own.zev"_s;
    ASSERT_TRUE(main->SaveFile(w));
    w->Model()->SetModified(true);
    saveEntry = 10;
    EXPECT_TRUE(main->SaveFile(w));
    // Entry 10 stands for version 8. The file was first written under the same name, so the 8
    // proves that it was really written again.
    EXPECT_EQ(VersionOf(saveName), QByteArray("8"));
    EXPECT_FALSE(w->Model()->Modified());
    EXPECT_TRUE(boxes.seen.isEmpty());

    // The file of another open model is in use: refused, nothing written.
    TfrmERD *other = main->NewModel();
    other->Model()->SetModified(true);
    saveEntry = 1;
    // The bytes are kept, since a refused save must leave the file exactly as it was and not
    // merely keep it readable.
    const QByteArray before = Read(saveName);
    EXPECT_FALSE(main->SaveFile(other));
    ASSERT_FALSE(boxes.seen.isEmpty());
    EXPECT_EQ(boxes.seen.last().text, u"そのファイルは他のユーザーが既に展開しています。"_s);
    EXPECT_EQ(Read(saveName), before);
    // The refused model stays marked as modified, so its changes still count as unsaved.
    EXPECT_TRUE(other->Model()->Modified());
    // A cancelled dialog writes nothing either.
    saveName.clear();
    // An empty file name is how the dialog reports a cancel, and SaveFile answers it with false.
    EXPECT_FALSE(main->SaveFile(other));
}

// LoadFile has three outcomes here: a window for a file newly opened, null for a file that already
// has a window, and an exception for a file that cannot be read. A caller has to tell the last two
// apart.
TEST_F(MainWindowScenario, OpeningAFileTwiceBringsItsWindowBack)
{
    const QString file = Copy(u"diagram_pages.zev"_s, u"pages.zev"_s);
    TfrmERD *w = main->LoadFile(file);
    ASSERT_TRUE(w);
    EXPECT_EQ(gRecentFiles, QStringList{file});
    // The blanks around the path are stripped before the comparison with the open files, so this
    // is recognised as the same file and no second window is made.
    EXPECT_EQ(main->LoadFile(u"  "_s + file + u" "_s), nullptr);
    EXPECT_EQ(main->ModelWindows().size(), 1);
    EXPECT_EQ(w->Pages()->count(), w->Model()->ModelViewCount());
    // Other tests select the tabs 0 to 2 of this sample file, so it has to keep at least three
    // pages.
    EXPECT_GE(w->Pages()->count(), 3);
    EXPECT_TRUE(w->Pages()->tabBar()->isVisible());
    EXPECT_EQ(w->CaptionText(), u"pages.zev - "_s + w->ActivePage()->Caption());

    // A file that cannot be read: no window, the list as it was.
    EXPECT_ANY_THROW(main->LoadFile(dir.path() + u"/missing.zev"_s));
    EXPECT_EQ(main->ModelWindows().size(), 1);
    EXPECT_EQ(gRecentFiles, QStringList{file});
}

// The keys go to the canvas, as they would with the focus there, and move the current tab. The
// walk stops at both ends and does not wrap round.
TEST_F(MainWindowScenario, CtrlPageKeysWalkThePagesAndActivateThem)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"walk.zev"_s));
    ASSERT_TRUE(w);
    w->Pages()->setCurrentIndex(0);
    const int last = w->Pages()->count() - 1;
    QTest::keyClick(w->ActiveCanvas(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->Pages()->currentIndex(), 0) << "not before the first page";
    // The loop presses once more than there are pages left. With three pages, last is 2 and the
    // expected tabs are 1, 2 and again 2.
    for (int i = 1; i <= last + 1; ++i) {
        // The canvas is asked for in each round, since the previous key has already changed the
        // page shown.
        QTest::keyClick(w->ActiveCanvas(), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(w->Pages()->currentIndex(), std::min(i, last));
    }
    // The caption follows the page now shown.
    EXPECT_EQ(w->CaptionText(), u"walk.zev - "_s + w->ActivePage()->Caption());
    // Row 0 of the model-type box is the logical model and row 1 the physical one. The box follows
    // the page just as the caption does.
    EXPECT_EQ(main->ShowModelBox()->currentIndex(), w->ActivePage()->ModelType() == mtLogical ? 0 : 1);
}

// The list holds the newest file first and is cut at ten. Eleven files are opened in turn, so m10
// leads it and m0 has dropped out.
TEST_F(MainWindowScenario, RecentMenuKeepsTenAndMovesAReopenedFileUp)
{
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files << Copy(u"diagram_pages.zev"_s, u"m%1.zev"_s.arg(i));
    for (const QString &f : files) {
        TfrmERD *w = main->LoadFile(f);
        ASSERT_TRUE(w);
        // The parent is the MDI window around the model window, and deleting it deletes the model
        // window with it. The file must be closed here, because LoadFile makes no new window for a
        // file that is still open.
        delete w->parentWidget();
    }
    ASSERT_EQ(gRecentFiles.size(), 10);
    EXPECT_EQ(gRecentFiles.first(), files[10]);
    // The menu items count from 0, so mnuUseFile2 is the third. After the files 0 to 10 the list
    // reads 10, 9, 8 and so on, which puts files[8] here.
    QAction *third = main->findChild<QAction *>(u"mnuUseFile2"_s);
    ASSERT_TRUE(third && third->isVisible());
    EXPECT_EQ(third->text(), files[8]);
    third->trigger();
    // The reopened file moves to the front instead of being added a second time, so the size stays
    // at ten and the tenth item, mnuUseFile9, still has its text.
    EXPECT_EQ(gRecentFiles.first(), files[8]);
    EXPECT_EQ(gRecentFiles.size(), 10);
    EXPECT_FALSE(main->findChild<QAction *>(u"mnuUseFile9"_s)->text().isEmpty());
}

// Drop and start-up treat their lists differently: a drop skips an address that is not a local
// file and goes on, while the start-up list ends at the first file that fails.
TEST_F(MainWindowScenario, DroppedFilesAndStartupFilesOpen)
{
    const QString a = Copy(u"diagram_pages.zev"_s, u"drop_a.zev"_s);
    const QString b = Copy(u"sales.zev"_s, u"drop_b.zev"_s);
    main->OpenStartupFiles({});
    ASSERT_EQ(main->ModelWindows().size(), 1) << "a new model without files";

    EXPECT_TRUE(main->acceptDrops());
    // Three addresses are dropped with a web address in the middle. The two local files open in
    // the order given, which shows that the web address did not end the run.
    main->OpenDroppedFiles({QUrl::fromLocalFile(a), QUrl(u"https://example.org/x.zev"_s), QUrl::fromLocalFile(b)});
    // The empty new model went; both files are open.
    QStringList names;
    for (TfrmERD *w : main->ModelWindows())
        names << w->Model()->FileName();
    EXPECT_EQ(names, (QStringList{a, b}));

    // The start-up list stops at a file that fails.
    main.reset();
    // A new window gives an empty starting point, so that the count below covers the start-up list
    // alone.
    main = std::make_unique<TfrmMain>();
    const QString c = Copy(u"sales.zev"_s, u"start_c.zev"_s);
    main->OpenStartupFiles({dir.path() + u"/none.zev"_s, c});
    // The second file exists and could be opened. Zero windows therefore means that the list ended
    // at the first name, and that no empty model was opened in its place.
    EXPECT_EQ(main->ModelWindows().size(), 0);
    EXPECT_FALSE(boxes.seen.isEmpty());
}

// A plain save of a read-only model shows the message and then takes the path of Save As.
// Afterwards the model belongs to the new file and is no longer read-only.
TEST_F(MainWindowScenario, ReadOnlySaveGoesToSaveAs)
{
    const QString file = Copy(u"sales.zev"_s, u"ro.zev"_s);
    TfrmERD *w = main->LoadFile(file);
    ASSERT_TRUE(w);
    w->Model()->SetReadOnly(true);
    EXPECT_TRUE(w->CaptionText().startsWith(u"(読取専用)ro.zev - "_s));
    saveName = dir.path() + u"/copy.zev"_s;
    EXPECT_TRUE(main->SaveWindow(w));
    ASSERT_FALSE(boxes.seen.isEmpty());
    // The message has to be the first one seen, as it explains why the Save As question follows.
    EXPECT_EQ(boxes.seen.first().text, u"読み取り専用のため上書き保存できません。別名で保存してください。"_s);
    EXPECT_EQ(w->Model()->FileName(), saveName);
    EXPECT_FALSE(w->Model()->ReadOnly());
}

// The close question has three ways out. Cancel keeps the window; Yes saves first and keeps the
// window if that save is cancelled; No closes it and drops the changes.
TEST_F(MainWindowScenario, CloseQuestionCancelAndYesWithCancelledSaveAsKeepTheWindow)
{
    TfrmERD *w = main->NewModel();
    w->Model()->SetModified(true);
    for (int answer : {IDCANCEL, IDYES}) {
        // The handler takes the place of the message box and gives the answer of this round. The
        // previous one is put back at the end of the round, because this one refers to the loop
        // variable.
        TkrMsgBoxHandler prev = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
            EXPECT_EQ(r.text, u"(無題) は変更されています。保存しますか？"_s);
            return answer;
        });
        saveName.clear(); // the Save As dialog is cancelled
        // close returns false when the window refuses to close. With Yes this depends on the
        // cleared saveName: the untitled model needs Save As, which counts as cancelled.
        EXPECT_FALSE(w->parentWidget()->close());
        krSetMsgBoxHandler(prev);
        EXPECT_EQ(main->ModelWindows().size(), 1);
    }
    TkrMsgBoxHandler prev = krSetMsgBoxHandler([](const TkrMsgRequest &) { return IDNO; });
    EXPECT_TRUE(w->parentWidget()->close());
    krSetMsgBoxHandler(prev);
    // The removal of the closed window can still be waiting in the event queue, so the events are
    // handled before the windows are counted.
    QApplication::processEvents();
    EXPECT_EQ(main->ModelWindows().size(), 0);
}

// Up and down move between fixed presets and stop at 200% and 20%. From 100% the way up is 150%,
// then 200%, and the third step changes nothing.
TEST_F(MainWindowScenario, ZoomStepsAlongThePresets)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    main->actZoomUpExecute();
    EXPECT_FLOAT_EQ(page->Zoom(), 1.5f);
    main->actZoomUpExecute();
    main->actZoomUpExecute();
    EXPECT_FLOAT_EQ(page->Zoom(), 2.0f) << "nothing above 200%";
    // Ten steps are more than there are presets below 200%, so the zoom must end at the lowest one
    // and stay there.
    for (int i = 0; i < 10; ++i)
        main->actZoomDownExecute();
    EXPECT_FLOAT_EQ(page->Zoom(), 0.2f);
    EXPECT_EQ(main->ZoomBox()->currentText(), u"20%"_s);
    main->actZoomNormalExecute();
    EXPECT_FLOAT_EQ(page->Zoom(), 1.0f);
    // Between presets zoom out goes to the next preset below, never up.
    page->SetZoom(0.9f);
    // 90% is not a preset, so no row of the zoom box is current. Zooming out from there gives 75%,
    // the nearest preset below.
    EXPECT_EQ(main->ZoomBox()->currentIndex(), -1);
    main->actZoomDownExecute();
    EXPECT_FLOAT_EQ(page->Zoom(), 0.75f);
    main->actZoomNormalExecute();
    // An empty page fits at 100%.
    main->actZoomAjustExecute();
    EXPECT_EQ(main->ZoomBox()->currentText(), u"100%"_s);

    // Ctrl+M switches the model type and the tree texts follow.
    main->actChangeModelTypeExecute();
    EXPECT_EQ(page->ModelType(), mtPhysical);
    EXPECT_EQ(main->ShowModelBox()->currentIndex(), 1);
    main->actChangeModelTypeExecute();
    EXPECT_EQ(page->ModelType(), mtLogical);
}

// The link works both ways: the command sets the mode of the active canvas, and a mode set on the
// canvas ticks its command. The ticked command in turn sets the mode of a window opened later.
TEST_F(MainWindowScenario, ToolsGoToTheCanvasAndFollowIt)
{
    TfrmERD *w = main->NewModel();
    main->Action(u"actDiagramEntity"_s)->trigger();
    EXPECT_EQ(w->ActiveCanvas()->Mode(), mmEntity);
    w->ActiveCanvas()->SetMode(mmView);
    EXPECT_TRUE(main->Action(u"actDiagramView"_s)->isChecked());
    // A second window takes the ticked tool when it becomes active.
    TfrmERD *w2 = main->NewModel();
    EXPECT_EQ(w2->ActiveCanvas()->Mode(), mmView);
}

// The context menu is built for the current tree node, so a node has to be made current before
// BuildTreeMenu is called. Changing which items a node shows means changing the lists below, which
// also fix their order.
TEST_F(MainWindowScenario, TreeMenuItemsFollowTheNodeAndCopyMakesADomain)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    auto *d = new TkrDomain(root, root->MaxID());
    d->SetName(u"金額"_s);
    d->SetColumnName(u"AMOUNT"_s);
    // The branch switch decides what the next build of the tree contains, so it has to be set
    // before SetTreeAll. The case for the active page needs the page nodes that it brings in.
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    // Makes the node current, builds its menu and returns the names of the visible items in menu
    // order, without the separators. The caller owns the menu, and the unique pointer deletes it
    // after each look.
    auto visible = [&](TkrObjectNode *n) {
        w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(n));
        std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
        QStringList out;
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->objectName();
        return out;
    };
    // Items that the menu shows whatever the node is. The dictionary folder shows nothing else.
    const QStringList always{u"mnuTreeReport"_s, u"actModelNewModel"_s, u"mnuTreeAddModel"_s};
    struct Case
    {
        TkrObjectNode *node;
        QStringList items;
    } cases[] = {
        {w->Tree()->Folder(tkEntities), QStringList{u"mnuTreeNew"_s, u"mnuTreeRefresh"_s, u"mnuTreeList"_s} + always},
        {w->Tree()->Folder(tkDomains), QStringList{u"mnuTreeNew"_s, u"mnuTreeNewDomain"_s, u"mnuTreeList"_s} + always},
        {w->Tree()->NodesOf(d).first(), QStringList{u"mnuTreeNew"_s, u"mnuTreeOpen"_s, u"mnuTreeList"_s,
                                                    u"mnuTreeDelete"_s, u"mnuTreeCopy"_s} + always},
        {w->Tree()->FindTreeModel(w->ActivePage()),
         QStringList{u"mnuTreeNew"_s, u"mnuTreeRefresh"_s, u"mnuTreeOpen"_s, u"mnuTreeList"_s} + always},
        {w->Tree()->Folder(tkDictionary), always},
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(c.node), c.items) << c.node->Text.toStdString();

    // コピーの作成: a new domain with unique names, in the tree.
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(w->Tree()->NodesOf(d).first()));
    std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
    // The copy gets a number behind both of its names, since the plain ones are taken: 金額 becomes
    // 金額1 and AMOUNT becomes AMOUNT1.
    menu->findChild<QAction *>(u"mnuTreeCopy"_s)->trigger();
    ASSERT_EQ(root->Domains().Count(), 2);
    EXPECT_EQ(root->Domains()[1]->Name(), u"金額1"_s);
    EXPECT_EQ(root->Domains()[1]->ColumnName(), u"AMOUNT1"_s);
    // The copy must be in the tree exactly once, without another call of SetTreeAll by the test.
    EXPECT_EQ(w->Tree()->NodesOf(root->Domains()[1]).size(), 1);
    EXPECT_TRUE(w->Model()->Modified());
}

// Follows a report definition from its file to the call that runs it. The caption comes from the
// file name without its suffix, and the selection handed over comes from the tree node the menu
// was opened on.
TEST_F(MainWindowScenario, ReportMenusListDefinitionsAndHandTheTreeSelection)
{
    // The folder and its one definition must exist before GetPrintMenu is called, as that call
    // fills the list of captions.
    gOption.ReportFolder = dir.path() + u"/reports/"_s;
    QDir().mkpath(gOption.ReportFolder);
    QFile f(gOption.ReportFolder + u"定義書.rpd"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    f.close();
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    auto *e = new TkrEntityInstance(root, root->MaxID());
    e->SetName(u"顧客"_s);
    e->SetPhysicalName(u"CUSTOMER"_s);
    w->GetPrintMenu();
    w->SetTreeAll();
    EXPECT_EQ(w->ReportCaptions(), QStringList{u"定義書"_s});
    std::unique_ptr<QMenu> canvasMenu(w->BuildCanvasMenu());
    QAction *report = canvasMenu->findChild<QAction *>(u"mnuReport"_s);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->menu()->actions().size(), 1);
    EXPECT_TRUE(report->menu()->actions().first()->isEnabled()) << "the report window opens";

    QString name;
    GTSelectedObjectList got;
    // ReportExec is a static hook shared by the model windows. It is saved here and put back right
    // after the trigger, because the replacement refers to local variables of this test.
    const auto savedExec = TfrmERD::ReportExec;
    TfrmERD::ReportExec = [&](TfrmERD *, const QString &n, const GTSelectedObjectList &l) {
        name = n;
        got = l;
    };
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(w->Tree()->NodesOf(e).first()));
    std::unique_ptr<QMenu> treeMenu(w->BuildTreeMenu());
    QAction *item = treeMenu->findChild<QAction *>(u"mnuTreeReport"_s)->menu()->actions().first();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TfrmERD::ReportExec = savedExec;
    EXPECT_EQ(name, u"定義書"_s);
    ASSERT_EQ(got.size(), 1);
    // LeftTree tells the report that the object was chosen in the tree and not on the canvas.
    EXPECT_EQ(got[0].wSelMenu, LeftTree);
    EXPECT_EQ(got[0].sPhysicalName, u"CUSTOMER"_s);
}

// Enter in the search box filters the tree and adds the text to the history file in the same step.
// The model itself is not changed, so an empty search can bring the three entities back.
TEST_F(MainWindowScenario, SearchFiltersTheTreeAndKeepsItsHistory)
{
    gOption.ShowAttr = false;
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    // Two of the three names contain CUST and ORDERS does not, so the filter has something to keep
    // and something to hide.
    for (const QString &n : {u"CUSTOMER"_s, u"ORDERS"_s, u"CUST_RANK"_s}) {
        auto *e = new TkrEntityInstance(root, root->MaxID());
        e->SetName(n);
        e->SetPhysicalName(n);
    }
    w->SetTreeAll();
    QLineEdit *box = w->FindBox()->lineEdit();
    box->setFocus();
    QTest::keyClicks(box, u"cust"_s);
    EXPECT_EQ(box->text(), u"CUST"_s) << "typed letters are upper-cased";
    QTest::keyClick(box, Qt::Key_Return);
    QAbstractItemModel *m = w->TreeView()->model();
    // Row 0 is the dictionary and row 1 the entity folder. The caption is asserted, so that a
    // changed tree order fails here and not in the row counts below.
    const QModelIndex ents = m->index(1, 0);
    ASSERT_EQ(ents.data().toString(), u"エンティティ"_s);
    QStringList shown;
    for (int i = 0; i < m->rowCount(ents); ++i)
        shown << m->index(i, 0, ents).data().toString();
    EXPECT_EQ(shown, (QStringList{u"CUSTOMER"_s, u"CUST_RANK"_s}));
    EXPECT_TRUE(w->TreeView()->isExpanded(ents));
    QStringList history;
    // The history is read back from its file, which shows that the search has already written it
    // and does not wait for the window to close.
    ASSERT_TRUE(LoadFindHistory(FindHistoryFileName(), history));
    EXPECT_EQ(history, QStringList{u"CUST"_s});
    // An empty search shows the whole tree again.
    box->clear();
    w->btnFindClick();
    EXPECT_EQ(m->rowCount(m->index(1, 0)), 3);
}

// A delete backup brings back the model with its identity: same model number, same file name, same
// number of entities. It counts as modified, since its content has not been saved to that file.
TEST_F(MainWindowScenario, RestoreFromTheDeleteBackupReplacesTheActiveModel)
{
    const QString file = Copy(u"sales.zev"_s, u"restore.zev"_s);
    // A second window makes replacing visible: the count must stay at two. With one window,
    // closing it and opening another could not be told from a wrong window being replaced.
    main->NewModel();
    TfrmERD *w = main->LoadFile(file);
    ASSERT_TRUE(w);
    // The values are noted before the restore, because the window w is replaced by it and must not
    // be used afterwards.
    const int id = w->Model()->ModelID();
    const qsizetype entities = w->Model()->Instance()->Entities().Count();
    const QString backup = w->Model()->DelFileName();
    QDir().mkpath(QFileInfo(backup).absolutePath());
    w->Model()->SaveToDelFile(backup, true);
    // The counter gives numbers to new models. A restored model keeps its own number, so the
    // counter may not move.
    const int counter = ModelCounter().ModelID;

    // A backup that cannot be read leaves the active model as it was.
    EXPECT_ANY_THROW(main->LoadDelFile(backup + u".none"_s, true));
    EXPECT_EQ(main->GetActiveWindow(), w);
    // The failing restore throws before the active window is given up, so nothing is lost by a bad
    // backup.
    EXPECT_EQ(main->ModelWindows().size(), 2);

    TfrmERD *r = main->LoadDelFile(backup, true);
    ASSERT_TRUE(r);
    QApplication::processEvents();
    EXPECT_EQ(main->ModelWindows().size(), 2) << "the active window was replaced";
    EXPECT_EQ(r->Model()->ModelID(), id);
    EXPECT_EQ(r->Model()->FileName(), file);
    EXPECT_EQ(r->Model()->Instance()->Entities().Count(), entities);
    EXPECT_TRUE(r->Model()->Modified());
    EXPECT_EQ(ModelCounter().ModelID, counter) << "the counter does not advance";
    EXPECT_FALSE(r->Model()->ReadOnly()) << "the lock went over to the reloaded model";
    // The backup is used up by the restore, so the same deletion can't be restored from it twice.
    EXPECT_FALSE(QFile::exists(backup));
}

// The layout is written when the window closes and read when the next one is made. The test
// therefore changes it, closes, builds a new window and compares.
TEST_F(MainWindowScenario, ToolBarsAndTheirLayoutRoundTrip)
{
    QStringList bars;
    for (QToolBar *b : main->findChildren<QToolBar *>())
        bars << b->objectName();
    // The order in which findChildren returns the bars is of no interest here, so the names are
    // sorted before they are compared.
    bars.sort();
    EXPECT_EQ(bars, (QStringList{u"pnlAlign"_s, u"pnlDB"_s, u"pnlDiagram"_s, u"pnlEdit"_s, u"pnlFile"_s,
                                 u"pnlModelObject"_s, u"pnlShowModel"_s, u"pnlZoom"_s}));
    EXPECT_EQ(main->findChild<QToolBar *>(u"pnlZoom"_s)->windowTitle(), u"ズーム"_s);
    // The stored state is 2 for a maximised window and 0 for a normal one. 2 is also the default
    // when nothing is stored, which is why the test saves the normal state to show a real round
    // trip.
    EXPECT_EQ(main->StoredWindowState(), 2) << "no stored layout: maximised";
    main->findChild<QToolBar *>(u"pnlDB"_s)->hide();
    main->statusBar()->hide();
    main->showNormal();
    // close has to succeed before the next window is made, since it is what stores the bars, the
    // status bar and the window state.
    ASSERT_TRUE(main->close());
    main = std::make_unique<TfrmMain>();
    EXPECT_TRUE(main->findChild<QToolBar *>(u"pnlDB"_s)->isHidden());
    EXPECT_FALSE(main->findChild<QToolBar *>(u"pnlFile"_s)->isHidden());
    EXPECT_TRUE(main->statusBar()->isHidden());
    EXPECT_EQ(main->StoredWindowState(), 0);
    // Options are skipped; without a file a new model opens.
    main->OpenStartupFiles({u"-nologo"_s});
    EXPECT_EQ(main->ModelWindows().size(), 1);
}

// Covers the menu of the page tabs: which items are on for the main page and for a sub-model, and
// what deleting a sub-model takes with it.
TEST_F(MainWindowScenario, TabMenuEnablesByTabAndDeletesASubModel)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"tabs.zev"_s));
    ASSERT_TRUE(w);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    QTabBar *bar = w->Pages()->tabBar();
    // Opens the menu at the centre of the given tab and returns the names of the enabled items.
    // Building the menu also makes that tab current, so a call changes the active page.
    auto enabled = [&](int tab) {
        std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(tab).center()));
        QStringList on;
        for (const char *n : {"mnuSubModelOpen", "mnuSubModelGet", "mnuSubModelAdd", "mnuSubModelDelete",
                              "mnuSubModelRename"})
            if (menu->findChild<QAction *>(QString::fromLatin1(n))->isEnabled())
                on << QString::fromLatin1(n);
        return on;
    };
    // The editor commands wait for the sub-model windows; deleting is here.
    TfrmERD::TreeCommand = [](TfrmERD *, const QString &, TkrObjectNode *) {};
    EXPECT_EQ(enabled(0), QStringList{u"mnuSubModelAdd"_s});
    EXPECT_EQ(enabled(1), (QStringList{u"mnuSubModelOpen"_s, u"mnuSubModelGet"_s, u"mnuSubModelAdd"_s,
                                       u"mnuSubModelDelete"_s, u"mnuSubModelRename"_s}));
    EXPECT_EQ(w->Pages()->currentIndex(), 1) << "the tab under the pointer becomes active";
    // The sub-model can be extracted only while the model has no unsaved changes, so the flag
    // alone turns that item off.
    w->Model()->SetModified(true);
    EXPECT_FALSE(enabled(1).contains(u"mnuSubModelGet"_s)) << "extraction only for a saved model";
    // The hook is static, so it is taken out again before the rest of the test and before other
    // tests.
    TfrmERD::TreeCommand = nullptr;

    // The main page cannot go.
    w->Pages()->setCurrentIndex(0);
    // The delete command works on the active page. For the main page it ends with the message and
    // asks no question.
    w->mnuSubModelDeleteExecute();
    ASSERT_FALSE(boxes.seen.isEmpty());
    EXPECT_EQ(boxes.seen.last().text, u"メインモデルは削除出来ません。"_s);
    const qsizetype pages = w->Model()->ModelViewCount();
    // Another one goes after Yes, with its tab and tree node; its objects stay.
    w->Pages()->setCurrentIndex(1);
    const QString caption = w->ActivePage()->Caption();
    // Deleting a page removes the drawing but not the entities, which belong to the model as a
    // whole. Their number must be the same afterwards.
    const qsizetype entities = w->Model()->Instance()->Entities().Count();
    TkrMsgBoxHandler prev = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        EXPECT_EQ(r.text, u"このサブモデル [ "_s + caption + u" ] を削除しますか？"_s);
        return IDYES;
    });
    w->mnuSubModelDeleteExecute();
    krSetMsgBoxHandler(prev);
    EXPECT_EQ(w->Model()->ModelViewCount(), pages - 1);
    EXPECT_EQ(w->Pages()->count(), pages - 1);
    // Three places must agree after the deletion: the model's list of pages, the tabs and the page
    // folder in the tree.
    EXPECT_EQ(w->Tree()->Folder(tkModels)->Count(), pages - 1);
    EXPECT_EQ(w->Model()->Instance()->Entities().Count(), entities);
    EXPECT_TRUE(main->Action(u"actDiagramArrow"_s)->isChecked());
}

// A new window opens maximised if it is the first, and otherwise like the window active at that
// moment. Setting the first one back to normal size must therefore give a second one of normal
// size.
TEST_F(MainWindowScenario, NewWindowsTakeTheStateOfTheActiveOne)
{
    TfrmERD *first = main->NewModel();
    EXPECT_TRUE(first->parentWidget()->isMaximized()) << "the first opens maximised";
    first->parentWidget()->showNormal();
    TfrmERD *second = main->NewModel();
    EXPECT_FALSE(second->parentWidget()->isMaximized());
}

// A double click on a figure calls the editor hook, and when the hook answers true the tool goes
// back to the arrow. With no hook installed the click leaves the tool alone.
TEST_F(MainWindowScenario, DoubleClickOpensTheFigureEditorThenTheArrow)
{
    TfrmERD *w = main->NewModel();
    TkrModelViewWidget *c = w->ActiveCanvas();
    auto *e = new TkrEntity(c->Page(), nullptr);
    c->SetMode(mmEntity);
    TkrDrawObject *seen = nullptr;
    // The installed editor is kept here and put back at the end. In between the hook is first
    // replaced by a recorder and then emptied, which gives the case without an editor.
    const auto installed = TfrmERD::FigureEditor;
    TfrmERD::FigureEditor = [&](TfrmERD *, TkrModelView *, TkrDrawObject *f) {
        seen = f;
        return true;
    };
    w->ModelChildDblClick(c->Page(), e);
    TfrmERD::FigureEditor = nullptr;
    EXPECT_EQ(seen, e);
    EXPECT_EQ(c->Mode(), mmArrow);
    EXPECT_TRUE(main->Action(u"actDiagramArrow"_s)->isChecked());
    // Without an editor the tool stays.
    c->SetMode(mmView);
    w->ModelChildDblClick(c->Page(), e);
    EXPECT_EQ(c->Mode(), mmView);
    TfrmERD::FigureEditor = installed;
}

// Two buttons govern the page folder of the tree: one limits it to the active page, the other
// shows all pages. Pressing one releases the other, and with both up the folder is not there at
// all.
TEST_F(MainWindowScenario, ActivePageButtonShowsOnlyTheActivePage)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"active.zev"_s));
    ASSERT_TRUE(w);
    w->findChild<QToolButton *>(u"btnActiveModel"_s)->click();
    // The order starts at the first page, jumps over one and comes back, so that the folder has to
    // follow moves in both directions.
    for (int tab : {0, 2, 1}) {
        w->Pages()->setCurrentIndex(tab);
        // The folder is looked up again after each change of page, as the tree may have been built
        // anew and an older pointer would be stale.
        TkrObjectNode *models = w->Tree()->Folder(tkModels);
        ASSERT_TRUE(models);
        ASSERT_EQ(models->Count(), 1);
        EXPECT_EQ(models->Child(0)->Text, w->ActivePage()->Caption());
    }
    // The two page buttons: at most one down.
    w->findChild<QToolButton *>(u"btnAllModel"_s)->click();
    EXPECT_FALSE(w->findChild<QToolButton *>(u"btnActiveModel"_s)->isChecked());
    EXPECT_EQ(w->Tree()->Folder(tkModels)->Count(), w->Pages()->count());
    w->findChild<QToolButton *>(u"btnAllModel"_s)->click();
    // Without a page button pressed the lookup gives null, so code that asks for this folder has
    // to check the result.
    EXPECT_EQ(w->Tree()->Folder(tkModels), nullptr);
    // Enter on the tree reaches the editor command; Delete asks to delete.
    QStringList asked;
    // The recorder stands in for the editor. The list holds just the open command at the end,
    // which shows that Delete goes its own way through a question and not through this hook.
    TfrmERD::TreeCommand = [&](TfrmERD *, const QString &item, TkrObjectNode *) { asked << item; };
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(w->Tree()->Folder(tkEntities)->Child(0)));
    QTest::keyClick(w->TreeView(), Qt::Key_Return);
    QTest::keyClick(w->TreeView(), Qt::Key_Delete);
    TfrmERD::TreeCommand = nullptr;
    EXPECT_EQ(asked, QStringList{u"mnuTreeOpen"_s});
    ASSERT_FALSE(boxes.seen.isEmpty());
    // The 18 characters are the length of the expected question, so text that follows it in the
    // message is not compared.
    EXPECT_EQ(boxes.seen.last().text.left(18), u"選択中のオブジェクトを削除しますか？"_s);
}

// Choosing a node works on the canvas in three ways: a page node changes the page, a box node
// changes the page and selects the box, and an entity node selects the entity's box on the page
// already shown.
TEST_F(MainWindowScenario, ChoosingATreeNodeSelectsItsBoxOrPage)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"select.zev"_s));
    ASSERT_TRUE(w);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    w->Pages()->setCurrentIndex(0);
    TkrModelView *second = w->Model()->ModelView(1);
    // A page node activates its page.
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(w->Tree()->FindTreeModel(second)));
    EXPECT_EQ(w->ActivePage(), second);
    EXPECT_EQ(w->CaptionText(), u"select.zev - "_s + second->Caption());
    // A box node under the first page goes back there and selects the box.
    TkrModelView *first = w->Model()->ModelView(0);
    TkrObjectNode *boxNode = w->Tree()->FindTreeModel(first)->Child(0);
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(boxNode));
    EXPECT_EQ(w->ActivePage(), first);
    EXPECT_EQ(first->SelectItem(), boxNode->Object<TkrEntity>());
    // An entity node selects the entity's box on the active page.
    TkrEntityInstance *e = boxNode->Object<TkrEntity>()->Instance();
    // The box is still selected from the step before. Clearing it makes sure that the selection
    // checked below comes from the entity node.
    first->SetSelectItem(nullptr);
    TkrObjectNode *entityNode = nullptr;
    // The same entity can have nodes of several kinds in the tree, so the one of kind tkEntity is
    // picked out.
    for (TkrObjectNode *n : w->Tree()->NodesOf(e))
        if (n->Kind == tkEntity)
            entityNode = n;
    ASSERT_TRUE(entityNode);
    w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(entityNode));
    EXPECT_EQ(first->SelectItem(), boxNode->Object<TkrEntity>());
}

// Runs through the kinds of tree nodes that can be deleted, in an order that matters: the refusals
// come first, while no backup file exists yet, and the child entity goes last, since the steps
// before it need its relationship and its boxes.
TEST_F(MainWindowScenario, TreeDeleteByKindWithItsRefusals)
{
    // Attribute nodes have to be in the tree to be selected, and the backup mode has to be on for
    // the delete file checked below to be written.
    gOption.ShowAttr = true;
    gOption.DelBackMode = true;
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    // The third argument gives the key columns and the fourth the others. PARENT therefore has
    // P_ID at position 0 and NAME at position 1, and a primary key index with one column.
    TkrEntityInstance *parent = rt::MakeEntity(*root, u"PARENT"_s, {u"P_ID"_s}, {u"NAME"_s});
    TkrEntityInstance *child = rt::MakeEntity(*root, u"CHILD"_s, {u"C_ID"_s}, {u"MEMO"_s});
    rt::Relate(*root, parent, child, rtNonIdentifying);
    auto *ix = new TkrIndex(parent, root->MaxID());
    ix->SetName(u"IX_NAME"_s);
    // The index is put on NAME, which is not a key column. That makes the attribute undeletable in
    // the first step, although the relationship does not use it.
    ix->Columns().Add(parent->Attributes()[1]);
    TkrModelView *page2 = new TkrModelView(w->Model());
    page2->SetCaption(u"営業"_s);
    auto *onMain = new TkrEntity(w->Model()->MainModel(), child);
    // CHILD gets a box on both pages, so that deleting one box can be told from deleting the
    // entity.
    auto *onPage2 = new TkrEntity(page2, child);
    Q_UNUSED(onMain);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    auto select = [&](TkrObjectNode *n) { w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(n)); };
    // Finds the node of an object by its kind. The parent kind matters where the same object can
    // appear in more than one place; the default, tkDictionary, means that the parent is not
    // looked at.
    auto node = [&](const void *o, TkrTreeNodeKind k, TkrTreeNodeKind parentKind = tkDictionary) {
        for (TkrObjectNode *n : w->Tree()->NodesOf(o))
            if (n->Kind == k && (parentKind == tkDictionary || (n->Parent && n->Parent->Kind == parentKind)))
                return n;
        return static_cast<TkrObjectNode *>(nullptr);
    };
    bool untick = false;
    QStringList texts;
    // Records each text and answers yes or OK, depending on the kind of box. With untick set it
    // also clears the first check box through the pointer in the request, as a user would before
    // pressing the button.
    TkrMsgBoxHandler prev = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        texts << r.text;
        if (untick && !r.items.isEmpty())
            *r.items[0].value = false;
        return r.checkDialog ? IDYES : IDOK;
    });

    // An index column elsewhere than the key: refused, nothing written.
    select(node(parent->Attributes()[1], tkAttribute, tkAttrFolder));
    w->mnuTreeDeleteClick();
    EXPECT_EQ(texts.last(), u"この属性はインデックス列として使用されているので削除できません。"_s);
    // Both columns are still there and no backup file exists, so the refusal came before anything
    // was written or changed.
    EXPECT_EQ(parent->Attributes().Count(), 2);
    EXPECT_FALSE(QFile::exists(w->Model()->DelFileName()));
    // The key index a relationship uses: refused.
    ASSERT_TRUE(parent->PrimaryKey());
    select(node(parent->PrimaryKey(), tkIndex));
    w->mnuTreeDeleteClick();
    EXPECT_EQ(texts.last(), u"リレーションで使用しているため、削除できません。"_s);
    EXPECT_EQ(parent->PrimaryKey()->Columns().Count(), 1);
    // Another index goes, and its node with it.
    select(node(ix, tkIndex));
    w->mnuTreeDeleteClick();
    // Of the two indexes of PARENT the primary key is left. IX_NAME may go, because the
    // relationship uses the key index and not this one.
    EXPECT_EQ(parent->Indexes().Count(), 1);
    EXPECT_TRUE(w->Tree()->NodesOf(ix).isEmpty());
    EXPECT_TRUE(QFile::exists(w->Model()->DelFileName())) << "the delete backup was written first";
    // The box on the second page only, with the check box cleared.
    untick = true;
    select(node(onPage2, tkEntityFigure));
    w->mnuTreeDeleteClick();
    untick = false;
    // With the check box cleared only the box leaves the page. The count of two below shows that
    // the entity itself is still in the model.
    EXPECT_EQ(child->FindDrawObject(page2), nullptr);
    EXPECT_EQ(root->Entities().Count(), 2);
    // An entity goes with its relationships and nodes.
    select(node(child, tkEntity));
    w->mnuTreeDeleteClick();
    EXPECT_EQ(root->Entities().Count(), 1);
    // The relationship ended at the deleted entity, so it can't stay behind. PARENT is left as the
    // single entity.
    EXPECT_EQ(root->Relations().Count(), 0);
    EXPECT_TRUE(w->Tree()->NodesOf(child).isEmpty());
    // The main page's node asks nothing and stays.
    const int asked = int(texts.size());
    select(w->Tree()->FindTreeModel(w->Model()->MainModel()));
    w->mnuTreeDeleteClick();
    EXPECT_EQ(texts.size(), asked);
    EXPECT_EQ(w->Model()->ModelViewCount(), 2);
    // The handler refers to the local list and flag, so it has to be taken out before the test
    // returns.
    krSetMsgBoxHandler(prev);
    EXPECT_TRUE(w->Model()->Modified());
}

// Closing the program removes the delete backups, but only by a narrow rule: files in the folder
// of this instance whose names begin with delbk_ in lower case. Whatever else lies there, and the
// folder of another instance, is left alone.
TEST_F(MainWindowScenario, ShutdownSweepsOnlyThisInstancesDeleteBackups)
{
    TfrmERD *w = main->NewModel();
    const QString folder = DeleteBackupFolder();
    EXPECT_EQ(QFileInfo(w->Model()->DelFileName()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QDir().mkpath(folder);
    // A folder next to the own one, with a file whose name fits the rule. It must survive because
    // of its folder alone, as another running program may still need it.
    const QString other = gOption.TempFolder + u"delbk-1/delbk_1a.zev"_s;
    QDir().mkpath(QFileInfo(other).absolutePath());
    // A file and whether it is still there after the close. The first two names differ only in
    // case, so they are two files only where the file system tells the cases apart.
    struct Case
    {
        QString path;
        bool kept;
    } cases[] = {{folder + u"/delbk_1a.zev"_s, false},
                 {folder + u"/DELBK_1a.zev"_s, true},
                 {folder + u"/hist001_a.zev"_s, true},
                 {other, true}}; // another instance's
    for (const Case &c : cases) {
        // Opening for writing creates the empty file, and the object closes it at the end of each
        // round, before the window sweeps the folder.
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(main->close());
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(c.path), c.kept) << c.path.toStdString();
}

} // namespace

// --- Diagram commands of the view menu ---

namespace {

// The item of a command in the menu bar, found through the menu titles.
QAction *MenuItem(TfrmMain *main, const QStringList &path, const QString &name)
{
    // Starts with the entries of the menu bar and goes one menu deeper with each title of the
    // path. The path 表示(&V), 順序(&O) thus ends in the items of the order menu.
    QList<QAction *> items = main->menuBar()->actions();
    for (const QString &title : path) {
        QMenu *menu = nullptr;
        for (QAction *a : items)
            if (a->text() == title && a->menu())
                menu = a->menu();
        // A title that does not match ends the search with null. Titles are compared with their
        // accelerator, so a changed letter in a caption breaks the path too.
        if (!menu)
            return nullptr;
        items = menu->actions();
    }
    // The item itself is found by its object name and not by its caption, as some captions change
    // while the program runs.
    for (QAction *a : items)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Opens the menu's item as a user does: the view menu refreshes its marks
// first, the update handlers ran, then the item is clicked.
void Click(TfrmMain *main, const QStringList &path, const QString &name)
{
    // The assertions here end this helper and not the calling test. A missing or disabled item is
    // reported as a failure, and the test then goes on without the click.
    QAction *a = MenuItem(main, path, name);
    ASSERT_TRUE(a) << name.toStdString();
    main->mnuViewClick();
    main->UpdateActions();
    ASSERT_TRUE(a->isEnabled()) << name.toStdString();
    a->trigger();
}

// Makes an entity and its box on the page in one step. The upper-cased name becomes the physical
// name, so a box named a gives A, while a Japanese name stays as it is. The rectangle is left,
// top, right, bottom.
TkrEntity *Box(TkrModelView *page, const QString &name, const TRect &r)
{
    TkrModelInstance *root = DocumentOf(page)->Instance();
    auto *e = new TkrEntityInstance(root, root->MaxID());
    e->SetName(name);
    e->SetPhysicalName(name.toUpper());
    auto *box = new TkrEntity(page, e);
    box->SetOrgRect(r);
    return box;
}

// Paths of menu titles for MenuItem and Click, from the menu bar inwards.
const QStringList kView = {u"表示(&V)"_s};
const QStringList kAlign = {u"表示(&V)"_s, u"オブジェクトの整列(&A)"_s};

// Every command of the arrangement, show-type and colour families with the
// least selection that enables it.
const struct
{
    const char *name;
    int least; // selected figures; 0: a model window is enough
} kSelectionRules[] = {
    {"actAlignLeft", 2},      {"actAlignRight", 2},     {"actAlignHCenter", 2},  {"actAlignTop", 2},
    {"actAlignBottom", 2},    {"actAlignVCenter", 2},   {"actIntervalHorz", 3},  {"actIntervalVert", 3},
    {"actAlignAllEntities", 0}, {"actCalcSize", 1},     {"actZOrderFrontAll", 1}, {"actZOrderFront", 1},
    {"actZOrderBack", 1},     {"actZOrderBackAll", 1},  {"actShowAll", 1},       {"actShowLogical", 1},
    {"actShowPhysical", 1},   {"actColorChange", 1},    {"actColorBack", 0},     {"actFilePrint", 0},
    {"actFilePreview", 0},    {"actEditCopyImage", 0},
};

} // namespace

// Compares every command of the table with its least selection, first without a window and then
// with 0 to 3 selected boxes.
TEST_F(MainWindowScenario, DiagramCommandsAreEnabledBySelectionCount)
{
    main->UpdateActions();
    for (const auto &r : kSelectionRules)
        EXPECT_FALSE(main->Action(QString::fromLatin1(r.name))->isEnabled()) << r.name << " without a window";
    // Commands that need no model window.
    for (const char *name : {"actBaseStyle", "actEditorOption"})
        EXPECT_TRUE(main->Action(QString::fromLatin1(name))->isEnabled()) << name;

    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    QList<TkrEntity *> boxes;
    for (int i = 0; i < 3; ++i)
        boxes << Box(page, u"E%1"_s.arg(i), {i * 100, 0, i * 100 + 60, 40});
    // The selection is built anew for each count. At two selected boxes actAlignLeft is on and
    // actIntervalHorz is still off; at zero the entries with 0 are on, since the window is there.
    for (int selected = 0; selected <= 3; ++selected) {
        page->Selection().Clear();
        for (int i = 0; i < selected; ++i)
            page->Selection().Add(boxes[i]);
        main->UpdateActions();
        for (const auto &r : kSelectionRules)
            EXPECT_EQ(main->Action(QString::fromLatin1(r.name))->isEnabled(), selected >= r.least)
                << r.name << " with " << selected << " selected";
    }
    // The save history needs a file name.
    EXPECT_FALSE(main->Action(u"actHistory"_s)->isEnabled());
    saveName = dir.path() + u"/hist.zev"_s;
    ASSERT_TRUE(main->SaveFile(w));
    main->UpdateActions();
    EXPECT_TRUE(main->Action(u"actHistory"_s)->isEnabled());
}

// The attribute command needs a selected row and an entity shown in both models. The test takes
// away one condition at a time.
TEST_F(MainWindowScenario, AttributeShowTypeNeedsARowOfAnEntityShownInBoth)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    TkrEntity *box = Box(page, u"E"_s, {0, 0, 80, 60});
    TkrEntityInstance *e = box->Instance();
    QList<TkrAttribute *> attrs;
    for (const QString &n : {u"a"_s, u"b"_s}) {
        auto *a = new TkrAttribute(e, w->Model()->Instance()->MaxID());
        a->SetName(n);
        attrs << a;
    }
    QAction *logical = main->Action(u"actShowLogicalAttr"_s);
    page->Selection().Add(box);
    main->UpdateActions();
    EXPECT_FALSE(logical->isEnabled()) << "no row selected";
    // The selected rows are positions in the attribute list, in the order they were chosen.
    // Position 1 comes first here, so the command must change attrs[1] and leave attrs[0].
    page->SelectAttrs() = {1, 0};
    main->UpdateActions();
    EXPECT_TRUE(logical->isEnabled());
    Click(main.get(), {u"表示(&V)"_s, u"対象モデルの変更(属性)(&N)"_s}, u"actShowLogicalAttr"_s);
    // Only the first selected row changes.
    EXPECT_EQ(attrs[1]->ColumnType(), stLogical);
    EXPECT_EQ(attrs[0]->ColumnType(), stAll);
    EXPECT_EQ(e->ShowType(), stAll);

    // The object command takes the entity and all its rows; then the rows
    // of a logical-only entity are no longer offered.
    Click(main.get(), {u"表示(&V)"_s, u"対象モデルの変更(&M)"_s}, u"actShowPhysical"_s);
    // The object command sets the entity and both rows to the physical model, including the row
    // that was logical. The entity is then no longer stAll, which turns the row command off
    // although the row is still selected.
    EXPECT_EQ(e->ShowType(), stPhysical);
    EXPECT_EQ(attrs[0]->ColumnType(), stPhysical);
    EXPECT_EQ(attrs[1]->ColumnType(), stPhysical);
    main->UpdateActions();
    EXPECT_FALSE(logical->isEnabled());
}

// Drives alignment and spacing through the menu and checks the coordinates. One call of Undo has
// to take back the whole alignment.
TEST_F(MainWindowScenario, AlignAndSpaceThroughTheMenuAreOneUndoStepEach)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    // Snapping is switched off, so that the boxes land on the computed coordinates and are not
    // pulled to the grid.
    page->SetAjustGrid(false);
    TkrEntity *a = Box(page, u"A"_s, {40, 0, 100, 40});
    TkrEntity *b = Box(page, u"B"_s, {100, 80, 160, 120});
    page->Selection().Add(a);
    page->Selection().Add(b);
    // The left edges are 40 and 100, and the smaller one wins. B moves from 100 to 40 and keeps
    // its width of 60, so the command shifts boxes and does not stretch them.
    Click(main.get(), kAlign, u"actAlignLeft"_s);
    EXPECT_EQ(a->OrgRect().Left, 40);
    EXPECT_EQ(b->OrgRect().Left, 40);
    EXPECT_EQ(b->OrgRect().Width(), 60);
    EXPECT_TRUE(w->Model()->Modified());
    ASSERT_TRUE(page->CanUndo());
    page->Undo();
    EXPECT_EQ(b->OrgRect().Left, 100);

    // Spacing: centres 0, 10, 100 put the middle one at 50.
    TkrEntity *c = Box(page, u"C"_s, {-10 + 300, 200, 10 + 300, 220});
    // The same centres moved right by 300: A at 300, B at 310 and C at 400. The outer two stay and
    // B goes to (300 + 400) / 2 = 350.
    a->SetOrgRect({-20 + 300, 0, 20 + 300, 40});
    b->SetOrgRect({-10 + 310, 80, 10 + 310, 120});
    c->SetOrgRect({-10 + 400, 200, 10 + 400, 220});
    page->Selection().Clear();
    for (TkrEntity *x : {a, b, c})
        page->Selection().Add(x);
    Click(main.get(), kAlign, u"actIntervalHorz"_s);
    EXPECT_EQ((b->OrgRect().Left + b->OrgRect().Right) / 2, 350);
}

// Arranging the whole page is refused while the page snaps to the grid: a message appears and the
// boxes stay. Once snapping is off, the same command moves them.
TEST_F(MainWindowScenario, AutoArrangeRefusesWhileSnappingAndOrderCommandsMarkModified)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    TkrEntity *a = Box(page, u"A"_s, {500, 500, 560, 540});
    TkrEntity *b = Box(page, u"B"_s, {520, 510, 580, 550});
    page->SetAjustGrid(true);
    Click(main.get(), kAlign, u"actAlignAllEntities"_s);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen.first().text, u"モデルのプロパティ「グリッドに合わせる」をOFFにしてください。"_s);
    EXPECT_EQ(a->OrgRect().Left, 500);

    page->SetAjustGrid(false);
    Click(main.get(), kAlign, u"actAlignAllEntities"_s);
    EXPECT_LT(a->OrgRect().Left, 500) << "placed from the top-left corner";
    // The two boxes overlapped before. They need not differ in both coordinates afterwards, but
    // they may not share one corner.
    EXPECT_FALSE(a->OrgRect().Left == b->OrgRect().Left && a->OrgRect().Top == b->OrgRect().Top);

    // To the back: the selected box goes first in its list.
    w->Model()->SetModified(false);
    page->Selection().Clear();
    page->Selection().Add(b);
    Click(main.get(), {u"表示(&V)"_s, u"順序(&O)"_s}, u"actZOrderBackAll"_s);
    EXPECT_EQ(page->RItems().first(), b);
    EXPECT_TRUE(w->Model()->Modified());
}

// On the main page each view switch changes two things, the page and the matching option. Both are
// checked after each click.
TEST_F(MainWindowScenario, ViewTogglesFlipThePageAndOnTheMainPageTheOption)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    ASSERT_TRUE(page->IsMainModel());
    const bool shadow = page->ShowShadow();
    // The mark follows the page when the menu opens.
    main->mnuViewClick();
    QAction *item = MenuItem(main.get(), kView, u"mnuShowShadow"_s);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->isChecked(), shadow);
    Click(main.get(), kView, u"mnuShowShadow"_s);
    EXPECT_EQ(page->ShowShadow(), !shadow);
    EXPECT_EQ(gOption.ShowShadow, !shadow);
    // A stale mark plays no part: two clicks give the flag back.
    item->trigger();
    // The second click comes without a refresh of the menu marks. The flag still returns to its
    // first value, so the handler turns the page's own flag over and does not copy the mark of the
    // item.
    EXPECT_EQ(page->ShowShadow(), shadow);

    // Ties a menu item to the getter of the page and to the field of the options, both as member
    // pointers, so that one loop can check the pair.
    struct Case
    {
        const char *item;
        bool (TkrModelView::*flag)() const;
        bool TkrOption::*option;
    } cases[] = {
        {"mnuShowGrid", &TkrModelView::ShowGrid, &TkrOption::ShowGrid},
        {"mnuAjustGrid", &TkrModelView::AjustGrid, &TkrOption::AjustGrid},
        {"mnuShowPage", &TkrModelView::ShowPage, &TkrOption::ShowPage},
    };
    for (const Case &c : cases) {
        // The starting value is read from the page and not assumed, as it comes from the options.
        const bool before = (page->*c.flag)();
        Click(main.get(), kView, QString::fromLatin1(c.item));
        EXPECT_EQ((page->*c.flag)(), !before) << c.item;
        EXPECT_EQ(gOption.*c.option, !before) << c.item;
    }
    Click(main.get(), {u"表示(&V)"_s, u"リレーションシップ表示(&R)"_s}, u"mnuShowVerb"_s);
    EXPECT_EQ(gOption.ShowVerb, page->ShowVerb());

    Click(main.get(), {u"表示(&V)"_s, u"表示レベル(&V)"_s}, u"mnuShowKey"_s);
    EXPECT_EQ(page->ShowLevel(), slKey);
    EXPECT_EQ(gOption.ShowLevel, slKey);

    // The background of the model shown; cancel changes nothing.
    TfrmMain::ColorDialog = [](const QColor &) { return QColor(); };
    const TColor before = page->LColor();
    Click(main.get(), kView, u"actColorBack"_s);
    EXPECT_EQ(page->LColor(), before);
    TfrmMain::ColorDialog = [](const QColor &) { return QColor(0x10, 0x20, 0x30); };
    Click(main.get(), kView, u"actColorBack"_s);
    // TColor holds blue in the high byte and red in the low one. Red 10, green 20 and blue 30 in
    // hexadecimal therefore read 302010.
    EXPECT_EQ(page->LColor(), TColor(0x302010));
    EXPECT_EQ(gOption.LColor, TColor(0x302010));
}

// --- Model type and notation ---

namespace {

const QStringList kNotation = {u"表示(&V)"_s, u"表記法(&E)"_s};

// The image positions the relationship tools and the relationship list carry.
QList<int> RelationImages(TfrmMain *main)
{
    // Reads the image position that each of the five commands carries as a property. The order of
    // the names here is the order of the two lists below, so they have to be changed together.
    QList<int> out;
    for (const char *name : {"actDiagramSubtype", "actDiagramRelationI", "actDiagramRelationN",
                             "actDiagramRelationM", "actModelRelation"})
        out << main->Action(QString::fromLatin1(name))->property("ImageIndex").toInt();
    return out;
}
// The positions for the two notations run in parallel: the four tools move on by 4, as from 4 to
// 8, and the relationship list by 1, from 74 to 75.
const QList<int> kIDEF1XImages = {4, 5, 6, 7, 74};
const QList<int> kIEImages = {8, 9, 10, 11, 75};

// Searches the tree depth first for a node with exactly this text. It asks the data model and not
// the view, so a node under a closed branch is found as well. The invalid default parent stands
// for the top level.
bool TreeShows(const QAbstractItemModel *m, const QString &text, const QModelIndex &parent = {})
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (i.data().toString() == text || TreeShows(m, text, i))
            return true;
    }
    return false;
}

// Chooses a row of the model-type combo box as a user does.
void ChooseShowModel(TfrmMain *main, int row)
{
    // Setting the row from code does not send activated, which Qt sends for a choice made by the
    // user. The signal is therefore sent by hand, or the handler would not run.
    main->ShowModelBox()->setCurrentIndex(row);
    Q_EMIT main->ShowModelBox()->activated(row);
}

} // namespace

// Fixes the order of the view menu and the marks it starts with: logical model and IDEF1X, before
// any model window exists.
TEST_F(MainWindowScenario, ModelTypeAndNotationItemsHeadTheViewMenu)
{
    QMenu *view = main->findChild<QMenu *>(u"mnuView"_s);
    ASSERT_TRUE(view);
    QStringList items;
    for (QAction *a : view->actions())
        items << (a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(items, (QStringList{u"論理モデル(&L)"_s, u"物理モデル(&P)"_s, u"-"_s, u"表記法(&E)"_s,
                                  u"表示レベル(&V)"_s, u"リレーションシップ表示(&R)"_s, u"影表示(&S)"_s,
                                  u"用紙枠の表示(&A)"_s, u"グリッド表示(&G)"_s, u"グリッドに合わせる(&J)"_s,
                                  u"ズーム(&Z)"_s, u"-"_s, u"順序(&O)"_s, u"オブジェクトの整列(&A)"_s,
                                  u"対象モデルの変更(&M)"_s, u"対象モデルの変更(属性)(&N)"_s,
                                  u"オブジェクトサイズ最適化(&F)"_s, u"色・フォントの変更(&C)..."_s,
                                  u"背景色の変更(&D)..."_s, u"-"_s, u"ツールバー(&T)"_s, u"ステータスバー(&S)"_s,
                                  u"ページタブ(&B)"_s}));
    QAction *logical = MenuItem(main.get(), kView, u"mnuShowLogical"_s);
    QAction *physical = MenuItem(main.get(), kView, u"mnuShowPhysical"_s);
    ASSERT_TRUE(logical && physical);
    EXPECT_EQ(logical->toolTip(), u"論理モデル"_s);
    EXPECT_EQ(logical->statusTip(), u"論理モデルを表示します。"_s);
    EXPECT_EQ(physical->statusTip(), u"物理モデルを表示します。"_s);
    QStringList notations;
    // Name and caption are joined into one text, so that a single list comparison covers both and
    // the order.
    for (QAction *a : main->findChild<QMenu *>(u"mnuERDType"_s)->actions())
        notations << a->objectName() + u'=' + a->text();
    EXPECT_EQ(notations, (QStringList{u"mnuERDIDEF1X=I&DEF1X 表記"_s, u"mnuERDIE=I&E 表記"_s}));
    EXPECT_TRUE(logical->isChecked());
    EXPECT_FALSE(physical->isChecked());
    EXPECT_TRUE(MenuItem(main.get(), kNotation, u"mnuERDIDEF1X"_s)->isChecked());
    EXPECT_EQ(RelationImages(main.get()), kIDEF1XImages);
    // Radio items: one of each pair is ticked.
    main->NewModel();
    Click(main.get(), kView, u"mnuShowPhysical"_s);
    EXPECT_FALSE(logical->isChecked());
    Click(main.get(), kNotation, u"mnuERDIE"_s);
    EXPECT_FALSE(MenuItem(main.get(), kNotation, u"mnuERDIDEF1X"_s)->isChecked());
}

// The combo box leaves the radio items alone, and Ctrl+M goes by them: the
// first press after a combo switch to the physical model shows the physical
// model again, the second the logical one.
TEST_F(MainWindowScenario, CtrlMAfterAComboSwitchGoesByTheRadioItems)
{
    // Keys and focus need the window active, as the user's window is.
    main->activateWindow();
    // Key clicks and the focus check further down work only in an active window, so the test stops
    // here if activation does not succeed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    TkrModelInstance *root = w->Model()->Instance();
    auto *e = new TkrEntityInstance(root, root->MaxID());
    e->SetName(u"部署"_s);
    e->SetPhysicalName(u"DEPT"_s);
    new TkrEntity(page, e);
    // In the logical model the tree shows the logical name 部署. The physical name DEPT appears
    // after the switch, which makes the two states easy to tell apart.
    EXPECT_TRUE(TreeShows(w->TreeView()->model(), u"部署"_s));
    QAction *logical = MenuItem(main.get(), kView, u"mnuShowLogical"_s);
    QAction *physical = MenuItem(main.get(), kView, u"mnuShowPhysical"_s);

    ChooseShowModel(main.get(), 1);
    EXPECT_EQ(page->ModelType(), mtPhysical);
    EXPECT_TRUE(logical->isChecked()) << "the combo leaves the radio items";
    // After the choice the focus is back on the canvas, so that keys such as Ctrl+M reach it and
    // not the combo box.
    EXPECT_EQ(QApplication::focusWidget(), w->ActiveCanvas());
    EXPECT_TRUE(TreeShows(w->TreeView()->model(), u"DEPT"_s)) << "the tree relabels";

    auto ctrlM = [&] { QTest::keyClick(w->ActiveCanvas(), Qt::Key_M, Qt::ControlModifier); };
    // The radio items still stand on logical while the page is already physical. The command turns
    // the radio items to physical and applies that, so the page keeps its type and the two are in
    // step again.
    ctrlM();
    EXPECT_EQ(page->ModelType(), mtPhysical) << "nothing visible changes";
    EXPECT_TRUE(physical->isChecked());
    EXPECT_EQ(main->ShowModelBox()->currentIndex(), 1);
    ctrlM();
    EXPECT_EQ(page->ModelType(), mtLogical);
    EXPECT_TRUE(logical->isChecked());
    EXPECT_EQ(main->ShowModelBox()->currentIndex(), 0);
    EXPECT_TRUE(TreeShows(w->TreeView()->model(), u"部署"_s));

    // The menu item sets the page and the combo box.
    Click(main.get(), kView, u"mnuShowPhysical"_s);
    EXPECT_EQ(page->ModelType(), mtPhysical);
    EXPECT_EQ(main->ShowModelBox()->currentIndex(), 1);
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// Each model of a page keeps its notation; the main page's physical notation
// reaches the option PERDType only, and the tool images follow the notation
// in force.
TEST_F(MainWindowScenario, NotationOfTheMainPhysicalModelChangesOnlyItsOption)
{
    // Both options are set before the model is made, because a new model takes its two notations
    // from them.
    gOption.LERDType = etIDEF1X;
    gOption.PERDType = etIDEF1X;
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    ASSERT_TRUE(page->IsMainModel());
    w->Model()->SetModified(false);
    Click(main.get(), kView, u"mnuShowPhysical"_s);
    Click(main.get(), kNotation, u"mnuERDIE"_s);
    // The page is in the physical model, so the notation goes to PERDType of the page and of the
    // options. The two logical values stay at IDEF1X.
    EXPECT_EQ(page->PERDType(), etIE);
    EXPECT_EQ(page->LERDType(), etIDEF1X);
    EXPECT_EQ(gOption.PERDType, etIE);
    EXPECT_EQ(gOption.LERDType, etIDEF1X);
    EXPECT_TRUE(w->Model()->Modified());
    EXPECT_EQ(RelationImages(main.get()), kIEImages);

    // Back in the logical model: its own notation, images and menu mark.
    Click(main.get(), kView, u"mnuShowLogical"_s);
    // ERDType gives the notation of the model type shown, here the logical one. It changes with
    // the switch although neither stored notation does.
    EXPECT_EQ(page->ERDType(), etIDEF1X);
    EXPECT_EQ(RelationImages(main.get()), kIDEF1XImages);
    // The marks are refreshed when the menu opens, so the handler is called before the mark is
    // read.
    main->mnuViewClick();
    EXPECT_TRUE(MenuItem(main.get(), kNotation, u"mnuERDIDEF1X"_s)->isChecked());
    // The combo box switch shows the images of the physical notation.
    ChooseShowModel(main.get(), 1);
    EXPECT_EQ(RelationImages(main.get()), kIEImages);

    // A model made afterwards starts from the options.
    TfrmERD *later = main->NewModel();
    EXPECT_EQ(later->ActivePage()->PERDType(), etIE);
    EXPECT_EQ(later->ActivePage()->LERDType(), etIDEF1X);
}

// The counterpart for a sub-model: the notation is set on the page alone, in the logical and in
// the physical model, and neither option changes.
TEST_F(MainWindowScenario, NotationOfASubModelNeverReachesTheOptions)
{
    gOption.LERDType = etIDEF1X;
    gOption.PERDType = etIDEF1X;
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"notation.zev"_s));
    ASSERT_TRUE(w);
    ASSERT_GT(w->Pages()->count(), 1);
    TkrModelView *mainPage = w->ActivePage();
    w->Pages()->setCurrentIndex(1);
    TkrModelView *sub = w->ActivePage();
    ASSERT_FALSE(sub->IsMainModel());
    // The notation of the main page comes from the file, so it is noted here and not assumed.
    const TkrERDType mainNotation = mainPage->LERDType();
    // The model type is chosen explicitly, since it decides which of the two notations the next
    // click sets.
    Click(main.get(), kView, u"mnuShowLogical"_s);
    Click(main.get(), kNotation, u"mnuERDIE"_s);
    EXPECT_EQ(sub->LERDType(), etIE);
    EXPECT_EQ(gOption.LERDType, etIDEF1X);
    EXPECT_EQ(mainPage->LERDType(), mainNotation) << "the main page keeps its own";
    Click(main.get(), kView, u"mnuShowPhysical"_s);
    Click(main.get(), kNotation, u"mnuERDIE"_s);
    EXPECT_EQ(sub->PERDType(), etIE);
    EXPECT_EQ(gOption.PERDType, etIDEF1X);
}

// Opening the menu ticks the model type and notation of the active page, in
// whichever window is active.
TEST_F(MainWindowScenario, ViewMenuTicksModelTypeAndNotationFromTheActivePage)
{
    TfrmERD *first = main->NewModel();
    // The values are set on the page directly, past the menu and its handlers. The marks can then
    // be right only if opening the menu reads them from the active page.
    first->ActivePage()->SetModelType(mtPhysical);
    first->ActivePage()->SetPERDType(etIE);
    TfrmERD *second = main->NewModel();
    second->ActivePage()->SetLERDType(etIDEF1X);
    QAction *logical = MenuItem(main.get(), kView, u"mnuShowLogical"_s);
    QAction *physical = MenuItem(main.get(), kView, u"mnuShowPhysical"_s);
    QAction *idef1x = MenuItem(main.get(), kNotation, u"mnuERDIDEF1X"_s);
    QAction *ie = MenuItem(main.get(), kNotation, u"mnuERDIE"_s);

    // The model window sits inside an MDI sub-window, and that parent is what the MDI area can
    // activate.
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    ASSERT_EQ(main->GetActiveWindow(), first);
    main->mnuViewClick();
    EXPECT_TRUE(physical->isChecked());
    EXPECT_TRUE(ie->isChecked());
    // Ctrl+M from there goes back to the logical model.
    main->actChangeModelTypeExecute();
    EXPECT_EQ(first->ActivePage()->ModelType(), mtLogical);

    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(second->parentWidget()));
    ASSERT_EQ(main->GetActiveWindow(), second);
    main->mnuViewClick();
    EXPECT_TRUE(logical->isChecked());
    EXPECT_TRUE(idef1x->isChecked());
}

// With no model window the items are off, their handlers end silently and the
// menu refreshes only the tool-bar and status-bar marks.
TEST_F(MainWindowScenario, WithoutAModelWindowTheModelTypeAndNotationItemsDoNothing)
{
    main->UpdateActions();
    const QStringList names = {u"mnuShowLogical"_s, u"mnuShowPhysical"_s};
    for (const QString &n : names)
        EXPECT_FALSE(MenuItem(main.get(), kView, n)->isEnabled()) << n.toStdString();
    for (const QString &n : {u"mnuERDIDEF1X"_s, u"mnuERDIE"_s})
        EXPECT_FALSE(MenuItem(main.get(), kNotation, n)->isEnabled()) << n.toStdString();
    EXPECT_FALSE(main->Action(u"actChangeModelType"_s)->isEnabled());

    QAction *logical = MenuItem(main.get(), kView, u"mnuShowLogical"_s);
    // The handlers are called directly, because a disabled item would not pass a click on. Each of
    // them has to cope with there being no active window.
    main->actChangeModelTypeExecute();
    EXPECT_TRUE(logical->isChecked()) << "no change without a window";
    main->mnuModelTypeClick();
    main->mnuERDClick();
    ChooseShowModel(main.get(), 1);
    main->ChangeRelationShowType();
    // Hiding a bar gives the menu something to refresh. Its mark must go off, although there is no
    // model from which the other marks could be read.
    main->findChild<QToolBar *>(u"pnlZoom"_s)->hide();
    main->mnuViewClick();
    EXPECT_TRUE(logical->isChecked());
    EXPECT_FALSE(
        MenuItem(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuToolBarZoom"_s)->isChecked());
    EXPECT_TRUE(boxes.seen.isEmpty());

    main->NewModel();
    main->UpdateActions();
    for (const QString &n : names)
        EXPECT_TRUE(MenuItem(main.get(), kView, n)->isEnabled()) << n.toStdString();
    EXPECT_TRUE(MenuItem(main.get(), kNotation, u"mnuERDIE"_s)->isEnabled());
}

// The page tabs are one setting for the whole program: a click changes both open models, and a
// model made later starts with the same setting.
TEST_F(MainWindowScenario, PageTabsGoTogetherAndLaterWindowsFollow)
{
    TfrmERD *w1 = main->NewModel();
    TfrmERD *w2 = main->NewModel();
    Click(main.get(), kView, u"mnuPageTab"_s);
    EXPECT_FALSE(w1->Model()->TabVisible());
    EXPECT_FALSE(w2->Model()->TabVisible());
    TfrmERD *w3 = main->NewModel();
    EXPECT_FALSE(w3->Model()->TabVisible());

    Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuToolBarAlign"_s);
    EXPECT_TRUE(main->findChild<QToolBar *>(u"pnlAlign"_s)->isHidden());
    // The status bar flips from whatever the stored layout gave it.
    const bool shown = !main->statusBar()->isHidden();
    Click(main.get(), kView, u"mnuStatusBar"_s);
    EXPECT_EQ(main->statusBar()->isHidden(), shown);
    main->mnuViewClick();
    EXPECT_EQ(MenuItem(main.get(), kView, u"mnuStatusBar"_s)->isChecked(), !shown);
}

TEST_F(MainWindowScenario, PrintGoesToThePdfTheUserNames)
{
    TfrmERD *w = main->NewModel();
    Box(w->ActivePage(), u"顧客"_s, {0, 0, 120, 80});
    const QString pdf = dir.path() + u"/out.pdf"_s;
    int asked = 0;
    // The first question is answered with an empty name, which counts as a cancel, and the second
    // with the real file. One hook thus serves both runs.
    TfrmMain::PdfDialog = [&] {
        ++asked;
        return asked == 1 ? QString() : pdf;
    };
    main->UpdateActions();
    // The print dialog stands first; its "印刷" leads to the file question.
    auto pressPrint = [] {
        // The trigger below does not return until the modal dialog closes. The timer is therefore
        // set beforehand and fires inside the event loop of the dialog, so pressPrint has to be
        // called before each trigger.
        QTimer::singleShot(0, [] {
            if (QWidget *d = QApplication::activeModalWidget())
                if (auto *ok = d->findChild<QPushButton *>(u"btnOk"_s))
                    ok->click();
        });
    };
    pressPrint();
    main->Action(u"actFilePrint"_s)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled";
    pressPrint();
    main->Action(u"actFilePrint"_s)->trigger();
    // The hook refers to local variables, so it is emptied before the test ends.
    TfrmMain::PdfDialog = nullptr;
    EXPECT_TRUE(Read(pdf).startsWith("%PDF"));
}

TEST_F(MainWindowScenario, DialogCommandsOpenTheirWindowsOnTheActiveModel)
{
    TfrmERD *w = main->NewModel();
    Box(w->ActivePage(), u"顧客"_s, {0, 0, 120, 80});
    // The history command is off for a model without a file name, so the model is saved before the
    // dialogs are tried.
    saveName = dir.path() + u"/dlg.zev"_s;
    ASSERT_TRUE(main->SaveFile(w));
    main->UpdateActions();
    // A command and the class of the window it must open, compared by the class name from the meta
    // object.
    struct Case
    {
        const char *action;
        const char *dialogClass;
    } cases[] = {
        {"actFilePreview", "TfrmPreview"},       {"actHistory", "TfrmHistory"},
        {"actFilePrint", "TfrmPrint"},
        {"actBaseStyle", "TfrmStyleBase"},       {"actEditorOption", "TfrmEditorOption"},
    };
    for (const Case &c : cases) {
        QString seen;
        // Runs inside the event loop of the dialog, notes its class and closes it so that the
        // trigger can return. If no dialog opens, the text stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (QWidget *d = QApplication::activeModalWidget()) {
                seen = QString::fromLatin1(d->metaObject()->className());
                d->close();
            }
        });
        main->Action(QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(seen, QString::fromLatin1(c.dialogClass)) << c.action;
    }
    // The colour dialog of the selection opens only with a selection.
    QString seen;
    // This dialog works on selected figures, so the one box on the page is selected first. Click
    // then refreshes the enabled state before it triggers the item.
    w->ActivePage()->Selection().Add(w->ActivePage()->RItems().first());
    QTimer::singleShot(0, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            seen = QString::fromLatin1(d->metaObject()->className());
            d->close();
        }
    });
    Click(main.get(), kView, u"actColorChange"_s);
    EXPECT_EQ(seen, u"TfrmStyleSelect"_s);
}

// The chosen resolution must lie between 10 and 400. Three bad entries keep the dialog open and
// the clipboard empty, and 50 copies the diagram at half size.
TEST_F(MainWindowScenario, CopyImageCopiesTheWholeDiagramAtTheChosenResolution)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    TkrEntity *box = Box(page, u"顧客"_s, {0, 0, 120, 80});
    const TRect size = page->GetModelSize();
    krtest::MsgBoxScript script;
    // 500 is above the range, 9 is just below it and abc is no number. The three lead to the same
    // message.
    struct Case
    {
        QString rate;
        bool copied;
    } cases[] = {{u"500"_s, false}, {u"9"_s, false}, {u"abc"_s, false}, {u"50"_s, true}};
    for (const Case &c : cases) {
        // Clipboard and recorded messages are emptied in each round, so that an image or a text
        // from the round before can't pass for this one.
        QApplication::clipboard()->clear();
        script.seen.clear();
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TfrmCopyImage *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            // Choice 2 takes the resolution from the edit field. With choice 1, used further down,
            // the field shows the displayed resolution and is locked.
            d->SetCopyRate(2);
            d->RateEdit()->setText(c.rate);
            d->accept();
            // accept leaves the dialog open when the entry is refused. It then has to be rejected
            // here, or the modal loop would go on and the trigger would not return.
            stayedOpen = d->isVisible();
            if (stayedOpen)
                d->reject();
        });
        main->UpdateActions();
        main->Action(u"actEditCopyImage"_s)->trigger();
        EXPECT_EQ(stayedOpen, !c.copied) << c.rate.toStdString();
        const QImage image = QApplication::clipboard()->image();
        EXPECT_EQ(!image.isNull(), c.copied) << c.rate.toStdString();
        if (c.copied) {
            EXPECT_TRUE(script.seen.isEmpty());
            // The expected size comes from the right and bottom edge of the model, measured from
            // the origin, at a factor of 0.5.
            EXPECT_EQ(image.size(), ImageCopySize({0, 0, size.Right, size.Bottom}, 0.5));
        } else {
            EXPECT_EQ(script.seen, QStringList{u"解像度は 10 ～ 400 の範囲内で指定して下さい。"_s});
        }
    }
    // The displayed resolution, and the rectangle choice arms the copy tool.
    page->SetZoom(0.67f);
    // This dialog is used without its own event loop: the values are set and Apply is called
    // directly. A zoom of 0.67 shows as 67, and the canvas receives the factor 0.67 along with the
    // copy mode.
    TfrmCopyImage dialog(w->ActiveCanvas());
    dialog.SetCopyRate(1);
    EXPECT_EQ(dialog.RateEdit()->text(), u"67"_s);
    EXPECT_FALSE(dialog.RateEdit()->isEnabled());
    dialog.SetCopySize(1);
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(w->ActiveCanvas()->Mode(), mmCopySelect);
    EXPECT_DOUBLE_EQ(w->ActiveCanvas()->ImageZoom, 0.67);
    Q_UNUSED(box);

    dialog.show();
    const QImage img = dialog.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-copyimage.png"_s));
    // The grabbed picture must contain more than a few drawn pixels, which catches a dialog that
    // was shown but not painted.
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"クリップボードにコピーします。"_s, dialog.font()));
}

// The news check is the last step of the start-up. It runs once if the option allows it, and not
// at all if a start-up file failed.
TEST_F(MainWindowScenario, NewsCheckEndsTheStartUpWhenAllowed)
{
    struct Case
    {
        const char *what;
        bool allowed;
        QStringList files;
        int probes;
    } cases[] = {
        {"allowed", true, {}, 1},
        {"switched off", false, {}, 0},
        {"a start-up file failed", true, {u"/no/such/model.zev"_s}, 0},
    };
    for (const Case &c : cases) {
        // A fresh window each time: the check runs once per start.
        main.reset();
        main = std::make_unique<TfrmMain>();
        // The counter starts at zero in each round, so it counts the checks of this start alone.
        newsProbes = 0;
        // The option is set after the window has been made and before the start-up files are
        // opened, as the check belongs to that call.
        gOption.CheckInternet = c.allowed;
        main->OpenStartupFiles(c.files);
        EXPECT_EQ(newsProbes, c.probes) << c.what;
    }
    EXPECT_TRUE(qobject_cast<TkrMenuBarStyle *>(main->menuBar()->style())) << "the bar in the application colour";
}

namespace {

// Rows as text: names left to right, rows top to bottom split by " | ".
std::string RowsText(const QList<QStringList> &rows)
{
    // Turns the rows into one line that can be compared and read in a failure message. The rows
    // {a, b} and {c} give "a b | c".
    QStringList out;
    for (const QStringList &row : rows)
        out << row.join(u' ');
    return out.join(u" | "_s).toStdString();
}

// The docked bars as shown; hidden bars are left out.
std::string BarRows(TfrmMain *main)
{
    // Forces a pending layout to be carried out now. Without it the positions read below could
    // still be those from before the last change.
    main->layout()->activate();
    // The maps sort by key, first by the top edge and then by the left edge. Bars with the same
    // top form a row, and both rows and bars come out in the order seen on the screen.
    QMap<int, QMap<int, QString>> byTop;
    for (QToolBar *bar : main->findChildren<QToolBar *>())
        if (!bar->isHidden() && !bar->isFloating() && main->toolBarArea(bar) == Qt::TopToolBarArea)
            byTop[bar->y()].insert(bar->x(), bar->objectName());
    QList<QStringList> rows;
    for (const auto &row : std::as_const(byTop))
        rows << row.values();
    return RowsText(rows);
}

// Moves the bars as a user would drag them: these rows, in this order.
void ArrangeBars(TfrmMain *main, const QList<QStringList> &rows)
{
    // The bars are taken out first, since a bar added while still in place would keep parts of the
    // old rows. removeToolBar also hides a bar, which is why each one is shown again after it is
    // added.
    for (QToolBar *bar : main->findChildren<QToolBar *>())
        main->removeToolBar(bar);
    // A break goes before each row but the first, as it starts a new row for the bars added after
    // it. A bar that is not named in the rows stays removed.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            main->addToolBarBreak();
        for (const QString &name : rows[r]) {
            QToolBar *bar = main->findChild<QToolBar *>(name);
            main->addToolBar(Qt::TopToolBarArea, bar);
            bar->show();
        }
    }
}

// The eight bars in their two default rows. The reset, the first start and the fallback for a bad
// stored place are all compared with this list.
const QList<QStringList> kDefaultRows = {
    {u"pnlFile"_s, u"pnlEdit"_s, u"pnlZoom"_s, u"pnlShowModel"_s, u"pnlDB"_s, u"pnlModelObject"_s},
    {u"pnlDiagram"_s, u"pnlAlign"_s}};

} // namespace

TEST_F(MainWindowScenario, ToolBarPositionsResetOnlyWhenConfirmed)
{
    QToolBar *align = main->findChild<QToolBar *>(u"pnlAlign"_s);
    QToolBar *file = main->findChild<QToolBar *>(u"pnlFile"_s);
    // One bar is hidden and another docked at the left, so that the reset has both a visibility
    // and a place to put right.
    align->hide();
    main->addToolBar(Qt::LeftToolBarArea, file);
    {
        // The script answers the question in place of the user. Its block ends before the second
        // script is made, so the two do not overlap.
        krtest::MsgBoxScript script;
        script.answers = {IDNO};
        Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuInitToolBar"_s);
        EXPECT_EQ(script.seen, QStringList{u"ツールバーの位置を初期化します。よろしいですか？"_s});
        EXPECT_TRUE(align->isHidden());
        EXPECT_EQ(main->toolBarArea(file), Qt::LeftToolBarArea);
    }
    krtest::MsgBoxScript script;
    script.answers = {IDYES};
    Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuInitToolBar"_s);
    for (QToolBar *bar : main->findChildren<QToolBar *>()) {
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
        EXPECT_EQ(main->toolBarArea(bar), Qt::TopToolBarArea) << bar->objectName().toStdString();
    }
    // Diagram tools and alignment share the second row.
    EXPECT_EQ(align->y(), main->findChild<QToolBar *>(u"pnlDiagram"_s)->y());
    EXPECT_GT(align->y(), file->y());
    EXPECT_EQ(BarRows(main.get()), RowsText(kDefaultRows));
}

TEST_F(MainWindowScenario, ResettingAfterAMoveGivesTheDefaultRowsOnlyOnYes)
{
    const QList<QStringList> moved = {{u"pnlAlign"_s, u"pnlZoom"_s},
                                      {u"pnlDB"_s, u"pnlFile"_s, u"pnlEdit"_s, u"pnlShowModel"_s},
                                      {u"pnlModelObject"_s, u"pnlDiagram"_s}};
    ArrangeBars(main.get(), moved);
    // A hidden bar is part of the starting state: the reset has to show it again and not merely
    // move the visible ones.
    main->findChild<QToolBar *>(u"pnlDB"_s)->hide();
    {
        krtest::MsgBoxScript script;
        script.answers = {IDNO};
        Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuInitToolBar"_s);
        // BarRows leaves out hidden bars, so this one is shown for the comparison and hidden again
        // before the second reset.
        main->findChild<QToolBar *>(u"pnlDB"_s)->show();
        EXPECT_EQ(BarRows(main.get()), RowsText(moved));
        main->findChild<QToolBar *>(u"pnlDB"_s)->hide();
    }
    krtest::MsgBoxScript script;
    script.answers = {IDYES};
    Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuInitToolBar"_s);
    EXPECT_EQ(BarRows(main.get()), RowsText(kDefaultRows));
}

TEST_F(MainWindowScenario, ToolBarRowsOrderAndVisibilityComeBackAfterARestart)
{
    // The stored settings are cleared, so the window made next has to fall back on the default
    // rows.
    krtest::clearSettingsStore();
    main = std::make_unique<TfrmMain>();
    // The windows in this test get the same size, since the width decides how the bars fit into
    // their rows.
    main->resize(1280, 860);
    main->show();
    EXPECT_EQ(BarRows(main.get()), RowsText(kDefaultRows)) << "first start: the default rows";
    const QList<QStringList> moved = {{u"pnlDiagram"_s, u"pnlDB"_s, u"pnlFile"_s},
                                      {u"pnlModelObject"_s, u"pnlEdit"_s, u"pnlZoom"_s},
                                      {u"pnlAlign"_s, u"pnlShowModel"_s}};
    ArrangeBars(main.get(), moved);
    ASSERT_EQ(BarRows(main.get()), RowsText(moved));
    Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuToolBarEdit"_s);
    ASSERT_TRUE(main->findChild<QToolBar *>(u"pnlEdit"_s)->isHidden());
    ASSERT_TRUE(main->close());
    {
        // Four little-endian integers: left, top, right, bottom.
        ASSERT_TRUE(gRegistry->OpenKey(u"\\Software\\Zentavo\\KRER20\\GUI\\MAIN"_s, false));
        const QByteArray rect = gRegistry->GetBinary(u"pnlDiagramRect"_s, {});
        gRegistry->CloseKey();
        ASSERT_EQ(rect.size(), 16);
        // Reads the integer at position i, 4 bytes each, so position 2 begins at byte 8.
        const auto at = [&rect](int i) { return qFromLittleEndian<qint32>(rect.constData() + 4 * i); };
        // The window is closed but not deleted, so its bars can still be compared with what was
        // written.
        QToolBar *diagram = main->findChild<QToolBar *>(u"pnlDiagram"_s);
        EXPECT_EQ(at(0), diagram->x());
        EXPECT_EQ(at(1), 0) << "docked bars are placed within the tool-bar band";
        EXPECT_EQ(at(2) - at(0), diagram->width());
        EXPECT_EQ(at(3) - at(1), diagram->height());
    }

    // The next two starts: the hidden bar keeps its place in its row too.
    for (int run = 0; run < 2; ++run) {
        // The new window is built before the assignment deletes the old one. The old one has
        // already been closed at this point, so its layout is in the store.
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        QToolBar *edit = main->findChild<QToolBar *>(u"pnlEdit"_s);
        EXPECT_TRUE(edit->isHidden()) << run;
        // The middle row lacks the hidden bar while the others are unchanged. The second run reads
        // what the first has written, so a place lost on saving would show up there.
        EXPECT_EQ(BarRows(main.get()), RowsText({moved[0], {u"pnlModelObject"_s, u"pnlZoom"_s}, moved[2]}))
            << run;
        ASSERT_TRUE(main->close());
    }
    main = std::make_unique<TfrmMain>();
    main->resize(1280, 860);
    main->show();
    // Showing the bar brings it back between its old neighbours, which proves that its place was
    // kept over the restarts.
    Click(main.get(), {u"表示(&V)"_s, u"ツールバー(&T)"_s}, u"mnuToolBarEdit"_s);
    EXPECT_EQ(BarRows(main.get()), RowsText(moved));
}

// Each case spoils what is stored for one bar and expects that bar at its default place. The
// arrangement differs from the default by this bar alone, so the result must be exactly the
// default rows.
TEST_F(MainWindowScenario, AnUnusableStoredRectangleKeepsTheBarsDefaultPlace)
{
    const QString key = u"\\Software\\Zentavo\\KRER20\\GUI\\MAIN"_s;
    // What is spoiled and how. The functions write into the key that is open at that moment, so
    // they have to run between OpenKey and CloseKey.
    const struct
    {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"short", [] { gRegistry->WriteBinary(u"pnlZoomRect"_s, QByteArray(15, '\1')); }},
        {"not hex", [] { gRegistry->WriteString(u"pnlZoomRect"_s, u"left=3"_s); }},
        {"no area",
         [] {
             // Sixteen zero bytes with 50 written into the first four: left 50, right 0 and no
             // height. The size is right, so the rectangle is refused for its values and not for
             // its length.
             QByteArray r(16, '\0');
             qToLittleEndian<qint32>(50, r.data()); // left 50, right 0
             gRegistry->WriteBinary(u"pnlZoomRect"_s, r);
         }},
        // Qt cannot float a bar again: it comes back docked at its default place.
        {"floating", [] { gRegistry->WriteBool(u"pnlZoomFloat"_s, true); }},
    };
    for (const auto &c : cases) {
        krtest::clearSettingsStore();
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        // Zoom goes to the second row; the others keep their defaults.
        ArrangeBars(main.get(), {{u"pnlFile"_s, u"pnlEdit"_s, u"pnlShowModel"_s, u"pnlDB"_s, u"pnlModelObject"_s},
                                 {u"pnlDiagram"_s, u"pnlAlign"_s, u"pnlZoom"_s}});
        // Closing writes a good layout first. The spoiling has to come afterwards, or the close
        // would write over it.
        ASSERT_TRUE(main->close());
        ASSERT_TRUE(gRegistry->OpenKey(key, false));
        c.spoil();
        gRegistry->CloseKey();
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        EXPECT_EQ(BarRows(main.get()), RowsText(kDefaultRows)) << c.what;
        EXPECT_FALSE(main->findChild<QToolBar *>(u"pnlZoom"_s)->isFloating()) << c.what;
    }
}

// Print and preview can open each other. Whichever window comes first records the pages, and the
// next ones use that recording.
TEST_F(MainWindowScenario, PrintAndPreviewHandTheirPagesToEachOther)
{
    TfrmERD *w = main->NewModel();
    Box(w->ActivePage(), u"顧客"_s, {0, 0, 120, 80});
    Box(w->ActivePage(), u"注文"_s, {900, 0, 120, 80});
    const QString pdf = dir.path() + u"/handed.pdf"_s;
    TfrmMain::PdfDialog = [&] { return pdf; };
    main->UpdateActions();
    // The controls to press and the windows expected, in step with each other: steps[0] is pressed
    // in the window seen[0].
    struct Case
    {
        const char *action;
        QStringList steps; // the control each modal window in turn gets pressed
        QStringList seen;
        bool printed;
    } cases[] = {
        {"actFilePrint",
         {u"btnPreview"_s, u"actPrint"_s, u"btnOk"_s},
         {u"TfrmPrint"_s, u"TfrmPreview"_s, u"TfrmPrint"_s},
         true},
        {"actFilePreview", {u"actPrint"_s, u"btnCancel"_s}, {u"TfrmPreview"_s, u"TfrmPrint"_s}, false},
    };
    for (const Case &c : cases) {
        // The file of the round before is removed, so that its existence below speaks for this
        // round.
        QFile::remove(pdf);
        QStringList seen;
        // The guarded pointer becomes null when its window is deleted. A later window that happens
        // to get the same address is then not taken for one already handled.
        QPointer<QWidget> handled;
        QTimer driver;
        // The timer looks every 5 milliseconds for a modal window, as several of them follow one
        // another within the single trigger call below.
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || d == handled || seen.size() >= c.steps.size())
                return;
            // The window is marked as handled and its class is noted before the control is
            // pressed, because the press can close it.
            handled = d;
            // The number of windows seen so far is also the position of the next step, so this has
            // to be read before the class name is added.
            const QString step = c.steps[seen.size()];
            seen.append(QString::fromLatin1(d->metaObject()->className()));
            if (auto *b = d->findChild<QPushButton *>(step))
                b->click();
            else if (auto *a = d->findChild<QAction *>(step))
                a->trigger();
        });
        driver.start();
        // RecordingsMade counts over the whole run of the program, so the difference is what
        // belongs to this round.
        const int before = RecordingsMade();
        main->Action(QString::fromLatin1(c.action))->trigger();
        driver.stop();
        EXPECT_EQ(seen, c.seen) << c.action;
        // The first window records the pages; the others show the same ones.
        EXPECT_EQ(RecordingsMade() - before, 1) << c.action;
        EXPECT_EQ(QFile::exists(pdf), c.printed) << c.action;
    }
    TfrmMain::PdfDialog = nullptr;
    if (QFile::exists(pdf))
        EXPECT_TRUE(Read(pdf).startsWith("%PDF"));
}

// A node the user opened stays open when a change builds it anew: an
// entity's nodes after it gains a column, the whole tree after a change of
// the model itself (a target type conversion).
TEST_F(MainWindowScenario, OpenedNodesStayOpenWhenTheTreeIsBuiltAnew)
{
    // The attribute folder below an entity is what the test opens, so attributes have to be shown
    // before the tree is built.
    gOption.ShowAttr = true;
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"open.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *orders = root->Entities().FindPName(u"ORDERS"_s, true);
    ASSERT_TRUE(orders);
    QTreeView *view = w->TreeView();
    // Looks the node up afresh on each call. A change builds nodes anew, so an index or node
    // pointer kept from before would be stale.
    auto nodeOf = [&](const void *data) {
        const QList<TkrObjectNode *> nodes = w->Tree()->NodesOf(data);
        return nodes.isEmpty() ? QModelIndex() : w->Tree()->IndexOf(nodes.first());
    };
    // Row 0 below an entity is its attribute folder, and its caption is asserted before use. Row
    // 1, checked at the end, is left closed by the test.
    auto attrFolder = [&]() { return view->model()->index(0, 0, nodeOf(orders)); };
    // A change and its name for the failure output. The first touches one entity, the second the
    // model itself, and so a larger part of the tree.
    const struct
    {
        const char *What;
        std::function<void()> Change;
    } cases[] = {
        {"a column added",
         [&] {
             // The batch object lives until the function ends, so the new attribute has both of
             // its names before the batch does.
             const TkrModelBatch b(root);
             auto *a = new TkrAttribute(orders, root->MaxID());
             a->SetName(u"メモ"_s);
             a->SetColumnName(u"MEMO"_s);
         }},
        {"the model changed", [&] {
             const TkrModelBatch b(root);
             root->TellChanged();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        view->expand(nodeOf(orders).parent());
        view->expand(nodeOf(orders));
        view->expand(attrFolder());
        ASSERT_EQ(attrFolder().data().toString(), u"属性"_s);
        c.Change();
        // The tree may be rebuilt from the event queue, so the events are handled before the open
        // nodes are checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->isExpanded(nodeOf(orders).parent()));
        EXPECT_TRUE(view->isExpanded(nodeOf(orders)));
        EXPECT_TRUE(view->isExpanded(attrFolder()));
        // What was closed stays closed.
        EXPECT_FALSE(view->isExpanded(view->model()->index(1, 0, nodeOf(orders))));
    }
}

// A fresh data folder gets the output folder the dialogs propose, as an
// installation would make it; a folder the user chose is never made.
TEST_F(MainWindowScenario, AFreshDataFolderGetsItsProposedOutputFolder)
{
    // The data folder is a global that the rest of the tests use too, so it is saved here and put
    // back in the last line.
    const QString savedData = gDataFolder;
    gDataFolder = dir.path() + u"/fresh/"_s;
    // The default options are worked out from the data folder, so they are asked for after it has
    // been changed.
    const QString proposed = DefaultOptions().ERDFolder;
    const QString chosen = dir.path() + u"/chosen/erd/"_s;
    for (const QString &folder : {proposed, chosen}) {
        main.reset();
        gOption = DefaultOptions();
        gOption.ERDFolder = folder;
        // The options are stored before the new window is made, which has to find them at its
        // start. The unchanged folder name below shows that the stored value was kept.
        ASSERT_TRUE(SaveOptions());
        main = std::make_unique<TfrmMain>();
        EXPECT_EQ(gOption.ERDFolder, folder);
        // Neither folder exists beforehand, as both lie in the temporary folder of the test. The
        // proposed one must be there after the start and the chosen one must not.
        EXPECT_EQ(QFileInfo(folder).isDir(), folder == proposed) << folder.toStdString();
    }
    gDataFolder = savedData;
}
