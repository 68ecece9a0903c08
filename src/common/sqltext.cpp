#include "sqltext.h"
#include "sqlstatements.h"

#include "mysqlliteral.h"
#include "scriptlexer.h"

#include "kroption.h"
#include "krutils.h"

#include <QLocale>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

bool isBlankChar(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool startsWithWord(const QString &upper, QStringView word)
{
    if (!upper.startsWith(word))
        return false;
    return upper.size() == word.size() || isBlankChar(upper.at(word.size()));
}

// An empty line or a REM / REMARK line at either end of a script.
bool isDroppableEdgeLine(const QString &line)
{
    const QString upper = QLocale().toUpper(TrimBlank(line));
    return upper.isEmpty() || startsWithWord(upper, u"REM") || startsWithWord(upper, u"REMARK");
}

QChar charAt(const QString &s, qsizetype i)
{
    return i < s.size() ? s.at(i) : QChar();
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// How the server of a target reads quotes and comments in a statement: the
// rule of its scripts (ScriptSyntaxOf), for the scans that go line by line.
struct SqlMarks
{
    TkrLexerSyntax syntax;
    bool backtick = false;  // `name` (MySQL)
    bool brackets = false;  // [name], "]]" inside standing for "]" (SQL Server)
    bool backslash = false; // a backslash escapes the next character of a literal (MySQL)
    bool nested = false;    // block comments nest

    static SqlMarks Of(TkrDatabaseType type)
    {
        SqlMarks m;
        m.syntax = ScriptSyntaxOf(type);
        m.backtick = m.syntax.openQuote == u'`';
        m.brackets = m.syntax.openQuote == u'[';
        m.backslash = m.syntax.backslashEscapes;
        m.nested = m.syntax.nestedComments;
        return m;
    }
    // The quote that closes what c opens: a literal, a quoted name; null for any other character.
    QChar CloseOf(QChar c) const
    {
        if (c == u'\'' || c == u'"' || (backtick && c == u'`'))
            return c;
        if (brackets && c == u'[')
            return u']';
        return {};
    }
    // Whether a line comment starts at text[i] (outside literals and block comments).
    bool LineCommentAt(QStringView text, qsizetype i) const { return ::LineCommentAt(text, i, syntax); }
};

} // namespace

QString GetTerminator(TkrDatabaseType dbType)
{
    switch (dbType) {
    case dtOracle:
        return QStringLiteral("/");
    case dtSQLServer:
    case dtSQLAzure:
        return QStringLiteral("go");
    case dtPostgreSQL:
    case dtMySQL:
        return QStringLiteral(";");
    case dtDB2:
        return gOption.Db2Delimiter;
    case dtHiRDB:
        return gOption.HiRDelimiter;
    case dtSymfoware:
        return gOption.SfwDelimiter;
    }
    return QString();
}

void RemoveScriptComments(QStringList &lines, TkrDatabaseType dbType, bool stopAtSemicolon,
                          QStringList *lineEnds)
{
    if (lineEnds)
        lineEnds->resize(lines.size());
    while (!lines.isEmpty() && isDroppableEdgeLine(lines.first())) {
        lines.removeFirst();
        if (lineEnds)
            lineEnds->removeFirst();
    }
    while (!lines.isEmpty() && isDroppableEdgeLine(lines.last())) {
        lines.removeLast();
        if (lineEnds)
            lineEnds->removeLast();
    }

    const SqlMarks marks = SqlMarks::Of(dbType);
    // These states carry over from one line to the next: the quote that
    // closes the open literal or quoted name, and the depth of block comments.
    QChar close;
    bool escaping = false; // a backslash in the open literal escapes the next character
    int depth = 0;
    for (qsizetype li = 0; li < lines.size(); ++li) {
        QString &line = lines[li];
        // A line that starts inside a literal or quoted name keeps its leading
        // blanks; its trailing blanks go after the scan, once it is known
        // whether the line ends in code.
        if (close.isNull()) {
            qsizetype lead = 0;
            while (lead < line.size() && isBlankChar(line.at(lead)))
                ++lead;
            line.remove(0, lead);
        }
        qsizetype trail = 0;
        while (trail < line.size() && isBlankChar(line.at(line.size() - 1 - trail)))
            ++trail;
        bool cut = false; // the line lost its end to a comment or the ";"
        qsizetype blockStart = 0; // 0-based start of the open block comment on this line
        qsizetype i = 0;
        while (i < line.size()) {
            const QChar c = line.at(i);
            const QChar next = charAt(line, i + 1);
            if (depth > 0) {
                if (c == u'*' && next == u'/') {
                    if (--depth > 0) {
                        i += 2;
                        continue;
                    }
                    line.remove(blockStart, i + 2 - blockStart);
                    // Go on where the comment began: rescanning the line from its
                    // start would read quotes seen before it a second time. A '-'
                    // just before it is read again, as it may now start a "--".
                    i = (blockStart > 0 && line.at(blockStart - 1) == u'-') ? blockStart - 1 : blockStart;
                    continue;
                }
                if (marks.nested && c == u'/' && next == u'*') {
                    ++depth;
                    i += 2;
                    continue;
                }
            } else if (!close.isNull()) {
                if (escaping && c == u'\\') {
                    i += 2; // the escaped character, a quote included
                    continue;
                }
                if (c == close) {
                    // A doubled closing quote stands for itself inside.
                    if (next == close) {
                        i += 2;
                        continue;
                    }
                    close = QChar();
                }
            } else if (const QChar q = marks.CloseOf(c); !q.isNull()) {
                close = q;
                // PostgreSQL's E'...' takes backslash escapes too.
                escaping = (marks.backslash && q != u'`' && q != u']') ||
                           (marks.syntax.escapeStrings && q == u'\'' && i > 0 &&
                            (line.at(i - 1) == u'E' || line.at(i - 1) == u'e') &&
                            (i < 2 || !isWordChar(line.at(i - 2))));
            } else if (marks.LineCommentAt(line, i)) {
                line.truncate(i);
                cut = true;
                break;
            } else if (c == u';' && stopAtSemicolon) {
                line.truncate(i);
                lines.resize(li + 1);
                if (lineEnds) {
                    lineEnds->resize(li + 1);
                    (*lineEnds)[li].clear();
                }
                return;
            } else if (c == u'/' && next == u'*') {
                depth = 1;
                blockStart = i;
                ++i; // the '*' belongs to the opener
            }
            ++i;
        }
        // A comment still open is cut here and goes on at the start of the next line.
        if (depth > 0) {
            line.truncate(blockStart);
            cut = true;
        }
        // Blanks that ended the line in code go, as if trimmed before the scan;
        // a comment removed before them left them last, a cut took them along.
        if (!cut && close.isNull())
            line.chop(std::min(trail, line.size()));
        if (lineEnds && close.isNull())
            (*lineEnds)[li].clear();
    }
}

void BreakDDLLines(QString &text)
{
    if (TrimBlank(text).isEmpty())
        return;
    const bool breakComment = text.contains(u"COMMENT", Qt::CaseSensitive);
    const bool breakBegin = text.contains(u"BEGIN", Qt::CaseSensitive);
    const QString crlf = QStringLiteral("\r\n");

    // Words are matched whole and only in code: literals and block comments
    // are copied unchanged. A one-line text has no line ends that could bound
    // a "--" comment, so "--" is left as code.
    enum State { Code, SingleQuoted, DoubleQuoted, BlockComment };
    State state = Code;
    bool commentDone = false;
    QString out;
    out.reserve(text.size() + text.size() / 8 + 8);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = charAt(text, i + 1);
        switch (state) {
        case Code:
            if (c == u'\'') {
                state = SingleQuoted;
            } else if (c == u'"') {
                state = DoubleQuoted;
            } else if (c == u'/' && next == u'*') {
                out += u"/*";
                i += 2;
                state = BlockComment;
                continue;
            } else if (c == u'*' && next == u'/') {
                out += u"*/" + crlf;
                i += 2;
                continue;
            } else if (c == u';') {
                out += u';' + crlf;
                ++i;
                continue;
            } else if (isWordChar(c)) {
                qsizetype end = i + 1;
                while (end < n && isWordChar(text.at(end)))
                    ++end;
                const QStringView word = QStringView(text).mid(i, end - i);
                if (breakBegin && word.compare(u"begin", Qt::CaseInsensitive) == 0) {
                    out += crlf + u"BEGIN" + crlf;
                } else if (breakComment && !commentDone
                           && word.compare(u"comment", Qt::CaseInsensitive) == 0) {
                    out += crlf;
                    out += word;
                    commentDone = true;
                } else {
                    out += word;
                }
                i = end;
                continue;
            }
            break;
        case SingleQuoted:
            if (c == u'\'')
                state = Code;
            break;
        case DoubleQuoted:
            if (c == u'"')
                state = Code;
            break;
        case BlockComment:
            if (c == u'*' && next == u'/') {
                out += u"*/" + crlf;
                i += 2;
                state = Code;
                continue;
            }
            break;
        }
        out += c;
        ++i;
    }
    text = out;
}

int GetDisplayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool half = (u >= 0x0020 && u <= 0x007E) || (u >= 0xFF61 && u <= 0xFF9F);
        width += half ? 1 : 2;
    }
    return width;
}

bool IsSQLServerMultiDB(TkrDatabaseType dbType, bool dbMulti)
{
    return dbMulti && dbType == dtSQLServer;
}

int PosSQLKeyword(const QString &text, const QString &keyword, TkrDatabaseType type)
{
    if (keyword.isEmpty())
        return 0;
    const qsizetype n = text.size();
    TkrScriptLexer lexer(text, ScriptSyntaxOf(type));
    TkrScriptToken tok;
    while (lexer.Next(tok)) {
        if (tok.kind != TkrTokenKind::Word || QStringView(text).mid(tok.pos, tok.len) != keyword)
            continue;
        if (tok.pos > 0 && !isBlankChar(text.at(tok.pos - 1)))
            continue;
        const qsizetype after = tok.pos + tok.len;
        if (after >= n) // a keyword that ends the text does not count
            return 0;
        const QChar follow = text.at(after);
        const QStringView rest = QStringView(text).mid(after, 2);
        if (isBlankChar(follow) || follow == u'[' || rest == u"--" || rest == u"/*")
            return static_cast<int>(tok.pos + 1);
    }
    return 0;
}

