/*
 * Turns flags into a description of a box, hands it to the installed handler and returns the
 * answer. The plain box and the check dialog go the same way: text and title are put into a
 * request, the style is worked out from the low 16 bits of the flags, and runRequest() calls the
 * handler or writes to stderr. Handler and title are process-wide state without a lock, and a
 * change to either holds for the boxes after it.
 */
#include "platform/msgbox.h"

#include "platform/krformat.h"

#include <cmath>
#include <cstdio>

namespace {

TkrMsgBoxHandler &handlerSlot()
{
    // Built at the first call, so it is ready even when used while other globals are being set up.
    static TkrMsgBoxHandler handler;
    return handler;
}

QString &titleSlot()
{
    static QString title = QStringLiteral("Krerano");
    return title;
}

QList<int> windowsButtons(int group)
{
    switch (group) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int defaultIndex(int flags)
{
    // MB_DEFBUTTON2 is 0x100, which gives 1, the second button.
    return (flags & 0x300) >> 8; // 0-based
}

int runRequest(TkrMsgRequest &request)
{
    const TkrMsgBoxHandler &handler = handlerSlot();
    if (handler)
        return handler(request);
    // No window to show it in: leave the text where someone can read it.
    const QByteArray line = (request.caption + QStringLiteral(": ") + request.text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return request.style.defaultButton;
}

} // namespace

// The icon group's two bits are read together, so 0x30 is the warning icon.
static TkrMsgIcon iconOfFlags(int flags, TkrMsgIcon otherwise)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        return TkrMsgIcon::Error;
    case MB_ICONQUESTION:
        return TkrMsgIcon::Question;
    case MB_ICONEXCLAMATION:
        return TkrMsgIcon::Warning;
    case MB_ICONASTERISK:
        return TkrMsgIcon::Information;
    default:
        return otherwise;
    }
}

TkrMsgBoxStyle krMsgBoxStyle(int flags)
{
    flags &= 0xFFFF;
    TkrMsgBoxStyle style;
    style.buttons = windowsButtons(flags & MB_TYPEMASK);
    style.icon = iconOfFlags(flags, TkrMsgIcon::None);
    // A default beyond the last button falls back to the first, as the
    // platform box did.
    const int d = defaultIndex(flags);
    // MB_YESNO with MB_DEFBUTTON3 gives d = 2 with two buttons, so the default is IDYES.
    style.defaultButton = d < style.buttons.size() ? style.buttons.at(d) : style.buttons.first();
    // The box can only be closed without a button when it has Cancel, or when
    // OK is its only button.
    if (style.buttons.contains(IDCANCEL))
        style.escapeButton = IDCANCEL;
    else if (style.buttons.size() == 1)
        style.escapeButton = IDOK;
    return style;
}

TkrMsgBoxStyle krMsgDlgCheckStyle(int flags)
{
    flags &= 0xFFFF;
    TkrMsgBoxStyle style;
    const QList<int> present = windowsButtons(flags & MB_TYPEMASK);
    static const int kOrder[] = {IDYES, IDNO, IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE};
    for (int id : kOrder) {
        if (present.contains(id))
            style.buttons.append(id);
    }
    // The check dialog has no icon-less style: anything else is information.
    style.icon = iconOfFlags(flags, TkrMsgIcon::Information);
    // Counted from 1 here. A d of 1 may be MB_DEFBUTTON1 or no flag at all, both 0, so it does not
    // pick the first button: OK, else Yes, else Retry is taken. Positions follow the order above:
    // Retry/Cancel is listed as Cancel, Retry, so MB_DEFBUTTON2 means Retry.
    const int d = defaultIndex(flags) + 1;
    if (d > 1 && d <= style.buttons.size()) {
        style.defaultButton = style.buttons.at(d - 1);
    } else if (style.buttons.contains(IDOK)) {
        style.defaultButton = IDOK;
    } else if (style.buttons.contains(IDYES)) {
        style.defaultButton = IDYES;
    } else {
        style.defaultButton = IDRETRY;
    }
    // Abort/Retry/Ignore has none of these, so its escapeButton stays 0.
    if (style.buttons.contains(IDCANCEL))
        style.escapeButton = IDCANCEL;
    else if (style.buttons.contains(IDNO))
        style.escapeButton = IDNO;
    else if (style.buttons.contains(IDOK))
        style.escapeButton = IDOK;
    return style;
}

QString krMsgDlgCheckText(const QString &text, const TkrCheckItems &items)
{
    QString out = text;
    for (const TkrCheckItem &item : items) {
        // L x 2 x 1.7 blanks, rounded half to even (the default rounding mode).
        const auto blanks = static_cast<qsizetype>(std::nearbyint(double(item.caption.size()) * 2.0 * 1.7));
        // A caption of 5 characters gets 5 x 2 x 1.7 = 17 blanks.
        out += QStringLiteral("\r\n\r\n");
        out += QString(blanks, QLatin1Char(' '));
    }
    return out;
}

TkrMsgBoxHandler krSetMsgBoxHandler(TkrMsgBoxHandler handler)
{
    // The slot is overwritten in the next line, so what the move leaves in it does not matter.
    TkrMsgBoxHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

QString krApplicationTitle()
{
    return titleSlot();
}

void krSetApplicationTitle(const QString &title)
{
    titleSlot() = title;
}

TkrMsgBoxTitle::TkrMsgBoxTitle(const QString &title)
    : FOld(titleSlot())
{
    titleSlot() = title;
}

TkrMsgBoxTitle::~TkrMsgBoxTitle()
{
    // Also undoes a krSetApplicationTitle() made inside the scope. Nested scopes must end in
    // reverse order, as local variables do.
    titleSlot() = FOld;
}

int MsgBox(const QString &text, int flags)
{
    TkrMsgRequest request;
    request.caption = krApplicationTitle();
    request.text = text;
    request.flags = flags & 0xFFFF;
    request.style = krMsgBoxStyle(request.flags);
    return runRequest(request);
}

int MsgBoxFmt(const QString &format, const QVariantList &args, int flags)
{
    // krFormat() throws on a mismatch before a box is shown.
    return MsgBox(krFormat(format, args), flags);
}

int MsgDlgCheck(const QString &text, int flags, const TkrCheckItems &items)
{
    TkrMsgRequest request;
    request.checkDialog = true;
    request.caption = krApplicationTitle();
    request.text = krMsgDlgCheckText(text, items);
    request.flags = flags & 0xFFFF;
    request.style = krMsgDlgCheckStyle(request.flags);
    request.items = items;
    const int result = runRequest(request);
    // An answer outside 1 to 7, such as 0 from a handler, becomes IDOTHER; MsgBox() passes the
    // handler's answer on as it is.
    return (result >= IDOK && result <= IDNO) ? result : IDOTHER;
}

int MsgDlgCheckFmt(const QString &format, const QVariantList &args, int flags, const TkrCheckItems &items)
{
    return MsgDlgCheck(krFormat(format, args), flags, items);
}
