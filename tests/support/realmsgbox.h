#pragma once
// The program's real message boxes, answered by key presses and clicks that
// go through the application as a user's do (so an event filter of a run
// meets them). Each box is recorded with its text and icon; a box that does
// not close on its answer is recorded as frozen and closed by the test, so a
// test fails instead of hanging.

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/msgbox.h"
#include "platformgui/msgbox_gui.h"

namespace krtest {

class RealMsgBoxes
{
public:
    struct Seen
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool frozen = false; // the answer did not close it
    };
    enum class Answer { ReturnKey, EscapeKey, ClickFirstButton };

    explicit RealMsgBoxes(Answer answer = Answer::ReturnKey)
        : FAnswer(answer)
    {
        FPrevious = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            if (FScripted.contains(r.text))
                return FScripted.value(r.text);
            return krShowMessageBox(r);
        });
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
        FTimer.start();
    }
    ~RealMsgBoxes() { krSetMsgBoxHandler(FPrevious); }
    RealMsgBoxes(const RealMsgBoxes &) = delete;
    RealMsgBoxes &operator=(const RealMsgBoxes &) = delete;

    // A question answered without showing a box.
    void Script(const QString &text, int answer) { FScripted.insert(text, answer); }

    QList<Seen> seen;

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == FLast.data() || !box->isVisible())
            return;
        FLast = box;
        Seen s{box->text(), box->icon(), false};
        QPointer<QMessageBox> alive(box);
        switch (FAnswer) {
        case Answer::ReturnKey:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::EscapeKey:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::ClickFirstButton: {
            const QList<QAbstractButton *> buttons = box->buttons();
            if (!buttons.isEmpty())
                QTest::mouseClick(buttons.first(), Qt::LeftButton);
            break;
        }
        }
        if (alive && alive->isVisible()) {
            s.frozen = true;
            alive->done(0); // not input: the test's way out of a box that takes none
        }
        seen << s;
    }

    Answer FAnswer;
    TkrMsgBoxHandler FPrevious;
    QHash<QString, int> FScripted;
    QPointer<QMessageBox> FLast;
    QTimer FTimer;
};

} // namespace krtest
