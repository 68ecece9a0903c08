#include "common/scriptlexer.h"

#include <QStringList>

namespace {

// ASCII characters that may start or continue a word; every other script's
// characters do both.
struct WordChars
{
    bool start[128] = {};
    bool part[128] = {};
    constexpr WordChars()
    {
        for (int c = 0; c < 128; ++c) {
            start[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            part[c] = start[c] || (c >= '0' && c <= '9') || c == '$' || c == '#';
        }
    }
};
constexpr WordChars kWordChars;

bool IsWordStart(QChar c)
{
    return c.unicode() > 0x7f || kWordChars.start[c.unicode()];
}

bool IsWordPart(QChar c)
{
    return c.unicode() > 0x7f || kWordChars.part[c.unicode()];
}

} // namespace

TkrLexerSyntax ScriptSyntaxOf(TkrDatabaseType type)
{
    TkrLexerSyntax s;
    switch (type) {
    case dtPostgreSQL:
        s.dollarQuotes = true;
        s.escapeStrings = true;
        s.nestedComments = true;
        s.copyData = true;
        break;
    case dtMySQL:
        s.openQuote = u'`';
        s.closeQuote = u'`';
        s.backslashEscapes = true;
        s.doubleQuoteStrings = true;
        s.dashCommentBlank = true;
        s.delimiterCommand = true;
        s.versionComments = true;
        s.hashComments = true;
        break;
    case dtSQLServer:
    case dtSQLAzure:
        s.openQuote = u'[';
        s.closeQuote = u']';
        s.altQuote = u'"'; // with QUOTED_IDENTIFIER on, as tools write it
        s.nestedComments = true;
        break;
    case dtOracle:
        s.programBlocks = true;
        break;
    default:
        break;
    }
    return s;
}

qsizetype VersionCommentOpen(QStringView text, qsizetype i)
{
    if (text.mid(i, 3) == u"/*!")
        return 3;
    if (text.mid(i, 4) == u"/*M!")
        return 4;
    return 0;
}

bool LineCommentAt(QStringView text, qsizetype i, const TkrLexerSyntax &syntax)
{
    const QChar c = text[i];
    if (c == u'#')
        return syntax.hashComments;
    if (c != u'-' || i + 1 >= text.size() || text[i + 1] != u'-')
        return false;
    // MariaDB: a blank or any control character after it, DEL included.
    return !syntax.dashCommentBlank || i + 2 >= text.size() || text[i + 2].unicode() <= 0x20 ||
           text[i + 2].unicode() == 0x7f;
}

TkrScriptLexer::TkrScriptLexer(QStringView text, const TkrLexerSyntax &syntax)
    : m_text(text)
    , m_syntax(syntax)
{
}

void TkrScriptLexer::SkipBlanksAndComments()
{
    const qsizetype n = m_text.size();
    while (m_pos < n) {
        const QChar c = m_text[m_pos];
        if (c == u' ') {
            // Layouts pad names and types with runs of blanks.
            const QChar *d = m_text.data();
            qsizetype p = m_pos + 1;
            while (p < n && d[p] == u' ')
                ++p;
            m_pos = p;
        } else if (c == u'\n') {
            ++m_line;
            ++m_pos;
        } else if (c.isSpace()) {
            ++m_pos;
        } else if (LineCommentAt(m_text, m_pos, m_syntax)) {
            // Up to the line's end, a lone CR's too.
            const qsizetype start = m_pos;
            while (m_pos < n && m_text[m_pos] != u'\n' && m_text[m_pos] != u'\r')
                ++m_pos;
            if (m_comments)
                m_comments->push_back({start, m_pos - start, false, true});
        } else if (const qsizetype open = m_syntax.versionComments ? VersionCommentOpen(m_text, m_pos) : 0;
                   open > 0) {
            // Dump tools wrap statements for servers from a version on in
            // such comments; the server runs them, and so are they read,
            // whatever version they name.
            m_pos += open;
            while (m_pos < n && m_text[m_pos].isDigit())
                ++m_pos;
            m_inVersionComment = true;
        } else if (m_inVersionComment && c == u'*' && m_pos + 1 < n && m_text[m_pos + 1] == u'/') {
            m_pos += 2;
            m_inVersionComment = false;
        } else if (c == u'/' && m_pos + 1 < n && m_text[m_pos + 1] == u'*') {
            const qsizetype start = m_pos;
            const int startLine = m_line;
            int depth = 1;
            m_pos += 2;
            while (m_pos < n && depth > 0) {
                const QChar d = m_text[m_pos];
                if (d == u'\n')
                    ++m_line;
                if (d == u'*' && m_pos + 1 < n && m_text[m_pos + 1] == u'/') {
                    --depth;
                    m_pos += 2;
                } else if (m_syntax.nestedComments && d == u'/' && m_pos + 1 < n &&
                           m_text[m_pos + 1] == u'*') {
                    ++depth;
                    m_pos += 2;
                } else {
                    ++m_pos;
                }
            }
            if (m_comments)
                m_comments->push_back({start, m_pos - start, true, depth == 0});
            if (depth > 0) {
                m_unterminatedComment = true;
                m_commentStart = start;
                m_commentLine = startLine;
            }
        } else {
            return;
        }
    }
}

bool TkrScriptLexer::Next(TkrScriptToken &tok)
{
    SkipBlanksAndComments();
    const qsizetype n = m_text.size();
    if (m_unterminatedComment) {
        m_unterminatedComment = false;
        tok = {TkrTokenKind::Error, m_commentStart, n - m_commentStart, m_commentLine};
        return true;
    }
    if (m_pos >= n)
        return false;
    tok.pos = m_pos;
    tok.line = m_line;
    const QChar c = m_text[m_pos];
    // Quoted text: a doubled quote stands for itself; line breaks inside count.
    auto quoted = [&](QChar close, TkrTokenKind kind, bool escapes) {
        ++m_pos;
        while (m_pos < n) {
            const QChar d = m_text[m_pos];
            if (escapes && d == u'\\') {
                if (m_pos + 1 < n && m_text[m_pos + 1] == u'\n')
                    ++m_line;
                m_pos += 2;
                continue;
            }
            if (d == close) {
                if (m_pos + 1 < n && m_text[m_pos + 1] == close) {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                tok.kind = kind;
                tok.len = m_pos - tok.pos;
                return;
            }
            if (d == u'\n')
                ++m_line;
            ++m_pos;
        }
        tok.kind = TkrTokenKind::Error;
        tok.len = n - tok.pos;
    };
    if (c == u'\'' || (c == u'"' && m_syntax.doubleQuoteStrings)) {
        quoted(c, TkrTokenKind::String, m_syntax.backslashEscapes);
    } else if (m_syntax.escapeStrings && (c == u'E' || c == u'e') && m_pos + 1 < n && m_text[m_pos + 1] == u'\'') {
        ++m_pos;
        quoted(u'\'', TkrTokenKind::String, true);
    } else if (c == m_syntax.openQuote) {
        quoted(m_syntax.closeQuote, TkrTokenKind::Name, false);
    } else if (!m_syntax.altQuote.isNull() && c == m_syntax.altQuote) {
        quoted(m_syntax.altQuote, TkrTokenKind::Name, false);
    } else if (m_syntax.dollarQuotes && c == u'$' &&
               (m_pos + 1 < n && (m_text[m_pos + 1] == u'$' || IsWordStart(m_text[m_pos + 1])))) {
        qsizetype e = m_pos + 1;
        while (e < n && m_text[e] != u'$' && IsWordPart(m_text[e]) && m_text[e] != u'$')
            ++e;
        if (e < n && m_text[e] == u'$') {
            const QStringView tag = m_text.mid(m_pos, e - m_pos + 1);
            const qsizetype close = m_text.indexOf(tag, e + 1);
            const qsizetype end = close < 0 ? n : close + tag.size();
            m_line += int(m_text.mid(m_pos, end - m_pos).count(u'\n'));
            tok.kind = close < 0 ? TkrTokenKind::Error : TkrTokenKind::Dollar;
            tok.len = end - m_pos;
            m_pos = end;
        } else {
            tok.kind = TkrTokenKind::Symbol;
            tok.len = 1;
            ++m_pos;
        }
    } else if (IsWordStart(c)) {
        const QChar *d = m_text.data();
        qsizetype p = m_pos + 1;
        // Where "#" starts a comment it does so right after a word too.
        while (p < n && IsWordPart(d[p]) && !(m_syntax.hashComments && d[p] == u'#'))
            ++p;
        m_pos = p;
        tok.kind = TkrTokenKind::Word;
        tok.len = m_pos - tok.pos;
    } else if (c.isDigit() || (c == u'.' && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
        while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
            ++m_pos;
        if (m_pos < n && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            qsizetype e = m_pos + 1;
            if (e < n && (m_text[e] == u'+' || m_text[e] == u'-'))
                ++e;
            if (e < n && m_text[e].isDigit()) {
                m_pos = e;
                while (m_pos < n && m_text[m_pos].isDigit())
                    ++m_pos;
            }
        }
        tok.kind = TkrTokenKind::Number;
        tok.len = m_pos - tok.pos;
    } else {
        tok.kind = TkrTokenKind::Symbol;
        tok.len = (c == u':' && m_pos + 1 < n && m_text[m_pos + 1] == u':') ? 2 : 1;
        m_pos += tok.len;
    }
    return true;
}

QStringView TkrScriptLexer::RestOfLine()
{
    const qsizetype from = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
        ++m_pos;
    return m_text.mid(from, m_pos - from);
}

void TkrScriptLexer::SkipDataLines()
{
    const qsizetype n = m_text.size();
    RestOfLine();
    while (m_pos < n) {
        ++m_pos; // the line break
        ++m_line;
        const QStringView line = RestOfLine();
        if (line == u"\\." || line == u"\\.\r")
            break;
    }
}

TkrBatchCutter::TkrBatchCutter(QStringView text, const TkrLexerSyntax &syntax, const QString &terminator)
    : m_text(text)
    , m_lexer(text, syntax)
    , m_terminator(terminator.trimmed())
    // A one-character terminator other than "/" (which also divides) ends a
    // statement at the end of its line too, as ";" does in dump output.
    , m_semicolon(m_terminator.size() == 1 && !m_terminator[0].isLetterOrNumber() && m_terminator != u"/")
    , m_programBlocks(syntax.programBlocks && !m_semicolon)
    , m_copyData(syntax.copyData)
    , m_delimiterCommand(syntax.delimiterCommand)
{
}

bool TkrBatchCutter::IsWord(const TkrScriptToken &tok, QStringView word) const
{
    return tok.kind == TkrTokenKind::Word && SameWordNoCase(m_text.mid(tok.pos, tok.len), word);
}

bool TkrBatchCutter::InProgramBlock(const TkrScriptBatch &batch) const
{
    const std::vector<TkrScriptToken> &t = batch.tokens;
    if (t.empty())
        return false;
    if (IsWord(t[0], u"BEGIN") || IsWord(t[0], u"DECLARE"))
        return true;
    if (!IsWord(t[0], u"CREATE"))
        return false;
    size_t i = 1;
    if (i + 1 < t.size() && IsWord(t[i], u"OR") && IsWord(t[i + 1], u"REPLACE"))
        i += 2;
    while (i < t.size() && (IsWord(t[i], u"EDITIONABLE") || IsWord(t[i], u"NONEDITIONABLE") ||
                            IsWord(t[i], u"EDITIONING") || IsWord(t[i], u"AND") || IsWord(t[i], u"RESOLVE") ||
                            IsWord(t[i], u"COMPILE") || IsWord(t[i], u"NOFORCE")))
        ++i;
    return i < t.size() && t[i].kind == TkrTokenKind::Word && IsProgramKind(m_text.mid(t[i].pos, t[i].len));
}

bool TkrBatchCutter::IsCopyFromStdin(const TkrScriptBatch &batch) const
{
    const std::vector<TkrScriptToken> &t = batch.tokens;
    if (t.empty() || !IsWord(t[0], u"COPY"))
        return false;
    for (size_t i = 1; i + 1 < t.size(); ++i)
        if (IsWord(t[i], u"FROM") && IsWord(t[i + 1], u"STDIN"))
            return true;
    return false;
}

bool IsProgramKind(QStringView word)
{
    static const char16_t *const kinds[] = {u"PROCEDURE", u"PROC", u"FUNCTION", u"PACKAGE", u"TRIGGER",
                                            u"EVENT",     u"TYPE", u"LIBRARY",  u"JAVA"};
    for (const char16_t *kind : kinds)
        if (word.compare(QStringView(kind), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TkrBatchCutter::Pull(TkrScriptToken &tok)
{
    if (m_haveAhead) {
        tok = m_ahead;
        m_haveAhead = false;
        return true;
    }
    return m_lexer.Next(tok);
}

bool TkrBatchCutter::IsTerminator(const TkrScriptToken &tok) const
{
    if (tok.kind == TkrTokenKind::Error || tok.kind == TkrTokenKind::String ||
        tok.kind == TkrTokenKind::Name || tok.kind == TkrTokenKind::Dollar)
        return false;
    return SameWordNoCase(m_text.mid(tok.pos, tok.len), QStringView(m_terminator));
}

bool TkrBatchCutter::IsTerminatorLine(const TkrScriptToken &tok) const
{
    // A terminator of several tokens ("@@", "END;") on a line of its own.
    if (tok.len >= m_terminator.size() ||
        (tok.kind != TkrTokenKind::Symbol && tok.kind != TkrTokenKind::Word))
        return false;
    qsizetype end = m_text.indexOf(u'\n', tok.pos);
    if (end < 0)
        end = m_text.size();
    return m_text.mid(tok.pos, end - tok.pos).trimmed().compare(m_terminator, Qt::CaseInsensitive) == 0;
}

void TkrBatchCutter::Keep(TkrScriptBatch &batch, const TkrScriptToken &tok)
{
    if (batch.tokens.empty()) {
        batch.firstLine = tok.line;
        m_passing = 0;
        m_statementHead = 0;
    }
    // Words, numbers and symbols hold no line break.
    const bool mayBreak = tok.kind != TkrTokenKind::Word && tok.kind != TkrTokenKind::Number &&
                          tok.kind != TkrTokenKind::Symbol;
    batch.lastLine = tok.line + (mayBreak ? int(m_text.mid(tok.pos, tok.len).count(u'\n')) : 0);
    const QChar c = tok.kind == TkrTokenKind::Symbol ? m_text[tok.pos] : QChar();
    if (m_passing > 0 && tok.kind == TkrTokenKind::Error) {
        // An unterminated literal in the values runs to the end of the text,
        // over every statement after it: kept, so that the batch fails.
        batch.tokens.push_back(tok);
        return;
    }
    if (m_passing > 0) {
        // Up to the statement's end at the outer level, or a word there that starts a statement.
        if (c == u'(' || (c == u')' && m_passing > 1)) {
            m_passing += c == u'(' ? 1 : -1;
            return;
        }
        static const char16_t *const starts[] = {u"CREATE", u"ALTER", u"DROP", u"COMMENT", u"GRANT", u"EXEC",
                                                 u"EXECUTE"};
        bool ends = m_passing == 1 && c == u';';
        for (const char16_t *w : starts)
            ends = ends || (m_passing == 1 && IsWord(tok, w));
        if (!ends)
            return;
        m_passing = 0;
        m_statementHead = c == u';' ? batch.tokens.size() + 1 : batch.tokens.size();
    } else if (c == u';') {
        m_statementHead = batch.tokens.size() + 1;
    } else if (c == u'(' && m_statementHead < batch.tokens.size() &&
               batch.tokens.size() - m_statementHead < 16) {
        // A data statement keeps its head up to its first "(", for the log.
        static const char16_t *const data[] = {u"INSERT", u"UPDATE", u"DELETE", u"REPLACE", u"MERGE"};
        for (const char16_t *w : data)
            if (IsWord(batch.tokens[m_statementHead], w)) {
                m_passing = 2;
                return;
            }
    }
    batch.tokens.push_back(tok);
}

bool TkrBatchCutter::Next(TkrScriptBatch &batch)
{
    batch.tokens.clear();
    batch.firstLine = batch.lastLine = 0;
    TkrScriptToken tok;
    qint64 count = 0;
    while (!m_end) {
        if (!Pull(tok)) {
            m_end = true;
            break;
        }
        if (m_stop && (++count & 0xfffff) == 0 && m_stop()) {
            m_end = m_stopped = true;
            return false;
        }
        const bool firstOnLine = tok.line > m_prevLine;
        m_prevLine = tok.line;
        // A client's DELIMITER line: the rest of the line is the new
        // terminator, which then ends a statement wherever it stands.
        if (m_delimiterCommand && firstOnLine && batch.tokens.empty() && tok.kind == TkrTokenKind::Word &&
            m_text.mid(tok.pos, tok.len).compare(u"DELIMITER", Qt::CaseInsensitive) == 0) {
            const QString d = m_lexer.RestOfLine().trimmed().toString();
            if (!d.isEmpty())
                m_delimiter = d == m_terminator ? QString() : d;
            continue;
        }
        if (!m_delimiter.isEmpty()) {
            if ((tok.kind == TkrTokenKind::Symbol || tok.kind == TkrTokenKind::Word) &&
                m_text.mid(tok.pos).startsWith(m_delimiter, Qt::CaseInsensitive)) {
                // Pass the further tokens the delimiter spans ("//", ";;").
                const qsizetype end = tok.pos + m_delimiter.size();
                TkrScriptToken more;
                while (tok.pos + tok.len < end && m_lexer.Next(more)) {
                    tok = more;
                    m_prevLine = tok.line;
                }
                if (batch.tokens.empty())
                    continue;
                return true;
            }
            Keep(batch, tok);
            continue;
        }
        if (firstOnLine && IsTerminatorLine(tok)) {
            TkrScriptToken next;
            while (m_lexer.Next(next))
                if (next.line > tok.line) {
                    m_ahead = next;
                    m_haveAhead = true;
                    break;
                }
            if (batch.tokens.empty())
                continue;
            return true;
        }
        const bool semicolon = m_programBlocks && tok.kind == TkrTokenKind::Symbol && m_text[tok.pos] == u';';
        const bool terminator = IsTerminator(tok);
        if (terminator && m_copyData && IsCopyFromStdin(batch)) {
            // The data is no SQL: an apostrophe in it would open a literal.
            m_lexer.SkipDataLines();
            return true;
        }
        if (terminator || semicolon) {
            TkrScriptToken next;
            const bool haveNext = m_lexer.Next(next);
            if (haveNext) {
                m_ahead = next;
                m_haveAhead = true;
            }
            const bool lastOnLine = !haveNext || next.line > tok.line;
            const bool ends =
                semicolon ? lastOnLine && !InProgramBlock(batch) : lastOnLine && (firstOnLine || m_semicolon);
            if (ends) {
                if (batch.tokens.empty())
                    continue; // an empty statement
                return true;
            }
        }
        Keep(batch, tok);
    }
    return !batch.tokens.empty();
}

QList<QStringView> SplitAtStatementEnds(QStringView text, const TkrLexerSyntax &syntax)
{
    QList<QStringView> pieces;
    TkrScriptLexer lexer(text, syntax);
    TkrScriptToken tok;
    qsizetype from = 0;
    while (lexer.Next(tok))
        if (tok.kind == TkrTokenKind::Symbol && text[tok.pos] == u';') {
            pieces << text.mid(from, tok.pos - from);
            from = tok.pos + 1;
        }
    pieces << text.mid(from);
    return pieces;
}

QStringList BatchSourceLines(QStringView text, const TkrScriptBatch &batch)
{
    if (batch.tokens.empty())
        return {};
    qsizetype from = batch.tokens.front().pos;
    while (from > 0 && text[from - 1] != u'\n')
        --from;
    const TkrScriptToken &last = batch.tokens.back();
    qsizetype to = last.pos + last.len;
    while (to < text.size() && text[to] != u'\n')
        ++to;
    QStringList lines;
    // A one-line data statement may run to megabytes: each line is cut.
    for (QStringView l : text.mid(from, to - from).split(u'\n')) {
        l = l.trimmed();
        lines << (l.size() <= 200 ? l.toString() : l.left(200).toString() + QStringLiteral("..."));
    }
    return lines;
}
