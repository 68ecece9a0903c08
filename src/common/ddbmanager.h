#pragma once
// Closing and testing the connections of the catalogue modules.

#include <QString>

// What the connection manager needs of a catalogue module. The modules are
// program-wide objects; each registers itself into its slot when created.
class TkrCatalogueModule
{
public:
    virtual ~TkrCatalogueModule() = default;
    virtual QString name() const = 0;
    virtual bool Connected() const = 0;
    // May throw; the manager keeps going with the other modules.
    virtual void Disconnect() = 0;
};

// The slots in the fixed order in which both operations visit them.
enum class TkrCatalogueSlot {
    Oracle = 0,
    SQLServer,
    PostgreSQL,
    MySQL,
    DB2,
    HiRDB,
    Symfoware,
};
constexpr int kCatalogueSlotCount = 7;

// Puts a module into its slot (nullptr empties it). The table does not own the module;
// a module unregisters itself before it is destroyed.
void RegisterCatalogueModule(TkrCatalogueSlot slot, TkrCatalogueModule *module);
TkrCatalogueModule *CatalogueModule(TkrCatalogueSlot slot);

// True at the first registered module that reports a connection.
bool IsAnyConnected();
// Disconnects every registered module in order; a failure of one does not stop the others.
void DisconnectAll();
