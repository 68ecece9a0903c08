/*
 * Builds entities, views, attributes, relations, domains and keys of a TkrModelInstance from
 * names, comments and foreign-key rows that the caller has read. The NewReversed functions split
 * one database comment into a logical name and a definition by the options in DBOption.
 * ApplyForeignKeys needs the tables and their keys in the model already, since it looks both ends
 * up there. It links the reported keys first and then runs InferRelations, so that inference meets
 * the reported relations and passes related pairs by. Both work between BeginUpdate and EndUpdate
 * and share the helpers that compare columns by shape.
 */
#include "db/reversehelpers.h"

#include <QSet>

#include <algorithm>

#include "common/krutils.h"
#include "db/ddb2.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/lnamecount.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/relationship.h"
#include "model/view.h"

namespace {

// True for an empty string too. Characters up to code 32 count as blank, so line breaks and tabs
// do, while a full-width space (U+3000) does not.
bool IsBlankCtl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString FoldName(const QString &s)
{
    return s.toLower();
}

// The relation links the child columns the inference matched, in the order of
// the parent's key: without them the DDL would carry no foreign key at all.
void CreateInferred(TkrModelInstance &m, TkrEntityInstance *P, TkrEntityInstance *C, bool identifying,
                    const QList<TkrAttribute *> &childColumns)
{
    // The relation is built in the model with a fresh ID before any column is linked, because each
    // link stores both the relation's pointer and its ID.
    auto *r = new TkrRelationInstance(&m, m.MaxID(), P, C);
    if (identifying) {
        r->SetRelationType(rtIdentifying);
    } else {
        // An inferred link through non-key columns does not demand a value in the child, hence
        // SetNotNulls(false).
        r->SetRelationType(rtNonIdentifying);
        r->SetNotNulls(false);
    }
    r->SetShowType(stLogical);
    TkrIndex *pk = P->PrimaryKey();
    // childColumns must run parallel to the key: entry i is linked to key column i. The shorter of
    // the two lists ends the loop.
    for (qsizetype i = 0; i < pk->Columns().Count() && i < childColumns.size(); ++i) {
        TkrAttribute *keyCol = pk->Columns().GetItem(i);
        TkrAttribute *child = childColumns.at(i);
        if (child->FKItems().IndexOf(r) == nullptr)
            child->FKItems().Add(r, keyCol, r->ID(), keyCol->ID());
    }
    r->SetIndex(pk);
}

// Must compare the same four properties as ColumnShape. InferRelations picks candidates by the
// shape text and the rules then test with this function, so a property added to one alone would
// lose pairs or try useless ones.
bool SameColumnShape(const TkrAttribute *a, const TkrAttribute *b)
{
    return a->ColumnName() == b->ColumnName() && a->DataType() == b->DataType() &&
           a->DataLength() == b->DataLength() && a->DataScale() == b->DataScale();
}

// The last gate before a relation is made: not to itself, not where CheckRecurrence objects, and
// not where IsRelationing already finds one. The last test keeps the name rule from adding a
// second relation to a pair the index rule has just linked.
bool MayRelate(TkrEntityInstance *P, TkrEntityInstance *C)
{
    return P != C && !C->CheckRecurrence(P) && P->IsRelationing(C) == nullptr;
}

// A column as the inference compares it: name, type, length and scale.
QString ColumnShape(const TkrAttribute *a)
{
    // The separator keeps neighbouring fields apart: length 1 with scale 10 and length 11 with
    // scale 0 would otherwise both end in "110".
    return a->ColumnName() + u'\x1f' + a->DataType() + u'\x1f' + QString::number(a->DataLength()) + u'\x1f' +
           QString::number(a->DataScale());
}

// The shapes of an entity's own key, sorted: two entities of the same one are
// keyed alike. Empty for an entity without key columns.
QString KeySignature(const TkrEntityInstance *e)
{
    const TkrIndex *pk = e->PrimaryKey();
    if (pk == nullptr || pk->Columns().Count() == 0)
        return {};
    QStringList shapes;
    for (const TkrAttribute *a : pk->Columns())
        shapes << ColumnShape(a);
    // Sorting makes the order of the key columns irrelevant: keys (A,B) and (B,A) of the same
    // shapes give one signature.
    shapes.sort();
    return shapes.join(u'\x1e');
}

// Tables keyed alike ("ID" everywhere) are not each other's children: the
// child's whole own key, shaped as the parent's, refers to nothing.
bool KeyedAlike(const TkrEntityInstance *P, const TkrEntityInstance *C)
{
    const TkrIndex *pk = P->PrimaryKey();
    const TkrIndex *ck = C->PrimaryKey();
    return pk != nullptr && ck != nullptr && pk->Columns().Count() == ck->Columns().Count() &&
           KeySignature(P) == KeySignature(C);
}

} // namespace

