/*
 * Implements an index or key of a table with its XML form, and the rule list that an entity keeps.
 * Key columns and their descending flags are two lists matched by position, so code that changes
 * one must change the other; added columns carry no flags. Loading looks up attributes of the
 * owning entity by ID and may refill the entity's existing primary key instead of creating an
 * index. The rule list stores its items by position and reports a bad position through
 * RaiseListIndexError.
 */
#include "model/index.h"

#include "common/xmlwriter.h"

#include <limits>

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

namespace {

// The platform's text-to-Boolean: numbers other than 0, or "true" in any case.
bool TextIsTrue(const QString &s)
{
    // Surrounding blanks are ignored, and text that is neither true nor a number counts as false.
    // So -1 and 0.5 are true, while 0 and yes are false.
    const QString t = s.trimmed();
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0;
}

} // namespace

// RequireOwner runs in the base initialiser, before FEntity is set, and the static cast to an
// entity relies on that check.
TkrIndex::TkrIndex(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okEntity), AID, okIndex)
    , FEntity(static_cast<TkrEntityInstance *>(AOwner))
{
}

TkrIndex::~TkrIndex()
{
    BeginDestroy();
}

bool TkrIndex::DescendingAt(qsizetype i) const
{
    // The flag list may be shorter than the column list; a position without a flag counts as
    // ascending.
    return i >= 0 && i < FIsDescending.size() && TextIsTrue(FIsDescending.at(i));
}

void TkrIndex::RemoveAttribute(const TkrModelObject *Attr)
{
    // Runs backwards because each deletion shifts the later entries. Removing A from A, B, A with
    // flags 0, 1, 0 deletes position 2 and then 0, leaving B with its own flag 1.
    for (qsizetype i = FColumns.Count() - 1; i >= 0; --i) {
        if (FColumns.RawItem(i) != Attr)
            continue;
        FColumns.Delete(i);
        if (i < FIsDescending.size())
            FIsDescending.removeAt(i);
    }
    // Repeats until Remove reports a negative result, so no occurrence of the attribute is left
    // behind.
    while (FAddColumns.Remove(Attr) >= 0) {
    }
}

void TkrIndex::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"INDEX"_s, ID());
    w.writeAttribute(u"L-NAME"_s, FName);
    w.writeAttribute(u"P-NAME"_s, FPhysicalName);
    w.writeAttribute(u"SCHEMA"_s, FSchema);
    XmlWriteInt(w, u"I-TYPE"_s, FIndexType);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    XmlWriteBool(w, u"CLUSTER"_s, FClustered);
    XmlWriteBool(w, u"DEFERRABLE"_s, FDeferrable);
    // Written only when set, so files of other models stay as they were.
    if (FInitiallyImmediate)
        XmlWriteBool(w, u"IMMEDIATE"_s, true);
    XmlWriteBool(w, u"ADDCOLUMN"_s, FAddColumn);
    w.writeAttribute(u"FUNCDEFINITION"_s, FFuncIdxDefinition);
    XmlWriteBool(w, u"FUNCIDX"_s, FFuncIdx);
    XmlWriteBool(w, u"COLUMNSTORE"_s, FColumnStore);

    // Azure SQL Database keeps descending columns as SQL Server does; leaving
    // the flags out there lost them on every save. Other targets' indexes
    // hold them too: written there when a column is descending, so files
    // without one stay as they were.
    bool anyDescending = false;
    for (qsizetype i = 0; i < FColumns.Count() && !anyDescending; ++i)
        anyDescending = DescendingAt(i);
    const bool sqlServer =
        FModel && (FModel->DBOption.DBType == dtSQLServer || FModel->DBOption.DBType == dtSQLAzure);
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        w.writeStartElement(u"COLUMN"_s);
        XmlWriteInt(w, u"ID"_s, FColumns.RawItem(i)->ID());
        if (sqlServer || anyDescending) {
            // Stored flag texts are written as they are, with 0 for a column beyond the end of the
            // flag list.
            if (!FIsDescending.isEmpty())
                w.writeAttribute(u"ISDESCENDING"_s, FIsDescending.value(i, u"0"_s));
            else
                XmlWriteBoolText(w, u"ISDESCENDING"_s, false);
        }
        w.writeEndElement();
    }
    // Added columns reach the file only while FAddColumn is set, whatever the list holds.
    if (FAddColumn) {
        for (TkrModelObject *a : FAddColumns.RawItems()) {
            w.writeStartElement(u"ADDCOLUMNS"_s);
            XmlWriteInt(w, u"ID"_s, a->ID());
            w.writeEndElement();
        }
    }
    FStorage.SaveToXML(w);
    w.writeEndElement();
}

