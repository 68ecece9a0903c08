/*
 * Implements the modal list dialog that concrete lists derive from: command bar, find box,
 * multi-select list, status bar and popup menu, shaped by a setup record. Execute fills the rows,
 * restores the layout and runs the loop; commands then act on the selected rows' objects through
 * methods the derived list supplies. Finding, opening, adding and deleting end in Refill, so row
 * numbers taken before it are stale. Enabled states come from a table of rules that is run again
 * on selection changes, on refills and when the popup opens.
 */
#include "editors/listframe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "appcore/reportmenu.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krstsbar.h"
#include "diagram/drawobject.h"
#include "diagram/model.h"
#include "diagram/basestyle.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "platformgui/krapplication.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// While this is empty the report items stay disabled and ReportClick returns at once.
std::function<void(TfrmListFrame *, const QString &, const QString &, const QList<void *> &)>
    TfrmListFrame::ReportOutput;
// Replaceable as a whole; an empty result means that no folder was chosen and ends the report.
std::function<QString(QWidget *, const QString &)> TfrmListFrame::FolderDialog = [](QWidget *parent,
                                                                                    const QString &start) {
    return QFileDialog::getExistingDirectory(parent, u"フォルダを選択して下さい。"_s, start,
                                             QFileDialog::ShowDirsOnly);
};
std::function<void(TfrmListFrame *)> TfrmListFrame::OnShown;

