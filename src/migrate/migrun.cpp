#include "migrate/migrun.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <memory>

#include "common/krutils.h"
#include "db/dbmodule.h"
#include "migrate/migswitch.h"
#include "migrate/rowreader.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "platform/abort.h"
#include "platform/dbsession.h"
#include "platform/pgcopy.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

namespace {

// Rows per execution of the INSERT (within the servers' limits on parameters).
constexpr int kMaxRowsPerExecute = 100;

// Types whose values the run never writes.
const QStringList kSkipTypes = {u"BIT"_s, u"CIDR"_s, u"CIRCLE"_s, u"INET"_s, u"LINE"_s, u"POINT"_s, u"VARBIT"_s};

QString Num(qint64 n)
{
    return QLocale(QLocale::Japanese).toString(n);
}

// Errors after which the connection is gone.
bool LostCode(const TkrDbError &e)
{
    static const QStringList codes = {u"2006"_s, u"2013"_s, u"2055"_s, u"57P01"_s, u"57P02"_s, u"57P03"_s};
    return codes.contains(e.nativeCode) || e.nativeCode.startsWith(u"08"_s);
}

// The error came from a connection that no longer answers.
bool MigConnectionLost(TkrDbSession &s, const TkrDbError &e)
{
    if (LostCode(e))
        return true;
    if (!s.connected())
        return true;
    if (s.execute(u"SELECT 1"_s))
        return false;
    const TkrDbError probe = s.lastError();
    return probe.nativeCode != u"25P02"_s; // an aborted transaction still answers
}

// The value as the refused-row file writes it.
QString RecText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return u"<binary>"_s;
    if (!v.canConvert<QString>())
        return u"<取得できない値>"_s;
    return v.toString();
}

struct TCol
{
    const TkrAttribute *Attr = nullptr;
    int Source = -1; // position in the source row; -1 for values that come from the setting
    int Kind = 0;
};

// The rows sent since the last commit and those still to send, with the
// INSERT prepared for one row and for a chunk of rows.
class TWriter
{
public:
    // head: "INSERT INTO t (columns) VALUES "; copy: "COPY t (columns) FROM STDIN",
    // which a PostgreSQL target takes at every commit instead.
    TWriter(TkrDbSession &s, TkrDatabaseType to, QString head, QString copy, int columns, int commitCount)
        : m_s(s)
        , m_to(to)
        , m_head(std::move(head))
        , m_copySql(std::move(copy))
        , m_columns(columns)
        , m_copy(to == dtPostgreSQL && krPgCanCopy(s))
    {
        // Rows per execution: a divisor of the commit count, at most 100, and
        // within the servers' limits on parameters.
        const int limit = std::max(1, std::min(kMaxRowsPerExecute, 30000 / std::max(1, columns)));
        for (int k = std::min(limit, commitCount); k >= 1; --k)
            if (commitCount % k == 0) {
                m_chunk = k;
                break;
            }
    }

    // Prepares the statements; false with the error.
    bool Prepare(QString &error)
    {
        QStringList one;
        for (int i = 0; i < m_columns; ++i)
            one << u"?"_s;
        const QString row = u"("_s + one.join(u", "_s) + u")"_s;
        m_one = m_s.prepare(m_head + row);
        if (!m_one) {
            error = m_s.lastError().text;
            return false;
        }
        if (m_chunk > 1) {
            QStringList rows;
            for (int k = 0; k < m_chunk; ++k)
                rows << row;
            m_many = m_s.prepare(m_head + rows.join(u", "_s));
            if (!m_many) {
                error = m_s.lastError().text;
                return false;
            }
        }
        return true;
    }

    void Add(QVariantList row) { m_queue.append(std::move(row)); }
    qsizetype Queued() const { return m_queue.size(); }
    qsizetype Sent() const { return m_sent.size(); }

