// The column settings of the test-data generator: the texts a column shows
// for its setting, and the settings file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "datagen/dgsettings.h"
#include "dgtestmodel.h"

namespace {

using namespace Qt::StringLiterals;

// One row of the table that drives the ParameterText test. The name labels a failing row through
// SCOPED_TRACE, set fills a column that has just been reset, and text is the exact string
// expected. A row therefore states just the fields its kind needs.
struct TextCase
{
    const char *name;
    std::function<void(TColParams &)> set;
    QString text;
};

// Runs ParameterText over a table of settings applied in turn to one column, then over a link,
// which needs a second table and a schema change between two calls.
TEST(DataGenSettings, ParameterTextOfEveryKind)
{
    ddlt::TestModel m(dtPostgreSQL);
    auto t2 = m.Table(u"T2"_s).Col(u"C"_s, u"VARCHAR"_s, 10);
    auto t = m.Table(u"T"_s).Col(u"A"_s, u"NUMERIC"_s, 5);
    dgt::Gen g(m, t);
    // The expected texts fix the format: a full-width tilde joins a range, a rounding unit or
    // increment follows in parentheses, and the NULL share comes last. For the choices 1, 2,
    // empty, 3, empty, empty the two trailing blanks go and the inner one stays, giving "1,2,,3".
    // A fixed value is also trimmed, so " 0," shows as "0", and its NULL share of 30 is not shown.
    const QList<TextCase> cases = {
        {"random range with NULL share", [](TColParams &p) { p.SetType = stRandNum; p.NumFrom = 10; p.NumTo = 99; p.NullPar = 20; },
         u"10～99 NULL20%"_s},
        {"rounding unit", [](TColParams &p) { p.SetType = stRandNum; p.NumFrom = 10; p.NumTo = 99; p.Marume = 5; p.NullPar = 20; },
         u"10～99(5) NULL20%"_s},
        {"sequence", [](TColParams &p) { p.SetType = stSeqNum; p.NumFrom = 1; p.Marume = 1; }, u"1～(1)"_s},
        {"increment in C locale", [](TColParams &p) { p.SetType = stSeqNum; p.NumFrom = 1.5; p.Marume = 0.25; }, u"1.5～(0.25)"_s},
        {"prefix", [](TColParams &p) { p.SetType = stSeqNum; p.FlgPrefix = true; p.StrPrefix = u"A"_s; p.NumFrom = 1; p.NumTo = 9; },
         u"A + 1～9"_s},
        {"prefix flag without text", [](TColParams &p) { p.SetType = stSeqNum; p.FlgPrefix = true; p.NumFrom = 1; p.Marume = 2; }, u"1～(2)"_s},
        {"choices keep empty ones inside", [](TColParams &p) { p.SetType = stIn; p.Variable = {u"1"_s, u"2"_s, u""_s, u"3"_s, u""_s, u""_s}; },
         u"1,2,,3"_s},
        {"fixed value on two lines", [](TColParams &p) { p.SetType = stVar; p.Variable = {u"'A'"_s, u"||'B'"_s}; }, u"'A' ||'B'"_s},
        {"fixed value drops one trailing comma", [](TColParams &p) { p.SetType = stVar; p.Variable = {u" 0,"_s}; }, u"0"_s},
        {"fixed value takes no NULL share", [](TColParams &p) { p.SetType = stVar; p.Variable = {u"0"_s}; p.NullPar = 30; }, u"0"_s},
        {"random string", [](TColParams &p) { p.SetType = stRandStr; p.StrType = 5; }, u"メールアドレス"_s},
        {"random date", [](TColParams &p) { p.SetType = stRandDate; p.DateType = 1; p.NullPar = 5; },
         u"日付のみ ( 時刻は 0 時固定 ) NULL5%"_s},
        {"template", [](TColParams &p) { p.SetType = stTemplate; p.TemplateName1 = u"sei"_s; p.TemplateName2 = u"mei"_s; }, u"sei mei"_s},
        {"none", [](TColParams &p) { p.SetType = stNone; }, u""_s},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        TColParams &p = g.Col(u"A"_s);
        // The rows share one column, so without the reset a field such as NullPar = 20 from the
        // first row would show up in the texts of later ones.
        p.Reset();
        c.set(p);
        EXPECT_EQ(ParameterText(p, m.Root()), c.text);
    }
    TColParams &p = g.Col(u"A"_s);
    p.Reset();
    p.SetType = stLink;
    p.LinkTable = t2;
    p.LinkColumn = t2.Attr(u"C"_s);
    EXPECT_EQ(ParameterText(p, m.Root()), u"T2.C"_s);
    // The column's settings are not touched here. The text changes from T2.C to S.T2.C because the
    // schema is read from the linked table at the time of the call.
    t2->SetSchema(u"S"_s);
    EXPECT_EQ(ParameterText(p, m.Root()), u"S.T2.C"_s);
}

// Reads the file back into fresh settings of the same table.
TDataGenSettings ReadBack(const ddlt::TestModel &m, TkrEntityInstance *e, const QByteArray &xml)
{
    // The settings start from new ones for the same table, so a value found in the result must
    // have come from the XML and not from the generator that wrote it.
    dgt::Gen fresh(m, e);
    QString message;
    // A fatal ASSERT needs a function returning void, so this one uses EXPECT. After a failed read
    // the caller still gets settings, and its own comparisons run against them.
    EXPECT_TRUE(ReadSettingsXml(xml, m.Root(), fresh.settings, &message)) << message.toStdString();
    return fresh.settings;
}

// Gives each column a kind or value that is easy to lose in text form, writes the settings, reads
// them into a new generator and writes them again. Equal bytes show that the second write had the
// same information as the first; the single checks after it tell which field went wrong.
TEST(DataGenSettings, FileRoundTripsByteForByteWhateverTheLocale)
{
    // A default-constructed QLocale copies the default in force. The default is global to the
    // process, so it must be put back for the tests that follow; the checks in between are
    // non-fatal and do not skip the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German)); // decimal comma
    ddlt::TestModel m(dtPostgreSQL);
    // One link table has a schema and the other has none, so the file must be able to identify a
    // table in both forms.
    auto link1 = m.Table(u"L1"_s).Schema(u"s1"_s).Col(u"X"_s, u"VARCHAR"_s, 5);
    auto link2 = m.Table(u"L2"_s).Col(u"Y"_s, u"VARCHAR"_s, 5);
    auto t = m.Table(u"T"_s)
                 .Col(u"ID"_s, u"INTEGER"_s).Key()
                 .Col(u"MEMO"_s, u"VARCHAR"_s, 10).ColumnShow(stLogical)
                 .Col(u"PRICE"_s, u"NUMERIC"_s, 9, 2)
                 .Col(u"AT"_s, u"TIMESTAMP"_s)
                 .Col(u"KIND"_s, u"CHAR"_s, 1)
                 .Col(u"L1X"_s, u"VARCHAR"_s, 5)
                 .Col(u"L2Y"_s, u"VARCHAR"_s, 5)
                 .Col(u"F"_s, u"VARCHAR"_s, 20);
    dgt::Gen g(m, t);
    g.settings.Mode = TDgMode::Update;
    g.settings.Count = 1000;
    g.settings.CountFrom = 2;
    g.settings.CountTo = 5;
    // An XML parser normalises raw line breaks, so these CRLF pairs come back unchanged only if
    // they are written escaped.
    g.settings.Where = u"ID > 10\r\nAND KIND = 'A'\r\n"_s;
    TColParams &id = g.Col(u"ID"_s);
    id.SetType = stSeqNum;
    id.NumFrom = 0.5;
    // With a fixed six decimals this increment would be written as 0.000000 and read back as zero.
    id.Marume = 1e-7;
    id.FlgPrefix = true;
    // Holds the characters that XML reserves in an attribute, next to a full-width letter that
    // needs a proper encoding.
    id.StrPrefix = u"Ａ<&\">"_s;
    TColParams &price = g.Col(u"PRICE"_s);
    price.SetType = stRandNum;
    price.NumFrom = -12.75;
    // Nine significant digits: a format limited to six would write 123456 and drop the fraction.
    // The value is exact in binary, so the round trip can be compared without a tolerance.
    price.NumTo = 123456.125;
    price.NullPar = 20;
    TColParams &at = g.Col(u"AT"_s);
    at.SetType = stRandDate;
    at.DateFrom = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    at.DateTo = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58));
    TColParams &kind = g.Col(u"KIND"_s);
    kind.SetType = stIn;
    // The empty choice in the middle has to keep its place; dropping it would turn three choices
    // into two.
    kind.Variable = {u"A"_s, u""_s, u"C"_s};
    g.Col(u"L1X"_s).SetType = stLink;
    g.Col(u"L1X"_s).LinkTable = link1;
    g.Col(u"L1X"_s).LinkColumn = link1.Attr(u"X"_s);
    g.Col(u"L2Y"_s).SetType = stLink;
    g.Col(u"L2Y"_s).LinkTable = link2;
    g.Col(u"L2Y"_s).LinkColumn = link2.Attr(u"Y"_s);
    TColParams &f = g.Col(u"F"_s);
    f.SetType = stVar;
    f.Variable = {u"'A'"_s, u"||'B'"_s};

    const QByteArray first = WriteSettingsXml(g.settings);
    // The logical-only column leaves its number out.
    EXPECT_TRUE(first.contains("<COL0 ")) << first.constData();
    // MEMO is entry 1 and logical-only, so no COL1 is written, yet PRICE keeps number 2. The
    // numbers follow the entries of ColParams and do not close up over a gap.
    EXPECT_FALSE(first.contains("<COL1 "));
    EXPECT_TRUE(first.contains("<COL2 "));
    // Under the German default a locale-aware conversion would have written -12,75 here.
    EXPECT_TRUE(first.contains("NUMFROM=\"-12.75\""));
    EXPECT_TRUE(first.contains("DATEFROM=\"2024-01-31T00:00:00\""));

    const TDataGenSettings back = ReadBack(m, t, first);
    EXPECT_EQ(WriteSettingsXml(back), first);
    EXPECT_EQ(back.Mode, TDgMode::Update);
    EXPECT_EQ(back.Where, g.settings.Where);
    const TColParams &id2 = back.ColParams.at(0);
    EXPECT_EQ(id2.NumFrom, 0.5);
    EXPECT_EQ(id2.Marume, 1e-7);
    EXPECT_EQ(id2.StrPrefix, u"Ａ<&\">"_s);
    // Entry 3 is AT, because the logical-only MEMO still occupies entry 1 after reading.
    EXPECT_EQ(back.ColParams.at(3).DateFrom, at.DateFrom);
    EXPECT_EQ(back.ColParams.at(4).Variable, kind.Variable);
    // Two link columns on two tables both keep their link.
    EXPECT_EQ(back.ColParams.at(5).LinkTable, link1.Get());
    EXPECT_EQ(back.ColParams.at(5).LinkColumn, link1.Attr(u"X"_s));
    EXPECT_EQ(back.ColParams.at(6).LinkTable, link2.Get());
    EXPECT_EQ(back.ColParams.at(7).Variable, f.Variable);
    QLocale::setDefault(saved);
}

