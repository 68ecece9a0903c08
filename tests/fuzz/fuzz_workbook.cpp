// Feeds arbitrary bytes to the workbook layer. A workbook that opens must
// give every cell, save, and read back with the same texts; it is then edited
// as the exports edit a form (values of every kind, ranges, column widths,
// sheet copies, renames, new and deleted sheets), and the edits must read
// back after a save. Bytes that are no zip package are a list of such edits
// made on a new workbook, so the writer is driven directly too; a package's
// comment holds such a list made on the workbook it opens as. Edits from a
// list keep one sheet in memory: every other sheet is packed and read back.
//
// Built with libFuzzer (KR_LIBFUZZER) it is an ordinary fuzz target that
// mutates the parts inside a package; run it over the seed workbooks with the
// words of the sheet and relationship parts. KR_FUZZ_SEEDS names a folder
// that small workbooks written by the workbook layer itself are put in first:
//   KR_FUZZ_SEEDS=CORPUS fuzz_workbook -dict=tests/fuzz/fuzz_workbook.dict CORPUS tests/fixtures/xlsx
// Otherwise its own main replays the workbooks named on the command line and
// the written ones: each cut short and mutated as bytes, and each part
// mutated as text and packed again, in a fixed, repeatable way.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "platform/workbook.h"
#include "platform/xlsxmodel.h"

using namespace Qt::StringLiterals;

namespace {

// Bounded: two far-apart cells span a sheet of billions, and the texts are
// taken several times a run.
TkrCellRange Bounded(TkrCellRange r, int rows = 60, int cols = 30)
{
    r.Bottom = qMin(r.Bottom, r.Top + rows - 1);
    r.Right = qMin(r.Right, r.Left + cols - 1);
    return r;
}

QStringList SheetTexts(const TkrWorksheet *s)
{
    QStringList texts;
    const TkrCellRange used = Bounded(s->UsedRange());
    for (int r = used.Top; r <= used.Bottom; ++r) {
        texts << QString::number(s->RowHeight(r));
        for (int c = used.Left; c <= used.Right; ++c) {
            texts << s->Text(r, c);
            s->Value(r, c);
        }
    }
    s->Values(Bounded(used, 20, 20));
    for (const TkrCellRange &m : s->MergedCells())
        texts << QString::number(m.Top) + u':' + QString::number(m.Right);
    for (int c = 1; c <= 3; ++c)
        texts << QString::number(s->ColumnWidth(c));
    return texts;
}

[[noreturn]] void Fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

// The parts of a package by name; empty when the bytes are no zip. The
// package's comment holds edits (hex) made on the workbook once it is open,
// so the fuzzer varies them along with the parts.
QMap<QString, QByteArray> Unpack(const QByteArray &bytes, QByteArray *edits = nullptr)
{
    QMap<QString, QByteArray> parts;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    if (edits)
        *edits = QByteArray::fromHex(zip.getComment().toLatin1());
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile f(&zip);
        if (f.open(QIODevice::ReadOnly))
            parts.insert(zip.getCurrentFileName(), f.readAll());
    }
    return parts;
}

// The names of a package's parts in order, folders left out, and the edits
// its comment holds; nothing for bytes that are no zip. Read from the
// directory alone: no part is unpacked.
QStringList PartNames(const QByteArray &bytes, QByteArray *edits = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    if (edits)
        *edits = QByteArray::fromHex(zip.getComment().toLatin1());
    QStringList names;
    for (const QString &name : zip.getFileNameList())
        if (!name.endsWith(u'/'))
            names << name;
    names.sort();
    return names;
}

QByteArray Pack(const QMap<QString, QByteArray> &parts, const QByteArray &edits = QByteArray())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    if (!edits.isEmpty())
        zip.setComment(QString::fromLatin1(edits.toHex()));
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

QStringList AllTexts(const TkrWorkbook &book)
{
    QStringList texts;
    for (int i = 1; i <= book.SheetCount(); ++i) {
        const TkrWorksheet *s = book.Sheets(i);
        if (s->Index() != i || book.Sheets(s->Name()) != s)
            Fail("a sheet is not found by its place or its name:", s->Name());
        texts << s->Name() << (s->Visible() ? u"shown"_s : u"hidden"_s) << SheetTexts(s);
    }
    texts << book.ActiveSheet()->Name();
    return texts;
}

