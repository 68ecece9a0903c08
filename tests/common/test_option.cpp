#include "common/krenv.h"
#include "common/kroption.h"
#include "common/reservedwords.h"
#include "common/krreg.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <functional>

namespace {

void putRaw(const QString &key, const QString &text)
{
    auto s = krtest::rawSettingsStore();
    s->setValue(key, text);
    s->sync();
}

QString raw(const QString &key)
{
    return krtest::rawSettingsStore()->value(key).toString();
}

bool rawExists(const QString &key)
{
    return krtest::rawSettingsStore()->contains(key);
}

// One stored value of an option field: its key and name, a non-default text,
// what the field holds after loading that text and what it holds on an empty store.
struct FieldCase
{
    const char *key;
    const char *stored;
    std::function<bool(const TkrOption &)> isLoaded;
    std::function<bool(const TkrOption &)> isDefault;
    const char *field;
};

#define FIELD(key, stored, field, loaded, def)                                                               \
    FieldCase                                                                                                \
    {                                                                                                        \
        key, stored, [](const TkrOption &o) { return o.field == (loaded); },                                 \
            [](const TkrOption &o) { return o.field == (def); }, #field                                      \
    }

#define OPT(name, stored, field, loaded, def) FIELD("OPTION/" name, stored, field, loaded, def)

const std::vector<FieldCase> &fieldCases()
{
    static const std::vector<FieldCase> cases = {
        OPT("ShowLevel", "4", ShowLevel, slKey_FK, slDefine),
        OPT("ShowGrid", "1", ShowGrid, true, false),
        OPT("AjustGrid", "1", AjustGrid, true, false),
        OPT("GridX", "8", GridX, 8, 16),
        OPT("GridY", "24", GridY, 24, 16),
        OPT("ShowShadow", "0", ShowShadow, false, true),
        OPT("ShowPage", "1", ShowPage, true, false),
        OPT("ZoomSize", "0.75", ZoomSize, 0.75, 1.0),
        OPT("AjustZoom", "0", AjustZoom, false, true),
        OPT("ShowCardinality", "0", ShowCardinality, false, true),
        OPT("ShowVerb", "0", ShowVerb, false, true),
        OPT("ShowViewRelation", "0", ShowViewRelation, false, true),
        OPT("ShowHighlight", "0", ShowHighlight, false, true),
        OPT("LERDType", "1", LERDType, etIE, etIDEF1X),
        OPT("LColor", "255", LColor, 255, ColorToRGB(clWindow)),
        OPT("PERDType", "1", PERDType, etIE, etIDEF1X),
        OPT("PColor", "65280", PColor, 65280, ColorToRGB(clWindow)),
        OPT("PKeyValue", "P_", PKeyValue, u"P_", u"PK_"),
        OPT("PKeyType", "1", PKeyType, 1, 0),
        OPT("FKeyValue", "F_", FKeyValue, u"F_", u"FK_"),
        OPT("FKeyType", "1", FKeyType, 1, 0),
        OPT("IndexValue", "I_", IndexValue, u"I_", u"IX_"),
        OPT("IndexType", "1", IndexType, 1, 0),
        OPT("CheckValue", "C_", CheckValue, u"C_", u"CK_"),
        OPT("CheckType", "1", CheckType, 1, 0),
        OPT("DiagramMode", "1", DiagramMode, dmContinue, dmArrow),
        OPT("AjustAnchor", "0", AjustAnchor, false, true),
        OPT("AjustLine", "0", AjustLine, false, true),
        OPT("GridMode", "2", GridMode, geNormal, geAccess),
        OPT("ExpSortType", "2", ExpSortType, esAuto, esLogical),
        OPT("ScrollMode", "1", ScrollMode, smDrag, smAuto),
        OPT("ScrollAmount", "9", ScrollAmount, 9, 5),
        OPT("ScrollSize", "12", ScrollSize, 12, 3),
        OPT("ShowAttr", "1", ShowAttr, true, false),
        OPT("ShowHint", "0", ShowHint, false, true),
        OPT("AutoResize", "0", AutoResize, false, true),
        OPT("LNameCase", "2", LNameCase, ecLowerCase, ecUpperCase),
        OPT("LNameSync", "0", LNameSync, nsAlSync, nsEqSync),
        OPT("LNameIME", "0", LNameIME, itON, itNone),
        OPT("PNameCase", "0", PNameCase, ecNormal, ecUpperCase),
        OPT("PNameSync", "2", PNameSync, nsBlankSync, nsNone),
        OPT("PNameIME", "1", PNameIME, itOFF, itNone),
        OPT("DelBackMode", "0", DelBackMode, false, true),
        OPT("HistoryRec", "0", HistoryRec, false, true),
        OPT("HistoryCnt", "5", HistoryCnt, 5, 99),
        FIELD("GUI/SCRIPTREV/ScriptErrStop", "1", ScriptErrStop, true, false),
        FIELD("GUI/SCRIPTREV/ScriptCompDel", "1", ScriptCompDel, true, false),
        FIELD("GUI/EXCELREV/ExcelErrStop", "1", ExcelErrStop, true, false),
        FIELD("GUI/EXCELREV/ExcelCompDel", "1", ExcelCompDel, true, false),
        OPT("AttrDataType", "VARCHAR2", AttrDataType, u"VARCHAR2", QString()),
        OPT("AttrLength", "20", AttrLength, 20, 0),
        OPT("AttrScale", "2", AttrScale, 2, 0),
        OPT("AttrNotNull", "1", AttrNotNull, true, false),
        OPT("RelPInsIndent", "1", RelPInsIndent, raCascade, raNone),
        OPT("RelPUpdIndent", "2", RelPUpdIndent, raRestrict, raNone),
        OPT("RelPDelIndent", "3", RelPDelIndent, raSetNull, raNone),
        OPT("RelCInsIndent", "1", RelCInsIndent, raCascade, raNone),
        OPT("RelCUpdIndent", "2", RelCUpdIndent, raRestrict, raNone),
        OPT("RelCDelIndent", "3", RelCDelIndent, raSetNull, raNone),
        OPT("RelPInsNonIndent", "1", RelPInsNonIndent, raCascade, raNone),
        OPT("RelPUpdNonIndent", "2", RelPUpdNonIndent, raRestrict, raNone),
        OPT("RelPDelNonIndent", "3", RelPDelNonIndent, raSetNull, raNone),
        OPT("RelCInsNonIndent", "1", RelCInsNonIndent, raCascade, raNone),
        OPT("RelCUpdNonIndent", "2", RelCUpdNonIndent, raRestrict, raNone),
        OPT("RelCDelNonIndent", "3", RelCDelNonIndent, raSetNull, raNone),
        OPT("RelPInsNonIndentNull", "1", RelPInsNonIndentNull, raCascade, raNone),
        OPT("RelPUpdNonIndentNull", "2", RelPUpdNonIndentNull, raRestrict, raNone),
        OPT("RelPDelNonIndentNull", "3", RelPDelNonIndentNull, raSetNull, raNone),
        OPT("RelCInsNonIndentNull", "1", RelCInsNonIndentNull, raCascade, raNone),
        OPT("RelCUpdNonIndentNull", "2", RelCUpdNonIndentNull, raRestrict, raNone),
        OPT("RelCDelNonIndentNull", "3", RelCDelNonIndentNull, raSetNull, raNone),
        OPT("RelCreateMode", "1", RelCreateMode, true, false),
        OPT("RelEraseMode", "1", RelEraseMode, rmNotErase, rmErase),
        OPT("RelShowMode", "0", RelShowMode, false, true),
        OPT("RepStrChk", "#", RepStrChk, u"#", u"@"),
        OPT("Db2Delimiter", "@", Db2Delimiter, u"@", u";"),
        OPT("HiRDelimiter", ";", HiRDelimiter, u";", u"/"),
        OPT("SfwDelimiter", "/", SfwDelimiter, u"/", u";"),
        OPT("DatabaseType", "7", DatabaseType, dtSymfoware, dtOracle),
        OPT("EntityName", "3", EntityNameType, ntNone, ntPhysicalName),
        OPT("EntityDef", "2", EntityDefType, dtCommentStr, dtComment),
        OPT("TABComment", "6", TabCommentType, ctNone, ctDefinition),
        OPT("TABCommentStr", ":", TabCommentStr, u":", QString()),
        OPT("AttrName", "1", AttrNameType, ntNameTable, ntPhysicalName),
        OPT("AttrDef", "1", AttrDefType, dtCommentCR, dtComment),
        OPT("COLComment", "5", ColCommentType, ctCodeDefStr, ctDefinition),
        OPT("COLCommentStr", "|", ColCommentStr, u"|", QString()),
        OPT("InferDomain", "1", InferDomain, true, false),
        OPT("InferPK", "1", InferPK, true, false),
        OPT("InferIndex", "1", InferFKIndex, true, false),
        OPT("InferName", "1", InferFKName, true, false),
        OPT("ShowPK", "0", ShowPK, false, true),
        OPT("ShowFK", "0", ShowFK, false, true),
        OPT("ShowAK", "0", ShowAK, false, true),
        OPT("ShowExtent", "1", ShowExtent, true, false),
        OPT("ShowExtentPct", "0", ShowExtentPct, false, true),
        OPT("ShowExtentTrn", "0", ShowExtentTrn, false, true),
        OPT("ShowExtentTBS", "0", ShowExtentTBS, false, true),
        OPT("ShowExtentStorage", "0", ShowExtentStorage, false, true),
        OPT("ShowExtentCacheLog", "0", ShowExtentCacheLog, false, true),
        OPT("DQuote", "1", DQuote, true, false),
        OPT("DropSQL", "1", DropSQL, true, false),
        OPT("ShowSchema", "1", ShowSchema, true, false),
        OPT("PrePostSQL", "0", PrePostSQL, false, true),
        OPT("CreateTBS", "1", CreateTBS, true, false),
        OPT("DefDataMap", "/d/map.csv", DefDataMap, u"/d/map.csv", QString()),
        OPT("DefDateMap", "/d/date.csv", DefDateMap, u"/d/date.csv", QString()),
        OPT("DefTypeTable", "/d/type.csv", DefTypeTable, u"/d/type.csv", QString()),
        OPT("DefNameTable", "/d/name.csv", DefNameTable, u"/d/name.csv", QString()),
        OPT("DefStyle", "/d/style.xml", DefStyle, u"/d/style.xml", QString()),
        FIELD("GUI/SCRIPTREV/ScriptRevFolder", "/in/ddl/", ScriptRevFolder, u"/in/ddl/", QString()),
        FIELD("GUI/EXCELREV/ExcelRevFolder", "/in/xls/", ExcelRevFolder, u"/in/xls/", QString()),
        OPT("Encoding", "4", Encoding, 4, 2),
        OPT("CheckInternet", "0", CheckInternet, false, true),
        OPT("WaitForQuitExcelInterval", "250", WaitForQuitExcelInterval, 250, 1000),
        FIELD("OPTION/EDITOR/FontName", "Mono", Editor.FontName, u"Mono", QStringLiteral(u"ＭＳ ゴシック")),
        FIELD("OPTION/EDITOR/FontSize", "12", Editor.FontSize, 12, 10),
        FIELD("OPTION/EDITOR/FontColor", "1", Editor.FontColor, 1, clWindowText),
        FIELD("OPTION/EDITOR/Color", "2", Editor.Color, 2, clWindow),
        FIELD("OPTION/EDITOR/AutoIndent", "1", Editor.AutoIndent, true, false),
        FIELD("OPTION/EDITOR/BackSpaceUnIndent", "1", Editor.BackSpaceUnIndent, true, false),
        FIELD("OPTION/EDITOR/FreeCaret", "1", Editor.FreeCaret, true, false),
        FIELD("OPTION/EDITOR/InTab", "1", Editor.InTab, true, false),
        FIELD("OPTION/EDITOR/NextLine", "0", Editor.NextLine, false, true),
        FIELD("OPTION/EDITOR/TabIndent", "1", Editor.TabIndent, true, false),
        FIELD("OPTION/EDITOR/SoftTab", "1", Editor.SoftTab, true, false),
        FIELD("OPTION/EDITOR/TabSize", "4", Editor.TabSize, 4, 8),
        FIELD("OPTION/EDITOR/SelMove", "0", Editor.SelMove, false, true),
        FIELD("OPTION/EDITOR/ShowRecNo", "0", Editor.ShowRecNo, false, true),
        FIELD("OPTION/EDITOR/ShowRuler", "0", Editor.ShowRuler, false, true),
        FIELD("OPTION/EDITOR/RulerSize", "20", Editor.RulerSize, 20, 10),
        FIELD("OPTION/EDITOR/EOFColor", "3", Editor.EOFColor, 3, clNone),
        FIELD("OPTION/EDITOR/CRColor", "4", Editor.CRColor, 4, 0x808000),
        FIELD("OPTION/EDITOR/ULColor", "5", Editor.ULColor, 5, clNone),
        FIELD("OPTION/EDITOR/CommentColor", "6", Editor.CommentColor, 6, 0x008000),
        FIELD("OPTION/EDITOR/CommentBkColor", "7", Editor.CommentBkColor, 7, clNone),
        FIELD("OPTION/EDITOR/ConstColor", "8", Editor.ConstColor, 8, clNone),
        FIELD("OPTION/EDITOR/ConstBkColor", "9", Editor.ConstBkColor, 9, clNone),
        FIELD("OPTION/EDITOR/ReserveColor", "10", Editor.ReserveColor, 10, 0xFF0000),
        FIELD("OPTION/EDITOR/ReserveBkColor", "11", Editor.ReserveBkColor, 11, clNone),
    };
    return cases;
}

// Values of the product key: read, never written.
const std::vector<FieldCase> &productCases()
{
    static const std::vector<FieldCase> cases = {
        FIELD("ExcelExt", "xlsx", ExcelExt, u"xlsx", QString()),
        FIELD("CharacterSet", "SJIS", CharacterSet, u"SJIS", u"UTF8"),
        FIELD("KRMemoFont", "Mono", KRMemoFont, u"Mono", QStringLiteral(u"MS ゴシック")),
        FIELD("OracleHome", "/opt/oracle", OracleHome, u"/opt/oracle", QString()),
    };
    return cases;
}

class OptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto s = krtest::rawSettingsStore();
        s->clear();
        s->sync();
        InitCommonServices();
        QDir(gDataFolder).removeRecursively();
    }
    void TearDown() override { DoneCommonServices(); }
};

