#pragma once
// printf-like formatting in the style the message texts are written in:
// "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d (integer), u (unsigned), x (hex), s (text), f, e, g, n (number with
// thousands separators), m (as n) and "%%". Width and precision may be "*",
// taken from the arguments.

#include <QString>
#include <QVariantList>

// Throws EkrFormatError when the text and the arguments do not match
// (unknown type, too few arguments, a text given for "%d" ...).
QString krFormat(const QString &format, const QVariantList &args);
