#pragma once
// What a PostgreSQL table holds beyond what its model writes, read from the
// server before a synchronisation drops the table and makes it again: the
// keys of other tables that refer to it, the views, materialized views and
// rules over it, its grants, owner, options, triggers and rules, and the
// state of its sequences. One question per kind serves every table at once.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TkrDbSession;

struct TkrPgTableRef
{
    QString Schema; // empty: the session's current schema
    QString Name;
    bool Indexes = false; // its own indexes are read too (a rebuild)
};

struct TkrPgKey
{
    QString Schema, Table, Name; // the table the key is on
    bool Referring = false;      // of another table, referring to this one
    bool MatchFull = false;
    QString Drop, Create;        // as the server has it, names quoted
};

struct TkrPgGrant
{
    QString Privilege; // SELECT, UPDATE, ...
    QString Grantee;   // quoted, or PUBLIC
    bool Grantable = false;
    QString Column; // empty for the table
};

struct TkrPgSequence
{
    QString Column;
    QString Sequence; // quoted and schema-qualified
    bool Identity = false;
    qint64 Next = 1; // what nextval would give now
    qint64 Increment = 1;
};

// A column's own settings that no CREATE TABLE of the model writes: each a
// clause of ALTER COLUMN (SET STATISTICS, SET STORAGE, SET COMPRESSION,
// SET (attribute options)). Storage and compression hold for the type.
struct TkrPgColumnSetting
{
    QString Column;
    QStringList Clauses;     // whatever the type
    QStringList TypeClauses; // only while the column keeps its type
};

// An index of the table, or the key or exclusion constraint it stands for,
// as the server writes it: what the model cannot say of it (NULLS NOT
// DISTINCT, COLLATE, an operator class, WITH options, INCLUDE, a WHERE
// part, a tablespace) is in that text.
struct TkrPgIndexDef
{
    QString Name;       // as the server spells it
    QString Constraint; // the constraint's kind (p, u, x); empty for an index
    QString Create;     // the statement that makes it, without terminator
    // Nothing in the text beyond key columns, their order and DEFERRABLE:
    // the model's own statement makes the same index.
    bool Plain = false;
};

// A view asked about (a changed view the script drops and makes again)
// comes back with the same fields: its grants, owner, options, triggers,
// rules, comments and the views over it.
struct TkrPgTableCarry
{
    QString Kind; // relkind: r, p, v, m
    int Children = 0; // tables that inherit from it
    // Why the table cannot be rebuilt, one reason a line; empty when it can.
    QStringList Refused;
    QList<TkrPgKey> Keys; // its own and those referring to it
    QList<TkrPgGrant> Grants;
    QString Owner; // empty when it is the user logged on
    QString Options;
    bool Unlogged = false;
    QList<TkrPgColumnSetting> Columns;
    QString ReplicaIdentity; // FULL, NOTHING or USING INDEX; empty for the default
    QString ReplicaIndex;    // the index of USING INDEX
    QString ClusterIndex;    // the index CLUSTER ON names
    // A view's comment and its columns' by name: the model's create of a
    // view made again may write none.
    QString Comment;
    QHash<QString, QString> ColumnComments;
    QStringList Triggers, Rules; // CREATE statements, without terminators
    QList<TkrPgSequence> Sequences;
    QList<TkrPgIndexDef> Indexes;
    // Indexes into TkrPgCarry::Dependents of every view and rule that rests
    // on the table, however deep.
    QList<int> Dependents;
};

// A view, materialized view or rule of another object that rests on a
// rebuilt table: it goes before the table and comes back after it.
struct TkrPgDependent
{
    QString Schema, Name; // the view, or the object the rule is on
    QString Rule;         // empty for a view
    bool Materialized = false;
    int Depth = 1;      // the longest way down to a rebuilt table
    QStringList Drop;   // statements, without terminators
    QStringList Create; // with its indexes, comments, grants, owner, triggers
};

struct TkrPgCarry
{
    QList<TkrPgTableCarry> Tables; // in the order asked
    QList<TkrPgDependent> Dependents;
};

// Reads what the tables (and views) carry. Raises EkrError with the
// server's text when a question fails.
TkrPgCarry ReadPgCarry(TkrDbSession &session, const QList<TkrPgTableRef> &tables);

// A model column's type text as the reverse writes it (the clause kept
// with the type): generated, identity, identity generated always.
bool PgGeneratedType(const QString &type);
bool PgIdentityType(const QString &type);
bool PgAlwaysIdentityType(const QString &type);

// That type text taken apart: the type itself (a serial kind as the integer
// it is), the identity's kind (ALWAYS, BY DEFAULT) and its sequence options,
// the stored generation's expression, and the serial kind written.
struct TkrPgColumnType
{
    QString Base;
    QString Identity, IdentityOptions;
    QString Generated;
    bool Serial = false;
};
TkrPgColumnType PgColumnType(const QString &type);

// The SET clauses of ALTER COLUMN that give an identity the options written
// (those left out as the server makes them); empty options give defaults.
QStringList PgIdentitySetClauses(const QString &options);

// What a view dropped and made again takes back after its create: grants,
// owner, options, rules, triggers and comments; name is quoted.
QStringList PgViewCarriedLines(const TkrPgTableCarry &pc, const QString &name);

// An index or constraint statement of the table's post-SQL (the reverse puts
// there what the model's indexes and checks cannot hold: an access method,
// EXCLUDE, NO INHERIT): its name as the server keeps it, and its text from
// the table on, spaced and quoted one way so that two spellings of one
// definition are equal.
struct TkrPgPostObject
{
    QString Name;
    bool Index = false; // else a constraint
    QString Statement;  // as written, without terminator
    QString Key;
    QString Body; // what follows the table's name (an index) or the constraint's name
};
QList<TkrPgPostObject> PgPostObjects(const QString &postSQL, const QString &table);
// The comparison's row of those statements, under the table.
extern const QString kPgPostSQLRow;
// The post-SQL without those statements.
QString PgPostWithoutObjects(const QString &postSQL, const QString &table);

// The key's statement with MATCH FULL put after its REFERENCES clause.
QString PgWithMatchFull(const QString &line);
