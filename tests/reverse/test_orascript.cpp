// Oracle statements of the DDL script import, one grammar rule per case with
// the smallest statement that shows it.

#include <QFile>

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "forward/ddltestmodel.h"
#include "model/storage.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using scripttest::Case;

namespace {

// Feeds Oracle script text to the importer and compares the model it builds with the expected one.
// Most tests list cases of name, script and expected dump lines, and this helper hands the range
// to the shared runner with the dialect fixed to dtOracle. Tests that need storage values, the log
// or the error count call the import themselves and read the model's objects. In a dump, T, PK,
// UC, UK, IX, CK, R and V lines stand for tables, keys, indexes, checks, relationships and views;
// within a column NN is not null, D= the default, R= its check and C= its comment.
void OraRunCases(const Case *begin, const Case *end)
{
    scripttest::RunCases(dtOracle, begin, end);
}

// Covers how a script is cut into statements before any grammar rule applies. A statement passed
// over must leave no trace in the dump, so each case expects its tables and nothing else, also
// when skipped text stands before, between or after them.
TEST(OraScriptTest, Routing)
{
    // Has no terminator of its own, so that each case can end it its own way: with ";", with a "/"
    // line, or with more statements behind it.
    const QString a = u"CREATE TABLE A (X NUMBER)"_s;
    // A ";" ends a plain statement but not a program unit. The procedure holds one after NULL and
    // one after END, and the whole text up to the "/" line has to go as one piece, or its rest
    // would be read as statements. PROMPT, SET, REM and @ lines take no terminator and end with
    // their line. Quoted names lose their quotes but keep case and blanks: "Scott"."Emp Tab"
    // becomes Scott.Emp Tab.
    const Case cases[] = {
        {"statement ended by a slash line", a + u"\n/\n"_s, {u"T A: X NUMBER"_s}},
        {"statements ended by ';' in one batch",
         a + u";\nCREATE TABLE B (Y DATE); CREATE TABLE C (Z DATE);\n"_s,
         {u"T A: X NUMBER"_s, u"T B: Y DATE"_s, u"T C: Z DATE"_s}},
        {"SQL*Plus lines end at their line",
         u"PROMPT creating A\nSET DEFINE OFF\n"_s + a + u";\nREM done\n@other.sql\n"_s,
         {u"T A: X NUMBER"_s}},
        {"a program body is passed over whole",
         u"CREATE OR REPLACE PROCEDURE P AS\nBEGIN\n  NULL;\nEND;\n/\n"_s + a + u"\n/"_s,
         {u"T A: X NUMBER"_s}},
        {"a trigger with OR in its condition starts no view",
         a + u";\nCREATE OR REPLACE TRIGGER T BEFORE INSERT ON A FOR EACH ROW\n"
             u"WHEN (NEW.X = 1 OR NEW.X = 2)\nBEGIN\n  :NEW.X := 3;\nEND;\n/"_s,
         {u"T A: X NUMBER"_s}},
        {"sequences, synonyms, grants and blocks are passed over",
         u"CREATE SEQUENCE S START WITH 1;\nCREATE SYNONYM Y FOR A;\n"_s + a +
             u";\nGRANT SELECT, INSERT ON A TO B;\nBEGIN\n  NULL;\nEND;\n/\nALTER SESSION SET X = 1;\n"
             u"DROP TABLE Q;\nINSERT INTO A (X) VALUES (1, 2);"_s,
         {u"T A: X NUMBER"_s}},
        {"global temporary table",
         u"CREATE GLOBAL TEMPORARY TABLE G (X NUMBER) ON COMMIT PRESERVE ROWS;"_s,
         {u"T G: X NUMBER"_s}},
        {"schema and quoted names",
         u"CREATE TABLE \"Scott\".\"Emp Tab\" (\"Id\" NUMBER);"_s,
         {u"T Scott.Emp Tab: Id NUMBER"_s}},
    };
    OraRunCases(std::begin(cases), std::end(cases));
}

// A statement the import has no use for is not an error: the count stays 0, and the log is the one
// place where the user learns that it was left out.
TEST(OraScriptTest, SkippedStatementsAreLogged)
{
    TestModel m(dtOracle);
    QStringList log;
    // Starts at a value no count can have, so an import that never sets it fails the check for 0
    // instead of passing by chance.
    int errors = -1;
    scripttest::Import(dtOracle, u"CREATE SEQUENCE S START WITH 1;\nGRANT SELECT ON A TO B;"_s, m, &errors,
                       &log);
    EXPECT_EQ(errors, 0);
    // The list is searched for an entry equal to the whole message, so the statement must be
    // quoted in full and without its closing ";".
    EXPECT_TRUE(log.contains(krscript::kSkipped.arg(u"CREATE SEQUENCE S START WITH 1"_s)))
        << scripttest::Text(log);
    EXPECT_TRUE(log.contains(krscript::kSkipped.arg(u"GRANT SELECT ON A TO B"_s))) << scripttest::Text(log);
}

TEST(OraScriptTest, ColumnsAndTypes)
{
    // A character or raw length is held as a length and scale pair, so VARCHAR2(20 BYTE) dumps as
    // VARCHAR2(20,0) and the BYTE or CHAR word is dropped. NUMBER(*,0) becomes plain NUMBER, while
    // NUMBER(5,-2) keeps its negative scale. Types whose numbers stand inside their words, such as
    // INTERVAL DAY(2) TO SECOND(6), stay as text, and so does the identity clause. A default ends
    // at the next column option, not at a blank or comma: 'A, B' NOT NULL gives D='A, B' and NN.
    const Case cases[] = {
        {"number with length, scale, default and not null",
         u"CREATE TABLE SCOTT.EMP (ID NUMBER(10,2) DEFAULT 0 NOT NULL);"_s,
         {u"T SCOTT.EMP: ID NUMBER(10,2) NN D=0"_s}},
        {"blanks in the group", u"CREATE TABLE T (A NUMBER( 10 , 2 ));"_s, {u"T T: A NUMBER(10,2)"_s}},
        {"length semantics BYTE and CHAR",
         u"CREATE TABLE T (A VARCHAR2(20 BYTE), B CHAR(1 CHAR), C VARCHAR2 (5 BYTE) NOT NULL);"_s,
         {u"T T: A VARCHAR2(20,0); B CHAR(1,0); C VARCHAR2(5,0) NN"_s}},
        {"star precision and negative scale",
         u"CREATE TABLE T (A NUMBER(*,0), B NUMBER(5,-2), C NUMBER);"_s,
         {u"T T: A NUMBER; B NUMBER(5,-2); C NUMBER"_s}},
        {"two-word types",
         u"CREATE TABLE T (A LONG RAW, B DOUBLE PRECISION);"_s,
         {u"T T: A LONG RAW; B DOUBLE PRECISION"_s}},
        {"national character varying",
         u"CREATE TABLE T (A NATIONAL CHARACTER VARYING(10), B NATIONAL CHAR(2));"_s,
         {u"T T: A NVARCHAR2(10,0); B NCHAR(2,0)"_s}},
        {"time zones and intervals keep their text",
         u"CREATE TABLE T (A TIMESTAMP(6) WITH TIME ZONE, B TIMESTAMP WITH LOCAL TIME ZONE,\n"
         u"  C INTERVAL DAY(2) TO SECOND(6), D INTERVAL YEAR TO MONTH, E TIMESTAMP (3));"_s,
         {u"T T: A TIMESTAMP(6) WITH TIME ZONE; B TIMESTAMP WITH LOCAL TIME ZONE; "
          u"C INTERVAL DAY(2) TO SECOND(6); D INTERVAL YEAR TO MONTH; E TIMESTAMP(3)"_s}},
        {"a type without length before an option",
         u"CREATE TABLE T (D DATE NOT NULL, E CLOB);"_s,
         {u"T T: D DATE NN; E CLOB"_s}},
        {"an object type of a schema",
         u"CREATE TABLE T (G MDSYS.SDO_GEOMETRY);"_s,
         {u"T T: G SDO_GEOMETRY"_s}},
        {"function default kept whole",
         u"CREATE TABLE T (A RAW(16) DEFAULT SYS_GUID() NOT NULL, B DATE DEFAULT (TO_DATE('2000', 'YYYY')));"_s,
         {u"T T: A RAW(16,0) NN D=SYS_GUID(); B DATE D=(TO_DATE('2000', 'YYYY'))"_s}},
        {"literal default with blanks and commas",
         u"CREATE TABLE T (A VARCHAR2(9) DEFAULT 'A, B' NOT NULL ENABLE);"_s,
         {u"T T: A VARCHAR2(9,0) NN D='A, B'"_s}},
        {"identity and invisible columns",
         u"CREATE TABLE T (ID NUMBER GENERATED BY DEFAULT AS IDENTITY (START WITH 1) NOT NULL, H NUMBER INVISIBLE);"_s,
         {u"T T: ID NUMBER GENERATED BY DEFAULT AS IDENTITY (START WITH 1) NN; H NUMBER"_s}},
        {"default on null",
         u"CREATE TABLE T (A NUMBER DEFAULT ON NULL 7 NOT NULL);"_s,
         {u"T T: A NUMBER NN D=7"_s}},
        {"column check",
         u"CREATE TABLE T (QTY NUMBER CHECK (QTY > 0));"_s,
         {u"T T: QTY NUMBER R=QTY > 0"_s}},
    };
    OraRunCases(std::begin(cases), std::end(cases));
}

TEST(OraScriptTest, ConstraintsAndKeyNaming)
{
    // gOption is shared by the whole test program, so the guard is taken before the first option
    // is changed.
    ddlt::OptionGuard guard;
    // Names for keys the script leaves unnamed are built from these options and the table name.
    // Type 0 puts the value in front and type 1 behind, so for EMP the primary key becomes PK_EMP
    // and the unique key EMP_UK.
    gOption.PKeyType = 0;
    gOption.PKeyValue = u"PK_"_s;
    gOption.IndexType = 1;
    gOption.IndexValue = u"_UK"_s;
    // Primary key columns become NN even where the script doesn't say so; unique columns don't. An
    // inline unique key with a name of its own, C_UK, still carries the name built from the
    // options as L=EMP_UK. A check that is named or uses several columns belongs to the table and
    // gets a CK line; without a name that line has two blanks after CK. REFERENCES D without a
    // column list links to the primary key of D, giving DEPT=DEPT.
    const Case cases[] = {
        {"named table primary key with index storage",
         u"CREATE TABLE EMP (ID NUMBER, SEQ NUMBER,\n"
         u"  CONSTRAINT PK_EMP PRIMARY KEY (ID, SEQ) USING INDEX TABLESPACE IDX ENABLE);"_s,
         {u"T EMP: ID NUMBER NN; SEQ NUMBER NN"_s, u"  PK PK_EMP/PK_EMP(ID,SEQ)"_s}},
        {"primary key without CONSTRAINT is a key, not a column",
         u"CREATE TABLE EMP (ID NUMBER, PRIMARY KEY (ID));"_s,
         {u"T EMP: ID NUMBER NN"_s, u"  PK PK_EMP/PK_EMP(ID)"_s}},
        {"inline primary key named by the option",
         u"CREATE TABLE EMP (ID NUMBER PRIMARY KEY);"_s,
         {u"T EMP: ID NUMBER NN"_s, u"  PK PK_EMP/PK_EMP(ID)"_s}},
        {"inline primary key with a name; later options still read",
         u"CREATE TABLE EMP (ID NUMBER CONSTRAINT EMP_PK PRIMARY KEY USING INDEX TABLESPACE IDX,\n"
         u"  N NUMBER DEFAULT 1 NOT NULL);"_s,
         {u"T EMP: ID NUMBER NN; N NUMBER NN D=1"_s, u"  PK EMP_PK/EMP_PK(ID)"_s}},
        {"inline unique named by the option",
         u"CREATE TABLE EMP (CODE CHAR(3) UNIQUE);"_s,
         {u"T EMP: CODE CHAR(3,0)"_s, u"  UC EMP_UK(CODE)"_s}},
        {"inline unique with a constraint name",
         u"CREATE TABLE EMP (CODE CHAR(3) CONSTRAINT C_UK UNIQUE);"_s,
         {u"T EMP: CODE CHAR(3,0)"_s, u"  UC C_UK(CODE) L=EMP_UK"_s}},
        {"table unique",
         u"CREATE TABLE T (A NUMBER, B NUMBER, CONSTRAINT U1 UNIQUE (A, B) DEFERRABLE);"_s,
         {u"T T: A NUMBER; B NUMBER"_s, u"  UC U1(A,B)"_s}},
        {"named check is a table rule",
         u"CREATE TABLE T (QTY NUMBER, PAID NUMBER, CONSTRAINT CK_X CHECK (QTY > 0));"_s,
         {u"T T: QTY NUMBER; PAID NUMBER"_s, u"  CK CK_X QTY > 0"_s}},
        {"multi-column check is a table rule",
         u"CREATE TABLE T (A NUMBER, B NUMBER, CHECK (A < B));"_s,
         {u"T T: A NUMBER; B NUMBER"_s, u"  CK  A < B"_s}},
        {"table foreign key with its action",
         u"CREATE TABLE D (DEPT NUMBER PRIMARY KEY);\n"
         u"CREATE TABLE E (ID NUMBER, DEPT NUMBER,\n"
         u"  CONSTRAINT FK_E FOREIGN KEY (DEPT) REFERENCES D (DEPT) ON DELETE CASCADE ENABLE);"_s,
         {u"T D: DEPT NUMBER NN"_s, u"  PK PK_D/PK_D(DEPT)"_s, u"T E: ID NUMBER; DEPT NUMBER"_s,
          u"R FK_E D->E nonid del=cascade upd=none [DEPT=DEPT]"_s}},
        {"column references make a relationship",
         u"CREATE TABLE D (DEPT NUMBER PRIMARY KEY);\n"
         u"CREATE TABLE E (DEPT NUMBER CONSTRAINT FK_E REFERENCES D ON DELETE SET NULL);"_s,
         {u"T D: DEPT NUMBER NN"_s, u"  PK PK_D/PK_D(DEPT)"_s, u"T E: DEPT NUMBER"_s,
          u"R FK_E D->E nonid del=setnull upd=none [DEPT=DEPT]"_s}},
    };
    OraRunCases(std::begin(cases), std::end(cases));
}

// Table, primary key and index each have a storage of their own, and the same words (PCTFREE,
// TABLESPACE, STORAGE) can follow any of them. The values differ by owner, for example PCTFREE 5
// for the key and 10 for the table, so a clause given to the wrong owner shows up. The objects are
// read directly because the dump has no storage in it.
TEST(OraScriptTest, PhysicalAttributesGoToTheirStorage)
{
    TestModel m(dtOracle);
    int errors = -1;
    QStringList log;
    scripttest::Import(
        dtOracle,
        u"CREATE TABLE T (ID NUMBER,\n"
        u"  CONSTRAINT PK_T PRIMARY KEY (ID) DEFERRABLE USING INDEX PCTFREE 5 TABLESPACE IDX STORAGE "
        u"(INITIAL 64K))\n"
        u"PCTFREE 10 PCTUSED 40 INITRANS 2 MAXTRANS 255 NOLOGGING\n"
        u"STORAGE (INITIAL 65536 NEXT 1M MINEXTENTS 1 MAXEXTENTS UNLIMITED PCTINCREASE 0\n"
        u"  FREELISTS 1 FREELIST GROUPS 2 BUFFER_POOL KEEP)\n"
        u"TABLESPACE USERS CACHE\n"
        u"PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (10) TABLESPACE P);\n"
        u"CREATE INDEX IX ON T (ID) TABLESPACE IDX2 STORAGE (INITIAL 1.5M NEXT 2G) LOCAL COMPUTE STATISTICS;"_s,
        m, &errors, &log);
    // Stops here on an error, because the lines below index into the model and follow its
    // pointers.
    ASSERT_EQ(errors, 0) << scripttest::Text(log);
    TkrEntityInstance *t = m->Entities()[0];
    const TkrStorage &st = t->Storage();
    EXPECT_EQ(st.PctFree(), u"10"_s);
    EXPECT_EQ(st.PctUsed(), u"40"_s);
    EXPECT_EQ(st.IniTrans(), u"2"_s);
    EXPECT_EQ(st.MaxTrans(), u"255"_s);
    EXPECT_FALSE(st.Logging());
    EXPECT_EQ(st.InitExtent(), u"64"_s); // bytes become kilobytes
    // Extent sizes are kept as text in kilobytes: 1M is 1 x 1024. The plain 65536 above has no
    // unit and counts as bytes, so it is divided by 1024.
    EXPECT_EQ(st.NextExtent(), u"1024"_s);
    EXPECT_EQ(st.MinExtent(), u"1"_s);
    EXPECT_EQ(st.MaxExtent(), u"UNLIMITED"_s);
    EXPECT_EQ(st.PctIncrease(), u"0"_s);
    EXPECT_EQ(st.FreeLists(), u"1"_s);
    EXPECT_EQ(st.FreeGroup(), u"2"_s);
    // The expected value goes through the model's own conversion, because the pool is held as a
    // converted value and not as the word from the script.
    EXPECT_EQ(st.BufferPool(), StrToBufferPool(u"KEEP"_s));
    EXPECT_EQ(st.TableSpace(), u"USERS"_s); // not the partition's
    EXPECT_TRUE(st.Cache());
    const TkrIndex *pk = t->PrimaryKey();
    EXPECT_TRUE(pk->Deferrable());
    EXPECT_EQ(pk->Storage().PctFree(), u"5"_s);
    EXPECT_EQ(pk->Storage().TableSpace(), u"IDX"_s);
    EXPECT_EQ(pk->Storage().InitExtent(), u"64"_s);
    // The primary key is in the index list too and takes place 0, so the index created by the
    // second statement is at 1.
    const TkrIndex *ix = t->Indexes()[1];
    EXPECT_EQ(ix->PhysicalName(), u"IX"_s);
    EXPECT_EQ(ix->Storage().TableSpace(), u"IDX2"_s);
    // A size may have a fraction: 1.5M is 1.5 x 1024 = 1536 kilobytes. The 2G below is 2 x 1024 x
    // 1024 = 2097152.
    EXPECT_EQ(ix->Storage().InitExtent(), u"1536"_s);
    EXPECT_EQ(ix->Storage().NextExtent(), u"2097152"_s);
}

// A key's state reads the same after a column's key words as after a key
// element's column list; a column's own options after it stay the column's.
TEST(OraScriptTest, KeyStateOfColumnsAndElements)
{
    TestModel m(dtOracle);
    int errors = -1;
    QStringList log;
    // NOT can begin either a key's state (NOT DEFERRABLE) or a column option (NOT NULL), so the
    // word after it decides where the key ends. The clauses also come in different orders: UK_AB
    // has DEFERRABLE after its index storage, the primary key has it before. Words such as RELY,
    // NOVALIDATE and EXCEPTIONS INTO E have to be read past without an error.
    scripttest::Import(
        dtOracle,
        u"CREATE TABLE T (ID NUMBER PRIMARY KEY DEFERRABLE INITIALLY DEFERRED\n"
        u"    USING INDEX TABLESPACE IDX PCTFREE 5 NOT NULL,\n"
        u"  CODE CHAR(3) CONSTRAINT UK_CODE UNIQUE USING INDEX TABLESPACE IDX2 DEFAULT 'x',\n"
        u"  A NUMBER, B NUMBER,\n"
        u"  CONSTRAINT UK_AB UNIQUE (A, B) USING INDEX TABLESPACE IDX3 DEFERRABLE ENABLE NOVALIDATE,\n"
        u"  CONSTRAINT UK_BA UNIQUE (B, A) RELY NOT DEFERRABLE EXCEPTIONS INTO E);"_s,
        m, &errors, &log);
    ASSERT_EQ(errors, 0) << scripttest::Text(log);
    const TkrEntityInstance *t = m->Entities()[0];
    EXPECT_EQ(scripttest::Column(t->Attributes()[0]), u"ID NUMBER NN"_s);
    // DEFAULT follows the key's TABLESPACE IDX2, so the default arrives here only if reading the
    // key stops at that word and hands the rest back to the column.
    EXPECT_EQ(scripttest::Column(t->Attributes()[1]), u"CODE CHAR(3,0) D='x'"_s);
    const TkrIndex *pk = t->PrimaryKey();
    EXPECT_TRUE(pk->Deferrable());
    EXPECT_EQ(pk->Storage().TableSpace(), u"IDX"_s);
    EXPECT_EQ(pk->Storage().PctFree(), u"5"_s);
    // The primary key and three unique keys, in script order. The count is asserted first because
    // places up to 3 are read below.
    ASSERT_EQ(t->Indexes().Count(), 4);
    EXPECT_EQ(t->Indexes()[1]->Storage().TableSpace(), u"IDX2"_s);
    EXPECT_FALSE(t->Indexes()[1]->Deferrable());
    EXPECT_EQ(t->Indexes()[2]->Storage().TableSpace(), u"IDX3"_s);
    EXPECT_TRUE(t->Indexes()[2]->Deferrable());
    EXPECT_FALSE(t->Indexes()[3]->Deferrable());
}

// The EXECUTE IMMEDIATE case unquotes twice. The block's literals are joined first, with CHR(10)
// as a line feed and CHR(13) as a carriage return, and ''it''''s' yields 'it''s inside the COMMENT
// statement. Reading that statement then halves the quotes again and gives it's. The "/" and
// "#host x" lines of the text exist only after the joining, so they can't be taken for SQL*Plus
// lines.
TEST(OraScriptTest, IndexViewAlterComment)
{
    ddlt::OptionGuard guard;
    // Type 0 puts the value in front, so the unnamed UNIQUE (NAME) added to EMP is called UK_EMP.
    gOption.IndexType = 0;
    gOption.IndexValue = u"UK_"_s;
    // Ends with its own "/" line, so each case can append its statement directly.
    const QString emp =
        u"CREATE TABLE SCOTT.EMP (EMP_NO NUMBER, DEPT NUMBER, NAME VARCHAR2(20), QTY NUMBER)\n/\n"_s;
    // The dump of the untouched table. Cases that only add other objects, or that are passed over,
    // expect it as it stands; a new column goes last, so that case just appends to it.
    const QString empDump = u"T SCOTT.EMP: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER"_s;
    // A unique index dumps as UK and a unique constraint as UC. desc= has one flag per column, so
    // (EMP_NO, DEPT DESC) gives 0,1. A function index has no columns, only its expression in F=. A
    // view without a column list takes its names from the query, an alias winning over the column:
    // NAME AS "Name" gives [Name]. The view's text ends in a blank, hence two blanks before C=. An
    // unnamed check on one column, CHECK (QTY > 0), moves to that column as R=.
    const Case cases[] = {
        {"unique index with descending column and storage",
         emp + u"CREATE UNIQUE INDEX IX_EMP_NO ON SCOTT.EMP (EMP_NO, DEPT DESC) TABLESPACE IDX\n/"_s,
         {empDump, u"  UK IX_EMP_NO(EMP_NO,DEPT) desc=0,1"_s}},
        {"bitmap index",
         emp + u"CREATE BITMAP INDEX IX ON SCOTT.EMP (DEPT);"_s,
         {empDump, u"  IX IX(DEPT)"_s}},
        {"function index keeps its expression",
         emp + u"CREATE INDEX SCOTT.IX ON SCOTT.EMP (UPPER(NAME));"_s,
         {empDump, u"  IX IX() F=UPPER(NAME)"_s}},
        {"view with a column list over lines",
         emp + u"CREATE OR REPLACE VIEW V_EMP (NO, NAME) AS\nSELECT EMP_NO, NAME\nFROM SCOTT.EMP\n/"_s,
         {empDump, u"V V_EMP [NO,NAME] SELECT EMP_NO, NAME\nFROM SCOTT.EMP "_s}},
        {"force view; read only stays after the query",
         emp + u"CREATE OR REPLACE FORCE EDITIONABLE VIEW V AS SELECT NAME FROM SCOTT.EMP WITH READ ONLY;"_s,
         {empDump, u"V V [NAME] SELECT NAME FROM SCOTT.EMP WITH READ ONLY "_s}},
        {"view text keeps quotes",
         emp + u"CREATE VIEW V AS SELECT NAME AS \"Name\" FROM SCOTT.EMP;"_s,
         {empDump, u"V V [Name] SELECT NAME AS \"Name\" FROM SCOTT.EMP "_s}},
        {"alter add in parentheses: two key columns",
         emp + u"ALTER TABLE SCOTT.EMP ADD (CONSTRAINT PK_EMP PRIMARY KEY (EMP_NO, DEPT));"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER NN; DEPT NUMBER NN; NAME VARCHAR2(20,0); QTY NUMBER"_s,
          u"  PK PK_EMP/PK_EMP(EMP_NO,DEPT)"_s}},
        {"alter add without parentheses: two key columns",
         emp + u"ALTER TABLE SCOTT.EMP ADD CONSTRAINT PK_EMP PRIMARY KEY (EMP_NO, DEPT) USING INDEX;"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER NN; DEPT NUMBER NN; NAME VARCHAR2(20,0); QTY NUMBER"_s,
          u"  PK PK_EMP/PK_EMP(EMP_NO,DEPT)"_s}},
        {"each element keeps its own name",
         emp + u"ALTER TABLE SCOTT.EMP ADD (CONSTRAINT PK_EMP PRIMARY KEY (EMP_NO), UNIQUE (NAME));"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER NN; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER"_s,
          u"  PK PK_EMP/PK_EMP(EMP_NO)"_s, u"  UC UK_EMP(NAME)"_s}},
        {"key clauses one after the other, without a comma",
         emp +
             u"ALTER TABLE SCOTT.EMP ADD CONSTRAINT PK_EMP PRIMARY KEY (EMP_NO) USING INDEX TABLESPACE IDX\n"
             u"  ADD CONSTRAINT UQ_NAME UNIQUE (NAME) ENABLE ADD CONSTRAINT UQ_QTY UNIQUE (QTY);"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER NN; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER"_s,
          u"  PK PK_EMP/PK_EMP(EMP_NO)"_s, u"  UC UQ_NAME(NAME)"_s, u"  UC UQ_QTY(QTY)"_s}},
        {"modify default and not null",
         emp + u"ALTER TABLE SCOTT.EMP MODIFY (NAME DEFAULT 'X' NOT NULL);"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0) NN D='X'; QTY NUMBER"_s}},
        {"modify the type",
         emp + u"ALTER TABLE SCOTT.EMP MODIFY NAME VARCHAR2(40 CHAR) NULL;"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(40,0); QTY NUMBER"_s}},
        {"add a column",
         emp + u"ALTER TABLE SCOTT.EMP ADD (AGE NUMBER(3) NOT NULL);"_s,
         {empDump + u"; AGE NUMBER(3,0) NN"_s}},
        {"add a check in the form our scripts write",
         emp + u"ALTER TABLE SCOTT.EMP\n    ADD(CHECK (QTY > 0))\n/"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER R=QTY > 0"_s}},
        {"add a foreign key",
         emp +
             u"CREATE TABLE SCOTT.D (DEPT NUMBER, CONSTRAINT PK_D PRIMARY KEY (DEPT));\n"
             u"ALTER TABLE SCOTT.EMP ADD (CONSTRAINT FK_EMP FOREIGN KEY (DEPT) REFERENCES SCOTT.D (DEPT));"_s,
         {empDump, u"T SCOTT.D: DEPT NUMBER NN"_s, u"  PK PK_D/PK_D(DEPT)"_s,
          u"R FK_EMP D->EMP nonid del=none upd=none [DEPT=DEPT]"_s}},
        {"other alter statements are passed over",
         emp +
             u"ALTER INDEX IX REBUILD;\nALTER TABLE SCOTT.EMP DROP CONSTRAINT X;\nALTER TABLE SCOTT.EMP ENABLE ROW MOVEMENT;"_s,
         {empDump}},
        {"comment on table, quotes undoubled",
         emp + u"COMMENT ON TABLE SCOTT.EMP IS 'it''s'\n/"_s,
         {u"T SCOTT.EMP C=it's: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER"_s}},
        {"comment over two lines",
         emp + u"COMMENT ON TABLE SCOTT.EMP IS 'a\nb';"_s,
         {u"T SCOTT.EMP C=a\nb: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0); QTY NUMBER"_s}},
        {"comment on column",
         emp + u"COMMENT ON COLUMN SCOTT.EMP.NAME IS 'Name';"_s,
         {u"T SCOTT.EMP: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0) C=Name; QTY NUMBER"_s}},
        {"comment on table for a view",
         emp + u"CREATE VIEW V AS SELECT NAME FROM SCOTT.EMP;\nCOMMENT ON TABLE V IS 'ビュー';"_s,
         {empDump, u"V V [NAME] SELECT NAME FROM SCOTT.EMP  C=ビュー"_s}},
        {"comments run as EXECUTE IMMEDIATE, as the DDL writes one that holds a line SQL*Plus reads",
         emp + u"BEGIN\nEXECUTE IMMEDIATE 'COMMENT ON TABLE SCOTT.EMP IS ''it''''s' || CHR(10) || '/' || CHR(13) "
               u"|| CHR(10) || 'end''';\nEND;\n/\nBEGIN\nEXECUTE IMMEDIATE 'COMMENT ON COLUMN SCOTT.EMP.NAME IS "
               u"''a' || CHR(10) || '#host x''';\nEND;\n/\n"_s,
         {u"T SCOTT.EMP C=it's\n/\r\nend: EMP_NO NUMBER; DEPT NUMBER; NAME VARCHAR2(20,0) C=a\n#host x; QTY "
          u"NUMBER"_s}},
        {"comment on a materialized view is passed over",
         emp + u"COMMENT ON MATERIALIZED VIEW MV IS 'x';"_s,
         {empDump}},
    };
    OraRunCases(std::begin(cases), std::end(cases));
}

