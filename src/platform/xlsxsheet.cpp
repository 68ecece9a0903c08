/*
 * Reads a worksheet part into rows of cells and writes it back, keeping what surrounds the rows as
 * text. Parse cuts the part at its sheetData element into Head, Rows and Tail, and Serialize joins
 * them again. Find, Ensure and Erase use binary search, so a row's cells must stay sorted by
 * column; changes go through Edit, which first copies a body that is shared. Shell and SetShell
 * hand the surroundings out and back as a DOM, with an empty sheetData marking the place of the
 * rows. The rest converts references such as "AB12" and rewrites formula text without touching
 * string literals.
 */
#include "platform/xlsxmodel.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>
#include <cctype>

#include "platform/xlsxscan.h"
#include "platform/xlsxvalues.h"

// "x:row" gives "row". The result is a view, so the string passed in has to outlive it.
QStringView krXlsxLocal(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Looks at direct children only. Names are compared without their prefix here because
// krXlsxParseDom leaves namespaces unprocessed and tagName still carries it.
QDomElement krXlsxChild(const QDomElement &parent, QStringView local)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (krXlsxLocal(e.tagName()) == local)
            return e;
    return QDomElement();
}

QList<QDomElement> krXlsxChildren(const QDomElement &parent, QStringView local)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (krXlsxLocal(e.tagName()) == local)
            out << e;
    return out;
}

QDomDocument krXlsxParseDom(const QByteArray &xml, const QString &partName)
{
    // Without namespace processing prefixes and declarations stay as they
    // were written, so a part written back reads as it did.
    QDomDocument doc;
    // Malformed XML ends in the same exception type that krXlsxUtf8 throws for bytes it cannot
    // decode, so callers have one kind to catch.
    if (!doc.setContent(krXlsxUtf8(xml, partName), false))
        throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が壊れています。").arg(partName));
    return doc;
}

namespace {

// A parser turns a bare CR into LF, and LF and tab in an attribute into spaces. Written as
// character references they survive: CR everywhere, LF and tab only in attributes.
void AppendEscaped(QString &out, const QString &text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#xd;"; break;
        case u'"':
            out += attribute ? QStringView(u"&quot;") : QStringView(u"\"");
            break;
        case u'\n':
            out += attribute ? QStringView(u"&#xa;") : QStringView(u"\n");
            break;
        case u'\t':
            out += attribute ? QStringView(u"&#x9;") : QStringView(u"\t");
            break;
        default:
            out += c;
        }
    }
}

// The DOM keeps attributes in a hash, so its own writer puts them in an
// order that changes with the hash seed and the edit history. Declarations
// come first, then the rest by name: a part is written the same way every
// time, whichever way it was edited or packed.
void AppendNode(QString &out, const QDomNode &node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        out += u'<';
        out += e.tagName();
        const QDomNamedNodeMap attrs = e.attributes();
        QList<QDomAttr> sorted;
        sorted.reserve(attrs.count());
        for (int i = 0; i < attrs.count(); ++i)
            sorted << attrs.item(i).toAttr();
        const auto declaration = [](const QString &name) {
            return name == u"xmlns" || name.startsWith(u"xmlns:");
        };
        // Two keys: a declaration goes before any other attribute, and within each group the names
        // decide. So xmlns:r comes before count, though "c" sorts before "x".
        std::sort(sorted.begin(), sorted.end(), [&](const QDomAttr &a, const QDomAttr &b) {
            const bool da = declaration(a.name()), db = declaration(b.name());
            return da != db ? da : a.name() < b.name();
        });
        for (const QDomAttr &a : sorted) {
            out += u' ';
            out += a.name();
            out += u"=\"";
            AppendEscaped(out, a.value(), true);
            out += u'"';
        }
        // SetShell relies on this short form: an empty sheetData has to come out exactly as
        // Placeholder spells it.
        if (!e.hasChildNodes()) {
            out += u"/>";
            return;
        }
        out += u'>';
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            AppendNode(out, child);
        out += u"</";
        out += e.tagName();
        out += u'>';
    } else if (node.isCDATASection()) {
        // This is asked before isText because a CDATA section counts as text too and would
        // otherwise be written escaped.
        out += u"<![CDATA[" + node.nodeValue() + u"]]>";
    } else if (node.isText()) {
        AppendEscaped(out, node.nodeValue(), false);
    } else if (node.isComment()) {
        out += u"<!--" + node.nodeValue() + u"-->";
    } else if (node.isProcessingInstruction()) {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        out += u"<?" + pi.target() + u' ' + pi.data() + u"?>";
    } else {
        // Other kinds of node, such as a document type, go through Qt's own writer; -1 keeps it
        // from adding line breaks or indentation.
        QTextStream stream(&out);
        node.save(stream, -1);
    }
}

} // namespace

