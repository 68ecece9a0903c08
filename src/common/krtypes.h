#pragma once
// Types shared by every layer of the program.

#include <cstdint>

// Target database system of a model. The numbers are stored in model files
// and registry values, so they never change.
enum TkrDatabaseType : std::uint8_t {
    dtOracle = 0,
    dtSQLServer = 1,
    dtPostgreSQL = 2,
    dtMySQL = 3,
    dtDB2 = 4,
    dtSQLAzure = 5,
    dtHiRDB = 6,
    dtSymfoware = 7,
};

constexpr int kDatabaseTypeCount = 8;

// Colour as stored in settings and model files: 0x00BBGGRR for an RGB colour,
// 0xFF0000nn for system colour nn, clNone for no colour.
using TColor = std::int32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);

// Detail shown in entity and view boxes.
enum TkrShowLevel : std::uint8_t { slEntity, slKey, slDefine, slDataType, slKey_FK };

// Diagram notation.
enum TkrERDType : std::uint8_t { etIDEF1X, etIE };

// Referential action of a relationship.
enum TkrRIAction : std::uint8_t { raNone, raCascade, raRestrict, raSetNull };

// Reverse engineering: where logical names and definitions come from.
enum TkrNameType : std::uint8_t { ntPhysicalName, ntNameTable, ntComment, ntNone };
enum TkrDefType : std::uint8_t { dtComment, dtCommentCR, dtCommentStr, dtNone };

// Forward engineering: what a generated table or column comment holds.
enum TkrCommentType : std::uint8_t {
    ctDefinition,
    ctLogicalName,
    ctBothCR,
    ctBothStr,
    ctCodeDefCR,
    ctCodeDefStr,
    ctNone
};

// Enter-key convention of editing grids.
enum TkrGridEditorMode : std::uint8_t { geAccess, geExcel, geNormal };

// Letter case forced by an edit control.
enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// In which model (logical, physical or both) an object or column is shown.
enum TkrShowType : std::uint8_t { stAll, stLogical, stPhysical };

// Whether a data type takes a length or scale.
enum TkrLengthType : std::uint8_t { ltNone, ltOptional, ltMandatory };
