// The domain, domain-group and DB-mapping editors' rules without their
// windows, and the domain files, over the definitions model.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "diagram/model.h"
#include "editorrules/domainedit.h"
#include "editorrules/domainfiles.h"
#include "editorrules/entitygrid.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Gives each test its own writable copy of the definitions model and fixed option defaults. gtest
// builds a new object per test, so what one test adds, renames or deletes is gone in the next.
class DomainEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gOption is global, so it is saved here and put back in TearDown. This comes before the
        // first ASSERT because TearDown also runs when SetUp fails, and would otherwise restore an
        // option set that was never filled.
        saved = gOption;
        gOption.AttrDataType = u"VARCHAR2"_s;
        gOption.AttrLength = 20;
        gOption.AttrScale = 0;
        gOption.AttrNotNull = true;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(u"definitions.zev"_s);
        ASSERT_TRUE(QFile::copy(Fixture(), file));
        // QFile::copy carries the source's permissions over, so a copy of a read-only fixture
        // would be read-only as well.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        model = doc.Instance();
    }
    void TearDown() override { gOption = saved; }

    static QString Fixture() { return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/definitions.zev"_s; }
    TkrDomain *Domain(const QString &name) const { return model->Domains().FindLName(name, true); }
    TkrDomainGroup *Group(const QString &name) const { return model->DomainGroups().FindGName(name, true); }
    TkrDefault *Default(const QString &name) const { return model->Defaults().FindName(name); }
    TkrRule *Rule(const QString &name) const { return model->Rules().FindName(name); }
    // The entity's pointer is used unchecked, so the entity must exist in the model.
    TkrAttribute *Attr(const QString &entity, const QString &name) const
    {
        return model->Entities().FindLName(entity, true)->Attributes().FindLName(name, true);
    }
    // An attribute of entity e that follows d.
    TkrAttribute *Follower(TkrEntityInstance *e, TkrDomain *d, const QString &name = {})
    {
        auto *a = new TkrAttribute(e, model->MaxID());
        a->SetName(name);
        // Linking also brings in the domain's values: an attribute made here for a domain of
        // length 12 has length 12 without any further call. The name is set first and is kept, so
        // a follower can be named differently from its domain.
        a->SetDomainObject(d);
        return a;
    }
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The
        // file closes on return, before the caller reads the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    TkrOption saved;
    // Declared before doc, so it is destroyed after it and the folder outlives the document loaded
    // from it.
    QTemporaryDir dir;
    TkrModel doc;
    // Borrowed from doc, which has to stay alive as long as this is used.
    TkrModelInstance *model = nullptr;
};

// ---- checks ----

TEST_F(DomainEditTest, DomainChecksRefuseInTheirOrder)
{
    // A type whose scale must be given.
    model->TypeTable().Add(dtOracle, u"DECX"_s, ltOptional, ltMandatory, 0, 0);
    // The order is name empty, name taken, column name empty, column name taken, type, length,
    // scale. Most cases leave the later fields empty too, so the expected message also shows which
    // check comes first: a taken name is reported although the column name is missing.
    struct Case
    {
        const char *what;
        bool existing; // edit 単価 rather than a new domain
        QString name, column, type, length, scale;
        QString message;
        TkrDomainField field;
    } cases[] = {
        {"empty name", false, u" "_s, u"C"_s, u""_s, u""_s, u""_s, u"ドメイン名を入力して下さい。"_s,
         TkrDomainField::Name},
        {"name of another domain", false, u"単価"_s, u""_s, u""_s, u""_s, u""_s,
         u"同じドメイン名が既に存在しています。"_s, TkrDomainField::Name},
        {"name of another domain after trimming", false, u"\t単価 "_s, u""_s, u""_s, u""_s, u""_s,
         u"同じドメイン名が既に存在しています。"_s, TkrDomainField::Name},
        {"empty column name", false, u"新規"_s, u""_s, u""_s, u""_s, u""_s, u"カラム名を入力して下さい。"_s,
         TkrDomainField::ColumnName},
        {"column name of another domain in other case", false, u"新規"_s, u"unit_price"_s, u""_s, u""_s, u""_s,
         u"同じカラム名が既に存在しています。"_s, TkrDomainField::ColumnName},
        {"empty type", false, u"新規"_s, u"NEW_COL"_s, u""_s, u"5"_s, u""_s, u"データタイプを入力して下さい。"_s,
         TkrDomainField::DataType},
        {"mandatory length empty", false, u"新規"_s, u"NEW_COL"_s, u"VARCHAR2"_s, u""_s, u""_s,
         u"長さを入力して下さい。"_s, TkrDomainField::Length},
        {"mandatory scale empty", false, u"新規"_s, u"NEW_COL"_s, u"DECX"_s, u"5"_s, u""_s,
         u"精度を入力して下さい。"_s, TkrDomainField::Scale},
        {"optional length empty passes", false, u"新規"_s, u"NEW_COL"_s, u"NUMBER"_s, u""_s, u""_s, u""_s,
         TkrDomainField::None},
        {"an unlisted type passes", false, u"新規"_s, u"NEW_COL"_s, u"GEOMETRY"_s, u""_s, u""_s, u""_s,
         TkrDomainField::None},
        {"own names stay", true, u"単価"_s, u"UNIT_PRICE"_s, u"NUMBER"_s, u"12"_s, u"2"_s, u""_s,
         TkrDomainField::None},
        {"own name in other case stays", true, u"単価"_s, u"Unit_Price"_s, u"NUMBER"_s, u"12"_s, u"2"_s, u""_s,
         TkrDomainField::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TkrDomainFields f;
        f.Name = c.name;
        f.ColumnName = c.column;
        f.DataType = c.type;
        f.Length = c.length;
        f.Scale = c.scale;
        // The domain being edited is left out of the search for taken names, so 単価 may keep its
        // own name and even change the case of its column name. With nullptr the same name is
        // refused.
        const TkrFieldCheck r = CheckDomainFields(*model, c.existing ? Domain(u"単価"_s) : nullptr, f);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Field, c.field);
    }
}

