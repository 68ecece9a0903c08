#pragma once
// Small fixture models for the DDL tests, built with the real model classes:
//
//   ddlt::TestModel m(dtPostgreSQL);
//   TkrEntityInstance *dept = m.Table(u"DEPT"_s, u"部署"_s)
//                                 .Col(u"DEPT_ID"_s, u"integer"_s).Key()
//                                 .Col(u"NAME"_s, u"varchar"_s, 40).NotNull().Comment(u"名称"_s)
//                                 .Index(u"IX_DEPT_NAME"_s, {u"NAME"_s})
//                                 .Get();
//   m.Relate(dept, emp, rtNonIdentifying, u"FK_EMP_DEPT"_s, raCascade);
//
// The model's options start from the plain defaults (not from gOption), so a
// test sees the same script whatever an earlier test left in the options.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include "common/kroption.h"
#include "common/krtypes.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

namespace ddlt {

// Restores the program-wide options at the end of a test.
struct OptionGuard
{
    TkrOption saved = gOption;
    ~OptionGuard() { gOption = saved; }
};

// Adds columns, keys, indexes and the like to one entity; each column
// modifier acts on the column added last.
class EntityBuilder
{
public:
    explicit EntityBuilder(TkrEntityInstance *e)
        : FEntity(e)
    {
    }

    TkrEntityInstance *Get() const { return FEntity; }
    operator TkrEntityInstance *() const { return FEntity; }
    TkrEntityInstance *operator->() const { return FEntity; }
    // The column added last.
    TkrAttribute *Last() const { return FLast; }
    // The column of that physical name (exact); none.
    TkrAttribute *Attr(const QString &column) const { return FEntity->Attributes().FindPName(column, true); }

    // A column; the logical name is the physical one unless given.
    EntityBuilder &Col(const QString &column, const QString &type, int length = 0, int scale = 0,
                       const QString &lname = QString())
    {
        auto *a = new TkrAttribute(FEntity, FEntity->OwnerModel()->MaxID());
        a->SetName(lname.isEmpty() ? column : lname);
        a->SetColumnName(column);
        a->SetDataType(type);
        a->SetDataLength(length);
        a->SetDataScale(scale);
        FLast = a;
        return *this;
    }
    // The last column joins the primary key (and becomes NOT NULL).
    EntityBuilder &Key()
    {
        FLast->SetIsPrimaryKey(true);
        return *this;
    }
    EntityBuilder &NotNull(bool v = true)
    {
        FLast->SetNotNull(v);
        return *this;
    }
    EntityBuilder &Default(const QString &value)
    {
        FLast->SetDefaultValue(value);
        return *this;
    }
    // The column's definition text (what column comments are made of).
    EntityBuilder &Comment(const QString &text)
    {
        FLast->SetDefinition(text);
        return *this;
    }
    // The column's check rule ("@" stands for the column).
    EntityBuilder &Rule(const QString &value)
    {
        FLast->SetRuleValue(value);
        return *this;
    }
    // In which model the last column is shown.
    EntityBuilder &ColumnShow(TkrShowType v)
    {
        FLast->SetColumnType(v);
        return *this;
    }

