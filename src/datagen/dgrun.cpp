#include "datagen/dgrun.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/sqltext.h"
#include "datagen/dgtypes.h"
#include "db/rowwriter.h"
#include "db/serverfilled.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/standin.h"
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
    if (r.NotMade > 0)
        text += u"／未作成 %1 件"_s.arg(r.NotMade);
    return text;
}

namespace {

constexpr qint64 kCommitEvery = 50;
constexpr int kRedraws = 50;
// Bytes of generated rows sent at once at most, commit point or not.
constexpr qint64 kBatchBytes = 1 << 20;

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
    return u"SELECT * FROM "_s + job.Table.Place(schema, p.PhysicalName());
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
        if (m_writer) {
            TkrDbError error;
            qint64 committed = 0;
            if (!m_writer->Commit(error, committed)) {
                Fail(error.text);
                return false;
            }
        } else if (!m_session.commit()) {
            Fail(m_session.lastError().text);
            return false;
        }
        m_result.Committed = m_success;
        m_pending.clear();
        Log(u"%1 件のデータを確定"_s.arg(m_success));
        return true;
    }
    bool Execute(QList<TDgValue> values, const QVariantList &keys, TkrDbError &error);
    // Columns the catalogue says the server fills (generated, identity
    // ALWAYS) that the model holds as ordinary ones: left out, each named.
    void LeaveServerFilled();
    void NameColumnsLeftNull();
    // Random numbers a generated column computes with are drawn small enough
    // for the computed value to fit its column (a price times a quantity),
    // where the settings give no range of their own; each is named.
    void NarrowForGenerated();
    // After the rows: the sequences of columns the run wrote go past them.
    void CatchUpSequences();
    // A numbered key column whose first number the table already holds goes
    // on after the highest one (a second run with the same settings).
    void ContinueSequences();
    // The unique keys whose columns all get values, some of them drawn, with
    // the tuples the table holds.
    void ReadUniqueKeys();
    QString KeyTuple(const QList<qsizetype> &params, const QVariantList &values) const;
    bool Taken(const QVariantList &values) const;
    void Remember(const QVariantList &values);
    // A refused row gives its key back.
    void Forget(const QVariantList &values);
    // INSERT rows of PostgreSQL and MariaDB/MySQL go in batches through the writer.
    bool StartWriter();
    // Sends the rows queued, up to each commit point and committing there;
    // unless last, rows beyond the last commit point reached wait for more,
    // and the last batch goes while they are made. False when the run broke off.
    bool Flush(bool last);
    // Waits for the oldest batch in flight, or for all; false when the run broke off.
    bool LandOne();
    bool Land();
    // Rows since the last commit, counting the batches in flight as they would land whole.
    qint64 SinceCommitAhead() const
    {
        return m_writer->InFlight() ? m_sinceAhead : m_success - m_result.Committed;
    }
    // The counts after the writer sent or settled rows; false when it failed.
    bool Sent(bool sent, const TkrDbError &error, qint64 droppedBefore);
    // The refused row of a batch, as a refused statement of a single row.
    void Refused(const QVariantList &row, const QString &message);
    // A refused row: false when the user stops the run.
    bool AskGoOn();
    QString SchemaOfTable() const
    {
        const TDgTable &t = m_job.Table;
        return t.DBType == dtMySQL ? StandInSchema(t.Schema.trimmed(), t.StandInFor, t.ConnectionDatabase)
                                   : t.Schema.trimmed();
    }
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
    std::unique_ptr<TkrRowWriter> m_writer;
    qint64 m_batchBytes = 0;
    qint64 m_sinceAhead = 0; // SinceCommitAhead() while batches are in flight
    bool m_declined = false; // the user answered No to a refused row
    std::unique_ptr<TDgValueGen> m_values;
    QList<TDgLinkRows> m_links;
    // Rows since the last commit, to put in again after a refused row undid them.
    QList<std::pair<QList<TDgValue>, QVariantList>> m_pending;
    qint64 m_success = 0;
    bool m_ignore = false;
    TDataGenResult m_result;
    // Per unique key: the statement parameters of its columns, the tuples
    // taken, its columns' names, and how many tuples its columns' value
    // lists can make (-1: no such bound).
    struct TUniqueKey
    {
        QList<qsizetype> Params;
        QHash<QString, int> Taken; // tuple, rows holding it (a refused row gives its own back)
        QStringList Names;
        qint64 Capacity = -1;
    };
    QList<TUniqueKey> m_uniqueKeys;
    // The names of a key whose every combination is taken, or empty.
    QString FullKey() const;
    TkrServerFilledColumns m_filled;
    // MariaDB/MySQL: per statement parameter, the members of its ENUM or SET column.
    QList<std::optional<TkrMyMembers>> m_members;
    void ReadMembers();
    // Why the row's values would not arrive as made; empty when they would.
    QString MemberChange(const QList<TDgValue> &values) const;
};

