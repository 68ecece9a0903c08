#include "controls/formgeometry.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

#include "common/krreg.h"
#include "controls/krgrid.h"

using namespace Qt::StringLiterals;

void LoadFormGeometry(QWidget *form, const QString &key)
{
    TkrRegistry reg;
    if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
        return;
    // Left and Top are where the frame stood (x(), y()); setGeometry would put
    // the client area there and the window would creep by its frame on
    // every opening.
    form->resize(reg.GetInteger(u"Width"_s, form->width()), reg.GetInteger(u"Height"_s, form->height()));
    form->move(reg.GetInteger(u"Left"_s, form->x()), reg.GetInteger(u"Top"_s, form->y()));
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

void LoadGridLayout(QWidget *form, TkrStringGrid *grid, const QString &key)
{
    LoadFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
        return;
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->SetColWidths(c, reg.GetInteger(u"COL%1"_s.arg(c), grid->ColWidths(c)));
    reg.CloseKey();
}

void SaveGridLayout(const QWidget *form, const TkrStringGrid *grid, const QString &key)
{
    SaveFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    for (int c = 0; c < grid->ColCount(); ++c)
        reg.WriteInteger(u"COL%1"_s.arg(c), grid->ColWidths(c));
    reg.CloseKey();
}

int ExecWithLayout(QDialog &form, TkrStringGrid *grid, const QString &key)
{
    LoadGridLayout(&form, grid, key);
    const int result = form.exec();
    SaveGridLayout(&form, grid, key);
    return result;
}

QPushButton *AddNamedButton(QWidget *form, QBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

void SetButtonHint(QWidget *button, const QString &hint)
{
    button->setProperty("Hint", hint);
    button->setToolTip(hint.section(u'|', 0, 0));
    button->setStatusTip(hint.section(u'|', 1));
}

void AddOkCancelRow(QDialog *form, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(form, buttons, "btnOK", QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton *cancel = AddNamedButton(form, buttons, "btnCancel", QStringLiteral("キャンセル"));
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
}

void LoadSplitListLayout(QWidget *form, QSplitter *split, QTreeWidget *list, const QString &key)
{
    LoadFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
        return;
    const QList<int> sizes = split->sizes();
    if (sizes.size() == 2) {
        const int first = reg.GetInteger(u"SchemaWidth"_s, sizes[0]);
        split->setSizes({first, std::max(1, sizes[0] + sizes[1] - first)});
    }
    for (int i = 0; i < list->columnCount(); ++i)
        list->setColumnWidth(i, reg.GetInteger(u"COL"_s + QString::number(i), list->columnWidth(i)));
    reg.CloseKey();
}

void SaveSplitListLayout(const QWidget *form, const QSplitter *split, const QTreeWidget *list, const QString &key)
{
    SaveFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteInteger(u"SchemaWidth"_s, split->sizes().value(0));
    for (int i = 0; i < list->columnCount(); ++i)
        reg.WriteInteger(u"COL"_s + QString::number(i), list->columnWidth(i));
    reg.CloseKey();
}
