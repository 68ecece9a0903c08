// DROP, CREATE and the user's pre and post texts of a table.

#include <QRegularExpression>
#include <QSet>

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "common/sqltext.h"
#include "forward/ddl_index.h"
#include "forward/ddl_tabletext.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/inmemory.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// A text that is one quoted name whole: open ... close, each close inside
// doubled. Anything else in the quotes would end the name early.
bool IsOneQuotedName(const QString &s, QChar open, QChar close)
{
    if (s.size() < 3 || s.front() != open || s.back() != close)
        return false;
    for (qsizetype i = 1; i < s.size() - 1; ++i) {
        if (s.at(i) != close)
            continue;
        if (i + 1 >= s.size() - 1 || s.at(i + 1) != close)
            return false;
        ++i;
    }
    return true;
}

// A check's name is written as typed, unless it is a name the database holds
// only quoted or one that no bare name can spell (a quote in it). One typed
// with its quotes stays as typed only while it is one quoted name of the
// target; any other text goes through the quoting of every name.
QString CheckNameText(const TkrModelInstance &m, const QString &name)
{
    const TkrDatabaseType db = m.DBOption.DBType;
    const bool brackets = db == dtSQLServer || db == dtSQLAzure;
    if (db != dtMySQL &&
        (IsOneQuotedName(name, u'"', u'"') || (brackets && IsOneQuotedName(name, u'[', u']'))))
        return name;
    // A target that quotes only the names no bare name can spell quotes it.
    const bool special = DQuoteFor(name, dtDB2, false) != name;
    return m.QuotedNames().contains(name) || special ? m.DQuote(name) : name;
}

// Oracle 10 brought the recycle bin, and with it PURGE.
constexpr int kOracle10 = 100000;
// Oracle 12.1.0.2 brought the In-Memory column store.
constexpr int kOracle12102 = 12010002;
// Column names are padded to this display width before the type.
constexpr int kColumnNameWidth = 31;

bool LogicalOnly(const TkrAttribute *a)
{
    return a->ColumnType() == stLogical;
}

// What a column's default makes of it: identity and auto-increment are
// column attributes written as they stand, anything else is a DEFAULT value.
struct TDefault
{
    QString Clause;             // added to the column line
    bool AutoIncrement = false; // holds AUTO_INCREMENT
    bool AutoColumn = false;    // AUTO_INCREMENT without IDENTITY(: the table's auto-increment key
};

TDefault DefaultOf(const QString &dv)
{
    TDefault d;
    if (dv.isEmpty())
        return d;
    const QString up = dv.toUpper();
    // A DB2 model read before identity went with the type keeps its
    // GENERATED clause here.
    const bool identity = up.contains(u"IDENTITY("_s) || up.startsWith(u"GENERATED "_s);
    d.AutoIncrement = up.contains(u"AUTO_INCREMENT"_s);
    d.AutoColumn = d.AutoIncrement && !identity;
    d.Clause = identity || d.AutoIncrement ? QString(u' ' + dv) : QString(u" DEFAULT "_s + dv);
    return d;
}

// A SQL Server computed column keeps "AS (expression)" for its type; it
// takes no NULL.
bool IsComputedType(const QString &type)
{
    return type.size() > 2 && type.startsWith(u"AS"_s, Qt::CaseInsensitive) &&
           (type.at(2) == u' ' || type.at(2) == u'(');
}

// A physical column of the table being written, with the texts its
// statements repeat.
struct TPhysicalColumn
{
    const TkrAttribute *Attr;
    QString Quoted;  // the quoted column name
    QString StrType; // the type text
};

// Type names whose codes are numbers in a check constraint's IN list.
bool IsNumericType(const QString &dataType, TkrDatabaseType db)
{
    static const QSet<QString> names = {u"NUMBER"_s,
                                        u"FLOAT"_s,
                                        u"INT"_s,
                                        u"SMALLINT"_s,
                                        u"DECIMAL"_s,
                                        u"NUMERIC"_s,
                                        u"SMALLMONEY"_s,
                                        u"TINYINT"_s,
                                        u"MEDIUMINT"_s,
                                        u"BIGINT"_s,
                                        u"TINYINT UNSIGNED"_s,
                                        u"SMALLINT UNSIGNED"_s,
                                        u"MEDIUMINT UNSIGNED"_s,
                                        u"INT UNSIGNED"_s,
                                        u"BIGINT UNSIGNED"_s,
                                        u"DOUBLE"_s,
                                        u"FLOAT UNSIGNED"_s,
                                        u"DOUBLE UNSIGNED"_s,
                                        u"DECIMAL UNSIGNED"_s,
                                        u"INTEGER"_s,
                                        u"REAL"_s,
                                        u"MONEY"_s};
    if (names.contains(dataType))
        return true;
    return db == dtHiRDB && (dataType == u"DOUBLE PRECISION" || dataType == u"SMALLFLT");
}

