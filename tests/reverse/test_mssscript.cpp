// SQL Server and Azure statements of the DDL script import, one grammar rule
// per case with the smallest statement that shows it.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using scripttest::Case;

namespace {

// Runs the range from begin up to but not including end once for each database type, so a case
// given to this helper must expect the same dump from both. Cases whose result depends on the
// type, such as the view texts, call scripttest::RunCases directly instead.
void MssRunCases(const Case *begin, const Case *end,
                 const std::function<void(TkrModelInstance &)> &setUp = {})
{
    // Both types read the same grammar.
    scripttest::RunCases(dtSQLServer, begin, end, setUp);
    scripttest::RunCases(dtSQLAzure, begin, end, setUp);
}

// The expected strings are a dump of the model after the import. A T line gives schema, table and
// file group, then the columns parted by semicolons. Types are upper-cased, NN marks a column that
// takes no null, and D= holds the default or the identity. A length without a scale is shown with
// a zero, so nvarchar(50) becomes NVARCHAR(50,0), while decimal(10, 2) stays DECIMAL(10,2) and max
// becomes (MAX).
TEST(MssScriptTest, CreateTableColumns)
{
    // In the first case the two ON clauses must land in different places: the one after the key's
    // options gives FG on the PK line, the last one gives FG on the T line, and TEXTIMAGE_ON
    // leaves nothing. The xml case has brackets within a type's parentheses, so the reader has to
    // reach the matching closing one before Y can be read as the next column. In the last case
    // semicolons alone part the statements, and both tables come from one batch.
    const Case cases[] = {
        {"the usual layout of a generated script",
         u"CREATE TABLE [dbo].[T1](\n"
         "\t[ID] [int] IDENTITY(1,1) NOT NULL,\n"
         "\t[NAME] [nvarchar](50) NULL,\n"
         "\t[MEMO] [nvarchar](max) NULL,\n"
         "\t[PRICE] [decimal](10, 2) NOT NULL,\n"
         " CONSTRAINT [PK_T1] PRIMARY KEY CLUSTERED \n"
         "(\n"
         "\t[ID] ASC\n"
         ")WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF) ON [PRIMARY]\n"
         ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\n"
         "GO\n"_s,
         {u"T dbo.T1 FG=PRIMARY: ID INT NN D=IDENTITY(1,1); NAME NVARCHAR(50,0); MEMO NVARCHAR(MAX); "
          "PRICE DECIMAL(10,2) NN"_s,
          u"  PK PK_T1/PK_T1(ID) CL FG=PRIMARY"_s}},
        {"a name without a schema is in dbo", u"create table t (a int)\ngo"_s, {u"T dbo.t: a INT"_s}},
        {"database, schema and table", u"CREATE TABLE [db].[sales].[T] (a int)"_s, {u"T sales.T: a INT"_s}},
        {"double-quoted names", u"CREATE TABLE \"s\".\"T x\" (\"a b\" int)"_s, {u"T s.T x: a b INT"_s}},
        {"brackets doubled inside a name", u"CREATE TABLE [a]]b] (c int)"_s, {u"T dbo.a]b: c INT"_s}},
        {"identity with blanks",
         u"CREATE TABLE t (a int IDENTITY( 100 , 10 ))"_s,
         {u"T dbo.t: a INT D=IDENTITY(100,10)"_s}},
        {"identity alone counts from one",
         u"CREATE TABLE t (a int IDENTITY NOT NULL)"_s,
         {u"T dbo.t: a INT NN D=IDENTITY(1,1)"_s}},
        {"max in lower case", u"CREATE TABLE t (a varbinary(max))"_s, {u"T dbo.t: a VARBINARY(MAX)"_s}},
        {"a type of a schema", u"CREATE TABLE t (a [dbo].[Money2] NULL)"_s, {u"T dbo.t: a MONEY2"_s}},
        {"a type group that is no length",
         u"CREATE TABLE t ([X] [xml](CONTENT [dbo].[S]) NULL, [Y] int)"_s,
         {u"T dbo.t: X XML; Y INT"_s}},
        {"collation, rowguidcol and sparse pass",
         u"CREATE TABLE t (a nvarchar(10) COLLATE Japanese_CI_AS NOT NULL, g uniqueidentifier ROWGUIDCOL, "
         "s int SPARSE NULL)"_s,
         {u"T dbo.t: a NVARCHAR(10,0) NN; g UNIQUEIDENTIFIER; s INT"_s}},
        {"a computed column",
         u"CREATE TABLE t (a int, b AS (a * 2) PERSISTED, c int)"_s,
         {u"T dbo.t: a INT; b AS (a * 2) PERSISTED; c INT"_s}},
        {"several statements in one batch",
         u"CREATE TABLE a (x int);\nCREATE TABLE b (y int);\nGO"_s,
         {u"T dbo.a: x INT"_s, u"T dbo.b: y INT"_s}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

// A default is kept as written, unlike a type name: getdate() stays in lower case. Outer
// parentheses are dropped only while one pair encloses the whole expression. ((0)) loses two pairs
// and gives 0, but in (1) + (2) the first parenthesis closes before the end, so nothing goes.
// Testing only the first and last character would leave the broken text 1) + (2.
TEST(MssScriptTest, Defaults)
{
    // The plain number also shows where the expression ends: DEFAULT 0 NOT NULL must give both D=0
    // and NN, so NOT NULL may not be swallowed by the default. The constraint name DF_A does not
    // appear in the dump.
    const Case cases[] = {
        {"a function keeps its parentheses",
         u"CREATE TABLE t (a datetime DEFAULT GETDATE())"_s,
         {u"T dbo.t: a DATETIME D=GETDATE()"_s}},
        {"one pair of outer parentheses goes",
         u"CREATE TABLE t (a datetime DEFAULT (getdate()))"_s,
         {u"T dbo.t: a DATETIME D=getdate()"_s}},
        {"any function, not only one",
         u"CREATE TABLE t (a uniqueidentifier DEFAULT NEWID())"_s,
         {u"T dbo.t: a UNIQUEIDENTIFIER D=NEWID()"_s}},
        {"named, in double parentheses, which all go",
         u"CREATE TABLE t (a int CONSTRAINT [DF_A] DEFAULT ((0)))"_s,
         {u"T dbo.t: a INT D=0"_s}},
        {"a plain number", u"CREATE TABLE t (a int DEFAULT 0 NOT NULL)"_s, {u"T dbo.t: a INT NN D=0"_s}},
        {"a literal keeps its blanks",
         u"CREATE TABLE t (a varchar(9) DEFAULT 'a b')"_s,
         {u"T dbo.t: a VARCHAR(9,0) D='a b'"_s}},
        {"parentheses that do not enclose it all stay",
         u"CREATE TABLE t (a int DEFAULT (1) + (2))"_s,
         {u"T dbo.t: a INT D=(1) + (2)"_s}},
        {"a national literal",
         u"CREATE TABLE t (a nvarchar(9) DEFAULT (N'あ'))"_s,
         {u"T dbo.t: a NVARCHAR(9,0) D=N'あ'"_s}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

// Lines that start with two blanks belong to the table above them: PK is a primary key, UC a
// unique constraint, IX an index and CK a table check. A check on a column appears instead as R=
// in the column's own entry. Its enclosing parentheses go and the inner ones stay, so CHECK
// ([A]>(0)) gives [A]>(0). A line that starts with R is a relationship, written parent->child,
// with its column pairs as child=parent.
TEST(MssScriptTest, KeysAndChecks)
{
    // Must be in place before the cases run, because keys without a name in the script are named
    // by the options. For table T the cases expect PK_T and UQ_T, while a name given by CONSTRAINT
    // is used as it stands.
    scripttest::PrefixedKeyNames keyNames;
    // A primary key makes its columns NN even where the script does not say so, and a unique key
    // does not. The key keeps its own column order: PRIMARY KEY NONCLUSTERED (B, A) gives
    // PK_T(B,A) although the table lists A first. CL appears only where CLUSTERED is written, so a
    // bare PRIMARY KEY has none. Two unnamed unique columns both get UQ_T, so constraint names
    // within a table need not differ in the model.
    const Case cases[] = {
        {"column key named by the option",
         u"CREATE TABLE T (C INT PRIMARY KEY)"_s,
         {u"T dbo.T: C INT NN"_s, u"  PK PK_T/PK_T(C)"_s}},
        {"column key with a constraint name, clustered, in a file group",
         u"CREATE TABLE T (C INT CONSTRAINT [X] PRIMARY KEY CLUSTERED ON [FG1] NOT NULL)"_s,
         {u"T dbo.T: C INT NN"_s, u"  PK X/X(C) CL FG=FG1"_s}},
        {"two unique columns make two keys",
         u"CREATE TABLE T (A INT UNIQUE, B INT UNIQUE NONCLUSTERED)"_s,
         {u"T dbo.T: A INT; B INT"_s, u"  UC UQ_T(A)"_s, u"  UC UQ_T(B)"_s}},
        {"a table key without CONSTRAINT is a key, not a column",
         u"CREATE TABLE T (A INT, B INT, PRIMARY KEY NONCLUSTERED (B, A))"_s,
         {u"T dbo.T: A INT NN; B INT NN"_s, u"  PK PK_T/PK_T(B,A)"_s}},
        {"a unique constraint, nonclustered, with options and file group",
         u"CREATE TABLE T (A INT, CONSTRAINT [UQ] UNIQUE NONCLUSTERED ([A] ASC) WITH (IGNORE_DUP_KEY = OFF) "
         u"ON "
         "[IX])"_s,
         {u"T dbo.T: A INT"_s, u"  UC UQ(A) FG=IX"_s}},
        {"a clustered unique constraint",
         u"CREATE TABLE T (A INT, CONSTRAINT [UQ] UNIQUE CLUSTERED (A))"_s,
         {u"T dbo.T: A INT"_s, u"  UC UQ(A) CL"_s}},
        {"the element after a key list is read",
         u"CREATE TABLE T (A INT, CONSTRAINT PK PRIMARY KEY (A ASC), B INT)"_s,
         {u"T dbo.T: A INT NN; B INT"_s, u"  PK PK/PK(A)"_s}},
        {"an index inside the table, its column's order kept",
         u"CREATE TABLE T (A INT, B INT, INDEX IX_B NONCLUSTERED (B DESC))"_s,
         {u"T dbo.T: A INT; B INT"_s, u"  IX IX_B(B) desc=1"_s}},
        {"a column check keeps its text",
         u"CREATE TABLE T (A INT CHECK (A BETWEEN 1 AND 5), B INT)"_s,
         {u"T dbo.T: A INT R=A BETWEEN 1 AND 5; B INT"_s}},
        {"nested parentheses end the check, the next column is read",
         u"CREATE TABLE T ([A] INT CHECK ([A]>(0)), [B] INT)"_s,
         {u"T dbo.T: A INT R=[A]>(0); B INT"_s}},
        {"brackets inside a literal stay",
         u"CREATE TABLE T (Z CHAR(3) CHECK (Z LIKE '[0-9]%'))"_s,
         {u"T dbo.T: Z CHAR(3,0) R=Z LIKE '[0-9]%'"_s}},
        {"a named table check is a table rule",
         u"CREATE TABLE T (A INT, B INT, CONSTRAINT CK_AB CHECK (A < B))"_s,
         {u"T dbo.T: A INT; B INT"_s, u"  CK CK_AB A < B"_s}},
        {"a foreign key inside the table",
         u"CREATE TABLE P (ID INT PRIMARY KEY)\nGO\n"
         "CREATE TABLE C (ID INT, P_ID INT CONSTRAINT FK_C_P FOREIGN KEY REFERENCES P (ID) ON DELETE "
         "CASCADE)\n"
         "GO"_s,
         {u"T dbo.P: ID INT NN"_s, u"  PK PK_P/PK_P(ID)"_s, u"T dbo.C: ID INT; P_ID INT"_s,
          u"R FK_C_P P->C nonid del=cascade upd=none [P_ID=ID]"_s}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

// A unique index is dumped as UK, which keeps it apart from the UC of a unique constraint.
// INCLUDE, WHERE and WITH are read past: included columns must not join the key columns, so
// INCLUDE (B, N) on an index over A still gives IX(A).
TEST(MssScriptTest, Indexes)
{
    // Put in front of each case's script. Its closing GO ends the batch, so the table exists
    // before the index statement is read. The table is created as dbo.T while several cases write
    // only T, which must resolve to the same table.
    const QString t = u"CREATE TABLE dbo.T (A int, B int, N nvarchar(9))\nGO\n"_s;
    const QString cols = u"T dbo.T: A INT; B INT; N NVARCHAR(9,0)"_s;
    // The desc= part holds one flag for each key column in order, so (A, B DESC) gives desc=0,1.
    // It is left out when the columns are all ascending. For the columnstore and XML indexes the
    // table line is the whole expected dump, so no index entry may be made for them.
    const Case cases[] = {
        {"columns, sort order, options and file group",
         t + u"CREATE INDEX IX_A ON dbo.T (A, B DESC) WITH (FILLFACTOR = 90) ON [PRIMARY]"_s,
         {cols, u"  IX IX_A(A,B) desc=0,1 FG=PRIMARY"_s}},
        {"unique", t + u"CREATE UNIQUE INDEX UX ON T (A)"_s, {cols, u"  UK UX(A)"_s}},
        {"nonclustered", t + u"CREATE NONCLUSTERED INDEX IX ON T (A)"_s, {cols, u"  IX IX(A)"_s}},
        {"unique nonclustered",
         t + u"CREATE UNIQUE NONCLUSTERED INDEX IX ON [dbo].[T] ([A] ASC)"_s,
         {cols, u"  UK IX(A)"_s}},
        {"unique clustered", t + u"CREATE UNIQUE CLUSTERED INDEX IX ON T (A)"_s, {cols, u"  UK IX(A) CL"_s}},
        {"included columns and a filter pass",
         t + u"CREATE INDEX IX ON T (A) INCLUDE (B, N) WHERE (B > 0) WITH (ONLINE = ON)"_s,
         {cols, u"  IX IX(A)"_s}},
        {"columnstore and XML indexes are not read",
         t + u"CREATE CLUSTERED COLUMNSTORE INDEX CCI ON T\nGO\nCREATE PRIMARY XML INDEX PX ON T (N)"_s,
         {cols}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

// The stored text of a view differs between the two types, so each has its own array here. The
// names in square brackets after the view are its columns: those of the column list if there is
// one, else those of the select list, where an alias wins, so [A] AS [a b] gives a b.
TEST(MssScriptTest, Views)
{
    const QString t = u"CREATE TABLE dbo.T1 (A int, B int)\nGO\n"_s;
    const QString cols = u"T dbo.T1: A INT; B INT"_s;
    // A SQL Server model keeps the whole statement, as its DDL writes it.
    const Case cases[] = {
        {"over four lines",
         t + u"CREATE VIEW [dbo].[V1]\nAS\nSELECT A, B\nFROM dbo.T1\nGO"_s,
         {cols, u"V dbo.V1 [A,B] CREATE VIEW [dbo].[V1]\nAS\nSELECT A, B\nFROM dbo.T1 "_s}},
        {"a column list names the columns",
         t + u"CREATE VIEW V (X, Y) AS SELECT A, B FROM T1"_s,
         {cols, u"V dbo.V [X,Y] CREATE VIEW V (X, Y) AS SELECT A, B FROM T1 "_s}},
        {"schemabinding is no column name",
         t + u"CREATE VIEW V WITH SCHEMABINDING AS SELECT A, B FROM dbo.T1"_s,
         {cols, u"V dbo.V [A,B] CREATE VIEW V WITH SCHEMABINDING AS SELECT A, B FROM dbo.T1 "_s}},
        {"create or alter",
         t + u"CREATE OR ALTER VIEW dbo.V AS SELECT A FROM T1"_s,
         {cols, u"V dbo.V [A] CREATE OR ALTER VIEW dbo.V AS SELECT A FROM T1 "_s}},
        {"brackets stay in the text, the semicolon goes",
         t + u"CREATE VIEW V AS SELECT [A] AS [a b] FROM [dbo].[T1];"_s,
         {cols, u"V dbo.V [a b] CREATE VIEW V AS SELECT [A] AS [a b] FROM [dbo].[T1] "_s}},
    };
    // The kept text ends in a single blank whether the script closes the view with GO, with a
    // semicolon or with nothing, and neither terminator is part of it. Line breaks inside the
    // statement stay, so the expected strings must match them exactly.
    scripttest::RunCases(dtSQLServer, std::begin(cases), std::end(cases));
    // An Azure model keeps the query alone.
    const Case azure[] = {
        {"over four lines",
         t + u"CREATE VIEW [dbo].[V1]\nAS\nSELECT A, B\nFROM dbo.T1\nGO"_s,
         {cols, u"V dbo.V1 [A,B] SELECT A, B\nFROM dbo.T1 "_s}},
        {"schemabinding is no column name",
         t + u"CREATE VIEW V (X, Y) WITH SCHEMABINDING AS SELECT A, B FROM dbo.T1;"_s,
         {cols, u"V dbo.V [X,Y] SELECT A, B FROM dbo.T1 "_s}},
    };
    // Here everything up to the AS that opens the query is cut off, including WITH SCHEMABINDING.
    // The column list goes with it, so X and Y survive only as the view's column names and must be
    // read before the text is cut.
    scripttest::RunCases(dtSQLAzure, std::begin(azure), std::end(azure));
}

// Each case alters tables made by earlier batches of the same script, so the effect shows up in
// the ordinary table lines: a changed type, a default, a new NN or a column added at the end.
TEST(MssScriptTest, AlterTable)
{
    // P has no primary key here, so the cases with a foreign key first add PK_P by an ALTER of
    // their own and expect its line under P.
    const QString tp =
        u"CREATE TABLE P (ID int NOT NULL)\nGO\nCREATE TABLE T (A int, B int, D datetime)\nGO\n"_s;
    // One string serves every case because ID is already NOT NULL: adding PK_P puts a key line
    // below but does not change the table line itself.
    const QString p = u"T dbo.P: ID INT NN"_s;
    // gOption is shared with other code, so the guard is set up before the two assignments below
    // and lives until the test ends.
    ddlt::OptionGuard guard;
    // With these two values the key name is the table name followed by _PK, so the unnamed key on
    // T is expected as T_PK. That is the reverse of the PK_T in KeysAndChecks, which shows that
    // the name comes from the options and is not fixed in the reader.
    gOption.PKeyType = 1;
    gOption.PKeyValue = u"_PK"_s;
    // Unnamed and named forms are mixed on purpose of coverage: ADD DEFAULT works without a
    // constraint name, and after the comma of one ADD a second constraint or column may follow.
    // ALTER COLUMN replaces the definition, so A goes from INT to BIGINT NN. The statement CHECK
    // CONSTRAINT, which follows a foreign key in generated scripts, must add no line, and a DROP
    // CONSTRAINT of the unknown name X must not stop the batches after it.
    const Case cases[] = {
        {"a named clustered primary key",
         tp + u"ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY CLUSTERED (A, B)"_s,
         {p, u"T dbo.T: A INT NN; B INT NN; D DATETIME"_s, u"  PK PK_T/PK_T(A,B) CL"_s}},
        {"an unnamed primary key by the option",
         tp + u"ALTER TABLE T ADD PRIMARY KEY (A)"_s,
         {p, u"T dbo.T: A INT NN; B INT; D DATETIME"_s, u"  PK T_PK/T_PK(A)"_s}},
        {"defaults for columns",
         tp + u"ALTER TABLE T ADD CONSTRAINT DF_T_A DEFAULT ((0)) FOR A\nGO\n"
              "ALTER TABLE [dbo].[T] ADD  DEFAULT (getdate()) FOR [D]\nGO"_s,
         {p, u"T dbo.T: A INT D=0; B INT; D DATETIME D=getdate()"_s}},
        {"with check add: a relationship, then the check is switched on",
         tp + u"ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID)\nGO\n"
              "ALTER TABLE [dbo].[T]  WITH CHECK ADD  CONSTRAINT [FK_T_P] FOREIGN KEY([A])\n"
              "REFERENCES [dbo].[P] ([ID])\nGO\n"
              "ALTER TABLE [dbo].[T] CHECK CONSTRAINT [FK_T_P]\nGO"_s,
         {p, u"  PK PK_P/PK_P(ID)"_s, u"T dbo.T: A INT; B INT; D DATETIME"_s,
          u"R FK_T_P P->T nonid del=none upd=none [A=ID]"_s}},
        {"with nocheck add",
         tp + u"ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID)\nGO\n"
              "ALTER TABLE T WITH NOCHECK ADD CONSTRAINT FK_T_P FOREIGN KEY (A) REFERENCES P (ID) ON UPDATE "
              "CASCADE\nGO"_s,
         {p, u"  PK PK_P/PK_P(ID)"_s, u"T dbo.T: A INT; B INT; D DATETIME"_s,
          u"R FK_T_P P->T nonid del=none upd=cascade [A=ID]"_s}},
        {"one ADD, two constraints",
         tp + u"ALTER TABLE T ADD CONSTRAINT UQ_A UNIQUE (A), CONSTRAINT CK_B CHECK (B > 0)"_s,
         {p, u"T dbo.T: A INT; B INT; D DATETIME"_s, u"  UC UQ_A(A)"_s, u"  CK CK_B B > 0"_s}},
        {"a column added",
         tp + u"ALTER TABLE T ADD E nvarchar(5) NOT NULL, F int"_s,
         {p, u"T dbo.T: A INT; B INT; D DATETIME; E NVARCHAR(5,0) NN; F INT"_s}},
        {"a drop passes, a column's new definition is applied",
         tp + u"ALTER TABLE T DROP CONSTRAINT X\nGO\nALTER TABLE T ALTER COLUMN A bigint NOT NULL"_s,
         {p, u"T dbo.T: A BIGINT NN; B INT; D DATETIME"_s}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

// The cases run with scripttest::NamesFromComments, so a comment shows up twice: after a slash
// beside the physical name and again as C=. A table or column without a comment has neither part,
// which makes a comment put on the wrong object visible at once.
TEST(MssScriptTest, ExtendedPropertiesCommentTheirObject)
{
    // T1 and T2 both have a column C1, so a column comment has to be matched by table and column
    // together. The view gives the third kind of object a comment can belong to.
    const QString t = u"CREATE TABLE T1 (C1 int, C2 int)\nGO\nCREATE TABLE T2 (C1 int)\nGO\n"
                      "CREATE VIEW V AS SELECT C1 FROM T1\nGO\n"_s;
    // Builds one call with named arguments. The texts go between quotes unchanged, so a value with
    // a single quote must arrive with it doubled, as the positional case writes 'it''s' by hand.
    auto prop = [](const QString &value, const QString &level1, const QString &name,
                   const QString &column = {}) -> QString {
        // The three texts are passed in a single arg call, which replaces the markers in one pass.
        // With chained calls a value that itself held %2 or %3 would be changed by the next one.
        QString s = u"EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'%1' , "
                    "@level0type=N'SCHEMA',@level0name=N'dbo', @level1type=N'%2',@level1name=N'%3'"_s.arg(
                        value, level1, name);
        // Without a column the level 2 arguments are left out altogether, and the comment belongs
        // to the table or view named at level 1.
        if (!column.isEmpty())
            s += u", @level2type=N'COLUMN',@level2name=N'%1'"_s.arg(column);
        // The GO makes each call a batch of its own, so results can be joined with + in any order.
        return s + u"\nGO\n"_s;
    };
    // Expected last in the cases that leave the view alone. The text already ends in a blank, so
    // the case that comments the view has two blanks before its C=.
    const QString v = u"V dbo.V [C1] CREATE VIEW V AS SELECT C1 FROM T1 "_s;
    // The variable case has to evaluate an expression: N'一', NCHAR(13), NCHAR(10), N'go',
    // NCHAR(10) and N'x''y' join to 一, CR LF, go, LF, x'y. The DECLARE, SET and exec stand in one
    // batch, since the variable's value is needed by the call. The positional case shows that user
    // is taken like SCHEMA at level 0 and that the level names may be in lower case.
    const Case cases[] = {
        {"tables and columns in any order",
         t + prop(u"表1"_s, u"TABLE"_s, u"T1"_s) + prop(u"列1"_s, u"TABLE"_s, u"T1"_s, u"C1"_s) +
             prop(u"表2"_s, u"TABLE"_s, u"T2"_s) + prop(u"列2"_s, u"TABLE"_s, u"T1"_s, u"C2"_s),
         {u"T dbo.T1/表1 C=表1: C1/列1 INT C=列1; C2/列2 INT C=列2"_s, u"T dbo.T2/表2 C=表2: C1 INT"_s, v}},
        {"positional arguments",
         t + u"EXEC sp_addextendedproperty 'MS_Description', N'顧客', 'SCHEMA', N'dbo', 'TABLE', N'T1'\nGO\n"
             "EXECUTE sp_addextendedproperty N'MS_Description', 'it''s', N'user', N'dbo', N'table', N'T1', "
             "N'column', N'C2'\nGO"_s,
         {u"T dbo.T1/顧客 C=顧客: C1 INT; C2/it's INT C=it's"_s, u"T dbo.T2: C1 INT"_s, v}},
        {"a column comment alone leaves the table",
         t + prop(u"列"_s, u"TABLE"_s, u"T2"_s, u"C1"_s),
         {u"T dbo.T1: C1 INT; C2 INT"_s, u"T dbo.T2: C1/列 INT C=列"_s, v}},
        {"a view",
         t + prop(u"一覧"_s, u"VIEW"_s, u"V"_s),
         {u"T dbo.T1: C1 INT; C2 INT"_s, u"T dbo.T2: C1 INT"_s,
          u"V dbo.V [C1] CREATE VIEW V AS SELECT C1 FROM T1  C=一覧"_s}},
        {"a text over two lines",
         t + prop(u"一行目\n二行目"_s, u"TABLE"_s, u"T2"_s),
         {u"T dbo.T1: C1 INT; C2 INT"_s, u"T dbo.T2/一行目\n二行目 C=一行目\n二行目: C1 INT"_s, v}},
        {"a text passed through a variable, as the DDL writes one that holds a line sqlcmd reads",
         t + u"DECLARE @kr_comment sql_variant\nSET @kr_comment = N'一' + NCHAR(13) + NCHAR(10) + N'go' + "
             u"NCHAR(10) + N'x''y'\nexec sp_addextendedproperty 'MS_Description', @kr_comment, 'schema', "
             u"N'dbo', 'table', N'T2'\ngo\n"_s,
         {u"T dbo.T1: C1 INT; C2 INT"_s, u"T dbo.T2/一\r\ngo\nx'y C=一\r\ngo\nx'y: C1 INT"_s, v}},
        {"dropping or other properties change nothing",
         t +
             u"EXEC sys.sp_dropextendedproperty @name=N'MS_Description', @level0type=N'SCHEMA', "
             "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'T1'\nGO\n"_s +
             QString(prop(u"x"_s, u"TABLE"_s, u"T1"_s)).replace(u"MS_Description"_s, u"Caption"_s) +
             u"EXEC dbo.other_proc 1, 2\nGO"_s,
         {u"T dbo.T1: C1 INT; C2 INT"_s, u"T dbo.T2: C1 INT"_s, v}},
    };
    scripttest::RunCases(dtSQLServer, std::begin(cases), std::end(cases), scripttest::NamesFromComments);
}

// Statements the import has no use for must be passed over without losing the table that stands
// between them.
TEST(MssScriptTest, OtherStatementsPass)
{
    // The procedure body holds semicolons and a CREATE TABLE #tmp. Resuming at the first semicolon
    // would bring #tmp into the dump, so the skip has to last until GO. The go in lower case
    // before the procedure must end a batch too, or t would not be the one table found.
    const Case cases[] = {
        {"settings, USE and a procedure whose body creates a table",
         u"USE [shop]\nGO\nSET ANSI_NULLS ON\nGO\nSET QUOTED_IDENTIFIER ON\ngo\n"
         "CREATE PROCEDURE dbo.p AS\nBEGIN\n  CREATE TABLE #tmp (a int);\n  SELECT 1;\nEND\nGO\n"
         "CREATE TABLE t (a int)\nGO\n"
         "IF NOT EXISTS (SELECT * FROM sys.objects WHERE name = 'x') PRINT 'x'\nGO\n"
         "CREATE TRIGGER tr ON t AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON;\nEND\nGO\n"
         "CREATE FUNCTION f() RETURNS TABLE AS RETURN (SELECT 1 AS a)\nGO\n"
         "CREATE SCHEMA s\nGO\nGRANT SELECT ON t TO u\nGO"_s,
         {u"T dbo.t: a INT"_s}},
    };
    MssRunCases(std::begin(cases), std::end(cases));
}

} // namespace

namespace {

// A bad statement fails its batch, leaves nothing of it and the run goes on.
TEST(MssScriptTest, BadInputFailsItsBatchOnly)
{
    // Each text is cut short, has something too many or names an object that does not exist. The
    // name ok refers to the table made in the batch before, so those inputs fail for their own
    // defect and not for a missing table; nowhere and nope are the missing ones.
    const QString inputs[] = {
        u"CREATE TABLE"_s,
        u"CREATE TABLE t ("_s,
        u"CREATE TABLE t (a [int"_s,
        u"CREATE TABLE t (a int,"_s,
        u"CREATE TABLE t (a int))"_s,
        u"CREATE TABLE t (a decimal(10, x))"_s,
        u"CREATE TABLE t (a int IDENTITY(1,1)"_s,
        u"CREATE TABLE t (a int, CONSTRAINT pk PRIMARY KEY CLUSTERED)"_s,
        u"CREATE TABLE t (a int, PRIMARY KEY (nope))"_s,
        u"CREATE TABLE t (a int DEFAULT)"_s,
        u"CREATE TABLE t (a int) ON"_s,
        u"CREATE INDEX i ON nowhere (a)"_s,
        u"CREATE UNIQUE CLUSTERED INDEX i ON ok"_s,
        u"CREATE VIEW v AS"_s,
        u"ALTER TABLE nowhere ADD CONSTRAINT pk PRIMARY KEY (a)"_s,
        u"ALTER TABLE ok ADD CONSTRAINT df DEFAULT 0 FOR nope"_s,
        u"ALTER TABLE ok ADD DEFAULT FOR a"_s,
        u"ALTER TABLE ok WITH CHECK ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES"_s,
        u"EXEC sp_addextendedproperty @name="_s,
        u"EXEC sp_addextendedproperty 'MS_Description', N'x"_s,
        u"CREATE TABLE [t (a int)"_s,
        u"CREATE TABLE \"t (a int)"_s,
        u"/*"_s,
    };
    for (const QString &in : inputs) {
        // All inputs share the same expectations, so a failure could not be told apart without the
        // input in its message.
        SCOPED_TRACE(in.toStdString());
        // A new model for each input, so that tables from the previous round cannot satisfy the
        // checks or clash with the names used here.
        TestModel m(dtSQLServer);
        // The bad text stands between two good batches: ok shows that earlier work is kept, and
        // ok2 that reading resumes after the next GO.
        const TkrScriptImportResult r = ImportScriptText(
            m.Root(), u"CREATE TABLE ok (a int)\nGO\n"_s + in + u"\nGO\nCREATE TABLE ok2 (b int)"_s,
            dtSQLServer);
        // Exactly one error is expected: more would mean that the failure spread to a neighbouring
        // batch, none that the bad text was accepted. The log is printed when the count differs.
        EXPECT_EQ(r.ErrorCount, 1) << scripttest::Text(r.Log);
        const QStringList d = scripttest::Dump(m.Root());
        // value(0) gives an empty string for an empty dump, so a lost table is reported as a
        // mismatch instead of an access out of range. This check holds for the unterminated inputs
        // as well, while the full comparison below, which also proves that no table t is left, is
        // for the rest.
        EXPECT_EQ(d.value(0), u"T dbo.ok: a INT"_s);
        // An unterminated quote or comment runs to the end of the text.
        if (!in.startsWith(u"CREATE TABLE [") && !in.startsWith(u"CREATE TABLE \"") && in != u"/*" &&
            !in.endsWith(u"N'x") && !in.contains(u"[int"))
            EXPECT_EQ(scripttest::Text(d), scripttest::Text({u"T dbo.ok: a INT"_s, u"T dbo.ok2: b INT"_s}));
    }
}

} // namespace

namespace {

// An ALTER that fails after it changed the key or checks of a table that
// was there puts the table back as it was.
TEST(MssScriptTest, AFailingAlterLeavesTheTableAsItWas)
{
    // Every property of this key differs from what the first case puts in its place: column a
    // against b, clustered against nonclustered, fg1 against fg2. A part that was not put back
    // would therefore show. Column b also allows null, so an NN left over from the failed key
    // would show too.
    const QString fixture =
        u"CREATE TABLE t (a int NOT NULL, b int, c int, CONSTRAINT pk_t PRIMARY KEY CLUSTERED (a) ON fg1)"_s;
    // The order within each ALTER matters: the key or check comes first and is valid, and the
    // default for the missing column comes last, so the table has already been changed when the
    // statement fails.
    const scripttest::FailCase cases[] = {
        {"a key with its file group, then a default of a column that is not there",
         u"ALTER TABLE t ADD CONSTRAINT pk2 PRIMARY KEY NONCLUSTERED (b) ON fg2, "
         u"CONSTRAINT df DEFAULT 1 FOR nope"_s,
         u"列 nope がありません"_s},
        {"a table check, then a default of a column that is not there",
         u"ALTER TABLE t ADD CONSTRAINT ck CHECK (b > c), CONSTRAINT df DEFAULT 1 FOR nope"_s,
         u"列 nope がありません"_s},
    };
    scripttest::RunFailCases(dtSQLServer, fixture, std::begin(cases), std::end(cases));
}

} // namespace
