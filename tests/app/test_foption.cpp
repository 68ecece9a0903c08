// The options dialog: every control to its option and back, the shortcut
// keys, Cancel, the frames' enabling rules and the pages as shown.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "apptestutil.h"
#include "winparts/dboptionframe.h"
#include "app/foption.h"
#include "common/krreg.h"
#include "common/reservedwords.h"
#include "controls/krcomctrls.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

class OptionTest : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
    }

    // Runs the dialog from the main window's command; edit works on the open
    // dialog, which is then closed with the given button.
    void RunDialog(const std::function<void(TfrmOption &)> &edit, const char *button = "btnOk")
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TfrmOption *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            edit(*dlg);
            dlg->findChild<QPushButton *>(QString::fromLatin1(button))->click();
            ran = true;
        });
        main->Action(u"actOption"_s)->trigger();
        EXPECT_TRUE(ran);
    }
};

// The state of a control as one value: tick, index, number or text.
QVariant ControlValue(TfrmOption &dlg, const QString &name)
{
    if (QButtonGroup *g = dlg.RadioGroup(name))
        return g->checkedId();
    QWidget *w = dlg.findChild<QWidget *>(name);
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked();
    if (auto *r = qobject_cast<QRadioButton *>(w))
        return r->isChecked();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex());
    if (auto *s = qobject_cast<QSlider *>(w))
        return s->value();
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return {};
}

void SetControl(TfrmOption &dlg, const QString &name, const QVariant &value)
{
    if (QButtonGroup *g = dlg.RadioGroup(name)) {
        g->button(value.toInt())->click();
        return;
    }
    QWidget *w = dlg.findChild<QWidget *>(name);
    ASSERT_TRUE(w) << name.toStdString();
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(value.toBool());
    else if (auto *r = qobject_cast<QRadioButton *>(w))
        r->click();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->isEditable() ? c->setEditText(value.toString()) : c->setCurrentIndex(value.toInt());
    else if (auto *s = qobject_cast<QSlider *>(w))
        s->setValue(value.toInt());
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(value.toInt());
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value.toString());
    else
        FAIL() << "no control kind for " << name.toStdString();
}

struct ControlCase
{
    const char *control;
    QVariant value;                  // what the user sets
    std::function<QVariant()> field; // the option field after OK
    QVariant expected;
};

#define FIELD(f) [] { return QVariant::fromValue(gOption.f); }
#define ENUM(f) [] { return QVariant(int(gOption.f)); }

