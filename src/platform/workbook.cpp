/*
 * Loads an xlsx package into sheets, names, styles and relationships, lets cells and layout be
 * edited, and writes changed parts back before saving. Load builds the lookup tables, worksheet
 * methods reach their parsed content through Use, and Commit turns the dirty flags into package
 * parts ahead of the write. Use may pack the sheets used longest ago, so a reference into one
 * sheet's body must not be held across a Use of another. Cells are changed through Edit(), because
 * copies may share a body, while views, columns and breaks go through the document from Shell()
 * and back through SetShell().
 */
#include "platform/workbook.h"

#include <QRegularExpression>
#include <QSizeF>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "platform/xlsxmodel.h"
#include "platform/xlsxvalues.h"

namespace {

// Joined with "/worksheet", "/styles" or "/officeDocument" when a relationship is written, and
// declared as a namespace by AddSheet. Reading does not compare against it: RelIs looks at the
// last segment alone.
const QString kRelBase =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// Given to new sheets, and to a copied sheet when no content type is found for its source.
const QString kWorksheetType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
// DuplicatePart compares against this to find the parts whose id and names must be changed in the
// copy.
const QString kTableType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml");
const QString kStylesType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
// The padding a column width holds beyond its characters (standard font).
constexpr double kWidthPadding = 0.7109375;

// Compares the last path segment of the relationship type, so types under a different base address
// match too. The slash belongs to the comparison: without it a longer word that merely ends in
// kind would match.
bool RelIs(const TkrXlsxRel &rel, QStringView kind)
{
    return rel.Type.endsWith(u'/' + kind.toString());
}

// The kinds of part a workbook's sheet entry may name.
bool IsSheetRel(const TkrXlsxRel &rel)
{
    return RelIs(rel, u"worksheet") || RelIs(rel, u"chartsheet") || RelIs(rel, u"dialogsheet") ||
           RelIs(rel, u"xlMacrosheet") || RelIs(rel, u"xlIntlMacrosheet");
}

// Finds an attribute by its name without the prefix, since a file may bind the relationships
// namespace to something other than "r". The result is a null string when there is none, and
// qualified is then left alone, so callers preset it with a default such as "r:id".
QString AttrByLocal(const QDomElement &e, QStringView local, QString *qualified = nullptr)
{
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        // Namespace declarations are passed over, because "xmlns:id" has the local name "id" as
        // well.
        if (krXlsxLocal(a.name()) == local && !a.name().startsWith(QStringLiteral("xmlns"))) {
            if (qualified)
                *qualified = a.name();
            return a.value();
        }
    }
    return QString();
}

// Without a slash lastIndexOf gives -1, the start becomes 0 and the whole name comes back.
QString FileName(const QString &part)
{
    return part.mid(part.lastIndexOf(u'/') + 1);
}

// Rows and columns count from 1. Public methods call this before they touch the cell table, so a
// bad position throws before anything has changed.
void CheckCell(int row, int col)
{
    if (row < 1 || col < 1 || row > TkrWorksheet::kMaxRows || col > TkrWorksheet::kMaxColumns)
        throw EkrError(QStringLiteral("セルの位置が正しくありません (行 %1, 列 %2)。").arg(row).arg(col));
}

// Both corners must lie in the sheet and be in order: a range from row 5 to row 3 is refused
// rather than turned round.
void CheckRange(const TkrCellRange &r)
{
    CheckCell(r.Top, r.Left);
    CheckCell(r.Bottom, r.Right);
    if (r.Bottom < r.Top || r.Right < r.Left)
        throw EkrError(QStringLiteral("セル範囲が正しくありません。"));
}

// A formula's <f> element parts.
struct FormulaInfo
{
    // The formula with its XML escapes resolved, so it must be escaped again when written back.
    QString text;
    QString type; // "shared", "array", ... or empty
    // The number that ties the cells of one shared formula together; DropFormula compares it.
    QString si;
    // True when the element has a "ref", which marks the cell that holds a shared formula's text
    // for the others.
    bool master = false;
};

// Parses the stored f element of one cell. An element without text, as the followers of a shared
// formula have, gives an empty text but still its type and si; an empty string gives an empty
// result.
FormulaInfo ReadFormula(const QString &raw)
{
    FormulaInfo info;
    QXmlStreamReader r(raw);
    // The fragment may have a prefix whose declaration sits on the sheet's root, out of sight
    // here. With namespace processing on, the reader would reject it.
    r.setNamespaceProcessing(false);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            info.type = r.attributes().value(QLatin1String("t")).toString();
            info.si = r.attributes().value(QLatin1String("si")).toString();
            info.master = r.attributes().hasAttribute(QLatin1String("ref"));
            // Read after the attributes, because this moves the reader on to the end tag, where
            // they are no longer available.
            info.text = r.readElementText();
            break;
        }
    }
    return info;
}

// Builds an f element without attributes, so it suits plain formulas and would lose the grouping
// of a shared or array one. The prefix carries its own colon: "x:" gives x:f, an empty prefix
// gives f.
QString FormulaElement(const QString &prefix, const QString &text)
{
    QByteArray out = "<" + prefix.toUtf8() + "f>";
    krXlsxAppendEscaped(out, text);
    out += "</" + prefix.toUtf8() + "f>";
    return QString::fromUtf8(out);
}

// The names of the sheets the formulas of a body refer to, case-folded,
// each once.
QStringList FormulaRefsOf(const TkrXlsxSheetBody &body)
{
    QStringList refs;
    QSet<QString> seen;
    for (const auto &[r, row] : body.Rows)
        for (const TkrXlsxCell &c : row.Cells) {
            // A reference has a "!", which the part may write as a character reference.
            if (c.Formula.isEmpty() || (!c.Formula.contains(u'!') && !c.Formula.contains(u"&#")))
                continue;
            // The text is parsed first, so that an escaped quote or "!" in the XML is seen as the
            // character it stands for.
            for (const QString &key : krXlsxSheetRefs(ReadFormula(c.Formula).text))
                if (!seen.contains(key)) {
                    seen.insert(key);
                    refs << key;
                }
        }
    return refs;
}

// Accepts both quote styles, spaces around the equals sign, and "1" or "true", as XML allows all
// of these. The static keeps the compiled pattern for later calls.
const QRegularExpression &TabSelectedPattern()
{
    static const QRegularExpression selected(QStringLiteral("tabSelected\\s*=\\s*[\"'](1|true)[\"']"));
    return selected;
}

// A packed sheet has no text to search, so the flag saved by Pack answers for it. For an open
// sheet a search of the head avoids building a document.
bool SelectsTab(const TkrXlsxSheetData &s)
{
    return s.Packed() ? s.Selected : s.View().Head.contains(TabSelectedPattern());
}

// Selects the sheet's tab or not; a sheet without a view stays as it is.
void SelectTab(TkrXlsxSheetData &s, bool want)
{
    QDomDocument shell = s.Shell();
    QDomElement sv = krXlsxChild(krXlsxChild(shell.documentElement(), u"sheetViews"), u"sheetView");
    if (sv.isNull())
        return;
    if (want)
        sv.setAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    else
        sv.removeAttribute(QStringLiteral("tabSelected"));
    s.SetShell(shell);
}

// The used range in the sheet's dimension, which readers may trust to find
// the rows.
void UpdateDimension(TkrXlsxSheetData &s)
{
    // Group 1 holds the element's prefix with its colon, or nothing. A sheet without a self-closed
    // dimension element is left without one.
    static const QRegularExpression dimension(QStringLiteral("<([A-Za-z_][\\w.-]*:)?dimension\\b[^>]*/>"));
    const auto m = dimension.match(s.View().Head);
    if (!m.hasMatch())
        return;
    // With the prefix "x:" and cells used from A1 to C9, this gives an x:dimension element whose
    // ref is "A1:C9".
    const QString made = u'<' + m.captured(1) + QStringLiteral("dimension ref=\"") +
                         krXlsxRangeRef(s.UsedRange()) + QStringLiteral("\"/>");
    // A copy left as its form keeps sharing the form's body.
    if (m.capturedView() != made) {
        // The offsets of the match still fit after Edit(), since the head's text is unchanged
        // until the replace on the next line.
        TkrXlsxSheetBody &body = s.Edit();
        body.Head.replace(m.capturedStart(), m.capturedLength(), made);
        // The widths were worked out from the sheet's text, so the cached result goes when that
        // text is changed by hand.
        body.Widths.reset();
    }
}

// The smallest style part the code can work with, used by Add and by DateStyle when a workbook has
// none. It must hold at least one xf in cellXfs: DateStyle clones its date format from an existing
// one.
const char kNewStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"游ゴシック\"/><family "
    "val=\"3\"/>"
    "<charset val=\"128\"/><scheme val=\"minor\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
    "patternType=\"gray125\"/>"
    "</fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\">"
    "<alignment vertical=\"center\"/></xf></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\">"
    "<alignment vertical=\"center\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"標準\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The text of an empty sheet. It has a sheetView, which SelectTab needs to mark the tab, and no
// dimension element, so UpdateDimension leaves it as it is.
const char kNewSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"18.75\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

} // namespace

// Book ---------------------------------------------------------------------

