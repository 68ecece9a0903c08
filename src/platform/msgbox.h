#pragma once
// Message boxes with the numeric flags and answers of the Windows message box,
// which every caller of the program is written against.
//
// The core only dispatches: a handler installed by the program shows the real
// box (see msgbox_gui.cpp); tests install an answerer. Without a handler the
// text goes to stderr and the default button is the answer, so nothing ever
// blocks in a program without windows.

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// Button group (bits 0-3).
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
// Icon group (bits 4-7).
constexpr int MB_ICONHAND = 0x10;
constexpr int MB_ICONERROR = MB_ICONHAND;
constexpr int MB_ICONSTOP = MB_ICONHAND;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr int MB_ICONASTERISK = 0x40;
constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button (bits 8-9).
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_DEFBUTTON4 = 0x300;

constexpr int MB_TYPEMASK = 0x000F;
constexpr int MB_ICONMASK = 0x00F0;
constexpr int MB_DEFMASK = 0x0F00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// MsgDlgCheck's answer when its dialog closed with no button of its own.
constexpr int IDOTHER = 8;

enum class TkrMsgIcon { None, Error, Question, Warning, Information };

// What a box looks like: its buttons as answers in the order shown, the icon,
// the answer of the default button and of Escape (0 when Escape does nothing).
struct TkrMsgBoxStyle
{
    QList<int> buttons;
    TkrMsgIcon icon = TkrMsgIcon::None;
    int defaultButton = IDOK;
    int escapeButton = 0;
};

// The plain message box: Windows button order, the icon group as given.
TkrMsgBoxStyle krMsgBoxStyle(int flags);
// The check-box dialog: buttons ordered Yes, No, OK, Cancel, Abort, Retry,
// Ignore; any icon bits other than error, question and warning give the
// information icon.
TkrMsgBoxStyle krMsgDlgCheckStyle(int flags);

// A check box of MsgDlgCheck. value is the caller's; it gives the initial
// state and receives the final one.
struct TkrCheckItem
{
    QString caption;
    bool *value = nullptr;
};
using TkrCheckItems = QList<TkrCheckItem>;

// The text of MsgDlgCheck: each item appends CR LF CR LF and a line of blanks
// that reserves the room of its check box.
QString krMsgDlgCheckText(const QString &text, const TkrCheckItems &items);

// One box to show. For the check dialog, text already holds the reserved lines
// and the handler writes the final states into the items' values.
struct TkrMsgRequest
{
    bool checkDialog = false;
    QString caption;
    QString text;
    int flags = 0; // 16 bits
    TkrMsgBoxStyle style;
    TkrCheckItems items;
};

// Answers with one of IDOK..IDNO (IDOTHER only for the check dialog).
using TkrMsgBoxHandler = std::function<int(const TkrMsgRequest &)>;

// Installs the handler and returns the one installed before.
TkrMsgBoxHandler krSetMsgBoxHandler(TkrMsgBoxHandler handler);

// The caption of every box: the product name, or the file name of the active
// model's document.
QString krApplicationTitle();
void krSetApplicationTitle(const QString &title);

// Boxes about one file carry that file's name, whichever model is active; the
// title before comes back when the scope ends.
class TkrMsgBoxTitle
{
public:
    explicit TkrMsgBoxTitle(const QString &title);
    ~TkrMsgBoxTitle();
    TkrMsgBoxTitle(const TkrMsgBoxTitle &) = delete;
    TkrMsgBoxTitle &operator=(const TkrMsgBoxTitle &) = delete;

private:
    QString FOld;
};

int MsgBox(const QString &text, int flags = MB_OK);
int MsgBoxFmt(const QString &format, const QVariantList &args, int flags = MB_OK);
int MsgDlgCheck(const QString &text, int flags, const TkrCheckItems &items);
int MsgDlgCheckFmt(const QString &format, const QVariantList &args, int flags, const TkrCheckItems &items);