namespace {

// The find box upper-cases what is typed.
class TUpperValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts whatever it is. QLineEdit emits returnPressed only
    // for acceptable input, so Enter in the find box is never held back.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Row images from the main list, and the colour square of a DB-mapping cell:
// a 13 x 13 square in the list's text colour around the mapping's colour,
// the text after it.
class TListDelegate : public TkrImageDelegate
{
public:
    using TkrImageDelegate::TkrImageDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant square = index.data(TkrListRows::SquareRole);
        // Cells without a valid colour, ordinary text and image cells among them, keep the base
        // painting.
        if (!square.isValid() || !square.value<QColor>().isValid()) {
            TkrImageDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QColor ink;
        // The cell goes down first and the square on top of it; the call also yields the text and
        // the ink that both drawing steps below need.
        const QString text = DrawCellWithoutText(p, opt, &ink);
        const QRect r = opt.rect;
        p->save();
        // A cell without text shows the colour as a bar across the column.
        const int w = text.isEmpty() ? std::max(2, r.width() - 6) : 13;
        // The bar leaves 3 pixels on each side: an empty cell 60 pixels wide gets a bar of 54. The
        // lower bound of 2 keeps the width positive in a column dragged almost shut.
        PaintMappingSquare(p, QRect(r.left() + 3, r.top() + 2, w, 13), ink, square.value<QColor>());
        p->setPen(ink);
        // The text starts at 19: 3 pixels of margin, the 13 of the square and 3 of gap.
        p->drawText(QRect(r.left() + 19, r.top(), r.width() - 19, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    text);
        p->restore();
    }
};

} // namespace

TkrListTreeView::TkrListTreeView(QWidget *parent) : QTreeView(parent) {}

// Returns true only for a command carried out here. Copy is left alone while a cell is being
// edited, so that it does not replace the clipboard with row captions.
bool TkrListTreeView::EditCommand(TkrEditCommand command)
{
    auto *rows = qobject_cast<TkrListRows *>(model());
    if (!rows)
        return false;
    if (command == TkrEditCommand::SelectAll) {
        selectAll();
        return true;
    }
    if (command != TkrEditCommand::Copy || Editing())
        return false;
    QModelIndexList sel = selectionModel()->selectedRows();
    if (sel.isEmpty())
        return false;
    // The selection model does not promise row order, so the rows are sorted to copy the captions
    // as they stand on screen.
    std::sort(sel.begin(), sel.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList captions;
    captions.reserve(sel.size());
    for (const QModelIndex &i : sel)
        captions << rows->Text(i.row(), 0);
    // Only column 0 is copied, one caption to a line; three rows give three lines with no break
    // after the last.
    QApplication::clipboard()->setText(captions.join(u"\r\n"_s));
    return true;
}

TfrmListFrame::TfrmListFrame(TkrModelHost *owner, TkrListRows *rows, const TkrListFrameSetup &setup)
    : QDialog(owner->HostWidget()), FOwner(owner), FModel(owner->Model()->Instance()), FRows(rows), FSetup(setup)
{
    // The dialog becomes the parent of the rows and deletes them with itself, so a caller passes a
    // heap object and does not free it.
    FRows->setParent(this);
    // A list that did not lay out its columns gets them here: a view with
    // no columns shows nothing and its selection holds no rows.
    if (FRows->columnCount() == 0)
        FRows->BuildColumns();
    setObjectName(QLatin1String(setup.ObjectName));
    setWindowTitle(setup.Caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", setup.HelpContext);
    if (setup.Icon >= 0)
        setWindowIcon(MainImage(setup.Icon));
    resize(setup.ClientSize);
    setSizeGripEnabled(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FCmd = new TkrToolBar(this);
    FCmd->setObjectName(u"tolCmd"_s);
    FCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    root->addWidget(FCmd);

    FFindPanel = new QWidget(this);
    FFindPanel->setObjectName(u"pnlFind"_s);
    FFindPanel->setFixedHeight(24);
    auto *findRow = new QHBoxLayout(FFindPanel);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->setSpacing(0);
    FFindButton = new QToolButton(FFindPanel);
    FFindButton->setObjectName(u"btnFind"_s);
    FFindButton->setFixedSize(24, 24);
    FFindButton->setToolTip(u"名称検索"_s);
    FFindButton->setIcon(MainImage(imgFind));
    FFind = new QLineEdit(FFindPanel);
    FFind->setObjectName(u"txtFind"_s);
    FFind->setValidator(new TUpperValidator(FFind));
    findRow->addWidget(FFindButton);
    findRow->addWidget(FFind, 1);
    root->addWidget(FFindPanel);
    connect(FFindButton, &QToolButton::clicked, this, [this] { FindExecute(); });
    connect(FFind, &QLineEdit::returnPressed, this, [this] { FindExecute(); });

    FList = new TkrListTreeView(this);
    FList->setObjectName(u"lstList"_s);
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setItemsExpandable(false);
    FList->setAllColumnsShowFocus(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont font(u"ＭＳ ゴシック"_s);
    font.setPixelSize(13);
    FList->setFont(font);
    // This has to precede the selectionChanged connection below: setModel gives the view a new
    // selection model, and a connection to the former one would report nothing.
    FList->setModel(FRows);
    FList->setItemDelegate(new TListDelegate(TkrListRows::ImageRole, FList));
    FList->header()->setSectionsClickable(true);
    FList->header()->setSortIndicatorShown(true);
    FList->header()->setStretchLastSection(false);
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    switch (setup.Rename) {
    case TkrListRename::None:
        FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        break;
    case TkrListRename::Click:
        FList->setEditTriggers(QAbstractItemView::SelectedClicked);
        break;
    case TkrListRename::F2AndClick:
        // The trigger is the same as for Click because F2 is handled in eventFilter, which edits
        // column 0 instead of the current cell.
        FList->setEditTriggers(QAbstractItemView::SelectedClicked);
        break;
    }
    // The filter sees Enter, Delete, F2 and Ctrl+A before the view can act on them.
    FList->installEventFilter(this);
    root->addWidget(FList, 1);
    connect(FList->header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        FRows->ColumnClick(logical);
        // The arrow is read back from the rows, since they decide the sort column and direction.
        FList->header()->setSortIndicator(FRows->SortColumn(), FRows->SortOrder());
    });
    connect(FList, &QAbstractItemView::doubleClicked, this, [this] { OpenExecute(); });
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateStatus();
        UpdateActions();
    });
    connect(FRows, &TkrListRows::ObjectRenamed, this, [this](void *object) { RenameInTree(object); });

    FStatus = new TkrStatusBar(this);
    FStatus->setObjectName(u"stsList"_s);
    FStatus->AddPanel(320);
    FStatus->AddPanel(50);
    root->addWidget(FStatus);
    // Lists without a status text have no status bar at all.
    FStatus->setVisible(setup.HasStatus);

    FPopup = new QMenu(this);
    FPopup->setObjectName(u"popList"_s);
    // The report items are offered while a row is selected and the output is there.
    connect(FPopup, &QMenu::aboutToShow, this, [this] {
        UpdateActions();
        for (QAction *a : std::as_const(FReportItems))
            a->setEnabled(HasSelection() && bool(ReportOutput));
    });
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FPopup->exec(FList->viewport()->mapToGlobal(pos)); });

