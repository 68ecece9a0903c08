/*
 * Decides whether a database error is dropped by testing the driver and phase first and then
 * looking for two fixed fragments in the server's text.
 */
#include "platform/dberrorfilter.h"

#include <utility>

using namespace Qt::StringLiterals;

bool IsKnownPgErrorText(const QString &text)
{
    static const std::pair<QString, QString> pairs[] = {
        {u"ERROR: 符号化方式"_s, u"で無効なバイトシーケンスです: 0x00"_s},
        {u"ERROR: invalid byte sequence for encoding "_s, u": 0x00"_s},
        {u"ERROR: カーソル"_s, u"は存在しません"_s},
        {u"ERROR: cursor "_s, u" does not exist"_s},
    };
    // Both fragments must come from one pair: an English beginning with a Japanese ending matches
    // nothing.
    for (const auto &[first, second] : pairs)
        if (text.contains(first) && text.contains(second))
            return true;
    return false;
}

bool DropDbError(const QString &driver, TkrDbErrorPhase phase, const QString &text)
{
    if (driver != u"QPSQL" || phase == TkrDbErrorPhase::Execute)
        return false;
    return IsKnownPgErrorText(text);
}