void TkrXlsxBookData::Load(TkrWorkbook *book)
{
    // The order of the steps matters. Relationships are read before the sheets, whose entries name
    // their parts by relationship id; shared strings are read before the sheets are parsed, as
    // Parse takes their count; defined names come last, because they refer to sheets by position.
    const QByteArray typesXml = Package.Data(QStringLiteral("[Content_Types].xml"));
    if (typesXml.isNull())
        throw EkrWorkbookError(QStringLiteral("ブックの部品 [Content_Types].xml がありません。"));
    Types = krXlsxParseDom(typesXml, QStringLiteral("[Content_Types].xml"));
    // Keyed by the part's name in lower case without the leading slash: "/xl/Workbook.xml" is
    // found as "xl/workbook.xml". The stored elements are handles into Types, so changing one
    // changes the document.
    for (const QDomElement &o : krXlsxChildren(Types.documentElement(), u"Override"))
        Overrides.insert(o.attribute(QStringLiteral("PartName")).mid(1).toLower(), o);
    const QString rootRels = QStringLiteral("_rels/.rels");
    const QList<TkrXlsxRel> rels = krXlsxParseRels(Package.Data(rootRels), rootRels);
    for (const TkrXlsxRel &rel : rels)
        if (!rel.External && RelIs(rel, u"officeDocument"))
            BookPart = krXlsxResolveTarget(QString(), rel.Target);
    if (BookPart.isEmpty() || !Package.Contains(BookPart))
        throw EkrWorkbookError(QStringLiteral("ブックの本体がありません。"));
    Book = krXlsxParseDom(Package.Data(BookPart), BookPart);
    const QString bookRelsPart = krXlsxRelsPartOf(BookPart);
    BookRels = krXlsxParseRels(Package.Data(bookRelsPart), bookRelsPart);
    QHash<QString, QString> relTargets;
    QSet<QString> sheetRels;       // relationships of a sheet kind
    QSet<QString> otherBookParts;  // lower-case targets of the workbook's other relationships
    for (const TkrXlsxRel &rel : BookRels) {
        // Keeps NewRelId clear of ids in use: after "rId7" the next number is at least 8. An id
        // with no number after "rId" reads as 0 and changes nothing. This runs before the test for
        // external targets, whose ids count too.
        if (rel.Id.startsWith(u"rId"))
            NextRelNumber = qMax(NextRelNumber, rel.Id.mid(3).toInt() + 1);
        if (rel.External)
            continue;
        // Targets are relative to the workbook part, so they are resolved before they serve as
        // part names in the lookups below.
        const QString target = krXlsxResolveTarget(BookPart, rel.Target);
        relTargets.insert(rel.Id, target);
        if (IsSheetRel(rel))
            sheetRels.insert(rel.Id);
        else
            otherBookParts.insert(target.toLower());
        // Sheets go in here as well as strings and styles. DuplicateRels shares whatever this set
        // holds, so copying a sheet does not copy parts that belong to the workbook.
        BookLevelParts.insert(target.toLower());
        if (RelIs(rel, u"sharedStrings")) {
            const QByteArray sst = Package.Data(target);
            if (sst.isNull())
                throw EkrWorkbookError(QStringLiteral("共有文字列の部品 %1 がありません。").arg(target));
            QXmlStreamReader r(krXlsxUtf8(sst, target));
            // The order of the items is their meaning: a cell of kind Shared stores a position in
            // this list. A parse error also ends the loop, which is why hasError is asked
            // afterwards.
            while (!r.atEnd())
                if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"si")
                    Shared << krXlsxStringItem(r);
            if (r.hasError())
                throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が壊れています。").arg(target));
        } else if (RelIs(rel, u"styles")) {
            // The part is only noted here; LoadStyles parses it once the loop over the
            // relationships is done.
            StylesPart = target;
        }
    }
    const QDomElement root = Book.documentElement();
    // Decides the day from which date serials count, in both directions: Value and Text read with
    // it, SetValue writes with it.
    Date1904 = AttrByLocal(krXlsxChild(root, u"workbookPr"), u"date1904") == u"1" ||
               AttrByLocal(krXlsxChild(root, u"workbookPr"), u"date1904") == u"true";
    LoadStyles();
    const QDomElement view = krXlsxChild(krXlsxChild(root, u"bookViews"), u"workbookView");
    const int activeTab = AttrByLocal(view, u"activeTab").toInt();
    const QList<QDomElement> entries = krXlsxChildren(krXlsxChild(root, u"sheets"), u"sheet");
    if (entries.isEmpty())
        throw EkrWorkbookError(QStringLiteral("ブックにシートがありません。"));
    QSet<QString> sheetParts; // lower-case
    for (const QDomElement &e : entries) {
        // Held by the pointer until it is moved into Sheets at the end of the pass, so a damaged
        // sheet that throws on the way is freed.
        std::unique_ptr<TkrWorksheet> sheet(new TkrWorksheet(book));
        TkrXlsxSheetData &s = *sheet->d;
        // A handle to the entry inside Book. Attributes this code does not know stay on it, and
        // Commit puts the same element back into the list.
        s.Entry = e;
        s.Name = e.attribute(QStringLiteral("name"));
        s.SheetId = e.attribute(QStringLiteral("sheetId"));
        s.RelId = AttrByLocal(e, u"id");
        const QString state = e.attribute(QStringLiteral("state"));
        s.Hidden = state == u"hidden" || state == u"veryHidden";
        // An unknown relationship id gives an empty part name, which the next test refuses.
        s.Part = relTargets.value(s.RelId);
        if (s.Part.isEmpty() || !Package.Contains(s.Part))
            throw EkrWorkbookError(QStringLiteral("シート %1 の部品がありません。").arg(s.Name));
        // A sheet whose part is the workbook's own, or another sheet's,
        // would have its edits overwritten on save without a word.
        const QString key = s.Part.toLower();
        if (!sheetRels.contains(s.RelId) || key == BookPart.toLower() || key == u"[content_types].xml" ||
            key.endsWith(u".rels") || otherBookParts.contains(key) || sheetParts.contains(key))
            throw EkrWorkbookError(
                QStringLiteral("シート %1 の部品 %2 はシートの部品ではありません。").arg(s.Name, s.Part));
        sheetParts.insert(key);
        // Not kept in the package: the part stays in the file's bytes.
        s.Parse(Package.Peek(s.Part), s.Part, Shared.size());
        // Remembers the highest sheet id, so that AddSheet and Copy can take the next one without
        // a search.
        MaxSheetId = qMax(MaxSheetId, s.SheetId.toInt());
        if (ByName.contains(NameKey(s.Name)))
            throw EkrWorkbookError(QStringLiteral("シート名 %1 が二つあります。").arg(s.Name));
        ByName.insert(NameKey(s.Name), sheet.get());
        // Files the sheet under the names its formulas use, so that SetName can go straight to the
        // sheets concerned instead of opening all of them.
        if (s.HasFormulas)
            SetFormulaRefs(sheet.get(), FormulaRefsOf(s.View()));
        Sheets.push_back(std::move(sheet));
    }
    // An active tab beyond the end is pulled back, so a stored 9 in a book of three sheets becomes
    // 2. ActiveSheet relies on the index being valid.
    Active = qBound(0, activeTab, int(Sheets.size()) - 1);
    for (const QDomElement &n : krXlsxChildren(krXlsxChild(root, u"definedNames"), u"definedName")) {
        // A sheet number out of range stays as stored, for the workbook.
        bool local = false;
        // Without the attribute toInt fails and local stays false, which makes the name one of the
        // whole workbook.
        const int id = n.attribute(QStringLiteral("localSheetId")).toInt(&local);
        AddName(n, local && id >= 0 && size_t(id) < Sheets.size() ? Sheets[size_t(id)].get() : nullptr, n.text());
    }
}

void TkrXlsxBookData::LoadStyles()
{
    // Emptied first because DateStyle calls this again after it has added a style part. Both lists
    // get one entry per xf of cellXfs, in order, and a cell's Style is an index into them.
    XfDateFormat.clear();
    XfLook.clear();
    if (StylesPart.isEmpty() || !Package.Contains(StylesPart))
        return;
    Styles = krXlsxParseDom(Package.Data(StylesPart), StylesPart);
    const QDomElement root = Styles.documentElement();
    std::vector<double> fontSizes;
    for (const QDomElement &f : krXlsxChildren(krXlsxChild(root, u"fonts"), u"font")) {
        const QDomElement sz = krXlsxChild(f, u"sz");
        // A font without a size, or with one that is zero or unreadable, counts as 11 points.
        const double size = sz.isNull() ? 11 : sz.attribute(QStringLiteral("val")).toDouble();
        fontSizes.push_back(size > 0 ? size : 11);
    }
    QHash<int, QString> custom;
    for (const QDomElement &f : krXlsxChildren(krXlsxChild(root, u"numFmts"), u"numFmt"))
        custom.insert(f.attribute(QStringLiteral("numFmtId")).toInt(),
                      f.attribute(QStringLiteral("formatCode")));
    for (const QDomElement &xf : krXlsxChildren(krXlsxChild(root, u"cellXfs"), u"xf")) {
        const int id = xf.attribute(QStringLiteral("numFmtId")).toInt();
        // A format defined in the file wins over the built-in one of the same number.
        QString code = custom.contains(id) ? custom.value(id) : krXlsxBuiltinDateFormat(id);
        // Formats that are not dates are emptied, so an empty string means "plain number" to
        // DateFormatOf and its callers.
        if (!code.isEmpty() && !krXlsxIsDateFormat(code))
            code.clear();
        // Added even when empty: skipping an entry would shift the index of the formats after it.
        XfDateFormat.push_back(code);
        const QDomElement align = krXlsxChild(xf, u"alignment");
        const QString wrap = align.attribute(QStringLiteral("wrapText"));
        // A negative font number turns into a huge unsigned one, fails the size test on the next
        // line and gets 11 points like any other number out of range.
        const size_t font = size_t(xf.attribute(QStringLiteral("fontId")).toInt());
        XfLook.emplace_back(wrap == u"1" || wrap == u"true", font < fontSizes.size() ? fontSizes[font] : 11.0);
    }
}

// Gives the date format of a cell style, or an empty string when the style is no date. A cell
// without a style uses format 0, and an index out of range counts as no date.
QString TkrXlsxBookData::DateFormatOf(const QString &style) const
{
    const qsizetype i = style.isEmpty() ? 0 : style.toLongLong();
    return i >= 0 && size_t(i) < XfDateFormat.size() ? XfDateFormat[size_t(i)] : QString();
}

// Returns a style that looks like the given one but shows a date. A date style is returned
// unchanged; otherwise the base format is cloned once and remembered in DateStyles. With five
// formats, style "2" gives a clone of format 2 as style "5", and a second request for "2" gives
// "5" again without growing the list.
QString TkrXlsxBookData::DateStyle(const QString &style)
{
    if (!DateFormatOf(style).isEmpty())
        return style;
    // An empty style and "0" mean the same format, so they share one remembered entry.
    const QString key = style.isEmpty() ? QStringLiteral("0") : style;
    if (DateStyles.contains(key))
        return DateStyles.value(key);
    // A workbook without styles gets a part of its own here. It has to be entered in the package,
    // the relationships and the content types alike, or a reader would not find it.
    if (StylesPart.isEmpty() || !Package.Contains(StylesPart)) {
        StylesPart = krXlsxResolveTarget(BookPart, QStringLiteral("styles.xml"));
        Package.SetData(StylesPart, kNewStyles);
        BookLevelParts.insert(StylesPart.toLower());
        BookRels.append({NewRelId(), kRelBase + QStringLiteral("/styles"),
                         krXlsxRelativeTarget(BookPart, StylesPart), false});
        BookRelsDirty = true;
        SetOverride(StylesPart, kStylesType);
        // Fills Styles and the two lookup lists from the new part; the code below clones from that
        // document.
        LoadStyles();
    }
    QDomElement xfs = krXlsxChild(Styles.documentElement(), u"cellXfs");
    const QList<QDomElement> list = krXlsxChildren(xfs, u"xf");
    if (list.isEmpty())
        return style; // no formats to base one on: the number stays plain
    // A style index beyond the list falls back to the nearest valid format instead of failing.
    const qsizetype base = qBound<qsizetype>(0, key.toLongLong(), list.size() - 1);
    QDomElement xf = list[base].cloneNode(true).toElement();
    // Number 14 is a built-in date format, so no numFmt entry has to be added for it.
    xf.setAttribute(QStringLiteral("numFmtId"), QStringLiteral("14"));
    xf.setAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
    xfs.appendChild(xf);
    xfs.setAttribute(QStringLiteral("count"), QString::number(list.size() + 1));
    // The lookup lists grow together with cellXfs, so the new style can be read back at once
    // without loading the styles again.
    XfDateFormat.push_back(krXlsxBuiltinDateFormat(14));
    // Wrapping and font size come from the base format, since only the number format differs.
    XfLook.push_back(XfLook.empty() ? std::pair(false, 11.0) : XfLook[size_t(base) < XfLook.size() ? size_t(base) : 0]);
    StylesDirty = true;
    // Indexes count from 0, so the old length of the list is the index of the format just
    // appended.
    const QString made = QString::number(list.size());
    DateStyles.insert(key, made);
    return made;
}

// Position from 0, or -1 for a sheet that is not in the list. Sheets are compared by address, so a
// rename does not matter.
int TkrXlsxBookData::IndexOf(const TkrWorksheet *sheet) const
{
    for (size_t i = 0; i < Sheets.size(); ++i)
        if (Sheets[i].get() == sheet)
            return int(i);
    return -1;
}

