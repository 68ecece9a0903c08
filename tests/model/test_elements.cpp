// The model elements as the model file carries them: attribute names and
// order per element, the attributes written only sometimes, what a reader
// makes of missing attributes, and a few damaged inputs.

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include "common/xmlwriter.h"

#include <functional>

#include "common/krenv.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/inmemory.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/subtype.h"
#include "model/tablespace.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// A small sales model: every element kind with realistic values. Attributes
// left out read with their defaults and are written back in full.
const char *const kModel = R"xml(<ERD>
<DEF ID="1" L-NAME="今日" VALUE="CURRENT_DATE"/>
<RULE ID="2" L-NAME="正の数" VALUE="&gt; 0"/>
<CODEDEFINE ID="3" NAME="性別" SEIYAKU="true" TOENTITY="false">
  <DEFINES CODE="1" CODENAME="男性"/><DEFINES CODE="2" CODENAME="女性"/>
</CODEDEFINE>
<DBMAPPING ID="4" NAME="販売" BACKCOLOR="-16777201" DATABASE="SALES"/>
<SOURCE ID="5" NAME="ADD_ORDER" SCHEMA="sales" DBMAPPINGID="4" DDL="CREATE PROCEDURE ADD_ORDER()&#13;&#10;BEGIN NULL; END" STYPE="0"/>
<GROUP ID="6" NAME="金額" L-NAME="金額" P-NAME="AMOUNT" DATATYPE="NUMBER" LENGTH="10" SCALE="2" NULL="1" RULEID="2" RULE="&gt; 0"/>
<DOMAIN ID="7" L-NAME="単価" P-NAME="PRICE" DATATYPE="NUMBER" LENGTH="10" SCALE="2" NULL="1" RULEID="2" RULE="&gt; 0" COMMENT="税抜" GROUP="6"/>
<DOMAIN ID="8" L-NAME="性別区分" P-NAME="GENDER" DATATYPE="CHAR" LENGTH="1" CODEDEFINEID="3"/>
<ENTITY ID="10" L-NAME="顧客" P-NAME="CUSTOMER" SCHEMA="sales" DBMAPPINGID="4" COMMENT="取引先" ENGINE="InnoDB" EstInit="1000" EstInc="200">
  <ATTR ID="11" L-NAME="顧客ID" P-NAME="CUSTOMER_ID" DATATYPE="NUMBER" LENGTH="10" NULL="1" PK="1"/>
  <ATTR ID="12" L-NAME="性別" P-NAME="GENDER" DDOMAINID="8" DATATYPE="CHAR" LENGTH="1" CODEDEFINEID="3"/>
  <ATTR ID="13" L-NAME="登録日" P-NAME="CREATED" DATATYPE="DATE" DEFID="1" DEF=" CURRENT_DATE " COLLATE="" MIGSETTYPE="1" MIGSETPARAM="SYSDATE"/>
  <INDEX ID="14" L-NAME="顧客PK" P-NAME="PK_CUSTOMER" I-TYPE="0"><COLUMN ID="11"/></INDEX>
  <INDEX ID="15" L-NAME="登録日順" P-NAME="IX_CUSTOMER_CREATED" I-TYPE="3" ADDCOLUMN="1">
    <COLUMN ID="13"/><ADDCOLUMNS ID="12"/>
    <STORAGE TBS="INDX" PCTFREE="10" AllowPageLocks="0" IgnoreDupKey="1"/>
  </INDEX>
  <TRIGGER ID="16" NAME="TRG_CUSTOMER" SCHEMA="sales" DBMAPPINGID="4" DDL="CREATE TRIGGER TRG_CUSTOMER&#13;&#10;BEFORE INSERT ON CUSTOMER"/>
  <INMEMORY-TABLE USED-TABLE="1" USED-COLUMN="1" COMPRESSION="FOR QUERY LOW" PRIORITY="HIGH" DISTRIBUTE="AUTO" DUPLICATE="未指定"/>
  <INMEMORY-COLUMN COLNAME="CUSTOMER_ID" USED="1" COMPRESSION="未指定"/>
  <INMEMORY-COLUMN COLNAME="GENDER" USED="0" COMPRESSION="未指定"/>
  <INMEMORY-COLUMN COLNAME="CREATED" USED="1" COMPRESSION="FOR DML"/>
  <RULE NAME="CK_GENDER" VALUE="GENDER IN ('1','2')" DEFERRABLE="1"/>
  <STORAGE S-TYPE="1" TBS="USERS" LOG="1" PART-KEY="CREATED">
    <PARTITION NAME="P2023" HIGHVAL="DATE '2024-01-01'" TBS="USERS"/>
    <PARTITION NAME="PMAX" HIGHVAL="MAXVALUE" USED="1" COMPRESSION="FOR QUERY HIGH"/>
  </STORAGE>
</ENTITY>
<ENTITY ID="20" L-NAME="注文" P-NAME="ORDERS">
  <ATTR ID="21" L-NAME="注文ID" P-NAME="ORDER_ID" DATATYPE="NUMBER" LENGTH="10" NULL="1" PK="1"/>
  <ATTR ID="22" L-NAME="顧客ID" P-NAME="CUSTOMER_ID" DATATYPE="NUMBER" LENGTH="10" FKCRT="1"><FK RELATION="40" ATTR="11"/></ATTR>
  <INDEX ID="23" L-NAME="注文PK" P-NAME="PK_ORDERS" I-TYPE="0"><COLUMN ID="21"/></INDEX>
  <STORAGE S-TYPE="5" PART-KEY="ORDER_ID" SUBPART-KEY="CUSTOMER_ID">
    <PARTITION NAME="P1" HIGHVAL="100000"/>
    <SUB-PARTITION NAME="P1" SUB-NAME="P1_EAST" HIGHVAL="'E'"/>
  </STORAGE>
</ENTITY>
<ENTITY ID="30" L-NAME="注文明細" DEPENDENT="1" P-NAME="ORDER_ITEM" SHOWTYPE="2">
  <ATTR ID="31" L-NAME="注文ID" P-NAME="ORDER_ID" DATATYPE="NUMBER" LENGTH="10" NULL="1" PK="1" FKCRT="1"><FK RELATION="41" ATTR="21"/></ATTR>
  <ATTR ID="32" L-NAME="明細番号" P-NAME="LINE_NO" DATATYPE="NUMBER" LENGTH="3" NULL="1" PK="1" COLUMNTYPE="0"/>
  <ATTR ID="33" L-NAME="単価" P-NAME="PRICE" DDOMAINID="7" DATATYPE="NUMBER" LENGTH="10" SCALE="2" NULL="1" RULEID="2" RULE="&gt; 0"/>
  <INDEX ID="34" L-NAME="明細PK" P-NAME="PK_ORDER_ITEM" I-TYPE="0"><COLUMN ID="31"/><COLUMN ID="32"/></INDEX>
  <STORAGE S-TYPE="3" PART-KEY="ORDER_ID"><PARTITION NAME="H1"/><PARTITION NAME="H2"/></STORAGE>
