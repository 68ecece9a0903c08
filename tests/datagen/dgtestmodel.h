#pragma once
// Fixtures of the generator tests: a table of the real model classes and the
// settings of its columns.

#include <QDateTime>

#include "datagen/dgstatements.h"
#include "forward/ddltestmodel.h"
#include "model/definition.h"

namespace dgt {

using namespace Qt::StringLiterals;

// The table as a generator window would show it, with its settings.
struct Gen
{
    explicit Gen(const ddlt::TestModel &m, TkrEntityInstance *e, const QString &dataGenPath = QString())
    {
        table.Model = &m.Root();
        table.Entity = e;
        table.DBType = m->DBOption.DBType;
        table.Schema = e->Schema();
        table.Name = e->PhysicalName();
        table.DataGenPath = dataGenPath;
        InitColParams(settings, *e);
    }
    // The setting of the column of that physical name.
    TColParams &Col(const QString &column)
    {
        for (TColParams &p : settings.ColParams)
            if (p.Attr && p.Attr->ColumnName() == column)
                return p;
        static TColParams none;
        ADD_FAILURE() << "no column " << column.toStdString();
        return none;
    }
    TDgTable table;
    TDataGenSettings settings;
};

// A code set with the codes, on the column.
inline TkrCodeDefine *CodeSet(const ddlt::TestModel &m, TkrAttribute *column, const QStringList &codes)
{
    auto *c = new TkrCodeDefine(&m.Root(), m->MaxID());
    c->SetName(u"CS"_s + QString::number(m->MaxID()));
    c->SetCodeList(codes);
    column->SetCodeDefine(c);
    return c;
}

} // namespace dgt
