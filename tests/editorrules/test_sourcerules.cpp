// The procedure and function editor's text rules: skeletons, the name and
// schema kept in step inside the CREATE header, change tracking and the
// checks of a register.

#include <gtest/gtest.h>

#include "editorrules/sourcerules.h"
#include "editorrules/storedrules.h"
#include "model/entity.h"
#include "model/trigger.h"
#include "model/modelinstance.h"
#include "model/source.h"

using namespace Qt::StringLiterals;

namespace {

// Checks how the procedure and function editor creates, follows and validates source text, on an
// empty model that SetUp sets to Oracle without quoting. The header tests go through Exit, which
// stands for leaving the name or schema field: a blank text gets a skeleton, other text has its
// CREATE header brought into step, and a header that does not match leaves the text alone and
// raises a flag. The register and rename tests fill the model through Add first, because
// duplicates are judged against the sources it holds. Each test has its own model, so changing
// DBOption in one does not affect the next.
struct SourceRulesTest : ::testing::Test
{
    void SetUp() override
    {
        model.DBOption.DBType = dtOracle;
        model.DBOption.DQuote = false;
    }
    TkrSource *Add(const QString &name, const QString &schema, TkrSourceType kind)
    {
        // Passing the model to the constructor is enough for the duplicate checks to find the
        // source; no further call adds it.
        auto *s = new TkrSource(&model, model.MaxID());
        s->SetName(name);
        s->SetSchema(schema);
        s->SetSType(kind);
        s->SetDDL({u"CREATE X"_s});
        return s;
    }
    // The kind is fixed to stProc, so a skeleton made through here is a procedure's. The name
    // argument is what the name field holds, which for a schema change differs from both the old
    // and the new value. The flag is written on every call that passes a pointer, so a test can
    // preset it to the opposite of what it expects.
    QString Exit(TkrSourceField field, const QString &oldValue, const QString &newValue, const QString &name,
                 const QString &text, bool *unreadable = nullptr)
    {
        const TkrSourceTextResult r =
            SourceTextAfterExit(model, stProc, field, oldValue, newValue, name, text);
        if (unreadable)
            *unreadable = r.Unreadable;
        return r.Text;
    }
    TkrModelInstance model;
};

TEST_F(SourceRulesTest, SixteenSkeletonsByteExact)
{
    struct Case
    {
        TkrDatabaseType type;
        TkrSourceType kind;
        QStringList lines;
    };
    // The two hints differ in the empty parentheses: MySQL, HiRDB and Symfoware take p with " ()",
    // while Oracle, DB2 and the PostgreSQL procedure take a.
    const QString a = u" /* (引数, 引数...) */"_s;
    const QString p = u" () /* (引数, 引数...) */"_s;
    // Blanks count in these lines. The MySQL procedure ends in "END; " and the HiRDB function has
    // "BEGIN ", both with a blank at the end, and the MySQL function indents its SELECT by one
    // blank where the procedure uses two. Trimming or aligning them here makes the comparison
    // fail.
    const QList<Case> cases = {
        {dtOracle, stProc, {u"CREATE PROCEDURE P1"_s + a, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s, u"END P1;"_s}},
        {dtOracle, stFunc,
         {u"CREATE FUNCTION P1"_s + a, u"RETURN -- 戻り値のデータ型"_s, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s,
          u"END P1;"_s}},
        {dtSQLServer, stProc,
         {u"CREATE PROCEDURE P1 /* (@引数, @引数...) */"_s, u"AS"_s, u"BEGIN"_s, u"  NULL;"_s, u"END"_s}},
        {dtSQLServer, stFunc,
         {u"CREATE FUNCTION P1 /* (@引数, @引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s, u"AS"_s, u"BEGIN"_s,
          u"  NULL;"_s, u"END"_s}},
        {dtSQLAzure, stProc,
         {u"CREATE PROCEDURE P1 /* (@引数, @引数...) */"_s, u"AS"_s, u"BEGIN"_s, u"  NULL;"_s, u"END"_s}},
        {dtSQLAzure, stFunc,
         {u"CREATE FUNCTION P1 /* (@引数, @引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s, u"AS"_s, u"BEGIN"_s,
          u"  NULL;"_s, u"END"_s}},
        {dtPostgreSQL, stProc, {u"CREATE PROCEDURE P1"_s + a, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s, u"END P1;"_s}},
        {dtPostgreSQL, stFunc,
         {u"CREATE OR REPLACE FUNCTION P1 () /* (引数, 引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s,
          u"LANGUAGE plpgsql"_s, u"AS $$"_s, u"BEGIN"_s, u"  NULL;"_s, u"END;"_s, u"$$ ;"_s}},
        {dtMySQL, stProc, {u"CREATE PROCEDURE P1"_s + p, u"BEGIN"_s, u"  SELECT CURDATE();"_s, u"END; "_s}},
        {dtMySQL, stFunc,
         {u"CREATE FUNCTION P1"_s + p, u"RETURNS -- 戻り値のデータ型"_s, u"BEGIN"_s, u" SELECT CURDATE();"_s,
          u"END;"_s}},
        {dtDB2, stProc, {u"CREATE PROCEDURE P1"_s + a, u"BEGIN"_s, u"  RETURN;"_s, u"END"_s}},
        {dtDB2, stFunc,
         {u"CREATE FUNCTION P1"_s + a, u"RETURNS -- 戻り値のデータ型"_s, u"BEGIN ATOMIC"_s, u"  RETURN NULL;"_s,
          u"END"_s}},
        {dtHiRDB, stProc, {u"CREATE PROCEDURE P1"_s + p, u"BEGIN"_s, u"   DECLARE i   INTEGER;"_s, u"END"_s}},
        {dtHiRDB, stFunc,
         {u"CREATE FUNCTION P1"_s + p, u"RETURNS INTEGER /* 戻り値のデータ型 */"_s, u"BEGIN "_s, u"  RETURN 1;"_s,
          u"END"_s}},
        {dtSymfoware, stProc,
         {u"CREATE PROCEDURE P1"_s + p, u"COMMENT 'コメント句'"_s, u"BEGIN"_s, u"  NULL;"_s, u"END"_s}},
        {dtSymfoware, stFunc,
         {u"CREATE FUNCTION P1"_s + p, u"RETURNS  戻り値のデータ型"_s, u"COMMENT 'コメント句'"_s,
          u"LANGUAGE 言語名"_s, u"NAME     シンボル名"_s, u"LIBRARY  ライブラリのパス"_s}},
    };
    // Eight database types with two kinds each. A type added to the table needs both its rows and
    // a new total.
    ASSERT_EQ(cases.size(), 16);
    for (const Case &c : cases)
        EXPECT_EQ(SourceSkeleton(c.type, c.kind, u"P1"_s), c.lines) << int(c.type) << " " << int(c.kind);
    // A type value without a skeleton gives an empty list, not the text of some other type.
    EXPECT_TRUE(SourceSkeleton(TkrDatabaseType(9), stProc, u"P1"_s).isEmpty());
}

// The skeleton carries the name only. Leaving the schema field with S still yields "CREATE
// PROCEDURE P1", without "S." in front.
TEST_F(SourceRulesTest, LeavingAFieldWithAnEmptyTextAddsTheSkeletonAfterBlankLines)
{
    EXPECT_EQ(Exit(TkrSourceField::Name, u""_s, u""_s, u""_s, u""_s), u""_s) << "no name, no text: nothing";
    // The lines are joined by single line feeds, with none after the last.
    EXPECT_EQ(Exit(TkrSourceField::Name, u""_s, u"P1"_s, u"P1"_s, u""_s),
              u"CREATE PROCEDURE P1 /* (引数, 引数...) */\nIS\nBEGIN\n  NULL;\nEND P1;"_s);
    // Blank lines stay in front; the schema field adds the same skeleton.
    EXPECT_EQ(Exit(TkrSourceField::Schema, u""_s, u"S"_s, u"P1"_s, u"\n  \n"_s),
              u"\n  \nCREATE PROCEDURE P1 /* (引数, 引数...) */\nIS\nBEGIN\n  NULL;\nEND P1;"_s);
    // The name is quoted as the model quotes.
    model.DBOption.DQuote = true;
    EXPECT_TRUE(Exit(TkrSourceField::Name, u""_s, u"P1"_s, u"P1"_s, u""_s).startsWith(u"CREATE PROCEDURE \"P1\" "_s));
    // Full-width blanks are text here, not an empty text.
    bool unreadable = false;
    // The ideographic space makes the text count as filled, so no skeleton is added; the search
    // for a CREATE header then fails and sets the flag. The register check differs here: it takes
    // a text of such blanks as not entered.
    EXPECT_EQ(Exit(TkrSourceField::Name, u"P0"_s, u"P1"_s, u"P1"_s, u"\u3000"_s, &unreadable), u"\u3000"_s);
    EXPECT_TRUE(unreadable);
}

TEST_F(SourceRulesTest, SchemaAddedChangedAndRemovedGivesTheFirstTextBack)
{
    const QString first = u"CREATE PROCEDURE P1 /* x */\nIS\nBEGIN\n  NULL;\nEND P1;"_s;
    const QString added = Exit(TkrSourceField::Schema, u""_s, u"A"_s, u"P1"_s, first);
    // The schema goes in as " A." behind the blank that is already there, which leaves two blanks
    // after PROCEDURE. Removing the schema later takes one of them away again, and only so does
    // the last step get back exactly the first text.
    EXPECT_EQ(added, u"CREATE PROCEDURE  A.P1 /* x */\nIS\nBEGIN\n  NULL;\nEND P1;"_s);
    const QString changed = Exit(TkrSourceField::Schema, u"A"_s, u"B"_s, u"P1"_s, added);
    // Changing one schema for another swaps the name alone, so the two blanks stay for a later
    // removal.
    EXPECT_EQ(changed, u"CREATE PROCEDURE  B.P1 /* x */\nIS\nBEGIN\n  NULL;\nEND P1;"_s);
    EXPECT_EQ(Exit(TkrSourceField::Schema, u"B"_s, u""_s, u"P1"_s, changed), first);
    // Both empty: nothing to do.
    EXPECT_EQ(Exit(TkrSourceField::Schema, u""_s, u""_s, u"P1"_s, first), first);
}

TEST_F(SourceRulesTest, RenameTouchesTheHeaderTokenAndTheEndLabelOnly)
{
    struct Case
    {
        TkrSourceField field;
        QString oldValue, newValue, text, expected;
    };
    // Exit passes stProc for all of these, yet the CREATE FUNCTION header is rewritten too: the
    // keyword in the text need not agree with the kind.
    const QList<Case> cases = {
        // Schema then name, as typed one after the other.
        {TkrSourceField::Schema, u"A"_s, u"B"_s, u"CREATE PROCEDURE A.P1 /* c */"_s,
         u"CREATE PROCEDURE B.P1 /* c */"_s},
        {TkrSourceField::Name, u"P1"_s, u"P2"_s, u"CREATE PROCEDURE B.P1 /* c */"_s,
         u"CREATE PROCEDURE B.P2 /* c */"_s},
        // A one-letter name never eats into a keyword.
        {TkrSourceField::Name, u"E"_s, u"X"_s, u"CREATE PROCEDURE E IS\nBEGIN NULL;\nEND E;"_s,
         u"CREATE PROCEDURE X IS\nBEGIN NULL;\nEND X;"_s},
        // A parenthesis right after the name still ends it.
        {TkrSourceField::Name, u"P1"_s, u"P2"_s, u"CREATE FUNCTION P1(a INT) RETURN INT"_s,
         u"CREATE FUNCTION P2(a INT) RETURN INT"_s},
        // Letter case of the stored name does not matter; the label follows.
        {TkrSourceField::Name, u"p1"_s, u"P2"_s, u"create or replace procedure P1 is begin null; end p1;"_s,
         u"create or replace procedure P2 is begin null; end P2;"_s},
        // A call of the old name inside the body stays: only the header and label.
        {TkrSourceField::Name, u"P1"_s, u"P2"_s, u"CREATE PROCEDURE P1 IS\nBEGIN\n  P1;\nEND P1;"_s,
         u"CREATE PROCEDURE P2 IS\nBEGIN\n  P1;\nEND P2;"_s},
        // Comments before the header are passed over.
        {TkrSourceField::Name, u"P1"_s, u"P2"_s, u"-- P1 here\n/* P1 */ CREATE PROCEDURE P1 AS"_s,
         u"-- P1 here\n/* P1 */ CREATE PROCEDURE P2 AS"_s},
        // Quoted identifiers.
        {TkrSourceField::Schema, u"A"_s, u""_s, u"CREATE PROCEDURE \"A\".\"P1\" AS"_s,
         u"CREATE PROCEDURE \"P1\" AS"_s},
        // A schema typed in the header with one blank keeps that blank.
        {TkrSourceField::Schema, u"A"_s, u""_s, u"CREATE PROCEDURE A.P1 AS"_s, u"CREATE PROCEDURE P1 AS"_s},
    };
    for (const Case &c : cases) {
        // Starts as true, so the check below passes only if the call itself clears it.
        bool unreadable = true;
        // The name field is given as "P", which is the header name in none of the texts. The
        // schema cases are rewritten all the same, so following a schema compares the old schema
        // with the header and does not require the name to match.
        EXPECT_EQ(Exit(c.field, c.oldValue, c.newValue, u"P"_s, c.text, &unreadable), c.expected)
            << c.text.toStdString();
        EXPECT_FALSE(unreadable) << c.text.toStdString();
    }
}

TEST_F(SourceRulesTest, AHeaderThatCannotBeReadLeavesTheTextAndSaysSo)
{
    const QStringList texts = {
        u"SELECT 1 FROM DUAL"_s,               // no CREATE
        u"CREATE PROCEDURE"_s,                 // no name
        u"CREATE PROCEDURE Q1 AS BEGIN END"_s, // another name
        u"CREATE PROCEDURE \"P1 AS"_s,         // an open quote
    };
    for (const QString &t : texts) {
        bool unreadable = false;
        // The text comes back as it was although the field already holds P2, so the flag is the
        // only sign that name and text now disagree.
        EXPECT_EQ(Exit(TkrSourceField::Name, u"P1"_s, u"P2"_s, u"P2"_s, t, &unreadable), t) << t.toStdString();
        EXPECT_TRUE(unreadable) << t.toStdString();
    }
    // A header with another schema than the old one is not rewritten either.
    bool unreadable = false;
    EXPECT_EQ(Exit(TkrSourceField::Schema, u"A"_s, u"B"_s, u"P1"_s, u"CREATE PROCEDURE C.P1 AS"_s, &unreadable),
              u"CREATE PROCEDURE C.P1 AS"_s);
    EXPECT_TRUE(unreadable);
    EXPECT_FALSE(SourceHeaderUnreadableText().isEmpty());
    // No old name: nothing to follow, nothing to tell.
    unreadable = true;
    // The text is not blank, so no skeleton is added, and with an empty old value Q is not taken
    // for the name to replace.
    EXPECT_EQ(Exit(TkrSourceField::Name, u""_s, u"P2"_s, u"P2"_s, u"CREATE PROCEDURE Q AS"_s, &unreadable),
              u"CREATE PROCEDURE Q AS"_s);
    EXPECT_FALSE(unreadable);
}

TEST_F(SourceRulesTest, BlankOnlyEditsAreNoChange)
{
    const QString base = u"CREATE PROCEDURE P1\nIS"_s;
    // Blanks, tabs and line breaks around the text are left out of the comparison; the ones inside
    // it are not.
    EXPECT_FALSE(SourceTextChanged(base, u"\n\t " + base + u"\n\n  "_s));
    EXPECT_TRUE(SourceTextChanged(base, base + u" X"_s));
    EXPECT_TRUE(SourceTextChanged(base, u"CREATE PROCEDURE P1\n\nIS"_s)) << "inside the text a line counts";
    // Only the empty lines in front are dropped: of four lines, "A" and the empty one after it
    // remain.
    EXPECT_EQ(SourceLinesForEditor({u""_s, u""_s, u"A"_s, u""_s}), (QStringList{u"A"_s, u""_s}));
    EXPECT_TRUE(SourceLinesForEditor({u""_s, u""_s}).isEmpty());
    // The last line break ends line B and does not open an empty third line.
    EXPECT_EQ(MemoLines(u"A\nB\n"_s), (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(SourceRulesTest, RegisterChecksInOrder)
{
    // Kept in a variable because two cases pass it as the object being edited. F1 only has to
    // exist as something to collide with.
    TkrSource *p1 = Add(u"P1"_s, u"S"_s, stProc);
    Add(u"F1"_s, u"S"_s, stFunc);
    struct Case
    {
        TkrDatabaseType type;
        const TkrSource *source;
        TkrSourceType kind;
        QString name, schema, text, message;
        TkrSourceFocus focus;
    };
    const QString ok = u"CREATE ..."_s;
    // A null source stands for a new object, which is compared with every source in the model.
    // Name and schema must both match, letter case included: P1 in schema T and p1 in schema S
    // both pass beside the existing S.P1.
    const QList<Case> cases = {
        {dtOracle, nullptr, stProc, u""_s, u""_s, ok, u"名称が設定されていません。"_s, TkrSourceFocus::Name},
        {dtOracle, nullptr, stProc, u"P9"_s, u""_s, u" \u3000\n\t"_s, u"定義入力欄が未入力です。"_s,
         TkrSourceFocus::DDL},
        // Procedures and functions share one name space per schema.
        {dtOracle, nullptr, stProc, u"F1"_s, u"S"_s, ok, u"名称が重複しています。"_s, TkrSourceFocus::Name},
        {dtOracle, nullptr, stFunc, u"P1"_s, u"S"_s, ok, u"名称が重複しています。"_s, TkrSourceFocus::Name},
        {dtOracle, nullptr, stProc, u"P1"_s, u"T"_s, ok, u""_s, TkrSourceFocus::None},
        {dtOracle, nullptr, stProc, u"p1"_s, u"S"_s, ok, u""_s, TkrSourceFocus::None},
        // PostgreSQL functions overload: no check.
        {dtPostgreSQL, nullptr, stFunc, u"P1"_s, u"S"_s, ok, u""_s, TkrSourceFocus::None},
        {dtPostgreSQL, nullptr, stProc, u"P1"_s, u"S"_s, ok, u"名称が重複しています。"_s, TkrSourceFocus::Name},
        // The object itself, unchanged, is no duplicate.
        {dtOracle, p1, stProc, u"P1"_s, u"S"_s, ok, u""_s, TkrSourceFocus::None},
        {dtOracle, p1, stProc, u"F1"_s, u"S"_s, ok, u"名称が重複しています。"_s, TkrSourceFocus::Name},
    };
    for (const Case &c : cases) {
        // Set for each case because the overload exemption depends on the type: with P1 present,
        // PostgreSQL accepts a function P1 but refuses a procedure P1.
        model.DBOption.DBType = c.type;
        // Passing p1 leaves that object out of the comparison, so registering it under its own
        // name works, while taking F1 still meets the other source.
        const TkrSourceCheck r = CheckSourceInput(model, c.source, c.kind, c.name, c.schema, c.text);
        EXPECT_EQ(r.Message, c.message) << c.name.toStdString();
        EXPECT_EQ(r.Focus, c.focus) << c.name.toStdString();
    }
}

TEST_F(SourceRulesTest, StoredListRenameRules)
{
    TkrSource *p1 = Add(u"P1"_s, u"S"_s, stProc);
    TkrSource *f1 = Add(u"F1"_s, u"S"_s, stFunc);
    Add(u"F2"_s, u"S"_s, stFunc);
    Add(u"P9"_s, u"T"_s, stProc);
    auto *orders = new TkrEntityInstance(&model, model.MaxID());
    // The second trigger sits on a different entity, so the refusal of TR2 for t1 shows that
    // trigger names are compared across the whole model and not per table.
    auto *item = new TkrEntityInstance(&model, model.MaxID());
    auto *t1 = new TkrTrigger(orders, model.MaxID());
    t1->SetName(u"TR1"_s);
    auto *t2 = new TkrTrigger(item, model.MaxID());
    t2->SetName(u"TR2"_s);
    // Each case sets either source or trigger and leaves the other null; that choice decides which
    // rules and which wording apply. An empty refusal means the name may be used.
    struct Case
    {
        TkrSource *source;
        TkrTrigger *trigger;
        QString text, refusal;
    };
    // These rules are looser than the register check, which on Oracle refuses a function whose
    // name is taken. Here F1 may become F2 although F2 exists, while the procedure P1 may not
    // become F1.
    const QList<Case> cases = {
        {p1, nullptr, u""_s, u"プロシージャ名を入力して下さい。"_s},
        {f1, nullptr, u""_s, u"ファンクション名を入力して下さい。"_s},
        {nullptr, t1, u""_s, u"トリガー名を入力して下さい。"_s},
        // A procedure against every source of its schema, functions too.
        {p1, nullptr, u"F1"_s, u"同じプロシージャ名が既に存在しています。"_s},
        {p1, nullptr, u"P9"_s, u""_s},  // another schema
        {p1, nullptr, u"p1"_s, u""_s},  // its own name in another case
        {p1, nullptr, u"f1"_s, u""_s},  // letter case counts
        {f1, nullptr, u"F2"_s, u""_s},  // functions are not checked
        {nullptr, t1, u"TR2"_s, u"同じトリガー名が既に存在しています。"_s},
        {nullptr, t1, u"TR3"_s, u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoredRenameRefusal(model, c.source, c.trigger, c.text), c.refusal) << c.text.toStdString();
    // Taken before the rename, so the comparison further down can show that only the name has
    // changed.
    const QStringList ddl = p1->DDL();
    // The returned notice asks the user to look through the source text, because the CREATE header
    // is not rewritten here as it is on leaving the editor's name field.
    EXPECT_EQ(RenameStoredObject(p1, nullptr, u"P2"_s),
              u"名称が変更されています。\r\nプロシージャソース内の記述をご確認ください。"_s);
    EXPECT_EQ(p1->Name(), u"P2"_s);
    EXPECT_EQ(p1->DDL(), ddl) << "the text keeps the old name";
    EXPECT_EQ(RenameStoredObject(nullptr, t2, u"TR9"_s),
              u"名称が変更されています。\r\nトリガーソース内の記述をご確認ください。"_s);
    EXPECT_EQ(t2->Name(), u"TR9"_s);
}

} // namespace
