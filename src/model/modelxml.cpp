/*
 * Turns the attributes of model XML elements into numbers, Booleans, strings and signed IDs, and
 * writes such values back. The numeric readers all go through ReadNumberText, whose ok flag tells
 * a failed conversion from a real value equal to the default. Failures are turned into messages by
 * NoteNumber, but only while a TkrXmlNumberNotes lives on the same thread; otherwise the default
 * is taken silently.
 */
#include "model/modelxml.h"

#include <cmath>
#include <utility>
#include <limits>

#include "common/krutils.h"
#include "model/modelfile.h"
#include "model/modelobject.h"

namespace {

// Plain decimal digits with an optional minus, short enough not to overflow:
// the form nearly every stored number has.
bool ReadPlainInt(QStringView text, qint64 &out)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const bool negative = i == 1;
    // Eighteen digits reach at most 999999999999999999, below the qint64 limit of about 9.22e18,
    // so the loop needs no overflow check. Empty text and a lone "-" fail here too.
    if (i == text.size() || text.size() - i > 18)
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    out = negative ? -v : v;
    return true;
}

} // namespace

namespace {

// Points into the innermost living TkrXmlNumberNotes of this thread; null means nobody collects.
thread_local QStringList *tNumberNotes = nullptr;

// The attribute's text as a number; defaultValue and ok false when it does
// not convert.
qint64 ReadNumberText(const QString &value, qint64 defaultValue, bool &ok)
{
    ok = true;
    qint64 plain = 0;
    if (ReadPlainInt(value, plain))
        return plain;
    const QString text = value.trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return 1;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return 0;
    // Takes what the fast path refused but is still whole, such as "+5", padded text or 19 digits.
    const qint64 whole = text.toLongLong(&ok, 10);
    if (ok)
        return whole;
    ok = false;
    // Only plain decimal fractions; "1e3", "inf" or "0x10" stay unconvertible.
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+')
            return defaultValue;
    const double d = text.toDouble(&ok);
    // The upper bound is 2^63, which a double holds exactly while the largest qint64 does not,
    // hence >= there. -2^63 itself fits, hence < below. "9223372036854775808" fails toLongLong,
    // arrives here as 2^63 and is rejected.
    if (!ok || !std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
        ok = false;
        return defaultValue;
    }
    return KrRound(d);
}

void NoteNumber(const TkrXmlElement &e, const QString &name, const QString &text, qint64 taken)
{
    // An empty value is how older writers left a number out.
    if (tNumberNotes == nullptr || text.trimmed().isEmpty())
        return;
    const QString id = e.attribute(QStringLiteral("ID"));
    const QString element = id.isEmpty() ? e.tagName() : QStringLiteral("%1 (ID: %2)").arg(e.tagName(), id);
    tNumberNotes->append(QStringLiteral("%1 の %2 の値「%3」は数値として読めないか範囲外のため、%4 として読みました。")
                             .arg(element, name, text.left(40))
                             .arg(taken));
}

} // namespace

TkrXmlNumberNotes::TkrXmlNumberNotes()
    : FOuter(tNumberNotes)
{
    tNumberNotes = &FNotes;
}

TkrXmlNumberNotes::~TkrXmlNumberNotes()
{
    // Collectors must end in reverse order of creation and on their own thread, or the pointer
    // would be left on the wrong list.
    tNumberNotes = FOuter;
}

QStringList TkrXmlNumberNotes::Take()
{
    // Empties the list, so a second call returns only what was noted since.
    return std::exchange(FNotes, QStringList());
}

void XmlNoteUnreadNumber(const TkrXmlElement &e, const QString &name, qint64 taken)
{
    NoteNumber(e, name, e.attribute(name), taken);
}

qint64 XmlReadInt64(const TkrXmlElement &e, const QString &name, qint64 defaultValue)
{
    const QString *value = e.findAttribute(name);
    if (!value)
        return defaultValue;
    bool ok = false;
    const qint64 v = ReadNumberText(*value, defaultValue, ok);
    if (!ok)
        NoteNumber(e, name, *value, defaultValue);
    return v;
}

bool XmlTryReadInt(const TkrXmlElement &e, const QString &name, qint64 &out)
{
    const QString *value = e.findAttribute(name);
    if (!value)
        return false;
    bool ok = false;
    // The 0 is never handed out: on failure out keeps its value, and noting is left to the caller.
    const qint64 v = ReadNumberText(*value, 0, ok);
    if (ok)
        out = v;
    return ok;
}

int XmlReadInt(const TkrXmlElement &e, const QString &name, int defaultValue)
{
    const QString *value = e.findAttribute(name);
    if (!value)
        return defaultValue;
    bool ok = false;
    const qint64 v = ReadNumberText(*value, defaultValue, ok);
    // ReadNumberText accepts 64 bits, so "3000000000" converts but does not fit an int; it is
    // noted and replaced by the default.
    if (!ok || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
        NoteNumber(e, name, *value, defaultValue);
        return defaultValue;
    }
    return int(v);
}

bool XmlReadBool(const TkrXmlElement &e, const QString &name, bool defaultValue)
{
    // defaultValue covers only a missing attribute; one that is present but unreadable gives
    // false, even if the default is true.
    if (!e.hasAttribute(name))
        return defaultValue;
    return XmlReadInt64(e, name, 0) != 0;
}

QString XmlReadStr(const TkrXmlElement &e, const QString &name)
{
    return e.attribute(name);
}

int IDSignOf(int IDSign)
{
    return (IDSign > 0) - (IDSign < 0);
}

qint64 XmlReadObjectID(const TkrXmlElement &e, int IDSign)
{
    // A stored 12 with IDSign -1 becomes -12. An IDSign of 0 makes the product 0 and so ends in
    // the internal error.
    const qint64 id = XmlReadInt64(e, QStringLiteral("ID"), 0) * IDSignOf(IDSign);
    if (id == 0) {
        // In a model file that is damage, not a fault of the program.
        if (IDSign > 0)
            throw EkrError(ModelFileFormatErrorText());
        RaiseInternalError();
    }
    return id;
}

qint64 XmlReadRefID(const TkrXmlElement &e, const QString &name, int IDSign)
{
    return XmlReadInt64(e, name, 0) * IDSignOf(IDSign);
}

void XmlBeginObject(TkrXmlWriter &w, const QString &name, qint64 id)
{
    w.writeStartElement(name);
    w.writeAttribute(QStringLiteral("ID"), QString::number(id));
}

void XmlWriteInt(TkrXmlWriter &w, const QString &name, qint64 value)
{
    w.writeNumberAttribute(name, value);
}

void XmlWriteBool(TkrXmlWriter &w, const QString &name, bool value)
{
    w.writeAttribute(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void XmlWriteBoolText(TkrXmlWriter &w, const QString &name, bool value)
{
    // ReadNumberText maps both words to 1 and 0, so XmlReadBool reads either written form back
    // alike.
    w.writeAttribute(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}
