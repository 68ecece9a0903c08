#pragma once
// What a PostgreSQL server makes of a model's texts: the user types (enums
// and domains) it holds, a domain the model defines, and a table's checks
// and defaults as the server would keep them. The texts are given to the
// server in a transaction that is rolled back, so nothing stays; a text the
// server refuses comes back empty and is compared as written.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TkrDbModule;
class TkrDbSession;

// A PostgreSQL type's name as one key: without array brackets, modifiers and
// schema; a quoted name keeps its case, another is folded.
QString PgTypeKey(QString t);

// The quoted labels of an enum's definition, in order.
QStringList PgEnumLabels(const QString &definition);

// A statement of a table's pre-SQL that makes a user type.
struct TkrPgTypeStatement
{
    QString Key, Name, Statement;
    bool Enum = false;
    qsizetype First = 0, End = 0; // its lines in the text, the last one excluded
};

// The CREATE TYPE and CREATE DOMAIN statements of a pre-SQL text, in order.
QList<TkrPgTypeStatement> PgTypeStatements(const QString &preSQL, const QString &terminator);
// The text with the statement of the type of that key replaced; the text as
// it was when none makes it.
QString PgReplaceTypeStatement(const QString &preSQL, const QString &terminator, const QString &key,
                               const QString &statement);

// The comparison's row of a type a table's pre-SQL defines: its caption,
// and the type's name back from a caption (empty for any other row).
QString PgTypeRowCaption(bool isEnum, const QString &name);
QString PgTypeRowName(const QString &caption);

// An enum or a domain as the server holds it.
struct TkrPgUserType
{
    QString Name; // empty: no such type, or the server refused its statement
    bool Enum = false;
    QStringList Labels; // of an enum
    // Of a domain; checks as "CONSTRAINT name CHECK (...)" in name order.
    QString Base, Collation, Default;
    bool NotNull = false;
    QStringList Checks;

    // The statement that makes it, as the reverse writes it.
    QString Statement() const;
    bool Same(const TkrPgUserType &o) const
    {
        return Enum == o.Enum && Labels == o.Labels && Base == o.Base && Collation == o.Collation &&
               Default == o.Default && NotNull == o.NotNull && Checks == o.Checks;
    }
};

// A column of the scratch table the checks and defaults are given to.
struct TkrPgFormColumn
{
    QString Name, Type;
};

class TkrPgForms
{
public:
    // The module's session is asked at each use: the module may have
    // connected anew since the comparison was set up.
    explicit TkrPgForms(TkrDbModule *module) : FModule(module) {}

    ~TkrPgForms() { EndRound(); }
    TkrPgForms(const TkrPgForms &) = delete;
    TkrPgForms &operator=(const TkrPgForms &) = delete;

    // Forgets what the server said: a new comparison asks again.
    void Reset()
    {
        EndRound();
        FRead = false;
        FHeld.clear();
        FMade.clear();
        OwnersOf = nullptr;
        Owners.clear();
    }
    // From here to EndRound every question goes into one transaction, each
    // in a savepoint of its own, all rolled back at the end: a comparison of
    // many tables opens one transaction, not one a table. Without a round
    // each question has a transaction of its own.
    void BeginRound() { FRound = true; }
    void EndRound();
    // The database's enums and domains by key; read once.
    const QHash<QString, TkrPgUserType> &Held();
    // What the server makes of a model's statement; no name when it refuses it.
    TkrPgUserType Made(const TkrPgTypeStatement &st);
    // The server's text of each check condition and of each column default
    // (column, text) on a table of these columns; empty where refused.
    void Table(const QList<TkrPgFormColumn> &columns, const QStringList &checks,
               const QList<std::pair<QString, QString>> &defaults, QStringList &checkForms, QStringList &defaultForms);

    // The comparison's own: the model whose tables' pre-SQL it read, and
    // the first table that defines each type, by key.
    const void *OwnersOf = nullptr;
    QHash<QString, const void *> Owners;

private:
    TkrDbSession *Session() const;
    // Opens the place of one question on the session: its own transaction,
    // or a savepoint in the round's; false when it cannot (the session is in
    // a transaction of someone else's). Leave undoes what the question made.
    bool Enter(TkrDbSession *session);
    void Leave(TkrDbSession *session);

    TkrDbModule *FModule;
    bool FRead = false;
    bool FRound = false;
    TkrDbSession *FOpen = nullptr; // the session whose transaction the round opened
    QHash<QString, TkrPgUserType> FHeld;
    QHash<QString, TkrPgUserType> FMade;
};
