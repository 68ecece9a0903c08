// Workbook parts written in encodings other than UTF-8: read by what they
// declare, refused when they do not decode, and written back as UTF-8.
#include <gtest/gtest.h>

#include <QDate>
#include <QDomDocument>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "platform/workbook.h"
#include "platform/xlsxmodel.h"
#include "xlsxtestutil.h"

using namespace Qt::StringLiterals;

namespace {

// Packages are taken apart, their parts changed in memory, and put together again for the workbook
// layer to open. SampleParts gives the parts of a good workbook in UTF-8, Encoded turns them into
// a package in another encoding, and DeclaredEncoding tells what a saved part says of itself. The
// first test follows such a package through open, edit, save and open again. The second damages
// one part of a good package at a time and expects an error that names it. The third leaves
// packages out and checks krXlsxDomBytes and krXlsxParseDom on a small document.
constexpr char kRelBase[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook written by the layer, with a shared string added: the sheet's
// name, A1 (inline) and B1 (shared) hold text.
QMap<QString, QByteArray> SampleParts(const QTemporaryDir &dir, const QString &text)
{
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    s->SetName(text);
    s->SetValue(1, 1, text);
    const QString path = dir.filePath(u"sample.xlsx"_s);
    book->SaveAs(path);
    QMap<QString, QByteArray> parts = xlsxtest::PackageParts(path);
    // The text goes in without escaping, so callers must pass text free of markup characters such
    // as < and &.
    parts[u"xl/sharedStrings.xml"_s] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" "
        "uniqueCount=\"1\"><si><t>" +
        text.toUtf8() + "</t></si></sst>";
    QByteArray &rels = parts[u"xl/_rels/workbook.xml.rels"_s];
    const QByteArray rel = QByteArray("<Relationship Id=\"rId9\" Type=\"") + kRelBase +
                           "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Replacing the closing tag with the new element plus a closing tag adds the relationship at
    // the end of the list. Its id, rId9, must not be in use in the part already.
    rels.replace("</Relationships>", rel);
    QByteArray &sheet = parts[u"xl/worksheets/sheet1.xml"_s];
    // The end of A1, the first cell: found at 100, it gives 104. When no cell is found, indexOf
    // gives -1 and end is 3, which the check below reports. B1 has to follow A1 in its row, and
    // its value 0 is the index of the only shared string.
    const qsizetype end = sheet.indexOf("</c>") + 4;
    EXPECT_GT(end, 4);
    sheet.insert(end, "<c r=\"B1\" t=\"s\"><v>0</v></c>");
    return parts;
}

// Every XML part in the encoding, its declaration naming it.
QString Encoded(const QMap<QString, QByteArray> &utf8, const char *encoding, bool bom, const QString &path)
{
    QList<QPair<QString, QByteArray>> list;
    for (auto it = utf8.cbegin(); it != utf8.cend(); ++it) {
        QString text = QString::fromUtf8(it.value());
        // Parts that are not XML go into the package with their bytes untouched; the text decoded
        // above is not used for them.
        if (!it.key().endsWith(u".xml") && !it.key().endsWith(u".rels")) {
            list.append({it.key(), it.value()});
            continue;
        }
        const QString declaration = u"<?xml version=\"1.0\" encoding=\"%1\" standalone=\"yes\"?>"_s.arg(
            QString::fromLatin1(encoding));
        // The 2 takes in the "?>" itself: in <?xml version="1.0"?> it stands at 19, so 21
        // characters give way to the new declaration.
        if (text.startsWith(u"<?xml"))
            text.replace(0, text.indexOf(u"?>") + 2, declaration);
        else
            text.prepend(declaration);
        // What the encoding cannot carry (the default font's name in the
        // styles) as character references.
        QString carried;
        // Goes by whole characters: a surrogate pair is taken as two units, since neither half
        // could be encoded alone.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            const QString c = text.mid(i, n);
            // A new encoder and decoder for each character, so that no state left by the one
            // before can change the result.
            QStringEncoder to(encoding);
            QStringDecoder from(encoding);
            // A character counts as carried only if it comes back the same. In ISO-8859-1, 日
            // (U+65E5) does not, and is written as &#x65e5;, which an XML reader turns back into
            // 日.
            const bool kept = QString(from.decode(QByteArray(to.encode(c)))) == c;
            carried += kept ? c : u"&#x%1;"_s.arg(c.toUcs4().value(0), 0, 16);
            i += n - 1;
        }
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        // An encoding unknown to this build of Qt fails here, rather than later as a puzzling read
        // error.
        EXPECT_TRUE(encoder.isValid()) << encoding;
        const QByteArray bytes = encoder.encode(carried);
        EXPECT_FALSE(encoder.hasError()) << encoding;
        list.append({it.key(), bytes});
    }
    xlsxtest::WritePackage(path, list);
    return path;
}

// The encoding an XML declaration at the start of bytes names.
QString DeclaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression pattern(u"^<\\?xml[^>]*\\bencoding=[\"']([^\"']*)[\"']"_s);
    // Latin-1 maps each byte to one character, so the search works on bytes of any kind. The
    // result is empty when there is no declaration, or when it is written in UTF-16, whose zero
    // bytes break up the letters.
    return pattern.match(QString::fromLatin1(bytes.left(200))).captured(1);
}

