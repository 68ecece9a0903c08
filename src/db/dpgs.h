#pragma once
// The catalogue module of PostgreSQL.

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QVariant>

#include "db/dbmodule.h"

class TkrAttribute;

class TdmPostgreSQL final : public TkrDbModule
{
public:
    TdmPostgreSQL();
    ~TdmPostgreSQL() override;

    int GetDBVersion(int FixedVer) override;
    void GetUsers(QStringList &S) override;
    // The schemas UserID owns or may use, in name order, each once.
    void GetSchema(QStringList &S, const QString &UserID);
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 tblid);
    // Names the clauses of a key's definition that the model does not hold.
    void NoteKeyClauses(const QString &object, const QString &definition);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseViewDependent(TkrModelInstance *) {}
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;

    void ClearCache() override;
    void NoteUnread() override;
    // The kinds a read of the schema goes on to need, once per schema until ClearCache.
    void AskAhead(const QString &schema) override;

    bool bPostgresPlus() const { return m_postgresPlus; }

private:
    // Rows stay in the result the server handed over; a value is made when read.
    using Row = TkrCatalogueRowRef;
    // One kind of the catalogue, read on first use and kept until ClearCache:
    // its result, and its rows by the number or the name in column 0 (all
    // rows of a key, or the first one).
    template <class Rows> struct Kept
    {
        bool read = false;
        std::shared_ptr<const TkrDbTable> table;
        Rows rows;
    };
    using ByNumber = Kept<QHash<qint64, QList<Row>>>;
    using RowByName = Kept<QHash<QString, Row>>;
    using RowByNumber = Kept<QHash<qint64, Row>>;
    // One schema's catalogue, read kind by kind as first needed.
    struct SchemaCache
    {
        RowByName tables; // relname -> oid, comment
        ByNumber columns; // relation oid -> columns in attnum order
        ByNumber constraints;
        ByNumber indexes;
        ByNumber triggers;
        ByNumber rules; // table oid -> its rules
        ByNumber types; // domains and types of the schema, for those no column made
        RowByName views; // viewname -> oid, definition, comment
        RowByNumber routines; // oid -> definition, arg types, return type, security flag
        bool askedAhead = false;
    };
    // The kind's rows, from the question (on the schema, when one is given)
    // the first time; a read that fails leaves the kind unread.
    template <class Rows, class Add>
    const Rows &Keep(Kept<Rows> &kind, const QString &sql, const QString &schema, Add add);
    const QHash<qint64, QList<Row>> &Read(ByNumber &kind, const QString &sql, const QString &schema);
    const QHash<QString, Row> &Read(RowByName &kind, const QString &sql, const QString &schema);
    const QHash<qint64, Row> &Read(RowByNumber &kind, const QString &sql, const QString &schema);

    SchemaCache &Cache(const QString &schema);
    void ReadColumns(TkrModelInstance *AModel, TkrEntityInstance *E, const QList<Row> &rows);
    // Rows of a question on the whole database, by the number in column 0, read once.
    const QHash<qint64, QList<Row>> &DatabaseRows(ByNumber &kind, const QString &sql);
    // The domain or enum type, or the sequence, of that OID goes into the
    // pre-SQL of the table being read unless an earlier table has it.
    void NeedUserType(qint64 oid);
    // The row of that OID when no table creates it yet; it counts as created then.
    const Row *NotYetCreated(ByNumber &kind, const QString &sql, qint64 oid);
    void NeedSequence(qint64 oid);
    void AddPreStatement(const QString &object, const QString &statement);
    // A statement on the table being read that the model cannot hold, made after it.
    void AddPostStatement(const QString &object, const QString &statement);

    QHash<QString, SchemaCache> m_cache;
    ByNumber m_userTypes; // domains and enum types of the database
    ByNumber m_sequences;
    // Domains, enum types and sequences some table's pre-SQL already creates.
    QSet<qint64> m_createdTypes;
    // Of the table being read; kept only when the whole table is read.
    struct EntityExtras
    {
        QString table; // the table's name as its DDL writes it
        QStringList pre, post;
        QList<std::pair<QString, QString>> notes; // object, text
        QList<qint64> created;
    };
    EntityExtras m_extras;
    // Per entity being read: column number -> attribute.
    QHash<int, TkrAttribute *> m_attnums;
    bool m_postgresPlus = false;
    // The session's JIT setting while the catalogue is read, given back by
    // ClearCache: compiling the catalogue questions costs the server more
    // than running them. Null when the session's own setting is in force.
    QString m_keptJit;
    void CatalogueSettings();
    QSet<QString> m_readSchemas; // of the tables read
};

// The object a reverse note names when it is an enum or a domain the reverse
// kept in a table's pre-SQL; empty for any other line.
QString PgTypeKeptInPreSQL(const QString &logLine);
