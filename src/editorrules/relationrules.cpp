/*
 * Offers the keys a relationship can refer to and turns the pairing of key columns with child
 * attributes into editable rows and back. Rows are matched to key columns by position, so
 * RelationMappingRows and WriteRelationMapping must work on the same key with its columns in the
 * same order. The write-back replaces the foreign-key links held by the child's attributes.
 */
#include "editorrules/relationrules.h"

#include <QHash>

#include "model/attribute.h"
#include "model/figureintf.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

QList<TkrIndex *> RelationKeyChoices(const TkrRelationInstance &rel, TkrRelationType type)
{
    QList<TkrIndex *> keys;
    if (type == rtMoreToMore || !rel.ParentEntity())
        return keys;
    for (TkrIndex *x : rel.ParentEntity()->Indexes())
        if (x->IndexType() == itPrimary || x->IndexType() == itUniqueC)
            keys << x;
    return keys;
}

bool CanBeIdentifying(const TkrRelationInstance &rel)
{
    return rel.ParentEntity() != rel.ChildEntity();
}

QStringList RelationMappingRows(const TkrRelationInstance &rel, const TkrIndex *key)
{
    QStringList rows;
    if (!key)
        return rows;
    for (TkrAttribute *col : key->Columns()) {
        const TkrAttribute *child = rel.GetChildAttr(col);
        // An unlinked column still gives an empty row, which keeps row i on key column i.
        rows << (child ? child->Name() : QString());
    }
    return rows;
}

QString CheckMappingPick(const QStringList &rows, int row, const QString &name)
{
    const QString wanted = name.trimmed();
    // Empty picks may repeat, and the row being edited is not compared with itself.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (i != row && !wanted.isEmpty() && rows[i].trimmed() == wanted)
            return u"同じ属性名が既に存在しています。"_s;
    return {};
}

void WriteRelationMapping(TkrRelationInstance &rel, const QStringList &rows)
{
    TkrIndex *key = rel.Index();
    TkrEntityInstance *child = rel.ChildEntity();
    if (!key || !child)
        return;
    // The links as the model made them, by key column.
    QHash<const TkrAttribute *, TkrAttribute *> before;
    // Must be collected before the links are deleted, since the fallback further down relies on
    // them.
    for (TkrAttribute *col : key->Columns())
        if (TkrAttribute *c = rel.GetChildAttr(col))
            before.insert(col, c);
    const TkrAttributeList &attrs = child->Attributes();
    for (qsizetype a = attrs.Count() - 1; a >= 0; --a) {
        TkrFKList &fk = attrs.GetItem(a)->FKItems();
        // Runs backwards so that a deletion does not shift the items still to be visited.
        for (qsizetype k = fk.Count() - 1; k >= 0; --k)
            if (fk.GetRelation(k) == &rel)
                fk.Delete(k);
    }
    for (qsizetype i = 0; i < key->Columns().Count(); ++i) {
        TkrAttribute *col = key->Columns().GetItem(i);
        TkrAttribute *target = nullptr;
        if (i < rows.size() && !rows[i].trimmed().isEmpty())
            target = attrs.FindLName(rows[i].trimmed(), false);
        if (!target)
            target = before.value(col);
        if (target)
            target->FKItems().Add(&rel, col, rel.ID(), col->ID());
    }
    for (TkrDrawObjectIntf *f : child->DrawObjects())
        f->Invalidate();
}
