/*
 * Checks how report definitions are saved to XML, read back, merged, listed by folder, and how
 * their form paths are resolved. Each test writes its files into a temporary folder, calls the
 * report functions on them and compares bytes, fields or error texts. EntityDefinition is the
 * shared sample: it is written, read and compared whole, so its values and the expected XML in the
 * first test must change together. The load tests separate failures that drop everything from
 * those that keep the reports already read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/abort.h"
#include "report/reportfile.h"

using namespace Qt::StringLiterals;

namespace {

// Both messages are compared as whole strings, so a change of wording in the loader has to be made
// here as well.
const QString kFormatError = u"指定されたファイルの形式を認識できません。"_s;
const QString kVersionError = u"このバージョンの ZEV ファイルには対応していません。"_s;

// The return type must stay void because ASSERT_TRUE returns from the function it stands in. A
// failed open therefore ends this helper but not the calling test. The file is flushed and closed
// when f goes out of scope, so a read straight afterwards sees all the bytes.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a test that
// cares about the difference must check for existence separately.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An entity definition with all three grids, negative and zero cells and a
// form path typed on another system.
TkrReportDefinition EntityDefinition()
{
    TkrReportDefinition d;
    d.Xls = u"C:\\帳票\\エンティティ定義書.xlsx"_s;
    d.BodyTop = 8;
    d.BodyCount = 40;
    d.OutputType = 1;
    d.ColOutputType = 2;
    d.Header = rtEntity;
    d.Body = rtAttr;
    // A cell is item, row, column: {rtEntityName, 3, 2} is written as ROW="3" COL="2". The order
    // within each list is the order of the elements in the file.
    d.HeaderCells = {{rtEntityName, 3, 2}, {rtTableName, 3, 7}, {rtPartitionScheme, 4, 2}};
    // The cell {rtModel, 0, 0} equals what an element without any attributes reads as, so this
    // checks that such a cell is still written out and not dropped as a default.
    d.BodyCells = {{rtSeq, 1, 1}, {rtAttrName, 1, 2}, {rtFillFactor, 2, -3}, {rtModel, 0, 0}};
    d.Body2Cells = {{rtIndexLName, 1, 2}, {rtIndexColsP, 1, 5}};
    return d;
}

class ReportFileTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts with an empty folder, which
    // is deleted with its contents when the fixture goes.
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.path() + u'/' + name; }
};

} // namespace

// The written text is compared with a literal first and only then read back. A round trip alone
// would also pass if the writer and reader changed a key in the same way, which would break files
// saved earlier.
TEST_F(ReportFileTest, WritesTheFormatAndReadsItBackByteForByte)
{
    const QString path = Path(u"定義.rpd"_s);
    WriteReportFile(path, EntityDefinition());
    const QByteArray first = ReadBytes(path);
    // Indentation, attribute order, the final newline and the spelling of the keys all count,
    // including PARTTION-SCHEME and the mixed-case FillFactor. The back slashes in XLS stand
    // single here because the literal is raw, while EntityDefinition has to escape them.
    EXPECT_EQ(QString::fromUtf8(first), uR"(<?xml version="1.0" encoding="UTF-8"?>
<ERD ERD-VERSION="3">
    <REPORT XLS="C:\帳票\エンティティ定義書.xlsx" BODYTOP="8" BODYCOUNT="40" OUTPUTTYPE="1" COLOUTPUTTYPE="2" HEADER="ENTITY" BODY="ATTR">
        <HEADER NAME="ENTITYNAME" ROW="3" COL="2"/>
        <HEADER NAME="ENTITYP-NAME" ROW="3" COL="7"/>
        <HEADER NAME="PARTTION-SCHEME" ROW="4" COL="2"/>
        <BODY NAME="SEQ" ROW="1" COL="1"/>
        <BODY NAME="ATTRNAME" ROW="1" COL="2"/>
        <BODY NAME="FillFactor" ROW="2" COL="-3"/>
        <BODY NAME="MODEL" ROW="0" COL="0"/>
        <BODY2 NAME="INDEXNAME" ROW="1" COL="2"/>
        <BODY2 NAME="INDEXCOLUMNP-NAME" ROW="1" COL="5"/>
    </REPORT>
</ERD>
)"_s);

    const TkrReportFile read = ReadReportFile(path);
    ASSERT_TRUE(read.Ok()) << read.Error.toStdString();
    ASSERT_EQ(read.Reports.size(), 1);
    EXPECT_EQ(read.Reports.at(0), EntityDefinition());
    EXPECT_TRUE(read.UnknownKeys.isEmpty());
    // With a single report, Merged gives back that report, so saving it over the same path must
    // reproduce the first bytes. ReportFileBytes has to give the same bytes without going through
    // a file.
    WriteReportFile(path, read.Merged());
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_EQ(ReportFileBytes(read.Merged()), first);
}

TEST_F(ReportFileTest, LoadFailuresGiveTheirMessages)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes; // empty: no file
        TkrReportFile::TFailure Failure;
        QString Error;
    };
    // Missing and malformed files give fnFormat, while well-formed XML with a root other than ERD
    // gives fnVersion; the root name is matched by case. In two of the malformed cases a REPORT
    // has already begun or ended before the error, yet no report may come back. The "empty" case
    // holds one blank because an empty array stands for no file.
    const Case cases[] = {
        {"missing", {}, TkrReportFile::fnFormat, kFormatError},
        {"empty", " ", TkrReportFile::fnFormat, kFormatError},
        {"cut short", R"(<ERD ERD-VERSION="3"><REPORT XLS="" BODYTOP="1" BODYCOUNT="1">)",
         TkrReportFile::fnFormat, kFormatError},
        {"garbage after the root", R"(<ERD><REPORT XLS="" BODYTOP="1" BODYCOUNT="1"/></ERD><x>)",
         TkrReportFile::fnFormat, kFormatError},
        {"other root", R"(<MODEL><REPORT XLS="" BODYTOP="1" BODYCOUNT="1"/></MODEL>)",
         TkrReportFile::fnVersion, kVersionError},
        {"lower-case root", R"(<erd><REPORT XLS="" BODYTOP="1" BODYCOUNT="1"/></erd>)",
         TkrReportFile::fnVersion, kVersionError},
    };
    for (const Case &c : cases) {
        const QString path = Path(u"x.rpd"_s);
        // The cases share one path, so the file of the previous case has to go first; otherwise a
        // case without bytes would read that file and not a missing one.
        QFile::remove(path);
        if (!c.Bytes.isEmpty())
            WriteBytes(path, c.Bytes);
        const TkrReportFile f = ReadReportFile(path);
        EXPECT_EQ(f.Failure, c.Failure) << c.Name;
        EXPECT_EQ(f.Error, c.Error) << c.Name;
        EXPECT_TRUE(f.Reports.isEmpty()) << c.Name;
    }
}

// Unlike a format or version failure, a REPORT with a bad required attribute leaves the reports
// before it usable. XLS has to be present but may be empty; BODYTOP and BODYCOUNT have to be
// there, and BODYTOP must also parse as a number.
TEST_F(ReportFileTest, RequiredAttributesFailTheLoadAndKeepWhatWasRead)
{
    struct Case
    {
        const char *Name;
        QByteArray Report;
        QString Names; // the attribute the message names
    };
    const Case cases[] = {
        {"no XLS", R"(<REPORT BODYTOP="1" BODYCOUNT="1"/>)", u"XLS"_s},
        {"no BODYTOP", R"(<REPORT XLS="" BODYCOUNT="1"/>)", u"BODYTOP"_s},
        {"BODYTOP no number", R"(<REPORT XLS="" BODYTOP="x" BODYCOUNT="1"/>)", u"BODYTOP"_s},
        {"no BODYCOUNT", R"(<REPORT XLS="" BODYTOP="1"/>)", u"BODYCOUNT"_s},
    };
    for (const Case &c : cases) {
        const QString path = Path(u"x.rpd"_s);
        // A whole REPORT comes first; the broken one second.
        WriteBytes(path, R"(<ERD><REPORT XLS="a.xlsx" BODYTOP="5" BODYCOUNT="9" HEADER="INDEX">)"
                         R"(<HEADER NAME="INDEXNAME" ROW="1" COL="2"/></REPORT>)" +
                             c.Report + "</ERD>");
        const TkrReportFile f = ReadReportFile(path);
        EXPECT_EQ(f.Failure, TkrReportFile::fnAttribute) << c.Name;
        // The attribute's name is looked for inside the message, so the rest of the wording may
        // change without breaking this test.
        EXPECT_TRUE(f.Error.contains(c.Names)) << c.Name << f.Error.toStdString();
        // One report means the whole one was kept and the broken one was not added half filled.
        // The ASSERT also stops before Merged is used on an unexpected list.
        ASSERT_EQ(f.Reports.size(), 1) << c.Name;
        // The editor still shows what was read.
        const TkrReportDefinition m = f.Merged();
        EXPECT_EQ(m.HeaderCells, (QList<TkrReportCell>{{rtIndexLName, 1, 2}})) << c.Name;
    }
}

TEST_F(ReportFileTest, OptionalAttributesAndUnknownKeysReadAsTheirDefaults)
{
    const QString path = Path(u"x.rpd"_s);
    // The elements X and OTHER are skipped, and the root needs no ERD-VERSION. OUTPUTTYPE="abc"
    // reads as 0 and does not fail, since that attribute is optional. The BODY cell has an unknown
    // key and no ROW, so it becomes {rtModel, 0, 4}; the BODY2 cell with ROW="x" becomes {rtSeq,
    // 0, 1}.
    WriteBytes(
        path,
        R"(<ERD><X/><REPORT XLS="" BODYTOP="2" BODYCOUNT="3" OUTPUTTYPE="abc" BODY="NOSUCH">)"
        R"(<HEADER/><BODY NAME="attrname" COL="4"/><BODY2 NAME="SEQ" ROW="x" COL="1"/><OTHER NAME="SEQ"/>)"
        R"(</REPORT></ERD>)");
    const TkrReportFile f = ReadReportFile(path);
    ASSERT_TRUE(f.Ok()) << f.Error.toStdString();
    ASSERT_EQ(f.Reports.size(), 1);
    const TkrReportDefinition &d = f.Reports.at(0);
    EXPECT_EQ(d.Xls, QString());
    EXPECT_EQ(d.BodyTop, 2);
    EXPECT_EQ(d.BodyCount, 3);
    EXPECT_EQ(d.OutputType, 0);
    EXPECT_EQ(d.ColOutputType, 0);
    EXPECT_EQ(d.Header, rtModel);
    EXPECT_EQ(d.Body, rtModel);
    EXPECT_EQ(d.HeaderCells, (QList<TkrReportCell>{{rtModel, 0, 0}}));
    EXPECT_EQ(d.BodyCells, (QList<TkrReportCell>{{rtModel, 0, 4}}));
    EXPECT_EQ(d.Body2Cells, (QList<TkrReportCell>{{rtSeq, 0, 1}}));
    // A key of no item still reads as the model kind, but is named; a
    // missing key is not.
    EXPECT_EQ(f.UnknownKeys, (QStringList{u"REPORT BODY=\"NOSUCH\""_s, u"BODY NAME=\"attrname\""_s}));
}

TEST_F(ReportFileTest, TwoReportsGiveTheSettingsOfTheLastAndTheCellsOfBoth)
{
    const QString path = Path(u"x.rpd"_s);
    WriteBytes(path, R"(<ERD><REPORT XLS="a" BODYTOP="2" BODYCOUNT="3" HEADER="ENTITY" BODY="ATTR">)"
                     R"(<BODY NAME="SEQ" ROW="1" COL="1"/></REPORT>)"
                     R"(<REPORT XLS="b" BODYTOP="4" BODYCOUNT="5" HEADER="VIEW" BODY="VIEWCOLUMN">)"
                     R"(<BODY NAME="VIEWCOLUMNNAME" ROW="1" COL="2"/></REPORT></ERD>)");
    const TkrReportFile f = ReadReportFile(path);
    ASSERT_EQ(f.Reports.size(), 2);
    // The output reads each afresh.
    EXPECT_EQ(f.Reports.at(0).BodyCells.size(), 1);
    // Merging takes path and kinds from the last report but appends the cells in file order: SEQ
    // of report a, then VIEWCOLUMNNAME of report b, which reads as rtColName.
    const TkrReportDefinition m = f.Merged();
    EXPECT_EQ(m.Xls, u"b"_s);
    EXPECT_EQ(m.Header, rtView);
    EXPECT_EQ(m.BodyCells, (QList<TkrReportCell>{{rtSeq, 1, 1}, {rtColName, 1, 2}}));
}

TEST_F(ReportFileTest, ListsOnlyLowerCaseExtensions)
{
    // b is created before a, so the expected a, b shows sorting by name and not by creation. The
    // bare ".rpd" has no name before the extension and must not be listed as an empty entry.
    for (const char *name : {"b.rpd", "a.rpd", "x.RPD", "y.Rpd", "t.epd", "u.EPD", "z.rpd.bak", ".rpd"})
        WriteBytes(Path(QString::fromUtf8(name)), "<ERD/>");
    // A folder can carry the extension too; it must not show up as a definition.
    QDir().mkdir(Path(u"folder.rpd"_s));
    EXPECT_EQ(ReportFileNames(dir.path(), TkrReportFileKind::Definition), (QStringList{u"a"_s, u"b"_s}));
    // The folder is accepted with or without a trailing slash.
    EXPECT_EQ(ReportFileNames(dir.path() + u'/', TkrReportFileKind::Template), QStringList{u"t"_s});
    EXPECT_EQ(ReportFilePath(dir.path(), u"名前"_s, TkrReportFileKind::Template), Path(u"名前.epd"_s));
}

TEST_F(ReportFileTest, AFailedSaveLeavesNoFileAndRaises)
{
    // The report folder is a regular file.
    const QString notFolder = Path(u"Report"_s);
    // Putting a regular file where the folder should be makes the save fail for any user. Removed
    // write permission would not stop a test that runs as root.
    WriteBytes(notFolder, "x");
    const QString path = ReportFilePath(notFolder, u"a"_s, TkrReportFileKind::Definition);
    // A try block is used in place of EXPECT_THROW because the message is checked too: it must
    // name the file that could not be saved.
    try {
        WriteReportFile(path, EntityDefinition());
        ADD_FAILURE() << "the save reported success";
    } catch (const EkrError &e) {
        EXPECT_TRUE(e.message().contains(u"a.rpd"_s)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadBytes(notFolder), QByteArray("x"));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Report"_s});

    // A text the file cannot carry keeps the old file.
    const QString good = Path(u"good.rpd"_s);
    WriteReportFile(good, EntityDefinition());
    const QByteArray before = ReadBytes(good);
    TkrReportDefinition bad = EntityDefinition();
    // U+0001 is not allowed in XML 1.0, so the save must raise, and it must do so before the
    // existing file is touched.
    bad.Xls = u"a\u0001b"_s;
    EXPECT_THROW(WriteReportFile(good, bad), EkrError);
    EXPECT_EQ(ReadBytes(good), before);
}

TEST_F(ReportFileTest, FormsTypedOnAnotherSystemAreFound)
{
    const QString folder = dir.path() + u'/';
    QDir().mkpath(Path(u"Report/sub"_s));
    // The set of files decides the cases below: form exists as .xlsx alone, inner as both kinds,
    // old as .xls alone.
    WriteBytes(Path(u"form.xlsx"_s), "x");
    WriteBytes(Path(u"Report/sub/inner.xls"_s), "x");
    WriteBytes(Path(u"Report/sub/inner.xlsx"_s), "x");
    WriteBytes(Path(u"old.xls"_s), "x");
    struct Case
    {
        QString Xls;
        QString Path; // relative to the folder; empty: none
        bool Warns;
    };
    // An absolute path from another system is reduced to its file name and looked up in the
    // folder, so C:\Reports\form.xls ends at form.xlsx. A relative path keeps its subfolders with
    // the slashes turned. old.xls is there but still gives a warning and no path, while an empty
    // text gives neither.
    const Case cases[] = {
        {u""_s, u""_s, false},
        {u"form.xlsx"_s, u"form.xlsx"_s, false},
        {u"form.xls"_s, u"form.xlsx"_s, false}, // the sibling of the written kind first
        {u"C:\\Reports\\form.xlsx"_s, u"form.xlsx"_s, false},
        {u"C:\\Reports\\form.xls"_s, u"form.xlsx"_s, false},
        {u"Report\\sub\\inner.xls"_s, u"Report/sub/inner.xlsx"_s, false},
        {u"\\\\server\\share\\form.xlsx"_s, u"form.xlsx"_s, false},
        {folder + u"form.xlsx"_s, u"form.xlsx"_s, false},
        {u"old.xls"_s, u""_s, true}, // a kind the workbooks cannot read
        {u"C:\\none.xlsx"_s, u""_s, true},
    };
    for (const Case &c : cases) {
        const TkrReportForm f = ResolveReportForm(c.Xls, folder);
        EXPECT_EQ(f.Path, c.Path.isEmpty() ? QString() : folder + c.Path) << c.Xls.toStdString();
        EXPECT_EQ(!f.Warning.isEmpty(), c.Warns) << c.Xls.toStdString();
    }
}