</ENTITY>
<VIEW ID="60" L-NAME="顧客別注文" P-NAME="V_CUSTOMER_ORDERS" SCHEMA="sales" WHERE="C.CUSTOMER_ID = O.CUSTOMER_ID" DDLONLY="0">
  <ENTITY ID="10" ALIAS="C"/><ENTITY ID="20" ALIAS="O"/><ENTITY ID="0" SQL="SELECT 1 AS ONE FROM DUAL" ALIAS="S"/>
  <COLUMN NAME="CUSTOMER_ID" VALUE="C.CUSTOMER_ID" COMMENT="顧客"/><COLUMN NAME="N" VALUE="COUNT(*)" ALIAS="ORDER_COUNT"/>
</VIEW>
<RELATION ID="40" P-NAME="FK_ORDERS_CUSTOMER" INDEX="14" R-TYPE="1" CARDINALITY="0" VERBP-C="注文する" VERBC-P="注文される" P-ENTITY="10" C-ENTITY="20">
  <P-ACTION INS="0" UPD="2" DEL="3"/><C-ACTION INS="2" UPD="2" DEL="0"/>
</RELATION>
<RELATION ID="41" P-NAME="FK_ITEM_ORDERS" INDEX="23" R-TYPE="0" NULL="1" CARDINALITY="3" CARDINALITYC="5" DEFERRABLE="1" P-ENTITY="20" C-ENTITY="30">
  <P-ACTION DEL="1"/><C-ACTION/>
</RELATION>
<SUBTYPE ID="70" S-TYPE="1" ATTR="12" COMMENT="性別で分類" P-ENTITY="10"><C-ENTITY ID="40"/></SUBTYPE>
<TBS ID="80" NAME="USERS" TBS-TYPE="0" ONLINE="true" LOG="true" READONLY="false" EXT-MANAGEMENT="1" LOCALSIZE="1M">
  <DATAFILE NAME="/u01/users01.dbf" SIZE="100M" NEXT="10M" MAX="UNLIMITED"/><DATAFILE NAME="/u01/users02.dbf" SIZE="50M"/>
  <INMEMORY-TABLE USED-TABLE="1" COMPRESSION="FOR QUERY LOW"/>
</TBS>
<DB2BUFFERPOOL ID="90" NAME="BP8K" SIZE="1000" PAGESIZE="8" BLOCKPAGES="32" UNBLOCKPAGES="0" BLOCKSIZE="8"/>
</ERD>)xml";

// Reads every model child of an "ERD" element the way the model file does:
// in document order inside one update, then references are resolved.
void LoadElements(TkrModelInstance &root, const QString &xml, int IDSign = 1, QStringList *skipped = nullptr)
{
    // Parsing comes before BeginUpdate on purpose: the fatal assertion below returns from this
    // helper at once, and no update may be left open when it does.
    QDomDocument doc;
    // A fatal assertion leaves only this function, not the calling test. After malformed XML the
    // caller therefore goes on with an unfilled root, which is why the tests check counts before
    // they index into the lists.
    ASSERT_TRUE(bool(doc.setContent(xml))) << qPrintable(xml);
    // From here on each way out has to pass one EndUpdate, the normal end as well as the catch
    // block.
    root.BeginUpdate();
    try {
        // Only element children are visited, so the line breaks and indentation between them play
        // no part. The name of the root element is not checked.
        for (QDomElement c = doc.documentElement().firstChildElement(); !c.isNull();
             c = c.nextSiblingElement()) {
            // The tag alone picks the loader, and a tag without a branch is passed over silently.
            // IDSign goes only to entities, views, relationships and subtypes; definitions,
            // domains, sources and tablespaces are read with their IDs as written, so that pasted
            // objects can still refer to them.
            const QString tag = c.tagName();
            if (tag == u"DEF")
                TkrDefault::LoadFromXML(&root, c);
            else if (tag == u"RULE")
                TkrRule::LoadFromXML(&root, c);
            else if (tag == u"CODEDEFINE")
                TkrCodeDefine::LoadFromXML(&root, c);
            else if (tag == u"DBMAPPING")
                TkrDBMapping::LoadFromXML(&root, c);
            else if (tag == u"SOURCE")
                TkrSource::LoadFromXML(&root, c);
            else if (tag == u"GROUP")
                TkrDomainGroup::LoadFromXML(&root, c);
            else if (tag == u"DOMAIN")
                TkrDomain::LoadFromXML(&root, c);
            else if (tag == u"ENTITY")
                TkrEntityInstance::LoadFromXML(&root, c, IDSign);
            else if (tag == u"VIEW")
                TkrViewInstance::LoadFromXML(&root, c, IDSign);
            else if (tag == u"RELATION")
                TkrRelationInstance::LoadFromXML(&root, c, IDSign, skipped);
            else if (tag == u"SUBTYPE")
                TkrSubTypeInstance::LoadFromXML(&root, c, IDSign);
            else if (tag == u"TBS")
                TkrTableSpace::LoadFromXML(&root, c);
            else if (tag == u"DB2BUFFERPOOL")
                TkrDB2BufferPool::LoadFromXML(&root, c);
        }
        // References may point forward: in kModel attribute 22 names relationship 40, which stands
        // far below it. They can therefore be resolved only after the last element is read.
        // RefreshDependent comes after that because the dependent flag follows from the
        // relationships, not from the stored attribute alone.
        root.SetPointer(true);
        for (TkrEntityInstance *e : root.Entities())
            e->RefreshDependent();
    } catch (...) {
        // Closes the update and passes the exception on unchanged; RefusedElements relies on
        // seeing the loader's own EkrError here.
        root.EndUpdate();
        throw;
    }
    root.EndUpdate();
}

// Every object of the root in the order of the model file's lists.
QString SaveElements(const TkrModelInstance &root)
{
    // The writer appends to this string through the pointer it is given, so the string has to be
    // declared before the writer.
    QString out;
    TkrXmlWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartElement(u"ERD"_s);
    // A generic lambda, because each list has its own element type. The loop variable is the
    // common base pointer, so one SaveToXML call serves every kind.
    auto all = [&w](const auto &list) {
        for (const TkrModelObject *o : list)
            o->SaveToXML(w);
    };
    // The sequence is fixed here and does not depend on the order in the input. That lets two
    // saves of the same content be compared as plain strings, as the round trip test does.
    all(root.Defaults());
    all(root.Rules());
    all(root.CodeDefines());
    all(root.DBMappings());
    all(root.Sources());
    all(root.DomainGroups());
    all(root.Domains());
    all(root.Entities());
    all(root.Views());
    all(root.Relations());
    all(root.SubTypes());
    all(root.TableSpaces());
    all(root.DB2BufferPools());
    w.writeEndElement();
    return out;
}

