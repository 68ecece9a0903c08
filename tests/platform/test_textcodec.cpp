#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include "platform/textcodec.h"

namespace {

const QString kJapanese = QStringLiteral("CREATE TABLE 社員 (氏名 VARCHAR2(20)); -- ー〜ソ表①\r\n");

const TkrTextEncoding kAll[] = {TkrTextEncoding::ShiftJIS, TkrTextEncoding::UTF7, TkrTextEncoding::UTF8,
                                TkrTextEncoding::UTF16LE, TkrTextEncoding::UTF16BE};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(TextCodec, RoundTripEveryEncodingWithAndWithoutBom)
{
    // Wave dash is stored by Shift-JIS as the fullwidth tilde, so compare with that form.
    QString sjisForm = kJapanese;
    sjisForm.replace(QChar(0x301C), QChar(0xFF5E));
    for (TkrTextEncoding enc : kAll) {
        const QString expected = enc == TkrTextEncoding::ShiftJIS ? sjisForm : kJapanese;
        for (bool bom : {false, true}) {
            const QByteArray bytes = krEncodeText(kJapanese, enc, bom);
            if (bom)
                EXPECT_TRUE(bytes.startsWith(krTextPreamble(enc)));
            else if (!krTextPreamble(enc).isEmpty())
                EXPECT_FALSE(bytes.startsWith(krTextPreamble(enc)));
            EXPECT_EQ(krDecodeText(bytes, enc), expected) << int(enc) << " bom " << bom;
        }
    }
}

TEST(TextCodec, KnownBytes)
{
    EXPECT_EQ(krEncodeText(QStringLiteral("日本"), TkrTextEncoding::ShiftJIS),
              QByteArray("\x93\xFA\x96\x7B"));
    EXPECT_EQ(krEncodeText(QStringLiteral("ー"), TkrTextEncoding::ShiftJIS), QByteArray("\x81\x5B"));
    EXPECT_EQ(krEncodeText(QStringLiteral("A"), TkrTextEncoding::UTF16BE, true),
              QByteArray("\xFE\xFF\x00\x41", 4));
    EXPECT_EQ(krEncodeText(QStringLiteral("A"), TkrTextEncoding::UTF16LE, true),
              QByteArray("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(krEncodeText(QStringLiteral("A"), TkrTextEncoding::UTF8, true), QByteArray("\xEF\xBB\xBF"
                                                                                         "A"));
    // Shift-JIS and UTF-7 have no preamble, even when asked for one.
    EXPECT_EQ(krEncodeText(QStringLiteral("A"), TkrTextEncoding::ShiftJIS, true), QByteArray("A"));
    EXPECT_EQ(krEncodeText(QStringLiteral("A"), TkrTextEncoding::UTF7, true), QByteArray("A"));
}

TEST(TextCodec, Utf7Vectors)
{
    struct Case
    {
        QString text;
        QByteArray utf7;
    };
    const Case cases[] = {
        {QStringLiteral("A≢Α."), "A+ImIDkQ."},
        {QStringLiteral("Hi Mom -☺-!"), "Hi Mom -+Jjo--!"},
        {QStringLiteral("日本語"), "+ZeVnLIqe-"},
        {QStringLiteral("a+b"), "a+-b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(krEncodeText(c.text, TkrTextEncoding::UTF7), c.utf7) << c.text.toStdString();
        EXPECT_EQ(krDecodeText(c.utf7, TkrTextEncoding::UTF7), c.text) << c.text.toStdString();
    }
}

TEST(TextCodec, UnmappableAnsiBecomesQuestionMark)
{
    EXPECT_EQ(krEncodeAnsi(QStringLiteral("A≢B")), QByteArray("A?B"));
    EXPECT_EQ(krEncodeAnsi(QStringLiteral("x😀y")), QByteArray("x?y"));
    EXPECT_EQ(krDecodeAnsi(QByteArray("\x8E\xD0\x88\xF5")), QStringLiteral("社員"));
    EXPECT_TRUE(krEncodeAnsi(QString()).isEmpty());
    EXPECT_TRUE(krDecodeAnsi(QByteArray()).isEmpty());
}

// What Shift-JIS cannot hold is named, each character once, with the
// places counted: a character beyond the BMP, one of another script, a
// mathematical sign; what the best fit keeps (the wave dash) and the NEC
// signs are held. The Unicode forms hold everything.
TEST(TextCodec, UnmappedCharactersAreNamed)
{
    struct Case
    {
        QString text;
        QStringList lost;
        qsizetype places;
    };
    const QList<Case> cases = {
        {QStringLiteral("社員①〜ー"), {}, 0},
        {QStringLiteral("x😀y😀"), {QStringLiteral("😀")}, 2},
        {QStringLiteral("한A≢B한𠮷"), {QStringLiteral("한"), QStringLiteral("≢"), QStringLiteral("𠮷")}, 4},
        {QString(), {}, 0},
    };
    for (const Case &c : cases) {
        qsizetype places = -1;
        EXPECT_EQ(krUnmappedChars(c.text, TkrTextEncoding::ShiftJIS, &places), c.lost) << c.text.toStdString();
        EXPECT_EQ(places, c.places) << c.text.toStdString();
        // Each named character is one the encoder turns into "?", and only those.
        QString kept = c.text;
        for (const QString &l : c.lost)
            kept.replace(l, QStringLiteral("?"));
        kept.replace(QChar(0x301C), QChar(0xFF5E));
        EXPECT_EQ(krDecodeText(krEncodeText(c.text, TkrTextEncoding::ShiftJIS), TkrTextEncoding::ShiftJIS), kept);
        for (TkrTextEncoding enc : kAll)
            if (enc != TkrTextEncoding::ShiftJIS)
                EXPECT_TRUE(krUnmappedChars(c.text, enc).isEmpty());
    }
    EXPECT_EQ(krUnmappedCharsText({QStringLiteral("😀"), QStringLiteral("한")}),
              QStringLiteral("😀 (U+1F600)、한 (U+D55C)"));
}

// The encoder that names what it cannot hold gives the bytes krEncodeText
// gives and the names and count krUnmappedChars gives, in every encoding;
// Shift-JIS gives the bytes of the whole text with the best fit taken
// first: best-fit characters at either end and beside lone and paired
// surrogates, a pair cut at the end.
TEST(TextCodec, EncodingWhileNamingTheUnmappedGivesTheSameBytesAndNames)
{
    const QList<QString> texts = {
        QStringLiteral("〜社員①〜ー−—¢£¬‖〜"),
        QStringLiteral("x😀y😀"),
        QStringLiteral("한A≢B한𠮷\r\n'"),
        QString(QChar(0xD83D)) + u'a' + QChar(0xDE00) + u"b" + QChar(0xD83D),
        QString(QChar(0xD83D)) + QChar(0x301C) + QChar(0xDE00) + QChar(0x2212) + QChar(0xD83D) + QChar(0xDE00) +
            QChar(0x2014) + QChar(0xD83D),
        QString(),
    };
    const QList<std::pair<char16_t, char16_t>> fits = {{0x301C, 0xFF5E}, {0x2016, 0x2225}, {0x2212, 0xFF0D},
                                                       {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2},
                                                       {0x2014, 0x2015}};
    for (const QString &t : texts) {
        QString fitted = t;
        for (const auto &[from, to] : fits)
            fitted.replace(QChar(from), QChar(to));
        EXPECT_EQ(krEncodeText(t, TkrTextEncoding::ShiftJIS), krEncodeText(fitted, TkrTextEncoding::ShiftJIS))
            << t.toStdString();
        for (TkrTextEncoding enc : kAll) {
            QStringList lost = {QStringLiteral("stale")};
            qsizetype places = -1;
            EXPECT_EQ(krEncodeTextNoting(t, enc, lost, places), krEncodeText(t, enc)) << t.toStdString();
            qsizetype expected = -1;
            EXPECT_EQ(lost, krUnmappedChars(t, enc, &expected)) << t.toStdString();
            EXPECT_EQ(places, expected) << t.toStdString();
        }
    }
}

// A file in Shift-JIS is not written with "?" in place of a character: the
// old file stays and the error names what the encoding cannot hold.
TEST(TextCodec, AFileTheEncodingCannotHoldIsNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.sql"));
    ASSERT_TRUE(krWriteTextFile(path, QStringLiteral("old"), TkrTextEncoding::ShiftJIS, false));
    QString error;
    EXPECT_FALSE(krWriteTextFile(path, QStringLiteral("COMMENT '絵😀'"), TkrTextEncoding::ShiftJIS, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("😀 (U+1F600)"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("1 か所"))) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_TRUE(krWriteTextFile(path, QStringLiteral("COMMENT '絵😀'"), TkrTextEncoding::UTF8, false, &error));
    EXPECT_EQ(readAll(path), QStringLiteral("COMMENT '絵😀'").toUtf8());
}

TEST(TextCodec, LeadBytes)
{
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(krIsAnsiLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
    // Every double-byte character of real text starts with a lead byte.
    const QByteArray bytes = krEncodeAnsi(QStringLiteral("表ソ"));
    EXPECT_TRUE(krIsAnsiLeadByte(static_cast<unsigned char>(bytes[0])));
    EXPECT_TRUE(krIsAnsiLeadByte(static_cast<unsigned char>(bytes[2])));
}

TEST(TextCodec, OptionValues)
{
    EXPECT_EQ(krTextEncodingFromOption(0), TkrTextEncoding::ShiftJIS);
    EXPECT_EQ(krTextEncodingFromOption(1), TkrTextEncoding::UTF7);
    EXPECT_EQ(krTextEncodingFromOption(2), TkrTextEncoding::UTF8);
    EXPECT_EQ(krTextEncodingFromOption(3), TkrTextEncoding::UTF16LE);
    EXPECT_EQ(krTextEncodingFromOption(4), TkrTextEncoding::UTF16BE);
    EXPECT_EQ(krTextEncodingFromOption(5), TkrTextEncoding::ShiftJIS);
    EXPECT_EQ(krTextEncodingFromOption(-1), TkrTextEncoding::ShiftJIS);
}

TEST(TextCodec, DecodeKeepsForeignBom)
{
    // A UTF-16 BOM is not stripped when decoding as UTF-8: only a matching one goes.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("表").toUtf8();
    EXPECT_EQ(krDecodeText(bytes, TkrTextEncoding::UTF8), QStringLiteral("表"));
    EXPECT_EQ(krDecodeText(QByteArray("\xFF\xFE\x68\x88", 4), TkrTextEncoding::UTF16LE),
              QStringLiteral("表"));
    EXPECT_EQ(krDecodeText(QByteArray("\x68\x88", 2), TkrTextEncoding::UTF16LE), QStringLiteral("表"));
}

// A value's text is the value: every U+FEFF it starts with is a character of it.
TEST(TextCodec, Utf8ValueKeepsEveryLeadingFeff)
{
    const QString feff(QChar(0xFEFF));
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"x", QStringLiteral("x")},
        {"\xEF\xBB\xBFx", feff + QStringLiteral("x")},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", feff + feff + QStringLiteral("x")},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", feff + feff},
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\xE5\x90\x8D", feff + feff + feff + QStringLiteral("名")},
        {"a\xEF\xBB\xBF", QStringLiteral("a") + feff},
        {"\xEF\xBB\xBF\xFF", feff + QChar(QChar::ReplacementCharacter)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(krUtf8Value(c.bytes.constData(), c.bytes.size()), c.text) << c.bytes.toHex().constData();
}

TEST(TextCodec, FilesWithAndWithoutBom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (TkrTextEncoding enc : kAll) {
        for (bool bom : {false, true}) {
            const QString path = dir.filePath(QStringLiteral("f%1_%2.sql").arg(int(enc)).arg(bom));
            ASSERT_TRUE(krWriteTextFile(path, QStringLiteral("表A\r\n"), enc, bom));
            EXPECT_EQ(readAll(path), krEncodeText(QStringLiteral("表A\r\n"), enc, bom));

            // With a BOM the file is read right whatever the fallback says.
            const bool hasBom = bom && !krTextPreamble(enc).isEmpty();
            const TkrTextEncoding fallback = hasBom ? TkrTextEncoding::ShiftJIS : enc;
            QString text;
            TkrTextEncoding used{};
            ASSERT_TRUE(krReadTextFile(path, fallback, text, &used));
            EXPECT_EQ(text, QStringLiteral("表A\r\n")) << int(enc) << " bom " << bom;
            if (bom && !krTextPreamble(enc).isEmpty())
                EXPECT_EQ(used, enc);
        }
    }
}

TEST(TextCodec, DetectBom)
{
    EXPECT_EQ(krDetectBom("\xEF\xBB\xBFx"), TkrTextEncoding::UTF8);
    EXPECT_EQ(krDetectBom(QByteArray("\xFF\xFEx\0", 4)), TkrTextEncoding::UTF16LE);
    EXPECT_EQ(krDetectBom(QByteArray("\xFE\xFF\0x", 4)), TkrTextEncoding::UTF16BE);
    EXPECT_FALSE(krDetectBom("abc").has_value());
    EXPECT_FALSE(krDetectBom("\xEF\xBB").has_value());
    EXPECT_FALSE(krDetectBom(QByteArray()).has_value());
}

TEST(TextCodec, MissingFileAndFailedWrite)
{
    QTemporaryDir dir;
    QString text = QStringLiteral("old");
    QString error;
    EXPECT_FALSE(krReadTextFile(dir.filePath(QStringLiteral("none.txt")), TkrTextEncoding::UTF8, text,
                                nullptr, &error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(krWriteTextFile(dir.filePath(QStringLiteral("no/such/folder/x.txt")), QStringLiteral("x"),
                                 TkrTextEncoding::UTF8, false, &error));
    EXPECT_FALSE(error.isEmpty());
}
