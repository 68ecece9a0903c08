// The import run without its window: files, encodings, batches that fail,
// the log and the completion steps.

#include <gtest/gtest.h>

#include "model/view.h"

#include <QFile>
#include <QTemporaryDir>

#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "forward/ddltestmodel.h"
#include "model/nametable.h"
#include "platform/abort.h"
#include "reverse/keptboxtest.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Writes the bytes unchanged, so the caller picks the encoding or can supply content that is no
// text at all. The path is returned even when the open fails, because EXPECT_TRUE only records the
// failure. QFile closes the file as f leaves scope, so the content is on disk before the import
// opens it.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// One script of two statements, where the first must be kept and the second must fail. The line
// counts from 1 over the whole script, not from the start of the bad statement.
struct BadCase
{
    // Trace label, and also the key by which the test picks the expected message: the
    // unknown-table case is found by this exact text, so change both places together.
    const char *what;
    QString script; // the second statement is the bad one
    int line;       // its first line
};

// Every case checks both sides of a failure: the model holds the first table and nothing else, and
// the log says where the second statement began and why it was given up.
TEST(ScriptImportTest, BadInputFailsItsBatchAndLeavesNothingOfIt)
{
    const QString good = u"CREATE TABLE ok (a int);\n"_s;
    // In the first case the open quote takes in the rest of the text, CREATE TABLE t2 included, so
    // there is still one error and no t2 in the model.
    const BadCase cases[] = {
        {"unterminated string",
         good + u"CREATE TABLE bad (a varchar(4) DEFAULT 'x);\nCREATE TABLE t2 (b int);"_s, 2},
        {"unbalanced parenthesis", good + u"CREATE TABLE bad (a numeric(10, 2);\n"_s, 2},
        {"truncated script", good + u"\nCREATE TABLE bad (a int,\n b"_s, 3},
        {"missing list", good + u"CREATE TABLE bad;"_s, 2},
        {"unclosed view query", good + u"CREATE VIEW bad AS SELECT (1;"_s, 2},
        {"unterminated comment", good + u"CREATE TABLE bad (a int) /* ...;"_s, 2},
        {"index on an unknown table", good + u"CREATE INDEX bad ON nowhere (a);"_s, 2},
        {"column list names an unknown column", good + u"CREATE TABLE bad (a int, PRIMARY KEY (b));"_s, 2},
        {"bad type length", good + u"CREATE TABLE bad (a varchar(x));"_s, 2},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m(dtPostgreSQL);
        const TkrScriptImportResult r = ImportScriptText(m.Root(), c.script, dtPostgreSQL);
        EXPECT_EQ(r.ErrorCount, 1);
        EXPECT_EQ(scripttest::Dump(m.Root()), QStringList{u"T ok: a INT"_s})
            << r.Log.join(u'\n').toStdString();
        // An ASSERT, because first() must not be called on an empty list.
        ASSERT_EQ(r.ErrorRows.size(), 1);
        // ErrorRows holds indexes into Log. The row itself is the error heading, and the row after
        // it gives the source and line, for example "script (2行目)" for text that came from no
        // file.
        const int row = r.ErrorRows.first();
        EXPECT_EQ(r.Log.value(row), u"《エラー》"_s);
        EXPECT_EQ(r.Log.value(row + 1), QStringLiteral("script (%1行目)").arg(c.line));
        // Comparing with a string_view compares the characters; two const char pointers would
        // compare addresses instead.
        if (c.what != std::string_view("index on an unknown table"))
            EXPECT_TRUE(r.Log.contains(krscript::kFailed)) << r.Log.join(u'\n').toStdString();
        else
            EXPECT_TRUE(r.Log.contains(krscript::kTableNotFound));
        // One failed batch is enough for the text not to count as completed, although its first
        // table was kept.
        EXPECT_FALSE(r.FileCompleted.value(0));
    }
}

