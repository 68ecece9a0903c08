// The main window's menus as a user meets them: the help menu and its web
// pages, the file menu's reports, the canvas menu with its sub-menus, the
// edit command that opens the selected figure's editor, what activation hands
// the SQL editors and the printer, the shutdown of the catalogue
// connections, the links every page gets after an import, and the find
// commands of the reserved-word editor. One test walks every menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "app/canvasmenu.h"
#include "app/findtext.h"
#include "app/freserve.h"
#include "app/helpmenu.h"
#include "common/ddbmanager.h"
#include "common/krreg.h"
#include "common/reservedwords.h"
#include "controls/krhhelp.h"
#include "controls/krmemo.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/pagedrop.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "editors/fdomain.h"
#include "editors/fentity.h"
#include "editors/findex.h"
#include "editors/fmodel.h"
#include "editors/frelation.h"
#include "editors/fsource.h"
#include "editors/fsubtype.h"
#include "editors/ftrigger.h"
#include "editors/fview.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/reltestutil.h"
#include "model/subtype.h"
#include "report/reportdefaults.h"
#include "support/testenv.h"
#include "support/cjkcheck.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

using MainMenus = krtest::MainWindowFixture;
using rt::MakeEntity;
using rt::Relate;

// Triggers the main window's commands and checks what follows: which page, editor or message box
// opens, what the printer and the SQL editors are given, which links appear. The fixture supplies
// main, dir, boxes and Trigger. Recorders take the place of the help viewer, the report hook and
// the figure editor, so that a test sees the call and its arguments. The static hooks and the home
// page table outlive a window and are put back by the tests that change them. Enabled states are
// read after UpdateActions, which brings them up to date.
QMenu *TopMenu(TfrmMain *main, const QString &title)
{
    for (QAction *a : main->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// Writes a separator as "-", so one comparison with a list fixes order and grouping as well as the
// items. A sub-menu appears under the name of its menu action, such as mnuInsert, and hidden items
// are listed too.
QStringList Names(const QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? u"-"_s : a->objectName());
    return out;
}

// A report definition file in the report folder, which is made when missing.
void WriteReport(const QString &name, const QByteArray &bytes)
{
    // ReportFolder must end in a slash, because the name is simply appended. A failed ASSERT_TRUE
    // leaves only this function, which has to return void for it; the calling test goes on.
    QDir().mkpath(gOption.ReportFolder);
    QFile f(gOption.ReportFolder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every box is made 120 wide and 80 high at the same top, so lefts 200 apart keep two boxes clear
// of each other.
TkrEntity *Box(TkrModelView *page, TkrEntityInstance *e, int left)
{
    auto *box = new TkrEntity(page, e);
    box->SetOrgRect({left, 20, left + 120, 100});
    return box;
}

// --- Help ---

TEST_F(MainMenus, HelpContentsOpensTheIndexBesideTheProgramOrSaysItIsMissing)
{
    QList<QUrl> opened;
    // Only the folder of this path matters here: krer.chm is not created, and the pages are looked
    // up in a help folder beside it.
    main->hlpMain()->SetHelpFile(dir.path() + u"/krer.chm"_s);
    // The viewer is a callback that gets the address and reports success; recording the address
    // here keeps a browser from being started.
    main->hlpMain()->SetViewer({[&](const QUrl &u) {
                                    opened << u;
                                    return true;
                                },
                                nullptr});
    QMenu *help = TopMenu(main.get(), u"ヘルプ(&H)"_s);
    ASSERT_TRUE(help);
    EXPECT_EQ(Names(help), (QStringList{u"actHelpContents"_s, u"mnuHelpHomePage"_s, u"-"_s, u"actAbort"_s}));
    Trigger("actHelpContents");
    // No help folder exists yet, so the command ends in a message naming the folder and the viewer
    // is not called.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, QDir::toNativeSeparators(dir.path() + u"/help"_s) + u" を開けません。"_s);

    QDir().mkpath(dir.path() + u"/help"_s);
    for (const QString &page : {u"index.html"_s, u"50.html"_s}) {
        QFile f(dir.path() + u"/help/"_s + page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Trigger("actHelpContents");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.path() + u"/help/index.html"_s));
    // The new features: their own topic.
    main->findChild<QAction *>(u"mnuNewFeatures"_s)->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(dir.path() + u"/help/50.html"_s));
    // Still the one message from the first try: neither page that exists caused another.
    EXPECT_EQ(boxes.seen.size(), 1);
}

// The home page items open pages of this program's own help folder (what
// it is, handy features, questions and where to report a fault), never an
// address outside it; a missing page is told by its path.
TEST_F(MainMenus, HomePageItemsOpenLocalPagesAndAnEmptyPageHidesItsItem)
{
    QList<QUrl> opened;
    // A copy, not a reference: HomePages() hands out the table itself, which is changed further
    // down and restored from here.
    const auto savedPages = HomePages();
    main->hlpMain()->SetHelpFile(dir.path() + u"/krer.chm"_s);
    main->hlpMain()->SetViewer({[&](const QUrl &u) {
                                    opened << u;
                                    return true;
                                },
                                nullptr});
    QDir().mkpath(dir.path() + u"/help"_s);
    for (const QString &page : {u"home.html"_s, u"tips.html"_s}) {
        QFile f(dir.path() + u"/help/"_s + page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto *menu = main->findChild<QMenu *>(u"mnuHelpHomePage"_s);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->menuAction()->text(), u"ホームページを開く"_s);
    EXPECT_EQ(menu->menuAction()->statusTip(), u"Krerano ホームページを開きます。"_s);
    struct Case
    {
        const char *name;
        QString caption, tip, status;
    } cases[] = {
        {"actHelpHomePageTop", u"Krerano ホームページ(&P)"_s, u"Krerano ホームページ"_s,
         u"Krerano ホームページを開きます。"_s},
        {"actHelpHomePageTec", u"Krerano 便利機能紹介(&T)"_s, u"Krerano 便利機能紹介"_s,
         u"Krerano 便利機能ページを開きます"_s},
        {"actHelpHomePageFaq", u"Krerano FAQ(&F)"_s, u"Krerano FAQ"_s, u"Krerano FAQページを開きます"_s},
    };
    ASSERT_EQ(menu->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction *a = menu->actions()[i];
        EXPECT_EQ(a->objectName(), QString::fromLatin1(cases[i].name));
        EXPECT_EQ(a->text(), cases[i].caption);
        EXPECT_EQ(a->toolTip(), cases[i].tip);
        EXPECT_EQ(a->statusTip(), cases[i].status);
        // Three commands are triggered, but only home.html and tips.html exist, so two addresses
        // and one message are expected.
        Trigger(cases[i].name);
    }
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(dir.path() + u"/help/home.html"_s),
                                   QUrl::fromLocalFile(dir.path() + u"/help/tips.html"_s)}));
    for (const QUrl &u : std::as_const(opened))
        EXPECT_TRUE(u.isLocalFile());
    // The FAQ page is missing here: told under its path.
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text,
              QDir::toNativeSeparators(dir.path() + u"/help/faq.html"_s) + u" を開けません。"_s);

    HomePages()[1].Page.clear();
    // The menu is built with the window, so the emptied page shows only in a new one. The old
    // window goes first, which also makes the menu pointer stale; it is looked up again below.
    main.reset();
    main = std::make_unique<TfrmMain>();
    menu = main->findChild<QMenu *>(u"mnuHelpHomePage"_s);
    EXPECT_EQ(Names(menu), (QStringList{u"actHelpHomePageTop"_s, u"actHelpHomePageFaq"_s}));
    // Only EXPECT checks stand between the change and this line, so a failed check does not leave
    // the table changed for later tests.
    HomePages() = savedPages;
}