// Picks the logical name by NameType: from the name table, from the comment, or the physical name
// itself. With dtCommentStr and separator ":" the comment "Customer:buyers" gives "Customer", and
// DefinitionFromComment gives "buyers" for the same input, so the two must cut at the same place.
QString LogicalNameFromComment(TkrNameType NameType, TkrDefType DefType, const TkrNameTable &NameTable,
                               const QString &Separator, const QString &PName, const QString &Comment)
{
    if (NameType == ntNameTable) {
        bool changed = false;
        return NameTable.PNameToLName(PName, changed);
    }
    if (NameType != ntComment || IsBlankCtl(Comment))
        return PName;
    QString result = Comment;
    if (DefType == dtCommentCR) {
        // Both cuts are needed to end at whichever break comes first: "Name\r\nText" is cut to
        // "Name\r" and then to "Name".
        if (const qsizetype lf = result.indexOf(u'\n'); lf >= 0)
            result.truncate(lf);
        if (const qsizetype cr = result.indexOf(u'\r'); cr >= 0)
            result.truncate(cr);
    } else if (DefType == dtCommentStr && !Separator.isEmpty()) {
        if (const qsizetype at = result.indexOf(Separator); at >= 0)
            result.truncate(at);
    }
    // A comment that starts with the break or the separator leaves nothing before it; the physical
    // name then stands in, so the object does not lose its name.
    return result.isEmpty() ? PName : result;
}

// Does not look at the name type: the comment is split in the same way even when the logical name
// came from the name table. Without a break or separator in the comment there is no definition, as
// the whole text belongs to the name.
QString DefinitionFromComment(TkrDefType DefType, const QString &Separator, const QString &Comment)
{
    switch (DefType) {
    case dtComment:
        return TrimBlank(Comment);
    case dtCommentCR: {
        if (!Comment.contains(u'\r') && !Comment.contains(u'\n'))
            return QString();
        QString rest = Comment;
        // CR is removed before LF so that a CRLF pair counts as one break: "a\r\nb\r\nc" becomes
        // "\nb\r\nc" and then "b\r\nc". In the other order the second cut would fall on the next
        // line's CR and lose "b".
        if (const qsizetype cr = rest.indexOf(u'\r'); cr >= 0)
            rest = rest.mid(cr + 1);
        if (const qsizetype lf = rest.indexOf(u'\n'); lf >= 0)
            rest = rest.mid(lf + 1);
        return TrimBlank(rest);
    }
    case dtCommentStr: {
        if (Separator.isEmpty())
            return QString();
        const qsizetype at = Comment.indexOf(Separator);
        return at < 0 ? QString() : TrimBlank(Comment.mid(at + Separator.size()));
    }
    case dtNone:
        break;
    }
    return QString();
}

qint64 FindDBMappingID(const TkrModelInstance &AModel)
{
    for (TkrDBMapping *d : AModel.DBMappings())
        if (d->Database() == AModel.DBOption.Database)
            return d->ID();
    return 0;
}

