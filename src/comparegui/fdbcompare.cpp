/*
 * Compares a model with the database it is connected to, lets the user give each difference a
 * direction, and carries the choices out. ShowWindow sets the order: Prepare reads the database
 * into a second model and builds the tree, Run shows it, Start turns the chosen directions into a
 * script, and Synchronise runs that script and then updates the model. FSetup, FScope, FTree and
 * FDBModel are filled by Prepare and used by the later steps, while FSQL carries the script from
 * Start to Synchronise. The owner can disappear while a window is open, so FOwner is asked again
 * and tested for null.
 */
#include "comparegui/fdbcompare.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "compare/comparesetup.h"
#include "compare/databaseside.h"
#include "compare/diffview.h"
#include "compare/modelupdate.h"
#include "compare/pgforms.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "controls/modelhost.h"
#include "db/dbmodule.h"
#include "diagram/model.h"
#include "diagram/pagedrop.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// ShowWindow loads the geometry with this key and Run keeps the layout under it, so both must use
// the same text.
const QString kDbCompareLayoutKey = u"GUI\\DBCOMP"_s;

// The kind buttons: caption, image, and which part of the comparison each
// one switches.
struct TKind
{
    const char *Name;
    const char16_t *Caption;
    int Image;
    // A pointer to member lets Rebuild copy a button's state into the setup by index, without a
    // case for each kind.
    bool TkrCompareSetup::*Flag;
};
// The index here is also the index into actCheck. The constructor and Rebuild both loop to a fixed
// 6, so a new row needs both loops and the button array changed as well.
const TKind kKinds[] = {
    {"actCheckEntity", u"エンティティ", 66, &TkrCompareSetup::Entities},
    {"actCheckView", u"ビュー", 68, &TkrCompareSetup::Views},
    {"actCheckAttribute", u"属性", 72, &TkrCompareSetup::Attributes},
    {"actCheckIndex", u"インデックス", 70, &TkrCompareSetup::Indexes},
    {"actCheckRelation", u"リレーションシップ", 5, &TkrCompareSetup::Relations},
    {"actCheckTrigger", u"トリガー", 104, &TkrCompareSetup::Triggers},
};

// Turns a code's text into its image: "2" gives 53, while "4" or text that is no number gives -1,
// no image. The first three images are also those of the three code buttons, so a change here
// belongs there too.
int CodeImage(const QString &code)
{
    bool ok = false;
    const int c = code.toInt(&ok);
    if (!ok)
        return -1;
    static const int images[] = {56, 52, 53, 54};
    return c >= 0 && c <= 3 ? images[c] : -1;
}

} // namespace

std::function<QString(QWidget *, const QString &)> TfrmDBCompare::ExcelDialog = AskDiffListFile;
std::function<void(TfrmDBCompare *)> TfrmDBCompare::OnShown;
// Optional. Gets each log line of the reading after the reader itself has had it.
std::function<void(const QString &)> TfrmDBCompare::ReadLog;
// Must be set before a comparison: without it Prepare answers false and no window opens.
std::function<bool(TkrModelInstance *, const TReverseItems &, TkrReverseTap *)> TfrmDBCompare::ReverseWindow;
// When this is empty and the user wants to see the script, Start does not accept the dialog.
std::function<int(const QStringList &, const QString &, QWidget *)> TfrmDBCompare::PreviewWindow;
// When this is empty, Synchronise goes on with a default-made result instead of one from a run.
std::function<TkrSyncRunResult(const TkrSyncScript &, TkrDatabaseType, TkrForwardLogon &, QWidget *)>
    TfrmDBCompare::RunWindow;