TEST_F(MainMenus, VersionInformationNamesTheProgramAndItsVersion)
{
    Trigger("actAbort");
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].text.startsWith(u"Krerano\nバージョン "_s)) << boxes.seen[0].text.toStdString();
    // 0xF0 is the icon part of the Win32 message box flags; the mask leaves out the button set in
    // the lower bits.
    EXPECT_EQ(boxes.seen[0].flags & 0xF0, MB_ICONINFORMATION);
}

// --- The main window's own menus ---

TEST_F(MainMenus, WorkbooksAreWrittenAsXlsxWhateverTheOptionSays)
{
    EXPECT_EQ(gExcelExt, u".xlsx"_s) << "settled at start-up";
    for (const QString &option : {u""_s, u"xlsx"_s, u"XLSX"_s, u"xls"_s, u"other"_s}) {
        gOption.ExcelExt = option;
        // Cleared so that a value left from the round before cannot pass for a new one.
        gExcelExt.clear();
        SettleExcelExtension();
        EXPECT_EQ(gExcelExt, u".xlsx"_s) << option.toStdString();
        EXPECT_EQ(gExcelFilter, u"Excelファイル(*.xlsx)|*.xlsx"_s) << option.toStdString();
    }
}

TEST_F(MainMenus, WindowArrangeIsHiddenAndTheEditMenuOfTheEditorsHidesRestore)
{
    QMenu *window = TopMenu(main.get(), u"ウィンドウ(&W)"_s);
    ASSERT_TRUE(window);
    QAction *arrange = main->Action(u"actWindowArrange"_s);
    ASSERT_TRUE(window->actions().contains(arrange));
    // The command stays in the menu and is only invisible, so code that looks for it there still
    // finds it.
    EXPECT_FALSE(arrange->isVisible());

    QMenu *pop = main->popEdit();
    ASSERT_TRUE(pop);
    EXPECT_EQ(Names(pop), (QStringList{u"actEditUndo"_s, u"actEditRedo"_s, u"-"_s, u"actEditCut"_s,
                                       u"actEditCopy"_s, u"actEditPaste"_s, u"actEditDelete"_s,
                                       u"mnuPopDelPaste"_s, u"actEditSelectAll"_s}));
    // Position 7 is mnuPopDelPaste in the list compared above; separators count.
    QAction *hidden = pop->actions()[7];
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->text(), u"削除前に戻る(&T)"_s);
    // The editors' menu holds the very commands of the main window.
    EXPECT_EQ(pop->actions()[0], main->Action(u"actEditUndo"_s));
}

TEST_F(MainMenus, AFirstStartFillsTheReportFolderOnceAndNamesWhatItCouldNotCopy)
{
    // The fixture's start found the profile's report folder empty.
    const QString folder = gOption.ReportFolder;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), DefaultReportFiles());
    QStringList shown;
    for (QAction *a : main->findChild<QMenu *>(u"mnuReport"_s)->actions())
        shown << a->text();
    EXPECT_EQ(shown, (QStringList{u"インデックス一覧"_s, u"インデックス定義書"_s, u"エンティティ定義書"_s,
                                  u"オブジェクト一覧"_s, u"コード定義書"_s, u"ドメイン定義書"_s, u"ビュー定義書"_s}));

    // A second start changes nothing the user did.
    const QString mine = folder + u"エンティティ定義書.rpd"_s;
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ERD/>");
    }
    // With the folder no longer empty the next start must copy nothing, so the deleted workbook
    // has to stay away just as the changed definition has to stay changed.
    QFile::remove(folder + u"コード定義書.xlsx"_s);
    // Ended before the new window is made and before the inner script takes over, so what the old
    // window says on its way out is not counted against the second start.
    main.reset();
    {
        krtest::MsgBoxScript boxes;
        main = std::make_unique<TfrmMain>();
        // Lets work that the start has queued run while the script still collects messages.
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.seen.isEmpty());
    }
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<ERD/>"));
    EXPECT_FALSE(QFileInfo::exists(folder + u"コード定義書.xlsx"_s));

    // A regular file where the folder should be: every file is named.
    const QString blocked = dir.path() + u"/blocked"_s;
    {
        // A file of that name makes it impossible to create the folder, so every copy must fail,
        // and the single message has to name them all.
        QFile b(blocked);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    }
    auto store = krtest::rawSettingsStore();
    const QVariant before = store->value(u"OPTION/ReportFolder"_s);
    // The path goes into the settings, not into gOption, since a new window reads its options at
    // the start; sync writes it out before that.
    store->setValue(u"OPTION/ReportFolder"_s, QString(blocked + u'/'));
    store->sync();
    main.reset();
    {
        krtest::MsgBoxScript boxes;
        main = std::make_unique<TfrmMain>();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.seen.size(), 1);
        for (const QString &n : DefaultReportFiles())
            EXPECT_TRUE(boxes.seen.at(0).contains(n)) << n.toStdString();
    }
    // An invalid QVariant means the key was absent; it is then removed, because writing an empty
    // value would leave a key behind that was not there.
    if (before.isValid())
        store->setValue(u"OPTION/ReportFolder"_s, before);
    else
        store->remove(u"OPTION/ReportFolder"_s);
    store->sync();
}

