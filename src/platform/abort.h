#pragma once
// Exceptions of the program.
//
// EkrError carries a message for the user; whatever catches it last shows the
// text in an error box. EAbort ends an operation silently: the application's
// event dispatch swallows it, so raising it anywhere simply unwinds to the
// event loop without a message.

#include <QByteArray>
#include <QString>
#include <exception>

class EkrError : public std::exception
{
public:
    explicit EkrError(const QString &message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8; // what() must hand out stable storage
};

// Derives from EkrError so that handlers catching every error of the program
// also stop at an abort, as the callers expect.
class EAbort : public EkrError
{
public:
    EAbort();
};

// The format text does not match its arguments.
class EkrFormatError : public EkrError
{
public:
    using EkrError::EkrError;
};

// Raises EAbort.
[[noreturn]] void Abort();

// The text of the internal-error message.
QString krInternalErrorText();
