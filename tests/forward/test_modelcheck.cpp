// Model validation: each check finds its case in a small model, with the
// row texts the window shows, and finds nothing where the target accepts it.

#include <gtest/gtest.h>

#include "forward/ddltestmodel.h"
#include "forward/modelcheck.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Only the named check on.
TkrValidationOptions Only(bool TkrValidationOptions::*check)
{
    // Options left at their defaults here, such as CharSet and Oracle12cR2, are not touched, so a
    // test that depends on one sets it after this call.
    TkrValidationOptions o;
    o.SetSchema = o.DataType = o.DefaultDate = o.ObjNameLen = o.Null = o.DataTypeLen = o.CharSetDataType =
        o.DataLength = false;
    // The pointer to member picks the flag at run time. This must follow the clearing above, which
    // would otherwise switch the chosen check off again.
    o.*check = true;
    return o;
}

// Flattens each row to "caption|image|type|parent|check|result", so one list comparison covers
// texts, order and count. An object without a parent leaves an empty field, seen as "||". Errors
// are not included and have to be compared separately.
QStringList Texts(const TkrValidationResult &r)
{
    QStringList out;
    for (const TkrValidationRow &row : r.Rows)
        out << u"%1|%2|%3|%4|%5|%6"_s.arg(row.Caption)
                   .arg(row.Image)
                   .arg(row.Type, row.Parent, row.Check, row.Result);
    return out;
}

TEST(ModelCheck, OracleNameLimitFollowsThe12cR2Box)
{
    TestModel m(dtOracle);
    // 31 single-byte characters are one over Oracle's older limit of 30 bytes and well under the
    // 128 of 12c R2, so only the box decides the outcome. T and S are short and add no rows.
    const QString name31(31, u'A');
    m.Table(u"T"_s).Schema(u"S"_s).Col(name31, u"NUMBER"_s);
    TkrValidationOptions o = Only(&TkrValidationOptions::ObjNameLen);
    o.Oracle12cR2 = false;
    EXPECT_EQ(Texts(ValidateModel(m.Root(), o)), QStringList{name31 + u"|72|カラム|T|カラム名|長さ超過"_s});
    o.Oracle12cR2 = true;
    EXPECT_TRUE(ValidateModel(m.Root(), o).Rows.isEmpty());
}

TEST(ModelCheck, JapaneseNameIsCountedInBytesOfTheAssumedCharacterSet)
{
    TestModel m(dtOracle);
    // 22 characters take 44 bytes at two bytes each (CharSet 0) and 66 at three (CharSet 1). Both
    // exceed 30, so the row count alone could not tell the sets apart; Measure does.
    const QString jp = QString(22, QChar(0x9805)); // 項
    m.Table(u"T"_s).Col(jp, u"NUMBER"_s);
    TkrValidationOptions o = Only(&TkrValidationOptions::ObjNameLen);
    o.Oracle12cR2 = false;
    for (int cs : {0, 1}) {
        o.CharSet = cs;
        // Built inside the loop, after CharSet is set, so that each rule measures with the set of
        // its own pass.
        TkrNameLengthRule rule(m.Root(), o);
        EXPECT_EQ(rule.Measure(jp), cs == 0 ? 44 : 66);
        EXPECT_EQ(ValidateModel(m.Root(), o).Rows.size(), 1);
    }
    // Under 12c R2 (128 bytes) neither is too long.
    o.Oracle12cR2 = true;
    EXPECT_TRUE(ValidateModel(m.Root(), o).Rows.isEmpty());
}

TEST(ModelCheck, CharacterCountedTypesAndHiRDB)
{
    {
        TestModel m(dtSQLServer);
        // A pair at the boundary: 128 characters fit and 129 are one too many, so exactly one row
        // is expected whichever CharSet is chosen.
        m.Table(u"T"_s).Col(QString(129, u'x'), u"INT"_s).Col(QString(128, u'y'), u"INT"_s);
        for (int cs : {0, 1}) {
            TkrValidationOptions o = Only(&TkrValidationOptions::ObjNameLen);
            o.CharSet = cs;
            EXPECT_EQ(ValidateModel(m.Root(), o).Rows.size(), 1);
        }
    }
    {
        TestModel m(dtHiRDB);
        // Table and column names of 200 characters both pass, as no name length is reported for
        // this target.
        m.Table(QString(200, u'T')).Col(QString(200, u'x'), u"INTEGER"_s);
        EXPECT_TRUE(ValidateModel(m.Root(), Only(&TkrValidationOptions::ObjNameLen)).Rows.isEmpty());
    }
}

