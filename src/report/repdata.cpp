/*
 * Gives each report item two texts, a caption and a key, finds an item again from either text, and
 * lists which items belong to which kind of report. An item's enum value is its row number in one
 * constant table; two hashes built from that table on first use serve the search by text. The list
 * functions chain: a kind from RepReportKinds goes into RepBodyKinds, and a kind from either goes
 * into RepCellItems for its single values. The same enum serves for kinds and values alike.
 * Nothing changes once built, so the functions need no order of calls.
 */
#include "report/repdata.h"

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// One row of Table(). The two texts may be equal, as for PCTFREE, or differ only in form, as for
// "FILL FACTOR" and "FillFactor", so every lookup has to say which of them it means.
struct TRepText
{
    QString Caption;
    QString Key;
};

// The table is a local static, built on the first call. Index() can therefore rely on it being
// complete, whichever of the two is asked for first.
const std::array<TRepText, kRepDataCount> &Table()
{
    // Rows are found by position alone: row i belongs to TkrRepData(i), and the names at the line
    // ends are not checked by the compiler. A new item needs its row at the place of its
    // enumerator and kRepDataCount raised with it; a row put in elsewhere shifts the texts of all
    // items after it. Too many rows do not compile, but too few do: the items at the end then get
    // empty texts, and a search for an empty string would find one of them.
    static const std::array<TRepText, kRepDataCount> table{{
        {u"モデル"_s, u"MODEL"_s},                            // rtModel
        {u"デフォルト"_s, u"DEF"_s},                          // rtDefault
        {u"制約"_s, u"RULE"_s},                               // rtRule
        {u"ドメイン"_s, u"DOMAIN"_s},                         // rtDomain
        {u"エンティティ"_s, u"ENTITY"_s},                     // rtEntity
        {u"属性"_s, u"ATTR"_s},                               // rtAttr
        {u"インデックス"_s, u"INDEX"_s},                      // rtIndex
        {u"インデックス列"_s, u"INDEXCOLUMN"_s},              // rtIndexColumn
        {u"表制約"_s, u"ENTITYRULE"_s},                       // rtEntityRule
        {u"ビュー"_s, u"VIEW"_s},                             // rtView
        {u"ビューテーブル"_s, u"VIEWENTITY"_s},               // rtViewTable
        {u"ビュー列"_s, u"VIEWCOLUMN"_s},                     // rtViewColumn
        {u"リレーション"_s, u"RELATION"_s},                   // rtRelation
        {u"リレーションリスト"_s, u"RELATIONLIST"_s},         // rtRelationList
        {u"オブジェクトリスト"_s, u"OBJECTLIST"_s},           // rtObjectList
        {u"連番"_s, u"SEQ"_s},                                // rtSeq
        {u"属性名"_s, u"ATTRNAME"_s},                         // rtAttrName
        {u"属性名(FK付与)"_s, u"ATTRNAMEFK"_s},               // rtAttrNameFK
        {u"属性定義"_s, u"ATTRCOMMENT"_s},                    // rtAttrDefine
        {u"主キー"_s, u"PK"_s},                               // rtIsPrimaryKey
        {u"ドメイン名"_s, u"DOMAINNAME"_s},                   // rtDomainName
        {u"カラム名"_s, u"COLUMNNAME"_s},                     // rtColumnName
        {u"データ型"_s, u"DATATYPE"_s},                       // rtDataType
        {u"長さ"_s, u"LENGTH"_s},                             // rtDataLength
        {u"精度"_s, u"SCALE"_s},                              // rtDataScale
        {u"必須"_s, u"NULL"_s},                               // rtNotNull
        {u"ドメイン定義"_s, u"DOMAINCOMMENT"_s},              // rtDomainDefine
        {u"ドメイングループ名"_s, u"DOMAINGROUPNAME"_s},      // rtDGroupName
        {u"インデックス名(論理)"_s, u"INDEXNAME"_s},          // rtIndexLName
        {u"インデックス名(物理)"_s, u"INDEXP-NAME"_s},        // rtIndexPName
        {u"インデックスタイプ"_s, u"I-TYPE"_s},               // rtIndexType
        {u"インデックス定義"_s, u"INDEXCOMMENT"_s},           // rtIndexDefine
        {u"インデックス列(論理)"_s, u"INDEXCOLUMNNAME"_s},    // rtIndexColsL
        {u"インデックス列(物理)"_s, u"INDEXCOLUMNP-NAME"_s},  // rtIndexColsP
        {u"エンティティ名"_s, u"ENTITYNAME"_s},               // rtEntityName
        {u"テーブル名"_s, u"ENTITYP-NAME"_s},                 // rtTableName
        {u"テーブルスキーマ"_s, u"ENTITYSCHEMA"_s},           // rtTableSchema
        {u"テーブルDBマッピング"_s, u"ENTITYDBMAPPING"_s},    // rtTableDBMap
        {u"エンティティ定義"_s, u"ENTITYCOMMENT"_s},          // rtEntityDefine
        {u"ビューテーブル名(論理)"_s, u"VIEWENTITYNAME"_s},   // rtTabLName
        {u"ビューテーブル名(物理)"_s, u"VIEWENTITYP-NAME"_s}, // rtTabPName
        {u"ビューテーブル別名"_s, u"VIEWENTITYALIAS"_s},      // rtTabAlias
        {u"ビュー列名(論理)"_s, u"VIEWCOLUMNNAME"_s},         // rtColName
        {u"ビュー列式"_s, u"VIEWCOLUMNVALUE"_s},              // rtColValue
        {u"ビュー列別名"_s, u"VIEWCOLUMNALIAS"_s},            // rtColAlias
        {u"ビュー列定義"_s, u"VIEWCOLUMNCOMMENT"_s},          // rtColDefine
        {u"ビュー名(論理)"_s, u"VIEWNAME"_s},                 // rtViewLName
        {u"ビュー名(物理)"_s, u"VIEWP-NAME"_s},               // rtViewPName
        {u"ビュースキーマ"_s, u"VIEWSCHEMA"_s},               // rtViewSchema
        {u"ビューDBマッピング"_s, u"VIEWDBMAPPING"_s},        // rtViewDBMap
        {u"ビュー定義"_s, u"VIEWCOMMENT"_s},                  // rtViewDefine
        {u"条件式"_s, u"WHERE"_s},                            // rtWhere
        {u"DDL文"_s, u"SQL"_s},                               // rtDDL
        {u"物理名"_s, u"RELATIONNAME"_s},                     // rtRelationName
        {u"リレーションタイプ"_s, u"R-TYPE"_s},               // rtRelationType
        {u"親の必須"_s, u"RELATIONNULL"_s},                   // rtNotNulls
        {u"カーディナリティ"_s, u"CARDINALITY"_s},            // rtCardinality
        {u"カーディナリティ定数"_s, u"CARDINALITYC"_s},       // rtCardConst
        {u"動詞句(親から子)"_s, u"VERBP-C"_s},                // rtVerbPtoC
        {u"動詞句(子から親)"_s, u"VERBC-P"_s},                // rtVerbCtoP
        {u"リレーション定義"_s, u"RELATIONCOMMENT"_s},        // rtRelDefine
        {u"親エンティティ名"_s, u"P-ENTITYNAME"_s},           // rtPEntityName
        {u"親テーブル名"_s, u"P-ENTITYP-NAME"_s},             // rtPTableName
        {u"親テーブルスキーマ"_s, u"P-ENTITYSCHEMA"_s},       // rtPTableSchema
        {u"子エンティティ名"_s, u"C-ENTITYNAME"_s},           // rtCEntityName
        {u"子テーブル名"_s, u"C-ENTITYP-NAME"_s},             // rtCTableName
        {u"子テーブルスキーマ"_s, u"C-ENTITYSCHEMA"_s},       // rtCTableSchema
        {u"親INSERTアクション"_s, u"P-ENTITYINS"_s},          // rtPInsAction
        {u"親UPDATEアクション"_s, u"P-ENTITYUPD"_s},          // rtPUpdAction
        {u"親DELETEアクション"_s, u"P-ENTITYDEL"_s},          // rtPDelAction
        {u"子INSERTアクション"_s, u"C-ENTITYINS"_s},          // rtCInsAction
        {u"子UPDATEアクション"_s, u"C-ENTITYUPD"_s},          // rtCUpdAction
        {u"子DELETEアクション"_s, u"C-ENTITYDEL"_s},          // rtCDelAction
        {u"使用キー"_s, u"RELATIONINDEX"_s},                  // rtRelationIndex
        {u"論理/物理"_s, u"SHOWTYPE"_s},                      // rtShowType
        {u"デフォルト名"_s, u"DEFNAME"_s},                    // rtDefaultName
        {u"デフォルト値"_s, u"DEFVALUE"_s},                   // rtDefaultValue
        {u"制約名"_s, u"RULENAME"_s},                         // rtRuleName
        {u"制約値"_s, u"RULEVALUE"_s},                        // rtRulevalue
        {u"コード定義"_s, u"CODEDEFINE"_s},                   // rtCodeDefine
        {u"コード定義リスト"_s, u"DEFINES"_s},                // rtCodeDefineList
        {u"コード定義名称"_s, u"CODEDEFINENAME"_s},           // rtCodeDefineName
        {u"コードリスト"_s, u"CODE"_s},                       // rtCodeList
        {u"コード名リスト"_s, u"CODENAME"_s},                 // rtCodeNameList
        {u"照合順序"_s, u"COLLATE"_s},                        // rtCollate
        {u"領域タイプ"_s, u"S-TYPE"_s},                       // rtStorageType
        {u"表領域"_s, u"TBS"_s},                              // rtTableSpace
        {u"FILL FACTOR"_s, u"FillFactor"_s},                  // rtFillFactor
        {u"ALLOW PAGE LOCKS"_s, u"AllowPageLocks"_s},         // rtAllowPageLocks
        {u"IGNORE DUP KEY"_s, u"IgnoreDupKey"_s},             // rtIgnoreDupKey
        {u"LOGGING"_s, u"LOG"_s},                             // rtLogging
        {u"PCTFREE"_s, u"PCTFREE"_s},                         // rtPctFree
        {u"PCTUSED"_s, u"PCTUSED"_s},                         // rtPctUsed
        {u"INITRANS"_s, u"INITRANS"_s},                       // rtIniTrans
        {u"MAXTRANS"_s, u"MAXTRANS"_s},                       // rtMaxTrans
        {u"INIT EXTENT"_s, u"INIT"_s},                        // rtInitExtent
        {u"NEXT EXTENT"_s, u"NEXT"_s},                        // rtNextExtent
        {u"PCT INCREASE"_s, u"PCTINC"_s},                     // rtPctIncrease
        {u"MIN EXTENT"_s, u"MIN"_s},                          // rtMinExtent
        {u"MAX EXTENT"_s, u"MAX"_s},                          // rtMaxExtent
        {u"FREE LIST"_s, u"FLIST"_s},                         // rtFreeLists
        {u"FREE GROUP"_s, u"FGROUP"_s},                       // rtFreeGroup
        {u"BUFFER POOL"_s, u"BUF"_s},                         // rtBufferPool
        {u"CACHE"_s, u"CACHE"_s},                             // rtCache
        {u"PARTITION KEY"_s, u"PART-KEY"_s},                  // rtPartitionKey
        {u"SUBPARTITION KEY"_s, u"SUBPART-KEY"_s},            // rtSubPartitionKey
        {u"ONCOMMIT"_s, u"ONCOMMIT"_s},                       // rtOnCommit
        {u"ファイルグループ"_s, u"FILEGROUP"_s},              // rtFileGroup
        {u"パーティション関数"_s, u"PARTTION-SCHEME"_s},      // rtPartitionScheme
        {u"パーティション列"_s, u"PARTTION-COLUMN"_s},        // rtPartitionColumn
        {u"ストレージエンジン"_s, u"STORAGEENGINE"_s},        // rtStorageEngine
        {u"オブジェクトタイプ"_s, u"OBJECTTYPE"_s},           // rtObjectType
        {u"オブジェクト"_s, u"OBJECTINFO"_s},                 // rtObjectInfo
        {u"オブジェクト名(論理)"_s, u"OBJECTLNAME"_s},        // rtObjectLName
        {u"オブジェクト名(物理)"_s, u"OBJECTPNAME"_s},        // rtObjectPName
        {u"スキーマ"_s, u"OBJECTSCHEMA"_s},                   // rtObjectSchema
        {u"定義情報"_s, u"OBJECTDEFINE"_s},                   // rtObjectDefine
        {u"DBマッピング"_s, u"DBMAPPING"_s},                  // rtObjectDBMap
        {u"タイトル"_s, u"MODELNAME"_s},                      // rtTitle
        {u"作成者"_s, u"AUTHOR"_s},                           // rtAuthor
        {u"バージョン"_s, u"VERSION"_s},                      // rtVersion
        {u"作成日"_s, u"CREATE"_s},                           // rtCreateDate
        {u"更新日"_s, u"UPDATE"_s},                           // rtUpdateDate
        {u"モデル定義"_s, u"COMMENT"_s},                      // rtModelDefine
        {u"IM列ストア（表）"_s, u"USEDTABLE"_s},              // rtIMUsedTbl
        {u"圧縮方法（表）"_s, u"COMPRESSIONTABLE"_s},         // rtIMCompTbl
        {u"優先度"_s, u"PRIORITY"_s},                         // rtIMPriority
        {u"DISTRIBUTE句"_s, u"DISTRIBUTE"_s},                 // rtIMDistribute
        {u"DUPLICATE句"_s, u"DUPLICATE"_s},                   // rtIMDuplicate
        {u"IM列ストア（列）"_s, u"USEDCOL"_s},                // rtIMUsedCol
        {u"圧縮方法（列）"_s, u"COMPRESSIONCOL"_s},           // rtIMCompCol
        {u"ストアドリスト"_s, u"STOREDLIST"_s},               // rtStoredList
    }};
    return table;
}

