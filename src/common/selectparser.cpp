/*
 * Cuts the text of a SELECT statement into its column items, its table items and the rest from
 * WHERE, GROUP, ORDER or UNION on, and divides an item into expression and alias. One scan walks
 * the characters with a lexical state and a parenthesis depth, so commas and blanks count only
 * outside quotes, comments and parentheses. Each item found goes through a second, similar scan
 * that looks for its alias, then to the caller's sink. Text that does not fit raises an EkrError,
 * possibly after some items have already reached the sinks. Positions are 1-based and ranges
 * include both ends.
 */
#include "selectparser.h"

#include "krutils.h"
#include "platform/abort.h"

namespace {

// Quotes and comments replace Paren while they last; the separate depth counter remembers whether
// to return to Paren or Normal afterwards.
enum class Lex { Normal, Paren, Single, Double, Block, Line };
enum class Clause { SelectList, FromList, Done };

// Always throws, so callers need no return after it; what names the offending construct or quotes
// the text.
[[noreturn]] void Refuse(const QString &what)
{
    throw EkrError(QStringLiteral("SELECT 文の構文解析に失敗しました。\r(%1)").arg(what));
}

bool isBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// False when the trimmed text is empty (nothing assigned).
bool SplitItem(const QString &text, int fromPos, int toPos, QString &expr, QString &alias)
{
    // Trimmed first, so that a blank seen by the loop has text on both sides and a trailing one
    // cannot pass for the start of an alias.
    const QString s = TrimBlank(CopyRange(text, fromPos, toPos));
    if (s.isEmpty())
        return false;
    const qsizetype len = s.size();
    auto at = [&s](qsizetype pos) { return s.at(pos - 1); };

    int depth = 0;
    Lex state = Lex::Normal;
    // Start of the alias candidate: the position after the last blank, closing quote, parenthesis
    // or comment met at the top level. In "TBL T1" the blank at 4 sets it to 5, giving "TBL" and
    // "T1".
    qsizetype aliasStart = 1;
    auto closed = [&depth] { return depth > 0 ? Lex::Paren : Lex::Normal; };

    // The last character is not examined by itself; it can still be the
    // second half of "*/", "--" or "/*".
    for (qsizetype i = 1; i < len; ++i) {
        const QChar c = at(i);
        const QChar next = at(i + 1);
        const bool code = state == Lex::Normal || state == Lex::Paren;
        if (c == u'\t' || c == u' ') {
            if (state == Lex::Normal)
                aliasStart = i + 1;
        } else if (c == u'\n' || c == u'\r') {
            if (state == Lex::Normal) {
                aliasStart = i + 1;
            } else if (state == Lex::Line) {
                state = closed();
                aliasStart = i + 1;
            }
        } else if (c == u'"' || c == u'\'') {
            const Lex kind = c == u'"' ? Lex::Double : Lex::Single;
            if (code) {
                state = kind;
            } else if (state == kind) {
                state = closed();
                aliasStart = i + 1;
            }
        } else if (c == u'(') {
            if (code) {
                ++depth;
                state = Lex::Paren;
            }
        } else if (c == u')') {
            // A ")" in Normal has no partner. In "f(g(x)) y1" depth runs 1, 2, 1, 0, and only the
            // return to 0 leaves Paren.
            if (state == Lex::Normal)
                Refuse(QStringLiteral("BRACE"));
            if (state == Lex::Paren && --depth == 0) {
                state = Lex::Normal;
                aliasStart = i + 1;
            }
        } else if (c == u'*' && next == u'/') {
            if (state == Lex::Normal)
                Refuse(QStringLiteral("BLOCK COMMENT"));
            if (state == Lex::Block) {
                state = closed();
                aliasStart = i + 2;
            }
        } else if (c == u',') {
            if (state == Lex::Normal)
                Refuse(s.left(30));
        } else if (c == u'-' && next == u'-') {
            if (code)
                state = Lex::Line;
        } else if (c == u'/' && next == u'*') {
            if (code)
                state = Lex::Block;
        }
    }

    if (aliasStart > 1 && aliasStart < len) {
        expr = TrimBlank(s.left(aliasStart - 1));
        alias = TrimBlank(s.mid(aliasStart - 1));
    } else {
        expr = s;
        alias.clear();
    }
    return true;
}

} // namespace

// For a blank range, Expr and Alias keep what the caller had in them.
void SplitSelectItem(const QString &Text, int FromPos, int ToPos, QString &Expr, QString &Alias)
{
    SplitItem(Text, FromPos, ToPos, Expr, Alias);
}

