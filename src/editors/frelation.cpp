/*
 * Builds and runs the modal editor for one relationship: its names, type, key, attribute mapping,
 * referential actions, description and generated DDL. The constructor lays out the tabs and ends
 * in ShowData, which copies the relationship instance into the widgets; SaveData copies them back.
 * User edits reach SetChanged, whose flag decides whether switching tabs or closing first asks to
 * save. A loading flag keeps programmatic filling from counting as an edit. A third flag remembers
 * that something was saved, so that unnamed relationships are named on closing.
 */
#include "editors/frelation.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/showtype.h"
#include "editors/editorclose.h"
#include "editors/editorparts.h"
#include "editors/figuredelete.h"
#include "editorrules/relationrules.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Optional hook that ShowWindow posts to the dialog's event queue, so it runs once the modal loop
// is going and receives the open editor.
std::function<void(TfrmRelation *)> TfrmRelation::OnShown;

// ARelation may be null if AInstance is given; without AInstance the instance is taken from the
// figure, so at least one of the two must be non-null. The owner needs a loaded model, since its
// instance is read here.
TfrmRelation::TfrmRelation(TkrModelHost *AOwner, TkrRelation *ARelation, TkrRelationInstance *AInstance)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FRelation(ARelation)
    , FInstance(AInstance ? AInstance : ARelation->Instance())
{
    setObjectName(u"frmRelation"_s);
    setWindowTitle(u"リレーションシップ"_s);
    setProperty("HelpContext", 10500);
    setWindowIcon(MainImage(RelationImage(AOwner->ActivePage())));
    resize(452, 406);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    TkrEditorActions acts = AddEditorActions(this, root, u"削除|選択中のリレーションを削除します。"_s);
    actOk = acts.Ok;
    actDelete = acts.Delete;
    actRefresh = acts.Refresh;
    actExit = acts.Exit;

    auto *head = new QGridLayout;
    head->setContentsMargins(6, 2, 6, 2);
    auto readOnly = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        return e;
    };
    txtParentEntity = readOnly("txtParentEntity");
    txtChildEntity = readOnly("txtChildEntity");
    txtPhysicalName = new TkrStrEdit(this);
    txtPhysicalName->setObjectName(u"txtPhysicalName"_s);
    SetNameRules(txtPhysicalName, FModel->GetPNameSize(), gOption.PNameCase);
    head->addWidget(new QLabel(u"親エンティティ"_s, this), 0, 0);
    head->addWidget(txtParentEntity, 0, 1);
    head->addWidget(new QLabel(u"子エンティティ"_s, this), 1, 0);
    head->addWidget(txtChildEntity, 1, 1);
    head->addWidget(new QLabel(u"物理名"_s, this), 2, 0);
    head->addWidget(txtPhysicalName, 2, 1);
    root->addLayout(head);
    // textEdited fires for typing but not for setText, so ShowData and the trimming in SaveData do
    // not count as edits here.
    connect(txtPhysicalName, &QLineEdit::textEdited, this, [this] { SetChanged(true); });

    pagDefine = new QTabWidget(this);
    pagDefine->setObjectName(u"pagDefine"_s);
    root->addWidget(pagDefine, 1);

    // 全般
    auto *general = new QWidget(pagDefine);
    general->setObjectName(u"tabGeneral"_s);
    auto *gv = new QVBoxLayout(general);
    auto *verbs = new QGroupBox(u" 動詞句 "_s, general);
    auto *vg = new QGridLayout(verbs);
    txtVerbPtoC = new QLineEdit(verbs);
    txtVerbPtoC->setObjectName(u"txtVerbPtoC"_s);
    txtVerbCtoP = new QLineEdit(verbs);
    txtVerbCtoP->setObjectName(u"txtVerbCtoP"_s);
    vg->addWidget(new QLabel(u"親から子"_s, verbs), 0, 0);
    vg->addWidget(txtVerbPtoC, 0, 1);
    vg->addWidget(new QLabel(u"子から親"_s, verbs), 1, 0);
    vg->addWidget(txtVerbCtoP, 1, 1);
    gv->addWidget(verbs);
    for (QLineEdit *e : {txtVerbPtoC, txtVerbCtoP})
        connect(e, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    auto *types = new QGroupBox(u" リレーションシップタイプ "_s, general);
    grpRelationType = types;
    auto *th = new QHBoxLayout(types);
    // Button ids are cast to and from TkrRelationType, so the captions must stay in the order of
    // that enum. The cardinality and target-model groups below depend on their enums in the same
    // way.
    rdoRelationType = RadioButtons(types, th, "rdoRelationType", {u"依存"_s, u"非依存"_s, u"多対多"_s});
    chkNotNulls = new QCheckBox(u"親の存在は必須"_s, types);
    chkNotNulls->setObjectName(u"chkNotNulls"_s);
    // The third, grey state stands for "does not apply": it is shown for the types other than
    // non-identifying, where the box is also disabled.
    chkNotNulls->setTristate(true);
    chkNotNulls->setCheckState(Qt::PartiallyChecked);
    chkNotNulls->setEnabled(false);
    th->addWidget(chkNotNulls);
    gv->addWidget(types);
    connect(rdoRelationType, &QButtonGroup::idClicked, this, [this] { RelationTypeClick(); });
    connect(chkNotNulls, &QCheckBox::clicked, this, [this] {
        // The user toggles between ticked and not; grey is the program's.
        if (chkNotNulls->checkState() == Qt::PartiallyChecked)
            chkNotNulls->setCheckState(Qt::Unchecked);
        SetChanged(true);
    });
    auto *card = new QGroupBox(u" カーディナリティ "_s, general);
    card->setObjectName(u"rdoCardinality"_s);
    rdoCardinalityBox = card;
    auto *ch = new QHBoxLayout(card);
    rdoCardinality = RadioButtons(card, ch, "rdoCardinality",
                                  {u"0 以上 ( Zero or More )"_s, u"1 以上 ( One or More )"_s,
                                   u"0 または 1 ( Zero or One )"_s, u"定数"_s});
    txtCardinalityConst = new QLineEdit(u"1"_s, card);
    txtCardinalityConst->setObjectName(u"txtCardinalityConst"_s);
    // The upper bound fits in an int, so the toInt in SaveData cannot overflow. A validator still
    // lets the field be left empty, which toInt turns into 0.
    txtCardinalityConst->setValidator(new QIntValidator(0, 999999999, txtCardinalityConst));
    txtCardinalityConst->setEnabled(false);
    ch->addWidget(txtCardinalityConst);
    gv->addWidget(card);
    connect(rdoCardinality, &QButtonGroup::idClicked, this, [this] {
        txtCardinalityConst->setEnabled(rdoCardinality->checkedId() == cdConst);
        SetChanged(true);
    });
    connect(txtCardinalityConst, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    auto *acts6 = new QGroupBox(u" アクション "_s, general);
    auto *ag = new QGridLayout(acts6);
    const char *names[6] = {"cmbParentInsert", "cmbParentUpdate", "cmbParentDelete",
                            "cmbChildInsert",  "cmbChildUpdate",  "cmbChildDelete"};
    const QString captions[6] = {u"親の挿入"_s, u"親の更新"_s, u"親の削除"_s, u"子の挿入"_s, u"子の更新"_s, u"子の削除"_s};
    // The index i runs in the same order in the names, the captions, ShowData's array and
    // SaveData's setters; reordering one means reordering all. Parent actions fill the left half
    // and child actions the right: i = 4 gives row 1, label in column 2 and combo in column 3,
    // which is the child update.
    for (int i = 0; i < 6; ++i) {
        FActions[i] = new QComboBox(acts6);
        FActions[i]->setObjectName(QLatin1String(names[i]));
        // The item position is stored as the TkrRIAction value, so this order must match the enum.
        FActions[i]->addItems({u"何もしない ( NONE )"_s, u"連鎖 ( CASCADE )"_s, u"禁止 ( RESTRICT )"_s,
                               u"NULL ( SET NULL )"_s});
        ag->addWidget(new QLabel(captions[i], acts6), i % 3, (i / 3) * 2);
        ag->addWidget(FActions[i], i % 3, (i / 3) * 2 + 1);
        connect(FActions[i], &QComboBox::activated, this, [this] { SetChanged(true); });
    }
    gv->addWidget(acts6);
    gv->addStretch();
    pagDefine->addTab(general, u"全般"_s);

    // 使用キー
    auto *key = new QWidget(pagDefine);
    key->setObjectName(u"tabIndex"_s);
    auto *kv = new QVBoxLayout(key);
    auto *kh = new QHBoxLayout;
    cmbIndex = new QComboBox(key);
    cmbIndex->setObjectName(u"cmbIndex"_s);
    chkDeferrable = new QCheckBox(u"遅延制約"_s, key);
    chkDeferrable->setObjectName(u"chkDeferrable"_s);
    kh->addWidget(new QLabel(u"使用キー名"_s, key));
    kh->addWidget(cmbIndex, 1);
    kh->addWidget(chkDeferrable);
    kv->addLayout(kh);
    grdColumn = new TkrStringGrid(key);
    grdColumn->setObjectName(u"grdColumn"_s);
    grdColumn->SetFixedCols(0);
    grdColumn->SetColCount(2);
    grdColumn->SetRowCount(2);
    grdColumn->SetHeader({u"親キー属性"_s, u"子エンティティ属性"_s});
    grdColumn->SetColWidths(0, 210);
    grdColumn->SetColWidths(1, 210);
    grdColumn->SetEditStyles(1, geDropList);
    grdColumn->SetGridMode(gOption.GridMode);
    grdColumn->SetOptions(goEditing | goTabs);
    // Editing is switched for the whole grid whenever the selection moves: on for the child column
    // while a key is chosen and the grid is enabled, off elsewhere. Any open cell editor is closed
    // before editing is turned off.
    grdColumn->OnSelectCell = [this](QObject *, int col, int, bool &) {
        const bool editable = col == 1 && cmbIndex->currentIndex() >= 0 && grdColumn->isEnabled();
        if (!editable)
            grdColumn->SetEditorMode(false);
        const TGridOptions o = grdColumn->Options();
        grdColumn->SetOptions(editable ? o | goEditing : o & ~TGridOptions(goEditing));
    };
    // The list follows FColumns exactly, because SelectMapping uses the picked position as an
    // index into that list.
    grdColumn->OnGetPickListitems = [this](int, int, QStringList &items) {
        items.clear();
        for (const TkrAttribute *a : FColumns)
            items << a->Name();
    };
    grdColumn->OnSelectListItems = [this](TkrStringGrid *, int, int row, int index) { SelectMapping(row, index); };
    kv->addWidget(grdColumn, 1);
    connect(cmbIndex, &QComboBox::activated, this, [this] { IndexSelect(); });
    connect(chkDeferrable, &QCheckBox::clicked, this, [this] { SetChanged(true); });
    pagDefine->addTab(key, u"使用キー"_s);

    // 定義
    auto *define = new QWidget(pagDefine);
    define->setObjectName(u"tabDefine"_s);
    auto *dv = new QVBoxLayout(define);
    auto *scope = new QGroupBox(u" 対象モデル "_s, define);
    scope->setObjectName(u"rdoShowType"_s);
    auto *sh = new QHBoxLayout(scope);
    rdoShowType = RadioButtons(scope, sh, "rdoShowType", {u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s});
    connect(rdoShowType, &QButtonGroup::idClicked, this, [this] { SetChanged(true); });
    dv->addWidget(scope);
    dv->addWidget(new QLabel(u"リレーションシップの説明"_s, define));
    txtDefine = new TkrMemo(define);
    txtDefine->setObjectName(u"txtDefine"_s);
    SetupMemo(txtDefine, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    // Unlike textEdited, this signal also fires when ShowData sets the text; the FLoading test in
    // SetChanged is what keeps loading from marking the dialog as changed.
    connect(txtDefine, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
    dv->addWidget(txtDefine, 1);
    pagDefine->addTab(define, u"定義"_s);

    // DDL
    auto *ddl = new QWidget(pagDefine);
    ddl->setObjectName(u"tabDDL"_s);
    auto *xv = new QVBoxLayout(ddl);
    txtDDL = new TkrMemo(ddl);
    txtDDL->setObjectName(u"txtDDL"_s);
    SetupMemo(txtDDL, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    txtDDL->setReadOnly(true);
    xv->addWidget(txtDDL);
    // For HiRDB the page is left out of the tabs but still exists as a child of the tab widget, so
    // ShowData can fill txtDDL without a special case. It has to be hidden or it could appear on
    // top of the other pages.
    if (FModel->DBOption.DBType != dtHiRDB)
        pagDefine->addTab(ddl, u"DDL"_s);
    else
        ddl->hide();
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged, and PageChanged could then call ShowData before the later widgets exist.
    connect(pagDefine, &QTabWidget::currentChanged, this, &TfrmRelation::PageChanged);

    // Saving reports success unconditionally. Refreshing is a plain ShowData, which drops unsaved
    // edits by reloading the stored values.
    ConnectEditorActions(this, acts, [this] {
            SaveData();
            return true;
        }, [this] { ShowData(); }, [this] { DeleteExecute(); });
    ShowData();
}

// Loads the stored instance into the widgets, replacing whatever they hold. It runs at opening, on
// refresh and after each accepted page change, so it must cope with being called repeatedly.
void TfrmRelation::ShowData()
{
    FLoading = true;
    TkrRelationInstance *r = FInstance;
    txtParentEntity->setText(r->ParentEntity() ? r->ParentEntity()->Name() : QString());
    txtChildEntity->setText(r->ChildEntity() ? r->ChildEntity()->Name() : QString());
    txtPhysicalName->setText(r->PhysicalName());
    txtVerbPtoC->setText(r->VerbPtoC());
    txtVerbCtoP->setText(r->VerbCtoP());
    // Holds plain pointers to the child entity's attributes, rebuilt on each load. Without a child
    // entity it stays empty, so the pick list is empty and SelectMapping rejects every index.
    FColumns.clear();
    if (r->ChildEntity())
        for (TkrAttribute *a : r->ChildEntity()->Attributes())
            FColumns << a;
    // button() returns null for an id the group does not have, in which case the current choice is
    // left alone.
    if (QAbstractButton *b = rdoRelationType->button(int(r->RelationType())))
        b->setChecked(true);
    // Must come before the stored key is selected, since it empties and refills cmbIndex for the
    // type just set.
    RelationTypeClick();
    // The stored key, not the first one the type offers.
    for (int i = 0; i < cmbIndex->count(); ++i)
        if (cmbIndex->itemData(i).value<void *>() == r->Index())
            cmbIndex->setCurrentIndex(i);
    // Fills the mapping grid for the key now selected. If the stored key is not among the choices,
    // that is the one RelationTypeClick left selected.
    IndexSelect();
    // Replaces the default tick RelationTypeClick may have set with the stored value.
    chkNotNulls->setCheckState(r->RelationType() == rtNonIdentifying ? (r->NotNulls() ? Qt::Checked : Qt::Unchecked)
                                                                     : Qt::PartiallyChecked);
    if (QAbstractButton *b = rdoCardinality->button(int(r->Cardinality())))
        b->setChecked(true);
    txtCardinalityConst->setText(QString::number(r->CardinalityConst()));
    txtCardinalityConst->setEnabled(r->Cardinality() == cdConst);
    const TkrRIAction actions[6] = {r->ParentInsert(), r->ParentUpdate(), r->ParentDelete(),
                                    r->ChildInsert(),  r->ChildUpdate(),  r->ChildDelete()};
    for (int i = 0; i < 6; ++i)
        FActions[i]->setCurrentIndex(int(actions[i]));
    if (QAbstractButton *b = rdoShowType->button(int(r->ShowType())))
        b->setChecked(true);
    txtDefine->setText(r->Definition());
    QStringList ddl;
    // The DDL comes from the stored instance, not from the widgets, so unsaved edits do not show
    // in it until they are saved and the data is loaded again.
    r->GetSQLCreate(ddl);
    txtDDL->setText(ddl.join(u'\n'));
    chkDeferrable->setChecked(r->Deferrable());
    // A subtype makes its relationships itself.
    const bool free = !r->SubType();
    for (QWidget *w : {grpRelationType, rdoCardinalityBox, static_cast<QWidget *>(cmbIndex),
                       static_cast<QWidget *>(grdColumn)})
        w->setEnabled(free);
    if (!free)
        txtCardinalityConst->setEnabled(false);
    // The identifying choice is offered only where the relation rules allow it for this instance.
    rdoRelationType->button(rtIdentifying)->setEnabled(CanBeIdentifying(*r));
    // Takes the loaded cells as the baseline that SelectMapping compares with and restores from.
    grdColumn->Save();
    // Cleared before SetChanged, which returns at once while loading; in the other order the
    // changed flag and the action states would not be reset.
    FLoading = false;
    SetChanged(false);
}

// Rebuilds everything that depends on the chosen type: the keys on offer, the parent-existence box
// and the cardinality group. It serves both user clicks and ShowData, and keeps the selected key
// if the new type still offers it.
void TfrmRelation::RelationTypeClick()
{
    const int type = rdoRelationType->checkedId();
    // Read before clear(), which would lose it. The pointer is compared by identity only.
    void *remembered = cmbIndex->currentIndex() >= 0 ? cmbIndex->currentData().value<void *>() : nullptr;
    cmbIndex->clear();
    grdColumn->SetRowCount(2);
    grdColumn->SetCells(0, 1, QString());
    grdColumn->SetCells(1, 1, QString());
    // Keys are stored as void pointers, so every reader has to take them out with value<void *>()
    // and cast back to TkrIndex.
    for (TkrIndex *x : RelationKeyChoices(*FInstance, TkrRelationType(type)))
        cmbIndex->addItem(x->Name(), QVariant::fromValue(static_cast<void *>(x)));
    // Adding the first item to an empty combo selects it by itself. Resetting to -1 lets the test
    // below tell whether the remembered key was found.
    cmbIndex->setCurrentIndex(-1);
    for (int i = 0; i < cmbIndex->count(); ++i)
        if (cmbIndex->itemData(i).value<void *>() == remembered) {
            cmbIndex->setCurrentIndex(i);
            IndexSelect();
        }
    if (cmbIndex->count() > 0 && cmbIndex->currentIndex() < 0)
        cmbIndex->setCurrentIndex(0);
    // Parent existence can be chosen only for non-identifying relationships. Coming from another
    // type the box is grey and becomes ticked; an explicit choice already made is kept.
    if (type == rtNonIdentifying) {
        chkNotNulls->setEnabled(!FInstance->SubType());
        if (chkNotNulls->checkState() == Qt::PartiallyChecked)
            chkNotNulls->setCheckState(Qt::Checked);
    } else {
        chkNotNulls->setEnabled(false);
        chkNotNulls->setCheckState(Qt::PartiallyChecked);
    }
    rdoCardinalityBox->setEnabled(type != rtMoreToMore && !FInstance->SubType());
    SetChanged(true);
}

// Shows the mapping for the selected key, with one grid row per row returned by
// RelationMappingRows: the parent key column on the left, the child attribute on the right. With
// no key selected the grid is left as it is.
void TfrmRelation::IndexSelect()
{
    auto *key = static_cast<TkrIndex *>(cmbIndex->currentIndex() >= 0 ? cmbIndex->currentData().value<void *>()
                                                                        : nullptr);
    if (!key)
        return;
    const QStringList rows = RelationMappingRows(*FInstance, key);
    // One header row plus at least one data row: three mapping rows give 4, and none give 2, whose
    // data row is blanked below so that no old text remains.
    grdColumn->SetRowCount(int(std::max<qsizetype>(1, rows.size())) + 1);
    grdColumn->SetCells(0, 1, QString());
    grdColumn->SetCells(1, 1, QString());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The mapping rows are matched to the key's columns by position, so there must not be more
        // rows than columns.
        grdColumn->SetCells(0, int(i + 1), key->Columns().GetItem(i)->Name());
        grdColumn->SetCells(1, int(i + 1), rows[i]);
    }
    SetChanged(true);
}

// Returns the child attribute names without the header, so grid row 1 becomes element 0. Blank
// cells are kept as empty strings to preserve positions.
QStringList TfrmRelation::MappingRows() const
{
    QStringList rows;
    for (int r = 1; r < grdColumn->RowCount(); ++r)
        rows << grdColumn->Cells(1, r);
    return rows;
}

// Handles a pick from the child column's list; row is a grid row counting the header, index a
// position in FColumns.
void TfrmRelation::SelectMapping(int row, int index)
{
    if (index < 0 || index >= FColumns.size() || row < 1)
        return;
    const QString name = FColumns[index]->Name();
    // The check takes the rows as they stand plus a zero-based position, hence row - 1: a pick in
    // grid row 2 is checked as element 1. An empty answer means accepted, otherwise it is the
    // message to show.
    const QString refusal = CheckMappingPick(MappingRows(), row - 1, name);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        // A refused pick goes back to the last accepted name, both in the open cell editor and in
        // the cell, so that the two agree.
        const QString before = grdColumn->GetSaveCells(1, row);
        if (grdColumn->InplaceEditor())
            grdColumn->InplaceEditor()->setText(before);
        grdColumn->SetCells(1, row, before);
        return;
    }
    grdColumn->SetCells(1, row, name);
    if (grdColumn->GetIsChangedCell(1, row))
        SetChanged(true);
    // Makes the accepted name the new baseline. If A is accepted and a later pick of B in that row
    // is refused, the cell returns to A. It must follow the changed-cell test, which needs the old
    // baseline.
    grdColumn->Save();
}

// Every edit signal and reset goes through here, so the flag and the enabled state of the actions
// stay in step. Calls made during loading are ignored.
void TfrmRelation::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    UpdateEditorActions(actOk, actRefresh, actDelete, v, FInstance != nullptr);
}

// Writes the widgets to the instance and marks the model modified. The order matters: type and
// parent existence go before the six actions, because those setters load actions of their own.
void TfrmRelation::SaveData()
{
    CommitActiveInput();
    txtPhysicalName->setText(txtPhysicalName->text().trimmed());
    TkrRelationInstance *r = FInstance;
    r->SetRelationType(TkrRelationType(rdoRelationType->checkedId()));
    r->SetIndex(cmbIndex->currentIndex() >= 0 ? static_cast<TkrIndex *>(cmbIndex->currentData().value<void *>())
                                              : nullptr);
    r->SetPhysicalName(txtPhysicalName->text());
    r->SetVerbPtoC(txtVerbPtoC->text());
    r->SetVerbCtoP(txtVerbCtoP->text());
    // Grey counts as false, so types without this choice store false.
    r->SetNotNulls(chkNotNulls->checkState() == Qt::Checked);
    // checkedId() is -1 when no button is checked; max turns that into the first choice rather
    // than an invalid enum value.
    r->SetCardinality(TkrCardinality(std::max(0, rdoCardinality->checkedId())));
    r->SetCardinalityConst(txtCardinalityConst->text().toInt());
    // The actions shown replace what the type and parent-existence setters loaded.
    r->SetParentInsert(TkrRIAction(FActions[0]->currentIndex()));
    r->SetParentUpdate(TkrRIAction(FActions[1]->currentIndex()));
    r->SetParentDelete(TkrRIAction(FActions[2]->currentIndex()));
    r->SetChildInsert(TkrRIAction(FActions[3]->currentIndex()));
    r->SetChildUpdate(TkrRIAction(FActions[4]->currentIndex()));
    r->SetChildDelete(TkrRIAction(FActions[5]->currentIndex()));
    r->SetShowType(TkrShowType(std::max(0, rdoShowType->checkedId())));
    r->SetDefinition(TrimBlank(txtDefine->text()));
    r->SetDeferrable(chkDeferrable->isChecked());
    // The mapping is written only while the key page is showing and a key is set, so saving from
    // another page does not touch the attribute links.
    if (r->Index() && pagDefine->currentWidget()->objectName() == u"tabIndex")
        WriteRelationMapping(*r, MappingRows());
    // One relationship may be drawn by several figures, and each has to be repainted with the new
    // values.
    for (TkrDrawObjectIntf *f : r->DrawObjects())
        f->Invalidate();
    FOwner->Model()->SetModified(true);
    // Stays set for the rest of the dialog's life, so done() names unnamed relationships even if
    // the last edits are discarded.
    FRegistered = true;
    SetChanged(false);
}

// Runs after the tab has already switched. With unsaved edits it goes back to the old page, asks,
// and then moves on; in the end it reloads, so edits the user declined to save are dropped.
void TfrmRelation::PageChanged(int index)
{
    if (FLoading)
        return;
    if (FChanged) {
        // Asked with the page being left still shown, so a Yes there writes its mapping.
        QSignalBlocker b(pagDefine);
        // Signals are blocked here, since both this step back and the later step forward would
        // otherwise call PageChanged again.
        pagDefine->setCurrentIndex(FPageIndex);
        // A negative result abandons the switch: the old page stays in front with its edits, and
        // FPageIndex still matches it.
        if (AskSaveOnClose(QDialog::Rejected, [this] {
                SaveData();
                return true;
            }) < 0)
            return;
        pagDefine->setCurrentIndex(index);
    }
    FPageIndex = index;
    ShowData();
}

// Deletes after confirmation, which also settles through all whether the relationship itself goes
// or just this figure.
void TfrmRelation::DeleteExecute()
{
    bool all = true;
    if (!FInstance || !AskDeleteFigure(u"リレーションシップ"_s, FRelation, all))
        return;
    TkrModel *doc = FOwner->Model();
    // Has to run before the deletion, while the model still contains the relationship.
    doc->SaveToDelFile(doc->DelFileName());
    // Without a figure, as when the editor was opened from an instance alone, there is nothing
    // smaller to remove, so the instance is deleted whatever was answered.
    if (all || !FRelation)
        delete FInstance;
    else
        FRelation->FreeFigure();
    FInstance = nullptr;
    FRelation = nullptr;
    doc->SetModified(true);
    FChanged = false;
    // Calls the base class directly and so bypasses the override below, which would work with a
    // relationship that may be gone.
    QDialog::done(QDialog::Rejected);
}

// Accepting and rejecting both end here. If ConfirmClose returns false the dialog stays open. Its
// callback may save and thereby set FRegistered, so that flag is tested afterwards.
void TfrmRelation::done(int r)
{
    if (!ConfirmClose(r, FChanged, [this] {
            SaveData();
            return true;
        }))
        return;
    // Unnamed relationships are named only when something was registered,
    // so a look at the editor leaves the model as it was.
    if (FRegistered)
        NameUnnamedRelations(FModel);
    QDialog::done(r);
}

// Runs the editor modally and returns the result code given to done(). The dialog lives on the
// stack, so it is gone when this returns and OnShown must not keep the pointer.
int TfrmRelation::ShowWindow(TkrModelHost *AOwner, TkrRelation *ARelation, TkrRelationInstance *AInstance)
{
    TfrmRelation f(AOwner, ARelation, AInstance);
    // Queued because exec() blocks: a direct call would run the hook before the dialog is shown.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    return f.exec();
}