TkrIndex *TkrIndex::LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign,
                                bool *PrimaryKeyRead)
{
    const qint64 id = XmlReadObjectID(Node, IDSign);
    // Serves as the default that tells an absent type from one that is present, 0 included.
    constexpr qint64 missing = std::numeric_limits<qint64>::min();
    const qint64 rawType = XmlReadInt64(Node, u"I-TYPE"_s, missing);
    TkrIndexType type = itPrimary;
    if (rawType == missing) {
        // Without a type only the first key element fills the primary key.
        if (PrimaryKeyRead != nullptr && *PrimaryKeyRead)
            type = itNonUnique;
    } else {
        // The field keeps the low byte; a kind no branch knows is an ordinary index.
        const int lowByte = int(rawType & 0xFF);
        // The mask also makes the number non-negative, so an upper bound is the only check needed:
        // 258 becomes 2 and -1 becomes 255.
        type = lowByte <= itNonUnique ? TkrIndexType(lowByte) : itNonUnique;
    }
    TkrIndex *x = nullptr;
    if (type == itPrimary && AOwner->PrimaryKey() != nullptr) {
        // A second key element refills the key and adds its columns.
        x = AOwner->PrimaryKey();
        // Replaces the ID the key was constructed with, which is -1 for an entity being loaded.
        x->SetIDDirect(id);
    } else {
        x = new TkrIndex(AOwner, id);
    }
    // Typed and untyped key elements both set the marker, so an untyped element after either one
    // becomes a non-unique index.
    if (type == itPrimary && PrimaryKeyRead != nullptr)
        *PrimaryKeyRead = true;
    // When a second element refills the primary key, these fields are overwritten, whereas the
    // columns read below are appended to those already there.
    x->FName = XmlReadStr(Node, u"L-NAME"_s);
    x->FPhysicalName = XmlReadStr(Node, u"P-NAME"_s);
    x->FSchema = XmlReadStr(Node, u"SCHEMA"_s);
    x->FIndexType = type;
    x->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    x->FClustered = XmlReadBool(Node, u"CLUSTER"_s);
    x->FDeferrable = XmlReadBool(Node, u"DEFERRABLE"_s);
    x->FInitiallyImmediate = XmlReadBool(Node, u"IMMEDIATE"_s);
    x->FAddColumn = XmlReadBool(Node, u"ADDCOLUMN"_s);
    x->FFuncIdxDefinition = XmlReadStr(Node, u"FUNCDEFINITION"_s);
    x->FFuncIdx = XmlReadBool(Node, u"FUNCIDX"_s);
    x->FColumnStore = XmlReadBool(Node, u"COLUMNSTORE"_s);

    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        const QString tag = c.tagName();
        if (tag == u"STORAGE")
            x->FStorage.LoadFromXML(c);
        if (tag != u"COLUMN" && tag != u"ADDCOLUMNS")
            return;
        const qint64 columnID = XmlReadRefID(c, u"ID"_s, IDSign);
        // Finds only attributes the entity already has, so the ATTR elements must have been read
        // by now.
        auto *a = AOwner->FindID<TkrAttribute>(columnID);
        if (a == nullptr) {
            // The key would lose a column without a word.
            if (TkrModelInstance *root = AOwner->OwnerModel())
                root->AddLoadWarning(IndexColumnMissingText(id, columnID));
            return;
        }
        if (tag == u"COLUMN") {
            x->FColumns.Add(a);
            // Appended together with the column, and a column that was not found adds to neither
            // list, so positions stay matched. The text is kept unparsed until DescendingAt
            // interprets it.
            x->FIsDescending.append(c.hasAttribute(u"ISDESCENDING"_s) ? c.attribute(u"ISDESCENDING"_s)
                                                                      : u"0"_s);
        } else {
            x->FAddColumns.Add(a);
        }
    });
    return x;
}

// --- TkrTabRuleList ---

const TTabRuleItem &TkrTabRuleList::At(qsizetype Index) const
{
    // The access below depends on RaiseListIndexError not returning.
    if (Index < 0 || Index >= FItems.size())
        RaiseListIndexError(Index);
    return FItems.at(Index);
}

TTabRuleItem &TkrTabRuleList::At(qsizetype Index)
{
    if (Index < 0 || Index >= FItems.size())
        RaiseListIndexError(Index);
    return FItems[Index];
}

qsizetype TkrTabRuleList::Add(const QString &AName, const QString &AValue, bool ADeferrable)
{
    // Going through Insert gives appended rules the same text treatment as inserted ones.
    Insert(FItems.size(), AName, AValue, ADeferrable);
    return FItems.size() - 1;
}

void TkrTabRuleList::Insert(qsizetype Index, const QString &AName, const QString &AValue, bool ADeferrable)
{
    // An index equal to the size is allowed and appends.
    if (Index < 0 || Index > FItems.size())
        RaiseListIndexError(Index);
    // Both texts pass through XmlSafeText on entry, since the entity later writes them as XML
    // attributes.
    FItems.insert(Index, TTabRuleItem{XmlSafeText(AName), XmlSafeText(AValue), ADeferrable});
}

void TkrTabRuleList::Delete(qsizetype Index)
{
    // Called only for its range check; the returned item is not used.
    At(Index);
    FItems.removeAt(Index);
}

qsizetype TkrTabRuleList::IndexOf(const QString &AName) const
{
    // Insert accepts duplicate names, so the first match in list order is returned. Case
    // differences in a-z are ignored.
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (SameTextAZ(FItems.at(i).FName, AName))
            return i;
    return -1;
}
