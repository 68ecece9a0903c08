/*
 * Moves shared defaults, rules, DB mappings and code sets between the model and exchange files,
 * and stores the edits made to them. ReadDefinitionFile turns a text or XML file into plain
 * records and throws EkrError on bad content; it does not touch the model, so a refused file
 * changes nothing. ImportDefinitionRecords then makes model objects from the records under unused
 * names. WriteDefinitionFile goes the other way, and its field order must match what the readers
 * expect. For editing, CheckCodeSet has to pass before SaveCodeSet, which stores what it is given.
 */
#include "editorrules/deffiles.h"

#include <QSet>

#include <algorithm>

#include "common/krutils.h"
#include "common/xmlelement.h"
#include "common/xmlwriter.h"
#include "dictrules/dictfiles.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

QString WrongContentText()
{
    return u"ファイル内容が正しくありません。"_s;
}

// Line breaks of a read field as the reader hands them on: CR LF.
QString CrLf(const QString &s)
{
    // Text without a line break, the usual case, is returned without the three replacements.
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString t = s;
    // The order matters: pairs shrink to LF first, then lone CRs become LF, and last each LF grows
    // to CR LF. Expanding first would double the CR of pairs already there.
    t.replace(u"\r\n"_s, u"\n"_s);
    t.replace(u'\r', u'\n');
    t.replace(u"\n"_s, u"\r\n"_s);
    return t;
}

// A line with too few fields reads as if the absent ones were empty, so callers need no length
// check.
QString DefFieldAt(const QStringList &f, int i)
{
    return i < f.size() ? CrLf(f.at(i)) : QString();
}

// A number is false when 0; "True" and "False" in any case; anything else
// is refused.
bool ParseBool(const QString &text, bool &ok)
{
    // The writer's -1 and 0 come back as true and false. Blank text is refused, because toLongLong
    // fails on it. The result means something just when ok is true.
    const QString t = text.trimmed();
    ok = true;
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    const qlonglong v = t.toLongLong(&ok);
    return ok && v != 0;
}

[[noreturn]] void BadValue(int line, const QString &text)
{
    // The file's text goes in last, so a percent sign in it is not taken for a placeholder.
    throw EkrError(u"%1\n%2 行目: '%3' は正しい値ではありません。"_s.arg(WrongContentText()).arg(line).arg(text));
}

[[noreturn]] void BadAttribute(const QString &object, const QString &attribute, const QString &text)
{
    // The call with several arguments replaces all placeholders in one step, so a percent sign in
    // a name or value stays as it is.
    throw EkrError(u"%1\n%2: %3='%4' は正しい値ではありません。"_s.arg(WrongContentText(), object, attribute, text));
}

// A colour as the files carry it: a decimal 32-bit signed integer.
TColor ParseColor(const QString &text, bool &ok)
{
    // Empty text, hexadecimal digits or a number above 2147483647 clear ok, and the 0 returned
    // then is no colour.
    return TColor(text.trimmed().toInt(&ok));
}

// A DB-mapping line: the ID is not read back, 1 is the name, 2 the colour,
// and the last field, whatever its place, the database.
TkrDefRecord DBMappingRecord(const TkrExchangeRecord &line)
{
    TkrDefRecord r;
    const qsizetype last = line.Fields.size() - 1;
    for (qsizetype i = 1; i <= last; ++i) {
        const QString field = DefFieldAt(line.Fields, int(i));
        // Tested before the fixed places, so the database wins on a short line:
        // 3,Sales,255,SALESDB fills all three values, 3,Sales,SALESDB leaves the colour at its
        // default, and 3,SALESDB leaves the name empty. Fields between the colour and the last are
        // ignored.
        if (i == last) {
            r.Database = field;
        } else if (i == 1) {
            r.Name = field;
        } else if (i == 2) {
            bool ok = false;
            r.BackColor = ParseColor(field, ok);
            if (!ok)
                BadValue(line.Line, field);
        }
    }
    return r;
}

