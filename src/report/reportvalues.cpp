/*
 * Answers what a report cell shows for one object of the model and one report item, and gives the
 * orders in which reports list objects. The functions for tables, columns, indexes and views first
 * ask a shared helper (TableItem, StorageItem or ViewOwnItem), whose answered flag tells whether
 * the item was its own, and then go on to their own switch. An item that does not fit the object
 * gives an empty string, not an error. ReportValueText turns the values into text, and the name
 * comparisons rest on CompareReportText for logical and CompareTextAZ for physical names.
 */
#include "report/reportvalues.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include "common/krmisc.h"
#include "common/krutils.h"
#include "common/textcompare.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"
#include "report/relationfacts.h"

using namespace Qt::StringLiterals;

namespace {

// The first n UTF-16 units, one less when the cut would split a pair.
QString CutUnits(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // A character outside the basic plane takes two units. In "a" followed by an emoji, three
    // units in all, a cut at 2 would leave half of the emoji, so only "a" is returned.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

QString TrimControls(const QString &s)
{
    // Unlike QString::trimmed, this strips only units up to U+0020: control characters go, but an
    // ideographic space (U+3000) at either end stays. A text of nothing but blanks ends with b
    // equal to e and gives an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

QVariant Seq(int position)
{
    // Positions count from 0 in the lists and from 1 in the report.
    return position + 1;
}

QString DBMappingName(const TkrModelInstance *model, qint64 id)
{
    // An id of 0 stands for no mapping. An id the model does not know gives an empty name too.
    if (!model || id == 0)
        return {};
    const TkrDBMapping *m = model->DBMappings().FindID(id);
    return m ? m->Name() : QString();
}

QString DomainNameOf(const TkrAttribute *a)
{
    const TkrDomain *d = a->Domain();
    return d ? d->Name() : QString();
}

// Function indexes print their expression only where the target knows them.
bool IsTargetFuncIndex(const TkrIndex *x, const TkrModelInstance *model)
{
    // Without a model the target database is unknown, and the index is then shown by its columns.
    if (!x->FuncIdx() || !model)
        return false;
    return model->DBOption.DBType == dtOracle || model->DBOption.DBType == dtPostgreSQL;
}

QString IndexTypeName(TkrIndexType t)
{
    // The texts are picked by the value of the index type, so their order has to follow the
    // enumeration. A type past the fourth gives an empty text instead of a read beyond the array.
    static const QString texts[] = {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能キー"_s};
    return int(t) < 4 ? texts[t] : QString();
}

QString JoinColumns(const TkrIndex *x, bool logical)
{
    QString s;
    for (const TkrAttribute *a : x->Columns()) {
        if (!s.isEmpty())
            s += u", "_s;
        // The names are joined with commas, so a name that holds one is quoted first: the columns
        // ID and A,B give ID, "A,B".
        s += IndexListName(logical ? a->Name() : a->ColumnName());
    }
    return s;
}

QString CodeAt(const QStringList &list, int position)
{
    // The list may be shorter than the position asks for; the cell is then left empty.
    return position >= 0 && position < list.size() ? list.at(position) : QString();
}

// The storage items shared by tables and indexes; nothing when item is none
// of them. partitionLast is the last storage type that has a partition key.
QVariant StorageItem(const TkrStorage &s, TkrRepData item, int partitionLast, bool subPartition, bool *answered)
{
    *answered = true;
    const TkrStorageType t = s.StorageType();
    // The space and extent settings are shown for default storage only. For the other types they
    // count as answered but empty, so that values still held in the object do not get into the
    // report.
    const bool plain = t == stDefault;
    switch (item) {
    case rtStorageType: return StorageTypeName(t);
    case rtTableSpace: return plain ? s.TableSpace() : QString();
    case rtPctFree: return plain ? s.PctFree() : QString();
    case rtPctUsed: return plain ? s.PctUsed() : QString();
    case rtIniTrans: return plain ? s.IniTrans() : QString();
    case rtMaxTrans: return plain ? s.MaxTrans() : QString();
    case rtInitExtent: return plain ? s.InitExtent() : QString();
    case rtNextExtent: return plain ? s.NextExtent() : QString();
    case rtPctIncrease: return plain ? s.PctIncrease() : QString();
    case rtMinExtent: return plain ? s.MinExtent() : QString();
    case rtMaxExtent: return plain ? s.MaxExtent() : QString();
    case rtFreeLists: return plain ? s.FreeLists() : QString();
    case rtFreeGroup: return plain ? s.FreeGroup() : QString();
    case rtFileGroup: return plain ? s.FileGroup() : QString();
    // The two sides of the conditional need one common type; wrapping both in QVariant lets the
    // setting keep its own type and not become text.
    case rtLogging: return plain ? QVariant(s.Logging()) : QVariant(QString());
    case rtBufferPool: return plain ? BufferPoolName(s.BufferPool()) : QString();
    // The cache setting is shown for every storage type, unlike the settings around it.
    case rtCache: return s.Cache();
    case rtPartitionKey:
        // The tests here and below compare enumeration values, so the partitioned types have to
        // stay together and in order. Tables pass stListHash as the last type with a key, indexes
        // pass stHash.
        return t >= stRange && int(t) <= partitionLast ? s.PartitionKey() : QString();
    case rtSubPartitionKey:
        return subPartition && t >= stRangeRange && t <= stListHash ? s.SubPartitionKey() : QString();
    case rtOnCommit: return t == stTemporary ? OnCommitName(s.OnCommit()) : QString();
    case rtPartitionScheme: return t == stPartition ? s.PartitionScheme() : QString();
    case rtPartitionColumn: return t == stPartition ? s.PartitionColumn() : QString();
    // Only here is the item handed back to the caller. An empty string from a case above is a
    // final answer, and the caller must not look further.
    default: *answered = false; return QString();
    }
}

QVariant TableItem(const TkrEntityInstance *e, TkrRepData item, bool *answered)
{
    *answered = true;
    switch (item) {
    // Without a table the item still counts as answered, with an empty text. Columns and indexes
    // pass their Entity() straight in and rely on this.
    case rtEntityName: return e ? e->Name() : QString();
    case rtTableName: return e ? e->PhysicalName() : QString();
    case rtTableSchema: return e ? e->Schema() : QString();
    default: *answered = false; return QString();
    }
}

QDateTime FileTime(const QString &file, bool created)
{
    const QFileInfo info(file);
    // A model without a file, or whose path is missing or a folder, gives this fixed date, so the
    // item remains a date and time in every case.
    if (file.isEmpty() || !info.exists() || info.isDir())
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // Some file systems do not record a creation time; the last change then takes its place.
    QDateTime t = created && info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    t = t.toLocalTime();
    // The file system's times as the documents always showed them: whole
    // two-second steps, no time zone.
    const qint64 secs = t.toSecsSinceEpoch();
    // Odd seconds are rounded down, so 12:00:07 is shown as 12:00:06.
    t = QDateTime::fromSecsSinceEpoch(secs - secs % 2).toLocalTime();
    return QDateTime(t.date(), t.time());
}

} // namespace

QString IndexListName(const QString &name)
{
    // An empty name starts as not plain and is printed as a pair of quotes, so it remains visible
    // in a list.
    bool plain = !name.isEmpty();
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c == u',' || c == u'"') {
            plain = false;
            break;
        }
    if (plain)
        return name;
    // Quotes inside the name are doubled before the outer ones are added: My "x" becomes "My
    // ""x""".
    return u'"' + QString(name).replace(u"\""_s, u"\"\""_s) + u'"';
}

QString ReportCellText(const QString &text)
{
    QString s = text;
    // Line breaks are shortened before anything is counted, so each takes one unit of the limits.
    // A carriage return that stands alone is left in place.
    s.replace(u"\r\n"_s, u"\n"_s);
    // The order matters: the text is cut to the cell limit, then trimmed, then cut to 911 units,
    // which therefore count from the first visible character. Nothing is trimmed after the last
    // cut, so the result may end in a blank.
    return CutUnits(TrimControls(CutUnits(s, kCellTextLimit)), 911);
}

QString CellSafeText(const QString &text)
{
    // Most texts need no change and are returned as they are. Unlike ReportCellText, this function
    // keeps leading and trailing blanks, so the indentation of a statement survives.
    if (!text.contains(u'\r') && text.size() <= kCellTextLimit)
        return text;
    QString s = text;
    s.replace(u"\r\n"_s, u"\n"_s);
    return CutUnits(s, kCellTextLimit);
}

QVariant ModelItemValue(const TkrModelInstance *model, TkrRepData item, const QString &modelFile)
{
    // The model must not be null here. Both dates come from the file named by modelFile, not from
    // the model itself.
    switch (item) {
    case rtTitle: return model->Title();
    case rtAuthor: return model->Author();
    case rtVersion: return model->Version();
    case rtCreateDate: return FileTime(modelFile, true);
    case rtUpdateDate: return FileTime(modelFile, false);
    case rtModelDefine: return ReportCellText(model->Definition());
    default: return QString();
    }
}

namespace {

// Defaults and rules: a name and a value.
template <class T> QVariant NamedValueItem(const T *o, int position, TkrRepData item, TkrRepData name, TkrRepData value)
{
    // The caller passes the two item codes that stand for the name and the value, so one body
    // serves both classes. Any class with Name() and Value() fits.
    if (item == rtSeq)
        return Seq(position);
    if (item == name)
        return o->Name();
    if (item == value)
        return o->Value();
    return QString();
}

} // namespace

QVariant DefaultItemValue(const TkrDefault *d, int position, TkrRepData item)
{
    return NamedValueItem(d, position, item, rtDefaultName, rtDefaultValue);
}

QVariant RuleItemValue(const TkrRule *r, int position, TkrRepData item)
{
    return NamedValueItem(r, position, item, rtRuleName, rtRulevalue);
}

QVariant CodeDefineItemValue(const TkrCodeDefine *c, int, TkrRepData item)
{
    // The set's name is the only item answered; even rtSeq gives an empty text, which is why the
    // position has no name.
    return item == rtCodeDefineName ? QVariant(c->Name()) : QVariant(QString());
}

QVariant CodeItemValue(const TkrCodeDefine *c, int position, TkrRepData item)
{
    // The position counts the codes within one set, not the sets, and the same position picks a
    // code and its name.
    switch (item) {
    case rtSeq: return Seq(position);
    // A hand-edited file can hold fewer names than codes.
    case rtCodeList: return CodeAt(c->CodeList(), position);
    case rtCodeNameList: return CodeAt(c->CodeNameList(), position);
    default: return QString();
    }
}

QVariant DomainItemValue(const TkrDomain *d, int position, TkrRepData item)
{
    switch (item) {
    case rtSeq: return Seq(position);
    case rtDomainName: return d->Name();
    case rtColumnName: return d->ColumnName();
    case rtDataType: return d->DataType();
    // Length and scale go out as they stand, zero included, whereas AttrItemValue leaves a length
    // of zero empty.
    case rtDataLength: return d->DataLength();
    case rtDataScale: return d->DataScale();
    // The mark the other documents print, not the word for true.
    case rtNotNull: return d->NotNull() ? u"Y"_s : QString();
    case rtDomainDefine: return ReportCellText(d->Definition());
    case rtDGroupName: {
        // A domain may belong to no group; the cell is then empty.
        const TkrDomainGroup *g = d->DomainGroup();
        return g ? g->Name() : QString();
    }
    case rtDefaultValue: return d->DefaultValue();
    case rtRulevalue: return d->RuleValue();
    // The definition editor offers the code set itself for domains: its name.
    case rtCodeDefine:
    case rtCodeDefineName: {
        const TkrCodeDefine *c = d->CodeDefine();
        return c ? c->Name() : QString();
    }
    default: return QString();
    }
}

QVariant EntityItemValue(const TkrEntityInstance *e, int position, TkrRepData item, const TkrModelInstance *model)
{
    bool answered = false;
    QVariant v = TableItem(e, item, &answered);
    if (answered)
        return v;
    // Tables show partition keys up to stListHash and may have a subpartition key as well, hence
    // the true.
    v = StorageItem(e->Storage(), item, stListHash, true, &answered);
    if (answered)
        return v;
    const TkrInMemoryTbl &im = e->InMemory();
    switch (item) {
    case rtSeq: return Seq(position);
    case rtTableDBMap: return DBMappingName(model, e->DBMappingID());
    case rtEntityDefine: return ReportCellText(e->Definition());
    case rtStorageEngine: return e->Engine();
    // The mark shows that the table is held in memory. The four settings below are printed only
    // with it, so values left over from a time when the option was on do not appear.
    case rtIMUsedTbl: return im.UsedTbl() ? u"●"_s : QString();
    case rtIMCompTbl: return im.UsedTbl() ? im.Comp() : QString();
    case rtIMPriority: return im.UsedTbl() ? im.Priority() : QString();
    case rtIMDistribute: return im.UsedTbl() ? im.Distribute() : QString();
    case rtIMDuplicate: return im.UsedTbl() ? im.Duplicate() : QString();
    default: return QString();
    }
}

QVariant AttrItemValue(const TkrAttribute *a, int position, TkrRepData item, const TkrModelInstance *model, int flag)
{
    bool answered = false;
    QVariant v = TableItem(a->Entity(), item, &answered);
    if (answered)
        return v;
    switch (item) {
    case rtSeq: return Seq(position);
    case rtAttrName: return a->Name();
    // One foreign key item is enough for the suffix: CUSTOMER_ID that comes from a parent is shown
    // as "CUSTOMER_ID (FK)".
    case rtAttrNameFK: return a->FKItems().Count() > 0 ? a->Name() + u" (FK)"_s : a->Name();
    case rtAttrDefine: return ReportCellText(a->Definition());
    case rtIsPrimaryKey: {
        // The cell shows the column's place in the key and not a mark: the second column of a key
        // gives 2. Both the table and its key can be null, so each is tested before the lookup.
        const TkrIndex *pk = a->Entity() ? a->Entity()->PrimaryKey() : nullptr;
        if (!a->IsPrimaryKey() || !pk)
            return QString();
        const qsizetype i = pk->Columns().IndexOf(a);
        return i >= 0 ? QVariant(int(i + 1)) : QVariant(QString());
    }
    case rtDomainName: return DomainNameOf(a);
    case rtColumnName: return a->ColumnName();
    case rtDataType: return a->DataType();
    // A length of 0 means that none is given, and printing it would look like a real length.
    case rtDataLength: return a->DataLength() > 0 ? QVariant(a->DataLength()) : QVariant(QString());
    case rtDataScale: {
        // For a type that takes a scale, a scale of 0 is worth printing once a length is given:
        // length 10 and scale 0 show 0, but no length shows nothing. For other types only a scale
        // above 0 is shown. Without a model the type cannot be looked up and counts as one of the
        // others.
        const bool scaled = model && model->TypeTable().FindScaleType(a->DataType()) != ltNone;
        if (scaled ? a->DataLength() > 0 : a->DataScale() > 0)
            return a->DataScale();
        return QString();
    }
    case rtNotNull: return a->NotNull() ? u"Y"_s : QString();
    case rtDefaultValue: return a->DefaultValue();
    case rtRulevalue: return a->RuleValue();
    case rtCollate: return a->Collate();
    case rtCodeDefineList: {
        const TkrCodeDefine *c = a->CodeDefine();
        // This item prints the codes with their names in one cell; rtCodeDefineName below prints
        // only the name of the set.
        return c ? CodeDefineText(c->CodeList(), c->CodeNameList()) : QString();
    }
    case rtCodeDefineName: {
        const TkrCodeDefine *c = a->CodeDefine();
        return c ? c->Name() : QString();
    }
    // The caller decides through flag whether the column counts as held in memory. Any value but 1
    // leaves this item and the compression empty, even if the column has a compression setting.
    case rtIMUsedCol: return flag == 1 ? u"Y"_s : QString();
    case rtIMCompCol: return flag == 1 ? a->InMemory().Comp() : QString();
    default: return QString();
    }
}

QVariant IndexItemValue(const TkrIndex *x, int position, TkrRepData item, const TkrModelInstance *model)
{
    bool answered = false;
    QVariant v = TableItem(x->Entity(), item, &answered);
    if (answered)
        return v;
    // StorageItem does not know the fill factor, so it is answered here, under the same rule of
    // default storage only.
    if (item == rtFillFactor)
        return x->Storage().StorageType() == stDefault ? x->Storage().FillFactor() : QString();
    if (item == rtSubPartitionKey)
        return QString();
    // For indexes the partition key ends at stHash; the types after it leave the cell empty.
    v = StorageItem(x->Storage(), item, stHash, false, &answered);
    if (answered)
        return v;
    // Decided once, because the type's text and both column lists depend on it.
    const bool func = IsTargetFuncIndex(x, model);
    switch (item) {
    case rtSeq: return Seq(position);
    case rtIndexLName: return x->Name();
    case rtIndexPName: return x->PhysicalName();
    case rtIndexType: return QString(IndexTypeName(x->IndexType()) + (func ? u"(ファンクション索引)"_s : QString()));
    case rtIndexDefine: return ReportCellText(x->Definition());
    // A function index has an expression in place of columns, and the logical and physical lists
    // then show the same text.
    case rtIndexColsL: return func ? x->FuncIdxDefinition() : JoinColumns(x, true);
    case rtIndexColsP: return func ? x->FuncIdxDefinition() : JoinColumns(x, false);
    case rtAllowPageLocks: return x->Storage().AllowPageLocks();
    case rtIgnoreDupKey: return x->Storage().IgnoreDupKey();
    default: return QString();
    }
}

QVariant IndexColumnItemValue(const TkrAttribute *a, const TkrIndex *x, int position, TkrRepData item,
                              const TkrModelInstance *model)
{
    bool answered = false;
    // The table items come from the column's own table, while the index items below come from x.
    QVariant v = TableItem(a->Entity(), item, &answered);
    if (answered)
        return v;
    switch (item) {
    case rtSeq: return Seq(position);
    case rtAttrName: return a->Name();
    case rtColumnName: return a->ColumnName();
    case rtDataType: return a->DataType();
    case rtAttrDefine: return ReportCellText(a->Definition());
    case rtDomainName: return DomainNameOf(a);
    case rtDataLength:
    // Passed on so that a column shows its length and scale by the same rules in an index list as
    // in a column list. The flag of 0 has no effect on these two items.
    case rtDataScale: return AttrItemValue(a, position, item, model, 0);
    case rtNotNull: return a->NotNull() ? u"Y"_s : QString();
    case rtIndexLName: return x->Name();
    case rtIndexPName: return x->PhysicalName();
    // The type is printed without the function index suffix that IndexItemValue adds.
    case rtIndexType: return IndexTypeName(x->IndexType());
    case rtDefaultValue: return a->DefaultValue();
    case rtRulevalue: return a->RuleValue();
    default: return QString();
    }
}

QVariant EntityRuleItemValue(const TkrEntityInstance *e, int position, TkrRepData item)
{
    bool answered = false;
    QVariant v = TableItem(e, item, &answered);
    if (answered)
        return v;
    const TkrTabRuleList &rules = e->Rules();
    // Names and values are read by position, so the range is tested once for both. The sequence
    // number and the table items are answered even outside it.
    const bool in = position >= 0 && position < rules.Count();
    switch (item) {
    case rtSeq: return Seq(position);
    case rtRuleName: return in ? rules.GetName(position) : QString();
    case rtRulevalue: return in ? rules.GetValue(position) : QString();
    default: return QString();
    }
}

namespace {

QVariant ViewOwnItem(const TkrViewInstance *v, TkrRepData item, bool *answered)
{
    *answered = true;
    switch (item) {
    // The view's own names repeat on each row of its table and column lists. Unlike TableItem,
    // this needs a view that is not null.
    case rtViewLName: return v->Name();
    case rtViewPName: return v->PhysicalName();
    case rtViewSchema: return v->GetSchema();
    default: *answered = false; return QString();
    }
}

} // namespace

QVariant ViewItemValue(const TkrViewInstance *v, int position, TkrRepData item, const TkrModelInstance *model)
{
    bool answered = false;
    QVariant own = ViewOwnItem(v, item, &answered);
    if (answered)
        return own;
    switch (item) {
    case rtSeq: return Seq(position);
    case rtViewDBMap: return DBMappingName(model, v->DBMappingID());
    case rtViewDefine: return ReportCellText(v->Definition());
    // The condition and the statement keep their blanks and may fill the cell up to
    // kCellTextLimit, while the definition above is trimmed and cut to 911 units.
    case rtWhere: return CellSafeText(v->Where());
    case rtDDL: return CellSafeText(v->DDL());
    default: return QString();
    }
}

QVariant ViewTableItemValue(const TkrViewInstance *v, int position, TkrRepData item, const TkrModelInstance *model)
{
    bool answered = false;
    QVariant own = ViewOwnItem(v, item, &answered);
    if (answered)
        return own;
    if (item == rtSeq)
        return Seq(position);
    const TkrViewTableList &tables = v->Tables();
    // The list may give no object for an entry, so t can be null even when the position is in
    // range.
    const TkrModelObject *t = position >= 0 && position < tables.Count() ? tables.GetTable(position) : nullptr;
    // The alias belongs to the view's entry and not to the table, so it is answered before t is
    // tested and is shown even when the table is not there.
    if (item == rtTabAlias)
        return position >= 0 && position < tables.Count() ? tables.GetAlias(position) : QString();
    if (!t)
        return QString();
    // A view can draw on tables and on other views. The kind has to be tested before the cast,
    // since static_cast checks nothing; after this exactly one of e and w is set, or the function
    // returns.
    const auto *e = t->Kind() == okEntity ? static_cast<const TkrEntityInstance *>(t) : nullptr;
    const auto *w = t->Kind() == okView ? static_cast<const TkrViewInstance *>(t) : nullptr;
    if (!e && !w)
        return QString();
    switch (item) {
    case rtTableDBMap: return DBMappingName(model, e ? e->DBMappingID() : w->DBMappingID());
    case rtTabLName: return e ? e->Name() : w->Name();
    case rtTabPName: return e ? e->PhysicalName() : w->PhysicalName();
    default: return QString();
    }
}

QVariant ViewColumnItemValue(const TkrViewInstance *v, int position, TkrRepData item, const TkrModelInstance *model)
{
    bool answered = false;
    QVariant own = ViewOwnItem(v, item, &answered);
    if (answered)
        return own;
    const TkrViewColumnList &cols = v->Columns();
    // Tested once for the four column items. The mapping and the sequence number do not depend on
    // it.
    const bool in = position >= 0 && position < cols.Count();
    switch (item) {
    case rtSeq: return Seq(position);
    case rtColName: return in ? cols.GetName(position) : QString();
    case rtColValue: return in ? CellSafeText(cols.GetValue(position)) : QString();
    case rtColAlias: return in ? cols.GetAlias(position) : QString();
    case rtColDefine: return in ? ReportCellText(cols.GetDefinition(position)) : QString();
    case rtViewDBMap: return DBMappingName(model, v->DBMappingID());
    default: return QString();
    }
}

QVariant RelationItemValue(const TkrModelObject *relation, int position, TkrRepData item)
{
    // These texts and the two lists below are picked by number, so their order is fixed by the
    // values that RelationFacts gives.
    static const QString typeNames[] = {u"依存"_s, u"非依存"_s, u"多対多"_s, u"ビュー"_s};
    static const QString cardNames[] = {u"0 以上"_s, u"1 以上"_s, u"0 または 1"_s, u"定数"_s};
    static const QString showNames[] = {u"両方"_s, u"論理"_s, u"物理"_s};
    // The facts are gathered again at each call, so a row with ten relation items gathers them ten
    // times.
    const TkrRelationFacts f = RelationFacts(relation);
    // A number outside the list gives an empty text. The count passed by the callers has to match
    // the length of its array: 4, 4 and 3.
    const auto name = [](int i, const QString *names, int n) { return i >= 0 && i < n ? names[i] : QString(); };
    switch (item) {
    case rtSeq: return Seq(position);
    case rtRelationName: return f.PhysicalName;
    case rtRelationType: return name(f.RelationType, typeNames, 4);
    case rtNotNulls: return f.NotNulls;
    case rtCardinality: return name(f.Cardinality, cardNames, 4);
    case rtCardConst: return f.CardinalityConst;
    case rtVerbPtoC: return f.VerbPtoC;
    case rtVerbCtoP: return f.VerbCtoP;
    case rtRelDefine: return ReportCellText(f.Definition);
    // Either end of a relation can be missing; its three items are then empty while the rest of
    // the row is still filled.
    case rtPEntityName: return f.Parent ? f.Parent->Name() : QString();
    case rtPTableName: return f.Parent ? f.Parent->PhysicalName() : QString();
    case rtPTableSchema: return f.Parent ? f.Parent->Schema() : QString();
    case rtCEntityName: return f.Child ? f.Child->Name() : QString();
    case rtCTableName: return f.Child ? f.Child->PhysicalName() : QString();
    case rtCTableSchema: return f.Child ? f.Child->Schema() : QString();
    // The six actions lie in a fixed order: insert, update and delete of the parent, then the same
    // three of the child.
    case rtPInsAction: return f.Actions[0];
    case rtPUpdAction: return f.Actions[1];
    case rtPDelAction: return f.Actions[2];
    case rtCInsAction: return f.Actions[3];
    case rtCUpdAction: return f.Actions[4];
    case rtCDelAction: return f.Actions[5];
    case rtRelationIndex: {
        QStringList lines;
        // Each pair of key columns takes one line, such as "(ID, CUSTOMER_ID) ", with the blank
        // after the bracket kept. A relation without key columns gives an empty text.
        for (const auto &[p, c] : f.KeyColumns)
            lines << u"("_s + p + u", "_s + c + u") "_s;
        return lines.join(u'\n');
    }
    case rtShowType: return name(f.ShowType, showNames, 3);
    default: return QString();
    }
}

QString ReportValueText(const QVariant &value)
{
    if (!value.isValid())
        return {};
    // QVariant would turn a date into ISO text and a bool into lower-case "true", so both are
    // formatted here before the general conversion. The hours run from 00 to 23.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(u"yyyy/MM/dd hh:mm:ss"_s);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"TRUE"_s : u"FALSE"_s;
    return value.toString();
}

int CompareReportText(const QString &a, const QString &b)
{
    // Kana and kanji by the Japanese order, letters without their case; two
    // names alike there keep an order of their own.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Japanese, QLocale::Japan)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // The collator promises only the sign, so the result is brought down to -1 or 1. A tie, such
    // as two names that differ only in case, goes on to CompareTextAZ.
    if (const int r = collator.compare(a, b); r != 0)
        return r < 0 ? -1 : 1;
    return CompareTextAZ(a, b);
}

namespace {

// Logical names as the report window lists them; physical names by their
// characters, letters without case.
int CompareNames(const QString &a, const QString &b, bool logical)
{
    return logical ? CompareReportText(a, b) : CompareTextAZ(a, b);
}

} // namespace

int CompareDefaultName(const TkrDefault *a, const TkrDefault *b)
{
    // Defaults, and rules below, have a single name and take no logical flag; they are ordered by
    // characters and not by the Japanese order.
    return CompareTextAZ(a->Name(), b->Name());
}

int CompareRuleName(const TkrRule *a, const TkrRule *b)
{
    return CompareTextAZ(a->Name(), b->Name());
}

int CompareDomainName(const TkrDomain *a, const TkrDomain *b, bool logical)
{
    // A domain's physical name is the column name it proposes. The flag is passed on as well,
    // because it chooses the order along with the name.
    return CompareNames(logical ? a->Name() : a->ColumnName(), logical ? b->Name() : b->ColumnName(), logical);
}

int CompareEntityName(const TkrEntityInstance *a, const TkrEntityInstance *b, bool logical)
{
    return CompareNames(logical ? a->Name() : a->PhysicalName(), logical ? b->Name() : b->PhysicalName(), logical);
}

int CompareViewName(const TkrViewInstance *a, const TkrViewInstance *b, bool logical)
{
    return CompareNames(logical ? a->Name() : a->PhysicalName(), logical ? b->Name() : b->PhysicalName(), logical);
}

int CompareRelationName(const TkrModelObject *a, const TkrModelObject *b, bool logical)
{
    // Relations are ordered by the names of their two ends, not by their own name, so the
    // relations of one parent stand together.
    return CompareNames(ObjectSortKey(a, logical), ObjectSortKey(b, logical), logical);
}

QString ObjectSortKey(const TkrModelObject *o, bool logical)
{
    // The kind decides which class the pointer is cast to, so each case must name the class that
    // belongs to its kind.
    switch (o->Kind()) {
    case okEntity: {
        const auto *e = static_cast<const TkrEntityInstance *>(o);
        return logical ? e->Name() : e->PhysicalName();
    }
    case okView: {
        const auto *v = static_cast<const TkrViewInstance *>(o);
        return logical ? v->Name() : v->PhysicalName();
    }
    case okIndex: {
        const auto *x = static_cast<const TkrIndex *>(o);
        return logical ? x->Name() : x->PhysicalName();
    }
    // Triggers, sources and code sets have one name, which serves as both the logical and the
    // physical key.
    case okTrigger: return static_cast<const TkrTrigger *>(o)->Name();
    case okSource: return static_cast<const TkrSource *>(o)->Name();
    case okDomain: {
        const auto *d = static_cast<const TkrDomain *>(o);
        return logical ? d->Name() : d->ColumnName();
    }
    case okCodeDefine: return static_cast<const TkrCodeDefine *>(o)->Name();
    case okRelation: {
        const TkrRelationFacts f = RelationFacts(o);
        const auto key = [logical](const TkrEntityInstance *e) {
            return e ? (logical ? e->Name() : e->PhysicalName()) : QString();
        };
        // A parent ORDERS with a child LINES gives "ORDERSLINES". A missing end adds nothing, so
        // such a relation sorts by the end it has.
        return key(f.Parent) + key(f.Child);
    }
    // Objects of other kinds get an empty key and are therefore equal in name to one another.
    default: return {};
    }
}

int CompareObjectName(const TkrModelObject *a, const TkrModelObject *b, bool logical)
{
    // The two objects may be of different kinds, as in a mixed list, because each one's key is
    // built from its own kind.
    return CompareNames(ObjectSortKey(a, logical), ObjectSortKey(b, logical), logical);
}
