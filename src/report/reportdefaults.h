#pragma once
// The report definitions, form workbooks and import templates the program
// ships, compiled in, and their copy into the report folder so that a new
// user has working documents from the first start.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file names of the shipped files, sorted.
QStringList DefaultReportFiles();
// A shipped file's bytes; empty for a name that is none.
QByteArray DefaultReportFile(const QString &name);

struct TkrReportInstall
{
    QStringList Copied; // file names written into the folder
    QStringList Failed; // one line per file not copied: its path and why
};

// Copies the shipped definitions with their forms when the folder holds no
// definition (".rpd"), and the shipped templates when it holds no template
// (".epd"); a file of that name already there is never overwritten. The
// folder is created when missing.
TkrReportInstall InstallDefaultReports(const QString &folder);
// The message naming the files not copied; empty when every copy succeeded.
QString ReportInstallFailureText(const TkrReportInstall &result);
