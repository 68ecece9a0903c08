// The storage and partition clauses of CREATE TABLE and CREATE INDEX per
// target type.

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/storage.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// Oracle versions that brought a clause.
constexpr int kOra72 = 70200;
constexpr int kOra80 = 80000;
// This constant is on another scale than the two above: it is compared with DBVersionEx, while
// kOra72 and kOra80 are compared with DBVersion. Comparing it with the wrong field would switch
// the in-memory clauses wrongly.
constexpr int kOra12102 = 12010002;

// Separates lines inside a single list entry. AppendSubBlock counts on it being two characters
// long.
const QString kCRLF = u"\r\n"_s;

// Not empty once blanks, TAB, CR and LF are stripped; the untrimmed text is
// what gets written.
bool Given(const QString &s)
{
    return !TrimBlank(s).isEmpty();
}

// Not empty once control characters and blanks are stripped.
bool GivenCtl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return true;
    return false;
}

// A space or extent text the clause writes: given and a number. One given
// that is no number is left out of the clause and named in a comment line
// where the clause stands, so nothing in it runs as SQL.
bool Number(const QString &s, const QString &word, QStringList &notes, bool unlimited = false)
{
    // An empty or blank text is simply not set, so it gives no note. Only a text that was given
    // and refused is reported.
    if (!Given(s))
        return false;
    if (IsStorageNumber(s, unlimited))
        return true;
    notes.append(u"-- "_s + word + u" の値 '"_s + SQLCommentText(s) + u"' は数値でないため出力しません。"_s);
    return false;
}

// A partition key: the columns as written while each reads as a name (a
// comma between them, quotes kept), else each column quoted as one name.
QString KeyColumnsText(const QString &key)
{
    // Splits at commas outside double quotes, so "A,B",C gives the two items "A,B" and C. A
    // doubled quote inside a quoted name flips the flag twice and leaves it as it was.
    QStringList items;
    QString item;
    bool quoted = false;
    for (const QChar c : key) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u',' && !quoted) {
            items << item.trimmed();
            item.clear();
        } else {
            item += c;
        }
    }
    // The last column has no comma after it, so it is added here. An empty key therefore still
    // gives one empty item.
    items << item.trimmed();
    // An item reads as a name when NameTextFor hands it back unchanged. A single item that differs
    // sends the whole key to the rebuilding below.
    bool names = true;
    for (const QString &i : std::as_const(items))
        names = names && NameTextFor(i, dtOracle) == i;
    if (names)
        return key;
    // The rebuilt key drops empty items, such as those from a doubled or trailing comma, and joins
    // the rest with a comma and a blank. The spacing of the original text is lost only on this
    // path.
    QStringList out;
    for (const QString &i : std::as_const(items))
        if (!i.isEmpty())
            out << NameTextFor(i, dtOracle);
    return out.join(u", "_s);
}

