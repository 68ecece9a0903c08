#pragma once
// The product-news mark of the main menu: a start-up check of the news
// file's time against the time the user last opened the news, and the click
// that opens the news page and stores that time.

#include <QString>

#include <functional>

class TkrNewsInfo
{
public:
    struct Hooks
    {
        std::function<void(bool)> SetMark;             // the "new" mark of the menu item
        std::function<void(const QString &)> OpenPage; // the news page in the browser
        std::function<bool()> IsConnected;             // none: the system's answer
    };
    explicit TkrNewsInfo(Hooks hooks);

    // The addresses of the news file and page; settings a test may point
    // at its own server.
    static QString &FileUrl();
    static QString &PageUrl();
    // How long one probe may hold up the start.
    int TimeoutMs = 5000;

    void KrInfoCheck();
    void mnuKrInfoClick();
    bool ExistNewKrInfo() const { return FExistNewKrInfo; }

private:
    bool Connected() const;

    Hooks FHooks;
    bool FInitCheck = true;
    bool FChecking = false;
    bool FExistNewKrInfo = false;
    bool FInternetConnected = false;
    bool FExistUpFlg = false;
};
