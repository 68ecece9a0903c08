// Sheets left alone are packed (their part deflated, their rows let go) and
// read back when used again: whatever is done to a packed sheet, and however
// many sheets are in memory, the saved workbook is the same.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "platform/workbook.h"
#include "platform/xlsxmodel.h"
#include "xlsxtestutil.h"

using namespace Qt::StringLiterals;

namespace {

QString PackingFixture(const QString &name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/xlsx/"_s + name;
}

// Every entry of a package in order: its name, checksum, sizes and the
// deflated bytes as stored.
QStringList Entries(const QByteArray &zipBytes)
{
    QByteArray bytes = zipBytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    QStringList out;
    if (!zip.open(QuaZip::mdUnzip))
        return {u"not a zip"_s};
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        QuaZipFile f(&zip);
        int method = 0, level = 0;
        QByteArray stored;
        if (f.open(QIODevice::ReadOnly, &method, &level, true))
            stored = f.readAll();
        out << u"%1 crc=%2 size=%3 packed=%4 method=%5 data=%6"_s.arg(info.name)
                   .arg(info.crc)
                   .arg(info.uncompressedSize)
                   .arg(info.compressedSize)
                   .arg(method)
                   .arg(QString::fromLatin1(stored.toHex()).left(64) + QString::number(qHash(stored)));
    }
    return out;
}

std::string Entries(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "missing";
    return Entries(f.readAll()).join(u'\n').toStdString();
}

// The package's parts as the workbook gives them and as the save writes
// them: a part held deflated is written as the zip writer would deflate it.
TEST(WorkbookPacking, APackedPartIsWrittenAsTheWriterWouldWriteIt)
{
    QByteArray noise(100000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.bounded(256));
    QByteArray rows;
    for (int i = 0; i < 5000; ++i)
        rows += u"<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>項目%1</t></is></c></row>"_s.arg(i).toUtf8();
    const struct
    {
        const char *what;
        QByteArray data;
    } cases[] = {{"empty", QByteArray()}, {"short", "<a/>"}, {"rows", rows}, {"noise", noise}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TkrXlsxPackage plain, packed;
        plain.SetData(u"first.xml"_s, "<first/>");
        packed.SetData(u"first.xml"_s, "<first/>");
        plain.SetData(u"xl/part.xml"_s, c.data);
        packed.SetPacked(u"xl/part.xml"_s, c.data);
        EXPECT_TRUE(packed.IsPacked(u"xl/part.xml"_s));
        EXPECT_FALSE(plain.IsPacked(u"xl/part.xml"_s));
        EXPECT_EQ(packed.Data(u"xl/part.xml"_s), c.data);
        EXPECT_EQ(packed.Peek(u"xl/part.xml"_s), c.data);
        // A shared part is written twice from the same bytes.
        plain.SetData(u"xl/twin.xml"_s, c.data);
        packed.Share(u"xl/part.xml"_s, u"xl/twin.xml"_s);
        EXPECT_TRUE(packed.IsPacked(u"xl/twin.xml"_s));
        const QByteArray written = packed.WriteBytes();
        EXPECT_EQ(Entries(written).join(u'\n').toStdString(), Entries(plain.WriteBytes()).join(u'\n').toStdString());
        TkrXlsxPackage back;
        back.ReadBytes(written);
        EXPECT_EQ(back.Names(), (QStringList{u"first.xml"_s, u"xl/part.xml"_s, u"xl/twin.xml"_s}));
        EXPECT_EQ(back.Data(u"xl/twin.xml"_s), c.data);
        // Written plainly again, the part is no longer packed.
        packed.SetData(u"xl/part.xml"_s, "<b/>");
        EXPECT_FALSE(packed.IsPacked(u"xl/part.xml"_s));
        EXPECT_EQ(packed.Data(u"xl/part.xml"_s), "<b/>");
        EXPECT_EQ(packed.Data(u"xl/twin.xml"_s), c.data) << "the share does not follow";
    }
}