void TRun::NarrowForGenerated()
{
    const TDgTable &t = m_job.Table;
    if (m_filled.Generated.isEmpty() || (t.DBType != dtPostgreSQL && t.DBType != dtMySQL))
        return;
    const QString sql =
        t.DBType == dtPostgreSQL
            ? u"SELECT column_name, generation_expression, numeric_precision, numeric_precision_radix, "
              u"numeric_scale FROM information_schema.columns WHERE table_schema = "
              u"COALESCE(NULLIF(?, ''), current_schema()) AND table_name = ? AND is_generated = 'ALWAYS'"_s
            : u"SELECT COLUMN_NAME, GENERATION_EXPRESSION, NUMERIC_PRECISION, 10, NUMERIC_SCALE FROM "
              u"information_schema.COLUMNS WHERE TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND "
              u"TABLE_NAME = ? AND IS_GENERATED = 'ALWAYS'"_s;
    auto q = m_session.open(sql, {SchemaOfTable(), t.Name});
    if (!q)
        return; // the server refuses a value that does not fit, and says so
    // The largest magnitude each column may take, and the generated column that asks it.
    QHash<TColParams *, std::pair<double, QString>> limits;
    static const QRegularExpression word(u"`((?:[^`]|``)+)`|\"((?:[^\"]|\"\")+)\"|([A-Za-z_][A-Za-z0-9_$]*)"_s);
    try {
        while (q->next()) {
            if (q->isNull(2))
                continue; // not a number
            const int precision = q->value(2).toInt();
            const int scale = q->value(4).toInt();
            // One digit short of the type's: a whole-number type holds less than all its digits.
            const double bound = q->value(3).toInt() == 2 ? std::ldexp(1.0, precision - 1)
                                                          : std::pow(10.0, precision - scale - 1);
            QList<TColParams *> read;
            for (auto it = word.globalMatch(q->value(1).toString()); it.hasNext();) {
                const auto m = it.next();
                const QString name = m.captured(1).isEmpty() ? m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)
                                                             : m.captured(1);
                for (TColParams &p : m_job.Settings.ColParams)
                    if (p.Attr && (p.SetType == stRandNum || p.SetType == stSeqNum) && !read.contains(&p) &&
                        p.Attr->ColumnName().compare(name, Qt::CaseInsensitive) == 0)
                        read << &p;
            }
            if (read.isEmpty())
                continue;
            const double each = std::floor(std::pow(bound, 1.0 / double(read.size())));
            for (TColParams *p : std::as_const(read))
                if (!limits.contains(p) || limits.value(p).first > each)
                    limits.insert(p, {each, q->value(0).toString()});
        }
    } catch (const EkrError &) {
        return;
    }
    for (auto it = limits.cbegin(); it != limits.cend(); ++it) {
        TColParams *p = it.key();
        const double to = it.value().first - 1;
        if (p->SetType != stRandNum || p->NumFrom != 0 || p->NumTo != 0 || to < 1)
            continue; // a range the user set, or a number in turn: as set
        const TkrAttribute &a = *p->Attr;
        if (a.DataLength() > 0 && std::pow(10.0, a.DataLength() - std::max(0, a.DataScale())) <= to + 1)
            continue; // the column's own digits keep it smaller
        if (const qint64 max = dgtypes::WholeTypeMax(a.DataType()); max > 0 && double(max) <= to)
            continue;
        p->NumTo = to;
        Log(u"列 %1 は計算列 %2 の式が読むため、乱数の範囲を 0～%3 にします。"_s.arg(a.ColumnName(), it.value().second,
                                                                                DgNumberText(to)));
    }
}

