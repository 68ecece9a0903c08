/*
 * Keeps numbered copies of a model file in a history folder. Saving drops surplus generations,
 * renames the others one up and lets the writer fill the freed number 1. Listing recognises the
 * files by their exact name, and deleting works from that list to renumber what remains.
 * HistoryFileName and the pattern in ListModelHistory describe the same name, so a change to one
 * needs the other.
 */
#include "common/history.h"

#include "common/kroption.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

QString folderWithDelimiter(const QString &folder)
{
    // An empty folder stays empty; adding the slash would turn a relative name into one at the
    // root.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, yet the link still occupies
    // the name, hence the second test.
    return info.exists() || info.isSymLink();
}

} // namespace

QString HistoryFolderTag(const QString &modelFileName)
{
    // Made absolute and cleaned first, so spellings such as a/../b and b give the same tag; a
    // relative name depends on the current directory.
    const QString folder = QDir::cleanPath(QFileInfo(modelFileName).absolutePath());
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(8));
}

QString HistoryFileName(const QString &historyFolder, const QString &modelFileName, int generation)
{
    // The last three digits: generation 1000 reads "000".
    const QString digits = QStringLiteral("%1").arg(generation % 1000, 3, 10, QChar(u'0'));
    return folderWithDelimiter(historyFolder) + QStringLiteral("hist") + digits + u'_'
           + HistoryFolderTag(modelFileName) + u'_' + QFileInfo(modelFileName).fileName();
}

bool SaveModelHistory(const QString &modelFileName, int historyCount, const QString &historyFolder,
                      const TkrHistoryWriter &writer, QString *error)
{
    if (historyCount <= 0 || modelFileName.isEmpty())
        return true;
    // Registry values are not range-checked; a count above the three digits
    // of the name would let generation numbers wrap onto the newest ones.
    const int n = qMin(historyCount, kMaxHistoryCount);
    auto name = [&](int generation) { return HistoryFileName(historyFolder, modelFileName, generation); };

    // Surplus generations of a formerly higher count; never past 1000 ("000").
    for (int m = n + 1; m <= kMaxHistoryCount + 1; ++m) {
        const QString path = name(m);
        if (!fileExists(path))
            break;
        QFile::remove(path);
    }

    // Runs from the oldest down so that each new name is free, as QFile::rename does not
    // overwrite. With n = 3 the moves are 3 to 4, 2 to 3, 1 to 2; the pass for 2 first removes the
    // 4 just made, which is how the oldest copy goes.
    for (int g = n; g >= 1; --g) {
        const QString beyond = name(n + 1);
        if (fileExists(beyond))
            QFile::remove(beyond);
        // With a single generation there is no second pass to remove the moved file, so the old
        // copy is deleted here and the rename is skipped.
        if (n == 1)
            QFile::remove(name(1));
        const QString from = name(g);
        if (!fileExists(from))
            continue;
        QFile file(from);
        if (!file.rename(name(g + 1))) {
            if (error) {
                *error = QStringLiteral("%1 を %2 に変更できません。%3")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(name(g + 1)),
                                  file.errorString());
            }
            // Returning before the writer runs keeps the copy still standing as generation 1 from
            // being overwritten; higher generations already moved stay moved.
            return false;
        }
    }

    const QString newest = name(1);
    // An empty writer counts as a failed write, since calling an empty std::function would throw.
    if (!writer || !writer(newest)) {
        if (error)
            *error = QStringLiteral("%1 に書き込めません。").arg(QDir::toNativeSeparators(newest));
        return false;
    }
    return true;
}

bool SaveModelHistory(const QString &modelFileName, const TkrHistoryWriter &writer, QString *error)
{
    // A switched-off history is no failure, so callers can treat false as a real error.
    if (!gOption.HistoryRec)
        return true;
    return SaveModelHistory(modelFileName, gOption.HistoryCnt, gOption.HistoryFolder, writer, error);
}

QList<TkrHistoryEntry> ListModelHistory(const QString &historyFolder, const QString &modelFileName)
{
    QList<TkrHistoryEntry> out;
    const QDir dir(historyFolder);
    if (historyFolder.isEmpty() || modelFileName.isEmpty() || !dir.exists())
        return out;
    // The name part is escaped because a file name may hold characters such as dots or brackets
    // that mean something in a pattern.
    const QRegularExpression pattern(QStringLiteral("^hist(\\d{3})_")
                                     + QRegularExpression::escape(HistoryFolderTag(modelFileName) + u'_'
                                                                  + QFileInfo(modelFileName).fileName())
                                     + u'$');
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &f : files) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (!m.hasMatch())
            continue;
        out.append({m.captured(1).toInt(), f.absoluteFilePath(), f.lastModified(), f.size()});
    }
    // DeleteModelHistory relies on this ascending order when it moves files down.
    std::sort(out.begin(), out.end(),
              [](const TkrHistoryEntry &a, const TkrHistoryEntry &b) { return a.Generation < b.Generation; });
    return out;
}

QString HistorySizeText(qint64 bytes)
{
    // Integer division, then one more: 0 and 1023 bytes both show 1KB, 1024 bytes show 2KB.
    return QString::number(bytes / 1024 + 1) + QStringLiteral("KB");
}

void DeleteModelHistory(const QString &historyFolder, const QString &modelFileName, const QList<int> &generations,
                        QStringList *failed)
{
    // As a set, repeated numbers count once, and numbers without a file have no effect.
    const QSet<int> chosen(generations.cbegin(), generations.cend());
    const QList<TkrHistoryEntry> entries = ListModelHistory(historyFolder, modelFileName);
    int removed = 0;
    for (const TkrHistoryEntry &e : entries) {
        if (chosen.contains(e.Generation)) {
            if (QFile::remove(e.Path))
                ++removed;
            else if (failed)
                failed->append(e.Path);
            continue;
        }
        // Ascending order: the new number below is always free by now.
        if (removed == 0)
            continue;
        // Each file moves down by the number of deletions before it: with 1 to 5 stored and 2 and
        // 4 deleted, 1 stays, 3 becomes 2 and 5 becomes 3.
        const QString to = HistoryFileName(historyFolder, modelFileName, e.Generation - removed);
        if (!QFile::rename(e.Path, to) && failed)
            failed->append(e.Path);
    }
}
