#pragma once
// The main window's forward-engineering, validation and bulk rename commands.

class TfrmMain;

void InstallForwardCommands(TfrmMain *main);
