#include "editors/fcomment.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/krmemo.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmComment *)> TfrmComment::OnShown;

TfrmComment::TfrmComment(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmComment"_s);
    setWindowTitle(u"文字列の編集"_s);
    resize(420, 260);
    auto *v = new QVBoxLayout(this);
    txtComment = new TkrMemo(this);
    txtComment->setObjectName(u"txtComment"_s);
    v->addWidget(txtComment, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"btnOk"_s);
    QPushButton *cancel = buttons->addButton(u"キャンセル"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"btnCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

int TfrmComment::ShowWindow(QWidget *parent, QString &Text)
{
    TfrmComment f(parent);
    f.txtComment->setText(Text);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    if (result == QDialog::Accepted)
        Text = f.txtComment->text();
    return result;
}
