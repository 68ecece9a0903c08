/*
 * Checks the model of one model window against a set of selectable options and lists the findings
 * as rows that lead to the editor of the object concerned. The options go from the registry into
 * the check boxes, from there into a TkrValidationOptions for each run, and back to the registry
 * when the dialog closes. ValidateModel returns the rows, FRows keeps them and FillList copies
 * them into the tree in the same order, so a tree index is also an index into FRows. The picture
 * number of a row picks its editor from kValidationEditors. An editor or the bulk rename can
 * delete objects, so both paths end in DropGoneRows, which shortens FRows and the tree together.
 */
#include "app/fmodelvalidation.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ferd.h"
#include "app/frename.h"
#include "common/krreg.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editors/fentity.h"
#include "editors/findex.h"
#include "editors/frelation.h"
#include "editors/fsource.h"
#include "editors/fsubtype.h"
#include "editors/fview.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/view.h"
#include "model/waitcursor.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The window geometry and the check options share this key.
const QString kKey = u"GUI\\MODELVALI"_s;

// Serves entity rows and trigger rows alike. An object that is no entity instance fails the cast
// and opens nothing.
void OpenEntityEditor(TfrmERD *owner, TkrModelObject *object)
{
    if (auto *e = dynamic_cast<TkrEntityInstance *>(object))
        TfrmEntity::ShowWindow(owner, nullptr, e);
}

// Ties a registry value name to a bool member, so that LoadOptions and SaveOptions run over the
// same table and cannot drift apart. A new check needs an entry here as well as a line in Options
// and in SetOptions.
struct OptionField
{
    const char *name;
    bool TkrValidationOptions::*field;
};
// The names are those of the stored values, not of the members: ObjNameLen is kept under
// "ObjeNameLen". Changing a name here would leave the saved setting unread. CharSet is a number
// and is loaded and saved beside the table.
constexpr OptionField kOptionFields[] = {
    {"SetSchema", &TkrValidationOptions::SetSchema},
    {"DataType", &TkrValidationOptions::DataType},
    {"DefaultDate", &TkrValidationOptions::DefaultDate},
    {"ObjeNameLen", &TkrValidationOptions::ObjNameLen},
    {"Oracle12cR2", &TkrValidationOptions::Oracle12cR2},
    {"Null", &TkrValidationOptions::Null},
    {"DataTypeLen", &TkrValidationOptions::DataTypeLen},
    {"CharSetDataType", &TkrValidationOptions::CharSetDataType},
    {"DataLength", &TkrValidationOptions::DataLength},
};

} // namespace

// A trigger row carries its table; a subtype's member opens the subtype.
const QList<TkrValidationEditor> kValidationEditors = {
    {kValImageRelation,
     [](TfrmERD *owner, TkrModelObject *object) {
         if (auto *r = dynamic_cast<TkrRelationInstance *>(object)) {
             if (r->SubType())
                 TfrmSubType::ShowWindow(owner, nullptr, r->SubType());
             else
                 TfrmRelation::ShowWindow(owner, nullptr, r);
         }
     }},
    {kValImageEntity, OpenEntityEditor},
    {kValImageTrigger, OpenEntityEditor},
    {kValImageColumn,
     [](TfrmERD *owner, TkrModelObject *object) {
         // A column is edited inside its entity, so the entity editor opens and gets the column as
         // an extra argument.
         if (auto *a = dynamic_cast<TkrAttribute *>(object))
             TfrmEntity::ShowWindow(owner, nullptr, a->Entity(), a);
     }},
    {kValImageIndex,
     [](TfrmERD *owner, TkrModelObject *object) {
         if (auto *x = dynamic_cast<TkrIndex *>(object))
             TfrmIndex::ShowWindow(owner, x->Entity(), x);
     }},
    {kValImageView,
     [](TfrmERD *owner, TkrModelObject *object) {
         if (auto *v = dynamic_cast<TkrViewInstance *>(object))
             TfrmView::ShowWindow(owner, nullptr, v);
     }},
    {kValImageProcedure,
     [](TfrmERD *owner, TkrModelObject *object) {
         // Procedures and functions are both TkrSource, so the cast cannot tell them apart. The
         // picture of the row does, and decides between stProc here and stFunc below.
         if (auto *s = dynamic_cast<TkrSource *>(object))
             TfrmSource::ShowWindow(owner, s, stProc);
     }},
    {kValImageFunction,
     [](TfrmERD *owner, TkrModelObject *object) {
         if (auto *s = dynamic_cast<TkrSource *>(object))
             TfrmSource::ShowWindow(owner, s, stFunc);
     }},
};