TEST_F(OptionTest, EmptyStoreGivesEveryDefaultAndMakesTheWorkFolders)
{
    LoadOptions();
    for (const auto *list : {&fieldCases(), &productCases()}) {
        for (const FieldCase &c : *list)
            EXPECT_TRUE(c.isDefault(gOption)) << c.field;
    }
    EXPECT_EQ(gOption.ERDFolder, gDataFolder + u"erd/");
    EXPECT_EQ(gOption.ScriptFolder, gDataFolder + u"Script/");
    EXPECT_EQ(gOption.ReportFolder, gDataFolder + u"Report/");
    EXPECT_EQ(gOption.TempFolder, gDataFolder + u"temp/");
    EXPECT_EQ(gOption.HistoryFolder, gDataFolder + u"temp/");
    EXPECT_FALSE(gOption.FillShadow);
    EXPECT_TRUE(QFileInfo(gDataFolder + u"temp").isDir());
    EXPECT_TRUE(QFileInfo(gDataFolder + u"Script").isDir());
    EXPECT_FALSE(QFileInfo(gDataFolder + u"erd").exists());

    for (int type = 0; type < kDatabaseTypeCount; ++type) {
        QStringList builtin;
        SetDefaultReserveWords(builtin, static_cast<TkrDatabaseType>(type));
        builtin.sort(Qt::CaseInsensitive);
        EXPECT_FALSE(builtin.isEmpty());
        EXPECT_EQ(gReserveWords[type], builtin) << type;
    }
    for (int i = 0; i < kShortcutCount; ++i)
        EXPECT_EQ(gOption.Shortcuts[i].toString(QKeySequence::PortableText),
                  QString::fromLatin1(kShortcutDefs[i].builtin))
            << kShortcutDefs[i].valueName;
}

