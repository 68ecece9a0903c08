/*
 * Edits the model's shared defaults or rules in one dialog, with the family choosing the texts,
 * icon and layout key. The list is a buffer: RefreshList copies the objects into rows, the edits
 * change only rows, and SaveData writes them back. Import and export work on the model instead, so
 * they are open only while the buffer has no edits. FChanged records edits, and FLoading marks
 * changes made by the code itself so that the signal handlers do not take them for edits. Run
 * fills, preselects, shows the dialog and returns the selected row's object.
 */
#include "editors/fdefault.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krstsbar.h"
#include "diagram/model.h"
#include "editors/defforms.h"
#include "editors/editorclose.h"
#include "model/definition.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kObjectRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1; // the caption last confirmed

// What tells the two dialogs apart.
struct TTexts
{
    const char16_t *Caption;
    int HelpContext;
    int Icon;
    const char16_t *NameColumn;
    const char16_t *ValueColumn;
    const char16_t *Kind;   // "デフォルト", "制約"
    const char16_t *Object; // in the hints
    const char16_t *Key;
};

const TTexts &Texts(TkrDefFamily f)
{
    static const TTexts defaults{u"デフォルト値", 11000, 62, u"デフォルト名", u"デフォルト値", u"デフォルト",
                                 u"デフォルト",   u"GUI\\DEFAULT"};
    static const TTexts rules{u"制約", 11100, 63, u"制約名", u"制約式", u"制約", u"制約", u"GUI\\RULE"};
    return f == TkrDefFamily::Rule ? rules : defaults;
}

QString S(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A row added in the dialog has no object until it is saved and yields null, as does a null item.
// The pointer travels as void*, so it must be stored from a TkrSharedDefinition pointer to be read
// back correctly.
TkrSharedDefinition *ObjectOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<TkrSharedDefinition *>(item->data(0, kObjectRole).value<void *>()) : nullptr;
}

} // namespace

// The numbers live as long as the program, one per family, so a reopened dialog counts on instead
// of starting at 1 again.
int &TfrmDefault::Counter(TkrDefFamily f)
{
    static int counters[2] = {0, 0};
    return counters[f == TkrDefFamily::Rule ? 1 : 0];
}