    // Sends full chunks (all rows when flush is set). The refused rows go to
    // refused(row, message); false when the connection is lost or the run
    // cannot go on (error set).
    bool Send(bool flush, const std::function<void(const QVariantList &, const QString &)> &refused,
              TkrDbError &error)
    {
        if (m_copy) {
            if (!flush || m_queue.isEmpty())
                return true;
            QString text;
            if (krPgCopyIn(m_s, m_copySql, m_queue, text)) {
                m_sent += m_queue;
            } else {
                error = {text, {}};
                if (MigConnectionLost(m_s, error) || !OneByOne(0, m_queue.size(), true, refused, error))
                    return false;
            }
            m_queue.clear();
            return true;
        }
        qsizetype at = 0;
        while (m_chunk > 1 && m_queue.size() - at >= m_chunk) {
            for (int k = 0; k < m_chunk; ++k)
                for (int c = 0; c < m_columns; ++c)
                    m_many->bind(k * m_columns + c, m_queue.at(at + k).at(c));
            if (m_many->execute()) {
                for (int k = 0; k < m_chunk; ++k)
                    m_sent.append(m_queue.at(at + k));
            } else {
                error = m_many->lastError();
                if (MigConnectionLost(m_s, error))
                    return false;
                if (!OneByOne(at, at + m_chunk, true, refused, error))
                    return false;
            }
            at += m_chunk;
        }
        if (flush && at < m_queue.size()) {
            if (!OneByOne(at, m_queue.size(), false, refused, error))
                return false;
            at = m_queue.size();
        }
        m_queue.remove(0, at);
        return true;
    }

    // Commits what was sent; false with the error.
    bool Commit(TkrDbError &error, qint64 &committed)
    {
        if (!m_s.commit()) {
            error = m_s.lastError();
            return false;
        }
        committed += m_sent.size();
        m_sent.clear();
        if (!m_s.beginTransaction()) {
            error = m_s.lastError();
            return false;
        }
        return true;
    }

private:
    // Rows [from, to) of the queue one at a time: the rest of a flush, or a
    // chunk that failed. On PostgreSQL a failure aborts the transaction: it
    // is begun again with the rows sent before, and from then on each row
    // gets a savepoint of its own.
    bool OneByOne(qsizetype from, qsizetype to, bool aborted,
                  const std::function<void(const QVariantList &, const QString &)> &refused, TkrDbError &error)
    {
        const bool pg = m_to == dtPostgreSQL;
        bool careful = false;
        if (pg && aborted) {
            if (!Restart(error))
                return false;
            careful = true;
        }
        for (qsizetype i = from; i < to; ++i) {
            const QVariantList &row = m_queue.at(i);
            if (careful && !m_s.execute(u"SAVEPOINT kr_row"_s)) {
                error = m_s.lastError();
                return false;
            }
            TkrDbError e;
            if (SendRows({row}, e)) {
                if (careful && !m_s.execute(u"RELEASE SAVEPOINT kr_row"_s)) {
                    error = m_s.lastError();
                    return false;
                }
                m_sent.append(row);
                continue;
            }
            if (MigConnectionLost(m_s, e)) {
                error = e;
                return false;
            }
            if (careful) {
                if (!m_s.execute(u"ROLLBACK TO SAVEPOINT kr_row"_s)) {
                    error = m_s.lastError();
                    return false;
                }
            } else if (pg) {
                if (!Restart(error))
                    return false;
                careful = true;
            }
            refused(row, e.text);
        }
        return true;
    }

    // Rolls the aborted transaction back and sends its rows again.
    bool Restart(TkrDbError &error)
    {
        m_s.rollback();
        if (!m_s.beginTransaction()) {
            error = m_s.lastError();
            return false;
        }
        return m_sent.isEmpty() || SendRows(m_sent, error);
    }

    // Rows again after a refusal, each as the batch sent it: by COPY where
    // the batch went by COPY (a value's text there is not what a bound
    // parameter of the INSERT gives, as a number for a boolean), else by
    // the one-row INSERT.
    bool SendRows(const QList<QVariantList> &rows, TkrDbError &error)
    {
        if (m_copy) {
            QString text;
            if (krPgCopyIn(m_s, m_copySql, rows, text))
                return true;
            error = {text, {}};
            return false;
        }
        for (const QVariantList &row : rows) {
            for (int c = 0; c < m_columns; ++c)
                m_one->bind(c, row.at(c));
            if (!m_one->execute()) {
                error = m_one->lastError();
                return false;
            }
        }
        return true;
    }

