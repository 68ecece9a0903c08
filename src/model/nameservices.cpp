#include "model/nameservices.h"
#include "model/spelledpairs.h"


#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "common/kroption.h"
#include "common/reservedwords.h"
#include "model/lnamecount.h"
#include "model/modelinstance.h"
#include "model/sqlsplitter.h"

namespace {

// Entities first, then views; AObject is skipped before anything is asked of
// it, since it may still be under construction.
template <class F> void ForEachTable(const TkrModelInstance &root, const TkrModelObject *AObject, F f)
{
    for (const TkrObjectListBase *list : {static_cast<const TkrObjectListBase *>(&root.Entities()),
                                          static_cast<const TkrObjectListBase *>(&root.Views())}) {
        for (TkrModelObject *o : list->RawItems()) {
            if (o == AObject)
                continue;
            if (const auto *t = dynamic_cast<const TkrTableNames *>(o))
                f(o, *t);
        }
    }
}

QString Numbered(const QString &name, int number)
{
    return number == 0 ? name : name + QString::number(number);
}

// Whether the target reads S bare as this very name: letters, digits and
// "_" and "$" after the first, no reserved word of the target, and no letter
// case it folds away. Anything else a bare name would turn into SQL (";",
// "/*", "#", a line break) or into another name. The empty text stays bare.
bool NeedsQuotes(const QString &s, TkrDatabaseType type)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_')
            continue;
        if (i > 0 && ((u >= u'0' && u <= u'9') || u == u'$'))
            continue;
        // Japanese and other letters and digits; no blank, symbol or half a pair.
        if (u >= 0x80 && !c.isSurrogate() && (c.isLetterOrNumber() || c.isMark()) &&
            !(i == 0 && c.isNumber()))
            continue;
        return true;
    }
    if (IsReservedName(s, type))
        return true;
    switch (type) {
    case dtOracle:
    case dtDB2:
    case dtHiRDB:
    case dtSymfoware:
        // A lower-case letter is folded away (an upper-case name stays bare).
        return s != s.toUpper();
    case dtPostgreSQL: {
        // PostgreSQL folds to lower case: a name that mixes the cases keeps
        // them only quoted. A name in upper case only stays unquoted, as
        // designers write them.
        bool upper = false;
        bool lower = false;
        for (const QChar c : s) {
            upper = upper || (c >= u'A' && c <= u'Z');
            lower = lower || (c >= u'a' && c <= u'z');
        }
        return upper && lower;
    }
    default:
        return false;
    }
}

QString Enclose(const QString &s, QChar open, QChar close)
{
    QString inner = s;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

// The sync rules shared by both directions: choose between the new text and
// the kept one.
QString ChooseSynced(TkrNameSyncType mode, const QString &newName, const QString &oldSame,
                     const QString &oldKept)
{
    switch (mode) {
    case nsAlSync:
        return newName;
    case nsEqSync:
        return SameTextAZ(TrimCtl(oldSame), TrimCtl(oldKept)) ? newName : oldKept;
    case nsBlankSync:
        // A kept name of blanks only counts as empty; otherwise the result
        // would be an empty name.
        return TrimCtl(oldKept).isEmpty() ? newName : oldKept;
    default:
        return oldKept;
    }
}

} // namespace

QString ApplyCharCase(const QString &s, TEditCharCase c)
{
    switch (c) {
    case ecUpperCase:
        return s.toUpper();
    case ecLowerCase:
        return s.toLower();
    default:
        return s;
    }
}

