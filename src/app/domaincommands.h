#pragma once
// The main window's domain-list and DB-mapping-list commands.

class TfrmMain;

void InstallDomainCommands(TfrmMain *main);