namespace {
// The rules for a pair known not to be keyed alike.
void InferByIndex(TkrModelInstance &AModel, TkrEntityInstance *P, TkrEntityInstance *C)
{
    // Looks in the child's indexes for the parent's key columns as an unbroken run in key order.
    // The first run that fits makes one relation and ends the search, so the order of the indexes
    // decides which columns are linked.
    const TkrIndex *pk = P->PrimaryKey();
    const qsizetype k = pk ? pk->Columns().Count() : 0;
    if (k == 0 || P == C)
        return;
    for (TkrIndex *x : C->Indexes()) {
        const qsizetype n = x->Columns().Count();
        // An index shorter than the key cannot hold the run, and the bound j + k <= n below keeps
        // j + i inside the index.
        if (n < k)
            continue;
        // Every start position is tried: a run that fails part-way may still
        // begin one column later (key (A,B) in index (A,A,B)).
        for (qsizetype j = 0; j + k <= n; ++j) {
            qsizetype i = 0;
            while (i < k && SameColumnShape(pk->Columns().GetItem(i), x->Columns().GetItem(j + i)))
                ++i;
            if (i < k || !MayRelate(P, C))
                continue;
            QList<TkrAttribute *> linked;
            for (qsizetype c = 0; c < k; ++c)
                linked << x->Columns().GetItem(j + c);
            // A run found in the child's primary key makes the relation identifying, as the
            // parent's key is then part of the child's; a run in another index makes it
            // non-identifying.
            CreateInferred(AModel, P, C, x->IndexType() == itPrimary, linked);
            return;
        }
    }
}

// Needs no index: each key column must have a child column of the same name, type, length and
// scale, anywhere in the table. The relation is made non-identifying even if those columns belong
// to the child's key.
void InferByName(TkrModelInstance &AModel, TkrEntityInstance *P, TkrEntityInstance *C)
{
    const TkrIndex *pk = P->PrimaryKey();
    const qsizetype k = pk ? pk->Columns().Count() : 0;
    if (k == 0 || C->Attributes().Count() < k || !MayRelate(P, C))
        return;
    // A name maps to a list because nothing here rules out two attributes with one column name;
    // the first of them with the right shape is linked.
    QHash<QString, QList<TkrAttribute *>> byColumn;
    for (TkrAttribute *a : C->Attributes())
        byColumn[a->ColumnName()].append(a);
    QList<TkrAttribute *> linked;
    for (const TkrAttribute *key : pk->Columns()) {
        for (TkrAttribute *a : byColumn.value(key->ColumnName())) {
            if (SameColumnShape(key, a)) {
                linked << a;
                break;
            }
        }
    }
    // A key column without a match adds nothing to the list, so a shorter list means that the key
    // is covered in part only, and no relation is made.
    if (linked.size() != k)
        return;
    CreateInferred(AModel, P, C, false, linked);
}
} // namespace

// Entry point for a single pair. It tests KeyedAlike itself, which InferByIndex leaves to its
// caller; InferRelations has the same test in its grouping and so calls InferByIndex directly.
void InferRelationByIndex(TkrModelInstance &AModel, TkrEntityInstance *P, TkrEntityInstance *C)
{
    if (!KeyedAlike(P, C))
        InferByIndex(AModel, P, C);
}

void InferRelationByName(TkrModelInstance &AModel, TkrEntityInstance *P, TkrEntityInstance *C)
{
    if (!KeyedAlike(P, C))
        InferByName(AModel, P, C);
}

