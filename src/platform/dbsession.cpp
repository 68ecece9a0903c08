/*
 * Holds the driver-independent parts of the session interface: collecting parameters, reading
 * cells by name or as flags, and building the text of a procedure call.
 */
#include "platform/dbsession.h"

TkrDbParams::TkrDbParams(std::initializer_list<QVariant> positional)
    : m_positional(positional)
{
}

TkrDbParams &TkrDbParams::add(const QVariant &value)
{
    m_positional.append(value);
    return *this;
}

TkrDbParams &TkrDbParams::bind(const QString &name, const QVariant &value)
{
    // A missing colon is added, so "id" and ":id" name the same placeholder.
    m_named.append({name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value});
    return *this;
}

QVariant TkrDbQuery::value(const QString &name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? QVariant() : value(index);
}

bool TkrDbQuery::isNull(const QString &name) const
{
    const int index = fieldIndex(name);
    return index < 0 || isNull(index);
}

bool TkrDbTable::flag(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Values that are not Booleans are judged by their text: the number 1 becomes "1", and
    // whatever is not listed, null included, is false.
    const QString s = v.toString();
    return s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1");
}

bool TkrDbValueTable::isNull(int row, int column) const
{
    const QVariantList &r = m_rows.at(row);
    // A short row reads as null past its end; the row index itself must be in range.
    return column >= r.size() || r.at(column).isNull();
}

QVariant TkrDbValueTable::value(int row, int column) const
{
    const QVariantList &r = m_rows.at(row);
    return column < r.size() ? r.at(column) : QVariant();
}

QString TkrDbSession::procedureCallText(const QString &name, qsizetype argCount, bool odbcEscape)
{
    QStringList marks;
    for (qsizetype i = 0; i < argCount; ++i)
        marks.append(QStringLiteral("?"));
    const QString call = QStringLiteral("CALL %1(%2)").arg(name, marks.join(QStringLiteral(", ")));
    // Two arguments give "CALL p(?, ?)", or "{CALL p(?, ?)}" with the escape.
    return odbcEscape ? QLatin1Char('{') + call + QLatin1Char('}') : call;
}
