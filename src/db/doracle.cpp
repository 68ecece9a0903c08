/*
 * Reads an Oracle database's catalogue and builds model objects from it: tables, views, triggers,
 * routines, foreign keys and tablespaces. BuildQuestions writes the SELECT statements to suit the
 * server version, SetSQL picks that set for the connection, and Rows runs a statement once per
 * schema and then answers by object name from memory. ReverseEntity leads the work on a table:
 * storage and partitions first, then columns, then constraints and indexes, which look the columns
 * up, and last the triggers. Rows are read by column position, so a SELECT and the code reading it
 * must change together. ClearCache drops the rows and makes the next table, view or tablespace
 * choose the statements anew.
 */
#include "db/doracle.h"

#include <QRegularExpression>
#include <QSet>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/dberroradapt.h"
#include "db/dependenttable.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

// Long columns (DATA_DEFAULT, SEARCH_CONDITION, TEXT, COLUMN_EXPRESSION,
// HIGH_VALUE) are read as text like every other column: the ODBC driver
// converts them, and no client here hands over raw UTF-16 bytes.

namespace {

// MAX makes the answer a single row whatever matches. With no matching component it is null, the
// text is then empty, and the version parsers answer their highest number.
const QString kVersionSql =
    u"SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'"_s;

// A column the server version lacks keeps its place as a blank constant.
QString Col(const QString &expr, const QString &name, bool present)
{
    // The constant bears the column's own name as alias: LOGGING on an old server becomes ' '
    // LOGGING. Positions after it do not shift, but the reader gets one blank there and not a
    // null, which matters to tests for emptiness.
    return present ? expr : u"' ' "_s + name;
}

// The parts of a version text before each point; false when one is no number.
bool VersionParts(const QString &text, int count, QList<int> &parts)
{
    const QStringList split = text.split(u'.');
    // Each part must be followed by a point.
    if (split.size() <= count)
        return false;
    // Parts read before a failure stay in the list, so a caller must look at the answer before
    // using them.
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        parts << split.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Names mentioned in a condition: identifiers outside string literals.
QStringList ConditionIdentifiers(const QString &condition)
{
    QStringList out;
    // Double quotes go first, so a quoted column name is collected just like a bare one. SQL
    // keywords are collected too; that does no harm as long as the caller only asks whether a
    // given column name is among the results.
    const QString c = QString(condition).remove(u'"');
    qsizetype i = 0;
    while (i < c.size()) {
        const QChar ch = c.at(i);
        if (ch == u'\'') {
            ++i;
            // Skips a string literal. A doubled quote stands for one quote inside the text: in
            // 'it''s' the middle pair is passed in one step of 2 and only the last quote ends the
            // loop. A literal that never closes runs to the end of the text, which also ends the
            // outer loop.
            while (i < c.size()) {
                if (c.at(i) == u'\'' && (i + 1 >= c.size() || c.at(i + 1) != u'\''))
                    break;
                i += c.at(i) == u'\'' ? 2 : 1;
            }
            ++i;
        } else if (ch.isLetter() || ch == u'_') {
            const qsizetype start = i;
            // A name starts with a letter or underscore and may go on with digits, $ and #, as
            // Oracle allows. Stopping at $ or # would cut a column name in two and the caller
            // would not recognise it.
            while (i < c.size() &&
                   (c.at(i).isLetterOrNumber() || c.at(i) == u'_' || c.at(i) == u'$' || c.at(i) == u'#'))
                ++i;
            // Upper case, because ReverseConstraints compares with upper-cased column names.
            out << c.mid(start, i - start).toUpper();
        } else {
            ++i;
        }
    }
    return out;
}

// An extent size in bytes as KB text; absent stays empty.
QString ExtentKB(const TkrCatalogueRow &row, int i)
{
    // Null must stay apart from zero: without this test an extent the catalogue does not give
    // would come out as "0". The division drops remainders, so 65536 gives 64 and 1500 gives 1.
    if (RowIsNull(row, i))
        return QString();
    return QString::number(RowText(row, i).trimmed().toLongLong() / 1024);
}

QString InMemoryText(const TkrCatalogueRow &row, int i)
{
    // The replacement text is the model's word for "not specified"; the test does not trim.
    const QString v = RowText(row, i);
    return v.isEmpty() ? u"未指定"_s : v;
}

void ReadInMemoryInf(TkrInMemoryInf &inf, const TkrCatalogueRow &row, int at)
{
    // The position given is that of the INMEMORY flag, and the four details must follow it in this
    // order. Table partitions have the flag at 18, subpartitions at 5, since both SELECT
    // statements append the same five columns.
    inf.bUsed = RowText(row, at) == u"ENABLED";
    inf.wDetail.Comp = InMemoryText(row, at + 1);
    inf.wDetail.Priority = InMemoryText(row, at + 2);
    inf.wDetail.Distribute = InMemoryText(row, at + 3);
    inf.wDetail.Duplicate = InMemoryText(row, at + 4);
}

// PARTITIONING_TYPE and SUBPARTITIONING_TYPE as a storage kind; an unknown kind keeps the old one.
TkrStorageType PartitionType(const QString &P, const QString &S, TkrStorageType old)
{
    // RANGE with HASH gives stRangeHash. A second type that is none of the three, such as NONE,
    // leaves the plain kind. HASH as first type ignores the second.
    if (P == u"RANGE")
        return S == u"RANGE"  ? stRangeRange
               : S == u"LIST" ? stRangeList
               : S == u"HASH" ? stRangeHash
                              : stRange;
    if (P == u"LIST")
        return S == u"RANGE" ? stListRange : S == u"LIST" ? stListList : S == u"HASH" ? stListHash : stList;
    if (P == u"HASH")
        return stHash;
    // A null type also ends here: the outer joins in the partition statements leave one when the
    // partitioned object itself has no row.
    return old;
}

bool IsComposite(TkrStorageType t)
{
    // Rests on the order of the enumeration: the composite kinds must stay together from
    // stRangeRange to stListHash. IsPartitioned relies on the same order, beginning at stRange.
    return t >= stRangeRange && t <= stListHash;
}

bool IsPartitioned(TkrStorageType t)
{
    return t >= stRange && t <= stListHash;
}

// A partition row: name at 1, then the bound and the space parameters, the
// two partition types at 16 and 17.
std::unique_ptr<TkrPartition> ReadPartition(const TkrCatalogueRow &row)
{
    // Table and index partitions share this layout. The index statement selects blanks for
    // PCT_USED and FREELIST_GROUPS, which index partitions are not asked for, just to keep these
    // positions.
    auto p = std::make_unique<TkrPartition>();
    p->PartitionName = RowText(row, 1);
    p->HighValue = RowText(row, 2);
    p->PctFree = RowText(row, 3);
    p->PctUsed = RowText(row, 4);
    p->IniTrans = RowText(row, 5);
    p->MaxTrans = RowText(row, 6);
    p->TableSpace = RowText(row, 7);
    // Initial and next extents are sizes in bytes and become KB. The minimum and maximum below are
    // numbers of extents and are not converted.
    p->InitExtent = ExtentKB(row, 8);
    p->NextExtent = ExtentKB(row, 9);
    p->MinExtent = RowText(row, 10);
    p->MaxExtent = NumOrUnlimited(RowText(row, 11));
    p->PctIncrease = RowText(row, 12);
    p->FreeLists = RowText(row, 13);
    p->FreeGroup = RowText(row, 14);
    p->BufferPool = StrToBufferPool(RowText(row, 15));
    return p;
}

// The space parameters from position at on, PCT_USED only where the row has
// it; answers the position after LOGGING.
int ReadSpace(TkrStorage &st, const TkrCatalogueRow &row, int at, bool withPctUsed)
{
    // Each call moves the position on by one, so the order of the setters is the order of the
    // columns in the SELECT. A table starts at 3 with PCT_USED and ends at 17; an index starts at
    // 1 without it and ends at 14.
    st.SetPctFree(RowText(row, at++));
    if (withPctUsed)
        st.SetPctUsed(RowText(row, at++));
    st.SetIniTrans(RowText(row, at++));
    st.SetMaxTrans(RowText(row, at++));
    st.SetTableSpace(RowText(row, at++));
    st.SetInitExtent(ExtentKB(row, at++));
    st.SetNextExtent(ExtentKB(row, at++));
    st.SetMinExtent(RowText(row, at++));
    st.SetMaxExtent(NumOrUnlimited(RowText(row, at++)));
    st.SetPctIncrease(RowText(row, at++));
    st.SetFreeLists(RowText(row, at++));
    st.SetFreeGroup(RowText(row, at++));
    st.SetBufferPool(StrToBufferPool(RowText(row, at++)));
    // Tables and indexes give YES or NO here, whereas DBA_TABLESPACES gives LOGGING or NOLOGGING;
    // ReverseTBS therefore tests for another word.
    st.SetLogging(RowText(row, at++) == u"YES");
    return at;
}

TkrOnCommit OnCommitOf(const QString &duration)
{
    // A permanent table or index has no duration and comes out as ocTransaction as well, so the
    // result says something only about temporary ones.
    return duration == u"SYS$SESSION" ? ocSession : ocTransaction;
}

std::unique_ptr<TkrSubPartition> ReadSubPartition(const TkrCatalogueRow &row)
{
    // The table and the index subpartition statements begin with the same five columns, so one
    // reader serves both. The in-memory columns exist for tables alone and are read by
    // ReverseEntity.
    auto p = std::make_unique<TkrSubPartition>();
    p->PartitionName = RowText(row, 1);
    p->SubPartitionName = RowText(row, 2);
    p->HighValue = RowText(row, 3);
    p->TableSpace = RowText(row, 4);
    return p;
}

} // namespace

int OracleVersionFromText(const QString &text)
{
    // Three parts with two digits each for the second and third: "10.2.0.5.0" gives 10 * 10000 + 2
    // * 100 + 0 = 100200. Unreadable text counts as newer than any server, so the version tests
    // all pass.
    QList<int> p;
    if (!VersionParts(text, 3, p))
        return 999999;
    return p[0] * 10000 + p[1] * 100 + p[2];
}

int OracleVersionExFromText(const QString &text)
{
    QList<int> p;
    if (!VersionParts(text, 4, p))
        return 99999999;
    return p[0] * 1000000 + p[1] * 10000 + p[2] * 100 + p[3];
}

QString QualifyOracleCreateName(const QString &text, const QString &schema, const QString &name,
                                const QString &qualified)
{
    // Only the name right after the keyword: a routine called PROC must not
    // qualify the keyword PROCEDURE.
    const QRegularExpression re(u"\\b(PROCEDURE|FUNCTION)(\\s+)("_s +
                                    QRegularExpression::escape(DQuotedStr(name)) + u"|"_s +
                                    QRegularExpression::escape(name) + u"(?![\\w$#]))"_s,
                                QRegularExpression::CaseInsensitiveOption);
    // The name may stand quoted or bare, in any letter case. The lookahead after the bare form
    // keeps PROC from matching the beginning of PROC_A. Text without such a name goes back
    // unchanged.
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    QString blanks = m.captured(2);
    const qsizetype spare = schema.size() + 1;
    // Blanks as wide as the schema and its point are taken out to make room for the qualifier.
    // With schema APP that is 4, so six blanks become two. Shorter runs, and runs holding tabs or
    // line breaks, stay; as the run must be longer than the cut, the keyword and the name never
    // join.
    if (blanks.size() > spare && blanks.count(u' ') == blanks.size())
        blanks.chop(spare);
    QString out = text;
    // Replaces from the blanks up to the end of the name in one go, so the text before the
    // keyword's blanks and after the name is not touched.
    out.replace(m.capturedStart(2), m.capturedEnd(3) - m.capturedStart(2), blanks + qualified);
    return out;
}

TdmOracle::Questions TdmOracle::BuildQuestions(int Ver, int VerEx, bool IM)
{
    // 70200 stands for 7.2, 80100 for 8.1. Version 0, used when the version could not be asked,
    // switches all these flags off and yields the statements with the fewest columns.
    const bool v72 = Ver >= 70200;
    const bool v80 = Ver >= 80000;
    const bool v81 = Ver >= 80100;
    const bool v90 = Ver >= 90000;
    const bool im = VerEx >= 12010002;
    // Two conditions: the version knows in-memory columns, and the probe in SetSQL could read
    // V$IM_COLUMN_LEVEL. Without the second, joining that view would make the whole column
    // statement fail for an account that may not select from it.
    const bool imCol = VerEx > 12010001 && IM;
    Questions q;
    // Outer joins in the (+) form: servers before 9 know no ANSI joins.
    q.entity = u"SELECT A.TABLE_NAME, B.COMMENTS, A.CLUSTER_NAME, A.PCT_FREE, A.PCT_USED, A.INI_TRANS, "
               u"A.MAX_TRANS, A.TABLESPACE_NAME, A.INITIAL_EXTENT, A.NEXT_EXTENT, A.MIN_EXTENTS, "
               u"A.MAX_EXTENTS, A.PCT_INCREASE, "_s +
               Col(u"A.FREELISTS"_s, u"FREELISTS"_s, v72) + u", "_s +
               Col(u"A.FREELIST_GROUPS"_s, u"FREELIST_GROUPS"_s, v72) + u", "_s +
               Col(u"A.BUFFER_POOL"_s, u"BUFFER_POOL"_s, v80) + u", "_s +
               Col(u"A.LOGGING"_s, u"LOGGING"_s, v80) + u", A.CACHE, "_s +
               Col(u"A.DURATION"_s, u"DURATION"_s, v81) + u", "_s + Col(u"A.INMEMORY"_s, u"INMEMORY"_s, im) +
               u", "_s + Col(u"A.INMEMORY_COMPRESSION"_s, u"INMEMORY_COMPRESSION"_s, im) + u", "_s +
               Col(u"A.INMEMORY_PRIORITY"_s, u"INMEMORY_PRIORITY"_s, im) + u", "_s +
               Col(u"A.INMEMORY_DISTRIBUTE"_s, u"INMEMORY_DISTRIBUTE"_s, im) + u", "_s +
               Col(u"A.INMEMORY_DUPLICATE"_s, u"INMEMORY_DUPLICATE"_s, im) +
               u", A.TEMPORARY FROM ALL_TABLES A, ALL_TAB_COMMENTS B WHERE A.OWNER = ? "
               u"AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.TABLE_NAME"_s;
    // Column 6 counts characters from 9 on; before, only the bytes are known.
    q.attr =
        u"SELECT A.TABLE_NAME, A.COLUMN_NAME, A.DATA_TYPE, A.DATA_LENGTH, A.DATA_PRECISION, "
        u"A.DATA_SCALE, "_s +
        (v90 ? u"A.CHAR_LENGTH"_s : u"A.DATA_LENGTH"_s) + u", A.NULLABLE, A.DATA_DEFAULT, B.COMMENTS, "_s +
        (imCol ? u"C.INMEMORY_COMPRESSION INMEMORY_COMPRESSION"_s : u"' ' INMEMORY_COMPRESSION"_s) +
        u" FROM ALL_TAB_COLUMNS A, ALL_COL_COMMENTS B"_s + (imCol ? u", V$IM_COLUMN_LEVEL C"_s : QString()) +
        u" WHERE A.OWNER = ? AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.TABLE_NAME "
        u"AND B.COLUMN_NAME(+) = A.COLUMN_NAME"_s +
        (imCol ? u" AND C.OWNER(+) = A.OWNER AND C.TABLE_NAME(+) = A.TABLE_NAME "
                 u"AND C.COLUMN_NAME(+) = A.COLUMN_NAME"_s
               : QString()) +
        u" ORDER BY A.TABLE_NAME, A.COLUMN_ID"_s;
    // The index behind a key, where the server names it.
    q.cons = u"SELECT TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, DEFERRED, "_s +
             Col(u"INDEX_NAME"_s, u"INDEX_NAME"_s, v90) +
             u" FROM ALL_CONSTRAINTS WHERE OWNER = ? AND CONSTRAINT_TYPE IN ('P', 'U', 'C', 'V', 'O')"_s;
    // Ordered by POSITION because ReverseConstraints appends the columns as they arrive, and that
    // order becomes the key's column order.
    q.consCols = u"SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = ? "
                 u"ORDER BY TABLE_NAME, CONSTRAINT_NAME, POSITION"_s;
    // Selected by the table's owner, since an index may lie in another schema than its table. The
    // index's own owner travels in the row and is needed later to find its storage.
    q.indexes = u"SELECT TABLE_NAME, OWNER, INDEX_NAME, UNIQUENESS, INDEX_TYPE FROM ALL_INDEXES "
                u"WHERE TABLE_OWNER = ? ORDER BY TABLE_NAME, INDEX_NAME"_s;
    q.idxCols = u"SELECT TABLE_NAME, INDEX_OWNER, INDEX_NAME, COLUMN_NAME FROM ALL_IND_COLUMNS "
                u"WHERE TABLE_OWNER = ? ORDER BY TABLE_NAME, INDEX_OWNER, INDEX_NAME, COLUMN_POSITION"_s;
    q.idxExpression =
        u"SELECT TABLE_NAME, INDEX_OWNER, INDEX_NAME, COLUMN_EXPRESSION FROM ALL_IND_EXPRESSIONS "
        u"WHERE TABLE_OWNER = ? ORDER BY TABLE_NAME, INDEX_OWNER, INDEX_NAME, COLUMN_POSITION"_s;
    q.views =
        u"SELECT A.VIEW_NAME, B.COMMENTS, A.TEXT FROM ALL_VIEWS A, ALL_TAB_COMMENTS B WHERE A.OWNER = ? "
        u"AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.VIEW_NAME"_s;
    q.triggers =
        u"SELECT TABLE_NAME, OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, REFERENCING_NAMES, "
        u"WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE TABLE_OWNER = ? "
        u"ORDER BY TABLE_NAME, OWNER, TRIGGER_NAME"_s;
    // COLUMN_LIST is YES for the columns named in UPDATE OF. The view also lists columns merely
    // used in the trigger body, which must not enter the rebuilt clause.
    q.triggerCols = u"SELECT TABLE_NAME, TRIGGER_OWNER, TRIGGER_NAME, COLUMN_NAME FROM ALL_TRIGGER_COLS "
                    u"WHERE TABLE_OWNER = ? AND COLUMN_LIST = 'YES'"_s;
    // The LINE order matters, as ReverseSource glues the pieces together as they come.
    q.sources = u"SELECT NAME, TYPE, TEXT FROM ALL_SOURCE WHERE OWNER = ? "
                u"AND TYPE IN ('PROCEDURE', 'FUNCTION') ORDER BY NAME, TYPE, LINE"_s;
    // Both statements that use this fragment must call the table it reads from PAT: here the
    // partitions, in the next statement the subpartitions.
    const QString im5 = Col(u"PAT.INMEMORY"_s, u"INMEMORY"_s, im) + u", "_s +
                        Col(u"PAT.INMEMORY_COMPRESSION"_s, u"INMEMORY_COMPRESSION"_s, im) + u", "_s +
                        Col(u"PAT.INMEMORY_PRIORITY"_s, u"INMEMORY_PRIORITY"_s, im) + u", "_s +
                        Col(u"PAT.INMEMORY_DISTRIBUTE"_s, u"INMEMORY_DISTRIBUTE"_s, im) + u", "_s +
                        Col(u"PAT.INMEMORY_DUPLICATE"_s, u"INMEMORY_DUPLICATE"_s, im);
    // Columns 1 to 17 follow the layout of ReadPartition, and the in-memory columns start at 18.
    // Each row repeats the partitioning types of its table. The order by position keeps range
    // bounds rising.
    q.tabPart = u"SELECT PAT.TABLE_NAME, PAT.PARTITION_NAME, PAT.HIGH_VALUE, PAT.PCT_FREE, PAT.PCT_USED, "
                u"PAT.INI_TRANS, PAT.MAX_TRANS, PAT.TABLESPACE_NAME, PAT.INITIAL_EXTENT, PAT.NEXT_EXTENT, "
                u"PAT.MIN_EXTENT, PAT.MAX_EXTENT, PAT.PCT_INCREASE, PAT.FREELISTS, PAT.FREELIST_GROUPS, "
                u"PAT.BUFFER_POOL, TAB.PARTITIONING_TYPE, TAB.SUBPARTITIONING_TYPE, "_s +
                im5 +
                u" FROM ALL_TAB_PARTITIONS PAT, ALL_PART_TABLES TAB WHERE PAT.TABLE_OWNER = ? "
                u"AND TAB.OWNER(+) = PAT.TABLE_OWNER AND TAB.TABLE_NAME(+) = PAT.TABLE_NAME "
                u"ORDER BY PAT.TABLE_NAME, PAT.PARTITION_POSITION"_s;
    // The join to ALL_TAB_PARTITIONS serves the sorting: subpartitions follow the position of
    // their partition and not its name.
    q.tabSubPart = u"SELECT PAT.TABLE_NAME, PAT.PARTITION_NAME, PAT.SUBPARTITION_NAME, PAT.HIGH_VALUE, "
                   u"PAT.TABLESPACE_NAME, "_s +
                   im5 +
                   u" FROM ALL_TAB_PARTITIONS TAB, ALL_TAB_SUBPARTITIONS PAT WHERE PAT.TABLE_OWNER = ? "
                   u"AND TAB.TABLE_OWNER = PAT.TABLE_OWNER AND TAB.TABLE_NAME = PAT.TABLE_NAME "
                   u"AND TAB.PARTITION_NAME = PAT.PARTITION_NAME "
                   u"ORDER BY PAT.TABLE_NAME, TAB.PARTITION_POSITION, PAT.SUBPARTITION_POSITION"_s;
    // Holds the keys of tables and of indexes together; PartitionKey separates them by
    // OBJECT_TYPE.
    q.partKey = u"SELECT NAME, OBJECT_TYPE, COLUMN_NAME FROM SYS.ALL_PART_KEY_COLUMNS WHERE OWNER = ? "
                u"ORDER BY NAME, OBJECT_TYPE, COLUMN_POSITION"_s;
    q.subPartKey = u"SELECT NAME, OBJECT_TYPE, COLUMN_NAME FROM SYS.ALL_SUBPART_KEY_COLUMNS WHERE OWNER = ? "
                   u"ORDER BY NAME, OBJECT_TYPE, COLUMN_POSITION"_s;
    q.indexStorage = u"SELECT INDEX_NAME, PCT_FREE, INI_TRANS, MAX_TRANS, TABLESPACE_NAME, INITIAL_EXTENT, "
                     u"NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, "_s +
                     Col(u"FREELISTS"_s, u"FREELISTS"_s, v72) + u", "_s +
                     Col(u"FREELIST_GROUPS"_s, u"FREELIST_GROUPS"_s, v72) + u", "_s +
                     Col(u"BUFFER_POOL"_s, u"BUFFER_POOL"_s, v80) + u", "_s +
                     Col(u"LOGGING"_s, u"LOGGING"_s, v80) + u", "_s + Col(u"DURATION"_s, u"DURATION"_s, v81) +
                     u" FROM ALL_INDEXES WHERE OWNER = ?"_s;
    // The two blank constants stand in for PCT_USED and FREELIST_GROUPS, so that ReadPartition can
    // read these rows with the positions it uses for tables.
    q.idxPart = u"SELECT IND.INDEX_NAME, IND.PARTITION_NAME, IND.HIGH_VALUE, IND.PCT_FREE, ' ' PCT_USED, "
                u"IND.INI_TRANS, IND.MAX_TRANS, IND.TABLESPACE_NAME, IND.INITIAL_EXTENT, IND.NEXT_EXTENT, "
                u"IND.MIN_EXTENT, IND.MAX_EXTENT, IND.PCT_INCREASE, IND.FREELISTS, ' ' FREELIST_GROUPS, "
                u"IND.BUFFER_POOL, PAR.PARTITIONING_TYPE, PAR.SUBPARTITIONING_TYPE "
                u"FROM ALL_IND_PARTITIONS IND, ALL_PART_INDEXES PAR WHERE IND.INDEX_OWNER = ? "
                u"AND IND.INDEX_OWNER = PAR.OWNER(+) AND IND.INDEX_NAME = PAR.INDEX_NAME(+) "
                u"ORDER BY IND.INDEX_NAME, IND.PARTITION_POSITION"_s;
    q.idxSubPart =
        u"SELECT B.INDEX_NAME, B.PARTITION_NAME, B.SUBPARTITION_NAME, B.HIGH_VALUE, "
        u"B.TABLESPACE_NAME FROM ALL_IND_PARTITIONS A, ALL_IND_SUBPARTITIONS B "
        u"WHERE B.INDEX_OWNER = ? AND A.INDEX_OWNER = B.INDEX_OWNER AND A.INDEX_NAME = B.INDEX_NAME "
        u"AND A.PARTITION_NAME = B.PARTITION_NAME "
        u"ORDER BY B.INDEX_NAME, A.PARTITION_POSITION, B.SUBPARTITION_POSITION"_s;
    // Tells a LOCAL index, partitioned like its table, from a GLOBAL one with partitions of its
    // own.
    q.localPart = u"SELECT INDEX_NAME, LOCALITY FROM ALL_PART_INDEXES WHERE OWNER = ?"_s;
    // Tablespaces and their files are few: the whole database at once.
    q.tbs = u"SELECT TABLESPACE_NAME, "_s + Col(u"CONTENTS"_s, u"CONTENTS"_s, v80) + u", STATUS, "_s +
            Col(u"LOGGING"_s, u"LOGGING"_s, v80) +
            u", INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, "_s +
            Col(u"MIN_EXTLEN"_s, u"MIN_EXTLEN"_s, v80) + u", "_s +
            (v90 ? u"BLOCK_SIZE"_s : u"0 BLOCK_SIZE"_s) + u", "_s +
            Col(u"EXTENT_MANAGEMENT"_s, u"EXTENT_MANAGEMENT"_s, v81) + u", "_s +
            Col(u"ALLOCATION_TYPE"_s, u"ALLOCATION_TYPE"_s, v81) + u", "_s +
            Col(u"SEGMENT_SPACE_MANAGEMENT"_s, u"SEGMENT_SPACE_MANAGEMENT"_s, v90) + u", "_s +
            Col(u"DEF_INMEMORY"_s, u"DEF_INMEMORY"_s, im) + u", "_s +
            Col(u"DEF_INMEMORY_COMPRESSION"_s, u"DEF_INMEMORY_COMPRESSION"_s, im) + u", "_s +
            Col(u"DEF_INMEMORY_PRIORITY"_s, u"DEF_INMEMORY_PRIORITY"_s, im) + u", "_s +
            Col(u"DEF_INMEMORY_DISTRIBUTE"_s, u"DEF_INMEMORY_DISTRIBUTE"_s, im) + u", "_s +
            Col(u"DEF_INMEMORY_DUPLICATE"_s, u"DEF_INMEMORY_DUPLICATE"_s, im) +
            u" FROM DBA_TABLESPACES ORDER BY TABLESPACE_NAME"_s;
    // Per file: free KB, size KB, status, autoextend increment KB, maximum KB
    // and maximum blocks; the extension table came with 7.2, block sizes with
    // 8.0, temporary files with 8.1.
    const QString growth =
        v80   ? u"F.INC * V.BLOCK_SIZE / 1024, F.MAXEXTEND * V.BLOCK_SIZE / 1024, D.MAXBLOCKS"_s
        : v72 ? u"F.INC * 2, F.MAXEXTEND * 2, 0"_s
              : u"0, 0, 0"_s;
    // Must name the plain columns used in the growth expressions above. The statement sums free
    // space per file, and Oracle refuses a selected column that is neither summed nor grouped.
    const QString groupBy = v80   ? u", F.INC, F.MAXEXTEND, V.BLOCK_SIZE, D.MAXBLOCKS"_s
                            : v72 ? u", F.INC, F.MAXEXTEND"_s
                                  : QString();
    // A file has one row for each stretch of free space, hence the sum and the grouping. The outer
    // join keeps a full file, which has no such row; its free space is then null.
    q.dataFile = u"SELECT D.TABLESPACE_NAME, D.FILE_NAME, SUM(S.BYTES) / 1024, D.BYTES / 1024, V.STATUS, "_s +
                 growth + u" FROM DBA_DATA_FILES D, DBA_FREE_SPACE S, V$DATAFILE V"_s +
                 (v72 ? u", SYS.FILEXT$ F"_s : QString()) +
                 u" WHERE D.FILE_ID = S.FILE_ID(+) AND D.FILE_NAME = V.NAME"_s +
                 (v72 ? u" AND D.FILE_ID = F.FILE#(+)"_s : QString()) +
                 u" GROUP BY D.TABLESPACE_NAME, D.FILE_NAME, D.BYTES, V.STATUS"_s + groupBy;
    // Files of temporary tablespaces are not in DBA_DATA_FILES and need a second half with the
    // same columns in the same order. Their free space is the size less what the extent pool has
    // cached, where NVL turns an unused file into 0.
    if (v81)
        q.dataFile += u" UNION ALL SELECT D.TABLESPACE_NAME, D.FILE_NAME, "
                      u"(D.BYTES - SUM(NVL(S.BYTES_CACHED, 0))) / 1024, D.BYTES / 1024, V.STATUS, "_s +
                      growth +
                      u" FROM DBA_TEMP_FILES D, V$TEMPFILE V, V$TEMP_EXTENT_POOL S, SYS.FILEXT$ F "
                      u"WHERE D.FILE_NAME = V.NAME AND D.FILE_ID = S.FILE_ID(+) AND D.FILE_ID = F.FILE#(+) "
                      u"GROUP BY D.TABLESPACE_NAME, D.FILE_NAME, D.BYTES, V.STATUS"_s +
                      groupBy;
    // Sorted by column number, because the sort covers the result of the UNION ALL and not one of
    // its halves.
    q.dataFile += u" ORDER BY 1, 2"_s;
    return q;
}

TdmOracle::TdmOracle()
    : TkrDbModule(TkrCatalogueSlot::Oracle, u"ORACLE"_s)
{
    // Gives the module usable statements before a connection is known, with blanks for
    // version-dependent columns. ReverseSource works without calling SetSQL because its statement
    // is the same for all versions.
    m_sql = BuildQuestions(0, 0, false);
}

TdmOracle::~TdmOracle() = default;

QString TdmOracle::ConnectedText(const TkrDbConnectParams &params) const
{
    // A logon passes the net service name inside an ODBC connection string.
    if (!LogonInfo().database.isEmpty())
        return u"%1 @ %2 に接続"_s.arg(LogonInfo().user.trimmed(), LogonInfo().database.trimmed());
    return u"%1 @ %2 に接続"_s.arg(params.user.trimmed(), params.database.trimmed());
}

void TdmOracle::ClearCache()
{
    // Rows and statements go together: the next connection may be to another server, with other
    // objects and another version. Clearing the flag makes ReverseEntity, ReverseView and
    // ReverseTBS call SetSQL again.
    m_cache.clear();
    m_tableSpaces = {};
    m_dataFiles = {};
    m_sqlSet = false;
}

QString TdmOracle::AliveProbeSQL() const
{
    // Older Oracle servers accept no SELECT without FROM; DUAL supplies the one row.
    return u"SELECT 1 FROM DUAL"_s;
}

const QList<TdmOracle::Row> &TdmOracle::Rows(Kind &kind, const QString &sql, const QString &schema,
                                             const QString &name)
{
    // The first request for a kind reads the rows of the whole schema; later requests for other
    // names are lookups. This spares a round trip per object, but changes made in the database
    // afterwards stay unseen until ClearCache.
    if (!kind.read) {
        // A null schema: a question over the whole database.
        auto q = schema.isNull() ? Open(sql) : Open(sql, {schema});
        // An earlier attempt may have thrown half way and left rows behind. Without clearing, they
        // would be there twice after the second reading.
        kind.rows.clear();
        kind.unmappable.clear();
        while (q->next()) {
            bool unmappable = false;
            Row row = ReadCatalogueRow(*q, &unmappable);
            // The first column is the key, so each statement passed here must select the object's
            // name first. The key is taken before the row is moved into the list.
            const QString key = RowText(row, 0);
            // Only the object whose row holds the value fails, not the schema.
            if (unmappable)
                kind.unmappable.insert(key);
            kind.rows[key].append(std::move(row));
        }
        // Set after the last row, so a failed reading is not taken for a complete one and the next
        // call asks again.
        kind.read = true;
    }
    if (kind.unmappable.contains(name))
        throw EkrError(UnmappableTypeText());
    // A name without rows is no error here and gets this shared empty list, which lives on after
    // the return. Callers decide what absence means: ReverseEntity throws, while a table without
    // partitions is ordinary.
    static const QList<Row> none;
    const auto it = kind.rows.constFind(name);
    return it == kind.rows.constEnd() ? none : *it;
}

QString TdmOracle::VersionText(bool *failed)
{
    *failed = false;
    // Keeps two cases apart: a query that fails sets the flag, and callers then use version 0; a
    // query that answers with unreadable text gives the highest version instead.
    try {
        auto q = Open(kVersionSql);
        return q->next() ? q->value(0).toString() : QString();
    } catch (const EkrError &) {
        *failed = true;
        return QString();
    }
}

int TdmOracle::GetDBVersion(int FixedVer)
{
    // A fixed version wins and costs no query; 0 or less means ask the server.
    if (FixedVer > 0)
        return FixedVer;
    bool failed = false;
    const QString text = VersionText(&failed);
    return failed ? 0 : OracleVersionFromText(text);
}

int TdmOracle::GetDBVersionEx(int FixedVer)
{
    // A fixed version must come in the four-part form here, such as 12010002, and not as the
    // 120100 that GetDBVersion deals in.
    if (FixedVer > 0)
        return FixedVer;
    bool failed = false;
    const QString text = VersionText(&failed);
    return failed ? 0 : OracleVersionExFromText(text);
}

bool TdmOracle::IsTableAuthorized(const QString &ATableName)
{
    // No rows: the probe only asks whether the user may select.
    try {
        // A table name cannot be a bound value, so it is written into the text. Callers pass a
        // name ready for SQL, such as V$IM_COLUMN_LEVEL.
        Open(u"SELECT * FROM "_s + ATableName + u" WHERE 1 = 0"_s);
        return true;
    } catch (const EkrError &) {
        // Covers a table that does not exist as well as one the account may not read; to SetSQL
        // both mean that it cannot be joined.
        return false;
    }
}

bool TdmOracle::IsSJIS()
{
    try {
        auto q = Open(u"select * from nls_database_parameters where parameter ='NLS_CHARACTERSET'"_s);
        if (!q->next())
            return false;
        // The second column is the parameter's value. JA16SJIS has SJIS at position 4 and counts;
        // the test asks for something in front of it, so position 0 does not.
        return q->value(1).toString().indexOf(u"SJIS"_s) >= 1;
    } catch (const EkrError &) {
        return false;
    }
}

void TdmOracle::SetSQL()
{
    // Tried on the server rather than derived from the version, since the right to read this view
    // depends on the account.
    const bool im = IsTableAuthorized(u"V$IM_COLUMN_LEVEL"_s);
    bool failed = false;
    const QString text = VersionText(&failed);
    const int ver = failed ? 0 : OracleVersionFromText(text);
    const int verEx = failed ? 0 : OracleVersionExFromText(text);
    // Replaces the statements but not the rows already cached, so it belongs before the first
    // reading of a schema.
    m_sql = BuildQuestions(ver, verEx, im);
    m_sqlSet = true;
}

void TdmOracle::GetUsers(QStringList &S)
{
    S.clear();
    auto q = Open(u"SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME"_s);
    while (q->next())
        S << q->value(0).toString();
}

QList<TkrDbObjectRef> TdmOracle::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    // Comments by the outer join that servers before 9i understand; routines have none.
    AppendObjects(out,
                  u"SELECT A.TABLE_NAME, B.COMMENTS AS OBJ_COMMENT FROM ALL_TABLES A, ALL_TAB_COMMENTS B "
                  u"WHERE A.OWNER = ? AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.TABLE_NAME "
                  u"ORDER BY A.TABLE_NAME"_s,
                  ASchema, TkrDbObjectRef::Table, false);
    AppendObjects(out,
                  u"SELECT A.VIEW_NAME, B.COMMENTS AS OBJ_COMMENT FROM ALL_VIEWS A, ALL_TAB_COMMENTS B "
                  u"WHERE A.OWNER = ? AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.VIEW_NAME "
                  u"ORDER BY A.VIEW_NAME"_s,
                  ASchema, TkrDbObjectRef::View, false);
    AppendObjects(out,
                  u"SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = ? "
                  u"AND OBJECT_TYPE IN ('PROCEDURE', 'FUNCTION') ORDER BY OBJECT_NAME"_s,
                  ASchema, TkrDbObjectRef::Function, false, [](const TkrCatalogueRow &row) {
                      // Decides the kind row by row, so one question lists procedures and
                      // functions together.
                      return RowText(row, 1) == u"PROCEDURE" ? TkrDbObjectRef::Procedure
                                                             : TkrDbObjectRef::Function;
                  });
    return out;
}