bool HoldsStatementEnd(QStringView text, TkrDatabaseType dbType)
{
    TkrScriptLexer lexer(text, ScriptSyntaxOf(dbType));
    TkrScriptToken tok;
    bool ended = false;
    while (lexer.Next(tok)) {
        if (ended || tok.kind == TkrTokenKind::Error)
            return true;
        ended = tok.kind == TkrTokenKind::Symbol && text.at(tok.pos) == u';';
    }
    return false;
}

// sqlcmd: a "go" line, a ":" command or one it takes without its colon (ED,
// RESET, QUIT, EXIT, !!); SQL*Plus: a "/" or "." line, or one that opens with
// its command prefix "#". A CR alone ends a line too.
bool HoldsClientCommandLine(QStringView text, TkrDatabaseType dbType)
{
    const bool sqlcmd = dbType == dtSQLServer || dbType == dtSQLAzure;
    if (!sqlcmd && dbType != dtOracle)
        return false;
    // A word alone at the line's start, or EXIT with its "(query)".
    auto startsWord = [](QStringView line, QLatin1StringView word) {
        if (line.size() < word.size() || !SameWordNoCase(line.left(word.size()), word))
            return false;
        const QChar next = line.size() > word.size() ? line.at(word.size()) : QChar(u' ');
        return next == u' ' || next == u'\t' || (next == u'(' && word == QLatin1StringView("exit"));
    };
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = from;
        while (to < text.size() && text.at(to) != u'\n' && text.at(to) != u'\r')
            ++to;
        const QStringView line = text.mid(from, to - from).trimmed();
        from = to + 1;
        if (sqlcmd) {
            // GO, GO 5; :!!, :r, :setvar ...; and the commands it takes
            // without their colon: !!, ED, RESET, QUIT, EXIT.
            if (line.startsWith(u':') || line.startsWith(u"!!"))
                return true;
            for (const char *word : {"ed", "reset", "quit", "exit"})
                if (startsWord(line, QLatin1StringView(word)))
                    return true;
            if (line.size() >= 2 && SameWordNoCase(line.left(2), QLatin1StringView("go"))) {
                const QStringView rest = line.mid(2).trimmed();
                bool count = true;
                for (QChar c : rest)
                    count = count && c.isDigit();
                if (count || rest.startsWith(u"--"))
                    return true;
            }
        } else if (line == u"/" || line == u"." || line.startsWith(u'#')) {
            // "#" is SQL*Plus's prefix of a command typed inside a statement.
            return true;
        }
    }
    return false;
}

