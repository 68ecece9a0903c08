/*
 * Decides, from a column's type name and attributes, which kinds of setting the generator may
 * offer for it and how its numbers, dates and text are to be shaped. Name sets built at start-up
 * back the small predicates in dgtypes. OfferedKinds first asks whether the server fills the
 * column itself, then combines the predicates with the member list of an ENUM and the random-text
 * check. Type names are looked up in the sets exactly as given, whereas the searches through
 * defaults, type clauses and table checks ignore case. The functions change none of their
 * arguments, so they can be called in any order.
 */
#include "datagen/dgtypes.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "db/rowwriter.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/typetable.h"

namespace {

using namespace Qt::StringLiterals;

// The position of a text is the number of its TSetType, for example 固定値 at index 7 for stVar.
// SetTypeText and SetTypeOfText convert by position, so an entry may not be moved or left out.
const QStringList kSetTypeTexts = {u"未指定"_s,       u"連番"_s,           u"連番(日付)"_s,
                                   u"乱数値(数値)"_s, u"乱数値(文字)"_s,   u"乱数値(日時)"_s,
                                   u"選択値"_s,       u"固定値"_s,         u"テンプレート"_s,
                                   u"リンクテーブル値"_s, u"親テーブル値"_s, u"IDENTITY"_s,
                                   u"AUTO_INCREMENT"_s};

// TIMESTAMP is missing here because IsDateType matches it as a prefix; kNoRandomString has to add
// the plain name itself.
const QSet<QString> kDateNames = {u"DATE"_s, u"DATETIME"_s, u"DATETIME2"_s, u"DATETIMEOFFSET"_s,
                                  u"TIME"_s, u"SMALLDATETIME"_s};

// Lookups compare the whole name, so an unsigned type needs its own entry: INT does not cover INT
// UNSIGNED.
const QStringList kNumericNames = {
    u"NUMBER"_s,           u"FLOAT"_s,           u"INT"_s,               u"SMALLINT"_s,
    u"DECIMAL"_s,          u"NUMERIC"_s,         u"SMALLMONEY"_s,        u"TINYINT"_s,
    u"MEDIUMINT"_s,        u"BIGINT"_s,          u"TINYINT UNSIGNED"_s,  u"SMALLINT UNSIGNED"_s,
    u"MEDIUMINT UNSIGNED"_s, u"INT UNSIGNED"_s,  u"BIGINT UNSIGNED"_s,   u"DOUBLE"_s,
    u"DOUBLE PRECISION"_s, u"FLOAT UNSIGNED"_s,  u"DOUBLE UNSIGNED"_s,   u"DECIMAL UNSIGNED"_s,
    u"INTEGER"_s,          u"REAL"_s,            u"SMALLFLT"_s,          u"FLOAT8"_s,
    u"MONEY"_s,            u"YEAR"_s};

const QSet<QString> kNumeric(kNumericNames.begin(), kNumericNames.end());

QSet<QString> Without(const QSet<QString> &set, std::initializer_list<QString> names)
{
    QSet<QString> out = set;
    for (const QString &n : names)
        out.remove(n);
    return out;
}

// Built from kNumeric during static initialisation, which runs from top to bottom within a source
// file. This set and those below must therefore stay after the ones they are made from.
const QSet<QString> kPrefix = Without(kNumeric, {u"DOUBLE PRECISION"_s, u"SMALLFLT"_s, u"FLOAT8"_s, u"YEAR"_s});
const QSet<QString> kZeroFill = kPrefix + QSet<QString>{u"FLOAT8"_s};

const QSet<QString> kNoGeneration = {u"BLOB"_s,   u"BIT"_s,     u"VARBIT"_s,  u"BOX"_s,     u"LINE"_s,
                                     u"BYTEA"_s,  u"CIDR"_s,    u"CIRCLE"_s,  u"INTERVAL"_s, u"INET"_s,
                                     u"LSEG"_s,   u"MACADDR"_s, u"PATH"_s,    u"POINT"_s,   u"POLYGON"_s,
                                     u"SERIAL"_s, u"BIGSERIAL"_s,
                                     // spatial values, addresses and UUIDs have a form of their own,
                                     // which no setting makes
                                     u"GEOMETRY"_s, u"LINESTRING"_s, u"MULTIPOINT"_s, u"MULTILINESTRING"_s,
                                     u"MULTIPOLYGON"_s, u"GEOMETRYCOLLECTION"_s, u"INET4"_s, u"INET6"_s,
                                     u"MACADDR8"_s, u"UUID"_s};

// Holds plain TIMESTAMP but no form with a precision; OfferedKinds keeps those from random text by
// its own date test.
const QSet<QString> kNoRandomString =
    kNumeric + kDateNames +
    QSet<QString>{u"BLOB"_s, u"BIT"_s,     u"VARBIT"_s,  u"BOX"_s,  u"BYTEA"_s,   u"CIDR"_s,
                  u"CIRCLE"_s, u"INTERVAL"_s, u"INET"_s, u"LSEG"_s, u"MACADDR"_s, u"PATH"_s,
                  u"POINT"_s, u"POLYGON"_s, u"SERIAL"_s, u"BIGSERIAL"_s, u"TIMESTAMP"_s};

// Types that hold whole numbers only.
const QSet<QString> kWholeTypes = {u"INT"_s,          u"INTEGER"_s,           u"SMALLINT"_s,
                                   u"TINYINT"_s,      u"MEDIUMINT"_s,         u"BIGINT"_s,
                                   u"TINYINT UNSIGNED"_s, u"SMALLINT UNSIGNED"_s, u"MEDIUMINT UNSIGNED"_s,
                                   u"INT UNSIGNED"_s, u"BIGINT UNSIGNED"_s,   u"SERIAL"_s,
                                   u"BIGSERIAL"_s};

const QSet<QString> kFractionBase = {u"NUMBER"_s, u"FLOAT"_s,     u"DECIMAL"_s, u"NUMERIC"_s,
                                     u"SMALLMONEY"_s, u"DOUBLE"_s, u"FLOAT UNSIGNED"_s,
                                     u"DOUBLE UNSIGNED"_s, u"DECIMAL UNSIGNED"_s, u"REAL"_s,
                                     u"MONEY"_s, u"FLOAT8"_s, u"DOUBLE PRECISION"_s, u"SMALLFLT"_s};

} // namespace

