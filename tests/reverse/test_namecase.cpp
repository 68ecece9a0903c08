// Unquoted names are read as the script's server folds them, so names a
// statement writes in another letter case than the CREATE TABLE did find
// their column or table. A quoted name written exactly as created still wins
// over one that differs only in case.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "forward/forwardscript.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/sqlsplitter.h"
#include "model/view.h"
#include "reverse/dialectcases.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// One construct of one dialect. The script writes a name in one letter case where it is created
// and in another where it is used, and the row passes when the import has no errors and the
// expected line is among those of the model.
struct CaseRow
{
    TkrDatabaseType type;
    // Shown in the failure trace next to the number of the type, since the enum itself prints only
    // as a number.
    const char *construct;
    QString script;
    // Must match a whole line, with the two leading blanks of keys and indexes.
    QString line; // a line of the model afterwards
};

// Statement ends each dialect's scripts take here.
void SetDelimiters()
{
    // Writes to the global gOption, so a test takes an OptionGuard before it calls this. HiRDB
    // scripts here end a statement with a slash on its own line, the Symfoware and DB2 ones with a
    // semicolon.
    gOption.HiRDelimiter = u"/"_s;
    gOption.SfwDelimiter = u";"_s;
    gOption.Db2Delimiter = u";"_s;
}

// The tables the rows build on, a T to alter and a P to refer to for each dialect. Each string
// ends with its dialect's statement end and a line break, so the next statement can simply be
// added. PostgreSQL folds down, so ID is written in upper case here and expected as id.
const QString kPgsT = u"CREATE TABLE t (ID int, N int);\n"_s;
const QString kPgsP = u"CREATE TABLE p (ID int PRIMARY KEY);\n"_s;
// SQL Server keeps names as written: ID stays ID, and a later id is found only by a lookup that
// ignores case. The statements are parted by GO lines.
const QString kMssT = u"CREATE TABLE T (ID int NOT NULL, N int)\nGO\n"_s;
const QString kMssP = u"CREATE TABLE P (ID int PRIMARY KEY)\nGO\n"_s;
// MySQL keeps the text of names too, so the rows expect ID and N even where the statement says id
// and n.
const QString kMysT = u"CREATE TABLE t (ID int, N int);\n"_s;
const QString kMysP = u"CREATE TABLE p (ID int PRIMARY KEY);\n"_s;
// From here on the servers fold up, so the column is created as id and expected as ID, the reverse
// of the PostgreSQL pair.
const QString kOraT = u"CREATE TABLE T (id NUMBER, N NUMBER);\n"_s;
const QString kOraP = u"CREATE TABLE P (id NUMBER PRIMARY KEY);\n"_s;
// The column is NOT NULL from the start because DB2 takes only such columns into a primary key.
const QString kDb2T = u"CREATE TABLE T (id INTEGER NOT NULL, N INTEGER);\n"_s;
const QString kDb2P = u"CREATE TABLE P (id INTEGER NOT NULL PRIMARY KEY);\n"_s;
// The slash stands on its own line, as set in SetDelimiters for HiRDB.
const QString kHirT = u"CREATE TABLE T (id INTEGER, N INTEGER)\n/\n"_s;
const QString kHirP = u"CREATE TABLE P (id INTEGER PRIMARY KEY)\n/\n"_s;
// The tables carry the schema S1, and the index row names its index as schema, table and index in
// one, S1.T.IX, of which only IX is the index name. The expected R line shows the table names
// without the schema.
const QString kSymT = u"CREATE TABLE S1.T (id INTEGER NOT NULL, N INTEGER);\n"_s;
const QString kSymP = u"CREATE TABLE S1.P (id INTEGER NOT NULL PRIMARY KEY);\n"_s;

// What one script made of a fresh model of the type.
struct Outcome
{
    // The dump of the model, one line for each table, key, index, view or foreign key.
    QStringList model;
    // Starts at -1, so an import that never set it could not pass for one without errors.
    int errors = -1;
    // Printed when a check fails, and searched by the tests that expect a certain message.
    QStringList log;
};

// The model lives only inside this function, so the result holds text and no pointers into it.
// Tests that go on to ask for views or DDL make their own TestModel and call scripttest::Import
// directly.
Outcome ImportInto(TkrDatabaseType type, const QString &script)
{
    TestModel m(type);
    Outcome o;
    o.model = scripttest::Import(type, script, m, &o.errors, &o.log);
    return o;
}

} // namespace