QString TrimCtl(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

QString CutUnits(const QString &s, int n)
{
    if (n <= 0 || s.size() <= n)
        return s;
    QString r = s.left(n);
    if (!r.isEmpty() && r.back().isHighSurrogate())
        r.chop(1);
    return r;
}

QString DQuoteFor(const QString &S, TkrDatabaseType DBType, bool quoteAll)
{
    if (!quoteAll && !NeedsQuotes(S, DBType))
        return S;
    switch (DBType) {
    case dtSQLServer:
    case dtSQLAzure:
        return Enclose(S, u'[', u']');
    case dtMySQL:
        return Enclose(S, u'`', u'`');
    default:
        return Enclose(S, u'"', u'"');
    }
}

namespace {

// The length of the one quoted name of the target at from, 0 when none
// stands there: its quotes, each closing quote inside doubled.
qsizetype QuotedNameAt(const QString &s, qsizetype from, TkrDatabaseType type)
{
    const QChar open = s.at(from);
    QChar close;
    if (open == u'"' && type != dtMySQL)
        close = u'"';
    else if (open == u'`' && type == dtMySQL)
        close = u'`';
    else if (open == u'[' && (type == dtSQLServer || type == dtSQLAzure))
        close = u']';
    else
        return 0;
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        // A line break or control character in a name is no name a designer meant.
        if (u < 0x20 || u == 0x7F)
            return 0;
        if (s.at(i) != close)
            continue;
        if (i + 1 < s.size() && s.at(i + 1) == close) {
            ++i;
            continue;
        }
        return i + 1 - from > 2 ? i + 1 - from : 0;
    }
    return 0;
}

// The length of the bare word at from: a letter or "_" first, then letters,
// digits, "_" and "$" ("#" too on Oracle, where MySQL reads it as a comment).
qsizetype BareWordAt(const QString &s, qsizetype from, TkrDatabaseType type)
{
    qsizetype i = from;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' ||
                            (u >= 0x80 && !c.isSurrogate() && c.isLetter());
        if (letter)
            continue;
        if (i > from && ((u >= u'0' && u <= u'9') || u == u'$' || (u == u'#' && type == dtOracle) ||
                         (u >= 0x80 && !c.isSurrogate() && (c.isNumber() || c.isMark()))))
            continue;
        break;
    }
    return i - from;
}

bool ReadsAsName(const QString &s, TkrDatabaseType type)
{
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype n = QuotedNameAt(s, i, type);
        if (n == 0)
            n = BareWordAt(s, i, type);
        if (n == 0)
            return false;
        i += n;
        if (i == s.size())
            return true;
        if (s.at(i) != u'.' || i + 1 == s.size())
            return false;
        ++i;
    }
    return false;
}

} // namespace

QString NameTextFor(const QString &text, TkrDatabaseType DBType)
{
    if (text.isEmpty() || ReadsAsName(text, DBType))
        return text;
    return DQuoteFor(text, DBType, true);
}

QString CollateClause(const QString &collate, TkrDatabaseType DBType)
{
    if (collate.isEmpty())
        return {};
    static const QString charset = QStringLiteral("CHARACTER SET ");
    if (DBType == dtMySQL && collate.startsWith(charset, Qt::CaseInsensitive)) {
        // A character set, as the MySQL readers keep one named alone.
        const QString rest = collate.mid(charset.size());
        static const QRegularExpression withCollation(QStringLiteral("^(\\S+)\\s+COLLATE\\s+(\\S+)$"),
                                                      QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = withCollation.match(rest); m.hasMatch())
            return u' ' + collate.left(charset.size()) + NameTextFor(m.captured(1), DBType) + QStringLiteral(" COLLATE ") +
                   NameTextFor(m.captured(2), DBType);
        return u' ' + collate.left(charset.size()) + NameTextFor(rest, DBType);
    }
    return QStringLiteral(" COLLATE ") + NameTextFor(collate, DBType);
}

QString TkrModelInstance::DQuote(const QString &S, TkrDatabaseType DBType) const
{
    const QString spelling = QuoteSpelling(S);
    // A name held in a spelling the server would fold away is quoted.
    const bool held = (FQuotedNames.contains(spelling) || FQuoteKeep.contains(spelling)) &&
                      BareNameFolds(spelling, DBType);
    return DQuoteFor(spelling, DBType, DBOption.DQuote || held);
}

void TkrModelInstance::KeepQuotedName(const QString &name)
{
    const TkrDatabaseType type = DBOption.DBType;
    if (!name.isEmpty() && BareNameFolds(name, type) && DQuoteFor(name, type, false) == name)
        FQuotedNames.insert(name);
}

QString TkrModelInstance::QuoteSpelling(const QString &S) const
{
    if (FQuoteSpellings.isEmpty() && FQuoteKeep.isEmpty() && !FQuoteFold)
        return S;
    if (FQuoteKeep.contains(S) || FQuotedNames.contains(S))
        return S;
    // A PostgreSQL name in the lower case bare names fold to is that name,
    // never the database's spelling of another in other letters ("Name").
    if (DBOption.DBType == dtPostgreSQL && FoldUnquotedName(S, dtPostgreSQL) == S)
        return S;
    if (auto it = FQuoteSpellings.constFind(FoldAZ(S)); it != FQuoteSpellings.cend())
        return *it;
    return FQuoteFold ? StoredSpelling(S, DBOption.DBType) : S;
}