QString ScriptTextHazard(QStringView text, TkrDatabaseType dbType, bool statement)
{
    if (HoldsStatementEnd(text, dbType))
        return QStringLiteral(u"文の区切りか閉じていない引用符を含みます");
    if (HoldsClientCommandLine(text, dbType))
        return QStringLiteral(u"クライアントのコマンドとして読まれる行を含みます");
    TkrScriptLexer lexer(text, ScriptSyntaxOf(dbType));
    std::vector<TkrScriptComment> comments;
    lexer.KeepComments(&comments);
    const bool clientBackslash = dbType == dtPostgreSQL || dbType == dtMySQL;
    TkrScriptToken tok;
    while (lexer.Next(tok)) {
        const QChar c = tok.kind == TkrTokenKind::Symbol ? text.at(tok.pos) : QChar();
        if (c == u';' && !statement)
            return QStringLiteral(u"文の区切りか閉じていない引用符を含みます");
        if (c == u'\\' && clientBackslash)
            return QStringLiteral(u"引用符の外にバックスラッシュを含みます");
    }
    if (dbType == dtMySQL)
        for (const TkrScriptComment &c : comments) {
            const QChar after = c.pos + 2 < text.size() ? text.at(c.pos + 2) : QChar(u' ');
            if (!c.block && text.at(c.pos) == u'-' && after != u' ' && after != u'\t' && after != u'\n' &&
                after != u'\r' && after != u'\v' && after != u'\f')
                return QStringLiteral(u"クライアントとサーバーで読み方の異なるコメントを含みます");
        }
    return {};
}

QStringList ScriptSessionHead(TkrDatabaseType dbType)
{
    switch (dbType) {
    case dtPostgreSQL:
        return {QStringLiteral("SET standard_conforming_strings = on"), GetTerminator(dbType)};
    case dtMySQL: {
        // Each mode that makes a backslash plain or "..." a name goes; the
        // combinations that bring ANSI_QUOTES would bring it back.
        QString mode = QStringLiteral("CONCAT(',', @@SESSION.sql_mode, ',')");
        for (const char *m : {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES", "ANSI", "ORACLE", "POSTGRESQL", "MSSQL", "DB2",
                              "MAXDB"})
            mode = QStringLiteral("REPLACE(%1, ',%2,', ',')").arg(mode, QLatin1StringView(m));
        return {QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM %1)").arg(mode), GetTerminator(dbType)};
    }
    case dtOracle:
        return {QStringLiteral("SET DEFINE OFF"), QStringLiteral("SET SQLBLANKLINES ON")};
    default:
        return {};
    }
}

bool IsSqlPlusSettingLine(QStringView line)
{
    line = line.trimmed();
    return SameWordNoCase(line, QLatin1StringView("SET DEFINE OFF")) ||
           SameWordNoCase(line, QLatin1StringView("SET SQLBLANKLINES ON"));
}

