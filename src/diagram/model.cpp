#include "diagram/model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "common/kroption.h"
#include "common/krutils.h"
#include "diagram/clearroute.h"
#include "common/xmlwriter.h"
#include "diagram/entitybox.h"
#include "diagram/freeplace.h"
#include "diagram/importplace.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelxml.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/filelock.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

QString ReadOnlyOpenText()
{
    return u"読み取り専用であるか別のユーザーが展開しているため、読み取り専用で開きます。"_s;
}

QString FileInUseText()
{
    return u"そのファイルは他のユーザーが既に展開しています。"_s;
}

} // namespace

TkrModelCounter &ModelCounter()
{
    static TkrModelCounter counter;
    return counter;
}

QString DeleteBackupFolder()
{
    return DeleteBackupFolder(QCoreApplication::applicationPid());
}

QString DeleteBackupFolder(qint64 pid)
{
    const QString base = gOption.TempFolder.isEmpty() ? QDir::tempPath() : gOption.TempFolder;
    return QDir(base).filePath(u"delbk-%1"_s.arg(pid));
}

void SweepDeleteBackups()
{
    const QString own = QFileInfo(DeleteBackupFolder()).fileName();
    QDir base(QFileInfo(DeleteBackupFolder()).absolutePath());
    static const QRegularExpression folderName(u"^delbk-(\\d+)$"_s);
    for (const QString &name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = folderName.match(name);
        if (!m.hasMatch() || (name != own && krProcessRunning(m.captured(1).toLongLong())))
            continue;
        QDir dir(base.filePath(name));
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (fi.fileName().startsWith(u"delbk_"_s)) // case matters
                QFile::remove(fi.absoluteFilePath());
        base.rmdir(name); // only when nothing else is left
    }
}

TkrModel *DocumentOf(const TkrModelView *page)
{
    return page ? dynamic_cast<TkrModel *>(page->Model()) : nullptr;
}

TkrTreeHold::TkrTreeHold(const TkrModel *doc)
    : FWindow(doc ? doc->Window() : nullptr)
{
    if (FWindow)
        FWindow->TreeBeginUpdate();
    if (doc)
        FBatch.emplace(doc->Instance());
}

TkrTreeHold::~TkrTreeHold()
{
    // The summary first, so the tree takes it in the same update.
    FBatch.reset();
    if (FWindow)
        FWindow->TreeEndUpdate();
}

TkrModelRootHolder::TkrModelRootHolder()
    : FRoot(std::make_unique<TkrModelInstance>())
{
}

TkrModelRootHolder::~TkrModelRootHolder() = default;

TkrModel::TkrModel()
    : TkrDiagram(FRoot.get())
{
    TkrModelCounter &c = ModelCounter();
    // A document reloaded from its delete backup keeps the number of the one
    // it replaces, so the counter does not advance for it.
    if (!c.FlgDelBK)
        ++c.ModelID;
    c.FlgDelBK = false;
    FModelID = c.ModelID;
    SetModified(false);
}

TkrModel::~TkrModel()
{
    // The pages unlink their figures from the model objects, which must
    // still be there.
    DeleteModelViews();
    FLock.unlock();
}

bool TkrModel::Modified() const
{
    return Instance() && Instance()->Modified();
}

void TkrModel::SetModified(bool value)
{
    if (Instance())
        Instance()->SetModified(value);
}

void TkrModel::ModelViewAdded(TkrModelView *page)
{
    FActive = page;
    if (FWindow) {
        FWindow->PageAdded(page);
        FWindow->SetActivePage(page);
    }
    SetModified(true);
}

void TkrModel::ChildCreated(TkrModelView *page, TkrDrawObject *F)
{
    if (OnChildCreate)
        OnChildCreate(page, F);
}

void TkrModel::ChildDestroying(TkrModelView *page, TkrDrawObject *F)
{
    if (OnChildDestroy)
        OnChildDestroy(page, F);
}

void TkrModel::ModelViewChanged(TkrModelView *page)
{
    if (FWindow)
        FWindow->PageChanged(page);
}

void TkrModel::ModelViewRemoving(TkrModelView *page)
{
    if (FActive == page)
        FActive = nullptr;
    if (FWindow)
        FWindow->PageRemoving(page);
}

TkrModelView *TkrModel::ActiveModelView() const
{
    if (FWindow)
        return FWindow->ActivePage();
    return FActive;
}