TEST(OraScriptTest, BadStatementsFailTheirBatchOnly)
{
    // One failing statement and the label its failures are reported under. The statement has no
    // terminator; the loop adds the "/" line.
    struct Bad
    {
        const char *what;
        QString statement;
    };
    // Some of these fail while they are read, such as an open parenthesis or quote, and others
    // only when their names are looked up in the model, such as NOWHERE or NOPE. Both kinds must
    // end the same way.
    const Bad cases[] = {
        {"index on an unknown table", u"CREATE INDEX IX ON NOWHERE (A)"_s},
        {"alter of an unknown table", u"ALTER TABLE NOWHERE ADD (CONSTRAINT P PRIMARY KEY (A))"_s},
        {"unclosed type group", u"CREATE TABLE BAD (A VARCHAR2(20 BYTE, B NUMBER)"_s},
        {"text as a length", u"CREATE TABLE BAD (A VARCHAR2(MAX))"_s},
        {"unclosed storage", u"CREATE TABLE BAD (A NUMBER) STORAGE (INITIAL 64K"_s},
        {"storage size without a number", u"CREATE TABLE BAD (A NUMBER) STORAGE (INITIAL NEXT 1)"_s},
        {"modify of an unknown column", u"ALTER TABLE OK MODIFY (NOPE NOT NULL)"_s},
        {"unterminated string", u"CREATE TABLE BAD (A VARCHAR2(4) DEFAULT 'x)"_s},
        {"unbalanced parenthesis", u"CREATE TABLE BAD (A NUMBER(10, 2)"_s},
        {"truncated script", u"CREATE TABLE BAD (A NUMBER,\n B"_s},
        {"unclosed view query", u"CREATE VIEW BAD AS SELECT (A FROM OK"_s},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case, so nothing left by one statement can hide or cause a
        // failure in the next.
        TestModel m(dtOracle);
        const TkrScriptImportResult r = ImportScriptText(
            m.Root(), u"CREATE TABLE OK (A NUMBER)\n/\n"_s + c.statement + u"\n/\n"_s, dtOracle);
        EXPECT_EQ(r.ErrorCount, 1) << scripttest::Text(r.Log);
        // Only OK may remain, with its column unchanged. A table BAD that was begun before the
        // error was met must not stay behind.
        EXPECT_EQ(scripttest::Dump(m.Root()), QStringList{u"T OK: A NUMBER"_s}) << scripttest::Text(r.Log);
        EXPECT_TRUE(r.Log.join(u'\n').contains(u"(3行目)"_s)) << scripttest::Text(r.Log);
    }
}

} // namespace