TEST_F(OptionTest, EveryFieldLoadsFromItsOwnValueName)
{
    for (const auto *list : {&fieldCases(), &productCases()}) {
        for (const FieldCase &c : *list)
            putRaw(QString::fromLatin1(c.key), QString::fromUtf8(c.stored));
    }
    LoadOptions();
    for (const auto *list : {&fieldCases(), &productCases()}) {
        for (const FieldCase &c : *list)
            EXPECT_TRUE(c.isLoaded(gOption)) << c.field << " from " << c.key;
    }
}

TEST_F(OptionTest, SaveWritesEveryFieldUnderItsNameAndLoadReadsItBack)
{
    for (const FieldCase &c : fieldCases())
        putRaw(QString::fromLatin1(c.key), QString::fromUtf8(c.stored));
    LoadOptions();
    gOption.ERDFolder = QStringLiteral("/w/erd/");
    gOption.HistoryFolder = QStringLiteral("/w/hist/");
    gOption.ExcelExt = QStringLiteral("xls");
    const TkrOption saved = gOption;

    krtest::rawSettingsStore()->clear();
    SaveOptions();
    for (const FieldCase &c : fieldCases())
        EXPECT_EQ(raw(QString::fromLatin1(c.key)), QString::fromUtf8(c.stored)) << c.key;
    EXPECT_EQ(raw(QStringLiteral("OPTION/ERDFolder")), u"/w/erd/");
    EXPECT_EQ(raw(QStringLiteral("OPTION/HistoryFolder")), u"/w/hist/");
    EXPECT_EQ(raw(QStringLiteral("OPTION/TempFolder")), gDataFolder + u"temp/");
    EXPECT_EQ(raw(QStringLiteral("OPTION/EDITOR/FontName")), u"Mono");
    EXPECT_EQ(raw(QStringLiteral("OPTION/SHORTCUT/FileNew")), u"Ctrl+N");
    EXPECT_EQ(raw(QStringLiteral("OPTION/SHORTCUT/DBLogOff")), QString());
    EXPECT_TRUE(rawExists(QStringLiteral("OPTION/SHORTCUT/DBLogOff")));
    // The product key's values belong to the user and are never written.
    EXPECT_FALSE(rawExists(QStringLiteral("ExcelExt")));
    EXPECT_FALSE(rawExists(QStringLiteral("OPTION/CUSTOM/FILLSHADOW")));

    gOption = TkrOption();
    LoadOptions();
    for (const FieldCase &c : fieldCases())
        EXPECT_TRUE(c.isLoaded(gOption)) << c.field;
    EXPECT_EQ(gOption.ERDFolder, saved.ERDFolder);
    EXPECT_EQ(gOption.HistoryFolder, saved.HistoryFolder);
}

