/*
 * Maintains past search texts in a list that the caller owns. The functions keep no state of their
 * own, so loading before the first addition and saving afterwards is up to the caller.
 */
#include "appcore/findhistory.h"

#include <QDir>
#include <QFileInfo>

#include "common/kroption.h"
#include "common/krutils.h"
#include "platform/textcodec.h"

QString FindHistoryFileName()
{
    return gOption.TempFolder + QStringLiteral("FindList.txt");
}

void AddFindHistory(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < history.size() && at < 0; ++i)
        if (history[i].compare(text, Qt::CaseInsensitive) == 0)
            at = i;
    // A known text is swapped, not moved up: with a, b, c the text C gives c, b, a, and the stored
    // spelling stays.
    if (at < 0) {
        history.prepend(text);
        while (history.size() > kFindHistoryMax)
            history.removeLast();
    } else if (at > 0)
        history.swapItemsAt(0, at);
}

bool SaveFindHistory(const QString &fileName, const QStringList &history)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    return krWriteTextFile(fileName, LinesText(history), TkrTextEncoding::UTF8, true);
}

bool LoadFindHistory(const QString &fileName, QStringList &history)
{
    QString text;
    if (!krReadTextFile(fileName, TkrTextEncoding::UTF8, text))
        return false;
    QStringList lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final line break leaves one empty entry after the split; two lines would otherwise load as
    // three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    history = lines;
    return true;
}
