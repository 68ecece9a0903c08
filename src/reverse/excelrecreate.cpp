/*
 * Carries an entity's relationships and column settings over to the entity read from a sheet, and
 * puts what is lost into Japanese phrases. RecreateLosses and RecreateLostRelations only read the
 * model and tell beforehand what would go. In the run, Keep copies column settings into the new
 * entity, stores relationships and index names as plain text and unlinks other tables' columns.
 * Restore then compares the stored index names with what stands now and rebuilds the relationships
 * through Reattach. Keep needs the old entity still whole, and Restore belongs after the last
 * Keep.
 */
#include "reverse/excelrecreate.h"

#include <QHash>
#include <QScopeGuard>

#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

// A relationship of an entity that a sheet re-creates: what it links, by
// table and column names, and its settings, to be made again once the new
// entity stands and its columns are there.
struct TkrKeptRelation
{
    QString ParentSchema, ParentTable, ChildSchema, ChildTable;
    // Empty when the relationship carried no key columns; Reattach then asks for no parent key.
    QList<std::pair<QString, QString>> Columns; // child column, parent column, in key order
    QString PhysicalName, VerbPtoC, VerbCtoP, Definition;
    TkrRelationType Type = rtNonIdentifying;
    bool NotNulls = false, Deferrable = false, InitiallyImmediate = false;
    TkrCardinality Cardinality = cdZeroOrMore;
    int CardinalityConst = 0;
    TkrShowType ShowType = stAll;
    // Slots 0 to 2 are the parent's insert, update and delete, slots 3 to 5 the child's. Keep
    // writes and Reattach reads them by position, so both must change together.
    TkrRIAction Actions[6] = {};
    QString Text() const { return u"%1 (%2 → %3)"_s.arg(PhysicalName, ParentTable, ChildTable); }
};

// What an entity had that its sheet does not carry: checked once the whole
// run was read (the index list may bring the indexes again).
struct TkrRecreatedEntity
{
    QString Schema, Table;
    // Stays empty when the entity had no primary key or an unnamed one; Restore then reports
    // nothing about a key name.
    QString KeyName;
    QStringList Indexes; // physical names of the other indexes
    QHash<QString, QString> Expressions; // an index's name -> its own text (an expression, FULLTEXT ...)
};

QString RecreateWarningText()
{
    // The kinds of loss are spelt out by hand here; a kind added to RecreateLosses, Keep or
    // Restore does not appear in this text by itself.
    return u"既存のエンティティはブックの内容で作り直します。ブックにないサブタイプ、インデックス一覧にない"
           u"インデックスと主キー名、ブックにないインデックスの式、チェック制約、トリガー、前SQL・後SQL、見積りの件数、データ移行の移行元テ"
           u"ーブル名は削除されます。リレーションシップはキー列のないものと、"
           u"キー列が残るものを付け直します。削除したものはログに記録します。"_s;
}

QStringList RecreateLosses(const TkrEntityInstance *old, const QSet<QString> &indexes)
{
    // Each test adds at most one phrase, so an entity that loses nothing gives an empty list.
    // Relationships other than subtypes are left to RecreateLostRelations.
    QStringList what;
    int subtypes = 0;
    for (const TkrRelationInstance *r : old->Relations())
        subtypes += r->SubType() != nullptr;
    if (subtypes > 0)
        what << u"サブタイプのリレーションシップ %1件"_s.arg(subtypes);
    // With IX_A and IX_B on the table and only IX_A in the set, the phrase counts 1 and names
    // IX_B. The primary key is left out because its name has a phrase of its own below.
    QStringList lost;
    for (const TkrIndex *x : old->Indexes())
        if (x != old->PrimaryKey() && !indexes.contains(x->PhysicalName()))
            lost << x->PhysicalName();
    if (!lost.isEmpty())
        what << u"インデックス %1件（%2）"_s.arg(lost.size()).arg(lost.join(u", "_s));
    if (const TkrIndex *pk = old->PrimaryKey();
        pk != nullptr && !pk->PhysicalName().isEmpty() && !indexes.contains(pk->PhysicalName()))
        what << u"主キー名 %1"_s.arg(pk->PhysicalName());
    if (old->Rules().Count() > 0)
        what << u"チェック制約 %1件"_s.arg(old->Rules().Count());
    if (old->Triggers().Count() > 0)
        what << u"トリガー %1件"_s.arg(old->Triggers().Count());
    if (!old->PreSQL().isEmpty())
        what << u"前SQL"_s;
    if (!old->PostSQL().isEmpty())
        what << u"後SQL"_s;
    if (old->EstInit() != 0 || old->EstInc() != 0)
        what << u"見積りの件数"_s;
    if (!old->MigSchema().isEmpty() || !old->MigTableName().isEmpty())
        what << u"データ移行の移行元テーブル名"_s;
    return what;
}

