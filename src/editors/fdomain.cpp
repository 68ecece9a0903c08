/*
 * Builds and runs two modal forms, for a domain and for a domain group, on one shared base that
 * creates the controls and moves values between them and a TkrDomainFields record. The subclass
 * constructors call LoadForm last, which fills the controls from the model; edits then only raise
 * FChanged. A save reads the controls into a record, checks it, shows it back and writes it to the
 * model if nothing was refused. FFilling is on while code sets controls, so their signals don't
 * count as edits. Leaving a page or closing the window with FChanged set asks about saving first.
 */
#include "editors/fdomain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editors/editorbar.h"
#include "editors/editorclose.h"
#include "editors/storageeditor.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/typetable.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Empty until assigned from outside. The constructor looks at them once to enable the buttons, so
// they must be set before a form is built.
std::function<void(TkrModelHost *, TkrModelObject *)> TfrmDomainBase::DefaultEditor;
std::function<void(TkrModelHost *, TkrModelObject *)> TfrmDomainBase::RuleEditor;
std::function<void(TkrModelHost *, TkrModelObject *)> TfrmDomainBase::CodeDefineEditor;

namespace {

// Passed as int, because the class declaration takes int and this enum is visible in this source
// alone.
enum TSharedKind { skDefault, skRule, skCodeDefine };

// The hint holds two texts split at the first bar: with "A|B" the tool tip is A and the status tip
// is B.
QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint.section(u'|', 0, 0));
    b->setStatusTip(hint.section(u'|', 1));
    b->setIcon(MainImage(image));
    return b;
}

TkrStrEdit *NewNameEdit(QWidget *parent, const char *name, bool required)
{
    auto *e = new TkrStrEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetRequired(required);
    return e;
}

// The combo's entry carrying o; -1 without one.
int IndexOfObject(const QComboBox *c, const TkrModelObject *o)
{
    // Starts at 1 because entry 0 is the blank one carrying null. Looking for null therefore gives
    // -1, not 0.
    for (int i = 1; i < c->count(); ++i)
        if (c->itemData(i).value<TkrModelObject *>() == o)
            return i;
    return -1;
}

// Keeps three states apart: index -1 is no selection at all, index 0 is the blank entry chosen on
// purpose, and from 1 on it is the object stored with the entry.
TkrComboPick PickOf(const QComboBox *c)
{
    const int i = c->currentIndex();
    if (i < 0)
        return TkrComboPick::Nothing();
    if (i == 0)
        return TkrComboPick::Empty();
    return {true, c->itemData(i).value<TkrModelObject *>()};
}

// The reverse of PickOf. An object that is not in the list ends at -1, so it reads back as Nothing
// rather than as Empty.
void SelectPick(QComboBox *c, const TkrComboPick &p)
{
    c->setCurrentIndex(!p.Selected ? -1 : p.Object ? IndexOfObject(c, p.Object) : 0);
}

void AddNamed(QComboBox *c, const TkrNamedObjectList &names)
{
    c->clear();
    // The blank entry must stay first: PickOf, SelectPick and IndexOfObject all count on index 0
    // meaning "no object".
    c->addItem(QString(), QVariant::fromValue<TkrModelObject *>(nullptr));
    for (const TkrNamedObject &n : names)
        c->addItem(n.Name, QVariant::fromValue(n.Object));
}

// Upper case as the user types into an editable combo.
void UpperCaseCombo(QComboBox *c)
{
    // textEdited comes from the user's typing and not from setText, so the correction can't call
    // itself. setText moves the cursor to the end, hence the saved position: typing x in the
    // middle of "AB" gives "AXB" with the cursor still behind the X.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = c->lineEdit()->cursorPosition();
            c->lineEdit()->setText(t.toUpper());
            c->lineEdit()->setCursorPosition(pos);
        }
    });
}

void SetIME(QWidget *w, TkrIMEType mode)
{
    // itNone leaves the widget's input method as it is; itON switches it on and other modes switch
    // it off.
    if (mode == itNone)
        return;
    w->setAttribute(Qt::WA_InputMethodEnabled, mode == itON);
}

} // namespace

