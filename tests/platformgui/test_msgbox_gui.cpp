/*
 * Checks the real Qt message boxes built from a TkrMsgRequest: texts, icons, buttons, answers and
 * the check boxes laid over the message label. Some tests build a box with krBuildMessageBox, show
 * it without blocking and measure its widgets. The others go through krShowMessageBox or MsgBox,
 * which return only once the box is answered, so the answering action has to be queued with
 * whenShown beforehand. The layout tests change the application font, which is shared by the whole
 * process, and put it back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "platformgui/msgbox_gui.h"
#include "support/cjkcheck.h"

namespace {

// Fills a request the way a check dialog needs it: the text comes from krMsgDlgCheckText, which is
// given the items as well as the question, and the same items go into the request. Text and items
// must come from one list, since the check boxes are placed over lines reserved in the text.
TkrMsgRequest checkRequest(int flags, const TkrCheckItems &items)
{
    TkrMsgRequest r;
    r.checkDialog = true;
    r.caption = QStringLiteral("Krerano");
    r.text = krMsgDlgCheckText(QStringLiteral("EXCELファイルを取り込みますか？"), items);
    r.flags = flags;
    r.style = krMsgDlgCheckStyle(flags);
    r.items = items;
    return r;
}

// Runs act on the modal box once it is shown. Showing processes pending
// events first, so the timer keeps looking until the box is there.
void whenShown(std::function<void(QMessageBox *)> act)
{
    // Owned by the application, so a timer whose box never appears is still freed with it.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Gives null both when no modal widget is active and when the active one is not a message
        // box; either way the next timeout looks again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before acting, so that a timeout arriving while act handles events cannot act on
        // the box twice. The timer is deleted later because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    // With an interval of 0 it fires whenever the event loop has nothing else pending, including
    // the loop the modal box runs itself.
    timer->start(0);
}

} // namespace

TEST(MsgBoxGui, BuiltBoxFollowsTheFlags)
{
    TkrMsgRequest r;
    r.caption = QStringLiteral("a.zev");
    // Mixes a lone CR, a CRLF and characters that rich text or mnemonics would swallow. Each kind
    // of line end must come out as one LF, and "<", "&" and ">" must stay as typed.
    r.text = QStringLiteral("行1\r行2\r\n行3 < &モデル名 >");
    r.flags = 0x124;
    r.style = krMsgBoxStyle(r.flags);
    std::unique_ptr<QMessageBox> box(krBuildMessageBox(r));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("a.zev"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), QStringLiteral("行1\n行2\n行3 < &モデル名 >"));
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(box->defaultButton(), nullptr);
    // The Windows-style answer is kept on the button as a property, so it is compared with IDNO
    // and not with a QMessageBox button value.
    EXPECT_EQ(box->defaultButton()->property("krAnswer").toInt(), IDNO);

    TkrMsgRequest w;
    w.flags = 0x34;
    w.style = krMsgDlgCheckStyle(w.flags);
    w.checkDialog = true;
    // This request has neither text nor items, so a check dialog with an empty list must still
    // build, with its icon and both buttons.
    std::unique_ptr<QMessageBox> warn(krBuildMessageBox(w));
    EXPECT_EQ(warn->icon(), QMessageBox::Warning);
    EXPECT_NE(warn->button(QMessageBox::Yes), nullptr);
    EXPECT_NE(warn->button(QMessageBox::No), nullptr);
}

TEST(MsgBoxGui, EnterAnswersTheDefaultNo)
{
    bool a = false;
    const TkrMsgRequest r =
        checkRequest(0x124, {{QStringLiteral("正常終了したEXCELファイルをリストから削除する"), &a}});
    // Queued before the call below, which blocks until the box is answered. The key goes to the
    // box itself, not to a button, so it is the box's default button that has to react.
    whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(krShowMessageBox(r), IDNO);
}

TEST(MsgBoxGui, CheckedStateIsStoredWhateverTheAnswer)
{
    bool del = false, stop = true;
    // Each item carries a pointer to the caller's bool. It gives the check box its first state and
    // receives the final one, so the bools must outlive the box; one starts false and the other
    // true to tell the two directions apart.
    const TkrCheckItems items = {{QStringLiteral("正常終了したEXCELファイルをリストから削除する"), &del},
                                 {QStringLiteral("エラーが発生した時点で処理を中断する"), &stop}};
    const TkrMsgRequest r = checkRequest(0x24, items);
    whenShown([](QMessageBox *box) {
        auto *c0 = box->findChild<QCheckBox *>(QStringLiteral("Check0"));
        auto *c1 = box->findChild<QCheckBox *>(QStringLiteral("Check1"));
        // The boxes are found by object name, "Check" plus the item's index, so these names are
        // part of what the test relies on.
        ASSERT_TRUE(c0 && c1);
        EXPECT_FALSE(c0->isChecked());
        EXPECT_TRUE(c1->isChecked());
        // Both sit inside the message label, in item order, the last 2 px above its bottom.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_LT(c0->y(), c1->y());
        EXPECT_GE(c0->y(), label->y());
        // For example, a label at y 10 with height 80 ends at 90, so a check box 20 high must
        // stand at y 68: 68 + 20 + 2 = 90.
        EXPECT_EQ(c1->y() + c1->height() + 2, label->y() + label->height());
        c0->setChecked(true);
        c1->setChecked(false);
        // Answered with No on purpose: the changed states must reach the bools even when the
        // question is declined.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(krShowMessageBox(r), IDNO);
    EXPECT_TRUE(del);
    EXPECT_FALSE(stop);
}

// The check boxes stand over blank lines of the question, which are as wide
// as the spaces of the font: a Japanese desktop's font has narrow spaces, and
// under a short question the captions ran past the box's right edge.
TEST(MsgBoxGui, CheckBoxCaptionsFitInTheBoxUnderAShortQuestion)
{
    const QString cjk = krtest::registerNotoSansCjk();
    ASSERT_FALSE(cjk.isEmpty());
    const QFont before = QApplication::font();
    // A guard and not a last statement, because a failing ASSERT returns from the test early and
    // would leave the changed font to the tests that follow.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    // Only give the items somewhere to point; their values are not checked here.
    bool a = false, b = false;
    struct Case
    {
        QString question;
        TkrCheckItems items;
    };
    const Case cases[] = {
        {QStringLiteral("スクリプトを取り込みますか？"),
         {{QStringLiteral("正常終了したスクリプトをリストから削除する"), &a},
          {QStringLiteral("エラーが発生した時点で処理を中断する"), &b}}},
        {QStringLiteral("EXCELファイルを取り込みますか？"),
         {{QStringLiteral("正常終了したEXCELファイルをリストから削除する"), &a},
          {QStringLiteral("エラーが発生した時点で処理を中断する"), &b}}},
        {QStringLiteral("選択中のオブジェクトを削除しますか？"), {{QStringLiteral("全てのモデルから削除する"), &a}}},
        {QStringLiteral("データベース同期を行います。よろしいですか？"),
         {{QStringLiteral("実行するSQL文を確認する"), &a}}},
        {QStringLiteral("はい"), {{QStringLiteral("実行するSQL文を確認する"), &a}}},
    };
    // Runs the cases once with the font found at the start and once with the CJK font at 9 points,
    // since the width of a blank differs between fonts.
    for (const QFont &font : {before, QFont(cjk, 9)}) {
        // Set before the box is built, so that both the reserved blank lines and the widgets are
        // measured with this font.
        QApplication::setFont(font);
        for (const Case &c : cases) {
            TkrMsgRequest r;
            r.checkDialog = true;
            r.caption = QStringLiteral("Krerano");
            r.text = krMsgDlgCheckText(c.question, c.items);
            r.flags = MB_YESNO | MB_ICONQUESTION;
            r.style = krMsgDlgCheckStyle(r.flags);
            r.items = c.items;
            std::unique_ptr<QMessageBox> box(krBuildMessageBox(r));
            box->show();
            // Lets the pending show and layout events run; positions and sizes read before that
            // would not be final.
            QApplication::processEvents();
            const QRect inside = box->layout()->contentsRect();
            const QList<QCheckBox *> checks = box->findChildren<QCheckBox *>();
            ASSERT_EQ(checks.size(), c.items.size());
            for (const QCheckBox *check : checks) {
                // What the caption needs, from where it starts, within the box's margins.
                const int needs = check->x() + check->sizeHint().width();
                // QRect::right() is left + width - 1, hence the + 1. With contents from 10 and 300
                // wide, right() is 309 and the contents end at 310; a check box at x 30 whose hint
                // is 280 wide needs exactly 310 and passes.
                EXPECT_LE(needs, inside.right() + 1)
                    << qPrintable(font.family()) << ": " << qPrintable(check->text()) << " needs up to " << needs
                    << " px in a box whose contents end at " << inside.right() + 1;
                // The check above uses the wanted width, so a check box squeezed narrower than its
                // caption would pass it; this one catches that.
                EXPECT_GE(check->width(), check->sizeHint().width()) << qPrintable(check->text());
            }
        }
    }
}

TEST(MsgBoxGui, InstalledHandlerShowsMsgBox)
{
    // Setting a handler returns the one before it, which is needed for the restore at the end. The
    // null in between makes sure that the handler used below comes from the install call.
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler(nullptr);
    krInstallGuiMsgBoxHandler();
    whenShown([](QMessageBox *box) {
        EXPECT_EQ(box->text(), QStringLiteral("保存しますか？"));
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MsgBox(QStringLiteral("保存しますか？"), MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    // Escape closes a box with Cancel as Cancel.
    whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(MsgBox(QStringLiteral("x"), MB_OKCANCEL), IDCANCEL);
    // The handler is global to the process, so the earlier one has to come back for other tests.
    krSetMsgBoxHandler(previous);
}

// A long question, with or without check boxes, shows every character: each
// of its lines fits the label's width, the label is as tall as all of them,
// and the check boxes stand below the last line of the question.
TEST(MsgBoxGui, LongQuestionsShowWhole)
{
    const QString cjk = krtest::registerNotoSansCjk();
    ASSERT_FALSE(cjk.isEmpty());
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    bool a = true, b = true;
    struct Case
    {
        QString question;
        TkrCheckItems items;
    };
    const QString recreate =
        QStringLiteral("EXCELファイルを取り込みますか？\r\n\r\n既存のエンティティはブックの内容で作り直します。"
                       "ブックにないサブタイプ、インデックス一覧にないインデックスと主キー名、チェック制約、トリガー、"
                       "前SQL・後SQL、見積りの件数、データ移行の移行元テーブル名は削除されます。リレーションシップは"
                       "キー列のないものと、キー列が残るものを付け直します。削除したものはログに記録します。");
    const Case cases[] = {
        {recreate,
         {{QStringLiteral("正常終了したEXCELファイルをリストから削除する"), &a},
          {QStringLiteral("エラーが発生した時点で処理を中断する"), &b}}},
        {QStringLiteral("データベースが変更されました。\r\nモデルの全てのデータ型、日付型デフォルト関数を自動変換しますか？"),
         {{QStringLiteral("データ型を変更"), &a}, {QStringLiteral("日付型デフォルト関数を変更"), &b}}},
        {recreate, {}},
        {QStringLiteral("A long message without Japanese that goes on and on past any width a message box has, "
                        "so that it must be broken at its blanks into several lines to be read whole."),
         {}},
    };
    for (const QFont &font : {before, QFont(cjk, 9)}) {
        QApplication::setFont(font);
        for (const Case &c : cases) {
            TkrMsgRequest r;
            // Cases without items take the plain message box path, with its own text and style
            // functions, so both ways of building a box are covered by the same measurements.
            r.checkDialog = !c.items.isEmpty();
            r.caption = QStringLiteral("Krerano");
            r.text = r.checkDialog ? krMsgDlgCheckText(c.question, c.items) : c.question;
            r.flags = MB_YESNO | MB_ICONQUESTION;
            r.style = r.checkDialog ? krMsgDlgCheckStyle(r.flags) : krMsgBoxStyle(r.flags);
            r.items = c.items;
            std::unique_ptr<QMessageBox> box(krBuildMessageBox(r));
            box->show();
            QApplication::processEvents();
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            // Every character of the question is in the label's text.
            QString shown = label->text(), asked = c.question;
            // Line breaks and blanks are dropped on both sides, because wrapping adds breaks and
            // the check dialog adds blank lines. What remains must begin with the question;
            // startsWith tolerates text after it.
            shown.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
            asked.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
            EXPECT_TRUE(shown.startsWith(asked)) << qPrintable(label->text());
            const QFontMetrics fm(label->font());
            const QRect inside = label->contentsRect();
            // The breaks are expected to be in the text already, so each piece between two LFs is
            // measured as one unwrapped line.
            const QStringList lines = label->text().split(QLatin1Char('\n'));
            for (const QString &line : lines)
                if (!line.trimmed().isEmpty())
                    EXPECT_LE(fm.horizontalAdvance(line), inside.width())
                        << qPrintable(font.family()) << ": " << qPrintable(line);
            // As tall as the label itself says its text needs at its width.
            auto needs = [&](const QString &text) {
                // A separate label with the same font, wrapping and plain text format measures any
                // text without disturbing the shown one. With wrapping the height depends on the
                // width, so it is asked for at the real label's width; otherwise the size hint is
                // enough.
                QLabel probe;
                probe.setFont(label->font());
                probe.setTextFormat(Qt::PlainText);
                probe.setWordWrap(label->wordWrap());
                probe.setText(text);
                return label->wordWrap() ? probe.heightForWidth(label->width()) : probe.sizeHint().height();
            };
            const int whole = needs(label->text());
            EXPECT_LE(whole, label->height()) << qPrintable(font.family()) << ": " << qPrintable(c.question);
            const QList<QCheckBox *> checks = box->findChildren<QCheckBox *>();
            if (checks.isEmpty())
                continue;
            // The question's own lines end above the first check box.
            const QString question = label->text().left(label->text().indexOf(QStringLiteral("\n\n  ")));
            // Taken as centred vertically: with a label 120 high and text needing 100, the text
            // starts 10 px below the label's top. The max keeps the start at the label's top if
            // the text needs more than there is.
            const int top = label->y() + std::max(0, (label->height() - whole) / 2);
            int first = INT_MAX;
            // Takes the topmost one by position, so the order in which findChildren returns them
            // does not matter.
            for (const QCheckBox *check : checks)
                first = std::min(first, check->y());
            EXPECT_LE(top + needs(question), first) << qPrintable(font.family()) << ": " << qPrintable(c.question);
        }
    }
}
