#pragma once
// The INSERT export as the main window's database menu opens it.

class TfrmMain;

void InstallInsertCommands(TfrmMain *main);
