#pragma once
// "スクリプト実行": runs a script on the connected database statement by
// statement and shows each result. The window stays open after the run until
// the user closes it.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "common/krtypes.h"
#include "forward/forwardconnect.h"
#include "forward/scriptrunner.h"

class QCheckBox;
class QPushButton;
class TkrMemo;
class TkrScriptRun;
class TkrStatementExecutor;

class TfrmSQLExec : public QWidget
{
    Q_OBJECT

public:
    enum class Result { NotRun, Finished, Stopped, Aborted };

    // Logs on (the logon may answer another type), refuses a script written
    // for another type than the connection's, then shows the window and runs
    // the script; returns when the run ends or stops. NotRun: the logon was
    // refused or the script does not fit the connection.
    static Result ShowWindow(const QStringList &script, TkrDatabaseType scriptType, TkrForwardLogon &logon,
                             QWidget *parent = nullptr);

    // The last run of a window once it is closed; the counts cover every
    // run of it (継続 included).
    struct Summary
    {
        Result result = Result::NotRun;
        int ok = 0;
        int ng = 0;
        // Of ok, those taken back with their transaction.
        int undone = 0;
        // Where the rows of each table whose rebuild failed are now.
        QStringList notes;
        // The server's warnings on statements that ran, each headed by its
        // statement's first line.
        QStringList warnings;
        // Each statement that ran and stays, on one line.
        QStringList done;
    };
    // ShowWindow for a script whose caller goes on only after it: stopGroups
    // are the entry ranges where a failure stops the run whatever the stop
    // box says, notes are logged before the first statement. Waits, letting
    // events through, until the user has closed the window.
    static Summary RunAndWait(const QStringList &script, TkrDatabaseType scriptType, TkrForwardLogon &logon,
                              const QList<TkrStopGroup> &stopGroups, const QStringList &notes,
                              QWidget *parent = nullptr);
    // The window of the latest run while it is open (tests).
    static TfrmSQLExec *Current();

    // What carries the statements for a type; the connected catalogue module
    // unless a test puts its own here.
    static std::function<std::unique_ptr<TkrStatementExecutor>(TkrDatabaseType)> ExecutorFor;

    ~TfrmSQLExec() override;

    void btnOKClick();
    bool Running() const { return FRunning; }
    const TkrScriptRun &Run() const { return *FRun; }
    TkrMemo *Log() const { return txtLog; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    TfrmSQLExec(const QStringList &script, TkrDatabaseType type, QWidget *parent);
    // Logs on and shows the window; null when the logon was refused or the
    // script does not fit the connection.
    static TfrmSQLExec *Open(const QStringList &script, TkrDatabaseType scriptType, TkrForwardLogon &logon,
                             QWidget *parent);
    Result ExecScript();
    // The window is closed and no run is left in it.
    void Ended();
    void AddLog(const QString &entry, bool result);

    TkrDatabaseType FDBType;
    std::unique_ptr<TkrScriptRun> FRun;
    std::unique_ptr<TkrStatementExecutor> FExec;
    bool FEndProc = false;
    bool FRunning = false;
    bool FDeleteAfterRun = false;
    Result FResult = Result::NotRun;
    std::function<void(const Summary &)> FOnEnded;
    QPointer<QWidget> FMain;
    TkrMemo *txtLog;
    QCheckBox *chkErrorStop;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
