// The comparison of two model files and the merge of file 2's changes into
// file 1, on pairs made from fixtures with one change each.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/kroption.h"
#include "compare/diffview.h"
#include "compare/zevpair.h"
#include "diagram/entitybox.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/subtype.h"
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

// Looks the entity up by its logical name, such as 注文, not by the table name ORDERS. Most callers
// use the result at once, so the name must exist in the fixture or have been added before;
// Object() relies on the null for a name that is no entity.
TkrEntityInstance *Entity(TkrModel &d, const QString &name)
{
    return M(d).Entities().FindLName(name, false);
}

// The entity has to exist, but the attribute may be missing: the result is then null, which the
// merge tests assert against before they read it.
TkrAttribute *Attr(TkrModel &d, const QString &entity, const QString &name)
{
    return Entity(d, entity)->Attributes().FindLName(name, false);
}

// Takes physical table names, unlike Entity(): Relation(d, "ORDERS", "ORDER_ITEM") finds the line
// between 注文 and 注文明細. With several relationships between the same two tables the first one in the
// model's list is returned, with none null.
TkrRelationInstance *Relation(TkrModel &d, const QString &parent, const QString &child)
{
    for (TkrRelationInstance *r : M(d).Relations())
        if (r->ParentEntity()->PhysicalName() == parent && r->ChildEntity()->PhysicalName() == child)
            return r;
    return nullptr;
}

// The new object is handed the model instance and the next free ID and is not deleted here; later
// lookups by name find it in the model. IDs follow the order of creation, which the merge tests
// use to give the same name different IDs in the two files.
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
    // The column name is derived so that two domains with the same name agree in it too: 単価 gets
    // 単価_COL in both files and adds no row of its own.
    x->SetColumnName(name + u"_COL"_s);
    x->SetDataType(type);
    return x;
}

// Makes a table with a single key column whose names come from the table's: 倉庫 and WAREHOUSE give
// 倉庫ID and WAREHOUSE_ID, a NUMBER of length 10.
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
    // Comes last, when the key column is in place. Callers such as NewProductGroup() ask for the
    // entity's box right afterwards, and it must exist by then.
    d.PlaceMissingFigures();
    return e;
}

// Every row to one file, as the buttons on the kind folders give it.
void SetAll(TkrZevCompare &z, int code)
{
    // Only the root's direct children are set, one folder for each kind of object; the code
    // reaches the rows below through SetPriority(). A test that wants single rows otherwise must
    // set them after this call, or they are overwritten.
    for (const auto &folder : z.Tree().Root()->Children)
        z.SetPriority(folder.get(), code);
}

// One pair of files and the rows their comparison must list. The same list serves the test of the
// rows and the round trip of the merge, so a new case is covered by both.
struct ZevCase
{
    const char *name;
    QString fixture;
    // change1 is applied to file 1 and change2 to file 2, each starting from the same fixture; an
    // empty one leaves that file as the fixture has it.
    Change change1, change2;
    // A row reads: two blanks of indentation per level, the caption, the code in brackets, then
    // file 1's text | file 2's text. Code 1 means file 1, 2 means file 2 and 3 a folder whose rows
    // disagree. An object only in file 2 starts at 2, so a renamed domain gives 単価 [1], 売価 [2] and
    // the folder ドメイン [3].
    QStringList rows;
};

} // namespace

