#pragma once
// Splits the text of one SQL statement into the lists the SQL builder shows:
// select list, FROM list, WHERE / GROUP BY / HAVING tokens and ORDER BY items.
// Statements the builder cannot show (joins written with JOIN, unions, FOR
// clauses, unbalanced text) are refused with ESQLParseError.
//
// Positions are 1-based and the text is read one UTF-16 unit at a time.

#include "common/krtypes.h"
#include "platform/abort.h"

#include <QList>
#include <QString>
#include <QStringList>

// The builder cannot show this statement.
class ESQLParseError : public EkrError
{
public:
    ESQLParseError();
};

struct TkrParseItem
{
    QString FObjectName;
    QString FAlias;
};

// Ordered (object name, alias) pairs. Capacity is kept explicitly because
// callers may read it; the growth steps follow the list classes of the model.
class TkrParseList
{
public:
    TkrParseList() = default;

    qsizetype Count() const { return m_items.size(); }
    qsizetype Capacity() const { return m_capacity; }
    // Never drops items: a value below Count is taken as Count.
    void SetCapacity(qsizetype value);

    // Index of the new item.
    qsizetype Add(const QString &AObjectName, const QString &AAlias);
    // Index must lie in 0..Count, else the list-index error.
    void Insert(qsizetype Index, const QString &AObjectName, const QString &AAlias);
    // Capacity stays.
    void Delete(qsizetype Index);
    // Frees the array of a list that holds items (Capacity 0 afterwards).
    void Clear();
    // First item whose name and alias are both equal (case-sensitive); -1 when none.
    qsizetype IndexOf(const QString &AObjectName, const QString &AAlias) const;

    QString GetObjectName(qsizetype Index) const;
    QString GetAlias(qsizetype Index) const;
    void SetObjectName(qsizetype Index, const QString &Value);
    void SetAlias(qsizetype Index, const QString &Value);

private:
    void CheckIndex(qsizetype Index) const;
    void Grow();

    QList<TkrParseItem> m_items;
    qsizetype m_capacity = 0;
};

// Kind of statement that ParseStatement read.
enum TkrStatementKind : int { skSelect = 0, skInsert = 1, skUpdate = 2, skDelete = 3 };

// The text without comments, cut at the first ";" outside literals and
// comments, each remaining line trimmed and followed by CR LF. Leading and
// trailing empty and REM/REMARK lines go. Quotes and comments are read as
// the server of type reads them (RemoveScriptComments).
QString RemoveComments(const QString &SQL, TkrDatabaseType type);

// Reads one statement that begins with SELECT, INSERT, UPDATE or DELETE and
// appends to the lists (none is cleared first):
// - Columns: select items (expression, alias), SET items (column, value) or
//   INSERT columns (column, value);
// - Tables: FROM / target tables (table or sub-query, alias);
// - OrderBy: (expression, direction); Where, Having: tokens; GroupBy: items.
// FirstClausePos is lowered to the position of the first WHERE, GROUP, ORDER
// or HAVING keyword when that is smaller. Throws ESQLParseError on a refusal;
// the lists then keep what was added before.
// With Joined, JOIN clauses are read instead of refused: each joined table is
// a FROM item, its ON / USING condition is passed over, and *Joined becomes
// true when one was met.
// Literals and quoted names end where the scripts of type end them (the
// script readers' lexer: doubled closing quotes, backslash escapes).
TkrStatementKind ParseStatement(const QString &SQL, TkrParseList &Columns, TkrParseList &Tables,
                                TkrParseList &OrderBy, QStringList &Where, QStringList &GroupBy,
                                QStringList &Having, int &FirstClausePos, bool *Joined, TkrDatabaseType type);

// A name written in identifier quotes (or, as some servers take aliases, in
// string quotes) as the server reads it; any other text trimmed.
QString UnquotedSQLName(const QString &text);

// The name the server gives a select item: its alias without quotes (unless
// it equals the expression), or the last name of a plain column reference ("A.ADDRESS" gives "ADDRESS"); empty
// for an expression without alias, "*" or "T.*".
QString SelectItemName(const QString &Value, const QString &Alias);

// An identifier as the server of that type keeps it: quoted text without its
// quotes, else folded as the server folds unquoted names (PostgreSQL to lower
// case; Oracle, DB2, HiRDB and Symfoware to upper case; the others as written).
QString ServerIdentifier(const QString &text, TkrDatabaseType type);
// An unquoted identifier as the server of that type folds it.
QString FoldUnquotedName(QStringView word, TkrDatabaseType type);
// Whether that folding changes the word.
bool BareNameFolds(QStringView word, TkrDatabaseType type);

// The name the server of that type gives a select item written so (its
// expression and alias as in the text, quotes included): the alias, else the
// last name of a plain column reference; empty for an expression without
// alias, "*" or "T.*".
QString ServerSelectItemName(const QString &Value, const QString &Alias, TkrDatabaseType type);

// The names the server of that type gives the columns of a view whose query
// is that text, one per select item (empty where it cannot be told); none
// when the text cannot be split.
QStringList ViewServerColumnNames(const QString &SQL, TkrDatabaseType type);