TEST(ModelCheck, DateDefaults)
{
    TestModel m(dtSQLServer);
    // A has a function in parentheses and B a quoted literal, and both are accepted. C's bare word
    // is flagged, while D has the same default on an INT column and is passed over because the
    // check looks at date types.
    m.Table(u"T"_s)
        .Col(u"A"_s, u"DATETIME"_s)
        .Default(u"(getdate())"_s)
        .Col(u"B"_s, u"DATE"_s)
        .Default(u"'2024-03-01'"_s)
        .Col(u"C"_s, u"DATETIME"_s)
        .Default(u"tomorrow"_s)
        .Col(u"D"_s, u"INT"_s)
        .Default(u"tomorrow"_s);
    EXPECT_EQ(Texts(ValidateModel(m.Root(), Only(&TkrValidationOptions::DefaultDate))),
              QStringList{u"C|72|カラム|T|日付型デフォルト関数|[tomorrow] 日付型デフォルト関数の不一致"_s});
}

TEST(ModelCheck, EmptyStringAndNullDefaultsOutsideOracle)
{
    // Oracle treats an empty string as NULL, so the same model gives no rows there. Elsewhere both
    // defaults are flagged on the character columns, with the type and the word null matched in
    // either case; NULL on the INTEGER column C is not.
    for (TkrDatabaseType t : {dtPostgreSQL, dtOracle}) {
        TestModel m(t);
        m.Table(u"T"_s)
            .Col(u"A"_s, u"varchar"_s, 10)
            .Default(u"''"_s)
            .Col(u"B"_s, u"VARCHAR"_s, 10)
            .Default(u"null"_s)
            .Col(u"C"_s, u"INTEGER"_s)
            .Default(u"NULL"_s);
        const QStringList rows = Texts(ValidateModel(m.Root(), Only(&TkrValidationOptions::Null)));
        if (t == dtOracle)
            EXPECT_TRUE(rows.isEmpty());
        else
            EXPECT_EQ(rows, (QStringList{u"A|72|カラム|T|デフォルト値|[空文字] 確認"_s,
                                         u"B|72|カラム|T|デフォルト値|[NULL] 確認"_s}));
    }
}

TEST(ModelCheck, CharacterTypesAndLengths)
{
    {
        TestModel m(dtOracle);
        m.Table(u"T"_s).Col(u"A"_s, u"VARCHAR2"_s, 10).Col(u"B"_s, u"NVARCHAR2"_s, 10);
        TkrValidationOptions o = Only(&TkrValidationOptions::CharSetDataType);
        // The two settings are mirror images: 1 flags VARCHAR2 and leaves NVARCHAR2, 0 does the
        // reverse, so each pass expects exactly one of the two columns.
        o.CharSet = 1;
        EXPECT_EQ(Texts(ValidateModel(m.Root(), o)),
                  QStringList{u"A|72|カラム|T|データ型|[VARCHAR2] NCHAR,NVARCHAR2への変換確認"_s});
        o.CharSet = 0;
        EXPECT_EQ(Texts(ValidateModel(m.Root(), o)),
                  QStringList{u"B|72|カラム|T|データ型|[NVARCHAR2] CHAR,VARCHAR2への変換確認"_s});
    }
    {
        TestModel m(dtPostgreSQL);
        // One model serves two checks: varchar(20) has a length whose unit needs confirming,
        // NUMERIC has none set, and INTEGER appears in neither result.
        m.Table(u"T"_s).Col(u"A"_s, u"varchar"_s, 20).Col(u"B"_s, u"NUMERIC"_s).Col(u"C"_s, u"INTEGER"_s);
        EXPECT_EQ(Texts(ValidateModel(m.Root(), Only(&TkrValidationOptions::DataTypeLen))),
                  QStringList{u"A|72|カラム|T|データ長|[varchar(20)] バイト数←→文字数の確認"_s});
        EXPECT_EQ(Texts(ValidateModel(m.Root(), Only(&TkrValidationOptions::DataLength))),
                  QStringList{u"B|72|カラム|T|データ長|[NUMERIC] データ長未設定"_s});
    }
}

