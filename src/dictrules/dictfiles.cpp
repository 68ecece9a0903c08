/*
 * Moves rows between the conversion tables and their exchange files, and merges what was read into
 * a caller's table. The extension picks the form: text runs through ReadText and ScanRecords into
 * records of fields, XML through ReadExchangeXmlChildren into element subtrees. For the typed
 * tables, Traits supplies the step between a record and a row, so one set of templates reads,
 * writes, filters and merges them; the name dictionary has its own reader and writer. Import and
 * default-file functions differ only in which old rows they drop and which file rows they take,
 * and they do this after the read has succeeded. The functions at the end offer the same scanner
 * and writers to other exchange files.
 */
#include "dictrules/dictfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/krmisc.h"
#include "common/krutils.h"
#include "common/xmlsubtree.h"
#include "common/xmlwriter.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/modelfile.h"
#include "model/nametable.h"
#include "model/typetable.h"
#include "model/waitcursor.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = u"DBTYPE="_s;

// --- Reading XML ---

// The root's children named Element, in document order; the whole document
// is read first, so a damaged tail refuses the file before anything is used.
std::vector<TkrXmlElement> ReadRootChildren(const QString &FileName, const QString &Element)
{
    // The elements are collected in a local vector because ReadExchangeXmlChildren appends to its
    // output while it is still parsing; when it throws on a damaged tail, the partial result is
    // dropped here.
    std::vector<TkrXmlElement> found;
    ReadExchangeXmlChildren(FileName, Element, found);
    return found;
}

// --- Reading text ---

struct TRecord
{
    int Line = 0;              // 1-based line where the record starts
    // With Typed off this is FirstDBType for every record and carries no information.
    TkrDatabaseType DBType{};  // the type in force for this record
    QStringList Fields;
};

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QString ReadText(const QString &FileName, TkrTextEncoding Enc)
{
    QString text, error;
    if (!krReadTextFile(FileName, Enc, text, nullptr, &error))
        throw EkrError(u"%1 を開けません。\n%2"_s.arg(QDir::toNativeSeparators(FileName), error));
    // A file in another encoding decodes to replacement characters or, for
    // UTF-16 read as a byte encoding, to NULs: refuse it rather than append
    // garbled rows.
    if (text.contains(QChar::ReplacementCharacter) || text.contains(QChar(0)))
        throw EkrError(u"%1 は設定された文字コードで読み取れません。"_s.arg(QDir::toNativeSeparators(FileName)));
    return text;
}

