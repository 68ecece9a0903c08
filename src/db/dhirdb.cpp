/*
 * Reads the HiRDB dictionary tables and builds model entities, views, routines and foreign keys
 * from the rows, and also writes the backup script for a table. Object details are read a schema
 * at a time through Cache and ReadOnce and then looked up by name, while relations, backup columns
 * and the user and routine probes are asked afresh through Open. ReverseEntity creates the
 * attributes before the constraints, which look them up by column name. ReverseRelation links
 * entities that are already in the model, so the tables have to be reversed first. Rows are read
 * by column position, so a changed SELECT list must be matched in the methods that use it.
 */
#include "db/dhirdb.h"

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/rebuildscript.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Every question reads one schema per kind; column 0 is the object's name.
const QString kTablesSql = u"SELECT TABLE_NAME, TABLE_COMMENT, RDAREA_NAME, FREE_AREA, FREE_PAGE, "
                           u"SEGMENT_REUSE, REUSE_SEGMENT_SIZE, "
                           u"REUSE_SEGMENT_SIZE_TYPE, ENQ_RESOURCE_SIZE, FIX_TABLE FROM MASTER.SQL_TABLES "
                           u"WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = ? WITHOUT LOCK"_s;

// Shared by the schema-wide column question and the one for backups, so HiRDBLength and
// HiRDBTypeText receive lengths in the same form. For BINARY the length stands in LOB_LENGTH
// instead of DATA_LENGTH.
const QString kLengthExpr = u"CASE WHEN RTRIM(DATA_TYPE) = 'BINARY' THEN LTRIM(RTRIM(LOB_LENGTH)) "
                            u"ELSE LTRIM(DATA_LENGTH) END LENGTH"_s;

// Serves ReverseView as well as ReverseEntity. Attributes are created in row order, so the order
// by COLUMN_ID decides the column order in the model.
const QString kColumnsSql = u"SELECT TABLE_NAME, COLUMN_NAME, RTRIM(DATA_TYPE) DATA_TYPE, "_s + kLengthExpr +
                            u", IS_NULLABLE, DEFAULT_VALUE, COLUMN_COMMENT FROM MASTER.SQL_COLUMNS "
                            u"WHERE TABLE_SCHEMA = ? ORDER BY TABLE_NAME, COLUMN_ID WITHOUT LOCK"_s;

// The constant 'C' fills position 2, where ReverseConstraints expects the constraint type.
const QString kChecksSql = u"SELECT TABLE_NAME, CONSTRAINT_NAME, 'C', CHK_SOURCE FROM MASTER.SQL_CHECKS "
                           u"WHERE TABLE_SCHEMA = ? WITHOUT LOCK"_s;

const QString kCheckColumnsSql =
    u"SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME FROM MASTER.SQL_CHECK_COLUMNS "
    u"WHERE TABLE_SCHEMA = ? WITHOUT LOCK"_s;

// The RD area and free space ride along, so an index's storage needs no question of its own.
const QString kIndexesSql =
    u"SELECT TABLE_NAME, TABLE_SCHEMA, INDEX_NAME, UNIQUE_TYPE, PRIMARY_KEY, RDAREA_NAME, FREE_AREA "
    u"FROM MASTER.SQL_INDEXES WHERE TABLE_SCHEMA = ? WITHOUT LOCK"_s;

// The rows are appended as they arrive, so INDEX_ORDER is what puts the key columns in their
// proper sequence.
const QString kIndexColumnsSql =
    u"SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME FROM MASTER.SQL_INDEX_COLINF "
    u"WHERE TABLE_SCHEMA = ? ORDER BY TABLE_NAME, INDEX_NAME, INDEX_ORDER WITHOUT LOCK"_s;