TEST(NameCase, ColumnsAndTablesNamedInAnotherCaseAreFound)
{
    // Taken before SetDelimiters, so that it is in place when the global options change.
    ddlt::OptionGuard guard;
    SetDelimiters();
    // An index on (id, n) for the PostgreSQL table shows the rule: ID and N were stored as id and
    // n, so ix(id,n) is expected. The MySQL comment row is different in kind: CHANGE id id finds
    // the column ID by the first name and renames it to the second, so the line has id. In the
    // HiRDB rule row the column is folded to ID, but the text of the check stays id > 0 as
    // written. Foreign keys without actions are expected as restrict for MySQL and none for the
    // others.
    const CaseRow rows[] = {
        {dtPostgreSQL, "key", u"CREATE TABLE t (ID int, CONSTRAINT t_pk PRIMARY KEY (id));"_s,
         u"  PK t_pk/t_pk(id)"_s},
        {dtPostgreSQL, "index", kPgsT + u"CREATE INDEX ix ON t (id, n);"_s, u"  IX ix(id,n)"_s},
        {dtPostgreSQL, "comment", kPgsT + u"COMMENT ON COLUMN t.id IS 'x';"_s, u"T t: id INT C=x; n INT"_s},
        {dtPostgreSQL, "alter column", kPgsT + u"ALTER TABLE t ALTER COLUMN id SET NOT NULL;"_s,
         u"T t: id INT NN; n INT"_s},
        {dtPostgreSQL, "foreign key",
         kPgsP + u"CREATE TABLE c (PID int, CONSTRAINT fk FOREIGN KEY (pid) REFERENCES p (id));"_s,
         u"R fk p->c nonid del=none upd=none [pid=id]"_s},
        {dtPostgreSQL, "table", u"CREATE TABLE T (ID int);\nCREATE INDEX ix ON t (ID);"_s, u"  IX ix(id)"_s},

        {dtSQLServer, "key", kMssT + u"ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (id)"_s,
         u"  PK PK_T/PK_T(ID)"_s},
        {dtSQLServer, "index", kMssT + u"CREATE INDEX IX ON dbo.T (id, n)"_s, u"  IX IX(ID,N)"_s},
        {dtSQLServer, "comment",
         kMssT + u"EXEC sp_addextendedproperty 'MS_Description', N'x', 'SCHEMA', N'dbo', 'TABLE', N't', "
                 u"'COLUMN', N'id'"_s,
         u"T dbo.T: ID INT NN C=x; N INT"_s},
        {dtSQLServer, "default for a column", kMssT + u"ALTER TABLE T ADD DEFAULT 1 FOR n"_s,
         u"T dbo.T: ID INT NN; N INT D=1"_s},
        {dtSQLServer, "foreign key",
         kMssP + u"CREATE TABLE C (PID int, CONSTRAINT FK FOREIGN KEY (pid) REFERENCES p (id))"_s,
         u"R FK P->C nonid del=none upd=none [PID=ID]"_s},

        {dtMySQL, "key", u"CREATE TABLE t (ID int, PRIMARY KEY (id));"_s, u"  PK PRIMARY/PRIMARY(ID)"_s},
        {dtMySQL, "index", kMysT + u"CREATE INDEX ix ON t (id, n);"_s, u"  IX ix(ID,N)"_s},
        {dtMySQL, "comment", kMysT + u"ALTER TABLE t CHANGE id id int COMMENT 'x';"_s,
         u"T t: id INT C=x; N INT"_s},
        {dtMySQL, "alter column", kMysT + u"ALTER TABLE t MODIFY n int NOT NULL DEFAULT 1;"_s,
         u"T t: ID INT; N INT NN D=1"_s},
        {dtMySQL, "foreign key",
         kMysP + u"CREATE TABLE c (PID int, CONSTRAINT fk FOREIGN KEY (pid) REFERENCES p (id));"_s,
         u"R fk p->c nonid del=restrict upd=restrict [PID=ID]"_s},

        {dtOracle, "key", kOraT + u"ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);"_s,
         u"  PK PK_T/PK_T(ID)"_s},
        {dtOracle, "index", kOraT + u"CREATE INDEX IX ON T (ID, n);"_s, u"  IX IX(ID,N)"_s},
        {dtOracle, "comment", kOraT + u"COMMENT ON COLUMN T.ID IS 'x';"_s, u"T T: ID NUMBER C=x; N NUMBER"_s},
        {dtOracle, "alter column", kOraT + u"ALTER TABLE T MODIFY (ID NOT NULL);"_s,
         u"T T: ID NUMBER NN; N NUMBER"_s},
        {dtOracle, "foreign key",
         kOraP + u"CREATE TABLE C (PID NUMBER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=ID]"_s},

        {dtDB2, "key", kDb2T + u"ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);"_s,
         u"  PK PK_T/PK_T(ID)"_s},
        {dtDB2, "index", kDb2T + u"CREATE INDEX IX ON T (ID, n);"_s, u"  IX IX(ID,N)"_s},
        {dtDB2, "comment", kDb2T + u"COMMENT ON COLUMN T.ID IS 'x';"_s,
         u"T T: ID INTEGER NN C=x; N INTEGER"_s},
        {dtDB2, "alter column", kDb2T + u"ALTER TABLE T ALTER COLUMN ID SET DEFAULT 1;"_s,
         u"T T: ID INTEGER NN D=1; N INTEGER"_s},
        {dtDB2, "foreign key",
         kDb2P + u"CREATE TABLE C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=ID]"_s},

        {dtHiRDB, "key", u"CREATE TABLE T (id INTEGER, CONSTRAINT PK1 PRIMARY KEY (ID))\n/"_s,
         u"  PK PK1/PK1(ID)"_s},
        {dtHiRDB, "index", kHirT + u"CREATE INDEX IX ON T (ID, n)\n/"_s, u"  IX IX(ID,N)"_s},
        {dtHiRDB, "comment", kHirT + u"COMMENT ON COLUMN T.ID IS 'x'\n/"_s,
         u"T T: ID INTEGER C=x; N INTEGER"_s},
        {dtHiRDB, "column rule", u"CREATE TABLE T (id INTEGER, CONSTRAINT CK_T_ID CHECK (id > 0))\n/"_s,
         u"T T: ID INTEGER R=id > 0"_s},
        {dtHiRDB, "foreign key",
         kHirP + u"CREATE TABLE C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID))\n/"_s,
         u"R FK P->C nonid del=none upd=none [PID=ID]"_s},

        {dtSymfoware, "key", u"CREATE TABLE S1.T (id INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID));"_s,
         u"  PK PK_T/PK_T(ID)"_s},
        {dtSymfoware, "index", kSymT + u"CREATE INDEX S1.T.IX KEY (ID, n);"_s, u"  IX IX(ID,N)"_s},
        {dtSymfoware, "index by DSO",
         kSymT + u"CREATE DSO IX\nINDEX ON S1.T(ID, n)\nTYPE BTREE(PAGESIZE1(8), PAGESIZE2(8));"_s,
         u"  IX IX(ID,N)"_s},
        {dtSymfoware, "foreign key",
         kSymP + u"CREATE TABLE S1.C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES S1.P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=ID]"_s},
    };
    for (const CaseRow &r : rows) {
        SCOPED_TRACE(std::to_string(int(r.type)) + " " + r.construct);
        // Each row gets a model of its own, so the many tables called T do not meet.
        const Outcome o = ImportInto(r.type, r.script);
        // Not fatal, so a failing row still shows the log and the model, and the remaining rows
        // run as well.
        EXPECT_EQ(o.errors, 0) << scripttest::Text(o.log);
        // contains() on a string list compares whole entries, so a line with an extra mark, such
        // as an unexpected NN, does not count as found.
        EXPECT_TRUE(o.model.contains(r.line)) << scripttest::Text(o.model);
    }
}

