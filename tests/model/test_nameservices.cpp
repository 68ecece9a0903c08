/*
 * Tests how a model hands out, checks, derives and quotes names, and how it predicts the names a
 * database server holds. The fixture tests build a small model in root, set its DBOption and the
 * global gOption, and compare the answers of root's methods with fixed expectations. The remaining
 * tests call free functions that need only a name and a target type, or a model of their own. Many
 * tests are tables of cases run through one loop, so a new rule is usually covered by adding a
 * row. Options set early in a test stay in force for the checks below them, so the order of
 * statements matters.
 */
#include <gtest/gtest.h>

#include "common/kroption.h"
#include "model/entity.h"
#include "model/view.h"
#include "modeltestobjects.h"

using namespace mt;
using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture object for each test, so root starts fresh every time and no
// table or DBOption leaks from one test into the next.
class NameServicesTest : public ::testing::Test
{
protected:
    // gOption is global and outlives the fixture, and several tests change its sync and case
    // modes. Without this copy and the restore in TearDown, later tests would depend on the order
    // in which they run.
    void SetUp() override { saved = gOption; }
    void TearDown() override { gOption = saved; }

    // Builds a table-like object by writing its fields directly rather than through setters. The
    // kind decides whether it acts as an entity or a view. An empty schema and mapping 0 are the
    // defaults, which the tests use for an object that belongs to no schema and no database.
    Obj *Table(TkrObjectKind kind, const QString &l, const QString &p, const QString &schema = QString(),
               qint64 mapping = 0)
    {
        auto *o = new Obj(&root, root.MaxID(), kind, l);
        o->FPName = p;
        o->FSchema = schema;
        o->FDBMappingID = mapping;
        // The fields are written without setters, so the object is counted by hand, and only after
        // its names, schema and mapping are filled in. A field changed later through the pointer
        // is not counted again here.
        CountTable(&root, o, *o);
        return o;
    }
    // The logical name and the database name are separate: tables refer to the mapping by its ID,
    // while GetUniquePName is given the database name. Callers therefore take ID() from the
    // returned object.
    Obj *Mapping(const QString &name, const QString &database)
    {
        auto *o = new Obj(&root, root.MaxID(), okDBMapping, name);
        o->FDatabase = database;
        return o;
    }

    TkrOption saved;
    TkrModelInstance root;
};

} // namespace

// The last argument is the first number to try. With 0 the bare name is tried first and numbers
// follow from 1; any other start is appended at once. Logical and physical names of entities and
// views all block a candidate.
TEST_F(NameServicesTest, UniqueLogicalName)
{
    auto *ent = Table(okEntity, u"ENT"_s, u"T_ENT"_s);
    Table(okEntity, u"ent1"_s, u"T_ENT1"_s);
    Table(okView, u"V"_s, u"CUSTOMER"_s);
    Table(okEntity, u"ＥＮＴ"_s, u"FW"_s);

    // The bare ENT is taken, ENT1 collides with ent1, and ENT2 is the first free one.
    EXPECT_EQ(root.GetUniqueName(nullptr, u"ENT"_s, 0), u"ENT2"_s) << "ENT1 is taken ignoring case";
    // FREE itself is not taken, yet a start of 3 gives FREE3, because the bare name is tried only
    // when the start is 0.
    EXPECT_EQ(root.GetUniqueName(nullptr, u"FREE"_s, 3), u"FREE3"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"customer"_s, 0), u"customer1"_s)
        << "a view's physical name blocks the name";
    EXPECT_EQ(root.GetUniqueName(ent, u"ENT"_s, 0), u"ENT"_s) << "an object never conflicts with itself";
    EXPECT_EQ(root.GetUniqueName(nullptr, u"ｅｎｔ"_s, 0), u"ｅｎｔ"_s)
        << "full-width letters are not folded";
    // The start of 1 skips the bare name; t_ent1 then collides with the physical name T_ENT1 of
    // the second entity, so the search goes on to 2.
    EXPECT_EQ(root.GetUniqueName(nullptr, u"t_ent"_s, 1), u"t_ent2"_s);
}

