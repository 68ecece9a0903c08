// The kinds the detail dialog offers per column and the table list's cell.

#include <gtest/gtest.h>

#include "forward/ddltestmodel.h"
#include "migrate/migsettings.h"

namespace {

using namespace Qt::StringLiterals;

// Kind 0 is offered in each case and is all that a key gets. Kind 4 comes only with a nullable
// column. Kind 3 comes with VARCHAR2 and NVARCHAR(MAX) but not with varchar2, so the type name is
// matched by case, while a length in brackets does no harm.
TEST(MigSettings, KindsOfferedFollowKeyNullabilityAndType)
{
    ddlt::TestModel m(dtOracle);
    ddlt::EntityBuilder e = m.Table(u"T"_s);
    const struct
    {
        const char *what;
        QString type;
        bool key, notNull;
        QList<int> kinds;
    } cases[] = {
        {"key, not null", u"NUMBER"_s, true, true, {0}},
        {"not null number", u"NUMBER"_s, false, true, {0, 1, 2}},
        {"nullable number", u"NUMBER"_s, false, false, {0, 1, 2, 4}},
        {"varchar2", u"VARCHAR2"_s, false, false, {0, 1, 2, 3, 4}},
        {"lower-case varchar2", u"varchar2"_s, false, false, {0, 1, 2, 4}},
        {"nvarchar(max)", u"NVARCHAR(MAX)"_s, false, true, {0, 1, 2, 3}},
    };
    int n = 0;
    for (const auto &c : cases) {
        e.Col(u"C"_s + QString::number(++n), c.type).NotNull(c.notNull);
        if (c.key)
            e.Key();
        // Set again after Key(), so the case's own nullability stands whatever Key() did to the
        // column.
        e.Last()->SetNotNull(c.notNull);
        EXPECT_EQ(MigKindsOffered(*e.Last()), c.kinds) << c.what;
    }
    EXPECT_EQ(MigKindText(3), u"マスキング"_s);
    EXPECT_EQ(MigKindOf(u"セットしない"_s), 4);
    // A text that names no kind gives -1, and 5, one past the highest kind, gives an empty text.
    EXPECT_EQ(MigKindOf(u"x"_s), -1);
    EXPECT_TRUE(MigKindText(5).isEmpty());
}

TEST(MigSettings, TheTableListSaysWhetherAColumnIsSet)
{
    ddlt::TestModel m(dtPostgreSQL);
    TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Col(u"B"_s, u"INTEGER"_s).Get();
    EXPECT_EQ(MigColumnSettingText(*e), u"通常"_s);
    e->Attributes().GetItem(1)->SetMigSetType(-1); // as an old file may hold
    EXPECT_EQ(MigColumnSettingText(*e), u"通常"_s);
    // One column is enough: A stays as built, yet the cell of the whole table changes.
    e->Attributes().GetItem(1)->SetMigSetType(3);
    EXPECT_EQ(MigColumnSettingText(*e), u"変更"_s);
}

} // namespace
