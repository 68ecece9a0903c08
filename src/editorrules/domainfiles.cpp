/*
 * Writes a model's domain groups and domains to an XML file and merges such a file into another
 * model. An import first reads the whole file into plain records, where a bad number, wrong root
 * or broken XML throws before the model is touched. It then creates the groups and after them the
 * domains, skipping names already taken. Domains find their group through a map from file IDs to
 * the groups just created, so that order must hold.
 */
#include "editorrules/domainfiles.h"

#include <QFile>
#include <limits>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include "common/krutils.h"
#include "common/xmlelement.h"
#include "common/xmlsubtree.h"
#include "common/xmlwriter.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// One "GROUP" or "DOMAIN" element, read and checked.
struct TDomainRecord
{
    // Stays 0 in a domain's record, as ReadRecord fills it for groups only.
    qint64 ID = 0; // the group's ID in the file
    QString GroupName;
    QString LName, PName, DataType;
    int Length = 0, Scale = 0;
    bool NotNull = false;
    qint64 DefID = 0, RuleID = 0, CodeDefineID = 0;
    QString Def, Rule, Comment;
    qint64 Group = 0; // a domain's group ID in the file; 0 for none
};

// Quotes the element, attribute and raw text in the message, such as DOMAIN LENGTH="abc", so the
// user can find the place in the file.
[[noreturn]] void BadNumber(const TkrXmlElement &e, const QString &name)
{
    throw EkrError(u"ファイル内容が正しくありません。\r"_s + e.tagName() + u' ' + name + u"=\""_s +
                   e.attribute(name) + u'"');
}

// Strict reading: an empty or non-numeric text throws and ends the import. RefOf is the lenient
// counterpart for links.
qint64 DomainNumberOf(const TkrXmlElement &e, const QString &name)
{
    bool ok = false;
    const qint64 v = e.attribute(name).trimmed().toLongLong(&ok);
    if (!ok)
        BadNumber(e, name);
    return v;
}

int IntOf(const TkrXmlElement &e, const QString &name)
{
    const qint64 v = DomainNumberOf(e, name);
    // Checked before the narrowing cast: 3000000000 fits qint64 but not int, and would otherwise
    // turn into some other number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        BadNumber(e, name);
    return int(v);
}

// Accepts true and false in any case, else a number where anything but 0 is true; other text
// throws from DomainNumberOf.
bool BoolOf(const TkrXmlElement &e, const QString &name)
{
    const QString t = e.attribute(name).trimmed();
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return DomainNumberOf(e, name) != 0;
}

// A reference ID never fails: what cannot be read is none.
qint64 RefOf(const TkrXmlElement &e, const QString &name)
{
    bool ok = false;
    const qint64 v = e.attribute(name).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Numbers and flags are read strictly, references leniently, and texts are taken as they stand,
// untrimmed. A group must have a readable ID, since domains refer to it; a domain's own ID is not
// read.
TDomainRecord ReadRecord(const TkrXmlElement &e, bool group)
{
    TDomainRecord r;
    if (group) {
        r.ID = DomainNumberOf(e, u"ID"_s);
        r.GroupName = e.attribute(u"NAME"_s);
    } else {
        r.Group = RefOf(e, u"GROUP"_s);
    }
    r.LName = e.attribute(u"L-NAME"_s);
    r.PName = e.attribute(u"P-NAME"_s);
    r.DataType = e.attribute(u"DATATYPE"_s);
    r.Length = IntOf(e, u"LENGTH"_s);
    r.Scale = IntOf(e, u"SCALE"_s);
    r.NotNull = BoolOf(e, u"NULL"_s);
    r.DefID = RefOf(e, u"DEFID"_s);
    r.Def = e.attribute(u"DEF"_s);
    r.RuleID = RefOf(e, u"RULEID"_s);
    r.Rule = e.attribute(u"RULE"_s);
    r.CodeDefineID = RefOf(e, u"CODEDEFINEID"_s);
    r.Comment = e.attribute(u"COMMENT"_s);
    return r;
}

// IDs count within one model only: a default or rule of the importing model
// with the file's ID is taken only when its value is the file's text, so an
// unrelated object that happens to carry the ID is not linked.
template <class T> T *AgreeingShared(TkrModelInstance &model, qint64 id, const QString &text)
{
    // An id of 0 means no reference and is not looked up. Both texts pass through TrimBlank, so a
    // difference it removes does not prevent the link.
    T *found = id != 0 ? model.FindID<T>(id) : nullptr;
    return found && TrimBlank(found->Value()) == TrimBlank(text) ? found : nullptr;
}

// Groups and domains are kept apart, each in file order, so a DOMAIN standing before its GROUP in
// the file can still be joined to it.
struct TDomainFile
{
    QList<TDomainRecord> Groups, Domains;
};

TDomainFile ReadDomainFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EkrError(ModelFileMissingErrorText());
    QXmlStreamReader r(&f);
    // Skips the declaration and comments up to the root element. A file with no element at all
    // ends this loop without a start element and is refused below.
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (r.hasError() || !r.isStartElement())
        throw EkrError(ModelFileFormatErrorText());
    const auto version = r.attributes().value(u"ERD-VERSION"_s);
    // Whether the attribute is there is passed along with its text, as an absent version and an
    // empty one both read as empty.
    const double v = ParseDocVersion(version.toString(), r.attributes().hasAttribute(u"ERD-VERSION"_s));
    // A file of a newer version than this program writes is refused, as is another root element;
    // older versions are read.
    if (r.qualifiedName() != u"ERD" || v > kModelFileVersion)
        throw EkrError(ModelFileVersionErrorText());
    TDomainFile out;
    while (r.readNextStartElement()) {
        const bool group = r.qualifiedName() == u"GROUP";
        if (!group && r.qualifiedName() != u"DOMAIN") {
            // Steps over an unknown element with all its children, so that the loop goes on with
            // the next child of the root.
            r.skipCurrentElement();
            continue;
        }
        const TkrXmlElement e = ReadXmlSubtree(r);
        // Tested before ReadRecord: an element cut off halfway would otherwise be reported as a
        // bad number instead of a broken file.
        if (r.hasError())
            break;
        (group ? out.Groups : out.Domains).append(ReadRecord(e, group));
    }
    // A document that breaks off later is not taken in part.
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    // Catches both an error that left the loop early and one found in the rest of the document.
    if (r.hasError())
        throw EkrError(ModelFileFormatErrorText());
    return out;
}

} // namespace

