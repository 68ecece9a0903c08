// The Escape watch of a long run: it holds the input of the windows while
// the run goes on, and a box the run shows in the middle still takes its
// answer, by key and by mouse, without the answer counting as a stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "controls/escapewatch.h"
#include "platform/msgbox.h"
#include "support/realmsgbox.h"

using namespace Qt::StringLiterals;

namespace {

using Answer = krtest::RealMsgBoxes::Answer;

struct BoxCase
{
    const char *name;
    Answer answer;
    int flags;
    int expected;
    QMessageBox::Icon icon;
};

class EscapeWatchBox : public ::testing::TestWithParam<BoxCase>
{
};

// The run's window is modal itself, as the generator and the migration are.
TEST_P(EscapeWatchBox, ABoxShownDuringTheRunTakesItsAnswer)
{
    const BoxCase c = GetParam();
    QDialog run;
    auto *edit = new QLineEdit(&run);
    auto *layout = new QVBoxLayout(&run);
    layout->addWidget(edit);
    run.setModal(true);
    run.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run));
    krtest::RealMsgBoxes boxes(c.answer);

    TkrEscapeWatch watch;
    TkrEscapeWatchScope scope(watch);
    EXPECT_FALSE(watch.StopRequested());
    const int answer = MsgBox(u"エラーが発生しました。"_s, c.flags);

    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_FALSE(boxes.seen.first().frozen) << "the box took no input under the watch";
    EXPECT_EQ(boxes.seen.first().icon, c.icon);
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(watch.Watching());
    EXPECT_FALSE(watch.StopRequested()) << "answering the box is no stop of the run";

    // After the box the run's window waits again, and Escape stops the run.
    QTest::keyClicks(edit, u"x"_s);
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(watch.StopRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EscapeWatchBox,
    ::testing::Values(
        BoxCase{"ReturnOnAStopBox", Answer::ReturnKey, MB_OK | MB_ICONSTOP, IDOK, QMessageBox::Critical},
        BoxCase{"EscapeOnAnOkBox", Answer::EscapeKey, MB_OK | MB_ICONEXCLAMATION, IDOK, QMessageBox::Warning},
        BoxCase{"ClickOnAQuestion", Answer::ClickFirstButton, MB_YESNO | MB_ICONQUESTION, IDYES,
                QMessageBox::Question},
        BoxCase{"EscapeOnAQuestionWithCancel", Answer::EscapeKey, MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL,
                QMessageBox::Question}),
    [](const ::testing::TestParamInfo<BoxCase> &i) { return std::string(i.param.name); });

// Without a box, the input of every window waits until the run ends.
TEST(EscapeWatch, HoldsInputUntilTheRunEnds)
{
    QWidget w;
    auto *button = new QPushButton(u"実行"_s, &w);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        TkrEscapeWatch watch;
        TkrEscapeWatchScope scope(watch);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(watch.StopRequested());
    }
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace
