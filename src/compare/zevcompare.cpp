/*
 * Loads two model files, pairs their objects by name or key into a tree of differences, keeps for
 * each node which file wins, and writes the values chosen from file 2 into model 1. The calls go
 * in order: Load, BuildTree, SetPriority as often as needed, then Merge or MergeAndSave. Impl
 * builds the tree and TMerger later walks that same tree; a row's label is the only link between
 * the two, so the same label text must stand on both sides. Nodes refer to live objects of both
 * models, so the tree is cleared before the models are released.
 */
#include "compare/zevcompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <deque>
#include <functional>
#include <type_traits>
#include <vector>

#include "common/kroption.h"
#include "common/krutils.h"
#include "compare/diffview.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/subtype.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/filelock.h"
#include "platform/workbook.h"

using namespace Qt::StringLiterals;

const QString kZevCaption = u"ZEVファイルの統合"_s;
const QString kZevCompareCaption = u"ZEVファイルの比較"_s;
const QString kZevInputFmt = u"%sを入力して下さい。"_s;
const QString kZevNoFile = u"指定されたファイルが存在しないか、既に使用中です。"_s;
const QString kZevSameFile = u"同じファイルが指定されています。"_s;
const QString kZevFileInUse = u"使用中のファイルを選択することはできません。"_s;
const QString kZevMixedDB = u"シングルDBとマルチDBのファイルを同時に選択することはできません。"_s;
const QString kZevNoDifference = u"相違点がありませんでした。"_s;
const QString kZevMergeQuestion = u"ZEVファイルを統合します。よろしいですか？"_s;
const QString kZevMergeDone = u"ZEVファイルの統合が完了しました。"_s;
const QString kZevInterrupted = u"ZEVファイルの比較を中断しました。"_s;
const QString kZevSaveTitle = u"統合したZEVファイルの保存"_s;

namespace {

// On object nodes these numbers are more than icons: TMerger::Node chooses the merge method by
// them and SetPriority recognises attributes and triggers by them. Two kinds of object that need
// different handling must never share a number.
constexpr int kImgDefault = 62;
constexpr int kImgRule = 63;
constexpr int kImgDomain = 64;
constexpr int kImgDomainGroup = 65;
constexpr int kImgEntity = 66;
constexpr int kImgView = 68;
constexpr int kImgIndex = 70;
constexpr int kImgAttribute = 72;
constexpr int kImgRelation = 5;
constexpr int kImgPage = 76;
constexpr int kImgCode = 96;
constexpr int kImgProc = 102;
constexpr int kImgFunc = 103;
constexpr int kImgTrigger = 104;
constexpr int kImgMapping = 106;

// Compared by text as well as shown: SetPriority, TMerger::Attribute and TMerger::Figure recognise
// a position row by this label.
const QString kPosition = u"位置"_s;
// SetPriority recognises the group of an entity's triggers by this text, so the group node and the
// test there must use the same constant.
const QString kTriggers = u"トリガー"_s;

// The folding behind the comparison's pairing keys. The merge's ByName and its index over model 1
// call FoldAZ directly, so a change of folding here has to be made there too, or the merge would
// look for objects under other keys than the tree paired them by.
QString ZevFold(const QString &s)
{
    return FoldAZ(s);
}

// For showing and comparing only: what RemoveCR and TrimBlank take away makes no row. The merge
// copies the property itself, not this text.
QString DefText(const QString &s)
{
    return TrimBlank(RemoveCR(s));
}

// Lines are joined with CR LF, the pair that WriteZevDiffList turns into a blank to keep a cell on
// one line. The break after the last line is left to TrimBlank.
QString DDLText(const QStringList &lines)
{
    QString s;
    for (const QString &l : lines)
        s += l + u"\r\n"_s;
    return TrimBlank(s);
}

// The comma goes in only when some text is there already, so {"a", "b"} gives "a,b" and an empty
// list gives an empty text.
QString ListText(const QStringList &items)
{
    QString s;
    for (const QString &i : items) {
        if (!s.isEmpty())
            s += u',';
        s += i;
    }
    return s;
}

// Hexadecimal, padded to six digits: 255 gives "0000FF". Through quint32 a value with its top bit
// set prints as eight digits instead of with a minus sign.
QString ColorText(TColor c)
{
    return QString::number(quint32(c), 16).toUpper().rightJustified(6, u'0');
}

// The enum's value is the index, so the table must keep the enum's order. A value past the last
// one gives an empty text instead of a read beyond the array. The enum texts below follow the same
// pattern.
QString ShowTypeText(TkrShowType t)
{
    static const QString texts[] = {u"常に表示"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s};
    return t <= stPhysical ? texts[t] : QString();
}

QString IndexTypeText(TkrIndexType t)
{
    static const QString texts[] = {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能キー"_s};
    return t <= itNonUnique ? texts[t] : QString();
}

QString RelationTypeText(TkrRelationType t)
{
    static const QString texts[] = {u"依存"_s, u"非依存"_s, u"多対多"_s, u"ビュー"_s};
    return t <= rtView ? texts[t] : QString();
}

// A constant shows its number too, as in "定数 3", so two constants with different numbers differ as
// texts and give a row. For the other values the number is not looked at.
QString CardinalityText(const TkrRelationInstance *r)
{
    static const QString texts[] = {u"0 以上"_s, u"1 以上"_s, u"0 または 1"_s, u"定数"_s};
    if (r->Cardinality() == cdConst)
        return texts[cdConst] + u' ' + QString::number(r->CardinalityConst());
    return r->Cardinality() <= cdConst ? texts[r->Cardinality()] : QString();
}

QString ActionText(TkrRIAction a)
{
    static const QString texts[] = {u"何もしない"_s, u"連鎖"_s, u"禁止"_s, u"NULL"_s};
    return a <= raSetNull ? texts[a] : QString();
}

QString BufferText(TkrBufferPool b)
{
    static const QString texts[] = {u"DEFAULT"_s, u"KEEP"_s, u"RECYCLE"_s};
    return b <= bpRecycle ? texts[b] : QString();
}

// Boxes are compared by this text, so all four edges have to be in it: a box that only grew to the
// right must still differ.
QString RectText(const TRect &r)
{
    return u"(%1, %2, %3, %4)"_s.arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// An index keeps its descending flags as texts in several spellings. Case and outer blanks do not
// count, so " yes " is true; an empty text or another word is false.
bool TextIsTrue(const QString &s)
{
    const QString t = s.trimmed().toUpper();
    return t == u"TRUE" || t == u"1" || t == u"T" || t == u"Y" || t == u"YES" || t == u"ON" || t == u"-1";
}

// The first object of a key wins, as a search from the start finds it.
template <class K, class V> void PutFirst(QHash<K, V> &hash, const K &key, const V &value)
{
    // QHash::insert replaces the value of a key that is there, so without this test the last
    // object would win instead of the first.
    if (!hash.contains(key))
        hash.insert(key, value);
}

// The key most objects pair by: the name, a-z folded.
const auto FoldedName = [](const auto *o) { return ZevFold(o->Name()); };

// The first object of each folded name: a list search would find it first.
template <class T, class KeyOf> QHash<QString, T *> FirstBy(const TkrTypedList<T> &list, KeyOf key)
{
    // A snapshot of the list: objects added or renamed afterwards are not found through it, and a
    // removed one leaves its pointer behind. Callers build one where they need it and let it go.
    QHash<QString, T *> out;
    out.reserve(list.Count());
    for (T *o : list) {
        const QString k = key(o);
        if (!out.contains(k))
            out.insert(k, o);
    }
    return out;
}

// The separator keeps the two parts apart: without it schema "ab" with name "c" and schema "a"
// with name "bc" would both give "abc".
QString SourceKey(const TkrSource *s)
{
    return ZevFold(s->Schema()) + QChar(0x1f) + ZevFold(s->Name());
}

// Table names as they are written, not folded; a missing end leaves its side empty, as in
// "=CHILD". The comparison and TMerger::Relation1 both count relationships under this key, so the
// two must go on sharing it.
QString RelationKey(const TkrRelationInstance *r)
{
    const TkrEntityInstance *p = r->ParentEntity();
    const TkrEntityInstance *c = r->ChildEntity();
    return (p ? p->PhysicalName() : QString()) + u'=' + (c ? c->PhysicalName() : QString());
}

// For the lines of a page: made of the tables' Name, where RelationKey takes the physical name. It
// serves as the pairing key and as the caption of the line's node.
QString FigureRelationKey(const TkrRelationInstance *r)
{
    const TkrEntityInstance *p = r->ParentEntity();
    const TkrEntityInstance *c = r->ChildEntity();
    return (p ? p->Name() : QString()) + u'=' + (c ? c->Name() : QString());
}

// A mapping's ID has a meaning only within its own file, so the two sides are compared by name. An
// ID of 0, or one the model does not have, gives an empty text.
QString DBMappingName(const TkrModelInstance *m, qint64 id)
{
    const TkrDBMapping *d = id ? m->DBMappings().FindID(id) : nullptr;
    return d ? d->Name() : QString();
}

// ---- the rows of each kind

// One row of an object kind: the text the comparison shows of each file's
// object, and how the merge gives model 1's object the value of file 2's.
// The comparison and the merge read the same table, so a label and its
// property are named once. A row without Take is merged by hand: it looks
// something up in model 1.
template <class T> struct TZevRow
{
    // Shown in the tree, and the key by which the merge asks whether this row was chosen.
    QString Label;
    // Gets the model the object belongs to, since a row such as the DB mapping must look its ID up
    // in its own file. A plain function pointer, so only lambdas without captures fit.
    QString (*Text)(const T *o, const TkrModelInstance *m) = nullptr;
    void (*Take)(T *to, const T *from) = nullptr;
};
// The order counts twice: rows appear in the tree in it, and TakeRows applies them in it.
// RelationRows depends on the second.
template <class T> using TZevRows = std::vector<TZevRow<T>>;

// The getter's return type picks the overload. A property that is neither a text nor a flag needs
// a Show function of its own in its row.
QString ZevShown(const QString &s)
{
    return s;
}

QString ZevShown(bool b)
{
    return BoolToText(b);
}

// A property taken as it is, shown by Show (by default a text as it is and
// a flag as its word).
template <class T, auto Get, auto Set, auto Show = nullptr> TZevRow<T> ZevRow(const QString &label)
{
    // Get, Set and Show are template arguments, not captured values; that is what lets the lambdas
    // below turn into the plain function pointers a row holds.
    TZevRow<T> r;
    r.Label = label;
    r.Text = [](const T *o, const TkrModelInstance *) -> QString {
        // Has to be decided at compile time: with the default, Show is a null constant, and a call
        // through it would not compile even in a branch that never runs.
        if constexpr (std::is_null_pointer_v<decltype(Show)>)
            return ZevShown(std::invoke(Get, o));
        else
            return Show(std::invoke(Get, o));
    };
    // The value itself goes over, not the text shown for it: a definition that is trimmed for the
    // comparison is still copied as file 2 has it.
    r.Take = [](T *to, const T *from) { std::invoke(Set, to, std::invoke(Get, from)); };
    return r;
}

// The DB mapping, shown by its name in each file; the merge looks it up.
template <class T> TZevRow<T> ZevMappingRow()
{
    // Take stays null, so TakeRows passes this row over. Each merge method whose table holds it
    // has to call ApplyMapping itself.
    return {u"DBマッピング"_s,
            [](const T *o, const TkrModelInstance *m) { return DBMappingName(m, o->DBMappingID()); }};
}

QString SeiyakuText(bool seiyaku)
{
    return seiyaku ? u"制約を作成"_s : u"制約を作成しない"_s;
}

QString ZevDDLText(const QStringList &lines)
{
    return DDLText(lines);
}

// Defaults and rules.
template <class T> const TZevRows<T> &ValueRows()
{
    // The name is no row here: names that pair may differ in the case of a-z, and that alone is
    // not reported. TMerger::Valued therefore sets the name itself when it makes an object.
    static const TZevRows<T> rows{ZevRow<T, &T::Value, &T::SetValue>(u"値"_s)};
    return rows;
}

const TZevRows<TkrCodeDefine> &CodeRows()
{
    using C = TkrCodeDefine;
    // The name is a row although it is also the key: pairs form on the folded name, so "Code" and
    // "CODE" pair and still show a difference here.
    static const TZevRows<C> rows{
        ZevRow<C, &C::Name, &C::SetName>(u"名前"_s),
        ZevRow<C, &C::Seiyaku, &C::SetSeiyaku, SeiyakuText>(u"制約作成"_s),
        ZevRow<C, &C::CodeList, &C::SetCodeList, ListText>(u"コードリスト"_s),
        ZevRow<C, &C::CodeNameList, &C::SetCodeNameList, ListText>(u"名称リスト"_s)};
    return rows;
}

const TZevRows<TkrDBMapping> &MappingRows()
{
    using D = TkrDBMapping;
    static const TZevRows<D> rows{ZevRow<D, &D::Name, &D::SetName>(u"名前"_s),
                                  ZevRow<D, &D::BackColor, &D::SetBackColor, ColorText>(u"背景色"_s),
                                  ZevRow<D, &D::Database, &D::SetDatabase>(u"データベース"_s)};
    return rows;
}

const TZevRows<TkrSource> &SourceRows()
{
    using S = TkrSource;
    // Functions of two PostgreSQL files can pair by OID, so name and schema may be quite different
    // within a pair.
    static const TZevRows<S> rows{ZevRow<S, &S::Name, &S::SetName>(u"名前"_s),
                                  ZevRow<S, &S::Schema, &S::SetSchema>(u"スキーマ"_s), ZevMappingRow<S>(),
                                  ZevRow<S, &S::DDL, &S::SetDDL, ZevDDLText>(u"DDL"_s)};
    return rows;
}

// What only PostgreSQL's functions show.
const TZevRows<TkrSource> &SourcePgRows()
{
    using S = TkrSource;
    // The merge takes these rows without asking for the database type: a label the tree does not
    // show is not asked for. Only a source made from file 2 takes them in any case.
    static const TZevRows<S> rows{ZevRow<S, &S::ArgType, &S::SetArgType>(u"引数"_s),
                                  ZevRow<S, &S::FncType, &S::SetFncType>(u"戻り値"_s)};
    return rows;
}

const TZevRows<TkrTrigger> &TriggerRows()
{
    using G = TkrTrigger;
    static const TZevRows<G> rows{ZevRow<G, &G::Name, &G::SetName>(u"名前"_s),
                                  ZevRow<G, &G::schema, &G::Setschema>(u"スキーマ"_s), ZevMappingRow<G>(),
                                  ZevRow<G, &G::DDL, &G::SetDDL, ZevDDLText>(u"DDL"_s)};
    return rows;
}

const TZevRows<TkrDomainGroup> &GroupRows()
{
    using G = TkrDomainGroup;
    static const TZevRows<G> rows{ZevRow<G, &G::DomainName, &G::SetDomainName>(u"ドメイン名"_s),
                                  ZevRow<G, &G::ColumnName, &G::SetColumnName>(u"カラム名"_s)};
    return rows;
}

const TZevRows<TkrDomain> &DomainRows()
{
    using D = TkrDomain;
    static const TZevRows<D> rows{ZevRow<D, &D::ColumnName, &D::SetColumnName>(u"カラム名"_s)};
    return rows;
}

// The rows entities and views share: the names first, the texts last.
template <class T> const TZevRows<T> &TableHeadRows()
{
    // Kept apart from the closing rows because View puts its DDL row between the two tables.
    static const TZevRows<T> rows{ZevRow<T, &T::PhysicalName, &T::SetPhysicalName>(u"物理名"_s),
                                  ZevRow<T, &T::Schema, &T::SetSchema>(u"スキーマ"_s), ZevMappingRow<T>()};
    return rows;
}

template <class T> const TZevRows<T> &TableTailRows()
{
    static const TZevRows<T> rows{ZevRow<T, &T::Definition, &T::SetDefinition, DefText>(u"定義"_s),
                                  ZevRow<T, &T::ShowType, &T::SetShowType, ShowTypeText>(u"表示タイプ"_s),
                                  ZevRow<T, &T::PreSQL, &T::SetPreSQL, DefText>(u"プリSQL"_s),
                                  ZevRow<T, &T::PostSQL, &T::SetPostSQL, DefText>(u"ポストSQL"_s)};
    return rows;
}

const TZevRows<TkrEntityInstance> &EntityRows()
{
    using E = TkrEntityInstance;
    static const TZevRows<E> rows{ZevRow<E, &E::Engine, &E::SetEngine, DefText>(u"ストレージエンジン"_s)};
    return rows;
}

// An entity's in-memory settings: the merge takes them together.
const TZevRows<TkrInMemoryTbl> &TableInMemoryRows()
{
    using I = TkrInMemoryTbl;
    // These rows work on the settings object inside the entity, so writing through them does not
    // tell the entity; the merge calls TellChanged on it afterwards.
    static const TZevRows<I> rows{ZevRow<I, &I::UsedTbl, &I::SetUsedTbl>(u"表単位使用有無"_s),
                                  ZevRow<I, &I::UsedCol, &I::SetUsedCol>(u"列単位使用有無"_s),
                                  ZevRow<I, &I::Comp, &I::SetComp>(u"圧縮方法"_s),
                                  ZevRow<I, &I::Priority, &I::SetPriority>(u"優先度"_s),
                                  ZevRow<I, &I::Distribute, &I::SetDistribute>(u"DISTRIBUTE句"_s),
                                  ZevRow<I, &I::Duplicate, &I::SetDuplicate>(u"DUPLICATE句"_s)};
    return rows;
}

const TZevRows<TkrInMemoryCol> &ColumnInMemoryRows()
{
    using I = TkrInMemoryCol;
    static const TZevRows<I> rows{ZevRow<I, &I::Used, &I::SetUsed>(u"使用有無"_s),
                                  ZevRow<I, &I::Comp, &I::SetComp>(u"圧縮方法"_s)};
    return rows;
}

// An attribute's column name comes before its domain, the collation after.
const TZevRows<TkrAttribute> &AttributeNameRows()
{
    using A = TkrAttribute;
    static const TZevRows<A> rows{ZevRow<A, &A::ColumnName, &A::SetColumnName>(u"カラム名"_s)};
    return rows;
}

const TZevRows<TkrAttribute> &AttributeCollateRows()
{
    using A = TkrAttribute;
    static const TZevRows<A> rows{ZevRow<A, &A::Collate, &A::SetCollate, TrimBlank>(u"照合順序"_s)};
    return rows;
}

// An index's own rows; its columns come after them.
const TZevRows<TkrIndex> &IndexRows()
{
    using X = TkrIndex;
    // Indexes pair by their Name, and primary keys simply with each other, so the physical name
    // and even the type can differ within a pair.
    static const TZevRows<X> rows{
        ZevRow<X, &X::PhysicalName, &X::SetPhysicalName>(u"インデックス名"_s),
        ZevRow<X, &X::IndexType, &X::SetIndexType, IndexTypeText>(u"インデックスタイプ"_s),
        ZevRow<X, &X::Clustered, &X::SetClustered>(u"クラスタ化"_s),
        ZevRow<X, &X::ColumnStore, &X::SetColumnStore>(u"カラムストア"_s),
        ZevRow<X, &X::Deferrable, &X::SetDeferrable>(u"遅延制約"_s),
        ZevRow<X, &X::Definition, &X::SetDefinition, DefText>(u"定義"_s)};
    return rows;
}

const TZevRows<TkrIndex> &IndexFunctionRows()
{
    // Written out because one row stands for two properties: the definition is what is shown, and
    // taking it sets the flag and the definition together, so neither is left over from the other
    // file.
    static const TZevRows<TkrIndex> rows{
        {u"ファンクション索引"_s,
         [](const TkrIndex *x, const TkrModelInstance *) { return x->FuncIdxDefinition(); },
         [](TkrIndex *to, const TkrIndex *from) {
             to->SetFuncIdx(from->FuncIdx());
             to->SetFuncIdxDefinition(from->FuncIdxDefinition());
         }}};
    return rows;
}

// The key of file 2's relationship among the indexes of model 1's parent:
// by physical name, a primary key without one as the parent's key.
TkrIndex *KeyIndex(TkrEntityInstance *p, const TkrRelationInstance *r2)
{
    // An index with a physical name is matched by that name alone, whatever its type. One without
    // a name also has to agree in type, so that an unnamed unique key is not mistaken for an
    // unnamed primary key. The caller must have made sure that p is not null.
    const QString want = r2->Index() ? r2->Index()->PhysicalName() : QString();
    for (TkrIndex *x : p->Indexes())
        if (SameTextAZ(x->PhysicalName(), want) &&
            (!r2->Index() || r2->Index()->IndexType() == x->IndexType() || !want.isEmpty()))
            return x;
    // Nothing matched by name. A primary key may simply be named differently in model 1, so the
    // parent's own is taken; for any other key the answer is null, and the caller passes that on
    // to SetIndex.
    return r2->Index() && r2->Index()->IndexType() == itPrimary ? p->PrimaryKey() : nullptr;
}

// The six referential actions of a relationship.
struct TActions
{
    // A copy made at construction, so it outlives setters that reset the relationship's actions.
    // Taken from model 1's relationship it puts the old actions back after a change of type; taken
    // from file 2's it fills a new relationship.
    TkrRIAction PI, PU, PD, CI, CU, CD;
    explicit TActions(const TkrRelationInstance *r)
        : PI(r->ParentInsert())
        , PU(r->ParentUpdate())
        , PD(r->ParentDelete())
        , CI(r->ChildInsert())
        , CU(r->ChildUpdate())
        , CD(r->ChildDelete())
    {
    }
    void To(TkrRelationInstance *r) const
    {
        r->SetParentInsert(PI);
        r->SetParentUpdate(PU);
        r->SetParentDelete(PD);
        r->SetChildInsert(CI);
        r->SetChildUpdate(CU);
        r->SetChildDelete(CD);
    }
};

// The parent's key columns with the child columns they go to.
QString RelationKeyText(const TkrRelationInstance *r)
{
    // Indexes and columns are read from last to first: a primary key (A, B) whose child columns
    // are X and Y gives "B=Y, A=X". A key column with no child column stands alone. Without a
    // parent the text is empty.
    QString out;
    const TkrEntityInstance *p = r->ParentEntity();
    if (!p)
        return out;
    const TkrIndexList &indexes = p->Indexes();
    for (qsizetype i = indexes.Count() - 1; i >= 0; --i) {
        const TkrIndex *ix = indexes[i];
        // Only the primary key and unique constraints add columns here; the other index types
        // would list columns that are no key.
        if (ix->IndexType() != itPrimary && ix->IndexType() != itUniqueC)
            continue;
        for (qsizetype k = ix->Columns().Count() - 1; k >= 0; --k) {
            const TkrAttribute *c = ix->Columns()[k];
            if (!out.isEmpty())
                out += u", "_s;
            out += c->ColumnName();
            if (const TkrAttribute *child = r->GetChildAttr(c))
                out += u'=' + child->ColumnName();
        }
    }
    return out;
}

// Each child column links to the parent column its file-2 twin links to,
// found by name in model 1's parent: a key of several columns never
// cross-links.
void LinkKeys(TkrRelationInstance *r1, const TkrRelationInstance *r2)
{
    TkrEntityInstance *p1 = r1->ParentEntity();
    TkrEntityInstance *c1 = r1->ChildEntity();
    const TkrEntityInstance *c2 = r2->ChildEntity();
    // With an end missing on either side nothing is touched, so the links model 1 has stay as they
    // are.
    if (!p1 || !c1 || !c2)
        return;
    const auto parents = FirstBy(p1->Attributes(), FoldedName);
    const auto children = FirstBy(c1->Attributes(), FoldedName);
    // The old links of this relationship go first, or the new ones would be added beside them.
    // Links of other relationships stay. Counting down matters: Delete moves the later items
    // forward, and counting up would jump over one.
    for (TkrAttribute *x : c1->Attributes())
        for (qsizetype i = x->FKItems().Count() - 1; i >= 0; --i)
            if (x->FKItems().GetRelationID(i) == r1->ID())
                x->FKItems().Delete(i);
    for (const TkrAttribute *y : c2->Attributes()) {
        const TkrFKList &fk = y->FKItems();
        for (qsizetype i = 0; i < fk.Count(); ++i) {
            // A column can belong to several relationships at once; only its link for r2 is of
            // interest.
            if (fk.GetRelationID(i) != r2->ID())
                continue;
            const TkrAttribute *parent2 = fk.GetAttr(i);
            TkrAttribute *child = children.value(ZevFold(y->Name()));
            TkrAttribute *parent = parent2 ? parents.value(ZevFold(parent2->Name())) : nullptr;
            // When model 1 lacks the child or the parent column, this pair gets no link and the
            // remaining columns go on.
            if (child && parent)
                child->FKItems().Add(r1, parent, r1->ID(), parent->ID());
            // One link per column and relationship: the first one found decides.
            break;
        }
    }
}

const TZevRows<TkrRelationInstance> &RelationRows()
{
    using R = TkrRelationInstance;
    using M = TkrModelInstance;
    // Rows that need more than one setter, or a lookup in the other model's parent, are written
    // out; the rest are plain properties.
    static const TZevRows<R> rows{
        ZevRow<R, &R::PhysicalName, &R::SetPhysicalName>(u"物理名"_s),
        {u"インデックス"_s,
         [](const R *r, const M *) { return r->Index() ? r->Index()->PhysicalName() : QString(); },
         [](R *to, const R *from) {
             // The key is looked for among the indexes of model 1's own parent, since an index of
             // file 2 must never be linked into model 1. Without a parent there is nowhere to
             // look.
             if (to->ParentEntity())
                 to->SetIndex(KeyIndex(to->ParentEntity(), from));
         }},
        ZevRow<R, &R::VerbPtoC, &R::SetVerbPtoC>(u"動詞句(親から子)"_s),
        ZevRow<R, &R::VerbCtoP, &R::SetVerbCtoP>(u"動詞句(子から親)"_s),
        // The type first, then the actions: a type change sets the actions
        // from the options, which must not undo what either file says.
        {u"リレーションシップタイプ"_s,
         [](const R *r, const M *) { return RelationTypeText(r->RelationType()); },
         [](R *to, const R *from) {
             // Model 1's own actions are put back right after the type, and the action rows
             // further down then replace just those that were chosen from file 2.
             const TActions keep(to);
             to->SetRelationType(from->RelationType());
             keep.To(to);
         }},
        ZevRow<R, &R::NotNulls, &R::SetNotNulls>(u"必須"_s),
        {u"カーディナリティ"_s, [](const R *r, const M *) { return CardinalityText(r); },
         [](R *to, const R *from) {
             // The row shows both as one text, so both go over together; the number alone would
             // mean nothing under another cardinality.
             to->SetCardinality(from->Cardinality());
             to->SetCardinalityConst(from->CardinalityConst());
         }},
        ZevRow<R, &R::ParentInsert, &R::SetParentInsert, ActionText>(u"親の挿入"_s),
        ZevRow<R, &R::ParentUpdate, &R::SetParentUpdate, ActionText>(u"親の更新"_s),
        ZevRow<R, &R::ParentDelete, &R::SetParentDelete, ActionText>(u"親の削除"_s),
        ZevRow<R, &R::ChildInsert, &R::SetChildInsert, ActionText>(u"子の挿入"_s),
        ZevRow<R, &R::ChildUpdate, &R::SetChildUpdate, ActionText>(u"子の更新"_s),
        ZevRow<R, &R::ChildDelete, &R::SetChildDelete, ActionText>(u"子の削除"_s),
        ZevRow<R, &R::Deferrable, &R::SetDeferrable>(u"遅延制約"_s),
        ZevRow<R, &R::Definition, &R::SetDefinition, DefText>(u"定義"_s),
        ZevRow<R, &R::ShowType, &R::SetShowType, ShowTypeText>(u"表示タイプ"_s),
        {u"使用キー"_s, [](const R *r, const M *) { return RelationKeyText(r); },
         [](R *to, const R *from) {
             // Last in the table, so the index and the type have been taken before the key columns
             // are linked anew. The refresh follows the links because it is meant to see the new
             // ones.
             LinkKeys(to, from);
             to->RefreshForeignKey(false);
         }}};
    return rows;
}

} // namespace

// ---------------------------------------------------------------- texts

QString ZevKindText(TkrZevKind kind)
{
    // Indexed by the kind, so the entries must follow the order of TkrZevKind and there must be
    // one for each kind below zkCount. A kind from zkCount on gives an empty text.
    static const QString texts[] = {u"デフォルト"_s,     u"制約"_s,       u"コード定義"_s,   u"DBマッピング"_s,
                                    u"プロシージャ"_s,   u"ファンクション"_s, u"ドメイングループ"_s, u"ドメイン"_s,
                                    u"エンティティ"_s,   u"ビュー"_s,     u"リレーションシップ"_s, u"サブモデル"_s,
                                    u"属性"_s,           u"インデックス"_s, u"トリガー"_s};
    return kind < zkCount ? texts[kind] : QString();
}

int ZevKindImage(TkrZevKind kind)
{
    // Icons by kind, in the same order as the texts above. The merge does not look at them: it
    // tells objects apart by the kImg constants on object nodes.
    static const int images[] = {62, 63, 96, 106, 102, 103, 65, 65, 67, 69, 5, 77, 72, 70, 104};
    return kind < zkCount ? images[kind] : -1;
}

QString ZevFileLabel(int mergeType, int which)
{
    if (mergeType == zmMaster)
        return which == 1 ? u"マスターファイル"_s : u"作業ファイル"_s;
    return which == 1 ? u"元ZEVファイル 1"_s : u"元ZEVファイル 2"_s;
}

TkrZevFileOpenQuery &ZevFileOpenInWindow()
{
    // A hook that lives in one place: whoever knows the open windows assigns it through this
    // reference. As long as it is empty, OpenInWindow answers false for every path.
    static TkrZevFileOpenQuery query;
    return query;
}

namespace {

bool OpenInWindow(const QString &path)
{
    const TkrZevFileOpenQuery &q = ZevFileOpenInWindow();
    return q && q(path);
}

} // namespace

// The checks run in order and the first that fails answers, with Focus 1 or 2 naming the file at
// fault; an unchanged refusal means that nothing stands in the way. Existence and sameness are
// checked once more by Load, which also tests the locks, because files can change between the two
// calls.
TkrZevRefusal CheckZevSetup(int mergeType, const QString &file1, const QString &file2)
{
    auto refuse = [](const QString &m, int focus) {
        TkrZevRefusal r;
        r.Message = m;
        r.Focus = focus;
        return r;
    };
    if (file1.trimmed().isEmpty())
        return refuse(QString(kZevInputFmt).replace(u"%s"_s, ZevFileLabel(mergeType, 1)), 1);
    if (!QFileInfo::exists(file1))
        return refuse(kZevNoFile, 1);
    if (file2.trimmed().isEmpty())
        return refuse(QString(kZevInputFmt).replace(u"%s"_s, ZevFileLabel(mergeType, 2)), 2);
    if (!QFileInfo::exists(file2))
        return refuse(kZevNoFile, 2);
    // Compares the paths as they were given. Two spellings of one file are caught in Load, which
    // compares canonical paths.
    if (file1 == file2)
        return refuse(kZevSameFile, 2);
    // Every model window counts, active or not: on this system a lock keeps
    // no writer out, so a merge over an open file would be lost to its
    // window's next save.
    if (OpenInWindow(file1))
        return refuse(kZevFileInUse, 1);
    if (OpenInWindow(file2))
        return refuse(kZevFileInUse, 2);
    return {};
}

QString TkrZevMergeResult::Message() const
{
    // Each log line is one change that was passed over; the others were applied, so this is a
    // message about a finished merge and not about a failed one.
    if (Log.isEmpty())
        return kZevMergeDone;
    return u"ZEVファイルを統合しましたが、%1件の変更を適用できませんでした。"_s.arg(Log.size());
}

// In a master merge a mixed node looks like one taken from file 2, since something under it is. A
// merge of two files shows it apart. Any other state, such as zpNone, gives -1.
int ZevPriorityImage(int mergeType, int code)
{
    if (mergeType == zmMaster)
        return code == zpFile1 ? 56 : code == zpFile2 || code == zpMixed ? 52 : -1;
    if (mergeType == zmTwoFiles)
        return code == zpFile1 ? 57 : code == zpFile2 ? 58 : code == zpMixed ? 54 : -1;
    return -1;
}

// The same cases as the image above, as a character for the worksheet; a case changed in one
// belongs in the other.
QString ZevPriorityMark(int mergeType, int code)
{
    if (mergeType == zmMaster)
        return code == zpFile1 ? u"-"_s : code == zpFile2 || code == zpMixed ? u"←"_s : QString();
    if (mergeType == zmTwoFiles)
        return code == zpFile1 ? u"1"_s : code == zpFile2 ? u"2"_s : code == zpMixed ? u"-"_s : QString();
    return {};
}

void WriteZevDiffList(const TkrDiffTree &tree, const QStringList &headers, int mergeType, const QString &path)
{
    std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Add();
    TkrWorksheet *sheet = book->ActiveSheet();
    const double widths[] = {20, 5, 20, 20};
    for (int c = 0; c < 4; ++c)
        sheet->SetColumnWidth(c + 1, widths[c]);
    // A break inside a value would spread one difference over several lines of its cell, so CR LF
    // becomes a blank.
    auto oneLine = [](QString s) { return s.replace(u"\r\n"_s, u" "_s); };
    for (int c = 0; c < headers.size(); ++c)
        sheet->SetValue(1, c + 1, oneLine(headers.at(c)));
    int row = 2;
    for (const TkrDiffNode *n : DiffTreeOrder(tree)) {
        // Counts ancestors starting from -1 so that the root does not count: a folder is at level
        // 0 and gets no sign, an object in it is at level 1 with two blanks and the sign, a row of
        // that object at level 2 with four.
        int level = -1;
        for (const TkrDiffNode *p = n->Parent; p; p = p->Parent)
            ++level;
        const QString text = level > 0 ? QString(level * 2, u' ') + u"┗"_s + n->Text : n->Text;
        sheet->SetValue(row, 1, oneLine(text));
        sheet->SetValue(row, 2, ZevPriorityMark(mergeType, n->State));
        // SubItems 1 and 2 are the texts of file 1 and file 2, as Impl::Node fills them; SubItems
        // 0 stays empty, and the second column is made from the state instead.
        sheet->SetValue(row, 3, oneLine(n->SubItems[1]));
        sheet->SetValue(row, 4, oneLine(n->SubItems[2]));
        ++row;
    }
    // The target folder may not exist yet, and it is made before the workbook is saved into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    book->SaveAs(path);
}

QString ZevHistoryCaption(const QString &file)
{
    // The number is the fifth to seventh character of the file name: "abcd012.zev" gives 012. A
    // shorter name gives fewer characters or none, without an error.
    return u"履歴ファイルNo."_s + QFileInfo(file).fileName().mid(4, 3);
}

// ---------------------------------------------------------------- the tree

struct TkrZevCompare::Impl
{
    // An Impl lives for a single BuildTree call and writes straight into the compare object's own
    // tree.
    TkrZevCompare &Z;
    TkrDiffTree &T;
    // Set by BuildTree before Build runs; the row functions use them without a test.
    TkrModelInstance *M1 = nullptr;
    TkrModelInstance *M2 = nullptr;
    TkrZevFilter F;
    TkrZevProgress P;
    qsizetype Done = 0, Total = 0;
    // Once set it stays set: each loop leaves at its next Step, and BuildTree throws the
    // unfinished tree away.
    bool Stop = false;

    explicit Impl(TkrZevCompare &z)
        : Z(z)
        , T(z.FTree)
    {
    }

    bool Master() const { return Z.FMergeType == zmMaster; }

    // Between objects: the progress and the question whether to stop.
    bool Step(const QString &what)
    {
        // Called once per pair or single object. Progress is reported at every 50th step to keep
        // it cheap, but the question whether to stop is asked each time. False means that the
        // caller must leave its loop.
        ++Done;
        if (P.Progress && (Done % 50 == 0 || Done == Total))
            P.Progress(what, Done, Total);
        if (P.Stopped && P.Stopped())
            Stop = true;
        return !Stop;
    }

    TkrDiffNode *Node(TkrDiffNode *parent, const QString &text, TkrDiffNode::TKind kind, int image,
                      TkrModelObject *d1, TkrModelObject *d2, int state, const QString &s1 = {},
                      const QString &s2 = {})
    {
        // Each node of the tree is made here, so the columns have one meaning throughout: 1 is
        // file 1's text and 2 is file 2's. TMerger::Attribute reads a column's new place back from
        // the latter.
        TkrDiffNode *n = T.Add(parent, text, kind, image, d1, d2);
        n->SubItems[0].clear();
        n->SubItems[1] = s1;
        n->SubItems[2] = s2;
        n->State = state;
        return n;
    }

    TkrDiffNode *Item(TkrDiffNode *parent, const QString &label, const QString &t1, const QString &t2)
    {
        // Equal texts give no row and null, and several callers use that answer to decide whether
        // to compare further. A new row starts as zpFile1: unless somebody chooses otherwise,
        // model 1 keeps its value.
        if (t1 == t2)
            return nullptr;
        return Node(parent, label, TkrDiffNode::nkProperty, -1, nullptr, nullptr, zpFile1, t1, t2);
    }

    TkrDiffNode *Close(TkrDiffNode *n)
    {
        // A pair's node is made before anyone knows whether its objects differ, and goes again
        // here if no row came under it. After that n is freed, so a caller that still needs it
        // must use the returned pointer. Inner nodes have to be closed first, since the state is
        // gathered from the children.
        if (!n->HasChildren()) {
            T.Remove(n);
            return nullptr;
        }
        n->State = CollectState(n);
        return n;
    }

    // The one-sided object node, or null in mode 0 for file 1's object.
    TkrDiffNode *OneSided(TkrDiffNode *parent, TkrDiffNode::TKind kind, int image, const QString &caption,
                          TkrModelObject *o1, TkrModelObject *o2, const QString &name)
    {
        // The master file is the one being updated, so an object only it has is no difference. In
        // a merge of two files such an object starts as kept. An object only file 2 has starts as
        // zpFile2 in both modes, which means it is added unless the choice is changed.
        if (o1) {
            if (Master())
                return nullptr;
            return Node(parent, caption, kind, image, o1, nullptr, zpFile1, name, kNotExists);
        }
        return Node(parent, caption, kind, image, nullptr, o2, zpFile2, kNotExists, name);
    }

    TkrDiffNode *Folder(TkrZevKind k)
    {
        return Node(nullptr, ZevKindText(k), TkrDiffNode::nkFolder, ZevKindImage(k), nullptr, nullptr, zpNone);
    }

    // Every comparator starts here: with one side only, that side's node
    // (the file column names the object) and null; with both, the pair's
    // node for the rows.
    template <class T> TkrDiffNode *Open(TkrDiffNode *parent, int image, T *a, T *b, const QString &caption,
                                         const QString &name)
    {
        if (!a || !b) {
            OneSided(parent, TkrDiffNode::nkObject, image, caption, a, b, name);
            return nullptr;
        }
        return Node(parent, caption, TkrDiffNode::nkObject, image, a, b, zpNone);
    }
    // The same for an object shown by its name.
    template <class T> TkrDiffNode *Open(TkrDiffNode *parent, int image, T *a, T *b)
    {
        // At least one of the two must be there; PairUp never hands over a pair of nulls.
        const QString name = (a ? a : b)->Name();
        return Open(parent, image, a, b, name, name);
    }

    // The two-step rows of a shared default or rule and its literal.
    template <class A> void TwoStep(TkrDiffNode *n, const A *a1, const A *a2)
    {
        // Names are compared first, and the literal only when they agree, so at most one row
        // appears under each label. Both linked to "D1" but with literals 0 and 1 gives the row 0
        // against 1; linked to "D1" and "D2" gives the two names.
        auto dn = [](const TkrDefault *d) { return d ? d->Name() : QString(); };
        auto rn = [](const TkrRule *r) { return r ? r->Name() : QString(); };
        if (!Item(n, u"デフォルト"_s, dn(a1->Default()), dn(a2->Default())))
            Item(n, u"デフォルト"_s, TrimBlank(a1->DefaultValue()), TrimBlank(a2->DefaultValue()));
        if (!Item(n, u"制約"_s, rn(a1->Rule()), rn(a2->Rule())))
            Item(n, u"制約"_s, TrimBlank(a1->RuleValue()), TrimBlank(a2->RuleValue()));
    }

    static QString CodeName(const TkrCodeDefine *c) { return c ? c->Name() : QString(); }

    // The type rows of a domain group, a domain and an attribute; notNull
    // false leaves "必須" out.
    template <class A> void TypeRows(TkrDiffNode *n, const A *a, const A *b, bool notNull = true)
    {
        Item(n, u"データタイプ"_s, a->GetStrType(), b->GetStrType());
        // Left out for attributes when either side is a primary key column, because there the
        // answer follows from the key.
        if (notNull)
            Item(n, u"必須"_s, BoolToText(a->NotNull()), BoolToText(b->NotNull()));
        TwoStep(n, a, b);
        Item(n, u"コード定義"_s, CodeName(a->CodeDefine()), CodeName(b->CodeDefine()));
    }

    // The rows of a table, each file's object shown with its own model.
    template <class T> void Rows(TkrDiffNode *n, const TZevRows<T> &rows, const T *a, const T *b)
    {
        for (const TZevRow<T> &r : rows)
            Item(n, r.Label, r.Text(a, M1), r.Text(b, M2));
    }

    template <class A> void DefinitionRow(TkrDiffNode *n, const A *a, const A *b)
    {
        Item(n, u"定義"_s, DefText(a->Definition()), DefText(b->Definition()));
    }

    // ---- shared definitions

    // Defaults and rules: a name and a value.
    template <class T> void Valued(TkrDiffNode *folder, T *a, T *b, int image)
    {
        if (TkrDiffNode *n = Open(folder, image, a, b)) {
            Rows(n, ValueRows<T>(), a, b);
            Close(n);
        }
    }

    void Codes(TkrDiffNode *folder, TkrCodeDefine *a, TkrCodeDefine *b)
    {
        TkrDiffNode *n = Open(folder, kImgCode, a, b);
        if (!n)
            return;
        Rows(n, CodeRows(), a, b);
        Close(n);
    }

    void Mappings(TkrDiffNode *folder, TkrDBMapping *a, TkrDBMapping *b)
    {
        TkrDiffNode *n = Open(folder, kImgMapping, a, b);
        if (!n)
            return;
        Rows(n, MappingRows(), a, b);
        Close(n);
    }

    QString SourceCaption(const TkrSource *s, bool function, bool pg) const
    {
        // For a PostgreSQL function arguments and result are part of the caption, which tells
        // overloads of one name apart: schema s, name f, argument int and result text give
        // "s.f(int) RETURNS text".
        QString c = s->Schema().isEmpty() ? s->Name() : s->Schema() + u'.' + s->Name();
        if (function && pg) {
            if (!s->ArgType().isEmpty())
                c += u'(' + s->ArgType() + u')';
            if (!s->FncType().isEmpty())
                c += u" RETURNS "_s + s->FncType();
        }
        return c;
    }

    void Sources(TkrDiffNode *folder, TkrSource *a, TkrSource *b, bool function)
    {
        const bool pg1 = M1->DBOption.DBType == dtPostgreSQL;
        const bool pg2 = M2->DBOption.DBType == dtPostgreSQL;
        // A pair shows PostgreSQL's rows only when both files are for it, as otherwise one side
        // would have nothing to compare. A single object goes by its own file.
        const bool pg = a && b ? pg1 && pg2 : a ? pg1 : pg2;
        const TkrSource *o = a ? a : b;
        TkrDiffNode *n = Open(folder, function ? kImgFunc : kImgProc, a, b, SourceCaption(o, function, pg), o->Name());
        if (!n)
            return;
        Rows(n, SourceRows(), a, b);
        if (pg)
            Rows(n, SourcePgRows(), a, b);
        Close(n);
    }

    void Groups(TkrDiffNode *folder, TkrDomainGroup *a, TkrDomainGroup *b)
    {
        TkrDiffNode *n = Open(folder, kImgDomainGroup, a, b);
        if (!n)
            return;
        Rows(n, GroupRows(), a, b);
        TypeRows(n, a, b);
        DefinitionRow(n, a, b);
        Close(n);
    }

    void Domains(TkrDiffNode *folder, TkrDomain *a, TkrDomain *b)
    {
        TkrDiffNode *n = Open(folder, kImgDomain, a, b);
        if (!n)
            return;
        auto group = [](const TkrDomain *d) { return d->DomainGroup() ? d->DomainGroup()->Name() : QString(); };
        Rows(n, DomainRows(), a, b);
        TypeRows(n, a, b);
        Item(n, u"ドメイングループ"_s, group(a), group(b));
        DefinitionRow(n, a, b);
        Close(n);
    }

    // ---- entities

    void Trigger(TkrDiffNode *group, TkrTrigger *a, TkrTrigger *b)
    {
        TkrDiffNode *n = Open(group, kImgTrigger, a, b);
        if (!n)
            return;
        Rows(n, TriggerRows(), a, b);
        Close(n);
    }

    void Attribute(TkrDiffNode *group, TkrAttribute *a, TkrAttribute *b, bool inMemory, int pos1, int pos2)
    {
        TkrDiffNode *n = Open(group, kImgAttribute, a, b);
        if (!n)
            return;
        auto dom = [](const TkrAttribute *x) { return x->Domain() ? x->Domain()->Name() : QString(); };
        // A place of 0 means that the places of this pair do not count, and then no position row
        // appears.
        if (pos1 > 0)
            Item(n, kPosition, QString::number(pos1), QString::number(pos2));
        Rows(n, AttributeNameRows(), a, b);
        // With different domains the type, default, rule, code and definition would differ merely
        // as a consequence, so they are not listed. The merge takes them along when it takes the
        // domain.
        if (!Item(n, u"ドメイン名"_s, dom(a), dom(b))) {
            TypeRows(n, a, b, !a->IsPrimaryKey() && !b->IsPrimaryKey());
            DefinitionRow(n, a, b);
            Rows(n, AttributeCollateRows(), a, b);
        }
        // True when either entity uses settings per column, so switching them on in one file alone
        // still shows what they are.
        if (inMemory) {
            TkrDiffNode *g = Node(n, u"IM列ストア（列単位）"_s, TkrDiffNode::nkGroup, -1, nullptr, nullptr, zpNone);
            Rows(g, ColumnInMemoryRows(), &a->InMemory(), &b->InMemory());
            Close(g);
        }
        Close(n);
    }

    // An index with neither columns nor a function counts as absent, and so does a null one; Index
    // relies on both.
    static bool TakesPart(const TkrIndex *x) { return x && (x->Columns().Count() > 0 || x->FuncIdx()); }

    // A descending column says so on every target: both models hold it.
    QString IndexColumns(const TkrIndex *x, const TkrModelInstance *) const
    {
        // The flags can be fewer than the columns, and a column without one is ascending: columns
        // A and B with the single flag TRUE give "A DESC, B".
        QString out;
        const QStringList &desc = x->IsDescending();
        for (qsizetype i = 0; i < x->Columns().Count(); ++i) {
            if (!out.isEmpty())
                out += u", "_s;
            out += x->Columns()[i]->ColumnName();
            if (i < desc.size() && TextIsTrue(desc.at(i)))
                out += u" DESC"_s;
        }
        return out;
    }

    void Index(TkrDiffNode *group, TkrIndex *a, TkrIndex *b)
    {
        // Does not go through Open, because an index that takes no part must not appear and the
        // caption prefers the physical name. Two tables that both lack a primary key arrive here
        // with two nulls; o is then null, and TakesPart turns it away.
        if (!a || !b) {
            TkrIndex *o = a ? a : b;
            if (!TakesPart(o))
                return;
            const QString caption = TrimBlank(o->PhysicalName()).isEmpty() ? o->Name() : o->PhysicalName();
            OneSided(group, TkrDiffNode::nkObject, kImgIndex, caption, a, b, o->Name());
            return;
        }
        // Skipped only when both are empty. If just one has columns, the pair is compared and the
        // missing columns show as a difference.
        if (!TakesPart(a) && !TakesPart(b))
            return;
        TkrDiffNode *n = Node(group, a->Name(), TkrDiffNode::nkObject, kImgIndex, a, b, zpNone);
        Rows(n, IndexRows(), a, b);
        Item(n, u"カラム名"_s, IndexColumns(a, M1), IndexColumns(b, M2));
        Rows(n, IndexFunctionRows(), a, b);
        Storage(n, a->Storage(), b->Storage(), a, b);
        Close(n);
    }

    // Partitions have these values as plain fields, while Storage below lists the same labels
    // through getters; a new value of this group has to be added in both places.
    template <class P> void SpaceRows(TkrDiffNode *n, const P &a, const P &b)
    {
        Item(n, u"PCT FREE"_s, a.PctFree, b.PctFree);
        Item(n, u"PCT USED"_s, a.PctUsed, b.PctUsed);
        Item(n, u"INI TRANS"_s, a.IniTrans, b.IniTrans);
        Item(n, u"MAX TRANS"_s, a.MaxTrans, b.MaxTrans);
        Item(n, u"INIT EXTENT"_s, a.InitExtent, b.InitExtent);
        Item(n, u"NEXT EXTENT"_s, a.NextExtent, b.NextExtent);
        Item(n, u"PCT INCREASE"_s, a.PctIncrease, b.PctIncrease);
        Item(n, u"MIN EXTENT"_s, a.MinExtent, b.MinExtent);
        Item(n, u"MAX EXTENT"_s, a.MaxExtent, b.MaxExtent);
        Item(n, u"FREE LISTS"_s, a.FreeLists, b.FreeLists);
        Item(n, u"FREE LIST GROUP"_s, a.FreeGroup, b.FreeGroup);
    }

    void InMemoryInf(TkrDiffNode *parent, const TkrInMemoryInf &a, const TkrInMemoryInf &b)
    {
        TkrDiffNode *g = Node(parent, u"IM列ストア"_s, TkrDiffNode::nkGroup, -1, nullptr, nullptr, zpNone);
        Item(g, u"使用有無"_s, BoolToText(a.bUsed), BoolToText(b.bUsed));
        Item(g, u"圧縮方法"_s, a.wDetail.Comp, b.wDetail.Comp);
        Item(g, u"優先度"_s, a.wDetail.Priority, b.wDetail.Priority);
        Item(g, u"DISTRIBUTE句"_s, a.wDetail.Distribute, b.wDetail.Distribute);
        Item(g, u"DUPLICATE句"_s, a.wDetail.Duplicate, b.wDetail.Duplicate);
        Close(g);
    }

    // Partitions (sub-partitions) pair by position, named by file 2 where
    // both have one; a node holds the positions it stands for.
    template <class L, class NameOf, class Rows>
    void Parts(TkrDiffNode *n, const L &a, const L &b, TkrDiffNode::TKind kind, NameOf name, Rows rows)
    {
        // Runs to the end of the longer list: with three partitions against two, the third has no
        // partner and becomes a one-sided node, or no node in a master merge when file 1 is the
        // one that has it.
        const qsizetype count = std::max(a.Count(), b.Count());
        for (qsizetype i = 0; i < count; ++i) {
            const auto *p1 = i < a.Count() ? a[i] : nullptr;
            const auto *p2 = i < b.Count() ? b[i] : nullptr;
            TkrDiffNode *pn = nullptr;
            if (p1 && p2) {
                pn = Node(n, name(p2), kind, -1, nullptr, nullptr, zpNone);
                rows(pn, *p1, *p2);
                // Close may have freed the node because nothing differed, so its answer replaces
                // the pointer and no positions are written below.
                pn = Close(pn);
            } else if (p1 && !Master()) {
                pn = Node(n, name(p1), kind, -1, nullptr, nullptr, zpFile1, name(p1), kNotExists);
            } else if (p2) {
                pn = Node(n, name(p2), kind, -1, nullptr, nullptr, zpFile2, kNotExists, name(p2));
            }
            if (pn) {
                // The position a side lacks is -1.
                pn->Position = p1 ? i : -1;
                pn->Position2 = p2 ? i : -1;
            }
        }
    }

    // The storage of an entity or index: its node holds the owners, the
    // partitions their positions.
    void Storage(TkrDiffNode *parent, const TkrStorage &a, const TkrStorage &b, TkrModelObject *o1,
                 TkrModelObject *o2)
    {
        const QString t1 = StorageTypeName(a.StorageType()), t2 = StorageTypeName(b.StorageType());
        // The storage type is no row: it stands in the columns of the storage node itself, and
        // that is why the end of this method cannot use Close.
        TkrDiffNode *n = Node(parent, u"領域情報"_s, TkrDiffNode::nkStorage, -1, o1, o2, zpNone, t1, t2);
        Item(n, u"表領域"_s, a.TableSpace(), b.TableSpace());
        Item(n, u"LOGGING"_s, BoolToText(a.Logging()), BoolToText(b.Logging()));
        Item(n, u"CACHE"_s, BoolToText(a.Cache()), BoolToText(b.Cache()));
        Item(n, u"PCT FREE"_s, a.PctFree(), b.PctFree());
        Item(n, u"PCT USED"_s, a.PctUsed(), b.PctUsed());
        Item(n, u"INI TRANS"_s, a.IniTrans(), b.IniTrans());
        Item(n, u"MAX TRANS"_s, a.MaxTrans(), b.MaxTrans());
        Item(n, u"INIT EXTENT"_s, a.InitExtent(), b.InitExtent());
        Item(n, u"NEXT EXTENT"_s, a.NextExtent(), b.NextExtent());
        Item(n, u"PCT INCREASE"_s, a.PctIncrease(), b.PctIncrease());
        Item(n, u"MIN EXTENT"_s, a.MinExtent(), b.MinExtent());
        Item(n, u"MAX EXTENT"_s, a.MaxExtent(), b.MaxExtent());
        Item(n, u"FREE LISTS"_s, a.FreeLists(), b.FreeLists());
        Item(n, u"FREE LIST GROUP"_s, a.FreeGroup(), b.FreeGroup());
        Item(n, u"BUFFER POOL"_s, BufferText(a.BufferPool()), BufferText(b.BufferPool()));
        // A partition key without partitions on either side has no effect, so a difference in it
        // is not reported.
        if (a.Partitions().Count() > 0 || b.Partitions().Count() > 0)
            Item(n, u"PARTITION KEY"_s, a.PartitionKey(), b.PartitionKey());
        Item(n, u"ON COMMIT"_s, a.OnCommit() == ocSession ? u"SESSION"_s : u"TRANSACTION"_s,
             b.OnCommit() == ocSession ? u"SESSION"_s : u"TRANSACTION"_s);
        Item(n, u"ファイルグループ"_s, a.FileGroup(), b.FileGroup());
        Item(n, u"パーティション名"_s, a.PartitionScheme(), b.PartitionScheme());
        Item(n, u"パーティション列名"_s, a.PartitionColumn(), b.PartitionColumn());
        Item(n, u"Fill Factor"_s, a.FillFactor(), b.FillFactor());
        Item(n, u"ページロックを許可"_s, BoolToText(a.AllowPageLocks()), BoolToText(b.AllowPageLocks()));
        Item(n, u"挿入時のエラーを無視する"_s, BoolToText(a.IgnoreDupKey()), BoolToText(b.IgnoreDupKey()));
        Parts(n, a.Partitions(), b.Partitions(), TkrDiffNode::nkPartition,
              [](const TkrPartition *p) { return p->PartitionName; },
              [this](TkrDiffNode *pn, const TkrPartition &p1, const TkrPartition &p2) {
                  Item(pn, u"HIGH VALUE"_s, p1.HighValue, p2.HighValue);
                  Item(pn, u"表領域"_s, p1.TableSpace, p2.TableSpace);
                  Item(pn, u"LOGGING"_s, BoolToText(p1.Logging), BoolToText(p2.Logging));
                  SpaceRows(pn, p1, p2);
                  Item(pn, u"BUFFER POOL"_s, BufferText(p1.BufferPool), BufferText(p2.BufferPool));
                  InMemoryInf(pn, p1.InMemoryInf, p2.InMemoryInf);
              });
        Parts(n, a.SubPartitions(), b.SubPartitions(), TkrDiffNode::nkSubPartition,
              [](const TkrSubPartition *p) { return p->SubPartitionName; },
              [this](TkrDiffNode *pn, const TkrSubPartition &p1, const TkrSubPartition &p2) {
                  Item(pn, u"HIGH VALUE"_s, p1.HighValue, p2.HighValue);
                  Item(pn, u"表領域"_s, p1.TableSpace, p2.TableSpace);
                  InMemoryInf(pn, p1.InMemoryInf, p2.InMemoryInf);
              });
        // Three outcomes: with rows the state is gathered from them; with no rows and the same
        // type the node goes; with only the type different the node stays though it has no
        // children, and starts as zpFile1 like a row.
        if (n->HasChildren())
            n->State = CollectState(n);
        else if (t1 == t2)
            T.Remove(n);
        else
            n->State = zpFile1;
    }

    void Entity(TkrDiffNode *folder, TkrEntityInstance *a, TkrEntityInstance *b)
    {
        TkrDiffNode *n = Open(folder, kImgEntity, a, b);
        if (!n)
            return;
        Rows(n, TableHeadRows<TkrEntityInstance>(), a, b);
        Rows(n, TableTailRows<TkrEntityInstance>(), a, b);
        Rows(n, EntityRows(), a, b);
        if (F[zkAttribute]) {
            TkrDiffNode *g = Node(n, u"属性"_s, TkrDiffNode::nkGroup, kImgAttribute, nullptr, nullptr, zpNone);
            const bool inMemory = a->InMemory().UsedCol() || b->InMemory().UsedCol();
            const TkrAttributeList &la = a->Attributes();
            const TkrAttributeList &lb = b->Attributes();
            // Places count only between lists of one length.
            const bool positions = la.Count() == lb.Count();
            // One map serves both lists, since its keys are pointers to different objects. Places
            // count from 1, and for lists of unequal length the map stays empty, so each lookup
            // gives 0 and no position row is made.
            QHash<const TkrAttribute *, int> place;
            for (qsizetype i = 0; positions && i < la.Count(); ++i) {
                place.insert(la[i], int(i) + 1);
                place.insert(lb[i], int(i) + 1);
            }
            PairUp(Items(la), Items(lb), FoldedName, [&](TkrAttribute *x, TkrAttribute *y) {
                // An attribute without a partner has no second place to compare with, so it gets 0
                // as well.
                Attribute(g, x, y, inMemory, x && y ? place.value(x) : 0, x && y ? place.value(y) : 0);
                return true;
            });
            Close(g);
        }
        if (F[zkConstraint]) {
            TkrDiffNode *g = Node(n, u"制約"_s, TkrDiffNode::nkGroup, kImgRule, nullptr, nullptr, zpNone);
            const TkrTabRuleList &ra = a->Rules();
            const TkrTabRuleList &rb = b->Rules();
            // For each folded name the index of its first rule, to find the partner in the other
            // list without a search per rule.
            QHash<QString, qsizetype> na, nb;
            for (qsizetype i = 0; i < ra.Count(); ++i)
                if (!na.contains(ZevFold(ra.GetName(i))))
                    na.insert(ZevFold(ra.GetName(i)), i);
            for (qsizetype i = 0; i < rb.Count(); ++i)
                if (!nb.contains(ZevFold(rb.GetName(i))))
                    nb.insert(ZevFold(rb.GetName(i)), i);
            // Check rules are plain rows and not objects of their own: one that file 2 lacks shows
            // an empty text on that side. The loop after this adds those that only file 2 has.
            for (qsizetype i = 0; i < ra.Count(); ++i) {
                const qsizetype k = nb.value(ZevFold(ra.GetName(i)), -1);
                Item(g, ra.GetName(i), TrimBlank(ra.GetValue(i)), k >= 0 ? TrimBlank(rb.GetValue(k)) : QString());
            }
            for (qsizetype i = 0; i < rb.Count(); ++i)
                if (!na.contains(ZevFold(rb.GetName(i))))
                    Item(g, rb.GetName(i), QString(), TrimBlank(rb.GetValue(i)));
            Close(g);
            TkrDiffNode *im = Node(n, u"IM列ストア（表単位）"_s, TkrDiffNode::nkGroup, -1, nullptr, nullptr, zpNone);
            Rows(im, TableInMemoryRows(), &a->InMemory(), &b->InMemory());
            Close(im);
        }
        Storage(n, a->Storage(), b->Storage(), a, b);
        if (F[zkIndex]) {
            TkrDiffNode *g = Node(n, u"インデックス"_s, TkrDiffNode::nkGroup, kImgIndex, nullptr, nullptr, zpNone);
            // Primary keys are compared with each other whatever they are called, and the loops
            // below leave them out so that they are not listed twice.
            Index(g, a->PrimaryKey(), b->PrimaryKey());
            const auto names1 = FirstBy(a->Indexes(), FoldedName);
            const auto names2 = FirstBy(b->Indexes(), FoldedName);
            for (TkrIndex *x : a->Indexes()) {
                if (x->IndexType() == itPrimary)
                    continue;
                TkrIndex *twin = names2.value(ZevFold(x->Name()));
                // An index that has the name of file 2's primary key counts as having no partner,
                // since that key has been compared already. The second loop tests the same from
                // the other side, so such an index appears once as missing in each file and none
                // is lost.
                Index(g, x, twin && twin->IndexType() != itPrimary ? twin : nullptr);
            }
            for (TkrIndex *x : b->Indexes()) {
                if (x->IndexType() == itPrimary)
                    continue;
                const TkrIndex *twin = names1.value(ZevFold(x->Name()));
                if (!twin || twin->IndexType() == itPrimary)
                    Index(g, nullptr, x);
            }
            Close(g);
        }
        if (F[zkTrigger]) {
            TkrDiffNode *g = Node(n, kTriggers, TkrDiffNode::nkGroup, kImgTrigger, nullptr, nullptr, zpNone);
            PairUp(Items(a->Triggers()), Items(b->Triggers()), FoldedName, [&](TkrTrigger *x, TkrTrigger *y) {
                Trigger(g, x, y);
                return true;
            });
            Close(g);
        }
        Close(n);
    }

    // ---- views and relationships

    void View(TkrDiffNode *folder, TkrViewInstance *a, TkrViewInstance *b)
    {
        TkrDiffNode *n = Open(folder, kImgView, a, b);
        if (!n)
            return;
        Rows(n, TableHeadRows<TkrViewInstance>(), a, b);
        // When the DDL differs the columns are not compared: they follow from the DDL, and the
        // merge copies them together with it.
        const bool ddl = Item(n, u"DDL"_s, DefText(a->DDL()), DefText(b->DDL())) != nullptr;
        Rows(n, TableTailRows<TkrViewInstance>(), a, b);
        if (!ddl) {
            // Positions either list lacks compare with empty texts, so lists
            // of unequal length neither fail nor hide a column.
            TkrDiffNode *g = Node(n, u"属性"_s, TkrDiffNode::nkGroup, kImgAttribute, nullptr, nullptr, zpNone);
            const TkrViewColumnList &ca = a->Columns();
            const TkrViewColumnList &cb = b->Columns();
            const qsizetype count = std::max(ca.Count(), cb.Count());
            for (qsizetype i = 0; i < count; ++i) {
                const bool in1 = i < ca.Count(), in2 = i < cb.Count();
                // The node holds the two views, not the columns, and carries the attribute icon.
                // Only its position, which is 0 or more, tells TMerger::Node and SetPriority that
                // this is a view's column and not an entity's attribute.
                TkrDiffNode *c = Node(g, in1 ? ca.GetValue(i) : cb.GetValue(i), TkrDiffNode::nkObject, kImgAttribute,
                                      a, b, zpNone);
                c->Position = i;
                Item(c, u"論理名"_s, in1 ? ca.GetName(i) : QString(), in2 ? cb.GetName(i) : QString());
                Item(c, u"定義"_s, in1 ? ca.GetDefinition(i) : QString(), in2 ? cb.GetDefinition(i) : QString());
                // Within a pair of columns the expression comes from the same DDL text, so it is
                // listed only where one of the lists has no column at this position.
                if (in1 != in2)
                    Item(c, u"式"_s, in1 ? ca.GetValue(i) : QString(), in2 ? cb.GetValue(i) : QString());
                Close(c);
            }
            Close(g);
        }
        Close(n);
    }

    void Relation(TkrDiffNode *folder, TkrRelationInstance *a, TkrRelationInstance *b)
    {
        const TkrRelationInstance *o = a ? a : b;
        TkrDiffNode *n = Open(folder, kImgRelation, a, b, RelationKey(o), o->PhysicalName());
        if (!n)
            return;
        Rows(n, RelationRows(), a, b);
        Close(n);
    }

    // Two lists paired by key, the first object of a key winning as a search
    // from the start finds it: each object of list 1 with its twin or null,
    // then each of list 2 whose key list 1 lacks. Stops when each answers
    // false.
    template <class T, class KeyOf, class Each>
    static bool PairUp(const QList<T *> &l1, const QList<T *> &l2, KeyOf key, Each each)
    {
        // Both maps are filled before the first call of each. If list 1 has a name twice, each of
        // the two gets the same first partner in list 2; a name counts as missing only when the
        // other list has it nowhere.
        QHash<QString, T *> by1, by2;
        for (T *o : l1)
            PutFirst(by1, key(o), o);
        for (T *o : l2)
            PutFirst(by2, key(o), o);
        for (T *o : l1)
            if (!each(o, by2.value(key(o))))
                return false;
        for (T *o : l2)
            if (!by1.contains(key(o)) && !each(nullptr, o))
                return false;
        return true;
    }

    template <class T> static QList<T *> Items(const TkrTypedList<T> &l)
    {
        // Copied into a plain list so that whole model lists and the separated procedures and
        // functions can go through the same Pairs.
        QList<T *> out;
        out.reserve(l.Count());
        for (T *o : l)
            out.append(o);
        return out;
    }

    // ---- pages

    template <class Fig> void BoxFigures(TkrDiffNode *group, const QList<Fig *> &l1, const QList<Fig *> &l2,
                                          bool main, int image)
    {
        PairUp(
            l1, l2, [](const Fig *f) { return ZevFold(f->Name()); },
            [&](Fig *f, Fig *twin) {
                // The main page reports only boxes that were moved. A box missing there goes with
                // an object missing from the model, and that is reported in the folder of its
                // kind.
                if (f && twin) {
                    // Model units: the zoom a page was saved at moves nothing.
                    TkrDiffNode *n = Node(group, f->Name(), TkrDiffNode::nkFigure, image, f->Instance(),
                                          twin->Instance(), zpNone);
                    Item(n, kPosition, RectText(f->OrgRect()), RectText(twin->OrgRect()));
                    Close(n);
                } else if (!main) {
                    const Fig *o = f ? f : twin;
                    OneSided(group, TkrDiffNode::nkFigure, image, o->Name(), f ? f->Instance() : nullptr,
                             twin ? twin->Instance() : nullptr, o->Name());
                }
                return true;
            });
    }

    static QList<TkrRelation *> RelationFigures(const TkrModelView *p)
    {
        // Other line objects, and lines without a relationship behind them, are left out here, so
        // the callers can use Instance() without a test.
        QList<TkrRelation *> out;
        for (TkrLineObject *l : p->LItems())
            if (auto *r = dynamic_cast<TkrRelation *>(l); r && r->Instance())
                out.append(r);
        return out;
    }

    void Page(TkrDiffNode *folder, TkrModel *d1, qsizetype i1, TkrModel *d2, qsizetype i2)
    {
        // An index of -1 stands for a file that lacks the page; at least one of the two has to be
        // valid.
        TkrModelView *p1 = i1 >= 0 ? d1->ModelView(i1) : nullptr;
        TkrModelView *p2 = i2 >= 0 ? d2->ModelView(i2) : nullptr;
        if (!p1 || !p2) {
            TkrModelView *p = p1 ? p1 : p2;
            TkrDiffNode *n = nullptr;
            if (p1 && !Master())
                n = Node(folder, p->Caption(), TkrDiffNode::nkPage, kImgPage, nullptr, nullptr, zpFile1, p->Caption(),
                         kNotExists);
            else if (p2)
                n = Node(folder, p->Caption(), TkrDiffNode::nkPage, kImgPage, nullptr, nullptr, zpFile2, kNotExists,
                         p->Caption());
            if (n) {
                // Page nodes hold no object, so these two indexes are all the merge has to find
                // the pages by.
                n->Position = i1;
                n->Position2 = i2;
            }
            return;
        }
        TkrDiffNode *n = Node(folder, p1->Caption(), TkrDiffNode::nkPage, kImgPage, nullptr, nullptr, zpNone);
        n->Position = i1;
        n->Position2 = i2;
        Item(n, u"名前"_s, p1->Caption(), p2->Caption());
        const bool main = p1->IsMainModel();
        TkrDiffNode *g = Node(n, u"エンティティ"_s, TkrDiffNode::nkGroup, kImgEntity, nullptr, nullptr, zpNone);
        BoxFigures<TkrEntity>(g, p1->Entities().Items(), p2->Entities().Items(), main, kImgEntity);
        Close(g);
        g = Node(n, u"ビュー"_s, TkrDiffNode::nkGroup, kImgView, nullptr, nullptr, zpNone);
        BoxFigures<TkrView>(g, p1->Views().Items(), p2->Views().Items(), main, kImgView);
        Close(g);
        g = Node(n, u"リレーションシップ"_s, TkrDiffNode::nkGroup, kImgRelation, nullptr, nullptr, zpNone);
        const QList<TkrRelation *> r1 = RelationFigures(p1), r2 = RelationFigures(p2);
        // Lines between the same two tables cannot be told apart by name, so they are counted: two
        // lines A=B in file 1 against one in file 2 use up that one, and the second is reported.
        // What remains in the counter afterwards is what file 2 has more of.
        QHash<QString, int> left2;
        for (TkrRelation *r : r2)
            ++left2[FigureRelationKey(r->Instance())];
        for (TkrRelation *r : r1) {
            const QString key = FigureRelationKey(r->Instance());
            if (left2.value(key) > 0) {
                --left2[key];
            } else if (!main) {
                OneSided(g, TkrDiffNode::nkFigure, kImgRelation, key, r->Instance(), nullptr, key);
            }
        }
        if (!main)
            for (TkrRelation *r : r2) {
                const QString key = FigureRelationKey(r->Instance());
                if (left2.value(key) > 0) {
                    --left2[key];
                    OneSided(g, TkrDiffNode::nkFigure, kImgRelation, key, nullptr, r->Instance(), key);
                }
            }
        Close(g);
        Close(n);
    }

    // ---- the driver

    template <class T, class KeyOf, class Cmp>
    bool Pairs(TkrZevKind kind, const QList<T *> &l1, const QList<T *> &l2, KeyOf key, Cmp cmp)
    {
        // A kind the filter leaves out is no reason to stop, hence true.
        if (!F[kind])
            return true;
        TkrDiffNode *folder = Folder(kind);
        // When stopped, the folder stays open and unfinished. That does no harm, because BuildTree
        // then clears the whole tree.
        if (!PairUp(l1, l2, key, [&](T *a, T *b) {
                cmp(folder, a, b);
                return Step(folder->Text);
            }))
            return false;
        Close(folder);
        return true;
    }

    bool Build()
    {
        TkrModelBatch hold1(M1), hold2(M2);
        // An upper limit for the progress: the objects of both files are counted, while a pair
        // takes one step and a kind left out by the filter takes none.
        Total = M1->Defaults().Count() + M2->Defaults().Count() + M1->Rules().Count() + M2->Rules().Count() +
                M1->CodeDefines().Count() + M2->CodeDefines().Count() + M1->DBMappings().Count() +
                M2->DBMappings().Count() + M1->Sources().Count() + M2->Sources().Count() +
                M1->DomainGroups().Count() + M2->DomainGroups().Count() + M1->Domains().Count() +
                M2->Domains().Count() + M1->Entities().Count() + M2->Entities().Count() + M1->Views().Count() +
                M2->Views().Count() + M1->Relations().Count() + M2->Relations().Count() +
                Z.FModel1->ModelViewCount() + Z.FModel2->ModelViewCount();
        Done = 0;
        const auto name = FoldedName;
        if (!Pairs(zkDefault, Items(M1->Defaults()), Items(M2->Defaults()), name,
                   [this](TkrDiffNode *f, TkrDefault *a, TkrDefault *b) { Valued(f, a, b, kImgDefault); }))
            return false;
        if (!Pairs(zkConstraint, Items(M1->Rules()), Items(M2->Rules()), name,
                   [this](TkrDiffNode *f, TkrRule *a, TkrRule *b) { Valued(f, a, b, kImgRule); }))
            return false;
        if (!Pairs(zkCodeDefinition, Items(M1->CodeDefines()), Items(M2->CodeDefines()), name,
                   [this](TkrDiffNode *f, TkrCodeDefine *a, TkrCodeDefine *b) { Codes(f, a, b); }))
            return false;
        // Mappings mean something only when both files are multi-database files for SQL Server;
        // otherwise the kind is passed over, whatever the filter says.
        if (M1->DBOption.DBType == dtSQLServer && M2->DBOption.DBType == dtSQLServer && M1->DBOption.DBMulti &&
            M2->DBOption.DBMulti)
            if (!Pairs(zkDBMapping, Items(M1->DBMappings()), Items(M2->DBMappings()), name,
                       [this](TkrDiffNode *f, TkrDBMapping *a, TkrDBMapping *b) { Mappings(f, a, b); }))
                return false;
        // A model keeps procedures and functions in one list. They are separated before pairing,
        // so a procedure never pairs with a function of the same name.
        QList<TkrSource *> procs1, procs2, funcs1, funcs2;
        for (TkrSource *s : M1->Sources())
            (s->SType() == stFunc ? funcs1 : procs1).append(s);
        for (TkrSource *s : M2->Sources())
            (s->SType() == stFunc ? funcs2 : procs2).append(s);
        if (!Pairs(zkProcedure, procs1, procs2, SourceKey,
                   [this](TkrDiffNode *f, TkrSource *a, TkrSource *b) { Sources(f, a, b, false); }))
            return false;
        const bool byOID = M1->DBOption.DBType == dtPostgreSQL && M2->DBOption.DBType == dtPostgreSQL;
        // An OID tells overloads of one name apart, which schema and name cannot. Where it is 0,
        // schema and name are used instead. The two sorts of key never meet, since SourceKey
        // always contains the 0x1f separator.
        auto funcKey = [byOID](const TkrSource *s) {
            return byOID && s->OID() != 0 ? u"#"_s + QString::number(s->OID()) : SourceKey(s);
        };
        if (!Pairs(zkFunction, funcs1, funcs2, funcKey,
                   [this](TkrDiffNode *f, TkrSource *a, TkrSource *b) { Sources(f, a, b, true); }))
            return false;
        if (!Pairs(zkDomainGroup, Items(M1->DomainGroups()), Items(M2->DomainGroups()), name,
                   [this](TkrDiffNode *f, TkrDomainGroup *a, TkrDomainGroup *b) { Groups(f, a, b); }))
            return false;
        if (!Pairs(zkDomain, Items(M1->Domains()), Items(M2->Domains()), name,
                   [this](TkrDiffNode *f, TkrDomain *a, TkrDomain *b) { Domains(f, a, b); }))
            return false;
        if (!Pairs(zkEntity, Items(M1->Entities()), Items(M2->Entities()), name,
                   [this](TkrDiffNode *f, TkrEntityInstance *a, TkrEntityInstance *b) { Entity(f, a, b); }))
            return false;
        if (!Pairs(zkView, Items(M1->Views()), Items(M2->Views()), name,
                   [this](TkrDiffNode *f, TkrViewInstance *a, TkrViewInstance *b) { View(f, a, b); }))
            return false;
        if (F[zkRelationship]) {
            // Several relationships between the same two tables pair in order.
            TkrDiffNode *folder = Folder(zkRelationship);
            // A queue per key: with two relationships T1=T2 in file 1 and one in file 2, the first
            // pair up and the second is left alone. TMerger::Relation1 repeats this pairing by
            // counting, so the two have to change together.
            QHash<QString, std::deque<TkrRelationInstance *>> left;
            for (TkrRelationInstance *r : M2->Relations())
                left[RelationKey(r)].push_back(r);
            for (TkrRelationInstance *r : M1->Relations()) {
                auto it = left.find(RelationKey(r));
                TkrRelationInstance *twin = nullptr;
                if (it != left.end() && !it->empty()) {
                    twin = it->front();
                    it->pop_front();
                }
                Relation(folder, r, twin);
                if (!Step(folder->Text))
                    return false;
            }
            // What the first loop did not use still stands in the queues in the order of M2. Going
            // through M2 in that same order, an object is left over exactly when it is at the
            // front of its queue.
            for (TkrRelationInstance *r : M2->Relations()) {
                auto it = left.find(RelationKey(r));
                if (it != left.end() && !it->empty() && it->front() == r) {
                    it->pop_front();
                    Relation(folder, nullptr, r);
                    if (!Step(folder->Text))
                        return false;
                }
            }
            Close(folder);
        }
        if (F[zkSubModel]) {
            TkrModel *d1 = Z.FModel1.get(), *d2 = Z.FModel2.get();
            TkrDiffNode *folder = Folder(zkSubModel);
            // The first page of each file is its main page, and the two are compared whatever
            // their captions. The loops for the other pages therefore start at 1.
            if (d1->ModelViewCount() > 0 && d2->ModelViewCount() > 0)
                Page(folder, d1, 0, d2, 0);
            QHash<QString, qsizetype> by1, by2;
            for (qsizetype i = 1; i < d1->ModelViewCount(); ++i)
                by1.insert(ZevFold(d1->ModelView(i)->Caption()), i);
            // Filled from the end, because insert replaces: of two pages with one caption the
            // first is written last and stays.
            for (qsizetype i = d2->ModelViewCount() - 1; i >= 1; --i)
                by2.insert(ZevFold(d2->ModelView(i)->Caption()), i);
            for (qsizetype i = d1->ModelViewCount() - 1; i >= 1; --i)
                by1.insert(ZevFold(d1->ModelView(i)->Caption()), i);
            for (qsizetype i = 1; i < d1->ModelViewCount(); ++i) {
                // A page without a partner gets -1, which Page reads as missing in file 2.
                Page(folder, d1, i, d2, by2.value(ZevFold(d1->ModelView(i)->Caption()), -1));
                if (!Step(folder->Text))
                    return false;
            }
            for (qsizetype i = 1; i < d2->ModelViewCount(); ++i)
                if (!by1.contains(ZevFold(d2->ModelView(i)->Caption()))) {
                    Page(folder, d1, -1, d2, i);
                    if (!Step(folder->Text))
                        return false;
                }
            Close(folder);
        }
        return true;
    }
};

// ---------------------------------------------------------------- loading

TkrZevCompare::TkrZevCompare(int mergeType)
    : FMergeType(mergeType)
    , FTree(ddNone)
{
}

TkrZevCompare::~TkrZevCompare()
{
    // The nodes refer to objects of the models, so they go first. The lock must be back with its
    // owner before FModel1, which holds it, is destroyed with the members.
    FTree.Clear();
    ReturnLock();
}

void TkrZevCompare::ReturnLock()
{
    // The second swap undoes the one made in Load. FOwner is null when nothing was lent and after
    // the lock has gone back, so calling this more than once does nothing further.
    if (FOwner && FModel1)
        FModel1->SwapFile(*FOwner);
    FOwner = nullptr;
}

namespace {

// Whether another holder has the file: it is refused rather than opened
// read-only, since a merge would write over what that holder keeps.
bool HeldElsewhere(const QString &path)
{
    // Only Busy counts as held by somebody else. With any other result the load goes ahead and
    // meets whatever error there is itself.
    TkrFileLock probe;
    return probe.lock(path) == TkrFileLock::Result::Busy;
}

} // namespace

// False means that the user stopped; a file that cannot be used is an exception. In both cases no
// model is left behind and a lent lock is back with its owner, so the object can be used for
// another Load.
bool TkrZevCompare::Load(const QString &file1, const QString &file2, TkrModel *owner, const TkrZevProgress &progress)
{
    FTree.Clear();
    ReturnLock();
    FModel1.reset();
    FModel2.reset();
    if (!QFileInfo::exists(file1) || !QFileInfo::exists(file2))
        throw EkrError(kZevNoFile);
    // Canonical paths see through links and different spellings, so one file cannot be loaded as
    // both sides. They are empty for files that do not exist, which is why existence was tested
    // first.
    if (file1 == file2 || QFileInfo(file1).canonicalFilePath() == QFileInfo(file2).canonicalFilePath())
        throw EkrError(kZevSameFile);
    // The window that shows file 1 holds its lock itself. Asking for the lock again would find it
    // busy, so the test below is left out for this file and the window's lock is borrowed instead.
    const bool lent = owner && owner->FileLock().isLocked() &&
                      QFileInfo(owner->FileLock().path()).canonicalFilePath() ==
                          QFileInfo(file1).canonicalFilePath();
    if ((!lent && HeldElsewhere(file1)) || HeldElsewhere(file2))
        throw EkrError(kZevNoFile);
    // The way out for a stop, an error and a mismatch alike. The order is that of the destructor:
    // the nodes, then the lock, then the models that both depend on.
    auto fail = [this] {
        FTree.Clear();
        ReturnLock();
        FModel1.reset();
        FModel2.reset();
    };
    try {
        FModel1 = std::make_unique<TkrModel>();
        if (lent) {
            // The window's lock moves over whole; it comes back in
            // ReturnLock, whatever happens in between.
            owner->SwapFile(*FModel1);
            FOwner = owner;
        }
        if (progress.Progress)
            progress.Progress(file1, 0, 2);
        FModel1->LoadFromFile(file1);
        if (progress.Stopped && progress.Stopped()) {
            fail();
            return false;
        }
        FModel2 = std::make_unique<TkrModel>();
        if (progress.Progress)
            progress.Progress(file2, 1, 2);
        FModel2->LoadFromFile(file2);
        if (progress.Stopped && progress.Stopped()) {
            fail();
            return false;
        }
    } catch (...) {
        fail();
        throw;
    }
    // Can be known only after both files have been read, so CheckZevSetup does not test it.
    if (FModel1->Instance()->DBOption.DBMulti != FModel2->Instance()->DBOption.DBMulti) {
        fail();
        throw EkrError(kZevMixedDB);
    }
    // Set only after everything succeeded: in a master merge MergeAndSave writes to FFile1, which
    // must be the file that was really loaded.
    FFile1 = file1;
    FFile2 = file2;
    return true;
}

bool TkrZevCompare::BuildTree(const TkrZevFilter &filter, const TkrZevProgress &progress)
{
    FTree.Clear();
    if (!FModel1 || !FModel2)
        return false;
    Impl b(*this);
    b.M1 = FModel1->Instance();
    b.M2 = FModel2->Instance();
    b.F = filter;
    b.P = progress;
    // A tree cut short would read as complete: nothing of it stays.
    if (!b.Build() || b.Stop) {
        FTree.Clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- priorities

namespace {

// Folds the states of a whole subtree into r, and has nothing to do with the folding of names
// above but the name. Equal states stay, different ones become mixed, mixed never changes back,
// and zpNone has no say. r must not start as zpNone, because even a single zpFile1 would then come
// out mixed.
void ZevFold(const TkrDiffNode *n, int &r)
{
    switch (n->State) {
    case zpFile1:
        r = r == zpFile1 ? zpFile1 : zpMixed;
        break;
    case zpFile2:
        r = r == zpFile2 ? zpFile2 : zpMixed;
        break;
    case zpMixed:
        r = zpMixed;
        break;
    default:
        break;
    }
    for (const auto &c : n->Children)
        ZevFold(c.get(), r);
}

// A choice made at a node holds for everything under it; without this, children would contradict
// their parent and the next CollectState would undo the choice.
void SetAll(TkrDiffNode *n, int code)
{
    n->State = code;
    for (const auto &c : n->Children)
        SetAll(c.get(), code);
}

} // namespace

int TkrZevCompare::CollectState(const TkrDiffNode *node)
{
    // A node without children has nothing that could ask for file 2, so it counts as file 1's.
    if (!node->HasChildren())
        return zpFile1;
    // Starting from the first child's state is what lets children that agree keep that state:
    // zpFile2 and zpFile2 give zpFile2, while zpFile1 and zpFile2 give zpMixed.
    int r = node->Child(0)->State;
    for (const auto &c : node->Children)
        ZevFold(c.get(), r);
    return r;
}

// Sets a choice where it makes sense as a whole, which can be higher up than the node that was
// clicked: the starting node is raised, its subtree is set, and then the ancestors are worked out
// again.
void TkrZevCompare::SetPriority(TkrDiffNode *node, int code)
{
    const TkrDiffNode *root = FTree.Root();
    if (!node || node == root)
        return;
    TkrDiffNode *n = node;
    // The columns of a view carry the same icon but have a position of 0 or more, and they are
    // left out here.
    const bool attribute = n->Kind == TkrDiffNode::nkObject && n->Image == kImgAttribute && n->Position < 0;
    // Places depend on each other: moving one column to file 2's place while the others stay would
    // give an order that neither file has. The choice therefore goes two levels up, to the group
    // that holds all of them.
    if (n->Text == kPosition && n->Kind == TkrDiffNode::nkProperty && n->Parent && n->Parent->Parent &&
        n->Parent->Parent != root) {
        n = n->Parent->Parent;
    } else if (attribute) {
        // An attribute that shows a position row takes its whole group along for the same reason.
        for (const auto &c : n->Children)
            if (c->Text == kPosition && c->Kind == TkrDiffNode::nkProperty) {
                n = n->Parent;
                break;
            }
    }
    // Nodes that cannot be chosen alone pass the choice to their parent: a single row, a storage,
    // a partition, a trigger and the trigger group. A row under an entity's storage climbs from
    // the row to the storage and on to the entity, where it stops.
    auto climbs = [](const TkrDiffNode *x) {
        return (!x->HasChildren() && x->Kind == TkrDiffNode::nkProperty) || x->Kind == TkrDiffNode::nkStorage ||
               x->Kind == TkrDiffNode::nkPartition ||
               (x->Kind == TkrDiffNode::nkObject && x->Image == kImgTrigger) ||
               (x->Kind == TkrDiffNode::nkGroup && x->Text == kTriggers);
    };
    while (n->Parent && n->Parent != root && climbs(n))
        n = n->Parent;
    SetAll(n, code);
    // From the bottom up, because each ancestor is worked out from children that have to be right
    // already. The root has no state.
    for (TkrDiffNode *a = n->Parent; a && a != root; a = a->Parent)
        a->State = CollectState(a);
}

// ---------------------------------------------------------------- the merge

namespace {

// Carries the choices of a finished tree into model 1, for one Run. The methods for each kind get
// the node with model 1's object, null when it is to be made, and file 2's object. Nothing of file
// 2 is ever linked into model 1: references are looked up again by name, and whatever cannot be
// found is logged.
class TMerger
{
public:
    TMerger(TkrZevCompare &z, TkrModel &d1, TkrModel &d2, TkrZevMergeResult &result)
        : Z(z)
        , D1(d1)
        , D2(d2)
        , M1(*d1.Instance())
        , M2(*d2.Instance())
        , R(result)
    {
    }

    void Run(const TkrZevProgress &progress);

private:
    TkrZevCompare &Z;
    TkrModel &D1, &D2;
    TkrModelInstance &M1, &M2;
    TkrZevMergeResult &R;
    // Deletions wait for the end of the walk: no row then reaches an object
    // freed with another.
    QList<TkrObjectRef<TkrModelObject>> FDelete;
    QList<QPair<qsizetype, TkrObjectRef<TkrModelObject>>> FDeleteFigures; // page, object shown
    QList<qsizetype> FDeletePages;
    QHash<qsizetype, TkrModelView *> FNewPages; // file 2's page index -> created page
    // Relation1 asks here first, because the index over model 1 may have been built before these
    // relationships were made and does not contain them.
    QHash<const TkrModelObject *, TkrRelationInstance *> FCreatedRelations; // file 2's -> model 1's
    // The members of a subtype arrive as separate relationships; this map brings the later ones
    // into the group that the first one found or made.
    QHash<const TkrSubTypeInstance *, TkrObjectRef<TkrModelObject>> FSubTypes; // file 2's -> model 1's
    // Tables and views whose contents the merge changed: their boxes are
    // sized again at the end, as after a register.
    QList<TkrObjectRef<TkrModelObject>> FResize;
    // Keeps an object from being listed once for every change to it: an entity with ten changed
    // columns is sized once.
    QSet<qint64> FResizeIDs;

    void Resize(TkrModelObject *o)
    {
        if (o && !FResizeIDs.contains(o->ID())) {
            FResizeIDs.insert(o->ID());
            FResize.append(o);
        }
    }
    // A relationship carries key columns into its child.
    void ResizeChild(const TkrRelationInstance *r) { Resize(r->ChildEntity()); }

    void PassOver(const TkrDiffNode *n, const QString &why)
    {
        // The path shows where in the tree the change was, without the root, for example "エンティティ >
        // T1 > 属性 > C1: " and the reason. Nothing is thrown: the merge goes on with the next
        // change.
        QStringList path;
        for (const TkrDiffNode *p = n; p && p->Parent; p = p->Parent)
            path.prepend(p->Text);
        R.Log.append(path.join(u" > "_s) + u": "_s + why);
    }

    // The rows of a node set to file 2, by label; an object made from file
    // 2 takes every label.
    class TRows
    {
    public:
        TRows(const TkrDiffNode *n, bool all)
            : FNode(n)
            , FAll(all)
        {
            // Only direct children count, and only those wholly set to file 2; a mixed group is
            // not taken as a row, and its members are visited on their own later in the walk.
            for (const auto &c : n->Children)
                if (c->State == zpFile2)
                    PutFirst(FRows, c->Text, static_cast<const TkrDiffNode *>(c.get()));
        }
        // For a new object each label is answered with true, but Row still gives null where the
        // tree has no such row. Code that needs the row's own text has to test for that.
        bool operator()(const QString &label) const { return FAll || FRows.contains(label); }
        bool IsEmpty() const { return !FAll && FRows.isEmpty(); }
        // The row of a label set to file 2, or null.
        const TkrDiffNode *Row(const QString &label) const { return FRows.value(label); }
        // What a log line of a label names: its row, else the node.
        const TkrDiffNode *At(const QString &label) const { return FRows.value(label, FNode); }

    private:
        const TkrDiffNode *FNode;
        bool FAll;
        QHash<QString, const TkrDiffNode *> FRows;
    };

    // Model 1's object takes file 2's value of each row asks names.
    template <class T, class Asks>
    static void TakeRows(const Asks &asks, const TZevRows<T> &rows, T *to, const T *from)
    {
        for (const TZevRow<T> &r : rows)
            if (r.Take && asks(r.Label))
                r.Take(to, from);
    }
    static bool AllRows(const QString &) { return true; }

    // What a node of an object asks: with model 1's object alone and set to
    // file 2 the object goes (at the end of the walk); with file 2's alone
    // and set to file 2 it is made; with both the rows set to file 2 apply.
    enum TStep { sNothing, sMake, sRows };
    // More than a question: for an object that only model 1 has, it also notes the deletion, so it
    // must be called once per node. With file 2's object alone and not chosen, nothing happens.
    TStep StepOf(const TkrDiffNode *n, TkrModelObject *a, TkrModelObject *b)
    {
        if (a && !b) {
            if (n->State == zpFile2)
                Delete(a);
            return sNothing;
        }
        if (!b || (!a && n->State != zpFile2))
            return sNothing;
        return a ? sRows : sMake;
    }

    // Each kind's names are indexed on first lookup: the walk has made and
    // changed that kind's objects by then (kinds come in tree order).
    template <class T> struct ByName
    {
        QHash<QString, T *> map;
        // A flag and not a test for an empty map, or a kind without any object would be gone
        // through again at every lookup.
        bool made = false;
        T *Find(const TkrTypedList<T> &list, const T *other)
        {
            if (!other || other->Name().isEmpty())
                return nullptr;
            if (!made) {
                made = true;
                for (T *o : list)
                    PutFirst(map, FoldAZ(o->Name()), o);
            }
            return map.value(FoldAZ(other->Name()));
        }
    };
    ByName<TkrDefault> FDefaults;
    ByName<TkrRule> FRules;
    ByName<TkrCodeDefine> FCodes;
    ByName<TkrDomain> FDomains;
    ByName<TkrDomainGroup> FGroups;

    TkrDefault *Default1(const TkrDefault *d) { return FDefaults.Find(M1.Defaults(), d); }
    TkrRule *Rule1(const TkrRule *r) { return FRules.Find(M1.Rules(), r); }
    TkrCodeDefine *Code1(const TkrCodeDefine *c) { return FCodes.Find(M1.CodeDefines(), c); }
    TkrDomain *Domain1(const TkrDomain *d) { return FDomains.Find(M1.Domains(), d); }
    TkrDomainGroup *Group1(const TkrDomainGroup *g) { return FGroups.Find(M1.DomainGroups(), g); }
    qint64 Mapping1(qint64 id2) const
    {
        // From file 2's ID to a name and from there to model 1's ID, since the same number can
        // mean different mappings in two files. 0 stands for no mapping as well as for one not
        // found; ApplyMapping tells the two apart.
        const TkrDBMapping *m2 = id2 ? M2.DBMappings().FindID(id2) : nullptr;
        const TkrDBMapping *m1 = m2 ? M1.DBMappings().FindLName(m2->Name(), false) : nullptr;
        return m1 ? m1->ID() : 0;
    }
    // Lookups over model 1 made on first use, after the entities of this
    // merge exist: no list is searched once per object.
    QHash<QString, TkrEntityInstance *> FEntitiesByPName, FEntitiesByName;
    QHash<QString, TkrViewInstance *> FViewsByName;
    QHash<QString, QList<TkrRelationInstance *>> FRelationsByKey;
    QHash<const TkrRelationInstance *, int> FOrdinal2;
    bool FIndexed = false;

    void Index()
    {
        // Must not run before the entities and views of this merge exist, or relationships and
        // pages would not find the new ones. The tree's order sees to that: only relationships and
        // pages call it, and they come last.
        if (FIndexed)
            return;
        FIndexed = true;
        for (TkrEntityInstance *e : M1.Entities()) {
            PutFirst(FEntitiesByPName, QString(FoldAZ(e->Schema()) + QChar(0x1f) + FoldAZ(e->PhysicalName())), e);
            PutFirst(FEntitiesByName, FoldAZ(e->Name()), e);
        }
        for (TkrViewInstance *v : M1.Views())
            PutFirst(FViewsByName, FoldAZ(v->Name()), v);
        for (TkrRelationInstance *r : M1.Relations())
            FRelationsByKey[RelationKey(r)].append(r);
        QHash<QString, int> seen;
        // The running number of each relationship among those with the same key: the first T1=T2
        // of file 2 gets 0, the second 1. Relation1 takes the same number from model 1's list.
        for (TkrRelationInstance *r : M2.Relations())
            FOrdinal2.insert(r, seen[RelationKey(r)]++);
    }
    // The first of a name, as a search from the start would find it.
    TkrEntityInstance *Entity1ByPName(const TkrEntityInstance *e2)
    {
        // Schema and physical name together, in the same form as the key written in Index; the
        // ends of a new relationship are found this way, while boxes on pages are found by Name.
        if (!e2)
            return nullptr;
        Index();
        return FEntitiesByPName.value(FoldAZ(e2->Schema()) + QChar(0x1f) + FoldAZ(e2->PhysicalName()));
    }
    TkrEntityInstance *Entity1ByName(const QString &name)
    {
        Index();
        return FEntitiesByName.value(FoldAZ(name));
    }
    TkrViewInstance *View1ByName(const QString &name)
    {
        Index();
        return FViewsByName.value(FoldAZ(name));
    }

    // A reference named by file 2 that model 1 lacks is a row passed over,
    // never a link to an object of file 2.
    template <class T2, class T1> bool Resolved(const TkrDiffNode *n, const T2 *want, const T1 *found,
                                                 const QString &what)
    {
        // Nothing wanted is no failure. The callers go on in either case and set what was found,
        // which may be null, so a missing object ends as an empty link with a log line.
        if (want && !found) {
            PassOver(n, u"%1「%2」がファイル1にありません"_s.arg(what, want->Name()));
            return false;
        }
        return true;
    }

    // A literal that differs from its shared value unlinks it, and a domain
    // takes a link only with its ID: the link goes last, the literal only
    // without one.
    template <class A, class B> void ApplyDefault(const TkrDiffNode *n, A *to, const B *from)
    {
        TkrDefault *d = Default1(from->Default());
        Resolved(n, from->Default(), d, u"デフォルト"_s);
        // Covers two cases: file 2 uses a plain literal, or its shared default is missing in model
        // 1. Either way the old link goes first and the literal follows, because setting it the
        // other way round could leave the old shared value in place.
        if (!d) {
            to->SetDefault(static_cast<TkrDefault *>(nullptr));
            to->SetDefaultValue(from->DefaultValue());
            return;
        }
        // Tested at compile time: a type without SetDefaultID simply has no such line, so a single
        // template serves domain groups, domains and attributes.
        if constexpr (requires { to->SetDefaultID(qint64()); })
            to->SetDefaultID(d->ID());
        to->SetDefault(d);
    }
    template <class A, class B> void ApplyRule(const TkrDiffNode *n, A *to, const B *from)
    {
        // Follows the same steps as the default above, with the rule and its literal.
        TkrRule *r = Rule1(from->Rule());
        Resolved(n, from->Rule(), r, u"制約"_s);
        if (!r) {
            to->SetRule(static_cast<TkrRule *>(nullptr));
            to->SetRuleValue(from->RuleValue());
            return;
        }
        if constexpr (requires { to->SetRuleID(qint64()); })
            to->SetRuleID(r->ID());
        to->SetRule(r);
    }
    template <class A, class B> void ApplyCode(const TkrDiffNode *n, A *to, const B *from)
    {
        TkrCodeDefine *c = Code1(from->CodeDefine());
        Resolved(n, from->CodeDefine(), c, u"コード定義"_s);
        to->SetCodeDefine(c);
    }
    template <class A> void ApplyMapping(const TkrDiffNode *n, A *to, qint64 id2)
    {
        // The log line is written only if file 2 names a mapping that model 1 lacks. If file 2 has
        // none, the 0 is what was asked for, and model 1's mapping is cleared.
        const qint64 id1 = Mapping1(id2);
        if (id2 && !id1)
            PassOver(n, u"DBマッピングがファイル1にありません"_s);
        to->SetDBMappingID(id1);
    }
    template <class A, class B> static void ApplyDataType(A *to, const B *from)
    {
        // One row of the tree stands for all three, so they go over together; a new type with the
        // old length would be in neither file.
        to->SetDataType(from->DataType());
        to->SetDataLength(from->DataLength());
        to->SetDataScale(from->DataScale());
    }
    // The rows a domain group, a domain and an attribute share; notNull
    // false keeps "必須".
    template <class A, class B>
    void ApplyTypeRows(const TRows &take, const TkrDiffNode *n, A *to, const B *from, bool notNull = true)
    {
        // The labels have to match those of TypeRows and TwoStep letter for letter. Default and
        // rule each have one label for both of their steps, and so ApplyDefault and ApplyRule have
        // to deal with a link as well as a literal.
        if (take(u"データタイプ"_s))
            ApplyDataType(to, from);
        if (notNull && take(u"必須"_s))
            to->SetNotNull(from->NotNull());
        if (take(u"デフォルト"_s))
            ApplyDefault(n, to, from);
        if (take(u"制約"_s))
            ApplyRule(n, to, from);
        if (take(u"コード定義"_s))
            ApplyCode(n, to, from);
        if (take(u"定義"_s))
            to->SetDefinition(from->Definition());
    }
    // The rows entities and views share.
    template <class T> void ApplyTableRows(const TRows &take, T *to, const T *from)
    {
        TakeRows(take, TableHeadRows<T>(), to, from);
        if (take(u"DBマッピング"_s))
            ApplyMapping(take.At(u"DBマッピング"_s), to, from->DBMappingID());
        TakeRows(take, TableTailRows<T>(), to, from);
    }

    void Delete(TkrModelObject *o)
    {
        // The object is only noted here. The box it belongs to is noted at the same time, because
        // by the time boxes are sized the object is gone and could no longer name its owner.
        FDelete.append(o);
        if (auto *a = dynamic_cast<TkrAttribute *>(o))
            Resize(a->Entity());
        else if (auto *x = dynamic_cast<TkrIndex *>(o))
            Resize(x->Entity());
        else if (auto *r = dynamic_cast<TkrRelationInstance *>(o))
            ResizeChild(r);
    }

    // A box of model 1's object on a page, at the rectangle of file 2's
    // box; a page that shows the object keeps its box. False without one.
    template <class Fig, class T> static bool PlaceBox(TkrModelView *page, T *o, const TkrRectObject *f2)
    {
        if (!o)
            return false;
        if (!o->FindDrawObject(page)) {
            // If file 2 has no box to copy from, the new one stays where its constructor puts it.
            auto *fig = new Fig(page, o);
            if (f2)
                fig->SetOrgRect(f2->OrgRect());
        }
        return true;
    }

    void Node(const TkrDiffNode *n);
    template <class T> void Valued(const TkrDiffNode *n, TkrModelObject *a, T *b);
    void Code(const TkrDiffNode *n, TkrCodeDefine *a, TkrCodeDefine *b);
    void Mapping(const TkrDiffNode *n, TkrDBMapping *a, TkrDBMapping *b);
    TkrEntityInstance *OwnerEntity(const TkrDiffNode *n);
    void Domain(const TkrDiffNode *n, TkrDomain *a, TkrDomain *b);
    void Group(const TkrDiffNode *n, TkrDomainGroup *a, TkrDomainGroup *b);
    void Source(const TkrDiffNode *n, TkrSource *a, TkrSource *b);
    void Entity(const TkrDiffNode *n, TkrEntityInstance *a, TkrEntityInstance *b);
    void Attribute(const TkrDiffNode *n, TkrAttribute *a, TkrAttribute *b);
    void Index(const TkrDiffNode *n, TkrIndex *a, TkrIndex *b);
    void Trigger(const TkrDiffNode *n, TkrTrigger *a, TkrTrigger *b);
    void Storage(const TkrDiffNode *n);
    void View(const TkrDiffNode *n, TkrViewInstance *a, TkrViewInstance *b);
    void ViewColumns(const TkrDiffNode *n, TkrViewInstance *a, TkrViewInstance *b);
    void Relation(const TkrDiffNode *n, TkrRelationInstance *a, TkrRelationInstance *b);
    void Page(const TkrDiffNode *n);
    void Figure(const TkrDiffNode *n);
    void Carry(const TkrDiffNode *n, TkrModelObject *o2);
    void JoinSubType(const TkrDiffNode *n, TkrRelationInstance *r1, const TkrRelationInstance *r2);
    TkrSubTypeInstance *SubType1(const TkrDiffNode *n, const TkrSubTypeInstance *s2, TkrEntityInstance *parent);
    TkrRelationInstance *Relation1(const TkrRelationInstance *r2);
    void Finish();
};

const TkrDiffNode *ZevUp(const TkrDiffNode *n, int levels)
{
    // Gives null when the tree ends before the number of levels is used up, so callers must test
    // the answer.
    for (int i = 0; i < levels && n; ++i)
        n = n->Parent;
    return n;
}

void TMerger::Run(const TkrZevProgress &progress)
{
    const QList<TkrDiffNode *> order = DiffTreeOrder(Z.Tree());
    qsizetype done = 0;
    {
        // The walk and Finish share one batch, which ends with this block. Boxes are sized only
        // after that, when contents and deletions are settled.
        TkrModelBatch batch(&M1);
        for (const TkrDiffNode *n : order) {
            ++done;
            if (progress.Progress && (done % 200 == 0 || done == order.size()))
                progress.Progress(kZevCaption, done, order.size());
            // An object of this walk freed before its row is skipped: its
            // reference answers null.
            if (n->Data.Gone() || n->Data2.Gone())
                continue;
            Node(n);
        }
        Finish();
    }
    // Objects deleted by Finish answer null here and are skipped.
    if (gOption.AutoResize)
        for (const TkrObjectRef<TkrModelObject> &ref : FResize)
            if (TkrModelObject *o = ref.Get())
                o->CalcSize();
    D1.PlaceMissingFigures();
}

void TMerger::Node(const TkrDiffNode *n)
{
    // Only storages, pages, figures and objects act. Rows and groups are read by the object above
    // them through TRows, and partitions go over with their whole storage.
    switch (n->Kind) {
    case TkrDiffNode::nkStorage:
        Storage(n);
        return;
    case TkrDiffNode::nkPage:
        Page(n);
        return;
    case TkrDiffNode::nkFigure:
        Figure(n);
        return;
    case TkrDiffNode::nkObject:
        break;
    default:
        return;
    }
    TkrModelObject *a = n->Data.Get(), *b = n->Data2.Get();
    // Has to come before the choice by icon, since a view's column has the attribute's icon but
    // holds two views. Attributes of entities have a negative position.
    if (n->Image == kImgAttribute && n->Position >= 0) {
        ViewColumns(n, dynamic_cast<TkrViewInstance *>(a), dynamic_cast<TkrViewInstance *>(b));
        return;
    }
    // Below, a null object of model 1 means: make it from file 2's.
    if (StepOf(n, a, b) == sNothing)
        return;
    switch (n->Image) {
    case kImgDefault:
        Valued(n, a, dynamic_cast<TkrDefault *>(b));
        return;
    case kImgRule:
        Valued(n, a, dynamic_cast<TkrRule *>(b));
        return;
    case kImgCode:
        Code(n, dynamic_cast<TkrCodeDefine *>(a), dynamic_cast<TkrCodeDefine *>(b));
        return;
    case kImgMapping:
        Mapping(n, dynamic_cast<TkrDBMapping *>(a), dynamic_cast<TkrDBMapping *>(b));
        return;
    case kImgProc:
    case kImgFunc:
        Source(n, dynamic_cast<TkrSource *>(a), dynamic_cast<TkrSource *>(b));
        return;
    case kImgDomainGroup:
        Group(n, dynamic_cast<TkrDomainGroup *>(a), dynamic_cast<TkrDomainGroup *>(b));
        return;
    case kImgDomain:
        Domain(n, dynamic_cast<TkrDomain *>(a), dynamic_cast<TkrDomain *>(b));
        return;
    case kImgEntity:
        Entity(n, dynamic_cast<TkrEntityInstance *>(a), dynamic_cast<TkrEntityInstance *>(b));
        return;
    case kImgView:
        View(n, dynamic_cast<TkrViewInstance *>(a), dynamic_cast<TkrViewInstance *>(b));
        return;
    case kImgAttribute:
        Attribute(n, dynamic_cast<TkrAttribute *>(a), dynamic_cast<TkrAttribute *>(b));
        return;
    case kImgIndex:
        Index(n, dynamic_cast<TkrIndex *>(a), dynamic_cast<TkrIndex *>(b));
        return;
    case kImgTrigger:
        Trigger(n, dynamic_cast<TkrTrigger *>(a), dynamic_cast<TkrTrigger *>(b));
        return;
    case kImgRelation:
        Relation(n, dynamic_cast<TkrRelationInstance *>(a), dynamic_cast<TkrRelationInstance *>(b));
        return;
    default:
        return;
    }
}

// Defaults and rules.
template <class T> void TMerger::Valued(const TkrDiffNode *n, TkrModelObject *a, T *b)
{
    // A model-1 object of the wrong type must not be turned into null by a cast: below, null means
    // that a new object is to be made.
    if (!b || (a && !dynamic_cast<T *>(a)))
        return;
    T *to = a ? static_cast<T *>(a) : new T(&M1, M1.MaxID());
    if (!a)
        to->SetName(b->Name());
    TakeRows(TRows(n, !a), ValueRows<T>(), to, b);
}

void TMerger::Code(const TkrDiffNode *n, TkrCodeDefine *a, TkrCodeDefine *b)
{
    // Read before a is replaced: a new object takes every row, an existing one only those chosen.
    const TRows take(n, !a);
    if (!a)
        a = new TkrCodeDefine(&M1, M1.MaxID());
    TakeRows(take, CodeRows(), a, b);
}

void TMerger::Mapping(const TkrDiffNode *n, TkrDBMapping *a, TkrDBMapping *b)
{
    const TRows take(n, !a);
    if (!a)
        a = new TkrDBMapping(&M1, M1.MaxID());
    TakeRows(take, MappingRows(), a, b);
}

void TMerger::Source(const TkrDiffNode *n, TkrSource *a, TkrSource *b)
{
    const bool make = !a;
    if (make) {
        a = new TkrSource(&M1, M1.MaxID());
        // Type and OID are not rows of the tree, so only a new source takes them; an existing one
        // keeps its own.
        a->SetSType(b->SType());
        a->SetOID(b->OID());
    }
    const TRows take(n, make);
    TakeRows(take, SourceRows(), a, b);
    TakeRows(take, SourcePgRows(), a, b);
    // A new source takes a mapping only between two multi-database files.
    if (make ? M1.DBOption.DBMulti && M2.DBOption.DBMulti && b->DBMappingID() : take(u"DBマッピング"_s))
        ApplyMapping(take.At(u"DBマッピング"_s), a, b->DBMappingID());
}

void TMerger::Group(const TkrDiffNode *n, TkrDomainGroup *a, TkrDomainGroup *b)
{
    const bool make = !a;
    if (make) {
        a = new TkrDomainGroup(&M1, M1.MaxID());
        a->SetName(b->Name());
    }
    const TRows take(n, make);
    TakeRows(take, GroupRows(), a, b);
    ApplyTypeRows(take, n, a, b);
}

void TMerger::Domain(const TkrDiffNode *n, TkrDomain *a, TkrDomain *b)
{
    const bool make = !a;
    if (make) {
        a = new TkrDomain(&M1, M1.MaxID());
        a->SetName(b->Name());
    }
    const TRows take(n, make);
    TakeRows(take, DomainRows(), a, b);
    ApplyTypeRows(take, n, a, b);
    if (take(u"ドメイングループ"_s)) {
        // Domain groups come before domains in the tree, so one that was added earlier in this
        // walk is found too.
        TkrDomainGroup *g = Group1(b->DomainGroup());
        Resolved(n, b->DomainGroup(), g, u"ドメイングループ"_s);
        a->SetDomainGroup(g);
    }
}

void TMerger::Entity(const TkrDiffNode *n, TkrEntityInstance *a, TkrEntityInstance *b)
{
    // A table that only file 2 has brings its columns, indexes and figure with it, so it is copied
    // as a whole instead of being built row by row.
    if (!a) {
        Carry(n, b);
        return;
    }
    const TRows take(n, false);
    if (!take.IsEmpty())
        Resize(a);
    ApplyTableRows(take, a, b);
    TakeRows(take, EntityRows(), a, b);
    // The group's label is asked for like a row, and it answers true only if the whole group is
    // set to file 2; then the settings go over together.
    if (take(u"IM列ストア（表単位）"_s)) {
        TakeRows(AllRows, TableInMemoryRows(), &a->InMemory(), &b->InMemory());
        a->TellChanged();
    }
    // Only with the whole group set to file 2, and then model 1 ends with the names file 2 has.
    // From A=1, B=2 against B=3, C=4: A is deleted, B becomes 3, and C is added.
    if (const TkrDiffNode *r = take.Row(u"制約"_s); r && r->HasChildren()) {
        TkrTabRuleList &to = a->Rules();
        const TkrTabRuleList &from = b->Rules();
        QHash<QString, qsizetype> names2, names1;
        for (qsizetype i = 0; i < from.Count(); ++i)
            PutFirst(names2, ZevFold(from.GetName(i)), i);
        // Counts down because Delete moves the later rules forward.
        for (qsizetype i = to.Count() - 1; i >= 0; --i) {
            const qsizetype k = names2.value(ZevFold(to.GetName(i)), -1);
            if (k < 0)
                to.Delete(i);
            else
                to.SetValue(i, TrimBlank(from.GetValue(k)));
        }
        // Made after the deletions, so it holds just the names that stayed; a map from before
        // would keep a deleted name from being added again.
        for (qsizetype i = 0; i < to.Count(); ++i)
            names1.insert(ZevFold(to.GetName(i)), i);
        for (qsizetype i = 0; i < from.Count(); ++i)
            if (!names1.contains(ZevFold(from.GetName(i))))
                to.Add(from.GetName(i), from.GetValue(i), from.GetDeferrable(i));
        a->TellChanged();
    }
}

// An entity or view that only file 2 has goes over as clipboard text, in
// memory: the system clipboard stays as the user left it.
void TMerger::Carry(const TkrDiffNode *n, TkrModelObject *o2)
{
    TkrModelView *from = D2.MainModel();
    TkrModelView *to = D1.MainModel();
    // Copying works on figures, so without one on file 2's main page the object cannot be carried
    // over and is logged instead.
    auto *fig = from ? dynamic_cast<TkrDrawObject *>(o2->FindDrawObject(from)) : nullptr;
    if (!fig || !to) {
        PassOver(n, u"ファイル2のメインモデルに図形がありません"_s);
        return;
    }
    // The copy takes what is selected on the page, so exactly this figure is selected for it and
    // the selection is cleared right after.
    from->SetSelectItem(fig);
    const QString text = from->CopyToText();
    from->SetSelectItem(nullptr);
    // Counted before the paste, since the paste does not say what it made: only if the count has
    // grown is the last object of the list the new one.
    const qsizetype entities = M1.Entities().Count(), views = M1.Views().Count();
    QStringList notes;
    try {
        // A paste that is refused costs this one object and the merge goes on; only EkrError is
        // treated so, other exceptions pass through.
        notes = to->PasteFromText(text);
    } catch (const EkrError &e) {
        PassOver(n, e.message());
        return;
    }
    to->SetSelectItem(nullptr);
    for (const QString &note : notes)
        PassOver(n, note);
    if (auto *e2 = dynamic_cast<TkrEntityInstance *>(o2)) {
        if (M1.Entities().Count() <= entities)
            return;
        TkrEntityInstance *e1 = M1.Entities()[M1.Entities().Count() - 1];
        // The paste keeps the same names where model 1 has none of them.
        e1->SetName(e2->Name());
        // Defaults, rules and the DB mapping are IDs of file 2 in the text:
        // they are looked up by name in model 1.
        const qint64 map = M1.DBOption.DBMulti && M2.DBOption.DBMulti ? Mapping1(e2->DBMappingID()) : 0;
        if (M1.DBOption.DBMulti && M2.DBOption.DBMulti && e2->DBMappingID() && !map)
            PassOver(n, u"DBマッピングがファイル1にありません"_s);
        e1->SetDBMappingID(map);
        const TkrAttributeList &l1 = e1->Attributes();
        const TkrAttributeList &l2 = e2->Attributes();
        // The columns are paired by position, because the new table was made from this very one;
        // the shorter list ends the loop.
        for (qsizetype i = 0; i < l1.Count() && i < l2.Count(); ++i) {
            TkrAttribute *x = l1[i];
            const TkrAttribute *y = l2[i];
            ApplyDefault(n, x, y);
            ApplyRule(n, x, y);
            ApplyDataType(x, y);
            // For a key column the flag is left as the paste set it.
            if (!x->IsPrimaryKey())
                x->SetNotNull(y->NotNull());
        }
        // If the table's mapping was found its triggers get the same one. Otherwise the ID a
        // trigger still carries is one of file 2 and is translated by name, which can end in 0.
        for (TkrTrigger *t : e1->Triggers())
            t->SetDBMappingID(map ? map : t->DBMappingID() ? Mapping1(t->DBMappingID()) : 0);
    } else if (auto *v2 = dynamic_cast<TkrViewInstance *>(o2)) {
        if (M1.Views().Count() <= views)
            return;
        TkrViewInstance *v1 = M1.Views()[M1.Views().Count() - 1];
        v1->SetName(v2->Name());
        v1->SetDBMappingID(M1.DBOption.DBMulti && M2.DBOption.DBMulti ? Mapping1(v2->DBMappingID()) : 0);
    }
}

// The model-1 entity of the entity node two levels up (a group between).
TkrEntityInstance *TMerger::OwnerEntity(const TkrDiffNode *n)
{
    const TkrDiffNode *up = ZevUp(n, 2);
    auto *e = up ? dynamic_cast<TkrEntityInstance *>(up->Data.Get()) : nullptr;
    if (!e)
        PassOver(n, u"ファイル1にエンティティがありません"_s);
    return e;
}

void TMerger::Attribute(const TkrDiffNode *n, TkrAttribute *a, TkrAttribute *b)
{
    const bool make = !a;
    if (make) {
        TkrEntityInstance *e = OwnerEntity(n);
        if (!e)
            return;
        a = new TkrAttribute(e, M1.MaxID());
        a->SetName(b->Name());
        // At file 2's place, so the lists compare equal afterwards.
        const qsizetype at = b->Entity() ? b->Entity()->Attributes().IndexOf(b) : -1;
        // A new attribute stands at the end of the list. If it is the fourth, index 3, and file 2
        // has it at index 1, it moves from 3 to 1; a place at or behind the end leaves it where it
        // is.
        const qsizetype last = e->Attributes().Count() - 1;
        if (at >= 0 && at < last) {
            e->Attributes().Move(last, at);
            e->TellChanged();
        }
    }
    const TRows take(n, make);
    if (!take.IsEmpty())
        Resize(a->Entity());
    // The place to take is file 2's text in the row, counted from 1, so "3" means index 2. A place
    // outside the list, or the one it already has, moves nothing.
    if (const TkrDiffNode *r = take.Row(kPosition); r && !r->SubItems[2].isEmpty()) {
        TkrAttributeList &list = a->Entity()->Attributes();
        const qsizetype from = list.IndexOf(a);
        const qsizetype to = r->SubItems[2].toLongLong() - 1;
        if (from >= 0 && to >= 0 && to < list.Count() && to != from) {
            list.Move(from, to);
            a->Entity()->TellChanged();
        }
    }
    TakeRows(take, AttributeNameRows(), a, b);
    // When a domain is taken, the tree showed no type rows for this attribute, so file 2's values
    // are all applied here without asking. For a new attribute the call further down does the
    // same.
    if (take(u"ドメイン名"_s)) {
        TkrDomain *d = Domain1(b->Domain());
        Resolved(n, b->Domain(), d, u"ドメイン"_s);
        a->SetDomain(d);
        // The domain gave its values; file 2's own come after.
        if (!make)
            ApplyTypeRows(TRows(n, true), n, a, b, !a->IsPrimaryKey());
    }
    ApplyTypeRows(take, n, a, b);
    TakeRows(take, AttributeCollateRows(), a, b);
    if (take(u"IM列ストア（列単位）"_s))
        TakeRows(AllRows, ColumnInMemoryRows(), &a->InMemory(), &b->InMemory());
    // The key flag is no row of the tree, so an existing attribute keeps its own; its key
    // membership changes through the columns of the primary key index.
    if (make)
        a->SetIsPrimaryKey(b->IsPrimaryKey());
}

void TMerger::Index(const TkrDiffNode *n, TkrIndex *a, TkrIndex *b)
{
    const bool make = !a;
    if (make) {
        TkrEntityInstance *e = OwnerEntity(n);
        if (!e)
            return;
        a = new TkrIndex(e, M1.MaxID());
        a->SetName(b->Name());
        a->SetIndexType(b->IndexType());
    }
    const TRows take(n, make);
    TkrEntityInstance *e = a->Entity();
    if (!take.IsEmpty())
        Resize(e);
    TakeRows(take, IndexRows(), a, b);
    // The column list is built anew from file 2's and each column looked up by name in model 1's
    // table. Attributes come before indexes in the tree, so columns added in this walk are found.
    if (take(u"カラム名"_s)) {
        const bool primary = a->IndexType() == itPrimary;
        const auto names = FirstBy(e->Attributes(), FoldedName);
        a->Columns().Clear();
        a->IsDescending().clear();
        const QStringList &desc = b->IsDescending();
        for (qsizetype i = 0; i < b->Columns().Count(); ++i) {
            TkrAttribute *c = names.value(ZevFold(b->Columns()[i]->Name()));
            if (!c) {
                PassOver(n, u"属性「%1」がファイル1にありません"_s.arg(b->Columns()[i]->Name()));
                continue;
            }
            // Column and flag are always added as a pair: the two lists are read by the same
            // index, and a skipped column must not shift the flags of those after it. A missing
            // flag becomes FALSE.
            a->Columns().Add(c);
            a->IsDescending().append(i < desc.size() ? desc.at(i) : u"FALSE"_s);
        }
        if (primary)
            e->RefreshPrimaryKey();
        a->TellChanged();
    }
    TakeRows(take, IndexFunctionRows(), a, b);
    // A new index takes file 2's storage whole. For an existing one the storage has a node of its
    // own, which comes to TMerger::Storage.
    if (make)
        a->Storage().Assign(b->Storage());
}

void TMerger::Trigger(const TkrDiffNode *n, TkrTrigger *a, TkrTrigger *b)
{
    const bool make = !a;
    if (make) {
        TkrEntityInstance *e = OwnerEntity(n);
        if (!e)
            return;
        a = new TkrTrigger(e, M1.MaxID());
    }
    const TRows take(n, make);
    TakeRows(take, TriggerRows(), a, b);
    // Between two multi-database files this does not last: Finish gives each trigger the mapping
    // of its entity.
    if (take(u"DBマッピング"_s))
        ApplyMapping(take.At(u"DBマッピング"_s), a, b->DBMappingID());
}

void TMerger::Storage(const TkrDiffNode *n)
{
    // All or nothing: Assign takes over the complete storage with its partitions, so a mixed node
    // must not get through. SetPriority sets a storage together with its owner.
    if (n->State != zpFile2)
        return;
    // The node holds the owners of the storages, either two entities or two indexes; only matching
    // types are acted upon.
    TkrModelObject *a = n->Data.Get(), *b = n->Data2.Get();
    if (auto *e1 = dynamic_cast<TkrEntityInstance *>(a))
        if (auto *e2 = dynamic_cast<TkrEntityInstance *>(b)) {
            e1->Storage().Assign(e2->Storage());
            e1->TellChanged();
        }
    if (auto *x1 = dynamic_cast<TkrIndex *>(a))
        if (auto *x2 = dynamic_cast<TkrIndex *>(b)) {
            x1->Storage().Assign(x2->Storage());
            x1->TellChanged();
        }
}

namespace {

void CopyColumns(TkrViewColumnList &to, const TkrViewColumnList &from)
{
    // The list is emptied first, so from must not be the same list as to.
    to.Clear();
    for (qsizetype i = 0; i < from.Count(); ++i)
        to.Add(from.GetName(i), from.GetValue(i), from.GetAlias(i), from.GetDefinition(i));
}

} // namespace

void TMerger::View(const TkrDiffNode *n, TkrViewInstance *a, TkrViewInstance *b)
{
    if (!a) {
        Carry(n, b);
        return;
    }
    const TRows take(n, false);
    if (!take.IsEmpty())
        Resize(a);
    ApplyTableRows(take, a, b);
    // Column rows are absent from the tree when the DDL differs, so the columns have to be copied
    // here.
    if (take(u"DDL"_s)) {
        a->SetDDL(b->DDL());
        // The select list follows its DDL.
        CopyColumns(a->Columns(), b->Columns());
        a->TellChanged();
    }
}

void TMerger::ViewColumns(const TkrDiffNode *n, TkrViewInstance *a, TkrViewInstance *b)
{
    const TRows take(n, false);
    if (!a || !b || take.IsEmpty())
        return;
    Resize(a);
    TkrViewColumnList &to = a->Columns();
    const TkrViewColumnList &from = b->Columns();
    // Lists of unequal length: model 1 takes file 2's list whole.
    if (to.Count() != from.Count()) {
        // From now on both lists have the same length, so the view's remaining column nodes go
        // through the branch below and only write equal values again.
        CopyColumns(to, from);
    } else {
        // One chosen column is enough to take the names of all: view columns are matched by
        // position alone, and the definitions below follow the same rule.
        if (take(u"論理名"_s))
            for (qsizetype i = 0; i < to.Count(); ++i)
                to.SetName(i, from.GetName(i));
        if (take(u"定義"_s))
            for (qsizetype i = 0; i < to.Count(); ++i)
                to.SetDefinition(i, from.GetDefinition(i));
    }
    a->TellChanged();
}

TkrRelationInstance *TMerger::Relation1(const TkrRelationInstance *r2)
{
    if (!r2)
        return nullptr;
    if (TkrRelationInstance *made = FCreatedRelations.value(r2))
        return made;
    // The same pairing as the comparison: parent=child names, in order.
    Index();
    const QList<TkrRelationInstance *> &same = FRelationsByKey.value(RelationKey(r2));
    // The second T1=T2 of file 2 has number 1 and gets the second of model 1, or null if model 1
    // has only one; -1 stands for a relationship the index does not know.
    const int k = FOrdinal2.value(r2, -1);
    return k >= 0 && k < same.size() ? same.at(k) : nullptr;
}

// The model-1 group of file 2's subtype: the one a member carried before
// joined, else the group of a member the comparison paired, else a new one
// with file 2's settings. Its junction on the main page comes with the
// page's missing figures once the walk is done.
TkrSubTypeInstance *TMerger::SubType1(const TkrDiffNode *n, const TkrSubTypeInstance *s2, TkrEntityInstance *parent)
{
    if (auto *s1 = dynamic_cast<TkrSubTypeInstance *>(FSubTypes.value(s2).Get()))
        return s1;
    TkrSubTypeInstance *s1 = nullptr;
    for (TkrRelationInstance *m2 : s2->Relations()) {
        // Only a group under the same parent will do: a paired member may belong in model 1 to the
        // subtype of another table.
        const TkrRelationInstance *m1 = Relation1(m2);
        if (m1 && m1->SubType() && m1->SubType()->ParentEntity() == parent) {
            s1 = m1->SubType();
            break;
        }
    }
    if (!s1) {
        s1 = new TkrSubTypeInstance(&M1, M1.MaxID());
        s1->SetParentEntity(parent);
        s1->SetSubTypeType(s2->SubTypeType());
        s1->SetDefinition(s2->Definition());
        // Before any member: the group's show type would overwrite theirs.
        s1->SetShowType(s2->ShowType());
        if (const TkrAttribute *d2 = s2->SubTypeAttribute()) {
            TkrAttribute *d1 = parent->Attributes().FindLName(d2->Name(), false);
            if (!d1)
                PassOver(n, u"識別子属性「%1」がファイル1にありません"_s.arg(d2->Name()));
            s1->SetSubTypeAttribute(d1);
        }
    }
    FSubTypes.insert(s2, s1);
    return s1;
}

// A relationship of file 2's subtype, made in model 1 as file 2 has it,
// becomes a member of the model-1 group; where that group has a junction
// already, the junction links the child.
void TMerger::JoinSubType(const TkrDiffNode *n, TkrRelationInstance *r1, const TkrRelationInstance *r2)
{
    TkrSubTypeInstance *s1 = SubType1(n, r2->SubType(), r1->ParentEntity());
    // A refusal leaves r1 outside the group, so no junction may be linked to its child either.
    if (!s1->AdoptChild(r1)) {
        PassOver(n, u"サブタイプに子エンティティを追加できません"_s);
        return;
    }
    // Each page has figures of its own, and the link is made only where both the junction and the
    // child's box are shown.
    for (qsizetype i = 0; i < D1.ModelViewCount(); ++i) {
        TkrModelView *page = D1.ModelView(i);
        auto *junction = dynamic_cast<TkrSubType *>(s1->FindDrawObject(page));
        auto *box = dynamic_cast<TkrRectObject *>(r1->ChildEntity()->FindDrawObject(page));
        if (junction && box)
            junction->AddChildEntity(box);
    }
}

void TMerger::Relation(const TkrDiffNode *n, TkrRelationInstance *a, TkrRelationInstance *b)
{
    if (!a) {
        TkrEntityInstance *p = Entity1ByPName(b->ParentEntity());
        TkrEntityInstance *c = Entity1ByPName(b->ChildEntity());
        // The ends may be missing because they were not chosen from file 2; the relationship is
        // then logged and not made halfway.
        if (!p || !c) {
            PassOver(n, u"親または子のエンティティがファイル1にありません"_s);
            return;
        }
        TkrIndex *key = KeyIndex(p, b);
        M1.BeginUpdate();
        auto *r = new TkrRelationInstance(&M1, M1.MaxID(), p, c);
        // Noted at once, so that figures, pages and subtypes later in the walk find this
        // relationship.
        FCreatedRelations.insert(b, r);
        ResizeChild(r);
        // Needs the new relationship's ID and both of its ends, so it can only follow the
        // constructor.
        LinkKeys(r, b);
        r->SetIndex(key);
        r->SetRelationType(b->RelationType());
        r->SetNotNulls(b->NotNulls());
        M1.EndUpdate();
        r->SetPhysicalName(b->PhysicalName());
        r->SetCardinality(b->Cardinality());
        r->SetCardinalityConst(b->CardinalityConst());
        r->SetVerbPtoC(b->VerbPtoC());
        r->SetVerbCtoP(b->VerbCtoP());
        r->SetDefinition(b->Definition());
        r->SetShowType(b->ShowType());
        r->SetDeferrable(b->Deferrable());
        // After the type: a type change would reset them from the options.
        TActions(b).To(r);
        r->TellChanged();
        if (b->SubType())
            JoinSubType(n, r, b);
        return;
    }
    const TRows take(n, false);
    if (take.IsEmpty())
        return;
    // Key rows change the child's columns.
    if (take(u"使用キー"_s) || take(u"リレーションシップタイプ"_s) || take(u"インデックス"_s))
        ResizeChild(a);
    TakeRows(take, RelationRows(), a, b);
    a->TellChanged();
}

void TMerger::Page(const TkrDiffNode *n)
{
    // A mixed page still counts: its caption may be chosen from file 2 while some of its boxes are
    // not.
    if (n->State != zpFile2 && n->State != zpMixed)
        return;
    // The page is only noted for deletion, since later nodes name pages by index and deleting now
    // would shift them. Page 0, the main page, is never deleted.
    if (n->Position >= 0 && n->Position2 < 0) {
        if (n->State == zpFile2 && n->Position > 0)
            FDeletePages.append(n->Position);
        return;
    }
    // A page both files have gets at most its caption here; its boxes and lines are figure nodes
    // of their own.
    if (n->Position >= 0) {
        if (TRows(n, false)(u"名前"_s))
            if (TkrModelView *p1 = D1.ModelView(n->Position))
                p1->SetCaption(D2.ModelView(n->Position2)->Caption());
        return;
    }
    if (n->State != zpFile2)
        return;
    TkrModelView *p2 = D2.ModelView(n->Position2);
    auto *p = new TkrModelView(&D1);
    FNewPages.insert(n->Position2, p);
    p->SetCaption(p2->Caption());
    p->SetShowGrid(p2->ShowGrid());
    p->SetAjustGrid(p2->AjustGrid());
    p->SetGridSizeX(p2->GridSizeX());
    p->SetGridSizeY(p2->GridSizeY());
    p->SetShowShadow(p2->ShowShadow());
    p->SetShowPage(p2->ShowPage());
    p->SetShowCardinality(p2->ShowCardinality());
    p->SetShowVerb(p2->ShowVerb());
    p->SetShowViewRelation(p2->ShowViewRelation());
    p->SetModelType(p2->ModelType());
    p->SetShowLevel(p2->ShowLevel());
    p->SetLColor(p2->LColor());
    p->SetPColor(p2->PColor());
    p->SetLERDType(p2->LERDType());
    p->SetPERDType(p2->PERDType());
    p->SetZoom(p2->Zoom());
    // Boxes come before lines, because a line can be drawn only between two boxes that this page
    // already shows. An object that is missing in model 1 costs just its own box.
    for (TkrEntity *f : p2->Entities())
        if (!PlaceBox<TkrEntity>(p, Entity1ByName(f->Name()), f))
            PassOver(n, u"エンティティ「%1」がファイル1にありません"_s.arg(f->Name()));
    for (TkrView *f : p2->Views())
        if (!PlaceBox<TkrView>(p, View1ByName(f->Name()), f))
            PassOver(n, u"ビュー「%1」がファイル1にありません"_s.arg(f->Name()));
    // Lines pair by their tables' names, as the comparison pairs them: the
    // IDs of two files name unrelated objects.
    for (TkrLineObject *l : p2->LItems()) {
        auto *rf = dynamic_cast<TkrRelation *>(l);
        if (!rf || !rf->Instance())
            continue;
        // Relation1 also finds relationships that were made earlier in this walk.
        TkrRelationInstance *r = Relation1(rf->Instance());
        auto *pf = r && r->ParentEntity() ? dynamic_cast<TkrRectObject *>(r->ParentEntity()->FindDrawObject(p)) : nullptr;
        auto *cf = r && r->ChildEntity() ? dynamic_cast<TkrRectObject *>(r->ChildEntity()->FindDrawObject(p)) : nullptr;
        if (!r || !pf || !cf) {
            PassOver(n, u"リレーションシップ「%1」を表示できません"_s.arg(FigureRelationKey(rf->Instance())));
            continue;
        }
        new TkrRelation(p, r);
    }
    if (!p2->Shapes().isEmpty()) {
        // Each shape is copied by itself, so a failure loses that one alone and not all the shapes
        // of the page.
        for (TkrDrawObject *s : p2->Shapes()) {
            p2->SetSelectItem(s);
            try {
                p->PasteFromText(p2->CopyToText());
            } catch (const EkrError &e) {
                PassOver(n, e.message());
            }
        }
        p2->SetSelectItem(nullptr);
        p->SetSelectItem(nullptr);
    }
}

void TMerger::Figure(const TkrDiffNode *n)
{
    // A figure lies in a group and the group in a page. A page that only file 2 has is filled by
    // Page as a whole and is of no concern here.
    const TkrDiffNode *pageNode = ZevUp(n, 2);
    if (!pageNode || pageNode->Kind != TkrDiffNode::nkPage || pageNode->Position < 0)
        return;
    TkrModelView *p1 = D1.ModelView(pageNode->Position);
    TkrModelObject *a = n->Data.Get(), *b = n->Data2.Get();
    if (a && b) {
        // Only boxes have a position row; both figures are looked up on their own page, since one
        // object can be shown on several.
        if (TRows(n, false)(kPosition)) {
            auto *f1 = dynamic_cast<TkrRectObject *>(a->FindDrawObject(p1));
            auto *f2 = dynamic_cast<TkrRectObject *>(b->FindDrawObject(D2.ModelView(pageNode->Position2)));
            if (f1 && f2)
                f1->SetOrgRect(f2->OrgRect());
        }
        return;
    }
    if (n->State != zpFile2)
        return;
    if (a) {
        // Only the figure on this page is to go, while the object stays in the model; the page is
        // therefore kept along with it.
        FDeleteFigures.append({pageNode->Position, a});
        return;
    }
    auto *f2 = dynamic_cast<TkrRectObject *>(b->FindDrawObject(D2.ModelView(pageNode->Position2)));
    if (auto *e2 = dynamic_cast<TkrEntityInstance *>(b)) {
        if (!PlaceBox<TkrEntity>(p1, Entity1ByName(e2->Name()), f2))
            PassOver(n, u"エンティティがファイル1にありません"_s);
    } else if (auto *v2 = dynamic_cast<TkrViewInstance *>(b)) {
        if (!PlaceBox<TkrView>(p1, View1ByName(v2->Name()), f2))
            PassOver(n, u"ビューがファイル1にありません"_s);
    } else if (auto *r2 = dynamic_cast<TkrRelationInstance *>(b)) {
        TkrRelationInstance *r = Relation1(r2);
        // The line needs both ends on this page. The groups of tables and views come before the
        // lines in the tree, so boxes added in this walk are already there.
        const bool boxes = r && r->ParentEntity() && r->ChildEntity() && r->ParentEntity()->FindDrawObject(p1) &&
                           r->ChildEntity()->FindDrawObject(p1);
        if (!boxes)
            PassOver(n, u"リレーションシップを表示できません"_s);
        else if (!r->FindDrawObject(p1))
            new TkrRelation(p1, r);
    }
}

void TMerger::Finish()
{
    // The order is fixed: figures first, while their objects and page indexes are still valid,
    // then the objects, and the pages last because deleting one shifts those behind it.
    for (const auto &[page, ref] : FDeleteFigures)
        if (TkrModelObject *o = ref.Get())
            if (page < D1.ModelViewCount())
                if (TkrDrawObjectIntf *f = o->FindDrawObject(D1.ModelView(page)))
                    f->FreeFigure();
    // Deleting one object can free others that are also listed; their references then answer null
    // and nothing is deleted twice.
    for (const TkrObjectRef<TkrModelObject> &ref : FDelete)
        if (TkrModelObject *o = ref.Get())
            delete o;
    // From the highest index down: with pages 2 and 4 to delete, removing 2 first would make the
    // old page 4 number 3, and the wrong page would go.
    std::sort(FDeletePages.begin(), FDeletePages.end(), std::greater<>());
    for (qsizetype i : FDeletePages)
        if (i > 0 && i < D1.ModelViewCount())
            D1.DeleteModelView(D1.ModelView(i));
    // Triggers follow the mapping of their entity, whichever of the two was chosen in the tree, so
    // this comes after everything else.
    if (M1.DBOption.DBMulti && M2.DBOption.DBMulti)
        for (TkrEntityInstance *e : M1.Entities())
            for (TkrTrigger *t : e->Triggers())
                t->SetDBMappingID(e->DBMappingID());
}

} // namespace

TkrZevMergeResult TkrZevCompare::Merge(const TkrZevProgress &progress)
{
    TkrZevMergeResult result;
    if (!FModel1 || !FModel2)
        return result;
    // Works in memory only; nothing is written to disk here. The tree still describes the models
    // as they were before, so another round needs BuildTree first.
    TMerger merger(*this, *FModel1, *FModel2, result);
    merger.Run(progress);
    FModel1->SetModified(true);
    return result;
}

TkrZevMergeResult TkrZevCompare::MergeAndSave(const QString &destFile, const TkrZevProgress &progress)
{
    // A master merge writes back to file 1 and does not look at destFile.
    const QString target = FMergeType == zmMaster ? FFile1 : destFile;
    if (target.isEmpty())
        throw EkrError(QString(kZevInputFmt).replace(u"%s"_s, ZevFileLabel(FMergeType, 1)));
    // A file a model window has open would be written over behind it.
    if (OpenInWindow(target) && !FOwner)
        throw EkrError(kZevFileInUse);
    // File 2 is a source and stays as it is. In a master merge the target is file 1, which Load
    // has already found to be a different file. A target that does not exist yet has an empty
    // canonical path and matches nothing.
    if (FMergeType != zmMaster && QFileInfo(target).canonicalFilePath() == QFileInfo(FFile2).canonicalFilePath())
        throw EkrError(kZevFileInUse);
    QString backup;
    if (FMergeType == zmMaster) {
        // The master's own bytes: whatever the loader could not carry stays
        // in the backup.
        QFileInfo fi(FFile1);
        backup = UniqueFileName(fi.path() + u'/' + fi.completeBaseName() + u".bak"_s);
        // QFile::copy does not overwrite, so a leftover from an earlier attempt would make it
        // fail.
        QFile::remove(backup + u".tmp"_s);
        // Copied under a temporary name and then renamed, so a file ending in .bak is always a
        // complete copy. If either step fails, the merge has not begun and the master is
        // untouched.
        if (!QFile::copy(FFile1, backup + u".tmp"_s) || !QFile::rename(backup + u".tmp"_s, backup)) {
            QFile::remove(backup + u".tmp"_s);
            throw EkrError(u"バックアップファイルを作成できません。(%1)"_s.arg(backup));
        }
    }
    // Only after the backup exists; an exception from here to the save leaves the file on disk as
    // it was.
    TkrZevMergeResult result = Merge(progress);
    result.BackupFile = backup;
    // An atomic save: on failure the target keeps its bytes.
    FModel1->SaveToFile(target);
    return result;
}
