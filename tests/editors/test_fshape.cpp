// The shape dialog driven as a user would, and free shapes rendered with
// Japanese texts.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "common/krmisc.h"
#include "common/kroption.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krmemo.h"
#include "editors/fshape.h"
#include "diagram/modelview.h"
#include "diagram/shapes.h"
#include "diagram/textmetrics.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "support/cjkcheck.h"
#include "support/picturecheck.h"

using namespace Qt::StringLiterals;

namespace {

// Answers message boxes from a script (OK once it runs out) and records them.
struct ScriptedAnswers
{
    // Texts and flags of the requests in the order they came.
    QList<TkrMsgRequest> seen;
    // Used up from the front, one per message box.
    QList<int> answers;
    // This initializer installs the handler as soon as the object exists and keeps the one it
    // replaces. It is declared after seen and answers because members are constructed in order,
    // and the handler uses both.
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        seen.append(r);
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    });
    // Declaring the deleted copy constructor takes away the implicit default one, so it is asked
    // for here. Copies are ruled out because the handler holds this object's address, and a second
    // destructor would restore the old handler too early.
    ScriptedAnswers() = default;
    ScriptedAnswers(const ScriptedAnswers &) = delete;
    ScriptedAnswers &operator=(const ScriptedAnswers &) = delete;
    ~ScriptedAnswers() { krSetMsgBoxHandler(previous); }
};

constexpr int kQuestion = MB_ICONQUESTION;

