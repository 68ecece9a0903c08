/*
 * Holds one shared context; references handed out earlier see later changes.
 */
#include "forward/ddlcontext.h"

namespace {
TkrDDLContext gContext;
}

const TkrDDLContext &DDLContext()
{
    return gContext;
}

void SetDDLContext(const TkrDDLContext &context)
{
    gContext = context;
}
