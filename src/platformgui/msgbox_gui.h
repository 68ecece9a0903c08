#pragma once
// The real message boxes of the program, over QMessageBox.

#include "platform/msgbox.h"

class QMessageBox;
class QWidget;

// Builds the box of a request without showing it. Each button carries its
// answer in the property "krAnswer"; the check boxes are named "Check0",
// "Check1", ... and sit in the blank lines the request's text reserves.
// The caller owns the box.
QMessageBox *krBuildMessageBox(const TkrMsgRequest &request, QWidget *parent = nullptr);

// The answer of a box after it closed; for the check dialog it also writes
// the check boxes' states into the request's items.
int krMessageBoxAnswer(QMessageBox *box, const TkrMsgRequest &request);

// Processes pending events, then shows the request modally and answers.
int krShowMessageBox(const TkrMsgRequest &request);

// Makes MsgBox and MsgDlgCheck show real boxes; called once at program start.
void krInstallGuiMsgBoxHandler();