// Returns the first entry with this picture. The pointer leads into the constant global list, so
// the caller neither owns it nor has to copy the entry.
const TkrValidationEditor *ValidationEditorFor(int image)
{
    for (const TkrValidationEditor &e : kValidationEditors)
        if (e.Image == image)
            return &e;
    return nullptr;
}

// Builds the result tab and the option tab. The result tab has to be added first, since btnOkClick
// switches to it by index 0.
TfrmModelValidation::TfrmModelValidation(TfrmERD *owner)
    : QDialog(owner)
    , FOwner(owner)
{
    setObjectName(u"frmModelValidation"_s);
    setWindowTitle(u"モデル検証"_s);
    setWindowIcon(MainImage(112));
    resize(1093, 507);
    auto *layout = new QVBoxLayout(this);
    pagValidation = new QTabWidget(this);
    pagValidation->setObjectName(u"pagValidation"_s);
    lstValidation = new QTreeWidget(pagValidation);
    lstValidation->setObjectName(u"lstValidation"_s);
    lstValidation->setRootIsDecorated(false);
    // Several rows can be selected, but btnObjectClick acts on the current one alone.
    lstValidation->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstValidation->setHeaderLabels({u"オブジェクト"_s, u"タイプ"_s, u"親オブジェクト"_s, u"検証内容"_s, u"検証結果"_s});
    // One width for each of the five headers above; FillList supplies its texts in the same column
    // order.
    const int widths[] = {200, 100, 200, 200, 450};
    for (int i = 0; i < 5; ++i)
        lstValidation->setColumnWidth(i, widths[i]);
    pagValidation->addTab(lstValidation, u"モデル検証"_s);
    auto *option = new QWidget(pagValidation);
    auto *optionLayout = new QVBoxLayout(option);
    auto *group = new QGroupBox(u"検証項目"_s, option);
    auto *g = new QVBoxLayout(group);
    auto check = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, group);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    chkSetSchema = check("chkSetSchema", u"スキーマの設定を確認する"_s);
    chkDataType = check("chkDataType", u"データベースに合致したデータ型が設定されているかチェックする"_s);
    chkDefaultDate = check("chkDefaultDate",
                           u"データベースに合致した日付型デフォルト関数が設定されているかチェックする　※SYSDATE,GETDATE()など"_s);
    chkObjNameLen = check("chkObjNameLen", u"データベースに合致したオブジェクト名(カラム名)の長さになっているかチェックする (検証時想定文字コードが影響します。)"_s);
    chkOracle12cR2 = check("chkOracle12cR2", u"Oracle Database 12c R2以降"_s);
    chkNull = check("chkNull", u"デフォルト値に空文字、NULLが設定されている項目を抽出する　※Oracle以外"_s);
    chkDataTypeLen = check("chkDataTypeLen", u"PostgreSQL,MySQLの文字型データ型のデータ長を確認する"_s);
    chkCharSetDataType =
        check("chkCharSetDataType", u"文字コードによりデータ型を確認する　※Oracle (検証時想定文字コードが影響します。)"_s);
    chkDataLength = check("chkDataLength", u"データ長を省略しているカラムを抽出する"_s);
    g->addWidget(chkSetSchema);
    g->addWidget(chkDataType);
    g->addWidget(chkDefaultDate);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(chkObjNameLen);
    nameRow->addWidget(chkOracle12cR2);
    nameRow->addStretch();
    g->addLayout(nameRow);
    g->addWidget(chkNull);
    g->addWidget(chkDataTypeLen);
    g->addWidget(chkCharSetDataType);
    g->addWidget(chkDataLength);
    auto *csRow = new QHBoxLayout;
    csRow->addWidget(new QLabel(u"検証時想定文字コード"_s, group));
    cmbCharSet = new QComboBox(group);
    cmbCharSet->setObjectName(u"cmbCharSet"_s);
    // The position is the stored CharSet number: 0 for SJIS, 1 for UTF8. Reordering the entries
    // would change the meaning of saved settings.
    cmbCharSet->addItems({u"SJIS"_s, u"UTF8"_s});
    csRow->addWidget(cmbCharSet);
    csRow->addStretch();
    g->addLayout(csRow);
    optionLayout->addWidget(group);
    optionLayout->addStretch();
    pagValidation->addTab(option, u"検証内容"_s);
    layout->addWidget(pagValidation, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *ok = AddNamedButton(this, buttons, "btnOk", u"開始"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"閉じる"_s);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), 16300);
    buttons->addSpacing(24);
    btnObject = AddNamedButton(this, buttons, "btnObject", u"詳細"_s);
    QPushButton *rename = AddNamedButton(this, buttons, "btnRename", u"オブジェクト名一括変換"_s);
    rename->setMinimumWidth(124);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmModelValidation::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnObject, &QPushButton::clicked, this, &TfrmModelValidation::btnObjectClick);
    connect(rename, &QPushButton::clicked, this, &TfrmModelValidation::btnRenameClick);
    connect(lstValidation, &QTreeWidget::itemDoubleClicked, this, &TfrmModelValidation::btnObjectClick);
    // Stays disabled until FillList has rows to show.
    btnObject->setEnabled(false);
    // Hiding the box does not uncheck it. Options still reads its state, so the setting survives a
    // visit to a model of another database type.
    chkOracle12cR2->setVisible(owner && owner->Model()->Instance()->DBOption.DBType == dtOracle);
    // Comes last because SetOptions writes to every check box and to the combo box, which must
    // exist by then.
    LoadOptions();
}

