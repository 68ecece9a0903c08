#pragma once
// Types shared by every layer of the program.

#include <cstdint>

// Target database system of a model. The numbers are stored in model files
// and registry values, so they never change.
enum TkrDatabaseType : std::uint8_t {
    dtOracle = 0,
    dtSQLServer = 1,
    dtPostgreSQL = 2,
    dtMySQL = 3,
    dtDB2 = 4,
    dtSQLAzure = 5,
    dtHiRDB = 6,
    dtSymfoware = 7,
};

constexpr int kDatabaseTypeCount = 8;
