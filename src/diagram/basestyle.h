#pragma once
// Colours, fonts, brushes and pens of the diagram as the model file stores
// them, and the colour and font style of one model ("COLORS").
//
// Colours keep their stored 32-bit values, system colours included; they are
// resolved into real colours only when painting.

#include <cstdint>

#include "common/krmisc.h"
#include "common/krtypes.h"
#include "common/xmlelement.h"

class TkrXmlWriter;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clGray = 0x808080;

// Fill styles with their stored numbers.
enum TkrBrushStyle : std::uint8_t {
    bsSolid = 0,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

struct TkrBrush
{
    TColor Color = clWhite;
    int Style = bsSolid; // stored number, kept as read
    bool operator==(const TkrBrush &) const = default;
};

// Line styles are the stored numbers 0 to 8 (see krpens.h).
struct TkrPen
{
    TColor Color = clBlack;
    int Style = 0;
    int Width = 1;
    bool operator==(const TkrPen &) const = default;
};

class TkrBaseStyle
{
public:
    TkrBaseStyle();

    // Appends "COLORS" with its four children under the element the writer has open.
    void SaveToXML(TkrXmlWriter &w) const;
    // Reads a "COLORS" element. A colour, style or width that is missing or
    // not a 32-bit number keeps its value, like the font attributes: one
    // damaged attribute must not make the model unreadable.
    void LoadFromXML(const TkrXmlElement &node);

    bool operator==(const TkrBaseStyle &) const = default;

    TColor EntityBrush = clWindow;
    TColor EntityPen = clWindowText;
    TColor EntityBrushL = clWindow;
    TColor EntityPenL = clBlue;
    TColor EntityBrushP = clWindow;
    TColor EntityPenP = clRed;
    TkrFont EntityNameFont;
    TkrFont EntityAttrFont;
    TkrFont EntityFKFont;
    TColor ViewBrush = clWindow;
    TColor ViewPen = clWindowText;
    TColor ViewBrushP = clWindow;
    TColor ViewPenP = clRed;
    TColor ViewBrushL = clWindow;
    TColor ViewPenL = clBlue;
    TkrFont ViewNameFont;
    TkrFont ViewAttrFont;
    TColor RelationBrush = clWindow;
    TColor RelationPen = clWindowText;
    TColor RelationBrushL = clWindow;
    TColor RelationPenL = clBlue;
    TColor RelationBrushP = clWindow;
    TColor RelationPenP = clRed;
    TkrFont RelationFont;
    TkrBrush ShapeBrush;
    TkrPen ShapePen;
    TkrFont ShapeFont;
};

// The font new figures and styles start with.
TkrFont DefaultStyleFont();
