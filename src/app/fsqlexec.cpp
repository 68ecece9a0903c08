/*
 * Runs an SQL script against a database in a window that logs each result and can outlive the call
 * that opened it. Open logs on, checks the database type, picks an executor and shows the window;
 * ExecScript then drives FRun, whose log callback lands in AddLog. AddLog processes pending
 * events, so a click or a close can arrive in the middle of a run, and FRunning, FEndProc and
 * FDeleteAfterRun keep that in order. The window deletes itself after closing, and Ended reports
 * the totals to RunAndWait.
 */
#include "app/fsqlexec.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fmain.h"
#include "common/kroption.h"
#include "common/sqltext.h"
#include "controls/formgeometry.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "db/dbmodule.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSqlExecLayoutKey = u"GUI\\LOG"_s;
QPointer<TfrmSQLExec> gCurrent;

QString TypeName(TkrDatabaseType t)
{
    // Listed in the order of the enum's values: 1 gives SQL Server. A value at or past
    // kDatabaseTypeCount gives an empty string.
    static const char16_t *names[] = {u"ORACLE", u"SQL Server",         u"PostgreSQL", u"MySQL/Aurora",
                                      u"DB2",    u"Azure SQL Database", u"HiRDB",      u"Symfoware"};
    return int(t) < kDatabaseTypeCount ? QString::fromUtf16(names[int(t)]) : QString();
}

void SetSQLExitFlag(bool value)
{
    if (frmMain != nullptr)
        frmMain->gbSQLexitFlg = value;
}

} // namespace

std::function<std::unique_ptr<TkrStatementExecutor>(TkrDatabaseType)> TfrmSQLExec::ExecutorFor;

TfrmSQLExec *TfrmSQLExec::Current()
{
    return gCurrent.data();
}

