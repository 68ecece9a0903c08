/*
 * Converts object names and other properties of a model in bulk, through two modal dialogs shown
 * in turn. The first collects a rule and stores it as the rename option; the second lists old and
 * new values with a tick box per row. TfrmRename::ShowWindow drives the cycle: setup, building the
 * rows, preview, applying, then setup again. The option passes between the steps through
 * SaveRenameOption and LoadRenameOption, not by argument. The preview keeps its rows in FRows and
 * the ticks in the tree, matched by index.
 */
#include "app/frename.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/forwardgui.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/modelinstance.h"
#include "model/waitcursor.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSetupKey = u"GUI\\RENAMESETUP"_s;
const QString kPreviewKey = u"GUI\\RENAME"_s;

// Each item is appended by giving the list as its parent, so an item's row equals its index in
// items. SetOption and Option rely on that to pair rows with the flag tables below.
QListWidget *CheckList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

void SetChecked(QListWidget *list, int row, bool on)
{
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool IsChecked(const QListWidget *list, int row)
{
    return list->item(row)->checkState() == Qt::Checked;
}

// Row i of chkRenameObject shows and sets kObjects[i], so row 2, エンティティ, stands for ObjEntity. A
// new object kind needs the same position here and in the labels, and a higher loop bound in
// SetOption and Option, as item() returns null past the last row.
constexpr bool TkrRenameOption::*kObjects[] = {
    &TkrRenameOption::ObjDomain, &TkrRenameOption::ObjGroup,    &TkrRenameOption::ObjEntity,
    &TkrRenameOption::ObjAttr,   &TkrRenameOption::ObjIndex,    &TkrRenameOption::ObjRelation,
    &TkrRenameOption::ObjView};
// The same pairing for chkRenameProperty, whose row 4, デフォルト値, is PropDefault. Reordering one side
// alone would silently tick the wrong property.
constexpr bool TkrRenameOption::*kProps[] = {
    &TkrRenameOption::PropLName,   &TkrRenameOption::PropPName,   &TkrRenameOption::PropSchema,
    &TkrRenameOption::PropComment, &TkrRenameOption::PropDefault, &TkrRenameOption::PropDataType};

} // namespace

TfrmRenameSetup::TfrmRenameSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmRenameSetup"_s);
    setWindowTitle(RenameCaption());
    setWindowIcon(MainImage(imgProgram));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    auto *mode = new QGroupBox(u" 変更方法 "_s, this);
    auto *grid = new QGridLayout(mode);
    rdoUpperCase = new QRadioButton(u"英大文字に変換"_s, mode);
    rdoLowerCase = new QRadioButton(u"英小文字に変換"_s, mode);
    rdoReplace = new QRadioButton(u"指定した文字を置換え"_s, mode);
    rdoUpperCase->setObjectName(u"rdoUpperCase"_s);
    rdoLowerCase->setObjectName(u"rdoLowerCase"_s);
    rdoReplace->setObjectName(u"rdoReplace"_s);
    txtPreString = new QLineEdit(mode);
    txtPreString->setObjectName(u"txtPreString"_s);
    txtPostString = new QLineEdit(mode);
    txtPostString->setObjectName(u"txtPostString"_s);
    chkCaseCompare = new QCheckBox(u"大文字と小文字を区別する"_s, mode);
    chkCaseCompare->setObjectName(u"chkCaseCompare"_s);
    chkFullCompare = new QCheckBox(u"完全に一致した文字列のみ置換え"_s, mode);
    chkFullCompare->setObjectName(u"chkFullCompare"_s);
    grid->addWidget(rdoUpperCase, 0, 0, 1, 2);
    grid->addWidget(rdoLowerCase, 1, 0, 1, 2);
    grid->addWidget(rdoReplace, 2, 0, 1, 2);
    grid->addWidget(new QLabel(u"変更前文字列"_s, mode), 3, 0);
    grid->addWidget(txtPreString, 3, 1);
    grid->addWidget(new QLabel(u"変更後文字列"_s, mode), 4, 0);
    grid->addWidget(txtPostString, 4, 1);
    grid->addWidget(chkCaseCompare, 5, 1);
    grid->addWidget(chkFullCompare, 6, 1);
    layout->addWidget(mode);
    auto *what = new QGroupBox(u" 変更対象オブジェクト "_s, this);
    auto *lists = new QHBoxLayout(what);
    chkRenameObject = CheckList(what, "chkRenameObject",
                                {u"ドメイン"_s, u"ドメイングループ"_s, u"エンティティ"_s, u"属性"_s,
                                 u"インデックス"_s, u"リレーション"_s, u"ビュー"_s});
    chkRenameProperty = CheckList(what, "chkRenameProperty",
                                  {u"論理名"_s, u"物理名"_s, u"スキーマ"_s, u"定義内容・コメント"_s,
                                   u"デフォルト値"_s, u"データ型"_s});
    lists->addWidget(chkRenameObject);
    lists->addWidget(chkRenameProperty);
    layout->addWidget(what, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(this, buttons, "btnOk", u"開始"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), 14900);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton *r : {rdoUpperCase, rdoLowerCase, rdoReplace})
        connect(r, &QRadioButton::toggled, this, &TfrmRenameSetup::UpdateReplaceControls);
}

