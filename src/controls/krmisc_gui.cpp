#include "controls/krmisc_gui.h"

#include "common/krenv.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"

#include <QComboBox>
#include <QMenu>
#include <QPointer>

namespace {

QPointer<QMenu> gMemoPopupMenu;

} // namespace

void SetRequiredColor(QComboBox *combo)
{
    if (!combo)
        return;
    // The same colours as the controls' own rule; the palette reaches the edit part.
    ApplyInputColor(combo, combo->currentText().isEmpty() ? RequiredColor() : InputColor());
}

void SetupMemo(TkrMemo *memo, const TkrMemoProp &prop, QMenu *popup)
{
    if (!memo)
        return;
    // The memo's text is handed to callers as a string, so no byte-order mark
    // can reach a saved file from here; the callers choose the encoding.
    memo->AssignProp(prop);
    memo->SetPopupMenu(popup ? popup : MemoPopupMenu());
    memo->SetMacroList(&gMacroList);
}

void SetMemoPopupMenu(QMenu *menu)
{
    gMemoPopupMenu = menu;
}

QMenu *MemoPopupMenu()
{
    return gMemoPopupMenu.data();
}