TEST_F(MainMenus, FileReportMenuListsTheDefinitionsAndHandsTheChosenOneOn)
{
    gOption.ReportFolder = dir.path() + u"/reports/"_s;
    WriteReport(u"a.rpd"_s, R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    WriteReport(u"b.RPD"_s, R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    WriteReport(u"c.rpd"_s, R"(<ERD ERD-VERSION="21"><REPORT/></ERD>)");
    TfrmERD *w = main->NewModel();
    main->GetPrintMenu();
    QMenu *file = TopMenu(main.get(), u"ファイル(&F)"_s);
    auto *report = main->findChild<QMenu *>(u"mnuReport"_s);
    ASSERT_TRUE(report);
    ASSERT_TRUE(file->actions().contains(report->menuAction()));
    EXPECT_EQ(report->menuAction()->text(), u"レポート出力(&R)"_s);
    main->UpdateActions();
    EXPECT_TRUE(report->menuAction()->isEnabled());
    // One of three files is listed: c.rpd carries another ERD-VERSION, and b.RPD differs from
    // a.rpd only in its name and in the case of its extension, so the extension is matched by
    // case.
    ASSERT_EQ(report->actions().size(), 1);
    EXPECT_EQ(report->actions()[0]->text(), u"a"_s);
    EXPECT_TRUE(report->actions()[0]->isEnabled()) << "the report window opens";
    // The model windows' menus were read again too.
    EXPECT_EQ(w->ReportCaptions(), QStringList{u"a"_s});

    TfrmERD *seenWindow = nullptr;
    QString seenName;
    // Starts at -1 so that the expected 0 can come only from a call with an empty list.
    qsizetype seenObjects = -1;
    const auto savedExec = TfrmERD::ReportExec;
    TfrmERD::ReportExec = [&](TfrmERD *on, const QString &n, const GTSelectedObjectList &l) {
        seenWindow = on;
        seenName = n;
        seenObjects = l.size();
    };
    // Reads the folder again, which may replace the items; the action is therefore taken from the
    // menu afresh instead of being kept from before.
    main->GetPrintMenu();
    ASSERT_EQ(report->actions().size(), 1);
    ASSERT_TRUE(report->actions()[0]->isEnabled());
    report->actions()[0]->trigger();
    TfrmERD::ReportExec = savedExec;
    EXPECT_EQ(seenWindow, w);
    EXPECT_EQ(seenName, u"a"_s);
    EXPECT_EQ(seenObjects, 0) << "the whole model";
    // Without a model window the item stays off.
    delete w->parentWidget();
    // The delete removed the MDI sub-window together with the window inside it; the menu item
    // follows only when the states are computed anew.
    main->UpdateActions();
    EXPECT_FALSE(report->menuAction()->isEnabled());
}

TEST_F(MainMenus, EditObjectOpensTheEditorOfTheFirstSelectedFigure)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntity *first = Box(page, MakeEntity(*root, u"A"_s), 0);
    TkrEntity *second = Box(page, MakeEntity(*root, u"B"_s), 200);
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actEditOpen"_s)->isEnabled()) << "nothing selected";
    // second goes into the selection first although it was created later and lies to the right, so
    // the result shows that the order of selecting decides.
    page->SetSelectItem(second);
    page->Selection().Add(first);
    TkrDrawObject *seen = nullptr;
    const auto installed = TfrmERD::FigureEditor;
    TfrmERD::FigureEditor = [&](TfrmERD *, TkrModelView *, TkrDrawObject *f) {
        seen = f;
        return true;
    };
    // A mode other than the arrow, so that the switch made by the command shows at the end.
    w->ActiveCanvas()->SetMode(mmView);
    QMenu *edit = TopMenu(main.get(), u"編集(&E)"_s);
    ASSERT_EQ(edit->actions().first(), main->Action(u"actEditOpen"_s));
    Trigger("actEditOpen");
    TfrmERD::FigureEditor = installed;
    EXPECT_EQ(seen, second);
    EXPECT_EQ(w->ActiveCanvas()->Mode(), mmArrow) << "as after a double click";
}

// --- The canvas menu ---

TEST_F(MainMenus, CanvasMenuGroupsTheCommandsInItsSubMenus)
{
    TfrmERD *w = main->NewModel();
    // Each call builds a menu that belongs to the caller, while the commands in it are the main
    // window's.
    std::unique_ptr<QMenu> menu(w->BuildCanvasMenu());
    EXPECT_EQ(Names(menu.get()),
              (QStringList{u"actEditOpen"_s, u"actDiagramArrow"_s, u"actDiagramAttribute"_s, u"mnuInsert"_s,
                           u"-"_s, u"actEditUndo"_s, u"actEditRedo"_s, u"-"_s, u"actEditCut"_s, u"actEditCopy"_s,
                           u"actEditPaste"_s, u"actEditDelete"_s, u"actEditDelPaste"_s, u"-"_s, u"mnuZOrder"_s,
                           u"mnuAlign"_s, u"mnuShowModel"_s, u"mnuShowModelAttr"_s, u"actCalcSize"_s,
                           u"actColorChange"_s, u"-"_s, u"mnuReport"_s, u"actModelNewModel"_s,
                           u"mnuAddModel"_s}));
    struct Sub
    {
        const char *name;
        QString caption, hint;
        QStringList items;
    } subs[] = {
        {"mnuInsert", u"挿入(&I)"_s, u"挿入"_s,
         {u"actDiagramEntity"_s, u"actDiagramView"_s, u"actDiagramSubtype"_s, u"actDiagramRelationI"_s,
          u"actDiagramRelationN"_s, u"actDiagramRelationM"_s, u"-"_s, u"actShapeRectangle"_s,
          u"actShapeRoundRect"_s, u"actShapeEllipse"_s, u"actShapeLine"_s, u"actShapeConnect"_s,
          u"actShapeText"_s}},
        {"mnuZOrder", u"順序(&R)"_s, u""_s,
         {u"actZOrderFrontAll"_s, u"actZOrderFront"_s, u"actZOrderBack"_s, u"actZOrderBackAll"_s}},
        {"mnuAlign", u"オブジェクトの整列(&A)"_s, u""_s,
         {u"actAlignLeft"_s, u"actAlignHCenter"_s, u"actAlignRight"_s, u"-"_s, u"actAlignTop"_s,
          u"actAlignVCenter"_s, u"actAlignBottom"_s, u"-"_s, u"actIntervalHorz"_s, u"actIntervalVert"_s}},
        {"mnuShowModel", u"対象モデルの変更(&M)"_s, u"対象モデルの変更"_s,
         {u"actShowAll"_s, u"actShowLogical"_s, u"actShowPhysical"_s}},
        {"mnuShowModelAttr", u"対象モデルの変更(属性)(&N)"_s, u"対象モデルの変更(属性)"_s,
         {u"actShowAllAttr"_s, u"actShowLogicalAttr"_s, u"actShowPhysicalAttr"_s}},
    };
    for (const Sub &s : subs) {
        SCOPED_TRACE(s.name);
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(s.name))
                item = a;
        ASSERT_TRUE(item && item->menu());
        EXPECT_EQ(item->text(), s.caption);
        EXPECT_EQ(item->statusTip(), s.hint);
        EXPECT_EQ(Names(item->menu()), s.items);
    }
    // The items are the main window's commands: they act on the page.
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntity *a = Box(w->ActivePage(), MakeEntity(*root, u"A"_s), 0);
    TkrEntity *b = Box(w->ActivePage(), MakeEntity(*root, u"B"_s), 300);
    // Top 60 against a's 20, so aligning has something to move.
    b->SetOrgRect({300, 60, 420, 140});
    w->ActivePage()->SetSelectItem(a);
    w->ActivePage()->Selection().Add(b);
    // The selection was changed from code; without this the align command could still carry its
    // old disabled state.
    main->UpdateActions();
    // Item 4 is actAlignTop because the separator after the three horizontal commands counts as
    // item 3.
    QAction *top = menu->findChild<QMenu *>(u"mnuAlign"_s)->actions()[4];
    ASSERT_EQ(top->objectName(), u"actAlignTop"_s);
    ASSERT_TRUE(top->isEnabled());
    top->trigger();
    EXPECT_EQ(b->OrgRect().Top, a->OrgRect().Top);
}

