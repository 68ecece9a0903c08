// The model properties' write-back and the type change on the sales model:
// comment kinds and name sources, several databases only for SQL Server,
// the conversions and the view texts.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "diagram/model.h"
#include "diagram/modelview.h"
#include "salescopy.h"
#include "editorrules/modelprops.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

struct ModelPropsTest : ::testing::Test
{
    void SetUp() override
    {
        LoadSalesCopy(dir, doc);
        m = doc.Instance();
        page = doc.MainModel();
        ASSERT_EQ(m->DBOption.DBType, dtOracle);
    }
    TkrAttribute *Attr(const QString &column) const
    {
        for (TkrEntityInstance *e : m->Entities())
            for (TkrAttribute *a : e->Attributes())
                if (a->ColumnName() == column)
                    return a;
        return nullptr;
    }
    TkrViewInstance *View(const QString &p) const
    {
        for (TkrViewInstance *v : m->Views())
            if (v->PhysicalName() == p)
                return v;
        return nullptr;
    }
    QTemporaryDir dir;
    TkrModel doc;
    TkrModelInstance *m = nullptr;
    TkrModelView *page = nullptr;
};

TEST_F(ModelPropsTest, UnchangedValuesComeBackAndMarkTheModel)
{
    m->SetTitle(u"受注"_s);
    m->DBOption.UserName = u"scott"_s;
    TkrModelProps p = ReadModelProps(*m, *page);
    doc.SetModified(false);
    m->SetModified(false);
    WriteModelProps(*m, *page, p);
    EXPECT_TRUE(m->Modified()) << "always marked";
    EXPECT_EQ(m->Title(), u"受注"_s);
    FinishTypeChange(*m, dtOracle);
    EXPECT_EQ(m->DBOption.UserName, u"scott"_s) << "same type: the connection data stays";
}

TEST_F(ModelPropsTest, CommentKindsSetTheNameSources)
{
    struct Case
    {
        int kind;
        bool nameTable;
        TkrNameType name;
        TkrDefType def;
    };
    const Case cases[] = {
        {0, true, ntNameTable, dtComment},    {0, false, ntPhysicalName, dtComment},
        {1, false, ntComment, dtCommentCR},   {2, false, ntComment, dtCommentCR},
        {3, false, ntComment, dtCommentStr},  {4, true, ntNone, dtNone}, // leaves them
    };
    for (const Case &c : cases) {
        m->DBOption.EntityNameType = ntNone;
        m->DBOption.EntityDefType = dtNone;
        m->DBOption.AttrNameType = ntNone;
        m->DBOption.AttrDefType = dtNone;
        TkrModelProps p = ReadModelProps(*m, *page);
        p.Options.TabCommentType = TkrCommentType(c.kind);
        p.Options.ColCommentType = TkrCommentType(c.kind);
        p.EntityNameTable = p.AttrNameTable = c.nameTable;
        WriteModelProps(*m, *page, p);
        EXPECT_EQ(int(m->DBOption.TabCommentType), c.kind);
        EXPECT_EQ(m->DBOption.EntityNameType, c.name) << c.kind;
        EXPECT_EQ(m->DBOption.EntityDefType, c.def) << c.kind;
        EXPECT_EQ(m->DBOption.AttrNameType, c.name) << c.kind;
        EXPECT_EQ(m->DBOption.AttrDefType, c.def) << c.kind;
    }
    // Column kinds 5 and 6 leave them too.
    for (int kind : {5, 6}) {
        TkrModelProps p = ReadModelProps(*m, *page);
        p.Options.ColCommentType = TkrCommentType(kind);
        WriteModelProps(*m, *page, p);
        EXPECT_EQ(m->DBOption.AttrNameType, ntNone) << kind;
    }
}

