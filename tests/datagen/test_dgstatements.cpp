// Classification of columns, the checks before a run and the statements of
// the test-data generator, per target type.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "datagen/dgstatements.h"
#include "datagen/dgvalues.h"
#include "dgtestmodel.h"

namespace {

using namespace Qt::StringLiterals;

// ClassifyColumns takes the current time as an argument. A fixed instant keeps the default dates
// the same on each run and lets the test compare them.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 30));

// Classifies one table with a column for each situation on five targets. The expectations do not
// depend on the target, so a rule that holds for just one of them fails under the traced database
// number.
TEST(DataGenClassify, DefaultKindOfEveryColumn)
{
    for (const TkrDatabaseType db : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtHiRDB}) {
        SCOPED_TRACE(int(db));
        ddlt::TestModel m(db);
        auto t = m.Table(u"T"_s)
                     .Col(u"ID"_s, u"INT"_s).Key()
                     .Col(u"D"_s, u"DATE"_s).Key()
                     .Col(u"IDN"_s, u"INT"_s).NotNull().Default(u"identity(1,1)"_s)
                     .Col(u"AI"_s, u"INT"_s).NotNull().Default(u"AUTO_INCREMENT"_s)
                     .Col(u"ZERO"_s, u"INT"_s).Default(u"0"_s)
                     .Col(u"N"_s, u"NUMERIC"_s, 5).NotNull()
                     .Col(u"B"_s, u"BLOB"_s).NotNull()
                     .Col(u"TS"_s, u"TIMESTAMP"_s).NotNull()
                     .Col(u"T0"_s, u"TIME(0)"_s).NotNull()
                     .Col(u"S"_s, u"VARCHAR"_s, 10).NotNull()
                     .Col(u"LN"_s, u"LINE"_s)
                     .Col(u"OPT"_s, u"VARCHAR"_s, 10)
                     .Col(u"OPTD"_s, u"DATE"_s)
                     .Col(u"LOW"_s, u"integer"_s).NotNull()
                     .Col(u"CODE"_s, u"CHAR"_s, 1).NotNull()
                     .Col(u"KC"_s, u"CHAR"_s, 1).Key();
        // Both columns get a code set, but KC is also a key. This separates the two rules: the set
        // offers choices for CODE, while being a key prevents that for KC.
        dgt::CodeSet(m, t.Attr(u"CODE"_s), {u"A"_s, u"B"_s});
        dgt::CodeSet(m, t.Attr(u"KC"_s), {u"X"_s});
        dgt::Gen g(m, t);
        ClassifyColumns(g.settings, g.table, nullptr, kNow);
        EXPECT_EQ(g.Col(u"ID"_s).SetType, stSeqNum);
        EXPECT_EQ(ParameterText(g.Col(u"ID"_s), m.Root()), u"1～(1)"_s);
        // A numeric key is not zero-padded; a text column that gets a sequence is, as the unique
        // columns test shows.
        EXPECT_FALSE(g.Col(u"ID"_s).StrFull);
        EXPECT_EQ(g.Col(u"D"_s).SetType, stSeqDate);
        EXPECT_EQ(g.Col(u"D"_s).DateFrom.date(), kNow.date());
        // The default texts identity(1,1) and AUTO_INCREMENT are recognised as numbering by the
        // server, whereas the plain default 0 two checks below becomes a fixed value.
        EXPECT_EQ(g.Col(u"IDN"_s).SetType, stIdentity);
        EXPECT_EQ(g.Col(u"AI"_s).SetType, stAutoInc);
        EXPECT_EQ(g.Col(u"ZERO"_s).SetType, stVar);
        EXPECT_EQ(g.Col(u"ZERO"_s).Variable, QStringList{u"0"_s});
        EXPECT_EQ(g.Col(u"N"_s).SetType, stRandNum);
        EXPECT_EQ(g.Col(u"B"_s).SetType, stNone) << "BLOB is offered nothing";
        EXPECT_EQ(g.Col(u"TS"_s).SetType, stRandDate);
        EXPECT_EQ(g.Col(u"T0"_s).SetType, stRandDate) << "a time of precision 0 is a time";
        EXPECT_EQ(g.Col(u"S"_s).SetType, stRandStr);
        EXPECT_EQ(g.Col(u"LN"_s).SetType, stNone) << "LINE is offered nothing";
        // Being nullable does not decide alone: the optional VARCHAR still gets random strings,
        // while the optional DATE below gets nothing.
        EXPECT_EQ(g.Col(u"OPT"_s).SetType, stRandStr);
        EXPECT_EQ(g.Col(u"OPTD"_s).SetType, stNone);
        EXPECT_EQ(g.Col(u"LOW"_s).SetType, stRandStr) << "lower-case names are in no list";
        EXPECT_EQ(g.Col(u"CODE"_s).SetType, stIn);
        EXPECT_EQ(g.Col(u"CODE"_s).Variable, (QStringList{u"A"_s, u"B"_s}));
        EXPECT_EQ(g.Col(u"KC"_s).SetType, stNone) << "a key column is offered no choice";
    }
}

