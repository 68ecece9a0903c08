/*
 * Walks UTF-8 XML bytes forward from a given offset, one token per call, until the element that
 * starts there closes. Next moves the position and sets the name, attributes or text as views into
 * the caller's bytes, while a stack of open names checks the nesting. Entities are decoded only
 * when a value is asked for, so an attribute must be taken before the next start tag replaces the
 * list. SkipElement and ElementText are loops over Next and expect the scanner to stand right
 * after a start tag.
 */
#include "platform/xlsxscan.h"

namespace {

bool IsXlsxSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from 0x80 up pass unexamined, so a name in UTF-8 multi-byte characters is read without
// decoding it. The argument is unsigned because a plain char may be negative there.
bool IsXlsxNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.' || c >= 0x80;
}

// "x:row" gives "row" and the prefix "x"; "row" gives itself and an empty prefix. Both results are
// views into qname.
QByteArrayView LocalOf(QByteArrayView qname, QByteArrayView *prefix)
{
    const qsizetype colon = qname.indexOf(':');
    if (prefix)
        *prefix = colon < 0 ? QByteArrayView() : qname.first(colon);
    return colon < 0 ? qname : qname.sliced(colon + 1);
}

// QString holds UTF-16, so a code point from 0x10000 up takes two units: 0x1F600 becomes 0xD83D
// 0xDE00.
void AppendCodePoint(QString &out, uint cp)
{
    if (cp >= 0x10000) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

} // namespace

TkrXlsxScanner::TkrXlsxScanner(const QByteArray &xml, qsizetype from)
    : m_data(xml.constData())
    , m_size(xml.size())
    , m_pos(from)
{
}

// Emptying the stack brings Depth to 0, which ends loops that wait for an element to close. Once
// the first tag has been read, a further Next answers Done, so a caller has to act on the Error
// itself.
TkrXlsxScanner::Token TkrXlsxScanner::Fail()
{
    m_pos = m_size;
    m_stack.clear();
    return Error;
}

bool TkrXlsxScanner::ReadName(QByteArrayView *qname)
{
    const qsizetype begin = m_pos;
    while (m_pos < m_size && IsXlsxNameChar(uchar(m_data[m_pos])))
        ++m_pos;
    // The test for an empty name comes first: it also keeps m_data[begin] inside the bytes when
    // the input has ended.
    if (m_pos == begin || (m_data[begin] >= '0' && m_data[begin] <= '9') || m_data[begin] == '-' ||
        m_data[begin] == '.')
        return false;
    *qname = QByteArrayView(m_data + begin, m_pos - begin);
    return true;
}