// A code goes bare into the IN list of a numeric column only when it is a
// number; anything else would be an identifier or broken SQL, so it becomes a
// string literal.
bool IsNumberText(const QString &code)
{
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    return number.match(code).hasMatch();
}

// Splits a user's text as a line list does: CR LF, CR and LF end a line, and
// a break at the very end opens no further line.
QStringList TableTextLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void AppendUserText(QStringList &S, const QString &text, TkrDatabaseType db, Qt::CaseSensitivity cs)
{
    const QStringList lines = TableTextLines(text);
    if (lines.isEmpty())
        return;
    S << lines;
    const QString term = GetTerminator(db);
    if (QString::compare(TrimBlank(lines.last()), term, cs) != 0)
        S << term;
}

} // namespace

TDDLColumnCheck DDLColumnCheck(const TkrAttribute *a, const QString &column, TkrDatabaseType db,
                               const QString &placeholder)
{
    TDDLColumnCheck c;
    const QString trimmedRule = TrimBlank(a->RuleValue());
    if (!trimmedRule.isEmpty()) {
        c.Rule = ReplaceRulePlaceholder(a->RuleValue(), placeholder, column, db == dtMySQL);
    }
    const auto *codes = a->CodeDefine<TkrCodeDefine>();
    // A code set without codes restricts nothing; "IN ()" is no SQL.
    if (codes != nullptr && codes->Seiyaku() && !codes->CodeList().isEmpty()) {
        const bool numeric = IsNumericType(a->DataType(), db);
        QStringList items;
        items.reserve(codes->CodeList().size());
        for (const QString &code : codes->CodeList())
            items << (numeric && IsNumberText(code) ? code : QuoteSQLStr(code));
        c.Codes = items.join(u',');
        // The rule already spells out the list.
        if (trimmedRule.contains(u'(' + c.Codes + u')'))
            c.Codes.clear();
    }
    return c;
}

bool DDLCanCreateTable(const TkrEntityInstance *E)
{
    if (E->Attributes().Count() == 0 && E->OwnerModel()->DBOption.DBType == dtPostgreSQL)
        return true;
    for (const TkrAttribute *a : E->Attributes())
        if (!LogicalOnly(a))
            return true;
    return false;
}

void TkrEntityInstance::GetSQLDrop(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    const TkrDBOption &o = FModel->DBOption;
    QString line = u"DROP TABLE "_s + DDLTableName(this);
    switch (o.DBType) {
    case dtOracle:
        line += o.DBVersion < kOracle10 ? u" CASCADE CONSTRAINTS "_s : u" CASCADE CONSTRAINTS PURGE"_s;
        break;
    case dtPostgreSQL:
    case dtMySQL:
    case dtSymfoware:
        line += u" CASCADE"_s;
        break;
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
    case dtHiRDB:
        break;
    }
    S << line << GetTerminator(o.DBType);
}

void TkrEntityInstance::GetSQLPre(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendUserText(S, FPreSQL, FModel->DBOption.DBType, Qt::CaseSensitive);
}

void TkrEntityInstance::GetSQLPost(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendUserText(S, FPostSQL, FModel->DBOption.DBType, Qt::CaseInsensitive);
}

