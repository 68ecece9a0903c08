#pragma once
// The key and index editor without its window: what the controls hold goes in
// as TkrIndexInput, the option boxes follow TkrIndexOptions, a refusal comes
// back with its message and the control to focus, and a register writes the
// input into the index and names every unnamed index of the entity.

#include <QList>
#include <functional>
#include <utility>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrAttribute;
class TkrEntityInstance;
class TkrIndex;
class TkrModelInstance;

struct TkrIndexInput
{
    QString Name;
    QString PhysicalName;
    int Kind = 1; // TkrIndexType
    bool Clustered = false;
    bool Deferrable = false;
    bool AddColumn = false;
    bool FuncIdx = false;
    bool ColumnStore = false;
    QString FuncIdxDefinition;
    QString Definition;
    QList<TkrAttribute *> Columns;    // key columns in key order
    QList<bool> Descending;           // one flag per key column
    QList<TkrAttribute *> AddColumns; // included columns
};

// The stored index as the controls show it: every stored flag and column
// list, whatever the target (nothing the editor cannot show is dropped).
TkrIndexInput ReadIndex(const TkrIndex &x);
// A new index: the kind the target starts with.
TkrIndexInput NewIndexInput(TkrDatabaseType db);
// The descending flag stored for the attribute in the index; false when it
// is no key column there.
bool StoredDescending(const TkrIndex *x, const TkrAttribute *a);

// The entity editor's index page: name, physical name, kind and column
// text; empty for an index the page leaves out (no column, no function).
QStringList IndexPageCells(const TkrIndex &x, TkrDatabaseType db);
// One of the index's key columns is shown in the logical model only.
bool HasLogicalOnlyColumn(const TkrIndex &x);

// The checked, enabled and shown states of the kind buttons and the five
// option boxes. Setting a box or the kind from code runs its rule as a click
// does, so the rules cascade; each setter acts only on a change.
class TkrIndexOptions
{
public:
    enum TBox { obCluster, obDeferrable, obAddColumn, obFuncIdx, obColumnStore, obCount };

    // columnStore: the server offers column-store indexes (or is not connected).
    TkrIndexOptions(TkrDatabaseType db, bool columnStore);
    // Loads the input's kind and boxes and settles the rules as the editor
    // does on opening.
    void Load(const TkrIndexInput &in, bool newIndex);

    int Kind() const { return FKind; }
    bool Checked(TBox b) const { return FChecked[b]; }
    bool Enabled(TBox b) const { return FEnabled[b]; }
    bool Shown(TBox b) const { return FShown[b]; }
    bool KindEnabled(int kind) const { return FKindEnabled[kind]; }
    bool KindGroupEnabled() const { return FKindGroupEnabled; }
    // SQL Server: the storage frame's IGNORE_DUP_KEY is to be unticked.
    bool TakeClearIgnoreDupKey() { return std::exchange(FClearIgnoreDupKey, false); }

    void SetKind(int kind);
    void SetChecked(TBox b, bool v);
    // Called when 付加列 was unticked: the included columns are to go.
    std::function<void()> OnAddColumnsCleared;

private:
    void KindClick();
    void OnChange();
    void AddColumnClick();
    void FuncIdxClick();
    void ColumnStoreClick();
    void Uncheck(TBox b) { SetChecked(b, false); }

    TkrDatabaseType FDB;
    int FKind = 1;
    bool FChecked[obCount] = {};
    bool FEnabled[obCount] = {};
    bool FShown[obCount] = {};
    bool FKindEnabled[4] = {true, true, true, true};
    bool FKindGroupEnabled = true;
    bool FClearIgnoreDupKey = false;
};

// The option boxes the target hides keep what is stored: in takes the stored
// values for them (none for a new index).
void KeepHiddenOptions(TkrIndexInput &in, const TkrIndexOptions &o, const TkrIndex *stored);

// The control a refusal focuses.
enum TkrIndexFocus { ifNone, ifName, ifPhysicalName, ifKind, ifFuncIdx, ifColumns, ifAddColumns, ifDBSP, ifFillFactor };

struct TkrIndexCheck
{
    QString Message; // empty: accepted
    TkrIndexFocus Focus = ifNone;
    bool Ok() const { return Message.isEmpty(); }
};

// The checks of a register, in order. index is null for a new index; dbsp
// and fillFactor are the storage frame's texts. The edited index's own names
// never clash with themselves.
TkrIndexCheck CheckIndex(const TkrModelInstance &model, const TkrEntityInstance &e, const TkrIndex *index,
                         const TkrIndexInput &in, const QString &dbsp, const QString &fillFactor);

// Writes the input into index, created on e when null, and names every
// unnamed index of e (physical names free across the model). Answers the index.
TkrIndex *WriteIndex(TkrModelInstance &model, TkrEntityInstance &e, TkrIndex *index, const TkrIndexInput &in);

// A relationship of the model uses the index as its key.
bool IndexInUse(const TkrModelInstance &model, const TkrIndex *x);
// Deletes the index; the primary key stays, emptied, and the entity's key
// flags and figures follow.
void DeleteIndex(TkrIndex *x);
