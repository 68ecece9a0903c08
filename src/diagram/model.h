#pragma once
// The document of one open model: the model root, its pages and style, the
// model file with its lock, and the delete backup.
//
// The model window fills in TkrModelWindow (page tabs, object tree); a
// document without a window (a hidden comparison model, a test) works alone.
// Messages that need an answer go through MsgBox; failures are EkrError with
// the user's text, so the caller decides how to show them.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "diagram/modelview.h"
#include "model/modelinstance.h"
#include "platform/filelock.h"

class TkrModelInstance;
class TkrModel;

// What the document needs of its model window.
class TkrModelWindow
{
public:
    virtual ~TkrModelWindow() = default;
    // A page joined the document (its tab is to be made), or is leaving.
    virtual void PageAdded(TkrModelView *page) = 0;
    virtual void PageRemoving(TkrModelView *page) = 0;
    // The page of the active tab; null when none.
    virtual TkrModelView *ActivePage() const = 0;
    virtual void SetActivePage(TkrModelView *page) = 0;
    // The tab index of a page, -1 when it has no tab.
    virtual int PageIndex(const TkrModelView *page) const = 0;
    virtual void SetTabVisible(bool value) = 0;
    // The object tree holds its updates while a paste, a deletion or a load
    // runs; calls nest.
    virtual void TreeBeginUpdate() = 0;
    virtual void TreeEndUpdate() = 0;
    // A page's caption or figures changed as a whole (a sub-model edited).
    virtual void PageChanged(TkrModelView *) {}
};

// Holds the object tree of a document's window while it lives (a paste, a
// deletion, a load), and the model's change summary with it, so the tree
// hears once, at the end; nothing for a document without a window.
class TkrTreeHold
{
public:
    explicit TkrTreeHold(const TkrModel *doc);
    ~TkrTreeHold();
    TkrTreeHold(const TkrTreeHold &) = delete;
    TkrTreeHold &operator=(const TkrTreeHold &) = delete;

private:
    TkrModelWindow *FWindow; // not owned
    std::optional<TkrModelBatch> FBatch;
};

using TChildControlEvent = std::function<void(TkrModelView *, TkrDrawObject *)>;
using TkrModelViewEvent = std::function<void(TkrModelView *)>;

// The program-wide counter of documents and the record of a delete-backup
// restore, which the main window keeps.
struct TkrModelCounter
{
    int ModelID = 0;            // the last number given
    bool FlgDelBK = false;      // a delete backup is being reloaded
    QString DelPasteFileName;   // file of the document the backup is of
    int DelPasteModelID = 0;    // its number
};
TkrModelCounter &ModelCounter();

// The folder of a program instance's delete backups under the option
// TempFolder (the system's temp folder when it is empty): "delbk-" and the
// process id, this instance's without one. Model numbers restart in every
// instance, so each keeps its own.
QString DeleteBackupFolder();
QString DeleteBackupFolder(qint64 pid);
// Removes the delete backups of this instance and of instances no longer
// running (a crash leaves them behind); a running instance keeps its own.
void SweepDeleteBackups();

// Keeps the model root alive until the pages, which the diagram base frees,
// are gone.
struct TkrModelRootHolder
{
    std::unique_ptr<TkrModelInstance> FRoot;
    TkrModelRootHolder();
    ~TkrModelRootHolder();
};

class TkrModel;
// The document a page belongs to; null for a page of a bare diagram.
TkrModel *DocumentOf(const TkrModelView *page);

class TkrModel : private TkrModelRootHolder, public TkrDiagram
{
public:
    // A new empty model root, no page; takes the next model number (not while
    // a delete backup is reloaded).
    TkrModel();
    // Pages first, then the model root; the file lock is released.
    ~TkrModel() override;

    TkrModelWindow *Window() const { return FWindow; }
    void SetWindow(TkrModelWindow *window) { FWindow = window; }

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    int ModelID() const { return FModelID; }

