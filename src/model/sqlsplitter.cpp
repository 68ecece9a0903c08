/*
 * Splits one SELECT, INSERT, UPDATE or DELETE into the lists a query builder shows: columns,
 * tables, ORDER BY items and the pieces of WHERE, GROUP BY and HAVING. RemoveComments prepares the
 * text; ParseStatement then makes one left-to-right run in which a state says which list the
 * current item belongs to, and keywords, commas and parentheses at the outer level close items.
 * Forms it does not take raise ESQLParseError. The naming functions work out what a select item is
 * called, as written or as the server folds it, and ViewServerColumnNames joins all these steps
 * for a view's text.
 */
#include "sqlsplitter.h"

#include "common/krutils.h"
#include "common/scriptlexer.h"
#include "common/sqltext.h"
#include "model/modelobject.h"

#include <algorithm>

// The message tells the user that this SQL cannot be shown in the SQL builder. It serves malformed
// text, such as an unclosed quote, and valid forms the splitter refuses, such as UNION.
ESQLParseError::ESQLParseError()
    : EkrError(QStringLiteral("この SQL は、SQLビルダ上に表示する事は出来ません。"))
{
}

// --- TkrParseList ---

void TkrParseList::SetCapacity(qsizetype value)
{
    // A capacity below the item count is raised to it, so shrinking never loses items.
    value = std::max(value, m_items.size());
    if (value > m_capacity)
        m_items.reserve(value);
    else if (value < m_capacity)
        m_items.squeeze();
    m_capacity = value;
}

// From an empty list the capacity goes 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8, of 16
// up to 64, then a quarter.
void TkrParseList::Grow()
{
    qsizetype delta = 4;
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    SetCapacity(m_capacity + delta);
}

qsizetype TkrParseList::Add(const QString &AObjectName, const QString &AAlias)
{
    const qsizetype index = m_items.size();
    Insert(index, AObjectName, AAlias);
    return index;
}

void TkrParseList::Insert(qsizetype Index, const QString &AObjectName, const QString &AAlias)
{
    // Index may equal the size, which appends; Add relies on that. The check comes before Grow, so
    // a bad index leaves the capacity unchanged.
    if (Index < 0 || Index > m_items.size())
        RaiseListIndexError(Index);
    if (m_items.size() == m_capacity)
        Grow();
    m_items.insert(Index, TkrParseItem{AObjectName, AAlias});
}

void TkrParseList::Delete(qsizetype Index)
{
    CheckIndex(Index);
    m_items.removeAt(Index);
}

void TkrParseList::Clear()
{
    if (m_items.isEmpty())
        return;
    m_items = QList<TkrParseItem>();
    m_capacity = 0;
}

// Both texts must match exactly, letter case included; -1 when no item does.
qsizetype TkrParseList::IndexOf(const QString &AObjectName, const QString &AAlias) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TkrParseItem &item = m_items.at(i);
        if (item.FObjectName == AObjectName && item.FAlias == AAlias)
            return i;
    }
    return -1;
}

QString TkrParseList::GetObjectName(qsizetype Index) const
{
    CheckIndex(Index);
    return m_items.at(Index).FObjectName;
}

QString TkrParseList::GetAlias(qsizetype Index) const
{
    CheckIndex(Index);
    return m_items.at(Index).FAlias;
}

void TkrParseList::SetObjectName(qsizetype Index, const QString &Value)
{
    CheckIndex(Index);
    m_items[Index].FObjectName = Value;
}

void TkrParseList::SetAlias(qsizetype Index, const QString &Value)
{
    CheckIndex(Index);
    m_items[Index].FAlias = Value;
}

void TkrParseList::CheckIndex(qsizetype Index) const
{
    if (Index < 0 || Index >= m_items.size())
        RaiseListIndexError(Index);
}

// --- RemoveComments ---

