// Bulk rename: which rows each rule offers, which clash, what applying does
// to the model, and the stored settings.

#include <gtest/gtest.h>

#include "forward/bulkrename.h"
#include "forward/ddltestmodel.h"
#include "model/domain.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/view.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Flattens each preview row to caption|property|old|new|ok or red, in preview order, so comparing
// against an expected list checks the order and the absence of extra rows as well as the texts.
// Checked is not part of the text; a test that cares about it has to look at the row itself.
QStringList RenameTexts(const QList<TkrRenameRow> &rows)
{
    QStringList out;
    for (const TkrRenameRow &r : rows)
        out << u"%1|%2|%3|%4|%5"_s.arg(r.Caption, r.Property, r.OldValue, r.NewValue,
                                       r.Usable ? u"ok"_s : u"red"_s);
    return out;
}

// Sets the logical name and the column name separately, since the preview offers them as two rows.
// The type is already upper case and has no underscore.
TkrDomain *NewDomain(TestModel &m, const QString &name, const QString &column)
{
    auto *d = new TkrDomain(&m.Root(), m->MaxID());
    d->SetName(name);
    d->SetColumnName(column);
    d->SetDataType(u"VARCHAR"_s);
    return d;
}

TEST(BulkRename, RowsPerKindAndPropertyForEachRule)
{
    TestModel m(dtPostgreSQL);
    NewDomain(m, u"dom"_s, u"dom_col"_s);
    // Every name, the comment and even the type int_x change under upper-casing, so a row left out
    // of the result was left out by the options or the rule, not because its text stayed the same.
    auto *t = m.Table(u"emp_t"_s, u"emp"_s)
                  .Col(u"no_c"_s, u"int_x"_s, 0, 0, u"no"_s)
                  .Comment(u"note"_s)
                  .Index(u"ix_a"_s, {u"no_c"_s})
                  .Get();
    auto *empty = new TkrIndex(t, m->MaxID()); // no columns: never offered
    empty->SetName(u"ix_none"_s);
    m.View(u"v_x"_s, {{t, QString()}}, {{u"emp_t.no_c"_s}});

    TkrRenameOption o;
    o.RenameMode = rmUpperCase;
    o.PropComment = true;
    o.PropDataType = true; // not looked at in the two case rules
    // Expected order: the domain, then the table followed by its columns and its indexes, then the
    // view. Although PropDataType is on, no row turns int_x into INT_X.
    EXPECT_EQ(
        RenameTexts(BuildRenamePreview(m.Root(), o)),
        (QStringList{u"dom|論理名|dom|DOM|ok"_s, u"dom|物理名|dom_col|DOM_COL|ok"_s,
                     u"emp|論理名|emp|EMP|ok"_s, u"emp|物理名|emp_t|EMP_T|ok"_s, u"emp.no|論理名|no|NO|ok"_s,
                     u"emp.no|物理名|no_c|NO_C|ok"_s, u"emp.no|定義内容|note|NOTE|ok"_s,
                     u"emp.ix_a|論理名|ix_a|IX_A|ok"_s, u"emp.ix_a|物理名|ix_a|IX_A|ok"_s,
                     u"v_x|論理名|v_x|V_X|ok"_s, u"v_x|物理名|v_x|V_X|ok"_s}));

    // The same option object carries on, so PropDataType is still set and now takes effect: int_x
    // gives intx. An empty PostString deletes each match, as in dom_col to domcol.
    o.RenameMode = rmReplace;
    o.PreString = u"_"_s;
    o.PostString = QString();
    o.PropLName = false;
    o.PropComment = false;
    o.ObjView = false;
    EXPECT_EQ(RenameTexts(BuildRenamePreview(m.Root(), o)),
              (QStringList{u"dom|物理名|dom_col|domcol|ok"_s, u"emp|物理名|emp_t|empt|ok"_s,
                           u"emp.no|物理名|no_c|noc|ok"_s, u"emp.no|データ型|int_x|intx|ok"_s,
                           u"emp.ix_a|物理名|ix_a|ixa|ok"_s}));
}