bool InferRelations(TkrModelInstance &AModel, const std::function<bool()> &StopRequested)
{
    const TkrDBOption &o = AModel.DBOption;
    if (!o.InferFKIndex && !o.InferFKName)
        return true;
    // From here on an entity is known by its position in this list: signature, firstShape and
    // holders use it, and ascending positions are model order.
    QList<TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : AModel.Entities())
        entities << e;
    // Both rules need the child to hold a column shaped as the parent's first
    // key column, and a child keyed alike is never one: so the children tried
    // are the holders of that shape, grouped by their own key, less the
    // parent's group. The pairs tried are then about the pairs made, not every
    // pair (with "ID" as every table's key no pair at all), in model order.
    QSet<QString> keyStarts; // the shapes that start some key
    QSet<QString> keyStartNames; // their column names, to pass other columns by cheaply
    QList<QString> signature(entities.size());
    QList<QString> firstShape(entities.size());
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const TkrIndex *pk = entities[i]->PrimaryKey();
        signature[i] = KeySignature(entities[i]);
        if (pk != nullptr && pk->Columns().Count() > 0) {
            firstShape[i] = ColumnShape(pk->Columns().GetItem(0));
            keyStarts.insert(firstShape[i]);
            keyStartNames.insert(pk->Columns().GetItem(0)->ColumnName());
        }
    }
    // First-column shape -> holder's key signature -> holders in model order.
    QHash<QString, QHash<QString, QList<qsizetype>>> holders;
    for (qsizetype i = 0; i < entities.size(); ++i) {
        QSet<QString> seen;
        for (const TkrAttribute *a : entities[i]->Attributes()) {
            // The name test spares building a shape text for columns that start no key; the full
            // shape is tested after it.
            if (!keyStartNames.contains(a->ColumnName()))
                continue;
            QString shape = ColumnShape(a);
            // An entity goes under a shape once, even when two of its columns share it. As it also
            // has one signature, it cannot appear twice among a parent's candidates.
            if (!keyStarts.contains(shape) || seen.contains(shape))
                continue;
            seen.insert(shape);
            holders[shape][signature[i]].append(i);
        }
    }
    AModel.BeginUpdate();
    bool whole = true;
    for (qsizetype p = 0; p < entities.size(); ++p) {
        // Empty means that the entity has no key columns. A real shape holds separators and so is
        // not empty, even for a column without a name.
        if (firstShape[p].isEmpty())
            continue;
        if (StopRequested && StopRequested()) {
            whole = false;
            // Leaves the loop instead of returning, so that EndUpdate below still closes the
            // BeginUpdate above.
            break;
        }
        TkrEntityInstance *P = entities[p];
        QList<qsizetype> candidates;
        const auto groups = holders.constFind(firstShape[p]);
        if (groups == holders.cend())
            continue;
        for (auto g = groups->cbegin(); g != groups->cend(); ++g)
            if (g.key() != signature[p])
                candidates << g.value();
        // The groups come out of a QHash in no fixed order. Sorting the positions brings back
        // model order, so the same model gives relations in the same sequence on each run.
        std::sort(candidates.begin(), candidates.end());
        for (const qsizetype ci : std::as_const(candidates)) {
            TkrEntityInstance *C = entities[ci];
            if (C == P)
                continue;
            // Another group than the parent's: not keyed alike.
            if (o.InferFKIndex)
                InferByIndex(AModel, P, C);
            // Runs after the index rule on purpose: a pair linked there, perhaps as identifying,
            // is then turned away by MayRelate.
            if (o.InferFKName)
                InferByName(AModel, P, C);
        }
    }
    AModel.EndUpdate();
    return whole;
}

// Attributes whose logical names differ only in letter case share one domain, provided that their
// definitions agree. The first attribute of a name without a domain sets the domain's properties,
// and later ones are measured against it.
void InferDomains(TkrModelInstance &AModel)
{
    QHash<QString, TkrDomain *> byName;
    for (TkrDomain *d : AModel.Domains()) {
        const QString key = FoldName(d->Name());
        // When existing domains differ only in case, the first in the model is used.
        if (!byName.contains(key))
            byName.insert(key, d);
    }
    QList<TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : AModel.Entities())
        entities << e;
    for (TkrEntityInstance *e : std::as_const(entities)) {
        QList<TkrAttribute *> attrs;
        for (TkrAttribute *a : e->Attributes())
            attrs << a;
        for (TkrAttribute *A : std::as_const(attrs)) {
            const QString key = FoldName(A->Name());
            TkrDomain *D = byName.value(key);
            if (D != nullptr) {
                // Default and rule are compared as objects, by pointer, besides their values: two
                // separate default objects with equal content do not match.
                const bool same = D->ColumnName() == A->ColumnName() && D->DataType() == A->DataType() &&
                                  D->DataLength() == A->DataLength() && D->DataScale() == A->DataScale() &&
                                  D->NotNull() == A->NotNull() &&
                                  static_cast<TkrModelObject *>(D->Default()) == A->DefaultObject() &&
                                  D->DefaultValue() == A->DefaultValue() &&
                                  static_cast<TkrModelObject *>(D->Rule()) == A->RuleObject() &&
                                  D->RuleValue() == A->RuleValue();
                if (!same)
                    continue;
            } else {
                D = new TkrDomain(&AModel, AModel.MaxID());
                D->SetName(A->Name());
                D->SetColumnName(A->ColumnName());
                D->SetDataType(A->DataType());
                D->SetDataLength(A->DataLength());
                D->SetDataScale(A->DataScale());
                D->SetNotNull(A->NotNull());
                D->SetDefault(A->Default());
                D->SetDefaultValue(A->DefaultValue());
                D->SetRule(A->Rule());
                D->SetRuleValue(A->RuleValue());
                D->SetDefinition(A->Definition());
                // Registered at once, so that the next attribute of this name finds this domain
                // instead of creating another.
                byName.insert(key, D);
            }
            A->SetDomain(D);
        }
    }
}