// The whole text as an integer; 0 when it is none.
int IntOr0(const QString &s)
{
    // A run of digits too large for an int also fails the conversion and gives 0, so a text that
    // passes IsStorageNumber can still come back as 0 here.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Relies on the order of TkrStorageType: the six composite kinds must stay next to each other,
// from stRangeRange to stListHash. A new kind placed between them would count as composite.
bool IsComposite(TkrStorageType t)
{
    return t >= stRangeRange && t <= stListHash;
}

enum class Method { Range, List, Hash };

Method MainMethod(TkrStorageType t)
{
    switch (t) {
    case stList:
    case stListRange:
    case stListList:
    case stListHash:
        return Method::List;
    case stHash:
        return Method::Hash;
    default:
        return Method::Range;
    }
}

// The kinds without sub-partitions also fall to Range. Callers use the answer only after
// IsComposite has said yes, so that value never reaches the SQL.
Method SubMethod(TkrStorageType t)
{
    switch (t) {
    case stRangeList:
    case stListList:
        return Method::List;
    case stRangeHash:
    case stListHash:
        return Method::Hash;
    default:
        return Method::Range;
    }
}

QString MethodWord(Method m)
{
    switch (m) {
    case Method::Range:
        return u"RANGE"_s;
    case Method::List:
        return u"LIST"_s;
    case Method::Hash:
        return u"HASH"_s;
    }
    return QString();
}

// The result starts with a blank because it is appended straight after the partition name. An
// upper bound of 100 gives " VALUES LESS THAN (100)" for a range and " VALUES (100)" for a list;
// hash partitions carry no values and get an empty text.
QString ValuesPart(Method m, const QString &HighValue)
{
    switch (m) {
    case Method::Range:
        return u" VALUES LESS THAN ("_s + HighValue + u")"_s;
    case Method::List:
        return u" VALUES ("_s + HighValue + u")"_s;
    case Method::Hash:
        break;
    }
    return QString();
}

// The text inside STORAGE( ... ); every piece after INITIAL starts with a blank.
// A text that is no number goes into notes instead.
QString StorageText(const TkrSpaceParams &p, TkrBufferPool pool, int DBVersion, QStringList &notes)
{
    QString t;
    if (Number(p.InitExtent, u"INITIAL"_s, notes))
        t = u"INITIAL "_s + p.InitExtent + u"K"_s;
    if (Number(p.NextExtent, u"NEXT"_s, notes))
        t += u" NEXT "_s + p.NextExtent + u"K"_s;
    if (Number(p.MinExtent, u"MINEXTENTS"_s, notes))
        t += u" MINEXTENTS "_s + p.MinExtent;
    if (Number(p.MaxExtent, u"MAXEXTENTS"_s, notes, true))
        t += u" MAXEXTENTS "_s + p.MaxExtent;
    if (Number(p.PctIncrease, u"PCTINCREASE"_s, notes))
        t += u" PCTINCREASE "_s + p.PctIncrease;
    // Below this version the two texts are not even checked, so a wrong one leaves no note either.
    if (DBVersion >= kOra72) {
        if (Number(p.FreeLists, u"FREELISTS"_s, notes))
            t += u" FREELISTS "_s + p.FreeLists;
        if (Number(p.FreeGroup, u"FREELIST GROUPS"_s, notes))
            t += u" FREELIST GROUPS "_s + p.FreeGroup;
    }
    // From this version on the result is never empty, so the callers write a STORAGE( ) line even
    // when no extent is set.
    if (DBVersion >= kOra80)
        t += u" BUFFER_POOL "_s + BufferPoolName(pool);
    return t;
}

// What the Oracle clauses read of the model.
struct OraCtx
{
    // GetOracleSQL fills this struct by position, so the order of the fields must match its
    // initializer. Several neighbours are bool, and swapping two of them would compile without
    // complaint. The model is borrowed for the length of the call.
    const TkrModelInstance *Model;
    bool Pct;
    bool Trn;
    bool TBS;
    bool Storage;
    bool CacheLog;
    int Version;
    bool InMemory;
    bool IsTable;
    bool IsIndex;

    QString q(const QString &s) const { return Model->DQuote(s); }
};

// PCTFREE ... STORAGE of one partition, eight blanks in front of each keyword.
void PartitionParams(QStringList &S, const OraCtx &c, const TkrPartition &p, bool withPctUsed)
{
    const QString in = QString(8, u' ');
    // Collects the refused texts so that their comment lines follow the valid lines of this
    // partition. A parameter whose switch is off is never checked and so never reported.
    QStringList notes;
    if (c.Pct && Number(p.PctFree, u"PCTFREE"_s, notes))
        S.append(in + u"PCTFREE "_s + p.PctFree);
    if (c.Pct && withPctUsed && Number(p.PctUsed, u"PCTUSED"_s, notes))
        S.append(in + u"PCTUSED "_s + p.PctUsed);
    // INITRANS is written only above 1: "1" and "0" are valid numbers but give neither a line nor
    // a note. Number runs first, so a text that is no number is still reported.
    if (c.Trn && Number(p.IniTrans, u"INITRANS"_s, notes) && IntOr0(p.IniTrans) > 1)
        S.append(in + u"INITRANS "_s + p.IniTrans);
    if (c.Trn && Number(p.MaxTrans, u"MAXTRANS"_s, notes))
        S.append(in + u"MAXTRANS "_s + p.MaxTrans);
    if (c.TBS && GivenCtl(p.TableSpace))
        S.append(in + u"TABLESPACE "_s + c.q(p.TableSpace));
    if (c.Storage) {
        const QString text = StorageText(SpaceParamsOf(p), p.BufferPool, c.Version, notes);
        if (!text.isEmpty())
            S.append(in + u"STORAGE("_s + text + u")"_s);
    }
    for (const QString &n : std::as_const(notes))
        S.append(in + n);
}

// The sub-partitions of each partition, by partition name (exact), in list order.
QHash<QString, QList<const TkrSubPartition *>> SubsByPartition(const TkrSubPartitionList &subs)
{
    // The map borrows pointers from the storage's own list, so that list must not change while the
    // map is in use. A sub-partition whose PartitionName matches no partition is never looked up
    // and does not appear in the SQL.
    QHash<QString, QList<const TkrSubPartition *>> map;
    for (const TkrSubPartition *s : subs)
        map[s->PartitionName].append(s);
    return map;
}

// "        (", the sub-partition lines as one entry, "        )"; nothing when empty.
void AppendSubBlock(QStringList &S, QString T)
{
    // T must be empty or end with a comma and kCRLF, as both callers build it. With no
    // sub-partitions the brackets are left out too.
    if (T.isEmpty())
        return;
    T.chop(3); // the final "," and line break
    S.append(QString(8, u' ') + u"("_s);
    S.append(T);
    S.append(QString(8, u' ') + u")"_s);
}

// CACHE is written for tables only, and LOGGING from version 80000 on, so an index on an older
// version gets no line at all.
void CacheLogLines(QStringList &S, const OraCtx &c, bool Cache, bool Logging)
{
    if (c.IsTable)
        S.append(Cache ? u"CACHE"_s : u"NOCACHE"_s);
    if (c.Version >= kOra80)
        S.append(Logging ? u"LOGGING"_s : u"NOLOGGING"_s);
}

} // namespace

