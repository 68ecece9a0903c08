#include "model/nametable.h"

#include <QSet>

#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

// Applies one row: Word is searched, Other put in its place.
void ApplyRow(QString &result, const QString &Word, const QString &Other, TkrConvertType type)
{
    const qsizetype n = Word.size();
    // An empty word would match every name (or stick text to every end).
    if (n == 0 || result.size() < n)
        return;
    switch (type) {
    case ctPart:
        // Case folded as the locale does, full-width letters included.
        result.replace(Word, Other, Qt::CaseInsensitive);
        break;
    case ctAll:
        if (SameTextAZ(result, Word))
            result = Other;
        break;
    case ctFirst:
        if (SameTextAZ(result.left(n), Word))
            result = Other + result.mid(n);
        break;
    case ctLast:
        if (SameTextAZ(result.right(n), Word))
            result = result.left(result.size() - n) + Other;
        break;
    default:
        break;
    }
}

} // namespace

int TkrNameTable::Add(const QString &PName, const QString &LName, TkrConvertType ConvertType)
{
    const int index = Count();
    Insert(index, PName, LName, ConvertType);
    return index;
}

void TkrNameTable::Insert(int Index, const QString &PName, const QString &LName, TkrConvertType ConvertType)
{
    FRows.Insert(Index, TNameTableItem{XmlSafeText(LName), XmlSafeText(PName), ConvertType});
}

// The flag tells whether the name was converted: callers overwrite the other
// name only then (or when it is empty), so a row that merely could have
// matched must not set it.
QString TkrNameTable::LNameToPName(const QString &S, bool &changed) const
{
    QString result = S;
    for (const TNameTableItem &row : FRows.Rows())
        ApplyRow(result, row.FLName, row.FPName, row.FConvertType);
    changed = result != S;
    return result;
}

QString TkrNameTable::PNameToLName(const QString &S, bool &changed) const
{
    QString result = S;
    for (const TNameTableItem &row : FRows.Rows())
        ApplyRow(result, row.FPName, row.FLName, row.FConvertType);
    changed = result != S;
    return result;
}

void TkrNameTable::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"NAMETABLE"_s);
    const auto &rows = FRows.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TNameTableItem &row = rows[i];
        w.writeStartElement(u"NAMETABLE"_s + QString::number(i));
        w.writeAttribute(u"P-NAME"_s, row.FPName);
        w.writeAttribute(u"L-NAME"_s, row.FLName);
        XmlWriteInt(w, u"CONV-TYPE"_s, row.FConvertType);
        w.writeEndElement();
    }
    w.writeEndElement();
}

void TkrNameTable::LoadFromXML(const TkrXmlElement &RootNode)
{
    XmlForEachChild(RootNode, [this](const TkrXmlElement &e) {
        // a one-byte field: the low byte of what was stored
        Add(XmlReadStr(e, u"P-NAME"_s), XmlReadStr(e, u"L-NAME"_s),
            TkrConvertType(quint8(XmlReadInt64(e, u"CONV-TYPE"_s, 0))));
    });
}

void MergeNameTable(TkrNameTable &to, const TkrNameTable &from)
{
    auto key = [](const TkrNameTable &t, int i) -> QString {
        return t.GetPhysicalName(i) + u'\x1f' + t.GetLogicalName(i) + u'\x1f' +
               QString::number(int(t.GetConvertType(i)));
    };
    QSet<QString> have;
    have.reserve(to.Count());
    for (int i = 0; i < to.Count(); ++i)
        have.insert(key(to, i));
    for (int i = 0; i < from.Count(); ++i)
        if (!have.contains(key(from, i))) {
            have.insert(key(from, i));
            to.Add(from.GetPhysicalName(i), from.GetLogicalName(i), from.GetConvertType(i));
        }
}
