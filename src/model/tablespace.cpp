/*
 * Holds a tablespace with its data files, loads and saves it as a TBS element, and writes its
 * CREATE and DROP statements. Sizes are kept as the text that was entered and are checked only
 * when a statement is built, so a bad value survives a load and save. GetSQLCreate picks the
 * Oracle, SQL Server or DB2 writer by the model's database type; other types produce nothing. The
 * Oracle writer collects a note for each size it refuses and puts the notes after the clauses,
 * while the SQL Server writer drops such a size silently. Lookup by name goes through a keyed
 * index, so a change of name has to be followed by BumpListKeyEpoch.
 */
#include "model/tablespace.h"

#include <cmath>

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/storage.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;


namespace {

// Oracle versions that brought a clause.
constexpr int kTablespaceOra80 = 80000;
constexpr int kOra81 = 80100;
constexpr int kOra90 = 90000;
// Uses a longer number format than the constants above, so it is compared with DBVersionEx and
// never with DBVersion.
constexpr int kOra12101 = 12010001;

// The text as a whole 64-bit number (leading blanks allowed); 0 when it is none.
qint64 Int64Or0(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    bool ok = false;
    const qint64 v = QStringView(s).mid(i).toLongLong(&ok, 10);
    // ok is false for an overflow as well as for text such as "10M", so both count as 0, which the
    // AUTOEXTEND code treats as not given.
    return ok ? v : 0;
}

// A required Boolean of "TBS": "true"/"false" in any case, or a number
// (0 false, anything else true); anything else stops the load.
bool ReadRequiredBool(const TkrXmlElement &e, const QString &name)
{
    const QString v = e.attribute(name).trimmed();
    if (v.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // A missing attribute arrives here as empty text, fails to convert and so ends in the
    // exception below.
    const qint64 n = v.toLongLong(&ok, 10);
    if (ok)
        return n != 0;
    throw EkrError(u"'%1' は有効なブール値ではありません (%2)"_s.arg(e.attribute(name), name));
}

// A SQL Server size as a finite decimal number ("." separator).
bool ToNumber(const QString &s, double &v)
{
    bool ok = false;
    v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

// The shortest decimal text, never in exponent form.
QString Decimal(double v)
{
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// The DB2 space types CREATE takes, written in upper case; any other stored
// text is left out so that the statement stays well formed (DB2 then takes
// its default, REGULAR).
QString DB2SpaceTypeWord(const QString &s)
{
    static const QStringList kTypes = {u"REGULAR"_s, u"LARGE"_s, u"SYSTEM TEMPORARY"_s, u"USER TEMPORARY"_s};
    // Runs of blanks are reduced to one before the comparison, so " system   temporary " matches
    // SYSTEM TEMPORARY.
    const QString t = s.simplified().toUpper();
    return kTypes.contains(t) ? t : QString();
}

// A size the clauses write: a number, then (sizeOnly false) one unit letter
// at most. One given that is none is left out and named in notes.
bool SizeText(const QString &s, const QString &word, QStringList &notes, bool sizeOnly = false)
{
    // An empty value means the clause is not wanted, so it is refused without a note.
    if (s.trimmed().isEmpty())
        return false;
    QString t = s.trimmed();
    // Just one letter is cut: "64K" is tested as "64", but "64KB" ends in B and is tested whole.
    // With sizeOnly set, "64K" is tested whole as well, because the caller adds the unit itself or
    // the clause takes a plain count.
    if (!sizeOnly && !t.isEmpty() && QStringLiteral("KMGTPEkmgtpe").contains(t.back()))
        t.chop(1);
    if (IsStorageNumber(t))
        return true;
    notes.append(u"-- "_s + word + u" の値 '"_s + SQLCommentText(s) + u"' は数値でないため出力しません。"_s);
    return false;
}

QString ExtentManagementLine(TkrExtManagement v, const QString &localSize)
{
    switch (v) {
    case emgDictionary:
        return u"EXTENT MANAGEMENT DICTIONARY"_s;
    case emgLocal:
        // A localSize of "1M" gives EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1M; an empty one lets
        // Oracle choose the extent sizes.
        return u"EXTENT MANAGEMENT LOCAL"_s +
               (localSize.isEmpty() ? u" AUTOALLOCATE"_s : u" UNIFORM SIZE "_s + localSize);
    case emgNone:
        break;
    }
    // LoadFromXML casts the stored number without a range check, so a value outside the
    // enumeration also ends here and yields no line.
    return QString();
}

QString SegmentManagementLine(TkrSegManagement v)
{
    const QString name = SegManagementName(v);
    return name.isEmpty() ? QString() : u"SEGMENT SPACE MANAGEMENT "_s + name;
}

void AppendIfAny(QStringList &S, const QString &line)
{
    if (!line.isEmpty())
        S.append(line);
}

// One line per file, the names lined up under the first.
void AppendOracleDataFiles(QStringList &S, const TkrDataFileList &files, bool temporary, QStringList &notes)
{
    const qsizetype n = files.Count();
    for (qsizetype i = 0; i < n; ++i) {
        const TkrDataFile *f = files.GetItem(i);
        // Nine blanks are the width of both "DATAFILE " and "TEMPFILE ". The keyword appears once,
        // before the first file, and an empty list adds no line at all.
        QString line = i == 0 ? (temporary ? u"TEMPFILE "_s : u"DATAFILE "_s) : QString(9, u' ');
        line += QuoteSQLStr(f->FileName);
        // The unit K is added here, so the stored size must be a bare number; "100M" would turn
        // into "100MK" and is refused with a note instead.
        line += SizeText(f->Size, u"SIZE"_s, notes, true) ? u" SIZE "_s + f->Size + u"K "_s : u" "_s;
        const qint64 next = Int64Or0(f->Next);
        const qint64 max = Int64Or0(f->Max);
        // Any one of the three turns autoextension on; otherwise the clause is left out. Size 100,
        // Next 10 and an empty Max give SIZE 100K AUTOEXTEND ON NEXT 10K MAXSIZE UNLIMITED.
        if (next >= 1 || max >= 1 || f->Max == u"UNLIMITED") {
            line += u"AUTOEXTEND ON "_s;
            if (next >= 1)
                line += u"NEXT "_s + f->Next + u"K "_s;
            // The word UNLIMITED converts to 0, so it takes the same branch as an empty maximum.
            line += max <= 0 ? u"MAXSIZE UNLIMITED"_s : u"MAXSIZE "_s + f->Max + u"K "_s;
        }
        // The comma separates files, so the last one must not have it.
        if (i < n - 1)
            line += u',';
        S.append(line);
    }
}

} // namespace

QString TBSTypeName(TkrTBSType v)
{
    switch (v) {
    case ttPermanent:
        return u"永続管理表領域"_s;
    case ttTemporary:
        return u"一時表領域"_s;
    case ttUndo:
        return u"UNDO表領域"_s;
    }
    return QString();
}

QString ExtManagementName(TkrExtManagement v)
{
    switch (v) {
    case emgDictionary:
        return u"ディクショナリ管理"_s;
    case emgLocal:
        return u"ローカル管理"_s;
    case emgNone:
        break;
    }
    return QString();
}

QString SegManagementName(TkrSegManagement v)
{
    // SegmentManagementLine copies these words into the statement, so they must stay Oracle
    // keywords and cannot be translated like the names in ExtManagementName.
    switch (v) {
    case smgAuto:
        return u"AUTO"_s;
    case smgManual:
        return u"MANUAL"_s;
    case smgNone:
        break;
    }
    return QString();
}

TkrTableSpace::TkrTableSpace(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel, true), AID, okTableSpace)
{
}

TkrTableSpace::~TkrTableSpace()
{
    BeginDestroy();
}

void TkrTableSpace::SetName(const QString &value)
{
    // Cleaned before the comparison, so a value that cleans to the current name counts as no
    // change.
    const QString v = XmlSafeText(value);
    if (FName == v)
        return;
    // FindName searches by this name, hence the bump that follows each change.
    FName = v;
    BumpListKeyEpoch();
}

// --- Model file ---

TkrTableSpace *TkrTableSpace::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    const qint64 id = XmlReadObjectID(Node, 1);
    // The required Booleans are read before the tablespace exists, so a
    // refused element leaves no half-read object in the model.
    const bool online = ReadRequiredBool(Node, u"ONLINE"_s);
    const bool logging = ReadRequiredBool(Node, u"LOG"_s);
    const bool readOnly = ReadRequiredBool(Node, u"READONLY"_s);

    auto *t = new TkrTableSpace(AOwner, id);
    t->FName = XmlReadStr(Node, u"NAME"_s);
    // The enumerations are stored as numbers and cast back unchecked; the switches that read them
    // must cope with values they do not list.
    t->FTBSType = static_cast<TkrTBSType>(std::uint8_t(XmlReadInt(Node, u"TBS-TYPE"_s)));
    t->FOnLine = online;
    t->FLogging = logging;
    t->FReadOnly = readOnly;
    t->FInitExtent = XmlReadStr(Node, u"INIT"_s);
    t->FNextExtent = XmlReadStr(Node, u"NEXT"_s);
    t->FMinExtent = XmlReadStr(Node, u"MIN"_s);
    t->FMaxExtent = XmlReadStr(Node, u"MAX"_s);
    t->FPctIncrease = XmlReadStr(Node, u"PCTINC"_s);
    t->FMinimum = XmlReadStr(Node, u"MINIMUM"_s);
    t->FBlockSize = XmlReadStr(Node, u"BLOCKSIZE"_s);
    t->FLocalSize = XmlReadStr(Node, u"LOCALSIZE"_s);
    t->FExtManagement = static_cast<TkrExtManagement>(std::uint8_t(XmlReadInt(Node, u"EXT-MANAGEMENT"_s)));
    t->FSegManagement = static_cast<TkrSegManagement>(std::uint8_t(XmlReadInt(Node, u"SEG-MANAGEMENT"_s)));
    t->FDB2SpaceType = XmlReadStr(Node, u"DB2SPACETYPE"_s);
    t->FDB2ExtentSize = XmlReadInt(Node, u"DB2EXTENTSIZE"_s);
    t->FDB2PreFetchSize = XmlReadInt(Node, u"DB2PREFETCHSIZE"_s);
    t->FDB2BufferPool = XmlReadStr(Node, u"DB2BUFFERPOOL"_s);
    XmlForEachChild(Node, [t](const TkrXmlElement &c) {
        const QString tag = c.tagName();
        if (tag == u"DATAFILE") {
            TkrDataFile *f = t->FDataFiles.Add();
            f->FileName = XmlReadStr(c, u"NAME"_s);
            f->Path = XmlReadStr(c, u"PATH"_s);
            f->Size = XmlReadStr(c, u"SIZE"_s);
            f->Next = XmlReadStr(c, u"NEXT"_s);
            f->UniNext = XmlReadStr(c, u"UNIT-NEXT"_s);
            f->Max = XmlReadStr(c, u"MAX"_s);
        } else if (tag == u"INMEMORY-TABLE") {
            t->FInMemory.LoadFromXML(c);
        }
    });
    // FName was assigned directly, without SetName, so the bump that SetName would have made is
    // due here.
    BumpListKeyEpoch();
    return t;
}

void TkrTableSpace::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"TBS"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    XmlWriteInt(w, u"TBS-TYPE"_s, FTBSType);
    // The three Booleans have to be written whatever their value, since LoadFromXML throws when
    // one of them is missing.
    XmlWriteBoolText(w, u"ONLINE"_s, FOnLine);
    XmlWriteBoolText(w, u"LOG"_s, FLogging);
    XmlWriteBoolText(w, u"READONLY"_s, FReadOnly);
    w.writeAttribute(u"INIT"_s, FInitExtent);
    w.writeAttribute(u"NEXT"_s, FNextExtent);
    w.writeAttribute(u"MIN"_s, FMinExtent);
    w.writeAttribute(u"MAX"_s, FMaxExtent);
    w.writeAttribute(u"PCTINC"_s, FPctIncrease);
    w.writeAttribute(u"MINIMUM"_s, FMinimum);
    w.writeAttribute(u"BLOCKSIZE"_s, FBlockSize);
    w.writeAttribute(u"LOCALSIZE"_s, FLocalSize);
    XmlWriteInt(w, u"EXT-MANAGEMENT"_s, FExtManagement);
    XmlWriteInt(w, u"SEG-MANAGEMENT"_s, FSegManagement);
    w.writeAttribute(u"DB2SPACETYPE"_s, FDB2SpaceType);
    XmlWriteInt(w, u"DB2EXTENTSIZE"_s, FDB2ExtentSize);
    XmlWriteInt(w, u"DB2PREFETCHSIZE"_s, FDB2PreFetchSize);
    w.writeAttribute(u"DB2BUFFERPOOL"_s, FDB2BufferPool);
    // List order is kept in the file, and it is also the order in which the CREATE statements name
    // the files.
    for (const TkrDataFile *f : FDataFiles) {
        w.writeStartElement(u"DATAFILE"_s);
        w.writeAttribute(u"NAME"_s, f->FileName);
        w.writeAttribute(u"PATH"_s, f->Path);
        w.writeAttribute(u"SIZE"_s, f->Size);
        w.writeAttribute(u"NEXT"_s, f->Next);
        w.writeAttribute(u"UNIT-NEXT"_s, f->UniNext);
        w.writeAttribute(u"MAX"_s, f->Max);
        w.writeEndElement();
    }
    FInMemory.SaveToXML(w);
    w.writeEndElement();
}

