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

namespace {

TkrModelView *Page(TkrModel &d, const QString &caption)
{
    return d.FindName(caption);
}

TkrRectObject *Box(TkrModel &d, TkrModelObject *o, TkrModelView *page = nullptr)
{
    return dynamic_cast<TkrRectObject *>(o->FindDrawObject(page ? page : d.MainModel()));
}

void Move(TkrRectObject *f, int dx)
{
    TRect r = f->OrgRect();
    r.Left += dx;
    r.Right += dx;
    f->SetOrgRect(r);
}

void Partitions(TkrModel &d, int count, const QString &last)
{
    TkrStorage &s = Entity(d, u"注文"_s)->Storage();
    s.SetStorageType(stRange);
    s.SetPartitionKey(u"ORDER_DATE"_s);
    for (int i = 0; i < count; ++i) {
        TkrPartition *p = s.Partitions().Add();
        p->PartitionName = u"P%1"_s.arg(i + 1);
        p->HighValue = i + 1 == count ? last : u"DATE '20%1-01-01'"_s.arg(20 + i);
    }
}

TkrSource *AddSource(TkrModel &d, const QString &name, TkrSourceType type)
{
    auto *s = new TkrSource(&M(d), M(d).MaxID());
    s->SetName(name);
    s->SetSchema(u"SALES"_s);
    s->SetSType(type);
    s->SetDDL({u"BEGIN"_s, u"  NULL;"_s, u"END;"_s});
    return s;
}

const QString kNo = kNotExists;

QList<Case> Cases()
{
    return {
        {"default only in file 2", u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); },
         {u"デフォルト [2]  | "_s, u"  ゼロ [2] (存在しません) | ゼロ"_s}},
        {"default only in file 1", u"sales.zev"_s, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); }, {},
         {u"デフォルト [1]  | "_s, u"  ゼロ [1] ゼロ | (存在しません)"_s}},
        {"default value changed, case only", u"sales.zev"_s, [](TkrModel &d) { AddDefault(d, u"今日"_s, u"sysdate"_s); },
         [](TkrModel &d) { AddDefault(d, u"今日"_s, u"SYSDATE"_s); },
         {u"デフォルト [1]  | "_s, u"  今日 [1]  | "_s, u"    値 [1] sysdate | SYSDATE"_s}},
        {"rule changed", u"sales.zev"_s,
         [](TkrModel &d) {
             auto *r = new TkrRule(&M(d), M(d).MaxID());
             r->SetName(u"正の数"_s);
             r->SetValue(u"> 0"_s);
         },
         [](TkrModel &d) {
             auto *r = new TkrRule(&M(d), M(d).MaxID());
             r->SetName(u"正の数"_s);
             r->SetValue(u">= 0"_s);
         },
         {u"制約 [1]  | "_s, u"  正の数 [1]  | "_s, u"    値 [1] > 0 | >= 0"_s}},
        {"code list order changed", u"sales.zev"_s,
         [](TkrModel &d) {
             auto *c = new TkrCodeDefine(&M(d), M(d).MaxID());
             c->SetName(u"区分"_s);
             c->SetCodeList({u"A"_s, u"B"_s});
             c->SetCodeNameList({u"有効"_s, u"削除"_s});
         },
         [](TkrModel &d) {
             auto *c = new TkrCodeDefine(&M(d), M(d).MaxID());
             c->SetName(u"区分"_s);
             c->SetSeiyaku(true);
             c->SetCodeList({u"B"_s, u"A"_s});
             c->SetCodeNameList({u"削除"_s, u"有効"_s});
         },
         {u"コード定義 [1]  | "_s, u"  区分 [1]  | "_s, u"    制約作成 [1] 制約を作成しない | 制約を作成"_s,
          u"    コードリスト [1] A,B | B,A"_s, u"    名称リスト [1] 有効,削除 | 削除,有効"_s}},
        {"procedure and function only in file 2", u"sales.zev"_s, {},
         [](TkrModel &d) {
             AddSource(d, u"ADD_ORDER"_s, stProc);
             AddSource(d, u"TAX"_s, stFunc);
         },
         {u"プロシージャ [2]  | "_s, u"  SALES.ADD_ORDER [2] (存在しません) | ADD_ORDER"_s, u"ファンクション [2]  | "_s,
          u"  SALES.TAX [2] (存在しません) | TAX"_s}},
        {"domain group renamed", u"sales.zev"_s,
         [](TkrModel &d) {
             auto *g = new TkrDomainGroup(&M(d), M(d).MaxID());
             g->SetName(u"金額"_s);
         },
         [](TkrModel &d) {
             auto *g = new TkrDomainGroup(&M(d), M(d).MaxID());
             g->SetName(u"金額2"_s);
         },
         {u"ドメイングループ [3]  | "_s, u"  金額 [1] 金額 | (存在しません)"_s, u"  金額2 [2] (存在しません) | 金額2"_s}},
        {"domain renamed", u"sales.zev"_s, [](TkrModel &d) { AddDomain(d, u"単価"_s, u"NUMBER"_s); },
         [](TkrModel &d) { AddDomain(d, u"売価"_s, u"NUMBER"_s); },
         {u"ドメイン [3]  | "_s, u"  単価 [1] 単価 | (存在しません)"_s, u"  売価 [2] (存在しません) | 売価"_s}},
        {"domain default by name, then by value", u"sales.zev"_s,
         [](TkrModel &d) {
             TkrDomain *x = AddDomain(d, u"単価"_s, u"NUMBER"_s);
             TkrDefault *zero = AddDefault(d, u"ゼロ"_s, u"0"_s);
             x->SetDefaultID(zero->ID());
             x->SetDefault(zero);
             x->SetRuleValue(u"> 0 "_s);
         },
         [](TkrModel &d) {
             TkrDomain *x = AddDomain(d, u"単価"_s, u"NUMBER"_s);
             AddDefault(d, u"ゼロ"_s, u"0"_s);
             x->SetDefaultValue(u"1"_s);
             x->SetRuleValue(u"> 0"_s);
         },
         {u"ドメイン [1]  | "_s, u"  単価 [1]  | "_s, u"    デフォルト [1] ゼロ | "_s}},
        {"entity physical name changed", u"sales.zev"_s, {},
         [](TkrModel &d) { Entity(d, u"商品"_s)->SetPhysicalName(u"PRODUCTS"_s); },
         {u"エンティティ [1]  | "_s, u"  商品 [1]  | "_s, u"    物理名 [1] PRODUCT | PRODUCTS"_s,
          u"リレーションシップ [3]  | "_s, u"  PRODUCT=ORDER_ITEM [1] FK_ITEM_PRODUCT | (存在しません)"_s,
          u"  PRODUCTS=ORDER_ITEM [2] (存在しません) | FK_ITEM_PRODUCT"_s}},
        {"entity only in file 2", u"sales.zev"_s, {}, [](TkrModel &d) { AddEntity(d, u"倉庫"_s, u"WAREHOUSE"_s); },
         {u"エンティティ [2]  | "_s, u"  倉庫 [2] (存在しません) | 倉庫"_s}},
        {"entity only in file 1", u"sales.zev"_s, {}, [](TkrModel &d) { delete Entity(d, u"商品"_s); },
         {u"エンティティ [1]  | "_s, u"  商品 [1] 商品 | (存在しません)"_s, u"  注文明細 [1]  | "_s, u"    属性 [1]  | "_s,
          u"      商品コード [1] 商品コード | (存在しません)"_s, u"リレーションシップ [1]  | "_s,
          u"  PRODUCT=ORDER_ITEM [1] FK_ITEM_PRODUCT | (存在しません)"_s}},
        {"attribute type changed", u"sales.zev"_s, {},
         [](TkrModel &d) { Attr(d, u"商品"_s, u"商品名"_s)->SetDataLength(200); },
         {u"エンティティ [1]  | "_s, u"  商品 [1]  | "_s, u"    属性 [1]  | "_s, u"      商品名 [1]  | "_s,
          u"        データタイプ [1] VARCHAR2(100) | VARCHAR2(200)"_s}},
        {"attribute moved", u"sales.zev"_s, {},
         [](TkrModel &d) { Entity(d, u"注文"_s)->Attributes().Move(2, 0); },
         {u"エンティティ [1]  | "_s, u"  注文 [1]  | "_s, u"    属性 [1]  | "_s, u"      注文ID [1]  | "_s,
          u"        位置 [1] 1 | 2"_s, u"      顧客ID [1]  | "_s, u"        位置 [1] 2 | 3"_s, u"      注文日 [1]  | "_s,
          u"        位置 [1] 3 | 1"_s}},
        {"attribute added: no position rows", u"sales.zev"_s, {},
         [](TkrModel &d) {
             auto *a = new TkrAttribute(Entity(d, u"注文"_s), M(d).MaxID());
             a->SetName(u"備考"_s);
             a->SetColumnName(u"NOTE"_s);
             a->SetDataType(u"VARCHAR2"_s);
             a->SetDataLength(200);
             Entity(d, u"注文"_s)->Attributes().Move(3, 0);
         },
         {u"エンティティ [2]  | "_s, u"  注文 [2]  | "_s, u"    属性 [2]  | "_s, u"      備考 [2] (存在しません) | 備考"_s}},
        {"index columns changed", u"sales.zev"_s, {},
         [](TkrModel &d) {
             TkrIndex *x = Entity(d, u"注文"_s)->Indexes().FindLName(u"注文日索引"_s, false);
             x->Columns().Delete(1);
             x->IsDescending().clear();
             x->TellChanged();
         },
         {u"エンティティ [1]  | "_s, u"  注文 [1]  | "_s, u"    インデックス [1]  | "_s, u"      注文日索引 [1]  | "_s,
          u"        カラム名 [1] ORDER_DATE, CUSTOMER_ID | ORDER_DATE"_s}},
        {"table rule changed", u"sales.zev"_s, {},
         [](TkrModel &d) {
             Entity(d, u"注文"_s)->Rules().SetValue(0, u"ORDER_DATE >= DATE '2010-01-01'"_s);
             Entity(d, u"注文"_s)->Rules().Add(u"CK_NEW"_s, u"1 = 1"_s, false);
         },
         {u"エンティティ [1]  | "_s, u"  注文 [1]  | "_s, u"    制約 [1]  | "_s,
          u"      CK_ORDERS_DATE [1] ORDER_DATE >= DATE '2000-01-01' | ORDER_DATE >= DATE '2010-01-01'"_s,
          u"      CK_NEW [1]  | 1 = 1"_s}},
        {"trigger only in file 2", u"sales.zev"_s, {},
         [](TkrModel &d) {
             auto *t = new TkrTrigger(Entity(d, u"注文"_s), M(d).MaxID());
             t->SetName(u"TRG_ORDERS"_s);
             t->SetDDL({u"BEGIN NULL; END;"_s});
         },
         {u"エンティティ [2]  | "_s, u"  注文 [2]  | "_s, u"    トリガー [2]  | "_s,
          u"      TRG_ORDERS [2] (存在しません) | TRG_ORDERS"_s}},
        {"partitions changed", u"sales.zev"_s, [](TkrModel &d) { Partitions(d, 2, u"MAXVALUE"_s); },
         [](TkrModel &d) { Partitions(d, 3, u"DATE '2030-01-01'"_s); },
         {u"エンティティ [3]  | "_s, u"  注文 [3]  | "_s, u"    領域情報 [3] レンジパーティション | レンジパーティション"_s,
          u"      P2 [1]  | "_s, u"        HIGH VALUE [1] MAXVALUE | DATE '2021-01-01'"_s,
          u"      P3 [2] (存在しません) | P3"_s}},
        {"relationship action changed", u"sales.zev"_s, {},
         [](TkrModel &d) { Relation(d, u"ORDERS"_s, u"ORDER_ITEM"_s)->SetParentDelete(raRestrict); },
         {u"リレーションシップ [1]  | "_s, u"  ORDERS=ORDER_ITEM [1]  | "_s, u"    親の削除 [1] 連鎖 | 禁止"_s}},
        {"view with fewer columns in file 2", u"sales.zev"_s, {},
         [](TkrModel &d) {
             TkrViewInstance *v = M(d).Views().FindLName(u"顧客別注文数"_s, false);
             v->Columns().Delete(2);
             v->TellChanged();
         },
         {u"ビュー [1]  | "_s, u"  顧客別注文数 [1]  | "_s, u"    属性 [1]  | "_s, u"      COUNT(O.ORDER_ID) [1]  | "_s,
          u"        論理名 [1] ORDER_COUNT | "_s, u"        定義 [1] 注文数 | "_s, u"        式 [1] COUNT(O.ORDER_ID) | "_s}},
        {"figure moved", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) { Move(Box(d, Entity(d, u"顧客"_s)), 20); },
         {u"サブモデル [1]  | "_s, u"  全体図 [1]  | "_s, u"    エンティティ [1]  | "_s, u"      顧客 [1]  | "_s,
          u"        位置 [1] (40, 40, 239, 144) | (60, 40, 259, 144)"_s}},
        {"page only in file 2", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             auto *p = new TkrModelView(&d);
             p->SetCaption(u"新規"_s);
             new TkrEntity(p, Entity(d, u"商品"_s));
         },
         {u"サブモデル [2]  | "_s, u"  新規 [2] (存在しません) | 新規"_s}},
        {"a page saved at another zoom shows no position", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             d.MainModel()->SetZoom(2.0f);
             Page(d, u"物理図"_s)->SetZoom(1.0f);
         },
         {}},
        {"figure only on file 1's sub-model", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) { Box(d, Entity(d, u"顧客"_s), Page(d, u"物理図"_s))->FreeFigure(); },
         {u"サブモデル [1]  | "_s, u"  物理図 [1]  | "_s, u"    エンティティ [1]  | "_s, u"      顧客 [1] 顧客 | (存在しません)"_s,
          u"    リレーションシップ [1]  | "_s, u"      顧客=個人顧客 [1] 顧客=個人顧客 | (存在しません)"_s,
          u"      顧客=注文 [1] 顧客=注文 | (存在しません)"_s}},
    };
}

} // namespace

