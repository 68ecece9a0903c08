#include "compare/comparetable.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/pgcarry.h"
#include "compare/pgforms.h"
#include "compare/viewtext.h"
#include "db/rebuildscript.h"
#include "forward/ddl_index.h"
#include "forward/ddl_tabletext.h"
#include "model/spelledpairs.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kImageEntity = 66;
constexpr int kImageEntities = 67;
constexpr int kImageView = 68;
constexpr int kImageViews = 69;
constexpr int kImageAttribute = 72;
constexpr int kImageRules = 63;
constexpr int kImageIndex = 70;
constexpr int kImageRelation = 5;
constexpr int kImageTrigger = 104;
constexpr int kInMemoryVersion = 12010002;

// Names pair without regard to the case of ASCII letters only.
QString Fold(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

// The first object of a name wins, as a search through the list would find it.
template <class K, class V> void PutFirst(QHash<K, V> &hash, const K &key, const V &value)
{
    if (!hash.contains(key))
        hash.insert(key, value);
}

TkrNameRule NameRule(const TkrCompareSetup &s)
{
    return {s.Model->DBOption.DBType, s.TableNamesFold};
}

// Each model object's twin among the database's, each taken once, by the
// one rule of names: the model's name as the server holds what its DDL
// makes, the database's as read.
template <class M, class D, class MName, class DName>
QHash<const M *, D *> PairNames(const TkrCompareSetup &s, const QList<M *> &model, const QList<D *> &db,
                                MName modelName, DName dbName, TkrNameSpace space = TkrNameSpace::Inner,
                                const QStringList &spelled = {})
{
    QStringList wanted, held;
    wanted.reserve(model.size());
    held.reserve(db.size());
    for (const M *m : model)
        wanted << modelName(m);
    for (const D *d : db)
        held << dbName(d);
    const QList<qsizetype> at = PairHeldNamesSpelled(wanted, held, NameRule(s), space, spelled);
    QHash<const M *, D *> out;
    out.reserve(model.size());
    for (qsizetype i = 0; i < model.size(); ++i)
        if (at[i] >= 0)
            out.insert(model[i], db[at[i]]);
    return out;
}

// The model's own spelling of each column, which decides on PostgreSQL
// whether a name in another case may still be the column.
QStringList ColumnSpellings(const QList<TkrAttribute *> &columns)
{
    QStringList out;
    out.reserve(columns.size());
    for (const TkrAttribute *a : columns)
        out << a->ColumnName();
    return out;
}

// The database's objects no model object pairs with by physical name, then
// each model object with its twin or none.
template <class T, class F>
void ComparePaired(const TkrCompareSetup &s, const QList<T *> &model, const QList<T *> &db, F compare)
{
    const QHash<const T *, T *> twins = PairNames(
        s, model, db, [&](const T *o) { return StoredName(s, o->PhysicalName()); },
        [](const T *o) { return o->PhysicalName(); });
    QSet<const T *> paired;
    for (const T *twin : twins)
        paired.insert(twin);
    for (T *o : db)
        if (!paired.contains(o))
            compare(nullptr, o);
    for (T *o : model)
        compare(o, twins.value(o));
}

template <class T, class L> QList<T *> ListOf(const L &list)
{
    QList<T *> out;
    out.reserve(list.Count());
    for (T *o : list)
        out << o;
    return out;
}

// A row for names (or lists of them) that the server tells apart; names it
// takes as one are no difference.
TkrDiffNode *AddNameDiff(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *node, const QString &caption,
                         const QString &model, const QString &db, TkrNameSpace space = TkrNameSpace::Inner)
{
    if (NameRule(s).Key(model, space) == NameRule(s).Key(db, space))
        return nullptr;
    return tree.AddDiffNode(node, caption, model, db);
}

QString Norm(const QString &s)
{
    return TrimBlank(RemoveCR(s));
}

bool LogicalNameInComment(TkrCommentType t)
{
    return t == ctLogicalName || t == ctBothCR || t == ctBothStr;
}

bool DefinitionInComment(TkrCommentType t)
{
    return t == ctDefinition || t == ctBothCR || t == ctBothStr || t == ctNone;
}

TkrDatabaseType Target(const TkrCompareSetup &s)
{
    return s.Model->DBOption.DBType;
}

bool InMemoryVersion(const TkrCompareSetup &s)
{
    return Target(s) == dtOracle && s.Model->DBOption.DBVersionEx >= kInMemoryVersion;
}

// The database of an object's DB mapping for the caption; empty unless the
// comparison was started for one mapping.
QString MappingDatabase(const TkrCompareSetup &s, const TkrModelInstance *side, qint64 id)
{
    if (s.DBMappingID <= 0)
        return {};
    const TkrDBMapping *m = side->DBMappings().FindID(id);
    return m && !m->Database().isEmpty() ? m->Database() : u"未設定"_s;
}

QString ObjectCaption(const QString &mapping, const QString &schema, const QString &name)
{
    QStringList parts;
    for (const QString &p : {mapping, schema, name})
        if (!p.isEmpty())
            parts << p;
    return parts.join(u'.');
}

// The forms a server gives back for a default it was given: a number with
// the column's scale ("0" as "0.00"), a date function with or without its
// empty parentheses and in its own letter case ("current_timestamp()").
QString SameNiladicAndNumber(QString s)
{
    // A number in exponent form as its digits: MariaDB gives 1e10 back as
    // 10000000000.
    static const QRegularExpression exponent(u"^([+-]?)(\\d*)(?:\\.(\\d*))?[eE]([+-]?\\d{1,3})$"_s);
    if (const QRegularExpressionMatch m = exponent.match(s); m.hasMatch() && m.capturedLength(2) + m.capturedLength(3) > 0) {
        const QString digits = m.captured(2) + m.captured(3);
        const qsizetype point = m.captured(2).size() + m.captured(4).toInt();
        QString plain;
        if (point >= digits.size())
            plain = digits + QString(point - digits.size(), u'0');
        else if (point <= 0)
            plain = u"0."_s + QString(-point, u'0') + digits;
        else
            plain = digits.left(point) + u'.' + digits.mid(point);
        const QString rest = SameNiladicAndNumber(plain);
        return m.captured(1) == u"-" && rest != u"0" ? u'-' + rest : rest;
    }
    static const QRegularExpression number(u"^[+]?(\\d*)(?:\\.(\\d*))?$"_s);
    if (const QRegularExpressionMatch m = number.match(s);
        m.hasMatch() && !s.isEmpty() && s != u"." && s != u"+") {
        QString whole = m.captured(1), fraction = m.captured(2);
        while (whole.size() > 1 && whole.front() == u'0')
            whole.remove(0, 1);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        if (whole.isEmpty())
            whole = u"0"_s;
        return fraction.isEmpty() ? whole : whole + u'.' + fraction;
    }
    static const QRegularExpression niladic(u"^(CURRENT_TIMESTAMP|CURRENT_DATE|CURRENT_TIME|LOCALTIMESTAMP|"
                                            u"LOCALTIME|CURRENT_USER|NOW|CURDATE|CURTIME|TRUE|FALSE|NULL)"
                                            u"(?:\\s*\\(\\s*(\\d*)\\s*\\))?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = niladic.match(s); m.hasMatch()) {
        QString name = m.captured(1).toUpper();
        // MariaDB's own names for them: CURRENT_DATE is given back as curdate().
        if (name == u"NOW")
            name = u"CURRENT_TIMESTAMP"_s;
        else if (name == u"CURDATE")
            name = u"CURRENT_DATE"_s;
        else if (name == u"CURTIME")
            name = u"CURRENT_TIME"_s;
        return m.captured(2).isEmpty() ? name : name + u'(' + m.captured(2) + u')';
    }
    return s;
}

// A default as the database would report it again: blanks, redundant outer
// parentheses and a trailing type cast do not make another value.
QString DefaultForCompareOnce(const QString &text)
{
    static const QRegularExpression cast(u"(::[A-Za-z_][A-Za-z0-9_ ]*(\\(\\d+(,\\d+)?\\))?(\\[\\])?)+$"_s);
    QString s = TrimBlank(text);
    for (;;) {
        const QRegularExpressionMatch m = cast.match(s);
        // Only a cast after the literal: "'a::b'" is a text.
        if (m.hasMatch() && m.capturedStart() > s.lastIndexOf(u'\'')) {
            s = TrimBlank(s.left(m.capturedStart()));
            continue;
        }
        if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
            // Strip only parentheses that enclose the whole text.
            int depth = 0;
            bool whole = true;
            bool quoted = false;
            for (qsizetype i = 0; i < s.size() - 1; ++i) {
                const QChar c = s.at(i);
                if (c == u'\'')
                    quoted = !quoted;
                if (quoted)
                    continue;
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                if (depth == 0) {
                    whole = false;
                    break;
                }
            }
            if (whole) {
                s = TrimBlank(s.mid(1, s.size() - 2));
                continue;
            }
        }
        return SameNiladicAndNumber(s);
    }
}

// MySQL: a default with its ON UPDATE clause, each part as the server gives
// it back ("CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP" is held as
// "current_timestamp() ON UPDATE current_timestamp()"), and TRUE and FALSE
// as the numbers the server keeps for them.
QString MyDefaultForCompare(const QString &text)
{
    static const QRegularExpression onUpdate(u"\\s+ON\\s+UPDATE\\s+"_s, QRegularExpression::CaseInsensitiveOption);
    auto part = [](const QString &p) {
        const QString d = DefaultForCompareOnce(p);
        return d == u"TRUE" ? u"1"_s : d == u"FALSE" ? u"0"_s : d;
    };
    const QString s = TrimBlank(text);
    if (const QRegularExpressionMatch m = onUpdate.match(s); m.hasMatch() && !s.left(m.capturedStart()).contains(u'\''))
        return part(s.left(m.capturedStart())) + u" ON UPDATE "_s + part(s.mid(m.capturedEnd()));
    return part(s);
}

