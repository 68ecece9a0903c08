/*
 * Moves the program's options between gOption and the settings store, and supplies their defaults
 * and the table comment choices. One field list per record, the exchange templates, serves both
 * directions: given a Loader it reads, given a Saver it writes, so names and types cannot drift
 * apart. LoadOptions also repairs folders, creates some of them and fills gReserveWords;
 * SaveOptions writes the lists back and removes stale entries. Both work through gRegistry with
 * one key open at a time, so InitCommonServices must have created it and settled gDataFolder
 * first.
 */
#include "common/kroption.h"

#include "common/krenv.h"
#include "common/reservedwords.h"
#include "common/krreg.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include <algorithm>

// Constructed before main, and its constructor reads kShortcutDefs, which is defined below it; the
// table must therefore stay constant data that needs no run-time initialisation.
TkrOption gOption;

// A row's position is also its index in gOption.Shortcuts. The first text is the value name in the
// store, so renaming it loses what users saved; the last is the built-in shortcut in portable
// form, empty for none. A new row needs kShortcutCount raised with it.
const TkrShortcutDef kShortcutDefs[kShortcutCount] = {
    {"FileNew", "actFileNew", "Ctrl+N"},
    {"FileOpen", "actFileOpen", "Ctrl+O"},
    {"FileSave", "actFileSave", "Ctrl+S"},
    {"FileSaveAs", "actFileSaveAs", ""},
    {"FilePrint", "actFilePrint", "Ctrl+P"},
    {"FilePreview", "actFilePreview", ""},
    {"FileExit", "actFileExit", ""},
    {"EditOpen", "actEditOpen", ""},
    {"EditCut", "actEditCut", "Ctrl+X"},
    {"EditCopy", "actEditCopy", "Ctrl+C"},
    {"EditPaste", "actEditPaste", "Ctrl+V"},
    {"EditDelete", "actEditDelete", ""},
    {"EditSelectAll", "actEditSelectAll", "Ctrl+A"},
    {"EditCopyImage", "actEditCopyImage", ""},
    {"ChangeModelType", "actChangeModelType", "Ctrl+M"},
    {"CalcSize", "actCalcSize", ""},
    {"ColorChange", "actColorChange", ""},
    {"DiagramArrow", "actDiagramArrow", ""},
    {"DiagramAttribute", "actDiagramAttribute", ""},
    {"DiagramEntity", "actDiagramEntity", ""},
    {"DiagramView", "actDiagramView", ""},
    {"DiagramSubType", "actDiagramSubtype", ""},
    {"DiagramRelationI", "actDiagramRelationI", ""},
    {"DiagramRelationN", "actDiagramRelationN", ""},
    {"DiagramRelationM", "actDiagramRelationM", ""},
    {"ShapeRectangle", "actShapeRectangle", ""},
    {"ShapeRoundRect", "actShapeRoundRect", ""},
    {"ShapeEllipse", "actShapeEllipse", ""},
    {"ShapeLine", "actShapeLine", ""},
    {"ShapeConnect", "actShapeConnect", ""},
    {"ShapeText", "actShapeText", ""},
    {"ModelEntity", "actModelEntity", ""},
    {"ModelView", "actModelView", ""},
    {"ModelAttr", "actModelAttr", ""},
    {"ModelIndex", "actModelIndex", ""},
    {"ModelRelation", "actModelRelation", ""},
    {"ModelDomain", "actModelDomain", ""},
    {"ModelDefault", "actModelDefault", ""},
    {"ModelRule", "actModelRule", ""},
    {"ModelCode", "actModelCode", ""},
    {"ModelBuffer", "actModelBufferPool", ""},
    {"ModelTBS", "actModelTBS", ""},
    {"EditDelPaste", "actEditDelPaste", "Ctrl+T"},
    {"ModelSubModel", "actModelSubModel", ""},
    {"ModelProperty", "actModelProperty", ""},
    {"DBForward", "actDBForward", ""},
    {"DBReverse", "actDBReverse", ""},
    {"DBComp", "actDBComp", ""},
    {"DBLogOn", "actDBLogon", ""},
    {"DBLogOff", "actDBLogoff", ""},
};

// Puts the built-in shortcuts in place, which LoadOptions later uses as the defaults for values
// not yet stored.
TkrOption::TkrOption()
{
    for (int i = 0; i < kShortcutCount; ++i)
        Shortcuts[i] = TkrShortcut::FromPortableText(QString::fromLatin1(kShortcutDefs[i].builtin));
}

