#pragma once
// krbench xlsx-write FORM.xlsx N OUT.xlsx: N copies of a form's active sheet,
// each named and filled with header cells and 30 body rows, saved as one
// workbook (the definition documents' road).
// krbench xlsx-read FILE.xlsx: opens a workbook and reads every cell of every
// sheet as text (the import's road).

#include <QString>

int RunXlsxWriteJob(const QString &form, const QString &count, const QString &out);
int RunXlsxReadJob(const QString &file);
