#pragma once
// The model-properties dialog's values without its window: what it shows,
// how OK writes them back, and what a change of the target type converts.

#include <QString>

#include "common/kroption.h"
#include "common/krtypes.h"

class TkrModelInstance;
class TkrModelView;

struct TkrModelProps
{
    QString Title, Author, Version, Definition;
    // The page's display settings.
    TkrShowLevel ShowLevel = slDefine;
    bool ShowGrid = false, AjustGrid = false;
    int GridSizeX = 16, GridSizeY = 16;
    bool ShowShadow = false, ShowPage = false, ShowCardinality = false, ShowVerb = false;
    bool ShowViewRelation = false, ShowHighlight = false;
    TkrERDType LERDType = etIDEF1X, PERDType = etIDEF1X;
    TColor LColor = 0, PColor = 0;
    // The model's database options; the comment kinds are the combos' indexes.
    TkrDatabaseType DBType = dtOracle;
    bool DBMulti = false;
    TkrModelDefaults Options;
    bool EntityNameTable = false, AttrNameTable = false;
};

TkrModelProps ReadModelProps(const TkrModelInstance &model, const TkrModelView &page);

// OK's write-back: texts, the page's settings through its setters, the type
// (several databases only for SQL Server), the comment kinds with the
// reverse-engineering name sources they imply, the boxes; marks the model
// modified. The type-change follow-ups are the caller's.
// The name and definition sources a comment kind implies; kinds without a
// rule (no comment, the code-set kinds) leave them.
void NameSources(int kind, bool nameTable, TkrNameType &name, TkrDefType &def);

void WriteModelProps(TkrModelInstance &model, TkrModelView &page, const TkrModelProps &props);

// Whether a type change has anything to convert: entities, domains, domain
// groups, views or stored programs.
bool HasConvertibleObjects(const TkrModelInstance &model);

// Converts the data types and/or the current-date defaults from oldType to
// the model's type through the model's maps; the completion text (the
// types left as they were named after it), empty when neither was asked.
QString ConvertModelForType(TkrModelInstance &model, TkrDatabaseType oldType, bool types, bool dates);

// The settled part of a type change: connection data cleared, what only the
// old type reads taken out of the model (LeaveOldDialect), the view
// texts rewritten when SQL Server is the new or the old type, and the
// literals and quoted names of views, defaults and checks re-written for the new
// type. Answers what it took out or named anew and the texts it could not
// carry (empty when none). Nothing when the type did not change.
QString FinishTypeChange(TkrModelInstance &model, TkrDatabaseType oldType);