    TkrDbSession &m_s;
    TkrDatabaseType m_to;
    QString m_head;
    QString m_copySql;
    int m_columns;
    bool m_copy;
    int m_chunk = 1;
    std::unique_ptr<TkrDbStatement> m_one, m_many;
    QList<QVariantList> m_queue, m_sent;
};

class TMigRun
{
public:
    TMigRun(const TkrMigJob &job, const TkrMigHooks &hooks)
        : m_job(job)
        , m_hooks(hooks)
        , m_to(job.To)
    {
    }
    TkrMigResult Run();

private:
    // A line for the window and the table's log file.
    void Both(const QString &line)
    {
        Memo(line);
        m_logList << line;
    }
    void Memo(const QString &line)
    {
        if (m_hooks.Log)
            m_hooks.Log(line);
    }
    void Status(const QString &text)
    {
        if (m_hooks.Status)
            m_hooks.Status(text);
    }
    void Idle()
    {
        if (m_hooks.Idle)
            m_hooks.Idle();
    }
    QString Q(const QString &name) const { return m_job.Model->DQuote(name, m_job.ToType); }
    QString TargetSchema(const TkrMigTable &t) const
    {
        return t.TargetSchema.isEmpty()
                   ? MigTableSchema(*t.Entity, m_job.ToType, m_job.UserTo, m_job.DBNameTo)
                   : t.TargetSchema;
    }
    // The table's folder under the log root, made when missing.
    QString Folder(const QString &schema, const QString &table)
    {
        const QString dir = QDir(m_job.LogRoot).filePath(MigLogFolderName(schema, table));
        QDir().mkpath(dir);
        return dir;
    }
    void WriteLines(const QString &dir, const QString &prefix, const QString &ext, const QStringList &lines)
    {
        const QString path = UniqueFileName(QDir(dir).filePath(prefix + MigLogStamp(QDateTime::currentDateTime()) + ext));
        QString text;
        for (const QString &l : lines)
            text += l + u"\r\n"_s;
        QString error;
        if (!krWriteTextFile(path, text, TkrTextEncoding::UTF8, false, &error))
            Memo(error);
    }
    void SwitchSteps(const QList<TkrMigSwitchStep> &steps, bool disabling);
    void Table(int index);

    const TkrMigJob &m_job;
    const TkrMigHooks &m_hooks;
    TkrDbSession *m_to;
    QStringList m_logList; // lines since the last log file
    QStringList m_recList; // the current table's refused rows
    QSet<QString> m_switchedOff;
    TkrMigResult m_r;
};

void TMigRun::SwitchSteps(const QList<TkrMigSwitchStep> &steps, bool disabling)
{
    QSet<int> brokenGroups;
    for (const TkrMigSwitchStep &s : steps) {
        if (s.Group >= 0 && brokenGroups.contains(s.Group))
            continue;
        if (!disabling && !s.Key.isEmpty() && !m_switchedOff.contains(s.Key))
            continue;
        QString error;
        if (!m_to || !m_to->connected())
            error = u"データベース未接続"_s;
        else if (!m_to->execute(CleanStatementText(s.Sql)))
            error = m_to->lastError().text;
        if (error.isEmpty()) {
            if (disabling && !s.Key.isEmpty())
                m_switchedOff.insert(s.Key);
            continue;
        }
        const QString line = MigSwitchFailureLine(s, error);
        Both(line);
        m_r.SwitchFailures << line;
        if (s.Group >= 0)
            brokenGroups.insert(s.Group);
    }
}

