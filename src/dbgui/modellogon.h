#pragma once
// A model's logon through the logon dialog, and the server's version read
// into the model's options.

struct TkrDBOption;

// The connected server's version into the model's options.
void ReadServerVersion(TkrDBOption &o);
// Logs on with the model's connection and writes what the logon gave back,
// the server's version included; false when the logon was not completed.
// With ask the dialog shows though that connection is open.
bool LogonModel(TkrDBOption &o, bool &typeChanged, bool ask = false);
