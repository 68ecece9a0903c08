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
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseViewDependent(TkrModelInstance *) {}
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;

    void ClearCache() override;
    void NoteUnread() override;

    bool bPostgresPlus() const { return m_postgresPlus; }

private:
    using Row = QVariantList;
    // One schema's catalogue, read kind by kind as first needed.
    struct SchemaCache
    {
        CatalogueRowByName tables; // relname -> oid, comment
        CatalogueByNumber columns; // relation oid -> columns in attnum order
        CatalogueByNumber constraints;
        CatalogueByNumber indexes;
        CatalogueByNumber triggers;
        CatalogueByNumber rules; // table oid -> its rules
        CatalogueByNumber types; // domains and types of the schema, for those no column made
        CatalogueRowByName views; // viewname -> oid, definition, comment
        CatalogueCache<QHash<qint64, Row>>
            routines; // oid -> definition, arg types, return type, security flag
    };

    SchemaCache &Cache(const QString &schema);
    void ReadColumns(TkrModelInstance *AModel, TkrEntityInstance *E, const QList<Row> &rows);
    // Rows of a question on the whole database, by the number in column 0, read once.
    const QHash<qint64, QList<Row>> &DatabaseRows(CatalogueByNumber &kind, const QString &sql);
    // The domain or enum type, or the sequence, of that OID goes into the
    // pre-SQL of the table being read unless an earlier table has it.
    void NeedUserType(qint64 oid);
    // The row of that OID when no table creates it yet; it counts as created then.
    const Row *NotYetCreated(CatalogueByNumber &kind, const QString &sql, qint64 oid);
    void NeedSequence(qint64 oid);
    void AddPreStatement(const QString &object, const QString &statement);
    // A statement on the table being read that the model cannot hold, made after it.
    void AddPostStatement(const QString &object, const QString &statement);

    QHash<QString, SchemaCache> m_cache;
    CatalogueByNumber m_userTypes; // domains and enum types of the database
    CatalogueByNumber m_sequences;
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
    QSet<QString> m_readSchemas; // of the tables read
};