// A type as the server gives it back: NUMERIC(10) is held as NUMERIC(10,0);
// MariaDB adds an integer's default display width (INT(11)); PostgreSQL
// names a type by its own short name (INT4, FLOAT8, BOOL) and an array as
// _INT4.
QString TypeForCompareOnce(const QString &type, TkrDatabaseType target)
{
    static const QRegularExpression zeroScale(
        u"^(NUMERIC|DECIMAL|NUMBER|DEC)\\s*\\(\\s*(\\d+)\\s*,\\s*0\\s*\\)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Letter case stays: a quoted user type tells cases apart.
    QString t = TrimBlank(type);
    if (const QRegularExpressionMatch m = zeroScale.match(t); m.hasMatch())
        t.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + u'(' + m.captured(2) + u')');
    if (target == dtMySQL) {
        // BOOLEAN and BOOL are the server's names for TINYINT(1).
        static const QRegularExpression boolean(u"^BOOL(?:EAN)?$"_s, QRegularExpression::CaseInsensitiveOption);
        if (boolean.match(t).hasMatch())
            return u"TINYINT(1)"_s;
        static const QRegularExpression width(
            u"^(TINYINT|SMALLINT|MEDIUMINT|INT|INTEGER|BIGINT|YEAR)\\s*\\(\\s*(\\d+)\\s*\\)(\\s*UNSIGNED)?"_s,
            QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = width.match(t); m.hasMatch()) {
            const bool unsignedType = !m.captured(3).isEmpty();
            const QString name = m.captured(1).toUpper();
            const int w = m.captured(2).toInt();
            const int signedWidth = name == u"TINYINT"     ? 4
                                    : name == u"SMALLINT"  ? 6
                                    : name == u"MEDIUMINT" ? 9
                                    : name == u"BIGINT"    ? 20
                                    : name == u"YEAR"      ? 4
                                                           : 11;
            const int wanted =
                unsignedType && name != u"BIGINT" && name != u"YEAR" ? signedWidth - 1 : signedWidth;
            if (w == wanted)
                t = name + (unsignedType ? u" UNSIGNED"_s : QString()) + t.mid(m.capturedEnd());
        }
    } else if (target == dtPostgreSQL) {
        static const QHash<QString, QString> aliases = {
            {u"INT"_s, u"INT4"_s},
            {u"INTEGER"_s, u"INT4"_s},
            {u"SMALLINT"_s, u"INT2"_s},
            {u"BIGINT"_s, u"INT8"_s},
            {u"REAL"_s, u"FLOAT4"_s},
            {u"DOUBLE PRECISION"_s, u"FLOAT8"_s},
            {u"BOOLEAN"_s, u"BOOL"_s},
            {u"DECIMAL"_s, u"NUMERIC"_s},
            {u"CHARACTER VARYING"_s, u"VARCHAR"_s},
            {u"CHARACTER"_s, u"CHAR"_s},
            {u"BPCHAR"_s, u"CHAR"_s},
            {u"TIMESTAMP WITH TIME ZONE"_s, u"TIMESTAMPTZ"_s},
            {u"TIMESTAMP WITHOUT TIME ZONE"_s, u"TIMESTAMP"_s},
            {u"TIME WITH TIME ZONE"_s, u"TIMETZ"_s},
            {u"TIME WITHOUT TIME ZONE"_s, u"TIME"_s},
            {u"BIT VARYING"_s, u"VARBIT"_s},
        };
        bool array = false;
        if (t.startsWith(u'_')) {
            t.remove(0, 1);
            array = true;
        }
        while (t.endsWith(u"[]"_s)) {
            t.chop(2);
            array = true;
        }
        const qsizetype paren = t.indexOf(u'(');
        const QString name = TrimBlank(paren < 0 ? t : t.left(paren));
        const QString rest = paren < 0 ? QString() : t.mid(paren);
        t = aliases.value(name.toUpper(), name) + rest + (array ? u"[]"_s : QString());
    }
    return t;
}