// Splits the text into records of fields. A field that starts with a double
// quote runs to the closing quote (doubled quotes read as one, separators and
// line breaks inside belong to the field); what follows the closing quote up
// to the separator is kept as it stands. With Typed, a record that starts
// with "DBTYPE=" sets the type for it and the records after it; "DBTYPE="
// anywhere else is ordinary text. Empty lines give no record.
std::vector<TRecord> ScanRecords(const QString &text, QChar sep, bool Typed, TkrDatabaseType FirstDBType)
{
    std::vector<TRecord> records;
    const qsizetype n = text.size();
    qsizetype p = 0;
    int line = 1;
    TkrDatabaseType current = FirstDBType;
    // Steps over one line break at q and counts it: CR LF together, or a single CR or LF. The
    // caller must make sure that q is inside the text and stands on a break.
    auto endLine = [&](qsizetype &q) {
        if (text[q] == u'\r' && q + 1 < n && text[q + 1] == u'\n')
            ++q;
        ++q;
        ++line;
    };
    while (p < n) {
        // Only a line with no characters at all is passed over; a line of blanks still becomes a
        // record with one field.
        if (IsLineBreak(text[p])) {
            endLine(p);
            continue;
        }
        TRecord rec;
        rec.Line = line;
        // The prefix is looked for only here, at the start of a record, and in exactly this case.
        // For example, DBTYPE=1,"A ""B""",2 sets type 1 and gives the fields A "B" and 2.
        if (Typed && QStringView(text).mid(p, kPrefix.size()) == kPrefix) {
            p += kPrefix.size();
            // At the end of the text the null character stands in, which fails the digit test and
            // so raises the error instead of reading past the end.
            const QChar d = p < n ? text[p] : QChar();
            if (d < u'0' || d > u'9')
                throw EkrError(u"%1 行目: \"DBTYPE=\" の後に数字がありません。"_s.arg(line));
            // Digits 0 to 7 select a type. An 8 or 9 is consumed as well but leaves the type in
            // force unchanged.
            if (d <= u'7')
                current = TkrDatabaseType(d.unicode() - u'0');
            ++p;
            // the comma behind the digit, whatever it is
            if (p < n && !IsLineBreak(text[p]))
                ++p;
        }
        rec.DBType = current;
        for (;;) {
            QString field;
            // A quote opens a quoted field only as the field's first character; in ab"c" the
            // quotes are ordinary text. If the closing quote is missing, the field takes the rest
            // of the text, line breaks included.
            if (p < n && text[p] == u'"') {
                ++p;
                while (p < n) {
                    if (text[p] == u'"') {
                        if (p + 1 < n && text[p + 1] == u'"') {
                            field += u'"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    // Breaks inside quotes bypass endLine, so they are counted here to keep the
                    // line numbers of later records right. Counting LF alone keeps a CR LF pair
                    // from counting twice.
                    if (text[p] == u'\n')
                        ++line;
                    field += text[p++];
                }
            }
            // Reads an unquoted field whole, or whatever follows a closing quote: "a,b"x gives
            // a,bx.
            const qsizetype start = p;
            while (p < n && text[p] != sep && !IsLineBreak(text[p]))
                ++p;
            field += QStringView(text).mid(start, p - start);
            rec.Fields.append(field);
            // A separator always promises another field, so a line ending in one gets an empty
            // last field: "a," gives a and an empty text.
            if (p < n && text[p] == sep) {
                ++p;
                continue;
            }
            break;
        }
        records.push_back(std::move(rec));
        // The field loop stops only at the end of the text or on a line break, which is what
        // endLine requires.
        if (p < n)
            endLine(p);
    }
    return records;
}

QChar Separator(const QString &FileName)
{
    // Any name other than .txt gets the comma, XML names included. The table readers and writers
    // branch off for XML before they ask, but ReadExchangeRecords does not, so it scans such a
    // file as comma text.
    return DictFileForm(FileName) == TkrDictFileForm::Tab ? u'\t' : u',';
}

// A short record reads as if its missing fields were empty, so the row builders need no length
// checks.
QString FieldAt(const QStringList &f, int i)
{
    return i < f.size() ? f.at(i) : QString();
}

// An empty, missing, non-numeric or overflowing field gives defaultValue; "12x" is not read as 12.
int IntAt(const QStringList &f, int i, int defaultValue)
{
    bool ok = false;
    const int v = TrimBlank(FieldAt(f, i)).toInt(&ok);
    return ok ? v : defaultValue;
}

// Brings any number from a file into the three rules: -1 and 0 give ltNone, 1 gives ltOptional, 2
// and above give ltMandatory.
TkrLengthType ClampRule(int v)
{
    return v <= 0 ? ltNone : v == 1 ? ltOptional : ltMandatory;
}

// --- Writing ---

void WriteText(const QString &FileName, const QStringList &lines, TkrTextEncoding Enc)
{
    const QString text = LinesText(lines);
    // Shift-JIS turns what it cannot hold into "?": refuse instead of writing
    // a file that reads back otherwise.
    if (krDecodeText(krEncodeText(text, Enc), Enc) != text)
        throw EkrError(u"%1 には設定された文字コードで書けない文字が含まれています。"_s.arg(
            QDir::toNativeSeparators(FileName)));
    QString error;
    if (!krWriteTextFile(FileName, text, Enc, false, &error))
        throw EkrError(error);
}

// Wraps what save writes in the root element that ReadExchangeXmlChildren demands. The version
// attribute has to be written before save runs, because attributes belong to the start tag, which
// the first child closes.
template <class Save> void WriteXml(const QString &FileName, Save save)
{
    SaveModelXml(FileName, [&save](TkrXmlWriter &w) {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(u"ERD"_s);
        w.writeAttribute(u"ERD-VERSION"_s, u"1"_s);
        save(w);
        w.writeEndElement();
        w.writeEndDocument();
    });
}

// The comma is written in TAB files too; ScanRecords skips exactly one character after the digit,
// so both forms read back. The scanner takes a single digit from 0 to 7, so the enum's numeric
// values are part of the file format.
QString PrefixOf(TkrDatabaseType t)
{
    return kPrefix + QString::number(int(t)) + u',';
}

QString JoinFields(const QStringList &fields, QChar sep)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted.append(CSVQuote(f));
    return quoted.join(sep);
}

// --- The four typed tables ---

template <class T> struct Traits;

// Each Traits specialization tells the templates below how a table's row becomes fields and back.
// Fields and AddFields must agree on the order, or a written file would read back with its columns
// exchanged.
template <> struct Traits<TkrTypeTable>
{
    static QString Element() { return u"TYPETABLE"_s; }
    static constexpr bool PerRowElements = true;
    static QStringList Fields(const TkrTypeTable &t, int i)
    {
        return {t.GetName(i), QString::number(int(t.GetLengthType(i))), QString::number(int(t.GetScaleType(i))),
                QString::number(t.GetDefaultLength(i)), QString::number(t.GetDefaultScale(i))};
    }
    static void AddFields(TkrTypeTable &t, TkrDatabaseType db, const QStringList &f)
    {
        // Lengths and scales below 1 or unreadable become 0. The fields T, 2, 0, 20 and an empty
        // one give the type T with a mandatory length, no scale, default length 20 and default
        // scale 0.
        const int len = IntAt(f, 3, 0);
        const int scl = IntAt(f, 4, 0);
        t.Add(db, FieldAt(f, 0), ClampRule(IntAt(f, 1, 0)), ClampRule(IntAt(f, 2, 0)), len < 1 ? 0 : len,
              scl < 1 ? 0 : scl);
    }
    static void CopyRow(const TkrTypeTable &s, int i, TkrTypeTable &d)
    {
        d.Add(s.GetDBType(i), s.GetName(i), s.GetLengthType(i), s.GetScaleType(i), s.GetDefaultLength(i),
              s.GetDefaultScale(i));
    }
    static QString Key(const TkrTypeTable &t, int i) { return t.GetName(i); }
};

template <> struct Traits<TkrDateTable>
{
    static QString Element() { return u"DATETABLE"_s; }
    static constexpr bool PerRowElements = true;
    static QStringList Fields(const TkrDateTable &t, int i) { return {t.GetName(i)}; }
    static void AddFields(TkrDateTable &t, TkrDatabaseType db, const QStringList &f) { t.Add(db, FieldAt(f, 0)); }
    static void CopyRow(const TkrDateTable &s, int i, TkrDateTable &d) { d.Add(s.GetDBType(i), s.GetName(i)); }
    static QString Key(const TkrDateTable &t, int i) { return t.GetName(i); }
};

// Shared by both maps: a row holds one text per database type, in the order of the enum, and its
// own type says which column is the source.
struct ColumnMapTraits
{
    static constexpr bool PerRowElements = false;
    static QStringList Fields(const TkrDBColumnMap &t, int i)
    {
        QStringList f;
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            f.append(t.GetColumn(i, TkrDatabaseType(c)));
        return f;
    }
    static void AddFields(TkrDBColumnMap &t, TkrDatabaseType db, const QStringList &f)
    {
        // Takes exactly eight texts, one for each type digit the scanner accepts. CopyRow goes
        // through here as well, so a further database type needs another argument here or its
        // column would be lost even in copies within memory.
        t.Add(db, FieldAt(f, 0), FieldAt(f, 1), FieldAt(f, 2), FieldAt(f, 3), FieldAt(f, 4), FieldAt(f, 5),
              FieldAt(f, 6), FieldAt(f, 7));
    }
    static void CopyRow(const TkrDBColumnMap &s, int i, TkrDBColumnMap &d) { AddFields(d, s.GetDBType(i), Fields(s, i)); }
    // The key is the text in the column of the row's own type: a row of type 2 is identified by
    // column 2. LoadDefaultMap uses it to find rows that map the same source.
    static QString Key(const TkrDBColumnMap &t, int i) { return t.GetColumn(i, t.GetDBType(i)); }
};

template <> struct Traits<TkrDataMap> : ColumnMapTraits
{
    static QString Element() { return u"DATAMAP"_s; }
};
template <> struct Traits<TkrDefaultDateMap> : ColumnMapTraits
{
    static QString Element() { return u"DEFAULTDATEMAP"_s; }
};

// An empty table of T with no model.
template <class T> std::unique_ptr<T> EmptyTable()
{
    auto t = std::make_unique<T>(nullptr);
    // Clears whatever the constructor may have put in, since the templates below take every row of
    // such a table for one that was read or kept.
    t->Clear();
    return t;
}

template <class T>
void ReadTyped(const QString &FileName, T &Rows, TkrTextEncoding Enc, TkrDatabaseType FirstDBType)
{
    using Tr = Traits<T>;
    TkrSQLWaitCursor wait;
    auto read = EmptyTable<T>();
    // The XML branch uses neither Enc nor FirstDBType; they matter for text files only.
    if (DictFileForm(FileName) == TkrDictFileForm::Xml) {
        for (const TkrXmlElement &e : ReadRootChildren(FileName, Tr::Element()))
            read->LoadFromXML(e);
    } else {
        const auto records = ScanRecords(ReadText(FileName, Enc), Separator(FileName), true, FirstDBType);
        for (const TRecord &r : records)
            Tr::AddFields(*read, r.DBType, r.Fields);
    }
    // Rows is first touched here, after the whole file has parsed. An exception above leaves it as
    // it was, and the import functions below rely on that.
    for (int i = 0; i < read->Count(); ++i)
        Tr::CopyRow(*read, i, Rows);
}

template <class T> void WriteTyped(const QString &FileName, const T &Rows, TkrTextEncoding Enc)
{
    using Tr = Traits<T>;
    TkrSQLWaitCursor wait;
    const TkrDictFileForm form = DictFileForm(FileName);
    if (form == TkrDictFileForm::Xml) {
        WriteXml(FileName, [&Rows](TkrXmlWriter &w) { Rows.SaveToXML(w); });
        return;
    }
    const QChar sep = Separator(FileName);
    QStringList lines;
    lines.reserve(Rows.Count());
    // Every line carries its own type prefix, so rows of different types may stand in any order
    // and none depends on the line before it.
    for (int i = 0; i < Rows.Count(); ++i)
        lines.append(PrefixOf(Rows.GetDBType(i)) + JoinFields(Tr::Fields(Rows, i), sep));
    WriteText(FileName, lines, Enc);
}

// Table keeps the rows Keep accepts, in order; the others go.
template <class T, class Keep> void KeepRows(T &Table, Keep keep)
{
    auto kept = EmptyTable<T>();
    for (int i = 0; i < Table.Count(); ++i)
        if (keep(i))
            Traits<T>::CopyRow(Table, i, *kept);
    if (kept->Count() != Table.Count())
        Table.Assign(*kept);
}

// DBType has two uses: it labels text rows that stand before any type prefix, and it names the old
// rows to remove. File rows of other types are added beside the existing ones. With DBType 0 and a
// file holding types 0 and 1, the old type 0 rows go, while the old type 1 rows stay and gain the
// new ones.
template <class T> void ImportReplacingType(TkrDatabaseType DBType, const QString &FileName, T &Table)
{
    auto read = EmptyTable<T>();
    // The file must be read before KeepRows, so that one that cannot be read does not cost the
    // table its old rows.
    ReadTyped(FileName, *read, GetFileEncoding(), DBType);
    KeepRows(Table, [&](int i) { return Table.GetDBType(i) != DBType; });
    for (int i = 0; i < read->Count(); ++i)
        Traits<T>::CopyRow(*read, i, Table);
}

template <class T> void ImportAppending(TkrDatabaseType DBType, const QString &FileName, T &Table)
{
    ReadTyped(FileName, Table, GetFileEncoding(), DBType);
}

// Like ImportReplacingType, but file rows of other types are counted instead of added. The count
// lets the caller tell the user how many rows were not taken.
template <class T> int ImportRowsOf(TkrDatabaseType DBType, const QString &FileName, T &Table)
{
    auto read = EmptyTable<T>();
    ReadTyped(FileName, *read, GetFileEncoding(), DBType);
    KeepRows(Table, [&](int i) { return Table.GetDBType(i) != DBType; });
    int others = 0;
    for (int i = 0; i < read->Count(); ++i) {
        if (read->GetDBType(i) == DBType)
            Traits<T>::CopyRow(*read, i, Table);
        else
            ++others;
    }
    return others;
}

} // namespace