// Runs one edit; a refusal with a message is fine. A damaged part is found
// only by an edit that reads it (damaged) when asked.
template <class Edit> bool Try(Edit edit, bool *damaged = nullptr)
{
    try {
        edit();
        return true;
    } catch (const EkrError &e) {
        if (e.message().isEmpty())
            Fail("a refusal without a message");
        if (QString(e.message()).startsWith(EkrWorkbookError::OpenFailedText())) {
            if (!damaged)
                Fail("an edit reads a damaged part:", e.message());
            *damaged = true;
        }
        return false;
    }
}

// Saves the workbook (through a file when asked) and reads it back; the
// texts must come back as they were, and the parts under the names given.
// Null when saving was refused.
std::unique_ptr<TkrWorkbook> ReadBack(TkrWorkbook &book, const char *what, bool viaFile = false,
                                      const QStringList *partNames = nullptr)
{
    const QStringList texts = AllTexts(book);
    std::unique_ptr<TkrWorkbook> back;
    try {
        if (viaFile) {
            const QString path = QDir::tempPath() + QStringLiteral("/kr-fuzz-workbook-%1.xlsx")
                                                        .arg(QCoreApplication::applicationPid());
            book.SaveAs(path);
            back = TkrWorkbook::Open(path);
            QFile::remove(path);
        } else {
            const QByteArray saved = book.SaveBytes();
            if (partNames && PartNames(saved) != *partNames)
                Fail("a saved workbook names its parts otherwise:", PartNames(saved).join(u", "));
            back = TkrWorkbook::OpenBytes(saved);
        }
    } catch (const EkrError &e) {
        // A name or a cell the workbook itself holds may be refused on
        // save; what was saved must open.
        if (QString(e.message()).startsWith(EkrWorkbookError::OpenFailedText()))
            Fail("a saved workbook does not open:", e.message());
        return nullptr;
    }
    const QStringList after = AllTexts(*back);
    if (after != texts) {
        qsizetype i = 0;
        while (i < texts.size() && i < after.size() && texts[i] == after[i])
            ++i;
        Fail(what, QStringLiteral("at %1: \"%2\" -> \"%3\"").arg(i).arg(texts.value(i), after.value(i)));
    }
    return back;
}

void SetText(TkrWorksheet *s, int row, int col, const QString &text)
{
    if (Try([&] { s->SetValue(row, col, text); }) && s->Text(row, col) != text)
        Fail("a cell does not give the text set:", text);
}

void SetWidth(TkrWorksheet *s, int col, double width)
{
    if (Try([&] { s->SetColumnWidth(col, width); }) && std::fabs(s->ColumnWidth(col) - width) > 0.01)
        Fail("a column does not give the width set");
}

void Rename(TkrWorksheet *s, const QString &name)
{
    if (Try([&] { s->SetName(name); }) && (s->Name() != name || s->Workbook()->Sheets(name) != s))
        Fail("a renamed sheet is not found by its name:", name);
}

void CopySheet(TkrWorksheet *s, TkrWorksheet *before)
{
    TkrWorkbook *book = s->Workbook();
    const int count = book->SheetCount();
    const QStringList texts = SheetTexts(s);
    TkrWorksheet *copy = nullptr;
    bool damaged = false;
    // The parts a copy duplicates are read now: one of them damaged refuses
    // the copy and leaves no part of it behind.
    auto partNames = [&] {
        QStringList names;
        Try([&] { names = Unpack(book->SaveBytes()).keys(); });
        return names;
    };
    const QStringList parts = partNames();
    if (!Try([&] { copy = s->Copy(before); }, &damaged)) {
        if (book->SheetCount() != count || (damaged && partNames() != parts))
            Fail("a refused sheet copy leaves something behind");
        return;
    }
    if (book->SheetCount() != count + 1 || book->ActiveSheet() != copy || SheetTexts(copy) != texts)
        Fail("a sheet copy differs from its source:", copy->Name());
}

