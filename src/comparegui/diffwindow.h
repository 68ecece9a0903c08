#pragma once
// What the comparison windows share. The difference windows: the tree of
// differences as a list of four columns with its code column, the kind
// buttons, the code buttons, the search bar, the buttons below and the
// keys, and the save dialog of the difference list. The setup dialogs: tab
// pages with "全般" first, the row 開始, キャンセル, ヘルプ and their run.

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <utility>

#include "compare/diffview.h"

class QAction;
class QBoxLayout;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TkrStrEdit;
class TkrToolBar;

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

    // The window's name, title, icon and first size; returns its root layout.
    QVBoxLayout *MakeWindow(const char *name, const QString &title, int icon);
    // A kind button of bar, down at first; a toggle builds the tree again.
    QAction *AddKindButton(TkrToolBar *bar, const char *name, const QString &caption, int image);
    // The bar of the code buttons.
    TkrToolBar *MakeCodeBar();
    // A code button: gives code to the current row; enabled while a row is
    // current. hint, when given, is "tip|status text".
    QAction *AddCodeButton(TkrToolBar *bar, const char *name, const QString &caption, int image, int code,
                           int minWidth, const QString &hint = {});
    // 開始, Excel, the closing button (caption cancel) and ヘルプ.
    void AddButtons(QBoxLayout *root, const QString &cancel, int helpContext);
    // Shows the window once its tree stands (shown runs then, when given)
    // and keeps its layout under layoutKey once closed.
    int Run(const QString &layoutKey, const std::function<void()> &shown);
    // The search box and its three buttons, at the end of row.
    void AddSearch(QBoxLayout *row);
    // The list under its headers with their widths; texts names, per
    // column, the node's text shown there (-1 the node's own, for column 0
    // only; -2 the code column). A double click, Enter and Space call
    // Toggle.
    void AddList(QBoxLayout *root, const QStringList &headers, const std::array<int, 4> &widths,
                 const std::array<int, 4> &texts);
    // Fills the list anew from tree, every row unfolded.
    void ShowTree(const TkrDiffTree &tree);
    // The difference list: the dialog asks for a file, proposing base in
    // the folder of the last list; write writes it there under the list's
    // headers; the user is told.
    void SaveDiffList(const std::function<QString(QWidget *, const QString &)> &dialog, const QString &base,
                      const std::function<void(const QString &path, const QStringList &headers)> &write);
    // Finds from the current row and makes the row found current.
    void Find(const TkrDiffTree &tree, const QString &needle, TkrDiffSearch how);
    // The code column of every row.
    void ShowCodes();
    // Gives code to the current row's object, then shows every row's code.
    void SetCode(int code);
    // The code buttons follow the current row.
    void UpdateActions();

    // A row's code as the code column shows it: the image (-1 none) and the
    // value kept with the row.
    struct TCodeCell
    {
        int Image = -1;
        QVariant Value;
    };
    virtual TCodeCell CodeCell(const TkrDiffNode *node) const = 0;
    // Gives code to node (a row of the list).
    virtual void GiveCode(TkrDiffNode *node, int code) = 0;
    virtual void Search(TkrDiffSearch how) = 0;
    // What a double click, Enter or Space on a row does.
    virtual void Toggle() = 0;
    // After a kind button went up or down.
    virtual void Rebuild() = 0;
    virtual void Start() = 0;
    virtual void Excel() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TkrStrEdit *txtSearch = nullptr;
    QTreeWidget *lstCompare = nullptr;
    QAction *actSearch = nullptr, *actSearchForward = nullptr, *actSearchBackward = nullptr;
    QPushButton *btnOk = nullptr, *btnExcel = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

private:
    std::array<int, 4> FTexts{};
    int FCodeColumn = -1;
    QList<QAction *> FCodeButtons;
};

// The save dialog of a difference list, proposing a file; empty for cancel.
QString AskDiffListFile(QWidget *parent, const QString &proposed);
// A message's list of lines: the first twenty, the rest counted.
QStringList ListedLines(const QStringList &lines);

// The main window, the parent of the comparison's dialogs; fallback when
// there is none.
QWidget *CompareParent(QWidget *fallback = nullptr);

// The setup dialogs: tab pages with "全般" first, the row 開始, キャンセル,
// ヘルプ below them, and the run that keeps their layout.
class TfrmCompSetup : public QDialog
{
    Q_OBJECT

protected:
    TfrmCompSetup(QWidget *parent, const char *name, const QString &title, int width, int height);

    // 開始 (the default button), キャンセル and ヘルプ below the pages; 開始
    // closes the dialog with OK once start answers true.
    void AddButtons(int helpContext, const std::function<bool()> &start);
    // A group of radio buttons (name and caption each) on the page "全般",
    // the first one chosen.
    QList<QRadioButton *> AddRadioGroup(const char *name, const QString &title,
                                        const QList<std::pair<const char *, QString>> &buttons);
    // Runs the dialog from its first page, with the layout kept under
    // layoutKey; fill shows the settings first.
    int Run(const QString &layoutKey, const std::function<void()> &fill);

    QVBoxLayout *Root;
    QTabWidget *pagCompare;
    QWidget *General;
    QVBoxLayout *GeneralLayout;
};
