#pragma once
// A generation run: writes generated rows into the live table (new rows on
// PostgreSQL and MariaDB/MySQL in batches, else through one statement
// prepared for the run), commits every 50 rows and at the end, and reports
// through callbacks. A run never leaves rows in an unknown state:
// its log says how many rows were committed, and only a run in which every
// row went in ends with the plain end line.

#include <functional>

#include "datagen/dgvalues.h"

class TkrDbSession;

// What the generator window fills for a run.
struct TDataGenJob
{
    TDgTable Table;
    TDataGenSettings Settings;
    const TkrEntityInstance *Master = nullptr; // the parent table of a parent run
    QString ConnectedUser; // HiRDB reads a parent table without schema in the user's own
};

struct TDataGenHooks
{
    std::function<void(const QString &)> Log;
    // Rows committed and rows tried so far.
    std::function<void(qint64 committed, qint64 attempted)> Progress;
    // True stops the run before its next row (Escape, 中止).
    std::function<bool()> Cancel;
    // A row failed: true goes on. ignoreFurther is the check box
    // "以降のエラーを無視する" (in: its state; out: as the user left it).
    std::function<bool(const QString &text, bool &ignoreFurther)> AskContinue;
    // A message box of its own (a refused WHERE condition).
    std::function<void(const QString &text)> Error;
    // Called before each row with the rows tried so far (tests).
    std::function<void(qint64 attempted)> BeforeRow;
};

struct TDataGenResult
{
    qint64 Asked = 0;     // rows the run was asked for (tried, in a parent run)
    qint64 Attempted = 0; // rows tried
    qint64 Committed = 0; // rows the database holds from this run
    qint64 Refused = 0;   // rows the database refused
    qint64 RolledBack = 0; // rows that went in but were undone when the run broke off
    qint64 NotMade = 0;    // rows not tried: a unique key had no value left, or the run broke off
    bool Stopped = false;  // by the user
    bool Failed = false;   // broken off by an error (lost connection, a refused WHERE)
    QString Error;
    bool Clean() const { return !Stopped && !Failed && Refused == 0 && NotMade == 0; }
};

// The end lines of the log.
QString DataGenEndText(TDgMode mode);   // "データ作成処理が終了しました。" / "データ更新処理が終了しました。"
QString DataGenStopText(TDgMode mode);  // "データ作成処理を中止しました。" / "データ更新処理を中止しました。"
QString DataGenSummaryText(TDgMode mode, const TDataGenResult &r);

// Runs the job's mode on the session of the table's type. The log of an
// update run is the caller's to clear first.
TDataGenResult RunDataGen(TkrDbSession &session, TDataGenJob &job, const TDataGenHooks &hooks,
                          TkrDgRandom &random);
