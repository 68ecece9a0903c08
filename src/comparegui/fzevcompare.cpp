/*
 * Compares two model files, shows the differences as a tree and, unless it was opened for
 * comparing only, merges them by the side chosen for each row. ShowWindow runs the sequence:
 * Prepare loads the files and builds the tree, the modal window lets the user filter and choose,
 * Start settles the destination and closes the window, and Merge then writes the result. The
 * files, the tree and the priorities live in FCompare, and the window only displays and changes
 * them. Loading, building and merging each run inside a TLongRun, which supplies progress and the
 * Escape stop.
 */
#include "comparegui/fzevcompare.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "comparegui/fzevcompsetup.h"
#include "controls/escapewatch.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kZevCompareLayoutKey = u"GUI\\ZEVCOMP"_s;
const QString kModelFilter = u"KR/ERモデル(*.zev)|*.zev|すべてのファイル(*.*)|*.*"_s;

// The filter buttons in the order of their bar.
struct TFilterButton
{
    const char *Name;
    TkrZevKind Kind;
};
// Each row fills the actCheck slot of its Kind, and Rebuild reads the slots from 0 up to zkCount.
// A new kind therefore needs a row here, or Rebuild would use a button that was never made.
const TFilterButton kFilterButtons[] = {
    {"btnDefault", zkDefault},         {"btnConstraint", zkConstraint}, {"btnCodeDefinition", zkCodeDefinition},
    {"btnDomainGroup", zkDomainGroup}, {"btnDomain", zkDomain},         {"btnEntity", zkEntity},
    {"btnView", zkView},               {"btnRelationship", zkRelationship}, {"btnProcedure", zkProcedure},
    {"btnFunction", zkFunction},       {"btnDBMapping", zkDBMapping},   {"btnSubModel", zkSubModel},
    {"btnAttribute", zkAttribute},     {"btnIndex", zkIndex},           {"btnTrigger", zkTrigger},
};

// A load, a build or a merge on the GUI thread: the count in the status
// panel, Escape to stop between objects. A message box in the middle takes
// input again while it is open.
class TLongRun
{
public:
    TLongRun()
        : FScope(FWatch)
    {
        // For as long as the run lasts, message boxes pass through this handler. It ends the
        // Escape watch and lifts the wait cursor so that the user can answer, then puts both back.
        // The handler captures this object, which is why copying is deleted below.
        FPrevious = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            FWatch.Finish();
            QApplication::restoreOverrideCursor();
            const int answer = FPrevious ? FPrevious(r) : IDOK;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The request is read before the watch starts afresh and is made again afterwards, so
            // an Escape pressed before the box appeared still stops the run.
            const bool escaped = FWatch.StopRequested();
            FWatch.Start();
            if (escaped)
                FWatch.RequestStop();
            return answer;
        });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (TkrMainHost *main = TkrMainHost::Main())
            main->SetLoopMessage(0, 0);
    }
    // Puts back the earlier message handler, the cursor and the status panel. Being a destructor
    // it also does so when a load or merge throws, before the callers' catch blocks show their
    // message.
    ~TLongRun()
    {
        krSetMsgBoxHandler(FPrevious);
        QApplication::restoreOverrideCursor();
        if (TkrMainHost *main = TkrMainHost::Main())
            main->ClearLoopMessage();
    }
    TLongRun(const TLongRun &) = delete;
    TLongRun &operator=(const TLongRun &) = delete;

    // The Stopped callback refers to this object, so the returned progress must not be used after
    // the run has ended.
    TkrZevProgress Progress()
    {
        TkrZevProgress p;
        p.Progress = [](const QString &, qsizetype done, qsizetype total) {
            if (TkrMainHost *main = TkrMainHost::Main())
                main->SetLoopMessage(int(done), int(total));
        };
        p.Stopped = [this] { return FWatch.StopRequested(); };
        return p;
    }

private:
    // FWatch has to be declared before FScope: members are built in declaration order, and the
    // scope is constructed on the watch. Destruction goes the other way, so the scope ends first.
    TkrEscapeWatch FWatch;
    TkrEscapeWatchScope FScope;
    TkrMsgBoxHandler FPrevious;
};

// Joins the result's text with the log lines when something was passed over. The empty string puts
// a blank line between them: "A" and "B" become "A", an empty line, "B".
QString MergeMessage(const TkrZevMergeResult &r)
{
    QStringList out{r.Message()};
    if (r.PassedOver() > 0)
        out << QString() << ListedLines(r.Log);
    return out.join(u'\n');
}

} // namespace