namespace {

TkrModelView *Page(TkrModel &d, const QString &caption)
{
    return d.FindName(caption);
}

// Without a page the main page is searched. The result is null when the object has no figure there
// or its figure is not a box.
TkrRectObject *Box(TkrModel &d, TkrModelObject *o, TkrModelView *page = nullptr)
{
    return dynamic_cast<TkrRectObject *>(o->FindDrawObject(page ? page : d.MainModel()));
}

void Move(TkrRectObject *f, int dx)
{
    // The rectangle is changed in a copy and written back through the setter. Both sides move by
    // the same amount, so the width stays: 20 turns (40, 40, 239, 144) into (60, 40, 259, 144).
    TRect r = f->OrgRect();
    r.Left += dx;
    r.Right += dx;
    f->SetOrgRect(r);
}

// Gives 注文 range partitions P1 to Pcount, the last one bounded by last. The case with partitions
// builds two in file 1 and three in file 2, so that one partition changes and one is new.
void Partitions(TkrModel &d, int count, const QString &last)
{
    TkrStorage &s = Entity(d, u"注文"_s)->Storage();
    s.SetStorageType(stRange);
    s.SetPartitionKey(u"ORDER_DATE"_s);
    for (int i = 0; i < count; ++i) {
        TkrPartition *p = s.Partitions().Add();
        p->PartitionName = u"P%1"_s.arg(i + 1);
        // The bounds before the last count up from 2020. With count 2 and MAXVALUE, P1 ends at
        // DATE '2020-01-01' and P2 at MAXVALUE; with count 3, P2 ends at DATE '2021-01-01'
        // instead. P1 is the same in both, so only P2 and P3 get rows.
        p->HighValue = i + 1 == count ? last : u"DATE '20%1-01-01'"_s.arg(20 + i);
    }
}

TkrSource *AddSource(TkrModel &d, const QString &name, TkrSourceType type)
{
    auto *s = new TkrSource(&M(d), M(d).MaxID());
    s->SetName(name);
    // The schema shows in the row's caption but not in its text: SALES.ADD_ORDER is the caption,
    // ADD_ORDER the value.
    s->SetSchema(u"SALES"_s);
    s->SetSType(type);
    s->SetDDL({u"BEGIN"_s, u"  NULL;"_s, u"END;"_s});
    return s;
}

const QString kNo = kNotExists;

// The subtype junction of a page (the fixture's main page has one).
TkrSubType *Junction(TkrModel &d, const TkrModelObject *parent = nullptr)
{
    // Without a parent the first junction on the page is taken, which is enough while the page has
    // one group. Once NewProductGroup() has added a second, the parent entity tells them apart.
    for (TkrRectObject *r : d.MainModel()->RItems())
        if (auto *j = dynamic_cast<TkrSubType *>(r); j && (!parent || j->Instance()->ParentEntity() == parent))
            return j;
    return nullptr;
}

// The boxes of entities whose rows changed take the size their contents
// need, as the editors leave them.
void Fit(TkrModel &d, const QStringList &entities)
{
    // A change in the number of rows alone leaves the stored box as it was. Sizing it here makes
    // file 2 look as if it had been saved from an editor, so its positions match those the merge
    // works out. Each name must be an entity of the model.
    for (const QString &name : entities)
        Entity(d, name)->CalcSize();
}

// A new group under 商品 with two new children, as the user draws it.
void NewProductGroup(TkrModel &d)
{
    // The two entities come first because AddEntity() also places the boxes that are linked to the
    // junction below.
    TkrEntityInstance *food = AddEntity(d, u"食品"_s, u"FOOD"_s);
    TkrEntityInstance *goods = AddEntity(d, u"雑貨"_s, u"GOODS"_s);
    TkrEntityInstance *product = Entity(d, u"商品"_s);
    // The figure is made on the main page and the group is then reached through j->Instance(), so
    // the settings below land in the model and not just in the drawing.
    auto *j = new TkrSubType(d.MainModel(), nullptr);
    j->SetParentEntity(Box(d, product));
    j->AddChildEntity(Box(d, food));
    j->AddChildEntity(Box(d, goods));
    j->Instance()->SetSubTypeType(rtSubTypeN);
    j->Instance()->SetDefinition(u"商品区分で分類"_s);
    // The attribute that tells the children apart belongs to the parent, so it is looked up in 商品
    // and not in a child.
    j->Instance()->SetSubTypeAttribute(product->Attributes().FindLName(u"商品名"_s, false));
    // The sizes are taken last: joining the group gives each child the parent's key column, and
    // the boxes have to hold it.
    Fit(d, {u"食品"_s, u"雑貨"_s});
}

// A third child of the fixture's group under 顧客.
void NewCustomerChild(TkrModel &d)
{
    TkrEntityInstance *e = AddEntity(d, u"匿名顧客"_s, u"ANONYMOUS"_s);
    // Must run while the page still has only the fixture's group, since Junction() is called
    // without a parent here. MergeRoundTrips and RowsOfEachChange use it alone; the test with both
    // changes calls it before NewProductGroup().
    Junction(d)->AddChildEntity(Box(d, e));
    Fit(d, {u"匿名顧客"_s});
}

QList<ZevCase> Cases()
{
    // The captions and texts are written out in full instead of being built from the constants, so
    // a change in wording, order or code shows up as a failure.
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
             // The rule has the same name in both files, so it is one object with a changed value
             // and not one dropped and one added.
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
             // The codes and their names are swapped together, so each code still has its own
             // name. The order alone counts as a difference, and both lists get a row beside the
             // one for the flag.
             c->SetCodeList({u"B"_s, u"A"_s});
             c->SetCodeNameList({u"削除"_s, u"有効"_s});
         },
         {u"コード定義 [1]  | "_s, u"  区分 [1]  | "_s, u"    制約作成 [1] 制約を作成しない | 制約を作成"_s,
          u"    コードリスト [1] A,B | B,A"_s, u"    名称リスト [1] 有効,削除 | 削除,有効"_s}},
        {"procedure and function only in file 2", u"sales.zev"_s, {},
         [](TkrModel &d) {
             // Procedures and functions are the same class with another type, yet each type gets a
             // folder of its own.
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
             // A renamed object cannot be matched by name, so it appears as one object gone and
             // one new; the folder over codes 1 and 2 shows 3.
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
             // The reference is set both as an ID and as a pointer, so the domain is consistent
             // before it is saved.
             x->SetDefaultID(zero->ID());
             x->SetDefault(zero);
             // The trailing blank is on purpose: file 2 has the same rule without it, and the
             // expected rows name no rule, so blanks at the end are no difference.
             x->SetRuleValue(u"> 0 "_s);
         },
         [](TkrModel &d) {
             TkrDomain *x = AddDomain(d, u"単価"_s, u"NUMBER"_s);
             // File 2 has the default ゼロ as well, so the defaults have no row. Only the domain
             // differs: in file 1 it refers to ゼロ by name, in file 2 it has the plain value 1 and
             // no name, and the row reads ゼロ with nothing opposite.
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
        {"entity only in file 1", u"sales.zev"_s, {},
         [](TkrModel &d) {
             // Deleting the parent also takes away its relationship and the key column 注文明細 had
             // from it. That is why one deletion gives rows for the entity, the child's column,
             // the relationship and the child's box.
             delete Entity(d, u"商品"_s);
             // With one column less the box of 注文明細 ends at 217 instead of 234, which is the
             // position row expected below.
             Fit(d, {u"注文明細"_s});
         },
         {u"エンティティ [1]  | "_s, u"  商品 [1] 商品 | (存在しません)"_s, u"  注文明細 [1]  | "_s, u"    属性 [1]  | "_s,
          u"      商品コード [1] 商品コード | (存在しません)"_s, u"リレーションシップ [1]  | "_s,
          u"  PRODUCT=ORDER_ITEM [1] FK_ITEM_PRODUCT | (存在しません)"_s, u"サブモデル [1]  | "_s,
          u"  メインモデル [1]  | "_s, u"    エンティティ [1]  | "_s, u"      注文明細 [1]  | "_s,
          u"        位置 [1] (174, 128, 300, 234) | (174, 128, 300, 217)"_s}},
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
             // The new column is appended as the fourth and then moved to the front, which pushes
             // the other three down by one. They get no position rows all the same, because the
             // two files do not hold the same set of columns.
             Entity(d, u"注文"_s)->Attributes().Move(3, 0);
             Fit(d, {u"注文"_s});
         },
         {u"エンティティ [2]  | "_s, u"  注文 [2]  | "_s, u"    属性 [2]  | "_s, u"      備考 [2] (存在しません) | 備考"_s,
          u"サブモデル [1]  | "_s, u"  メインモデル [1]  | "_s, u"    エンティティ [1]  | "_s, u"      注文 [1]  | "_s,
          u"        位置 [1] (474, 0, 600, 89) | (474, 0, 600, 106)"_s}},
        {"index columns changed", u"sales.zev"_s, {},
         [](TkrModel &d) {
             TkrIndex *x = Entity(d, u"注文"_s)->Indexes().FindLName(u"注文日索引"_s, false);
             // Removes the second column, CUSTOMER_ID, and leaves ORDER_DATE.
             x->Columns().Delete(1);
             // The flags for descending order go with the columns, so none is left behind for the
             // column just removed; the expected rows show only the changed column list.
             x->IsDescending().clear();
             x->TellChanged();
         },
         {u"エンティティ [1]  | "_s, u"  注文 [1]  | "_s, u"    インデックス [1]  | "_s, u"      注文日索引 [1]  | "_s,
          u"        カラム名 [1] ORDER_DATE, CUSTOMER_ID | ORDER_DATE"_s}},
        {"table rule changed", u"sales.zev"_s, {},
         [](TkrModel &d) {
             Entity(d, u"注文"_s)->Rules().SetValue(0, u"ORDER_DATE >= DATE '2010-01-01'"_s);
             // A rule that only file 2 has is listed with code 1 and an empty left side, not as a
             // missing object with code 2. Rule rows take the code of their group, and the group
             // exists in both files.
             Entity(d, u"注文"_s)->Rules().Add(u"CK_NEW"_s, u"1 = 1"_s, false);
         },
         {u"エンティティ [1]  | "_s, u"  注文 [1]  | "_s, u"    制約 [1]  | "_s,
          u"      CK_ORDERS_DATE [1] ORDER_DATE >= DATE '2000-01-01' | ORDER_DATE >= DATE '2010-01-01'"_s,
          u"      CK_NEW [1]  | 1 = 1"_s}},
        {"trigger only in file 2", u"sales.zev"_s, {},
         [](TkrModel &d) {
             // The trigger is the only difference, so its code 2 shows on every folder above it,
             // up to エンティティ, although the entity is in both files.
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
             // The third column goes, the one with COUNT(O.ORDER_ID). Its logical name, definition
             // and expression are listed one by one with empty right sides, under a row with code
             // 1.
             v->Columns().Delete(2);
             v->TellChanged();
         },
         {u"ビュー [1]  | "_s, u"  顧客別注文数 [1]  | "_s, u"    属性 [1]  | "_s, u"      COUNT(O.ORDER_ID) [1]  | "_s,
          u"        論理名 [1] ORDER_COUNT | "_s, u"        定義 [1] 注文数 | "_s, u"        式 [1] COUNT(O.ORDER_ID) | "_s}},
        {"subtype child only in file 2", u"diagram_pages.zev"_s, {}, NewCustomerChild,
         {u"エンティティ [2]  | "_s, u"  匿名顧客 [2] (存在しません) | 匿名顧客"_s, u"リレーションシップ [2]  | "_s,
          u"  CUSTOMER=ANONYMOUS [2] (存在しません) | "_s}},
        {"subtype only in file 2", u"diagram_pages.zev"_s, {}, NewProductGroup,
         {u"エンティティ [2]  | "_s, u"  食品 [2] (存在しません) | 食品"_s, u"  雑貨 [2] (存在しません) | 雑貨"_s,
          u"リレーションシップ [2]  | "_s, u"  PRODUCT=FOOD [2] (存在しません) | "_s,
          u"  PRODUCT=GOODS [2] (存在しません) | "_s}},
        // The child loses the key column the group's relationship gave it.
        {"subtype child only in file 1", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             // Taking the child out of the group also ends its relationship with 顧客. The child
             // loses 顧客ID, its primary key index loses CUSTOMER_ID, and the box gets smaller in
             // both directions.
             Junction(d)->RemoveChildEntity(Box(d, Entity(d, u"法人顧客"_s)));
             Fit(d, {u"法人顧客"_s});
         },
         {u"エンティティ [1]  | "_s, u"  法人顧客 [1]  | "_s, u"    属性 [1]  | "_s, u"      顧客ID [1] 顧客ID | (存在しません)"_s,
          u"    インデックス [1]  | "_s, u"      法人顧客PK [1]  | "_s, u"        カラム名 [1] CUSTOMER_ID | "_s,
          u"リレーションシップ [1]  | "_s, u"  CUSTOMER=CORPORATION [1] FK_CORPORATION_CUSTOMER | (存在しません)"_s,
          u"サブモデル [1]  | "_s, u"  全体図 [1]  | "_s, u"    エンティティ [1]  | "_s, u"      法人顧客 [1]  | "_s,
          u"        位置 [1] (320, 400, 517, 504) | (320, 400, 505, 489)"_s}},
        {"subtype only in file 1", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             // Deleting the group's instance ends the relationships of both children at once, so
             // the rows of the case before appear twice, together with the line that 物理図 had
             // drawn.
             delete Junction(d)->Instance();
             Fit(d, {u"個人顧客"_s, u"法人顧客"_s});
         },
         {u"エンティティ [1]  | "_s, u"  個人顧客 [1]  | "_s, u"    属性 [1]  | "_s, u"      顧客ID [1] 顧客ID | (存在しません)"_s,
          u"    インデックス [1]  | "_s, u"      個人顧客PK [1]  | "_s, u"        カラム名 [1] CUSTOMER_ID | "_s,
          u"  法人顧客 [1]  | "_s, u"    属性 [1]  | "_s, u"      顧客ID [1] 顧客ID | (存在しません)"_s,
          u"    インデックス [1]  | "_s, u"      法人顧客PK [1]  | "_s, u"        カラム名 [1] CUSTOMER_ID | "_s,
          u"リレーションシップ [1]  | "_s, u"  CUSTOMER=PERSON [1] FK_PERSON_CUSTOMER | (存在しません)"_s,
          u"  CUSTOMER=CORPORATION [1] FK_CORPORATION_CUSTOMER | (存在しません)"_s, u"サブモデル [1]  | "_s,
          u"  全体図 [1]  | "_s, u"    エンティティ [1]  | "_s, u"      個人顧客 [1]  | "_s,
          u"        位置 [1] (40, 400, 237, 504) | (40, 400, 197, 489)"_s, u"      法人顧客 [1]  | "_s,
          u"        位置 [1] (320, 400, 517, 504) | (320, 400, 505, 489)"_s, u"  物理図 [1]  | "_s,
          u"    エンティティ [1]  | "_s, u"      個人顧客 [1]  | "_s,
          u"        位置 [1] (40, 300, 169, 403) | (40, 300, 165, 388)"_s, u"    リレーションシップ [1]  | "_s,
          u"      顧客=個人顧客 [1] 顧客=個人顧客 | (存在しません)"_s}},
        {"subtype relationship changed", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             // The relationships of a group are compared like any others: the verb phrase and the
             // action are set on the relationship itself and not on the group.
             TkrRelationInstance *r = Relation(d, u"CUSTOMER"_s, u"PERSON"_s);
             r->SetVerbPtoC(u"分類する"_s);
             r->SetChildDelete(raCascade);
         },
         {u"リレーションシップ [1]  | "_s, u"  CUSTOMER=PERSON [1]  | "_s, u"    動詞句(親から子) [1]  | 分類する"_s,
          u"    子の削除 [1] 何もしない | 連鎖"_s}},
        {"figure moved", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) { Move(Box(d, Entity(d, u"顧客"_s)), 20); },
         {u"サブモデル [1]  | "_s, u"  全体図 [1]  | "_s, u"    エンティティ [1]  | "_s, u"      顧客 [1]  | "_s,
          u"        位置 [1] (40, 40, 239, 144) | (60, 40, 259, 144)"_s}},
        {"page only in file 2", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             auto *p = new TkrModelView(&d);
             p->SetCaption(u"新規"_s);
             // The new page gets one box, yet only the page is listed: what stands on a page that
             // one file lacks has no rows of its own.
             new TkrEntity(p, Entity(d, u"商品"_s));
         },
         {u"サブモデル [2]  | "_s, u"  新規 [2] (存在しません) | 新規"_s}},
        {"a page saved at another zoom shows no position", u"diagram_pages.zev"_s, {},
         [](TkrModel &d) {
             // Nothing but the zoom is set, and the expected list is empty: positions are compared
             // free of the zoom a page was saved at.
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
    // Records message boxes for the whole test; the check at the end requires that no comparison
    // of any case has shown one.
    krtest::MsgBoxRecorder boxes;
    for (const ZevCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        Pair p(c.fixture, c.change1, c.change2);
        // The rows are joined into one string, so an extra row, a missing one or a changed order
        // fails too, and the message shows both lists whole.
        EXPECT_EQ(Compare(p.a, p.b).join(u'\n').toStdString(), c.rows.join(u'\n').toStdString());
    }
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// Every row to file 2: the merged file compares with file 2 without a
// difference, positions included; every row to file 1: with file 1.
TEST(ZevCompare, MergeRoundTrips)
{
    krtest::MsgBoxRecorder boxes;
    for (const ZevCase &c : Cases()) {
        // Both directions are tested, because a merge that changed nothing would pass for file 1
        // and fail only for file 2.
        for (const int code : {int(zpFile1), int(zpFile2)}) {
            SCOPED_TRACE(std::string(c.name) + " to file " + std::to_string(code));
            Pair p(c.fixture, c.change1, c.change2);
            const QString out = p.dir.filePath(u"merged.zev"_s);
            {
                // The comparison lives in a block of its own. It holds the locks on both files,
                // and they have to be free again before Compare() opens one of them below.
                TkrZevCompare z(zmTwoFiles);
                ASSERT_TRUE(z.Load(p.a, p.b));
                ASSERT_TRUE(z.BuildTree());
                SetAll(z, code);
                const TkrZevMergeResult r = z.MergeAndSave(out);
                // An empty log means that nothing was passed over; the message checked next is the
                // plain one without a count.
                EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
                EXPECT_EQ(r.Message(), kZevMergeDone);
            }
            // With every row at file 2 the result must equal file 2, with every row at file 1 it
            // must equal file 1. The comparison itself is the judge, so a kind of difference it
            // does not list would go unnoticed here.
            const QStringList left = Compare(out, code == zpFile2 ? p.b : p.a);
            EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(boxes.seen.isEmpty());
}

namespace {

TkrDiffNode *ZevFind(TkrZevCompare &z, const QString &text)
{
    // Returns the first row in tree order whose caption is exactly the text, without indentation
    // or code. Captions such as 位置 or 定義 occur at several levels, so a test has to know which one
    // comes first.
    for (TkrDiffNode *n : DiffTreeOrder(z.Tree()))
        if (n->Text == text)
            return n;
    return nullptr;
}

// A relationship made as a user makes one: many-to-many first, then its
// type, which carries the parent's key into the child.
TkrRelationInstance *Link(TkrModel &d, const QString &parent, const QString &child, TkrRelationType type)
{
    TkrEntityInstance *p = Entity(d, parent);
    TkrEntityInstance *c = Entity(d, child);
    auto *r = new TkrRelationInstance(&M(d), M(d).MaxID(), p, c);
    // The parent's key is chosen before the type is set, since setting the type is what copies
    // that key's columns into the child.
    r->SetIndex(p->PrimaryKey());
    r->SetRelationType(type);
    // Runs when the type is settled and gives the new relationship its line beside the boxes
    // already there.
    d.PlaceMissingFigures();
    return r;
}

// Reads the raw bytes, so tests can tell an untouched file from one that was loaded and saved
// again. A file that cannot be opened gives an empty array.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the program's windows: while it lives, the listed files count as open in one.
struct OpenWindows
{
    explicit OpenWindows(QStringList files)
    {
        // The list is copied into the function, which is stored globally and must not depend on
        // the constructor's argument.
        ZevFileOpenInWindow() = [files](const QString &p) { return files.contains(p); };
    }
    // The function is emptied and not restored, so two of these objects must not overlap. Without
    // this the files would count as open in later tests as well.
    ~OpenWindows() { ZevFileOpenInWindow() = {}; }
};

} // namespace

// References go by name into model 1, never by file 2's IDs; one model 1
// lacks is a line of the log and the final message counts it.
TEST(ZevMerge, ReferencesFoundByName)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s,
           [](TkrModel &d) {
               // File 1 makes the code list, the domain and then the default. File 2 makes two
               // defaults, the domain and then the code list, so the same names have different IDs
               // and a reference carried over by ID would hit the wrong object.
               auto *c = new TkrCodeDefine(&M(d), M(d).MaxID());
               c->SetName(u"区分"_s);
               AddDomain(d, u"単価"_s, u"NUMBER"_s);
               AddDefault(d, u"ゼロ"_s, u"0"_s);
           },
           [](TkrModel &d) {
               // Only file 2 has 百, and its row is set back to file 1 below, so the column that
               // uses it refers to something model 1 never gets.
               TkrDefault *hundred = AddDefault(d, u"百"_s, u"100"_s);
               TkrDefault *zero = AddDefault(d, u"ゼロ"_s, u"0"_s);
               TkrDomain *price = AddDomain(d, u"単価"_s, u"NUMBER"_s);
               auto *c = new TkrCodeDefine(&M(d), M(d).MaxID());
               c->SetName(u"区分"_s);
               TkrEntityInstance *e = AddEntity(d, u"倉庫"_s, u"WAREHOUSE"_s);
               auto *a = new TkrAttribute(e, M(d).MaxID());
               a->SetName(u"単価"_s);
               // Both references of this column have partners of the same name in file 1, so they
               // must arrive whole.
               a->SetDomain(price);
               a->SetDefault(zero);
               auto *b = new TkrAttribute(e, M(d).MaxID());
               b->SetName(u"数量"_s);
               b->SetDataType(u"NUMBER"_s);
               b->SetDefault(hundred);
               // This reference sits on a table both files have, so a changed attribute is covered
               // as well as a new one.
               Attr(d, u"商品"_s, u"商品名"_s)->SetCodeDefine(c);
           });
    const QString out = p.dir.filePath(u"merged.zev"_s);
    {
        TkrZevCompare z(zmTwoFiles);
        ASSERT_TRUE(z.Load(p.a, p.b));
        ASSERT_TRUE(z.BuildTree());
        SetAll(z, zpFile2);
        // Must follow SetAll(), which would set the row to file 2 again.
        z.SetPriority(ZevFind(z, u"百"_s), zpFile1);
        const TkrZevMergeResult r = z.MergeAndSave(out);
        // Exactly one reference fails, the default of 数量. A higher count would mean that a name
        // present in model 1 was not found.
        ASSERT_EQ(r.PassedOver(), 1) << r.Log.join(u'\n').toStdString();
        EXPECT_TRUE(r.Log.first().contains(u"百"_s));
        EXPECT_NE(r.Message(), kZevMergeDone);
        // The count of passed-over items appears in the message, here one.
        EXPECT_TRUE(r.Message().contains(u"1件"_s));
    }
    TkrModel merged;
    merged.LoadFromFile(out);
    TkrAttribute *price = Attr(merged, u"倉庫"_s, u"単価"_s);
    ASSERT_TRUE(price);
    // Pointers are compared, not names: the column must refer to the merged model's own object.
    EXPECT_EQ(price->Domain(), M(merged).Domains().FindLName(u"単価"_s, false));
    EXPECT_EQ(price->Default(), M(merged).Defaults().FindLName(u"ゼロ"_s, false));
    TkrAttribute *count = Attr(merged, u"倉庫"_s, u"数量"_s);
    EXPECT_EQ(count->Default(), nullptr);
    // The lost reference does not lose the value. The column has no default object, but the 100
    // that 百 stood for is kept as its own text.
    EXPECT_EQ(count->DefaultValue(), u"100"_s);
    EXPECT_EQ(Attr(merged, u"商品"_s, u"商品名"_s)->CodeDefine(), M(merged).CodeDefines().FindLName(u"区分"_s, false));
    // A reference saved with an ID the file does not hold would be expected to show up here, on
    // loading.
    EXPECT_TRUE(merged.LoadWarnings().isEmpty()) << merged.LoadWarningsText().toStdString();
}

// A relationship made in file 2 keeps its type and file 2's actions, and
// each child column of a two-column key links to its own parent column.
TEST(ZevMerge, NewRelationshipKeepsActionsAndKeyColumns)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) {
        AddEntity(d, u"出荷明細"_s, u"SHIP_ITEM"_s);
        // 注文明細 has a key of two columns, 注文ID and 明細番号. An identifying relationship carries both
        // into the child, which is what the links are checked on below.
        TkrRelationInstance *r = Link(d, u"注文明細"_s, u"出荷明細"_s, rtIdentifying);
        r->SetPhysicalName(u"FK_SHIP_ITEM"_s);
        // The two actions are set after Link(), so they are file 2's own values and not what
        // choosing the type leaves behind. They differ from each other, so swapped ones would be
        // noticed.
        r->SetParentDelete(raSetNull);
        r->SetChildInsert(raCascade);
    });
    const QString out = p.dir.filePath(u"merged.zev"_s);
    {
        TkrZevCompare z(zmTwoFiles);
        ASSERT_TRUE(z.Load(p.a, p.b));
        ASSERT_TRUE(z.BuildTree());
        SetAll(z, zpFile2);
        const TkrZevMergeResult r = z.MergeAndSave(out);
        EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
    }
    // The merged file agrees with file 2 in all that the comparison lists. The links between the
    // key columns are checked separately below.
    EXPECT_TRUE(Compare(out, p.b).isEmpty()) << Compare(out, p.b).join(u'\n').toStdString();
    TkrModel merged;
    merged.LoadFromFile(out);
    TkrRelationInstance *r = Relation(merged, u"ORDER_ITEM"_s, u"SHIP_ITEM"_s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->RelationType(), rtIdentifying);
    EXPECT_EQ(r->ParentDelete(), raSetNull);
    EXPECT_EQ(r->ChildInsert(), raCascade);
    const TkrEntityInstance *parent = Entity(merged, u"注文明細"_s);
    for (const QString &column : {u"注文ID"_s, u"明細番号"_s}) {
        SCOPED_TRACE(column.toStdString());
        const TkrAttribute *child = Attr(merged, u"出荷明細"_s, column);
        ASSERT_TRUE(child);
        // Counts the child column's links to this relationship. Exactly one is right: none would
        // leave the column without its parent, and two would mean that the merge added a link to
        // one already made.
        int links = 0;
        for (qsizetype i = 0; i < child->FKItems().Count(); ++i)
            if (child->FKItems().GetRelation(i) == r) {
                ++links;
                // Each column must point to the parent column of its own name; with a key of two
                // columns a mix-up would link 明細番号 to 注文ID.
                EXPECT_EQ(child->FKItems().GetAttr(i), parent->Attributes().FindLName(column, false));
            }
        EXPECT_EQ(links, 1);
    }
}

