// The defaults, rules and code-set windows used as a designer uses them:
// opened from the main window, the tree and the entity editor, rows added,
// renamed, deleted and registered, files exported and imported.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "app/apptestutil.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "editorrules/entitygrid.h"
#include "editors/defforms.h"
#include "editors/fcodedefine.h"
#include "editors/fcodedefines.h"
#include "editors/fdefault.h"
#include "editors/fentity.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Runs body on the first modal window of type T that opens from now on.
template <class T> void WhenModal(std::function<void(T *)> body)
{
    // The call that opens a modal window does not return until the window closes, so the body has
    // to run from the event loop of that window. A timer set up beforehand does this. Nothing here
    // reports a window that did not open, which is why tests keep a flag set by the body and check
    // it afterwards.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        // The cast gives null for a modal window of another type, and the timer then goes on
        // waiting.
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before the body runs: the body may open further windows with event loops of
            // their own, where another tick would start it a second time. The timer is deleted
            // later because its own signal is still being delivered.
            timer->stop();
            timer->deleteLater();
            try {
                body(d);
            } catch (const std::exception &e) {
                // An exception must not pass through the Qt event loop. It is turned into a test
                // failure, and hiding the dialog ends its loop so that the opening call can
                // return.
                ADD_FAILURE() << "raised: " << e.what();
                d->hide();
            }
        }
    });
    timer->start();
}

// The tests drive real dialogs in a main window on a copy of the definitions model. A test first
// installs its steps, with WhenModal or an OnShown hook, and then opens the window, since that
// call blocks until the steps have closed it. Inside the steps the list or grid is checked while
// the model is still unchanged; after the call returns, the model and the returned object are
// checked. File dialogs are replaced by a function that notes the request in dialogs and answers
// with filePath, and message boxes are answered by a script or a recorder.
class DefinitionWindows : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The file dialog is a replaceable function shared by the whole program, so the former one
        // is kept for TearDown.
        savedDialog = defforms::FileDialog;
        defforms::FileDialog = [this](QWidget *, bool save, const QString &title, const QString &proposed) {
            // Notes the mode, the title and the proposed name in one string. The test must set
            // filePath before it triggers an export or import, as that is the file the user is
            // taken to have chosen.
            dialogs << (save ? u"save "_s : u"open "_s) + title + u' ' + proposed;
            return filePath;
        };
    }
    void TearDown() override
    {
        defforms::FileDialog = savedDialog;
        MainWindowFixture::TearDown();
    }

    TfrmERD *Open()
    {
        TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"defs.zev"_s));
        EXPECT_TRUE(w);
        return w;
    }
    // Joins the first three columns with bars, in the order shown. For the defaults these are
    // name, value and number of uses.
    static QStringList Rows(TkrListView *l)
    {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = l->topLevelItem(i);
            out << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2);
        }
        return out;
    }
    // Gives the first row whose name matches exactly, or null. The tests also use the null to show
    // that a row is gone.
    static QTreeWidgetItem *Row(TkrListView *l, const QString &name)
    {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(0) == name)
                return l->topLevelItem(i);
        return nullptr;
    }
    // Types into the in-place editor of the caption and confirms with Enter.
    static void TypeName(TkrListView *l, const QString &text)
    {
        // The caption editor exists only while a row is being edited, so adding a row or F2 must
        // come first. The assertion leaves just this helper; the calling test goes on.
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(edit && l->isAncestorOf(edit)) << "no caption editor";
        // Japanese text arrives committed, as from the input method.
        edit->selectAll();
        edit->insert(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The view commits the editor's text on its next turn.
        QCoreApplication::processEvents();
    }
    static QAction *Act(QWidget *f, const char *name) { return f->findChild<QAction *>(QLatin1String(name)); }
    // Lists the order of the model, which can differ from the one on screen: after the import
    // below, the model has 今日 before ゼロ and the list shows them the other way round.
    static QStringList Names(const TkrModelInstance &m)
    {
        QStringList out;
        for (TkrDefault *d : m.Defaults())
            out << d->Name() + u'=' + d->Value();
        return out;
    }
    // Looks in the entity 会員, which must exist in the model, as the result of the first search is
    // used without a test.
    static TkrAttribute *Attr(TkrModelInstance *root, const QString &name)
    {
        return root->Entities().FindLName(u"会員"_s, true)->Attributes().FindLName(name, true);
    }

    std::function<QString(QWidget *, bool, const QString &, const QString &)> savedDialog;
    QStringList dialogs;
    QString filePath;
};

} // namespace

