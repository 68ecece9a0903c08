/*
 * Translates between the setting kinds 0 to 4 and their texts, lists the kinds a column may take,
 * and sums up an entity's columns in one word.
 */
#include "migrate/migsettings.h"

#include <QStringList>

#include "model/attribute.h"
#include "model/entity.h"

using namespace Qt::StringLiterals;

namespace {

// The index is the kind number, so inserting or reordering texts would shift what MigKindText and
// MigKindOf return.
const QStringList kKinds = {u"移行元の値"_s, u"NULL"_s, u"固定値"_s, u"マスキング"_s, u"セットしない"_s};

// Compared as written: "varchar2" in lower case takes no mask.
const QStringList kMaskTypes = {u"CHAR"_s,         u"CHARACTER"_s,     u"CHAR VARYING"_s, u"MCHAR"_s,
                                u"NCHAR"_s,        u"NCHAR VARYING"_s, u"VARCHAR"_s,      u"VARCHAR(MAX)"_s,
                                u"VARCHAR2"_s,     u"LONG VARCHAR"_s,  u"MVARCHAR"_s,     u"NVARCHAR"_s,
                                u"NVARCHAR(MAX)"_s, u"NVARCHAR2"_s};

} // namespace

QString MigKindText(int kind)
{
    return kind >= 0 && kind < kKinds.size() ? kKinds.at(kind) : QString();
}

int MigKindOf(const QString &text)
{
    return int(kKinds.indexOf(text));
}

QList<int> MigKindsOffered(const TkrAttribute &a)
{
    QList<int> kinds{0};
    if (!a.IsPrimaryKey()) {
        kinds << 1 << 2;
        if (kMaskTypes.contains(a.DataType()))
            kinds << 3;
    }
    // Tested apart from the key: a NOT NULL key column gets only 0, a nullable VARCHAR2 outside
    // the key gets 0 to 4.
    if (!a.NotNull())
        kinds << 4;
    return kinds;
}

QString MigColumnSettingText(const TkrEntityInstance &e)
{
    for (const TkrAttribute *a : e.Attributes())
        if (a->MigSetType() > 0)
            return u"変更"_s;
    return u"通常"_s;
}
