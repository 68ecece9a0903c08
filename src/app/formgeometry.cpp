#include "app/formgeometry.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <QWidget>

#include "common/krreg.h"

using namespace Qt::StringLiterals;

void LoadFormGeometry(QWidget *form, const QString &key)
{
    TkrRegistry reg;
    if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
        return;
    form->setGeometry(reg.GetInteger(u"Left"_s, form->x()), reg.GetInteger(u"Top"_s, form->y()),
                      reg.GetInteger(u"Width"_s, form->width()), reg.GetInteger(u"Height"_s, form->height()));
    reg.CloseKey();
}

void SaveFormGeometry(const QWidget *form, const QString &key)
{
    TkrRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteInteger(u"Left"_s, form->x());
    reg.WriteInteger(u"Top"_s, form->y());
    reg.WriteInteger(u"Width"_s, form->width());
    reg.WriteInteger(u"Height"_s, form->height());
    reg.CloseKey();
}

void AddOkCancelRow(QDialog *form, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), form);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
}
