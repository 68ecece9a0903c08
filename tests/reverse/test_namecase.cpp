// Names a statement writes in another letter case than the CREATE TABLE did
// find their column or table: the databases fold unquoted names. A name
// written exactly as created still wins over one that differs only in case.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "model/sqlsplitter.h"
#include "model/view.h"
#include "reverse/dialectcases.h"
#include "reverse/scriptgrammar.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct CaseRow
{
    TkrDatabaseType type;
    const char *construct;
    QString script;
    QString line; // a line of the model afterwards
};

// Statement ends each dialect's scripts take here.
void SetDelimiters()
{
    gOption.HiRDelimiter = u"/"_s;
    gOption.SfwDelimiter = u";"_s;
    gOption.Db2Delimiter = u";"_s;
}

const QString kPgsT = u"CREATE TABLE t (ID int, N int);\n"_s;
const QString kPgsP = u"CREATE TABLE p (ID int PRIMARY KEY);\n"_s;
const QString kMssT = u"CREATE TABLE T (ID int NOT NULL, N int)\nGO\n"_s;
const QString kMssP = u"CREATE TABLE P (ID int PRIMARY KEY)\nGO\n"_s;
const QString kMysT = u"CREATE TABLE t (ID int, N int);\n"_s;
const QString kMysP = u"CREATE TABLE p (ID int PRIMARY KEY);\n"_s;
const QString kOraT = u"CREATE TABLE T (id NUMBER, N NUMBER);\n"_s;
const QString kOraP = u"CREATE TABLE P (id NUMBER PRIMARY KEY);\n"_s;
const QString kDb2T = u"CREATE TABLE T (id INTEGER NOT NULL, N INTEGER);\n"_s;
const QString kDb2P = u"CREATE TABLE P (id INTEGER NOT NULL PRIMARY KEY);\n"_s;
const QString kHirT = u"CREATE TABLE T (id INTEGER, N INTEGER)\n/\n"_s;
const QString kHirP = u"CREATE TABLE P (id INTEGER PRIMARY KEY)\n/\n"_s;
const QString kSymT = u"CREATE TABLE S1.T (id INTEGER NOT NULL, N INTEGER);\n"_s;
const QString kSymP = u"CREATE TABLE S1.P (id INTEGER NOT NULL PRIMARY KEY);\n"_s;

// What one script made of a fresh model of the type.
struct Outcome
{
    QStringList model;
    int errors = -1;
    QStringList log;
};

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
    ddlt::OptionGuard guard;
    SetDelimiters();
    const CaseRow rows[] = {
        {dtPostgreSQL, "key", u"CREATE TABLE t (ID int, CONSTRAINT t_pk PRIMARY KEY (id));"_s,
         u"  PK t_pk/t_pk(ID)"_s},
        {dtPostgreSQL, "index", kPgsT + u"CREATE INDEX ix ON t (id, n);"_s, u"  IX ix(ID,N)"_s},
        {dtPostgreSQL, "comment", kPgsT + u"COMMENT ON COLUMN t.id IS 'x';"_s, u"T t: ID INT C=x; N INT"_s},
        {dtPostgreSQL, "alter column", kPgsT + u"ALTER TABLE t ALTER COLUMN id SET NOT NULL;"_s,
         u"T t: ID INT NN; N INT"_s},
        {dtPostgreSQL, "foreign key",
         kPgsP + u"CREATE TABLE c (PID int, CONSTRAINT fk FOREIGN KEY (pid) REFERENCES p (id));"_s,
         u"R fk p->c nonid del=none upd=none [PID=ID]"_s},
        {dtPostgreSQL, "table", u"CREATE TABLE T (ID int);\nCREATE INDEX ix ON t (ID);"_s, u"  IX ix(ID)"_s},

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
         u"  PK PK_T/PK_T(id)"_s},
        {dtOracle, "index", kOraT + u"CREATE INDEX IX ON T (ID, n);"_s, u"  IX IX(id,N)"_s},
        {dtOracle, "comment", kOraT + u"COMMENT ON COLUMN T.ID IS 'x';"_s, u"T T: id NUMBER C=x; N NUMBER"_s},
        {dtOracle, "alter column", kOraT + u"ALTER TABLE T MODIFY (ID NOT NULL);"_s,
         u"T T: id NUMBER NN; N NUMBER"_s},
        {dtOracle, "foreign key",
         kOraP + u"CREATE TABLE C (PID NUMBER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=id]"_s},

        {dtDB2, "key", kDb2T + u"ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);"_s,
         u"  PK PK_T/PK_T(id)"_s},
        {dtDB2, "index", kDb2T + u"CREATE INDEX IX ON T (ID, n);"_s, u"  IX IX(id,N)"_s},
        {dtDB2, "comment", kDb2T + u"COMMENT ON COLUMN T.ID IS 'x';"_s,
         u"T T: id INTEGER NN C=x; N INTEGER"_s},
        {dtDB2, "alter column", kDb2T + u"ALTER TABLE T ALTER COLUMN ID SET DEFAULT 1;"_s,
         u"T T: id INTEGER NN D=1; N INTEGER"_s},
        {dtDB2, "foreign key",
         kDb2P + u"CREATE TABLE C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=id]"_s},

        {dtHiRDB, "key", u"CREATE TABLE T (id INTEGER, CONSTRAINT PK1 PRIMARY KEY (ID))\n/"_s,
         u"  PK PK1/PK1(id)"_s},
        {dtHiRDB, "index", kHirT + u"CREATE INDEX IX ON T (ID, n)\n/"_s, u"  IX IX(id,N)"_s},
        {dtHiRDB, "comment", kHirT + u"COMMENT ON COLUMN T.ID IS 'x'\n/"_s,
         u"T T: id INTEGER C=x; N INTEGER"_s},
        {dtHiRDB, "column rule", u"CREATE TABLE T (id INTEGER, CONSTRAINT CK_T_ID CHECK (id > 0))\n/"_s,
         u"T T: id INTEGER R=id > 0"_s},
        {dtHiRDB, "foreign key",
         kHirP + u"CREATE TABLE C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES P (ID))\n/"_s,
         u"R FK P->C nonid del=none upd=none [PID=id]"_s},

        {dtSymfoware, "key", u"CREATE TABLE S1.T (id INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID));"_s,
         u"  PK PK_T/PK_T(id)"_s},
        {dtSymfoware, "index", kSymT + u"CREATE INDEX S1.T.IX KEY (ID, n);"_s, u"  IX IX(id,N)"_s},
        {dtSymfoware, "index by DSO",
         kSymT + u"CREATE DSO IX\nINDEX ON S1.T(ID, n)\nTYPE BTREE(PAGESIZE1(8), PAGESIZE2(8));"_s,
         u"  IX IX(id,N)"_s},
        {dtSymfoware, "foreign key",
         kSymP + u"CREATE TABLE S1.C (PID INTEGER, CONSTRAINT FK FOREIGN KEY (PID) REFERENCES S1.P (ID));"_s,
         u"R FK P->C nonid del=none upd=none [PID=id]"_s},
    };
    for (const CaseRow &r : rows) {
        SCOPED_TRACE(std::to_string(int(r.type)) + " " + r.construct);
        const Outcome o = ImportInto(r.type, r.script);
        EXPECT_EQ(o.errors, 0) << scripttest::Text(o.log);
        EXPECT_TRUE(o.model.contains(r.line)) << scripttest::Text(o.model);
    }
}

