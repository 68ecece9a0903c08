/*
 * Turns Qt input events into stored macro entries, copying the fields out because the event does
 * not outlive its handler.
 */
#include "common/krmacro.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

const TKeyMacroData *TkrMacroList::Add(const QEvent *event)
{
    if (!event)
        return nullptr;
    TKeyMacroData d;
    // The type test comes first because it alone makes the downcast valid; a press of Shift alone
    // is recorded too.
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<const QKeyEvent *>(event);
        d.kind = TKeyMacroData::KeyPress;
        d.Key = k->key();
        d.Modifiers = int(k->modifiers().toInt());
        d.Text = k->text();
        d.NativeScanCode = k->nativeScanCode();
        d.NativeVirtualKey = k->nativeVirtualKey();
        d.NativeModifiers = k->nativeModifiers();
        d.AutoRepeat = k->isAutoRepeat();
        d.Count = quint16(k->count());
    } else if (event->type() == QEvent::InputMethod) {
        const auto *im = static_cast<const QInputMethodEvent *>(event);
        // Pre-edit updates change nothing in the text; only the commit is replayed.
        if (im->commitString().isEmpty())
            return nullptr;
        d.kind = TKeyMacroData::InputMethod;
        d.Text = im->commitString();
    } else {
        return nullptr;
    }
    FItems.append(d);
    // Points into FItems, so a later Add or Clear can leave it dangling.
    return &FItems.last();
}