// --- Activation ---

TEST_F(MainMenus, SqlEditorsTakeTheReservedWordsOfTheActiveModelsTarget)
{
    // gReserveWords is global and other tests or settings may have changed it, so every type
    // starts from its default list.
    for (int i = 0; i < kDatabaseTypeCount; ++i)
        SetDefaultReserveWords(gReserveWords[i], TkrDatabaseType(i));
    TfrmERD *oracle = main->NewModel();
    oracle->Model()->Instance()->DBOption.DBType = dtOracle;
    TfrmERD *symfo = main->NewModel();
    symfo->Model()->Instance()->DBOption.DBType = dtSymfoware;
    struct Case
    {
        TfrmERD *window;
        TkrDatabaseType type;
    } cases[] = {{oracle, dtOracle}, {symfo, dtSymfoware}, {oracle, dtOracle}};
    // Oracle comes twice: going back to the first window shows that each activation hands over the
    // words, not just the first one.
    for (const Case &c : cases) {
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(c.window->parentWidget()));
        QApplication::processEvents();
        EXPECT_EQ(main->prpEditor().ReserveWordType, c.type);
        TkrMemo memo;
        // AssignProp turns the stored type into a word list; the check reads it from the memo
        // rather than from the settings.
        memo.AssignProp(main->prpEditor());
        EXPECT_EQ(memo.ReserveWords(), gReserveWords[c.type]);
    }
    // If both lists were equal, the checks in the loop could not tell the types apart.
    ASSERT_NE(gReserveWords[dtOracle], gReserveWords[dtSymfoware]);
}

