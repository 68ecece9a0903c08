#pragma once
// The catalogue module of DB2, reached over ODBC.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include "db/dbmodule.h"

class TkrDB2BufferPool;
class TkrTableSpace;

class Tdmdb2 final : public TkrDbModule
{
public:
    Tdmdb2();
    ~Tdmdb2() override;

    // Connects over QODBC: params.database is a data-source name or an ODBC
    // connection string; user and password go into it quoted. opened: a
    // session the caller already connected with these values.
    void ConnectODBC(const TkrDbConnectParams &params, std::unique_ptr<TkrDbSession> opened = nullptr);

    // Runs REORG TABLE on the table a statement just altered, through the
    // administrative command procedure. S starts with the (qualified) table name.
    void ExecReorgCmd(const QString &S);
    int GetDBVersion(int FixedVer) override;
    void GetUsers(QStringList &S) override;
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;
    TkrDB2BufferPool *ReverseDB2BufferPool(TkrModelInstance *AModel, const QString &AName) override;
    TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName) override;
    // The tablespaces the model's tables name and the buffer pools of those.
    QList<TkrDbObjectRef> StorageObjects(const TkrModelInstance &AModel) override;
    QString AliveProbeSQL() const override;

    void ClearCache() override;

protected:
    QString ConnectedText(const TkrDbConnectParams &params) const override;
    QString MigSchemasSQL() const override;
    QString MigTablesSQL() const override;

private:
    using Row = QVariantList;
    struct SchemaCache
    {
        CatalogueRowByName tables; // name -> name, remarks, three tablespaces
        CatalogueKind columns;     // table or view -> columns in order
        CatalogueKind constraints;
        CatalogueKind keyColumns; // table -> constraint columns in key order
        CatalogueKind indexes;
        CatalogueKind indexColumns; // table -> index columns in key order
        CatalogueKind triggers;
        CatalogueRowByName views;
        CatalogueKind routines; // name -> type and text of each routine
    };

    SchemaCache &Cache(const QString &schema);
    const QList<Row> &KeyColumns(const QString &schema, const QString &table);
    // Every row of a question without parameters, by its first column.
    QHash<QString, Row> ReadAllByName(const QString &sql);

    QHash<QString, SchemaCache> m_cache;
    CatalogueRowByName m_bufferPools;
    CatalogueRowByName m_tableSpaces;
    QString m_database; // what the status line names
};

Tdmdb2 &dmDB2();

// An ODBC attribute value in braces, a closing brace doubled.
QString OdbcQuoteValue(const QString &value);
// "DSN={dsn};UID={user};PWD={password}", or the connection string given with
// the user and password appended.
QString Db2OdbcConnectString(const QString &database, const QString &user, const QString &password);
// The REORG command for the table named at the start of S: unquoted names
// folded to upper case, quoted names kept, both written in double quotes.
QString Db2ReorgCommand(const QString &S);
// The major version in a service level such as "DB2 v11.5.7.0"; 99 for none.
int Db2MajorVersion(const QString &serviceLevel);
// The SELECT part of a view's creating statement.
QString Db2ViewBody(const QString &text);
// A routine's creating statement with the routine's name qualified by the
// schema unless it is already qualified.
QString Db2QualifyRoutine(const QString &text, const QString &schema, const QString &name);
