/*
 * Answers SQL from recorded replies instead of a server. A fixture is parsed into m_replies; each
 * statement then goes through answer(), which compares the normalised SQL text and the parameters
 * and gives back the first matching reply or its recorded error. open wraps the reply's columns
 * and rows in a cursor, execute also logs the statement in m_executed, and a prepared statement
 * rebuilds its parameters for each run and calls the session's execute. Load a fixture and call
 * connect first: nothing is answered while m_connected is false.
 */
#include "platform/dbsession_replay.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class TkrReplayQuery final : public TkrDbQuery
{
public:
    TkrReplayQuery(QStringList columns, QList<QVariantList> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }

    bool next() override
    {
        // m_row starts at -1. With two rows it goes 0, 1 and then 2, the size, where cell() finds
        // nothing; further calls stay there and return false.
        if (m_row + 1 >= m_rows.size()) {
            m_row = m_rows.size();
            return false;
        }
        ++m_row;
        return true;
    }
    int fieldCount() const override { return int(m_columns.size()); }
    QString fieldName(int index) const override { return m_columns.value(index); }
    int fieldIndex(const QString &name) const override
    {
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    QVariant value(int index) const override
    {
        // A cell recorded as an object with the key "unmappable" plays a value that is not null
        // yet cannot be read: value() is empty while isNull() is false.
        const QVariant v = cell(index);
        return isUnmappable(v) ? QVariant() : v;
    }
    bool isNull(int index) const override
    {
        const QVariant v = cell(index);
        return !isUnmappable(v) && (!v.isValid() || v.isNull());
    }

private:
    QVariant cell(int index) const
    {
        // Before the first next() and after the last row there is no cell, so value() is empty and
        // isNull() true.
        if (m_row < 0 || m_row >= m_rows.size())
            return {};
        return m_rows.at(m_row).value(index);
    }
    static bool isUnmappable(const QVariant &v)
    {
        return v.typeId() == QMetaType::QVariantMap && v.toMap().contains(QStringLiteral("unmappable"));
    }

    QStringList m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_row = -1;
};

// A NULL of any type is JSON null (a typed NULL text would read as "").
QJsonValue valueToJson(const QVariant &value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value);
}

QJsonValue paramsToJson(const TkrDbParams &params)
{
    // Named values become an object without the colons, positional ones an array: ":id" bound to 5
    // gives {"id":5}, an added 5 gives [5].
    if (params.isNamed()) {
        QJsonObject object;
        for (const auto &[name, value] : params.named())
            object.insert(name.mid(1), valueToJson(value));
        return object;
    }
    QJsonArray array;
    for (const QVariant &value : params.positional())
        array.append(valueToJson(value));
    return array;
}

bool sameParams(const QJsonValue &recorded, const TkrDbParams &params)
{
    // A fixture may leave params out, or write null, [] or {}, for a statement without parameters;
    // such a reply never answers a statement that has some.
    if (recorded.isUndefined() || recorded.isNull())
        return params.isEmpty();
    if (params.isEmpty())
        return (recorded.isArray() && recorded.toArray().isEmpty()) ||
               (recorded.isObject() && recorded.toObject().isEmpty());
    // Compared as JSON, so kind and type count: [5] matches neither ["5"] nor {"id":5}.
    return recorded == paramsToJson(params);
}

} // namespace

bool TkrReplaySession::loadFixture(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = {QStringLiteral("Cannot read replay fixture %1: %2").arg(fileName, file.errorString()), {}};
        return false;
    }
    return loadFixtureJson(file.readAll());
}

bool TkrReplaySession::loadFixtureJson(const QByteArray &json)
{
    m_replies.clear();
    m_serverVersion.clear();
    m_error = {};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        m_error = {QStringLiteral("Replay fixture is not valid JSON: %1").arg(parseError.errorString()), {}};
        return false;
    }
    QJsonArray list;
    // A bare array is the list of replies itself; an object carries it under "replies", beside the
    // server version.
    if (doc.isArray()) {
        list = doc.array();
    } else {
        const QJsonObject root = doc.object();
        m_serverVersion = root.value(QLatin1String("server_version")).toString();
        list = root.value(QLatin1String("replies")).toArray();
    }
    m_replies.reserve(list.size());
    for (const QJsonValue &item : list) {
        const QJsonObject object = item.toObject();
        Reply reply;
        reply.sql = normaliseSql(object.value(QLatin1String("sql")).toString());
        // The SQL is what a reply is found by, so one without it fails the whole load, and the
        // list is emptied rather than left half filled.
        if (reply.sql.isEmpty()) {
            m_replies.clear();
            m_error = {QStringLiteral("Replay fixture has a reply without \"sql\""), {}};
            return false;
        }
        reply.params = object.value(QLatin1String("params"));
        for (const QJsonValue &column : object.value(QLatin1String("columns")).toArray())
            reply.columns.append(column.toString());
        for (const QJsonValue &row : object.value(QLatin1String("rows")).toArray())
            reply.rows.append(row.toArray().toVariantList());
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isObject()) {
            reply.error.text = error.toObject().value(QLatin1String("text")).toString();
            const QJsonValue code = error.toObject().value(QLatin1String("code"));
            reply.error.nativeCode = code.isDouble() ? QString::number(code.toInteger()) : code.toString();
            // Without a text isError() would be false, and the recorded failure would pass as a
            // normal reply.
            if (reply.error.text.isEmpty())
                reply.error.text = QStringLiteral("Recorded error");
        } else if (error.isString()) {
            reply.error.text = error.toString();
        }
        m_replies.append(std::move(reply));
    }
    return true;
}