bool IsStorageNumber(const QString &text, bool unlimited)
{
    // Only the digits 0 to 9 count after trimming: " 64 " passes, while "-1", "1.5" and "64K" do
    // not. There is no limit on the length or size of the number, and UNLIMITED is accepted in any
    // letter case.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (unlimited && t.compare(u"UNLIMITED"_s, Qt::CaseInsensitive) == 0)
        return true;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool TkrStorage::useAllowPageLocks(const TkrModelInstance *AModel)
{
    // The kind is checked before the cast below, which does no check of its own. Calling this on
    // the storage of a table, or on one without an owner, raises an internal error, so callers
    // must know that they have an index.
    if (FOwner == nullptr || FOwner->Kind() != okIndex)
        RaiseInternalError();
    // The link is stored before the answer is worked out, so Index() is set even when the answer
    // is false. This is also why the method, and GetSQLServerSQL which calls it, cannot be const.
    FIndex = static_cast<TkrIndex *>(FOwner);
    return AModel != nullptr && AModel->DBOption.DBType == dtSQLServer && AModel->DBOption.ShowExtent &&
           !FIndex->ColumnStore();
}

void TkrStorage::GetSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType,
                        TkrStorageType AParStrageType)
{
    // Azure SQL Database models take no storage clause; that follows from
    // their own target type, not from any open connection.
    if (AModel == nullptr)
        return;
    TkrSQLWaitCursor wait;
    const TkrDBOption &o = AModel->DBOption;
    // At most one builder runs, and a target type not named here adds nothing. Symfoware alone
    // does not depend on ShowExtent; it leaves out indexes instead.
    if (o.DBType == dtOracle && o.ShowExtent)
        GetOracleSQL(S, AModel, ObjType, AParStrageType);
    else if (o.DBType == dtSQLServer && o.ShowExtent)
        GetSQLServerSQL(S, AModel, ObjType);
    else if (o.DBType == dtDB2 && o.ShowExtent)
        GetDB2SQL(S);
    else if (o.DBType == dtHiRDB && o.ShowExtent)
        GetHiRDBSQL(S, ObjType);
    else if (o.DBType == dtSymfoware && ObjType != kObjTypeIndex)
        GetSymfowareSQL(S);
}