// The failing statement has six lines. The log keeps the first three and the last, and puts one
// marker line in place of "c int," and "d int,".
TEST(ScriptImportTest, ALongFailingBatchIsShortenedInTheLog)
{
    TestModel m(dtPostgreSQL);
    // The closing parenthesis is missing, so the whole text is a single batch that fails at its
    // end.
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(), u"CREATE TABLE t (\na int,\nb int,\nc int,\nd int,\ne int"_s, dtPostgreSQL);
    const int row = r.ErrorRows.value(0);
    // The excerpt starts two rows below the error heading, after the row with the source and line.
    // Its five rows are row + 2 to row + 6, which puts the reason at row + 7.
    EXPECT_EQ(r.Log.mid(row + 2, 5), (QStringList{u"CREATE TABLE t ("_s, u"a int,"_s, u"b int,"_s,
                                                  u"  -- (中略) --"_s, u"e int"_s}));
    EXPECT_EQ(r.Log.value(row + 7), krscript::kFailed);
}

TEST(ScriptImportTest, ALaterStatementOfAFailedBatchDoesNotChangeTheModel)
{
    // The ALTER fails at its second action: the default of the first is not applied.
    TestModel m(dtPostgreSQL);
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(), u"CREATE TABLE t (a int);\nALTER TABLE t ALTER a SET DEFAULT 1, ALTER nope SET NOT NULL;"_s,
        dtPostgreSQL);
    EXPECT_EQ(r.ErrorCount, 1);
    // A default appears in the dump as "D=", so the bare "a INT" shows that SET DEFAULT 1 was held
    // back. The CREATE TABLE before it is a batch of its own and stays.
    EXPECT_EQ(scripttest::Dump(m.Root()), QStringList{u"T t: a INT"_s});
}

// Two runs on one model, because Encoding applies to all files of a run: the first file is UTF-8,
// read with 2, and the second is UTF-16, read with 3.
TEST(ScriptImportTest, FilesInEncodingsAndStatementsAcrossThem)
{
    QTemporaryDir dir;
    const QString a = WriteFile(dir, u"a.sql"_s, u"CREATE TABLE 顧客 (id int PRIMARY KEY);\n"_s.toUtf8());
    QByteArray utf16;
    const QString text = u"CREATE TABLE 注文 (id int, 顧客id int REFERENCES 顧客 (id));\n"_s;
    // Writes each UTF-16 unit low byte first and without a byte order mark, so 'C' (0x0043)
    // becomes 43 00. The import has to rely on the Encoding option here.
    for (QChar ch : text) {
        utf16.append(char(ch.unicode() & 0xff));
        utf16.append(char(ch.unicode() >> 8));
    }
    const QString b = WriteFile(dir, u"b.sql"_s, utf16);
    TestModel m(dtPostgreSQL);
    TkrScriptImportOptions o;
    o.Files = {a};
    o.Encoding = 2;
    // This result is not looked at, but the second run depends on it: the foreign key of 注文 needs
    // 顧客 in the model.
    RunScriptImport(m.Root(), o);
    o.Files = {b};
    o.Encoding = 3;
    const TkrScriptImportResult r = RunScriptImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    // The second run knows the first run's table; its foreign key is made.
    const QStringList d = scripttest::Dump(m.Root());
    // The script gives the foreign key no name, so it gets one built from table and column: 注文,
    // 顧客id and the ending _fkey. The arrow runs from the referenced table to the referencing one.
    EXPECT_TRUE(d.contains(u"R 注文_顧客id_fkey 顧客->注文 nonid del=none upd=none [顧客id=id]"_s))
        << d.join(u'\n').toStdString();
    // The log of a run opens with an empty row, then the file name without its directory, the
    // reading phase and the normal end.
    EXPECT_EQ(r.Log.mid(0, 4), (QStringList{QString(), u"スクリプト取込 [ b.sql ]"_s,
                                            u"テーブル情報を読込中..."_s, u"《正常終了》"_s}));
    EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを終了しました。"_s);
}

