#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "controls/krmisc_gui.h"

TEST(KrMiscGui, RequiredColourFollowsTheText)
{
    const QColor yellow(0xFF, 0xFF, 0xB0);
    const QColor pink(0xFF, 0xB6, 0xC1);
    for (bool editable : {false, true}) {
        QComboBox combo;
        combo.setEditable(editable);
        SetRequiredColor(&combo);
        EXPECT_EQ(combo.palette().color(QPalette::Base), pink);
        if (editable)
            EXPECT_EQ(combo.lineEdit()->palette().color(QPalette::Base), pink);
        combo.addItem(QStringLiteral("ORCL"));
        combo.setCurrentIndex(0);
        SetRequiredColor(&combo);
        EXPECT_EQ(combo.palette().color(QPalette::Base), yellow);
        if (editable)
            EXPECT_EQ(combo.lineEdit()->palette().color(QPalette::Base), yellow);
    }
    SetRequiredColor(nullptr); // no crash
}
