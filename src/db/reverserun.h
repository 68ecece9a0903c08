#pragma once
// The reading steps of a reverse run over catalogue objects the user chose:
// tables, views, relations, stored programs, domains, buffer pools and
// tablespaces, one object at a time, each logged; an object that fails is
// logged and the run goes on. Windows show the log and the bar; this part
// knows nothing of them.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TkrDbModule;
class TkrModelInstance;
class TkrEntityInstance;
class TkrViewInstance;

// One chosen catalogue object.
struct TReverseItem
{
    int ObjectType = 0; // 66 table, 68 view, 102/103 routine, 104 trigger, 91 tablespace, 101 buffer pool
    QString Schema;
    QString ObjectName;
    qint64 OID = 0; // PostgreSQL routines only
};
using TReverseItems = QList<TReverseItem>;

inline constexpr int kObjTypeView = 68;
inline constexpr int kObjTypeTrigger = 104;
inline constexpr int kObjTypeTableSpace = 91;
inline constexpr int kObjTypeBufferPool = 101;

// The text logged when the user stopped the run.
QString ReverseAbortText();
// The text logged after whatever ended a run early.
QString ReverseStoppedText();
// The closing line of a finished run; it names what was not read as it stands.
QString ReverseDoneText(int passedOver);
// The log line of an object whose texts lost characters a model file cannot
// hold; lost names them as code points ("U+0000").
QString LostCharactersText(const QString &object, const QString &lost);

// What a caller of a reverse run in a window hears of it: the log lines as
// they come, and after the run what was passed over and whether the user
// stopped it.
struct TkrReverseTap
{
    std::function<void(const QString &)> Log;
    int PassedOver = 0;
    QStringList PassedOverLines; // the log line of each one passed over
    bool Stopped = false;
};

class TkrReverseRun
{
public:
    using LogFn = std::function<void(const QString &)>;
    using ProgressFn = std::function<void(int)>;
    using StopFn = std::function<bool()>;

    TkrReverseRun(TkrDbModule &module, TkrModelInstance &model, TReverseItems items);

    void SetLog(LogFn fn) { m_log = std::move(fn); }
    void SetProgress(ProgressFn fn) { m_progress = std::move(fn); }
    // Asked before each object; true ends the run with EAbort.
    void SetStopRequest(StopFn fn) { m_stop = std::move(fn); }

    // Reads the items into the model. A stop, a lost connection, or a failure
    // of the relation reading or the domain inference is logged with the
    // closing line and raised again; the model keeps what was read.
    void Exec(bool reverseRelation);

    // The entities and views this run created, in reading order (objects a
    // later item replaced are not among them).
    const QList<TkrEntityInstance *> &NewEntities() const { return m_newEntities; }
    const QList<TkrViewInstance *> &NewViews() const { return m_newViews; }
    // The ID and database of the run's DB mapping.
    qint64 DBMappingID() const { return m_mapID; }
    const QString &DBName() const { return m_dbName; }
    // Objects read (skipped ones not counted).
    int ReadCount() const { return m_count; }
    // Objects that failed and logged notes on what the model cannot hold.
    int PassedOver() const { return m_passedOver; }
    // Their log lines, one per object or note counted.
    const QStringList &PassedOverLines() const { return m_passedOverLines; }

private:
    void Log(const QString &text) const;
    void Progress(int percent) const;
    void CheckStop() const;
    void Step();
    // Settles the DB mapping of the connected database.
    void SettleDBMapping();
    // Reads one object; its failure is logged unless the connection is gone.
    template <class Read> void ReadOne(const QString &line, Read read);
    void LogNotes();
    // Logs a line of what was not read as it stands, and counts it.
    void PassOver(const QString &line);
    // Names what the texts of object lost since the last call (see TkrXmlTextLoss).
    void LogLoss(const QString &object, class TkrXmlTextLoss &loss);
    void ReadTables();
    void ReadViews();
    void ParseViews();
    void ReadSources();
    void ReadBufferPools();
    void ReadTableSpaces();
    // The existing-object rule of tables and views: false to skip the item.
    template <class T> bool MakeRoom(T *found);
    QString Key(const QString &schema, const QString &name, qint64 mapID) const;

    TkrDbModule &m_module;
    TkrModelInstance &m_model;
    TReverseItems m_items;
    LogFn m_log;
    ProgressFn m_progress;
    StopFn m_stop;
    qint64 m_mapID = 0;
    QString m_dbName;     // given to the modules (multi-database models only)
    QString m_mapDatabase; // the run's mapping's database
    int m_count = 0;
    int m_passedOver = 0;
    QStringList m_passedOverLines;
    QList<TkrEntityInstance *> m_newEntities;
    QList<TkrViewInstance *> m_newViews;
    QSet<const void *> m_created;
};