namespace {

// A statement that fails takes back only itself: the ones before it and
// after it stay, also when no "/" line stands between them.
TEST(OraScriptTest, AFailingStatementLosesNothingAroundIt)
{
    TestModel m(dtOracle);
    const TkrScriptImportResult r = ImportScriptText(
        m.Root(),
        u"CREATE TABLE A (X NUMBER);\nCREATE INDEX IX ON A (X);\nCREATE TABLE B (Y NUMBER(;\nCREATE TABLE C (Z DATE);"_s,
        dtOracle);
    EXPECT_EQ(r.ErrorCount, 1);
    EXPECT_EQ(scripttest::Dump(m.Root()),
              (QStringList{u"T A: X NUMBER"_s, u"  IX IX(X)"_s, u"T C: Z DATE"_s}))
        << scripttest::Text(r.Log);
    EXPECT_TRUE(r.Log.contains(u"script (3行目)"_s)) << scripttest::Text(r.Log);
    EXPECT_TRUE(r.Log.contains(krscript::kFailed)) << scripttest::Text(r.Log);
}

} // namespace

namespace {

// A script in the layout Oracle users keep: SQL*Plus lines, statements ended
// by ";" and by "/", storage, keys added later, a force view and a trigger.
TEST(OraScriptTest, ShopScriptReadsWhole)
{
    // The fixture folder comes from the environment. If the variable isn't set the path begins at
    // /sql, the open below fails, and the message shows the path that was tried.
    QFile f(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/sql/oracle_shop.sql"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    TestModel m(dtOracle);
    const TkrScriptImportResult r = ImportScriptText(m.Root(), QString::fromUtf8(f.readAll()), dtOracle);
    EXPECT_EQ(r.ErrorCount, 0) << scripttest::Text(r.Log);
    const QStringList d = scripttest::Dump(m.Root());
    // Each table is followed by its keys and indexes, and the relationships come after the last
    // table. FK_LINE_ORDERS is "id" because SHOP_ID and ORDER_NO are part of the primary key of
    // ORDER_LINE; FK_ORDERS_CUSTOMER is "nonid" because CUSTOMER_ID is outside the key of ORDERS.
    const QStringList expected = {
        u"T SHOP.CUSTOMER C=顧客'の\"一覧\": CUSTOMER_ID NUMBER(10,0) NN; CODE CHAR(8,0) NN; "
        u"NAME VARCHAR2(40,0) NN D='未設定' C=氏名; CREDIT NUMBER(10,2) D=0 R=CREDIT >= 0; "
        u"CREATED_AT TIMESTAMP(3) WITH TIME ZONE D=SYSTIMESTAMP"_s,
        u"  PK PK_CUSTOMER/PK_CUSTOMER(CUSTOMER_ID)"_s,
        u"  UC UQ_CUSTOMER_CODE(CODE)"_s,
        u"  IX IX_CUSTOMER_NAME() F=UPPER(NAME)"_s,
        u"T SHOP.ORDERS: SHOP_ID NUMBER(9,0) NN; ORDER_NO NUMBER(9,0) NN; CUSTOMER_ID NUMBER(10,0); "
        u"ORDERED_ON DATE NN; STATUS VARCHAR2(10,0) NN D='new'"_s,
        u"  PK PK_ORDERS/PK_ORDERS(SHOP_ID,ORDER_NO)"_s,
        u"  UK UK_ORDERS_NO(ORDER_NO,SHOP_ID) desc=1,0"_s,
        u"T SHOP.ORDER_LINE: SHOP_ID NUMBER(9,0) NN; ORDER_NO NUMBER(9,0) NN; LINE_NO NUMBER(4,0) NN; "
        u"QTY NUMBER NN D=1 R=QTY > 0; NOTE LONG RAW"_s,
        u"  PK PK_ORDER_LINE/PK_ORDER_LINE(SHOP_ID,ORDER_NO,LINE_NO)"_s,
        u"R FK_ORDERS_CUSTOMER CUSTOMER->ORDERS nonid del=setnull upd=none [CUSTOMER_ID=CUSTOMER_ID]"_s,
        u"R FK_LINE_ORDERS ORDERS->ORDER_LINE id del=cascade upd=none [SHOP_ID=SHOP_ID,ORDER_NO=ORDER_NO]"_s,
    };
    // At least one line more than expected, for the view that ends the dump. Without this, last()
    // could return a table or relationship line.
    ASSERT_GE(d.size(), expected.size() + 1) << scripttest::Text(d);
    // Compares the leading lines exactly. The view is left to the checks below, which look at its
    // start, its closing clause and its comment, not at the full query text.
    EXPECT_EQ(scripttest::Text(d.mid(0, expected.size())), scripttest::Text(expected));
    EXPECT_TRUE(d.last().startsWith(u"V SHOP.V_ORDER_TOTAL [SHOP_ID,ORDER_NO,QTY_TOTAL] SELECT"_s))
        << scripttest::Text(d);
    // The clause after the query stays in the view's text.
    EXPECT_TRUE(d.last().contains(u"WITH READ ONLY"_s)) << scripttest::Text(d);
    EXPECT_TRUE(d.last().endsWith(u"C=受注合計"_s)) << scripttest::Text(d);
    // Its FROM tables are the model's.
    const TkrViewInstance *v = m->Views()[0];
    ASSERT_EQ(v->Tables().Count(), 2);
    // Compares pointers: the view must refer to the model's own ORDERS and ORDER_LINE objects, not
    // to copies or to tables that merely have the same name.
    EXPECT_EQ(v->Tables().GetTable(0), m->Entities()[1]);
    EXPECT_EQ(v->Tables().GetTable(1), m->Entities()[2]);
    EXPECT_EQ(m->Entities()[0]->Storage().NextExtent(), u"1024"_s);
}

} // namespace

namespace {

// A statement that fails after it changed a table already there puts the
// table back as it was: its key, key options, checks and column types.
TEST(OraScriptTest, AFailingAlterLeavesTheTableAsItWas)
{
    scripttest::PrefixedKeyNames keyNames;
    // Gives each failing statement something to damage: a key on A with a storage option, a check
    // on C, and a type with both length and scale.
    const QString fixture = u"CREATE TABLE T (A NUMBER NOT NULL, B NUMBER, C NUMBER(10,2) CHECK (C > 0),\n"
                            u"  CONSTRAINT PK_T PRIMARY KEY (A) USING INDEX PCTFREE 10);"_s;
    // Each case has a script and the text its error must contain. Most begin with a part that is
    // valid and fail on a later one, so changes are already under way when the error comes. In the
    // last case 12 can be read as the length before the scale turns out to be missing, and C must
    // still be NUMBER(10,2) afterwards.
    const scripttest::FailCase cases[] = {
        {"options of an existing key, then a value left out",
         u"ALTER TABLE T ADD CONSTRAINT PK_T2 PRIMARY KEY (B) DEFERRABLE USING INDEX PCTFREE;"_s,
         u"値がありません"_s},
        {"a deferrable key, then a bad clause",
         u"ALTER TABLE T ADD CONSTRAINT PK_T2 PRIMARY KEY (B) DEFERRABLE INITIALLY DEFERRED\n"
         u"  USING INDEX TABLESPACE USERS ADD CONSTRAINT U UNIQUE (NOPE);"_s,
         u"列 NOPE がありません"_s},
        {"a key on a column that is not there", u"ALTER TABLE T ADD PRIMARY KEY (B, NOPE);"_s,
         u"列 NOPE がありません"_s},
        {"table checks, then a bad clause",
         u"ALTER TABLE T ADD CHECK (B > 0) ADD CHECK (A > B) ADD CONSTRAINT U UNIQUE (NOPE);"_s,
         u"列 NOPE がありません"_s},
        {"a new key column, then a bad type",
         u"ALTER TABLE T ADD (D NUMBER PRIMARY KEY DEFERRABLE, E NUMBER(X));"_s, u"型の長さが読めません"_s},
        {"a new column with two checks, then a bad type",
         u"ALTER TABLE T ADD (D NUMBER CHECK (D > 0) CHECK (D < 9), E NUMBER(X));"_s,
         u"型の長さが読めません"_s},
        {"a new type, then a bad one", u"ALTER TABLE T MODIFY (B VARCHAR2(10), C NUMBER(X));"_s,
         u"型の長さが読めません"_s},
        {"a bad new type of a column with length and scale", u"ALTER TABLE T MODIFY C NUMBER(12,;"_s,
         u"型の桁数が読めません"_s},
    };
    scripttest::RunFailCases(dtOracle, fixture, std::begin(cases), std::end(cases));
}

} // namespace
