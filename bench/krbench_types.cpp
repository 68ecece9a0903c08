/*
 * Looks up a database type by name in a fixed table, ignoring case.
 */
#include "krbench_types.h"

bool TypeFromName(const QString &name, TkrDatabaseType &type)
{
    static const struct
    {
        const char16_t *name;
        TkrDatabaseType type;
    } kTypes[] = {{u"oracle", dtOracle},         {u"sqlserver", dtSQLServer}, {u"azure", dtSQLAzure},
                  {u"postgresql", dtPostgreSQL}, {u"mysql", dtMySQL},         {u"db2", dtDB2},
                  {u"hirdb", dtHiRDB},           {u"symfoware", dtSymfoware}};
    for (const auto &t : kTypes) {
        if (name.compare(QStringView(t.name), Qt::CaseInsensitive) == 0) {
            type = t.type;
            return true;
        }
    }
    // An unknown name leaves type as the caller had it, so the return value must be checked before
    // type is used.
    return false;
}