// --- Statements ---

void TkrTableSpace::GetSQLDrop(QStringList &S) const
{
    const TkrModelInstance *M = OwnerModel();
    // Only Oracle gets a DROP; for other databases S is left as it was.
    if (M == nullptr || M->DBOption.DBType != dtOracle)
        return;
    TkrSQLWaitCursor wait;
    // Written without INCLUDING CONTENTS, so Oracle refuses to drop a tablespace that still holds
    // objects.
    S.append(u"DROP TABLESPACE "_s + M->DQuote(FName));
    S.append(GetTerminator(dtOracle));
}

void TkrTableSpace::GetSQLCreate(QStringList &S) const
{
    const TkrModelInstance *M = OwnerModel();
    // An Azure SQL Database model has no file groups; the model's own target
    // type decides, not whatever connection happens to be open.
    if (M == nullptr)
        return;
    switch (M->DBOption.DBType) {
    case dtOracle: {
        TkrSQLWaitCursor wait;
        GetOracleCreate(S, *M);
        break;
    }
    case dtSQLServer: {
        TkrSQLWaitCursor wait;
        GetSQLServerCreate(S, *M);
        break;
    }
    case dtDB2: {
        TkrSQLWaitCursor wait;
        GetDB2Create(S, *M);
        break;
    }
    default:
        break;
    }
}

