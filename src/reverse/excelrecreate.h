#pragma once
// Entities that a workbook import re-creates from their sheets: before one
// goes, what it had that no sheet carries is kept or named; once the run read
// everything, its relationships are made again where their key columns are
// there, and what could not be is named.

#include <QHash>
#include <QList>
#include <QSet>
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

// What goes when old is made again from a sheet while the sheets and lists
// bring back the indexes of these physical names: one phrase each.
QStringList RecreateLosses(const TkrEntityInstance *old, const QSet<QString> &indexes);

// The columns a sheet gives a table it makes again, and its key columns.
struct TkrSheetShape
{
    QSet<QString> Columns, Key;
};
// The relationships of the tables in order (those a run makes again) that
// would not stand again: made again where the parent's key and the child's
// columns they carried are there afterwards, each table with the shape its
// sheet gives or else as it is. By the first table of order each touches,
// "name (parent → child)"; one that carries no key columns always stands.
QHash<const TkrEntityInstance *, QStringList>
RecreateLostRelations(const QList<TkrEntityInstance *> &order, const QHash<const TkrEntityInstance *, TkrSheetShape> &shapes);

class TkrRecreatedEntities
{
public:
    TkrRecreatedEntities();
    ~TkrRecreatedEntities();

    // What the sheets' cells carry of an attribute besides its names, type,
    // key and comment: what they do not is taken from the old one.
    struct TSheetCarries
    {
        bool NotNull = false, Default = false, Rule = false;
    };

    // Before old goes: its relationships are kept, its children's columns
    // unlinked from them so that they stay. Each column of fresh (the entity
    // read from the sheet) takes from the old column of its name what no
    // sheet cell carries (check, domain, code definition, collation,
    // migration settings, ...). The lines name what goes for good (subtypes,
    // checks, triggers, the SQL around its DDL, a domain whose type the sheet
    // changed).
    QStringList Keep(TkrEntityInstance *old, TkrEntityInstance *fresh, TSheetCarries carries);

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