// One index per column; the texts are unique, so the first match in item
// order is the only one.
const QHash<QString, TkrRepData> &Index(int column)
{
    // Both hashes are filled together on the first call and kept for the rest of the run, so a
    // later search costs one hash lookup instead of a walk through the table.
    static const std::array<QHash<QString, TkrRepData>, 2> index = [] {
        std::array<QHash<QString, TkrRepData>, 2> out;
        // Runs from the last item to the first because insert() replaces the value of a key
        // already there. If items 3 and 7 had the same text, 7 would go in first and 3 would then
        // overwrite it, so the lower item wins, as in a search from the top.
        for (int i = kRepDataCount - 1; i >= 0; --i) {
            out[0].insert(Table()[i].Caption, TkrRepData(i));
            out[1].insert(Table()[i].Key, TkrRepData(i));
        }
        return out;
    }();
    // Reads column as RepDataTable does: 0 is the caption, any other number the key. The two must
    // agree, or a text written out with one column would not be found again with the same column.
    return index[column == 0 ? 0 : 1];
}

} // namespace

// The text of an item: its caption for column 0, its key for any other number. For rtEntity,
// column 0 gives エンティティ and column 1 gives ENTITY.
QString RepDataTable(TkrRepData item, int column)
{
    // at() checks the range, so a value outside the table throws std::out_of_range instead of
    // reading past the end.
    const TRepText &t = Table().at(item);
    return column == 0 ? t.Caption : t.Key;
}