TEST(BulkRename, ReplaceMatchingCaseAndWholeValues)
{
    TestModel m(dtPostgreSQL);
    m.Table(u"AbX"_s).Col(u"ab"_s, u"INTEGER"_s);
    m.Table(u"T2"_s).Schema(u"S"_s);
    TkrRenameOption o;
    // Without this the column "ab" would match as well and add a row of its own.
    o.ObjAttr = false;
    o.PropLName = false;
    o.PreString = u"ab"_s;
    o.PostString = u"Q"_s;
    EXPECT_EQ(RenameTexts(BuildRenamePreview(m.Root(), o)), QStringList{u"AbX|物理名|AbX|QX|ok"_s});
    // "AbX" holds "Ab" but not "ab", so the row found just before disappears.
    o.CaseCompare = true;
    EXPECT_TRUE(BuildRenamePreview(m.Root(), o).isEmpty());
    // Whole values with an empty text: every table without a schema.
    o.CaseCompare = false;
    // An empty PreString now matches only an empty value: T2 has schema S and gives no row, while
    // AbX gets DBO.
    o.FullCompare = true;
    o.PreString.clear();
    o.PostString = u"DBO"_s;
    o.PropPName = false;
    o.PropSchema = true;
    EXPECT_EQ(RenameTexts(BuildRenamePreview(m.Root(), o)), QStringList{u"AbX|スキーマ||DBO|ok"_s});
}

TEST(BulkRename, NameClashesAreRedAndNeverApplied)
{
    TestModel m(dtPostgreSQL);
    // Already upper case, so it gives no row itself, but it holds the logical name EMP that "emp"
    // would turn into.
    m.Table(u"EMP"_s);
    auto *emp = m.Table(u"emp2"_s, u"emp"_s).Get();
    auto *other = m.Table(u"X"_s).Get();
    m.Relate(emp, other, rtNonIdentifying, u"fk_x"_s);
    TkrRenameOption o;
    o.RenameMode = rmUpperCase;
    o.PropPName = false;
    o.ObjRelation = false;
    QList<TkrRenameRow> rows = BuildRenamePreview(m.Root(), o);
    ASSERT_EQ(RenameTexts(rows), QStringList{u"emp|論理名|emp|EMP|red"_s});
    EXPECT_FALSE(rows[0].Checked);
    // Checked alone is not enough: applying skips a row that is not Usable and leaves it out of
    // the returned count.
    rows[0].Checked = true; // ticked by hand
    EXPECT_EQ(ApplyRenameRows(m.Root(), rows), 0);
    EXPECT_EQ(emp->Name(), u"emp"_s);

    // A relationship's name change is always red.
    o.ObjRelation = true;
    o.PropPName = true;
    o.ObjEntity = false;
    EXPECT_EQ(RenameTexts(BuildRenamePreview(m.Root(), o)), QStringList{u"fk_x|物理名|fk_x|FK_X|red"_s});
}