// Writes the top-level nodes in their order.
QByteArray krXlsxDomBytes(const QDomDocument &doc)
{
    // The document is written in the encoding its declaration names: it
    // must name UTF-8, whatever the part was read in.
    QString out;
    bool declared = false;
    for (QDomNode node = doc.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        // The DOM holds the XML declaration as a processing instruction with the target "xml". It
        // is written here and not by AppendNode, so that its encoding can be changed.
        if (!pi.isNull() && pi.target() == u"xml") {
            out += u"<?xml " + krXlsxUtf8Declaration(pi.data()) + u"?>\n";
            declared = true;
            continue;
        }
        AppendNode(out, node);
    }
    if (!declared)
        out.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"));
    return out.toUtf8();
}

// Base 26 with digits 1 to 26 and no zero, hence the col - 1 in both steps. 28 gives remainder 1,
// "B", and leaves 1, which gives "A": "AB". 26 gives "Z" and leaves 0. Zero or less gives an empty
// name.
QString krXlsxColumnName(int col)
{
    QString name;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        name.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return name;
}

// The row comes first in the arguments but last in the text: (3, 28) gives "AB3".
QString krXlsxRef(int row, int col)
{
    return krXlsxColumnName(col) + QString::number(row);
}

// Reads letters and then digits, each with an optional '$' before it. For "$AB$12" the column is
// 1, then 1 * 26 + 2 = 28, and the row is 12. row and col are written only on success.
bool krXlsxParseRef(QStringView ref, int *row, int *col)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    qint64 c = 0;
    const qsizetype letters = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Checked at each letter, not after the loop, so a long run of letters stops early and
        // cannot overflow c. The row below is held the same way.
        if (c > TkrWorksheet::kMaxColumns)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    qint64 r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i].isDigit()) {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > TkrWorksheet::kMaxRows)
            return false;
        ++i;
    }
    // The whole text must be used up: "A1B", "A" and "A0" are refused.
    if (i == digits || i != ref.size() || r < 1)
        return false;
    *row = int(r);
    *col = int(c);
    return true;
}

// Corners may come in any order: "C5:A2" gives top 2, left 1, bottom 5, right 3. Whole columns
// such as "A:C" are refused, as each side needs a row.
bool krXlsxParseRange(QStringView ref, TkrCellRange *range)
{
    const qsizetype colon = ref.indexOf(u':');
    int r1, c1, r2, c2;
    if (colon < 0) {
        if (!krXlsxParseRef(ref, &r1, &c1))
            return false;
        *range = {r1, c1, r1, c1};
        return true;
    }
    // Both corners are parsed before range is touched, so a failure leaves it as it was.
    if (!krXlsxParseRef(ref.left(colon), &r1, &c1) || !krXlsxParseRef(ref.mid(colon + 1), &r2, &c2))
        return false;
    *range = {qMin(r1, r2), qMin(c1, c2), qMax(r1, r2), qMax(c1, c2)};
    return true;
}

// A single cell is written without a colon, the form krXlsxParseRange reads back to the same
// range.
QString krXlsxRangeRef(const TkrCellRange &range)
{
    const QString first = krXlsxRef(range.Top, range.Left);
    return range.Top == range.Bottom && range.Left == range.Right
               ? first
               : first + u':' + krXlsxRef(range.Bottom, range.Right);
}

namespace {

// Declared as not returning, so the checks in Parse can call it and go on as if the condition
// held.
[[noreturn]] void Broken(const QString &part)
{
    throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が壊れています。").arg(part));
}

// The text of an inline or shared string item: its runs joined, the
// phonetic runs left out.
QString StringItemText(QXmlStreamReader &r, bool *rich)
{
    // The reader must stand on the item's start tag, which is why depth starts at 1. An XML error
    // ends the loop through atEnd and the text read so far is returned; the error shows only on
    // the reader.
    QString text;
    int depth = 1;
    bool inPhonetic = false;
    while (depth > 0 && !r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = r.name();
            if (name == u"rPh")
                inPhonetic = true;
            else if (name == u"r" && rich)
                *rich = true;
            else if (name == u"t" && !inPhonetic) {
                text += r.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has consumed the end tag of this element, so its level is taken
                // off here.
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (r.name() == u"rPh")
                inPhonetic = false;
        }
    }
    return krXlsxDecodeText(text);
}

// A missing type means a number. Blank stands for a type that is not known, and Parse refuses the
// part on it.
TkrXlsxCell::Kind KindOf(QStringView t)
{
    if (t.isEmpty() || t == u"n")
        return TkrXlsxCell::Number;
    if (t == u"s")
        return TkrXlsxCell::Shared;
    if (t == u"inlineStr")
        return TkrXlsxCell::Inline;
    if (t == u"str")
        return TkrXlsxCell::Str;
    if (t == u"b")
        return TkrXlsxCell::Bool;
    if (t == u"e")
        return TkrXlsxCell::Error;
    if (t == u"d")
        return TkrXlsxCell::IsoDate;
    return TkrXlsxCell::Blank;
}

// Number and Blank give no attribute, which KindOf reads back as a number; Parse then makes a cell
// without a value Blank again.
const char *TypeAttr(TkrXlsxCell::Kind k)
{
    switch (k) {
    case TkrXlsxCell::Shared:
        return " t=\"s\"";
    case TkrXlsxCell::Inline:
        return " t=\"inlineStr\"";
    case TkrXlsxCell::Str:
        return " t=\"str\"";
    case TkrXlsxCell::Bool:
        return " t=\"b\"";
    case TkrXlsxCell::Error:
        return " t=\"e\"";
    case TkrXlsxCell::IsoDate:
        return " t=\"d\"";
    default:
        return "";
    }
}

} // namespace

