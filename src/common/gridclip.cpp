/*
 * Reads clipboard text into a block of cells and writes single cells in the form that reading
 * understands. The text is cut into lines at CR LF, SplitLine cuts each line into cells, and the
 * rows are then turned into columns. ClipboardCellText does the quoting that SplitLine undoes, so
 * the two have to change together.
 */
#include "common/gridclip.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One line split at TAB characters; quoted cells may hold TABs. Text after a
// closing quote stays in the same cell instead of starting a new one.
QStringList SplitLine(const QString &line)
{
    QStringList cells;
    if (line.isEmpty())
        return cells;
    const int n = int(line.size());
    int i = 0;
    while (true) {
        QString cell;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    // A doubled quote adds one quote and reading goes on, a lone one ends the
                    // quoted part: "a""b"c, a TAB and d give the cells a"bc and d.
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        cell += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line.at(i++);
            }
        }
        const int tab = int(line.indexOf(QLatin1Char('\t'), i));
        cell += line.mid(i, tab < 0 ? n - i : tab - i);
        cells << cell;
        // Tested after the cell is stored, so a line ending in a TAB still gets its last, empty
        // cell.
        if (tab < 0)
            break;
        i = tab + 1;
    }
    return cells;
}

} // namespace

TAryAryStr ParseClipboardCells(const QString &text)
{
    // One line per CR LF-terminated row; a final CR LF adds no empty line.
    QStringList lines = text.split(kCrLf);
    if (text.endsWith(kCrLf))
        lines.removeLast();

    QList<QStringList> rows;
    rows.reserve(lines.size());
    qsizetype width = 0;
    for (const QString &line : lines) {
        rows << SplitLine(line);
        width = std::max(width, rows.last().size());
    }
    TAryAryStr block(width);
    // Columns are filled to the full row count first, so short or empty lines leave empty cells
    // instead of gaps.
    for (QStringList &col : block)
        col.resize(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            block[c][r] = rows[r][c];
    return block;
}

TAryAryStr ParseClipboardCells()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return ParseClipboardCells(clipboard ? clipboard->text() : QString());
}

QString ClipboardCellText(const QString &cell)
{
    QString text = cell;
    // Rows are cut at CR LF before quotes are looked at, so a CR LF inside a cell would split it;
    // a bare LF survives within quotes.
    text.replace(kCrLf, QStringLiteral("\n"));
    if (!text.startsWith(QLatin1Char('"')) && !text.contains(QLatin1Char('\t')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