// Attribute names of every element, in written order, by its path below the
// root ("ENTITY/INDEX/COLUMN").
QHash<QString, QList<QStringList>> AttributesByPath(const QString &xml)
{
    // One entry per path, holding one name list per occurrence in document order. An element
    // without attributes still adds an empty list, so the positions stay in step with the
    // elements.
    QHash<QString, QList<QStringList>> result;
    QStringList path;
    QXmlStreamReader r(xml);
    // atEnd() also becomes true after a parse error, so malformed text ends the loop instead of
    // hanging it; the check after the loop reports the error.
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The path works as a stack: pushed at each start tag, popped at each end tag. A
            // self-closing element delivers both tokens, so it needs no special case.
            path << r.name().toString();
            QStringList names;
            for (const QXmlStreamAttribute &a : r.attributes())
                names << a.name().toString();
            // Dropping the first entry removes the root from the key: ERD, ENTITY, INDEX becomes
            // "ENTITY/INDEX". The root itself ends up under the empty key.
            result[path.mid(1).join(u'/')] << names;
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    // Not fatal, so the caller still gets the part read up to the error.
    EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
    return result;
}

// Splits a list of names at the blanks. Empty parts are dropped, so doubled or trailing blanks do
// no harm.
QStringList Words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// Shared by table and index storages; the test appends the two index options where they are
// expected. The blank at the end of each partial literal is needed, since adjacent literals are
// joined directly and "CACHE" would otherwise run into "PART-KEY".
const char *const kStorageAttrs =
    "S-TYPE TBS LOG PCTFREE PCTUSED INITRANS MAXTRANS INIT NEXT PCTINC MIN MAX FLIST FGROUP BUF CACHE "
    "PART-KEY SUBPART-KEY ONCOMMIT FILEGROUP PARTTION-SCHEME PARTTION-COLUMN DB2TABLESPACE DB2INDEXSPACE "
    "DB2LARGESPACE HiRRDArea HiRPct HiRPctUse HiRReUse HiRSegMax HiRLock HiRFix DBSP FillFactor";

// One expectation of the attribute order test: which written element to look at and the exact
// names it must carry, in order.
struct OrderCase
{
    // A key of AttributesByPath, thus without the root element.
    const char *path;
    // Counted from 0 over the whole document, not within the parent. "ENTITY/ATTR/FK" with 1 is
    // the foreign key of attribute 31 in the third entity, because the first one belongs to
    // attribute 22 in the second.
    int occurrence;
    QStringList expected;
};

// Pins the global document version for each test. The loaders read old documents differently, so a
// version left behind by one test would change the results of the next.
class ElementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before it is overwritten, so that TearDown can put back whatever value was in
        // force.
        FSavedVersion = gDocVersion;
        gDocVersion = 20;
    }
    // Runs even when an ASSERT ends the test body early, so VersionOneReadings cannot leave its
    // changed version behind.
    void TearDown() override { gDocVersion = FSavedVersion; }

private:
    // The initial value is only a placeholder; SetUp replaces it before the test body runs.
    double FSavedVersion = 20;
};

} // namespace

// Every element writes all its attributes in the order of its table,
// whatever the input left out.
TEST_F(ElementsTest, AttributeNamesAndOrderPerElement)
{
    // The target database is set before loading and saving because it affects what is written:
    // under Oracle the ascending index columns below carry nothing but their ID.
    TkrModelInstance root;
    root.DBOption.DBType = dtOracle;
    LoadElements(root, QString::fromUtf8(kModel));
    const auto byPath = AttributesByPath(SaveElements(root));

    // The same list is expected for table storages and, with two names added, for the index
    // storage that departs from the defaults.
    const QStringList storage = Words(kStorageAttrs);
    // The occurrence is often picked to hit an element that left attributes out in the input, to
    // show that they are written all the same. Index storage 1 belongs to index 15, the one with
    // AllowPageLocks="0" and IgnoreDupKey="1"; index 14 comes before it.
    const QList<OrderCase> cases = {
        {"DEF", 0, Words("ID L-NAME VALUE")},
        {"RULE", 0, Words("ID L-NAME VALUE")},
        {"CODEDEFINE", 0, Words("ID NAME SEIYAKU TOENTITY")},
        {"CODEDEFINE/DEFINES", 1, Words("CODE CODENAME")},
        {"DBMAPPING", 0, Words("ID NAME BACKCOLOR DATABASE")},
        {"SOURCE", 0, Words("ID NAME SCHEMA DBMAPPINGID DDL HiRFUNCDROP STYPE OID ARGTYPE FNCTYPE")},
        {"GROUP", 0,
         Words(
             "ID NAME L-NAME P-NAME DATATYPE LENGTH SCALE NULL DEFID DEF RULEID RULE CODEDEFINEID COMMENT")},
        {"DOMAIN", 1,
         Words(
             "ID L-NAME P-NAME DATATYPE LENGTH SCALE NULL DEFID DEF RULEID CODEDEFINEID RULE COMMENT GROUP")},
        {"ENTITY", 2,
         Words(
             "ID L-NAME DEPENDENT P-NAME SCHEMA DBMAPPINGID COMMENT SHOWTYPE PRE-SQL POST-SQL ENGINE EstInit "
             "EstInc MIGSCHEMA MIGTABLENAME")},
        {"ENTITY/ATTR", 0,
         Words("ID L-NAME P-NAME DDOMAINID DATATYPE LENGTH SCALE NULL DEFID DEF RULEID RULE CODEDEFINEID "
               "COMMENT COLLATE PK FKCRT COLUMNTYPE MIGSETTYPE MIGSETPARAM")},
        {"ENTITY/ATTR/FK", 1, Words("RELATION ATTR")},
        {"ENTITY/INDEX", 1,
         Words("ID L-NAME P-NAME SCHEMA I-TYPE COMMENT CLUSTER DEFERRABLE ADDCOLUMN FUNCDEFINITION FUNCIDX "
               "COLUMNSTORE")},
        // Oracle: no descending flags.
        {"ENTITY/INDEX/COLUMN", 0, Words("ID")},
        {"ENTITY/INDEX/ADDCOLUMNS", 0, Words("ID")},
        // A plain table storage leaves both index options out ...
        {"ENTITY/STORAGE", 0, storage},
        // ... an index storage away from their defaults writes both, last.
        {"ENTITY/INDEX/STORAGE", 1, storage + Words("AllowPageLocks IgnoreDupKey")},
        {"ENTITY/STORAGE/PARTITION", 0,
         Words("NAME HIGHVAL USED COMPRESSION PRIORITY DISTRIBUTE DUPLICATE TBS LOG PCTFREE PCTUSED INITRANS "
               "MAXTRANS INIT NEXT PCTINC MIN MAX FLIST FGROUP BUF")},
        {"ENTITY/STORAGE/SUB-PARTITION", 0,
         Words("NAME SUB-NAME HIGHVAL USED COMPRESSION PRIORITY DISTRIBUTE DUPLICATE TBS")},
        {"ENTITY/TRIGGER", 0, Words("ID NAME SCHEMA DBMAPPINGID DDL")},
        {"ENTITY/INMEMORY-TABLE", 0,
         Words("USED-TABLE USED-COLUMN COMPRESSION PRIORITY DISTRIBUTE DUPLICATE")},
        {"ENTITY/INMEMORY-COLUMN", 2, Words("COLNAME USED COMPRESSION")},
        {"ENTITY/RULE", 0, Words("NAME VALUE DEFERRABLE")},
        {"VIEW", 0,
         Words("ID L-NAME P-NAME SCHEMA DBMAPPINGID WHERE SQL DDLONLY COMMENT SHOWTYPE PRE-SQL POST-SQL")},
        {"VIEW/ENTITY", 2, Words("ID SQL ALIAS")},
        {"VIEW/COLUMN", 1, Words("NAME VALUE ALIAS COMMENT")},
        {"RELATION", 1,
         Words("ID P-NAME INDEX R-TYPE NULL CARDINALITY CARDINALITYC VERBP-C VERBC-P COMMENT DEFERRABLE "
               "SHOWTYPE P-ENTITY C-ENTITY")},
        {"RELATION/P-ACTION", 1, Words("INS UPD DEL")},
        {"RELATION/C-ACTION", 1, Words("INS UPD DEL")},
        {"SUBTYPE", 0, Words("ID S-TYPE ATTR COMMENT SHOWTYPE P-ENTITY")},
        {"SUBTYPE/C-ENTITY", 0, Words("ID")},
        {"TBS", 0,
         Words("ID NAME TBS-TYPE ONLINE LOG READONLY INIT NEXT MIN MAX PCTINC MINIMUM BLOCKSIZE LOCALSIZE "
               "EXT-MANAGEMENT SEG-MANAGEMENT DB2SPACETYPE DB2EXTENTSIZE DB2PREFETCHSIZE DB2BUFFERPOOL")},
        {"TBS/DATAFILE", 1, Words("NAME PATH SIZE NEXT UNIT-NEXT MAX")},
        {"TBS/INMEMORY-TABLE", 0, Words("USED-TABLE USED-COLUMN COMPRESSION PRIORITY DISTRIBUTE DUPLICATE")},
        {"DB2BUFFERPOOL", 0, Words("ID NAME SIZE PAGESIZE BLOCKPAGES UNBLOCKPAGES BLOCKSIZE")},
    };
    // Names are compared as whole lists, so a missing, an additional or a moved attribute each
    // fails the case.
    for (const OrderCase &c : cases) {
        // value() gives an empty list for a path that was not written, so a missing element is
        // caught by the count check on the next line.
        const QList<QStringList> found = byPath.value(QString::fromLatin1(c.path));
        // Has to be fatal, since at() below requires a valid position. With occurrence 2, at least
        // three elements are needed.
        ASSERT_GT(found.size(), c.occurrence) << c.path;
        EXPECT_EQ(found.at(c.occurrence), c.expected) << c.path;
    }
    // The children of an entity, in their fixed order.
    EXPECT_EQ(byPath.value(u"ENTITY/INMEMORY-TABLE"_s).size(), 3); // one per entity
    // Each of the three entities has one table storage in the input, and each writes exactly one.
    EXPECT_EQ(byPath.value(u"ENTITY/STORAGE"_s).size(), 3);
    // Indexes 14, 15, 23 and 34 make four, although only index 15 has a storage in the input: the
    // others write theirs with default values.
    EXPECT_EQ(byPath.value(u"ENTITY/INDEX/STORAGE"_s).size(), 4); // one per key and index
}

