#pragma once
// The catalogue module of MySQL and MariaDB.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

#include "db/dbmodule.h"

class TdmMySQL final : public TkrDbModule
{
public:
    TdmMySQL();
    ~TdmMySQL() override;

    int GetDBVersion(int FixedVer) override;
    // Reads the server's version once per connection; the other operations call it themselves.
    void SetSQL() override;
    void GetUsers(QStringList &S) override;
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    // The table's check constraints as its rules.
    void ReverseChecks(TkrEntityInstance *AEntity);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;

    void ClearCache() override;
    // Names the routines an account without the right to read them does not see.
    void NoteUnread() override;
    bool IsMariaDB() const { return m_mariaDB; }
    // Whether the server keeps an index column's descending order (see
    // MySqlKeepsIndexOrder); asks the version when not read yet.
    bool KeepsIndexOrder();
    // A view's text as the server keeps what it makes of the text given (a
    // query, or a whole CREATE VIEW statement): made as a view of a scratch
    // name in the schema, read back as ReverseView reads a view, and dropped
    // again whatever happens. Raises what the server raises.
    QString ServerViewText(const QString &ASchema, const QString &AText);
    // Whether the table's column is a generated column that the type text
    // (a type with its generation clause, as a model writes it) makes: both
    // written as columns of a temporary copy of the table and compared as
    // the server writes them back. False for a column not generated; raises
    // what the server raises.
    bool GeneratedColumnIs(const QString &ASchema, const QString &ATable, const QString &AColumn,
                           const QString &AType);

private:
    using Row = QVariantList;
    // A view's text from its row of kViewsSql.
    static QString ViewTextOfRow(const Row &row, const QString &schema, const QString &name);
    // The columns of every foreign key of a schema, in the order of table,
    // key and position: (table, key, column, referenced schema, table, column).
    struct KeyColumns
    {
        QList<Row> rows;
        QHash<QString, QList<Row>> byTable;
    };
    struct SchemaCache
    {
        CatalogueRowByName tables; // name -> name, comment, engine
        CatalogueKind columns;     // table or view -> columns in order
        CatalogueKind constraints;
        CatalogueKind statistics; // table -> index columns by index and position
        CatalogueKind triggers;
        CatalogueKind checks;
        CatalogueRowByName views;
        CatalogueCache<KeyColumns> foreignKeyColumns;
        CatalogueRowByName referentialRules; // table and key -> the key's update and delete rules
        CatalogueRowByName sequences;        // MariaDB: name -> name; read with the tables
        // Sequences whose CREATE went into a table's pre-SQL, or that were named as not read.
        QSet<QString> sequencesDone;
        bool sequencesNoted = false;
        // What the account may read of the schema: triggers (all of them, or
        // of these tables) and the routines of other definers.
        bool rightsRead = false;
        bool allTriggers = false;
        QSet<QString> triggerTables;
        bool routines = false;
        // A server that folds table names: folded name -> held name, of the
        // tables and of the views.
        std::optional<QHash<QString, QString>> foldedTables, foldedViews;
    };
    // The name the server holds for a table or view asked by name: the
    // name itself, or on a server that folds table names
    // (lower_case_table_names 1 or 2) the one that name folds to; empty
    // when there is none.
    QString HeldName(const QHash<QString, Row> &rows, std::optional<QHash<QString, QString>> &folded,
                     const QString &name);

    SchemaCache &Cache(const QString &schema);
    // The schema's tables by name (its sequences go into the cache alongside).
    const QHash<QString, Row> &Tables(const QString &schema);
    const KeyColumns &ForeignKeyColumns(const QString &schema);
    // MariaDB sequences: the ones a column default draws on go before the
    // first table using them; the others are named as not read, once.
    QString SequenceDefault(const QString &schema, const QString &table, const QString &def,
                            QStringList &preSQL);
    void NoteUnusedSequences(const QString &schema);
    // The rules of a table's foreign keys as its CREATE text gives them, by
    // RuleKey; nothing when the text cannot be read.
    void ReadRulesFromCreate(const QString &schema, const QString &table, QHash<QString, Row> &rules);
    // A partitioned table's partitioning, as the post-SQL that puts it back.
    QString PartitionStatement(const QString &schema, const QString &table);
    // "SHOW CREATE ..." of one object; no row when the server knows none.
    QList<Row> ShowCreate(const QString &what, const QString &schema, const QString &name, bool *missing);
    // The account's rights that decide what the catalogue shows it, read once per schema.
    SchemaCache &Rights(const QString &schema);

    QHash<QString, SchemaCache> m_cache;
    bool m_versionRead = false;
    bool m_mariaDB = false;
    bool m_keepsIndexOrder = true;
    int m_version = 0;
    std::optional<bool> m_tableNamesFold; // lower_case_table_names is not 0
};

// "`name`" with back quotes inside doubled.
QString MySqlQuoteName(const QString &name);

// The TABLE_TYPE values of information_schema.TABLES that are tables, as an
// SQL list: MariaDB gives a system-versioned table a type of its own.
extern const QString kMySqlTableTypes;
// The CREATE text without the schema before the object that follows KEYWORD
// (TRIGGER, PROCEDURE, FUNCTION); the rest of the text stays as it is.
QString UnqualifyCreateName(const QString &text, const QString &keyword, const QString &schema);
// The digits a column type's parentheses begin with ("11 zerofill" gives 11); 0 for none.
int LeadingNumber(const QString &text);