// The edits the documents make, and then edits of sheets written long ago:
// written again, read, copied, renamed, deleted, made active.
void Edit(TkrWorkbook &book)
{
    TkrWorksheet *form = book.Sheets(1);
    for (int i = 0; i < 5; ++i)
        form->Copy(form);
    for (int i = 1; i <= 6; ++i) {
        TkrWorksheet *s = book.Sheets(i);
        s->SetName(u"表%1"_s.arg(i));
        s->CopyRange({1, 1, 2, 5}, 5 + i, 1);
        s->SetValue(1, 1, u"表%1"_s.arg(i));
        s->SetValue(2, 2, i);
        s->SetColumnWidth(2, 10 + i);
    }
    book.Sheets(1)->SetValue(20, 1, u"again"_s);
    EXPECT_EQ(book.Sheets(2)->Text(1, 1), u"表2"_s);
    EXPECT_EQ(book.Sheets(2)->UsedRange(), (TkrCellRange{1, 1, 8, 5}));
    book.Sheets(3)->Copy(book.Sheets(1));
    book.Sheets(u"表4"_s)->SetName(u"改名"_s);
    book.Sheets(u"表5"_s)->Delete();
    book.Sheets(u"表6"_s)->Activate();
}

// The parts of a package, a tab selected as "true" read as "1".
QMap<QString, QByteArray> Parts(const QString &path)
{
    QMap<QString, QByteArray> parts = xlsxtest::PackageParts(path);
    for (QByteArray &data : parts)
        data.replace("tabSelected=\"true\"", "tabSelected=\"1\"");
    return parts;
}

