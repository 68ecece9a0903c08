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

QString TkrDbSession::procedureCallText(const QString &name, qsizetype argCount, bool odbcEscape)
{
    QStringList marks;
    for (qsizetype i = 0; i < argCount; ++i)
        marks.append(QStringLiteral("?"));
    const QString call = QStringLiteral("CALL %1(%2)").arg(name, marks.join(QStringLiteral(", ")));
    return odbcEscape ? QLatin1Char('{') + call + QLatin1Char('}') : call;
}
