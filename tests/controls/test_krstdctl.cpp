/*
 * Drives the edit, number, combo, check, radio and list controls through real key, mouse and focus
 * events and checks their text, colour and focus. Most tests put controls on a small form, whose
 * order of adding is the order in which Enter, Tab and arrows walk. A form has to be shown and
 * active before focus can be tested, so showActive comes before setFocus. Change tracking compares
 * a control with a baseline taken by Save, by SetSaveValue or, with auto save, on entering. Edit
 * commands go through one function that reports whether the target took them.
 */
#include <gtest/gtest.h>

#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace {

// A shown, active window holding the controls in tab order.
class Form : public QWidget
{
public:
    // A layout built with a parent installs itself on it, which is why layout() in add finds it.
    Form() { new QVBoxLayout(this); }
    // The form is the parent and deletes the control, so tests keep plain pointers. Creation order
    // sets Qt's tab order, hence the order of add calls matters to the focus tests.
    template <typename T> T *add()
    {
        auto *w = new T(this);
        layout()->addWidget(w);
        return w;
    }
    // Call after the controls are added. Keyboard focus works in an active window, so this waits
    // for activation; ASSERT_TRUE needs a function returning void.
    void showActive()
    {
        show();
        QApplication::setActiveWindow(this);
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// The background the widget really paints with, to be compared with the colour the control reports
// through Color().
QColor base(const QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

} // namespace

TEST(KrStdCtl, ColourRuleOfTextEdits)
{
    struct Case
    {
        bool enabled, readOnly, required;
        QString text;
        QColor expected;
    };
    // The rows fix the precedence: disabled wins over read-only, read-only wins over required, and
    // required counts while the text is empty. For example, an enabled, read-only, required, empty
    // field is ReadOnlyColor.
    const Case cases[] = {
        {true, false, false, "", InputColor()},   {true, false, true, "", RequiredColor()},
        {true, false, true, "   ", InputColor()}, // blanks count as text for the colour
        {true, false, true, "x", InputColor()},   {false, false, true, "", DisabledColor()},
        {true, true, true, "", ReadOnlyColor()},  {false, true, false, "x", DisabledColor()},
    };
    // Literal values pin these colours, since the table above would still pass if a function
    // returned another shade.
    EXPECT_EQ(InputColor(), QColor(255, 255, 176));
    EXPECT_EQ(RequiredColor(), QColor(255, 182, 193));
    EXPECT_EQ(ReadOnlyColor(), QColor(255, 255, 255));
    for (const Case &c : cases) {
        Form form;
        auto *edit = form.add<TkrStrEdit>();
        // The four settings arrive one after another, so the colour must be right after the last
        // of them, whatever it passed through on the way.
        edit->setText(c.text);
        edit->SetRequired(c.required);
        edit->setReadOnly(c.readOnly);
        edit->setEnabled(c.enabled);
        EXPECT_EQ(edit->Color(), c.expected) << c.text.toStdString() << c.enabled << c.readOnly << c.required;
        EXPECT_EQ(base(edit), c.expected);
    }
}

TEST(KrStdCtl, ColourFollowsTypingAndBlankIsNull)
{
    Form form;
    auto *edit = form.add<TkrStrEdit>();
    edit->SetRequired(true);
    form.showActive();
    edit->setFocus();
    EXPECT_EQ(edit->Color(), RequiredColor());
    // Two blanks part the two rules: the colour goes by whether there is text, IsNull by whether
    // something other than white space is in it.
    QTest::keyClicks(edit, "  ");
    EXPECT_EQ(edit->Color(), InputColor());
    EXPECT_TRUE(edit->IsNull());
    // One Backspace for each blank; the required colour must return once the text is empty again.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Color(), RequiredColor());
    // White space around a letter does not make the field null.
    edit->setText(QStringLiteral("\t a\n"));
    EXPECT_FALSE(edit->IsNull());
}

TEST(KrStdCtl, ChangeTrackingIsExact)
{
    Form form;
    auto *edit = form.add<TkrStrEdit>();
    edit->setText(QStringLiteral("abc"));
    EXPECT_TRUE(edit->IsChanged()); // no baseline yet
    edit->Save();
    EXPECT_FALSE(edit->IsChanged());
    // Differs from the baseline in letter case alone, which already counts as a change.
    edit->setText(QStringLiteral("ABC"));
    EXPECT_TRUE(edit->IsChanged());
    // Setting a new text leaves the baseline as it was saved.
    EXPECT_EQ(edit->SaveValue(), QStringLiteral("abc"));
}

// A name longer than its field is shown by its head when the program puts
// it there; typing keeps the caret where it types.
TEST(KrStdCtl, APutTextShowsFromItsStartAndTypingKeepsTheCaret)
{
    Form form;
    auto *first = form.add<TkrStrEdit>();
    auto *edit = form.add<TkrStrEdit>();
    // Narrower than the name, so the field can show just one end of it.
    edit->setFixedWidth(60);
    form.showActive();
    // Keeps the focus elsewhere while the text is put in, as when a program fills a form.
    first->setFocus();
    edit->setText(QStringLiteral("PK_ORDER_ITEM_WITH_A_LONG_NAME"));
    // The caret position decides which part scrolls into view; at 0 the head is shown.
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->setFocus();
    // Placed after the focus change and dropping any selection, so that the keys append instead of
    // replacing the name.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, "_X");
    EXPECT_EQ(edit->text(), QStringLiteral("PK_ORDER_ITEM_WITH_A_LONG_NAME_X"));
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
}

// A text the program put in (a name copied from another field, a generated
// name) is selected when the user clicks into it, so typing replaces it
// rather than being appended; a text the user typed keeps the caret where
// the click puts it.
TEST(KrStdCtl, AClickIntoAFilledTextSelectsItSoTypingReplacesIt)
{
    Form form;
    auto *first = form.add<TkrStrEdit>();
    auto *edit = form.add<TkrStrEdit>();
    form.showActive();
    first->setFocus();
    edit->setText(QStringLiteral("金額"));
    EXPECT_TRUE(edit->Filled());
    // Near the right edge, beyond the short texts used here, so a click that places the caret puts
    // it at the end.
    const QPoint end(edit->width() - 4, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("金額"));
    QTest::keyClicks(edit, "AMOUNT");
    EXPECT_EQ(edit->text(), QStringLiteral("AMOUNT"));
    // Typing turns the text into the user's own and ends the filled state.
    EXPECT_FALSE(edit->Filled());
    // Typed text: back from another field, the click puts the caret.
    first->setFocus();
    // With nothing selected the click puts the caret at the end, so the suffix is appended.
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    EXPECT_FALSE(edit->hasSelectedText());
    QTest::keyClicks(edit, "_X");
    EXPECT_EQ(edit->text(), QStringLiteral("AMOUNT_X"));
    // A second click inside a selected filled text places the caret.
    first->setFocus();
    // Putting a text in again makes the field filled again, although the user had typed there
    // before.
    edit->setText(QStringLiteral("IX_ORDERS"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    EXPECT_TRUE(edit->hasSelectedText());
    // The field already has the focus at this click, so it is not an entry and the selection gives
    // way to a caret.
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    EXPECT_FALSE(edit->hasSelectedText());
    // Entered by Tab, a filled text is selected too.
    first->setFocus();
    // Still a filled text, because the clicks above changed nothing in it.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("IX_ORDERS"));
    // A name derived into the field with its signals blocked (the domain
    // editor's column name) is filled text too.
    first->setFocus();
    {
        // With its signals blocked the edit cannot announce the change, so the filled state must
        // not depend on a textChanged connection.
        const QSignalBlocker b(edit);
        edit->setText(QStringLiteral("KINGAKU"));
    }
    EXPECT_TRUE(edit->Filled());
    QTest::mouseClick(edit, Qt::LeftButton, {}, end);
    // The click selected the derived name, so the typed one replaces it.
    QTest::keyClicks(edit, "AMOUNT");
    EXPECT_EQ(edit->text(), QStringLiteral("AMOUNT"));
}

// The letter case and length of a name field hold for what the user types
// or pastes; a text the program puts in is shown and kept as it is.
TEST(KrStdCtl, TypedTextTakesTheCaseAndLengthAPutTextStaysWhole)
{
    // A limit of 0 means no limit: the second case keeps its ten characters. In the first,
    // "order_line" becomes upper case and stops after eight, giving ORDER_LI.
    struct Case
    {
        TEditCharCase letters;
        int limit;
        const char *typed;
        QString expected;
    };
    const Case cases[] = {
        {ecUpperCase, 8, "order_line", QStringLiteral("ORDER_LI")},
        {ecLowerCase, 0, "Order_Line", QStringLiteral("order_line")},
        {ecNormal, 5, "Order_Line", QStringLiteral("Order")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form form;
        auto *edit = form.add<TkrStrEdit>();
        edit->SetCharCase(c.letters);
        edit->SetMaxLength(c.limit);
        form.showActive();
        edit->setFocus();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.expected);
        edit->clear();
        // The clipboard is shared by the whole process, so the test fills it right before pasting.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.expected) << "pasted";
        // Thirty characters in mixed case, which the rules would alter in each of the three cases;
        // put in by the program, it has to come back unchanged.
        const QString stored = QStringLiteral("Stored_Name_Longer_Than_Limits");
        edit->setText(stored);
        EXPECT_EQ(edit->text(), stored);
    }
}

TEST(KrStdCtl, AutoSaveTakesTheBaselineOnEntering)
{
    Form form;
    auto *first = form.add<TkrStrEdit>();
    auto *edit = form.add<TkrStrEdit>();
    edit->SetAutoSave(true);
    edit->setText(QStringLiteral("old"));
    form.showActive();
    first->setFocus();
    // No baseline has been taken yet, which counts as changed.
    EXPECT_TRUE(edit->IsChanged());
    QTest::keyClick(first, Qt::Key_Return); // Enter moves on
    ASSERT_TRUE(edit->hasFocus());
    // Entering saved "old" as the baseline, so the field now equals it.
    EXPECT_FALSE(edit->IsChanged());
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(edit->IsChanged());
}

TEST(KrStdCtl, EnterAndArrowsMoveBetweenFields)
{
    Form form;
    auto *a = form.add<TkrStrEdit>();
    auto *b = form.add<TkrStrEdit>();
    auto *c = form.add<TkrStrEdit>();
    form.showActive();
    // Counts the signal that a plain QLineEdit sends on Enter; moving to the next field must
    // replace it.
    QSignalSpy returns(b, &QLineEdit::returnPressed);

    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(returns.count(), 0); // swallowed

    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_TRUE(b->hasFocus());
    QTest::keyClick(b, Qt::Key_Down);
    EXPECT_TRUE(c->hasFocus());

    // Left moves back only from position 0 with nothing selected.
    c->setText(QStringLiteral("xy"));
    // In "xy" with the caret at 1 the first Left goes to position 0 and the second leaves the
    // field, so a key either moves the caret or the focus.
    c->setCursorPosition(1);
    QTest::keyClick(c, Qt::Key_Left);
    EXPECT_TRUE(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Left);
    EXPECT_TRUE(b->hasFocus());

    // Right moves on at the end, and the form's key handler still sees the key.
    int seen = 0;
    // Counts presses of Right as they arrive. Returning false lets the key go on to the field, so
    // watching does not alter what is tested.
    struct Watch : QObject
    {
        int &n;
        explicit Watch(int &n)
            : n(n)
        {
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            // The type is tested first, as the cast to QKeyEvent is valid for key events alone.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Right)
                ++n;
            return false;
        }
    } watch(seen);
    a->installEventFilter(&watch);
    a->setText(QStringLiteral("ab"));
    a->setFocus();
    a->setCursorPosition(1);
    QTest::keyClick(a, Qt::Key_Right);
    EXPECT_TRUE(a->hasFocus());
    QTest::keyClick(a, Qt::Key_Right);
    EXPECT_TRUE(b->hasFocus());
    // Both presses are counted: the one that moved the caret and the one that moved the focus.
    EXPECT_EQ(seen, 2);

    // Without the flags the keys stay.
    b->SetWantArrow(false);
    b->SetWantReturns(false);
    QTest::keyClick(b, Qt::Key_Down);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
}

TEST(KrStdCtl, WantTabsKeepsTheFocus)
{
    Form form;
    auto *a = form.add<TkrStrEdit>();
    // A second field gives Tab somewhere to go; with a single one the focus would stay in any
    // case.
    form.add<TkrStrEdit>();
    form.showActive();
    a->setFocus();
    a->SetWantTabs(true);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(a->hasFocus());
    a->SetWantTabs(false);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_FALSE(a->hasFocus());
}

TEST(KrStdCtl, NumberFilterWhileTyping)
{
    struct Case
    {
        const char *typed;
        const char *expected;
    };
    // A minus typed late moves to the front, so "12-3" gives -123. Of several points the last one
    // stays, so "1.2.3" gives 12.3. Letters vanish, which turns "1e5" into 15.
    const Case cases[] = {
        {"12-3", "-123"}, {"1.2.3", "12.3"}, {"abc", ""},    {"1e5", "15"},
        {"-", "-"},       {"--5", "-5"},     {"0.5", "0.5"},
    };
    for (const Case &c : cases) {
        Form form;
        auto *edit = form.add<TkrNumEdit>();
        form.showActive();
        edit->setFocus();
        QSignalSpy changes(edit, &TkrStrEdit::OnChange);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.expected)) << c.typed;
        // One OnChange for each key, even for one the filter drops: "abc" leaves the field empty
        // and still reports three.
        EXPECT_EQ(changes.count(), int(strlen(c.typed))) << c.typed;
    }
    EXPECT_EQ(NumEditFilter(QStringLiteral("1.2.3")), QStringLiteral("12.3"));
    // The function applies the same rules to a whole text: the letter and the comma go, the minus
    // leads.
    EXPECT_EQ(NumEditFilter(QStringLiteral("a-1,000.5")), QStringLiteral("-1000.5"));
}

TEST(KrStdCtl, NumberValues)
{
    TkrNumEdit edit;
    struct Case
    {
        const char *text;
        double f;
        int i;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A lone minus or no text
    // reads as 0, and values beyond int stop at its limits instead of wrapping.
    const Case cases[] = {
        {"2.5", 2.5, 2},
        {"3.5", 3.5, 4},
        {"-2.5", -2.5, -2},
        {"-", 0, 0},
        {"", 0, 0},
        {"99999999999", 99999999999.0, std::numeric_limits<int>::max()},
        {"-99999999999", -99999999999.0, std::numeric_limits<int>::min()},
    };
    for (const Case &c : cases) {
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(edit.ValueFloat(), c.f) << c.text;
        EXPECT_EQ(edit.ValueInt(), c.i) << c.text;
    }
    // Surrounding blanks and an exponent are accepted here, unlike in the typing filter. A
    // thousands comma, an infinity or plain letters give the default passed in.
    EXPECT_DOUBLE_EQ(TextToFloatDef(QStringLiteral(" 1e3 "), 7), 1000);
    EXPECT_DOUBLE_EQ(TextToFloatDef(QStringLiteral("1,000"), 7), 7);
    EXPECT_DOUBLE_EQ(TextToFloatDef(QStringLiteral("inf"), 7), 7);
    EXPECT_DOUBLE_EQ(TextToFloatDef(QStringLiteral("x"), -1), -1);
}

TEST(KrStdCtl, NumberSetters)
{
    TkrNumEdit edit;
    // Setting zero on an empty field leaves it empty, for the integer and the float setter alike.
    edit.SetValueInt(0);
    EXPECT_EQ(edit.text(), QString());
    edit.SetValueFloat(0);
    EXPECT_EQ(edit.text(), QString());
    // With text already present, zero is written out as "0", so the outcome depends on what the
    // field held.
    edit.setText(QStringLiteral("7"));
    edit.SetValueInt(0);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.SetValueInt(-42);
    EXPECT_EQ(edit.text(), QStringLiteral("-42"));

    struct Case
    {
        double value;
        const char *text;
    };
    // Never an exponent: the filter would turn 1e-05 into -105.
    const Case cases[] = {
        {0.1 + 0.2, "0.3"}, {1e-5, "0.00001"}, {1e20, "100000000000000000000"}, {-1.5, "-1.5"}};
    for (const Case &c : cases) {
        edit.SetValueFloat(c.value);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.value;
        // The value is read back from the text: 0.1 + 0.2 is shown as 0.3 and returns as 0.3,
        // without the binary remainder.
        EXPECT_DOUBLE_EQ(edit.ValueFloat(), QString::fromLatin1(c.text).toDouble());
    }
    // Not a number has no text the filter would keep; in this field, which holds -1.5, it is
    // written as 0.
    edit.SetValueFloat(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST(KrStdCtl, NumberEditSelectsAllOnEntering)
{
    Form form;
    auto *a = form.add<TkrStrEdit>();
    auto *n = form.add<TkrNumEdit>();
    n->setText(QStringLiteral("123"));
    form.showActive();
    a->setFocus();
    // Entered by Enter from the field before, the way a user goes through a form.
    QTest::keyClick(a, Qt::Key_Return);
    ASSERT_TRUE(n->hasFocus());
    EXPECT_EQ(n->selectedText(), QStringLiteral("123"));
}

TEST(KrStdCombo, RequiredTakesEffectAtTheNextTrigger)
{
    Form form;
    auto *combo = form.add<TkrComboBox>();
    // The first item is empty and becomes current, so the box is null from the start.
    combo->addItems({QString(), QStringLiteral("A")});
    form.showActive();
    combo->SetRequired(true);
    // Unlike the text edit, the box keeps its colour when SetRequired is called, although it is
    // empty; the next change of item applies the rule.
    EXPECT_EQ(combo->Color(), InputColor());
    combo->setCurrentIndex(1);
    EXPECT_EQ(combo->Color(), InputColor());
    combo->setCurrentIndex(0);
    EXPECT_EQ(combo->Color(), RequiredColor());
    EXPECT_TRUE(combo->IsNull());
    combo->setEnabled(false);
    EXPECT_EQ(combo->Color(), DisabledColor());
    combo->setEnabled(true);
    // Disabling and read-only show at once, without a change of item.
    combo->SetReadOnly(true);
    EXPECT_EQ(combo->Color(), ReadOnlyColor());
    EXPECT_EQ(base(combo), ReadOnlyColor());
}

TEST(KrStdCombo, ReadOnlyKeepsTheItemAgainstKeysAndWheel)
{
    Form form;
    auto *combo = form.add<TkrComboBox>();
    combo->addItems({QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("cherry")});
    // The middle item leaves room both ways, so neither Up nor Down could pass by being at an end.
    combo->setCurrentIndex(1);
    combo->SetReadOnly(true);
    form.showActive();
    combo->setFocus();
    // C and A are here because a list box jumps to the item starting with a typed letter, which
    // would select cherry or apple.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                        Qt::Key_C, Qt::Key_A})
        QTest::keyClick(combo, key);
    EXPECT_EQ(combo->currentIndex(), 1);
    // One wheel notch downwards, which would move an ordinary box to the next item.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->currentIndex(), 1);

    // The same key works once the flag is off, so the checks above did not pass for lack of focus.
    combo->SetReadOnly(false);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST(KrStdCombo, ReadOnlyEditableBoxRefusesTyping)
{
    Form form;
    auto *combo = form.add<TkrComboBox>();
    combo->setEditable(true);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo->SetReadOnly(true);
    // Sets the baseline from a given text rather than through Save, so IsChanged can show below
    // that nothing moved.
    combo->SetSaveValue(combo->currentText());
    form.showActive();
    combo->setFocus();
    QTest::keyClicks(combo, "zz");
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->currentText(), QStringLiteral("one"));
    // True means the command was taken, not that it changed something.
    EXPECT_TRUE(SendEditCommand(combo, TkrEditCommand::Undo));
    EXPECT_FALSE(combo->IsChanged());
    // Cut, paste and delete are swallowed too.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // With the whole text selected, cut and clear would have something to remove if they got
    // through.
    combo->lineEdit()->selectAll();
    for (TkrEditCommand c : {TkrEditCommand::Cut, TkrEditCommand::Paste, TkrEditCommand::Clear})
        EXPECT_TRUE(SendEditCommand(combo, c));
    EXPECT_EQ(combo->currentText(), QStringLiteral("one"));
}

TEST(KrStdCombo, ReadOnlyListClosesAndRestoresTheItem)
{
    Form form;
    auto *combo = form.add<TkrComboBox>();
    combo->addItems({QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("cherry")});
    combo->setCurrentIndex(0);
    form.showActive();
    combo->setFocus();
    combo->SetReadOnly(true);
    // Catches a choice that is made and then reversed, which the final index alone would hide.
    QSignalSpy changes(combo, &QComboBox::currentIndexChanged);

    combo->showPopup();
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(2, 0));
    // Sent to the viewport, since visualRect gives viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    // Lets events queued by the click, such as closing the list, run before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Not read-only: the click chooses.
    combo->SetReadOnly(false);
    combo->showPopup();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    QApplication::processEvents();
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST(KrStdCombo, ArrowsAndEnterMoveBetweenFields)
{
    Form form;
    auto *a = form.add<TkrStrEdit>();
    auto *combo = form.add<TkrComboBox>();
    auto *c = form.add<TkrStrEdit>();
    combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
    form.showActive();
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    ASSERT_TRUE(combo->hasFocus());
    // Reads 0, the item that is current as the box is entered.
    EXPECT_EQ(combo->OldItemIndex(), 0);
    // In a box without an edit field Left and Right have no caret to move, so they change fields
    // at once.
    QTest::keyClick(combo, Qt::Key_Right);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(combo->currentIndex(), 0); // moving on chose nothing
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Left);
    EXPECT_TRUE(a->hasFocus());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(c->hasFocus());

    // An editable box moves only from the ends of its text.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("ab"));
    combo->setFocus();
    // In "ab" with the caret at 1 the first Right reaches the end and the second leaves the box.
    combo->lineEdit()->setCursorPosition(1);
    QTest::keyClick(combo, Qt::Key_Right);
    EXPECT_TRUE(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Right);
    EXPECT_TRUE(c->hasFocus());
}

TEST(KrStdCombo, DropDownKeepsTheTextAcrossARefill)
{
    Form form;
    auto *combo = form.add<TkrComboBox>();
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->setCurrentIndex(1);
    // Refills the list as it opens. After clear the first new item, z, would become current, so b
    // has to be looked up again by its text.
    QObject::connect(combo, &TkrComboBox::OnDropDown, combo, [combo] {
        combo->clear();
        combo->addItems({QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("a")});
    });
    form.showActive();
    combo->showPopup();
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    EXPECT_EQ(combo->currentIndex(), 1);
    // Closes the list before the form goes away.
    combo->hidePopup();
}

TEST(KrStdCombo, SelObject)
{
    TkrComboBox combo;
    // Only the addresses matter. The box is given pointers to local variables, so it must not
    // delete them.
    int x = 0, y = 0;
    combo.AddItemObject(QStringLiteral("x"), &x);
    combo.AddItemObject(QStringLiteral("y"), &y);
    // An item with ordinary data: its 5 must not be returned as if it were a pointer.
    combo.addItem(QStringLiteral("plain"), 5);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.SelObject(), &y);
    combo.setCurrentIndex(2);
    EXPECT_EQ(combo.SelObject(), nullptr);
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.SelObject(), nullptr);
}

TEST(KrStdCombo, ColourComboItems)
{
    TkrComboBoxTC combo;
    int mapping = 0;
    // The add methods return the index of the new item. Colours hold red in the lowest byte, so
    // 0x0000FF is red and 0x123456 means red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(combo.AddItemTC(QStringLiteral("(未設定)"), -1), 0);
    EXPECT_EQ(combo.AddItemTOC(QStringLiteral("Red"), &mapping, 0x0000FF), 1);
    EXPECT_EQ(combo.AddItemTC(QStringLiteral("Other"), 0x123456), 2);
    EXPECT_EQ(combo.AddItemTC(QString(), 0x00FF00), 3);
    // Known colours are listed by name, others as $ with eight hex digits, and -1 as an empty
    // string.
    EXPECT_EQ(combo.ItemColors(), QStringList({QString(), "clRed", "$00123456", "clLime"}));
    EXPECT_FALSE(combo.ItemSwatch(0));
    EXPECT_EQ(combo.ItemSwatch(1), QColor(255, 0, 0));
    EXPECT_EQ(combo.ItemSwatch(2), QColor(0x56, 0x34, 0x12));
    EXPECT_FALSE(combo.ItemSwatch(3)); // no caption, no swatch
    // An index past the end yields no swatch instead of failing.
    EXPECT_FALSE(combo.ItemSwatch(9));
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.SelObject(), &mapping);

    QImage img(120, 17, QImage::Format_RGB32);
    // Black shows up wherever DrawItem leaves the background unpainted.
    img.fill(Qt::black);
    {
        QPainter p(&img);
        combo.DrawItem(p, 1, QRect(0, 0, 120, 17));
    }
    const QColor text = combo.palette().color(QPalette::Text);
    EXPECT_EQ(img.pixelColor(1, 1), combo.Color());
    EXPECT_EQ(img.pixelColor(3, 2), text);              // frame
    EXPECT_EQ(img.pixelColor(9, 8), QColor(255, 0, 0)); // swatch
    EXPECT_EQ(img.pixelColor(16, 8), combo.Color());    // right of the frame
    {
        QPainter p(&img);
        // Drawn over the red swatch of the previous item, so the background must be painted anew
        // for an item without a swatch.
        combo.DrawItem(p, 0, QRect(0, 0, 120, 17));
    }
    EXPECT_EQ(img.pixelColor(9, 8), combo.Color());

    combo.setEditable(true);
    combo.setEditText(QStringLiteral("keep"));
    // ClearItems empties the list and its colours but keeps the edited text, whereas Clear below
    // drops the text as well.
    combo.ClearItems();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.ItemColors().isEmpty());
    EXPECT_EQ(combo.currentText(), QStringLiteral("keep"));
    // Gives Clear an item and a colour to remove, since both lists are empty at this point.
    combo.AddItemTC(QStringLiteral("a"), 0);
    combo.Clear();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.ItemColors().isEmpty());
    EXPECT_EQ(combo.currentText(), QString());
}