QString RemoveComments(const QString &SQL, TkrDatabaseType type)
{
    // Lines end at CR LF, LF or CR. Each line's own end is kept, for a line
    // end inside a literal or quoted name is part of it: "a<LF>b" names
    // another table than "a<CR><LF>b".
    QStringList lines;
    // Runs parallel to lines, so both must have the same length when they are joined again below;
    // that is why RemoveScriptComments is given it too.
    QStringList ends;
    qsizetype start = 0;
    for (qsizetype i = 0; i < SQL.size(); ++i) {
        const QChar c = SQL.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        const qsizetype endLen = (c == u'\r' && i + 1 < SQL.size() && SQL.at(i + 1) == u'\n') ? 2 : 1;
        lines << SQL.mid(start, i - start);
        ends << SQL.mid(i, endLen);
        i += endLen - 1;
        start = i + 1;
    }
    lines << SQL.mid(start);
    // The last line has no end of its own. The empty entry keeps the lists equal in length and is
    // written as CR LF below, so "a<LF>b" comes back as "a<LF>b<CR><LF>".
    ends << QString();
    RemoveScriptComments(lines, type, true, &ends);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines.at(i);
        out += ends.at(i).isEmpty() ? QStringLiteral("\r\n") : ends.at(i);
    }
    return out;
}

// --- ParseStatement ---

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Every character above 0x7F counts as part of a word, so Japanese names stay whole. A "." does
// not, so a qualified name is several words.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'#' || u == u'$' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z') || u > 0x7F;
}

bool isOperatorChar(QChar c)
{
    return c == u'!' || c == u'<' || c == u'=' || c == u'>';
}

enum class ParseState {
    SelectList,
    SetList,
    InsertColumns,
    ValuesList,
    TableList,
    Where,
    GroupBy,
    Having,
    OrderBy
};

// One run over the text. Names follow the usual description of the scan:
// P cursor, B start of the current item, T start of its last word (the alias
// candidate), E first "=" of a SET item, D parenthesis depth. All 1-based.
class StatementSplitter
{
public:
    StatementSplitter(const QString &sql, TkrParseList &columns, TkrParseList &tables, TkrParseList &orderBy,
                      QStringList &where, QStringList &groupBy, QStringList &having, bool *joined,
                      TkrDatabaseType type)
        : S(sql)
        , N(sql.size())
        , Columns(columns)
        , Tables(tables)
        , OrderBy(orderBy)
        , WhereList(where)
        , GroupByList(groupBy)
        , HavingList(having)
        , Joined(joined)
        , Syntax(ScriptSyntaxOf(type))
        , Type(type)
    {
    }

    TkrStatementKind Run(int &firstClausePos);

private:
    QChar At(qsizetype pos) const { return S.at(pos - 1); }
    // Takes both positions inclusive, clamps them to the text and trims the result; a reversed
    // range is empty. Callers use this to ask for "nothing", as in Sub(T, P - 1) with T equal to
    // P.
    QString Sub(qsizetype first, qsizetype last) const
    {
        if (first < 1)
            first = 1;
        if (last > N)
            last = N;
        if (last < first)
            return QString();
        return TrimBlank(S.mid(first - 1, last - first + 1));
    }
    static void AddTo(QStringList &list, const QString &text)
    {
        if (!text.isEmpty())
            list.append(text);
    }
    // An item of one word preceded by a blank has its T on that word, so the name part comes out
    // empty and the word arrives as tail. It is then the name: "SELECT a FROM t" gives (a, no
    // alias), while "SELECT a b FROM t" gives (a, b).
    static void Pair(TkrParseList &list, const QString &name, const QString &tail)
    {
        if (!name.isEmpty())
            list.Add(name, tail);
        else if (!tail.isEmpty())
            list.Add(tail, QString());
    }
    // (name, alias) of the current item: up to the last word and the last
    // word, or around an AS keyword.
    void PairItem(TkrParseList &list) const
    {
        // B is never below 7, so the 0 of an item without AS fails this test. In "SELECT price AS
        // p FROM t", B is 7, AsPos 14 and P 19 at FROM: Sub(7, 13) is "price" and Sub(16, 18) is
        // "p".
        if (AsPos >= B)
            Pair(list, Sub(B, AsPos - 1), Sub(AsPos + 2, P - 1));
        else
            Pair(list, Sub(B, T - 1), Sub(T, P - 1));
    }
    bool InConditions() const { return State == ParseState::Where || State == ParseState::Having; }
    QStringList &Conditions() { return State == ParseState::Where ? WhereList : HavingList; }
    void StartItem(qsizetype pos)
    {
        B = T = E = pos;
        AsPos = 0;
        ItemDone = false;
    }
    // A FROM item ends before a join keyword; its join condition adds nothing.
    void EndTableItem()
    {
        if (!ItemDone)
            CloseItem(false);
        ItemDone = true;
    }
    void CloseItem(bool atComma);
    // The quote at P opens a literal or quoted name: the position after it,
    // and the literal's first position (an E before it on PostgreSQL).
    std::pair<qsizetype, qsizetype> QuotedSpan() const;
    // P is on the first character after a run of blanks.
    void HandleWord(int &firstClausePos);

