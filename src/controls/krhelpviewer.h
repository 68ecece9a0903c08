#pragma once
// The program's own window for its help pages, so that help opens on a
// machine without a web browser as well.

#include <QUrl>

class QWidget;

// Shows the local page in the help window (made on first use, reused after);
// false when the page cannot be read.
bool ShowHelpViewer(const QUrl &url);
// The help window when one is open (tests).
QWidget *HelpViewerWindow();