// What was read is written back the same, and reading that again changes nothing.
TEST_F(ElementsTest, ModelRoundTripIsStableAndResolvesReferences)
{
    // The comparison is between the first and the second save, not with the input text. The input
    // leaves attributes out that are then written with their defaults, so it could not match
    // literally.
    TkrModelInstance root;
    LoadElements(root, QString::fromUtf8(kModel));
    const QString saved = SaveElements(root);
    // A separate root, so nothing from the first load can help the second one to the right result.
    TkrModelInstance again;
    LoadElements(again, saved);
    EXPECT_EQ(SaveElements(again), saved);

    // The lookups below go by position, so a wrong count has to stop the test before they run.
    ASSERT_EQ(root.Entities().Count(), 3);
    TkrEntityInstance *customer = root.Entities()[0];
    TkrEntityInstance *orders = root.Entities()[1];
    TkrEntityInstance *item = root.Entities()[2];
    // The primary key keeps its stored ID; the second index follows it.
    EXPECT_EQ(customer->PrimaryKey()->ID(), 14);
    // Both keys and ordinary indexes are in this list, with the primary key at position 0.
    ASSERT_EQ(customer->Indexes().Count(), 2);
    // I-TYPE="3" in the model, the value for a plain non-unique index.
    EXPECT_EQ(customer->Indexes()[1]->IndexType(), itNonUnique);
    // Index 15 stores the opposite of both defaults, so these two checks fail if the storage
    // attributes are not read.
    EXPECT_FALSE(customer->Indexes()[1]->Storage().AllowPageLocks());
    EXPECT_TRUE(customer->Indexes()[1]->Storage().IgnoreDupKey());
    // Shared definitions: the default matches after trimming, the domain and
    // code set link without comparison.
    TkrAttribute *created = customer->Attributes()[2];
    // Attribute 13 has DEFID="1" and the text " CURRENT_DATE " with blanks around it, while
    // definition 1 holds "CURRENT_DATE". The link exists only because the blanks are ignored in
    // the comparison.
    EXPECT_NE(created->DefaultObject(), nullptr);
    // Attribute 12 points to code set 3 by ID.
    EXPECT_NE(customer->Attributes()[1]->CodeDefineObject(), nullptr);
    // In a current document GROUP="6" is the ID of the group; in version 1 the same attribute
    // holds a name, see VersionOneReadings.
    EXPECT_EQ(root.Domains()[0]->DomainGroup(), root.DomainGroups()[0]);
    // Foreign keys resolve through their relationships; the dependent flag is recomputed.
    ASSERT_EQ(orders->Attributes()[1]->FKItems().Count(), 1);
    // Attribute 22 carries RELATION="40" ATTR="11", and attribute 11 is the first one of the
    // parent entity. The relationship is read after the attribute, so this also covers the late
    // resolving.
    EXPECT_EQ(orders->Attributes()[1]->FKItems().GetAttr(0), customer->Attributes()[0]);
    // Entity 30 is the child of relationship 41 with R-TYPE="0", the identifying kind; entity 20
    // is the child of relationship 40 with R-TYPE="1". Only the first makes its child dependent.
    EXPECT_TRUE(item->Dependent());
    EXPECT_FALSE(orders->Dependent());
    // A missing column scope follows the entity's, a stored one stays.
    EXPECT_EQ(item->Attributes()[0]->ColumnType(), stPhysical);
    // Attribute 32 stores COLUMNTYPE="0" and keeps it, while attribute 31 stores none and takes
    // over SHOWTYPE="2" from its entity. A stored 0 is thus not the same as a missing value.
    EXPECT_EQ(item->Attributes()[1]->ColumnType(), stAll);
    // Partitions and sub-partitions at one level, in order.
    EXPECT_EQ(orders->Storage().Partitions().Count(), 1);
    ASSERT_EQ(orders->Storage().SubPartitions().Count(), 1);
    // NAME of a sub-partition is the partition it belongs to; its own name is in SUB-NAME, here
    // "P1_EAST".
    EXPECT_EQ(orders->Storage().SubPartitions()[0]->PartitionName, u"P1"_s);
    // The view's FROM entries find an entity each; the sub-query has none.
    TkrViewInstance *view = root.Views()[0];
    // An entry with ID 0 still counts, so the sub-query takes its place in the list.
    ASSERT_EQ(view->Tables().Count(), 3);
    // Compared by pointer: the entry has to refer to the entity object of this root, not to a
    // copy.
    EXPECT_EQ(view->Tables().Item(0).FTable, customer);
    EXPECT_EQ(view->Tables().Item(2).FTable, nullptr);
    // The subtype's child is a relationship, its discriminator an attribute of the parent.
    ASSERT_EQ(root.SubTypes().Count(), 1);
    // ATTR="12" is the second attribute of entity 10, which the subtype names as its parent.
    EXPECT_EQ(root.SubTypes()[0]->SubTypeAttribute(), customer->Attributes()[1]);
    // Referential actions, with a missing one as NONE.
    TkrRelationInstance *r = root.Relations()[1];
    // Relationship 41 has only DEL="1" in its P-ACTION, so the delete action is the cascade and
    // the update action falls back to the value for 0.
    EXPECT_EQ(r->ParentDelete(), raCascade);
    EXPECT_EQ(r->ParentUpdate(), raNone);
    // Relationship 40 stores DEL="3" and UPD="2". Together with the two checks above, each of the
    // values 0 to 3 is seen once.
    EXPECT_EQ(root.Relations()[0]->ParentDelete(), raSetNull);
    EXPECT_EQ(root.Relations()[0]->ParentUpdate(), raRestrict);
}