// Mode 0: the backup is the master's own bytes under a name of its own; the
// master then holds the merge.
TEST(ZevMerge, MasterBackupIsAByteCopy)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); });
    // Bytes the loader does not keep as written: only a byte copy has them.
    QByteArray master = Bytes(p.a);
    // The comment is put in front of the root element. A model that is loaded and saved again
    // would not keep it, so finding it in the backup proves that the file itself was copied.
    master.replace("<ERD ", "<!-- 手書きの注記 -->\n<ERD ");
    {
        QFile f(p.a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(master);
    }
    const QString taken = p.dir.filePath(u"a.bak"_s);
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The plain backup name a.bak is already taken by a file with other content, so the backup
        // must choose another name and leave this one alone.
        f.write("older");
    }
    // Declared outside the block because the name of the backup is needed after the comparison has
    // gone.
    TkrZevMergeResult r;
    {
        TkrZevCompare z(zmMaster);
        ASSERT_TRUE(z.Load(p.a, p.b));
        ASSERT_TRUE(z.BuildTree());
        // The empty path means that the master itself is written. No row is set first: the default
        // exists only in file 2, so its row already stands at file 2.
        r = z.MergeAndSave(QString());
        // The merged master keeps its lock while the comparison lives.
        TkrFileLock other;
        EXPECT_EQ(other.lock(p.a), TkrFileLock::Result::Busy);
    }
    // The first free name after a.bak is a01.bak.
    EXPECT_EQ(QFileInfo(r.BackupFile).fileName(), u"a01.bak"_s);
    // Compared with the bytes written above, the added comment included, and not with the fixture.
    EXPECT_EQ(Bytes(r.BackupFile), master);
    EXPECT_EQ(Bytes(taken), QByteArray("older"));
    EXPECT_EQ(r.Message(), kZevMergeDone);
    // The master took the one addition, so nothing is left to list between it and the work file.
    EXPECT_TRUE(Compare(p.a, p.b).isEmpty());
}

