#pragma once
// MySQL literals as the MySQL client sends them whole.

#include <QString>

// A MySQL literal of value: backslashes, quotes, NUL and CR escaped, so the
// MySQL client, which drops a CR before a line break, sends it whole.
QString MySQLLiteral(const QString &value);
// A MySQL text whose literals holding a CR are written again by MySQLLiteral;
// everything else as it stands.
QString MySQLClientText(const QString &text);