void AddSheet(TkrWorkbook *book)
{
    const int count = book->SheetCount();
    const TkrWorksheet *made = book->AddSheet();
    if (book->SheetCount() != count + 1 || book->ActiveSheet() != made || !made->Text(1, 1).isEmpty() ||
        made->UsedRange() != TkrCellRange{})
        Fail("a new sheet is not empty and active");
}

void DeleteSheet(TkrWorksheet *s)
{
    TkrWorkbook *book = s->Workbook();
    const int count = book->SheetCount();
    const QString name = s->Name();
    if (Try([&] { s->Delete(); }) && (book->SheetCount() != count - 1 || book->Sheets(name)))
        Fail("a deleted sheet is still there:", name);
}

// Copies a range beside itself; the copy shows the same texts.
void CopyBeside(TkrWorksheet *s, const TkrCellRange &source, int destRow, int destCol)
{
    QStringList before;
    // A source beyond the sheet is refused by the copy itself.
    Try([&] {
        for (int r = source.Top; r <= source.Bottom; ++r)
            for (int c = source.Left; c <= source.Right; ++c)
                before << s->Text(r, c);
    });
    if (!Try([&] { s->CopyRange(source, destRow, destCol); }))
        return;
    const TkrCellRange dest{destRow, destCol, destRow + source.Rows() - 1, destCol + source.Columns() - 1};
    if (dest.Intersects(source))
        return;
    QStringList after;
    for (int r = dest.Top; r <= dest.Bottom; ++r)
        for (int c = dest.Left; c <= dest.Right; ++c)
            after << s->Text(r, c);
    if (after != before)
        Fail("a copied range differs from its source");
}

// The edits the exports make of a form they opened, each checked at once,
// then saved through a file and read back.
void Drive(TkrWorkbook &book)
{
    TkrWorksheet *first = book.Sheets(1);
    const TkrCellRange used = Bounded(first->UsedRange(), 20, 20);
    CopySheet(first, first);
    TkrWorksheet *copy = book.ActiveSheet();
    SetText(copy, 1, 1, QStringLiteral("値 <&> \"_x0041_\" \t改行\n"));
    Try([&] { copy->SetValue(2, 1, 1.5); });
    Try([&] { copy->SetValue(2, 2, 42); });
    Try([&] { copy->SetValue(2, 3, true); });
    Try([&] { copy->SetValue(2, 4, QDate(2024, 2, 29)); });
    Try([&] { copy->SetValue(2, 5, QDateTime(QDate(1904, 1, 2), QTime(12, 30))); });
    Try([&] { copy->SetValue(3, 1, QVariant()); });
    SetWidth(copy, 2, 20.25);
    SetWidth(copy, 40, 0);
    if (used.Right + 2 + used.Columns() <= TkrWorksheet::kMaxColumns)
        CopyBeside(copy, used, used.Top, used.Right + 2);
    CopyBeside(copy, used, used.Top + 1, used.Left + 1);
    if (Try([&] { copy->SetValue(3, 2, std::nan("")); }) && copy->Text(3, 2) != u"#NUM!")
        Fail("a number that is none does not read as an error");
    // Refusals, each with its message.
    for (const QString &bad : {QString(), u"[x]"_s, u"'x"_s, u"History"_s, QString(32, u'x'), first->Name()})
        Rename(copy, bad);
    Try([&] { copy->Copy(nullptr); });
    Try([&] { book.Sheets(book.SheetCount() + 1); });
    Try([&] { copy->SetColumnWidth(1, 256); });
    Try([&] { copy->Value(0, 1); });
    Try([&] { copy->CopyRange({1, 1, 2, 2}, TkrWorksheet::kMaxRows, 1); });
    Rename(copy, QStringLiteral("写し"));
    Rename(first, first->Name() + QStringLiteral("'s"));
    AddSheet(&book);
    TkrWorksheet *added = book.ActiveSheet();
    QList<QVariantList> values;
    Try([&] { values = first->Values(used); });
    if (Try([&] { added->SetValues(used, values); }))
        for (qsizetype r = 0; r < values.size(); ++r)
            for (qsizetype c = 0; c < values[r].size(); ++c)
                // An empty text clears the cell.
                if (values[r][c].typeId() == QMetaType::QString && !values[r][c].toString().isEmpty() &&
                    added->Value(used.Top + int(r), used.Left + int(c)) != values[r][c])
                    Fail("a range set does not give its texts back:", values[r][c].toString());
    DeleteSheet(added);
    first->Activate();
    auto back = ReadBack(book, "an edited workbook reads back differently", true);
    if (!back || !back->Sheets(u"写し"_s))
        return;
    // The copy goes again with the names it took along; the source gets
    // its name back, and the formulas naming it follow.
    DeleteSheet(back->Sheets(u"写し"_s));
    TkrWorksheet *source = back->Sheets(1);
    if (source->Name().endsWith(u"'s"))
        Rename(source, source->Name().chopped(2));
    ReadBack(*back, "a workbook with a sheet deleted reads back differently");
}

