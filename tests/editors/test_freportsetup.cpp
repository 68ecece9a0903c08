/*
 * Drives the report definition editor with key presses, mouse clicks and triggered actions, and
 * compares what it shows with the files it writes. The fixture installs the default reports into a
 * folder of its own, and Run opens the modal editor and hands it to the test body. A body queues
 * message box answers before the step that asks, then takes the recorded texts out afterwards.
 * Saves, renames and deletions are checked in three places: the files on disk, the editor's tabs
 * and the report menu. Two global switches, the template flag and the form file dialog hook, are
 * put back after each test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include "app/apptestutil.h"
#include "common/krreg.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "editors/freportsetup.h"
#include "report/reportdefaults.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as an empty array, just like a file with no content. Callers
// use it to compare a file's exact bytes before and after a step.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReportSetupScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture supplies dir, main and boxes, so it is set up before anything here uses
        // them.
        krtest::MainWindowFixture::SetUp();
        family = krtest::registerNotoSansCjk();
        ASSERT_FALSE(family.isEmpty());
        // Widgets created later inherit this font, which is what lets Picture check that their
        // Japanese captions have glyphs.
        QApplication::setFont(QFont(family, 9));
        folder = dir.path() + u"/reports/"_s;
        gOption.ReportFolder = folder;
        ASSERT_TRUE(InstallDefaultReports(folder).Failed.isEmpty());
        // Settings left under this key by an earlier test must not reach this one. The deletion
        // belongs here and not in Run, because the layout test opens the editor twice and expects
        // the second one to find what the first one kept.
        TkrRegistry().DeleteKey(u"GUI\\REPORTSETUP"_s);
        savedDialog = TfrmReportSetup::FormFileDialog;
        // The hook is static and so shared by the whole program. The replacement records the file
        // and start folder as "file | folder" and returns formAnswer at once, so no real dialog
        // blocks the test. It captures this, so TearDown has to put the old one back before the
        // fixture is gone.
        TfrmReportSetup::FormFileDialog = [this](QWidget *, const QString &file, const QString &start) {
            dialogs << file + u" | "_s + start;
            return formAnswer;
        };
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a test that turned template mode on
        // cannot leave it on for the next one.
        gFlgCallExcel = false;
        TfrmReportSetup::FormFileDialog = savedDialog;
        krtest::MainWindowFixture::TearDown();
    }

    // Opens the editor as the menu does and runs body on it; the editor must
    // be closed by then.
    void Run(const std::function<void(TfrmReportSetup *)> &body, bool fromMenu = true)
    {
        // Set only inside the modal step. If the editor never opened, none of the body's checks
        // would run and the test would pass without it.
        bool ran = false;
        // The step is handed over before the editor is opened, because opening it enters a modal
        // loop that returns only once the editor is closed.
        krtest::ModalSteps steps({[&](QWidget *d) {
            ran = true;
            auto *f = qobject_cast<TfrmReportSetup *>(d);
            ASSERT_TRUE(f);
            f->activateWindow();
            // Qt reports no focus widget while no window is active, and the bodies check focus and
            // send keys to the focused widget.
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
            body(f);
            // An ASSERT that fails in the body only returns from the body, leaving the editor
            // open. Closing it here ends the modal loop, so the test reports a failure and does
            // not hang.
            if (f->isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                boxes.seen.clear();
                QDialog *dlg = f;
                // The qualified call is not dispatched virtually, so an override of done in the
                // editor is passed over and the window goes without further steps.
                dlg->QDialog::done(QDialog::Rejected);
            }
        }});
        // The menu path also covers the main window's action. The template tests pass false and
        // call ShowWindow directly, with the global flag already set.
        if (fromMenu)
            Trigger("actReport");
        else
            TfrmReportSetup::ShowWindow();
        EXPECT_TRUE(ran);
    }

    static QAction *Act(TfrmReportSetup *f, const char *name)
    {
        return f->findChild<QAction *>(QLatin1String(name));
    }
    static void Click(TfrmReportSetup *f, const char *name)
    {
        QAction *a = Act(f, name);
        ASSERT_TRUE(a) << name;
        // Triggering a disabled action does nothing in Qt, so without this check a test would run
        // on as if the command had been carried out. The ASSERT leaves only Click, and the body
        // goes on.
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    template <class T> static T *Child(TfrmReportSetup *f, const char *name)
    {
        // Both the object name and the type must match, otherwise the result is null. Asking for
        // QWidget finds a control whatever its concrete class, which the visibility checks make
        // use of.
        return f->findChild<T *>(QLatin1String(name));
    }
    static QTabBar *Tabs(TfrmReportSetup *f) { return Child<QTabBar>(f, "tabReport"); }
    static QStringList TabTexts(TfrmReportSetup *f)
    {
        QStringList out;
        for (int i = 0; i < Tabs(f)->count(); ++i)
            out << Tabs(f)->tabText(i);
        return out;
    }
    static QString Shown(TfrmReportSetup *f)
    {
        QTabBar *t = Tabs(f);
        // A tab bar without a current tab reports index -1, which becomes an empty string here.
        return t->currentIndex() < 0 ? QString() : t->tabText(t->currentIndex());
    }
    // A click on the tab of a definition.
    static void ClickTab(TfrmReportSetup *f, const QString &name)
    {
        // A real mouse click takes the same way as the user's, including the question about
        // unsaved edits. The answer has to be queued before the call, and since the editor may
        // refuse the switch, callers check Shown afterwards.
        QTabBar *t = Tabs(f);
        const int i = TabTexts(f).indexOf(name);
        ASSERT_GE(i, 0) << name.toStdString();
        QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(i).center());
    }
    // Typing replaces the field's text.
    static void Type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        // The selected text is deleted first and not just typed over, so that an empty text clears
        // the field as well: with nothing to type, the keys that follow would replace nothing.
        QTest::keyClick(e, Qt::Key_Delete);
        // One character outside ASCII sends the whole text through the input method: "12" arrives
        // as two key clicks, "../外" as a single commit. An empty text counts as ASCII.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(e, text);
            return;
        }
        // Japanese comes from the input method.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(e, &commit);
    }
    // Chooses an entry of a drop-down list with the arrow keys.
    static void Choose(QComboBox *c, const QString &text)
    {
        const int target = c->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        c->setFocus();
        // Each key press moves the selection one entry towards the target; from no selection (-1)
        // to entry 0 takes one Down. The limit of count + 1 presses ends the loop when the list
        // does not react, and the assertion below then reports it.
        for (int i = 0; i < c->count() + 1 && c->currentIndex() != target; ++i)
            QTest::keyClick(c, c->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(c->currentIndex(), target);
    }
    static QStringList Items(const QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Types into a cell and leaves it with Tab.
    static void TypeCell(TkrStringGrid *g, int col, int row, const QString &text)
    {
        g->setFocus();
        g->FocusCell(col, row);
        // An open cell editor has its text selected first, so typing replaces it.
        if (TkrInplaceEditor *e = g->InplaceEditor(); e && e->isVisible()) {
            e->selectAll();
            QTest::keyClicks(e, text);
        } else {
            // With no cell editor open the keys go to the grid itself.
            QTest::keyClicks(g, text);
        }
        // Typing may have moved the focus from the grid into a cell editor, so Tab goes to
        // whichever widget holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Chooses the item of a row from the cell's drop-down list.
    static QStringList PickCell(TkrStringGrid *g, int row, const QString &caption)
    {
        g->setFocus();
        // Column 2 holds the item, while columns 0 and 1 hold its row and column numbers.
        g->FocusCell(2, row);
        g->ShowEditor();
        TkrInplaceEditor *e = g->InplaceEditor();
        if (!e)
            return {};
        // Alt+Down opens the drop-down list. Its captions are gathered before anything is chosen,
        // so that callers can check what was offered as well as what was picked.
        QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
        QListWidget *list = e->PickList();
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        const int at = offered.indexOf(caption);
        // A caption that is not offered closes the list with Escape and leaves the cell alone. The
        // caller can tell from the returned list, which then lacks the caption.
        if (at >= 0) {
            list->setCurrentRow(at);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::keyClick(list, Qt::Key_Escape);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return offered;
    }
    void Picture(QWidget *w, const QString &name)
    {
        // Pending layout and paint events are handled first, so the grab shows the window in its
        // final state.
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        for (const QString &text : {w->windowTitle(), u"見出情報"_s, u"明細部"_s, u"表示項目"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, w->font())) << text.toStdString();
        // The grids show their rows, not an empty frame.
        for (QWidget *g : {static_cast<QWidget *>(w->findChild<TkrStringGrid *>(u"grdHeaderCol"_s)),
                           static_cast<QWidget *>(w->findChild<TkrStringGrid *>(u"grdBodyCol"_s))}) {
            // The grid sits inside other widgets, so its corner is mapped to window coordinates
            // before its part of the picture is examined. More than a quarter of the columns must
            // carry ink: a grid 400 pixels wide needs at least 101.
            const QRect area(g->mapTo(w, QPoint(0, 0)), g->size());
            EXPECT_GT(krtest::inkIn(img, area).columns, area.width() / 4) << name.toStdString();
        }
    }
    QStringList Menu() const
    {
        // Reads the captions afresh on each call, so a test can see the menu change while the
        // editor is still open. Without such a menu the list is empty.
        QStringList out;
        if (auto *m = main->findChild<QMenu *>(u"mnuReport"_s))
            for (QAction *a : m->actions())
                out << a->text();
        return out;
    }

    // While formAnswer is empty, the replaced file dialog returns an empty name.
    QString family, folder, formAnswer;
    QStringList dialogs;
    decltype(TfrmReportSetup::FormFileDialog) savedDialog;
};

// The order is that of the editor's tabs and is compared exactly; tests also pick definitions by
// index. Each caption followed by ".rpd" is the name of the file in the report folder.
const QStringList kShipped = {u"インデックス一覧"_s, u"インデックス定義書"_s, u"エンティティ定義書"_s,
                              u"オブジェクト一覧"_s, u"コード定義書"_s,       u"ドメイン定義書"_s,
                              u"ビュー定義書"_s};

} // namespace

// Follows one definition from creation to a rename, each step building on the state the last one
// left. Each refused save leaves one message, which takeLast removes, so a text still in the list
// at the end is one no step expected.
TEST_F(ReportSetupScenario, ANewDefinitionIsCheckedSavedAndListedByEveryReportMenuAtOnce)
{
    // The model window is open before the editor, so its own list of report captions can be seen
    // to follow a save and a rename.
    TfrmERD *w = main->NewModel();
    krtest::MsgBoxScript answers;
    Run([&](TfrmReportSetup *f) {
        EXPECT_EQ(f->windowTitle(), u"レポート定義"_s);
        EXPECT_EQ(TabTexts(f), kShipped);
        EXPECT_EQ(Shown(f), kShipped.first());
        EXPECT_FALSE(Act(f, "actOk")->isEnabled());

        Click(f, "actAdd");
        EXPECT_TRUE(f->Changed());
        // While the new definition is unsaved, neither another one can be added nor this one
        // deleted.
        EXPECT_FALSE(Act(f, "actAdd")->isEnabled());
        EXPECT_FALSE(Act(f, "actDelete")->isEnabled());
        auto *name = Child<TkrStrEdit>(f, "txtName");
        auto *top = Child<TkrNumEdit>(f, "txtBodyTop");
        auto *count = Child<TkrNumEdit>(f, "txtBodyCount");
        EXPECT_EQ(name->text(), QString());
        EXPECT_EQ(top->text(), u"0"_s);
        EXPECT_EQ(count->text(), u"0"_s);

        // Saving stops at the first thing wrong, so repeated attempts show the order of the
        // checks: name, header kind, body kind, first body row, number of body rows, then the grid
        // cells.
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"レポート定義名を入力して下さい。"_s);
        EXPECT_EQ(QApplication::focusWidget(), name);
        Type(name, u"  受注定義 "_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"見出情報を入力して下さい。"_s);

        auto *header = Child<TkrComboBox>(f, "cmbHeader");
        auto *body = Child<TkrComboBox>(f, "cmbBody");
        Choose(header, u"エンティティ"_s);
        // The body kinds on offer depend on the header kind, so the header has to be chosen first.
        EXPECT_EQ(Items(body), (QStringList{u"属性"_s, u"インデックス"_s, u"インデックス列"_s, u"表制約"_s}));
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"明細情報を入力して下さい。"_s);
        Choose(body, u"属性"_s);
        Click(f, "actOk");
        // Both number fields still hold 0 and share this message, so the focus is what tells them
        // apart: first the top row, then, once that is 5, the count.
        EXPECT_EQ(answers.seen.takeLast(), u"行の入力が不正です。"_s);
        EXPECT_EQ(QApplication::focusWidget(), top);
        Type(top, u"5"_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"行の入力が不正です。"_s);
        EXPECT_EQ(QApplication::focusWidget(), count);
        Type(count, u"10"_s);

        // Grid 0 belongs to the header, 1 to the body and 2 to the second body. Row 0 of a grid is
        // its heading, so entries begin at row 1.
        TkrStringGrid *hg = f->Grid(0);
        TkrStringGrid *bg = f->Grid(1);
        TkrStringGrid *b2 = f->Grid(2);
        TypeCell(hg, 0, 1, u"3"_s);
        TypeCell(hg, 1, 1, u"2"_s);
        const QStringList offered = PickCell(hg, 1, u"エンティティ名"_s);
        EXPECT_TRUE(offered.contains(u"テーブル名"_s));
        EXPECT_FALSE(offered.contains(u"属性名"_s)) << "a body item in the header";
        // Three rows are the heading, the row just filled and a new empty one below it.
        EXPECT_EQ(hg->RowCount(), 3) << "an empty row stays at the bottom";
        TypeCell(bg, 0, 1, u"1"_s);
        TypeCell(bg, 1, 1, u"1"_s);
        EXPECT_TRUE(PickCell(bg, 1, u"属性名"_s).contains(u"カラム名"_s));
        EXPECT_TRUE(PickCell(b2, 1, u"インデックス名(論理)"_s).contains(u"インデックス名(物理)"_s));
        // The column number of this row is never typed. The second body accepts that along with
        // row 0, and both are found as 0 in the saved cell further down.
        TypeCell(b2, 0, 1, u"0"_s);

        // A header row with an item and no row.
        PickCell(hg, 2, u"テーブル名"_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"行の入力が不正です。"_s);
        // The focus may be in the cell editor, a child of the grid, or on the grid itself; either
        // will do.
        EXPECT_TRUE(hg->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == hg);
        EXPECT_EQ(hg->Row(), 2);
        EXPECT_EQ(hg->Col(), 0);
        TypeCell(hg, 0, 2, u"3"_s);
        // The row number is valid now, so the check moves on to the column, where a letter is
        // refused with a message of its own and the current cell moves to column 1.
        TypeCell(hg, 1, 2, u"x"_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"桁の入力が不正です。"_s);
        EXPECT_EQ(hg->Row(), 2);
        EXPECT_EQ(hg->Col(), 1);
        TypeCell(hg, 1, 2, u"7"_s);
        Click(f, "actOk");
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u' ').toStdString();
        EXPECT_FALSE(f->Changed());

        // Saved under the name without its blanks, with what was typed.
        const TkrReportFile file = ReadReportFile(folder + u"受注定義.rpd"_s);
        ASSERT_TRUE(file.Ok()) << file.Error.toStdString();
        const TkrReportDefinition d = file.Merged();
        EXPECT_EQ(d.BodyTop, 5);
        EXPECT_EQ(d.BodyCount, 10);
        EXPECT_EQ(d.Header, rtEntity);
        EXPECT_EQ(d.Body, rtAttr);
        // Each cell is item, row, column: the grid row with "3", "7" and テーブル名 is read back as
        // {rtTableName, 3, 7}. The empty row at the bottom of the grid is not written.
        EXPECT_EQ(d.HeaderCells, (QList<TkrReportCell>{{rtEntityName, 3, 2}, {rtTableName, 3, 7}}));
        EXPECT_EQ(d.BodyCells, (QList<TkrReportCell>{{rtAttrName, 1, 1}}));
        EXPECT_EQ(d.Body2Cells, (QList<TkrReportCell>{{rtIndexLName, 0, 0}}));
        // Listed at once, while the editor is still open.
        EXPECT_TRUE(TabTexts(f).contains(u"受注定義"_s));
        EXPECT_EQ(Shown(f), kShipped.first()) << "the list starts again at its first definition";
        EXPECT_TRUE(Menu().contains(u"受注定義"_s));
        EXPECT_TRUE(w->ReportCaptions().contains(u"受注定義"_s));

        // Renamed: only the new file stays, and the menus follow.
        ClickTab(f, u"受注定義"_s);
        EXPECT_EQ(name->text(), u"受注定義"_s);
        EXPECT_EQ(hg->Cells(2, 2), u"テーブル名"_s);
        Type(name, u"受注定義書"_s);
        Click(f, "actOk");
        // A rename leaves one file: the definition is found under the new name and the old file is
        // gone.
        EXPECT_FALSE(QFile::exists(folder + u"受注定義.rpd"_s));
        EXPECT_TRUE(QFile::exists(folder + u"受注定義書.rpd"_s));
        EXPECT_TRUE(TabTexts(f).contains(u"受注定義書"_s));
        EXPECT_FALSE(TabTexts(f).contains(u"受注定義"_s));
        EXPECT_TRUE(Menu().contains(u"受注定義書"_s));
        EXPECT_FALSE(Menu().contains(u"受注定義"_s));
        EXPECT_FALSE(w->ReportCaptions().contains(u"受注定義"_s));

        // Renaming onto another definition's name is refused; nothing is lost.
        const QByteArray entity = ReadBytes(folder + u"エンティティ定義書.rpd"_s);
        ClickTab(f, u"受注定義書"_s);
        Type(name, u"エンティティ定義書"_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"同じレポート定義が既に存在しています。"_s);
        EXPECT_EQ(ReadBytes(folder + u"エンティティ定義書.rpd"_s), entity);
        EXPECT_TRUE(QFile::exists(folder + u"受注定義書.rpd"_s));
        // A name that would leave the report folder.
        Type(name, u"../外"_s);
        Click(f, "actOk");
        EXPECT_EQ(answers.seen.takeLast(), u"レポート定義名の入力が不正です。"_s);
        // The folder ends in "/reports/", so "../外" would have put the file one level up, directly
        // in dir.
        EXPECT_FALSE(QFile::exists(dir.path() + u"/外.rpd"_s));

        // 戻す puts back what the file holds.
        answers.answers = {IDYES};
        Click(f, "actRefresh");
        // The refused name is still an unsaved edit, so going back has to ask first.
        EXPECT_EQ(answers.seen.takeLast(), u"全ての変更を取り消しますか？"_s);
        EXPECT_EQ(name->text(), u"受注定義書"_s);
        EXPECT_FALSE(f->Changed());
        // With the edits taken back, exit closes without a question; the check after Run would
        // find one.
        Click(f, "actExit");
    });
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u' ').toStdString();
}

// Edits are left unsaved on purpose before each switch, deletion and close, and each possible
// answer is then checked against the shown tab, the fields and the file.
TEST_F(ReportSetupScenario, SwitchingDeletingAndClosingAskFirstAndEachAnswerDoesWhatItSays)
{
    krtest::MsgBoxScript answers;
    const QString first = folder + kShipped.at(0) + u".rpd"_s;
    const QByteArray before = ReadBytes(first);
    Run([&](TfrmReportSetup *f) {
        auto *top = Child<TkrNumEdit>(f, "txtBodyTop");
        const QString shownTop = top->text();
        Type(top, u"99"_s);
        EXPECT_TRUE(f->Changed());

        // Cancel undoes the switch: the tab bar returns to the first definition, and the typed 99
        // stays there as an unsaved edit.
        answers.answers = {IDCANCEL};
        ClickTab(f, kShipped.at(1));
        EXPECT_EQ(answers.seen.takeLast(), u"情報が変更されています。保存しますか？"_s);
        EXPECT_EQ(Shown(f), kShipped.at(0));
        EXPECT_EQ(top->text(), u"99"_s);
        EXPECT_TRUE(f->Changed());

        // No drops the edit and lets the switch go ahead, so the file keeps its old bytes.
        answers.answers = {IDNO};
        ClickTab(f, kShipped.at(1));
        EXPECT_EQ(answers.seen.takeLast(), u"情報が変更されています。保存しますか？"_s);
        EXPECT_EQ(Shown(f), kShipped.at(1));
        EXPECT_FALSE(f->Changed());
        EXPECT_EQ(ReadBytes(first), before);

        ClickTab(f, kShipped.at(0));
        EXPECT_EQ(top->text(), shownTop);
        Type(top, u"12"_s);
        answers.answers = {IDYES};
        ClickTab(f, kShipped.at(2));
        EXPECT_EQ(answers.seen.takeLast(), u"情報が変更されています。保存しますか？"_s);
        EXPECT_EQ(Shown(f), kShipped.at(2));
        EXPECT_EQ(ReadReportFile(first).Merged().BodyTop, 12);

        // A renamed definition saved on a switch stays shown under its new name.
        auto *name = Child<TkrStrEdit>(f, "txtName");
        Type(name, u"別名"_s);
        answers.answers = {IDYES};
        // The click asks for the first tab, yet the renamed definition stays current. The plain
        // save above, which renamed nothing, did move on to the clicked tab.
        ClickTab(f, kShipped.at(0));
        EXPECT_EQ(Shown(f), u"別名"_s);
        EXPECT_EQ(name->text(), u"別名"_s);
        EXPECT_FALSE(QFile::exists(folder + kShipped.at(2) + u".rpd"_s));
        EXPECT_FALSE(TabTexts(f).contains(kShipped.at(2)));

        // The header grid's row commands.
        ClickTab(f, u"別名"_s);
        TkrStringGrid *g = f->Grid(0);
        // The two items are remembered to follow the rows as the commands below move them.
        const QString one = g->Cells(2, 1), two = g->Cells(2, 2);
        g->setFocus();
        g->FocusCell(2, 1);
        EXPECT_FALSE(Act(f, "actHeaderUp")->isEnabled());
        EXPECT_TRUE(Act(f, "actHeaderDown")->isEnabled());
        // The items run one, two at the start. Down swaps them to two, one and the current row
        // follows to 2; Add puts an empty row there, pushing one to row 3; Delete takes it out
        // again.
        Click(f, "actHeaderDown");
        EXPECT_EQ(g->Row(), 2);
        EXPECT_EQ(g->Cells(2, 1), two);
        EXPECT_EQ(g->Cells(2, 2), one);
        Click(f, "actHeaderAdd");
        EXPECT_EQ(g->Row(), 2);
        EXPECT_EQ(g->Cells(2, 2), QString());
        EXPECT_EQ(g->Cells(2, 3), one);
        Click(f, "actHeaderDelete");
        EXPECT_EQ(g->Cells(2, 2), one);
        g->FocusCell(2, g->RowCount() - 1);
        for (const char *a : {"actHeaderAdd", "actHeaderDelete", "actHeaderUp", "actHeaderDown"})
            EXPECT_FALSE(Act(f, a)->isEnabled()) << a << " on the empty last row";
        // The last filled row cannot move down, since only the empty entry row lies below it.
        g->FocusCell(2, g->RowCount() - 2);
        EXPECT_FALSE(Act(f, "actHeaderDown")->isEnabled());
        EXPECT_TRUE(Act(f, "actHeaderUp")->isEnabled());
        answers.answers = {IDYES};
        Click(f, "actRefresh");
        // Going back restores the order of the file, undoing the swap.
        EXPECT_EQ(g->Cells(2, 1), one);

        // 削除 asks, No keeps the file.
        ClickTab(f, kShipped.at(1));
        const QString second = folder + kShipped.at(1) + u".rpd"_s;
        answers.answers = {IDNO};
        Click(f, "actDelete");
        EXPECT_EQ(answers.seen.takeLast(), u"このレポート定義を削除しますか？"_s);
        EXPECT_TRUE(QFile::exists(second));
        answers.answers = {IDYES};
        Click(f, "actDelete");
        EXPECT_FALSE(QFile::exists(second));
        // After a deletion the editor shows the first definition, which is the one edited next.
        EXPECT_EQ(Shown(f), kShipped.at(0));
        EXPECT_FALSE(Menu().contains(kShipped.at(1)));

        // Closing with edits: Yes with a blank name keeps the editor open.
        Type(name, QString());
        // Yes tries to save, the blank name is refused, and the window therefore ignores the
        // close.
        answers.answers = {IDYES};
        f->close();
        EXPECT_TRUE(f->isVisible());
        // Some earlier questions were never taken out of the list, so only the last two are
        // compared: the question on closing, then the refusal.
        EXPECT_EQ(answers.seen.mid(answers.seen.size() - 2),
                  (QStringList{u"情報が変更されています。保存しますか？"_s, u"レポート定義名を入力して下さい。"_s}));
        answers.answers = {IDNO};
        f->close();
        EXPECT_FALSE(f->isVisible());
        answers.seen.clear();
    });
    EXPECT_TRUE(QFile::exists(first)) << "No on closing discards the blank name";
}

// The flag is set before the editor opens, and the editor then lists the .epd templates in place
// of the .rpd definitions.
TEST_F(ReportSetupScenario, TemplateModeEditsTheImportTemplatesOnly)
{
    krtest::MsgBoxScript answers;
    gFlgCallExcel = true;
    Run(
        [&](TfrmReportSetup *f) {
            EXPECT_EQ(f->windowTitle(), u"レポート定義(読込設定)"_s);
            EXPECT_EQ(TabTexts(f), (QStringList{u"インデックス一覧"_s, u"エンティティ定義書"_s, u"ビュー定義書"_s}));
            for (const char *hidden : {"txtName", "txtXlsFile", "txtBodyCount", "btnXLSFile"})
                EXPECT_FALSE(Child<QWidget>(f, hidden)->isVisible()) << hidden;
            for (const char *hidden : {"rdoOutputType", "RdoColOutputType", "grpBody2"})
                EXPECT_FALSE(Child<QWidget>(f, hidden)->isVisible()) << hidden;
            EXPECT_TRUE(Child<QWidget>(f, "txtBodyTop")->isVisible());
            EXPECT_FALSE(Act(f, "actAdd")->isVisible());
            EXPECT_FALSE(Act(f, "actDelete")->isVisible());
            EXPECT_FALSE(Child<QWidget>(f, "cmbHeader")->isEnabled());
            EXPECT_FALSE(Child<QWidget>(f, "cmbBody")->isEnabled());
            EXPECT_EQ(Child<QGroupBox>(f, "grpBody")->title(), u"明細部"_s);

            ClickTab(f, u"ビュー定義書"_s);
            Picture(f, u"reportsetup-template"_s);
            TkrStringGrid *g = f->Grid(1);
            // Row 0 is the heading, so a found item has an index above 0, and -1 means the
            // template lacks it.
            int at = -1;
            for (int r = 1; r < g->RowCount(); ++r)
                if (g->Cells(2, r) == u"ビュー列式"_s)
                    at = r;
            ASSERT_GT(at, 0);
            g->setFocus();
            g->FocusCell(2, at);
            Click(f, "actBodyDelete");
            Click(f, "actOk");
            // This message is a warning and not a refusal: the save goes through, the editor no
            // longer counts as changed, and the file read below lacks the item.
            EXPECT_EQ(answers.seen.takeLast(), u"ビュー列式は必須です。"_s);
            EXPECT_FALSE(f->Changed());
            Click(f, "actExit");
        },
        false);
    const TkrReportFile t = ReadReportFile(folder + u"ビュー定義書.epd"_s);
    ASSERT_TRUE(t.Ok());
    for (const TkrReportCell &c : t.Merged().BodyCells)
        EXPECT_NE(c.Item, rtColValue) << "saved after the warning";
    // Template and definition share a base name and differ only in the extension.
    EXPECT_TRUE(QFile::exists(folder + u"ビュー定義書.rpd"_s)) << "the definition of that name is untouched";
}

// Runs once for the definitions and once for the templates, each time in an editor opened for that
// mode.
TEST_F(ReportSetupScenario, EveryShippedDefinitionAndTemplateSavesBackUnchanged)
{
    krtest::MsgBoxScript answers;
    for (const bool templates : {false, true}) {
        gFlgCallExcel = templates;
        Run(
            [&](TfrmReportSetup *f) {
                const QString ext = templates ? u".epd"_s : u".rpd"_s;
                // TabTexts returns a copy, so the loop keeps its names while saving reloads the
                // tabs.
                for (const QString &n : TabTexts(f)) {
                    const QByteArray before = ReadBytes(folder + n + ext);
                    ClickTab(f, n);
                    ASSERT_EQ(Shown(f), n);
                    // An edit taken back still lets 登録 write the file again.
                    auto *top = Child<TkrNumEdit>(f, "txtBodyTop");
                    const QString was = top->text();
                    // A top row of "5" becomes "51" and then "5" again. The value is back, but the
                    // editor still counts as changed, which Click needs in order to find the save
                    // action enabled.
                    Type(top, was + u"1"_s);
                    Type(top, was);
                    Click(f, "actOk");
                    // The comparison is byte for byte, so a difference in layout or attribute
                    // order fails as well as one in content.
                    EXPECT_EQ(ReadBytes(folder + n + ext), before) << n.toStdString();
                }
                if (!templates) {
                    ClickTab(f, u"エンティティ定義書"_s);
                    Picture(f, u"reportsetup"_s);
                }
                Click(f, "actExit");
            },
            !templates);
    }
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u' ').toStdString();
}

// Both files are written and closed before the editor opens, so that it lists them and reads their
// full content.
TEST_F(ReportSetupScenario, WhatAFileHoldsThatASaveWouldNotKeepIsNamedOnOpening)
{
    QFile f(folder + u"壊れ.rpd"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This file is well-formed XML with one unknown body kind. The other one breaks off inside a
    // tag and cannot be parsed at all.
    f.write(R"(<ERD ERD-VERSION="3"><REPORT XLS="" BODYTOP="1" BODYCOUNT="1" HEADER="ENTITY" BODY="NOSUCH">)"
            R"(<HEADER NAME="ENTITYNAME" ROW="1" COL="1"/></REPORT></ERD>)");
    f.close();
    QFile broken(folder + u"半端.rpd"_s);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ERD><REPORT");
    broken.close();
    krtest::MsgBoxScript answers;
    Run([&](TfrmReportSetup *form) {
        // Only messages from the clicks below are counted, so whatever opening the editor brought
        // up is dropped first.
        answers.seen.clear();
        ClickTab(form, u"壊れ"_s);
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.at(0).contains(u"REPORT BODY=\"NOSUCH\""_s)) << answers.seen.at(0).toStdString();
        EXPECT_EQ(Child<TkrComboBox>(form, "cmbBody")->currentText(), QString())
            << "an entity report has no model body";
        ClickTab(form, u"半端"_s);
        EXPECT_EQ(answers.seen.last(), u"指定されたファイルの形式を認識できません。"_s);
        // A file that cannot be read must not look like an edit, or leaving it would ask to save.
        EXPECT_FALSE(form->Changed());
        Click(form, "actExit");
    });
}

TEST_F(ReportSetupScenario, TheFormFileButtonStartsInTheReportFolderAndTheLayoutIsKept)
{
    formAnswer = folder + u"様式.xlsx"_s;
    Run([&](TfrmReportSetup *f) {
        auto *file = Child<TkrStrEdit>(f, "txtXlsFile");
        const QString shown = file->text();
        QTest::mouseClick(Child<QWidget>(f, "btnXLSFile"), Qt::LeftButton);
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs.at(0), shown + u" | "_s + folder);
        EXPECT_EQ(file->text(), QDir::toNativeSeparators(formAnswer));
        EXPECT_TRUE(f->Changed());
        // Column width and window size are changed, and the exit then discards the edited file
        // name. The second Run shows that the layout is kept all the same.
        f->Grid(0)->SetColWidths(2, 211);
        f->resize(820, 610);
        krtest::MsgBoxScript answers;
        answers.answers = {IDNO};
        Click(f, "actExit");
    });
    Run([&](TfrmReportSetup *f) {
        EXPECT_EQ(f->Grid(0)->ColWidths(2), 211);
        EXPECT_EQ(f->size(), QSize(820, 610));
        Click(f, "actExit");
    });
}