TfrmDBCompare::TfrmDBCompare(TkrModelHost *owner, TCompDefault def, QWidget *parent)
    : TfrmDiffWindow(parent)
    , FOwner(owner)
    , FTree(std::make_unique<TkrDiffTree>(def))
{
    QVBoxLayout *root = MakeWindow("frmDBCompare", u"データベース同期"_s, 51);

    auto *top = new QHBoxLayout;
    auto *kinds = new TkrToolBar(this);
    kinds->setObjectName(u"pnlObjects"_s);
    for (int i = 0; i < 6; ++i)
        actCheck[i] =
            AddKindButton(kinds, kKinds[i].Name, QString::fromUtf16(kKinds[i].Caption), kKinds[i].Image);
    top->addWidget(kinds);
    top->addStretch();
    AddSearch(top);
    root->addLayout(top);

    // Column 2 holds the direction's mark between the two values.
    AddList(root, {u"項目"_s, u"モデル値"_s, u"操作"_s, u"データベース値"_s}, {240, 180, 40, 180}, {-1, 0, -2, 2});

    TkrToolBar *cmd = MakeCodeBar();
    actImport = AddCodeButton(cmd, "actImport", u"モデル変更"_s, 52, scModel, 90,
                              u"モデル変更|データベース情報を元にモデル情報を変更します。"_s);
    actExport = AddCodeButton(cmd, "actExport", u"ＤＢ変更"_s, 53, scDatabase, 90,
                              u"ＤＢ変更|モデルの情報を元にデータベース情報を変更します。"_s);
    actNone = AddCodeButton(cmd, "actNone", u"無　視"_s, 56, scNone, 90, u"無視|同期処理を行いません"_s);
    root->addWidget(cmd);

    AddButtons(root, u"キャンセル"_s, 13200);
    UpdateActions();
}

// Defined here, where TkrDiffTree is a complete type, as deleting the tree requires.
TfrmDBCompare::~TfrmDBCompare() = default;