TkrXlsxScanner::Token TkrXlsxScanner::Next()
{
    // "<c/>" yields Start and then this End. Name and token offsets still describe the same tag,
    // so TokenEnd lies past the "/>".
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_stack.pop_back();
        return End;
    }
    // Whatever follows the element's end tag is not looked at, and the position stays there for
    // TokenEnd.
    if (m_started && m_stack.empty())
        return Done;
    m_tokStart = m_pos;
    if (m_pos >= m_size)
        return Fail();
    if (m_data[m_pos] != '<') {
        // Character data up to the next markup.
        if (!m_started)
            return Fail();
        // Text without a further '<' runs to the end of the bytes; as an element is still open,
        // the next call then fails.
        const char *lt = static_cast<const char *>(memchr(m_data + m_pos, '<', size_t(m_size - m_pos)));
        const qsizetype end = lt ? lt - m_data : m_size;
        m_text = QByteArrayView(m_data + m_pos, end - m_pos);
        m_cdata = false;
        m_pos = end;
        // "]]>" may not stand in plain text. The search for a single '>' is the cheap test that
        // spares most texts the longer one.
        if (m_text.contains('>') && m_text.contains("]]>"))
            return Fail();
        return Text;
    }
    const QByteArrayView rest(m_data + m_pos, m_size - m_pos);
    if (rest.startsWith("<!--")) {
        // The search starts behind the opening mark, so the dashes of "<!-->" do not also close
        // the comment.
        const qsizetype end = rest.indexOf("-->", 4);
        if (end < 0 || !m_started)
            return Fail();
        m_pos += end + 3;
        return Next();
    }
    // The text is handed out raw with m_cdata set, which tells callers that '&' in it is a plain
    // character.
    if (rest.startsWith("<![CDATA[")) {
        const qsizetype end = rest.indexOf("]]>", 9);
        if (end < 0 || !m_started)
            return Fail();
        m_text = rest.sliced(9, end - 9);
        m_cdata = true;
        m_pos += end + 3;
        return Text;
    }
    if (rest.startsWith("<?")) {
        const qsizetype end = rest.indexOf("?>", 2);
        if (end < 0 || !m_started)
            return Fail();
        m_pos += end + 2;
        return Next();
    }
    if (rest.startsWith("</")) {
        m_pos += 2;
        QByteArrayView qname;
        // The whole qualified name has to match the innermost open element, so "</row>" does not
        // close "<x:row>".
        if (!ReadName(&qname) || m_stack.empty() || m_stack.back() != qname)
            return Fail();
        while (m_pos < m_size && IsXlsxSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size || m_data[m_pos] != '>')
            return Fail();
        ++m_pos;
        m_qname = qname;
        m_local = LocalOf(qname, &m_prefix);
        // By the time End is returned the element is off the stack; Depth already gives its
        // parent's depth.
        m_stack.pop_back();
        return End;
    }
    ++m_pos;
    QByteArrayView qname;
    // A "<!DOCTYPE" also arrives here and fails, because '!' cannot start a name.
    if (!ReadName(&qname))
        return Fail();
    m_qname = qname;
    m_local = LocalOf(qname, &m_prefix);
    m_attrs.clear();
    for (;;) {
        // Remembered to tell whether white space was passed: a="1"b="2" fails at the b.
        const qsizetype before = m_pos;
        while (m_pos < m_size && IsXlsxSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size)
            return Fail();
        const char c = m_data[m_pos];
        if (c == '>') {
            ++m_pos;
            break;
        }
        if (c == '/') {
            if (m_pos + 1 >= m_size || m_data[m_pos + 1] != '>')
                return Fail();
            m_pos += 2;
            m_pendingEnd = true;
            break;
        }
        if (m_pos == before) // attributes are set apart by spaces
            return Fail();
        Attr a;
        if (!ReadName(&a.qname))
            return Fail();
        while (m_pos < m_size && IsXlsxSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size || m_data[m_pos] != '=')
            return Fail();
        ++m_pos;
        while (m_pos < m_size && IsXlsxSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
            return Fail();
        const char quote = m_data[m_pos++];
        // Only the quote that opened the value closes it; the other kind may stand inside.
        const char *close = static_cast<const char *>(memchr(m_data + m_pos, quote, size_t(m_size - m_pos)));
        if (!close)
            return Fail();
        a.raw = QByteArrayView(m_data + m_pos, close - (m_data + m_pos));
        if (a.raw.contains('<'))
            return Fail();
        m_pos = close - m_data + 1;
        a.local = LocalOf(a.qname, nullptr);
        for (const Attr &o : m_attrs)
            if (o.qname == a.qname)
                return Fail();
        m_attrs.push_back(a);
    }
    // A self-closing tag is pushed too, and its pending End pops it, so both forms change Depth
    // alike.
    m_stack.push_back(qname);
    m_started = true;
    return Start;
}