void TMigRun::Table(int index)
{
    const TkrMigTable &t = m_job.Tables.at(index);
    const TkrEntityInstance &e = *t.Entity;
    const QString schema = TargetSchema(t);
    const QString table = e.PhysicalName();
    TkrDbSession &from = *m_job.From;
    TkrDbSession &to = *m_to;
    qint64 total = 0, read = 0, committed = 0;
    m_recList.clear();

    auto refuse = [&](const QVariantList &values, const QString &message) {
        const QString n = QString::number(m_recList.size() + 1);
        m_logList << u"ERR"_s + n + u": "_s + message;
        QStringList texts;
        for (const QVariant &v : values)
            texts << RecText(v);
        m_recList << u"ERR"_s + n + u": "_s + texts.join(u',');
        ++m_r.RowsRefused;
    };

    // Preparation: the delete, the source's columns, the statement, the count.
    std::unique_ptr<TkrRowReader> reader;
    std::unique_ptr<TWriter> writer;
    QList<TCol> cols;
    bool passedOver = false;
    QString failure;
    bool lost = false;
    [&] {
        if (m_job.DelData) {
            Both(u"移行先テーブルのデータを削除中・・・"_s);
            if (!to.execute(u"delete from "_s + Q(schema) + u'.' + Q(table))) {
                failure = to.lastError().text;
                lost = MigConnectionLost(to, to.lastError());
                return;
            }
        }
        Both(schema + u'.' + table + u" への移行を開始・・・"_s);
        if (m_hooks.TableResult)
            m_hooks.TableResult(index, QString());
        // The source's columns with their types: time values travel as text,
        // which keeps their fractions of a second whole.
        QStringList names, selects;
        QString error;
        const QString src = TkrRowReader::QuoteName(m_job.FromType, t.SourceSchema) + u'.' +
                            TkrRowReader::QuoteName(m_job.FromType, t.SourceTable);
        if (m_job.FromType == dtPostgreSQL || m_job.FromType == dtMySQL) {
            auto q = from.open(u"SELECT column_name, data_type FROM information_schema.columns "
                               u"WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position"_s,
                               {t.SourceSchema, t.SourceTable});
            if (!q) {
                failure = from.lastError().text;
                return;
            }
            while (q->next()) {
                const QString name = q->value(0).toString();
                const QString type = q->value(1).toString().toLower();
                names << name;
                const QString qn = TkrRowReader::QuoteName(m_job.FromType, name);
                selects << MigSourceSelect(m_job.FromType, m_job.ToType, qn, type);
            }
            if (names.isEmpty()) {
                failure = u"移行元テーブル %1 がありません。"_s.arg(src);
                return;
            }
        } else {
            names = TkrRowReader::ColumnNames(from, m_job.FromType, src, error);
            if (!error.isEmpty()) {
                failure = error;
                return;
            }
            for (const QString &n : std::as_const(names))
                selects << TkrRowReader::QuoteName(m_job.FromType, n);
        }
        const QList<qsizetype> sources = MigPairColumns(e, names, m_job.FromType);
        QStringList targets;
        for (qsizetype i = 0; i < e.Attributes().Count(); ++i) {
            const TkrAttribute *a = e.Attributes()[i];
            if (a->ColumnType() == stLogical)
                continue;
            const int kind = std::max(0, a->MigSetType());
            if (kind == 4 || kSkipTypes.contains(a->DataType()))
                continue;
            TCol c{a, -1, kind};
            if (kind == 0) {
                c.Source = int(sources[i]);
                if (c.Source < 0) {
                    passedOver = true;
                    continue;
                }
            }
            cols << c;
            targets << Q(a->ColumnName());
        }
        if (cols.isEmpty()) {
            failure = u"移行する列がありません。"_s;
            return;
        }
        TkrRowReader::Options o;
        o.Chunk = m_job.ReadChunk;
        o.Stop = m_hooks.Stop;
        reader = TkrRowReader::ForTable(from, m_job.FromType, t.SourceSchema, t.SourceTable, selects.join(u", "_s), o);
        if (!reader->Open()) {
            failure = reader->Error();
            return;
        }
        total = reader->Count();
        if (total < 0) {
            failure = reader->Error();
            return;
        }
        const QString into = Q(schema) + u'.' + Q(table) + u" ("_s + targets.join(u", "_s) + u")"_s;
        writer = std::make_unique<TWriter>(to, m_job.ToType, u"INSERT INTO "_s + into + u" VALUES "_s,
                                           u"COPY "_s + into + u" FROM STDIN"_s, int(cols.size()),
                                           m_job.CommitCount);
        if (!writer->Prepare(failure)) {
            lost = MigConnectionLost(to, to.lastError());
            return;
        }
        if (!to.beginTransaction()) {
            failure = to.lastError().text;
            lost = MigConnectionLost(to, to.lastError());
        }
    }();
    if (!failure.isEmpty()) {
        reader.reset();
        writer.reset();
        if (to.inTransaction())
            to.rollback();
        Both(u"[テーブルデータ削除失敗："_s + schema + u'.' + table + u"]"_s + failure);
        WriteLines(Folder(schema, table), u"log"_s, u".txt"_s, m_logList);
        m_logList.clear();
        ++m_r.TablesFailed;
        if (lost) {
            m_r.Interrupted = true;
            Both(u"処理が中断されました。"_s);
        }
        return;
    }

    const QString totalText = Num(total);
    auto status = [&] {
        Status(schema + u'.' + table + u"  "_s + Num(read) + u"/"_s + totalText + u"件終了"_s);
        if (m_hooks.Progress)
            m_hooks.Progress(index, read, total);
    };
    TkrDbError error;
    bool broken = false;
    auto commitPoint = [&] {
        if (m_hooks.BeforeCommit)
            m_hooks.BeforeCommit(index, read);
        if (!writer->Send(true, refuse, error) || !writer->Commit(error, committed)) {
            broken = true;
            return;
        }
        status();
        Idle();
    };
    while (!broken && reader->Next()) {
        ++read;
        QVariantList values;
        values.reserve(cols.size());
        QString rowError;
        for (const TCol &c : std::as_const(cols)) {
            QVariant v;
            switch (c.Kind) {
            case 0:
                v = reader->Value(c.Source);
                // A NULL stays NULL, whatever its type.
                if (v.typeId() == QMetaType::Bool && !v.isNull() && m_job.ToType != dtPostgreSQL)
                    v = QVariant(v.toBool() ? 1 : 0);
                break;
            case 1:
                break;
            case 2:
                v = c.Attr->MigSetParam();
                break;
            case 3:
                v = c.Attr->MigSetParam().left(1).repeated(std::max(0, c.Attr->DataLength()));
                break;
            }
            // The value written is what must fit.
            if (v.typeId() == QMetaType::QString && c.Attr->DataLength() > 0) {
                const int m = MigMeasure(m_job.ToType, c.Attr->DataType(), v.toString(), m_job.OracleSJIS);
                if (m > c.Attr->DataLength()) {
                    rowError = u"文字列オーバーフロー"_s;
                    break;
                }
            }
            values << v;
        }
        if (!rowError.isEmpty()) {
            QVariantList source;
            for (int i = 0; i < reader->FieldCount(); ++i)
                source << reader->Value(i);
            refuse(source, rowError);
        } else {
            writer->Add(std::move(values));
            if (!writer->Send(false, refuse, error)) {
                broken = true;
                break;
            }
        }
        if (read % m_job.CommitCount == 0)
            commitPoint();
    }
    if (!broken && !reader->Error().isEmpty()) {
        // The source broke off: what was read goes in, the rest is not reached.
        commitPoint();
        Both(u"[移行元読込失敗："_s + t.SourceSchema + u'.' + t.SourceTable + u"]"_s + reader->Error());
        m_r.Interrupted = true;
    } else if (!broken) {
        commitPoint(); // also after Escape: the rows read so far go in
    }
    const bool stopped = reader->Stopped();
    reader.reset();
    if (broken) {
        if (to.inTransaction())
            to.rollback();
        Both(u"[移行中断："_s + schema + u'.' + table + u"]"_s + error.text);
        // A lost connection, or a commit the server refused: the rest is not reached.
        m_r.Interrupted = true;
    } else if (to.inTransaction()) {
        to.commit(); // empty: opened after the last commit
    }
    writer.reset();
    if (stopped)
        m_r.Stopped = true;
    if (stopped || broken)
        Both(u"処理が中断されました。"_s);

    // End of the table.
    m_r.RowsWritten += committed;
    const bool whole = !broken && !stopped && committed == total && m_recList.isEmpty() &&
                       !passedOver && read == total;
    // A table cut short by a stop or a lost connection holds part of its
    // rows: it counts as one with rows missing, never as not reached.
    if (whole)
        ++m_r.TablesWhole;
    else
        ++m_r.TablesDone;
    Both(u"移行終了 "_s + Num(committed) + u"/"_s + totalText + u"件の成功"_s);
    Both(QString());
    if (m_hooks.TableResult)
        m_hooks.TableResult(index, Num(committed) + u"/"_s + totalText + u"件成功"_s);
    status();
    Idle();
    const QString dir = Folder(schema, table);
    WriteLines(dir, u"log"_s, u".txt"_s, m_logList);
    if (!m_recList.isEmpty())
        WriteLines(dir, u"errRecs"_s, u".txt"_s, m_recList);
    m_logList.clear();
    m_recList.clear();
}

