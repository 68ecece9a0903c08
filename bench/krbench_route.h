#pragma once
// Relationship lines on a generated page, and the job
// krbench route FILE.zev: every link of a model routed anew.

#include <QString>

class TkrModelView;

// A relationship line for every relationship whose two entity boxes are on
// the page; returns how many were added. The lines are routed as they come.
int AddRelationLines(TkrModelView *page);

int RunRouteJob(const QString &file);