QHash<const TkrEntityInstance *, QStringList>
RecreateLostRelations(const QList<TkrEntityInstance *> &order, const QHash<const TkrEntityInstance *, TkrSheetShape> &shapes)
{
    // The shape from the sheet wins; a table without one is not made again, so its present columns
    // are what the relationship will find.
    auto columnsAfter = [&](const TkrEntityInstance *e) {
        if (const auto it = shapes.constFind(e); it != shapes.cend())
            return it->Columns;
        QSet<QString> out;
        for (const TkrAttribute *a : e->Attributes())
            out.insert(a->ColumnName());
        return out;
    };
    // A table without a primary key gives an empty set, which no relationship with key columns can
    // match.
    auto keyAfter = [&](const TkrEntityInstance *e) {
        if (const auto it = shapes.constFind(e); it != shapes.cend())
            return it->Key;
        QSet<QString> out;
        if (const TkrIndex *pk = e->PrimaryKey())
            for (const TkrAttribute *a : pk->Columns())
                out.insert(a->ColumnName());
        return out;
    };
    QHash<const TkrEntityInstance *, QStringList> lost;
    // A relationship is met from both its ends when both tables are in order; this set leaves it
    // to the first, so it is named once.
    QSet<const TkrRelationInstance *> looked;
    for (const TkrEntityInstance *old : order)
        for (const TkrRelationInstance *r : old->Relations()) {
            // Subtypes are named apart.
            if (r->SubType() != nullptr || looked.contains(r))
                continue;
            looked.insert(r);
            QList<std::pair<QString, QString>> pairs;
            if (const TkrIndex *key = r->Index())
                for (const TkrAttribute *keyCol : key->Columns())
                    if (const TkrAttribute *child = r->GetChildAttr(keyCol))
                        pairs.append({child->ColumnName(), keyCol->ColumnName()});
            // Reattach asks for no key columns here either, so the forecast and the later result
            // agree.
            if (pairs.isEmpty())
                continue;
            const QSet<QString> parentKey = keyAfter(r->ParentEntity());
            const QSet<QString> childColumns = columnsAfter(r->ChildEntity());
            // The parent's key must be exactly the carried columns, not merely contain them. With
            // one pair CUST_NO and NO, a key {NO} stands, while a key {NO, BRANCH} has size 2
            // against 1 pair and the relationship is lost.
            bool stands = parentKey.size() == pairs.size();
            for (const auto &[childName, parentName] : std::as_const(pairs))
                stands = stands && parentKey.contains(parentName) && childColumns.contains(childName);
            if (!stands)
                lost[old] << u"%1 (%2 → %3)"_s.arg(r->PhysicalName(), r->ParentEntity()->PhysicalName(),
                                                   r->ChildEntity()->PhysicalName());
        }
    return lost;
}

TkrRecreatedEntities::TkrRecreatedEntities() = default;
TkrRecreatedEntities::~TkrRecreatedEntities() = default;