// An entry for the part itself wins over the default for its extension, as the package format has
// it. The result is empty when neither exists.
QString TkrXlsxBookData::ContentTypeOf(const QString &part) const
{
    const auto it = Overrides.constFind(part.toLower());
    if (it != Overrides.cend())
        return it->attribute(QStringLiteral("ContentType"));
    const QString ext = part.mid(part.lastIndexOf(u'.') + 1);
    for (const QDomElement &d : krXlsxChildren(Types.documentElement(), u"Default"))
        if (d.attribute(QStringLiteral("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
            return d.attribute(QStringLiteral("ContentType"));
    return QString();
}

void TkrXlsxBookData::SetOverride(const QString &part, const QString &type)
{
    TypesDirty = true;
    const auto it = Overrides.constFind(part.toLower());
    if (it != Overrides.cend()) {
        // The copy is another handle to the same node, so the attribute changes in Types as well.
        QDomElement o = *it;
        o.setAttribute(QStringLiteral("ContentType"), type);
        return;
    }
    QDomElement o = Types.createElement(QStringLiteral("Override"));
    o.setAttribute(QStringLiteral("PartName"), u'/' + part);
    o.setAttribute(QStringLiteral("ContentType"), type);
    Types.documentElement().appendChild(o);
    Overrides.insert(part.toLower(), o);
}

// Does nothing for a part that gets its type from the extension default, and then leaves the
// content types unmarked.
void TkrXlsxBookData::RemoveOverride(const QString &part)
{
    const auto it = Overrides.constFind(part.toLower());
    if (it == Overrides.cend())
        return;
    // Taken out of the table before the entry is erased, because the iterator is no longer valid
    // afterwards.
    QDomElement o = *it;
    o.parentNode().removeChild(o);
    Overrides.erase(it);
    TypesDirty = true;
}

// Counts on from the highest number Load found. A number given out is not used again, even when
// its sheet is deleted later.
QString TkrXlsxBookData::NewRelId()
{
    return QStringLiteral("rId%1").arg(NextRelNumber++);
}

// Throws at the first rule the name breaks and returns quietly otherwise. The sheet passed as self
// may hold the name already, which lets a sheet change its spelling without being taken for its
// own duplicate.
void TkrXlsxBookData::CheckSheetName(const QString &name, const TkrWorksheet *self) const
{
    auto refuse = [&](const QString &why) {
        throw EkrError(QStringLiteral("シート名 \"%1\" は使えません。%2").arg(name, why));
    };
    if (name.isEmpty())
        refuse(QStringLiteral("シート名が空です。"));
    // The length is in UTF-16 units, so a character beyond the Basic Multilingual Plane counts as
    // two.
    if (name.size() > 31)
        refuse(QStringLiteral("31 文字を超えています。"));
    for (QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            refuse(QStringLiteral("次の文字は使えません: [ ] : * ? / \\"));
    // The name is an attribute of the workbook part: a character XML cannot
    // carry would leave a workbook that no longer opens, and a tab or line
    // break would come back as a space.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A proper surrogate pair is stepped over as one character. A lone half falls through to
        // the test below and is refused.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() < 0x20 || c.isSurrogate() || c.unicode() >= 0xFFFE)
            refuse(QStringLiteral("制御文字など、シート名に書けない文字が含まれています。"));
    }
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        refuse(QStringLiteral("先頭と末尾にアポストロフィは使えません。"));
    if (name.compare(u"History", Qt::CaseInsensitive) == 0)
        refuse(QStringLiteral("この名前は予約されています。"));
    const TkrWorksheet *other = ByName.value(NameKey(name));
    if (other && other != self)
        refuse(QStringLiteral("同じ名前のシートがあります。"));
}

// Gives part to the same relationships as from, with the dependent parts copied. It calls
// DuplicatePart, which calls this again for each copied part, so a drawing brings along what it
// refers to. The map done holds source and copy names for the whole run. Returns an empty string
// when from has no relationships.
QString TkrXlsxBookData::DuplicateRels(const QString &from, const QString &to, QHash<QString, QString> &done)
{
    const QString relsPart = krXlsxRelsPartOf(from);
    if (!Package.Contains(relsPart))
        return QString();
    QList<TkrXlsxRel> rels = krXlsxParseRels(Package.Data(relsPart), relsPart);
    for (TkrXlsxRel &rel : rels) {
        if (rel.External)
            continue;
        const QString target = krXlsxResolveTarget(from, rel.Target);
        // Pictures and the workbook's own parts are shared; what belongs to
        // the sheet (drawings, comments, printer settings, tables) is copied.
        if (target.isEmpty() || !Package.Contains(target) || BookLevelParts.contains(target.toLower()) ||
            ContentTypeOf(target).startsWith(u"image/"))
            continue;
        // The target was resolved against the old owner and is now written relative to the new
        // one, which may lie in another folder.
        rel.Target = krXlsxRelativeTarget(to, DuplicatePart(target, done));
    }
    const QString out = krXlsxRelsPartOf(to);
    Package.SetData(out, krXlsxWriteRels(rels));
    return out;
}

// Copies one part under a free name and returns that name. A part that two others refer to is
// copied once, as done hands out the first copy again.
QString TkrXlsxBookData::DuplicatePart(const QString &part, QHash<QString, QString> &done)
{
    if (done.contains(part))
        return done.value(part);
    const QString file = FileName(part);
    const qsizetype dot = file.lastIndexOf(u'.');
    QString stem = dot < 0 ? file : file.left(dot);
    const QString ext = dot < 0 ? QString() : file.mid(dot);
    // The number is cut off so that FreeName can choose a new one: "drawing12.xml" gives the stem
    // "drawing" and the extension ".xml".
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    // For "xl/drawings/drawing1.xml" this leaves "xl/drawings": the file name and the slash before
    // it go.
    const QString folder = part.left(part.size() - file.size() - 1);
    const QString copy = Package.FreeName(folder, stem, ext, BookLevelParts);
    // Recorded before the part's own relationships are followed. Two parts that refer to each
    // other would otherwise copy each other without end.
    done.insert(part, copy);
    QByteArray data = Package.Data(part);
    const QString type = ContentTypeOf(part);
    if (type == kTableType) {
        // Table names are unique in a workbook.
        int maxId = 0;
        // The highest table id is sought across the whole package, because tables of other sheets
        // count as well.
        for (const QString &name : Package.Names())
            if (ContentTypeOf(name) == kTableType)
                maxId = qMax(maxId, krXlsxParseDom(Package.Data(name), name)
                                        .documentElement()
                                        .attribute(QStringLiteral("id"))
                                        .toInt());
        QDomDocument doc = krXlsxParseDom(data, part);
        QDomElement root = doc.documentElement();
        // The new id also makes the names unique: with 3 as the highest id, "Table1" is copied as
        // "Table1_4".
        const QString id = QString::number(maxId + 1);
        root.setAttribute(QStringLiteral("id"), id);
        root.setAttribute(QStringLiteral("name"), root.attribute(QStringLiteral("name")) + u'_' + id);
        root.setAttribute(QStringLiteral("displayName"),
                          root.attribute(QStringLiteral("displayName")) + u'_' + id);
        data = krXlsxDomBytes(doc);
    }
    Package.SetData(copy, data);
    // A part typed by its extension needs no entry, since the copy keeps the extension.
    if (Overrides.contains(part.toLower()))
        SetOverride(copy, type);
    DuplicateRels(part, copy, done);
    return copy;
}

// Takes ownership and puts the sheet at a position counted from 0. It leaves Active alone, so the
// caller must set it when the sheets behind have moved.
void TkrXlsxBookData::InsertSheet(int index, std::unique_ptr<TkrWorksheet> sheet)
{
    // The pointer is entered before the move below, which leaves sheet empty.
    ByName.insert(NameKey(sheet->d->Name), sheet.get());
    Sheets.insert(Sheets.begin() + index, std::move(sheet));
    BookDirty = true;
}

// Files a defined name under its sheet and under the sheet names its text refers to. It marks
// nothing as changed, since Load uses it as well; Copy sets the flag itself.
TkrXlsxDefinedName &TkrXlsxBookData::AddName(const QDomElement &element, TkrWorksheet *sheet, const QString &text)
{
    auto made = std::make_unique<TkrXlsxDefinedName>();
    // The object lives on the heap, so this reference and the pointers in the indexes stay good
    // when the Names vector grows.
    TkrXlsxDefinedName &n = *made;
    n.Element = element;
    n.Sheet = sheet;
    n.Text = text;
    n.Refs = krXlsxSheetRefs(text);
    // The position in Names, which lets RemoveName take the name out without a search.
    n.Slot = Names.size();
    Names.push_back(std::move(made));
    if (sheet)
        NamesOfSheet[sheet].append(&n);
    for (const QString &key : n.Refs)
        NamesReferring[key].append(&n);
    return n;
}

// Changes the text and moves the name to the right entries of NamesReferring. Commit writes the
// new text when BookDirty is set, and that flag is left to the caller.
void TkrXlsxBookData::SetNameText(TkrXlsxDefinedName &n, const QString &text)
{
    for (const QString &key : n.Refs) {
        auto it = NamesReferring.find(key);
        // No test for a missing entry is needed: the keys in Refs are those under which the name
        // was filed, and this function and AddName keep the two in step.
        it->removeOne(&n);
        if (it->isEmpty())
            NamesReferring.erase(it);
    }
    n.Text = text;
    n.Changed = true;
    n.Refs = krXlsxSheetRefs(text);
    for (const QString &key : n.Refs)
        NamesReferring[key].append(&n);
}

// Takes the name out of both indexes, the workbook document and the list. The object is destroyed
// here, so the reference passed in must not be used afterwards.
void TkrXlsxBookData::RemoveName(TkrXlsxDefinedName &n)
{
    SetNameText(n, QString()); // leaves the reference index
    if (n.Sheet) {
        auto it = NamesOfSheet.find(n.Sheet);
        it->removeOne(&n);
        if (it->isEmpty())
            NamesOfSheet.erase(it);
    }
    n.Element.parentNode().removeChild(n.Element);
    // The last name takes the slot.
    const size_t slot = n.Slot;
    // With four names and slot 1, name 3 moves to slot 1 and the list shrinks to three. The move
    // already destroys the removed object, which is why its slot was read first. The last name
    // needs no move.
    if (slot + 1 != Names.size()) {
        Names[slot] = std::move(Names.back());
        Names[slot]->Slot = slot;
    }
    Names.pop_back();
}

// Returns the sheet's data with its body parsed, and makes the sheet the most recent in InUse. A
// sheet that is already listed is only moved to the front; splice keeps its iterator valid.
TkrXlsxSheetData &TkrXlsxBookData::Use(const TkrWorksheet *sheet)
{
    TkrXlsxSheetData &s = *sheet->d;
    if (s.Used) {
        if (s.InUse != InUse.begin())
            InUse.splice(InUse.begin(), InUse, s.InUse);
        return s;
    }
    // Pack dropped the body, so it is read again from the part in the package.
    if (s.Packed())
        s.Parse(Package.Peek(s.Part), s.Part, Shared.size());
    // The cast lets const readers such as Value come through here: opening a packed sheet does not
    // change its content.
    InUse.push_front(const_cast<TkrWorksheet *>(sheet));
    s.InUse = InUse.begin();
    s.Used = true;
    // Sheets leave from the back, where the longest unused ones are. At least one stays whatever
    // the limit says, so the sheet just asked for, at the front, is not packed.
    while (InUse.size() > qMax<size_t>(SheetsInUse, 1))
        Pack(InUse.back());
    return s;
}

// Turns an open sheet back into its deflated part and frees the body. A sheet that is packed
// already, or one unchanged without a packed form in the package, keeps what it has.
void TkrXlsxBookData::Pack(TkrWorksheet *sheet)
{
    TkrXlsxSheetData &s = *sheet->d;
    // Done before the early return, so the sheet leaves InUse in any case. The loop in Use would
    // not end otherwise.
    Forget(sheet);
    // A part as the file holds it is not at hand deflated: reading it again
    // would cost more than keeping it.
    if (s.Packed() || (!s.Dirty && !Package.IsPacked(s.Part)))
        return;
    // The tabs are set at the save when the active sheet changed: the part
    // goes with its tab as it will be then, unless the active sheet changes again.
    if (ActiveChanged) {
        // A tab that is right already is left alone, which spares building the sheet's document.
        const bool want = sheet == Sheets[size_t(Active)].get();
        if (SelectsTab(s) != want)
            SelectTab(s, want);
    }
    if (s.Dirty) {
        // Runs before Serialize, so that the part written out carries the current range.
        UpdateDimension(s);
        Package.SetPacked(s.Part, s.Serialize());
        s.Dirty = false;
    }
    // Noted while the text is still there; once the body is gone, SelectsTab answers from this
    // flag.
    s.Selected = SelectsTab(s);
    s.Body.reset();
}

// Takes the sheet off the recency list without touching its content. The stored iterator is valid
// only while Used is true, hence the test first.
void TkrXlsxBookData::Forget(TkrWorksheet *sheet)
{
    TkrXlsxSheetData &s = *sheet->d;
    if (!s.Used)
        return;
    InUse.erase(s.InUse);
    s.Used = false;
}

// Replaces the sheet names this sheet's formulas refer to and keeps SheetsReferring in step. An
// empty list takes the sheet out of the index, as Delete needs before the object goes.
void TkrXlsxBookData::SetFormulaRefs(TkrWorksheet *sheet, const QStringList &refs)
{
    TkrXlsxSheetData &s = *sheet->d;
    for (const QString &key : s.FormulaRefs) {
        const auto it = SheetsReferring.find(key);
        if (it == SheetsReferring.end())
            continue;
        it->remove(sheet);
        if (it->isEmpty())
            SheetsReferring.erase(it);
    }
    s.FormulaRefs = refs;
    for (const QString &key : refs)
        SheetsReferring[key].insert(sheet);
}

void TkrXlsxBookData::Commit()
{
    // The active tab comes first, because it can change sheets and the workbook part, which the
    // steps below write. Each flag is cleared once its part is stored, so a second save repeats
    // only what changed since.
    if (ActiveChanged) {
        QDomElement root = Book.documentElement();
        QDomElement views = krXlsxChild(root, u"bookViews");
        QDomElement view = krXlsxChild(views, u"workbookView");
        if (view.isNull() && Active != 0) {
            // Without a view the workbook opens on its first sheet.
            const QString prefix = root.tagName().left(root.tagName().indexOf(u':') + 1);
            // The new element goes in front of the sheet list, where the schema wants it.
            if (views.isNull()) {
                views = Book.createElement(prefix + QStringLiteral("bookViews"));
                root.insertBefore(views, krXlsxChild(root, u"sheets"));
            }
            view = Book.createElement(prefix + QStringLiteral("workbookView"));
            views.appendChild(view);
        }
        if (!view.isNull()) {
            view.setAttribute(QStringLiteral("activeTab"), QString::number(Active));
            // With a first visible tab of 4 and an active one of 1, the active tab would be
            // scrolled out of view; without the attribute the tabs start at the first sheet.
            if (view.attribute(QStringLiteral("firstSheet")).toInt() > Active)
                view.removeAttribute(QStringLiteral("firstSheet"));
        }
        BookDirty = true;
        // One selected tab, else the sheets open grouped.
        for (size_t i = 0; i < Sheets.size(); ++i) {
            // Sheets whose tab is right already are not opened, so a packed one stays packed.
            TkrWorksheet *sheet = Sheets[i].get();
            const bool want = int(i) == Active;
            if (SelectsTab(*sheet->d) != want)
                SelectTab(Use(sheet), want);
        }
        // Cleared before the sheets are packed below, so that Pack does not go through the tabs
        // again.
        ActiveChanged = false;
    }
    // Packing drops the body as well; a sheet read after the save is parsed again by Use.
    for (const auto &sheet : Sheets)
        if (sheet->d->Dirty)
            Pack(sheet.get());
    if (DropCalcChain) {
        // The calculation order lists formula cells that are gone; the
        // spreadsheet program rebuilds it when it is missing.
        for (qsizetype i = BookRels.size() - 1; i >= 0; --i) {
            if (!RelIs(BookRels[i], u"calcChain"))
                continue;
            const QString part = krXlsxResolveTarget(BookPart, BookRels[i].Target);
            Package.Remove(part);
            RemoveOverride(part);
            // The loop runs from the end, so a removal does not move entries still to be looked
            // at.
            BookRels.removeAt(i);
            BookRelsDirty = true;
        }
        DropCalcChain = false;
    }
    if (BookDirty) {
        QDomElement root = Book.documentElement();
        // Built once for all names, to save a search through the sheets for each of them.
        QHash<const TkrWorksheet *, int> position;
        for (size_t i = 0; i < Sheets.size(); ++i)
            position.insert(Sheets[i].get(), int(i));
        for (const auto &name : Names) {
            TkrXlsxDefinedName &n = *name;
            // The stored number is a position, so it goes stale when a sheet is added or deleted
            // before it. Names without a sheet keep the attribute they were read with.
            if (n.Sheet)
                n.Element.setAttribute(QStringLiteral("localSheetId"), QString::number(position.value(n.Sheet)));
            if (n.Changed) {
                // The old text is removed first; otherwise the new one would be appended to it.
                while (n.Element.hasChildNodes())
                    n.Element.removeChild(n.Element.firstChild());
                n.Element.appendChild(Book.createTextNode(n.Text));
                n.Changed = false;
            }
        }
        // The entries are taken out and put back in the order of Sheets. An entry whose sheet was
        // deleted is not put back, which is how it disappears from the file. The handles in the
        // sheets keep the elements alive in between.
        QDomElement list = krXlsxChild(root, u"sheets");
        for (QDomElement &e : krXlsxChildren(list, u"sheet"))
            list.removeChild(e);
        for (const auto &sheet : Sheets) {
            TkrXlsxSheetData &s = *sheet->d;
            s.Entry.setAttribute(QStringLiteral("name"), s.Name);
            list.appendChild(s.Entry);
        }
        // Names sorted as spreadsheet programs keep them do not matter to
        // readers; an empty list is not allowed.
        QDomElement names = krXlsxChild(root, u"definedNames");
        if (!names.isNull() && names.firstChildElement().isNull())
            root.removeChild(names);
        Package.SetData(BookPart, krXlsxDomBytes(Book));
        BookDirty = false;
    }
    if (BookRelsDirty) {
        Package.SetData(krXlsxRelsPartOf(BookPart), krXlsxWriteRels(BookRels));
        BookRelsDirty = false;
    }
    if (StylesDirty) {
        Package.SetData(StylesPart, krXlsxDomBytes(Styles));
        StylesDirty = false;
    }
    if (TypesDirty) {
        Package.SetData(QStringLiteral("[Content_Types].xml"), krXlsxDomBytes(Types));
        TypesDirty = false;
    }
}

// Workbook -----------------------------------------------------------------

TkrXlsxBookData &krXlsxBook(TkrWorkbook &book)
{
    return *book.d;
}

TkrWorkbook::TkrWorkbook()
    : d(std::make_unique<TkrXlsxBookData>())
{
}

TkrWorkbook::~TkrWorkbook() = default;

std::unique_ptr<TkrWorkbook> TkrWorkbook::Open(const QString &path)
{
    // The book exists before Load runs because each sheet keeps a pointer to it. When reading or
    // loading throws, the half-filled book is freed on the way out.
    std::unique_ptr<TkrWorkbook> book(new TkrWorkbook);
    book->d->Package.Read(path);
    book->d->Load(book.get());
    return book;
}

std::unique_ptr<TkrWorkbook> TkrWorkbook::OpenBytes(const QByteArray &bytes)
{
    std::unique_ptr<TkrWorkbook> book(new TkrWorkbook);
    book->d->Package.ReadBytes(bytes);
    book->d->Load(book.get());
    return book;
}

std::unique_ptr<TkrWorkbook> TkrWorkbook::Add()
{
    // Writes a minimal package in memory and sends it through Load, so a new workbook gets the
    // same tables and checks as one read from a file.
    std::unique_ptr<TkrWorkbook> book(new TkrWorkbook);
    TkrXlsxPackage &p = book->d->Package;
    p.SetData(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" "
              "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
              "</Types>");
    p.SetData(QStringLiteral("_rels/.rels"),
              krXlsxWriteRels({{QStringLiteral("rId1"), kRelBase + QStringLiteral("/officeDocument"),
                                QStringLiteral("xl/workbook.xml"), false}}));
    p.SetData(QStringLiteral("xl/workbook.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
              "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The ids must agree with the sheet entry in the workbook part above, which names "rId1".
    // After Load has read these two, the next free id is "rId3".
    p.SetData(QStringLiteral("xl/_rels/workbook.xml.rels"),
              krXlsxWriteRels({{QStringLiteral("rId1"), kRelBase + QStringLiteral("/worksheet"),
                                QStringLiteral("worksheets/sheet1.xml"), false},
                               {QStringLiteral("rId2"), kRelBase + QStringLiteral("/styles"),
                                QStringLiteral("styles.xml"), false}}));
    p.SetData(QStringLiteral("xl/styles.xml"), kNewStyles);
    p.SetData(QStringLiteral("xl/worksheets/sheet1.xml"), kNewSheet);
    book->d->Load(book.get());
    return book;
}

int TkrWorkbook::SheetCount() const
{
    return int(d->Sheets.size());
}

// Counts from 1 and throws for a number out of range, unlike the lookup by name.
TkrWorksheet *TkrWorkbook::Sheets(int index) const
{
    if (index < 1 || index > SheetCount())
        throw EkrError(QStringLiteral("シート %1 はありません。").arg(index));
    return d->Sheets[size_t(index - 1)].get();
}

// Returns null for an unknown name, which AddSheet and Copy use to test whether a name is free.
TkrWorksheet *TkrWorkbook::Sheets(const QString &name) const
{
    return d->ByName.value(TkrXlsxBookData::NameKey(name));
}

TkrWorksheet *TkrWorkbook::ActiveSheet() const
{
    // Active is a valid index at all times: Load bounds it, and Delete refuses to remove the last
    // sheet.
    return d->Sheets[size_t(d->Active)].get();
}

// Makes an empty sheet in front of the active one and activates it. The sheet needs an entry in
// four places to be saved: the package relationships, the content types, the sheet list of the
// workbook and Sheets.
TkrWorksheet *TkrWorkbook::AddSheet()
{
    std::unique_ptr<TkrWorksheet> sheet(new TkrWorksheet(this));
    TkrXlsxSheetData &s = *sheet->d;
    // With three sheets the first try is "Sheet4"; if that is taken, "Sheet5" follows, until a
    // name is free.
    for (int n = SheetCount() + 1;; ++n) {
        s.Name = QStringLiteral("Sheet%1").arg(n);
        if (!Sheets(s.Name))
            break;
    }
    s.SheetId = QString::number(++d->MaxSheetId);
    s.Part =
        d->Package.FreeName(QStringLiteral("xl/worksheets"), QStringLiteral("sheet"), QStringLiteral(".xml"),
                            d->BookLevelParts);
    // The text has no cells, so there are no shared strings to refer to and the count is 0.
    s.Parse(kNewSheet, s.Part, 0);
    s.Dirty = true;
    s.RelId = d->NewRelId();
    d->BookRels.append(
        {s.RelId, kRelBase + QStringLiteral("/worksheet"), krXlsxRelativeTarget(d->BookPart, s.Part), false});
    d->BookRelsDirty = true;
    d->SetOverride(s.Part, kWorksheetType);
    QDomElement root = d->Book.documentElement();
    QString relAttr = QStringLiteral("r:id");
    // The attribute is spelled as on the first sheet's entry, so the new entry uses the prefix
    // this file already has; relAttr keeps "r:id" if none is found.
    AttrByLocal(d->Sheets.front()->d->Entry, u"id", &relAttr);
    const QString prefix = relAttr.left(relAttr.indexOf(u':'));
    // The prefix must be declared for the new attribute to be valid XML.
    if (!root.hasAttribute(QStringLiteral("xmlns:") + prefix))
        root.setAttribute(QStringLiteral("xmlns:") + prefix, kRelBase);
    s.Entry = d->Book.createElement(d->Sheets.front()->d->Entry.tagName());
    s.Entry.setAttribute(QStringLiteral("name"), s.Name);
    s.Entry.setAttribute(QStringLiteral("sheetId"), s.SheetId);
    s.Entry.setAttribute(relAttr, s.RelId);
    // Taken before the sheet is moved into the list, as the unique pointer is empty afterwards.
    TkrWorksheet *made = sheet.get();
    const int at = d->Active;
    d->InsertSheet(at, std::move(sheet));
    d->Active = at;
    // Needed although the index has not changed: with index 1 active, the new sheet now stands at
    // 1 and the old one at 2, so the selected tabs differ.
    d->ActiveChanged = true;
    return made;
}

void TkrWorkbook::SaveAs(const QString &path)
{
    d->Commit();
    d->Package.Write(path);
}

QByteArray TkrWorkbook::SaveBytes()
{
    d->Commit();
    return d->Package.WriteBytes();
}

// Worksheet ----------------------------------------------------------------

TkrWorksheet::TkrWorksheet(TkrWorkbook *book)
    : m_book(book)
    , d(std::make_unique<TkrXlsxSheetData>())
{
}

TkrWorksheet::~TkrWorksheet() = default;

// Counts from 1 like Sheets(int), so the result can be passed to it.
int TkrWorksheet::Index() const
{
    return m_book->d->IndexOf(this) + 1;
}

QString TkrWorksheet::Name() const
{
    return d->Name;
}

bool TkrWorksheet::Visible() const
{
    return !d->Hidden;
}

// Renames the sheet and what refers to it: defined names through NamesReferring, formulas through
// SheetsReferring. The check comes before any change, so a refused name leaves the workbook as it
// was.
void TkrWorksheet::SetName(const QString &name)
{
    if (name == d->Name)
        return;
    TkrXlsxBookData &b = *m_book->d;
    b.CheckSheetName(name, this);
    const QString old = d->Name;
    d->Name = name;
    // Removed before the new key is entered. The two keys can be equal, and the other order would
    // then drop the sheet from the lookup.
    b.ByName.remove(TkrXlsxBookData::NameKey(old));
    b.ByName.insert(TkrXlsxBookData::NameKey(name), this);
    b.CopyHint.clear(); // a number of a copy may be free again
    b.BookDirty = true;
    // The list is a copy: renaming moves the names between index entries.
    const QList<TkrXlsxDefinedName *> referring = b.NamesReferring.value(TkrXlsxBookData::NameKey(old));
    for (TkrXlsxDefinedName *n : referring) {
        const QString renamed = krXlsxRenameSheetRefs(n->Text, old, name);
        if (renamed != n->Text)
            b.SetNameText(*n, renamed);
    }
    // Formulas that name the old sheet, on whichever sheet, name the new one.
    const QString oldKey = TkrXlsxBookData::NameKey(old);
    const QString newKey = TkrXlsxBookData::NameKey(name);
    // A list of its own, because SetFormulaRefs changes the set in SheetsReferring while the loop
    // runs.
    const QList<TkrWorksheet *> sheets = b.SheetsReferring.value(oldKey).values();
    for (TkrWorksheet *sheet : sheets) {
        // Fetched anew for each sheet: opening one may pack another, and a packed sheet has to be
        // parsed before its formulas can be changed.
        TkrXlsxSheetData &s = b.Use(sheet);
        for (auto &[r, row] : s.Edit().Rows)
            for (TkrXlsxCell &c : row.Cells) {
                if (c.Formula.isEmpty() || (!c.Formula.contains(u'!') && !c.Formula.contains(u"&#")))
                    continue;
                FormulaInfo f = ReadFormula(c.Formula);
                const QString renamed = krXlsxRenameSheetRefs(f.text, old, name);
                // Also passes over the followers of a shared formula, whose text is empty.
                if (renamed == f.text)
                    continue;
                // Keep the element's attributes: replace its text only.
                const qsizetype open = c.Formula.indexOf(u'>');
                const qsizetype close = c.Formula.lastIndexOf(u"</");
                if (open < 0 || close < open)
                    continue;
                QByteArray text;
                krXlsxAppendEscaped(text, renamed);
                // Everything up to the first ">" and from the last end tag on is kept, so a shared
                // formula keeps its t, ref and si while the text between them is replaced.
                c.Formula = c.Formula.left(open + 1) + QString::fromUtf8(text) + c.Formula.mid(close);
                s.Dirty = true;
            }
        if (oldKey != newKey) {
            // Works on a copy, as SetFormulaRefs still reads the sheet's old list to take it out
            // of the index.
            QStringList refs = s.FormulaRefs;
            refs.removeAll(oldKey);
            if (!refs.contains(newKey))
                refs << newKey;
            b.SetFormulaRefs(sheet, refs);
        }
    }
}

// Notes the new active sheet. The tabs and the workbook's view are brought into line later, by
// Pack or Commit.
void TkrWorksheet::Activate()
{
    TkrXlsxBookData &b = *m_book->d;
    const int i = b.IndexOf(this);
    if (i != b.Active) {
        b.Active = i;
        b.ActiveChanged = true;
    }
}

// Copies the sheet in front of before, which must belong to the same workbook, and activates the
// copy. Parts of the sheet's own, such as drawings, are duplicated; cells are shared until one
// side is edited.
TkrWorksheet *TkrWorksheet::Copy(TkrWorksheet *before)
{
    TkrXlsxBookData &b = *m_book->d;
    if (!before || before->m_book != m_book)
        throw EkrError(QStringLiteral("シートのコピー先が正しくありません。"));
    std::unique_ptr<TkrWorksheet> sheet(new TkrWorksheet(m_book));
    TkrXlsxSheetData &s = *sheet->d;
    s.Hidden = d->Hidden;
    // Delete asks this flag whether the calculation order has to go.
    s.HasFormulas = d->HasFormulas;
    // The copy shares what the source holds: its part when that is packed
    // and current, else its body.
    const bool sharePart = !d->Dirty && (d->Packed() || b.Package.IsPacked(d->Part));
    if (sharePart) {
        // The copy has no body until its first Use, so the state of its tab has to be carried over
        // by hand.
        s.Selected = SelectsTab(*d);
    } else {
        s.Body = d->Body;
        // The package has no data for the copy yet, so it must count as changed for Pack to write
        // it.
        s.Dirty = true;
    }
    // "Name (2)", "Name (3)", ... as spreadsheet programs name copies.
    static const QRegularExpression numbered(QStringLiteral("^(.*) \\(\\d+\\)$"));
    const auto m = numbered.match(d->Name);
    // A copy of "Form (3)" is named after "Form", not "Form (3) (2)".
    const QString base = m.hasMatch() ? m.captured(1) : d->Name;
    // Numbers below the hint are taken: no name has been freed since.
    const QString hintKey = TkrXlsxBookData::NameKey(base);
    // Without a hint the numbers start at 2. The hint spares a long search when a form is copied
    // many times.
    int number = qMax(2, b.CopyHint.value(hintKey));
    for (;; ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        // The base is shortened to make room for the suffix: " (10)" takes 5 characters, so at
        // most 26 of the base remain and the name keeps to the limit of 31.
        s.Name = base.left(31 - suffix.size()) + suffix;
        if (!m_book->Sheets(s.Name))
            break;
    }
    s.Part =
        b.Package.FreeName(QStringLiteral("xl/worksheets"), QStringLiteral("sheet"), QStringLiteral(".xml"),
                           b.BookLevelParts);
    if (sharePart)
        b.Package.Share(d->Part, s.Part);
    else
        b.Package.SetData(s.Part, QByteArray()); // reserves the name
    // The source's own type is kept, and the worksheet type is used when none is found.
    const QString type = b.ContentTypeOf(d->Part);
    b.SetOverride(s.Part, type.isEmpty() ? kWorksheetType : type);
    // Lists each part copied for this sheet, which tells the handler below what to take back.
    QHash<QString, QString> done;
    try {
        b.DuplicateRels(d->Part, s.Part, done);
    } catch (const EkrError &) {
        // A damaged part among the sheet's own is read only now: the copies
        // made so far go again, so the workbook saves as it was.
        done.insert(QString(), s.Part);
        // Runs before the sheet has been entered in Sheets or the relationships, so the package
        // and the content types are the only places to undo.
        for (auto it = done.cbegin(); it != done.cend(); ++it) {
            b.Package.Remove(it.value());
            b.Package.Remove(krXlsxRelsPartOf(it.value()));
            b.RemoveOverride(it.value());
        }
        throw;
    }
    // Set only after the parts were copied, so a failed copy leaves its number free.
    b.CopyHint.insert(hintKey, number + 1);
    s.SheetId = QString::number(++b.MaxSheetId);
    s.RelId = b.NewRelId();
    b.BookRels.append(
        {s.RelId, kRelBase + QStringLiteral("/worksheet"), krXlsxRelativeTarget(b.BookPart, s.Part), false});
    b.BookRelsDirty = true;
    // The clone keeps attributes such as the visibility state. The relationship id and the sheet
    // id are replaced here, and the name is written by Commit.
    s.Entry = d->Entry.cloneNode(true).toElement();
    QString relAttr = QStringLiteral("r:id");
    AttrByLocal(s.Entry, u"id", &relAttr);
    s.Entry.setAttribute(relAttr, s.RelId);
    s.Entry.setAttribute(QStringLiteral("sheetId"), s.SheetId);
    const int at = b.IndexOf(before);
    const QString copyName = s.Name;
    TkrWorksheet *made = sheet.get();
    b.InsertSheet(at, std::move(sheet));
    // References of the sheet to itself by name now point at the copy; the
    // copy refers to the source's name still where a shared formula does.
    QStringList refs = d->FormulaRefs;
    const QString sourceKey = TkrXlsxBookData::NameKey(d->Name);
    // Only a sheet that names itself in a formula has to be opened and edited. Other copies go on
    // sharing what the source holds.
    if (refs.contains(sourceKey)) {
        refs << TkrXlsxBookData::NameKey(copyName);
        TkrXlsxSheetData &c = b.Use(made);
        const QString prefix = c.View().Prefix;
        for (auto &[r, row] : c.Edit().Rows)
            for (TkrXlsxCell &cell : row.Cells) {
                if (cell.Formula.isEmpty() || (!cell.Formula.contains(u'!') && !cell.Formula.contains(u"&#")))
                    continue;
                const FormulaInfo f = ReadFormula(cell.Formula);
                // Shared and array formulas keep their text, so the copy may still name the
                // source; that is why refs keeps the source's key beside the new one.
                if (!f.type.isEmpty())
                    continue;
                const QString renamed = krXlsxRenameSheetRefs(f.text, d->Name, copyName);
                if (renamed != f.text) {
                    cell.Formula = FormulaElement(prefix, renamed);
                    c.Dirty = true;
                }
            }
    }
    b.SetFormulaRefs(made, refs);
    // The source's own names (print area, print titles) for the copy.
    const QList<TkrXlsxDefinedName *> own = b.NamesOfSheet.value(this);
    // The loop goes over a copied list, as AddName adds to the table it came from. The clone still
    // has the source's sheet number, which Commit replaces by the copy's position.
    for (const TkrXlsxDefinedName *n : own) {
        QDomElement c = n->Element.cloneNode(true).toElement();
        n->Element.parentNode().insertBefore(c, n->Element);
        // Marked as changed because the cloned element still contains the text that names the
        // source.
        b.AddName(c, made, krXlsxRenameSheetRefs(n->Text, d->Name, copyName)).Changed = true;
    }
    b.Active = at;
    b.ActiveChanged = true;
    return made;
}

// Removes the sheet from the workbook and destroys it, so pointers to it are dead after the call.
// The last sheet cannot be deleted.
void TkrWorksheet::Delete()
{
    TkrXlsxBookData &b = *m_book->d;
    if (b.Sheets.size() <= 1)
        throw EkrError(QStringLiteral("ブックには少なくとも 1 枚のシートが必要です。"));
    const int at = b.IndexOf(this);
    // A copy again: RemoveName takes entries out of the list being walked.
    const QList<TkrXlsxDefinedName *> own = b.NamesOfSheet.value(this);
    for (TkrXlsxDefinedName *n : own)
        b.RemoveName(*n);
    b.ByName.remove(TkrXlsxBookData::NameKey(d->Name));
    b.CopyHint.clear();
    for (qsizetype i = 0; i < b.BookRels.size(); ++i)
        if (b.BookRels[i].Id == d->RelId) {
            b.BookRels.removeAt(i);
            break;
        }
    b.Package.Remove(d->Part);
    b.Package.Remove(krXlsxRelsPartOf(d->Part));
    b.RemoveOverride(d->Part);
    b.BookRelsDirty = true;
    b.BookDirty = true;
    if (d->HasFormulas)
        b.DropCalcChain = true;
    // This and the next line clear the last pointers to the sheet from the recency list and the
    // formula index before it is destroyed.
    b.Forget(this);
    b.SetFormulaRefs(this, {});
    // Deleting index 1 while 2 is active leaves the same sheet active, now at 1. Deleting the
    // active sheet activates the one before it, or the next one when it was the first.
    if (b.Active >= at && b.Active > 0)
        --b.Active;
    b.ActiveChanged = true;
    b.Sheets.erase(b.Sheets.begin() + at); // destroys this
}

// Gives a cell as a typed value: a number as a double, or as a date and time when its style is a
// date format, and an invalid QVariant for a missing or blank cell.
QVariant TkrWorksheet::Value(int row, int col) const
{
    CheckCell(row, col);
    const TkrXlsxCell *c = m_book->d->Use(this).Find(row, col);
    if (!c)
        return QVariant();
    const TkrXlsxBookData &b = *m_book->d;
    switch (c->kind) {
    case TkrXlsxCell::Blank:
        return QVariant();
    case TkrXlsxCell::Number: {
        const double v = c->Num;
        if (!b.DateFormatOf(c->Style).isEmpty())
            return krXlsxSerialToDateTime(v, b.Date1904);
        return v;
    }
    case TkrXlsxCell::Shared:
        // An index outside the shared strings gives an empty string, as value() does not fail.
        return b.Shared.value(c->Value.toLongLong());
    case TkrXlsxCell::Bool:
        return c->Value == u"1" || c->Value == u"true";
    case TkrXlsxCell::IsoDate:
        return QDateTime::fromString(c->Value, Qt::ISODateWithMs);
    case TkrXlsxCell::Str:
        return krXlsxDecodeText(c->Value);
    default:
        // Inline text and error codes come back as strings, such as the "#NUM!" that SetValue
        // stores.
        return c->Value;
    }
}

namespace {

// One range of a print area's text: "'a b'!$A$1:$I$45", "Sheet1!A1".
const QRegularExpression &PrintRangePattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"((?:(?:'(?:[^']|'')*'|[^,!']+)!)?\$?([A-Za-z]{1,3})\$?([0-9]+)(?::\$?([A-Za-z]{1,3})\$?([0-9]+))?)"));
    return re;
}

// Reads the letters as digits from 1 to 26: "A" is 1, "Z" is 26 and "AB" is 1 * 26 + 2 = 28.
int ColumnNumber(QStringView letters)
{
    int col = 0;
    for (const QChar c : letters)
        col = col * 26 + (c.toUpper().unicode() - u'A' + 1);
    return col;
}

// Looks among the names that belong to this sheet, so a workbook-wide name is not found. Returns
// null when there is none.
TkrXlsxDefinedName *SheetNameOf(const TkrXlsxBookData &b, const TkrWorksheet *sheet, QStringView name)
{
    for (TkrXlsxDefinedName *n : b.NamesOfSheet.value(sheet))
        if (n->Element.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

TkrXlsxDefinedName *PrintAreaName(const TkrXlsxBookData &b, const TkrWorksheet *sheet)
{
    return SheetNameOf(b, sheet, u"_xlnm.Print_Area");
}

} // namespace

// Returns the ranges in the order they are stored, since an area may be a list such as
// "A1:C9,E1:F9". The list is empty when the sheet has no print area.
QList<TkrCellRange> TkrWorksheet::PrintArea() const
{
    QList<TkrCellRange> out;
    const TkrXlsxDefinedName *n = PrintAreaName(*m_book->d, this);
    if (n == nullptr)
        return out;
    auto it = PrintRangePattern().globalMatch(n->Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Begins as the single cell of the first corner; the second corner, if present, then moves
        // the end.
        TkrCellRange r{m.captured(2).toInt(), ColumnNumber(m.captured(1)), m.captured(2).toInt(),
                       ColumnNumber(m.captured(1))};
        if (m.hasCaptured(3)) {
            r.Bottom = m.captured(4).toInt();
            r.Right = ColumnNumber(m.captured(3));
        }
        out << r;
    }
    return out;
}

// Enlarges the print area so that it reaches the given row and column. It does not shrink it and
// does not create one; SetPrintAreaBottom is the method that can also move the end up.
void TkrWorksheet::ExtendPrintArea(int lastRow, int lastCol)
{
    TkrXlsxBookData &b = *m_book->d;
    TkrXlsxDefinedName *n = PrintAreaName(b, this);
    if (n == nullptr)
        return;
    // The range that ends lowest takes the rows written below it.
    QRegularExpressionMatch lowest;
    int bottom = -1;
    auto it = PrintRangePattern().globalMatch(n->Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int row = (m.hasCaptured(3) ? m.captured(4) : m.captured(2)).toInt();
        // Of two ranges that end on the same row the first is kept, as the test asks for a greater
        // one.
        if (row > bottom) {
            bottom = row;
            lowest = m;
        }
    }
    if (bottom < 0)
        return;
    const int top = lowest.captured(2).toInt();
    const int left = ColumnNumber(lowest.captured(1));
    const int right = lowest.hasCaptured(3) ? ColumnNumber(lowest.captured(3)) : left;
    // Already large enough, so neither the text nor the workbook is marked as changed.
    if (bottom >= lastRow && right >= lastCol)
        return;
    const QString corner = QStringLiteral("$%1$%2:$%3$%4")
                               .arg(krXlsxColumnName(left))
                               .arg(top)
                               .arg(krXlsxColumnName(std::max(right, lastCol)))
                               .arg(std::max(bottom, lastRow));
    // Starts at the column letter, or at the "$" before it, which keeps the sheet name and avoids
    // a doubled "$". In "Sheet1!$A$1:$I$45" the replacement begins at offset 7, and a last row of
    // 60 gives "Sheet1!$A$1:$I$60".
    const qsizetype from =
        lowest.capturedStart(1) - (n->Text.mid(0, lowest.capturedStart(1)).endsWith(u'$') ? 1 : 0);
    QString text = n->Text;
    text.replace(from, lowest.capturedEnd(0) - from, corner);
    b.SetNameText(*n, text);
    b.BookDirty = true;
}

// Sets the last row of the lowest range, up or down, while its right edge can only grow. For
// A1:I45, row 90 and column 3 give A1:I90.
void TkrWorksheet::SetPrintAreaBottom(int lastRow, int lastCol)
{
    CheckCell(lastRow, lastCol);
    const QList<TkrCellRange> area = PrintArea();
    if (area.isEmpty())
        return;
    int lowest = 0;
    for (int i = 1; i < area.size(); ++i)
        if (area[i].Bottom > area[lowest].Bottom)
            lowest = i;
    const TkrCellRange &r = area[lowest];
    if (r.Bottom == lastRow && r.Right >= lastCol)
        return;
    // The range keeps at least its top row, because an end above the start is no valid range.
    if (lastRow < r.Top)
        lastRow = r.Top;
    // Rebuilt from the ranges: the range of the lowest ends where asked.
    QStringList parts;
    // An apostrophe in a quoted sheet name is written twice: "It's" becomes "'It''s'!". Name()
    // returns a copy, so the sheet's own name is not touched.
    const QString sheet = QStringLiteral("'") + Name().replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!");
    for (int i = 0; i < area.size(); ++i) {
        TkrCellRange x = area[i];
        if (i == lowest) {
            x.Bottom = lastRow;
            x.Right = std::max(x.Right, lastCol);
        }
        parts << sheet + QStringLiteral("$%1$%2:$%3$%4")
                             .arg(krXlsxColumnName(x.Left))
                             .arg(x.Top)
                             .arg(krXlsxColumnName(x.Right))
                             .arg(x.Bottom);
    }
    TkrXlsxBookData &b = *m_book->d;
    // The name exists here, as an area without one would have been empty and returned above.
    b.SetNameText(*PrintAreaName(b, this), parts.join(u','));
    b.BookDirty = true;
}

// Makes the rows and columns of the print titles absolute: "Form!5:5" becomes "Form!$5:$5". Parts
// that have their "$" already come out the same, and an unchanged text marks nothing.
void TkrWorksheet::AnchorPrintTitles()
{
    TkrXlsxBookData &b = *m_book->d;
    TkrXlsxDefinedName *n = SheetNameOf(b, this, u"_xlnm.Print_Titles");
    if (n == nullptr)
        return;
    // Whole rows ("5:5") or whole columns ("A:B") after a sheet name or a
    // comma; printed, a relative one is not repeated.
    static const QRegularExpression rows(QStringLiteral(R"((^|[!,])\$?([0-9]+):\$?([0-9]+)(?=,|$))"));
    static const QRegularExpression cols(
        QStringLiteral(R"((^|[!,])\$?([A-Za-z]{1,3}):\$?([A-Za-z]{1,3})(?=,|$))"));
    QString text = n->Text;
    // The pattern looks ahead to the comma without taking it, so it can still open the next part
    // of the list.
    text.replace(rows, QStringLiteral("\\1$\\2:$\\3"));
    text.replace(cols, QStringLiteral("\\1$\\2:$\\3"));
    if (text == n->Text)
        return;
    b.SetNameText(*n, text);
    b.BookDirty = true;
}

// First and last row repeated on each printed page, or 0 and 0 when there are no titles or they
// hold columns only.
std::pair<int, int> TkrWorksheet::PrintTitleRows() const
{
    const TkrXlsxDefinedName *n = SheetNameOf(*m_book->d, this, u"_xlnm.Print_Titles");
    if (n == nullptr)
        return {0, 0};
    static const QRegularExpression rows(QStringLiteral(R"((?:^|[!,])\$?([0-9]+):\$?([0-9]+)(?=,|$))"));
    const QRegularExpressionMatch m = rows.match(n->Text);
    if (!m.hasMatch())
        return {0, 0};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

namespace {

// The paper of a page setup's size number in points, portrait; A4 for the
// sizes not known here.
QSizeF PaperPoints(int size)
{
    // Points per millimetre, about 2.83, so the 210 mm of A4 come to about 595 points.
    constexpr double mm = 72 / 25.4;
    switch (size) {
    case 1:
        return {612, 792}; // Letter
    case 5:
        return {612, 1008}; // Legal
    case 8:
        return {297 * mm, 420 * mm}; // A3
    case 11:
        return {148 * mm, 210 * mm}; // A5
    case 12:
        return {257 * mm, 364 * mm}; // B4
    case 13:
        return {182 * mm, 257 * mm}; // B5
    default:
        return {210 * mm, 297 * mm}; // A4
    }
}

} // namespace

// Works out how much row height fits on a printed page, from the paper, margins and scaling stored
// in the sheet. The result is in the sheet's own points, so it can be compared with sums of row
// heights.
TkrWorksheet::TPrintedPage TkrWorksheet::PrintedPage() const
{
    const QDomDocument shell = m_book->d->Use(this).Shell();
    const QDomElement root = shell.documentElement();
    const QDomElement setup = krXlsxChild(root, u"pageSetup");
    const QDomElement margins = krXlsxChild(root, u"pageMargins");
    // Falls back for an attribute that is missing or not a number, and also when the whole element
    // is missing, as a null element has no attributes.
    auto number = [](const QDomElement &e, const QString &name, double otherwise) {
        bool ok = false;
        const double v = e.attribute(name).toDouble(&ok);
        return ok ? v : otherwise;
    };
    QSizeF paper = PaperPoints(int(number(setup, QStringLiteral("paperSize"), 9)));
    if (setup.attribute(QStringLiteral("orientation")) == u"landscape")
        paper.transpose();
    // Margins are stored in inches, 72 points each. A4 upright with the default margins leaves
    // about 595 - 101 = 494 points of width and 842 - 108 = 734 of height.
    const double width = paper.width() - 72 * (number(margins, QStringLiteral("left"), 0.7) +
                                               number(margins, QStringLiteral("right"), 0.7));
    const double height = paper.height() - 72 * (number(margins, QStringLiteral("top"), 0.75) +
                                                 number(margins, QStringLiteral("bottom"), 0.75));
    // The scale is a percentage held between 10 and 400, so the divisions below cannot meet a
    // zero.
    double scale = std::clamp(number(setup, QStringLiteral("scale"), 100), 10.0, 400.0) / 100;
    const QDomElement fit = krXlsxChild(krXlsxChild(root, u"sheetPr"), u"pageSetUpPr");
    const QString fitToPage = fit.attribute(QStringLiteral("fitToPage"));
    const int wide = int(number(setup, QStringLiteral("fitToWidth"), 1));
    // A fitToWidth of 0 sets no limit on the width, so the stored scale applies.
    if ((fitToPage == u"1" || fitToPage == u"true") && wide > 0) {
        // As wide as the print area's columns, never enlarged.
        // Without a print area the page prints from A1 on.
        const QList<TkrCellRange> area = PrintArea();
        const TkrCellRange used = area.isEmpty() ? TkrCellRange{1, 1, 1, UsedRange().Right} : area.first();
        double points = 0;
        // Turns widths in characters into points: 8.38 gives (58.66 + 5) * 0.75, about 47.7.
        for (int c = used.Left; c <= used.Right; ++c)
            points += (ColumnWidth(c) * 7 + 5) * 0.75;
        // For columns of 1000 points on one page with 494 points of room, the scale is 0.494. The
        // minimum with 1 keeps narrow sheets from being enlarged.
        scale = points > 0 ? std::min(1.0, wide * width / points) : 1.0;
    }
    TPrintedPage page;
    // A smaller scale fits more rows: at 0.5, 734 points of paper hold 1468 points of sheet.
    page.Room = std::max(0.0, height) / scale;
    page.DefaultRowHeight =
        number(krXlsxChild(root, u"sheetFormatPr"), QStringLiteral("defaultRowHeight"), 15);
    return page;
}

// Replaces the sheet's manual row breaks; the list holds the first row of each page that follows a
// break. An empty list removes the breaks.
void TkrWorksheet::SetRowBreaks(const QList<int> &pageTops)
{
    TkrXlsxSheetData &s = m_book->d->Use(this);
    QDomDocument shell = s.Shell();
    QDomElement root = shell.documentElement();
    const QDomElement old = krXlsxChild(root, u"rowBreaks");
    if (old.isNull() && pageTops.isEmpty())
        return;
    if (!old.isNull())
        root.removeChild(old);
    if (!pageTops.isEmpty()) {
        const QString prefix = s.View().Prefix;
        QDomElement breaks = shell.createElement(prefix + QStringLiteral("rowBreaks"));
        breaks.setAttribute(QStringLiteral("count"), QString::number(pageTops.size()));
        breaks.setAttribute(QStringLiteral("manualBreakCount"), QString::number(pageTops.size()));
        for (int row : pageTops) {
            CheckCell(row, 1);
            // A break is stored after the row above the page.
            QDomElement brk = shell.createElement(prefix + QStringLiteral("brk"));
            // A page that begins with row 46 is stored as a break with id 45.
            brk.setAttribute(QStringLiteral("id"), QString::number(row - 1));
            // Columns count from 0 here, so the break runs to the last column of the sheet.
            brk.setAttribute(QStringLiteral("max"), QString::number(kMaxColumns - 1));
            brk.setAttribute(QStringLiteral("man"), QStringLiteral("1"));
            breaks.appendChild(brk);
        }
        // In the schema's order: before the elements that follow the breaks.
        QDomElement before;
        // Stops at the first element that must come after the breaks. If there is none, the breaks
        // go to the end of the sheet.
        for (QDomElement e = root.firstChildElement(); !e.isNull() && before.isNull();
             e = e.nextSiblingElement()) {
            static const QStringList after{
                QStringLiteral("colBreaks"),       QStringLiteral("customProperties"),
                QStringLiteral("cellWatches"),     QStringLiteral("ignoredErrors"),
                QStringLiteral("smartTags"),       QStringLiteral("drawing"),
                QStringLiteral("legacyDrawing"),   QStringLiteral("legacyDrawingHF"),
                QStringLiteral("drawingHF"),       QStringLiteral("picture"),
                QStringLiteral("oleObjects"),      QStringLiteral("controls"),
                QStringLiteral("webPublishItems"), QStringLiteral("tableParts"),
                QStringLiteral("extLst")};
            if (after.contains(krXlsxLocal(e.tagName()).toString()))
                before = e;
        }
        if (before.isNull())
            root.appendChild(breaks);
        else
            root.insertBefore(breaks, before);
    }
    s.SetShell(shell);
}

// Tells whether a cell's value can be relied on: an error value and a formula without a result are
// reported, and a missing cell has no flaw.
TkrWorksheet::TCellFlaw TkrWorksheet::Flaw(int row, int col) const
{
    CheckCell(row, col);
    const TkrXlsxCell *c = m_book->d->Use(this).Find(row, col);
    if (!c)
        return NoFlaw;
    if (c->kind == TkrXlsxCell::Error)
        return ErrorValue;
    // A blank cell that still has a formula is one for which the file stores no calculated value.
    if (c->kind == TkrXlsxCell::Blank && !c->Formula.isEmpty())
        return Uncalculated;
    return NoFlaw;
}

// Gives the text of a cell for display: numbers and dates go through their format, while the
// remaining kinds take what Value returns. A missing or blank cell gives an empty string.
QString TkrWorksheet::Text(int row, int col) const
{
    CheckCell(row, col);
    const TkrXlsxCell *c = m_book->d->Use(this).Find(row, col);
    if (!c)
        return QString();
    const TkrXlsxBookData &b = *m_book->d;
    switch (c->kind) {
    case TkrXlsxCell::Number: {
        const double v = c->Num;
        const QString format = b.DateFormatOf(c->Style);
        return format.isEmpty() ? krXlsxGeneralText(v) : krXlsxFormatDate(v, format, b.Date1904);
    }
    case TkrXlsxCell::Bool:
        return c->Value == u"1" || c->Value == u"true" ? QStringLiteral("True") : QStringLiteral("False");
    case TkrXlsxCell::IsoDate: {
        const QDateTime dt = QDateTime::fromString(c->Value, Qt::ISODateWithMs);
        const QString format = b.DateFormatOf(c->Style);
        // An ISO date goes by way of its serial so that it can use the same formatter; without a
        // date style it gets the built-in format 22.
        return krXlsxFormatDate(krXlsxDateTimeToSerial(dt, b.Date1904),
                                format.isEmpty() ? krXlsxBuiltinDateFormat(22) : format, b.Date1904);
    }
    default:
        return Value(row, col).toString();
    }
}

namespace {

// Leaves a cell without its formula. A shared formula's other cells keep
// their cached values: they lose the text they borrowed.
void DropFormula(TkrXlsxBookData &b, TkrXlsxSheetBody &s, TkrXlsxCell &cell)
{
    // A plain cell returns here, so overwriting ordinary values does not throw away the
    // calculation order.
    if (cell.Formula.isEmpty())
        return;
    const FormulaInfo f = ReadFormula(cell.Formula);
    cell.Formula.clear();
    b.DropCalcChain = true;
    // Only the cell with the shared text has followers; removing a follower or another formula
    // touches no other cell.
    if (f.type != u"shared" || !f.master)
        return;
    // The followers can be anywhere in the sheet. The search for "shared" is a cheap filter before
    // the XML is parsed, and the si keeps other shared groups untouched.
    for (auto &[r, row] : s.Rows)
        for (TkrXlsxCell &c : row.Cells)
            if (!c.Formula.isEmpty() && c.Formula.contains(u"shared")) {
                const FormulaInfo o = ReadFormula(c.Formula);
                if (o.type == u"shared" && o.si == f.si)
                    c.Formula.clear();
            }
}

} // namespace

// Stores a value with the cell kind that fits its type. A null value or an empty string clears the
// cell instead but keeps its style. In both cases an existing formula goes first, along with what
// depended on its text.
void TkrWorksheet::SetValue(int row, int col, const QVariant &value)
{
    CheckCell(row, col);
    TkrXlsxBookData &b = *m_book->d;
    TkrXlsxSheetData &s = b.Use(this);
    s.Dirty = true;
    const bool clear = !value.isValid() || value.isNull() ||
                       (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (clear) {
        // Nothing to clear, so Edit() is not called and a body shared with a copy stays shared.
        if (!s.Find(row, col))
            return;
        TkrXlsxSheetBody &body = s.Edit();
        // Looked up again after Edit(), which may have given the sheet a body of its own; a
        // pointer found earlier could belong to the shared one.
        TkrXlsxCell *existing = const_cast<TkrXlsxCell *>(s.Find(row, col));
        DropFormula(b, body, *existing);
        // Without a style an empty cell holds nothing worth keeping, so it is removed; a styled
        // one stays as Blank to keep its look.
        if (existing->Style.isEmpty()) {
            s.Erase(row, col);
            return;
        }
        existing->kind = TkrXlsxCell::Blank;
        existing->Value.clear();
        existing->RichIs.clear();
        existing->Kept.clear();
        return;
    }
    TkrXlsxCell &c = s.Ensure(row, col);
    DropFormula(b, s.Edit(), c);
    c.RichIs.clear();
    c.Kept.clear();
    c.Extra.clear(); // metadata of the old value ("cm", "vm") would point at what is gone
    switch (value.typeId()) {
    case QMetaType::Bool:
        c.kind = TkrXlsxCell::Bool;
        c.Value = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        c.kind = TkrXlsxCell::Number;
        // The text keeps all digits of a 64-bit integer, while Num as a double is exact only up to
        // 2 to the power of 53.
        c.Value = value.toString();
        c.Num = value.toDouble();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        // Infinity and NaN have no number form in the file, so they become an error cell, which
        // Flaw reports.
        if (!std::isfinite(v)) {
            c.kind = TkrXlsxCell::Error;
            c.Value = QStringLiteral("#NUM!");
        } else {
            c.kind = TkrXlsxCell::Number;
            // The shortest text that reads back as the same double, so saving loses no precision.
            c.Value = QString::number(v, 'g', QLocale::FloatingPointShortest);
            c.Num = v;
        }
        break;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A date without a time counts as the start of that day.
        const QDateTime dt =
            value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        c.kind = TkrXlsxCell::Number;
        c.Num = krXlsxDateTimeToSerial(dt, b.Date1904);
        c.Value = QString::number(c.Num, 'g', QLocale::FloatingPointShortest);
        // A date is stored as a bare number; the style alone makes Value and Text read it as a
        // date again.
        c.Style = b.DateStyle(c.Style);
        break;
    }
    default:
        // Text is kept in the cell itself, so the list of shared strings and the indexes into it
        // do not change.
        c.kind = TkrXlsxCell::Inline;
        c.Value = value.toString();
        break;
    }
}

// One list per row, from left to right, with invalid values for empty cells, so the result has the
// shape of the range.
QList<QVariantList> TkrWorksheet::Values(const TkrCellRange &range) const
{
    CheckRange(range);
    QList<QVariantList> out;
    out.reserve(range.Rows());
    for (int r = range.Top; r <= range.Bottom; ++r) {
        QVariantList row;
        row.reserve(range.Columns());
        for (int c = range.Left; c <= range.Right; ++c)
            row << Value(r, c);
        out << row;
    }
    return out;
}

// The range decides what is written. Where values has too few rows or columns, the remaining cells
// are cleared, and values beyond the range are ignored.
void TkrWorksheet::SetValues(const TkrCellRange &range, const QList<QVariantList> &values)
{
    CheckRange(range);
    for (int r = range.Top; r <= range.Bottom; ++r) {
        const qsizetype ri = r - range.Top;
        for (int c = range.Left; c <= range.Right; ++c) {
            const qsizetype ci = c - range.Left;
            const bool has = ri < values.size() && ci < values[ri].size();
            SetValue(r, c, has ? values[ri][ci] : QVariant());
        }
    }
}

TkrCellRange TkrWorksheet::UsedRange() const
{
    return m_book->d->Use(this).UsedRange();
}

namespace {
// Whether the text after the rows can be read and written as plain tags: a
// comment or a CDATA section could hold what looks like a tag.
bool PlainTail(const TkrXlsxSheetBody &body)
{
    return !body.Tail.contains(u"<!--") && !body.Tail.contains(u"<![CDATA[");
}

// The merged areas read from the sheet's text as the list element holds
// them, without reading the whole sheet's XML: each document sheet copies
// a form with merged areas. False where the text is of another form (a
// comment, an attribute but "ref", a reference that is no range), for the
// caller to read the XML.
bool MergeListFromText(const TkrXlsxSheetBody &body, QList<TkrCellRange> &out)
{
    const QString &t = body.Tail;
    if (!PlainTail(body))
        return false;
    // The space at the end keeps the surrounding "mergeCells" element from matching.
    const QString item = u'<' + body.Prefix + QStringLiteral("mergeCell ");
    for (qsizetype at = t.indexOf(item); at >= 0; at = t.indexOf(item, at)) {
        const qsizetype end = t.indexOf(u'>', at);
        if (end < 0)
            return false;
        // What stands between the element name and the ">": ref="A1:B2" and the closing slash.
        const QStringView tag = QStringView(t).mid(at + item.size(), end - at - item.size()).trimmed();
        // ref="A1:B2" or ref='A1:B2', then nothing but the close.
        if (!tag.startsWith(u"ref=") || tag.size() < 6)
            return false;
        // The quote is the character after "ref=", and the same one must close the value. The
        // length test above makes this access valid.
        const QChar quote = tag.at(4);
        const qsizetype close = tag.indexOf(quote, 5);
        if ((quote != u'"' && quote != u'\'') || close < 0 || tag.mid(close + 1).trimmed() != u"/")
            return false;
        TkrCellRange r;
        // Areas found before a failure stay in out, so the caller has to clear it when the result
        // is false.
        if (!krXlsxParseRange(tag.mid(5, close - 5), &r))
            return false;
        out << r;
        at = end;
    }
    return true;
}
} // namespace

// Reads the merged areas once and keeps them with the body. The quick reading of the text is tried
// first, and the whole document is parsed only when that gives up.
QList<TkrCellRange> TkrWorksheet::MergedCells() const
{
    const TkrXlsxSheetData &s = m_book->d->Use(this);
    const TkrXlsxSheetBody &body = s.View();
    if (body.Merged)
        return *body.Merged;
    QList<TkrCellRange> out;
    if (body.Tail.contains(u"mergeCell") && !MergeListFromText(body, out)) {
        // The quick reading may have added some areas before it stopped; they would be listed
        // twice.
        out.clear();
        const QDomDocument shell = s.Shell();
        for (const QDomElement &m :
             krXlsxChildren(krXlsxChild(shell.documentElement(), u"mergeCells"), u"mergeCell")) {
            TkrCellRange r;
            if (krXlsxParseRange(m.attribute(QStringLiteral("ref")), &r))
                out << r;
        }
    }
    body.Merged = out;
    return out;
}

namespace {
// Writes the merged areas into the sheet's text in place of its list, as
// the list element holds them. A form copied row by row changes the list
// at each copy: reading and writing the whole sheet's XML each time made
// the copies cost the square of the areas. False where the text has no
// list of that form or is not plain, for the caller to go through the XML.
bool ReplaceMergeList(TkrXlsxSheetBody &body, const QList<TkrCellRange> &keep)
{
    const QString open = u'<' + body.Prefix + QStringLiteral("mergeCells");
    const QString close = QStringLiteral("</") + body.Prefix + QStringLiteral("mergeCells>");
    const qsizetype from = PlainTail(body) ? body.Tail.indexOf(open) : -1;
    if (from < 0)
        return false;
    const qsizetype after = from + open.size();
    const qsizetype tagEnd = body.Tail.indexOf(u'>', after);
    // The character after the name rules out a longer element name, and a list closed in its own
    // tag is refused because it has no end tag to search for.
    if (after >= body.Tail.size() || (body.Tail.at(after) != u' ' && body.Tail.at(after) != u'>') ||
        tagEnd < 0 || body.Tail.at(tagEnd - 1) == u'/')
        return false;
    const qsizetype to = body.Tail.indexOf(close, tagEnd);
    if (to < 0)
        return false;
    QString list;
    // With nothing to keep, the element is removed altogether, as an empty list is not valid.
    if (!keep.isEmpty()) {
        list = open + QStringLiteral(" count=\"") + QString::number(keep.size()) + QStringLiteral("\">");
        for (const TkrCellRange &m : keep)
            list += u'<' + body.Prefix + QStringLiteral("mergeCell ref=\"") + krXlsxRangeRef(m) +
                    QStringLiteral("\"/>");
        list += close;
    }
    body.Tail.replace(from, to + close.size() - from, list);
    // The cache is set to the new list, so the next copy does not have to read the text again.
    body.Merged = keep;
    body.Widths.reset();
    return true;
}
} // namespace

// Copies cells with their styles, values and formulas, and the merged areas that lie wholly in the
// source. The destination is cleared first, also where the source has no cell. Row heights and
// column widths stay as they are.
void TkrWorksheet::CopyRange(const TkrCellRange &source, int destRow, int destCol)
{
    CheckRange(source);
    // Three source rows copied to row 10 fill rows 10 to 12; the check below refuses a block that
    // would leave the sheet.
    const TkrCellRange dest{destRow, destCol, destRow + source.Rows() - 1, destCol + source.Columns() - 1};
    CheckRange(dest);
    TkrXlsxBookData &b = *m_book->d;
    TkrXlsxSheetData &s = b.Use(this);
    TkrXlsxSheetBody &body = s.Edit();
    const int dr = dest.Top - source.Top;
    const int dc = dest.Left - source.Left;
    // Take the source first: the two ranges may overlap.
    std::vector<std::pair<int, TkrXlsxCell>> cells;
    // Rows are ordered by number, so the walk starts at the first stored row of the range and
    // skips the gaps.
    for (auto it = body.Rows.lower_bound(source.Top); it != body.Rows.end() && it->first <= source.Bottom; ++it)
        for (const TkrXlsxCell &c : it->second.Cells)
            if (c.Col >= source.Left && c.Col <= source.Right)
                cells.emplace_back(it->first, c);
    const QList<TkrCellRange> merged = MergedCells();
    // Clear the destination.
    for (auto it = body.Rows.lower_bound(dest.Top); it != body.Rows.end() && it->first <= dest.Bottom;) {
        auto &row = it->second.Cells;
        for (auto c = row.begin(); c != row.end();) {
            if (c->Col >= dest.Left && c->Col <= dest.Right) {
                // Run before the cell is erased: if it held the text of a shared formula, the
                // cells that borrowed it must lose their formulas.
                DropFormula(b, body, *c);
                c = row.erase(c);
            } else {
                ++c;
            }
        }
        // A row left without cells is dropped unless it has attributes, such as a height of its
        // own.
        if (row.empty() && it->second.Attrs.isEmpty())
            it = body.Rows.erase(it);
        else
            ++it;
    }
    for (auto &[r, cell] : cells) {
        TkrXlsxCell &c = s.Ensure(r + dr, cell.Col + dc);
        // The move below overwrites the whole cell with its source column, so the new column is
        // kept here and put back.
        const int col = c.Col;
        c = std::move(cell);
        c.Col = col;
        if (!c.Formula.isEmpty()) {
            const FormulaInfo f = ReadFormula(c.Formula);
            if (f.type.isEmpty() || f.type == u"normal")
                c.Formula = FormulaElement(body.Prefix, krXlsxShiftFormula(f.text, dr, dc));
            else
                c.Formula.clear(); // shared and array formulas stay where they are; the copy keeps the value
            // The sheets it names are those the sheet named already.
            s.HasFormulas = true;
        }
    }
    s.Dirty = true;
    // Merged areas: those in the way go, those inside the source come along.
    bool changed = false;
    QList<TkrCellRange> keep;
    for (const TkrCellRange &m : merged) {
        // An area that only touches the destination goes too, since merged areas must not overlap.
        if (m.Intersects(dest))
            changed = true;
        else
            keep << m;
    }
    for (const TkrCellRange &m : merged)
        if (source.Contains(m.Top, m.Left) && source.Contains(m.Bottom, m.Right)) {
            // Taken from the full list, so an area of the source that was just removed as part of
            // the destination is still copied. With a source at row 1 and a destination at row 11,
            // A1:B2 becomes A11:B12.
            keep << TkrCellRange{m.Top + dr, m.Left + dc, m.Bottom + dr, m.Right + dc};
            changed = true;
        }
    // The text is tried first; the document below is built only when the list does not have the
    // simple form.
    if (!changed || ReplaceMergeList(body, keep))
        return;
    QDomDocument shell = s.Shell();
    QDomElement root = shell.documentElement();
    // Merged areas are only ever read from this list, so it is there.
    QDomElement list = krXlsxChild(root, u"mergeCells");
    while (list.hasChildNodes())
        list.removeChild(list.firstChild());
    for (const TkrCellRange &m : keep) {
        QDomElement e = shell.createElement(body.Prefix + QStringLiteral("mergeCell"));
        e.setAttribute(QStringLiteral("ref"), krXlsxRangeRef(m));
        list.appendChild(e);
    }
    list.setAttribute(QStringLiteral("count"), QString::number(keep.size()));
    if (keep.isEmpty())
        root.removeChild(list);
    s.SetShell(shell);
}

// The width in characters, without the padding that the file counts in. The spans are read from
// the document once and cached with the body.
double TkrWorksheet::ColumnWidth(int col) const
{
    CheckCell(1, col);
    const TkrXlsxSheetData &s = m_book->d->Use(this);
    const TkrXlsxSheetBody &body = s.View();
    if (!body.Widths) {
        TkrXlsxSheetBody::TWidths widths;
        const QDomDocument shell = s.Shell();
        const QDomElement root = shell.documentElement();
        // A stored width of 9.140625 is kept as 8.4296875. Spans without a width are left out, so
        // their columns get the default.
        for (const QDomElement &c : krXlsxChildren(krXlsxChild(root, u"cols"), u"col"))
            if (c.hasAttribute(QStringLiteral("width")))
                widths.Spans.push_back({c.attribute(QStringLiteral("min")).toInt(),
                                        c.attribute(QStringLiteral("max")).toInt(),
                                        qMax(0.0, c.attribute(QStringLiteral("width")).toDouble() - kWidthPadding)});
        // The default is the sheet's own default width, else its base width, else 8.38; the
        // padding is taken off the first of these only.
        const QDomElement format = krXlsxChild(root, u"sheetFormatPr");
        if (format.hasAttribute(QStringLiteral("defaultColWidth")))
            widths.Otherwise =
                qMax(0.0, format.attribute(QStringLiteral("defaultColWidth")).toDouble() - kWidthPadding);
        else
            widths.Otherwise = format.hasAttribute(QStringLiteral("baseColWidth"))
                                   ? format.attribute(QStringLiteral("baseColWidth")).toDouble()
                                   : 8.38;
        body.Widths = std::move(widths);
    }
    // The first span stored that holds the column, as the XML was read.
    for (const TkrXlsxSheetBody::TWidths::TSpan &span : body.Widths->Spans)
        if (col >= span.Min && col <= span.Max)
            return span.Width;
    return body.Widths->Otherwise;
}

// Sets the width of one column. The file stores widths for spans of columns, so a span that holds
// the column is split to leave its neighbours as they are.
void TkrWorksheet::SetColumnWidth(int col, double width)
{
    CheckCell(1, col);
    // Written as a negated range so that NaN, for which comparisons are false, is refused too.
    if (!(width >= 0 && width <= 255))
        throw EkrError(QStringLiteral("列幅が正しくありません (%1)。").arg(width));
    TkrXlsxSheetData &s = m_book->d->Use(this);
    QDomDocument shell = s.Shell();
    QDomElement root = shell.documentElement();
    QDomElement cols = krXlsxChild(root, u"cols");
    if (cols.isNull()) {
        cols = shell.createElement(s.View().Prefix + QStringLiteral("cols"));
        // The schema wants the column list in front of the cell data.
        root.insertBefore(cols, krXlsxChild(root, u"sheetData"));
    }
    // Adds the padding and rounds to steps of 1/256: 10 characters give 2742 / 256 = 10.7109375,
    // from which ColumnWidth gets 10 again.
    const double stored = std::floor((width + kWidthPadding) * 256.0 + 0.5) / 256.0;
    auto setWidth = [&](QDomElement e) {
        e.setAttribute(QStringLiteral("width"), QString::number(stored, 'g', QLocale::FloatingPointShortest));
        e.setAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    };
    QDomElement next;
    for (QDomElement &c : krXlsxChildren(cols, u"col")) {
        const int min = c.attribute(QStringLiteral("min")).toInt();
        const int max = c.attribute(QStringLiteral("max")).toInt();
        // The spans are in ascending order, so the first one beyond the column marks the place for
        // a new entry.
        if (col < min) {
            next = c;
            break;
        }
        if (col > max)
            continue;
        // Split the span so that only this column changes.
        if (min < col) {
            // For column 4 in a span from 2 to 6, the left clone takes 2 to 3, the right clone 5
            // to 6, and the element itself is narrowed to 4.
            QDomElement left = c.cloneNode(true).toElement();
            left.setAttribute(QStringLiteral("max"), QString::number(col - 1));
            cols.insertBefore(left, c);
        }
        if (max > col) {
            QDomElement right = c.cloneNode(true).toElement();
            right.setAttribute(QStringLiteral("min"), QString::number(col + 1));
            cols.insertAfter(right, c);
        }
        c.setAttribute(QStringLiteral("min"), QString::number(col));
        c.setAttribute(QStringLiteral("max"), QString::number(col));
        setWidth(c);
        s.SetShell(shell);
        return;
    }
    // No span holds the column, so it gets one of its own, placed so that the order stays
    // ascending.
    QDomElement e = shell.createElement(s.View().Prefix + QStringLiteral("col"));
    e.setAttribute(QStringLiteral("min"), QString::number(col));
    e.setAttribute(QStringLiteral("max"), QString::number(col));
    setWidth(e);
    if (next.isNull())
        cols.appendChild(e);
    else
        cols.insertBefore(e, next);
    s.SetShell(shell);
}

// Sets the row's own height in points; 0 removes it and the row goes back to the default. The row
// is created if it has no cells yet.
void TkrWorksheet::SetRowHeight(int row, double points)
{
    CheckCell(row, 1);
    if (!(points >= 0 && points <= kMaxRowHeight))
        throw EkrError(QStringLiteral("行の高さが正しくありません (%1)。").arg(points));
    TkrXlsxSheetData &s = m_book->d->Use(this);
    s.Dirty = true;
    TkrXlsxRow &r = s.Edit().Rows[row];
    static const QRegularExpression own(QStringLiteral(" (ht|customHeight)=\"[^\"]*\""));
    // The old attributes go first, because the same attribute twice would make the XML invalid.
    r.Attrs.remove(own);
    if (points > 0)
        r.Attrs += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(points, 0, 'g', 6);
}

// Wrapping and font size of a cell's format. A missing cell or an empty style uses format 0, and
// an index outside the list leaves the values TCellLook starts with.
TkrWorksheet::TCellLook TkrWorksheet::Look(int row, int col) const
{
    CheckCell(row, col);
    TkrXlsxBookData &b = *m_book->d;
    const TkrXlsxCell *c = b.Use(this).Find(row, col);
    const size_t xf = c == nullptr || c->Style.isEmpty() ? 0 : size_t(c->Style.toLongLong());
    TCellLook look;
    if (xf < b.XfLook.size()) {
        look.Wrap = b.XfLook[xf].first;
        look.FontPoints = b.XfLook[xf].second;
    }
    return look;
}

// Returns 0 for a row without a height of its own, matching the 0 that SetRowHeight takes to
// remove one.
double TkrWorksheet::RowHeight(int row) const
{
    CheckCell(row, 1);
    const auto &rows = m_book->d->Use(this).View().Rows;
    const auto it = rows.find(row);
    if (it == rows.end())
        return 0;
    // The word boundary matters: "customHeight" ends in the same two letters, and its "1" would
    // otherwise be read as the height.
    static const QRegularExpression ht(QStringLiteral("\\bht=\"([^\"]*)\""));
    const auto m = ht.match(it->second.Attrs);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}
