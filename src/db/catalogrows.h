#pragma once
// One row of a catalogue question, read by position, and the small readers
// the modules share.

#include <QList>
#include <QString>
#include <QVariant>

class TkrDbQuery;
class TkrDbTable;

using TkrCatalogueRow = QVariantList;

// The current row of the query (a NULL stays a null QVariant). A value of a
// type the driver could not map raises EkrError with UnmappableTypeText();
// with unmappable given, it sets *unmappable instead and the cell stays null.
TkrCatalogueRow ReadCatalogueRow(const TkrDbQuery &q, bool *unmappable = nullptr);
QString RowText(const TkrCatalogueRow &row, int i);
qint64 RowInt(const TkrCatalogueRow &row, int i);
// A Boolean column in any of the forms drivers hand over ("t", "true", 1).
bool RowFlag(const TkrCatalogueRow &row, int i);
bool RowIsNull(const TkrCatalogueRow &row, int i);

// One row of a whole result a reader keeps (TkrDbTable): the values are
// made when read, alike with the readers above.
struct TkrCatalogueRowRef
{
    const TkrDbTable *table = nullptr;
    int row = 0;
    QVariant value(int i) const;
};
QString RowText(const TkrCatalogueRowRef &row, int i);
qint64 RowInt(const TkrCatalogueRowRef &row, int i);
bool RowFlag(const TkrCatalogueRowRef &row, int i);
bool RowIsNull(const TkrCatalogueRowRef &row, int i);
