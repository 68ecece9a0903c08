#pragma once
// The search history of the object tree: the last twenty search texts,
// newest first, kept in "FindList.txt" in the temp folder.

#include <QString>
#include <QStringList>

constexpr int kFindHistoryMax = 20;

// The history file under the option TempFolder.
QString FindHistoryFileName();
// Puts text into the history: a new text (case ignored) goes first and the
// entries beyond twenty drop off the end; a known text changes places with
// the first entry. Empty text changes nothing.
void AddFindHistory(QStringList &history, const QString &text);
// Writes the list as UTF-8 with a byte-order mark and CR LF line ends,
// creating the folder; false on failure (the caller ignores it).
bool SaveFindHistory(const QString &fileName, const QStringList &history);
// The lines of the file; false (history untouched) when it cannot be read.
bool LoadFindHistory(const QString &fileName, QStringList &history);
