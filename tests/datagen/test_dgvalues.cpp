// Values of generated rows under a fixed seed.

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <ctime>

#include "datagen/dgvalues.h"
#include "dgtestmodel.h"

namespace {

using namespace Qt::StringLiterals;

// One column's values over many rows.
struct Column
{
    // The members are initialised in declaration order (m, builder, g), and each one is built from
    // those before it, so m and builder must stay declared ahead of g.
    Column(TkrDatabaseType db, const QString &type, int length = 0, int scale = 0, bool notNull = false)
        : m(db)
        , builder(m.Table(u"T"_s).Col(u"C"_s, type, length, scale).NotNull(notNull))
        , g(m, builder)
    {
    }
    TColParams &P() { return g.Col(u"C"_s); }
    // Makes a new random source and a new value generator on every call, and rebuilds the
    // statement from the settings as they stand. A test can therefore change P() between calls,
    // and the same seed with the same settings starts the same sequence again.
    QList<TDgValue> Draw(int rows, quint64 seed = 42)
    {
        TkrDgRandom random(seed);
        statement = BuildInsertSQL(g.settings, g.table);
        TDgValueGen gen(g.settings, g.table, statement, random);
        QList<TDgValue> out;
        for (int r = 0; r < rows; ++r)
            out << gen.Row(r).value(0);
        return out;
    }
    // NULL becomes the text <NULL>, so a test can tell it from an empty text, which comes back as
    // it is.
    QStringList Texts(int rows, quint64 seed = 42)
    {
        QStringList out;
        for (const TDgValue &v : Draw(rows, seed))
            out << (v.Value.isNull() ? u"<NULL>"_s : v.Value.toString());
        return out;
    }
    // Declared first because the builder and the generator settings are made from it.
    ddlt::TestModel m;
    ddlt::EntityBuilder builder;
    dgt::Gen g;
    TDgStatement statement;
};

TEST(DataGenValues, RandomNumberRangesAreInclusiveOnEveryTarget)
{
    for (const TkrDatabaseType db : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtSymfoware}) {
        SCOPED_TRACE(int(db));
        Column c(db, u"INT"_s);
        c.P().SetType = stRandNum;
        c.P().NumFrom = 10;
        c.P().NumTo = 20;
        QSet<int> seen;
        // Eleven values over 2000 draws come to about 180 hits apiece, so a missing value points
        // to the range and not to chance.
        for (const QString &v : c.Texts(2000))
            seen.insert(v.toInt());
        // Both ends count: 20 - 10 + 1 = 11 distinct values. An exclusive upper bound would give
        // 10.
        EXPECT_EQ(seen.size(), 11);
        EXPECT_TRUE(seen.contains(10));
        EXPECT_TRUE(seen.contains(20));
    }
    // With a scale the upper bound is drawn too, in steps of the scale.
    Column c(dtPostgreSQL, u"NUMERIC"_s, 5, 2);
    c.P().SetType = stRandNum;
    c.P().NumFrom = 1;
    c.P().NumTo = 2;
    // Both start outside 1 to 2, on the far side, so the first value drawn replaces them.
    double lo = 9, hi = 0;
    // Scale 2 gives 101 steps from 1.00 to 2.00. With 5000 draws each step comes up about 50
    // times, enough to expect both ends.
    for (const QString &v : c.Texts(5000)) {
        const double d = v.toDouble();
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        // Trailing zeros may be missing, so 1, 1.5 and 1.25 all match, while a third decimal or a
        // minus sign does not.
        EXPECT_TRUE(QRegularExpression(u"^\\d+(\\.\\d{1,2})?$"_s).match(v).hasMatch()) << v.toStdString();
    }
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
}