// --- TfrmDomainBase ---

TfrmDomainBase::TfrmDomainBase(TkrModelHost *AOwner, bool group)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FGroupEditor(group)
{
    setWindowTitle(group ? u"ドメイングループ"_s : u"ドメイン"_s);
    setProperty("HelpContext", group ? 14400 : 10900);
    setWindowIcon(MainImage(group ? 65 : 64));
    resize(432, group ? 386 : 411);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const QString kind = group ? u"ドメイングループ"_s : u"ドメイン"_s;
    TkrEditorActions acts;
    tolCmd = NewEditorBar(this, u"削除|選択中の"_s + kind + u"を削除します。"_s, acts);
    actOk = acts.Ok;
    actDelete = acts.Delete;
    actRefresh = acts.Refresh;
    actExit = acts.Exit;
    root->addWidget(tolCmd);

    auto *names = new QFormLayout;
    names->setContentsMargins(6, 4, 6, 4);
    // Both name edits exist in both forms but are laid out in different places: above the tabs for
    // a domain, on the first page for a group, where they are optional presets.
    txtDomainName = NewNameEdit(this, "txtDomainName", !group);
    txtColumnName = NewNameEdit(this, "txtColumnName", !group);
    txtDomainName->SetMaxLength(FModel->GetLNameSize());
    txtColumnName->SetMaxLength(FModel->GetPNameSize());
    FollowPNameCase(txtColumnName);
    // The logical name takes the case its option asks for as it is typed.
    connect(txtDomainName, &QLineEdit::textEdited, txtDomainName, [this](const QString &text) {
        const QString cased = ApplyCharCase(text, gOption.LNameCase);
        if (cased != text) {
            const int pos = txtDomainName->cursorPosition();
            txtDomainName->setText(cased);
            txtDomainName->setCursorPosition(pos);
        }
    });
    // Just one of txtGroup and cmbGroup is created. The other stays null, which is why the code
    // below tests both before use.
    if (group) {
        txtGroup = NewNameEdit(this, "txtGroup", true);
        names->addRow(u"グループ名"_s, txtGroup);
    } else {
        cmbGroup = new QComboBox(this);
        cmbGroup->setObjectName(u"cmbGroup"_s);
        names->addRow(u"ドメイン名(属性名)"_s, txtDomainName);
        names->addRow(u"カラム名"_s, txtColumnName);
        names->addRow(u"グループ"_s, cmbGroup);
    }
    root->addLayout(names);

    pagDefine = new QTabWidget(this);
    pagDefine->setObjectName(u"pagDefine"_s);
    auto *general = new QWidget;
    general->setObjectName(u"tabGeneral"_s);
    auto *form = new QFormLayout(general);
    if (group) {
        form->addRow(u"ドメイン名"_s, txtDomainName);
        form->addRow(u"カラム名"_s, txtColumnName);
    }
    cmbDataType = new QComboBox(general);
    cmbDataType->setObjectName(u"cmbDataType"_s);
    cmbDataType->setEditable(true);
    // A typed type name stays in the edit field without joining the list, so the text may be one
    // the list doesn't have. Code that needs the type reads currentText, not the index.
    cmbDataType->setInsertPolicy(QComboBox::NoInsert);
    cmbDataType->setMaxVisibleItems(20);
    UpperCaseCombo(cmbDataType);
    if (!group)
        cmbDataType->setProperty("Required", true);
    form->addRow(u"データ型"_s, cmbDataType);
    txtLength = NewNumEdit(general, "txtLength");
    txtScale = NewNumEdit(general, "txtScale");
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(txtLength);
    sizes->addWidget(new QLabel(u"精度"_s, general));
    sizes->addWidget(txtScale);
    form->addRow(u"長さ"_s, sizes);
    chkNotNull = new QCheckBox(u"必須 ( Null を許可しない )"_s, general);
    chkNotNull->setObjectName(u"chkNotNull"_s);
    form->addRow(chkNotNull);
    // Fills the member pointers through its reference parameters, so both calls must come before
    // FillCombos and the connections that use these controls.
    auto sharedBox = [&](const QString &title, QComboBox *&combo, const char *comboName, QPushButton *&button,
                         const char *buttonName, const QString &caption, const QString &hint, int image,
                         QPlainTextEdit *&memo, const char *memoName) {
        auto *box = new QGroupBox(title, general);
        auto *v = new QVBoxLayout(box);
        auto *row = new QHBoxLayout;
        combo = new QComboBox(box);
        combo->setObjectName(QLatin1String(comboName));
        button = NewButton(box, buttonName, caption, hint, image);
        row->addWidget(combo, 1);
        row->addWidget(button);
        v->addLayout(row);
        memo = new QPlainTextEdit(box);
        memo->setObjectName(QLatin1String(memoName));
        memo->setMaximumHeight(48);
        v->addWidget(memo);
        form->addRow(box);
    };
    sharedBox(u" デフォルト値 "_s, cmbDefault, "cmbDefault", btnDefault, "btnDefault", u"デフォルト編集(&D)"_s,
              u"デフォルト編集|デフォルト編集画面を開きます。"_s, 62, txtDefault, "txtDefault");
    sharedBox(u" 制約 "_s, cmbRule, "cmbRule", btnRule, "btnRule", u"制約編集(&R)"_s,
              u"制約編集|制約編集画面を開きます。"_s, 63, txtRule, "txtRule");
    cmbCodeDefine = new QComboBox(general);
    cmbCodeDefine->setObjectName(u"cmbCodeDefine"_s);
    btnCodeDefine = NewButton(general, "btnCodeDefine", u"コード定義編集(&C)"_s,
                              u"コード定義編集|コード定義編集画面を開きます。"_s, 96);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(cmbCodeDefine, 1);
    codeRow->addWidget(btnCodeDefine);
    form->addRow(u"コード定義"_s, codeRow);
    pagDefine->addTab(general, group ? u"省略値"_s : u"全般"_s);

    auto *definePage = new QWidget;
    definePage->setObjectName(u"tabDefine"_s);
    auto *dv = new QVBoxLayout(definePage);
    dv->addWidget(new QLabel(group ? u"ドメイングループの説明"_s : u"ドメインの説明"_s, definePage));
    txtDefine = new TkrMemo(definePage);
    txtDefine->setObjectName(u"txtDefine"_s);
    SetupMemo(txtDefine, TkrMemoProp(gOption.Editor));
    dv->addWidget(txtDefine, 1);
    pagDefine->addTab(definePage, u"定義"_s);
    // lstAttr stays null in the group editor; TfrmDomain::LoadForm is what fills it.
    if (!group) {
        lstAttr = new QTreeWidget;
        lstAttr->setObjectName(u"lstAttr"_s);
        lstAttr->setRootIsDecorated(false);
        lstAttr->setHeaderLabels({u"属性名"_s, u"カラム名"_s, u"エンティティ名"_s, u"テーブル名"_s});
        for (int c = 0; c < 4; ++c)
            lstAttr->header()->resizeSection(c, 120);
        lstAttr->setEditTriggers(QAbstractItemView::NoEditTriggers);
        pagDefine->addTab(lstAttr, u"利用"_s);
    }
    root->addWidget(pagDefine, 1);

    FillCombos();

    // Text and check signals also fire when code sets a control, so the FFilling test is what
    // keeps loading a form from marking it changed.
    auto changed = [this] {
        if (!FFilling)
            SetChanged(true);
    };
    for (QLineEdit *e : {static_cast<QLineEdit *>(txtDomainName), static_cast<QLineEdit *>(txtColumnName),
                         txtLength, txtScale})
        connect(e, &QLineEdit::textChanged, this, changed);
    if (txtGroup)
        connect(txtGroup, &QLineEdit::textChanged, this, changed);
    // activated fires for a user's choice and not for setCurrentIndex. Code that changes a combo's
    // selection has to mark the change itself, as OpenSharedEditor does.
    if (cmbGroup)
        connect(cmbGroup, &QComboBox::activated, this, changed);
    connect(chkNotNull, &QCheckBox::toggled, this, changed);
    connect(txtDefault, &QPlainTextEdit::textChanged, this, changed);
    connect(txtRule, &QPlainTextEdit::textChanged, this, changed);
    connect(txtDefine, &QsciScintilla::textChanged, this, changed);
    connect(cmbCodeDefine, &QComboBox::activated, this, changed);
    connect(cmbDataType, &QComboBox::editTextChanged, this, [this] {
        if (!FFilling)
            ApplyTypeRules(true);
    });
    connect(cmbDefault, &QComboBox::activated, this, [this] { ChooseEntry(cmbDefault, txtDefault); });
    connect(cmbRule, &QComboBox::activated, this, [this] { ChooseEntry(cmbRule, txtRule); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { OpenSharedEditor(skDefault); });
    connect(btnRule, &QPushButton::clicked, this, [this] { OpenSharedEditor(skRule); });
    connect(btnCodeDefine, &QPushButton::clicked, this, [this] { OpenSharedEditor(skCodeDefine); });
    btnDefault->setEnabled(bool(DefaultEditor));
    btnRule->setEnabled(bool(RuleEditor));
    btnCodeDefine->setEnabled(bool(CodeDefineEditor));

    // SaveAndMark has cleared FChanged by the time accept reaches done, so the save question
    // doesn't appear. A refused save leaves the window open.
    connect(actOk, &QAction::triggered, this, [this] {
        if (SaveAndMark())
            accept();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (MsgBoxFmt(u"この%sを削除しますか？"_s, {u"ドメイン"_s}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        // The backup has to be written while the object is still in the model. FChanged is cleared
        // before reject, or done would offer to save the object just deleted.
        WriteDeleteBackup();
        DeleteObject();
        FOwner->Model()->SetModified(true);
        FChanged = false;
        reject();
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            LoadForm();
    });
    connect(actExit, &QAction::triggered, this, [this] { reject(); });
    connect(pagDefine, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == FPage)
            return;
        // The tab has already switched when this signal arrives. The old page is put back while
        // the question is open, and the new one is shown after Yes with a successful save or after
        // No. The blockers keep these two switches from running this handler again.
        if (FChanged) {
            {
                const QSignalBlocker b(pagDefine);
                pagDefine->setCurrentIndex(FPage);
            }
            if (!AskSave())
                return;
            const QSignalBlocker b(pagDefine);
            pagDefine->setCurrentIndex(index);
        }
        FPage = index;
        // The form shows the model again: No discarded the edits.
        LoadForm();
    });
}

// Expects a TSharedKind value; anything other than skDefault and skRule is filled from the code
// definitions.
void TfrmDomainBase::FillShared(QComboBox *combo, int kind)
{
    TkrNamedObjectList names;
    if (kind == skDefault)
        FModel->Defaults().AddToStrings(names);
    else if (kind == skRule)
        FModel->Rules().AddToStrings(names);
    else
        FModel->CodeDefines().AddToStrings(names);
    AddNamed(combo, names);
}

void TfrmDomainBase::FillCombos()
{
    // The former value is put back at the end, so a call made during a larger fill doesn't switch
    // that fill's guard off.
    const bool filling = FFilling;
    FFilling = true;
    if (cmbGroup) {
        TkrNamedObjectList names;
        FModel->DomainGroups().AddToStrings(names);
        AddNamed(cmbGroup, names);
    }
    QStringList types;
    const TkrTypeTable &t = FModel->TypeTable();
    // Offers just the types that belong to the model's own database type, sorted by name.
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == FModel->DBOption.DBType)
            types << t.GetName(i);
    types.sort();
    cmbDataType->clear();
    cmbDataType->addItems(types);
    FillShared(cmbDefault, skDefault);
    FillShared(cmbRule, skRule);
    FillShared(cmbCodeDefine, skCodeDefine);
    FFilling = filling;
}

