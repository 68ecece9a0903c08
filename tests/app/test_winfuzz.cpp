// A seeded random walk through the windows: fixture models opened in the main
// window, editors and lists opened from the tree, the canvas and each other,
// rows typed, objects registered, deleted, renamed, undone, pages and models
// switched, windows closed. After every step the tree, the boxes and the
// model must agree and the model must save and read back to the same bytes.
//
// KR_WINFUZZ_SEED replays a seed ("random" draws one from the clock; unset,
// the suite walks the same fixed seed every run), KR_WINFUZZ_SECONDS sets the wall-clock
// budget (default 60), KR_WINFUZZ_STEPS stops after that many steps. The
// choices depend on the seed and what the windows show, never on timing: a
// failing seed walks the same steps again.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QHashSeed>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <memory>
#include <random>
#include <typeinfo>

#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "apptestutil.h"
#include "treecheck.h"
#include "common/kroption.h"
#include "controls/krgrid.h"
#include "diagram/connectline.h"
#include "dictrules/defaulttables.h"
#include "diagram/entitybox.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/msgbox.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer. In builds without it neither the
// sanitizer header nor the two callback calls in SetUp and TearDown are compiled.
#define KR_WINFUZZ_DEATH_CALLBACK 1
#endif

using namespace Qt::StringLiterals;