TkrEntityInstance *TdmOracle::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                            const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    // Done on first use. The constructor's statements carry blanks for the version-dependent
    // columns, and rows read with them would be cached that way.
    if (!m_sqlSet)
        SetSQL();
    SchemaCache &c = Cache(ASchema);
    const QList<Row> &tables = Rows(c.tables, m_sql.entity, ASchema, AName);
    if (tables.isEmpty())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    const Row &trow = tables.first();
    auto *E = NewReversedEntity(*AModel, ASchema, AName, RowText(trow, 1), ADBMapID);
    // The steps below can still throw, for example when Rows meets a value it cannot map. The
    // guard watches over the half-built entity until KeepReversedEntity receives it.
    TkrPartialObjectGuard guard(E);
    // Two versions are at work: the statements follow the server's version, while what is stored
    // in the entity follows the version set in the model.
    const int V = AModel->DBOption.DBVersion;
    const bool readIM = AModel->DBOption.DBVersionEx > 12010001;
    TkrStorage &st = E->Storage();
    st.SetStorageType(stDefault);
    // Reads positions 3 to 16 and answers 17, where CACHE stands; DURATION follows at 18. The
    // positions 19 to 24 used below are counted in the same SELECT.
    const int cache = ReadSpace(st, trow, 3, true);
    // The catalogue pads this value with blanks in front, so an untrimmed comparison with Y would
    // fail.
    st.SetCache(RowText(trow, cache).trimmed() == u"Y");
    st.SetOnCommit(OnCommitOf(RowText(trow, cache + 1)));
    if (readIM) {
        TkrInMemoryTbl &im = E->InMemory();
        im.SetUsedTbl(RowText(trow, 19) == u"ENABLED");
        // Starts as false and is switched on by the column loop once a column has in-memory
        // settings of its own.
        im.SetUsedCol(false);
        im.SetComp(InMemoryText(trow, 20));
        im.SetPriority(InMemoryText(trow, 21));
        im.SetDistribute(InMemoryText(trow, 22));
        im.SetDuplicate(InMemoryText(trow, 23));
    }
    const bool temporary = RowText(trow, 24) == u"Y";
    if (V > 79999) {
        // Partition data is read for a model version of 8.0 or later. A table without partitions
        // has no rows in these kinds and ends up with an empty key and the stDefault set above.
        st.SetPartitionKey(PartitionKey(AModel, c.partKey, m_sql.partKey, ASchema, AName, u"TABLE"_s));
        // The partitioning types are facts of the table repeated on each partition row, so setting
        // the kind on each pass gives the same result again.
        for (const Row &p : Rows(c.tabPart, m_sql.tabPart, ASchema, AName)) {
            st.SetStorageType(PartitionType(RowText(p, 16), RowText(p, 17), st.StorageType()));
            std::unique_ptr<TkrPartition> part = ReadPartition(p);
            if (readIM)
                ReadInMemoryInf(part->InMemoryInf, p, 18);
            st.Partitions().Add(std::move(part));
        }
        // Must come after the partition loop, which sets the kind tested here.
        if (IsComposite(st.StorageType())) {
            st.SetSubPartitionKey(
                PartitionKey(AModel, c.subPartKey, m_sql.subPartKey, ASchema, AName, u"TABLE"_s));
            for (const Row &p : Rows(c.tabSubPart, m_sql.tabSubPart, ASchema, AName)) {
                std::unique_ptr<TkrSubPartition> sub = ReadSubPartition(p);
                if (readIM)
                    ReadInMemoryInf(sub->InMemoryInf, p, 5);
                st.SubPartitions().Add(std::move(sub));
            }
        }
        // A global temporary table names no tablespace, and neither does an index-organised one;
        // TEMPORARY tells them apart. A partitioned table also has none at table level, and
        // without the last test its kind would be overwritten.
        if (V > 80099 && st.TableSpace().isEmpty() && !IsPartitioned(st.StorageType()))
            st.SetStorageType(temporary ? stTemporary : stDefault);
    }

    static const QStringList charKinds = {u"CHAR"_s, u"VARCHAR2"_s, u"NCHAR"_s, u"NVARCHAR2"_s};
    for (const Row &row : Rows(c.columns, m_sql.attr, ASchema, AName)) {
        TkrAttribute *a = NewReversedAttribute(*AModel, E, RowText(row, 1), RowText(row, 9));
        const QString type = RowText(row, 2);
        a->SetDataType(type);
        int length = 0;
        int scale = 0;
        // The model's type table decides whether a type takes a length. For other types length and
        // scale stay 0, whatever DATA_LENGTH says.
        const TkrLengthType lt = AModel->TypeTable().FindLengthType(type);
        if (lt == ltOptional || lt == ltMandatory) {
            if (charKinds.contains(type)) {
                // Position 6 is the length in characters from version 9 on. VARCHAR2(10 CHAR) in a
                // database with four-byte characters has a DATA_LENGTH of 40 but a CHAR_LENGTH of
                // 10, and 10 is what the declaration needs.
                length = RowText(row, 6).toInt();
            } else if (!RowIsNull(row, 4) && !RowIsNull(row, 5)) {
                // NUMBER(10,2) arrives as precision 10 and scale 2.
                length = RowText(row, 4).toInt();
                scale = RowText(row, 5).toInt();
            } else if (!RowIsNull(row, 4)) {
                // A precision without a scale, as FLOAT has it.
                length = RowText(row, 4).toInt();
            } else if (lt == ltMandatory) {
                // The length in bytes is the last resort, taken when the type cannot be written
                // without one. Where the length is optional it stays 0, so that a plain NUMBER
                // does not turn its storage size of 22 into a precision.
                length = RowText(row, 3).toInt();
            }
        }
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetNotNull(RowText(row, 7) != u"Y");
        const QString def = RowText(row, 8);
        // A default of NULL is the same as having none. The comparison is exact, so other
        // spellings are kept as text.
        a->SetDefaultValue(def == u"NULL" ? QString() : def);
        if (readIM) {
            // A blank stands for a column the probe could not read.
            const QString comp = RowText(row, 10).trimmed();
            // Three conditions: the table itself is in memory, the server gave a setting for the
            // column, and that setting is not an exclusion. Otherwise the column is recorded as NO
            // INMEMORY.
            if (E->InMemory().UsedTbl() && !comp.isEmpty() && comp != u"NO INMEMORY") {
                E->InMemory().SetUsedCol(true);
                a->InMemory().SetUsed(true);
                a->InMemory().SetComp(comp);
            } else {
                a->InMemory().SetUsed(false);
                a->InMemory().SetComp(u"NO INMEMORY"_s);
            }
        }
        // Which columns form the key is not known before ReverseConstraints has run.
        a->SetIsPrimaryKey(false);
    }
    Hook(u"entity-columns"_s);
    // Needs the columns in place: keys and indexes find theirs by name among the entity's
    // attributes, and a name not found is left out without an error.
    ReverseConstraints(AModel, E);
    if (DbProgramState().flgTrgReverse)
        ReverseTriggers(AModel, E, ADBMapID);
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

