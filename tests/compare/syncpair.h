#pragma once
// Hand-made pairs of a model and its database side for the tests of the
// synchronisation script and the model update.

#include <QDateTime>

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/syncscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"

namespace synctest {

using namespace Qt::StringLiterals;

// A model and the model read from its database of one target type, and the
// difference tree over every object of both, each row starting with the
// direction given.
struct Sync
{
    TkrModelInstance model, db;
    TkrCompareSetup setup;
    TkrDiffTree tree;
    TkrSyncOptions options;

    explicit Sync(TkrDatabaseType type, TCompDefault direction = ddDatabase)
        : tree(direction)
    {
        for (TkrModelInstance *m : {&model, &db}) {
            m->DBOption.DBType = type;
            m->DBOption.TabCommentType = ctNone;
            m->DBOption.ColCommentType = ctNone;
        }
        setup.Model = &model;
        setup.Database = &db;
        options.DBType = type;
        options.Now = QDateTime(QDate(2026, 3, 3), QTime(10, 5, 7, 123));
    }
    static TkrEntityInstance *Table(TkrModelInstance &m, const QString &name, const QString &schema = {})
    {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(name);
        e->SetPhysicalName(name);
        e->SetSchema(schema);
        return e;
    }
    static TkrAttribute *Column(TkrEntityInstance *e, const QString &name, const QString &type, int length = 0,
                                bool key = false)
    {
        auto *a = new TkrAttribute(e, e->OwnerModel()->MaxID());
        a->SetName(name);
        a->SetColumnName(name);
        a->SetDataType(type);
        a->SetDataLength(length);
        if (key)
            a->SetIsPrimaryKey(true);
        return a;
    }
    static TkrViewInstance *View(TkrModelInstance &m, const QString &name, const QString &ddl)
    {
        auto *v = new TkrViewInstance(&m, m.MaxID());
        v->SetName(name);
        v->SetPhysicalName(name);
        v->SetDDL(ddl);
        v->ParseDDL();
        return v;
    }
    static TkrRelationInstance *Key(TkrModelInstance &m, TkrEntityInstance *parent, TkrEntityInstance *child,
                                    const QString &name, TkrAttribute *childColumn)
    {
        // Made as a reader makes one: the key brings no column of its own.
        m.BeginUpdate();
        auto *r = new TkrRelationInstance(&m, m.MaxID(), parent, child);
        TkrAttribute *pk = parent->PrimaryKey()->Columns()[0];
        childColumn->FKItems().Add(r, pk, r->ID(), pk->ID());
        r->SetRelationType(rtNonIdentifying);
        r->SetPhysicalName(name);
        m.EndUpdate();
        return r;
    }
    void Build()
    {
        TkrCompareScope scope;
        scope.UserList = true;
        for (TkrEntityInstance *e : model.Entities())
            scope.Entities << e;
        for (TkrViewInstance *v : model.Views())
            scope.Views << v;
        BuildDiffTree(tree, setup, scope);
    }
    // The tree, then the script as written.
    TkrSyncScript FullScript()
    {
        Build();
        return CreateSyncScript(tree, model, db, options);
    }
    // The same after the session lines it opens with, which are checked
    // here: the statements, their stop groups counted from the first.
    TkrSyncScript Script()
    {
        TkrSyncScript out = FullScript();
        return Body(std::move(out), model.DBOption.DBType);
    }
    static TkrSyncScript Body(TkrSyncScript out, TkrDatabaseType type)
    {
        if (out.Lines.isEmpty())
            return out;
        const QStringList head = ScriptSessionHead(type);
        EXPECT_EQ(out.Lines.mid(0, head.size()), head);
        out.Lines = out.Lines.mid(head.size());
        for (TkrStopGroup &g : out.StopGroups) {
            g.First -= head.size();
            g.End -= head.size();
            if (g.Resume >= 0)
                g.Resume -= head.size();
        }
        return out;
    }
};

} // namespace synctest
