#pragma once
// Pairs of model files made from a fixture: each side loaded, changed by a
// step and saved into a temporary folder, so a case names its one change
// in code next to the rows it expects.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "compare/zevcompare.h"
#include "diagram/model.h"

namespace zevtest {

using Change = std::function<void(TkrModel &)>;

inline QString Fixture(const QString &name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_qs + name;
}

// The fixture changed by change (none: as it is), saved under path.
inline void Make(const QString &fixture, const Change &change, const QString &path)
{
    TkrModel doc;
    doc.LoadFromFile(Fixture(fixture));
    if (change)
        change(doc);
    doc.SaveToFile(path);
}

// One row per node: its level as indent, text, code and the two file texts.
inline QStringList Dump(const TkrDiffTree &tree)
{
    QStringList out;
    std::function<void(const TkrDiffNode *, int)> walk = [&](const TkrDiffNode *n, int level) {
        out << QString(level * 2, u' ') + n->Text + u" [" + QString::number(n->State) + u"] " + n->SubItems[1] +
                   u" | " + n->SubItems[2];
        for (const auto &c : n->Children)
            walk(c.get(), level + 1);
    };
    for (const auto &c : tree.Root()->Children)
        walk(c.get(), 0);
    return out;
}

struct Pair
{
    QTemporaryDir dir;
    QString a = dir.filePath(u"a.zev"_qs);
    QString b = dir.filePath(u"b.zev"_qs);

    Pair(const QString &fixture, const Change &change1, const Change &change2)
    {
        Make(fixture, change1, a);
        Make(fixture, change2, b);
    }
};

// The tree of two files, built with every kind.
inline QStringList Compare(const QString &a, const QString &b, int mergeType = zmTwoFiles)
{
    TkrZevCompare z(mergeType);
    z.Load(a, b);
    z.BuildTree();
    return Dump(z.Tree());
}

} // namespace zevtest