QString StoredSpelling(const QString &name, TkrDatabaseType type)
{
    // What our DDL writes quoted ("T 6", "1 A", "Abc") the server keeps as
    // written; only a bare name is folded.
    if (DQuoteFor(name, type, false) != name)
        return name;
    return FoldUnquotedName(name, type);
}

QString TkrModelInstance::GetSchema(const QString &ASchema) const
{
    if (!DBOption.ShowSchema || ASchema.isEmpty())
        return QString();
    if (!FStandInFrom.isEmpty() && ASchema.compare(FStandInFrom, Qt::CaseInsensitive) == 0)
        return DQuote(FStandInTo) + u'.';
    return DQuote(ASchema) + u'.';
}

namespace {

// What one table adds to its model's counts, as it was when counted.
struct TCountedTable
{
    QString LName;
    QString PName;
    QString Place;      // physical name and schema
    QString ExactPlace; // the same with the physical name as spelled
    qint64 DBMappingID = 0;
    QString ExactLName; // the logical name as spelled
};

struct TTableNameIndex
{
    QHash<QString, int> Names;                 // logical and physical names
    QHash<QString, QHash<qint64, int>> Places; // place -> DB mapping -> tables
    QHash<QString, int> ExactPlaces;           // exact place -> tables
    QHash<QString, int> ExactLNames;           // logical names as spelled
    QHash<const TkrModelObject *, TCountedTable> Tables;
};

QHash<const TkrModelObject *, TTableNameIndex> &TableNameIndexes()
{
    static QHash<const TkrModelObject *, TTableNameIndex> indexes;
    return indexes;
}

const TTableNameIndex *TableNameIndexOf(const TkrModelObject *AModel)
{
    const auto m = TableNameIndexes().constFind(AModel);
    return m == TableNameIndexes().cend() ? nullptr : &*m;
}

QString PlaceKey(const QString &APName, const QString &ASchema)
{
    return FoldAZ(APName) + QChar(0) + FoldAZ(ASchema);
}

QString ExactPlaceKey(const QString &APName, const QString &ASchema)
{
    return APName + QChar(0) + FoldAZ(ASchema);
}

void Bump(QHash<QString, int> &counts, const QString &key, int delta)
{
    int &n = counts[key];
    n += delta;
    if (n <= 0)
        counts.remove(key);
}

} // namespace

void CountTable(const TkrModelObject *AModel, const TkrModelObject *AObject, const TkrTableNames &ATable)
{
    UncountTable(AModel, AObject);
    TTableNameIndex &index = TableNameIndexes()[AModel];
    const TCountedTable t{FoldAZ(ATable.TableLName()),
                          FoldAZ(ATable.TablePName()),
                          PlaceKey(ATable.TablePName(), ATable.TableSchema()),
                          ExactPlaceKey(ATable.TablePName(), ATable.TableSchema()),
                          ATable.TableDBMappingID(),
                          ATable.TableLName()};
    Bump(index.Names, t.LName, 1);
    Bump(index.ExactLNames, t.ExactLName, 1);
    Bump(index.Names, t.PName, 1);
    Bump(index.ExactPlaces, t.ExactPlace, 1);
    ++index.Places[t.Place][t.DBMappingID];
    index.Tables.insert(AObject, t);
}

void UncountTable(const TkrModelObject *AModel, const TkrModelObject *AObject)
{
    auto &all = TableNameIndexes();
    const auto m = all.find(AModel);
    if (m == all.end())
        return;
    const auto it = m->Tables.constFind(AObject);
    if (it == m->Tables.cend())
        return;
    const TCountedTable t = *it;
    m->Tables.erase(it);
    Bump(m->Names, t.LName, -1);
    Bump(m->ExactLNames, t.ExactLName, -1);
    Bump(m->Names, t.PName, -1);
    Bump(m->ExactPlaces, t.ExactPlace, -1);
    const auto place = m->Places.find(t.Place);
    if (place != m->Places.end()) {
        int &n = (*place)[t.DBMappingID];
        if (--n <= 0)
            place->remove(t.DBMappingID);
        if (place->isEmpty())
            m->Places.erase(place);
    }
    if (m->Tables.isEmpty())
        all.erase(m);
}

QString CountedUniqueTableName(const TkrModelObject *AModel, const QString &AName, int StartNumber)
{
    if (const TTableNameIndex *ix = TableNameIndexOf(AModel))
        while (ix->Names.contains(FoldAZ(Numbered(AName, StartNumber))))
            ++StartNumber;
    return Numbered(AName, StartNumber);
}

