#pragma once
// The order of names in lists and documents.

#include <QString>

// Case-insensitive ordinal comparison: a-z compare as A-Z, everything else by
// UTF-16 code unit; a text that is a prefix of the other comes first.
int CompareTextAZ(const QString &a, const QString &b);