void ExportDomainFile(const TkrModelInstance &model, const QString &path)
{
    // The writer is handed in by SaveModelXml; the lambda supplies only the content, groups first
    // and then domains, both in model order.
    SaveModelXml(path, [&model](TkrXmlWriter &w) {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(u"ERD"_s);
        w.writeAttribute(u"ERD-VERSION"_s, QString::number(kModelFileVersion));
        for (const TkrDomainGroup *g : model.DomainGroups())
            g->SaveToXML(w);
        for (const TkrDomain *d : model.Domains())
            d->SaveToXML(w);
        w.writeEndElement();
        w.writeEndDocument();
    });
}

TkrDomainImport ImportDomainFile(TkrModelInstance &model, const QString &path)
{
    // Throws on a bad file before the first object is created, so the model stays as it was.
    const TDomainFile file = ReadDomainFile(path);
    TkrDomainImport result;

    // Names taken, a-z folded: the model's and those created on the way.
    QSet<QString> groupNames;
    for (const TkrDomainGroup *g : model.DomainGroups())
        groupNames.insert(FoldAZ(g->Name()));
    // The first group created for a file ID.
    QHash<qint64, TkrDomainGroup *> created;
    for (const TDomainRecord &r : file.Groups) {
        const QString key = FoldAZ(r.GroupName);
        // Also true for a second group of the same name within the file, because each created name
        // is added to the set.
        if (groupNames.contains(key)) {
            ++result.SkippedGroups;
            continue;
        }
        groupNames.insert(key);
        auto *g = new TkrDomainGroup(&model, model.MaxID());
        g->SetGroupID(r.ID);
        g->SetName(r.GroupName);
        g->SetDomainName(r.LName);
        g->SetColumnName(r.PName);
        g->SetDataType(r.DataType);
        g->SetDataLength(r.Length);
        g->SetDataScale(r.Scale);
        g->SetNotNull(r.NotNull);
        g->SetDefaultValue(r.Def);
        g->SetRuleValue(r.Rule);
        g->SetDefinition(r.Comment);
        // Links only when the model's object agrees with the text just stored; otherwise the group
        // keeps the text alone.
        g->SetDefault(AgreeingShared<TkrDefault>(model, r.DefID, r.Def));
        g->SetRule(AgreeingShared<TkrRule>(model, r.RuleID, r.Rule));
        // Looked up by ID only; the record holds no text of the code set to compare.
        g->SetCodeDefine(r.CodeDefineID != 0 ? model.FindID<TkrCodeDefine>(r.CodeDefineID) : nullptr);
        // Should an ID occur twice in the file, domains join the first group created for it. A
        // skipped group is not entered, so its domains are imported without a group.
        if (!created.contains(r.ID))
            created.insert(r.ID, g);
        ++result.Groups;
    }

    QSet<QString> lNames, pNames;
    for (const TkrDomain *d : model.Domains()) {
        lNames.insert(FoldAZ(d->Name()));
        pNames.insert(FoldAZ(d->ColumnName()));
    }
    for (const TDomainRecord &r : file.Domains) {
        const QString l = FoldAZ(r.LName), p = FoldAZ(r.PName);
        // One name taken is enough to skip the domain: with A/X in the model, A/Y and B/X are both
        // left out. Names of skipped records are not added to the sets.
        if (lNames.contains(l) || pNames.contains(p)) {
            ++result.SkippedDomains;
            continue;
        }
        lNames.insert(l);
        pNames.insert(p);
        auto *d = new TkrDomain(&model, model.MaxID());
        d->SetName(r.LName);
        d->SetColumnName(r.PName);
        d->SetDataType(r.DataType);
        d->SetDataLength(r.Length);
        d->SetDataScale(r.Scale);
        d->SetNotNull(r.NotNull);
        d->SetDefaultValue(r.Def);
        d->SetRuleValue(r.Rule);
        d->SetDefinition(r.Comment);
        // The ID is set along with the object, as in SaveDomainFields; without agreement neither
        // is touched and the domain keeps only the text.
        if (TkrDefault *def = AgreeingShared<TkrDefault>(model, r.DefID, r.Def)) {
            d->SetDefaultID(def->ID());
            d->SetDefault(def);
        }
        if (TkrRule *rule = AgreeingShared<TkrRule>(model, r.RuleID, r.Rule)) {
            d->SetRuleID(rule->ID());
            d->SetRule(rule);
        }
        d->SetCodeDefine(r.CodeDefineID != 0 ? model.FindID<TkrCodeDefine>(r.CodeDefineID) : nullptr);
        // Only a group this import created from the file's group is joined.
        if (r.Group != 0)
            d->SetDomainGroup(created.value(r.Group, nullptr));
        ++result.Domains;
    }
    return result;
}

// A fixed text that names no counts; those are in the TkrDomainImport the import returns.
QString DomainImportDoneText()
{
    return u"インポート操作が完了しました。\rただし、同名のドメイングループ、\rドメインは取込まれません。"_s;
}
