#include "controls/krmemo.h"

#include "common/reservedwords.h"
#include "controls/krstdctl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

// The SQL lexer with keyword set 1 taken from our reserved words. Scintilla
// lower-cases a word before looking it up, so the set is kept in lower case.
class TkrMemoLexer : public QsciLexerSQL
{
public:
    using QsciLexerSQL::QsciLexerSQL;

    const char *keywords(int set) const override
    {
        // The lexer's built-in sets (SQL*Plus words, doc keywords, ...) stay empty:
        // only the reserved words of the target type are highlighted.
        return set == 1 ? FKeywords.constData() : "";
    }

    void SetWords(const QStringList &words)
    {
        QStringList lower;
        lower.reserve(words.size());
        for (const QString &w : words) {
            const QString t = w.trimmed().toLower();
            if (!t.isEmpty() && !t.contains(u' '))
                lower.append(t);
        }
        FKeywords = lower.join(u' ').toUtf8();
    }

    const QByteArray &Words() const { return FKeywords; }

private:
    QByteArray FKeywords;
};

namespace {

long sciColor(const QColor &c)
{
    return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
}

// Keeps the hourglass up for the lifetime of the object.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Per code point, so the text keeps its length in characters like the
// character-by-character mapping users know from other editors.
QString mapCase(const QString &s, bool upper)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        char32_t cp = s.at(i).unicode();
        qsizetype n = 1;
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            n = 2;
        }
        const char32_t m = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        if (QChar::requiresSurrogates(m)) {
            out.append(QChar(QChar::highSurrogate(m)));
            out.append(QChar(QChar::lowSurrogate(m)));
        } else {
            out.append(QChar(char16_t(m)));
        }
        i += n;
    }
    return out;
}

} // namespace

TkrMemo::TkrMemo(QWidget *parent)
    : QsciScintilla(parent)
    , FLexer(new TkrMemoLexer(this))
{
    setUtf8(true);
    FColor = InputColor();
    setLexer(FLexer);
    AssignProp(TkrMemoProp());
    connect(this, &QsciScintilla::textChanged, this, &TkrMemo::UpdateStateColor);
}

TkrMemo::~TkrMemo()
{
    if (FMacroList) {
        if (FMacroList->Status() == msRecording)
            EndRec();
        else if (FMacroList->Status() == msRunning)
            CancelExec();
    }
}

// --- Settings ---

void TkrMemo::AssignProp(const TkrMemoProp &prop)
{
    FProp = prop;
    const TkrMemoPropData &d = prop.Data;

    QFont font(d.FontName, d.FontSize > 0 ? d.FontSize : 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    FLexer->setDefaultFont(font);
    FLexer->setFont(font, -1);
    setMarginsFont(font);

    // Caret options that have a counterpart here; InTab and NextLine have none
    // and stay in the record only.
    setAutoIndent(d.AutoIndent);
    setBackspaceUnindents(d.BackSpaceUnIndent);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS,
                  d.FreeCaret ? SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE : SCVS_RECTANGULARSELECTION);
    setTabIndents(d.TabIndent);
    setIndentationsUseTabs(!d.SoftTab);
    setTabWidth(d.TabSize > 0 ? d.TabSize : 8);
    // Moving the selection with the mouse is a drag and drop within the editor.
    viewport()->setAcceptDrops(d.SelMove);

    // Left bar: five digit columns with 2 pixels either side on the button face.
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, d.ShowRecNo ? QFontMetrics(font).horizontalAdvance(QStringLiteral("99999")) + 4 : 0);
    setMarginsBackgroundColor(TColorToQColor(clBtnFace));
    for (int m = 1; m < 5; ++m)
        setMarginWidth(m, 0); // no image bar, no fold margin
    SendScintilla(SCI_SETMARGINLEFT, 0ul, 2l);
    // Both scroll bars are the editor's default; it shows them as it needs.

    // Marks: visible exactly when their colour is set. The line-end mark is
    // painted over the text in its own colour (paintEvent); the editor's own
    // end-of-line blobs would show "LF" boxes instead. The ruler and the
    // end-of-text mark have no counterpart in this editor.
    setEolVisibility(false);
    viewport()->update();
    if (d.ULColor != clNone) {
        setCaretLineVisible(true);
        setCaretLineFrameWidth(1);
        setCaretLineBackgroundColor(TColorToQColor(d.ULColor));
    } else {
        setCaretLineVisible(false);
    }

    // Fixed syntax: "--" line comments, "'" strings, "/* */" comments; "#" is no comment.
    FLexer->setHashComments(false);
    FLexer->setBackslashEscapes(false);
    FLexer->setQuotedIdentifiers(false);
    ApplyColors();
    SetDatabaseType(prop.ReserveWordType);
}

