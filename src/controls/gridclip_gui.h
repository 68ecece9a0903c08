#pragma once
// Ctrl+C and Ctrl+V of the editable grids: blocks of cells through the clipboard.

class TkrStringGrid;

// Puts the grid's selection on the clipboard.
void CopyGridCells(TkrStringGrid *grid);
// Ctrl+C of an editable grid: an open cell editor is closed for the copy
// (its text stored into its cell) and opened again, so the cells are copied
// as they stand, not the editor's selected text.
void CopyGridCellsStored(TkrStringGrid *grid);
// Writes the clipboard's cells into the grid from its selection's top-left
// cell, up to column LastCol, appending rows when CanAddRows. Text that is no
// block goes to the focused control's paste when PasteToFocused.
void PasteGridCells(TkrStringGrid *grid, int LastCol, bool CanAddRows, bool PasteToFocused);
