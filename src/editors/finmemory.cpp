/*
 * Edits the In-Memory settings of one partition or sub-partition in a modal dialog around a
 * TfraInMemory frame. ShowWindow restores the saved size, loads the caller's settings into the
 * frame, runs the dialog and copies the frame's values back only on OK. The window size is kept in
 * the registry between calls.
 */
#include "editors/finmemory.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "editors/rinmemory.h"

using namespace Qt::StringLiterals;

namespace {

const QString kInMemoryLayoutKey = u"GUI/INMEMORY"_s;
constexpr int kInMemoryHelpContext = 50900;

} // namespace

TfrmInmemory::TfrmInmemory(QWidget *AOwner)
    : QDialog(AOwner)
{
    setObjectName(u"frmInmemory"_s);
    setWindowTitle(u"IM列ストアの設定"_s);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setProperty("HelpContext", kInMemoryHelpContext);
    resize(560, 220);
    auto *root = new QVBoxLayout(this);
    fraInMemory = new TfraInMemory(this);
    root->addWidget(fraInMemory, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *btnOk = new QPushButton(u"OK"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    root->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmInmemory::ShowWindow(QWidget *AOwner, int CallObjType, const QString &Schema, const QString &ObjName,
                              const QString &PTName, const QString &SubPTName, bool NewObj, GTIMPTInf &IMInf)
{
    TfrmInmemory dlg(AOwner);
    dlg.FObjectType = CallObjType;
    {
        TkrRegistry reg;
        // The constructor's 560 by 220 serves as the default, so a missing Width or Height leaves
        // that dimension unchanged.
        if (reg.OpenKey(kInMemoryLayoutKey, true))
            dlg.resize(reg.GetInteger(u"Width"_s, dlg.width()), reg.GetInteger(u"Height"_s, dlg.height()));
    }
    dlg.fraInMemory->setUpdatesEnabled(false);
    // A sub-partition name decides the level; PTName is passed in both cases, as the parent or as
    // the partition itself.
    if (!SubPTName.isEmpty())
        dlg.fraInMemory->ShowData(TIMObjectType::SUBPARTITION, Schema, ObjName, PTName, SubPTName, IMInf, NewObj);
    else
        dlg.fraInMemory->ShowData(TIMObjectType::PARTITION, Schema, ObjName, PTName, QString(), IMInf, NewObj);
    dlg.fraInMemory->setUpdatesEnabled(true);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The frame belongs to dlg, so its values must be taken before this function returns.
    if (ok)
        IMInf = dlg.fraInMemory->GetValuesInf();
    // Saved after Cancel too, but a maximized or minimized size is skipped so that the next call
    // does not open with it.
    if (!dlg.isMaximized() && !dlg.isMinimized()) {
        TkrRegistry reg;
        if (reg.OpenKey(kInMemoryLayoutKey, true)) {
            reg.WriteInteger(u"Width"_s, dlg.width());
            reg.WriteInteger(u"Height"_s, dlg.height());
        }
    }
    return ok;
}
