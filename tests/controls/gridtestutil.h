#pragma once
// A shown grid for widget tests: three columns, a header row, three data rows.

#include <gtest/gtest.h>

#include "controls/krgrid.h"
#include "controls/krgridedit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

struct GridWindow
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TkrStringGrid *grid = nullptr; // owned by window

    explicit GridWindow(int cols = 3, int rows = 4)
    {
        auto *layout = new QVBoxLayout(window.get());
        grid = new TkrStringGrid(window.get());
        layout->addWidget(grid);
        grid->SetFixedCols(0);
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        grid->SetHeader({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        window->resize(400, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
    }
    void fill()
    {
        for (int r = 1; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                grid->SetCells(c, r, QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r));
    }
    TkrInplaceEditor *editor() const { return grid->InplaceEditor(); }
    bool editing() const { return editor() && editor()->isVisible(); }
};
