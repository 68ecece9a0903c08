#pragma once
// The main window's comparison commands (データベース同期).

class TfrmMain;

void InstallCompareCommands(TfrmMain *main);
