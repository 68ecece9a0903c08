// MySQL statements of the DDL script import, one grammar rule per case with
// the smallest statement that shows it.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using scripttest::Case;

namespace {

// Ties a table of cases to MySQL and hands it to the shared runner, so the tables below hold only
// a title, a script and the expected model lines. The range is half-open, as std::begin and
// std::end give it. setUp gets the model instance. Left out, it is an empty std::function, which
// must be tested before it is called.
void MysRunCases(const Case *begin, const Case *end,
                 const std::function<void(TkrModelInstance &)> &setUp = {})
{
    scripttest::RunCases(dtMySQL, begin, end, setUp);
}

// Shows how a column reads in the expected lines: name, type, then NN for NOT NULL, D= for the
// default and R= for the rule. Length and scale are printed as a pair, so int(11) comes out as
// INT(11,0) and decimal(10,2) as DECIMAL(10,2); a type written without a length has no brackets.
// AUTO_INCREMENT has no mark of its own and is expected in the place of the default.
TEST(MysScriptTest, CreateTableColumns)
{
    // Each case is a title for the failure message, the script, and the whole model as lines. In
    // the unsigned case "m int(5) unsigned zerofill" becomes INT UNSIGNED(5,0): the word joins the
    // type name, the length moves behind it and zerofill leaves no trace. Quotes in a name are
    // undone, so `a``b` is expected as a`b, while quotes in a default or an ENUM list stay as the
    // script wrote them.
    const Case cases[] = {
        {"auto increment",
         u"CREATE TABLE t (id int(11) NOT NULL AUTO_INCREMENT, b int);"_s,
         {u"T t: id INT(11,0) NN D=AUTO_INCREMENT; b INT"_s}},
        {"length and scale; default null is no default, as the catalogue reads it",
         u"CREATE TABLE t (price decimal(10,2) DEFAULT NULL);"_s,
         {u"T t: price DECIMAL(10,2)"_s}},
        {"enum values are the rule",
         u"CREATE TABLE t (kind enum('a','b','it''s') DEFAULT 'a');"_s,
         {u"T t: kind ENUM D='a' R=('a','b','it''s')"_s}},
        {"set values", u"CREATE TABLE t (f set('x','y'));"_s, {u"T t: f SET R=('x','y')"_s}},
        {"unsigned stays with the type",
         u"CREATE TABLE t (n int unsigned, m int(5) unsigned zerofill);"_s,
         {u"T t: n INT UNSIGNED; m INT UNSIGNED(5,0)"_s}},
        {"backquoted names keep case and blanks",
         u"CREATE TABLE `db`.`My Tab` (`a``b` int);"_s,
         {u"T db.My Tab: a`b INT"_s}},
        {"character set and collation pass, on update stays with the default",
         u"CREATE TABLE t (a varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
         "u timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, c char(2) CHARSET ascii);"_s,
         {u"T t: a VARCHAR(20,0) NN; u TIMESTAMP NN D=CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP; c CHAR(2,0)"_s}},
        {"fractional seconds in a default",
         u"CREATE TABLE t (d datetime(6) DEFAULT current_timestamp(6));"_s,
         {u"T t: d DATETIME(6,0) D=current_timestamp(6)"_s}},
        {"a string default keeps its quotes",
         u"CREATE TABLE t (s varchar(9) NOT NULL DEFAULT 'O''Brien');"_s,
         {u"T t: s VARCHAR(9,0) NN D='O''Brien'"_s}},
        {"a generated column",
         u"CREATE TABLE t (a int, b int GENERATED ALWAYS AS (a + 1) STORED, c int);"_s,
         {u"T t: a INT; b INT; c INT"_s}},
        {"temporary, if not exists", u"CREATE TEMPORARY TABLE IF NOT EXISTS t (a int);"_s, {u"T t: a INT"_s}},
    };
    // None of these scripts has a COMMENT clause, so the model needs no set-up.
    MysRunCases(std::begin(cases), std::end(cases));
}

// The BINARY attribute was dropped without a word: a binary-compared column
// came back case-insensitive. It is the binary collation of the column's set.
TEST(MysScriptTest, TheBinaryAttributeIsTheBinaryCollationOfTheColumnsSet)
{
    // These rows have a struct of their own because the lines that Case compares show no
    // collation: above, a column with COLLATE utf8mb4_bin is expected as just VARCHAR(20,0) NN.
    // Here the attribute is asked for its collation directly.
    const struct
    {
        const char *what;
        QString script;
        // Empty means that no set could be found for the column, which also turns on the check of
        // the log text at the end of the loop.
        QString collate; // of column p
        // Compared with whether PassedOver is above zero, not with a count. It is true where a set
        // or collation stands at the table or none is given at all, and false where the column
        // names its own set.
        bool named;      // the log names what it could not read
    } cases[] = {
        {"the table's default set",
         u"CREATE TABLE staff (id int PRIMARY KEY, p varchar(40) BINARY) DEFAULT CHARSET=utf8mb4;"_s,
         u"utf8mb4_bin"_s, true},
        {"the table's default collation",
         u"CREATE TABLE staff (id int, p varchar(40) BINARY NOT NULL) COLLATE=latin1_swedish_ci;"_s,
         u"latin1_bin"_s, true},
        {"the column's own set, either side",
         u"CREATE TABLE staff (p char(4) BINARY CHARACTER SET ascii);"_s, u"ascii_bin"_s, false},
        {"the column's own set before it", u"CREATE TABLE staff (p text CHARACTER SET utf8 BINARY);"_s,
         u"utf8_bin"_s, false},
        {"no set known: named", u"CREATE TABLE staff (p varchar(40) BINARY);"_s, QString(), true},
        {"added later", u"CREATE TABLE staff (id int) DEFAULT CHARSET=utf8mb4;\nALTER TABLE staff ADD p varchar(9) BINARY;"_s,
         u"utf8mb4_bin"_s, true},
        {"redefined", u"CREATE TABLE staff (p int) DEFAULT CHARSET=latin1;\nALTER TABLE staff MODIFY p varchar(9) BINARY;"_s,
         u"latin1_bin"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each row: all the scripts create a table called staff, and the check
        // below counts on there being just one.
        TestModel m(dtMySQL);
        const TkrScriptImportResult r = ImportScriptText(m.Root(), c.script, dtMySQL);
        // Passing something over is not an error. Even the row where BINARY cannot be resolved
        // must finish with an error count of zero and show up only in PassedOver and the log.
        EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
        // Fatal, because the next step takes the first entity. An ASSERT leaves the whole test, so
        // the rows after a failing one are not run.
        ASSERT_EQ(m->Entities().Count(), 1);
        // Looked up by name because its place differs: p follows id in some rows and is the only
        // column in others.
        TkrAttribute *p = nullptr;
        for (TkrAttribute *a : m->Entities()[0]->Attributes())
            if (a->ColumnName() == u"p")
                p = a;
        // Stops here when the column was not made, as the following line goes through the pointer.
        ASSERT_NE(p, nullptr);
        // In the second row the table has latin1_swedish_ci, a collation of the set latin1, so
        // BINARY gives latin1_bin and not the table's own collation. The last two rows reach the
        // same result through ALTER TABLE, where the set must be remembered from the earlier
        // CREATE TABLE. QString compares null and empty as equal, so the row without a set accepts
        // either.
        EXPECT_EQ(p->Collate(), c.collate);
        EXPECT_EQ(r.PassedOver > 0, c.named) << r.Log.join(u'\n').toStdString();
        // Where nothing could be derived, the log has to say which column and which attribute were
        // left, so that the user can find the place.
        if (c.collate.isEmpty())
            EXPECT_TRUE(r.Log.join(u'\n').contains(u"staff.p: 属性 BINARY"_s)) << r.Log.join(u'\n').toStdString();
    }
}

// A comment shows up twice in the expected lines: after the slash as the name taken from it, and
// after C= as the comment itself, as in note/メモ TEXT C=メモ. The escape case has two layers: C++
// turns the literal into say \'hi\' \\o/, which is what the script holds, and reading the SQL
// string turns that into say 'hi' \o/.
TEST(MysScriptTest, CommentsAndTableOptions)
{
    // The engine is expected after E= and the table comment after C=. Options with no place in
    // these lines, such as AUTO_INCREMENT=5, ROW_FORMAT and the PARTITION clause, must be read
    // over without an error or a trace. In the engine case the replace removes the line break and
    // the second bracket, so the script that runs is CREATE TABLE t (a int) ENGINE=InnoDB and so
    // on, with one closing bracket.
    const Case cases[] = {
        {"a column comment names the column",
         u"CREATE TABLE t (note text COMMENT 'メモ');"_s,
         {u"T t: note/メモ TEXT C=メモ"_s}},
        {"doubled and escaped quotes are undone",
         u"CREATE TABLE t (a int COMMENT 'it''s', b int COMMENT 'say \\'hi\\' \\\\o/');"_s,
         {u"T t: a/it's INT C=it's; b/say 'hi' \\o/ INT C=say 'hi' \\o/"_s}},
        {"engine, charset and table comment",
         u"CREATE TABLE t (a int)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8 COMMENT='受注';"_s.replace(u"\n)"_s,
                                                                                                   QString()),
         {u"T t/受注 C=受注 E=InnoDB: a INT"_s}},
        {"options in any order, with blanks",
         u"CREATE TABLE t (a int) COMMENT = 'x' AUTO_INCREMENT=5 ENGINE = MyISAM ROW_FORMAT=DYNAMIC;"_s,
         {u"T t/x C=x E=MyISAM: a INT"_s}},
        {"partitions pass",
         u"CREATE TABLE t (a int) ENGINE=InnoDB PARTITION BY HASH (a) PARTITIONS 4;"_s,
         {u"T t E=InnoDB: a INT"_s}},
    };
    // The name/comment pairs in the expected lines are written for a model prepared by this
    // set-up.
    MysRunCases(std::begin(cases), std::end(cases), scripttest::NamesFromComments);
}

// Lines indented by two blanks belong to the table line above them, and the R lines of foreign
// keys come after the last table. An R line reads parent->child, then the delete and update
// actions, then child column=parent column. A primary key makes its columns NN even where the
// script does not say NOT NULL; a unique key does not.
TEST(MysScriptTest, Keys)
{
    // Not used by name again: it matters only through its lifetime, which must span the run of the
    // cases at the end of the test.
    scripttest::PrefixedKeyNames keyNames;
    // Unnamed keys are numbered without regard to case. For KEY (a), KEY (a, b), UNIQUE (b), KEY
    // (A) the names are a, then a_2 as a is taken, then b, then a_3, with A found as column a. A
    // prefix sets a length only on a type that takes one and has none: body(100) makes
    // TEXT(100,0), while v(10) leaves VARCHAR(200,0) and m(5) leaves MEDIUMTEXT bare. An unnamed
    // foreign key is numbered by its table, as in c_ibfk_1, and its index is not doubled when the
    // table already has KEY (pid).
    const Case cases[] = {
        {"a column key is named PRIMARY, as the server names every primary key",
         u"CREATE TABLE t (id int PRIMARY KEY);"_s,
         {u"T t: id INT NN"_s, u"  PK PRIMARY/PRIMARY(id)"_s}},
        {"column key with a constraint name",
         u"CREATE TABLE t (id int CONSTRAINT pk_x PRIMARY KEY);"_s,
         {u"T t: id INT NN"_s, u"  PK pk_x/pk_x(id)"_s}},
        {"column unique with a constraint name",
         u"CREATE TABLE t (c int CONSTRAINT uq_x UNIQUE KEY);"_s,
         {u"T t: c INT"_s, u"  UC uq_x(c) L=UQ_t"_s}},
        {"a table key is named PRIMARY; later elements are read",
         u"CREATE TABLE t (\n  a int,\n  b int,\n  c int,\n  CONSTRAINT x PRIMARY KEY (`b`,`a`),\n"
         "  KEY `ix_c` (`c`)\n);"_s,
         {u"T t: a INT NN; b INT NN; c INT"_s, u"  PK PRIMARY/PRIMARY(b,a)"_s, u"  IX ix_c(c)"_s}},
        {"a prefix gives a text its length",
         u"CREATE TABLE t (body text, v varchar(200), m mediumtext, PRIMARY KEY (`body`(100), v(10), m(5)));"_s,
         {u"T t: body TEXT(100,0) NN; v VARCHAR(200,0) NN; m MEDIUMTEXT NN"_s,
          u"  PK PRIMARY/PRIMARY(body,v,m)"_s}},
        {"unique keys with and without names",
         u"CREATE TABLE t (a int, b int, UNIQUE KEY `uq_a` (`a`), CONSTRAINT c_b UNIQUE (b), UNIQUE INDEX (a, b));"_s,
         {u"T t: a INT; b INT"_s, u"  UC uq_a(a)"_s, u"  UC c_b(b)"_s, u"  UC a(a,b)"_s}},
        {"unnamed keys take their first column's name, numbered where it is taken",
         u"CREATE TABLE t (a int, b int, KEY (a), KEY (a, b), UNIQUE (b), KEY (A));"_s,
         {u"T t: a INT; b INT"_s, u"  IX a(a)"_s, u"  IX a_2(a,b)"_s, u"  UC b(b)"_s, u"  IX a_3(a)"_s}},
        {"two keys and index options",
         u"CREATE TABLE t (a int, b int, KEY `k1` (`a`,`b`) USING BTREE, INDEX k2 (b DESC) COMMENT 'x');"_s,
         {u"T t: a INT; b INT"_s, u"  IX k1(a,b)"_s, u"  IX k2(b) desc=1"_s}},
        {"full-text and spatial keys are indexes that keep their kind",
         u"CREATE TABLE t (a text, g geometry NOT NULL, FULLTEXT KEY ft (a), SPATIAL INDEX sp (g));"_s,
         {u"T t: a TEXT; g GEOMETRY NN"_s, u"  IX ft(a) F=FULLTEXT `a`"_s, u"  IX sp(g) F=SPATIAL `g`"_s}},
        {"a foreign key makes no index of its own",
         u"CREATE TABLE p (id int, PRIMARY KEY (id));\n"
         "CREATE TABLE c (pid int, CONSTRAINT fk_x FOREIGN KEY (pid) REFERENCES p (id) ON DELETE SET NULL ON "
         "UPDATE CASCADE);"_s,
         {u"T p: id INT NN"_s, u"  PK PRIMARY/PRIMARY(id)"_s, u"T c: pid INT"_s,
          u"R fk_x p->c nonid del=setnull upd=cascade [pid=id]"_s}},
        {"a foreign key without CONSTRAINT, with an index name, which names the key",
         u"CREATE TABLE p (id int PRIMARY KEY);\n"
         "CREATE TABLE c (pid int, FOREIGN KEY ix_p (pid) REFERENCES p (id));"_s,
         {u"T p: id INT NN"_s, u"  PK PRIMARY/PRIMARY(id)"_s, u"T c: pid INT"_s,
          u"R ix_p p->c nonid del=restrict upd=restrict [pid=id]"_s}},
        {"an unnamed foreign key and the index the server makes for it",
         u"CREATE TABLE p (id int PRIMARY KEY);\n"
         "CREATE TABLE c (pid int, FOREIGN KEY (pid) REFERENCES p (id));\n"
         "CREATE TABLE d (pid int, FOREIGN KEY (pid) REFERENCES p (id), KEY (pid));"_s,
         {u"T p: id INT NN"_s, u"  PK PRIMARY/PRIMARY(id)"_s, u"T c: pid INT"_s, u"  IX pid(pid)"_s,
          u"T d: pid INT"_s, u"  IX pid(pid)"_s, u"R c_ibfk_1 p->c nonid del=restrict upd=restrict [pid=id]"_s,
          u"R d_ibfk_1 p->d nonid del=restrict upd=restrict [pid=id]"_s}},
        // A column's rule holds its ENUM or SET values here, so a check on
        // one column stays a check: as a rule it would not be written back.
        {"a check element",
         u"CREATE TABLE t (a int, b int, CONSTRAINT ck CHECK (a < b), CHECK (a > 0));"_s,
         {u"T t: a INT; b INT"_s, u"  CK ck a < b"_s, u"  CK  a > 0"_s}},
        {"a column's check is named after the column, as the server names it",
         u"CREATE TABLE t (a int CHECK (a > 0), e enum('x','y') CHECK (e <> 'y'));"_s,
         {u"T t: a INT; e ENUM R=('x','y')"_s, u"  CK a a > 0"_s, u"  CK e e <> 'y'"_s}},
    };
    MysRunCases(std::begin(cases), std::end(cases));
}

// Every script begins with the same table, so what differs from its plain dump is the work of the
// statement under test. A unique index made by CREATE INDEX is a UK line, while a unique key of a
// table is UC. The desc= list has one flag per key column, so (a, b DESC) gives 0,1.
TEST(MysScriptTest, IndexesViewsAndAlter)
{
    // Ends in a line break, so the statement added to it starts on a line of its own.
    const QString t = u"CREATE TABLE t (a int, b int, c text);\n"_s;
    // The dump of that table when its columns are untouched. Cases that change a column write the
    // line out in full, since even a prefix such as c(10) alters it to TEXT(10,0).
    const QString cols = u"T t: a INT; b INT; c TEXT"_s;
    // A functional key part has no column to name, so the index is expected with empty brackets
    // and the expression after F=. Line breaks in a view's text become blanks, which leaves one at
    // its end, and a view without a column list takes its names from the select items. MODIFY
    // replaces the whole definition of b: type, null rule, default and comment. The clauses of one
    // ALTER add up: after the drop, the rename and the engine, the table is u with E=InnoDB, and
    // DISABLE KEYS leaves nothing.
    const Case cases[] = {
        {"unique index, sort order",
         t + u"CREATE UNIQUE INDEX ix ON t (a, b DESC);"_s,
         {cols, u"  UK ix(a,b) desc=0,1"_s}},
        {"index with a prefix and options",
         t + u"CREATE INDEX ix USING BTREE ON t (c(10), a) COMMENT 'x';"_s,
         {u"T t: a INT; b INT; c TEXT(10,0)"_s, u"  IX ix(c,a)"_s}},
        {"a functional key part", t + u"CREATE INDEX ix ON t ((a + b));"_s, {cols, u"  IX ix() F=(a + b)"_s}},
        {"view over two lines",
         t + u"CREATE OR REPLACE VIEW v (x, y) AS\nSELECT a, b FROM t;"_s,
         {cols, u"V v [x,y] SELECT a, b FROM t "_s}},
        {"view of a dump: algorithm, definer, security",
         t + u"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v` AS select "
             "`t`.`a` AS `a` from `t`;"_s,
         {cols, u"V v [a] select `t`.`a` AS `a` from `t` "_s}},
        {"primary key added",
         t + u"ALTER TABLE t ADD CONSTRAINT pk_t PRIMARY KEY (`a`);"_s,
         {u"T t: a INT NN; b INT; c TEXT"_s, u"  PK PRIMARY/PRIMARY(a)"_s}},
        {"unique key added", t + u"ALTER TABLE t ADD UNIQUE (`b`);"_s, {cols, u"  UC b(b)"_s}},
        {"keys and a foreign key added in one statement",
         t + u"CREATE TABLE p (id int, PRIMARY KEY (id));\n"
             "ALTER TABLE t ADD KEY k (a), ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES p (id);"_s,
         {cols, u"  IX k(a)"_s, u"T p: id INT NN"_s, u"  PK PRIMARY/PRIMARY(id)"_s,
          u"R fk p->t nonid del=restrict upd=restrict [a=id]"_s}},
        {"modify: type, null rule, default and comment",
         t + u"ALTER TABLE t MODIFY b bigint NOT NULL DEFAULT 0 COMMENT 'x';"_s,
         {u"T t: a INT; b/x BIGINT NN D=0 C=x; c TEXT"_s}},
        {"change column",
         t + u"ALTER TABLE t CHANGE COLUMN a a2 int(11) NOT NULL AUTO_INCREMENT;"_s,
         {u"T t: a2 INT(11,0) NN D=AUTO_INCREMENT; b INT; c TEXT"_s}},
        {"table comment", t + u"ALTER TABLE t COMMENT 'y';"_s, {u"T t/y C=y: a INT; b INT; c TEXT"_s}},
        {"a column added", t + u"ALTER TABLE t ADD COLUMN d int NOT NULL;"_s, {cols + u"; d INT NN"_s}},
        {"drops and renames apply, engines and keys pass",
         t + u"ALTER TABLE t DROP COLUMN c, RENAME TO u, ENGINE=InnoDB, DISABLE KEYS;"_s,
         {u"T u E=InnoDB: a INT; b INT"_s}},
    };
    // The set-up is for the cases that expect b/x and t/y; the comment on an index leaves no mark
    // in its line.
    MysRunCases(std::begin(cases), std::end(cases), scripttest::NamesFromComments);
}

// A DROP in a script may take back what the same script made, but not a table that was in the
// model before the import began.
TEST(MysScriptTest, ADropLeavesTheModelsOwnTables)
{
    TestModel m(dtMySQL);
    // Put in before the import and without columns, which is why its line in the final check ends
    // right after the colon and a blank.
    m.Table(u"kept"_s);
    // With both options on, the table must still outlive the DROP.
    m.Options().AddReverse = true;
    m.Options().AddRevReplace = true;
    // The first DROP names made before it exists, which IF EXISTS allows; the second one finds the
    // table created in between and removes it.
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(), u"DROP TABLE IF EXISTS kept, made;\nCREATE TABLE made (a int);\nDROP TABLE made;\n"_s,
        dtMySQL);
    // Leaving kept in place is not reported as an error either.
    EXPECT_EQ(r.ErrorCount, 0) << scripttest::Text(r.Log);
    // Comparing the whole dump shows both halves at once: kept is still there and made is gone.
    EXPECT_EQ(scripttest::Text(scripttest::Dump(m.Root())), "T kept: ");
}

// These scripts are what a client or a dump tool writes, so they test where statements begin and
// end as much as what they say.
TEST(MysScriptTest, BatchesOfAClient)
{
    const Case cases[] = {
        {"statements ending on their last line, several on one line",
         u"CREATE TABLE a (x int); CREATE TABLE b (y int);\nCREATE TABLE c (\n  z int\n);"_s,
         {u"T a: x INT"_s, u"T b: y INT"_s, u"T c: z INT"_s}},
        {"version comments are read as the server runs them",
         u"/*!40101 SET NAMES utf8mb4 */;\n/*M!100616 CREATE TABLE m (x int) */;\n/*!50001 CREATE TABLE v (x "
         u"int) */;\n"
         "CREATE TABLE t (a int) /*!50100 PARTITION BY HASH (a) */;"_s,
         // MariaDB runs what "/*M!" holds.
         {u"T m: x INT"_s, u"T v: x INT"_s, u"T t: a INT"_s}},
        {"a dump's stand-ins for views are dropped before the views",
         u"CREATE TABLE t (a int);\nDROP TABLE IF EXISTS `v1`;\n/*!50001 DROP VIEW IF EXISTS `v1`*/;\n"
         "/*!50001 CREATE VIEW `v1` AS SELECT\n 1 AS `a` */;\n/*!50001 DROP TABLE IF EXISTS `v2`*/;\n"
         "/*!50001 CREATE TABLE `v2` (`a` tinyint NOT NULL) ENGINE=MyISAM */;\n"
         "/*!50001 DROP VIEW IF EXISTS `v1`*/;\n/*!50001 CREATE ALGORITHM=UNDEFINED */\n"
         "/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n/*!50001 VIEW `v1` AS select `t`.`a` "
         "AS `a` "
         "from `t` */;\n/*!50001 DROP TABLE IF EXISTS `v2`*/;\n/*!50001 DROP VIEW IF EXISTS `v2`*/;\n"
         "/*!50001 CREATE VIEW `v2` AS select `t`.`a` AS `a` from `t` */;"_s,
         {u"T t: a INT"_s, u"V v1 [a] select `t`.`a` AS `a` from `t` "_s,
          u"V v2 [a] select `t`.`a` AS `a` from `t` "_s}},
        {"delimiter blocks hide the bodies' semicolons",
         u"DELIMITER ;;\nCREATE DEFINER=`root`@`localhost` PROCEDURE p()\nBEGIN\n  CREATE TABLE x (a int);\n"
         "  SELECT 1;\nEND ;;\nDELIMITER ;\nCREATE TABLE t (a int);\nDELIMITER //\n"
         "CREATE FUNCTION f() RETURNS int DETERMINISTIC\nBEGIN\n  RETURN 1;\nEND//\ndelimiter ;\n"
         "CREATE TABLE u (b int);"_s,
         {u"T t: a INT"_s, u"T u: b INT"_s}},
        {"a trigger without a delimiter",
         u"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW\n"
         "  INSERT INTO log (n) VALUES ('t');\nCREATE TABLE t (a int);"_s,
         {u"T t: a INT"_s}},
        {"other statements pass",
         u"SET @saved_cs_client = @@character_set_client;\nDROP TABLE IF EXISTS `t`;\nUSE `shop`;\n"
         "LOCK TABLES `t` WRITE;\nINSERT INTO t VALUES (1,'a;b');\nUNLOCK TABLES;\nCREATE DATABASE x;\n"
         "CREATE TABLE t (a int);"_s,
         {u"T t: a INT"_s}},
    };
    MysRunCases(std::begin(cases), std::end(cases));
}

} // namespace