bool ExactTablePNameTaken(const TkrModelObject *AModel, const TkrModelObject *AObject, const QString &ASchema,
                          const QString &APName)
{
    const TTableNameIndex *ix = TableNameIndexOf(AModel);
    if (ix == nullptr)
        return false;
    const QString key = ExactPlaceKey(APName, ASchema);
    const auto own = ix->Tables.constFind(AObject);
    return ix->ExactPlaces.value(key) - (own != ix->Tables.cend() && own->ExactPlace == key) > 0;
}

bool ExactTableLNameTaken(const TkrModelObject *AModel, const TkrModelObject *AObject, const QString &ALName)
{
    const TTableNameIndex *ix = TableNameIndexOf(AModel);
    if (ix == nullptr)
        return false;
    const auto own = ix->Tables.constFind(AObject);
    return ix->ExactLNames.value(ALName) - (own != ix->Tables.cend() && own->ExactLName == ALName) > 0;
}

TkrModelObject *FindTablePName(const TkrObjectListBase &Tables, const QString &ASchema, const QString &AName,
                               qint64 ADBMapID, const QString &ADBMapDBNm, const TkrObjectListBase *ADBMapLst,
                               qint64 ACondDBMapID, bool ADBMulti)
{
    const bool byDatabase = ADBMulti && ADBMapID > 0 && ADBMapLst != nullptr;
    const bool byMapping = ADBMulti && ACondDBMapID > 0;
    QHash<qint64, QString> databases;
    if (byDatabase) {
        for (TkrModelObject *m : ADBMapLst->RawItems())
            if (const auto *n = dynamic_cast<const TkrDBMapNames *>(m); n && !databases.contains(m->ID()))
                databases.insert(m->ID(), n->MappingDatabase());
    }
    for (TkrModelObject *o : Tables.RawItems()) {
        const auto *t = dynamic_cast<const TkrTableNames *>(o);
        if (t == nullptr || !SameTextAZ(t->TablePName(), AName) || !SameTextAZ(t->TableSchema(), ASchema))
            continue;
        if (byDatabase && databases.value(t->TableDBMappingID()) != ADBMapDBNm)
            continue;
        if (byMapping && t->TableDBMappingID() != ACondDBMapID)
            continue;
        return o;
    }
    return nullptr;
}

QString TkrModelInstance::GetUniqueName(const TkrModelObject *AObject, const QString &AName,
                                        int StartNumber) const
{
    const TTableNameIndex *ix = TableNameIndexOf(this);
    if (ix == nullptr)
        return Numbered(AName, StartNumber);
    // AObject's own names do not count against it.
    const TCountedTable own = ix->Tables.value(AObject);
    auto taken = [&](const QString &key) {
        const int n = ix->Names.value(key) - (key == own.LName) - (key == own.PName);
        return n > 0;
    };
    while (taken(FoldAZ(Numbered(AName, StartNumber))))
        ++StartNumber;
    return Numbered(AName, StartNumber);
}

QString TkrModelInstance::GetUniquePName(const TkrModelInstance *AModel, const TkrModelObject *AObject,
                                         const QString &ADatabase, const QString &ASchema,
                                         const QString &APhysicalName, int StartNumber) const
{
    const TTableNameIndex *ix = TableNameIndexOf(this);
    if (ix == nullptr)
        return Numbered(APhysicalName, StartNumber);
    const TkrModelInstance *model = AModel ? AModel : this;
    const bool multi = model->DBOption.DBMulti;
    const auto ownIt = ix->Tables.constFind(AObject);
    const TCountedTable *own = ownIt == ix->Tables.cend() ? nullptr : &*ownIt;
    const QString database = FoldAZ(ADatabase);
    auto taken = [&](const QString &name) {
        const QString key = PlaceKey(name, ASchema);
        const auto place = ix->Places.constFind(key);
        if (place == ix->Places.cend())
            return false;
        for (auto m = place->cbegin(); m != place->cend(); ++m) {
            const int n = m.value() - (own && own->Place == key && own->DBMappingID == m.key());
            if (n > 0 && (!multi || FoldAZ(model->GetDBMapPName(m.key())) == database))
                return true;
        }
        return false;
    };
    while (taken(Numbered(APhysicalName, StartNumber)))
        ++StartNumber;
    return Numbered(APhysicalName, StartNumber);
}

