/*
 * Builds XML as UTF-8 in one byte buffer, either the caller's array itself or an own buffer that
 * flush passes on to a string or device. Content calls end a start tag still open through
 * FinishStartElement, while attribute calls add to that tag and so must come straight after the
 * element's start. The stack of open tag names gives the indent depth and the end tags, and a few
 * flags choose between line breaks and inline text. Errors don't stop the writing; they collect in
 * flags for the caller to query.
 */
#include "common/xmlwriter.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include "common/krutils.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kFlushSize = 1 << 20;

// Packs one code point in UTF-8 and moves p past it. U+00E9 takes the second branch: 0xC0 | 3 and
// 0x80 | 0x29 give C3 A9. The caller joins surrogate pairs first and makes room for up to four
// bytes.
inline void PutUtf8(char *&p, char32_t c)
{
    if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
}

} // namespace

TkrXmlWriter::TkrXmlWriter(QByteArray *array)
    : m_buf(array)
{
}

TkrXmlWriter::TkrXmlWriter(QString *string)
    : m_buf(&m_own)
    , m_string(string)
{
}

TkrXmlWriter::TkrXmlWriter(QIODevice *device)
    : m_buf(&m_own)
    , m_device(device)
{
    m_own.reserve(kFlushSize + 4096);
}

TkrXmlWriter::~TkrXmlWriter()
{
    // A string or device target must still exist here, as the last flush writes to it. A write
    // error at this point can no longer be queried, so a caller that needs hasError flushes first.
    flush();
}

void TkrXmlWriter::flush()
{
    if (m_string) {
        m_string->append(QString::fromUtf8(m_own));
        m_own.clear();
    } else if (m_device) {
        // A short write counts as a failure. After the first one nothing more goes to the device,
        // yet the buffer is still emptied, so the rest of the document doesn't pile up in memory.
        if (!m_own.isEmpty() && !m_ioError && m_device->write(m_own) != m_own.size())
            m_ioError = true;
        m_own.clear();
    }
}

// Text targets see every call at once, as with the stream writer; a device gets large blocks.
void TkrXmlWriter::Sync()
{
    if (m_string || (m_device && m_own.size() >= kFlushSize))
        flush();
}

namespace {

// s as UTF-8 at p (at most three bytes a unit); false at a lone surrogate.
bool PutRaw(char *&p, QStringView s)
{
    const char16_t *u = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
                c = QChar::surrogateToUcs4(char16_t(c), u[++i]);
            else
                return false;
        }
        PutUtf8(p, c);
    }
    return true;
}

// s escaped as UTF-8 at p (at most six bytes a unit); characters XML cannot
// carry are dropped and set bad. False at a lone surrogate.
bool PutEscaped(char *&p, QStringView s, bool attribute, bool &bad)
{
    const char16_t *u = s.utf16();
    const qsizetype n = s.size();
    auto put = [&p](const char *lit, int len) {
        memcpy(p, lit, size_t(len));
        p += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            switch (c) {
            case '<':
                put("&lt;", 4);
                break;
            case '>':
                put("&gt;", 4);
                break;
            case '&':
                put("&amp;", 5);
                break;
            case '"':
                put("&quot;", 6);
                break;
            case '\t':
                if (attribute)
                    put("&#9;", 4);
                else
                    *p++ = '\t';
                break;
            case '\n':
                if (attribute)
                    put("&#10;", 5);
                else
                    *p++ = '\n';
                break;
            case '\r':
                if (attribute)
                    put("&#13;", 5);
                else
                    *p++ = '\r';
                break;
            default:
                if (c < 0x20)
                    bad = true; // not allowed in XML: dropped
                else
                    *p++ = char(c);
            }
            continue;
        }
        // c is still a single UTF-16 unit here, so this catches exactly U+FFFE and U+FFFF.
        if (c >= 0xFFFE) {
            bad = true;
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
                c = QChar::surrogateToUcs4(char16_t(c), u[++i]);
            else
                return false;
        }
        PutUtf8(p, c);
    }
    return true;
}

} // namespace

// Names, comments and the like go out as they are; a lone surrogate loses the piece and breaks
// everything text written after it, like the stream writer's encoder.
void TkrXmlWriter::Raw(QStringView s)
{
    if (m_encoderBroken)
        return;
    const qsizetype start = m_buf->size();
    // Takes the worst case, writes in place, then cuts the array back to what was used, or to
    // start on failure so that no half-written piece stays.
    m_buf->resize(start + s.size() * 3);
    char *const begin = m_buf->data() + start;
    char *p = begin;
    if (!PutRaw(p, s)) {
        m_encoderBroken = m_encodingError = true;
        m_buf->resize(start);
        return;
    }
    m_buf->resize(start + (p - begin));
}