namespace {

// The keys below are built from one another at start-up, in the order they are defined, so a
// parent key must stay above its children.
const QString kProductKey = QStringLiteral("\\Software\\Zentavo\\KRER20");
const QString kOptionKey = kProductKey + QStringLiteral("\\OPTION");
const QString kShortcutKey = kOptionKey + QStringLiteral("\\SHORTCUT");
const QString kEditorKey = kOptionKey + QStringLiteral("\\EDITOR");
const QString kReserveKey = kOptionKey + QStringLiteral("\\RESERVE");
const QString kCustomKey = kOptionKey + QStringLiteral("\\CUSTOM");
const QString kScriptRevKey = kProductKey + QStringLiteral("\\GUI\\SCRIPTREV");
const QString kExcelRevKey = kProductKey + QStringLiteral("\\GUI\\EXCELREV");

// Key names of the reserved-word lists, indexed by TkrDatabaseType.
const QString &reserveKeyName(int type)
{
    // The order must follow TkrDatabaseType: the index is the enumeration's number, and a swapped
    // pair would give one database the stored words of another. The index is not checked, so
    // callers stay within 0 to kDatabaseTypeCount - 1.
    static const QString names[kDatabaseTypeCount] = {
        QStringLiteral("ORACLE"), QStringLiteral("SQLSERVER"), QStringLiteral("POSTGRESQL"),
        QStringLiteral("MYSQL"),  QStringLiteral("DB2"),       QStringLiteral("SQLAZURE"),
        QStringLiteral("HIRDB"),  QStringLiteral("SYMFOWARE")};
    return names[type];
}

// Empty text is a meaningful value for these (no affix); other strings fall
// back to their default when stored empty.
enum class StrKind { DefaultWhenEmpty, Clearable };

// Reads fields of a record from the current key; def gives the defaults.
template <typename R> struct Loader
{
    // The three references are borrowed and must outlive the loader. The caller opens the key
    // before the first read and closes it afterwards; no method here does.
    TkrRegistry &reg;
    R &cur;
    const R &def;

    // The member pointer picks the same field in cur and def, so a value missing from the store
    // takes the default of just that field.
    void boolean(const char *name, bool R::*m) { cur.*m = reg.GetBool(QLatin1String(name), def.*m); }
    void integer(const char *name, int R::*m) { cur.*m = reg.GetInteger(QLatin1String(name), def.*m); }
    void real(const char *name, double R::*m) { cur.*m = reg.GetFloat(QLatin1String(name), def.*m); }
    void color(const char *name, TColor R::*m)
    {
        // The default is resolved to RGB first, so the field holds the same kind of number whether
        // or not a value is stored.
        cur.*m = reg.GetInteger(QLatin1String(name), ColorToRGB(def.*m));
    }
    void string(const char *name, QString R::*m, StrKind kind = StrKind::DefaultWhenEmpty)
    {
        cur.*m = kind == StrKind::Clearable ? reg.GetStoredString(QLatin1String(name), def.*m)
                                            : reg.GetString(QLatin1String(name), def.*m);
    }
    // An ordinal outside the enumeration gives the default.
    template <typename E, typename B> void enumeration(const char *name, E B::*m, int count)
    {
        // Checked as an int before the cast, so an unknown number never becomes an enumerator.
        // With count 5, 0 to 4 are taken, while -1 and 5 give the default.
        const int v = reg.GetInteger(QLatin1String(name), static_cast<int>(def.*m));
        cur.*m = v >= 0 && v < count ? static_cast<E>(v) : def.*m;
    }
};

template <typename R> struct Saver
{
    // Has the same method names and parameters as Loader, because the exchange templates are
    // compiled against both. What only loading needs, the string kind and the enumeration count,
    // is accepted and ignored.
    TkrRegistry &reg;
    const R &cur;

    void boolean(const char *name, bool R::*m) { reg.WriteBool(QLatin1String(name), cur.*m); }
    void integer(const char *name, int R::*m) { reg.WriteInteger(QLatin1String(name), cur.*m); }
    void real(const char *name, double R::*m) { reg.WriteFloat(QLatin1String(name), cur.*m); }
    // System colours are stored resolved, as they look now.
    void color(const char *name, TColor R::*m) { reg.WriteInteger(QLatin1String(name), ColorToRGB(cur.*m)); }
    void string(const char *name, QString R::*m, StrKind = StrKind::DefaultWhenEmpty)
    {
        // Written even when empty; it is the loading side that decides whether an empty text
        // counts as a value or as missing.
        reg.WriteString(QLatin1String(name), cur.*m);
    }
    // Stored as the ordinal, so reordering the enumerators would change the meaning of settings
    // already saved.
    template <typename E, typename B> void enumeration(const char *name, E B::*m, int)
    {
        reg.WriteInteger(QLatin1String(name), static_cast<int>(cur.*m));
    }
};

// The fields of "OPTION" read before the folders, in declared order.
template <typename Io> void exchangeMainFields(Io &io)
{
    using O = TkrOption;
    // The last argument is the number of enumerators. When an enumeration grows it must grow too,
    // or the new last value is saved but read back as the default.
    io.enumeration("ShowLevel", &O::ShowLevel, 5);
    io.boolean("ShowGrid", &O::ShowGrid);
    io.boolean("AjustGrid", &O::AjustGrid);
    io.integer("GridX", &O::GridX);
    io.integer("GridY", &O::GridY);
    io.boolean("ShowShadow", &O::ShowShadow);
    io.boolean("ShowPage", &O::ShowPage);
    io.real("ZoomSize", &O::ZoomSize);
    io.boolean("AjustZoom", &O::AjustZoom);
    io.boolean("ShowCardinality", &O::ShowCardinality);
    io.boolean("ShowVerb", &O::ShowVerb);
    io.boolean("ShowViewRelation", &O::ShowViewRelation);
    io.boolean("ShowHighlight", &O::ShowHighlight);
    io.enumeration("LERDType", &O::LERDType, 2);
    // Going through color means that a system colour becomes a fixed RGB value after a save and a
    // load.
    io.color("LColor", &O::LColor);
    io.enumeration("PERDType", &O::PERDType, 2);
    io.color("PColor", &O::PColor);
    // This and the three other texts marked Clearable may be emptied by the user, and stay empty
    // at the next load.
    io.string("PKeyValue", &O::PKeyValue, StrKind::Clearable);
    io.integer("PKeyType", &O::PKeyType);
    io.string("FKeyValue", &O::FKeyValue, StrKind::Clearable);
    io.integer("FKeyType", &O::FKeyType);
    io.string("IndexValue", &O::IndexValue, StrKind::Clearable);
    io.integer("IndexType", &O::IndexType);
    io.string("CheckValue", &O::CheckValue, StrKind::Clearable);
    io.integer("CheckType", &O::CheckType);
    io.enumeration("DiagramMode", &O::DiagramMode, 2);
    io.boolean("AjustAnchor", &O::AjustAnchor);
    io.boolean("AjustLine", &O::AjustLine);
    io.enumeration("GridMode", &O::GridMode, 3);
    io.enumeration("ExpSortType", &O::ExpSortType, 3);
    io.enumeration("ScrollMode", &O::ScrollMode, 3);
    io.integer("ScrollAmount", &O::ScrollAmount);
    io.integer("ScrollSize", &O::ScrollSize);
    io.boolean("ShowAttr", &O::ShowAttr);
    io.boolean("ShowHint", &O::ShowHint);
    io.boolean("AutoResize", &O::AutoResize);
    io.enumeration("LNameCase", &O::LNameCase, 3);
    io.enumeration("LNameSync", &O::LNameSync, 4);
    io.enumeration("LNameIME", &O::LNameIME, 3);
    io.enumeration("PNameCase", &O::PNameCase, 3);
    io.enumeration("PNameSync", &O::PNameSync, 4);
    io.enumeration("PNameIME", &O::PNameIME, 3);
    io.boolean("DelBackMode", &O::DelBackMode);
    io.boolean("HistoryRec", &O::HistoryRec);
    io.integer("HistoryCnt", &O::HistoryCnt);
    // Not Clearable: an emptied data type comes back as the default at the next load.
    io.string("AttrDataType", &O::AttrDataType);
    io.integer("AttrLength", &O::AttrLength);
    io.integer("AttrScale", &O::AttrScale);
    io.boolean("AttrNotNull", &O::AttrNotNull);
    io.enumeration("RelPInsIndent", &O::RelPInsIndent, 4);
    io.enumeration("RelPUpdIndent", &O::RelPUpdIndent, 4);
    io.enumeration("RelPDelIndent", &O::RelPDelIndent, 4);
    io.enumeration("RelCInsIndent", &O::RelCInsIndent, 4);
    io.enumeration("RelCUpdIndent", &O::RelCUpdIndent, 4);
    io.enumeration("RelCDelIndent", &O::RelCDelIndent, 4);
    io.enumeration("RelPInsNonIndent", &O::RelPInsNonIndent, 4);
    io.enumeration("RelPUpdNonIndent", &O::RelPUpdNonIndent, 4);
    io.enumeration("RelPDelNonIndent", &O::RelPDelNonIndent, 4);
    io.enumeration("RelCInsNonIndent", &O::RelCInsNonIndent, 4);
    io.enumeration("RelCUpdNonIndent", &O::RelCUpdNonIndent, 4);
    io.enumeration("RelCDelNonIndent", &O::RelCDelNonIndent, 4);
    io.enumeration("RelPInsNonIndentNull", &O::RelPInsNonIndentNull, 4);
    io.enumeration("RelPUpdNonIndentNull", &O::RelPUpdNonIndentNull, 4);
    io.enumeration("RelPDelNonIndentNull", &O::RelPDelNonIndentNull, 4);
    io.enumeration("RelCInsNonIndentNull", &O::RelCInsNonIndentNull, 4);
    io.enumeration("RelCUpdNonIndentNull", &O::RelCUpdNonIndentNull, 4);
    io.enumeration("RelCDelNonIndentNull", &O::RelCDelNonIndentNull, 4);
    io.boolean("RelCreateMode", &O::RelCreateMode);
    io.enumeration("RelEraseMode", &O::RelEraseMode, 2);
    io.boolean("RelShowMode", &O::RelShowMode);
    io.string("RepStrChk", &O::RepStrChk);
    io.string("Db2Delimiter", &O::Db2Delimiter);
    io.string("HiRDelimiter", &O::HiRDelimiter);
    io.string("SfwDelimiter", &O::SfwDelimiter);
    // Uses the shared constant, since the same number also sizes the reserved-word lists.
    io.enumeration("DatabaseType", &O::DatabaseType, kDatabaseTypeCount);
    // From here on some stored names differ from their fields, such as EntityName for
    // EntityNameType and InferIndex for InferFKIndex. The stored name is what existing settings
    // use, so it must not be changed to match.
    io.enumeration("EntityName", &O::EntityNameType, 4);
    io.enumeration("EntityDef", &O::EntityDefType, 4);
    io.enumeration("TABComment", &O::TabCommentType, 7);
    io.string("TABCommentStr", &O::TabCommentStr);
    io.enumeration("AttrName", &O::AttrNameType, 4);
    io.enumeration("AttrDef", &O::AttrDefType, 4);
    io.enumeration("COLComment", &O::ColCommentType, 7);
    io.string("COLCommentStr", &O::ColCommentStr);
    io.boolean("InferDomain", &O::InferDomain);
    io.boolean("InferPK", &O::InferPK);
    io.boolean("InferIndex", &O::InferFKIndex);
    io.boolean("InferName", &O::InferFKName);
    io.boolean("ShowPK", &O::ShowPK);
    io.boolean("ShowFK", &O::ShowFK);
    io.boolean("ShowAK", &O::ShowAK);
    io.boolean("ShowExtent", &O::ShowExtent);
    io.boolean("ShowExtentPct", &O::ShowExtentPct);
    io.boolean("ShowExtentTrn", &O::ShowExtentTrn);
    io.boolean("ShowExtentTBS", &O::ShowExtentTBS);
    io.boolean("ShowExtentStorage", &O::ShowExtentStorage);
    io.boolean("ShowExtentCacheLog", &O::ShowExtentCacheLog);
    io.boolean("DQuote", &O::DQuote);
    io.boolean("DropSQL", &O::DropSQL);
    io.boolean("ShowSchema", &O::ShowSchema);
    io.boolean("PrePostSQL", &O::PrePostSQL);
    io.boolean("CreateTBS", &O::CreateTBS);
}

template <typename Io> void exchangeFolders(Io &io)
{
    using O = TkrOption;
    // Kept apart from the other fields because LoadOptions corrects the folders right after
    // reading them, before it reads the late fields.
    io.string("ERDFolder", &O::ERDFolder);
    io.string("ScriptFolder", &O::ScriptFolder);
    io.string("ReportFolder", &O::ReportFolder);
    io.string("TempFolder", &O::TempFolder);
    io.string("HistoryFolder", &O::HistoryFolder);
}

// Has to name the same fields as exchangeFolders; a folder added only there would be loaded
// without being normalised.
QString TkrOption::*const kFolderFields[] = {&TkrOption::ERDFolder, &TkrOption::ScriptFolder,
                                             &TkrOption::ReportFolder, &TkrOption::TempFolder,
                                             &TkrOption::HistoryFolder};

// The fields of "OPTION" read after the folder fix-up.
template <typename Io> void exchangeLateFields(Io &io)
{
    using O = TkrOption;
    io.string("DefTypeTable", &O::DefTypeTable);
    io.string("DefNameTable", &O::DefNameTable);
    io.string("DefDataMap", &O::DefDataMap);
    io.string("DefDateMap", &O::DefDateMap);
    io.string("DefStyle", &O::DefStyle);
    // Stored as a plain number without a range check; GetFileEncoding turns numbers it does not
    // know into Shift-JIS.
    io.integer("Encoding", &O::Encoding);
    io.boolean("CheckInternet", &O::CheckInternet);
    io.integer("WaitForQuitExcelInterval", &O::WaitForQuitExcelInterval);
}

template <typename Io> void exchangeEditor(Io &io)
{
    using P = TkrMemoPropData;
    io.string("FontName", &P::FontName);
    io.integer("FontSize", &P::FontSize);
    // The editor's colours go through integer, not color, so a system colour keeps its code in the
    // store instead of being fixed as RGB.
    io.integer("FontColor", &P::FontColor);
    io.integer("Color", &P::Color);
    io.boolean("AutoIndent", &P::AutoIndent);
    io.boolean("BackSpaceUnIndent", &P::BackSpaceUnIndent);
    io.boolean("FreeCaret", &P::FreeCaret);
    io.boolean("InTab", &P::InTab);
    io.boolean("NextLine", &P::NextLine);
    io.boolean("TabIndent", &P::TabIndent);
    io.boolean("SoftTab", &P::SoftTab);
    io.integer("TabSize", &P::TabSize);
    io.boolean("SelMove", &P::SelMove);
    io.boolean("ShowRecNo", &P::ShowRecNo);
    io.boolean("ShowRuler", &P::ShowRuler);
    io.integer("RulerSize", &P::RulerSize);
    io.integer("EOFColor", &P::EOFColor);
    io.integer("CRColor", &P::CRColor);
    io.integer("ULColor", &P::ULColor);
    io.integer("CommentColor", &P::CommentColor);
    io.integer("CommentBkColor", &P::CommentBkColor);
    io.integer("ConstColor", &P::ConstColor);
    io.integer("ConstBkColor", &P::ConstBkColor);
    io.integer("ReserveColor", &P::ReserveColor);
    io.integer("ReserveBkColor", &P::ReserveBkColor);
}

QKeySequence shortcutFromText(const QString &text)
{
    // Portable text is independent of the interface language, so a setting saved under one
    // language reads the same under another.
    const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < seq.count(); ++i) {
        // One unreadable key drops the whole sequence, since a partly read one would react to
        // other keys than the user chose. Empty text has no keys, skips the loop and gives an
        // empty sequence.
        if (seq[i].key() == Qt::Key_unknown)
            return {};
    }
    return seq;
}

