#pragma once
// The values of one generated row: for each parameter of the statement the
// value its column's setting gives, drawn from a seedable random source.

#include <QHash>
#include <QList>
#include <QVariant>
#include <random>

#include "datagen/dgstatements.h"

// The generator's random source; a fixed seed repeats every draw.
class TkrDgRandom
{
public:
    TkrDgRandom(); // seeded from the clock
    explicit TkrDgRandom(quint64 seed)
        : m_gen(seed)
    {
    }
    // A whole number drawn uniformly from 0 to n - 1; 0 for n < 1.
    qint64 Below(qint64 n);
    // A real number drawn uniformly from [0, 1).
    double Real();

private:
    std::mt19937_64 m_gen;
};

// The rows one link table supplies, read once per run, and where the run stands in them.
struct TDgLinkRows
{
    QString Sql;              // SELECT of the link columns
    QList<QVariantList> Rows; // filled by the run
    qsizetype Pos = -1;       // -1: not read yet
    bool Empty = false;       // the table had no rows
};

// One SELECT per link table (tables compared without regard to case), with
// the columns that take values from it; sets LinkQueryTabPos and
// LinkQueryColPos of the link columns. Key columns of an update take part
// only when they are filled, which they never are.
QList<TDgLinkRows> BuildLinkQueries(TDataGenSettings &s, const TDgTable &table);

// A value for one parameter. On HiRDB and Symfoware a date-time value is
// marked to be written into the statement text as a literal.
struct TDgValue
{
    QVariant Value;
    bool DateMark = false;
    bool InText = false; // written into the statement text: no parameter any more
};

// A NULL a statement parameter can carry on every driver.
QVariant DgNull();
// A value read from a database as statement text in the C locale: dates as
// yyyy-MM-dd HH:mm:ss, numbers without grouping; a NULL stays NULL.
QVariant DgSqlText(const QVariant &v);

class TDgValueGen
{
public:
    TDgValueGen(const TDataGenSettings &s, const TDgTable &table, const TDgStatement &statement,
                TkrDgRandom &random);

    // The link rows of the run (BuildLinkQueries, filled).
    void SetLinkRows(QList<TDgLinkRows> *links) { m_links = links; }
    // The parent row in hand of a parent run: its values and field names (upper case).
    void SetParentRow(const QVariantList *row, const QHash<QString, int> *fields)
    {
        m_parentRow = row;
        m_parentFields = fields;
    }

    // The values of one row, one per :COL parameter in order.
    QList<TDgValue> Row(qint64 rowNumber);
    // Each link table at a row drawn at random: a row drawn again takes
    // other parents.
    void Shuffle();

    // The value of one setting alone (no NULL draw).
    TDgValue ValueOf(const TColParams &p, qint64 rowNumber);

private:
    void MoveLinks();
    TDgValue RandNum(const TColParams &p);
    QString RandStr(const TColParams &p);
    TDgValue DateValue(const TColParams &p, const QDate &day, int dateType, const QTime &time, bool seq);
    QString Cut(const TColParams &p, QString s) const;
    bool Ado() const { return m_table.DBType == dtHiRDB || m_table.DBType == dtSymfoware; }
    bool National(const TColParams &p) const;

    const TDataGenSettings &m_settings;
    const TDgTable &m_table;
    const TDgStatement &m_statement;
    TkrDgRandom &m_random;
    QList<TDgLinkRows> *m_links = nullptr;
    const QVariantList *m_parentRow = nullptr;
    const QHash<QString, int> *m_parentFields = nullptr;
    QList<bool> m_hasLength; // per parameter
    QList<bool> m_json;      // per parameter: the column holds JSON
};

// Days since 30 December 1899: the date numbers of the HiRDB and Symfoware drivers.
qint64 OleDayNumber(const QDate &d);

// Writes marked values of one row into the statement text as literals
// (HiRDB: quoted text; Symfoware: DATE, TIME or TIMESTAMP before it) and
// answers the text; the values left as parameters stay in `values` with
// their mark cleared. A NULL becomes NULL.
QString WriteDateLiterals(const QString &sql, QList<TDgValue> &values, TkrDatabaseType db);