// Quoted names may differ only in case: each statement still finds the
// column written exactly as it names it.
TEST(NameCase, ExactNameWinsOverOneInAnotherCase)
{
    // The column a comes first in the table, so a search that ignored case and took the first hit
    // would put the index, the comment and the NOT NULL on the wrong one. Three kinds of statement
    // are tried.
    const Outcome o = ImportInto(dtPostgreSQL, u"CREATE TABLE t (\"a\" int, \"A\" int);\n"
                                               u"CREATE INDEX ix ON t (\"A\");\n"
                                               u"COMMENT ON COLUMN t.\"A\" IS 'x';\n"
                                               u"ALTER TABLE t ALTER COLUMN \"A\" SET NOT NULL;"_s);
    EXPECT_EQ(o.errors, 0) << scripttest::Text(o.log);
    // The whole model is compared, which also proves that a got neither the comment nor the NOT
    // NULL.
    EXPECT_EQ(scripttest::Text(o.model), scripttest::Text({u"T t: a INT; A INT NN C=x"_s, u"  IX ix(A)"_s}));
}

// A column missing in every case is still an error, and the statement leaves nothing.
TEST(NameCase, ColumnMissingInEveryCaseFails)
{
    // The name idx differs from ID by more than case, so neither the exact nor the case-blind
    // lookup may find it.
    const Outcome o =
        ImportInto(dtPostgreSQL, u"CREATE TABLE t (ID int);\nALTER TABLE t ADD PRIMARY KEY (idx);"_s);
    EXPECT_GE(o.errors, 1);
    // The message names the column as the statement wrote it.
    EXPECT_TRUE(o.log.join(u'\n').contains(u"列 idx がありません"_s)) << scripttest::Text(o.log);
    // The key must leave no trace: there is no PK line, and id has not become NN.
    EXPECT_EQ(scripttest::Text(o.model), scripttest::Text({u"T t: id INT"_s}));
}

// A table dropped after statements named it is gone for the ones after the
// drop, in any letter case.
TEST(NameCase, DroppedTableIsNotFoundAgain)
{
    // The ALTER makes the import look up t once while it exists, so a result remembered from then
    // would wrongly serve the CREATE INDEX after the drop. The drop itself says T, so it too has
    // to find the table across case.
    const Outcome o = ImportInto(dtMySQL, u"CREATE TABLE t (a int);\nALTER TABLE t ADD KEY k (a);\n"
                                          u"DROP TABLE T;\nCREATE INDEX ix ON t (a);\n"
                                          u"CREATE TABLE u (b int);"_s);
    // One error, from the index alone: the drop in the other letter case must succeed and the last
    // table must still be created.
    EXPECT_EQ(o.errors, 1) << scripttest::Text(o.log);
    EXPECT_TRUE(o.log.join(u'\n').contains(krscript::kTableNotFound)) << scripttest::Text(o.log);
    // Neither t nor its key k is left, and u, created after the failing statement, is there.
    EXPECT_EQ(scripttest::Text(o.model), scripttest::Text({u"T u: b INT"_s}));
}