TEST_F(ModelPropsTest, SeveralDatabasesOnlyForSQLServer)
{
    for (TkrDatabaseType t : {dtSQLServer, dtSQLAzure, dtOracle}) {
        TkrModelProps p = ReadModelProps(*m, *page);
        p.DBType = t;
        p.DBMulti = true;
        WriteModelProps(*m, *page, p);
        EXPECT_EQ(m->DBOption.DBMulti, t == dtSQLServer) << int(t);
    }
}

TEST_F(ModelPropsTest, DisplaySettingsGoToThePage)
{
    TkrModelProps p = ReadModelProps(*m, *page);
    p.ShowLevel = slKey;
    p.GridSizeX = 0;
    p.LERDType = etIE;
    p.PColor = 0x112233;
    WriteModelProps(*m, *page, p);
    EXPECT_EQ(page->ShowLevel(), slKey);
    EXPECT_EQ(page->GridSizeX(), 1) << "the page stores at least 1";
    EXPECT_EQ(page->LERDType(), etIE);
    EXPECT_EQ(page->PColor(), 0x112233);
}

TEST_F(ModelPropsTest, OracleToPostgreSQLConvertsTypesAndDefaultsAndEmptiesSchemas)
{
    TkrAttribute *date = Attr(u"ORDER_DATE"_s);
    ASSERT_TRUE(date);
    date->SetDefaultValue(u"SYSDATE"_s);
    m->Entities()[0]->SetSchema(u"SALES"_s);
    m->DBOption.UserName = u"scott"_s;
    ASSERT_TRUE(HasConvertibleObjects(*m));
    TkrModelProps p = ReadModelProps(*m, *page);
    p.DBType = dtPostgreSQL;
    WriteModelProps(*m, *page, p);
    m->ClearDBOption();
    // The completion names every attribute whose type changed.
    const QString done = ConvertModelForType(*m, dtOracle, true, true);
    EXPECT_TRUE(done.startsWith(u"変換が終了しました。"_s)) << done.toStdString();
    EXPECT_TRUE(done.contains(u"データ型・長さ・小数桁を変えた項目"_s)) << done.toStdString();
    FinishTypeChange(*m, dtOracle);
    EXPECT_NE(date->DefaultValue(), u"SYSDATE"_s);
    EXPECT_FALSE(date->DefaultValue().isEmpty());
    for (TkrEntityInstance *e : m->Entities()) {
        EXPECT_TRUE(e->Schema().isEmpty());
        for (TkrAttribute *a : e->Attributes())
            EXPECT_TRUE(a->DataType() != u"VARCHAR2" && a->DataType() != u"NUMBER") << a->DataType().toStdString();
    }
    EXPECT_TRUE(m->DBOption.UserName.isEmpty());
    EXPECT_EQ(m->DBOption.DBVersion, 999999);
}

TEST_F(ModelPropsTest, CompletionTextByWhatWasTicked)
{
    m->DBOption.DBType = dtPostgreSQL;
    EXPECT_EQ(ConvertModelForType(*m, dtOracle, false, false), u""_s);
    EXPECT_EQ(ConvertModelForType(*m, dtOracle, false, true), u"日付型デフォルト関数変換が終了しました。"_s);
    // A type the map does not know is named after the text, never passed over quietly.
    Attr(u"ORDER_DATE"_s)->SetDataType(u"NOSUCHTYPE"_s);
    const QString text = ConvertModelForType(*m, dtOracle, true, false);
    EXPECT_TRUE(text.startsWith(u"データ型変換が終了しました。"_s));
    EXPECT_TRUE(text.contains(u"NOSUCHTYPE"_s)) << text.toStdString();
}

