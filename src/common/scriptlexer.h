#pragma once
// Tokens and statement batches of a DDL script. The lexer walks the whole
// text once; tokens point into it and are turned into strings only when a
// grammar asks, so reading a script costs time in proportion to its size.

#include <QString>
#include <QList>
#include <QStringView>
#include <functional>
#include <vector>

#include "common/krtypes.h"

enum class TkrTokenKind : std::uint8_t {
    Word,   // keyword or plain identifier
    Name,   // quoted identifier
    String, // single-quoted literal, quotes included in the source range
    Number,
    Symbol, // one character, or "::"
    Dollar, // a PostgreSQL dollar-quoted body, delimiters included
    Error,  // an unterminated literal, quoted name or comment: up to the end of the text
};

struct TkrScriptToken
{
    TkrTokenKind kind = TkrTokenKind::Word;
    qsizetype pos = 0; // in the script text
    qsizetype len = 0;
    int line = 0; // 1-based line of the token's first character
};

struct TkrLexerSyntax
{
    QChar openQuote = u'"';
    QChar closeQuote = u'"';
    bool dollarQuotes = false;     // $tag$ ... $tag$ bodies
    bool nestedComments = false;   // /* /* */ */
    QChar altQuote;                // a second identifier quote that closes itself ("" in T-SQL)
    bool backslashEscapes = false; // \' inside a string literal does not end it
    bool doubleQuoteStrings = false; // "..." is a string literal, not a name (MySQL)
    bool escapeStrings = false;    // E'...' takes backslash escapes; the token holds the E
    bool delimiterCommand = false; // "DELIMITER xx" lines change the terminator
    bool versionComments = false;  // the text of /*!NNNNN ... */ and /*M!NNNNNN ... */ is read as statements
    // A ";" last on its line also ends a statement, except in a program
    // block (CREATE PROCEDURE ..., BEGIN ...), which only the terminator
    // line ends: SQL*Plus reads scripts so.
    bool programBlocks = false;
    bool hashComments = false; // "#" starts a comment to the end of its line
    bool dashCommentBlank = false; // "--" starts a comment only before a blank or the end (MySQL)
    // COPY ... FROM stdin is followed by its data lines up to a "\." line.
    bool copyData = false;
};

// How the scripts of a target quote and comment: the one rule the script
// readers, the checks of texts that go into scripts, the view builder and the
// pieces of a statement (common/sqltext.h) share.
TkrLexerSyntax ScriptSyntaxOf(TkrDatabaseType type);

// The length of the opening of a MariaDB executable comment ("/*!" or
// "/*M!") at text[i], 0 where none starts: its text is code the server runs.
qsizetype VersionCommentOpen(QStringView text, qsizetype i);

// Whether a line comment starts at text[i], read as the scripts of syntax read it.
bool LineCommentAt(QStringView text, qsizetype i, const TkrLexerSyntax &syntax);

// A comment the lexer passed over: its marks included, a line comment up to
// its line end (CR or LF).
struct TkrScriptComment
{
    qsizetype pos = 0;
    qsizetype len = 0;
    bool block = false;
    bool closed = true;
};

class TkrScriptLexer
{
public:
    TkrScriptLexer(QStringView text, const TkrLexerSyntax &syntax);
    // The next token; false at the end of the text. Comments are passed over.
    bool Next(TkrScriptToken &tok);
    // The text from the current position to the end of its line, which is passed.
    QStringView RestOfLine();
    // Passes the rest of the current line and the data lines after it, up
    // to and with the line "\." (or the end of the text).
    void SkipDataLines();
    // Each comment passed over from now on is added to comments (which must
    // outlive the lexer's use); an unclosed block comment is added too, as
    // well as given as an Error token.
    void KeepComments(std::vector<TkrScriptComment> *comments) { m_comments = comments; }

private:
    void SkipBlanksAndComments();
    QStringView m_text;
    TkrLexerSyntax m_syntax;
    qsizetype m_pos = 0;
    int m_line = 1;
    bool m_unterminatedComment = false;
    bool m_inVersionComment = false; // its closing */ is passed over
    qsizetype m_commentStart = 0;
    int m_commentLine = 0;
    std::vector<TkrScriptComment> *m_comments = nullptr;
};

// One statement batch: its tokens and the lines it spans.
struct TkrScriptBatch
{
    std::vector<TkrScriptToken> tokens;
    int firstLine = 0;
    int lastLine = 0;
};

// Cuts the token stream into batches. A line holding only the terminator
// ends a batch; with a one-character terminator such as ";" or "@" (not "/")
// so does the terminator as the last token of its line, as dump tools write
// statements.
class TkrBatchCutter
{
public:
    TkrBatchCutter(QStringView text, const TkrLexerSyntax &syntax, const QString &terminator);
    bool Next(TkrScriptBatch &batch);
    // Asked now and then while a batch is cut; true ends the cutting (Stopped()).
    void SetStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    bool Stopped() const { return m_stopped; }

private:
    bool Pull(TkrScriptToken &tok);
    bool IsTerminator(const TkrScriptToken &tok) const;
    bool IsTerminatorLine(const TkrScriptToken &tok) const;
    bool IsWord(const TkrScriptToken &tok, QStringView word) const;
    // The batch so far starts a program block.
    bool InProgramBlock(const TkrScriptBatch &batch) const;
    // The batch is a COPY ... FROM stdin, whose data lines follow it.
    bool IsCopyFromStdin(const TkrScriptBatch &batch) const;
    QStringView m_text;
    TkrScriptLexer m_lexer;
    QString m_terminator;
    bool m_semicolon;
    bool m_programBlocks;
    bool m_copyData;
    TkrScriptToken m_ahead;
    bool m_haveAhead = false;
    bool m_end = false;
    int m_prevLine = 0; // line of the token before the current one
    // Adds a token to the batch. The values of a data statement (INSERT,
    // COPY, UPDATE ...), which no grammar reads, are not kept: a one-line
    // INSERT of megabytes would take gigabytes as tokens.
    void Keep(TkrScriptBatch &batch, const TkrScriptToken &tok);
    std::function<bool()> m_stop;
    bool m_stopped = false;
    int m_passing = 0;         // above 0 while a data statement's values are passed over: group depth + 1
    size_t m_statementHead = 0; // index in the batch of the current statement's first token
    bool m_delimiterCommand = false;
    QString m_delimiter; // set by a DELIMITER line; empty: the terminator rules above
};

// Whether text equals word (ASCII) in any letter case, as QStringView's
// case-insensitive compare tells, without its cost for the common ASCII text.
// Word is a QStringView or a QLatin1StringView.
template <class Word> bool SameWordNoCase(QStringView text, Word word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode(), w = word[i].unicode();
        if (c == w)
            continue;
        if (c >= 0x80 || w >= 0x80) // other scripts fold by their own rules
            return text.compare(word, Qt::CaseInsensitive) == 0;
        const char16_t l = c | 0x20;
        if (l < u'a' || l > u'z' || l != (w | 0x20))
            return false;
    }
    return true;
}

// Whether a word names a kind of stored program (procedure, function,
// trigger, package, type ...), whose body holds ";" that end nothing.
bool IsProgramKind(QStringView word);

// The text cut at every ";" that the server of syntax reads as a statement's
// end (outside literals, quoted names and comments), the ";" left out; the
// text after the last one is a piece too, maybe blank or only comments.
QList<QStringView> SplitAtStatementEnds(QStringView text, const TkrLexerSyntax &syntax);

// The source text of a token range's lines, for the log; each cut after 200 characters.
QStringList BatchSourceLines(QStringView text, const TkrScriptBatch &batch);
