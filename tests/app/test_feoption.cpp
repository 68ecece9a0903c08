// The editor options dialog: every control to its setting and back, the
// colour grid with its markers, the size limit, OK and Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QGroupBox>
#include <QTimer>

#include "app/feoption.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Walks a table that pairs each checkbox's object name with a flag in the settings record, and
// tests both directions for both starting values. A new option added to the dialog needs its own
// row here to be covered.
TEST(EditorOption, EveryCaretBoxMapsToItsSetting)
{
    struct Case
    {
        const char *box;
        // A pointer to member, so that one loop body can set and read a different flag for each
        // row.
        bool TkrMemoPropData::*field;
    };
    const Case cases[] = {
        {"chkAutoIndent", &TkrMemoPropData::AutoIndent},
        {"chkBackSpaceUnIndent", &TkrMemoPropData::BackSpaceUnIndent},
        {"chkFreeCaret", &TkrMemoPropData::FreeCaret},
        {"chkInTab", &TkrMemoPropData::InTab},
        {"chkNextLine", &TkrMemoPropData::NextLine},
        {"chkTabIndent", &TkrMemoPropData::TabIndent},
        {"chkSoftTab", &TkrMemoPropData::SoftTab},
        {"chkSelMove", &TkrMemoPropData::SelMove},
        {"chkLeftBarVisible", &TkrMemoPropData::ShowRecNo},
        {"chkRulerVisible", &TkrMemoPropData::ShowRuler},
    };
    for (const Case &c : cases) {
        // Both values are tried because one of them may equal the default, and a box that was
        // never filled from the record would then pass by chance.
        for (bool value : {false, true}) {
            TkrMemoPropData prop;
            prop.*c.field = value;
            TfrmEditorOption w(prop);
            auto *box = w.findChild<QCheckBox *>(QString::fromLatin1(c.box));
            ASSERT_TRUE(box) << c.box;
            EXPECT_EQ(box->isChecked(), value) << c.box; // record to control
            box->setChecked(!value);
            EXPECT_EQ(w.Edited().*c.field, !value) << c.box; // control to record
        }
    }
}

TEST(EditorOption, TabSizeRulerAndFontSize)
{
    TkrMemoPropData prop;
    prop.TabSize = 4;
    prop.RulerSize = 8;
    prop.FontSize = 12;
    TfrmEditorOption w(prop);
    auto *tab = w.findChild<QSpinBox *>(u"spnTabSize"_s);
    EXPECT_EQ(tab->value(), 4);
    // A single step takes 4 to 6, so the spin box moves in twos.
    tab->stepUp();
    EXPECT_EQ(w.Edited().TabSize, 6);
    // The buttons are used by position: index 0 stands for 10 and index 1 for 8. Reordering them
    // in the dialog breaks the checks below.
    const QList<QRadioButton *> ruler =
        w.findChild<QGroupBox *>(u"rdoRulerRange"_s)->findChildren<QRadioButton *>();
    ASSERT_EQ(ruler.size(), 2);
    EXPECT_TRUE(ruler[1]->isChecked()); // "8"
    ruler[0]->setChecked(true);
    EXPECT_EQ(w.Edited().RulerSize, 10);
    auto *size = w.findChild<QLineEdit *>(u"txtFontSize"_s);
    EXPECT_EQ(size->text(), u"12"_s);
    // 100 is above the limit, so both the field's own text and the record must come back as 72.
    size->setText(u"100"_s);
    EXPECT_EQ(size->text(), u"72"_s);
    EXPECT_EQ(w.Edited().FontSize, 72);
    size->setText(u"abc"_s); // not a number: the size stays
    EXPECT_EQ(w.Edited().FontSize, 72);
}

TEST(EditorOption, ColourItemsTakeGridColoursAndNone)
{
    TkrMemoPropData prop;
    TfrmEditorOption w(prop);
    w.SelectItem(3); // 予約語
    // Index -1 is the choice of no colour, and the second argument selects the background. A
    // background turns this into white, while the text colour below keeps clNone.
    w.PickColor(-1, true);
    EXPECT_EQ(w.Edited().ReserveBkColor, 0xFFFFFF); // white, not none
    w.PickColor(-1, false);
    EXPECT_EQ(w.Edited().ReserveColor, clNone);
    EXPECT_TRUE(w.LabelShown(false));
    w.PickColor(12, false);
    EXPECT_EQ(w.Edited().ReserveColor, TfrmEditorOption::GridColors()[12]);
    EXPECT_TRUE(w.MarkerShown(12, false));
    EXPECT_FALSE(w.LabelShown(false));
    // Marks have one colour: a right click does nothing, no BG label.
    w.SelectItem(5); // 改行記号, teal by default: a cell of the grid
    // Colour values hold blue, green, red from the high byte down: 0x808000 is blue 80, green 80,
    // red 0, which is teal.
    EXPECT_TRUE(w.MarkerShown(int(TfrmEditorOption::GridColors().indexOf(0x808000)), false));
    EXPECT_FALSE(w.LabelShown(true));
    // A copy, so the pick that follows cannot alter the value it is compared with.
    const TkrMemoPropData before = w.Edited();
    w.PickColor(0, true);
    EXPECT_EQ(w.Edited().CRColor, before.CRColor);
    w.PickColor(0, false);
    EXPECT_EQ(w.Edited().CRColor, 0x000000);
}

TEST(EditorOption, OkCopiesCancelLeavesTheSettings)
{
    auto changeAndClose = [](const char *button) {
        // ShowWindow blocks until the dialog closes, so the clicks are queued beforehand and run
        // inside its event loop.
        QTimer::singleShot(0, [button] {
            auto *w = qobject_cast<TfrmEditorOption *>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            w->findChild<QCheckBox *>(u"chkAutoIndent"_s)->setChecked(true);
            w->SelectItem(1);
            w->PickColor(9, false);
            w->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
    };
    // One record serves both runs. Cancel goes first, so the OK run still starts from the
    // defaults.
    TkrMemoPropData prop;
    changeAndClose("btnCancel");
    EXPECT_FALSE(TfrmEditorOption::ShowWindow(prop));
    EXPECT_FALSE(prop.AutoIndent);
    EXPECT_EQ(prop.CommentColor, TkrMemoPropData().CommentColor);
    changeAndClose("btnOk");
    EXPECT_TRUE(TfrmEditorOption::ShowWindow(prop));
    EXPECT_TRUE(prop.AutoIndent);
    EXPECT_EQ(prop.CommentColor, TfrmEditorOption::GridColors()[9]);
}

TEST(EditorOption, RendersBothPagesNotBlank)
{
    // The braces matter: with round brackets this line would declare a function instead of a
    // dialog.
    TfrmEditorOption w{TkrMemoPropData()};
    auto *pag = w.findChild<QTabWidget *>(u"pagEditor"_s);
    w.show();
    for (int i = 0; i < pag->count(); ++i) {
        // Only the current page of a tab widget is visible, so each one is brought forward before
        // the grab.
        pag->setCurrentIndex(i);
        const QImage img = w.grab().toImage();
        ASSERT_TRUE(
            img.save(QCoreApplication::applicationDirPath() + u"/krerano-editor-option-%1.png"_s.arg(i)));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200) << i;
        EXPECT_TRUE(krtest::drawnInJapaneseFont(pag->tabText(i), pag->font())) << i;
    }
}

} // namespace
