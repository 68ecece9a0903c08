/*
 * Reads XML held in memory as UTF-8, accepting a plain subset and calling GiveUp() for the rest,
 * which is left to the full reader. The constructor checks the characters of the whole input,
 * ReadRoot() takes the declaration and the root's start tag, the child methods then step through
 * the root's children, and ReadEnd() checks what remains. They share one cursor, FPos, and
 * FRootName, which is non-empty while the root is open. GiveUp() must not return: the code after
 * it relies on the condition it tested.
 */
#include "common/xmlscanner.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/textcodec.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Membership table built at compile time, so testing a name byte costs one lookup. ':' and bytes
// from 0x80 up are not in it, which makes ReadName() stop at them.
struct NameChars
{
    bool Is[256] = {};
    constexpr NameChars()
    {
        for (int c = 0; c < 256; ++c)
            Is[c] =
                IsNameStart(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
};
constexpr NameChars kNameChars;

bool IsNameChar(unsigned char c)
{
    return kNameChars.Is[c];
}

// The characters XML 1.0 allows: surrogates, U+FFFE, U+FFFF and control characters other than tab,
// line feed and carriage return are out.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Every byte sequence is strict UTF-8 of characters XML allows.
bool IsValidText(const char *p, const char *end)
{
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    constexpr std::uint64_t spaces = 0x2020202020202020ULL;
    while (p < end) {
        // Eight plain ASCII characters at a time: no high bit, nothing below a space.
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Subtracting 0x20 from a byte below it sets the high bit, and & ~w discards bytes
            // that had it already. A tab gives 0xE9 & 0xF6 = 0xE0, so its word goes to the
            // bytewise path below, which accepts it.
            if (((w | ((w - spaces) & ~w)) & high) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        int len;
        char32_t cp;
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would pass U+10FFFF, so
        // neither counts as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < len)
            return false;
        for (int i = 1; i < len; ++i) {
            const unsigned char t = static_cast<unsigned char>(p[i]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Refuses overlong forms, such as E0 80 80 for U+0000, and encoded surrogates, such as ED
        // A0 80 for U+D800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || !IsXmlChar(cp))
            return false;
        p += len;
    }
    return true;
}

// Expects a valid code point, which Decode() has ensured. U+3042 becomes E3 81 82.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

TkrXmlScanner::TkrXmlScanner(std::string_view bytes)
    : FBegin(bytes.data())
    , FPos(bytes.data())
    , FEnd(bytes.data() + bytes.size())
{
    // Checking everything once lets the methods below search for markup bytewise: in valid UTF-8
    // no byte of a longer character is below 0x80, so none can look like '<' or '&'.
    if (!IsValidText(FBegin, FEnd))
        GiveUp();
}

bool TkrXmlScanner::StartsWith(std::string_view s) const
{
    return std::string_view(FPos, FEnd - FPos).substr(0, s.size()) == s;
}

void TkrXmlScanner::SkipSpace()
{
    while (FPos < FEnd && IsSpace(*FPos))
        ++FPos;
}

// The result is a view into the input, not a copy. A name that runs up to the end of the input is
// refused too, since no tag can end there.
std::string_view TkrXmlScanner::ReadName()
{
    const char *start = FPos;
    if (AtEnd() || !IsNameStart(static_cast<unsigned char>(*FPos)))
        GiveUp();
    ++FPos;
    while (FPos < FEnd && IsNameChar(static_cast<unsigned char>(*FPos)))
        ++FPos;
    // Non-ASCII names and prefixed names are left to the full reader.
    if (AtEnd() || static_cast<unsigned char>(*FPos) >= 0x80 || *FPos == ':')
        GiveUp();
    return std::string_view(start, FPos - start);
}

// Converts each distinct name to a QString once and reuses it for later tags. Latin-1 is enough
// because ReadName() lets only ASCII through.
TkrXmlScanner::Name &TkrXmlScanner::Intern(std::string_view name)
{
    auto it = FNames.find(name);
    if (it == FNames.end())
        it = FNames.emplace(name, Name{QString::fromLatin1(name.data(), qsizetype(name.size()))}).first;
    return it->second;
}

// With out null the references are only checked. For "a&lt;b", amp is 1 and semi is 4, so ref is
// "lt", '<' is appended and the scan resumes at 5. Entities other than the five predefined ones
// make it give up.
void TkrXmlScanner::Decode(std::string_view raw, std::string *out) const
{
    if (out)
        out->clear();
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        const size_t stop = amp == std::string_view::npos ? raw.size() : amp;
        if (out)
            out->append(raw.data() + i, stop - i);
        if (amp == std::string_view::npos)
            break;
        const size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos)
            GiveUp();
        const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
        char32_t c = 0;
        if (ref == "amp")
            c = '&';
        else if (ref == "lt")
            c = '<';
        else if (ref == "gt")
            c = '>';
        else if (ref == "quot")
            c = '"';
        else if (ref == "apos")
            c = '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            // Eight digits at most keep c from wrapping: the largest values are 0xFFFFFFFF and
            // 99999999, which both fit in 32 bits.
            if (digits.empty() || digits.size() > 8)
                GiveUp();
            for (char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else
                    GiveUp();
                c = c * (hex ? 16 : 10) + char32_t(v);
            }
            // A reference may not bring in a character that could not stand in the text itself,
            // such as "&#0;".
            if (!IsXmlChar(c))
                GiveUp();
        } else {
            GiveUp();
        }
        if (out)
            AppendUtf8(*out, c);
        i = semi + 1;
    }
}

void TkrXmlScanner::SkipComment()
{
    // At "<!--".
    FPos += 4;
    const std::string_view rest(FPos, FEnd - FPos);
    const size_t dashes = rest.find("--");
    // XML forbids "--" inside a comment, so the first one found has to be the closing one.
    if (dashes == std::string_view::npos || dashes + 2 >= rest.size() || rest[dashes + 2] != '>')
        GiveUp();
    FPos += dashes + 3;
}

void TkrXmlScanner::SkipCData()
{
    // At "<![CDATA[".
    FPos += 9;
    // Nothing inside is markup or a reference, so the first "]]>" ends the section and the content
    // needs no decoding.
    const std::string_view rest(FPos, FEnd - FPos);
    const size_t close = rest.find("]]>");
    if (close == std::string_view::npos)
        GiveUp();
    FPos += close + 3;
}

// Starts just after '<' and returns true when the tag closes itself with "/>". With b null the tag
// is checked in the same way but nothing is built. The caller has to call EndElement() in either
// case.
bool TkrXmlScanner::ReadStartTag(TkrXmlTreeBuilder *b, std::string_view &name)
{
    name = ReadName();
    if (b)
        b->StartElement(Intern(name).Text);
    // Each tag gets its own number, and a name stamped with the current number has already
    // occurred in this tag. That finds duplicates without a set to clear for every tag.
    const quint64 tag = ++FTagCount;
    for (;;) {
        const char *beforeSpace = FPos;
        SkipSpace();
        if (AtEnd())
            GiveUp();
        if (*FPos == '>') {
            ++FPos;
            return false;
        }
        if (*FPos == '/') {
            if (FEnd - FPos < 2 || FPos[1] != '>')
                GiveUp();
            FPos += 2;
            return true;
        }
        // Tested after '>' and '/', which need no space before them, so "<a/>" passes while two
        // attributes written without a gap do not.
        if (FPos == beforeSpace)
            GiveUp(); // attributes need space before them
        const std::string_view attr = ReadName();
        Name &attrName = Intern(attr);
        if (attrName.LastTag == tag)
            GiveUp(); // given twice
        attrName.LastTag = tag;
        SkipSpace();
        if (AtEnd() || *FPos != '=')
            GiveUp();
        ++FPos;
        SkipSpace();
        if (AtEnd() || (*FPos != '"' && *FPos != '\''))
            GiveUp();
        const char quote = *FPos++;
        const char *start = FPos;
        while (FPos < FEnd && *FPos != quote) {
            const char c = *FPos;
            // Literal breaks and tabs are normalized by the full reader; leave them to it.
            if (c == '<' || c == '\n' || c == '\r' || c == '\t')
                GiveUp();
            ++FPos;
        }
        if (AtEnd())
            GiveUp();
        const std::string_view raw(start, FPos - start);
        ++FPos;
        if (raw.find('&') == std::string_view::npos) {
            if (b)
                b->AddAttribute(attrName.Text, krUtf8Value(raw.data(), qsizetype(raw.size())));
        } else {
            // FScratch is overwritten by the next value with a reference, so it is converted at
            // once.
            Decode(raw, b ? &FScratch : nullptr);
            if (b)
                b->AddAttribute(attrName.Text, krUtf8Value(FScratch.data(), qsizetype(FScratch.size())));
        }
    }
}

void TkrXmlScanner::ReadEndTag(std::string_view name)
{
    // At "</".
    FPos += 2;
    if (ReadName() != name)
        GiveUp();
    SkipSpace();
    if (AtEnd() || *FPos != '>')
        GiveUp();
    ++FPos;
}

// Moves over text, comments and CDATA sections and stops at the '<' of a start or end tag. Calling
// it again there changes nothing. The text is dropped, but its references are still checked; other
// "<!" and "<?" constructs make it give up.
void TkrXmlScanner::SkipContent()
{
    for (;;) {
        const char *start = FPos;
        while (FPos < FEnd && *FPos != '<')
            ++FPos;
        if (AtEnd())
            GiveUp();
        const std::string_view text(start, FPos - start);
        // XML allows "]]>" in character data only as the end of a CDATA section.
        if (text.find("]]>") != std::string_view::npos)
            GiveUp();
        Decode(text, nullptr);
        if (StartsWith("<!--"))
            SkipComment();
        else if (StartsWith("<![CDATA["))
            SkipCData();
        else if (FEnd - FPos >= 2 && (FPos[1] == '!' || FPos[1] == '?'))
            GiveUp();
        else
            return;
    }
}

// Starts at the '<' of an element and ends just after its end tag. For "<a><b/></a>", a is pushed,
// b is ended at once without a push, and "</a>" pops a, which empties the stack and ends the loop.
void TkrXmlScanner::ReadElement(TkrXmlTreeBuilder *b)
{
    // No recursion: the depth comes from the file.
    std::vector<std::string_view> open;
    std::string_view name;
    ++FPos;
    if (!ReadStartTag(b, name))
        open.push_back(name);
    else if (b)
        b->EndElement();
    while (!open.empty()) {
        SkipContent();
        if (FEnd - FPos >= 2 && FPos[1] == '/') {
            ReadEndTag(open.back());
            open.pop_back();
            if (b)
                b->EndElement();
        } else {
            // An element deeper than the readers take: the full reader
            // refuses it, with its message.
            if (open.size() >= size_t(kXmlMaxDepth))
                GiveUp();
            ++FPos;
            if (!ReadStartTag(b, name))
                open.push_back(name);
            else if (b)
                b->EndElement();
        }
    }
}

// Has to come first and only once. The element returned has the root's tag and attributes but no
// children; those come one at a time from the calls that follow.
TkrXmlElement TkrXmlScanner::ReadRoot()
{
    if (StartsWith("<?xml")) {
        // Only version 1.0 and, if named, UTF-8.
        const std::string_view rest(FPos, FEnd - FPos);
        const size_t close = rest.find("?>");
        if (close == std::string_view::npos)
            GiveUp();
        FPos += 5;
        // FPos has already moved past the 5 characters of "<?xml", so they are taken off close. In
        // <?xml version="1.0"?> close is 19, and declEnd lies 14 characters ahead.
        const char *declEnd = FPos + (close - 5);
        static constexpr std::string_view keys[3] = {"version", "encoding", "standalone"};
        int next = 0; // the keys come in this order, version first
        for (;;) {
            const char *beforeSpace = FPos;
            SkipSpace();
            if (FPos >= declEnd)
                break;
            if (FPos == beforeSpace)
                GiveUp();
            const std::string_view k = ReadName();
            // Searching from next onwards enforces the order and refuses repeats. After version,
            // standalone gives which = 2 and next = 3, and a further key finds nothing.
            int which = next;
            while (which < 3 && keys[which] != k)
                ++which;
            if (which == 3 || (next == 0 && which != 0))
                GiveUp();
            next = which + 1;
            SkipSpace();
            if (FPos >= declEnd || *FPos != '=')
                GiveUp();
            ++FPos;
            SkipSpace();
            if (FPos >= declEnd || (*FPos != '"' && *FPos != '\''))
                GiveUp();
            const char quote = *FPos++;
            const char *start = FPos;
            while (FPos < declEnd && *FPos != quote)
                ++FPos;
            if (FPos >= declEnd)
                GiveUp();
            const std::string_view v(start, FPos - start);
            ++FPos;
            if (which == 0 && v != "1.0")
                GiveUp();
            if (which == 1 && QByteArray(v.data(), qsizetype(v.size())).toLower() != "utf-8")
                GiveUp();
            if (which == 2 && v != "yes" && v != "no")
                GiveUp();
        }
        if (next == 0 || FPos != declEnd)
            GiveUp();
        FPos = declEnd + 2;
    }
    // Only blanks and comments may precede the root: a DOCTYPE, a processing instruction or a byte
    // order mark makes it give up.
    for (;;) {
        SkipSpace();
        if (StartsWith("<!--"))
            SkipComment();
        else if (StartsWith("<") && FEnd - FPos >= 2 && IsNameStart(static_cast<unsigned char>(FPos[1])))
            break;
        else
            GiveUp();
    }
    ++FPos;
    TkrXmlTreeBuilder b;
    const bool closed = ReadStartTag(&b, FRootName);
    // Ends the root in the builder although it may still be open in the input, so that it can be
    // handed out before its children are read.
    b.EndElement();
    if (closed)
        FRootName = {};
    return b.Take();
}

// Returns false once the root's end tag is consumed, and again on later calls, since FRootName is
// empty by then. On success raw spans the child from its '<' to its last '>' and points into the
// input; on false it is left unchanged.
bool TkrXmlScanner::NextChildImpl(TkrXmlTreeBuilder *b, std::string_view *raw)
{
    if (FRootName.empty())
        return false;
    SkipContent();
    if (FEnd - FPos >= 2 && FPos[1] == '/') {
        ReadEndTag(FRootName);
        FRootName = {};
        return false;
    }
    const char *start = FPos;
    ReadElement(b);
    if (raw)
        *raw = std::string_view(start, FPos - start);
    return true;
}

bool TkrXmlScanner::NextChild(TkrXmlElement &child, std::string_view &raw)
{
    // One builder serves all children, so the space Take() reserves from the last child is there
    // for the next.
    if (!NextChildImpl(&FBuilder, &raw))
        return false;
    child = FBuilder.Take();
    return true;
}

// Empty when no child is left. Content before the child is passed for good, but the cursor goes
// back to its '<', so the next call reads that same child. The root's end tag is not consumed
// here.
QString TkrXmlScanner::PeekChild()
{
    if (FRootName.empty())
        return QString();
    SkipContent();
    if (FEnd - FPos >= 2 && FPos[1] == '/')
        return QString();
    const char *const at = FPos;
    ++FPos;
    const QString name = Intern(ReadName()).Text;
    FPos = at;
    return name;
}

// A skipped child is checked as strictly as one that is read; only the building is saved.
bool TkrXmlScanner::SkipChild(std::string_view &raw)
{
    return NextChildImpl(nullptr, &raw);
}

bool TkrXmlScanner::SkipChild()
{
    return NextChildImpl(nullptr, nullptr);
}

// Children not yet read are still checked, then only blanks and comments may follow the root.
// Until this returns, the end of the document has not been checked, even if every child was read.
void TkrXmlScanner::ReadEnd()
{
    while (SkipChild()) {
    }
    for (;;) {
        SkipSpace();
        if (AtEnd())
            return;
        if (StartsWith("<!--"))
            SkipComment();
        else
            GiveUp();
    }
}
