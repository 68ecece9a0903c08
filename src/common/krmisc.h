#pragma once
// Small shared services: the file encoding chosen in the options, fonts as
// XML attributes, the default print settings and a few text helpers.

#include "common/krtypes.h"
#include "platform/textcodec.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "common/xmlelement.h"

class TkrXmlWriter;

// The encoding of script and definition files, from the option Encoding
// (0 Shift-JIS, 1 UTF-7, 2 UTF-8, 3 UTF-16 LE, 4 UTF-16 BE, else Shift-JIS).
TkrTextEncoding GetFileEncoding();

// A font as the model file stores it: face, points, colour and four styles.
struct TkrFont
{
    QString Name;
    int Size = 9;
    TColor Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    // The face, size and colour a new font gets (the GUI's default font).
    static TkrFont Default();
    QFont toQFont() const;
    // Takes face, points and styles of f; the colour, which a QFont does not
    // carry, stays.
    void Assign(const QFont &f);
    bool operator==(const TkrFont &) const = default;
};

// Writes prefix + FONTNAME, FONTSIZE, FONTCOLOR, FONTBL, FONTIT, FONTUL,
// FONTSO, in that order, on the element the writer has just started.
void WriteFontAttrs(const QString &prefix, const TkrFont &font, TkrXmlWriter &writer);
// Name, size and colour keep their values when missing or unreadable; the
// four styles are cleared first and set only by a non-zero number.
void ReadFontAttrs(const QString &prefix, const TkrXmlElement &element, TkrFont &font);

// Models and settings made on Windows name faces this system lacks
// ("ＭＳ ゴシック", "FixedSys", ...). Maps them to the Noto CJK faces, fixed
// pitch to fixed pitch, so Japanese text never falls back to a face without
// its glyphs. Idempotent; InitCommonServices calls it.
void InstallFontSubstitutions();

enum TkrPrintOrientation : std::uint8_t { poPortrait = 0, poLandscape = 1 };
// Pen styles with the numbers stored in model files.
enum TkrPenStyle : std::uint8_t {
    psSolid = 0,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

struct TkrPrintOption
{
    int Zoom = 100;
    int PaperIndex = 9; // device paper code, 9 = A4
    TkrPrintOrientation Orientation = poPortrait;
    int MMLeftMargin = 20;
    int MMTopMargin = 20;
    int MMRightMargin = 20;
    int MMBottomMargin = 20;
    int HeaderPos = 15;
    QString HeaderL;
    QString HeaderC;
    QString HeaderR;
    TkrFont HeaderLFont;
    TkrFont HeaderCFont;
    TkrFont HeaderRFont;
    int FooterPos = 15;
    QString FooterL;
    QString FooterC;
    QString FooterR;
    TkrFont FooterLFont;
    TkrFont FooterCFont;
    TkrFont FooterRFont;
    bool BorderVisible = true;
    TColor BorderColor = 0;
    TkrPenStyle BorderStyle = psSolid;
    int BorderWidth = 1;
};

// The default print settings: set at start, by the print dialog and when a
// model is read.
extern TkrPrintOption TkrDefPrintOption;

// Puts the start values (with fresh default fonts) into TkrDefPrintOption.
void InitPrintOption();

// Each of \ / : ; * ? " < > | [ ] becomes "_".
QString ValidFileName(const QString &text);

// "code:name, code:name, ..." pairing the two lists by position (a missing
// name is empty).
QString CodeDefineText(const QStringList &codes, const QStringList &names);

// 1-based position of sub in text behind the first index characters (never
// inside a surrogate pair); 0 when not found. index <= 0 searches all of text.
int AnsiPosAfter(const QString &sub, const QString &text, int index);

// Towards zero, plus 1 when there is a fraction: the ceiling for the
// non-negative sizes callers pass.
qint64 RoundUp(double value);

// In-memory settings of a grid row.
struct GTIMPTInf
{
    bool bUsed = false;
    QString sComp;
    QString sPri;
    QString sDis;
    QString sDup;
    QString sSQL;
};
struct GTIMPTObjInf
{
    bool bChanged = false;
    GTIMPTInf tIMPTInf;
};
// A heap copy that the caller owns.
std::unique_ptr<GTIMPTObjInf> CopyIMPTObjInf(const GTIMPTObjInf &info);
