#include "platform/pgcopy.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>

#include <libpq-fe.h>

#include <cmath>

#include "platform/dbsession_qtsql.h"

namespace {

PGconn *Connection(TkrDbSession &session)
{
    auto *qt = dynamic_cast<TkrQtSqlSession *>(&session);
    if (!qt || !qt->connected() || !QSqlDatabase::contains(qt->connectionName()))
        return nullptr;
    return static_cast<PGconn *>(krDriverHandle(QSqlDatabase::database(qt->connectionName(), false),
                                                QLatin1StringView("QPSQL"), "PGconn*", "pg_conn*"));
}

QString LastError(PGconn *c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

} // namespace

bool krPgCanCopy(TkrDbSession &session)
{
    PGconn *c = Connection(session);
    return c && PQstatus(c) == CONNECTION_OK;
}

void krPgCopyText(const QVariant &v, QByteArray &out, bool bytea)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        if (!bytea) {
            text = v.toByteArray(); // the server checks that they are text of its encoding
            break;
        }
        out += "\\\\x";
        out += v.toByteArray().toHex();
        return;
    case QMetaType::Bool:
        out += v.toBool() ? "t" : "f";
        return;
    // The number's text drops the sign of a negative zero.
    case QMetaType::Double:
        out += v.toDouble() == 0 && std::signbit(v.toDouble()) ? QByteArray("-0")
                                                               : QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::Float:
        out += v.toFloat() == 0 && std::signbit(v.toFloat()) ? QByteArray("-0") : QByteArray::number(v.toFloat(), 'g', 9);
        return;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(u"HH:mm:ss.zzz").toUtf8();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        text = dt.toString(u"yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
        if (dt.timeSpec() == Qt::UTC)
            text += "+00";
        break;
    }
    default:
        text = v.toString().toUtf8();
        break;
    }
    for (char ch : std::as_const(text)) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
}

bool krPgCopyIn(TkrDbSession &session, const QString &copySql, const QList<QVariantList> &rows, QString &error,
                const QList<bool> &bytea)
{
    PGconn *c = Connection(session);
    if (!c) {
        error = QStringLiteral("Not connected");
        return false;
    }
    PGresult *r = PQexec(c, copySql.toUtf8().constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    if (!started)
        error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!started) {
        if (error.isEmpty())
            error = LastError(c);
        return false;
    }
    QByteArray buffer;
    bool ok = true;
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                buffer += '\t';
            krPgCopyText(row.at(i), buffer, bytea.value(i, true));
        }
        buffer += '\n';
        if (buffer.size() >= 1 << 16) {
            if (PQputCopyData(c, buffer.constData(), int(buffer.size())) != 1) {
                ok = false;
                break;
            }
            buffer.clear();
        }
    }
    if (ok && !buffer.isEmpty() && PQputCopyData(c, buffer.constData(), int(buffer.size())) != 1)
        ok = false;
    if (PQputCopyEnd(c, ok ? nullptr : "client failed") != 1)
        ok = false;
    // Every result of the COPY is read, so the connection is free again.
    while (PGresult *res = PQgetResult(c)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            ok = false;
            if (error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        }
        PQclear(res);
    }
    if (!ok && error.isEmpty())
        error = LastError(c);
    return ok;
}