namespace {

bool Reattach(TkrModelInstance &model, TkrEntityInstance *P, TkrEntityInstance *C, const TkrKeptRelation &k)
{
    // Every test that can answer false comes before the relationship is created, so a refusal
    // leaves the model as it was.
    if (P == nullptr || C == nullptr)
        return false;
    // A relationship that carried no key columns (many-to-many, or a parent
    // without a key) needs none to stand again.
    TkrIndex *key = k.Columns.isEmpty() ? nullptr : P->PrimaryKey();
    QList<TkrAttribute *> children;
    if (!k.Columns.isEmpty()) {
        // The parent's key must be the columns the relationship carried, and
        // the child must hold each of them.
        if (key == nullptr || key->Columns().Count() != k.Columns.size())
            return false;
        // Walks the parent's present key, not the kept pairs, so that children ends up in key
        // order; the linking loop below pairs the two by position.
        for (const TkrAttribute *keyCol : key->Columns()) {
            TkrAttribute *child = nullptr;
            for (const auto &[childName, parentName] : k.Columns)
                if (parentName == keyCol->ColumnName())
                    child = C->Attributes().FindPName(childName, true);
            if (child == nullptr)
                return false;
            children << child;
        }
    }
    // Asked only for an identifying relationship between two different tables; one from a table to
    // itself skips the test.
    if (P != C && C->CheckRecurrence(P) && k.Type == rtIdentifying)
        return false;
    auto *r = new TkrRelationInstance(&model, model.MaxID(), P, C);
    r->SetRelationType(k.Type);
    // The kept flag is passed on only for the other types; an identifying relationship is left
    // with what SetRelationType gave it.
    if (k.Type != rtIdentifying)
        r->SetNotNulls(k.NotNulls);
    r->SetPhysicalName(k.PhysicalName);
    r->SetVerbPtoC(k.VerbPtoC);
    r->SetVerbCtoP(k.VerbCtoP);
    r->SetDefinition(k.Definition);
    r->SetDeferrable(k.Deferrable);
    r->SetInitiallyImmediate(k.InitiallyImmediate);
    r->SetCardinality(k.Cardinality);
    r->SetCardinalityConst(k.CardinalityConst);
    r->SetShowType(k.ShowType);
    r->SetParentInsert(k.Actions[0]);
    r->SetParentUpdate(k.Actions[1]);
    r->SetParentDelete(k.Actions[2]);
    r->SetChildInsert(k.Actions[3]);
    r->SetChildUpdate(k.Actions[4]);
    r->SetChildDelete(k.Actions[5]);
    // key is null only when no columns were kept, and children is then empty, so the loop body
    // never meets the null pointer. The IndexOf test keeps a column from being linked to the same
    // relationship twice.
    for (qsizetype i = 0; i < children.size(); ++i) {
        TkrAttribute *keyCol = key->Columns().GetItem(i);
        if (children[i]->FKItems().IndexOf(r) == nullptr)
            children[i]->FKItems().Add(r, keyCol, r->ID(), keyCol->ID());
    }
    if (key != nullptr)
        r->SetIndex(key);
    // Its key columns are marked as such again: the boxes show them so.
    C->CalcSize();
    C->Invalidate();
    return true;
}

} // namespace