// Every value differs from the record's default, so a control that is not
// written back shows.
const QList<ControlCase> &ControlCases()
{
    static const QList<ControlCase> cases{
        {"cmbShowLevel", 4, ENUM(ShowLevel), int(slKey_FK)},
        {"chkShowGrid", true, FIELD(ShowGrid), true},
        {"chkAjustGrid", true, FIELD(AjustGrid), true},
        {"txtGridX", 24, FIELD(GridX), 24},
        {"txtGridY", 100, FIELD(GridY), 100},
        {"chkShowShadow", false, FIELD(ShowShadow), false},
        {"chkShowPage", true, FIELD(ShowPage), true},
        {"cmbZoomSize", 4, FIELD(ZoomSize), 0.67},
        {"chkAjustZoom", false, FIELD(AjustZoom), false},
        {"chkShowCardinality", false, FIELD(ShowCardinality), false},
        {"chkShowVerb", false, FIELD(ShowVerb), false},
        {"chkShowViewRelation", false, FIELD(ShowViewRelation), false},
        {"chkShowHighlight", false, FIELD(ShowHighlight), false},
        {"cmbLERDType", 1, ENUM(LERDType), int(etIE)},
        {"cmbLColor", 12, FIELD(LColor), 0xFF0000},
        {"cmbPERDType", 1, ENUM(PERDType), int(etIE)},
        {"cmbPColor", 9, FIELD(PColor), 0x0000FF},
        {"rdoDiagramMode", 1, ENUM(DiagramMode), int(dmContinue)},
        {"rdoGridMode", 2, ENUM(GridMode), int(geNormal)},
        {"rdoExpSortType", 2, ENUM(ExpSortType), int(esAuto)},
        {"chkAjustAnchor", false, FIELD(AjustAnchor), false},
        {"chkAjustLine", false, FIELD(AjustLine), false},
        {"chkRelCreateMode", true, FIELD(RelCreateMode), true},
        {"ChkRelShowMode", false, FIELD(RelShowMode), false},
        {"rdoRelEraseMode", 1, ENUM(RelEraseMode), int(rmNotErase)},
        {"rdoScrollMode", 2, ENUM(ScrollMode), int(smNone)},
        {"trkScrollAmount", 9, FIELD(ScrollAmount), 9},
        {"trkScrollSize", 12, FIELD(ScrollSize), 12},
        {"chkShowAttr", true, FIELD(ShowAttr), true},
        {"chkShowHint", false, FIELD(ShowHint), false},
        {"chkAutoResize", false, FIELD(AutoResize), false},
        {"chkDelBackMode", false, FIELD(DelBackMode), false},
        {"chkHistoryRec", true, FIELD(HistoryRec), true},
        {"txtHistCount", u"250"_s, FIELD(HistoryCnt), 250},
        {"rdoLNameCase", 0, ENUM(LNameCase), int(ecNormal)},
        {"rdoLNameSync", 0, ENUM(LNameSync), int(nsAlSync)},
        {"rdoLNameIME", 0, ENUM(LNameIME), int(itON)},
        {"rdoPNameCase", 2, ENUM(PNameCase), int(ecLowerCase)},
        {"rdoPNameSync", 2, ENUM(PNameSync), int(nsBlankSync)},
        {"rdoPNameIME", 1, ENUM(PNameIME), int(itOFF)},
        {"cmbAttrDataType", u"VARCHAR2"_s, FIELD(AttrDataType), u"VARCHAR2"_s},
        {"txtAttrLength", u"40"_s, FIELD(AttrLength), 40},
        {"txtAttrScale", u"3"_s, FIELD(AttrScale), 3},
        {"chkAttrNotNull", true, FIELD(AttrNotNull), true},
        {"txtPKey", u"PRI_"_s, FIELD(PKeyValue), u"PRI_"_s},
        {"rdoPKeySuffix", true, FIELD(PKeyType), 1},
        {"txtFKey", u"_FK"_s, FIELD(FKeyValue), u"_FK"_s},
        {"rdoFKeySuffix", true, FIELD(FKeyType), 1},
        {"txtIndex", u"IDX_"_s, FIELD(IndexValue), u"IDX_"_s},
        {"rdoIndexSuffix", true, FIELD(IndexType), 1},
        {"txtRepChkStr", u"#"_s, FIELD(RepStrChk), u"#"_s},
        {"cmbEncoding", 3, FIELD(Encoding), 3},
        {"cmbPInsIndent", 1, ENUM(RelPInsIndent), int(raCascade)},
        {"cmbPUpdNonIndent", 2, ENUM(RelPUpdNonIndent), int(raRestrict)},
        {"cmbPDelNonIndentNull", 3, ENUM(RelPDelNonIndentNull), int(raSetNull)},
        {"cmbCInsNonIndent", 2, ENUM(RelCInsNonIndent), int(raRestrict)},
        {"cmbCUpdIndent", 1, ENUM(RelCUpdIndent), int(raCascade)},
        {"cmbCDelNonIndentNull", 3, ENUM(RelCDelNonIndentNull), int(raSetNull)},
        {"cmbDatabaseType", 7, ENUM(DatabaseType), int(dtSymfoware)},
        {"cmbEntityDefine", 3, ENUM(TabCommentType), 3},
        {"txtEntityDefine", u"|"_s, FIELD(TabCommentStr), u"|"_s},
        {"cmbAttrDefine", 5, ENUM(ColCommentType), 5},
        {"txtAttrDefine", u";"_s, FIELD(ColCommentStr), u";"_s},
        {"chkInferDomain", true, FIELD(InferDomain), true},
        {"chkInferPK", true, FIELD(InferPK), true},
        {"chkInferFKIndex", true, FIELD(InferFKIndex), true},
        {"chkInferFKName", true, FIELD(InferFKName), true},
        {"chkPK", false, FIELD(ShowPK), false},
        {"chkFK", false, FIELD(ShowFK), false},
        {"chkAK", false, FIELD(ShowAK), false},
        {"chkExtent", true, FIELD(ShowExtent), true},
        {"chkExtentPct", false, FIELD(ShowExtentPct), false},
        {"chkExtentTrn", false, FIELD(ShowExtentTrn), false},
        {"chkExtentTBS", false, FIELD(ShowExtentTBS), false},
        {"chkExtentStorage", false, FIELD(ShowExtentStorage), false},
        {"chkExtentCacheLog", false, FIELD(ShowExtentCacheLog), false},
        {"chkDQuote", true, FIELD(DQuote), true},
        {"chkDropSQL", true, FIELD(DropSQL), true},
        {"chkSchema", true, FIELD(ShowSchema), true},
        {"chkPrePostSQL", false, FIELD(PrePostSQL), false},
        {"chkCreateTBS", true, FIELD(CreateTBS), true},
        {"txtDb2Delimiter", u"@"_s, FIELD(Db2Delimiter), u"@"_s},
        {"txtHiRDelimiter", u"//"_s, FIELD(HiRDelimiter), u"//"_s},
        {"txtSfwDelimiter", u"!"_s, FIELD(SfwDelimiter), u"!"_s},
        {"txtERDFolder", u"/data/erd"_s, FIELD(ERDFolder), u"/data/erd/"_s},
        {"txtScriptFolder", u"/data/sql/"_s, FIELD(ScriptFolder), u"/data/sql/"_s},
        {"txtReportFolder", u"/data/rep"_s, FIELD(ReportFolder), u"/data/rep/"_s},
        {"txtTempFolder", u"/data/tmp"_s, FIELD(TempFolder), u"/data/tmp/"_s},
        {"txtHistoryFolder", u"/data/hist"_s, FIELD(HistoryFolder), u"/data/hist/"_s},
        {"txtDefTypeTable", u"/data/types.xml"_s, FIELD(DefTypeTable), u"/data/types.xml"_s},
        {"txtDefNameTable", u"/data/names.csv"_s, FIELD(DefNameTable), u"/data/names.csv"_s},
        {"txtDefStyle", u"/data/style.xml"_s, FIELD(DefStyle), u"/data/style.xml"_s},
        {"chkCheckInternet", false, FIELD(CheckInternet), false},
    };
    return cases;
}

