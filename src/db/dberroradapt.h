#pragma once
// The two adaptations of the database-access error path, and the version
// texts of the servers turned into the numbers the program compares.

#include <QString>
#include <QVariant>

#include "platform/dberrorfilter.h"

// The message for a value of a type the access layer cannot map.
QString UnmappableTypeText();
// Raises EkrError with that message when the driver handed over a value of no known type.
void CheckMappableValue(const QVariant &value, bool isNull);

// PostgreSQL: the text of "SELECT version()" as major*10000 + minor*100 +
// patch; a two-part version counts as patch 0; 999999 when it cannot be read.
// Sets *enterpriseDB when the text names EnterpriseDB (any letter case).
int PgVersionFromText(const QString &versionText, bool *enterpriseDB = nullptr);
// The version string PgVersionFromText reads ("9.5beta2" gives "9.5.0").
QString PgVersionString(const QString &versionText);

// MySQL and MariaDB: the major part of "select version();" (99 when it is no number).
int MySqlMajorVersion(const QString &versionText);
// True when the server is MariaDB (whose catalogue quotes string defaults itself).
bool IsMariaDBVersion(const QString &versionText);
// Whether the server keeps an index column's descending order (MariaDB from
// 10.8, MySQL from 8.0); those before take DESC and keep the column
// ascending. True when the text gives no version.
bool MySqlKeepsIndexOrder(const QString &versionText);
