/*
 * Stores one replaceable logon callback and passes calls on to it.
 */
#include "forward/forwardconnect.h"


namespace {

TkrForwardLogonHook &Hook()
{
    static TkrForwardLogonHook hook;
    return hook;
}

} // namespace

void SetForwardLogonHook(TkrForwardLogonHook hook)
{
    Hook() = std::move(hook);
}

bool ForwardLogon(TkrForwardLogon &logon)
{
    // Calling an empty std::function would throw, hence the test first.
    return Hook() ? Hook()(logon) : false;
}