// The reverse of RepDataTable, for the same column number. The text must match exactly, with its
// case and without extra blanks: "ENTITY" in column 1 gives rtEntity, while "Entity", or "ENTITY"
// in column 0, gives no value. Callers that must tell an unknown text from a real item use this
// function and not StrToRepData.
std::optional<TkrRepData> FindRepData(const QString &text, int column)
{
    const auto &index = Index(column);
    const auto it = index.constFind(text);
    if (it == index.cend())
        return std::nullopt;
    // Dereferencing a QHash iterator gives the stored value, here the item, not the text it was
    // found by.
    return *it;
}

// Like FindRepData, but an unknown text becomes rtModel. The result alone does not show whether
// the text was "MODEL" or simply not found.
TkrRepData StrToRepData(const QString &text, int column)
{
    return FindRepData(text, column).value_or(rtModel);
}

// The kinds a whole report can have. Each of them has its own case in RepBodyKinds and in
// RepCellItems; a kind added here needs both, or it comes back with empty lists.
QList<TkrRepData> RepReportKinds()
{
    return {rtModel, rtDomain, rtEntity, rtIndex, rtView, rtObjectList, rtCodeDefine};
}

// The kinds of repeated rows a report of the given kind can hold. Each kind returned here has a
// case in RepCellItems, which a new one needs too. A value that is not a report kind, such as
// rtAttr, gives an empty list.
QList<TkrRepData> RepBodyKinds(TkrRepData reportKind)
{
    switch (reportKind) {
    // The widest choice, and the one report that offers defaults, rules and relationships. The
    // finer parts are left to the narrower reports: index columns and table rules to rtEntity,
    // view tables and view columns to rtView.
    case rtModel:
        return {rtDefault, rtRule,     rtDomain,       rtEntity,     rtAttr,          rtIndex,
                rtView,    rtRelation, rtRelationList, rtCodeDefine, rtCodeDefineList};
    case rtDomain:
        return {rtAttr};
    case rtEntity:
        return {rtAttr, rtIndex, rtIndexColumn, rtEntityRule};
    case rtIndex:
        return {rtIndexColumn};
    case rtView:
        return {rtViewTable, rtViewColumn};
    case rtObjectList:
        return {rtObjectInfo, rtStoredList};
    case rtCodeDefine:
        return {rtCodeDefineList};
    default:
        return {};
    }
}

