#pragma once
// The main window's command that reads a live database into a model.

class TfrmMain;

void InstallReverseCommands(TfrmMain *main);
