#pragma once
// The test-data generator's rules over a table: the default setting of every
// column, the checks before a run, and the INSERT and UPDATE statements. The
// statements carry every generated value as a parameter ":COL0", ":COL1",
// ... numbered in column order over the columns that get one; fixed values
// stand in the text, keys of an update as ":KEY0", ":KEY1", ...

#include <QList>
#include <QString>
#include <QStringList>

#include "datagen/dgsettings.h"

class TkrEntityInstance;
class TkrModelInstance;

// The table a generator works on, as its window shows it.
struct TDgTable
{
    const TkrModelInstance *Model = nullptr;
    const TkrEntityInstance *Entity = nullptr;
    TkrDatabaseType DBType = dtOracle; // the connected type
    QString Schema;                    // the table's schema
    QString Name;                      // the table's physical name
    QString DataGenPath;               // folder holding DATAGEN/ with the word lists
    // MySQL: the model's database the connected one (ConnectionDatabase)
    // stands for, as the user answered; tables of it are reached there.
    QString StandInFor, ConnectionDatabase;

    // Entry indexes of the physical columns, in column order.
    QList<qsizetype> Columns(const TDataGenSettings &s) const;
    // Physical names of the key columns, in attribute order.
    QStringList PrimaryKey() const;
    // A table as the run names it: in the schema given (the one the window
    // shows for the run's own table), else unqualified.
    QString Place(const QString &schema, const QString &name) const;
    // The run's own table.
    QString Place() const { return Place(Schema, Name); }
};

// Gives every column its default setting; master is the chosen parent table
// (parent mode) or none. Dates start today (`today`).
void ClassifyColumns(TDataGenSettings &s, const TDgTable &table, const TkrEntityInstance *master,
                     const QDateTime &now);

// A refused setting: the message and the entry index of the column (-1 for
// the run's own options).
struct TDgRefusal
{
    QString Message;
    qsizetype Column = -1;
    bool isRefused() const { return !Message.isEmpty(); }
};
// The checks before a run, in the order the window runs them. A Symfoware
// table has no parent run.
TDgRefusal CheckSettings(const TDataGenSettings &s, const TDgTable &table, bool masterSelected);

// A statement and, for each of its :COL parameters, the entry index of the
// column that fills it.
struct TDgStatement
{
    QString Sql;
    QList<qsizetype> ParamColumns;
    QStringList KeyColumns; // UPDATE: the key columns bound as :KEY0, :KEY1, ...
    // INSERT in batches: "INSERT INTO t (columns) VALUES ", the table and its
    // column list, and the VALUES row around the parameters (one piece more
    // than parameters). Fixed says some column takes a fixed text of its own.
    QString Head, Into;
    QStringList RowPieces;
    bool Fixed = false;
};

// Loads the word lists of template columns as a side effect.
TDgStatement BuildInsertSQL(TDataGenSettings &s, const TDgTable &table);
// "UPDATE t SET a = :COL0, ..." and, on a line of its own,
// "WHERE k1 = :KEY0 AND k2 = :KEY1".
TDgStatement BuildUpdateSQL(TDataGenSettings &s, const TDgTable &table);

// The words of a word list DATAGEN/<name>.txt (UTF-8, one a line, found
// without regard to case); false when it cannot be read.
bool LoadWordList(const QString &dataGenPath, const QString &name, QStringList &words);
// Copies the shipped word lists into DATAGEN/ where a list of that name is
// missing; a list already there is kept as the user left it. Answers the
// messages of the copies that failed.
QStringList InstallWordLists(const QString &dataGenPath);
// Names of the word lists in DATAGEN/, without extension, in name order.
QStringList WordListNames(const QString &dataGenPath);

// The text with ASCII, blanks and half-width katakana in full width.
QString ToFullWidth(const QString &s);
// Bytes of the text in the Japanese ANSI code page: ASCII and half-width
// katakana one, others two.
int SjisByteCount(const QString &s);
