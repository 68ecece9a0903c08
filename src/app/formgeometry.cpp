/*
 * Keeps a window's place and size in the settings store under a caller-given key, and builds the
 * named buttons and the closing row of a dialog. A load without a stored key leaves the form as it
 * is.
 */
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
    // The form's present geometry goes in as the fallback for each of the four values.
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

// The form owns the button and the row only places it; the object name lets other code find it.
QPushButton *AddNamedButton(QWidget *form, QBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

void AddOkCancelRow(QDialog *form, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(form, buttons, "btnOK", QStringLiteral("OK"));
    // Enter presses OK unless another button has the focus.
    ok->setDefault(true);
    QPushButton *cancel = AddNamedButton(form, buttons, "btnCancel", QStringLiteral("キャンセル"));
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
}