TEST_F(DefinitionWindows, DefaultsAreAddedRenamedDeletedAndRegistered)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    TkrAttribute *created = Attr(root, u"登録日"_s);
    ASSERT_TRUE(created->DefaultObject());
    // The counter outlives the dialog and is shared by its openings, so it is reset to make the
    // first proposed name end in 1.
    TfrmDefault::Counter(TkrDefFamily::Default) = 0;

    krtest::MsgBoxScript answers;
    answers.answers = {IDYES};
    bool ran = false;
    WhenModal<TfrmDefault>([&](TfrmDefault *f) {
        ran = true;
        TkrListView *l = f->List();
        EXPECT_EQ(f->windowTitle(), u"デフォルト値"_s);
        // The 1 behind 今日 is its use by the attribute 登録日, which is what makes its deletion below
        // worth testing.
        EXPECT_EQ(Rows(l), (QStringList{u"ゼロ|0|0"_s, u"今日|SYSDATE|1"_s}));
        // Nothing has changed yet, so there is nothing to register.
        EXPECT_FALSE(Act(f, "actOk")->isEnabled());
        EXPECT_FALSE(Act(f, "actRefresh")->isEnabled());
        EXPECT_TRUE(Act(f, "actImport")->isEnabled());
        // The caption editor is found through the focus widget of the application, and that needs
        // an active window.
        QApplication::setActiveWindow(f);

        Act(f, "actAdd")->trigger();
        EXPECT_EQ(l->currentItem()->text(0), u"デフォルト名1"_s);
        TypeName(l, u"  空文字 "_s);
        EXPECT_EQ(l->currentItem()->text(0), u"空文字"_s) << "blanks cut";
        QPlainTextEdit *memo = f->ValueMemo();
        EXPECT_FALSE(memo->isReadOnly());
        memo->setFocus();
        QTest::keyClicks(memo, u"''"_s);
        // Typing in the memo reaches the selected row at once, without leaving the field.
        EXPECT_EQ(l->currentItem()->text(1), u"''"_s);
        EXPECT_TRUE(Act(f, "actOk")->isEnabled());
        EXPECT_FALSE(Act(f, "actImport")->isEnabled()) << "no import over unsaved rows";

        // Renaming onto another row's name is refused; keeping the name is not.
        l->clearSelection();
        Row(l, u"ゼロ"_s)->setSelected(true);
        l->setCurrentItem(Row(l, u"ゼロ"_s));
        l->setFocus();
        QTest::keyClick(l, Qt::Key_F2);
        TypeName(l, u"今日"_s);
        // The refused name leaves the row as it was, so F2 can open the same row again below.
        EXPECT_EQ(answers.seen.value(0), u"同じデフォルト名が既に存在しています。"_s);
        EXPECT_TRUE(Row(l, u"ゼロ"_s));
        QTest::keyClick(l, Qt::Key_F2);
        TypeName(l, u"ゼロ"_s);
        EXPECT_EQ(answers.seen.size(), 1) << "confirming the same name is no clash";

        // Two rows selected: typing in the memo changes neither.
        l->selectAll();
        memo->setFocus();
        QTest::keyClicks(memo, u"X"_s);
        EXPECT_EQ(Row(l, u"ゼロ"_s)->text(1), u"0"_s);

        // Delete the default an attribute uses.
        l->clearSelection();
        Row(l, u"今日"_s)->setSelected(true);
        l->setFocus();
        // The answer to the question that the Delete key brings up.
        answers.answers = {IDYES};
        QTest::keyClick(l, Qt::Key_Delete);
        EXPECT_EQ(answers.seen.value(1), u"このデフォルトを削除しますか？"_s);
        EXPECT_FALSE(Row(l, u"今日"_s));
        // The dialog works on its own rows. The model is changed when actOk runs, and until then
        // the default can still be found there.
        EXPECT_TRUE(root->Defaults().FindName(u"今日"_s)) << "the model waits for the register";
        Row(l, u"空文字"_s)->setSelected(true);
        f->resize(560, 420);
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-defaults.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"デフォルト名デフォルト値使用数空文字"_s, f->font()));
        // Registers the rows and closes the dialog, which lets the Trigger call below return.
        Act(f, "actOk")->trigger();
    });
    // Opens the dialog and blocks; the steps above run inside this call.
    Trigger("actModelDefault");
    ASSERT_TRUE(ran);
    EXPECT_EQ(Names(*root), (QStringList{u"ゼロ=0"_s, u"空文字=''"_s}));
    // The deleted default leaves no link behind, but the attribute keeps SYSDATE as plain text, so
    // its column definition does not lose the value.
    EXPECT_EQ(created->DefaultObject(), nullptr);
    EXPECT_EQ(created->DefaultValue(), u"SYSDATE"_s);
    EXPECT_TRUE(w->Model()->Modified());
    // The tree shows the new branch.
    QStringList tree;
    for (TkrObjectNode *n : w->Tree()->FlatNodes())
        if (n->Kind == tkDefault)
            tree << n->Text;
    EXPECT_EQ(tree.size(), 2);

    // The counter goes on in the next opening.
    ran = false;
    WhenModal<TfrmDefault>([&](TfrmDefault *f) {
        ran = true;
        Act(f, "actAdd")->trigger();
        // The first opening used up number 1, although that row was renamed at once, so the next
        // proposal is 2.
        EXPECT_EQ(f->List()->currentItem()->text(0), u"デフォルト名2"_s);
        // Closing with changes: No drops them and answers none.
        answers.answers = {IDNO};
        Act(f, "actExit")->trigger();
    });
    // Opened directly this time, because the result is of interest: the chosen object, or null
    // when the changes were dropped.
    EXPECT_EQ(TfrmDefault::ShowWindow(w, nullptr), nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(Names(*root).size(), 2);
}

