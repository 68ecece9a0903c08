#pragma once
// The settings of the test-data generator: one record per column of the
// table, the options of a run, the two texts a column shows for its setting
// and the per-table settings file that keeps them between sessions.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "datagen/dgtypes.h"

class TkrAttribute;
class TkrEntityInstance;
class TkrModelInstance;

// The setting of one column.
struct TColParams
{
    QString DataType;               // declared, not used
    const TkrAttribute *Attr = nullptr; // the column; none for a logical-only attribute
    TSetType SetType = stNone;
    int NullPar = 0;   // percentage of rows that get NULL, 0..100
    double NumFrom = 0; // start of a sequence, lower bound of a random number
    double NumTo = 0;   // upper bound of a random number (0: none)
    double Marume = 0;  // increment of a sequence, rounding unit of a random number (0: none)
    int StrType = 0;    // index into StrTypeTexts()
    bool StrFull = false; // zero padding of a sequence, full length of a random string
    QString StrDigit;     // maximum characters of a random string, as typed
    int DateType = 0;     // index into DateTypeTexts()
    QDateTime DateFrom;   // null: none
    QDateTime DateTo;
    QStringList Variable; // lines of a fixed value, or the choices
    QString TemplateName1;
    QStringList Template1; // words, loaded when the statement is built
    QString TemplateName2;
    QStringList Template2;
    QString TemplateSep;
    const TkrEntityInstance *LinkTable = nullptr; // link or parent table
    const TkrAttribute *LinkColumn = nullptr;
    int LinkQueryTabPos = 0; // run time only
    int LinkQueryColPos = 0;
    bool FlgPrefix = false;
    QString StrPrefix;

    // Back to the initial setting; the column stays.
    void Reset();
};

enum class TDgMode { Normal = 0, Master = 1, Update = 2 };

// What the generator window fills and a run reads.
struct TDataGenSettings
{
    TDgMode Mode = TDgMode::Normal;
    int Count = 0;        // rows of a normal run
    QString MasterTable;  // physical name of the parent table, or empty
    int CountFrom = 0;    // children per parent row
    int CountTo = 0;
    QString Where;        // condition of an update run, the text after WHERE
    QList<TColParams> ColParams; // by the attribute's position in the entity
};

// One entry per attribute position with its initial setting; logical-only
// attributes get an entry without column.
void InitColParams(TDataGenSettings &settings, const TkrEntityInstance &entity);

// The "パラメータ" text of a column as the column list shows it, e.g.
// "10～99(5) NULL20%", "A + 1～9", "1,2,,3". db and the model decide the
// database part of a link column's text.
QString ParameterText(const TColParams &p, const TkrModelInstance &model);

// Numbers and dates as settings files and statements write them: the C
// locale, shortest form; dates as yyyy-MM-ddTHH:mm:ss.
QString DgNumberText(double v);

// After a setting was read or classified: a kind the column is not offered
// becomes "未指定"; a choice of a column with a code set takes the codes; a
// fixed value has no NULL share; no prefix text without its flag.
void NormaliseColParams(TDataGenSettings &settings, TkrDatabaseType db);

// The settings file of a table: <dataGenPath>/DATAGEN/<schema>.<table>.prm,
// or <table>.prm without schema. Characters a file name cannot carry and
// leading dots become "_", so the name never leaves its folder.
QString SettingsFilePath(const QString &dataGenPath, const QString &schema, const QString &table);
// The file an older version wrote for the table (no schema in its name).
QString LegacySettingsFilePath(const QString &dataGenPath, const QString &table);

QByteArray WriteSettingsXml(const TDataGenSettings &settings);
// Reads a settings document into `settings`, matching columns by name; links
// resolve against the model. On any fault answers false with a message and
// leaves `settings` as it was.
bool ReadSettingsXml(const QByteArray &xml, const TkrModelInstance &model, TDataGenSettings &settings,
                     QString *message);
// Writes through a safe save: a failed write leaves the old file whole.
bool SaveSettingsFile(const QString &path, const TDataGenSettings &settings, QString *message);
bool LoadSettingsFile(const QString &path, const TkrModelInstance &model, TDataGenSettings &settings,
                      QString *message);
