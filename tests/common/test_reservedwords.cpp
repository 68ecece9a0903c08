/*
 * Checks the built-in reserved words of each database type and the lookup that works on the
 * editable global lists. The fixture saves gReserveWords, fills each entry with its defaults and
 * puts the old content back after the test, so a test may change the lists freely.
 * SetDefaultReserveWords fills the list it is handed, while IsReserveWord has to answer from what
 * gReserveWords holds for the type at that moment. The tests therefore either inspect a local list
 * or edit a global one and ask again.
 */
#include "common/reservedwords.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {

// Expected size and landmark words of one type's list. The samples must stand in list order with
// the list's real first and last word at the ends, because the test compares both ends and
// requires rising positions.
struct BuiltinCase {
    TkrDatabaseType type;
    qsizetype count;
    QStringList samples; // first, a few in between, last
};

const BuiltinCase kBuiltins[] = {
    {dtOracle, 960, {"ABS", "ADD_MONTHS", "SYS_OP_ENFORCE_NOT_NULL$", "SYS_OP_NTCIMG$", "XMLTYPE", "ZONE"}},
    {dtSQLServer, 400, {"ABSOLUTE", "DATETIME2", "END-EXEC", "IDENTITYCOL", "ZONE"}},
    {dtPostgreSQL, 659, {"ABORT", "BASE64", "END-EXEC", "REGR_R2", "YES", "ZONE"}},
    {dtMySQL, 228, {"ACCESSIBLE", "DAY_MICROSECOND", "UTC_TIMESTAMP", "ZEROFILL"}},
    {dtDB2, 220, {"ADD", "DB2GENERAL", "END-EXEC", "OF", "YEARS"}},
    {dtSQLAzure, 400, {"ABSOLUTE", "DATETIMEOFFSET", "ZONE"}},
    {dtHiRDB, 459, {"ABS", "GET_JAVA_STORED_ROUTINE_SOURCE", "UNIFY_2000", "XMLSERIALIZE", "YEARS"}},
    {dtSymfoware, 275, {"ABSOLUTE", "END-EXEC", "NEW_TABLE", "ROW_ID", "ZONE"}},
};

class ReservedWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current lists must be copied first, as the next loop overwrites them.
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            saved[t] = gReserveWords[t];
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so one broken test does not leave changed lists to the
        // next.
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            gReserveWords[t] = saved[t];
    }
    QStringList saved[kDatabaseTypeCount];
};

TEST_F(ReservedWordsTest, BuiltinListsHaveTheirCountsOrderAndSamples)
{
    for (const BuiltinCase &c : kBuiltins) {
        SCOPED_TRACE(int(c.type));
        // The stale entry proves that filling replaces the content: if the words were appended,
        // Oracle would give 961 instead of 960.
        QStringList list{"stale"};
        SetDefaultReserveWords(list, c.type);
        // A wrong size ends the test here, since first() and last() need a list that is not empty.
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list.first(), c.samples.first());
        EXPECT_EQ(list.last(), c.samples.last());
        // indexOf gives -1 for a missing word, which is not greater than -1, so even an absent
        // first sample fails.
        qsizetype previous = -1;
        for (const QString &word : c.samples) {
            const qsizetype at = list.indexOf(word);
            EXPECT_GT(at, previous) << word.toStdString(); // present and in the given order
            previous = at;
            // This asks the global list filled in SetUp, not the local one above.
            EXPECT_TRUE(IsReserveWord(word.toLower(), c.type)) << word.toStdString();
        }
        // Every built-in word is upper case, unique and has no blank.
        EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), list.size());
        for (const QString &word : list) {
            EXPECT_EQ(word, word.toUpper());
            EXPECT_FALSE(word.contains(u' '));
        }
    }
}

TEST_F(ReservedWordsTest, OracleListKeepsItsOwnOrder)
{
    // Not alphabetical: ALL_ROWS comes before ALLOCATE, BIN_TO_NUM before BINARY.
    QStringList list;
    SetDefaultReserveWords(list, dtOracle);
    // Positions count from 0, so these are the 14th to the 17th word.
    EXPECT_EQ(list.mid(13, 4), QStringList({"ALL", "ALL_ROWS", "ALLOCATE", "ALLOW"}));
    EXPECT_LT(list.indexOf("BIN_TO_NUM"), list.indexOf("BINARY"));
}

TEST_F(ReservedWordsTest, AzureSharesTheSqlServerWordsButNotTheGlobalList)
{
    QStringList server;
    QStringList azure;
    SetDefaultReserveWords(server, dtSQLServer);
    SetDefaultReserveWords(azure, dtSQLAzure);
    EXPECT_EQ(server, azure);

    // Equal words, but separate entries: what is added for one type must not show up for the
    // other.
    gReserveWords[dtSQLAzure].append("MYAZUREWORD");
    EXPECT_TRUE(IsReserveWord("myazureword", dtSQLAzure));
    EXPECT_FALSE(IsReserveWord("myazureword", dtSQLServer));
}