// Whether a MySQL type text carries a generation clause ("INT AS (i + 1)
// STORED", "GENERATED ALWAYS AS (...)").
bool HoldsGeneration(const QString &type)
{
    static const QRegularExpression clause(u"\\bAS\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
    return clause.match(type).hasMatch();
}

QString DefaultForCompare(const QString &text, TkrDatabaseType target = dtPostgreSQL)
{
    thread_local QHash<QString, QString> cache;
    if (target == dtMySQL)
        return Remembered(cache, QChar(u'm') + text, [&] { return MyDefaultForCompare(text); });
    return Remembered(cache, QChar(u'-') + text, [&] { return DefaultForCompareOnce(text); });
}

QString TypeForCompare(const QString &type, TkrDatabaseType target)
{
    thread_local QHash<QString, QString> cache;
    return Remembered(cache, QChar(u'0' + int(target)) + type,
                      [&] { return TypeForCompareOnce(type, target); });
}


// A column's check with its name, where the names are what differs.
// MySQL: the collation a column's clause gives it, by the server's names:
// none stands for the database's default (the reader leaves that out), a
// character set alone for its default collation.
QString MyColumnCollation(const TkrMyCollations &c, const QString &schema, const QString &text)
{
    static const QRegularExpression clause(
        u"^\\s*(?:(?:CHARACTER\\s+SET|CHARSET)\\s+(\\S+))?\\s*(?:COLLATE\\s+)?(\\S+)?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    // utf8 is utf8mb3 on the servers that tell them apart.
    auto named = [](QString n) -> QString {
        n = n.toLower().remove(u'`').remove(u'\'');
        if (n == u"utf8"_s)
            return u"utf8mb3"_s;
        if (n.startsWith(u"utf8_"_s))
            return u"utf8mb3_"_s + n.mid(5);
        return n;
    };
    const QRegularExpressionMatch m = clause.match(text);
    if (TrimBlank(text).isEmpty() || !m.hasMatch()) {
        const QString base = c.Schemas.value(schema.toLower());
        return TrimBlank(text).isEmpty() && !base.isEmpty() ? base : named(TrimBlank(text));
    }
    if (m.capturedLength(2) > 0)
        return named(m.captured(2));
    const QString set = named(m.captured(1));
    return c.Defaults.value(set, set);
}

// PostgreSQL: a collation by the name the server finds it under. A bare
// name folds to lower case, a quoted one keeps its spelling, the catalogue's
// own schema may be left out, and "default" is no collation of its own.
QString PgCollationKey(const QString &text)
{
    QString t = TrimBlank(text);
    if (t.startsWith(u"COLLATE "_s, Qt::CaseInsensitive))
        t = TrimBlank(t.mid(8));
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (quoted) {
            if (ch == u'"' && i + 1 < t.size() && t.at(i + 1) == u'"')
                part += ch, ++i;
            else if (ch == u'"')
                quoted = false;
            else
                part += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u'.') {
            parts << part;
            part.clear();
        } else if (!ch.isSpace()) {
            part += ch >= u'A' && ch <= u'Z' ? QChar(ch.unicode() + 32) : ch;
        }
    }
    parts << part;
    if (parts.size() == 2 && parts.first() == u"pg_catalog"_s)
        parts.removeFirst();
    const QString key = parts.join(u'.');
    return key == u"default"_s ? QString() : key;
}

QString NamedCheckText(const QString &name, const QString &condition)
{
    return u"CONSTRAINT "_s + name + u" CHECK ("_s + condition + u')';
}

// PostgreSQL: the server's text of the model's checks and defaults that
// differ from the database's as written.
struct TPgTableForms
{
    QHash<QString, QString> Checks;   // model text -> the server's
    QHash<QString, QString> Defaults; // column, 0x1f, model text -> the server's
};

QString PgFormOf(const QHash<QString, QString> *forms, const QString &key, const QString &text)
{
    const QString f = forms ? forms->value(key) : QString();
    return f.isEmpty() ? text : f;
}

// ruleMoved: the database column's check is one of the table's checks.
TkrDiffNode *CompareColumn(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent, TkrAttribute *m,
                           TkrAttribute *d, bool inMemory, int modelPos, int dbPos, bool ruleMoved,
                           const TPgTableForms *forms)
{
    if (!m && !d)
        return nullptr;
    if (!d) {
        if (m->ColumnType() == stLogical)
            return nullptr;
        return tree.AddValues(parent, m->ColumnName(), TkrDiffNode::nkObject, kImageAttribute, m, nullptr,
                              m->Name(), QString());
    }
    if (!m)
        return tree.AddValues(parent, d->ColumnName(), TkrDiffNode::nkObject, kImageAttribute, nullptr, d,
                              QString(), d->Name());
    TkrDiffNode *node = tree.Add(parent, m->ColumnName(), TkrDiffNode::nkObject, kImageAttribute, m, d);
    node->SubItems[1].clear();
    const TkrDBOption &mo = s.Model->DBOption;
    const TkrDatabaseType type = Target(s);
    if (m->ColumnType() == stLogical)
        tree.AddDiffNode(node, u"論理属性"_s, m->ColumnName() + u"(論理)"_s, d->ColumnName());
    if (modelPos > 0 && dbPos > 0)
        tree.AddDiffNode(node, u"位置"_s, QString::number(modelPos), QString::number(dbPos));
    if (LogicalNameInComment(mo.ColCommentType) && !s.IsAzure)
        tree.AddDiffNode(node, u"属性名"_s, m->Name(), d->Name());
    if (const QString mt = m->GetStrType(), dt = d->GetStrType();
        TypeForCompare(mt, type) != TypeForCompare(dt, type) &&
        !(s.GeneratedColumnSame && type == dtMySQL && HoldsGeneration(mt) && s.GeneratedColumnSame(m, d)))
        tree.AddDiffNode(node, u"データタイプ"_s, mt, dt);
    if (!m->IsPrimaryKey() && !d->IsPrimaryKey())
        tree.AddDiffNode(node, u"必須"_s, BoolToText(m->NotNull()), BoolToText(d->NotNull()));
    // Compared as the database reports them again, so that "0" and "((0))"
    // agree while "1" and "10" do not.
    if (DefaultForCompare(PgFormOf(forms ? &forms->Defaults : nullptr,
                                   m->ColumnName() + QChar(0x1f) + m->DefaultValue(), m->DefaultValue()),
                          type) != DefaultForCompare(d->DefaultValue(), type))
        tree.AddDiffNode(node, u"デフォルト"_s, TrimBlank(m->DefaultValue()), TrimBlank(d->DefaultValue()));
    if (type != dtMySQL) {
        QString mine = ModelCheckText(s, m);
        QString theirs = ruleMoved ? QString() : TrimBlank(d->RuleValue());
        // A check the model's DDL names is that constraint: the same
        // condition under another name is still another constraint. Without
        // a name the server chose one, which is no difference.
        const QString name = TrimBlank(m->RuleName());
        const bool renamed = !name.isEmpty() && !TrimBlank(m->RuleValue()).isEmpty() && !theirs.isEmpty() &&
                             PairHeldNames({StoredName(s, name)}, {d->RuleName()}, NameRule(s),
                                           TkrNameSpace::Inner)[0] < 0;
        if (renamed) {
            mine = NamedCheckText(name, mine);
            theirs = NamedCheckText(d->RuleName(), theirs);
        }
        if (renamed || ExpressionKey(PgFormOf(forms ? &forms->Checks : nullptr, mine, mine), type) !=
                           ExpressionKey(theirs, type))
            tree.AddDiffNode(node, u"制約"_s, mine, theirs);
    }
    if (DefinitionInComment(mo.ColCommentType) && !s.IsAzure && s.Database->DBOption.ColCommentType != ctNone)
        tree.AddDiffNode(node, u"定義"_s, Norm(m->Definition()), Norm(d->Definition()));
    if (type == dtSQLServer || type == dtSQLAzure)
        tree.AddDiffNode(node, u"照合順序"_s, m->Collate(), d->Collate());
    else if (type == dtPostgreSQL) {
        if (PgCollationKey(m->Collate()) != PgCollationKey(d->Collate()))
            tree.AddDiffNode(node, u"照合順序"_s, m->Collate(), d->Collate());
    } else if (type == dtMySQL && s.MyCollations.Read) {
        const QString schema = EffectiveSchema(s, m->Entity() ? m->Entity()->Schema() : QString());
        if (MyColumnCollation(s.MyCollations, schema, m->Collate()) !=
            MyColumnCollation(s.MyCollations, schema, d->Collate()))
            tree.AddDiffNode(node, u"照合順序"_s, m->Collate(), d->Collate());
    }
    if (inMemory) {
        TkrDiffNode *g = tree.Add(node, u"IM列ストア（列単位）"_s, TkrDiffNode::nkGroup, -1);
        tree.AddDiffNode(g, u"使用有無"_s, BoolToText(m->InMemory().Used()), BoolToText(d->InMemory().Used()));
        tree.AddDiffNode(g, u"圧縮方法"_s, m->InMemory().Comp(), d->InMemory().Comp());
        tree.Close(g);
    }
    return tree.Close(node);
}

void CompareColumns(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *table, TkrEntityInstance *m,
                    TkrEntityInstance *d, const QSet<const TkrAttribute *> &moved, const TPgTableForms *forms)
{
    TkrDiffNode *group = tree.Add(table, u"属性"_s, TkrDiffNode::nkGroup, kImageAttribute);
    const bool inMemory = InMemoryVersion(s) && (m->InMemory().UsedCol() || d->InMemory().UsedCol());
    const TkrAttributeList &ma = m->Attributes();
    const TkrAttributeList &da = d->Attributes();
    const QList<TkrAttribute *> mlist = ListOf<TkrAttribute>(ma), dlist = ListOf<TkrAttribute>(da);
    const QHash<const TkrAttribute *, TkrAttribute *> twins = PairNames(
        s, mlist, dlist, [&](const TkrAttribute *a) { return StoredName(s, a->ColumnName()); },
        [](const TkrAttribute *a) { return a->ColumnName(); }, TkrNameSpace::Inner, ColumnSpellings(mlist));
    QSet<const TkrAttribute *> paired;
    for (const TkrAttribute *twin : twins)
        paired.insert(twin);
    QHash<const TkrAttribute *, int> dbPos;
    dbPos.reserve(da.Count());
    for (qsizetype i = 0; i < da.Count(); ++i)
        dbPos.insert(da[i], int(i) + 1);
    // Positions count when the columns both sides hold stand in another
    // order too, not only with equal counts: a column moved and another
    // added must be settled together, or the move shows only next time.
    bool positions = ma.Count() == da.Count();
    if (!positions) {
        int last = 0;
        for (TkrAttribute *c : ma)
            if (TkrAttribute *twin = twins.value(c)) {
                const int at = dbPos.value(twin);
                if (at < last) {
                    positions = true;
                    break;
                }
                last = at;
            }
    }
    for (TkrAttribute *c : da)
        if (!paired.contains(c))
            CompareColumn(tree, s, group, nullptr, c, inMemory, 0, 0, false, forms);
    for (qsizetype i = 0; i < ma.Count(); ++i) {
        TkrAttribute *c = ma[i];
        TkrAttribute *twin = twins.value(c);
        CompareColumn(tree, s, group, c, twin, inMemory, positions && twin ? int(i) + 1 : 0,
                      positions && twin ? dbPos.value(twin) : 0, twin && moved.contains(twin), forms);
    }
    tree.Close(group);
}

// A check as the database holds it: its name and its text.
struct TDbRule
{
    QString Name, Value;
};

// The database's table checks, and the one-column checks a reader put on
// their column that the model holds as table checks of the same name: those
// are the model's table checks, not rules of the column.
QList<TDbRule> DatabaseRules(const TkrCompareSetup &s, const TkrEntityInstance *m, const TkrEntityInstance *d,
                             QSet<const TkrAttribute *> &moved)
{
    QList<TDbRule> out;
    const TkrTabRuleList &dr = d->Rules();
    out.reserve(dr.Count());
    for (qsizetype i = 0; i < dr.Count(); ++i)
        out.append({dr.GetName(i), dr.GetValue(i)});
    const TkrTabRuleList &mr = m->Rules();
    if (mr.Count() == 0)
        return out;
    QStringList modelNames, columnChecks;
    for (qsizetype i = 0; i < mr.Count(); ++i)
        modelNames << StoredName(s, mr.GetName(i));
    for (const TkrAttribute *c : d->Attributes())
        columnChecks << (TrimBlank(c->RuleValue()).isEmpty() ? QString() : c->RuleName());
    // A column's check that one of the model's table checks names.
    const QList<qsizetype> at = PairHeldNames(modelNames, columnChecks, NameRule(s), TkrNameSpace::Inner);
    QSet<qsizetype> named(at.cbegin(), at.cend());
    for (qsizetype i = 0; i < d->Attributes().Count(); ++i)
        if (!columnChecks[i].isEmpty() && named.contains(i)) {
            const TkrAttribute *c = d->Attributes()[i];
            out.append({c->RuleName(), c->RuleValue()});
            moved.insert(c);
        }
    return out;
}

void CompareRules(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *table, const TkrEntityInstance *m,
                  const QList<TDbRule> &dr, const TPgTableForms *forms)
{
    const TkrTabRuleList &mr = m->Rules();
    QStringList modelNames, dbNames;
    for (qsizetype i = 0; i < mr.Count(); ++i)
        modelNames << StoredName(s, mr.GetName(i));
    for (const TDbRule &r : dr)
        dbNames << r.Name;
    const QList<qsizetype> twin = PairHeldNames(modelNames, dbNames, NameRule(s), TkrNameSpace::Inner);
    QSet<qsizetype> paired(twin.cbegin(), twin.cend());
    TkrDiffNode *group = tree.Add(table, u"制約"_s, TkrDiffNode::nkGroup, kImageRules);
    for (qsizetype i = 0; i < dr.size(); ++i)
        if (!paired.contains(i))
            tree.AddDiffNode(group, dr[i].Name, QString(), TrimBlank(dr[i].Value));
    tree.Close(group);
    // The model's rules stand directly under the table, each captioned
    // "制約": the model update finds them there. The server keeps a check
    // in a form of its own (casts, parentheses, letter case): the same check
    // is no difference.
    for (qsizetype i = 0; i < mr.Count(); ++i) {
        const QString mine = TrimBlank(mr.GetValue(i));
        const QString theirs = twin[i] < 0 ? QString() : TrimBlank(dr[twin[i]].Value);
        if (!theirs.isEmpty() && ExpressionKey(PgFormOf(forms ? &forms->Checks : nullptr, mine, mine), Target(s)) ==
                                     ExpressionKey(theirs, Target(s)))
            continue;
        tree.AddDiffNode(table, u"制約"_s, mine, theirs);
    }
}

void CompareTableInMemory(TkrDiffTree &tree, TkrDiffNode *table, const TkrInMemoryTbl &m, const TkrInMemoryTbl &d)
{
    TkrDiffNode *g = tree.Add(table, u"IM列ストア（表単位）"_s, TkrDiffNode::nkGroup, -1);
    tree.AddDiffNode(g, u"表単位使用有無"_s, BoolToText(m.UsedTbl()), BoolToText(d.UsedTbl()));
    tree.AddDiffNode(g, u"列単位使用有無"_s, BoolToText(m.UsedCol()), BoolToText(d.UsedCol()));
    tree.AddDiffNode(g, u"圧縮方法"_s, m.Comp(), d.Comp());
    tree.AddDiffNode(g, u"優先度"_s, m.Priority(), d.Priority());
    tree.AddDiffNode(g, u"DISTRIBUTE句"_s, m.Distribute(), d.Distribute());
    tree.AddDiffNode(g, u"DUPLICATE句"_s, m.Duplicate(), d.Duplicate());
    tree.Close(g);
}

// Tables and views pair by their schema as compared (without regard to
// ASCII case) and their name under the one rule of names.
template <class T>
QHash<const T *, T *> PairByName(const TkrCompareSetup &s, const QList<T *> &model,
                                 const QList<T *> &database)
{
    auto place = [&](const T *o) -> QString { return Fold(EffectiveSchema(s, o->Schema())) + QChar(0x1f); };
    QHash<const T *, T *> pairs = PairNames(
        s, model, database, [&](const T *m) -> QString { return place(m) + StoredName(s, m->PhysicalName()); },
        [&](const T *d) -> QString { return place(d) + d->PhysicalName(); }, TkrNameSpace::Tables);
    for (const T *m : model)
        if (!pairs.contains(m))
            pairs.insert(m, nullptr);
    return pairs;
}

QString IndexTypeText(TkrIndexType t)
{
    static const QString texts[] = {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能キー"_s};
    return t <= itNonUnique ? texts[t] : QString();
}

QString ActionText(TkrRIAction a)
{
    static const QString texts[] = {u"何もしない"_s, u"連鎖"_s, u"禁止"_s, u"NULL"_s};
    return a <= raSetNull ? texts[a] : QString();
}

// A key's deferral as its DDL writes it.
QString DeferralText(bool deferrable, bool immediate)
{
    return !deferrable ? QString() : immediate ? u"INITIALLY IMMEDIATE"_s : u"INITIALLY DEFERRED"_s;
}

// "TRUE", "1", "T", "Y", "YES", "ON" read as true; anything else as false
// rather than stopping the comparison.
bool TextIsTrue(const QString &s)
{
    const QString t = s.trimmed().toUpper();
    return t == u"TRUE" || t == u"1" || t == u"T" || t == u"Y" || t == u"YES" || t == u"ON" || t == u"-1";
}

// Each column's order as the index's flags hold it.
QList<bool> FlaggedOrder(const TkrIndex *ix)
{
    QList<bool> out;
    const QStringList &desc = ix->IsDescending();
    for (qsizetype i = 0; i < ix->Columns().Count(); ++i)
        out << (i < desc.size() && TextIsTrue(desc.at(i)));
    return out;
}

// An index's own text that is nothing but its columns, each with its order
// ("rating DESC, id", "`name` DESC"), is the same index as those columns
// with their flags: the orders it names, or false for any other text.
bool PlainOrderedText(const QString &text, const TkrAttributeList &cols, QList<bool> *order)
{
    static const QRegularExpression item(
        u"\\s*(?:\"((?:[^\"]|\"\")+)\"|`((?:[^`]|``)+)`|\\[((?:[^\\]]|\\]\\])+)\\]|([A-Za-z_][A-Za-z0-9_$#]*))"
        u"(?:\\s+(ASC|DESC))?\\s*(,|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (text.trimmed().isEmpty())
        return false;
    QList<bool> found;
    qsizetype at = 0;
    for (qsizetype i = 0;; ++i) {
        const QRegularExpressionMatch m =
            item.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || i >= cols.Count())
            return false;
        QString name;
        if (m.hasCaptured(1))
            name = m.captured(1).replace(u"\"\""_s, u"\""_s);
        else if (m.hasCaptured(2))
            name = m.captured(2).replace(u"``"_s, u"`"_s);
        else if (m.hasCaptured(3))
            name = m.captured(3).replace(u"]]"_s, u"]"_s);
        else
            name = m.captured(4);
        if (name.compare(cols[i]->ColumnName(), Qt::CaseInsensitive) != 0)
            return false;
        found << (m.captured(5).compare(u"DESC"_s, Qt::CaseInsensitive) == 0);
        at = m.capturedEnd(0);
        if (m.captured(6).isEmpty())
            break;
    }
    if (found.size() != cols.Count())
        return false;
    *order = found;
    return true;
}

// The index's columns joined with ", "; where the order is compared a
// descending column says so. The model side leaves its logical-only
// columns out.
QString IndexColumns(const TkrCompareSetup &s, const TkrIndex *ix, bool modelSide, bool orders,
                     const QList<bool> &order)
{
    QStringList out;
    const TkrAttributeList &cols = ix->Columns();
    for (qsizetype i = 0; i < cols.Count(); ++i) {
        const TkrAttribute *c = cols[i];
        if (modelSide && c->ColumnType() == stLogical)
            continue;
        QString t = modelSide ? StoredName(s, c->ColumnName()) : c->ColumnName();
        if (orders && order.value(i))
            t += u" DESC"_s;
        out << t;
    }
    return out.join(u", "_s);
}

QString AddedColumns(const TkrCompareSetup &s, const TkrIndex *ix, bool modelSide)
{
    QStringList out;
    for (const TkrAttribute *c : ix->AddColumns())
        if (!modelSide || c->ColumnType() != stLogical)
            out << (modelSide ? StoredName(s, c->ColumnName()) : c->ColumnName());
    return out.join(u", "_s);
}

bool HasIndexContent(const TkrIndex *ix)
{
    return ix->Columns().Count() > 0 || ix->ColumnStore() || ix->FuncIdx();
}

// The parent key columns of a relationship with the child columns they feed:
// "B=Y, A=X" for the key (A, B) linked to X and Y. Only the columns this
// relationship links, each once: another key of the parent is no part of
// it, and adding or dropping one changes the parent's indexes, not this.
QString KeyText(const TkrCompareSetup &s, const TkrRelationInstance *r, bool modelSide)
{
    auto name = [&](const TkrAttribute *a) { return modelSide ? StoredName(s, a->ColumnName()) : a->ColumnName(); };
    QString out;
    const TkrEntityInstance *parent = r->ParentEntity();
    if (!parent)
        return out;
    QSet<const TkrAttribute *> done;
    const TkrIndexList &indexes = parent->Indexes();
    for (qsizetype i = indexes.Count() - 1; i >= 0; --i) {
        const TkrIndex *ix = indexes[i];
        if (ix->IndexType() != itPrimary && ix->IndexType() != itUniqueC)
            continue;
        const TkrAttributeList &cols = ix->Columns();
        for (qsizetype k = cols.Count() - 1; k >= 0; --k) {
            const TkrAttribute *c = cols[k];
            if (modelSide && c->ColumnType() == stLogical)
                continue;
            const TkrAttribute *child = r->GetChildAttr(c);
            if (!child || done.contains(c))
                continue;
            done.insert(c);
            if (!out.isEmpty())
                out += u", "_s;
            out += name(c) + u'=' + name(child);
        }
    }
    return out;
}

// The name the server gives a primary key the DDL leaves unnamed.
bool ServerKeyName(const TkrCompareSetup &s, const TkrIndex *dbKey)
{
    const QString &n = dbKey->PhysicalName();
    switch (Target(s)) {
    case dtPostgreSQL:
        return dbKey->Entity() && n == dbKey->Entity()->PhysicalName() + u"_pkey"_s;
    case dtMySQL:
        return n == u"PRIMARY";
    case dtSQLServer:
    case dtSQLAzure:
        return n.startsWith(u"PK__"_s);
    default:
        return n.startsWith(u"SYS_C"_s);
    }
}

QString TriggerText(const TkrTrigger *t)
{
    QString s;
    for (const QString &line : t->DDL())
        s += line + u"\r\n"_s;
    // Control characters and blanks at both ends go, then line breaks read
    // as blanks.
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from) <= u' ')
        ++from;
    while (to > from && s.at(to - 1) <= u' ')
        --to;
    s = s.mid(from, to - from);
    s.replace(u"\r\n"_s, u" "_s);
    s.replace(u'\n', u' ');
    return s;
}