// The join leaves out triggers that belong to a constraint. SOURCE_NO must stay in the ordering,
// because ReverseTriggers joins the text pieces in the order they come.
const QString kTriggersSql =
    u"SELECT A.TABLE_NAME, A.TRIGGER_SCHEMA, A.TRIGGER_NAME, A.DEF_SOURCE FROM MASTER.SQL_TRIGGER_DEF_SOURCE "
    u"A "
    u"INNER JOIN MASTER.SQL_TRIGGERS B ON A.TRIGGER_SCHEMA = B.TRIGGER_SCHEMA AND A.TRIGGER_NAME = "
    u"B.TRIGGER_NAME "
    u"AND B.CONSTRAINT_NAME IS NULL WHERE A.TABLE_SCHEMA = ? "
    u"ORDER BY A.TABLE_NAME, A.TRIGGER_SCHEMA, A.TRIGGER_NAME, A.SOURCE_NO WITHOUT LOCK"_s;

// A definition may span several rows, which ReverseView joins as they arrive; SOURCE_ORDER keeps
// the text in sequence.
const QString kViewsSql =
    u"SELECT V.VIEW_NAME, T.TABLE_COMMENT, V.VIEW_DEFINITION FROM MASTER.SQL_VIEWS V "
    u"LEFT OUTER JOIN MASTER.SQL_TABLES T ON T.TABLE_SCHEMA = V.VIEW_SCHEMA AND T.TABLE_NAME = V.VIEW_NAME "
    u"WHERE V.VIEW_SCHEMA = ? AND T.TABLE_TYPE IN ('VIEW', 'READ ONLY VIEW') "
    u"ORDER BY V.VIEW_NAME, V.SOURCE_ORDER WITHOUT LOCK"_s;

const QString kRoutinesSql = u"SELECT ROUTINE_NAME, ROUTINE_TYPE, DEF_SOURCE FROM MASTER.SQL_ROUTINES "
                             u"WHERE ROUTINE_SCHEMA = ? WITHOUT LOCK"_s;

const QString kParamsSql =
    u"SELECT A.ROUTINE_NAME, B.ROUTINE_TYPE, A.DATA_TYPE, A.DATA_LENGTH FROM MASTER.SQL_ROUTINE_PARAMS A "
    u"INNER JOIN MASTER.SQL_ROUTINES B ON A.ROUTINE_SCHEMA = B.ROUTINE_SCHEMA AND A.ROUTINE_NAME = "
    u"B.ROUTINE_NAME "
    u"WHERE A.ROUTINE_SCHEMA = ? WITHOUT LOCK"_s;

// Covers the whole dictionary, without a schema filter. Position 7 is the name of the parent's
// primary key index, or null when the parent has none.
const QString kRelationsSql =
    u"SELECT A.TABLE_SCHEMA, A.TABLE_NAME, A.CONSTRAINT_NAME, A.DELETE_RULE, A.UPDATE_RULE, A.R_OWNER, "
    u"A.R_TABLE_NAME, B.INDEX_NAME FROM MASTER.SQL_REFERENTIAL_CONSTRAINTS A "
    u"LEFT OUTER JOIN MASTER.SQL_INDEXES B ON A.R_OWNER = B.TABLE_SCHEMA AND A.R_TABLE_NAME = B.TABLE_NAME "
    u"AND B.PRIMARY_KEY = 'Y' WITHOUT LOCK"_s;

const QString kKeyColumnsSql =
    u"SELECT TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME FROM MASTER.SQL_KEYCOLUMN_USAGE "
    u"ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, COLUMN_ORDER WITHOUT LOCK"_s;

const QString kBackupColumnsSql = u"SELECT COLUMN_NAME, RTRIM(DATA_TYPE) DATA_TYPE, "_s + kLengthExpr +
                                  u" FROM MASTER.SQL_COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
                                  u"ORDER BY COLUMN_ID WITHOUT LOCK"_s;

// Types whose length the dictionary gives as "n" or "p,s".
const QStringList &SizedTypes()
{
    // The names are in upper case and the look-up is exact, so callers fold a type name before
    // asking.
    static const QStringList types = {u"CHAR"_s,  u"VARCHAR"_s,  u"NCHAR"_s,   u"NVARCHAR"_s,
                                      u"MCHAR"_s, u"MVARCHAR"_s, u"DECIMAL"_s, u"BINARY"_s};
    return types;
}

