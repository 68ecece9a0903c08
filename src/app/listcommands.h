#pragma once
// The main window's object-list commands (エンティティリスト, 属性リスト, ...).

class TfrmMain;

void InstallListCommands(TfrmMain *main);