void InferPrimaryKey(TkrModelInstance &AModel, TkrEntityInstance *AEntity)
{
    Q_UNUSED(AModel);
    TkrIndex *pk = AEntity->PrimaryKey();
    // A key that already has columns is left alone, so a key read from the catalogue wins over the
    // guess.
    if (!AEntity->OwnerModel()->DBOption.InferPK || pk == nullptr || pk->Columns().Count() > 0)
        return;
    for (TkrIndex *x : AEntity->Indexes()) {
        if (x->IndexType() != itUniqueC && x->IndexType() != itUniqueK)
            continue;
        pk->SetName(x->Name());
        pk->SetPhysicalName(x->PhysicalName());
        for (TkrAttribute *a : x->Columns()) {
            pk->Columns().Add(a);
            // One flag per key column keeps this list in step with Columns().
            pk->IsDescending() << QStringLiteral("0");
        }
        // The names and columns have been taken over by now, as x is gone after this. Deleting it
        // alters the list being walked, so the function must return without another turn of the
        // loop.
        delete x;
        AEntity->RefreshPrimaryKey();
        return;
    }
}

namespace {

// A logical name another table holds only in another letter case is free,
// as the editors see it: tables t and "T" keep their names.
QString ReversedLName(TkrModelInstance &AModel, const TkrModelObject *AObject, const QString &AName)
{
    const QString unique = AModel.GetUniqueName(AObject, AName, 0);
    // The condition covers both tests before "?". If the model holds "t" and "T" arrives,
    // GetUniqueName may offer another name, but no exact holder exists and "T" stays; if "T"
    // itself is held, the offered name is used.
    return unique == AName || ExactTableLNameTaken(&AModel, AObject, AName) ? unique : AName;
}

} // namespace

TkrEntityInstance *NewReversedEntity(TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                                     const QString &Comment, qint64 ADBMapID)
{
    const TkrDBOption &o = AModel.DBOption;
    // The name is written as the server holds it.
    AModel.KeepQuotedName(ASchema);
    AModel.KeepQuotedName(AName);
    // The object exists before its name is worked out, because ReversedLName passes it on as the
    // object the name is for. A caller whose read may still fail can hold it in a
    // TkrPartialObjectGuard.
    auto *E = new TkrEntityInstance(&AModel, AModel.MaxID());
    E->SetName(ReversedLName(AModel, E,
                             LogicalNameFromComment(o.EntityNameType, o.EntityDefType, AModel.NameTable(),
                                                    o.TabCommentStr, AName, Comment)));
    E->SetDBMappingID(ADBMapID);
    E->SetDefinition(DefinitionFromComment(o.EntityDefType, o.TabCommentStr, Comment));
    E->SetPhysicalName(AName);
    E->SetSchema(ASchema);
    return E;
}

// Follows NewReversedEntity and uses the options for tables, EntityNameType, EntityDefType and
// TabCommentStr, for views as well.
TkrViewInstance *NewReversedView(TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                                 const QString &Comment, qint64 ADBMapID)
{
    const TkrDBOption &o = AModel.DBOption;
    AModel.KeepQuotedName(ASchema);
    AModel.KeepQuotedName(AName);
    auto *V = new TkrViewInstance(&AModel, AModel.MaxID());
    V->SetName(ReversedLName(AModel, V,
                             LogicalNameFromComment(o.EntityNameType, o.EntityDefType, AModel.NameTable(),
                                                    o.TabCommentStr, AName, Comment)));
    V->SetDefinition(DefinitionFromComment(o.EntityDefType, o.TabCommentStr, Comment));
    V->SetPhysicalName(AName);
    V->SetSchema(ASchema);
    V->SetDBMappingID(ADBMapID);
    return V;
}

