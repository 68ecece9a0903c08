/*
 * Keeps a table's data generation settings: sets up one entry per attribute, turns an entry's
 * parameters into display text, brings entries into line with what their columns allow, and stores
 * the whole as an XML file. InitColParams has to run first, because the other functions work on
 * the entries it lays out, and reading finds its target entry by column name. Entries without an
 * attribute are passed over throughout. Saving goes through WriteSettingsXml and loading through
 * ReadSettingsXml, which replaces the caller's settings only after the whole document has been
 * read. Reading checks number ranges but not whether a kind is offered for the column;
 * NormaliseColParams does that.
 */
#include "datagen/dgsettings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/savefile.h"

using namespace Qt::StringLiterals;

void TColParams::Reset()
{
    // Attr and DataType tie the entry to its column, so they are saved before the assignment wipes
    // all fields and put back after it.
    const TkrAttribute *attr = Attr;
    const QString type = DataType;
    *this = TColParams();
    Attr = attr;
    DataType = type;
}

void InitColParams(TDataGenSettings &settings, const TkrEntityInstance &entity)
{
    // Clearing first matters: resize alone would keep the old entries, with their old parameters,
    // at the front.
    settings.ColParams.clear();
    const TkrAttributeList &attrs = entity.Attributes();
    settings.ColParams.resize(attrs.Count());
    // Entry i stands for attribute i. A logical column keeps its place but gets no Attr, so the
    // indexes still match. The entries hold plain pointers into the entity, which therefore has to
    // outlive them.
    for (qsizetype i = 0; i < attrs.Count(); ++i) {
        const TkrAttribute *a = attrs.GetItem(i);
        if (a->ColumnType() != stLogical)
            settings.ColParams[i].Attr = a;
    }
}