// A view's columns are named as the script's server names them: unquoted
// names fold as it folds them (PostgreSQL down; Oracle, DB2, HiRDB and
// Symfoware up; MySQL and SQL Server keep the text), quoted ones keep their
// case, by the select items or the view's column list; the DDL's column list
// gives them those names.
TEST(NameCase, ViewColumnsAreNamedAsTheServerNamesThem)
{
    ddlt::OptionGuard guard;
    SetDelimiters();
    // The five items cover the ways a view column gets its name: from a qualified column, a bare
    // one, a quoted one, an alias and a quoted alias. The text ends in FROM and a blank, and each
    // row adds its own table.
    const QString select = u"SELECT o.Order_Id, Name, o.\"Mixed\", o.Name AS Total, o.Name AS \"Zip Code\" FROM "_s;
    // Here the view's own list decides, so the names are X and y, folded or not as the dialect has
    // it, and not those of the selected columns.
    const QString list = u" (X, \"y\") AS SELECT o.Order_Id, Name FROM "_s;
    // MySQL and SQL Server quote in their own way, so their rows turn the double quotes into
    // backquotes or brackets. The replace works in place, which is why it is called on a copy and
    // not on the shared constants. Total shows the folding at a glance: total for PostgreSQL,
    // TOTAL for Oracle, DB2 and HiRDB, Total for the other two.
    const struct
    {
        TkrDatabaseType type;
        QString script;
        QStringList names;     // of the first view's columns
        QStringList listNames; // of the second view's
        // Empty skips the DDL check for the row. Otherwise it is the exact line, with its four
        // leading blanks and the quotes the dialect needs.
        QString ddlList;       // the first view's column list in the DDL
    } rows[] = {
        {dtPostgreSQL,
         u"CREATE TABLE orders (Order_Id int, Name int, \"Mixed\" int);\nCREATE VIEW v AS "_s + select +
             u"orders o;\nCREATE VIEW w"_s + list + u"orders o;"_s,
         {u"order_id"_s, u"name"_s, u"Mixed"_s, u"total"_s, u"Zip Code"_s},
         {u"x"_s, u"y"_s},
         u"    (order_id,name,\"Mixed\",total,\"Zip Code\")"_s},
        {dtMySQL,
         u"CREATE TABLE orders (Order_Id int, Name int, `Mixed` int);\nCREATE VIEW v AS "_s +
             QString(select).replace(u'"', u'`') + u"orders o;\nCREATE VIEW w"_s +
             QString(list).replace(u'"', u'`') + u"orders o;"_s,
         {u"Order_Id"_s, u"Name"_s, u"Mixed"_s, u"Total"_s, u"Zip Code"_s},
         {u"X"_s, u"y"_s},
         u"    (Order_Id,Name,Mixed,Total,`Zip Code`)"_s},
        {dtSQLServer,
         u"CREATE TABLE orders (Order_Id int, Name int, [Mixed] int)\nGO\nCREATE VIEW v AS "_s +
             QString(select).replace(u"\"Mixed\""_s, u"[Mixed]"_s).replace(u"\"Zip Code\""_s, u"[Zip Code]"_s) +
             u"orders o\nGO\nCREATE VIEW w"_s + QString(list).replace(u"\"y\""_s, u"[y]"_s) + u"orders o\nGO"_s,
         {u"Order_Id"_s, u"Name"_s, u"Mixed"_s, u"Total"_s, u"Zip Code"_s},
         {u"X"_s, u"y"_s},
         u"    (Order_Id,Name,Mixed,Total,[Zip Code])"_s},
        {dtOracle,
         u"CREATE TABLE ORDERS (ORDER_ID NUMBER, NAME NUMBER, \"Mixed\" NUMBER);\nCREATE VIEW V AS "_s + select +
             u"ORDERS o;\nCREATE VIEW W"_s + list + u"ORDERS o;"_s,
         {u"ORDER_ID"_s, u"NAME"_s, u"Mixed"_s, u"TOTAL"_s, u"Zip Code"_s},
         {u"X"_s, u"y"_s},
         u"    (ORDER_ID,NAME,\"Mixed\",TOTAL,\"Zip Code\")"_s},
        {dtDB2,
         u"CREATE TABLE ORDERS (ORDER_ID INTEGER, NAME INTEGER, \"Mixed\" INTEGER);\nCREATE VIEW V AS "_s +
             select + u"ORDERS o;\nCREATE VIEW W"_s + list + u"ORDERS o;"_s,
         {u"ORDER_ID"_s, u"NAME"_s, u"Mixed"_s, u"TOTAL"_s, u"Zip Code"_s},
         {u"X"_s, u"y"_s},
         QString()}, // DB2's DDL quotes only names with other characters
        {dtHiRDB,
         u"CREATE TABLE ORDERS (ORDER_ID INTEGER, NAME INTEGER, \"Mixed\" INTEGER)\n/\nCREATE VIEW V AS "_s +
             select + u"ORDERS o\n/\nCREATE VIEW W"_s + list + u"ORDERS o\n/\n"_s,
         {u"ORDER_ID"_s, u"NAME"_s, u"Mixed"_s, u"TOTAL"_s, u"Zip Code"_s},
         {u"X"_s, u"y"_s},
         u"    (ORDER_ID,NAME,\"Mixed\",TOTAL,\"Zip Code\")"_s},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(int(r.type)));
        // Kept in the loop instead of using ImportInto, because the view objects are needed after
        // the import.
        TestModel m(r.type);
        int errors = -1;
        QStringList log;
        const QStringList model = scripttest::Import(r.type, r.script, m, &errors, &log);
        // Fatal, as are the next check and the one on the DDL lines, because the code after them
        // reaches for elements by index.
        ASSERT_EQ(errors, 0) << scripttest::Text(log);
        ASSERT_EQ(m->Views().Count(), 2) << scripttest::Text(model);
        // Builds each name from the select item and its alias, which are kept side by side under
        // the same index. For o.Name AS Total the alias gives the name; for the bare item Name
        // there is none and the item itself does.
        auto names = [](const TkrViewInstance *v) {
            QStringList out;
            for (qsizetype i = 0; i < v->Columns().Count(); ++i)
                out << SelectItemName(v->Columns().GetValue(i), v->Columns().GetAlias(i));
            return out;
        };
        // The views are in the order of the script, v with the select items first and w with the
        // column list second.
        EXPECT_EQ(names(m->Views()[0]), r.names);
        EXPECT_EQ(names(m->Views()[1]), r.listNames);
        // The logical model's box shows the same names.
        auto logical = [](const TkrViewInstance *v) {
            QStringList out;
            for (qsizetype i = 0; i < v->Columns().Count(); ++i)
                out << v->Columns().GetName(i);
            return out;
        };
        EXPECT_EQ(logical(m->Views()[0]), r.names);
        EXPECT_EQ(logical(m->Views()[1]), r.listNames);
        // The DB2 row ends here, after its names have been checked.
        if (r.ddlList.isEmpty())
            continue;
        QStringList lines;
        m->Views()[0]->GetSQLCreateClause(lines);
        // Two lines are expected: the clause itself, then the column list that is compared below.
        ASSERT_EQ(lines.size(), 2) << scripttest::Text(lines);
        EXPECT_EQ(lines[1], r.ddlList);
    }
}

