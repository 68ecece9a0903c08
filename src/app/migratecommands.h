#pragma once
// The data migration as the main window's database menu opens it: the one
// migration guide, created on first use with the main window as owner, and
// the seams through which the guide opens the dialogs of app/.

#include <functional>

class TfrmMain;
class TfrmDataMigNavigation;

void InstallMigrateCommands(TfrmMain *main);
// The guide of the main window; null until the command was first used.
TfrmDataMigNavigation *MigrationGuide(TfrmMain *main);
// Runs a dialog of the main window with the guide's links off, on again
// afterwards, also when the dialog ends with an error.
void WithGuideLocked(TfrmMain *main, const std::function<void()> &dialog);
