#include "datagen/dgrun.h"

#include <QRegularExpression>

#include "common/sqltext.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

QString DataGenEndText(TDgMode mode)
{
    return mode == TDgMode::Update ? u"データ更新処理が終了しました。"_s : u"データ作成処理が終了しました。"_s;
}

QString DataGenStopText(TDgMode mode)
{
    return mode == TDgMode::Update ? u"データ更新処理を中止しました。"_s : u"データ作成処理を中止しました。"_s;
}

QString DataGenSummaryText(TDgMode mode, const TDataGenResult &r)
{
    QString text = (mode == TDgMode::Update ? u"更新対象 %1 件／確定 %2 件／エラー %3 件"_s
                                            : u"作成要求 %1 件／確定 %2 件／エラー %3 件"_s)
                       .arg(r.Asked)
                       .arg(r.Committed)
                       .arg(r.Refused);
    if (r.RolledBack > 0)
        text += u"／取消 %1 件"_s.arg(r.RolledBack);
    return text;
}

namespace {

constexpr qint64 kCommitEvery = 50;

// Errors after which the connection is gone: nothing more can go in.
bool ConnectionLost(const TkrDbError &e)
{
    static const QStringList codes = {u"2006"_s, u"2013"_s, u"2055"_s, u"57P01"_s, u"57P02"_s, u"57P03"_s};
    return codes.contains(e.nativeCode) || e.nativeCode.startsWith(u"08"_s);
}

QString ParentSelect(const TDataGenJob &job)
{
    const TkrModelInstance &m = *job.Table.Model;
    const TkrEntityInstance &p = *job.Master;
    QString schema = p.Schema().trimmed();
    // A HiRDB parent without schema is read in the user's own; the model stays as it is.
    if (schema.isEmpty() && job.Table.DBType == dtHiRDB)
        schema = job.ConnectedUser;
    const QString name = m.DQuote(p.PhysicalName());
    if (schema.isEmpty())
        return u"SELECT * FROM "_s + name;
    if (job.Table.DBType == dtSQLServer || job.Table.DBType == dtSQLAzure) {
        const QString db = m.GetDBMapPName(p.DBMappingID());
        if (IsSQLServerMultiDB(m.DBOption.DBType, m.DBOption.DBMulti) && p.DBMappingID() > 0 && !db.isEmpty())
            return u"SELECT * FROM "_s + m.DQuote(db) + u'.' + m.DQuote(p.Schema()) + u'.' + name;
        return u"SELECT * FROM "_s + m.GetSchema(p.Schema()) + name;
    }
    return u"SELECT * FROM "_s + m.DQuote(schema) + u'.' + name;
}

// Reads every row of a query; false with the error when it cannot.
bool ReadAll(TkrDbSession &session, const QString &sql, QList<QVariantList> &rows, QStringList *fields,
             QString &error)
{
    auto q = session.open(sql);
    if (!q) {
        error = session.lastError().text;
        return false;
    }
    try {
        if (fields)
            for (int i = 0; i < q->fieldCount(); ++i)
                fields->append(q->fieldName(i));
        while (q->next()) {
            QVariantList row;
            row.reserve(q->fieldCount());
            for (int i = 0; i < q->fieldCount(); ++i)
                row.append(q->isNull(i) ? QVariant() : q->value(i));
            rows.append(std::move(row));
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

class TRun
{
public:
    TRun(TkrDbSession &session, TDataGenJob &job, const TDataGenHooks &hooks, TkrDgRandom &random)
        : m_session(session)
        , m_job(job)
        , m_hooks(hooks)
        , m_random(random)
        , m_mode(job.Settings.Mode)
        , m_ado(job.Table.DBType == dtHiRDB || job.Table.DBType == dtSymfoware)
        // A failed statement aborts the whole transaction on PostgreSQL.
        , m_abortsTransaction(job.Table.DBType == dtPostgreSQL)
    {
    }

    TDataGenResult Run();

private:
    // The end lines; the last says the counts unless every row went in.
    TDataGenResult Finish();

    void Log(const QString &line)
    {
        if (m_hooks.Log)
            m_hooks.Log(line);
    }
    void LogLines(const QString &text)
    {
        for (const QString &line : text.split(u"\r\n"_s))
            Log(line);
    }
    // Stops the run with the error; what went in since the last commit is undone.
    void Fail(const QString &error)
    {
        m_result.Failed = true;
        m_result.Error = error;
        LogLines(error);
        if (m_session.inTransaction())
            m_session.rollback();
        m_result.RolledBack = m_success - m_result.Committed;
    }
    bool Begin()
    {
        if (m_session.inTransaction() || m_session.beginTransaction())
            return true;
        Fail(m_session.lastError().text);
        return false;
    }
    bool Commit()
    {
        if (m_success == m_result.Committed)
            return true;
        if (!m_session.commit()) {
            Fail(m_session.lastError().text);
            return false;
        }
        m_result.Committed = m_success;
        m_pending.clear();
        Log(u"%1 件のデータを確定"_s.arg(m_success));
        return true;
    }
    bool Execute(QList<TDgValue> values, const QVariantList &keys, TkrDbError &error);
    // One row: false when the run ends here.
    bool Row(qint64 rowNumber, const QVariantList &keys);

    TkrDbSession &m_session;
    TDataGenJob &m_job;
    const TDataGenHooks &m_hooks;
    TkrDgRandom &m_random;
    TDgMode m_mode;
    bool m_ado;
    bool m_abortsTransaction;

    TDgStatement m_statement;
    std::unique_ptr<TkrDbStatement> m_prepared;
    std::unique_ptr<TDgValueGen> m_values;
    QList<TDgLinkRows> m_links;
    // Rows since the last commit, to put in again after a refused row undid them.
    QList<std::pair<QList<TDgValue>, QVariantList>> m_pending;
    qint64 m_success = 0;
    bool m_ignore = false;
    TDataGenResult m_result;
};

bool TRun::Execute(QList<TDgValue> values, const QVariantList &keys, TkrDbError &error)
{
    if (!m_ado) {
        for (qsizetype k = 0; k < values.size(); ++k)
            m_prepared->bind(u":COL"_s + QString::number(k), values.at(k).Value);
        for (qsizetype k = 0; k < keys.size(); ++k)
            m_prepared->bind(u":KEY"_s + QString::number(k), keys.at(k));
        if (m_prepared->execute())
            return true;
        error = m_prepared->lastError();
        return false;
    }
    // HiRDB and Symfoware: dates go into the text, the rest stays bound.
    const QString sql = WriteDateLiterals(m_statement.Sql, values, m_job.Table.DBType);
    TkrDbParams params;
    for (qsizetype k = 0; k < values.size(); ++k)
        if (!values.at(k).InText)
            params.bind(u":COL"_s + QString::number(k), values.at(k).Value);
    for (qsizetype k = 0; k < keys.size(); ++k)
        params.bind(u":KEY"_s + QString::number(k), keys.at(k));
    if (m_session.execute(sql, params))
        return true;
    error = m_session.lastError();
    return false;
}

bool TRun::Row(qint64 rowNumber, const QVariantList &keys)
{
    if (m_hooks.BeforeRow)
        m_hooks.BeforeRow(m_result.Attempted);
    const QList<TDgValue> values = m_values->Row(rowNumber);
    ++m_result.Attempted;
    TkrDbError error;
    if (Execute(values, keys, error)) {
        ++m_success;
        if (m_abortsTransaction)
            m_pending.append({values, keys});
    } else {
        ++m_result.Refused;
        if (ConnectionLost(error)) {
            Fail(error.text);
            return false;
        }
        LogLines(error.text);
        if (m_abortsTransaction) {
            // The refused row took the rows since the last commit with it: put them in again.
            if (!m_session.rollback() || !m_session.beginTransaction()) {
                Fail(m_session.lastError().text);
                return false;
            }
            for (const auto &[v, k] : std::as_const(m_pending)) {
                TkrDbError again;
                if (!Execute(v, k, again)) {
                    Fail(again.text);
                    return false;
                }
            }
        }
        if (!m_ignore) {
            const QString text = m_mode == TDgMode::Update
                                     ? u"データ更新中にエラーが発生しました。\r\n処理を継続しますか？"_s
                                     : u"データ生成中にエラーが発生しました。\r\n処理を継続しますか？"_s;
            const bool goOn = !m_hooks.AskContinue || m_hooks.AskContinue(text, m_ignore);
            if (!goOn) {
                m_result.Stopped = true;
                return false;
            }
        }
    }
    if (m_success > 0 && m_success % kCommitEvery == 0 && m_success != m_result.Committed) {
        if (!Commit() || !Begin())
            return false;
    }
    if (m_hooks.Progress)
        m_hooks.Progress(m_result.Committed, m_result.Attempted);
    return true;
}

TDataGenResult TRun::Run()
{
    TDgTable &table = m_job.Table;
    TDataGenSettings &s = m_job.Settings;
    Log(u"SQL 文の生成中..."_s);
    if (m_mode == TDgMode::Master && table.DBType == dtSymfoware) {
        Fail(u"Symfoware では親テーブルに従属するデータは作成できません。"_s);
        return Finish();
    }
    if (m_mode == TDgMode::Master && !m_job.Master) {
        Fail(u"親テーブルを指定して下さい。"_s);
        return Finish();
    }
    m_statement = m_mode == TDgMode::Update ? BuildUpdateSQL(s, table) : BuildInsertSQL(s, table);
    m_links = BuildLinkQueries(s, table);
    for (TDgLinkRows &q : m_links) {
        QString error;
        if (!ReadAll(m_session, q.Sql, q.Rows, nullptr, error)) {
            Fail(error);
            return Finish();
        }
    }
    m_values = std::make_unique<TDgValueGen>(s, table, m_statement, m_random);
    m_values->SetLinkRows(&m_links);
    if (!m_ado) {
        m_prepared = m_session.prepare(m_statement.Sql);
        if (!m_prepared) {
            Fail(m_session.lastError().text);
            return Finish();
        }
    }

    // What the rows come from: the parent rows, or the keys of the rows to update.
    QList<QVariantList> source;
    QStringList fields;
    if (m_mode == TDgMode::Update) {
        QStringList keys;
        for (const QString &k : std::as_const(m_statement.KeyColumns))
            keys << table.Model->DQuote(k);
        QString sql = u"SELECT "_s + keys.join(u',') + u" FROM "_s + table.Model->GetSchema(table.Schema) +
                      table.Model->DQuote(table.Name);
        if (!s.Where.trimmed().isEmpty())
            sql += u"\r\nWHERE "_s + s.Where;
        QString error;
        if (!ReadAll(m_session, sql, source, nullptr, error)) {
            LogLines(error);
            m_result.Failed = true;
            m_result.Error = error;
            if (m_hooks.Error)
                m_hooks.Error(u"エラーが発生しました。WHERE句の指定に誤りがないかご確認ください。"_s);
            return m_result;
        }
        m_result.Asked = source.size();
    } else if (m_mode == TDgMode::Master) {
        QString error;
        if (!ReadAll(m_session, ParentSelect(m_job), source, &fields, error)) {
            Fail(error);
            return Finish();
        }
    } else {
        m_result.Asked = s.Count;
    }
    QHash<QString, int> fieldIndex;
    for (int i = 0; i < fields.size(); ++i)
        if (!fieldIndex.contains(fields.at(i).toUpper()))
            fieldIndex.insert(fields.at(i).toUpper(), i);

    Log(m_mode == TDgMode::Update ? u"データ更新開始"_s : u"データ生成開始"_s);
    if (!Begin())
        return Finish();
    auto cancelled = [&] {
        if (m_hooks.Cancel && m_hooks.Cancel()) {
            m_result.Stopped = true;
            return true;
        }
        return false;
    };
    bool going = true;
    switch (m_mode) {
    case TDgMode::Normal:
        for (qint64 row = 0; going && row < s.Count; ++row)
            going = !cancelled() && Row(row, {});
        break;
    case TDgMode::Update:
        for (qsizetype row = 0; going && row < source.size(); ++row) {
            QVariantList keys;
            for (const QVariant &v : source.at(row))
                keys << DgSqlText(v);
            going = !cancelled() && Row(row, keys);
        }
        break;
    case TDgMode::Master:
        for (qsizetype parent = 0; going && parent < source.size(); ++parent) {
            m_values->SetParentRow(&source.at(parent), &fieldIndex);
            for (qint64 k = 1; going && k <= s.CountTo; ++k) {
                // Beyond the first CountFrom rows each further row is a draw.
                if (k > s.CountFrom && m_random.Below(s.CountTo - k + 2) == 0)
                    break;
                if (cancelled()) {
                    going = false;
                    break;
                }
                ++m_result.Asked;
                going = Row(k - 1, {});
            }
        }
        break;
    }
    if (!m_result.Failed) {
        if (Commit()) {
            if (m_session.inTransaction())
                m_session.commit(); // nothing left in it
        }
    }
    return Finish();
}

TDataGenResult TRun::Finish()
{
    // Nothing is left open: what was not committed above is undone.
    if (m_session.inTransaction())
        m_session.rollback();
    if (m_hooks.Progress)
        m_hooks.Progress(m_result.Committed, m_result.Attempted);
    Log(QString());
    if (m_result.Failed || m_result.Stopped)
        Log(DataGenStopText(m_mode));
    else
        Log(DataGenEndText(m_mode));
    if (!m_result.Clean())
        Log(DataGenSummaryText(m_mode, m_result));
    return m_result;
}

} // namespace

TDataGenResult RunDataGen(TkrDbSession &session, TDataGenJob &job, const TDataGenHooks &hooks, TkrDgRandom &random)
{
    return TRun(session, job, hooks, random).Run();
}
