/*
 * Builds the paired statements that turn foreign keys and triggers off in a target database and on
 * again. BuildMigSwitchPlan picks them by database type for the ticked entities and sorts them
 * into four lists, where a shared key ties an enabling step to its disabling one. The enabling
 * lists are then flattened into the restore script. For MySQL, ReadMySQLTriggers has to run first,
 * since the plan takes the triggers' CREATE texts from its result. The switching statements are
 * only composed here, not run.
 */
#include "migrate/migswitch.h"

#include <QSet>

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/standin.h"
#include "model/trigger.h"
#include "platform/abort.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

namespace {

const QString kFKOff = u"外部キー無効化失敗"_s;
const QString kFKOn = u"外部キー有効化失敗"_s;
const QString kTrgOff = u"トリガー無効化失敗"_s;
const QString kTrgOn = u"トリガー有効化失敗"_s;

// Follows each statement in RestoreScript. A PL/SQL body contains semicolons itself, so Oracle
// needs "/" to end a block; "go" ends a T-SQL batch.
QString Terminator(TkrDatabaseType to)
{
    switch (to) {
    case dtOracle:
        return u"/"_s;
    case dtSQLServer:
    case dtSQLAzure:
        return u"go"_s;
    default:
        return u";"_s;
    }
}

} // namespace

QString MigDefaultSchema(TkrDatabaseType to, const QString &userTo, const QString &dbTo)
{
    switch (to) {
    case dtSQLServer:
    case dtSQLAzure:
        return u"dbo"_s;
    case dtPostgreSQL:
        return u"public"_s;
    case dtMySQL:
        return dbTo;
    // Oracle and DB2 land here: the user name serves as the schema, in the case it was given.
    default:
        return userTo;
    }
}

QString MigTableSchema(const TkrEntityInstance &e, TkrDatabaseType to, const QString &userTo, const QString &dbTo,
                       const QString &standInFor)
{
    if (e.Schema().isEmpty())
        return MigDefaultSchema(to, userTo, dbTo);
    // A schema is a database in MySQL, so only there may the entity's own schema give way to dbTo.
    return to == dtMySQL ? StandInSchema(e.Schema(), standInFor, dbTo) : e.Schema();
}

