// Workbooks between our layer and other programs: openpyxl writes what we
// read and reads what we write; LibreOffice converts what we write to PDF.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/workbook.h"
#include "xlsxtestutil.h"

using namespace Qt::StringLiterals;

namespace {

// Python scripts using openpyxl make workbooks for TkrWorkbook to read, or describe as JSON the
// ones it wrote, and the tests compare the two views. RunJson runs a script and gives its output
// as an object; a failing script is reported but does not stop the test, and output that does not
// parse gives an empty object. SheetOf then picks one sheet out of that description.
// WriteNewWorkbook serves two tests, one reading its file back and one also handing it to
// LibreOffice together with the copied form.
QJsonObject RunJson(const char *script, const QStringList &args)
{
    const xlsxtest::Run run = xlsxtest::RunPython(QString::fromUtf8(script), args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// Every cell kind, merged cells, styles, several sheets, Japanese text and a
// date column, as openpyxl writes them.
const char kWriteKinds[] = R"(
import datetime, sys, openpyxl
from openpyxl.styles import Font, Border, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "エンティティ"
rows = [["論理名", "物理名", "桁数", "必須", "作成日"],
        ["顧客", "CUSTOMER", 10, True, datetime.date(2023, 12, 31)],
        ["注文明細", "ORDER_DETAIL", 2.5, False, datetime.date(2024, 2, 29)],
        ["", None, -7, None, datetime.datetime(2024, 3, 1, 9, 30)]]
for r in rows:
    ws.append(r)
for c in ws["E"][1:]:
    c.number_format = "yyyy/mm/dd"
ws["E4"].number_format = "yyyy-mm-dd h:mm"
ws["A1"].font = Font(bold=True)
ws["B2"].border = Border(bottom=Side(style="thin"))
ws.merge_cells("A6:C7")
ws["A6"] = "結合"
ws["F1"] = 1e20
ws["F2"] = 0.1
ws["F3"] = 1234567.0
second = wb.create_sheet("索引")
second["B3"] = "二枚目"
third = wb.create_sheet("hidden")
third.sheet_state = "hidden"
third["A1"] = 3
wb.save(sys.argv[1])
)";

TEST(WorkbookInterop, ReadsWhatOpenpyxlWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kinds.xlsx"_s);
    // The script takes the path as sys.argv[1] and saves there.
    const xlsxtest::Run run = xlsxtest::RunPython(QString::fromUtf8(kWriteKinds), {path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto book = TkrWorkbook::Open(path);
    ASSERT_EQ(book->SheetCount(), 3);
    TkrWorksheet *s = book->Sheets(1);
    EXPECT_EQ(s->Name(), u"エンティティ"_s);
    // These are texts as displayed, not stored values: 1e20 reads as 1E+20, 1234567.0 loses its
    // decimals, and dates follow their cell's number format. The sixth column is F1 to F3, set
    // outside the appended rows, so F4 is empty. An empty string and None both read as empty text.
    const QStringList expected[] = {
        {u"論理名"_s, u"物理名"_s, u"桁数"_s, u"必須"_s, u"作成日"_s, u"1E+20"_s},
        {u"顧客"_s, u"CUSTOMER"_s, u"10"_s, u"True"_s, u"2023/12/31"_s, u"0.1"_s},
        {u"注文明細"_s, u"ORDER_DETAIL"_s, u"2.5"_s, u"False"_s, u"2024/02/29"_s, u"1234567"_s},
        {u""_s, u""_s, u"-7"_s, u""_s, u"2024-03-01 9:30"_s, u""_s},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(s->Text(r + 1, c + 1), expected[r][c]) << "row " << r + 1 << " col " << c + 1;
    // Besides its text, the cell must give a real date, so the number format has been recognised
    // as one.
    EXPECT_EQ(s->Value(2, 5).toDateTime().date(), QDate(2023, 12, 31));
    EXPECT_EQ(s->Text(6, 1), u"結合"_s);
    // The range is first row, first column, last row, last column: A6:C7 is 6, 1, 7, 3.
    EXPECT_EQ(s->MergedCells(), QList<TkrCellRange>({{6, 1, 7, 3}}));
    EXPECT_EQ(book->Sheets(u"索引"_s)->Text(3, 2), u"二枚目"_s);
    // A hidden sheet keeps its place in the count and can be read like the others.
    EXPECT_FALSE(book->Sheets(3)->Visible());
    EXPECT_EQ(book->Sheets(3)->Text(1, 1), u"3"_s);
}

// A form: styles, merged header cells, column widths, row heights, a print
// area and page settings; a second sheet nobody touches.
const char kWriteForm[] = R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "様式"
thin = Side(style="thin")
box = Border(left=thin, right=thin, top=thin, bottom=thin)
ws["A1"] = "エンティティ定義書"
ws["A1"].font = Font(bold=True, size=14)
ws.merge_cells("A1:E1")
ws["A2"] = "論理名"
ws.merge_cells("B2:E2")
ws["A3"] = "物理名"
ws.merge_cells("B3:E3")
for col, title in zip("ABCDE", ["No", "属性名", "列名", "型", "備考"]):
    c = ws[col + "4"]
    c.value = title
    c.fill = PatternFill("solid", fgColor="DDEEFF")
    c.border = box
    c.alignment = Alignment(horizontal="center")
for r in range(5, 15):
    for col in "ABCDE":
        ws[f"{col}{r}"].border = box
for col, w in zip("ABCDE", [6, 24, 24, 14, 30]):
    ws.column_dimensions[col].width = w
ws.row_dimensions[1].height = 28
ws.print_area = "A1:E14"
ws.page_setup.orientation = "landscape"
ws.page_setup.paperSize = ws.PAPERSIZE_A4
cover = wb.create_sheet("表紙")
cover["B2"] = "定義書"
wb.save(sys.argv[1])
)";

// What openpyxl sees of a workbook: per sheet its cells, merged areas,
// widths, heights, print settings and a few styles.
const char kReadBack[] = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": [], "active": wb.active.title}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = c.value if isinstance(c.value, (int, float, str, bool)) else str(c.value)
    out["sheets"].append({
        "name": ws.title,
        "cells": cells,
        "merged": sorted(str(m) for m in ws.merged_cells.ranges),
        "widths": {k: v.width for k, v in sorted(ws.column_dimensions.items()) if v.width},
        "heights": {str(k): v.height for k, v in sorted(ws.row_dimensions.items()) if v.height},
        "printArea": ws.print_area if isinstance(ws.print_area, (str, type(None))) else list(ws.print_area),
        "orientation": ws.page_setup.orientation,
        "a1Bold": bool(ws["A1"].font.b),
        "a1Size": ws["A1"].font.sz,
        "b4Fill": ws["B4"].fill.fgColor.rgb,
        "c9Border": ws["C9"].border.left.style,
        "c20Border": ws["C20"].border.left.style,
        "state": ws.sheet_state,
    })
print(json.dumps(out, ensure_ascii=False))
)";

// Declared ahead because the form test converts this workbook in the same LibreOffice run as its
// own.
void WriteNewWorkbook(const QString &out);

QJsonObject SheetOf(const QJsonObject &book, const QString &name)
{
    // The first sheet of that name is taken. Without one, the failure is recorded and the empty
    // object lets the caller's checks go on, and fail, without a crash.
    for (const QJsonValue &v : book.value(u"sheets"_s).toArray())
        if (v.toObject().value(u"name"_s).toString() == name)
            return v.toObject();
    ADD_FAILURE() << "no sheet " << name.toStdString();
    return {};
}

TEST(WorkbookInterop, FormCopiedThreeTimesReadsBackEverywhere)
{
    QTemporaryDir dir;
    const QString form = dir.filePath(u"form.xlsx"_s);
    const QString out = dir.filePath(u"copied-form.xlsx"_s);
    const xlsxtest::Run made = xlsxtest::RunPython(QString::fromUtf8(kWriteForm), {form});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // As the definition documents do it: copies before the active sheet,
    // then sheet 1.. named, header cells and the body written.
    auto book = TkrWorkbook::Open(form);
    // Each copy goes in front of an existing sheet, so after three passes the copies are sheets 1
    // to 3, the form is sheet 4 and the cover sheet 5.
    for (int i = 0; i < 3; ++i)
        book->ActiveSheet()->Copy(book->ActiveSheet());
    const QStringList names = {u"顧客"_s, u"注文"_s, u"商品"_s};
    for (int i = 0; i < 3; ++i) {
        TkrWorksheet *s = book->Sheets(i + 1);
        s->SetName(names[i]);
        s->SetValue(2, 2, QString(names[i] + u"マスタ"_s));
        s->SetValue(3, 2, u"TABLE_%1"_s.arg(i));
        // The body block copied below the first, then the records in one call.
        s->CopyRange({5, 1, 14, 255}, 15, 1);
        // Twelve records fill rows 5 to 16 and so run from the form's own block, which ends at row
        // 14, into the copied one. Record 4 lands on row 9 and record 11 on row 16, which the
        // checks below use. The null last value leaves column E empty.
        QList<QVariantList> body;
        for (int r = 0; r < 12; ++r)
            body << QVariantList{r + 1, u"属性%1"_s.arg(r), u"COL_%1"_s.arg(r), u"VARCHAR(10)"_s, QVariant()};
        s->SetValues({5, 1, 16, 5}, body);
    }
    book->SaveAs(out);
    EXPECT_EQ(xlsxtest::PackageProblems(out).join(u'\n').toStdString(), "");

    const QJsonObject back = RunJson(kReadBack, {out});
    const QJsonArray sheets = back.value(u"sheets"_s).toArray();
    // Three copies, the form and the cover.
    ASSERT_EQ(sheets.size(), 5);
    QStringList order;
    for (const QJsonValue &v : sheets)
        order << v.toObject().value(u"name"_s).toString();
    EXPECT_EQ(order, (QStringList{u"顧客"_s, u"注文"_s, u"商品"_s, u"様式"_s, u"表紙"_s}));
    // The form as it stands in the saved file, so both sides of the comparisons below went through
    // the same save and the same script.
    const QJsonObject original = SheetOf(back, u"様式"_s);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QJsonObject s = SheetOf(back, names[i]);
        const QJsonObject cells = s.value(u"cells"_s).toObject();
        EXPECT_EQ(cells.value(u"A1"_s).toString(), u"エンティティ定義書"_s);
        EXPECT_EQ(cells.value(u"B2"_s).toString(), names[i] + u"マスタ"_s);
        EXPECT_EQ(cells.value(u"B3"_s).toString(), u"TABLE_%1"_s.arg(i));
        EXPECT_EQ(cells.value(u"A5"_s).toInt(), 1);
        EXPECT_EQ(cells.value(u"B16"_s).toString(), u"属性11"_s);
        EXPECT_EQ(cells.value(u"C9"_s).toString(), u"COL_4"_s);
        // The script lists only cells with a value, so E5 must be missing although it has borders.
        EXPECT_FALSE(cells.contains(u"E5"_s));
        for (const QString &key : {u"merged"_s, u"widths"_s, u"orientation"_s, u"a1Bold"_s, u"a1Size"_s,
                                   u"b4Fill"_s, u"c9Border"_s, u"state"_s})
            EXPECT_EQ(s.value(key), original.value(key)) << key.toStdString();
        // Row 1 is the only one whose height the form sets, so only that entry is compared.
        EXPECT_EQ(s.value(u"heights"_s).toObject().value(u"1"_s),
                  original.value(u"heights"_s).toObject().value(u"1"_s));
        // Rows 5 to 14 were copied to 15 to 24, so C20 comes from C10. The form itself has nothing
        // in row 20, hence a fixed value here instead of the form's.
        EXPECT_EQ(s.value(u"c20Border"_s).toString(), u"thin"_s) << "the copied block has the form's borders";
        // Each copy has a print area of its own (the names are checked in
        // the core tests).
        EXPECT_EQ(s.value(u"printArea"_s), original.value(u"printArea"_s));
    }
    EXPECT_EQ(original.value(u"printArea"_s).toArray(), QJsonArray{u"$A$1:$E$14"_s});
    EXPECT_TRUE(original.value(u"cells"_s).toObject().value(u"B2"_s).isUndefined()) << "the form stays empty";
    EXPECT_EQ(SheetOf(back, u"表紙"_s).value(u"cells"_s).toObject().value(u"B2"_s).toString(), u"定義書"_s);

    // What the copies did not touch is byte for byte the form's.
    const auto before = xlsxtest::PackageParts(form);
    const auto after = xlsxtest::PackageParts(out);
    const QStringList changes = {u"[Content_Types].xml"_s, u"xl/workbook.xml"_s,
                                 u"xl/_rels/workbook.xml.rels"_s,
                                 u"xl/worksheets/sheet1.xml"_s}; // the form: no longer the selected tab
    for (const QString &name : before.keys()) {
        ASSERT_TRUE(after.contains(name)) << name.toStdString();
        if (!changes.contains(name))
            EXPECT_EQ(before.value(name), after.value(name)) << name.toStdString();
    }

    // LibreOffice prints it and a new workbook, in one run (it starts
    // slowly); page 1 of the form (its first copy) as a picture in the
    // build tree.
    const QString fresh = dir.filePath(u"new-workbook.xlsx"_s);
    WriteNewWorkbook(fresh);
    QString error;
    const QStringList pdfs = xlsxtest::ConvertToPdf({out, fresh}, dir.path(), &error);
    // Stops here if a file is missing, since the first path is used below.
    ASSERT_EQ(pdfs.size(), 2) << error.toStdString();
    // Given without an extension: pdftoppm adds .png itself, and with -singlefile no page number.
    const QString png = QCoreApplication::applicationDirPath() + u"/krerano-xlsx-form"_s;
    const xlsxtest::Run render = xlsxtest::RunProgram(
        u"pdftoppm"_s,
        {u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-r"_s, u"80"_s, u"-singlefile"_s, pdfs[0], png},
        60000);
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    // A rough check that a picture was drawn; its content is not compared.
    EXPECT_GT(QFileInfo(png + u".png"_s).size(), 1000);
}

// A new workbook as the difference lists and the size estimate write it.
void WriteNewWorkbook(const QString &out)
{
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    s->Activate();
    // Column 3 is narrow, 5, and columns 1, 2 and 4 are 20 wide.
    for (int c = 1; c <= 4; ++c)
        s->SetColumnWidth(c, c == 3 ? 5 : 20);
    s->SetValue(1, 1, u"項目"_s);
    s->SetValue(1, 2, u"操作"_s);
    s->SetValue(2, 1, u"    ┗顧客"_s);
    s->SetValue(2, 2, u"←→"_s);
    s->SetValue(3, 3, 12);
    s->SetValue(3, 4, QDate(2024, 4, 1));
    // The added sheet becomes the active one, although the first was activated above; the test
    // below expects it as openpyxl's active sheet.
    TkrWorksheet *memo = book->AddSheet();
    memo->SetName(u"メモ情報"_s);
    memo->SetValue(1, 1, u"メモ"_s);
    book->SaveAs(out);
}

TEST(WorkbookInterop, NewWorkbookReadsBackInOpenpyxl)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"difference-list.xlsx"_s);
    WriteNewWorkbook(out);
    EXPECT_EQ(xlsxtest::PackageProblems(out).join(u'\n').toStdString(), "");
    const QJsonObject back = RunJson(kReadBack, {out});
    EXPECT_EQ(back.value(u"active"_s).toString(), u"メモ情報"_s);
    // The first sheet was never named, so it is found under the default name.
    const QJsonObject first = SheetOf(back, u"Sheet1"_s);
    const QJsonObject cells = first.value(u"cells"_s).toObject();
    // The four leading spaces must survive, which XML readers of a workbook grant only if the text
    // is marked to keep them.
    EXPECT_EQ(cells.value(u"A2"_s).toString(), u"    ┗顧客"_s);
    EXPECT_EQ(cells.value(u"B2"_s).toString(), u"←→"_s);
    EXPECT_EQ(cells.value(u"C3"_s).toInt(), 12);
    // The script turns values other than numbers, texts and booleans into strings, so this form
    // shows that openpyxl took the cell for a date. Without a date format it would have given the
    // number 45383.
    EXPECT_EQ(cells.value(u"D3"_s).toString(), u"2024-04-01 00:00:00"_s);
    // The file holds the width with cell padding added. For a digit 7 pixels wide and 5 pixels of
    // padding, 20 characters give (20 * 7 + 5) / 7 = 20.714, cut down to a multiple of 1/256: 5302
    // / 256 = 20.7109375.
    EXPECT_EQ(first.value(u"widths"_s).toObject().value(u"A"_s).toDouble(), 20.7109375);
    EXPECT_EQ(SheetOf(back, u"メモ情報"_s).value(u"cells"_s).toObject().value(u"A1"_s).toString(), u"メモ"_s);
}

} // namespace
