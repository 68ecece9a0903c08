#pragma once
// The help menu: the help pages beside the program, the product's web pages
// and the version information.

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QUrl;

// A web page of "ホームページを開く" and the command that opens it.
struct TkrHomePage
{
    const char *Action;
    QString Url;
};
// The pages in menu order; an empty address leaves its command out.
QList<TkrHomePage> &HomePages();
// Opens a web page in the browser; false when it could not. Tests put a
// recorder here.
extern std::function<bool(const QUrl &)> OpenWebPage;

// Empties menu, then adds the command of each page that has an address.
void SetHomePage(QMenu *menu, const std::function<QAction *(const QString &)> &command);
// Opens the command's page.
void OpenHomePage(const QString &action);

// The contents page of the help; the help caller tells when it is missing.
void ShowHelpContents();
// The page of what is new in this version.
void ShowNewFeatures();
// The program's title and version.
void ShowVersionInfo();