bool TkrModelInstance::CheckUniqueLName(const TkrModelObject *AObject, const QString &AName,
                                        bool ignoreCase) const
{
    bool free = true;
    ForEachTable(*this, AObject, [&](TkrModelObject *, const TkrTableNames &t) {
        if (free && SameName(t.TableLName(), AName, ignoreCase))
            free = false;
    });
    return free;
}

bool TkrModelInstance::CheckUniquePName(const TkrModelObject *AObject, const QString &ASchema,
                                        const QString &AName, bool ignoreCase, qint64 ADBMapID) const
{
    const QString schema = ASchema.isEmpty() ? DBOption.UserName : ASchema;
    const bool byMapping = DBOption.DBMulti && ADBMapID != 0;
    bool free = true;
    ForEachTable(*this, AObject, [&](TkrModelObject *, const TkrTableNames &t) {
        if (free && SameName(t.TablePName(), AName, ignoreCase) &&
            SameName(t.TableSchema(), schema, ignoreCase) && (!byMapping || t.TableDBMappingID() == ADBMapID))
            free = false;
    });
    return free;
}

int TkrModelInstance::GetPNameSize() const
{
    return TargetNameLimit(DBOption.DBType);
}

int TargetNameLimit(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
    case dtSQLServer:
    case dtDB2:
    case dtSQLAzure:
        return 128;
    case dtPostgreSQL:
        return 63;
    case dtMySQL:
        return 64;
    case dtSymfoware:
        return 36;
    default:
        return 30;
    }
}

QString UnholdableNameReason(const QString &name, TkrDatabaseType type)
{
    if (name.isEmpty())
        return QStringLiteral("名前が空です");
    for (const QChar c : name) {
        if (c.unicode() == 0)
            return QStringLiteral("名前に NUL 文字があります");
        if (c == u'"' && type == dtOracle)
            return QStringLiteral("名前に二重引用符 (\") があります");
        if (c.isSurrogate() && type == dtMySQL)
            return QStringLiteral("名前に基本多言語面の外の文字があります");
    }
    // The mysql client reads a script by lines and drops the CR of a CR LF,
    // inside a quoted name too: the table made would be another.
    if (type == dtMySQL && name.contains(u"\r\n"))
        return QStringLiteral("名前に CR LF の改行があります");
    const int limit = TargetNameLimit(type);
    if (type == dtPostgreSQL) {
        if (const qsizetype bytes = name.toUtf8().size(); bytes > limit)
            return QStringLiteral("名前が %1 バイトで、%2 バイトを超えています").arg(bytes).arg(limit);
        return {};
    }
    qsizetype chars = 0;
    for (const QChar c : name)
        chars += c.isLowSurrogate() ? 0 : 1;
    if (chars > limit)
        return QStringLiteral("名前が %1 文字で、%2 文字を超えています").arg(chars).arg(limit);
    return {};
}

namespace {

// The length of a MySQL server's file name for a table or view name. Letters
// of some scripts take "@" and two characters; the ones known to are counted
// so, any other character not kept as it is takes "@" and four hex digits.
qsizetype MySQLFileNameLength(const QString &name)
{
    qsizetype n = 0;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_')
            n += 1;
        else if ((u >= 0xC0 && u <= 0x17F && u != 0xD7 && u != 0xF7) || (u >= 0x391 && u <= 0x3A9) ||
                 (u >= 0x3B1 && u <= 0x3C9) || (u >= 0x410 && u <= 0x44F) || (u >= 0x2160 && u <= 0x217F) ||
                 (u >= 0x24B6 && u <= 0x24E9) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
            n += 3;
        else
            n += 5;
    }
    return n;
}

// What a file name may hold (255 bytes) less the longest suffix the server
// adds: ".frm~" or ".TRG~" of the temporary file it writes first.
constexpr qsizetype kMySQLFileNameLimit = 250;

} // namespace

QString UnholdableObjectNameReason(const QString &name, TkrDatabaseType type)
{
    if (QString why = UnholdableNameReason(name, type); !why.isEmpty())
        return why;
    if (type == dtMySQL)
        if (const qsizetype n = MySQLFileNameLength(name); n > kMySQLFileNameLimit)
            return QStringLiteral("サーバーがファイル名にすると %1 文字になり、%2 文字を超えています")
                .arg(n)
                .arg(kMySQLFileNameLimit);
    return {};
}

