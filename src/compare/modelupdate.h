#pragma once
// The model update of a comparison: every row marked to change the model
// takes the database's side into the model.

#include <QString>
#include <QStringList>

#include <functional>

#include "common/krtypes.h"
#include "compare/difftree.h"

class TkrDbModule;
class TkrModelInstance;
class TkrModelView;

// The model's tables and views that rows marked to change the model would
// delete: objects only in the model.
struct TkrModelDeletions
{
    int Tables = 0;
    int Views = 0;
    bool Any() const { return Tables > 0 || Views > 0; }
};
TkrModelDeletions ModelDeletions(const TkrDiffTree &tree);

struct TkrModelUpdateOptions
{
    TkrDatabaseType DBType = dtPostgreSQL; // the connection's type
    TkrDbModule *Module = nullptr;         // reads the tables and views only in the database
    QString Database;                      // the connection's database name
    // MySQL: the model's database that stood for the connection's in the
    // comparison (StandInFor): what comes from the connection's enters the
    // model in it.
    QString SchemaStandIn, StandInFor;
    // MySQL: lower_case_table_names is set (as in the comparison's setup).
    bool TableNamesFold = false;
    // MySQL: the server keeps an index column's descending order (as in
    // the comparison's setup); where it does not, the model's order stays.
    bool IndexOrderKept = true;
    // The main sub-model: boxes for new tables and views, lines for new
    // relationships. None leaves the pages as they are.
    TkrModelView *Page = nullptr;
    // Asked once, with the counts, before tables or views only in the model
    // are deleted; without an answer of true none is deleted.
    std::function<bool(const TkrModelDeletions &)> ConfirmDeletions;
};

struct TkrModelUpdateResult
{
    // Rows that could not be taken over, one line each.
    QStringList PassedOver;
    int TablesAdded = 0, ViewsAdded = 0, TablesDeleted = 0, ViewsDeleted = 0;
};

// Applies the rows marked 1. Objects freed on the way (a table takes its
// columns, indexes and relationships along) are passed over. A catalogue
// error ends the update and passes on; what was applied before stays.
TkrModelUpdateResult UpdateModel(const TkrDiffTree &tree, TkrModelInstance &model,
                                 const TkrModelUpdateOptions &options);
