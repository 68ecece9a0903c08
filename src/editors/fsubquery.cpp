/*
 * Edits one FROM item of the view editor, an SQL text with an alias, in a modal dialog. ShowWindow
 * fills the fields from the caller's strings and writes them back only when the dialog was
 * accepted. The OK button leads to OkClick, which has CheckSubQuery judge the input against the
 * owner's FROM rows and then either accepts or moves the focus to the field at fault.
 */
#include "editors/fsubquery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/formgeometry.h"
#include "common/kroption.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "controls/modelhost.h"
#include "editors/editoraction.h"
#include "editors/fview.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmSubQuery *)> TfrmSubQuery::OnShown;

namespace {
const QString kSubQueryLayoutKey = u"GUI/SUBQUERY"_s;
}

TfrmSubQuery::TfrmSubQuery(TfrmView *AOwner, int ListPos) : QDialog(AOwner), FOwner(AOwner), FListPos(ListPos)
{
    setObjectName(u"frmSubQuery"_s);
    setWindowTitle(u"サブクエリ"_s);
    setProperty("HelpContext", 14300);
    setWindowIcon(MainImage(89));
    resize(480, 320);
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u"別名"_s, this));
    txtAlias = new TkrStrEdit(this);
    txtAlias->setObjectName(u"txtAlias"_s);
    row->addWidget(txtAlias, 1);
    v->addLayout(row);
    v->addWidget(new QLabel(u"サブクエリ"_s, this));
    txtSQL = new TkrMemo(this);
    txtSQL->setObjectName(u"txtSQL"_s);
    txtSQL->SetRequired(true);
    TkrModelInstance *model = AOwner->Owner()->Model()->Instance();
    SetupMemo(txtSQL, TkrMemoProp(gOption.Editor, model->DBOption.DBType));
    v->addWidget(txtSQL, 1);
    connect(AddOkCancelHelpRow(this, v).Ok, &QPushButton::clicked, this, &TfrmSubQuery::OkClick);
}

void TfrmSubQuery::OkClick()
{
    QString sql = txtSQL->text();
    const TkrSubQueryField f = CheckSubQuery(FOwner->FromRows(), FListPos, txtAlias->text(), sql);
    // The check may hand sql back altered. The memo takes the altered text before the result is
    // acted on, because ShowWindow reads the memo and not this variable.
    if (txtSQL->text() != sql)
        txtSQL->setText(sql);
    switch (f) {
    case sqAlias:
        txtAlias->setFocus();
        return;
    case sqSQL:
        txtSQL->setFocus();
        return;
    case sqNone:
        accept();
        return;
    }
}

int TfrmSubQuery::ShowWindow(TfrmView *AOwner, QString &SQL, QString &Alias, int ListPos)
{
    TfrmSubQuery f(AOwner, ListPos);
    LoadFormGeometry(&f, kSubQueryLayoutKey);
    f.txtSQL->setText(SQL);
    f.txtAlias->setText(Alias);
    // Queued, so the call waits for the event loop that exec starts; a direct call would come
    // before the dialog is shown.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    if (result == QDialog::Accepted) {
        SQL = f.txtSQL->text();
        Alias = f.txtAlias->text().trimmed();
    }
    SaveFormGeometry(&f, kSubQueryLayoutKey);
    return result;
}
