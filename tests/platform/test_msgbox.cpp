/*
 * Checks message boxes without showing one, along with the text formatter and the error classes
 * they use. The style tests turn flag words into buttons, icon and default button. The box tests
 * install an Answerer, which takes each request in place of a dialog and returns a chosen button.
 * Handler and application title are global state, so a test that changes one puts it back for the
 * tests after it.
 */
#include <gtest/gtest.h>

#include "platform/abort.h"
#include "platform/krformat.h"
#include "platform/msgbox.h"

namespace {

// Records every request and answers with a chosen button.
struct Answerer
{
    QList<TkrMsgRequest> seen;
    int answer = IDOK;
    // Optional step run while the box is "open", so a test can act as the user and change the
    // check items before the answer is returned.
    std::function<void(const TkrMsgRequest &)> act;
    TkrMsgBoxHandler previous;

    Answerer()
    {
        // The handler captures this, so the Answerer must stay at its address and outlive each box
        // call; the destructor puts the earlier handler back. The request is stored before act
        // runs.
        previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            seen.append(r);
            if (act)
                act(r);
            return answer;
        });
    }
    ~Answerer() { krSetMsgBoxHandler(previous); }
};

} // namespace

TEST(MsgBoxStyle, PlainBoxTable)
{
    struct Case
    {
        int flags;
        QList<int> buttons;
        TkrMsgIcon icon;
        int def;
        // 0 means that Escape has no button to stand for. In this table that is the case for
        // Yes/No and Abort/Retry/Ignore, which have no Cancel; a lone OK is its own escape button.
        int esc;
    };
    // The flags are a sum of fields. 0x124 is 0x4 for Yes/No, 0x20 for the question icon and 0x100
    // for the second button as default, which gives IDNO. 0x202 picks the third of
    // Abort/Retry/Ignore, so IDIGNORE.
    const Case cases[] = {
        {0x00, {IDOK}, TkrMsgIcon::None, IDOK, IDOK},
        {0x30, {IDOK}, TkrMsgIcon::Warning, IDOK, IDOK},
        {0x40, {IDOK}, TkrMsgIcon::Information, IDOK, IDOK},
        {0x10, {IDOK}, TkrMsgIcon::Error, IDOK, IDOK},
        {0x24, {IDYES, IDNO}, TkrMsgIcon::Question, IDYES, 0},
        {0x23, {IDYES, IDNO, IDCANCEL}, TkrMsgIcon::Question, IDYES, IDCANCEL},
        {0x124, {IDYES, IDNO}, TkrMsgIcon::Question, IDNO, 0},
        {0x21, {IDOK, IDCANCEL}, TkrMsgIcon::Question, IDOK, IDCANCEL},
        {0x34, {IDYES, IDNO}, TkrMsgIcon::Warning, IDYES, 0},
        {0x44, {IDYES, IDNO}, TkrMsgIcon::Information, IDYES, 0},
        {0x202, {IDABORT, IDRETRY, IDIGNORE}, TkrMsgIcon::None, IDIGNORE, 0},
        {0x105, {IDRETRY, IDCANCEL}, TkrMsgIcon::None, IDCANCEL, IDCANCEL},
        // A default button beyond the last one falls back to the first.
        {0x304, {IDYES, IDNO}, TkrMsgIcon::None, IDYES, 0},
        // Bits above 16 are not passed on.
        {0x10024, {IDYES, IDNO}, TkrMsgIcon::Question, IDYES, 0},
    };
    for (const Case &c : cases) {
        const TkrMsgBoxStyle s = krMsgBoxStyle(c.flags);
        EXPECT_EQ(s.buttons, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(s.icon, c.icon) << std::hex << c.flags;
        EXPECT_EQ(s.defaultButton, c.def) << std::hex << c.flags;
        EXPECT_EQ(s.escapeButton, c.esc) << std::hex << c.flags;
    }
}

TEST(MsgBoxStyle, CheckDialogTable)
{
    struct Case
    {
        int flags;
        QList<int> buttons;
        TkrMsgIcon icon;
        int def;
    };
    // The rules differ from the plain box. With no default bits, 0x002 and 0x005 still give
    // IDRETRY, the second button, while Yes/No in 0x34 keeps the first. 0x301 asks for a fourth
    // button of two and falls back to IDOK.
    const Case cases[] = {
        // No icon bits and the asterisk both give the information icon.
        {0x00, {IDOK}, TkrMsgIcon::Information, IDOK},
        {0x40, {IDOK}, TkrMsgIcon::Information, IDOK},
        {0x10, {IDOK}, TkrMsgIcon::Error, IDOK},
        // 0x30 is the warning icon, not the error icon.
        {0x34, {IDYES, IDNO}, TkrMsgIcon::Warning, IDYES},
        {0x124, {IDYES, IDNO}, TkrMsgIcon::Question, IDNO},
        {0x223, {IDYES, IDNO, IDCANCEL}, TkrMsgIcon::Question, IDCANCEL},
        // Retry and Cancel are shown Cancel first, so the second button is Retry.
        {0x105, {IDCANCEL, IDRETRY}, TkrMsgIcon::Information, IDRETRY},
        {0x005, {IDCANCEL, IDRETRY}, TkrMsgIcon::Information, IDRETRY},
        {0x002, {IDABORT, IDRETRY, IDIGNORE}, TkrMsgIcon::Information, IDRETRY},
        {0x301, {IDOK, IDCANCEL}, TkrMsgIcon::Information, IDOK},
    };
    for (const Case &c : cases) {
        const TkrMsgBoxStyle s = krMsgDlgCheckStyle(c.flags);
        EXPECT_EQ(s.buttons, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(s.icon, c.icon) << std::hex << c.flags;
        EXPECT_EQ(s.defaultButton, c.def) << std::hex << c.flags;
    }
}

TEST(MsgDlgCheck, ReservedLinesPerItem)
{
    bool a = false, b = false, c = false;
    const TkrCheckItems items = {
        {QStringLiteral("0123456789"), &a}, {QStringLiteral("12345"), &b}, {QStringLiteral("x"), &c}};
    const QString text = krMsgDlgCheckText(QStringLiteral("Q"), items);
    // Each item reserves a line of blanks after an empty line, in proportion to its label: 10
    // characters give 34 blanks and 5 give 17, which is 3.4 per character. One character gives 3,
    // a whole number.
    EXPECT_EQ(text, QStringLiteral("Q") + QStringLiteral("\r\n\r\n") + QString(34, QLatin1Char(' ')) +
                        QStringLiteral("\r\n\r\n") + QString(17, QLatin1Char(' ')) +
                        QStringLiteral("\r\n\r\n") + QString(3, QLatin1Char(' ')));
    EXPECT_EQ(krMsgDlgCheckText(QStringLiteral("Q"), {}), QStringLiteral("Q"));
}

TEST(MsgDlgCheck, HandlerSeesItemsAndSetsThem)
{
    Answerer answerer;
    bool del = false, stop = true;
    answerer.answer = IDNO;
    answerer.act = [](const TkrMsgRequest &r) {
        // item.value points at the caller's own bool, so the toggle shows up in del and stop. They
        // start with opposite values to prove both directions.
        for (const TkrCheckItem &item : r.items)
            *item.value = !*item.value;
    };
    krSetApplicationTitle(QStringLiteral("model.zev"));
    const int result = MsgDlgCheck(QStringLiteral("EXCELファイルを取り込みますか？"), 0x124,
                                   {{QStringLiteral("正常終了したEXCELファイルをリストから削除する"), &del},
                                    {QStringLiteral("エラーが発生した時点で処理を中断する"), &stop}});
    // The title is put back before the checks, since another test expects the caption Krerano. The
    // request already holds the caption it was made with.
    krSetApplicationTitle(QStringLiteral("Krerano"));
    EXPECT_EQ(result, IDNO);
    EXPECT_TRUE(del);
    EXPECT_FALSE(stop);
    ASSERT_EQ(answerer.seen.size(), 1);
    // r refers into answerer.seen. The last box of this test appends to that list and may move its
    // elements, so r must not be read after that call.
    const TkrMsgRequest &r = answerer.seen.first();
    EXPECT_TRUE(r.checkDialog);
    EXPECT_EQ(r.caption, QStringLiteral("model.zev"));
    EXPECT_EQ(r.style.defaultButton, IDNO);
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("EXCELファイルを取り込みますか？\r\n\r\n")));

    // Answers outside 1..7 become 8.
    answerer.answer = 42;
    EXPECT_EQ(MsgDlgCheck(QStringLiteral("x"), 0, {}), IDOTHER);
}

