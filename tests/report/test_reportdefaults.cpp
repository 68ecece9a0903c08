/*
 * Installs the shipped report files into temporary folders and checks both what lands there and
 * how the installer treats folders that already hold something. ShippedReports runs
 * InstallDefaultReports before each of its tests, which then read the definitions, templates and
 * forms back from disk through ReadReportFile, TkrWorkbook and a Python script. The ReportInstall
 * tests skip that fixture because they prepare the folder themselves before the call. Expected
 * names and contents come from DefaultReportFiles and DefaultReportFile, so most checks follow the
 * shipped set, while a few file names are spelled out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include "platform/workbook.h"
#include "platform/xlsxtestutil.h"
#include "report/reportdefaults.h"
#include "report/reportfile.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of DefaultReportFiles, which lets a test compare the result with a literal list
// instead of a set.
QStringList ShippedOf(const QString &ext)
{
    QStringList out;
    for (const QString &n : DefaultReportFiles())
        if (n.endsWith(ext))
            out << n;
    return out;
}

// A file that cannot be opened reads as an empty array, the same as an empty file. A check that a
// file is absent therefore has to ask QFileInfo::exists.
QByteArray ReadDefaultBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves this helper alone, so the calling test records the failure but runs on. The
// QFile closes as the helper returns, and a following read sees the bytes.
void WriteDefaultBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Rows and columns count from 1, so a cell at 0 fails even when its item is offered. An empty list
// passes, which is why the body cells are also checked for not being empty.
bool Offers(const QList<TkrRepData> &offered, const QList<TkrReportCell> &cells)
{
    for (const TkrReportCell &c : cells)
        if (!offered.contains(c.Item) || c.Row < 1 || c.Col < 1)
            return false;
    return true;
}

// The shipped files written into a fresh folder.
class ShippedReports : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Ends in a slash, because the tests append file names to it directly.
    QString folder;
    void SetUp() override
    {
        folder = dir.path() + u"/Report/"_s;
        const TkrReportInstall r = InstallDefaultReports(folder);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // complete folder.
        ASSERT_TRUE(r.Failed.isEmpty()) << r.Failed.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(ShippedReports, EveryDefinitionAndTemplateLoadsAndSavesBackUnchanged)
{
    QSet<TkrRepData> kinds;
    for (const QString &name : ShippedOf(u".rpd"_s) + ShippedOf(u".epd"_s)) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + name;
        const TkrReportFile f = ReadReportFile(path);
        ASSERT_TRUE(f.Ok()) << f.Error.toStdString();
        EXPECT_TRUE(f.UnknownKeys.isEmpty()) << f.UnknownKeys.join(u' ').toStdString();
        ASSERT_EQ(f.Reports.size(), 1);
        const TkrReportDefinition &d = f.Reports.at(0);
        // The definition is written again in memory and held against the bytes on disk, so even a
        // changed attribute order or line end in a shipped file shows.
        EXPECT_EQ(ReportFileBytes(d), ReadDefaultBytes(path));
        // What the editor offers for the kinds, no more.
        EXPECT_TRUE(RepReportKinds().contains(d.Header));
        EXPECT_TRUE(RepBodyKinds(d.Header).contains(d.Body));
        EXPECT_TRUE(Offers(RepCellItems(d.Header), d.HeaderCells));
        EXPECT_TRUE(Offers(RepCellItems(d.Body), d.BodyCells));
        EXPECT_TRUE(Offers(RepBody2Items(d.Header), d.Body2Cells));
        EXPECT_FALSE(d.BodyCells.isEmpty());
        // Row 1 is not allowed as the top of the body: the form keeps the column labels in the row
        // above it, where the forms test looks them up at BODYTOP - 1.
        EXPECT_GE(d.BodyTop, 2);
        EXPECT_GE(d.BodyCount, 1);
        // The form is shipped beside it.
        EXPECT_TRUE(QFileInfo(ResolveReportForm(d.Xls, folder).Path).isFile()) << d.Xls.toStdString();
        if (name.endsWith(u".rpd"_s))
            kinds << d.Header;
    }
    // A definition for every report kind.
    const QList<TkrRepData> all = RepReportKinds();
    // Comparing sets fails in both directions, for an offered kind without a definition and for a
    // definition of a kind that is not offered.
    EXPECT_EQ(kinds, QSet<TkrRepData>(all.cbegin(), all.cend()));

    // The import's templates lay out the documents the definitions of the
    // same name write, so a written document reads back.
    const QStringList templates = ShippedOf(u".epd"_s);
    EXPECT_EQ(templates,
              (QStringList{u"インデックス一覧.epd"_s, u"エンティティ定義書.epd"_s, u"ビュー定義書.epd"_s}));
    for (const QString &t : templates) {
        // Cuts the four characters of ".epd" and puts ".rpd" in their place, so each template is
        // compared with the definition of the same base name.
        const QString rpd = t.chopped(4) + u".rpd"_s;
        EXPECT_EQ(ReadReportFile(folder + t).Reports, ReadReportFile(folder + rpd).Reports)
            << t.toStdString();
    }
    // value(0) gives an empty definition if nothing was read, and the search below then fails the
    // test instead of reading past the list.
    const TkrReportDefinition view = ReadReportFile(folder + u"ビュー定義書.epd"_s).Reports.value(0);
    EXPECT_TRUE(std::any_of(view.BodyCells.cbegin(), view.BodyCells.cend(),
                            [](const TkrReportCell &c) { return c.Item == rtColValue; }));
}

TEST_F(ShippedReports, FormsOpenAndTheirLabelsStandBesideTheCells)
{
    const QStringList forms = ShippedOf(u".xlsx"_s);
    ASSERT_EQ(forms.size(), ShippedOf(u".rpd"_s).size());
    for (const QString &name : forms) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(TkrWorkbook::Open(folder + name));
    }
    // openpyxl reads every form; each header cell is a boxed value cell
    // right of its label, each body cell a column under a label row, all
    // inside the print area.
    const QString script = uR"(
import glob, os, sys, openpyxl
import xml.etree.ElementTree as ET
from openpyxl.utils import range_boundaries
bad = []
for rpd in sorted(glob.glob(os.path.join(sys.argv[1], "*.rpd")) + glob.glob(os.path.join(sys.argv[1], "*.epd"))):
    rep = ET.parse(rpd).getroot().find("REPORT")
    wb = openpyxl.load_workbook(os.path.join(sys.argv[1], rep.get("XLS")))
    ws = wb.active
    area = ws.print_area
    area = area[0] if isinstance(area, list) else area
    c1, r1, c2, r2 = range_boundaries(area.split("!")[-1].replace("$", ""))
    top = int(rep.get("BODYTOP"))
    if top + int(rep.get("BODYCOUNT")) - 1 > r2:
        bad.append(rpd + ": body beyond the print area")
    for e in rep:
        row, col = int(e.get("ROW")), int(e.get("COL"))
        if not (c1 <= col <= c2):
            bad.append("%s: %s %s column %d outside" % (rpd, e.tag, e.get("NAME"), col))
        if e.tag == "HEADER":
            cell = ws.cell(row=row, column=col)
            if cell.value is not None or cell.border.left.style is None:
                bad.append("%s: header %s at %d,%d is no empty boxed cell" % (rpd, e.get("NAME"), row, col))
            if not any(ws.cell(row=row, column=c).value for c in range(1, col)):
                bad.append("%s: header %s has no label" % (rpd, e.get("NAME")))
        elif e.tag == "BODY":
            if not ws.cell(row=top - 1, column=col).value:
                bad.append("%s: body %s has no label above" % (rpd, e.get("NAME")))
print("\n".join(bad))
)"_s;
    // The script ends with exit code 0 even when it finds faults, and prints one line for each.
    // The exit code thus tells only that it ran through; the findings are in the output, which is
    // a bare line break when there are none.
    const xlsxtest::Run run = xlsxtest::RunPython(script, {folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QByteArray()) << run.out.toStdString();

    QStringList paths;
    for (const QString &name : forms)
        paths << folder + name;
    QString error;
    const QStringList pdfs = xlsxtest::ConvertToPdf(paths, dir.path(), &error);
    EXPECT_EQ(pdfs.size(), forms.size()) << error.toStdString();
}

TEST(ReportInstall, FillsAnEmptyFolderOnceAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/Report/"_s;
    const TkrReportInstall first = InstallDefaultReports(folder);
    EXPECT_TRUE(first.Failed.isEmpty());
    EXPECT_EQ(first.Copied, DefaultReportFiles());
    // Also ties the order of DefaultReportFiles to the one QDir::Name gives, since the two lists
    // are compared element by element.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), DefaultReportFiles());
    for (const QString &n : DefaultReportFiles())
        EXPECT_EQ(ReadDefaultBytes(folder + n), DefaultReportFile(n)) << n.toStdString();

    // The user changed one and deleted another: a second start changes nothing.
    const QString mine = folder + u"エンティティ定義書.rpd"_s;
    WriteDefaultBytes(mine, "changed");
    QFile::remove(folder + u"コード定義書.rpd"_s);
    const TkrReportInstall second = InstallDefaultReports(folder);
    EXPECT_TRUE(second.Copied.isEmpty());
    EXPECT_TRUE(second.Failed.isEmpty());
    EXPECT_EQ(ReadDefaultBytes(mine), QByteArray("changed"));
    EXPECT_FALSE(QFileInfo::exists(folder + u"コード定義書.rpd"_s));
}

TEST(ReportInstall, TemplatesComeToAFolderOfOwnDefinitions)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    WriteDefaultBytes(folder + u"own.rpd"_s, "<ERD/>");
    WriteDefaultBytes(folder + u"エンティティ定義書.xlsx"_s, "own form");
    const TkrReportInstall r = InstallDefaultReports(folder);
    // The folder holds a definition of its own, so only the templates are added. The shipped
    // definitions stay out although none of them is there, and the form already present keeps its
    // content.
    EXPECT_EQ(r.Copied,
              (QStringList{u"インデックス一覧.epd"_s, u"エンティティ定義書.epd"_s, u"ビュー定義書.epd"_s}));
    EXPECT_EQ(ReadDefaultBytes(folder + u"エンティティ定義書.xlsx"_s), QByteArray("own form"));
}

TEST(ReportInstall, AFolderThatIsAFileNamesEveryFileNotCopied)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/Report"_s;
    WriteDefaultBytes(folder, "x");
    // The path without the slash is a regular file, so nothing can be created below it. Each
    // shipped name must then appear in Failed and in the text made from it, and the blocking file
    // must keep its one byte.
    const TkrReportInstall r = InstallDefaultReports(folder + u'/');
    EXPECT_TRUE(r.Copied.isEmpty());
    EXPECT_EQ(r.Failed.size(), DefaultReportFiles().size());
    const QString text = ReportInstallFailureText(r);
    for (const QString &n : DefaultReportFiles())
        EXPECT_TRUE(text.contains(n)) << n.toStdString();
    EXPECT_EQ(ReadDefaultBytes(folder), QByteArray("x"));
    // A result without failures gives an empty text, so a caller can tell from the text whether
    // there is something to show.
    EXPECT_TRUE(ReportInstallFailureText(TkrReportInstall{}).isEmpty());
}