void TRun::LeaveServerFilled()
{
    const TDgTable &t = m_job.Table;
    QString error;
    if (!ReadServerFilledColumns(m_session, t.DBType, SchemaOfTable(), t.Name, m_filled, error))
        return; // the server refuses the rows instead, and says why
    for (TColParams &p : m_job.Settings.ColParams) {
        if (!p.Attr || !m_filled.Generated.contains(p.Attr->ColumnName(), Qt::CaseInsensitive))
            continue;
        if (SetTypeHasParameter(p.SetType) || p.SetType == stVar)
            Log(u"列 %1 はサーバーが値を決めるため、値を書きません。"_s.arg(p.Attr->ColumnName()));
        p.SetType = stNone;
    }
}

// A column of a type no setting makes a value for (spatial, binary, network
// addresses) goes in as NULL: said, so that nobody looks for its values.
void TRun::NameColumnsLeftNull()
{
    if (m_mode == TDgMode::Update)
        return;
    for (const TColParams &p : std::as_const(m_job.Settings.ColParams)) {
        if (!p.Attr || p.SetType != stNone || m_filled.Generated.contains(p.Attr->ColumnName(), Qt::CaseInsensitive) ||
            m_filled.Sequenced.contains(p.Attr->ColumnName(), Qt::CaseInsensitive))
            continue;
        if (OfferedKinds(*p.Attr, m_job.Table.DBType, false) == QList<TSetType>{stNone})
            Log(u"列 %1 (%2) の値は作成できないため、NULL のままにします。"_s.arg(p.Attr->ColumnName(),
                                                                                  p.Attr->DataType()));
    }
}

void TRun::CatchUpSequences()
{
    const TDgTable &t = m_job.Table;
    for (qsizetype i = 0; i < m_filled.Sequenced.size(); ++i) {
        const QString &column = m_filled.Sequenced.at(i);
        bool written = false;
        for (const qsizetype c : std::as_const(m_statement.ParamColumns))
            written = written || m_job.Settings.ColParams.at(c).Attr->ColumnName() == column;
        for (const TColParams &p : std::as_const(m_job.Settings.ColParams))
            written = written || (p.Attr && p.SetType == stVar && p.Attr->ColumnName() == column);
        if (!written)
            continue;
        for (const QString &sql : SequenceCatchUpSql(t.DBType, t.Place(), t.Model->DQuote(column), column,
                                                     m_filled.SequenceOf.at(i)))
            if (!m_session.execute(sql)) {
                Log(u"列 %1 の順序を進められませんでした: %2"_s.arg(column, m_session.lastError().text));
                break;
            }
    }
}

