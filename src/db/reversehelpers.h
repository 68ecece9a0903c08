#pragma once
// Turning catalogue facts into model conventions, shared by every catalogue
// module: names and definitions from comments, relationships from foreign
// keys and by inference, domains, and the inferred primary key.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrNameTable;
class TkrIndex;

QString LogicalNameFromComment(TkrNameType NameType, TkrDefType DefType, const TkrNameTable &NameTable,
                               const QString &Separator, const QString &PName, const QString &Comment);
QString DefinitionFromComment(TkrDefType DefType, const QString &Separator, const QString &Comment);

// The ID of the model's first DB mapping for the logged-on database; 0 when none.
qint64 FindDBMappingID(const TkrModelInstance &AModel);

void InferRelationByIndex(TkrModelInstance &AModel, TkrEntityInstance *Parent, TkrEntityInstance *Child);
void InferRelationByName(TkrModelInstance &AModel, TkrEntityInstance *Parent, TkrEntityInstance *Child);
// Both inferences over every pair of entities, as the model's options ask;
// tables keyed alike are not each other's children. StopRequested is asked
// before each parent: false when it ended the run (what was made stays).
bool InferRelations(TkrModelInstance &AModel, const std::function<bool()> &StopRequested = {});

// Gives every attribute a domain named like its logical name, creating domains as needed.
void InferDomains(TkrModelInstance &AModel);

// With InferPK on and an empty primary key: the first unique constraint or
// unique index becomes the key, and that index goes.
void InferPrimaryKey(TkrModelInstance &AModel, TkrEntityInstance *AEntity);

// One foreign key as a catalogue reports it; columns in key order.
struct TkrForeignKeyRow
{
    QString name;
    QString childSchema;
    QString childTable;
    QString parentSchema;
    QString parentTable;
    QStringList childColumns;
    QStringList parentColumns;
    bool hasUpdate = false; // the action is known (else the options' value stays)
    TkrRIAction update = raNone;
    bool hasDelete = false;
    TkrRIAction remove = raNone;
    bool deferrable = false;
    bool initiallyImmediate = false; // deferrable, but checked at once unless deferred
};

// A referential action as a catalogue names it.
struct TkrActionName
{
    const char16_t *name;
    TkrRIAction action;
};
// The action of that name in the table; *known false (and raNone) for a name the table lacks.
TkrRIAction ActionFromCatalogue(const QString &name, std::initializer_list<TkrActionName> table, bool *known);

// A foreign key of a table in the model that the model did not get whole.
struct TkrUnlinkedKey
{
    QString name;
    QString childTable;
    QString parentSchema;
    QString parentTable;
    bool parentMissing = false; // no relation at all; else one without column links
};
// The run's log line for one: "table.constraint: why".
QString UnlinkedKeyText(const TkrUnlinkedKey &key);

// Creates a relation per row whose tables are both entities of the model,
// replacing relations of the same constraint name, then runs the inference.
// Rows whose referenced columns no key or index of the parent covers get a
// relation without column links; rows of a child in the model whose parent
// is not in it get none. Both go into Unlinked when given.
void ApplyForeignKeys(TkrModelInstance &AModel, const QList<TkrForeignKeyRow> &rows,
                      QList<TkrUnlinkedKey> *Unlinked = nullptr);

// Frees an entity that a failed read left half built, unless Release() was called.
class TkrPartialObjectGuard
{
public:
    explicit TkrPartialObjectGuard(class TkrModelObject *object = nullptr)
        : m_object(object)
    {
    }
    ~TkrPartialObjectGuard();
    TkrPartialObjectGuard(const TkrPartialObjectGuard &) = delete;
    TkrPartialObjectGuard &operator=(const TkrPartialObjectGuard &) = delete;
    void Set(class TkrModelObject *object) { m_object = object; }
    void Release() { m_object = nullptr; }

private:
    class TkrModelObject *m_object; // owned by its model until released
};

// New objects of a reverse run, named and defined from their database
// comments by the model's options; the entity and view names are made unique.
TkrEntityInstance *NewReversedEntity(TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                                     const QString &Comment, qint64 ADBMapID);
class TkrViewInstance *NewReversedView(TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                                       const QString &Comment, qint64 ADBMapID);
class TkrAttribute *NewReversedAttribute(TkrModelInstance &AModel, TkrEntityInstance *AEntity,
                                         const QString &Column, const QString &Comment);
void AddReversedViewColumn(TkrModelInstance &AModel, class TkrViewInstance *AView, const QString &Column,
                           const QString &Comment);

// The query of a view's stored text: what follows the CREATE VIEW header, or
// from the first SELECT in any case when there is no header; empty when the
// text holds no SELECT.
QString ViewSelectPart(const QString &text);

// The schemas of the model's entities, each once, in order of first use.
QStringList EntitySchemas(const TkrModelInstance &AModel);

// Key of a table within a model for foreign-key lookups (a-z folded).
QString TableKey(const QString &ASchema, const QString &AName);