TEST(MsgBox, HandlerGetsTextFlagsAndCaption)
{
    Answerer answerer;
    answerer.answer = IDYES;
    EXPECT_EQ(MsgBox(QStringLiteral("削除しますか？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDYES);
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("削除しますか？"));
    // 0x4, 0x20 and 0x100 combined: the handler gets the flags as the caller passed them.
    EXPECT_EQ(answerer.seen[0].flags, 0x124);
    EXPECT_EQ(answerer.seen[0].caption, QStringLiteral("Krerano"));
    EXPECT_FALSE(answerer.seen[0].checkDialog);

    // This box has only an OK button, yet IDYES comes back: the handler's answer is not checked
    // against the buttons shown.
    EXPECT_EQ(
        MsgBoxFmt(QStringLiteral("%sが%d件あります。"), {QStringLiteral("テーブル"), 3}, MB_ICONWARNING),
        IDYES);
    EXPECT_EQ(answerer.seen[1].text, QStringLiteral("テーブルが3件あります。"));
    EXPECT_EQ(answerer.seen[1].flags, 0x30);
}

TEST(MsgBox, WithoutHandlerAnswersTheDefaultButton)
{
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler(nullptr);
    // The default bits decide the answer: 0x124 names the second button, No, while MB_OKCANCEL
    // alone leaves the first, OK.
    EXPECT_EQ(MsgBox(QStringLiteral("no handler"), 0x124), IDNO);
    EXPECT_EQ(MsgBox(QStringLiteral("no handler"), MB_OKCANCEL), IDOK);
    bool v = true;
    EXPECT_EQ(MsgDlgCheck(QStringLiteral("no handler"), 0x34, {{QStringLiteral("c"), &v}}), IDYES);
    // With nobody to tick the box, the item keeps the value the caller gave it.
    EXPECT_TRUE(v);
    krSetMsgBoxHandler(previous);
}

TEST(MsgBox, FormatMismatchRaisesBeforeAnyBox)
{
    Answerer answerer;
    // Formatting comes before the handler is called, so a bad argument type or a missing argument
    // leaves seen empty.
    EXPECT_THROW(MsgBoxFmt(QStringLiteral("%d"), {QStringLiteral("abc")}, 0), EkrFormatError);
    EXPECT_THROW(MsgDlgCheckFmt(QStringLiteral("%s %s"), {QStringLiteral("a")}, 0, {}), EkrFormatError);
    EXPECT_TRUE(answerer.seen.isEmpty());
}

TEST(KrFormat, Table)
{
    struct Case
    {
        QString format;
        QVariantList args;
        QString expected;
    };
    // Without a precision, %f and %n give two decimals, so 2.5 becomes 2.50. %n also groups
    // thousands, and %x writes capitals. %1:s picks an argument by its index from 0, and %*d takes
    // its width from the list first: {4, 1} is 1 in four columns.
    const Case cases[] = {
        {QStringLiteral("%s"), {QStringLiteral("表")}, QStringLiteral("表")},
        {QStringLiteral("%d/%d"), {1, -2}, QStringLiteral("1/-2")},
        {QStringLiteral("[%5d][%-5d]"), {42, 42}, QStringLiteral("[   42][42   ]")},
        {QStringLiteral("%.3d"), {7}, QStringLiteral("007")},
        {QStringLiteral("%x"), {255}, QStringLiteral("FF")},
        {QStringLiteral("%.2f"), {3.14159}, QStringLiteral("3.14")},
        {QStringLiteral("%f"), {2.5}, QStringLiteral("2.50")},
        {QStringLiteral("%n"), {1234567.891}, QStringLiteral("1,234,567.89")},
        {QStringLiteral("%.0n"), {-1234.0}, QStringLiteral("-1,234")},
        {QStringLiteral("100%%"), {}, QStringLiteral("100%")},
        {QStringLiteral("%1:s %0:s"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b a")},
        {QStringLiteral("%*d"), {4, 1}, QStringLiteral("   1")},
        {QStringLiteral("%.2s"), {QStringLiteral("abcdef")}, QStringLiteral("ab")},
        {QStringLiteral("%d"), {qint64(9000000000)}, QStringLiteral("9000000000")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(krFormat(c.format, c.args), c.expected) << c.format.toStdString();
}

TEST(KrFormat, Mismatches)
{
    // Types are not converted: %d refuses the text "1" and %s refuses the number 1. An unknown
    // letter, a lone % at the end and an index past the list also raise.
    const std::pair<QString, QVariantList> bad[] = {
        {QStringLiteral("%d"), {}},   {QStringLiteral("%d"), {QStringLiteral("1")}},
        {QStringLiteral("%s"), {1}},  {QStringLiteral("%q"), {1}},
        {QStringLiteral("abc%"), {}}, {QStringLiteral("%5:s"), {QStringLiteral("a")}},
    };
    for (const auto &[format, args] : bad)
        EXPECT_THROW(krFormat(format, args), EkrFormatError) << format.toStdString();
}

TEST(Abort, IsAnErrorWithMessage)
{
    EXPECT_THROW(Abort(), EAbort);
    try {
        // Caught as std::exception, so code that knows only the standard type still gets the
        // message from what().
        throw EkrError(krInternalErrorText());
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "内部エラーが発生しました。");
    }
}