void TfrmModelValidation::ShowWindow(TfrmERD *owner)
{
    if (owner == nullptr)
        return;
    TfrmModelValidation form(owner);
    {
        // The block ends the registry object before the modal loop starts.
        TkrRegistry reg;
        if (reg.KeyExists(kKey))
            LoadFormGeometry(&form, kKey);
    }
    form.exec();
    // Geometry and options are saved however the dialog was closed; the result of exec plays no
    // part.
    SaveFormGeometry(&form, kKey);
    form.SaveOptions();
}

TkrValidationOptions TfrmModelValidation::Options() const
{
    TkrValidationOptions o;
    o.SetSchema = chkSetSchema->isChecked();
    o.DataType = chkDataType->isChecked();
    o.DefaultDate = chkDefaultDate->isChecked();
    o.ObjNameLen = chkObjNameLen->isChecked();
    o.Oracle12cR2 = chkOracle12cR2->isChecked();
    o.Null = chkNull->isChecked();
    o.DataTypeLen = chkDataTypeLen->isChecked();
    o.CharSetDataType = chkCharSetDataType->isChecked();
    o.DataLength = chkDataLength->isChecked();
    // No selection (-1) counts as 0, the same as SJIS.
    o.CharSet = cmbCharSet->currentIndex() == 1 ? 1 : 0;
    return o;
}

void TfrmModelValidation::SetOptions(const TkrValidationOptions &o)
{
    chkSetSchema->setChecked(o.SetSchema);
    chkDataType->setChecked(o.DataType);
    chkDefaultDate->setChecked(o.DefaultDate);
    chkObjNameLen->setChecked(o.ObjNameLen);
    chkOracle12cR2->setChecked(o.Oracle12cR2);
    chkNull->setChecked(o.Null);
    chkDataTypeLen->setChecked(o.DataTypeLen);
    chkCharSetDataType->setChecked(o.CharSetDataType);
    chkDataLength->setChecked(o.DataLength);
    // A stored number other than 1 falls back to the first entry: 7 shows SJIS and is saved as 0
    // later.
    cmbCharSet->setCurrentIndex(o.CharSet == 1 ? 1 : 0);
}

void TfrmModelValidation::LoadOptions()
{
    TkrValidationOptions o;
    TkrRegistry reg;
    if (reg.OpenKey(kKey, true)) {
        // The default of each member serves as the fallback for a value that is not stored yet.
        for (const OptionField &f : kOptionFields)
            o.*f.field = reg.GetBool(QString::fromLatin1(f.name), o.*f.field);
        o.CharSet = reg.GetInteger(u"CharSet"_s, 0);
    }
    // Stands outside the block so that the controls get the defaults even when the key cannot be
    // opened.
    SetOptions(o);
}

