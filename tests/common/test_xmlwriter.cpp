/*
 * Runs the same sequence of write calls through QXmlStreamWriter and TkrXmlWriter and demands
 * equal bytes and an equal error flag. Each sequence is a generic lambda taking the writer by
 * reference; the helpers build a writer on a byte array or a string, run the lambda, and hand back
 * an Output to compare. The stream writer's result serves as the expected value, so hardly any XML
 * is spelled out here. The last two tests drive TkrXmlWriter alone, for what it adds: the place of
 * the first unwritable character, and attributes written from numbers.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

#include "common/xmlwriter.h"

using namespace Qt::StringLiterals;

// The model writer must give the stream writer's bytes for the same calls: stored files compare byte
// for byte, and a save refuses whatever the stream writer would have flagged.
namespace {

// The result of one run, in UTF-8 whichever target the writer had, so runs on a byte array and on
// a string can be compared directly.
struct Output
{
    QByteArray bytes;
    bool error = false;
};

// The inner block destroys the writer before the result is returned, so output held back until its
// destructor would still be counted. The error flag has to be read inside the block, while the
// writer exists.
template <class Writer, class F> Output RunBytes(F f)
{
    Output o;
    {
        Writer w(&o.bytes);
        f(w);
        o.error = w.hasError();
    }
    return o;
}

// As RunBytes, but into a QString that is encoded only afterwards. That encoding replaces a lone
// surrogate, so the callers pass only text without one.
template <class Writer, class F> Output RunString(F f)
{
    QString text;
    Output o;
    {
        Writer w(&text);
        f(w);
        o.error = w.hasError();
    }
    o.bytes = text.toUtf8();
    return o;
}

// Calls f twice, each time on a new writer, so f must not carry state from the first run into the
// second. Both checks are EXPECTs: a difference in bytes does not hide one in the error flag.
template <class F> void ExpectSame(F f, const char *what)
{
    const Output want = RunBytes<QXmlStreamWriter>(f);
    const Output got = RunBytes<TkrXmlWriter>(f);
    EXPECT_EQ(got.bytes, want.bytes) << what;
    EXPECT_EQ(got.error, want.error) << what;
}

// A value in an attribute and in text, with an element after it to show later names survive.
template <class W> void Frame(W &w, const QString &value, bool attribute)
{
    w.writeStartElement(u"A"_s);
    if (attribute)
        w.writeAttribute(u"v"_s, value);
    else
        w.writeCharacters(value);
    w.writeStartElement(u"B"_s);
    w.writeEndElement();
    w.writeEndElement();
}

// Takes raw UTF-16 units, which lets a test build strings that are not valid text, such as half a
// surrogate pair.
QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(XmlWriter, EveryCodeUnitEscapesLikeTheStreamWriter)
{
    for (int attribute = 0; attribute < 2; ++attribute) {
        // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and
        // the loop would not end.
        for (char32_t c = 0; c < 0x10000; ++c) {
            // With a letter on both sides, each unit from 0xD800 to 0xDFFF is unpaired, so this
            // sweep covers lone surrogates too.
            const QString value = u"x"_s + QChar(char16_t(c)) + u"y"_s;
            const auto f = [&](auto &w) { Frame(w, value, attribute); };
            const Output want = RunBytes<QXmlStreamWriter>(f);
            const Output got = RunBytes<TkrXmlWriter>(f);
            // ASSERT ends the test at the first unit that differs, instead of reporting up to
            // 65536 of them for each position.
            ASSERT_EQ(got.bytes, want.bytes)
                << (attribute ? "attribute " : "text ") << std::hex << unsigned(c);
            ASSERT_EQ(got.error, want.error)
                << (attribute ? "attribute " : "text ") << std::hex << unsigned(c);
        }
    }
}

TEST(XmlWriter, TrickyStringsMatchOnBothTargets)
{
    // Null and empty strings are separate cases. In the last row 0x7F takes one byte in UTF-8,
    // 0x80 and 0x7FF take two, 0x800 and 0xFFFD three.
    const QString cases[] = {
        QString(),
        u""_s,
        u"plain"_s,
        u"<a href=\"x&amp;y\">'quoted'</a>"_s,
        u"]]>"_s,
        u"line1\r\nline2\n\ttabbed\r"_s,
        u"  leading and trailing  "_s,
        u"日本語テーブル名／全角　空白"_s,
        Units({0xD83D, 0xDE00, u'&', 0xD842, 0xDFB7}), // pairs around an escape
        Units({u'a', 0x01, u'b', 0x0B, 0x0C, u'c'}),   // control characters are dropped
        Units({u'a', 0xFFFE, 0xFFFF, u'b'}),
        Units({0x7F, 0x80, 0x7FF, 0x800, 0xFFFD}), // encoding length boundaries
    };
    for (const QString &s : cases) {
        for (int attribute = 0; attribute < 2; ++attribute) {
            const auto f = [&](auto &w) { Frame(w, s, attribute); };
            ExpectSame(f, qPrintable(s.toHtmlEscaped()));
            // ExpectSame covers only the byte target; the string target is compared here.
            const Output want = RunString<QXmlStreamWriter>(f);
            const Output got = RunString<TkrXmlWriter>(f);
            EXPECT_EQ(got.bytes, want.bytes) << qPrintable(s.toHtmlEscaped());
            EXPECT_EQ(got.error, want.error) << qPrintable(s.toHtmlEscaped());
        }
    }
}

TEST(XmlWriter, LoneSurrogateIsFlaggedAsTheStreamWriterDoes)
{
    // A high half before a letter, a low half alone, a high half at the very end, and a high half
    // before a complete pair: there the first 0xD800 is the stray one and 0xD800 0xDC00 still
    // belong together.
    const QString cases[] = {Units({u'a', 0xD800, u'b'}), Units({0xDC00}), Units({u'a', 0xD800}),
                             Units({0xD800, 0xD800, 0xDC00})};
    for (const QString &s : cases)
        for (int attribute = 0; attribute < 2; ++attribute)
            ExpectSame([&](auto &w) { Frame(w, s, attribute); }, "lone surrogate");
}

TEST(XmlWriter, DocumentLayoutMatchesWithAndWithoutAutoFormatting)
{
    for (bool formatted : {false, true}) {
        const auto f = [&](auto &w) {
            w.setAutoFormatting(formatted);
            w.writeStartDocument();
            w.writeStartElement(u"ERD"_s);
            w.writeAttribute(u"ERD-VERSION"_s, u"3"_s);
            w.writeStartElement(u"EMPTY"_s);
            w.writeEndElement();
            // An empty element gets no end call, yet the attribute written next still belongs to
            // it.
            w.writeEmptyElement(u"SHORT"_s);
            w.writeAttribute(u"A"_s, u"1"_s);
            w.writeComment(u" note "_s);
            w.writeStartElement(u"MIXED"_s);
            // Text right before a child element: any line break or indent added here would become
            // content, so both writers must agree on where formatting stops.
            w.writeCharacters(u"text"_s);
            w.writeStartElement(u"IN"_s);
            w.writeStartElement(u"DEEP"_s);
            w.writeAttribute(u"X"_s, u"y"_s);
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            w.writeProcessingInstruction(u"pi"_s, u"data"_s);
            w.writeProcessingInstruction(u"bare"_s);
            w.writeStartElement(u"C"_s);
            // The text contains the mark that ends a CDATA section, so it cannot go out as one
            // section.
            w.writeCDATA(u"a]]>b<"_s);
            w.writeEndElement();
            w.writeStartElement(u"OPEN"_s);
            w.writeStartElement(u"OPEN2"_s);
            // ERD, OPEN and OPEN2 are open at this point.
            w.writeEndDocument(); // closes what is still open
        };
        ExpectSame(f, formatted ? "formatted" : "flat");
        EXPECT_EQ(RunString<TkrXmlWriter>(f).bytes, RunString<QXmlStreamWriter>(f).bytes) << formatted;
    }
}

TEST(XmlWriter, ReplayedTokensMatch)
{
    const QString xml = u"<OTHER a=\"1 &amp; 2\" xmlns:p=\"urn:x\" p:b=\"&#10;\"><!--c--><?pi x?>"
                        "<K>t&lt;x<![CDATA[raw]]></K><E/>\n  <L/></OTHER>"_s;
    const auto f = [&](auto &w) {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(u"ERD"_s);
        QXmlStreamReader r(xml);
        // Without namespace processing, xmlns:p and p:b arrive as ordinary attributes under their
        // full names.
        r.setNamespaceProcessing(false);
        while (!r.atEnd()) {
            switch (r.readNext()) {
            // The document's start and end are written by the calls around the loop. Invalid needs
            // no action, since the loop ends on it and the check below reports it.
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                break;
            case QXmlStreamReader::Characters:
                // Text of blanks only, like the break before L, is dropped so that auto formatting
                // alone decides the layout.
                if (!r.isWhitespace())
                    w.writeCurrentToken(r);
                break;
            default:
                w.writeCurrentToken(r);
            }
        }
        // This leaves only the lambda, not the test; the comparison after it still runs.
        ASSERT_FALSE(r.hasError());
        w.writeEndDocument();
    };
    ExpectSame(f, "replay");
}

TEST(XmlWriter, DeviceGetsTheSameBytesAndWriteFailuresAreReported)
{
    const auto f = [](auto &w) {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(u"ERD"_s);
        for (int i = 0; i < 30000; ++i) { // more than one internal block
            w.writeStartElement(u"ENTITY"_s);
            w.writeAttribute(u"ID"_s, QString::number(i));
            w.writeAttribute(u"NAME"_s, u"表\"%1\"<&>"_s.arg(i));
            w.writeEndElement();
        }
        w.writeEndDocument();
    };
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // Starts as true, so the check below passes only if the writer really reported no error.
    bool error = true;
    {
        TkrXmlWriter w(&buffer);
        EXPECT_EQ(w.device(), &buffer);
        f(w);
        error = w.hasError();
    }
    EXPECT_FALSE(error);
    EXPECT_EQ(buffer.data(), RunBytes<QXmlStreamWriter>(f).bytes);

    QBuffer closed; // never opened: every write fails
    // Declared after the device, so the writer is destroyed first and its target outlives it.
    TkrXmlWriter w(&closed);
    f(w);
    EXPECT_TRUE(w.hasError());
}

// The first character the file cannot carry is located: its element, its
// attribute, and the object's ID and name when they came before it.
TEST(XmlWriter, FirstUnwritableTextIsLocated)
{
    // An expected value with an empty Element means that the text is clean and no encoding error
    // may be set.
    const struct
    {
        const char *name;
        void (*write)(TkrXmlWriter &);
        TkrXmlWriter::BadText expected;
    } cases[] = {
        {"clean",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"E"_s);
             w.writeAttribute(u"ID"_s, u"1"_s);
             // Tab, carriage return and line feed are the control characters XML can carry.
             w.writeAttribute(u"A"_s, u"tab\tcr\rlf\n"_s);
         },
         {}},
        {"attribute after ID and name",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"ROOT"_s);
             w.writeStartElement(u"ENTITY"_s);
             w.writeAttribute(u"ID"_s, u"12"_s);
             w.writeAttribute(u"L-NAME"_s, u"顧客"_s);
             w.writeAttribute(u"COMMENT"_s, u"x"_s + QChar(0x07));
             w.writeAttribute(u"OTHER"_s, QString(QChar(0xFFFF))); // only the first counts
         },
         {u"ENTITY"_s, u"COMMENT"_s, u"12"_s, u"顧客"_s}},
        {"the name itself, shown clean",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"TBS"_s);
             // The bad character sits in the name itself: T, 0x01, S is reported as TS. No ID was
             // written, so that stays empty.
             w.writeAttribute(u"NAME"_s, u"T"_s + QChar(0x01) + u"S"_s);
         },
         {u"TBS"_s, u"NAME"_s, QString(), u"TS"_s}},
        {"element text after a child",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"P"_s);
             w.writeAttribute(u"ID"_s, u"3"_s);
             w.writeEmptyElement(u"C"_s);
             // The child is already complete, so the text belongs to P again. Its ID 3 is not
             // expected in the result, as the child came in between.
             w.writeCharacters(u"a"_s + QChar(0xFFFE));
         },
         {u"P"_s, QString(), QString(), QString()}},
        {"numeric ID",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"ENTITY"_s);
             // An ID written as a number must be remembered like one written as text, here as
             // -907.
             w.writeNumberAttribute(u"ID"_s, -907);
             w.writeAttribute(u"COMMENT"_s, u"x"_s + QChar(0x07));
         },
         {u"ENTITY"_s, u"COMMENT"_s, u"-907"_s, QString()}},
        {"unpaired surrogate",
         [](TkrXmlWriter &w) {
             w.writeStartElement(u"V"_s);
             w.writeAttribute(u"SQL"_s, QString(QChar(0xDC00)) + u"x"_s);
         },
         {u"V"_s, u"SQL"_s, QString(), QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        TkrXmlWriter w(&out);
        c.write(w);
        const TkrXmlWriter::BadText &b = w.badText();
        EXPECT_EQ(w.hasEncodingError(), !c.expected.Element.isEmpty());
        EXPECT_EQ(b.Element, c.expected.Element);
        EXPECT_EQ(b.Attribute, c.expected.Attribute);
        EXPECT_EQ(b.ObjectID, c.expected.ObjectID);
        EXPECT_EQ(b.ObjectName, c.expected.ObjectName);
    }
}

TEST(XmlWriter, NumberAttributesAreTheNumbersWrittenAsText)
{
    // The smallest qint64 has no positive counterpart, so code that negates first and then writes
    // digits would fail on it.
    for (qint64 v : {qint64(0), qint64(7), qint64(-1), qint64(1234567890123), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(v);
        // After a lone surrogate, as well: the number follows the text's way.
        for (bool broken : {false, true}) {
            auto write = [&](TkrXmlWriter &w, bool asNumber) {
                w.writeStartElement(u"A"_s);
                // The stray surrogate puts the writer in its error state before the number is
                // written.
                if (broken)
                    w.writeAttribute(u"S"_s, QString(QChar(0xD800)));
                if (asNumber)
                    w.writeNumberAttribute(u"N"_s, v);
                else
                    w.writeAttribute(u"N"_s, QString::number(v));
                w.writeEndElement();
            };
            QByteArray want, got;
            {
                TkrXmlWriter w(&want);
                write(w, false);
            }
            {
                TkrXmlWriter w(&got);
                write(w, true);
            }
            EXPECT_EQ(got, want);
        }
    }
}
