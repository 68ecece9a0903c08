/*
 * Runs the import of database objects into a model behind a modal window with a log, a progress
 * bar and a stop button. Either ShowWindow creates the window, logs on and calls Exec, which
 * drives a TkrReverseRun through callbacks and, when a model host is set, places figures for the
 * new objects. AddLog handles pending events, so a click on the button can reach closeEvent in the
 * middle of a run. There FAbortProc records the wish to stop, and FEndProc decides whether the
 * window may really close.
 */
#include "reversegui/freverseexec.h"
#include "reversegui/importwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/mainhost.h"
#include "db/dbmodule.h"
#include "dbgui/modellogon.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kReverseExecLayoutKey = u"GUI\\LOG"_s;
// A QPointer, so Current() falls back to null by itself once the window is deleted.
QPointer<TfrmReverseExec> gCurrent;

} // namespace

TfrmReverseExec *TfrmReverseExec::Current()
{
    return gCurrent.data();
}

TfrmReverseExec::TfrmReverseExec(TkrModelInstance *model, const TReverseItems &items)
    : QWidget(TkrMainHost::Main() ? TkrMainHost::Main()->MainWidget() : nullptr, Qt::Window)
    , FModel(model)
    , FObjList(items)
    , FMain(TkrMainHost::Main() ? TkrMainHost::Main()->MainWidget() : nullptr)
{
    setObjectName(u"frmReverseExec"_s);
    // Closing deletes the window through the event loop, not at once, so Exec can still return
    // after its own close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"リバースエンジニアリング実行"_s);
    setProperty("HelpContext", 12700);
    setWindowIcon(MainImage(50));
    // The main window waits while the run goes on; this window stays live.
    setWindowModality(Qt::ApplicationModal);
    resize(592, 366);
    auto *layout = new QVBoxLayout(this);
    txtLog = new TkrMemo(this);
    txtLog->setObjectName(u"txtLog"_s);
    txtLog->setReadOnly(true);
    layout->addWidget(txtLog, 1);
    auto *row = new QHBoxLayout;
    pgsProc = new QProgressBar(this);
    pgsProc->setObjectName(u"pgsProc"_s);
    pgsProc->setRange(0, 100);
    pgsProc->setValue(0);
    row->addWidget(pgsProc, 1);
    btnCancel = AddNamedButton(this, row, "btnCancel", u"中止(&A)"_s);
    layout->addLayout(row);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    gCurrent = this;
}

bool TfrmReverseExec::Logon()
{
    bool typeChanged = false;
    if (!LogonModel(FModel->DBOption, typeChanged))
        return false;
    if (typeChanged && FERDForm)
        FERDForm->Model()->SetModified(true);
    return true;
}

bool TfrmReverseExec::ShowWindow(TkrModelHost *ERDForm, const TReverseItems &ObjList, bool ReverseRelation,
                                 bool windowIsNew)
{
    TkrModel *doc = ERDForm->Model();
    auto *form = new TfrmReverseExec(doc->Instance(), ObjList);
    form->FERDForm = ERDForm;
    SetupMemo(form->txtLog, TkrMemoProp(gOption.Editor));
    form->txtLog->setReadOnly(true);
    if (!form->Logon()) {
        // The window has not been shown yet, so no close would delete it; it is deleted by hand.
        form->FEndProc = true;
        delete form;
        return false;
    }
    // Exec handles events and the host may be gone when it returns, so afterwards it is reached
    // through this reference and tested for null.
    TkrModelHostRef target(ERDForm);
    if (form->Exec(ReverseRelation))
        return true;
    if (TkrModelHost *erd = target.get()) {
        if (windowIsNew) {
            // Nothing of the user's is in a window made for this run.
            erd->Model()->SetModified(false);
            CloseRunWindow(erd);
        } else {
            // The model being added to keeps what was read, to be saved or not.
            erd->Model()->SetModified(true);
            erd->RebuildTree();
        }
    }
    return false;
}

