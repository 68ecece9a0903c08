/*
 * Builds exceptions that keep their message both as QString and as UTF-8 bytes.
 */
#include "platform/abort.h"

EkrError::EkrError(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{
}

EAbort::EAbort()
    : EkrError(QStringLiteral("Operation aborted"))
{
}

// Never returns: control leaves by the exception.
void Abort()
{
    throw EAbort();
}

QString krInternalErrorText()
{
    return QStringLiteral("内部エラーが発生しました。");
}