// Fraction digits of a TIMESTAMP by its stored length in bytes.
int TimestampDigits(const QString &length)
{
    // Any other length, an empty one included, gives 0, which HiRDBTypeText writes as a TIMESTAMP
    // without digits.
    const QString l = length.trimmed();
    if (l == u"8")
        return 2;
    if (l == u"9")
        return 4;
    if (l == u"10")
        return 6;
    return 0;
}

int IntOrZero(const QString &s)
{
    // Empty or non-numeric text counts as 0 instead of failing the whole reverse run.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QStringList SplitLines(const QString &text)
{
    // The pair has to come first in the pattern; otherwise each carriage return with line feed
    // would count as two breaks and leave an empty line between.
    static const QRegularExpression breaks(u"\r\n|\n|\r"_s);
    return text.split(breaks);
}

} // namespace

// For types that are neither sized nor TIMESTAMP both outputs keep the values they came in with,
// so the caller must set them beforehand.
void HiRDBLength(const QString &type, const QString &length, int &dataLength, int &dataScale)
{
    const QString t = type.toUpper();
    if (SizedTypes().contains(t)) {
        if (!length.contains(u',')) {
            dataLength = IntOrZero(length);
            dataScale = 0;
        } else {
            // A DECIMAL length of "(10,2)" loses its brackets here and gives length 10 and scale
            // 2.
            QString l = length;
            l.remove(u'(').remove(u')');
            l = l.trimmed();
            dataLength = IntOrZero(l.section(u',', 0, 0));
            dataScale = IntOrZero(l.section(u',', 1, 1));
        }
    } else if (t == u"TIMESTAMP") {
        dataLength = TimestampDigits(length);
        dataScale = 0;
    }
}

// Brackets in the stored length are removed before new ones are written, so "10,2" and "(10,2)"
// both give DECIMAL(10,2). A TIMESTAMP stored in 9 bytes becomes TIMESTAMP(4), and a type such as
// INTEGER comes back unchanged.
QString HiRDBTypeText(const QString &type, const QString &length)
{
    const QString t = type.toUpper();
    if (SizedTypes().contains(t)) {
        QString l = length;
        l.remove(u'(').remove(u')');
        return type + u'(' + l.trimmed() + u')';
    }
    if (t == u"TIMESTAMP") {
        const int digits = TimestampDigits(length);
        return digits == 0 ? type : type + u'(' + QString::number(digits) + u')';
    }
    return type;
}

// The argument types form part of the statement, and an empty list still writes the pair of
// brackets. A function in PUBLIC is named without its schema and needs the PUBLIC keyword instead.
QString HiRDBFunctionDrop(const TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                          const QString &args)
{
    if (ASchema.toUpper() == u"PUBLIC")
        return u"DROP PUBLIC FUNCTION "_s + AModel.DQuote(AName) + u" ("_s + args + u") WITH PROGRAM"_s;
    return u"DROP FUNCTION "_s + AModel.DQuote(ASchema) + u'.' + AModel.DQuote(AName) + u" ("_s + args +
           u") WITH PROGRAM"_s;
}

TdmHiRDB::TdmHiRDB()
    : TkrOdbcLogonModule(TkrCatalogueSlot::HiRDB, u"HiRDB"_s)
{
}

TdmHiRDB::~TdmHiRDB() = default;

// References obtained from Cache must not be used after this; the next reverse call reads the
// dictionary again.
void TdmHiRDB::ClearCache()
{
    m_cache.clear();
}

QString TdmHiRDB::ConnectedText(const TkrDbConnectParams &) const
{
    return u"%1 に接続"_s.arg(DataBaseName);
}

// The requested version is ignored and the server is not asked: the answer is 8 in every case.
int TdmHiRDB::GetDBVersion(int)
{
    return 8;
}

