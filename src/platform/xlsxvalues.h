#pragma once
// Cell values as spreadsheet programs show and store them.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A number as the General format gives it: up to 15 significant digits, no
// trailing zeros, an exponent only for very large or small values (1.0 -> "1").
QString krXlsxGeneralText(double value);

// The built-in number format of an id, as a Japanese installation shows it;
// empty for the ids that are no date or time format.
QString krXlsxBuiltinDateFormat(int id);
// Whether a number format code shows a date or time.
bool krXlsxIsDateFormat(const QString &code);
// A serial date formatted by a date or time format code.
QString krXlsxFormatDate(double serial, const QString &code, bool date1904);

QDateTime krXlsxSerialToDateTime(double serial, bool date1904);
double krXlsxDateTimeToSerial(const QDateTime &value, bool date1904);

// Stored texts escape characters XML cannot hold as _xHHHH_.
QString krXlsxDecodeText(const QString &stored);
QString krXlsxEncodeText(const QString &text);

// Appends text escaped for XML content or attribute values, in UTF-8.
void krXlsxAppendEscaped(QByteArray &out, const QString &text);