TfrmSQLExec::TfrmSQLExec(const QStringList &script, TkrDatabaseType type, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , FDBType(type)
    , FRun(std::make_unique<TkrScriptRun>(type, script, GetTerminator(type)))
    , FMain(parent)
{
    setObjectName(u"frmSQLExec"_s);
    setWindowTitle(u"スクリプト実行"_s);
    setWindowIcon(MainImage(49));
    // The other windows wait while it is open.
    setWindowModality(Qt::ApplicationModal);
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    txtLog = new TkrMemo(this);
    txtLog->setObjectName(u"txtLog"_s);
    SetupMemo(txtLog, TkrMemoProp(gOption.Editor));
    txtLog->setReadOnly(true);
    layout->addWidget(txtLog, 1);
    auto *row = new QHBoxLayout;
    chkErrorStop = new QCheckBox(u"エラー発生時に処理を中断する"_s, this);
    chkErrorStop->setObjectName(u"chkErrorStop"_s);
    chkErrorStop->setChecked(true);
    row->addWidget(chkErrorStop);
    row->addStretch();
    btnOK = AddNamedButton(this, row, "btnOK", u"継続(&U)"_s);
    btnCancel = AddNamedButton(this, row, "btnCancel", u"中止(&A)"_s);
    btnOK->setEnabled(false);
    layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSQLExec::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    FRun->OnLog = [this](const QString &entry, bool result) { AddLog(entry, result); };
}

TfrmSQLExec::~TfrmSQLExec() = default;

TfrmSQLExec::Result TfrmSQLExec::ShowWindow(const QStringList &script, TkrDatabaseType scriptType,
                                            TkrForwardLogon &logon, QWidget *parent)
{
    TfrmSQLExec *form = Open(script, scriptType, logon, parent);
    return form ? form->ExecScript() : Result::NotRun;
}

TfrmSQLExec::Summary TfrmSQLExec::RunAndWait(const QStringList &script, TkrDatabaseType scriptType,
                                             TkrForwardLogon &logon, const QList<TkrStopGroup> &stopGroups,
                                             const QStringList &notes, QWidget *parent)
{
    // Held weakly, since the window can be gone by the time the wait below ends.
    QPointer<TfrmSQLExec> form = Open(script, scriptType, logon, parent);
    if (!form)
        return {};
    form->FRun->SetStopGroups(stopGroups);
    for (const QString &line : notes)
        form->AddLog(line, false);
    Summary out;
    // Needed besides the loop's quit, because a quit before exec does not stop a loop started
    // later.
    bool ended = false;
    QEventLoop wait;
    // May fire inside ExecScript, when the user closes the window during the run, or later from
    // the wait loop. It writes to locals of this function, which is why it is detached before
    // returning.
    form->FOnEnded = [&](const Summary &s) {
        out = s;
        ended = true;
        wait.quit();
    };
    form->ExecScript();
    // A run that stopped at a failure waits for 継続 or the close; a
    // finished one for the user to read its log.
    if (!ended && form) {
        // Covers a window destroyed without Ended having run, such as along with its parent; the
        // loop would otherwise not return. The summary then keeps its defaults.
        QObject::connect(form.data(), &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (form)
        form->FOnEnded = nullptr;
    return out;
}

TfrmSQLExec *TfrmSQLExec::Open(const QStringList &script, TkrDatabaseType scriptType, TkrForwardLogon &logon,
                               QWidget *parent)
{
    if (!ForwardLogon(logon))
        return nullptr;
    // The statements are in the dialect they were written for.
    if (logon.DBType != scriptType) {
        MsgBox(u"スクリプトは%1用に作成されています。%2の接続では実行できません。"_s.arg(TypeName(scriptType),
                                                                                        TypeName(logon.DBType)),
               MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    auto *form = new TfrmSQLExec(script, scriptType, parent);
    // A set ExecutorFor takes precedence over the connected module. With neither, FExec stays null
    // and ExecScript logs that there is no connection.
    if (ExecutorFor) {
        form->FExec = ExecutorFor(scriptType);
    } else if (TkrDbModule *m = CatalogueModuleFor(scriptType)) {
        form->FExec = ModuleExecutor(*m);
    }
    gCurrent = form;
    if (form->FMain)
        form->FMain->setCursor(Qt::WaitCursor);
    LoadFormGeometry(form, kSqlExecLayoutKey);
    form->show();
    return form;
}

void TfrmSQLExec::AddLog(const QString &entry, bool result)
{
    txtLog->append(entry + u'\n');
    // Lines that are not results are only appended; scrolling and event handling wait for the next
    // result entry.
    if (!result)
        return;
    const int last = std::max(0, txtLog->lines() - 1);
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
    // The buttons and the close box answer between statements.
    QCoreApplication::processEvents();
}

TfrmSQLExec::Result TfrmSQLExec::ExecScript()
{
    QPointer<TfrmSQLExec> self(this);
    SetSQLExitFlag(false);
    btnOK->setEnabled(false);
    FRunning = true;
    // Stands when there is no executor to run.
    TkrScriptRun::Outcome outcome = TkrScriptRun::Outcome::Aborted;
    if (FExec) {
        // The stop box is read once per run, so changing it takes effect when the user continues.
        outcome = FRun->Run(*FExec, chkErrorStop->isChecked());
    } else {
        AddLog(ResultErrorText(), true);
        AddLog(u"データベース未接続"_s, true);
    }
    FRunning = false;
    SetSQLExitFlag(true);
    Result result = Result::Aborted;
    switch (outcome) {
    case TkrScriptRun::Outcome::Finished:
        btnCancel->setText(u"終了"_s);
        FEndProc = true;
        result = Result::Finished;
        break;
    case TkrScriptRun::Outcome::Stopped:
        // A failure that undid the rest of the script leaves nothing to
        // continue: what is left belonged to the transaction rolled back.
        if (FRun->Over()) {
            btnCancel->setText(u"終了"_s);
            FEndProc = true;
        } else {
            btnOK->setEnabled(true);
            btnOK->setFocus();
        }
        result = Result::Stopped;
        break;
    case TkrScriptRun::Outcome::Aborted:
        break;
    }
    // Has to be stored before Ended, which copies it into the summary.
    FResult = result;
    // Closed during the run: it goes now that nothing of it is in use.
    if (FDeleteAfterRun) {
        Ended();
        deleteLater();
    }
    return result;
}

void TfrmSQLExec::btnOKClick()
{
    if (!FRunning)
        ExecScript();
}

void TfrmSQLExec::closeEvent(QCloseEvent *e)
{
    // Asks only while the script is not over. Answering no keeps the window open; after a yes,
    // FEndProc prevents a second question.
    if (!FEndProc) {
        if (MsgBox(u"処理を中断しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            e->ignore();
            return;
        }
        FEndProc = true;
        FRun->Abort();
    }
    e->accept();
    if (FMain)
        FMain->unsetCursor();
    SaveFormGeometry(this, kSqlExecLayoutKey);
    // During a run ExecScript is still on the call stack beneath this event, so deletion is left
    // to its end. Otherwise the window reports at once with FResult from the last run, for example
    // Stopped after a failure that was not continued.
    if (FRunning) {
        FDeleteAfterRun = true;
    } else {
        Ended();
        deleteLater();
    }
}

void TfrmSQLExec::Ended()
{
    // Moved out before the call so that it runs at most once, and cleared explicitly because a
    // moved-from std::function may still hold something.
    if (auto tell = std::move(FOnEnded)) {
        FOnEnded = nullptr;
        tell(Summary{FResult, FRun->OK(), FRun->NG(), FRun->Undone(), FRun->Notes(), FRun->Warnings(), FRun->Done()});
    }
}