void TdmOracle::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity)
{
    const QString S = AEntity->Schema();
    const QString T = AEntity->PhysicalName();
    SchemaCache &c = Cache(S);
    // Constraint name -> its columns in key order.
    QHash<QString, QStringList> consCols;
    for (const Row &row : Rows(c.consCols, m_sql.consCols, S, T))
        consCols[RowText(row, 1)] << RowText(row, 2);
    // A flag is added together with each column found, which keeps both lists equally long. "0"
    // means ascending. Oracle treats an index with descending columns as function-based, so those
    // take the other branch further down.
    auto addColumns = [&](TkrIndex *x, const QStringList &columns) {
        for (const QString &col : columns)
            if (TkrAttribute *a = AEntity->Attributes().FindPName(col, true)) {
                x->Columns().Add(a);
                x->IsDescending() << u"0"_s;
            }
    };
    QSet<QString> keysRead; // upper-cased names
    // Constraints come before indexes, because this loop notes the names of the indexes that serve
    // keys and the index loop skips them.
    for (const Row &row : Rows(c.constraints, m_sql.cons, S, T)) {
        const QString name = RowText(row, 1);
        const QString type = RowText(row, 2);
        const bool deferred = RowText(row, 4) == u"DEFERRED";
        if (type == u"P" || type == u"U") {
            TkrIndex *x = nullptr;
            if (type == u"P") {
                // The entity already has its primary key object, which is filled in here; a unique
                // constraint gets a new index object.
                x = AEntity->PrimaryKey();
            } else {
                x = new TkrIndex(AEntity, AModel->MaxID());
                x->SetIndexType(itUniqueC);
            }
            x->SetName(name);
            x->SetPhysicalName(name);
            // Emptied before filling, so that the key holds just the columns the catalogue names.
            x->Columns().Clear();
            x->IsDescending().clear();
            addColumns(x, consCols.value(name));
            if (type == u"P")
                AEntity->RefreshPrimaryKey();
            x->SetDeferrable(deferred);
            // The key's own index may carry another name.
            const QString index = RowText(row, 5).trimmed();
            // Servers before 9 do not name the index; the trimmed blank is then empty and the
            // index is looked up under the constraint's name.
            ReverseIndexStorage(AModel, x, S, index.isEmpty() ? name : index);
            // Both names are noted. For a key PK_ORDER kept by an index IX_ORDER, neither may turn
            // up again as an index of its own.
            keysRead.insert(name.toUpper());
            if (!index.isEmpty())
                keysRead.insert(index.toUpper()); // the key's index is no index of its own
        } else if (type == u"C") {
            const QString condition = RowText(row, 3);
            // Oracle stores a column's NOT NULL as a check constraint with this condition, and the
            // column already has it from NULLABLE.
            if (condition.toUpper().contains(u"IS NOT NULL"_s))
                continue;
            // Whole identifiers only: END_DATE in "START_DATE <= END_DATE" counts too.
            const QStringList idents = ConditionIdentifiers(condition);
            TkrAttribute *only = nullptr;
            int mentioned = 0;
            // Counts the table's columns that occur in the condition and remembers the last one
            // found, which is the sole one when the count is 1.
            for (TkrAttribute *a : AEntity->Attributes())
                if (idents.contains(a->ColumnName().toUpper())) {
                    only = a;
                    ++mentioned;
                }
            // A rule goes to the column when it concerns that column alone, is not deferred, and
            // the column has no rule yet. "QTY > 0" goes to QTY, a second check on QTY goes to the
            // table, and so does "START_DATE <= END_DATE" with its two columns. The count is
            // tested first because the pointer is null when no column was found.
            if (mentioned == 1 && !deferred && only->RuleValue().isEmpty() && !HoldsRulePlaceholder(condition)) {
                only->SetRuleValue(condition);
                only->SetRuleName(name);
            } else {
                AEntity->Rules().Add(name, condition, deferred);
            }
        }
    }
    // Index (owner, name) -> columns or expressions in order.
    auto byIndex = [](const QList<Row> &rows) {
        // The zero character between owner and name keeps pairs apart that would otherwise read
        // the same, such as A with BC and AB with C. The lookups further down build the key in the
        // same way.
        QHash<QString, QStringList> out;
        for (const Row &row : rows)
            out[RowText(row, 1) + QChar(0) + RowText(row, 2)] << RowText(row, 3);
        return out;
    };
    const QHash<QString, QStringList> idxCols = byIndex(Rows(c.idxCols, m_sql.idxCols, S, T));
    const QHash<QString, QStringList> idxExprs = byIndex(Rows(c.idxExpressions, m_sql.idxExpression, S, T));
    for (const Row &row : Rows(c.indexes, m_sql.indexes, S, T)) {
        const QString owner = RowText(row, 1);
        const QString name = RowText(row, 2);
        if (keysRead.contains(name.toUpper()))
            continue;
        auto *x = new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(name);
        x->SetPhysicalName(name);
        x->IsDescending().clear();
        x->SetIndexType(RowText(row, 3) == u"UNIQUE" ? itUniqueK : itNonUnique);
        const QString key = owner + QChar(0) + name;
        // The type reads FUNCTION-BASED NORMAL or FUNCTION-BASED BITMAP, so eight letters are
        // enough to tell. For an expression ALL_IND_COLUMNS gives a system-made column name that
        // no attribute bears, hence the separate source.
        if (RowText(row, 4).left(8) == u"FUNCTION") {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition(idxExprs.value(key).join(u','));
        } else {
            addColumns(x, idxCols.value(key));
        }
        // Uses the index's owner and not the table's schema, since the storage rows are cached
        // under the schema the index lies in.
        ReverseIndexStorage(AModel, x, owner, name);
    }
}