QString TkrReplaySession::normaliseSql(const QString &sql)
{
    // Trims the text and turns each run of white space into one blank, for recorded and asked
    // texts alike, so a query broken over several lines still finds its one-line recording.
    return sql.simplified();
}

bool TkrReplaySession::connect(const TkrDbConnectParams &)
{
    m_error = {};
    m_connected = true;
    return true;
}

void TkrReplaySession::disconnect()
{
    m_connected = false;
    m_inTransaction = false;
}

const TkrReplaySession::Reply *TkrReplaySession::answer(const QString &sql, const TkrDbParams &params)
{
    m_error = {};
    if (!m_connected) {
        m_error = {QStringLiteral("Not connected"), {}};
        return nullptr;
    }
    const QString key = normaliseSql(sql);
    // The first match wins, so a duplicate further down is never reached. Replies are not used up:
    // the same question gets the same answer again.
    for (const Reply &reply : m_replies) {
        if (reply.sql == key && sameParams(reply.params, params)) {
            if (reply.error.isError()) {
                m_error = reply.error;
                return nullptr;
            }
            return &reply;
        }
    }
    // QJsonDocument is built from an array or an object, not from a QJsonValue, so the parameters
    // are wrapped in an outer array whose brackets are cut off again: [[5]] is shown as [5].
    const QString shown =
        QString::fromUtf8(QJsonDocument(QJsonArray{paramsToJson(params)}).toJson(QJsonDocument::Compact));
    m_error = {QStringLiteral("No recorded reply for SQL: %1 with params %2")
                   .arg(key, shown.mid(1, shown.size() - 2)),
               {}};
    return nullptr;
}

bool TkrReplaySession::execute(const QString &sql, const TkrDbParams &params)
{
    // Logged before the answer is looked up, so failed statements and those sent while
    // disconnected are listed too. An entry with a value reads "DELETE FROM t WHERE id = ? | [5]".
    QString entry = normaliseSql(sql);
    if (!params.isEmpty())
        entry += QStringLiteral(" | ") +
                 QString::fromUtf8(QJsonDocument(QJsonArray{paramsToJson(params)}).toJson(QJsonDocument::Compact))
                     .chopped(1)
                     .mid(1);
    m_executed.append(entry);
    return answer(sql, params) != nullptr;
}

namespace {

class TkrReplayStatement final : public TkrDbStatement
{
public:
    TkrReplayStatement(TkrReplaySession *session, const QString &sql)
        : TkrDbStatement(sql)
        , m_session(session)
    {
    }

    void bind(int position, const QVariant &value) override
    {
        if (position < 0)
            return;
        // Positions may be bound in any order: binding 2 first grows the list to three, and 0 and
        // 1 go out as null until they are bound.
        if (m_positional.size() <= position)
            m_positional.resize(position + 1);
        m_positional[position] = value;
    }
    void bind(const QString &name, const QVariant &value) override
    {
        const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
        // Binding a name again replaces its value in place, so repeated runs do not grow the list.
        for (auto &pair : m_named) {
            if (pair.first == key) {
                pair.second = value;
                return;
            }
        }
        m_named.append({key, value});
    }
    bool execute() override
    {
        TkrDbParams params;
        for (const auto &[name, value] : m_named)
            params.bind(name, value);
        for (const QVariant &value : m_positional)
            params.add(value);
        const bool ok = m_session->execute(sql(), params);
        // Copied, because the session resets its own error with the next statement.
        m_error = m_session->lastError();
        return ok;
    }
    TkrDbError lastError() const override { return m_error; }

private:
    TkrReplaySession *m_session;
    QVariantList m_positional;
    QList<std::pair<QString, QVariant>> m_named; // in binding order
    TkrDbError m_error;
};

} // namespace

std::unique_ptr<TkrDbStatement> TkrReplaySession::prepare(const QString &sql)
{
    m_error = {};
    if (!m_connected) {
        m_error = {QStringLiteral("Not connected"), {}};
        return nullptr;
    }
    // The text is not looked up yet, so a missing reply shows only when the statement is executed.
    return std::make_unique<TkrReplayStatement>(this, sql);
}

std::unique_ptr<TkrDbQuery> TkrReplaySession::open(const QString &sql, const TkrDbParams &params)
{
    const Reply *reply = answer(sql, params);
    if (!reply)
        return nullptr;
    // The cursor gets its own copies, so loading another fixture does not disturb a walk in
    // progress.
    return std::make_unique<TkrReplayQuery>(reply->columns, reply->rows);
}

std::unique_ptr<TkrDbQuery> TkrReplaySession::callProcedure(const QString &name, const QVariantList &args)
{
    TkrDbParams params;
    for (const QVariant &arg : args)
        params.add(arg);
    // Calls must be recorded in the plain form without escape braces, such as "CALL p(?, ?)" for
    // two arguments.
    return open(procedureCallText(name, args.size(), false), params);
}

bool TkrReplaySession::beginTransaction()
{
    m_error = {};
    if (!m_connected || m_inTransaction) {
        m_error = {m_connected ? QStringLiteral("A transaction is already open")
                               : QStringLiteral("Not connected"),
                   {}};
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool TkrReplaySession::commit()
{
    m_error = {};
    if (!m_inTransaction) {
        m_error = {QStringLiteral("No transaction is open"), {}};
        return false;
    }
    m_inTransaction = false;
    return true;
}

bool TkrReplaySession::rollback()
{
    // Replayed statements change no data, so both ways of ending a transaction only clear the flag
    // and fail alike when none is open.
    return commit();
}
