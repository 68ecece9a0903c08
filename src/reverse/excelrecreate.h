#pragma once
// Entities that a workbook import re-creates from their sheets: before one
// goes, what it had that no sheet carries is kept or named; once the run read
// everything, its relationships are made again where their key columns are
// there, and what could not be is named.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TkrEntityInstance;
class TkrModelInstance;
struct TkrKeptRelation;
struct TkrRecreatedEntity;

// What the question before a run with re-creation tells the user.
QString RecreateWarningText();

class TkrRecreatedEntities
{
public:
    TkrRecreatedEntities();
    ~TkrRecreatedEntities();

    // Before old goes: its relationships are kept, its children's columns
    // unlinked from them so that they stay. The lines name what goes with it
    // for good (subtypes, checks, triggers, the SQL around its DDL).
    QStringList Keep(TkrEntityInstance *old);

    struct TResult
    {
        QStringList Restored; // relationships made again
        QStringList Gone;     // relationships, indexes and key names lost
    };
    // find answers the entity of a schema and table now, null when none.
    TResult Restore(TkrModelInstance &model,
                    const std::function<TkrEntityInstance *(const QString &, const QString &)> &find);

private:
    QList<std::shared_ptr<TkrKeptRelation>> m_relations;
    QList<std::shared_ptr<TkrRecreatedEntity>> m_entities;
};
