#pragma once
// Lexical check of a view's SELECT as the user typed it. It finds where the
// select list, the FROM list and the rest (WHERE, GROUP, ORDER or UNION on)
// begin, and can hand each list item over as (expression, alias).
//
// Positions are 1-based; the text is read one UTF-16 unit at a time.
// Faults raise EkrError with "SELECT 文の構文解析に失敗しました。\r(...)".

#include <QString>

#include <functional>

// Receives one list item. An empty function means "no list given".
using TkrSelectItemSink = std::function<void(const QString &expr, const QString &alias)>;

// Checks SQL (must begin with SELECT). Each select item goes to addColumn and
// each FROM item to addTable; empty items are handed to neither. Rest becomes
// the trimmed text from the keyword that ends the FROM list to the end, and
// is left unchanged when no such keyword comes. On a fault nothing is handed
// over for the item at fault and Rest is unchanged.
void ParseViewSelect(const QString &SQL, const TkrSelectItemSink &addColumn,
                     const TkrSelectItemSink &addTable, QString &Rest);

// Splits the trimmed text between FromPos and ToPos (inclusive) into
// expression and alias: the alias is the last word after a blank, a closing
// quote, a closing parenthesis or a comment, and needs two characters. An
// empty text assigns nothing. Raises on a fault inside the item.
void SplitSelectItem(const QString &Text, int FromPos, int ToPos, QString &Expr, QString &Alias);
