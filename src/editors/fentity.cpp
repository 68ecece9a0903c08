/*
 * Edits one entity in a modal dialog of tabbed pages, with an optional strip of tabs for moving
 * between several entities. LoadEntity copies the model into the controls; RegisterEntity gathers
 * them into a TkrEntityInput, checks it, and WriteBack stores it in one batch. Indexes, triggers
 * and relationships bypass this path: their editors write the model directly and the page then
 * reloads. FInstance is the entity shown, null while a new one is unregistered. FLoading keeps
 * programmatic filling from counting as an edit, and FChanged decides whether leaving a page, a
 * tab or the dialog asks to save.
 */
#include "editors/fentity.h"
#include "editors/editorclose.h"
#include "editors/editorparts.h"
#include "editors/fcomment.h"
#include "editors/fdomain.h"
#include "editors/findex.h"
#include "editors/frelation.h"
#include "editors/fsubtype.h"
#include "editors/ftbs.h"
#include "editors/ftrigger.h"
#include "editorrules/indexrules.h"
#include "editorrules/keylistrules.h"
#include "editors/rinmemory.h"
#include "editors/rstorage.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/gridclip_gui.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/basestyle.h"
#include "diagram/drawobject.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/selectitems.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "model/trigger.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmEntity *)> TfrmEntity::OnShown;
// While this hook is empty the generate action stays disabled, because UpdateActions tests it
// together with the saved state of the entity.
std::function<void(TkrModelHost *, TkrEntityInstance *)> TfrmEntity::DataGenerate;