TkrDictFileForm DictFileForm(const QString &FileName)
{
    // Only the part after the last dot counts, so a.b.TXT is TAB text and a name without an
    // extension is XML.
    const QString ext = QFileInfo(FileName).suffix();
    if (ext.compare(u"txt"_s, Qt::CaseInsensitive) == 0)
        return TkrDictFileForm::Tab;
    if (ext.compare(u"csv"_s, Qt::CaseInsensitive) == 0)
        return TkrDictFileForm::Csv;
    return TkrDictFileForm::Xml;
}

// --- Name dictionary ---

void ReadNameTableFile(const QString &FileName, TkrNameTable &Rows, TkrTextEncoding Enc, TkrDictReadNotes *Notes)
{
    TkrSQLWaitCursor wait;
    TkrNameTable read;
    QStringList skipped;
    if (DictFileForm(FileName) == TkrDictFileForm::Xml) {
        for (const TkrXmlElement &e : ReadRootChildren(FileName, u"NAMETABLE"_s))
            read.LoadFromXML(e);
        // A row with an empty word would match every name.
        TkrNameTable kept;
        // XML rows are checked after loading, so the number in a note is the row's position among
        // the rows read; for text files it is the line where the record starts.
        for (int i = 0; i < read.Count(); ++i) {
            if (TrimBlank(read.GetPhysicalName(i)).isEmpty() || TrimBlank(read.GetLogicalName(i)).isEmpty())
                skipped.append(u"%1 行目: 物理名と論理名の両方が必要です。"_s.arg(i + 1));
            else
                kept.Add(read.GetPhysicalName(i), read.GetLogicalName(i), read.GetConvertType(i));
        }
        read.Assign(kept);
    } else {
        const auto records = ScanRecords(ReadText(FileName, Enc), Separator(FileName), false, dtOracle);
        for (const TRecord &r : records) {
            const QString p = FieldAt(r.Fields, 0);
            const QString l = FieldAt(r.Fields, 1);
            // Blanks are trimmed for this test only; the words are stored as they stand in the
            // file.
            if (TrimBlank(p).isEmpty() || TrimBlank(l).isEmpty()) {
                skipped.append(u"%1 行目: 物理名と論理名の両方が必要です。"_s.arg(r.Line));
                continue;
            }
            // A missing or unreadable code counts as 1 and others are forced into 0 to 3, so 7
            // becomes 3 and -2 becomes 0. This keeps the cast within the range the code accepts.
            const int code = std::clamp(IntAt(r.Fields, 2, 1), 0, 3);
            read.Add(p, l, TkrConvertType(code));
        }
    }
    // The dictionary and the notes change only after the whole file has been read. Notes are
    // appended, so one object can gather the notes of several reads.
    Rows.AddNameTable(read);
    if (Notes)
        Notes->Skipped += skipped;
}