    const QString &S;
    const qsizetype N;
    TkrParseList &Columns;
    TkrParseList &Tables;
    TkrParseList &OrderBy;
    QStringList &WhereList;
    QStringList &GroupByList;
    QStringList &HavingList;
    bool *Joined; // null: a join is refused
    const TkrLexerSyntax Syntax;
    const TkrDatabaseType Type;

    TkrStatementKind Kind = skSelect;
    ParseState State = ParseState::SelectList;
    qsizetype P = 7;
    qsizetype B = 7;
    qsizetype T = 7;
    qsizetype E = 7;
    qsizetype AsPos = 0; // position of the AS of the current item, 0 when none
    bool ItemDone = false; // the FROM item was taken; a join condition follows
    int D = 0;
    QStringList Values;
};

std::pair<qsizetype, qsizetype> StatementSplitter::QuotedSpan() const
{
    // An E directly before the quote changes how PostgreSQL reads backslashes inside, so the lexer
    // has to start on it. When a word character precedes the E, it is the end of a longer word and
    // no prefix.
    qsizetype from = P;
    if (At(P) == u'\'' && Type == dtPostgreSQL && P > 1 && (At(P - 1) == u'E' || At(P - 1) == u'e') &&
        (P == 2 || !isWordChar(At(P - 2))))
        from = P - 1;
    TkrScriptLexer lexer(QStringView(S).mid(from - 1), Syntax);
    TkrScriptToken tok;
    if (lexer.Next(tok) && tok.pos == 0) {
        if (tok.kind == TkrTokenKind::Error)
            throw ESQLParseError();
        if (tok.kind == TkrTokenKind::String || tok.kind == TkrTokenKind::Name)
            return {from + tok.len, from};
    }
    // A quote the target's scripts do not take for one (brackets outside
    // SQL Server, a grave accent outside MySQL): closed by its partner.
    const QChar close = At(P) == u'[' ? QChar(u']') : At(P);
    // A doubled closing mark is content and is skipped as a pair; the first single one ends the
    // span. Running off the text means the quote is never closed.
    for (qsizetype i = P + 1; i <= N; ++i) {
        if (At(i) != close)
            continue;
        if (i < N && At(i + 1) == close) {
            ++i;
            continue;
        }
        return {i + 1, P};
    }
    throw ESQLParseError();
}

void StatementSplitter::CloseItem(bool atComma)
{
    // T still at B means no later word was seen, so the whole item is the name. Moving T to P
    // makes the tail empty.
    if (T == B)
        T = P;
    switch (State) {
    case ParseState::SelectList:
        PairItem(Columns);
        break;
    case ParseState::SetList:
        // Splits at the first "=": "a = b" gives column a with value b. The value travels in the
        // alias slot of the column list.
        Pair(Columns, Sub(B, E - 1), Sub(E + 1, P - 1));
        break;
    case ParseState::InsertColumns:
        // Inside an INSERT's lists only a comma closes an item here; the last one is taken by the
        // ")" in Run. Text left after the parentheses therefore adds nothing.
        if (atComma)
            Pair(Columns, Sub(B, P - 1), QString());
        break;
    case ParseState::ValuesList:
        if (atComma)
            AddTo(Values, Sub(B, P - 1));
        break;
    case ParseState::TableList:
        if (!ItemDone)
            PairItem(Tables);
        break;
    case ParseState::Where:
        // Conditions are cut into pieces from T, while B stays at the start of the clause; the
        // list items above start at B.
        AddTo(WhereList, Sub(T, P - 1));
        break;
    case ParseState::GroupBy:
        AddTo(GroupByList, Sub(B, P - 1));
        break;
    case ParseState::Having:
        AddTo(HavingList, Sub(T, P - 1));
        break;
    case ParseState::OrderBy:
        PairItem(OrderBy);
        break;
    }
}