TEST_F(DefinitionWindows, CloseQuestionAndPreselectAnswerTheRowsObject)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    // Two rules whose names differ only in case: the row's own object comes back.
    auto *lower = new TkrRule(root, root->MaxID());
    // Lower case leaves these characters as they are, so the names are 百分率x and 百分率X. A search
    // that ignores case could find the wrong rule.
    lower->SetName(u"百分率"_s.toLower() + u"x"_s);
    auto *upper = new TkrRule(root, root->MaxID());
    upper->SetName(u"百分率X"_s);
    krtest::MsgBoxScript answers;
    WhenModal<TfrmRule>([&](TfrmRule *f) {
        EXPECT_EQ(f->windowTitle(), u"制約"_s);
        // The object passed to ShowWindow is selected by identity, although the other rule was
        // created first and has nearly the same name.
        EXPECT_EQ(f->SelectedObject(), upper);
        EXPECT_TRUE(f->ValueMemo()->hasFocus() || !f->isActiveWindow());
        f->ValueMemo()->setPlainText(u"> 1"_s);
        // Cancel keeps the dialog; Yes registers and closes with OK.
        answers.answers = {IDCANCEL};
        Act(f, "actExit")->trigger();
        EXPECT_TRUE(f->isVisible());
        answers.answers = {IDYES};
        Act(f, "actExit")->trigger();
    });
    // The returned pointer is compared, not the name, and the two values below show which of the
    // rules was written.
    EXPECT_EQ(TfrmRule::ShowWindow(w, upper), upper);
    EXPECT_EQ(upper->Value(), u"> 1"_s);
    EXPECT_EQ(lower->Value(), QString());
    // The question came twice, once for Cancel and once for Yes.
    EXPECT_EQ(answers.seen, (QStringList{u"情報が変更されています。保存しますか？"_s,
                                         u"情報が変更されています。保存しますか？"_s}));
}