// A column of a unique constraint or index is numbered as a key column is:
// random values of a few letters collide after some hundred rows.
TEST(DataGenClassify, UniqueColumnsAreNumberedNotDrawn)
{
    ddlt::TestModel m(dtPostgreSQL);
    auto t = m.Table(u"T"_s)
                 .Col(u"ID"_s, u"INTEGER"_s)
                 .Key()
                 .Col(u"CODE"_s, u"VARCHAR"_s, 10)
                 .NotNull()
                 .Col(u"MAIL"_s, u"VARCHAR"_s, 40)
                 .Col(u"A"_s, u"INTEGER"_s)
                 .NotNull()
                 .Col(u"B"_s, u"DATE"_s)
                 .NotNull()
                 .Col(u"FREE"_s, u"VARCHAR"_s, 10)
                 .NotNull()
                 .Unique(u"UQ_CODE"_s, {u"CODE"_s})
                 .Index(u"UX_MAIL"_s, {u"MAIL"_s}, itUniqueC)
                 .Unique(u"UQ_AB"_s, {u"A"_s, u"B"_s})
                 .Index(u"IX_FREE"_s, {u"FREE"_s});
    // The table pairs each uniqueness rule with a column: a unique constraint, a unique index on a
    // nullable column, a constraint over two columns, and a plain index as the counterexample.
    dgt::Gen g(m, t);
    ClassifyColumns(g.settings, g.table, nullptr, kNow);
    EXPECT_EQ(g.Col(u"CODE"_s).SetType, stSeqNum);
    EXPECT_TRUE(g.Col(u"CODE"_s).StrFull) << "text is zero-padded";
    EXPECT_EQ(g.Col(u"MAIL"_s).SetType, stSeqNum) << "a unique index, nullable";
    // Only the pair A, B has to be unique, yet both members are numbered, each in the way of its
    // type: a number sequence for A and a date sequence for B.
    EXPECT_EQ(g.Col(u"A"_s).SetType, stSeqNum);
    EXPECT_EQ(g.Col(u"B"_s).SetType, stSeqDate);
    EXPECT_EQ(g.Col(u"FREE"_s).SetType, stRandStr) << "a plain index allows repeats";
}