// The same edits with each sheet packed as soon as another is used, and
// with none packed before the save, give the same file. A form that selects
// its tab as "true" may be written back with "1".
TEST(WorkbookPacking, PackedSheetsSaveAsSheetsKeptInMemory)
{
    for (const QString fixture : {u"openpyxl-kinds.xlsx"_s, u"calc-written.xlsx"_s}) {
        SCOPED_TRACE(fixture.toStdString());
        QTemporaryDir dir;
        QStringList paths;
        for (const size_t inUse : {size_t(1), size_t(2), size_t(1000)}) {
            SCOPED_TRACE(inUse);
            auto book = TkrWorkbook::Open(PackingFixture(fixture));
            krXlsxBook(*book).SheetsInUse = inUse;
            Edit(*book);
            const QString path = dir.filePath(u"out-%1.xlsx"_s.arg(inUse));
            book->SaveAs(path);
            paths << path;
            EXPECT_EQ(xlsxtest::PackageProblems(path).join(u'\n').toStdString(), "");
            // After the save the workbook still reads and writes.
            EXPECT_EQ(book->Sheets(u"表1"_s)->Text(20, 1), u"again"_s);
        }
        for (const QString &path : paths.mid(1)) {
            const auto got = Parts(path), want = Parts(paths.front());
            EXPECT_EQ(got.keys(), want.keys());
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                EXPECT_EQ(got.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
            if (fixture.startsWith(u"openpyxl"))
                EXPECT_EQ(Entries(path), Entries(paths.front()));
        }

        auto back = TkrWorkbook::Open(paths.front());
        ASSERT_EQ(back->SheetCount(), 7);
        QStringList names;
        for (int i = 1; i <= back->SheetCount(); ++i)
            names << back->Sheets(i)->Name();
        EXPECT_EQ(names, (QStringList{u"表3 (2)"_s, u"表1"_s, u"表2"_s, u"表3"_s, u"改名"_s, u"表6"_s, u"隠し"_s}));
        EXPECT_EQ(back->ActiveSheet()->Name(), u"表6"_s);
        EXPECT_EQ(back->Sheets(u"表1"_s)->Text(20, 1), u"again"_s);
        EXPECT_EQ(back->Sheets(u"表3 (2)"_s)->Text(1, 1), u"表3"_s);
        EXPECT_EQ(back->Sheets(u"表3 (2)"_s)->Text(9, 1), u"顧客マスタ"_s) << "the copied range";
        EXPECT_DOUBLE_EQ(back->Sheets(u"改名"_s)->ColumnWidth(2), 14);
        EXPECT_EQ(back->Sheets(u"表2"_s)->MergedCells(), back->Sheets(u"表6"_s)->MergedCells());
        // Of the form and all its copies only the active sheet selects its tab.
        const auto parts = Parts(paths.front());
        QStringList selected;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (it.key().startsWith(u"xl/worksheets/sheet"_s) && it.value().contains("tabSelected=\"1\""))
                selected << it.key();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_TRUE(QString::fromUtf8(parts.value(selected.front())).contains(u"表6"_s));
    }
}

// Formulas on packed sheets, and on copies of them, follow a renamed sheet,
// also one whose name the part writes with an entity; a copy's formulas
// that name the sheet itself name the copy.
TEST(WorkbookPacking, FormulasOnPackedSheetsFollowARename)
{
    QTemporaryDir dir;
    auto parts = xlsxtest::PackageParts(PackingFixture(u"calc-written.xlsx"_s));
    QByteArray sheet = parts.value(u"xl/worksheets/sheet1.xml"_s);
    ASSERT_TRUE(sheet.contains(">B1+C1</f>"));
    ASSERT_TRUE(sheet.contains(">FALSE()</f>"));
    sheet.replace(">B1+C1</f>", u">隠し!A1+C1</f>"_s.toUtf8());
    sheet.replace(">FALSE()</f>", u">一覧!B1*2</f>"_s.toUtf8());
    QList<QPair<QString, QByteArray>> list;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        list.append({it.key(), it.key() == u"xl/worksheets/sheet1.xml"_s ? sheet : it.value()});
    const QString in = dir.filePath(u"refs.xlsx"_s);
    xlsxtest::WritePackage(in, list);

    for (const size_t inUse : {size_t(1), size_t(1000)}) {
        SCOPED_TRACE(inUse);
        auto book = TkrWorkbook::Open(in);
        krXlsxBook(*book).SheetsInUse = inUse;
        TkrWorksheet *form = book->Sheets(u"一覧"_s);
        form->SetValue(9, 3, u"form"_s);
        form->Copy(form); // 一覧 (2)
        book->Sheets(1)->SetValue(9, 1, u"used"_s);
        form->Copy(form); // 一覧 (3), a copy of the packed form when only one sheet is in memory
        book->Sheets(u"隠し"_s)->SetValue(2, 1, u"used"_s);
        book->Sheets(u"隠し"_s)->SetName(u"R&D"_s);
        book->Sheets(u"一覧"_s)->SetValue(9, 2, u"used"_s);
        book->Sheets(u"R&D"_s)->SetName(u"別"_s);
        book->Sheets(u"一覧 (3)"_s)->SetName(u"三"_s);
        const QString path = dir.filePath(u"out-%1.xlsx"_s.arg(inUse));
        book->SaveAs(path);

        const auto out = xlsxtest::PackageParts(path);
        QStringList formulas;
        for (auto it = out.cbegin(); it != out.cend(); ++it)
            if (it.key().startsWith(u"xl/worksheets/sheet"_s)) {
                const QString xml = QString::fromUtf8(it.value());
                for (qsizetype at = xml.indexOf(u"<f"_s); at >= 0; at = xml.indexOf(u"<f"_s, at + 1))
                    formulas << xml.mid(xml.indexOf(u'>', at) + 1,
                                        xml.indexOf(u"</f>"_s, at) - xml.indexOf(u'>', at) - 1);
            }
        formulas.sort();
        QStringList expected{u"'別'!A1+C1"_s, u"'別'!A1+C1"_s, u"'別'!A1+C1"_s, u"TRUE()"_s, u"TRUE()"_s,
                             u"TRUE()"_s, u"一覧!B1*2"_s, u"'一覧 (2)'!B1*2"_s, u"'三'!B1*2"_s};
        expected.sort();
        EXPECT_EQ(formulas, expected);
        auto back = TkrWorkbook::Open(path);
        EXPECT_EQ(back->Sheets(u"三"_s)->Text(9, 3), u"form"_s);
        EXPECT_EQ(back->Sheets(u"三"_s)->Text(9, 1), QString()) << "written after the copy was made";
        EXPECT_EQ(back->Sheets(u"一覧 (2)"_s)->Text(9, 1), u"used"_s);
        EXPECT_EQ(back->Sheets(u"一覧"_s)->Text(9, 2), u"used"_s);
    }
}

} // namespace