// Japanese text arrives through the input method, as the user types it.
void TypeJapanese(QWidget *w, const QString &text)
{
    // The event goes straight to the widget, so it needs no focus. The text is committed at the
    // cursor in one piece, without key events.
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

QRect ToQRectForTest(const TRect &r)
{
    // Uses width and height because QRect's two-point form counts the right and bottom edges as
    // inside, which would make the area one pixel larger each way.
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Holds a diagram with one view, two shapes and a connector between them, built anew for each
// test. Tests open the dialog on the first shape and compare the model before and after a command.
class ShapeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are global, so they are saved whole here and put back in TearDown. The three
        // set below have fixed values, so that results do not depend on what was in force before.
        saved = gOption;
        gOption.RelShowMode = false;
        gOption.ZoomSize = 1.0;
        gOption.AjustGrid = false;
        view = new TkrModelView(&diagram);
        shape = new TkrShape(view, root.MaxID());
        shape->SetOrgRect({0, 0, 160, 80});
        shape->SetLines({u"顧客"_s, u"注文"_s});
        other = new TkrShape(view, root.MaxID());
        other->SetOrgRect({300, 0, 400, 80});
        connector = new TkrShapeConnect(view, shape, other);
        // Cleared last, after the model is built, so that a modified flag found later comes from
        // the dialog and not from this setup.
        diagram.SetModified(false);
    }
    void TearDown() override { gOption = saved; }

    // The dialog shown as the model window shows it, but without its own event loop.
    std::unique_ptr<TfrmShape> Open(TkrShape *s)
    {
        // The dialog is shown without exec, so the test keeps control and can look at it between
        // clicks. The caller owns it and can still read its result after it has closed. The shape
        // may be null.
        auto dlg = std::make_unique<TfrmShape>(nullptr, view, s);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }

    template <class T> static T *Child(QObject *dlg, const char *name)
    {
        T *w = dlg->findChild<T *>(QLatin1String(name));
        // A missing child is recorded as a failure under its name, but the call still returns,
        // with null.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void ClickAction(TfrmShape *dlg, const char *action)
    {
        // The click lands on the toolbar button that stands for the action, so the way from button
        // to command is tested too. A disabled button takes no notice of it, and nothing is
        // reported here.
        auto *tolCmd = Child<TkrToolBar>(dlg, "tolCmd");
        QWidget *button = tolCmd->widgetForAction(Child<QAction>(dlg, action));
        ASSERT_NE(button, nullptr) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void ClickRadio(TfrmShape *dlg, const char *group, int index)
    {
        auto *box = Child<QGroupBox>(dlg, group);
        // A button is named after its group and index, such as rdoAlignHorz2 for the third one.
        // Tests pass the enum value as the index, so the two have to stay in step.
        auto *b = box->findChild<QRadioButton *>(QLatin1String(group) + QString::number(index));
        ASSERT_NE(b, nullptr);
        // A radio button reacts only to clicks on its indicator and label. Six pixels from the
        // left edge hits the indicator even where the button is much wider than its text.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    static int Checked(TfrmShape *dlg, const char *group)
    {
        // The answer is the digit at the end of the object name and not the position in the list,
        // so it does not depend on the order of the children. Only single-digit indexes can be
        // read this way; -1 means none is checked.
        const auto buttons = Child<QGroupBox>(dlg, group)->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return buttons[i]->objectName().right(1).toInt();
        return -1;
    }

    TkrOption saved;
    // Members are destroyed in reverse order, so this declaration has to stay above the diagram,
    // which is given its address.
    TkrModelInstance root; // outlives the diagram
    TkrDiagram diagram{&root};
    TkrModelView *view = nullptr; // owned by the diagram
    TkrShape *shape = nullptr;    // owned by the page
    TkrShape *other = nullptr;
    TkrShapeConnect *connector = nullptr;
};

} // namespace

TEST_F(ShapeDialogTest, CaptionsHintsAndLayout)
{
    auto dlg = Open(shape);
    EXPECT_EQ(dlg->windowTitle(), u"図形"_s);
    EXPECT_EQ(dlg->size(), QSize(480, 323));
    // The same number names the help page that the F1 test expects.
    EXPECT_EQ(dlg->property("HelpContext").toInt(), 10700);
    // QFont returns the family that was asked for, so this holds even where the font itself is not
    // installed.
    EXPECT_EQ(dlg->font().family(), u"ＭＳ Ｐゴシック"_s);
    EXPECT_EQ(dlg->font().pixelSize(), 13);
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(Child<QLabel>(dlg.get(), "lblText")->text(), u"テキスト"_s);

    const struct
    {
        const char *name, *button;
        QString caption, hint;
    } actions[] = {
        {"actOk", "btnOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s},
        {"actDelete", "btnDelete", u"削除(&D)"_s, u"削除|選択中の図形を削除します。"_s},
        {"actRefresh", "btnRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s},
        {"actExit", "btnExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s},
    };
    // One hint string feeds two places, split at the bar: for "登録|編集された情報を登録します。" the tool tip is
    // 登録 and the status tip is the sentence after it.
    for (const auto &a : actions) {
        auto *act = Child<QAction>(dlg.get(), a.name);
        EXPECT_EQ(act->text(), a.caption);
        EXPECT_EQ(act->property("Hint").toString(), a.hint);
        EXPECT_EQ(act->toolTip(), a.hint.section(u'|', 0, 0));
        EXPECT_EQ(act->statusTip(), a.hint.section(u'|', 1));
        auto *button = Child<QToolButton>(dlg.get(), a.button);
        EXPECT_EQ(button->width(), 78) << a.button;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }

    const struct
    {
        const char *name;
        QString caption;
        QStringList items;
    } groups[] = {
        {"rdoAlignHorz", u" 水平方向の配置 "_s, {u"左寄せ"_s, u"中央"_s, u"右寄せ"_s}},
        {"rdoAlignVert", u" 垂直方向の配置 "_s, {u"上寄せ"_s, u"中央"_s, u"下寄せ"_s}},
        {"rdoShowType", u"対象モデル"_s, {u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s}},
    };
    for (const auto &g : groups) {
        auto *box = Child<QGroupBox>(dlg.get(), g.name);
        EXPECT_EQ(box->title(), g.caption);
        QStringList items;
        for (int i = 0; i < 3; ++i)
            items << box->findChild<QRadioButton *>(QLatin1String(g.name) + QString::number(i))->text();
        EXPECT_EQ(items, g.items) << g.name;
    }
    // The horizontal group takes half the window, also after a resize.
    EXPECT_EQ(Child<QGroupBox>(dlg.get(), "rdoAlignHorz")->width(), 240);
    dlg->resize(600, 400);
    // The layout follows the resize only once its events are handled; then half of 600 is the 300
    // expected below, as half of 480 was 240 before.
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QGroupBox>(dlg.get(), "rdoAlignHorz")->width(), 300);
    EXPECT_EQ(Child<QWidget>(dlg.get(), "pnlAlign")->height(), 49);
    EXPECT_EQ(Child<QGroupBox>(dlg.get(), "rdoShowType")->height(), 41);
}

// The icon and the command pictures come from the program's image lists.
TEST_F(ShapeDialogTest, TakesItsPicturesFromTheProgramLists)
{
    // Created before the dialog opens, so the image lists are there when it takes its pictures,
    // and kept until the comparisons are done.
    const krtest::ProgramImages images;
    auto dlg = Open(shape);
    EXPECT_TRUE(krtest::samePicture(dlg->windowIcon(), images.main.Icon(12)));
    auto *tolCmd = Child<TkrToolBar>(dlg.get(), "tolCmd");
    EXPECT_EQ(tolCmd->iconSize(), QSize(20, 20));
    // Pairs each action with the index of its picture in the button list.
    const struct
    {
        const char *Action;
        int Image;
    } commands[] = {{"actOk", 18}, {"actDelete", 21}, {"actRefresh", 20}, {"actExit", 19}};
    for (const auto &c : commands) {
        auto *b = qobject_cast<QToolButton *>(tolCmd->widgetForAction(Child<QAction>(dlg.get(), c.Action)));
        ASSERT_TRUE(b) << c.Action;
        // Caption beside the picture.
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << c.Action;
        // Compared at 20 pixels, the icon size of the toolbar.
        EXPECT_TRUE(krtest::samePicture(b->icon(), images.button.Icon(c.Image), 20)) << c.Action;
    }
}

TEST_F(ShapeDialogTest, OpensWithTheShapeAndClosesWithoutEditsSilently)
{
    // None of these three is the value the dialog shows without a shape (centre, centre, all), so
    // a dialog that ignored the shape would fail below.
    shape->SetAlignHorz(alhLeft);
    shape->SetAlignVert(alvBottom);
    shape->SetShowType(stPhysical);
    ScriptedAnswers answers;
    auto dlg = Open(shape);
    // The editor may separate lines with either ending. CR LF is tried first, so no stray CR stays
    // at the end of a line.
    EXPECT_EQ(Child<TkrMemo>(dlg.get(), "txtShape")->text().split(QRegularExpression(u"\r\n|\n"_s)),
              (QStringList{u"顧客"_s, u"注文"_s}));
    EXPECT_EQ(Checked(dlg.get(), "rdoAlignHorz"), alhLeft);
    EXPECT_EQ(Checked(dlg.get(), "rdoAlignVert"), alvBottom);
    EXPECT_EQ(Checked(dlg.get(), "rdoShowType"), stPhysical);
    EXPECT_FALSE(dlg->Changed());
    // Registering and reverting need an edit first, while deleting and exiting are open from the
    // start.
    EXPECT_FALSE(Child<QAction>(dlg.get(), "actOk")->isEnabled());
    EXPECT_FALSE(Child<QAction>(dlg.get(), "actRefresh")->isEnabled());
    EXPECT_TRUE(Child<QAction>(dlg.get(), "actDelete")->isEnabled());
    EXPECT_TRUE(Child<QAction>(dlg.get(), "actExit")->isEnabled());

    ClickAction(dlg.get(), "actExit");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_FALSE(diagram.Modified());
}

TEST_F(ShapeDialogTest, AlignmentChangeRegistersAndMarksTheModel)
{
    ScriptedAnswers answers;
    auto dlg = Open(shape);
    // A single changed radio button is enough to count as an edit.
    ClickRadio(dlg.get(), "rdoAlignHorz", alhRight);
    EXPECT_TRUE(dlg->Changed());
    EXPECT_TRUE(Child<QAction>(dlg.get(), "actOk")->isEnabled());
    EXPECT_TRUE(Child<QAction>(dlg.get(), "actRefresh")->isEnabled());
    ClickRadio(dlg.get(), "rdoAlignVert", alvTop);
    // The text is written back from the editor even though it did not change.
    shape->SetLines({u"古い"_s});
    // The dialog read its text on opening, before the line above changed the shape, so the
    // expected lines are those from SetUp.
    ClickAction(dlg.get(), "actOk");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(shape->AlignHorz(), alhRight);
    EXPECT_EQ(shape->AlignVert(), alvTop);
    EXPECT_EQ(shape->Lines(), (QStringList{u"顧客"_s, u"注文"_s}));
    EXPECT_TRUE(diagram.Modified());
    EXPECT_TRUE(answers.seen.isEmpty());
}

TEST_F(ShapeDialogTest, TypedTextBecomesTheShapesLines)
{
    auto dlg = Open(shape);
    auto *memo = Child<TkrMemo>(dlg.get(), "txtShape");
    memo->setFocus();
    // Ctrl+End moves to the end of the whole text, so the new line is added after 注文.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    // The ampersand must come through as typed and not be taken as a shortcut mark.
    QTest::keyClicks(memo, u"A&B"_s);
    // In this editor Tab is text: it neither moves the focus nor gets lost, as the tab inside the
    // expected third line shows.
    QTest::keyClick(memo, Qt::Key_Tab);
    TypeJapanese(memo, u"明細"_s);
    EXPECT_TRUE(dlg->Changed());
    ClickAction(dlg.get(), "actOk");
    EXPECT_EQ(shape->Lines(), (QStringList{u"顧客"_s, u"注文"_s, u"A&B\t明細"_s}));
}

TEST_F(ShapeDialogTest, LogicalOnlyOnAPhysicalPageHidesTheShapeAndItsConnectors)
{
    // On a physical page a shape for the logical model alone has to disappear, so both the shape
    // and the connector are first shown to be visible.
    view->SetModelType(mtPhysical);
    ASSERT_TRUE(shape->Visible());
    ASSERT_TRUE(connector->Visible());
    auto dlg = Open(shape);
    ClickRadio(dlg.get(), "rdoShowType", stLogical);
    EXPECT_TRUE(shape->Visible()); // nothing happens before OK
    ClickAction(dlg.get(), "actOk");
    EXPECT_EQ(shape->ShowType(), stLogical);
    EXPECT_FALSE(shape->Visible());
    // A connector is hidden along with the shape at one of its ends, while the shape at the other
    // end stays.
    EXPECT_FALSE(connector->Visible());
    EXPECT_TRUE(other->Visible());
}

TEST_F(ShapeDialogTest, DeleteAsksFirst)
{
    ScriptedAnswers answers;
    answers.answers = {IDNO, IDYES};
    auto dlg = Open(shape);
    ClickAction(dlg.get(), "actDelete");
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text, u"この図形を削除しますか？"_s);
    // The second button of a yes/no box is No, so pressing Enter by habit does not delete the
    // shape.
    EXPECT_EQ(answers.seen[0].flags, MB_YESNO | kQuestion | MB_DEFBUTTON2);
    EXPECT_TRUE(dlg->isVisible());
    // The three objects are the two shapes and their connector.
    EXPECT_EQ(view->Shapes().size(), 3);
    EXPECT_FALSE(diagram.Modified());

    ClickAction(dlg.get(), "actDelete");
    EXPECT_EQ(answers.seen.size(), 2); // no close question after the delete
    EXPECT_FALSE(dlg->isVisible());
    // Deleting ends the dialog as Rejected, the same as leaving without changes; only the model
    // shows what happened.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // The connector goes together with the shape, and the remaining shape no longer lists it. From
    // here on the test looks only at other.
    EXPECT_EQ(view->Shapes(), QList<TkrDrawObject *>{other});
    EXPECT_TRUE(other->Connects().isEmpty());
    EXPECT_TRUE(diagram.Modified());
}

TEST_F(ShapeDialogTest, RevertAsksAndNoKeepsTheEdits)
{
    ScriptedAnswers answers;
    answers.answers = {IDNO, IDYES};
    auto dlg = Open(shape);
    auto *memo = Child<TkrMemo>(dlg.get(), "txtShape");
    // With the cursor at the start, the typed character comes before the first line, giving 新顧客,
    // so one startsWith tells the edited text from the original.
    memo->setCursorPosition(0, 0);
    TypeJapanese(memo, u"新"_s);
    ClickAction(dlg.get(), "actRefresh");
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text, u"全ての変更を取り消しますか？"_s);
    // Unlike the question before a deletion, this one leaves the default on Yes.
    EXPECT_EQ(answers.seen[0].flags, MB_YESNO | kQuestion);
    EXPECT_TRUE(dlg->Changed());
    EXPECT_TRUE(memo->text().startsWith(u"新顧客"_s));

    ClickAction(dlg.get(), "actRefresh");
    EXPECT_FALSE(dlg->Changed());
    EXPECT_TRUE(memo->text().startsWith(u"顧客"_s));
    EXPECT_FALSE(Child<QAction>(dlg.get(), "actOk")->isEnabled());
}

TEST_F(ShapeDialogTest, ClosingWithChangesAsks)
{
    const QString question = u"情報が変更されています。保存しますか？"_s;
    const struct
    {
        int answer;
        bool closes;
        // The -1 for the cancelled case is never compared, because a dialog still open has no
        // result yet.
        int result;
        TkrAlignHorz align;
    } cases[] = {
        {IDCANCEL, false, -1, alhCenter},
        {IDNO, true, QDialog::Rejected, alhCenter},
        {IDYES, true, QDialog::Accepted, alhLeft},
    };
    for (const auto &c : cases) {
        // The cases share one shape and one diagram, and the Yes case changes both, so each pass
        // starts by setting them back.
        shape->SetAlignHorz(alhCenter);
        diagram.SetModified(false);
        // Declared before the dialog and so destroyed after it: the script is still in force while
        // the dialog goes away, and the old handler is back before the next pass.
        ScriptedAnswers answers;
        answers.answers = {c.answer};
        auto dlg = Open(shape);
        ClickRadio(dlg.get(), "rdoAlignHorz", alhLeft);
        // Escape closes like the exit button.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        ASSERT_EQ(answers.seen.size(), 1) << c.answer;
        EXPECT_EQ(answers.seen[0].text, question);
        EXPECT_EQ(answers.seen[0].flags, MB_YESNOCANCEL | kQuestion);
        EXPECT_EQ(dlg->isVisible(), !c.closes) << c.answer;
        if (c.closes)
            EXPECT_EQ(dlg->result(), c.result) << c.answer;
        EXPECT_EQ(shape->AlignHorz(), c.align) << c.answer;
        // Of the three answers only Yes writes to the shape, so only then is the model marked.
        EXPECT_EQ(diagram.Modified(), c.answer == IDYES);
        if (!c.closes) {
            // Still changed: the exit button asks again, and No closes.
            answers.answers = {IDNO};
            ClickAction(dlg.get(), "actExit");
            EXPECT_EQ(answers.seen.size(), 2);
            EXPECT_FALSE(dlg->isVisible());
        }
    }
}

TEST_F(ShapeDialogTest, WithoutAShapeItShowsDefaultsAndCannotRegister)
{
    ScriptedAnswers answers;
    // A null shape is allowed: the dialog opens with an empty text and default choices.
    auto dlg = Open(nullptr);
    EXPECT_EQ(Child<TkrMemo>(dlg.get(), "txtShape")->text(), QString());
    EXPECT_EQ(Checked(dlg.get(), "rdoAlignHorz"), alhCenter);
    EXPECT_EQ(Checked(dlg.get(), "rdoAlignVert"), alvCenter);
    EXPECT_EQ(Checked(dlg.get(), "rdoShowType"), stAll);
    EXPECT_FALSE(Child<QAction>(dlg.get(), "actOk")->isEnabled());
    EXPECT_FALSE(Child<QAction>(dlg.get(), "actDelete")->isEnabled());

    ClickRadio(dlg.get(), "rdoAlignVert", alvTop);
    // Any edit enables the button, even with no shape to write to, so the check for a missing
    // shape has to be made when saving.
    EXPECT_TRUE(Child<QAction>(dlg.get(), "actOk")->isEnabled());
    try {
        // Called directly, the error reaches the test as an exception. Through the button it is
        // caught on the way and turned into a message box.
        dlg->SaveData();
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"内部エラーが発生しました。"_s);
    }
    // Through the button the error shows in the error box; the dialog stays.
    ClickAction(dlg.get(), "actOk");
    // A count of one also shows that the direct call above brought up no box.
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text, u"内部エラーが発生しました。"_s);
    // The mask keeps only the icon bits, so the buttons of the box do not matter here.
    EXPECT_EQ(answers.seen[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(diagram.Modified());
}

TEST_F(ShapeDialogTest, F1OpensTheDialogsHelpTopic)
{
    QTemporaryDir dir;
    // Pages are looked for in a help folder next to the help file. The file app.chm itself is
    // never created; only its path is used.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"help"_s));
    QFile page(dir.filePath(u"help/10700.html"_s));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // An empty page is enough, as the test needs the file to exist and never reads it.
    page.close();
    THTMLHelp help;
    help.SetHelpFile(dir.filePath(u"app.chm"_s));
    QList<QUrl> opened;
    // The viewer keeps the address in a list and opens no browser.
    help.SetViewer({[&opened](const QUrl &url) {
                        opened.append(url);
                        return true;
                    },
                    {}});
    auto dlg = Open(shape);
    QTest::keyClick(dlg.get(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.filePath(u"help/10700.html"_s)));
    EXPECT_TRUE(dlg->isVisible());
}

// --- Rendering with Japanese texts ---

TEST_F(ShapeDialogTest, DialogRendersItsJapaneseCaptions)
{
    // The font is registered and the substitutions are installed before the dialog opens, so both
    // are in place when it is first drawn.
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    InstallFontSubstitutions();
    auto dlg = Open(shape);
    const QImage img = dlg->grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + u"/krerano-shape-dialog.png"_s;
    ASSERT_TRUE(img.save(path));
    for (const char *name : {"lblText"}) {
        auto *label = Child<QLabel>(dlg.get(), name);
        EXPECT_TRUE(krtest::drawnInJapaneseFont(label->text(), label->font())) << name;
        // The label may sit inside a panel, so its corner is mapped to the dialog before that part
        // of the picture is examined.
        const QRect area(label->mapTo(dlg.get(), QPoint(0, 0)), label->size());
        EXPECT_GT(krtest::inkIn(img, area).columns, 10) << name;
    }
    for (const char *name : {"rdoAlignHorz", "rdoAlignVert", "rdoShowType"}) {
        auto *box = Child<QGroupBox>(dlg.get(), name);
        EXPECT_TRUE(krtest::drawnInJapaneseFont(box->title(), box->font())) << name;
        const QRect area(box->mapTo(dlg.get(), QPoint(0, 0)), box->size());
        // The area takes in the whole box with its radio buttons, hence a higher limit than for
        // the single label.
        EXPECT_GT(krtest::inkIn(img, area).columns, 40) << name;
    }
    auto *ok = Child<QToolButton>(dlg.get(), "btnOk");
    EXPECT_TRUE(krtest::drawnInJapaneseFont(ok->text(), ok->font()));
}

TEST_F(ShapeDialogTest, PageWithEveryShapeKindRenders)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    // Starts from a shape's own font and changes just the name and size, so the other settings
    // stay as the program sets them.
    TkrFont font = shape->Font();
    font.Name = family;
    font.Size = 10;
    const struct
    {
        TkrShapeType type;
        TRect rect;
        QStringList text;
    } kinds[] = {
        {stRectangle, {20, 120, 180, 200}, {u"顧客マスタ"_s, u"A&B"_s}},
        {stRoundRect, {220, 120, 380, 200}, {u"受注"_s}},
        {stEllipse, {20, 240, 180, 320}, {u"出荷予定"_s, u"二行目"_s, u"三行目"_s}},
        {stText, {220, 240, 380, 320}, {u"メモ：日本語の説明"_s}},
    };
    // The two shapes from SetUp come first, so index 2 is the first one created below, the
    // rectangle, and mid(2) gives the four with Japanese text.
    QList<TkrShape *> shapes{shape, other};
    for (const auto &k : kinds) {
        auto *s = new TkrShape(view, root.MaxID());
        s->SetOrgRect(k.rect);
        s->SetShapeType(k.type);
        s->SetLines(k.text);
        shapes << s;
    }
    for (TkrShape *s : shapes)
        s->SetFont(font);
    TkrBrush fill;
    fill.Color = 0xE0FFFF;
    shapes[2]->SetBrush(fill);
    auto *line = new TkrShapeLine(view);
    // The path has a bend: right from (20, 360) to x = 200, down to y = 400, then right again to
    // (380, 400).
    line->Line().StoreGeometry(akLeft, akLeft, {{20, 360}, {200, 360}, {200, 400}, {380, 400}}, true);
    line->SetStartConnectStyle(lcArrow1);
    line->SetEndConnectStyle(lcArrow2);
    line->CalcRect();
    connector->SetEndConnectStyle(lcArrow2);
    connector->SetStartConnectStyle(lcArrow1);

    for (double zoom : {1.0, 0.5}) {
        view->SetZoom(float(zoom));
        QImage img(420, 440, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved and examined, as a
            // painter must be finished with its device first.
            QPainter p(&img);
            for (TkrDrawObject *o : view->Shapes())
                o->Draw(p);
        }
        // The expected places are given in unzoomed coordinates, so they are examined at zoom 1.0
        // alone. At 0.5 only the total amount of ink is checked.
        if (zoom == 1.0) {
            ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-diagram-shapes.png"_s));
            // Text inside each box and the arrow heads at both ends of the line.
            for (TkrShape *s : shapes.mid(2))
                EXPECT_GT(krtest::inkIn(img, ToQRectForTest(s->BoundsRect())).columns, 20);
            // This area surrounds the last point of the line, (380, 400), reaching from x = 370 to
            // 384 and from y = 390 to 409.
            EXPECT_GT(krtest::inkIn(img, QRect(370, 390, 15, 20)).pixels, 10);
        }
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 1000) << zoom;
    }
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"顧客マスタ"_s, ZoomFont(font, 1.0)));
}
