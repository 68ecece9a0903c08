#pragma once
// The catalogue module of HiRDB, reached over ODBC. It reads the dictionary
// tables of the schema MASTER, one question per kind and schema.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/odbclogonmodule.h"

class TkrIndex;
class TkrTableSpace;

class TdmHiRDB final : public TkrOdbcLogonModule
{
public:
    TdmHiRDB();
    ~TdmHiRDB() override;

    bool DBAUser = false;
    bool Routins = false;

    // HiRDB models always carry version 8; no question is asked.
    int GetDBVersion(int FixedVer) override;
    // The users of the dictionary; on any error the logged-on user follows the names read.
    void GetUsers(QStringList &S) override;
    // Never raise: a question that fails leaves the flag false.
    void GetDBAUsers();
    void GetRoutinsTbl();
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity);
    void ReverseIndexStorage(TkrModelInstance *AModel, TkrIndex *AIndex, const QString &IdxSchema,
                             const QString &IdxName);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;
    // HiRDB models hold no tablespaces.
    TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName) override;
    QString AliveProbeSQL() const override;

    // Rebuilding a table: the statements that copy it into a backup table
    // (BKName is made when empty) and the one that copies the rows back.
    // Raises when the dictionary knows no column of the table, so a script
    // never drops a table whose backup could not be written.
    void CreateBackupScript(TkrModelInstance *AModel, QStringList &ASQL, const QString &AOwner,
                            const QString &AName, QString &BKName);

    void ClearCache() override;

protected:
    QString ConnectedText(const TkrDbConnectParams &params) const override;

private:
    using Row = QVariantList;
    using Rows = QHash<QString, QList<Row>>;
    using Kind = CatalogueKind; // by the object's name in column 0
    struct SchemaCache
    {
        Kind tables, columns, checks, checkColumns, indexes, indexColumns, triggers, views, routines, params;
    };

    SchemaCache &Cache(const QString &schema) { return m_cache[schema]; }

    QHash<QString, SchemaCache> m_cache;
};

TdmHiRDB &dmHiRDB();

// The column length text of the dictionary turned into length and scale by
// the type's rule: "9,2" or "(9,2)" for a DECIMAL, 8/9/10 for a TIMESTAMP's
// fraction digits 2/4/6. Other types leave both untouched.
void HiRDBLength(const QString &type, const QString &length, int &dataLength, int &dataScale);
// The type as the backup table declares it.
QString HiRDBTypeText(const QString &type, const QString &length);
// "DROP [PUBLIC] FUNCTION ... (args) WITH PROGRAM" for a function.
QString HiRDBFunctionDrop(const TkrModelInstance &AModel, const QString &ASchema, const QString &AName,
                          const QString &args);