void TkrStorage::GetOracleSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType,
                              TkrStorageType AParStrageType) const
{
    const TkrDBOption &o = AModel->DBOption;
    // The values follow the field order of OraCtx. The in-memory flag comes from DBVersionEx, the
    // other version tests from DBVersion.
    const OraCtx c{AModel,
                   o.ShowExtentPct,
                   o.ShowExtentTrn,
                   o.ShowExtentTBS,
                   o.ShowExtentStorage,
                   o.ShowExtentCacheLog,
                   o.DBVersion,
                   o.DBVersionEx >= kOra12102,
                   ObjType == kObjTypeTable,
                   ObjType == kObjTypeIndex};

    // A. Plain storage.
    if (FStorageType == stDefault) {
        QStringList notes;
        // For a table with PCTFREE "10" and INITRANS "1", and both switches on, only "PCTFREE 10"
        // comes out of the first lines. PCTUSED is checked and written for tables only.
        if (c.Pct && Number(FPctFree, u"PCTFREE"_s, notes))
            S.append(u"PCTFREE "_s + FPctFree);
        if (c.Pct && c.IsTable && Number(FPctUsed, u"PCTUSED"_s, notes))
            S.append(u"PCTUSED "_s + FPctUsed);
        if (c.Trn && Number(FIniTrans, u"INITRANS"_s, notes) && IntOr0(FIniTrans) > 1)
            S.append(u"INITRANS "_s + FIniTrans);
        if (c.Trn && Number(FMaxTrans, u"MAXTRANS"_s, notes))
            S.append(u"MAXTRANS "_s + FMaxTrans);
        if (c.TBS && Given(FTableSpace))
            S.append(u"TABLESPACE "_s + c.q(FTableSpace));
        if (c.Storage) {
            const QString text = StorageText(SpaceParams(), FBufferPool, c.Version, notes);
            if (!text.isEmpty())
                S.append(u"STORAGE("_s + text + u")"_s);
        }
        S.append(notes);
        if (c.CacheLog)
            CacheLogLines(S, c, FCache, FLogging);
    }

    // B. Partitioning.
    if (FStorageType >= stRange && FStorageType <= stLocal) {
        // Here the cache and logging lines come before the partition clause, while plain storage
        // puts them last. They are written even when the partition list is empty. The range test
        // above relies on the enum order from stRange to stLocal.
        if (c.CacheLog)
            CacheLogLines(S, c, FCache, FLogging);
        const QString in4 = QString(4, u' ');
        const QString in8 = QString(8, u' ');
        const QString in12 = QString(12, u' ');

        if (FStorageType == stLocal) {
            S.append(u"LOCAL ("_s);
            // A local index has only stLocal as its own kind, so the shape of its partitions comes
            // from the table's kind in AParStrageType. Hash partitions take just a tablespace; the
            // others take the full parameters without PCTUSED.
            const bool parHash = AParStrageType == stHash;
            const bool parComposite = IsComposite(AParStrageType);
            const Method n = SubMethod(AParStrageType);
            QHash<QString, QList<const TkrSubPartition *>> subs;
            if (parComposite)
                subs = SubsByPartition(FSubPartitions);
            for (const TkrPartition *p : FPartitions) {
                S.append(in4 + u"PARTITION "_s + c.q(p->PartitionName));
                if (!parHash)
                    PartitionParams(S, c, *p, false);
                else if (c.TBS && GivenCtl(p->TableSpace))
                    S.append(in8 + u"TABLESPACE "_s + c.q(p->TableSpace));
                if (parComposite) {
                    QString T;
                    bool first = true;
                    for (const TkrSubPartition *sp : subs.value(p->PartitionName)) {
                        if (!first)
                            T += in8;
                        first = false;
                        T += in12 + u"SUBPARTITION "_s + c.q(sp->SubPartitionName);
                        // An index names its sub-partitions without their values.
                        if (!c.IsIndex)
                            T += ValuesPart(n, sp->HighValue);
                        if (!sp->TableSpace.isEmpty())
                            T += u" TABLESPACE "_s + c.q(sp->TableSpace);
                        T += u","_s + kCRLF;
                    }
                    AppendSubBlock(S, T);
                }
                S.last() += u","_s;
            }
            // Without partitions "LOCAL (" becomes the bare "LOCAL ".
            S.last().chop(1);
            if (!FPartitions.IsEmpty())
                S.append(u")"_s);
        } else if (!FPartitions.IsEmpty()) {
            // A partitioned kind without partitions has no valid clause: none is written.
            const QString head = c.IsIndex ? u"GLOBAL PARTITION BY "_s : u"PARTITION BY "_s;
            // Hash partitions have no VALUES part and take only the in-memory and tablespace
            // lines, so PartitionParams is not used for them.
            if (FStorageType == stHash) {
                S.append(head + u"HASH("_s + KeyColumnsText(FPartitionKey) + u")"_s);
                S.append(u"("_s);
                for (const TkrPartition *p : FPartitions) {
                    S.append(in4 + u"PARTITION "_s + c.q(p->PartitionName));
                    if (c.InMemory)
                        GetInMemorySQL(S, AModel, TIMObjectType::PARTITION, nullptr, nullptr, p->InMemoryInf);
                    if (c.TBS && GivenCtl(p->TableSpace))
                        S.append(in8 + u"TABLESPACE "_s + c.q(p->TableSpace));
                    S.last() += u","_s;
                }
            } else {
                // A composite kind is split into two methods: stRangeHash gives RANGE for the
                // partitions and HASH for the sub-partitions. A partition bounded by 100 then gets
                // " VALUES LESS THAN (100)", and its sub-partitions get no values.
                const Method m = MainMethod(FStorageType);
                const bool composite = IsComposite(FStorageType);
                const Method n = SubMethod(FStorageType);
                S.append(head + MethodWord(m) + u"("_s + KeyColumnsText(FPartitionKey) + u")"_s);
                QHash<QString, QList<const TkrSubPartition *>> subs;
                if (composite) {
                    S.append(u"SUBPARTITION BY "_s + MethodWord(n) + u"("_s + KeyColumnsText(FSubPartitionKey) + u")"_s);
                    subs = SubsByPartition(FSubPartitions);
                }
                S.append(u"("_s);
                for (const TkrPartition *p : FPartitions) {
                    S.append(in4 + u"PARTITION "_s + c.q(p->PartitionName) + ValuesPart(m, p->HighValue));
                    if (c.InMemory)
                        GetInMemorySQL(S, AModel, TIMObjectType::PARTITION, nullptr, nullptr, p->InMemoryInf);
                    PartitionParams(S, c, *p, c.IsTable);
                    if (composite) {
                        QString T;
                        // A partition without sub-partitions gets an empty list from value(), so T
                        // stays empty and AppendSubBlock writes nothing.
                        for (const TkrSubPartition *sp : subs.value(p->PartitionName)) {
                            T += in12 + u"SUBPARTITION "_s + c.q(sp->SubPartitionName) +
                                 ValuesPart(n, sp->HighValue);
                            if (c.InMemory) {
                                // GetInMemorySQL appends list entries, but the whole sub-partition
                                // block is one entry. The lines are gathered in a list of their
                                // own and then joined into T with line breaks.
                                QStringList im;
                                GetInMemorySQL(im, AModel, TIMObjectType::SUBPARTITION, nullptr, nullptr,
                                               sp->InMemoryInf);
                                for (const QString &e : im)
                                    T += kCRLF + e;
                            }
                            if (!sp->TableSpace.isEmpty())
                                T += kCRLF + u" TABLESPACE "_s + c.q(sp->TableSpace);
                            T += u","_s + kCRLF;
                        }
                        AppendSubBlock(S, T);
                    }
                    S.last() += u","_s;
                }
            }
            // The list has at least one partition here, so the last entry ends with the comma the
            // loop added. Removing it lets the closing bracket follow.
            S.last().chop(1);
            S.append(u")"_s);
        }
    }

    // C. Temporary table: the sub-switches do not apply.
    if (FStorageType == stTemporary && c.IsTable) {
        // The default ocTransaction gives DELETE ROWS; only ocSession keeps the rows.
        S.append(FOnCommit == ocSession ? u"ON COMMIT PRESERVE ROWS"_s : u"ON COMMIT DELETE ROWS"_s);
        S.append(FCache ? u"CACHE"_s : u"NOCACHE"_s);
    }
}

