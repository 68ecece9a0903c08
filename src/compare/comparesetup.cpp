/*
 * Gathers what a comparison needs to know of the connected database and turns it into options for
 * the script and the model update. LiveCompareSetup takes the model's settings and asks the
 * server; the other two functions copy from its result without asking again, so it must run first
 * and they reflect the server as it was then.
 */
#include "compare/comparesetup.h"

#include "common/kroption.h"
#include "compare/databaseside.h"
#include "compare/pgforms.h"
#include "db/dbmodule.h"
#include "model/modelinstance.h"

TkrCompareSetup LiveCompareSetup(TkrDbModule &module, TkrModelInstance &model, qint64 mappingID)
{
    const TkrDatabaseType type = model.DBOption.DBType;
    TkrCompareSetup setup;
    setup.Model = &model;
    setup.DBMappingID = mappingID;
    setup.IsAzure = DbProgramState().gIsAzure;
    setup.RepStrChk = gOption.RepStrChk;
    setup.ConnectionDatabase = model.DBOption.Database;
    setup.LogonUser = module.LogonInfo().user;
    if (type == dtPostgreSQL) {
        setup.PgDefaultSchema = PgCurrentSchema(module);
        setup.PgForms = std::make_shared<TkrPgForms>(&module);
    } else if (type == dtMySQL) {
        setup.DefaultEngine = MyDefaultEngine(module);
        setup.TableNamesFold = MyTableNamesFold(module);
        setup.MyCollations = MyCollations(module);
        setup.IndexOrderKept = MyKeepsIndexOrder(module);
        // The database logged on to, whatever the model names.
        if (const QString db = MyCurrentDatabase(module); !db.isEmpty())
            setup.ConnectionDatabase = db;
        // This and the next call take the database settled just above, so they must stay after the
        // replacement of ConnectionDatabase.
        setup.ServerViewText = MyServerViewTexts(module, setup.ConnectionDatabase);
        setup.GeneratedColumnSame = MyGeneratedColumnsSame(module, setup.ConnectionDatabase);
    }
    return setup;
}

TkrSyncOptions LiveSyncOptions(const TkrCompareSetup &setup, TkrDbModule *module)
{
    const TkrDatabaseType type = setup.Model->DBOption.DBType;
    TkrSyncOptions options;
    // The model's type alone doesn't tell Azure apart; the flag in the set-up turns dtSQLServer
    // into dtSQLAzure and leaves other types as they are.
    options.DBType = type == dtSQLServer && setup.IsAzure ? dtSQLAzure : type;
    options.Module = module;
    options.RepStrChk = setup.RepStrChk;
    options.SchemaStandIn = setup.SchemaStandIn;
    options.StandInFor = setup.ConnectionDatabase;
    return options;
}

TkrModelUpdateOptions LiveModelUpdateOptions(const TkrCompareSetup &setup, const TkrModelInstance &model,
                                             TkrDbModule *module)
{
    const TkrDatabaseType type = model.DBOption.DBType;
    TkrModelUpdateOptions options;
    options.DBType = type == dtSQLServer && setup.IsAzure ? dtSQLAzure : type;
    options.Module = module;
    // The name the model holds, whereas StandInFor takes the database logged on to; with MySQL the
    // two can differ.
    options.Database = model.DBOption.Database;
    options.SchemaStandIn = setup.SchemaStandIn;
    options.StandInFor = setup.ConnectionDatabase;
    options.TableNamesFold = setup.TableNamesFold;
    options.IndexOrderKept = setup.IndexOrderKept;
    return options;
}
