#pragma once
// The report menus of the model window: the report definitions found in the
// report folder, and what the object tree hands the report window.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct TkrObjectNode;

// One caption per "REPORT" element of each readable definition file
// ("*.rpd", lower case) whose root is "ERD" of version 20 or less, in the
// order of their names; files that fail give nothing, silently.
// A list's report menu passes its report kind: then only REPORT elements
// whose "HEADER" is that key (and "BODY" body, when given) count.
QStringList ReportMenuCaptions(const QString &folder, const QString &header = {}, const QString &body = {});

// Which menu started a report.
enum GTSelectedMenu { LeftTree = 0, RigthModel = 1 };

// An object the report window preselects.
struct GTSelectedObjectInf
{
    GTSelectedMenu wSelMenu = LeftTree;
    int iImegeIndex = 0;
    QString sSchema;
    QString sPhysicalName;
    QString sName;
};
using GTSelectedObjectList = QList<GTSelectedObjectInf>;

// The record for the selected tree node; empty for folders, figures,
// attributes, indexes, groups and mappings.
GTSelectedObjectList TreeReportSelection(const TkrObjectNode *node, GTSelectedMenu menu);

// The report state the windows share: the entity order of the last output
// run of the report window ("論理名順" true), which the lists' report menus
// also write by.
struct TkrReportProgramState
{
    bool flgRepSort = false;
    // Once the report window ran, it opens with the order it ran with and,
    // for the same report of the same model, with the objects the user left
    // out still left out.
    bool DialogRan = false;
    QString LastReport;
    quintptr LastModel = 0; // only compared, never used as a pointer
    QSet<qint64> LastLeftOut;
};
TkrReportProgramState &ReportProgramState();