// Decides whether the word at P is a keyword that ends the current item, or just moves T to it as
// the possible alias. Run calls this only after blanks outside parentheses, so the keywords of a
// subquery are plain text here. The word is empty when P is on something else, such as "(" or an
// operator.
void StatementSplitter::HandleWord(int &firstClausePos)
{
    qsizetype wordEnd = P;
    while (wordEnd <= N && isWordChar(At(wordEnd)))
        ++wordEnd;
    const QString word = S.mid(P - 1, wordEnd - P).toUpper();

    // The character after a keyword is examined next, so that a "(" or a
    // quote written right after it still counts; the next item starts there.
    auto skipKeyword = [&] {
        P = wordEnd;
        StartItem(P);
    };
    // CloseItem files the item under the current State, so it has to run before State changes.
    // firstClausePos can only go down: it ends as the 1-based position of the earliest of these
    // clause keywords, provided the caller starts it high enough.
    auto clause = [&](ParseState next) {
        CloseItem(false);
        State = next;
        firstClausePos = int(std::min<qsizetype>(firstClausePos, P));
        skipKeyword();
    };

    if (word == u"FROM") {
        if (T == B)
            T = P;
        // In a DELETE the state is already the table list, so FROM closes nothing and only
        // restarts the item after itself.
        if (State == ParseState::SelectList)
            CloseItem(false);
        State = ParseState::TableList;
        skipKeyword();
    } else if (word == u"WHERE" || word == u"GROUP" || word == u"ORDER") {
        if (State == ParseState::SelectList)
            throw ESQLParseError();
        clause(word == u"WHERE"   ? ParseState::Where
               : word == u"GROUP" ? ParseState::GroupBy
                                  : ParseState::OrderBy);
    } else if (word == u"HAVING") {
        if (State == ParseState::SelectList || State == ParseState::OrderBy)
            throw ESQLParseError();
        clause(ParseState::Having);
    } else if (word == u"SET" && Kind == skUpdate) {
        if (T == B)
            T = P;
        // Reached with the UPDATE's table as the open item; it has to be stored before the state
        // turns to the SET list.
        if (State == ParseState::TableList)
            PairItem(Tables);
        State = ParseState::SetList;
        skipKeyword();
    } else if (word == u"INTO") {
        skipKeyword();
    } else if (word.isEmpty() && P <= N && At(P) == u'(' && Kind == skInsert &&
               State == ParseState::TableList) {
        // For "t (a, b)" the table is stored now, and the change of state keeps the "(" branch in
        // Run from storing it a second time.
        PairItem(Tables);
        State = ParseState::InsertColumns;
        B = E = P + 1;
        AsPos = 0;
        // P stays: the "(" itself is read next.
    } else if (word == u"VALUES" && Kind == skInsert) {
        // Without a column list the table is still the open item. After one, it was stored at the
        // "(" and the state is no longer the table list.
        if (State == ParseState::TableList)
            PairItem(Tables);
        State = ParseState::ValuesList;
        skipKeyword();
    } else if (word == u"BY") {
        skipKeyword();
    } else if (word == u"AS" && (State == ParseState::SelectList || State == ParseState::TableList ||
                                 State == ParseState::OrderBy)) {
        // The name ends before AS; the text after it is the alias.
        AsPos = P;
        P = wordEnd;
        T = P;
    } else if (Joined != nullptr && State == ParseState::TableList &&
               (word == u"INNER" || word == u"LEFT" || word == u"RIGHT" || word == u"FULL" ||
                word == u"OUTER" || word == u"CROSS" || word == u"NATURAL" || word == u"ON" ||
                word == u"USING")) {
        // Closes the table but starts no new item, so the join condition is passed over until JOIN
        // or a comma. In "a LEFT JOIN b ON a.x = b.x", LEFT stores a, JOIN finds it done and
        // starts b, ON stores b, and the condition adds nothing.
        EndTableItem();
        P = wordEnd;
    } else if (Joined != nullptr && State == ParseState::TableList && word == u"JOIN") {
        EndTableItem();
        *Joined = true;
        skipKeyword();
    } else if (word == u"UNION" || word == u"FOR" || word == u"JOIN") {
        throw ESQLParseError();
    } else {
        T = P;
    }
}