std::vector<TkrDefRecord> ReadDefText(TkrDefFamily f, const QString &FileName, TkrTextEncoding Enc)
{
    QString text;
    const std::vector<TkrExchangeRecord> lines = ReadExchangeRecords(FileName, Enc, &text);
    const QString header = DefFamilyElement(f);
    // The header line alone: the family's name and nothing else on it.
    const bool headerOk = !lines.empty() && text.startsWith(header) && lines.front().Line == 1 &&
                          lines.front().Fields.first() == header &&
                          std::all_of(lines.front().Fields.begin() + 1, lines.front().Fields.end(),
                                      [](const QString &s) { return s.isEmpty(); });
    // Checked before any record is built, so a file of another family is refused as a whole. Empty
    // fields after the name are accepted.
    if (!headerOk)
        throw EkrError(WrongContentText());
    std::vector<TkrDefRecord> out;
    if (f == TkrDefFamily::DBMapping) {
        // Index 0 is the header line, so a file with nothing else gives no records.
        for (size_t i = 1; i < lines.size(); ++i)
            out.push_back(DBMappingRecord(lines[i]));
        return out;
    }
    if (f != TkrDefFamily::CodeDefine) {
        for (size_t i = 1; i < lines.size(); ++i)
            out.push_back({DefFieldAt(lines[i].Fields, 0), DefFieldAt(lines[i].Fields, 1)});
        return out;
    }
    // Code sets: an "H" line announces N codes; a new set starts once N code
    // lines followed it, so with another count codes fall to the neighbour.
    qlonglong announced = 0;
    qlonglong codes = 0;
    // The loop writes into out.back(), so one record must exist before it starts. With a header
    // alone, none is made and the result is empty.
    if (lines.size() > 1)
        out.emplace_back();
    for (size_t i = 1; i < lines.size(); ++i) {
        const QStringList &fields = lines[i].Fields;
        // Fetched anew for each line, because emplace_back may move the records. It is not used
        // after the emplace_back below.
        TkrDefRecord &r = out.back();
        if (fields.first() == u"H") {
            r.Name = DefFieldAt(fields, 1);
            bool ok = false;
            r.Seiyaku = ParseBool(DefFieldAt(fields, 2), ok);
            if (!ok)
                BadValue(lines[i].Line, DefFieldAt(fields, 2));
            announced = DefFieldAt(fields, 3).trimmed().toLongLong(&ok);
            if (!ok)
                BadValue(lines[i].Line, DefFieldAt(fields, 3));
        } else {
            // Whatever does not start with H counts as a code line; its first field is not tested
            // further. Code and name are added as a pair, so both lists keep the same length.
            r.Codes.append(DefFieldAt(fields, 1));
            r.CodeNames.append(DefFieldAt(fields, 2));
            ++codes;
        }
        // For a set announcing 2 codes, codes is 0 after the H line, 1 after the first code and 2
        // after the second, which opens the next record. An announced 0 opens it right after the H
        // line. The last line opens none, so no empty set is left at the end.
        if (i + 1 < lines.size() && codes >= announced) {
            out.emplace_back();
            codes = 0;
        }
    }
    return out;
}

