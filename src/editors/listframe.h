#pragma once
// The frame every object list window shares: command bar, find panel, the
// list (a QTreeView over a TkrListRows), status bar, and the common steps:
// refill with the name filter, status text, the two sort rules, reselection
// of the remembered row, open, add, delete (delete backup, the tree held in
// update mode), in-place rename, the shown-model change, the report menu and
// the layout (geometry and "COL" widths) under the list's "GUI\..." key.
//
// A list window is a subclass that hands its rows and a TkrListFrameSetup to
// the constructor, overrides the commands it has (OpenObject, AddObject,
// FreeObjects, ...) and adds its extra commands with AddCommand. Its
// ShowWindow creates it on the stack and calls Execute:
//
//     TfrmFooList f(owner);   // ctor: TfrmListFrame(owner, rows, setup)
//     f.Execute();            // refill, layout, modal loop, layout stored
//
// Ownership: the frame owns the rows (a child QObject); it never owns the
// model objects. The model window (owner) must outlive the frame.

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTreeView>

#include <functional>

#include "common/krtypes.h"
#include "controls/kreditcmd.h"
#include "editorrules/listrows.h"

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class TkrDBMapping;
class TkrModelHost;
class TkrModelInstance;
class TkrStatusBar;
class TkrToolBar;

// How a list starts an in-place rename of a row's caption.
enum class TkrListRename { None, Click, F2AndClick };

// What a list window is and which shared elements it has.
struct TkrListFrameSetup
{
    const char *ObjectName = "frmList"; // the window's object name
    QString Caption;
    QString Key; // under "GUI\" of the program's key, e.g. "ENTITYLIST"
    int HelpContext = 0;
    int Icon = -1; // window icon in the main image list
    QSize ClientSize{592, 366};
    // The report kind (the "HEADER" key of the REPORT elements, e.g.
    // "ENTITY") and, where asked, the "BODY" key; empty: no report menu.
    QString ReportHeader;
    QString ReportBody;
    bool HasAdd = false;       // 追加(&A)
    bool HasDelete = true;     // 削除(&D)
    bool HasShowModel = false; // 対象モデルの変更(&S)
    bool DelBackup = true;     // the delete writes the delete backup first
    bool HasStatus = true;     // the status bar, its panel 0 holding the status text
    bool StoreColumns = true;  // "COL" + i under the key
    bool Reselect = true;      // a refill selects the remembered row
    bool SelectAllKey = true;  // Ctrl+A selects every row (off: the key does nothing)
    TkrListRename Rename = TkrListRename::None;
    // The hints ("short|long") of the shared commands.
    QString OpenHint = QStringLiteral("開く|選択中のオブジェクトを開きます。");
    QString AddHint = QStringLiteral("追加|新しいオブジェクトを追加します。");
    QString DeleteHint = QStringLiteral("削除|選択中のオブジェクトを削除します。");
    QString ExitHint = QStringLiteral("終了|画面を閉じます。");
    int OpenImage = 66;
    int AddImage = 22;
    int DeleteImage = 23;
    int ExitImage = 19;
};

// The list view: copy and select-all of the main window reach it.
class TkrListTreeView : public QTreeView, public TkrEditCommandTarget
{
    Q_OBJECT

public:
    explicit TkrListTreeView(QWidget *parent = nullptr);
    // Copy puts the captions of the selected rows, joined by CR LF, on the
    // clipboard (nothing without a selection or during an edit).
    bool EditCommand(TkrEditCommand command) override;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

class TfrmListFrame : public QDialog
{
    Q_OBJECT

public:
    // rows: the list's rows, owned by the frame from now on.
    TfrmListFrame(TkrModelHost *owner, TkrListRows *rows, const TkrListFrameSetup &setup);
    ~TfrmListFrame() override;

    // Report menu, first refill, layout restored, modal loop, layout stored.
    // hook runs after the refill and the layout, before the loop (the entity
    // list selects its entity there). Returns the modal result.
    int Execute(const std::function<void()> &beforeShow = {});

    // --- Parts ---
    TkrModelHost *Owner() const { return FOwner; }
    TkrModelInstance *Model() const { return FModel; }
    TkrListRows *Rows() const { return FRows; }
    TkrListTreeView *List() const { return FList; }
    QLineEdit *FindBox() const { return FFind; }
    TkrStatusBar *StatusBar() const { return FStatus; }
    TkrToolBar *CommandBar() const { return FCmd; }
    QMenu *PopupMenu() const { return FPopup; }
    const TkrListFrameSetup &Setup() const { return FSetup; }
    // A command by object name ("actEdit", "actDelete", ...); null if none.
    QAction *Command(const QString &name) const;
    QString RegistryKey() const { return QStringLiteral("GUI\\") + FSetup.Key; }