TEST(DataGenValues, RoundingUnitScaleAndWholeNumberTypes)
{
    Column unit(dtMySQL, u"INT"_s);
    unit.P().SetType = stRandNum;
    unit.P().NumFrom = 1000;
    unit.P().NumTo = 2000;
    // For random numbers this is the rounding unit: 1000 to 2000 in hundreds leaves 11 possible
    // values, both bounds among them.
    unit.P().Marume = 100;
    QSet<int> seen;
    for (const QString &v : unit.Texts(500)) {
        EXPECT_EQ(v.toInt() % 100, 0) << v.toStdString();
        seen.insert(v.toInt());
    }
    EXPECT_TRUE(seen.contains(2000));
    EXPECT_TRUE(seen.contains(1000));

    // A whole-number column never gets decimal places; a floating one may.
    Column whole(dtPostgreSQL, u"INTEGER"_s);
    whole.P().SetType = stRandNum;
    whole.P().NumTo = 50;
    for (const QString &v : whole.Texts(300))
        EXPECT_FALSE(v.contains(u'.')) << v.toStdString();
    Column real(dtPostgreSQL, u"FLOAT8"_s);
    real.P().SetType = stRandNum;
    real.P().NumTo = 50;
    EXPECT_TRUE(real.Texts(300).join(u' ').contains(u'.'));
    // Without an upper bound a SMALLINT stays within its type.
    Column small(dtMySQL, u"SMALLINT"_s);
    small.P().SetType = stRandNum;
    // Read as 64 bits on purpose: toInt() returns 0 for a number beyond int, and that 0 would pass
    // the comparison unnoticed.
    for (const QString &v : small.Texts(300))
        EXPECT_LE(v.toLongLong(), 32767);
    // To 0 on a column of precision 12: beyond 32 bits.
    Column wide(dtOracle, u"NUMBER"_s, 12);
    wide.P().SetType = stRandNum;
    qint64 most = 0;
    for (const QString &v : wide.Texts(200))
        most = std::max(most, qint64(v.toDouble()));
    // 4294967296 is 2 to the 32nd. Twelve digits reach 999999999999, so nearly all draws over the
    // full range lie above it, and a range cut to 32 bits would not get there.
    EXPECT_GT(most, 4294967296LL);
}

TEST(DataGenValues, SequencesWithPrefixZerosAndIncrement)
{
    Column c(dtPostgreSQL, u"VARCHAR"_s, 6);
    c.P().SetType = stSeqNum;
    c.P().NumFrom = 1;
    c.P().Marume = 1;
    c.P().StrFull = true;
    c.P().FlgPrefix = true;
    c.P().StrPrefix = u"A"_s;
    // The zeros fill what the prefix leaves of the length: 6 - 1 = 5 digits, so 1 gives A00001 and
    // the tenth row A00010.
    const QStringList v = c.Texts(10);
    EXPECT_EQ(v.at(0), u"A00001"_s);
    EXPECT_EQ(v.at(1), u"A00002"_s);
    EXPECT_EQ(v.at(9), u"A00010"_s);
    c.P().StrPrefix = u"Ａ"_s; // counts two towards the zeros
    // Two places go to the wide prefix and four digits remain, so the text is five characters long
    // in a column of six.
    EXPECT_EQ(c.Texts(1).at(0), u"Ａ0001"_s);
    c.P().StrFull = false;
    c.P().FlgPrefix = false;
    c.P().StrPrefix.clear();
    // In a sequence the same field is the increment. The fraction is kept, and since Texts()
    // starts a new generator the numbering begins again at NumFrom.
    c.P().Marume = 0.5;
    EXPECT_EQ(c.Texts(4), (QStringList{u"1"_s, u"1.5"_s, u"2"_s, u"2.5"_s}));
}

TEST(DataGenValues, NumbersAndDatesAreWrittenInTheCLocale)
{
    // A default-constructed QLocale copies the current default, which is put back at the end. The
    // checks between are EXPECTs, which do not return early, so the restore is reached even when
    // one fails.
    const QLocale saved;
    // German writes a decimal comma, so a value formatted through the default locale would read
    // 1,25.
    QLocale::setDefault(QLocale(QLocale::German));
    Column c(dtPostgreSQL, u"NUMERIC"_s, 8, 3);
    c.P().SetType = stSeqNum;
    c.P().NumFrom = 1.25;
    c.P().Marume = 1;
    EXPECT_EQ(c.Texts(2), (QStringList{u"1.25"_s, u"2.25"_s}));
    Column d(dtPostgreSQL, u"TIMESTAMP"_s);
    d.P().SetType = stSeqDate;
    // The 15:00 is dropped from the values, and the step of one day carries over the end of the
    // year.
    d.P().DateFrom = QDateTime(QDate(2024, 12, 31), QTime(15, 0));
    EXPECT_EQ(d.Texts(2), (QStringList{u"2024-12-31 00:00:00"_s, u"2025-01-01 00:00:00"_s}));
    QLocale::setDefault(saved);
}