// Two domains that differ in case would both become AB: neither may be
// renamed, or the model ends with two domains of one name.
TEST(BulkRename, TwoRowsGivingTheSameNewNameBothClash)
{
    TestModel m(dtPostgreSQL);
    TkrDomain *d1 = NewDomain(m, u"ab"_s, u"c1"_s);
    TkrDomain *d2 = NewDomain(m, u"aB"_s, u"c2"_s);
    m.Table(u"t1"_s, u"x"_s);
    // T1 is unchanged by upper-casing and has no physical name row, yet it still blocks t1. That
    // clash is with an existing name, whereas ab and aB clash through their new names.
    m.Table(u"T1"_s, u"y"_s);
    TkrRenameOption o;
    o.RenameMode = rmUpperCase;
    o.ObjAttr = o.ObjIndex = o.ObjRelation = o.ObjView = false;
    o.PropLName = true;
    o.PropPName = true;
    const QList<TkrRenameRow> rows = BuildRenamePreview(m.Root(), o);
    EXPECT_EQ(RenameTexts(rows),
              (QStringList{u"ab|論理名|ab|AB|red"_s, u"ab|物理名|c1|C1|ok"_s, u"aB|論理名|aB|AB|red"_s,
                           u"aB|物理名|c2|C2|ok"_s, u"x|論理名|x|X|ok"_s, u"x|物理名|t1|T1|red"_s,
                           u"y|論理名|y|Y|ok"_s}));
    // The rows are passed on as the preview made them, so C1 below shows that usable rows start
    // out ticked and that red rows do not stop the others.
    ApplyRenameRows(m.Root(), rows);
    EXPECT_EQ(d1->Name(), u"ab"_s);
    EXPECT_EQ(d2->Name(), u"aB"_s);
    EXPECT_EQ(d1->ColumnName(), u"C1"_s);
}

TEST(BulkRename, ApplyGoesThroughTheSettersSoADomainReachesItsAttributes)
{
    TestModel m(dtPostgreSQL);
    TkrDomain *d = NewDomain(m, u"code"_s, u"code_c"_s);
    auto *t = m.Table(u"T"_s).Col(u"code_c"_s, u"VARCHAR"_s, 0, 0, u"code"_s).Get();
    TkrAttribute *a = t->Attributes()[0];
    a->SetDomain(d);
    TkrRenameOption o;
    o.RenameMode = rmReplace;
    o.PreString = u"code"_s;
    o.PostString = u"kind"_s;
    // With columns and tables off, only the domain's two names give rows, hence the count of 2.
    // The attribute's new names can then come only through its link to the domain.
    o.ObjAttr = false;
    o.ObjEntity = false;
    // Cleared after the model is built, so the final Modified check reflects the applied rows and
    // not the setup.
    m->SetModified(false);
    const QList<TkrRenameRow> rows = BuildRenamePreview(m.Root(), o);
    EXPECT_EQ(ApplyRenameRows(m.Root(), rows), 2);
    EXPECT_EQ(d->Name(), u"kind"_s);
    EXPECT_EQ(a->Name(), u"kind"_s);
    EXPECT_EQ(a->ColumnName(), u"kind_c"_s);
    EXPECT_TRUE(m->Modified());
}

TEST(BulkRename, SettingsRoundTripUnderOptionRename)
{
    // Loading must find an empty store here, or settings saved earlier would be read in place of
    // the defaults.
    krtest::clearSettingsStore();
    TkrRenameOption defaults = LoadRenameOption();
    EXPECT_EQ(defaults.RenameMode, rmReplace);
    EXPECT_TRUE(defaults.ObjView);
    EXPECT_FALSE(defaults.PropSchema);
    TkrRenameOption o;
    o.RenameMode = rmLowerCase;
    o.PreString = u"a"_s;
    o.PostString = u"b"_s;
    o.CaseCompare = true;
    o.ObjIndex = false;
    o.PropDataType = true;
    SaveRenameOption(o);
    const TkrRenameOption back = LoadRenameOption();
    EXPECT_EQ(back.RenameMode, rmLowerCase);
    EXPECT_EQ(back.PreString, u"a"_s);
    EXPECT_EQ(back.PostString, u"b"_s);
    EXPECT_TRUE(back.CaseCompare);
    EXPECT_FALSE(back.ObjIndex);
    EXPECT_TRUE(back.PropDataType);
    // Reads the stored keys directly, because a round trip would still pass if saving and loading
    // both switched to another key or encoding. False is stored as 0 and rmLowerCase as 1.
    auto raw = krtest::rawSettingsStore();
    EXPECT_EQ(raw->value(u"OPTION/RENAME/OBJ_Index"_s).toInt(), 0);
    EXPECT_EQ(raw->value(u"OPTION/RENAME/RenameMode"_s).toInt(), 1);
}

} // namespace