void TfrmModelValidation::SaveOptions() const
{
    const TkrValidationOptions o = Options();
    TkrRegistry reg;
    if (!reg.OpenKey(kKey, true))
        return;
    for (const OptionField &f : kOptionFields)
        reg.WriteBool(QString::fromLatin1(f.name), o.*f.field);
    reg.WriteInteger(u"CharSet"_s, o.CharSet);
    reg.CloseKey();
}

void TfrmModelValidation::btnOkClick()
{
    const TkrValidationOptions o = Options();
    // Tested before anything is cleared, so that a run without a chosen check leaves the earlier
    // findings in place.
    if (!o.AnyCheck()) {
        MsgBox(NoCheckChosenText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    pagValidation->setCurrentIndex(0);
    // Tree and FRows are emptied together, because btnObjectClick uses the index of one in the
    // other.
    lstValidation->clear();
    FRows.clear();
    TkrValidationResult result;
    {
        // The block ends the wait cursor before a message box can appear.
        TkrSQLWaitCursor wait;
        result = ValidateModel(*FOwner->Model()->Instance(), o);
    }
    FRows = result.Rows;
    FillList();
    // Errors take precedence: when some objects could not be checked, an empty list does not prove
    // that there is nothing to find, so that message is withheld.
    if (!result.Errors.isEmpty())
        MsgBox(u"検証できなかったオブジェクトがあります。\n"_s + result.Errors.join(u'\n'), MB_OK | MB_ICONEXCLAMATION);
    else if (FRows.isEmpty())
        MsgBox(NothingFoundText(), MB_OK | MB_ICONINFORMATION);
}

void TfrmModelValidation::btnObjectClick()
{
    QTreeWidgetItem *item = lstValidation->currentItem();
    // The current item can be unselected, for instance after a Ctrl+click that takes it out of the
    // selection. Then no row is meant.
    if (item == nullptr || !item->isSelected())
        return;
    const int row = lstValidation->indexOfTopLevelItem(item);
    if (row < 0 || row >= FRows.size())
        return;
    const TkrValidationRow &r = FRows[row];
    const TkrValidationEditor *e = ValidationEditorFor(r.Image);
    // Get yields null once the object is gone, and a picture without an entry yields no editor. In
    // both cases nothing opens, but the list is still tidied below.
    if (TkrModelObject *object = r.Object.Get(); object && e && e->Open)
        e->Open(FOwner, object);
    // The editor may have deleted this row's object or others of the list.
    DropGoneRows();
}

void TfrmModelValidation::btnRenameClick()
{
    TfrmRename::ShowWindow(FOwner);
    DropGoneRows();
}

// Rebuilds the tree from FRows. The items are collected first and added in one call, which hands
// their ownership to the tree.
void TfrmModelValidation::FillList()
{
    lstValidation->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(FRows.size());
    for (const TkrValidationRow &r : std::as_const(FRows)) {
        auto *item = new QTreeWidgetItem({r.Caption, r.Type, r.Parent, r.Check, r.Result});
        item->setIcon(0, MainImage(r.Image));
        items << item;
    }
    lstValidation->addTopLevelItems(items);
    btnObject->setEnabled(!FRows.isEmpty());
}

void TfrmModelValidation::DropGoneRows()
{
    const auto gone = [](const TkrValidationRow &r) { return r.Object.Gone(); };
    // Leaving early spares a rebuild that would lose the selection and scroll position.
    if (std::none_of(FRows.cbegin(), FRows.cend(), gone))
        return;
    // The row under the cursor stays current, or the one that took its place.
    const int current = lstValidation->indexOfTopLevelItem(lstValidation->currentItem());
    // Counts the surviving rows above the current one, which has to happen before removeIf shifts
    // the indices. With rows A B C D, C current and A and C gone, kept is 1; the list becomes B D
    // and row 1 is D, which took C's place. Had D gone too, the minimum below would pick row 0.
    // Without a current item the index is -1 and nothing is selected afterwards.
    int kept = 0;
    for (int i = 0; i < current && i < FRows.size(); ++i)
        kept += gone(FRows[i]) ? 0 : 1;
    FRows.removeIf(gone);
    FillList();
    if (current >= 0 && !FRows.isEmpty())
        lstValidation->setCurrentItem(lstValidation->topLevelItem(std::min<int>(kept, int(FRows.size()) - 1)));
}