bool IsCommentOnlySQL(const QString &text, TkrDatabaseType dbType)
{
    const SqlMarks marks = SqlMarks::Of(dbType);
    const bool versionComments = marks.syntax.versionComments;
    const bool nested = marks.nested;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = charAt(text, i + 1);
        if (c.isSpace()) {
            ++i;
        } else if (marks.LineCommentAt(text, i)) {
            while (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            if (versionComments && (charAt(text, i + 2) == u'!' || QStringView(text).mid(i + 2, 2) == u"M!"))
                return false;
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (text.at(i) == u'*' && charAt(text, i + 1) == u'/') {
                    --depth;
                    i += 2;
                } else if (nested && text.at(i) == u'/' && charAt(text, i + 1) == u'*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

QString ReplaceRulePlaceholder(const QString &rule, const QString &placeholder, const QString &column,
                               bool backslashEscapes)
{
    if (placeholder.isEmpty() || !rule.contains(placeholder))
        return rule;
    QString out;
    out.reserve(rule.size() + column.size());
    const qsizetype n = rule.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = rule.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A literal or quoted name up to its closing quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (backslashEscapes && c == u'\'' && rule.at(j) == u'\\') {
                    j += 2;
                } else if (rule.at(j) == c) {
                    if (charAt(rule, j + 1) != c)
                        break;
                    j += 2;
                } else {
                    ++j;
                }
            }
            j = qMin(j + 1, n);
            out += QStringView(rule).mid(i, j - i);
            i = j;
        } else if (QStringView(rule).mid(i).startsWith(placeholder)) {
            out += column;
            i += placeholder.size();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool HoldsRulePlaceholder(const QString &check)
{
    return !gOption.RepStrChk.isEmpty() && check.contains(gOption.RepStrChk);
}

bool StartsWithCreateView(const QString &text)
{
    const qsizetype n = text.size();
    bool first = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        const QChar next = charAt(text, i + 1);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(u"*/", i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            const QStringView word = QStringView(text).mid(i, j - i);
            auto is = [&word](QStringView w) { return word.compare(w, Qt::CaseInsensitive) == 0; };
            if (first) {
                if (!is(u"CREATE"))
                    return false;
                first = false;
            } else if (is(u"VIEW")) {
                return true;
            } else if (is(u"AS") || is(u"SELECT")) {
                return false;
            }
            i = j;
        } else if (first || c == u';') {
            return false;
        } else if (isQuote(c) || c == u'`' || c == u'[') {
            // A quoted name or literal of the head (a definer, say), skipped whole.
            const qsizetype end = text.indexOf(c == u'[' ? u']' : c, i + 1);
            if (end < 0)
                return false;
            i = end + 1;
        } else {
            ++i;
        }
    }
    return false;
}

QString PgTypeNames(const QString &argTypes, const QStringList &oids, const QStringList &typeNames,
                    const QStringList &schemas, const QString &schema)
{
    // One identifier per line; a final line break adds no empty line.
    QString body = argTypes;
    if (body.endsWith(u"\r\n"))
        body.chop(2);
    else if (body.endsWith(u'\n') || body.endsWith(u'\r'))
        body.chop(1);
    if (argTypes.isEmpty())
        return QString();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    const QStringList ids = body.split(u'\n');

    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(oids.size());
    for (qsizetype i = oids.size() - 1; i >= 0; --i) // the first equal entry wins
        indexOf.insert(oids.at(i), i);

    QStringList names;
    names.reserve(ids.size());
    for (const QString &id : ids) {
        const qsizetype idx = indexOf.value(id, -1);
        if (idx < 0 || idx >= schemas.size() || idx >= typeNames.size())
            throw std::out_of_range(
                QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(idx).toStdString());
        const QString &typeSchema = schemas.at(idx);
        if (typeSchema == u"pg_catalog" || typeSchema == schema)
            names.append(typeNames.at(idx));
        else
            names.append(typeSchema + u'.' + typeNames.at(idx));
    }
    return names.join(u',');
}

QString SQLCommentText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineOrControl = u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
        out += lineOrControl ? QChar(u' ') : c;
    }
    out.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    out.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
    return out;
}

using namespace Qt::StringLiterals;

namespace {

bool pieceNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The characters of a backslash escape from pos (just after the backslash)
// as the server reads it; next is where the literal goes on.
QString pieceEscape(const QString &s, qsizetype pos, bool mysql, qsizetype *next)
{
    const QChar c = s.at(pos);
    *next = pos + 1;
    if (mysql) {
        switch (c.unicode()) {
        case u'0': return QString(QChar(u'\0'));
        case u'b': return u"\b"_s;
        case u'n': return u"\n"_s;
        case u'r': return u"\r"_s;
        case u't': return u"\t"_s;
        case u'Z': return QString(QChar(0x1A));
        // LIKE's escapes keep their backslash.
        case u'%': return u"\\%"_s;
        case u'_': return u"\\_"_s;
        default: return QString(c);
        }
    }
    auto digits = [&](int base, int most) {
        qsizetype e = pos;
        uint v = 0;
        while (e < s.size() && e - pos < most) {
            const int d = s.at(e).isDigit() || base == 8 ? s.at(e).unicode() - u'0'
                          : s.at(e).toLower() >= u'a' && s.at(e).toLower() <= u'f'
                              ? s.at(e).toLower().unicode() - u'a' + 10
                              : -1;
            if (d < 0 || d >= base)
                break;
            v = v * uint(base) + uint(d);
            ++e;
        }
        *next = e;
        return v;
    };
    switch (c.unicode()) {
    case u'b': return u"\b"_s;
    case u'f': return u"\f"_s;
    case u'n': return u"\n"_s;
    case u'r': return u"\r"_s;
    case u't': return u"\t"_s;
    case u'x': {
        const qsizetype start = pos + 1;
        pos = start;
        const uint v = digits(16, 2);
        if (*next == start) {
            *next = start;
            return u"x"_s;
        }
        return QString(QChar(char16_t(v)));
    }
    case u'u':
    case u'U': {
        const int most = c == u'u' ? 4 : 8;
        const qsizetype start = pos + 1;
        pos = start;
        const uint v = digits(16, most);
        if (*next - start != most) {
            *next = start;
            return QString(c);
        }
        const char32_t cp = v;
        return QString::fromUcs4(&cp, 1);
    }
    default:
        if (c >= u'0' && c <= u'7') {
            const uint v = digits(8, 3);
            return QString(QChar(char16_t(v & 0xFF)));
        }
        return QString(c);
    }
}

} // namespace

QList<TkrSqlPiece> SplitSQLPieces(const QString &text, TkrDatabaseType type)
{
    // The script readers' lexer reads the pieces; a MySQL version comment,
    // which those read as code, is a piece of its own here, so that no
    // change of target takes it for one.
    TkrLexerSyntax syntax = ScriptSyntaxOf(type);
    syntax.versionComments = false;
    TkrScriptLexer lexer(text, syntax);
    std::vector<TkrScriptComment> comments;
    lexer.KeepComments(&comments);
    const qsizetype n = text.size();
    QList<TkrSqlPiece> out;
    qsizetype code = 0; // where the code not yet given out starts
    auto add = [&](TkrSqlPiece p) {
        if (p.start > code)
            out.append({TkrSqlPiece::Code, code, p.start - code, QString(), true});
        out.append(p);
        code = p.start + p.length;
    };
    size_t given = 0; // comments given out
    auto addComments = [&] {
        for (; given < comments.size(); ++given) {
            const TkrScriptComment &c = comments[given];
            TkrSqlPiece p;
            p.start = c.pos;
            p.length = c.len;
            p.closed = c.closed;
            p.kind = c.block ? TkrSqlPiece::BlockComment : TkrSqlPiece::LineComment;
            const qsizetype mark = c.block || text.at(c.pos) != u'#' ? 2 : 1;
            p.value = text.mid(c.pos + mark, c.len - mark - (c.block && c.closed ? 2 : 0));
            add(p);
        }
    };
    TkrScriptToken tok;
    while (lexer.Next(tok)) {
        addComments();
        if (tok.pos < code)
            continue; // the Error token of an unclosed comment given out above
        if (tok.kind != TkrTokenKind::String && tok.kind != TkrTokenKind::Name &&
            tok.kind != TkrTokenKind::Dollar && tok.kind != TkrTokenKind::Error)
            continue;
        TkrSqlPiece p;
        p.start = tok.pos;
        p.length = tok.len;
        p.closed = tok.kind != TkrTokenKind::Error;
        const QChar c = text.at(tok.pos);
        const bool escapeString = c == u'E' || c == u'e'; // PostgreSQL's E'...'
        const bool dollar = c == u'$';
        const bool literal = escapeString || dollar || c == u'\'' || (c == u'"' && syntax.doubleQuoteStrings);
        p.kind = literal ? TkrSqlPiece::Literal : TkrSqlPiece::QuotedName;
        if (dollar) {
            const qsizetype tagEnd = text.indexOf(u'$', tok.pos + 1);
            const qsizetype tag = tagEnd - tok.pos + 1;
            p.value = text.mid(tagEnd + 1, tok.len - tag - (p.closed ? tag : 0));
        } else {
            const qsizetype open = escapeString ? tok.pos + 1 : tok.pos;
            const QChar close = c == syntax.openQuote ? syntax.closeQuote : text.at(open);
            const bool escapes = literal && (escapeString || syntax.backslashEscapes);
            const qsizetype end = p.closed ? tok.pos + tok.len - 1 : tok.pos + tok.len;
            for (qsizetype j = open + 1; j < end;) {
                const QChar ch = text.at(j);
                if (escapes && ch == u'\\' && j + 1 < n) {
                    p.value += pieceEscape(text, j + 1, syntax.backslashEscapes, &j);
                } else if (ch == close && j + 1 < end && text.at(j + 1) == close) {
                    p.value += close;
                    j += 2;
                } else {
                    p.value += ch;
                    ++j;
                }
            }
        }
        add(p);
    }
    addComments();
    if (n > code)
        out.append({TkrSqlPiece::Code, code, n - code, QString(), true});
    return out;
}

QList<TkrSqlStatement> SplitSQLStatements(const QString &text, const QString &terminator,
                                          TkrDatabaseType type)
{
    // What each character is: code, a literal or quoted name, or a comment.
    enum : char { kCode, kQuoted, kComment };
    std::vector<char> what(size_t(text.size()), kCode);
    for (const TkrSqlPiece &p : SplitSQLPieces(text, type))
        if (p.kind != TkrSqlPiece::Code)
            std::fill(what.begin() + p.start, what.begin() + p.start + p.length,
                      p.kind == TkrSqlPiece::LineComment || p.kind == TkrSqlPiece::BlockComment ? kComment
                                                                                                : kQuoted);
    const QString term = terminator.trimmed();
    const bool semicolon = term == u";"_s;
    QList<TkrSqlStatement> out;
    TkrSqlStatement cur;
    qsizetype from = -1; // where the statement's first line that is not blank starts
    qsizetype line = 0;
    // Ends the statement with this line; its text up to textEnd.
    auto close = [&](qsizetype textEnd) {
        cur.End = line + 1;
        if (from < 0)
            cur.First = cur.End;
        else
            cur.Text = text.mid(from, textEnd - from).remove(u'\r').trimmed();
        out << cur;
        cur = {};
        cur.Lead = cur.First = line + 1;
        from = -1;
    };
    for (qsizetype start = 0; start <= text.size(); ++line) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype a = start, b = end; // the line without blanks at either end
        while (a < b && text.at(a).isSpace())
            ++a;
        while (b > a && text.at(b - 1).isSpace())
            --b;
        // A line of blanks or comments before the statement's code.
        bool code = false;
        for (qsizetype i = a; i < b && !code; ++i)
            code = what[size_t(i)] != kComment && !text.at(i).isSpace();
        if (from < 0 && !code) {
            cur.First = line + 1;
        } else if (!term.isEmpty() && QStringView(text).mid(a, b - a) == term && what[size_t(a)] == kCode) {
            close(start);
        } else {
            if (from < 0)
                from = start;
            // The last code of the line, comments and blanks after it passed.
            qsizetype last = b - 1;
            while (last >= a && (what[size_t(last)] == kComment || text.at(last).isSpace()))
                --last;
            if (semicolon && last >= a && text.at(last) == u';' && what[size_t(last)] == kCode)
                close(last);
        }
        start = end + 1;
    }
    // line: the count of lines. What follows the last terminator.
    if (cur.Lead < line) {
        cur.End = line;
        if (from < 0)
            cur.First = cur.End;
        else
            cur.Text = text.mid(from).remove(u'\r').trimmed();
        out << cur;
    }
    return out;
}