QString TdmOracle::PartitionKey(TkrModelInstance *AModel, Kind &kind, const QString &sql,
                                const QString &schema, const QString &name, const QString &objectType)
{
    QStringList cols;
    // A table and an index of one schema may have the same name, so the rows found by name are
    // filtered by object type. The quoted names keep the key order of the SELECT; an object
    // without a partition key gives an empty text.
    for (const Row &row : Rows(kind, sql, schema, name))
        if (RowText(row, 1).trimmed() == objectType)
            cols << AModel->DQuote(RowText(row, 2));
    return cols.join(u", "_s);
}

void TdmOracle::ReverseIndexStorage(TkrModelInstance *AModel, TkrIndex *AIndex, const QString &IdxSchema,
                                    const QString &IdxName)
{
    SchemaCache &c = Cache(IdxSchema);
    TkrStorage &st = AIndex->Storage();
    const QList<Row> found = Rows(c.indexStorage, m_sql.indexStorage, IdxSchema, IdxName);
    if (found.isEmpty())
        return; // nothing known: no kind is guessed from a missing row
    const Row &row = found.first();
    st.SetStorageType(stDefault);
    // The inner call runs first: it fills in the space parameters from position 1 and answers 14,
    // the position of DURATION.
    st.SetOnCommit(OnCommitOf(RowText(row, ReadSpace(st, row, 1, false))));
    const int V = AModel->DBOption.DBVersion;
    if (V > 79999) {
        st.SetPartitionKey(PartitionKey(AModel, c.partKey, m_sql.partKey, IdxSchema, IdxName, u"INDEX"_s));
        for (const Row &p : Rows(c.idxPart, m_sql.idxPart, IdxSchema, IdxName)) {
            // As for tables, the kind is repeated on each partition row, and a row without a type
            // leaves it unchanged.
            st.SetStorageType(PartitionType(RowText(p, 16), RowText(p, 17), st.StorageType()));
            st.Partitions().Add(ReadPartition(p));
        }
        // Tested before the kind may become stLocal below; after that change the subpartitions
        // would no longer be recognised as belonging to a composite index.
        if (IsComposite(st.StorageType())) {
            st.SetSubPartitionKey(
                PartitionKey(AModel, c.subPartKey, m_sql.subPartKey, IdxSchema, IdxName, u"INDEX"_s));
            for (const Row &p : Rows(c.idxSubPart, m_sql.idxSubPart, IdxSchema, IdxName))
                st.SubPartitions().Add(ReadSubPartition(p));
        }
        if (IsPartitioned(st.StorageType())) {
            // For a local index stLocal takes the place of the range, list or hash kind. The
            // partitions already read stay.
            const QList<Row> local = Rows(c.localPart, m_sql.localPart, IdxSchema, IdxName);
            if (!local.isEmpty() && RowText(local.first(), 1) == u"LOCAL")
                st.SetStorageType(stLocal);
        }
    }
    // An index of a global temporary table has no tablespace.
    const TkrStorageType t = st.StorageType();
    // The partitioned kinds named here are left out because such an index also shows no tablespace
    // of its own; its partitions name theirs.
    if (V > 80099 && st.TableSpace().isEmpty() && t != stRange && t != stList && t != stHash && t != stLocal)
        st.SetStorageType(stTemporary);
}