std::function<QString(QWidget *, const QString &)> TfrmZEVCompare::ExcelDialog = AskDiffListFile;
// Returns an empty path for cancel, which Start takes as staying in the window. The default suffix
// completes a name typed without one, so "model" becomes "model.zev".
std::function<QString(QWidget *)> TfrmZEVCompare::SaveDialog = [](QWidget *parent) {
    QFileDialog dlg(parent, kZevSaveTitle, QString(), QtFileFilter(kModelFilter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(u"zev"_s);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
};
std::function<void(TfrmZEVCompare *)> TfrmZEVCompare::OnShown;

// Builds the window for either use. Comparing only hides the priority bar, OK and Help, and the
// remaining button, otherwise labelled cancel, reads OK because closing is all there is to do.
TfrmZEVCompare::TfrmZEVCompare(int mergeType, bool compareOnly, QWidget *parent)
    : TfrmDiffWindow(parent)
    , FCompare(std::make_unique<TkrZevCompare>(mergeType))
    , FCompareOnly(compareOnly)
{
    QVBoxLayout *root = MakeWindow("frmZEVCompare", compareOnly ? kZevCompareCaption : kZevCaption, 93);

    auto *top = new QHBoxLayout;
    auto *filters = new TkrToolBar(this);
    filters->setObjectName(u"tbrObjectFilter"_s);
    for (const TFilterButton &b : kFilterButtons)
        actCheck[b.Kind] = AddKindButton(filters, b.Name, ZevKindText(b.Kind), ZevKindImage(b.Kind));
    top->addWidget(filters);
    top->addStretch();
    root->addLayout(top);
    // The search on a row of its own: beside fifteen filter buttons it
    // would be pushed out of a window of the usual width.
    auto *find = new QHBoxLayout;
    find->addStretch();
    AddSearch(find);
    root->addLayout(find);

    // Column 1 holds the code's mark; the file texts follow.
    AddList(root, {u"項目"_s, u"優先"_s, u"ZEVファイル1"_s, u"ZEVファイル2"_s}, {240, 40, 180, 180}, {-1, -2, 1, 2});
    lstCompare->headerItem()->setTextAlignment(1, Qt::AlignCenter);

    TkrToolBar *cmd = MakeCodeBar();
    // The master and work file (and the comparison alone) apply a change or
    // not; two files say which one wins.
    const bool twoFiles = mergeType == zmTwoFiles && !compareOnly;
    // Only captions and images depend on the mode. The codes zpFile1 and zpFile2 are the same in
    // both, so "do not apply the change" is stored as file 1 winning and "apply" as file 2
    // winning.
    actSrcFile1 = AddCodeButton(cmd, "actSrcFile1", twoFiles ? u"ZEVファイル1優先"_s : u"変更を適用しない"_s,
                                twoFiles ? 57 : 56, zpFile1, 120);
    actSrcFile2 = AddCodeButton(cmd, "actSrcFile2", twoFiles ? u"ZEVファイル2優先"_s : u"変更を適用"_s,
                                twoFiles ? 58 : 52, zpFile2, 120);
    // Comparing only: nothing to choose.
    cmd->setVisible(!compareOnly);
    root->addWidget(cmd);

    AddButtons(root, compareOnly ? u"OK"_s : u"キャンセル"_s, 14800);
    btnOk->setVisible(!compareOnly);
    btnHelp->setVisible(!compareOnly);
    UpdateActions();
}

TfrmZEVCompare::~TfrmZEVCompare() = default;

// A given file1 means comparing only, with both paths from the caller. An empty one opens the
// setup window first, which supplies the merge type and the two paths. The holder may be null;
// Prepare then gets no open model.
void TfrmZEVCompare::ShowWindow(const QString &file1, const QString &file2, bool isFromHist, TkrModelHost *holder)
{
    const bool compareOnly = !file1.isEmpty();
    int type = compareOnly ? zmTwoFiles : zmMaster;
    QString src1 = file1, src2 = file2;
    if (!compareOnly && !TfrmZEVCompSetup::ShowWindow(type, src1, src2))
        return;
    TkrModelHostRef owner(holder);
    TfrmZEVCompare form(type, compareOnly, CompareParent());
    LoadFormGeometry(&form, kZevCompareLayoutKey);
    if (!form.Prepare(src1, src2, owner ? owner->Model() : nullptr))
        return;
    form.SetHeaders(src1, src2, isFromHist, owner.get() != nullptr);
    const int result =
        form.Run(kZevCompareLayoutKey, OnShown ? [&form] { OnShown(&form); } : std::function<void()>());
    // The merge runs after the modal window has closed, using the destination Start left in
    // FDestFile.
    if (result == QDialog::Accepted && !compareOnly)
        form.Merge();
    // The open model's file is its window's again.
    form.FCompare->ReturnLock();
}

// Returns true only when there is a tree with differences to show. In the other cases the window
// never opens, and apart from an EAbort the user is told why.
bool TfrmZEVCompare::Prepare(const QString &file1, const QString &file2, TkrModel *owner)
{
    try {
        TLongRun run;
        // Load and BuildTree both return false when stopped, and the tree is not attempted after a
        // stopped load.
        if (!FCompare->Load(file1, file2, owner, run.Progress()) || !FCompare->BuildTree({}, run.Progress())) {
            // Nothing half-read is shown as the comparison.
            FCompare->ReturnLock();
            MsgBox(kZevInterrupted, MB_OK | MB_ICONINFORMATION);
            return false;
        }
    } catch (const EAbort &) {
        // An abort ends quietly, while an EkrError carries a text for the user. In both cases the
        // run has already been unwound, so the cursor and message handler are back to normal.
        return false;
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!FCompare->HasDifferences()) {
        MsgBox(kZevNoDifference, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    ShowTree(FCompare->Tree());
    return true;
}

// Names the two file columns by where the files come from. The current flag matters only for a
// comparison from the history, where file 1 is then captioned as the current file instead of by
// its history entry.
void TfrmZEVCompare::SetHeaders(const QString &file1, const QString &file2, bool isFromHist, bool current)
{
    QString one, two;
    if (FCompareOnly && isFromHist) {
        one = current ? u"現在のファイル"_s : ZevHistoryCaption(file1);
        two = ZevHistoryCaption(file2);
    } else if (FCompareOnly || FCompare->MergeType() == zmMaster) {
        one = u"マスターファイル"_s;
        two = u"作業ファイル"_s;
    } else {
        one = u"ZEVファイル1"_s;
        two = u"ZEVファイル2"_s;
    }
    lstCompare->headerItem()->setText(2, one);
    lstCompare->headerItem()->setText(3, two);
}

void TfrmZEVCompare::Rebuild()
{
    // With no model loaded there is nothing to filter, so a call at that stage does nothing.
    if (!FCompare->Model1())
        return;
    TkrZevFilter filter;
    for (int k = 0; k < zkCount; ++k)
        filter.Set(TkrZevKind(k), actCheck[k]->isChecked());
    bool stopped = false;
    try {
        TLongRun run;
        stopped = !FCompare->BuildTree(filter, run.Progress());
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK);
    }
    // The list is refilled after a stop or an error too, from the tree FCompare now holds. This
    // differs from Prepare, where a stopped build shows no comparison at all.
    ShowTree(FCompare->Tree());
    if (stopped)
        MsgBox(kZevInterrupted, MB_OK | MB_ICONINFORMATION);
}

TfrmDiffWindow::TCodeCell TfrmZEVCompare::CodeCell(const TkrDiffNode *node) const
{
    // A missing node gets zpNone. The image also depends on the merge type, since the same code
    // reads as a winning file in one mode and as an applied change in the other.
    const int code = node ? node->State : zpNone;
    return {ZevPriorityImage(FCompare->MergeType(), code), code};
}

void TfrmZEVCompare::GiveCode(TkrDiffNode *node, int code)
{
    FCompare->SetPriority(node, code);
}

void TfrmZEVCompare::Toggle()
{
    // Comparing only: the rows show, they choose nothing.
    if (FCompareOnly)
        return;
    const TkrDiffNode *n = NodeOf(lstCompare->currentItem());
    if (!n)
        return;
    // A mixed row stays as it is.
    if (n->State == zpFile1 && actSrcFile2->isEnabled())
        actSrcFile2->trigger();
    else if (n->State == zpFile2 && actSrcFile1->isEnabled())
        actSrcFile1->trigger();
}

void TfrmZEVCompare::Search(TkrDiffSearch how)
{
    // From the top and forward the needle is trimmed; backward it is taken
    // as typed.
    Find(FCompare->Tree(), how == TkrDiffSearch::Backward ? txtSearch->text() : txtSearch->text().trimmed(), how);
}

// Writes nothing itself: it fixes FDestFile and accepts the dialog, and ShowWindow then calls
// Merge. Every return before accept leaves the window open with the user's choices intact.
void TfrmZEVCompare::Start()
{
    if (FCompareOnly)
        return;
    if (FCompare->MergeType() == zmMaster) {
        if (MsgBox(kZevMergeQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // A master merge is saved over the master file itself, hence the question first. Two files
        // go to a path the user picks.
        FDestFile = FCompare->File1();
        accept();
        return;
    }
    if (FCompare->MergeType() != zmTwoFiles)
        return;
    const QString path = SaveDialog ? SaveDialog(this) : QString();
    if (path.isEmpty())
        return;
    // A file a model window holds would be written over by its next save.
    if (const TkrZevFileOpenQuery &open = ZevFileOpenInWindow(); open && open(path)) {
        // The window stays open and FDestFile is not set, so the user can start again and pick
        // another path.
        MsgBox(kZevFileInUse, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FDestFile = path;
    accept();
}

// Merges by the priorities in FCompare and saves to FDestFile. The result is declared outside the
// try block so that the run has ended, with its cursor and handler, before the outcome is
// reported.
void TfrmZEVCompare::Merge()
{
    TkrZevMergeResult result;
    try {
        TLongRun run;
        result = FCompare->MergeAndSave(FDestFile, run.Progress());
    } catch (const EAbort &) {
        return;
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    if (result.Stopped) {
        MsgBox(kZevInterrupted, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A merge that passed something over still counts as done, but it is shown with the warning
    // icon and the list of what was left out.
    MsgBox(MergeMessage(result), MB_OK | (result.PassedOver() == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void TfrmZEVCompare::Excel()
{
    SaveDiffList(ExcelDialog, u"ZEV比較"_s, [this](const QString &path, const QStringList &headers) {
        // The merge type goes along with the tree because a row's priority code is read
        // differently in each mode, as in CodeCell.
        WriteZevDiffList(FCompare->Tree(), headers, FCompare->MergeType(), path);
    });
}