QString SetTypeText(TSetType type)
{
    // value() answers an empty text for a number outside the list instead of asserting.
    return kSetTypeTexts.value(int(type));
}

int SetTypeOfText(const QString &text)
{
    return text.isEmpty() ? -1 : int(kSetTypeTexts.indexOf(text));
}

bool SetTypeHasParameter(TSetType type)
{
    // stVar is among the exceptions because a fixed value stands in the statement text itself.
    return type != stNone && type != stVar && type != stIdentity && type != stAutoInc;
}

const QStringList &StrTypeTexts()
{
    // The positions match the StrType numbers RandStr tests: 3 is full-width text, 4 a URL, 5 a
    // mail address, 6 a phone number and 7 a postal code.
    static const QStringList texts = {u"英字のみ"_s, u"数字のみ"_s, u"英数字"_s,   u"全角文字"_s,
                                      u"URL"_s,      u"メールアドレス"_s, u"電話番号"_s, u"郵便番号"_s};
    return texts;
}

const QStringList &DateTypeTexts()
{
    // The positions match DateType: 0 draws a time for the day, 1 keeps midnight and 2 is a time
    // alone.
    static const QStringList texts = {u"日時 ( 時刻はランダムにセット )"_s, u"日付のみ ( 時刻は 0 時固定 )"_s,
                                      u"時刻のみ"_s};
    return texts;
}