namespace {

// A bad statement fails its batch, leaves nothing of it and the run goes on.
TEST(MysScriptTest, BadInputFailsItsBatchOnly)
{
    // Each input is cut short or names something that does not exist. The table ok, with its
    // single column a, is there for the inputs that need a real target; nowhere and nope are never
    // created. The inputs have no final semicolon, as the loop adds it.
    const QString inputs[] = {
        u"CREATE TABLE"_s,
        u"CREATE TABLE t ("_s,
        u"CREATE TABLE t (a int,"_s,
        u"CREATE TABLE t (a int))"_s,
        u"CREATE TABLE t (a decimal(10, x))"_s,
        u"CREATE TABLE t (a enum('x',)"_s,
        u"CREATE TABLE t (a int COMMENT)"_s,
        u"CREATE TABLE t (a int COMMENT x)"_s,
        u"CREATE TABLE t (a text, KEY k (a(x)))"_s,
        u"CREATE TABLE t (a int, PRIMARY KEY (nope))"_s,
        u"CREATE TABLE t (a int, KEY k (nope))"_s,
        u"CREATE TABLE t (a int) COMMENT="_s,
        u"CREATE TABLE t (a int) ENGINE="_s,
        u"CREATE INDEX i ON nowhere (a)"_s,
        u"CREATE INDEX i ON ok ((a)"_s,
        u"CREATE VIEW v AS"_s,
        u"ALTER TABLE nowhere ADD PRIMARY KEY (a)"_s,
        u"ALTER TABLE ok MODIFY nope int NOT NULL"_s,
        u"ALTER TABLE ok MODIFY a int DEFAULT"_s,
        u"ALTER TABLE ok COMMENT"_s,
        u"CREATE TABLE `t (a int)"_s,
        u"CREATE TABLE t (a int COMMENT 'x\\')"_s,
        u"/*"_s,
    };
    for (const QString &in : inputs) {
        SCOPED_TRACE(in.toStdString());
        TestModel m(dtMySQL);
        // The bad statement stands between two good ones: the first shows that earlier work is
        // kept, the second that the run goes on after the failure.
        const TkrScriptImportResult r = ImportScriptText(
            m.Root(), u"CREATE TABLE ok (a int);\n"_s + in + u";\nCREATE TABLE ok2 (b int);"_s, dtMySQL);
        // Exactly one, also for the unterminated inputs: the text they swallow counts as part of
        // the same failing batch and adds no second error.
        EXPECT_EQ(r.ErrorCount, 1) << scripttest::Text(r.Log);
        const QStringList d = scripttest::Dump(m.Root());
        // value() gives an empty string when the list is empty, so a model without tables fails
        // the comparison instead of reading past the end. For the inputs left out of the next
        // check this is the only look at the model. One of them is 'x\', where the backslash
        // escapes the closing quote and keeps the string open.
        EXPECT_EQ(d.value(0), u"T ok: a INT"_s);
        // An unterminated quote or comment runs to the end of the text.
        if (!in.startsWith(u"CREATE TABLE `") && in != u"/*" && !in.endsWith(u"\\')"))
            EXPECT_EQ(scripttest::Text(d), scripttest::Text({u"T ok: a INT"_s, u"T ok2: b INT"_s}));
    }
}

} // namespace