// The text must begin with the verb itself: a leading blank or comment is refused. All four verbs
// have six letters, which is why the scan starts at position 7.
TkrStatementKind StatementSplitter::Run(int &firstClausePos)
{
    const QString head = S.left(6);
    if (head.compare(u"SELECT", Qt::CaseInsensitive) == 0) {
        Kind = skSelect;
        State = ParseState::SelectList;
    } else if (head.compare(u"INSERT", Qt::CaseInsensitive) == 0) {
        Kind = skInsert;
        State = ParseState::TableList;
    } else if (head.compare(u"UPDATE", Qt::CaseInsensitive) == 0) {
        Kind = skUpdate;
        State = ParseState::TableList;
    } else if (head.compare(u"DELETE", Qt::CaseInsensitive) == 0) {
        Kind = skDelete;
        State = ParseState::TableList;
    } else {
        throw ESQLParseError();
    }
    // The caller's list may already hold entries; the INSERT pairing at the end must touch only
    // those added by this run.
    const qsizetype firstColumn = Columns.Count();

    while (P <= N) {
        const QChar c = At(P);

        // A PostgreSQL dollar-quoted literal is passed whole: its commas,
        // quotes and words are text.
        if (c == u'$' && Syntax.dollarQuotes && (P == 1 || !isWordChar(At(P - 1)))) {
            TkrScriptLexer lexer(QStringView(S).mid(P - 1), Syntax);
            TkrScriptToken tok;
            if (lexer.Next(tok) && tok.pos == 0 && tok.kind != TkrTokenKind::Symbol) {
                if (tok.kind == TkrTokenKind::Error)
                    throw ESQLParseError();
                // In conditions the literal becomes a piece of its own: the text before it is
                // stored first, then the literal.
                if (D == 0 && InConditions()) {
                    AddTo(Conditions(), Sub(T, P - 1));
                    T = P;
                }
                P += tok.len;
                if (D == 0 && InConditions()) {
                    AddTo(Conditions(), Sub(T, P - 1));
                    T = P;
                }
                continue;
            }
        }

        // Grave accents and brackets quote names too: a quote mark inside
        // such a name starts no literal. A literal or name is passed whole,
        // ended as the target's scripts end it.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const auto [after, from] = QuotedSpan();
            // The text before the quote is one piece and the quoted span the next. The cut is at
            // from, not P, so that a PostgreSQL E stays with its literal. "WHERE a='x'" gives the
            // pieces a, = and 'x'.
            if (D == 0 && InConditions()) {
                AddTo(Conditions(), Sub(T, from - 1));
                T = from;
            }
            P = after;
            // In a list a quoted name is a word like any other: the item's
            // last word (its alias) starts after a blank, not after a quote.
            if (D == 0 && InConditions()) {
                AddTo(Conditions(), Sub(T, P - 1));
                T = P;
            }
            continue;
        }

        if (D == 0 && isBlank(c)) {
            if (InConditions()) {
                AddTo(Conditions(), Sub(T, P - 1));
                T = P;
            }
            // Leaves P on the next word, which HandleWord expects. Blanks inside parentheses do
            // not come here and stay part of the text.
            while (P <= N && isBlank(At(P)))
                ++P;
            if (P > N)
                break;
            HandleWord(firstClausePos);
            continue;
        }

        if (D == 0 && isOperatorChar(c)) {
            // A run of operator characters is one piece, so "b<>1" gives b, <> and 1.
            if (State == ParseState::Where) {
                AddTo(WhereList, Sub(T, P - 1));
                T = P;
                while (P <= N && isOperatorChar(At(P)))
                    ++P;
                AddTo(WhereList, Sub(T, P - 1));
                T = P;
                continue;
            }
            // E equal to B means no "=" seen yet in this item, so later ones stay in the value.
            if (c == u'=' && E == B)
                E = P;
            ++P;
            continue;
        }

        if (c == u'(') {
            if (D == 0) {
                if (Kind == skInsert && State == ParseState::TableList) {
                    if (T == B)
                        T = P;
                    PairItem(Tables);
                    State = ParseState::InsertColumns;
                    B = E = P + 1;
                    AsPos = 0;
                }
                if (State == ParseState::ValuesList) {
                    // "VALUES (1, 2), (3, 4)" leaves 3 and 4.
                    Values.clear(); // only the last row of values counts
                    B = E = P + 1;
                }
                // The text before the "(" is its own piece; T then marks the parenthesis, so that
                // everything up to its partner becomes one piece.
                if (InConditions())
                    AddTo(Conditions(), Sub(T, P - 1));
                T = P;
            }
            ++D;
            ++P;
            continue;
        }

        // Only the ")" that returns to depth 0 closes something; inner ones just count. In "IN (1,
        // 2)" the piece is "(1, 2)", both parentheses included.
        if (c == u')') {
            if (--D < 0)
                throw ESQLParseError();
            if (D == 0) {
                if (InConditions()) {
                    AddTo(Conditions(), Sub(T, P));
                } else if (State == ParseState::InsertColumns) {
                    Pair(Columns, Sub(B, P - 1), QString());
                    State = ParseState::ValuesList;
                    B = P + 1;
                } else if (State == ParseState::ValuesList) {
                    AddTo(Values, Sub(B, P - 1));
                    B = P + 1;
                }
                // Places the alias candidate after the ")", so "f(x) n" gives the name f(x) with
                // alias n, and "f(x)" alone gets no alias.
                T = P + 1;
            }
            ++P;
            continue;
        }

        // Depth 1 counts only in an INSERT's lists, whose items sit inside one pair of
        // parentheses. Deeper commas belong to a call: "VALUES (f(1, 2), 3)" holds two values,
        // f(1, 2) and 3.
        if (c == u',' &&
            (D == 0 || (D == 1 && (State == ParseState::InsertColumns || State == ParseState::ValuesList)))) {
            if (InConditions())
                throw ESQLParseError();
            CloseItem(true);
            StartItem(P + 1);
            ++P;
            continue;
        }

        ++P;
    }

    // End of the text.
    P = N + 1;
    // With P just past the text, an item reaches the last character. Blank text after the last
    // comma or keyword adds nothing.
    if (!Sub(B, N).isEmpty())
        CloseItem(false);
    if (D > 0)
        throw ESQLParseError();

    // Columns and values are matched by position, each value going into its column's alias;
    // unequal counts are refused. Without a column list each value gets an entry with an empty
    // name.
    if (Kind == skInsert) {
        const qsizetype columnCount = Columns.Count() - firstColumn;
        if (columnCount > 0) {
            if (Values.size() != columnCount)
                throw ESQLParseError();
            for (qsizetype i = 0; i < columnCount; ++i)
                Columns.SetAlias(firstColumn + i, Values.at(i));
        } else {
            for (const QString &value : std::as_const(Values))
                Columns.Add(QString(), value);
        }
    }
    return Kind;
}

} // namespace