namespace dgtypes {

bool IsDateType(const QString &t)
{
    // A precision of 0 stays in a PostgreSQL time's type text: TIME(0).
    return kDateNames.contains(t.section(u'(', 0, 0)) || t.startsWith(u"TIMESTAMP"_s);
}
bool IsNumeric(const QString &t)
{
    return kNumeric.contains(t);
}
bool InPrefixList(const QString &t)
{
    return kPrefix.contains(t);
}
bool InZeroFillList(const QString &t)
{
    return kZeroFill.contains(t);
}
bool NoGeneration(const QString &t)
{
    // Interval types can carry their units in the name, as INTERVAL DAY TO SECOND does, so a part
    // of the name is enough here.
    return kNoGeneration.contains(t) || t.contains(u"INTERVAL"_s);
}
bool NoRandomString(const QString &t)
{
    return kNoRandomString.contains(t) || t.contains(u"INTERVAL"_s);
}
bool IsFractionType(TkrDatabaseType db, const QString &t)
{
    if (!kFractionBase.contains(t))
        return false;
    // FLOAT and FLOAT8 are no fraction types on SQL Server, MySQL and DB2.
    if (db != dtOracle && db != dtPostgreSQL && (t == u"FLOAT"_s || t == u"FLOAT8"_s))
        return false;
    return true;
}
qint64 WholeTypeMax(const QString &t)
{
    // YEAR counts as numeric but is no member of kWholeTypes, hence its own test; 2155 is the last
    // year MySQL stores in it.
    if (t == u"YEAR"_s)
        return 2155;
    if (t.startsWith(u"TINYINT"_s))
        return t.endsWith(u"UNSIGNED"_s) ? 255 : 127;
    if (t.startsWith(u"SMALLINT"_s))
        return t.endsWith(u"UNSIGNED"_s) ? 65535 : 32767;
    if (t.startsWith(u"MEDIUMINT"_s))
        return t.endsWith(u"UNSIGNED"_s) ? 16777215 : 8388607;
    // The remaining whole types share the signed 32-bit limit, BIGINT and INT UNSIGNED included.
    // Random numbers drawn from this limit therefore stay well inside what those two can hold.
    if (kWholeTypes.contains(t))
        return 2147483647;
    return 0;
}
bool IsMoneyType(const QString &t)
{
    return t == u"MONEY"_s || t == u"SMALLMONEY"_s;
}
bool IsSqlServerLongText(const QString &t)
{
    return t == u"NCHAR(MAX)"_s || t == u"NVARCHAR(MAX)"_s || t == u"VARCHAR(MAX)"_s || t == u"TEXT"_s ||
           t == u"NTEXT"_s;
}
bool IsSqlServerNational(const QString &t)
{
    return t == u"NCHAR"_s || t == u"NVARCHAR"_s || t == u"NTEXT"_s;
}

} // namespace dgtypes

int ServerFilledKind(const TkrAttribute &attr)
{
    const QString def = attr.DefaultValue().toUpper();
    if (def.contains(u"IDENTITY("_s))
        return stIdentity;
    if (def.contains(u"AUTO_INCREMENT"_s))
        return stAutoInc;
    // A PostgreSQL identity or generated column keeps its clause with the type.
    const QString type = attr.DataType().toUpper();
    // Catches both GENERATED ALWAYS AS IDENTITY and GENERATED BY DEFAULT AS IDENTITY. The next
    // test looks for a parenthesis after AS, which marks a computed expression instead.
    if (type.contains(u" AS IDENTITY"_s))
        return stIdentity;
    if (type.contains(u"GENERATED ALWAYS AS ("_s) || type.contains(u"GENERATED ALWAYS AS("_s))
        return stNone;
    return -1;
}