QString SchemaPrefix(const TkrEntityInstance *e)
{
    return e && !e->Schema().isEmpty() ? e->Schema() + u'.' : QString();
}

void CompareIndexes(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *table, TkrEntityInstance *m,
                    TkrEntityInstance *d)
{
    const TkrDBOption &o = s.Model->DBOption;
    TkrDiffNode *group = tree.Add(table, u"インデックス"_s, TkrDiffNode::nkGroup, kImageIndex);
    if (o.ShowPK)
        CompareIndex(tree, s, group, m->PrimaryKey(), d->PrimaryKey());
    if (o.ShowAK) {
        QList<TkrIndex *> mlist, dlist;
        for (TkrIndex *ix : m->Indexes())
            if (ix->IndexType() != itPrimary)
                mlist << ix;
        for (TkrIndex *ix : d->Indexes())
            if (ix->IndexType() != itPrimary)
                dlist << ix;
        ComparePaired(s, mlist, dlist, [&](TkrIndex *mx, TkrIndex *dx) { CompareIndex(tree, s, group, mx, dx); });
    }
    tree.Close(group);
}

void CompareRelations(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *table, TkrEntityInstance *m,
                      TkrEntityInstance *d)
{
    auto takesPart = [](const TkrRelationInstance *r, const TkrEntityInstance *child) {
        return r->ChildEntity() == child && r->ShowType() != stLogical;
    };
    TkrDiffNode *group = tree.Add(table, u"リレーションシップ"_s, TkrDiffNode::nkGroup, kImageRelation);
    QList<TkrRelationInstance *> mlist, dlist;
    for (TkrRelationInstance *r : m->Relations())
        if (takesPart(r, m))
            mlist << r;
    for (TkrRelationInstance *r : d->Relations())
        if (takesPart(r, d))
            dlist << r;
    ComparePaired(s, mlist, dlist, [&](TkrRelationInstance *mr, TkrRelationInstance *dr) {
        CompareRelation(tree, s, group, mr, dr);
    });
    tree.Close(group);
}

void CompareTriggers(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *table, TkrEntityInstance *m,
                     TkrEntityInstance *d)
{
    TkrDiffNode *group = tree.Add(table, u"トリガー"_s, TkrDiffNode::nkGroup, kImageTrigger);
    QHash<QString, TkrTrigger *> modelNames, dbNames;
    for (TkrTrigger *t : m->Triggers())
        PutFirst(modelNames, Fold(t->Name()), t);
    for (TkrTrigger *t : d->Triggers())
        PutFirst(dbNames, Fold(t->Name()), t);
    for (TkrTrigger *t : d->Triggers())
        if (!modelNames.contains(Fold(t->Name())))
            CompareTrigger(tree, s, group, nullptr, t);
    for (TkrTrigger *t : m->Triggers())
        CompareTrigger(tree, s, group, t, dbNames.value(Fold(t->Name())));
    tree.Close(group);
}

QString StorageTypeText(TkrStorageType t)
{
    static const QString texts[] = {
        u"標準"_s, u"レンジパーティション"_s, u"リストパーティション"_s, u"ハッシュパーティション"_s,
        u"レンジ・レンジパーティション"_s, u"レンジ・リストパーティション"_s, u"レンジ・ハッシュパーティション"_s,
        u"リスト・レンジパーティション"_s, u"リスト・リストパーティション"_s, u"リスト・ハッシュパーティション"_s,
        u"ローカルパーティション"_s, u"パーティション"_s, u"一時表"_s, u"実表(SEQUENTIAL)"_s,
        u"実表(SEQUENTIAL リスト)"_s, u"実表(SEQUENTIAL レンジ)"_s, u"実表(RANDOM)"_s, u"実表(RANDOM リスト)"_s,
        u"実表(RANDOM レンジ)"_s, u"実表(OBJECT)"_s};
    return int(t) < kStorageTypeCount ? texts[t] : QString();
}