TEST(WorkbookEncodings, PartsInOtherEncodingsReadByTheirDeclarationAndWrittenAsUtf8)
{
    // Each sample stays within what its encoding can carry, so it is read through the decoder and
    // not through character references: € is in windows-1252 but not in ISO-8859-1. UTF-16 names
    // no byte order and so gets a mark, while UTF-16BE names its own.
    const struct
    {
        const char *encoding;
        bool bom;
        QString sample;
    } cases[] = {
        {"UTF-7", false, u"日本語の名前"_s},
        {"ISO-8859-1", false, u"Café Ñandú"_s},
        {"windows-1252", false, u"Café €"_s},
        {"UTF-16", true, u"日本語の名前"_s},
        {"UTF-16BE", false, u"日本語の名前"_s},
        {"Shift_JIS", false, u"日本語の名前"_s},
        {"EUC-JP", false, u"日本語の名前"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        QTemporaryDir dir;
        const QString in = Encoded(SampleParts(dir, c.sample), c.encoding, c.bom, dir.filePath(u"in.xlsx"_s));
        std::unique_ptr<TkrWorkbook> book;
        try {
            book = TkrWorkbook::Open(in);
        } catch (const EkrError &e) {
            ADD_FAILURE() << e.what();
            // There is no book to check, but the remaining encodings still get their turn.
            continue;
        }
        TkrWorksheet *s = book->Sheets(1);
        EXPECT_EQ(s->Name(), c.sample);
        EXPECT_EQ(s->Text(1, 1), c.sample);
        EXPECT_EQ(s->Text(1, 2), c.sample);
        // Edits of the workbook part, the sheet's rows and the rest of the
        // sheet, and the styles.
        const QString text = u"写し <&> \"ü\""_s;
        s->SetName(u"写し"_s);
        s->SetValue(2, 1, text);
        s->SetColumnWidth(2, 12.5);
        s->SetValue(3, 1, QDate(2024, 2, 29));
        const QString out = dir.filePath(u"out.xlsx"_s);
        book->SaveAs(out);
        const QMap<QString, QByteArray> saved = xlsxtest::PackageParts(out);
        for (const QString &part : {u"xl/workbook.xml"_s, u"xl/worksheets/sheet1.xml"_s, u"xl/styles.xml"_s}) {
            SCOPED_TRACE(part.toStdString());
            const QByteArray bytes = saved.value(part);
            EXPECT_EQ(DeclaredEncoding(bytes).toUpper(), u"UTF-8"_s);
            // A byte that is not UTF-8 decodes to U+FFFD, which encodes as three other bytes, so
            // the comparison fails.
            EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not UTF-8";
        }
        QDomDocument written;
        ASSERT_TRUE(written.setContent(saved.value(u"xl/workbook.xml"_s)));
        EXPECT_EQ(written.elementsByTagName(u"sheet"_s).at(0).toElement().attribute(u"name"_s), u"写し"_s);
        auto back = TkrWorkbook::Open(out);
        TkrWorksheet *b = back->Sheets(1);
        EXPECT_EQ(b->Name(), u"写し"_s);
        EXPECT_EQ(b->Text(1, 1), c.sample);
        EXPECT_EQ(b->Text(1, 2), c.sample);
        EXPECT_EQ(b->Text(2, 1), text);
        EXPECT_EQ(b->Value(3, 1).toDate(), QDate(2024, 2, 29));
        EXPECT_DOUBLE_EQ(b->ColumnWidth(2), 12.5);
    }
}

// A part that does not decode in what it declares would read as other
// text, and a save would keep that text: refused instead.
TEST(WorkbookEncodings, PartsThatDoNotDecodeAreRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QMap<QString, QByteArray> good = SampleParts(dir, u"文字列"_s);
    // Changes only the name in the declaration and leaves the content in UTF-8. If the pattern
    // finds nothing the bytes come back as they were, which the check at the top of the loop
    // catches.
    auto declaring = [](const QByteArray &bytes, const char *encoding) {
        static const QRegularExpression named(u"encoding=(['\"])UTF-8\\1"_s);
        return QString::fromUtf8(bytes).replace(named, u"encoding=\"%1\""_s.arg(QLatin1StringView(encoding))).toUtf8();
    };
    QByteArray utf16AsLatin1 = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                                   .encode(QString::fromUtf8(declaring(good.value(u"xl/workbook.xml"_s), "ISO-8859-1")));
    const struct
    {
        const char *what;
        QString part;
        QByteArray bytes;
    } cases[] = {
        {"UTF-7 declared, UTF-8 written", u"xl/workbook.xml"_s, declaring(good.value(u"xl/workbook.xml"_s), "UTF-7")},
        {"US-ASCII declared, UTF-8 written", u"xl/worksheets/sheet1.xml"_s,
         declaring(good.value(u"xl/worksheets/sheet1.xml"_s), "US-ASCII")},
        {"Shift_JIS declared, UTF-8 written", u"xl/sharedStrings.xml"_s,
         declaring(good.value(u"xl/sharedStrings.xml"_s), "Shift_JIS")},
        {"an unknown encoding", u"xl/styles.xml"_s, declaring(good.value(u"xl/styles.xml"_s), "x-no-such-code")},
        {"UTF-16 declared, one byte a character", u"xl/worksheets/sheet1.xml"_s,
         declaring(good.value(u"xl/worksheets/sheet1.xml"_s), "UTF-16")},
        {"UTF-16 written, ISO-8859-1 declared", u"xl/workbook.xml"_s, utf16AsLatin1},
        {"UTF-8 declared, a byte that is none in a cell's text", u"xl/worksheets/sheet1.xml"_s,
         QByteArray(good.value(u"xl/worksheets/sheet1.xml"_s)).replace("文字列", "文字\xff\xfe")},
        {"a UTF-8 byte order mark, EUC-JP declared", u"_rels/.rels"_s,
         QByteArray("\xEF\xBB\xBF") + declaring(good.value(u"_rels/.rels"_s), "EUC-JP")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.bytes, good.value(c.part));
        // All other parts stay good, so an error can come only from the part of this case.
        QList<QPair<QString, QByteArray>> list;
        for (auto it = good.cbegin(); it != good.cend(); ++it)
            list.append({it.key(), it.key() == c.part ? c.bytes : it.value()});
        const QString path = dir.filePath(u"case.xlsx"_s);
        xlsxtest::WritePackage(path, list);
        try {
            auto book = TkrWorkbook::Open(path);
            ADD_FAILURE() << "opened: " << book->Sheets(1)->Name().toStdString() << " / "
                          << book->Sheets(1)->Text(1, 2).toStdString();
        } catch (const EkrWorkbookError &e) {
            EXPECT_TRUE(e.message().startsWith(EkrWorkbookError::OpenFailedText())) << e.what();
            EXPECT_TRUE(e.message().contains(u"ブックの部品 %1 が壊れています。"_s.arg(c.part))) << e.what();
        }
    }
}

// A document read with a declaration of another encoding is written as
// UTF-8, its declaration saying so.
TEST(WorkbookEncodings, DocumentsAreWrittenAsUtf8WhateverTheyDeclare)
{
    for (const char *encoding : {"UTF-7", "ISO-8859-1", "UTF-16", "Shift_JIS", "US-ASCII", "utf-8"}) {
        SCOPED_TRACE(encoding);
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(u"<?xml version=\"1.0\" encoding=\"%1\" standalone=\"yes\"?><a/>"_s.arg(
            QString::fromLatin1(encoding))));
        // Neither ISO-8859-1 nor US-ASCII can carry this name, so it survives only if the bytes
        // really are UTF-8.
        doc.documentElement().setAttribute(u"name"_s, u"写し"_s);
        const QByteArray bytes = krXlsxDomBytes(doc);
        EXPECT_EQ(DeclaredEncoding(bytes).toUpper(), u"UTF-8"_s);
        EXPECT_TRUE(QString::fromUtf8(bytes).contains(QRegularExpression(u"^<\\?xml [^>]*standalone=['\"]yes"_s)));
        EXPECT_EQ(krXlsxParseDom(bytes, u"x.xml"_s).documentElement().attribute(u"name"_s), u"写し"_s);
    }
}

} // namespace
