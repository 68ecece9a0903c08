#pragma once
// The DDL script import run without its window: files in order, batches,
// statements into the target model, then the completion steps. The window
// fills the options and shows the log and the messages.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrViewInstance;

struct TkrScriptImportOptions
{
    TkrDatabaseType DBType = dtPostgreSQL;
    QStringList Files;
    int Encoding = 2;     // 0 Shift-JIS, 1 UTF-7, 2 UTF-8, 3 UTF-16 LE, 4 UTF-16 BE
    bool ErrStop = false; // stop at the first failing statement
    QString Terminator;   // empty: the type's own
};

struct TkrScriptImportResult
{
    QStringList Log;
    QList<int> ErrorRows;      // rows of Log that mark a failed statement
    QList<bool> FileCompleted; // per file reached: read to its end without a failing statement
    int ErrorCount = 0;
    int PassedOver = 0; // statements and foreign keys read but not applied (named in Log)
    bool LoadFailed = false;
    QString FailedFile; // the file that could not be loaded
    bool Stopped = false; // the stop request or the stop-on-error option ended it
    QList<TkrEntityInstance *> NewEntities;
    QList<TkrViewInstance *> NewViews;
    qint64 ReadNanoseconds = 0;     // loading and statements
    qint64 CompleteNanoseconds = 0; // relationships and the inferences
    // The message the window shows at the end.
    QString EndMessage() const;
};

// Reads the files into the model (whose DBOption the caller has set up) and
// completes it by inference unless the run was stopped. StopRequested is
// asked between statements, and now and then while a long batch is cut. Add mode without overwrite is refused before
// anything changes (EkrError).
// FileStarted(index, count) is told before each file is read (index from 0).
TkrScriptImportResult RunScriptImport(TkrModelInstance &model, const TkrScriptImportOptions &options,
                                      const std::function<bool()> &StopRequested = {},
                                      const std::function<void(int, int)> &FileStarted = {});

// The file's text in the encoding (numbered as in the options); false when
// it is no text in it or cannot be read.
bool LoadScriptText(const QString &path, int encoding, QString &text);

// One script text, as a file of the run would be read (for callers that hold the text).
TkrScriptImportResult ImportScriptText(TkrModelInstance &model, const QString &text, TkrDatabaseType type,
                                       bool errStop = false);