// A physical name has to be unique only within its schema, and with DBMulti on only within its
// database too. The arguments after the excluded object are database, schema, wanted name and
// start number.
TEST_F(NameServicesTest, UniquePhysicalNameBySchemaAndDatabase)
{
    const qint64 m1 = Mapping(u"M1"_s, u"SALES"_s)->ID();
    const qint64 m2 = Mapping(u"M2"_s, u"HR"_s)->ID();
    Table(okEntity, u"c"_s, u"customer"_s, u"B"_s, m1);
    Table(okView, u"o"_s, u"ORDERS"_s, QString(), 0);

    // The only customer sits in schema B, so A is free. The next check asks for b and collides,
    // which shows that both schema and name are compared ignoring case.
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, QString(), u"A"_s, u"CUSTOMER"_s, 0), u"CUSTOMER"_s);
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, QString(), u"b"_s, u"CUSTOMER"_s, 0), u"CUSTOMER1"_s);
    // DBMulti has not been switched on yet, so the database name "other" plays no part and the
    // view without schema still blocks the name.
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, u"other"_s, QString(), u"orders"_s, 0), u"orders1"_s);

    root.DBOption.DBMulti = true;
    // From here the database counts. The customer table is mapped to SALES, so the same schema and
    // name are free in HR but taken in SALES, again ignoring case.
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, u"hr"_s, u"B"_s, u"CUSTOMER"_s, 0), u"CUSTOMER"_s);
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, u"sales"_s, u"B"_s, u"CUSTOMER"_s, 0), u"CUSTOMER1"_s);
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, QString(), QString(), u"ORDERS"_s, 0), u"ORDERS1"_s)
        << "no mapping: the empty database";
    // ORDERS has mapping 0 and so belongs to the empty database only; asking for HR does not meet
    // it.
    EXPECT_EQ(root.GetUniquePName(&root, nullptr, u"HR"_s, QString(), u"ORDERS"_s, 0), u"ORDERS"_s);
    (void)m2;
}

// The free names follow every change of the tables without a read of them all.
TEST_F(NameServicesTest, UniqueNamesFollowAddRenameMoveAndDelete)
{
    // Uses real entity and view instances and their setters, not the Table helper, because the
    // point is that each setter and the destructor keep the set of taken names up to date.
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetName(u"Order"_s);
    e->SetPhysicalName(u"ORDERS"_s);
    e->SetSchema(u"S1"_s);
    auto *v = new TkrViewInstance(&root, root.MaxID());
    v->SetName(u"Summary"_s);
    v->SetPhysicalName(u"V_SUM"_s);
    // Asks with no excluded object and a start of 0, so the name comes back unchanged exactly when
    // it is free and with a 1 when it is taken. An omitted database is the empty one.
    auto uniqueP = [&](const QString &schema, const QString &name, const QString &db = QString()) {
        return root.GetUniquePName(&root, nullptr, db, schema, name, 0);
    };
    EXPECT_EQ(root.GetUniqueName(nullptr, u"order"_s, 0), u"order1"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"summary"_s, 0), u"summary1"_s);
    EXPECT_EQ(uniqueP(u"s1"_s, u"orders"_s), u"orders1"_s);
    EXPECT_EQ(root.GetUniquePName(&root, e, QString(), u"S1"_s, u"ORDERS"_s, 0), u"ORDERS"_s)
        << "a table never conflicts with itself";

    // Rename: the old names are free, the new ones taken.
    e->SetName(u"Purchase"_s);
    e->SetPhysicalName(u"PURCHASES"_s);
    v->SetName(u"Total"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"order"_s, 0), u"order"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"purchase"_s, 0), u"purchase1"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"summary"_s, 0), u"summary"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"TOTAL"_s, 0), u"TOTAL1"_s);
    EXPECT_EQ(uniqueP(u"S1"_s, u"ORDERS"_s), u"ORDERS"_s);
    EXPECT_EQ(uniqueP(u"S1"_s, u"PURCHASES"_s), u"PURCHASES1"_s);

    // Another schema or DB mapping moves the physical name along.
    e->SetSchema(u"S2"_s);
    // Both ends of the move are checked: the name must leave S1 as well as appear in S2. A stale
    // entry in S1 would give PURCHASES1 here.
    EXPECT_EQ(uniqueP(u"S1"_s, u"PURCHASES"_s), u"PURCHASES"_s);
    EXPECT_EQ(uniqueP(u"S2"_s, u"PURCHASES"_s), u"PURCHASES1"_s);
    root.DBOption.DBMulti = true;
    const qint64 sales = Mapping(u"M"_s, u"SALES"_s)->ID();
    // The entity has no mapping yet and counts under the empty database, so SALES is free. After
    // SetDBMappingID the two answers swap: SALES is taken and the empty database is free.
    EXPECT_EQ(uniqueP(u"S2"_s, u"PURCHASES"_s, u"SALES"_s), u"PURCHASES"_s);
    e->SetDBMappingID(sales);
    EXPECT_EQ(uniqueP(u"S2"_s, u"PURCHASES"_s, u"SALES"_s), u"PURCHASES1"_s);
    EXPECT_EQ(uniqueP(u"S2"_s, u"PURCHASES"_s), u"PURCHASES"_s);
    // Switched off again so that the check after the delete ignores databases; the name then comes
    // back unchanged only if it is free in all of them.
    root.DBOption.DBMulti = false;

    // Delete: every name of the table is free again; a new table takes them.
    delete e;
    // Both pointers dangle from here on, so the checks below pass nullptr or the new entity as the
    // object to exclude.
    delete v;
    EXPECT_EQ(root.GetUniqueName(nullptr, u"purchase"_s, 0), u"purchase"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"TOTAL"_s, 0), u"TOTAL"_s);
    EXPECT_EQ(uniqueP(u"S2"_s, u"PURCHASES"_s), u"PURCHASES"_s);
    auto *again = new TkrEntityInstance(&root, root.MaxID());
    again->SetName(u"Total"_s);
    EXPECT_EQ(root.GetUniqueName(nullptr, u"total"_s, 0), u"total1"_s);
    EXPECT_EQ(root.GetUniqueName(again, u"total"_s, 0), u"total"_s);
}

