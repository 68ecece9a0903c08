#pragma once
// Report definitions (".rpd") and the workbook import's cell templates
// (".epd"): one XML format, root "ERD" with "REPORT" elements whose "HEADER",
// "BODY" and "BODY2" children place report items into cells. Files hold the
// items' keys.

#include <QList>
#include <QString>
#include <QStringList>

#include "common/xmlelement.h"
#include "report/repdata.h"

enum class TkrReportFileKind { Definition, Template };

// ".rpd" or ".epd"; only the lower-case extension counts.
QString ReportFileExt(TkrReportFileKind kind);
// The file of a definition's name in the report folder.
QString ReportFilePath(const QString &folder, const QString &name, TkrReportFileKind kind);
// The names (file names without extension) of the folder's files of that
// kind, sorted; "x.RPD" and the like are passed over.
QStringList ReportFileNames(const QString &folder, TkrReportFileKind kind);

struct TkrReportCell
{
    TkrRepData Item = rtModel;
    int Row = 0;
    int Col = 0;
    bool operator==(const TkrReportCell &) const = default;
};

struct TkrReportDefinition
{
    QString Xls; // the form workbook as typed; may be empty
    int BodyTop = 1;
    int BodyCount = 1;
    int OutputType = 0;    // 0 a file per object, 1 a sheet per object
    int ColOutputType = 0; // 0 all attributes, 1 logical, 2 physical
    TkrRepData Header = rtModel;
    TkrRepData Body = rtModel;
    QList<TkrReportCell> HeaderCells;
    QList<TkrReportCell> BodyCells;
    QList<TkrReportCell> Body2Cells;
    bool operator==(const TkrReportDefinition &) const = default;
};

struct TkrReportFile
{
    enum TFailure {
        fnNone,
        fnFormat,   // missing, unreadable or not well-formed
        fnVersion,  // the root is not "ERD"
        fnAttribute // a required attribute is missing or no integer
    };
    // Every "REPORT" read whole, in file order.
    QList<TkrReportDefinition> Reports;
    // What the failing "REPORT" held up to its failure (fnAttribute only).
    TkrReportDefinition Partial;
    // Keys the items do not know, each with where it stood ("REPORT HEADER",
    // "BODY NAME"...); they read as "MODEL", so the caller names them.
    QStringList UnknownKeys;
    TFailure Failure = fnNone;
    QString Error; // the message for the user, empty when read whole
    bool Ok() const { return Failure == fnNone; }
    // What the editor shows: the kinds and settings of the last "REPORT",
    // the cells of all of them, and of a failing one what was read of it.
    TkrReportDefinition Merged() const;
};

// Loads the file and checks its root: the root element, or a null element
// with the message ("指定されたファイルの形式を認識できません。" for a file that is
// missing or not well-formed XML, "このバージョンの ZEV ファイルには対応していません。"
// for another root) in *error and the kind of failure in *failure.
TkrXmlElement LoadReportRoot(const QString &path, QString *error = nullptr,
                             TkrReportFile::TFailure *failure = nullptr);
// The whole file; a failure stops the read where it happened.
TkrReportFile ReadReportFile(const QString &path);

// The file's text: root "ERD" of version 3, one "REPORT", its cells.
QByteArray ReportFileBytes(const TkrReportDefinition &def);
// Writes through a temporary file renamed over the target, so a failed save
// leaves no file or the old one; raises EkrError with the message.
void WriteReportFile(const QString &path, const TkrReportDefinition &def);

// Where the output finds a definition's form workbook. "XLS" may have been
// typed on another system ("C:\Reports\form.xlsx", "Report\form.xls"): "\"
// separates folders. A bare name or a relative path is taken from the report
// folder. The sibling with the extension the output writes (ext, ".xlsx") is
// preferred to the path itself; when neither exists, the file of the same
// name in the report folder. Path is empty when no form is found or when the
// only one found cannot be read (Warning then says so); an empty "XLS" gives
// neither path nor warning.
struct TkrReportForm
{
    QString Path;
    QString Warning;
};
TkrReportForm ResolveReportForm(const QString &xls, const QString &reportFolder,
                                const QString &ext = QStringLiteral(".xlsx"));