// A master that a model window has open, active or not, is refused before
// anything is written; so is a file open elsewhere in the setup.
TEST(ZevMerge, MasterOpenInAWindowIsRefused)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); });
    const QByteArray before = Bytes(p.a);
    // Only the master counts as open. Its bytes were read before, so any write can be seen at the
    // end.
    OpenWindows open({p.a});
    const TkrZevRefusal refused = CheckZevSetup(zmMaster, p.a, p.b);
    EXPECT_EQ(refused.Message, kZevFileInUse);
    // The focus is the number of the file field the user has to correct: 1 for the first file, 2
    // for the second.
    EXPECT_EQ(refused.Focus, 1);
    // With the files exchanged the open one is the second, and the refusal holds in the mode with
    // two files too.
    EXPECT_EQ(CheckZevSetup(zmTwoFiles, p.b, p.a).Focus, 2);
    TkrZevCompare z(zmMaster);
    // Loading and comparing go through, so a file opened in a window after the setup must be
    // caught by the merge itself.
    ASSERT_TRUE(z.Load(p.a, p.b));
    ASSERT_TRUE(z.BuildTree());
    try {
        // The exception must come before the backup and the save. FAIL() stands behind the call so
        // that a merge that goes through does not pass silently.
        z.MergeAndSave(QString());
        FAIL() << "merged into an open master";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), kZevFileInUse);
    }
    EXPECT_EQ(Bytes(p.a), before);
    // No backup either: a refused merge leaves no trace in the folder.
    EXPECT_EQ(QDir(p.dir.path()).entryList({u"*.bak"_s}, QDir::Files), QStringList());
}