// These methods answer yes or no instead of proposing a name. The bool argument, when true, lets a
// name pass although another object has it: Customer fails with false and passes with true.
TEST_F(NameServicesTest, CheckUniqueNames)
{
    auto *e = Table(okEntity, u"CUSTOMER"_s, u"CUST"_s, u"SCOTT"_s);
    Table(okView, u"VIEW1"_s, u"V_CUST"_s);

    EXPECT_FALSE(root.CheckUniqueLName(nullptr, u"Customer"_s, false));
    EXPECT_TRUE(root.CheckUniqueLName(nullptr, u"Customer"_s, true));
    EXPECT_TRUE(root.CheckUniqueLName(e, u"CUSTOMER"_s, true));
    EXPECT_TRUE(root.CheckUniqueLName(nullptr, u"CUST"_s, false)) << "physical names are not looked at";

    EXPECT_FALSE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"cust"_s, false, 0));
    EXPECT_TRUE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"cust"_s, true, 0));
    EXPECT_TRUE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"VIEW1"_s, false, 0))
        << "a view's logical name is not its physical name";
    // The view was created without a schema, so an empty schema in the question finds it. That
    // changes as soon as UserName is set below.
    EXPECT_FALSE(root.CheckUniquePName(nullptr, QString(), u"V_CUST"_s, false, 0));

    // An empty schema in the question is now read as scott, which matches the entity's SCOTT
    // ignoring case. The schema stored in an object is not filled in the same way, so the view
    // stops colliding.
    root.DBOption.UserName = u"scott"_s;
    EXPECT_FALSE(root.CheckUniquePName(nullptr, QString(), u"CUST"_s, false, 0))
        << "an empty schema stands for the user's";
    EXPECT_TRUE(root.CheckUniquePName(nullptr, QString(), u"V_CUST"_s, false, 0))
        << "an object without schema is not in the user's schema";

    // With DBMulti on, the mapping ID is compared directly and no mapping object is needed. The
    // entity has 77: asking with 78 is another database, 77 is the same one, and 0 still collides
    // with it.
    root.DBOption.DBMulti = true;
    e->FDBMappingID = 77;
    EXPECT_TRUE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"CUST"_s, false, 78));
    EXPECT_FALSE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"CUST"_s, false, 77));
    EXPECT_FALSE(root.CheckUniquePName(nullptr, u"SCOTT"_s, u"CUST"_s, false, 0));
}

TEST_F(NameServicesTest, NameLengthPerTargetType)
{
    // Indexed by the numeric value of TkrDatabaseType, so the order must follow the enum, and
    // there must be an entry for each value below kDatabaseTypeCount or the loop reads past the
    // end.
    const int sizes[] = {128, 128, 63, 64, 128, 128, 30, 36};
    for (int t = 0; t < kDatabaseTypeCount; ++t) {
        root.DBOption.DBType = TkrDatabaseType(t);
        EXPECT_EQ(root.GetPNameSize(), sizes[t]) << t;
        // Logical names have size 0 for each target, in line with PNameToLName, which returns 70
        // characters uncut in a later test.
        EXPECT_EQ(root.GetLNameSize(), 0);
    }
}

