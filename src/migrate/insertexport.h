#pragma once
// INSERT scripts from the rows of live tables: the value classes and the
// formatting per source and output type (pure, so the types no server here
// runs are testable), and the run that reads each table through
// TkrRowReader and writes the script files.
//
// Where the script could lose data we write the sound value: a NULL is NULL
// in every class, booleans, floats, text and binary keep their values, and
// the catalogue is asked with bound names.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

#include "common/krtypes.h"

class TkrDbSession;
class TkrModelInstance;

enum class TkrInsertClass { String, Number, Date, Bool, Binary, LeftOut, Other };

struct TkrInsertColumn
{
    QString Name;
    QString Type; // as the catalogue spells it
    bool Identity = false;
};

struct TkrInsertTable
{
    QString Schema;
    QString Table;
};

// The class of a column of the source type; typeName in any case.
TkrInsertClass InsertColumnClass(TkrDatabaseType source, const QString &typeName);
// True when a string of that type gets the national "N" prefix for the output.
bool InsertNational(TkrDatabaseType source, TkrDatabaseType output, const QString &typeName);
// True when the output type ends each file with COMMIT.
bool InsertCommitRule(TkrDatabaseType source, TkrDatabaseType output);
// A text as a literal: single quotes doubled, line breaks kept.
QString InsertQuoted(const QString &text);

// One value for the output. ok is false when the value cannot be written
// (an unknown type, a value of no readable shape); the text is then "NULL".
QString InsertValue(TkrDatabaseType source, TkrDatabaseType output, const TkrInsertColumn &column,
                    const QVariant &value, bool *ok = nullptr);

// "INSERT INTO t (a,b) VALUES(1,'x')"; names already quoted.
QString InsertLine(const QString &table, const QStringList &names, const QStringList &values);

// The catalogue question of a table's columns in their order, with the table's
// schema and name as bound values; columns: name, type, identity flag.
QString InsertColumnsSql(TkrDatabaseType source);
// What the row reader selects for the columns: the text shapes that carry each
// value whole (dates, times and numbers as the server writes them in text).
// A PostgreSQL time of day with an offset, for another output, in UTC.
// serverText: MariaDB/MySQL rows read as the server's bytes, whose decimals,
// doubles, dates and times are that text already.
QString InsertSelectList(TkrDatabaseType source, const QList<TkrInsertColumn> &columns,
                         TkrDatabaseType output = dtPostgreSQL, bool serverText = false);

// The question that lists the tables of the owners; an empty owners list
// with allOwners asks for every owner. Owner names are quoted literals.
QString InsertTableListSql(TkrDatabaseType source, bool allOwners, const QStringList &owners, int version = 0);

struct TkrInsertListRow
{
    QString Table, Owner, Type, Comment;
};
// The tables of the owners, sorted by name; false with error set when the
// question fails. database is the Symfoware database name.
bool ListInsertTables(TkrDbSession &session, TkrDatabaseType source, bool allOwners, const QStringList &owners,
                      int version, const QString &database, QList<TkrInsertListRow> &rows, QString &error);

// The catalogue question of the foreign keys whose child is in one of the
// owners: child owner, child table, parent owner, parent table. Empty for a
// type whose keys are not asked. MariaDB/MySQL: only children of these names
// where tables are given.
QString InsertForeignKeysSql(TkrDatabaseType source, const QStringList &owners,
                             const QStringList &tables = {});

// The order in which a script loads tables with their foreign keys checked:
// positions of the given list, parents before children and otherwise as
// given. Cyclic holds the tables that no order can load, those of a cycle
// (a table referring to itself too) and those below one, in the given
// order; they come last. edges are (child, parent) positions.
struct TkrInsertLoadOrder
{
    QList<int> Order;
    QList<int> Cyclic;
};
TkrInsertLoadOrder InsertLoadOrder(int count, const QList<std::pair<int, int>> &edges);

// The output type's statements that switch the foreign key checks of the
// tables off around a script and on again, with the header's comment lines
// saying so (names already quoted for the output).
struct TkrInsertCheckSwitch
{
    QStringList Comments;
    QStringList Off, On;
};
TkrInsertCheckSwitch InsertCheckSwitch(TkrDatabaseType output, const QStringList &tables);

// "2/5テーブル　 120/3000件": table i of n, row of the table's count.
QString InsertProgressText(int table, int tables, qint64 row, qint64 rows);

// The per-table file name: owner and table, path characters replaced.
QString InsertFileName(const QString &schema, const QString &table);

struct TkrInsertExportOptions
{
    TkrDatabaseType Source = dtPostgreSQL;
    TkrDatabaseType Output = dtPostgreSQL;
    bool FilePerTable = false;
    QString Folder;
    // Identifier quoting of the output (the model's options); null: always quoted.
    const TkrModelInstance *Model = nullptr;
    // Called with (table number, table count, row, row count) for the progress text;
    // the number counts in the order the tables are written (parents first).
    std::function<void(int, int, qint64, qint64)> Progress;
    // Called as each table's turn comes, before its first progress figure.
    std::function<void(const TkrInsertTable &)> TableStarted;
    // Asked between rows and tables; true stops the run.
    std::function<bool()> Stop;
};

struct TkrInsertExportResult
{
    bool Failed = false;      // the run stopped on an error (Error says it)
    bool Stopped = false;     // the user stopped it
    QString Error;
    QStringList Log;          // one line per thing passed over
    int PassedOver = 0;       // values, columns and tables not written whole
    int Tables = 0;           // tables asked for
    int TablesWritten = 0;    // tables whose rows are in a file kept
    qint64 Rows = 0;
    QStringList Files;        // the files written
};

class TkrInsertExport
{
public:
    static TkrInsertExportResult Run(TkrDbSession &session, const QList<TkrInsertTable> &tables,
                                     const TkrInsertExportOptions &options);
    // The completion text of a run, or empty after a failure (its message says it).
    static QString FinalMessage(const TkrInsertExportResult &result);
};