// The setup's checks in their order, with the label of the mode.
TEST(ZevCompare, SetupRefusals)
{
    // Neither file is changed, so they have the same content under two paths. The last row accepts
    // them, which shows that the check for the same file goes by path.
    Pair p(u"sales.zev"_s, {}, {});
    const QString missing = p.dir.filePath(u"none.zev"_s);
    struct Row
    {
        int mode;
        QString f1, f2, message;
        // 1 or 2 for the field to go to, 0 together with an empty message when the setup is
        // accepted.
        int focus;
    } rows[] = {
        {zmMaster, u"  "_s, p.b, u"マスターファイルを入力して下さい。"_s, 1},
        {zmTwoFiles, QString(), p.b, u"元ZEVファイル 1を入力して下さい。"_s, 1},
        {zmMaster, missing, p.b, kZevNoFile, 1},
        {zmMaster, p.a, QString(), u"作業ファイルを入力して下さい。"_s, 2},
        {zmTwoFiles, p.a, u" "_s, u"元ZEVファイル 2を入力して下さい。"_s, 2},
        {zmTwoFiles, p.a, missing, kZevNoFile, 2},
        {zmTwoFiles, p.a, p.a, kZevSameFile, 2},
        {zmTwoFiles, p.a, p.b, QString(), 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message.toStdString());
        // The rows with a blank name show that blanks count as no name, and the message then names
        // the field as the mode labels it: マスターファイル for the master, 元ZEVファイル 1 with two files.
        const TkrZevRefusal got = CheckZevSetup(r.mode, r.f1, r.f2);
        EXPECT_EQ(got.Message, r.message);
        EXPECT_EQ(got.Focus, r.focus);
    }
}

// Loading refuses a file another holder has, the same file twice and a
// single-database file with a multi-database one; nothing stays loaded.
TEST(ZevCompare, LoadRefusals)
{
    krtest::MsgBoxRecorder boxes;
    // The option for several databases is switched on in file 2 only, which makes the pair a mixed
    // one.
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) { M(d).DBOption.DBMulti = true; });
    TkrZevCompare z;
    // Returns the message of the refusal, or an empty string when the load went through, so a
    // missing refusal fails the comparison. On the way it checks that neither model stayed behind;
    // the same z is used again each time, so a refused load must leave it usable.
    auto refused = [&](const QString &a, const QString &b) {
        try {
            z.Load(a, b);
        } catch (const EkrError &e) {
            EXPECT_EQ(z.Model1(), nullptr);
            EXPECT_EQ(z.Model2(), nullptr);
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refused(p.a, p.b), kZevMixedDB);
    EXPECT_EQ(refused(p.a, p.a), kZevSameFile);
    // Here the first file exists and only the second is missing, so the first may already have
    // been taken when the load fails.
    EXPECT_EQ(refused(p.a, p.dir.filePath(u"none.zev"_s)), kZevNoFile);
    TkrFileLock other;
    ASSERT_EQ(other.lock(p.b), TkrFileLock::Result::Locked);
    // A file held by another gives the same message as a missing one.
    EXPECT_EQ(refused(p.a, p.b), kZevNoFile);
    other.unlock();
    // Both locks go with the comparison.
    TkrFileLock probe;
    // z still exists at this point, so getting the lock shows that the refused loads gave up their
    // hold on the first file.
    EXPECT_EQ(probe.lock(p.a), TkrFileLock::Result::Locked);
}

// The open model's lock moves to the comparison and back, also when the
// second file fails to load: a second holder never gets the file.
TEST(ZevCompare, LockOfTheOpenModelIsLentAndReturned)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); });
    const QString broken = p.dir.filePath(u"broken.zev"_s);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The start of an element and nothing more: the file exists and can be locked, but it
        // cannot be read as a model.
        f.write("<ERD");
    }
    TkrModel owner;
    // Loading also locks the file for the open model, and that is the lock which is lent below.
    owner.LoadFromFile(p.a);
    ASSERT_TRUE(owner.FileLock().isLocked());
    TkrFileLock second;
    {
        TkrZevCompare z;
        // Passing the owner lets the comparison take over its lock. Without it the load would meet
        // a file that is already held.
        ASSERT_TRUE(z.Load(p.a, p.b, &owner));
        // The second holder is tried at each stage, since the hand-over must not leave a moment at
        // which the file is free.
        EXPECT_EQ(second.lock(p.a), TkrFileLock::Result::Busy);
        EXPECT_FALSE(owner.FileLock().isLocked());
        ASSERT_TRUE(z.BuildTree());
        EXPECT_TRUE(z.HasDifferences());
    }
    // The comparison has gone out of scope and has given the lock back by itself; the owner does
    // nothing for it.
    EXPECT_TRUE(owner.FileLock().isLocked());
    EXPECT_EQ(second.lock(p.a), TkrFileLock::Result::Busy);
    {
        TkrZevCompare z;
        // The first file loads and the second fails, so the lock has already moved when the error
        // comes. It must be back with the owner at once, while z still exists, which the two
        // checks below show.
        EXPECT_THROW(z.Load(p.a, broken, &owner), EkrError);
        EXPECT_TRUE(owner.FileLock().isLocked());
        EXPECT_EQ(second.lock(p.a), TkrFileLock::Result::Busy);
    }
    EXPECT_TRUE(owner.FileLock().isLocked());
    EXPECT_EQ(second.lock(p.a), TkrFileLock::Result::Busy);
}

// Stopping between objects leaves no tree and both files as they were.
TEST(ZevCompare, StopLeavesNoTree)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) {
        // Two changes of different kinds, so there would be rows to show if a stopped comparison
        // kept what it had found.
        AddDefault(d, u"ゼロ"_s, u"0"_s);
        delete Entity(d, u"商品"_s);
    });
    const QByteArray a = Bytes(p.a), b = Bytes(p.b);
    // Three points at which to stop, so that the walk breaks off early as well as further on.
    for (const int after : {1, 5, 12}) {
        SCOPED_TRACE(after);
        int asked = 0;
        TkrZevProgress progress;
        // The question is answered with no until it has been asked after + 2 times: for 1 the
        // third question stops the walk, for 12 the fourteenth. From then on the answer stays yes.
        progress.Stopped = [&] { return ++asked >= after + 2; };
        TkrZevCompare z;
        // Loading gets a progress of its own without a stop, so its questions are not counted and
        // the number applies to building the tree alone.
        TkrZevProgress loading;
        ASSERT_TRUE(z.Load(p.a, p.b, nullptr, loading));
        // A stop is reported by the result and not by an exception, and rows already found must be
        // thrown away.
        EXPECT_FALSE(z.BuildTree({}, progress));
        EXPECT_FALSE(z.HasDifferences());
    }
    TkrZevCompare z;
    TkrZevProgress stopNow;
    stopNow.Stopped = [] { return true; };
    // Stopped at the first question, the load returns false and keeps no model, just as after a
    // refusal.
    EXPECT_FALSE(z.Load(p.a, p.b, nullptr, stopNow));
    EXPECT_EQ(z.Model1(), nullptr);
    EXPECT_EQ(Bytes(p.a), a);
    EXPECT_EQ(Bytes(p.b), b);
}