void TdmHiRDB::GetUsers(QStringList &S)
{
    S.clear();
    try {
        auto q = Open(u"SELECT USER_ID FROM MASTER.SQL_USERS WITHOUT LOCK"_s);
        while (q->next())
            S << q->value(0).toString().trimmed();
    } catch (const EkrError &) {
        // A user who may not read the dictionary still gets their own name to choose. Names read
        // before the error stay in front of it.
        S << UserName;
    }
}

void TdmHiRDB::GetDBAUsers()
{
    // Starting from false means that a missing user row, like a failed question, leaves the user
    // without DBA standing.
    DBAUser = false;
    try {
        TkrDbParams p;
        p.add(UserName);
        auto q = Open(u"SELECT DBA_PRIVILEGE FROM MASTER.SQL_USERS WHERE USER_ID = ? WITHOUT LOCK"_s, p);
        if (q->next())
            DBAUser = q->value(0).toString() == u"Y";
    } catch (const EkrError &) {
        DBAUser = false;
    }
}

void TdmHiRDB::GetRoutinsTbl()
{
    Routins = false;
    try {
        auto q = Open(u"SELECT ROUTINE_SCHEMA FROM MASTER.SQL_ROUTINES WITHOUT LOCK"_s);
        // One row is enough to tell whether the dictionary holds routines, so the rest of the
        // result is not read. An empty result or an error leaves Routins false.
        if (q->next())
            Routins = !q->value(0).toString().isEmpty();
    } catch (const EkrError &) {
        Routins = false;
    }
}

QList<TkrDbObjectRef> TdmHiRDB::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    AppendObjects(
        out,
        u"SELECT TABLE_NAME FROM MASTER.SQL_TABLES WHERE TABLE_SCHEMA = ? AND TABLE_TYPE = 'BASE TABLE' "
        u"ORDER BY TABLE_NAME WITHOUT LOCK"_s,
        ASchema, TkrDbObjectRef::Table, false);
    AppendObjects(out,
                  u"SELECT TABLE_NAME FROM MASTER.SQL_TABLES WHERE TABLE_SCHEMA = ? "
                  u"AND TABLE_TYPE IN ('VIEW', 'READ ONLY VIEW') ORDER BY TABLE_NAME WITHOUT LOCK"_s,
                  ASchema, TkrDbObjectRef::View, false);
    AppendObjects(out,
                  u"SELECT ROUTINE_NAME, ROUTINE_TYPE FROM MASTER.SQL_ROUTINES WHERE ROUTINE_SCHEMA = ? "
                  u"AND ROUTINE_TYPE IN ('P', 'F') ORDER BY ROUTINE_NAME WITHOUT LOCK"_s,
                  ASchema, TkrDbObjectRef::Function, false, [](const TkrCatalogueRow &row) {
                      // The question lets through only P and F, so whatever is not P is a
                      // function. The code is trimmed because it may come padded.
                      return RowText(row, 1).trimmed() == u"P" ? TkrDbObjectRef::Procedure
                                                               : TkrDbObjectRef::Function;
                  });
    return out;
}