// Brings the memo in line with the entry now chosen in the combo. ChooseShared works on a copy of
// the memo's text; the pick it sets is dropped, because ReadFields takes the selection from the
// combo itself.
void TfrmDomainBase::ChooseEntry(QComboBox *combo, QPlainTextEdit *memo)
{
    TkrComboPick pick;
    QString value = memo->toPlainText();
    ChooseShared(pick, value, PickOf(combo));
    {
        const QSignalBlocker b(memo);
        memo->setPlainText(value);
    }
    // The memo can be typed in only while the combo shows no name. Index -1 and index 0 both give
    // an empty text and so unlock it.
    memo->setEnabled(combo->currentText().isEmpty());
    if (!FFilling)
        SetChanged(true);
}

void TfrmDomainBase::OpenSharedEditor(int kind)
{
    QComboBox *combo = kind == skDefault ? cmbDefault : kind == skRule ? cmbRule : cmbCodeDefine;
    const auto &editor = kind == skDefault ? DefaultEditor : kind == skRule ? RuleEditor : CodeDefineEditor;
    if (!editor)
        return;
    // The editor may delete this object. After the call the pointer is merely compared with the
    // list's entries, never dereferenced, and that must stay so.
    TkrModelObject *chosen = PickOf(combo).Object;
    const bool none = combo->currentIndex() <= 0;
    editor(FOwner, chosen);
    FFilling = true;
    FillShared(combo, kind);
    // The same object again; nothing when the editor deleted it.
    combo->setCurrentIndex(none ? 0 : IndexOfObject(combo, chosen));
    FFilling = false;
    // The form counts as changed after the editor closes, even if the same entry is selected
    // again. For a default or rule, ChooseEntry also takes the text anew, since the definition may
    // have been edited.
    if (kind == skCodeDefine)
        SetChanged(true);
    else
        ChooseEntry(combo, kind == skDefault ? txtDefault : txtRule);
}