QString MySQLLiteral(const QString &value)
{
    QString v = value;
    // The MySQL client drops a CR before a line break even inside a literal.
    v.replace(u'\\', u"\\\\"_s).replace(u'\'', u"''"_s).replace(QChar(u'\0'), u"\\0"_s).replace(u'\r', u"\\r"_s);
    return u'\'' + v + u'\'';
}

QString MySQLMemberList(const QStringList &members)
{
    QStringList literals;
    literals.reserve(members.size());
    for (const QString &m : members)
        literals << MySQLLiteral(m).replace(u'\n', u"\\n"_s);
    return u'(' + literals.join(u',') + u')';
}

QString MySQLClientText(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    QString r;
    r.reserve(text.size() + 8);
    for (const TkrSqlPiece &p : SplitSQLPieces(text, dtMySQL)) {
        if (p.kind == TkrSqlPiece::Literal && p.closed && p.value.contains(u'\r'))
            r += MySQLLiteral(p.value);
        else
            r += QStringView(text).mid(p.start, p.length);
    }
    return r;
}

bool ConvertSQLText(const QString &text, TkrDatabaseType from, TkrDatabaseType to, QString *out)
{
    if (from == to) {
        *out = text;
        return true;
    }
    const TkrLexerSyntax fromSyntax = ScriptSyntaxOf(from);
    const TkrLexerSyntax toSyntax = ScriptSyntaxOf(to);
    const bool toMy = toSyntax.backslashEscapes;
    QString r;
    r.reserve(text.size() + 8);
    for (const TkrSqlPiece &p : SplitSQLPieces(text, from)) {
        if (!p.closed)
            return false;
        switch (p.kind) {
        case TkrSqlPiece::Code: {
            QString s = text.mid(p.start, p.length);
            // MySQL's "--" before no blank is two minus signs; elsewhere it
            // opens a comment. "#" opens one on MySQL, "[" a name on SQL Server.
            if (fromSyntax.dashCommentBlank && !toSyntax.dashCommentBlank)
                s.replace(u"--"_s, u"- -"_s);
            if ((toSyntax.hashComments && s.contains(u'#')) || s.contains(toSyntax.openQuote) ||
                (!toSyntax.altQuote.isNull() && s.contains(toSyntax.altQuote)))
                return false;
            r += s;
            break;
        }
        case TkrSqlPiece::Literal:
            if (toMy) {
                r += MySQLLiteral(p.value);
            } else {
                if (p.value.contains(QChar(u'\0')))
                    return false;
                r += QuoteSQLStr(p.value);
            }
            break;
        case TkrSqlPiece::QuotedName: {
            if (p.value.contains(QChar(u'\0')))
                return false;
            QString v = p.value;
            const QChar open = toSyntax.openQuote, close = toSyntax.closeQuote;
            if (to == dtOracle && v.contains(close))
                return false;
            r += open + v.replace(close, QString(2, close)) + close;
            break;
        }
        case TkrSqlPiece::LineComment:
            r += u"--"_s;
            if (!p.value.isEmpty() && p.value.at(0).unicode() > 0x20)
                r += u' ';
            r += p.value;
            break;
        case TkrSqlPiece::BlockComment: {
            // MySQL runs /*! ... */ as code.
            if (fromSyntax.versionComments && (p.value.startsWith(u'!') || p.value.startsWith(u"M!"_s)))
                return false;
            QString v = p.value;
            v.replace(u"/*"_s, u"/ *"_s).replace(u"*/"_s, u"* /"_s);
            if (toSyntax.versionComments && (v.startsWith(u'!') || v.startsWith(u"M!"_s)))
                v.prepend(u' ');
            r += u"/*"_s + v + u"*/"_s;
            break;
        }
        }
    }
    *out = r;
    return true;
}
