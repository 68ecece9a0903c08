#pragma once
// Reads a whole schema into a model in the order of the reverse run:
// listing, tables (with keys, indexes and triggers), views, relations,
// stored programs, domains when the model infers them, then the buffer pools
// and tablespaces the tables use.

#include <QString>
#include <QStringList>

class TkrDbModule;
class TkrModelInstance;

struct TkrReadSchemaResult
{
    int tables = 0;
    int views = 0;
    int sources = 0;
    int storageObjects = 0; // buffer pools and tablespaces
    QStringList log;        // one line per object that could not be read, or that lost something on the way
};

// An object that fails is logged and the run goes on; a connection that is
// lost stops the run with EkrError. Objects are whole or absent.
TkrReadSchemaResult ReadSchema(TkrDbModule &module, TkrModelInstance &model, const QString &schema,
                               bool relations = true, qint64 dbMapID = 0, const QString &dbName = QString());

// After a failure: a connection that no longer answers ends the run with
// EkrError; otherwise nothing happens.
void CheckAlive(TkrDbModule &module, const class EkrError &e);

// The text of that EkrError.
QString ConnectionLostText(const QString &detail);