void WriteNameTableFile(const QString &FileName, const TkrNameTable &Rows, TkrTextEncoding Enc)
{
    TkrSQLWaitCursor wait;
    if (DictFileForm(FileName) == TkrDictFileForm::Xml) {
        WriteXml(FileName, [&Rows](TkrXmlWriter &w) { Rows.SaveToXML(w); });
        return;
    }
    const QChar sep = Separator(FileName);
    QStringList lines;
    lines.reserve(Rows.Count());
    // The convert type follows the two words as a bare number, the third field that
    // ReadNameTableFile looks for.
    for (int i = 0; i < Rows.Count(); ++i)
        lines.append(JoinFields({Rows.GetPhysicalName(i), Rows.GetLogicalName(i)}, sep) + sep +
                     QString::number(int(Rows.GetConvertType(i))));
    WriteText(FileName, lines, Enc);
}

void ImportNameTable(const QString &FileName, TkrNameTable &Table, TkrDictReadNotes *Notes)
{
    ReadNameTableFile(FileName, Table, GetFileEncoding(), Notes);
}

// --- Typed tables ---

void ReadTypeTableFile(const QString &FileName, TkrTypeTable &Rows, TkrTextEncoding Enc, TkrDatabaseType First)
{
    ReadTyped(FileName, Rows, Enc, First);
}
void ReadDateTableFile(const QString &FileName, TkrDateTable &Rows, TkrTextEncoding Enc, TkrDatabaseType First)
{
    ReadTyped(FileName, Rows, Enc, First);
}
void ReadDataMapFile(const QString &FileName, TkrDataMap &Rows, TkrTextEncoding Enc, TkrDatabaseType First)
{
    ReadTyped(FileName, Rows, Enc, First);
}
void ReadDefaultDateMapFile(const QString &FileName, TkrDefaultDateMap &Rows, TkrTextEncoding Enc,
                            TkrDatabaseType First)
{
    ReadTyped(FileName, Rows, Enc, First);
}