// Going through here keeps the actions in step with FChanged. After a new object's first save it
// also enables the delete action, because Exists() has become true.
void TfrmDomainBase::SetChanged(bool v)
{
    FChanged = v;
    UpdateActions();
}

void TfrmDomainBase::UpdateActions()
{
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(Exists());
}

// With typed false, used while loading, only the enabled and required states follow the type, and
// the stored length and scale stay untouched. With typed true the two texts are also adapted to
// the new type and the form is marked changed.
void TfrmDomainBase::ApplyTypeRules(bool typed)
{
    const TkrDomainTypeRules r = DomainTypeRules(*FModel, cmbDataType->currentText());
    txtLength->setEnabled(r.LengthEnabled());
    txtScale->setEnabled(r.ScaleEnabled());
    // A group's length and scale are presets, so they are not marked as required there.
    if (!FGroupEditor) {
        txtLength->setProperty("Required", r.Length == ltMandatory);
        txtScale->setProperty("Required", r.Scale == ltMandatory);
    }
    if (!typed)
        return;
    QString length = txtLength->text(), scale = txtScale->text();
    ApplyDomainTypeChange(r, length, scale);
    txtLength->setText(length);
    txtScale->setText(scale);
    SetChanged(true);
}

void TfrmDomainBase::ShowFields(const TkrDomainFields &f)
{
    const bool filling = FFilling;
    FFilling = true;
    if (txtGroup)
        txtGroup->setText(f.GroupName);
    txtDomainName->setText(f.Name);
    txtColumnName->setText(f.ColumnName);
    // The loaded names become the baselines against which the next name derivation compares.
    FSavedLName = f.Name;
    FSavedPName = f.ColumnName;
    if (cmbGroup)
        SelectPick(cmbGroup, f.Group);
    // The order matters: setCurrentIndex replaces the edit text, and clears it when findText gives
    // -1. Setting the text afterwards shows the stored type even if the list lacks it.
    cmbDataType->setCurrentIndex(cmbDataType->findText(f.DataType));
    cmbDataType->setEditText(f.DataType);
    txtLength->setText(f.Length);
    txtScale->setText(f.Scale);
    chkNotNull->setChecked(f.NotNull);
    SelectPick(cmbDefault, f.Default);
    txtDefault->setPlainText(f.DefaultValue);
    SelectPick(cmbRule, f.Rule);
    txtRule->setPlainText(f.RuleValue);
    SelectPick(cmbCodeDefine, f.CodeDefine);
    txtDefine->setText(f.Definition);
    // Must follow the data type, whose text it reads to enable length and scale.
    ApplyTypeRules(false);
    txtDefault->setEnabled(cmbDefault->currentText().isEmpty());
    txtRule->setEnabled(cmbRule->currentText().isEmpty());
    FFilling = filling;
}