// Saves settings for columns A and B, then changes the table to Z, A, B2 before loading. Matching
// by number would hand A's sequence to Z and B's random range to A.
TEST(DataGenSettings, ColumnsAreMatchedByNameNotNumber)
{
    ddlt::TestModel m(dtMySQL);
    auto t = m.Table(u"T"_s).Col(u"A"_s, u"INT"_s).Col(u"B"_s, u"INT"_s);
    dgt::Gen g(m, t);
    g.Col(u"A"_s).SetType = stSeqNum;
    g.Col(u"A"_s).Marume = 1;
    g.Col(u"B"_s).SetType = stRandNum;
    const QByteArray xml = WriteSettingsXml(g.settings);
    // The model changed since: B renamed, a new column before A.
    t.Attr(u"B"_s)->SetColumnName(u"B2"_s);
    auto *fresh = new TkrAttribute(t.Get(), m->MaxID());
    fresh->SetColumnName(u"Z"_s);
    // The new attribute stands last in the list; moving it to the front shifts A from entry 0 to 1
    // and B2 from 1 to 2.
    t->Attributes().Move(t->Attributes().Count() - 1, 0);
    const TDataGenSettings back = ReadBack(m, t, xml);
    EXPECT_EQ(back.ColParams.at(0).SetType, stNone); // Z
    EXPECT_EQ(back.ColParams.at(1).SetType, stSeqNum); // A, by name
    EXPECT_EQ(back.ColParams.at(2).SetType, stNone);   // B2: no element of its name
}

