#pragma once
// Blocks of cells on the clipboard, as spreadsheets exchange them: cells
// separated by TAB, rows ended by CR LF.

#include <QList>
#include <QStringList>

// Cells indexed first by column, then by row; rectangular, missing cells empty.
using TAryAryStr = QList<QStringList>;

// Splits clipboard text into a cell block. A cell that begins with a double
// quote is read up to its closing quote, a doubled quote standing for one.
TAryAryStr ParseClipboardCells(const QString &text);
// The same for the clipboard's current text.
TAryAryStr ParseClipboardCells();

// One cell as written by a copy: quoted when it begins with a double quote or
// holds a TAB, CR or LF, so that the paste reads it back unchanged.
QString ClipboardCellText(const QString &cell);