// Quoted names may differ only in case: each statement still finds the
// column written exactly as it names it.
TEST(NameCase, ExactNameWinsOverOneInAnotherCase)
{
    const Outcome o = ImportInto(dtPostgreSQL, u"CREATE TABLE t (\"a\" int, \"A\" int);\n"
                                               u"CREATE INDEX ix ON t (\"A\");\n"
                                               u"COMMENT ON COLUMN t.\"A\" IS 'x';\n"
                                               u"ALTER TABLE t ALTER COLUMN \"A\" SET NOT NULL;"_s);
    EXPECT_EQ(o.errors, 0) << scripttest::Text(o.log);
    EXPECT_EQ(scripttest::Text(o.model), scripttest::Text({u"T t: a INT; A INT NN C=x"_s, u"  IX ix(A)"_s}));
}

// A column missing in every case is still an error, and the statement leaves nothing.
TEST(NameCase, ColumnMissingInEveryCaseFails)
{
    const Outcome o =
        ImportInto(dtPostgreSQL, u"CREATE TABLE t (ID int);\nALTER TABLE t ADD PRIMARY KEY (idx);"_s);
    EXPECT_GE(o.errors, 1);
    EXPECT_TRUE(o.log.join(u'\n').contains(u"列 idx がありません"_s)) << scripttest::Text(o.log);
    EXPECT_EQ(scripttest::Text(o.model), scripttest::Text({u"T t: ID INT"_s}));
}

// A table dropped after statements named it is gone for the ones after the
// drop, in any letter case.
TEST(NameCase, DroppedTableIsNotFoundAgain)
{
    const Outcome o = ImportInto(dtMySQL, u"CREATE TABLE t (a int);\nALTER TABLE t ADD KEY k (a);\n"
                                          u"DROP TABLE T;\nCREATE INDEX ix ON t (a);\n"
                                          u"CREATE TABLE u (b int);"_s);
    EXPECT_EQ(o.errors, 1) << scripttest::Text(o.log);
    EXPECT_TRUE(o.log.join(u'\n').contains(krscript::kTableNotFound)) << scripttest::Text(o.log);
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
    const QString select = u"SELECT o.Order_Id, Name, o.\"Mixed\", o.Name AS Total, o.Name AS \"Zip Code\" FROM "_s;
    const QString list = u" (X, \"y\") AS SELECT o.Order_Id, Name FROM "_s;
    const struct
    {
        TkrDatabaseType type;
        QString script;
        QStringList names;     // of the first view's columns
        QStringList listNames; // of the second view's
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
        TestModel m(r.type);
        int errors = -1;
        QStringList log;
        const QStringList model = scripttest::Import(r.type, r.script, m, &errors, &log);
        ASSERT_EQ(errors, 0) << scripttest::Text(log);
        ASSERT_EQ(m->Views().Count(), 2) << scripttest::Text(model);
        auto names = [](const TkrViewInstance *v) {
            QStringList out;
            for (qsizetype i = 0; i < v->Columns().Count(); ++i)
                out << SelectItemName(v->Columns().GetValue(i), v->Columns().GetAlias(i));
            return out;
        };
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
        if (r.ddlList.isEmpty())
            continue;
        QStringList lines;
        m->Views()[0]->GetSQLCreateClause(lines);
        ASSERT_EQ(lines.size(), 2) << scripttest::Text(lines);
        EXPECT_EQ(lines[1], r.ddlList);
    }
}