TkrDomainFields TfrmDomainBase::ReadFields() const
{
    TkrDomainFields f;
    if (txtGroup)
        f.GroupName = txtGroup->text();
    f.Name = txtDomainName->text();
    f.ColumnName = txtColumnName->text();
    if (cmbGroup)
        f.Group = PickOf(cmbGroup);
    f.DataType = cmbDataType->currentText();
    f.Length = txtLength->text();
    f.Scale = txtScale->text();
    f.NotNull = chkNotNull->isChecked();
    f.Default = PickOf(cmbDefault);
    // Memo lines are joined by CR LF.
    f.DefaultValue = txtDefault->toPlainText().replace(u'\n', u"\r\n"_s);
    f.Rule = PickOf(cmbRule);
    // toPlainText separates lines with LF alone, so "a", LF, "b" leaves here as "a", CR, LF, "b".
    // The text of txtDefine is taken over without this step.
    f.RuleValue = txtRule->toPlainText().replace(u'\n', u"\r\n"_s);
    f.CodeDefine = PickOf(cmbCodeDefine);
    f.Definition = txtDefine->text();
    return f;
}

// Puts back texts only; length, scale, check box and selections keep what they show. FFilling
// stops the change marks and, in the group editor, the name derivation. It ends as false whatever
// it was before, so this is not for use inside another fill.
void TfrmDomainBase::ShowTrimmed(const TkrDomainFields &f)
{
    FFilling = true;
    if (txtGroup)
        txtGroup->setText(f.GroupName);
    txtDomainName->setText(f.Name);
    txtColumnName->setText(f.ColumnName);
    cmbDataType->setEditText(f.DataType);
    txtDefault->setPlainText(f.DefaultValue);
    txtRule->setPlainText(f.RuleValue);
    txtDefine->setText(f.Definition);
    FFilling = false;
}

