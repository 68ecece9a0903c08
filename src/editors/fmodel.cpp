/*
 * Edits the properties of the model behind the active page in three tabs: general texts, display
 * options and database options. The constructor builds the widgets and ends with Fill, which loads
 * them from a TkrModelProps snapshot; Values reads them back into such a snapshot, and Apply
 * writes it to the model and view. Fill also remembers the database type in FOldType, and Apply
 * compares against it to decide whether the type-change steps must run. ShowWindow ties this
 * together and calls Apply only after OK.
 */
#include "editors/fmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "winparts/dboptionframe.h"
#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "winparts/showoptionframe.h"
#include "common/kroption.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/modelprops.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// AModelView must not be null, and window must not be null when no parent is given, since both are
// dereferenced in the initializers.
TfrmModel::TfrmModel(TkrModelHost *window, TkrModelView *AModelView, QWidget *parent)
    : QDialog(parent ? parent : window->HostWidget())
    , FWindow(window)
    , FModel(AModelView->Instance())
    , FModelView(AModelView)
{
    setObjectName(u"frmModel"_s);
    setWindowTitle(u"モデルのプロパティ"_s);
    setProperty("HelpContext", 13700);
    auto *root = new QVBoxLayout(this);
    pagModel = new QTabWidget(this);
    pagModel->setObjectName(u"pagModel"_s);
    root->addWidget(pagModel, 1);

    auto *general = new QWidget(pagModel);
    general->setObjectName(u"tabGeneral"_s);
    auto *gl = new QGridLayout(general);
    auto edit = [&](const char *name, const QString &caption, int row) {
        auto *e = new TkrStrEdit(general);
        e->setObjectName(QLatin1String(name));
        gl->addWidget(new QLabel(caption, general), row, 0);
        gl->addWidget(e, row, 1);
        return e;
    };
    txtModelName = edit("txtModelName", u"タイトル"_s, 0);
    txtAuthor = edit("txtAuthor", u"作成者"_s, 1);
    txtVersion = edit("txtVersion", u"バージョン"_s, 2);
    txtDefinition = new TkrMemo(general);
    txtDefinition->setObjectName(u"txtDefinition"_s);
    // The memo is set up for the database type the model has when the dialog opens; picking
    // another type in the combo does not set it up again.
    SetupMemo(txtDefinition, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    gl->addWidget(new QLabel(u"定義情報"_s, general), 3, 0, Qt::AlignTop);
    gl->addWidget(txtDefinition, 3, 1);
    gl->setRowStretch(3, 1);
    pagModel->addTab(general, u"全般"_s);

    fraShowOption = new TfraShowOption(pagModel);
    fraShowOption->setObjectName(u"tabShow"_s);
    // This dialog shows one more level; the zoom belongs to the options only.
    fraShowOption->cmbShowLevel->addItem(u"主キー＆FKレベル"_s);
    // Hiding the combo's parent takes everything placed in that container off the tab, not just
    // the combo.
    if (QWidget *zoom = fraShowOption->cmbZoomSize->parentWidget())
        zoom->hide();
    for (QSpinBox *s : {fraShowOption->txtGridX, fraShowOption->txtGridY}) {
        // Set before Fill because a spin box clamps what it is given: a stored grid size of 150
        // would show as 100, and OK would write 100 back.
        s->setRange(0, 100);
        s->setStyleSheet(u"background-color: #FFFFB0;"_s);
    }
    pagModel->addTab(fraShowOption, u"表示"_s);

    auto *db = new QWidget(pagModel);
    db->setObjectName(u"tabDB"_s);
    auto *dl = new QVBoxLayout(db);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(u"データベースタイプ"_s, db));
    cmbDatabaseType = new QComboBox(db);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    // The position of an entry is cast directly to TkrDatabaseType and back, so the order here
    // must follow that enum. Inserting a name in the middle would shift the type of every entry
    // after it.
    cmbDatabaseType->addItems({u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Amazon Aurora"_s, u"DB2"_s,
                               u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s});
    cmbDatabaseType->setMaxVisibleItems(20);
    typeRow->addWidget(cmbDatabaseType);
    grpDBMulti = new QGroupBox(db);
    grpDBMulti->setObjectName(u"grpDBMulti"_s);
    auto *ml = new QHBoxLayout(grpDBMulti);
    rdoDBSingle = new QRadioButton(u"シングルDB"_s, grpDBMulti);
    rdoDBSingle->setObjectName(u"rdoDBSingle"_s);
    rdoDBMulti = new QRadioButton(u"マルチDB"_s, grpDBMulti);
    rdoDBMulti->setObjectName(u"rdoDBMulti"_s);
    ml->addWidget(rdoDBSingle);
    ml->addWidget(rdoDBMulti);
    typeRow->addWidget(grpDBMulti);
    typeRow->addStretch();
    dl->addLayout(typeRow);
    fraDBOption = new TfraDBOption(db);
    dl->addWidget(fraDBOption, 1);
    // The group is not created here but found as the parent of one of the frame's boxes, so that
    // cmbDatabaseTypeChange can show or hide the extent details as a whole. It relies on the frame
    // keeping that box directly inside the group.
    grpExtent = fraDBOption->chkExtentPct->parentWidget();
    grpExtent->setObjectName(u"grpExtent"_s);
    pagModel->addTab(db, u"データベース"_s);
    connect(cmbDatabaseType, &QComboBox::currentIndexChanged, this, &TfrmModel::cmbDatabaseTypeChange);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(this, buttons, "btnOk", u"OK"_s);
    ok->setDefault(true);
    SetButtonHint(ok, u"登録|編集された情報を登録します。"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    SetButtonHint(cancel, u"終了|編集を中断し画面を閉じます。"_s);
    QPushButton *help = AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s);
    SetButtonHint(help, u"ヘルプ|ヘルプ画面を開きます。"_s);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The same number as the HelpContext property set above; the two have to change together.
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(13700); });
    // Must stay last: Fill writes to the widgets of all three tabs, and the level entry added
    // above has to exist before its index can be selected.
    Fill();
}

