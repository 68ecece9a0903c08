#pragma once
// What the report definition editor checks and writes: the rows as typed in
// its three grids, the refusals with the field to focus, and the save with a
// rename that never deletes the file it has just written.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "report/reportfile.h"

// One grid row as typed: "行", "桁" and the item's caption.
struct TkrReportSetupRow
{
    QString Row;
    QString Col;
    QString Item;
};

struct TkrReportSetupInput
{
    QString Name; // as typed; saved trimmed
    QString Xls;
    int BodyTop = 0;
    int BodyCount = 0;
    int OutputType = 0;
    int ColOutputType = 0;
    QString Header; // the report kind's caption; empty when none is chosen
    QString Body;   // the body kind's caption; empty when none is chosen
    QList<TkrReportSetupRow> HeaderRows;
    QList<TkrReportSetupRow> BodyRows;
    QList<TkrReportSetupRow> Body2Rows;
};

enum class TkrReportSetupField { Name, Header, Body, BodyTop, BodyCount, Grid };

struct TkrReportSetupRefusal
{
    QString Message;
    TkrReportSetupField Field = TkrReportSetupField::Name;
    int Grid = 0;   // with Field Grid: 0 header, 1 body, 2 second body
    int Row = 0;    // the row's index in its list
    int Column = 0; // 0 "行", 1 "桁", 2 "表示項目"
};

// The first refusal of the editor's checks, in the order the editor shows
// them; nothing when the definition can be saved. A template's body count is
// not shown, so it is not checked either.
std::optional<TkrReportSetupRefusal> CheckReportSetup(const TkrReportSetupInput &input, TkrReportFileKind kind);
// The warning that does not stop a save: a view template without "ビュー列式".
QString ReportSetupWarning(const TkrReportSetupInput &input, TkrReportFileKind kind);

// The file's content of what was typed; rows without an item are left out.
TkrReportDefinition ReportSetupDefinition(const TkrReportSetupInput &input);
// What the editor shows of a definition read from a file.
TkrReportSetupInput ReportSetupInputOf(const TkrReportDefinition &def, const QString &name);

// Saves under the trimmed name into the folder; when the trimmed name differs
// from the trimmed old one, refuses a name whose file exists already and
// deletes the old file after the new one is written. A failed write raises
// EkrError and leaves the old file in place.
std::optional<TkrReportSetupRefusal> SaveReportSetup(const QString &folder, TkrReportFileKind kind,
                                                    const TkrReportSetupInput &input, const QString &oldName);

// Windows that list the report definitions hear of every save and delete.
int AddReportsChangedHook(std::function<void()> hook);
void RemoveReportsChangedHook(int id);
void TellReportsChanged();
