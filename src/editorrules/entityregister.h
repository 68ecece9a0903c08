#pragma once
// Validation and write-back of the entity editor without its window: what the
// controls hold goes in as TkrEntityInput, a refusal comes back with its
// message and the field to focus, and a register writes the header and the
// page being edited into the entity.

#include <QList>
#include <QSet>
#include <QString>

#include "common/krtypes.h"

class TkrAttrCells;
class TkrAttrGridRules;
class TkrEntity;
class TkrEntityInstance;
class TkrIndex;
class TkrModel;
class TkrModelInstance;

// The pages of the entity editor, in their order.
enum TkrEntityPage : int {
    epAttr,
    epDefine,
    epIndex,
    epRelation,
    epStorage,
    epRule,
    epOption,
    epDDL,
    epPreSQL,
    epPostSQL,
    epTrigger,
    epInMemory
};

struct TkrCheckRow
{
    QString Name;
    QString Value;
    bool Deferrable = false;
};

struct TkrEntityInput
{
    QString LogicalName;
    QString PhysicalName;
    QString Schema;
    QString Engine;
    qint64 DBMappingID = 0; // the chosen mapping; 0 for the empty item
    TkrEntityPage Page = epAttr;
    TkrAttrGridRules *Attrs = nullptr; // not owned; the grid with its trailing row
    QList<TkrCheckRow> Checks;         // without the trailing row
    int ShowType = 0;
    QString Definition;
    QString PreSQL;
    QString PostSQL;
    // Symfoware: the storage frame's database space is empty.
    bool DBSpaceEmpty = false;
};

enum TkrEntityField { efNone, efLogicalName, efPhysicalName, efAttrGrid, efCheckGrid, efDBSpace };

struct TkrEntityRefusal
{
    QString Text;
    TkrEntityField Field = efNone;
    int Row = 0;
    int Col = 0;
    bool Ok() const { return Text.isEmpty(); }
};

// Trims the names, the grid rows and the memos as validation does.
void TrimEntityInput(TkrEntityInput &in);
// The first refusal of the checks, in their order; Ok() when none.
TkrEntityRefusal CheckEntityInput(const TkrModelInstance &model, const TkrEntityInstance *inst,
                                  const TkrEntityInput &in);

// Writes the input into inst; with none, creates the entity and its figures
// (on the main page and the active one) and answers it. figure receives the
// box of the active page when one was created. Asks the key-propagation
// question and shows the trigger notice through MsgBox.
TkrEntityInstance *WriteEntity(TkrModel &doc, TkrEntityInstance *inst, TkrEntity **figure,
                               const TkrEntityInput &in);

// The generated physical names of the entity's unnamed indexes; MySQL primary
// keys become "PRIMARY". Generated names are free across the whole model.
void NameEntityIndexes(TkrModelInstance &model, TkrEntityInstance &e);
// The folded physical names of every index of the model but those of except.
QSet<QString> ModelIndexPNames(const TkrModelInstance &model, const TkrEntityInstance *except);
