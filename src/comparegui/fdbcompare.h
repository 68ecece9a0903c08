#pragma once
// データベース同期: the differences between a model and its database, row by
// row, with the direction the user chooses for each.

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

#include "compare/comparetable.h"
#include "compare/diffview.h"
#include "compare/syncscript.h"
#include "comparegui/diffwindow.h"
#include "controls/mainhost.h"
#include "db/reverserun.h"
#include "forward/forwardconnect.h"

class QAction;

// How the run of a synchronisation script ended. The counts cover every
// statement run, a run continued after a stop included.
struct TkrSyncRunResult
{
    enum TOutcome {
        NotRun,   // the logon was cancelled or refused
        Finished, // every statement was tried
        Stopped,  // a failure stopped it and the user closed the runner
        Aborted   // the user stopped it
    };
    TOutcome Outcome = NotRun;
    int OK = 0;
    int NG = 0;
    // Of OK, the statements taken back with their transaction.
    int Undone = 0;
    // Where the rows of each table whose rebuild failed are now.
    QStringList Notes;
    // The server's warnings on statements that ran: a value it may have
    // changed without an error.
    QStringList Warnings;
    // Each statement that ran and stays, on one line: MariaDB keeps
    // what ran before a failure, with no transaction to take it back.
    QStringList Done;
};

class TfrmDBCompare : public TfrmDiffWindow
{
    Q_OBJECT

public:
    // Reads the database side of the owner's model, builds the differences
    // and shows them; users empty compares the model's own objects of the
    // sub-model index (0 the whole model).
    static void ShowWindow(TkrModelHost *owner, TCompDefault def, const QStringList &users, int modelIndex,
                           qint64 mappingID);
    // The save dialog of the difference list; empty for cancel. Tests put
    // their own answer here.
    static std::function<QString(QWidget *parent, const QString &proposed)> ExcelDialog;
    // Shown once the tree stands, before the window waits for the user.
    static std::function<void(TfrmDBCompare *)> OnShown;
    // Each line the reading of the database side logs (tests act on it).
    static std::function<void(const QString &)> ReadLog;
    // Reads the items into the model in the reverse run's window; false when
    // the logon was cancelled or the run stopped or failed. Set where the
    // windows are wired, the reverse window standing above this one.
    static std::function<bool(TkrModelInstance *, const TReverseItems &, TkrReverseTap *)> ReverseWindow;
    // The script shown before it runs; QDialog::Accepted to run it.
    static std::function<int(const QStringList &script, const QString &title, QWidget *parent)> PreviewWindow;
    // Runs the script on the connection in the runner's window and returns
    // once the user has closed it.
    static std::function<TkrSyncRunResult(const TkrSyncScript &script, TkrDatabaseType type, TkrForwardLogon &logon,
                                          QWidget *parent)>
        RunWindow;

    TfrmDBCompare(TkrModelHost *owner, TCompDefault def, QWidget *parent);
    ~TfrmDBCompare() override;

    TkrDiffTree &Tree() { return *FTree; }
    // The comparison as set up for the model and its connection.
    const TkrCompareSetup &Setup() const { return FSetup; }

private:
    bool Prepare(const QStringList &users, int modelIndex, qint64 mappingID);
    void Rebuild() override;
    TCodeCell CodeCell(const TkrDiffNode *node) const override;
    void GiveCode(TkrDiffNode *node, int code) override;
    // Steps the row's direction on.
    void Toggle() override;
    void Search(TkrDiffSearch how) override;
    void Start() override;
    // After 開始: the script run, then the rows marked for the model.
    void Synchronise();
    // MySQL after a run: the lines naming the views the server holds
    // broken, empty when none is.
    QString BrokenViewsAfterRun();
    // The schemas the comparison read, and the one logged on to.
    QStringList ComparedSchemas() const;
    // MySQL runs DDL without a transaction: the checks, keys, indexes and
    // foreign keys of those schemas are read before the run, and a failed
    // run names each one it left gone. False when they could not be read.
    bool ObjectsBeforeRun(QStringList &objects) const;
    QString ObjectsGoneAfterRun(const QStringList &before) const;
    void Excel() override;

    TkrModelHostRef FOwner;
    TkrCompareSetup FSetup;
    TkrCompareScope FScope;
    std::unique_ptr<TkrModelInstance> FDBModel;
    std::unique_ptr<TkrDiffTree> FTree;
    // The directions the user chose, kept across the rebuilds of a filter.
    QHash<QString, QString> FCodes;
    int FPassedOver = 0; // objects of the database side not read as they stand
    // The script of the last 開始, run once the window has closed with OK.
    TkrSyncScript FSQL;
    QAction *actCheck[6] = {};
    QAction *actImport, *actExport, *actNone;
};