// Answers true when the check failed, so the caller has to stop. A passed check has no effect on
// the form.
bool TfrmDomainBase::Refuse(const TkrFieldCheck &c)
{
    if (c.Passed())
        return false;
    MsgBox(c.Message, MB_ICONEXCLAMATION);
    QWidget *focus = nullptr;
    switch (c.Field) {
    case TkrDomainField::GroupName:
        focus = txtGroup;
        break;
    case TkrDomainField::Name:
        focus = txtDomainName;
        break;
    case TkrDomainField::ColumnName:
        focus = txtColumnName;
        break;
    case TkrDomainField::DataType:
        focus = cmbDataType;
        break;
    case TkrDomainField::Length:
        focus = txtLength;
        break;
    case TkrDomainField::Scale:
        focus = txtScale;
        break;
    case TkrDomainField::None:
        break;
    }
    // Null when the check names no field, or one whose control this form doesn't have.
    if (focus) {
        // The control's page comes to the front first.
        if (pagDefine->isAncestorOf(focus)) {
            // Checked controls inside the tabs are all on page 0. Without the blocker the switch
            // would run the page handler, which would ask about saving in the middle of a refused
            // save; FPage is therefore set by hand.
            const QSignalBlocker b(pagDefine);
            pagDefine->setCurrentIndex(0);
            FPage = 0;
        }
        focus->setFocus();
    }
    return true;
}

void TfrmDomainBase::WriteDeleteBackup() const
{
    if (gOption.DelBackMode)
        FOwner->Model()->SaveToDelFile(FOwner->Model()->DelFileName());
}

bool TfrmDomainBase::SaveAndMark()
{
    // Input still pending in the focused control has to be committed before SaveForm reads the
    // controls.
    CommitActiveInput();
    if (!SaveForm())
        return false;
    FOwner->Model()->SetModified(true);
    SetChanged(false);
    return true;
}

