#pragma once
// The main window's report commands (レポート定義) and the report menus'
// rebuild after the definitions change.

class TfrmMain;

void InstallReportCommands(TfrmMain *main);
