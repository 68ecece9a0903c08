#pragma once
// The user's preferences: one process-wide record and its settings store.

#include "krtypes.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

// What happens after a figure is placed on a diagram.
enum TkrDiagramMode : std::uint8_t { dmArrow, dmContinue };
// Sort order of the model explorer.
enum TkrExpSortType : std::uint8_t { esLogical, esPhysical, esAuto };
// Middle-button scrolling.
enum TkrScrollMode : std::uint8_t { smAuto, smDrag, smNone };
// How editing one name changes the other.
enum TkrNameSyncType : std::uint8_t { nsAlSync, nsEqSync, nsBlankSync, nsNone };
// Input-method state in name edits.
enum TkrIMEType : std::uint8_t { itON, itOFF, itNone };
// Whether deleting a relationship also deletes the attributes it generated.
enum TkrRelationEraseMode : std::uint8_t { rmErase, rmNotErase };

// Settings of the SQL editors. Plain data: the editor widget applies them
// (with its fixed settings: fixed-pitch font, "--" line comments, "'" strings,
// "/*" ... "*/" drawn in the comment colours, left bar of five digits).
// Colours are TColor values; a mark is visible when its colour is not clNone.
struct TkrMemoPropData
{
    QString FontName = QStringLiteral(u"ＭＳ ゴシック");
    int FontSize = 10;
    TColor FontColor = clWindowText;
    TColor Color = clWindow;
    bool AutoIndent = false;
    bool BackSpaceUnIndent = false;
    bool FreeCaret = false;
    bool InTab = false;
    bool NextLine = true;
    bool TabIndent = false;
    bool SoftTab = false;
    int TabSize = 8;
    bool SelMove = true;
    bool ShowRecNo = true;
    bool ShowRuler = true;
    int RulerSize = 10;
    TColor EOFColor = clNone;
    TColor CRColor = 0x808000;
    TColor ULColor = clNone;
    TColor CommentColor = 0x008000;
    TColor CommentBkColor = clNone;
    TColor ConstColor = clNone;
    TColor ConstBkColor = clNone;
    TColor ReserveColor = 0xFF0000;
    TColor ReserveBkColor = clNone;
};

// One keyboard shortcut of the main window: the settings value name, the
// action's object name and its built-in key (portable text, empty for none).
// A shortcut kept as its portable text ("Ctrl+Shift+S"; empty: none): the
// record is made at start-up without the window-system library, which only
// the conversions to and from QKeySequence, made where keys are used, need.
class TkrShortcut
{
public:
    TkrShortcut() = default;
    TkrShortcut(const QKeySequence &keys)
        : m_text(keys.toString(QKeySequence::PortableText))
    {
    }
    // The text as written, taken as it stands.
    static TkrShortcut FromPortableText(const QString &text)
    {
        TkrShortcut s;
        s.m_text = text;
        return s;
    }
    operator QKeySequence() const { return QKeySequence::fromString(m_text, QKeySequence::PortableText); }
    QString toString(QKeySequence::SequenceFormat format = QKeySequence::PortableText) const
    {
        return QKeySequence(*this).toString(format);
    }
    bool isEmpty() const { return m_text.isEmpty(); }
    friend bool operator==(const TkrShortcut &a, const QKeySequence &b) { return QKeySequence(a) == b; }

private:
    QString m_text;
};

struct TkrShortcutDef
{
    const char *valueName;
    const char *actionName;
    const char *builtin;
};
constexpr int kShortcutCount = 50;
// In the order in which the shortcuts are read and written.
extern const TkrShortcutDef kShortcutDefs[kShortcutCount];

