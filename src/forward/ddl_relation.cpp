// A relationship's foreign key as ALTER TABLE statements on the child table.

#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

enum class ActionPart { Update, Delete };

// The referential action clause of one target type; empty where the target
// has no such clause (the target's default then applies).
QString ActionClause(TkrDatabaseType db, ActionPart part, TkrRIAction action)
{
    const QString on = part == ActionPart::Update ? u" ON UPDATE "_s : u" ON DELETE "_s;
    switch (db) {
    case dtOracle:
        // Oracle has no ON UPDATE, and RESTRICT is its default.
        if (part == ActionPart::Update)
            return {};
        if (action == raCascade)
            return on + u"CASCADE"_s;
        if (action == raSetNull)
            return on + u"SET NULL"_s;
        return {};
    case dtPostgreSQL:
    case dtMySQL:
    case dtDB2:
        // DB2 updates a parent key only with NO ACTION or RESTRICT.
        if (db == dtDB2 && part == ActionPart::Update && (action == raCascade || action == raSetNull))
            return {};
        switch (action) {
        case raNone:
            return on + u"NO ACTION"_s;
        case raCascade:
            return on + u"CASCADE"_s;
        case raRestrict:
            return on + u"RESTRICT"_s;
        case raSetNull:
            return on + u"SET NULL"_s;
        }
        return {};
    case dtSQLServer:
    case dtSQLAzure:
        switch (action) {
        case raNone:
            return on + u"NO ACTION"_s;
        case raCascade:
            return on + u"CASCADE"_s;
        case raRestrict: // no RESTRICT keyword; NO ACTION is the default
            return {};
        case raSetNull:
            return on + u"SET NULL"_s;
        }
        return {};
    case dtHiRDB:
    case dtSymfoware:
        return {};
    }
    return {};
}

QString TableName(const TkrModelInstance &m, const TkrEntityInstance *e)
{
    return m.GetSchema(e->Schema()) + m.DQuote(e->PhysicalName());
}

} // namespace

void TkrRelationInstance::GetSQLCreate(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    const TkrModelInstance &m = *FModel;
    const TkrDatabaseType db = m.DBOption.DBType;
    if ((FRelationType != rtIdentifying && FRelationType != rtNonIdentifying) || !m.DBOption.ShowFK)
        return;
    // HiRDB writes its foreign keys inside CREATE TABLE, and Symfoware has
    // none: a lone ALTER TABLE line would be an invalid statement.
    if (db == dtHiRDB || db == dtSymfoware || FIndex == nullptr)
        return;

    // Column pairs: a key column whose child column is missing or
    // logical-only is left out together with it, so both lists match.
    QStringList child;
    QStringList parent;
    for (const TkrAttribute *a : FIndex->Columns()) {
        if (a->ColumnType() == stLogical)
            continue;
        const TkrAttribute *c = GetChildAttr(a);
        if (c == nullptr || c->ColumnType() == stLogical)
            continue;
        child << m.DQuote(c->ColumnName());
        parent << m.DQuote(a->ColumnName());
    }
    if (child.isEmpty())
        return;

    const QString C = child.join(u", "_s);
    const QString K = parent.join(u", "_s);
    const QString T = TableName(m, FParentEntity);
    const QString A = ActionClause(db, ActionPart::Update, FParentUpdateAction) +
                      ActionClause(db, ActionPart::Delete, FParentDeleteAction);
    const QString D = !FDeferrable || (db != dtOracle && db != dtPostgreSQL) ? QString()
                      : FInitiallyImmediate                                 ? u" DEFERRABLE INITIALLY IMMEDIATE"_s
                                                                            : u" DEFERRABLE INITIALLY DEFERRED"_s;
    const bool named = !TrimBlank(FPhysicalName).isEmpty();
    const QString N = m.DQuote(FPhysicalName);
    const QString body = u"FOREIGN KEY("_s + C + u") REFERENCES "_s + T + u" ("_s + K + u")"_s + A + D;

    S << u"ALTER TABLE "_s + TableName(m, FChildEntity);
    if (db == dtOracle)
        S << (named ? u"    ADD(CONSTRAINT "_s + N + u' ' : u"    ADD("_s) + body + u')';
    else
        S << (named ? u"    ADD CONSTRAINT "_s + N + u' ' : u"    ADD "_s) + body;
    S << GetTerminator(db);
}

void TkrRelationInstance::GetSQLDrop(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    // A constraint without a name cannot be dropped by name.
    if (TrimBlank(FPhysicalName).isEmpty())
        return;
    const TkrModelInstance &m = *FModel;
    const TkrDatabaseType db = m.DBOption.DBType;
    S << u"ALTER TABLE "_s + TableName(m, FChildEntity);
    if (db == dtMySQL)
        S << u"    DROP FOREIGN KEY  "_s + m.DQuote(FPhysicalName);
    else
        S << u"    DROP CONSTRAINT "_s + m.DQuote(FPhysicalName);
    S << GetTerminator(db);
}
