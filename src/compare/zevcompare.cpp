#include "compare/zevcompare.h"

#include "diagram/model.h"

using namespace Qt::StringLiterals;

const QString kZevCaption = u"ZEVファイルの統合"_s;
const QString kZevCompareCaption = u"ZEVファイルの比較"_s;
const QString kZevInputFmt = u"%sを入力して下さい。"_s;
const QString kZevNoFile = u"指定されたファイルが存在しないか、既に使用中です。"_s;
const QString kZevSameFile = u"同じファイルが指定されています。"_s;
const QString kZevFileInUse = u"使用中のファイルを選択することはできません。"_s;
const QString kZevMixedDB = u"シングルDBとマルチDBのファイルを同時に選択することはできません。"_s;
const QString kZevNoDifference = u"相違点がありませんでした。"_s;
const QString kZevMergeQuestion = u"ZEVファイルを統合します。よろしいですか？"_s;
const QString kZevMergeDone = u"ZEVファイルの統合が完了しました。"_s;
const QString kZevInterrupted = u"ZEVファイルの比較を中断しました。"_s;
const QString kZevSaveTitle = u"統合したZEVファイルの保存"_s;

struct TkrZevCompare::Impl
{
};

QString ZevKindText(TkrZevKind) { return {}; }
int ZevKindImage(TkrZevKind) { return -1; }
QString ZevFileLabel(int, int) { return {}; }
TkrZevFileOpenQuery &ZevFileOpenInWindow()
{
    static TkrZevFileOpenQuery query;
    return query;
}
TkrZevRefusal CheckZevSetup(int, const QString &, const QString &) { return {}; }
QString TkrZevMergeResult::Message() const { return kZevMergeDone; }

TkrZevCompare::TkrZevCompare(int mergeType)
    : FMergeType(mergeType)
    , FTree(ddNone)
{
}
TkrZevCompare::~TkrZevCompare() = default;
bool TkrZevCompare::Load(const QString &, const QString &, TkrModel *, const TkrZevProgress &) { return false; }
void TkrZevCompare::ReturnLock() {}
bool TkrZevCompare::BuildTree(const TkrZevFilter &, const TkrZevProgress &) { return false; }
void TkrZevCompare::SetPriority(TkrDiffNode *, int) {}
int TkrZevCompare::CollectState(const TkrDiffNode *) { return zpFile1; }
TkrZevMergeResult TkrZevCompare::Merge(const TkrZevProgress &) { return {}; }
TkrZevMergeResult TkrZevCompare::MergeAndSave(const QString &, const TkrZevProgress &) { return {}; }
int ZevPriorityImage(int, int) { return -1; }
QString ZevPriorityMark(int, int) { return {}; }
void WriteZevDiffList(const TkrDiffTree &, const QStringList &, int, const QString &) {}
QString ZevHistoryCaption(const QString &) { return {}; }
