#pragma once
// The main window's commands that read a live database or DDL scripts into a model.

class TfrmMain;

void InstallReverseCommands(TfrmMain *main);