// Answers true only when there is at least one difference to show. A user list takes precedence
// over modelIndex, which is then passed on as 0.
bool TfrmDBCompare::Prepare(const QStringList &users, int modelIndex, qint64 mappingID)
{
    TkrModelHost *owner = FOwner.get();
    if (!owner)
        return false;
    TkrModelInstance *model = owner->Model()->Instance();
    const TkrDatabaseType type = model->DBOption.DBType;
    // Azure has no catalogue module of its own here and uses that of SQL Server. Start and
    // Synchronise map the type the same way, so the three must stay in step.
    TkrDbModule *module = CatalogueModuleFor(type == dtSQLAzure ? dtSQLServer : type);
    if (!module || !module->Connected()) {
        MsgBox(u"データベースに接続されていません。"_s, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    FSetup = LiveCompareSetup(*module, *model, mappingID);
    FScope = CompareScopeOf(*owner->Model(), users.isEmpty() ? modelIndex : 0, !users.isEmpty());
    // A model of another database than the one logged on to: the user says
    // which one is compared, so that no other is reported as the same.
    // A user list reads what the answer compares the model with.
    FSetup.SchemaStandIn.clear();
    // Stays equal to users unless the model names other databases; the answers below then decide
    // what is read.
    QStringList listed = users;
    if (const QStringList others = OtherModelDatabases(FSetup, FScope, users); others.size() == 1) {
        const int answer = MsgBox(StandInQuestionText(others[0], FSetup.ConnectionDatabase),
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES)
            FSetup.SchemaStandIn = others[0];
        if (!users.isEmpty())
            listed =
                UserListToRead(users, FSetup.ConnectionDatabase, others,
                               answer == IDYES ? TkrOtherDatabases::StandIn : TkrOtherDatabases::OwnInstead);
    } else if (others.size() > 1) {
        if (MsgBox(OtherDatabasesQuestionText(others, FSetup.ConnectionDatabase),
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        if (!users.isEmpty())
            listed = UserListToRead(users, FSetup.ConnectionDatabase, others, TkrOtherDatabases::OwnAlso);
    }
    TReverseItems items;
    // The wait cursor lives only inside the block, so it is gone before the handler opens its
    // message box.
    try {
        TkrSQLWaitCursor wait;
        items = users.isEmpty() ? CompareModelItems(FSetup, FScope) : CompareUserItems(*module, listed);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!ReverseWindow)
        return false;
    TkrDatabaseSideRead read(*model, items);
    TkrReverseTap tap;
    // The lambda holds read by reference, so read has to outlive the call of ReverseWindow below.
    tap.Log = [&read](const QString &line) {
        read.Log(line);
        if (ReadLog)
            ReadLog(line);
    };
    if (!ReverseWindow(&read.Model(), items, &tap)) {
        // A failure stays in the reverse window's log until the user closes it.
        if (tap.Stopped)
            MsgBox(u"データベースの読み込みを中止したため、比較は行われませんでした。"_s, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The lines passed over and the unread objects are asked for before Take hands the read model
    // over to FDBModel.
    const QStringList passedOver = read.PassedOverLines(tap.PassedOverLines);
    FPassedOver = int(passedOver.size());
    TReverseItems unread = read.Unread();
    FDBModel = read.Take();
    // An object that could not be read is neither missing nor the same.
    LeaveOutUnread(FScope, FSetup, unread);
    // A plain pointer into FDBModel, which must therefore live as long as the setup is used. Until
    // it is set, Rebuild returns at once.
    FSetup.Database = FDBModel.get();
    Rebuild();
    // What was not read is never reported as no difference.
    if (FPassedOver > 0)
        MsgBox(PassedOverText(passedOver), MB_OK | MB_ICONWARNING);
    // With an empty tree the window is not opened. If 2 objects were passed over, the user has
    // seen only the warning above; the message of no differences needs a count of 0.
    if (FTree->Root()->Count() == 0) {
        if (FPassedOver == 0)
            MsgBox(u"相違点がありませんでした。"_s, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// The form lives on the stack for the whole call, so its tree, script and database model are still
// there when Synchronise runs after the window has closed.
void TfrmDBCompare::ShowWindow(TkrModelHost *owner, TCompDefault def, const QStringList &users, int modelIndex,
                               qint64 mappingID)
{
    TfrmDBCompare form(owner, def, CompareParent(owner->HostWidget()));
    LoadFormGeometry(&form, kDbCompareLayoutKey);
    if (!form.Prepare(users, modelIndex, mappingID))
        return;
    const int result =
        form.Run(kDbCompareLayoutKey, OnShown ? [&form] { OnShown(&form); } : std::function<void()>());
    if (result == QDialog::Accepted)
        form.Synchronise();
}

// Runs at the end of Prepare and after each toggle of a kind button. ShowTree is called after an
// error too, so that the list is filled from the tree as it then stands.
void TfrmDBCompare::Rebuild()
{
    if (!FSetup.Database)
        return;
    for (int i = 0; i < 6; ++i)
        FSetup.*kKinds[i].Flag = actCheck[i]->isChecked();
    try {
        BuildDiffTree(*FTree, FSetup, FScope);
        // Rows shown again keep the direction the user gave them.
        RestoreDiffCodes(*FTree, FCodes);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK);
    }
    ShowTree(*FTree);
}

// SubItems[1] holds the direction's code, between the model's value in 0 and the database's in 2,
// matching the columns set up in the constructor.
TfrmDiffWindow::TCodeCell TfrmDBCompare::CodeCell(const TkrDiffNode *node) const
{
    if (!node)
        return {-1, QString()};
    return {CodeImage(node->SubItems[1]), node->SubItems[1]};
}

// The codes of the whole tree are merged into FCodes rather than replacing it. Directions of rows
// hidden by a kind button thus survive, and Rebuild can restore them when the rows return.
void TfrmDBCompare::GiveCode(TkrDiffNode *node, int code)
{
    FTree->SetSyncDirection(node, code);
    FCodes.insert(DiffCodes(*FTree));
}

void TfrmDBCompare::Toggle()
{
    const TkrDiffNode *n = NodeOf(lstCompare->currentItem());
    if (!n)
        return;
    // A negative answer means there is no next code, and the row keeps the one it has.
    const int next = NextSyncCode(n->SubItems[1]);
    if (next >= 0)
        SetCode(next);
}

void TfrmDBCompare::Search(TkrDiffSearch how)
{
    Find(*FTree, txtSearch->text(), how);
}

// Only prepares the script and asks; nothing is run here. Each early return leaves the window open
// with the directions as they are, and accept is what makes ShowWindow go on to Synchronise.
void TfrmDBCompare::Start()
{
    if (!HasSyncChoice(*FTree)) {
        MsgBox(u"同期方法が指定されていません。"_s, MB_OK | MB_ICONWARNING);
        return;
    }
    TkrModelHost *owner = FOwner.get();
    if (!owner || !FDBModel)
        return;
    TkrModelInstance &model = *owner->Model()->Instance();
    const TkrDatabaseType type = model.DBOption.DBType;
    TkrSyncOptions options = LiveSyncOptions(FSetup, CatalogueModuleFor(type == dtSQLAzure ? dtSQLServer : type));
    options.ConfirmNoClustered = [] {
        return MsgBox(u"クラスタインデックスが存在しない為、\r\nデータを作成することができません。よろしいですか？"_s,
                      MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    };
    // Both models are written quoted and schema-qualified without DROP
    // statements; the builder gives the model its own settings back.
    FSQL = {};
    // FSQL was emptied first, so a build that throws leaves no script from an earlier attempt. An
    // abort ends without a message, other errors are shown.
    try {
        TkrSQLWaitCursor wait;
        FSQL = CreateSyncScript(*FTree, model, *FDBModel, options);
    } catch (const EAbort &) {
        return;
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    QString question = u"データベース同期を行います。よろしいですか？"_s;
    if (FSQL.BackupTable)
        question += u"\n\n(同期処理の際に生成される中間テーブルは、自動削除されません)"_s;
    // The check box writes its state through the pointer, so preview must outlive the question.
    // With no statements, as when only the model changes, the box is not offered.
    bool preview = true;
    TkrCheckItems checks;
    if (!FSQL.Lines.isEmpty())
        checks << TkrCheckItem{u"実行するSQL文を確認する"_s, &preview};
    if (MsgDlgCheck(question, MB_YESNO | MB_ICONQUESTION, checks) != IDYES)
        return;
    // A cleared check box skips the preview and goes straight to accept. When it is ticked,
    // anything but Accepted returns to the window.
    if (!FSQL.Lines.isEmpty() && preview &&
        (!PreviewWindow ||
         PreviewWindow(FSQL.Lines, u"データベース同期 － 実行スクリプトの確認"_s, this) != QDialog::Accepted))
        return;
    accept();
}

namespace {

// The heading counts all lines although the list is cut: for 25 lines it says 25, then come the
// first 20 and a count of the other 5.
QString PassedOverList(const QStringList &lines)
{
    QStringList out{u"次の %1 件は反映されていません。"_s.arg(lines.size())};
    out << ListedLines(lines);
    return out.join(u'\n');
}

// The statements on which the server gave a warning: it may have changed a
// value without an error.
QString ServerWarningsList(const QStringList &lines)
{
    QStringList out{u"サーバーが次の %1 件の警告を返しました。値が変わっていないか確認してください。"_s.arg(
        lines.size())};
    out << ListedLines(lines);
    return out.join(u'\n');
}

// Called when the run did not finish or had errors, so even the Finished case is worded as a
// failure. NotRun returns its sentence alone, since there are no counts to report.
QString RunFailureText(const TkrSyncRunResult &run)
{
    QStringList out;
    switch (run.Outcome) {
    case TkrSyncRunResult::NotRun:
        return u"データベースに接続できなかったため、データベース同期のスクリプトは実行されませんでした。"_s;
    case TkrSyncRunResult::Aborted:
        out << u"データベース同期を中止しました。残りの文は実行されていません。"_s;
        break;
    case TkrSyncRunResult::Stopped:
        out << u"エラーのため、データベース同期は途中で中断しました。残りの文は実行されていません。"_s;
        break;
    case TkrSyncRunResult::Finished:
        out << u"データベース同期のスクリプトでエラーが発生しました。"_s;
        break;
    }
    // The total includes the failed statements: 7 good and 2 failed read as 9 run, 2 errors.
    out << u"実行した文: %1 件 ( エラー: %2 件 )"_s.arg(run.OK + run.NG).arg(run.NG);
    // Statements rolled back are no change made.
    if (run.Undone > 0)
        out << u"うち %1 件の変更は取り消され、データベースに残っていません。"_s.arg(run.Undone);
    // Those that stay are named: what a failure left dropped among them.
    if (!run.Done.isEmpty()) {
        out << u"次の %1 件の文は実行済みで、その変更はデータベースに残っています。"_s.arg(run.Done.size());
        out << ListedLines(run.Done);
    }
    // The runner's log may be gone: where the rows are is said here too.
    out << run.Notes;
    return out.join(u'\n');
}

} // namespace

// The script runs before the model is touched, so that its outcome is known when the user is asked
// about the model. What happened is gathered in texts and told in one message at the end.
void TfrmDBCompare::Synchronise()
{
    TkrModelHost *owner = FOwner.get();
    if (!owner)
        return;
    TkrModel *doc = owner->Model();
    TkrModelInstance &model = *doc->Instance();
    doc->SetModified(true);
    // The flag selects the closing message. Broken views and warnings are kept apart from the
    // failure text because a run without errors can bring them too.
    bool failed = false;
    QString failure;
    QString brokenViews;
    QString warned;
    if (!FSQL.Lines.isEmpty()) {
        const TkrDBOption &o = model.DBOption;
        QStringList objects;
        // The list has to be taken before the script runs, as it is what the state afterwards is
        // compared with. If it cannot be read, that comparison is skipped.
        const bool objectsRead = o.DBType == dtMySQL && ObjectsBeforeRun(objects);
        TkrForwardLogon logon{o.DBType, o.UserName, o.ServerName, o.Database, o.Port};
        const TkrSyncRunResult run =
            RunWindow ? RunWindow(FSQL, o.DBType, logon, CompareParent(owner->HostWidget()))
                      : TkrSyncRunResult{};
        // The model window may have gone while the runner was open.
        owner = FOwner.get();
        if (!owner)
            return;
        // Finished alone is no success: a script that reached its end with one failed statement
        // counts as failed.
        if (run.Outcome != TkrSyncRunResult::Finished || run.NG > 0) {
            failed = true;
            failure = RunFailureText(run);
            if (objectsRead && run.Outcome != TkrSyncRunResult::NotRun)
                if (const QString gone = ObjectsGoneAfterRun(objects); !gone.isEmpty())
                    failure += u'\n' + gone;
        }
        if (!run.Warnings.isEmpty())
            warned = ServerWarningsList(run.Warnings);
        // MariaDB lets a statement break a view that reads what it changed
        // without a word: whatever the run said, the views are asked.
        if (run.Outcome != TkrSyncRunResult::NotRun && o.DBType == dtMySQL)
            brokenViews = BrokenViewsAfterRun();
    }
    bool toModel = false;
    // One row with the model as its target is enough to start the update.
    for (const TkrDiffNode *n : DiffTreeOrder(*FTree))
        if (n->Code() == scModel) {
            toModel = true;
            break;
        }
    // After a failed script the user decides whether the model still
    // takes the database's side.
    if (toModel && failed &&
        MsgBox(failure + u"\n\nモデル変更を指定した相違点をモデルに反映しますか？"_s,
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        toModel = false;
        failure += u"\nモデルは変更していません。"_s;
    }
    // Starts with what the script left out; the model update appends its own lines.
    QStringList passedOver = FSQL.PassedOver;
    if (toModel) {
        const TkrDatabaseType type = model.DBOption.DBType;
        TkrModelUpdateOptions options =
            LiveModelUpdateOptions(FSetup, model, CatalogueModuleFor(type == dtSQLAzure ? dtSQLServer : type));
        options.Page = doc->MainModel();
        options.ConfirmDeletions = [](const TkrModelDeletions &d) {
            return MsgBox(u"データベースに存在しないエンティティ %1 件とビュー %2 件をモデルから削除します。"
                          u"よろしいですか？"_s.arg(d.Tables)
                              .arg(d.Views),
                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
        };
        // The update can be taken back with "削除前に戻る": the model as it
        // was goes to its delete backup first, or is not changed at all.
        bool backedUp = true;
        try {
            doc->SaveToDelFile(doc->DelFileName());
        } catch (const EkrError &e) {
            backedUp = false;
            failed = true;
            if (!failure.isEmpty())
                failure += u'\n';
            failure += e.message() + u"\nモデルは変更していません。"_s;
        }
        // The batch ends with its block, on an error too, so it is closed before the relationship
        // lines are refreshed below.
        try {
            if (backedUp) {
                TkrModelBatch batch(&model);
                passedOver << UpdateModel(*FTree, model, options).PassedOver;
            }
        } catch (const EkrError &e) {
            failed = true;
            if (!failure.isEmpty())
                failure += u'\n';
            failure += u"モデルの変更中にエラーが発生しました。それまでの変更はモデルに残っています。\n"_s + e.message();
            // The way back is mentioned only while the option for it is on.
            if (gOption.DelBackMode)
                failure += u"\n「削除前に戻る」で同期前のモデルに戻せます。"_s;
        }
        // Relationships the update made get their lines on every page.
        RefreshRelationAllModels(*doc);
    }
    if (failed) {
        QString text = failure;
        if (!warned.isEmpty())
            text += u"\n\n"_s + warned;
        if (!brokenViews.isEmpty())
            text += u"\n\n"_s + brokenViews;
        if (!passedOver.isEmpty())
            text += u"\n\n"_s + PassedOverList(passedOver);
        text += u"\n\nもう一度比較して、残っている相違点を確認してください。"_s;
        MsgBox(text, MB_OK | MB_ICONWARNING);
    } else if (!passedOver.isEmpty() || !brokenViews.isEmpty() || !warned.isEmpty()) {
        QStringList parts;
        if (!warned.isEmpty())
            parts << warned;
        if (!passedOver.isEmpty())
            parts << PassedOverList(passedOver);
        if (!brokenViews.isEmpty())
            parts << brokenViews;
        MsgBox(u"データベース同期が完了しましたが、"_s + parts.join(u"\n\n"_s), MB_OK | MB_ICONWARNING);
    } else {
        MsgBox(u"データベース同期が完了しました。"_s, MB_OK | MB_ICONINFORMATION);
    }
    // Repainted after a failure as well, because part of the update may have stayed in the model.
    if (TkrModelViewWidget *canvas = owner->ActiveCanvas())
        canvas->viewport()->update();
}

// Lists the connected database first, even if nothing was read from it, then the schemas of the
// entities and views read. Names that FoldAZ makes equal count once, in the spelling met first.
QStringList TfrmDBCompare::ComparedSchemas() const
{
    QStringList schemas;
    QSet<QString> seen;
    auto add = [&](const QString &schema) {
        if (!schema.isEmpty() && !seen.contains(FoldAZ(schema))) {
            seen.insert(FoldAZ(schema));
            schemas << schema;
        }
    };
    add(FSetup.ConnectionDatabase);
    if (FDBModel) {
        for (const TkrEntityInstance *e : FDBModel->Entities())
            add(e->Schema());
        for (const TkrViewInstance *v : FDBModel->Views())
            add(v->GetSchema());
    }
    return schemas;
}

// An empty answer means that no broken view was found. A check that could not be made also gives a
// text, so the caller reports it instead of taking silence for a good result.
QString TfrmDBCompare::BrokenViewsAfterRun()
{
    TkrDbModule *module = CatalogueModuleFor(dtMySQL);
    if (!module || !module->Connected())
        return BrokenViewsUnknownText(u"データベースに接続されていません。"_s);
    try {
        TkrSQLWaitCursor wait;
        const QStringList broken = MyBrokenViews(*module, ComparedSchemas());
        return broken.isEmpty() ? QString() : BrokenViewsText(broken);
    } catch (const EkrError &e) {
        return BrokenViewsUnknownText(e.message());
    }
}

// Sets objects only when it answers true. A failure is not shown, since the synchronisation can go
// on without this list.
bool TfrmDBCompare::ObjectsBeforeRun(QStringList &objects) const
{
    TkrDbModule *module = CatalogueModuleFor(dtMySQL);
    if (!module || !module->Connected())
        return false;
    try {
        TkrSQLWaitCursor wait;
        objects = MyTableObjects(*module, ComparedSchemas());
        return true;
    } catch (const EkrError &) {
        return false;
    }
}

// Reads the objects again and names those missing from the new list; empty means that none is
// gone. The setup and FDBModel do not change during the run, so both readings cover the same
// schemas. A failed reading is told here, as part of the failure text.
QString TfrmDBCompare::ObjectsGoneAfterRun(const QStringList &before) const
{
    const QString unknown = u"実行前にあった制約・キー・インデックスが残っているかを確認できませんでした。\n"_s;
    TkrDbModule *module = CatalogueModuleFor(dtMySQL);
    if (!module || !module->Connected())
        return unknown + u"データベースに接続されていません。"_s;
    try {
        TkrSQLWaitCursor wait;
        const QStringList gone = MyObjectsGone(before, MyTableObjects(*module, ComparedSchemas()));
        return gone.isEmpty() ? QString() : ObjectsGoneText(gone);
    } catch (const EkrError &e) {
        return unknown + e.message();
    }
}

// Writes the tree as it stands, so what the kind buttons leave out of it is not in the file.
void TfrmDBCompare::Excel()
{
    SaveDiffList(ExcelDialog, u"DB同期"_s, [this](const QString &path, const QStringList &headers) {
        WriteDiffList(*FTree, headers, path);
    });
}