TkrEntityInstance *TdmHiRDB::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                           const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    // The first table of a schema triggers the read for the whole schema, and later ones are plain
    // look-ups. An unknown name throws before anything has been added to the model.
    const QList<Row> tableRows = ReadOnce(c.tables, kTablesSql, ASchema).value(AName);
    if (tableRows.isEmpty())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    const Row &t = tableRows.first();
    auto *E = NewReversedEntity(*AModel, ASchema, AName, RowText(t, 1), ADBMapID);
    // The reads below can throw while E is half filled, so the guard stands from here until it is
    // handed to KeepReversedEntity.
    TkrPartialObjectGuard guard(E);
    TkrStorage &st = E->Storage();
    st.SetStorageType(stDefault);
    st.SetHiRRDArea(RowText(t, 2));
    st.SetHiRPct(RowText(t, 3));
    st.SetHiRPctUse(RowText(t, 4));
    st.SetHiRReUse(RowText(t, 5));
    // Number and unit are stored as one text: 10 with a unit of K becomes "10K". The number is
    // trimmed so that no blank gets between them.
    st.SetHiRSegMax(RowText(t, 6).trimmed() + RowText(t, 7));
    // Only P gives "1"; any other value, null included, gives "0".
    st.SetHiRLock(RowText(t, 8) == u"P" ? u"1"_s : u"0"_s);
    st.SetHiRFix(RowText(t, 9));

    for (const Row &row : ReadOnce(c.columns, kColumnsSql, ASchema).value(AName)) {
        TkrAttribute *a = NewReversedAttribute(*AModel, E, RowText(row, 1), RowText(row, 6));
        const QString type = RowText(row, 2);
        a->SetDataType(type);
        // Read after SetDataType and passed in as starting values, because HiRDBLength leaves them
        // alone for types without a stored length.
        int length = a->DataLength();
        int scale = a->DataScale();
        HiRDBLength(type, RowText(row, 3), length, scale);
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetNotNull(RowText(row, 4).trimmed() == u"NO");
        a->SetDefaultValue(RowText(row, 5));
        // Key membership is not known from the column rows; ReverseConstraints settles it when it
        // meets the primary key index.
        a->SetIsPrimaryKey(false);
    }
    Hook(u"entity-columns"_s);
    // Has to follow the column loop, since checks and indexes find their attributes by column
    // name.
    ReverseConstraints(AModel, E);
    if (DbProgramState().flgTrgReverse)
        ReverseTriggers(AModel, E, ADBMapID);
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

void TdmHiRDB::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity)
{
    const QString schema = AEntity->Schema();
    const QString table = AEntity->PhysicalName();
    SchemaCache &c = Cache(schema);

    // Attributes by column name: exact for index columns, folded for checks.
    QHash<QString, TkrAttribute *> exact;
    QHash<QString, TkrAttribute *> folded;
    // If two attributes share a name, or differ only in case for the folded map, the first one is
    // found.
    for (TkrAttribute *a : AEntity->Attributes()) {
        if (!exact.contains(a->ColumnName()))
            exact.insert(a->ColumnName(), a);
        if (!folded.contains(a->ColumnName().toUpper()))
            folded.insert(a->ColumnName().toUpper(), a);
    }

    const QList<Row> checks = ReadOnce(c.checks, kChecksSql, schema).value(table);
    // The question for check columns is put only when the table has a check at all.
    if (!checks.isEmpty()) {
        QHash<QString, QStringList> checkCols;
        for (const Row &row : ReadOnce(c.checkColumns, kCheckColumnsSql, schema).value(table))
            checkCols[RowText(row, 1)] << RowText(row, 2);
        for (const Row &row : checks) {
            if (RowText(row, 2) != u"C")
                continue;
            const QString name = RowText(row, 1);
            const QString text = RowText(row, 3).trimmed();
            const QStringList cols = checkCols.value(name);
            // A check over two or more columns, such as A < B, can't belong to one attribute and
            // becomes a rule of the table. So does a single-column check whose text holds a rule
            // placeholder. The remaining single-column checks go to their attribute, and a check
            // without listed columns adds nothing.
            if (cols.size() > 1 || (cols.size() == 1 && HoldsRulePlaceholder(text))) {
                AEntity->Rules().Add(name, text, false);
            } else if (cols.size() == 1) {
                TkrAttribute *a = folded.value(cols.first().toUpper());
                if (a == nullptr)
                    continue;
                // A further check on the same column is appended with AND, and the rule name
                // becomes that of the check handled last.
                a->SetRuleValue(a->RuleValue().isEmpty() ? text : a->RuleValue() + u" AND "_s + text);
                a->SetRuleName(name);
            }
        }
    }

    QHash<QString, QStringList> indexCols;
    for (const Row &row : ReadOnce(c.indexColumns, kIndexColumnsSql, schema).value(table))
        indexCols[RowText(row, 1)] << RowText(row, 2);
    for (const Row &row : ReadOnce(c.indexes, kIndexesSql, schema).value(table)) {
        const QString name = RowText(row, 2);
        const bool primary = RowText(row, 4) == u"Y";
        TkrIndex *x = nullptr;
        if (primary) {
            // The entity already owns its primary key object, so that one is filled; creating
            // another index would give the table two keys.
            x = AEntity->PrimaryKey();
        } else {
            // Names in parentheses are the server's own indexes.
            if (name.startsWith(u'('))
                continue;
            x = new TkrIndex(AEntity, AModel->MaxID());
            x->SetIndexType(RowText(row, 3) == u"U" ? itUniqueK : itNonUnique);
        }
        x->SetName(name);
        x->SetPhysicalName(name);
        // IsDescending runs parallel to Columns. It is emptied first and then gets one "0" per
        // column added; a name without an attribute adds to neither, so the positions stay in
        // step.
        x->IsDescending().clear();
        for (const QString &col : indexCols.value(name)) {
            if (TkrAttribute *a = exact.value(col)) {
                x->Columns().Add(a);
                x->IsDescending() << u"0"_s;
            }
        }
        // The refresh has to wait until the key's columns are in place. Storage is set here for
        // the other indexes only.
        if (primary) {
            AEntity->RefreshPrimaryKey();
        } else {
            x->Storage().SetStorageType(stDefault);
            x->Storage().SetHiRRDArea(RowText(row, 5));
            x->Storage().SetHiRPct(RowText(row, 6));
        }
    }
}