TEST_F(MainMenus, ActivationHandsThePagesPaperToThePrinter)
{
    TfrmERD *a3 = main->NewModel();
    TkrModelView *p1 = a3->ActivePage();
    p1->PrintOption.PaperIndex = 8;
    p1->PrintOption.Orientation = poLandscape;
    p1->SetShowPage(true);
    TfrmERD *a4 = main->NewModel();
    TkrModelView *p2 = a4->ActivePage();
    p2->PrintOption.PaperIndex = 9;
    p2->PrintOption.Orientation = poPortrait;
    p2->SetShowPage(true);
    TfrmERD *hidden = main->NewModel();
    hidden->ActivePage()->PrintOption.Orientation = poLandscape;
    hidden->ActivePage()->SetShowPage(false);
    // setActiveSubWindow needs the MDI sub-window, which is the form's parent. FormActivate is
    // called as well, so the hand-over does not hinge on an activation event.
    auto activate = [&](TfrmERD *w) {
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        QApplication::processEvents();
        w->FormActivate();
    };
    activate(a3);
    EXPECT_EQ(KrPrinter().Orientation(), poLandscape);
    EXPECT_EQ(KrPrinter().PaperIndex(), 8);
    activate(a4);
    EXPECT_EQ(KrPrinter().Orientation(), poPortrait);
    EXPECT_EQ(KrPrinter().PaperIndex(), 9);
    // A page without page lines leaves the printer as it is.
    activate(hidden);
    // hidden asks for landscape, so portrait can only be what a4 left behind.
    EXPECT_EQ(KrPrinter().Orientation(), poPortrait);
}

// --- Shutdown ---

struct FakeModule : TkrCatalogueModule
{
    QString Name;
    bool Open = true;
    bool Fails = false;
    QString name() const override { return Name; }
    bool Connected() const override { return Open; }
    // A failing module throws and stays open, so Open records whether the disconnect went through.
    void Disconnect() override
    {
        if (Fails)
            throw EkrError(u"切断できません。"_s);
        Open = false;
    }
};

TEST_F(MainMenus, ShutdownClosesEveryConnectionAndStillSavesWhenOneFails)
{
    FakeModule modules[kCatalogueSlotCount];
    for (int i = 0; i < kCatalogueSlotCount; ++i) {
        modules[i].Name = QString::number(i);
        // Registers the address of a local array element, so each slot must be set back to null
        // before the test ends; the loop after close does that.
        RegisterCatalogueModule(TkrCatalogueSlot(i), &modules[i]);
    }
    // Slot 1 rather than the last, so that the slots after it show whether the shutdown went on
    // past the error.
    modules[1].Fails = true;
    // Values from an earlier run would hide a save that did not happen; after this, WindowState
    // can come only from the close below.
    gRegistry->DeleteKey(u"\\Software\\Zentavo\\KRER20\\GUI\\MAIN"_s);
    gRecentFiles = QStringList{dir.path() + u"/kept.zev"_s};
    main->close();
    for (int i = 0; i < kCatalogueSlotCount; ++i) {
        RegisterCatalogueModule(TkrCatalogueSlot(i), nullptr);
        if (i != 1)
            EXPECT_FALSE(modules[i].Open) << i;
    }
    // The error of the failing module is not shown to the user.
    EXPECT_TRUE(boxes.seen.isEmpty());
    // The layout and the recent files were saved after the failing module.
    ASSERT_TRUE(gRegistry->OpenKey(u"\\Software\\Zentavo\\KRER20\\GUI\\MAIN"_s, false));
    EXPECT_TRUE(gRegistry->ValueExists(u"WindowState"_s));
    gRegistry->CloseKey();
    // Emptied first, so that what is compared comes from the stored list and not from memory.
    gRecentFiles.clear();
    LoadRecentFiles();
    EXPECT_EQ(gRecentFiles, QStringList{dir.path() + u"/kept.zev"_s});
}

// --- Links on every page ---

TEST_F(MainMenus, EveryPageGetsTheMissingLinksOfTheEntitiesItShows)
{
    TfrmERD *w = main->NewModel();
    TkrModel *doc = w->Model();
    TkrModelInstance *root = doc->Instance();
    auto *second = new TkrModelView(doc);
    second->SetCaption(u"二"_s);
    auto *third = new TkrModelView(doc);
    third->SetCaption(u"三"_s);
    TkrEntityInstance *p = MakeEntity(*root, u"P"_s, {u"PID"_s});
    TkrEntityInstance *c = MakeEntity(*root, u"C"_s, {u"CID"_s});
    TkrEntityInstance *s1 = MakeEntity(*root, u"S1"_s);
    TkrEntityInstance *s2 = MakeEntity(*root, u"S2"_s);
    // Pages: the main one shows everything, the second the pair and one
    // subtype child, the third only the parent.
    for (TkrModelView *page : {doc->MainModel(), second}) {
        Box(page, p, 0);
        Box(page, c, 200);
        Box(page, s2, 600);
    }
    Box(doc->MainModel(), s1, 400);
    Box(third, p, 0);
    TkrRelationInstance *r = Relate(*root, p, c, rtNonIdentifying);
    auto *st = new TkrSubTypeInstance(root, root->MaxID());
    st->SetParentEntity(p);
    st->AddChildEntity(s1);
    st->AddChildEntity(s2);
    // No page has a link yet, so whatever is found later was made by the refresh.
    for (TkrModelView *page : {doc->MainModel(), second, third}) {
        ASSERT_FALSE(r->FindDrawObject(page));
        ASSERT_FALSE(st->FindDrawObject(page));
    }

    RefreshRelationAllModels(*doc);
    for (TkrModelView *page : {doc->MainModel(), second}) {
        SCOPED_TRACE(page->Caption().toStdString());
        EXPECT_TRUE(dynamic_cast<TkrRelation *>(r->FindDrawObject(page)));
        auto *junction = dynamic_cast<TkrSubType *>(st->FindDrawObject(page));
        ASSERT_TRUE(junction);
    }
    // Page three shows only the parent, and a link needs its other end on the same page.
    EXPECT_FALSE(r->FindDrawObject(third));
    EXPECT_FALSE(st->FindDrawObject(third));
    // The junction is linked to the parent and to each child the page shows:
    // both children on the main page, one on the second.
    auto subLinks = [](const TkrModelView *page) {
        int n = 0;
        // Adds 1 for each line object that is a sub-type link; other kinds of line count 0.
        for (const TkrLineObject *l : page->LItems())
            n += dynamic_cast<const TkrSubTypeRelation *>(l) != nullptr;
        return n;
    };
    EXPECT_EQ(subLinks(doc->MainModel()), 3);
    EXPECT_EQ(subLinks(second), 2);
    // A second run adds nothing.
    const qsizetype before = doc->MainModel()->RItems().size() + doc->MainModel()->LItems().size();
    RefreshRelationAllModels(*doc);
    EXPECT_EQ(doc->MainModel()->RItems().size() + doc->MainModel()->LItems().size(), before);
}