TEST_F(DomainEditTest, ChecksTrimTheFormAndRefuseGroupNamesTaken)
{
    // The check writes the trimmed texts back into the form, and saving then takes them from
    // there. Tabs and line breaks count as blanks.
    TkrDomainFields f;
    f.Name = u"  新規\t"_s;
    f.ColumnName = u" NEW "_s;
    f.DataType = u" DATE "_s;
    f.DefaultValue = u"\r\n SYSDATE \r\n"_s;
    EXPECT_TRUE(CheckDomainFields(*model, nullptr, f).Passed());
    EXPECT_EQ(f.Name, u"新規"_s);
    EXPECT_EQ(f.ColumnName, u"NEW"_s);
    EXPECT_EQ(f.DataType, u"DATE"_s);
    EXPECT_EQ(f.DefaultValue, u"SYSDATE"_s);

    // For a group the group name is what counts. Name and ColumnName are empty here and still
    // pass, because in a group they are presets for new domains.
    TkrDomainFields g;
    EXPECT_EQ(CheckGroupFields(*model, nullptr, g).Message, u"ドメイングループ名を入力して下さい。"_s);
    g.GroupName = u"区分"_s;
    EXPECT_EQ(CheckGroupFields(*model, nullptr, g).Message, u"同じドメイングループ名が既に存在しています。"_s);
    EXPECT_TRUE(CheckGroupFields(*model, Group(u"区分"_s), g).Passed());
}

// ---- type rules ----