// The unreadable file stands between two readable ones, which shows that tables read before it
// stay in the model and that files after it are not started.
TEST(ScriptImportTest, AFileThatIsNotTextStopsTheRun)
{
    QTemporaryDir dir;
    const QString good = WriteFile(dir, u"good.sql"_s, "CREATE TABLE t (a int);");
    // The length is passed because the data contains zero bytes; taken as a C string it would end
    // at the first one and give an empty file.
    const QString binary = WriteFile(dir, u"bin.sql"_s, QByteArray("\x00\x01\xff\xfe\x00", 5));
    const QString later = WriteFile(dir, u"later.sql"_s, "CREATE TABLE u (a int);");
    // With encoding 3 the run already ends at good.sql: it is plain ASCII of 23 bytes, which does
    // not divide into two-byte units. With 2 it is read, and bin.sql is the file that fails.
    for (int encoding : {2, 3}) {
        SCOPED_TRACE(encoding);
        TestModel m(dtPostgreSQL);
        TkrScriptImportOptions o;
        o.Files = {good, binary, later};
        o.Encoding = encoding;
        // Each file reached is announced with its place in the list, the
        // one that fails to load too; none after it.
        QStringList started;
        // The empty third argument leaves out the stop request; the fourth is told the index from
        // 0 and the number of files, so bin.sql is announced as 1/3.
        const TkrScriptImportResult r =
            RunScriptImport(m.Root(), o, {}, [&](int index, int count) { started << u"%1/%2"_s.arg(index).arg(count); });
        EXPECT_EQ(started, encoding == 2 ? QStringList({u"0/3"_s, u"1/3"_s}) : QStringList({u"0/3"_s}));
        EXPECT_TRUE(r.LoadFailed);
        // With no failed statement before it, the message is the load failure alone, without the
        // closing sentence and without the file's path.
        EXPECT_EQ(r.EndMessage(), u"テキストでないか、ファイルが使用中です。"_s);
        // Nothing is rolled back when a file cannot be loaded: table t from good.sql remains with
        // encoding 2, while with 3 no file was read.
        EXPECT_EQ(m->Entities().Count(), encoding == 2 ? 1 : 0);
    }
    TestModel m(dtPostgreSQL);
    TkrScriptImportOptions o;
    // The path exists but cannot be read as a file, which has to count as a load failure too.
    o.Files = {dir.path()}; // a folder
    EXPECT_TRUE(RunScriptImport(m.Root(), o).LoadFailed);
}

// Both kinds of failure in one run: a statement error, which lets the run go on, and then a file
// that ends it. The end message has to report both.
TEST(ScriptImportTest, AFileThatCannotBeLoadedAfterAFailedStatementIsNamedInTheEndMessage)
{
    QTemporaryDir dir;
    // The missing parenthesis fails the statement. ErrStop is left unset, so the run still reaches
    // the second file.
    const QString bad = WriteFile(dir, u"bad.sql"_s, "CREATE TABLE b (x;");
    const QString binary = WriteFile(dir, u"bin.sql"_s, QByteArray("\x00\x01", 2));
    TestModel m(dtPostgreSQL);
    TkrScriptImportOptions o;
    o.Files = {bad, binary};
    const TkrScriptImportResult r = RunScriptImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 1);
    EXPECT_TRUE(r.LoadFailed);
    EXPECT_EQ(r.FailedFile, binary);
    // The parts are joined by CR LF: the closing sentence, the number of errors, then the load
    // failure followed by the full path of the file.
    EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを終了しました。\r\n( 1個のエラーが発生しました )\r\n"
                              u"テキストでないか、ファイルが使用中です。 "_s +
                                  binary);
}

// Covers both forms, the comment on the table itself and the one on a column; in either case it is
// the missing table that is reported.
TEST(ScriptImportTest, ACommentOnATableTheModelLacksFails)
{
    for (const char *text : {"COMMENT ON TABLE nowhere IS 'x';", "COMMENT ON COLUMN nowhere.a IS 'x';"}) {
        SCOPED_TRACE(text);
        TestModel m(dtPostgreSQL);
        const TkrScriptImportResult r = ImportScriptText(m.Root(), QString::fromLatin1(text), dtPostgreSQL);
        EXPECT_EQ(r.ErrorCount, 1);
        // Log is a list, so contains() wants a row equal to the whole text. Tests that look for a
        // fragment of a row join the log first.
        EXPECT_TRUE(r.Log.contains(u"対象テーブルが見つかりませんでした"_s)) << r.Log.join(u'\n').toStdString();
    }
}