// With a parent given, a child column can take its values from it in two ways: through the
// relation, as the foreign key does, or through an equal name, as region does without being part
// of any key.
TEST(DataGenClassify, ParentModeTakesForeignKeysAndNamesFromTheParent)
{
    ddlt::TestModel m(dtPostgreSQL);
    auto parent = m.Table(u"P"_s).Col(u"PID"_s, u"INTEGER"_s).Key().Col(u"REGION"_s, u"VARCHAR"_s, 5).NotNull();
    auto child = m.Table(u"C"_s).Col(u"CID"_s, u"INTEGER"_s).Key().Col(u"region"_s, u"VARCHAR"_s, 5).NotNull();
    m.Relate(parent, child, rtIdentifying, u"FK_C"_s);
    TkrAttribute *fk = nullptr;
    // The child declares no column for PID itself, so the foreign key column is found by its FK
    // items and not by an assumed name.
    for (TkrAttribute *a : child->Attributes())
        if (a->FKItems().Count() > 0)
            fk = a;
    // Fatal, because fk is dereferenced a few lines on.
    ASSERT_TRUE(fk);
    dgt::Gen g(m, child);
    // Mode and parent belong together: the mode is set first, then the parent is passed to
    // ClassifyColumns.
    g.settings.Mode = TDgMode::Master;
    ClassifyColumns(g.settings, g.table, parent, kNow);
    const TColParams &p = g.Col(fk->ColumnName());
    EXPECT_EQ(p.SetType, stMaster);
    EXPECT_EQ(p.LinkColumn, parent.Attr(u"PID"_s));
    EXPECT_EQ(p.LinkTable, parent.Get());
    EXPECT_EQ(g.Col(u"region"_s).SetType, stMaster) << "same name, case aside";
    EXPECT_EQ(g.Col(u"region"_s).LinkColumn, parent.Attr(u"REGION"_s));
}

// Defaults as real schemas hold them get rows: the update rule of a MySQL
// default is no value, a foreign key takes its parent's values, text without
// a length gets a bound, an ENUM its members (read as the server reads
// its list), and what the server numbers or
// computes itself is never written.
TEST(DataGenClassify, DefaultsOfRealSchemasGetRows)
{
    ddlt::TestModel my(dtMySQL);
    auto parent = my.Table(u"p"_s).Col(u"pid"_s, u"SMALLINT UNSIGNED"_s).Key();
    auto child = my.Table(u"c"_s)
                     .Col(u"id"_s, u"SMALLINT UNSIGNED"_s).Key().Default(u"AUTO_INCREMENT"_s)
                     .Col(u"pid"_s, u"SMALLINT UNSIGNED"_s).NotNull()
                     .Col(u"stamp"_s, u"TIMESTAMP"_s).NotNull()
                     .Default(u"current_timestamp() ON UPDATE current_timestamp()"_s)
                     .Col(u"note"_s, u"TEXT"_s)
                     .Col(u"rating"_s, u"ENUM"_s);
    // The members as the server reads the list: a backslash escapes.
    child.Attr(u"rating"_s)->SetRuleValue(u"('G','PG-13','it''s','c:\\\\d','say \\'hi\\'')"_s);
    // The child has a pid column of its own, and the relation makes it a foreign key to the
    // parent's pid. Classification is expected to turn that into a link without parent mode.
    my.Relate(parent, child, rtNonIdentifying, u"fk_c_p"_s);
    dgt::Gen g(my, child);
    ClassifyColumns(g.settings, g.table, nullptr, kNow);
    EXPECT_EQ(g.Col(u"id"_s).SetType, stAutoInc);
    EXPECT_EQ(g.Col(u"pid"_s).SetType, stLink);
    EXPECT_EQ(g.Col(u"pid"_s).LinkTable, parent.Get());
    EXPECT_EQ(g.Col(u"pid"_s).LinkColumn, parent.Attr(u"pid"_s));
    EXPECT_EQ(g.Col(u"stamp"_s).SetType, stVar);
    // Only the part before ON UPDATE is a value that can stand in an INSERT; the whole default
    // would be a syntax error there.
    EXPECT_EQ(g.Col(u"stamp"_s).Variable, QStringList{u"current_timestamp()"_s});
    EXPECT_EQ(g.Col(u"note"_s).SetType, stRandStr);
    EXPECT_EQ(g.Col(u"rating"_s).SetType, stIn);
    // The C++ literal adds a level of escaping. Its c:\\\\d is c:\\d in the ENUM list, which the
    // server reads as c:\d with one backslash. The doubled quote in it''s and the escaped ones
    // around hi each become a single quote.
    EXPECT_EQ(g.Col(u"rating"_s).Variable,
              (QStringList{u"G"_s, u"PG-13"_s, u"it's"_s, u"c:\\d"_s, u"say 'hi'"_s}));
    // A count of zero is refused before anything else is looked at, so it has to be set for the
    // check to reach the columns.
    g.settings.Count = 10;
    // Passing also shows that the TEXT column received a maximum length, because random text
    // without one is refused for a column that has no length of its own.
    const TDgRefusal refusal = CheckSettings(g.settings, g.table, false);
    EXPECT_FALSE(refusal.isRefused()) << refusal.Message.toStdString();
    // The auto-increment id is left out and the default of stamp stands in the text as SQL.
    // Placeholders count the bound values and not the columns: pid is column 1 but :COL0, note is
    // column 3 but :COL1.
    EXPECT_EQ(BuildInsertSQL(g.settings, g.table).Sql,
              u"INSERT INTO c(pid, stamp, note, rating) VALUES (:COL0, current_timestamp(), :COL1, :COL2)"_s);

    ddlt::TestModel pg(dtPostgreSQL);
    auto t = pg.Table(u"t"_s)
                 .Col(u"id"_s, u"INTEGER GENERATED ALWAYS AS IDENTITY"_s).Key()
                 .Col(u"byd"_s, u"BIGINT GENERATED BY DEFAULT AS IDENTITY"_s).NotNull()
                 .Col(u"twice"_s, u"INTEGER GENERATED ALWAYS AS (id * 2) STORED"_s)
                 .Col(u"flag"_s, u"BOOLEAN"_s).NotNull()
                 .Col(u"tags"_s, u"_text"_s)
                 .Col(u"body"_s, u"TEXT"_s).NotNull();
    dgt::Gen h(pg, t);
    ClassifyColumns(h.settings, h.table, nullptr, kNow);
    // Both identity forms count as numbered by the server, even BY DEFAULT, which would accept a
    // value. The computed column twice gets no kind at all, since PostgreSQL refuses a value for
    // it.
    EXPECT_EQ(h.Col(u"id"_s).SetType, stIdentity);
    EXPECT_EQ(h.Col(u"byd"_s).SetType, stIdentity);
    EXPECT_EQ(h.Col(u"twice"_s).SetType, stNone);
    EXPECT_EQ(h.Col(u"flag"_s).SetType, stIn);
    EXPECT_EQ(h.Col(u"tags"_s).SetType, stNone) << "no random text for a type the model does not know";
    EXPECT_EQ(h.Col(u"body"_s).SetType, stRandStr);
    h.settings.Count = 10;
    EXPECT_FALSE(CheckSettings(h.settings, h.table, false).isRefused());
    // Of six columns just two are written: the identity and computed ones are the server's, and
    // tags has no kind.
    EXPECT_EQ(BuildInsertSQL(h.settings, h.table).Sql, u"INSERT INTO t(flag, body) VALUES (:COL0, :COL1)"_s);
}