void TkrMemo::SetDatabaseType(TkrDatabaseType dbType)
{
    FProp.ReserveWordType = dbType;
    const int i = int(dbType);
    SetReserveWords(i >= 0 && i < kDatabaseTypeCount ? gReserveWords[i] : QStringList());
}

void TkrMemo::SetReserveWords(const QStringList &words)
{
    FReserveWords = words;
    FLexer->SetWords(words);
    SendScintilla(SCI_SETKEYWORDS, 0ul, FLexer->Words().constData());
    recolor();
}

void TkrMemo::ApplyColors()
{
    const TkrMemoPropData &d = FProp.Data;
    const QColor text = TColorToQColor(d.FontColor);
    FLexer->setDefaultColor(text);
    FLexer->setDefaultPaper(FColor);
    FLexer->setColor(text, -1);
    FLexer->setPaper(FColor, -1);
    auto style = [this](int s, TColor fg, TColor bg) {
        if (fg != clNone)
            FLexer->setColor(TColorToQColor(fg), s);
        if (bg != clNone)
            FLexer->setPaper(TColorToQColor(bg), s);
    };
    for (int s : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                  QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword,
                  QsciLexerSQL::CommentDocKeywordError, QsciLexerSQL::PlusComment})
        style(s, d.CommentColor, d.CommentBkColor);
    style(QsciLexerSQL::SingleQuotedString, d.ConstColor, d.ConstBkColor);
    style(QsciLexerSQL::Keyword, d.ReserveColor, d.ReserveBkColor);
    // The area behind the text and the caret follow the default style.
    SendScintilla(SCI_STYLESETBACK, ulong(STYLE_DEFAULT), sciColor(FColor));
    SendScintilla(SCI_STYLESETFORE, ulong(STYLE_DEFAULT), sciColor(text));
    setCaretForegroundColor(text);
}

// --- Whole text ---

void TkrMemo::SetLines(const QStringList &lines)
{
    qsizetype size = lines.size();
    for (const QString &l : lines)
        size += l.size();
    QByteArray bytes;
    bytes.reserve(size + size / 4); // most generated text is ASCII
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            bytes.append('\n');
        bytes.append(lines[i].toUtf8());
    }
    const bool ro = isReadOnly();
    SendScintilla(SCI_SETREADONLY, 0ul);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0ul);
    SendScintilla(SCI_ALLOCATE, ulong(bytes.size() + 1));
    SendScintilla(SCI_SETTEXT, 0ul, bytes.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1ul);
    SendScintilla(SCI_SETREADONLY, ulong(ro));
}

// --- Line-end mark ---

void TkrMemo::paintEvent(QPaintEvent *e)
{
    QsciScintilla::paintEvent(e);
    if (FProp.Data.CRColor != clNone)
        PaintLineEndMarks();
}

// A small return arrow after the last character of every visible line that
// ends in a line break.
void TkrMemo::PaintLineEndMarks()
{
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN) + 1;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const int h = int(SendScintilla(SCI_TEXTHEIGHT, 0ul));
    const int w = qMax(6, h / 2);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TColorToQColor(FProp.Data.CRColor), 1));
    long lastDoc = -1;
    for (long v = firstVisible; v < firstVisible + onScreen; ++v) {
        const long doc = SendScintilla(SCI_DOCLINEFROMVISIBLE, ulong(v));
        if (doc >= lines - 1 || doc == lastDoc)
            continue; // the last line has no line end
        lastDoc = doc;
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, ulong(doc));
        const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0ul, end)) + 2;
        const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0ul, end));
        if (y < -h || y > viewport()->height())
            continue;
        const qreal top = y + h * 0.25, bottom = y + h * 0.7, right = x + w;
        QPainterPath path;
        path.moveTo(right, top);
        path.lineTo(right, bottom);
        path.lineTo(x + 1, bottom);
        path.moveTo(x + 1 + h * 0.2, bottom - h * 0.2);
        path.lineTo(x + 1, bottom);
        path.lineTo(x + 1 + h * 0.2, bottom + h * 0.2);
        p.drawPath(path);
    }
}