// A save that fails reports it and leaves the target and both sources.
TEST(ZevMerge, FailedSaveLeavesTheFiles)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); });
    const QString target = p.dir.filePath(u"out.zev"_s);
    // A folder with something in it stands where the file should go. It cannot be opened for
    // writing or replaced by a file, so the save fails without any change to access rights.
    ASSERT_TRUE(QDir().mkpath(target + u"/keep"_s));
    const QByteArray a = Bytes(p.a), b = Bytes(p.b);
    TkrZevCompare z(zmTwoFiles);
    ASSERT_TRUE(z.Load(p.a, p.b));
    ASSERT_TRUE(z.BuildTree());
    EXPECT_THROW(z.MergeAndSave(target), EkrError);
    // The obstacle itself must survive: the merge may not clear the way for its file by removing
    // what is there.
    EXPECT_TRUE(QFileInfo(target + u"/keep"_s).isDir());
    // Only the copies in memory were merged, so both sources still have their first bytes.
    EXPECT_EQ(Bytes(p.a), a);
    EXPECT_EQ(Bytes(p.b), b);
}

// Deleting an entity frees its relationships, keys and figures: their rows,
// visited later in the same walk, are passed by.
TEST(ZevMerge, WalkSkipsWhatADeletionFreed)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"diagram_pages.zev"_s, {}, [](TkrModel &d) {
        // 顧客 has relationships with two subtype children and with 注文, so one deletion removes
        // several relationships, key columns and figures that have rows of their own.
        delete Entity(d, u"顧客"_s);
        // The three tables lose the key column they had from 顧客, so their boxes in file 2 are
        // sized for the shorter lists.
        Fit(d, {u"個人顧客"_s, u"法人顧客"_s, u"注文"_s});
    });
    const QString out = p.dir.filePath(u"merged.zev"_s);
    {
        TkrZevCompare z(zmTwoFiles);
        ASSERT_TRUE(z.Load(p.a, p.b));
        ASSERT_TRUE(z.BuildTree());
        SetAll(z, zpFile2);
        const TkrZevMergeResult r = z.MergeAndSave(out);
        // A row whose object has already gone with the entity is no failure and must not be
        // counted as passed over.
        EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
    }
    EXPECT_TRUE(Compare(out, p.b).isEmpty()) << Compare(out, p.b).join(u'\n').toStdString();
}

// A page only file 2 has takes its relationship lines by the names of their
// tables, whatever IDs the two files gave the relationships.
TEST(ZevMerge, NewPageTakesLinesByTableNames)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"diagram_pages.zev"_s, {}, [](TkrModel &d) {
        // The same relationship under another ID in file 2.
        TkrRelationInstance *old = Relation(d, u"PRODUCT"_s, u"ORDER_ITEM"_s);
        // The name is copied before the relationship is deleted, because it is given to the new
        // one afterwards.
        const QString name = old->PhysicalName();
        delete old;
        // The new relationship links the same two tables but gets the next free ID, so a line
        // looked up by file 2's ID would miss it in model 1.
        TkrRelationInstance *r = Link(d, u"商品"_s, u"注文明細"_s, rtNonIdentifying);
        r->SetPhysicalName(name);
        // The page is built by hand: the caption, the two boxes with places of their own, and only
        // then the line, which needs both boxes to be there.
        auto *page = new TkrModelView(&d);
        page->SetCaption(u"出荷"_s);
        auto *a = new TkrEntity(page, Entity(d, u"商品"_s));
        a->SetOrgRect({40, 40, 200, 140});
        auto *b = new TkrEntity(page, Entity(d, u"注文明細"_s));
        b->SetOrgRect({400, 40, 560, 160});
        new TkrRelation(page, r);
        // Deleting and linking took the key column away from 注文明細 and gave it back, so its box is
        // sized once more at the end.
        Fit(d, {u"注文明細"_s});
    });
    const QString out = p.dir.filePath(u"merged.zev"_s);
    {
        TkrZevCompare z(zmTwoFiles);
        ASSERT_TRUE(z.Load(p.a, p.b));
        ASSERT_TRUE(z.BuildTree());
        SetAll(z, zpFile2);
        const TkrZevMergeResult r = z.MergeAndSave(out);
        EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
    }
    EXPECT_TRUE(Compare(out, p.b).isEmpty()) << Compare(out, p.b).join(u'\n').toStdString();
    TkrModel merged;
    merged.LoadFromFile(out);
    TkrModelView *page = merged.FindName(u"出荷"_s);
    ASSERT_TRUE(page);
    // Counts the lines on the new page that belong to the relationship between the two tables. It
    // must be one: none would mean that the line was lost with the ID, two that it was drawn
    // twice.
    int lines = 0;
    for (TkrLineObject *l : page->LItems())
        if (auto *rf = dynamic_cast<TkrRelation *>(l); rf && rf->Instance() &&
                                                       rf->Instance() == Relation(merged, u"PRODUCT"_s, u"ORDER_ITEM"_s))
            ++lines;
    EXPECT_EQ(lines, 1);
}

// Mode 0 lists nothing that only the master has; the work file's additions
// start on file 2.
TEST(ZevCompare, MasterModeListsNoMasterOnlyObject)
{
    krtest::MsgBoxRecorder boxes;
    // Each file has a default the other lacks. ゼロ, which is only in the master, must not appear,
    // since the master is the file being added to; with two files both would be listed.
    Pair p(u"sales.zev"_s, [](TkrModel &d) { AddDefault(d, u"ゼロ"_s, u"0"_s); },
           [](TkrModel &d) { AddDefault(d, u"百"_s, u"100"_s); });
    EXPECT_EQ(Compare(p.a, p.b, zmMaster), (QStringList{u"デフォルト [2]  | "_s, u"  百 [2] (存在しません) | 百"_s}));
}

// Where a code lands: a position row takes the column group, a storage or
// trigger row the entity, a rule row the rule group; mixed codes show 3.
TEST(ZevCompare, SetPriorityTargets)
{
    krtest::MsgBoxRecorder boxes;
    // One table gets a change of each kind: the moved columns, a storage setting, a rule, its
    // definition and a trigger. The rows lie in different groups, so it can be seen how far a code
    // spreads.
    Pair p(u"sales.zev"_s, {}, [](TkrModel &d) {
        TkrEntityInstance *e = Entity(d, u"注文"_s);
        e->Attributes().Move(2, 0);
        e->Storage().SetPctFree(u"20"_s);
        e->Rules().SetValue(0, u"1 = 1"_s);
        e->SetDefinition(u"注文台帳"_s);
        auto *t = new TkrTrigger(e, M(d).MaxID());
        t->SetName(u"TRG"_s);
    });
    TkrZevCompare z(zmTwoFiles);
    ASSERT_TRUE(z.Load(p.a, p.b));
    ASSERT_TRUE(z.BuildTree());
    TkrDiffNode *entity = ZevFind(z, u"注文"_s);
    TkrDiffNode *columns = ZevFind(z, u"属性"_s);
    TkrDiffNode *rules = ZevFind(z, u"制約"_s);
    ASSERT_TRUE(entity && columns && rules);
    // A single column cannot take its new place without the others, so the code set on one
    // position row must go to the whole column group.
    z.SetPriority(ZevFind(z, u"位置"_s), zpFile2);
    // Climbs from each row to the root and checks those that have the column group above them, the
    // group itself included.
    for (TkrDiffNode *n : DiffTreeOrder(z.Tree()))
        for (const TkrDiffNode *a = n; a; a = a->Parent)
            if (a == columns)
                EXPECT_EQ(n->State, zpFile2) << n->Text.toStdString();
    // The columns now stand at file 2 while the definition is still at file 1, so the entity shows
    // the mixed code.
    EXPECT_EQ(entity->State, zpMixed);
    z.SetPriority(ZevFind(z, u"CK_ORDERS_DATE"_s), zpFile2);
    EXPECT_EQ(rules->State, zpFile2);
    // The definition must not have moved: the rule's code stops at the rule group and does not
    // reach the entity.
    EXPECT_EQ(ZevFind(z, u"定義"_s)->State, zpFile1);
    // A storage row speaks for the entity as a whole, so the code also takes back what was set on
    // the columns before.
    z.SetPriority(ZevFind(z, u"PCT FREE"_s), zpFile1);
    EXPECT_EQ(entity->State, zpFile1);
    EXPECT_EQ(columns->State, zpFile1);
    // The same for a trigger, in the other direction: the entity goes to file 2, and so does the
    // folder above it, as it has no other entity.
    z.SetPriority(ZevFind(z, u"TRG"_s), zpFile2);
    EXPECT_EQ(entity->State, zpFile2);
    EXPECT_EQ(ZevFind(z, u"エンティティ"_s)->State, zpFile2);
}