void TdmOracle::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    const QString S = AEntity->Schema();
    const QString T = AEntity->PhysicalName();
    SchemaCache &c = Cache(S);
    QHash<QString, QStringList> cols; // owner and trigger name -> listed columns
    // Gathered in advance under the same owner and name key that the UPDATE OF clause uses to look
    // them up.
    for (const Row &row : Rows(c.triggerCols, m_sql.triggerCols, S, T))
        cols[RowText(row, 1) + QChar(0) + RowText(row, 2)] << AModel->DQuote(RowText(row, 3));
    for (const Row &row : Rows(c.triggers, m_sql.triggers, S, T)) {
        const QString owner = RowText(row, 1);
        const QString name = RowText(row, 2);
        const QString type = RowText(row, 3);
        const QString event = RowText(row, 4);
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->SetName(name);
        // The trigger's owner, which need not be the table's schema. The ON clause below uses the
        // table's schema.
        t->Setschema(owner);
        t->SetDBMappingID(ADBMapID);
        QStringList ddl;
        ddl << u"CREATE TRIGGER "_s + AModel->DQuote(owner) + u'.' + AModel->DQuote(name);
        QString line;
        // The type is a phrase such as BEFORE EACH ROW or AFTER STATEMENT, so the timing is
        // searched for within it.
        if (type.contains(u"INSTEAD"_s))
            line = u"INSTEAD OF "_s;
        else if (type.contains(u"AFTER"_s))
            line = u"AFTER "_s;
        else if (type.contains(u"BEFORE"_s))
            line = u"BEFORE "_s;
        // Remembers whether an event has been written, so OR goes between events and not before
        // the first.
        bool any = false;
        if (event.contains(u"INSERT"_s)) {
            line += u"INSERT "_s;
            any = true;
        }
        if (event.contains(u"DELETE"_s)) {
            line += (any ? u"OR "_s : QString()) + u"DELETE "_s;
            any = true;
        }
        if (event.contains(u"UPDATE"_s)) {
            line += (any ? u"OR "_s : QString()) + u"UPDATE "_s;
            // The column list belongs to UPDATE, which is why that event is written last. INSERT
            // OR UPDATE with listed columns A and B gives INSERT OR UPDATE OF "A", "B" when names
            // are quoted.
            const QStringList of = cols.value(owner + QChar(0) + name);
            if (!of.isEmpty())
                line += u"OF "_s + of.join(u", "_s);
        }
        ddl << line;
        ddl << u"ON "_s + AModel->DQuote(S) + u'.' + AModel->DQuote(T);
        // The catalogue holds the complete REFERENCING clause, so it is copied as a line.
        ddl << RowText(row, 5);
        if (type.contains(u"EACH ROW"_s)) {
            const QString when = RowText(row, 6);
            // The condition is stored without its parentheses, which the statement requires. It
            // applies to row triggers only, so it is written with FOR EACH ROW.
            ddl << (when.trimmed().isEmpty() ? u"FOR EACH ROW"_s : u"FOR EACH ROW WHEN ("_s + when + u')');
        }
        // The body becomes one entry per line. Carriage returns go first, or each entry would end
        // with one.
        ddl << RemoveCR(RowText(row, 7)).split(u'\n');
        t->SetDDL(ddl);
    }
}

