#pragma once
// The comparison of the model with the database a module is connected to,
// set up once for every caller (the comparison window, the benchmark, the
// tests): what the server says of its own forms and settings, and the
// options of the script and of the model update that follow from it.

#include "compare/comparetable.h"
#include "compare/modelupdate.h"
#include "compare/syncscript.h"

class TkrDbModule;
class TkrModelInstance;

// The set-up of the comparison of the model with the database the module is
// connected to: the logon user and the database logged on to, and what the
// server says: PostgreSQL its current schema and its forms of the model's
// texts; MySQL its default engine, whether it folds table names, its
// collation defaults, whether it keeps an index column's order, its form of
// a view's text and of a generated column. mappingID: the DB mapping chosen
// (0 none). Raises what a catalogue read raises.
TkrCompareSetup LiveCompareSetup(TkrDbModule &module, TkrModelInstance &model, qint64 mappingID = 0);
// The synchronisation script's options that follow from the set-up, written
// over the module's connection (none: without what only the database
// knows); the caller adds what it asks the user (ConfirmNoClustered).
TkrSyncOptions LiveSyncOptions(const TkrCompareSetup &setup, TkrDbModule *module);
// The options of the update of the model (the one compared, or the one read
// from the same database) that follow from it; the caller adds the page and
// what it asks the user.
TkrModelUpdateOptions LiveModelUpdateOptions(const TkrCompareSetup &setup, const TkrModelInstance &model,
                                             TkrDbModule *module);