TEST(KrStdCtl, ColourNames)
{
    const TColor colors[] = {0, 0xFF, 0x123456, clBtnFace, clWindow, static_cast<TColor>(0x80000000u)};
    for (TColor c : colors) {
        // Starts at a value other than the literals tested, so a conversion that left it untouched
        // would be noticed.
        TColor back = 1;
        ASSERT_TRUE(StringToColor(ColorToString(c), back)) << c;
        EXPECT_EQ(back, c);
    }
    TColor c = 0;
    // A plain decimal number is accepted as well as names and hex.
    EXPECT_TRUE(StringToColor(QStringLiteral("255"), c));
    EXPECT_EQ(c, 255);
    // An unknown name and an empty one are refused through the return value.
    EXPECT_FALSE(StringToColor(QStringLiteral("notacolour"), c));
    EXPECT_FALSE(StringToColor(QString(), c));
}

TEST(KrStdCtl, CheckBoxAndRadioButton)
{
    Form form;
    auto *check = form.add<TkrCheckBox>();
    auto *radio = form.add<TkrRadioButton>();
    auto *after = form.add<TkrStrEdit>();
    // The third state shows that the baseline holds the full check state: going from unchecked to
    // partly checked is a change.
    check->setTristate(true);
    check->Save();
    check->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(check->IsChanged());
    check->Save();
    EXPECT_EQ(check->SaveValue(), Qt::PartiallyChecked);
    EXPECT_FALSE(check->IsChanged());

    radio->Save();
    radio->setChecked(true);
    EXPECT_TRUE(radio->IsChanged());

    form.showActive();
    // Turned on after the manual Save, whose unchecked baseline is then replaced when the focus
    // arrives.
    radio->SetAutoSave(true);
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    ASSERT_TRUE(radio->hasFocus());
    EXPECT_FALSE(radio->IsChanged()); // baseline taken on entering
    // The keypad's Enter is a separate key code and has to move on like Return.
    QTest::keyClick(radio, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(after->hasFocus());
}

TEST(KrStdCtl, ListBoxSelectAll)
{
    TkrListBox list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // With single selection the command is taken but selects nothing, as the mode allows one item
    // at most.
    EXPECT_TRUE(SendEditCommand(&list, TkrEditCommand::SelectAll));
    EXPECT_EQ(list.selectedItems().size(), 0);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    SendEditCommand(&list, TkrEditCommand::SelectAll);
    EXPECT_EQ(list.selectedItems().size(), 3);
}

TEST(KrStdCtl, EditCommandsReachPlainEdits)
{
    TkrStrEdit edit;
    edit.setText(QStringLiteral("hello"));
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::SelectAll));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("hello"));
    // Replaces the selected "hello" by "x", and a single Undo takes back the removal and the
    // insertion together.
    edit.insert(QStringLiteral("x"));
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::Undo));
    EXPECT_EQ(edit.text(), QStringLiteral("hello"));
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::Redo));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
    // No target gives false rather than a crash.
    EXPECT_FALSE(SendEditCommand(nullptr, TkrEditCommand::Copy));

    edit.setText(QStringLiteral("abc"));
    edit.setSelection(0, 1);
    // Leaves "a" on the clipboard; the paste at the end of "bc" below depends on it.
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::Cut));
    EXPECT_EQ(edit.text(), QStringLiteral("bc"));
    edit.setCursorPosition(2);
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::Paste));
    EXPECT_EQ(edit.text(), QStringLiteral("bca"));
    edit.setSelection(0, 1);
    // Removes the selected "b" alone, not the whole text.
    EXPECT_TRUE(SendEditCommand(&edit, TkrEditCommand::Clear));
    EXPECT_EQ(edit.text(), QStringLiteral("ca"));
    EXPECT_FALSE(SendEditCommand(&edit, TkrEditCommand::Restore)) << "no delete backup behind a plain edit";

    QPlainTextEdit memo(QStringLiteral("xyz"));
    // textCursor returns a copy, so the selection of "xy" takes effect only through setTextCursor.
    // The first setPosition drops the anchor at 0, and the second extends from it to 2.
    QTextCursor c = memo.textCursor();
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    EXPECT_TRUE(SendEditCommand(&memo, TkrEditCommand::Clear));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("z"));
}