// A key or foreign key that is deferrable but checked at once keeps both
// flags; models without such a key are written as before.
TEST_F(ElementsTest, InitiallyImmediateKeysKeepBothFlags)
{
    TkrModelInstance root;
    LoadElements(root, QString::fromUtf8(kModel));
    // The attribute is written only when it is set. A search for the bare word is enough, since it
    // occurs nowhere in the model's texts.
    EXPECT_FALSE(SaveElements(root).contains(u"IMMEDIATE"_s));
    TkrRelationInstance *r = root.Relations()[1];
    // Relationship 41 is deferrable from the input, so only the second flag has to be set on it.
    ASSERT_TRUE(r->Deferrable());
    r->SetInitiallyImmediate(true);
    // This is index 14 of entity 10, reached through relationship 40. It is not deferrable in the
    // input, so both flags are set here.
    TkrIndex *key = root.Relations()[0]->ParentEntity()->PrimaryKey();
    key->SetDeferrable(true);
    key->SetInitiallyImmediate(true);
    const QString saved = SaveElements(root);
    // One from relationship 41 and one from the key. More than two would mean that the flag is
    // written for objects where it is not set.
    EXPECT_EQ(saved.count(u"IMMEDIATE=\"1\""_s), 2);
    TkrModelInstance back;
    LoadElements(back, saved);
    EXPECT_TRUE(back.Relations()[1]->Deferrable());
    EXPECT_TRUE(back.Relations()[1]->InitiallyImmediate());
    // Relationship 40 refers to the changed key but was not changed itself; the flag of a key does
    // not carry over to the relationships built on it.
    EXPECT_FALSE(back.Relations()[0]->InitiallyImmediate());
    EXPECT_TRUE(back.Relations()[0]->ParentEntity()->PrimaryKey()->InitiallyImmediate());
}

// The three Booleans of a tablespace and the two of a code set are words;
// every other Boolean is "0"/"1".
TEST_F(ElementsTest, BooleanSpellingsPerElement)
{
    TkrModelInstance root;
    LoadElements(root, QString::fromUtf8(kModel));
    const QString saved = SaveElements(root);
    // Neighbouring attributes are searched as one text, so the check covers their order along with
    // the spelling.
    EXPECT_TRUE(saved.contains(u"SEIYAKU=\"true\" TOENTITY=\"false\""_s));
    EXPECT_TRUE(saved.contains(u"ONLINE=\"true\" LOG=\"true\" READONLY=\"false\""_s));
    EXPECT_TRUE(saved.contains(u"DEPENDENT=\"1\""_s));
    EXPECT_TRUE(saved.contains(u"DEFERRABLE=\"1\""_s));
    // Guards against a Boolean written as "-1". The closing quote is part of the search text, so
    // BACKCOLOR="-16777201" does not match.
    EXPECT_FALSE(saved.contains(u"=\"-1\""_s));

    struct Case
    {
        const char *value;
        bool expected;
    };
    // For a code set, "true" in either case and "1" count as true. Another word such as "yes" is
    // read as false without an error, unlike the words of a tablespace, where "ja" stops the load.
    for (const Case &c : {Case{"true", true}, Case{"TRUE", true}, Case{"1", true}, Case{"false", false},
                          Case{"0", false}, Case{"yes", false}, Case{nullptr, false}}) {
        TkrModelInstance m;
        // A null value leaves the attribute out completely, which is a different case from an
        // attribute with an unknown word.
        const QString attr = c.value ? u" SEIYAKU=\"%1\""_s.arg(QString::fromLatin1(c.value)) : QString();
        LoadElements(m, u"<ERD><CODEDEFINE ID=\"3\" NAME=\"C\"%1/></ERD>"_s.arg(attr));
        EXPECT_EQ(m.CodeDefines()[0]->Seiyaku(), c.expected) << (c.value ? c.value : "(missing)");
    }
}

// The descending flags of index columns are kept on every target once a
// column of the index is descending (SQL Server's files always carry them).
TEST_F(ElementsTest, DescendingFlagsPerTarget)
{
    struct Case
    {
        // The target is set on the root both for writing and for reading back.
        TkrDatabaseType db;
        // True where an index without a descending column writes the flags as well.
        bool ascendingIndexCarriesThem;
    };
    // Two indexes side by side: key 4 has a single column without a flag, index 5 mixes a
    // descending and an ascending column. The descending value is "-1" here, not the usual "1".
    const QString entity = u"<ERD><ENTITY ID=\"1\" P-NAME=\"T\">"
                           "<ATTR ID=\"2\" P-NAME=\"A\" PK=\"1\"/><ATTR ID=\"3\" P-NAME=\"B\"/>"
                           "<INDEX ID=\"4\" I-TYPE=\"0\"><COLUMN ID=\"2\"/></INDEX>"
                           "<INDEX ID=\"5\" I-TYPE=\"2\"><COLUMN ID=\"3\" ISDESCENDING=\"-1\"/>"
                           "<COLUMN ID=\"2\" ISDESCENDING=\"0\"/></INDEX></ENTITY></ERD>"_s;
    for (const Case &c : {Case{dtOracle, false}, Case{dtSQLServer, true}, Case{dtSQLAzure, true},
                          Case{dtPostgreSQL, false}, Case{dtDB2, false}, Case{dtMySQL, false}}) {
        TkrModelInstance root;
        root.DBOption.DBType = c.db;
        LoadElements(root, entity);
        const QString saved = SaveElements(root);
        // The value has to come back as "-1", the spelling it was read with.
        EXPECT_TRUE(saved.contains(u"<COLUMN ID=\"3\" ISDESCENDING=\"-1\"/>"_s)) << c.db;
        // A flag the input left out was read as "0".
        EXPECT_TRUE(saved.contains(u"<COLUMN ID=\"2\" ISDESCENDING=\"0\"/>"_s)) << c.db;
        // An index of ascending columns only is written as before.
        EXPECT_EQ(saved.count(u"ISDESCENDING"_s), c.ascendingIndexCarriesThem ? 3 : 2) << c.db;

        // Reads the saved text on the same target, to show that the written flags are understood
        // again.
        TkrModelInstance back;
        back.DBOption.DBType = c.db;
        LoadElements(back, saved);
        // Position 0 is the primary key, so index 5 is at 1.
        TkrIndex *ix = back.Entities()[0]->Indexes()[1];
        EXPECT_TRUE(ix->DescendingAt(0)) << c.db;
        EXPECT_FALSE(ix->DescendingAt(1));
        // One flag per column, in step with the column list, also for the ascending one.
        EXPECT_EQ(ix->IsDescending().size(), 2);
    }
}