// A comment on a column the table lacks fails the statement, which the log
// names, and the table stays as it was.
TEST(ScriptImportTest, ACommentOnAColumnTheTableLacksFails)
{
    // The third case addresses a view's column in the same syntax as a table's. The name must be
    // looked up among the views as well, or the statement would fail.
    const struct
    {
        const char *script;
        bool fails;
    } cases[] = {
        {"CREATE TABLE t (a int);\nCOMMENT ON COLUMN t.b IS 'x';", true},
        {"CREATE TABLE t (a int);\nCOMMENT ON COLUMN t.a IS 'x';", false},
        {"CREATE TABLE t (a int);\nCREATE VIEW v AS SELECT a FROM t;\nCOMMENT ON COLUMN v.a IS 'x';", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        TestModel m(dtPostgreSQL);
        const TkrScriptImportResult r = ImportScriptText(m.Root(), QString::fromLatin1(c.script), dtPostgreSQL);
        EXPECT_EQ(r.ErrorCount, c.fails ? 1 : 0) << r.Log.join(u'\n').toStdString();
        // Checked in both directions: the fragment about something missing must be in the log when
        // the case fails and must be absent when it does not.
        EXPECT_EQ(r.Log.join(u'\n').contains(u"がありません"_s), c.fails) << r.Log.join(u'\n').toStdString();
        // The table outlives the failed comment, and the view of the third case is not counted
        // among the entities.
        EXPECT_EQ(m->Entities().Count(), 1);
    }
}

// A view column is known by its alias: its comment becomes its definition.
TEST(ScriptImportTest, AViewColumnCommentFindsTheColumnByItsAlias)
{
    // The column's expression is sum(t.a), so only the alias "total" can match the name in the
    // COMMENT statement.
    TestModel m(dtPostgreSQL);
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(),
        u"CREATE TABLE t (a int);\nCREATE VIEW v AS SELECT sum(t.a) AS total FROM t;\n"
        "COMMENT ON COLUMN v.total IS '合計';"_s,
        dtPostgreSQL);
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    ASSERT_EQ(m->Views().Count(), 1);
    const TkrViewColumnList &cols = (*m->Views().begin())->Columns();
    // Stops here when the count is wrong, since the next check reads column 0.
    ASSERT_EQ(cols.Count(), 1);
    EXPECT_EQ(cols.GetDefinition(0), u"合計"_s);
}

// A comment on a view column lands on the column the server names so, also
// when written in another letter case; one the view lacks fails its statement
// naming the column, and the run does not end with the plain success message.
TEST(ScriptImportTest, AViewColumnCommentLandsOrFails)
{
    // The PostgreSQL cases find a column by its plain name, by the name after a table prefix, by a
    // quoted name, and by the view's own column list: in v (x, y), v.Y is the second column, index
    // 1. The expression a + 1 is not known as "a", so a comment on v.a fails there.
    const struct
    {
        TkrDatabaseType type;
        QString script;
        int column; // the column that gets the comment; -1: the statement fails
        // The name as the log must print it, read only when column is -1.
        const char *missing;
    } cases[] = {
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT a FROM t;\nCOMMENT ON COLUMN v.a IS 'x';"_s, 0, ""},
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT t.A FROM t;\nCOMMENT ON COLUMN v.a IS 'x';"_s, 0, ""},
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT a, t.\"B\" FROM t;\nCOMMENT ON COLUMN v.\"B\" IS 'x';"_s, 1, ""},
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT a, t.\"B\" FROM t;\nCOMMENT ON COLUMN v.b IS 'x';"_s, 1, ""},
        {dtPostgreSQL, u"CREATE VIEW v (x, y) AS SELECT a, t.\"B\" FROM t;\nCOMMENT ON COLUMN v.Y IS 'x';"_s, 1,
         ""},
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT a FROM t;\nCOMMENT ON COLUMN v.b IS 'x';"_s, -1, "b"},
        {dtPostgreSQL, u"CREATE VIEW v AS SELECT a + 1 FROM t;\nCOMMENT ON COLUMN v.a IS 'x';"_s, -1, "a"},
        {dtSQLServer,
         u"CREATE VIEW v AS SELECT a FROM t\nGO\nEXEC sp_addextendedproperty 'MS_Description', N'x', "
         u"'SCHEMA', N'dbo', 'VIEW', N'v', 'COLUMN', N'A'\nGO"_s,
         0, ""},
        {dtSQLServer,
         u"CREATE VIEW v AS SELECT a FROM t\nGO\nEXEC sp_addextendedproperty 'MS_Description', N'x', "
         u"'SCHEMA', N'dbo', 'VIEW', N'v', 'COLUMN', N'z'\nGO"_s,
         -1, "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        TestModel m(c.type);
        // Each database type needs its own statement end, GO or a semicolon, and its own quotes
        // around B. The semicolon or GO also keeps this table out of the batch that follows.
        const QString table =
            c.type == dtSQLServer ? u"CREATE TABLE t (a int, [B] int)\nGO\n"_s : u"CREATE TABLE t (a int, \"B\" int);\n"_s;
        const TkrScriptImportResult r = ImportScriptText(m.Root(), table + c.script, c.type);
        const std::string log = r.Log.join(u'\n').toStdString();
        // The view is a statement of its own, so it is there even when the comment fails. The next
        // line dereferences begin(), hence the ASSERT.
        ASSERT_EQ(m->Views().Count(), 1) << log;
        const TkrViewColumnList &cols = (*m->Views().begin())->Columns();
        // Looks at every column and not just the target, so a comment that lands on a neighbour is
        // caught too. With column -1 no index matches, and all definitions must be empty.
        for (qsizetype i = 0; i < cols.Count(); ++i) {
            EXPECT_EQ(cols.GetDefinition(i), i == c.column ? u"x"_s : QString()) << i << "\n" << log;
            // Also holds for the view over a + 1, whose column has no name in the script.
            EXPECT_FALSE(cols.GetName(i).isEmpty()) << i << "\n" << log;
        }
        EXPECT_EQ(r.ErrorCount, c.column < 0 ? 1 : 0) << log;
        if (c.column < 0) {
            EXPECT_TRUE(r.Log.join(u'\n').contains(u"列 %1 がありません"_s.arg(QLatin1StringView(c.missing))))
                << log;
            EXPECT_NE(r.EndMessage(), u"スクリプトの取り込みを終了しました。"_s);
        }
    }
}

