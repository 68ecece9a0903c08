#pragma once
// What the comparison windows share. The difference windows: the tree of
// differences as a list of four columns, its search bar and its keys, and
// the save dialog of the difference list. The setup dialogs: tab pages with
// "全般" first and the row 開始, キャンセル, ヘルプ.

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

#include "compare/diffview.h"

class QAction;
class QBoxLayout;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TkrStrEdit;

class TfrmDiffWindow : public QDialog
{
    Q_OBJECT

public:
    QTreeWidget *List() const { return lstCompare; }
    // The row of a tree node; null when it is not shown.
    QTreeWidgetItem *ItemOf(const TkrDiffNode *node) const;
    TkrDiffNode *NodeOf(const QTreeWidgetItem *item) const;

protected:
    explicit TfrmDiffWindow(QWidget *parent);

    // The search box and its three buttons, at the end of row.
    void AddSearch(QBoxLayout *row);
    // The list under its headers with their widths; texts names, per
    // column, the node's text shown there (-1 the node's own, for column 0
    // only; -2 none). A double click, Enter and Space call Toggle.
    void AddList(QBoxLayout *root, const QStringList &headers, const std::array<int, 4> &widths,
                 const std::array<int, 4> &texts);
    // Fills the list anew from tree, every row unfolded.
    void ShowTree(const TkrDiffTree &tree);
    // The difference list: the dialog asks for a file, proposing base in
    // the folder of the last list; write writes it there; the user is told.
    void SaveDiffList(const std::function<QString(QWidget *, const QString &)> &dialog, const QString &base,
                      const std::function<void(const QString &path)> &write);
    // Finds from the current row and makes the row found current.
    void Find(const TkrDiffTree &tree, const QString &needle, TkrDiffSearch how);

    virtual void Search(TkrDiffSearch how) = 0;
    // The code column of every row.
    virtual void ShowCodes() = 0;
    // What a double click, Enter or Space on a row does.
    virtual void Toggle() = 0;
    virtual void UpdateActions() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TkrStrEdit *txtSearch = nullptr;
    QTreeWidget *lstCompare = nullptr;
    QAction *actSearch = nullptr, *actSearchForward = nullptr, *actSearchBackward = nullptr;

private:
    std::array<int, 4> FTexts{};
};

// The save dialog of a difference list, proposing a file; empty for cancel.
QString AskDiffListFile(QWidget *parent, const QString &proposed);
// A message's list of lines: the first twenty, the rest counted.
QStringList ListedLines(const QStringList &lines);

// The setup dialogs' frame: the root layout, the tab pages and the page
// "全般" (already the first tab).
struct TkrSetupFrame
{
    QVBoxLayout *Root;
    QTabWidget *Pages;
    QWidget *General;
};
TkrSetupFrame MakeSetupFrame(QDialog *form, const char *name, const QString &title, int width, int height);
// 開始 (the default button), キャンセル and ヘルプ below the pages; 開始
// closes the dialog with OK once start answers true.
void AddSetupButtons(QDialog *form, const TkrSetupFrame &frame, int helpContext, const std::function<bool()> &start);