// Edits read from the bytes, made on a new or an opened workbook: each byte
// picks an edit, the bytes after it its cell, value or sheet.
constexpr char kEditKinds = 18;

class Edits
{
public:
    explicit Edits(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    bool More() const { return m_at < m_bytes.size(); }
    quint32 Byte() { return m_at < m_bytes.size() ? quint8(m_bytes[m_at++]) : 0; }
    quint32 Word() { return Byte() | Byte() << 8; }
    // Mostly near the top left corner; now and then far away or beyond the sheet.
    int Row()
    {
        const quint32 k = Byte();
        return k < 240 ? int(1 + k % 30) : int(Word()) * 17 - 3;
    }
    int Col()
    {
        const quint32 k = Byte();
        return k < 240 ? int(1 + k % 12) : int(Word()) / 3 - 1;
    }
    QString Text()
    {
        const qsizetype n = Byte() % 24;
        const QByteArray t = m_bytes.mid(m_at, n);
        m_at += n;
        return QString::fromUtf8(t);
    }
    double Number()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(Byte()) << (8 * i);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    TkrWorksheet *Sheet(TkrWorkbook &book) { return book.Sheets(1 + int(Byte() % quint32(book.SheetCount()))); }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// Values of one range set into another; texts and truth values come back
// as they were (a number may take the date format of the cell it lands in).
void CopyValues(TkrWorksheet *from, const TkrCellRange &source, TkrWorksheet *to, int row, int col)
{
    QList<QVariantList> values;
    if (!Try([&] { values = from->Values(source); }))
        return;
    const TkrCellRange dest{row, col, row + source.Rows() - 1, col + source.Columns() - 1};
    if (!Try([&] { to->SetValues(dest, values); }))
        return;
    for (qsizetype r = 0; r < values.size(); ++r)
        for (qsizetype c = 0; c < values[r].size(); ++c) {
            const QVariant &v = values[r][c];
            const QVariant got = to->Value(row + int(r), col + int(c));
            const bool text = v.typeId() == QMetaType::QString && !v.toString().isEmpty();
            if ((text || v.typeId() == QMetaType::Bool) && got != v)
                Fail("a range of values set elsewhere does not give them back:", v.toString());
            if (!v.isValid() && got.isValid())
                Fail("an empty cell set elsewhere is not empty");
        }
}

void RunEdits(std::unique_ptr<TkrWorkbook> book, const QByteArray &bytes)
{
    Edits e(bytes);
    int saves = 0;
    krXlsxBook(*book).SheetsInUse = 1;
    for (int n = 0; n < 64 && e.More(); ++n) {
        TkrWorksheet *s = book->ActiveSheet();
        switch (e.Byte() % kEditKinds) {
        case 0:
        case 1: {
            const int row = e.Row(), col = e.Col();
            SetText(s, row, col, e.Text());
            break;
        }
        case 2: {
            const int row = e.Row(), col = e.Col();
            Try([&] { s->SetValue(row, col, e.Number()); });
            break;
        }
        case 3: {
            const int row = e.Row(), col = e.Col();
            Try([&] { s->SetValue(row, col, int(e.Word()) - 30000); });
            break;
        }
        case 4: {
            const int row = e.Row(), col = e.Col();
            const bool v = e.Byte() & 1;
            if (Try([&] { s->SetValue(row, col, v); }) && s->Text(row, col) != (v ? u"True" : u"False"))
                Fail("a cell does not give the truth value set");
            break;
        }
        case 5: {
            const int row = e.Row(), col = e.Col();
            const QDate day = QDate(1899, 12, 1).addDays(e.Word() * 3);
            if (e.Byte() & 1)
                Try([&] { s->SetValue(row, col, day); });
            else
                Try([&] { s->SetValue(row, col, QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(e.Word()) * 1317))); });
            break;
        }
        case 6: {
            const int row = e.Row(), col = e.Col();
            if (Try([&] { s->SetValue(row, col, QVariant()); }) && !s->Text(row, col).isEmpty())
                Fail("a cleared cell keeps a text");
            break;
        }
        case 7: {
            const int col = e.Col();
            SetWidth(s, col, e.Word() / 200.0);
            break;
        }
        case 8:
            if (book->SheetCount() < 6)
                AddSheet(book.get());
            break;
        case 9:
            if (book->SheetCount() < 6)
                CopySheet(e.Sheet(*book), e.Sheet(*book));
            break;
        case 10:
            DeleteSheet(e.Sheet(*book));
            break;
        case 11:
            Rename(e.Sheet(*book), e.Text());
            break;
        case 12:
            e.Sheet(*book)->Activate();
            break;
        case 13: {
            const int top = e.Row(), left = e.Col();
            const TkrCellRange source{top, left, top + int(e.Byte() % 6), left + int(e.Byte() % 6)};
            const int row = e.Row(), col = e.Col();
            CopyBeside(s, source, row, col);
            break;
        }
        case 14: {
            const int top = e.Row(), left = e.Col();
            const TkrCellRange range{top, left, top + int(e.Byte() % 4), left + int(e.Byte() % 4)};
            QList<QVariantList> values(e.Byte() % 5);
            for (QVariantList &row : values)
                for (quint32 i = e.Byte() % 5; i > 0; --i)
                    row << QVariant(e.Text());
            Try([&] { s->SetValues(range, values); });
            break;
        }
        case 15: {
            TkrWorksheet *from = e.Sheet(*book);
            const int top = e.Row(), left = e.Col();
            const TkrCellRange source{top, left, top + int(e.Byte() % 5), left + int(e.Byte() % 5)};
            const int row = e.Row(), col = e.Col();
            CopyValues(from, source, s, row, col);
            break;
        }
        case 16: {
            // Names that formulas and defined names of other sheets may
            // refer to: another sheet's name changed, or the same in
            // another case.
            TkrWorksheet *sheet = e.Sheet(*book);
            const QString other = e.Sheet(*book)->Name();
            const quint32 how = e.Byte() % 3;
            Rename(sheet, how == 0 ? other.toUpper() : how == 1 ? QString(other + u"'s"_s) : QString(u"x'"_s + other + u" 2"_s));
            break;
        }
        default:
            if (++saves > 2)
                break;
            if (auto back = ReadBack(*book, "a written workbook reads back differently")) {
                book = std::move(back);
                krXlsxBook(*book).SheetsInUse = 1;
            } else
                return;
        }
    }
    ReadBack(*book, "a written workbook reads back differently");
}

