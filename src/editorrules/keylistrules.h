#pragma once
// The key and index list and the relationship list without their windows:
// columns, cell texts, row colours, the rename check and the delete rules.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/krtypes.h"
#include "editorrules/listrows.h"

class TkrIndex;
class TkrModelInstance;
class TkrRelationInstance;


// --- Key and index list ---

// Columns for the model's target type, the caption column first.
QList<TkrListColumn> IndexListColumns(const TkrModelInstance &m);
// "主キー" .. "重複可能キー", with "(ファンクション索引)" for a function index
// of an Oracle or PostgreSQL model.
QString IndexKindText(const TkrIndex &x, TkrDatabaseType db);
// The key columns' logical names, with " DESC" on SQL Server and the
// included columns in brackets on SQL Server and Azure SQL Database; the
// expression of an Oracle or PostgreSQL function index.
QString IndexColumnText(const TkrIndex &x, TkrDatabaseType db);
// The file group, RD area or tablespace the index is stored in.
QString IndexStorageText(const TkrIndex &x, TkrDatabaseType db);
// The caption and then every cell, in the order of IndexListColumns.
QStringList IndexListCells(const TkrIndex &x, const TkrModelInstance &m);
// Every listed key and index: entities in model order, each entity's keys in
// its order. Keys without columns that are no function index stay out.
QList<TkrIndex *> IndexListObjects(const TkrModelInstance &m);
// One of the key's columns is shown in the logical model only.
bool IndexLogicalOnlyColumns(const TkrIndex &x);

// The in-place rename of a key to the typed text: empty when it was done
// (name and physical name set), else the refusal to show; the key is then
// unchanged. Names compare ignoring case within the key's entity.
QString RenameIndex(TkrIndex &x, const QString &typed);

// The refusal of deleting these keys, checked before anything goes: one of
// them is the key of a relationship. Empty when all may go.
QString CheckIndexDelete(const TkrModelInstance &m, const QList<TkrIndex *> &keys);
// Frees every key but the primary keys, which stay with their entities
// emptied; BeforeRemove (when given) runs for each key first (its tree
// nodes go). Marks the model modified.
void DeleteIndexes(TkrModelInstance &m, const QList<TkrIndex *> &keys,
                   const std::function<void(TkrIndex *)> &BeforeRemove = {});

// --- Relationship list ---

QList<TkrListColumn> RelationListColumns();
// "依存", "非依存" or "多対多", followed by "(サブタイプ)" for a member of a subtype.
QString RelationTypeText(const TkrRelationInstance &r);
// "0..n", "1..n", "0 or 1" or the constant.
QString CardinalityText(const TkrRelationInstance &r);
QStringList RelationListCells(const TkrRelationInstance &r);
// The names the find box looks at: the parent's and the child's.
QStringList RelationFindNames(const TkrRelationInstance &r);
// Black, blue or red by the relationship's shown model (0xBBGGRR).
TColor RelationRowColor(const TkrRelationInstance &r);
// A member of a subtype changes with its whole subtype.
void SetRelationShowType(TkrRelationInstance &r, TkrShowType v);
// Frees the relationships; one that went with an earlier one (its subtype
// went) is skipped.
void DeleteRelations(TkrModelInstance &m, const QList<TkrRelationInstance *> &rels);