QString DgNumberText(double v)
{
    // Negative zero also compares equal to 0, so it comes out as "0" and not "-0".
    if (v == 0)
        return u"0"_s;
    // The shortest digits that read back as the same double, so a value survives being written to
    // the file and read again.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Strips just these four characters. QString::trimmed would also take off other Unicode blanks,
// such as the full-width space, which may be part of a value.
QString TrimEnds(QString s)
{
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString LinkText(const TColParams &p, const TkrModelInstance &model)
{
    // The name grows from right to left: column, table.column, schema.table.column, then the
    // database in front. A missing schema or database name adds no dot.
    QString text = p.LinkColumn ? p.LinkColumn->ColumnName() : QString();
    if (p.LinkTable) {
        text = p.LinkTable->PhysicalName() + u'.' + text;
        if (!p.LinkTable->Schema().isEmpty())
            text = p.LinkTable->Schema() + u'.' + text;
        // The database prefix applies to SQL Server models that span several databases; elsewhere
        // the text starts at the schema or table.
        if (IsSQLServerMultiDB(model.DBOption.DBType, model.DBOption.DBMulti)) {
            const QString db = model.GetDBMapPName(p.LinkTable->DBMappingID());
            if (!db.isEmpty())
                text = db + u'.' + text;
        }
    }
    return text;
}

} // namespace

QString ParameterText(const TColParams &p, const TkrModelInstance &model)
{
    QString text;
    switch (p.SetType) {
    case stSeqNum:
    case stRandNum:
        if (p.FlgPrefix && !p.StrPrefix.isEmpty())
            text += p.StrPrefix + u" + "_s;
        // A bound of 0 is shown as blank, and the range is left out when both are 0. Prefix "A", 1
        // to 100 and Marume 5 give "A + 1～100(5)"; 0 to 10 without a prefix gives "～10".
        if (p.NumFrom != 0 || p.NumTo != 0)
            text += (p.NumFrom != 0 ? DgNumberText(p.NumFrom) : QString()) + u"～"_s +
                    (p.NumTo != 0 ? DgNumberText(p.NumTo) : QString());
        if (p.Marume != 0)
            text += u'(' + DgNumberText(p.Marume) + u')';
        break;
    case stRandStr:
        // value() yields empty text for an index outside the list, where at() would assert.
        text = StrTypeTexts().value(p.StrType);
        break;
    case stSeqDate:
    case stRandDate:
        text = DateTypeTexts().value(p.DateType);
        break;
    case stIn: {
        // Empty entries at the end of the list leave bare commas behind, so all of them are cut:
        // "a", "b", "", "" joins to "a,b,," and shows as "a,b".
        text = TrimEnds(p.Variable.join(u','));
        while (text.endsWith(u','))
            text.chop(1);
        break;
    }
    case stVar:
        // Lines are joined by blanks here, and at most one closing comma is dropped, unlike the
        // list case above.
        text = TrimEnds(p.Variable.join(u' '));
        if (text.endsWith(u','))
            text.chop(1);
        break;
    case stTemplate:
        text = p.TemplateName1 + u' ' + p.TemplateName2;
        break;
    case stMaster:
        text = p.LinkColumn ? p.LinkColumn->ColumnName() : QString();
        break;
    case stLink:
        text = LinkText(p, model);
        break;
    default:
        break;
    }
    // The share of NULLs goes last, for instance " NULL10%", and is left out for kinds that take
    // no parameter.
    if (p.NullPar != 0 && SetTypeHasParameter(p.SetType))
        text += u" NULL"_s + QString::number(p.NullPar) + u'%';
    return text;
}

void NormaliseColParams(TDataGenSettings &settings, TkrDatabaseType db)
{
    const bool master = settings.Mode == TDgMode::Master;
    for (TColParams &p : settings.ColParams) {
        if (!p.Attr)
            continue;
        // A kind that the column, database or mode does not offer loses all its parameters, not
        // just the kind, since they would mean nothing to the default kind.
        if (!OfferedKinds(*p.Attr, db, master).contains(p.SetType)) {
            p.Reset();
            continue;
        }
        if (!SetTypeHasParameter(p.SetType))
            p.NullPar = 0;
        // Clamps to a percentage, so 120 becomes 100. The NOT NULL test below then forces 0
        // whatever was entered.
        p.NullPar = qBound(0, p.NullPar, 100);
        if (p.Attr->NotNull())
            p.NullPar = 0;
        if (!p.FlgPrefix)
            p.StrPrefix.clear();
        // A code definition on the column overrides the values typed in, so later changes to its
        // code list take effect here.
        if (p.SetType == stIn && p.Attr->CodeDefine())
            p.Variable = p.Attr->CodeDefine()->CodeList();
        // Runs after the code list is taken over, so that list is trimmed too. Empty values
        // between others stay: "a", "", "b", "" becomes "a", "", "b".
        if (p.SetType == stIn)
            while (!p.Variable.isEmpty() && p.Variable.last().isEmpty())
                p.Variable.removeLast();
    }
}

namespace {

// Makes a schema or table name usable as part of a file name: path separators, wildcards and
// control characters turn into underscores, so "a/b" becomes "a_b".
QString SafeFilePart(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    // Leading dots are replaced one for one, so ".." becomes "__" and cannot name the parent
    // folder. Dots further in are kept.
    qsizetype dots = 0;
    while (dots < out.size() && out.at(dots) == u'.')
        ++dots;
    out.replace(0, dots, QString(dots, u'_'));
    return out.isEmpty() ? u"_"_s : out;
}

QString DataGenFolder(const QString &dataGenPath)
{
    return QDir(dataGenPath).filePath(u"DATAGEN"_s);
}

// Written to the root element and also the highest version the reader accepts, so files with a
// lower number still load and those with a higher one are refused.
constexpr int kFileVersion = 20;

// An invalid date is stored as empty text, which the reader turns back into an invalid date. The
// format has to match the one in TAttrReader::Date.
QString DateText(const QDateTime &d)
{
    return d.isValid() ? d.toString(u"yyyy-MM-ddTHH:mm:ss"_s) : QString();
}

} // namespace

QString SettingsFilePath(const QString &dataGenPath, const QString &schema, const QString &table)
{
    // Schema "S" and table "T" give "S.T.prm"; without a schema it is "T.prm".
    const QString name = schema.isEmpty() ? SafeFilePart(table) : SafeFilePart(schema) + u'.' + SafeFilePart(table);
    return QDir(DataGenFolder(dataGenPath)).filePath(name + u".prm"_s);
}

QString LegacySettingsFilePath(const QString &dataGenPath, const QString &table)
{
    // The name without the schema. For a table that has none, this is the same path as
    // SettingsFilePath gives.
    return SettingsFilePath(dataGenPath, QString(), table);
}

QByteArray WriteSettingsXml(const TDataGenSettings &s)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"ERD"_s);
    w.writeAttribute(u"ERD-VERSION"_s, QString::number(kFileVersion));
    w.writeStartElement(u"DATAGEN"_s);
    w.writeAttribute(u"MODE"_s, QString::number(int(s.Mode)));
    w.writeAttribute(u"COUNT"_s, QString::number(s.Count));
    w.writeAttribute(u"MASTTABLE"_s, s.MasterTable);
    w.writeAttribute(u"COUNTF"_s, QString::number(s.CountFrom));
    w.writeAttribute(u"COUNTT"_s, QString::number(s.CountTo));
    w.writeAttribute(u"UPDATEWHERE"_s, s.Where);
    for (qsizetype i = 0; i < s.ColParams.size(); ++i) {
        const TColParams &p = s.ColParams.at(i);
        if (!p.Attr)
            continue;
        // The number is the entry's index and skips logical columns. The reader goes by NAME
        // instead, so settings still find their column after columns have been moved.
        w.writeStartElement(u"COL"_s + QString::number(i));
        w.writeAttribute(u"NAME"_s, p.Attr->ColumnName());
        w.writeAttribute(u"SETTYPE"_s, QString::number(int(p.SetType)));
        w.writeAttribute(u"NULLPAR"_s, QString::number(p.NullPar));
        w.writeAttribute(u"NUMFROM"_s, DgNumberText(p.NumFrom));
        w.writeAttribute(u"NUMTO"_s, DgNumberText(p.NumTo));
        w.writeAttribute(u"MARUME"_s, DgNumberText(p.Marume));
        w.writeAttribute(u"STRTYPE"_s, QString::number(p.StrType));
        w.writeAttribute(u"STRFULL"_s, p.StrFull ? u"1"_s : u"0"_s);
        w.writeAttribute(u"STRDIGIT"_s, p.StrDigit);
        w.writeAttribute(u"DATETYPE"_s, QString::number(p.DateType));
        w.writeAttribute(u"DATEFROM"_s, DateText(p.DateFrom));
        w.writeAttribute(u"DATETO"_s, DateText(p.DateTo));
        // Each line gets its own CR LF, the last one too. That keeps an empty list ("") apart from
        // a list holding one empty line (CR LF alone).
        QString variable;
        for (const QString &line : p.Variable)
            variable += line + u"\r\n"_s;
        w.writeAttribute(u"VARIABLE"_s, variable);
        w.writeAttribute(u"TEMP1"_s, p.TemplateName1);
        w.writeAttribute(u"TEMP2"_s, p.TemplateName2);
        w.writeAttribute(u"TEMPSEP"_s, p.TemplateSep);
        // Written as true/false, while STRFULL uses 1/0; the reader parses the two differently, so
        // neither form can change alone.
        w.writeAttribute(u"FLGPREFIX"_s, p.FlgPrefix ? u"true"_s : u"false"_s);
        w.writeAttribute(u"STRPREFIX"_s, p.StrPrefix);
        // Links are stored by name, since pointers mean nothing outside this model; no link gives
        // three empty attributes.
        w.writeAttribute(u"LINKOWNER"_s, p.LinkTable ? p.LinkTable->Schema() : QString());
        w.writeAttribute(u"LINKTABLE"_s, p.LinkTable ? p.LinkTable->PhysicalName() : QString());
        w.writeAttribute(u"LINKCOLUMN"_s, p.LinkColumn ? p.LinkColumn->ColumnName() : QString());
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

// Reads one element's attributes; the first fault names the attribute.
class TAttrReader
{
public:
    // The getters record a fault but still return a value, so a caller can read a whole element
    // and then test Fault() once before using the result.
    TAttrReader(const QXmlStreamAttributes &attrs, QString element)
        : m_attrs(attrs)
        , m_element(std::move(element))
    {
    }
    QString Text(const QString &name) const { return m_attrs.value(name).toString(); }
    int Int(const QString &name) { return Number<int>(name); }
    double Double(const QString &name) { return Number<double>(name); }
    QDateTime Date(const QString &name)
    {
        const QString v = Text(name);
        if (v.isEmpty())
            return {};
        QDateTime d = QDateTime::fromString(v, u"yyyy-MM-ddTHH:mm:ss"_s);
        if (!d.isValid())
            Fail(name);
        return d;
    }
    bool Bool(const QString &name)
    {
        // Absent counts as false. Case matters, and other spellings such as "1" are faults.
        const QString v = Text(name);
        if (v.isEmpty() || v == u"false"_s)
            return false;
        if (v == u"true"_s)
            return true;
        Fail(name);
        return false;
    }
    // An absent attribute reads as 0.
    template <class T> T Number(const QString &name)
    {
        const QStringView v = m_attrs.value(name);
        if (v.isEmpty())
            return 0;
        bool ok = false;
        const T n = std::is_same_v<T, int> ? T(v.toInt(&ok)) : T(v.toDouble(&ok));
        if (!ok || !std::isfinite(double(n)))
            Fail(name);
        return n;
    }
    void Fail(const QString &name)
    {
        // Later faults are ignored, so the message points at the first bad attribute in reading
        // order.
        if (m_fault.isEmpty())
            m_fault = u"%1 の %2 の値「%3」を読めません。"_s.arg(m_element, name, Text(name));
    }
    const QString &Fault() const { return m_fault; }

private:
    // A copy: the reader hands out its attributes by value.
    QXmlStreamAttributes m_attrs;
    QString m_element;
    QString m_fault;
};

} // namespace