namespace {

// The old column's settings that no sheet cell carries go to the column
// read in its place; a domain only while the sheet keeps its type.
void KeepColumnSettings(const TkrAttribute *was, TkrAttribute *a, TkrRecreatedEntities::TSheetCarries carries,
                        const std::function<void(const QString &)> &gone)
{
    // The domain has to come first: the steps after it look at whether the column has a domain, a
    // rule or a default by now, and mostly fill only what is still empty.
    if (TkrModelObject *domain = was->DomainObject()) {
        const auto *d = dynamic_cast<const TkrDomainValues *>(domain);
        // Type, length and scale must all agree, the type without regard to case. A domain of
        // VARCHAR 20 stays on a column the sheet gives as varchar 20, but not on one of length 30.
        if (d != nullptr && d->DomainDataType().compare(a->DataType(), Qt::CaseInsensitive) == 0 &&
            d->DomainLength() == a->DataLength() && d->DomainScale() == a->DataScale()) {
            // The domain fills in its values: what the sheet said stays.
            const QString name = a->Name(), definition = a->Definition(), value = a->DefaultValue(),
                          rule = a->RuleValue();
            const bool notNull = a->NotNull();
            a->SetDomainObject(domain);
            a->SetName(name);
            a->SetDefinition(definition);
            // Where the sheets have such a cell its value wins, even a blank one; where they have
            // none, the value the domain filled in stays. The same holds for the default and the
            // rule below.
            if (carries.NotNull)
                a->SetNotNull(notNull);
            if (carries.Default)
                a->SetDefaultValue(value);
            if (carries.Rule)
                a->SetRuleValue(rule);
        } else {
            // d is null when the object is not a TkrDomainValues; the line then carries an empty
            // domain name.
            gone(u"ドメイン[ %1 ]（データ型が変わったため）"_s.arg(d ? d->DomainLName() : QString()));
        }
    }
    // Only a column still without a rule takes the old one, as the shared object if there was one
    // and else as text, so a rule brought by the domain is not overwritten.
    if (!carries.Rule && a->RuleObject() == nullptr && a->RuleValue().isEmpty()) {
        if (was->RuleObject() != nullptr)
            a->SetRuleObject(was->RuleObject());
        else if (!was->RuleValue().isEmpty())
            a->SetRuleValue(was->RuleValue());
    }
    if (a->RuleName().isEmpty())
        a->SetRuleName(was->RuleName());
    // A key column keeps what being in the key gave it, and a column with a domain what was
    // settled above.
    if (!carries.NotNull && !a->IsPrimaryKey() && a->DomainObject() == nullptr)
        a->SetNotNull(was->NotNull());
    // The shared default object returns only if the texts are equal: an old default of 0 and a
    // sheet saying 0 link it again, while a sheet saying 1 keeps its own text.
    if (was->DefaultObject() != nullptr && a->DefaultObject() == nullptr && a->DefaultValue() == was->DefaultValue())
        a->SetDefaultObject(was->DefaultObject());
    else if (!carries.Default && a->DefaultValue().isEmpty() && a->DefaultObject() == nullptr)
        a->SetDefaultValue(was->DefaultValue());
    if (a->CodeDefineObject() == nullptr && was->CodeDefineObject() != nullptr)
        a->SetCodeDefineObject(was->CodeDefineObject());
    if (a->Collate().isEmpty())
        a->SetCollate(was->Collate());
    // From here on the old values are copied without a test and replace whatever the new column
    // held.
    a->SetColumnType(was->ColumnType());
    a->SetMigSetType(was->MigSetType());
    a->SetMigSetParam(was->MigSetParam());
    a->SetFKCreate(was->FKCreate());
    a->InMemory().SetUsed(was->InMemory().Used());
    a->InMemory().SetComp(was->InMemory().Comp());
}

} // namespace