TkrMigSwitchPlan BuildMigSwitchPlan(const TkrModelInstance &model, TkrDatabaseType to,
                                    const QList<const TkrEntityInstance *> &ticked, const QString &userTo,
                                    const QString &dbTo, const QList<TkrMigCatalogueTrigger> &catalogueTriggers,
                                    const QString &standInFor)
{
    TkrMigSwitchPlan plan;
    // Used for membership only. The loops below walk the ticked list itself, so steps keep the
    // caller's order, and the contains() test there also skips null and logical entities.
    QSet<const TkrEntityInstance *> isTicked;
    for (const TkrEntityInstance *e : ticked)
        if (e && e->ShowType() != stLogical)
            isTicked.insert(e);
    auto q = [&](const QString &s) { return model.DQuote(s, to); };
    auto schemaOf = [&](const TkrEntityInstance *e) { return MigTableSchema(*e, to, userTo, dbTo, standInFor); };
    // The declared return type makes a QString at once; with Qt's string builder enabled, a
    // deduced one could refer to temporaries that are gone.
    auto table = [&](const TkrEntityInstance *e) -> QString { return q(schemaOf(e)) + u'.' + q(e->PhysicalName()); };

    // Foreign keys.
    if (to == dtMySQL) {
        // This setting belongs to the connection, so it takes effect only for rows written on the
        // session that runs it. One step covers all tables, hence no schema or name.
        plan.DisableFK << TkrMigSwitchStep{u"SET FOREIGN_KEY_CHECKS = 0"_s, kFKOff, {}, {}, u"fkchecks"_s};
        plan.EnableFK << TkrMigSwitchStep{u"SET FOREIGN_KEY_CHECKS = 1"_s, kFKOn, {}, {}, u"fkchecks"_s};
    } else if (to == dtPostgreSQL) {
        for (const TkrEntityInstance *e : ticked) {
            if (!isTicked.contains(e))
                continue;
            const QString key = u"table:"_s + table(e);
            plan.DisableFK << TkrMigSwitchStep{u"ALTER TABLE "_s + table(e) + u" DISABLE TRIGGER ALL"_s, kFKOff,
                                               schemaOf(e), e->PhysicalName(), key};
            plan.EnableFK << TkrMigSwitchStep{u"ALTER TABLE "_s + table(e) + u" ENABLE TRIGGER ALL"_s, kFKOn,
                                              schemaOf(e), e->PhysicalName(), key};
        }
    } else {
        // Walks the model's relations, not the ticked tables, because a key may lie on an unticked
        // child that points at a ticked parent.
        for (const TkrRelationInstance *r : model.Relations()) {
            if (r->ShowType() == stLogical || !r->ChildEntity() || !r->ParentEntity())
                continue;
            if (r->RelationType() != rtIdentifying && r->RelationType() != rtNonIdentifying)
                continue;
            if (!isTicked.contains(r->ChildEntity()) && !isTicked.contains(r->ParentEntity()))
                continue;
            // The constraint lives on the child table, so that table is altered and named in the
            // log even when only the parent is ticked.
            const TkrEntityInstance *c = r->ChildEntity();
            const QString t = table(c), n = q(r->PhysicalName());
            const QString key = u"fk:"_s + t + u'.' + n;
            QString off, on;
            switch (to) {
            case dtOracle:
                off = u"ALTER TABLE "_s + t + u" DISABLE CONSTRAINT "_s + n;
                on = u"ALTER TABLE "_s + t + u" ENABLE CONSTRAINT "_s + n;
                break;
            case dtSQLServer:
            case dtSQLAzure:
                off = u"ALTER TABLE "_s + t + u" NOCHECK CONSTRAINT "_s + n;
                // WITH CHECK validates the existing rows and the second CHECK switches the
                // constraint on, so this step fails if a migrated row breaks the key.
                on = u"ALTER TABLE "_s + t + u" WITH CHECK CHECK CONSTRAINT "_s + n;
                break;
            case dtDB2:
                off = u"ALTER TABLE "_s + t + u" ALTER FOREIGN KEY "_s + n + u" NOT ENFORCED"_s;
                on = u"ALTER TABLE "_s + t + u" ALTER FOREIGN KEY "_s + n + u" ENFORCED"_s;
                break;
            default:
                // Goes on to the next relation, so no step with empty SQL enters the plan.
                continue;
            }
            plan.DisableFK << TkrMigSwitchStep{off, kFKOff, schemaOf(c), c->PhysicalName(), key};
            plan.EnableFK << TkrMigSwitchStep{on, kFKOn, schemaOf(c), c->PhysicalName(), key};
        }
    }

    // Triggers.
    int group = 0;
    for (const TkrEntityInstance *e : ticked) {
        if (!isTicked.contains(e))
            continue;
        const QString t = table(e);
        switch (to) {
        case dtOracle:
            // One statement covers all the table's triggers, so the step needs no group and keeps
            // the default -1.
            plan.DisableTriggers << TkrMigSwitchStep{u"ALTER TABLE "_s + t + u" DISABLE ALL TRIGGERS "_s, kTrgOff,
                                                     schemaOf(e), e->PhysicalName(), u"trg:"_s + t};
            plan.EnableTriggers << TkrMigSwitchStep{u"ALTER TABLE "_s + t + u" ENABLE ALL TRIGGERS "_s, kTrgOn,
                                                    schemaOf(e), e->PhysicalName(), u"trg:"_s + t};
            break;
        case dtSQLServer:
        case dtSQLAzure:
            plan.DisableTriggers << TkrMigSwitchStep{u"DISABLE TRIGGER ALL ON "_s + t, kTrgOff, schemaOf(e),
                                                     e->PhysicalName(), u"trg:"_s + t};
            plan.EnableTriggers << TkrMigSwitchStep{u"ENABLE TRIGGER ALL ON "_s + t, kTrgOn, schemaOf(e),
                                                    e->PhysicalName(), u"trg:"_s + t};
            break;
        case dtMySQL:
            for (const TkrMigCatalogueTrigger &c : catalogueTriggers) {
                // The server may store names in another case than the model: "Orders" has to find
                // the catalogue's "orders".
                if (c.Schema.compare(schemaOf(e), Qt::CaseInsensitive) != 0 ||
                    c.Table.compare(e->PhysicalName(), Qt::CaseInsensitive) != 0)
                    continue;
                // One key per trigger, so a trigger whose drop failed is not created a second
                // time.
                const QString key = u"trg:"_s + c.Schema + u'.' + c.Name;
                plan.DisableTriggers << TkrMigSwitchStep{u"DROP TRIGGER "_s + q(c.Schema) + u'.' + q(c.Name),
                                                         kTrgOff, c.Schema, c.Name, key, group};
                // Made again under its own sql_mode, which the server keeps with it
                // and runs its body under; the run's mode comes back whatever happens.
                const bool mode = c.SqlModeKnown;
                if (mode)
                    plan.EnableTriggers << TkrMigSwitchStep{u"SET @kr_run_sql_mode = @@SESSION.sql_mode, "
                                                            u"SESSION sql_mode = '"_s +
                                                                QString(c.SqlMode).replace(u'\'', u"''"_s) + u'\'',
                                                            kTrgOn, c.Schema, c.Name, key, group};
                plan.EnableTriggers << TkrMigSwitchStep{c.CreateSql, kTrgOn, c.Schema, c.Name, key, group};
                // Left out of the group on purpose: a failed CREATE ends the group's steps, and
                // this one must still run to put the session's mode back.
                if (mode)
                    plan.EnableTriggers << TkrMigSwitchStep{u"SET SESSION sql_mode = @kr_run_sql_mode"_s, kTrgOn,
                                                            c.Schema, c.Name, key};
                plan.Drops = true;
            }
            break;
        case dtDB2:
            // Works from the model, so a trigger that exists only in the database is neither
            // dropped nor created.
            for (const TkrTrigger *tr : e->Triggers()) {
                const QString key = u"trg:"_s + schemaOf(e) + u'.' + tr->Name();
                plan.DisableTriggers << TkrMigSwitchStep{u"DROP TRIGGER "_s + q(schemaOf(e)) + u'.' + q(tr->Name()),
                                                         kTrgOff, schemaOf(e), tr->Name(), key, group};
                plan.EnableTriggers << TkrMigSwitchStep{tr->DDL().join(u"\r\n"_s), kTrgOn, schemaOf(e), tr->Name(),
                                                        key, group};
                plan.Drops = true;
            }
            break;
        default: // PostgreSQL: the table's switch above covers its triggers
            break;
        }
        // Advances per ticked table, with or without triggers: the first table's drops carry 0,
        // the second's 1, so a failure in one table does not end the other's steps.
        ++group;
    }
    const QString term = Terminator(to);
    // Takes every enabling step, foreign keys before triggers, and adds two entries for each:
    // three steps give six lines.
    for (const QList<TkrMigSwitchStep> *list : {&plan.EnableFK, &plan.EnableTriggers})
        for (const TkrMigSwitchStep &s : *list)
            plan.RestoreScript << s.Sql << term;
    return plan;
}