// --- Colour rule ---

void TkrMemo::UpdateStateColor()
{
    // Only emptiness counts here: no copy of the whole text on every change.
    const QColor c = StateColor(isEnabled(), isReadOnly(), FRequired && length() == 0, QString());
    if (c == FColor)
        return;
    FColor = c;
    ApplyColors();
}

void TkrMemo::SetRequired(bool v)
{
    FRequired = v;
    UpdateStateColor();
}

void TkrMemo::setReadOnly(bool ro)
{
    QsciScintilla::setReadOnly(ro);
    UpdateStateColor();
}

void TkrMemo::changeEvent(QEvent *e)
{
    QsciScintilla::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        UpdateStateColor();
}

void TkrMemo::showEvent(QShowEvent *e)
{
    QsciScintilla::showEvent(e);
    if (!FShowingChanged) {
        FShowingChanged = true;
        UpdateStateColor();
    }
}

// --- Commands of the main menu ---

bool TkrMemo::EditCommand(TkrEditCommand command)
{
    switch (command) {
    case TkrEditCommand::SelectAll:
        selectAll(true);
        return true;
    case TkrEditCommand::Undo:
    case TkrEditCommand::Redo:
        if (isReadOnly())
            return false;
        if (command == TkrEditCommand::Redo)
            redo();
        else
            undo();
        return true;
    case TkrEditCommand::Copy:
        copy();
        return true;
    case TkrEditCommand::Cut:
    case TkrEditCommand::Paste:
    case TkrEditCommand::Clear:
        if (isReadOnly())
            return false;
        if (command == TkrEditCommand::Cut)
            cut();
        else if (command == TkrEditCommand::Paste)
            paste();
        else
            removeSelectedText();
        return true;
    case TkrEditCommand::Restore:
        return false;
    }
    return false;
}

void TkrMemo::contextMenuEvent(QContextMenuEvent *e)
{
    if (FPopupMenu) {
        FPopupMenu->exec(e->globalPos());
        e->accept();
        return;
    }
    QsciScintilla::contextMenuEvent(e);
}

// --- Keyboard macros ---

void TkrMemo::BeginRec()
{
    if (!FMacroList)
        return;
    const TkrMacroStatus s = FMacroList->Status();
    if (s != msNone && s != msWaiting)
        return;
    FMacroList->Clear();
    FMacroList->FStatus = msRecording;
}

void TkrMemo::EndRec()
{
    if (FMacroList && FMacroList->Status() == msRecording)
        FMacroList->FStatus = msWaiting;
}

void TkrMemo::CancelRec()
{
    if (FMacroList && FMacroList->Status() == msRecording) {
        FMacroList->Clear();
        FMacroList->FStatus = msNone;
    }
}

void TkrMemo::CancelExec()
{
    if (FMacroList && FMacroList->Status() == msRunning)
        FMacroList->FStatus = msWaiting;
}

void TkrMemo::Execute()
{
    TkrMacroList *list = FMacroList;
    if (!list || list->Status() != msWaiting || list->IsEmpty())
        return;
    // A replayed key may close the window that owns this memo.
    const QPointer<TkrMemo> self(this);
    // Replayed by value: a key may reach code that clears the list.
    const QList<TKeyMacroData> items = list->Items();
    list->FStatus = msRunning;
    struct Finish
    {
        TkrMacroList *list;
        ~Finish() { list->FStatus = msWaiting; }
    } finish{list};
    for (const TKeyMacroData &m : items) {
        if (!self || list->Status() != msRunning)
            break;
        if (m.kind == TKeyMacroData::InputMethod) {
            QInputMethodEvent ev;
            ev.setCommitString(m.Text);
            QCoreApplication::sendEvent(this, &ev);
        } else {
            QKeyEvent ev(QEvent::KeyPress, m.Key, Qt::KeyboardModifiers(m.Modifiers), m.NativeScanCode,
                         m.NativeVirtualKey, m.NativeModifiers, m.Text, m.AutoRepeat, m.Count);
            QCoreApplication::sendEvent(this, &ev);
        }
    }
}

