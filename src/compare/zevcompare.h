#pragma once
// Comparing two model files and merging into the model of file 1 what the
// user chose of file 2. Both files load into documents that no window shows,
// each holding its file's lock; the differences go into the difference tree
// of the database comparison, where every row carries a priority code
// (TkrDiffNode::State) instead of a sync code. The window shows that tree
// and calls SetPriority; everything else happens here, without widgets.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "compare/difftree.h"

class TkrModel;

// 0: master and work file, the merge is written over the master; 1: two
// files merged into a new one (the comparison-only mode runs with 1 too).
enum TkrZevMergeType { zmMaster = 0, zmTwoFiles = 1 };

// Priority codes: 1 file 1 wins, 2 file 2 wins, 3 mixed below, -1 none yet.
enum TkrZevPriority { zpNone = -1, zpFile1 = 1, zpFile2 = 2, zpMixed = 3 };

// The kinds of the filter buttons; the first twelve are the tree's folders
// in tree order, the last three act inside entities.
enum TkrZevKind {
    zkDefault,
    zkConstraint,
    zkCodeDefinition,
    zkDBMapping,
    zkProcedure,
    zkFunction,
    zkDomainGroup,
    zkDomain,
    zkEntity,
    zkView,
    zkRelationship,
    zkSubModel,
    zkAttribute,
    zkIndex,
    zkTrigger,
    zkCount
};

// The folder text (also the button's hint) and the icon of a kind.
QString ZevKindText(TkrZevKind kind);
int ZevKindImage(TkrZevKind kind);

// Which kinds a build takes: all of them unless a button is up.
struct TkrZevFilter
{
    std::array<bool, zkCount> On;
    TkrZevFilter() { On.fill(true); }
    bool operator[](TkrZevKind k) const { return On[size_t(k)]; }
    void Set(TkrZevKind k, bool value) { On[size_t(k)] = value; }
};

// What a long run reports and asks between objects. Either may be empty.
struct TkrZevProgress
{
    // What is being done and how far: done of total (objects).
    std::function<void(const QString &step, qsizetype done, qsizetype total)> Progress;
    // True stops the run before the next object.
    std::function<bool()> Stopped;
};

// The system's texts.
extern const QString kZevCaption;       // "ZEVファイルの統合"
extern const QString kZevCompareCaption; // "ZEVファイルの比較"
extern const QString kZevInputFmt;      // "%sを入力して下さい。"
extern const QString kZevNoFile;        // "指定されたファイルが存在しないか、既に使用中です。"
extern const QString kZevSameFile;      // "同じファイルが指定されています。"
extern const QString kZevFileInUse;     // "使用中のファイルを選択することはできません。"
extern const QString kZevMixedDB;       // "シングルDBとマルチDBのファイルを同時に選択することはできません。"
extern const QString kZevNoDifference;  // "相違点がありませんでした。"
extern const QString kZevMergeQuestion; // "ZEVファイルを統合します。よろしいですか？"
extern const QString kZevMergeDone;     // "ZEVファイルの統合が完了しました。"
extern const QString kZevInterrupted;   // the run was stopped with Escape
extern const QString kZevSaveTitle;     // "統合したZEVファイルの保存"

// The label of a file box for a merge type: which 1 or 2.
QString ZevFileLabel(int mergeType, int which);

// Whether a file is open in a model window of this program, active or not;
// the application fills it in, empty means no window has it.
using TkrZevFileOpenQuery = std::function<bool(const QString &path)>;
TkrZevFileOpenQuery &ZevFileOpenInWindow();

// The checks of the setup's "開始", in order. Empty Message when all pass;
// Focus names the box to focus (1 or 2).
struct TkrZevRefusal
{
    QString Message;
    int Focus = 0;
    explicit operator bool() const { return !Message.isEmpty(); }
};
TkrZevRefusal CheckZevSetup(int mergeType, const QString &file1, const QString &file2);

// What the merge did: every row set to file 2 that could not be applied is
// one line of Log; the final message counts them.
struct TkrZevMergeResult
{
    bool Stopped = false;
    QString BackupFile; // mode 0: the byte copy of the master
    QStringList Log;
    int PassedOver() const { return int(Log.size()); }
    // kZevMergeDone, or the count of rows passed over.
    QString Message() const;
};

class TkrZevCompare
{
public:
    explicit TkrZevCompare(int mergeType = zmTwoFiles);
    // Frees both documents and their locks; a borrowed lock goes back to its
    // owner first.
    ~TkrZevCompare();
    TkrZevCompare(const TkrZevCompare &) = delete;
    TkrZevCompare &operator=(const TkrZevCompare &) = delete;

    int MergeType() const { return FMergeType; }
    void SetMergeType(int value) { FMergeType = value; }
    QString File1() const { return FFile1; }
    QString File2() const { return FFile2; }

    // Loads both files, each into a document of its own that keeps the
    // file's lock. owner, when given, is the open document of file 1: its
    // lock is handed to model 1 (SwapFile) for the comparison and comes back
    // when this object ends or a load fails, so the file is never unlocked.
    // Raises EkrError with kZevNoFile (missing, or another holder has it),
    // kZevSameFile, kZevMixedDB, or the loader's text; false when stopped.
    // A failed or stopped load leaves no document.
    bool Load(const QString &file1, const QString &file2, TkrModel *owner = nullptr,
              const TkrZevProgress &progress = {});
    // Gives a borrowed lock back now (nothing when none was borrowed).
    void ReturnLock();
    TkrModel *Model1() const { return FModel1.get(); }
    TkrModel *Model2() const { return FModel2.get(); }

    // Builds the tree anew with the kinds of filter; every row takes its
    // start code. False when stopped: the tree is then empty.
    bool BuildTree(const TkrZevFilter &filter = {}, const TkrZevProgress &progress = {});
    TkrDiffTree &Tree() { return FTree; }
    const TkrDiffTree &Tree() const { return FTree; }
    bool HasDifferences() const { return FTree.Root()->HasChildren(); }

    // Gives code (1 or 2) to the object node belongs to and derives the codes
    // of its ancestors again.
    void SetPriority(TkrDiffNode *node, int code);
    // The derived code of a node from its descendants.
    static int CollectState(const TkrDiffNode *node);

    // Applies the rows set to file 2 to model 1 in memory; writes no file.
    TkrZevMergeResult Merge(const TkrZevProgress &progress = {});
    // The merge with its files: mode 0 refuses a master open in a model
    // window (kZevFileInUse), byte-copies the master to its unique ".bak",
    // merges and saves over the master; mode 1 merges and saves to
    // destFile. A failed save raises EkrError and leaves the target (and the
    // master) as they were.
    TkrZevMergeResult MergeAndSave(const QString &destFile, const TkrZevProgress &progress = {});

private:
    struct Impl;
    int FMergeType;
    QString FFile1, FFile2;
    std::unique_ptr<TkrModel> FModel1, FModel2;
    TkrModel *FOwner = nullptr; // lent its lock to model 1
    TkrDiffTree FTree;
    std::unique_ptr<Impl> FImpl;
};

// The "優先" column: the image of a code for a merge type (-1 for none) and
// its mark in the difference list.
int ZevPriorityImage(int mergeType, int code);
QString ZevPriorityMark(int mergeType, int code);
// The difference list of the file comparison: captions in row 1, then per
// node its indented text, the mark of its code and the two file texts.
void WriteZevDiffList(const TkrDiffTree &tree, const QStringList &headers, int mergeType, const QString &path);
// The column caption of a history generation: "履歴ファイルNo." and the
// three digits of "histNNN_name".
QString ZevHistoryCaption(const QString &file);