// Each change gives exactly its rows, with captions, codes and both texts.
TEST(ZevCompare, RowsOfEachChange)
{
    krtest::MsgBoxRecorder boxes;
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        Pair p(c.fixture, c.change1, c.change2);
        EXPECT_EQ(Compare(p.a, p.b).join(u'\n').toStdString(), c.rows.join(u'\n').toStdString());
    }
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// Every row to file 2: the merged file compares with file 2 without a
// difference, positions included; every row to file 1: with file 1.
TEST(ZevCompare, MergeRoundTrips)
{
    krtest::MsgBoxRecorder boxes;
    for (const Case &c : Cases()) {
        for (const int code : {int(zpFile1), int(zpFile2)}) {
            SCOPED_TRACE(std::string(c.name) + " to file " + std::to_string(code));
            Pair p(c.fixture, c.change1, c.change2);
            const QString out = p.dir.filePath(u"merged.zev"_s);
            {
                TkrZevCompare z(zmTwoFiles);
                ASSERT_TRUE(z.Load(p.a, p.b));
                ASSERT_TRUE(z.BuildTree());
                SetAll(z, code);
                const TkrZevMergeResult r = z.MergeAndSave(out);
                EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
                EXPECT_EQ(r.Message(), kZevMergeDone);
            }
            const QStringList left = Compare(out, code == zpFile2 ? p.b : p.a);
            EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(boxes.seen.isEmpty());
}
