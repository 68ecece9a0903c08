/*
 * Shows an SQL script read-only and lets the user start it, save it or cancel. Nothing is executed
 * here: ShowWindow returns the dialog's result, and acting on it is up to the caller. The list
 * handed in is shown in the memo and also kept in FSQL, from which saving writes the file.
 */
#include "app/fsqlpreview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forwardgui.h"
#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSqlPreviewLayoutKey = u"GUI\\SQLPREVIEW"_s;
}

TfrmSQLPreview::TfrmSQLPreview(const QStringList &sql, const QString &title, QWidget *parent)
    : QDialog(parent)
    , FSQL(sql)
{
    setObjectName(u"frmSQLPreview"_s);
    setWindowTitle(title);
    setWindowIcon(MainImage(imgProgram));
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    txtLog = new TkrMemo(this);
    txtLog->setObjectName(u"txtLog"_s);
    SetupMemo(txtLog, TkrMemoProp(gOption.Editor));
    txtLog->setReadOnly(true);
    txtLog->SetLines(sql);
    layout->addWidget(txtLog, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *ok = AddNamedButton(this, buttons, "btnOK", u"開始(&E)"_s);
    QPushButton *save = AddNamedButton(this, buttons, "btnSave", u"&SQL出力"_s);
    buttons->addStretch();
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, &TfrmSQLPreview::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after resize, so that a stored geometry can replace the default size.
    LoadFormGeometry(this, kSqlPreviewLayoutKey);
}

int TfrmSQLPreview::ShowWindow(const QStringList &sql, const QString &title, QWidget *parent)
{
    TfrmSQLPreview form(sql, title, parent);
    const int result = form.exec();
    // Kept whether the dialog was accepted or cancelled.
    SaveFormGeometry(&form, kSqlPreviewLayoutKey);
    return result;
}

void TfrmSQLPreview::btnSaveClick()
{
    // Saving leaves the dialog open, so the script can still be started afterwards. An empty path
    // ends the step without a message.
    const QString path = AskScriptFile(this, u"forward.sql"_s);
    if (path.isEmpty())
        return;
    // The script as handed over: an entry of several lines stays one.
    if (WriteScriptFile(path, FSQL))
        MsgBox(ScriptSavedText(), MB_OK | MB_ICONINFORMATION);
}