namespace {

// The script of one dialect: a table with unquoted names in mixed case and a
// quoted one, a child whose foreign key names them in other cases, and an
// index and a comment that do too.
QString MixedCaseScript(TkrDatabaseType type)
{
    // Symfoware tables need a schema here; for the others the prefix is empty and the placeholders
    // vanish. The foreign key uses it in lower case, so the schema name has to be matched across
    // case as well.
    const QString s1 = type == dtSymfoware ? u"S1."_s : QString();
    // The parent comes first because the foreign key of the second table refers to it. Order_Id
    // appears in four spellings over the two statements: as created, as ORDER_ID and Order_ID in
    // the child, and as order_id in the reference.
    QStringList statements = {
        u"CREATE TABLE %1Orders (Order_Id int NOT NULL, \"Mixed\" int, Note_Text int, "
        u"CONSTRAINT Orders_Pk PRIMARY KEY (Order_Id))"_s.arg(s1),
        u"CREATE TABLE %1Lines (Line_No int, ORDER_ID int, "
        u"CONSTRAINT Lines_Fk FOREIGN KEY (Order_ID) REFERENCES %2ORDERS (order_id))"_s.arg(s1, s1.toLower())};
    // Only the index and the comment differ by dialect, in their syntax and in whether a comment
    // statement is added at all.
    switch (type) {
    case dtSymfoware:
        // The index name carries schema and table, both in lower case, while the table was created
        // as S1.Orders. There is no comment statement, so the expected Symfoware line has no C=x.
        statements << u"CREATE INDEX s1.orders.Ix_Mixed KEY (\"Mixed\", NOTE_TEXT)"_s;
        break;
    case dtMySQL:
        // No comment statement here either: MySQL sets a column comment as part of the column's
        // definition.
        statements << u"CREATE INDEX Ix_Mixed ON orders (\"Mixed\", NOTE_TEXT)"_s;
        break;
    case dtSQLServer:
        // The names are written as they were created, and the comment goes through the extended
        // property that SQL Server uses for descriptions.
        statements << u"CREATE INDEX Ix_Mixed ON Orders (\"Mixed\", Note_Text)"_s
                   << u"EXEC sp_addextendedproperty 'MS_Description', N'x', 'SCHEMA', N'dbo', 'TABLE', "
                      u"N'Orders', 'COLUMN', N'Order_Id'"_s;
        break;
    default:
        // PostgreSQL, Oracle, DB2 and HiRDB share these two statements; the table is named orders
        // in one and ORDERS in the other.
        statements << u"CREATE INDEX Ix_Mixed ON orders (\"Mixed\", NOTE_TEXT)"_s
                   << u"COMMENT ON COLUMN ORDERS.Order_Id IS 'x'"_s;
        break;
    }
    // The separator goes only between the statements, so the last one ends with the text and has
    // to be read without a statement end.
    QString script = statements.join(type == dtSQLServer ? u"\nGO\n"_s : type == dtHiRDB ? u"\n/\n"_s : u";\n"_s);
    // Done after the join, so that it reaches the table and the index alike; both name the quoted
    // column.
    if (type == dtMySQL)
        script.replace(u'"', u'`');
    if (type == dtSQLServer)
        script.replace(u"\"Mixed\""_s, u"[Mixed]"_s);
    return script;
}

} // namespace

