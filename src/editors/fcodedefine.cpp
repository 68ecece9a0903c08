/*
 * Edits one code set: its name, its flags and a grid of codes with their definitions. LoadData
 * copies the set into the controls, edits and row commands change only the controls and raise
 * FChanged, and SaveData checks the whole input before SaveCodeSet writes it to the model. Row 0
 * of the grid is the header and the last row is kept empty for the next code; the row commands
 * leave both in place. FLoading silences change tracking while the controls are being filled.
 */
#include "editors/fcodedefine.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editorrules/deffiles.h"
#include "editors/defforms.h"
#include "editors/editorclose.h"
#include "model/definition.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCodeDefineLayoutKey = u"GUI\\CODEDEFINE"_s;

} // namespace

TfrmCodeDefine::TfrmCodeDefine(TkrModelHost *AOwner, TkrCodeDefine *ACodeDefine)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FCodeDefine(ACodeDefine)
{
    setObjectName(u"frmCodeDefine"_s);
    setWindowTitle(u"コード定義"_s);
    setWindowIcon(MainImage(96));
    resize(420, 420);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *bar = new TkrToolBar(this);
    bar->setObjectName(u"tolCmd"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *rowBar = new TkrToolBar(this);
    rowBar->setObjectName(u"pnlAttributeButtons"_s);
    // Makes an action and puts it on the given bar; the handlers are connected further down. The
    // hint is split at the bar character: for 登録|編集された情報を登録します。 the tooltip is 登録 and the rest
    // becomes the status tip.
    auto action = [&](TkrToolBar *on, const char *name, const QString &caption, const QString &hint, int image) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        SetButtonImage(a, image);
        on->addAction(a);
        if (QWidget *w = on->widgetForAction(a); w && on == bar)
            w->setMinimumWidth(78);
        return a;
    };
    actOK = action(bar, "actOK", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDelete = action(bar, "actDelete", u"削除(&D)"_s, u"削除|選択中のコード定義を削除します。"_s, imgDelete);
    actRefresh = action(bar, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actExit = action(bar, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    root->addWidget(bar);

    auto *names = new QHBoxLayout;
    names->setContentsMargins(6, 4, 6, 4);
    auto *label = new QLabel(u"コード定義名称"_s, this);
    label->setObjectName(u"Label1"_s);
    txtCodeDefine = new TkrStrEdit(this);
    txtCodeDefine->setObjectName(u"txtCodeDefine"_s);
    txtCodeDefine->SetRequired(true);
    names->addWidget(label);
    names->addWidget(txtCodeDefine, 1);
    root->addLayout(names);
    auto *flags = new QHBoxLayout;
    flags->setContentsMargins(6, 0, 6, 0);
    chkseiyaku = new TkrCheckBox(u"定義した内容で制約を作成"_s, this);
    chkseiyaku->setObjectName(u"chkseiyaku"_s);
    chkToEntity = new TkrCheckBox(u"エンティティの定義内容に反映"_s, this);
    chkToEntity->setObjectName(u"chkToEntity"_s);
    // Hidden but still loaded and saved, so a flag already stored in the set survives an edit.
    chkToEntity->setVisible(false);
    flags->addWidget(chkseiyaku);
    flags->addStretch(1);
    root->addLayout(flags);

    actCodeAdd = action(rowBar, "actCodeAdd", u"コードを追加する"_s, u"コード追加|コードを追加します。"_s, imgAdd);
    actCodeDelete = action(rowBar, "actCodeDelete", u"コードを削除する"_s,
                           u"コード削除|選択中のコードを削除します。"_s, imgRemove);
    actCodeUp = action(rowBar, "actCodeUp", u"コードを上に移動する"_s,
                       u"上移動|選択中のコードを一つ上に移動します。"_s, 26);
    actCodeDown = action(rowBar, "actCodeDown", u"コードを下に移動する"_s,
                         u"下移動|選択中のコードを一つ下に移動します。"_s, 27);
    root->addWidget(rowBar);

    grdCodeDefine = new TkrStringGrid(this);
    grdCodeDefine->setObjectName(u"grdCodeDefine"_s);
    grdCodeDefine->SetColCount(2);
    grdCodeDefine->SetFixedCols(0);
    grdCodeDefine->SetFixedRows(1);
    // The header plus the one empty row that a new set starts with.
    grdCodeDefine->SetRowCount(2);
    grdCodeDefine->SetOptions(grdCodeDefine->Options() | goEditing | goTabs);
    grdCodeDefine->SetGridMode(gOption.GridMode);
    grdCodeDefine->SetDefaultRowHeight(16);
    grdCodeDefine->SetHeader({u"コード"_s, u"定義内容"_s});
    grdCodeDefine->SetColWidths(0, 119);
    grdCodeDefine->SetColWidths(1, 250);
    root->addWidget(grdCodeDefine, 1);

    // textChanged also fires for setText, so loading the name arrives here too and is dropped by
    // SetChanged while FLoading is set. The check box uses clicked, which setChecked does not
    // emit.
    connect(txtCodeDefine, &QLineEdit::textChanged, this, [this] { SetChanged(true); });
    connect(chkseiyaku, &QCheckBox::clicked, this, [this] { SetChanged(true); });
    grdCodeDefine->OnSetEditText = [this](QObject *, int, int row, const QString &v) {
        if (FLoading)
            return;
        // There is always one empty row for a further code.
        if (row == grdCodeDefine->RowCount() - 1 && !v.isEmpty())
            AppendTrailingRow();
        SetChanged(true);
    };
    // The row commands follow the current cell, however it moved.
    connect(grdCodeDefine->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(actCodeAdd, &QAction::triggered, this, [this] {
        const int row = grdCodeDefine->Row();
        // The empty last row is left out, as it already serves for a new code. With 5 rows, the
        // codes are in rows 1 to 3 and only these accept an insert.
        if (row < 1 || row >= grdCodeDefine->RowCount() - 1)
            return;
        grdCodeDefine->InsertRow(row);
        grdCodeDefine->FocusCell(0, row);
        SetChanged(true);
    });
    connect(actCodeDelete, &QAction::triggered, this, [this] {
        const int row = grdCodeDefine->Row();
        // Refusing the last row keeps the grid from losing its empty one.
        if (row < 1 || row >= grdCodeDefine->RowCount() - 1)
            return;
        grdCodeDefine->DeleteRow(row);
        SetChanged(true);
    });
    connect(actCodeUp, &QAction::triggered, this, [this] {
        const int row = grdCodeDefine->Row();
        // Row 1 would change places with the header, and the empty last row has to stay at the
        // end.
        if (row < 2 || row > grdCodeDefine->RowCount() - 2)
            return;
        grdCodeDefine->MoveRow(row, row - 1);
        SetChanged(true);
    });
    connect(actCodeDown, &QAction::triggered, this, [this] {
        const int row = grdCodeDefine->Row();
        // The last code may not move down past the empty row: with 5 rows, rows 1 and 2 can move,
        // row 3 cannot.
        if (row < 1 || row >= grdCodeDefine->RowCount() - 2)
            return;
        grdCodeDefine->MoveRow(row, row + 1);
        SetChanged(true);
    });
    connect(actOK, &QAction::triggered, this, [this] {
        if (SaveData())
            QDialog::done(QDialog::Accepted);
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            LoadData();
    });
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    connect(actDelete, &QAction::triggered, this, [this] {
        // With no stored set the test ends before the question is asked. The default button is the
        // second one, so pressing Enter at once does not delete.
        if (!FCodeDefine || MsgBoxFmt(u"この%sを削除しますか？"_s, {u"コード定義"_s},
                                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        // Written first, while the set is still part of the model.
        defforms::WriteDeleteBackup(FOwner);
        // Its users are told and drop their link.
        delete FCodeDefine;
        FCodeDefine = nullptr;
        FOwner->Model()->SetModified(true);
        // The set is gone, so there is nothing left to save. Closing through the base class also
        // skips the save question in the override, and Rejected makes ShowWindow answer null.
        FChanged = false;
        QDialog::done(QDialog::Rejected);
    });

    // Set before LoadData, which overwrites it from an existing set and leaves it ticked for a new
    // one.
    chkseiyaku->setChecked(true);
    LoadData();
}

void TfrmCodeDefine::AppendTrailingRow()
{
    grdCodeDefine->SetRowCount(grdCodeDefine->RowCount() + 1);
}

void TfrmCodeDefine::LoadData()
{
    FLoading = true;
    grdCodeDefine->Clear();
    if (FCodeDefine) {
        txtCodeDefine->setText(FCodeDefine->Name());
        chkseiyaku->setChecked(FCodeDefine->Seiyaku());
        chkToEntity->setChecked(FCodeDefine->ToEntity());
        const QStringList &codes = FCodeDefine->CodeList();
        // Two rows more than codes, for the header and the empty last row: 3 codes give 5 rows,
        // with the codes in rows 1 to 3.
        grdCodeDefine->SetRowCount(int(codes.size()) + 2);
        for (int i = 0; i < codes.size(); ++i) {
            grdCodeDefine->SetCells(0, i + 1, codes.at(i));
            // value() gives an empty text when there are fewer definitions than codes.
            grdCodeDefine->SetCells(1, i + 1, FCodeDefine->CodeNameList().value(i));
        }
        grdCodeDefine->SetCells(0, grdCodeDefine->RowCount() - 1, QString());
        grdCodeDefine->SetCells(1, grdCodeDefine->RowCount() - 1, QString());
    } else {
        txtCodeDefine->clear();
    }
    txtCodeDefine->Save();
    grdCodeDefine->Save();
    chkseiyaku->Save();
    chkToEntity->Save();
    // Must be cleared before SetChanged, which returns at once while loading and would then leave
    // FChanged and the actions as they were.
    FLoading = false;
    SetChanged(false);
    if (FCodeDefine)
        grdCodeDefine->FocusCell(0, 1);
}

// Entry i is grid row i + 1. Blank rows are not filtered out, so the empty last row is passed to
// the check and to the save as well.
QList<QStringList> TfrmCodeDefine::GridRows() const
{
    QList<QStringList> rows;
    for (int r = 1; r < grdCodeDefine->RowCount(); ++r)
        rows.append({grdCodeDefine->Cells(0, r), grdCodeDefine->Cells(1, r)});
    return rows;
}

bool TfrmCodeDefine::SaveData()
{
    // Text still in an open cell editor has to reach the grid before the rows are read, or the
    // last entry would be missing.
    CommitActiveInput();
    const QList<QStringList> rows = GridRows();
    const TkrCodeSetCheck check = CheckCodeSet(*FModel, FCodeDefine, txtCodeDefine->text(), rows);
    if (!check.Message.isEmpty()) {
        MsgBox(check.Message, MB_OK | MB_ICONWARNING);
        if (check.Focus == TkrCodeSetCheck::fcName) {
            txtCodeDefine->setFocus();
        } else {
            grdCodeDefine->setFocus();
            // check.Row is used as a grid row unchanged, so it counts the header: the first code
            // is row 1.
            grdCodeDefine->FocusCell(check.Col, check.Row);
        }
        return false;
    }
    {
        const TkrModelBatch batch(FModel);
        // The result replaces FCodeDefine, which is null for a new set until now. A later save
        // then updates the same set, and ShowWindow can return it.
        FCodeDefine = SaveCodeSet(*FModel, FCodeDefine, txtCodeDefine->text(), chkseiyaku->isChecked(),
                                  chkToEntity->isChecked(), rows);
    }
    FOwner->Model()->SetModified(true);
    SetChanged(false);
    return true;
}

void TfrmCodeDefine::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    UpdateActions();
}

// The limits repeat those in the row command handlers and have to change together with them. With
// last = 4, adding and deleting work on rows 1 to 3, moving up on 2 and 3, moving down on 1 and 2.
void TfrmCodeDefine::UpdateActions()
{
    const int row = grdCodeDefine->Row();
    const int last = grdCodeDefine->RowCount() - 1;
    actOK->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(FCodeDefine != nullptr);
    actCodeAdd->setEnabled(row >= 1 && row < last);
    actCodeDelete->setEnabled(row >= 1 && row < last);
    actCodeUp->setEnabled(row >= 2 && row <= last - 1);
    actCodeDown->setEnabled(row >= 1 && row < last - 1);
}

void TfrmCodeDefine::done(int r)
{
    // Comes before the test of FChanged, because committing an open cell can be what raises it.
    CommitActiveInput();
    // A new code set with entries closes without the question.
    if (r != QDialog::Accepted && FChanged && FCodeDefine) {
        // A negative answer keeps the window open; any other becomes the dialog's result, so a
        // close that began as a cancel can end with a different code.
        r = AskSaveOnClose(r, [this] { return SaveData(); });
        if (r < 0)
            return;
    }
    QDialog::done(r);
}

TkrCodeDefine *TfrmCodeDefine::ShowWindow(TkrModelHost *AOwner, TkrCodeDefine *ACodeDefine)
{
    TfrmCodeDefine f(AOwner, ACodeDefine);
    TkrStringGrid *g = f.grdCodeDefine;
    auto width = [g](int c) { return g->ColWidths(c); };
    defforms::LoadLayout(&f, kCodeDefineLayoutKey, 2, width, [g](int c, int w) { g->SetColWidths(c, w); });
    const int r = f.exec();
    defforms::SaveLayout(&f, kCodeDefineLayoutKey, 2, width);
    // The pointer is still valid after f is destroyed, since the model owns the set.
    return r == QDialog::Accepted ? f.FCodeDefine : nullptr;
}