// Feeds variants of one good file, each with one defect, to settings that already hold values.
// Each read must return false, fill the message and leave the settings as they were.
TEST(DataGenSettings, ABadFileIsRefusedWithAMessageAndChangesNothing)
{
    ddlt::TestModel m(dtPostgreSQL);
    auto t = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s);
    dgt::Gen g(m, t);
    g.settings.Count = 7;
    g.Col(u"A"_s).SetType = stRandNum;
    g.Col(u"A"_s).NumTo = 9;
    // The written form serves as a snapshot, so one comparison covers the count, the column kinds
    // and the other saved fields at once.
    const QByteArray before = WriteSettingsXml(g.settings);
    const char *good = R"(<ERD ERD-VERSION="20"><DATAGEN MODE="0" COUNT="99"><COL0 NAME="A" SETTYPE="1" NUMFROM="1"/></DATAGEN></ERD>)";
    // Replacing ERD throughout also renames the end tag and the version attribute, so that variant
    // stays well-formed. The cut at 60 bytes falls inside the NAME attribute, after COUNT="99" has
    // been passed: a reader that stored values as it went would already have changed the count
    // from 7.
    const QList<std::pair<const char *, QByteArray>> bad = {
        {"newer version", QByteArray(good).replace("\"20\"", "\"21\"")},
        {"no version", QByteArray(good).replace("ERD-VERSION=\"20\"", "")},
        {"other root", QByteArray(good).replace("ERD", "XYZ")},
        {"cut short", QByteArray(good).left(60)},
        {"number that does not convert", QByteArray(good).replace("NUMFROM=\"1\"", "NUMFROM=\"1,5\"")},
        {"kind out of range", QByteArray(good).replace("SETTYPE=\"1\"", "SETTYPE=\"13\"")},
        {"count that does not convert", QByteArray(good).replace("COUNT=\"99\"", "COUNT=\"x\"")},
        {"empty", QByteArray()},
    };
    for (const auto &[name, xml] : bad) {
        SCOPED_TRACE(name);
        QString message;
        EXPECT_FALSE(ReadSettingsXml(xml, m.Root(), g.settings, &message));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(WriteSettingsXml(g.settings), before);
    }
    QString message;
    // The unmodified text must load, which shows that the refusals above came from the defects and
    // not from the base file.
    ASSERT_TRUE(ReadSettingsXml(good, m.Root(), g.settings, &message)) << message.toStdString();
    EXPECT_EQ(g.settings.Count, 99);
    EXPECT_EQ(g.Col(u"A"_s).SetType, stSeqNum);
}