// Unquoted table, column, key and index names come into the model as the
// script's server names them (PostgreSQL in lower case; Oracle, DB2, HiRDB
// and Symfoware in upper case; MySQL and SQL Server as written), quoted ones
// exactly as written; statements that name them in another case still find
// them, and the model's DDL makes the same objects the script made.
TEST(NameCase, TableNamesAreAsTheServerNamesThem)
{
    // As in the other tests that set delimiters, the guard has to come first.
    ddlt::OptionGuard guard;
    SetDelimiters();
    const struct
    {
        TkrDatabaseType type;
        // The whole model, compared line for line.
        QStringList model;
        // Only a choice of lines, each of which must occur; other lines in the DDL do not matter.
        QStringList ddl; // lines of the model's DDL, blanks folded
    } rows[] = {
        {dtPostgreSQL,
         {u"T orders: order_id INT NN C=x; Mixed INT; note_text INT"_s, u"  PK orders_pk/orders_pk(order_id)"_s,
          u"  IX ix_mixed(Mixed,note_text)"_s, u"T lines: line_no INT; order_id INT"_s,
          u"R lines_fk orders->lines nonid del=none upd=none [order_id=order_id]"_s},
         {u"CREATE TABLE orders"_s, u"order_id INT NOT NULL,"_s, u"\"Mixed\" INT,"_s,
          u"ON orders (\"Mixed\", note_text)"_s, u"ADD CONSTRAINT orders_pk PRIMARY KEY (order_id)"_s,
          u"COMMENT ON COLUMN orders.order_id IS 'x'"_s,
          u"ADD CONSTRAINT lines_fk FOREIGN KEY(order_id) REFERENCES orders (order_id) ON UPDATE NO ACTION "
          u"ON DELETE NO ACTION"_s}},
        {dtOracle,
         {u"T ORDERS: ORDER_ID INT NN C=x; Mixed INT; NOTE_TEXT INT"_s, u"  PK ORDERS_PK/ORDERS_PK(ORDER_ID)"_s,
          u"  IX IX_MIXED(Mixed,NOTE_TEXT)"_s, u"T LINES: LINE_NO INT; ORDER_ID INT"_s,
          u"R LINES_FK ORDERS->LINES nonid del=none upd=none [ORDER_ID=ORDER_ID]"_s},
         {u"CREATE TABLE ORDERS"_s, u"ORDER_ID INT NOT NULL,"_s, u"\"Mixed\" INT,"_s,
          u"ON ORDERS (\"Mixed\", NOTE_TEXT)"_s, u"ADD(CONSTRAINT ORDERS_PK PRIMARY KEY (ORDER_ID) USING INDEX)"_s,
          u"COMMENT ON COLUMN ORDERS.ORDER_ID IS 'x'"_s,
          u"ADD(CONSTRAINT LINES_FK FOREIGN KEY(ORDER_ID) REFERENCES ORDERS (ORDER_ID))"_s}},
        {dtDB2,
         {u"T ORDERS: ORDER_ID INTEGER NN C=x; Mixed INTEGER; NOTE_TEXT INTEGER"_s,
          u"  PK ORDERS_PK/ORDERS_PK(ORDER_ID)"_s, u"  IX IX_MIXED(Mixed,NOTE_TEXT)"_s,
          u"T LINES: LINE_NO INTEGER; ORDER_ID INTEGER"_s,
          u"R LINES_FK ORDERS->LINES nonid del=none upd=none [ORDER_ID=ORDER_ID]"_s},
         {u"CREATE TABLE ORDERS"_s, u"ORDER_ID INTEGER NOT NULL,"_s,
          u"ADD CONSTRAINT ORDERS_PK PRIMARY KEY (ORDER_ID)"_s, u"COMMENT ON COLUMN ORDERS.ORDER_ID IS 'x'"_s,
          u"ADD CONSTRAINT LINES_FK FOREIGN KEY(ORDER_ID) REFERENCES ORDERS (ORDER_ID) ON UPDATE NO ACTION "
          u"ON DELETE NO ACTION"_s}},
        {dtHiRDB,
         {u"T ORDERS: ORDER_ID INT NN C=x; Mixed INT; NOTE_TEXT INT"_s, u"  PK ORDERS_PK/ORDERS_PK(ORDER_ID)"_s,
          u"  IX IX_MIXED(Mixed,NOTE_TEXT)"_s, u"T LINES: LINE_NO INT; ORDER_ID INT"_s,
          u"R LINES_FK ORDERS->LINES nonid del=none upd=none [ORDER_ID=ORDER_ID]"_s},
         {u"CREATE TABLE ORDERS"_s, u"ORDER_ID INT NOT NULL,"_s, u"\"Mixed\" INT,"_s,
          u"ON ORDERS (\"Mixed\", NOTE_TEXT)"_s, u"PRIMARY KEY (ORDER_ID)"_s,
          u"COMMENT ON COLUMN ORDERS.ORDER_ID IS 'x'"_s,
          u"CONSTRAINT LINES_FK FOREIGN KEY(ORDER_ID) REFERENCES ORDERS"_s}},
        {dtSymfoware,
         {u"T S1.ORDERS: ORDER_ID INT NN; Mixed INT; NOTE_TEXT INT"_s, u"  PK ORDERS_PK/ORDERS_PK(ORDER_ID)"_s,
          u"  IX IX_MIXED(Mixed,NOTE_TEXT)"_s, u"T S1.LINES: LINE_NO INT; ORDER_ID INT"_s,
          u"R LINES_FK ORDERS->LINES nonid del=none upd=none [ORDER_ID=ORDER_ID]"_s},
         {u"CREATE TABLE ORDERS"_s, u"ORDER_ID INT NOT NULL,"_s, u"\"Mixed\" INT,"_s,
          u"INDEX ON ORDERS(\"Mixed\", NOTE_TEXT)"_s, u"PRIMARY KEY (ORDER_ID)"_s}},
        {dtMySQL,
         {u"T Orders: Order_Id INT NN; Mixed INT; Note_Text INT"_s, u"  PK PRIMARY/PRIMARY(Order_Id)"_s,
          u"  IX Ix_Mixed(Mixed,Note_Text)"_s, u"T Lines: Line_No INT; ORDER_ID INT"_s,
          u"R Lines_Fk Orders->Lines nonid del=restrict upd=restrict [ORDER_ID=Order_Id]"_s},
         {u"CREATE TABLE Orders"_s, u"Order_Id INT NOT NULL,"_s, u"Mixed INT,"_s, u"ON Orders (Mixed, Note_Text)"_s,
          u"ADD CONSTRAINT Lines_Fk FOREIGN KEY(ORDER_ID) REFERENCES Orders (Order_Id) ON UPDATE RESTRICT "
          u"ON DELETE RESTRICT"_s}},
        {dtSQLServer,
         {u"T dbo.Orders: Order_Id INT NN C=x; Mixed INT; Note_Text INT"_s, u"  PK Orders_Pk/Orders_Pk(Order_Id)"_s,
          u"  IX Ix_Mixed(Mixed,Note_Text)"_s, u"T dbo.Lines: Line_No INT; ORDER_ID INT"_s,
          u"R Lines_Fk Orders->Lines nonid del=none upd=none [ORDER_ID=Order_Id]"_s},
         {u"CREATE TABLE Orders"_s, u"Order_Id INT NOT NULL,"_s, u"Mixed INT NULL,"_s,
          u"ON Orders (Mixed, Note_Text)"_s, u"ADD CONSTRAINT Orders_Pk PRIMARY KEY NONCLUSTERED (Order_Id)"_s,
          u"exec sp_addextendedproperty 'MS_Description', N'x', 'schema', N'dbo', 'table', N'Orders', "
          u"'column', N'Order_Id'"_s,
          u"ADD CONSTRAINT Lines_Fk FOREIGN KEY(ORDER_ID) REFERENCES Orders (Order_Id) ON UPDATE NO ACTION "
          u"ON DELETE NO ACTION"_s}},
    };
    for (const auto &r : rows) {
        const QString script = MixedCaseScript(r.type);
        // The script itself is the trace, as it shows the dialect better than the number of its
        // type.
        SCOPED_TRACE(script.toStdString());
        TestModel m(r.type);
        int errors = -1;
        QStringList log;
        // The model m is filled by this call and used again for the DDL below.
        const QStringList model = scripttest::Import(r.type, script, m, &errors, &log);
        EXPECT_EQ(errors, 0) << scripttest::Text(log);
        // The foreign key line for MySQL shows names kept on both sides: the child column is
        // ORDER_ID, the parent column Order_Id, so it ends in [ORDER_ID=Order_Id]. With PostgreSQL
        // both have become order_id.
        EXPECT_EQ(scripttest::Text(model), scripttest::Text(r.model));
        QStringList ddl;
        MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), true, true), ddl);
        // An entry of the list may hold several lines, so the text is joined and split again to
        // get single ones.
        const QStringList lines = ddl.join(u'\n').split(u'\n');
        QStringList folded;
        // simplified() trims the ends and makes each run of blanks one, so the checks do not
        // depend on the indentation or alignment of the DDL.
        for (const QString &l : lines)
            folded << l.simplified();
        // Whole lines again, so "Mixed INT," has to match with its comma and with the quotes, or
        // their absence, that the dialect calls for.
        for (const QString &want : r.ddl)
            EXPECT_TRUE(folded.contains(want)) << want.toStdString() << "\n" << scripttest::Text(ddl);
    }
}

