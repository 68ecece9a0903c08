/*
 * Reads and writes report definitions as XML and finds the form workbook that a definition names.
 * A read goes through LoadReportRoot, which parses the document to its end before it looks at the
 * root's name; ReadReportFile then turns each REPORT element into a definition and stops at the
 * first one that lacks a required attribute. Merged folds what was read, the partial one included,
 * into a single definition. ReportFileBytes and WriteReportFile share WriteDocument, so the bytes
 * in memory and the saved file hold the same content.
 */
#include "report/reportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

#include "common/xmlsubtree.h"
#include "common/xmlwriter.h"
#include "model/modelfile.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// The attribute as an integer; nothing when it is missing or no integer.
std::optional<int> IntAttr(const TkrXmlElement &e, const QString &name)
{
    const QString *v = e.findAttribute(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // "12" gives 12, while "12a", an empty text or a number too large for int leaves ok false and
    // gives nothing.
    const int n = v->toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The item of a key; an unknown key reads as the model kind and is noted.
TkrRepData Item(const TkrXmlElement &e, const QString &attribute, TkrReportFile &file)
{
    const QString key = e.attribute(attribute);
    // The 1 looks the text up as a file key; the editor's code passes 0 to look up captions
    // instead.
    const std::optional<TkrRepData> item = FindRepData(key, 1);
    if (item)
        return *item;
    // A missing key is the file's own shorthand for the model kind.
    if (e.hasAttribute(attribute))
        file.UnknownKeys << u"%1 %2=\"%3\""_s.arg(e.tagName(), attribute, key);
    return rtModel;
}

// Fails the read with the message of a required attribute that is missing or
// no integer.
bool Required(const TkrXmlElement &e, const QString &name, const QString &path, TkrReportFile &file, int *out)
{
    // IntAttr alone answers a missing and a malformed attribute alike, so the pointer is kept to
    // choose between the two messages and to quote the bad text. On failure *out stays untouched
    // and the caller's default survives.
    const QString *v = e.findAttribute(name);
    const std::optional<int> n = IntAttr(e, name);
    if (v && n) {
        *out = *n;
        return true;
    }
    file.Failure = TkrReportFile::fnAttribute;
    file.Error = v ? u"%1\n%2 の %3=\"%4\" は有効な整数ではありません。"_s.arg(QDir::toNativeSeparators(path),
                                                                               e.tagName(), name, *v)
                   : u"%1\n%2 に %3 がありません。"_s.arg(QDir::toNativeSeparators(path), e.tagName(), name);
    return false;
}

void WriteCells(TkrXmlWriter &w, const QString &tag, const QList<TkrReportCell> &cells)
{
    // Cells go out in list order and ReadReportFile appends them in document order, so a
    // definition keeps its cell order through a save and a read.
    for (const TkrReportCell &c : cells) {
        w.writeEmptyElement(tag);
        w.writeAttribute(u"NAME"_s, RepDataKey(c.Item));
        w.writeAttribute(u"ROW"_s, QString::number(c.Row));
        w.writeAttribute(u"COL"_s, QString::number(c.Col));
    }
}

void WriteDocument(TkrXmlWriter &w, const TkrReportDefinition &def)
{
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"ERD"_s);
    w.writeAttribute(u"ERD-VERSION"_s, u"3"_s);
    w.writeStartElement(u"REPORT"_s);
    w.writeAttribute(u"XLS"_s, def.Xls);
    w.writeAttribute(u"BODYTOP"_s, QString::number(def.BodyTop));
    w.writeAttribute(u"BODYCOUNT"_s, QString::number(def.BodyCount));
    w.writeAttribute(u"OUTPUTTYPE"_s, QString::number(def.OutputType));
    w.writeAttribute(u"COLOUTPUTTYPE"_s, QString::number(def.ColOutputType));
    // HEADER and BODY are used twice: as attributes of REPORT they hold the kinds, as child
    // elements they hold cells. The attributes belong to the start tag, so they are written before
    // the first WriteCells.
    w.writeAttribute(u"HEADER"_s, RepDataKey(def.Header));
    w.writeAttribute(u"BODY"_s, RepDataKey(def.Body));
    WriteCells(w, u"HEADER"_s, def.HeaderCells);
    WriteCells(w, u"BODY"_s, def.BodyCells);
    WriteCells(w, u"BODY2"_s, def.Body2Cells);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
}

// A path typed on another system: "\" separates folders, and a drive
// ("C:") names nothing here.
QString PortablePath(const QString &xls)
{
    QString p = xls;
    p.replace(u'\\', u'/');
    return p;
}

bool HasDrive(const QString &p)
{
    // "C:/Reports/form.xlsx" and "C:form.xlsx" have a drive; "form.xlsx" and "/reports/form.xlsx"
    // have none.
    return p.size() >= 2 && p.at(1) == u':' && p.at(0).isLetter();
}

// The path with the extension ext in place of its own (or added).
QString WithExt(const QString &path, const QString &ext)
{
    const QFileInfo fi(path);
    // QFileInfo looks for the dot in the file name only, so a dot in a folder name is no
    // extension: with ".xlsx", "a.b/form" becomes "a.b/form.xlsx". The extra 1 below removes the
    // dot: "form.xls" loses four characters and becomes "form.xlsx".
    const QString suffix = fi.suffix();
    if (suffix.isEmpty())
        return path + ext;
    return path.left(path.size() - suffix.size() - 1) + ext;
}

// The form at path: the sibling with ext first, then the path itself.
QString ExistingForm(const QString &path, const QString &ext)
{
    // isFile also turns down a folder that happens to bear the name. With ext ".xlsx", "form.xls"
    // is answered only when there is no "form.xlsx" beside it.
    for (const QString &p : {WithExt(path, ext), path})
        if (QFileInfo(p).isFile())
            return p;
    return {};
}

} // namespace