// Loads the widgets from the model and view. Each value set here has its counterpart in Values, so
// a new option needs a line in both, or OK would not carry the edit over.
void TfrmModel::Fill()
{
    const TkrModelProps p = ReadModelProps(*FModel, *FModelView);
    fraDBOption->NameTable = &FModel->NameTable();
    txtModelName->setText(p.Title);
    txtAuthor->setText(p.Author);
    txtVersion->setText(p.Version);
    txtDefinition->setText(p.Definition);
    TfraShowOption *s = fraShowOption;
    s->cmbShowLevel->setCurrentIndex(int(p.ShowLevel));
    s->chkShowGrid->setChecked(p.ShowGrid);
    s->chkAjustGrid->setChecked(p.AjustGrid);
    s->txtGridX->setValue(p.GridSizeX);
    s->txtGridY->setValue(p.GridSizeY);
    s->chkShowShadow->setChecked(p.ShowShadow);
    s->chkShowPage->setChecked(p.ShowPage);
    s->chkShowCardinality->setChecked(p.ShowCardinality);
    s->chkShowVerb->setChecked(p.ShowVerb);
    s->chkShowViewRelation->setChecked(p.ShowViewRelation);
    s->chkShowHighlight->setChecked(p.ShowHighlight);
    s->cmbLERDType->setCurrentIndex(int(p.LERDType));
    s->cmbLColor->SetColor(p.LColor);
    s->cmbPERDType->setCurrentIndex(int(p.PERDType));
    s->cmbPColor->SetColor(p.PColor);
    // Signals are held back so that the change handler does not run while the option boxes still
    // lack their stored values; it is called once by hand at the end.
    cmbDatabaseType->blockSignals(true);
    cmbDatabaseType->setCurrentIndex(int(p.DBType));
    cmbDatabaseType->blockSignals(false);
    (p.DBMulti ? rdoDBMulti : rdoDBSingle)->setChecked(true);
    TfraDBOption *f = fraDBOption;
    const TkrModelDefaults &o = p.Options;
    // The table comment kind goes through a mapping in both directions, unlike the column kind
    // below, whose enum value is the combo index itself.
    f->cmbEntityDefine->setCurrentIndex(TableCommentIndex(o.TabCommentType));
    f->txtEntityDefine->setText(o.TabCommentStr);
    f->cmbAttrDefine->setCurrentIndex(int(o.ColCommentType));
    f->txtAttrDefine->setText(o.ColCommentStr);
    f->chkEntityNameTable->setChecked(p.EntityNameTable);
    f->chkAttrNameTable->setChecked(p.AttrNameTable);
    const std::pair<QCheckBox *, bool> boxes[] = {
        {f->chkInferDomain, o.InferDomain},   {f->chkInferPK, o.InferPK},
        {f->chkInferFKIndex, o.InferFKIndex}, {f->chkInferFKName, o.InferFKName},
        {f->chkPK, o.ShowPK},                 {f->chkFK, o.ShowFK},
        {f->chkAK, o.ShowAK},                 {f->chkExtent, o.ShowExtent},
        {f->chkExtentPct, o.ShowExtentPct},   {f->chkExtentTrn, o.ShowExtentTrn},
        {f->chkExtentTBS, o.ShowExtentTBS},   {f->chkExtentStorage, o.ShowExtentStorage},
        {f->chkExtentCacheLog, o.ShowExtentCacheLog}, {f->chkDQuote, o.DQuote},
        {f->chkDropSQL, o.DropSQL},           {f->chkSchema, o.ShowSchema},
        {f->chkPrePostSQL, o.PrePostSQL},     {f->chkCreateTBS, o.CreateTBS},
    };
    for (const auto &[box, value] : boxes)
        box->setChecked(value);
    f->UpdateEnabled();
    // Runs after the boxes are filled because a type may overrule stored values. For Symfoware it
    // checks the extent box and clears the FK box; the loop above would undo that if it came
    // later.
    cmbDatabaseTypeChange();
    // The type before any edit. Apply needs it after the model has already taken the new one.
    FOldType = p.DBType;
}