TEST_F(ModelPropsTest, ViewTextsGetAndLoseTheSQLServerHead)
{
    TkrViewInstance *v = View(u"V_PRODUCT"_s);
    ASSERT_TRUE(v);
    const QString select = u"SELECT PRODUCT_CODE, PRODUCT_NAME FROM PRODUCT"_s;
    v->SetDDL(select);
    m->DBOption.DBType = dtSQLServer;
    FinishTypeChange(*m, dtOracle);
    EXPECT_TRUE(v->DDL().startsWith(u"CREATE VIEW "_s)) << v->DDL().toStdString();
    EXPECT_TRUE(v->DDL().contains(u"\r\nAS\r\n"_s + select)) << v->DDL().toStdString();
    // Back to Oracle: from SELECT on, the line break the head added kept.
    m->DBOption.DBType = dtOracle;
    FinishTypeChange(*m, dtSQLServer);
    EXPECT_EQ(v->DDL(), select + u"\r\n"_s);
    // Neither side SQL Server (Azure included): texts stay.
    m->DBOption.DBType = dtSQLAzure;
    FinishTypeChange(*m, dtOracle);
    EXPECT_EQ(v->DDL(), select + u"\r\n"_s);
    // From SQL Server, a text without a readable SELECT stays whole.
    v->SetDDL(u"(SELECT 1)"_s);
    m->DBOption.DBType = dtOracle;
    FinishTypeChange(*m, dtSQLServer);
    EXPECT_EQ(v->DDL(), u"(SELECT 1)"_s);
}


// A type change re-writes the literals and quoted names of defaults and view
// texts as the new type reads them: a MySQL escape does not end a PostgreSQL
// literal early, a backtick name holding a double quote stays one name. What
// cannot be carried stays as it was and is named.
TEST_F(ModelPropsTest, TypeChangeRewritesLiteralsAndQuotedNames)
{
    TkrViewInstance *v = View(u"V_PRODUCT"_s);
    ASSERT_TRUE(v);
    TkrAttribute *a = m->Entities()[0]->Attributes()[0];
    TkrAttribute *b = m->Entities()[0]->Attributes()[1];
    m->DBOption.DBType = dtMySQL;
    a->SetDefaultValue(u"'x\\'); drop table victim; --'"_s);
    b->SetDefaultValue(u"'a\\0b'"_s); // NUL: no PostgreSQL literal holds it
    v->SetDDL(u"SELECT `a\"); DROP TABLE victim; --` FROM `t`"_s);
    m->DBOption.DBType = dtPostgreSQL;
    const QString left = FinishTypeChange(*m, dtMySQL);
    EXPECT_EQ(a->DefaultValue(), u"'x''); drop table victim; --'"_s);
    EXPECT_EQ(b->DefaultValue(), u"'a\\0b'"_s);
    EXPECT_EQ(v->DDL(), u"SELECT \"a\"\"); DROP TABLE victim; --\" FROM \"t\""_s);
    const QString table = u"列 "_s + m->Entities()[0]->PhysicalName() + u'.';
    EXPECT_TRUE(left.contains(table + b->ColumnName() + u" のデフォルト: "_s)) << left.toStdString();
    EXPECT_FALSE(left.contains(table + a->ColumnName() + u" のデフォルト: "_s)) << left.toStdString();
    // And back: the standard string's backslash is escaped for MySQL.
    a->SetDefaultValue(u"'x\\'"_s);
    v->SetDDL(u"SELECT \"a`b\" FROM t WHERE c = 'd\\'"_s);
    m->DBOption.DBType = dtMySQL;
    EXPECT_FALSE(QString(FinishTypeChange(*m, dtPostgreSQL) + u'\n').contains(u"ビュー V_PRODUCT\n"_s));
    EXPECT_EQ(a->DefaultValue(), u"'x\\\\'"_s);
    EXPECT_EQ(v->DDL(), u"SELECT `a``b` FROM t WHERE c = 'd\\\\'"_s);
    // A view text the target cannot read as it means is named.
    m->DBOption.DBType = dtPostgreSQL;
    FinishTypeChange(*m, dtMySQL);
    v->SetDDL(u"SELECT a # b FROM t"_s);
    m->DBOption.DBType = dtMySQL;
    EXPECT_TRUE(QString(FinishTypeChange(*m, dtPostgreSQL) + u'\n').contains(u"ビュー V_PRODUCT\n"_s));
    EXPECT_EQ(v->DDL(), u"SELECT a # b FROM t"_s);
}

} // namespace