void CheckOne(const QByteArray &bytes)
{
    std::unique_ptr<TkrWorkbook> book;
    try {
        book = TkrWorkbook::OpenBytes(bytes);
        AllTexts(*book);
    } catch (const EkrError &e) {
        if (e.message().isEmpty())
            Fail("a refusal without a message");
        // Refused with a message: fine. Bytes that are no package are edits.
        if (!bytes.startsWith("PK"))
            RunEdits(TkrWorkbook::Add(), bytes);
        return;
    }
    QByteArray edits;
    const QStringList names = PartNames(bytes, &edits);
    if (auto back = ReadBack(*book, "a saved workbook reads back differently", false, &names))
        Drive(*back);
    // The edits the package carries, on the workbook as it was opened.
    if (!edits.isEmpty())
        RunEdits(std::move(book), edits);
}

// Small workbooks written by the workbook layer itself: the seeds of the
// writer's own shapes (inline strings, numbers, dates, sheet copies, widths).
QList<QByteArray> WrittenSeeds()
{
    QList<QByteArray> seeds;
    {
        auto book = TkrWorkbook::Add();
        TkrWorksheet *s = book->ActiveSheet();
        s->SetValues({1, 1, 2, 3}, {{u"名前"_s, u"型"_s, u"桁"_s}, {u"ID"_s, u"INTEGER"_s, 10}});
        s->SetValue(3, 1, 0.25);
        s->SetValue(3, 2, true);
        s->SetValue(3, 3, QDate(2024, 2, 29));
        s->SetValue(4, 1, QDateTime(QDate(2001, 1, 1), QTime(23, 59, 59)));
        s->SetValue(4, 2, u"_x000D_ <a&b>\n"_s);
        s->SetColumnWidth(2, 30);
        seeds << book->SaveBytes();
    }
    {
        auto book = TkrWorkbook::Add();
        TkrWorksheet *s = book->ActiveSheet();
        s->SetName(u"表紙"_s);
        s->SetValue(1, 1, u"定義"_s);
        s->SetValue(2, 2, 3.5);
        s->CopyRange({1, 1, 2, 2}, 5, 5);
        s->Copy(s)->SetValue(1, 1, u"写し"_s);
        book->AddSheet()->SetValue(10, 3, -1);
        book->Sheets(1)->Activate();
        seeds << book->SaveBytes();
    }
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckOne(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifdef KR_LIBFUZZER

#include <malloc.h>

// With KR_FUZZ_SEEDS set, puts the written seeds into that folder before
// libFuzzer reads its corpus.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every part a save writes takes and frees a compressor's buffers; by
    // default the freed top of the heap then goes back to the system each
    // time, which took more than half of a run.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const QString dir = qEnvironmentVariable("KR_FUZZ_SEEDS");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return 0;
    int n = 0;
    for (const QByteArray &seed : WrittenSeeds()) {
        QFile f(dir + QStringLiteral("/written-%1.xlsx").arg(++n));
        if (f.open(QIODevice::WriteOnly))
            f.write(seed);
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t *data, std::size_t size, std::size_t maxSize);

// Byte changes to a packed workbook almost only break the zip: a package is
// unpacked, one of its parts changed as text (with the dictionary's sheet and
// relationship words), dropped, or given another part's text or name, and
// packed again, so the readers see the changes. A part's name may also be
// changed as bytes in the zip's directory, where a writer cannot put them:
// a NUL, bytes that are no UTF-8, separators.
void ChangeNameBytes(std::uint8_t *data, std::size_t size, unsigned int seed)
{
    static const std::uint8_t kBytes[] = {0x00, 0xff, 0xc3, 0x80, '/', '\\', ':', '.', ' ', 'X'};
    std::vector<std::size_t> names;
    for (std::size_t at = 0; at + 46 <= size; ++at)
        if (std::memcmp(data + at, "PK\x01\x02", 4) == 0)
            names.push_back(at);
    if (names.empty())
        return;
    const std::size_t at = names[seed / 16 % names.size()];
    const std::size_t length = std::size_t(data[at + 28]) | std::size_t(data[at + 29]) << 8;
    if (length == 0 || at + 46 + length > size)
        return;
    data[at + 46 + seed / 256 % length] = kBytes[seed / 4096 % sizeof kBytes];
    if (seed & 0x100000) // marked as UTF-8
        data[at + 9] |= 0x08;
}

std::size_t PackInto(const QMap<QString, QByteArray> &parts, const QByteArray &edits, std::uint8_t *data,
                     std::size_t maxSize)
{
    const QByteArray packed = Pack(parts, edits);
    if (packed.isEmpty() || std::size_t(packed.size()) > maxSize)
        return 0;
    std::memcpy(data, packed.constData(), std::size_t(packed.size()));
    return std::size_t(packed.size());
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t *data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    QByteArray edits;
    QMap<QString, QByteArray> parts =
        Unpack(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &edits);
    if (parts.isEmpty() || seed % 16 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const QStringList names = parts.keys();
    const QString &name = names[qsizetype(seed / 16 % std::uint64_t(names.size()))];
    const QString &other = names[qsizetype(seed / 256 % std::uint64_t(names.size()))];
    switch (seed % 16) {
    case 1: // a part missing
        parts.remove(name);
        break;
    case 2: // a part with another one's text
        parts[name] = parts.value(other);
        break;
    case 3: // a part under another name: its case changed, or moved beside another
        parts.insert(seed & 0x10000 ? name.toUpper() : other.left(other.lastIndexOf(u'/') + 1) + u"x.xml"_s,
                     parts.take(name));
        break;
    case 4:
    case 5: { // the edits made once the workbook is open
        const qsizetype used = edits.size();
        edits.resize(used + 64);
        edits.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t *>(edits.data()), std::size_t(used),
                                                std::size_t(edits.size()))));
        break;
    }
    default: {
        QByteArray &part = parts[name];
        const qsizetype used = part.size();
        part.resize(used + 4096);
        part.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t *>(part.data()), std::size_t(used),
                                               std::size_t(part.size()))));
    }
    }
    const std::size_t packed = PackInto(parts, edits, data, maxSize);
    if (packed && seed % 16 == 6)
        ChangeNameBytes(data, packed, seed);
    return packed ? packed : LLVMFuzzerMutate(data, size, maxSize);
}

