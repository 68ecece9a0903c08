#pragma once
// Probes of the product-news file on the web server: only response headers are read.

#include <QString>
#include <cstdint>

struct TUrlInfo
{
    double LastModified = 0;        // local time, days since 1899-12-30; 0 when unknown
    std::int32_t ContentLength = 0; // 0 when unknown
};

// False only when the system reports that it has no network connection at all.
bool IsInternetConnected();

// Asks the server for the headers of url (a HEAD request), waiting at most timeoutMs.
// Never fails loudly: anything that goes wrong gives both fields 0.
TUrlInfo GetUrlInfo(const QString &url, int timeoutMs = 5000);