QString krXlsxStringItem(QXmlStreamReader &r)
{
    return StringItemText(r, nullptr);
}

namespace {

// The text of a string item the scanner stands on (<is>): its runs joined,
// the phonetic runs left out.
bool ScanStringItem(TkrXlsxScanner &sc, QString *text, bool *rich)
{
    // Does with the scanner what StringItemText does with Qt's reader, but fails on a fault
    // instead of returning what it has. It is called right after the start tag of the item and
    // leaves the scanner behind its end tag.
    text->clear();
    const int depth = sc.Depth();
    int phonetic = 0;
    while (sc.Depth() >= depth) {
        const auto t = sc.Next();
        if (t == TkrXlsxScanner::Error || t == TkrXlsxScanner::Done)
            return false;
        if (t == TkrXlsxScanner::End) {
            if (sc.Name() == "rPh")
                --phonetic;
            continue;
        }
        if (t != TkrXlsxScanner::Start)
            continue;
        if (sc.Name() == "rPh") {
            ++phonetic;
        } else if (sc.Name() == "r") {
            *rich = true;
        } else if (sc.Name() == "t") {
            QString run;
            // The text of a phonetic run is read as well, to move past it, and then dropped.
            if (!sc.ElementText(&run))
                return false;
            if (phonetic == 0)
                *text += run;
        }
    }
    *text = krXlsxDecodeText(*text);
    return true;
}

// Whether the sheet without its rows is well formed, with the rows' place
// right below the root.
bool ShellIsSheet(const QString &shell)
{
    // The scanner checks only the rows, so this full parse is what finds faults before and after
    // them. Depth 2 means a direct child of the root.
    QXmlStreamReader r(shell);
    int depth = 0;
    bool rowsPlace = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && r.name() == u"sheetData")
                rowsPlace = true;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !r.hasError() && rowsPlace;
}

} // namespace

