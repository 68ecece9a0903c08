#pragma once
// Building blocks for the relationship and subtype tests: entities with key
// columns, a look at foreign-key items, a whole-model consistency check and
// an XML round trip of entities, relationships and subtypes.

#include <QDomDocument>
#include <QPair>
#include <QSet>
#include <QStringList>
#include "common/xmlwriter.h"

#include "common/kroption.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"

namespace rt {

using namespace Qt::StringLiterals;

// Restores the global options at the end of a test.
struct OptionGuard
{
    TkrOption saved = gOption;
    ~OptionGuard() { gOption = saved; }
};

inline TkrAttribute *AddAttr(TkrEntityInstance *e, const QString &name, bool key = false)
{
    auto *a = new TkrAttribute(e, e->OwnerModel()->MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    a->SetDataType(QStringLiteral("NUMBER"));
    a->SetDataLength(10);
    if (key)
        a->SetIsPrimaryKey(true);
    return a;
}

// An entity named name (logical and physical) with the given key columns
// followed by the other columns.
inline TkrEntityInstance *MakeEntity(TkrModelInstance &root, const QString &name,
                                     const QStringList &keys = {}, const QStringList &others = {})
{
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetName(name);
    e->SetPhysicalName(name);
    for (const QString &k : keys)
        AddAttr(e, k, true);
    for (const QString &o : others)
        AddAttr(e, o);
    return e;
}

inline TkrRelationInstance *Relate(TkrModelInstance &root, TkrEntityInstance *p, TkrEntityInstance *c,
                                   TkrRelationType type)
{
    auto *r = new TkrRelationInstance(&root, root.MaxID(), p, c);
    r->SetRelationType(type);
    return r;
}

inline QStringList Names(const TkrEntityInstance *e)
{
    QStringList r;
    for (TkrAttribute *a : e->Attributes())
        r << a->Name();
    return r;
}

inline QStringList KeyNames(const TkrEntityInstance *e)
{
    QStringList r;
    for (TkrAttribute *a : e->PrimaryKey()->Columns())
        r << a->Name();
    return r;
}

inline TkrAttribute *Attr(const TkrEntityInstance *e, const QString &name)
{
    for (TkrAttribute *a : e->Attributes())
        if (a->Name() == name)
            return a;
    return nullptr;
}

// "relationship->parent column" for each foreign-key item, by the
// relationship's physical name and the parent column's name.
inline QStringList Links(const TkrAttribute *a)
{
    QStringList r;
    const TkrFKList &fk = a->FKItems();
    for (qsizetype i = 0; i < fk.Count(); ++i) {
        const auto *rel = static_cast<const TkrRelationInstance *>(fk.GetRelation(i));
        const TkrAttribute *col = fk.GetAttr(i);
        r << (rel ? rel->PhysicalName() : QStringLiteral("?")) + QStringLiteral("->") +
                 (col ? col->Entity()->Name() + QStringLiteral(".") + col->Name() : QStringLiteral("none"));
    }
    return r;
}

// Every reference between entities, columns, keys and relationships points
// at an object that is still in the model. Returns the first problem found.
inline QString CheckModel(const TkrModelInstance &root)
{
    QSet<const TkrModelObject *> entities, relations, attrs, indexes;
    for (TkrEntityInstance *e : root.Entities()) {
        entities.insert(e);
        for (TkrAttribute *a : e->Attributes())
            attrs.insert(a);
        for (TkrIndex *x : e->Indexes())
            indexes.insert(x);
    }
    for (TkrRelationInstance *r : root.Relations())
        relations.insert(r);
    for (TkrRelationInstance *r : root.Relations()) {
        if (!entities.contains(r->ParentEntity()) || !entities.contains(r->ChildEntity()))
            return QStringLiteral("relationship with a lost entity");
        if (r->Index() && !indexes.contains(r->Index()))
            return QStringLiteral("relationship with a lost key");
        if (r->Index() && r->Index()->Entity() != r->ParentEntity())
            return QStringLiteral("relationship key of another entity");
        if (!r->ParentEntity()->Relations().Contains(r) || !r->ChildEntity()->Relations().Contains(r))
            return QStringLiteral("relationship not listed by its entities");
    }
    for (TkrEntityInstance *e : root.Entities()) {
        for (TkrModelObject *r : e->Relations().RawItems())
            if (!relations.contains(r))
                return QStringLiteral("entity lists a lost relationship");
        for (TkrIndex *x : e->Indexes()) {
            for (TkrModelObject *c : x->Columns().RawItems())
                if (!attrs.contains(c))
                    return QStringLiteral("index lists a lost column");
        }
        for (TkrAttribute *a : e->Attributes()) {
            const TkrFKList &fk = a->FKItems();
            for (qsizetype i = 0; i < fk.Count(); ++i) {
                if (!relations.contains(fk.GetRelation(i)))
                    return QStringLiteral("foreign-key item of a lost relationship");
                if (fk.GetAttr(i) && !attrs.contains(fk.GetAttr(i)))
                    return QStringLiteral("foreign-key item of a lost column");
            }
        }
    }
    for (TkrSubTypeInstance *s : root.SubTypes()) {
        if (s->ParentEntity() && !entities.contains(s->ParentEntity()))
            return QStringLiteral("subtype with a lost parent");
        if (s->SubTypeAttribute() && !attrs.contains(s->SubTypeAttribute()))
            return QStringLiteral("subtype with a lost discriminator");
        for (TkrModelObject *r : s->Relations().RawItems())
            if (!relations.contains(r))
                return QStringLiteral("subtype lists a lost relationship");
    }
    return QString();
}

// The foreign-key items agree with the keys: every item names an existing
// relationship of its column's entity and a column of that relationship's
// key; a child column carries at most one key column of a relationship and
// a key column reaches at most one child column; the columns of an
// identifying relationship are in the child's key; the key flags match the
// primary keys. Returns the first problem found.
inline QString CheckKeys(const TkrModelInstance &root)
{
    QSet<const TkrModelObject *> relations;
    for (TkrRelationInstance *r : root.Relations())
        relations.insert(r);
    QSet<QPair<const TkrModelObject *, const TkrModelObject *>> claimed;
    for (TkrEntityInstance *e : root.Entities()) {
        QSet<const TkrModelObject *> key;
        for (TkrModelObject *c : e->PrimaryKey()->Columns().RawItems())
            key.insert(c);
        for (TkrAttribute *a : e->Attributes()) {
            const QString at = e->Name() + u'.' + a->Name() + u": "_s;
            if (a->IsPrimaryKey() != key.contains(a))
                return at + u"key flag differs from the primary key"_s;
            QSet<const TkrModelObject *> seen;
            const TkrFKList &fk = a->FKItems();
            for (qsizetype i = 0; i < fk.Count(); ++i) {
                const auto *r = static_cast<const TkrRelationInstance *>(fk.GetRelation(i));
                const TkrAttribute *col = fk.GetAttr(i);
                if (!relations.contains(r))
                    return at + u"item of a lost relationship"_s;
                if (r->ChildEntity() != e)
                    return at + u"item of a relationship of another child"_s;
                if (col == nullptr)
                    return at + u"item naming no column"_s;
                if (r->Index() == nullptr || !r->Index()->Columns().Contains(col))
                    return at + u"item naming a column outside the key"_s;
                if (r->RelationType() == rtMoreToMore)
                    return at + u"item of a many-to-many relationship"_s;
                if (seen.contains(r))
                    return at + u"linked to two key columns of one relationship"_s;
                seen.insert(r);
                if (claimed.contains({r, col}))
                    return at + u"key column carried by two columns"_s;
                claimed.insert({r, col});
                if (r->RelationType() == rtIdentifying && !a->IsPrimaryKey())
                    return at + u"identifying column outside the child's key"_s;
            }
        }
    }
    return QString();
}

// Entities, relationships and subtypes of a model in file order.
inline QString SaveModel(const TkrModelInstance &root)
{
    QString out;
    TkrXmlWriter w(&out);
    w.writeStartElement(QStringLiteral("MODEL"));
    for (TkrEntityInstance *e : root.Entities())
        e->SaveToXML(w);
    for (TkrRelationInstance *r : root.Relations())
        r->SaveToXML(w);
    for (TkrSubTypeInstance *s : root.SubTypes())
        s->SaveToXML(w);
    w.writeEndElement();
    return out;
}

// Reads SaveModel's text into root the way the model file is read.
inline void LoadModel(TkrModelInstance &root, const QString &xml, int IDSign = 1,
                      QStringList *skipped = nullptr)
{
    QDomDocument doc;
    doc.setContent(xml);
    root.BeginUpdate();
    for (QDomElement c = doc.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QStringLiteral("ENTITY"))
            TkrEntityInstance::LoadFromXML(&root, c, IDSign);
        else if (c.tagName() == QStringLiteral("RELATION"))
            TkrRelationInstance::LoadFromXML(&root, c, IDSign, skipped);
        else if (c.tagName() == QStringLiteral("SUBTYPE"))
            TkrSubTypeInstance::LoadFromXML(&root, c, IDSign);
    }
    root.EndUpdate();
    root.SetPointer(true);
    for (TkrEntityInstance *e : root.Entities())
        e->RefreshDependent();
}

// A new document with an empty model.
inline TkrModelDocumentData NewDocument()
{
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    return doc;
}

// The document's file, and the file a load of it saves again.
struct SavedTwice
{
    QByteArray first, second;
    QStringList warnings; // of the load
};
inline SavedTwice SaveLoadSave(const TkrModelDocumentData &doc)
{
    SavedTwice r;
    r.first = ModelDocumentBytes(doc);
    const TkrModelDocumentData back = LoadModelDocumentBytes(r.first);
    r.second = ModelDocumentBytes(back);
    r.warnings = back.Warnings;
    return r;
}

} // namespace rt
