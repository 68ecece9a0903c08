#pragma once
// The tablespace and buffer-pool lists without their windows: captions,
// columns, the size cell and the delete.

#include <QList>
#include <QString>

#include "common/krtypes.h"
#include "editorrules/keylistrules.h"

class TkrDB2BufferPool;
class TkrModelInstance;
class TkrTableSpace;

// "ファイルグループリスト" on SQL Server, "表領域" on every other target.
QString TBSListCaption(TkrDatabaseType db);
// The name column, and the size column on Oracle and SQL Server.
QList<TkrListColumn> TBSListColumns(TkrDatabaseType db);
// Whether the target shows a size: Oracle and SQL Server.
bool TBSSizeShown(TkrDatabaseType db);
// The data files' sizes added up (a size that is no number counts 0); on
// Oracle turned from KB to MB, rounded half up. Empty where no size is shown.
QString TBSSizeText(const TkrTableSpace &t, TkrDatabaseType db);
// The caption and the size (empty where none is shown).
QStringList TBSListCells(const TkrTableSpace &t, TkrDatabaseType db);
QList<TkrListColumn> BufferPoolListColumns();

// Free the objects, last first; nothing else of the model changes (tables
// and indexes keep a tablespace's name as text).
void DeleteTableSpaces(TkrModelInstance &m, const QList<TkrTableSpace *> &items);
void DeleteBufferPools(TkrModelInstance &m, const QList<TkrDB2BufferPool *> &items);