// Fills a new body and puts it in Body only once the whole part has passed, so a throw leaves the
// old rows in place. sharedCount is the number of shared strings that cells may point to.
void TkrXlsxSheetData::Parse(const QByteArray &part, const QString &partName, qsizetype sharedCount)
{
    // The rows are scanned as UTF-8; bytes that are none would read as
    // replacement characters, and a save would write those.
    const QByteArray bytes = krXlsxUtf8(part, partName);
    if (!bytes.isValidUtf8())
        Broken(partName);
    auto made = std::make_shared<TkrXlsxSheetBody>();
    TkrXlsxSheetBody &body = *made;
    HasFormulas = false;
    // The rows' element: the first sheetData tag, whatever its prefix.
    qsizetype dataStart = -1;
    // A plain byte search, as parsing up to the rows is not needed to find them. A hit counts when
    // a delimiter follows, so "sheetDataX" does not, and when only '<' or '<' and a prefix come
    // before it, so "</sheetData" does not. For "<x:sheetData>" lt steps back from ':' over the x
    // to '<'.
    for (qsizetype at = bytes.indexOf("sheetData"); at > 0 && dataStart < 0;
         at = bytes.indexOf("sheetData", at + 1)) {
        const qsizetype after = at + 9;
        if (after >= bytes.size() || !(bytes[after] == '/' || bytes[after] == '>' || bytes[after] == ' ' ||
                                       bytes[after] == '\t' || bytes[after] == '\n' || bytes[after] == '\r'))
            continue;
        qsizetype lt = at - 1;
        if (bytes[lt] == ':') // a prefix
            for (--lt; lt >= 0 && (std::isalnum(uchar(bytes[lt])) || bytes[lt] == '_' || bytes[lt] == '-' ||
                                   bytes[lt] == '.');)
                --lt;
        if (lt >= 0 && bytes[lt] == '<')
            dataStart = lt;
    }
    if (dataStart < 0) {
        // A sheet without rows: they would go before the end of the root.
        const QString text = QString::fromUtf8(bytes);
        // The last end tag is taken as the root's. "<worksheet></worksheet>" is cut into
        // "<worksheet>" and "</worksheet>"; a root closed in its own tag has no such place and is
        // refused.
        const qsizetype close = text.lastIndexOf(u"</");
        QXmlStreamReader r(text);
        while (!r.atEnd())
            r.readNext();
        if (close < 0 || r.hasError())
            Broken(partName);
        body.Head = text.left(close);
        body.Tail = text.mid(close);
        Body = std::move(made);
        return;
    }
    // The prefix keeps its colon, "x:" for "<x:sheetData>", so it can be put directly before a tag
    // name when writing.
    body.Prefix =
        QString::fromUtf8(bytes.mid(dataStart + 1, bytes.indexOf("sheetData", dataStart) - dataStart - 1));
    // The scanner starts at sheetData, so an End seen by the outer loop is the end of the rows.
    TkrXlsxScanner sc(bytes, dataStart);
    if (sc.Next() != TkrXlsxScanner::Start)
        Broken(partName);
    int lastRow = 0;
    std::vector<TkrXlsxCell> scratch;
    for (;;) {
        auto t = sc.Next();
        if (t == TkrXlsxScanner::End)
            break; // </sheetData>
        if (t == TkrXlsxScanner::Text)
            continue;
        if (t != TkrXlsxScanner::Start)
            Broken(partName);
        if (sc.Name() != "row") {
            if (!sc.SkipElement())
                Broken(partName);
            continue;
        }
        // A row without a number follows the one before it: after r="5" comes 6.
        int rowNo = lastRow + 1;
        if (sc.HasAttribute("r")) {
            bool ok = false;
            rowNo = sc.Attribute("r").toInt(&ok);
            if (!ok || rowNo < 1 || rowNo > TkrWorksheet::kMaxRows)
                Broken(partName);
        }
        lastRow = rowNo;
        // When a row number appears twice, both rows end up in this one entry; the cells are
        // merged below and the later attributes win.
        TkrXlsxRow &row = body.Rows[rowNo];
        // Serialize writes r from the row number. spans is left out because it states which
        // columns the row uses and would be wrong once cells are added or erased.
        row.Attrs = sc.OtherAttributes({"r", "spans"});
        int lastCol = 0;
        for (;;) {
            t = sc.Next();
            if (t == TkrXlsxScanner::End)
                break; // </row>
            if (t == TkrXlsxScanner::Text)
                continue;
            if (t != TkrXlsxScanner::Start)
                Broken(partName);
            if (sc.Name() != "c") {
                if (!sc.SkipElement())
                    Broken(partName);
                continue;
            }
            TkrXlsxCell cell;
            // A cell without a reference stands right of the one before it: after C1 comes column
            // 4.
            cell.Col = lastCol + 1;
            if (sc.HasAttribute("r")) {
                int cr, cc;
                // A cell must name the row it stands in; B7 inside row 6 makes the part broken.
                if (!krXlsxParseRef(sc.Attribute("r"), &cr, &cc) || cr != rowNo)
                    Broken(partName);
                cell.Col = cc;
            }
            // krXlsxParseRef has already limited a stated column; this catches one that was
            // counted.
            if (cell.Col > TkrWorksheet::kMaxColumns)
                Broken(partName);
            lastCol = cell.Col;
            cell.Style = sc.Attribute("s");
            cell.kind = KindOf(sc.Attribute("t"));
            if (cell.kind == TkrXlsxCell::Blank)
                Broken(partName);
            cell.Extra = sc.OtherAttributes({"r", "s", "t"});
            bool hasValue = false;
            for (;;) {
                t = sc.Next();
                if (t == TkrXlsxScanner::End)
                    break; // </c>
                if (t == TkrXlsxScanner::Text)
                    continue;
                if (t != TkrXlsxScanner::Start)
                    Broken(partName);
                // The start is taken now, before the next tokens move it. Together with TokenEnd
                // it cuts the element's own bytes out of the part.
                const qsizetype begin = sc.TokenStart();
                if (sc.Name() == "v") {
                    if (!sc.ElementText(&cell.Value))
                        Broken(partName);
                    hasValue = true;
                } else if (sc.Name() == "f") {
                    if (!sc.SkipElement())
                        Broken(partName);
                    // Formula holds the whole element with its tags, "<f>A1+1</f>" and not "A1+1",
                    // so attributes of the f tag come back on save.
                    cell.Formula = QString::fromUtf8(bytes.mid(begin, sc.TokenEnd() - begin));
                    HasFormulas = true;
                } else if (sc.Name() == "is") {
                    bool rich = false;
                    if (!ScanStringItem(sc, &cell.Value, &rich))
                        Broken(partName);
                    hasValue = true;
                    // The source is kept only when there are formatted runs, which Value cannot
                    // hold. Plain text is rebuilt from Value.
                    if (rich)
                        cell.RichIs = QString::fromUtf8(bytes.mid(begin, sc.TokenEnd() - begin));
                } else {
                    if (!sc.SkipElement())
                        Broken(partName);
                    // Children that are not known here are collected as they stand and written
                    // after the value.
                    cell.Kept += QString::fromUtf8(bytes.mid(begin, sc.TokenEnd() - begin));
                }
            }
            // A formula not yet calculated may have an empty value, or none
            // at all (also one that calculates a text).
            if (cell.kind != TkrXlsxCell::Str && cell.kind != TkrXlsxCell::Inline && cell.Value.isEmpty())
                cell.kind = TkrXlsxCell::Blank;
            // A text cell with an empty v stays a text of no characters. Only one with a formula
            // and no v at all counts as not calculated.
            if (cell.kind == TkrXlsxCell::Str && !hasValue && !cell.Formula.isEmpty())
                cell.kind = TkrXlsxCell::Blank;
            if (cell.kind == TkrXlsxCell::Inline && !hasValue)
                cell.kind = TkrXlsxCell::Blank;
            if (cell.kind == TkrXlsxCell::Shared) {
                bool ok = false;
                const qsizetype index = cell.Value.toLongLong(&ok);
                // Valid indexes run from 0 to sharedCount - 1. An empty value does not get here,
                // as such a cell has become Blank above.
                if (!ok || index < 0 || index >= sharedCount)
                    throw EkrWorkbookError(
                        QStringLiteral(
                            "ブックの部品 %1 が共有文字列 %2 を指していますが、共有文字列がありません。")
                            .arg(partName, cell.Value));
            } else if (cell.kind == TkrXlsxCell::Number) {
                bool ok = false;
                // Value keeps the text beside the number. Serialize writes that text, so a number
                // nobody changed keeps its digits.
                cell.Num = cell.Value.toDouble(&ok);
                if (!ok)
                    Broken(partName);
            }
            scratch.push_back(std::move(cell));
        }
        // One allocation of the row's size: growing each row's cells one by
        // one costs more than reading them.
        const bool ordered =
            std::is_sorted(scratch.begin(), scratch.end(),
                           [](const TkrXlsxCell &a, const TkrXlsxCell &b) { return a.Col <= b.Col; });
        // The comparison with <= makes equal neighbours count as unordered: columns 1, 2, 3 take
        // the quick path, while 1, 2, 2 take the other one, which resolves duplicates.
        if (row.Cells.empty() && ordered) {
            row.Cells.reserve(scratch.size());
            std::move(scratch.begin(), scratch.end(), std::back_inserter(row.Cells));
        } else {
            // Each cell is put at its sorted place, and a later cell replaces an earlier one in
            // the same column. Columns 3, 1, 3 end as 1, 3 with the second cell 3.
            for (TkrXlsxCell &cell : scratch) {
                auto it = std::lower_bound(row.Cells.begin(), row.Cells.end(), cell.Col,
                                           [](const TkrXlsxCell &c, int col) { return c.Col < col; });
                if (it != row.Cells.end() && it->Col == cell.Col)
                    *it = std::move(cell);
                else
                    row.Cells.insert(it, std::move(cell));
            }
        }
        // The vector keeps its memory, so the next row's cells are gathered without new
        // allocations up to that size.
        scratch.clear();
    }
    // Done does not move the position, so TokenEnd below still points right behind the rows' end
    // tag.
    if (sc.Next() != TkrXlsxScanner::Done)
        Broken(partName);
    body.Head = QString::fromUtf8(bytes.left(dataStart));
    body.Tail = QString::fromUtf8(bytes.mid(sc.TokenEnd()));
    // The rows have been checked already, so an empty element in their place is enough to check
    // the rest.
    if (!ShellIsSheet(body.Head + u'<' + body.Prefix + QStringLiteral("sheetData/>") + body.Tail))
        Broken(partName);
    Body = std::move(made);
}