TEST_F(ReservedWordsTest, OutOfRangeTypeGivesEmptyListAndNoMatch)
{
    QStringList list{"X"};
    // The old entry has to go even when the type has no words of its own to put in.
    SetDefaultReserveWords(list, TkrDatabaseType(8));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(IsReserveWord("SELECT", TkrDatabaseType(8)));
    EXPECT_FALSE(IsReserveWord("SELECT", TkrDatabaseType(255)));
    EXPECT_TRUE(BuiltinReserveWords(TkrDatabaseType(9)).empty());
}

TEST_F(ReservedWordsTest, LookupIgnoresCaseButNotBlanksOrPartialWords)
{
    for (int t = 0; t < kDatabaseTypeCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(IsReserveWord("select", TkrDatabaseType(t)));
        EXPECT_TRUE(IsReserveWord("Select", TkrDatabaseType(t)));
        EXPECT_FALSE(IsReserveWord(" SELECT", TkrDatabaseType(t)));
        EXPECT_FALSE(IsReserveWord("SELECT ", TkrDatabaseType(t)));
        EXPECT_FALSE(IsReserveWord(QString(), TkrDatabaseType(t)));
    }
    EXPECT_FALSE(IsReserveWord("SELECTED_ITEMS", dtMySQL));
    EXPECT_TRUE(IsReserveWord("of", dtDB2));
    EXPECT_TRUE(IsReserveWord("Years", dtDB2));
    EXPECT_TRUE(IsReserveWord("end-exec", dtSymfoware));
    EXPECT_FALSE(IsReserveWord("END-EXEC", dtMySQL));
    // A word of one type is not a word of another.
    EXPECT_TRUE(IsReserveWord("ZEROFILL", dtMySQL));
    EXPECT_FALSE(IsReserveWord("ZEROFILL", dtOracle));
}

TEST_F(ReservedWordsTest, LookupFollowsEveryKindOfChangeToTheGlobalList)
{
    // A reference to the live list. The edits below go straight into it and no call announces
    // them, so each lookup has to notice them by itself.
    QStringList &list = gReserveWords[dtMySQL];
    EXPECT_TRUE(IsReserveWord("select", dtMySQL)); // builds the lookup

    list.append("Kunde"); // mixed case entry from the user
    EXPECT_TRUE(IsReserveWord("KUNDE", dtMySQL));
    EXPECT_TRUE(IsReserveWord("kunde", dtMySQL));

    list.removeAll("SELECT");
    EXPECT_FALSE(IsReserveWord("select", dtMySQL));

    // Replacing an entry keeps the size, so a lookup that compared only sizes would still find
    // ACCESSIBLE.
    list[0] = "ERSATZ"; // was ACCESSIBLE
    EXPECT_TRUE(IsReserveWord("ersatz", dtMySQL));
    EXPECT_FALSE(IsReserveWord("accessible", dtMySQL));

    list.clear();
    EXPECT_FALSE(IsReserveWord("kunde", dtMySQL));

    list = QStringList{"ONLYWORD"}; // a user list replaces the built-in one, no merge
    EXPECT_TRUE(IsReserveWord("onlyword", dtMySQL));
    EXPECT_FALSE(IsReserveWord("select", dtMySQL));

    SetDefaultReserveWords(list, dtMySQL);
    EXPECT_TRUE(IsReserveWord("select", dtMySQL));
    EXPECT_FALSE(IsReserveWord("onlyword", dtMySQL));

    // Sorting for display keeps the lookup right.
    list.sort(Qt::CaseInsensitive);
    EXPECT_TRUE(IsReserveWord("zerofill", dtMySQL));

    // Duplicates are allowed; removing one copy keeps the word.
    list.append("ZEROFILL");
    // indexOf finds the built-in copy first; the appended one stays and must still match.
    list.removeAt(list.indexOf("ZEROFILL"));
    EXPECT_TRUE(IsReserveWord("zerofill", dtMySQL));
}

TEST_F(ReservedWordsTest, LookupIgnoresCaseBeyondAscii)
{
    gReserveWords[dtPostgreSQL].append(QStringLiteral("ÄNDERUNG"));
    // Folding only A to Z would leave Ä and ä different.
    EXPECT_TRUE(IsReserveWord(QStringLiteral("änderung"), dtPostgreSQL));
    gReserveWords[dtPostgreSQL].append(QStringLiteral("ＳＥＬＥＣＴ")); // full-width letters
    EXPECT_TRUE(IsReserveWord(QStringLiteral("ｓｅｌｅｃｔ"), dtPostgreSQL));
}

} // namespace