// Collects the trigger names table by table, then fetches each CREATE text singly. The first
// failure throws, so the caller never gets a partial list.
QList<TkrMigCatalogueTrigger> ReadMySQLTriggers(TkrDbSession &session,
                                                const QList<std::pair<QString, QString>> &tables)
{
    QList<TkrMigCatalogueTrigger> out;
    for (const auto &[schema, table] : tables) {
        // Triggers for the same event and timing fire in ACTION_ORDER. Creating them again in this
        // order keeps it, as MySQL puts a new trigger after the existing ones.
        auto q = session.open(u"SELECT TRIGGER_NAME FROM information_schema.TRIGGERS "
                              u"WHERE EVENT_OBJECT_SCHEMA = ? AND EVENT_OBJECT_TABLE = ? ORDER BY ACTION_ORDER"_s,
                              {schema, table});
        if (!q)
            throw EkrError(session.lastError().text);
        QStringList names;
        while (q->next())
            names << q->value(0).toString();
        // Releases the name query before the same session runs the SHOW statements.
        q.reset();
        for (const QString &name : std::as_const(names)) {
            // Identifiers cannot be bound as parameters, so they are quoted by hand, with a
            // backtick inside a name doubled: a`b becomes `a``b`.
            auto c = session.open(u"SHOW CREATE TRIGGER `"_s + QString(schema).replace(u'`', u"``"_s) + u"`.`"_s +
                                  QString(name).replace(u'`', u"``"_s) + u'`');
            if (!c)
                throw EkrError(session.lastError().text);
            // No row means there is no text to create the trigger from; the error then carries
            // just the trigger's name.
            if (!c->next())
                throw EkrError(name);
            // SHOW CREATE TRIGGER returns the name, the sql_mode and the statement in columns 0, 1
            // and 2.
            out << TkrMigCatalogueTrigger{schema, table, name, c->value(2).toString(), c->value(1).toString(), true};
        }
    }
    return out;
}

QString MigSwitchFailureLine(const TkrMigSwitchStep &step, const QString &message)
{
    // The short form needs both parts empty, as in MySQL's foreign key steps; a schema or name
    // alone gives the long one.
    if (step.Schema.isEmpty() && step.Name.isEmpty())
        return u"["_s + step.Word + u"]"_s + message;
    return u"["_s + step.Word + u"："_s + step.Schema + u'.' + step.Name + u"]"_s + message;
}