namespace {

constexpr int kEntityHelpContext = 10300;

// The hint is split at the first bar: "登録|編集された情報を登録します。" gives the tool tip "登録" and the rest as
// status text. A hint with no bar goes whole into the tool tip and leaves the status text empty. A
// negative image number means no picture.
QAction *NewAction(QWidget *owner, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Hint", hint);
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    if (image >= 0)
        SetButtonImage(a, image);
    return a;
}

// The string grid as the rules see it; model objects ride in the cells'
// object slots.
class TkrGridCells : public TkrAttrCells
{
public:
    explicit TkrGridCells(TkrStringGrid *grid) : FGrid(grid) {}
    int RowCount() const override { return FGrid->RowCount(); }
    int ColCount() const override { return FGrid->ColCount(); }
    // A row at or past the end adds exactly one row at the bottom, however far past it lies:
    // asking for row 9 of a 5-row grid gives 6 rows. Other positions push the existing row down.
    void InsertRow(int row) override
    {
        if (row >= FGrid->RowCount())
            FGrid->SetRowCount(FGrid->RowCount() + 1);
        else
            FGrid->InsertRow(row);
    }
    void DeleteRow(int row) override { FGrid->DeleteRow(row); }
    void MoveRow(int from, int to) override { FGrid->MoveRow(from, to); }
    QString Cell(int col, int row) const override { return FGrid->Cells(col, row); }
    // Writing a text the cell already holds is skipped, so it does not reach the grid as a change.
    void SetCell(int col, int row, const QString &v) override
    {
        if (FGrid->Cells(col, row) != v)
            FGrid->SetCells(col, row, v);
    }
    // Must ask for the same TkrObjectRef type that SetObject stores. QVariant returns a default
    // value for a type it cannot convert, so a mismatch would lose the link without an error.
    TkrModelObject *Object(int col, int row) const override
    {
        return FGrid->Objects(col, row).value<TkrObjectRef<TkrModelObject>>().Get();
    }
    void SetObject(int col, int row, TkrModelObject *o) override
    {
        FGrid->SetObjects(col, row, o ? QVariant::fromValue(TkrObjectRef<TkrModelObject>(o)) : QVariant());
    }
    bool IsChangedRow(int row) const override { return FGrid->GetIsChangedRow(row); }
    void Save() override { FGrid->Save(); }

private:
    TkrStringGrid *FGrid; // not owned
};

// The model object a list item stands for.
void SetItemObject(QTreeWidgetItem *item, void *o)
{
    // The pointer is stored as a bare void pointer, so ItemObject has to be called with the very
    // type that was stored here. Nothing checks this at run time.
    item->setData(0, Qt::UserRole, QVariant::fromValue(o));
}

// Gives null for a null item as well as for an item that carries no object, so callers can pass
// currentItem() straight in.
template <class T> T *ItemObject(const QTreeWidgetItem *item)
{
    return item ? static_cast<T *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

// Enter edits and Delete deletes the selected entry of a page list.
class TkrListKeys : public QObject
{
public:
    // Parented to the list and destroyed with it, which is why callers create one with new and
    // keep no pointer.
    TkrListKeys(QWidget *list, std::function<void()> edit, std::function<void()> del)
        : QObject(list), FEdit(std::move(edit)), FDelete(std::move(del))
    {
        list->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Binds to one of the stored handlers without copying it. Other keys pick the empty kNone,
        // and an empty handler returns false below, so the list still gets the keystroke.
        const std::function<void()> &run =
            k == Qt::Key_Return || k == Qt::Key_Enter ? FEdit : k == Qt::Key_Delete ? FDelete : kNone;
        if (!run)
            return false;
        run();
        return true;
    }

private:
    static inline const std::function<void()> kNone;
    std::function<void()> FEdit;
    std::function<void()> FDelete;
};

// A page's delete question; on Yes the model's delete backup is written
// before anything goes.
bool AskPageDelete(TkrModelHost *owner, const QString &word)
{
    // The second button, No, is the default, so a stray Enter deletes nothing. Callers delete only
    // after true comes back; if writing the backup throws, they do not get that far.
    if (MsgBoxFmt(u"この%sを削除しますか？"_s, {word}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    TkrModel *doc = owner->Model();
    doc->SaveToDelFile(doc->DelFileName());
    return true;
}

// Indexed by TkrEntityPage, as kPageNames below is, so both arrays must follow the order of that
// enumeration. The texts are narrow UTF-8 literals and need fromUtf8 when shown.
const char *const kPageCaptions[12] = {"属性",   "定義",   "インデックス", "リレーションシップ",
                                       "領域情報", "チェック制約", "オプション",   "DDL",
                                       "プリSQL", "ポストSQL", "トリガー",     "IM列ストア"};
const char *const kPageNames[12] = {"tabAttr",   "tabDefine", "tabIndex", "tabRelation", "tabStorage", "tabRule",
                                    "TabOption", "tabDDL",    "tabPreSQL", "tabPostSQL", "TabTrigger", "tabInMemory"};

// Pages not named here are shown for each database type. MySQL, for example, gets the option page
// but no storage, constraint or in-memory page, while Oracle gets those three and no option page.
bool PageShown(TkrEntityPage p, TkrDatabaseType db)
{
    switch (p) {
    case epStorage:
        return db == dtOracle || db == dtSQLServer || db == dtDB2 || db == dtHiRDB || db == dtSymfoware;
    case epRule:
        return db != dtMySQL && db != dtSymfoware;
    case epOption:
        return db == dtMySQL;
    case epInMemory:
        return db == dtOracle;
    default:
        return true;
    }
}

} // namespace

// An explicit instance wins over the one of the box; with neither, the dialog starts a new entity.
// The build order matters: the controls must exist before the lists and the entity are loaded into
// them, and the page and tab signals are connected last.
TfrmEntity::TfrmEntity(TkrModelHost *AOwner, TkrEntity *AEntity, TkrEntityInstance *AInstance)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FEntity(AEntity)
    , FInstance(AInstance ? AInstance : (AEntity ? AEntity->Instance() : nullptr))
{
    setObjectName(u"frmEntity"_s);
    setWindowTitle(u"エンティティ"_s);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    setProperty("HelpContext", kEntityHelpContext);
    setWindowIcon(MainImage(66));
    resize(1122, 432);
    // The layout has to be in place before BuildHeader, which adds its panel through layout().
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildHeader();
    pagDefine = new QTabWidget(this);
    pagDefine->setObjectName(u"pagDefine"_s);
    BuildAttrPage();
    BuildOtherPages();
    root->addWidget(pagDefine, 1);
    BuildTabStrip();
    root->addWidget(PagEntityNames);
    ShowPagesForType();
    LoadLayout();
    // Opened from a box: one tab per selected entity box of its page.
    if (AEntity && !AInstance && AEntity->OwnerView()) {
        const TkrSelectItems &sel = AEntity->OwnerView()->Selection();
        for (qsizetype i = 0; i < sel.Count(); ++i)
            if (auto *box = dynamic_cast<TkrEntity *>(sel.GetItem(i))) {
                // Each tab gets its record in FTabs at the same position, so the two must grow
                // together.
                FTabs.append({box->Instance()->Name()});
                PagEntityNames->addTab(box->Instance()->Name());
                if (box == AEntity)
                    PagEntityNames->setCurrentIndex(PagEntityNames->count() - 1);
            }
        // Remembers which tab is shown. The bar reports a change after it has moved, and
        // TabChanging reads this property to learn which tab was left.
        PagEntityNames->setProperty("current", PagEntityNames->currentIndex());
    }
    // Opened from a list: one tab per entity the list named.
    if (!AEntity && FInstance && !TkrModelHost::SelectEntityName.isEmpty()) {
        for (const QString &name : std::as_const(TkrModelHost::SelectEntityName)) {
            FTabs.append({name});
            PagEntityNames->addTab(name);
            if (name == FInstance->Name())
                PagEntityNames->setCurrentIndex(PagEntityNames->count() - 1);
        }
        PagEntityNames->setProperty("current", PagEntityNames->currentIndex());
    }
    PagEntityNames->setVisible(PagEntityNames->count() > 0);
    // The mapping list has to be filled before LoadEntity looks up the entity's mapping in it.
    LoadLists();
    LoadEntity();
    // Connected only now, so that adding tabs and restoring the page above does not run the
    // handlers, which could store positions or ask to save before the user has done anything.
    connect(pagDefine, &QTabWidget::currentChanged, this, &TfrmEntity::PageChanged);
    connect(PagEntityNames, &QTabBar::currentChanged, this, &TfrmEntity::TabChanging);
}

TfrmEntity::~TfrmEntity() = default;

void TfrmEntity::BuildHeader()
{
    auto *pnlName = new QWidget(this);
    pnlName->setObjectName(u"pnlName"_s);
    auto *v = new QVBoxLayout(pnlName);
    v->setContentsMargins(0, 0, 0, 4);
    tolCmd = new TkrToolBar(pnlName);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOk = NewAction(this, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDataGen = NewAction(this, "actDataGen", u"生成(&G)"_s,
                           u"生成|データ生成ツールを使用し、データベーステーブルにデータを自動挿入します。"_s, 92);
    actDelete = NewAction(this, "actDelete", u"削除(&D)"_s, u"削除|選択中のエンティティを削除します。"_s, imgDelete);
    actRefresh = NewAction(this, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actExit = NewAction(this, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    const std::pair<QAction *, const char *> buttons[] = {{actOk, "btnOk"},
                                                          {actDataGen, "btnDataGen"},
                                                          {actDelete, "btnDelete"},
                                                          {actRefresh, "btnRefresh"},
                                                          {actExit, "btnExit"}};
    for (const auto &[a, name] : buttons) {
        tolCmd->addAction(a);
        if (QWidget *w = tolCmd->widgetForAction(a)) {
            w->setObjectName(QLatin1String(name));
            w->setMinimumWidth(78);
        }
    }
    connect(actOk, &QAction::triggered, this, &TfrmEntity::OkExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmEntity::DeleteExecute);
    connect(actDataGen, &QAction::triggered, this, [this] {
        if (FInstance && !FChanged && DataGenerate)
            DataGenerate(FOwner, FInstance);
    });
    connect(actRefresh, &QAction::triggered, this, &TfrmEntity::RefreshExecute);
    // Goes through the dialog's own done(), so unsaved edits are asked about first.
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    v->addWidget(tolCmd);

    auto *names = new QHBoxLayout;
    names->setContentsMargins(6, 0, 6, 0);
    auto label = [&](const QString &t) { names->addWidget(new QLabel(t, pnlName)); };
    txtLogicalName = new TkrStrEdit(pnlName);
    txtLogicalName->setObjectName(u"txtLogicalName"_s);
    txtLogicalName->SetRequired(true);
    txtPhysicalName = new TkrStrEdit(pnlName);
    txtPhysicalName->setObjectName(u"txtPhysicalName"_s);
    txtPhysicalName->SetRequired(true);
    auto *schema = new TkrStrEdit(pnlName);
    txtSchema = schema;
    txtSchema->setObjectName(u"txtSchema"_s);
    SetNameRules(txtLogicalName, FModel->GetLNameSize(), gOption.LNameCase);
    SetNameRules(txtPhysicalName, FModel->GetPNameSize(), gOption.PNameCase);
    SetNameRules(schema, FModel->GetPNameSize(), gOption.PNameCase);
    lblDBMapping = new QLabel(u"DBマッピング"_s, pnlName);
    cmbDBMapping = new QComboBox(pnlName);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    label(u"エンティティ名"_s);
    names->addWidget(txtLogicalName, 2);
    label(u"テーブル名"_s);
    names->addWidget(txtPhysicalName, 2);
    label(u"スキーマ"_s);
    names->addWidget(txtSchema, 1);
    names->addWidget(lblDBMapping);
    names->addWidget(cmbDBMapping, 1);
    v->addLayout(names);
    static_cast<QVBoxLayout *>(layout())->addWidget(pnlName);

    // The names follow each other by the naming rule.
    connect(txtLogicalName, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited brings only the new text, while the naming rule also needs the text from
        // before the keystroke, so that is kept in the property "prev". Both fields renew theirs
        // on each edit; otherwise a later edit in the other field would start from a stale name.
        // LoadEntity sets the first values.
        const QString old = txtLogicalName->property("prev").toString();
        QSignalBlocker b(txtPhysicalName);
        txtPhysicalName->setText(FModel->LNameToPName(t, old, txtPhysicalName->text()));
        txtLogicalName->setProperty("prev", t);
        txtPhysicalName->setProperty("prev", txtPhysicalName->text());
        SetChanged(true);
    });
    connect(txtPhysicalName, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString old = txtPhysicalName->property("prev").toString();
        QSignalBlocker b(txtLogicalName);
        txtLogicalName->setText(FModel->PNameToLName(t, old, txtLogicalName->text()));
        txtPhysicalName->setProperty("prev", t);
        txtLogicalName->setProperty("prev", txtLogicalName->text());
        SetChanged(true);
    });
    connect(txtSchema, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    // activated comes from a choice by the user, not from setCurrentIndex, so loading an entity
    // does not trigger it.
    connect(cmbDBMapping, &QComboBox::activated, this, [this] { SetChanged(true); });
    // The mapping is offered for SQL Server with several databases only. The combo box is hidden
    // rather than left out, since LoadEntity and CollectInput use it without a check.
    const bool mapping = FModel->DBOption.DBMulti && FModel->DBOption.DBType == dtSQLServer;
    lblDBMapping->setVisible(mapping);
    cmbDBMapping->setVisible(mapping);
}

void TfrmEntity::BuildAttrPage()
{
    auto *page = new QWidget(pagDefine);
    FPages[epAttr] = page;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new TkrToolBar(page);
    bar->setObjectName(u"tolAttr"_s);
    actAttributeAdd = NewAction(this, "actAttributeAdd", u"属性を追加する"_s, u"属性追加|属性を追加します。"_s, imgAdd);
    actAttributeDelete = NewAction(this, "actAttributeDelete", u"属性を削除する"_s,
                                   u"属性削除|選択中の属性を削除します。"_s, imgRemove);
    actAttributeUp = NewAction(this, "actAttributeUp", u"属性を上に移動する"_s,
                               u"上移動|選択中の属性を一つ上に移動します。"_s, 26);
    actAttributeDown = NewAction(this, "actAttributeDown", u"属性を下に移動する"_s,
                                 u"下移動|選択中の属性を一つ下に移動します。"_s, 27);
    // The shared definitions' editors join with their windows.
    QAction *defs[] = {
        NewAction(this, "actDomain", u"ドメイン編集"_s, u"ドメイン編集|ドメイン編集画面を開きます。"_s, 64),
        NewAction(this, "actDefault", u"デフォルト編集"_s, u"デフォルト編集|デフォルト編集画面を開きます。"_s, 62),
        NewAction(this, "actRule", u"制約編集"_s, u"制約編集|制約編集画面を開きます。"_s, 63),
        NewAction(this, "actCodeDefine", u"コード定義編集"_s, u"コード定義編集|コード定義編集画面を開きます。"_s, 96)};
    for (QAction *a : {actAttributeAdd, actAttributeDelete, actAttributeUp, actAttributeDown})
        bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : defs) {
        a->setEnabled(false);
        bar->addAction(a);
    }
    // Only the domain button has its handler here. The other three go to ConnectDefinitionButton
    // with the grid column they serve.
    defs[0]->setEnabled(true);
    connect(defs[0], &QAction::triggered, this, [this] { DomainExecute(); });
    ConnectDefinitionButton(defs[1], acDefault);
    ConnectDefinitionButton(defs[2], acRule);
    ConnectDefinitionButton(defs[3], acCodeDefine);
    bar->addSeparator();
    CmbFindList = new QComboBox(bar);
    CmbFindList->setObjectName(u"CmbFindList"_s);
    CmbFindList->addItems({u"属性名"_s, u"カラム名"_s});
    TxtFind = new QLineEdit(bar);
    TxtFind->setObjectName(u"TxtFind"_s);
    // setText does not emit textEdited, so putting the upper-case text back does not call this
    // handler again.
    connect(TxtFind, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            TxtFind->setText(t.toUpper());
    });
    connect(TxtFind, &QLineEdit::returnPressed, this, [this] { FindExecute(TkrAttrGridRules::fmFirst); });
    bar->addWidget(CmbFindList);
    bar->addWidget(TxtFind);
    auto *actfind = NewAction(this, "actfind", u"検索 最初に見つかったセルに移動"_s,
                              u"検索|属性名・カラム名で検索します。"_s, imgFind);
    auto *actNext = NewAction(this, "actNextSearch", u"下検索(F3)"_s, u"下検索(F3)　今いる行の次の行から検索"_s, 95);
    auto *actPrev = NewAction(this, "actBeforSearch", u"上検索(SHIFT+F3)"_s,
                              u"上検索(SHIFT+F3)　今いる行の前の行から検索"_s, 94);
    actChangeType = NewAction(this, "actChangeType", u"属性ﾀｲﾌﾟ切替(F5)"_s,
                              u"属性ﾀｲﾌﾟ切替(F5) |論理、物理を切り替えます"_s, 99);
    for (QAction *a : {actfind, actNext, actPrev, actChangeType})
        bar->addAction(a);
    connect(actfind, &QAction::triggered, this, [this] { FindExecute(TkrAttrGridRules::fmFirst); });
    connect(actNext, &QAction::triggered, this, [this] { FindExecute(TkrAttrGridRules::fmNext); });
    connect(actPrev, &QAction::triggered, this, [this] { FindExecute(TkrAttrGridRules::fmPrevious); });
    connect(actChangeType, &QAction::triggered, this, [this] {
        // The trailing row is the blank line for a new attribute and has no type to switch. The
        // repaint makes OnDrawCell ask the rules again for the colour of each visible cell.
        if (grdAttr->Row() < FRules->TrailingRow()) {
            FRules->CycleAttrType(grdAttr->Row());
            SetChanged(true);
            grdAttr->viewport()->update();
        }
    });
    v->addWidget(bar);

    grdAttr = new TkrStringGrid(page);
    grdAttr->setObjectName(u"grdAttr"_s);
    // The rules reach the grid through FCells and keep only a plain pointer to it, so the adapter
    // is created first and must stay alive while they are used. The rules also decide the number
    // of columns, so they are needed before the grid is sized.
    FCells = std::make_unique<TkrGridCells>(grdAttr);
    FRules = std::make_unique<TkrAttrGridRules>(FModel, FCells.get());
    grdAttr->SetFixedCols(0);
    grdAttr->SetFixedRows(1);
    grdAttr->SetColCount(FRules->ColCount());
    // One heading row and the blank trailing row.
    grdAttr->SetRowCount(2);
    grdAttr->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdAttr->SetGridMode(gOption.GridMode);
    grdAttr->SetDefaultRowHeight(16);
    QStringList header{u"主キー"_s, u"属性名"_s,     u"カラム名"_s, u"ドメイン"_s, u"データ型"_s, u"長さ"_s,
                       u"必須"_s,   u"デフォルト値"_s, u"制約"_s,     u"定義内容"_s, u"コード定義"_s};
    // Eleven headings are common to all targets. With a collation column the list grows to 13, the
    // last one blank for the type column; without it there are 12.
    if (FRules->HasCollation())
        header << u"照合順序"_s << QString();
    else
        header << u"属性タイプ"_s;
    grdAttr->SetHeader(header);
    // Twelve widths, so the loop stops at 12 even if there are more columns. The calls after it
    // override the table for the collation and type columns and must stay behind it.
    const int widths[] = {46, 120, 120, 120, 80, 46, 46, 103, 120, 120, 98, 91};
    for (int c = 0; c < FRules->ColCount() && c < 12; ++c)
        grdAttr->SetColWidths(c, widths[c]);
    if (FRules->HasCollation())
        grdAttr->SetColWidths(acCollate, 250);
    grdAttr->SetColWidths(FRules->TypeCol(), -1);
    grdAttr->SetEditStyles(acPrimaryKey, geCheckBox);
    grdAttr->SetEditStyles(acNotNull, geCheckBox);
    for (int c : {int(acDomain), int(acDataType), int(acDefault), int(acRule), int(acCodeDefine)})
        grdAttr->SetEditStyles(c, gePickList);
    if (FRules->HasCollation())
        grdAttr->SetEditStyles(acCollate, gePickList);
    grdAttr->SetEditStyles(acDefine, geEllipsis);
    // The definition is edited on several lines in the long-text box.
    auto editDefine = [this](QObject *) {
        if (grdAttr->Col() == acDefine)
            TfrmComment::EditGridCell(this, grdAttr, acDefine, grdAttr->Row());
    };
    grdAttr->OnEditButtonClick = editDefine;
    grdAttr->OnDblClick = editDefine;
    // Names take the target's length and the option's letter case; a type
    // is upper case, as the type table holds it.
    grdAttr->OnShowEditor = [this](TkrStringGrid *, int ACol, int, TkrInplaceEditor *Editor) {
        Editor->SetMaxLength(ACol == acLName ? FModel->GetLNameSize() : ACol == acPName ? FModel->GetPNameSize() : 0);
        Editor->SetCharCase(ACol == acLName    ? gOption.LNameCase
                            : ACol == acPName  ? gOption.PNameCase
                            : ACol == acDataType ? ecUpperCase
                                                 : ecNormal);
    };
    // The grid later reports a choice by its index alone, and SelectListItem looks it up in the
    // same list. Skipping or sorting entries here would therefore select the wrong object.
    grdAttr->OnGetPickListitems = [this](int col, int, QStringList &items) {
        for (const TkrPickEntry &e : FRules->PickList(col))
            items << e.Text;
    };
    grdAttr->OnSelectListItems = [this](TkrStringGrid *, int col, int row, int index) {
        FRules->SelectListItem(col, row, index);
        // Keeps an earlier edit marked when this choice itself changed nothing.
        SetChanged(FChanged || FRules->Changed);
    };
    // The rules see an edit twice: here with the new text while the cell still holds the old one,
    // and in OnSetEditText once it has been stored. Texts written by LoadEntity skip both steps.
    grdAttr->OnBeforeSetEditText = [this](QObject *, int col, int row, const QString &v) {
        if (!FLoading)
            FRules->BeforeSetText(col, row, v);
    };
    grdAttr->OnSetEditText = [this](QObject *, int col, int row, const QString &) {
        if (FLoading)
            return;
        FRules->AfterSetText(col, row);
        if (FRules->Changed)
            SetChanged(true);
    };
    // Edit styles belong to a column and goEditing to the whole grid, so both are set anew for the
    // row being entered. On a primary key row the required box becomes view-only. The two check
    // box columns keep editing on even where the rules call the cell not editable.
    grdAttr->OnSelectCell = [this](QObject *, int col, int row, bool &) {
        grdAttr->SetEditStyles(acNotNull, FRules->IsPrimaryKeyRow(row) ? geViewCheckBox : geCheckBox);
        const bool editable = FRules->CellEditable(col, row) || col == acPrimaryKey || col == acNotNull;
        grdAttr->SetOptions(editable ? grdAttr->Options() | goEditing : grdAttr->Options() & ~TGridOptions(goEditing));
        UpdateActions();
    };
    grdAttr->OnDrawCell = [this](TkrStringGrid *, int col, int row, const QRect &r, TGridDrawState, QPainter *p) {
        if (row < 1)
            return;
        // The code set highlight is tested first, so a cell that is both highlighted and disabled
        // is yellow.
        if (FRules->CodeSetHighlight(col, row))
            p->fillRect(r, QColor(Qt::yellow));
        else if (FRules->CellDisabled(col, row))
            p->fillRect(r, palette().color(QPalette::Button));
    };
    grdAttr->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_C && (shift & Qt::ControlModifier)) {
            CopyGridCellsStored(grdAttr);
            key = 0;
        }
        if (key == Qt::Key_V && (shift & Qt::ControlModifier)) {
            // Pasting starts at the top left corner of the selection. A start in the heading row
            // or right of LastPasteCol is ignored, though the keystroke is still used up. Paste
            // returns the bottom row for the new selection.
            const TGridRect s = grdAttr->Selection();
            if (s.Top >= 1 && s.Left <= FRules->LastPasteCol()) {
                const int last = FRules->Paste(s.Left, s.Top, ParseClipboardCells());
                grdAttr->SelectRange(s.Left, s.Top, s.Left, last);
                SetChanged(true);
            }
            key = 0;
        }
    };
    v->addWidget(grdAttr, 1);
    pagDefine->addTab(page, QString::fromUtf8(kPageCaptions[epAttr]));
    page->setObjectName(QLatin1String(kPageNames[epAttr]));

    // The new row takes the place of the current one, which moves down.
    connect(actAttributeAdd, &QAction::triggered, this, [this] {
        if (FRules->CanInsertRow(grdAttr->Row())) {
            FCells->InsertRow(grdAttr->Row());
            SetChanged(true);
        }
    });
    connect(actAttributeDelete, &QAction::triggered, this, &TfrmEntity::DeleteRowExecute);
    connect(actAttributeUp, &QAction::triggered, this, [this] {
        const int r = grdAttr->Row();
        if (FRules->MoveUp(r)) {
            // Focus follows the moved attribute, so pressing the button again moves the same one
            // further.
            grdAttr->FocusCell(grdAttr->Col(), r - 1);
            SetChanged(true);
        }
    });
    connect(actAttributeDown, &QAction::triggered, this, [this] {
        const int r = grdAttr->Row();
        if (FRules->MoveDown(r)) {
            grdAttr->FocusCell(grdAttr->Col(), r + 1);
            SetChanged(true);
        }
    });
}

// Creates the controls of each page whatever the database type, apart from the two storage frames;
// ShowPagesForType later decides which pages get a tab. LoadEntity and CollectInput therefore use
// the engine box and the constraint grid without null checks.
void TfrmEntity::BuildOtherPages()
{
    auto memo = [this](const char *name, QWidget *parent) {
        auto *m = new TkrMemo(parent);
        m->setObjectName(QLatin1String(name));
        SetupMemo(m, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
        return m;
    };
    for (int p = epDefine; p <= epInMemory; ++p) {
        auto *page = new QWidget(pagDefine);
        page->setObjectName(QLatin1String(kPageNames[p]));
        FPages[p] = page;
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(4, 4, 4, 4);
        switch (p) {
        case epDefine: {
            auto *box = new QGroupBox(u"対象モデル"_s, page);
            box->setObjectName(u"rdoShowType"_s);
            auto *h = new QHBoxLayout(box);
            rdoShowType = new QButtonGroup(box);
            const QStringList items{u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s};
            // The button's id is the stored show type: LoadEntity picks the button by that number
            // and CollectInput reads it back. The order of the items must therefore stay 0 for
            // both models, 1 for logical only and 2 for physical only.
            for (int i = 0; i < 3; ++i) {
                auto *b = new QRadioButton(items[i], box);
                b->setObjectName(u"rdoShowType%1"_s.arg(i));
                h->addWidget(b);
                rdoShowType->addButton(b, i);
            }
            connect(rdoShowType, &QButtonGroup::idClicked, this, [this] { SetChanged(true); });
            v->addWidget(box);
            v->addWidget(new QLabel(u"エンティティの説明"_s, page));
            txtDefine = memo("txtDefine", page);
            connect(txtDefine, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
            v->addWidget(txtDefine, 1);
            break;
        }
        case epIndex: {
            auto *bar = new TkrToolBar(page);
            auto *edit = NewAction(this, "actIndexEdit", u"インデックスを修正する"_s,
                                   u"インデックス修正|インデックス修正画面を開きます。"_s, 70);
            auto *add = NewAction(this, "actIndexAdd", u"インデックスを追加する"_s,
                                  u"インデックス追加|インデックスを追加します。"_s, imgAdd);
            auto *del = NewAction(this, "actIndexDelete", u"インデックスを削除する"_s,
                                  u"インデックス削除|選択中のインデックスを削除します。"_s, imgRemove);
            bar->addAction(edit);
            bar->addAction(add);
            bar->addAction(del);
            v->addWidget(bar);
            lstIndex = new TkrListView(page);
            lstIndex->setObjectName(u"lstIndex"_s);
            lstIndex->setRootIsDecorated(false);
            lstIndex->setHeaderLabels({u"インデックス名"_s, u"物理名"_s, u"インデックスタイプ"_s, u"インデックス列"_s});
            lstIndex->setColumnWidth(0, 140);
            lstIndex->setColumnWidth(1, 140);
            lstIndex->setColumnWidth(2, 120);
            v->addWidget(lstIndex);
            // The index editor writes the model itself; the page shows the result.
            auto open = [this](bool adding) {
                if (!FInstance)
                    return;
                // Editing needs a current item, while adding passes null to the editor. The reload
                // afterwards rebuilds the items, so no pointer from before the editor ran is used
                // again.
                TkrIndex *x = adding ? nullptr : ItemObject<TkrIndex>(lstIndex->currentItem());
                if (!adding && !x)
                    return;
                TfrmIndex::ShowWindow(FOwner, FInstance, x);
                LoadEntity();
            };
            connect(edit, &QAction::triggered, this, [open] { open(false); });
            connect(add, &QAction::triggered, this, [open] { open(true); });
            connect(lstIndex, &QTreeWidget::itemDoubleClicked, this, [open] { open(false); });
            auto remove = [this] {
                auto *x = ItemObject<TkrIndex>(lstIndex->currentItem());
                if (!x || !AskPageDelete(FOwner, u"インデックス"_s))
                    return;
                // An index that a relationship uses is kept: the user gets the message and the
                // page is merely reloaded.
                if (IndexInUse(*FModel, x)) {
                    MsgBox(u"リレーションで使用しているため、削除できません。"_s, MB_OK | MB_ICONEXCLAMATION);
                    LoadEntity();
                    return;
                }
                const TkrModelBatch batch(FModel);
                DeleteIndex(x);
                FOwner->Model()->SetModified(true);
                LoadEntity();
            };
            connect(del, &QAction::triggered, this, remove);
            new TkrListKeys(lstIndex, [open] { open(false); }, remove);
            break;
        }
        case epRelation:
            BuildRelationPage(page, v);
            break;
        case epRule:
            BuildRulePage(page, v);
            break;
        case epOption:
            cmbEngine = new QComboBox(page);
            cmbEngine->setObjectName(u"cmbEngine"_s);
            cmbEngine->setEditable(true);
            cmbEngine->addItems({QString(), u"InnoDB"_s, u"MyISAM"_s, u"MEMORY"_s, u"ARCHIVE"_s, u"CSV"_s});
            // Also fires when code sets the text, hence the test for loading.
            connect(cmbEngine, &QComboBox::currentTextChanged, this, [this] {
                if (!FLoading)
                    SetChanged(true);
            });
            v->addWidget(cmbEngine);
            v->addStretch();
            break;
        case epDDL:
            txtDDL = memo("txtDDL", page);
            // FillDDL lifts this for the moment it puts new text in.
            txtDDL->setReadOnly(true);
            v->addWidget(txtDDL);
            break;
        case epPreSQL:
        case epPostSQL: {
            TkrMemo *m = memo(p == epPreSQL ? "txtPreSQL" : "txtPostSQL", page);
            (p == epPreSQL ? txtPreSQL : txtPostSQL) = m;
            connect(m, &QsciScintilla::textChanged, this, [this] {
                if (!FLoading)
                    SetChanged(true);
            });
            v->addWidget(m);
            break;
        }
        case epTrigger: {
            auto *bar = new TkrToolBar(page);
            auto *edit = NewAction(this, "actTriggerEdit", u"トリガを修正する"_s, u"トリガ修正|トリガ修正画面を開きます。"_s, 104);
            auto *add = NewAction(this, "actTriggerAdd", u"トリガを追加する"_s, u"トリガ追加|トリガを追加します。"_s, imgAdd);
            auto *del = NewAction(this, "actTriggerDelete", u"トリガを削除する"_s,
                                  u"トリガ削除|選択中のトリガを削除します。"_s, imgRemove);
            bar->addAction(edit);
            bar->addAction(add);
            bar->addAction(del);
            v->addWidget(bar);
            lstTrigger = new TkrListView(page);
            lstTrigger->setObjectName(u"lstTrigger"_s);
            lstTrigger->setRootIsDecorated(false);
            lstTrigger->setHeaderLabels({u"トリガー名"_s, u"内容"_s});
            lstTrigger->setColumnWidth(0, 250);
            v->addWidget(lstTrigger);
            // The trigger editor writes the model itself; the page shows the result.
            auto selected = [this] {
                // An item can stay current after it has been deselected. Requiring both keeps the
                // commands from acting on a trigger that is not highlighted.
                QTreeWidgetItem *item = lstTrigger->currentItem();
                return item && item->isSelected() ? ItemObject<TkrTrigger>(item) : nullptr;
            };
            auto open = [this, selected](bool adding) {
                if (!FInstance)
                    return;
                TkrTrigger *t = adding ? nullptr : selected();
                if (!adding && !t)
                    return;
                TfrmTrigger::ShowWindow(FOwner, FInstance, t);
                LoadEntity();
            };
            auto remove = [this, selected] {
                TkrTrigger *t = selected();
                if (!t || !AskPageDelete(FOwner, u"トリガー"_s))
                    return;
                // The list items still hold this pointer, so LoadEntity must rebuild the list
                // before anything reads them again.
                delete t;
                FOwner->Model()->SetModified(true);
                LoadEntity();
            };
            connect(edit, &QAction::triggered, this, [open] { open(false); });
            connect(add, &QAction::triggered, this, [open] { open(true); });
            connect(del, &QAction::triggered, this, remove);
            connect(lstTrigger, &QTreeWidget::itemDoubleClicked, this, [open] { open(false); });
            new TkrListKeys(lstTrigger, [open] { open(false); }, remove);
            break;
        }
        case epStorage:
        case epInMemory:
            // Their frames are built when their page is first shown: most
            // visits never open them.
            break;
        default:
            v->addStretch();
            break;
        }
    }
}

void TfrmEntity::BuildRulePage(QWidget *page, QVBoxLayout *v)
{
    auto *bar = new TkrToolBar(page);
    bar->setObjectName(u"tolRule"_s);
    actRuleAdd = NewAction(this, "actRuleAdd", u"制約を追加する"_s, u"制約追加|表制約を追加します。"_s, imgAdd);
    // The delete button says what it does, not what the constraint editor does.
    actRuleDelete = NewAction(this, "actRuleDelete", u"制約を削除する"_s, u"制約削除|選択中の制約を削除します。"_s,
                              imgRemove);
    for (const auto &[a, name] : {std::pair{actRuleAdd, "btnRuleAdd"}, std::pair{actRuleDelete, "btnRuleDelete"}}) {
        bar->addAction(a);
        if (QWidget *w = bar->widgetForAction(a))
            w->setObjectName(QLatin1String(name));
    }
    v->addWidget(bar);

    grdRule = new TkrStringGrid(page);
    grdRule->setObjectName(u"grdRule"_s);
    grdRule->SetFixedCols(0);
    grdRule->SetColCount(3);
    // As in the attribute grid, one heading row and a trailing blank row.
    grdRule->SetRowCount(2);
    grdRule->SetHeader({u"名前"_s, u"制約式"_s, u"遅延"_s});
    grdRule->SetEditStyles(1, geEllipsis);
    grdRule->SetEditStyles(2, geCheckBox);
    grdRule->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdRule->SetGridMode(gOption.GridMode);
    grdRule->SetColWidths(0, 130);
    grdRule->SetColWidths(1, 420);
    // HiRDB gets -1 in place of the 70 pixels. The column still exists, so loading and collecting
    // use the same three columns for each target.
    grdRule->SetColWidths(2, FModel->DBOption.DBType == dtHiRDB ? -1 : 70);
    grdRule->OnEditButtonClick = [this](QObject *) {
        if (grdRule->Col() == 1)
            TfrmComment::EditGridCell(this, grdRule, 1, grdRule->Row());
    };
    // A constraint name is a physical name: the target's length and the
    // option's letter case; the expression is kept as typed.
    grdRule->OnShowEditor = [this](TkrStringGrid *, int ACol, int, TkrInplaceEditor *Editor) {
        Editor->SetMaxLength(ACol == 0 ? FModel->GetPNameSize() : 0);
        Editor->SetCharCase(ACol == 0 ? gOption.PNameCase : ecNormal);
    };
    grdRule->OnSetEditText = [this](QObject *, int, int row, const QString &v) {
        if (FLoading)
            return;
        // Typing into the last row turns it into a constraint and adds a new blank one below. With
        // 2 rows, text in row 1 makes it 3: row 1 is then collected and row 2 is the next place to
        // type. An empty text adds no row.
        if (row == grdRule->RowCount() - 1 && !v.isEmpty())
            grdRule->SetRowCount(grdRule->RowCount() + 1);
        SetChanged(true);
    };
    connect(grdRule->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    v->addWidget(grdRule);

    connect(actRuleAdd, &QAction::triggered, this, [this] {
        if (!OnRuleRow())
            return;
        const int row = grdRule->Row(), col = grdRule->Col();
        // The current constraint moves down and the focus stays on the row number, which is now
        // the new blank line.
        grdRule->InsertRow(row);
        grdRule->FocusCell(col, row);
        SetChanged(true);
    });
    connect(actRuleDelete, &QAction::triggered, this, [this] {
        if (!OnRuleRow())
            return;
        grdRule->DeleteRow(grdRule->Row());
        SetChanged(true);
    });
}

bool TfrmEntity::OnRuleRow() const
{
    // Rows of constraints only; the trailing row is where a new one is typed.
    const int row = grdRule->Row();
    // With 4 rows, rows 1 and 2 are constraints; row 0 is the heading and row 3 the trailing one.
    return row >= 1 && row < grdRule->RowCount() - 1;
}

void TfrmEntity::BuildRelationPage(QWidget *page, QVBoxLayout *v)
{
    auto *bar = new TkrToolBar(page);
    // The edit picture is the line of the notation the diagram draws in.
    actRelationEdit = NewAction(this, "actRelationEdit", u"リレーションを修正する"_s,
                                u"リレーション修正|リレーション修正画面を開きます。"_s,
                                RelationImage(FOwner->ActivePage()));
    actRelationDelete = NewAction(this, "actRelationDelete", u"リレーションを削除する"_s,
                                  u"リレーション削除|選択中のリレーションを削除します。"_s, imgRemove);
    bar->addAction(actRelationEdit);
    bar->addAction(actRelationDelete);
    v->addWidget(bar);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(u"splRelation"_s);
    split->setChildrenCollapsible(false);
    // Builds one of the two lists. Both feed the same pair of commands, so each has to report when
    // it becomes the one in use.
    auto list = [this, split](const char *name, const QString &other) {
        auto *l = new TkrListView(split);
        l->setObjectName(QLatin1String(name));
        l->setRootIsDecorated(false);
        l->setHeaderLabels({other, u"リレーションシップタイプ"_s, u"リレーションシップ"_s});
        l->setColumnWidth(0, 200);
        l->setColumnWidth(1, 120);
        split->addWidget(l);
        split->setStretchFactor(split->count() - 1, 1);
        // The list the user works in is the one the commands act on.
        connect(l, &QTreeWidget::currentItemChanged, this, [this, l] {
            FRelationList = l;
            UpdateActions();
        });
        // Going back to a list whose current item has not changed emits no currentItemChanged, so
        // the focus is watched too. Passing the list as context ends the connection when it is
        // destroyed, while the application object lives on.
        connect(qApp, &QApplication::focusChanged, l, [this, l](QWidget *, QWidget *now) {
            if (now == l) {
                FRelationList = l;
                UpdateActions();
            }
        });
        // SelectedRelation also tests the selection, so the commands must follow a change of it
        // even when the current item stays the same.
        connect(l, &QTreeWidget::itemSelectionChanged, this, &TfrmEntity::UpdateActions);
        connect(l, &QTreeWidget::itemDoubleClicked, this, &TfrmEntity::RelationEditExecute);
        new TkrListKeys(l, [this] { RelationEditExecute(); }, [this] { RelationDeleteExecute(); });
        return l;
    };
    // The lists are named after the role of the entity shown: where it is the parent, the first
    // column gives the child, and the other way round.
    lstRelationParent = list("lstRelationParent", u"子エンティティ"_s);
    lstRelationChild = list("lstRelationChild", u"親エンティティ"_s);
    v->addWidget(split, 1);
    connect(actRelationEdit, &QAction::triggered, this, &TfrmEntity::RelationEditExecute);
    connect(actRelationDelete, &QAction::triggered, this, &TfrmEntity::RelationDeleteExecute);
}

void TfrmEntity::FillRelationLists()
{
    lstRelationParent->clear();
    lstRelationChild->clear();
    if (!FInstance)
        return;
    // Remembers relationships already shown with this entity as parent. When a self-relationship
    // turns up a second time in Relations(), it fails the test and goes into the child list.
    QSet<const TkrRelationInstance *> asParent;
    for (TkrRelationInstance *r : FInstance->Relations()) {
        // A relationship of the entity with itself shows in both lists.
        const bool parent = r->ParentEntity() == FInstance && !asParent.contains(r);
        if (parent)
            asParent.insert(r);
        const TkrEntityInstance *other = parent ? r->ChildEntity() : r->ParentEntity();
        QStringList keys;
        // Many-to-many relationships and those without an index get an empty key column.
        if (r->RelationType() != rtMoreToMore && r->Index())
            for (TkrAttribute *a : r->Index()->Columns())
                keys << a->Name();
        auto *item = new QTreeWidgetItem(parent ? lstRelationParent : lstRelationChild,
                                         {other ? other->Name() : QString(), RelationTypeText(*r), keys.join(u", "_s)});
        item->setIcon(0, MainImage(66));
        SetItemObject(item, r);
    }
}

// Null until one of the two lists has been used, and also when its current item is not
// highlighted. FRelationList is what ties the shared commands to one list.
TkrRelationInstance *TfrmEntity::SelectedRelation() const
{
    if (!FRelationList)
        return nullptr;
    QTreeWidgetItem *item = FRelationList->currentItem();
    return item && item->isSelected() ? ItemObject<TkrRelationInstance>(item) : nullptr;
}

// The reload follows whether or not the editor changed anything, since the dialog does not look at
// a result.
void TfrmEntity::RelationEditExecute()
{
    TkrRelationInstance *r = SelectedRelation();
    if (!r)
        return;
    // A subtype's member opens the subtype editor.
    if (r->SubType())
        TfrmSubType::ShowWindow(FOwner, nullptr, r->SubType());
    else
        TfrmRelation::ShowWindow(FOwner, nullptr, r);
    LoadEntity();
}

void TfrmEntity::RelationDeleteExecute()
{
    TkrRelationInstance *r = SelectedRelation();
    if (!r || !AskPageDelete(FOwner, u"リレーションシップ"_s))
        return;
    // The model takes the foreign keys and the lines with it.
    delete r;
    // The lists still hold the deleted relationship's pointer at this point; LoadEntity clears
    // them.
    FOwner->Model()->SetModified(true);
    LoadEntity();
}

void TfrmEntity::ShowPagesForType()
{
    // Pages without a tab make tab positions differ from page numbers. For MySQL the storage and
    // constraint pages are skipped, so the option page, number 6 in the caption table, sits at tab
    // 4. FPageIndex and PageIndex are tab positions, and ActivePage turns the current one into a
    // page. Skipped pages are hidden because they are still children of the tab widget.
    const TkrDatabaseType db = FModel->DBOption.DBType;
    for (int p = epDefine; p <= epInMemory; ++p)
        if (PageShown(TkrEntityPage(p), db))
            pagDefine->addTab(FPages[p], QString::fromUtf8(kPageCaptions[p]));
        else
            FPages[p]->hide();
}

TkrEntityPage TfrmEntity::ActivePage() const
{
    // Compares widgets, not indexes, because the tab position depends on which pages are shown.
    QWidget *w = pagDefine->currentWidget();
    for (int p = 0; p < 12; ++p)
        if (FPages[p] == w)
            return TkrEntityPage(p);
    return epAttr;
}

void TfrmEntity::LoadLists()
{
    FRules->FillLists();
    cmbDBMapping->clear();
    // The first entry is blank and means no mapping. CollectInput relies on this and turns index 0
    // into ID 0.
    cmbDBMapping->addItem(QString());
    for (TkrDBMapping *m : FModel->DBMappings())
        cmbDBMapping->addItem(m->Name(), QVariant::fromValue(m->ID()));
}

// Refills the dialog from FInstance, or with defaults for a new entity, and drops unsaved edits.
// It also serves as the refresh after a sub-editor has written the model. The page is restored
// first, because LoadStorage builds and fills frames according to the active page.
void TfrmEntity::LoadEntity()
{
    // The tab comes back to the page it was left on.
    if (const TRecTabInfo *t = ActiveTabInfo(); t && t->PageIndex != pagDefine->currentIndex()
                                                && t->PageIndex >= 0 && t->PageIndex < pagDefine->count()) {
        // PageChanged must not run here, since it would store positions, maybe ask to save, and
        // load again. Its bookkeeping is therefore done by hand in the next lines.
        QSignalBlocker b(pagDefine);
        pagDefine->setCurrentIndex(t->PageIndex);
        FPageIndex = t->PageIndex;
        EnableHeaderFields();
    }
    FLoading = true;
    TkrEntityInstance *e = FInstance;
    if (e) {
        txtLogicalName->setText(e->Name());
        txtPhysicalName->setText(e->PhysicalName());
        txtSchema->setText(e->HasSchema() ? e->Schema() : QString());
        // Stays at the blank entry when the entity has no mapping or its ID is not in the list.
        int map = 0;
        for (int i = 1; i < cmbDBMapping->count() && e->DBMappingID() > 0; ++i)
            if (cmbDBMapping->itemData(i).toLongLong() == e->DBMappingID())
                map = i;
        cmbDBMapping->setCurrentIndex(map);
    } else {
        // The suggested number is one more than the count of entities, so with 3 entities it is 4.
        const QString name = FModel->GetUniqueName(nullptr, u"エンティティ"_s, int(FModel->Entities().Count()) + 1);
        txtLogicalName->setText(name);
        txtPhysicalName->setText(FModel->LNameToPName(name, QString(), QString()));
        txtSchema->clear();
        cmbDBMapping->setCurrentIndex(0);
    }
    // The starting point for the naming rule: without it the first keystroke would be compared
    // with the previous entity's name.
    txtLogicalName->setProperty("prev", txtLogicalName->text());
    txtPhysicalName->setProperty("prev", txtPhysicalName->text());
    txtLogicalName->Save();
    txtPhysicalName->Save();
    FRules->Load(e);
    if (QAbstractButton *b = rdoShowType->button(e ? int(e->ShowType()) : 0))
        b->setChecked(true);
    txtDefine->setText(e ? e->Definition() : QString());
    lstIndex->clear();
    FillRelationLists();
    lstTrigger->clear();
    // Shrinking to two rows leaves row 1 in place, so the last entity's first constraint has to be
    // blanked by hand.
    grdRule->SetRowCount(2);
    for (int c = 0; c < 3; ++c)
        grdRule->SetCells(c, 1, QString());
    if (e) {
        // A key over a column of the logical model only takes that model's colour.
        const QColor logical = ColorToQColor(FOwner->Model()->BaseStyle().EntityPenL);
        for (TkrIndex *x : e->Indexes()) {
            // No cells means that the index is not listed on this page.
            const QStringList cells = IndexPageCells(*x, FModel->DBOption.DBType);
            if (cells.isEmpty())
                continue;
            auto *item = new QTreeWidgetItem(lstIndex, cells);
            item->setIcon(0, MainImage(70));
            if (HasLogicalOnlyColumn(*x))
                for (int c = 0; c < cells.size(); ++c)
                    item->setForeground(c, logical);
            SetItemObject(item, x);
        }
        for (TkrTrigger *t : e->Triggers()) {
            // The start of the text on one line.
            QString text = t->DDL().join(u"\r\n"_s).left(100);
            // The text was cut to 100 characters first, so each line break used up two of them
            // before it becomes one space here.
            text.replace(u"\r\n"_s, u" "_s).replace(u'\t', u' ');
            auto *item = new QTreeWidgetItem(lstTrigger, {t->Name(), text});
            item->setIcon(0, MainImage(104));
            SetItemObject(item, t);
        }
        // Room for the heading and the trailing blank row: 3 constraints make 5 rows, with the
        // constraints in rows 1 to 3.
        grdRule->SetRowCount(int(e->Rules().Count()) + 2);
        for (qsizetype i = 0; i < e->Rules().Count(); ++i) {
            grdRule->SetCells(0, int(i + 1), e->Rules().GetName(i));
            grdRule->SetCells(1, int(i + 1), e->Rules().GetValue(i));
            grdRule->SetCells(2, int(i + 1), e->Rules().GetDeferrable(i) ? u"1"_s : QString());
        }
        cmbEngine->setCurrentText(e->Engine());
        txtPreSQL->setText(e->PreSQL());
        txtPostSQL->setText(e->PostSQL());
    } else {
        cmbEngine->setCurrentText(QString());
        txtPreSQL->clear();
        txtPostSQL->clear();
    }
    grdRule->Save();
    // Runs while FLoading is still set, so filling the frames is not taken for an edit.
    LoadStorage();
    FillDDL();
    FLoading = false;
    if (const TRecTabInfo *t = ActiveTabInfo()) {
        // The highest row that may get the focus is the trailing one: with 5 attributes that is
        // row 6, with none row 1. The saved row can be higher if attributes have gone since the
        // tab was left.
        const int rows = e && e->Attributes().Count() > 0 ? int(e->Attributes().Count()) + 1 : 1;
        grdAttr->FocusCell(t->AttrCol, std::min(t->AttrRow, rows));
    }
    if (grdAttr->RowCount() > 1 && grdAttr->Row() < 1)
        grdAttr->FocusCell(1, 1);
    // Has to come after FLoading is cleared, because SetChanged ignores calls while loading. It
    // also resets the flag of the rules and refreshes the buttons.
    SetChanged(false);
}

// Shows the statements of the entity as stored in the model, so edits that are not yet registered
// do not appear. A new entity has no text.
void TfrmEntity::FillDDL()
{
    QStringList s;
    if (FInstance) {
        FInstance->GetSQLPre(s);
        FInstance->GetSQLCreate(s);
        FInstance->GetSQLPost(s);
    }
    txtDDL->setReadOnly(false);
    txtDDL->setText(s.join(u'\n'));
    txtDDL->setReadOnly(true);
}

// The single place where the edit state changes, so that the buttons always agree with it. Calls
// during loading are dropped, which lets the controls report their changes without checking for
// themselves. Passing false also clears the separate flag kept by the grid rules.
void TfrmEntity::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    if (!v)
        FRules->Changed = false;
    UpdateActions();
}

void TfrmEntity::UpdateActions()
{
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(FInstance != nullptr);
    actDataGen->setEnabled(FInstance && !FChanged && DataGenerate);
    const int row = grdAttr->Row();
    const int trailing = FRules->TrailingRow();
    // With attributes in rows 1 to 3 the trailing row is 4: a row can be inserted at 1 to 3, moved
    // up from 2 or 3, and moved down from 1 or 2. The trailing row itself does not move.
    actAttributeAdd->setEnabled(row >= 1 && row < trailing);
    actAttributeDelete->setEnabled(FRules->CanDeleteRow(row));
    actAttributeUp->setEnabled(row >= 2 && row < trailing);
    actAttributeDown->setEnabled(row >= 1 && row < trailing - 1);
    // Switching an attribute between logical and physical is offered only if the entity belongs to
    // both models, or is new.
    actChangeType->setEnabled(!FInstance || FInstance->ShowType() == stAll);
    if (!actRelationEdit || !actRuleAdd)
        return; // the pages are still being built
    const bool rule = OnRuleRow();
    actRuleAdd->setEnabled(rule);
    actRuleDelete->setEnabled(rule);
    const bool relation = SelectedRelation() != nullptr;
    actRelationEdit->setEnabled(relation);
    actRelationDelete->setEnabled(relation);
}

TkrEntityInput TfrmEntity::CollectInput()
{
    TkrEntityInput in;
    in.LogicalName = txtLogicalName->text();
    in.PhysicalName = txtPhysicalName->text();
    in.Schema = txtSchema->text();
    in.Engine = cmbEngine->currentText();
    // The blank first entry stands for no mapping and is stored as 0.
    in.DBMappingID = cmbDBMapping->currentIndex() > 0 ? cmbDBMapping->currentData().toLongLong() : 0;
    in.Page = ActivePage();
    // A pointer to the live rules, not a copy. The input is good only while the dialog exists, and
    // it reflects later changes in the grid.
    in.Attrs = FRules.get();
    // Skips the heading and the trailing blank row: of 5 rows, 1 to 3 are read. Only the text "1"
    // counts as deferrable, matching what LoadEntity puts in the cell.
    for (int r = 1; r < grdRule->RowCount() - 1; ++r)
        in.Checks.append({grdRule->Cells(0, r), grdRule->Cells(1, r), grdRule->Cells(2, r) == u"1"});
    // checkedId is -1 when no button is checked, which becomes 0, both models.
    in.ShowType = std::max(0, rdoShowType->checkedId());
    in.Definition = txtDefine->text();
    in.PreSQL = txtPreSQL->text();
    in.PostSQL = txtPostSQL->text();
    if (FModel->DBOption.DBType == dtSymfoware) {
        // An unopened storage page holds what is stored.
        if (!fraStorage)
            in.DBSpaceEmpty = !FInstance || FInstance->Storage().DBSP().trimmed().isEmpty();
        else if (auto *space = fraStorage->findChild<QComboBox *>(u"cmbDBSP"_s))
            in.DBSpaceEmpty = space->currentText().trimmed().isEmpty();
    }
    return in;
}

// Checks and stores the edits; false means that the dialog must stay as it is. OK and the save
// questions for page, tab and close all come through here, so a rule added here holds for each of
// them.
bool TfrmEntity::RegisterEntity()
{
    // A cell still open in its editor has not given its text to the grid yet, so this must come
    // before anything is read.
    CommitActiveInput();
    // The In-Memory settings refuse with their own message and focus.
    if (fraInMemory && PageShown(epInMemory, FModel->DBOption.DBType))
        try {
            if (!fraInMemory->Check())
                return false;
        } catch (const EAbort &) {
            return false;
        }
    TkrEntityInput in = CollectInput();
    TrimEntityInput(in);
    // The trimmed names go back into the fields, so the user sees exactly what is checked and
    // stored.
    txtLogicalName->setText(in.LogicalName);
    txtPhysicalName->setText(in.PhysicalName);
    txtSchema->setText(in.Schema);
    const TkrEntityRefusal r = CheckEntityInput(*FModel, FInstance, in);
    if (r.Field == efDBSpace) {
        // What was typed is kept; the space is asked for again at every
        // register while it is empty.
        MsgBox(r.Text, MB_OK | MB_ICONEXCLAMATION);
        WriteBack(in);
        // WriteBack has cleared the changed flag by now. In the other order, turning the page
        // would bring up the save question in the middle of a register.
        pagDefine->setCurrentWidget(FPages[epStorage]);
        return false;
    }
    if (!r.Ok()) {
        MsgBox(r.Text, MB_OK | MB_ICONEXCLAMATION);
        switch (r.Field) {
        case efLogicalName:
            txtLogicalName->setFocus();
            break;
        case efPhysicalName:
            txtPhysicalName->setFocus();
            break;
        case efAttrGrid:
            grdAttr->setFocus();
            // The refusal names the cell at fault, so the cursor lands where the correction is
            // needed.
            grdAttr->FocusCell(r.Col, r.Row);
            break;
        case efCheckGrid:
            grdRule->setFocus();
            grdRule->FocusCell(r.Col, r.Row);
            break;
        default:
            break;
        }
        return false;
    }
    WriteBack(in);
    return true;
}

// Stores input that has already been checked. For a new entity WriteEntity also returns the box it
// made, and from then on the dialog works on both as if they had been opened normally.
void TfrmEntity::WriteBack(const TkrEntityInput &in)
{
    const bool created = FInstance == nullptr;
    TkrEntity *box = nullptr;
    {
        // The tree follows the whole write at once.
        const TkrModelBatch batch(FOwner->Model()->Instance());
        FInstance = WriteEntity(*FOwner->Model(), FInstance, &box, in);
        if (created)
            FEntity = box;
        // Needs the instance that WriteEntity has just returned, and stays inside the batch so
        // that storage and entity are announced together.
        WriteStorage();
        FInstance->TellChanged(); // its lists of parts may be reordered only
    }
    // Null when the entity has no box on the page; then there is nothing to redraw.
    if (TkrEntity *f = FigureOfInstance())
        f->Invalidate();
    SetChanged(false);
}

// Finds the box of the entity now shown, which after a tab change need not be FEntity, the box the
// editor was opened with. The page is that of FEntity if there is one, otherwise the active page.
// Null when the entity is new or has no box there.
TkrEntity *TfrmEntity::FigureOfInstance() const
{
    if (!FInstance)
        return nullptr;
    const TkrModelView *page = FEntity ? FEntity->OwnerView() : FOwner->ActivePage();
    return dynamic_cast<TkrEntity *>(FInstance->FindDrawObject(page));
}

bool TfrmEntity::AskSave()
{
    // True means that the caller may go on. A negative answer stands for staying put.
    return !FChanged || AskSaveOnClose(QDialog::Rejected, [this] { return RegisterEntity(); }) >= 0;
}

// Runs after the tab widget has already turned, so FPageIndex is what still tells which page was
// left.
void TfrmEntity::PageChanged(int index)
{
    if (FLoading)
        return;
    const int previous = FPageIndex;
    StoreTabPosition();
    if (FChanged) {
        // Ask with the page being left still shown, so a Yes writes that page.
        QSignalBlocker b(pagDefine);
        // The active page decides what WriteStorage writes. Going from tab 0 to tab 3, the widget
        // is put back to 0, the question is asked, and then it is set to 3. If the user stays, it
        // simply remains at 0. Signals are blocked so that this does not start the handler again.
        pagDefine->setCurrentIndex(previous);
        const bool go = AskSave();
        if (!go)
            return;
        // A Yes may have renamed the entity: its tab follows.
        RenameActiveTab();
        pagDefine->setCurrentIndex(index);
    }
    FPageIndex = index;
    EnableHeaderFields();
    // Each tab of the entity now shown comes back to this page.
    const QString name = FInstance ? FInstance->Name() : txtLogicalName->text();
    for (TRecTabInfo &t : FTabs)
        if (t.TabName.compare(name, Qt::CaseInsensitive) == 0)
            t.PageIndex = index;
    // LoadEntity goes to the page in the active tab's record, so without this it would turn
    // straight back to the old page.
    if (TRecTabInfo *t = ActiveTabInfo())
        t->PageIndex = index;
    // Reloading is also what discards the edits if the user chose not to save them.
    LoadEntity();
}

// The names, schema and mapping can be edited only on the attribute and definition pages. On the
// others they stay visible but locked.
void TfrmEntity::EnableHeaderFields()
{
    const bool header = ActivePage() == epAttr || ActivePage() == epDefine;
    for (QWidget *w : {static_cast<QWidget *>(txtLogicalName), static_cast<QWidget *>(txtPhysicalName),
                       static_cast<QWidget *>(txtSchema), static_cast<QWidget *>(cmbDBMapping)})
        w->setEnabled(header);
}

// Runs after the bar has moved, with the tab left behind known from the property "current". The
// index is negative when no tab is current.
void TfrmEntity::TabChanging(int next)
{
    if (FLoading || next < 0)
        return;
    const int previous = PagEntityNames->property("current").toInt();
    FlgTabChange = false;
    {
        // The record of the tab being left takes the grid position.
        QSignalBlocker b(PagEntityNames);
        // StoreTabPosition and the save work on the active tab, so the old one is made active
        // first. If the user stays, the bar is already back where it belongs.
        PagEntityNames->setCurrentIndex(previous);
        StoreTabPosition();
        if (FChanged) {
            FlgTabChange = true;
            if (!AskSave())
                return;
            // A Yes may have renamed the entity: the tab follows.
            RenameActiveTab();
        }
        PagEntityNames->setCurrentIndex(next);
    }
    LoadTabEntity(next);
}

void TfrmEntity::OkExecute()
{
    try {
        if (RegisterEntity())
            QDialog::done(QDialog::Accepted);
    } catch (const EAbort &) {
    }
}

void TfrmEntity::RefreshExecute()
{
    // Registering is what writes the edits, so reading the entity from the model again is enough
    // to undo them.
    if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        LoadEntity();
}

void TfrmEntity::DeleteExecute()
{
    if (!FInstance)
        return;
    // On a sub-model the user may remove the box alone; the box is the
    // shown entity's own, never the one the editor was opened with.
    TkrEntity *figure = FigureOfInstance();
    // False on the main model, without an opening box, or where the entity has no box on the page;
    // then the plain question is asked.
    const bool subModel = FEntity && figure && !figure->OwnerView()->IsMainModel();
    // Stays true unless the user clears the check box, so without one the whole entity is deleted.
    bool all = true;
    const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    const int answer = subModel ? MsgDlgCheckFmt(u"この%sを削除しますか？"_s, {u"エンティティ"_s}, flags,
                                                 {{u"全てのモデルから削除する"_s, &all}})
                                : MsgBoxFmt(u"この%sを削除しますか？"_s, {u"エンティティ"_s}, flags);
    if (answer != IDYES)
        return;
    TkrModel *doc = FOwner->Model();
    // No delete without its backup: a failing write stops here.
    doc->SaveToDelFile(doc->DelFileName());
    if (all) {
        delete FInstance;
        FInstance = nullptr;
    } else {
        // Reached only if the check box was offered and cleared, so figure cannot be null. The
        // entity itself stays in the model.
        figure->FreeFigure();
    }
    FEntity = nullptr;
    doc->SetModified(true);
    // With the flag cleared, and QDialog::done called directly, no question about saving a deleted
    // entity can follow.
    FChanged = false;
    QDialog::done(QDialog::Rejected);
}

void TfrmEntity::DeleteRowExecute()
{
    QString msg;
    // A refusal with an empty message is silent, and the row stays.
    if (!FRules->DeleteRow(grdAttr->Row(), FInstance, &msg)) {
        if (!msg.isEmpty())
            MsgBox(msg, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetChanged(true);
}

void TfrmEntity::DomainExecute()
{
    const int row = grdAttr->Row();
    auto *current = dynamic_cast<TkrDomain *>(FCells->Object(acDomain, row));
    // The domain editor deletes domains, and defaults, rules and code sets
    // through its own buttons: every row links its objects again by ID.
    const int cols[] = {acDomain, acDefault, acRule, acCodeDefine};
    // The links are noted before the editor opens, because afterwards a cell may refer to an
    // object that no longer exists. Each entry belongs to the column at the same position in cols.
    QList<TkrGridLinks> links;
    for (int col : cols)
        links << FRules->LinkedObjects(col);
    TkrDomain *result = TfrmDomain::ShowWindow(FOwner, current, QString());
    SetChanged(true);
    for (int i = 0; i < 4; ++i)
        FRules->RelinkAfterEditor(cols[i], links[i], row, nullptr);
    // Comes after the relinking, so that the domain chosen in the editor is what the current row
    // ends up with.
    FRules->TakeEditorResult(acDomain, row, result);
    grdAttr->viewport()->update();
}

void TfrmEntity::FindExecute(TkrAttrGridRules::TFindMode mode)
{
    const int col = CmbFindList->currentIndex() == 1 ? acPName : acLName;
    QString msg;
    // A positive result is the row found, 0 means not found and brings a message, and a negative
    // one needs no reaction.
    const int row = FRules->Find(TxtFind->text(), col, grdAttr->Row(), mode, &msg);
    if (row > 0) {
        grdAttr->setFocus();
        grdAttr->FocusCell(col, row);
    } else if (row == 0) {
        MsgBox(msg, MB_OK | MB_ICONINFORMATION);
    }
}

void TfrmEntity::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        FindExecute(e->modifiers() & Qt::ShiftModifier ? TkrAttrGridRules::fmPrevious : TkrAttrGridRules::fmNext);
        return;
    }
    // While the action is disabled, F5 goes on to the dialog like any other key.
    if (e->key() == Qt::Key_F5 && actChangeType->isEnabled()) {
        actChangeType->trigger();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The cancelling ways out, such as Escape and the window's close button, end up here, so this is
// where unsaved edits are caught. An accepted close passes straight through because OkExecute has
// registered first. FClosing marks that the question has been settled, so a second call does not
// ask again.
void TfrmEntity::done(int r)
{
    if (FClosing || r == QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    // Nothing to ask for a new entity that was never registered.
    if (FChanged && (FInstance || FEntity)) {
        // The question can change the result code; a negative one keeps the dialog open.
        r = AskSaveOnClose(r, [this] { return RegisterEntity(); });
        if (r < 0)
            return;
    }
    FClosing = true;
    QDialog::done(r);
}

// The dialog lives on the stack, so it is gone when this returns. The layout is saved however it
// was closed.
int TfrmEntity::ShowWindow(TkrModelHost *AOwner, TkrEntity *AEntity, TkrEntityInstance *AInstance, TkrAttribute *Attr)
{
    TfrmEntity f(AOwner, AEntity, AInstance);
    if (Attr)
        for (int r = 1; r < f.FRules->TrailingRow(); ++r)
            if (f.FRules->RowAttribute(r) == Attr)
                f.grdAttr->FocusCell(1, r);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    f.SaveLayout();
    return result;
}

void TfrmEntity::LoadStorage()
{
    // The frames follow the entity shown: after a tab change their column
    // lists are the new entity's own.
    TkrEntityInstance *e = FInstance;
    // A frame is created only if its own page is active, but one that already exists is refilled
    // on any page. Otherwise it would keep showing the previous entity after a tab change.
    if (ActivePage() == epStorage)
        StorageFrame();
    if (ActivePage() == epInMemory)
        InMemoryFrame();
    if (fraStorage) {
        // The frame is set up for this entity before its values are put in; a new entity leaves it
        // cleared.
        fraStorage->Init(66, FModel, e, this);
        if (e)
            fraStorage->GetValues(e->Storage());
        else
            fraStorage->Clear();
    }
    if (!fraInMemory)
        return;
    fraInMemory->SetModel(FModel);
    if (!e) {
        fraInMemory->Clear();
        return;
    }
    fraInMemory->GetValuesTbl(&e->InMemory());
    fraInMemory->InitCol();
    // The settings of each column go in under its column name, the same key WriteStorage uses to
    // read them back.
    for (TkrAttribute *a : e->Attributes())
        fraInMemory->GetValuesCol(&a->InMemory(), a->ColumnName());
    if (ActivePage() == epInMemory)
        ShowInMemory();
}

TfraStorage *TfrmEntity::StorageFrame()
{
    if (!fraStorage) {
        fraStorage = new TfraStorage(FPages[epStorage], this);
        fraStorage->setObjectName(u"fraStorage"_s);
        fraStorage->SetDB2ListsEditable(true);
        static_cast<QVBoxLayout *>(FPages[epStorage]->layout())->addWidget(fraStorage, 1);
        // The page is already visible by now, and Qt keeps a child added to a visible parent
        // hidden until it is shown.
        fraStorage->show();
        // A new tablespace is offered in the three space lists at once.
        connect(fraStorage->TBSButton(), &QPushButton::clicked, this, [this] {
            TfrmTBS::ShowWindow(FOwner->HostWidget(), FOwner->Model(), nullptr);
            for (const char *n : {"cmbDB2TableSpace", "cmbDB2IndexSpace", "cmbDB2LargeSpace"}) {
                auto *c = fraStorage->findChild<QComboBox *>(QLatin1String(n));
                if (!c)
                    continue;
                // Only names not yet listed are appended. Refilling the lists would lose the entry
                // chosen or typed in them.
                QSet<QString> listed;
                for (int i = 0; i < c->count(); ++i)
                    listed.insert(c->itemText(i));
                for (const TkrTableSpace *t : FModel->TableSpaces())
                    if (!listed.contains(t->Name()))
                        c->addItem(t->Name());
            }
        });
    }
    return fraStorage;
}

TfraInMemory *TfrmEntity::InMemoryFrame()
{
    // Created on first use and then kept, so later calls return the same frame with its contents.
    if (!fraInMemory) {
        fraInMemory = new TfraInMemory(FPages[epInMemory], this);
        fraInMemory->setObjectName(u"fraInMemory"_s);
        static_cast<QVBoxLayout *>(FPages[epInMemory]->layout())->addWidget(fraInMemory, 1);
        fraInMemory->show();
    }
    return fraInMemory;
}

void TfrmEntity::ShowInMemory()
{
    GTIMPTInf none;
    // Painting is held back so that the filling shows in one step.
    fraInMemory->setUpdatesEnabled(false);
    fraInMemory->SetModel(FModel);
    // Name and schema come from the fields rather than the model, so unregistered text is used.
    // The last argument tells that the entity is new.
    fraInMemory->ShowData(TIMObjectType::TABLE, txtSchema->text(), txtPhysicalName->text(), QString(), QString(), none,
                          FInstance == nullptr);
    fraInMemory->setUpdatesEnabled(true);
}

// Writes only the page that is active. That is enough because PageChanged settles unsaved edits
// before another page is shown.
void TfrmEntity::WriteStorage()
{
    const TkrEntityPage page = ActivePage();
    if (page == epStorage) {
        TkrStorage &st = FInstance->Storage();
        // Must be read before SetValues overwrites it. The indexes follow when the table becomes
        // temporary and also when it stops being so; a table that was permanent and stays
        // permanent leaves them alone.
        const bool wasTemporary = st.StorageType() == stTemporary;
        StorageFrame()->SetValues(st);
        // A temporary table's indexes live as the table does.
        if (wasTemporary || st.StorageType() == stTemporary)
            for (TkrIndex *x : FInstance->Indexes()) {
                x->Storage().SetStorageType(st.StorageType());
                x->Storage().SetOnCommit(st.OnCommit());
            }
        // The primary key lives in the table's space unless given its own.
        if (FModel->DBOption.DBType == dtSymfoware)
            for (TkrIndex *x : FInstance->Indexes())
                if (x->IndexType() == itPrimary && x->Storage().DBSP().isEmpty())
                    x->Storage().SetDBSP(st.DBSP());
        FOwner->Model()->SetModified(true);
    } else if (page == epInMemory) {
        InMemoryFrame()->SetSave(true);
        fraInMemory->SetValuesTbl(FInstance->InMemory());
        // Settings are matched by column name, and WriteEntity has run by now, so new and renamed
        // columns are already in the entity.
        for (TkrAttribute *a : FInstance->Attributes())
            fraInMemory->SetValuesCol(a->InMemory(), a->ColumnName());
        FOwner->Model()->SetModified(true);
    }
}

// Read from the grid rather than the model, so attributes not yet registered are included. The
// blank trailing row is left out.
QList<TkrStorageAttrRow> TfrmEntity::StorageAttrRows() const
{
    QList<TkrStorageAttrRow> rows;
    for (int r = 1; r < FRules->TrailingRow(); ++r)
        rows.append({grdAttr->Cells(acPName, r), grdAttr->Cells(acDataType, r), grdAttr->Cells(acLength, r),
                     grdAttr->Cells(acNotNull, r) == u"1"_s});
    return rows;
}

QString TfrmEntity::StorageSchemaText() const
{
    // The text as it stands in the field, registered or not; the physical name below works the
    // same way.
    return txtSchema->text();
}

QString TfrmEntity::StoragePhysicalNameText() const
{
    return txtPhysicalName->text();
}