// Trims, then removes one pair of enclosing quotes and halves doubled closing marks inside: [a]]b]
// becomes a]b. Unquoted text comes back trimmed, a fact ServerIdentifier uses to tell the two
// cases apart.
QString UnquotedSQLName(const QString &text)
{
    const QString s = TrimBlank(text);
    if (s.size() < 2)
        return s;
    const QChar open = s.front();
    const QChar close = open == u'[' ? u']' : open;
    if ((open != u'"' && open != u'`' && open != u'[' && open != u'\'') || s.back() != close)
        return s;
    QString inner = s.mid(1, s.size() - 2);
    inner.replace(QString(2, close), QString(close));
    return inner;
}

// The alias if there is a real one, else the last part of a plain column reference: "t.Price"
// gives Price. An expression such as "a+1" or a number such as "1.5" has no name and gives an
// empty string.
QString SelectItemName(const QString &Value, const QString &Alias)
{
    // An alias equal to the expression is not written as one.
    if (!TrimBlank(Alias).isEmpty() && !SameTextAZ(Alias, Value))
        return UnquotedSQLName(Alias);
    // A plain column reference: names of word characters joined by ".".
    const QStringList parts = TrimBlank(Value).split(u'.');
    for (const QString &part : parts) {
        if (part.isEmpty() || (part.front() >= u'0' && part.front() <= u'9'))
            return {};
        for (const QChar c : part)
            if (!isWordChar(c))
                return {};
    }
    return parts.last();
}

QString ServerIdentifier(const QString &text, TkrDatabaseType type)
{
    const QString s = TrimBlank(text);
    if (const QString unquoted = UnquotedSQLName(s); unquoted != s)
        return unquoted; // a quoted name keeps its letter case
    return FoldUnquotedName(s, type);
}

namespace {

// The letters a server of that type folds in an unquoted name: A-Z or a-z;
// false for a type that keeps names as written.
bool FoldedLetters(TkrDatabaseType type, char16_t &from, char16_t &to)
{
    switch (type) {
    case dtPostgreSQL:
        from = u'A';
        to = u'Z';
        return true;
    case dtOracle:
    case dtDB2:
    case dtHiRDB:
    case dtSymfoware:
        from = u'a';
        to = u'z';
        return true;
    default:
        return false;
    }
}

} // namespace

