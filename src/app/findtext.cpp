/*
 * Builds a modeless search window that does no searching itself: its button emits Find, and the
 * receiver then reads FindText and MatchCase. Execute brings the window up again with its last
 * text ready to overwrite.
 */
#include "app/findtext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TkrFindDialog::TkrFindDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    // The buddy lets Alt+N on the label move the focus into the edit field.
    label->setBuddy(edtFind);
    row->addWidget(label);
    row->addWidget(edtFind, 1);
    left->addLayout(row);
    chkMatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    left->addWidget(chkMatchCase);
    left->addStretch();
    layout->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    btnFind = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnFind);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Nothing to find, nothing to ask for.
    btnFind->setEnabled(false);
    // SetFindText also ends up here, because setText emits textChanged, so a preset text enables
    // the button as typing does.
    connect(edtFind, &QLineEdit::textChanged, this, [this](const QString &t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(btnFind, &QPushButton::clicked, this, &TkrFindDialog::Find);
    // close() hides the dialog without deleting it, so text and check mark are still there at the
    // next Execute.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

QString TkrFindDialog::FindText() const
{
    return edtFind->text();
}

void TkrFindDialog::SetFindText(const QString &text)
{
    edtFind->setText(text);
}

bool TkrFindDialog::MatchCase() const
{
    return chkMatchCase->isChecked();
}

void TkrFindDialog::Execute()
{
    show();
    // show() changes nothing for a window already open, so it is raised and activated as well.
    raise();
    activateWindow();
    edtFind->setFocus();
    edtFind->selectAll();
}
