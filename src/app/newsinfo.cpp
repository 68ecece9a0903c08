/*
 * Compares the time of a news file on the web with the time stored in the registry and turns the
 * menu's mark for new items on or off. KrInfoCheck probes and sets the mark without storing
 * anything; mnuKrInfoClick probes again, stores a newer time, clears the mark and opens the page.
 * Both leave the results of their last probe in the connection and file flags, which decide
 * whether a later KrInfoCheck runs at all.
 */
#include "app/newsinfo.h"

#include <QDateTime>

#include "common/krreg.h"
#include "common/newscheck.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kValue = u"NewKrInfoTime"_s;

QDateTime NeverSeen()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

// The stored time as days; never seen when missing or unreadable.
double StoredTime()
{
    TkrRegistry reg;
    QDateTime stored = NeverSeen();
    if (reg.OpenKey(u"\\Software\\Zentavo\\KRER20"_s, true)) {
        stored = reg.GetDateTime(kValue, NeverSeen());
        reg.CloseKey();
    }
    return DateTimeToRegDays(stored);
}

// A stored time equal to the never-seen default makes any file count as new, even one with a
// LastModified of 0.
bool IsNewer(double fileTime, double stored)
{
    return stored == DateTimeToRegDays(NeverSeen()) || fileTime > stored;
}

} // namespace

TkrNewsInfo::TkrNewsInfo(Hooks hooks)
    : FHooks(std::move(hooks))
{
}

QString &TkrNewsInfo::FileUrl()
{
    static QString url = u"https://news.krerano.example/krinfo.txt"_s;
    return url;
}

QString &TkrNewsInfo::PageUrl()
{
    static QString url = u"https://news.krerano.example/"_s;
    return url;
}

bool TkrNewsInfo::Connected() const
{
    return FHooks.IsConnected ? FHooks.IsConnected() : IsInternetConnected();
}

void TkrNewsInfo::KrInfoCheck()
{
    // The first call gets through; later ones need the last probe to have found both a connection
    // and the file. After a failed first check nothing is asked again until a click finds both.
    if (FChecking || !(FInitCheck || FInternetConnected) || !(FInitCheck || FExistUpFlg))
        return;
    FChecking = true;
    FInitCheck = false;
    FExistNewKrInfo = false;
    try {
        FInternetConnected = Connected();
        if (!FInternetConnected) {
            MsgBox(u"インターネットに繋がりませんでした。\r\n"
                   "現在、インターネットに接続できない環境でご利用の場合は\r\n"
                   "オプション画面 - 詳細設定 にて\r\n"
                   "[Krerano起動時にインターネットに接続可能かをチェックする]の\r\n"
                   "チェックをOFFにしてください。"_s,
                   MB_ICONEXCLAMATION);
        } else {
            const double stored = StoredTime();
            const TUrlInfo info = GetUrlInfo(FileUrl(), TimeoutMs);
            // Time and length both zero are taken as no file; one of them is enough to count as
            // found.
            FExistUpFlg = !(info.LastModified == 0 && info.ContentLength == 0);
            if (FExistUpFlg) {
                FExistNewKrInfo = IsNewer(info.LastModified, stored);
                if (FHooks.SetMark)
                    FHooks.SetMark(FExistNewKrInfo);
            }
        }
    } catch (...) {
        // The check must never stop the start.
    }
    FChecking = false;
}

void TkrNewsInfo::mnuKrInfoClick()
{
    FInternetConnected = Connected();
    if (!FInternetConnected) {
        MsgBox(u"インターネットに接続できませんでした。"_s, MB_ICONEXCLAMATION);
        return;
    }
    const double stored = StoredTime();
    const TUrlInfo info = GetUrlInfo(FileUrl(), TimeoutMs);
    FExistUpFlg = !(info.LastModified == 0 && info.ContentLength == 0);
    if (FExistUpFlg && IsNewer(info.LastModified, stored)) {
        TkrRegistry reg;
        if (reg.OpenKey(u"\\Software\\Zentavo\\KRER20"_s, true)) {
            reg.WriteDateTime(kValue, RegDaysToDateTime(info.LastModified));
            reg.CloseKey();
        }
        FExistNewKrInfo = false;
        if (FHooks.SetMark)
            FHooks.SetMark(false);
    }
    // The page opens even when the probe found no file; a missing connection has already returned
    // above.
    if (FHooks.OpenPage)
        FHooks.OpenPage(PageUrl());
}