TkrViewInstance *TdmOracle::ReverseView(TkrModelInstance *AModel, const QString &ASchema,
                                        const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    if (!m_sqlSet)
        SetSQL();
    SchemaCache &c = Cache(ASchema);
    const QList<Row> &views = Rows(c.views, m_sql.views, ASchema, AName);
    if (views.isEmpty())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    // A check option or read-only view is a constraint of the view, not part
    // of its text: the text gets its clause back, as the view was made.
    QString text = RowText(views.first(), 2);
    // Names of this form are given by the server. They are left out, so that a view made anew gets
    // a fresh name instead of one that may be taken.
    static const QRegularExpression generated(u"^SYS_C\\d+$"_s);
    for (const Row &row : Rows(c.constraints, m_sql.cons, ASchema, AName)) {
        const QString type = RowText(row, 2), name = RowText(row, 1);
        if (type != u"O" && type != u"V")
            continue;
        // Trailing blanks and line breaks are removed, so the clause starts on the line right
        // after the query.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        // Type O is a read-only view, type V a check option. A check option named CK_V adds a line
        // WITH CHECK OPTION CONSTRAINT followed by that name, quoted as the model does it.
        text += (type == u"O" ? u"\r\nWITH READ ONLY"_s : u"\r\nWITH CHECK OPTION"_s) +
                (generated.match(name).hasMatch() ? QString() : u" CONSTRAINT "_s + AModel->DQuote(name));
    }
    auto *V = NewReversedView(*AModel, ASchema, AName, RowText(views.first(), 1), ADBMapID);
    TkrPartialObjectGuard guard(V);
    V->SetDDL(text);
    // ALL_TAB_COLUMNS covers views as well, so the rows come from the same cached kind as the
    // columns of tables.
    for (const Row &row : Rows(c.columns, m_sql.attr, ASchema, AName))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 9));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