// Tells whether FoldUnquotedName would change the word, so both must take their letters from
// FoldedLetters.
bool BareNameFolds(QStringView word, TkrDatabaseType type)
{
    char16_t from = 0, to = 0;
    if (!FoldedLetters(type, from, to))
        return false;
    for (const QChar c : word)
        if (c.unicode() >= from && c.unicode() <= to)
            return true;
    return false;
}

QString FoldUnquotedName(QStringView word, TkrDatabaseType type)
{
    char16_t from = 0, to = 0;
    if (!FoldedLetters(type, from, to))
        return word.toString();
    QString r(word.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(r.data());
    for (const QChar c : word) {
        // Flipping bit 0x20 swaps the case of an ASCII letter: A (0x41) becomes a (0x61) and back.
        // Only letters in the folded range are flipped, so other characters and the length stay
        // the same.
        const char16_t u = c.unicode();
        *out++ = u >= from && u <= to ? char16_t(u ^ 0x20) : u;
    }
    return r;
}

QString ServerSelectItemName(const QString &Value, const QString &Alias, TkrDatabaseType type)
{
    // Any non-blank alias wins here, even one equal to the expression, unlike in SelectItemName.
    if (!TrimBlank(Alias).isEmpty())
        return ServerIdentifier(Alias, type);
    // A plain column reference: names of word characters or quoted names joined by ".".
    const QString v = TrimBlank(Value);
    QString last;
    qsizetype i = 0;
    while (i < v.size()) {
        const qsizetype from = i;
        const QChar c = v[i];
        if (c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            // Stops on the closing mark, passing doubled ones as content; reaching the end instead
            // means the name is unclosed and the item has no name.
            for (++i; i < v.size(); ++i)
                if (v[i] == close) {
                    if (i + 1 < v.size() && v[i + 1] == close) {
                        ++i;
                        continue;
                    }
                    break;
                }
            if (i >= v.size())
                return {};
            ++i;
        } else {
            if (c >= u'0' && c <= u'9')
                return {};
            while (i < v.size() && isWordChar(v[i]))
                ++i;
            if (i == from)
                return {};
        }
        // Keeps the quotes, since ServerIdentifier needs them to decide on folding: on PostgreSQL
        // t."Id" gives Id, but t.Id gives id.
        last = v.mid(from, i - from);
        if (i == v.size())
            break;
        if (v[i] != u'.' || i + 1 == v.size())
            return {};
        ++i;
    }
    return last.isEmpty() ? QString() : ServerIdentifier(last, type);
}

// The lists are filled during the run and are not cleared first, so after an ESQLParseError they
// may hold part of the statement. A null Joined refuses JOIN; otherwise it is set to true when one
// is met and left alone when not.
TkrStatementKind ParseStatement(const QString &SQL, TkrParseList &Columns, TkrParseList &Tables,
                                TkrParseList &OrderBy, QStringList &Where, QStringList &GroupBy,
                                QStringList &Having, int &FirstClausePos, bool *Joined, TkrDatabaseType type)
{
    StatementSplitter splitter(SQL, Columns, Tables, OrderBy, Where, GroupBy, Having, Joined, type);
    return splitter.Run(FirstClausePos);
}

QStringList ViewServerColumnNames(const QString &SQL, TkrDatabaseType type)
{
    // As the view parser reads its text: from the first SELECT, comments out.
    const QString clean = RemoveComments(SQL, type);
    // The position is found in the folded text but used on the unfolded one, which relies on
    // folding keeping the length.
    const int selectPos = PosSQLKeyword(FoldAZ(clean), QStringLiteral("SELECT"), type);
    if (selectPos <= 0)
        return {};
    TkrParseList cols, tabs, orderBy;
    QStringList where, groupBy, having, names;
    // Starts at the text's length because the parser only lowers it.
    int P = int(clean.size());
    bool joined = false;
    try {
        if (ParseStatement(CopyRange(clean, selectPos, int(clean.size())), cols, tabs, orderBy, where, groupBy,
                           having, P, &joined, type) != skSelect)
            return {};
    } catch (const ESQLParseError &) {
        return {};
    }
    // One entry per select item, in order; an unnamed expression gives an empty string, so the
    // positions still match the view's columns. An empty list means the text could not be read.
    for (qsizetype k = 0; k < cols.Count(); ++k)
        names << ServerSelectItemName(cols.GetObjectName(k), cols.GetAlias(k), type);
    return names;
}