// The rows go where the window says: into the schema it shows, with the
// model's options on schemas or not; a MySQL database the user let the
// connected one stand for is reached there, its link tables too.
TEST(DataGenStatements, RowsGoIntoTheSchemaTheWindowShows)
{
    ddlt::TestModel pg(dtPostgreSQL);
    // ShowSchema governs whether the model shows schemas. The INSERT must still say sales.t, or
    // the rows would go to whichever t the search path finds first.
    pg.Options().ShowSchema = false;
    auto t = pg.Table(u"t"_s).Schema(u"sales"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    dgt::Gen g(pg, t);
    g.Col(u"id"_s).SetType = stSeqNum;
    EXPECT_EQ(BuildInsertSQL(g.settings, g.table).Sql, u"INSERT INTO sales.t(id) VALUES (:COL0)"_s);

    ddlt::TestModel my(dtMySQL);
    auto p = my.Table(u"p"_s).Schema(u"ya"_s).Col(u"pid"_s, u"INTEGER"_s).Key();
    auto c = my.Table(u"c"_s).Schema(u"ya"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"pid"_s, u"INTEGER"_s);
    my.Relate(p, c, rtNonIdentifying, u"fk"_s);
    dgt::Gen h(my, c);
    ClassifyColumns(h.settings, h.table, nullptr, kNow);
    // The model keeps saying ya throughout. These three fields, set after classification, redirect
    // the run to the connected database: the target c is written as yb.c, and the link table p,
    // which the model also holds in ya, is read as yb.p.
    h.table.StandInFor = u"ya"_s;
    h.table.ConnectionDatabase = u"yb"_s;
    h.table.Schema = u"yb"_s;
    EXPECT_EQ(BuildInsertSQL(h.settings, h.table).Sql, u"INSERT INTO yb.c(id, pid) VALUES (:COL0, :COL1)"_s);
    const QList<TDgLinkRows> links = BuildLinkQueries(h.settings, h.table);
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().Sql, u"SELECT pid FROM yb.p"_s);
}

