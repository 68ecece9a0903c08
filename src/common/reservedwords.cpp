#include "reservedwords.h"

#include <QSet>

QStringList gReserveWords[kDatabaseTypeCount];

namespace {

bool validType(TkrDatabaseType dbType)
{
    return static_cast<int>(dbType) >= 0 && static_cast<int>(dbType) < kDatabaseTypeCount;
}

// Name checks look words up thousands of times per model, so each list gets a
// case-folded hash set. The cache keeps a shallow copy of the list it was built
// from: while that copy shares the list's data, any change to the global list
// must detach it, so a differing data pointer means the set is stale.
struct FoldedWords {
    QStringList source;
    QSet<QString> folded;
    bool built = false;
};

FoldedWords gFoldedWords[kDatabaseTypeCount];

const QSet<QString> &foldedWordsOf(TkrDatabaseType dbType)
{
    FoldedWords &cache = gFoldedWords[dbType];
    const QStringList &list = gReserveWords[dbType];
    if (cache.built && cache.source.size() == list.size() && cache.source.constData() == list.constData())
        return cache.folded;
    cache.source = list;
    cache.folded.clear();
    cache.folded.reserve(list.size());
    for (const QString &entry : list)
        cache.folded.insert(entry.toCaseFolded());
    cache.built = true;
    return cache.folded;
}

} // namespace

void SetDefaultReserveWords(QStringList &list, TkrDatabaseType dbType)
{
    list.clear();
    if (!validType(dbType))
        return;
    const std::span<const char *const> words = BuiltinReserveWords(dbType);
    list.reserve(static_cast<qsizetype>(words.size()));
    for (const char *word : words)
        list.append(QString::fromLatin1(word));
}

bool IsReserveWord(const QString &word, TkrDatabaseType dbType)
{
    if (!validType(dbType))
        return false;
    return foldedWordsOf(dbType).contains(word.toCaseFolded());
}