void TRun::ContinueSequences()
{
    const TDgTable &t = m_job.Table;
    if (!t.Entity || m_mode == TDgMode::Update || (t.DBType != dtPostgreSQL && t.DBType != dtMySQL))
        return;
    QSet<const TkrAttribute *> keyed;
    for (const TkrIndex *x : t.Entity->Indexes())
        if (x->IndexType() == itUniqueC || x->IndexType() == itUniqueK)
            for (const TkrAttribute *a : x->Columns())
                keyed.insert(a);
    for (TColParams &p : m_job.Settings.ColParams) {
        if (!p.Attr || p.SetType != stSeqNum || p.Marume <= 0 || p.FlgPrefix)
            continue;
        if (!p.Attr->IsPrimaryKey() && !keyed.contains(p.Attr))
            continue;
        // The highest number the table holds, and whether it holds the first one.
        const QString c = t.Model->DQuote(p.Attr->ColumnName());
        const QString start = DgNumberText(p.NumFrom);
        QString sql;
        if (dgtypes::IsNumeric(p.Attr->DataType())) {
            sql = u"SELECT MAX(%1), SUM(CASE WHEN %1 = %2 THEN 1 ELSE 0 END) FROM "_s.arg(c, start) + t.Place();
        } else {
            const QString number = t.DBType == dtPostgreSQL ? u"CAST(%1 AS NUMERIC)"_s.arg(c)
                                                            : u"CAST(%1 AS DECIMAL(65,0))"_s.arg(c);
            const QString digits = t.DBType == dtPostgreSQL ? u"%1 ~ '^[0-9]{1,60}$'"_s.arg(c)
                                                            : u"%1 REGEXP '^[0-9]{1,60}$'"_s.arg(c);
            sql = u"SELECT MAX(%1), SUM(CASE WHEN %1 = %2 THEN 1 ELSE 0 END) FROM "_s.arg(number, start) +
                  t.Place() + u" WHERE "_s + digits;
        }
        auto q = m_session.open(sql);
        if (!q || !q->next() || q->isNull(0) || q->isNull(1) || q->value(1).toDouble() < 1)
            continue; // a range of its own: the numbers go as set
        bool ok = false;
        const double highest = q->value(0).toString().toDouble(&ok);
        if (!ok || highest < p.NumFrom)
            continue;
        p.NumFrom = highest + p.Marume;
        Log(u"列 %1 の連番の開始値はテーブルにあるため、テーブルにある値の次の %2 から始めます。"_s.arg(
            p.Attr->ColumnName(), DgNumberText(p.NumFrom)));
    }
}

void TRun::ReadUniqueKeys()
{
    const TDgTable &t = m_job.Table;
    if (!t.Entity || m_mode == TDgMode::Update || (t.DBType != dtPostgreSQL && t.DBType != dtMySQL))
        return;
    QList<QList<const TkrAttribute *>> keys;
    QList<const TkrAttribute *> primary;
    for (const TkrAttribute *a : t.Entity->Attributes())
        if (a->ColumnType() != stLogical && a->IsPrimaryKey())
            primary << a;
    if (!primary.isEmpty())
        keys << primary;
    for (const TkrIndex *x : t.Entity->Indexes())
        if (x->IndexType() == itUniqueC || x->IndexType() == itUniqueK) {
            QList<const TkrAttribute *> columns;
            for (const TkrAttribute *a : x->Columns())
                columns << a;
            keys << columns;
        }
    for (const QList<const TkrAttribute *> &key : std::as_const(keys)) {
        QList<qsizetype> params;
        QStringList names, columns;
        bool drawn = false; // a redraw can change some column of it
        for (const TkrAttribute *a : key) {
            qsizetype param = -1;
            for (qsizetype k = 0; k < m_statement.ParamColumns.size(); ++k)
                if (m_job.Settings.ColParams.at(m_statement.ParamColumns.at(k)).Attr == a)
                    param = k;
            if (param < 0) {
                params.clear();
                break;
            }
            const TSetType type = m_job.Settings.ColParams.at(m_statement.ParamColumns.at(param)).SetType;
            drawn = drawn || (type != stSeqNum && type != stSeqDate && type != stMaster);
            params << param;
            names << t.Model->DQuote(a->ColumnName());
            columns << a->ColumnName();
        }
        if (params.isEmpty() || !drawn)
            continue;
        QList<QVariantList> rows;
        QString error;
        if (!ReadAll(m_session, u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + t.Place(), rows, nullptr,
                     error))
            continue; // the server refuses a duplicate instead, and says so
        QHash<QString, int> taken;
        for (const QVariantList &row : std::as_const(rows)) {
            QStringList cells;
            bool null = false;
            for (const QVariant &v : row) {
                null = null || v.isNull();
                cells << DgSqlText(v).toString();
            }
            if (!null)
                taken.insert(cells.join(QChar(0x1F)), 1);
        }
        // Columns drawn from lists only (ENUM and SET members, booleans):
        // the key holds at most the product of their lists.
        qint64 capacity = 1;
        for (const qsizetype k : std::as_const(params)) {
            const TColParams &p = m_job.Settings.ColParams.at(m_statement.ParamColumns.at(k));
            if (p.SetType != stIn || p.NullPar > 0) {
                capacity = -1;
                break;
            }
            capacity *= std::max<qsizetype>(QSet<QString>(p.Variable.cbegin(), p.Variable.cend()).size(), 1);
            if (capacity > (qint64(1) << 40))
                break;
        }
        m_uniqueKeys.append({params, taken, columns, capacity});
    }
}

