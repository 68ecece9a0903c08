#pragma once
// MySQL literals as the MySQL client sends them whole.

#include <QString>
#include <QStringList>

// A MySQL literal of value: backslashes, quotes, NUL and CR escaped, so the
// MySQL client, which drops a CR before a line break, sends it whole.
QString MySQLLiteral(const QString &value);
// The member list of a MySQL ENUM or SET type, "('a','b')": each member a
// literal as the server itself writes it in the column's type (a line end
// escaped too), so the type reads back as it was written.
QString MySQLMemberList(const QStringList &members);
// A MySQL text whose literals holding a CR are written again by MySQLLiteral;
// everything else as it stands.
QString MySQLClientText(const QString &text);
