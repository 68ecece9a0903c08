#pragma once
// Reading and writing rules shared by every model element of the model file.
//
// Reading: numbers, enumerations and Booleans read 0 when missing or not
// convertible; a decimal fraction is rounded half to even; "true"/"false" in
// any case give 1 and 0. A missing string reads as empty. Child elements are
// visited in document order; other node types are skipped.
// Writing: the element's first attribute is "ID"; numbers as decimal text;
// Booleans as "0"/"1" unless the element's rules say "true"/"false".

#include <QString>
#include <QStringList>
#include "common/xmlwriter.h"
#include <QtGlobal>

#include "common/xmlelement.h"

#include <limits>

// --- Reading ---

qint64 XmlReadInt64(const TkrXmlElement &e, const QString &name, qint64 defaultValue = 0);
int XmlReadInt(const TkrXmlElement &e, const QString &name, int defaultValue = 0);
// 0 is False, any other number True (older writers stored True as -1).
bool XmlReadBool(const TkrXmlElement &e, const QString &name, bool defaultValue = false);
QString XmlReadStr(const TkrXmlElement &e, const QString &name);
// The attribute as a number; false when it is missing or does not convert.
bool XmlTryReadInt(const TkrXmlElement &e, const QString &name, qint64 &out);
// While one lives (one per thread at a time, nested ones hide the outer),
// the readers above note each number they could not read or that did not
// fit and so read as their default: a model file load names them in its
// warnings instead of taking 0 without a word.
class TkrXmlNumberNotes
{
public:
    TkrXmlNumberNotes();
    ~TkrXmlNumberNotes();
    TkrXmlNumberNotes(const TkrXmlNumberNotes &) = delete;
    TkrXmlNumberNotes &operator=(const TkrXmlNumberNotes &) = delete;
    QStringList Take();

private:
    QStringList FNotes;
    QStringList *FOuter;
};
// Notes, as the readers do, that the attribute was taken as taken instead.
void XmlNoteUnreadNumber(const TkrXmlElement &e, const QString &name, qint64 taken);

// Stores the attribute in field when it is a number in the 32-bit range;
// a missing or unreadable value keeps the current one (an unreadable one is noted).
template <class T> void XmlKeepInt32(const TkrXmlElement &e, const QString &name, T &field)
{
    qint64 v = 0;
    if (XmlTryReadInt(e, name, v) && v >= std::numeric_limits<qint32>::min() &&
        v <= std::numeric_limits<qint32>::max())
        field = T(v);
    else if (e.hasAttribute(name))
        XmlNoteUnreadNumber(e, name, qint64(field));
}

// -1, 0 or +1.
int IDSignOf(int IDSign);
// "ID" multiplied by the sign of IDSign. A missing, zero or unreadable ID is
// a damaged model file (IDSign > 0: EkrError with the damaged-file message)
// or inconsistent clipboard text (the internal error).
qint64 XmlReadObjectID(const TkrXmlElement &e, int IDSign);
// A stored reference into the objects of one paste: signed like the object's
// own ID; 0 stays 0 ("none").
qint64 XmlReadRefID(const TkrXmlElement &e, const QString &name, int IDSign);

// Calls f(child) for every child element in document order (TkrXmlElement or a DOM element).
template <class E, class F> void XmlForEachChild(const E &parent, F f)
{
    for (E c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        f(c);
}

// --- Writing ---

// Opens element name and writes "ID" as its first attribute; the caller ends it.
void XmlBeginObject(TkrXmlWriter &w, const QString &name, qint64 id);
void XmlWriteInt(TkrXmlWriter &w, const QString &name, qint64 value);
// "0" / "1".
void XmlWriteBool(TkrXmlWriter &w, const QString &name, bool value);
// "true" / "false", for the few attributes stored that way.
void XmlWriteBoolText(TkrXmlWriter &w, const QString &name, bool value);
