#include "controls/gridclip_gui.h"

#include "common/gridclip.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"

#include <QApplication>
#include <QClipboard>

void CopyGridCells(TkrStringGrid *grid)
{
    if (!grid)
        return;
    const TGridRect sel = grid->Selection();
    QString text;
    if (sel.Left == sel.Right && sel.Top == sel.Bottom) {
        const TkrInplaceEditor *editor = grid->InplaceEditor();
        if (grid->EditorMode() && editor && editor->isVisible())
            text = editor->selectedText();
        else
            text = grid->Cells(grid->Col(), grid->Row());
    } else if (sel.Right >= sel.Left && sel.Bottom >= sel.Top && sel.Right >= 0 && sel.Bottom >= 0 &&
               sel.Left < grid->ColCount() && sel.Top < grid->RowCount()) {
        const int left = std::max(0, sel.Left);
        const int top = std::max(0, sel.Top);
        const int right = std::min(sel.Right, grid->ColCount() - 1);
        const int bottom = std::min(sel.Bottom, grid->RowCount() - 1);
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c < right; ++c)
                text += ClipboardCellText(grid->Cells(c, r)) + QLatin1Char('\t');
            text += ClipboardCellText(grid->Cells(right, r)) + QLatin1String("\r\n");
        }
    }
    QGuiApplication::clipboard()->setText(text);
}

void CopyGridCellsStored(TkrStringGrid *grid)
{
    if (!grid)
        return;
    const bool editing = grid->EditorMode();
    if (editing)
        grid->HideEditor();
    CopyGridCells(grid);
    if (editing)
        grid->ShowEditor();
}

void PasteGridCells(TkrStringGrid *grid, int LastCol, bool CanAddRows, bool PasteToFocused)
{
    if (!grid)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1String("\r\n"))) {
        if (PasteToFocused) {
            // Every text control of the program has a paste slot.
            if (QWidget *focused = QApplication::focusWidget())
                QMetaObject::invokeMethod(focused, "paste");
        }
        return;
    }
    // The dialog switches editing back on as its columns require.
    grid->SetEditorMode(false);
    grid->SetOptions(grid->Options() & ~TGridOptions(goEditing));
    grid->SetEditorMode(false);

    const TAryAryStr block = ParseClipboardCells(text);
    const TGridRect sel = grid->Selection();
    const int left = sel.Left;
    const int top = sel.Top;
    // A column beyond the grid cannot be written, whatever LastCol allows.
    const int lastCol = std::min(LastCol, grid->ColCount() - 1);
    const int rows = block.isEmpty() ? 0 : int(block.first().size());
    int lastWrittenCol = -1;
    int lastWrittenRow = -1;
    for (int i = 0; i < block.size(); ++i) {
        const int c = left + i;
        if (c > lastCol)
            break;
        for (int j = 0; j < rows; ++j) {
            const int r = top + j;
            if (r > grid->RowCount() - 1) {
                if (!CanAddRows)
                    break;
                grid->InsertRow(grid->RowCount());
            }
            grid->SetCells(c, r, block[i][j]);
            lastWrittenCol = std::max(lastWrittenCol, c);
            lastWrittenRow = std::max(lastWrittenRow, r);
        }
    }
    if (lastWrittenCol >= 0)
        grid->SelectRange(lastWrittenCol, lastWrittenRow, left, top);
}