TkrAttribute *NewReversedAttribute(TkrModelInstance &AModel, TkrEntityInstance *AEntity,
                                   const QString &Column, const QString &Comment)
{
    const TkrDBOption &o = AModel.DBOption;
    AModel.KeepQuotedName(Column);
    auto *a = new TkrAttribute(AEntity, AModel.MaxID());
    // The logical name is set as it comes: unlike entity and view names, it does not go through
    // ReversedLName.
    a->SetName(LogicalNameFromComment(o.AttrNameType, o.AttrDefType, AModel.NameTable(), o.ColCommentStr,
                                      Column, Comment));
    a->SetDefinition(DefinitionFromComment(o.AttrDefType, o.ColCommentStr, Comment));
    a->SetColumnName(Column);
    return a;
}

void AddReversedViewColumn(TkrModelInstance &AModel, TkrViewInstance *AView, const QString &Column,
                           const QString &Comment)
{
    const TkrDBOption &o = AModel.DBOption;
    AView->Columns().Add(LogicalNameFromComment(o.AttrNameType, o.AttrDefType, AModel.NameTable(),
                                                o.ColCommentStr, Column, Comment),
                         QString(), Column, DefinitionFromComment(o.AttrDefType, o.ColCommentStr, Comment));
}

QString TableKey(const QString &ASchema, const QString &AName)
{
    // The NUL between the parts keeps schema "ab" with table "c" apart from schema "a" with table
    // "bc".
    return FoldName(ASchema) + QChar(0) + FoldName(AName);
}

namespace {

// A column as a catalogue or script names it: the exact name first, then one
// in another letter case, since unquoted names fold.
TkrAttribute *ColumnNamed(const TkrEntityInstance *E, const QString &name)
{
    TkrAttribute *a = E->Attributes().FindPName(name, true); // true: case-sensitive
    return a != nullptr ? a : E->Attributes().FindPName(name, false);
}

// The position of the referenced column that is keyCol; -1 when none is.
qsizetype ReferencedAt(const TkrEntityInstance *parent, const QStringList &columns,
                       const TkrAttribute *keyCol)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (ColumnNamed(parent, columns.at(i)) == keyCol)
            return i;
    return -1;
}

// The parent index whose columns are the referenced ones: in key order
// first, then in any order; none.
TkrIndex *KeyIndexFor(TkrEntityInstance *parent, const QStringList &columns)
{
    QList<TkrAttribute *> wanted;
    for (const QString &c : columns) {
        TkrAttribute *a = ColumnNamed(parent, c);
        // One unknown column is enough to give up, since no index could then be shown to cover the
        // reference.
        if (a == nullptr)
            return nullptr;
        wanted << a;
    }
    TkrIndex *anyOrder = nullptr;
    const QSet<TkrAttribute *> wantedSet(wanted.begin(), wanted.end());
    for (TkrIndex *x : parent->Indexes()) {
        // With equal counts a set comparison is enough for the search in any order. Function
        // indexes are passed over.
        if (x->Columns().Count() != wanted.size() || x->FuncIdx())
            continue;
        QList<TkrAttribute *> cols;
        for (TkrAttribute *a : x->Columns())
            cols << a;
        // An exact order wins at once, even over an any-order match seen earlier; that one is
        // returned only after all indexes have been tried.
        if (cols == wanted)
            return x;
        if (anyOrder == nullptr && QSet<TkrAttribute *>(cols.begin(), cols.end()) == wantedSet)
            anyOrder = x;
    }
    return anyOrder;
}

} // namespace