// Builds the INSERT and UPDATE for the same seven columns on three targets and compares the whole
// text, so quoting, column order, placeholders and line breaks are all fixed.
TEST(DataGenStatements, InsertAndUpdateTextsPerTarget)
{
    // One target with the two statements expected from it; the column setup is shared by the rows.
    struct Case
    {
        TkrDatabaseType db;
        QString insert;
        QString update;
    };
    // PostgreSQL folds unquoted names to lower case, so the mixed-case Fix needs quotes there and
    // stays bare on the other two. The columns skip, which has no kind, and idn, which the server
    // numbers, appear in no statement.
    const QList<Case> cases = {
        {dtPostgreSQL,
         uR"(INSERT INTO "Order"(id, "Fix", b, c, n) VALUES (:COL0, 'x', :COL1, 0, :COL2))"_s,
         u"UPDATE \"Order\" SET \"Fix\" = 'x', b = :COL0, c = 0, n = :COL1\r\nWHERE id = :KEY0"_s},
        // ORDER is reserved on every target: the table's name is quoted.
        {dtMySQL, u"INSERT INTO `Order`(id, Fix, b, c, n) VALUES (:COL0, 'x', :COL1, 0, :COL2)"_s,
         u"UPDATE `Order` SET Fix = 'x', b = :COL0, c = 0, n = :COL1\r\nWHERE id = :KEY0"_s},
        // Only a quoted literal takes the national prefix.
        {dtSQLServer, u"INSERT INTO [Order](id, Fix, b, c, n) VALUES (:COL0, N'x', :COL1, 0, :COL2)"_s,
         u"UPDATE [Order] SET Fix = 'x', b = :COL0, c = 0, n = :COL1\r\nWHERE id = :KEY0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.db));
        ddlt::TestModel m(c.db);
        auto t = m.Table(u"Order"_s)
                     .Col(u"id"_s, u"INTEGER"_s).Key()
                     .Col(u"Fix"_s, u"VARCHAR"_s, 5)
                     .Col(u"b"_s, u"VARCHAR"_s, 5)
                     .Col(u"skip"_s, u"VARCHAR"_s, 5)
                     .Col(u"c"_s, u"INTEGER"_s)
                     .Col(u"n"_s, u"INTEGER"_s)
                     .Col(u"idn"_s, u"INTEGER"_s);
        dgt::Gen g(m, t);
        g.Col(u"id"_s).SetType = stSeqNum;
        g.Col(u"Fix"_s).SetType = stVar;
        // A fixed value is SQL text, so a string carries its own quotes, while the 0 for column c
        // goes in bare. Neither takes a placeholder.
        g.Col(u"Fix"_s).Variable = {u"'x'"_s};
        g.Col(u"b"_s).SetType = stRandStr;
        g.Col(u"c"_s).SetType = stVar;
        g.Col(u"c"_s).Variable = {u"0"_s};
        g.Col(u"n"_s).SetType = stRandNum;
        g.Col(u"idn"_s).SetType = stIdentity;
        const TDgStatement insert = BuildInsertSQL(g.settings, g.table);
        EXPECT_EQ(insert.Sql, c.insert) << insert.Sql.toStdString();
        // Maps each placeholder to its entry in the settings: :COL0 is id at 0, :COL1 is b at 2,
        // :COL2 is n at 5. Whoever binds values must go through this list, as the numbers differ
        // once a column is skipped or fixed.
        EXPECT_EQ(insert.ParamColumns, (QList<qsizetype>{0, 2, 5}));
        const TDgStatement update = BuildUpdateSQL(g.settings, g.table);
        EXPECT_EQ(update.Sql, c.update) << update.Sql.toStdString();
        // In an update the key moves to the WHERE clause under :KEY0, so the :COL numbers start
        // again at b.
        EXPECT_EQ(update.ParamColumns, (QList<qsizetype>{2, 5}));
        // Keys are listed by name, unlike the bound columns, which are listed by position.
        EXPECT_EQ(update.KeyColumns, QStringList{u"id"_s});
    }
}

// Uses a target with a national character column to show that a fixed value for NCHAR is widened
// while the same kind of literal for VARCHAR stays as typed. The two helper functions are then
// checked directly.
TEST(DataGenStatements, SchemaPrefixAndFullWidthFixedValues)
{
    ddlt::TestModel m(dtHiRDB);
    m.Options().ShowSchema = true;
    auto t = m.Table(u"T"_s).Schema(u"S"_s).Col(u"K"_s, u"INTEGER"_s).Key().Col(u"N"_s, u"NCHAR"_s, 10).Col(
        u"V"_s, u"VARCHAR"_s, 10);
    dgt::Gen g(m, t);
    g.Col(u"K"_s).SetType = stSeqNum;
    g.Col(u"N"_s).SetType = stVar;
    // Half-width kana write the voiced mark as a character of its own, so ｶﾞ is two characters
    // that have to merge into one ガ. The blank becomes the ideographic space and the digit 1
    // becomes １.
    g.Col(u"N"_s).Variable = {u"'ab ｶﾞｷﾞ1'"_s};
    // Only the literal's text turns full width: the quotes stay SQL.
    g.Col(u"V"_s).SetType = stVar;
    g.Col(u"V"_s).Variable = {u"'ab'"_s};
    EXPECT_EQ(BuildInsertSQL(g.settings, g.table).Sql,
              u"INSERT INTO S.T(K, N, V) VALUES (:COL0, 'ａｂ　ガギ１', 'ab')"_s);
    EXPECT_EQ(ToFullWidth(u"ﾊﾟﾝ ｳﾞ~"_s), u"パン　ヴ～"_s);
    // A and the half-width ｱ take one byte each in Shift JIS and the full-width ア takes two: 1 + 1
    // + 2 = 4.
    EXPECT_EQ(SjisByteCount(u"Aｱア"_s), 4);
}

// Writes a word list by hand, points a template column at it and checks that building the
// statement also fills the column's lists.
TEST(DataGenStatements, TemplateWordListsLoadWithTheStatement)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"DATAGEN"_s));
    QFile f(dir.filePath(u"DATAGEN/Sei.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with a UTF-8 byte order mark and mixes CRLF with LF. None of these may end up in a
    // word, and the final line break may not add an empty one.
    f.write("\xEF\xBB\xBF佐藤\r\n鈴木\n高橋\n");
    f.close();
    EXPECT_EQ(WordListNames(dir.path()), QStringList{u"Sei"_s});
    ddlt::TestModel m(dtPostgreSQL);
    auto t = m.Table(u"T"_s).Col(u"NAME"_s, u"VARCHAR"_s, 20);
    dgt::Gen g(m, t, dir.path());
    TColParams &p = g.Col(u"NAME"_s);
    p.SetType = stTemplate;
    // The file is called Sei.txt, so a plain path lookup would miss it on a file system that
    // distinguishes case.
    p.TemplateName1 = u"sei"_s; // found whatever the case
    p.TemplateName2 = u"missing"_s;
    // Called for its effect on the settings, not for the text: it loads the lists into Template1
    // and Template2, which p sees because it refers to the generator's own column.
    BuildInsertSQL(g.settings, g.table);
    EXPECT_EQ(p.Template1, (QStringList{u"佐藤"_s, u"鈴木"_s, u"高橋"_s}));
    // A name without a file leaves its list empty and does not stop the build.
    EXPECT_TRUE(p.Template2.isEmpty());
}

// Installs the shipped lists into a folder where the user already has one of them, then into a
// place where nothing can be written.
TEST(DataGenStatements, ShippedWordListsFillOnlyWhatIsMissing)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"DATAGEN"_s));
    QFile own(dir.filePath(u"DATAGEN/姓.txt"_s));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("自前\n");
    // Closing writes the buffered text to disk before the install and the later load look at the
    // file.
    own.close();
    // The result lists the failures, so an empty one means that each list was installed or was
    // already there.
    EXPECT_TRUE(InstallWordLists(dir.path()).isEmpty());
    // The names come without their extension and in code point order: 名 is U+540D, 姓 is U+59D3 and
    // 市 is U+5E02.
    EXPECT_EQ(WordListNames(dir.path()), (QStringList{u"名"_s, u"姓"_s, u"市区町村"_s}));
    QStringList words;
    ASSERT_TRUE(LoadWordList(dir.path(), u"姓"_s, words));
    EXPECT_EQ(words, QStringList{u"自前"_s}) << "the user's own list stays";
    ASSERT_TRUE(LoadWordList(dir.path(), u"市区町村"_s, words));
    EXPECT_GE(words.size(), 10);
    EXPECT_FALSE(words.contains(QString()));
    // A data folder that cannot be written: a message, nothing half-written.
    const QString blocked = dir.filePath(u"blocked"_s);
    QFile(blocked).open(QIODevice::WriteOnly);
    // One message for each of the three shipped lists, since the first failure does not end the
    // loop over them.
    EXPECT_EQ(InstallWordLists(blocked).size(), 3);
}