// Index rows are cached under their table's name, so the owning entity is needed to find them; an
// index without an owner is left alone. After ReverseConstraints on the same schema no further
// question is asked. When no row carries IdxName the storage stays as it was.
void TdmHiRDB::ReverseIndexStorage(TkrModelInstance *, TkrIndex *AIndex, const QString &IdxSchema,
                                   const QString &IdxName)
{
    const TkrEntityInstance *owner = AIndex->Entity();
    if (owner == nullptr)
        return;
    for (const Row &row :
         ReadOnce(Cache(IdxSchema).indexes, kIndexesSql, IdxSchema).value(owner->PhysicalName())) {
        if (RowText(row, 2) != IdxName)
            continue;
        AIndex->Storage().SetStorageType(stDefault);
        AIndex->Storage().SetHiRRDArea(RowText(row, 5));
        AIndex->Storage().SetHiRPct(RowText(row, 6));
        return;
    }
}

void TdmHiRDB::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    // A long trigger text comes in several rows: one trigger, its pieces joined in order.
    QList<std::pair<QString, QString>> order; // schema, name
    QHash<QString, QString> texts;
    for (const Row &row : ReadOnce(Cache(AEntity->Schema()).triggers, kTriggersSql, AEntity->Schema())
                              .value(AEntity->PhysicalName())) {
        // Triggers are told apart by schema and name together. Since a hash has no order, the list
        // beside it records each one when it first appears: three rows of one trigger and one of
        // another give two entries in order.
        const QString key = RowText(row, 1) + QChar(0) + RowText(row, 2);
        if (!texts.contains(key))
            order << std::pair{RowText(row, 1), RowText(row, 2)};
        texts[key] += RowText(row, 3);
    }
    for (const auto &[schema, name] : std::as_const(order)) {
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->Setschema(schema);
        t->SetName(name);
        t->SetDBMappingID(ADBMapID);
        // Lines are split only after the pieces are joined, because a piece may end in the middle
        // of a line.
        t->SetDDL(SplitLines(texts.value(schema + QChar(0) + name)));
    }
}