QString BufferPoolText(TkrBufferPool b)
{
    static const QString texts[] = {u"DEFAULT"_s, u"KEEP"_s, u"RECYCLE"_s};
    return b <= bpRecycle ? texts[b] : QString();
}

QString OnCommitText(TkrOnCommit o)
{
    return o == ocSession ? u"SESSION"_s : u"TRANSACTION"_s;
}

QString HiRLockText(const QString &lock)
{
    bool ok = false;
    const int n = lock.trimmed().toInt(&ok);
    const int v = ok ? n : 0;
    return v == 0 ? u"行"_s : v == 1 ? u"ページ"_s : QString();
}

// The storage options a comparison looks at. Copies: comparing never
// changes the model's own output options.
struct TExtentFlags
{
    bool TBS, CacheLog, Pct, Trn, Storage;
};

template <class P> void ExtentRows(TkrDiffTree &tree, TkrDiffNode *n, const P &m, const P &d)
{
    tree.AddDiffNode(n, u"INIT EXTENT"_s, m.InitExtent, d.InitExtent);
    tree.AddDiffNode(n, u"NEXT EXTENT"_s, m.NextExtent, d.NextExtent);
    tree.AddDiffNode(n, u"PCT INCREASE"_s, m.PctIncrease, d.PctIncrease);
    tree.AddDiffNode(n, u"MIN EXTENT"_s, m.MinExtent, d.MinExtent);
    tree.AddDiffNode(n, u"MAX EXTENT"_s, m.MaxExtent, d.MaxExtent);
    tree.AddDiffNode(n, u"FREE LISTS"_s, m.FreeLists, d.FreeLists);
    tree.AddDiffNode(n, u"FREE LIST GROUP"_s, m.FreeGroup, d.FreeGroup);
    tree.AddDiffNode(n, u"BUFFER POOL"_s, BufferPoolText(m.BufferPool), BufferPoolText(d.BufferPool));
}

void InMemoryInfRows(TkrDiffTree &tree, TkrDiffNode *parent, const TkrInMemoryInf &m, const TkrInMemoryInf &d)
{
    TkrDiffNode *g = tree.Add(parent, u"IM列ストア"_s, TkrDiffNode::nkGroup, -1);
    tree.AddDiffNode(g, u"使用有無"_s, BoolToText(m.bUsed), BoolToText(d.bUsed));
    tree.AddDiffNode(g, u"圧縮方法"_s, m.wDetail.Comp, d.wDetail.Comp);
    tree.AddDiffNode(g, u"優先度"_s, m.wDetail.Priority, d.wDetail.Priority);
    tree.AddDiffNode(g, u"DISTRIBUTE句"_s, m.wDetail.Distribute, d.wDetail.Distribute);
    tree.AddDiffNode(g, u"DUPLICATE句"_s, m.wDetail.Duplicate, d.wDetail.Duplicate);
    tree.Close(g);
}

// Pairs two partition lists: by name without regard to ASCII case, then
// unnamed ones by position; the rest stand alone. Pairing by position alone
// matched two different partitions and would have a script alter the wrong
// one.
template <class L, class NameOf>
QList<QPair<qsizetype, qsizetype>> PairPartitions(const L &m, const L &d, NameOf name)
{
    QHash<QString, qsizetype> dbNames;
    for (qsizetype i = 0; i < d.Count(); ++i)
        if (!name(*d[i]).isEmpty())
            PutFirst(dbNames, Fold(name(*d[i])), i);
    QList<bool> taken(d.Count(), false);
    QList<QPair<qsizetype, qsizetype>> out;
    for (qsizetype i = 0; i < m.Count(); ++i) {
        qsizetype twin = -1;
        const QString n = name(*m[i]);
        if (!n.isEmpty()) {
            twin = dbNames.value(Fold(n), -1);
        } else if (i < d.Count() && name(*d[i]).isEmpty()) {
            twin = i;
        }
        if (twin >= 0 && taken[twin])
            twin = -1;
        if (twin >= 0)
            taken[twin] = true;
        out.append({i, twin});
    }
    for (qsizetype k = 0; k < d.Count(); ++k)
        if (!taken[k])
            out.append({-1, k});
    return out;
}

} // namespace

bool IndexOrderCompared(TkrDatabaseType db, TkrIndexType type, bool columnStore)
{
    // Only these catalogue readings take a column's order.
    const bool read = db == dtSQLServer || db == dtSQLAzure || db == dtPostgreSQL || db == dtMySQL;
    return read && WritesColumnOrder(db, type, columnStore);
}

QString ColumnTypeKey(const QString &type, TkrDatabaseType target)
{
    return TypeForCompare(type, target);
}

QString RebuildCopyCaption()
{
    return u"(同期処理の中間テーブル)"_s;
}

QString EffectiveSchema(const TkrCompareSetup &s, const QString &schema)
{
    if (!s.SchemaStandIn.isEmpty() && Target(s) == dtMySQL &&
        schema.compare(s.SchemaStandIn, Qt::CaseInsensitive) == 0)
        return s.ConnectionDatabase;
    if (!schema.isEmpty())
        return schema;
    switch (Target(s)) {
    case dtSQLServer:
    case dtSQLAzure:
        return u"dbo"_s;
    case dtMySQL:
        return s.ConnectionDatabase;
    case dtDB2:
        return s.LogonUser.toUpper();
    case dtHiRDB:
    case dtSymfoware:
        return s.LogonUser;
    case dtPostgreSQL:
        // The schema the table was read from: pairing and reading agree.
        return s.PgDefaultSchema.isEmpty() ? s.LogonUser : s.PgDefaultSchema;
    default:
        return {};
    }
}

QString StoredName(const TkrCompareSetup &s, const QString &name)
{
    return HeldName(*s.Model, name);
}

QString ModelCheckText(const TkrCompareSetup &s, const TkrAttribute *a)
{
    // What the DDL writes, which the server is asked about: a code that is
    // no number is a literal, and a placeholder inside a literal stays.
    const QString quoted = s.Model->DQuote(a->ColumnName());
    const TDDLColumnCheck check = DDLColumnCheck(a, quoted, s.Model->DBOption.DBType, s.RepStrChk);
    return check.IsEmpty() ? QString() : TrimBlank(check.Condition(quoted));
}

namespace {

// The enums and domains the table's pre-SQL defines (each type under the
// first table of the model that defines it) against the server's.
void ComparePgTypes(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *node, const TkrEntityInstance *m)
{
    TkrPgForms &f = *s.PgForms;
    const QString term = GetTerminator(dtPostgreSQL);
    if (f.OwnersOf != s.Model) {
        f.OwnersOf = s.Model;
        f.Owners.clear();
        for (const TkrEntityInstance *e : s.Model->Entities())
            for (const TkrPgTypeStatement &st : PgTypeStatements(e->PreSQL(), term))
                if (!f.Owners.contains(st.Key))
                    f.Owners.insert(st.Key, e);
    }
    for (const TkrPgTypeStatement &st : PgTypeStatements(m->PreSQL(), term)) {
        if (f.Owners.value(st.Key) != m)
            continue;
        const TkrPgUserType held = f.Held().value(st.Key);
        const TkrPgUserType made = f.Made(st);
        if (!held.Name.isEmpty() && !made.Name.isEmpty() && held.Same(made))
            continue;
        // A statement the server refuses is shown as written.
        tree.AddDiffNode(node, PgTypeRowCaption(st.Enum, st.Name),
                         made.Name.isEmpty() ? st.Statement : made.Statement(), held.Statement());
    }
}

// The server's text of the checks and defaults that differ as written from
// the database's, asked once for the table; false when none differs.
bool AskPgForms(const TkrCompareSetup &s, const TkrEntityInstance *m, const TkrEntityInstance *d,
                const QList<TDbRule> &rules, TPgTableForms &out)
{
    const QList<TkrAttribute *> mlist = ListOf<TkrAttribute>(m->Attributes()),
                                dlist = ListOf<TkrAttribute>(d->Attributes());
    const QHash<const TkrAttribute *, TkrAttribute *> twins = PairNames(
        s, mlist, dlist, [&](const TkrAttribute *a) { return StoredName(s, a->ColumnName()); },
        [](const TkrAttribute *a) { return a->ColumnName(); });
    QStringList checks;
    QList<std::pair<QString, QString>> defaults;
    QStringList defaultKeys;
    const TkrDatabaseType type = dtPostgreSQL;
    for (const TkrAttribute *a : mlist) {
        const TkrAttribute *t = twins.value(a);
        if (!t || a->ColumnType() == stLogical)
            continue;
        if (const QString v = a->DefaultValue(); !TrimBlank(v).isEmpty() &&
                                                 DefaultForCompare(v) != DefaultForCompare(t->DefaultValue())) {
            defaults.append({StoredName(s, a->ColumnName()), v});
            defaultKeys << a->ColumnName() + QChar(0x1f) + v;
        }
        if (const QString c = ModelCheckText(s, a);
            !c.isEmpty() && ExpressionKey(c, type) != ExpressionKey(TrimBlank(t->RuleValue()), type))
            checks << c;
    }
    QSet<QString> held;
    for (const TDbRule &r : rules)
        held.insert(ExpressionKey(TrimBlank(r.Value), type));
    for (qsizetype i = 0; i < m->Rules().Count(); ++i)
        if (const QString c = TrimBlank(m->Rules().GetValue(i));
            !c.isEmpty() && !held.contains(ExpressionKey(c, type)))
            checks << c;
    if (checks.isEmpty() && defaults.isEmpty())
        return false;
    QList<TkrPgFormColumn> columns;
    for (const TkrAttribute *a : mlist)
        if (a->ColumnType() != stLogical)
            columns.append({StoredName(s, a->ColumnName()), PgColumnType(a->GetStrType()).Base});
    QStringList checkForms, defaultForms;
    s.PgForms->Table(columns, checks, defaults, checkForms, defaultForms);
    for (qsizetype i = 0; i < checks.size(); ++i)
        out.Checks.insert(checks[i], checkForms[i]);
    for (qsizetype i = 0; i < defaults.size(); ++i)
        out.Defaults.insert(defaultKeys[i], defaultForms[i]);
    return true;
}

} // namespace
// The indexes and constraints a PostgreSQL model keeps only in its table's
// post-SQL (an access method, EXCLUDE, NO INHERIT), one statement a line in
// the order of their names: the reverse puts the server's there too.
QString PgPostObjectsText(const QList<TkrPgPostObject> &list)
{
    QStringList lines;
    for (const TkrPgPostObject &o : list)
        lines << o.Statement.simplified();
    return lines.join(u'\n');
}