// Fits the database tab to the selected type. The shared state is reset first, so that the limits
// of the type selected before do not linger, and each case then sets what differs.
void TfrmModel::cmbDatabaseTypeChange()
{
    TfraDBOption *f = fraDBOption;
    grpDBMulti->hide();
    f->chkExtent->setEnabled(true);
    f->chkFK->setEnabled(true);
    switch (TkrDatabaseType(cmbDatabaseType->currentIndex())) {
    case dtOracle:
        f->chkExtent->setVisible(true);
        f->chkExtent->setText(u"エクステント情報の出力"_s);
        grpExtent->setVisible(true);
        break;
    case dtSQLServer:
        grpDBMulti->show();
        f->chkExtent->setVisible(true);
        f->chkExtent->setText(u"領域情報の出力"_s);
        grpExtent->setVisible(false);
        break;
    case dtPostgreSQL:
    case dtSQLAzure:
        f->chkExtent->setVisible(false);
        grpExtent->setVisible(false);
        break;
    case dtDB2:
    case dtHiRDB:
        f->chkExtent->setVisible(true);
        f->chkExtent->setText(u"表領域の出力"_s);
        grpExtent->setVisible(false);
        break;
    case dtSymfoware:
        f->chkExtent->setVisible(true);
        f->chkExtent->setText(u"表領域の出力"_s);
        // Both boxes are forced and locked for this type. The reset at the top unlocks them when
        // another type is picked but leaves their check marks as they are.
        f->chkExtent->setChecked(true);
        f->chkExtent->setEnabled(false);
        f->chkFK->setChecked(false);
        f->chkFK->setEnabled(false);
        grpExtent->setVisible(false);
        break;
    case dtMySQL:
        grpExtent->setVisible(false);
        break;
    }
}

