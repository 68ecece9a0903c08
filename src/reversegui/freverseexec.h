#pragma once
// "リバースエンジニアリング実行": reads the chosen catalogue objects into a
// model, logging each step, then gives the new objects figures on the main
// page. The user may stop between objects.

#include <QPointer>
#include <QWidget>

#include "controls/mainhost.h"
#include "db/reverserun.h"

class QProgressBar;
class QPushButton;
class TkrMemo;
class TkrModelInstance;

class TfrmReverseExec : public QWidget
{
    Q_OBJECT

public:
    // Reads into the model of the window and places the figures. The log
    // window stays open until the user closes it. False when the logon was
    // not completed, the user stopped or a step failed: a window made for the
    // run then closes unsaved, a model being added to stays open with what
    // was read, marked modified.
    static bool ShowWindow(TkrModelHost *ERDForm, const TReverseItems &ObjList, bool ReverseRelation,
                           bool windowIsNew);
    // Reads tables and views into a model the caller holds; no figures. The
    // log window closes itself after success or a stop; after a failure the
    // call returns once the user has closed it.
    static bool ShowWindow(TkrModelInstance *AModel, const TReverseItems &ObjList, TkrReverseTap *tap = nullptr);
    // The window of the latest run while it is open (tests).
    static TfrmReverseExec *Current();

    TkrMemo *Log() const { return txtLog; }
    QProgressBar *Bar() const { return pgsProc; }
    bool Ended() const { return FEndProc; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    TfrmReverseExec(TkrModelInstance *model, const TReverseItems &items);
    // The logon and the server version; false when the logon was not completed.
    bool Logon();
    // Runs the reading (and the placement with a window); true on success.
    bool Exec(bool reverseRelation);
    void PlaceDrawObjects(const TkrReverseRun &run);
    void AddLog(const QString &text);
    bool Stop() const { return FAbortProc; }

    TkrModelHostRef FERDForm;
    TkrModelInstance *FModel;
    TReverseItems FObjList;
    bool FAbortProc = false;
    bool FEndProc = false;
    TkrReverseTap *FTap = nullptr;
    QPointer<QWidget> FMain;
    TkrMemo *txtLog;
    QProgressBar *pgsProc;
    QPushButton *btnCancel;
};