// The comparison is exact, letter case included. known must point to a bool, as it is written on
// both paths, and it alone tells a listed action raNone from a name not in the table.
TkrRIAction ActionFromCatalogue(const QString &name, std::initializer_list<TkrActionName> table, bool *known)
{
    for (const TkrActionName &t : table) {
        if (name == QStringView(t.name)) {
            *known = true;
            return t.action;
        }
    }
    *known = false;
    return raNone;
}

QString UnlinkedKeyText(const TkrUnlinkedKey &key)
{
    // A key written without a name is named by its table alone.
    const QString object = key.name.isEmpty() ? key.childTable : key.childTable + u'.' + key.name;
    if (key.parentMissing) {
        const QString parent =
            key.parentSchema.isEmpty() ? key.parentTable : key.parentSchema + u'.' + key.parentTable;
        // arg() is applied to the literal before object is put in front, so a "%1" within a table
        // or constraint name is not taken for the placeholder.
        return object +
               QStringLiteral(": 参照先のテーブル %1 がモデルにないため、リレーションを作りませんでした。").arg(parent);
    }
    return object + QStringLiteral(": 参照先の列を覆うキーがないため、列の対応なしで読みました (DDL には書かれません)。");
}

void ApplyForeignKeys(TkrModelInstance &AModel, const QList<TkrForeignKeyRow> &rows,
                      QList<TkrUnlinkedKey> *Unlinked)
{
    const TkrDBOption &o = AModel.DBOption;
    // With several databases in one model, only entities of the logged-on one take part; a table
    // of the same name under another mapping must not receive the keys.
    const qint64 dbMapID = o.DBMulti ? FindDBMappingID(AModel) : 0;
    QHash<QString, TkrEntityInstance *> tables, exact;
    for (TkrEntityInstance *e : AModel.Entities()) {
        if (o.DBMulti && e->DBMappingID() != dbMapID)
            continue;
        const QString key = TableKey(e->Schema(), e->PhysicalName());
        // Of the tables that fold to one key the first is kept; the exact map below still reaches
        // the others by their own spelling.
        if (!tables.contains(key))
            tables.insert(key, e);
        exact.insert(e->Schema() + QChar(0) + e->PhysicalName(), e);
    }
    // The name as written first: t and "T" are two tables.
    auto table = [&](const QString &schema, const QString &name) {
        TkrEntityInstance *e = exact.value(schema + QChar(0) + name);
        return e != nullptr ? e : tables.value(TableKey(schema, name));
    };
    QSet<const TkrRelationInstance *> readNow;
    // The relations are put together here, column by column: the model must
    // not carry keys into the children meanwhile.
    AModel.BeginUpdate();
    for (const TkrForeignKeyRow &row : rows) {
        TkrEntityInstance *P = table(row.parentSchema, row.parentTable);
        TkrEntityInstance *C = table(row.childSchema, row.childTable);
        // A key of a table that was not read is not this run's concern.
        if (C == nullptr)
            continue;
        if (P == nullptr) {
            if (Unlinked != nullptr)
                Unlinked->append({row.name, row.childTable, row.parentSchema, row.parentTable, true});
            continue;
        }
        QList<TkrAttribute *> childCols;
        bool identifying = P != C && !row.childColumns.isEmpty();
        for (const QString &c : row.childColumns) {
            TkrAttribute *a = ColumnNamed(C, c);
            // A column that was not found is kept as null, so that childCols stays aligned with
            // row.childColumns and thus with row.parentColumns.
            childCols << a;
            // Identifying needs the whole foreign key inside the child's primary key; one column
            // outside it, or one not found, is enough to lose that.
            if (a == nullptr || !a->IsPrimaryKey())
                identifying = false;
        }
        // A foreign key read again replaces the relation read before; one
        // without a name is no namesake of another. PostgreSQL tells names
        // apart by case: two keys this read gives ("Fk_C", fk_c) are two,
        // while a relation the model held before is the key its name folds to.
        auto sameKey = [&](const TkrRelationInstance *r) {
            if (o.DBType == dtPostgreSQL && readNow.contains(r))
                return r->PhysicalName() == row.name;
            return r->PhysicalName().compare(row.name, Qt::CaseInsensitive) == 0;
        };
        for (TkrEntityInstance *side : {P, C}) {
            if (row.name.isEmpty())
                break;
            // The matches are gathered first and deleted afterwards, because deleting a relation
            // while walking Relations() would change the list under the loop.
            QList<TkrRelationInstance *> same;
            for (TkrRelationInstance *r : side->Relations())
                if (sameKey(r))
                    same << r;
            for (TkrRelationInstance *r : std::as_const(same))
                delete r;
        }
        auto *rel = new TkrRelationInstance(&AModel, AModel.MaxID(), P, C);
        readNow.insert(rel);
        rel->SetPhysicalName(row.name);
        AModel.KeepQuotedName(row.name);
        if (identifying) {
            rel->SetRelationType(rtIdentifying);
        } else {
            rel->SetRelationType(rtNonIdentifying);
            rel->SetNotNulls(false);
        }
        TkrIndex *key = KeyIndexFor(P, row.parentColumns);
        // Clears any link to the new relation from the child's columns, so that the pairs the row
        // reports are the ones that remain.
        for (TkrAttribute *a : C->Attributes()) {
            TkrFKList &fk = a->FKItems();
            for (qsizetype j = fk.Count() - 1; j >= 0; --j)
                if (fk.GetRelation(j) == rel) {
                    fk.Delete(j);
                    break;
                }
        }
        if (key != nullptr) {
            // Child column i refers to referenced column i; the key may list them in another order.
            for (qsizetype i = 0; i < key->Columns().Count(); ++i) {
                TkrAttribute *keyCol = key->Columns().GetItem(i);
                // For key (A,B), referenced columns (B,A) and child columns (X,Y), key column A is
                // found at position 1 and links Y, and B at position 0 links X. Going by key
                // position alone would swap them.
                const qsizetype at = ReferencedAt(P, row.parentColumns, keyCol);
                TkrAttribute *child = at >= 0 && at < childCols.size() ? childCols.at(at) : nullptr;
                if (child != nullptr && child->FKItems().IndexOf(rel) == nullptr)
                    child->FKItems().Add(rel, keyCol, rel->ID(), keyCol->ID());
            }
        } else if (Unlinked != nullptr) {
            Unlinked->append({row.name, row.childTable, row.parentSchema, row.parentTable, false});
        }
        // key is null when nothing covers the referenced columns; the relation stays, without an
        // index and without column links.
        rel->SetIndex(key);
        if (row.hasUpdate)
            rel->SetParentUpdate(row.update);
        if (row.hasDelete)
            rel->SetParentDelete(row.remove);
        rel->SetDeferrable(row.deferrable);
        // The flag is passed on only together with deferrable, whatever the row says.
        rel->SetInitiallyImmediate(row.deferrable && row.initiallyImmediate);
    }
    AModel.EndUpdate();
    // Comes after the reported keys are in place and the update is closed. No stop callback is
    // given, so the inference runs to its end.
    InferRelations(AModel);
}