namespace {

// An ALTER that fails after it changed the key or checks of a table that
// was there puts the table back as it was.
TEST(MysScriptTest, AFailingAlterLeavesTheTableAsItWas)
{
    // Has a key on a alone and leaves b and c nullable, so a key moved to other columns or a NOT
    // NULL left behind would show.
    const QString fixture = u"CREATE TABLE t (a INT NOT NULL, b INT, c INT, PRIMARY KEY (a));"_s;
    // The good work stands before the bad name, so there is something to undo by the time the
    // statement fails. In the second case even the key's own list begins with a column that
    // exists. All four must stop with the same message about the column nope.
    const scripttest::FailCase cases[] = {
        {"a new primary key, then a bad clause",
         u"ALTER TABLE t ADD PRIMARY KEY (b, c), MODIFY nope INT NOT NULL;"_s, u"列 nope がありません"_s},
        {"a key on a column that is not there", u"ALTER TABLE t ADD PRIMARY KEY (b, nope);"_s,
         u"列 nope がありません"_s},
        {"a table check, then a bad clause", u"ALTER TABLE t ADD CHECK (b > c), MODIFY nope INT;"_s,
         u"列 nope がありません"_s},
        {"a new key column, then a bad clause",
         u"ALTER TABLE t ADD COLUMN d INT PRIMARY KEY, MODIFY nope INT;"_s, u"列 nope がありません"_s},
    };
    // The fixture is passed apart from the cases because it has to succeed: the table must be
    // there before the failing ALTER runs.
    scripttest::RunFailCases(dtMySQL, fixture, std::begin(cases), std::end(cases));
}

} // namespace