TEST(ModelCheck, TypesSchemasAndEveryObjectKind)
{
    // Names of 64 characters are used below because PostgreSQL allows 63 bytes, making each one
    // over the limit.
    TestModel m(dtPostgreSQL);
    auto *t = m.Table(u"T"_s)
                  .Col(u"A"_s, u"INTEGER"_s)
                  .Key()
                  .Col(u"B"_s, u"NOSUCHTYPE"_s)
                  .Col(u"C"_s, QString())
                  .Col(u"L"_s, u"NOSUCHTYPE"_s)
                  .ColumnShow(stLogical)
                  .Trigger(QString(64, u'g'), {u"x"_s})
                  .Index(QString(64, u'i'), {u"A"_s})
                  .Get();
    // A logical-only table is skipped along with its columns, so the unknown type of Z gives no
    // row. Column L above is left out in the same way, though its table is checked.
    m.Table(u"LOGICAL"_s).Col(u"Z"_s, u"NOSUCHTYPE"_s).Show(stLogical);
    auto *c = m.Table(u"CH"_s).Schema(u"S"_s).Col(u"A"_s, u"INTEGER"_s).Get();
    // The relationship is reached from both of its tables, so its long name is reported twice,
    // once with parent T and once with CH.
    m.Relate(t, c, rtNonIdentifying, QString(64, u'r'));
    m.View(u"V"_s, {{t, QString()}}, {{u"T.A"_s}});
    m.Source(u"P"_s, stProc, {u"x"_s});
    m.Source(u"F"_s, stFunc, {u"x"_s}, u"S"_s);
    TkrValidationOptions o;
    o.DataLength = false;
    const QStringList rows = Texts(ValidateModel(m.Root(), o));
    // Order matters in this comparison: tables come first, each with its own row, then columns,
    // indexes, relationships and triggers; views and sources follow. CH and F have a schema and so
    // get no schema row.
    EXPECT_EQ(rows, (QStringList{
                        u"T|66|エンティティ||スキーマ設定|設定なし"_s,
                        u"B|72|カラム|T|データ型|[NOSUCHTYPE] 未定義のデータ型"_s,
                        u"C|72|カラム|T|データ型|データ型未設定"_s,
                        QString(64, u'i') + u"|70|INDEX|T|オブジェクト名|長さ超過"_s,
                        QString(64, u'r') + u"|5|リレーション|T|オブジェクト名|長さ超過"_s,
                        QString(64, u'g') + u"|104|トリガー|T|オブジェクト名|長さ超過"_s,
                        QString(64, u'r') + u"|5|リレーション|CH|オブジェクト名|長さ超過"_s,
                        u"V|68|ビュー||スキーマ設定|設定なし"_s,
                        u"P|102|プロシージャ||スキーマ設定|設定なし"_s,
                    }));
    // A trigger's row opens its table.
    const TkrValidationResult r = ValidateModel(m.Root(), o);
    // Index 5 is the trigger row in the list above, counting from 0, so a row added before it
    // shifts this index.
    EXPECT_EQ(r.Rows[5].Object.Get(), t);
}

TEST(ModelCheck, NoCheckChosen)
{
    // Clearing the one flag that Only set leaves every check off. Oracle12cR2 is then turned on to
    // show that it adjusts a check and does not count as one.
    TkrValidationOptions o = Only(&TkrValidationOptions::SetSchema);
    o.SetSchema = false;
    o.Oracle12cR2 = true;
    EXPECT_FALSE(o.AnyCheck());
    EXPECT_TRUE(TkrValidationOptions().AnyCheck());
}

} // namespace

namespace {

// A failure while one table is examined is reported, and the tables after it
// and the other passes are still checked.
TEST(ModelCheck, FailureInOneObjectIsReportedAndThePassGoesOn)
{
    TestModel m(dtPostgreSQL);
    auto *bad = m.Table(u"BAD"_s).Col(u"A"_s, u"INTEGER"_s).Get();
    m.Table(u"GOOD"_s).Col(u"A"_s, u"INTEGER"_s);
    m.View(u"V"_s, {{bad, QString()}}, {{u"BAD.A"_s}});
    TkrValidationOptions o = Only(&TkrValidationOptions::SetSchema);
    // The callback receives the objects as they are examined, and throwing from it stands in for a
    // failure in BAD. The error is caught per object and recorded as "name: message"; BAD gets no
    // schema row, while GOOD and the view that reads BAD still get theirs.
    const TkrValidationResult r = ValidateModel(m.Root(), o, [&](const TkrModelObject &obj) {
        if (&obj == bad)
            throw EkrError(u"broken"_s);
    });
    EXPECT_EQ(r.Errors, QStringList{u"BAD: broken"_s});
    EXPECT_EQ(Texts(r), (QStringList{u"GOOD|66|エンティティ||スキーマ設定|設定なし"_s,
                                     u"V|68|ビュー||スキーマ設定|設定なし"_s}));
}

} // namespace

TEST(ModelCheck, AViewWithoutSelectIsFlagged)
{
    TestModel m(dtPostgreSQL);
    auto *t = m.Table(u"T1"_s).Col(u"ID"_s, u"integer"_s).Get();
    m.View(u"V_FULL"_s, {{t, QString()}}, {{u"T1.ID"_s}});
    auto *empty = m.View(u"V_EMPTY"_s, {}, {});
    // Clearing the DDL leaves the view without a SELECT, which the DataType check reports.
    // V_LOGICAL is cleared too but shown only in the logical model, so it gives no row.
    empty->SetDDL(QString());
    auto *logical = m.View(u"V_LOGICAL"_s, {}, {});
    logical->SetDDL(QString());
    logical->SetShowType(stLogical);
    EXPECT_EQ(Texts(ValidateModel(m.Root(), Only(&TkrValidationOptions::DataType))),
              QStringList{u"V_EMPTY|68|ビュー||SELECT 文|設定なし"_s});
}