// --- The find commands of the reserved-word editor ---

TEST_F(MainMenus, ReservedWordFindSearchesTheDialogsTextBothWays)
{
    // One word per line, so line numbers are list positions: FROM is 1, WHERE 2 and where 3.
    TfrmReserve form(dtOracle, {u"SELECT"_s, u"FROM"_s, u"WHERE"_s, u"where"_s, u"ORDER"_s});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TkrMemo *memo = form.Memo();
    // The commands answer in the memo only: its window comes back in front.
    auto focusMemo = [&] {
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        // Returns false instead of asserting, because ASSERT_TRUE works only in a function
        // returning void; the caller asserts the result.
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        memo->setFocus();
        QApplication::processEvents();
        QWidget *f = QApplication::focusWidget();
        // The keyboard focus may rest on a widget inside the memo, which counts as well.
        return f == memo || memo->isAncestorOf(f);
    };
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(focusMemo());
    krtest::MsgBoxScript script;
    // F3 before anything was asked for does nothing.
    memo->setCursorPosition(0, 0);
    QTest::keyClick(memo, Qt::Key_F3);
    EXPECT_FALSE(memo->hasSelectedText());
    EXPECT_TRUE(script.seen.isEmpty());

    // Ctrl+F takes the selected word into the dialog.
    memo->setSelection(1, 0, 1, 4);
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    TkrFindDialog *find = form.FindDialog();
    ASSERT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), u"検索"_s);
    EXPECT_EQ(find->FindText(), u"FROM"_s);
    // A text typed there is searched from the caret, letter case ignored.
    find->FindEdit()->clear();
    QTest::keyClicks(find->FindEdit(), u"where"_s);
    QTest::mouseClick(find->FindButton(), Qt::LeftButton);
    int line = -1, index = -1;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(memo->selectedText(), u"WHERE"_s);
    EXPECT_EQ(line, 2);
    ASSERT_TRUE(focusMemo());
    QTest::keyClick(memo, Qt::Key_F3);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3) << "the next hit";
    QTest::keyClick(memo, Qt::Key_F3, Qt::ShiftModifier);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2) << "back to the one before";
    EXPECT_TRUE(script.seen.isEmpty());
    // With the case option the upper-case word above is not the lower-case text.
    find->findChild<QCheckBox *>(u"chkMatchCase"_s)->setChecked(true);
    memo->setCursorPosition(4, 0);
    QTest::keyClick(memo, Qt::Key_F3, Qt::ShiftModifier);
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(memo->selectedText(), u"where"_s);
    find->SetFindText(u"UPDATE"_s);
    QTest::keyClick(memo, Qt::Key_F3);
    // No earlier search left a message, so this list holds just the one for UPDATE.
    EXPECT_EQ(script.seen, QStringList{u"検索文字列 UPDATE は見つかりませんでした。"_s});
    // An empty text cannot be asked for in the dialog.
    find->SetFindText(QString());
    EXPECT_FALSE(find->FindButton()->isEnabled());
    // The commands carry their captions.
    QStringList captions;
    for (QAction *a : memo->actions())
        captions << a->text() + u' ' + a->shortcut().toString();
    EXPECT_EQ(captions, (QStringList{u"検索(&F) Ctrl+F"_s, u"次を検索(&S) F3"_s, u"前を検索(&P) Shift+F3"_s}));
}

