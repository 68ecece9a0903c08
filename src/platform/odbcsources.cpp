/*
 * Asks the ODBC driver manager for its data sources and picks out those whose driver description
 * contains a given text. The library is opened at run time and its entry points are looked up by
 * name, so the program also starts without unixODBC and then simply finds no sources.
 */
#include "platform/odbcsources.h"

#include <QLibrary>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

// The data sources whose driver description holds the text (exact case),
// through unixODBC when the library is there.
void OdbcDataSources(const QString &driverText, QStringList &list)
{
    using AllocHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
    using SetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    using DataSources = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLCHAR *,
                                      SQLSMALLINT, SQLSMALLINT *);
    using FreeHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
    // The 2 is the major version of the shared library, as in libodbc.so.2.
    QLibrary lib(u"odbc"_s, 2);
    if (!lib.load())
        return;
    auto alloc = reinterpret_cast<AllocHandle>(lib.resolve("SQLAllocHandle"));
    auto setAttr = reinterpret_cast<SetEnvAttr>(lib.resolve("SQLSetEnvAttr"));
    auto sources = reinterpret_cast<DataSources>(lib.resolve("SQLDataSources"));
    auto freeHandle = reinterpret_cast<FreeHandle>(lib.resolve("SQLFreeHandle"));
    if (!alloc || !setAttr || !sources || !freeHandle)
        return;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    // The version has to be declared before SQLDataSources, which otherwise answers with a
    // sequence error.
    setAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR description[1025];
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Any answer but success ends the walk, an error included.
    for (;;) {
        // Emptied each round, so that a short or missing text leaves nothing of the previous
        // source behind.
        std::fill(std::begin(name), std::end(name), 0);
        std::fill(std::begin(description), std::end(description), 0);
        SQLSMALLINT nameLen = 0, descLen = 0;
        const SQLRETURN rc = sources(env, direction, name, sizeof name, &nameLen, description,
                                     sizeof description, &descLen);
        if (!SQL_SUCCEEDED(rc))
            break;
        direction = SQL_FETCH_NEXT;
        if (QString::fromLocal8Bit(reinterpret_cast<const char *>(description)).contains(driverText))
            list << QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
    }
    freeHandle(SQL_HANDLE_ENV, env);
}