// Settings a new model takes over from the options; the model keeps its own
// copy, so the two records share these fields under the same names.
struct TkrModelDefaults
{
    TkrNameType EntityNameType = ntPhysicalName;
    TkrDefType EntityDefType = dtComment;
    TkrCommentType TabCommentType = ctDefinition;
    QString TabCommentStr;
    TkrNameType AttrNameType = ntPhysicalName;
    TkrDefType AttrDefType = dtComment;
    TkrCommentType ColCommentType = ctDefinition;
    QString ColCommentStr;
    bool InferDomain = false;
    bool InferPK = false;
    bool InferFKIndex = false;
    bool InferFKName = false;
    bool ShowPK = true;
    bool ShowFK = true;
    bool ShowAK = true;
    bool ShowExtent = false;
    bool ShowExtentPct = true;
    bool ShowExtentTrn = true;
    bool ShowExtentTBS = true;
    bool ShowExtentStorage = true;
    bool ShowExtentCacheLog = true;
    bool DQuote = false;
    bool DropSQL = false;
    bool ShowSchema = false;
    bool PrePostSQL = true;
    bool CreateTBS = false;
};

// The table comment kinds as the lists offer them, in this order:
// definition, logical name, both with a line break, both with a separator,
// none. A table comment has no code-set form, so every stored kind from 4 on
// means none: the lists have always stored 4, the forward and reverse windows
// 6, and files hold both.
constexpr int kTableCommentChoiceCount = 5;
constexpr int kTableCommentNoneIndex = 4;
// The list entry of a stored kind.
int TableCommentIndex(TkrCommentType kind);
// The kind to store for list entry index: the stored kind itself while it
// still means that entry, so a value nobody changed stays as it was; -1 or
// an index out of range keeps it too.
TkrCommentType TableCommentKind(int index, TkrCommentType stored);
// The list texts of the option and model-property windows.
QStringList TableCommentChoices();