bool TkrXmlWriter::Escaped(QStringView s, bool attribute)
{
    // Returns true although s is dropped, so that NoteBadText isn't called for text lost only
    // because of an earlier surrogate.
    if (m_encoderBroken)
        return true;
    bool bad = false;
    const qsizetype start = m_buf->size();
    m_buf->resize(start + s.size() * 6);
    char *const begin = m_buf->data() + start;
    char *p = begin;
    if (!PutEscaped(p, s, attribute, bad)) {
        m_encoderBroken = m_encodingError = true;
        m_buf->resize(start);
        return false;
    }
    m_buf->resize(start + (p - begin));
    m_encodingError = m_encodingError || bad;
    return !bad;
}

void TkrXmlWriter::NoteBadText(const QString &attribute)
{
    if (!m_badText.Element.isEmpty() || m_tags.empty())
        return;
    m_badText.Element = QString::fromUtf8(m_tags.back());
    m_badText.Attribute = attribute;
    // The noted ID and name belong to the start tag written last, which may be a closed child by
    // now, so they count only while that tag is open. Element text is reported without them.
    if (m_inStartElement) {
        m_badText.ObjectID = m_curID;
        // Cleaned only here: the save itself never needs it.
        m_badText.ObjectName = XmlSafeText(m_curName);
    }
}

// Ends a pending start tag and returns whether the call before wrote inline content, storing
// contents as that answer for the next call. On true the caller adds no line break, since white
// space beside text would become part of it: a child element after writeCharacters follows on the
// same line.
bool TkrXmlWriter::FinishStartElement(bool contents)
{
    const bool hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return hadSomethingWritten;
    if (m_inEmptyElement) {
        Lit("/>");
        m_tags.pop_back();
        m_lastWasStartElement = false;
    } else {
        Lit(">");
    }
    m_inStartElement = m_inEmptyElement = false;
    return hadSomethingWritten;
}

// Starts a line with four spaces per level, base included: level 2 with base 1 runs i from -1 to
// 1, so 12 spaces.
void TkrXmlWriter::Indent(qsizetype level)
{
    Lit("\n");
    for (qsizetype i = -m_indentBase; i < level; ++i)
        Lit("    ");
}

void TkrXmlWriter::writeStartDocument()
{
    FinishStartElement(false);
    if (m_string)
        Lit("<?xml version=\"1.0\"?>");
    else
        Lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Sync();
}

void TkrXmlWriter::writeEndDocument()
{
    while (!m_tags.empty())
        writeEndElement();
    Lit("\n");
    flush();
}

void TkrXmlWriter::writeStartElement(const QString &name)
{
    if (!FinishStartElement(false) && m_autoFormatting)
        Indent(qsizetype(m_tags.size()));
    Lit("<");
    const qsizetype start = m_buf->size();
    Raw(name);
    // Copies the name as encoded in the buffer, and does so before Sync, which may clear that
    // buffer.
    m_tags.emplace_back(m_buf->constData() + start, m_buf->size() - start);
    m_inStartElement = m_lastWasStartElement = true;
    m_curID.clear();
    m_curName.clear();
    Sync();
}

void TkrXmlWriter::writeEmptyElement(const QString &name)
{
    writeStartElement(name);
    // The tag stays open for attributes, and the next call that finishes it writes "/>". It needs
    // no writeEndElement of its own; one called now would close the parent as well.
    m_inEmptyElement = true;
}

void TkrXmlWriter::writeEndElement()
{
    if (m_tags.empty())
        return;
    if (m_inStartElement && !m_inEmptyElement) { // nothing inside: close as an empty tag
        Lit("/>");
        m_lastWasStartElement = m_inStartElement = false;
        m_tags.pop_back();
        Sync();
        return;
    }
    // A finished child element clears m_lastWasStartElement, which gives this end tag a line of
    // its own. The level is one less than the stack's size because the element being closed is
    // still on it.
    if (!FinishStartElement(false) && !m_lastWasStartElement && m_autoFormatting)
        Indent(qsizetype(m_tags.size()) - 1);
    if (m_tags.empty())
        return;
    m_lastWasStartElement = false;
    Lit("</");
    if (!m_encoderBroken)
        m_buf->append(m_tags.back());
    m_tags.pop_back();
    Lit(">");
    Sync();
}

void TkrXmlWriter::writeAttribute(const QString &name, const QString &value)
{
    // Noted before the value is written, so that a bad character in the ID or name itself is
    // reported with them. A non-empty L-NAME wins over NAME in either order.
    if (m_inStartElement) {
        if (name == QStringView(u"ID"))
            m_curID = value;
        else if (name == QStringView(u"L-NAME") || (name == QStringView(u"NAME") && m_curName.isEmpty()))
            m_curName = value;
    }
    // Most attributes: room made once and the whole written in place; a
    // lone surrogate takes the piece by piece way, which knows what it loses.
    if (!m_encoderBroken) {
        const qsizetype start = m_buf->size();
        // The 4 covers the space, the equals sign and two quotes. Name A with value < gets 4 + 3 +
        // 6 = 13 bytes and uses 9.
        m_buf->resize(start + 4 + name.size() * 3 + value.size() * 6);
        char *const begin = m_buf->data() + start;
        char *p = begin;
        *p++ = ' ';
        bool bad = false;
        if (PutRaw(p, name)) {
            *p++ = '=';
            *p++ = '"';
            if (PutEscaped(p, value, true, bad)) {
                *p++ = '"';
                m_buf->resize(start + (p - begin));
                if (bad) {
                    m_encodingError = true;
                    NoteBadText(name);
                }
                Sync();
                return;
            }
        }
        // Removes the half-written attribute before it is written again in pieces. With a lone
        // surrogate in the value of A, the name stays and the value is dropped, leaving A="".
        m_buf->resize(start);
    }
    Lit(" ");
    Raw(name);
    Lit("=\"");
    if (!Escaped(value, true))
        NoteBadText(name);
    Lit("\"");
    Sync();
}

