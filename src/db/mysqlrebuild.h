#pragma once
// What a MySQL/MariaDB table holds on the server beyond the model's own
// columns and keys, read before the synchronisation rebuilds it: the
// rebuild either puts each back on the new table or is not written.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TkrDbSession;

// A foreign key of another table (any database) that refers to the table.
struct TkrMySqlReferringKey
{
    QString Schema, Table, Name;
    QStringList Columns, RefColumns;
    QString OnDelete, OnUpdate;
};

// A column whose definition holds what the model cannot (a generation
// expression, ZEROFILL, INVISIBLE): the server's own clause, as SHOW
// CREATE TABLE writes it.
struct TkrMySqlServerColumn
{
    QString Name, Definition, What;
    bool Generated = false;
};

// What SHOW CREATE TABLE writes after an index's columns that the model
// does not hold (USING, COMMENT, IGNORED): the clause as the server wrote it.
struct TkrMySqlIndexClause
{
    QString Name, Clause;
};

// A view, in any database, whose text names the table.
struct TkrMySqlReadingView
{
    QString Schema, Name, Text;
};

struct TkrMySqlTableCarry
{
    bool Read = false; // false: the server could not say (no such table, no rights)
    QList<TkrMySqlReferringKey> Keys;
    QList<TkrMySqlReadingView> Views;
    QList<TkrMySqlServerColumn> Columns;
    QList<TkrMySqlIndexClause> Indexes;
    QString AutoIncrement;   // the counter, empty without one
    QString Collation;
    QString SchemaCollation; // the database's default
    QStringList Options;     // further table options, each "name=value"
    QStringList Unwritable;  // table options no ALTER TABLE can give back
    QString Partitioning;    // "PARTITION BY ...", empty when not partitioned
    bool SystemVersioned = false;
    // Each trigger's own sql_mode, by the trigger's name: a trigger made
    // again takes the session's otherwise.
    QHash<QString, QString> TriggerModes;
};

// Reads what the tables of a script hold: the catalogue once per schema
// (a synchronisation may rebuild thousands of tables), SHOW CREATE TABLE only
// for a table whose columns or partitions need its own clauses.
class TkrMySqlCarryReader
{
public:
    explicit TkrMySqlCarryReader(TkrDbSession &session)
        : FSession(session)
    {
    }
    // With indexClauses, every index's clauses are read (SHOW CREATE TABLE):
    // an index's own KEY_BLOCK_SIZE is in no catalogue view.
    TkrMySqlTableCarry Read(const QString &schema, const QString &table, bool indexClauses = false);
    // The views of any database whose text names the schema.
    const QList<TkrMySqlReadingView> &ViewsReading(const QString &schema) { return Schema(schema).views; }
    // The name of the check MariaDB keeps on the column itself, which any
    // MODIFY of the column drops; empty when it has none.
    QString ColumnCheck(const QString &schema, const QString &table, const QString &column);

private:
    struct TSchema
    {
        QHash<QString, QList<QVariantList>> tables, columns, keys, indexes, triggers; // by table name
        QList<TkrMySqlReadingView> views;
        QString collation; // the database's default
        std::optional<QHash<QString, QString>> columnChecks; // table, folded column name -> check name
    };
    TSchema &Schema(const QString &schema);
    bool ReadInnoKeys(QHash<QString, QList<QVariantList>> &into, const QString &schema);
    TkrMySqlTableCarry ReadTable(const QString &schema, const QString &table, bool indexClauses);
    TkrDbSession &FSession;
    QHash<QString, TSchema> FSchemas;
    // Each table's answer once: a script asks again for every column it
    // changes, and an answer may cost a SHOW CREATE TABLE.
    QHash<QString, TkrMySqlTableCarry> FTables;
};

// The statement that makes a referring key again, and the one that drops it.
QString MySqlReferringKeyCreate(const TkrMySqlReferringKey &k, const QString &schema, const QString &table);
QString MySqlReferringKeyDrop(const TkrMySqlReferringKey &k);

// What the rows of a column would become in a column of another definition
// (type, character set or collation, NOT NULL, AUTO_INCREMENT), asked of the
// server: the values of source (an expression over the table) go through a
// temporary table of that definition, in a column of the column's name, as
// an ALTER TABLE copies them. Empty when every value comes back as it was;
// else what changes, in the server's words where it said any. A value cut,
// rounded or not held by the new character set is only a note or a warning
// in a non-strict session, a rounded DECIMAL a note even in a strict one,
// and a number AUTO_INCREMENT gives a row holding 0 or NULL no word at all.
QString MySqlValuesChange(TkrDbSession &session, const QString &schema, const QString &table,
                          const QString &column, const QString &source, const QString &definition);

// Statements made under the sql_mode given, the session's own put back
// after them: SET lines and the statements, each followed by terminator.
QStringList MySqlUnderSqlMode(const QStringList &statements, const QString &mode, const QString &terminator);

// The rows a unique key over the expressions would refuse, asked of the
// server: those whose key repeats, all of its parts not NULL, and with
// nullsBreak (a primary key) those holding a NULL part too. -1 when the
// server could not say.
qint64 MySqlRowsBreakingKey(TkrDbSession &session, const QString &table, const QStringList &parts,
                            bool nullsBreak);

// The rows of a child table whose key columns, none NULL, name no row of
// the parent's columns; without a parent table, every such row. -1 when the
// server could not say. Tables are written as the statement names them.
qint64 MySqlRowsWithoutParent(TkrDbSession &session, const QString &child, const QStringList &childColumns,
                              const QString &parent, const QStringList &parentColumns);