// An "INDEX" without "I-TYPE" fills the primary key only while the key has
// not been read; later ones are ordinary indexes, so the key keeps its ID
// and columns. A second explicit key element refills the key and adds its columns.
TEST_F(ElementsTest, IndexTypeAndThePrimaryKey)
{
    // One list of index elements and the state of the entity after reading it.
    struct Case
    {
        const char *name;
        const char *indexes;
        // The ID the primary key has at the end, which shows which element filled it last.
        qint64 keyID;
        // Column names of the key in order. Attribute 2 is "A" and attribute 3 is "B".
        QStringList keyColumns;
        // Includes the primary key.
        int indexCount;
        // Kind of the last index in the list; where only the key is left, that is the key itself.
        TkrIndexType lastType;
    };
    // With two typed keys the second gives the key its ID 6, but its column B is added to A
    // instead of replacing it, so one index with A and B remains. The unknown number 7 and the
    // unreadable "x" both end as a non-unique index; reading "x" as 0 would have made it a second
    // key element and changed the ID.
    const QList<Case> cases = {
        {"untyped after the key",
         R"(<INDEX ID="4" I-TYPE="0"><COLUMN ID="2"/></INDEX><INDEX ID="5"><COLUMN ID="3"/></INDEX>)",
         4,
         {u"A"_s},
         2,
         itNonUnique},
        {"untyped first fills the key",
         R"(<INDEX ID="4"><COLUMN ID="2"/></INDEX><INDEX ID="5" I-TYPE="1"><COLUMN ID="3"/></INDEX>)",
         4,
         {u"A"_s},
         2,
         itUniqueC},
        {"two typed keys",
         R"(<INDEX ID="4" I-TYPE="0"><COLUMN ID="2"/></INDEX><INDEX ID="6" I-TYPE="0" L-NAME="K2"><COLUMN ID="3"/></INDEX>)",
         6,
         {u"A"_s, u"B"_s},
         1,
         itPrimary},
        {"unknown kind",
         R"(<INDEX ID="4" I-TYPE="0"><COLUMN ID="2"/></INDEX><INDEX ID="5" I-TYPE="7"><COLUMN ID="3"/></INDEX>)",
         4,
         {u"A"_s},
         2,
         itNonUnique},
        {"damaged type after the key",
         R"(<INDEX ID="4" I-TYPE="0"><COLUMN ID="2"/></INDEX><INDEX ID="5" I-TYPE="x"/>)",
         4,
         {u"A"_s},
         2,
         itNonUnique},
    };
    for (const Case &c : cases) {
        TkrModelInstance root;
        // Both attributes stand before the indexes, and neither has a PK flag, so the key columns
        // can come only from the index elements.
        LoadElements(root,
                     u"<ERD><ENTITY ID=\"1\"><ATTR ID=\"2\" P-NAME=\"A\"/><ATTR ID=\"3\" P-NAME=\"B\"/>%1"
                     "</ENTITY></ERD>"_s.arg(QString::fromUtf8(c.indexes)));
        TkrEntityInstance *e = root.Entities()[0];
        TkrIndex *pk = e->PrimaryKey();
        EXPECT_EQ(pk->ID(), c.keyID) << c.name;
        QStringList cols;
        // Collects names rather than IDs, so the order of the columns is compared as well.
        for (TkrAttribute *a : pk->Columns())
            cols << a->ColumnName();
        EXPECT_EQ(cols, c.keyColumns) << c.name;
        // Fatal, because the next line uses the expected count as a position.
        ASSERT_EQ(e->Indexes().Count(), c.indexCount) << c.name;
        EXPECT_EQ(e->Indexes()[c.indexCount - 1]->IndexType(), c.lastType) << c.name;
        int keys = 0;
        // Each comparison adds 0 or 1. Whatever the elements say, the entity must end with exactly
        // one primary key.
        for (TkrIndex *x : e->Indexes())
            keys += x->IndexType() == itPrimary;
        EXPECT_EQ(keys, 1) << c.name;
    }
}