TEST_F(MainMenus, EditCommandsFollowAFocusedSqlEditor)
{
    TfrmReserve form(dtOracle, {u"SELECT"_s, u"FROM"_s});
    TkrMemo *memo = form.Memo();
    EXPECT_EQ(memo->PopupMenu(), main->popEdit());
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), memo);
    auto enabled = [&] {
        // The states are stored in the actions, so they are recomputed before being read. mid(7)
        // drops "actEdit": actEditCopy becomes Copy.
        main->UpdateActions();
        QStringList on;
        for (const char *name : {"actEditUndo", "actEditRedo", "actEditCut", "actEditCopy", "actEditPaste",
                                 "actEditDelete", "actEditSelectAll"})
            if (main->Action(QString::fromLatin1(name))->isEnabled())
                on << QString::fromLatin1(name).mid(7);
        return on;
    };
    // Nothing is selected yet, so the commands that need a selection are off.
    EXPECT_EQ(enabled(), (QStringList{u"Paste"_s, u"SelectAll"_s}));
    memo->setSelection(0, 0, 0, 6);
    EXPECT_EQ(enabled(), (QStringList{u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Delete"_s, u"SelectAll"_s}));
    main->Action(u"actEditCopy"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT"_s);
    // Read-only with a selection: only copying and selecting.
    memo->setReadOnly(true);
    EXPECT_EQ(enabled(), (QStringList{u"Copy"_s, u"SelectAll"_s}));
    memo->setReadOnly(false);
    // Behind the last letter of FROM: the typed x makes FROMx, and the undo at the end must bring
    // FROM back.
    memo->setCursorPosition(1, 4);
    // Undo waits for a model window as well as for something to undo.
    QTest::keyClicks(memo, u"x"_s);
    EXPECT_FALSE(enabled().contains(u"Undo"_s));
    main->NewModel();
    // The new model window may have taken the activation; the edit commands look at the focused
    // widget, so the form and its memo are brought back first.
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(enabled().contains(u"Undo"_s));
    main->Action(u"actEditUndo"_s)->trigger();
    EXPECT_EQ(memo->text(), u"SELECT\nFROM"_s);
}

TEST_F(MainMenus, EverySqlMemoOfTheEditorsHasTheEditMenu)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"memos.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders);
    // The cases below take the first relationship and the first subtype by index 0, which must
    // exist.
    ASSERT_GT(root->Relations().Count(), 0);
    ASSERT_GT(root->SubTypes().Count(), 0);
    const struct
    {
        const char *window;
        int memos;
        // A factory instead of a ready window, so that just one editor is open at a time; it is
        // destroyed at the end of its round.
        std::function<std::unique_ptr<QWidget>()> open;
    } cases[] = {
        {"entity", 4, [&] { return std::make_unique<TfrmEntity>(w, nullptr, orders); }},
        {"index", 2, [&] { return std::make_unique<TfrmIndex>(w, orders, nullptr); }},
        {"relationship", 2, [&] { return std::make_unique<TfrmRelation>(w, nullptr, root->Relations()[0]); }},
        {"subtype", 1, [&] { return std::make_unique<TfrmSubType>(w, nullptr, root->SubTypes()[0]); }},
        {"trigger", 1, [&] { return std::make_unique<TfrmTrigger>(w, orders, nullptr); }},
        {"view", 5, [&] { return std::make_unique<TfrmView>(w, nullptr, nullptr); }},
        {"procedure", 1, [&] { return std::make_unique<TfrmSource>(w, nullptr, stProc); }},
        {"domain", 1, [&] { return std::make_unique<TfrmDomain>(w, nullptr, QString()); }},
        {"model properties", 1, [&] { return std::make_unique<TfrmModel>(w, w->Model()->MainModel()); }},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> f = c.open();
        const QList<TkrMemo *> memos = f->findChildren<TkrMemo *>();
        // The count is a lower bound that keeps the next loop from passing on an editor where no
        // memo is found; every memo found is checked, even beyond it.
        EXPECT_GE(memos.size(), c.memos) << c.window;
        for (TkrMemo *m : memos)
            EXPECT_EQ(m->PopupMenu(), main->popEdit()) << c.window << " " << m->objectName().toStdString();
    }

    // A right click in the entity editor's DDL opens the main window's menu.
    TfrmEntity editor(w, nullptr, orders);
    editor.show();
    auto *ddl = editor.findChild<TkrMemo *>(u"txtDDL"_s);
    ASSERT_TRUE(ddl);
    QMenu *shown = nullptr;
    // Queued before the click is sent, because the menu may run its own event loop and hold
    // sendEvent until it closes. The timer fires inside that loop, notes the open popup and closes
    // it; with no popup, shown stays null and the check fails.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown)
            shown->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), ddl->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ddl->viewport(), &click);
    EXPECT_EQ(shown, main->popEdit());
    w->Model()->SetModified(false);
}

// --- Every menu ---

// Commands and items whose windows come later: they have no handler yet. A
// later change that wires one removes it here.
const QSet<QString> kSeams = {
};

// Item belongs to the menu it was read from, so that menu has to live as long as the list. Path is
// only shown when a check fails.
struct MenuItem
{
    QString Path;
    QAction *Item;
    bool Report; // a report definition
};

// Goes down through the sub-menus and appends only the items a user can choose, not separators and
// not menus. report holds for the direct items of a report menu; each sub-menu sets it anew from
// its own name, so it does not pass further down.
void Walk(const QList<QAction *> &actions, const QString &path, bool report, QList<MenuItem> &out)
{
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        const QString here = path + u" > "_s + a->text();
        if (a->menu()) {
            const QString name = a->objectName();
            Walk(a->menu()->actions(), here, name == u"mnuReport" || name == u"mnuTreeReport", out);
            continue;
        }
        out.append({here, a, report});
    }
}