// Tags made here carry the prefix of sheetData, so they stay in its namespace; Formula, RichIs and
// Kept bring their own tags. Within a cell the order is formula, value, then whatever was kept.
QByteArray TkrXlsxSheetData::Serialize() const
{
    const TkrXlsxSheetBody &b = View();
    QByteArray out = b.Head.toUtf8();
    const QByteArray p = b.Prefix.toUtf8();
    // Without rows this writes the same empty element that Shell uses as its placeholder.
    if (b.Rows.empty()) {
        out += "<" + p + "sheetData/>";
        out += b.Tail.toUtf8();
        return out;
    }
    out += "<" + p + "sheetData>";
    for (const auto &[rowNo, row] : b.Rows) {
        out += "<" + p + "row r=\"" + QByteArray::number(rowNo) + '"';
        out += row.Attrs.toUtf8();
        if (row.Cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        const QByteArray rowText = QByteArray::number(rowNo);
        for (const TkrXlsxCell &c : row.Cells) {
            // A column name holds only A to Z, so Latin-1 loses nothing.
            out += "<" + p + "c r=\"" + krXlsxColumnName(c.Col).toLatin1() + rowText + '"';
            if (!c.Style.isEmpty()) {
                out += " s=\"";
                krXlsxAppendEscaped(out, c.Style);
                out += '"';
            }
            const bool blank = c.kind == TkrXlsxCell::Blank;
            if (!blank)
                out += TypeAttr(c.kind);
            // Goes in unescaped: OtherAttributes left the entities as they were and put a space
            // before each name.
            out += c.Extra.toUtf8();
            // Style and attributes alone fit in a self-closing tag. A Blank cell with a formula
            // goes on, but gets no type and no v.
            if (blank && c.Formula.isEmpty() && c.Kept.isEmpty() && c.RichIs.isEmpty()) {
                out += "/>";
                continue;
            }
            out += '>';
            out += c.Formula.toUtf8();
            if (c.kind == TkrXlsxCell::Inline) {
                if (!c.RichIs.isEmpty()) {
                    out += c.RichIs.toUtf8();
                } else {
                    // xml:space keeps readers from dropping spaces at the ends of the text.
                    out += "<" + p + "is><" + p + "t xml:space=\"preserve\">";
                    krXlsxAppendEscaped(out, krXlsxEncodeText(c.Value));
                    out += "</" + p + "t></" + p + "is>";
                }
                out += c.Kept.toUtf8();
            } else {
                if (!blank) {
                    out += "<" + p + "v>";
                    // Only text goes through krXlsxEncodeText, the counterpart of the decoding of
                    // strings; numbers, indexes and the like are written as Value holds them.
                    krXlsxAppendEscaped(out,
                                        c.kind == TkrXlsxCell::Str ? krXlsxEncodeText(c.Value) : c.Value);
                    out += "</" + p + "v>";
                }
                out += c.Kept.toUtf8();
            }
            out += "</" + p + "c>";
        }
        out += "</" + p + "row>";
    }
    out += "</" + p + "sheetData>";
    out += b.Tail.toUtf8();
    return out;
}

// Copy on write: a body that someone else holds too is copied before the caller gets a reference
// to change, so the other holder keeps its rows. Body must be set. Ask again for each change
// instead of keeping the reference.
TkrXlsxSheetBody &TkrXlsxSheetData::Edit()
{
    if (Body.use_count() > 1)
        Body = std::make_shared<TkrXlsxSheetBody>(*Body);
    return *Body;
}

// The pointer leads into the row's cells, so it holds only until cells are added to or taken from
// that row, or the body is replaced.
const TkrXlsxCell *TkrXlsxSheetData::Find(int row, int col) const
{
    const auto &rows = View().Rows;
    const auto rit = rows.find(row);
    if (rit == rows.end())
        return nullptr;
    const auto &cells = rit->second.Cells;
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const TkrXlsxCell &c, int x) { return c.Col < x; });
    return it != cells.end() && it->Col == col ? &*it : nullptr;
}

