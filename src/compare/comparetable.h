#pragma once
// The comparators of a model with the model read from its database: tables
// with their columns, rules and in-memory settings, and views with their
// select lists, into the difference tree.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "common/krtypes.h"
#include "compare/difftree.h"
#include "model/index.h"

class TkrAttribute;
class TkrEntityInstance;
class TkrIndex;
class TkrModelInstance;
class TkrPgForms;
class TkrRelationInstance;
class TkrStorage;
class TkrTrigger;
class TkrViewInstance;

// MySQL: the collations a column gets without naming one.
// True when the comparison with a database of this type sees a key
// column's order: its catalogue reading takes it and its DDL writes it.
bool IndexOrderCompared(TkrDatabaseType db, TkrIndexType type, bool columnStore);

struct TkrMyCollations
{
    bool Read = false;                // false: collations are not compared
    QHash<QString, QString> Schemas;  // each database's default, by its name in lower case
    QHash<QString, QString> Defaults; // each character set's default collation
};

struct TkrCompareSetup
{
    TkrModelInstance *Model = nullptr;    // the model compared (never changed)
    TkrModelInstance *Database = nullptr; // the model read from the database
    qint64 DBMappingID = 0;               // the DB mapping chosen; above 0 captions carry its database
    bool IsAzure = false;                 // connected to Azure SQL Database
    QString RepStrChk = QStringLiteral("@");
    // Schemas given to objects without one: the connection's database name
    // (MySQL) and the logon user (DB2 upper-cased, HiRDB, Symfoware).
    QString ConnectionDatabase;
    QString LogonUser;
    // MySQL: the model's database that stands for the connection's, when the
    // user chose to compare with the database logged on to: its objects are
    // read from and paired with the connection's database.
    QString SchemaStandIn;
    // PostgreSQL: the schema an unqualified name resolves to on the
    // connection (current_schema()); without it, the logon user's.
    QString PgDefaultSchema;
    // MySQL: the engine a table gets when its DDL names none
    // (@@default_storage_engine); without it, an empty engine is a difference.
    QString DefaultEngine;
    // MySQL: the text the server keeps for a model view's text, in the
    // schema of the database's view; empty when the server cannot tell.
    // Asked only where the texts differ as written: the server rewrites a
    // query (joins, quotes, qualifiers) in a form of its own.
    std::function<QString(const TkrViewInstance *model, const TkrViewInstance *database)> ServerViewText;
    // MySQL: whether the database's column is the generated column the
    // model's type text makes, as the server writes both. Asked only where
    // the type texts differ and the model's holds a generation clause: the
    // server reports the type and the expression apart, in a form of its own.
    std::function<bool(const TkrAttribute *model, const TkrAttribute *database)> GeneratedColumnSame;
    // PostgreSQL: what the server makes of the model's texts (its enums and
    // domains, checks and defaults), asked where the texts differ as
    // written; without it they are compared as written and the model's
    // enums and domains are not compared.
    std::shared_ptr<TkrPgForms> PgForms;
    // MySQL: lower_case_table_names is set, so table names pair without
    // regard to letter case.
    bool TableNamesFold = false;
    // MySQL: the defaults a column's collation is compared by.
    TkrMyCollations MyCollations;
    // MySQL: false for a server that takes DESC and keeps the column
    // ascending (MariaDB before 10.8, MySQL before 8.0): an index column's
    // order is no difference there.
    bool IndexOrderKept = true;
    // The kind buttons; a first build passes them all on.
    bool Entities = true, Views = true;
    bool Attributes = true, Indexes = true, Relations = true, Triggers = true;
};

// What the comparison takes part: the model's tables and views in the order
// of the scope (all, or a sub-model's figures), and whether the objects were
// read by a list of users (then tables and views found only in the
// database are listed too).
struct TkrCompareScope
{
    QList<TkrEntityInstance *> Entities;
    QList<TkrViewInstance *> Views;
    bool UserList = false;
};

// A column's type as the comparison sees it: the target's other names of a
// type and its spelling taken as one.
QString ColumnTypeKey(const QString &type, TkrDatabaseType target);

// The model value of a table only the database has that a rebuild made as
// its copy ("(同期処理の中間テーブル)"); such a row starts ignored.
QString RebuildCopyCaption();

// The schema an object is compared by: its own, or the target's default
// when it has none. Nothing is written to the object.
QString EffectiveSchema(const TkrCompareSetup &setup, const QString &schema);

// The whole tree: the folders "エンティティ" and "ビュー" with their rows,
// each folder left out when nothing differs.
void BuildDiffTree(TkrDiffTree &tree, const TkrCompareSetup &setup, const TkrCompareScope &scope);

// One table: its node under parent, or null when nothing differs.
TkrDiffNode *CompareEntity(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent,
                           TkrEntityInstance *model, TkrEntityInstance *db);
TkrDiffNode *CompareIndex(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent, TkrIndex *model,
                          TkrIndex *db);
TkrDiffNode *CompareRelation(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent,
                             TkrRelationInstance *model, TkrRelationInstance *db);
TkrDiffNode *CompareTrigger(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent,
                            TkrTrigger *model, TkrTrigger *db);
// The storage of a table or index under its node; null when the target's
// storage is not read back or nothing differs.
TkrDiffNode *CompareStorage(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent,
                            const TkrStorage &model, const TkrStorage &db);
TkrDiffNode *CompareView(TkrDiffTree &tree, const TkrCompareSetup &setup, TkrDiffNode *parent,
                         TkrViewInstance *model, TkrViewInstance *db);

// A model's name as the database holds it: a name in the one case the
// server folds to the other (upper case on PostgreSQL, lower case on Oracle,
// DB2, HiRDB and Symfoware) was written without quotes and is held folded;
// a name in mixed case, or any name of a model that quotes, as written.
QString StoredName(const TkrCompareSetup &setup, const QString &name);

// The CHECK text of a model column as the database would hold it: its rule
// with the column's quoted name for the placeholder, and the IN list of a
// constraining code set.
QString ModelCheckText(const TkrCompareSetup &setup, const TkrAttribute *a);