QString TRun::FullKey() const
{
    for (const TUniqueKey &k : m_uniqueKeys)
        if (k.Capacity >= 0 && k.Taken.size() >= k.Capacity)
            return k.Names.join(u", "_s);
    return {};
}

QString TRun::KeyTuple(const QList<qsizetype> &params, const QVariantList &values) const
{
    QStringList cells;
    for (const qsizetype k : params) {
        const QVariant &v = values.at(k);
        if (v.isNull())
            return {}; // NULLs never collide
        cells << DgSqlText(v).toString();
    }
    return cells.join(QChar(0x1F));
}

bool TRun::Taken(const QVariantList &values) const
{
    for (const TUniqueKey &k : m_uniqueKeys) {
        const QString tuple = KeyTuple(k.Params, values);
        if (!tuple.isEmpty() && k.Taken.contains(tuple))
            return true;
    }
    return false;
}

void TRun::Remember(const QVariantList &values)
{
    for (TUniqueKey &k : m_uniqueKeys) {
        const QString tuple = KeyTuple(k.Params, values);
        if (!tuple.isEmpty())
            ++k.Taken[tuple];
    }
}

void TRun::Forget(const QVariantList &values)
{
    for (TUniqueKey &k : m_uniqueKeys) {
        const QString tuple = KeyTuple(k.Params, values);
        auto it = k.Taken.find(tuple);
        if (!tuple.isEmpty() && it != k.Taken.end() && --it.value() <= 0)
            k.Taken.erase(it);
    }
}

void TRun::ReadMembers()
{
    m_members.clear();
    if (m_job.Table.DBType != dtMySQL)
        return;
    const QHash<QString, TkrMyMembers> columns = krMyMemberColumns(m_session, SchemaOfTable(), m_job.Table.Name);
    if (columns.isEmpty())
        return;
    for (const qsizetype k : std::as_const(m_statement.ParamColumns)) {
        const TColParams &p = m_job.Settings.ColParams.at(k);
        const auto it = p.Attr ? columns.constFind(p.Attr->ColumnName().toLower()) : columns.cend();
        m_members << (it == columns.cend() ? std::nullopt : std::optional<TkrMyMembers>(*it));
    }
}

QString TRun::MemberChange(const QList<TDgValue> &values) const
{
    for (qsizetype k = 0; k < m_members.size() && k < values.size(); ++k) {
        const QVariant &v = values.at(k).Value;
        if (!m_members.at(k) || v.isNull())
            continue;
        const QString text = DgSqlText(v).toString();
        if (const QString why = krMyMemberChange(*m_members.at(k), text); !why.isEmpty())
            return u"値 %1 は列 %2 では別の値になるため書けません（%3）。"_s.arg(
                text, m_job.Settings.ColParams.at(m_statement.ParamColumns.at(k)).Attr->ColumnName(), why);
    }
    return {};
}

namespace {

QVariantList DgPlainValues(const QList<TDgValue> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const TDgValue &v : values)
        out.append(v.Value);
    return out;
}

} // namespace

bool TRun::StartWriter()
{
    const TDgTable &t = m_job.Table;
    if (m_mode == TDgMode::Update || m_ado || (t.DBType != dtPostgreSQL && t.DBType != dtMySQL))
        return true;
    const int columns = int(m_statement.ParamColumns.size());
    m_writer = std::make_unique<TkrRowWriter>(m_session, t.DBType, m_statement.Head,
                                              u"COPY "_s + m_statement.Into + u" FROM STDIN"_s, columns,
                                              int(kCommitEvery), QList<bool>(columns, false));
    // Fixed texts of the user's own (functions, expressions) repeat in every row: no COPY then.
    if (m_statement.Fixed || t.DBType == dtMySQL)
        m_writer->SetRowPieces(m_statement.RowPieces);
    m_writer->SetTextValues();
    // As the single-row statements before: the server's notes are not read.
    m_writer->SetNoWarnings();
    QString error;
    if (!m_writer->Prepare(error)) {
        Fail(error);
        return false;
    }
    return true;
}