TEST_F(OptionTest, EveryControlIsWrittenOnOkAndShownAgainOnOpen)
{
    RunDialog([](TfrmOption &dlg) {
        for (const ControlCase &c : ControlCases())
            SetControl(dlg, QString::fromLatin1(c.control), c.value);
    });
    for (const ControlCase &c : ControlCases())
        EXPECT_EQ(c.field(), c.expected) << c.control;
    // The comment kinds decide where reverse engineering takes names from.
    EXPECT_EQ(gOption.EntityNameType, ntComment);
    EXPECT_EQ(gOption.EntityDefType, dtCommentStr);

    // The record's values come back into the controls, and survive the store.
    const TkrOption written = gOption;
    gOption = TkrOption();
    LoadOptions();
    TfrmOption dlg(main.get(), main.get());
    for (const ControlCase &c : ControlCases()) {
        const QString name = QString::fromLatin1(c.control);
        QVariant shown = ControlValue(dlg, name);
        QVariant want = c.value;
        if (name.endsWith(u"Folder"_s))
            want = c.expected;
        if (name == u"txtHistCount" || name == u"txtAttrLength" || name == u"txtAttrScale")
            want = c.value.toString();
        EXPECT_EQ(shown.toString(), want.toString()) << c.control;
    }
    EXPECT_EQ(gOption.ZoomSize, written.ZoomSize);
}