QString TkrModelInstance::LNameToPName(const QString &NewName, const QString &OldLName,
                                       const QString &OldPName) const
{
    const QString chosen = ChooseSynced(gOption.LNameSync, NewName, OldLName, OldPName);
    return ApplyCharCase(CutUnits(TrimCtl(chosen), GetPNameSize()), gOption.PNameCase);
}

QString TkrModelInstance::PNameToLName(const QString &NewName, const QString &OldPName,
                                       const QString &OldLName) const
{
    const QString chosen = ChooseSynced(gOption.PNameSync, NewName, OldPName, OldLName);
    return ApplyCharCase(CutUnits(TrimCtl(chosen), GetLNameSize()), gOption.LNameCase);
}

namespace {
const TkrDBMapNames *FindMapping(const TkrModelObject &root, qint64 id)
{
    // The root's notify list holds its DB mappings in list order; its ID
    // index makes this O(1).
    TkrModelObject *o = root.NotifyList().FindID(id, [](TkrModelObject *p) {
        return p->Kind() == okDBMapping && dynamic_cast<TkrDBMapNames *>(p) != nullptr;
    });
    return dynamic_cast<const TkrDBMapNames *>(o);
}
} // namespace

QString TkrModelInstance::GetDBMapNm(qint64 p_intDBMapID) const
{
    const TkrDBMapNames *m = FindMapping(*this, p_intDBMapID);
    return m ? m->MappingName() : QString();
}

QString TkrModelInstance::GetDBMapPName(qint64 p_intDBMapID) const
{
    const TkrDBMapNames *m = FindMapping(*this, p_intDBMapID);
    return m ? m->MappingDatabase() : QString();
}

QString HeldName(const TkrModelInstance &m, const QString &name, bool quoteAll)
{
    if (quoteAll || m.QuotedNames().contains(name))
        return name;
    return StoredSpelling(name, m.DBOption.DBType);
}

QString HeldName(const TkrModelInstance &m, const QString &name)
{
    return HeldName(m, name, m.DBOption.DQuote);
}

bool TkrNameRule::Folds(TkrNameSpace space) const
{
    switch (Type) {
    case dtMySQL:
        // Columns, indexes and keys never tell case apart; tables do unless
        // lower_case_table_names is set.
        return space == TkrNameSpace::Inner || TablesFold;
    case dtSQLServer:
    case dtSQLAzure:
        return true;
    default:
        return false;
    }
}

QString TkrNameRule::Key(const QString &held, TkrNameSpace space) const
{
    return Folds(space) ? held.toCaseFolded() : held;
}

QList<qsizetype> PairHeldNames(const QStringList &wanted, const QStringList &held, const TkrNameRule &rule,
                               TkrNameSpace space)
{
    return PairHeldNamesSpelled(wanted, held, rule, space, {});
}

QList<qsizetype> PairHeldNamesSpelled(const QStringList &wanted, const QStringList &held, const TkrNameRule &rule,
                                      TkrNameSpace space, const QStringList &spelled)
{
    QHash<QString, qsizetype> byKey, byFold;
    QSet<QString> twoFold;
    byKey.reserve(held.size());
    byFold.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (const QString key = rule.Key(held[i], space); !byKey.contains(key))
            byKey.insert(key, i);
        const QString f = held[i].toCaseFolded();
        if (byFold.contains(f))
            twoFold.insert(f);
        else
            byFold.insert(f, i);
    }
    QList<qsizetype> out(wanted.size(), -1);
    QSet<qsizetype> taken;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const qsizetype at = wanted[i].isEmpty() ? -1 : byKey.value(rule.Key(wanted[i], space), -1);
        if (at >= 0 && !taken.contains(at)) {
            out[i] = at;
            taken.insert(at);
        }
    }
    // Then a name the server holds in another spelling only (a model that
    // lost a name's quoting, another server's folding): the one name that
    // differs only in case, unless a name of its own spelling took it. A
    // PostgreSQL name the model spells in the lower case bare names fold to
    // is the one a bare name makes; another spelling was made quoted and is
    // another name ("Name" beside name).
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (out[i] >= 0 || wanted[i].isEmpty() ||
            (rule.Type == dtPostgreSQL && i < spelled.size() &&
             FoldUnquotedName(spelled[i], rule.Type) == spelled[i]))
            continue;
        const QString f = wanted[i].toCaseFolded();
        const qsizetype at = twoFold.contains(f) ? -1 : byFold.value(f, -1);
        if (at >= 0 && !taken.contains(at)) {
            out[i] = at;
            taken.insert(at);
        }
    }
    return out;
}
