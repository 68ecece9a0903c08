#pragma once
// The help menu: the help pages beside the program (the contents, one page
// per window, what is new, where to report a fault) and the version
// information.

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;

// A page of "ホームページを開く", one of the help pages beside the program,
// and the command that opens it.
struct TkrHomePage
{
    const char *Action;
    QString Page; // a file of the help folder
};
// The pages in menu order; an empty page leaves its command out.
QList<TkrHomePage> &HomePages();

// Empties menu, then adds the command of each page that has an address.
void SetHomePage(QMenu *menu, const std::function<QAction *(const QString &)> &command);
// Opens the command's page through the help caller, which tells when it is
// missing.
void OpenHomePage(const QString &action);

// The contents page of the help; the help caller tells when it is missing.
void ShowHelpContents();
// The page of what is new in this version.
void ShowNewFeatures();
// The program's title and version.
void ShowVersionInfo();
