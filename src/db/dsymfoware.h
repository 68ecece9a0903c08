#pragma once
// The catalogue module of Symfoware, reached over ODBC. It reads the
// dictionary of RDBII_SYSTEM one question per kind and schema, and runs the
// database's tools for what the dictionary does not hold (database spaces,
// routine texts of older editions).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/odbclogonmodule.h"

class TkrTableSpace;

class TdmSymfoware final : public TkrOdbcLogonModule
{
public:
    TdmSymfoware();
    ~TdmSymfoware() override;

    bool IsSymfoLE = false;

    // 90000, 100000 or 110000 from the dictionary tables present; 999999 when
    // a question fails (also unconnected). Sets IsSymfoLE.
    int GetDBVersion(int FixedVer) override;
    void GetUsers(QStringList &S) override;
    QList<TkrDbObjectRef> ListObjects(const QString &ASchema) override;

    // The edition level, IsRemote and IsSymfoLE come from the model's options.
    TkrEntityInstance *ReverseEntity(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                     qint64 ADBMapID, const QString &ADBNm) override;
    void ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID);
    TkrViewInstance *ReverseView(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                 qint64 ADBMapID, const QString &ADBNm) override;
    // No foreign keys are read: only the inference runs.
    void ReverseRelation(TkrModelInstance *AModel) override;
    TkrSource *ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                             int AType, qint64 ADBMapID, qint64 AOID) override;
    TkrTableSpace *ReverseTBS(TkrModelInstance *AModel, const QString &AName) override;
    QString AliveProbeSQL() const override;

    // The backup statements of a table rebuild; BKDBSP puts the backup
    // table into a database space. Raises when the table has no columns.
    void CreateBackupScript(TkrModelInstance *AModel, QStringList &ASQL, const QString &AOwner,
                            const QString &AName, QString &BKName, const QString &BKDBSP);

    void ClearCache() override;

protected:
    QString ConnectedText(const TkrDbConnectParams &params) const override;

private:
    using Row = QVariantList;
    using Rows = QHash<QString, QList<Row>>;
    using Kind = CatalogueKind; // by the object's name (or code) in column 0
    struct SchemaCache
    {
        Kind tables, columns, primary, indexes, indexColumns, views, triggers, procedures, functions;
    };

    // Every row of a question on this database and schema, by column 0.
    const Rows &Read(Kind &kind, const QString &sql, const TkrDbParams &params);
    SchemaCache &Cache(const QString &schema) { return m_cache[schema]; }
    const QList<Row> &TableRows(const QString &schema, const QString &name);
    const Rows &Columns(const QString &schema, const Row &table);
    void ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, const Row &table);
    QStringList DatabaseSpaces(const TkrModelInstance &AModel, const QString &ASchema, const QString &AName);

    QHash<QString, SchemaCache> m_cache;
    Kind m_dsi; // by table name
};

TdmSymfoware &dmSymfoware();

// The data type of a dictionary type code; IT takes the interval qualifier
// of NUMERIC_RADIX with the leading precision.
QString SymfoDataType(const QString &code, const QVariant &radix, const QVariant &precision);
// Length and scale of a column of that type; null values leave them as they are.
void SymfoLength(const QString &type, const QVariant &charLength, const QVariant &precision,
                 const QVariant &scale, int &dataLength, int &dataScale);
// The type as a CREATE TABLE declares it.
QString SymfoTypeText(const QString &code, const QVariant &radix, const QVariant &charLength,
                      const QVariant &precision, const QVariant &scale);

// Database-space names of rdbinf output (lines holding "DBspace").
QStringList ExtractDBSpaceNames(const QStringList &lines);
// Database-space lines of the blocks rdbprt prints for a table definition.
QStringList DefinitionDBSpaces(const QStringList &lines);
// The routine text of rdbprt's definition print; raises EkrError with
// "定義情報を読み込めませんでした。" on an abnormal end, and EkrDBError when
// the print holds no routine text.
QStringList ParseCommandSource(const QStringList &Source, const QString &ASchema, const QString &AName,
                               int AType);
QString ReferencingClause(const QString &OldName, const QString &NewName);

// One parameter of a function in the dictionary.
struct TkrSymfoParam
{
    int mode = 0;
    int type = 0;
    bool nullable = true;
    QString length, precision, scale;
};
// CREATE FUNCTION text of a function from its dictionary rows.
QStringList SymfoFunctionText(const QString &ASchema, const QString &AName,
                              const QList<TkrSymfoParam> &params, const QString &routine,
                              const QString &library, const QString &comment);
