#include "common/krmisc_gui.h"

#include "controls/krstdctl.h"

#include <QComboBox>

void SetRequiredColor(QComboBox *combo)
{
    if (!combo)
        return;
    // The same colours as the controls' own rule; the palette reaches the edit part.
    ApplyInputColor(combo, combo->currentText().isEmpty() ? RequiredColor() : InputColor());
}
