#pragma once
// The catalogue module of Oracle. Connected through QODBC (Debian ships no
// native Oracle driver for Qt); every question reads a whole schema per
// catalogue kind, so a reverse of thousands of tables costs a handful of
// round trips.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <map>

#include "db/dbmodule.h"

class TkrIndex;

class TdmOracle final : public TkrDbModule
{
public:
    TdmOracle();
    ~TdmOracle() override;

    // major*10000 + minor*100 + third; 999999 for an unreadable text, 0 when the question fails.
    int GetDBVersion(int FixedVer) override;
    // major*1000000 + minor*10000 + third*100 + fourth; 99999999 unreadable, 0 failed.
    int GetDBVersionEx(int FixedVer);
    // Chooses the question variants by the server's versions and the In-Memory probe.
    void SetSQL() override;
    void GetUsers(QStringList &S) override;
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity);
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    // The storage, partitions and locality of the key or index IdxSchema.IdxName.
    void ReverseIndexStorage(TkrModelInstance *AModel, TkrIndex *AIndex, const QString &IdxSchema,
                             const QString &IdxName);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;

    // The tablespace AName with its data and temporary files.
    TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName) override;
    // The tablespaces the model's tables, keys, indexes and partitions name
    // that the model does not hold yet.
    QList<TkrDbObjectRef> StorageObjects(const TkrModelInstance &AModel) override;
    // Appends to the views' FROM lists the tables and views the dictionary
    // records them depending on (one question for every view).
    void ReverseViewDependent(TkrModelInstance *AModel);
    // Rebuilding an object: the GRANT statements held on the table, and the
    // CREATE TRIGGER statements of a table or view, each followed by "/".
    void GetGrantSQL(TkrModelInstance *AModel, const QString &ASchema, const QString &AName, QStringList &ASQL);
    void GetTriggerSQL(TkrModelInstance *AModel, const QString &ASchema, const QString &AName, QStringList &ASQL);

    // True when the database character set is a Shift-JIS set (JA16SJIS ...).
    bool IsSJIS();
    // True when the current user may select from the table.
    bool IsTableAuthorized(const QString &ATableName);

    void ClearCache() override;
    // Oracle wants a FROM in every SELECT.
    QString AliveProbeSQL() const override;

    // The question texts SetSQL chose (tests compare them with recorded replies).
    struct Questions
    {
        QString entity;
        QString attr;
        QString cons;
        QString consCols;
        QString indexes;
        QString idxCols;
        QString idxExpression;
        QString views;
        QString triggers;
        QString triggerCols;
        QString sources;
        QString tabPart;
        QString tabSubPart;
        QString partKey;
        QString subPartKey;
        QString indexStorage;
        QString idxPart;
        QString idxSubPart;
        QString localPart;
        QString tbs;
        QString dataFile;
    };
    const Questions &CurrentQuestions() const { return m_sql; }
    // The texts for those versions and probe, without asking the server.
    static Questions BuildQuestions(int Ver, int VerEx, bool IM);

protected:
    QString ConnectedText(const TkrDbConnectParams &params) const override;
    QString MigSchemasSQL() const override;
    QString MigTablesSQL() const override;

private:
    using Row = QVariantList;
    struct Kind
    {
        bool read = false;
        QHash<QString, QList<Row>> rows; // by the table (or view, or program) name in column 0
        QSet<QString> unmappable;        // names whose rows hold a value of no known type
    };
    struct SchemaCache
    {
        Kind tables, columns, constraints, consCols, indexes, idxCols, idxExpressions, views, triggers,
            triggerCols, sources, tabPart, tabSubPart, partKey, subPartKey, indexStorage, idxPart, idxSubPart,
            localPart;
    };

    // The rows of one object of a catalogue kind, the kind read once per
    // schema (a null schema: once per database). An object whose rows hold a
    // value of no known type raises EkrError.
    const QList<Row> &Rows(Kind &kind, const QString &sql, const QString &schema, const QString &name);
    SchemaCache &Cache(const QString &schema) { return m_cache[schema]; }
    QString VersionText(bool *failed);
    // The partition key (or sub-partition key) columns of a table or index, quoted and joined.
    QString PartitionKey(TkrModelInstance *AModel, Kind &kind, const QString &sql, const QString &schema,
                         const QString &name, const QString &objectType);

    std::map<QString, SchemaCache> m_cache; // stable references while another schema is added
    Kind m_tableSpaces, m_dataFiles;        // of the whole database
    Questions m_sql;
    bool m_sqlSet = false;
};

// The program-wide instance; created on first use and registered in its slot.
TdmOracle &dmOracle();

// The version texts of PRODUCT_COMPONENT_VERSION turned into numbers.
int OracleVersionFromText(const QString &text);
int OracleVersionExFromText(const QString &text);
// A stored program's text with the name after its PROCEDURE or FUNCTION
// keyword qualified by the schema; a run of blanks before the name gives up
// as many blanks as the schema and its point take, so aligned text stays aligned.
QString QualifyOracleCreateName(const QString &text, const QString &schema, const QString &name,
                                const QString &qualified);