TEST_F(DefinitionWindows, ExportAndImportThroughTheDialogAndRefusedFiles)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    krtest::MsgBoxRecorder rec;
    filePath = dir.path() + u"/out.csv"_s;
    {
        // The dialog is not shown here, so its list has to be filled by hand before an action is
        // triggered.
        TfrmDefault f(w);
        f.RefreshList();
        Act(&f, "actExport")->trigger();
    }
    EXPECT_EQ(dialogs, QStringList{u"save デフォルト情報のエクスポート defaults"_s});
    ASSERT_EQ(rec.seen.size(), 1);
    EXPECT_EQ(rec.seen[0].text, u"エクスポート操作が完了しました。"_s);

    TfrmERD *fresh = main->NewModel();
    TkrModelInstance *target = fresh->Model()->Instance();
    {
        TfrmDefault f(fresh);
        f.RefreshList();
        Act(&f, "actImport")->trigger();
        // The number of uses is 0 for both, as the new model has no attribute that uses 今日.
        EXPECT_EQ(Rows(f.List()), (QStringList{u"ゼロ|0|0"_s, u"今日|SYSDATE|0"_s}));
        // The import writes straight into the model, so the dialog has nothing left to register.
        EXPECT_FALSE(f.Changed());
    }
    EXPECT_EQ(dialogs.last(), u"open デフォルト情報のインポート defaults.xml"_s);
    EXPECT_EQ(rec.seen.last().text, u"インポート操作が完了しました。"_s);
    EXPECT_EQ(Names(*target), (QStringList{u"今日=SYSDATE"_s, u"ゼロ=0"_s}));

    // A wrong header and a broken XML: a message, and the model as it was.
    struct Case
    {
        // The first file starts with the header of the rules instead of the defaults, and the
        // second breaks off inside a tag.
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {{"bad.csv", "RULE\r\nA,1\r\n", u"ファイル内容が正しくありません。"_s},
                 {"bad.xml", "<ERD><DEF L-NAME=\"A\"", u"指定されたファイルの形式を認識できません。"_s}};
    for (const Case &c : cases) {
        filePath = dir.path() + u'/' + QString::fromLatin1(c.name);
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the import, so that the buffered bytes are on disk when the dialog reads
        // the file.
        file.close();
        // The whole model is compared as XML before and after, so even a partly applied import
        // would show up.
        const QByteArray before = ModelXmlBytes([&](TkrXmlWriter &x) { root->SaveToXML(x); });
        TfrmDefault f(w);
        f.RefreshList();
        Act(&f, "actImport")->trigger();
        EXPECT_EQ(rec.seen.last().text, c.message);
        EXPECT_EQ(ModelXmlBytes([&](TkrXmlWriter &x) { root->SaveToXML(x); }), before);
        EXPECT_EQ(f.List()->topLevelItemCount(), 2);
    }
}

