/*
 * Flattens the difference tree into display order, and builds the search, the test for a chosen
 * direction and the worksheet export on that one flat list. Sync codes can also be saved by each
 * row's place and put back on a tree that was built again, since a place is made of texts and not
 * of pointers. Restoring writes codes to childless rows first and then recombines the parents from
 * them.
 */
#include "compare/diffview.h"

#include <QDir>
#include <QFileInfo>

#include "platform/workbook.h"

using namespace Qt::StringLiterals;

namespace {

void Walk(TkrDiffNode *n, QList<TkrDiffNode *> &out)
{
    out.append(n);
    for (const auto &c : n->Children)
        Walk(c.get(), out);
}

int Level(const TkrDiffNode *n)
{
    // Counting starts at -1 because the invisible root is among the ancestors: a folder gets 0, a
    // row directly in it 1.
    int level = -1;
    for (const TkrDiffNode *p = n->Parent; p; p = p->Parent)
        ++level;
    return level;
}

QString OneLine(QString s)
{
    return s.replace(u"\r\n"_s, u" "_s);
}

// Each child's place below its parent's: its text, and which of the
// children of that text it is.
template <class Fn> void WalkPlaces(TkrDiffNode *n, const QString &key, Fn fn)
{
    // Counted per parent, so two children with the text "a" get the places "a#0" and "a#1" below
    // the same key. A place is found again as long as equal siblings keep their order.
    QHash<QString, int> seen;
    for (const auto &c : n->Children) {
        const int k = seen[c->Text]++;
        const QString place = key + QChar(0x1f) + c->Text + u'#' + QString::number(k);
        fn(c.get(), place);
        WalkPlaces(c.get(), place, fn);
    }
}

// Post-order: rows below first, so every combined code reads settled codes.
void Recombine(TkrDiffNode *n)
{
    for (const auto &c : n->Children)
        Recombine(c.get());
    // The root has no parent and is passed by. Childless rows keep their code, as there is nothing
    // to combine.
    if (n->HasChildren() && n->Parent)
        n->SubItems[1] = QString::number(TkrDiffTree::GetChildSyncCode(n));
}

} // namespace

QHash<QString, QString> DiffCodes(const TkrDiffTree &tree)
{
    QHash<QString, QString> out;
    WalkPlaces(const_cast<TkrDiffNode *>(tree.Root()), QString(),
               [&](TkrDiffNode *n, const QString &place) { out.insert(place, n->SubItems[1]); });
    return out;
}

void RestoreDiffCodes(TkrDiffTree &tree, const QHash<QString, QString> &codes)
{
    WalkPlaces(tree.Root(), QString(), [&](TkrDiffNode *n, const QString &place) {
        // A parent's saved code is not used, as rows below it may have come or gone. A childless
        // row with no saved place keeps the code it has.
        if (!n->HasChildren())
            if (const auto it = codes.constFind(place); it != codes.cend())
                n->SubItems[1] = *it;
    });
    Recombine(tree.Root());
}

QList<TkrDiffNode *> DiffTreeOrder(const TkrDiffTree &tree)
{
    QList<TkrDiffNode *> out;
    for (const auto &c : tree.Root()->Children)
        Walk(c.get(), out);
    return out;
}

int NextSyncCode(const QString &code)
{
    bool ok = false;
    const int c = code.toInt(&ok);
    // Text that is no number, such as the empty code of a new folder, has no next code. Otherwise
    // the cycle is 1, 2, 0, 1, and a mixed 3 goes to 1.
    if (!ok)
        return -1;
    switch (c) {
    case scModel:
        return scDatabase;
    case scDatabase:
        return scNone;
    default:
        return scModel;
    }
}

bool HasSyncChoice(const TkrDiffTree &tree)
{
    for (const TkrDiffNode *n : DiffTreeOrder(tree))
        if (n->Code() == scModel || n->Code() == scDatabase)
            return true;
    return false;
}

TkrDiffNode *FindDiffNode(const TkrDiffTree &tree, const QString &needle, TkrDiffSearch how,
                          const TkrDiffNode *from)
{
    if (needle.trimmed().isEmpty())
        return nullptr;
    const QList<TkrDiffNode *> order = DiffTreeOrder(tree);
    const QString key = needle.toUpper();
    auto matches = [&](const TkrDiffNode *n) { return n->Text.toUpper().contains(key); };
    qsizetype at = from ? order.indexOf(const_cast<TkrDiffNode *>(from)) : -1;
    // A from that is not in the tree also searches from the top, whatever direction was asked.
    if (how == TkrDiffSearch::FromTop || at < 0) {
        qsizetype start = 0;
        while (start < order.size() && !order.at(start)->HasChildren())
            ++start;
        // The first row with children is itself not tested; the search begins with the row after
        // it.
        for (qsizetype i = start + 1; i < order.size(); ++i)
            if (matches(order.at(i)))
                return order.at(i);
        return nullptr;
    }
    if (how == TkrDiffSearch::Forward) {
        for (qsizetype i = at + 1; i < order.size(); ++i)
            if (matches(order.at(i)))
                return order.at(i);
        return nullptr;
    }
    for (qsizetype i = at - 1; i >= 0; --i)
        if (matches(order.at(i)))
            return order.at(i);
    return nullptr;
}

QString SyncArrow(const QString &code)
{
    bool ok = false;
    // A failed conversion also gives 0, so ok is what tells an ignored row from one without a
    // code.
    const int c = code.toInt(&ok);
    if (ok && c == scNone)
        return u"-"_s;
    if (ok && c == scModel)
        return u"←"_s;
    if (ok && c == scDatabase)
        return u"→"_s;
    return u"←→"_s;
}

void WriteDiffList(const TkrDiffTree &tree, const QStringList &headers, const QString &path)
{
    std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Add();
    TkrWorksheet *sheet = book->ActiveSheet();
    const double widths[] = {20, 20, 5, 20};
    for (int c = 0; c < 4; ++c)
        sheet->SetColumnWidth(c + 1, widths[c]);
    for (int c = 0; c < headers.size(); ++c)
        sheet->SetValue(1, c + 1, OneLine(headers.at(c)));
    int row = 2;
    for (const TkrDiffNode *n : DiffTreeOrder(tree)) {
        const int level = Level(n);
        // A row at level 2 gets four spaces before its branch mark; folders stand unindented.
        const QString text = level > 0 ? QString(level * 2, u' ') + u"┗"_s + n->Text : n->Text;
        sheet->SetValue(row, 1, OneLine(text));
        sheet->SetValue(row, 2, OneLine(n->SubItems[0]));
        sheet->SetValue(row, 3, SyncArrow(n->SubItems[1]));
        sheet->SetValue(row, 4, OneLine(n->SubItems[2]));
        ++row;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    book->SaveAs(path);
}
