// The comparison of two model files and the merge of file 2's changes into
// file 1, on pairs made from fixtures with one change each.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "compare/zevpair.h"
#include "diagram/entitybox.h"
#include "diagram/relationline.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/filelock.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;
using zevtest::Change;
using zevtest::Compare;
using zevtest::Dump;
using zevtest::Pair;

namespace {

TkrModelInstance &M(TkrModel &d)
{
    return *d.Instance();
}

TkrEntityInstance *Entity(TkrModel &d, const QString &name)
{
    return M(d).Entities().FindLName(name, false);
}

TkrAttribute *Attr(TkrModel &d, const QString &entity, const QString &name)
{
    return Entity(d, entity)->Attributes().FindLName(name, false);
}

TkrRelationInstance *Relation(TkrModel &d, const QString &parent, const QString &child)
{
    for (TkrRelationInstance *r : M(d).Relations())
        if (r->ParentEntity()->PhysicalName() == parent && r->ChildEntity()->PhysicalName() == child)
            return r;
    return nullptr;
}

TkrDefault *AddDefault(TkrModel &d, const QString &name, const QString &value)
{
    auto *x = new TkrDefault(&M(d), M(d).MaxID());
    x->SetName(name);
    x->SetValue(value);
    return x;
}

TkrDomain *AddDomain(TkrModel &d, const QString &name, const QString &type)
{
    auto *x = new TkrDomain(&M(d), M(d).MaxID());
    x->SetName(name);
    x->SetColumnName(name + u"_COL"_s);
    x->SetDataType(type);
    return x;
}

TkrEntityInstance *AddEntity(TkrModel &d, const QString &name, const QString &pname)
{
    auto *e = new TkrEntityInstance(&M(d), M(d).MaxID());
    e->SetName(name);
    e->SetPhysicalName(pname);
    auto *a = new TkrAttribute(e, M(d).MaxID());
    a->SetName(name + u"ID"_s);
    a->SetColumnName(pname + u"_ID"_s);
    a->SetDataType(u"NUMBER"_s);
    a->SetDataLength(10);
    a->SetIsPrimaryKey(true);
    d.PlaceMissingFigures();
    return e;
}

// Every row to one file, as the buttons on the kind folders give it.
void SetAll(TkrZevCompare &z, int code)
{
    for (const auto &folder : z.Tree().Root()->Children)
        z.SetPriority(folder.get(), code);
}

struct Case
{
    const char *name;
    QString fixture;
    Change change1, change2;
    QStringList rows;
};

} // namespace

TEST(ZevCompare, Calibrate)
{
    const QList<Case> cases = {
        {"default added", u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); }, {}},
        {"entity changed", u"sales.zev"_s, {}, [](TkrModel &d) { Entity(d, u"商品"_s)->SetPhysicalName(u"PRODUCTS"_s); }, {}},
        {"attr type", u"sales.zev"_s, {}, [](TkrModel &d) { Attr(d, u"商品"_s, u"商品名"_s)->SetDataLength(200); }, {}},
        {"entity removed", u"sales.zev"_s, {}, [](TkrModel &d) { delete Entity(d, u"商品"_s); }, {}},
        {"entity added", u"sales.zev"_s, {}, [](TkrModel &d) { AddEntity(d, u"倉庫"_s, u"WAREHOUSE"_s); }, {}},
        {"moved", u"diagram_pages.zev"_s, {}, [](TkrModel &d) {
             auto *f = dynamic_cast<TkrRectObject *>(Entity(d, u"顧客"_s)->FindDrawObject(d.MainModel()));
             TRect r = f->OrgRect();
             r.Left += 20; r.Right += 20;
             f->SetOrgRect(r);
         }, {}},
    };
    for (const Case &c : cases) {
        Pair p(c.fixture, c.change1, c.change2);
        qDebug().noquote() << c.name << "\n" << Compare(p.a, p.b).join(u'\n');
    }
}

TEST(ZevCompare, CalibrateMerge)
{
    const QList<Case> cases = {
        {"default added", u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); }, {}},
        {"entity changed", u"sales.zev"_s, {}, [](TkrModel &d) { Entity(d, u"商品"_s)->SetPhysicalName(u"PRODUCTS"_s); }, {}},
        {"attr type", u"sales.zev"_s, {}, [](TkrModel &d) { Attr(d, u"商品"_s, u"商品名"_s)->SetDataLength(200); }, {}},
        {"entity removed", u"sales.zev"_s, {}, [](TkrModel &d) { delete Entity(d, u"商品"_s); }, {}},
        {"entity added", u"sales.zev"_s, {}, [](TkrModel &d) { AddEntity(d, u"倉庫"_s, u"WAREHOUSE"_s); }, {}},
        {"moved", u"diagram_pages.zev"_s, {}, [](TkrModel &d) {
             auto *f = dynamic_cast<TkrRectObject *>(Entity(d, u"顧客"_s)->FindDrawObject(d.MainModel()));
             TRect r = f->OrgRect();
             r.Left += 20; r.Right += 20;
             f->SetOrgRect(r);
         }, {}},
    };
    for (const Case &c : cases) {
        for (int code : {1, 2}) {
            Pair p(c.fixture, c.change1, c.change2);
            const QString out = p.dir.filePath(u"c.zev"_s);
            {
                TkrZevCompare z(zmTwoFiles);
                z.Load(p.a, p.b);
                z.BuildTree();
                SetAll(z, code);
                const TkrZevMergeResult r = z.MergeAndSave(out);
                qDebug().noquote() << c.name << code << r.Log.join(u'\n');
            }
            qDebug().noquote() << Compare(out, code == 2 ? p.b : p.a).join(u'\n');
        }
    }
}