// An extended property on a table column the table lacks fails as a comment does.
TEST(ScriptImportTest, AColumnPropertyOnAMissingColumnFails)
{
    TestModel m(dtSQLServer);
    // GO ends each batch, so the table is complete before the property is read, and the failure of
    // the property does not take the table with it.
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(),
        u"CREATE TABLE t (a int)\nGO\nEXEC sp_addextendedproperty 'MS_Description', N'x', "
        u"'SCHEMA', N'dbo', 'TABLE', N't', 'COLUMN', N'z'\nGO"_s,
        dtSQLServer);
    EXPECT_EQ(r.ErrorCount, 1);
    EXPECT_TRUE(r.Log.join(u'\n').contains(u"列 z がありません"_s)) << r.Log.join(u'\n').toStdString();
}

// A description of a table or view the script does not have fails its
// statement as ALTER TABLE on an unknown table does, naming the line; a
// description of something the model keeps none for is named as not read.
TEST(ScriptImportTest, APropertyOnAMissingTableFails)
{
    const QString head = u"CREATE TABLE t (a int)\nGO\nCREATE VIEW v AS SELECT a FROM t\nGO\n"_s;
    const struct
    {
        const char *what;
        QString call;
        int errors;
        // Statements that were read past without being an error. A case has either an error or one
        // of these, and the last case has neither.
        int passedOver;
    } cases[] = {
        {"table", u"'SCHEMA', N'dbo', 'TABLE', N'NoSuchTable'"_s, 1, 0},
        {"named arguments", u"@level0type = N'SCHEMA', @level0name = N'dbo', @level1type = N'TABLE', "
                            u"@level1name = N'NoSuchTable'"_s, 1, 0},
        {"column of a missing table", u"'SCHEMA', N'dbo', 'TABLE', N'NoSuchTable', 'COLUMN', N'a'"_s, 1, 0},
        {"view", u"'SCHEMA', N'dbo', 'VIEW', N'NoSuchView'"_s, 1, 0},
        {"table in another schema", u"'SCHEMA', N'other', 'TABLE', N't'"_s, 1, 0},
        {"a procedure's description", u"'SCHEMA', N'dbo', 'PROCEDURE', N'p'"_s, 0, 1},
        {"an index's description", u"'SCHEMA', N'dbo', 'TABLE', N't', 'INDEX', N'ix'"_s, 0, 1},
        {"the table's own", u"'SCHEMA', N'dbo', 'TABLE', N't'"_s, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m(dtSQLServer);
        const TkrScriptImportResult r = ImportScriptText(
            m.Root(), head + u"EXEC sp_addextendedproperty 'MS_Description', N'x',\n  "_s + c.call + u"\nGO"_s,
            dtSQLServer);
        const QString log = r.Log.join(u'\n');
        EXPECT_EQ(r.ErrorCount, c.errors) << log.toStdString();
        EXPECT_EQ(r.PassedOver, c.passedOver) << log.toStdString();
        if (c.errors > 0) {
            // The position is that of the object's name and not of the EXEC. 'No covers both
            // NoSuchTable and NoSuchView, and 't' is the table asked for in the schema "other".
            EXPECT_TRUE(log.contains(u"（6行目 'No"_s) || log.contains(u"（6行目 't'"_s)) << log.toStdString();
            EXPECT_TRUE(log.contains(krscript::kTableNotFound)) << log.toStdString();
            // The dump shows a description as "C=". This matters most for the case with another
            // schema, where the description must not end up on the existing table t.
            EXPECT_FALSE(scripttest::Dump(m.Root()).join(u'\n').contains(u"C=x"_s));
        }
        // A statement passed over also keeps the run from ending with the plain success message,
        // although ErrorCount is 0.
        if (c.errors + c.passedOver > 0)
            EXPECT_NE(r.EndMessage(), u"スクリプトの取り込みを終了しました。"_s);
        else
            EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを終了しました。"_s);
    }
}

// The same file of three statements, with the middle one bad, is run in three ways: going on after
// the error, stopping at it, and stopping on request.
TEST(ScriptImportTest, StopOnErrorAndStopRequest)
{
    QTemporaryDir dir;
    const QString f =
        WriteFile(dir, u"f.sql"_s, "CREATE TABLE a (x int);\nCREATE TABLE b (x;\nCREATE TABLE c (x int);");
    {
        TestModel m(dtPostgreSQL);
        TkrScriptImportOptions o;
        o.Files = {f};
        const TkrScriptImportResult r = RunScriptImport(m.Root(), o);
        EXPECT_EQ(r.ErrorCount, 1);
        // Tables a and c: reading resumes with the statement after the failed one.
        EXPECT_EQ(m->Entities().Count(), 2);
        EXPECT_EQ(r.FileCompleted, QList<bool>{false});
        EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを終了しました。\r\n( 1個のエラーが発生しました )"_s);
    }
    {
        TestModel m(dtPostgreSQL);
        TkrScriptImportOptions o;
        o.Files = {f};
        // The run now ends at b, so c is never made and a is the only table.
        o.ErrStop = true;
        const TkrScriptImportResult r = RunScriptImport(m.Root(), o);
        EXPECT_TRUE(r.Stopped);
        EXPECT_EQ(m->Entities().Count(), 1);
    }
    {
        TestModel m(dtPostgreSQL);
        // Makes a completion step due, so that its missing log row below means the step was left
        // out.
        m.Options().InferPK = true;
        TkrScriptImportOptions o;
        o.Files = {f};
        int asked = 0;
        // The callback answers false the first time and true from the second call on, so the run
        // makes table a and is then told to stop.
        const TkrScriptImportResult r = RunScriptImport(m.Root(), o, [&asked] { return ++asked > 1; });
        EXPECT_TRUE(r.Stopped);
        EXPECT_EQ(m->Entities().Count(), 1);
        EXPECT_FALSE(r.Log.contains(u"主キーを推定中..."_s)); // no completion after a stop
        EXPECT_EQ(r.FileCompleted, QList<bool>{false}) << "a file read in part is not completed";
        EXPECT_EQ(r.EndMessage(), u"スクリプトの取り込みを中断しました。"_s);
    }
}

// Neither table declares a primary key or a foreign key. The unique constraint over the NOT NULL
// column of p becomes its primary key, and the column id of c, which has the same name, is then
// linked to it.
TEST(ScriptImportTest, CompletionInfersKeysAndRelationships)
{
    TestModel m(dtPostgreSQL);
    m.Options().InferPK = true;
    m.Options().InferFKName = true;
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(),
        u"CREATE TABLE p (id int NOT NULL, CONSTRAINT p_uk UNIQUE (id));\nCREATE TABLE c (id int);"_s,
        dtPostgreSQL);
    const QStringList d = scripttest::Dump(m.Root());
    // p_uk is listed as PK and no longer as a unique constraint, and it keeps its name.
    EXPECT_EQ(scripttest::Text(d.mid(0, 3)),
              scripttest::Text({u"T p: id INT NN"_s, u"  PK p_uk/p_uk(id)"_s, u"T c: id INT"_s}));
    EXPECT_TRUE(d.value(3).startsWith(u"R c_id_fkey p->c nonid"_s)) << scripttest::Text(d);
    EXPECT_TRUE(r.Log.contains(u"主キーを推定中..."_s));
    EXPECT_TRUE(r.Log.contains(u"リレーションを推定中..."_s));
}