TkrMigResult TMigRun::Run()
{
    QList<const TkrEntityInstance *> ticked;
    for (const TkrMigTable &t : m_job.Tables)
        if (t.Ticked && t.Entity)
            ticked << t.Entity;
    m_r.TablesTicked = int(ticked.size());
    // Unreadable source tables fail in their turn with their own line.
    QStringList unreadable;
    m_r.PassedOver = MigColumnProblems(m_job, &unreadable);
    Both(u"データ移行開始"_s);
    for (const QString &p : std::as_const(m_r.PassedOver))
        Both(p);
    TkrMigSwitchPlan plan;
    if (m_job.DelFK) {
        QList<TkrMigCatalogueTrigger> triggers;
        if (m_job.ToType == dtMySQL) {
            QList<std::pair<QString, QString>> tables;
            for (const TkrEntityInstance *e : ticked)
                tables << std::pair{MigTableSchema(*e, m_job.ToType, m_job.UserTo, m_job.DBNameTo), e->PhysicalName()};
            try {
                triggers = ReadMySQLTriggers(*m_to, tables);
            } catch (const EkrError &e) {
                const QString line = u"[トリガー無効化失敗]"_s + e.message();
                Both(line);
                m_r.SwitchFailures << line;
            }
        }
        plan = BuildMigSwitchPlan(*m_job.Model, m_job.ToType, ticked, m_job.UserTo, m_job.DBNameTo, triggers);
        // What puts everything back, before anything is switched off.
        QDir().mkpath(m_job.LogRoot);
        WriteLines(m_job.LogRoot, u"restore"_s, u".sql"_s, plan.RestoreScript);
        Both(u"外部キーの無効化開始"_s);
        SwitchSteps(plan.DisableFK, true);
        Both(u"トリガーの無効化開始"_s);
        SwitchSteps(plan.DisableTriggers, true);
    }
    for (int i = 0; i < m_job.Tables.size(); ++i) {
        const TkrMigTable &t = m_job.Tables.at(i);
        if (!t.Ticked || !t.Entity)
            continue;
        if (m_r.Stopped || m_r.Interrupted) {
            ++m_r.TablesNotReached;
            continue;
        }
        Table(i);
    }
    if (m_job.DelFK) {
        // A connection that no longer answers is replaced to switch back on.
        if (m_r.Interrupted && m_hooks.Reconnect && (!m_to->connected() || !m_to->execute(u"SELECT 1"_s)))
            m_to = m_hooks.Reconnect();
        Both(u"外部キーの有効化開始"_s);
        SwitchSteps(plan.EnableFK, false);
        Both(u"トリガーの有効化開始"_s);
        SwitchSteps(plan.EnableTriggers, false);
        if (!m_r.SwitchFailures.isEmpty())
            Memo(u"元に戻す文: "_s + QDir(m_job.LogRoot).absolutePath());
    }
    m_r.FinalText = MigFinalText(m_r);
    Memo(m_r.FinalText);
    Memo(m_job.LogRoot + u"　に結果ログを出力しました。"_s);
    return m_r;
}

} // namespace