void TkrTableSpace::GetOracleCreate(QStringList &S, const TkrModelInstance &M) const
{
    const TkrDBOption &o = M.DBOption;
    const QString qname = M.DQuote(FName);
    // Notes are gathered apart and appended after the last clause, so the comment lines do not
    // split the statement.
    QStringList notes;
    // A uniform size that is no size leaves the extents to the server.
    auto localSize = [this](QStringList &n) {
        return SizeText(FLocalSize, u"UNIFORM SIZE"_s, n) ? FLocalSize : QString();
    };
    switch (FTBSType) {
    case ttTemporary:
        S.append(u"CREATE TEMPORARY TABLESPACE "_s + qname);
        AppendOracleDataFiles(S, FDataFiles, true, notes);
        // Temporary tablespaces are always locally managed: Oracle takes
        // UNIFORM SIZE there without EXTENT MANAGEMENT LOCAL.
        if (o.DBVersion >= kOra81 && SizeText(FLocalSize, u"UNIFORM SIZE"_s, notes))
            S.append(u"UNIFORM SIZE "_s + FLocalSize);
        break;
    case ttUndo:
        S.append(u"CREATE UNDO TABLESPACE "_s + qname);
        AppendOracleDataFiles(S, FDataFiles, false, notes);
        if (o.DBVersion >= kOra81)
            AppendIfAny(S, ExtentManagementLine(FExtManagement, localSize(notes)));
        if (o.DBVersion >= kOra90)
            AppendIfAny(S, SegmentManagementLine(FSegManagement));
        break;
    // Takes permanent tablespaces and also any stored type number that the enumeration does not
    // know.
    default:
        S.append(u"CREATE TABLESPACE "_s + qname);
        AppendOracleDataFiles(S, FDataFiles, false, notes);
        // This option governs both DEFAULT STORAGE and MINIMUM EXTENT. Each part is tested by
        // itself, so "64K" as the only value, for NEXT, gives DEFAULT STORAGE( NEXT 64K); the
        // extra blank does no harm.
        if (o.ShowExtentStorage) {
            QString st;
            if (SizeText(FInitExtent, u"INITIAL"_s, notes))
                st += u"INITIAL "_s + FInitExtent;
            if (SizeText(FNextExtent, u"NEXT"_s, notes))
                st += u" NEXT "_s + FNextExtent;
            // MINEXTENTS, MAXEXTENTS and PCTINCREASE are counts or a percentage, not sizes, so a
            // unit letter makes the value refused.
            if (SizeText(FMinExtent, u"MINEXTENTS"_s, notes, true))
                st += u" MINEXTENTS "_s + FMinExtent;
            // IsStorageNumber with true is asked first, so a value that only this wider test
            // accepts is written without SizeText adding a note about it.
            if (!FMaxExtent.trimmed().isEmpty() &&
                (IsStorageNumber(FMaxExtent, true) || SizeText(FMaxExtent, u"MAXEXTENTS"_s, notes, true)))
                st += u" MAXEXTENTS "_s + FMaxExtent;
            if (SizeText(FPctIncrease, u"PCTINCREASE"_s, notes, true))
                st += u" PCTINCREASE "_s + FPctIncrease;
            // With no valid part the clause is left out, as empty parentheses would be a syntax
            // error.
            if (!st.isEmpty())
                S.append(u"DEFAULT STORAGE("_s + st + u')');
            if (o.DBVersion >= kTablespaceOra80 && SizeText(FMinimum, u"MINIMUM EXTENT"_s, notes))
                S.append(u"MINIMUM EXTENT "_s + FMinimum);
        }
        if (o.ShowExtentCacheLog && o.DBVersion >= kTablespaceOra80)
            S.append(FLogging ? u"LOGGING"_s : u"NOLOGGING"_s);
        S.append(FOnLine ? u"ONLINE"_s : u"OFFLINE"_s);
        if (o.DBVersion >= kOra90 && SizeText(FBlockSize, u"BLOCKSIZE"_s, notes))
            S.append(u"BLOCKSIZE "_s + FBlockSize);
        if (o.DBVersion >= kOra81)
            AppendIfAny(S, ExtentManagementLine(FExtManagement, localSize(notes)));
        if (o.DBVersion >= kOra90)
            AppendIfAny(S, SegmentManagementLine(FSegManagement));
        // The comparison is strict, so a server at exactly kOra12101 gets no in-memory clause;
        // Oracle introduced that feature in the release after it.
        if (o.DBVersionEx > kOra12101)
            GetInMemorySQL(S, &M, TIMObjectType::TABLESPACE, &FInMemory, nullptr, TkrInMemoryInf());
        break;
    }
    S.append(notes);
    // A slash on a line of its own makes SQL*Plus run the statement.
    S.append(u"/"_s);
}