// Two packages cross by parts: the first takes some of the second's parts,
// so a sheet of one workbook meets the styles or names of another.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t *data1, std::size_t size1,
                                                 const std::uint8_t *data2, std::size_t size2, std::uint8_t *out,
                                                 std::size_t maxOutSize, unsigned int seed)
{
    QByteArray edits, otherEdits;
    QMap<QString, QByteArray> parts =
        Unpack(QByteArray(reinterpret_cast<const char *>(data1), qsizetype(size1)), &edits);
    const QMap<QString, QByteArray> from =
        Unpack(QByteArray(reinterpret_cast<const char *>(data2), qsizetype(size2)), &otherEdits);
    if (parts.isEmpty() || from.isEmpty())
        return 0;
    unsigned int bits = seed;
    for (auto it = from.cbegin(); it != from.cend(); ++it, bits = bits >> 1 | bits << 31)
        if (bits & 1)
            parts.insert(it.key(), it.value());
    return PackInto(parts, bits & 1 ? otherEdits : edits, out, maxOutSize);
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

// Each edit once: a row and column byte, a text length and the text.
QByteArray OneEdit(char edit)
{
    return QByteArray(1, edit) + QByteArray("\x03\x02\x05" "a_x1\x01<\x02\x03\x04\x05\x06\x07\x08", 16);
}

QByteArray EveryEdit()
{
    QByteArray all;
    for (char edit = 0; edit < kEditKinds; ++edit)
        all += OneEdit(edit);
    return all;
}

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
    if (!parts.isEmpty())
        run(Pack(parts, EveryEdit()));
    return runs;
}

// The written seeds, and edits made on a new workbook: each edit once, then
// all of them in one run with a save between, also on the written seeds.
QList<QByteArray> MoreInputs()
{
    const QList<QByteArray> written = WrittenSeeds();
    QList<QByteArray> inputs = written;
    for (char edit = 0; edit < kEditKinds; ++edit)
        inputs << OneEdit(edit);
    inputs << EveryEdit();
    // The same edits on workbooks that were opened.
    for (const QByteArray &seed : written)
        inputs << Pack(Unpack(seed), EveryEdit());
    return inputs;
}

} // namespace

int main(int argc, char **argv)
{
    return krFuzzReplayMain(argc, argv, "fuzz_workbook", {QStringLiteral("*.xlsx")}, Replay, MoreInputs);
}

#endif
