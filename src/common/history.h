#pragma once
// Numbered history copies of saved model files.
//
// A generation's file is <folder>hist<NNN>_<tag>_<file name>, NNN being the
// generation (001 = newest) and tag eight hex digits naming the model's
// folder, so equal file names from different folders keep separate histories.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Writes the whole model document to the given path; false when it failed.
using TkrHistoryWriter = std::function<bool(const QString &path)>;

// The highest number of generations kept.
constexpr int kMaxHistoryCount = 999;

// Eight hex digits, stable across runs, for the folder of a model file.
QString HistoryFolderTag(const QString &modelFileName);
// The file of generation n (1 = newest) of a model in a history folder.
// Generation 1000 only exists for a moment during the shift and reads "000".
QString HistoryFileName(const QString &historyFolder, const QString &modelFileName, int generation);

// Removes generations beyond historyCount, shifts the others one up and writes
// generation 1 through writer. A historyCount of 0 or less does nothing; above
// 999 counts as 999. Returns false when a rename or the write failed (error
// then holds the reason); the rotation stops at a failed rename.
bool SaveModelHistory(const QString &modelFileName, int historyCount, const QString &historyFolder,
                      const TkrHistoryWriter &writer, QString *error = nullptr);
// The same with the count and folder of the options; does nothing while the
// history option is off.
bool SaveModelHistory(const QString &modelFileName, const TkrHistoryWriter &writer,
                      QString *error = nullptr);

// One stored generation of a model file.
struct TkrHistoryEntry
{
    int Generation = 0;
    QString Path;
    QDateTime Modified;
    qint64 Size = 0;
};

// The generations of a model file in a history folder, newest first. Only
// names of the exact pattern count, so a stray file can never upset the
// renumbering of a delete.
QList<TkrHistoryEntry> ListModelHistory(const QString &historyFolder, const QString &modelFileName);
// The size as the history list shows it: whole KB plus one.
QString HistorySizeText(qint64 bytes);
// Deletes the given generations and renumbers the rest without gaps, in the
// same order. Files that could not be deleted or renamed are listed in
// *failed (the rest of the work goes on).
void DeleteModelHistory(const QString &historyFolder, const QString &modelFileName, const QList<int> &generations,
                        QStringList *failed = nullptr);
