#include "platform/pqlib.h"

#include <dlfcn.h>

TkrPq krPqBind()
{
    TkrPq pq;
    // The driver's own copy when its connection is open; loaded here otherwise.
    void *lib = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return pq;
    bool all = true;
#define KR_PQ_BIND(name)                                                                                     \
    pq.name = reinterpret_cast<decltype(pq.name)>(::dlsym(lib, #name));                                      \
    all = all && pq.name != nullptr;
    KR_PQ_FUNCTIONS(KR_PQ_BIND)
#undef KR_PQ_BIND
    // Kept loaded for the process's life, as the driver keeps it.
    pq.Bound = all;
    return pq;
}
