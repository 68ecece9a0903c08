/*
 * Checks how PostgreSQL type statements are picked out of a terminator-separated script and how
 * one is swapped for new text. PgTypeStatements turns the script into entries with a key, an enum
 * flag, the statement text and a line range; PgEnumLabels reads labels from such a statement.
 * PgReplaceTypeStatement finds its target by the same key and must leave the rest of the script
 * exactly as it was.
 */
#include <gtest/gtest.h>

#include "compare/pgforms.h"

using namespace Qt::StringLiterals;

// The types a table's pre-SQL makes, as the reverse writes them and as a
// designer types them, and the statement of one replaced in its place.
TEST(PgTypeStatements, EveryWayOfWritingOneIsFoundAndReplacedInItsPlace)
{
    const QString reversed = u"CREATE TYPE m_st AS ENUM ('a', 'it''s')\r\n;\r\nCREATE SEQUENCE s AS bigint\r\n;\r\n"
                             u"CREATE DOMAIN m_pos AS integer CONSTRAINT m_pos_check CHECK ((VALUE > 0))\r\n;"_s;
    const QList<TkrPgTypeStatement> r = PgTypeStatements(reversed, u";"_s);
    // Three statements go in and two come out: CREATE SEQUENCE makes no type, so it is skipped.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].Key, u"m_st"_s);
    EXPECT_TRUE(r[0].Enum);
    EXPECT_EQ(PgEnumLabels(r[0].Statement), (QStringList{u"a"_s, u"it's"_s}));
    EXPECT_EQ(r[1].Key, u"m_pos"_s);
    EXPECT_FALSE(r[1].Enum);

    const QString typed = u"create domain \"Pos\" as integer\ncheck (value > 0);\n\ncreate type public.Mood as enum ('x');"_s;
    const QList<TkrPgTypeStatement> t = PgTypeStatements(typed, u";"_s);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].Key, u"Pos"_s);
    EXPECT_EQ(t[0].Statement, u"create domain \"Pos\" as integer\ncheck (value > 0)"_s);
    // Unquoted Mood folds to lower case and loses its schema prefix, while quoted "Pos" above
    // keeps its capital.
    EXPECT_EQ(t[1].Key, u"mood"_s);
    EXPECT_TRUE(t[1].Enum);

    EXPECT_EQ(PgReplaceTypeStatement(reversed, u";"_s, u"m_st"_s, u"CREATE TYPE m_st AS ENUM ('a')"_s),
              u"CREATE TYPE m_st AS ENUM ('a')\r\n;\r\nCREATE SEQUENCE s AS bigint\r\n;\r\n"
              u"CREATE DOMAIN m_pos AS integer CONSTRAINT m_pos_check CHECK ((VALUE > 0))\r\n;"_s);
    // Keys match by exact case, so pos does not find "Pos" and the script comes back unchanged.
    EXPECT_EQ(PgReplaceTypeStatement(typed, u";"_s, u"pos"_s, u"x"_s), typed);
    EXPECT_EQ(PgReplaceTypeStatement(typed, u";"_s, u"mood"_s, u"CREATE TYPE public.mood AS ENUM ('x', 'y')"_s),
              u"create domain \"Pos\" as integer\ncheck (value > 0);\n\nCREATE TYPE public.mood AS ENUM ('x', 'y');"_s);
    EXPECT_EQ(PgReplaceTypeStatement(typed, u";"_s, u"Pos"_s, u"CREATE DOMAIN \"Pos\" AS bigint"_s),
              u"CREATE DOMAIN \"Pos\" AS bigint;\n\ncreate type public.Mood as enum ('x');"_s);
}

// A ";" inside a literal or a comment ends no statement, and comment lines
// before one stay where they are when it is replaced.
TEST(PgTypeStatements, LiteralsAndCommentsEndNoStatement)
{
    const QString text =
        u"-- the sizes;\nCREATE DOMAIN m_note AS text CHECK (VALUE <> 'a;\nb');\n/* a;\n; */\n"
        u"CREATE TYPE m_e AS ENUM ('x;', 'y')\n;"_s;
    const QList<TkrPgTypeStatement> r = PgTypeStatements(text, u";"_s);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].Key, u"m_note"_s);
    EXPECT_EQ(r[0].Statement, u"CREATE DOMAIN m_note AS text CHECK (VALUE <> 'a;\nb')"_s);
    EXPECT_EQ(r[0].First, 1);
    EXPECT_EQ(r[0].End, 3);
    EXPECT_EQ(r[1].Key, u"m_e"_s);
    EXPECT_TRUE(r[1].Enum);
    EXPECT_EQ(PgEnumLabels(r[1].Statement), (QStringList{u"x;"_s, u"y"_s}));
    // The new text carries no terminator; the one on its own line stays.
    EXPECT_EQ(PgReplaceTypeStatement(text, u";"_s, u"m_e"_s, u"CREATE TYPE m_e AS ENUM ('x;', 'y', 'z')"_s),
              u"-- the sizes;\nCREATE DOMAIN m_note AS text CHECK (VALUE <> 'a;\nb');\n/* a;\n; */\n"
              u"CREATE TYPE m_e AS ENUM ('x;', 'y', 'z')\n;"_s);
}