void TkrMemo::keyPressEvent(QKeyEvent *e)
{
    if (FMacroList && FMacroList->Status() == msRecording)
        FMacroList->Add(e);
    QsciScintilla::keyPressEvent(e);
}

void TkrMemo::inputMethodEvent(QInputMethodEvent *e)
{
    if (FMacroList && FMacroList->Status() == msRecording)
        FMacroList->Add(e);
    QsciScintilla::inputMethodEvent(e);
}

// --- Rows and positions ---

QString TkrMemo::RowText(int row) const
{
    QString s = text(row);
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

long TkrMemo::RowPos(int row, int col) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, ulong(row));
    return start + long(RowText(row).left(col).toUtf8().size());
}

void TkrMemo::MultiLineSelect(int SP, int EP)
{
    const int n = lines();
    if (n <= 0)
        return;
    SP = std::clamp(SP, 0, n - 1);
    EP = std::clamp(EP, SP, n - 1);
    const long anchor = SendScintilla(SCI_POSITIONFROMLINE, ulong(SP));
    const long caret = EP + 1 < n ? SendScintilla(SCI_POSITIONFROMLINE, ulong(EP + 1)) : long(length());
    SendScintilla(SCI_SETSEL, ulong(anchor), caret);
}

void TkrMemo::SetSelIndex(int StartRow, int SelIndex)
{
    const int n = lines();
    if (n <= 0)
        return;
    int row = std::clamp(StartRow, 0, n - 1);
    int index = std::max(SelIndex, 0);
    for (;;) {
        const int len = int(RowText(row).size());
        if (index <= len || row + 1 >= n) {
            index = std::min(index, len);
            break;
        }
        index -= len + 2; // a line end counts as CR LF
        ++row;
        if (index < 0) // inside the line end: the start of the next row
            index = 0;
    }
    SendScintilla(SCI_GOTOPOS, ulong(RowPos(row, index)));
}

void TkrMemo::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TkrMemo::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

// --- Word selection ---

bool TkrMemo::IsWordDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'(':
    case u')':
    case u'%':
    case u';':
    case u'.':
    case u',':
    case u'+':
    case u'-':
    case u'<':
    case u'>':
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u'"':
    case u'\'':
    case u'\r':
    case u'\n':
    case u'\t':
        return true;
    default:
        return false;
    }
}

bool TkrMemo::WordAt(const QString &row, int p, int *start, int *length)
{
    const int size = int(row.size());
    if (p <= 0 || size == 0)
        return false;
    p = std::min(p, size);
    if (IsWordDelimiter(row.at(p - 1)))
        return false;
    while (p > 1 && !IsWordDelimiter(row.at(p - 2)))
        --p;
    const int s = p - 1;
    int len = 0;
    while (s + len < size && !IsWordDelimiter(row.at(s + len)))
        ++len;
    *start = s;
    *length = len;
    return true;
}

bool TkrMemo::SelectWordInRow(int row, int p)
{
    if (row < 0 || row >= lines())
        return false;
    const QString rowText = RowText(row);
    int start = 0, len = 0;
    if (!WordAt(rowText, p, &start, &len))
        return false;
    SendScintilla(SCI_SETSEL, ulong(RowPos(row, start)), RowPos(row, start + len));
    return true;
}

bool TkrMemo::SelectWordAt(const QPoint &pos)
{
    if (length() == 0)
        return false;
    const long bytePos = SendScintilla(SCI_POSITIONFROMPOINT, ulong(pos.x()), long(pos.y()));
    if (bytePos < 0)
        return false;
    const int row = int(SendScintilla(SCI_LINEFROMPOSITION, ulong(bytePos)));
    const long rowStart = SendScintilla(SCI_POSITIONFROMLINE, ulong(row));
    // Characters left of the point, counted as the row's text counts them.
    const int p = int(text(int(rowStart), int(bytePos)).size());
    return SelectWordInRow(row, p);
}

bool TkrMemo::SelectWordFromCaret()
{
    if (length() == 0)
        return false;
    const long bytePos = SendScintilla(SCI_GETCURRENTPOS);
    const int row = int(SendScintilla(SCI_LINEFROMPOSITION, ulong(bytePos)));
    const long rowStart = SendScintilla(SCI_POSITIONFROMLINE, ulong(row));
    return SelectWordInRow(row, int(text(int(rowStart), int(bytePos)).size()));
}

