#pragma once
// What the counts of table names know besides the root's name services.

#include <QString>

class TkrModelObject;

// Whether a table or view other than AObject has exactly this logical name,
// its letter case counted, as the editors compare logical names.
bool ExactTableLNameTaken(const TkrModelObject *AModel, const TkrModelObject *AObject, const QString &ALName);