void TkrEntityInstance::GetSQLCreate(QStringList &S)
{
    TkrSQLWaitCursor wait;
    const TkrDBOption &o = FModel->DBOption;
    const TkrDatabaseType db = o.DBType;
    const QString term = GetTerminator(db);
    const TDDLTableNames names = DDLTableNames(this);
    const QString &table = names.Table;
    auto quote = [this](const QString &name) { return FModel->DQuote(name); };

    // A table without a single physical column has no valid CREATE TABLE in
    // most dialects, and its keys, checks and comments would all fail.
    if (!DDLCanCreateTable(this)) {
        S << u"-- テーブル "_s + SQLCommentText(table) + u" には物理カラムがないため、DDL を出力しません。"_s;
        return;
    }

    if (FStorage.StorageType() == stTemporary)
        S << u"CREATE GLOBAL TEMPORARY TABLE "_s + table;
    else if (db == dtHiRDB && !FStorage.HiRFix().isEmpty() && FStorage.HiRFix() != u"N")
        S << u"CREATE FIX TABLE "_s + table;
    else
        S << u"CREATE TABLE "_s + table;
    S << u"("_s;

    const bool sqlServer = db == dtSQLServer || db == dtSQLAzure;
    QList<TPhysicalColumn> physical;
    physical.reserve(FAttributes.Count());
    QString autoColumn;  // quoted; the last AUTO_INCREMENT column
    QString furtherKeys; // ",col" for every other key column
    // MySQL keeps a key column's order in this inline key as well.
    QSet<const TkrAttribute *> descending;
    if (db == dtMySQL && FPrimaryKey)
        for (qsizetype i = 0; i < FPrimaryKey->Columns().Count(); ++i)
            if (FPrimaryKey->DescendingAt(i))
                descending.insert(FPrimaryKey->Columns().GetItem(i));
    for (const TkrAttribute *a : FAttributes) {
        if (LogicalOnly(a))
            continue;
        physical.append({a, quote(a->ColumnName()), a->GetStrType()});
        const QString &column = physical.last().Quoted;
        const TDefault dflt = DefaultOf(db == dtMySQL ? MySQLClientText(a->DefaultValue()) : a->DefaultValue());
        const qsizetype pad = qMax(0, kColumnNameWidth - GetDisplayWidth(column));
        QString line;
        line.reserve(4 + column.size() + pad + 1 + physical.last().StrType.size() + a->Collate().size() +
                     dflt.Clause.size() + 24);
        line += u"    ";
        line += column;
        line.resize(line.size() + pad, u' ');
        line += u' ';
        line += physical.last().StrType;
        if (sqlServer || db == dtMySQL || db == dtPostgreSQL)
            line += CollateClause(a->Collate(), db);
        line += dflt.Clause;
        if (dflt.AutoColumn)
            autoColumn = descending.contains(a) ? column + u" DESC"_s : column;
        if (a->NotNull())
            line += u" NOT NULL"_s;
        else if (sqlServer && !IsComputedType(a->DataType()))
            line += u" NULL"_s;
        if (db == dtSymfoware) {
            const QString comment = DDLColumnCommentText(this, a);
            if (DDLCommentCounts(comment, o.ColCommentStr))
                line += u" COMMENT "_s + QuoteSQLStr(comment);
        }
        line += u',';
        S.append(std::move(line));
        if (a->IsPrimaryKey() && !dflt.AutoIncrement)
            furtherKeys += u',' + column + (descending.contains(a) ? u" DESC"_s : QString());
    }
    const bool autoIncrement = !autoColumn.isEmpty();
    // An auto-increment column another key leads stays keyed by that one:
    // the primary key stays the model's own.
    const TkrIndex *autoKey = autoIncrement ? InlineAutoIncrementIndex(*this) : nullptr;
    if (autoKey) {
        if (FPrimaryKey && !IndexColumnListText(*FPrimaryKey).isEmpty())
            S << u"PRIMARY KEY ("_s + IndexColumnListText(*FPrimaryKey) + u"),"_s;
        S << InlineAutoIncrementIndexLine(*autoKey) + u',';
    } else if (autoIncrement) {
        S << u"PRIMARY KEY ("_s + autoColumn + furtherKeys + u"),"_s;
    }
    if (!physical.isEmpty())
        S.last().chop(1); // the comma after the last column

    if (db == dtHiRDB || db == dtSymfoware) {
        // Constraints inside the parentheses, each after a line of its own
        // holding the comma.
        QStringList keyColumns;
        for (const TPhysicalColumn &c : std::as_const(physical))
            if (c.Attr->IsPrimaryKey())
                keyColumns << c.Quoted;
        if (!keyColumns.isEmpty() && !autoIncrement)
            S << u","_s << u"PRIMARY KEY ("_s + keyColumns.join(u',') + u')';
    }
    if (db == dtHiRDB) {
        for (const TPhysicalColumn &c : std::as_const(physical)) {
            const TkrAttribute *a = c.Attr;
            const QString &column = c.Quoted;
            const TDDLColumnCheck check = DDLColumnCheck(a, column, db, gOption.RepStrChk);
            if (check.IsEmpty())
                continue;
            // A check's own name stays; one without gets the table's and column's.
            const QString name = TrimBlank(a->RuleName()).isEmpty() || check.Rule.isEmpty()
                                     ? quote(u"CK_"_s + FPhysicalName + u'_' + a->ColumnName())
                                     : CheckNameText(*FModel, a->RuleName());
            S << u","_s << u"CONSTRAINT "_s + name + u" CHECK ("_s + check.Condition(column) + u')';
        }
        for (qsizetype i = 0; i < FRules.Count(); ++i) {
            if (TrimBlank(FRules.GetValue(i)).isEmpty())
                continue;
            // A rule without a name is still a check: the server names it.
            const QString check = u"CHECK ("_s + FRules.GetValue(i) + u')';
            const QString name = FRules.GetName(i);
            S << u","_s
              << (TrimBlank(name).isEmpty() ? check : u"CONSTRAINT "_s + CheckNameText(*FModel, name) + u' ' + check);
        }
        if (o.ShowFK) {
            auto shown = [](TkrShowType t) { return t == stAll || t == stPhysical; };
            for (TkrRelationInstance *r : FRelations) {
                TkrEntityInstance *parent = r->ParentEntity();
                // Only this table's own foreign keys to another table.
                if (parent == nullptr || r->ChildEntity() != this || parent == this ||
                    parent->PhysicalName() == FPhysicalName)
                    continue;
                if (FModel->FindID<TkrEntityInstance>(parent->ID()) != parent ||
                    FModel->FindID<TkrEntityInstance>(ID()) != this)
                    continue;
                // Nor to a table the DDL leaves out: the statement would fail.
                if (!DDLCanCreateTable(parent) || !UnholdableTableReason(parent).isEmpty())
                    continue;
                if (!shown(r->ShowType()) || !shown(parent->ShowType()) || !shown(FShowType))
                    continue;
                if (r->RelationType() != rtIdentifying && r->RelationType() != rtNonIdentifying)
                    continue;
                const TkrIndex *key = r->Index();
                if (key == nullptr)
                    continue;
                // Every parent key column needs its column here, else the
                // column counts differ and the statement fails.
                QStringList childColumns;
                QStringList parentColumns;
                bool complete = true;
                for (const TkrAttribute *pa : key->Columns()) {
                    if (LogicalOnly(pa))
                        continue;
                    const TkrAttribute *ca = r->GetChildAttr(pa);
                    if (ca == nullptr || LogicalOnly(ca)) {
                        complete = false;
                        break;
                    }
                    childColumns << quote(ca->ColumnName());
                    parentColumns << quote(pa->ColumnName());
                }
                if (!complete || childColumns.isEmpty())
                    continue;
                QString line;
                if (!TrimBlank(r->PhysicalName()).isEmpty())
                    line = u"CONSTRAINT "_s + quote(r->PhysicalName()) + u' ';
                line += u"FOREIGN KEY("_s + childColumns.join(u", "_s) + u") REFERENCES "_s +
                        FModel->GetSchema(parent->Schema()) + quote(parent->PhysicalName());
                // Without a column list the reference is to the parent's
                // primary key; another key must be named.
                if (key->IndexType() != itPrimary)
                    line += u" ("_s + parentColumns.join(u", "_s) + u')';
                if (r->ParentUpdate() == raCascade)
                    line += u" ON UPDATE CASCADE"_s;
                if (r->ParentDelete() == raCascade)
                    line += u" ON DELETE CASCADE"_s;
                S << u","_s << line;
            }
        }
    }
    if (db == dtSymfoware) {
        for (const TkrIndex *index : FIndexes) {
            if (index->IndexType() != itUniqueC)
                continue;
            QStringList columns;
            for (const TkrAttribute *a : index->Columns())
                if (!LogicalOnly(a))
                    columns << quote(a->ColumnName());
            if (!columns.isEmpty())
                S << u","_s << u"UNIQUE ("_s + columns.join(u", "_s) + u')';
        }
    }
    S << u")"_s;

    if (db == dtOracle && o.DBVersionEx >= kOracle12102) {
        // Column options of logical-only attributes would name missing columns.
        TkrAttributeList columns;
        for (TkrAttribute *a : FAttributes)
            if (!LogicalOnly(a))
                columns.Add(a);
        GetInMemorySQL(S, FModel, TIMObjectType::TABLE, &FInMemory, &columns, TkrInMemoryInf());
    }
    if (db == dtMySQL && !FEngine.isEmpty())
        S << u"ENGINE="_s + NameTextFor(FEngine, db);
    FStorage.SetEntity(this);
    FStorage.GetSQL(S, FModel, kObjTypeTable, FStorage.StorageType());
    S << term;

    // Keys and indexes; the primary key after all others.
    QStringList primary;
    for (TkrIndex *index : FIndexes) {
        if (index == autoKey)
            continue;
        if (!index->FuncIdx()) {
            bool hasColumn = false;
            for (const TkrAttribute *a : index->Columns())
                hasColumn = hasColumn || !LogicalOnly(a);
            if (!hasColumn)
                continue;
        }
        index->GetSQLCreate(index->IndexType() == itPrimary ? primary : S);
    }
    S << primary;

    if (db == dtOracle || db == dtSQLServer || db == dtSQLAzure || db == dtPostgreSQL || db == dtDB2) {
        const bool oracle = db == dtOracle;
        for (const TPhysicalColumn &c : std::as_const(physical)) {
            const TkrAttribute *a = c.Attr;
            const QString &column = c.Quoted;
            const TDDLColumnCheck check = DDLColumnCheck(a, column, db, gOption.RepStrChk);
            if (check.IsEmpty())
                continue;
            // A named rule keeps its name, as the table's rules do.
            QString body = u"CHECK ("_s + check.Condition(column) + u')';
            if (!TrimBlank(a->RuleName()).isEmpty() && !check.Rule.isEmpty())
                body = u"CONSTRAINT "_s + CheckNameText(*FModel, a->RuleName()) + u' ' + body;
            S << u"ALTER TABLE "_s + table
              << (oracle ? QString(u"    ADD("_s + body + u')') : QString(u"    ADD "_s + body)) << term;
        }
    }
    // MySQL writes a column's rule as the value list of its ENUM or SET
    // type; a rule or restricting code set of any other column is left out,
    // and said so where it would stand.
    if (db == dtMySQL)
        for (const TPhysicalColumn &c : std::as_const(physical)) {
            const QString type = c.Attr->DataType().section(u' ', 0, 0).toUpper();
            if (type == u"ENUM"_s || type == u"SET"_s)
                continue;
            const TDDLColumnCheck check = DDLColumnCheck(c.Attr, c.Quoted, db, gOption.RepStrChk);
            if (!check.IsEmpty())
                S << u"-- 列 "_s + SQLCommentText(c.Quoted) + u" の制約 "_s +
                         SQLCommentText(check.Condition(c.Quoted)) +
                         u" は MySQL の DDL には出力しません。比較もされません。"_s;
        }
    // MySQL keeps table checks (MariaDB 10.2, MySQL 8.0.16 on); column rules
    // there are the value lists of ENUM and SET.
    if (db == dtOracle || db == dtSQLServer || db == dtSQLAzure || db == dtPostgreSQL || db == dtDB2 ||
        db == dtMySQL) {
        const bool oracle = db == dtOracle;
        for (qsizetype i = 0; i < FRules.Count(); ++i) {
            const QString value = FRules.GetValue(i);
            if (TrimBlank(value).isEmpty())
                continue;
            const QString name = FRules.GetName(i);
            // Only Oracle defers a check; the others refuse the clause.
            const QString deferral =
                oracle && FRules.GetDeferrable(i) ? u" DEFERRABLE INITIALLY DEFERRED"_s : QString();
            QString body = u"CHECK ("_s + (db == dtMySQL ? MySQLClientText(value) : value) + u')' + deferral;
            if (!TrimBlank(name).isEmpty())
                body = u"CONSTRAINT "_s + (db == dtMySQL ? quote(name) : CheckNameText(*FModel, name)) + u' ' + body;
            S << u"ALTER TABLE "_s + table
              << (oracle ? QString(u"    ADD("_s + body + u')') : QString(u"    ADD "_s + body)) << term;
        }
    }

    // Azure SQL Database keeps no descriptions.
    if (db != dtSQLAzure) {
        GetSQLTABComment(S, false);
        if (db != dtSymfoware) {
            for (const TPhysicalColumn &c : std::as_const(physical)) {
                const QString text = DDLColumnCommentText(this, c.Attr);
                if (DDLColumnCommentWanted(this, text, false, false))
                    DDLColumnComment(this, c.Attr, S, false, text, names, c.Quoted, &c.StrType);
            }
        }
    }
}