void TRun::Refused(const QVariantList &row, const QString &message)
{
    ++m_result.Refused;
    LogLines(message);
    Forget(row);
    if (!AskGoOn()) {
        m_declined = true;
        m_writer->Stop();
    }
}

bool TRun::AskGoOn()
{
    if (m_ignore)
        return true;
    const QString text = m_mode == TDgMode::Update ? u"データ更新中にエラーが発生しました。\r\n処理を継続しますか？"_s
                                                   : u"データ生成中にエラーが発生しました。\r\n処理を継続しますか？"_s;
    if (!m_hooks.AskContinue || m_hooks.AskContinue(text, m_ignore))
        return true;
    m_result.Stopped = true;
    return false;
}

bool TRun::Sent(bool sent, const TkrDbError &error, qint64 droppedBefore)
{
    m_success = m_result.Committed + m_writer->Sent();
    // Rows after the one that stopped the run were never tried.
    m_result.Attempted -= m_writer->Dropped() - droppedBefore;
    if (!sent) {
        ++m_result.Refused;
        Fail(error.text);
        return false;
    }
    if (m_success - m_result.Committed >= kCommitEvery)
        return Commit() && Begin();
    return true;
}

bool TRun::LandOne()
{
    if (!m_writer || !m_writer->InFlight())
        return true;
    const auto refused = [this](const QVariantList &row, const QString &message) { Refused(row, message); };
    const qint64 dropped = m_writer->Dropped();
    TkrDbError error;
    TkrRowLanding landing;
    const bool sent = m_writer->Land(refused, error, landing);
    if (landing.Committed > 0) {
        m_result.Committed += landing.Committed;
        m_success = m_result.Committed;
        Log(u"%1 件のデータを確定"_s.arg(m_success));
    }
    if (landing.CommitFailed) {
        m_success = m_result.Committed + m_writer->Sent();
        Fail(error.text);
        return false;
    }
    return Sent(sent, error, dropped);
}

bool TRun::Land()
{
    while (m_writer && m_writer->InFlight())
        if (!LandOne())
            return false;
    return true;
}