bool ReadSettingsXml(const QByteArray &xml, const TkrModelInstance &model, TDataGenSettings &settings,
                     QString *message)
{
    auto fail = [&](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    // Work goes on in a copy, so a failure at any point leaves the caller's settings as they were.
    // Columns the file does not mention keep their present entries.
    TDataGenSettings out = settings;
    QHash<QString, qsizetype> byName; // first entry of each column name
    for (qsizetype i = 0; i < out.ColParams.size(); ++i)
        if (out.ColParams.at(i).Attr)
            byName.insert(out.ColParams.at(i).Attr->ColumnName(), i);
    // Tables by lower-case schema and name, built when a link needs one.
    QHash<QString, const TkrEntityInstance *> tables;
    // The map is filled on the first lookup, so files without links skip that cost. The separator
    // character keeps schema "a" with table "bc" apart from "ab" with "c". An unknown table gives
    // null.
    auto findTable = [&](const QString &schema, const QString &name) -> const TkrEntityInstance * {
        if (tables.isEmpty())
            for (const TkrEntityInstance *e : model.Entities())
                tables.insert(e->Schema().toLower() + u'\x1f' + e->PhysicalName().toLower(), e);
        return tables.value(schema.toLower() + u'\x1f' + name.toLower());
    };

    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        return fail(u"設定ファイルを読めません: %1"_s.arg(r.errorString()));
    if (r.name() != u"ERD"_s)
        return fail(u"設定ファイルではありません（ルート要素が ERD ではありません）。"_s);
    bool ok = false;
    const double version = r.attributes().value(u"ERD-VERSION"_s).toDouble(&ok);
    // A missing or non-numeric version is refused as well, because the conversion then fails.
    if (!ok || version > kFileVersion)
        return fail(u"この設定ファイルの版（%1）は読めません。"_s.arg(r.attributes().value(u"ERD-VERSION"_s)));
    while (r.readNextStartElement()) {
        if (r.name() != u"DATAGEN"_s) {
            // Without the skip, the next call would step into this element's children rather than
            // on to its sibling.
            r.skipCurrentElement();
            continue;
        }
        TAttrReader a(r.attributes(), u"DATAGEN"_s);
        const int mode = a.Int(u"MODE"_s);
        // A number outside 0 to 2 leaves the mode as it was instead of failing the load; an absent
        // MODE reads as 0.
        if (mode >= 0 && mode <= 2)
            out.Mode = TDgMode(mode);
        out.Count = a.Int(u"COUNT"_s);
        out.MasterTable = a.Text(u"MASTTABLE"_s);
        out.CountFrom = a.Int(u"COUNTF"_s);
        out.CountTo = a.Int(u"COUNTT"_s);
        out.Where = a.Text(u"UPDATEWHERE"_s);
        if (!a.Fault().isEmpty())
            return fail(a.Fault());
        while (r.readNextStartElement()) {
            const QString element = r.name().toString();
            TAttrReader c(r.attributes(), element);
            const qsizetype index = byName.value(c.Text(u"NAME"_s), -1);
            // Settings of a column the table does not have are dropped without an error.
            if (!element.startsWith(u"COL"_s) || index < 0) {
                r.skipCurrentElement();
                continue;
            }
            TColParams p = out.ColParams.at(index);
            p.Reset();
            const int type = c.Int(u"SETTYPE"_s);
            // The out-of-range value is still cast below, but the fault check returns before the
            // entry is stored.
            if (type < 0 || type >= kSetTypeCount)
                c.Fail(u"SETTYPE"_s);
            p.SetType = TSetType(type);
            p.NullPar = c.Int(u"NULLPAR"_s);
            p.NumFrom = c.Double(u"NUMFROM"_s);
            p.NumTo = c.Double(u"NUMTO"_s);
            p.Marume = c.Double(u"MARUME"_s);
            p.StrType = c.Int(u"STRTYPE"_s);
            p.StrFull = c.Int(u"STRFULL"_s) != 0;
            p.StrDigit = c.Text(u"STRDIGIT"_s);
            p.DateType = c.Int(u"DATETYPE"_s);
            p.DateFrom = c.Date(u"DATEFROM"_s);
            p.DateTo = c.Date(u"DATETO"_s);
            QString variable = c.Text(u"VARIABLE"_s);
            // Undoes the writer's format. CR LF alone is chopped to empty text and gives one empty
            // line; a truly empty attribute gives an empty list; "a" plus two CR LF gives "a" and
            // "".
            if (variable.endsWith(u"\r\n"_s))
                variable.chop(2);
            p.Variable = variable.isEmpty() && !c.Text(u"VARIABLE"_s).endsWith(u"\r\n"_s)
                             ? QStringList()
                             : variable.split(u"\r\n"_s);
            p.TemplateName1 = c.Text(u"TEMP1"_s);
            p.TemplateName2 = c.Text(u"TEMP2"_s);
            p.TemplateSep = c.Text(u"TEMPSEP"_s);
            p.FlgPrefix = c.Bool(u"FLGPREFIX"_s);
            p.StrPrefix = c.Text(u"STRPREFIX"_s);
            if (p.StrType < 0 || p.StrType >= StrTypeTexts().size())
                c.Fail(u"STRTYPE"_s);
            if (p.DateType < 0 || p.DateType >= DateTypeTexts().size())
                c.Fail(u"DATETYPE"_s);
            if (p.NullPar < 0 || p.NullPar > 100)
                c.Fail(u"NULLPAR"_s);
            if (!c.Fault().isEmpty())
                return fail(c.Fault());
            p.LinkTable = nullptr;
            p.LinkColumn = nullptr;
            const QString linkTable = c.Text(u"LINKTABLE"_s);
            // A table that is not in the model leaves both link pointers null and the load goes
            // on.
            if (!linkTable.isEmpty())
                p.LinkTable = findTable(c.Text(u"LINKOWNER"_s), linkTable);
            if (p.LinkTable)
                p.LinkColumn = p.LinkTable->Attributes().FindPName(c.Text(u"LINKCOLUMN"_s), false);
            if (p.SetType == stVar)
                p.NullPar = 0;
            out.ColParams[index] = p;
            // Moves past this element's end, so that the loop finds the next column.
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at an element's end and on malformed XML, so a
    // broken file shows up here. This has to come before the settings are handed over.
    if (r.hasError())
        return fail(u"設定ファイルを読めません（%1 行目）: %2"_s.arg(r.lineNumber()).arg(r.errorString()));
    settings = std::move(out);
    return true;
}

bool SaveSettingsFile(const QString &path, const TDataGenSettings &settings, QString *message)
{
    // The result is not tested here: if the folder could not be made, opening the file fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (message)
            *message = krSaveFailedText(path, file);
        return false;
    }
    file.write(WriteSettingsXml(settings));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // keeps the previous file. An earlier write error also makes commit fail, which is why write
    // is not checked itself.
    if (!file.commit()) {
        if (message)
            *message = krSaveFailedText(path, file);
        return false;
    }
    return true;
}

bool LoadSettingsFile(const QString &path, const TkrModelInstance &model, TDataGenSettings &settings,
                      QString *message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = u"%1 を読めません: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Collected locally, so the path can be put in front and message may be null.
    QString fault;
    if (!ReadSettingsXml(file.readAll(), model, settings, &fault)) {
        if (message)
            *message = QDir::toNativeSeparators(path) + u'\n' + fault;
        return false;
    }
    return true;
}