QString MigSourceSelect(TkrDatabaseType from, TkrDatabaseType to, const QString &quoted,
                        const QString &dataType)
{
    const QString type = dataType.toLower();
    if (from == dtMySQL && type == u"float"_s)
        return u"("_s + quoted + u" + 0e0) AS "_s + quoted;
    const bool timeType =
        type.startsWith(u"timestamp"_s) || type.startsWith(u"time"_s) || type == u"datetime"_s;
    if (!timeType)
        return quoted;
    if (from != dtPostgreSQL)
        return u"CAST("_s + quoted + u" AS CHAR) AS "_s + quoted;
    // A target of another kind keeps no zone and refuses the offset: the
    // value goes as the local time of the source session's zone.
    if (to != dtPostgreSQL && type.endsWith(u"with time zone"_s))
        return quoted +
               (type.startsWith(u"timestamp"_s) ? u"::timestamp::text AS "_s : u"::time::text AS "_s) +
               quoted;
    return quoted + u"::text AS "_s + quoted;
}

QString MigJobProblem(const TkrMigJob &job)
{
    if (job.CommitCount < 1)
        return u"コミット件数には1以上を入力してください。"_s;
    return {};
}

TkrMigCheck MigCheckSettings(const TkrMigCheckInput &in)
{
    TkrMigCheck c;
    if (in.ModelType != in.ToType) {
        c.Message = u"モデルDBと異なる移行先DBが選択されています。"_s;
        return c;
    }
    if (!in.FromConnected) {
        c.Message = u"移行元DBに接続されていません。"_s;
        return c;
    }
    if (!in.ToConnected) {
        c.Message = u"移行先DBに接続されていません。"_s;
        return c;
    }
    if (in.DelData && in.ToType != dtHiRDB && in.ToType != dtSymfoware && !in.DelFK) {
        c.Message = u"データを削除してから移行する場合、\r\n「移行先DBの外部キーを無視する」をチェックしてください。"_s;
        c.Warning = true;
        c.FocusOn = TkrMigCheck::DelFKBox;
        return c;
    }
    bool any = false;
    for (int i = 0; i < in.Tables.size(); ++i) {
        const TkrMigTable &t = in.Tables.at(i);
        if (!t.Ticked || !t.Entity)
            continue;
        any = true;
        c.FocusOn = TkrMigCheck::TableRow;
        c.Row = i;
        if (t.SourceTable.isEmpty()) {
            c.Message = u"移行元テーブルが設定されていません。"_s;
            return c;
        }
        for (const TkrAttribute *a : t.Entity->Attributes())
            if (a->DataType() == u"BFILE"_s) {
                c.Message = u"移行元テーブルに使用できないデータ型【%1】が含まれています。"_s.arg(a->DataType());
                c.Warning = true;
                return c;
            }
    }
    c = {};
    if (!any) {
        c.Message = u"移行対象をひとつ以上選択してください。"_s;
        return c;
    }
    if (in.CommitCount < 1) {
        c.Message = u"コミット件数には1以上を入力してください。"_s;
        c.FocusOn = TkrMigCheck::CommitBox;
    }
    return c;
}