TEST_F(MainMenus, EveryMenuItemHasItsCaptionAndAHandlerOrIsAListedSeam)
{
    gOption.ReportFolder = dir.path() + u"/reports/"_s;
    WriteReport(u"定義書.rpd"_s, R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    main->GetPrintMenu();
    TfrmERD *w = main->NewModel();
    (new TkrModelView(w->Model()))->SetCaption(u"二"_s);
    w->FormActivate();
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *e = MakeEntity(*root, u"A"_s);
    Box(w->ActivePage(), e, 0);
    w->SetTreeAll();
    main->UpdateActions();

    QList<MenuItem> items;
    Walk(main->menuBar()->actions(), u"main"_s, false, items);
    Walk(main->popEdit()->actions(), u"popEdit"_s, false, items);
    std::unique_ptr<QMenu> canvas(w->BuildCanvasMenu());
    Walk(canvas->actions(), u"canvas"_s, false, items);
    // Keeps the built menus until the checks are over, since items holds plain pointers to their
    // actions.
    std::vector<std::unique_ptr<QMenu>> treeMenus;
    for (TkrObjectNode *n : w->Tree()->FlatNodes()) {
        // The tree menu is built for the current node, so the node is made current first.
        w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(n));
        treeMenus.emplace_back(w->BuildTreeMenu());
        Walk(treeMenus.back()->actions(), u"tree "_s + n->Text, false, items);
    }
    QTabBar *bar = w->Pages()->tabBar();
    std::vector<std::unique_ptr<QMenu>> tabMenus;
    for (int tab = 0; tab < bar->count(); ++tab) {
        tabMenus.emplace_back(w->BuildTabMenu(bar->tabRect(tab).center()));
        Walk(tabMenus.back()->actions(), u"tab "_s + QString::number(tab), false, items);
    }
    // An empty or half-read set of menus would pass the loop below with hardly a check.
    ASSERT_GT(items.size(), 150);

    const QRegularExpression actionName(u"^act[A-Z]"_s);
    QSet<QString> seamsSeen;
    int handled = 0;
    bool listsLive = false;
    // Each item goes through these cases in order and leaves at the first that fits: unused slot,
    // command, tree list, listed seam. What is left must have a handler, which is found by
    // breaking its connection, as QObject::disconnect returns true only if there was one. Such an
    // item no longer answers afterwards: nothing may trigger it later in this test, and an item
    // met twice would fail the second time.
    for (const MenuItem &m : items) {
        SCOPED_TRACE(m.Path.toStdString());
        QAction *a = m.Item;
        // Qt takes the text after a tab as the shortcut shown beside the caption.
        const QString caption = a->text().section(u'\t', 0, 0);
        // Recent-file slots not in use are hidden and empty.
        if (caption.isEmpty() && !a->isVisible())
            continue;
        EXPECT_FALSE(caption.isEmpty());
        EXPECT_FALSE(actionName.match(caption).hasMatch()) << "a command's name as caption";
        // An item with a caption of its own can name its command in the krCommand property, and is
        // then held to the same checks.
        QString command = a->objectName().startsWith(u"act") ? a->objectName() : a->property("krCommand").toString();
        if (!command.isEmpty()) {
            ASSERT_TRUE(main->Action(command));
            // A listed command must be both without handler and disabled, so a change that wires
            // it makes the test fail until the list is cut. Any command not listed needs a
            // handler.
            if (kSeams.contains(command)) {
                seamsSeen.insert(command);
                EXPECT_FALSE(main->HasCommand(command)) << command.toStdString() << " is wired: remove its seam";
                EXPECT_FALSE(a->isEnabled()) << command.toStdString();
            } else {
                EXPECT_TRUE(main->HasCommand(command)) << command.toStdString();
                ++handled;
            }
            continue;
        }
        // Report items take their captions from files, so they share one fixed name here.
        const QString seam = m.Report ? u"report definition"_s : a->objectName();
        // 一覧表示 opens the lists that exist; other kinds wait.
        if (seam == u"mnuTreeList"_s && a->isVisible() && a->isEnabled()) {
            listsLive = true;
            ++handled;
            continue;
        }
        if (kSeams.contains(seam)) {
            seamsSeen.insert(seam);
            // An item waiting for its window is never offered as live.
            EXPECT_TRUE(!a->isVisible() || !a->isEnabled()) << seam.toStdString();
            continue;
        }
        // Any other item is the window's own: something answers it.
        EXPECT_TRUE(QObject::disconnect(a, &QAction::triggered, nullptr, nullptr) ||
                    QObject::disconnect(a, &QAction::toggled, nullptr, nullptr))
            << "no handler";
        ++handled;
    }
    EXPECT_GT(handled, 100);
    EXPECT_TRUE(listsLive);
    // Every listed seam is still in some menu.
    for (const QString &s : kSeams)
        EXPECT_TRUE(seamsSeen.contains(s)) << s.toStdString();
}

// --- Pictures ---

TEST_F(MainMenus, MainWindowCanvasMenuAndFindDialogPictures)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    // Set before the model window is opened, so that its Japanese captions can be drawn from this
    // font and not as empty boxes.
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->NewModel();
    TkrModelInstance *root = w->Model()->Instance();
    Box(w->ActivePage(), MakeEntity(*root, u"顧客"_s, {u"顧客ID"_s}), 40);
    w->SetTreeAll();
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath();
    const QImage whole = main->grab().toImage();
    ASSERT_TRUE(whole.save(folder + u"/krerano-mainmenus-window.png"_s, "PNG"));
    // The ink counts are lower limits that catch a window grabbed blank.
    EXPECT_GT(krtest::inkIn(whole, whole.rect()).pixels, 2000);

    std::unique_ptr<QMenu> menu(w->BuildCanvasMenu());
    // popup returns at once, unlike exec, so the open menu can be grabbed here.
    menu->popup(w->ActiveCanvas()->mapToGlobal(QPoint(50, 50)));
    QApplication::processEvents();
    const QImage pop = menu->grab().toImage();
    menu->close();
    ASSERT_TRUE(pop.save(folder + u"/krerano-canvasmenu.png"_s, "PNG"));
    EXPECT_GT(krtest::inkIn(pop, pop.rect()).pixels, 500);
    for (const QString &text : {u"挿入(&I)"_s, u"オブジェクトの整列(&A)"_s, u"対象モデルの変更(属性)(&N)"_s})
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, menu->font())) << text.toStdString();
    // The sub-menus are laid out wide enough for their captions.
    QAction *insert = menu->findChild<QMenu *>(u"mnuInsert"_s)->menuAction();
    const QRect r = menu->actionGeometry(insert);
    // Measured without the ampersand, which marks the mnemonic and is not drawn as a character.
    EXPECT_GE(r.width(), menu->fontMetrics().horizontalAdvance(u"挿入(I)"_s));

    TfrmReserve form(dtOracle, {u"SELECT"_s, u"FROM"_s});
    form.show();
    form.Memo()->setSelection(1, 0, 1, 4);
    // Called directly instead of through Ctrl+F, so the picture does not depend on the form having
    // the keyboard focus.
    form.actEditFindExecute();
    QApplication::processEvents();
    const QImage dialog = form.FindDialog()->grab().toImage();
    ASSERT_TRUE(dialog.save(folder + u"/krerano-reservefind.png"_s, "PNG"));
    EXPECT_GT(krtest::inkIn(dialog, dialog.rect()).pixels, 200);
    for (const QString &text : {u"検索する文字列(&N):"_s, u"大文字と小文字を区別する(&C)"_s, u"次を検索(&F)"_s})
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, form.FindDialog()->font())) << text.toStdString();
}

} // namespace