// A foreign key the model cannot carry whole is named, never dropped unseen.
TEST(ScriptImportTest, ForeignKeysTheModelCannotLinkAreLogged)
{
    // Three foreign keys with three outcomes: fk_gone has no table to refer to and makes no
    // relationship, fk_x refers to a column without a key and makes one without column pairs, and
    // fk_p is linked whole.
    TestModel m(dtPostgreSQL);
    const TkrScriptImportResult r =
        ImportScriptText(m.Root(),
                         u"CREATE TABLE p (id int PRIMARY KEY, x int);\n"
                         "CREATE TABLE c (id int, CONSTRAINT fk_gone FOREIGN KEY (id) REFERENCES gone (id),"
                         " CONSTRAINT fk_x FOREIGN KEY (id) REFERENCES p (x), CONSTRAINT fk_p FOREIGN KEY (id)"
                         " REFERENCES p (id));"_s,
                         dtPostgreSQL);
    // fk_x and fk_p; only fk_gone is left out.
    EXPECT_EQ(m->Relations().Count(), 2);
    EXPECT_TRUE(r.Log.contains(
        u"c.fk_gone: 参照先のテーブル gone がモデルにないため、リレーションを作りませんでした。"_s))
        << r.Log.join(u'\n').toStdString();
    EXPECT_TRUE(
        r.Log.contains(u"c.fk_x: 参照先の列を覆うキーがないため、列の対応なしで読みました (DDL には書かれません)。"_s));
    // Such notes start with the table and constraint name, so no row may begin with c.fk_p, the
    // key that lost nothing.
    for (const QString &line : r.Log)
        EXPECT_FALSE(line.startsWith(u"c.fk_p"_s)) << line.toStdString();
}