    // The shared commands, in command-bar order: open, add, delete, close.
    auto selected = [this] { return HasSelection(); };
    AddCommand("actEdit", u"開く(&O)"_s, setup.OpenHint, setup.OpenImage, selected,
               [this] { OpenExecute(); }, true, true);
    if (setup.HasAdd)
        AddCommand("actAdd", u"追加(&A)"_s, setup.AddHint, setup.AddImage, nullptr,
                   [this] { AddExecute(); }, true, true);
    if (setup.HasDelete)
        AddCommand("actDelete", u"削除(&D)"_s, setup.DeleteHint, setup.DeleteImage,
                   selected, [this] { DeleteExecute(); }, true, true);
    // Close is created after the shared commands and has no enabling rule. From here on AddCommand
    // inserts bar buttons in front of it, so it stays last whatever a derived list adds.
    FExit = new QAction(u"終了(&X)"_s, this);
    FExit->setObjectName(u"actExit"_s);
    FExit->setProperty("Hint", setup.ExitHint);
    FExit->setToolTip(setup.ExitHint.section(u'|', 0, 0));
    FExit->setStatusTip(setup.ExitHint.section(u'|', 1));
    SetButtonImage(FExit, setup.ExitImage);
    connect(FExit, &QAction::triggered, this, &QDialog::reject);
    FCmd->addAction(FExit);
    if (setup.HasShowModel) {
        FShowMenu = FPopup->addMenu(u"対象モデルの変更(&S)"_s);
        FShowMenu->setObjectName(u"mnuShowModel"_s);
        const struct
        {
            const char *name;
            const char16_t *caption;
            TkrShowType type;
        } shows[] = {{"actShowAll", u"論理・物理モデル(&A)", stAll},
                     {"actShowLogical", u"論理モデルのみ(&L)", stLogical},
                     {"actShowPhysical", u"物理モデルのみ(&L)", stPhysical}};
        for (const auto &s : shows) {
            auto *a = new QAction(QString::fromUtf16(s.caption), this);
            a->setObjectName(QLatin1String(s.name));
            FShowMenu->addAction(a);
            // These actions bypass AddCommand, so they appear in the submenu only and their rule
            // is entered by hand.
            FRules.append({a, selected});
            connect(a, &QAction::triggered, this, [this, t = s.type] { ShowModelExecute(t); });
        }
    }
    for (QWidget *w : FCmd->findChildren<QToolButton *>())
        w->setMinimumWidth(78);
    // Sets the first state of the shared commands. Rules that a derived constructor adds are not
    // in the table yet, so that constructor calls UpdateActions again at its end, as TfrmViewList
    // does.
    UpdateActions();
}

TfrmListFrame::~TfrmListFrame() = default;

// Builds an action, enters its rule and places it in the popup, on the bar, in both or in neither.
// With an empty rule the action never enters the table, so UpdateActions leaves its enabled state
// alone.
QAction *TfrmListFrame::AddCommand(const char *name, const QString &caption, const QString &hint, int image,
                                   std::function<bool()> enabled, std::function<void()> run, bool popup,
                                   bool toolbar)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Hint", hint);
    // A hint holds two parts split by a bar: 追加|ビューを追加します。 gives the tooltip 追加 and the rest as
    // status tip. Without a bar the status tip is empty.
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    if (image >= 0)
        SetButtonImage(a, image);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    if (enabled)
        FRules.append({a, std::move(enabled)});
    if (popup)
        FPopup->addAction(a);
    if (toolbar) {
        if (FExit)
            FCmd->insertAction(FExit, a);
        else
            FCmd->addAction(a);
        if (QWidget *w = FCmd->widgetForAction(a)) {
            // The first three letters of the action name are replaced, so actEdit gives btnEdit;
            // names need a three-letter prefix for this to work.
            w->setObjectName(u"btn"_s + QLatin1String(name).mid(3));
            w->setMinimumWidth(78);
        }
    }
    // Adding the action to the dialog as well lets a shortcut set on it work even when it is in
    // neither the popup nor the bar.
    addAction(a);
    return a;
}