void TkrMemo::mouseDoubleClickEvent(QMouseEvent *e)
{
    QsciScintilla::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The editor's own word rules have selected something already; where ours
    // find no word, the click only places the caret.
    const QPoint pos = e->position().toPoint();
    if (!SelectWordAt(pos)) {
        const long at = SendScintilla(SCI_POSITIONFROMPOINT, ulong(pos.x()), long(pos.y()));
        if (at >= 0)
            SendScintilla(SCI_SETEMPTYSELECTION, ulong(at));
    }
    Q_EMIT OnDblClick();
}

// --- Case conversion ---

void TkrMemo::SelUpperCase()
{
    ConvertSelCase(true);
}

void TkrMemo::SelLowerCase()
{
    ConvertSelCase(false);
}

void TkrMemo::ConvertSelCase(bool upper)
{
    if (isReadOnly() || length() == 0 || !hasSelectedText())
        return;
    const WaitCursor wait;

    // Every selection (a rectangle is one per row), in document order.
    struct Range
    {
        long anchor, caret;
        long start() const { return std::min(anchor, caret); }
        long end() const { return std::max(anchor, caret); }
    };
    const int count = int(SendScintilla(SCI_GETSELECTIONS));
    const int main = int(SendScintilla(SCI_GETMAINSELECTION));
    const bool rectangular = SendScintilla(SCI_SELECTIONISRECTANGLE) != 0;
    const long rectAnchor = SendScintilla(SCI_GETRECTANGULARSELECTIONANCHOR);
    const long rectCaret = SendScintilla(SCI_GETRECTANGULARSELECTIONCARET);
    QList<Range> ranges;
    for (int i = 0; i < count; ++i)
        ranges.append({SendScintilla(SCI_GETSELECTIONNANCHOR, ulong(i)),
                       SendScintilla(SCI_GETSELECTIONNCARET, ulong(i))});

    // Replaced as one undo step through the editor, so the memo is marked
    // modified and reports the change like any typed edit. Back to front, so
    // the positions of the ranges not yet done stay valid.
    QList<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return ranges[a].start() > ranges[b].start(); });
    QList<long> delta(count, 0);
    bool changed = false;
    beginUndoAction();
    for (int i : order) {
        const Range &r = ranges[i];
        if (r.start() == r.end())
            continue;
        const QString before = text(int(r.start()), int(r.end()));
        const QString after = mapCase(before, upper);
        if (after == before)
            continue;
        const QByteArray bytes = after.toUtf8();
        SendScintilla(SCI_SETTARGETSTART, ulong(r.start()));
        SendScintilla(SCI_SETTARGETEND, ulong(r.end()));
        SendScintilla(SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
        delta[i] = long(bytes.size()) - (r.end() - r.start());
        changed = true;
    }
    endUndoAction();

    if (changed) {
        // Give back the same selection; a position moves by what the ranges
        // ending at or before it grew (a mapping may change the byte length).
        auto shifted = [&](long pos) {
            long shift = 0;
            for (int j = 0; j < count; ++j)
                if (ranges[j].end() <= pos && ranges[j].start() != ranges[j].end())
                    shift += delta[j];
            return pos + shift;
        };
        if (rectangular) {
            SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, ulong(shifted(rectAnchor)));
            SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, ulong(shifted(rectCaret)));
        } else {
            SendScintilla(SCI_SETSELECTION, ulong(shifted(ranges[0].caret)), shifted(ranges[0].anchor));
            for (int i = 1; i < count; ++i)
                SendScintilla(SCI_ADDSELECTION, ulong(shifted(ranges[i].caret)), shifted(ranges[i].anchor));
            SendScintilla(SCI_SETMAINSELECTION, ulong(main));
        }
    }
    ensureCursorVisible();
    viewport()->update();
}

// --- Mouse wheel ---

void TkrMemo::wheelEvent(QWheelEvent *e)
{
    const QPoint delta = e->angleDelta();
    if (e->modifiers() != Qt::NoModifier || delta.y() == 0 || delta.x() != 0) {
        QsciScintilla::wheelEvent(e);
        return;
    }
    // One row per notch: turning towards the user moves the text up.
    FWheelDelta += delta.y();
    const int steps = FWheelDelta / 120;
    FWheelDelta %= 120;
    if (steps != 0)
        SendScintilla(SCI_LINESCROLL, 0ul, long(-steps));
    e->accept();
}