void TdmOracle::ReverseRelation(TkrModelInstance *AModel)
{
    // The i-th foreign-key column pairs with the i-th referenced column.
    ReverseForeignKeyPairs(
        *AModel,
        [](const QString &marks) -> QString {
            // One row per pair of columns, matched by equal POSITION; the names are at 8 and 9,
            // the two numbers passed after this function. The sorting keeps the rows of a key
            // together and in key order. The markers stand for the schemas asked about.
            return u"SELECT A.OWNER, A.TABLE_NAME, A.CONSTRAINT_NAME, A.DELETE_RULE, B.OWNER, B.TABLE_NAME, "
                   u"B.CONSTRAINT_NAME, A.DEFERRED, C.COLUMN_NAME, D.COLUMN_NAME "
                   u"FROM ALL_CONSTRAINTS A, ALL_CONSTRAINTS B, ALL_CONS_COLUMNS C, ALL_CONS_COLUMNS D "
                   u"WHERE A.CONSTRAINT_TYPE = 'R' AND A.R_OWNER = B.OWNER "
                   u"AND A.R_CONSTRAINT_NAME = B.CONSTRAINT_NAME AND C.OWNER = A.OWNER "
                   u"AND C.CONSTRAINT_NAME = A.CONSTRAINT_NAME AND C.TABLE_NAME = A.TABLE_NAME "
                   u"AND D.OWNER = B.OWNER AND D.CONSTRAINT_NAME = B.CONSTRAINT_NAME "
                   u"AND D.TABLE_NAME = B.TABLE_NAME AND D.POSITION = C.POSITION AND A.OWNER IN ("_s +
                   marks + u") ORDER BY A.OWNER, A.TABLE_NAME, A.CONSTRAINT_NAME, C.POSITION"_s;
        },
        8, 9,
        [](const Row &row, TkrForeignKeyRow &fk) {
            // Oracle has a rule for deleting but none for updating, so the update side is filled
            // in to go with it. CASCADE gives restrict on update and cascade on delete. A rule
            // other than these three sets neither flag.
            const QString rule = RowText(row, 3);
            if (rule == u"CASCADE") {
                fk.hasUpdate = fk.hasDelete = true;
                fk.update = raRestrict;
                fk.remove = raCascade;
            } else if (rule == u"NO ACTION") {
                fk.hasUpdate = fk.hasDelete = true;
                fk.update = fk.remove = raNone;
            } else if (rule == u"SET NULL") {
                fk.hasUpdate = fk.hasDelete = true;
                fk.update = raRestrict;
                fk.remove = raSetNull;
            }
            fk.parentSchema = RowText(row, 4);
            fk.parentTable = RowText(row, 5);
            fk.deferrable = RowText(row, 7) == u"DEFERRED";
        });
}

