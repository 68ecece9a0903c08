/*
 * Checks what the application object does with exceptions that leave an event handler. Thrower
 * raises from its User event whatever the test has put into it, and MsgBoxRecorder collects the
 * boxes that result. Events arrive directly in one test and through a running event loop in the
 * other.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>

#include "platform/abort.h"
#include "platform/msgbox.h"
#include "platformgui/krapplication.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

#include <stdexcept>

namespace {

// Throws from its event handler what the test asks for.
class Thrower : public QObject
{
public:
    std::function<void()> raise;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            // Counted before raising, because a throw skips everything after it.
            ++handled;
            raise();
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(KrApplication, AbortIsSilentOtherErrorsAreShown)
{
    krtest::MsgBoxRecorder recorder;
    Thrower target;
    const std::function<void()> raises[] = {
        [] { Abort(); },
        [] { throw EkrError(krInternalErrorText()); },
        [] { throw std::runtime_error("disk full"); },
    };
    for (const auto &raise : raises) {
        target.raise = raise;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&target, &e);
    }
    // Three events were handled but only two boxes seen: the missing one belongs to Abort().
    EXPECT_EQ(target.handled, 3);
    ASSERT_EQ(recorder.seen.size(), 2);
    EXPECT_EQ(recorder.seen[0].text, QStringLiteral("内部エラーが発生しました。"));
    EXPECT_EQ(recorder.seen[0].flags, MB_ICONERROR);
    EXPECT_EQ(recorder.seen[1].text, QStringLiteral("disk full"));
}

TEST(KrApplication, PostedEventsKeepTheLoopRunning)
{
    krtest::MsgBoxRecorder recorder;
    Thrower target;
    target.raise = [] { Abort(); };
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // Asked for after both posts, so both events are delivered before the loop quits; a loop ended
    // by the first throw would leave handled at 1.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(target.handled, 2);
    EXPECT_TRUE(recorder.seen.isEmpty());
}

// Own main: the application object under test is the program's own.
int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    TkrApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