TEST_F(DefinitionWindows, CodeSetEditorChecksRegistersAndDeletes)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    krtest::MsgBoxScript answers;
    TkrCodeDefine *made = nullptr;
    WhenModal<TfrmCodeDefine>([&](TfrmCodeDefine *f) {
        EXPECT_EQ(f->windowTitle(), u"コード定義"_s);
        auto *name = f->findChild<QLineEdit *>(u"txtCodeDefine"_s);
        name->setText(u"区分"_s);
        TkrStringGrid *g = f->Grid();
        f->findChild<QAction *>(u"actOK"_s)->trigger();
        // A set without any code is refused, and the dialog stays open for the steps that follow.
        EXPECT_EQ(answers.seen.value(0), u"コードが一行も設定されていません。"_s);
        // The middle row is typed into and cleared: a blank code in the middle.
        const struct
        {
            // Column 0 is the code and column 1 its name; row 0 is the header. Row 2 gets an x and
            // is then cleared, which leaves an empty row between the two filled ones.
            int col, row;
            QString text;
        } edits[] = {{0, 1, u"1"_s}, {1, 1, u"通常"_s}, {0, 2, u"x"_s}, {0, 2, QString()},
                     {0, 3, u"2"_s}, {1, 3, u"特別"_s}};
        for (const auto &e : edits) {
            g->FocusCell(e.col, e.row);
            g->SetEditText(e.col, e.row, e.text);
        }
        EXPECT_EQ(g->RowCount(), 5) << "header, three rows and the empty one";
        f->findChild<QAction *>(u"actOK"_s)->trigger();
        EXPECT_EQ(answers.seen.value(1), u"コードが重複しています。"_s);
        EXPECT_EQ(g->Row(), 4) << "the lower of the two empty codes";
        // Moves to the empty middle row and deletes it. The codes 1 and 2 remain, and the empty
        // last row alone is no duplicate, so the next register succeeds.
        g->FocusCell(0, 2);
        f->findChild<QAction *>(u"actCodeDelete"_s)->trigger();
        name->setText(u"区分"_s);
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-codedefine.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"コード定義名称定義内容通常特別"_s, f->font()));
        f->findChild<QAction *>(u"actOK"_s)->trigger();
    });
    // Blocks while the steps above run, and then returns the set that was registered.
    made = TfrmCodeDefine::ShowWindow(w, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(made->Name(), u"区分"_s);
    EXPECT_EQ(made->CodeList(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(made->CodeNameList(), (QStringList{u"通常"_s, u"特別"_s}));
    EXPECT_TRUE(made->Seiyaku());

    // Deleting an existing set from its editor answers none; users drop the link.
    TkrCodeDefine *sex = nullptr;
    // Searches by name and leaves out the set made above, so that the one from the file is found.
    for (TkrCodeDefine *c : root->CodeDefines())
        if (c != made && c->Name() == u"性別")
            sex = c;
    ASSERT_TRUE(sex);
    TkrAttribute *user = Attr(root, u"性別"_s);
    ASSERT_EQ(user->CodeDefineObject(), sex);
    answers.answers = {IDYES};
    WhenModal<TfrmCodeDefine>([&](TfrmCodeDefine *f) { f->findChild<QAction *>(u"actDelete"_s)->trigger(); });
    EXPECT_EQ(TfrmCodeDefine::ShowWindow(w, sex), nullptr);
    EXPECT_EQ(user->CodeDefineObject(), nullptr);
    // The file brings two sets, one was added and one deleted.
    EXPECT_EQ(root->CodeDefines().Count(), 2);
}

TEST_F(DefinitionWindows, EntityGridDefaultButtonRelinksAfterTheDialog)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *member = root->Entities().FindLName(u"会員"_s, true);
    // MEMBER is a reserved word, which the register refuses.
    member->SetPhysicalName(u"MEMBERS"_s);
    TkrAttribute *created = Attr(root, u"登録日"_s);
    TkrAttribute *no = Attr(root, u"会員番号"_s);
    krtest::MsgBoxScript answers;
    bool shown = false;
    // The entity editor is reached through its OnShown hook, and the steps inside it use WhenModal
    // for the defaults dialog that opens on top of it.
    std::function<void(TfrmEntity *)> body = [&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        int createdRow = 0, noRow = 0;
        // Row 0 is the header, and the trailing row is the empty one for new input, so the search
        // stays between them.
        for (int r = 1; r < f->Rules()->TrailingRow(); ++r) {
            if (f->GetRowAttribute(r) == created)
                createdRow = r;
            if (f->GetRowAttribute(r) == no)
                noRow = r;
        }
        // A failed assertion leaves only this function. The hook below then finds the editor still
        // visible, reports it and closes it.
        ASSERT_GT(createdRow, 0);
        ASSERT_GT(noRow, 0);
        // On the 登録日 row: the dialog preselects its default; deleting it and
        // registering leaves the row's text without a link.
        g->FocusCell(acDefault, createdRow);
        answers.answers = {IDYES};
        WhenModal<TfrmDefault>([&](TfrmDefault *d) {
            // The default of the current row is already selected, so the Delete key acts on it
            // without a click.
            EXPECT_EQ(d->SelectedObject(), root->Defaults().FindName(u"今日"_s));
            d->List()->setFocus();
            QTest::keyClick(d->List(), Qt::Key_Delete);
            // With no row selected, the register hands back no default, and the grid row is left
            // without a link.
            d->List()->clearSelection();
            d->findChild<QAction *>(u"actOk"_s)->trigger();
        });
        f->findChild<QAction *>(u"actDefault"_s)->trigger();
        EXPECT_EQ(g->Cells(acDefault, createdRow), u"SYSDATE"_s) << "the value the freed default had";
        // On the 会員番号 row: a default chosen in a changed dialog becomes the row's.
        g->FocusCell(acDefault, noRow);
        WhenModal<TfrmDefault>([&](TfrmDefault *d) {
            QTreeWidgetItem *zero = Row(d->List(), u"ゼロ"_s);
            d->List()->clearSelection();
            zero->setSelected(true);
            // Changes the value from 0 to 00, so there is something to register and actOk can be
            // used.
            d->ValueMemo()->setPlainText(u"00"_s);
            d->findChild<QAction *>(u"actOk"_s)->trigger();
        });
        f->findChild<QAction *>(u"actDefault"_s)->trigger();
        // A linked row shows the name of the default; the row above, without a link, shows the
        // value as text.
        EXPECT_EQ(g->Cells(acDefault, noRow), u"ゼロ"_s);
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    };
    // A failure half-way must not leave the modal editor open.
    TfrmEntity::OnShown = [&](TfrmEntity *f) {
        try {
            body(f);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "raised: " << e.what();
        }
        // A register that succeeds closes the editor. If it is still open, a check has refused the
        // input, and the messages seen so far tell which one.
        if (f->isVisible()) {
            ADD_FAILURE() << "the editor stayed open: " << answers.seen.join(u'/').toStdString();
            f->hide();
        }
    };
    TfrmEntity::ShowWindow(w, nullptr, member);
    // The hook refers to variables of this test, so it must be cleared before they go out of
    // scope.
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(created->DefaultObject(), nullptr);
    EXPECT_EQ(no->DefaultObject(), root->Defaults().FindName(u"ゼロ"_s));
    // The attribute has the changed value, not the 0 from the file.
    EXPECT_EQ(no->DefaultValue(), u"00"_s);
}

TEST_F(DefinitionWindows, TreeCommandsOpenTheDialogs)
{
    TfrmERD *w = Open();
    struct Case
    {
        TkrTreeNodeKind kind;
        const char *item;
        const char *window;
    } cases[] = {
        {tkDefaults, "mnuTreeNew", "frmDefault"},     {tkDefault, "mnuTreeOpen", "frmDefault"},
        {tkDefault, "mnuTreeList", "frmDefault"},     {tkRules, "mnuTreeList", "frmRule"},
        {tkRule, "mnuTreeOpen", "frmRule"},           {tkCodeDefines, "mnuTreeNew", "frmCodeDefine"},
        {tkCodeDefine, "mnuTreeOpen", "frmCodeDefine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item + std::string(" ") + c.window);
        TkrObjectNode *node = nullptr;
        // Takes the first node of the kind. The nodes are read anew in each round, because a
        // command may have rebuilt the tree.
        for (TkrObjectNode *n : w->Tree()->FlatNodes())
            if (n->Kind == c.kind && !node)
                node = n;
        ASSERT_TRUE(node);
        QString opened;
        // Set up before the command, which blocks as long as its dialog is open. The dialog is
        // rejected without changes, so the model is the same for the next case.
        QTimer::singleShot(50, [&] {
            if (QWidget *d = QApplication::activeModalWidget()) {
                opened = d->objectName();
                qobject_cast<QDialog *>(d)->reject();
            }
        });
        TfrmERD::TreeCommand(w, QString::fromLatin1(c.item), node);
        EXPECT_EQ(opened, QString::fromLatin1(c.window));
    }
}

TEST_F(DefinitionWindows, CodeSetListShowsUsageImportsAndDeletes)
{
    TfrmERD *w = Open();
    TkrModelInstance *root = w->Model()->Instance();
    krtest::MsgBoxScript answers;
    filePath = dir.path() + u"/codes.txt"_s;
    {
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A file with the code-set header, one line for a set and one for its code. The set has a
        // name that the model already uses, which forces the import to find a new one.
        file.write("CODEDEFINE\r\nH\t\xe6\x80\xa7\xe5\x88\xa5\t0\t1\r\nD\tX\tx\t1\r\n");
    }
    bool ran = false;
    TfrmCodeDefineList::OnShown = [&](TfrmCodeDefineList *f) {
        ran = true;
        TkrListRows *rows = f->Rows();
        QStringList shown;
        for (int r = 0; r < rows->Count(); ++r)
            shown << rows->Text(r, 0) + u'|' + rows->Text(r, 1) + u'|' + rows->Text(r, 2);
        // The last part is the number of uses: one attribute uses 性別, none uses 状態.
        EXPECT_EQ(shown, (QStringList{u"性別|1:男性, 2:女性, 9:不明|1"_s, u"状態|A:有効, D:削除|0"_s}));
        EXPECT_EQ(f->windowTitle(), u"コード定義リスト"_s);
        // The import names the clash 性別1 and the list shows it.
        f->Command(u"actImport"_s)->trigger();
        EXPECT_EQ(answers.seen.value(0), u"インポート操作が完了しました。"_s);
        EXPECT_EQ(rows->Count(), 3);
        // The new set is looked up in the model and then in the list, which shows that both were
        // updated.
        EXPECT_GE(rows->RowOf(root->CodeDefines().FindName(u"性別1"_s)), 0);
        f->resize(640, 300);
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-codelist.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"定義定義内容使用数性別状態"_s, f->font()));
        // Closes the list, so that the Trigger call below can return.
        f->reject();
    };
    Trigger("actModelCode");
    TfrmCodeDefineList::OnShown = nullptr;
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialogs, QStringList{u"open コード定義情報のインポート codedefines.xml"_s});
    // Two sets from the file and the imported one. It was added beside the set of the same name
    // and did not replace it.
    EXPECT_EQ(root->CodeDefines().Count(), 3);
}
