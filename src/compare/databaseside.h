#pragma once
// The database side of a comparison: which objects are read back from the
// database, and the hidden model they are read into.

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

#include "compare/comparetable.h"
#include "db/reverserun.h"

class TkrAttribute;
class TkrDbModule;
class TkrDiagram;

// The model's tables and views a comparison takes part: with a list of users
// every one of the model; else the figures of sub-model index (0 the whole
// model, n the n-th page), none for a negative index.
TkrCompareScope CompareScopeOf(const TkrDiagram &doc, int modelIndex, bool userList);

// The model's own tables, then its views, of the scope: physical ones only,
// of the chosen DB mapping when there is one, each by its schema or, without
// one, the schema the target reads it from. Nothing in the model changes.
TReverseItems CompareModelItems(const TkrCompareSetup &setup, const TkrCompareScope &scope);
// Every table and view of the chosen users or schemas, in the order the
// catalogue lists them.
TReverseItems CompareUserItems(TkrDbModule &module, const QStringList &users);
// How a caller follows and stops the reading of the database side.
struct TkrReadControl
{
    std::function<void(int)> Progress; // percent
    std::function<bool()> Stop;        // asked before each object; true ends the read with EAbort
    // Receives the items that could not be read: their objects are neither
    // missing nor the same, so the comparison leaves them out.
    TReverseItems *Unread = nullptr;
};

// A model with the compared model's options (keys, other keys and
// relationships always read) and its name table, filled by a reverse run
// over the items with their triggers and relationships. What the run raises
// (a stop, a lost connection) passes on. passedOver receives how many
// objects failed or held definitions the model cannot carry: those parts
// are not compared.
std::unique_ptr<TkrModelInstance> ReadDatabaseSide(TkrDbModule &module, const TkrModelInstance &model,
                                                   const TReverseItems &items,
                                                   const std::function<void(const QString &)> &log = {},
                                                   int *passedOver = nullptr, const TkrReadControl &control = {});
// One reading of the database side, whoever runs it: the model it fills, the
// trigger flag held on meanwhile (given back at the end), and what the run's
// log says of objects that are missing rather than unread.
class TkrDatabaseSideRead
{
public:
    TkrDatabaseSideRead(const TkrModelInstance &model, const TReverseItems &items);
    ~TkrDatabaseSideRead();
    TkrDatabaseSideRead(const TkrDatabaseSideRead &) = delete;
    TkrDatabaseSideRead &operator=(const TkrDatabaseSideRead &) = delete;

    TkrModelInstance &Model() { return *FDB; }
    // Every line the run logs passes here.
    void Log(const QString &line);
    // After the run: what failed or was not carried, missing objects left out.
    int PassedOver(int runPassedOver) const { return std::max(0, runPassedOver - FMissing - FCompared); }
    // The same by the run's lines: each one that was not read as it stands.
    QStringList PassedOverLines(const QStringList &runLines) const;
    TReverseItems Unread() const;
    std::unique_ptr<TkrModelInstance> Take(); // out of line: the model's type is whole only there

private:
    std::unique_ptr<TkrModelInstance> FDB;
    TReverseItems FItems;
    QSet<QString> FNotFound;
    QSet<QString> FMissed;
    int FMissing = 0;
    // PostgreSQL: the enums and domains the model's pre-SQL defines are
    // compared by their own rows, so a note that the reverse kept one of
    // them in pre-SQL is no "not compared".
    QSet<QString> FTypesCompared;
    int FCompared = 0;
    bool FTriggers = false;
};
// The tables and views of items that are neither in the database side nor
// reported missing (their "not found" texts in missing): their read failed.
TReverseItems UnreadItems(const TReverseItems &items, const TkrModelInstance &db, const QSet<QString> &missing);
// Takes the objects whose database side could not be read out of the scope.
void LeaveOutUnread(TkrCompareScope &scope, const TkrCompareSetup &setup, const TReverseItems &unread);
// The schema unqualified names resolve to on a PostgreSQL connection.
QString PgCurrentSchema(TkrDbModule &module);
// The database a MySQL connection is logged on to; empty for none.
QString MyCurrentDatabase(TkrDbModule &module);
// MySQL: the databases the scope's tables and views name other than the
// connection's (setup.ConnectionDatabase) and those the user list reads
// (users), each once, in the order met; empty for another target or a
// connection without a database. A database the user list names is read
// as itself: nothing stands in for it.
QStringList OtherModelDatabases(const TkrCompareSetup &setup, const TkrCompareScope &scope,
                                const QStringList &users = {});