TEST_F(DomainEditTest, TypeRulesEnableAndClearLengthAndScale)
{
    // NUMBER replaces the typed length 7 by its own 10 and keeps scale 3; varchar2 is found
    // ignoring case, takes 40 and clears the scale. DATE and the unlisted GEOMETRY switch both
    // fields off and empty them.
    struct Case
    {
        QString type;
        bool lengthOn, scaleOn;
        QString lengthAfter, scaleAfter; // typed "7" and "3" before the choice
        int storedLength, storedScale;
    } cases[] = {
        {u"NUMBER"_s, true, true, u"10"_s, u"3"_s, 10, 3},
        {u"varchar2"_s, true, false, u"40"_s, u""_s, 40, 0},
        {u"DATE"_s, false, false, u""_s, u""_s, 0, 0},
        {u"GEOMETRY"_s, false, false, u""_s, u""_s, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const TkrDomainTypeRules r = DomainTypeRules(*model, c.type);
        EXPECT_EQ(r.LengthEnabled(), c.lengthOn);
        EXPECT_EQ(r.ScaleEnabled(), c.scaleOn);
        QString length = u"7"_s, scale = u"3"_s;
        ApplyDomainTypeChange(r, length, scale);
        EXPECT_EQ(length, c.lengthAfter);
        EXPECT_EQ(scale, c.scaleAfter);

        // Whatever the edits hold, a type without length stores 0.
        TkrDomainFields f = LoadDomainFields(*model, nullptr, {});
        // Name and column name are built from the type, since every pass saves a domain in the
        // same model and a repeated name would fail the check.
        f.Name = u"型"_s + c.type;
        f.ColumnName = u"T_"_s + c.type.toUpper();
        f.DataType = c.type;
        f.Length = length;
        // The scale is put back to 3 although the type change may have emptied it. varchar2 must
        // store 0 all the same, so saving goes by the type and not by the text.
        f.Scale = u"3"_s;
        ASSERT_TRUE(CheckDomainFields(*model, nullptr, f).Passed());
        TkrDomain *d = SaveDomainFields(*model, nullptr, f);
        EXPECT_EQ(d->DataLength(), c.storedLength);
        EXPECT_EQ(d->DataScale(), c.storedScale);
    }
}

// ---- loading ----

TEST_F(DomainEditTest, ANewDomainTakesTheGroupsPresetsOrTheOptionDefaults)
{
    bool changed = false;
    // The last argument reports whether a group filled in the form. 金額 does, so every field below
    // comes from its presets and none from the options set in SetUp.
    TkrDomainFields f = LoadDomainFields(*model, nullptr, u"金額"_s, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.Group, TkrComboPick::Of(Group(u"金額"_s)));
    EXPECT_EQ(f.Name, u"金額"_s);
    EXPECT_EQ(f.ColumnName, u"AMOUNT"_s);
    EXPECT_EQ(f.DataType, u"NUMBER"_s);
    EXPECT_EQ(f.Length, u"12"_s);
    EXPECT_EQ(f.Scale, u"2"_s);
    EXPECT_TRUE(f.NotNull);
    EXPECT_EQ(f.Default, TkrComboPick::Of(Default(u"ゼロ"_s)));
    EXPECT_EQ(f.Rule, TkrComboPick::Of(Rule(u"正の数"_s)));
    EXPECT_EQ(f.Definition, u"円単位"_s);

    // Neither an empty name nor ドメイン is a group of this model, so the option defaults apply.
    // changed is still true from the call above, which means the function has to reset it.
    for (const QString &name : {QString(), u"ドメイン"_s}) {
        f = LoadDomainFields(*model, nullptr, name, &changed);
        EXPECT_FALSE(changed);
        EXPECT_FALSE(f.Group.Selected);
        EXPECT_TRUE(f.Name.isEmpty());
        EXPECT_EQ(f.DataType, u"VARCHAR2"_s);
        EXPECT_EQ(f.Length, u"20"_s);
        EXPECT_EQ(f.Scale, u"0"_s); // a type with a length shows scale 0
        EXPECT_TRUE(f.NotNull);
    }

    // An existing domain shows its own values, the date without a length.
    f = LoadDomainFields(*model, Domain(u"登録日"_s), u"金額"_s, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(f.ColumnName, u"CREATED_ON"_s);
    EXPECT_FALSE(f.Group.Selected);
    EXPECT_EQ(f.Length, u""_s);
    EXPECT_EQ(f.Scale, u""_s);
    EXPECT_EQ(f.Default, TkrComboPick::Of(Default(u"今日"_s)));
}

// ---- write-back ----

TEST_F(DomainEditTest, ARenameReachesTheAttributesThatStillCarryTheOldName)
{
    TkrDomain *d = Domain(u"割引率"_s);
    TkrEntityInstance *member = model->Entities().FindLName(u"会員"_s, true);
    TkrAttribute *a = Attr(u"会員"_s, u"割引率"_s);
    // Occupies the new name in the same entity before the rename, so the attribute that follows
    // the domain has to move on to a numbered one.
    auto *taken = new TkrAttribute(member, model->MaxID());
    taken->SetName(u"値引率"_s);
    taken->SetColumnName(u"NEBIKI"_s);
    // This attribute follows the same domain under a name of its own. The rename must pass it by,
    // while the new length 5 must still reach it.
    TkrAttribute *own = Follower(member, d, u"特別割引"_s);

    TkrDomainFields f = LoadDomainFields(*model, d, {});
    f.Name = u"値引率"_s;
    f.Length = u"5"_s;
    ASSERT_TRUE(CheckDomainFields(*model, d, f).Passed());
    SaveDomainFields(*model, d, f);
    EXPECT_EQ(d->Name(), u"値引率"_s);
    EXPECT_EQ(a->Name(), u"値引率1"_s); // its entity has 値引率 already
    EXPECT_EQ(own->Name(), u"特別割引"_s);
    EXPECT_EQ(a->DataLength(), 5);
    EXPECT_EQ(own->DataLength(), 5);
    EXPECT_TRUE(model->Modified());
}

TEST_F(DomainEditTest, TheDefaultComboLinksByObjectAndItsEmptyEntryUnlinksTheDomainOnly)
{
    TkrDomain *d = Domain(u"登録日"_s);
    TkrAttribute *a = Attr(u"会員"_s, u"登録日"_s);
    ASSERT_EQ(a->Default(), Default(u"今日"_s));

    // Another default: the domain links it by its own ID and hands it on.
    TkrDomainFields f = LoadDomainFields(*model, d, {});
    // Sets the pick and the text together: the default value becomes that of ゼロ, 0, as if chosen
    // in the combo.
    ChooseShared(f.Default, f.DefaultValue, TkrComboPick::Of(Default(u"ゼロ"_s)));
    SaveDomainFields(*model, d, f);
    EXPECT_EQ(d->Default(), Default(u"ゼロ"_s));
    EXPECT_EQ(d->DefaultID(), Default(u"ゼロ"_s)->ID());
    // The attribute was linked to the domain's old default 今日, so it gets the new link and its
    // text as well.
    EXPECT_EQ(a->Default(), Default(u"ゼロ"_s));
    EXPECT_EQ(a->DefaultValue(), u"0"_s);

    // The empty entry: only the domain loses its default; its text stays.
    f = LoadDomainFields(*model, d, {});
    // Empty() is a selection that names no object, and it unlinks. An unselected combo, as loading
    // gives for a domain without a default, leaves things as they are. Treating the two alike
    // would drop links on an ordinary save.
    ChooseShared(f.Default, f.DefaultValue, TkrComboPick::Empty());
    EXPECT_EQ(f.DefaultValue, u"0"_s);
    SaveDomainFields(*model, d, f);
    EXPECT_EQ(d->Default(), nullptr);
    EXPECT_EQ(d->DefaultValue(), u"0"_s);
    EXPECT_EQ(a->Default(), Default(u"ゼロ"_s));

    // A domain that has none again: no selection changes nothing.
    f = LoadDomainFields(*model, d, {});
    EXPECT_FALSE(f.Default.Selected);
    SaveDomainFields(*model, d, f);
    EXPECT_EQ(d->Default(), nullptr);

    // The rule's empty entry likewise leaves the attributes their rule.
    TkrDomain *pct = Domain(u"割引率"_s);
    TkrAttribute *b = Attr(u"会員"_s, u"割引率"_s);
    f = LoadDomainFields(*model, pct, {});
    f.Rule = TkrComboPick::Empty();
    SaveDomainFields(*model, pct, f);
    EXPECT_EQ(pct->Rule(), nullptr);
    EXPECT_EQ(b->Rule(), Rule(u"百分率"_s));
}

TEST_F(DomainEditTest, AGroupsChangesReachTheDomainsThatStillFollowIt)
{
    TkrDomainGroup *g = Group(u"金額"_s);
    TkrDomain *price = Domain(u"単価"_s); // of the group, length 12
    // The new domain starts with the group's presets, length 12 among them. Raising or lowering a
    // value before saving makes it differ from the group, and that is how it stops following the
    // group in this field.
    TkrDomainFields df = LoadDomainFields(*model, nullptr, u"金額"_s);
    df.Name = u"税額"_s;
    df.ColumnName = u"TAX"_s;
    df.Length = u"9"_s; // overrides the group
    ASSERT_TRUE(CheckDomainFields(*model, nullptr, df).Passed());
    TkrDomain *tax = SaveDomainFields(*model, nullptr, df);
    ASSERT_EQ(tax->DomainGroup(), g);
    TkrEntityInstance *member = model->Entities().FindLName(u"会員"_s, true);
    // Linked while the domain still has length 12, and expected to keep 12 at the end although the
    // domain goes to 15.
    TkrAttribute *a = Follower(member, price, u"単価"_s);

    TkrDomainFields f = LoadGroupFields(*model, g);
    EXPECT_EQ(f.GroupName, u"金額"_s);
    f.GroupName = u"金額項目"_s;
    f.Name = u"価格"_s; // a preset only
    f.Length = u"15"_s;
    f.NotNull = false;
    f.Definition = u"税込"_s;
    ChooseShared(f.Default, f.DefaultValue, TkrComboPick::Of(Default(u"今日"_s)));
    EXPECT_EQ(f.DefaultValue, u"SYSDATE"_s);
    ASSERT_TRUE(CheckGroupFields(*model, g, f).Passed());
    // A domain takes a group's new value where it still had the old one. 単価 goes from 12 to 15
    // with the group, while 税額 stays at 9. The definition of 単価 differed from the group's 円単位, so
    // 税込 does not replace it.
    SaveGroupFields(*model, g, f);

    EXPECT_EQ(g->Name(), u"金額項目"_s);
    EXPECT_EQ(price->Name(), u"単価"_s);
    EXPECT_EQ(price->DataLength(), 15);
    EXPECT_EQ(tax->DataLength(), 9);
    EXPECT_FALSE(price->NotNull());
    EXPECT_EQ(price->Definition(), u"税抜単価"_s); // it had its own text
    EXPECT_EQ(price->Default(), Default(u"今日"_s));
    // Field writes stop at the domains; the default goes on to the attributes.
    EXPECT_EQ(a->DataLength(), 12);
    EXPECT_EQ(a->Default(), Default(u"今日"_s));
}

// ---- the domain list ----

TEST_F(DomainEditTest, ListRowsFollowTheGroupAndTheFindTextAndCountUses)
{
    // The line break must show as one blank in the row, so that the text stays on one line of the
    // list.
    Domain(u"単価"_s)->SetDefinition(u"税抜\r\n単価"_s);
    auto names = [](const QList<TkrDomainRow> &rows) {
        QStringList out;
        for (const TkrDomainRow &r : rows)
            out << r.Texts[0];
        return out;
    };
    // The order of the model, which the list keeps without sorting.
    const QStringList all{u"単価"_s, u"性別区分"_s, u"登録日"_s, u"割引率"_s};
    EXPECT_EQ(names(DomainListRows(*model, {}, {})), all);
    // ドメイン stands for all domains, as no group name does, whereas なし, a name no group has, gives
    // an empty list.
    EXPECT_EQ(names(DomainListRows(*model, u"ドメイン"_s, {})), all);
    EXPECT_EQ(names(DomainListRows(*model, u"金額"_s, {})), QStringList{u"単価"_s});
    EXPECT_EQ(names(DomainListRows(*model, u"なし"_s, {})), QStringList{});
    // The find text is matched anywhere in a domain's column name too: PRICE is found in
    // UNIT_PRICE although the domain is called 単価.
    EXPECT_EQ(names(DomainListRows(*model, {}, u"PRICE"_s)), QStringList{u"単価"_s});
    EXPECT_EQ(names(DomainListRows(*model, {}, u"ON"_s)), QStringList{u"登録日"_s}); // CREATED_ON

    const QList<TkrDomainRow> rows = DomainListRows(*model, {}, {});
    // The columns are name, column name, group, type, default, rule, definition, uses and code
    // set. The first "0" is the text of the default, the second the number of attributes that use
    // the domain.
    EXPECT_EQ(rows[0].Texts, (QStringList{u"単価"_s, u"UNIT_PRICE"_s, u"金額"_s, u"NUMBER(12, 2)"_s, u"0"_s,
                                          u"> 0"_s, u"税抜 単価"_s, u"0"_s, u""_s}));
    EXPECT_FALSE(rows[0].HasCodeDefine);
    EXPECT_EQ(rows[1].Texts[3], u"CHAR(1)"_s);
    EXPECT_EQ(rows[1].Texts[8], u"性別"_s);
    EXPECT_TRUE(rows[1].HasCodeDefine);
    EXPECT_EQ(rows[2].Texts[3], u"DATE"_s);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rows[i].Uses, 1) << i;
}

// ---- the entity editor's domain button ----

TEST_F(DomainEditTest, TheGridTakesWhatTheDomainEditorReturned)
{
    TkrAttrTable cells;
    TkrAttrGridRules g(model, &cells);
    // The lists are filled before the rows are loaded, the same order as in the other grid test.
    g.FillLists();
    g.Load(model->Entities().FindLName(u"会員"_s, true));
    ASSERT_EQ(cells.Cell(acLName, 4), u"割引率"_s);

    // Column, row and the editor's result. Besides the domain cell this fills the cells that
    // follow from it; the grid writes length and scale as "12,2", while the domain list shows them
    // as "(12, 2)".
    g.TakeEditorResult(acDomain, 1, Domain(u"単価"_s));
    EXPECT_EQ(cells.Cell(acDomain, 1), u"単価"_s);
    EXPECT_EQ(cells.Object(acDomain, 1), Domain(u"単価"_s));
    EXPECT_EQ(cells.Cell(acDataType, 1), u"NUMBER"_s);
    EXPECT_EQ(cells.Cell(acLength, 1), u"12,2"_s);
    EXPECT_TRUE(g.FlgDomChange);

    // A domain the editor created is in the rebuilt list.
    auto *fresh = new TkrDomain(model, model->MaxID());
    fresh->SetName(u"新規"_s);
    fresh->SetDataType(u"DATE"_s);
    g.TakeEditorResult(acDomain, 2, fresh);
    EXPECT_EQ(cells.Cell(acDomain, 2), u"新規"_s);
    EXPECT_EQ(cells.Cell(acDataType, 2), u"DATE"_s);

    // Nothing returned: a name the list still has keeps its domain, a
    // deleted domain's name goes.
    cells.SetObject(acDomain, 3, nullptr);
    // Clearing the object left the cell's text 登録日 in place, and by that name the domain is found
    // again.
    g.TakeEditorResult(acDomain, 3, nullptr);
    EXPECT_EQ(cells.Object(acDomain, 3), Domain(u"登録日"_s));
    // The cell in row 4 still points to this domain until the next call, which has to empty both
    // its text and its object.
    delete Domain(u"割引率"_s);
    g.TakeEditorResult(acDomain, 4, nullptr);
    EXPECT_EQ(cells.Cell(acDomain, 4), u""_s);
    EXPECT_EQ(cells.Object(acDomain, 4), nullptr);
}

// ---- copies ----

TEST_F(DomainEditTest, ACopyTakesNumberedNamesTheRuleAndNotTheSharedDefault)
{
    // A number is appended until the name is free. When name and column name are identical, as
    // with CODE, the copy has CODE1 for both. Flag and flag differ in case, so flag1 clashes with
    // the copy's new name Flag1 and moves on to flag2.
    struct Case
    {
        QString name, column, copyName, copyColumn;
    } cases[] = {
        {u"CODE"_s, u"CODE"_s, u"CODE1"_s, u"CODE1"_s},
        {u"顧客コード"_s, u"CUST_CD"_s, u"顧客コード1"_s, u"CUST_CD1"_s},
        {u"Flag"_s, u"flag"_s, u"Flag1"_s, u"flag2"_s}, // the copy's own name counts
    };
    for (const Case &c : cases) {
        auto *s = new TkrDomain(model, model->MaxID());
        s->SetName(c.name);
        s->SetColumnName(c.column);
        TkrDomain *copy = DuplicateDomain(*model, s);
        EXPECT_EQ(copy->Name(), c.copyName);
        EXPECT_EQ(copy->ColumnName(), c.copyColumn);
    }
    // CODE1 exists since the first case above, so the second copy takes the next number.
    TkrDomain *second = DuplicateDomain(*model, Domain(u"CODE"_s));
    EXPECT_EQ(second->Name(), u"CODE2"_s);

    TkrDomain *price = DuplicateDomain(*model, Domain(u"単価"_s));
    EXPECT_EQ(price->DomainGroup(), Group(u"金額"_s));
    EXPECT_EQ(price->Rule(), Rule(u"正の数"_s));
    EXPECT_EQ(price->RuleValue(), u"> 0"_s);
    // The link to the shared default is dropped but its text stays, so the copy still starts with
    // 0. Group and rule remain linked.
    EXPECT_EQ(price->Default(), nullptr);
    EXPECT_EQ(price->DefaultValue(), u"0"_s);
    EXPECT_EQ(price->DataLength(), 12);
    EXPECT_EQ(price->DataScale(), 2);
    EXPECT_TRUE(DomainUsers(*model, price).isEmpty());
    TkrDomain *gender = DuplicateDomain(*model, Domain(u"性別区分"_s));
    EXPECT_EQ(gender->CodeDefine(), Domain(u"性別区分"_s)->CodeDefine());
    // Without this the comparison above would also hold if neither domain had a code set.
    ASSERT_NE(gender->CodeDefine(), nullptr);
}

// ---- DB mappings ----

TEST_F(DomainEditTest, DBMappingChecksRefuseEmptyAndTakenNames)
{
    // Passed as the mapping being edited: its own name is then allowed, while 会計, the name of
    // another mapping, is still refused.
    TkrDBMapping *sales = model->DBMappings().FindName(u"販売"_s);
    struct Case
    {
        const char *what;
        TkrDBMapping *self;
        QString name, message;
    } cases[] = {
        {"empty", nullptr, u""_s, u"DBマッピング名称が設定されていません。"_s},
        {"blanks pass", nullptr, u"  "_s, u""_s},
        {"taken", nullptr, u"販売"_s, u"DBマッピング名称'販売'はすでに使用されています。"_s},
        {"its own name", sales, u"販売"_s, u""_s},
        {"another's", sales, u"会計"_s, u"DBマッピング名称'会計'はすでに使用されています。"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckDBMappingName(*model, c.self, c.name), c.message) << c.what;

    // With nullptr a mapping is created, the third beside 販売 and 会計. Further down the same
    // function gets hr and changes it in place, which is why the pointer can be compared after the
    // rename.
    TkrDBMapping *hr = SaveDBMappingFields(*model, nullptr, u"Hr"_s, 0x00FF00, u"HR"_s);
    EXPECT_EQ(model->DBMappings().Count(), 3);
    EXPECT_EQ(hr->BackColor(), 0x00FF00);
    // Names differing in case only would share one colour: refused, but a
    // mapping may take its own name in another case.
    EXPECT_EQ(CheckDBMappingName(*model, nullptr, u"HR"_s), u"DBマッピング名称'HR'はすでに使用されています。"_s);
    EXPECT_EQ(CheckDBMappingName(*model, hr, u"HR"_s), u""_s);
    SaveDBMappingFields(*model, hr, u"HR"_s, 0x0000FF, u"PERSONNEL"_s);
    // FindName ignores case as well, so hr finds the mapping now called HR.
    EXPECT_EQ(model->DBMappings().FindName(u"hr"_s), hr);
    EXPECT_EQ(hr->Database(), u"PERSONNEL"_s);
}

// ---- domain files ----

TEST_F(DomainEditTest, ExportedDomainsComeBackInANewModelWithTheirGroups)
{
    const QString path = dir.filePath(u"domains.txt"_s); // XML whatever the extension
    ExportDomainFile(*model, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<ERD ERD-VERSION=\"20\">"));
    // Groups come first, so a reader has met a group before a domain refers to it.
    EXPECT_LT(bytes.indexOf("<GROUP "), bytes.indexOf("<DOMAIN "));

    TkrModel other;
    TkrModelInstance *m = other.Instance();
    const TkrDomainImport r = ImportDomainFile(*m, path);
    EXPECT_EQ(r.Groups, 2);
    EXPECT_EQ(r.Domains, model->Domains().Count());
    // Fatal, because the loop below indexes both lists with the same number.
    ASSERT_EQ(m->Domains().Count(), model->Domains().Count());
    for (int i = 0; i < model->Domains().Count(); ++i) {
        const TkrDomain *a = model->Domains()[i], *b = m->Domains()[i];
        SCOPED_TRACE(a->Name().toStdString());
        EXPECT_EQ(b->Name(), a->Name());
        EXPECT_EQ(b->ColumnName(), a->ColumnName());
        EXPECT_EQ(b->GetStrType(), a->GetStrType());
        EXPECT_EQ(b->NotNull(), a->NotNull());
        EXPECT_EQ(b->DefaultValue(), a->DefaultValue());
        EXPECT_EQ(b->RuleValue(), a->RuleValue());
        EXPECT_EQ(b->Definition(), a->Definition());
        // Groups are different objects in the two models, so their names are compared; a domain
        // without a group counts as an empty name.
        EXPECT_EQ(b->DomainGroup() ? b->DomainGroup()->Name() : QString(),
                  a->DomainGroup() ? a->DomainGroup()->Name() : QString());
        // The new model has none of the shared definitions the IDs named.
        EXPECT_EQ(b->Default(), nullptr);
        EXPECT_EQ(b->Rule(), nullptr);
        EXPECT_EQ(b->CodeDefine(), nullptr);
    }
    EXPECT_TRUE(other.Modified() || m->Modified());

    // Into the model that wrote it: every name is there, nothing is added.
    const int groups = model->DomainGroups().Count(), domains = model->Domains().Count();
    const TkrDomainImport again = ImportDomainFile(*model, path);
    EXPECT_EQ(again.Groups + again.Domains, 0);
    // Every domain is counted as skipped, so the import reports the taken names and does not fail
    // on them.
    EXPECT_EQ(again.SkippedDomains, domains);
    EXPECT_EQ(model->DomainGroups().Count(), groups);
    EXPECT_EQ(model->Domains().Count(), domains);
    EXPECT_EQ(DomainImportDoneText(),
              u"インポート操作が完了しました。\rただし、同名のドメイングループ、\rドメインは取込まれません。"_s);
}

// Walks one file through every outcome. Group 12 has a taken name, 50 is created, and 51 repeats
// the name of 50. Domain 4 has a new name, but its column name tax clashes with TAX, which domain
// 2 of the same file has just brought in.
TEST_F(DomainEditTest, ImportSkipsTakenNamesAndJoinsOnlyGroupsItCreated)
{
    const QString path = WriteFile(u"d.xml"_s, R"(<?xml version="1.0"?>
<ERD ERD-VERSION="9">
 <GROUP ID="12" NAME="金額" L-NAME="" P-NAME="" DATATYPE="NUMBER" LENGTH="1" SCALE="0" NULL="0" DEFID="0" DEF="" RULEID="0" RULE="" CODEDEFINEID="0" COMMENT=""/>
 <GROUP ID="50" NAME="日付" L-NAME="" P-NAME="" DATATYPE="DATE" LENGTH="0" SCALE="0" NULL="1" DEFID="2" DEF="SYSDATE" RULEID="0" RULE="" CODEDEFINEID="0" COMMENT=""/>
 <GROUP ID="51" NAME="日付" L-NAME="" P-NAME="" DATATYPE="DATE" LENGTH="0" SCALE="0" NULL="1" DEFID="0" DEF="" RULEID="0" RULE="" CODEDEFINEID="0" COMMENT=""/>
 <OTHER/>
 <DOMAIN ID="1" L-NAME="たんか" P-NAME="unit_price" DATATYPE="NUMBER" LENGTH="1" SCALE="0" NULL="0" DEFID="0" DEF="" RULEID="0" CODEDEFINEID="0" RULE="" COMMENT="" GROUP="0"/>
 <DOMAIN ID="2" L-NAME="税額" P-NAME="TAX" DATATYPE="NUMBER" LENGTH="8" SCALE="0" NULL="0" DEFID="3" DEF="999" RULEID="4" CODEDEFINEID="6" RULE="&gt; 0" COMMENT="" GROUP="12"/>
 <DOMAIN ID="3" L-NAME="期日" P-NAME="DUE_ON" DATATYPE="DATE" LENGTH="0" SCALE="0" NULL="1" DEFID="2" DEF="SYSDATE" RULEID="0" CODEDEFINEID="0" RULE="" COMMENT="" GROUP="50"/>
 <DOMAIN ID="4" L-NAME="TAX2" P-NAME="tax" DATATYPE="NUMBER" LENGTH="8" SCALE="0" NULL="0" DEFID="0" DEF="" RULEID="0" CODEDEFINEID="0" RULE="" COMMENT="" GROUP="77"/>
</ERD>)");
    const int domains = model->Domains().Count();
    const TkrDomainImport r = ImportDomainFile(*model, path);
    EXPECT_EQ(r.Groups, 1); // 金額 is taken, the second 日付 too
    EXPECT_EQ(r.SkippedGroups, 2);
    EXPECT_EQ(r.Domains, 2); // unit_price is taken as column name, tax by 税額
    EXPECT_EQ(r.SkippedDomains, 2);
    ASSERT_EQ(model->Domains().Count(), domains + 2);

    TkrDomain *tax = Domain(u"税額"_s);
    ASSERT_TRUE(tax);
    // Its group existed before: no group, though one of that name is there.
    EXPECT_EQ(tax->DomainGroup(), nullptr);
    // ID 3 is a default of this model whose value is not the file's text: not linked.
    EXPECT_EQ(tax->Default(), nullptr);
    EXPECT_EQ(tax->DefaultValue(), u"999"_s);
    // ID 4 is the rule "> 0" here, as in the file: linked.
    EXPECT_EQ(tax->Rule(), Rule(u"正の数"_s));
    // The file gives no text for a code set, so there is nothing to compare with and the ID 6
    // alone makes the link.
    EXPECT_EQ(tax->CodeDefine(), model->CodeDefines().FindName(u"性別"_s));

    TkrDomain *due = Domain(u"期日"_s);
    ASSERT_TRUE(due);
    ASSERT_TRUE(due->DomainGroup());
    EXPECT_EQ(due->DomainGroup()->Name(), u"日付"_s);
    // The group created from the file reports the file's ID, 50, the number by which the domain's
    // GROUP attribute refers to it.
    EXPECT_EQ(due->DomainGroup()->GroupID(), 50);
    // ID 2 is 今日 in this model and its value SYSDATE equals the file's text, so both the domain
    // and its group are linked to it.
    EXPECT_EQ(due->Default(), Default(u"今日"_s));
    EXPECT_EQ(due->DomainGroup()->Default(), Default(u"今日"_s));
}

TEST_F(DomainEditTest, ABadFileIsRefusedWholeAndTheModelStaysAsItWas)
{
    // RULEID is "x" and two other reference IDs are empty on purpose. They are no reason to refuse
    // the file, as the good file at the end of the test shows, so each refusal below comes from
    // the change its case makes.
    const QByteArray group =
        R"(<GROUP ID="60" NAME="新G" L-NAME="" P-NAME="" DATATYPE="" LENGTH="0" SCALE="0" NULL="0" DEFID="" DEF="" RULEID="x" RULE="" CODEDEFINEID="" COMMENT=""/>)";
    const QByteArray domain =
        R"(<DOMAIN L-NAME="新D" P-NAME="NEW_D" DATATYPE="DATE" LENGTH="0" SCALE="0" NULL="0" GROUP="60"/>)";
    // The cases put a valid group, and in one a valid domain, before the error where they can, so
    // an import that created objects while reading would leave them behind. The QByteArray copies
    // are needed because replace changes its object.
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"version above 20", "<ERD ERD-VERSION=\"21\">" + group + "</ERD>",
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"no version", "<ERD>" + group + "</ERD>", u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"another root", "<ZEV ERD-VERSION=\"20\">" + group + "</ZEV>",
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"not well-formed", "<ERD ERD-VERSION=\"20\">" + group + "<DOMAIN", u"指定されたファイルの形式を認識できません。"_s},
        {"broken after the elements", "<ERD ERD-VERSION=\"20\">" + group + domain + "<X></ERD>",
         u"指定されたファイルの形式を認識できません。"_s},
        {"a length that is no number", "<ERD ERD-VERSION=\"20\">" + group + QByteArray(domain).replace("LENGTH=\"0\"", "LENGTH=\"a\"") + "</ERD>",
         u"ファイル内容が正しくありません。\rDOMAIN LENGTH=\"a\""_s},
        {"a group without ID", "<ERD ERD-VERSION=\"20\">" + QByteArray(group).replace("ID=\"60\"", "") + "</ERD>",
         u"ファイル内容が正しくありません。\rGROUP ID=\"\""_s},
    };
    const QString path = dir.filePath(u"bad.xml"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(u"bad.xml"_s, c.bytes);
        // Reset in each pass so that Modified() tells about this import alone.
        model->SetModified(false);
        // A refused import must not use up IDs either, which the object counts would not show.
        const qint64 maxID = model->CurrentMaxID();
        try {
            ImportDomainFile(*model, path);
            ADD_FAILURE() << "accepted";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The fixture's own counts. All cases share one model, so something left behind by one
        // case makes the following ones fail too.
        EXPECT_EQ(model->DomainGroups().Count(), 2);
        EXPECT_EQ(model->Domains().Count(), 4);
        EXPECT_FALSE(model->Modified());
        EXPECT_EQ(model->CurrentMaxID(), maxID);
    }
    // The same group and domain in a good file: reference IDs that cannot be read are none.
    WriteFile(u"bad.xml"_s, "<ERD ERD-VERSION=\"1\">" + group + domain + "</ERD>");
    const TkrDomainImport r = ImportDomainFile(*model, path);
    EXPECT_EQ(r.Groups, 1);
    EXPECT_EQ(r.Domains, 1);
    // GROUP="60" finds the group created from the same file, although its other IDs could not be
    // read.
    EXPECT_EQ(Domain(u"新D"_s)->DomainGroup(), Group(u"新G"_s));
}

TEST_F(DomainEditTest, AModelFileIsReadForItsGroupsAndDomains)
{
    TkrModel other;
    const TkrDomainImport r = ImportDomainFile(*other.Instance(), Fixture());
    EXPECT_EQ(r.Groups, 2);
    EXPECT_EQ(r.Domains, 4);
    // The fixture has entities such as 会員, but the import passes over every element that is
    // neither a group nor a domain.
    EXPECT_EQ(other.Instance()->Entities().Count(), 0);
    // Compares pointers within the new model: the first domain must be linked to the group created
    // there and not merely carry its number.
    EXPECT_EQ(other.Instance()->Domains()[0]->DomainGroup(), other.Instance()->DomainGroups()[0]);
}

} // namespace