TkrModelProps TfrmModel::Values() const
{
    // Starting from the current properties keeps whatever the dialog has no widget for, and
    // supplies the stored comment kind used as a fallback below.
    TkrModelProps p = ReadModelProps(*FModel, *FModelView);
    p.Title = txtModelName->text();
    p.Author = txtAuthor->text();
    p.Version = txtVersion->text();
    p.Definition = txtDefinition->text();
    const TfraShowOption *s = fraShowOption;
    p.ShowLevel = TkrShowLevel(s->cmbShowLevel->currentIndex());
    p.ShowGrid = s->chkShowGrid->isChecked();
    p.AjustGrid = s->chkAjustGrid->isChecked();
    p.GridSizeX = s->txtGridX->value();
    p.GridSizeY = s->txtGridY->value();
    p.ShowShadow = s->chkShowShadow->isChecked();
    p.ShowPage = s->chkShowPage->isChecked();
    p.ShowCardinality = s->chkShowCardinality->isChecked();
    p.ShowVerb = s->chkShowVerb->isChecked();
    p.ShowViewRelation = s->chkShowViewRelation->isChecked();
    p.ShowHighlight = s->chkShowHighlight->isChecked();
    p.LERDType = TkrERDType(s->cmbLERDType->currentIndex());
    p.LColor = s->cmbLColor->Color();
    p.PERDType = TkrERDType(s->cmbPERDType->currentIndex());
    p.PColor = s->cmbPColor->Color();
    p.DBType = TkrDatabaseType(cmbDatabaseType->currentIndex());
    p.DBMulti = grpDBMulti->isVisibleTo(this) && rdoDBMulti->isChecked();
    const TfraDBOption *f = fraDBOption;
    // A reference into p, so the assignments through o are part of the returned value.
    TkrModelDefaults &o = p.Options;
    // A kind with no selection keeps the stored kind and sources.
    o.TabCommentType = TableCommentKind(f->cmbEntityDefine->currentIndex(), o.TabCommentType);
    o.TabCommentStr = f->txtEntityDefine->text();
    if (f->cmbAttrDefine->currentIndex() >= 0)
        o.ColCommentType = TkrCommentType(f->cmbAttrDefine->currentIndex());
    o.ColCommentStr = f->txtAttrDefine->text();
    p.EntityNameTable = f->chkEntityNameTable->isChecked();
    p.AttrNameTable = f->chkAttrNameTable->isChecked();
    o.InferDomain = f->chkInferDomain->isChecked();
    o.InferPK = f->chkInferPK->isChecked();
    o.InferFKIndex = f->chkInferFKIndex->isChecked();
    o.InferFKName = f->chkInferFKName->isChecked();
    o.ShowPK = f->chkPK->isChecked();
    o.ShowFK = f->chkFK->isChecked();
    o.ShowAK = f->chkAK->isChecked();
    o.ShowExtent = f->chkExtent->isChecked();
    o.ShowExtentPct = f->chkExtentPct->isChecked();
    o.ShowExtentTrn = f->chkExtentTrn->isChecked();
    o.ShowExtentTBS = f->chkExtentTBS->isChecked();
    o.ShowExtentStorage = f->chkExtentStorage->isChecked();
    o.ShowExtentCacheLog = f->chkExtentCacheLog->isChecked();
    o.DQuote = f->chkDQuote->isChecked();
    o.DropSQL = f->chkDropSQL->isChecked();
    o.ShowSchema = f->chkSchema->isChecked();
    o.PrePostSQL = f->chkPrePostSQL->isChecked();
    o.CreateTBS = f->chkCreateTBS->isChecked();
    return p;
}

// Writes the edits and, when the database type differs from FOldType, carries the model over to
// the new type. The order matters: the conversion steps receive only the old type and the model,
// so the new type must already be stored.
void TfrmModel::Apply()
{
    WriteModelProps(*FModel, *FModelView, Values());
    if (FModel->DBOption.DBType == FOldType)
        return;
    // Done before the question below, so answering No keeps the data types unconverted but does
    // not bring the cleared options back.
    FModel->ClearDBOption();
    if (HasConvertibleObjects(*FModel)) {
        // Both boxes start ticked and the message writes the user's choice back through these
        // pointers. Yes with both unticked still calls the conversion, with false for each, but
        // skips the new layout.
        bool types = true, dates = true;
        if (MsgDlgCheck(u"データベースが変更されました。\r\nモデルの全てのデータ型、日付型デフォルト関数を自動変換しますか？"_s,
                        MB_YESNO | MB_ICONQUESTION,
                        {{u"データ型を変更"_s, &types}, {u"日付型デフォルト関数を変更"_s, &dates}}) == IDYES) {
            const QString done = ConvertModelForType(*FModel, FOldType, types, dates);
            // Every figure of the page is laid out again with the new types.
            if (types || dates) {
                const TkrModelType shown = FModelView->ModelType();
                // A page showing the physical model goes to logical and back to physical, so the
                // view ends on the type it started with.
                FModelView->SetModelType(shown == mtLogical ? mtPhysical : mtLogical);
                FModelView->SetModelType(shown);
            }
            if (!done.isEmpty())
                MsgBox(done, MB_OK | MB_ICONINFORMATION);
        }
    }
    // Runs after every type change, whether the conversion was accepted, declined or not offered.
    // A non-empty text is shown as a warning.
    if (const QString left = FinishTypeChange(*FModel, FOldType); !left.isEmpty())
        MsgBox(left, MB_OK | MB_ICONWARNING);
}

// Returns true only after OK, once the edits are applied; a null window, no active page and Cancel
// all give false.
bool TfrmModel::ShowWindow(TkrModelHost *window, int TabIndex)
{
    TkrModelView *page = window ? window->ActivePage() : nullptr;
    if (!page)
        return false;
    TfrmModel f(window, page);
    // 0 opens the general tab, 1 the display tab and 2 the database tab; a value outside that
    // range leaves the initial tab in place.
    if (TabIndex >= 0 && TabIndex <= 2)
        f.pagModel->setCurrentIndex(TabIndex);
    if (f.exec() != QDialog::Accepted)
        return false;
    f.Apply();
    return true;
}
