#pragma once
#include <QHash>
#include <QMainWindow>
#include <QUrl>

#include <functional>

#include "controls/mainhost.h"
#include "appcore/reportmenu.h"
#include "db/dbmodule.h"
#include "diagram/modelview.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMdiArea;
class QMenu;
class QToolBar;
class TfrmERD;
class THTMLHelp;
class TkrMemoProp;
class TkrImageList;
class TkrNewsInfo;

// What the update handlers of an action ask before enabling it.
enum class TkrActionRule {
    Always,       // no update handler
    Diagram,      // a model window is active
    History,      // ... and its model has a file name
    DBMapping,    // ... and targets SQL Server with several databases
    OraSQL,       // ... and targets Oracle, SQL Server or DB2
    BufferPool,   // ... and targets DB2
    Select,       // ... and its canvas has a selected figure
    Select2,      // ... two of them
    Select3,      // ... three of them
    SelectAttr,   // ... an attribute row of an entity shown in both models
    Undo,
    Redo,
    CutDelete,
    Copy,
    Paste,
    SelectAll,
    DelPaste,
    Logoff,       // a catalogue connection is open
};

// One command of the main window: its name, caption, shortcut, hint
// ("short|long"), the menu it stands in, its enable rule and its position in
// the main image list (-1 none). Commands whose
// windows come later have no handler yet: they stay disabled until one is
// installed with SetCommand.
struct TkrActionDef
{
    const char *Name;
    const char16_t *Caption;
    const char *Shortcut;
    const char16_t *Hint;
    TkrActionRule Rule;
    int ImageIndex = -1;
};
extern const QList<TkrActionDef> kMainActions;

// The program's main window: the MDI frame that holds the model windows.
class TfrmMain : public QMainWindow, public TkrMainHost
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // File dialogs go through these, so tests can answer them. The save
    // dialog also returns the file type entry (1-based) the user chose.
    static std::function<QString()> OpenDialog;
    static std::function<QString(int *entry)> SaveDialog;
    // The PDF file a print goes to; empty cancels.
    static std::function<QString()> PdfDialog;
    // The background colour dialog: the chosen colour, or invalid on cancel.
    static std::function<QColor(const QColor &initial)> ColorDialog;
    // Whether the internet can be reached, for the news check; none: the
    // system's answer.
    static std::function<bool()> NewsProbe;
    QMdiArea *MdiArea() const { return FMdi; }
    // The program's pictures: icons, and the 20 px command-button copies.
    TkrImageList *imgMain() const { return FImgMain; }
    TkrImageList *imgButton() const { return FImgButton; }
    QAction *Action(const QString &name) const { return FActions.value(name); }
    QComboBox *ZoomBox() const { return FZoom; }
    QComboBox *ShowModelBox() const { return FShowModel; }
    // The window state the layout asks for at start-up (0, 1 or 2).
    int StoredWindowState() const { return FWindowState; }
    // The model window of the active MDI child; null for none.
    TfrmERD *GetActiveWindow() const;
    QList<TfrmERD *> ModelWindows() const;

    // Installs the handler of a command; the command is enabled by its rule from then on.
    void SetCommand(const QString &name, std::function<void()> handler);
    // Whether a command has its handler (commands of later windows wait for theirs).
    bool HasCommand(const QString &name) const;
    // The report definitions of the report folder, read again into the file
    // menu and the model windows' report menus.
    void GetPrintMenu();
    // The edit menu the SQL editors show.
    QMenu *popEdit() const { return FPopEdit; }
    // The settings of new SQL editors: the editor options and the reserved
    // words of the active model's target type.
    TkrMemoProp prpEditor() const;
    THTMLHelp *hlpMain() const { return FHelp; }
    // Runs the update handlers now (the idle timer also runs them).
    void UpdateActions();

    // --- Files ---
    TfrmERD *NewModel();
    // Closes the active model window when it holds an unchanged model without
    // entities, to make room for the one about to open. The window that then
    // comes to the front takes its maximised state, and so does the new one.
    void CloseEmptyActiveWindow() override;
    // Opens a file in a new model window; null when a window of that file
    // was already open (it comes to the front). A load error is shown under
    // that file's name; the caller then gets the silent abort.
    TfrmERD *LoadFile(const QString &fileName);
    // Save As for a window; true when written.
    bool SaveFile(TfrmERD *window);
    // Plain save of a window (read-only and new models go to Save As).
    bool SaveWindow(TfrmERD *window);
    // Replaces the active model window by the model of a delete backup.
    TfrmERD *LoadDelFile(const QString &fileName, bool callBK);
    // The files named on the command line; a new model when there are none;
    // then the news check when the options allow it. A file that fails
    // stops the rest.
    void OpenStartupFiles(const QStringList &files);
    void RefreshRecentMenu();
    // The open model windows at the end of the window menu, the active one
    // ticked; filled each time the menu opens.
    void RefreshWindowMenu();
    // Local files dropped on the window open as models; a failing one shows
    // its message and the others still open.
    void OpenDroppedFiles(const QList<QUrl> &urls);

    // The version each Save As file type writes, by 1-based entry.
    static int SaveAsVersion(int entry);
    static QString SaveAsFilter();

    // --- Diagram tools ---
    // Pushes the ticked tool onto the active canvas.
    void actDiagramExecute(QAction *sender = nullptr);
    void cmbZoomSelect();
    void actZoomUpExecute();
    void actZoomDownExecute();
    void actZoomNormalExecute();
    void actZoomAjustExecute();
    void cmbShowModelSelect();
    // Switches the active page to the other model type and back, so every
    // figure works out again what it shows (after an option that changes it).
    void RefreshShownModel();
    // The model type by the ticked radio item of the view menu.
    void mnuModelTypeClick();
    // Flips the radio items, then shows the model they name.
    void actChangeModelTypeExecute();
    // The notation by the ticked item of the notation sub-menu, for the model
    // the page shows.
    void mnuERDClick();
    // Names the nameless relationships of the active model and marks the
    // logical-only ones (after entity edits and new relationship lines).
    void ChangeRelationShowType();
    // Sets the check marks of the view menu from the active page.
    void mnuViewClick();
    TkrNewsInfo *NewsInfo() const { return FNews; }
    // Progress of a long run with the Escape hint in status panel 1, painted
    // at once; (0, 0) the hint alone, MaxCount 0 or below a plain count.
    void SetLoopMessage(int NowCount, int MaxCount) override;
    void ClearLoopMessage() override;

    // TkrMainHost, for the windows below app/.
    QWidget *MainWidget() override { return this; }
    bool HasModelWindows() const override;
    TkrModelHost *ActiveModelHost() const override;
    TkrModelHost *NewModelHost() override;
    void ZoomToFit() override { actZoomAjustExecute(); }

    // Cleared while a script or reverse run is under way, set when it ends;
    // the program state the database runs share.
    bool &gbSQLexitFlg = DbProgramState().gbSQLexitFlg;
    // The forward-engineering setup's "トリガー" box.
    bool flgTrgForward = false;
    // The entity order of the last report output run ("論理名順" true).
    bool &flgRepSort = ReportProgramState().flgRepSort;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateDiagramCommands();
    // The active page, for commands on the diagram; null without a model window.
    TkrModelView *ActiveView() const;
    // The frame's layout under "GUI\MAIN": window state, status bar, page
    // tabs and each tool bar's place, visibility and floating state.
    void LoadLayout();
    void SaveLayout();
    // The tool bars' places in the top band, each row left to right.
    QList<QList<QToolBar *>> DefaultToolBarRows() const;
    // Docks the bars row by row; a bar missing from visible is shown.
    void DockToolBars(const QList<QList<QToolBar *>> &rows, const QHash<QToolBar *, bool> &visible);
    // Each bar's bounds as stored: docked ones relative to the top band.
    QHash<QToolBar *, QRect> ToolBarRects();
    QPoint ToolBarOrigin() const;