// A day whose midnight the client's clock skips (daylight saving begun at
// 00:00) still gets its midnight: the values are the days drawn, not local
// times of the client.
TEST(DataGenValues, DatesStayAsDrawnWhereTheClientsClockSkipsMidnight)
{
    // A null result means the variable was not set, which differs from set but empty. The restore
    // below uses this to choose between removing it and writing it back.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library keeps its time zone data until tzset() reads TZ again, so a call follows each
    // change of the variable.
    tzset();
    Column d(dtPostgreSQL, u"TIMESTAMP"_s);
    d.P().SetType = stSeqDate;
    // In 2018 the clocks of this zone went from 00:00 to 01:00 on 4 November, so the middle one of
    // the three days has no local midnight.
    d.P().DateFrom = QDateTime(QDate(2018, 11, 3), QTime(0, 0));
    const QStringList texts = d.Texts(3);
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(texts, (QStringList{u"2018-11-03 00:00:00"_s, u"2018-11-04 00:00:00"_s, u"2018-11-05 00:00:00"_s}));
}

TEST(DataGenValues, RandomDatesIncludeBothEndsAndTimeOnlyBindsATime)
{
    for (const TkrDatabaseType db : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL}) {
        SCOPED_TRACE(int(db));
        Column c(db, u"DATE"_s);
        c.P().SetType = stRandDate;
        c.P().DateType = 1;
        c.P().DateFrom = QDateTime(QDate(2024, 2, 27), QTime(0, 0));
        c.P().DateTo = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        QSet<QString> days;
        for (const QString &v : c.Texts(400))
            days.insert(v.left(10));
        // 2024 is a leap year, so the range holds 29 February and comes to four days with both
        // ends.
        EXPECT_EQ(days, (QSet<QString>{u"2024-02-27"_s, u"2024-02-28"_s, u"2024-02-29"_s, u"2024-03-01"_s}));

        Column t(db, u"TIME"_s);
        t.P().SetType = stRandDate;
        t.P().DateType = 2;
        // Equal bounds at midnight do not narrow a time-only value: the times still come from the
        // whole day.
        t.P().DateFrom = t.P().DateTo = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        int late = 0;
        for (const TDgValue &v : t.Draw(3000)) {
            ASSERT_FALSE(v.Value.isNull());
            const QTime time = QTime::fromString(v.Value.toString(), u"HH:mm:ss"_s);
            ASSERT_TRUE(time.isValid()) << v.Value.toString().toStdString();
            // 23:59 is one minute of 1440, so 3000 even draws hit it about twice. The fixed seed
            // makes the outcome the same on each run.
            late += time.hour() == 23 && time.minute() == 59;
        }
        EXPECT_GT(late, 0) << "23:59 is drawn too";
    }
}

TEST(DataGenValues, NullShareWithinTolerance)
{
    for (const int share : {0, 20, 100}) {
        Column c(dtMySQL, u"VARCHAR"_s, 8);
        c.P().SetType = stRandStr;
        c.P().NullPar = share;
        int nulls = 0;
        for (const TDgValue &v : c.Draw(10000, 7))
            nulls += v.Value.isNull();
        // 10000 rows divided by 100 give the share in percent. At 20 percent the standard
        // deviation is 0.4, so a tolerance of 1.5 is more than three times that.
        EXPECT_NEAR(nulls / 100.0, share, 1.5) << share;
    }
}

TEST(DataGenValues, StringsNeverOutgrowTheColumn)
{
    const QRegularExpression phone(u"^(0[346]-\\d{4}-\\d{4}|0\\d{2}-\\d{3}-\\d{4}|0\\d{3}-\\d{2}-\\d{4})$"_s);
    const QRegularExpression mail(u"^[a-z]+@[a-z]+\\.(com|co\\.jp|ne\\.jp|ac\\.jp|jp|net)$"_s);
    for (int kind = 0; kind < 8; ++kind) {
        for (const int length : {1, 5, 12, 40}) {
            // The trace number holds both loop values: 512 is kind 5 with length 12.
            SCOPED_TRACE(kind * 100 + length);
            Column c(dtPostgreSQL, u"VARCHAR"_s, length);
            c.P().SetType = stRandStr;
            c.P().StrType = kind;
            c.P().StrFull = kind % 2 == 0;
            for (const QString &v : c.Texts(200)) {
                ASSERT_LE(v.size(), length) << v.toStdString();
                ASSERT_FALSE(v.isEmpty());
                // A full phone number takes 12 characters with its hyphens. Of the lengths tried,
                // 40 is the one that passes this condition, and shorter columns are checked for
                // length alone.
                if (kind == 6 && length >= 13)
                    EXPECT_TRUE(phone.match(v).hasMatch()) << v.toStdString();
                // A postal code takes 8 characters, so lengths 12 and 40 are matched against the
                // pattern.
                if (kind == 7 && length >= 8)
                    EXPECT_TRUE(QRegularExpression(u"^\\d{3}-\\d{4}$"_s).match(v).hasMatch()) << v.toStdString();
                if (kind == 5 && length == 40)
                    EXPECT_TRUE(mail.match(v).hasMatch()) << v.toStdString();
            }
        }
    }
    // Without length: the maximum digits, never cut to nothing.
    Column text(dtPostgreSQL, u"TEXT"_s);
    text.P().SetType = stRandStr;
    text.P().StrDigit = u"50"_s;
    for (const QString &v : text.Texts(200)) {
        EXPECT_GE(v.size(), 1);
        EXPECT_LE(v.size(), 50);
    }
}