// Walks one set of settings from one refusal to the next, repairing each fault before provoking
// another. The order of steps matters: CheckSettings reports one refusal at a time, so a fault
// left in place would hide the one meant to be tested.
TEST(DataGenChecks, RefusalsInOrderWithTheirColumn)
{
    ddlt::TestModel m(dtOracle);
    auto t = m.Table(u"T"_s)
                 .Col(u"K"_s, u"NUMBER"_s, 5, 2).Key()
                 .Col(u"L"_s, u"VARCHAR2"_s, 10).ColumnShow(stLogical)
                 .Col(u"S"_s, u"VARCHAR2"_s, 10)
                 .Col(u"TXT"_s, u"CLOB"_s)
                 .Col(u"D"_s, u"DATE"_s);
    dgt::Gen g(m, t);
    g.settings.Count = 10;
    // Captures by reference, so each call sees the settings as they are at that moment. The false
    // says that no parent table has been chosen.
    auto check = [&] { return CheckSettings(g.settings, g.table, false); };
    EXPECT_EQ(check().Message, u"いずれかの項目に設定値を指定して下さい。"_s);
    // Two faults exist now, no count and no column with a kind. The message about the count shows
    // that it is checked first.
    g.settings.Count = 0;
    EXPECT_EQ(check().Message, u"作成件数を入力して下さい。"_s);
    g.settings.Count = 10;

    TColParams &k = g.Col(u"K"_s);
    k.SetType = stSeqNum;
    k.Marume = 1;
    // NUMBER(5,2) holds 999.99 at most: 1000 does not fit.
    k.NumFrom = 1000;
    EXPECT_EQ(check().Message, u"開始値の値が大きすぎます。"_s);
    EXPECT_EQ(check().Column, 0);
    // The largest value the column holds is accepted as a start, so the next refusal is about the
    // increment of 0.
    k.NumFrom = 999.99;
    k.Marume = 0;
    EXPECT_EQ(check().Message, u"増分値が指定されていません。"_s);
    k.Marume = 0.01;
    // The tenth row would be 1000.08.
    EXPECT_EQ(check().Message, u"連番の最終値が列の桁数を超えます。"_s);
    // From 1 in steps of 0.01 the tenth row is 1.09, well inside NUMBER(5,2).
    k.NumFrom = 1;
    EXPECT_FALSE(check().isRefused());
    k.FlgPrefix = true;
    EXPECT_EQ(check().Message, u"接頭句が指定されていません。"_s);
    k.FlgPrefix = false;

    TColParams &s = g.Col(u"S"_s);
    s.SetType = stRandStr;
    // The length is kept as text, and 11 exceeds the 10 characters of the column.
    s.StrDigit = u"11"_s;
    EXPECT_EQ(check().Message, u"指定した長さが列の長さを超えています。"_s);
    EXPECT_EQ(check().Column, 2) << "the column's own entry, past the logical-only one";
    s.StrDigit = u"10"_s;
    TColParams &txt = g.Col(u"TXT"_s);
    txt.SetType = stRandStr;
    // A CLOB has no length in the model, so there is no bound to fall back on and one must be
    // entered.
    EXPECT_EQ(check().Message, u"最大桁数が指定されていません。"_s);
    txt.StrDigit = u"50"_s;
    TColParams &d = g.Col(u"D"_s);
    d.SetType = stRandDate;
    d.DateFrom = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
    d.DateTo = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    EXPECT_EQ(check().Message, u"From ＞ To の指定はできません。"_s);
    // The reversed dates are still stored, but they are not looked at once the kind is no longer a
    // date. From here on D changes kind step by step, and each kind is refused for the entry it
    // lacks.
    d.SetType = stIn;
    EXPECT_EQ(check().Message, u"選択値が指定されていません。"_s);
    d.SetType = stTemplate;
    EXPECT_EQ(check().Message, u"テンプレートファイルが指定されていません。"_s);
    d.SetType = stLink;
    EXPECT_EQ(check().Message, u"リンクテーブルが指定されていません。"_s);
    // The table alone is not enough; with it set, the check moves on to the column of the link.
    d.LinkTable = t.Get();
    EXPECT_EQ(check().Message, u"リンクテーブル列が指定されていません。"_s);
    d.SetType = stVar;
    EXPECT_EQ(check().Message, u"固定値が指定されていません。"_s);
    d.SetType = stNone;
    // D without a kind is simply left out, and the repaired K, S and TXT are enough for the run to
    // be accepted.
    EXPECT_FALSE(check().isRefused());

    g.settings.Mode = TDgMode::Master;
    g.settings.CountFrom = 5;
    g.settings.CountTo = 2;
    // The counts 5 to 2 are reversed as well, but the parent that was not chosen is reported
    // first.
    EXPECT_EQ(check().Message, u"親テーブルを指定して下さい。"_s);
    EXPECT_FALSE(CheckSettings(g.settings, g.table, true).isRefused()) << "the parent counts are not compared";
    // The lower count may exceed the upper one, as the check above shows, but it may not be zero.
    g.settings.CountFrom = 0;
    EXPECT_EQ(CheckSettings(g.settings, g.table, true).Message, u"作成件数を入力して下さい。"_s);

    g.settings.Mode = TDgMode::Update;
    k.NumFrom = 5000; // key columns are not checked in an update
    // CountFrom is still 0 here, which does not matter to an update.
    EXPECT_FALSE(check().isRefused());
    // Without a key an update has no column for its WHERE clause. K is now an ordinary column with
    // a start value of 5000 that is too large for it, yet the key is reported first.
    t.Attr(u"K"_s)->SetIsPrimaryKey(false);
    EXPECT_EQ(check().Message, u"主キーのないテーブルのUPDATEは行えません。"_s);
}

// Everything else in these settings is in order: a parent is given, both counts are 1 and the key
// has a sequence with an increment. The refusal can therefore come only from the target type.
TEST(DataGenChecks, SymfowareHasNoParentRun)
{
    ddlt::TestModel m(dtSymfoware);
    auto t = m.Table(u"T"_s).Col(u"K"_s, u"INTEGER"_s).Key();
    dgt::Gen g(m, t);
    g.settings.Mode = TDgMode::Master;
    g.settings.CountFrom = g.settings.CountTo = 1;
    g.Col(u"K"_s).SetType = stSeqNum;
    g.Col(u"K"_s).Marume = 1;
    const TDgRefusal r = CheckSettings(g.settings, g.table, true);
    EXPECT_EQ(r.Message, u"Symfoware では親テーブルに従属するデータは作成できません。"_s);
}

} // namespace