QStringList TkrRecreatedEntities::Keep(TkrEntityInstance *old, TkrEntityInstance *fresh, TSheetCarries carries)
{
    // Holds only what is already certain to be lost; lost indexes, key names and ordinary
    // relationships are reported by Restore.
    QStringList lines;
    const QString table = old->PhysicalName();
    // The old column of the same name, spelt alike or else alike but for case.
    QHash<QString, const TkrAttribute *> exact, folded;
    for (const TkrAttribute *a : old->Attributes()) {
        // With old columns ID and Id, both stay apart in exact while folded holds the later one;
        // folded therefore serves only when no spelling matches exactly.
        exact.insert(a->ColumnName(), a);
        folded.insert(a->ColumnName().toCaseFolded(), a);
    }
    // Without a new entity there are no columns to fill, but the relationships and index names are
    // still kept below.
    if (fresh != nullptr)
        for (TkrAttribute *a : fresh->Attributes())
            if (const TkrAttribute *was = exact.value(a->ColumnName(), folded.value(a->ColumnName().toCaseFolded())))
                KeepColumnSettings(was, a, carries, [&](const QString &what) {
                    lines << (u"エンティティ[ %1 ] は再作成したため、属性[ %2 ] の%3を削除しました。"_s.arg(
                        table, a->ColumnName(), what));
                });
    for (TkrRelationInstance *r : old->Relations()) {
        // A subtype is not put into m_relations, so Restore has nothing to rebuild it from and the
        // loss is named at once.
        if (r->SubType() != nullptr) {
            lines
                << (u"エンティティ[ %1 ] は再作成したため、サブタイプのリレーションシップ[ %2 ] を削除しました。"_s
                        .arg(table, r->PhysicalName()));
            continue;
        }
        // Both ends and the key columns are stored by name, because the objects of a re-created
        // entity are replaced before Restore needs them.
        auto k = std::make_shared<TkrKeptRelation>();
        k->ParentSchema = r->ParentEntity()->Schema();
        k->ParentTable = r->ParentEntity()->PhysicalName();
        k->ChildSchema = r->ChildEntity()->Schema();
        k->ChildTable = r->ChildEntity()->PhysicalName();
        const TkrIndex *key = r->Index();
        if (key != nullptr)
            for (const TkrAttribute *keyCol : key->Columns())
                if (const TkrAttribute *child = r->GetChildAttr(keyCol))
                    k->Columns.append({child->ColumnName(), keyCol->ColumnName()});
        k->PhysicalName = r->PhysicalName();
        k->VerbPtoC = r->VerbPtoC();
        k->VerbCtoP = r->VerbCtoP();
        k->Definition = r->Definition();
        k->Type = r->RelationType();
        k->NotNulls = r->NotNulls();
        k->Deferrable = r->Deferrable();
        k->InitiallyImmediate = r->InitiallyImmediate();
        k->Cardinality = r->Cardinality();
        k->CardinalityConst = r->CardinalityConst();
        k->ShowType = r->ShowType();
        k->Actions[0] = r->ParentInsert();
        k->Actions[1] = r->ParentUpdate();
        k->Actions[2] = r->ParentDelete();
        k->Actions[3] = r->ChildInsert();
        k->Actions[4] = r->ChildUpdate();
        k->Actions[5] = r->ChildDelete();
        m_relations << k;
        // The child's columns stay when the parent goes: they are the
        // relationship's to take again, not the parent's to delete.
        if (r->ChildEntity() != old) {
            for (TkrAttribute *a : r->ChildEntity()->Attributes()) {
                TkrFKList &fk = a->FKItems();
                // Counted down, so that deleting an entry does not shift the ones still to be
                // looked at.
                for (qsizetype j = fk.Count() - 1; j >= 0; --j)
                    if (fk.GetRelation(j) == r)
                        fk.Delete(j);
            }
            r->ChildEntity()->CalcSize();
            r->ChildEntity()->Invalidate();
        }
    }
    auto gone = [&](const QString &what) {
        lines << (u"エンティティ[ %1 ] は再作成したため、%2を削除しました。"_s.arg(table, what));
    };
    if (old->Rules().Count() > 0)
        gone(u"チェック制約 %1件"_s.arg(old->Rules().Count()));
    if (old->Triggers().Count() > 0)
        gone(u"トリガー %1件"_s.arg(old->Triggers().Count()));
    if (!old->PreSQL().isEmpty())
        gone(u"前SQL"_s);
    if (!old->PostSQL().isEmpty())
        gone(u"後SQL"_s);
    // No sheet has a cell for these: they would go without a word.
    if (old->EstInit() != 0 || old->EstInc() != 0)
        gone(u"見積りの件数"_s);
    if (!old->MigSchema().isEmpty() || !old->MigTableName().isEmpty())
        gone(u"データ移行の移行元テーブル名"_s);
    // Schema and table name are what Restore later hands to find to reach the entity that took the
    // place of this one.
    auto e = std::make_shared<TkrRecreatedEntity>(TkrRecreatedEntity{old->Schema(), table, {}, {}, {}});
    for (const TkrIndex *x : old->Indexes()) {
        if (x == old->PrimaryKey())
            e->KeyName = x->PhysicalName();
        else
            e->Indexes << x->PhysicalName();
        // A blank text counts as none, so Restore does not report an expression that was never
        // there.
        if (x->FuncIdx() && !x->FuncIdxDefinition().trimmed().isEmpty())
            e->Expressions.insert(x->PhysicalName(), x->FuncIdxDefinition());
    }
    m_entities << e;
    return lines;
}

