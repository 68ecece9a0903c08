#pragma once
// The test-data generator as the entity list and the entity editor open it.

class TfrmMain;

void InstallDataGenCommands(TfrmMain *main);
