#pragma once
// The main window's side of the database connections: the status bar the
// catalogue modules write their connection into, and the logon and logoff
// commands.

#include <QString>

class TfrmMain;
class TkrStatusBar;
struct TkrDBOption;

// Gives the window its status bar with the connection panel (0) and the
// progress panel (1), and points every catalogue module's status at panel 0.
void InstallConnectionStatus(TfrmMain *main);
// Installs actDBLogon and actDBLogoff.
void InstallLogonCommands(TfrmMain *main);
// Panel 0 shows that no database is connected.
void LogoffDatabase(TfrmMain *main);
TkrStatusBar *MainStatusBar(TfrmMain *main);
// The text of TfrmMain::SetLoopMessage.
QString LoopMessageText(int NowCount, int MaxCount);
// The connected server's version into the model's options.
void ReadServerVersion(TkrDBOption &o);
// Logs on with the model's connection and writes what the logon gave back,
// the server's version included; false when the logon was not completed.
bool LogonModel(TkrDBOption &o, bool &typeChanged);