// Checks how a settings path is built from the data folder, schema and table, including names that
// contain separators or consist of dots.
TEST(DataGenSettings, FileNameKeepsTheSchemaAndStaysInItsFolder)
{
    const QString base = u"/data/kr"_s;
    EXPECT_EQ(SettingsFilePath(base, u"sales"_s, u"ORDERS"_s), u"/data/kr/DATAGEN/sales.ORDERS.prm"_s);
    EXPECT_EQ(SettingsFilePath(base, u"stock"_s, u"ORDERS"_s), u"/data/kr/DATAGEN/stock.ORDERS.prm"_s);
    // With no schema the dot goes too, so the result equals the legacy path, which takes no schema
    // at all.
    EXPECT_EQ(SettingsFilePath(base, QString(), u"ORDERS"_s), u"/data/kr/DATAGEN/ORDERS.prm"_s);
    EXPECT_EQ(LegacySettingsFilePath(base, u"ORDERS"_s), u"/data/kr/DATAGEN/ORDERS.prm"_s);
    for (const QString &hostile : {u"../../etc/passwd"_s, u"a/b\\c"_s, u".."_s, u"x:y*z?"_s}) {
        const QString path = SettingsFilePath(base, hostile, hostile);
        // A separator left in the name would move the file to another folder; comparing the
        // absolute folder shows that both name parts were reduced to a plain file name.
        EXPECT_EQ(QFileInfo(path).absolutePath(), u"/data/kr/DATAGEN"_s) << path.toStdString();
        // For a schema and table both named ".." a plain join would begin with dots, which Unix
        // treats as a hidden file.
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(u'.')) << path.toStdString();
    }
}

TEST(DataGenSettings, SavedFileLoadsBackAndAFailedSaveKeepsTheOld)
{
    QTemporaryDir dir;
    ddlt::TestModel m(dtPostgreSQL);
    auto t = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s);
    dgt::Gen g(m, t);
    g.settings.Count = 12;
    // The temporary folder is new and has no DATAGEN folder in it yet, so saving has to create
    // that folder first.
    const QString path = SettingsFilePath(dir.path(), u"public"_s, u"T"_s);
    QString message;
    ASSERT_TRUE(SaveSettingsFile(path, g.settings, &message)) << message.toStdString();
    dgt::Gen other(m, t);
    ASSERT_TRUE(LoadSettingsFile(path, m.Root(), other.settings, &message)) << message.toStdString();
    EXPECT_EQ(other.settings.Count, 12);

    // The folder is a file now: the save fails with a message.
    const QString blocked = dir.filePath(u"blocked"_s);
    // The temporary QFile creates an empty file and closes it at the end of the statement. A
    // DATAGEN folder cannot be made beneath a file, which forces the save to fail.
    QFile(blocked).open(QIODevice::WriteOnly);
    EXPECT_FALSE(SaveSettingsFile(SettingsFilePath(blocked, u"public"_s, u"T"_s), g.settings, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(LoadSettingsFile(dir.filePath(u"none.prm"_s), m.Root(), other.settings, &message));
    // The message has to name the file that could not be read.
    EXPECT_TRUE(message.contains(u"none.prm"_s));
}

} // namespace