TEST_F(OptionTest, CommentKindsSetTheReverseSources)
{
    struct Case
    {
        int tab, col;
        bool nameTable;
        TkrNameType entityName, attrName;
        TkrDefType entityDef, attrDef;
    };
    for (const Case &c : {Case{0, 0, true, ntNameTable, ntNameTable, dtComment, dtComment},
                          Case{0, 0, false, ntPhysicalName, ntPhysicalName, dtComment, dtComment},
                          Case{1, 2, false, ntComment, ntComment, dtCommentCR, dtCommentCR},
                          Case{4, 6, false, ntPhysicalName, ntNone, dtComment, dtNone},
                          Case{3, 4, false, ntComment, ntPhysicalName, dtCommentStr, dtComment}}) {
        gOption = TkrOption();
        TfrmOption dlg(main.get(), main.get());
        dlg.DBFrame()->cmbEntityDefine->setCurrentIndex(c.tab);
        dlg.DBFrame()->cmbAttrDefine->setCurrentIndex(c.col);
        dlg.DBFrame()->chkEntityNameTable->setChecked(c.nameTable);
        dlg.DBFrame()->chkAttrNameTable->setChecked(c.nameTable);
        dlg.SetValues();
        EXPECT_EQ(gOption.EntityNameType, c.entityName) << c.tab;
        EXPECT_EQ(gOption.EntityDefType, c.entityDef) << c.tab;
        EXPECT_EQ(gOption.AttrNameType, c.attrName) << c.col;
        EXPECT_EQ(gOption.AttrDefType, c.attrDef) << c.col;
    }
}

TEST_F(OptionTest, UntouchedOddValuesStayAndGridStepNeverZero)
{
    gOption.ZoomSize = 0.9;
    gOption.TempFolder = u"/old/temp/"_s;
    gOption.HistoryFolder = u"/old/hist/"_s;
    gOption.GridY = 0;
    TfrmOption dlg(main.get(), main.get());
    EXPECT_EQ(ControlValue(dlg, u"cmbZoomSize"_s).toInt(), -1);
    SetControl(dlg, u"txtTempFolder"_s, QString());
    SetControl(dlg, u"txtHistoryFolder"_s, u"/"_s);
    SetControl(dlg, u"txtGridX"_s, 0);
    dlg.SetValues();
    EXPECT_DOUBLE_EQ(gOption.ZoomSize, 0.9);
    // An emptied folder would send the temp sweep and the history to the
    // root: it becomes the default folder, as an empty stored value does.
    EXPECT_EQ(gOption.TempFolder, gDataFolder + u"temp/");
    EXPECT_EQ(gOption.HistoryFolder, gDataFolder + u"temp/");
    EXPECT_EQ(gOption.GridX, 1);
    EXPECT_EQ(gOption.GridY, 1);

    // A zoom shown as the entry it rounds to stays unless another is chosen.
    gOption.ZoomSize = 0.666;
    {
        TfrmOption shown(main.get(), main.get());
        EXPECT_EQ(ControlValue(shown, u"cmbZoomSize"_s).toInt(), 4);
        shown.SetValues();
        EXPECT_DOUBLE_EQ(gOption.ZoomSize, 0.666);
    }
    {
        TfrmOption chosen(main.get(), main.get());
        SetControl(chosen, u"cmbZoomSize"_s, 5);
        chosen.SetValues();
        EXPECT_DOUBLE_EQ(gOption.ZoomSize, 0.5);
    }
}

TEST_F(OptionTest, CancelChangesNothing)
{
    krtest::MsgBoxRecorder boxes;
    QAction *open = main->Action(u"actFileOpen"_s);
    const QKeySequence key = open->shortcut();
    QList<QVariant> before;
    for (const ControlCase &c : ControlCases())
        before << c.field();
    RunDialog(
        [](TfrmOption &dlg) {
            for (const ControlCase &c : ControlCases())
                SetControl(dlg, QString::fromLatin1(c.control), c.value);
            TkrTreeView *tree = dlg.ShortcutTree();
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));
            dlg.ShortcutKey(Qt::Key_Q, Qt::ControlModifier);
        },
        "btnCancel");
    for (int i = 0; i < ControlCases().size(); ++i)
        EXPECT_EQ(ControlCases()[i].field(), before[i]) << ControlCases()[i].control;
    EXPECT_EQ(open->shortcut(), key);
    auto raw = krtest::rawSettingsStore();
    EXPECT_TRUE(raw->allKeys().filter(u"OPTION"_s, Qt::CaseInsensitive).isEmpty());
}