// Disabling keeps the contents, so text typed for a replacement survives a switch to another mode
// and is still returned by Option.
void TfrmRenameSetup::UpdateReplaceControls()
{
    const bool on = rdoReplace->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{txtPreString, txtPostString, chkCaseCompare, chkFullCompare})
        w->setEnabled(on);
}

void TfrmRenameSetup::SetOption(const TkrRenameOption &o)
{
    // The buttons share a parent and so exclude each other: checking the matching one unchecks the
    // others, and a false on the currently checked button has no effect by itself.
    rdoUpperCase->setChecked(o.RenameMode == rmUpperCase);
    rdoLowerCase->setChecked(o.RenameMode == rmLowerCase);
    rdoReplace->setChecked(o.RenameMode == rmReplace);
    txtPreString->setText(o.PreString);
    txtPostString->setText(o.PostString);
    chkCaseCompare->setChecked(o.CaseCompare);
    chkFullCompare->setChecked(o.FullCompare);
    for (int i = 0; i < 7; ++i)
        SetChecked(chkRenameObject, i, o.*kObjects[i]);
    for (int i = 0; i < 6; ++i)
        SetChecked(chkRenameProperty, i, o.*kProps[i]);
    UpdateReplaceControls();
}

TkrRenameOption TfrmRenameSetup::Option() const
{
    TkrRenameOption o;
    // Upper case is the fallback, taken when neither of the other two buttons is checked, thus
    // also when none is.
    o.RenameMode = rdoReplace->isChecked() ? rmReplace : rdoLowerCase->isChecked() ? rmLowerCase : rmUpperCase;
    o.PreString = txtPreString->text();
    o.PostString = txtPostString->text();
    o.CaseCompare = chkCaseCompare->isChecked();
    o.FullCompare = chkFullCompare->isChecked();
    for (int i = 0; i < 7; ++i)
        o.*kObjects[i] = IsChecked(chkRenameObject, i);
    for (int i = 0; i < 6; ++i)
        o.*kProps[i] = IsChecked(chkRenameProperty, i);
    return o;
}

// Starts from the stored option and writes it back only after accept, so cancelling leaves the
// stored rule alone. The window geometry is kept in both cases. The caller gets just a bool and
// has to load the option itself.
bool TfrmRenameSetup::ShowWindow(QWidget *parent)
{
    TfrmRenameSetup form(parent);
    LoadFormGeometry(&form, kSetupKey);
    form.SetOption(LoadRenameOption());
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        SaveRenameOption(form.Option());
    SaveFormGeometry(&form, kSetupKey);
    return ok;
}

TfrmRename::TfrmRename(TfrmERD *owner, QWidget *parent)
    : QDialog(parent ? parent : owner)
{
    setObjectName(u"frmRename"_s);
    setWindowTitle(RenameCaption());
    setWindowIcon(MainImage(imgProgram));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    lstRename = new QTreeWidget(this);
    lstRename->setObjectName(u"lstRename"_s);
    lstRename->setRootIsDecorated(false);
    lstRename->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstRename->setHeaderLabels({u"オブジェクト"_s, u"プロパティ"_s, u"変更前値"_s, u"変更後値"_s});
    lstRename->setColumnWidth(0, 200);
    lstRename->setColumnWidth(1, 120);
    lstRename->setColumnWidth(2, 120);
    layout->addWidget(lstRename, 1);
    auto *row2 = new QHBoxLayout;
    QPushButton *all = AddNamedButton(this, row2, "btnSelectAll", u"全て選択"_s);
    QPushButton *none = AddNamedButton(this, row2, "btnClearAll", u"全て選択解除"_s);
    auto *note = new QLabel(u"赤色で表示されている項目は、名称重複により変換の対象になりません。"_s, this);
    note->setObjectName(u"lblUniqueCheck"_s);
    row2->addWidget(note);
    row2->addStretch();
    layout->addLayout(row2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(this, buttons, "btnOk", u"開始"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), 15000);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, &TfrmRename::btnSelectAllClick);
    connect(none, &QPushButton::clicked, this, &TfrmRename::btnClearAllClick);
    connect(ok, &QPushButton::clicked, this, &TfrmRename::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Space toggles every selected row, not only the current one.
    lstRename->installEventFilter(this);
}