void TkrTableSpace::GetSQLServerCreate(QStringList &S, const TkrModelInstance &M) const
{
    const QString qdb = M.DQuote(M.DBOption.Database);
    const QString qname = M.DQuote(FName);
    // The filegroup is created in a batch of its own, because each ADD FILE below names it and
    // needs it to exist.
    S.append(u"ALTER DATABASE "_s + qdb + u" ADD FILEGROUP "_s + qname);
    S.append(u"go"_s);
    for (const TkrDataFile *f : FDataFiles) {
        S.append(u"ALTER DATABASE "_s + qdb);
        // FileName is the logical name here and Path the file on disk, whereas the Oracle writer
        // uses FileName as the file itself.
        QString fileDef = u" NAME = N"_s + QuoteSQLStr(f->FileName) + u", "_s + u"FILENAME = N"_s +
                       QuoteSQLStr(f->Path) + u", "_s;
        // A size that is no number leaves its clause out: "0KB" would be
        // refused by the server or mean something the user never asked for.
        double v = 0;
        const QString size = f->Size.trimmed();
        // Sizes count as megabytes and are written in KB, since the server takes whole numbers
        // only: 1.5 becomes SIZE = 1536KB.
        if (!size.isEmpty() && ToNumber(size, v))
            fileDef += u"SIZE = "_s + Decimal(v * 1024) + u"KB, "_s;
        const QString max = f->Max.trimmed();
        // UNLIMITED needs no clause, because a file without MAXSIZE may grow until the disk is
        // full.
        if (max != u"UNLIMITED" && !max.isEmpty() && ToNumber(max, v))
            fileDef += u"MAXSIZE = "_s + Decimal(v * 1024) + u"KB, "_s;
        const QString next = f->Next.trimmed();
        if (!next.isEmpty() && ToNumber(next, v)) {
            // A percentage is written as it is and everything else is scaled: 10 gives 10% with
            // the unit "%" and 10240KB with any other unit.
            if (f->UniNext.trimmed() == u"%")
                fileDef += u"FILEGROWTH = "_s + Decimal(v) + u"%, "_s;
            else
                fileDef += u"FILEGROWTH = "_s + Decimal(v * 1024) + u"KB, "_s;
        }
        // Every part ends in a comma and a blank, so cutting two characters removes the last
        // separator. NAME and FILENAME are always present, so there is always one to cut.
        fileDef.chop(2);
        S.append(u"  ADD FILE ("_s + fileDef + u')');
        S.append(u"   TO FILEGROUP "_s + qname);
        S.append(u"go"_s);
    }
}

