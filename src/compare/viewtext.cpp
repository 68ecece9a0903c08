#include "compare/viewtext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

enum class Fold { Lower, Upper, All };

Fold FoldOf(TkrDatabaseType type)
{
    switch (type) {
    case dtPostgreSQL:
        return Fold::Lower;
    case dtMySQL:
    case dtSQLServer:
    case dtSQLAzure:
        // Names compare without regard to case, quoted or not.
        return Fold::All;
    default:
        return Fold::Upper;
    }
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

struct Token
{
    QString text;
    bool name = false; // a plain or quoted name, not a literal or a sign
    bool plain = false; // written without quotes
};

bool IsKeyword(const Token &t, QLatin1StringView word)
{
    return t.plain && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// A query over one table: the servers write its columns qualified
// ("SELECT t.a FROM t") where the model may not. Only with a single source
// and no subquery does the qualifier say nothing, so only then it goes.
void DropSingleSourceQualifiers(QList<Token> &tokens)
{
    qsizetype from = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (IsKeyword(tokens[i], "FROM"_L1)) {
            if (from >= 0)
                return;
            from = i;
        }
    }
    if (from < 0)
        return;
    // FROM [schema .] table [[AS] alias], then the end or a clause.
    qsizetype i = from + 1;
    auto isName = [&](qsizetype k) { return k >= 0 && k < tokens.size() && tokens[k].name; };
    auto isDot = [&](qsizetype k) {
        return k >= 0 && k < tokens.size() && !tokens[k].name && tokens[k].text == u".";
    };
    if (!isName(i))
        return;
    QString table = tokens[i++].text;
    while (isDot(i) && isName(i + 1)) {
        table = tokens[i + 1].text;
        i += 2;
    }
    const qsizetype sourceEnd = i;
    static const QLatin1StringView clauses[] = {"WHERE"_L1, "GROUP"_L1, "ORDER"_L1, "HAVING"_L1, "LIMIT"_L1,
                                                "OFFSET"_L1, "FETCH"_L1, "WINDOW"_L1, "FOR"_L1, "WITH"_L1};
    auto isClause = [&](qsizetype k) {
        for (QLatin1StringView c : clauses)
            if (IsKeyword(tokens[k], c))
                return true;
        return false;
    };
    auto isEnd = [&](qsizetype k) { return k >= tokens.size() || tokens[k].text == u";" || isClause(k); };
    QString alias;
    if (!isEnd(i)) {
        if (IsKeyword(tokens[i], "AS"_L1))
            ++i;
        if (!isName(i) || isClause(i))
            return;
        alias = tokens[i++].text;
        if (!isEnd(i))
            return;
    }
    int selects = 0;
    for (const Token &t : tokens) {
        if (IsKeyword(t, "JOIN"_L1) || IsKeyword(t, "UNION"_L1))
            return;
        if (IsKeyword(t, "SELECT"_L1) && ++selects > 1)
            return;
    }
    QList<Token> out;
    out.reserve(tokens.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const bool inSource = k > from && k < sourceEnd;
        const bool qualifier = !inSource && isName(k) && isDot(k + 1) && isName(k + 2) && !isDot(k - 1) &&
                               (tokens[k].text == table || (!alias.isEmpty() && tokens[k].text == alias));
        if (qualifier) {
            ++k; // and its dot
            continue;
        }
        out.append(tokens[k]);
    }
    tokens = std::move(out);
}

// The text as tokens: comments and blanks gone, plain names folded the way
// the target folds them, quoted names without their quotes.
QList<Token> Tokens(const QString &text, TkrDatabaseType type)
{
    const Fold fold = FoldOf(type);
    const bool my = type == dtMySQL;
    QList<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto quoted = [&](QChar close, bool backslash) {
        // From the opening quote to its closing one; a doubled quote stays inside.
        const qsizetype start = i++;
        while (i < n) {
            if (backslash && text[i] == u'\\' && i + 1 < n) {
                i += 2;
                continue;
            }
            if (text[i] == close) {
                if (i + 1 < n && text[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        return text.mid(start, i - start);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || (my && c == u'"')) {
            tokens.append({quoted(c, my), false});
        } else if (c == u'"' || (my && c == u'`') || (c == u'[' && (type == dtSQLServer || type == dtSQLAzure))) {
            const QString q = quoted(c == u'[' ? u']' : c, false);
            QString name = q.mid(1, q.size() - 2);
            name.replace(QString(2, c == u'[' ? u']' : c), QString(c == u'[' ? u']' : c));
            tokens.append({fold == Fold::All ? name.toLower() : name, true});
        } else if (IsWordChar(c)) {
            const qsizetype start = i;
            while (i < n && IsWordChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            tokens.append({fold == Fold::Upper ? word.toUpper() : word.toLower(), true, true});
        } else {
            tokens.append({QString(c), false});
            ++i;
        }
    }
    return tokens;
}

// "CREATE [OR REPLACE] ... VIEW name [(columns)] AS" in front of a text the
// user wrote as a whole statement: the server keeps only the query.
void DropCreateHead(QList<Token> &tokens)
{
    if (tokens.isEmpty() || !IsKeyword(tokens[0], "CREATE"_L1))
        return;
    qsizetype i = 1;
    while (i < tokens.size() && i < 24 && !IsKeyword(tokens[i], "VIEW"_L1))
        ++i;
    if (i >= tokens.size() || !IsKeyword(tokens[i], "VIEW"_L1))
        return;
    ++i;
    while (i < tokens.size() && (tokens[i].name || tokens[i].text == u".") && !IsKeyword(tokens[i], "AS"_L1))
        ++i;
    if (i < tokens.size() && tokens[i].text == u"(") {
        int depth = 0;
        for (; i < tokens.size(); ++i) {
            depth += tokens[i].text == u"(" ? 1 : tokens[i].text == u")" ? -1 : 0;
            if (depth == 0 && tokens[i].text == u")")
                break;
        }
        ++i;
    }
    if (i < tokens.size() && IsKeyword(tokens[i], "AS"_L1))
        tokens.remove(0, i + 1);
}

bool IsLiteral(const Token &t)
{
    return !t.name && t.text.startsWith(u'\'');
}

// "::type" casts the server writes into an expression, the words of a type
// of several words and its length included.
void DropCasts(QList<Token> &tokens)
{
    static const QStringList typeWords = {u"varying"_s, u"precision"_s, u"without"_s,
                                          u"with"_s,    u"time"_s,      u"zone"_s};
    QList<Token> out;
    out.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != u":" || i + 2 >= tokens.size() || tokens[i + 1].text != u":" ||
            !tokens[i + 2].plain) {
            out.append(tokens[i]);
            continue;
        }
        i += 2;
        while (i + 1 < tokens.size() && tokens[i + 1].plain &&
               typeWords.contains(tokens[i + 1].text.toLower()))
            ++i;
        if (i + 1 < tokens.size() && tokens[i + 1].text == u"(") {
            qsizetype k = i + 2;
            while (k < tokens.size() && tokens[k].text != u")" && tokens[k].text != u"(")
                ++k;
            if (k < tokens.size() && tokens[k].text == u")")
                i = k;
        }
        while (i + 2 < tokens.size() && tokens[i + 1].text == u"[" && tokens[i + 2].text == u"]")
            i += 2;
    }
    tokens = std::move(out);
}

// How tightly an operator token binds; 0 for what bounds an expression (its
// start and end, a parenthesis, a comma, a clause's keyword); -1 for a name
// or a literal, after which parentheses are a call's or a list's.
int Binding(const QList<Token> &tokens, qsizetype k)
{
    if (k < 0 || k >= tokens.size())
        return 0;
    const Token &t = tokens[k];
    if (t.plain) {
        static const QLatin1StringView bounds[] = {
            "SELECT"_L1, "FROM"_L1,  "WHERE"_L1, "ON"_L1,   "HAVING"_L1, "GROUP"_L1, "ORDER"_L1,
            "BY"_L1,     "JOIN"_L1,  "INNER"_L1, "LEFT"_L1, "RIGHT"_L1,  "FULL"_L1,  "CROSS"_L1,
            "OUTER"_L1,  "UNION"_L1, "LIMIT"_L1, "WHEN"_L1, "THEN"_L1,   "ELSE"_L1,  "END"_L1};
        for (QLatin1StringView b : bounds)
            if (IsKeyword(t, b))
                return 0;
        if (IsKeyword(t, "OR"_L1))
            return 1;
        if (IsKeyword(t, "AND"_L1))
            return 2;
        if (IsKeyword(t, "NOT"_L1))
            return 3;
        if (IsKeyword(t, "LIKE"_L1) || IsKeyword(t, "IS"_L1) || IsKeyword(t, "BETWEEN"_L1))
            return 4;
        return -1;
    }
    if (t.name || t.text.startsWith(u'\''))
        return -1;
    if (t.text == u"(" || t.text == u")" || t.text == u"," || t.text == u";")
        return 0;
    if (t.text == u"<" || t.text == u">" || t.text == u"=" || t.text == u"!")
        return 4;
    if (t.text == u"+" || t.text == u"-" || t.text == u"|")
        return 5;
    if (t.text == u"*" || t.text == u"/" || t.text == u"%")
        return 6;
    return -1;
}

// Parentheses that group nothing, as servers add them: around one token or
// a call, around the whole text, around an operand whose operators bind
// tighter than the ones beside it ("((a > 0) AND (b < 5))" says
// "a > 0 AND b < 5"), around a FROM list or an ON condition. A call's or an
// IN list's parentheses, which follow a name, always stay.
bool DropOneGrouping(QList<Token> &tokens)
{
    constexpr int kNone = 100;
    QList<qsizetype> stack;
    QList<int> loosest; // per open group: the loosest operator at its own level
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (!t.name && t.text == u"(") {
            stack.append(i);
            loosest.append(kNone);
            continue;
        }
        if (!t.name && t.text == u")" && !stack.isEmpty()) {
            const qsizetype a = stack.takeLast();
            const int inner = loosest.takeLast();
            const int left = Binding(tokens, a - 1), right = Binding(tokens, i + 1);
            const bool whole = a == 0 && i == tokens.size() - 1;
            // Left-associative: "a - (b - c)" keeps them, "(a - b) - c" need not.
            if (whole || (left >= 0 && right >= 0 && inner > left && inner >= right)) {
                tokens.remove(i);
                tokens.remove(a);
                return true;
            }
            continue;
        }
        if (!stack.isEmpty()) {
            const int b = Binding(tokens, i);
            if (b > 0)
                loosest.last() = std::min(loosest.last(), b);
        }
    }
    return false;
}

} // namespace

QString ViewTextKey(const QString &text, TkrDatabaseType type)
{
    QList<Token> tokens = Tokens(text, type);
    DropCreateHead(tokens);
    if (!tokens.isEmpty() && tokens.last().text == u";")
        tokens.removeLast();
    DropCasts(tokens);
    while (DropOneGrouping(tokens)) {
    }
    DropSingleSourceQualifiers(tokens);
    QStringList out;
    const Token *last = nullptr; // the last token kept
    for (const Token &t : tokens) {
        if (t.plain && t.text.compare(u"AS"_s, Qt::CaseInsensitive) == 0)
            continue;
        // "a.b AS b" and "a.b b" say "a.b".
        if (t.name && last && last->name && last->text == t.text)
            continue;
        out << t.text;
        last = &t;
    }
    if (!out.isEmpty() && out.last() == u";")
        out.removeLast();
    return out.join(u' ');
}

namespace {
QString ExpressionKeyOnce(const QString &text, TkrDatabaseType type)
{
    QList<Token> tokens = Tokens(text, type);
    DropCasts(tokens);
    // DATE '2000-01-01' is kept as '2000-01-01' with a cast, or without one.
    QList<Token> out;
    out.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool typed = IsKeyword(tokens[i], "DATE"_L1) || IsKeyword(tokens[i], "TIMESTAMP"_L1) ||
                           IsKeyword(tokens[i], "TIME"_L1);
        if (!(typed && i + 1 < tokens.size() && IsLiteral(tokens[i + 1])))
            out.append(tokens[i]);
    }
    while (DropOneGrouping(out)) {
    }
    QStringList words;
    words.reserve(out.size());
    for (const Token &t : out)
        words << t.text;
    return words.join(u' ');
}
} // namespace

QString ExpressionKey(const QString &text, TkrDatabaseType type)
{
    thread_local QHash<QString, QString> cache;
    return Remembered(cache, QChar(u'0' + int(type)) + text, [&] { return ExpressionKeyOnce(text, type); });
}