QList<TkrPgPostObject> PgPostObjectsByName(const TkrEntityInstance *e)
{
    QList<TkrPgPostObject> list = PgPostObjects(e->PostSQL(), e->PhysicalName());
    std::stable_sort(list.begin(), list.end(),
                     [](const TkrPgPostObject &a, const TkrPgPostObject &b) { return a.Name < b.Name; });
    return list;
}

void ComparePostObjects(TkrDiffTree &tree, TkrDiffNode *table, const TkrEntityInstance *m,
                        const TkrEntityInstance *d)
{
    const QList<TkrPgPostObject> mo = PgPostObjectsByName(m), dob = PgPostObjectsByName(d);
    bool same = mo.size() == dob.size();
    for (qsizetype i = 0; same && i < mo.size(); ++i)
        same = mo[i].Name == dob[i].Name && mo[i].Index == dob[i].Index && mo[i].Key == dob[i].Key;
    if (!same)
        tree.AddValues(table, kPgPostSQLRow, TkrDiffNode::nkProperty, -1, nullptr, nullptr, PgPostObjectsText(mo),
                       PgPostObjectsText(dob));
}

TkrDiffNode *CompareEntity(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent, TkrEntityInstance *m,
                           TkrEntityInstance *d)
{
    if (!m && !d)
        return nullptr;
    const TkrEntityInstance *shown = m ? m : d;
    const QString caption =
        ObjectCaption(MappingDatabase(s, m ? s.Model : s.Database, shown->DBMappingID()),
                      EffectiveSchema(s, shown->Schema()), shown->PhysicalName());
    if (!d) {
        TkrDiffNode *n =
            tree.AddValues(parent, caption, TkrDiffNode::nkObject, kImageEntity, m, nullptr, m->Name(), {});
        // The types its pre-SQL defines are compared as for a table of both:
        // the script makes or changes them before the table.
        if (s.PgForms && Target(s) == dtPostgreSQL)
            ComparePgTypes(tree, s, n, m);
        return n;
    }
    if (!m) {
        TkrDiffNode *n =
            tree.AddValues(parent, caption, TkrDiffNode::nkObject, kImageEntity, nullptr, d, {}, d->Name());
        // A copy a rebuild left behind may hold the only rows of its table:
        // it is shown for what it is and never marked to go or to come in.
        if (IsRebuildBackupName(d->PhysicalName())) {
            n->SubItems[0] = RebuildCopyCaption();
            n->SubItems[1] = QString::number(scNone);
            n->OwnChoiceOnly = true;
        }
        return n;
    }
    TkrDiffNode *node = tree.Add(parent, caption, TkrDiffNode::nkObject, kImageEntity, m, d);
    const TkrDBOption &mo = s.Model->DBOption;
    if (LogicalNameInComment(mo.TabCommentType))
        tree.AddDiffNode(node, u"エンティティ名"_s, m->Name(), d->Name());
    if (DefinitionInComment(mo.TabCommentType) && !s.IsAzure && s.Database->DBOption.TabCommentType != ctNone)
        tree.AddDiffNode(node, u"定義"_s, Norm(m->Definition()), Norm(d->Definition()));
    // A table the model gives no engine is made with the server's default.
    if (Target(s) == dtMySQL && (!m->Engine().isEmpty() || s.DefaultEngine.compare(d->Engine(), Qt::CaseInsensitive)))
        tree.AddDiffNode(node, u"ストレージエンジン"_s, Norm(m->Engine()), Norm(d->Engine()));
    if (s.PgForms && Target(s) == dtPostgreSQL)
        ComparePgTypes(tree, s, node, m);
    QSet<const TkrAttribute *> moved;
    const QList<TDbRule> rules = DatabaseRules(s, m, d, moved);
    TPgTableForms forms;
    const bool asked = s.PgForms && Target(s) == dtPostgreSQL && AskPgForms(s, m, d, rules, forms);
    if (s.Attributes)
        CompareColumns(tree, s, node, m, d, moved, asked ? &forms : nullptr);
    CompareRules(tree, s, node, m, rules, asked ? &forms : nullptr);
    if (Target(s) == dtPostgreSQL && s.Indexes)
        ComparePostObjects(tree, node, m, d);
    if (InMemoryVersion(s))
        CompareTableInMemory(tree, node, m->InMemory(), d->InMemory());
    CompareStorage(tree, s, node, m->Storage(), d->Storage());
    if (s.Indexes)
        CompareIndexes(tree, s, node, m, d);
    if (s.Model->DBOption.ShowFK && s.Relations)
        CompareRelations(tree, s, node, m, d);
    if (s.Triggers)
        CompareTriggers(tree, s, node, m, d);
    return tree.Close(node);
}

TkrDiffNode *CompareIndex(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent, TkrIndex *m,
                          TkrIndex *d)
{
    if (!m && !d)
        return nullptr;
    auto oneSided = [](const TkrIndex *ix) {
        return ix->Columns().Count() > 0 || ix->FuncIdx();
    };
    // A row names its index: one without a name by its table and columns.
    auto bareCaption = [](const TkrIndex *ix) -> QString {
        if (!TrimBlank(ix->PhysicalName()).isEmpty())
            return ix->PhysicalName();
        if (!TrimBlank(ix->Name()).isEmpty())
            return ix->Name();
        QStringList columns;
        for (const TkrAttribute *a : ix->Columns())
            columns << a->ColumnName();
        return (ix->Entity() ? ix->Entity()->PhysicalName() : QString()) + u'(' + columns.join(u", "_s) + u')';
    };
    // An index or key of the model without columns is a difference too: the
    // script names it as one it cannot write, never a silent one.
    if (!d)
        return oneSided(m) || m->IndexType() != itPrimary
                   ? tree.AddValues(parent, bareCaption(m), TkrDiffNode::nkObject, kImageIndex, m, nullptr,
                                    m->Name(), {})
                   : nullptr;
    if (!m)
        return oneSided(d) ? tree.AddValues(parent, bareCaption(d), TkrDiffNode::nkObject, kImageIndex, nullptr, d,
                                            {}, d->Name())
                           : nullptr;
    if (!HasIndexContent(m) && !HasIndexContent(d))
        return nullptr;
    const QString caption = TrimBlank(m->PhysicalName()).isEmpty()
                                ? (TrimBlank(m->Name()).isEmpty() ? bareCaption(d) : m->Name())
                                : SchemaPrefix(m->Entity()) + m->PhysicalName();
    TkrDiffNode *node = tree.Add(parent, caption, TkrDiffNode::nkObject, kImageIndex, m, d);
    const TkrDatabaseType type = Target(s);
    const bool bothPrimary = m->Entity() && d->Entity() && m->Entity()->PrimaryKey() == m &&
                             d->Entity()->PrimaryKey() == d;
    // A key the model leaves unnamed gets its name from the server.
    const bool systemName = m->PhysicalName().isEmpty() && ServerKeyName(s, d);
    // HiRDB and MySQL keep no name of their own for a primary key: MySQL
    // calls every one PRIMARY, whatever the DDL said.
    const bool fixedName = bothPrimary && (type == dtHiRDB || (type == dtMySQL && !d->PhysicalName().isEmpty()));
    if (!systemName && !fixedName)
        AddNameDiff(tree, s, node, u"インデックス名"_s, StoredName(s, m->PhysicalName()), d->PhysicalName());
    // MySQL keeps a unique index and a unique constraint as one thing.
    auto unique = [](TkrIndexType t) { return t == itUniqueC || t == itUniqueK; };
    if (!(type == dtMySQL && unique(m->IndexType()) && unique(d->IndexType())))
        tree.AddDiffNode(node, u"インデックスタイプ"_s, IndexTypeText(m->IndexType()),
                         IndexTypeText(d->IndexType()));
    // The model's expression counts as far as the target's DDL writes it;
    // where it is written, it names the columns itself.
    QString mExpr = WritesOwnIndexText(*m, type) ? m->FuncIdxDefinition() : QString();
    QString dExpr = d->FuncIdx() ? d->FuncIdxDefinition() : QString();
    const bool orders = IndexOrderCompared(type, m->IndexType(), m->ColumnStore());
    const bool ordersShown = orders && (type != dtMySQL || s.IndexOrderKept);
    QList<bool> mOrder = FlaggedOrder(m);
    QList<bool> dOrder = FlaggedOrder(d);
    // Columns with their orders, whether kept as text or as flags.
    if (orders && PlainOrderedText(mExpr, m->Columns(), &mOrder))
        mExpr.clear();
    if (orders && PlainOrderedText(dExpr, d->Columns(), &dOrder))
        dExpr.clear();
    const bool expressions = !mExpr.isEmpty() && !dExpr.isEmpty() && type != dtMySQL;
    if (!expressions)
        AddNameDiff(tree, s, node, u"カラム名"_s, IndexColumns(s, m, true, ordersShown, mOrder),
                    IndexColumns(s, d, false, ordersShown, dOrder));
    AddNameDiff(tree, s, node, u"付加列"_s, AddedColumns(s, m, true), AddedColumns(s, d, false));
    if (type == dtSQLServer && m->Clustered() != d->Clustered())
        tree.AddDiffNode(node, u"クラスタ化"_s, BoolToText(m->Clustered()), BoolToText(d->Clustered()));
    if (ExpressionKey(mExpr, type) != ExpressionKey(dExpr, type))
        tree.AddDiffNode(node, u"ファンクション索引"_s, mExpr, dExpr);
    if (type == dtSQLServer && m->ColumnStore() != d->ColumnStore())
        tree.AddDiffNode(node, u"カラムストア"_s, BoolToText(m->ColumnStore()), BoolToText(d->ColumnStore()));
    // PostgreSQL keys the DDL writes DEFERRABLE; an index is never deferred.
    auto keyed = [](TkrIndexType t) { return t == itPrimary || t == itUniqueC; };
    if (type == dtPostgreSQL && keyed(m->IndexType()) && keyed(d->IndexType()))
        tree.AddDiffNode(node, u"DEFERRABLE"_s, DeferralText(m->Deferrable(), m->InitiallyImmediate()),
                         DeferralText(d->Deferrable(), d->InitiallyImmediate()));
    CompareStorage(tree, s, node, m->Storage(), d->Storage());
    return tree.Close(node);
}

