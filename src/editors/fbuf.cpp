/*
 * Edits one DB2 buffer pool in a modal dialog on top of the storage editor. ShowData copies the
 * pool into text fields and SaveData checks those texts before converting them back to numbers. A
 * null FInstance stands for a pool that does not exist yet: the first accepted save creates it,
 * and a delete sets the pointer back to null.
 */
#include "editors/fbuf.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "controls/formgeometry.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editorrules/storagelogic.h"
#include "model/bufferpool.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBufLayoutKey = u"GUI/BUF"_s;

} // namespace

TfrmBufferPool::TfrmBufferPool(QWidget *AOwner, TkrModel *AModel, TkrDB2BufferPool *ABuf)
    : TfrmStorageEditor(AOwner, AModel)
    , FInstance(ABuf)
{
    setObjectName(u"frmBufferPool"_s);
    setWindowTitle(u"バッファプール"_s);
    resize(420, 300);
    lblName->setText(u"バッファプール名"_s);
    auto *g = new QGridLayout(tabDefine);
    g->addWidget(new QLabel(u"ページサイズ"_s, tabDefine), 0, 0);
    cmbPageSize = new QComboBox(tabDefine);
    cmbPageSize->setObjectName(u"cmbPageSize"_s);
    g->addWidget(cmbPageSize, 0, 1);
    g->addWidget(new QLabel(u"K"_s, tabDefine), 0, 2);
    Label2 = new QLabel(u"4KBページでのサイズ"_s, tabDefine);
    Label2->setObjectName(u"Label2"_s);
    g->addWidget(Label2, 1, 0);
    txtSize = NewNumEdit(tabDefine, "txtSize");
    g->addWidget(txtSize, 1, 1);
    g->addWidget(new QLabel(u"非ブロック化"_s, tabDefine), 2, 0);
    txtUnBlockPages = NewNumEdit(tabDefine, "txtUnBlockPages");
    g->addWidget(txtUnBlockPages, 2, 1);
    g->addWidget(new QLabel(u"ブロック化"_s, tabDefine), 3, 0);
    txtBlockPages = NewNumEdit(tabDefine, "txtBlockPages");
    g->addWidget(txtBlockPages, 3, 1);
    g->addWidget(new QLabel(u"ページでのブロックサイズ"_s, tabDefine), 4, 0);
    txtBlockSize = NewNumEdit(tabDefine, "txtBlockSize", 2);
    g->addWidget(txtBlockSize, 4, 1);
    g->setRowStretch(5, 1);
    connect(cmbPageSize, &QComboBox::currentIndexChanged, this, [this] { OnChange(); });
    for (QLineEdit *e : {txtSize, txtUnBlockPages, txtBlockPages, txtBlockSize})
        connect(e, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

void TfrmBufferPool::OnChange()
{
    // The size caption follows the chosen page size: with 8 selected it reads 8KBページでのサイズ.
    Label2->setText(cmbPageSize->currentText() + u"KBページでのサイズ"_s);
    SetChanged(true);
}

void TfrmBufferPool::ShowData()
{
    FFilling = true;
    if (FInstance) {
        txtName->setText(FInstance->Name());
        // Cleared first, since addItems appends and a second fill would otherwise list the sizes
        // twice.
        cmbPageSize->clear();
        // A stored size outside the four is offered too, so it is kept.
        cmbPageSize->addItems(BufferPoolPageSizes(FInstance->PageSize()));
        // On a combo box that is not editable this only selects an existing entry, so the stored
        // size has to be among the items added above.
        cmbPageSize->setCurrentText(QString::number(FInstance->PageSize()));
        txtSize->setText(QString::number(FInstance->Size()));
        txtUnBlockPages->setText(QString::number(FInstance->UnBlockPages()));
        txtBlockPages->setText(QString::number(FInstance->BlockPages()));
        txtBlockSize->setText(QString::number(FInstance->BlockSize()));
        QStringList sql;
        // The DDL is made from the stored pool, so it does not follow what is being typed in the
        // fields.
        FInstance->GetSQLCreate(sql);
        txtDDL->setText(sql.join(u"\n"_s));
    } else {
        txtName->clear();
        cmbPageSize->clear();
        cmbPageSize->addItems(BufferPoolPageSizes(4));
        cmbPageSize->setCurrentIndex(0);
        for (QLineEdit *e : {txtSize, txtUnBlockPages, txtBlockPages, txtBlockSize})
            e->clear();
        txtDDL->setText(QString());
    }
    FFilling = false;
    // Has to come last: filling the fields fires the change signals, and each of them calls
    // OnChange, which marks the editor as changed.
    SetChanged(false);
}

void TfrmBufferPool::SaveData()
{
    // The check runs before anything is created or set, so a refused input leaves the model as it
    // was.
    const TkrCheckFailure f = CheckBufferPool(
        *FRoot, FInstance,
        {txtName->text(), txtSize->text(), txtUnBlockPages->text(), txtBlockPages->text(), txtBlockSize->text()});
    if (f.Failed()) {
        MsgBox(f.Message, MB_ICONEXCLAMATION);
        // The order must match the texts passed to CheckBufferPool, because f.Row indexes this
        // array: row 2 puts the focus on txtUnBlockPages.
        QWidget *focus[] = {txtName, txtSize, txtUnBlockPages, txtBlockPages, txtBlockSize};
        focus[f.Row]->setFocus();
        // Control must not get past this point after a refusal, or the rejected texts would be
        // written below.
        Abort();
    }
    // From here on the pool exists, so a further save updates this one instead of creating
    // another.
    if (!FInstance)
        FInstance = new TkrDB2BufferPool(FRoot, FRoot->MaxID());
    FInstance->SetName(txtName->text().trimmed());
    // The name is written in either case, the numbers only when this holds. A blank text that
    // passed the check is stored as 0, which is what toInt gives for it.
    if (OnDefinePage()) {
        FInstance->SetPageSize(cmbPageSize->currentText().toInt());
        FInstance->SetSize(txtSize->text().trimmed().toInt());
        FInstance->SetUnBlockPages(txtUnBlockPages->text().trimmed().toInt());
        FInstance->SetBlockPages(txtBlockPages->text().trimmed().toInt());
        FInstance->SetBlockSize(txtBlockSize->text().trimmed().toInt());
    }
}

void TfrmBufferPool::DeleteObject()
{
    delete FInstance;
    // Without the reset, Exists() would still answer true and the next save would write to the
    // deleted pool.
    FInstance = nullptr;
}

QString TfrmBufferPool::KindName() const
{
    return u"バッファプール"_s;
}

void TfrmBufferPool::ShowWindow(QWidget *AOwner, TkrModel *AModel, TkrDB2BufferPool *ABuf)
{
    TfrmBufferPool dlg(AOwner, AModel, ABuf);
    LoadFormGeometry(&dlg, kBufLayoutKey);
    dlg.ShowData();
    dlg.exec();
    // The geometry is stored however the dialog was closed.
    SaveFormGeometry(&dlg, kBufLayoutKey);
}
