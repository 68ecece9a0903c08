#pragma once
// The main window's commands on the active model's sub-models, stored
// programs and properties, and the options dialog's way to the properties.

class TfrmMain;

void InstallModelCommands(TfrmMain *main);
