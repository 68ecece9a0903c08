#pragma once
// The relationship editor's key rules without its window: the keys a
// relationship may use, the column mapping grid and its write-back.

#include <QList>
#include <QString>
#include <QStringList>

#include "model/relationship.h"

class TkrIndex;

// The parent's keys a relationship of the type may refer to, in index order:
// the primary key and unique constraints; none for many-to-many.
QList<TkrIndex *> RelationKeyChoices(const TkrRelationInstance &rel, TkrRelationType type);
// A relationship of an entity to itself cannot be identifying.
bool CanBeIdentifying(const TkrRelationInstance &rel);
// Per key column, the logical name of the child attribute linked to it.
QStringList RelationMappingRows(const TkrRelationInstance &rel, const TkrIndex *key);
// The refusal of a pick of name in row (0-based) of rows; empty when taken.
QString CheckMappingPick(const QStringList &rows, int row, const QString &name);
// Links the key's columns to the child attributes the rows name (logical
// names, letter case ignored). A row left empty, or naming no attribute,
// keeps the link the model made for that key column, so the foreign key
// never loses a column of the key it refers to.
void WriteRelationMapping(TkrRelationInstance &rel, const QStringList &rows);