void TkrXmlWriter::writeNumberAttribute(const QString &name, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *d = end;
    // Negating as unsigned also works for the smallest qint64, whose magnitude 9223372036854775808
    // doesn't fit the signed type. Its 19 digits and sign take 20 of the 24 bytes.
    quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--d = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        *--d = '-';
    // writeAttribute must see these three names to note them for NoteBadText, and it handles a
    // broken encoder. Other numbers need no escaping and are copied directly.
    if (m_encoderBroken || (m_inStartElement && (name == QStringView(u"ID") || name == QStringView(u"L-NAME") ||
                                                 name == QStringView(u"NAME")))) {
        writeAttribute(name, QString::fromLatin1(d, end - d));
        return;
    }
    const qsizetype start = m_buf->size();
    m_buf->resize(start + 4 + name.size() * 3 + (end - d));
    char *const begin = m_buf->data() + start;
    char *p = begin;
    *p++ = ' ';
    if (!PutRaw(p, name)) {
        m_buf->resize(start);
        writeAttribute(name, QString::fromLatin1(d, end - d));
        return;
    }
    *p++ = '=';
    *p++ = '"';
    memcpy(p, d, size_t(end - d));
    p += end - d;
    *p++ = '"';
    m_buf->resize(start + (p - begin));
    Sync();
}

void TkrXmlWriter::writeCharacters(const QString &text)
{
    FinishStartElement();
    if (!Escaped(text, false))
        NoteBadText(QString());
    Sync();
}

void TkrXmlWriter::writeCDATA(const QString &text)
{
    FinishStartElement();
    QString copy = text;
    // A section can't hold "]]>", so it is split there: a]]>b becomes
    // <![CDATA[a]]]]><![CDATA[>b]]>, which a parser reads as two sections with the same text.
    copy.replace(u"]]>"_s, u"]]]]><![CDATA[>"_s);
    Lit("<![CDATA[");
    Raw(copy);
    Lit("]]>");
    Sync();
}

void TkrXmlWriter::writeComment(const QString &text)
{
    if (!FinishStartElement(false) && m_autoFormatting)
        Indent(qsizetype(m_tags.size()));
    Lit("<!--");
    Raw(text);
    Lit("-->");
    m_inStartElement = m_lastWasStartElement = false;
    Sync();
}

void TkrXmlWriter::writeProcessingInstruction(const QString &target, const QString &data)
{
    if (!FinishStartElement(false) && m_autoFormatting)
        Indent(qsizetype(m_tags.size()));
    Lit("<?");
    Raw(target);
    if (!data.isNull()) {
        Lit(" ");
        Raw(data);
    }
    Lit("?>");
    Sync();
}

void TkrXmlWriter::writeEntityReference(const QString &name)
{
    FinishStartElement();
    Lit("&");
    Raw(name);
    Lit(";");
    Sync();
}

void TkrXmlWriter::writeRawElement(const QString &xml)
{
    if (!FinishStartElement(false) && m_autoFormatting)
        Indent(qsizetype(m_tags.size()));
    Raw(xml);
    // Counts as a finished child; otherwise the parent's end tag would stay on the same line when
    // this is its only child.
    m_lastWasStartElement = false;
    Sync();
}

// Replays what a reader without namespace processing stands on.
void TkrXmlWriter::writeCurrentToken(const QXmlStreamReader &reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        writeStartElement(reader.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
            if (d.prefix().isEmpty())
                writeAttribute(u"xmlns"_s, d.namespaceUri().toString());
            else
                writeAttribute(u"xmlns:"_s + d.prefix().toString(), d.namespaceUri().toString());
        }
        for (const QXmlStreamAttribute &a : reader.attributes())
            writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (reader.isCDATA())
            writeCDATA(reader.text().toString());
        else
            writeCharacters(reader.text().toString());
        break;
    case QXmlStreamReader::Comment:
        writeComment(reader.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                   reader.processingInstructionData().toString());
        break;
    case QXmlStreamReader::EntityReference:
        writeEntityReference(reader.name().toString());
        break;
    // Other tokens, such as the document's start and end or a DTD, write nothing; the caller
    // writes the prolog and the end.
    default:
        break;
    }
}