// Adds the row and the cell when they are missing; a new cell has only its column set. Row and
// column are not checked, so the caller passes valid ones. The next insertion into the same row
// may invalidate the reference.
TkrXlsxCell &TkrXlsxSheetData::Ensure(int row, int col)
{
    auto &cells = Edit().Rows[row].Cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const TkrXlsxCell &c, int x) { return c.Col < x; });
    if (it != cells.end() && it->Col == col)
        return *it;
    TkrXlsxCell cell;
    cell.Col = col;
    // The lower bound is the first cell with a larger column, so inserting before it keeps the
    // order that the searches need.
    return *cells.insert(it, std::move(cell));
}

void TkrXlsxSheetData::Erase(int row, int col)
{
    auto &rows = Edit().Rows;
    const auto rit = rows.find(row);
    if (rit == rows.end())
        return;
    auto &cells = rit->second.Cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const TkrXlsxCell &c, int x) { return c.Col < x; });
    if (it != cells.end() && it->Col == col)
        cells.erase(it);
    // A row left without cells goes too, unless it has attributes, such as a height, that would be
    // lost with it.
    if (cells.empty() && rit->second.Attrs.isEmpty())
        rows.erase(rit);
}

namespace {

// SetShell looks for this exact text, so it must match what AppendNode writes for an empty
// element: no space before the slash.
QString Placeholder(const QString &prefix)
{
    return u'<' + prefix + QStringLiteral("sheetData/>");
}

} // namespace