QString MigStoredSchema(const QString &rowSchema, const QString &windowSchema, const QString &sourceTable)
{
    if (sourceTable.isEmpty())
        return {};
    return rowSchema.isEmpty() ? windowSchema : rowSchema;
}

QList<qsizetype> MigPairColumns(const TkrEntityInstance &e, const QStringList &sourceNames,
                                TkrDatabaseType sourceType)
{
    QStringList wanted;
    wanted.reserve(e.Attributes().Count());
    for (const TkrAttribute *a : e.Attributes())
        wanted << (a->ColumnType() == stLogical ? QString() : HeldName(*e.OwnerModel(), a->ColumnName()));
    return PairHeldNames(wanted, sourceNames, TkrNameRule{sourceType}, TkrNameSpace::Inner);
}

QStringList MigPairTables(const TkrModelInstance &model, const QStringList &tables,
                          const QStringList &sourceTables, TkrDatabaseType sourceType)
{
    QStringList wanted;
    wanted.reserve(tables.size());
    for (const QString &t : tables)
        wanted << HeldName(model, t);
    const QList<qsizetype> at = PairHeldNames(wanted, sourceTables, TkrNameRule{sourceType}, TkrNameSpace::Tables);
    QStringList out;
    out.reserve(at.size());
    for (qsizetype i : at)
        out << (i < 0 ? QString() : sourceTables[i]);
    return out;
}