void TkrTableSpace::GetDB2Create(QStringList &S, const TkrModelInstance &M) const
{
    // An unknown space type leaves two blanks before TABLESPACE, which SQL ignores.
    S.append(u"CREATE "_s + DB2SpaceTypeWord(FDB2SpaceType) + u' ' + u"TABLESPACE "_s + M.DQuote(FName));
    // Zero stands for not given, here and for the prefetch size, and leaves the choice to DB2.
    if (FDB2ExtentSize != 0)
        S.append(u"EXTENTSIZE "_s + QString::number(FDB2ExtentSize));
    if (FDB2PreFetchSize != 0)
        S.append(u"PREFETCHSIZE "_s + QString::number(FDB2PreFetchSize));
    // Quoted like the pool's own CREATE BUFFERPOOL, so that a name that
    // needed quotes there is found here.
    if (!FDB2BufferPool.isEmpty())
        S.append(u"BUFFERPOOL "_s + M.DQuote(FDB2BufferPool));
    S.append(gOption.Db2Delimiter);
}

// --- List ---

TkrTableSpace *TkrTableSpaceList::FindName(const QString &AName) const
{
    // The sought name and the keys must go through the same folding, or names that differ only in
    // what FoldAZ evens out would not be found.
    return static_cast<TkrTableSpace *>(FByName.Find(FItems, FoldAZ(AName), [](TkrModelObject *p) {
        return FoldAZ(static_cast<TkrTableSpace *>(p)->Name());
    }));
}
