#pragma once
// The catalogue module of SQL Server and Azure SQL Database, reached over
// ODBC. Every question reads a whole schema per catalogue kind, so a reverse
// of thousands of tables costs a handful of round trips; texts of views,
// programs and triggers come whole, not in slices.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

#include "db/dbmodule.h"

class TkrIndex;
class TkrTableSpace;

class TdmSQLServer final : public TkrDbModule
{
public:
    TdmSQLServer();
    ~TdmSQLServer() override;

    // Connects over QODBC through the FreeTDS driver (params.host is the
    // server, params.database the database; a database text holding "=" is
    // taken as a whole connection string), then runs dbsGeneralAfterConnect.
    // opened: a session the caller already connected with these values.
    void ConnectODBC(const TkrDbConnectParams &params, bool osAuthentication = false,
                     std::unique_ptr<TkrDbSession> opened = nullptr);
    // After a connect: tells Azure SQL Database apart by the server's edition.
    void dbsGeneralAfterConnect();
    void Disconnect() override;

    // The server's major version; 99 when it cannot be had. FixedVer is ignored.
    int GetDBVersion(int FixedVer) override;
    // Chooses the question texts by the server version and the Azure flag.
    // Servers before version 9 are refused with EkrError.
    void SetSQL() override;
    void GetUsers(QStringList &S) override;
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, int EntityID = 0);
    // The name of the default constraint on the column, in the entity's own schema; empty when none.
    QString ReverseConsDefault(TkrModelInstance *AModel, TkrEntityInstance *AEntity, const QString &ColName);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, int EntityID, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;
    // A file group with its data files; nothing (and no question) on Azure.
    TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName);
    // The view-dependency list loads nothing on this server family.
    void ReverseViewDependent(TkrModelInstance *) {}

    void ClearCache() override;

    // The question texts SetSQL chose (tests compare them with recorded replies).
    struct Questions
    {
        QString users;
        QString objects;
        QString tables;
        QString columns;
        QString indexes;
        QString indexColumns;
        QString checks;
        QString views;
        QString triggers;
        QString sources;
        QString relations; // ends with "IN (", the schemas' marks and ")" follow
        QString relationsOrder;
        QString consDefault;
        QString fileGroups;
        QString dataFiles;
    };
    const Questions &CurrentQuestions() const { return m_sql; }
    // The texts for that version and flag, without asking the server.
    static Questions BuildQuestions(int Version, bool Azure);
    // The version SetSQL read.
    int Version() const { return m_version; }

protected:
    QString ConnectedText(const TkrDbConnectParams &params) const override;

private:
    using Row = QVariantList;
    using Rows = QHash<QString, QList<Row>>;
    using Kind = CatalogueKind; // by the object's name in column 0
    struct SchemaCache
    {
        Kind tables, columns, indexes, indexColumns, checks, views, triggers, sources;
    };

    SchemaCache &Cache(const QString &schema) { return m_cache[schema]; }
    void RequireSQL() const;
    // Index settings and storage of a key or index from its row of the index question.
    void ReadIndexRow(TkrIndex *X, const Row &row) const;
    // Key, included and column-store columns of an index.
    void ReadIndexColumns(TkrEntityInstance *AEntity, TkrIndex *X, const QList<Row> &columns) const;

    std::map<QString, SchemaCache> m_cache; // stable references while another schema is added
    bool m_fileGroupsRead = false;
    QHash<QString, Row> m_fileGroups;
    Rows m_dataFiles;
    Questions m_sql;
    bool m_sqlSet = false;
    int m_version = 99;
    bool m_azure = false;         // the flag as SetSQL read it
    QString m_server, m_database; // what the status line names
};

// The program-wide instance; created on first use and registered in its slot.
TdmSQLServer &dmSQLServer();

// The major part of a product version ("15.0.2000.5" gives 15); 99 for none.
int MssqlMajorVersion(const QString &productVersion);
// True for the edition text of Azure SQL Database ("SQL Azure", blanks after it allowed).
bool IsAzureEdition(const QString &edition);
// The ODBC connection string for the FreeTDS driver, every value in braces.
QString MssqlOdbcConnectString(const TkrDbConnectParams &params, bool osAuthentication);
// A count of 8 KB pages as megabytes, two decimals at most ("10", "0.13").
QString MssqlPagesToMB(const QString &pages);
// The message for a server before version 9.
QString MssqlVersionRefusedText(int version);
