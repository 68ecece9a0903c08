/*
 * Walks a model's tables, views and stored programs and gathers one row for each setting the
 * target database may refuse or read differently. ValidateModel builds a Checker, whose
 * constructor first boils the type and date function tables down to the entries of the target
 * database; Run then visits the objects, each inside Guard, and Add appends the findings to the
 * shared result. Name lengths go through TkrNameLengthRule, which picks limit and unit by database
 * type. The model is only read, and rows keep the order in which objects are visited.
 */
#include "forward/modelcheck.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <exception>

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/datefunctable.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

bool TkrValidationOptions::AnyCheck() const
{
    // Oracle12cR2 and CharSet are left out because they only alter how other checks judge and
    // report nothing by themselves.
    return SetSchema || DataType || DefaultDate || ObjNameLen || Null || DataTypeLen || CharSetDataType ||
           DataLength;
}

QString NoCheckChosenText()
{
    return u"検証内容が一つもチェックされていません。"_s;
}

QString NothingFoundText()
{
    return u"抽出事項はありませんでした。"_s;
}

TkrNameLengthRule::TkrNameLengthRule(const TkrModelInstance &model, const TkrValidationOptions &options)
    : m_limit(model.GetPNameSize())
    , m_utf8(options.CharSet == 1)
{
    const TkrDatabaseType t = model.DBOption.DBType;
    // Without the 12c R2 option the 30 replaces the model's own limit, whether that was larger or
    // smaller.
    if (t == dtOracle && !options.Oracle12cR2)
        m_limit = 30;
    // The unit matters as much as the limit: bytes here, UTF-16 units for the other types, and
    // under Never no name is too long whatever m_limit holds.
    if (t == dtOracle || t == dtMySQL)
        m_count = Count::Bytes;
    else if (t == dtHiRDB)
        m_count = Count::Never;
    else
        m_count = Count::Chars;
}

// For "顧客ID" this gives 4 when counting characters, 3+3+1+1 = 8 as UTF-8 bytes and 2+2+1+1 = 6 as
// Shift_JIS bytes.
int TkrNameLengthRule::Measure(const QString &name) const
{
    if (m_count != Count::Bytes)
        return int(name.size());
    bool ascii = true;
    for (QChar c : name)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII takes one byte per character in both encodings, so the conversion is spared.
    if (ascii)
        return int(name.size());
    if (m_utf8)
        return int(name.toUtf8().size());
    return int(krEncodeText(name, TkrTextEncoding::ShiftJIS).size());
}

// A name exactly at the limit passes. With a limit of 30 bytes, eleven kanji fail in UTF-8 (33)
// but pass in Shift_JIS (22).
bool TkrNameLengthRule::TooLong(const QString &name) const
{
    return m_count != Count::Never && Measure(name) > m_limit;
}

namespace {

// Entries are upper case and matched whole, so callers must pass the type name in upper case; the
// same holds for CharTypes.
const QSet<QString> &DateTypes()
{
    static const QSet<QString> s{u"DATE"_s, u"DATETIME"_s, u"DATETIME2"_s, u"TIME"_s, u"TIMESTAMP"_s};
    return s;
}

const QSet<QString> &CharTypes()
{
    static const QSet<QString> s{u"CHAR"_s,  u"VARCHAR"_s,   u"NCHAR"_s,        u"NVARCHAR"_s,     u"TEXT"_s,
                                 u"NTEXT"_s, u"CHARACTER"_s, u"CHAR VARYING"_s, u"NCHAR VARYING"_s};
    return s;
}

// A quoted date literal as the system's short date reads it (year first).
bool ReadsAsDate(QString text)
{
    text.remove(u'\'');
    // One separator lets a single set of patterns serve both spellings: '2024-1-5' becomes
    // 2024/1/5 and fits the first one.
    text.replace(u'-', u'/');
    text = text.trimmed();
    for (const char *f : {"yyyy/M/d", "yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d H:m:s.z"}) {
        if (QDate::fromString(text, QLatin1StringView(f)).isValid() ||
            QDateTime::fromString(text, QLatin1StringView(f)).isValid())
            return true;
    }
    return false;
}

// Keeps references to the model, the options and the callback, so it must not outlive the call
// that supplied them.
class Checker
{
public:
    Checker(const TkrModelInstance &model, const TkrValidationOptions &o,
            const std::function<void(const TkrModelObject &)> &before)
        : m(model)
        , beforeObject(before)
        , opt(o)
        , names(model, o)
        , type(model.DBOption.DBType)
    {
        const TkrTypeTable &tt = model.TypeTable();
        for (int i = 0; i < tt.Count(); ++i) {
            // Types of other databases are passed over, so a type valid only elsewhere is reported
            // as undefined.
            if (tt.GetDBType(i) != type)
                continue;
            dataTypes.insert(tt.GetName(i).toUpper());
            // A type counts as taking a length when either its length or its scale may or must be
            // given.
            const bool hasLength = tt.GetLengthType(i) == ltOptional || tt.GetLengthType(i) == ltMandatory ||
                                   tt.GetScaleType(i) == ltOptional || tt.GetScaleType(i) == ltMandatory;
            if (hasLength)
                ++lengthTypes[tt.GetName(i).toUpper()];
        }
        const TkrDateTable &dt = model.DateTable();
        for (int i = 0; i < dt.Count(); ++i)
            if (dt.GetDBType(i) == type)
                dateFuncs.insert(dt.GetName(i).toUpper());
    }