TEST_F(OptionTest, ShortcutKeysRefuseAConflictAndReachTheCommandOnOk)
{
    krtest::MsgBoxScript boxes;
    QAction *fileNew = main->Action(u"actFileNew"_s);
    QAction *fileOpen = main->Action(u"actFileOpen"_s);
    QAction *script = main->Action(u"actScriptReverse"_s);
    RunDialog([&](TfrmOption &dlg) {
        TkrTreeView *tree = dlg.ShortcutTree();
        ASSERT_EQ(tree->topLevelItemCount(), 6);
        int rows = 0;
        for (int i = 0; i < 6; ++i)
            rows += tree->topLevelItem(i)->childCount();
        // One row per command the main window has.
        int commands = 57;
        for (const char *later : {"actCalcSize", "actColorChange"})
            commands -= dlg.parentWidget()->findChild<QAction *>(QString::fromLatin1(later)) ? 0 : 1;
        EXPECT_EQ(rows, commands);
        QTreeWidgetItem *newRow = tree->topLevelItem(0)->child(0);
        QTreeWidgetItem *openRow = tree->topLevelItem(0)->child(1);
        // Captions as the menus show them: no access-key marks.
        EXPECT_EQ(newRow->text(0), u"新規作成(N)..."_s);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                EXPECT_FALSE(tree->topLevelItem(i)->child(j)->text(0).contains(u'&'))
                    << tree->topLevelItem(i)->child(j)->text(0).toStdString();
        EXPECT_EQ(newRow->text(1), u"Ctrl+N"_s);

        struct Key
        {
            QTreeWidgetItem *row;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            QString after;
            int messages;
        };
        const Key keys[] = {
            {openRow, Qt::Key_N, Qt::ControlModifier, u"Ctrl+O"_s, 1},  // Ctrl+N is taken
            {newRow, Qt::Key_N, Qt::ControlModifier, u"Ctrl+N"_s, 0},   // its own key
            {openRow, Qt::Key_A, Qt::ShiftModifier, u"Ctrl+O"_s, 0},    // Shift alone
            {openRow, Qt::Key_F5, Qt::ControlModifier, u"Ctrl+O"_s, 0}, // no letter
            {openRow, Qt::Key_A, Qt::NoModifier, u"Ctrl+O"_s, 0},       // no modifier
            {openRow, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, u"Ctrl+Shift+K"_s, 0},
            {newRow, Qt::Key_Space, Qt::NoModifier, QString(), 0},
            {tree->topLevelItem(0)->child(2), Qt::Key_7, Qt::AltModifier, u"Alt+7"_s, 0},
        };
        for (const Key &k : keys) {
            tree->setCurrentItem(k.row);
            boxes.seen.clear();
            QTest::keyClick(tree, k.key, k.mods);
            EXPECT_EQ(k.row->text(1), k.after) << k.row->text(0).toStdString();
            EXPECT_EQ(boxes.seen.size(), k.messages);
        }
        EXPECT_EQ(boxes.seen.value(0), QString());
        // Space on a category row does nothing.
        tree->setCurrentItem(tree->topLevelItem(1));
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_EQ(tree->topLevelItem(1)->text(1), QString());
    });
    EXPECT_TRUE(fileNew->shortcut().isEmpty());
    EXPECT_EQ(fileOpen->shortcut(), QKeySequence(u"Ctrl+Shift+K"_s));
    EXPECT_EQ(script->shortcut(), QKeySequence(u"Alt+7"_s));
    // Stored: the next start reads the new keys.
    LoadOptions();
    EXPECT_TRUE(gOption.Shortcuts[0].isEmpty());
    EXPECT_EQ(gOption.Shortcuts[1], QKeySequence(u"Ctrl+Shift+K"_s));
}

TEST_F(OptionTest, ConflictMessageText)
{
    krtest::MsgBoxScript boxes;
    TfrmOption dlg(main.get(), main.get());
    TkrTreeView *tree = dlg.ShortcutTree();
    tree->setCurrentItem(tree->topLevelItem(1)->child(3)); // cut
    dlg.ShortcutKey(Qt::Key_C, Qt::ControlModifier);       // copy's key
    EXPECT_EQ(boxes.seen, QStringList{u"同じショートカットが既に存在しています。"_s});
    EXPECT_EQ(tree->topLevelItem(1)->child(3)->text(1), u"Ctrl+X"_s);
}

