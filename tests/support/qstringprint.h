#pragma once
// Readable texts in failure messages: gtest finds this by the argument's
// namespace. In a header, so that test files sharing a unity unit define it once.

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