    // The primary key's constraint name.
    EntityBuilder &PK(const QString &name)
    {
        FEntity->PrimaryKey()->SetPhysicalName(name);
        return *this;
    }
    // An index or unique key over columns named by physical name; desc holds
    // the columns written descending.
    EntityBuilder &Index(const QString &name, const QStringList &columns, TkrIndexType type = itNonUnique,
                         const QStringList &desc = {})
    {
        auto *x = new TkrIndex(FEntity, FEntity->OwnerModel()->MaxID());
        x->SetIndexType(type);
        x->SetName(name);
        x->SetPhysicalName(name);
        for (const QString &c : columns) {
            TkrAttribute *a = Attr(c);
            if (a == nullptr)
                continue;
            x->Columns().Add(a);
            x->IsDescending() << (desc.contains(c) ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        return *this;
    }
    // A unique constraint (itUniqueK).
    EntityBuilder &Unique(const QString &name, const QStringList &columns)
    {
        return Index(name, columns, itUniqueK);
    }
    // A named table check rule.
    EntityBuilder &Check(const QString &name, const QString &expression, bool deferrable = false)
    {
        FEntity->Rules().Add(name, expression, deferrable);
        return *this;
    }
    // The table's definition text (what table comments are made of).
    EntityBuilder &Definition(const QString &text)
    {
        FEntity->SetDefinition(text);
        return *this;
    }
    EntityBuilder &Schema(const QString &schema)
    {
        FEntity->SetSchema(schema);
        return *this;
    }
    EntityBuilder &Pre(const QString &sql)
    {
        FEntity->SetPreSQL(sql);
        return *this;
    }
    EntityBuilder &Post(const QString &sql)
    {
        FEntity->SetPostSQL(sql);
        return *this;
    }
    EntityBuilder &Show(TkrShowType v)
    {
        FEntity->SetShowType(v);
        return *this;
    }
    // A trigger whose CREATE text is the given lines.
    EntityBuilder &Trigger(const QString &name, const QStringList &ddl)
    {
        auto *t = new TkrTrigger(FEntity, FEntity->OwnerModel()->MaxID());
        t->SetName(name);
        t->SetDDL(ddl);
        return *this;
    }

private:
    TkrEntityInstance *FEntity;    // owned by the model
    TkrAttribute *FLast = nullptr; // owned by the entity
};

// One select item of a fixture view.
struct ViewCol
{
    QString expression = {}; // e.g. "T.NAME"
    QString alias = {};      // empty: the expression's column
    QString comment = {};    // the column's definition text
};

// A model root of one target type with default options; owns the model.
class TestModel
{
public:
    explicit TestModel(TkrDatabaseType type)
        : FRoot(std::make_unique<TkrModelInstance>())
    {
        static_cast<TkrModelDefaults &>(FRoot->DBOption) = TkrModelDefaults{};
        FRoot->DBOption.DBType = type;
    }

    TkrModelInstance &Root() const { return *FRoot; }
    TkrModelInstance *operator->() const { return FRoot.get(); }
    TkrDBOption &Options() const { return FRoot->DBOption; }

    // A new table; the logical name is the physical one unless given.
    EntityBuilder Table(const QString &pname, const QString &lname = QString()) const
    {
        auto *e = new TkrEntityInstance(FRoot.get(), FRoot->MaxID());
        e->SetName(lname.isEmpty() ? pname : lname);
        e->SetPhysicalName(pname);
        return EntityBuilder(e);
    }
    // A table already in the model, to add to it.
    static EntityBuilder Edit(TkrEntityInstance *e) { return EntityBuilder(e); }

    // A relationship; the parent's key propagates into the child (a child
    // column of the same logical name is linked instead of a new one).
    // RI actions are the parent-side update and delete actions; notNull
    // false makes a non-identifying reference optional (nullable columns).
    TkrRelationInstance *Relate(TkrEntityInstance *parent, TkrEntityInstance *child, TkrRelationType type,
                                const QString &name = QString(), TkrRIAction onDelete = raNone,
                                TkrRIAction onUpdate = raNone, bool notNull = true) const
    {
        auto *r = new TkrRelationInstance(FRoot.get(), FRoot->MaxID(), parent, child);
        r->SetShowType(stAll); // not the program-wide creation mode
        r->SetRelationType(type);
        if (type == rtNonIdentifying && !notNull) {
            // An optional reference: its foreign-key columns take NULL.
            r->SetNotNulls(false);
            for (TkrAttribute *a : child->Attributes()) {
                const TkrFKList &fk = a->FKItems();
                for (qsizetype i = 0; i < fk.Count(); ++i)
                    if (fk.GetRelation(i) == r && !a->IsPrimaryKey())
                        a->SetNotNull(false);
            }
        }
        r->SetPhysicalName(
            name.isEmpty()
                ? QStringLiteral("FK_%1_%2").arg(child->PhysicalName()).arg(FRoot->Relations().Count())
                : name);
        r->SetParentDelete(onDelete);
        r->SetParentUpdate(onUpdate);
        return r;
    }

    // A view over tables (each with its alias, empty for none); the SELECT
    // text is built from the lists. where is the text after the FROM list,
    // its keyword included ("WHERE T.A > 0").
    TkrViewInstance *View(const QString &pname, const QList<std::pair<TkrEntityInstance *, QString>> &from,
                          const QList<ViewCol> &columns, const QString &where = QString(),
                          const QString &lname = QString()) const
    {
        auto *v = new TkrViewInstance(FRoot.get(), FRoot->MaxID());
        v->SetName(lname.isEmpty() ? pname : lname);
        v->SetPhysicalName(pname);
        for (const auto &[table, alias] : from)
            v->Tables().Add(table, QString(), alias, 0);
        for (const ViewCol &c : columns) {
            QString alias = c.alias;
            if (alias.isEmpty())
                alias = c.expression.mid(c.expression.lastIndexOf(QLatin1Char('.')) + 1);
            v->Columns().Add(alias, c.expression, alias, c.comment);
        }
        v->SetWhere(where);
        v->CreateDDL();
        return v;
    }

    // A stored procedure or function with its CREATE text as lines.
    TkrSource *Source(const QString &name, TkrSourceType type, const QStringList &ddl,
                      const QString &schema = QString()) const
    {
        auto *s = new TkrSource(FRoot.get(), FRoot->MaxID());
        s->SetName(name);
        s->SetSchema(schema);
        s->SetSType(type);
        s->SetDDL(ddl);
        return s;
    }

private:
    std::unique_ptr<TkrModelInstance> FRoot;
};

} // namespace ddlt
