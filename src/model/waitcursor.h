#pragma once
// The SQL-wait cursor shown while a statement is built, when there is a
// screen; restored when the guard ends, also on an exception.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class TkrSQLWaitCursor
{
public:
    TkrSQLWaitCursor()
        : FActive(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (FActive)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TkrSQLWaitCursor()
    {
        if (FActive)
            QGuiApplication::restoreOverrideCursor();
    }
    TkrSQLWaitCursor(const TkrSQLWaitCursor &) = delete;
    TkrSQLWaitCursor &operator=(const TkrSQLWaitCursor &) = delete;

private:
    bool FActive;
};