// Missing attributes read as 0, empty or the element's own default.
TEST_F(ElementsTest, MissingAttributesTakeTheirDefaults)
{
    TkrModelInstance root;
    // The elements carry little more than an ID. The tablespace is the exception and names its
    // three Booleans, since one without ONLINE is refused, see RefusedElements. Entity 7 is there
    // only as the child end of the relationship.
    LoadElements(root, u"<ERD><DBMAPPING ID=\"4\"/><SOURCE ID=\"5\"/>"
                       "<ENTITY ID=\"1\" SHOWTYPE=\"1\"><ATTR ID=\"2\"/><INDEX ID=\"3\"/>"
                       "<TRIGGER ID=\"6\"/><INMEMORY-TABLE/><STORAGE/><RULE/></ENTITY>"
                       "<ENTITY ID=\"7\"/>"
                       "<RELATION ID=\"8\" P-ENTITY=\"1\" C-ENTITY=\"7\"/>"
                       "<SUBTYPE ID=\"9\"/>"
                       "<TBS ID=\"10\" ONLINE=\"TRUE\" LOG=\"False\" READONLY=\"0\"><INMEMORY-TABLE/></TBS>"
                       "<DB2BUFFERPOOL ID=\"11\"/></ERD>"_s);
    EXPECT_EQ(root.DBMappings()[0]->BackColor(), 0);
    // A missing STYPE reads as 0, the value for a procedure.
    EXPECT_EQ(root.Sources()[0]->SType(), stProc);
    TkrEntityInstance *e = root.Entities()[0];
    // The attribute has no scope of its own and takes SHOWTYPE="1" from the entity.
    EXPECT_EQ(e->Attributes()[0]->ColumnType(), stLogical);
    // The index has no I-TYPE, but it is the first one, so it fills the still unread key and gives
    // it its ID.
    EXPECT_EQ(e->PrimaryKey()->ID(), 3);
    // Page locks are the exception among the Booleans: missing means true here, while the option
    // checked next reads as false.
    EXPECT_TRUE(e->Storage().AllowPageLocks());
    EXPECT_FALSE(e->Storage().IgnoreDupKey());
    EXPECT_TRUE(e->PrimaryKey()->Storage().AllowPageLocks());
    // A read in-memory element has empty texts, not "未指定", and they give no clause.
    EXPECT_TRUE(e->InMemory().Comp().isEmpty());
    // Set up on its own, outside a model, with only the table flag given. The other settings are
    // then empty texts from the read, not values from a constructor.
    TkrInMemoryTbl used;
    QDomDocument doc;
    doc.setContent(u"<INMEMORY-TABLE USED-TABLE=\"1\"/>"_s);
    used.LoadFromXML(doc.documentElement());
    QStringList clause;
    // The clause is expected to be the bare default for a tablespace; an empty compression or
    // priority must not add a word to it.
    GetInMemorySQL(clause, &root, TIMObjectType::TABLESPACE, &used, nullptr, TkrInMemoryInf{});
    EXPECT_EQ(clause, QStringList{u"DEFAULT INMEMORY"_s});
    // A rule element without a name or value is kept as an entry, not dropped.
    ASSERT_EQ(e->Rules().Count(), 1);
    EXPECT_TRUE(e->Rules().GetName(0).isEmpty());
    TkrRelationInstance *r = root.Relations()[0];
    EXPECT_EQ(r->Index(), nullptr); // "INDEX" missing: no key
    // Missing R-TYPE reads as 0, which is the identifying kind, not a neutral "unknown".
    EXPECT_EQ(r->RelationType(), rtIdentifying);
    // The relationship has neither a P-ACTION nor a C-ACTION child, so this covers the missing
    // element, not only a missing attribute as in the round trip test.
    EXPECT_EQ(r->ParentDelete(), raNone);
    EXPECT_EQ(r->ChildInsert(), raNone);
    // A subtype without a parent loads and stays in the list with a null pointer, so code that
    // uses the parent has to expect that.
    EXPECT_EQ(root.SubTypes()[0]->ParentEntity(), nullptr);
    TkrTableSpace *t = root.TableSpaces()[0];
    // The words are read without regard to case, and "0" is accepted next to them.
    EXPECT_TRUE(t->OnLine());
    EXPECT_FALSE(t->Logging());
    EXPECT_FALSE(t->ReadOnly());
    EXPECT_EQ(root.DB2BufferPools()[0]->PageSize(), 0);

    // Written back in full: a subtype without parent writes "P-ENTITY" 0.
    const QString saved = SaveElements(root);
    // Searched as a complete element: it has no C-ENTITY children, so it closes itself, and the
    // unresolved references appear as 0.
    EXPECT_TRUE(saved.contains(
        u"<SUBTYPE ID=\"9\" S-TYPE=\"0\" ATTR=\"0\" COMMENT=\"\" SHOWTYPE=\"0\" P-ENTITY=\"0\"/>"_s));
}

// Damaged or inconsistent elements stop the load with a message.
TEST_F(ElementsTest, RefusedElements)
{
    // One fault per text: an ID that is missing, 0 or not a number, also on the attribute or
    // second index of an entity, and a tablespace Boolean that is missing or an unknown word. The
    // first index of the fifth text is valid, so the refusal there comes from the second.
    const QStringList refused = {
        u"<DEF L-NAME=\"X\"/>"_s,
        u"<DOMAIN ID=\"0\"/>"_s,
        u"<ENTITY ID=\"x\"/>"_s,
        u"<ENTITY ID=\"1\"><ATTR/></ENTITY>"_s,
        u"<ENTITY ID=\"1\"><INDEX ID=\"3\" I-TYPE=\"2\"/><INDEX I-TYPE=\"3\"/></ENTITY>"_s,
        u"<TBS ID=\"1\" LOG=\"true\" READONLY=\"false\"/>"_s,
        u"<TBS ID=\"1\" ONLINE=\"ja\" LOG=\"true\" READONLY=\"false\"/>"_s,
        u"<DB2BUFFERPOOL NAME=\"BP\"/>"_s,
    };
    for (const QString &element : refused) {
        // A fresh root for each text, so a load broken off halfway cannot influence the next one.
        TkrModelInstance root;
        EXPECT_THROW(LoadElements(root, u"<ERD>"_s + element + u"</ERD>"_s), EkrError) << qPrintable(element);
    }
}

// Reading pasted text negates the IDs of the pasted objects, never those of
// shared definitions.
TEST_F(ElementsTest, PastedIDsAreNegatedExceptSharedDefinitions)
{
    TkrModelInstance root;
    // The constructor enters the domain in the root's list, where it is found again below as
    // Domains()[0]. It stands for a definition that exists before the paste.
    new TkrDomain(&root, 5);
    const QString xml = u"<ERD><ENTITY ID=\"1\"><ATTR ID=\"2\" DDOMAINID=\"5\"/>"
                        "<TRIGGER ID=\"12\" DBMAPPINGID=\"3\"/></ENTITY></ERD>"_s;
    // The sign -1 marks the read as a paste, so that new IDs cannot meet the positive ones of
    // objects already present.
    LoadElements(root, xml, -1);
    TkrEntityInstance *e = root.Entities()[0];
    EXPECT_EQ(e->ID(), -1);
    EXPECT_EQ(e->Attributes()[0]->ID(), -2);
    // DDOMAINID="5" must keep its sign; a search for -5 would not find the domain.
    EXPECT_EQ(e->Attributes()[0]->DomainObject(), root.Domains()[0]);
    // Guards the access to the first trigger below.
    ASSERT_EQ(e->Triggers().Count(), 1);
    EXPECT_EQ(e->Triggers()[0]->ID(), -12);
    // The root has no mapping 3. The number is kept as read, positive and without a check that the
    // mapping exists.
    EXPECT_EQ(e->Triggers()[0]->DBMappingID(), 3);
}