// How the question of another database was answered: the model's
// database stands for the connection's ("はい"), is compared as itself
// instead of the connection's ("いいえ"), or each of several is compared as
// itself besides what the list names (OK).
enum class TkrOtherDatabases { StandIn, OwnInstead, OwnAlso };
// MySQL: the databases a user list reads once the question is answered, so
// that whatever the model is compared with is read, and nothing the answer
// turned down is: each once, in the list's order, those added last.
QStringList UserListToRead(const QStringList &users, const QString &connectionDatabase,
                           const QStringList &modelDatabases, TkrOtherDatabases answer);
// The question before a comparison with another database than the model's:
// one database, or several.
QString StandInQuestionText(const QString &modelDatabase, const QString &connectionDatabase);
QString OtherDatabasesQuestionText(const QStringList &modelDatabases, const QString &connectionDatabase);
// The engine a MySQL server gives a table whose DDL names none.
QString MyDefaultEngine(TkrDbModule &module);
// MySQL: the comparison's ServerViewText over the connection (the view's
// schema, else the connection's database), each text asked once; empty
// for a text the server refuses or when the connection is gone.
std::function<QString(const TkrViewInstance *, const TkrViewInstance *)>
MyServerViewTexts(TkrDbModule &module, const QString &connectionDatabase);
// MySQL: the comparison's GeneratedColumnSame over the connection (the
// table's schema, else the connection's database); false for a text the
// server refuses or when the connection is gone.
std::function<bool(const TkrAttribute *, const TkrAttribute *)>
MyGeneratedColumnsSame(TkrDbModule &module, const QString &connectionDatabase);
// Whether a MySQL server takes table names without regard to letter case
// (lower_case_table_names 1 or 2).
bool MyTableNamesFold(TkrDbModule &module);
// Whether a MySQL server keeps an index column's descending order; true
// when it cannot say.
bool MyKeepsIndexOrder(TkrDbModule &module);
// The collations a MySQL column gets without naming one (each database's
// default, each character set's); not read (and collations not compared)
// when the server cannot say.
TkrMyCollations MyCollations(TkrDbModule &module);
// MySQL: every table of the schemas and every check, key, index and foreign
// key each holds, with the foreign keys of other databases' tables that
// refer to them, one line each ("schema.table" for a table of the schemas,
// each object as "schema.table<TAB>kind<TAB>name"), read before a run and
// after it. Raises when the server cannot be asked.
QStringList MyTableObjects(TkrDbModule &module, const QStringList &schemas);
// What a run left gone of what the first reading held, each as a line of
// the final message ("テーブル t の外部キー fk"); empty when nothing.
QStringList MyObjectsGone(const QStringList &before, const QStringList &after);
// The lines of the final message that name them.
QString ObjectsGoneText(const QStringList &gone);
// The warning of a comparison whose database side was not read whole.
QString PassedOverText(int passedOver);
// The same naming each of them (their log lines, the first ones where they are many).
QString PassedOverText(const QStringList &lines);
// MySQL, after a synchronisation: the views the server now holds broken (a
// table, column or right they read is gone; ERROR 1356 when used) among the
// views of the schemas and those of any database whose text reads one of
// them, each as "schema.view: the server's reason". Raises when the server
// cannot be asked.
QStringList MyBrokenViews(TkrDbModule &module, const QStringList &schemas);
// The lines of the final message that name them.
QString BrokenViewsText(const QStringList &views);
// The line of the final message when they could not be asked for.
QString BrokenViewsUnknownText(const QString &why);
