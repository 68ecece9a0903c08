#pragma once
// The object tree a window kept up step by step against a fresh build of the
// same document: every node's text, kind and object, in display order.

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/ferd.h"
#include "appcore/objecttree.h"

namespace krtest {

inline QStringList TreeLines(TkrObjectTree *t)
{
    QStringList out;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < t->rowCount(parent); ++r) {
            const QModelIndex i = t->index(r, 0, parent);
            const TkrObjectNode *n = t->NodeOf(i);
            out << QString(depth * 2, u' ') + i.data().toString() + QStringLiteral(" #") +
                       QString::number(int(n->Kind)) + QStringLiteral(" @") + QString::number(quintptr(n->Data), 16);
            walk(i, depth + 1);
        }
    };
    walk({}, 0);
    return out;
}

// Empty when the window's tree is the tree a fresh build makes; else where
// the two part.
inline QString TreeDiff(TfrmERD *w)
{
    TkrObjectTree *kept = w->Tree();
    if (kept->Updating())
        return QStringLiteral("the tree stayed in update mode");
    TkrObjectTree fresh;
    fresh.SetDocument(w->Model());
    fresh.Branches() = kept->Branches();
    fresh.SetFilterText(kept->FilterText());
    fresh.SetTreeAll();
    const QStringList a = TreeLines(kept), b = TreeLines(&fresh);
    fresh.SetDocument(nullptr);
    if (a == b)
        return {};
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // The lines around the first difference show which folder and node.
    auto around = [i](const QStringList &l) {
        QStringList out;
        for (qsizetype j = std::max<qsizetype>(0, i - 4); j < std::min<qsizetype>(l.size(), i + 4); ++j)
            out << (j == i ? QStringLiteral("  > ") : QStringLiteral("    ")) + l[j];
        return out.join(u'\n');
    };
    return QStringLiteral("tree of %1 differs from a fresh build at line %2:\n  kept:\n%3\n  fresh:\n%4")
        .arg(w->CaptionText(), QString::number(i), around(a), around(b));
}

} // namespace krtest