    bool Modified() const override;
    void SetModified(bool value) override;

    TkrModelView *ActiveModelView() const;
    void SetActiveModelView(TkrModelView *page);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);

    // --- File operations ---
    // Opens a model file into this new document. Errors as EkrError with the
    // user's text: missing file, not well-formed (after its own error box,
    // then the silent abort), refused version, inconsistent content. A file
    // another program instance holds is opened read-only after a warning.
    // What the loader left out or changed is shown in one warning at the end.
    // Nothing stays locked when the load fails.
    void LoadFromFile(const QString &AFileName);
    // Writes the document to a temporary file and renames it over the
    // target, then locks the target. On failure the old file, the lock, the
    // file name and Modified are as they were.
    void SaveToFile(const QString &AFileName, int version = 20);
    // The delete backup: written only while the option DelBackMode is on
    // (force: always, for history generations); the lock, the file name and
    // Modified stay as they are.
    void SaveToDelFile(const QString &AFileName, bool force = false);
    // Reloads the document from a delete backup; it takes the file name and
    // number recorded by SaveToDelFile. The lock and read-only mark of
    // replaced (the document this one takes the place of) pass over only once
    // the load has worked, so a failed reload leaves replaced holding its
    // file; without replaced the file is locked anew.
    void LoadFromDelFile(const QString &AFileName, TkrModel *replaced = nullptr);
    // This document's delete backup: a folder of this program instance alone
    // under the option TempFolder, "delbk_" + number + file name.
    QString DelFileName() const;

    // Whether the file was opened read-only (another instance holds it).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    const TkrFileLock &FileLock() const { return FLock; }
    // Releases the lock and the read-only mark (the window closes).
    void ReleaseFile();
    // Exchanges lock and read-only mark with other (a reload that failed
    // after taking them over gives them back).
    void SwapFile(TkrModel &other) noexcept;

    // What the last load left out or read otherwise than stored, as one
    // message for the user; empty when the file was clean.
    QStringList LoadWarnings() const { return FLoadWarnings; }
    QString LoadWarningsText() const;

    // Gives every entity, view, relationship and subtype without a figure on
    // the main page one; boxes at free places that do not overlap.
    void PlaceMissingFigures();

    // The document as the model file's bytes.
    QByteArray DocumentBytes(int version = 20) const;
    // Streams the document to a file through a temporary file renamed over
    // it, as a save does, but leaves the lock, the file name and Modified as
    // they are (history generations, the delete backup).
    void WriteDocument(const QString &AFileName, int version) const;

    // Events, fired by pages and figures, never by the document itself.
    TChildControlEvent OnChildClick;
    TChildControlEvent OnChildDblClick;
    TChildControlEvent OnChildCreate;
    TChildControlEvent OnChildDestroy;
    TkrModelViewEvent OnChangedModelType;
    TkrModelViewEvent OnChangedMode;
    TkrModelViewEvent OnChangedZoom;

    void ModelViewAdded(TkrModelView *page) override;
    void ChildCreated(TkrModelView *page, TkrDrawObject *F) override;
    void ChildDestroying(TkrModelView *page, TkrDrawObject *F) override;
    void ModelViewRemoving(TkrModelView *page) override;
    void ModelViewChanged(TkrModelView *page) override;

protected:
    // The pages in the order of the window's tabs.
    std::vector<qsizetype> PageWriteOrder() const override;

private:
    // Loads the document of a file's bytes (steps after the lock decision).
    void LoadDocument(const QString &AFileName, bool takeLock);
    void ReadDocument(struct TkrModelDocumentData &doc);
    void WriteDocumentTo(TkrXmlWriter &w, int version) const;

    TkrModelWindow *FWindow = nullptr; // not owned
    QString FFileName;
    int FModelID = 0;
    bool FTabVisible = false;
    bool FReadOnly = false;
    TkrFileLock FLock;
    QStringList FLoadWarnings;
    TkrModelView *FActive = nullptr; // without a window
};
