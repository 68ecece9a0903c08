#pragma once
// The size estimate as the main window's tools menu opens it.

class TfrmMain;

void InstallDBSizeCommands(TfrmMain *main);