bool lessIgnoringCase(const QString &a, const QString &b)
{
    // Words that differ only in case count as equal here, so their order among themselves is not
    // fixed.
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

void createFolder(const QString &folder)
{
    // mkpath also creates missing parents and succeeds when the folder exists, so repeated calls
    // do no harm.
    if (!folder.isEmpty())
        QDir().mkpath(folder); // a folder that cannot be made is left to the first writer
}

} // namespace

// Turns a system colour code into the RGB value of the current palette and returns other colours
// unchanged.
TColor ColorToRGB(TColor color)
{
    const auto bits = static_cast<quint32>(color);
    // Only a top byte of exactly FF marks a system colour: 0xFF000005 goes on to the palette,
    // while 0x00FF0000 is already a plain colour.
    if ((bits & 0xFF000000u) != 0xFF000000u)
        return color;
    // Windows system colour numbers mapped to the nearest palette role.
    QPalette::ColorRole role = QPalette::Window;
    switch (bits & 0xFFu) {
    case 5:
        role = QPalette::Base;
        break;
    case 7:
        role = QPalette::WindowText;
        break;
    case 8:
        role = QPalette::Text;
        break;
    case 13:
        role = QPalette::Highlight;
        break;
    case 14:
        role = QPalette::HighlightedText;
        break;
    case 15:
        role = QPalette::Button;
        break;
    case 16:
        role = QPalette::Dark;
        break;
    case 17:
        role = QPalette::PlaceholderText;
        break;
    case 18:
        role = QPalette::ButtonText;
        break;
    case 20:
        role = QPalette::Light;
        break;
    case 21:
        role = QPalette::Shadow;
        break;
    case 22:
        role = QPalette::Midlight;
        break;
    case 23:
        role = QPalette::ToolTipText;
        break;
    case 24:
        role = QPalette::ToolTipBase;
        break;
    // Numbers without a role of their own take the Window background set above.
    default:
        break;
    }
    // Without an application object there is no application palette to ask, so a
    // default-constructed one stands in.
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
    const QColor c = palette.color(QPalette::Active, role);
    // Red sits in the lowest byte, the reverse of Qt's own RGB order: red 0x12, green 0x34, blue
    // 0x56 give 0x563412.
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

int TableCommentIndex(TkrCommentType kind)
{
    // A kind below the limit is its own row number; the kinds from there on have no row of their
    // own and share the "none" row.
    return int(kind) < kTableCommentNoneIndex ? int(kind) : kTableCommentNoneIndex;
}

TkrCommentType TableCommentKind(int index, TkrCommentType stored)
{
    // Several kinds can share one row. When the chosen row is the one the stored kind already
    // shows, that kind is kept, so accepting a dialog unchanged does not rewrite it. A row out of
    // range, such as -1 for no selection, also keeps it.
    if (index < 0 || index >= kTableCommentChoiceCount || TableCommentIndex(stored) == index)
        return stored;
    return TkrCommentType(index);
}

QStringList TableCommentChoices()
{
    // The row order is fixed: TableCommentKind casts the row number straight to TkrCommentType,
    // and the last row is the "none" one.
    return {QStringLiteral(u"定義情報をセット"), QStringLiteral(u"論理名をセット"),
            QStringLiteral(u"論理名 + 定義情報 ( 改行コード区切り )"),
            QStringLiteral(u"論理名 + 定義情報 ( 区切り文字指定 )"), QStringLiteral(u"セットしない")};
}

// The folders cannot be declared defaults, because gDataFolder is known only after
// InitCommonServices. Each ends in "/", as code that appends file names expects; temporary and
// history files share one folder.
TkrOption DefaultOptions()
{
    TkrOption def;
    def.ERDFolder = gDataFolder + QStringLiteral("erd/");
    def.ScriptFolder = gDataFolder + QStringLiteral("Script/");
    def.ReportFolder = gDataFolder + QStringLiteral("Report/");
    def.TempFolder = gDataFolder + QStringLiteral("temp/");
    def.HistoryFolder = gDataFolder + QStringLiteral("temp/");
    return def;
}

QString NormalizeFolder(const QString &text, const QString &def)
{
    // The stripped copy only tells whether a real name is left: blanks, "/" or "\\" alone give the
    // default. The text returned is the original, spaces included, with "/" added where no
    // separator ends it, so "/data/erd" becomes "/data/erd/".
    QString bare = text.trimmed();
    bare.remove(u'/');
    bare.remove(u'\\');
    if (bare.isEmpty())
        return def;
    return text.endsWith(u'/') || text.endsWith(u'\\') ? text : text + u'/';
}

void LoadOptions()
{
    // A key that does not open is skipped and its fields keep what gOption held, except the editor
    // settings and word lists, which are reset first.
    TkrRegistry &reg = *gRegistry;
    const TkrOption def = DefaultOptions();
    Loader<TkrOption> load{reg, gOption, def};

    if (reg.OpenKey(kProductKey, true)) {
        // These four sit directly under the product key, and SaveOptions does not write them.
        load.string("ExcelExt", &TkrOption::ExcelExt);
        load.string("CharacterSet", &TkrOption::CharacterSet);
        load.string("KRMemoFont", &TkrOption::KRMemoFont);
        load.string("OracleHome", &TkrOption::OracleHome);
        reg.CloseKey();
    }

    if (reg.OpenKey(kOptionKey, true)) {
        exchangeMainFields(load);
        // Snapping divides by the grid step.
        gOption.GridX = std::max(gOption.GridX, 1);
        gOption.GridY = std::max(gOption.GridY, 1);
        exchangeFolders(load);
        // Has to come before the comparison with the program folder below, which matches only a
        // folder that ends in "/".
        for (QString TkrOption::*folder : kFolderFields)
            gOption.*folder = NormalizeFolder(gOption.*folder, def.*folder);
        // With the default folders this also creates gDataFolder itself, which the directory test
        // below depends on.
        createFolder(gOption.TempFolder);
        createFolder(gOption.ScriptFolder);
        // Older settings pointed into the program folder; move them to the data folder.
        if (QFileInfo(gDataFolder).isDir()) {
            struct Fix
            {
                QString TkrOption::*field;
                const char *sub;
            };
            static const Fix fixes[] = {{&TkrOption::ERDFolder, "erd/"},
                                        {&TkrOption::ScriptFolder, "Script/"},
                                        {&TkrOption::ReportFolder, "Report/"},
                                        {&TkrOption::TempFolder, "temp/"},
                                        {&TkrOption::HistoryFolder, "temp/"}};
            for (const Fix &fix : fixes) {
                const QString sub = QLatin1String(fix.sub);
                // Only an exact match moves. With program folder "/opt/app/", a stored
                // "/opt/app/erd/" becomes gDataFolder + "erd/", while "/opt/app/erd/mine/" is the
                // user's own choice and stays.
                if (gOption.*fix.field == gProgramFolder + sub)
                    gOption.*fix.field = gDataFolder + sub;
            }
            // A moved folder must exist too.
            createFolder(gOption.TempFolder);
            createFolder(gOption.ScriptFolder);
        }
        exchangeLateFields(load);
        reg.CloseKey();
    }

    if (reg.OpenKey(kScriptRevKey, true)) {
        load.string("ScriptRevFolder", &TkrOption::ScriptRevFolder);
        load.boolean("ScriptCompDel", &TkrOption::ScriptCompDel);
        load.boolean("ScriptErrStop", &TkrOption::ScriptErrStop);
        reg.CloseKey();
    }
    if (reg.OpenKey(kExcelRevKey, true)) {
        load.string("ExcelRevFolder", &TkrOption::ExcelRevFolder);
        load.boolean("ExcelCompDel", &TkrOption::ExcelCompDel);
        load.boolean("ExcelErrStop", &TkrOption::ExcelErrStop);
        reg.CloseKey();
    }

    if (reg.OpenKey(kShortcutKey, true)) {
        for (int i = 0; i < kShortcutCount; ++i) {
            // Still holds the shortcut in force, which serves as the default below; on the first
            // load that is the built-in one.
            TkrShortcut &seq = gOption.Shortcuts[i];
            // A shortcut the user removed is stored empty and stays removed.
            const QString text = reg.GetStoredString(QLatin1String(kShortcutDefs[i].valueName),
                                                     seq.toString(QKeySequence::PortableText));
            seq = shortcutFromText(text);
        }
        reg.CloseKey();
    }

    for (int type = 0; type < kDatabaseTypeCount; ++type) {
        QStringList &list = gReserveWords[type];
        list.clear();
        if (reg.OpenKey(kReserveKey + u'\\' + reserveKeyName(type), true)) {
            // The words are the value names themselves; the values carry no data.
            list = reg.GetValueNames();
            reg.CloseKey();
        }
        // Covers a first start and a key that does not open. A list stored without words therefore
        // comes back as the built-in one.
        if (list.isEmpty())
            SetDefaultReserveWords(list, static_cast<TkrDatabaseType>(type));
        // Sorted after either source, so the order does not depend on the store or the built-in
        // table.
        std::sort(list.begin(), list.end(), lessIgnoringCase);
    }

    const TkrMemoPropData editorDefaults;
    // Reset before the key is opened, so a failure to open gives the defaults and not the values
    // of an earlier load.
    gOption.Editor = editorDefaults;
    if (reg.OpenKey(kEditorKey, true)) {
        Loader<TkrMemoPropData> editorLoad{reg, gOption.Editor, editorDefaults};
        exchangeEditor(editorLoad);
        reg.CloseKey();
    }

    if (reg.OpenKey(kCustomKey, true)) {
        // Only the text "1" switches it on; a missing value or other text switches it off.
        gOption.FillShadow = reg.GetString(QStringLiteral("FILLSHADOW"), QString()) == u"1";
        reg.CloseKey();
    }
}

bool SaveShortcuts()
{
    TkrRegistry &reg = *gRegistry;
    if (!reg.OpenKey(kShortcutKey, true))
        return false;
    // Each shortcut is written, including those equal to the built-in one. A removed shortcut is
    // written as empty text, which LoadOptions tells apart from a missing value.
    for (int i = 0; i < kShortcutCount; ++i)
        reg.WriteString(QLatin1String(kShortcutDefs[i].valueName),
                        gOption.Shortcuts[i].toString(QKeySequence::PortableText));
    return reg.CloseKey();
}

bool SaveOptions()
{
    TkrRegistry &reg = *gRegistry;
    // Reads gOption through a const reference, so saving resolves system colours in the store
    // only, not in the running program.
    Saver<TkrOption> save{reg, gOption};

    if (reg.OpenKey(kOptionKey, true)) {
        // The same lists in the same order as in LoadOptions, here without the folder correction
        // between them.
        exchangeMainFields(save);
        exchangeFolders(save);
        exchangeLateFields(save);
        reg.CloseKey();
    }

    if (reg.OpenKey(kScriptRevKey, true)) {
        save.string("ScriptRevFolder", &TkrOption::ScriptRevFolder);
        save.boolean("ScriptCompDel", &TkrOption::ScriptCompDel);
        save.boolean("ScriptErrStop", &TkrOption::ScriptErrStop);
        reg.CloseKey();
    }
    if (reg.OpenKey(kExcelRevKey, true)) {
        save.string("ExcelRevFolder", &TkrOption::ExcelRevFolder);
        save.boolean("ExcelCompDel", &TkrOption::ExcelCompDel);
        save.boolean("ExcelErrStop", &TkrOption::ExcelErrStop);
        reg.CloseKey();
    }

    // The result is not needed here, because the Sync at the end reports on the whole save.
    SaveShortcuts();

    if (reg.OpenKey(kEditorKey, true)) {
        Saver<TkrMemoPropData> editorSave{reg, gOption.Editor};
        exchangeEditor(editorSave);
        reg.CloseKey();
    }

    // Each list is written before its stale words are removed, so a failing
    // store never leaves the user's words deleted and not yet rewritten.
    QSet<QString> ownKeys;
    for (int type = 0; type < kDatabaseTypeCount; ++type) {
        // Noted before the key is opened: were it done after, a key that failed to open would look
        // foreign to the clean-up below and be deleted with the user's words.
        ownKeys.insert(reserveKeyName(type));
        if (!reg.OpenKey(kReserveKey + u'\\' + reserveKeyName(type), true))
            continue;
        QSet<QString> words;
        words.reserve(gReserveWords[type].size());
        for (const QString &word : std::as_const(gReserveWords[type])) {
            if (word.isEmpty())
                continue;
            // Folded on both sides of the comparison, so a stored "select" is kept when the list
            // holds "SELECT".
            words.insert(word.toCaseFolded());
            if (!reg.ValueExists(word))
                reg.WriteString(word, QString());
        }
        // Taken after the writes and as a copy, so deleting values does not disturb the loop over
        // them.
        const QStringList stored = reg.GetValueNames();
        for (const QString &name : stored) {
            if (!words.contains(name.toCaseFolded()))
                reg.DeleteValue(name);
        }
        reg.CloseKey();
    }
    if (reg.OpenKey(kReserveKey, true)) {
        // Clears what does not belong directly under RESERVE: subkeys of no known database type,
        // and loose values. Both lists are read first and the key is closed, because DeleteKey is
        // given a full path.
        const QStringList keys = reg.GetKeyNames();
        const QStringList values = reg.GetValueNames();
        reg.CloseKey();
        for (const QString &key : keys) {
            if (!ownKeys.contains(key))
                reg.DeleteKey(kReserveKey + u'\\' + key);
        }
        // Opened again only when there is something to delete; SaveOptions stores no values at
        // this level, so whatever is found here can go.
        if (!values.isEmpty() && reg.OpenKey(kReserveKey, true)) {
            for (const QString &name : values)
                reg.DeleteValue(name);
            reg.CloseKey();
        }
    }
    // A write group that failed stays pending and is retried by each later
    // sync, so the last one tells whether everything reached the disk.
    return reg.Sync();
}