// The marks of the list per mode.
TEST(ZevCompare, PriorityMarksAndImages)
{
    // The same code has different marks in the two modes. For a master, 2 and 3 both show the
    // arrow, since something comes in either way, and the dash means that nothing does; with two
    // files the dash stands for mixed codes.
    EXPECT_EQ(ZevPriorityMark(zmMaster, 1), u"-"_s);
    EXPECT_EQ(ZevPriorityMark(zmMaster, 2), u"←"_s);
    EXPECT_EQ(ZevPriorityMark(zmMaster, 3), u"←"_s);
    EXPECT_EQ(ZevPriorityMark(zmTwoFiles, 1), u"1"_s);
    EXPECT_EQ(ZevPriorityMark(zmTwoFiles, 2), u"2"_s);
    EXPECT_EQ(ZevPriorityMark(zmTwoFiles, 3), u"-"_s);
    // A row without a code gets no mark at all.
    EXPECT_EQ(ZevPriorityMark(zmTwoFiles, -1), QString());
    EXPECT_EQ(ZevPriorityImage(zmMaster, 2), 52);
    EXPECT_EQ(ZevPriorityImage(zmTwoFiles, 3), 54);
    // The number is taken from the file's name with its leading zeros; the folder and the rest of
    // the name play no part.
    EXPECT_EQ(ZevHistoryCaption(u"/x/hist003_model.zev"_s), u"履歴ファイルNo.003"_s);
}

// The fixture pairs as files: what the windows' scenarios open.
TEST(ZevCompare, FixturePairs)
{
    krtest::MsgBoxRecorder boxes;
    using zevtest::Fixture;
    // These pairs are stored files, not changes made in memory, so a fixture that is edited by
    // mistake is noticed here and not in a window's scenario.
    EXPECT_EQ(Compare(Fixture(u"sales.zev"_s), Fixture(u"sales_work.zev"_s)).join(u'\n').toStdString(),
              QStringList({u"デフォルト [2]  | "_s, u"  ゼロ [2] (存在しません) | ゼロ"_s, u"エンティティ [1]  | "_s,
                           u"  顧客 [1]  | "_s, u"    定義 [1] 取引先 | 取引先企業"_s, u"  商品 [1]  | "_s,
                           u"    属性 [1]  | "_s, u"      商品名 [1]  | "_s,
                           u"        データタイプ [1] VARCHAR2(100) | VARCHAR2(200)"_s, u"ビュー [1]  | "_s,
                           u"  顧客別注文数 [1]  | "_s, u"    属性 [1]  | "_s, u"      COUNT(O.ORDER_ID) [1]  | "_s,
                           u"        論理名 [1] ORDER_COUNT | "_s, u"        定義 [1] 注文数 | "_s,
                           u"        式 [1] COUNT(O.ORDER_ID) | "_s, u"リレーションシップ [1]  | "_s,
                           u"  ORDERS=ORDER_ITEM [1]  | "_s, u"    親の削除 [1] 連鎖 | 禁止"_s})
                  .join(u'\n')
                  .toStdString());
    // The moved box starts at 1 and the additional page at 2, so the folder of the sub-models
    // shows 3.
    EXPECT_EQ(Compare(Fixture(u"diagram_pages.zev"_s), Fixture(u"diagram_pages_work.zev"_s)).join(u'\n').toStdString(),
              QStringList({u"サブモデル [3]  | "_s, u"  全体図 [1]  | "_s, u"    エンティティ [1]  | "_s,
                           u"      顧客 [1]  | "_s, u"        位置 [1] (40, 40, 239, 144) | (60, 40, 259, 144)"_s,
                           u"  追加ページ [2] (存在しません) | 追加ページ"_s})
                  .join(u'\n')
                  .toStdString());
    EXPECT_TRUE(boxes.seen.isEmpty());
}

namespace {

// Gives the names in the group's own order, which matters: a child that joins by the merge is
// expected at the end.
QStringList Children(const TkrSubTypeInstance *s)
{
    QStringList out;
    for (qsizetype i = 0; i < s->ChildEntityCount(); ++i)
        out << s->GetChildEntity(i)->Name();
    return out;
}

// File 2 merged into file 1 and saved as out, every row set to file 2 and
// then as adjust says; the lines of what was passed over.
QStringList MergeToFile2(Pair &p, const QString &out, const std::function<void(TkrZevCompare &)> &adjust = {})
{
    TkrZevCompare z(zmTwoFiles);
    // A pair that cannot be compared returns a line of its own, so the callers, which expect an
    // empty log, fail instead of going on with a file that was never written.
    if (!z.Load(p.a, p.b) || !z.BuildTree())
        return {u"not compared"_s};
    // All rows first and the adjustment after it, since setting the folders would undo single
    // rows.
    SetAll(z, zpFile2);
    if (adjust)
        adjust(z);
    // The comparison ends with the function, so both files and the merged one can be loaded again
    // by the caller.
    return z.MergeAndSave(out).Log;
}

// The entities a junction links to on its page.
QStringList Linked(const TkrSubType *j)
{
    QStringList out;
    // The junction is the parent end of the lines to its children. The line from the parent entity
    // has it at the other end and is left out.
    for (const TkrLineObject *l : j->Connects())
        if (l->ParentItem() == j)
            if (auto *e = dynamic_cast<const TkrEntityInstance *>(l->ChildItem()->ModelObject()))
                out << e->Name();
    // Lines have no order worth testing, so the names are sorted by their character codes. That
    // puts 匿名顧客 before 法人顧客 and 雑貨 before 食品, unlike in Children().
    out.sort();
    return out;
}

} // namespace

// Subtype relationships carried from file 2: a child of a group model 1 has
// joins that group and its junction; a group model 1 lacks comes whole, with
// its settings and a junction on the main page. A child left at file 1
// stays out, and nothing is logged.
TEST(ZevMerge, SubtypeRelationshipsJoinTheirGroup)
{
    krtest::MsgBoxRecorder boxes;
    Pair p(u"diagram_pages.zev"_s, {}, [](TkrModel &d) {
        // File 2 covers both situations at once: a new child for a group file 1 has and a whole
        // group it lacks. The order matters, since NewCustomerChild() takes the first junction it
        // finds.
        NewCustomerChild(d);
        NewProductGroup(d);
    });
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "every row to file 2" : "雑貨 left at file 1");
        const QString out = p.dir.filePath(u"merged.zev"_s);
        const QStringList log = MergeToFile2(p, out, [all](TkrZevCompare &z) {
            // Only the relationship goes back to file 1. The table 雑貨 is still merged, so it has
            // to arrive as a table outside the group.
            if (!all)
                z.SetPriority(ZevFind(z, u"PRODUCT=GOODS"_s), zpFile1);
        });
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
        // Only the full merge can equal file 2; with one row left at file 1 a difference remains
        // by intention.
        if (all)
            EXPECT_TRUE(Compare(out, p.b).isEmpty()) << Compare(out, p.b).join(u'\n').toStdString();
        TkrModel merged;
        merged.LoadFromFile(out);
        EXPECT_TRUE(merged.LoadWarnings().isEmpty()) << merged.LoadWarningsText().toStdString();
        // The fixture's group and the new one. A third would mean that a child had opened a group
        // of its own instead of joining.
        ASSERT_EQ(M(merged).SubTypes().Count(), 2);
        TkrSubType *customers = Junction(merged, Entity(merged, u"顧客"_s));
        TkrSubType *products = Junction(merged, Entity(merged, u"商品"_s));
        ASSERT_TRUE(customers && products);
        EXPECT_EQ(Children(customers->Instance()), (QStringList{u"個人顧客"_s, u"法人顧客"_s, u"匿名顧客"_s}));
        // The model and the drawing are checked separately: Children() reads the group, Linked()
        // the lines on the page, and a merge could update one without the other.
        EXPECT_EQ(Linked(customers), (QStringList{u"個人顧客"_s, u"匿名顧客"_s, u"法人顧客"_s}));
        const TkrSubTypeInstance *group = products->Instance();
        EXPECT_EQ(Children(group), all ? QStringList({u"食品"_s, u"雑貨"_s}) : QStringList({u"食品"_s}));
        EXPECT_EQ(Linked(products), all ? QStringList({u"雑貨"_s, u"食品"_s}) : QStringList({u"食品"_s}));
        // Type, definition and attribute belong to the group and not to a relationship, so they
        // have to come along when its first member is carried over.
        EXPECT_EQ(group->SubTypeType(), rtSubTypeN);
        EXPECT_EQ(group->Definition(), u"商品区分で分類"_s);
        ASSERT_TRUE(group->SubTypeAttribute());
        EXPECT_EQ(group->SubTypeAttribute()->Name(), u"商品名"_s);
        // The children and the group's relationships run in parallel, one for each child, and each
        // must be identifying, since it carries the parent's key.
        for (qsizetype i = 0; i < group->ChildEntityCount(); ++i)
            EXPECT_EQ(group->Relations()[i]->RelationType(), rtIdentifying);
    }
}

