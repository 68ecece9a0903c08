#pragma once
// Assembly of the forward-engineering script from the DDL the model classes
// write, and the script files. No widgets: the setup dialog, the benchmark
// driver and the tests share it.

#include <QList>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrViewInstance;
class TkrRelationInstance;
class TkrSource;

// Why the model's target cannot take the object by the names it has (see
// UnholdableNameReason), naming the name, empty when it can: a table by its
// own name, a physical column's, an index's; a view by its name and its
// columns' aliases; a foreign key by its name. Such an object is refused
// whole: no statement of it is written.
QString UnholdableTableReason(const TkrEntityInstance *e);
QString UnholdableViewReason(const TkrViewInstance *v);
QString UnholdableRelationReason(const TkrRelationInstance *r);

// What goes into a script besides the model's own options (DBOption): the
// ticked rows of the setup list, in list order, and the choices the dialog
// hands over itself. The pointers are not owned; the objects belong to the model.
struct TkrForwardSelection
{
    QList<TkrEntityInstance *> Tables;
    QList<TkrViewInstance *> Views;
    QList<TkrSource *> Procedures;
    QList<TkrSource *> Functions;
    bool Triggers = false;   // "トリガー"
    bool CreateTBS = false;  // "表領域の CREATE 文を出力する", as ticked
    bool InsertExec = false; // "同時にInsert文を実行する"
    QString InsertFile;      // read when InsertExec is on

    // The rows the setup list offers, in model order: entities and views
    // shown in the physical model, then procedures and functions when asked
    // for; with a DB mapping ID other than 0 only the objects of that mapping.
    static TkrForwardSelection AllObjects(const TkrModelInstance &model, bool procedures, bool functions,
                                          qint64 dbMappingID = 0);
};

// The script split by kind (the five files); All() joins them as they run:
// tables, procedures, functions, views, then triggers. Without drops that is
// the whole script; with drops each file keeps its own at its head.
struct TkrForwardFiles
{
    // The target the statements were written for. A script must never run
    // on a connection of another type.
    TkrDatabaseType DBType = dtOracle;
    QStringList Tables; // buffer pools, tablespaces, tables, the INSERT file, foreign keys
    QStringList Views;
    QStringList Triggers;
    QStringList Procedures;
    QStringList Functions;
    // Views left out for want of a SELECT text, by physical name.
    QStringList LeftOut;
    // Objects refused for a name the target cannot hold, one line each.
    QStringList Refused;

    QStringList All() const;
};

// The whole script into S, which is cleared first. With the model's DropSQL
// on, every DROP comes before the first CREATE: views, tables (those that
// refer to another selected table first), procedures, functions, then
// tablespaces and buffer pools. A missing INSERT file
// shows "Insert用ファイルが存在しません。" and ends with the silent abort,
// leaving S empty. A view without a SELECT text gets no statement at all;
// leftOut receives its physical name. A table, view or foreign key the
// target cannot hold by its names gets no statement either (a note in the
// script says why); refused receives that line.
void MakeForwardSQL(const TkrModelInstance &model, const TkrForwardSelection &selection, QStringList &S,
                    QStringList *leftOut = nullptr, QStringList *refused = nullptr);
// What the user is told of the views left out.
QString ForwardLeftOutText(const QStringList &views);
// What the user is told of the objects refused for their names.
QString ForwardRefusedText(const QStringList &refused);
// The same split by kind; each kind's drops open its own list.
void MakeForwardSQLFiles(const TkrModelInstance &model, const TkrForwardSelection &selection,
                         TkrForwardFiles &files);

// The names the save dialog proposes.
QString ForwardFileName(); // "forward.sql"
// In the order the save command offers them: table, view, trig, proc, func.
QStringList ForwardPartFileNames();

// A script as file text: every entry followed by CR LF.
QString ForwardScriptText(const QStringList &S);
// Writes the script in the options' file encoding without a byte-order mark,
// through a temporary file renamed over path. False with the reason in error.
bool SaveForwardScript(const QString &path, const QStringList &S, QString *error = nullptr);

// After a logon switched the model's target type from oldType to the type it
// now has: SQL Server views keep their CREATE head inside the DDL text, so a
// switch to SQL Server adds it (unless the text already starts with a CREATE
// VIEW head of its own) and a switch away from SQL Server cuts the
// text at its first SELECT (the whole text stays when there is none). Azure
// SQL Database is not SQL Server here. On any switch the literals and quoted
// names of the views' texts, the defaults and the checks are re-written as
// the new type reads them; a text that cannot be carried is left as it was and named
// in the answer.
QStringList RewriteViewDDLForType(TkrModelInstance &model, TkrDatabaseType oldType);
// One view's text for the same switch; the model's type must be the new one.
QString ViewDDLForType(const TkrViewInstance &view, TkrDatabaseType oldType, TkrDatabaseType newType);