TkrDiffNode *CompareRelation(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent,
                             TkrRelationInstance *m, TkrRelationInstance *d)
{
    if (!m && !d)
        return nullptr;
    // A row names its key: one without a name by its tables.
    auto caption = [](const TkrRelationInstance *r) -> QString {
        if (!TrimBlank(r->PhysicalName()).isEmpty())
            return r->PhysicalName();
        auto table = [](const TkrEntityInstance *e) { return e ? e->PhysicalName() : QString(); };
        return table(r->ChildEntity()) + u" → "_s + table(r->ParentEntity());
    };
    if (!d)
        return m->RelationType() == rtMoreToMore
                   ? nullptr
                   : tree.AddValues(parent, caption(m), TkrDiffNode::nkObject, kImageRelation, m, nullptr,
                                    caption(m), {});
    if (!m)
        return tree.AddValues(parent, caption(d), TkrDiffNode::nkObject, kImageRelation, nullptr, d, {},
                              caption(d));
    TkrDiffNode *node = tree.Add(parent, TrimBlank(m->PhysicalName()).isEmpty() ? caption(d) : caption(m),
                                 TkrDiffNode::nkObject, kImageRelation, m, d);
    const TkrDatabaseType type = Target(s);
    auto name = [](const TkrEntityInstance *e) { return e ? e->PhysicalName() : QString(); };
    // The two children are the tables the comparison paired, whatever the
    // model's spelling: they differ only when the rule would not pair them.
    const QString mChild = StoredName(s, name(m->ChildEntity())), dChild = name(d->ChildEntity());
    if (PairHeldNames({mChild}, {dChild}, NameRule(s), TkrNameSpace::Tables)[0] < 0)
        tree.AddDiffNode(node, u"子エンティティ"_s, mChild, dChild);
    // A key of the same columns that refers to another table is another key.
    auto parentOf = [&](const TkrRelationInstance *r, bool modelSide) -> QString {
        const TkrEntityInstance *p = r->ParentEntity();
        if (!p)
            return QString();
        const QString table = modelSide ? StoredName(s, p->PhysicalName()) : p->PhysicalName();
        return EffectiveSchema(s, p->Schema()) + u'.' + table;
    };
    const QString mParent = parentOf(m, true), dParent = parentOf(d, false);
    if (PairHeldNames({mParent}, {dParent}, NameRule(s), TkrNameSpace::Tables)[0] < 0)
        tree.AddDiffNode(node, u"親エンティティ"_s, mParent, dParent);
    // A relationship without its own key index uses the parent's primary key.
    auto keyOf = [](const TkrRelationInstance *r) -> const TkrIndex * {
        return r->Index() ? r->Index() : r->ParentEntity() ? r->ParentEntity()->PrimaryKey() : nullptr;
    };
    auto usesPrimary = [&](const TkrRelationInstance *r) {
        return r->ParentEntity() && keyOf(r) && r->ParentEntity()->PrimaryKey() == keyOf(r);
    };
    const TkrIndex *mk = keyOf(m), *dk = keyOf(d);
    const QString mkName = mk ? StoredName(s, mk->PhysicalName()) : QString();
    const QString dkName = dk ? dk->PhysicalName() : QString();
    const bool serverNamed = mk && mkName.isEmpty() && dk && usesPrimary(m) && usesPrimary(d) && ServerKeyName(s, dk);
    if (!((type == dtHiRDB || type == dtMySQL) && usesPrimary(m) && usesPrimary(d)) && !serverNamed)
        AddNameDiff(tree, s, node, u"インデックス"_s, mkName, dkName);
    // Every target that keeps an ON UPDATE action compares it.
    if (type != dtOracle)
        tree.AddDiffNode(node, u"親の変更"_s, ActionText(m->ParentUpdate()), ActionText(d->ParentUpdate()));
    tree.AddDiffNode(node, u"親の削除"_s, ActionText(m->ParentDelete()), ActionText(d->ParentDelete()));
    if (type == dtPostgreSQL)
        tree.AddDiffNode(node, u"DEFERRABLE"_s, DeferralText(m->Deferrable(), m->InitiallyImmediate()),
                         DeferralText(d->Deferrable(), d->InitiallyImmediate()));
    AddNameDiff(tree, s, node, u"使用キー"_s, KeyText(s, m, true), KeyText(s, d, false));
    return tree.Close(node);
}

TkrDiffNode *CompareTrigger(TkrDiffTree &tree, const TkrCompareSetup &, TkrDiffNode *parent, TkrTrigger *m,
                            TkrTrigger *d)
{
    if (!m && !d)
        return nullptr;
    if (!d)
        return tree.AddValues(parent, m->Name(), TkrDiffNode::nkObject, kImageTrigger, m, nullptr, m->Name(), {});
    if (!m)
        return tree.AddValues(parent, d->Name(), TkrDiffNode::nkObject, kImageTrigger, nullptr, d, {}, d->Name());
    TkrDiffNode *node =
        tree.Add(parent, SchemaPrefix(m->Entity()) + m->Name(), TkrDiffNode::nkObject, kImageTrigger, m, d);
    tree.AddDiffNode(node, u"DDL"_s, TriggerText(m), TriggerText(d));
    return tree.Close(node);
}

TkrDiffNode *CompareView(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent, TkrViewInstance *m,
                         TkrViewInstance *d)
{
    if (!m && !d)
        return nullptr;
    const TkrViewInstance *shown = m ? m : d;
    const QString caption =
        ObjectCaption(MappingDatabase(s, m ? s.Model : s.Database, shown->DBMappingID()),
                      EffectiveSchema(s, shown->GetSchema()), shown->PhysicalName());
    if (!d)
        return tree.AddValues(parent, caption, TkrDiffNode::nkObject, kImageView, m, nullptr, m->Name(), {});
    if (!m)
        return tree.AddValues(parent, caption, TkrDiffNode::nkObject, kImageView, nullptr, d, {}, d->Name());
    TkrDiffNode *node = tree.Add(parent, caption, TkrDiffNode::nkObject, kImageView, m, d);
    const TkrDatabaseType type = Target(s);
    const bool comments = type != dtMySQL && type != dtSQLAzure;
    const TkrCommentType tc = s.Model->DBOption.TabCommentType;
    if (comments && LogicalNameInComment(tc))
        tree.AddDiffNode(node, u"ビュー名"_s, m->Name(), d->Name());
    // The server keeps the query in a layout of its own: texts that say the
    // same are the same view.
    const QString dKey = ViewTextKey(d->DDL(), type);
    bool sameText = ViewTextKey(m->DDL(), type) == dKey;
    if (!sameText && s.ServerViewText) {
        const QString server = s.ServerViewText(m, d);
        sameText = !server.isEmpty() && ViewTextKey(server, type) == dKey;
    }
    const bool ddlDiffers =
        !sameText && tree.AddDiffNode(node, u"DDL"_s, Norm(m->DDL()), Norm(d->DDL())) != nullptr;
    if (comments && (tc == ctDefinition || tc == ctBothCR || tc == ctBothStr))
        tree.AddDiffNode(node, u"定義"_s, Norm(m->Definition()), Norm(d->Definition()));
    // The expressions are part of the DDL: columns are compared only when
    // the DDL agrees.
    if (!ddlDiffers && s.Attributes) {
        const bool columnNames = LogicalNameInComment(s.Model->DBOption.ColCommentType) && !s.IsAzure;
        TkrDiffNode *group = tree.Add(node, u"属性"_s, TkrDiffNode::nkGroup, kImageAttribute);
        const TkrViewColumnList &mc = m->Columns();
        const TkrViewColumnList &dc = d->Columns();
        const qsizetype n = std::max(mc.Count(), dc.Count());
        for (qsizetype i = 0; i < n; ++i) {
            const bool hm = i < mc.Count(), hd = i < dc.Count();
            const QString me = hm ? mc.GetValue(i) : QString();
            const QString de = hd ? dc.GetValue(i) : QString();
            TkrDiffNode *col = tree.Add(group, TrimBlank(me).isEmpty() ? de : me, TkrDiffNode::nkObject,
                                        kImageAttribute, m, d);
            col->SubItems[1].clear();
            // As with a table's columns: a name the model does not write into
            // the column's comment comes back as the column's own.
            if (columnNames)
                tree.AddDiffNode(col, u"論理名"_s, hm ? mc.GetName(i) : QString(), hd ? dc.GetName(i) : QString());
            if (comments)
                tree.AddDiffNode(col, u"定義"_s, hm ? mc.GetDefinition(i) : QString(),
                                 hd ? dc.GetDefinition(i) : QString());
            tree.Close(col);
        }
        tree.Close(group);
    }
    return tree.Close(node);
}

// One folder of tables or views: the model's objects of the scope paired
// with the database's by the name their DDL makes, then, with a user list,
// the database's that nothing paired.
template <class T, class List, class Compare>
void CompareFolder(TkrDiffTree &tree, const TkrCompareSetup &s, const TkrCompareScope &scope, const QString &caption,
                   int image, const QList<T *> &inScope, const List &database, Compare compare)
{
    TkrDiffNode *folder = tree.Add(nullptr, caption, TkrDiffNode::nkFolder, image);
    QList<T *> models;
    for (T *m : inScope)
        if ((s.DBMappingID <= 0 || m->DBMappingID() == s.DBMappingID) && m->ShowType() != stLogical)
            models << m;
    QList<T *> dbs;
    for (T *d : database)
        if (d->ShowType() != stLogical)
            dbs << d;
    const QHash<const T *, T *> pairs = PairByName(s, models, dbs);
    QSet<const T *> paired;
    for (T *m : std::as_const(models)) {
        T *d = pairs.value(m);
        paired.insert(d);
        compare(tree, s, folder, m, d);
    }
    if (scope.UserList)
        for (T *d : std::as_const(dbs))
            if (!paired.contains(d))
                compare(tree, s, folder, nullptr, d);
    tree.Close(folder);
}

