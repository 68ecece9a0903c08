#pragma once
// What the report output window lists for a definition: the objects of its
// kind, captioned, with the rows preselected from the page's selection and
// the object tree's.

#include <QList>
#include <QSet>
#include <QString>

#include "appcore/reportmenu.h"
#include "model/objectref.h"
#include "report/repdata.h"

class TkrModelInstance;

struct TkrReportItemRow
{
    TkrObjectRef<TkrModelObject> Object;
    QString Caption;  // logical name, or a composed caption
    QString Physical; // physical name
    bool Selected = false;
};

// The kind whose objects a definition file lists (the last "REPORT" decides;
// a model report lists its body kind). Empty error: read; else the message
// ("指定されたファイルの形式を認識できません。" or the version refusal) and
// nothing to list.
struct TkrReportListKind
{
    bool Listed = false; // false: the file has no "REPORT"
    TkrRepData Kind = rtModel;
    QString Error;
};
TkrReportListKind ReportListKind(const QString &path);

// The rows of kind in the window's order (sorted by caption with the
// Japanese collation); figures are the objects selected on the active page,
// tree what the object tree handed over. Every row is selected when none
// would be.
QList<TkrReportItemRow> ReportItemRows(TkrRepData kind, const TkrModelInstance &model,
                                       const QSet<const TkrModelObject *> &figures, const GTSelectedObjectList &tree);