public:
    // Docks the eight tool bars at their default places and shows them.
    void ResetToolBars();
private:
    QAction *AddAction(const TkrActionDef &def);
    TfrmERD *AddModelWindow();
    void WindowActivated(TfrmERD *window);
    void ModeChanged(TkrModelViewMode mode);
    void ZoomChanged(float zoom);
    // The relationship tools and the relationship list take the image
    // positions of the notation.
    void SetRelationImages(TkrERDType type);
    void SelectZoomRow(float zoom);
    bool Enabled(TkrActionRule rule, TfrmERD *window) const;
    void EditCommand(int command);
    void RunCommand(const QString &name);

    QMdiArea *FMdi = nullptr;
    TkrImageList *FImgMain = nullptr;
    TkrImageList *FImgButton = nullptr;
    QHash<QString, QAction *> FActions;
    QHash<QString, std::function<void()>> FCommands;
    QHash<QAction *, TkrActionRule> FRules;
    QActionGroup *FTools = nullptr;
    QAction *FRecent[10] = {};
    QAction *FRecentSeparator = nullptr;
    QMenu *FWindowMenu = nullptr;
    QList<QAction *> FWindowItems; // owned by FWindowMenu
    QComboBox *FZoom = nullptr;
    QComboBox *FShowModel = nullptr;
    int FWindowState = 2; // as stored: 0 normal, 1 minimised, 2 maximised
    bool FPageTab = true;
    bool m_settingsErrorShown = false;
    // Whether the clipboard holds text to paste; followed by its signal, as
    // asking the clipboard on every update would cost a round trip each time.
    bool FClipboardHasText = false;
    TkrNewsInfo *FNews = nullptr;
    QList<QAction *> FShowLevels;
    QHash<QAction *, int> FToggles; // menu item -> TkrDisplayToggle
    // The view menu's model-type and notation radio items; enabled while a
    // model window is active.
    QAction *FShowLogical = nullptr;
    QAction *FShowPhysical = nullptr;
    QAction *FERDIDEF1X = nullptr;
    QAction *FERDIE = nullptr;
    QMenu *FReportMenu = nullptr;
    QMenu *FHomePageMenu = nullptr;
    QMenu *FPopEdit = nullptr;
    THTMLHelp *FHelp = nullptr;
    TkrDatabaseType FReserveWordType = dtOracle;
};

extern TfrmMain *frmMain;
// The print dialog's last zoom choice (0 full size, 1 fit on one page, 2 a
// given percentage): the preview fits each sub-model it switches to while it
// is 1.
extern int gintZoomindex;
