#pragma once
// What the HiRDB and Symfoware modules share: a logon to an ODBC data source
// that keeps the user and data-source names while connected, and the copy
// back of the rows after a table rebuild.

#include <QString>
#include <QStringList>

#include "db/dbmodule.h"

class TkrOdbcLogonModule : public TkrDbModule
{
public:
    using TkrDbModule::TkrDbModule;

    // Connects over QODBC to the data source params.database; user and
    // password go into the connection string quoted.
    void ConnectODBC(const TkrDbConnectParams &params);
    // Clears UserName and DataBaseName when a connection closes.
    void Disconnect() override;

    // The statement that copies the rows back from the backup table.
    void CreateInsertScript(TkrModelInstance *AModel, TkrEntityInstance *ModelEntity,
                            TkrEntityInstance *DBEntity, QStringList &ASQL, const QString &AOwner,
                            const QString &AName, const QString &BKName);

    QString UserName;
    QString DataBaseName; // the data source, also the database the questions name
};