// OLD_EMP exists before the run and contains the dictionary entry EMP. Naming every table of the
// model could change its hand-made name, which must stay.
TEST(ScriptImportTest, NameDictionaryNamesOnlyTheRunsObjects)
{
    TestModel m(dtPostgreSQL);
    m.Table(u"OLD_EMP"_s, u"手で付けた名前"_s);
    m->NameTable().Add(u"EMP"_s, u"社員"_s, ctPart);
    m->NameTable().Add(u"NAME"_s, u"氏名"_s, ctAll);
    // Table and column names are controlled separately, so both options have to point at the
    // dictionary.
    m.Options().EntityNameType = ntNameTable;
    m.Options().AttrNameType = ntNameTable;
    QTemporaryDir dir;
    TkrScriptImportOptions o;
    o.Files = {WriteFile(dir, u"a.sql"_s, "CREATE TABLE EMP (NAME text);")};
    RunScriptImport(m.Root(), o);
    // The unquoted names are stored in lower case, as PostgreSQL does, yet they still find the
    // upper-case entries EMP and NAME.
    EXPECT_EQ(scripttest::Text(scripttest::Dump(m.Root())),
              scripttest::Text({u"T OLD_EMP/手で付けた名前: "_s, u"T emp/社員: name/氏名 TEXT"_s}));
}