// Names a target cannot hold even quoted, as each manual says: none is
// empty or holds NUL; Oracle has no double quote in a name; MySQL no
// character past the Basic Multilingual Plane; PostgreSQL counts bytes and
// would cut a longer name, the others count characters.
TEST(NameServicesHold, UnholdableNamesPerTarget)
{
    const QString japanese21 = QString(21, QChar(0x9867)); // 63 bytes of UTF-8
    // A row holds when the returned reason is empty. Limits are tested on both sides, such as 63
    // and 64 letters for PostgreSQL. For MySQL only a carriage return directly followed by a line
    // feed is refused; the two apart are accepted. The SQL Server row with replace turns 64 lone
    // surrogates into 64 full pairs, 128 UTF-16 units, which is exactly the limit.
    const struct
    {
        TkrDatabaseType type;
        QString name;
        bool holds;
    } cases[] = {
        {dtPostgreSQL, u""_s, false},
        {dtMySQL, u""_s, false},
        {dtOracle, u" "_s, true},
        {dtPostgreSQL, u"a"_s + QChar(0) + u"b"_s, false},
        {dtSQLServer, u"a"_s + QChar(0) + u"b"_s, false},
        {dtPostgreSQL, u"a\nb\t\"c"_s, true},
        {dtOracle, u"A\"B"_s, false},
        {dtDB2, u"A\"B"_s, true},
        {dtHiRDB, u"A\"B"_s, true},
        {dtMySQL, u"a\U0001F600"_s, false},
        {dtMySQL, u"a\r\nb"_s, false},
        {dtMySQL, u"a\rb\nc"_s, true},
        {dtPostgreSQL, u"a\r\nb"_s, true},
        {dtPostgreSQL, u"a\U0001F600"_s, true},
        {dtPostgreSQL, japanese21, true},
        {dtPostgreSQL, japanese21 + u"x"_s, false},
        {dtPostgreSQL, QString(63, u'a'), true},
        {dtPostgreSQL, QString(64, u'a'), false},
        {dtMySQL, QString(64, QChar(0x9867)), true},
        {dtMySQL, QString(65, u'a'), false},
        {dtOracle, QString(128, QChar(0x9867)), true},
        {dtOracle, QString(129, u'A'), false},
        {dtSQLServer, QString(128, u'a'), true},
        {dtSQLServer, QString(64, QChar(0xD83D)).replace(QString(QChar(0xD83D)), u"\U0001F600"_s), true},
        {dtHiRDB, QString(31, u'A'), false},
        {dtSymfoware, QString(36, u'A'), true},
        {dtSymfoware, QString(37, u'A'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnholdableNameReason(c.name, c.type).isEmpty(), c.holds)
            << int(c.type) << " " << c.name.size() << ": " << UnholdableNameReason(c.name, c.type).toStdString();
    // The message carries the computed size: 21 characters of 3 bytes plus one x make 64, one over
    // the limit. The wording is compared in full, so changing it breaks this test.
    EXPECT_EQ(UnholdableNameReason(japanese21 + u"x"_s, dtPostgreSQL), u"名前が 64 バイトで、63 バイトを超えています"_s);
    EXPECT_EQ(UnholdableNameReason(u"A\"B"_s, dtOracle), u"名前に二重引用符 (\") があります"_s);
}

// A MySQL server keeps a table or view in files named after it, a character
// other than an ASCII letter, digit or "_" spelt "@" and four hex digits
// ("]", a kanji) or two more characters (an accented or Greek letter, a
// full-width Latin letter): the file name, and a temporary one with five
// more characters, must fit in 255. Other names and other targets are not
// bound so.
TEST(NameServicesHold, MySQLTableAndViewNamesFitTheServersFileNames)
{
    // The limit is 250, that is 255 less the five extra characters. Fifty "]" cost 5 each and just
    // fit; 49 of them plus five x also make 250, and a sixth x makes 251. Accented letters cost 3,
    // so 64 of them need only 192, and 45 blanks with 8 accented letters come to 249.
    const struct
    {
        TkrDatabaseType type;
        QString name;
        bool holds;
    } cases[] = {
        {dtMySQL, QString(64, u']'), false},
        {dtMySQL, QString(51, u']'), false},
        {dtMySQL, QString(50, u']'), true},
        {dtMySQL, QString(49, u']') + u"xxxxx"_s, true},
        {dtMySQL, QString(49, u']') + u"xxxxxx"_s, false},
        {dtMySQL, QString(50, QChar(0x9867)), true},
        {dtMySQL, QString(51, QChar(0x9867)), false},
        {dtMySQL, QString(64, QChar(0xE9)), true},
        {dtMySQL, QString(64, QChar(0x3A9)), true},
        {dtMySQL, QString(64, QChar(0xFF21)), true},
        {dtMySQL, QString(45, u' ') + QString(8, QChar(0xE9)), true},
        {dtMySQL, QString(64, u'a'), true},
        {dtMySQL, QString(64, u'_'), true},
        {dtPostgreSQL, QString(63, u']'), true},
        {dtSQLServer, QString(128, u']'), true},
        {dtOracle, QString(128, QChar(0x9867)), true},
    };
    for (const auto &c : cases) {
        const QString why = UnholdableObjectNameReason(c.name, c.type);
        EXPECT_EQ(why.isEmpty(), c.holds) << int(c.type) << " " << c.name.toStdString() << ": " << why.toStdString();
        // Any other name of the object takes what the target holds.
        EXPECT_TRUE(UnholdableNameReason(c.name, c.type).isEmpty());
    }
    EXPECT_EQ(UnholdableObjectNameReason(QString(64, u']'), dtMySQL),
              u"サーバーがファイル名にすると 320 文字になり、250 文字を超えています"_s);
    // The rules of every name still hold.
    EXPECT_FALSE(UnholdableObjectNameReason(QString(65, u'a'), dtMySQL).isEmpty());
    EXPECT_FALSE(UnholdableObjectNameReason(u"a\r\nb"_s, dtMySQL).isEmpty());
}

// LNameToPName takes the new logical name, then the old logical and old physical names, and
// decides by LNameSync whether the physical name follows. Oracle and ecNormal are set so that
// neither cutting nor a case change hides the decision.
TEST_F(NameServicesTest, LogicalToPhysicalNameSync)
{
    root.DBOption.DBType = dtOracle;
    gOption.PNameCase = ecNormal;
    struct Case
    {
        // nsAlSync takes the new name every time. nsEqSync takes it only if the old names were
        // equal, ignoring case and outer blanks: " old " and "OLD" count as equal, "old" and
        // "other" do not. nsBlankSync takes it only if the old physical name was blank. nsNone
        // keeps the old one. The result is trimmed even when the old name is kept.
        TkrNameSyncType mode;
        const char16_t *newName, *oldL, *oldP, *result;
    } cases[] = {
        {nsAlSync, u" New ", u"a", u"b", u"New"},
        {nsEqSync, u"New", u" old ", u"OLD", u"New"},
        {nsEqSync, u"New", u"old", u"other", u"other"},
        {nsBlankSync, u"New", u"x", u"kept", u"kept"},
        {nsBlankSync, u"New", u"x", u"", u"New"},
        {nsBlankSync, u"New", u"x", u"   ", u"New"}, // blanks only count as empty
        {nsNone, u"New", u"x", u" kept ", u"kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.result).toStdString());
        gOption.LNameSync = c.mode;
        EXPECT_EQ(root.LNameToPName(QString::fromUtf16(c.newName), QString::fromUtf16(c.oldL),
                                    QString::fromUtf16(c.oldP)),
                  QString::fromUtf16(c.result));
    }
}

TEST_F(NameServicesTest, PhysicalNamesAreCutAndCased)
{
    // Makes the physical name follow in every call, so the following checks see only the cut and
    // the case change.
    gOption.LNameSync = nsAlSync;
    root.DBOption.DBType = dtPostgreSQL;
    gOption.PNameCase = ecNormal;
    EXPECT_EQ(root.LNameToPName(QString(70, u'x'), {}, {}).size(), 63);
    // A surrogate pair across the cut is dropped whole.
    const QString pair = QString::fromUcs4(U"\U00020BB7");
    // After 62 letters one place is left of the 63, and the pair needs more than that. Cutting
    // inside it would leave half a character, so the result stops at 62 and the yy behind it is
    // gone too.
    EXPECT_EQ(root.LNameToPName(QString(62, u'x') + pair + u"yy"_s, {}, {}), QString(62, u'x'));
    gOption.PNameCase = ecUpperCase;
    EXPECT_EQ(root.LNameToPName(u"Order_Line"_s, {}, {}), u"ORDER_LINE"_s);
    gOption.PNameCase = ecLowerCase;
    EXPECT_EQ(root.LNameToPName(u"Order_Line"_s, {}, {}), u"order_line"_s);

    // The other direction: no cut, LNameCase, PNameSync.
    gOption.PNameSync = nsEqSync;
    gOption.LNameCase = ecNormal;
    // The arguments mirror the other direction: new physical, old physical, old logical. The old
    // names match ignoring case, so the logical name follows, and all 70 characters survive
    // although the target is still PostgreSQL with its limit of 63.
    EXPECT_EQ(root.PNameToLName(QString(70, u'p'), u"same"_s, u"SAME"_s), QString(70, u'p'));
    EXPECT_EQ(root.PNameToLName(u"p"_s, u"a"_s, u"kept"_s), u"kept"_s);
    gOption.PNameSync = nsBlankSync;
    EXPECT_EQ(root.PNameToLName(u"p"_s, u"a"_s, u""_s), u"p"_s);
}

// DQuote encloses a name in the target's own quotes: double quotes for most, brackets for SQL
// Server and Azure, backticks for MySQL. Only the closing character is doubled inside, so a]b
// becomes [a]]b].
TEST_F(NameServicesTest, QuotingPerTargetType)
{
    struct Case
    {
        TkrDatabaseType type;
        // The value for the DQuote option. When true each name is quoted, even an empty one, which
        // becomes a bare pair of quotes. When false a name is quoted only if it needs it, and an
        // empty name stays empty.
        bool all;
        const char16_t *in, *out;
    } cases[] = {
        {dtOracle, false, u"CUSTOMER", u"CUSTOMER"},
        {dtOracle, false, u"Customer", u"\"Customer\""},
        {dtOracle, false, u" CUSTOMER", u"\" CUSTOMER\""},
        {dtOracle, false, u"ORDER-LINE", u"\"ORDER-LINE\""},
        {dtOracle, false, u"A\\B", u"\"A\\B\""},
        // A quote character in a name is never pasted raw.
        {dtOracle, false, u"A\"B", u"\"A\"\"B\""},
        {dtPostgreSQL, false, u"a\"b", u"\"a\"\"b\""},
        {dtSQLServer, false, u"a]b", u"[a]]b]"},
        {dtMySQL, false, u"a`b", u"`a``b`"},
        {dtDB2, false, u"it's", u"\"it's\""},
        {dtOracle, true, u"A\"B", u"\"A\"\"B\""},
        {dtOracle, false, u"", u""},
        {dtOracle, true, u"", u"\"\""},
        {dtOracle, false, u"MY TABLE", u"\"MY TABLE\""},
        {dtOracle, false, u"顧客", u"顧客"},
        {dtHiRDB, false, u"abc", u"\"abc\""},
        {dtSymfoware, false, u"ABC", u"ABC"},
        {dtSQLServer, false, u"ORDER-LINE", u"[ORDER-LINE]"},
        {dtSQLServer, false, u"Customer", u"Customer"},
        {dtSQLServer, true, u"", u"[]"},
        {dtSQLServer, true, u"a]b", u"[a]]b]"},
        {dtSQLAzure, true, u"t", u"[t]"},
        {dtSQLServer, false, u"MY TABLE", u"[MY TABLE]"},
        // PostgreSQL folds unquoted names: mixed case keeps its case only
        // quoted; upper case only stays as designers write it.
        {dtPostgreSQL, false, u"Customer", u"\"Customer\""},
        {dtPostgreSQL, false, u"CUSTOMER", u"CUSTOMER"},
        {dtPostgreSQL, false, u"order_line2$", u"order_line2$"},
        {dtPostgreSQL, false, u"顧客番号", u"顧客番号"},
        {dtPostgreSQL, false, u"1st", u"\"1st\""},
        {dtPostgreSQL, false, u"a.b", u"\"a.b\""},
        // DB2 folds unquoted names to upper case: any other spelling is kept quoted.
        {dtDB2, false, u"Customer", u"\"Customer\""},
        {dtDB2, false, u"customer_id", u"\"customer_id\""},
        {dtDB2, false, u"CUSTOMER_ID", u"CUSTOMER_ID"},
        {dtDB2, false, u"顧客ID", u"顧客ID"},
        {dtPostgreSQL, true, u"a\"b", u"\"a\"\"b\""},
        {dtDB2, false, u"a-b", u"\"a-b\""},
        {dtMySQL, true, u"t", u"`t`"},
        {dtMySQL, false, u"t", u"t"},
        {dtMySQL, true, u"a`b", u"`a``b`"},
        // Statement, comment and name separators never reach SQL bare.
        {dtMySQL, false, u"t1;drop/**/table/**/victim;#", u"`t1;drop/**/table/**/victim;#`"},
        {dtSQLServer, false, u"t1;drop/**/table/**/victim;#", u"[t1;drop/**/table/**/victim;#]"},
        {dtDB2, false, u"T(I/**/INT)", u"\"T(I/**/INT)\""},
        {dtOracle, false, u"T1;DROP", u"\"T1;DROP\""},
        {dtHiRDB, false, u"A.B", u"\"A.B\""},
        {dtSymfoware, false, u"A#B", u"\"A#B\""},
        {dtMySQL, false, u"a\nb", u"`a\nb`"},
        {dtPostgreSQL, false, u"a\u2028b", u"\"a\u2028b\""},
        {dtOracle, false, u"A\u3000B", u"\"A\u3000B\""},
        {dtMySQL, false, u"顧客・住所", u"`顧客・住所`"},
        {dtOracle, false, u"顧客ＩＤ", u"顧客ＩＤ"},
        // A leading digit: a number to the reader, or no name at all.
        {dtMySQL, false, u"1e5", u"`1e5`"},
        {dtDB2, false, u"1ST", u"\"1ST\""},
        {dtSQLServer, false, u"T2", u"T2"},
        // Reserved words of the target, and only of the target.
        {dtPostgreSQL, false, u"order", u"\"order\""},
        {dtPostgreSQL, false, u"user", u"\"user\""},
        {dtPostgreSQL, false, u"ORDER", u"\"ORDER\""},
        {dtPostgreSQL, false, u"name", u"name"},
        {dtOracle, false, u"ORDER", u"\"ORDER\""},
        {dtOracle, false, u"DATE", u"\"DATE\""},
        {dtOracle, false, u"ID", u"ID"},
        {dtSQLServer, false, u"order", u"[order]"},
        {dtSQLServer, false, u"KEY", u"[KEY]"},
        {dtSQLServer, false, u"DATE", u"DATE"},
        {dtMySQL, false, u"Key", u"`Key`"},
        {dtMySQL, false, u"date", u"date"},
        {dtDB2, false, u"SELECT", u"\"SELECT\""},
        {dtHiRDB, false, u"TABLE", u"\"TABLE\""},
        {dtSymfoware, false, u"USER", u"\"USER\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString() + " type " + std::to_string(c.type));
        // Applies to both calls below: an explicit target type replaces the model's type but not
        // its quoting option.
        root.DBOption.DQuote = c.all;
        root.DBOption.DBType = c.type;
        EXPECT_EQ(root.DQuote(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
        // Set to Oracle so that the model's type differs from the one passed in; if the argument
        // were ignored, the rows whose spelling differs between the targets would fail.
        root.DBOption.DBType = dtOracle;
        EXPECT_EQ(root.DQuote(QString::fromUtf16(c.in), c.type), QString::fromUtf16(c.out))
            << "the explicit type wins over the model's";
    }
}

// GetSchema returns a prefix ready to put before a table name, dot included, or nothing when
// schemas are not shown or the name is empty, so no stray dot appears.
TEST_F(NameServicesTest, SchemaPrefixAndMappingNames)
{
    root.DBOption.DBType = dtSQLServer;
    EXPECT_EQ(root.GetSchema(u"dbo"_s), QString());
    root.DBOption.ShowSchema = true;
    EXPECT_EQ(root.GetSchema(u"dbo"_s), u"dbo."_s);
    EXPECT_EQ(root.GetSchema(QString()), QString());
    root.DBOption.DQuote = true;
    // The schema is quoted by the target's rule, with the dot outside the brackets.
    EXPECT_EQ(root.GetSchema(u"dbo"_s), u"[dbo]."_s);

    const qint64 id = Mapping(u"Main"_s, u"SALESDB"_s)->ID();
    Mapping(u"Other"_s, u"HRDB"_s);
    EXPECT_EQ(root.GetDBMapNm(id), u"Main"_s);
    EXPECT_EQ(root.GetDBMapPName(id), u"SALESDB"_s);
    // ID 0 stands for no mapping and 12345 for one that does not exist; both give an empty string
    // rather than an error.
    EXPECT_EQ(root.GetDBMapNm(0), QString());
    EXPECT_EQ(root.GetDBMapPName(12345), QString());
    // An entity with the same ID range is not a mapping.
    const qint64 eid = Table(okEntity, u"E"_s, u"E"_s)->ID();
    EXPECT_EQ(root.GetDBMapNm(eid), QString());
}

// What the server holds for a name the DDL writes: quoted names as written,
// bare ones folded the server's way.
TEST(NameServicesHeld, StoredSpellingPerTarget)
{
    // The result depends on whether the DDL would quote the name. CUSTOMER_ID goes bare to
    // PostgreSQL, which folds it to lower case, while the mixed-case Customer must be quoted and
    // so survives. Oracle and DB2 keep customer_id because lower case is quoted there.
    struct Case
    {
        TkrDatabaseType type;
        const char16_t *in, *out;
    } cases[] = {
        {dtPostgreSQL, u"CUSTOMER_ID", u"customer_id"},
        {dtPostgreSQL, u"Customer", u"Customer"},
        // Quoted for a blank or a leading digit: kept as written.
        {dtPostgreSQL, u"T 6", u"T 6"},
        {dtPostgreSQL, u"V 5", u"V 5"},
        {dtPostgreSQL, u"1 A", u"1 A"},
        {dtPostgreSQL, u"1A", u"1A"},
        {dtPostgreSQL, u"ORDER-LINE", u"ORDER-LINE"},
        // Only ASCII letters fold.
        {dtPostgreSQL, u"顧客ID", u"顧客id"},
        {dtOracle, u"customer_id", u"customer_id"},
        {dtOracle, u"CUSTOMER_ID", u"CUSTOMER_ID"},
        {dtOracle, u"T 6", u"T 6"},
        {dtDB2, u"customer_id", u"customer_id"},
        {dtDB2, u"CUSTOMER_ID", u"CUSTOMER_ID"},
        {dtDB2, u"t 6", u"t 6"},
        {dtMySQL, u"Customer", u"Customer"},
        {dtSQLServer, u"Customer", u"Customer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString() + " type " + std::to_string(c.type));
        EXPECT_EQ(StoredSpelling(QString::fromUtf16(c.in), c.type), QString::fromUtf16(c.out));
    }
}

TEST(NameServicesHeld, HeldNameOfAModel)
{
    TkrModelInstance m;
    m.DBOption.DBType = dtPostgreSQL;
    // Records this exact spelling as one that is quoted. ID then stays in upper case although
    // PostgreSQL would fold it when bare, and other names such as CUSTOMER_ID still fold.
    m.KeepQuotedName(u"ID"_s);
    EXPECT_EQ(HeldName(m, u"ID"_s), u"ID"_s);
    EXPECT_EQ(HeldName(m, u"id"_s), u"id"_s);
    EXPECT_EQ(HeldName(m, u"CUSTOMER_ID"_s), u"customer_id"_s);
    EXPECT_EQ(HeldName(m, u"T 6"_s), u"T 6"_s);
    // With the option on, names are written quoted and keep their case. Passing false as the last
    // argument leaves the option out of account, and the name folds again.
    m.DBOption.DQuote = true;
    EXPECT_EQ(HeldName(m, u"CUSTOMER_ID"_s), u"CUSTOMER_ID"_s);
    EXPECT_EQ(HeldName(m, u"CUSTOMER_ID"_s, false), u"customer_id"_s);
}

// One rule pairs names: the same name under the server's rule first (exact
// where it tells case apart, folded where it does not), then a name left
// over with the only one left that differs from it in case alone.
TEST(NameServicesHeld, PairHeldNames)
{
    struct Case
    {
        const char *what;
        // The target type, with an optional flag that in the MySQL row stands for
        // lower_case_table_names. Together with the name space it decides whether case tells two
        // names apart: MySQL columns fold, while its tables do not unless the flag is set.
        TkrNameRule rule;
        TkrNameSpace space;
        QStringList wanted, held;
        // Has one entry for each wanted name: the index of its partner in held, or -1 for none. In
        // the first row ID is at 3, X 1 at 2 and id at 0, and the held Y is left without a
        // partner.
        QList<qsizetype> pairs;
    } cases[] = {
        {"PostgreSQL: ID and id are two", {dtPostgreSQL}, TkrNameSpace::Inner,
         {u"ID"_s, u"X 1"_s, u"id"_s}, {u"id"_s, u"Y"_s, u"X 1"_s, u"ID"_s}, {3, 2, 0}},
        {"PostgreSQL: a name pairs with its own spelling before another case", {dtPostgreSQL},
         TkrNameSpace::Tables, {u"T"_s}, {u"t"_s, u"T"_s}, {1}},
        {"PostgreSQL: the only one in another case", {dtPostgreSQL}, TkrNameSpace::Tables,
         {u"T"_s, u"customer"_s}, {u"t"_s, u"CUSTOMER"_s}, {0, 1}},
        {"two in other cases are no pair", {dtPostgreSQL}, TkrNameSpace::Tables, {u"Tab"_s},
         {u"TAB"_s, u"tab"_s}, {-1}},
        {"a name taken by its own spelling", {dtPostgreSQL}, TkrNameSpace::Tables, {u"T"_s, u"t"_s},
         {u"t"_s}, {-1, 0}},
        {"MariaDB columns fold", {dtMySQL}, TkrNameSpace::Inner, {u"CUSTOMER_ID"_s}, {u"customer_id"_s}, {0}},
        {"MariaDB tables in both cases", {dtMySQL}, TkrNameSpace::Tables, {u"T"_s, u"t"_s, u"Orders"_s},
         {u"t"_s, u"T"_s, u"orders"_s}, {1, 0, 2}},
        {"MariaDB tables under lower_case_table_names", {dtMySQL, true}, TkrNameSpace::Tables, {u"Orders"_s},
         {u"orders"_s}, {0}},
        {"each held name once", {dtSQLServer}, TkrNameSpace::Inner, {u"a"_s, u"A"_s}, {u"A"_s}, {0, -1}},
        {"an empty name pairs with nothing", {dtPostgreSQL}, TkrNameSpace::Inner, {QString()}, {QString()}, {-1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows also fix the order of the two passes. For wanted T and t against a single t,
        // the exact match must be made for all names first; otherwise T would take index 0 by case
        // alone and leave t with nothing. Tab against TAB and tab gets -1, as neither candidate is
        // the only one.
        EXPECT_EQ(PairHeldNames(c.wanted, c.held, c.rule, c.space), c.pairs);
    }
}
