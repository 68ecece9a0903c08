#pragma once
// The message of a file write that failed, in the user's language, with the
// file's name and the system's reason: the system's own text is often English
// ("No space left on device") or says nothing ("Unknown error").

#include <QString>

class QFileDevice;

// "%1 を保存できませんでした。" and, on a second line, why.
QString krSaveFailedText(const QString &path, const QString &systemText);
// The same with the reason the device gives.
QString krSaveFailedText(const QString &path, const QFileDevice &file);

// Starts writing the file's bytes from `from` to its end to the disk, without
// waiting: a file that is committed (and so flushed to the disk) once it is
// whole then waits only for its last part. Nothing where the system offers
// no such request.
void krStartWriteBack(QFileDevice &file, qint64 from);