bool TRun::Flush(bool last)
{
    m_batchBytes = 0;
    if (!last) {
        // A full batch follows one in flight that commits, sent as soon as
        // that one went in; the oldest lands first while two are out.
        while (m_writer->InFlight() >= 2)
            if (!LandOne() || m_declined)
                return !m_result.Failed;
        if (m_writer->InFlight() && SinceCommitAhead() == 0 && m_writer->Queued() >= kCommitEvery &&
            m_writer->Launch(kCommitEvery, true))
            return true;
    }
    if (!Land())
        return false;
    const auto refused = [this](const QVariantList &row, const QString &message) { Refused(row, message); };
    while (m_writer->Queued() > 0 && !m_declined) {
        // No further than the next commit point; the rows beyond wait in the queue.
        const qint64 room = kCommitEvery - (m_success - m_result.Committed);
        const qint64 take = std::min<qint64>(room, m_writer->Queued());
        // The last batch before more rows are made goes while they are made.
        if (!last && (take < room || m_writer->Queued() - take < kCommitEvery) &&
            m_writer->Launch(take, take == room)) {
            m_sinceAhead = take == room ? 0 : m_success - m_result.Committed + take;
            return true;
        }
        TkrDbError error;
        const qint64 dropped = m_writer->Dropped();
        const bool sent = m_writer->Send(true, refused, error, room);
        if (!Sent(sent, error, dropped))
            return false;
        if (!last && m_writer->Queued() < kCommitEvery - (m_success - m_result.Committed))
            break;
    }
    return true;
}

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
    if (m_hooks.BeforeRow) {
        // What the hook does meets the rows before it where they are.
        if (!Land() || m_declined)
            return false;
        m_hooks.BeforeRow(m_result.Attempted);
    }
    QList<TDgValue> values = m_values->Row(rowNumber);
    // A row whose unique key the table already holds is drawn again.
    for (int tries = 0; tries < kRedraws && !m_uniqueKeys.isEmpty() && Taken(DgPlainValues(values)); ++tries) {
        m_values->Shuffle();
        values = m_values->Row(rowNumber);
    }
    // A key whose every value is taken: no further row can go in, said once.
    if (!m_uniqueKeys.isEmpty() && Taken(DgPlainValues(values))) {
        if (const QString key = FullKey(); !key.isEmpty()) {
            m_result.NotMade = std::max<qint64>(m_result.Asked - m_result.Attempted, 1);
            Log(u"一意キー (%1) の値の組み合わせをすべて使ったため、残りの %2 件は作成しません。"_s.arg(key).arg(
                m_result.NotMade));
            return false;
        }
    }
    ++m_result.Attempted;
    // A value the server would take for a member's index, or store as
    // another member: the row is refused here, named, as the server's own
    // refusals are.
    if (const QString why = MemberChange(values); !why.isEmpty()) {
        ++m_result.Refused;
        LogLines(why);
        if (!AskGoOn()) {
            m_declined = true;
            return false;
        }
        if (m_hooks.Progress)
            m_hooks.Progress(m_result.Committed, m_result.Attempted);
        return true;
    }
    if (m_writer) {
        // Into the batch; its key is held from now on, and given back if the row is refused.
        QVariantList row = DgPlainValues(values);
        if (!m_uniqueKeys.isEmpty())
            Remember(row);
        for (const QVariant &v : std::as_const(row))
            m_batchBytes += krValueBytes(v);
        m_writer->Add(std::move(row));
        // The batch goes when it reaches the next commit point, or sooner when it is large.
        if (SinceCommitAhead() + m_writer->Queued() >= kCommitEvery || m_batchBytes >= kBatchBytes) {
            if (!Flush(false))
                return false;
            if (m_declined)
                return false;
        }
        if (m_hooks.Progress)
            m_hooks.Progress(m_result.Committed, m_result.Attempted);
        return true;
    }
    TkrDbError error;
    if (Execute(values, keys, error)) {
        Remember(DgPlainValues(values));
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
        if (!AskGoOn())
            return false;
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
    // Asked for from the start: a run that fails before its first row says how many it did not make.
    if (m_mode == TDgMode::Normal)
        m_result.Asked = s.Count;
    Log(u"SQL 文の生成中..."_s);
    if (m_mode == TDgMode::Master && table.DBType == dtSymfoware) {
        Fail(u"Symfoware では親テーブルに従属するデータは作成できません。"_s);
        return Finish();
    }
    if (m_mode == TDgMode::Master && !m_job.Master) {
        Fail(u"親テーブルを指定して下さい。"_s);
        return Finish();
    }
    LeaveServerFilled();
    NameColumnsLeftNull();
    NarrowForGenerated();
    ContinueSequences();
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
    ReadUniqueKeys();
    ReadMembers();
    if (!StartWriter())
        return Finish();
    if (!m_ado && !m_writer) {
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
        QString sql = u"SELECT "_s + keys.join(u',') + u" FROM "_s + table.Place();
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
    // The rows in flight land and those still queued go in, also when the
    // user stopped the run between rows.
    if (m_writer && !m_result.Failed && Land() && !m_declined)
        Flush(true);
    if (!m_result.Failed) {
        if (Commit()) {
            if (m_session.inTransaction())
                m_session.commit(); // nothing left in it
        }
    }
    if (m_result.Committed > 0)
        CatchUpSequences();
    return Finish();
}

TDataGenResult TRun::Finish()
{
    // The session is the run's own again before anything else asks it.
    Land();
    // Nothing is left open: what was not committed above is undone.
    if (m_session.inTransaction())
        m_session.rollback();
    if (m_hooks.Progress)
        m_hooks.Progress(m_result.Committed, m_result.Attempted);
    // A run broken off, or ended after an error, leaves the rows it never tried unmade.
    // Rows made but still queued when it ended were never tried either.
    if (m_result.Failed || m_declined)
        m_result.NotMade =
            std::max({m_result.NotMade, m_result.Asked - m_result.Attempted,
                      m_result.Asked - m_result.Committed - m_result.Refused - m_result.RolledBack});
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
