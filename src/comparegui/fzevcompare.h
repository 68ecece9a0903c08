#pragma once
// ZEVファイルの統合 / ZEVファイルの比較: the differences between two model
// files, object by object, with the file that wins for each; 開始 merges
// the chosen side of file 2 into file 1 and writes the result.

#include <functional>
#include <memory>

#include "compare/zevcompare.h"
#include "comparegui/diffwindow.h"
#include "controls/mainhost.h"

class QAction;

class TfrmZEVCompare : public TfrmDiffWindow
{
    Q_OBJECT

public:
    // Without files the setup chooses the merge type and the two files;
    // with them the window only compares (from the history). holder is the
    // model window of file 1 when it is the open model's own file: its lock
    // is lent to the comparison and comes back, also when the run fails.
    static void ShowWindow(const QString &file1 = QString(), const QString &file2 = QString(),
                           bool isFromHist = false, TkrModelHost *holder = nullptr);

    // The save dialog of the difference list; empty for cancel.
    static std::function<QString(QWidget *parent, const QString &proposed)> ExcelDialog;
    // The save dialog of the merged file (mode 1); empty for cancel.
    static std::function<QString(QWidget *parent)> SaveDialog;
    // Shown once the tree stands, before the window waits for the user.
    static std::function<void(TfrmZEVCompare *)> OnShown;

    TfrmZEVCompare(int mergeType, bool compareOnly, QWidget *parent);
    ~TfrmZEVCompare() override;

    TkrZevCompare &Compare() { return *FCompare; }
    // The file the merge is written to, fixed by 開始.
    QString DestFile() const { return FDestFile; }

private:
    // Loads both files and builds the tree, with the progress in the status
    // panel and Escape to stop; false when nothing is to be shown.
    bool Prepare(const QString &file1, const QString &file2, TkrModel *owner);
    void SetHeaders(const QString &file1, const QString &file2, bool isFromHist, bool current);
    void Rebuild() override;
    TCodeCell CodeCell(const TkrDiffNode *node) const override;
    void GiveCode(TkrDiffNode *node, int code) override;
    void Toggle() override;
    void Search(TkrDiffSearch how) override;
    void Start() override;
    // After 開始: backup, merge and save, then the final message.
    void Merge();
    void Excel() override;

    std::unique_ptr<TkrZevCompare> FCompare;
    bool FCompareOnly;
    QString FDestFile;
    QAction *actCheck[zkCount] = {};
    QAction *actSrcFile1, *actSrcFile2;
};