// True means the caller may go on: the save succeeded, or the user chose No. No leaves the edits
// in the controls, so a caller that keeps the form open must reload it. Cancel and a refused save
// both give false.
bool TfrmDomainBase::AskSave()
{
    switch (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return SaveAndMark();
    case IDNO:
        return true;
    default:
        return false;
    }
}

// accept and reject both end here, so the question covers each way of closing. Pending input is
// committed first because that can still set FChanged. A negative answer keeps the window open;
// otherwise the answer becomes the dialog's result. FClosing keeps a further call from asking
// again.
void TfrmDomainBase::done(int r)
{
    if (!FClosing) {
        CommitActiveInput();
        if (FChanged && (r = AskSaveOnClose(r, [this] { return SaveAndMark(); })) < 0)
            return;
    }
    FClosing = true;
    QDialog::done(r);
}

// --- TfrmDomain ---

TfrmDomain::TfrmDomain(TkrModelHost *AOwner, TkrDomain *ADomain, const QString &GroupName)
    : TfrmDomainBase(AOwner, false)
    , FDomain(ADomain)
    , FGroupName(GroupName)
{
    setObjectName(u"frmDomain"_s);
    txtDomainName->installEventFilter(this);
    txtColumnName->installEventFilter(this);
    // Called here and not in the base constructor, where the overrides of this class are not yet
    // reachable.
    LoadForm();
}

TkrDomain *TfrmDomain::ShowWindow(TkrModelHost *AOwner, TkrDomain *ADomain, const QString &GroupName)
{
    // The dialog lives on the stack but doesn't own the domain, so the pointer stays usable after
    // it is gone. For a new domain it is the object SaveForm created.
    TfrmDomain f(AOwner, ADomain, GroupName);
    return f.exec() == Accepted ? f.FDomain : nullptr;
}

bool TfrmDomain::eventFilter(QObject *o, QEvent *e)
{
    // The filter is installed on the two name edits alone, so an object other than txtDomainName
    // is taken to be txtColumnName.
    if (e->type() == QEvent::FocusIn) {
        SetIME(static_cast<QWidget *>(o), o == txtDomainName ? gOption.LNameIME : gOption.PNameIME);
    } else if (e->type() == QEvent::FocusOut && !FFilling) {
        // Leaving a name edit derives the other name, on every exit.
        const bool logical = o == txtDomainName;
        TkrStrEdit *self = logical ? txtDomainName : txtColumnName;
        TkrStrEdit *other = logical ? txtColumnName : txtDomainName;
        // A reference, so the assignment below moves the baseline of the edit being left. The
        // other edit's baseline stays as it was.
        QString &saved = logical ? FSavedLName : FSavedPName;
        const QString derived = logical ? FModel->LNameToPName(self->text(), saved, other->text())
                                        : FModel->PNameToLName(self->text(), saved, other->text());
        {
            const QSignalBlocker b(other);
            other->setText(derived);
        }
        // With baselines "A" and "B", leaving the logical name as "A" while the column name is
        // still "B" marks nothing. Leaving it as "A2" makes "A2" the new baseline and marks the
        // form. The mark is set by hand because the blocker silenced the other edit's signal.
        if (self->text() != saved || other->text() != (logical ? FSavedPName : FSavedLName)) {
            saved = self->text();
            SetChanged(true);
        }
    }
    return TfrmDomainBase::eventFilter(o, e);
}

void TfrmDomain::LoadForm()
{
    bool changed = false;
    FFilling = true;
    ShowFields(LoadDomainFields(*FModel, FDomain, FGroupName, &changed));
    lstAttr->clear();
    for (const TkrAttribute *a : DomainUsers(*FModel, FDomain)) {
        auto *item = new QTreeWidgetItem(lstAttr);
        item->setText(0, a->Name());
        item->setText(1, a->ColumnName());
        // An attribute without an entity is still listed, with its last two columns blank.
        if (const TkrEntityInstance *e = a->Entity()) {
            item->setText(2, e->Name());
            item->setText(3, e->PhysicalName());
        }
    }
    FFilling = false;
    // Comes after the fill and has the last word: loading itself can report a change, and then the
    // form opens with OK already enabled.
    SetChanged(changed);
}