namespace {

// The walk's log, also written out when a sanitizer ends the process.
QStringList *gWalkLog = nullptr;
// A copy of the fixture's seed at namespace scope, because the death callback gets no arguments
// and so cannot reach the fixture object.
quint64 gWalkSeed = 0;

// Takes no arguments so that it can serve as the sanitizer's death callback; Fail and the watchdog
// call it as well. It therefore works from the two globals alone.
void PrintWalk()
{
    // The pointer is set only between SetUp and TearDown, so a process that dies outside a walk
    // prints nothing.
    if (!gWalkLog)
        return;
    std::fprintf(stderr, "\nwindow walk: seed %llu, %lld steps (replay: KR_WINFUZZ_SEED=%llu)\n",
                 static_cast<unsigned long long>(gWalkSeed), static_cast<long long>(gWalkLog->size()),
                 static_cast<unsigned long long>(gWalkSeed));
    // The last steps are the ones that matter; the full walk replays from the seed.
    const qsizetype from = std::max<qsizetype>(0, gWalkLog->size() - 80);
    // With 200 log entries this prints the entries at indexes 120 to 199; with 80 or fewer it
    // prints them all.
    for (qsizetype i = from; i < gWalkLog->size(); ++i)
        std::fprintf(stderr, "  %s\n", gWalkLog->at(i).toLocal8Bit().constData());
    // The watchdog calls std::_Exit right after this, which need not flush stdio buffers.
    std::fflush(stderr);
}

// The order of the first two matters: the test opens exactly those before the random steps begin.
// MainStep later draws from the whole list, so changing its length changes what a given seed does.
const QStringList kFixtures{u"sales.zev"_s, u"diagram_pages.zev"_s, u"definitions.zev"_s, u"sqlserver.zev"_s,
                            u"storage_oracle.zev"_s, u"db2.zev"_s};

// Commands that leave the program (help pages, printing, files of the
// user's choosing, tools of their own) are not part of the walk.
bool Denied(const QString &name, const QString &text)
{
    // Compared as prefixes, so actPrint also shuts out any longer action name that begins with it.
    static const QStringList names{u"btnHelp"_s, u"actHelp"_s, u"actDataGen"_s, u"actExport"_s, u"actImport"_s,
                                   u"actPrint"_s, u"btnPrint"_s, u"btnReport"_s};
    // Looked for anywhere in the caption, which also catches captions with a mnemonic, dots or
    // further words around them.
    static const QStringList texts{u"ヘルプ"_s, u"印刷"_s, u"書出"_s, u"読込"_s, u"参照"_s, u"レポート"_s,
                                   u"データ生成"_s, u"Excel"_s, u"接続"_s, u"実行"_s, u"ファイル"_s};
    for (const QString &n : names)
        if (name.startsWith(n))
            return true;
    for (const QString &t : texts)
        if (text.contains(t))
            return true;
    return false;
}

// The walk nests: the test body calls MainStep, whose actions run inside Watched; a modal window
// they open is handed to WalkDialog, and its DialogStep and CloseStep call Watched again for the
// next level. The generator, the log, the stack of modal windows and the stopping flag are shared
// by all levels.
class WindowWalk : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Fixes the iteration order of QHash and QSet from run to run. It comes before the base
        // class builds the main window, so that the containers made there follow it too; otherwise
        // one seed could meet the same objects in another order.
        QHashSeed::setDeterministicGlobalSeed();
        MainWindowFixture::SetUp();
        // The walk can switch this global option in the option window, so it is set to a known
        // start here and put back in TearDown.
        gOption.ShowAttr = false;
        // A failed assertion leaves SetUp here, before the watchdog thread exists; TearDown has to
        // cope with that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        bool ok = false;
        const QString asked = qEnvironmentVariable("KR_WINFUZZ_SEED");
        const quint64 given = asked.toULongLong(&ok);
        // Any number is taken as given, zero included. Text that is no number falls back to the
        // fixed seed unless it is exactly "random".
        seed = ok ? given : asked == u"random" ? quint64(QDateTime::currentMSecsSinceEpoch()) : 20261213;
        rng.seed(seed);
        const int seconds = qEnvironmentVariableIntValue("KR_WINFUZZ_SECONDS", &ok);
        // A setting of 5 gives 5000 ms; unset, unreadable, zero or negative gives 60000. The
        // product is widened first so that a large number of seconds does not overflow an int.
        budgetMs = ok && seconds > 0 ? qint64(seconds) * 1000 : 60000;
        const int steps = qEnvironmentVariableIntValue("KR_WINFUZZ_STEPS", &ok);
        // -1 stands for no limit, since TimeUp looks at the limit only when it is above zero.
        stepLimit = ok && steps > 0 ? steps : -1;
        gWalkSeed = seed;
        // Points into this fixture, so TearDown must clear it before the object goes away.
        gWalkLog = &log;
#ifdef KR_WINFUZZ_DEATH_CALLBACK
        __sanitizer_set_death_callback(PrintWalk);
#endif
        std::fprintf(stderr, "window walk: seed %llu, %lld s\n", static_cast<unsigned long long>(seed),
                     static_cast<long long>(budgetMs / 1000));
        // The handler captures this fixture. What the call returns is kept and handed back in
        // TearDown, so that no message box can reach the fixture after its end.
        answerer = krSetMsgBoxHandler([this](const TkrMsgRequest &r) { return Answer(r); });
        // A step that never returns (a loop no modal window shows) still ends
        // the run with the seed, before the suite's timeout does.
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(watchdogMutex);
            // wait_for gives back the predicate's value, so the branch is entered only if time ran
            // out with finished still false; a spurious wake-up just waits on. With the default
            // budget that is 60000 + 120000 ms, counted from SetUp and not from the start of the
            // clock.
            if (!watchdogDone.wait_for(lock, std::chrono::milliseconds(budgetMs + 120000), [this] { return finished; })) {
                std::fprintf(stderr, "window walk: no progress; seed %llu, step %lld\n",
                             static_cast<unsigned long long>(seed), static_cast<long long>(log.size()));
                // The GUI thread waits in an event loop: its log stands still.
                PrintWalk();
                // Ends the process at once without unwinding or destructors, because the stuck GUI
                // thread could not take part in an orderly exit. The non-zero code makes the run
                // count as failed.
                std::_Exit(3);
            }
        });
    }
    void TearDown() override
    {
        {
            // Set under the mutex, so the change cannot fall between the watchdog's test of the
            // flag and its going to sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(watchdogMutex);
            finished = true;
        }
        watchdogDone.notify_all();
        // The thread reads the log and the seed, which are members, so it must have ended before
        // the fixture is destroyed. It is not joinable when SetUp returned early, and a
        // std::thread destroyed while joinable would terminate the program.
        if (watchdog.joinable())
            watchdog.join();
#ifdef KR_WINFUZZ_DEATH_CALLBACK
        __sanitizer_set_death_callback(nullptr);
#endif
        krSetMsgBoxHandler(answerer);
        // Cleared before the base class takes the windows down: from here on PrintWalk has nothing
        // to print.
        gWalkLog = nullptr;
        MainWindowFixture::TearDown();
        gOption.ShowAttr = false;
    }

    // --- The dice ---
    int Rand(int n) { return n <= 1 ? 0 : int(rng() % quint64(n)); }
    // Rand(100) gives 0 to 99, so Chance(35) is true for 0 to 34. It takes one draw whichever way
    // it falls.
    bool Chance(int percent) { return Rand(100) < percent; }
    // The list must not be empty: Rand(0) answers 0 and at(0) would be out of range. A list of one
    // takes no draw from the generator, because Rand returns early for n <= 1.
    template <class T> T Pick(const QList<T> &list) { return list.at(Rand(int(list.size()))); }

    // Ends the walk after a failure, after the time budget or at the step limit. The limit is
    // compared with the number of log lines, and Answer adds lines too. The clock must have been
    // started, which the test body does first.
    bool TimeUp() const
    {
        return stopping || clock.elapsed() > budgetMs || (stepLimit > 0 && log.size() >= stepLimit);
    }
    void Step(const QString &what)
    {
        // The innermost modal window names the level. The stack holds QPointers, so a window
        // already deleted reads as null and is logged as gone instead of being touched.
        const QString level = modal.isEmpty() ? u"main"_s
                              : modal.last() ? QString::fromLatin1(modal.last()->metaObject()->className())
                                             : u"(gone)"_s;
        // Gives lines like "12 [main] menu actOption". Box answers are unnumbered but take a place
        // in the log: if step 7 raises one box, the next step is number 9.
        log << QString::number(log.size() + 1) + u" ["_s + level + u"] "_s + what;
    }
    void Fail(const QString &what)
    {
        // The first failure is the one reported. Later checks would mostly show its consequences,
        // so they add nothing once the walk is stopping.
        if (stopping)
            return;
        // Set before anything else is done: it makes TimeUp true, turns CheckAll into a no-op and
        // makes Answer choose the quiet button, so open windows at all levels wind down.
        stopping = true;
        failure = what;
        ADD_FAILURE() << what.toStdString();
        PrintWalk();
    }

    // Message boxes: any of their buttons; while winding down, the answer
    // that leaves things as they are.
    int Answer(const TkrMsgRequest &r)
    {
        // A request that names no buttons counts as having OK alone, because both Pick and first()
        // need a non-empty list.
        QList<int> buttons = r.style.buttons;
        if (buttons.isEmpty())
            buttons = {IDOK};
        int answer;
        if (stopping || clock.elapsed() > budgetMs) {
            // No before Cancel before the first button. This also applies when the time budget has
            // run out without a failure.
            answer = buttons.contains(IDNO) ? IDNO : buttons.contains(IDCANCEL) ? IDCANCEL : buttons.first();
        } else {
            answer = Pick(buttons);
        }
        // simplified() folds line breaks and runs of spaces, so a box stays on one log line; long
        // text is cut to 60 characters and an ellipsis.
        QString text = r.text.simplified();
        if (text.size() > 60)
            text = text.left(60) + u'…';
        log << u"    box \""_s + text + u"\" -> "_s + QString::number(answer);
        return answer;
    }

    // Runs an action; a modal window it opens is walked and closed by the
    // watcher (a timer per level: a timer does not fire again inside its own slot).
    void Watched(const std::function<void()> &action)
    {
        // The timer can fire only while the action runs an event loop, which is what a modal
        // window's exec does. An action that returns straight away is never interrupted.
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            // An open menu or drop-down list holds the input, so it is closed first and the modal
            // window is looked at on a later tick.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            QWidget *d = QApplication::activeModalWidget();
            // While WalkDialog works on a window, the Watched calls inside it have timers that see
            // the same window as the active one. The stack check keeps them from starting a second
            // walk of it.
            if (!d || modal.contains(d))
                return;
            modal << d;
            // Runs in the timer's slot, inside the event loop of the window itself. The action
            // that opened the window returns only after this walk has closed it.
            WalkDialog(d);
            modal.removeAll(d);
        });
        watcher.start();
        action();
        watcher.stop();
    }

    // --- The checks ---
    void CheckAll()
    {
        if (stopping)
            return;
        // For each window the tree goes first, so that the box check and the save look at the
        // model after the Tell in CheckTree. The loop ends at the first window with a failure.
        for (TfrmERD *w : main->ModelWindows()) {
            CheckTree(w);
            CheckBoxes(w);
            CheckSaveReload(w);
            if (stopping)
                return;
        }
    }

    // The tree the window kept up step by step is the tree a fresh build makes.
    void CheckTree(TfrmERD *w)
    {
        // What the model gathered reaches the tree as soon as the program is
        // back in an event loop, which a step inside a window's loop is not yet.
        // (Tell sends nothing while a batch is open.)
        w->Model()->Instance()->Tell();
        // An empty text means the trees agree; otherwise the text is used as the failure message.
        const QString diff = krtest::TreeDiff(w);
        if (!diff.isEmpty())
            Fail(diff);
    }

    // Every box shows a live object of the model and is among that object's
    // figures; every figure of an object is a box of a page; links join the
    // boxes of their ends.
    void CheckBoxes(TfrmERD *w)
    {
        TkrModel *doc = w->Model();
        TkrModelInstance *root = doc->Instance();
        // Holds addresses of live objects. A box's object is looked up here before anything is
        // read through its pointer, so a pointer to a deleted object is reported and not followed.
        QSet<const TkrModelObject *> objects;
        QSet<const void *> figures;
        for (TkrEntityInstance *e : root->Entities())
            objects << e;
        for (TkrViewInstance *v : root->Views())
            objects << v;
        for (TkrRelationInstance *r : root->Relations())
            objects << r;
        for (TkrSubTypeInstance *s : root->SubTypes())
            objects << s;
        auto fail = [&](const QString &what) {
            Fail(w->CaptionText() + u": "_s + what);
        };
        for (int p = 0; p < doc->ModelViewCount(); ++p) {
            TkrModelView *page = doc->ModelView(p);
            for (TkrRectObject *f : page->RItems()) {
                // Stored as the address of the TkrDrawObjectIntf part. With several base classes
                // that address can differ from the one of the rectangle object, and the set
                // compares plain void pointers with the TkrDrawObjectIntf pointers that
                // DrawObjects gives.
                figures << static_cast<TkrDrawObjectIntf *>(f);
                TkrModelObject *o = nullptr;
                QString name;
                if (auto *e = dynamic_cast<TkrEntity *>(f))
                    o = e->Instance();
                else if (auto *v = dynamic_cast<TkrView *>(f))
                    o = v->Instance();
                else if (auto *s = dynamic_cast<TkrSubType *>(f))
                    o = s->Instance();
                else
                    continue;
                // Must stay ahead of the next test, which reads through o.
                if (!objects.contains(o))
                    return fail(u"a box on %1 shows an object the model no longer has"_s.arg(page->Caption()));
                // The reverse link: the object has to know this box, not just the box its object.
                if (!o->DrawObjects().contains(static_cast<TkrDrawObjectIntf *>(f)))
                    return fail(u"a box on %1 is not among its object's figures"_s.arg(page->Caption()));
            }
            for (TkrLineObject *l : page->LItems()) {
                figures << static_cast<TkrDrawObjectIntf *>(l);
                auto *line = dynamic_cast<TkrRelation *>(l);
                if (!line)
                    continue;
                TkrRelationInstance *r = line->Instance();
                // As with the boxes, the address is looked up before ParentEntity or ChildEntity
                // is called on it.
                if (!objects.contains(static_cast<const TkrModelObject *>(r)))
                    return fail(u"a line on %1 shows a relationship the model no longer has"_s.arg(page->Caption()));
                auto *from = dynamic_cast<TkrEntity *>(l->ParentItem());
                auto *to = dynamic_cast<TkrEntity *>(l->ChildItem());
                // An end that is no entity box comes out of the cast as null and fails as well.
                // Both boxes must also lie on this very page: a line whose parent box belongs to
                // another page fails even if it shows the right entity.
                if (!from || !to || from->Instance() != r->ParentEntity() || to->Instance() != r->ChildEntity() ||
                    !page->RItems().contains(from) || !page->RItems().contains(to))
                    return fail(u"the line of %1 on %2 does not join its entities' boxes"_s.arg(
                        r->PhysicalName(), page->Caption()));
            }
        }
        // Needs the figures of all pages, because one object may be drawn on several; that is why
        // it runs after the page loop.
        auto checkFigures = [&](const TkrModelObject *o) {
            for (TkrDrawObjectIntf *f : o->DrawObjects())
                if (!figures.contains(f)) {
                    fail(u"an object (ID %1) keeps a figure no page has"_s.arg(o->ID()));
                    return false;
                }
            return true;
        };
        for (TkrEntityInstance *e : root->Entities())
            if (!checkFigures(e))
                return;
        for (TkrViewInstance *v : root->Views())
            if (!checkFigures(v))
                return;
        for (TkrRelationInstance *r : root->Relations())
            if (!checkFigures(r))
                return;
    }

    // The model's bytes read back into a fresh document give the same bytes.
    void CheckSaveReload(TfrmERD *w)
    {
        const QByteArray bytes = w->Model()->DocumentBytes();
        const QString path = dir.path() + u"/walk-reload.zev"_s;
        {
            // The inner block closes the file before LoadFromFile opens the same path; without it
            // the last buffered bytes might not be on disk yet. Each check truncates and reuses
            // this one file.
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                return Fail(u"could not write "_s + path);
        }
        // Declared outside the try block, so the result outlives the reread document.
        QByteArray again;
        QStringList warnings;
        try {
            // As the main window opens a file: the built-in tables first.
            TkrModel reread;
            FillDefaultTables(*reread.Instance());
            reread.LoadFromFile(path);
            warnings = reread.LoadWarnings();
            again = reread.DocumentBytes();
        } catch (const std::exception &e) {
            return Fail(w->CaptionText() + u": the saved model does not load: "_s + QString::fromUtf8(e.what()));
        }
        // A warning fails the check even where the bytes would agree.
        if (!warnings.isEmpty())
            return Fail(w->CaptionText() + u": reading the saved model warns: "_s + warnings.join(u" | "_s));
        if (again == bytes)
            return;
        const QList<QByteArray> a = bytes.split('\n'), b = again.split('\n');
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        Fail(u"%1: saved and reloaded bytes differ at line %2:\n  saved:    %3\n  reloaded: %4"_s.arg(
            w->CaptionText(), QString::number(i + 1), QString::fromUtf8(i < a.size() ? a[i] : "(end)"),
            QString::fromUtf8(i < b.size() ? b[i] : "(end)")));
    }

    // --- Inside a modal window ---
    static bool Shown(QWidget *w, QWidget *d) { return w->isVisibleTo(d) && w->isVisible() && w->isEnabled(); }

    // Looks at the parents between w and the window, not at w itself, so a grid does not count as
    // inside a grid. Cell editors, a combo box's list and a spin box's edit line are thereby left
    // to the widget that owns them.
    static bool InsideGrid(QWidget *w, QWidget *d)
    {
        for (QWidget *p = w->parentWidget(); p && p != d; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p) ||
                qobject_cast<QAbstractSpinBox *>(p))
                return true;
        return false;
    }

    // Each caller has its own branch for empty text: the grid types a space, the line edit presses
    // Delete and the rename on the canvas types Z.
    QString TextPick()
    {
        static const QStringList pool{u"顧客"_s, u"注文"_s, u"ID"_s, u"CODE"_s, u"名称"_s, u"金額"_s, u"X"_s,
                                      u""_s, u"NUMBER"_s, u"VARCHAR(10)"_s, u"10"_s, u"A B"_s};
        QString t = Pick(pool);
        // Three times in ten a number from 0 to 99 is appended, which makes "ID42" out of "ID".
        // Values thus sometimes repeat and sometimes are new.
        if (Chance(30))
            t += QString::number(Rand(100));
        return t;
    }

    // The whole text arrives as one committed input method event, as from a Japanese input method,
    // so no key codes are needed for it. sendEvent delivers before it returns, which is why the
    // event can live on the stack.
    static void TypeInto(QWidget *to, const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(to, &e);
    }

    void WalkDialog(QWidget *d)
    {
        // A step may close and delete the window, so p is asked before the raw pointers d and
        // dialog are used again. The class name is copied now for the log lines written later.
        QPointer<QWidget> p(d);
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        Step(u"opened "_s + cls + u" \""_s + d->windowTitle() + u'"');
        // The standard choosers and windows that are no QDialog are cancelled without a random
        // step. What a file dialog lists depends on the machine, and a draw based on it would
        // break the replay.
        if (qobject_cast<QFileDialog *>(d) || qobject_cast<QColorDialog *>(d) || qobject_cast<QFontDialog *>(d) ||
            !qobject_cast<QDialog *>(d)) {
            Step(u"cancel "_s + cls);
            if (auto *dlg = qobject_cast<QDialog *>(d))
                dlg->reject();
            else
                d->close();
            return;
        }
        auto *dialog = static_cast<QDialog *>(d);
        // The option window gets no random steps: at most one box is toggled before OK, so the
        // walk leaves the program's other options alone.
        if (cls == u"TfrmOption"_s) {
            // The tree with or without attributes: the option the tree faults hide behind.
            if (auto *c = d->findChild<QCheckBox *>(u"chkShowAttr"_s); c && Chance(60)) {
                Step(u"toggle 属性表示"_s);
                c->click();
            }
            if (auto *ok = d->findChild<QPushButton *>(u"btnOk"_s)) {
                Step(u"OK"_s);
                Watched([&] { ok->click(); });
            }
        } else {
            // One to ten steps, fewer if the window closes itself or the walk is over.
            const int steps = 1 + Rand(10);
            for (int i = 0; i < steps && p && p->isVisible() && !TimeUp(); ++i) {
                DialogStep(dialog);
                // Checked while the window is still open, so a half-finished edit must also leave
                // tree, boxes and file in agreement.
                CheckAll();
            }
        }
        // Closed: 登録 or 終了 or Escape, a few times (a question may keep it
        // open), then without a question.
        for (int attempt = 0; attempt < 4 && p && p->isVisible(); ++attempt) {
            CloseStep(dialog, attempt);
            if (!stopping)
                CheckAll();
        }
        if (p && p->isVisible()) {
            Step(u"reject "_s + cls);
            const bool was = stopping;
            // While this is set Answer prefers No, then Cancel, and CheckAll does nothing. The
            // earlier value is put back so that the walk goes on if it was not already ending.
            stopping = true; // questions answered No
            dialog->reject();
            stopping = was;
            // The last resort for a window that refuses to be rejected: hiding a QDialog also ends
            // its exec loop, so the action that opened it can return.
            if (p && p->isVisible())
                p->hide();
        }
    }

    // Collects commands that could be clicked right now: enabled, visible, and placed on at least
    // one widget shown in the window. An action found only in a menu, or on the toolbar of a
    // hidden page, is left out.
    QList<QAction *> DialogActions(QDialog *d)
    {
        QList<QAction *> out;
        for (QAction *a : d->findChildren<QAction *>()) {
            if (!a->isEnabled() || !a->isVisible() || a->isSeparator() || a->menu() ||
                Denied(a->objectName(), a->text()))
                continue;
            bool onScreen = false;
            for (QObject *o : a->associatedObjects())
                if (auto *w = qobject_cast<QWidget *>(o); w && !qobject_cast<QMenu *>(w) && Shown(w, d))
                    onScreen = true;
            if (onScreen)
                out << a;
        }
        return out;
    }

    void DialogStep(QDialog *d)
    {
        QList<QAction *> actions = DialogActions(d);
        QList<QAbstractButton *> buttons;
        // Tool buttons are skipped because their commands are taken from the action list, where a
        // toolbar command would otherwise be counted twice. findChildren walks the object tree in
        // its own order, so the lists come out alike on a replay.
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            if (!qobject_cast<QToolButton *>(b) && Shown(b, d) && !InsideGrid(b, d) &&
                !Denied(b->objectName(), b->text()))
                buttons << b;
        QList<QAbstractItemView *> views;
        QList<TkrStringGrid *> grids;
        for (QAbstractItemView *v : d->findChildren<QAbstractItemView *>()) {
            if (!Shown(v, d) || InsideGrid(v, d))
                continue;
            if (auto *g = qobject_cast<TkrStringGrid *>(v))
                grids << g;
            else if (v->model() && v->model()->rowCount() > 0)
                views << v;
        }
        QList<QLineEdit *> edits;
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (Shown(e, d) && !e->isReadOnly() && !InsideGrid(e, d))
                edits << e;
        QList<QComboBox *> combos;
        // A box with a single entry has nothing to change to.
        for (QComboBox *c : d->findChildren<QComboBox *>())
            if (Shown(c, d) && c->count() > 1 && !InsideGrid(c, d))
                combos << c;
        QList<QTabWidget *> tabs;
        for (QTabWidget *t : d->findChildren<QTabWidget *>())
            if (Shown(t, d) && t->count() > 1)
                tabs << t;

        // Weighted: commands and lists most, typing next.
        struct Kind
        {
            // A share relative to the other kinds available in this step, not a percentage.
            int weight;
            bool has;
            std::function<void()> run;
        };
        // The entries capture this call's lists by reference, so they may run only before
        // DialogStep returns. The lists are gathered anew for each step because the step before
        // may have destroyed widgets.
        const QList<Kind> kinds{
            {6, !actions.isEmpty(),
             [&] {
                 QAction *a = Pick(actions);
                 Step(u"command "_s + a->objectName() + u" "_s + a->text());
                 Watched([a] { a->trigger(); });
             }},
            {3, !buttons.isEmpty(),
             [&] {
                 QAbstractButton *b = Pick(buttons);
                 Step(u"click "_s + b->objectName() + u" "_s + b->text());
                 QPointer<QAbstractButton> alive(b);
                 Watched([alive] {
                     if (alive)
                         alive->click();
                 });
             }},
            {5, !views.isEmpty(),
             [&] {
                 QAbstractItemView *v = Pick(views);
                 QAbstractItemModel *m = v->model();
                 QModelIndex i = m->index(Rand(m->rowCount()), 0);
                 // One level down where the rows have children (tree lists).
                 if (m->rowCount(i) > 0 && Chance(50))
                     i = m->index(Rand(m->rowCount(i)), 0, i);
                 const bool dbl = Chance(35);
                 Step(u"%1 row \"%2\" of %3"_s.arg(dbl ? u"double-click"_s : u"select"_s, i.data().toString(),
                                                  v->objectName()));
                 v->setFocus();
                 // Comes before visualRect below, which gives the row's place in the viewport as
                 // scrolled at that moment.
                 v->scrollTo(i);
                 v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
                 if (dbl) {
                     const QPoint at = v->visualRect(i).center();
                     QPointer<QWidget> vp(v->viewport());
                     Watched([vp, at] {
                         if (!vp)
                             return;
                         // An item view accepts a double-click only on the item pressed just
                         // before, so press and release go first. They can already close the
                         // window, hence the test ahead of the double-click.
                         QTest::mousePress(vp, Qt::LeftButton, {}, at);
                         QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
                         if (vp)
                             QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
                     });
                 }
             }},
            {5, !grids.isEmpty(),
             [&] {
                 TkrStringGrid *g = Pick(grids);
                 // Counts the cells outside the fixed header rows and columns. With 5 rows of
                 // which 1 is fixed, rows is 4 and the row drawn lies between 1 and 4.
                 const int rows = g->RowCount() - g->FixedRows(), cols = g->ColCount() - g->FixedCols();
                 if (rows <= 0 || cols <= 0)
                     return;
                 // The row is drawn before the column: declarators in one declaration are
                 // evaluated left to right, so a seed gives the same cell with any compiler.
                 const int row = g->FixedRows() + Rand(rows), col = g->FixedCols() + Rand(cols);
                 // 0 presses Delete, 1 types and ends with Return, 2 types and ends with Escape.
                 // The text is drawn in all three cases.
                 const int how = Rand(3);
                 const QString text = TextPick();
                 Step(u"grid %1 cell %2,%3 %4"_s.arg(g->objectName(), QString::number(col), QString::number(row),
                                                   how == 0 ? u"Delete key"_s : u"type \""_s + text + u'"'));
                 QPointer<TkrStringGrid> alive(g);
                 Watched([&, alive] {
                     alive->setFocus();
                     alive->FocusCell(col, row);
                     if (how == 0) {
                         QTest::keyClick(alive, Qt::Key_Delete);
                         return;
                     }
                     // Sent to the grid and not to an editor, as when a user just starts typing on
                     // a cell. Return or Escape follows only if this brought up a visible in-place
                     // editor.
                     TypeInto(alive, text.isEmpty() ? u" "_s : text);
                     if (alive && alive->InplaceEditor() && alive->InplaceEditor()->isVisible())
                         QTest::keyClick(alive->InplaceEditor(), how == 1 ? Qt::Key_Return : Qt::Key_Escape);
                 });
             }},
            {3, !edits.isEmpty(),
             [&] {
                 QLineEdit *e = Pick(edits);
                 const QString text = TextPick();
                 Step(u"type \"%1\" into %2"_s.arg(text, e->objectName()));
                 QPointer<QLineEdit> alive(e);
                 Watched([&, alive] {
                     alive->setFocus();
                     // With everything selected the new text replaces the old one, and Delete
                     // empties the field.
                     alive->selectAll();
                     if (text.isEmpty())
                         QTest::keyClick(alive, Qt::Key_Delete);
                     else
                         TypeInto(alive, text);
                     if (alive)
                         QTest::keyClick(alive, Qt::Key_Tab);
                 });
             }},
            {2, !combos.isEmpty(),
             [&] {
                 QComboBox *c = Pick(combos);
                 const bool down = Chance(50);
                 Step(u"combo %1 key %2"_s.arg(c->objectName(), down ? u"Down"_s : u"Up"_s));
                 QPointer<QComboBox> alive(c);
                 Watched([alive, down] {
                     alive->setFocus();
                     // Down on the last entry or Up on the first leaves the box as it was; the
                     // step is logged all the same.
                     QTest::keyClick(alive, down ? Qt::Key_Down : Qt::Key_Up);
                 });
             }},
            {3, !tabs.isEmpty(),
             [&] {
                 QTabWidget *t = Pick(tabs);
                 const int to = Rand(t->count());
                 Step(u"tab %1 of %2"_s.arg(t->tabText(to), t->objectName()));
                 QPointer<QTabBar> bar(t->tabBar());
                 // In the tab bar's own coordinates, so the click has to go to the bar and not to
                 // the tab widget.
                 const QPoint at = bar->tabRect(to).center();
                 Watched([bar, at] {
                     if (bar)
                         QTest::mouseClick(bar, Qt::LeftButton, {}, at);
                 });
             }},
        };
        int total = 0;
        for (const Kind &k : kinds)
            total += k.has ? k.weight : 0;
        if (total == 0) {
            Step(u"nothing to do"_s);
            return;
        }
        // The roll runs through the weights of the available kinds. With commands (6), buttons (3)
        // and edits (3) the total is 12; a roll of 7 misses the commands, becomes 1 and lands on
        // the buttons.
        int roll = Rand(total);
        for (const Kind &k : kinds) {
            if (!k.has)
                continue;
            if (roll < k.weight) {
                k.run();
                return;
            }
            roll -= k.weight;
        }
    }

    // Tries one way of closing and does not look whether it worked; WalkDialog calls it up to four
    // times while the window stays visible.
    void CloseStep(QDialog *d, int attempt)
    {
        QList<QAction *> ways;
        for (const char *name : {"actOk", "actExit"})
            if (auto *a = d->findChild<QAction *>(QString::fromLatin1(name)); a && a->isEnabled())
                ways << a;
        QList<QAbstractButton *> buttons;
        for (const char *name : {"btnOk", "btnOK", "btnCancel", "btnClose"})
            if (auto *b = d->findChild<QAbstractButton *>(QString::fromLatin1(name)); b && Shown(b, d))
                buttons << b;
        // The numbers past the actions and buttons mean Escape, which gets a second chance after
        // the first attempt. With one action and two buttons the first attempt draws 0 to 3 and
        // Escape is 3; later ones draw 0 to 4 and Escape is 3 or 4. With nothing found Escape is
        // what remains.
        const int choice = Rand(int(ways.size() + buttons.size()) + (attempt > 0 ? 1 : 0) + 1);
        if (choice < ways.size()) {
            QAction *a = ways[choice];
            Step(u"close by "_s + a->objectName());
            Watched([a] { a->trigger(); });
        } else if (choice < ways.size() + buttons.size()) {
            QAbstractButton *b = buttons[choice - ways.size()];
            Step(u"close by "_s + b->objectName());
            Watched([b] { b->click(); });
        } else {
            Step(u"close by Escape"_s);
            Watched([d] { QTest::keyClick(d, Qt::Key_Escape); });
        }
    }

    // --- In the main window ---
    TfrmERD *Active() const { return main->GetActiveWindow(); }

    void Activate(TfrmERD *w)
    {
        // Does nothing if the window's parent is no MDI subwindow.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            main->MdiArea()->setActiveSubWindow(sub);
    }

    // Returns false, with no log line, if the action is missing or disabled. True says that it was
    // triggered, not that it changed anything.
    bool Command(const char *name)
    {
        // Brings the enabled states up to date at once; the test on the next lines would otherwise
        // go by the state before the last step.
        main->UpdateActions();
        QAction *a = main->Action(QString::fromLatin1(name));
        if (!a || !a->isEnabled())
            return false;
        Step(u"menu "_s + QString::fromLatin1(name));
        Watched([a] { a->trigger(); });
        return true;
    }

    // A box or line of the active page, and its canvas.
    TkrDrawObject *PickFigure(TfrmERD *w, bool boxesOnly)
    {
        TkrModelView *page = w->ActivePage();
        if (!page)
            return nullptr;
        QList<TkrDrawObject *> figures;
        // Boxes first, then lines, in the page's own order, so the index drawn means the same
        // figure on a replay. Hidden figures are left out, and null is returned when none remain.
        for (TkrRectObject *f : page->RItems())
            if (f->Visible())
                figures << f;
        if (!boxesOnly)
            for (TkrLineObject *l : page->LItems())
                if (l->Visible())
                    figures << l;
        return figures.isEmpty() ? nullptr : Pick(figures);
    }

    // For the log only. It reads through the figure, so callers name it before a step that may
    // delete it.
    QString FigureName(TkrDrawObject *f)
    {
        if (auto *e = dynamic_cast<TkrEntity *>(f))
            return u"entity "_s + e->Instance()->Name();
        if (auto *v = dynamic_cast<TkrView *>(f))
            return u"view "_s + v->Instance()->Name();
        if (auto *r = dynamic_cast<TkrRelation *>(f))
            return u"relationship "_s + r->Instance()->PhysicalName();
        if (dynamic_cast<TkrSubType *>(f))
            return u"subtype"_s;
        return QString::fromLatin1(typeid(*f).name());
    }

    void ClickFigure(TfrmERD *w, TkrDrawObject *f)
    {
        TkrModelViewWidget *c = w->ActiveCanvas();
        if (auto *box = dynamic_cast<TkrRectObject *>(f)) {
            // Scrolls first because that can change the view's origin. The click point is the box
            // centre less that origin: a centre at 500 with the view's left at 300 is clicked at
            // 200.
            c->ScrollInView(box);
            const QPoint at(box->CenterX() - c->ViewLeft(), box->CenterY() - c->ViewTop());
            krtest::CanvasMouse(c, QEvent::MouseButtonPress, at);
            krtest::CanvasMouse(c, QEvent::MouseButtonRelease, at);
        } else {
            // A line has no rectangle whose centre could be clicked, so it is selected through the
            // page.
            w->ActivePage()->SetSelectItem(f);
        }
    }

    void MainStep()
    {
        const QList<TfrmERD *> windows = main->ModelWindows();
        TfrmERD *w = Active();
        // The limits below add up: a branch's share is its limit less the one before. The tree
        // gets 46 - 24 = 22 in 100, and the list commands at the end get the remaining 17. Without
        // a window no draw is taken and a fixture is opened.
        const int roll = windows.isEmpty() ? 0 : Rand(100);
        if (roll < 4 || windows.isEmpty()) {
            // With three windows open the draw closes one instead, which bounds the cost of
            // CheckAll, as it saves and reloads every open model.
            if (windows.size() >= 3)
                return CloseWindow(Pick(windows));
            const QString fixture = Pick(kFixtures);
            Step(u"open "_s + fixture);
            // The running number makes the file name unique, so one fixture can be open twice as
            // two separate files. The test body has used 1 and 2.
            const QString path = Copy(fixture, u"walk%1-%2"_s.arg(++opened).arg(fixture));
            Watched([&] { main->LoadFile(path); });
            return;
        }
        // Windows exist but none is active: the step is spent on activating one, since the
        // branches below work on the active window.
        if (!w)
            return Activate(Pick(windows));
        if (roll < 8) {
            TfrmERD *to = Pick(windows);
            Step(u"activate "_s + to->CaptionText());
            return Activate(to);
        }
        if (roll < 11)
            return CloseWindow(w);
        if (roll < 17) {
            const int to = Rand(w->Pages()->count());
            Step(u"page tab "_s + w->Pages()->tabText(to));
            QTabBar *bar = w->Pages()->tabBar();
            Watched([&] {
                // A hidden tab bar cannot be clicked, so the page is then set directly.
                if (bar->isVisible())
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(to).center());
                else
                    w->Pages()->setCurrentIndex(to);
            });
            return;
        }
        if (roll < 24) {
            Command("actChangeModelType");
            return;
        }
        if (roll < 46)
            return TreeStep(w);
        if (roll < 58) {
            TkrDrawObject *f = PickFigure(w, false);
            if (!f)
                return;
            Step(u"double-click "_s + FigureName(f));
            TkrModelView *page = w->ActivePage();
            Watched([&] {
                // A box gets the full sequence of press, release, double-click and release that a
                // real mouse produces. A line goes straight to the window's double-click handler.
                if (auto *box = dynamic_cast<TkrRectObject *>(f)) {
                    TkrModelViewWidget *c = w->ActiveCanvas();
                    c->ScrollInView(box);
                    const QPoint at(box->CenterX() - c->ViewLeft(), box->CenterY() - c->ViewTop());
                    krtest::CanvasMouse(c, QEvent::MouseButtonPress, at);
                    krtest::CanvasMouse(c, QEvent::MouseButtonRelease, at);
                    krtest::CanvasMouse(c, QEvent::MouseButtonDblClick, at);
                    krtest::CanvasMouse(c, QEvent::MouseButtonRelease, at);
                } else {
                    w->ModelChildDblClick(page, f);
                }
            });
            return;
        }
        if (roll < 64) {
            TkrDrawObject *f = PickFigure(w, false);
            if (!f)
                return;
            // Logged while the figure exists; after the delete command f may point to nothing and
            // must not be used.
            Step(u"select and delete "_s + FigureName(f));
            ClickFigure(w, f);
            Command("actEditDelete");
            return;
        }
        if (roll < 68) {
            TkrDrawObject *f = PickFigure(w, true);
            // Views and subtypes are drawn as well and then dropped, so a page with many of them
            // sees fewer renames.
            auto *box = dynamic_cast<TkrEntity *>(f);
            if (!box)
                return;
            const QString text = TextPick();
            Step(u"rename %1 in place to \"%2\""_s.arg(FigureName(f), text));
            ClickFigure(w, f);
            w->ActivePage()->SelectAttrs() = {-1};
            TkrModelViewWidget *c = w->ActiveCanvas();
            Watched([&] {
                QTest::keyClick(c, Qt::Key_F2);
                // F2 need not open an editor; without one there is nothing to type into, and the
                // Return or Escape draw below is not taken.
                if (!c->EditorMode())
                    return;
                QTest::keyClick(c->InplaceEdit(), Qt::Key_A, Qt::ControlModifier);
                TypeInto(c->InplaceEdit(), text.isEmpty() ? u"Z"_s : text);
                QTest::keyClick(c->InplaceEdit(), Chance(80) ? Qt::Key_Return : Qt::Key_Escape);
            });
            return;
        }
        if (roll < 76) {
            Command(Chance(75) ? "actEditUndo" : "actEditRedo");
            return;
        }
        if (roll < 79) {
            TkrDrawObject *f = PickFigure(w, true);
            if (!f)
                return;
            Step(u"copy and paste "_s + FigureName(f));
            // Paste runs only if copy was available for the selected box, so it does not insert
            // what an earlier step had copied.
            ClickFigure(w, f);
            if (Command("actEditCopy"))
                Command("actEditPaste");
            return;
        }
        if (roll < 81) {
            Command("actOption");
            return;
        }
        if (roll < 83) {
            TkrDrawObject *f = PickFigure(w, true);
            if (!f)
                return;
            Step(u"select "_s + FigureName(f));
            ClickFigure(w, f);
            static const char *const kShow[] = {"actShowLogical", "actShowPhysical", "actShowAll"};
            Command(kShow[Rand(3)]);
            return;
        }
        static const char *const kLists[] = {"actModelEntity",   "actModelRelation", "actModelIndex",
                                             "actModelDomain",   "actModelDefault",  "actModelRule",
                                             "actModelCode",     "actModelDBMapping", "actModelView",
                                             "actModelSubModel", "actModelStored",   "actModelAttr",
                                             "actModelValidation", "actModelProperty", "actModelTBS"};
        // The table's size sets the range, so a command can be added without touching this line;
        // it will, however, shift what existing seeds do.
        Command(kLists[Rand(int(std::size(kLists)))]);
    }

    void CloseWindow(TfrmERD *w)
    {
        Step(u"close "_s + w->CaptionText());
        // The close command is not told which window is meant, so w has to be the active one when
        // it is triggered. After that w may be gone and is not used again.
        Activate(w);
        Command("actWindowClose");
        // Runs the calls the close has queued; a modal window opened by one of them is walked
        // here.
        Watched([] { QApplication::processEvents(); });
    }

    // A node of the tree selected, then a command of its menu.
    void TreeStep(TfrmERD *w)
    {
        if (Chance(15)) {
            // A branch button of the tree panel.
            static const char *const kButtons[] = {"btnDictionary", "btnEntity", "btnView", "btnPrc",
                                                   "btnFnc",        "btnAllModel", "btnActiveModel"};
            const char *name = kButtons[Rand(int(std::size(kButtons)))];
            if (auto *b = w->findChild<QToolButton *>(QString::fromLatin1(name)); b && b->isVisible()) {
                Step(u"tree button "_s + QString::fromLatin1(name));
                Watched([b] { b->click(); });
            }
            return;
        }
        TkrObjectTree *t = w->Tree();
        // Fetched anew for each step, because earlier steps may have rebuilt the nodes.
        const QList<TkrObjectNode *> nodes = t->FlatNodes();
        if (nodes.isEmpty())
            return;
        TkrObjectNode *n = Pick(nodes);
        const QModelIndex i = t->IndexOf(n);
        Step(u"tree node \""_s + n->Text + u'"');
        w->TreeView()->scrollTo(i);
        // BuildTreeMenu is given no node, so the node has to be current before the menu is built.
        w->TreeView()->setCurrentIndex(i);
        // The menu is never shown; its commands are triggered directly. It is kept until the
        // trigger has returned, because the actions it owns would be destroyed with it.
        std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
        QList<QAction *> items;
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->menu() && !a->isSeparator() &&
                a->objectName().startsWith(u"mnuTree") && !a->objectName().startsWith(u"mnuTreeReport"))
                items << a;
        if (items.isEmpty())
            return;
        QAction *a = Pick(items);
        Step(u"tree command "_s + a->objectName());
        Watched([a] { a->trigger(); });
    }

    // The standard fixes this generator's output, and Rand reduces it with a plain remainder. A
    // library distribution could map the same numbers differently on another platform and break
    // the replay.
    std::mt19937_64 rng;
    quint64 seed = 0;
    qint64 budgetMs = 60000;
    int stepLimit = -1;
    // Started by the test body, so the time spent in SetUp does not count against the budget.
    QElapsedTimer clock;
    QStringList log;
    // The modal windows being walked, outermost first. Watched and the test body push and remove
    // them.
    QList<QPointer<QWidget>> modal;
    // Set for good by Fail, and for a moment by WalkDialog around its final reject.
    bool stopping = false;
    QString failure;
    int opened = 0;
    TkrMsgBoxHandler answerer;
    std::thread watchdog;
    std::mutex watchdogMutex;
    std::condition_variable watchdogDone;
    // Guarded by watchdogMutex; TearDown sets it and the watchdog waits for it.
    bool finished = false;
};