// The single values that can be printed for a kind, whether it came from RepReportKinds or
// RepBodyKinds. The list depends on the kind alone: rtAttr gives the same items under a model, a
// domain or an entity report. Where rtSeq occurs it stands first; rtModel, rtObjectList and
// rtCodeDefine go without it.
QList<TkrRepData> RepCellItems(TkrRepData kind)
{
    switch (kind) {
    case rtModel:
        return {rtTitle, rtAuthor, rtVersion, rtCreateDate, rtUpdateDate, rtModelDefine};
    case rtDefault:
        return {rtSeq, rtDefaultName, rtDefaultValue};
    case rtRule:
        return {rtSeq, rtRuleName, rtRulevalue};
    case rtDomain:
        return {rtSeq,     rtDomainName,   rtColumnName, rtDataType,     rtDataLength, rtDataScale,
                rtNotNull, rtDomainDefine, rtDGroupName, rtDefaultValue, rtRulevalue,  rtCodeDefine};
    // Storage settings of different database systems stand side by side in one list, since the
    // function is not told which database the model is for.
    case rtEntity:
        return {rtSeq,          rtEntityName,      rtTableName,       rtTableSchema,     rtTableDBMap,
                rtEntityDefine, rtStorageType,     rtTableSpace,      rtLogging,         rtPctFree,
                rtPctUsed,      rtIniTrans,        rtMaxTrans,        rtInitExtent,      rtNextExtent,
                rtPctIncrease,  rtMinExtent,       rtMaxExtent,       rtFreeLists,       rtFreeGroup,
                rtBufferPool,   rtCache,           rtPartitionKey,    rtSubPartitionKey, rtOnCommit,
                rtFileGroup,    rtPartitionScheme, rtPartitionColumn, rtStorageEngine,   rtIMUsedTbl,
                rtIMCompTbl,    rtIMPriority,      rtIMDistribute,    rtIMDuplicate};
    // Attribute rows also occur in model and domain reports, outside any single entity, so the
    // entity and table names are among the items. rtCodeDefineList, a row kind in other reports,
    // is a plain value here.
    case rtAttr:
        return {rtSeq,        rtAttrName,    rtAttrNameFK,   rtAttrDefine, rtIsPrimaryKey,   rtDomainName,
                rtColumnName, rtDataType,    rtDataLength,   rtDataScale,  rtNotNull,        rtEntityName,
                rtTableName,  rtTableSchema, rtDefaultValue, rtRulevalue,  rtCodeDefineList, rtCodeDefineName,
                rtCollate,    rtIMUsedCol,   rtIMCompCol};
    // Shares most storage items with rtEntity, but not all: rtFillFactor, rtAllowPageLocks and
    // rtIgnoreDupKey are offered only here, rtPctUsed and rtStorageEngine only there. A new
    // storage item has to be added to each list it applies to.
    case rtIndex:
        return {rtSeq,         rtIndexLName,  rtIndexPName,      rtIndexType,      rtIndexDefine,
                rtIndexColsL,  rtIndexColsP,  rtEntityName,      rtTableName,      rtTableSchema,
                rtStorageType, rtTableSpace,  rtFillFactor,      rtAllowPageLocks, rtIgnoreDupKey,
                rtLogging,     rtPctFree,     rtIniTrans,        rtMaxTrans,       rtInitExtent,
                rtNextExtent,  rtPctIncrease, rtMinExtent,       rtMaxExtent,      rtFreeLists,
                rtFreeGroup,   rtBufferPool,  rtCache,           rtPartitionKey,   rtSubPartitionKey,
                rtOnCommit,    rtFileGroup,   rtPartitionScheme, rtPartitionColumn};
    // Mixes the items of the column with the names of its index and its table, so a row can be
    // told apart when several indexes are listed together.
    case rtIndexColumn:
        return {rtSeq,        rtAttrName,  rtAttrDefine,  rtDomainName,   rtColumnName, rtDataType,
                rtDataLength, rtDataScale, rtNotNull,     rtIndexLName,   rtIndexPName, rtIndexType,
                rtEntityName, rtTableName, rtTableSchema, rtDefaultValue, rtRulevalue};
    case rtEntityRule:
        return {rtSeq, rtEntityName, rtTableName, rtTableSchema, rtRuleName, rtRulevalue};
    case rtView:
        return {rtSeq, rtViewLName, rtViewPName, rtViewSchema, rtViewDBMap, rtViewDefine, rtWhere, rtDDL};
    case rtViewTable:
        return {rtSeq,      rtTableDBMap, rtTabLName,  rtTabPName,
                rtTabAlias, rtViewLName,  rtViewPName, rtViewSchema};
    case rtViewColumn:
        return {rtSeq,       rtColName,   rtColValue,   rtColAlias, rtColDefine,
                rtViewLName, rtViewPName, rtViewSchema, rtViewDBMap};
    // Describes a relationship in full, with verbs, cardinality and the six actions.
    // rtRelationList below is the short form, yet rtRelationIndex and rtShowType are found only
    // there.
    case rtRelation:
        return {rtSeq,          rtRelationType, rtNotNulls,   rtCardinality,  rtCardConst,
                rtVerbPtoC,     rtVerbCtoP,     rtRelDefine,  rtPEntityName,  rtPTableName,
                rtPTableSchema, rtCEntityName,  rtCTableName, rtCTableSchema, rtPInsAction,
                rtPUpdAction,   rtPDelAction,   rtCInsAction, rtCUpdAction,   rtCDelAction};
    case rtRelationList:
        return {rtSeq,         rtRelationName, rtRelationType,  rtRelDefine,
                rtPEntityName, rtCEntityName,  rtRelationIndex, rtShowType};
    case rtObjectList:
        return {rtObjectType};
    case rtCodeDefine:
        return {rtCodeDefineName};
    case rtCodeDefineList:
        return {rtSeq, rtCodeList, rtCodeNameList};
    // The same items in the same order as rtStoredList. The cases are separate, so a change to one
    // does not reach the other.
    case rtObjectInfo:
        return {rtSeq, rtObjectLName, rtObjectPName, rtObjectSchema, rtObjectDefine, rtObjectDBMap};
    case rtStoredList:
        return {rtSeq, rtObjectLName, rtObjectPName, rtObjectSchema, rtObjectDefine, rtObjectDBMap};

    // Reached by items that are only values, such as rtSeq: they have nothing below them.
    default:
        return {};
    }
}

// A second set of items, which only the entity report has. It is a subset of what RepCellItems
// gives for rtIndex, limited to the names and columns of an index; every other kind gets an empty
// list.
QList<TkrRepData> RepBody2Items(TkrRepData reportKind)
{
    if (reportKind == rtEntity)
        return {rtSeq, rtIndexLName, rtIndexPName, rtIndexColsL, rtIndexColsP};
    return {};
}
