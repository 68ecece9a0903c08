#pragma once
// A shown main window for the window tests, with the file dialogs answered
// by the test and every message box recorded.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/newsinfo.h"
#include "common/krenv.h"
#include "common/krtypes.h"
#include "common/kroption.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

namespace krtest {

using namespace Qt::StringLiterals;

// Clicks the "..." of a grid cell's in-place editor.
inline void ClickCellEllipsis(TkrStringGrid *g, int col, int row)
{
    g->setFocus();
    g->FocusCell(col, row);
    g->ShowEditor();
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
    QToolButton *ellipsis = g->InplaceEditor()->EditButton();
    ASSERT_TRUE(ellipsis && ellipsis->isVisible());
    QTest::mouseClick(ellipsis, Qt::LeftButton);
}

// A named child of a window; fails the test when there is none.
template <class T> T *Child(QWidget *d, const char *name)
{
    T *w = d->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Types into a named line edit, replacing its text.
inline void SetText(QWidget *d, const char *name, const QString &text)
{
    auto *e = Child<QLineEdit>(d, name);
    e->clear();
    QTest::keyClicks(e, text);
}

// The logon dialog's answer: the PostgreSQL test server's database, then 接続.
inline std::function<void(QWidget *)> PgLogonStep(const DbParams &server, const QString &database)
{
    return [server, database](QWidget *d) {
        Child<QComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtPostgreSQL);
        SetText(d, "txtPGSServer", server.host);
        SetText(d, "txtPGSDB", database);
        SetText(d, "txtPGSPort", QString::number(server.port));
        SetText(d, "txtUserName", server.user);
        SetText(d, "txtPassword", server.password);
        Child<QAbstractButton>(d, "btnOk")->click();
    };
}

// Answers the logon dialog whenever it opens, also when a window opens it
// from its own modal loop.
class LogonAnswer
{
public:
    explicit LogonAnswer(std::function<void(QWidget *)> logon)
        : FLogon(std::move(logon))
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *d = QApplication::activeModalWidget();
            if (d && d != FLast.data() && d->objectName() == u"frmLogon"_s) {
                FLast = d;
                ++Logons;
                FLogon(d);
            }
        });
        FTimer.start();
    }
    int Logons = 0;

private:
    std::function<void(QWidget *)> FLogon;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

// A new model window holding what the PostgreSQL database's schema public
// reads as, unmodified; its triggers read as well when asked.
inline TfrmERD *PgSchemaModel(TfrmMain *main, const TkrDbConnectParams &params, bool triggers = false)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    TdmPostgreSQL reader;
    reader.Connect(params);
    const bool was = DbProgramState().flgTrgReverse;
    DbProgramState().flgTrgReverse = triggers;
    ReadSchema(reader, *m, u"public"_s);
    DbProgramState().flgTrgReverse = was;
    reader.Disconnect();
    w->Model()->SetModified(false);
    return w;
}

// A left-button mouse event on a canvas at a point of its viewport.
inline void CanvasMouse(TkrModelViewWidget *c, QEvent::Type type, QPoint pos)
{
    QWidget *vp = c->viewport();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(vp->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

inline QString Fixture(const QString &name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name;
}

// Acts on modal windows as they open, one step per window in order, while
// it lives; for flows in which one modal window hands over to the next.
class ModalSteps
{
public:
    explicit ModalSteps(QList<std::function<void(QWidget *)>> steps)
        : FSteps(std::move(steps))
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *d = QApplication::activeModalWidget();
            // A window freed and another made at its address counts as new.
            // Progress and run windows are no steps: they go by themselves,
            // and a fast run may never be seen.
            if (!d || d == FLast.data() || FSteps.isEmpty() || qobject_cast<QProgressDialog *>(d) ||
                d->objectName() == u"frmReverseExec" || d->objectName() == u"frmSQLExec")
                return;
            FLast = d;
            ++Taken;
            FSteps.takeFirst()(d);
        });
        FTimer.start();
    }
    int Taken = 0;

private:
    QList<std::function<void(QWidget *)>> FSteps;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCommonServices();
        gRecentFiles.clear();
        gOption.TempFolder = dir.path() + u"/temp/"_s;
        gOption.HistoryRec = false;
        gOption.AjustZoom = false;
        savedOpen = TfrmMain::OpenDialog;
        savedSave = TfrmMain::SaveDialog;
        TfrmMain::SaveDialog = [this](int *entry) {
            *entry = saveEntry;
            return saveName;
        };
        TfrmMain::OpenDialog = [this] { return openName; };
        // The news check at first paint stays off the network.
        savedNewsUrl = TkrNewsInfo::FileUrl();
        TkrNewsInfo::FileUrl().clear();
        TfrmMain::NewsProbe = [this] {
            ++newsProbes;
            return true;
        };
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
    }
    void TearDown() override
    {
        // Every model closes without a question.
        for (TfrmERD *w : main->ModelWindows())
            w->Model()->SetModified(false);
        main.reset();
        TfrmMain::OpenDialog = savedOpen;
        TfrmMain::SaveDialog = savedSave;
        TfrmMain::NewsProbe = nullptr;
        TkrNewsInfo::FileUrl() = savedNewsUrl;
        DoneCommonServices();
    }

    // Runs a command as its menu item or button does, once it is enabled.
    void Trigger(const char *name)
    {
        main->UpdateActions();
        QAction *a = main->Action(QString::fromLatin1(name));
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();
    }

    QString Copy(const QString &fixture, const QString &as)
    {
        const QString to = dir.path() + u'/' + as;
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(Fixture(fixture), to));
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return to;
    }

    QTemporaryDir dir;
    krtest::MsgBoxRecorder boxes;
    std::unique_ptr<TfrmMain> main;
    std::function<QString()> savedOpen;
    std::function<QString(int *)> savedSave;
    QString saveName, openName;
    QString savedNewsUrl;
    int newsProbes = 0;
    int saveEntry = 1;
};


} // namespace krtest