TEST_F(OptionTest, UnreadableValuesGiveTheDefault)
{
    putRaw(QStringLiteral("OPTION/ZoomSize"), QStringLiteral("big"));
    putRaw(QStringLiteral("OPTION/ShowLevel"), QStringLiteral("5"));
    putRaw(QStringLiteral("OPTION/DatabaseType"), QStringLiteral("-1"));
    putRaw(QStringLiteral("OPTION/GridX"), QStringLiteral("16.5"));
    putRaw(QStringLiteral("OPTION/ShowShadow"), QStringLiteral("no"));
    putRaw(QStringLiteral("OPTION/RepStrChk"), QString());
    putRaw(QStringLiteral("OPTION/HiRDelimiter"), QString());
    LoadOptions();
    EXPECT_EQ(gOption.ZoomSize, 1.0);
    EXPECT_EQ(gOption.ShowLevel, slDefine);
    EXPECT_EQ(gOption.DatabaseType, dtOracle);
    EXPECT_EQ(gOption.GridX, 16);
    EXPECT_TRUE(gOption.ShowShadow);
    EXPECT_EQ(gOption.RepStrChk, u"@");
    EXPECT_EQ(gOption.HiRDelimiter, u"/");
}

TEST_F(OptionTest, GridStepsBelowOneLoadAsOne)
{
    const std::pair<const char *, int> cases[] = {{"0", 1}, {"-3", 1}, {"1", 1}, {"250", 250}};
    for (const auto &[text, step] : cases) {
        SCOPED_TRACE(text);
        putRaw(QStringLiteral("OPTION/GridX"), QString::fromLatin1(text));
        putRaw(QStringLiteral("OPTION/GridY"), QString::fromLatin1(text));
        LoadOptions();
        EXPECT_EQ(gOption.GridX, step);
        EXPECT_EQ(gOption.GridY, step);
    }
}

