#include "comparegui/fzevcompsetup.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "common/krutils.h"
#include "compare/zevcompare.h"
#include "comparegui/diffwindow.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "diagram/model.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kZevCompSetupLayoutKey = u"GUI\\ZEVCOMPSETUP"_s;
const QString kZevOptionKey = u"OPTION\\ZEVCOMP"_s;
const QString kZevModelFilter = u"KR/ERモデル(*.zev)|*.zev|すべてのファイル(*.*)|*.*"_s;

} // namespace

std::function<QString(QWidget *, const QString &)> TfrmZEVCompSetup::FileDialog = [](QWidget *parent,
                                                                                     const QString &current) {
    QFileDialog dlg(parent, QString(), QFileInfo(current).absolutePath(), QtFileFilter(kZevModelFilter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty())
        dlg.selectFile(QFileInfo(current).fileName());
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
};

TfrmZEVCompSetup::TfrmZEVCompSetup(QWidget *parent)
    : TfrmCompSetup(parent, "frmZEVCompSetup", u"ZEVファイルの統合"_s, 500, 260)
{
    QWidget *general = General;
    QVBoxLayout *gl = GeneralLayout;
    const QList<QRadioButton *> types = AddRadioGroup(
        "rdoMargeType", u" 統合方法 "_s,
        {{"rdoMargeType0", u"マスターZEVファイルの内容を作業ZEVファイルの内容で上書き"_s},
         {"rdoMargeType1", u"指定した２つのZEVファイルを比較・統合し、新しいZEVファイルを作成"_s}});
    rdoMargeType0 = types[0];
    rdoMargeType1 = types[1];
    connect(rdoMargeType0, &QRadioButton::toggled, this, [this] { MargeTypeClick(); });

    auto *files = new QGridLayout;
    auto fileRow = [&](int row, const char *label, const char *box, const char *button, QLabel *&lbl,
                       TkrStrEdit *&edit) {
        lbl = new QLabel(general);
        lbl->setObjectName(QLatin1String(label));
        edit = new TkrStrEdit(general);
        edit->setObjectName(QLatin1String(box));
        edit->SetRequired(true);
        lbl->setBuddy(edit);
        auto *browse = new QToolButton(general);
        browse->setObjectName(QLatin1String(button));
        browse->setText(u"..."_s);
        files->addWidget(lbl, row * 2, 0, 1, 2);
        files->addWidget(edit, row * 2 + 1, 0);
        files->addWidget(browse, row * 2 + 1, 1);
        connect(browse, &QToolButton::clicked, this, [this, edit] { Browse(edit); });
    };
    fileRow(0, "lblSrcFile1", "txtSrcFile1", "btnSrcFile1", lblSrcFile1, txtSrcFile1);
    fileRow(1, "lblSrcFile2", "txtSrcFile2", "btnSrcFile2", lblSrcFile2, txtSrcFile2);
    gl->addLayout(files);
    gl->addStretch();

    AddButtons(14700, [this] { return Check(); });
    MargeTypeClick();
}

int TfrmZEVCompSetup::MargeType() const
{
    return rdoMargeType1->isChecked() ? 1 : 0;
}

void TfrmZEVCompSetup::SetMargeType(int value)
{
    // Another stored value keeps the choice and its labels as they are.
    if (value == 0)
        rdoMargeType0->setChecked(true);
    else if (value == 1)
        rdoMargeType1->setChecked(true);
}

void TfrmZEVCompSetup::MargeTypeClick()
{
    lblSrcFile1->setText(ZevFileLabel(MargeType(), 1));
    lblSrcFile2->setText(ZevFileLabel(MargeType(), 2));
}

void TfrmZEVCompSetup::Browse(TkrStrEdit *box)
{
    const QString chosen = FileDialog ? FileDialog(this, box->text()) : QString();
    if (!chosen.isEmpty())
        box->setText(QDir::toNativeSeparators(chosen));
}

bool TfrmZEVCompSetup::Check()
{
    const TkrZevRefusal refusal = CheckZevSetup(MargeType(), txtSrcFile1->text(), txtSrcFile2->text());
    if (!refusal)
        return true;
    MsgBox(refusal.Message, MB_OK | MB_ICONEXCLAMATION);
    (refusal.Focus == 2 ? txtSrcFile2 : txtSrcFile1)->setFocus();
    return false;
}

bool TfrmZEVCompSetup::ShowWindow(int &margeType, QString &srcFile1, QString &srcFile2)
{
    TfrmZEVCompSetup form(CompareParent());
    const bool ok = form.Run(kZevCompSetupLayoutKey, [&form] {
        TkrRegistry reg;
        if (reg.OpenKey(kZevOptionKey, false)) {
            form.SetMargeType(reg.GetInteger(u"MargeType"_s, form.MargeType()));
            form.txtSrcFile1->setText(reg.GetString(u"SrcFile1"_s, QString()));
            form.txtSrcFile2->setText(reg.GetString(u"SrcFile2"_s, QString()));
            reg.CloseKey();
        }
        form.MargeTypeClick();
    }) == QDialog::Accepted;
    if (ok) {
        margeType = form.MargeType();
        srcFile1 = form.txtSrcFile1->text();
        srcFile2 = form.txtSrcFile2->text();
        TkrRegistry reg;
        if (reg.OpenKey(kZevOptionKey, true)) {
            reg.WriteInteger(u"MargeType"_s, margeType);
            reg.WriteString(u"SrcFile1"_s, srcFile1);
            reg.WriteString(u"SrcFile2"_s, srcFile2);
            reg.CloseKey();
        }
    }
    return ok;
}
