#pragma once
// The output of definition documents: the objects a report definition
// describes written into copies of its form workbook, one workbook per object
// or one sheet per object in one workbook, and the object lists. No window:
// the report dialog and the lists' report menus call it with a plain request
// and show the result's message.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "report/reportfile.h"

class TkrModelObject;
class TkrModelInstance;

struct TkrReportExecRequest
{
    QString ReportName;   // the definition's name, without folder or extension
    QString ReportFolder; // where the definitions and forms are; empty: the option's
    QString SavePath;     // the output folder, created when missing
    const TkrModelInstance *Model = nullptr;
    // The file of the model being written: the documents' dates are its own.
    QString ModelFileName;
    // What to describe: for a model report the chosen objects of its body
    // kind, else the objects of the report kind, one document each, in order.
    QList<const TkrModelObject *> Objects;
    // -1 as the definition says; 0 a workbook per object, 1 one workbook with
    // a sheet per object.
    int OutputType = -1;
    bool SortLogical = true; // "論理名順"; false "物理名順"
    // After each object (each kind of an object list): done of total, and
    // the name of what was written.
    std::function<void(int done, int total, const QString &name)> Progress;
    // Asked before each object; true stops the run there.
    std::function<bool()> StopRequested;
};

struct TkrReportExecResult
{
    enum TOutcome { Completed, Stopped, Failed };
    TOutcome Outcome = Completed;
    int Total = 0;   // objects to write
    int Written = 0; // objects written into saved workbooks
    QStringList Files;      // the workbooks saved, in order
    QStringList PassedOver; // one line per object or setting not carried
    QString Message;        // what the user is told
    bool Plain() const { return Outcome == Completed && PassedOver.isEmpty(); }
};

class TkrReportOutput
{
public:
    // Reads the definition and writes its documents; a definition of the
    // object list goes on to ExecObjectList. Never throws for what the user
    // or the files did: the result says it. Sets the option ERDFolder to the
    // output folder when the run was not a failure.
    static TkrReportExecResult Exec(const TkrReportExecRequest &request);
    static TkrReportExecResult ExecObjectList(const TkrReportExecRequest &request,
                                              const TkrReportDefinition &definition);
};

// "レポート出力が完了しました。"
QString ReportCompletedText();
// "レポート出力を中断しました。"
QString ReportStoppedText();

// folder + fileName, the name's base cut so that the whole path has at most
// 218 UTF-16 units and the name at most 255 bytes in UTF-8; the extension
// stays, a cut never splits a pair.
QString ReportOutputPath(const QString &folder, const QString &fileName);
