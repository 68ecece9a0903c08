#pragma once
// Runs the Symfoware command-line tools (rdbprt, rdbinf) as child processes
// and reads what they print. A run waits at most SymfoToolSettings().timeoutMs;
// a tool that does not end by then is killed and the run fails.

#include <QList>
#include <QString>
#include <QStringList>

struct TkrSymfoToolSettings
{
    enum Encoding { ShiftJIS, EucJP };
    int timeoutMs = 60000;
    // What the tools print in: the ANSI code page, or EUC-JP on a Unix
    // machine whose locale asks for it.
    Encoding encoding = ShiftJIS;
};
TkrSymfoToolSettings &SymfoToolSettings();

// The marker of the tool's return code and the text of a failed run.
QString SymfoRunFailedText(const QString &line);
QString SymfoTimedOutText(const QString &command, int seconds);

// Runs CMD and appends its printed lines (standard output, then standard
// error; a last line without line break counts too). True when it started,
// ended in time, printed a line (ResCheck) and the first line with the return
// code reports 00 (or there is none). A failure shows a message box with the
// tool's return-code line.
bool ExecCommand(const QString &CMD, QStringList &ResultStrings, bool ResCheck);
// The same without any message; CMD is trimmed and its environment
// variables ($NAME, ${NAME}, %NAME%) are expanded first.
bool ExecCommandNM(const QString &CMD, QStringList &ResultStrings, bool ResCheck);

// Writes the one-line parameter file into the temp folder (ANSI code page,
// CR LF) and answers its path in double quotes for a command line.
QString CreateParamFile(const QString &FileName, const QString &Param);

// The printed lines as columns: the first HeaderLines lines whole, the
// others cut at Delimiter with empty pieces dropped; every row as wide as the
// widest (at least 1).
QList<QStringList> SplitReportColumns(const QStringList &Lines, const QString &Delimiter, int HeaderLines);

// True unless the local tool lists the database (upper-cased name in the
// second column of its database list); every failure means remote.
bool fncRemoteJudge(const QString &i_sDbName);
