#pragma once
// The report items: what a definition document can describe (its report and
// body kinds) and the values it can print into cells. Files hold the keys,
// windows show the captions.

#include <QList>
#include <QString>
#include <optional>

enum TkrRepData : quint8 {
    rtModel,
    rtDefault,
    rtRule,
    rtDomain,
    rtEntity,
    rtAttr,
    rtIndex,
    rtIndexColumn,
    rtEntityRule,
    rtView,
    rtViewTable,
    rtViewColumn,
    rtRelation,
    rtRelationList,
    rtObjectList,
    rtSeq,
    rtAttrName,
    rtAttrNameFK,
    rtAttrDefine,
    rtIsPrimaryKey,
    rtDomainName,
    rtColumnName,
    rtDataType,
    rtDataLength,
    rtDataScale,
    rtNotNull,
    rtDomainDefine,
    rtDGroupName,
    rtIndexLName,
    rtIndexPName,
    rtIndexType,
    rtIndexDefine,
    rtIndexColsL,
    rtIndexColsP,
    rtEntityName,
    rtTableName,
    rtTableSchema,
    rtTableDBMap,
    rtEntityDefine,
    rtTabLName,
    rtTabPName,
    rtTabAlias,
    rtColName,
    rtColValue,
    rtColAlias,
    rtColDefine,
    rtViewLName,
    rtViewPName,
    rtViewSchema,
    rtViewDBMap,
    rtViewDefine,
    rtWhere,
    rtDDL,
    rtRelationName,
    rtRelationType,
    rtNotNulls,
    rtCardinality,
    rtCardConst,
    rtVerbPtoC,
    rtVerbCtoP,
    rtRelDefine,
    rtPEntityName,
    rtPTableName,
    rtPTableSchema,
    rtCEntityName,
    rtCTableName,
    rtCTableSchema,
    rtPInsAction,
    rtPUpdAction,
    rtPDelAction,
    rtCInsAction,
    rtCUpdAction,
    rtCDelAction,
    rtRelationIndex,
    rtShowType,
    rtDefaultName,
    rtDefaultValue,
    rtRuleName,
    rtRulevalue,
    rtCodeDefine,
    rtCodeDefineList,
    rtCodeDefineName,
    rtCodeList,
    rtCodeNameList,
    rtCollate,
    rtStorageType,
    rtTableSpace,
    rtFillFactor,
    rtAllowPageLocks,
    rtIgnoreDupKey,
    rtLogging,
    rtPctFree,
    rtPctUsed,
    rtIniTrans,
    rtMaxTrans,
    rtInitExtent,
    rtNextExtent,
    rtPctIncrease,
    rtMinExtent,
    rtMaxExtent,
    rtFreeLists,
    rtFreeGroup,
    rtBufferPool,
    rtCache,
    rtPartitionKey,
    rtSubPartitionKey,
    rtOnCommit,
    rtFileGroup,
    rtPartitionScheme,
    rtPartitionColumn,
    rtStorageEngine,
    rtObjectType,
    rtObjectInfo,
    rtObjectLName,
    rtObjectPName,
    rtObjectSchema,
    rtObjectDefine,
    rtObjectDBMap,
    rtTitle,
    rtAuthor,
    rtVersion,
    rtCreateDate,
    rtUpdateDate,
    rtModelDefine,
    rtIMUsedTbl,
    rtIMCompTbl,
    rtIMPriority,
    rtIMDistribute,
    rtIMDuplicate,
    rtIMUsedCol,
    rtIMCompCol,
    rtStoredList
};

constexpr int kRepDataCount = int(rtStoredList) + 1;

// Column 0 is the caption, column 1 the key.
QString RepDataTable(TkrRepData item, int column);
inline QString RepDataCaption(TkrRepData item)
{
    return RepDataTable(item, 0);
}
inline QString RepDataKey(TkrRepData item)
{
    return RepDataTable(item, 1);
}

// The item whose caption (column 0) or key (column 1) is exactly text;
// rtModel when none is, as a file without a known key reads as the model kind.
TkrRepData StrToRepData(const QString &text, int column);
// The same without the fallback: nothing when no item matches, so that a
// reader can tell an unknown key from "MODEL".
std::optional<TkrRepData> FindRepData(const QString &text, int column);

// The report kinds a definition can have, in the order the lists show them.
QList<TkrRepData> RepReportKinds();
// The body kinds offered for a report kind; none for any other item.
QList<TkrRepData> RepBodyKinds(TkrRepData reportKind);
// The cell items of a kind: the header cells take those of the report kind,
// the body cells those of the body kind.
QList<TkrRepData> RepCellItems(TkrRepData kind);
// The cells of the second body: the indexes of an entity's document.
QList<TkrRepData> RepBody2Items(TkrRepData reportKind);