void TkrModel::SetActiveModelView(TkrModelView *page)
{
    FActive = page;
    if (FWindow)
        FWindow->SetActivePage(page);
}

void TkrModel::SetTabVisible(bool value)
{
    FTabVisible = value;
    if (FWindow) {
        TkrModelView *active = FWindow->ActivePage();
        FWindow->SetTabVisible(value);
        if (active)
            FWindow->SetActivePage(active);
    }
}

QString TkrModel::LoadWarningsText() const
{
    if (FLoadWarnings.isEmpty())
        return QString();
    return u"モデルファイルの読み込みで次の点を変更しました。\n\n"_s + FLoadWarnings.join(u'\n');
}

QString TkrModel::DelFileName() const
{
    // A folder of this instance alone: another instance must neither restore
    // nor sweep ours.
    return QDir(DeleteBackupFolder()).filePath(u"delbk_%1%2"_s.arg(FModelID).arg(QFileInfo(FFileName).fileName()));
}

std::vector<qsizetype> TkrModel::PageWriteOrder() const
{
    std::vector<qsizetype> order = TkrDiagram::PageWriteOrder();
    // Pages in tab order; a page without a tab keeps its list place.
    if (FWindow && order.size() > 1) {
        auto key = [this](qsizetype i) {
            const int tab = FWindow->PageIndex(ModelView(i));
            return tab >= 0 ? tab : int(i);
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    }
    return order;
}

void TkrModel::WriteDocumentTo(TkrXmlWriter &w, int version) const
{
    const TkrModelView *active = ActiveModelView();
    WriteModelDocument(w, *Instance(), active ? active->Caption() : QString(), version,
                       [this](TkrXmlWriter &out) { WriteElements(out); });
}

QByteArray TkrModel::DocumentBytes(int version) const
{
    return ModelXmlBytes([&](TkrXmlWriter &w) { WriteDocumentTo(w, version); });
}

void TkrModel::WriteDocument(const QString &AFileName, int version) const
{
    SaveModelXml(AFileName, [&](TkrXmlWriter &w) { WriteDocumentTo(w, version); });
}

void TkrModel::SaveToFile(const QString &AFileName, int version)
{
    TkrSQLWaitCursor wait;
    const QString target = QFileInfo(AFileName).absoluteFilePath();
    const bool ours = FLock.isLocked() && QFileInfo(FLock.path()).absoluteFilePath() == target;
    // Another instance has the file open: overwriting would lose its work.
    if (!ours && QFileInfo::exists(target) && IsFileLocked(target))
        throw EkrError(FileInUseText());
    // No widened pen may reach the file.
    for (qsizetype i = 0; i < ModelViewCount(); ++i)
        ModelView(i)->ClearHighlight(2);
    WriteDocument(target, version);
    FFileName = AFileName;
    SetModified(false);
    // The rename gave the file a new inode: lock that one.
    FLock.lock(target);
    FReadOnly = false;
}

void TkrModel::SaveToDelFile(const QString &AFileName, bool force)
{
    if (!force && !gOption.DelBackMode)
        return;
    TkrModelCounter &c = ModelCounter();
    c.DelPasteFileName = FFileName;
    c.DelPasteModelID = FModelID;
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    WriteDocument(AFileName, kModelFileVersion);
}

void TkrModel::ReadDocument(TkrModelDocumentData &doc)
{
    // The document brings its own model root; a new document has no page.
    DeleteModelViews();
    FLoadWarnings = doc.Warnings;
    TkrModelInstance *old = FRoot.release();
    FRoot = std::move(doc.Model);
    SetInstance(FRoot.get());
    delete old;
    FActive = nullptr;
    TakeReadWarnings();
    TkrXmlNumberNotes numberNotes;
    ReadElements(doc.OtherElements);
    FLoadWarnings += TakeReadWarnings();
    FLoadWarnings += numberNotes.Take();
    // A file without pages (as an import writes it) still opens on its main
    // page, where every object then gets a figure.
    if (ModelViewCount() == 0)
        (new TkrModelView(this))->SetCaption(u"メインモデル"_s);
    if (TkrModelView *main = MainModel()) {
        SetActiveModelView(main);
        for (qsizetype i = 0; i < ModelViewCount(); ++i) {
            if (ModelView(i)->Caption() == doc.ActiveView) {
                SetActiveModelView(ModelView(i));
                break;
            }
        }
    }
}

void TkrModel::LoadDocument(const QString &AFileName, bool takeLock)
{
    TkrSQLWaitCursor wait;
    TkrTreeHold hold(this);
    if (!QFileInfo::exists(AFileName))
        throw EkrError(ModelFileMissingErrorText());
    TkrModelDocumentData doc;
    try {
        doc = LoadModelDocument(AFileName);
    } catch (const EkrError &e) {
        if (e.message() == ModelFileFormatErrorText()) {
            MsgBox(e.message(), MB_ICONERROR | MB_OK);
            throw EAbort();
        }
        throw;
    }
    // A lock this document holds on the file already (lent by the window of
    // the file) is no part of this load and survives its failure.
    const bool held = FLock.isLocked() && QFileInfo(FLock.path()).canonicalFilePath() ==
                                              QFileInfo(AFileName).canonicalFilePath();
    if (takeLock && !held) {
        const bool writable = QFileInfo(AFileName).isWritable();
        if (!writable || FLock.lock(AFileName) != TkrFileLock::Result::Locked) {
            FLock.unlock();
            MsgBox(ReadOnlyOpenText(), MB_ICONWARNING | MB_OK);
            FReadOnly = true;
        } else {
            FReadOnly = false;
        }
    }
    try {
        {
        TkrModelInstance &m = *doc.Model;
        m.BeginUpdate();
        struct End
        {
            TkrModelInstance &m;
            ~End() { m.EndUpdate(); }
        } end{m};
        ReadDocument(doc);
        }
        // Outside the update, so the new lines route themselves.
        PlaceMissingFigures();
        // What the load laid out is not a step the user can undo.
        for (qsizetype i = 0; i < ModelViewCount(); ++i)
            ModelView(i)->ClearUndo();
    } catch (...) {
        // Nothing of a failed load stays locked: the same session would
        // otherwise find its own file in use.
        if (!held) {
            FLock.unlock();
            FReadOnly = false;
        }
        throw;
    }
}

void TkrModel::LoadFromFile(const QString &AFileName)
{
    // What the load says is about this file, whichever model is active.
    TkrMsgBoxTitle title(QFileInfo(AFileName).fileName());
    LoadDocument(AFileName, true);
    FFileName = AFileName;
    SetModified(false);
    // What the load left out or changed is said once, so nothing goes unseen.
    if (!FLoadWarnings.isEmpty())
        MsgBox(LoadWarningsText(), MB_ICONWARNING | MB_OK);
}

void TkrModel::LoadFromDelFile(const QString &AFileName, TkrModel *replaced)
{
    LoadDocument(AFileName, false);
    const TkrModelCounter &c = ModelCounter();
    FFileName = c.DelPasteFileName;
    FModelID = c.DelPasteModelID;
    FLock.unlock();
    FReadOnly = false;
    const QString target = QFileInfo(FFileName).absoluteFilePath();
    if (replaced && !FFileName.isEmpty() &&
        QFileInfo(replaced->FFileName).absoluteFilePath() == target) {
        // Same file: its lock and mark move over, never released between.
        SwapFile(*replaced);
    } else if (!FFileName.isEmpty() && QFileInfo::exists(FFileName)) {
        // Take the lock again, or mark the file read-only when someone else
        // has it now.
        FReadOnly = !QFileInfo(FFileName).isWritable() || FLock.lock(FFileName) != TkrFileLock::Result::Locked;
    }
    SetModified(false);
}

void TkrModel::SwapFile(TkrModel &other) noexcept
{
    FLock.swap(other.FLock);
    std::swap(FReadOnly, other.FReadOnly);
}

void TkrModel::ReleaseFile()
{
    FLock.unlock();
    FReadOnly = false;
}

void TkrModel::PlaceMissingFigures()
{
    TkrModelView *main = MainModel();
    TkrModelInstance *m = Instance();
    if (!main || !m)
        return;
    const QSet<const TkrModelObject *> shown = ShownObjects(main);
    int missing = 0;
    for (TkrEntityInstance *e : m->Entities())
        missing += shown.contains(e) ? 0 : 1;
    for (TkrViewInstance *v : m->Views())
        missing += shown.contains(v) ? 0 : 1;
    if (missing > 0) {
        TkrFreePlacer placer(main, missing);
        for (TkrEntityInstance *e : m->Entities())
            if (!shown.contains(e))
                placer.Place(new TkrEntity(main, e));
        for (TkrViewInstance *v : m->Views())
            if (!shown.contains(v))
                placer.Place(new TkrView(main, v));
    }
    AddMissingLines(main, shown);
}