bool TfrmDomain::SaveForm()
{
    TkrDomainFields f = ReadFields();
    const TkrFieldCheck c = CheckDomainFields(*FModel, FDomain, f);
    // Shown before the verdict, so the user sees the checked texts even when the save is refused.
    // Up to Refuse nothing has been written to the model.
    ShowTrimmed(f);
    if (Refuse(c))
        return false;
    const TkrModelBatch batch(FModel);
    // For a new domain FDomain was null and now points to the created object. A reload or second
    // save in the same window then works on that object instead of making another.
    FDomain = SaveDomainFields(*FModel, FDomain, f);
    FDomain->TellChanged(); // a new group link marks nothing
    return true;
}

void TfrmDomain::DeleteObject()
{
    delete FDomain;
    // Makes Exists() false, so nothing in this form treats the deleted domain as present.
    FDomain = nullptr;
}

// --- TfrmDomainGroup ---

TfrmDomainGroup::TfrmDomainGroup(TkrModelHost *AOwner, TkrDomainGroup *AGroup)
    : TfrmDomainBase(AOwner, true)
    , FGroup(AGroup)
{
    setObjectName(u"frmDomainGroup"_s);
    // Typing a group or preset domain name derives the preset column name,
    // typing the column name the domain name; never while the form fills.
    auto logical = [this] {
        if (FFilling)
            return;
        // Runs at each change of the text, unlike the domain editor, which waits for the focus to
        // leave. When "A" grows to "AB", the derivation gets "AB" with baseline "A", and then "AB"
        // becomes the baseline for the next key.
        const QString derived = FModel->LNameToPName(txtDomainName->text(), FSavedLName, txtColumnName->text());
        FSavedLName = txtDomainName->text();
        {
            // Without the blocker the column name's own handler would run and derive the domain
            // name back over what is being typed.
            const QSignalBlocker b(txtColumnName);
            txtColumnName->setText(derived);
        }
        SetChanged(true);
    };
    connect(txtGroup, &QLineEdit::textChanged, this, logical);
    connect(txtDomainName, &QLineEdit::textChanged, this, logical);
    connect(txtColumnName, &QLineEdit::textChanged, this, [this] {
        if (FFilling)
            return;
        const QString derived = FModel->PNameToLName(txtColumnName->text(), FSavedPName, txtDomainName->text());
        FSavedPName = txtColumnName->text();
        {
            const QSignalBlocker b(txtDomainName);
            txtDomainName->setText(derived);
        }
        SetChanged(true);
    });
    // The handlers are already connected here; FFilling, set inside LoadForm, keeps them quiet.
    LoadForm();
}

void TfrmDomainGroup::ShowWindow(TkrModelHost *AOwner, TkrDomainGroup *AGroup)
{
    TfrmDomainGroup f(AOwner, AGroup);
    f.exec();
}

void TfrmDomainGroup::LoadForm()
{
    FFilling = true;
    ShowFields(LoadGroupFields(*FModel, FGroup));
    FFilling = false;
    // A group form always starts unchanged, whereas a domain's load can report a change.
    SetChanged(false);
}

bool TfrmDomainGroup::SaveForm()
{
    TkrDomainFields f = ReadFields();
    const TkrFieldCheck c = CheckGroupFields(*FModel, FGroup, f);
    ShowTrimmed(f);
    if (Refuse(c))
        return false;
    const TkrModelBatch batch(FModel);
    // Keeps the object a new group was given, so later loads and saves in this window use the same
    // one.
    FGroup = SaveGroupFields(*FModel, FGroup, f);
    return true;
}

void TfrmDomainGroup::DeleteObject()
{
    // Declared before the delete so that the batch spans the removal and ends on return, when
    // FGroup is already null.
    const TkrModelBatch batch(FModel);
    delete FGroup;
    FGroup = nullptr;
}