    void Run()
    {
        for (TkrEntityInstance *e : m.Entities())
            Guard(*e, e->PhysicalName(), [&] { Entity(e); });
        for (TkrViewInstance *v : m.Views())
            Guard(*v, v->PhysicalName(), [&] {
                if (opt.SetSchema && v->Schema().isEmpty())
                    Add(v->PhysicalName(), kValImageView, v, u"ビュー"_s, {}, u"スキーマ設定"_s,
                        u"設定なし"_s);
                // The DDL leaves such a view out.
                if (v->ShowType() != stLogical && !v->HasStatement())
                    Add(v->PhysicalName(), kValImageView, v, u"ビュー"_s, {}, u"SELECT 文"_s, u"設定なし"_s);
            });
        for (TkrSource *s : m.Sources())
            Guard(*s, s->Name(), [&] {
                // Leaves only this lambda; the loop goes on with the next source.
                if (!opt.SetSchema || !s->Schema().isEmpty())
                    return;
                if (s->SType() == stFunc)
                    Add(s->Name(), kValImageFunction, s, u"ファンクション"_s, {}, u"スキーマ設定"_s, u"設定なし"_s);
                else
                    Add(s->Name(), kValImageProcedure, s, u"プロシージャ"_s, {}, u"スキーマ設定"_s, u"設定なし"_s);
            });
    }

    TkrValidationResult result;

private:
    // A failure inside one object is reported and the pass goes on.
    template <class F> void Guard(const TkrModelObject &obj, const QString &what, F check)
    {
        // The callback runs inside the try as well, so its failure becomes an error line and skips
        // this object's check. Rows added before a failure stay in the result.
        try {
            if (beforeObject)
                beforeObject(obj);
            check();
        } catch (const EkrError &e) {
            // EkrError must be caught before std::exception, its base, or its own message text
            // would not be used.
            result.Errors << what + u": "_s + e.message();
        } catch (const std::exception &e) {
            result.Errors << what + u": "_s + QString::fromUtf8(e.what());
        }
    }

    void Add(const QString &caption, int image, TkrModelObject *obj, const QString &typeWord,
             const QString &parent, const QString &check, const QString &res)
    {
        result.Rows.append(TkrValidationRow{caption, image, obj, typeWord, parent, check, res});
    }

    void Entity(TkrEntityInstance *e)
    {
        // A logical-only table drops out whole, with its columns, indexes, relations and triggers.
        if (e->ShowType() == stLogical)
            return;
        const QString table = e->PhysicalName();
        if (opt.SetSchema && e->Schema().isEmpty())
            Add(table, kValImageEntity, e, u"エンティティ"_s, {}, u"スキーマ設定"_s, u"設定なし"_s);
        if (opt.ObjNameLen && names.TooLong(table))
            Add(table, kValImageEntity, e, u"エンティティ"_s, {}, u"オブジェクト名"_s, u"長さ超過"_s);
        for (TkrAttribute *a : e->Attributes())
            if (a->ColumnType() != stLogical)
                Column(a, table);
        if (opt.ObjNameLen) {
            // An index without columns is passed over, however long its name.
            for (TkrIndex *x : e->Indexes())
                if (x->Columns().Count() > 0 && names.TooLong(x->PhysicalName()))
                    Add(x->PhysicalName(), kValImageIndex, x, u"INDEX"_s, table, u"オブジェクト名"_s,
                        u"長さ超過"_s);
            for (TkrRelationInstance *r : e->Relations())
                if (r->ShowType() != stLogical && names.TooLong(r->PhysicalName()))
                    Add(r->PhysicalName(), kValImageRelation, r, u"リレーション"_s, table, u"オブジェクト名"_s,
                        u"長さ超過"_s);
            // The row refers to the table, since that is what the details open for a trigger.
            for (TkrTrigger *t : e->Triggers())
                if (names.TooLong(t->Name()))
                    Add(t->Name(), kValImageTrigger, e, u"トリガー"_s, table, u"オブジェクト名"_s, u"長さ超過"_s);
        }
    }