TEST_F(OptionTest, OkAppliesScrollStepAndModelButtonsFollowTheActiveWindow)
{
    {
        TfrmOption dlg(main.get(), main.get());
        EXPECT_FALSE(dlg.findChild<QPushButton *>(u"btnModelDiagram"_s)->isEnabled());
        EXPECT_FALSE(dlg.findChild<QPushButton *>(u"btnModelDB"_s)->isEnabled());
        // No model: the data-type list stays empty.
        auto *types = dlg.findChild<QComboBox *>(u"cmbAttrDataType"_s);
        types->showPopup();
        types->hidePopup();
        EXPECT_EQ(types->count(), 0);
    }
    TfrmERD *w = main->NewModel();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    RunDialog([](TfrmOption &dlg) {
        EXPECT_TRUE(dlg.findChild<QPushButton *>(u"btnModelDiagram"_s)->isEnabled());
        auto *types = dlg.findChild<QComboBox *>(u"cmbAttrDataType"_s);
        types->showPopup();
        types->hidePopup();
        EXPECT_GT(types->count(), 10);
        SetControl(dlg, u"trkScrollSize"_s, 12);
        SetControl(dlg, u"chkShowAttr"_s, true);
    });
    const auto canvases = w->findChildren<TkrModelViewWidget *>();
    ASSERT_FALSE(canvases.isEmpty());
    for (TkrModelViewWidget *c : canvases) {
        EXPECT_EQ(c->horizontalScrollBar()->singleStep(), 144);
        EXPECT_EQ(c->verticalScrollBar()->singleStep(), 144);
    }
}

TEST_F(OptionTest, FrameEnablingRules)
{
    TfrmOption dlg(main.get(), main.get());
    TfraDBOption *f = dlg.DBFrame();
    EXPECT_FALSE(f->btnNameTable->isVisibleTo(&dlg));
    struct Case
    {
        int kind;
        bool separator, nameTable;
    };
    for (const Case &c : {Case{0, false, true}, Case{3, true, false}, Case{4, false, false},
                          Case{5, true, false}, Case{6, false, false}}) {
        f->cmbAttrDefine->setCurrentIndex(c.kind);
        f->cmbAttrDefineSelect();
        EXPECT_EQ(f->txtAttrDefine->isEnabled(), c.separator) << c.kind;
        EXPECT_EQ(f->lblAttrDefine->isEnabled(), c.separator) << c.kind;
        EXPECT_EQ(f->chkAttrNameTable->isEnabled(), c.nameTable) << c.kind;
    }
    f->cmbEntityDefine->setCurrentIndex(3);
    f->cmbEntityDefineSelect();
    EXPECT_TRUE(f->txtEntityDefine->isEnabled());
    EXPECT_FALSE(f->chkEntityNameTable->isEnabled());

    f->chkExtent->setChecked(true);
    f->chkExtentTrn->setChecked(false);
    f->chkExtent->setChecked(false);
    EXPECT_FALSE(f->chkExtentPct->isEnabled());
    EXPECT_TRUE(f->chkExtentPct->isChecked());
    f->chkExtent->setChecked(true);
    EXPECT_TRUE(f->chkExtentPct->isEnabled());
    EXPECT_FALSE(f->chkExtentTrn->isChecked());

    // Kind 6, which another window once wrote for no comment, shows as no comment.
    gOption.TabCommentType = TkrCommentType(6);
    TfrmOption odd(main.get(), main.get());
    EXPECT_EQ(odd.DBFrame()->cmbEntityDefine->currentIndex(), kTableCommentNoneIndex);
}

TEST_F(OptionTest, ReservedWordButtonEditsTheChosenTypesList)
{
    gReserveWords[dtPostgreSQL] = QStringList{u"OLD"_s};
    TfrmOption dlg(main.get(), main.get());
    SetControl(dlg, u"cmbDatabaseType"_s, int(dtPostgreSQL));
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), u"予約語"_s);
        w->findChild<QPushButton *>(u"btnCancel"_s)->click();
    });
    dlg.findChild<QPushButton *>(u"btnReserveWord"_s)->click();
    EXPECT_EQ(gReserveWords[dtPostgreSQL], QStringList{u"OLD"_s});
}