TkrSource *TdmOracle::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                    int AType, qint64 ADBMapID, qint64)
{
    // Any type other than a procedure is read as a function.
    const bool procedure = AType == kObjTypeProcedure;
    const QString type = procedure ? u"PROCEDURE"_s : u"FUNCTION"_s;
    SchemaCache &c = Cache(ASchema);
    // Each row is one stored line with its own LF; a line longer than a row
    // holds goes on in the next row without one, and must not be broken.
    QString body;
    bool found = false;
    for (const Row &row : Rows(c.sources, m_sql.sources, ASchema, AName)) {
        // The cached rows hold both kinds of routine, and the name alone does not say which was
        // asked for.
        if (RowText(row, 1) != type)
            continue;
        found = true;
        body += RowText(row, 2);
    }
    if (!found)
        throw EkrDBError(SourceNotFoundText(AName));
    // Carriage returns are removed before line feeds become CR LF below; otherwise lines stored
    // with both would end with two. One line feed at the end is dropped, further empty lines stay.
    body = RemoveCR(body);
    if (body.endsWith(u'\n'))
        body.chop(1);
    // The stored text begins with the keyword PROCEDURE or FUNCTION and lacks CREATE.
    const QString text = u"CREATE "_s + body.replace(u'\n', u"\r\n"_s);
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetSType(procedure ? stProc : stFunc);
    const QString qualified = AModel->DQuote(ASchema) + u'.' + AModel->DQuote(AName);
    // The whole text is one entry of the list, unlike a trigger, whose lines are entries of their
    // own.
    S->SetDDL({QualifyOracleCreateName(text, ASchema, AName, qualified)});
    return S;
}

QList<TkrDbObjectRef> TdmOracle::StorageObjects(const TkrModelInstance &AModel)
{
    // Those the tables, keys, indexes and their partitions name, in order of
    // first use; a tablespace the model already holds is kept as it is.
    QList<TkrDbObjectRef> out;
    QSet<QString> seen;
    auto take = [&](const QString &name) {
        const QString n = name.trimmed();
        if (n.isEmpty() || seen.contains(n))
            return;
        // Noted before the model is searched, so a name used by many tables is looked up there
        // once.
        seen.insert(n);
        if (AModel.TableSpaces().FindName(n) == nullptr)
            out << TkrDbObjectRef{TkrDbObjectRef::TableSpace, QString(), n, 0};
    };
    // Partitions are visited as well, because a partitioned table or index may name its
    // tablespaces there alone.
    auto takeStorage = [&](const TkrStorage &st) {
        take(st.TableSpace());
        for (const TkrPartition *p : st.Partitions())
            take(p->TableSpace);
        for (const TkrSubPartition *p : st.SubPartitions())
            take(p->TableSpace);
    };
    for (TkrEntityInstance *e : AModel.Entities()) {
        takeStorage(e->Storage());
        for (TkrIndex *x : e->Indexes())
            takeStorage(x->Storage());
    }
    return out;
}

TkrTableSpace *TdmOracle::ReverseTBS(TkrModelInstance *AModel, const QString &AName)
{
    if (!m_sqlSet)
        SetSQL();
    // The null schema makes Rows ask without a bound value; the tablespace and file statements
    // have no place for one. The rows are kept in the module and not under a schema.
    const QList<Row> &found = Rows(m_tableSpaces, m_sql.tbs, QString(), AName);
    if (found.isEmpty())
        throw EkrDBError(u"表領域情報の取得に失敗しました。( %1 )"_s.arg(AName));
    // Read before the object is made, so an error in the file statement leaves nothing half-built.
    const QList<Row> &files = Rows(m_dataFiles, m_sql.dataFile, QString(), AName);
    const Row &row = found.first();
    auto *T = new TkrTableSpace(AModel, AModel->MaxID());
    TkrPartialObjectGuard guard(T);
    T->SetName(AName);
    const QString contents = RowText(row, 1);
    // Before 8.0 the column is a blank that matches none of the three, and the type stays as the
    // new object has it.
    if (contents == u"PERMANENT")
        T->SetTBSType(ttPermanent);
    else if (contents == u"TEMPORARY")
        T->SetTBSType(ttTemporary);
    else if (contents == u"UNDO")
        T->SetTBSType(ttUndo);
    const QString status = RowText(row, 2);
    // The status has one value at a time, so a read-only tablespace is recorded as not online.
    T->SetOnLine(status == u"ONLINE");
    T->SetLogging(RowText(row, 3) == u"LOGGING");
    T->SetReadOnly(status == u"READ ONLY");
    // Bytes as the catalogue gives them.
    T->SetInitExtent(RowText(row, 4));
    T->SetNextExtent(RowText(row, 5));
    T->SetMinExtent(RowText(row, 6));
    T->SetMaxExtent(RowText(row, 7));
    T->SetPctIncrease(RowText(row, 8));
    T->SetMinimum(RowText(row, 9));
    T->SetBlockSize(RowText(row, 10));
    // Uniform extents of 1 MB are the server's default: no size is written.
    if (RowText(row, 12) == u"UNIFORM" && RowText(row, 5).trimmed().toLongLong() != 1048576)
        T->SetLocalSize(RowText(row, 5));
    // The blank of a server before 8.1 matches neither word, and the setting is left alone. The
    // segment management below behaves the same way for servers before 9.
    const QString ext = RowText(row, 11);
    if (ext == u"DICTIONARY")
        T->SetExtManagement(emgDictionary);
    else if (ext == u"LOCAL")
        T->SetExtManagement(emgLocal);
    const QString seg = RowText(row, 13);
    if (seg == u"AUTO")
        T->SetSegManagement(smgAuto);
    else if (seg == u"MANUAL")
        T->SetSegManagement(smgManual);
    if (AModel->DBOption.DBVersionEx > 12010001) {
        // Only an absent value is unspecified here; an empty one stays empty.
        auto imText = [&](int i) { return RowIsNull(row, i) ? u"未指定"_s : RowText(row, i); };
        TkrInMemoryTbl &im = T->InMemory();
        // These are the defaults the tablespace gives to tables made in it, at positions 14 to 18.
        // Column settings do not exist at this level.
        im.SetUsedTbl(RowText(row, 14) == u"ENABLED");
        im.SetUsedCol(false);
        im.SetComp(imText(15));
        im.SetPriority(imText(16));
        im.SetDistribute(imText(17));
        im.SetDuplicate(imText(18));
    }
    for (const Row &f : files) {
        auto d = std::make_unique<TkrDataFile>();
        // Positions 2 and 4, free space and status, are not taken into the model. Size and growth
        // are in KB: a growth of 1280 blocks of 8192 bytes arrives as 1280 * 8192 / 1024 = 10240.
        d->FileName = RowText(f, 1);
        d->Size = RowText(f, 3);
        d->Next = RowText(f, 5);
        // From 4194302 blocks on a file grows without limit. Otherwise the
        // limit in KB, the unit the tablespace statement writes (the block
        // count would shrink the limit by the block size).
        d->Max = RowText(f, 7).trimmed().toLongLong() > 4194301 ? u"UNLIMITED"_s : RowText(f, 6);
        T->DataFiles().Add(std::move(d));
    }
    // Released once the files are in, so an exception on the way still finds the object under the
    // guard.
    guard.Release();
    return T;
}

void TdmOracle::ReverseViewDependent(TkrModelInstance *AModel)
{
    ::ReverseViewDependent(*AModel, [this](TDependentTable &list) {
        TkrDbParams params;
        // Fills the parameters and answers the matching markers, so text and values must go into
        // the same call of Open.
        const QString marks = BindList(list.Schema(), params);
        auto q = Open(u"SELECT OWNER, NAME, TYPE, REFERENCED_OWNER, REFERENCED_NAME, REFERENCED_TYPE "
                      u"FROM ALL_DEPENDENCIES WHERE OWNER IN ("_s +
                          marks + u")"_s,
                      params);
        while (q->next()) {
            const Row row = ReadCatalogueRow(*q);
            list.Add(RowText(row, 0), RowText(row, 1), RowText(row, 2), RowText(row, 3), RowText(row, 4),
                     RowText(row, 5));
        }
    });
}

TdmOracle &dmOracle()
{
    return ProgramModule<TdmOracle>(TkrCatalogueSlot::Oracle);
}

QString TdmOracle::MigSchemasSQL() const
{
    return u"SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME"_s;
}

QString TdmOracle::MigTablesSQL() const
{
    // Takes one bound value, the owner, whose spelling must match the catalogue exactly.
    return u"SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = ? ORDER BY TABLE_NAME"_s;
}