void WriteTypeTableFile(const QString &FileName, const TkrTypeTable &Rows, TkrTextEncoding Enc)
{
    WriteTyped(FileName, Rows, Enc);
}
void WriteDateTableFile(const QString &FileName, const TkrDateTable &Rows, TkrTextEncoding Enc)
{
    WriteTyped(FileName, Rows, Enc);
}
void WriteDataMapFile(const QString &FileName, const TkrDataMap &Rows, TkrTextEncoding Enc)
{
    WriteTyped(FileName, Rows, Enc);
}
void WriteDefaultDateMapFile(const QString &FileName, const TkrDefaultDateMap &Rows, TkrTextEncoding Enc)
{
    WriteTyped(FileName, Rows, Enc);
}

void ImportTypeTable(TkrDatabaseType DBType, const QString &FileName, TkrTypeTable &Table)
{
    ImportReplacingType(DBType, FileName, Table);
}
void ImportDateTable(TkrDatabaseType DBType, const QString &FileName, TkrDateTable &Table)
{
    ImportReplacingType(DBType, FileName, Table);
}
// Nothing is removed, so importing the same file twice adds its rows twice. DBType serves only to
// label text rows without a type prefix of their own.
void ImportDataMap(TkrDatabaseType DBType, const QString &FileName, TkrDataMap &Table)
{
    ImportAppending(DBType, FileName, Table);
}
void ImportDefaultDateMap(TkrDatabaseType DBType, const QString &FileName, TkrDefaultDateMap &Table)
{
    ImportAppending(DBType, FileName, Table);
}

int ImportTypeTableRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrTypeTable &Table)
{
    return ImportRowsOf(DBType, FileName, Table);
}
int ImportDateTableRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDateTable &Table)
{
    return ImportRowsOf(DBType, FileName, Table);
}
int ImportDataMapRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDataMap &Table)
{
    return ImportRowsOf(DBType, FileName, Table);
}
int ImportDefaultDateMapRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDefaultDateMap &Table)
{
    return ImportRowsOf(DBType, FileName, Table);
}

// --- Default files of a new model ---

void LoadDefaultTypeTable(const QString &FileName, TkrTypeTable &Table)
{
    auto read = EmptyTable<TkrTypeTable>();
    ReadTyped(FileName, *read, GetFileEncoding(), dtOracle);
    // Marks the types of which the file has at least one row. Those types lose all their rows in
    // Table, while types the file does not mention keep theirs: a file with only type 3 rows
    // replaces type 3 alone.
    std::array<bool, kDatabaseTypeCount> inFile{};
    for (int i = 0; i < read->Count(); ++i)
        inFile[read->GetDBType(i)] = true;
    KeepRows(Table, [&](int i) { return !inFile[Table.GetDBType(i)]; });
    for (int i = 0; i < read->Count(); ++i)
        Traits<TkrTypeTable>::CopyRow(*read, i, Table);
}

