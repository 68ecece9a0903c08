#pragma once
// The main window's side of the database connections: the status bar the
// catalogue modules write their connection into, and the logon and logoff
// commands.

#include <QString>

class TfrmMain;
class TkrStatusBar;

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