// A folder that is blank or only a separator would put the temp sweep and the
// history into the root; a folder without its closing separator gets one.
TEST_F(OptionTest, FoldersNeverPointAtTheRoot)
{
    const QString own = gDataFolder + u"own";
    const struct
    {
        QString stored;
        QString loaded;
    } cases[] = {
        {QStringLiteral("/"), gDataFolder + u"temp/"},
        {QStringLiteral("\\"), gDataFolder + u"temp/"},
        {QStringLiteral("  "), gDataFolder + u"temp/"},
        {own, own + u'/'},
        {own + u'/', own + u'/'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.stored));
        putRaw(QStringLiteral("OPTION/HistoryFolder"), c.stored);
        putRaw(QStringLiteral("OPTION/TempFolder"), c.stored);
        LoadOptions();
        EXPECT_EQ(gOption.HistoryFolder, c.loaded);
        EXPECT_EQ(gOption.TempFolder, c.loaded);
    }
}

TEST_F(OptionTest, NameAffixesCanBeClearedButFoldersCannot)
{
    putRaw(QStringLiteral("OPTION/PKeyValue"), QString());
    putRaw(QStringLiteral("OPTION/IndexValue"), QString());
    putRaw(QStringLiteral("OPTION/ERDFolder"), QString());
    putRaw(QStringLiteral("OPTION/TempFolder"), QString());
    LoadOptions();
    EXPECT_EQ(gOption.PKeyValue, QString());
    EXPECT_EQ(gOption.IndexValue, QString());
    EXPECT_EQ(gOption.FKeyValue, u"FK_");
    EXPECT_EQ(gOption.ERDFolder, gDataFolder + u"erd/");
    EXPECT_EQ(gOption.TempFolder, gDataFolder + u"temp/");

    SaveOptions();
    gOption = TkrOption();
    LoadOptions();
    EXPECT_EQ(gOption.PKeyValue, QString());
}