// A table the script makes again stands where the old one stood, on every
// page that showed it, measured for what it shows; a page that did not show
// it gets no box of it.
TEST(ScriptImportTest, ReplacedTablesKeepTheirBoxes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sales.zev"_s);
    // Works on a copy in the temporary directory, so the fixture stays as it is. KR_TEST_FIXTURES
    // must name the fixture directory, otherwise the copy fails and the test ends here.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &root = *doc.Instance();
    // Add mode together with replacing: the model's other tables are kept, and one of the same
    // name is made anew.
    root.DBOption.AddReverse = true;
    root.DBOption.AddRevReplace = true;
    // Looks the table up by name at each call, because the run replaces it and a pointer taken
    // before may no longer be the one in the model.
    auto customer = [&root] {
        for (TkrEntityInstance *e : root.Entities())
            if (e->PhysicalName() == u"CUSTOMER"_s)
                return e;
        return static_cast<TkrEntityInstance *>(nullptr);
    };
    TkrModelView *main = doc.MainModel();
    ASSERT_NE(main, nullptr);
    auto *sub = new TkrModelView(&doc);
    sub->SetCaption(u"顧客"_s);
    new TkrEntity(sub, customer());
    // Gives the box a known place and size on the second page, to compare with after the run. The
    // third page gets no box of the table.
    krtest::BoxOf(customer(), sub)->SetOrgRect(Bounds(400, 300, 150, 90));
    auto *other = new TkrModelView(&doc);
    other->SetCaption(u"他"_s);
    // A copy taken before the run; afterwards the box belongs to the new table.
    const TRect onMain = krtest::BoxOf(customer(), main)->OrgRect();

    TkrScriptImportOptions o;
    o.DBType = dtOracle;
    o.Files = {
        WriteFile(dir, u"a.sql"_s,
                  "CREATE TABLE CUSTOMER (CUSTOMER_ID NUMBER(10) NOT NULL, CUSTOMER_NAME VARCHAR2(100),"
                  " CUSTOMER_REMARKS_FOR_THE_SALES_TEAM VARCHAR2(200),"
                  " CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID));")};
    const TkrScriptImportResult r = RunScriptImport(root, o);
    const std::string log = r.Log.join(u'\n').toStdString();
    ASSERT_NE(customer(), nullptr) << log;
    // The three columns are those of the script, so what is measured below is the new table. Its
    // long third column name gives the box something to be measured for.
    ASSERT_EQ(customer()->Attributes().Count(), 3) << log;
    const struct
    {
        const TkrModelView *page;
        TRect was;
    } stood[] = {{main, onMain}, {sub, Bounds(400, 300, 150, 90)}};
    for (const auto &s : stood)
        krtest::ExpectBoxWhereItStood(customer(), s.page, s.was, log);
    EXPECT_EQ(krtest::BoxOf(customer(), other), nullptr);
}

// Adding to a model without permission to overwrite is refused with an exception, not with an
// error in the result.
TEST(ScriptImportTest, AddModeWithoutOverwriteIsRefused)
{
    TestModel m(dtPostgreSQL);
    m.Options().AddReverse = true;
    m.Options().AddRevReplace = false;
    QTemporaryDir dir;
    TkrScriptImportOptions o;
    o.Files = {WriteFile(dir, u"a.sql"_s, "CREATE TABLE t (a int);")};
    // Written out instead of EXPECT_THROW because the text of the exception is checked as well;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        RunScriptImport(m.Root(), o);
        ADD_FAILURE() << "not refused";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"既存オブジェクトは上書きで設定してください"_s);
    }
    // The refusal comes before anything of the file reaches the model.
    EXPECT_EQ(m->Entities().Count(), 0);
}

TEST(ScriptImportTest, TypesWithoutAGrammarAreRefused)
{
    // Every type of the program has a grammar; a type number a damaged
    // model file may carry has none.
    for (int t = 0; t < kDatabaseTypeCount; ++t) {
        TkrModelInstance model;
        // The target refers to the model, so the model is declared first and outlives it.
        TkrScriptTarget target(model);
        EXPECT_NE(NewScriptGrammar(TkrDatabaseType(t), target), nullptr) << t;
    }
    TestModel m(dtOracle);
    // Valid types run from 0 to kDatabaseTypeCount - 1, so this is the first number past them.
    const auto unknown = TkrDatabaseType(kDatabaseTypeCount);
    EXPECT_THROW(ImportScriptText(m.Root(), u"CREATE TABLE t (a int)\n/"_s, unknown), EkrError);
    EXPECT_EQ(m.Root().Entities().Count(), 0);
}

} // namespace