// Can be called again on the same dialog: the old rows and items are replaced together. Item i of
// the tree has to stay the view of FRows[i], since Rows and the buttons look rows up by index;
// sorting the tree would break that pairing.
bool TfrmRename::Fill(const QList<TkrRenameRow> &rows)
{
    FRows = rows;
    lstRename->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const TkrRenameRow &r : rows) {
        auto *item = new QTreeWidgetItem({r.Caption, r.Property, r.OldValue, r.NewValue});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
        item->setIcon(0, MainImage(r.Image));
        // A red row keeps its check box and can still be ticked by hand; btnOkClick takes such a
        // tick away again.
        if (!r.Usable)
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, QColor(Qt::red));
        items << item;
    }
    lstRename->addTopLevelItems(items);
    return !rows.isEmpty();
}

// Copies FRows and overwrites just Checked from the tree, leaving FRows as Fill stored it. After
// accept, unusable rows come back unticked, because btnOkClick has cleared them.
QList<TkrRenameRow> TfrmRename::Rows() const
{
    QList<TkrRenameRow> rows = FRows;
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].Checked = lstRename->topLevelItem(int(i))->checkState(0) == Qt::Checked;
    return rows;
}

bool TfrmRename::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstRename)
        ToggleSelectedTicks(lstRename, event);
    return QDialog::eventFilter(watched, event);
}

// Rows that cannot be used are actively unticked, so the button also removes ticks set on them by
// hand.
void TfrmRename::btnSelectAllClick()
{
    for (qsizetype i = 0; i < FRows.size(); ++i)
        lstRename->topLevelItem(int(i))->setCheckState(0, FRows[i].Usable ? Qt::Checked : Qt::Unchecked);
}

void TfrmRename::btnClearAllClick()
{
    for (int i = 0; i < lstRename->topLevelItemCount(); ++i)
        lstRename->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

// Accepts only with at least one usable row ticked, and drops ticks on unusable rows in the same
// pass. With one red row ticked and nothing else, that tick disappears, any stays false, the
// message appears and the dialog remains open.
void TfrmRename::btnOkClick()
{
    bool any = false;
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        QTreeWidgetItem *item = lstRename->topLevelItem(int(i));
        if (item->checkState(0) != Qt::Checked)
            continue;
        if (!FRows[i].Usable)
            item->setCheckState(0, Qt::Unchecked);
        else
            any = true;
    }
    if (!any) {
        MsgBox(RenameNoRowText(), MB_OK | MB_ICONWARNING);
        return;
    }
    accept();
}

// Does nothing without an owner window. The preview is created once and refilled on each pass, so
// its size and column widths carry over from one round to the next.
void TfrmRename::ShowWindow(TfrmERD *owner)
{
    if (owner == nullptr)
        return;
    TkrModelInstance *root = owner->Model()->Instance();
    TfrmRename preview(owner, frmMain ? static_cast<QWidget *>(frmMain) : owner);
    LoadFormGeometry(&preview, kPreviewKey);
    // Each continue below leads back to this condition and so to the setup dialog, as does a
    // completed conversion. Cancelling the setup is the way out.
    while (TfrmRenameSetup::ShowWindow(frmMain ? static_cast<QWidget *>(frmMain) : owner)) {
        const TkrRenameOption o = LoadRenameOption();
        bool any = false;
        {
            // The inner scope ends the wait cursor before a message box or the preview opens.
            TkrSQLWaitCursor wait;
            any = preview.Fill(BuildRenamePreview(*root, o));
        }
        if (!any) {
            MsgBox(RenameNothingText(), MB_OK | MB_ICONINFORMATION);
            continue;
        }
        if (preview.exec() != QDialog::Accepted)
            continue;
        {
            TkrSQLWaitCursor wait;
            ApplyRenameRows(*root, preview.Rows());
        }
        // The model is flagged as modified and the views are refreshed only after the values are
        // in place. There may be no active model view, hence the test; SetTreeAll runs either way.
        owner->Model()->SetModified(true);
        if (TkrModelView *v = owner->Model()->ActiveModelView())
            v->Repaint();
        owner->SetTreeAll();
        MsgBox(RenameDoneText(), MB_OK | MB_ICONINFORMATION);
        SaveFormGeometry(&preview, kPreviewKey);
    }
}