TkrRecreatedEntities::TResult TkrRecreatedEntities::Restore(
    TkrModelInstance &model, const std::function<TkrEntityInstance *(const QString &, const QString &)> &find)
{
    // The stored lists are not emptied here, so this is to be called once for a run; a second call
    // would go through the same relationships again.
    TResult result;
    // The relationships are put together column by column: the model must not
    // carry keys into the children meanwhile.
    model.BeginUpdate();
    // The guard ends the update on every way out of the function, an exception included, so the
    // model is not left in its updating state.
    const auto end = qScopeGuard([&model] { model.EndUpdate(); });
    for (const auto &gone : std::as_const(m_entities)) {
        const TkrRecreatedEntity &r = *gone;
        TkrEntityInstance *e = find(r.Schema, r.Table);
        if (e == nullptr)
            continue;
        // A new key that bears the old name has lost nothing and gives no line.
        if (!r.KeyName.isEmpty() && e->PrimaryKey() != nullptr &&
            e->PrimaryKey()->PhysicalName() != r.KeyName)
            result.Gone << (u"エンティティ[ %1 ] は再作成したため、主キー名[ %2 ] を削除しました。"_s.arg(
                r.Table, r.KeyName));
        for (const QString &name : r.Indexes) {
            const TkrIndex *x = e->Indexes().FindPName(name, false);
            // An index that is gone is named once, without its expression. One that is there again
            // but had lower(name) and now has no text, or another, is reported for the expression
            // alone; blanks around the text do not count.
            if (x == nullptr)
                result.Gone << (u"エンティティ[ %1 ] は再作成したため、インデックス[ %2 ] を削除しました。"_s
                                    .arg(r.Table, name));
            else if (const QString was = r.Expressions.value(name);
                     !was.isEmpty() && (!x->FuncIdx() || x->FuncIdxDefinition().trimmed() != was.trimmed()))
                // The sheet kept the index but not its own text (FULLTEXT, an expression).
                result.Gone << (u"エンティティ[ %1 ] は再作成したため、インデックス[ %2 ] の式[ %3 ] を削除しました。"_s
                                    .arg(r.Table, name, was));
        }
    }
    for (const auto &kept : std::as_const(m_relations)) {
        const TkrKeptRelation &k = *kept;
        // Both ends are looked up afresh, since either may have been re-created; a null from find
        // makes Reattach answer false.
        TkrEntityInstance *P = find(k.ParentSchema, k.ParentTable);
        TkrEntityInstance *C = find(k.ChildSchema, k.ChildTable);
        if (Reattach(model, P, C, k))
            result.Restored << u"リレーションシップ[ %1 ] を付け直しました。"_s.arg(k.Text());
        else
            result.Gone
                << (u"リレーションシップ[ %1 ] は、キー列が再作成後のエンティティにないため削除しました。"_s
                        .arg(k.Text()));
    }
    return result;
}