// Names that differ only in letter case are different tables wherever the
// server tells them apart; a quoted name the server would fold when bare
// is written quoted, also after the model is saved and read again. A
// designer's own upper-case name stays bare.
TEST(NameCase, NamesDifferingOnlyInCaseStayApartInTheDDL)
{
    // Taken before the delimiters are changed, as above.
    ddlt::OptionGuard guard;
    SetDelimiters();
    const struct
    {
        TkrDatabaseType type;
        QString script;
        // Lines the DDL must hold. The entries with CREATE TABLE are also counted to get the
        // number of tables, so every table of the script has to be listed: the PostgreSQL row has
        // four, t, "T", "ABC" and "Mixed".
        QStringList ddl;
    } rows[] = {
        {dtPostgreSQL,
         u"CREATE TABLE t (a int);\nCREATE TABLE \"T\" (b int);\nCREATE TABLE \"ABC\" (\"E\" int, e2 int);\n"
         u"CREATE TABLE \"Mixed\" (c int);\nCREATE INDEX \"IX_E\" ON \"ABC\" (\"E\");"_s,
         {u"CREATE TABLE t"_s, u"CREATE TABLE \"T\""_s, u"CREATE TABLE \"ABC\""_s, u"\"E\" INT,"_s,
          u"CREATE TABLE \"Mixed\""_s, u"CREATE INDEX \"IX_E\""_s, u"ON \"ABC\" (\"E\")"_s}},
        {dtMySQL,
         u"CREATE TABLE t (a int);\nCREATE TABLE T (b int);"_s,
         {u"CREATE TABLE t"_s, u"CREATE TABLE T"_s}},
        // DB2 folds bare names to upper case: a quoted lower-case name is kept quoted.
        {dtDB2,
         u"CREATE TABLE t (a int);\nCREATE TABLE \"t\" (b int);"_s,
         {u"CREATE TABLE T"_s, u"CREATE TABLE \"t\""_s}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.script.toStdString());
        // A whole document and not a TestModel, because saving and loading further down work on
        // documents.
        TkrModelDocumentData doc;
        doc.Model = std::make_unique<TkrModelInstance>();
        // The cast picks the base part of DBOption, so only that part is set to its defaults. The
        // database type is set afterwards, so that this assignment cannot undo it.
        static_cast<TkrModelDefaults &>(doc.Model->DBOption) = TkrModelDefaults{};
        doc.Model->DBOption.DBType = r.type;
        const TkrScriptImportResult imported = ImportScriptText(*doc.Model, r.script, r.type);
        EXPECT_EQ(imported.ErrorCount, 0) << scripttest::Text(imported.Log);
        // Two tables whose names differ only in case must not have been merged: for t and T the
        // count is two, not one.
        EXPECT_EQ(doc.Model->Entities().Count(), r.ddl.filter(u"CREATE TABLE"_s).size());
        // Gives the DDL of a model as single lines with their blanks folded. It takes the root as
        // an argument, so the imported model and the ones read back go through the same steps.
        auto ddlOf = [](const TkrModelInstance &root) {
            QStringList ddl;
            MakeForwardSQL(root, TkrForwardSelection::AllObjects(root, true, true), ddl);
            QStringList folded;
            for (const QString &l : ddl.join(u'\n').split(u'\n'))
                folded << l.simplified();
            return folded;
        };
        // Kept as the standard that the models read back are compared with.
        const QStringList folded = ddlOf(*doc.Model);
        for (const QString &want : r.ddl)
            EXPECT_TRUE(folded.contains(want)) << want.toStdString() << "\n" << scripttest::Text(folded);

        // Saved and read again by either reader, the model writes the same DDL.
        const QByteArray bytes = ModelDocumentBytes(doc);
        // Two readers exist for the same format, and both must keep what the DDL needs to know
        // about quoted names.
        for (bool full : {false, true}) {
            const TkrModelDocumentData again =
                full ? LoadModelDocumentBytesFullReader(bytes) : LoadModelDocumentBytes(bytes);
            // Fatal, because the model is used through its pointer on the next line.
            ASSERT_TRUE(again.Model);
            // The full DDL is compared, not just the listed lines, so a quote lost anywhere in
            // saving or loading shows.
            EXPECT_EQ(ddlOf(*again.Model), folded);
            // Writing the loaded document again must give the same bytes, so one more round of
            // saving changes nothing.
            EXPECT_EQ(ModelDocumentBytes(again), bytes);
        }
    }
    // The designer's own upper-case names stay bare.
    TestModel own(dtPostgreSQL);
    // Made directly in the model and not by a quoted name in a script. The name is the same ABC
    // that the PostgreSQL script above creates in quotes, so the spelling alone cannot decide
    // whether the DDL quotes it.
    own.Table(u"ABC"_s).Col(u"E"_s, u"integer"_s);
    QStringList ddl;
    MakeForwardSQL(own.Root(), TkrForwardSelection::AllObjects(own.Root(), true, true), ddl);
    // A quoted name would have a quote mark right after CREATE TABLE and its blank, so this text
    // is found only when the name is bare.
    EXPECT_TRUE(ddl.join(u'\n').contains(u"CREATE TABLE ABC"_s)) << scripttest::Text(ddl);
}