void TfrmListFrame::AddPopupSeparator()
{
    FPopup->addSeparator();
}

// Looks the action up by object name among the dialog's children; null when there is none.
QAction *TfrmListFrame::Command(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Row numbers in ascending order, whatever order they were selected in. SelectedObjects keeps this
// order, and the callers that work from the bottom up rely on it.
QList<int> TfrmListFrame::SelectedRows() const
{
    QList<int> rows;
    const QModelIndexList sel = FList->selectionModel()->selectedRows();
    rows.reserve(sel.size());
    for (const QModelIndex &i : sel)
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TfrmListFrame::SelectedCount() const
{
    return int(FList->selectionModel()->selectedRows().size());
}

// The topmost selected row, or -1 when nothing is selected.
int TfrmListFrame::FirstSelectedRow() const
{
    int first = -1;
    for (const QModelIndex &i : FList->selectionModel()->selectedRows())
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

QList<void *> TfrmListFrame::SelectedObjects() const
{
    QList<void *> out;
    const QList<int> rows = SelectedRows();
    out.reserve(rows.size());
    for (int r : rows)
        out.append(FRows->ObjectAt(r));
    return out;
}

// A row out of range leaves the selection as it is. Setting the current index along with the
// selection makes arrow keys continue from this row.
void TfrmListFrame::SelectOnly(int row)
{
    if (row < 0 || row >= FRows->Count())
        return;
    const QModelIndex i = FRows->index(row, 0);
    FList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmListFrame::Refill()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard runs last, after the row has been selected again, so status and commands reflect
    // the final selection. It also restores the cursor if filling throws.
    const auto done = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        UpdateStatus();
        UpdateActions();
    });
    FRows->Refill();
    FList->header()->setSortIndicator(FRows->SortColumn(), FRows->SortOrder());
    if (FSetup.Reselect && FRows->Count() > 0) {
        // The remembered row may lie past the new end: with 7 remembered and five rows left, row 4
        // is selected. The Count check above keeps an empty list out of this.
        const int row = std::min(FRemembered, FRows->Count() - 1);
        SelectOnly(row);
        FList->scrollTo(FRows->index(row, 0));
    }
}

// With nothing selected the earlier remembered row stays in force.
void TfrmListFrame::RememberRow()
{
    const int r = FirstSelectedRow();
    if (r >= 0)
        FRemembered = r;
}

void TfrmListFrame::UpdateStatus()
{
    if (FSetup.HasStatus)
        FStatus->SetPanelText(0, FRows->StatusText(SelectedCount()));
}

void TfrmListFrame::UpdateActions()
{
    for (const auto &[a, rule] : std::as_const(FRules))
        a->setEnabled(rule());
    UpdateExtraActions();
}

// Runs after Execute has set the default widths, since a position without a stored value keeps the
// width it has.
void TfrmListFrame::LoadLayout()
{
    LoadFormGeometry(this, RegistryKey());
    if (!FSetup.StoreColumns)
        return;
    TkrRegistry reg;
    if (!reg.KeyExists(RegistryKey()) || !reg.OpenKey(RegistryKey(), false))
        return;
    QHeaderView *h = FList->header();
    for (int i = 0; i < h->count(); ++i) {
        const int logical = h->logicalIndex(i);
        // Widths are keyed by position on screen, not by logical column, and SaveLayout writes
        // them the same way. Changing the key on one side alone would give widths to the wrong
        // columns.
        h->resizeSection(logical, reg.GetInteger(ListColumnValueName(i), h->sectionSize(logical)));
    }
    reg.CloseKey();
}

void TfrmListFrame::SaveLayout()
{
    SaveFormGeometry(this, RegistryKey());
    if (!FSetup.StoreColumns)
        return;
    TkrRegistry reg;
    // The key is created here if need be, whereas LoadLayout leaves a missing one alone.
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    QHeaderView *h = FList->header();
    for (int i = 0; i < h->count(); ++i)
        reg.WriteInteger(ListColumnValueName(i), h->sectionSize(h->logicalIndex(i)));
    reg.CloseKey();
}

// Each call appends a separator and the items again, so it is meant to run once per dialog. The
// items start disabled; the popup's aboutToShow handler enables them.
void TfrmListFrame::BuildReportMenu()
{
    if (FSetup.ReportHeader.isEmpty())
        return;
    FPopup->addSeparator();
    for (const QString &r : ReportMenuCaptions(gOption.ReportFolder, FSetup.ReportHeader, FSetup.ReportBody)) {
        QAction *a = FPopup->addAction(r);
        a->setProperty("Tag", 1);
        a->setEnabled(false);
        FReportItems.append(a);
        connect(a, &QAction::triggered, this, [this, r] { ReportClick(r); });
    }
}

void TfrmListFrame::ReportClick(const QString &report)
{
    // The handler checks for itself because the enabled state dates from the last opening of the
    // popup.
    if (!HasSelection() || !ReportOutput)
        return;
    QString folder = FolderDialog ? FolderDialog(this, gOption.ERDFolder) : QString();
    if (folder.isEmpty())
        return;
    // The output receives a folder that ends in a separator: D:/out becomes D:/out/, and one
    // already ending in either slash is unchanged.
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    ReportOutput(this, report, folder, SelectedObjects());
}

// The order matters: default widths, colours, rows, stored layout, then the caller's callback,
// which can therefore select and scroll among filled rows. The result is that of the modal loop.
int TfrmListFrame::Execute(const std::function<void()> &beforeShow)
{
    BuildReportMenu();
    for (int c = 0; c < FRows->columnCount(); ++c)
        FList->setColumnWidth(c, FRows->Columns().at(c).Width);
    // Rows shown in one model only take that model's colour of the style.
    const TkrBaseStyle &style = FOwner->Model()->BaseStyle();
    FRows->SetShowTypeColors(ColorToQColor(style.EntityPenL), ColorToQColor(style.EntityPenP));
    Refill();
    LoadLayout();
    // Wide enough for every command of the bar, 終了 included.
    resize(std::max(width(), FCmd->sizeHint().width()), height());
    if (beforeShow)
        beforeShow();
    // Queued, so that the hook runs inside the modal loop started below and not before it.
    if (OnShown)
        QMetaObject::invokeMethod(this, [this] { OnShown(this); }, Qt::QueuedConnection);
    // The layout is saved however the loop ends, an exception included.
    const auto store = qScopeGuard([this] { SaveLayout(); });
    return exec();
}

void TfrmListFrame::FindExecute()
{
    FRows->SetFindText(FFind->text());
    Refill();
}

void TfrmListFrame::OpenExecute()
{
    // With several rows selected only the topmost is opened; value(0) gives null for an empty
    // selection.
    void *object = SelectedObjects().value(0);
    if (!object)
        return;
    // The position is noted before the editor runs, because Refill may need it to put the
    // selection back.
    RememberRow();
    OpenObject(object);
    Refill();
}

void TfrmListFrame::AddExecute()
{
    // Without a selection the earlier remembered row is kept, so the list returns to where the
    // user last was and not to the new object.
    if (FRows->Count() > 0 && HasSelection())
        RememberRow();
    AddObject();
    Refill();
}

// The steps run from harmless to final: confirm, ask for a refusal, write the backup, free,
// refill. Leaving at any of the first three keeps every object.
void TfrmListFrame::DeleteExecute()
{
    if (!HasSelection())
        return;
    RememberRow();
    if (MsgBoxFmt(u"この%sを削除しますか？"_s, {DeleteKind()}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    QList<void *> objects = SelectedObjects();
    // The last row goes first: rows 2, 5 and 9 are handed over as 9, 5, 2, to DeleteRefusal as
    // well as to FreeObjects.
    std::reverse(objects.begin(), objects.end());
    // Refusals before anything is written or freed.
    if (const QString why = DeleteRefusal(objects); !why.isEmpty()) {
        MsgBox(why, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (FSetup.DelBackup) {
        try {
            TkrModel *doc = FOwner->Model();
            // The whole document is saved while the objects still exist.
            doc->SaveToDelFile(doc->DelFileName());
        } catch (const std::exception &e) {
            // No backup, nothing freed.
            TkrApplication::ShowException(e);
            return;
        }
    }
    {
        // The tree hears of the whole deletion once.
        const TkrModelBatch batch(Model());
        FreeObjects(objects);
    }
    if (TkrModelViewWidget *c = FOwner->ActiveCanvas())
        c->viewport()->update();
    // The rows were filled before the deletion, so they must be rebuilt before their objects are
    // used again.
    Refill();
}

void TfrmListFrame::AddDBMappingCommand(const QString &status, std::function<bool()> multiDB,
                                        const DBMappingPicker &picker,
                                        std::function<void(const QList<void *> &, qint64)> apply)
{
    const QString caption = u"DBマッピングの変更"_s;
    // The picker is captured by reference, so one installed later enables the command at the next
    // rule run. The referenced object must therefore outlive the dialog, which a static member
    // does.
    const auto enabled = [this, multiDB, &picker] { return multiDB() && HasSelection() && bool(picker); };
    AddCommand("actChangeDBMapping", caption, status.isEmpty() ? caption : caption + u'|' + status, -1,
               enabled, [this, enabled, &picker, apply = std::move(apply)] {
                   if (!enabled())
                       return;
                   TkrDBMapping *mapping = nullptr;
                   // A false result is a cancel and changes nothing; true with a null mapping is a
                   // choice too and applies ID 0.
                   if (!picker(FOwner, mapping))
                       return;
                   {
                       // One summary to the model's listeners for the whole selection.
                       const TkrModelBatch batch(Model());
                       // The inner block closes the batch before the refill and the repaint.
                       apply(SelectedObjects(), mapping ? mapping->ID() : 0);
                   }
                   Refill();
                   if (TkrModelViewWidget *c = FOwner->ActiveCanvas())
                       c->viewport()->update();
               });
}

// Updates both the object and its row, so no Refill is needed and the selection can stay. Going
// from the last row up keeps the remaining row numbers valid even if a changed row were to move or
// drop out.
void TfrmListFrame::ShowModelExecute(TkrShowType type)
{
    const QList<int> rows = SelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        SetShowType(FRows->ObjectAt(*it), type);
        FRows->SetRowShowType(*it, type);
    }
    if (TkrModelViewWidget *c = FOwner->ActiveCanvas())
        c->viewport()->update();
}

void TfrmListFrame::RenameInTree(void *object)
{
    // A rename in the grid shows in the tree at once.
    Q_UNUSED(object);
    // The notice covers the model as a whole, which is why the renamed object goes unused.
    if (Model())
        Model()->Tell();
}

void TfrmListFrame::keyPressEvent(QKeyEvent *e)
{
    // Enter belongs to the find box and the list, not to a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    // Other keys keep their QDialog meaning; Escape, for one, still closes the list.
    QDialog::keyPressEvent(e);
}

bool TfrmListFrame::eventFilter(QObject *watched, QEvent *event)
{
    // While a cell editor is open its keys pass through, so Enter ends the edit instead of opening
    // the object. Returning true below keeps the view from handling the key a second time.
    if (watched == FList && event->type() == QEvent::KeyPress && !FList->Editing()) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            OpenExecute();
            return true;
        }
        // In a list without deletion the key falls through to the view.
        if (k->key() == Qt::Key_Delete && FSetup.HasDelete) {
            DeleteExecute();
            return true;
        }
        // F2 edits the caption, whichever cell is current.
        if (k->key() == Qt::Key_F2 && FSetup.Rename == TkrListRename::F2AndClick) {
            // The current cell decides the row; without one the topmost selected row is used, and
            // -1 means there is nothing to edit.
            const int row = FList->currentIndex().isValid() ? FList->currentIndex().row() : FirstSelectedRow();
            if (row >= 0)
                FList->edit(FRows->index(row, 0));
            return true;
        }
        // Ctrl+A never reaches the view: it selects all only where the list has the key.
        if (k->key() == Qt::Key_A && k->modifiers() == Qt::ControlModifier) {
            if (FSetup.SelectAllKey)
                FList->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