QStringList MigColumnProblems(const TkrMigJob &job, QStringList *unreadable)
{
    QStringList out;
    for (const TkrMigTable &t : job.Tables) {
        if (!t.Ticked || !t.Entity || !job.From)
            continue;
        QString error;
        const QStringList names = TkrRowReader::ColumnNames(
            *job.From, job.FromType,
            TkrRowReader::QuoteName(job.FromType, t.SourceSchema) + u'.' +
                TkrRowReader::QuoteName(job.FromType, t.SourceTable),
            error);
        const QString target = t.Entity->PhysicalName();
        if (!error.isEmpty()) {
            (unreadable ? *unreadable : out) << target + u": "_s + error;
            continue;
        }
        const QList<qsizetype> sources = MigPairColumns(*t.Entity, names, job.FromType);
        QSet<qsizetype> used;
        for (qsizetype i = 0; i < t.Entity->Attributes().Count(); ++i) {
            const TkrAttribute *a = t.Entity->Attributes()[i];
            if (a->ColumnType() == stLogical)
                continue;
            if (sources[i] >= 0)
                used.insert(sources[i]);
            const int kind = std::max(0, a->MigSetType());
            if (kind == 4)
                continue;
            if (kSkipTypes.contains(a->DataType()))
                out << u"%1.%2: 型 %3 の列は移行しません。"_s.arg(target, a->ColumnName(), a->DataType());
            else if (kind == 0 && sources[i] < 0)
                out << u"%1.%2: 移行元テーブル %3 に同じ名前の列がありません。"_s.arg(target, a->ColumnName(),
                                                                                   t.SourceTable);
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!used.contains(i))
                out << u"%1: 移行元の列 %2.%3 は移行先にありません。"_s.arg(target, t.SourceTable, names[i]);
    }
    return out;
}

TkrMigResult RunMigration(const TkrMigJob &job, const TkrMigHooks &hooks)
{
    const QString problem = MigJobProblem(job);
    if (!problem.isEmpty()) {
        TkrMigResult r;
        r.Refusal = problem;
        r.FinalText = problem;
        if (hooks.Log)
            hooks.Log(problem);
        return r;
    }
    return TMigRun(job, hooks).Run();
}

QString MigLogFolderName(const QString &schema, const QString &table)
{
    QString name = schema + u'.' + table;
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.replace(0, dots, QString(dots, u'_'));
    return name;
}

QString MigLogStamp(const QDateTime &t)
{
    return t.toString(u"yyyyMMddhhmmsszzz"_s);
}

QString MigFinalText(const TkrMigResult &r)
{
    if (!r.Refusal.isEmpty())
        return r.Refusal;
    if (r.Clean())
        return u"すべてのデータ移行が終了しました。"_s;
    QString text = u"データ移行を終了しました。完了 %1 テーブル／行の欠けたテーブル %2／失敗 %3 テーブル／未処理 %4 テーブル／拒否 %5 件"_s
                       .arg(r.TablesWhole)
                       .arg(r.TablesDone)
                       .arg(r.TablesFailed)
                       .arg(r.TablesNotReached)
                       .arg(r.RowsRefused);
    if (!r.PassedOver.isEmpty())
        text += u"／移行しない列 %1"_s.arg(r.PassedOver.size());
    if (!r.SwitchFailures.isEmpty())
        text += u"／切替失敗 %1 件"_s.arg(r.SwitchFailures.size());
    return text;
}

int MigMeasure(TkrDatabaseType to, const QString &dataType, const QString &text, bool oracleSJIS)
{
    const QString t = dataType.trimmed().toUpper();
    auto in = [&](std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names)
            if (t == QStringView(n))
                return true;
        return false;
    };
    switch (to) {
    case dtOracle:
        if (in({u"CHAR", u"VARCHAR2"}))
            return int(oracleSJIS ? krEncodeAnsi(text).size() : text.toUtf8().size());
        if (in({u"NCHAR", u"NVARCHAR2"}))
            return int(text.size());
        return -1;
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
        if (in({u"CHAR", u"VARCHAR2", u"VARCHAR", u"LONG VARCHAR", u"CHARACTER", u"CHAR VARYING"}))
            return int(krEncodeAnsi(text).size());
        if (in({u"NCHAR", u"NVARCHAR2", u"NVARCHAR", u"MVARCHAR", u"MCHAR", u"NCHAR VARYING"}))
            return int(text.size());
        return -1;
    case dtPostgreSQL:
    case dtMySQL:
        // Both count characters, a pair of surrogates as one.
        if (in({u"CHAR", u"CHARACTER", u"VARCHAR", u"CHARACTER VARYING", u"CHAR VARYING", u"NCHAR", u"NVARCHAR",
                u"NCHAR VARYING", u"BPCHAR", u"VARCHAR2", u"NVARCHAR2"}))
            return int(text.toUcs4().size());
        return -1;
    default:
        return -1;
    }
}