// Turns raw bytes into text in stretches: last marks the start of what is not yet copied, and
// flush copies up to a special byte. "a&#65;b" gives "a", then "A", then "b". Cuts fall only at
// ASCII bytes, so no multi-byte character is split. ok turns false on an unknown or unclosed
// entity.
QString TkrXlsxScanner::Decode(QByteArrayView raw, bool attribute, bool *ok)
{
    *ok = true;
    if (!raw.contains('&') && !raw.contains('\r') &&
        !(attribute && (raw.contains('\n') || raw.contains('\t'))))
        return QString::fromUtf8(raw);
    QString out;
    out.reserve(raw.size());
    qsizetype last = 0;
    auto flush = [&](qsizetype to) { out += QString::fromUtf8(raw.sliced(last, to - last)); };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            flush(i);
            // Line ends read as one LF; in attribute values white space as a space.
            const bool pair = c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
            out += attribute ? u' ' : u'\n';
            if (pair)
                ++i;
            last = i + 1;
            continue;
        }
        if (c != '&')
            continue;
        flush(i);
        const qsizetype semi = raw.indexOf(';', i);
        if (semi < 0) {
            *ok = false;
            return QString();
        }
        const QByteArrayView ent = raw.sliced(i + 1, semi - i - 1);
        if (ent == "amp")
            out += u'&';
        else if (ent == "lt")
            out += u'<';
        else if (ent == "gt")
            out += u'>';
        else if (ent == "quot")
            out += u'"';
        else if (ent == "apos")
            out += u'\'';
        else if (ent.startsWith('#')) {
            bool good = false;
            const uint cp = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                                ? ent.sliced(2).toUInt(&good, 16)
                                : ent.sliced(1).toUInt(&good, 10);
            // Zero, values above Unicode's last code point and lone surrogates are no characters,
            // even when the digits parse.
            if (!good || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                *ok = false;
                return QString();
            }
            AppendCodePoint(out, cp);
        } else {
            *ok = false;
            return QString();
        }
        i = semi;
        last = semi + 1;
    }
    flush(raw.size());
    return out;
}

// Null also comes back when the value does not decode; HasAttribute tells that apart from a
// missing one.
QString TkrXlsxScanner::Attribute(QByteArrayView local) const
{
    for (const Attr &a : m_attrs)
        if (a.local == local) {
            bool ok;
            const QString v = Decode(a.raw, true, &ok);
            return ok ? v : QString();
        }
    return QString();
}

bool TkrXlsxScanner::HasAttribute(QByteArrayView local) const
{
    for (const Attr &a : m_attrs)
        if (a.local == local)
            return true;
    return false;
}

// skip is compared with qualified names, unlike Attribute: "r" leaves out r but not x:r. Entities
// stay undecoded, so the result can go straight into a written tag.
QString TkrXlsxScanner::OtherAttributes(std::initializer_list<QByteArrayView> skip) const
{
    QString out;
    for (const Attr &a : m_attrs) {
        bool skipped = false;
        for (QByteArrayView s : skip)
            skipped = skipped || a.qname == s;
        if (skipped)
            continue;
        // Stored as read, in double quotes.
        QByteArray raw = a.raw.toByteArray();
        raw.replace('"', "&quot;");
        out += u' ' + QString::fromUtf8(a.qname) + QStringLiteral("=\"") + QString::fromUtf8(raw) + u'"';
    }
    return out;
}

// The depth includes the current element, so the loop ends once that one is popped, however deep
// its children go. Text is decoded only to find bad entities.
bool TkrXlsxScanner::SkipElement()
{
    const size_t depth = m_stack.size();
    while (m_stack.size() >= depth) {
        const Token t = Next();
        if (t == Error || t == Done)
            return false;
        if (t == Text && !m_cdata) {
            bool ok;
            Decode(m_text, false, &ok);
            if (!ok)
                return false;
        }
    }
    return true;
}

// Comments and CDATA sections may split the text into several tokens, which are joined here. A
// child's start tag makes it fail.
bool TkrXlsxScanner::ElementText(QString *text)
{
    text->clear();
    for (;;) {
        const Token t = Next();
        if (t == End)
            return true;
        if (t != Text)
            return false;
        if (m_cdata) {
            *text += QString::fromUtf8(m_text);
            continue;
        }
        bool ok;
        *text += Decode(m_text, false, &ok);
        if (!ok)
            return false;
    }
}