// SQL must begin with SELECT at its very first character; a leading blank or comment is refused.
// Rest is assigned only when a keyword ends the FROM list, otherwise it keeps its old value.
void ParseViewSelect(const QString &SQL, const TkrSelectItemSink &addColumn,
                     const TkrSelectItemSink &addTable, QString &Rest)
{
    if (SQL.left(6).compare(u"SELECT", Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("SELECT"));

    const int n = int(SQL.size());
    auto at = [&SQL](int pos) { return SQL.at(pos - 1); };

    int cursor = 7;
    int itemStart = 7;
    int wordStart = 7;
    int depth = 0;
    Lex state = Lex::Normal;
    Clause clause = Clause::SelectList;
    auto closed = [&depth] { return depth > 0 ? Lex::Paren : Lex::Normal; };

    auto addItem = [&](int from, int to) {
        QString expr;
        QString alias;
        if (!SplitItem(SQL, from, to, expr, alias))
            return;
        // The clause at the moment of the call picks the sink, so an item must be added before
        // clause changes. An empty sink drops the items, yet the syntax is still checked.
        const TkrSelectItemSink &sink = clause == Clause::SelectList ? addColumn : addTable;
        if (sink)
            sink(expr, alias);
    };

    // Looks at the word that ends just before the cursor.
    auto clauseCheck = [&] {
        // Skips blanks left since wordStart. In "SELECT A FROM T" the blank at 14 finds w = 10,
        // and the 4 characters from there are FROM; the column item is then 7 to 9, trimmed to
        // "A".
        int w = wordStart;
        while (w < cursor && isBlank(at(w)))
            ++w;
        if (cursor - w < 2)
            return;
        const QStringView word = QStringView(SQL).mid(w - 1, cursor - w);
        if (clause == Clause::SelectList) {
            if (word.compare(u"FROM", Qt::CaseInsensitive) == 0) {
                addItem(itemStart, w - 1);
                clause = Clause::FromList;
                // The character at the cursor belongs to the first table item: in "FROM(" it is
                // the parenthesis that opens a subquery.
                itemStart = wordStart = cursor;
            }
        } else if (clause == Clause::FromList) {
            if (word.compare(u"WHERE", Qt::CaseInsensitive) == 0 ||
                word.compare(u"GROUP", Qt::CaseInsensitive) == 0 ||
                word.compare(u"ORDER", Qt::CaseInsensitive) == 0 ||
                word.compare(u"UNION", Qt::CaseInsensitive) == 0) {
                addItem(itemStart, w - 1);
                clause = Clause::Done;
                // Starts at the keyword itself, so Rest includes the WHERE or ORDER.
                itemStart = w;
            }
        }
    };

    // Once a keyword has ended the FROM list, the character right after it is
    // part of the rest and is not examined: "WHERE(" must not count as an
    // open parenthesis of the checked part.
    while (cursor <= n && clause != Clause::Done) {
        const QChar c = at(cursor);
        // A null character after the last one matches no second half of a pair and avoids reading
        // past the end.
        const QChar next = cursor < n ? at(cursor + 1) : QChar();
        const bool code = state == Lex::Normal || state == Lex::Paren;
        if (c == u'\t' || c == u' ') {
            if (state == Lex::Normal) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                wordStart = cursor + 1;
            }
        } else if (c == u'\n' || c == u'\r') {
            if (state == Lex::Normal) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                wordStart = cursor + 1;
            } else if (state == Lex::Line) {
                state = closed();
                wordStart = cursor + 1;
            }
        } else if (c == u'"' || c == u'\'') {
            const Lex kind = c == u'"' ? Lex::Double : Lex::Single;
            if (code) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                state = kind;
            } else if (state == kind) {
                // A doubled quote inside a literal closes it here and reopens it at the next
                // character, which leaves the state right.
                state = closed();
                wordStart = cursor + 1;
            }
        } else if (c == u'(') {
            // Only the outermost "(" can end a keyword and change the state; nested ones just
            // raise the depth below.
            if (state == Lex::Normal) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                state = Lex::Paren;
            }
            if (state == Lex::Paren)
                ++depth;
        } else if (c == u')') {
            if (state == Lex::Normal)
                Refuse(QStringLiteral("BRACE"));
            if (state == Lex::Paren && --depth == 0) {
                state = Lex::Normal;
                wordStart = cursor + 1;
            }
        } else if (c == u'*' && next == u'/') {
            if (state == Lex::Normal)
                Refuse(QStringLiteral("BLOCK COMMENT"));
            if (state == Lex::Block) {
                state = closed();
                // Without this step the "/" could open a new comment together with a "*" after it.
                ++cursor; // onto the "/"
                wordStart = cursor + 1;
            }
        } else if (c == u'-' && next == u'-') {
            if (code) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                ++cursor;
                state = Lex::Line;
            }
        } else if (c == u'/' && next == u'*') {
            if (code) {
                clauseCheck();
                if (clause == Clause::Done)
                    break;
                ++cursor;
                state = Lex::Block;
            }
        } else if (c == u',') {
            // Commas inside parentheses, such as those between function arguments, do not cut. A
            // blank item, as in "A,,B", is dropped by addItem.
            if (state == Lex::Normal) {
                addItem(itemStart, cursor - 1);
                itemStart = wordStart = cursor + 1;
            }
        }
        ++cursor;
    }

    // An open line comment is fine.
    if (state == Lex::Block)
        Refuse(QStringLiteral("BLOCK COMMENT"));
    if (state == Lex::Single)
        Refuse(QStringLiteral("SINGLE QUOTE"));
    if (state == Lex::Double)
        Refuse(QStringLiteral("DOUBLE QUOTE"));
    if (depth > 0)
        Refuse(QStringLiteral("BRACE"));

    // Without a closing keyword the last item is still pending: a table, or a column if no FROM
    // was found.
    if (clause == Clause::Done)
        Rest = TrimBlank(CopyRange(SQL, itemStart, n));
    else
        addItem(itemStart, n);
}
