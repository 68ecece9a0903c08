#include "app/helpmenu.h"

#include "controls/krhhelp.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QMenu>

#ifndef KR_VERSION
#define KR_VERSION "0"
#endif

namespace {
// The help topic of the new features.
constexpr quintptr kNewFeaturesTopic = 50;
} // namespace

QList<TkrHomePage> &HomePages()
{
    // Pages of this program's own: no address outside it is offered.
    static QList<TkrHomePage> pages = {
        {"actHelpHomePageTop", QStringLiteral("home.html")},
        {"actHelpHomePageTec", QStringLiteral("tips.html")},
        {"actHelpHomePageFaq", QStringLiteral("faq.html")},
    };
    return pages;
}

void SetHomePage(QMenu *menu, const std::function<QAction *(const QString &)> &command)
{
    menu->clear();
    for (const TkrHomePage &p : HomePages())
        if (!p.Page.isEmpty())
            if (QAction *a = command(QString::fromLatin1(p.Action)))
                menu->addAction(a);
}

void OpenHomePage(const QString &action)
{
    for (const TkrHomePage &p : HomePages())
        if (action == QLatin1String(p.Action) && !p.Page.isEmpty())
            ShowHelpPage(p.Page);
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
