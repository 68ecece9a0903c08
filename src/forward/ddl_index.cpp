// Keys and indexes of a table as ALTER TABLE and CREATE INDEX statements.

#include "forward/ddl_index.h"

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/storage.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// The display name of a primary key: a key carrying it counts as unnamed.
const QString kPrimaryKeyCaption = u"主キー"_s;

bool IsSQLServerLike(TkrDatabaseType db)
{
    return db == dtSQLServer || db == dtSQLAzure;
}

QString TargetText(TkrDatabaseType db)
{
    static const QString names[] = {u"Oracle"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL"_s,
                                    u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};
    return db <= dtSymfoware ? names[db] : QString();
}

QString KeyKindText(TkrIndexType type)
{
    static const QString kinds[] = {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能キー"_s};
    return type <= itNonUnique ? kinds[type] : QString();
}

// Everything one statement needs, derived once.
struct KeyTexts
{
    TkrDatabaseType db;
    QString table;        // schema prefix + quoted table name
    QString schemaPrefix; // of the table
    QString key;          // quoted key name
    QString columns;      // the column list, or the function-index expression
    QString include;      // SQL Server INCLUDE columns
    QString kind;         // MySQL "FULLTEXT " or "SPATIAL ", from the index's own text
    QString clustered;    // " CLUSTERED" or empty
    QString deferral;     // " DEFERRABLE INITIALLY DEFERRED" or empty
    bool columnStore;     // SQL Server non-clustered column-store index
    bool named;           // a constraint with a name of its own
    bool hasName;         // an index statement can be written
};

// A MySQL index's own text: back-quoted columns, each with an optional
// prefix length and order, led by FULLTEXT or SPATIAL for those keys
// ("FULLTEXT `title`, `body`", "`name`(10), `code` DESC"). Other texts (an
// expression from another target) are no MySQL key parts: false then.
bool MySQLKeyParts(const QString &text, QString *kind, QString *columns)
{
    static const QRegularExpression re(
        u"^\\s*(?:(FULLTEXT|SPATIAL)\\s+)?((?:`(?:[^`]|``)+`(?:\\s*\\(\\d+\\))?(?:\\s+(?:ASC|DESC))?)"
        u"(?:\\s*,\\s*`(?:[^`]|``)+`(?:\\s*\\(\\d+\\))?(?:\\s+(?:ASC|DESC))?)*)\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    *kind = m.captured(1).isEmpty() ? QString() : m.captured(1).toUpper() + u' ';
    *columns = m.captured(2);
    return true;
}

} // namespace

bool WritesColumnOrder(TkrDatabaseType db, TkrIndexType type, bool columnStore)
{
    switch (db) {
    case dtSQLServer:
    case dtSQLAzure:
        return !columnStore;
    case dtMySQL:
        return true;
    // Their key constraints take a bare column list; an index takes ASC/DESC.
    case dtPostgreSQL:
    case dtOracle:
    case dtDB2:
        return type == itUniqueK || type == itNonUnique;
    // Its primary key stands in CREATE TABLE; the other keys are indexes.
    case dtHiRDB:
        return type != itPrimary;
    case dtSymfoware:
        return false;
    }
    return false;
}

QStringList UnwrittenOrderNotes(const TkrIndex &AIndex, TkrDatabaseType db, bool columnStore)
{
    QStringList notes;
    const TkrModelInstance *m = AIndex.OwnerModel();
    // The server the script is for takes DESC and keeps the column ascending.
    const bool keptAscending = db == dtMySQL && m && !m->DBOption.IndexOrderKept;
    // A column-store index keeps no order of any column.
    if (!keptAscending &&
        (columnStore || WritesColumnOrder(db, AIndex.IndexType(), columnStore) || WritesOwnIndexText(AIndex, db)))
        return notes;
    for (qsizetype i = 0; i < AIndex.Columns().Count(); ++i) {
        const TkrAttribute *a = AIndex.Columns().GetItem(i);
        if (a->ColumnType() == stLogical || !AIndex.DescendingAt(i))
            continue;
        const QString table = m ? m->DQuote(AIndex.Entity()->PhysicalName()) : AIndex.Entity()->PhysicalName();
        const QString column = m ? m->DQuote(a->ColumnName()) : a->ColumnName();
        const QString name = TrimBlank(AIndex.PhysicalName());
        notes << u"-- 表 "_s + SQLCommentText(table) + u" の"_s + KeyKindText(AIndex.IndexType()) +
                     (name.isEmpty() ? QString() : u' ' + SQLCommentText(name)) + u" の列 "_s +
                     SQLCommentText(column) + u" の降順は "_s +
                     (keptAscending ? u"このサーバーでは保たれず、列は昇順になります。"_s
                                    : TargetText(db) + u" のこの文には書けないため、出力しません。"_s);
    }
    return notes;
}

bool WritesOwnIndexText(const TkrIndex &AIndex, TkrDatabaseType db)
{
    if (!AIndex.FuncIdx())
        return false;
    if (db == dtOracle || db == dtPostgreSQL)
        return true;
    QString kind, columns;
    return db == dtMySQL && MySQLKeyParts(AIndex.FuncIdxDefinition(), &kind, &columns);
}

bool HasInlineAutoIncrementKey(const TkrEntityInstance &AEntity)
{
    for (const TkrAttribute *a : AEntity.Attributes()) {
        if (a->ColumnType() == stLogical || a->DefaultValue().isEmpty())
            continue;
        const QString d = a->DefaultValue().toUpper();
        if (!d.contains(u"IDENTITY("_s) && d.contains(u"AUTO_INCREMENT"_s))
            return true;
    }
    return false;
}

QString IndexColumnListText(const TkrIndex &AIndex, bool columnStore)
{
    const TkrModelInstance &m = *AIndex.OwnerModel();
    const TkrDatabaseType db = m.DBOption.DBType;
    QStringList cols;
    for (qsizetype i = 0; i < AIndex.Columns().Count(); ++i) {
        const TkrAttribute *a = AIndex.Columns().GetItem(i);
        if (a->ColumnType() == stLogical)
            continue;
        QString c = m.DQuote(a->ColumnName());
        // Without a length the server picks none: "(0)" is refused.
        if (db == dtMySQL && IsMySQLPrefixType(a->DataType()) && a->DataLength() > 0)
            c += u'(' + QString::number(a->DataLength()) + u')';
        if (AIndex.DescendingAt(i) && WritesColumnOrder(db, AIndex.IndexType(), columnStore))
            c += u" DESC"_s;
        cols << c;
    }
    return cols.join(u", "_s);
}

namespace {

// The table's auto-increment column: the last whose default holds
// AUTO_INCREMENT without IDENTITY(, as the CREATE TABLE text reads it.
const TkrAttribute *AutoIncrementColumn(const TkrEntityInstance &AEntity)
{
    const TkrAttribute *found = nullptr;
    for (const TkrAttribute *a : AEntity.Attributes()) {
        if (a->ColumnType() == stLogical || a->DefaultValue().isEmpty())
            continue;
        const QString d = a->DefaultValue().toUpper();
        if (!d.contains(u"IDENTITY("_s) && d.contains(u"AUTO_INCREMENT"_s))
            found = a;
    }
    return found;
}

} // namespace

const TkrIndex *InlineAutoIncrementIndex(const TkrEntityInstance &AEntity)
{
    const TkrAttribute *autoColumn = AutoIncrementColumn(AEntity);
    if (!autoColumn || autoColumn->IsPrimaryKey() || !AEntity.OwnerModel() ||
        AEntity.OwnerModel()->DBOption.DBType != dtMySQL)
        return nullptr;
    for (const TkrIndex *ix : AEntity.Indexes()) {
        if (ix->IndexType() == itPrimary || ix->FuncIdx() || TrimBlank(ix->PhysicalName()).isEmpty())
            continue;
        for (const TkrAttribute *a : ix->Columns()) {
            if (a->ColumnType() == stLogical)
                continue;
            if (a == autoColumn)
                return ix;
            break;
        }
    }
    return nullptr;
}

QString InlineAutoIncrementIndexLine(const TkrIndex &AIndex)
{
    const TkrModelInstance &m = *AIndex.OwnerModel();
    return (AIndex.IndexType() == itNonUnique ? u"KEY "_s : u"UNIQUE KEY "_s) + m.DQuote(AIndex.PhysicalName()) +
           u" ("_s + IndexColumnListText(AIndex) + u')';
}

void TkrIndex::GetSQLCreate(QStringList &S)
{
    TkrSQLWaitCursor wait;
    const TkrModelInstance &m = *FModel;
    const TkrDBOption &o = m.DBOption;
    const bool primary = FIndexType == itPrimary;
    if (FColumns.Count() == 0 && !FFuncIdx)
        return;
    if (primary ? !o.ShowPK : !o.ShowAK)
        return;

    KeyTexts t;
    t.db = o.DBType;
    t.schemaPrefix = m.GetSchema(FEntity->Schema());
    t.table = t.schemaPrefix + m.DQuote(FEntity->PhysicalName());
    t.key = m.DQuote(FPhysicalName);
    // Only SQL Server itself has column-store indexes (from version 11 on;
    // before, the index is written as a plain one). Their column list takes
    // no sort order and they have no INCLUDE part.
    t.columnStore = t.db == dtSQLServer && FColumnStore && FIndexType == itNonUnique && o.DBVersion >= 11;

    if (FFuncIdx && (t.db == dtOracle || t.db == dtPostgreSQL)) {
        t.columns = FFuncIdxDefinition;
    } else if (FFuncIdx && t.db == dtMySQL && MySQLKeyParts(FFuncIdxDefinition, &t.kind, &t.columns)) {
        // The index's own key parts, as a catalogue read kept them.
    } else {
        t.columns = IndexColumnListText(*this, t.columnStore);
    }
    // A key without a column to write would be an invalid statement.
    if (TrimBlank(t.columns).isEmpty())
        return;

    if (FAddColumn && IsSQLServerLike(t.db) && !t.columnStore) {
        QStringList inc;
        for (const TkrAttribute *a : FAddColumns)
            if (a->ColumnType() != stLogical)
                inc << m.DQuote(a->ColumnName());
        t.include = inc.join(u", "_s);
    }
    if (FClustered && IsSQLServerLike(t.db))
        t.clustered = u" CLUSTERED"_s;
    if (FDeferrable)
        t.deferral = FInitiallyImmediate ? u" DEFERRABLE INITIALLY IMMEDIATE"_s : u" DEFERRABLE INITIALLY DEFERRED"_s;
    const QString trimmedName = TrimBlank(FPhysicalName);
    t.hasName = !trimmedName.isEmpty();
    t.named = t.hasName && !(primary && FPhysicalName == kPrimaryKeyCaption);

    QStringList L;
    bool closeAdd = false; // Oracle's "ADD(" is closed after the storage lines

    auto writeIndexHead = [&](bool unique) {
        const QString kind = unique ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s;
        switch (t.db) {
        case dtOracle:
        case dtDB2:
        case dtHiRDB:
            L << kind + t.schemaPrefix + t.key;
            break;
        case dtPostgreSQL:
            L << kind + t.key;
            break;
        case dtMySQL:
            L << (unique ? kind : u"CREATE "_s + t.kind + u"INDEX "_s) + t.key;
            break;
        case dtSQLAzure:
            L << (unique ? u"CREATE UNIQUE "_s : u"CREATE "_s) + t.clustered + u" INDEX "_s + t.key;
            break;
        case dtSQLServer:
            if (FColumnStore && !unique && !t.columnStore)
                L << u"CREATE INDEX "_s + t.key;
            else if (t.columnStore)
                L << u"CREATE NONCLUSTERED COLUMNSTORE INDEX "_s + t.key;
            else
                L << (unique ? u"CREATE UNIQUE "_s : u"CREATE "_s) + t.clustered + u" INDEX "_s + t.key;
            break;
        case dtSymfoware:
            break;
        }
        L << u"    ON "_s + t.table + u" ("_s + t.columns + u")"_s;
        if (!t.include.isEmpty())
            L << u"INCLUDE ("_s + t.include + u")"_s;
    };

    auto writeSymfowareIndex = [&]() {
        // Without a database space there is nothing to place the index on:
        // the server then takes its default rather than an empty name.
        const QString dbsp = NameTextFor(TrimBlank(FStorage.DBSP()), dtSymfoware);
        // The index of an unnamed primary key is a schema object of its own:
        // its name comes from the table, so no two tables share it.
        const QString key = primary && !t.named ? m.DQuote(u"PK_"_s + FEntity->PhysicalName()) : t.key;
        const QString qualified = t.schemaPrefix + m.DQuote(FEntity->PhysicalName()) + u'.' + key;
        if (o.DBVersion < 100000) {
            L << u"CREATE INDEX "_s + qualified << u"KEY ("_s + t.columns + u")"_s;
            if (!dbsp.isEmpty())
                L << u"ON "_s + dbsp;
        } else if (o.IsSymfoLE) {
            // The LE edition keeps the primary key's index itself.
            if (primary)
                return;
            L << u"CREATE INDEX "_s + qualified << u"KEY ("_s + t.columns + u")"_s;
        } else {
            L << u"CREATE DSO "_s + key;
            L << u"INDEX ON "_s + t.table + u"("_s + t.columns + u")"_s;
            L << u"TYPE BTREE(PAGESIZE1(8), PAGESIZE2(8))"_s;
            L << GetTerminator(t.db);
            L << u"CREATE DSI "_s + key + u" INDEX DSO "_s + key;
            if (!dbsp.isEmpty()) {
                L << u"ALLOCATE BASE ON "_s + dbsp + u" SIZE 30720K, "_s;
                L << u"INDEX ON "_s + dbsp + u" SIZE 1024K"_s;
            }
        }
    };

    switch (FIndexType) {
    case itPrimary:
        if (t.db == dtHiRDB) { // inline in its CREATE TABLE
            S << UnwrittenOrderNotes(*this, t.db, t.columnStore);
            return;
        }
        if (t.db == dtSymfoware) {
            writeSymfowareIndex();
            break;
        }
        // Its CREATE TABLE holds it.
        if (HasInlineAutoIncrementKey(*FEntity)) {
            S << UnwrittenOrderNotes(*this, t.db, t.columnStore);
            return;
        }
        L << u"ALTER TABLE "_s + t.table;
        switch (t.db) {
        case dtOracle:
            L << (t.named ? u"    ADD(CONSTRAINT "_s + t.key + u" PRIMARY KEY ("_s
                          : u"    ADD(PRIMARY KEY ("_s) +
                     t.columns + u")"_s + t.deferral + u" USING INDEX"_s;
            closeAdd = true;
            break;
        case dtSQLServer:
        case dtSQLAzure: {
            const QString mark = FClustered ? t.clustered : u"NONCLUSTERED"_s;
            L << (t.named ? u"    ADD CONSTRAINT "_s + t.key + u" PRIMARY KEY "_s
                          : u"    ADD PRIMARY KEY "_s) +
                     mark + u" ("_s + t.columns + u")"_s;
            break;
        }
        case dtPostgreSQL:
        case dtDB2:
            L << (t.named ? u"    ADD CONSTRAINT "_s + t.key + u" PRIMARY KEY  ("_s
                          : u"    ADD PRIMARY KEY  ("_s) +
                     t.columns + u")"_s + (t.db == dtPostgreSQL ? t.deferral : QString());
            break;
        case dtMySQL:
            // MySQL names every primary key PRIMARY itself.
            L << (t.named ? u"    ADD CONSTRAINT  PRIMARY KEY "_s : u"    ADD PRIMARY KEY "_s) + u" ("_s +
                     t.columns + u")"_s;
            break;
        default:
            break;
        }
        break;

    case itUniqueC:
        if (t.db == dtSymfoware) {
            if (!t.hasName)
                return;
            writeSymfowareIndex();
            break;
        }
        if (t.db == dtHiRDB) {
            // HiRDB adds no UNIQUE constraint to an existing table; a unique
            // index gives the same guarantee, and it needs a name.
            if (!t.named)
                return;
            writeIndexHead(true);
            break;
        }
        L << u"ALTER TABLE "_s + t.table;
        if (t.db == dtOracle) {
            L << (t.named ? u"    ADD(CONSTRAINT "_s + t.key + u" UNIQUE ("_s : u"    ADD(UNIQUE ("_s) +
                     t.columns + u")"_s + t.deferral + u" USING INDEX"_s;
            closeAdd = true;
        } else {
            // PostgreSQL keys may be deferred as Oracle's may.
            L << (t.named ? u"    ADD CONSTRAINT "_s + t.key + u" UNIQUE "_s : u"    ADD UNIQUE "_s) +
                     t.clustered + u" ("_s + t.columns + u")"_s + (t.db == dtPostgreSQL ? t.deferral : QString());
        }
        break;

    case itUniqueK:
        // Symfoware has no form for it. A CREATE INDEX without a name is invalid.
        if (t.db == dtSymfoware || !t.hasName)
            return;
        writeIndexHead(true);
        break;

    case itNonUnique:
        if (!t.hasName)
            return;
        if (t.db == dtSymfoware)
            writeSymfowareIndex();
        else
            writeIndexHead(false);
        break;
    }
    // The key is kept where its order cannot be written: said where it stands.
    const QStringList notes = UnwrittenOrderNotes(*this, t.db, t.columnStore);
    if (L.isEmpty()) {
        S << notes;
        return;
    }

    if (t.db == dtOracle || t.db == dtSQLServer || t.db == dtHiRDB) {
        QStringList storage;
        FStorage.SetEntity(FEntity);
        FStorage.GetSQL(storage, FModel, kObjTypeIndex, FEntity->Storage().StorageType());
        for (const QString &line : storage)
            L << u"        "_s + line;
    }
    if (closeAdd)
        L.last() += u')';

    S << notes << L << GetTerminator(t.db);
}

void TkrIndex::GetSQLDrop(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    if (TrimBlank(FPhysicalName).isEmpty() || FPhysicalName == kPrimaryKeyCaption)
        return;
    const TkrModelInstance &m = *FModel;
    const TkrDatabaseType db = m.DBOption.DBType;
    const QString schemaPrefix = m.GetSchema(FEntity->Schema());
    const QString table = schemaPrefix + m.DQuote(FEntity->PhysicalName());
    const QString key = m.DQuote(FPhysicalName);

    // HiRDB writes its unique constraints as unique indexes.
    const bool constraint = FIndexType == itPrimary || (FIndexType == itUniqueC && db != dtHiRDB);
    QStringList L;
    if (constraint) {
        if (db != dtMySQL)
            L << u"ALTER TABLE "_s + table << u"    DROP CONSTRAINT "_s + key;
        else if (FIndexType == itPrimary)
            L << u"ALTER TABLE "_s + table + u" DROP PRIMARY KEY"_s;
        else
            L << u"ALTER TABLE "_s + table << u"DROP INDEX "_s + key;
    } else {
        switch (db) {
        case dtOracle:
        case dtPostgreSQL:
            L << u"DROP INDEX "_s + schemaPrefix + key;
            break;
        case dtSQLServer:
        case dtSQLAzure:
            L << u"DROP INDEX "_s + table + u'.' + key;
            break;
        case dtMySQL:
            L << u"ALTER TABLE "_s + table << u"DROP INDEX "_s + key;
            break;
        case dtDB2:
        case dtHiRDB:
            // The index was created in the table's schema; without it the
            // drop would look in the user's own.
            L << u"DROP INDEX "_s + schemaPrefix + key;
            break;
        case dtSymfoware:
            // No DROP form for its index statements: an empty statement
            // would only fail.
            return;
        }
    }
    S << L << GetTerminator(db);
}
