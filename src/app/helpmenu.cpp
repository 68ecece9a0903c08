#include "app/helpmenu.h"

#include "controls/krhhelp.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#ifndef KR_VERSION
#define KR_VERSION "0"
#endif

namespace {
// The help topic of the new features.
constexpr quintptr kNewFeaturesTopic = 50;
} // namespace

QList<TkrHomePage> &HomePages()
{
    static QList<TkrHomePage> pages = {
        {"actHelpHomePageTop", QStringLiteral("https://www.krerano.example/")},
        {"actHelpHomePageTec", QStringLiteral("https://www.krerano.example/tips/")},
        {"actHelpHomePageFaq", QStringLiteral("https://www.krerano.example/faq/")},
    };
    return pages;
}

std::function<bool(const QUrl &)> OpenWebPage = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

void SetHomePage(QMenu *menu, const std::function<QAction *(const QString &)> &command)
{
    menu->clear();
    for (const TkrHomePage &p : HomePages())
        if (!p.Url.isEmpty())
            if (QAction *a = command(QString::fromLatin1(p.Action)))
                menu->addAction(a);
}

void OpenHomePage(const QString &action)
{
    for (const TkrHomePage &p : HomePages())
        if (action == QLatin1String(p.Action) && !p.Url.isEmpty() && OpenWebPage &&
            !OpenWebPage(QUrl(p.Url)))
            MsgBox(QStringLiteral("%1 を開けません。").arg(p.Url), MB_OK | MB_ICONERROR);
}

void ShowHelpContents()
{
    if (THTMLHelp *help = THTMLHelp::ApplicationHelp()) {
        bool callHelp = true;
        help->OnApplicationHelp(HELP_FINDER, 0, callHelp);
    }
}

void ShowNewFeatures()
{
    // The topic is shown alone: the contents page opened after it would
    // cover it in the browser.
    ShowHelpContext(kNewFeaturesTopic);
}

void ShowVersionInfo()
{
    MsgBox(QStringLiteral("Krerano\nバージョン %1").arg(QStringLiteral(KR_VERSION)), MB_OK | MB_ICONINFORMATION);
}