struct TkrOption : TkrModelDefaults
{
    TkrShowLevel ShowLevel = slDefine;
    bool ShowGrid = false;
    bool AjustGrid = false;
    int GridX = 16;
    int GridY = 16;
    bool ShowShadow = true;
    bool ShowPage = false;
    double ZoomSize = 1.0;
    bool AjustZoom = true;
    bool ShowCardinality = true;
    bool ShowVerb = true;
    bool ShowViewRelation = true;
    bool ShowHighlight = true;
    TkrERDType LERDType = etIDEF1X;
    TColor LColor = clWindow; // LoadOptions stores the RGB value of the window colour
    TkrERDType PERDType = etIDEF1X;
    TColor PColor = clWindow;
    QString PKeyValue = QStringLiteral("PK_");
    int PKeyType = 0; // 0 prefix, 1 suffix
    QString FKeyValue = QStringLiteral("FK_");
    int FKeyType = 0;
    QString IndexValue = QStringLiteral("IX_");
    int IndexType = 0;
    QString CheckValue = QStringLiteral("CK_");
    int CheckType = 0;
    TkrDiagramMode DiagramMode = dmArrow;
    bool AjustAnchor = true;
    bool AjustLine = true;
    TkrGridEditorMode GridMode = geAccess;
    TkrExpSortType ExpSortType = esLogical;
    TkrScrollMode ScrollMode = smAuto;
    int ScrollAmount = 5;
    int ScrollSize = 3;
    bool ShowAttr = false;
    bool ShowHint = true;
    bool AutoResize = true;
    TEditCharCase LNameCase = ecUpperCase;
    TkrNameSyncType LNameSync = nsEqSync;
    TkrIMEType LNameIME = itNone;
    TEditCharCase PNameCase = ecUpperCase;
    TkrNameSyncType PNameSync = nsNone;
    TkrIMEType PNameIME = itNone;
    bool DelBackMode = true;
    bool HistoryRec = true;
    int HistoryCnt = 99;
    bool ScriptErrStop = false;
    bool ScriptCompDel = false;
    bool ExcelErrStop = false;
    bool ExcelCompDel = false;
    QString AttrDataType;
    int AttrLength = 0;
    int AttrScale = 0;
    bool AttrNotNull = false;
    // Default referential actions of a new relationship: P parent, C child side;
    // Indent identifying, NonIndent mandatory foreign key, NonIndentNull nullable.
    TkrRIAction RelPInsIndent = raNone;
    TkrRIAction RelPUpdIndent = raNone;
    TkrRIAction RelPDelIndent = raNone;
    TkrRIAction RelCInsIndent = raNone;
    TkrRIAction RelCUpdIndent = raNone;
    TkrRIAction RelCDelIndent = raNone;
    TkrRIAction RelPInsNonIndent = raNone;
    TkrRIAction RelPUpdNonIndent = raNone;
    TkrRIAction RelPDelNonIndent = raNone;
    TkrRIAction RelCInsNonIndent = raNone;
    TkrRIAction RelCUpdNonIndent = raNone;
    TkrRIAction RelCDelNonIndent = raNone;
    TkrRIAction RelPInsNonIndentNull = raNone;
    TkrRIAction RelPUpdNonIndentNull = raNone;
    TkrRIAction RelPDelNonIndentNull = raNone;
    TkrRIAction RelCInsNonIndentNull = raNone;
    TkrRIAction RelCUpdNonIndentNull = raNone;
    TkrRIAction RelCDelNonIndentNull = raNone;
    bool RelCreateMode = false;
    TkrRelationEraseMode RelEraseMode = rmErase;
    bool RelShowMode = true;
    QString RepStrChk = QStringLiteral("@");
    QString Db2Delimiter = QStringLiteral(";");
    QString HiRDelimiter = QStringLiteral("/");
    QString SfwDelimiter = QStringLiteral(";");
    TkrDatabaseType DatabaseType = dtOracle;
    // Folders end with "/"; LoadOptions fills the defaults below gDataFolder.
    QString ERDFolder;
    QString ScriptFolder;
    QString ReportFolder;
    QString TempFolder;
    QString DefDataMap;
    QString DefDateMap;
    QString DefTypeTable;
    QString DefNameTable;
    QString DefStyle;
    QString HistoryFolder;
    QString ScriptRevFolder; // last folder of the DDL-script import
    QString ExcelRevFolder;  // last folder of the Excel import (kept apart from the script folder)
    bool FillShadow = false;
    QString ExcelExt;
    QString CharacterSet = QStringLiteral("UTF8");
    QString KRMemoFont = QStringLiteral(u"MS ゴシック");
    int Encoding = 2; // 0 SHIFT-JIS, 1 UTF-7, 2 UTF-8, 3 UTF-16 LE, 4 UTF-16 BE
    QString OracleHome;
    bool CheckInternet = true;
    int WaitForQuitExcelInterval = 1000;

    // Main-window settings kept with the record until the shell applies them:
    // the shortcut of each action in kShortcutDefs order, and the SQL-editor settings.
    TkrShortcut Shortcuts[kShortcutCount];
    TkrMemoPropData Editor;

    TkrOption();
};

extern TkrOption gOption;

// The values LoadOptions gives where the store holds none: the built-in ones,
// with the folders below gDataFolder.
TkrOption DefaultOptions();
// A folder setting as kept: it ends with a separator. A blank text or a bare
// separator gives def, so the temp sweep and the history never work in the
// file-system root.
QString NormalizeFolder(const QString &text, const QString &def);

// Reads gOption, its shortcuts and editor settings and gReserveWords from the
// settings store; missing or malformed values give the defaults, grid steps
// below 1 give 1 and folders pass NormalizeFolder. Creates the
// temp and script folders. Needs InitCommonServices.
void LoadOptions();
// Writes them back (not the product key's values, not "OPTION\CUSTOM").
// False when the settings store could not be written: the caller tells the
// user (TkrRegistry::SaveErrorMessage); the values stay in memory.
bool SaveOptions();
// Writes the shortcuts alone; false as for SaveOptions.
bool SaveShortcuts();

// The RGB value (0x00BBGGRR) of a colour; system colours are resolved through
// the application palette, clNone stays clNone.
TColor ColorToRGB(TColor color);
