/*
 * Produces the generated values of a run, row by row. BuildLinkQueries writes one SELECT per
 * linked table and notes in the settings which query and column feed them, so it has to run before
 * link values are asked for. Row then advances the position in every non-empty link result and
 * calls ValueOf for the parameters in the order of the statement's ParamColumns, replacing some by
 * NULL. Values that must stand in the SQL text as date literals carry a mark, which
 * WriteDateLiterals acts on afterwards. All draws of a TDgValueGen share one TkrDgRandom, so
 * adding or moving a draw changes the values that follow.
 */
#include "datagen/dgvalues.h"

#include <QDateTime>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

// The seed mixes two clocks, so the same settings give different data from run to run.
TkrDgRandom::TkrDgRandom()
    : m_gen(quint64(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            quint64(std::chrono::system_clock::now().time_since_epoch().count()))
{
}

qint64 TkrDgRandom::Below(qint64 n)
{
    // Covers empty lists and reversed ranges, where n - 1 would wrap to a huge unsigned bound. The
    // answer 0 is no valid index into an empty list, so callers still have to test for one.
    if (n < 1)
        return 0;
    return qint64(std::uniform_int_distribution<quint64>(0, quint64(n - 1))(m_gen));
}

double TkrDgRandom::Real()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_gen);
}

QVariant DgNull()
{
    // Null but valid: the variant keeps the type QString, which a plain QVariant() would not have.
    return QVariant(QMetaType::fromType<QString>());
}

