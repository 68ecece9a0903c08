/*
 * Checks how clipboard text is split into a block of cells and how a single cell is quoted for
 * copying. The parsed block is a list of columns, while most expectations are easier to read as
 * rows, so a helper transposes it first. The last tests join quoted cells with tabs and line
 * breaks and parse them again, which ties the two directions together.
 */
#include <gtest/gtest.h>

#include "common/gridclip.h"

namespace {

// Rows of the block, for readable expectations.
QList<QStringList> RowsOf(const TAryAryStr &block)
{
    QList<QStringList> rows;
    // The row count comes from the first column. The other columns must be at least as long, which
    // the parser ensures by padding short lines.
    const qsizetype n = block.isEmpty() ? 0 : block.first().size();
    for (qsizetype r = 0; r < n; ++r) {
        QStringList row;
        for (const QStringList &col : block)
            row << col.at(r);
        rows << row;
    }
    return rows;
}

// One table entry: the name is printed when the parsed rows differ from the expected ones.
struct ParseCase
{
    const char *name;
    QString text;
    QList<QStringList> rows;
};

} // namespace

TEST(GridClip, ParsesBlocks)
{
    const QList<ParseCase> cases = {
        {"two by two", u"a\tb\r\nc\td\r\n"_qs, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}},
        {"no final line break", u"a\tb\r\nc\td"_qs, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}},
        {"shorter line is padded",
         u"a\tb\r\nc\td\te\r\n"_qs,
         {{u"a"_qs, u"b"_qs, u""_qs}, {u"c"_qs, u"d"_qs, u"e"_qs}}},
        {"empty line in the middle", u"a\r\n\r\nb\r\n"_qs, {{u"a"_qs}, {u""_qs}, {u"b"_qs}}},
        {"double line break at the end gives one empty line",
         u"a\tb\r\n\r\n"_qs,
         {{u"a"_qs, u"b"_qs}, {u""_qs, u""_qs}}},
        {"empty first line is kept", u"\r\nabc\r\n"_qs, {{u""_qs}, {u"abc"_qs}}},
        {"spaces belong to the cell", u" a \t b\r\n"_qs, {{u" a "_qs, u" b"_qs}}},
        {"trailing tab gives an empty cell", u"a\t\r\n"_qs, {{u"a"_qs, u""_qs}}},
        {"lone line feed stays inside the cell", u"a\nb\tc\r\n"_qs, {{u"a\nb"_qs, u"c"_qs}}},
        {"quoted cell with tab and line feed", u"\"x\ty\nz\"\tw\r\n"_qs, {{u"x\ty\nz"_qs, u"w"_qs}}},
        {"doubled quote inside quotes", u"\"say \"\"hi\"\"\"\r\n"_qs, {{u"say \"hi\""_qs}}},
        {"text after the closing quote stays in the cell", u"\"ab\"cd\te\r\n"_qs, {{u"abcd"_qs, u"e"_qs}}},
        {"unclosed quote reads to the line end", u"\"ab\tcd"_qs, {{u"ab\tcd"_qs}}},
        {"quote inside a cell is plain", u"a\"b\tc"_qs, {{u"a\"b"_qs, u"c"_qs}}},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(RowsOf(ParseClipboardCells(c.text)), c.rows) << c.name;
    // Empty text gives no columns at all, not a block with one empty cell.
    EXPECT_TRUE(ParseClipboardCells(QString()).isEmpty());
}

TEST(GridClip, BlockIsIndexedByColumnThenRow)
{
    // The second line has one cell against three in the first, so it is padded: column 0 is a, d
    // and column 2 is c plus an empty text.
    const TAryAryStr block = ParseClipboardCells(u"a\tb\tc\r\nd\r\n"_qs);
    ASSERT_EQ(block.size(), 3);
    EXPECT_EQ(block[0], (QStringList{u"a"_qs, u"d"_qs}));
    EXPECT_EQ(block[2], (QStringList{u"c"_qs, u""_qs}));
}

TEST(GridClip, CopiedCellsComeBackUnchanged)
{
    const QStringList cells = {u"plain"_qs,
                               u"\"starts with quote"_qs,
                               u"tab\tinside"_qs,
                               u"two\r\nlines"_qs,
                               u"lf\nonly"_qs,
                               u"ends with quote\""_qs,
                               u""_qs,
                               u"cr\ronly"_qs,
                               u"日本語"_qs};
    // One row holding every cell, and one column holding them all.
    QString row;
    QString column;
    for (int i = 0; i < cells.size(); ++i) {
        // Tabs separate the cells and the line break follows only the last one. A tab after the
        // last cell would add an empty tenth cell.
        row += ClipboardCellText(cells[i]) + (i + 1 < cells.size() ? u"\t"_qs : u"\r\n"_qs);
        column += ClipboardCellText(cells[i]) + u"\r\n"_qs;
    }
    QStringList expected = cells;
    expected[3] = u"two\nlines"_qs; // a line break inside a cell is a single LF on the clipboard
    const QList<QStringList> rows = RowsOf(ParseClipboardCells(row));
    // Still a single row: the quotes keep the line breaks inside the cells from ending it.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], expected);
    const TAryAryStr block = ParseClipboardCells(column);
    // Still a single column, although one of the cells contains a tab.
    ASSERT_EQ(block.size(), 1);
    EXPECT_EQ(block[0], expected);
}

TEST(GridClip, PlainCellsAreNotQuoted)
{
    EXPECT_EQ(ClipboardCellText(u"a b"_qs), u"a b"_qs);
    // A quote that is not the first character needs no quoting, since the parser takes it as plain
    // text.
    EXPECT_EQ(ClipboardCellText(u"a\"b"_qs), u"a\"b"_qs);
    // The line break forces quotes around the cell, and CR LF shrinks to LF.
    EXPECT_EQ(ClipboardCellText(u"a\r\nb"_qs), u"\"a\nb\""_qs);
    // A leading quote forces quoting. Each inner quote is doubled and one is added outside, which
    // makes three on either side of q.
    EXPECT_EQ(ClipboardCellText(u"\"q\""_qs), u"\"\"\"q\"\"\""_qs);
}