QString ReportFileExt(TkrReportFileKind kind)
{
    return kind == TkrReportFileKind::Template ? u".epd"_s : u".rpd"_s;
}

QString ReportFilePath(const QString &folder, const QString &name, TkrReportFileKind kind)
{
    QString f = folder;
    // No slash is added to an empty folder, because that would turn a relative name into a path at
    // the root of the file system.
    if (!f.isEmpty() && !f.endsWith(u'/'))
        f += u'/';
    return f + name + ReportFileExt(kind);
}

QStringList ReportFileNames(const QString &folder, TkrReportFileKind kind)
{
    QStringList out;
    // QDir takes an empty path as the current directory, whose files would otherwise be listed as
    // reports.
    if (folder.isEmpty())
        return out;
    const QString ext = ReportFileExt(kind);
    const QFileInfoList files =
        QDir(folder).entryInfoList({u"*"_s + ext}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    // "sales.rpd" gives "sales". The size test drops a file called just ".rpd", whose name would
    // be empty.
    for (const QFileInfo &fi : files)
        if (fi.fileName().endsWith(ext) && fi.fileName().size() > ext.size())
            out << fi.fileName().chopped(ext.size());
    return out;
}

TkrXmlElement LoadReportRoot(const QString &path, QString *error, TkrReportFile::TFailure *failure)
{
    // Both out parameters are optional, and the null element is what callers test for. On success
    // only *failure is reset; *error keeps what it held.
    auto fail = [&](TkrReportFile::TFailure f, const QString &text) {
        if (error)
            *error = text;
        if (failure)
            *failure = f;
        return TkrXmlElement();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TkrReportFile::fnFormat, ModelFileFormatErrorText());
    QXmlStreamReader r(&file);
    // Skips the declaration, comments and anything else that stands before the root element.
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (r.hasError() || !r.isStartElement())
        return fail(TkrReportFile::fnFormat, ModelFileFormatErrorText());
    const TkrXmlElement root = ReadXmlSubtree(r);
    // The root may be complete while the document is not: text or a second root after it shows up
    // as an error only when the reader goes on to the end. An error met inside the subtree is
    // caught by the same test below.
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    if (r.hasError())
        return fail(TkrReportFile::fnFormat, ModelFileFormatErrorText());
    // The name is checked last, so a broken file counts as a format failure whatever its root is
    // called.
    if (root.tagName() != u"ERD")
        return fail(TkrReportFile::fnVersion, ModelFileVersionErrorText());
    if (failure)
        *failure = TkrReportFile::fnNone;
    return root;
}

TkrReportFile ReadReportFile(const QString &path)
{
    TkrReportFile file;
    const TkrXmlElement root = LoadReportRoot(path, &file.Error, &file.Failure);
    if (root.isNull())
        return file;
    for (TkrXmlElement rep = root.firstChildElement(u"REPORT"_s); !rep.isNull();
         rep = rep.nextSiblingElement(u"REPORT"_s)) {
        TkrReportDefinition def;
        // XLS has to be present but may be empty. Without it Partial is a definition of defaults
        // alone, while the REPORT elements read earlier stay in Reports.
        const QString *xls = rep.findAttribute(u"XLS"_s);
        if (!xls) {
            file.Failure = TkrReportFile::fnAttribute;
            file.Error = u"%1\nREPORT に XLS がありません。"_s.arg(QDir::toNativeSeparators(path));
            file.Partial = def;
            return file;
        }
        def.Xls = *xls;
        // The first failure ends the test, so when both are missing the message names BODYTOP. The
        // cells are read further down, which means that a Partial holds settings but no cells.
        if (!Required(rep, u"BODYTOP"_s, path, file, &def.BodyTop) ||
            !Required(rep, u"BODYCOUNT"_s, path, file, &def.BodyCount)) {
            file.Partial = def;
            return file;
        }
        // The two output types are optional: a missing or malformed one reads as 0 and does not
        // fail the file.
        def.OutputType = IntAttr(rep, u"OUTPUTTYPE"_s).value_or(0);
        def.ColOutputType = IntAttr(rep, u"COLOUTPUTTYPE"_s).value_or(0);
        def.Header = Item(rep, u"HEADER"_s, file);
        def.Body = Item(rep, u"BODY"_s, file);
        for (TkrXmlElement c = rep.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            QList<TkrReportCell> *list = tag == u"HEADER"  ? &def.HeaderCells
                                         : tag == u"BODY"  ? &def.BodyCells
                                         : tag == u"BODY2" ? &def.Body2Cells
                                                           : nullptr;
            // Other child elements are passed over without a note. A cell whose NAME is unknown is
            // still kept, as the model kind.
            if (list)
                list->append({Item(c, u"NAME"_s, file), IntAttr(c, u"ROW"_s).value_or(0),
                              IntAttr(c, u"COL"_s).value_or(0)});
        }
        file.Reports.append(def);
    }
    return file;
}

TkrReportDefinition TkrReportFile::Merged() const
{
    QList<TkrReportDefinition> all = Reports;
    // Partial is filled for this failure only; appended after a format failure it would put
    // defaults in place of nothing read.
    if (Failure == fnAttribute)
        all.append(Partial);
    TkrReportDefinition out;
    for (const TkrReportDefinition &d : all) {
        // The joined lists are built aside because the assignment of d replaces all of out, cells
        // included. Two REPORTs with 2 and 3 header cells give 5 header cells under the settings
        // of the second.
        QList<TkrReportCell> header = out.HeaderCells + d.HeaderCells;
        QList<TkrReportCell> body = out.BodyCells + d.BodyCells;
        QList<TkrReportCell> body2 = out.Body2Cells + d.Body2Cells;
        out = d;
        out.HeaderCells = std::move(header);
        out.BodyCells = std::move(body);
        out.Body2Cells = std::move(body2);
    }
    return out;
}

QByteArray ReportFileBytes(const TkrReportDefinition &def)
{
    return ModelXmlBytes([&def](TkrXmlWriter &w) { WriteDocument(w, def); });
}

void WriteReportFile(const QString &path, const TkrReportDefinition &def)
{
    SaveModelXml(path, [&def](TkrXmlWriter &w) { WriteDocument(w, def); });
}

TkrReportForm ResolveReportForm(const QString &xls, const QString &reportFolder, const QString &ext)
{
    TkrReportForm out;
    if (xls.trimmed().isEmpty())
        return out;
    const QString p = PortablePath(xls);
    QString folder = reportFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    // Without this test "C:/Reports/form.xls" would count as a relative path on a system without
    // drives and be looked for below the report folder.
    const bool foreign = HasDrive(p);
    QString found;
    if (!foreign)
        found = ExistingForm(QDir::isAbsolutePath(p) ? p : folder + p, ext);
    // A path of another system or folder: the same name in the report folder.
    const QString bare = p.mid(p.lastIndexOf(u'/') + 1);
    // "C:\Reports\form.xls" comes down to "form.xls" here, so "form.xlsx" and then "form.xls" are
    // tried in the report folder. A path that ends in a slash leaves no name to look for.
    if (found.isEmpty() && !bare.isEmpty())
        found = ExistingForm(folder + bare, ext);
    if (found.isEmpty()) {
        out.Warning = u"フォームファイル %1 が見つかりません。"_s.arg(xls);
        return out;
    }
    // ExistingForm can fall back to the typed path with its own extension, such as ".xls", and
    // that is refused here. ".xlsx" passes even when ext is another extension.
    if (!found.endsWith(ext, Qt::CaseInsensitive) && !found.endsWith(u".xlsx"_s, Qt::CaseInsensitive)) {
        out.Warning = u"フォームファイル %1 は読み込めない形式です。"_s.arg(QDir::toNativeSeparators(found));
        return out;
    }
    out.Path = found;
    return out;
}