// The document is parsed anew on each call and has no tie to the body; changes to it count only
// after SetShell.
QDomDocument TkrXlsxSheetData::Shell() const
{
    const TkrXlsxSheetBody &b = View();
    return krXlsxParseDom((b.Head + Placeholder(b.Prefix) + b.Tail).toUtf8(), Part);
}

void TkrXlsxSheetData::SetShell(const QDomDocument &shell)
{
    const QString text = QString::fromUtf8(krXlsxDomBytes(shell));
    const QString mark = Placeholder(View().Prefix);
    const qsizetype at = text.indexOf(mark);
    // The mark is missing when the rows' element was removed, given content or attributes, or
    // renamed with another prefix. The throw comes before Edit, so the sheet is unchanged then.
    if (at < 0)
        throw EkrError(QStringLiteral("internal: sheet rows lost in %1").arg(Part));
    TkrXlsxSheetBody &b = Edit();
    b.Head = text.left(at);
    b.Tail = text.mid(at + mark.size());
    b.Merged.reset();
    b.Widths.reset();
    Dirty = true;
}

// Rows without cells do not count. With cells in B2 to D2 and in A5 the result is top 2, left 1,
// bottom 5, right 4. The first row sets Top and the last one Bottom, which needs Rows to run in
// ascending order; the ends of each row suffice because cells are sorted. A sheet without cells
// gives a default range.
TkrCellRange TkrXlsxSheetData::UsedRange() const
{
    TkrCellRange used;
    bool any = false;
    for (const auto &[r, row] : View().Rows) {
        if (row.Cells.empty())
            continue;
        if (!any) {
            used = {r, row.Cells.front().Col, r, row.Cells.back().Col};
            any = true;
        }
        used.Bottom = r;
        used.Left = qMin(used.Left, row.Cells.front().Col);
        used.Right = qMax(used.Right, row.Cells.back().Col);
    }
    return used;
}

// Formulas ------------------------------------------------------------------

namespace {

// Characters above 127 count whatever they are. '$', '!' and the apostrophe do not; the callers
// treat those themselves.
bool NameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c.unicode() > 127;
}

// Calls f(start, length) for each stretch outside string literals; f returns
// the replacement of the stretch.
template <typename F> QString OutsideStrings(const QString &formula, F f)
{
    // A1&"x""y"&B1 calls f with A1& and &B1 and copies the literal between them. A stretch may be
    // empty, as when a formula starts with a quote. A literal that is not closed runs to the end
    // and is copied as it is.
    QString out;
    qsizetype i = 0;
    const qsizetype n = formula.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && formula[j] != u'"')
            ++j;
        out += f(QStringView(formula).mid(i, j - i));
        if (j >= n)
            break;
        qsizetype k = j + 1; // the literal, "" standing for one quote
        while (k < n) {
            if (formula[k] == u'"') {
                if (k + 1 < n && formula[k + 1] == u'"') {
                    k += 2;
                    continue;
                }
                ++k;
                break;
            }
            ++k;
        }
        out += QStringView(formula).mid(j, k - j);
        i = k;
    }
    return out;
}

} // namespace

