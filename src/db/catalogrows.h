#pragma once
// One row of a catalogue question, read by position, and the small readers
// the modules share.

#include <QList>
#include <QString>
#include <QVariant>

class TkrDbQuery;

using TkrCatalogueRow = QVariantList;

// The current row of the query (a NULL stays a null QVariant); a value of a
// type the driver could not map raises EkrError with the message for it.
TkrCatalogueRow ReadCatalogueRow(const TkrDbQuery &q);
QString RowText(const TkrCatalogueRow &row, int i);
qint64 RowInt(const TkrCatalogueRow &row, int i);
// A Boolean column in any of the forms drivers hand over ("t", "true", 1).
bool RowFlag(const TkrCatalogueRow &row, int i);
bool RowIsNull(const TkrCatalogueRow &row, int i);