TEST(DataGenValues, ChoicesTemplatesAndLinks)
{
    Column in(dtSQLServer, u"VARCHAR"_s, 5);
    in.P().SetType = stIn;
    in.P().Variable = {u"A"_s, u"B"_s};
    const QStringList chosen = in.Texts(100);
    EXPECT_EQ(QSet<QString>(chosen.begin(), chosen.end()), (QSet<QString>{u"A"_s, u"B"_s}));
    in.P().Variable.clear();
    EXPECT_EQ(in.Texts(1), QStringList{u""_s}) << "an empty list gives the empty text, not NULL";

    Column tpl(dtPostgreSQL, u"VARCHAR"_s, 6);
    tpl.P().SetType = stTemplate;
    tpl.P().TemplateSep = u"-"_s;
    tpl.P().Template2 = {u"abcdefgh"_s};
    EXPECT_EQ(tpl.Texts(1), QStringList{u"abcdef"_s}) << "no separator without a first word; cut to the column";

    // Link rows: one row serves every row; an empty table gives NULL.
    Column link(dtPostgreSQL, u"VARCHAR"_s, 6);
    link.P().SetType = stLink;
    link.P().LinkQueryTabPos = 0;
    // The generator is made by hand here, not through Draw(), because the link rows have to be set
    // between its construction and the first row. The statement is built after the settings it
    // depends on.
    TkrDgRandom random(1);
    link.statement = BuildInsertSQL(link.g.settings, link.g.table);
    TDgValueGen gen(link.g.settings, link.g.table, link.statement, random);
    // The outer list has one entry per link query, and LinkQueryTabPos 0 picks the first. Inside
    // it, Rows holds one list of values per row.
    QList<TDgLinkRows> rows(1);
    rows[0].Rows = {{u"only"_s}};
    gen.SetLinkRows(&rows);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(gen.Row(r).value(0).Value.toString(), u"only"_s);
    QList<TDgLinkRows> none(1);
    gen.SetLinkRows(&none);
    EXPECT_TRUE(gen.Row(0).value(0).Value.isNull());
    // Several rows: every one is reached, from the first on.
    QList<TDgLinkRows> many(1);
    for (int i = 0; i < 5; ++i)
        many[0].Rows << QVariantList{i};
    gen.SetLinkRows(&many);
    QList<QString> seen;
    for (int r = 0; r < 200; ++r)
        seen << gen.Row(r).value(0).Value.toString();
    // The rows hold 0 to 4, so a first value of 0 shows that reading starts at the first row and
    // does not skip it.
    EXPECT_EQ(seen.first(), u"0"_s);
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 5);
}

TEST(DataGenValues, LinkQueriesShareOneSelectPerTable)
{
    ddlt::TestModel m(dtPostgreSQL);
    auto src = m.Table(u"SRC"_s).Col(u"A"_s, u"VARCHAR"_s, 5).Col(u"B"_s, u"VARCHAR"_s, 5);
    auto t = m.Table(u"T"_s).Col(u"X"_s, u"VARCHAR"_s, 5).Col(u"Y"_s, u"VARCHAR"_s, 5).Col(u"Z"_s, u"VARCHAR"_s, 5);
    dgt::Gen g(m, t);
    // X and Z both link to column A, so the SELECT lists A twice and each target column keeps a
    // position of its own.
    for (const auto &[col, from] : {std::pair{u"X"_s, u"A"_s}, {u"Y"_s, u"B"_s}, {u"Z"_s, u"A"_s}}) {
        g.Col(col).SetType = stLink;
        g.Col(col).LinkTable = src;
        g.Col(col).LinkColumn = src.Attr(from);
    }
    const QList<TDgLinkRows> q = BuildLinkQueries(g.settings, g.table);
    // Three linked columns with the same link table come to one query, not three.
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.at(0).Sql, u"SELECT A, B, A FROM SRC"_s);
    EXPECT_EQ(g.Col(u"Y"_s).LinkQueryColPos, 1);
    EXPECT_EQ(g.Col(u"Z"_s).LinkQueryColPos, 2);
}

} // namespace
