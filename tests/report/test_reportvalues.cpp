/*
 * Checks the values that reports print for each kind of model object, along with cell text cutting
 * and sort comparers. The fixture loads two sample models afresh for each test, so a test may
 * change them in memory without affecting the next. Helpers find objects by name and hand them to
 * the item functions with a zero-based position and an item key. Typed turns the results into
 * texts that keep their type, since a blank, a 0 and a false must stay distinct in a report.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/view.h"
#include "report/reportvalues.h"

using namespace Qt::StringLiterals;

namespace {

// The sample models are found through KR_TEST_FIXTURES. Without it the path starts at /models/ and
// the models do not load.
QString Fixture(const QString &name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name;
}

// The document owns the model; m() lends a pointer that is valid only while this object lives.
struct Loaded
{
    TkrModelDocumentData doc;
    TkrModelInstance *m() const { return doc.Model.get(); }
};

Loaded Load(const QString &name)
{
    return Loaded{LoadModelDocument(Fixture(name))};
}

// Returns the first object with exactly this name, or nullptr. Attr and Index use their entity
// without a check, so a wrong entity name in a test ends in a crash and not in a failed
// expectation.
template <class T> T *ByName(const TkrTypedList<T> &list, const QString &name)
{
    for (T *o : list)
        if (o->Name() == name)
            return o;
    return nullptr;
}

TkrEntityInstance *ValuesEntity(const TkrModelInstance *m, const QString &name)
{
    return ByName(m->Entities(), name);
}

TkrAttribute *Attr(const TkrEntityInstance *e, const QString &name)
{
    return ByName(e->Attributes(), name);
}

TkrIndex *Index(const TkrEntityInstance *e, const QString &name)
{
    return ByName(e->Indexes(), name);
}

// The lookup itself goes through RelationItemValue, so if rtRelationName breaks, the tests that
// use relations fail already at finding them.
TkrModelObject *Relation(const TkrModelInstance *m, const QString &physical)
{
    for (TkrModelObject *r : m->Relations().RawItems())
        if (RelationItemValue(r, 0, rtRelationName).toString() == physical)
            return r;
    return nullptr;
}

// A value with its type: "s:text", "i:12", "b:true", or "" for empty text.
QString Typed(const QVariant &v)
{
    // A blank must be an empty string to give "" here. An invalid QVariant goes to the default
    // branch and gives a text starting with "?", so it cannot pass as a blank by accident.
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isEmpty() ? QString() : u"s:"_s + v.toString();
    case QMetaType::Int: return u"i:"_s + QString::number(v.toInt());
    case QMetaType::Bool: return v.toBool() ? u"b:true"_s : u"b:false"_s;
    default: return u"?"_s + QString::fromLatin1(v.typeName());
    }
}

class SalesValues : public ::testing::Test
{
protected:
    Loaded sales = Load(u"sales.zev"_s);
    Loaded defs = Load(u"definitions.zev"_s);
    // Members are initialized in the order they are declared, so sales has to stand above m.
    // Objects reached through m or defs belong to the fixture and must not be deleted by a test.
    TkrModelInstance *m = sales.m();
};

} // namespace

TEST_F(SalesValues, AttributeItemsGiveTheirTextsAndTypes)
{
    TkrEntityInstance *item = ValuesEntity(m, u"注文明細"_s);
    TkrEntityInstance *customer = ValuesEntity(m, u"顧客"_s);
    // rtSeq is the position plus one. rtIsPrimaryKey is the place within the key and not a flag,
    // so the second key column gives 2. A scale of 0 is printed for NUMBER but left blank for a
    // type without a scale, which is why the expected values carry their type.
    struct Case
    {
        const char *what;
        TkrAttribute *attr;
        TkrRepData item;
        QString expected;
    } cases[] = {
        {"seq", Attr(item, u"数量"_s), rtSeq, u"i:4"_s},
        {"name", Attr(item, u"数量"_s), rtAttrName, u"s:数量"_s},
        {"fk name", Attr(item, u"商品コード"_s), rtAttrNameFK, u"s:商品コード (FK)"_s},
        {"no fk", Attr(item, u"数量"_s), rtAttrNameFK, u"s:数量"_s},
        {"second key column", Attr(item, u"明細番号"_s), rtIsPrimaryKey, u"i:2"_s},
        {"not a key column", Attr(item, u"数量"_s), rtIsPrimaryKey, u""_s},
        {"type", Attr(item, u"数量"_s), rtDataType, u"s:NUMBER"_s},
        {"length", Attr(item, u"数量"_s), rtDataLength, u"i:5"_s},
        {"no length", Attr(ValuesEntity(m, u"注文"_s), u"注文日"_s), rtDataLength, u""_s},
        {"scale 0 of a scaled type", Attr(item, u"数量"_s), rtDataScale, u"i:0"_s},
        {"scale 0 of a type without", Attr(item, u"商品コード"_s), rtDataScale, u""_s},
        {"not null", Attr(item, u"数量"_s), rtNotNull, u"s:Y"_s},
        {"nullable", Attr(item, u"商品コード"_s), rtNotNull, u""_s},
        {"entity", Attr(item, u"数量"_s), rtTableName, u"s:ORDER_ITEM"_s},
        {"comment", Attr(customer, u"顧客区分"_s), rtAttrDefine, u"s:P:個人 C:法人"_s},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.attr, nullptr) << c.what;
        // The position comes from the entity's own list: 数量 is at index 3 and so prints as 4. The
        // null check has to come first, as this line already uses the attribute.
        const int pos = int(c.attr->Entity()->Attributes().IndexOf(c.attr));
        EXPECT_EQ(Typed(AttrItemValue(c.attr, pos, c.item, m, 0)), c.expected) << c.what;
    }
}

TEST_F(SalesValues, IndexItemsNameTheFunctionIndexOnlyForTargetsThatHaveIt)
{
    TkrIndex *func = Index(ValuesEntity(m, u"商品"_s), u"商品名索引"_s);
    TkrIndex *dated = Index(ValuesEntity(m, u"注文"_s), u"注文日索引"_s);
    // For the model's own target the function index prints its expression in both the logical and
    // the physical column list; an ordinary index lists its column names, which differ between the
    // two.
    EXPECT_EQ(IndexItemValue(func, 1, rtIndexType, m).toString(), u"重複不可キー(ファンクション索引)"_s);
    EXPECT_EQ(IndexItemValue(func, 1, rtIndexColsL, m).toString(), u"UPPER(PRODUCT_NAME)"_s);
    EXPECT_EQ(IndexItemValue(func, 1, rtIndexColsP, m).toString(), u"UPPER(PRODUCT_NAME)"_s);
    EXPECT_EQ(IndexItemValue(dated, 1, rtIndexType, m).toString(), u"重複可能キー"_s);
    EXPECT_EQ(IndexItemValue(dated, 1, rtIndexColsL, m).toString(), u"注文日, 顧客ID"_s);
    EXPECT_EQ(IndexItemValue(dated, 1, rtIndexColsP, m).toString(), u"ORDER_DATE, CUSTOMER_ID"_s);
    // The position passed is zero-based, so 1 prints as 2.
    EXPECT_EQ(IndexItemValue(dated, 1, rtSeq, m).toInt(), 2);
    EXPECT_EQ(IndexItemValue(dated, 1, rtTableName, m).toString(), u"ORDERS"_s);
    EXPECT_EQ(IndexItemValue(dated, 1, rtStorageType, m).toString(), u"標準"_s);

    // Switching the target in memory is enough, since the values follow the model's current
    // setting. The same index then loses the function note and lists the plain column PRODUCT_NAME
    // without UPPER.
    m->DBOption.DBType = dtSQLServer;
    EXPECT_EQ(IndexItemValue(func, 1, rtIndexType, m).toString(), u"重複不可キー"_s);
    EXPECT_EQ(IndexItemValue(func, 1, rtIndexColsP, m).toString(), u"PRODUCT_NAME"_s);

    TkrAttribute *date = Attr(ValuesEntity(m, u"注文"_s), u"注文日"_s);
    // A date has no length and no scale: blank, as in the entity's rows.
    EXPECT_EQ(IndexColumnItemValue(date, dated, 1, rtDataLength, m).toString(), QString());
    EXPECT_EQ(IndexColumnItemValue(date, dated, 1, rtDataScale, m).toString(), QString());
    EXPECT_EQ(IndexColumnItemValue(date, dated, 1, rtDataLength, m), AttrItemValue(date, 1, rtDataLength, m, 0));
    // An index column row can also ask for items of its index; the type and physical name come
    // from dated and not from the attribute.
    EXPECT_EQ(IndexColumnItemValue(date, dated, 1, rtIndexType).toString(), u"重複可能キー"_s);
    EXPECT_EQ(IndexColumnItemValue(date, dated, 1, rtIndexPName).toString(), u"IX_ORDERS_DATE"_s);
}

TEST_F(SalesValues, RelationshipItemsNameBothEndsAndTheKeyPairs)
{
    TkrModelObject *items = Relation(m, u"FK_ITEM_ORDERS"_s);
    TkrModelObject *product = Relation(m, u"FK_ITEM_PRODUCT"_s);
    // Both relations are used by every case below, so the test stops here if one was not found.
    ASSERT_TRUE(items && product);
    // The P items describe the 注文 end and the C items the ORDER_ITEM end. Cardinality is a word,
    // and its constant comes as a separate item: 定数 goes with 4. The delete and update actions are
    // plain numbers. The key pair text ends in a blank, which belongs to the expected value.
    struct Case
    {
        TkrModelObject *rel;
        TkrRepData item;
        QString expected;
    } cases[] = {
        {items, rtRelationType, u"s:依存"_s},
        {product, rtRelationType, u"s:非依存"_s},
        {items, rtCardinality, u"s:1 以上"_s},
        {product, rtCardinality, u"s:定数"_s},
        {product, rtCardConst, u"i:4"_s},
        {items, rtNotNulls, u"b:true"_s},
        {items, rtPEntityName, u"s:注文"_s},
        {items, rtCTableName, u"s:ORDER_ITEM"_s},
        {items, rtCDelAction, u"i:3"_s},
        {items, rtPUpdAction, u"i:1"_s},
        {items, rtRelationIndex, u"s:(ORDER_ID, ORDER_ID) "_s},
        {product, rtRelDefine, u"s:商品の削除でNULL"_s},
        {items, rtShowType, u"s:両方"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Typed(RelationItemValue(c.rel, 0, c.item)), c.expected) << RepDataKey(c.item).toStdString();
}

TEST_F(SalesValues, ViewItemsReadTheirFromItemsAndColumns)
{
    // The FROM list of 顧客別注文数 has ORDERS with alias O at index 1. That of 大口顧客 has another view at
    // index 0 and a sub-query with alias K at index 1.
    TkrViewInstance *counts = ByName(m->Views(), u"顧客別注文数"_s);
    TkrViewInstance *large = ByName(m->Views(), u"大口顧客"_s);
    EXPECT_EQ(ViewTableItemValue(counts, 1, rtTabPName, m).toString(), u"ORDERS"_s);
    EXPECT_EQ(ViewTableItemValue(counts, 1, rtTabLName, m).toString(), u"注文"_s);
    EXPECT_EQ(ViewTableItemValue(counts, 1, rtTabAlias, m).toString(), u"O"_s);
    // A view in the FROM list; a sub-query has no table items but its alias.
    EXPECT_EQ(ViewTableItemValue(large, 0, rtTabPName, m).toString(), u"V_CUSTOMER_ORDERS"_s);
    EXPECT_EQ(ViewTableItemValue(large, 1, rtTabPName, m).toString(), u""_s);
    EXPECT_EQ(ViewTableItemValue(large, 1, rtTabAlias, m).toString(), u"K"_s);
    EXPECT_EQ(ViewColumnItemValue(counts, 2, rtColValue, m).toString(), u"COUNT(O.ORDER_ID)"_s);
    EXPECT_EQ(ViewColumnItemValue(counts, 2, rtColDefine, m).toString(), u"注文数"_s);
    // Index 2 is the third column, and the printed number counts from 1.
    EXPECT_EQ(ViewColumnItemValue(counts, 2, rtSeq, m).toInt(), 3);
    // Past the end of a list: empty, never a crash.
    EXPECT_EQ(Typed(ViewColumnItemValue(large, 5, rtColName, m)), u""_s);
    EXPECT_EQ(Typed(ViewTableItemValue(large, 5, rtTabPName, m)), u""_s);
    EXPECT_EQ(ViewItemValue(counts, 0, rtWhere, m).toString(), u"C.CUSTOMER_ID = O.CUSTOMER_ID"_s);
    EXPECT_EQ(ViewItemValue(counts, 0, rtViewDefine, m).toString(), u"集計用"_s);
}

TEST_F(SalesValues, TableRulesAndStorageFollowTheStorageType)
{
    TkrEntityInstance *orders = ValuesEntity(m, u"注文"_s);
    EXPECT_EQ(EntityRuleItemValue(orders, 0, rtRuleName).toString(), u"CK_ORDERS_DATE"_s);
    EXPECT_EQ(EntityRuleItemValue(orders, 0, rtRulevalue).toString(), u"ORDER_DATE >= DATE '2000-01-01'"_s);
    // Index 3 lies past the rules of this table, and the value is blank, not an error.
    EXPECT_EQ(Typed(EntityRuleItemValue(orders, 3, rtRuleName)), u""_s);

    // Table space and partition key are both set, yet which of them prints depends on the storage
    // type. Standard storage shows the table space and the logging flag and leaves the partition
    // key blank.
    orders->Storage().SetTableSpace(u"USERS"_s);
    orders->Storage().SetPartitionKey(u"ORDER_DATE"_s);
    EXPECT_EQ(EntityItemValue(orders, 0, rtTableSpace, m).toString(), u"USERS"_s);
    EXPECT_EQ(Typed(EntityItemValue(orders, 0, rtLogging, m)), u"b:false"_s);
    EXPECT_EQ(Typed(EntityItemValue(orders, 0, rtPartitionKey, m)), u""_s);
    // With range partitioning it turns round: table space and logging become blank, although the
    // table space is still set, and the partition key appears.
    orders->Storage().SetStorageType(stRange);
    EXPECT_EQ(Typed(EntityItemValue(orders, 0, rtTableSpace, m)), u""_s);
    EXPECT_EQ(Typed(EntityItemValue(orders, 0, rtLogging, m)), u""_s);
    EXPECT_EQ(EntityItemValue(orders, 0, rtPartitionKey, m).toString(), u"ORDER_DATE"_s);
    EXPECT_EQ(EntityItemValue(orders, 0, rtStorageType, m).toString(), u"レンジパーティション"_s);
    EXPECT_EQ(Typed(EntityItemValue(orders, 0, rtIMUsedTbl, m)), u""_s);
    // This flag prints as a mark when set and as a blank when not, unlike rtLogging, which comes
    // as a bool.
    orders->InMemory().SetUsedTbl(true);
    EXPECT_EQ(EntityItemValue(orders, 0, rtIMUsedTbl, m).toString(), u"●"_s);
}

TEST_F(SalesValues, DefinitionsDomainsAndCodes)
{
    TkrModelInstance *d = defs.m();
    TkrDomain *price = ByName(d->Domains(), u"単価"_s);
    TkrDomain *created = ByName(d->Domains(), u"登録日"_s);
    TkrDomain *gender = ByName(d->Domains(), u"性別区分"_s);
    EXPECT_EQ(Typed(DomainItemValue(price, 0, rtDataLength)), u"i:12"_s);
    EXPECT_EQ(Typed(DomainItemValue(price, 0, rtDataScale)), u"i:2"_s);
    // A domain without a length gives 0, where an attribute without one gives a blank.
    EXPECT_EQ(Typed(DomainItemValue(created, 0, rtDataLength)), u"i:0"_s);
    EXPECT_EQ(Typed(DomainItemValue(price, 0, rtNotNull)), u"s:Y"_s);
    // The mark the other documents print for 必須, never the word for true.
    for (TkrDomain *x : d->Domains())
        EXPECT_EQ(Typed(DomainItemValue(x, 0, rtNotNull)), x->NotNull() ? u"s:Y"_s : QString());
    EXPECT_EQ(DomainItemValue(price, 0, rtDGroupName).toString(), u"金額"_s);
    EXPECT_EQ(DomainItemValue(price, 0, rtDomainDefine).toString(), u"税抜単価"_s);
    EXPECT_EQ(DomainItemValue(gender, 0, rtCodeDefineName).toString(), u"性別"_s);
    EXPECT_EQ(Typed(DomainItemValue(created, 0, rtDGroupName)), u""_s);

    TkrEntityInstance *member = ValuesEntity(d, u"会員"_s);
    // The list joins code and name with a colon and the entries with a comma and a blank.
    EXPECT_EQ(AttrItemValue(Attr(member, u"性別"_s), 1, rtCodeDefineList, d, 0).toString(),
              u"1:男性, 2:女性, 9:不明"_s);
    EXPECT_EQ(AttrItemValue(Attr(member, u"性別"_s), 1, rtCodeDefineName, d, 0).toString(), u"性別"_s);
    EXPECT_EQ(EntityItemValue(member, 0, rtTableDBMap, d).toString(), u"販売"_s);
    EXPECT_EQ(EntityItemValue(member, 0, rtTableSchema, d).toString(), u"SALES"_s);

    TkrCodeDefine *state = ByName(d->CodeDefines(), u"状態"_s);
    // Codes and names are read by the same index from two lists, so index 1 must give D and 削除
    // together.
    EXPECT_EQ(CodeItemValue(state, 1, rtCodeList).toString(), u"D"_s);
    EXPECT_EQ(CodeItemValue(state, 1, rtCodeNameList).toString(), u"削除"_s);
    EXPECT_EQ(CodeDefineItemValue(state, 0, rtCodeDefineName).toString(), u"状態"_s);
    EXPECT_EQ(DefaultItemValue(ByName(d->Defaults(), u"今日"_s), 0, rtDefaultValue).toString(), u"SYSDATE"_s);
    EXPECT_EQ(RuleItemValue(ByName(d->Rules(), u"百分率"_s), 1, rtRulevalue).toString(), u"BETWEEN 0 AND 100"_s);
}

TEST_F(SalesValues, CodeListsOfUnequalLengthGiveEmptyValues)
{
    TkrCodeDefine *state = ByName(defs.m()->CodeDefines(), u"状態"_s);
    // Three codes face a single name. The item function must check the index against each list on
    // its own: index 2 gives the code X but a blank name, and index 7 is past both.
    state->SetCodeList({u"A"_s, u"D"_s, u"X"_s});
    state->SetCodeNameList({u"有効"_s});
    EXPECT_EQ(Typed(CodeItemValue(state, 2, rtCodeList)), u"s:X"_s);
    EXPECT_EQ(Typed(CodeItemValue(state, 2, rtCodeNameList)), u""_s);
    EXPECT_EQ(Typed(CodeItemValue(state, 7, rtCodeList)), u""_s);
    TkrAttribute *a = Attr(ValuesEntity(defs.m(), u"会員"_s), u"性別"_s);
    a->SetCodeDefine(state);
    // Codes without a name are kept with their colon, so no code drops out of the printed list.
    EXPECT_EQ(AttrItemValue(a, 1, rtCodeDefineList, defs.m(), 0).toString(), u"A:有効, D:, X:"_s);
}

TEST_F(SalesValues, ModelItemsTakeTheDatesOfTheGivenFile)
{
    QTemporaryDir dir;
    // The time stamp is changed on a copy, so the shared sample file stays as it is.
    const QString file = dir.filePath(u"copy.zev"_s);
    ASSERT_TRUE(QFile::copy(Fixture(u"sales.zev"_s), file));
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 8));
    {
        // Setting a file time needs an open file, and the inner block closes it again before the
        // dates are read.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(ModelItemValue(m, rtUpdateDate, file).toDateTime(), stamp);
    // The creation time of the copy is whenever the test runs, so it can be checked only for being
    // valid.
    EXPECT_TRUE(ModelItemValue(m, rtCreateDate, file).toDateTime().isValid());
    // Another model's file is never asked: without a file the date is 0.
    EXPECT_EQ(ModelItemValue(m, rtUpdateDate, QString()).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(ModelItemValue(m, rtTitle, file).toString(), u"受注管理"_s);
    EXPECT_EQ(ModelItemValue(m, rtVersion, file).toString(), u"2.3"_s);
    EXPECT_EQ(ReportValueText(ModelItemValue(m, rtUpdateDate, file)), u"2021/03/04 05:06:08"_s);
}

TEST(ReportCellTextTest, CommentsAreTrimmedAndCut)
{
    EXPECT_EQ(ReportCellText(u"  text \r\n"_s), u"text"_s);
    EXPECT_EQ(ReportCellText(u"a\r\nb"_s), u"a\nb"_s);
    // The cut is at 911 UTF-16 units, as QString counts them.
    EXPECT_EQ(ReportCellText(QString(1000, u'x')).size(), 911);
    // A cut never leaves half a surrogate pair.
    const QString pair = u"𠮷"_s;
    // 𠮷 takes two UTF-16 units, so the text has 912. A cut at 911 would keep the first half of the
    // pair; the whole character is dropped and 910 units remain.
    EXPECT_EQ(ReportCellText(QString(910, u'x') + pair).size(), 910);
}

TEST_F(SalesValues, TextsOverTheCellLimitAreCutThere)
{
    TkrViewInstance *counts = ByName(m->Views(), u"顧客別注文数"_s);
    // The texts have 40007 and 33000 units, both over kCellTextLimit, and must be cut to exactly
    // that size.
    counts->SetDDL(u"SELECT "_s + QString(40000, u'x'));
    counts->SetWhere(QString(33000, u'w'));
    EXPECT_EQ(ViewItemValue(counts, 0, rtDDL, m).toString().size(), kCellTextLimit);
    EXPECT_EQ(ViewItemValue(counts, 0, rtWhere, m).toString().size(), kCellTextLimit);
    // Line ends become a single line feed here too, as in ReportCellText, though the two functions
    // cut at different lengths.
    EXPECT_EQ(CellSafeText(u"a\r\nb"_s), u"a\nb"_s);
}

// The last argument chooses the names to compare: true takes the logical ones, false the physical
// ones.
TEST_F(SalesValues, ComparersFoldAsciiCaseAndFollowTheSortFlag)
{
    TkrEntityInstance *customer = ValuesEntity(m, u"顧客"_s);
    TkrEntityInstance *product = ValuesEntity(m, u"商品"_s);
    // 顧客 (こきゃく) before 商品 (しょうひん) by logical name, as the report
    // window lists them, though 商 (U+5546) comes first by code point;
    // CUSTOMER before PRODUCT.
    EXPECT_LT(CompareEntityName(customer, product, true), 0);
    EXPECT_LT(CompareEntityName(customer, product, false), 0);
    // With case ignored, abc comes before ABD because c is before d. A comparison by code point
    // would put the upper-case name first and turn the sign round, so this pair tells the two
    // apart.
    customer->SetPhysicalName(u"abc"_s);
    product->SetPhysicalName(u"ABD"_s);
    EXPECT_LT(CompareEntityName(customer, product, false), 0);
    EXPECT_LT(CompareObjectName(customer, product, false), 0);
    TkrModelObject *a = Relation(m, u"FK_ITEM_ORDERS"_s);   // ORDERS + ORDER_ITEM
    TkrModelObject *b = Relation(m, u"FK_ITEM_PRODUCT"_s);  // ABD + ORDER_ITEM
    // A relation sorts by the names of its two ends joined together. ORDERS stands against ABD,
    // the name set above, so the first relation comes later.
    EXPECT_GT(CompareRelationName(a, b, false), 0);
    // With the flag set, the key joins the logical names 商品 and 注文明細 without a separator.
    EXPECT_EQ(ObjectSortKey(b, true), u"商品注文明細"_s);
}