// A group whose last member goes with the merge goes too, junction and
// links with it; the children stay.
TEST(ZevMerge, SubtypeWithoutMembersGoes)
{
    krtest::MsgBoxRecorder boxes;
    // The boxes are not sized here because the merged file is not compared with file 2; only the
    // group, its figures and the children are looked at.
    Pair p(u"diagram_pages.zev"_s, {}, [](TkrModel &d) { delete Junction(d)->Instance(); });
    const QString out = p.dir.filePath(u"merged.zev"_s);
    const QStringList log = MergeToFile2(p, out);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    TkrModel merged;
    merged.LoadFromFile(out);
    EXPECT_EQ(M(merged).SubTypes().Count(), 0);
    EXPECT_EQ(Junction(merged), nullptr);
    EXPECT_TRUE(Entity(merged, u"個人顧客"_s) && Entity(merged, u"法人顧客"_s));
    // The junction is gone, so no line that belonged to it may stay behind on the page.
    for (TkrLineObject *l : merged.MainModel()->LItems())
        EXPECT_EQ(dynamic_cast<TkrSubTypeRelation *>(l), nullptr);
}

namespace {

// Whether every box of o has the size its contents need: sizing it anew
// changes nothing.
bool BoxesFit(TkrModelObject *o)
{
    // An object without any figure counts as not fitting, so the check cannot pass just because a
    // box is missing.
    bool fit = !o->DrawObjects().isEmpty();
    for (TkrDrawObjectIntf *f : o->DrawObjects()) {
        auto *box = dynamic_cast<TkrRectObject *>(f);
        const TRect before = box->OrgRect();
        // The box is really sized anew here, so a caller that wants the stored rectangle has to
        // read it first, as the test below does.
        box->CalcSize();
        // Once a box has failed the result stays false, but the loop goes on through the other
        // pages.
        fit = fit && box->OrgRect() == before;
    }
    return fit;
}

// Long attributes added to 注文 as its editor adds them: the boxes follow.
void AddLongAttributes(TkrModel &d)
{
    TkrEntityInstance *e = Entity(d, u"注文"_s);
    // Four columns with long names make the box both higher and wider, so a change in either
    // direction is seen.
    for (int i = 0; i < 4; ++i) {
        auto *a = new TkrAttribute(e, M(d).MaxID());
        a->SetName(u"配送先の詳しい住所その%1"_s.arg(i));
        a->SetColumnName(u"DELIVERY_ADDRESS_IN_DETAIL_%1"_s.arg(i));
        a->SetDataType(u"VARCHAR2"_s);
        a->SetDataLength(200);
    }
    // The size is taken once, after all four, and is saved with the file.
    e->CalcSize();
}

TkrModelObject *Object(TkrModel &d, const QString &entityOrView)
{
    // Entities are tried first and views second, so a case can name either by its logical name;
    // null means that the model has neither.
    if (TkrEntityInstance *e = Entity(d, entityOrView))
        return e;
    return M(d).Views().FindLName(entityOrView, false);
}

} // namespace

// A merged table or view takes the size its contents need on every page, as
// after a register in its editor, though the page keeps file 1's boxes; with
// the option off its boxes stay.
TEST(ZevMerge, MergedBoxesFitTheirContents)
{
    krtest::MsgBoxRecorder boxes;
    struct Case
    {
        const char *what;
        // The logical name of the table or view whose box is measured.
        QString object;
        // As in ZevCase, an empty change leaves that file as the fixture has it. Dropped
        // attributes are therefore made by adding them to file 1 only.
        Change change1, change2;
    };
    const QList<Case> cases = {
        {"attributes added", u"注文"_s, {}, AddLongAttributes},
        {"attributes dropped", u"注文"_s, AddLongAttributes, {}},
        {"key column received",
         u"注文明細"_s,
         {},
         [](TkrModel &d) {
             // 注文明細 itself is not edited: it gets a column because the new relationship carries
             // the key of 顧客 into it. Its box has to grow all the same.
             Link(d, u"顧客"_s, u"注文明細"_s, rtNonIdentifying)->SetPhysicalName(u"FK_ITEM_CUSTOMER"_s);
         }},
        {"view columns added",
         u"顧客別注文数"_s,
         {},
         [](TkrModel &d) {
             TkrViewInstance *v = M(d).Views().FindLName(u"顧客別注文数"_s, false);
             // The three columns differ in their names, so each is one of its own. The view is
             // told of the change after the last.
             for (int i = 0; i < 3; ++i)
                 v->Columns().Add(u"ORDER_DATE_%1"_s.arg(i), u"MAX(O.ORDER_DATE)"_s,
                                  u"LAST_ORDER_DATE_%1"_s.arg(i), QString());
             v->TellChanged();
         }},
    };
    // The option is global to the program, so its value is kept and put back after the last case.
    const bool autoResize = gOption.AutoResize;
    for (const Case &c : cases)
        for (const bool resize : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (resize ? "" : ", option off"));
            // Set before the pair is made, so the files are built and merged under the same
            // setting.
            gOption.AutoResize = resize;
            Pair p(u"sales.zev"_s, c.change1, c.change2);
            const QString out = p.dir.filePath(u"merged.zev"_s);
            {
                TkrZevCompare z(zmTwoFiles);
                ASSERT_TRUE(z.Load(p.a, p.b));
                ASSERT_TRUE(z.BuildTree());
                // The objects from file 2, the pages' boxes as file 1 has them.
                for (const auto &folder : z.Tree().Root()->Children)
                    if (folder->Text != ZevKindText(zkSubModel))
                        z.SetPriority(folder.get(), zpFile2);
                // Merged with file 2's objects on file 1's pages. A new size can therefore come
                // only from the merge's own sizing and not from a position taken over from file 2.
                const TkrZevMergeResult r = z.MergeAndSave(out);
                EXPECT_TRUE(r.Log.isEmpty()) << r.Log.join(u'\n').toStdString();
            }
            // File 1 is loaded again for its boxes, after the comparison has released it; the
            // merge went to another file, so this is still the state before.
            TkrModel before, merged;
            before.LoadFromFile(p.a);
            merged.LoadFromFile(out);
            TkrModelObject *o = Object(merged, c.object);
            ASSERT_TRUE(o);
            const TRect was = Box(before, Object(before, c.object))->OrgRect();
            // Read before BoxesFit(), which sizes the boxes anew and would change what is
            // compared.
            const TRect now = Box(merged, o)->OrgRect();
            if (resize) {
                // Fitting alone would not prove much if the contents had needed no other size, so
                // the box must also differ from file 1's.
                EXPECT_NE(now, was);
                EXPECT_TRUE(BoxesFit(o));
            } else {
                // With the option off the object still takes file 2's contents, but its box keeps
                // the rectangle of file 1 exactly.
                EXPECT_EQ(now, was);
            }
        }
    gOption.AutoResize = autoResize;
}
