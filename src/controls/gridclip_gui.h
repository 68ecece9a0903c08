#pragma once
// Ctrl+C and Ctrl+V of the editable grids: blocks of cells through the clipboard.

class TkrStringGrid;

// Puts the grid's selection on the clipboard.
void CopyGridCells(TkrStringGrid *grid);
// Writes the clipboard's cells into the grid from its selection's top-left
// cell, up to column LastCol, appending rows when CanAddRows. Text that is no
// block goes to the focused control's paste when PasteToFocused.
void PasteGridCells(TkrStringGrid *grid, int LastCol, bool CanAddRows, bool PasteToFocused);
