#pragma once
// What the difference window does with its tree apart from showing it: the
// step of a double click, the searches, the check before a script is built,
// and the difference list written as a workbook.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "compare/difftree.h"

// Every row in tree order, depth first, folders and collapsed rows included.
QList<TkrDiffNode *> DiffTreeOrder(const TkrDiffTree &tree);
// The code a double click (or Enter, Space) gives: 0 and 3 go to 1, 1 to 2,
// 2 to 0; -1 for a code that is no number (nothing happens).
int NextSyncCode(const QString &code);
// Whether some row is marked to change the model or the database.
bool HasSyncChoice(const TkrDiffTree &tree);

enum class TkrDiffSearch { FromTop, Forward, Backward };
// The first row whose text holds the needle (case folded); null when the
// needle is blank or nothing matches. The search from the top begins at the
// first child of the first row with children; forward and backward begin
// next to from (from the top without one) and never wrap around.
TkrDiffNode *FindDiffNode(const TkrDiffTree &tree, const QString &needle, TkrDiffSearch how,
                          const TkrDiffNode *from = nullptr);

// The directions of the rows, each by its place (the texts from its folder
// down, repeated texts counted), so that a rebuilt tree can take them again.
QHash<QString, QString> DiffCodes(const TkrDiffTree &tree);
// Gives the rows of a rebuilt tree the directions they had; a row with rows
// below it holds their combined code again.
void RestoreDiffCodes(TkrDiffTree &tree, const QHash<QString, QString> &codes);

// The difference list: the header captions in row 1, then one row per node
// in tree order, the text indented by level with "┗", the values and the
// sync code as an arrow. Saved through a temporary file; raises EkrError.
void WriteDiffList(const TkrDiffTree &tree, const QStringList &headers, const QString &path);
// The arrow of a sync code in the list: "-", "←", "→", else "←→".
QString SyncArrow(const QString &code);
