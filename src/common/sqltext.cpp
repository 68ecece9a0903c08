#include "sqltext.h"

#include "kroption.h"
#include "krutils.h"

#include <QLocale>

#include <stdexcept>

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

// How the server of a target reads quotes and comments in a statement.
struct SqlMarks
{
    bool backtick = false;  // `name` (MySQL)
    bool brackets = false;  // [name], "]]" inside standing for "]" (SQL Server)
    bool backslash = false; // a backslash escapes the next character of a literal (MySQL)
    bool hash = false;      // "#" comments to the end of the line (MySQL)
    bool dashBlank = false; // "--" comments only before a blank or the line's end (MySQL)
    bool nested = false;    // block comments nest (PostgreSQL)

    static SqlMarks Of(TkrDatabaseType type)
    {
        SqlMarks m;
        m.backtick = m.backslash = m.hash = m.dashBlank = type == dtMySQL;
        m.brackets = type == dtSQLServer || type == dtSQLAzure;
        m.nested = type == dtPostgreSQL;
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
    bool LineCommentAt(QStringView text, qsizetype i) const
    {
        const QChar c = text.at(i);
        if (hash && c == u'#')
            return true;
        if (c != u'-' || i + 1 >= text.size() || text.at(i + 1) != u'-')
            return false;
        return !dashBlank || i + 2 >= text.size() || text.at(i + 2).unicode() <= 32;
    }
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

void RemoveScriptComments(QStringList &lines, TkrDatabaseType dbType, bool stopAtSemicolon)
{
    while (!lines.isEmpty() && isDroppableEdgeLine(lines.first()))
        lines.removeFirst();
    while (!lines.isEmpty() && isDroppableEdgeLine(lines.last()))
        lines.removeLast();

    const SqlMarks marks = SqlMarks::Of(dbType);
    // These states carry over from one line to the next: the quote that
    // closes the open literal or quoted name, and the depth of block comments.
    QChar close;
    int depth = 0;
    for (qsizetype li = 0; li < lines.size(); ++li) {
        QString &line = lines[li];
        line = TrimBlank(line);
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
                if (marks.backslash && close != u'`' && c == u'\\') {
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
            } else if (marks.LineCommentAt(line, i)) {
                line.truncate(i);
                break;
            } else if (c == u';' && stopAtSemicolon) {
                line.truncate(i);
                lines.resize(li + 1);
                return;
            } else if (c == u'/' && next == u'*') {
                depth = 1;
                blockStart = i;
                ++i; // the '*' belongs to the opener
            }
            ++i;
        }
        // A comment still open is cut here and goes on at the start of the next line.
        if (depth > 0)
            line.truncate(blockStart);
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

int PosSQLKeyword(const QString &text, const QString &keyword)
{
    if (keyword.isEmpty())
        return 0;
    enum State { Normal, BlockComment, LineComment, Literal };
    State state = Normal;
    const qsizetype n = text.size();
    const qsizetype k = keyword.size();
    const QChar first = keyword.at(0);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = charAt(text, i + 1);
        switch (state) {
        case Normal:
            if (isQuote(c))
                state = Literal;
            else if (c == u'-' && next == u'-')
                state = LineComment;
            else if (c == u'/' && next == u'*')
                state = BlockComment;
            break;
        case Literal:
            // Either quote closes a literal opened by either.
            if (isQuote(c))
                state = Normal;
            break;
        case LineComment:
            if (c == u'\n' || c == u'\r')
                state = Normal;
            break;
        case BlockComment:
            // The '/' is read next, in the normal state.
            if (c == u'*' && next == u'/')
                state = Normal;
            break;
        }
        if (state != Normal || c != first)
            continue;
        if (i > 0 && !isBlankChar(text.at(i - 1)))
            continue;
        const qsizetype after = i + k;
        if (after >= n) // a keyword that ends the text does not count
            break;
        if (QStringView(text).mid(i, k) != keyword)
            continue;
        const QChar follow = text.at(after);
        const QStringView rest = QStringView(text).mid(after, 2);
        if (isBlankChar(follow) || follow == u'[' || rest == u"--" || rest == u"/*")
            return static_cast<int>(i + 1);
    }
    return 0;
}

bool IsCommentOnlySQL(const QString &text, TkrDatabaseType dbType)
{
    const SqlMarks marks = SqlMarks::Of(dbType);
    const bool mysql = dbType == dtMySQL;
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
            if (mysql && (charAt(text, i + 2) == u'!' || QStringView(text).mid(i + 2, 2) == u"M!"))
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