void TkrStorage::GetSQLServerSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType)
{
    QString W;
    // The first option opens the bracket and later ones add a comma. A fill factor of 80 with page
    // locks off and duplicates ignored gives WITH (FILLFACTOR = 80, ALLOW_PAGE_LOCKS = OFF,
    // IGNORE_DUP_KEY = ON). W stays empty without options, and then no WITH line is written.
    auto addOption = [&W](const QString &opt) {
        W += W.isEmpty() ? u"WITH ("_s : u", "_s;
        W += opt;
    };
    if ((FStorageType == stDefault || FStorageType == stPartition) && Given(FFillFactor)) {
        // A fill factor that is no whole number from 1 to 100 is left out without a comment line,
        // unlike the Oracle parameters.
        bool ok = false;
        const int f = FFillFactor.toInt(&ok, 10);
        if (ok && f >= 1 && f <= 100)
            addOption(u"FILLFACTOR = "_s + FFillFactor);
    }
    // The test on the object type must come first, because useAllowPageLocks raises an error for
    // an owner that is no index. Page locks are mentioned only when they are turned off.
    if (ObjType == kObjTypeIndex) {
        if (useAllowPageLocks(AModel) && !FAllowPageLocks)
            addOption(u"ALLOW_PAGE_LOCKS = OFF"_s);
        if (FIgnoreDupKey)
            addOption(u"IGNORE_DUP_KEY = ON"_s);
    }
    if (!W.isEmpty())
        S.append(W + u")"_s);
    // Plain storage names a file group, partitioned storage a scheme with its column. If either of
    // the latter two is blank, no ON line is written.
    if (FStorageType == stDefault && Given(FFileGroup))
        S.append(u"ON "_s + AModel->DQuote(FFileGroup));
    else if (FStorageType == stPartition && Given(FPartitionScheme) && Given(FPartitionColumn))
        S.append(u"ON "_s + AModel->DQuote(FPartitionScheme) + u"("_s + AModel->DQuote(FPartitionColumn) +
                 u")"_s);
}

