#pragma once
// Saved connection passwords are kept scrambled, not encrypted: the random key
// travels inside the text, so this only keeps a password from being read at a
// glance. The stored form must stay readable by existing connection lists.

#include <QString>

// 2n + 4 symbols for a password of n CP932 bytes (padded with blanks to at
// least 64, so 132 symbols for short passwords); empty for an empty password.
// A password CP932 cannot carry is kept as its UTF-8 bytes in the same layout
// behind a leading "!", which no entry of the CP932 form starts with.
QString ScramblePassword(const QString &password);
// The password, without blanks and control characters at its ends; damaged
// input gives a wrong or empty text, never an error.
QString UnscramblePassword(const QString &scrambled);
