#include "common/krmisc_gui.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

void SetRequiredColor(QComboBox *combo)
{
    if (!combo)
        return;
    const QColor color = combo->currentText().isEmpty() ? QColor(0xFF, 0xB6, 0xC1) : QColor(0xFF, 0xFF, 0xB0);
    QPalette pal = combo->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    combo->setPalette(pal);
    if (QLineEdit *edit = combo->lineEdit()) {
        QPalette editPal = edit->palette();
        editPal.setColor(QPalette::Base, color);
        edit->setPalette(editPal);
    }
}
