#pragma once
// Colour style files: the "COLORS" element of a model's style under a root
// "ERD", written on its own and read back from such a file or from any model
// file.

#include <QString>

class TkrBaseStyle;

// Writes the style as a file of its own; the old file stays when writing
// fails (EkrError).
void ExportColorStyle(const TkrBaseStyle &style, const QString &path);

enum class TkrStyleImport { Imported, NoColors };

// Reads the first "COLORS" under the root "ERD" into style. A file the parser
// refuses or whose root is not "ERD" raises EkrError with the user's message
// and leaves style as it was; a file without "COLORS" changes nothing and
// says so through the result.
TkrStyleImport ImportColorStyle(TkrBaseStyle &style, const QString &path);