TkrViewInstance *TdmHiRDB::ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                       qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    const QList<Row> rows = ReadOnce(c.views, kViewsSql, ASchema).value(AName);
    if (rows.isEmpty())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    auto *V = NewReversedView(*AModel, ASchema, AName, RowText(rows.first(), 1), ADBMapID);
    TkrPartialObjectGuard guard(V);
    QString text;
    // The pieces are put together first, since ViewSelectPart needs the complete statement to find
    // its SELECT.
    for (const Row &row : rows)
        text += RowText(row, 2);
    V->SetDDL(ViewSelectPart(text));
    // The dictionary lists view columns alongside table columns, so the rows cached for tables
    // answer this too.
    for (const Row &row : ReadOnce(c.columns, kColumnsSql, ASchema).value(AName))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 6));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

void TdmHiRDB::ReverseRelation(TkrModelInstance *AModel)
{
    // Relations of every schema are collected here, and the block closes the first query before
    // the next one is opened.
    QList<Row> rels;
    {
        auto q = Open(kRelationsSql);
        while (q->next())
            rels << ReadCatalogueRow(*q);
    }
    QList<TkrForeignKeyRow> rows;
    // Without relations the key column question is spared, and ApplyForeignKeyRows still runs with
    // an empty list.
    if (!rels.isEmpty()) {
        QHash<QString, QStringList> keyCols; // schema, table, constraint -> columns in order
        {
            auto q = Open(kKeyColumnsSql);
            while (q->next()) {
                const Row r = ReadCatalogueRow(*q);
                keyCols[TableKey(RowText(r, 0), RowText(r, 1)) + QChar(0) + RowText(r, 2)] << RowText(r, 3);
            }
        }
        QHash<QString, TkrEntityInstance *> tables;
        for (TkrEntityInstance *e : AModel->Entities()) {
            const QString key = TableKey(e->Schema(), e->PhysicalName());
            if (!tables.contains(key))
                tables.insert(key, e);
        }
        // The model side knows two outcomes here: CASCADE is kept, and every other rule, an empty
        // one included, becomes restrict.
        auto action = [](const QString &rule) {
            return rule.trimmed() == u"CASCADE" ? raCascade : raRestrict;
        };
        for (const Row &row : std::as_const(rels)) {
            TkrForeignKeyRow fk;
            fk.childSchema = RowText(row, 0);
            fk.childTable = RowText(row, 1);
            fk.name = RowText(row, 2);
            fk.remove = action(RowText(row, 3));
            fk.hasDelete = true;
            fk.update = action(RowText(row, 4));
            fk.hasUpdate = true;
            fk.parentSchema = RowText(row, 5);
            fk.parentTable = RowText(row, 6);
            // The dictionary's column names are matched ignoring case.
            const QStringList cols =
                keyCols.value(TableKey(fk.childSchema, fk.childTable) + QChar(0) + fk.name);
            if (TkrEntityInstance *C = tables.value(TableKey(fk.childSchema, fk.childTable))) {
                // Translates the dictionary's spelling into the model's: CUST_ID becomes Cust_Id
                // if the attribute is written that way. A column the model lacks keeps its
                // dictionary name.
                QHash<QString, QString> names;
                for (const TkrAttribute *a : C->Attributes())
                    names.insert(a->ColumnName().toUpper(), a->ColumnName());
                for (const QString &col : cols)
                    fk.childColumns << names.value(col.toUpper(), col);
            }
            // The referenced columns are those of the parent's key index; a
            // parent without that index falls back to its primary key.
            if (TkrEntityInstance *P = tables.value(TableKey(fk.parentSchema, fk.parentTable))) {
                // Empty when the outer join found no primary key index for the parent. The test in
                // the loop then stops an index without a physical name from matching by accident.
                const QString keyName = RowText(row, 7);
                TkrIndex *key = nullptr;
                for (TkrIndex *x : P->Indexes())
                    if (!keyName.isEmpty() && x->PhysicalName().compare(keyName, Qt::CaseInsensitive) == 0) {
                        key = x;
                        break;
                    }
                if (key == nullptr)
                    key = P->PrimaryKey();
                if (key != nullptr)
                    for (const TkrAttribute *a : key->Columns())
                        fk.parentColumns << a->ColumnName();
            }
            // Rows whose child or parent table is not in the model are passed on as well, with the
            // column list of the missing side left empty.
            rows << fk;
        }
    }
    ApplyForeignKeyRows(*AModel, rows);
}

