/*
 * Pins down the table of report items: their order, keys and captions, the lookups from text back
 * to an item, and which items each report kind offers. Lists of items are turned into one string
 * of keys by Keys, so a single comparison covers content and order, and a failure prints both
 * lists. The expected strings are written out by hand and not derived from the table, so a change
 * to the table has to be repeated here deliberately.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "report/repdata.h"

using namespace Qt::StringLiterals;

namespace {

// Joins the keys with single blanks in list order. Two lists with the same items in a different
// order therefore compare as different, which is intended: the order offered is part of what is
// tested.
QString Keys(const QList<TkrRepData> &items)
{
    QStringList out;
    for (TkrRepData i : items)
        out << RepDataKey(i);
    return out.join(u' ');
}

// Files written by earlier versions name items by these keys in this order:
// a key that moves or changes spelling loses what users stored.
const char16_t kAllKeys[] =
    u"MODEL DEF RULE DOMAIN ENTITY ATTR INDEX INDEXCOLUMN ENTITYRULE VIEW VIEWENTITY VIEWCOLUMN RELATION "
    u"RELATIONLIST OBJECTLIST SEQ ATTRNAME ATTRNAMEFK ATTRCOMMENT PK DOMAINNAME COLUMNNAME DATATYPE LENGTH "
    u"SCALE NULL DOMAINCOMMENT DOMAINGROUPNAME INDEXNAME INDEXP-NAME I-TYPE INDEXCOMMENT INDEXCOLUMNNAME "
    u"INDEXCOLUMNP-NAME ENTITYNAME ENTITYP-NAME ENTITYSCHEMA ENTITYDBMAPPING ENTITYCOMMENT VIEWENTITYNAME "
    u"VIEWENTITYP-NAME VIEWENTITYALIAS VIEWCOLUMNNAME VIEWCOLUMNVALUE VIEWCOLUMNALIAS VIEWCOLUMNCOMMENT "
    u"VIEWNAME VIEWP-NAME VIEWSCHEMA VIEWDBMAPPING VIEWCOMMENT WHERE SQL RELATIONNAME R-TYPE RELATIONNULL "
    u"CARDINALITY CARDINALITYC VERBP-C VERBC-P RELATIONCOMMENT P-ENTITYNAME P-ENTITYP-NAME P-ENTITYSCHEMA "
    u"C-ENTITYNAME C-ENTITYP-NAME C-ENTITYSCHEMA P-ENTITYINS P-ENTITYUPD P-ENTITYDEL C-ENTITYINS C-ENTITYUPD "
    u"C-ENTITYDEL RELATIONINDEX SHOWTYPE DEFNAME DEFVALUE RULENAME RULEVALUE CODEDEFINE DEFINES "
    u"CODEDEFINENAME CODE CODENAME COLLATE S-TYPE TBS FillFactor AllowPageLocks IgnoreDupKey LOG PCTFREE "
    u"PCTUSED INITRANS MAXTRANS INIT NEXT PCTINC MIN MAX FLIST FGROUP BUF CACHE PART-KEY SUBPART-KEY "
    u"ONCOMMIT "
    u"FILEGROUP PARTTION-SCHEME PARTTION-COLUMN STORAGEENGINE OBJECTTYPE OBJECTINFO OBJECTLNAME OBJECTPNAME "
    u"OBJECTSCHEMA OBJECTDEFINE DBMAPPING MODELNAME AUTHOR VERSION CREATE UPDATE COMMENT USEDTABLE "
    u"COMPRESSIONTABLE PRIORITY DISTRIBUTE DUPLICATE USEDCOL COMPRESSIONCOL STOREDLIST";

// Builds the items by casting 0 to kRepDataCount - 1, which relies on the enumeration running from
// 0 without gaps.
QList<TkrRepData> AllItems()
{
    QList<TkrRepData> out;
    for (int i = 0; i < kRepDataCount; ++i)
        out << TkrRepData(i);
    return out;
}

} // namespace

TEST(RepData, KeysKeepTheirOrderAndSpelling)
{
    // A new item needs this number and kAllKeys changed together. The second check also catches
    // two swapped keys, which leave the count as it was.
    EXPECT_EQ(kRepDataCount, 132);
    EXPECT_EQ(Keys(AllItems()), QString::fromUtf16(kAllKeys));
}

TEST(RepData, CaptionsAndKeysAreUniqueAndFindTheirItem)
{
    QSet<QString> captions, keys;
    for (TkrRepData i : AllItems()) {
        // Both texts are also columns of the same table: column 0 holds the caption and column 1
        // the key, as the calls below use them.
        const QString caption = RepDataCaption(i), key = RepDataKey(i);
        EXPECT_FALSE(caption.isEmpty()) << int(i);
        EXPECT_TRUE(!captions.contains(caption)) << caption.toStdString();
        // Looked up before it is inserted, so a hit means that an earlier item already has this
        // key. A duplicate would make the lookup from text ambiguous.
        EXPECT_TRUE(!keys.contains(key)) << key.toStdString();
        captions << caption;
        keys << key;
        // The round trip runs over the whole table, so each caption and each key must lead back to
        // its own item. For the first item this proves little, as a failed lookup gives rtModel
        // too; FindRepData is tested for that below.
        EXPECT_EQ(StrToRepData(caption, 0), i) << caption.toStdString();
        EXPECT_EQ(StrToRepData(key, 1), i) << key.toStdString();
        EXPECT_EQ(RepDataTable(i, 0), caption);
        EXPECT_EQ(RepDataTable(i, 1), key);
    }
}

TEST(RepData, LookupsAreExact)
{
    struct Case
    {
        QString Text;
        int Column;
        TkrRepData Expected;
    };
    // Text that is not found gives rtModel, so most rows expecting rtModel are misses. The rows
    // show that case, surrounding blanks and the width of parentheses all count: one caption is
    // known only with ASCII parentheses, another only with full-width ones. A key is not found in
    // column 0, nor a caption in column 1. "PARTTION-SCHEME" is the key as stored, and the
    // spelling "PARTITION-SCHEME" finds nothing.
    const Case cases[] = {
        {u""_s, 0, rtModel},
        {u""_s, 1, rtModel},
        {u"ENTITY"_s, 1, rtEntity},
        {u"entity"_s, 1, rtModel},
        {u"ENTITY"_s, 0, rtModel},
        {u"エンティティ"_s, 1, rtModel},
        {u"エンティティ"_s, 0, rtEntity},
        {u" エンティティ"_s, 0, rtModel},
        {u"エンティティ "_s, 0, rtModel},
        {u"ストアドリスト"_s, 0, rtStoredList},
        {u"STOREDLIST"_s, 1, rtStoredList},
        {u"インデックス名(論理)"_s, 0, rtIndexLName},
        {u"インデックス名（論理）"_s, 0, rtModel},
        {u"属性名(FK付与)"_s, 0, rtAttrNameFK},
        {u"IM列ストア（表）"_s, 0, rtIMUsedTbl},
        {u"IM列ストア(表)"_s, 0, rtModel},
        {u"FILL FACTOR"_s, 0, rtFillFactor},
        {u"FillFactor"_s, 1, rtFillFactor},
        {u"FILLFACTOR"_s, 1, rtModel},
        {u"PARTTION-SCHEME"_s, 1, rtPartitionScheme},
        {u"PARTITION-SCHEME"_s, 1, rtModel},
        {u"SUBPARTITION KEY"_s, 0, rtSubPartitionKey},
        {u"物理名"_s, 0, rtRelationName},
        {u"スキーマ"_s, 0, rtObjectSchema},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToRepData(c.Text, c.Column), c.Expected) << c.Text.toStdString() << " / " << c.Column;
    // Only the variant that tells the two apart knows an unknown key from "MODEL".
    EXPECT_EQ(FindRepData(u"MODEL"_s, 1), rtModel);
    // StrToRepData would answer rtModel here, the same as for a real "MODEL"; the empty optional
    // is what lets a caller notice the miss.
    EXPECT_FALSE(FindRepData(u"NOSUCH"_s, 1).has_value());
}

TEST(RepData, KindsOfferTheirBodiesAndCells)
{
    // These are the kinds a report can be made for; the loops further down start from this list.
    EXPECT_EQ(Keys(RepReportKinds()), u"MODEL DOMAIN ENTITY INDEX VIEW OBJECTLIST CODEDEFINE"_s);

    // The second level: for a report kind, the bodies it can contain. An ENTITY report, for
    // instance, offers ATTR, INDEX, INDEXCOLUMN and ENTITYRULE, and the cells of an ATTR body then
    // come from the table after this one. The same body may belong to several kinds, as ATTR does
    // to MODEL, DOMAIN and ENTITY.
    const std::pair<TkrRepData, QString> bodies[] = {
        {rtModel, u"DEF RULE DOMAIN ENTITY ATTR INDEX VIEW RELATION RELATIONLIST CODEDEFINE DEFINES"_s},
        {rtDomain, u"ATTR"_s},
        {rtEntity, u"ATTR INDEX INDEXCOLUMN ENTITYRULE"_s},
        {rtIndex, u"INDEXCOLUMN"_s},
        {rtView, u"VIEWENTITY VIEWCOLUMN"_s},
        {rtObjectList, u"OBJECTINFO STOREDLIST"_s},
        {rtCodeDefine, u"DEFINES"_s},
    };
    for (const auto &[kind, expected] : bodies)
        EXPECT_EQ(Keys(RepBodyKinds(kind)), expected) << RepDataKey(kind).toStdString();
    // ATTR is offered as a body but is not a report kind, so it has no bodies of its own and gives
    // an empty list.
    EXPECT_TRUE(RepBodyKinds(rtAttr).isEmpty());

    // The third level: the cells offered for a kind, whether it serves as the report itself or as
    // a body. Similar kinds differ in detail, so copying a row is risky: INDEX has no PCTUSED
    // although ENTITY has it, and RELATIONNAME is offered for RELATIONLIST but not for RELATION.
    // OBJECTINFO and STOREDLIST do share one list.
    const std::pair<TkrRepData, QString> cells[] = {
        {rtModel, u"MODELNAME AUTHOR VERSION CREATE UPDATE COMMENT"_s},
        {rtDefault, u"SEQ DEFNAME DEFVALUE"_s},
        {rtRule, u"SEQ RULENAME RULEVALUE"_s},
        {rtDomain,
         u"SEQ DOMAINNAME COLUMNNAME DATATYPE LENGTH SCALE NULL DOMAINCOMMENT DOMAINGROUPNAME DEFVALUE "
         u"RULEVALUE CODEDEFINE"_s},
        {rtEntity,
         u"SEQ ENTITYNAME ENTITYP-NAME ENTITYSCHEMA ENTITYDBMAPPING ENTITYCOMMENT S-TYPE TBS LOG PCTFREE "
         u"PCTUSED INITRANS MAXTRANS INIT NEXT PCTINC MIN MAX FLIST FGROUP BUF CACHE PART-KEY SUBPART-KEY "
         u"ONCOMMIT FILEGROUP PARTTION-SCHEME PARTTION-COLUMN STORAGEENGINE USEDTABLE COMPRESSIONTABLE "
         u"PRIORITY DISTRIBUTE DUPLICATE"_s},
        {rtAttr,
         u"SEQ ATTRNAME ATTRNAMEFK ATTRCOMMENT PK DOMAINNAME COLUMNNAME DATATYPE LENGTH SCALE NULL "
         u"ENTITYNAME ENTITYP-NAME ENTITYSCHEMA DEFVALUE RULEVALUE DEFINES CODEDEFINENAME COLLATE USEDCOL "
         u"COMPRESSIONCOL"_s},
        {rtIndex,
         u"SEQ INDEXNAME INDEXP-NAME I-TYPE INDEXCOMMENT INDEXCOLUMNNAME INDEXCOLUMNP-NAME ENTITYNAME "
         u"ENTITYP-NAME ENTITYSCHEMA S-TYPE TBS FillFactor AllowPageLocks IgnoreDupKey LOG PCTFREE INITRANS "
         u"MAXTRANS INIT NEXT PCTINC MIN MAX FLIST FGROUP BUF CACHE PART-KEY SUBPART-KEY ONCOMMIT "
         u"FILEGROUP PARTTION-SCHEME PARTTION-COLUMN"_s},
        {rtIndexColumn,
         u"SEQ ATTRNAME ATTRCOMMENT DOMAINNAME COLUMNNAME DATATYPE LENGTH SCALE NULL INDEXNAME "
         u"INDEXP-NAME I-TYPE ENTITYNAME ENTITYP-NAME ENTITYSCHEMA DEFVALUE RULEVALUE"_s},
        {rtEntityRule, u"SEQ ENTITYNAME ENTITYP-NAME ENTITYSCHEMA RULENAME RULEVALUE"_s},
        {rtView, u"SEQ VIEWNAME VIEWP-NAME VIEWSCHEMA VIEWDBMAPPING VIEWCOMMENT WHERE SQL"_s},
        {rtViewTable,
         u"SEQ ENTITYDBMAPPING VIEWENTITYNAME VIEWENTITYP-NAME VIEWENTITYALIAS VIEWNAME VIEWP-NAME "
         u"VIEWSCHEMA"_s},
        {rtViewColumn,
         u"SEQ VIEWCOLUMNNAME VIEWCOLUMNVALUE VIEWCOLUMNALIAS VIEWCOLUMNCOMMENT VIEWNAME VIEWP-NAME "
         u"VIEWSCHEMA VIEWDBMAPPING"_s},
        {rtRelation, u"SEQ R-TYPE RELATIONNULL CARDINALITY CARDINALITYC VERBP-C VERBC-P RELATIONCOMMENT "
                     u"P-ENTITYNAME P-ENTITYP-NAME P-ENTITYSCHEMA C-ENTITYNAME C-ENTITYP-NAME C-ENTITYSCHEMA "
                     u"P-ENTITYINS P-ENTITYUPD P-ENTITYDEL C-ENTITYINS C-ENTITYUPD C-ENTITYDEL"_s},
        {rtRelationList, u"SEQ RELATIONNAME R-TYPE RELATIONCOMMENT P-ENTITYNAME C-ENTITYNAME RELATIONINDEX "
                         u"SHOWTYPE"_s},
        {rtObjectList, u"OBJECTTYPE"_s},
        {rtCodeDefine, u"CODEDEFINENAME"_s},
        {rtCodeDefineList, u"SEQ CODE CODENAME"_s},
        {rtObjectInfo, u"SEQ OBJECTLNAME OBJECTPNAME OBJECTSCHEMA OBJECTDEFINE DBMAPPING"_s},
        {rtStoredList, u"SEQ OBJECTLNAME OBJECTPNAME OBJECTSCHEMA OBJECTDEFINE DBMAPPING"_s},
    };
    // Kinds are named in the failure message, since the loop would otherwise not tell which row
    // differs.
    for (const auto &[kind, expected] : cells)
        EXPECT_EQ(Keys(RepCellItems(kind)), expected) << RepDataKey(kind).toStdString();
    // Every body kind offered has cells to offer.
    for (TkrRepData kind : RepReportKinds())
        for (TkrRepData body : RepBodyKinds(kind))
            EXPECT_FALSE(RepCellItems(body).isEmpty()) << RepDataKey(body).toStdString();
    // SEQ is itself a cell, not a kind that holds cells, so it must give an empty list.
    EXPECT_TRUE(RepCellItems(rtSeq).isEmpty());

    // Only ENTITY has this additional list, a short set of index names and index column names; the
    // loop below requires it to be empty for the other report kinds.
    EXPECT_EQ(Keys(RepBody2Items(rtEntity)),
              u"SEQ INDEXNAME INDEXP-NAME INDEXCOLUMNNAME INDEXCOLUMNP-NAME"_s);
    for (TkrRepData kind : RepReportKinds())
        if (kind != rtEntity)
            EXPECT_TRUE(RepBody2Items(kind).isEmpty()) << RepDataKey(kind).toStdString();
}
