#include "common/ddbmanager.h"

#include <array>
#include <exception>

namespace {

std::array<TkrCatalogueModule *, kCatalogueSlotCount> gCatalogueModules{}; // not owned

} // namespace

void RegisterCatalogueModule(TkrCatalogueSlot slot, TkrCatalogueModule *module)
{
    gCatalogueModules[static_cast<std::size_t>(slot)] = module;
}

TkrCatalogueModule *CatalogueModule(TkrCatalogueSlot slot)
{
    return gCatalogueModules[static_cast<std::size_t>(slot)];
}

bool IsAnyConnected()
{
    for (const TkrCatalogueModule *module : gCatalogueModules) {
        if (module && module->Connected())
            return true;
    }
    return false;
}

void DisconnectAll()
{
    // Each module in its own guard: one failing close must not leave the later ones open.
    for (TkrCatalogueModule *module : gCatalogueModules) {
        if (!module)
            continue;
        try {
            module->Disconnect();
        } catch (...) {
            // Ignored as before; the next module is still closed.
        }
    }
}
