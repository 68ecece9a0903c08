#pragma once
// What the conversion-table editors' tests share: typing into a grid cell as
// a user does, and finding a row by its text.

#include <QTest>

#include "controls/krgrid.h"
#include "controls/krgridedit.h"

namespace krtest {

// Types a value into a cell as a user does; answers the cell's text after.
inline QString EnterCell(TkrStringGrid *grid, int col, int row, const QString &text)
{
    using namespace Qt::StringLiterals;
    grid->setFocus();
    grid->FocusCell(col, row);
    QTest::keyClick(grid, Qt::Key_F2);
    if (!grid->InplaceEditor())
        return u"<no editor>"_s;
    grid->InplaceEditor()->setText(QString());
    grid->InplaceEditor()->setFocus();
    QTest::keyClicks(grid->InplaceEditor(), text);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    grid->HideEditor();
    return grid->Cells(col, row);
}

inline int RowOf(TkrStringGrid *grid, int col, const QString &text)
{
    for (int r = 1; r < grid->RowCount() - 1; ++r)
        if (grid->Cells(col, r) == text)
            return r;
    return -1;
}

} // namespace krtest