TEST_F(WindowWalk, RandomWalkKeepsTreeBoxesAndModelInAgreement)
{
    // First of all, since TimeUp and Answer both read the clock.
    clock.start();
    for (int i = 0; i < 2; ++i) {
        const QString fixture = kFixtures[i];
        Step(u"open "_s + fixture);
        // A fixture that does not load ends the test here; the random walk would have nothing sure
        // to start from. TearDown still runs.
        ASSERT_TRUE(main->LoadFile(Copy(fixture, u"walk%1-%2"_s.arg(++opened).arg(fixture))));
    }
    // Checks the models as opened, so a fault that is there from the start is not put down to the
    // first random step.
    CheckAll();
    while (!TimeUp()) {
        // A window shown modally without a loop of its own is walked too.
        if (QWidget *d = QApplication::activeModalWidget()) {
            modal << d;
            WalkDialog(d);
            modal.removeAll(d);
        }
        MainStep();
        // A window opened by a queued call (a double-click's editor) opens here.
        Watched([] { QApplication::processEvents(); });
        // Comes after the queued calls have run, so their changes are checked with the step that
        // caused them.
        CheckAll();
    }
    std::fprintf(stderr, "window walk: seed %llu, %lld steps in %lld ms\n", static_cast<unsigned long long>(seed),
                 static_cast<long long>(log.size()), static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(failure.isEmpty());
    // A modal window still active here means that a walk did not manage to close it, even if the
    // checks found no disagreement.
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << "a window stayed open";
}

} // namespace