TEST_F(OptionTest, ScriptAndExcelImportFoldersStayApart)
{
    putRaw(QStringLiteral("GUI/SCRIPTREV/ScriptRevFolder"), QStringLiteral("/A/"));
    putRaw(QStringLiteral("GUI/EXCELREV/ExcelRevFolder"), QStringLiteral("/B/"));
    LoadOptions();
    EXPECT_EQ(gOption.ScriptRevFolder, u"/A/");
    EXPECT_EQ(gOption.ExcelRevFolder, u"/B/");
    SaveOptions();
    EXPECT_EQ(raw(QStringLiteral("GUI/SCRIPTREV/ScriptRevFolder")), u"/A/");
    EXPECT_EQ(raw(QStringLiteral("GUI/EXCELREV/ExcelRevFolder")), u"/B/");
}

TEST_F(OptionTest, FoldersInTheProgramFolderMoveToTheDataFolder)
{
    QDir().mkpath(gDataFolder);
    putRaw(QStringLiteral("OPTION/ERDFolder"), gProgramFolder + u"erd/");
    putRaw(QStringLiteral("OPTION/ScriptFolder"), gProgramFolder + u"Script/");
    putRaw(QStringLiteral("OPTION/ReportFolder"), gProgramFolder + u"REPORT/");
    putRaw(QStringLiteral("OPTION/TempFolder"), gProgramFolder + u"temp/");
    putRaw(QStringLiteral("OPTION/HistoryFolder"), gProgramFolder + u"temp/");
    LoadOptions();
    EXPECT_EQ(gOption.ERDFolder, gDataFolder + u"erd/");
    EXPECT_EQ(gOption.ScriptFolder, gDataFolder + u"Script/");
    EXPECT_EQ(gOption.ReportFolder, gProgramFolder + u"REPORT/"); // other letter case stays
    EXPECT_EQ(gOption.TempFolder, gDataFolder + u"temp/");
    EXPECT_EQ(gOption.HistoryFolder, gDataFolder + u"temp/");
    // The moved work folders exist where they now point.
    EXPECT_TRUE(QFileInfo(gDataFolder + u"temp").isDir());
    EXPECT_TRUE(QFileInfo(gDataFolder + u"Script").isDir());
    QDir(gProgramFolder + u"temp").removeRecursively();
    QDir(gProgramFolder + u"Script").removeRecursively();
}