void BuildDiffTree(TkrDiffTree &tree, const TkrCompareSetup &s, const TkrCompareScope &scope)
{
    tree.Clear();
    // The server's forms of every table are asked in one transaction, ended
    // however the comparison ends.
    struct TRound
    {
        TkrPgForms *forms;
        ~TRound()
        {
            if (forms)
                forms->EndRound();
        }
    } round{s.PgForms.get()};
    if (s.PgForms) {
        s.PgForms->Reset();
        s.PgForms->BeginRound();
    }
    if (s.Entities)
        CompareFolder(tree, s, scope, u"エンティティ"_s, kImageEntities, scope.Entities, s.Database->Entities(),
                      CompareEntity);
    if (s.Views)
        CompareFolder(tree, s, scope, u"ビュー"_s, kImageViews, scope.Views, s.Database->Views(), CompareView);
}

TkrDiffNode *CompareStorage(TkrDiffTree &tree, const TkrCompareSetup &s, TkrDiffNode *parent, const TkrStorage &m,
                            const TkrStorage &d)
{
    const TkrDBOption &o = s.Model->DBOption;
    const TkrDatabaseType type = Target(s);
    if (s.IsAzure || !o.ShowExtent ||
        !(type == dtOracle || type == dtSQLServer || type == dtDB2 || type == dtHiRDB))
        return nullptr;
    const bool oracle = type == dtOracle;
    // Only Oracle keeps these groups; other targets never compare them.
    const TExtentFlags f{o.ShowExtentTBS, oracle && o.ShowExtentCacheLog, oracle && o.ShowExtentPct,
                         oracle && o.ShowExtentTrn, oracle && o.ShowExtentStorage};
    const QString mt = StorageTypeText(m.StorageType()), dt = StorageTypeText(d.StorageType());
    TkrDiffNode *node = tree.Add(parent, u"領域情報"_s, TkrDiffNode::nkStorage, -1);
    node->SubItems[0] = mt;
    node->SubItems[1].clear();
    node->SubItems[2] = dt;
    if (f.TBS) {
        switch (type) {
        case dtOracle:
            tree.AddDiffNode(node, u"表領域"_s, m.TableSpace(), d.TableSpace());
            break;
        case dtSQLServer:
            tree.AddDiffNode(node, u"Fill Factor"_s, m.FillFactor(), d.FillFactor());
            tree.AddDiffNode(node, u"ページロックを許可"_s, BoolToText(m.AllowPageLocks()),
                             BoolToText(d.AllowPageLocks()));
            tree.AddDiffNode(node, u"挿入時のエラーを無視する"_s, BoolToText(m.IgnoreDupKey()),
                             BoolToText(d.IgnoreDupKey()));
            tree.AddDiffNode(node, u"ファイルグループ"_s, m.FileGroup(), d.FileGroup());
            tree.AddDiffNode(node, u"パーティション名"_s, m.PartitionScheme(), d.PartitionScheme());
            tree.AddDiffNode(node, u"パーティション列名"_s, m.PartitionColumn(), d.PartitionColumn());
            break;
        case dtDB2:
            tree.AddDiffNode(node, u"表スペース"_s, m.DB2TableSpace(), d.DB2TableSpace());
            tree.AddDiffNode(node, u"索引分離スペース"_s, m.DB2IndexSpace(), d.DB2IndexSpace());
            tree.AddDiffNode(node, u"分離LARGEスペース"_s, m.DB2LargeSpace(), d.DB2LargeSpace());
            break;
        default: { // HiRDB
            tree.AddDiffNode(node, u"RDエリア"_s, m.HiRRDArea(), d.HiRRDArea());
            tree.AddDiffNode(node, u"PCT FREE"_s, m.HiRPct(), d.HiRPct());
            if (parent->Image == kImageEntity) {
                tree.AddDiffNode(node, u"PCT USED"_s, m.HiRPctUse(), d.HiRPctUse());
                auto reuse = [](const QString &v) { return v == u"Y" ? u"する"_s : u"しない"_s; };
                tree.AddDiffNode(node, u"空き領域の再利用"_s, reuse(m.HiRReUse()), reuse(d.HiRReUse()));
                tree.AddDiffNode(node, u"セグメントの上限"_s, m.HiRSegMax(), d.HiRSegMax());
                tree.AddDiffNode(node, u"排他資源単位"_s, HiRLockText(m.HiRLock()), HiRLockText(d.HiRLock()));
                tree.AddDiffNode(node, u"FIXテーブル"_s, m.HiRFix(), d.HiRFix());
            }
            break;
        }
        }
    }
    if (f.CacheLog) {
        tree.AddDiffNode(node, u"LOGGING"_s, BoolToText(m.Logging()), BoolToText(d.Logging()));
        tree.AddDiffNode(node, u"CACHE"_s, BoolToText(m.Cache()), BoolToText(d.Cache()));
    }
    if (f.Pct) {
        tree.AddDiffNode(node, u"PCT FREE"_s, m.PctFree(), d.PctFree());
        tree.AddDiffNode(node, u"PCT USED"_s, m.PctUsed(), d.PctUsed());
    }
    if (f.Trn) {
        tree.AddDiffNode(node, u"INI TRANS"_s, m.IniTrans(), d.IniTrans());
        tree.AddDiffNode(node, u"MAX TRANS"_s, m.MaxTrans(), d.MaxTrans());
    }
    if (f.Storage) {
        struct TStorageExtents
        {
            QString InitExtent, NextExtent, PctIncrease, MinExtent, MaxExtent, FreeLists, FreeGroup;
            TkrBufferPool BufferPool;
        };
        auto extents = [](const TkrStorage &x) {
            return TStorageExtents{x.InitExtent(), x.NextExtent(), x.PctIncrease(), x.MinExtent(),
                                   x.MaxExtent(),  x.FreeLists(),  x.FreeGroup(),   x.BufferPool()};
        };
        ExtentRows(tree, node, extents(m), extents(d));
    }
    if (m.Partitions().Count() > 0 && d.Partitions().Count() > 0)
        tree.AddDiffNode(node, u"PARTITION KEY"_s, m.PartitionKey(), d.PartitionKey());
    tree.AddDiffNode(node, u"ON COMMIT"_s, OnCommitText(m.OnCommit()), OnCommitText(d.OnCommit()));

    const bool inMemory = InMemoryVersion(s);
    auto oneSided = [&](const QString &name, qsizetype mi, qsizetype di) {
        TkrDiffNode *n = tree.AddValues(node, name, TkrDiffNode::nkPartition, -1, nullptr, nullptr,
                                        mi >= 0 ? name : QString(), di >= 0 ? name : QString());
        n->Position = mi;
        n->Position2 = di;
    };
    for (const auto &[mi, di] : PairPartitions(m.Partitions(), d.Partitions(),
                                                [](const TkrPartition &p) { return p.PartitionName; })) {
        if (mi < 0 || di < 0) {
            oneSided(mi >= 0 ? m.Partitions()[mi]->PartitionName : d.Partitions()[di]->PartitionName, mi, di);
            continue;
        }
        const TkrPartition &mp = *m.Partitions()[mi];
        const TkrPartition &dp = *d.Partitions()[di];
        TkrDiffNode *p = tree.Add(node, dp.PartitionName, TkrDiffNode::nkPartition, -1);
        p->SubItems[1].clear();
        p->Position = mi;
        p->Position2 = di;
        tree.AddDiffNode(p, u"HIGH VALUE"_s, mp.HighValue, dp.HighValue);
        if (f.TBS)
            tree.AddDiffNode(p, u"表領域"_s, mp.TableSpace, dp.TableSpace);
        if (f.CacheLog)
            tree.AddDiffNode(p, u"LOGGING"_s, BoolToText(mp.Logging), BoolToText(dp.Logging));
        if (f.Pct) {
            tree.AddDiffNode(p, u"PCT FREE"_s, mp.PctFree, dp.PctFree);
            tree.AddDiffNode(p, u"PCT USED"_s, mp.PctUsed, dp.PctUsed);
        }
        if (f.Trn) {
            tree.AddDiffNode(p, u"INI TRANS"_s, mp.IniTrans, dp.IniTrans);
            tree.AddDiffNode(p, u"MAX TRANS"_s, mp.MaxTrans, dp.MaxTrans);
        }
        if (f.Storage) {
            ExtentRows(tree, p, mp, dp);
            if (inMemory)
                InMemoryInfRows(tree, p, mp.InMemoryInf, dp.InMemoryInf);
        }
        tree.Close(p);
    }
    for (const auto &[mi, di] : PairPartitions(m.SubPartitions(), d.SubPartitions(),
                                                [](const TkrSubPartition &p) { return p.SubPartitionName; })) {
        if (mi < 0 || di < 0) {
            oneSided(mi >= 0 ? m.SubPartitions()[mi]->SubPartitionName : d.SubPartitions()[di]->SubPartitionName,
                     mi, di);
            continue;
        }
        const TkrSubPartition &mp = *m.SubPartitions()[mi];
        const TkrSubPartition &dp = *d.SubPartitions()[di];
        TkrDiffNode *p = tree.Add(node, dp.SubPartitionName, TkrDiffNode::nkPartition, -1);
        p->SubItems[1].clear();
        p->Position = mi;
        p->Position2 = di;
        tree.AddDiffNode(p, u"HIGH VALUE"_s, mp.HighValue, dp.HighValue);
        if (f.TBS) {
            tree.AddDiffNode(p, u"表領域"_s, mp.TableSpace, dp.TableSpace);
            if (inMemory)
                InMemoryInfRows(tree, p, mp.InMemoryInf, dp.InMemoryInf);
        }
        tree.Close(p);
    }
    // A difference of storage kind alone is shown but preset to nothing.
    if (!node->HasChildren()) {
        if (mt == dt) {
            tree.Remove(node);
            return nullptr;
        }
        node->SubItems[1] = u"0"_s;
        return node;
    }
    return tree.Close(node);
}
