// Feeds arbitrary bytes to the workbook reader. A workbook that opens must
// give every cell, save, and read back with the same texts; a sheet copy of
// it must save too.
//
// Built with libFuzzer (KR_LIBFUZZER) it is an ordinary fuzz target that
// mutates the parts inside a package; run it over the seed workbooks with the
// words of the sheet and relationship parts:
//   fuzz_workbook -dict=tests/fuzz/fuzz_workbook.dict CORPUS tests/fixtures/xlsx
// Otherwise its own main replays the workbooks named on the command line:
// each cut short and mutated as bytes, and each part mutated as text and
// packed again, in a fixed, repeatable way.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "platform/workbook.h"

namespace {

QStringList AllTexts(const TkrWorkbook &book)
{
    QStringList texts;
    for (int i = 1; i <= book.SheetCount(); ++i) {
        const TkrWorksheet *s = book.Sheets(i);
        texts << s->Name();
        // Bounded: two far-apart cells span a sheet of billions.
        const TkrCellRange used = s->UsedRange();
        for (int r = used.Top; r <= qMin(used.Bottom, used.Top + 500); ++r)
            for (int c = used.Left; c <= qMin(used.Right, used.Left + 100); ++c) {
                texts << s->Text(r, c);
                s->Value(r, c);
            }
        for (const TkrCellRange &m : s->MergedCells())
            texts << QString::number(m.Top) + u':' + QString::number(m.Right);
        s->ColumnWidth(1);
    }
    return texts;
}

[[noreturn]] void Fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

void CheckOne(const QByteArray &bytes)
{
    std::unique_ptr<TkrWorkbook> book;
    QStringList texts;
    try {
        book = TkrWorkbook::OpenBytes(bytes);
        texts = AllTexts(*book);
    } catch (const EkrError &e) {
        if (e.message().isEmpty())
            Fail("a refusal without a message");
        return; // refused with a message: fine
    }
    try {
        const QByteArray saved = book->SaveBytes();
        auto back = TkrWorkbook::OpenBytes(saved);
        if (AllTexts(*back) != texts)
            Fail("a saved workbook reads back differently");
        TkrWorksheet *first = back->Sheets(1);
        first->Copy(first);
        first->SetValue(1, 1, QStringLiteral("値"));
        first->CopyRange({1, 1, 3, 3}, 2, 2);
        auto again = TkrWorkbook::OpenBytes(back->SaveBytes());
        if (again->SheetCount() != back->SheetCount() || again->Sheets(2)->Text(1, 1) != QStringLiteral("値"))
            Fail("a copied sheet does not read back");
    } catch (const EkrError &e) {
        // A name or a cell the workbook itself holds may be refused on
        // change; saving and reading back must not fail.
        if (QString(e.message()).startsWith(EkrWorkbookError::OpenFailedText()))
            Fail("a saved workbook does not open:", e.message());
    }
}

// The parts of a package by name; empty when the bytes are no zip.
QMap<QString, QByteArray> Unpack(const QByteArray &bytes)
{
    QMap<QString, QByteArray> parts;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile f(&zip);
        if (f.open(QIODevice::ReadOnly))
            parts.insert(zip.getCurrentFileName(), f.readAll());
    }
    return parts;
}

QByteArray Pack(const QMap<QString, QByteArray> &parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        QuaZipFile f(&zip);
        // Stored: byte mutations of the package then reach the parts' text too.
        f.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key()), nullptr, 0, 0, 0);
        f.write(it.value());
        f.close();
    }
    zip.close();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckOne(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifdef KR_LIBFUZZER

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t *data, std::size_t size, std::size_t maxSize);

// Byte changes to a packed workbook almost only break the zip: a package is
// unpacked, one of its parts changed as text (with the dictionary's sheet and
// relationship words) and packed again, so the sheet reader sees the changes.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t *data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    QMap<QString, QByteArray> parts = Unpack(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (parts.isEmpty() || seed % 16 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const QStringList names = parts.keys();
    QByteArray &part = parts[names[qsizetype(seed / 16 % std::uint64_t(names.size()))]];
    const qsizetype used = part.size();
    part.resize(used + 4096);
    part.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t *>(part.data()), std::size_t(used),
                                           std::size_t(part.size()))));
    const QByteArray packed = Pack(parts);
    if (packed.isEmpty() || std::size_t(packed.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, packed.constData(), std::size_t(packed.size()));
    return std::size_t(packed.size());
}

#else

#include "fuzzreplay.h"

namespace {

const char *const kTokens[] = {
    "<",
    ">",
    "\"",
    "&amp;",
    "/>",
    "</row>",
    "<c r=\"A1\" t=\"s\"><v>99</v></c>",
    "<c r=\"XFE1\"/>",
    "<c r=\"A0\"/>",
    "<row r=\"1048577\"/>",
    "<row r=\"-1\"/>",
    " t=\"b\"",
    " t=\"d\"",
    " s=\"999\"",
    "<v>1e999</v>",
    "<v>x</v>",
    "<f t=\"shared\" ref=\"A1:A9\" si=\"0\">A1</f>",
    "<mergeCell ref=\"A1:XFD1048576\"/>",
    "<mergeCell ref=\"B2\"/>",
    "<col min=\"0\" max=\"99999\" width=\"-1\"/>",
    "localSheetId=\"99\" ",
    "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'a''b'!A1</definedName>",
    "Target=\"../../x\"",
    "numFmtId=\"14\"",
    "formatCode=\"yyyy[h]mm\"",
    "_x0000_",
    "\xff\xfe"};

int Replay(const QByteArray &bytes)
{
    int runs = 0;
    auto run = [&](const QByteArray &b) {
        CheckOne(b);
        ++runs;
    };
    KrFuzzLcg rng = krFuzzVariants(bytes, 20, 60, kTokens, run);
    // The parts as text: most byte changes above only break the zip.
    const QMap<QString, QByteArray> parts = Unpack(bytes);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        for (int i = 0; i < 30; ++i) {
            QMap<QString, QByteArray> changed = parts;
            krFuzzMutate(changed[it.key()], rng, kTokens);
            run(Pack(changed));
        }
        QMap<QString, QByteArray> without = parts;
        without.remove(it.key());
        run(Pack(without));
    }
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    return krFuzzReplayMain(argc, argv, "fuzz_workbook", {QStringLiteral("*.xlsx")}, Replay);
}

#endif