// Reads into a bare model, with no host and so no figures, and returns only when the window is
// done with: a finished run closes it, a failed one waits for the user.
bool TfrmReverseExec::ShowWindow(TkrModelInstance *AModel, const TReverseItems &ObjList, TkrReverseTap *tap)
{
    auto *form = new TfrmReverseExec(AModel, ObjList);
    form->FTap = tap;
    if (!form->Logon()) {
        form->FEndProc = true;
        delete form;
        return false;
    }
    QPointer<TfrmReverseExec> self(form);
    const bool ok = form->Exec(true);
    if (ok && self) {
        self->close();
    } else if (self && self->isVisible()) {
        // The caller goes on once the user has read the log. A stopped run
        // has closed its window already.
        QEventLoop loop;
        connect(self.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return ok;
}

bool TfrmReverseExec::Exec(bool reverseRelation)
{
    if (FMain)
        FMain->setCursor(Qt::WaitCursor);
    LoadFormGeometry(this, kReverseExecLayoutKey);
    show();
    bool ok = false;
    TkrDbModule *module = CatalogueModuleFor(FModel->DBOption.DBType);
    if (!module || !module->Connected()) {
        AddLog(u"データベース未接続"_s);
        AddLog(ReverseStoppedText());
    } else {
        try {
            TkrReverseRun run(*module, *FModel, FObjList);
            run.SetLog([this](const QString &line) {
                if (FTap && FTap->Log)
                    FTap->Log(line);
                AddLog(line);
            });
            run.SetProgress([this](int percent) { pgsProc->setValue(percent); });
            run.SetStopRequest([this] { return Stop(); });
            run.Exec(reverseRelation);
            if (FTap)
            {
                // Filled only when the run ended without an exception; the values stay even if a
                // later step fails.
                FTap->PassedOver = run.PassedOver();
                FTap->PassedOverLines = run.PassedOverLines();
            }
            if (FERDForm)
                PlaceDrawObjects(run);
            ok = true;
        } catch (const std::exception &) {
            // The run and the placement have logged what ended them.
        }
        if (FTap)
            FTap->Stopped = !ok && FAbortProc;
    }
    btnCancel->setText(u"終了"_s);
    // Must come before close(), since closeEvent refuses while this is false.
    FEndProc = true;
    if (!ok && FAbortProc)
        close();
    return ok;
}

void TfrmReverseExec::PlaceDrawObjects(const TkrReverseRun &run)
{
    pgsProc->setValue(90);
    AddLog(u"描画オブジェクト配置中..."_s);
    try {
        TkrModel *doc = FERDForm->Model();
        PlaceImportedFigures(doc->MainModel(), run.NewEntities(), run.NewViews(), [this] { return Stop(); });
    } catch (const EkrError &e) {
        // An EAbort is logged with the abort text, other errors with their own message. Throwing
        // on keeps ok false in Exec, so the caller sees a failed run even though the objects were
        // read.
        AddLog(dynamic_cast<const EAbort *>(&e) ? ReverseAbortText() : e.message());
        AddLog(ReverseStoppedText());
        throw;
    }
    pgsProc->setValue(100);
    AddLog(ReverseDoneText(run.PassedOver()));
    TkrMainHost *main = TkrMainHost::Main();
    if (gOption.AjustZoom && main)
        main->ZoomToFit();
    FERDForm->RebuildTree();
    FERDForm->FormActivate();
}

void TfrmReverseExec::AddLog(const QString &text)
{
    // The added line break leaves an empty last line, and the cursor goes there: after the first
    // entry lines() is 2 and last is 1.
    txtLog->append(text + u'\n');
    const int last = std::max(0, txtLog->lines() - 1);
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
    // The button and the close box answer between objects.
    QCoreApplication::processEvents();
}

void TfrmReverseExec::closeEvent(QCloseEvent *e)
{
    // While the run goes on, closing only asks to stop. No leaves both flags alone and the run
    // continues; after Yes, further clicks ask nothing more. The run stands still while the
    // question is open, because this is called from its own event handling.
    if (!FEndProc) {
        if (!FAbortProc &&
            MsgBox(u"処理を中断しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            FAbortProc = true;
        // The run tests the flag between objects and ends itself.
        e->ignore();
        return;
    }
    e->accept();
    if (FMain)
        FMain->unsetCursor();
    SaveFormGeometry(this, kReverseExecLayoutKey);
}