std::vector<TkrDefRecord> ReadXml(TkrDefFamily f, const QString &FileName)
{
    std::vector<TkrXmlElement> children;
    const QString element = DefFamilyElement(f);
    // A non-empty result means that the reader refused the file; its text is replaced by the
    // general message.
    if (!ReadExchangeXmlChildren(FileName, element, children).isEmpty())
        throw EkrError(WrongContentText());
    std::vector<TkrDefRecord> out;
    out.reserve(children.size());
    for (const TkrXmlElement &e : children) {
        TkrDefRecord r;
        if (f == TkrDefFamily::DBMapping) {
            r.Name = XmlReadStr(e, u"NAME"_s);
            bool ok = false;
            const QString color = XmlReadStr(e, u"BACKCOLOR"_s);
            r.BackColor = ParseColor(color, ok);
            if (!ok)
                BadAttribute(r.Name, u"BACKCOLOR"_s, color);
            r.Database = XmlReadStr(e, u"DATABASE"_s);
        } else if (f != TkrDefFamily::CodeDefine) {
            // Defaults and rules carry their name in L-NAME, unlike the other two families, which
            // use NAME.
            r.Name = XmlReadStr(e, u"L-NAME"_s);
            r.Value = XmlReadStr(e, u"VALUE"_s);
        } else {
            r.Name = XmlReadStr(e, u"NAME"_s);
            bool ok = false;
            const QString seiyaku = XmlReadStr(e, u"SEIYAKU"_s);
            r.Seiyaku = ParseBool(seiyaku, ok);
            if (!ok)
                BadAttribute(r.Name, u"SEIYAKU"_s, seiyaku);
            // The order of the DEFINES elements becomes the order of the codes. Each adds to both
            // lists, so an index names the same pair in either.
            for (TkrXmlElement d = e.firstChildElement(u"DEFINES"_s); !d.isNull();
                 d = d.nextSiblingElement(u"DEFINES"_s)) {
                r.Codes.append(XmlReadStr(d, u"CODE"_s));
                r.CodeNames.append(XmlReadStr(d, u"CODENAME"_s));
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

template <class T> const QList<TkrModelObject *> &ItemsOf(const T &list)
{
    return list.RawItems();
}

// Returns the model's own list, not a copy. A caller that deletes objects while walking it must
// copy it first, as SaveDefinitionRows does.
const QList<TkrModelObject *> &FamilyItems(const TkrModelInstance &model, TkrDefFamily f)
{
    switch (f) {
    case TkrDefFamily::Default:
        return ItemsOf(model.Defaults());
    case TkrDefFamily::Rule:
        return ItemsOf(model.Rules());
    case TkrDefFamily::DBMapping:
        return ItemsOf(model.DBMappings());
    case TkrDefFamily::CodeDefine:
        break;
    }
    return ItemsOf(model.CodeDefines());
}

// The cast trusts f: the object must belong to that family, since nothing checks its real type.
QString NameOf(TkrDefFamily f, const TkrModelObject *o)
{
    switch (f) {
    case TkrDefFamily::CodeDefine:
        return static_cast<const TkrCodeDefine *>(o)->Name();
    case TkrDefFamily::DBMapping:
        return static_cast<const TkrDBMapping *>(o)->Name();
    case TkrDefFamily::Default:
    case TkrDefFamily::Rule:
        break;
    }
    return static_cast<const TkrSharedDefinition *>(o)->Name();
}

} // namespace

// The name serves as the header line of text files and as the XML element looked for, in both
// directions. A changed name makes existing files of that family unreadable.
QString DefFamilyElement(TkrDefFamily f)
{
    switch (f) {
    case TkrDefFamily::Default:
        return u"DEF"_s;
    case TkrDefFamily::Rule:
        return u"RULE"_s;
    case TkrDefFamily::DBMapping:
        return u"DBMAPPING"_s;
    case TkrDefFamily::CodeDefine:
        break;
    }
    return u"CODEDEFINE"_s;
}

// The file's form decides the reader. Enc matters for the text forms alone and is not used for
// XML.
std::vector<TkrDefRecord> ReadDefinitionFile(TkrDefFamily f, const QString &FileName, TkrTextEncoding Enc)
{
    if (DictFileForm(FileName) == TkrDictFileForm::Xml)
        return ReadXml(f, FileName);
    return ReadDefText(f, FileName, Enc);
}

void WriteDefinitionFile(TkrDefFamily f, const QString &FileName, const TkrModelInstance &model, TkrTextEncoding Enc)
{
    const QList<TkrModelObject *> &items = FamilyItems(model, f);
    if (DictFileForm(FileName) == TkrDictFileForm::Xml) {
        // Each object writes its own element here, so the names read in ReadXml must agree with
        // the SaveToXML of its class.
        WriteExchangeXml(FileName, [&](TkrXmlWriter &w) {
            for (const TkrModelObject *o : items)
                o->SaveToXML(w);
        });
        return;
    }
    const QChar sep = DictFileForm(FileName) == TkrDictFileForm::Tab ? u'\t' : u',';
    QStringList lines{DefFamilyElement(f)};
    for (const TkrModelObject *o : items) {
        if (f == TkrDefFamily::DBMapping) {
            const auto *m = static_cast<const TkrDBMapping *>(o);
            // The ID is written first although DBMappingRecord skips it; leaving it out would
            // shift the name and colour by one place.
            lines.append(JoinExchangeFields(
                {QString::number(m->ID()), m->Name(), QString::number(m->BackColor()), m->Database()}, sep));
            continue;
        }
        if (f != TkrDefFamily::CodeDefine) {
            const auto *d = static_cast<const TkrSharedDefinition *>(o);
            lines.append(JoinExchangeFields({d->Name(), d->Value()}, sep));
            continue;
        }
        const auto *c = static_cast<const TkrCodeDefine *>(o);
        // A set Size with two codes gives the fields H, Size, 0, 2, then D, S, Small, 2 and D, L,
        // Large, 2. The reader takes the count from the H line and ignores it on the D lines. A
        // code without a name is written with an empty one.
        const QString count = QString::number(c->CodeList().size());
        lines.append(JoinExchangeFields({u"H"_s, c->Name(), c->Seiyaku() ? u"-1"_s : u"0"_s, count}, sep));
        for (qsizetype i = 0; i < c->CodeList().size(); ++i)
            lines.append(JoinExchangeFields({u"D"_s, c->CodeList().at(i), c->CodeNameList().value(i), count}, sep));
    }
    WriteExchangeText(FileName, lines, Enc);
}

TkrDefImportResult ImportDefinitionRecords(TkrDefFamily f, TkrModelInstance &model,
                                           const std::vector<TkrDefRecord> &records)
{
    TkrDefImportResult result;
    // One set of the taken names, so a big file stays linear.
    QSet<QString> taken;
    // Names are compared in folded form, so the numbering below also avoids names differing just
    // in case.
    for (const TkrModelObject *o : FamilyItems(model, f))
        taken.insert(FoldAZ(NameOf(f, o)));
    for (const TkrDefRecord &r : records) {
        // A record without a name has nothing to be found by; it is counted.
        if (r.Name.isEmpty()) {
            ++result.Unnamed;
            continue;
        }
        QString name = r.Name;
        // The number is added to the name in the file, not to the last attempt: with Flag and
        // Flag1 taken, Flag becomes Flag2, not Flag12.
        for (int n = 1; taken.contains(FoldAZ(name)); ++n)
            name = r.Name + QString::number(n);
        // Also covers names met earlier in the file, so two records called Flag become Flag and
        // Flag1.
        taken.insert(FoldAZ(name));
        switch (f) {
        case TkrDefFamily::Default:
        case TkrDefFamily::Rule: {
            TkrSharedDefinition *d = nullptr;
            // Both classes are filled through their common base, so just the construction differs.
            // The ID is asked for anew with each object.
            if (f == TkrDefFamily::Default)
                d = new TkrDefault(&model, model.MaxID());
            else
                d = new TkrRule(&model, model.MaxID());
            d->SetName(name);
            d->SetValue(r.Value);
            break;
        }
        case TkrDefFamily::CodeDefine: {
            auto *c = new TkrCodeDefine(&model, model.MaxID());
            c->SetName(name);
            c->SetSeiyaku(r.Seiyaku);
            c->SetCodeList(r.Codes);
            c->SetCodeNameList(r.CodeNames);
            break;
        }
        case TkrDefFamily::DBMapping: {
            auto *m = new TkrDBMapping(&model, model.MaxID());
            m->SetName(name);
            m->SetBackColor(r.BackColor);
            m->SetDatabase(r.Database);
            break;
        }
        }
        ++result.Created;
    }
    model.SetModified(true);
    return result;
}

QString DefImportDoneText(const TkrDefImportResult &r)
{
    QString text = u"インポート操作が完了しました。"_s;
    if (r.Unnamed > 0)
        text += u"\n名前のない %1 件は読み込んでいません。"_s.arg(r.Unnamed);
    return text;
}

// Counts the attributes using each definition, by name. One without users has no entry rather than
// a zero, so look it up with value().
QHash<QString, int> DefinitionUsage(const TkrModelInstance &model, TkrDefFamily f)
{
    QHash<QString, int> counts;
    if (f == TkrDefFamily::DBMapping)
        return counts; // attributes do not refer to DB mappings
    for (const TkrModelObject *eo : model.Entities().RawItems()) {
        const auto *e = static_cast<const TkrEntityInstance *>(eo);
        for (TkrModelObject *o : e->Attributes().RawItems()) {
            const auto *a = static_cast<const TkrAttribute *>(o);
            const TkrModelObject *d = f == TkrDefFamily::Default ? a->DefaultObject()
                                      : f == TkrDefFamily::Rule  ? a->RuleObject()
                                                                 : a->CodeDefineObject();
            if (d)
                ++counts[NameOf(f, d)];
        }
    }
    return counts;
}

// Cuts spaces and control characters, that is everything up to U+0020, from both ends. Unlike
// QString::trimmed it leaves the ideographic space U+3000 in place. Blank text ends with b equal
// to e and gives an empty string.
QString TrimDefName(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// The rows are the complete new state: an object of the family that no row points to is deleted,
// so a partial list loses the rest. It serves defaults and rules; f must be one of these.
void SaveDefinitionRows(TkrDefFamily f, TkrModelInstance &model, QList<TkrDefRow> &rows)
{
    QSet<const TkrModelObject *> kept;
    for (const TkrDefRow &r : rows)
        if (r.Object)
            kept.insert(r.Object);
    // Freed from the last to the first; the users keep their value text.
    const QList<TkrModelObject *> items = FamilyItems(model, f);
    // The list is a copy, so its indexes hold even if a deleted object leaves the model's own
    // list.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (!kept.contains(items.at(i)))
            delete items.at(i);
    for (TkrDefRow &r : rows) {
        // The new object is stored in the caller's row, so saving the same rows again updates it
        // instead of creating a second one.
        if (!r.Object) {
            if (f == TkrDefFamily::Rule)
                r.Object = new TkrRule(&model, model.MaxID());
            else
                r.Object = new TkrDefault(&model, model.MaxID());
        }
        r.Object->SetName(TrimDefName(r.Name));
        r.Object->SetValue(TrimBlank(r.Value));
    }
    model.SetModified(true);
}

TkrCodeSetCheck CheckCodeSet(const TkrModelInstance &model, const TkrCodeDefine *Current, const QString &Name,
                             const QList<QStringList> &Rows)
{
    TkrCodeSetCheck c;
    // Fills the one result and returns it, so the first failed test decides the message and the
    // cell to focus. Row counts from 1, one more than the index into Rows.
    auto fail = [&](const QString &m, TkrCodeSetCheck::TFocus focus, int row = 0, int col = 0) {
        c.Message = m;
        c.Focus = focus;
        c.Row = row;
        c.Col = col;
        return c;
    };
    if (Name.isEmpty())
        return fail(u"コード定義名称が設定されていません。"_s, TkrCodeSetCheck::fcName);
    // Lookups by name ignore case, so names differing only in case are refused.
    if (!Current || Current->Name() != Name)
        for (const TkrModelObject *o : model.CodeDefines().RawItems())
            if (o != Current && SameTextAZ(static_cast<const TkrCodeDefine *>(o)->Name(), Name))
                return fail(u"コード定義名称'%1'はすでに使用されています。"_s.arg(Name), TkrCodeSetCheck::fcName);
    // The last row is the blank one kept for entry, so a single row means that no code was given.
    if (Rows.size() <= 1)
        return fail(u"コードが一行も設定されていません。"_s, TkrCodeSetCheck::fcGrid, 1, 0);
    auto cell = [&](int i, int col) { return Rows.at(i).value(col); };
    // A row with both cells blank passes here; the duplicate test below deals with it.
    for (int i = 0; i < Rows.size(); ++i) {
        const bool code = !TrimBlank(cell(i, 0)).isEmpty();
        const bool def = !TrimBlank(cell(i, 1)).isEmpty();
        if (code && !def)
            return fail(u"定義内容を入力してください。"_s, TkrCodeSetCheck::fcGrid, i + 1, 1);
        if (def && !code)
            return fail(u"コードを入力してください。"_s, TkrCodeSetCheck::fcGrid, i + 1, 0);
    }
    // The trailing row's empty code takes part, so a blank row in the middle
    // counts as a duplicate. The lower row of the first pair is selected.
    QHash<QString, int> last;
    // A later row overwrites an earlier one with the same code, so each code ends up with its last
    // index. For the codes 1, 2, 1 and the blank row, code 1 maps to index 2; index 0 then differs
    // from it and grid row 3 is reported. Cells are compared untrimmed.
    for (int i = 0; i < Rows.size(); ++i)
        last.insert(cell(i, 0), i);
    for (int i = 0; i < Rows.size(); ++i) {
        const int j = last.value(cell(i, 0));
        if (j != i)
            return fail(u"コードが重複しています。"_s, TkrCodeSetCheck::fcGrid, j + 1, 0);
    }
    return c;
}

// Changes Current, or creates a set when it is null, and returns the one it filled. Nothing is
// validated here.
TkrCodeDefine *SaveCodeSet(TkrModelInstance &model, TkrCodeDefine *Current, const QString &Name, bool Seiyaku,
                           bool ToEntity, const QList<QStringList> &Rows)
{
    TkrCodeDefine *c = Current ? Current : new TkrCodeDefine(&model, model.MaxID());
    c->SetName(Name);
    c->SetSeiyaku(Seiyaku);
    c->SetToEntity(ToEntity);
    QStringList codes, names;
    // Leaves out the trailing entry row, so three rows store two codes. Writing the condition as i
    // + 1 also copes with an empty list.
    for (qsizetype i = 0; i + 1 < Rows.size(); ++i) {
        codes.append(Rows.at(i).value(0));
        names.append(Rows.at(i).value(1));
    }
    c->SetCodeList(codes);
    c->SetCodeNameList(names);
    model.SetModified(true);
    return c;
}

// Gives one line such as S:Small, L:Large. A code without a name keeps its colon, and a set
// without codes gives an empty string.
QString CodeSetText(const TkrCodeDefine &c)
{
    QStringList pairs;
    pairs.reserve(c.CodeList().size());
    for (qsizetype i = 0; i < c.CodeList().size(); ++i)
        pairs.append(c.CodeList().at(i) + u':' + c.CodeNameList().value(i));
    return pairs.join(u", "_s);
}