TfrmDefault::TfrmDefault(TkrModelHost *AOwner, TkrDefFamily f)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FFamily(f)
{
    const TTexts &t = Texts(f);
    const bool rule = f == TkrDefFamily::Rule;
    setObjectName(rule ? u"frmRule"_s : u"frmDefault"_s);
    setWindowTitle(S(t.Caption));
    setProperty("HelpContext", t.HelpContext);
    setWindowIcon(MainImage(t.Icon));
    resize(560, 480);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new TkrToolBar(this);
    bar->setObjectName(u"tolCmd"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A hint is split at its first bar: the part before it becomes the tooltip, the rest the
    // status tip. The rename hint has no bar, so its status tip is empty. Image -1 means no icon.
    auto action = [&](const char *name, const QString &caption, const QString &hint, int image, bool onBar) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        if (image >= 0)
            SetButtonImage(a, image);
        if (onBar) {
            bar->addAction(a);
            if (QWidget *w = bar->widgetForAction(a))
                w->setMinimumWidth(78);
        }
        addAction(a);
        return a;
    };
    const QString object = S(t.Object);
    actOk = action("actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister, true);
    actAdd = action("actAdd", u"追加(&A)"_s, u"追加|%1を追加します。"_s.arg(object), imgAdd, true);
    actDelete = action("actDelete", u"削除(&D)"_s, u"削除|選択中の%1を削除します。"_s.arg(object), imgRemove, true);
    actChangeName = action("actChangeName", u"名前の変更(&N)"_s, u"名前の変更"_s, -1, false);
    actRefresh = action("actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert, true);
    actImport = action("actImport", u"読込(&I)"_s,
                       u"インポート|XMLファイルから%1情報をインポートします。"_s.arg(object), 29, true);
    actExport = action("actExport", u"書出(&E)"_s,
                       u"エクスポート|%1情報をXMLファイルにエクスポートします。"_s.arg(object), 30, true);
    actExit = action("actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit, true);
    root->addWidget(bar);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(u"spl1"_s);
    lstDefault = new TkrListView(split);
    lstDefault->setObjectName(rule ? u"lstRule"_s : u"lstDefault"_s);
    lstDefault->setColumnCount(3);
    lstDefault->setHeaderLabels({S(t.NameColumn), S(t.ValueColumn), u"使用数"_s});
    lstDefault->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lstDefault->setColumnWidth(0, 200);
    lstDefault->setColumnWidth(2, 70);
    lstDefault->header()->setStretchLastSection(false);
    lstDefault->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lstDefault->setRootIsDecorated(false);
    lstDefault->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstDefault->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With the triggers off, captions open for editing only through editItem(), which still needs
    // the editable flag set on each row.
    lstDefault->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDefault->setContextMenuPolicy(Qt::CustomContextMenu);
    lstDefault->installEventFilter(this);
    auto *pop = new QMenu(this);
    pop->setObjectName(rule ? u"popRule"_s : u"popDefault"_s);
    pop->addActions({actAdd, actDelete, actChangeName});
    pop->addSeparator();
    pop->addActions({actImport, actExport});
    connect(lstDefault, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint &p) { pop->popup(lstDefault->viewport()->mapToGlobal(p)); });

    auto *panel = new QWidget(split);
    panel->setObjectName(rule ? u"pnlRule"_s : u"pnlDefault"_s);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(4, 4, 4, 4);
    auto *lblValue = new QLabel(S(t.ValueColumn), panel);
    lblValue->setObjectName(u"lblValue"_s);
    txtValue = new QPlainTextEdit(panel);
    txtValue->setObjectName(u"txtValue"_s);
    txtValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtValue->setReadOnly(true);
    pv->addWidget(lblValue);
    pv->addWidget(txtValue, 1);
    split->addWidget(lstDefault);
    split->addWidget(panel);
    split->setSizes({280, 201});
    root->addWidget(split, 1);
    stsList = new TkrStatusBar(this);
    stsList->setObjectName(u"stsList"_s);
    stsList->AddPanel(320);
    stsList->AddPanel(50);
    root->addWidget(stsList);

    connect(actOk, &QAction::triggered, this, [this] {
        SaveData();
        // SaveData has already cleared FChanged, so the base done() is called directly and the
        // question in the override is passed over.
        QDialog::done(QDialog::Accepted);
    });
    connect(actAdd, &QAction::triggered, this, &TfrmDefault::AddExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmDefault::DeleteExecute);
    connect(actChangeName, &QAction::triggered, this, &TfrmDefault::ChangeNameExecute);
    connect(actRefresh, &QAction::triggered, this, &TfrmDefault::RefreshExecute);
    connect(actImport, &QAction::triggered, this, [this] {
        // The reload below throws the buffer away, so an import over unsaved edits would lose
        // them.
        if (FChanged)
            return;
        defforms::ImportCommand(this, FOwner, FFamily);
        // Reloaded whatever the file did, so the buffer holds every object.
        RefreshList();
    });
    connect(actExport, &QAction::triggered, this, [this] {
        // The export is given the model's owner, not the rows, so unsaved edits would not reach
        // the file.
        if (!FChanged && lstDefault->topLevelItemCount() > 0)
            defforms::ExportCommand(this, FOwner, FFamily);
    });
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    connect(lstDefault, &QTreeWidget::itemSelectionChanged, this, &TfrmDefault::SelectionChanged);
    connect(lstDefault, &QTreeWidget::itemChanged, this, &TfrmDefault::ItemChanged);
    connect(txtValue, &QPlainTextEdit::textChanged, this, &TfrmDefault::ValueChanged);
}

void TfrmDefault::RefreshList()
{
    // Clearing the memo fires textChanged while a row may still be selected; without the flag that
    // would count as an edit of the row's value.
    FLoading = true;
    txtValue->clear();
    lstDefault->clear();
    const QHash<QString, int> usage = DefinitionUsage(*FModel, FFamily);
    const QList<TkrModelObject *> &items =
        FFamily == TkrDefFamily::Rule ? FModel->Rules().RawItems() : FModel->Defaults().RawItems();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(items.size());
    for (TkrModelObject *o : items) {
        auto *d = static_cast<TkrSharedDefinition *>(o);
        // Usage is looked up by name, and a name missing from the hash counts as 0.
        auto *item = new QTreeWidgetItem(QStringList{d->Name(), d->Value(), QString::number(usage.value(d->Name()))});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kObjectRole, QVariant::fromValue<void *>(d));
        item->setData(0, kNameRole, d->Name());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        rows.append(item);
    }
    lstDefault->addTopLevelItems(rows);
    lstDefault->SortItems();
    if (lstDefault->topLevelItemCount() > 0) {
        lstDefault->setCurrentItem(lstDefault->topLevelItem(0));
        lstDefault->topLevelItem(0)->setSelected(true);
    }
    // SelectionChanged fills the memo only while FLoading is off. The selection made above
    // therefore left it empty, and the call is repeated by hand once the flag is reset.
    FLoading = false;
    SelectionChanged();
    SetChanged(false);
}

void TfrmDefault::SaveData()
{
    // Rows are handed over in list order, a new one with a null object. A deleted object shows
    // only by its absence.
    QList<TkrDefRow> rows;
    rows.reserve(lstDefault->topLevelItemCount());
    for (int i = 0; i < lstDefault->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstDefault->topLevelItem(i);
        rows.append({ObjectOf(item), item->text(0), item->text(1)});
    }
    {
        // The tree shows the saved rows at once.
        const TkrModelBatch batch(FModel);
        SaveDefinitionRows(FFamily, *FModel, rows);
    }
    // The rows and the list still have the same order, so index i pairs them. Taking the objects
    // back after the save lets a row that had none receive one, which SelectedObject can then
    // return. FLoading is on because setData() on column 0 would otherwise run the rename check.
    FLoading = true;
    for (int i = 0; i < rows.size(); ++i)
        lstDefault->topLevelItem(i)->setData(0, kObjectRole, QVariant::fromValue<void *>(rows[i].Object));
    FLoading = false;
    FOwner->Model()->SetModified(true);
    SetChanged(false);
}

void TfrmDefault::Preselect(TkrSharedDefinition *AObject)
{
    // Drops the first row that RefreshList selected. If no row holds AObject, nothing is selected
    // afterwards.
    lstDefault->clearSelection();
    for (int i = 0; i < lstDefault->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstDefault->topLevelItem(i);
        if (ObjectOf(item) != AObject)
            continue;
        lstDefault->setCurrentItem(item);
        item->setSelected(true);
        lstDefault->scrollToItem(item, QAbstractItemView::PositionAtTop);
        txtValue->setFocus();
        return;
    }
}

TkrSharedDefinition *TfrmDefault::SelectedObject() const
{
    // The topmost selected row counts, not the current one: with rows 2 and 5 selected, the object
    // of row 2 is returned.
    for (int i = 0; i < lstDefault->topLevelItemCount(); ++i)
        if (lstDefault->topLevelItem(i)->isSelected())
            return ObjectOf(lstDefault->topLevelItem(i));
    return nullptr;
}

QTreeWidgetItem *TfrmDefault::FindItem(const QString &name) const
{
    for (int i = 0; i < lstDefault->topLevelItemCount(); ++i)
        if (lstDefault->topLevelItem(i)->text(0) == name)
            return lstDefault->topLevelItem(i);
    return nullptr;
}

// The comparison is exact, so names that differ only in case do not clash. The row itself is left
// out, or it would clash with its own name.
bool TfrmDefault::HasOtherRowNamed(const QTreeWidgetItem *item, const QString &name) const
{
    for (int i = 0; i < lstDefault->topLevelItemCount(); ++i)
        if (lstDefault->topLevelItem(i) != item && lstDefault->topLevelItem(i)->text(0) == name)
            return true;
    return false;
}

void TfrmDefault::AddExecute()
{
    lstDefault->setFocus();
    lstDefault->clearSelection();
    const QString base = S(Texts(FFamily).NameColumn);
    int &counter = Counter(FFamily);
    // Counts on until the name is free. With the counter at 0 and デフォルト名1 already in the list, the
    // first pass finds 1 taken, the second stops at 2, and the row is called デフォルト名2.
    do
        ++counter;
    while (FindItem(base + QString::number(counter)));
    const QString name = base + QString::number(counter);
    auto *item = new QTreeWidgetItem(QStringList{name, QString(), u"0"_s});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The generated name counts as confirmed, so a rename that clashes can fall back to it.
    item->setData(0, kNameRole, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    FLoading = true;
    lstDefault->addTopLevelItem(item);
    FLoading = false;
    SetChanged(true);
    lstDefault->setCurrentItem(item);
    item->setSelected(true);
    lstDefault->editItem(item, 0);
}

void TfrmDefault::DeleteExecute()
{
    if (lstDefault->selectedItems().isEmpty())
        return;
    if (MsgBoxFmt(u"この%sを削除しますか？"_s, {S(Texts(FFamily).Kind)}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    defforms::WriteDeleteBackup(FOwner);
    FLoading = true;
    // Runs from the bottom because each removal shifts the rows below it: with rows 2 and 3
    // selected, taking 2 first would move 3 into its place and skip it. takeTopLevelItem() passes
    // ownership to the caller, hence the delete. The model keeps its objects until SaveData.
    for (int i = lstDefault->topLevelItemCount() - 1; i >= 0; --i)
        if (lstDefault->topLevelItem(i)->isSelected())
            delete lstDefault->takeTopLevelItem(i);
    txtValue->clear();
    txtValue->setReadOnly(true);
    FLoading = false;
    SetChanged(true);
    SelectionChanged();
}

void TfrmDefault::ChangeNameExecute()
{
    const QList<QTreeWidgetItem *> selected = lstDefault->selectedItems();
    if (selected.size() == 1)
        lstDefault->editItem(selected.first(), 0);
}

void TfrmDefault::RefreshExecute()
{
    if (FChanged && MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        RefreshList();
}

void TfrmDefault::ItemChanged(QTreeWidgetItem *item, int column)
{
    if (FLoading)
        return;
    if (column != 0) {
        SetChanged(true);
        return;
    }
    // text(0) already holds the new caption at this point, so the last confirmed name has to come
    // from the item's own role.
    const QString old = item->data(0, kNameRole).toString();
    const QString name = TrimDefName(item->text(0));
    // The setText() and setData() calls below can fire itemChanged again; FLoading makes such
    // nested calls return at once.
    FLoading = true;
    if (name == old) {
        // Confirming the name a row already has is no clash.
        item->setText(0, old);
    } else if (HasOtherRowNamed(item, name)) {
        // Renaming A to B while another row is called B puts A back and does not mark the dialog
        // changed. FLoading is released before the message, since events can still arrive while it
        // is open.
        item->setText(0, old);
        FLoading = false;
        MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {S(Texts(FFamily).NameColumn)}, MB_OK | MB_ICONWARNING);
        return;
    } else {
        item->setText(0, name);
        item->setData(0, kNameRole, name);
        FLoading = false;
        SetChanged(true);
    }
    FLoading = false;
}

void TfrmDefault::SelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = lstDefault->selectedItems();
    txtValue->setReadOnly(selected.isEmpty());
    // The memo is filled from a single selected row only. FLoading around setPlainText() keeps
    // ValueChanged from writing the same text back as an edit.
    if (selected.size() == 1 && !FLoading) {
        FLoading = true;
        txtValue->setPlainText(selected.first()->text(1));
        FLoading = false;
    }
    stsList->SetPanelText(
        0, ObjectCountText(lstDefault->topLevelItemCount(), int(selected.size())));
    UpdateActions();
}

void TfrmDefault::ValueChanged()
{
    if (FLoading)
        return;
    const QList<QTreeWidgetItem *> selected = lstDefault->selectedItems();
    if (selected.size() != 1)
        return;
    // setText() fires itemChanged; the flag silences that handler, and SetChanged(true) below
    // records the edit once.
    FLoading = true;
    selected.first()->setText(1, txtValue->toPlainText());
    FLoading = false;
    SetChanged(true);
}

void TfrmDefault::SetChanged(bool v)
{
    FChanged = v;
    UpdateActions();
}

void TfrmDefault::UpdateActions()
{
    const int selected = int(lstDefault->selectedItems().size());
    // Saving and importing exclude each other: edits must be saved or reverted before the model
    // exchanges data with a file.
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(selected > 0);
    actChangeName->setEnabled(selected == 1);
    actImport->setEnabled(!FChanged);
    actExport->setEnabled(!FChanged && lstDefault->topLevelItemCount() > 0);
}

bool TfrmDefault::eventFilter(QObject *o, QEvent *e)
{
    // Keys of an open caption editor go to the editor, not here.
    if (o == lstDefault && e->type() == QEvent::KeyPress) {
        // Returning true keeps the list from handling the key as well; other keys go on to the
        // base class.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F2) {
            ChangeNameExecute();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            DeleteExecute();
            return true;
        }
        if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
            lstDefault->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmDefault::done(int r)
{
    // Open input is committed first, since that can set FChanged, on which the question below
    // depends.
    CommitActiveInput();
    if (r != QDialog::Accepted && FChanged) {
        // SaveData reports no failure, so the callback returns true in every case. A negative
        // result keeps the dialog open; another one closes it and tells Run whether to return an
        // object.
        r = AskSaveOnClose(r, [this] {
            SaveData();
            return true;
        });
        if (r < 0)
            return;
    }
    QDialog::done(r);
}

QString TfrmDefault::LayoutKey() const
{
    return S(Texts(FFamily).Key);
}

void TfrmDefault::LoadLayout()
{
    // The 3 must match the column count set in the constructor, here and in SaveLayout.
    defforms::LoadLayout(
        this, LayoutKey(), 3, [this](int c) { return lstDefault->columnWidth(c); },
        [this](int c, int w) { lstDefault->setColumnWidth(c, w); });
}

void TfrmDefault::SaveLayout() const
{
    defforms::SaveLayout(this, LayoutKey(), 3, [this](int c) { return lstDefault->columnWidth(c); });
}

TkrSharedDefinition *TfrmDefault::Run(TkrSharedDefinition *preselect)
{
    // The rows must exist before Preselect can find one, and both steps precede exec() so that the
    // dialog opens on the wanted row. With null the first row stays selected.
    RefreshList();
    if (preselect)
        Preselect(preselect);
    LoadLayout();
    const int r = exec();
    // The row's own object: names may differ only in case.
    TkrSharedDefinition *result = r == QDialog::Accepted ? SelectedObject() : nullptr;
    // Runs on every result, so the layout is kept after a cancel too.
    SaveLayout();
    return result;
}

TkrDefault *TfrmDefault::ShowWindow(TkrModelHost *AOwner, TkrDefault *ADefault)
{
    TfrmDefault f(AOwner);
    // The cast relies on the dialog having been built for the default family, whose rows hold
    // objects from Defaults().
    return static_cast<TkrDefault *>(f.Run(ADefault));
}

TkrRule *TfrmRule::ShowWindow(TkrModelHost *AOwner, TkrRule *ARule)
{
    TfrmRule f(AOwner);
    // Likewise relies on the rule family, whose rows hold objects from Rules().
    return static_cast<TkrRule *>(f.Run(ARule));
}
