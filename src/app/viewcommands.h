#pragma once
// The main window's view commands (ビューリスト).

class TfrmMain;

void InstallViewCommands(TfrmMain *main);