TEST_F(OptionTest, CustomParametersAreRewrittenWithoutEmptyValues)
{
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Zentavo\\KRER20\\OPTION\\CUSTOM"_s, true));
        reg.WriteString(u"ZETA"_s, u"2"_s);
        reg.WriteString(u"ALPHA"_s, u"1"_s);
        reg.CloseKey();
    }
    RunDialog([](TfrmOption &dlg) {
        QTableWidget *grid = dlg.CustomGrid();
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->item(0, 0)->text(), u"ALPHA"_s);
        EXPECT_EQ(grid->item(1, 1)->text(), u"2"_s);
        // Delete on the empty last row does nothing; typing there opens a new one.
        grid->setCurrentCell(2, 0);
        dlg.findChild<QAction *>(u"btnDelete"_s)->trigger();
        EXPECT_EQ(grid->rowCount(), 3);
        grid->setItem(2, 0, new QTableWidgetItem(u"trace"_s));
        EXPECT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(grid->item(2, 0)->text(), u"TRACE"_s);
        grid->setItem(2, 1, new QTableWidgetItem(u"on"_s));
        grid->setItem(1, 1, new QTableWidgetItem(QString()));
    });
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Zentavo\\KRER20\\OPTION\\CUSTOM"_s, false));
    QStringList names = reg.GetValueNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"ALPHA"_s, u"TRACE"_s}));
    EXPECT_EQ(reg.GetString(u"TRACE"_s, QString()), u"on"_s);
}

TEST_F(OptionTest, BrowseButtonsFillTheirEdits)
{
    const auto savedFolder = TfrmOption::FolderDialog;
    const auto savedFile = TfrmOption::FileDialog;
    QString start, title, filter;
    TfrmOption::FolderDialog = [&](QWidget *, const QString &from) {
        start = from;
        return u"/chosen/erd"_s;
    };
    TfrmOption::FileDialog = [&](QWidget *, const QString &t, const QString &f, const QString &from) {
        start = from;
        title = t;
        filter = f;
        return t.startsWith(u"基本色"_s) ? QString() : u"/chosen/types.xml"_s;
    };
    gOption.DefStyle = u"/keep/style.xml"_s;
    RunDialog([&](TfrmOption &dlg) {
        const QString erd = dlg.findChild<QLineEdit *>(u"txtERDFolder"_s)->text();
        dlg.findChild<QToolButton *>(u"btnERDFolder"_s)->click();
        EXPECT_EQ(start, erd);
        dlg.findChild<QToolButton *>(u"btnDefTypeTable"_s)->click();
        EXPECT_EQ(title, u"データ型テーブルの選択"_s);
        EXPECT_TRUE(filter.contains(u"CSV(カンマ区切り)(*.csv)"_s));
        // A cancelled file dialog keeps the edit.
        dlg.findChild<QToolButton *>(u"btnDefStyle"_s)->click();
        EXPECT_EQ(title, u"基本色情報の選択"_s);
        EXPECT_FALSE(filter.contains(u"*.csv"_s));
    });
    TfrmOption::FolderDialog = savedFolder;
    TfrmOption::FileDialog = savedFile;
    EXPECT_EQ(gOption.ERDFolder, u"/chosen/erd/"_s);
    EXPECT_EQ(gOption.DefTypeTable, u"/chosen/types.xml"_s);
    EXPECT_EQ(gOption.DefStyle, u"/keep/style.xml"_s);
}

TEST_F(OptionTest, PagesRenderNotBlank)
{
    TfrmOption dlg(main.get(), main.get());
    dlg.show();
    QTabWidget *pages = dlg.Pages();
    for (const QString &hidden : {u"tabRelation"_s, u"tabCustom"_s})
        EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dlg.findChild<QWidget *>(hidden))));
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        const QImage img = dlg.grab().toImage();
        const QString name = pages->widget(i)->objectName();
        ASSERT_TRUE(
            img.save(QCoreApplication::applicationDirPath() + u"/krerano-option-"_s + name + u".png"_s));
        EXPECT_GT(krtest::inkIn(img, pages->widget(i)->geometry()).pixels, 200) << name.toStdString();
        EXPECT_TRUE(krtest::drawnInJapaneseFont(pages->tabText(i), dlg.font())) << name.toStdString();
    }
}

} // namespace
