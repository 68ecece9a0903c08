#pragma once
// The text of a view as a server keeps it: servers store a view's query in
// their own layout (case of plain names, quotes, line breaks, AS, repeated
// aliases), so a model's text and the one read back are compared by what
// they say, not by how they are laid out.

#include <QHash>
#include <QString>

#include "common/krtypes.h"

// The view's text as a key: comments and blanks gone, plain names folded the
// way the target folds them (quoted ones kept as written where the target
// tells them apart), quotes gone, AS gone, an alias that repeats the name it
// follows gone, a closing ";" gone, a CREATE VIEW head in front of the
// query gone. String literals stay exactly.
QString ViewTextKey(const QString &text, TkrDatabaseType type);

// An expression (a check, an index's expression) as a key: names folded as
// in a view's text, the casts and the parentheses the server adds gone,
// DATE 'x' and 'x' alike. String literals stay exactly.
QString ExpressionKey(const QString &text, TkrDatabaseType type);

// Canonical forms repeat (a model's columns share a few types, defaults and
// checks): each is made once per text, by make, and then looked up.
template <typename Make> QString Remembered(QHash<QString, QString> &cache, const QString &key, Make make)
{
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    if (cache.size() >= 8192)
        cache.clear();
    return *cache.insert(key, make());
}
