#include "app/formgeometry.h"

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
