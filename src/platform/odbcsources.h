#pragma once
// The ODBC data sources of the driver manager (unixODBC, loaded when it is
// installed; without it there are none).

#include <QString>
#include <QStringList>

// Appends the names of the user and system data sources whose driver
// description contains driverText (exact case).
void OdbcDataSources(const QString &driverText, QStringList &list);