TkrSource *TdmHiRDB::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                   int AType, qint64 ADBMapID, qint64)
{
    if (AType != kObjTypeProcedure && AType != kObjTypeFunction)
        throw EkrDBError(SourceNotFoundText(AName));
    const bool procedure = AType == kObjTypeProcedure;
    const QString kind = procedure ? u"P"_s : u"F"_s;
    SchemaCache &c = Cache(ASchema);
    const Row *found = nullptr;
    // Held by reference because found points into this list until the text is taken from it near
    // the end. A procedure and a function may share a name, so the kind decides which row is
    // meant.
    const QList<Row> &routines = ReadOnce(c.routines, kRoutinesSql, ASchema)[AName];
    for (const Row &row : routines)
        if (RowText(row, 1).trimmed() == kind) {
            found = &row;
            break;
        }
    if (found == nullptr)
        throw EkrDBError(SourceNotFoundText(AName));
    // Stays empty for procedures; only a function needs its argument types spelled out to be
    // dropped.
    QString drop;
    if (!procedure) {
        QStringList args;
        for (const Row &row : ReadOnce(c.params, kParamsSql, ASchema).value(AName)) {
            if (RowText(row, 1).trimmed() != kind)
                continue;
            QString arg = RowText(row, 2).trimmed();
            if (SizedTypes().contains(arg.toUpper())) {
                const QString length = RowText(row, 3).trimmed();
                // A length with a comma already carries its brackets, so "(10,2)" is appended as
                // it is, while "10" becomes "(10)". Types outside the sized list stay bare.
                arg += length.contains(u',') ? length : u'(' + length + u')';
            }
            args << arg;
        }
        drop = HiRDBFunctionDrop(*AModel, ASchema, AName, args.join(u", "_s));
    }
    // Created only after the look-ups that can throw, so a failure leaves no half-filled source
    // behind and no guard is needed.
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetSType(procedure ? stProc : stFunc);
    S->SetDDL(SplitLines(RowText(*found, 2)));
    S->SetHiRFuncDrop(drop);
    return S;
}

// No tablespace is read for this database, so callers must be ready for a null result.
TkrTableSpace *TdmHiRDB::ReverseTBS(TkrModelInstance *, const QString &)
{
    return nullptr;
}

void TdmHiRDB::CreateBackupScript(TkrModelInstance *AModel, QStringList &ASQL, const QString &AOwner,
                                  const QString &AName, QString &BKName)
{
    // BKName works both ways: a name given by the caller is used, and an empty one is replaced by
    // a name made from the table's and the current time, which the caller gets back.
    if (BKName.isEmpty())
        BKName = RebuildBackupName(AName, QDateTime::currentDateTime());
    QList<TkrBackupColumn> columns;
    TkrDbParams p;
    // The parameters are bound by position, so the owner must come before the table name, as in
    // the question.
    p.add(AOwner);
    p.add(AName);
    // Asked directly and not taken from the cache, so the script is based on the columns the table
    // has now, even if it was altered since it was reversed.
    auto q = Open(kBackupColumnsSql, p);
    while (q->next())
        columns << TkrBackupColumn{q->value(0).toString(),
                                   HiRDBTypeText(q->value(1).toString(), q->value(2).toString())};
    AppendBackupScript(*AModel, ASQL, AOwner, AName, BKName, columns);
}

QString TdmHiRDB::AliveProbeSQL() const
{
    // A count returns exactly one row even from an empty table, so a working connection always has
    // something to answer.
    return u"SELECT COUNT(*) FROM MASTER.SQL_USERS WITHOUT LOCK"_s;
}

TdmHiRDB &dmHiRDB()
{
    // The slot must be the one the constructor passes to its base class.
    return ProgramModule<TdmHiRDB>(TkrCatalogueSlot::HiRDB);
}