namespace {

const QString kDateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

// A number as statement text: whole numbers in full, others with up to 15
// significant digits; always the C locale.
QString NumText(double v)
{
    // Below 1e15 a whole double is exact and fits qint64, so 3.0 gives "3". For other numbers 15
    // digits drop the binary noise: 0.1 + 0.2 gives "0.3".
    if (std::abs(v) < 1e15 && v == std::floor(v))
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// Two digits of a number below 100 into the text at `at`.
void DgTwoDigits(char16_t *at, int n)
{
    at[0] = char16_t(u'0' + n / 10);
    at[1] = char16_t(u'0' + n % 10);
}

// yyyy-MM-dd as QDate::toString writes it, without its format parser for
// the years of four digits.
QString DgDayText(const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // getDate sets the year of an invalid date to 0, so that case leaves here too, and toString
    // answers an empty text.
    if (y < 1 || y > 9999)
        return d.toString(u"yyyy-MM-dd"_s);
    char16_t text[10] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0'};
    DgTwoDigits(text, y / 100);
    DgTwoDigits(text + 2, y % 100);
    DgTwoDigits(text + 5, m);
    DgTwoDigits(text + 8, day);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// HH:mm:ss as QTime::toString writes it.
QString DgTimeText(const QTime &t)
{
    // The parts of an invalid time are -1, which DgTwoDigits would turn into characters that are
    // no digits.
    if (!t.isValid())
        return t.toString(u"HH:mm:ss"_s);
    char16_t text[8] = {u'0', u'0', u':', u'0', u'0', u':', u'0', u'0'};
    DgTwoDigits(text, t.hour());
    DgTwoDigits(text + 3, t.minute());
    DgTwoDigits(text + 6, t.second());
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

// d may be 18 at most, since 10^19 no longer fits qint64; the callers cap scale and length
// accordingly.
qint64 Pow10(int d)
{
    qint64 n = 1;
    for (int i = 0; i < d; ++i)
        n *= 10;
    return n;
}

// RandStr draws from these lists with the literal counts 26, 36, 71 and 6. Whoever changes a list
// must change its count there: too high a count reads past the end, too low a one leaves entries
// undrawn.
const QString kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
const QString kAlnum = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
const QString kFullWidth =
    u"０１２３４５６７８９あいうえおかきくけこさしすせそたちつてとなにぬねのはまやらわアイウエオカキクケコサシスセソタチツテトナニヌネノハマヤラワ　"_s;
const QStringList kDomains = {u".com"_s, u".co.jp"_s, u".ne.jp"_s, u".ac.jp"_s, u".jp"_s, u".net"_s};

} // namespace

QVariant DgSqlText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return DgNull();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // Milliseconds are written when there are some, so a time on the full second keeps the
        // shorter form.
        return d.toString(d.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"_s : kDateTimeFormat);
    }
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QTime:
        return v.toTime().toString(u"HH:mm:ss"_s);
    case QMetaType::Double:
    case QMetaType::Float:
        return NumText(v.toDouble());
    default:
        return v.toString();
    }
}

qint64 OleDayNumber(const QDate &d)
{
    // 30 December 1899 is day 0 of OLE dates, which makes 1 January 1900 day 2.
    return QDate(1899, 12, 30).daysTo(d);
}

// Columns linked to the same table share a query and with it the current row, so their values fit
// together. Two settings on columns A and B of table T give "SELECT A, B FROM T", with
// LinkQueryTabPos 0 for both and LinkQueryColPos 0 and 1.
QList<TDgLinkRows> BuildLinkQueries(TDataGenSettings &s, const TDgTable &table)
{
    QList<TDgLinkRows> out;
    QStringList refs;    // lower case, for the lookup
    QList<int> counters; // columns so far per reference
    const TkrModelInstance &m = *table.Model;
    const bool update = s.Mode == TDgMode::Update;
    for (TColParams &p : s.ColParams) {
        if (!p.Attr || p.SetType != stLink || !p.LinkTable || !p.LinkColumn)
            continue;
        if (update && p.Attr->IsPrimaryKey())
            continue; // an update never fills its keys
        const TkrEntityInstance &t = *p.LinkTable;
        QString ref = table.Place(t.Schema(), t.PhysicalName());
        if (!t.Schema().trimmed().isEmpty()) {
            const QString db = m.GetDBMapPName(t.DBMappingID());
            // In a SQL Server model of several databases, a table mapped to a named database is
            // reached as database, schema and table.
            if (IsSQLServerMultiDB(m.DBOption.DBType, m.DBOption.DBMulti) && t.DBMappingID() > 0 && !db.isEmpty())
                ref = m.DQuote(db) + u'.' + ref;
        }
        const QString column = m.DQuote(p.LinkColumn->ColumnName());
        // References that differ in case alone count as the same table.
        qsizetype i = refs.indexOf(ref.toLower());
        if (i < 0) {
            i = refs.size();
            refs << ref.toLower();
            counters << 0;
            out.append({u"SELECT "_s + column + u" FROM "_s + ref});
        } else {
            ++counters[i];
            // The new column goes in front of FROM, at the end of the select list, so the
            // positions handed out earlier stay valid.
            out[i].Sql.insert(out[i].Sql.indexOf(u" FROM "_s), u", "_s + column);
        }
        p.LinkQueryTabPos = int(i);
        p.LinkQueryColPos = counters.at(i);
    }
    return out;
}

TDgValueGen::TDgValueGen(const TDataGenSettings &s, const TDgTable &table, const TDgStatement &statement,
                         TkrDgRandom &random)
    : m_settings(s)
    , m_table(table)
    , m_statement(statement)
    , m_random(random)
{
    // Both lists run parallel to ParamColumns. They are filled once because the answers need a
    // type-table lookup and a search through the table's checks, too much work to repeat for every
    // row.
    for (const qsizetype i : statement.ParamColumns) {
        m_hasLength << ColumnHasLength(*table.Model, table.DBType, *s.ColParams.at(i).Attr);
        m_json << IsJsonColumn(*s.ColParams.at(i).Attr);
    }
}

void TDgValueGen::MoveLinks()
{
    if (!m_links)
        return;
    for (TDgLinkRows &q : *m_links) {
        if (q.Empty)
            continue;
        if (q.Pos >= 0) {
            while (q.Pos < q.Rows.size()) {
                // Out of 20 draws one stays on the row, one moves on and draws again, and 18 move
                // on by one and stop. The rows are thus taken nearly in order, with an occasional
                // repeat or skip.
                const qint64 d = m_random.Below(20);
                if (d == 0)
                    break;
                ++q.Pos;
                if (d >= 2)
                    break;
            }
        }
        // A negative position means no row has been taken yet, and one past the end wraps round to
        // the first row. A result without rows is flagged Empty here, and later calls pass it by.
        if (q.Pos < 0 || q.Pos >= q.Rows.size()) {
            q.Pos = 0;
            q.Empty = q.Rows.isEmpty();
        }
    }
}

void TDgValueGen::Shuffle()
{
    if (!m_links)
        return;
    for (TDgLinkRows &q : *m_links)
        if (!q.Rows.isEmpty())
            q.Pos = m_random.Below(q.Rows.size());
}

bool TDgValueGen::National(const TColParams &p) const
{
    const QString &t = p.Attr->DataType();
    if (m_table.DBType == dtHiRDB)
        return t == u"NCHAR"_s || t == u"NVARCHAR"_s;
    if (m_table.DBType == dtSymfoware)
        return t == u"NCHAR"_s || t == u"NCHAR VARYING"_s;
    return false;
}

QList<TDgValue> TDgValueGen::Row(qint64 rowNumber)
{
    // Moves once per row, before any value is read; moving per column would tear apart the values
    // taken from one linked row.
    MoveLinks();
    QList<TDgValue> out;
    out.reserve(m_statement.ParamColumns.size());
    for (qsizetype k = 0; k < m_statement.ParamColumns.size(); ++k) {
        const TColParams &p = m_settings.ColParams.at(m_statement.ParamColumns.at(k));
        // NullPar is a percentage: Below(100) gives 0 to 99, so 0 never makes a NULL and 100
        // always does.
        if (m_random.Below(100) < p.NullPar) {
            const QString &t = p.Attr->DataType();
            // A NULL of a date column is still written as a literal where dates are.
            out.append({DgNull(), Ado() && m_table.DBType == dtHiRDB && (t == u"TIME"_s || t == u"TIMESTAMP"_s)});
            continue;
        }
        out.append(ValueOf(p, rowNumber));
    }
    return out;
}

QString TDgValueGen::Cut(const TColParams &p, QString s) const
{
    // The index comes from the address of p, which must therefore be an element of
    // m_settings.ColParams and not a copy. For a column that is no parameter the length question
    // is asked afresh.
    const qsizetype k = m_statement.ParamColumns.indexOf(qsizetype(&p - m_settings.ColParams.constData()));
    const bool hasLength = k >= 0 ? m_hasLength.at(k) : ColumnHasLength(*m_table.Model, m_table.DBType, *p.Attr);
    const int length = p.Attr->DataLength();
    if (m_table.DBType == dtSQLServer || m_table.DBType == dtSQLAzure) {
        if (dgtypes::IsSqlServerLongText(p.Attr->DataType()))
            return s.left(4000);
    }
    // A MariaDB/MySQL BINARY(n) or VARBINARY(n) holds n bytes, whatever the characters.
    if (m_table.DBType == dtMySQL && length > 0 &&
        (p.Attr->DataType() == u"BINARY"_s || p.Attr->DataType() == u"VARBINARY"_s)) {
        // Characters are dropped from the end until the UTF-8 bytes fit. For a length of 4, あいう
        // shrinks from 9 bytes to 6 and then to 3, leaving あ.
        while (s.toUtf8().size() > length)
            s.chop(1);
        return s;
    }
    if (hasLength && length > 0 && s.size() > length)
        s.truncate(length);
    return s;
}

TDgValue TDgValueGen::ValueOf(const TColParams &p, qint64 rowNumber)
{
    const TkrAttribute &a = *p.Attr;
    const QString &t = a.DataType();
    switch (p.SetType) {
    case stSeqNum: {
        // Row 0 gets NumFrom itself. Starting at 100 with a step of 5, row 3 gets 115.
        const QString num = NumText(p.NumFrom + double(rowNumber) * p.Marume);
        QString prefix = p.StrPrefix;
        if (National(p))
            prefix = ToFullWidth(prefix);
        QString value = prefix;
        if (p.StrFull) {
            // Zeros fill what the prefix and the digits leave of the column's length: length 8,
            // prefix AB and number 42 leave 4, giving AB000042. A full-width character of the
            // prefix counts as two. A value already too long gets no zeros and is not cut.
            const int zeros = a.DataLength() - int(num.size()) - SjisByteCount(prefix);
            if (zeros > 0)
                value += QString(zeros, u'0');
        }
        value += num;
        return {National(p) ? ToFullWidth(value) : value};
    }
    case stSeqDate: {
        // Without a start date the sequence begins at day 0 of OLE dates and gains one day per
        // row.
        const QDate start = p.DateFrom.isValid() ? p.DateFrom.date() : QDate(1899, 12, 30);
        return DateValue(p, start.addDays(rowNumber), 1, QTime(0, 0), true);
    }
    case stRandNum:
        return RandNum(p);
    case stRandStr: {
        // Cutting comes before the JSON quotes and the widening, so the closing quote cannot be
        // cut off.
        QString s = Cut(p, RandStr(p));
        // A JSON column takes its random text as a JSON string (no quote or
        // backslash is ever drawn).
        const qsizetype k = m_statement.ParamColumns.indexOf(qsizetype(&p - m_settings.ColParams.constData()));
        if (k >= 0 && m_json.at(k))
            return {QString(u'"' + s + u'"')};
        return {National(p) ? ToFullWidth(s) : s};
    }
    case stRandDate: {
        const QDate from = p.DateFrom.isValid() ? p.DateFrom.date() : QDate(1899, 12, 30);
        // A missing end date stands for the start day, and an end before the start has the same
        // effect. From 1 to 3 April the draw is Below(3), giving an offset of 0, 1 or 2 days.
        const QDate to = p.DateTo.isValid() ? p.DateTo.date() : from;
        // Both ends are drawn: the end day too.
        const qint64 days = m_random.Below(std::max<qint64>(from.daysTo(to), 0) + 1);
        const QDate day = from.addDays(days);
        QTime time;
        // Real() stays below 1, so the second of the day is 86399 at most and the time cannot wrap
        // into the next day.
        if (p.DateType == 0)
            time = QTime(0, 0).addSecs(int(m_random.Real() * 86400));
        else if (p.DateType == 2)
            time = QTime(int(m_random.Below(24)), int(m_random.Below(60)), int(m_random.Below(60)));
        else
            time = QTime(0, 0);
        return DateValue(p, day, p.DateType, time, false);
    }
    case stIn: {
        // An empty list of choices gives an empty string, not NULL.
        if (p.Variable.isEmpty())
            return {QString(u""_s)};
        return {p.Variable.at(m_random.Below(p.Variable.size()))};
    }
    case stTemplate: {
        QString value;
        // Below answers 0 for an empty list, so the index is used only after the test that
        // follows. The separator is written just when both parts have text.
        const qint64 i = m_random.Below(p.Template1.size());
        if (!p.Template1.isEmpty())
            value = p.Template1.at(i);
        const qint64 j = m_random.Below(p.Template2.size());
        if (!p.Template2.isEmpty()) {
            if (!value.isEmpty())
                value += p.TemplateSep;
            value += p.Template2.at(j);
        }
        return {Cut(p, value)};
    }
    case stLink: {
        const bool mark = Ado() && (t == u"TIME"_s || t == u"TIMESTAMP"_s);
        // A link without a fetched result, like one whose result has no rows, gives NULL rather
        // than failing the row.
        if (!m_links || p.LinkQueryTabPos >= m_links->size())
            return {DgNull(), mark};
        const TDgLinkRows &q = m_links->at(p.LinkQueryTabPos);
        if (q.Empty || q.Pos < 0 || q.Pos >= q.Rows.size())
            return {DgNull(), mark};
        return {DgSqlText(q.Rows.at(q.Pos).value(p.LinkQueryColPos)), mark};
    }
    case stMaster: {
        const bool mark = m_table.DBType == dtHiRDB && (t == u"TIME"_s || t == u"TIMESTAMP"_s);
        // NULL when there is no current parent row. The field map is searched by upper-case name,
        // so its keys must be upper case.
        if (!m_parentRow || !m_parentFields || !p.LinkColumn)
            return {DgNull(), mark};
        // By the column's name: the model's attribute order need not be the table's.
        const int field = m_parentFields->value(p.LinkColumn->ColumnName().toUpper(), -1);
        return {field < 0 ? DgNull() : DgSqlText(m_parentRow->value(field)), mark};
    }
    // Kinds without a statement parameter would end here; SetTypeHasParameter tells which those
    // are.
    default:
        return {DgNull()};
    }
}

TDgValue TDgValueGen::RandNum(const TColParams &p)
{
    const TkrAttribute &a = *p.Attr;
    const QString &t = a.DataType();
    const double from = p.NumFrom, to = p.NumTo;
    const int scale = std::max(0, a.DataScale());
    const int length = a.DataLength();
    // Keeps Pow10 within qint64 for columns with a larger scale.
    const int d = std::min(scale, 18);
    const qint64 typeMax = dgtypes::WholeTypeMax(t);
    // r counts in steps of 10^-scale when the column has a scale, else in ones.
    qint64 r;
    // Both ends can be drawn: from 1 to 3 with scale 2 there are 2 * 100 + 1 = 201 steps, 1.00 to
    // 3.00. An upper bound below the lower one leaves r at 0, and the value is the lower bound.
    if (to != 0 && scale > 0) {
        r = m_random.Below(qint64(to - from) * Pow10(d) + 1);
    } else if (to != 0) {
        r = m_random.Below(qint64(to - from + 1));
    } else if (length > 0) {
        // An upper bound of 0 means none was given, so the length sets the range: 4 digits allow 0
        // to 9999. A whole type narrows it so that the lower bound plus r stays within the type's
        // maximum.
        qint64 n = Pow10(std::min(length, 18));
        if (typeMax > 0)
            n = std::min<qint64>(n, typeMax + 1 - qint64(from));
        r = m_random.Below(n);
    } else {
        r = m_random.Below(typeMax > 0 ? typeMax + 1 - qint64(from) : 2147483647);
    }
    // The HiRDB rule of SMALLINT columns without a unit.
    if (m_table.DBType == dtHiRDB && p.Marume == 0 && scale == 0 && t == u"SMALLINT"_s)
        return {NumText(std::max<double>(from, double(m_random.Below(32767))))};
    double value;
    // Rounds r down to a multiple of the unit, in whole steps to avoid floating-point drift. With
    // scale 2 and Marume 0.25 the unit is 25 steps, so r = 137 becomes 125 and adds 1.25. A unit
    // that rounds to 0 is raised to 1, which prevents a division by zero.
    if (p.Marume != 0) {
        qint64 unit = qint64(std::llround(p.Marume * double(Pow10(d))));
        if (unit < 1)
            unit = 1;
        value = from + double(unit * (r / unit)) / double(Pow10(d));
    } else if (scale > 0) {
        value = from + double(r) / double(Pow10(d));
    } else if (dgtypes::IsFractionType(m_table.DBType, t)) {
        // Without a scale the number of decimal places is drawn as well, 0 to 4: r = 12345 with
        // two places adds 123.45.
        value = from + double(r) / double(Pow10(int(m_random.Below(5))));
    } else {
        value = from + double(r);
    }
    return {NumText(value)};
}

QString TDgValueGen::RandStr(const TColParams &p)
{
    // Draws 1 to 10^k - 1, so a group is never all zeros; the format pads it, 7 becoming 0007.
    auto digits = [&](int k, const char *fmt) {
        const qint64 n = m_random.Below(Pow10(k) - 1) + 1;
        return QString::asprintf(fmt, int(n));
    };
    switch (p.StrType) {
    case 6:
        // Five equally likely forms, each with ten digits in three groups. The column's length
        // plays no part here; Cut shortens the result later.
        switch (m_random.Below(5)) {
        case 0: {
            // The first group is drawn in a statement of its own because the operands of + have no
            // fixed order of evaluation.
            const QString a = digits(4, "%.4d");
            return u"03-"_s + a + u'-' + digits(4, "%.4d");
        }
        case 1: {
            const QString a = digits(4, "%.4d");
            return u"04-"_s + a + u'-' + digits(4, "%.4d");
        }
        case 2: {
            const QString a = digits(4, "%.4d");
            return u"06-"_s + a + u'-' + digits(4, "%.4d");
        }
        case 3: {
            const QString a = digits(2, "0%.2d");
            const QString b = digits(3, "%.3d");
            return a + u'-' + b + u'-' + digits(4, "%.4d");
        }
        default: {
            const QString a = digits(3, "0%.3d");
            const QString b = digits(2, "%.2d");
            return a + u'-' + b + u'-' + digits(4, "%.4d");
        }
        }
    case 7: {
        const QString a = digits(3, "%.3d");
        return a + u'-' + digits(4, "%.4d");
    }
    default:
        break;
    }
    const TkrAttribute &a = *p.Attr;
    const int length = a.DataLength();
    bool ok = false;
    const int maxDigits = p.StrDigit.trimmed().toInt(&ok);
    qint64 n;
    // StrFull takes the whole length, ahead of the maximum in StrDigit, which counts for types 0
    // to 3. Otherwise the size is drawn from 1 up to the length; a column without length gets one
    // character.
    if (p.StrFull)
        n = length;
    else if (ok && maxDigits > 0 && p.StrType <= 3)
        n = m_random.Below(maxDigits) + 1;
    else
        n = m_random.Below(length) + 1;
    const TkrDatabaseType db = m_table.DBType;
    if (p.StrType == 3) {
        if ((db == dtSQLServer || db == dtSQLAzure) && dgtypes::IsSqlServerLongText(a.DataType()))
            n = 4000;
        // The length is taken as bytes here, at three per full-width character on Oracle and two
        // on the others: 10 leaves room for 3 or 5. PostgreSQL and the national types of SQL
        // Server keep the full count.
        if (db == dtOracle)
            n = std::max<qint64>(n / 3, 1);
        else if (db != dtPostgreSQL &&
                 !((db == dtSQLServer || db == dtSQLAzure) && dgtypes::IsSqlServerNational(a.DataType())))
            n = std::max<qint64>(n / 2, 1);
    }
    if (p.StrType == 4)
        n = n - 10 <= 3 ? 3 : n - 10;
    if (p.StrType == 5)
        n = n - 10 <= 4 ? 4 : n - 10;
    n = std::max<qint64>(n, 1);
    // The buffer starts uninitialised, so the loop has to write all n characters.
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    for (qint64 i = 0; i < n; ++i) {
        switch (p.StrType) {
        case 1:
            out[i] = QChar(u'0' + int(m_random.Below(10)));
            break;
        case 2:
            out[i] = kAlnum.at(m_random.Below(36));
            break;
        case 3:
            out[i] = kFullWidth.at(m_random.Below(71));
            break;
        default:
            out[i] = kLetters.at(m_random.Below(26));
            break;
        }
    }
    if (p.StrType == 4)
        return u"www."_s + s.toLower() + kDomains.at(m_random.Below(6));
    if (p.StrType == 5) {
        // b runs from 2 to n, so neither side of the @ is empty. The character before the @ is
        // repeated after it: ABCD with b = 3 becomes abc@cd plus a domain.
        const qint64 b = m_random.Below(n - 1) + 2;
        return (s.left(b) + u'@' + s.mid(b - 1)).toLower() + kDomains.at(m_random.Below(6));
    }
    return s;
}

TDgValue TDgValueGen::DateValue(const TColParams &p, const QDate &day, int dateType, const QTime &time, bool seq)
{
    const QString &t = p.Attr->DataType();
    // The day and time as drawn: a local date-time of the client would move
    // a time in a daylight-saving gap, and costs a look at the time zone.
    const auto at = [&]() -> QString { return DgDayText(day) + u' ' + DgTimeText(time); };
    // On this path the column type alone chooses the form, and dateType is not consulted. An
    // Oracle DATE holds a time as well, so it gets the full text rather than the day.
    if (!Ado()) {
        if (t.section(u'(', 0, 0) == u"TIME"_s)
            return {DgTimeText(time)};
        if (t == u"DATE"_s && m_table.DBType != dtOracle)
            return {DgDayText(day)};
        return {at()};
    }
    // HiRDB and Symfoware: timestamps as text (marked on HiRDB), other
    // columns as date numbers; midnight stays midnight.
    const bool hirdb = m_table.DBType == dtHiRDB;
    if (dateType == 2)
        return {DgTimeText(time), hirdb};
    if (t == u"TIMESTAMP"_s)
        return {at(), hirdb};
    // A day without a time goes out as a whole number. Otherwise the time is the fraction of a
    // day: noon on 1 January 1900 is 2.5.
    if (seq || dateType == 1)
        return {OleDayNumber(day)};
    return {double(OleDayNumber(day)) + double(QTime(0, 0).secsTo(time)) / 86400.0};
}

QString WriteDateLiterals(const QString &sql, QList<TDgValue> &values, TkrDatabaseType db)
{
    QString text = sql;
    for (qsizetype k = 0; k < values.size(); ++k) {
        TDgValue &v = values[k];
        if (!v.DateMark)
            continue;
        // The lookahead keeps :COL1 from matching the start of :COL10. The position in values has
        // to be the number of the parameter.
        const QRegularExpression placeholder(u":COL"_s + QString::number(k) + u"(?!\\d)"_s);
        const QRegularExpressionMatch m = placeholder.match(text);
        if (!m.hasMatch())
            continue;
        QString literal;
        if (v.Value.isNull()) {
            literal = u"NULL"_s;
        } else {
            QString s = v.Value.toString();
            // Adds the missing zero to an hour of one digit: in "2024-01-02 9:05:00" the colon
            // sits at index 12 and the zero goes in at 11, while "9:05:00" gets it in front.
            if (s.size() > 8 && s.size() >= 13 && s.at(12) == u':')
                s.insert(11, u'0');
            else if (s.size() <= 8 && s.size() >= 2 && s.at(1) == u':')
                s.prepend(u'0');
            literal = u'\'' + s.replace(u'\'', u"''"_s) + u'\'';
            literal.replace(u'/', u'-');
            if (db == dtSymfoware) {
                // The shape is told by the length or the place of the first colon, counting the
                // opening quote: 12 characters are a quoted day, a colon at index 3 a time, and
                // one at index 14 a day with a time.
                if (literal.size() == 12)
                    literal.prepend(u"DATE"_s);
                else if (literal.size() >= 4 && literal.at(3) == u':')
                    literal.prepend(u"TIME"_s);
                else if (literal.size() >= 15 && literal.at(14) == u':')
                    literal.prepend(u"TIMESTAMP"_s);
                else
                    continue; // no shape fits: it stays a parameter
            }
        }
        text.replace(m.capturedStart(), m.capturedLength(), literal);
        // Tells that the value now stands in the text and its placeholder is gone. The other
        // placeholders keep their numbers.
        v.InText = true;
    }
    return text;
}
