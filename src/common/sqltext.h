#pragma once
// Stateless helpers shared by everything that writes or reads SQL text.
// Positions are 1-based; 0 means "not found". Texts are scanned one UTF-16
// unit at a time.

#include "krtypes.h"

#include <QString>
#include <QStringList>

// Statement terminator line of a target type: "/" for Oracle, "go" for
// SQL Server and SQL Azure, ";" for PostgreSQL and MySQL, and the user's
// option for DB2, HiRDB and Symfoware (read at each call).
QString GetTerminator(TkrDatabaseType dbType);

// Drops empty and REM/REMARK lines at both ends, trims every line and removes
// line and block comments outside literals and quoted names, as the server of
// dbType reads them: "[...]" quotes on SQL Server, "`...`", "#" comments, "--"
// only before a blank and backslash escapes on MySQL, nested block comments
// on PostgreSQL. Lines that become empty stay in the list. With
// stopAtSemicolon, a ";" outside literals and comments also ends the script:
// its line is cut just before it and every later line is dropped.
// Blanks inside a literal or quoted name are its own: a line is not trimmed
// where it starts or ends inside one. lineEnds, when given, holds each line's
// end as the script had it; the ends of dropped lines go with them, and the
// end of a line that ends in code is cleared, so that a caller joining the
// lines keeps only the line ends inside literals and quoted names as they were.
void RemoveScriptComments(QStringList &lines, TkrDatabaseType dbType, bool stopAtSemicolon = false,
                          QStringList *lineEnds = nullptr);

// Breaks a one-line stored-source text into lines: after ";" and "*/", around
// the word BEGIN and before the first word COMMENT. Only code outside literals
// and comments is touched.
void BreakDDLLines(QString &text);

// Text for the inside of a "--" line or a "/* */" comment: line breaks and
// other control characters become blanks and "*/" and "/*" are broken, so a
// name quoted in a note can neither end the comment nor open another.
QString SQLCommentText(const QString &text);

// Width of text in half-width columns: 1 for U+0020..U+007E and the half-width
// katakana U+FF61..U+FF9F, 2 for every other character.
int GetDisplayWidth(const QString &text);

// True when the model targets several SQL Server databases: its DBMulti flag
// is on and its type is SQL Server (SQL Azure never counts).
bool IsSQLServerMultiDB(TkrDatabaseType dbType, bool dbMulti);

// 1-based position of the first standalone keyword outside literals, quoted
// names and comments, as the scripts of type read them; 0 when there is none.
// Case-sensitive: callers pass upper-cased text and keyword. A keyword that
// ends the text does not match.
int PosSQLKeyword(const QString &text, const QString &keyword, TkrDatabaseType type);

// True when text, after leading blanks and comments, starts with the head of
// a CREATE ... VIEW statement: CREATE, then the word VIEW before any AS or
// SELECT (so OR REPLACE, FORCE, ALGORITHM=..., DEFINER=... may come between).
// Letter case does not matter.
bool StartsWithCreateView(const QString &text);

// True when text holds nothing a server would run: only blanks, "--" line
// comments and "/* */" block comments (nested on PostgreSQL). On MySQL "#"
// also starts a line comment, "--" needs a blank after it, and "/*!" or
// "/*M!" is code, not a comment. A block comment left open is not passed over.
bool IsCommentOnlySQL(const QString &text, TkrDatabaseType dbType);

// Whether the text, read as the target's scripts read it, holds a ";"
// with more code after it, outside its literals, quoted names and
// comments, or leaves one of them open: sent as part of one statement, it
// would end that statement and run the rest on its own. A last ";" (only
// blanks and comments after it) ends nothing more.
bool HoldsStatementEnd(QStringView text, TkrDatabaseType dbType);

// Whether a line of the text, inside a literal or not, reads as a command of
// the target's own client, which reads it before the server sees any quote:
// a "go" line or a ":" command of sqlcmd, a "/" or "." line of SQL*Plus.
bool HoldsClientCommandLine(QStringView text, TkrDatabaseType dbType);

// Why a text written into a script as it stands (a check, a default, a
// view's text) could do more there than its statement, empty when it cannot:
// it ends its statement or leaves a quote open (HoldsStatementEnd), holds a
// line the client reads as its own command (HoldsClientCommandLine), a
// backslash outside literals, which psql and the MariaDB client take for a
// command, or, on MySQL, a "--" before a control character other than a
// blank, a comment to the server but code to its client. An expression
// (statement false) may hold no ";" at all; a statement one at its end.
QString ScriptTextHazard(QStringView text, TkrDatabaseType dbType, bool statement = false);

// The lines that open a script the program writes, so that its literals and
// names read as written whatever the session's settings: PostgreSQL
// standard strings, a MariaDB sql_mode without NO_BACKSLASH_ESCAPES and
// ANSI_QUOTES (each statement followed by its terminator line), SQL*Plus
// without substitution and with blank lines kept in a statement.
QStringList ScriptSessionHead(TkrDatabaseType dbType);
// Whether a line of an Oracle script is one of the SQL*Plus settings of
// ScriptSessionHead, which no server runs.
bool IsSqlPlusSettingLine(QStringView line);

// A column rule with column put in for every placeholder that stands outside
// string literals and quoted names: a literal '@' stays a literal. With
// backslashEscapes a backslash in a literal escapes the next character.
QString ReplaceRulePlaceholder(const QString &rule, const QString &placeholder, const QString &column,
                               bool backslashEscapes = false);

// Whether a check's text holds the placeholder anywhere: such a check stays a
// table check, since as a column rule its text would change when written.
bool HoldsRulePlaceholder(const QString &check);

// Turns the PostgreSQL type identifiers of argTypes (one per line) into type
// names joined by ",": bare names for types in "pg_catalog" or in schema,
// schema-qualified names otherwise. Throws std::out_of_range with the
// list-index message when an identifier is not in oids.
QString PgTypeNames(const QString &argTypes, const QStringList &oids, const QStringList &typeNames,
                    const QStringList &schemas, const QString &schema);

// The pieces of a statement as the server of a target type reads them.
struct TkrSqlPiece
{
    enum Kind { Code, Literal, QuotedName, LineComment, BlockComment };
    Kind kind = Code;
    qsizetype start = 0, length = 0; // where the piece stands in the text, its marks included
    QString value;                   // a literal's characters, a quoted name's name
    bool closed = true;              // a literal, name or comment ends before the text does
};
// Splits text into pieces: literals ('...', MySQL "..." and backslash
// escapes, PostgreSQL E'...' and $tag$...$tag$), quoted names ("...",
// `...` on MySQL, [...] on SQL Server), line and block comments (nested on
// PostgreSQL and SQL Server, "#" and "-- " on MySQL), and the code between.
QList<TkrSqlPiece> SplitSQLPieces(const QString &text, TkrDatabaseType type);

// A text of the from type's SQL written for the to type: each literal
// quoted and escaped as the target reads it (backslash escapes on MySQL,
// standard strings elsewhere), each quoted name in the target's quotes, line
// comments in a form the target reads. False, with out untouched, when the
// text cannot be carried as it means: a literal, name or comment left open,
// a character the target's literal cannot hold, code the target would read
// as a comment.
bool ConvertSQLText(const QString &text, TkrDatabaseType from, TkrDatabaseType to, QString *out);