bool IsJsonColumn(const TkrAttribute &attr)
{
    const QString type = attr.DataType().toUpper();
    if (type == u"JSON"_s || type == u"JSONB"_s)
        return true;
    // The column name may stand bare, in backticks or in double quotes; the capture leaves the
    // quotes out so that it can be compared with ColumnName directly.
    static const QRegularExpression check(u"json_valid\\s*\\(\\s*[`\"]?([^`\")]+?)[`\"]?\\s*\\)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    auto names = [&](const QString &text) {
        // One check can name several columns, as in json_valid(`a`) and json_valid(`b`), so the
        // search goes on until a match names this one.
        for (auto it = check.globalMatch(text); it.hasNext();)
            if (it.next().captured(1).compare(attr.ColumnName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (names(attr.RuleValue()))
        return true;
    // The check may belong to the table rather than to the column. An attribute without an entity
    // is judged by its own rule alone.
    if (const TkrEntityInstance *e = attr.Entity())
        for (qsizetype i = 0; i < e->Rules().Count(); ++i)
            if (names(e->Rules().GetValue(i)))
                return true;
    return false;
}

QStringList EnumMembers(const TkrAttribute &attr)
{
    const QString &t = attr.DataType();
    if (t != u"ENUM"_s && t != u"SET"_s)
        return {};
    // Read as the server reads the type's list: a backslash escapes.
    const QString rule = attr.RuleValue().trimmed();
    // The rule may come with or without its parentheses: both ('a','b') and 'a','b' are parsed as
    // ENUM('a','b'). A list that cannot be parsed counts as having no members.
    TkrMyMembers members;
    if (!krMyMembersOf(t + (rule.startsWith(u'(') ? rule : u'(' + rule + u')'), members))
        return {};
    return members.Members;
}

bool TakesRandomText(const TkrAttribute &attr, TkrDatabaseType db)
{
    if (dgtypes::NoRandomString(attr.DataType()))
        return false;
    if (db != dtPostgreSQL)
        return true;
    // Text of any letters is a value of these, though the type table does not list them.
    static const QSet<QString> texts = {u"JSON"_s,  u"JSONB"_s, u"XML"_s,    u"TSVECTOR"_s,
                                        u"TSQUERY"_s, u"NAME"_s, u"BPCHAR"_s, u"CITEXT"_s};
    const QString t = attr.DataType().toUpper();
    if (texts.contains(t))
        return true;
    // Without a model there is no type table to ask, and the type is taken to accept text.
    const TkrModelInstance *model = attr.OwnerModel();
    return !model || model->TypeTable().FindType(db, attr.DataType());
}

QList<TSetType> OfferedKinds(const TkrAttribute &attr, TkrDatabaseType db, bool masterMode)
{
    // The test is >= 0 because stNone is 0: a generated column must end here with stNone as its
    // single kind.
    if (const int server = ServerFilledKind(attr); server >= 0)
        return {TSetType(server)};
    const QString &t = attr.DataType();
    if (dgtypes::NoGeneration(t))
        return {stNone};
    const bool date = dgtypes::IsDateType(t);
    const bool numeric = dgtypes::IsNumeric(t);
    const bool key = attr.IsPrimaryKey();
    QList<TSetType> kinds;
    if (!attr.NotNull())
        kinds << stNone;
    if (date) {
        // On HiRDB and Symfoware a date sequence is offered for exactly DATE and TIMESTAMP, so a
        // TIME column there gets no sequence at all.
        if ((db != dtHiRDB && db != dtSymfoware) || t == u"DATE"_s || t == u"TIMESTAMP"_s)
            kinds << stSeqDate;
    } else {
        kinds << stSeqNum;
    }
    kinds << stVar;
    // Random draws and templates can repeat a value, which a key does not allow. A NOT NULL
    // VARCHAR key outside parent mode is thus offered stSeqNum, stVar and stLink.
    if (!key) {
        if (numeric)
            kinds << stRandNum;
        if (!numeric && !date && TakesRandomText(attr, db))
            kinds << stRandStr;
        if (date)
            kinds << stRandDate;
        kinds << stIn << stTemplate;
    } else if (!EnumMembers(attr).isEmpty() || t == u"BOOLEAN"_s || t == u"BOOL"_s) {
        kinds << stIn; // a key of ENUM or SET members, or of a boolean, takes its values, never numbers
    }
    kinds << stLink;
    if (masterMode)
        kinds << stMaster;
    return kinds;
}

bool ColumnHasLength(const TkrModelInstance &model, TkrDatabaseType db, const TkrAttribute &attr)
{
    // A type missing from the table counts as having no length, so the general length limit in Cut
    // does not apply to it.
    const TTypeTableItem *row = model.TypeTable().FindType(db, attr.DataType());
    if (!row)
        return false;
    return row->FLengthType == ltMandatory || (row->FLengthType == ltOptional && attr.DataLength() > 0);
}