TEST_F(OptionTest, FillShadowIsOnOnlyForTheTextOne)
{
    const std::pair<const char *, bool> cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}};
    for (const auto &[text, on] : cases) {
        SCOPED_TRACE(text);
        putRaw(QStringLiteral("OPTION/CUSTOM/FILLSHADOW"), QString::fromLatin1(text));
        gOption.FillShadow = !on;
        LoadOptions();
        EXPECT_EQ(gOption.FillShadow, on);
    }
    krtest::rawSettingsStore()->remove(QStringLiteral("OPTION/CUSTOM/FILLSHADOW"));
    gOption.FillShadow = true;
    LoadOptions();
    EXPECT_FALSE(gOption.FillShadow);
}

TEST_F(OptionTest, ShortcutsRoundTripAndARemovedOneStaysRemoved)
{
    putRaw(QStringLiteral("OPTION/SHORTCUT/FileSaveAs"), QStringLiteral("Ctrl+Shift+S"));
    putRaw(QStringLiteral("OPTION/SHORTCUT/DBLogOn"), QStringLiteral("F5"));
    putRaw(QStringLiteral("OPTION/SHORTCUT/FileNew"), QString());
    putRaw(QStringLiteral("OPTION/SHORTCUT/FileOpen"), QStringLiteral("Bogus+Key+Name"));
    LoadOptions();
    EXPECT_EQ(gOption.Shortcuts[3], QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(gOption.Shortcuts[48], QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(gOption.Shortcuts[0].isEmpty());
    EXPECT_TRUE(gOption.Shortcuts[1].isEmpty());
    EXPECT_EQ(gOption.Shortcuts[2], QKeySequence(Qt::CTRL | Qt::Key_S));

    SaveOptions();
    EXPECT_EQ(raw(QStringLiteral("OPTION/SHORTCUT/FileSaveAs")), u"Ctrl+Shift+S");
    EXPECT_EQ(raw(QStringLiteral("OPTION/SHORTCUT/FileNew")), QString());
    gOption = TkrOption();
    LoadOptions();
    EXPECT_TRUE(gOption.Shortcuts[0].isEmpty());
    EXPECT_EQ(gOption.Shortcuts[48], QKeySequence(Qt::Key_F5));
}

TEST_F(OptionTest, ColoursAreStoredAsRgbValues)
{
    LoadOptions();
    gOption.LColor = clWindow;
    gOption.PColor = clBtnFace;
    SaveOptions();
    EXPECT_EQ(raw(QStringLiteral("OPTION/LColor")).toInt(), ColorToRGB(clWindow));
    EXPECT_EQ(raw(QStringLiteral("OPTION/PColor")).toInt(), ColorToRGB(clBtnFace));
    EXPECT_GE(ColorToRGB(clWindow), 0);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST_F(OptionTest, ReserveWordsReplaceTheBuiltInListAndIgnoreLetterCase)
{
    putRaw(QStringLiteral("OPTION/RESERVE/MYSQL/FOO"), QString());
    LoadOptions();
    EXPECT_EQ(gReserveWords[dtMySQL], QStringList{QStringLiteral("FOO")});

    gReserveWords[dtMySQL] = {QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("ZETA"),
                              QStringLiteral("a/b")};
    SaveOptions();
    EXPECT_TRUE(rawExists(QStringLiteral("OPTION/RESERVE/MYSQL/Zeta")));
    EXPECT_EQ(raw(QStringLiteral("OPTION/RESERVE/MYSQL/Zeta")), QString());
    EXPECT_FALSE(rawExists(QStringLiteral("OPTION/RESERVE/MYSQL/FOO")));
    LoadOptions();
    EXPECT_EQ(gReserveWords[dtMySQL],
              (QStringList{QStringLiteral("a/b"), QStringLiteral("alpha"), QStringLiteral("Zeta")}));
}

TEST_F(OptionTest, SavingReserveWordsKeepsOnlyTheCurrentSet)
{
    putRaw(QStringLiteral("OPTION/RESERVE/ORACLE/OLDWORD"), QString());
    putRaw(QStringLiteral("OPTION/RESERVE/STRAY/X"), QString());
    LoadOptions();
    ASSERT_EQ(gReserveWords[dtOracle], QStringList{QStringLiteral("OLDWORD")});
    gReserveWords[dtOracle] = {QStringLiteral("NEWWORD")};
    SaveOptions();
    auto s = krtest::rawSettingsStore();
    s->beginGroup(QStringLiteral("OPTION/RESERVE"));
    QStringList keys = s->childGroups();
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("DB2"), QStringLiteral("HIRDB"), QStringLiteral("MYSQL"),
                           QStringLiteral("ORACLE"), QStringLiteral("POSTGRESQL"), QStringLiteral("SQLAZURE"),
                           QStringLiteral("SQLSERVER"), QStringLiteral("SYMFOWARE")}));
    s->beginGroup(QStringLiteral("ORACLE"));
    EXPECT_EQ(s->childKeys(), QStringList{QStringLiteral("NEWWORD")});
    s->endGroup();
    // Built-in words of the other types are written out as well.
    s->beginGroup(QStringLiteral("DB2"));
    EXPECT_EQ(s->childKeys().size(), gReserveWords[dtDB2].size());
}

} // namespace

// Each writer of the settings tells its caller when the store cannot be
// written (here below a regular file, which stops root too), and reports
// success once the same values reach the file.
TEST(SettingsWriters, ReportAStoreThatCannotBeWritten)
{
    const struct
    {
        const char *name;
        std::function<bool()> save;
        const char *written; // text the file holds after the save
    } cases[] = {
        {"SaveOptions", [] { return SaveOptions(); }, "HistoryCnt=42"},
        {"SaveShortcuts", [] { return SaveShortcuts(); }, "Ctrl+Shift+F12"},
        {"SaveRecentFiles", [] { return SaveRecentFiles(); }, "/models/kept.erd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        krtest::UnwritableSettingsStore blocked;
        InitCommonServices();
        gOption.HistoryCnt = 42;
        gOption.Shortcuts[3] = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12);
        gRecentFiles = {QStringLiteral("/models/kept.erd")};
        const QString fileName = gRegistry->FileName();

        EXPECT_FALSE(c.save());
        blocked.Unblock();
        EXPECT_TRUE(c.save());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(c.written));
        DoneCommonServices();
    }
}