// Defined here because the header only declares TkrModelObject, and delete needs the complete type
// to run its destructor. After Release() the pointer is null and delete does nothing. Set() does
// not free an object held before.
TkrPartialObjectGuard::~TkrPartialObjectGuard()
{
    delete m_object;
}

QString ViewSelectPart(const QString &text)
{
    QString body = Db2ViewBody(text);
    // Getting the text back unchanged is taken as the sign that Db2ViewBody found no header; the
    // text then starts at the first SELECT, so "-- note\nselect a from t" gives "select a from t".
    if (body == text) {
        const qsizetype at = text.indexOf(u"SELECT", 0, Qt::CaseInsensitive);
        body = at < 0 ? QString() : text.mid(at);
    }
    return body.contains(u"SELECT", Qt::CaseInsensitive) ? body : QString();
}

// The set answers whether a schema was seen and the list keeps the order. Names are compared
// exactly, so "APP" and "app" are both listed, and an empty schema counts as one entry.
QStringList EntitySchemas(const TkrModelInstance &AModel)
{
    QStringList schemas;
    QSet<QString> seen;
    for (TkrEntityInstance *e : AModel.Entities())
        if (!seen.contains(e->Schema())) {
            seen.insert(e->Schema());
            schemas << e->Schema();
        }
    return schemas;
}
