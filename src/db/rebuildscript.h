#pragma once
// Statements around a table rebuild of the ALTER script: a backup copy of the
// table before it is dropped, and the copy of the rows back afterwards. The
// HiRDB and Symfoware modules read the columns; the text is shared.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TkrModelInstance;
class TkrEntityInstance;

// The backup table's name: the table name cut to 16 bytes of the ANSI code
// page (5 characters when it holds double-byte ones, never half a character),
// "_" and the time stamp "MMddhhmmsszzz".
QString RebuildBackupName(const QString &AName, const QDateTime &now);

// Whether a table's name has the form RebuildBackupName gives: a head of at
// most 16 characters, "_" and a valid time stamp of 13 digits.
bool IsRebuildBackupName(const QString &name);

struct TkrBackupColumn
{
    QString name;
    QString type; // the type as the CREATE TABLE declares it
};

// "CREATE TABLE", the aligned column lines, ")", the DB-space line when given,
// the terminator and the INSERT ... SELECT. Raises EkrError when there are no
// columns (a table the dictionary does not know) or a column has no type: a
// backup that cannot run must stop the script before the table is dropped.
void AppendBackupScript(const TkrModelInstance &AModel, QStringList &ASQL, const QString &AOwner,
                        const QString &AName, const QString &BKName, const QList<TkrBackupColumn> &columns,
                        const QString &onLine = QString());

// The INSERT that copies the rows of the columns both tables have back from
// the backup (logical-only columns left out), in the model's order and case.
void CreateInsertScript(const TkrModelInstance &AModel, const TkrEntityInstance *ModelEntity,
                        const TkrEntityInstance *DBEntity, QStringList &ASQL, const QString &AOwner,
                        const QString &AName, const QString &BKName);

// The messages of a backup that cannot be written.
QString BackupWithoutColumnsText(const QString &AOwner, const QString &AName);
QString BackupUnknownTypeText(const QString &AOwner, const QString &AName, const QString &AColumn);