namespace {

// The file's rows first, then the table's rows whose source type and text
// the file does not map, so a user's row wins over a built-in one.
template <class T> void LoadDefaultMap(const QString &FileName, T &Table)
{
    auto read = EmptyTable<T>();
    ReadTyped(FileName, *read, GetFileEncoding(), dtOracle);
    // Keys are compared exactly, including case, and together with the type: a file row for type 0
    // and text D displaces a type 0 row for D but not a type 1 row for D.
    QSet<QPair<int, QString>> mapped;
    for (int i = 0; i < read->Count(); ++i)
        mapped.insert({int(read->GetDBType(i)), ColumnMapTraits::Key(*read, i)});
    // mapped holds the file's keys only and is not extended here, so table rows that share a key
    // among themselves all survive if the file does not map it.
    for (int i = 0; i < Table.Count(); ++i)
        if (!mapped.contains({int(Table.GetDBType(i)), ColumnMapTraits::Key(Table, i)}))
            Traits<T>::CopyRow(Table, i, *read);
    Table.Assign(*read);
}

} // namespace

void LoadDefaultDataMap(const QString &FileName, TkrDataMap &Table)
{
    LoadDefaultMap(FileName, Table);
}

void LoadDefaultDateMap(const QString &FileName, TkrDefaultDateMap &Table)
{
    LoadDefaultMap(FileName, Table);
}

// --- Shared with the definition files ---

std::vector<TkrExchangeRecord> ReadExchangeRecords(const QString &FileName, TkrTextEncoding Enc, QString *Text)
{
    const QString text = ReadText(FileName, Enc);
    std::vector<TkrExchangeRecord> out;
    // Scanned without types, so a line starting with "DBTYPE=" is ordinary text here and the type
    // passed has no effect.
    for (TRecord &r : ScanRecords(text, Separator(FileName), false, dtOracle))
        out.push_back({r.Line, std::move(r.Fields)});
    // Set last, so a file that ReadText refuses leaves the caller's text unchanged.
    if (Text)
        *Text = text;
    return out;
}

QStringList ReadExchangeXmlChildren(const QString &FileName, const QString &Element,
                                    std::vector<TkrXmlElement> &Children)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EkrError(u"%1 を開けません。\n%2"_s.arg(QDir::toNativeSeparators(FileName), f.errorString()));
    QXmlStreamReader r(&f);
    // Skips the declaration and comments in front of the root. An empty or non-XML file ends this
    // loop without a start element and gets the format error; well-formed XML with another root
    // gets the version error.
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (r.hasError() || !r.isStartElement())
        throw EkrError(ModelFileFormatErrorText());
    if (r.qualifiedName() != u"ERD")
        throw EkrError(ModelFileVersionErrorText());
    QStringList others;
    while (r.readNextStartElement()) {
        if (r.qualifiedName() == Element) {
            Children.push_back(ReadXmlSubtree(r));
        } else {
            // The name must be copied before skipCurrentElement, because qualifiedName returns a
            // view that does not outlive the reader's next step.
            others.append(r.qualifiedName().toString());
            r.skipCurrentElement();
        }
    }
    // Reads on behind the root's end so that a cut-off file or stray content there is also found.
    // Children may already hold elements when this throws, so a caller must not use them after an
    // exception.
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        throw EkrError(ModelFileFormatErrorText());
    return others;
}

// The lines are written as given, so fields have to be quoted and joined beforehand, normally by
// JoinExchangeFields.
void WriteExchangeText(const QString &FileName, const QStringList &lines, TkrTextEncoding Enc)
{
    WriteText(FileName, lines, Enc);
}

void WriteExchangeXml(const QString &FileName, const std::function<void(TkrXmlWriter &)> &save)
{
    WriteXml(FileName, save);
}

// sep has to match what Separator derives from the file name, TAB for .txt and a comma otherwise,
// or ReadExchangeRecords will not split the fields where they were joined.
QString JoinExchangeFields(const QStringList &fields, QChar sep)
{
    return JoinFields(fields, sep);
}