void TkrStorage::GetDB2SQL(QStringList &S) const
{
    // The three spaces are independent of each other: each one that is set gives its own line, in
    // this order.
    if (!FDB2TableSpace.isEmpty())
        S.append(u"IN "_s + NameTextFor(FDB2TableSpace, dtDB2));
    if (!FDB2IndexSpace.isEmpty())
        S.append(u"INDEX IN "_s + NameTextFor(FDB2IndexSpace, dtDB2));
    if (!FDB2LargeSpace.isEmpty())
        S.append(u"LONG IN "_s + NameTextFor(FDB2LargeSpace, dtDB2));
}

void TkrStorage::GetHiRDBSQL(QStringList &S, int ObjType) const
{
    // A table writes both percentages and an index only the first: "30" and "10" give PCTFREE =
    // (30,10) for a table and PCTFREE = 30 for an index.
    const bool isTable = ObjType == kObjTypeTable;
    QStringList notes;
    if (!FHiRRDArea.isEmpty())
        S.append(u"IN "_s + NameTextFor(FHiRRDArea, dtHiRDB));
    // The percentages are written as a pair: one that is no number leaves both out.
    if (!FHiRPct.isEmpty() && Number(FHiRPct, u"PCTFREE"_s, notes) &&
        (!isTable || FHiRPctUse.isEmpty() || Number(FHiRPctUse, u"PCTFREE"_s, notes)))
        S.append(isTable ? QString(u"PCTFREE = ("_s + FHiRPct + u","_s + FHiRPctUse + u")"_s)
                         : QString(u"PCTFREE = "_s + FHiRPct));
    // The reuse size is a number with its unit ("10S") or a word (AUTO).
    static const QRegularExpression reuse(u"^\\s*([0-9]+[A-Za-z]?|[A-Za-z]+)\\s*$"_s);
    // Only an exact capital "Y" turns reuse on. An empty size is accepted and writes the keywords
    // alone.
    if (FHiRReUse == u"Y") {
        if (FHiRSegMax.isEmpty() || reuse.match(FHiRSegMax).hasMatch())
            S.append(u"SEGMENT REUSE "_s + FHiRSegMax);
        else
            notes.append(u"-- SEGMENT REUSE の値 '"_s + SQLCommentText(FHiRSegMax) + u"' は数値でないため出力しません。"_s);
    }
    S.append(notes);
    if (isTable) {
        // An empty text or one that is no number reads as 0 and so gives LOCK ROW. Numbers other
        // than 0 and 1 write no lock line.
        switch (IntOr0(FHiRLock)) {
        case 0:
            S.append(u"LOCK ROW"_s);
            break;
        case 1:
            S.append(u"LOCK PAGE"_s);
            break;
        default:
            break;
        }
    }
}

void TkrStorage::GetSymfowareSQL(QStringList &S) const
{
    // The LE edition gets no ON line. Without an installed probe SymfoLE answers false, so the
    // line is written whenever a name is set.
    if (!FDBSP.isEmpty() && !SymfoLE())
        S.append(u"ON "_s + NameTextFor(FDBSP, dtSymfoware));
}
