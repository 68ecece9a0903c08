#pragma once
// The statements of a text a model keeps with a table (its pre- and
// post-SQL), read with the script readers' lexer; made in sqltext.cpp
// beside SplitSQLPieces, on whose pieces it stands.

#include "krtypes.h"

#include <QList>
#include <QString>

// A statement of such a text, with the lines it takes in the text.
struct TkrSqlStatement
{
    qsizetype Lead = 0;  // its first line, with the lines before it that hold no code (blanks, comments)
    qsizetype First = 0; // its first line that holds code
    qsizetype End = 0;   // the line after its last one, its terminator's line included
    QString Text;        // from its first line of code, without its terminator and CRs, trimmed
};

// The statements of such a text, every line in one of them: a line holding
// only the terminator ends a statement, and with ";" so does a ";" that is
// the last code of its line, both outside literals, quoted names and
// comments as the server of type reads them. The lines after the last
// terminator are a statement too, its text maybe empty.
QList<TkrSqlStatement> SplitSQLStatements(const QString &text, const QString &terminator,
                                          TkrDatabaseType type);