// Moves relative references as a copied formula needs it: "$A1+B$2" by one row and one column
// gives "$A2+C$2". Both ends of a range are moved on their own, since the colon is just copied.
QString krXlsxShiftFormula(const QString &formula, int rows, int cols)
{
    return OutsideStrings(formula, [&](QStringView s) {
        QString out;
        qsizetype i = 0;
        const qsizetype n = s.size();
        while (i < n) {
            const QChar c = s[i];
            if (c == u'\'') { // a quoted sheet name stays as it is
                qsizetype k = i + 1;
                // A doubled apostrophe belongs to the name and is stepped over as a pair, so
                // 'It''s' ends at its last one.
                while (k < n && !(s[k] == u'\'' && (k + 1 >= n || s[k + 1] != u'\'')))
                    k += s[k] == u'\'' ? 2 : 1;
                out += s.mid(i, k + 1 - i);
                i = k + 1;
                continue;
            }
            // A word can start only where no name character comes before it. Otherwise the E5 in
            // the number 1E5 would be read as a cell.
            if (!(c == u'$' || c.isLetter()) || (i > 0 && NameChar(s[i - 1]))) {
                out += c;
                ++i;
                continue;
            }
            // A word: a reference when it is $?LETTERS$?DIGITS and not a
            // function name or a sheet name.
            qsizetype k = i;
            while (k < n && (NameChar(s[k]) || s[k] == u'$'))
                ++k;
            const QStringView word = s.mid(i, k - i);
            int r, cc;
            // LOG10( and Q1! have the form of a reference; the character behind the word shows
            // that they are a function and a sheet.
            const bool isRef = (k >= n || (s[k] != u'(' && s[k] != u'!')) && krXlsxParseRef(word, &r, &cc);
            if (!isRef) {
                out += word;
                i = k;
                continue;
            }
            const bool absCol = word.startsWith(u'$');
            // The first character is left out because a '$' there belongs to the column; one
            // further on belongs to the row. "$A1" has only the first, "A$1" only the second.
            const bool absRow = word.mid(1).contains(u'$');
            const int nr = absRow ? r : r + rows;
            const int nc = absCol ? cc : cc + cols;
            // A reference pushed off the sheet has no cell to name: A1 moved up by one row would
            // be row 0.
            if (nr < 1 || nr > TkrWorksheet::kMaxRows || nc < 1 || nc > TkrWorksheet::kMaxColumns) {
                out += QStringLiteral("#REF!");
            } else {
                out += (absCol ? QStringLiteral("$") : QString()) + krXlsxColumnName(nc) +
                       (absRow ? QStringLiteral("$") : QString()) + QString::number(nr);
            }
            i = k;
        }
        return out;
    });
}

namespace {

// Calls replace(name) for each sheet reference ("Name!" or "'Name'!") outside
// string literals; a non-null result stands instead of the name.
template <typename F> QString MapSheetRefs(const QString &formula, F replace)
{
    // replace receives the name as the user sees it, without quotes and with doubled apostrophes
    // made single: 'It''s'! gives It's. A null result means keep, which differs from an empty one.
    return OutsideStrings(formula, [&](QStringView s) {
        QString out;
        qsizetype i = 0;
        const qsizetype n = s.size();
        while (i < n) {
            if (s[i] == u'\'') {
                QString name;
                qsizetype k = i + 1;
                while (k < n) {
                    if (s[k] == u'\'') {
                        if (k + 1 < n && s[k + 1] == u'\'') {
                            name += u'\'';
                            k += 2;
                            continue;
                        }
                        break;
                    }
                    name += s[k++];
                }
                // A quoted text counts as a sheet name only when '!' comes right after it. That
                // '!' is not consumed here; the next round copies it.
                const QString by = k + 1 < n && s[k + 1] == u'!' ? replace(name) : QString();
                if (!by.isNull())
                    out += by;
                else
                    out += s.mid(i, qMin(k + 1, n) - i);
                i = k + 1;
                continue;
            }
            // Takes a whole word at once, so a sheet named Data is not found inside MyData!.
            if (NameChar(s[i]) && (i == 0 || !NameChar(s[i - 1]))) {
                qsizetype k = i;
                while (k < n && NameChar(s[k]))
                    ++k;
                const QStringView word = s.mid(i, k - i);
                const QString by = k < n && s[k] == u'!' ? replace(word.toString()) : QString();
                if (!by.isNull())
                    out += by;
                else
                    out += word;
                i = k;
                continue;
            }
            out += s[i++];
        }
        return out;
    });
}

} // namespace

QString krXlsxRenameSheetRefs(const QString &formula, const QString &oldName, const QString &newName)
{
    if (!formula.contains(oldName, Qt::CaseInsensitive))
        return formula;
    // The new name is put in quotes whether it needs them or not, which is valid for a plain name
    // too: Bob's becomes 'Bob''s'.
    QString quotedNew = newName;
    quotedNew.replace(u'\'', QStringLiteral("''"));
    quotedNew = u'\'' + quotedNew + u'\'';
    return MapSheetRefs(formula, [&](const QString &name) {
        // Sheet names are equal regardless of case. Null for the others leaves them as they were
        // written, quotes included.
        return name.compare(oldName, Qt::CaseInsensitive) == 0 ? quotedNew : QString();
    });
}

// Gives each sheet once, in the order of first use. The names are case-folded, so a caller must
// fold its own name before comparing.
QStringList krXlsxSheetRefs(const QString &formula)
{
    QStringList refs;
    if (!formula.contains(u'!'))
        return refs;
    // MapSheetRefs serves only as a walk over the names here; its rewritten formula is dropped.
    MapSheetRefs(formula, [&](const QString &name) {
        const QString key = name.toCaseFolded();
        if (!refs.contains(key))
            refs << key;
        return QString();
    });
    return refs;
}