    // The checks are independent of each other, so one column can yield several rows.
    void Column(TkrAttribute *a, const QString &table)
    {
        const QString T = a->DataType().toUpper();
        const QString name = a->ColumnName();
        auto add = [&](const QString &check, const QString &res) {
            Add(name, kValImageColumn, a, u"カラム"_s, table, check, res);
        };
        if (opt.DataType && !dataTypes.contains(T))
            add(u"データ型"_s, a->DataType().isEmpty() ? u"データ型未設定"_s
                                                        : u"["_s + a->DataType() + u"] 未定義のデータ型"_s);
        const QString def = a->DefaultValue();
        if (opt.DefaultDate && !def.isEmpty() && DateTypes().contains(T)) {
            // Function names are compared in upper case, while the date test gets the default as
            // written.
            const QString fn = StripEnclosing(def.toUpper(), u'(', u')');
            if (!dateFuncs.contains(fn) && !ReadsAsDate(def))
                add(u"日付型デフォルト関数"_s, u"["_s + def + u"] 日付型デフォルト関数の不一致"_s);
        }
        if (opt.ObjNameLen && names.TooLong(name))
            add(u"カラム名"_s, u"長さ超過"_s);
        // Oracle is excepted: it treats an empty string as NULL, so the distinction does not arise
        // there.
        if (opt.Null && type != dtOracle && CharTypes().contains(T)) {
            if (def.contains(u"''"_s))
                add(u"デフォルト値"_s, u"[空文字] 確認"_s);
            if (def.toUpper().contains(u"NULL"_s))
                add(u"デフォルト値"_s, u"[NULL] 確認"_s);
        }
        // These databases count the length in characters, so every such column is listed for
        // confirmation, whatever its length.
        if (opt.DataTypeLen && (type == dtPostgreSQL || type == dtMySQL) && (T == u"CHAR"_s || T == u"VARCHAR"_s))
            add(u"データ長"_s, u"[%1(%2)] バイト数←→文字数の確認"_s.arg(a->DataType()).arg(a->DataLength()));
        if (opt.CharSetDataType && type == dtOracle) {
            // UTF-8 draws attention to the plain character types, Shift_JIS below to the national
            // ones; a column never gets both rows.
            if ((T == u"CHAR"_s || T == u"VARCHAR2"_s) && opt.CharSet == 1)
                add(u"データ型"_s, u"["_s + a->DataType() + u"] NCHAR,NVARCHAR2への変換確認"_s);
            if ((T == u"NCHAR"_s || T == u"NVARCHAR2"_s) && opt.CharSet == 0)
                add(u"データ型"_s, u"["_s + a->DataType() + u"] CHAR,VARCHAR2への変換確認"_s);
        }
        if (opt.DataLength && a->DataLength() < 1) {
            // A type the table lists twice is reported twice.
            const int times = lengthTypes.value(T);
            for (int i = 0; i < times; ++i)
                add(u"データ長"_s, u"["_s + a->DataType() + u"] データ長未設定"_s);
        }
    }

    const TkrModelInstance &m;
    const std::function<void(const TkrModelObject &)> &beforeObject;
    const TkrValidationOptions &opt;
    TkrNameLengthRule names;
    TkrDatabaseType type;
    QSet<QString> dataTypes;
    QSet<QString> dateFuncs;
    // Upper-case type name to the number of its table entries that take a length or scale.
    QHash<QString, int> lengthTypes;
};

} // namespace

TkrValidationResult ValidateModel(const TkrModelInstance &model, const TkrValidationOptions &options,
                                  const std::function<void(const TkrModelObject &)> &beforeObject)
{
    Checker c(model, options, beforeObject);
    c.Run();
    // The result is a member, not a local variable, so without the move its lists would be copied.
    return std::move(c.result);
}
