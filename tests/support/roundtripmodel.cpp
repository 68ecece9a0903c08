#include "support/roundtripmodel.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "forward/ddltestmodel.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;

namespace krtest {

RoundTripTypes RoundTripTypesFor(TkrDatabaseType type)
{
    switch (type) {
    case dtPostgreSQL:
        return {{u"INTEGER"_s},   {u"SMALLINT"_s}, {u"NUMERIC"_s},
                {u"TIMESTAMP"_s}, {u"VARCHAR"_s},  {u"CHAR"_s}};
    case dtMySQL:
        return {{u"INT"_s}, {u"SMALLINT"_s}, {u"DECIMAL"_s}, {u"DATETIME"_s}, {u"VARCHAR"_s}, {u"CHAR"_s}};
    case dtOracle:
        return {{u"NUMBER"_s, 9}, {u"NUMBER"_s, 4}, {u"NUMBER"_s}, {u"DATE"_s}, {u"VARCHAR2"_s}, {u"CHAR"_s}};
    case dtSQLServer:
    case dtSQLAzure:
        return {{u"INT"_s}, {u"SMALLINT"_s}, {u"DECIMAL"_s}, {u"DATETIME2"_s}, {u"VARCHAR"_s}, {u"CHAR"_s}};
    default:
        return {{u"INTEGER"_s},   {u"SMALLINT"_s}, {u"DECIMAL"_s},
                {u"TIMESTAMP"_s}, {u"VARCHAR"_s},  {u"CHAR"_s}};
    }
}

std::pair<int, int> GallerySize(const TTypeTableItem &t)
{
    const QString n = t.FName.toUpper();
    if (t.FLengthType == ltNone)
        return {0, 0};
    const int scale = t.FScaleType == ltNone ? 0 : 2;
    if (n.contains(u"DECIMAL") || n.contains(u"NUMERIC") || n == u"NUMBER")
        return {12, t.FScaleType == ltNone ? 0 : 3};
    if (n.contains(u"FLOAT") || n.contains(u"DOUBLE"))
        return {10, scale};
    if (n.contains(u"CHAR"))
        return {30, 0};
    if (n.contains(u"TIME") || n.contains(u"INTERVAL"))
        return {3, 0};
    if (n.contains(u"BIT"))
        return {8, 0};
    if (n == u"YEAR")
        return {4, 0};
    if (n.contains(u"INT"))
        return {9, 0};
    return {t.FLengthType == ltMandatory ? 20 : 0, 0};
}

RoundTripModel BuildRoundTripModel(ddlt::TestModel &m)
{
    using ddlt::EntityBuilder;
    using ddlt::TestModel;
    RoundTripModel out;
    const TkrDatabaseType type = m.Options().DBType;
    const bool pg = type == dtPostgreSQL;
    const RoundTripTypes ty = RoundTripTypesFor(type);
    const QString intType = ty.integer.name;
    const int intLen = ty.integer.length;

    // Six groups of five tables: a root, an identifying child and grandchild
    // (keys of two and three columns), a mandatory and an optional
    // non-identifying reference.
    for (int g = 0; g < 6; ++g) {
        const QString p = u"KRD_G%1_"_s.arg(g);
        auto root = m.Table(p + u"ROOT"_s, u"ルート%1"_s.arg(g))
                        .Definition(u"ルート表 %1 の説明 (It's a root)"_s.arg(g))
                        .Col(u"ROOT_ID"_s, intType, intLen, 0, u"ルートID"_s)
                        .Key()
                        .Comment(u"主キー 'ID'"_s)
                        .Col(u"NAME"_s, ty.varchar.name, 40, 0, u"名称"_s)
                        .NotNull()
                        .Default(u"'未設定'"_s)
                        .Comment(u"名前の説明"_s)
                        .Col(u"CODE"_s, ty.fixedChar.name, 8)
                        .Col(u"UPD_AT"_s, ty.timestamp.name, ty.timestamp.length)
                        .Index(p + u"IX_NAME"_s, {u"NAME"_s})
                        .Unique(p + u"UK_CODE"_s, {u"CODE"_s})
                        .PK(p + u"PK_ROOT"_s);
        auto child = m.Table(p + u"CHILD"_s)
                         .Col(u"CHILD_NO"_s, ty.small.name, ty.small.length)
                         .Key()
                         .Col(u"AMOUNT"_s, ty.decimal.name, 10, 2)
                         .Default(u"0"_s)
                         .Comment(u"金額"_s)
                         .PK(p + u"PK_CHILD"_s);
        auto grand = m.Table(p + u"GRAND"_s)
                         .Col(u"GRAND_NO"_s, intType, intLen)
                         .Key()
                         .Col(u"LABEL"_s, ty.varchar.name, 20)
                         .PK(p + u"PK_GRAND"_s);
        auto ref = m.Table(p + u"REF"_s)
                       .Col(u"REF_ID"_s, intType, intLen)
                       .Key()
                       .Col(u"NOTE"_s, ty.varchar.name, 100)
                       .PK(p + u"PK_REF"_s);
        auto opt = m.Table(p + u"OPT"_s).Col(u"OPT_ID"_s, intType, intLen).Key().PK(p + u"PK_OPT"_s);
        m.Relate(root, child, rtIdentifying, p + u"FK_CHILD"_s, raCascade);
        m.Relate(child, grand, rtIdentifying, p + u"FK_GRAND"_s, raCascade);
        m.Relate(root, ref, rtNonIdentifying, p + u"FK_REF"_s, raRestrict, raCascade);
        m.Relate(grand, opt, rtNonIdentifying, p + u"FK_OPT"_s, raSetNull, raNone, false);
        // An index over the inherited composite key.
        TestModel::Edit(opt).Index(p + u"IX_OPT_GRAND"_s, {u"ROOT_ID"_s, u"CHILD_NO"_s, u"GRAND_NO"_s},
                                   itNonUnique, {u"GRAND_NO"_s});
        out.tables << root << child << grand << ref << opt;
    }

    // Every built-in type of the target, ten columns a table.
    const TkrTypeTable &types = m->TypeTable();
    std::unique_ptr<EntityBuilder> gallery;
    int column = 0;
    for (int i = 0; i < types.Count(); ++i) {
        const TTypeTableItem *t = types.FindType(type, types.GetName(i));
        if (types.GetDBType(i) != type || t == nullptr)
            continue;
        if (column % 10 == 0) {
            gallery = std::make_unique<EntityBuilder>(m.Table(u"KRD_TYPES_%1"_s.arg(column / 10 + 1))
                                                          .Col(u"ID"_s, intType, intLen)
                                                          .Key()
                                                          .PK(u"KRD_TYPES_%1_PK"_s.arg(column / 10 + 1)));
            out.tables << gallery->Get();
        }
        const auto [length, scale] = GallerySize(*t);
        // A plain name for every type: NVARCHAR(MAX) gives C_NVARCHAR_MAX.
        QString name = u"C_"_s + t->FName;
        name.replace(QRegularExpression(u"[^A-Za-z0-9_]+"_s), u"_"_s);
        if (name.endsWith(u'_'))
            name.chop(1);
        gallery->Col(name, t->FName, length, scale);
        if (t->FName == u"ENUM" || t->FName == u"SET")
            gallery->Rule(u"('A','B','C')"_s);
        out.galleryTypes << t->FName;
        ++column;
    }

    // A view with column comments over a root and its child.
    TkrEntityInstance *root = out.tables.at(0), *child = out.tables.at(1);
    auto Q = [&m](const QString &name) { return m.Root().DQuote(name); };
    auto col = [&Q](const QString &alias, const QString &c) -> QString { return Q(alias) + u'.' + Q(c); };
    TkrViewInstance *v =
        m.View(u"KRD_V_ROOT"_s, {{root, u"R"_s}, {child, u"C"_s}},
               {{col(u"R"_s, u"ROOT_ID"_s), u"ROOT_ID"_s, u"ルートID"_s},
                {col(u"R"_s, u"NAME"_s), u"ROOT_NAME"_s, u"名称 'view'"_s},
                {col(u"C"_s, u"AMOUNT"_s), u"AMOUNT"_s, QString()}},
               u"WHERE "_s + col(u"R"_s, u"ROOT_ID"_s) + u" = "_s + col(u"C"_s, u"ROOT_ID"_s));
    v->SetDefinition(u"ビューの説明"_s);

    // A trigger with the function it calls, and a procedure.
    out.triggerTable = root->PhysicalName();
    if (pg) {
        // A line holding only the terminator inside the body (it ends the
        // assignment) and one closing the text.
        m.Source(u"KRD_TOUCH"_s, stFunc,
                 {u"CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$"_s.arg(
                      Q(u"KRD_TOUCH"_s)),
                  u"BEGIN"_s, u"    NEW.%1 := now()"_s.arg(Q(u"UPD_AT"_s)), u";"_s, u"    RETURN NEW;"_s,
                  u"END"_s, u"$$"_s, u";"_s});
        m.Source(u"KRD_PROC"_s, stProc,
                 {u"CREATE OR REPLACE PROCEDURE %1(a integer) LANGUAGE SQL AS $$"_s.arg(Q(u"KRD_PROC"_s)),
                  u"    SELECT a + 1;"_s, u"$$"_s});
        TestModel::Edit(root).Trigger(
            u"KRD_TR"_s, {u"CREATE TRIGGER KRD_TR BEFORE UPDATE ON %1"_s.arg(Q(out.triggerTable)),
                          u"    FOR EACH ROW EXECUTE FUNCTION %1()"_s.arg(Q(u"KRD_TOUCH"_s))});
    } else if (type == dtMySQL) {
        m.Source(u"KRD_ADD1"_s, stFunc,
                 {u"CREATE FUNCTION %1(a INT) RETURNS INT DETERMINISTIC"_s.arg(Q(u"KRD_ADD1"_s)),
                  u"    RETURN a + 1"_s});
        m.Source(u"KRD_PROC"_s, stProc,
                 {u"CREATE PROCEDURE %1(IN a INT)"_s.arg(Q(u"KRD_PROC"_s)), u"BEGIN"_s, u"    SELECT a + 1"_s,
                  u";"_s, u"    SELECT a + 2;"_s, u"END"_s, u";"_s});
        TestModel::Edit(root).Trigger(
            u"KRD_TR"_s, {u"CREATE TRIGGER KRD_TR BEFORE UPDATE ON %1"_s.arg(Q(out.triggerTable)),
                          u"    FOR EACH ROW SET NEW.%1 = NOW()"_s.arg(Q(u"UPD_AT"_s))});
    }
    return out;
}

namespace {

QString Simplified(const QString &text)
{
    return text.simplified();
}

// An alias as a name, whichever quotes the script put around it.
QString Unquoted(const QString &name)
{
    static const QString quotes = u"\"[]`"_s;
    if (name.size() >= 2 && quotes.contains(name.front()) && quotes.contains(name.back()))
        return name.mid(1, name.size() - 2);
    return name;
}

struct Dumper
{
    const DumpOptions &o;
    QString N(const QString &name) const { return o.foldCase ? name.toUpper() : name; }
    QString Qualified(const QString &schema, const QString &name) const
    {
        return schema.isEmpty() ? N(name) : N(schema) + u'.' + N(name);
    }
    // desc: the index whose descending columns are marked.
    QString Cols(const TkrAttributeList &list, const TkrIndex *desc = nullptr) const
    {
        QStringList out;
        for (qsizetype i = 0; i < list.Count(); ++i) {
            QString c = N(list[i]->ColumnName());
            if (desc && desc->DescendingAt(i))
                c += u" DESC"_s;
            out << c;
        }
        return out.join(u',');
    }
};

} // namespace

QStringList CanonicalDump(const TkrModelInstance &m, const DumpOptions &options)
{
    const Dumper d{options};
    QStringList out;
    for (TkrEntityInstance *e : m.Entities()) {
        const QString t = u"T "_s + d.Qualified(e->Schema(), e->PhysicalName());
        QString head = t;
        if (options.logicalNames)
            head += u" L="_s + e->Name();
        if (options.comments && !e->Definition().isEmpty())
            head += u" C="_s + e->Definition();
        out << head;
        int position = 0;
        for (TkrAttribute *a : e->Attributes()) {
            QString c = u"%1 #%2 %3 %4"_s.arg(t)
                            .arg(++position, 3, 10, QChar(u'0'))
                            .arg(d.N(a->ColumnName()), a->DataType().toUpper());
            if (a->DataLength() != 0 || a->DataScale() != 0)
                c += u"(%1,%2)"_s.arg(a->DataLength()).arg(a->DataScale());
            if (a->NotNull() || a->IsPrimaryKey())
                c += u" NOT NULL"_s;
            if (!a->DefaultValue().isEmpty())
                c += u" DEFAULT "_s + a->DefaultValue();
            if (!a->RuleValue().isEmpty())
                c += u" RULE "_s + Simplified(a->RuleValue());
            if (options.logicalNames)
                c += u" L="_s + a->Name();
            if (options.comments && !a->Definition().isEmpty())
                c += u" C="_s + a->Definition();
            out << c;
        }
        if (TkrIndex *pk = e->PrimaryKey(); pk && pk->Columns().Count() > 0)
            out << u"%1 PK %2 (%3)"_s.arg(t, options.primaryKeyNames ? d.N(pk->PhysicalName()) : QString(),
                                          d.Cols(pk->Columns()));
        for (TkrIndex *x : e->Indexes()) {
            if (x == e->PrimaryKey())
                continue;
            static const char *kinds[] = {"PRIMARY", "UNIQUE CONSTRAINT", "UNIQUE INDEX", "INDEX"};
            QString line =
                u"%1 %2 %3 (%4)"_s.arg(t, QString::fromLatin1(kinds[x->IndexType()]), d.N(x->PhysicalName()),
                                       d.Cols(x->Columns(), options.descending ? x : nullptr));
            if (x->FuncIdx())
                line += u" ON "_s + Simplified(x->FuncIdxDefinition());
            out << line;
        }
        for (qsizetype i = 0; i < e->Rules().Count(); ++i)
            out << u"%1 CHECK %2 %3"_s.arg(t, d.N(e->Rules().GetName(i)), Simplified(e->Rules().GetValue(i)));
        if (options.sources)
            for (TkrTrigger *tr : e->Triggers())
                out << u"%1 TRIGGER %2"_s.arg(t, d.N(tr->Name()));
    }
    auto Action = [&options](TkrRIAction a) {
        static const char *actions[] = {"NO ACTION", "CASCADE", "RESTRICT", "SET NULL"};
        return QString::fromLatin1(actions[a == raRestrict && !options.restrict ? raNone : a]);
    };
    for (TkrRelationInstance *r : m.Relations()) {
        // Column pairs in the child's column order, so the dump does not
        // depend on the order the links were made in.
        QStringList links;
        for (const QString &pair : ColumnPairs(r))
            links << d.N(pair);
        out << u"R %1 %2 -> %3 %4 ON DELETE %5 ON UPDATE %6 (%7)"_s.arg(
            d.N(r->PhysicalName()),
            d.Qualified(r->ParentEntity()->Schema(), r->ParentEntity()->PhysicalName()),
            d.Qualified(r->ChildEntity()->Schema(), r->ChildEntity()->PhysicalName()),
            r->RelationType() == rtIdentifying ? u"IDENTIFYING"_s : u"NON-IDENTIFYING"_s,
            Action(r->ParentDelete()), options.updateActions ? Action(r->ParentUpdate()) : u"-"_s,
            links.join(u','));
    }
    for (TkrViewInstance *v : m.Views()) {
        const QString name = u"V "_s + d.Qualified(v->Schema(), v->PhysicalName());
        out << name + u" AS "_s + Simplified(v->DDL()) +
                   (!options.comments || !options.viewComments || v->Definition().isEmpty()
                        ? QString()
                        : u" C="_s + v->Definition());
        // The FROM items as the view parser resolved them.
        const TkrViewTableList &from = v->Tables();
        for (qsizetype i = 0; i < from.Count(); ++i) {
            const auto *t = dynamic_cast<const TkrTableNames *>(from.GetTable(i));
            out << u"%1 FROM %2 %3"_s.arg(
                name, t ? d.Qualified(t->TableSchema(), t->TablePName()) : from.GetSubQuery(i),
                Unquoted(from.GetAlias(i)));
        }
        const TkrViewColumnList &c = v->Columns();
        for (qsizetype i = 0; i < c.Count(); ++i)
            if (options.comments && options.viewComments && options.viewColumnComments &&
                !c.GetDefinition(i).isEmpty())
                out << u"%1 #%2 C=%3"_s.arg(name).arg(i + 1, 3, 10, QChar(u'0')).arg(c.GetDefinition(i));
    }
    if (options.sources)
        for (TkrSource *s : m.Sources())
            out << u"S "_s + d.Qualified(s->Schema(), s->Name());
    std::sort(out.begin(), out.end());
    return out;
}

QStringList ColumnPairs(const TkrRelationInstance *r)
{
    QStringList links;
    for (TkrAttribute *a : r->ChildEntity()->Attributes())
        for (qsizetype i = 0; i < a->FKItems().Count(); ++i)
            if (a->FKItems().GetRelation(i) == r)
                links << a->ColumnName() + u'=' + a->FKItems().GetAttr(i)->ColumnName();
    return links;
}

QString DumpDifference(const QStringList &a, const QStringList &b)
{
    QHash<QString, int> count;
    for (const QString &line : b)
        ++count[line];
    QStringList missing;
    for (const QString &line : a)
        if (count.value(line) > 0)
            --count[line];
        else
            missing << u"- "_s + line;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        for (int i = 0; i < it.value(); ++i)
            missing << u"+ "_s + it.key();
    std::sort(missing.begin(), missing.end(),
              [](const QString &x, const QString &y) { return x.mid(2) < y.mid(2); });
    return missing.join(u'\n');
}

} // namespace krtest
