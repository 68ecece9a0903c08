#pragma once
// The subtype editor's write-back without its window.

#include <QString>

class TkrSubTypeInstance;

struct TkrSubTypeInput
{
    int Column = 0; // 0 for none, else the parent's attribute index + 1
    int Type = 0;   // TkrSubTypeType
    int ShowType = 0;
    QString Definition;
};

// The controls' values of the subtype.
TkrSubTypeInput ReadSubType(const TkrSubTypeInstance &s);
// Writes them back; the member relationships take the show type.
void WriteSubType(TkrSubTypeInstance &s, const TkrSubTypeInput &in);