    // --- Selection ---
    // Selected rows in list order.
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    // The first selected row; -1 for none.
    int FirstSelectedRow() const;
    // Objects of the selected rows in list order.
    QList<void *> SelectedObjects() const;
    template <class T> T *SelectedObject() const
    {
        const int r = FirstSelectedRow();
        return r < 0 ? nullptr : FRows->ObjectAt<T>(r);
    }
    // Clears the selection, selects row and makes it current.
    void SelectOnly(int row);

    // --- Shared steps ---
    // Rebuilds the rows with the filter, reselects the remembered row (or
    // the last) and writes the status; cursor and status also on an exception.
    void Refill();
    // Remembers the first selected row's position for the next refill.
    void RememberRow();
    int RememberedRow() const { return FRemembered; }
    void UpdateStatus();
    // Enables every command by its rule (also on each selection change).
    void UpdateActions();
    // The layout under the key: restore (only when the key exists) and store.
    void LoadLayout();
    void SaveLayout();

    // The shared commands, as their buttons and keys run them.
    void OpenExecute();
    void AddExecute();
    void DeleteExecute();
    void ShowModelExecute(TkrShowType type);
    // The find box's text becomes the filter of this and every later refill.
    void FindExecute();

    // The report output of the report menu: report name, output folder
    // (ending in "/") and the selected objects in list order. The report
    // items stay disabled while it is empty.
    static std::function<void(TfrmListFrame *, const QString &report, const QString &folder,
                              const QList<void *> &objects)>
        ReportOutput;
    // The folder browser of the report output ("フォルダを選択して下さい。");
    // empty: cancelled. Tests answer it.
    static std::function<QString(QWidget *parent, const QString &start)> FolderDialog;
    // Test hook: called with the frame once its modal loop runs.
    static std::function<void(TfrmListFrame *)> OnShown;

protected:
    // --- What a list states ---
    // Open on the selected row (after the position was remembered); the
    // frame refills afterwards.
    virtual void OpenObject(void *) {}
    // The editor of a new object; the frame refills afterwards.
    virtual void AddObject() {}
    // The kind named in "この%sを削除しますか？".
    virtual QString DeleteKind() const { return {}; }
    // A refusal text when the objects (selected, last first) may not be
    // deleted; checked before anything is written or freed.
    virtual QString DeleteRefusal(const QList<void *> &) const { return {}; }
    // Frees the objects (selected, last first) while the tree is in update
    // mode.
    virtual void FreeObjects(const QList<void *> &) {}
    // Sets the shown model of an object and repaints its figures.
    virtual void SetShowType(void *, TkrShowType) {}
    // Extra enable rules, run by UpdateActions.
    virtual void UpdateExtraActions() {}
    // After an in-place rename: the object's tree nodes show the new name.
    // Lists of objects that are no model objects name their nodes themselves.
    virtual void RenameInTree(void *object);

    // Adds a command: an action named name, in the pop-up menu (popup) and
    // before 終了 on the command bar (toolbar); enabled by enabled (null:
    // always); run runs it.
    QAction *AddCommand(const char *name, const QString &caption, const QString &hint, int image,
                        std::function<bool()> enabled, std::function<void()> run, bool popup = true,
                        bool toolbar = false);
    // "DBマッピングの変更" with that status text (may be empty), enabled while
    // the list shows several DB mappings (multiDB) and a row is selected:
    // picker asks for the mapping (true: a choice was made; null: none),
    // apply gives its ID (0 for none) to the selected rows' objects, and the
    // list and the page show the change.
    using DBMappingPicker = std::function<bool(TkrModelHost *, TkrDBMapping *&)>;
    void AddDBMappingCommand(const QString &status, std::function<bool()> multiDB,
                             const DBMappingPicker &picker,
                             std::function<void(const QList<void *> &, qint64)> apply);
    // A separator in the pop-up menu.
    void AddPopupSeparator();
    // Whether at least one row is selected (the usual enable rule).
    bool HasSelection() const { return SelectedCount() > 0; }

    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildReportMenu();
    void ReportClick(const QString &report);

    TkrModelHost *FOwner;
    TkrModelInstance *FModel;
    TkrListRows *FRows; // child
    TkrListFrameSetup FSetup;
    TkrToolBar *FCmd = nullptr;
    QWidget *FFindPanel = nullptr;
    QToolButton *FFindButton = nullptr;
    QLineEdit *FFind = nullptr;
    TkrListTreeView *FList = nullptr;
    TkrStatusBar *FStatus = nullptr;
    QMenu *FPopup = nullptr;
    QMenu *FShowMenu = nullptr;
    QAction *FExit = nullptr;
    QList<QPair<QAction *, std::function<bool()>>> FRules;
    QList<QAction *> FReportItems;
    int FRemembered = 0;
};