// The document version 1 readings: group names and storage zeros.
TEST_F(ElementsTest, VersionOneReadings)
{
    // Has to be set before the load, because the loaders look at the version while they read.
    gDocVersion = 1;
    TkrModelInstance root;
    // The text names a group "Code" without defining it, so that group has no ID in the input. The
    // counter at 100 lies above the IDs used there, the highest being 10.
    root.SetMaxIDCounter(100);
    LoadElements(root, u"<ERD><GROUP ID=\"6\" NAME=\"Amount\"/>"
                       "<DOMAIN ID=\"7\" GROUP=\"AMOUNT\"/><DOMAIN ID=\"8\" GROUP=\"Code\"/>"
                       "<DOMAIN ID=\"9\" GROUP=\"code\"/><DOMAIN ID=\"10\" GROUP=\"\"/>"
                       "<ENTITY ID=\"1\"><STORAGE PCTFREE=\"0\" MAX=\"2147483645\">"
                       "<PARTITION MAX=\"0\" PCTUSED=\"40\"/></STORAGE></ENTITY></ERD>"_s);
    // "Amount" comes from its own element, and "Code" is created by the first domain that names
    // it. "AMOUNT" and "code" must not add two more.
    ASSERT_EQ(root.DomainGroups().Count(), 2);
    // GROUP="AMOUNT" finds the group "Amount": names are matched without regard to case.
    EXPECT_EQ(root.Domains()[0]->DomainGroup(), root.DomainGroups()[0]);
    EXPECT_EQ(root.Domains()[1]->DomainGroup(), root.DomainGroups()[1]);
    // The group created for domain 8 is already found by domain 9 during the same load.
    EXPECT_EQ(root.Domains()[2]->DomainGroup(), root.DomainGroups()[1]);
    // An empty name means no group and does not create one.
    EXPECT_EQ(root.Domains()[3]->DomainGroup(), nullptr);
    const TkrStorage &s = root.Entities()[0]->Storage();
    // In version 1 a stored 0 stands for "not given" and becomes an empty text.
    EXPECT_TRUE(s.PctFree().isEmpty());
    // The number 2147483645 is turned into the word in old documents only; the second load below
    // keeps the digits.
    EXPECT_EQ(s.MaxExtent(), u"UNLIMITED"_s);
    // Partitions follow the same rule as the storage around them, and a value other than 0, such
    // as the 40 checked next, stays.
    EXPECT_TRUE(s.Partitions()[0]->MaxExtent.isEmpty());
    EXPECT_EQ(s.Partitions()[0]->PctUsed, u"40"_s);

    // The same storage in a current document keeps its values.
    gDocVersion = 2;
    // The version is now 2, the first one above the old reading, and a new root takes the same two
    // storage values.
    TkrModelInstance current;
    LoadElements(current,
                 u"<ERD><ENTITY ID=\"1\"><STORAGE PCTFREE=\"0\" MAX=\"2147483645\"/></ENTITY></ERD>"_s);
    // Here "0" is a real setting and has to remain different from an empty text.
    EXPECT_EQ(current.Entities()[0]->Storage().PctFree(), u"0"_s);
    EXPECT_EQ(current.Entities()[0]->Storage().MaxExtent(), u"2147483645"_s);
}

// The model files kept as fixtures together hold every element kind, every
// referential action and the partitioned storage kinds.
TEST_F(ElementsTest, FixturesCoverEveryElementKind)
{
    // With the variable unset the path is just "/models", which normally holds no files, so the
    // test is skipped rather than failed.
    const QDir dir(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models"_s);
    const QStringList files = dir.entryList({u"*.zev"_s}, QDir::Files, QDir::Name);
    // GTEST_SKIP returns from the test, so the checks below do not run against empty sets.
    if (files.isEmpty())
        GTEST_SKIP() << "no model fixtures";
    // Collected over all files together: a kind counts as covered when a single file has it. The
    // files are only scanned here, not loaded into a model.
    QSet<QString> paths;
    QSet<QString> values;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        // Path and reader start anew for each file, while the two sets keep growing.
        QStringList path;
        QXmlStreamReader r(&f);
        while (!r.atEnd()) {
            const auto token = r.readNext();
            if (token == QXmlStreamReader::StartElement) {
                path << r.name().toString();
                // Built like the keys of AttributesByPath, without the root element.
                const QString p = path.mid(1).join(u'/');
                paths << p;
                // One text per attribute value in the form path@name=value, for example
                // "RELATION@R-TYPE=0", so a set lookup can answer whether a value occurs at a
                // given place.
                for (const QXmlStreamAttribute &a : r.attributes())
                    values << p + u'@' + a.name() + u'=' + a.value();
            } else if (token == QXmlStreamReader::EndElement) {
                path.removeLast();
            }
        }
        // An error also ends the loop early, so without this check a damaged file would show up
        // only as missing kinds further down.
        ASSERT_FALSE(r.hasError()) << qPrintable(name) << qPrintable(r.errorString());
    }
    // The last five names belong to tables that LoadElements has no branch for; only their
    // presence in the files is checked.
    for (const char *p : {"DEF",
                          "RULE",
                          "CODEDEFINE",
                          "CODEDEFINE/DEFINES",
                          "DBMAPPING",
                          "SOURCE",
                          "GROUP",
                          "DOMAIN",
                          "ENTITY",
                          "ENTITY/ATTR",
                          "ENTITY/ATTR/FK",
                          "ENTITY/INDEX",
                          "ENTITY/INDEX/COLUMN",
                          "ENTITY/INDEX/ADDCOLUMNS",
                          "ENTITY/INDEX/STORAGE",
                          "ENTITY/TRIGGER",
                          "ENTITY/INMEMORY-TABLE",
                          "ENTITY/INMEMORY-COLUMN",
                          "ENTITY/RULE",
                          "ENTITY/STORAGE",
                          "ENTITY/STORAGE/PARTITION",
                          "ENTITY/STORAGE/SUB-PARTITION",
                          "VIEW",
                          "VIEW/ENTITY",
                          "VIEW/COLUMN",
                          "RELATION",
                          "RELATION/P-ACTION",
                          "RELATION/C-ACTION",
                          "SUBTYPE",
                          "SUBTYPE/C-ENTITY",
                          "TBS",
                          "TBS/DATAFILE",
                          "TBS/INMEMORY-TABLE",
                          "DB2BUFFERPOOL",
                          "NAMETABLE",
                          "DATAMAP",
                          "DEFAULTDATEMAP",
                          "TYPETABLE",
                          "DATETABLE"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(p))) << p;
    // Each text must match exactly, with the attribute value spelled as in the file: "0" for page
    // locks would not be met by "false".
    for (const char *v : {"RELATION@R-TYPE=0", "RELATION@R-TYPE=1", "ENTITY/STORAGE@S-TYPE=1",
                          "ENTITY/STORAGE@S-TYPE=2", "ENTITY/STORAGE@S-TYPE=3", "ENTITY/STORAGE@S-TYPE=5",
                          "ENTITY/INDEX@I-TYPE=1", "ENTITY/INDEX@I-TYPE=2", "ENTITY/INDEX@I-TYPE=3",
                          "ENTITY/INDEX/STORAGE@AllowPageLocks=0", "ENTITY/INDEX/STORAGE@IgnoreDupKey=1"})
        EXPECT_TRUE(values.contains(QString::fromLatin1(v))) << v;
    // Each referential action on either side.
    for (const char *action : {"P-ACTION", "C-ACTION"})
        for (int n = 0; n < 4; ++n) {
            // For each side and each number from 0 to 3, one of the three events is enough:
            // "RELATION/P-ACTION@DEL=3" alone satisfies number 3 on the parent side. That makes
            // eight checks in total.
            bool found = false;
            // The first arg() call fills the two names together and leaves %3 for the number in
            // the second call.
            for (const char *kind : {"INS", "UPD", "DEL"})
                found =
                    found || values.contains(u"RELATION/%1@%2=%3"_s
                                                 .arg(QString::fromLatin1(action), QString::fromLatin1(kind))
                                                 .arg(n));
            EXPECT_TRUE(found) << action << " " << n;
        }
}
