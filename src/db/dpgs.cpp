#include "db/dpgs.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/dberroradapt.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The comment of relation c: a join, not a function call per row, which
// costs the server more than the rest of the question. pg_description has
// one row per object at most.
// Objects an extension made are the extension's: CREATE EXTENSION makes them
// again, and a plain copy of them would stop it.
#define NOT_OF_EXTENSION(CATALOG, OID)                                                                      \
    u"and not exists (select 1 from pg_depend xd where xd.classid = '" CATALOG "'::regclass "               \
    u"and xd.objid = " OID " and xd.deptype = 'e') "

#define COMMENT_OF_CLASS                                                                                     \
    u"left outer join pg_description ds on ds.objoid = c.oid and ds.classoid = 'pg_class'::regclass "      \
    u"and ds.objsubid = 0 "

// Every question reads one schema's objects of one kind at once; the values
// are bound, never pasted.
// Partitions are read as their partitioned parent, never as tables of their own.
const QString kTablesSql = u"select c.relname, c.oid, ds.description, "
                           u"case when c.relkind = 'p' then pg_get_partkeydef(c.oid) end, "
                           u"(select count(*) from pg_inherits h where h.inhparent = c.oid), c.relpersistence, "
                           u"array_to_string(c.reloptions, ', '), "
                           u"(select string_agg(quote_ident(p.relname), ', ' order by h.inhseqno) from pg_inherits h "
                           u"inner join pg_class p on p.oid = h.inhparent where h.inhrelid = c.oid) from pg_class c "
                           u"inner join pg_namespace n on c.relnamespace = n.oid " COMMENT_OF_CLASS
                           u"where n.nspname = ? and c.relkind in ('r', 'p') and not c.relispartition"_s;

// Besides the usual column facts: the type's schema, kind and own spelling, the
// identity and generation kinds, the element type of an array, whether the
// default's sequence belongs to the column (serial), that sequence, and an
// identity's start, step, bounds, cache, cycle and the sequence's type.
const QString kColumnsSql =
    u"select a.attrelid, a.attname, p.typname, a.atttypmod, a.attnotnull, a.atthasdef, "
    u"pg_get_expr(d.adbin, d.adrelid), cd.description, a.attnum, "
    u"tn.nspname, p.typtype, format_type(a.atttypid, a.atttypmod), a.attidentity, a.attgenerated, a.atttypid, "
    u"case when p.typcategory = 'A' then p.typelem else 0 end, "
    u"exists (select 1 from pg_depend ds inner join pg_depend dq on dq.objid = ds.refobjid "
    u"and dq.classid = 'pg_class'::regclass and dq.refobjid = a.attrelid and dq.refobjsubid = a.attnum "
    u"and dq.deptype = 'a' where ds.classid = 'pg_attrdef'::regclass and ds.objid = d.oid), "
    u"(select ds.refobjid from pg_depend ds inner join pg_class sc on sc.oid = ds.refobjid and sc.relkind = 'S' "
    u"where ds.classid = 'pg_attrdef'::regclass and ds.objid = d.oid limit 1), "
    u"case when a.attidentity <> '' then (select s.seqstart || ',' || s.seqincrement || ',' || s.seqmin || ',' || "
    u"s.seqmax || ',' || s.seqcache || ',' || s.seqcycle || ',' || s.seqtypid::regtype from pg_depend dq "
    u"inner join pg_sequence s on s.seqrelid = dq.objid where dq.classid = 'pg_class'::regclass "
    u"and dq.refobjid = a.attrelid and dq.refobjsubid = a.attnum and dq.deptype = 'i') end, "
    u"case when a.attcollation <> 0 and a.attcollation <> p.typcollation then (select quote_ident(cn.nspname) "
    u"|| '.' || quote_ident(co.collname) from pg_collation co inner join pg_namespace cn "
    u"on cn.oid = co.collnamespace where co.oid = a.attcollation) end "
    u"from pg_attribute a inner join pg_class c on c.oid = a.attrelid "
    u"inner join pg_namespace n on c.relnamespace = n.oid "
    u"left outer join pg_type p on p.oid = a.atttypid "
    u"left outer join pg_namespace tn on tn.oid = p.typnamespace "
    u"left outer join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
    u"left outer join pg_description cd on cd.objoid = a.attrelid and cd.classoid = 'pg_class'::regclass "
    u"and cd.objsubid = a.attnum "
    u"where n.nspname = ? and c.relkind in ('r', 'p', 'v', 'm') and a.attnum > 0 and not a.attisdropped "
    u"order by a.attrelid, a.attnum"_s;

const QString kConstraintsSql =
    u"select c.conrelid, c.conname, c.contype, array_to_string(c.conkey, ','), c.condeferrable, "
    u"pg_get_expr(c.conbin, c.conrelid), c.condeferred, pg_get_constraintdef(c.oid), c.convalidated, "
    u"c.connoinherit from pg_constraint c "
    u"inner join pg_class t on t.oid = c.conrelid inner join pg_namespace n on t.relnamespace = n.oid "
    u"where n.nspname = ? and c.contype in ('p', 'u', 'c', 'x') order by c.conrelid, c.conname"_s;

// Column 11: every operator class of the index is its type's default one.
#define INDEX_DEFAULT_CLASSES u"not (i.indclass::oid[] && array(select oc.oid from pg_opclass oc where not oc.opcdefault))"
// Column 12: a unique index that takes one NULL only (a server from 15 on
// has the flag; asked through the row so that an older one answers too).
#define INDEX_NULLS_NOT_DISTINCT u"coalesce((to_jsonb(i) ->> 'indnullsnotdistinct')::boolean, false)"
// A key column sorted by a collation other than its column's.
#define INDEX_OWN_COLLATION                                                                                           \
    u"exists (select 1 from unnest(i.indkey::int2[], i.indcollation::oid[]) k(n, co) join pg_attribute ka "        \
    u"on ka.attrelid = i.indrelid and ka.attnum = k.n where k.n > 0 and k.co <> ka.attcollation)"
// The server's text of an index (column 9) is made only where the reader
// uses it: another access method, expressions, a WHERE part, INCLUDE
// columns, a sort order or an operator class, or an index of a
// materialized view. Making it for every index costs most of the question.
const QString kIndexesSql =
    u"select i.indrelid, c.relname, i.indisunique, array_to_string(i.indkey, ','), "
    u"i.indexprs is not null, i.indpred is not null, i.indnkeyatts, i.indnatts, "
    u"array_to_string(i.indoption, ','), case when am.amname <> 'btree' or i.indexprs is not null "
    u"or i.indpred is not null or i.indnkeyatts <> i.indnatts or array_to_string(i.indoption, ',') ~ '[1-9]' "
    u"or not " INDEX_DEFAULT_CLASSES u" or t.relkind = 'm' or c.reloptions is not null "
    u"or " INDEX_NULLS_NOT_DISTINCT u" or " INDEX_OWN_COLLATION u" then pg_get_indexdef(i.indexrelid) end, am.amname, "
    INDEX_DEFAULT_CLASSES u", " INDEX_NULLS_NOT_DISTINCT u", c.reloptions is null and not " INDEX_OWN_COLLATION u" "
    u"from pg_index i inner join pg_class c on i.indexrelid = c.oid "
    u"inner join pg_class t on t.oid = i.indrelid inner join pg_namespace n on t.relnamespace = n.oid "
    u"inner join pg_am am on am.oid = c.relam "
    u"where n.nspname = ? order by i.indrelid, c.relname"_s;

// Triggers the server keeps for its own foreign keys are no user's triggers.
const QString kTriggersSql =
    u"select t.tgrelid, t.tgname, t.tgtype, array_to_string(t.tgattr, ','), t.tgconstraint <> 0, "
    u"rc.relname, rn.nspname, t.tgdeferrable, t.tginitdeferred, pg_get_triggerdef(t.oid, true), "
    u"p.proname, pn.nspname, t.tgargs, t.tgnargs "
    u"from pg_trigger t inner join pg_class c on c.oid = t.tgrelid "
    u"inner join pg_namespace n on c.relnamespace = n.oid "
    u"left outer join pg_class rc on rc.oid = t.tgconstrrelid "
    u"left outer join pg_namespace rn on rc.relnamespace = rn.oid "
    u"left outer join pg_proc p on p.oid = t.tgfoid "
    u"left outer join pg_namespace pn on p.pronamespace = pn.oid "
    u"where n.nspname = ? and not t.tgisinternal order by t.tgrelid, t.tgname"_s;

const QString kViewsSql =
    u"select c.relname, c.oid, pg_get_viewdef(c.oid), ds.description, c.relkind, "
    u"array_to_string(c.reloptions, ', ') "
    u"from pg_class c inner join pg_namespace n on c.relnamespace = n.oid " COMMENT_OF_CLASS
    u"where n.nspname = ? and c.relkind in ('v', 'm')"_s;

// Rules of tables; a view's own select rule is the view.
const QString kRulesSql =
    u"select r.ev_class, r.rulename, pg_get_ruledef(r.oid) from pg_rewrite r "
    u"inner join pg_class c on c.oid = r.ev_class inner join pg_namespace n on c.relnamespace = n.oid "
    u"where n.nspname = ? and r.rulename <> '_RETURN' order by r.ev_class, r.rulename"_s;

// Domains and types of a schema: those no column read made are named at the end.
const QString kSchemaTypesSql =
    u"select t.oid, format_type(t.oid, null), t.typtype from pg_type t "
    u"inner join pg_namespace n on n.oid = t.typnamespace "
    u"where n.nspname = ? and (t.typtype in ('d', 'e', 'r', 'm') or (t.typtype = 'c' and "
    u"(select c.relkind from pg_class c where c.oid = t.typrelid) = 'c')) order by 2"_s;

// An aggregate has no function text: its statement is made from its parts,
// and column 7 says when it has parts that statement does not carry.
const QString kRoutinesSql =
    u"select p.oid, case when p.prokind = 'a' then (select 'CREATE AGGREGATE ' || quote_ident(n.nspname) || '.' "
    u"|| quote_ident(p.proname) || '(' || pg_get_function_arguments(p.oid) || ') (SFUNC = ' "
    u"|| a.aggtransfn::regproc::text || ', STYPE = ' || format_type(a.aggtranstype, null) "
    u"|| case when a.aggfinalfn <> 0 then ', FINALFUNC = ' || a.aggfinalfn::regproc::text else '' end "
    u"|| case when a.aggcombinefn <> 0 then ', COMBINEFUNC = ' || a.aggcombinefn::regproc::text else '' end "
    u"|| case when a.agginitval is not null then ', INITCOND = ' || quote_literal(a.agginitval) else '' end "
    u"|| case when p.proparallel = 's' then ', PARALLEL = SAFE' when p.proparallel = 'r' "
    u"then ', PARALLEL = RESTRICTED' else '' end || ')' from pg_aggregate a where a.aggfnoid = p.oid) "
    u"else pg_get_functiondef(p.oid) end, "
    u"(select string_agg(case when tn.nspname in ('pg_catalog', n.nspname) then ty.typname "
    u"else tn.nspname || '.' || ty.typname end, ',' order by a.ord) "
    u"from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality a(typ, ord) "
    u"inner join pg_type ty on ty.oid = a.typ inner join pg_namespace tn on tn.oid = ty.typnamespace), "
    u"rt.typname, p.prosecdef, p.prokind, "
    u"(select a.aggkind <> 'n' or a.aggmtransfn <> 0 or a.aggsortop <> 0 or a.aggserialfn <> 0 "
    u"or a.aggfinalextra or a.aggtransspace <> 0 from pg_aggregate a where a.aggfnoid = p.oid) "
    u"from pg_proc p inner join pg_namespace n on n.oid = p.pronamespace "
    u"left outer join pg_type rt on rt.oid = p.prorettype "
    u"where n.nspname = ? and p.prokind in ('f', 'p', 'a')"_s;

const QString kForeignKeysSql =
    u"select f.oid, f.conname, n1.nspname, c1.relname, n2.nspname, c2.relname, f.condeferrable, "
    u"f.confupdtype, f.confdeltype, a1.attname, a2.attname, f.condeferred, f.confmatchtype, f.convalidated "
    u"from pg_constraint f "
    u"inner join pg_class c1 on c1.oid = f.conrelid inner join pg_namespace n1 on n1.oid = c1.relnamespace "
    u"inner join pg_class c2 on c2.oid = f.confrelid inner join pg_namespace n2 on n2.oid = c2.relnamespace "
    u"cross join lateral unnest(f.conkey, f.confkey) with ordinality k(ck, pk, ord) "
    u"inner join pg_attribute a1 on a1.attrelid = f.conrelid and a1.attnum = k.ck "
    u"inner join pg_attribute a2 on a2.attrelid = f.confrelid and a2.attnum = k.pk "
    u"where f.contype = 'f' and f.conparentid = 0 order by f.oid, k.ord"_s;

// The domains and enum types of the database, and its sequences: what a
// column may need created before its table.
const QString kUserTypesSql =
    u"select t.oid, format_type(t.oid, null), t.typtype, format_type(t.typbasetype, t.typtypmod), "
    u"t.typnotnull, t.typdefault, "
    u"(select string_agg(' CONSTRAINT ' || quote_ident(c.conname) || ' ' || pg_get_constraintdef(c.oid), '' "
    u"order by c.conname) from pg_constraint c where c.contypid = t.oid), "
    u"(select string_agg(quote_literal(e.enumlabel), ', ' order by e.enumsortorder) from pg_enum e "
    u"where e.enumtypid = t.oid), t.typbasetype, coalesce(bt.typelem, 0), "
    u"case when t.typcollation <> 0 and t.typcollation <> bt.typcollation then (select quote_ident(cn.nspname) "
    u"|| '.' || quote_ident(co.collname) from pg_collation co inner join pg_namespace cn "
    u"on cn.oid = co.collnamespace where co.oid = t.typcollation) end "
    u"from pg_type t inner join pg_namespace n on n.oid = t.typnamespace "
    u"left outer join pg_type bt on bt.oid = t.typbasetype "
    u"where t.typtype in ('d', 'e') and n.nspname not in ('pg_catalog', 'information_schema')"_s;

const QString kSequencesSql =
    u"select s.seqrelid, s.seqrelid::regclass::text, format_type(s.seqtypid, null), s.seqstart, s.seqincrement, "
    u"s.seqmin, s.seqmax, s.seqcache, s.seqcycle from pg_sequence s"_s;

// The name of a built-in catalogue type as the model writes it; a serial
// column is an integer whose default draws on the sequence it owns.
QString ModelTypeName(const QString &typname, bool serial)
{
    const QString t = FoldAZ(typname);
    if (t == u"INT8")
        return serial ? u"BIGSERIAL"_s : u"BIGINT"_s;
    if (t == u"INT4")
        return serial ? u"SERIAL"_s : u"INTEGER"_s;
    if (t == u"INT2")
        return u"SMALLINT"_s;
    if (t == u"FLOAT4")
        return u"REAL"_s;
    if (t == u"BPCHAR")
        return u"CHAR"_s;
    return t;
}

// An identity's sequence options (start, step, bounds, cache, cycle, the
// sequence's type) as the clause after AS IDENTITY; those the server takes
// by default are left out, start and step written together.
QString PgIdentityOptions(const QStringList &seq)
{
    if (seq.size() < 2)
        return {};
    const qint64 increment = seq.at(1).toLongLong();
    QStringList extra;
    if (seq.size() >= 7) {
        const QString type = seq.at(6);
        const qint64 top = type == u"smallint"_s ? 32767 : type == u"integer"_s ? 2147483647LL
                                                                                  : std::numeric_limits<qint64>::max();
        const qint64 bottom = type == u"smallint"_s ? -32768 : type == u"integer"_s ? -2147483648LL
                                                                                     : std::numeric_limits<qint64>::min();
        if (seq.at(2).toLongLong() != (increment > 0 ? 1 : bottom))
            extra << u"MINVALUE "_s + seq.at(2);
        if (seq.at(3).toLongLong() != (increment > 0 ? top : -1))
            extra << u"MAXVALUE "_s + seq.at(3);
        if (seq.at(4) != u"1"_s)
            extra << u"CACHE "_s + seq.at(4);
        if (seq.at(5) == u"true"_s)
            extra << u"CYCLE"_s;
    }
    if (extra.isEmpty() && seq.at(0) == u"1"_s && increment == 1)
        return {};
    return u" (START WITH %1 INCREMENT BY %2%3)"_s.arg(seq.at(0), seq.at(1),
                                                     extra.isEmpty() ? QString() : u' ' + extra.join(u' '));
}

QList<int> ColumnNumbers(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        out << (ok ? n : 0);
    }
    return out;
}

const QString kPostSQLText = u"モデルに持てないため、テーブルの後SQLに置きました。"_s;
const QString kNotValidText = u"NOT VALID はモデルに持てないため、検証する制約として読みました。"_s;

// "d" (set default) is not in the table: the options' value stays.
TkrRIAction PgAction(const QString &code, bool *known)
{
    return ActionFromCatalogue(
        code, {{u"c", raCascade}, {u"r", raRestrict}, {u"n", raSetNull}, {u"a", raNone}}, known);
}

} // namespace

TdmPostgreSQL::TdmPostgreSQL()
    : TkrDbModule(TkrCatalogueSlot::PostgreSQL, u"PostgreSQL"_s)
{
}

TdmPostgreSQL::~TdmPostgreSQL() = default;

void TdmPostgreSQL::ClearCache()
{
    if (TkrDbSession *session = Session())
        session->dropAhead();
    if (!m_keptJit.isNull()) {
        TkrDbSession *session = Session();
        if (!m_keptJit.isEmpty() && session != nullptr && session->connected())
            session->open(u"select set_config('jit', ?, false)"_s, {m_keptJit});
        m_keptJit = QString();
    }
    m_cache.clear();
    m_userTypes = {};
    m_sequences = {};
    m_createdTypes.clear();
    m_readSchemas.clear();
}

void TdmPostgreSQL::AskAhead(const QString &schema)
{
    TkrDbSession *session = Session();
    if (session == nullptr)
        return;
    // In the order the read takes them up, on two connections: the tables
    // and their columns, the longest, while the objects are listed here;
    // the rest beside them.
    SchemaCache &c = Cache(schema);
    if (c.askedAhead)
        return;
    CatalogueSettings();
    c.askedAhead = true;
    QList<std::pair<QString, TkrDbParams>> questions;
    auto ask = [&](bool read, const QString &sql) {
        if (!read)
            questions.append({sql, TkrDbParams{schema}});
    };
    ask(c.tables.read, kTablesSql);
    ask(c.columns.read, kColumnsSql);
    session->askAhead(questions);
    questions.clear();
    ask(c.indexes.read, kIndexesSql);
    ask(c.constraints.read, kConstraintsSql);
    ask(c.rules.read, kRulesSql);
    ask(c.triggers.read || !DbProgramState().flgTrgReverse, kTriggersSql);
    ask(c.views.read, kViewsSql);
    questions.append({kForeignKeysSql, TkrDbParams{}});
    ask(c.routines.read, kRoutinesSql);
    ask(c.types.read, kSchemaTypesSql);
    session->askAhead(questions);
}

void TdmPostgreSQL::NoteUnread()
{
    // Domains and types of the schemas read that no column made: the model
    // has no object of their own.
    QStringList schemas(m_readSchemas.cbegin(), m_readSchemas.cend());
    schemas.sort();
    for (const QString &schema : std::as_const(schemas)) {
        const auto &types = Read(Cache(schema).types, kSchemaTypesSql, schema);
        QList<const Row *> rows;
        for (const QList<Row> &list : types)
            for (const Row &row : list)
                if (!m_createdTypes.contains(RowInt(row, 0)))
                    rows << &row;
        std::sort(rows.begin(), rows.end(),
                  [](const Row *a, const Row *b) { return RowText(*a, 1) < RowText(*b, 1); });
        for (const Row *row : std::as_const(rows)) {
            const QString kind = RowText(*row, 2);
            Note(RowText(*row, 1), (kind == u"d"   ? u"ドメイン"_s
                                    : kind == u"e" ? u"列挙型"_s
                                    : kind == u"c" ? u"複合型"_s
                                                   : u"範囲型"_s) +
                                       u"はどの列も使わないか、モデルに持てないため、読みませんでした。"_s);
        }
    }
    // The extensions of those schemas: their objects are left out above.
    for (const QString &schema : std::as_const(schemas)) {
        const std::unique_ptr<TkrDbTable> ext =
            OpenTable(u"select e.extname, e.extversion, quote_ident(e.extname) from pg_extension e "
                      u"inner join pg_namespace n on n.oid = e.extnamespace where n.nspname = ? "
                      u"order by e.extname"_s,
                      {schema});
        for (int i = 0, n = ext->rowCount(); i < n; ++i) {
            const Row row{ext.get(), i};
            Note(RowText(row, 0), u"拡張機能 (バージョン %1) の関数や型などは拡張機能のものであるため、読みませんでした。"
                                  u"DDL を実行する前に、データベースで CREATE EXTENSION %2; を実行してください。"_s
                                      .arg(RowText(row, 1), RowText(row, 2)));
        }
    }
    // What was asked ahead and not taken is not needed now.
    if (TkrDbSession *session = Session())
        session->dropAhead();
}

int TdmPostgreSQL::GetDBVersion(int)
{
    try {
        auto q = Open(u"SELECT version()"_s);
        if (!q->next()) {
            m_postgresPlus = false;
            return 999999;
        }
        bool plus = false;
        const int v = PgVersionFromText(q->value(0).toString(), &plus);
        m_postgresPlus = plus;
        return v;
    } catch (const EkrError &) {
        return 999999;
    }
}

void TdmPostgreSQL::GetUsers(QStringList &S)
{
    S.clear();
    auto q = Open(u"select usename from pg_user order by usename"_s);
    while (q->next())
        S << q->value(0).toString();
}

void TdmPostgreSQL::GetSchema(QStringList &S, const QString &UserID)
{
    S.clear();
    const int version = GetDBVersion(0);
    // Owned or usable, the schemas granted to PUBLIC included; each once.
    // The prefix compared without a back slash, which a database whose
    // standard_conforming_strings is off reads as an escape.
    QString sql = u"select n.nspname from pg_namespace n "
                  u"where (left(n.nspname, 3) <> 'pg_' or n.nspname = 'pg_catalog') "
                  u"and (pg_get_userbyid(n.nspowner) = ? or "
                  u"(exists (select 1 from pg_roles r where r.rolname = ?) "
                  u"and has_schema_privilege(?, n.oid, 'USAGE')))"_s;
    if (m_postgresPlus)
        sql += version > 90199 ? u" and not (n.nspparent <> 0 and n.nspobjecttype = 0)"_s
                               : u" and not (n.nspparent <> 0)"_s;
    sql += u" order by n.nspname"_s;
    auto q = Open(sql, {UserID, UserID, UserID});
    while (q->next())
        S << q->value(0).toString();
}

QList<TkrDbObjectRef> TdmPostgreSQL::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    AppendObjects(
        out,
        u"select c.relname, c.oid, ds.description as obj_comment "
        u"from pg_class c inner join pg_namespace n on c.relnamespace = n.oid " COMMENT_OF_CLASS
        u"where n.nspname = ? and c.relkind in ('r', 'p') and not c.relispartition "
        NOT_OF_EXTENSION("pg_class", "c.oid") u"order by c.relname"_s,
        ASchema, TkrDbObjectRef::Table, true);
    AppendObjects(
        out,
        u"select c.relname, c.oid, ds.description as obj_comment "
        u"from pg_class c inner join pg_namespace n on c.relnamespace = n.oid " COMMENT_OF_CLASS
        u"where n.nspname = ? and c.relkind in ('v', 'm') " NOT_OF_EXTENSION("pg_class", "c.oid")
        u"order by c.relname"_s,
        ASchema, TkrDbObjectRef::View, true);
    AppendObjects(out,
                  // Argument types bare in pg_catalog and the routine's own schema,
                  // all arguments (OUT too) where the catalogue keeps them.
                  u"select p.proname, p.oid, p.prokind, ds.description as obj_comment, "
                  u"(select string_agg(case when tn.nspname in ('pg_catalog', n.nspname) then t.typname "
                  u"else tn.nspname || '.' || t.typname end, ',' order by a.ord) "
                  u"from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality a(typ, ord) "
                  u"inner join pg_type t on t.oid = a.typ inner join pg_namespace tn on tn.oid = t.typnamespace) "
                  u"as obj_args, case when p.prokind = 'p' then '' else rt.typname end as obj_returns "
                  u"from pg_proc p inner join pg_namespace n on n.oid = p.pronamespace "
                  u"left join pg_type rt on rt.oid = p.prorettype "
                  u"left outer join pg_description ds on ds.objoid = p.oid and ds.classoid = 'pg_proc'::regclass "
                  u"and ds.objsubid = 0 "
                  // Aggregates after the functions they are made of.
                  u"where n.nspname = ? and p.prokind in ('f', 'p', 'a') "
                  NOT_OF_EXTENSION("pg_proc", "p.oid")
                  u"order by p.prokind = 'a', p.proname, p.oid"_s,
                  ASchema, TkrDbObjectRef::Function, true, [](const TkrCatalogueRow &row) {
                      return RowText(row, 2) == u"p" ? TkrDbObjectRef::Procedure : TkrDbObjectRef::Function;
                  });
    return out;
}

TdmPostgreSQL::SchemaCache &TdmPostgreSQL::Cache(const QString &schema)
{
    return m_cache[schema];
}

void TdmPostgreSQL::CatalogueSettings()
{
    if (!m_keptJit.isNull())
        return;
    // Servers before 11 have no JIT; a server that refuses leaves its setting.
    auto q = TryOpen(u"select current_setting('jit'), set_config('jit', 'off', false) from pg_settings "
                     u"where name = 'jit'"_s);
    m_keptJit = q && q->next() ? q->value(0).toString() : u""_s;
}

template <class Rows, class Add>
const Rows &TdmPostgreSQL::Keep(Kept<Rows> &kind, const QString &sql, const QString &schema, Add add)
{
    if (!kind.read) {
        CatalogueSettings();
        std::shared_ptr<const TkrDbTable> table =
            schema.isNull() ? OpenTable(sql) : OpenTable(sql, {schema});
        Rows rows;
        for (int i = 0, n = table->rowCount(); i < n; ++i)
            add(rows, Row{table.get(), i});
        kind.table = std::move(table);
        kind.rows = std::move(rows);
        kind.read = true;
    }
    return kind.rows;
}

const QHash<qint64, QList<TdmPostgreSQL::Row>> &TdmPostgreSQL::Read(ByNumber &kind, const QString &sql,
                                                                    const QString &schema)
{
    return Keep(kind, sql, schema, [](QHash<qint64, QList<Row>> &rows, const Row &row) {
        rows[RowInt(row, 0)].append(row);
    });
}

const QHash<QString, TdmPostgreSQL::Row> &TdmPostgreSQL::Read(RowByName &kind, const QString &sql,
                                                              const QString &schema)
{
    return Keep(kind, sql, schema, [](QHash<QString, Row> &rows, const Row &row) {
        const QString name = RowText(row, 0);
        if (!rows.contains(name))
            rows.insert(name, row);
    });
}

const QHash<qint64, TdmPostgreSQL::Row> &TdmPostgreSQL::Read(RowByNumber &kind, const QString &sql,
                                                             const QString &schema)
{
    return Keep(kind, sql, schema,
                [](QHash<qint64, Row> &rows, const Row &row) { rows.insert(RowInt(row, 0), row); });
}

TkrEntityInstance *TdmPostgreSQL::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                                const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    AskAhead(ASchema);
    const auto &tables = Read(c.tables, kTablesSql, ASchema);
    const auto found = tables.constFind(AName);
    if (found == tables.constEnd())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    const Row table = *found;
    const qint64 oid = RowInt(table, 1);
    const QString comment = RowText(table, 2);

    auto *E = NewReversedEntity(*AModel, ASchema, AName, comment, ADBMapID);
    // A table that fails part-way leaves nothing behind: a half-read table
    // would make a comparison drop what it did not read.
    TkrPartialObjectGuard guard(E);
    m_extras = {};
    m_extras.table = AModel->GetSchema(ASchema) + AModel->DQuote(AName);
    if (!RowText(table, 3).isEmpty())
        m_extras.notes.append(
            {AName, u"パーティション分割 (PARTITION BY %1) と子テーブル %2 個はモデルに持てない"
                    u"ため、親テーブルだけを通常のテーブルとして読みました。"_s.arg(RowText(table, 3))
                        .arg(RowInt(table, 4))});

    // Inheritance the model has no place for: the inherited columns are read as the table's own.
    if (!RowText(table, 7).isEmpty())
        m_extras.notes.append(
            {AName, u"継承 (INHERITS %1) はモデルに持てないため、親の列を写して通常のテーブルとして"
                    u"読みました。"_s.arg(RowText(table, 7))});
    m_readSchemas.insert(ASchema);

    ReadColumns(AModel, E, Read(c.columns, kColumnsSql, ASchema).value(oid));
    Hook(u"entity-columns"_s);
    ReverseConstraints(AModel, E, oid);
    // What the table is besides its columns and keys, made after it.
    if (RowText(table, 5) == u"u")
        AddPostStatement(AName + u": UNLOGGED"_s, u"ALTER TABLE "_s + m_extras.table + u" SET UNLOGGED"_s);
    if (!RowText(table, 6).isEmpty())
        AddPostStatement(AName + u": 格納パラメータ"_s,
                         u"ALTER TABLE "_s + m_extras.table + u" SET ("_s + RowText(table, 6) + u')');
    for (const Row &rule : Read(c.rules, kRulesSql, ASchema).value(oid)) {
        QString def = RowText(rule, 2).trimmed();
        if (def.endsWith(u';'))
            def.chop(1);
        AddPostStatement(AName + u'.' + RowText(rule, 1), def);
    }
    if (DbProgramState().flgTrgReverse)
        ReverseTriggers(AModel, E, ADBMapID);
    m_attnums.clear();
    if (!m_extras.pre.isEmpty())
        E->SetPreSQL(m_extras.pre.join(u"\r\n"_s));
    if (!m_extras.post.isEmpty())
        E->SetPostSQL(m_extras.post.join(u"\r\n"_s));
    KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
    // Only a table that was read whole brings its types along.
    for (qint64 t : std::as_const(m_extras.created))
        m_createdTypes.insert(t);
    for (const auto &[object, text] : std::as_const(m_extras.notes))
        Note(object, text);
    m_extras = {};
    return E;
}

const QHash<qint64, QList<TdmPostgreSQL::Row>> &TdmPostgreSQL::DatabaseRows(ByNumber &kind, const QString &sql)
{
    return Read(kind, sql, QString());
}

const TdmPostgreSQL::Row *TdmPostgreSQL::NotYetCreated(ByNumber &kind, const QString &sql, qint64 oid)
{
    if (oid == 0 || m_createdTypes.contains(oid) || m_extras.created.contains(oid))
        return nullptr;
    const auto &rows = DatabaseRows(kind, sql);
    const auto it = rows.constFind(oid);
    if (it == rows.constEnd())
        return nullptr;
    m_extras.created << oid;
    return &it->first();
}

void TdmPostgreSQL::NeedUserType(qint64 oid)
{
    const Row *type = NotYetCreated(m_userTypes, kUserTypesSql, oid);
    if (type == nullptr)
        return;
    const Row &t = *type;
    const QString name = RowText(t, 1);
    QString statement;
    if (RowText(t, 2) == u"e") {
        statement = u"CREATE TYPE "_s + name + u" AS ENUM ("_s + RowText(t, 7) + u')';
    } else {
        // What the domain is built on comes first.
        NeedUserType(RowInt(t, 8));
        NeedUserType(RowInt(t, 9));
        statement = u"CREATE DOMAIN "_s + name + u" AS "_s + RowText(t, 3);
        if (!RowText(t, 10).isEmpty())
            statement += u" COLLATE "_s + RowText(t, 10);
        if (!RowIsNull(t, 5))
            statement += u" DEFAULT "_s + RowText(t, 5);
        if (RowFlag(t, 4))
            statement += u" NOT NULL"_s;
        statement += RowText(t, 6);
    }
    AddPreStatement(name, statement);
}

void TdmPostgreSQL::NeedSequence(qint64 oid)
{
    const Row *sequence = NotYetCreated(m_sequences, kSequencesSql, oid);
    if (sequence == nullptr)
        return;
    const Row &q = *sequence;
    AddPreStatement(RowText(q, 1), u"CREATE SEQUENCE %1 AS %2 START WITH %3 INCREMENT BY %4 MINVALUE %5 "
                                   u"MAXVALUE %6 CACHE %7%8"_s.arg(RowText(q, 1), RowText(q, 2), RowText(q, 3),
                                                                   RowText(q, 4), RowText(q, 5), RowText(q, 6),
                                                                   RowText(q, 7))
                                       .arg(RowFlag(q, 8) ? u" CYCLE"_s : u" NO CYCLE"_s));
}

void TdmPostgreSQL::AddPostStatement(const QString &object, const QString &statement)
{
    m_extras.post << statement << GetTerminator(dtPostgreSQL);
    m_extras.notes.append({object, kPostSQLText});
}

namespace {

const QString kPreSQLNoteHead = u"モデルに持てないため、"_s;
const QString kPreSQLNoteTail = u" の前SQLに置きました。"_s;

} // namespace

void TdmPostgreSQL::AddPreStatement(const QString &object, const QString &statement)
{
    m_extras.pre << statement << GetTerminator(dtPostgreSQL);
    m_extras.notes.append({object, kPreSQLNoteHead + statement.section(u' ', 0, 1) + u" 文をテーブル "_s +
                                       m_extras.table + kPreSQLNoteTail});
}

QString PgTypeKeptInPreSQL(const QString &logLine)
{
    if (!logLine.endsWith(kPreSQLNoteTail))
        return QString();
    for (const QString &head : {u"CREATE TYPE"_s, u"CREATE DOMAIN"_s}) {
        const qsizetype at = logLine.indexOf(u": "_s + kPreSQLNoteHead + head + u" 文をテーブル "_s);
        if (at > 0)
            return logLine.left(at);
    }
    return QString();
}

void TdmPostgreSQL::ReadColumns(TkrModelInstance *AModel, TkrEntityInstance *E, const QList<Row> &rows)
{
    m_attnums.clear();
    for (const Row &row : rows) {
        const QString column = RowText(row, 1);
        const QString comment = RowText(row, 7);
        const QString defaultExpr = RowText(row, 6);
        const QString object = E->PhysicalName() + u'.' + column;
        const int typmod = int(RowInt(row, 3));
        TkrAttribute *a = NewReversedAttribute(*AModel, E, column, comment);
        // A serial column's default draws on the sequence the column owns.
        // The model has no small serial: that column keeps its default.
        const bool serial = RowFlag(row, 5) && RowFlag(row, 16) && defaultExpr.startsWith(u"nextval("_s) &&
                            RowText(row, 9) == u"pg_catalog" &&
                            (RowText(row, 2) == u"int4"_s || RowText(row, 2) == u"int8"_s);
        // Built-in types take the model's names; a user's type keeps its own
        // spelling, quoted and qualified as the server writes it.
        const bool builtin = RowText(row, 9) == u"pg_catalog";
        const QString type = builtin ? ModelTypeName(RowText(row, 2), serial) : RowText(row, 11);
        if (!builtin) {
            NeedUserType(RowInt(row, 14));
            NeedUserType(RowInt(row, 15));
            const bool known = m_createdTypes.contains(RowInt(row, 14)) ||
                               m_extras.created.contains(RowInt(row, 14)) ||
                               m_createdTypes.contains(RowInt(row, 15)) ||
                               m_extras.created.contains(RowInt(row, 15));
            // The standard's own types are in every database.
            if (!known && RowText(row, 9) != u"information_schema")
                m_extras.notes.append(
                    {object, u"型 "_s + type + u" はドメインでも列挙型でもないため、作成文は書かれません。"_s});
        }
        a->SetDataType(type);
        int length = 0;
        int scale = 0;
        const TkrLengthType lt = builtin ? AModel->TypeTable().FindLengthType(type) : ltNone;
        // A type modifier of -1 means the column was declared without one.
        if ((lt == ltOptional || lt == ltMandatory) && typmod >= 0) {
            static const QStringList sized = {u"CHAR"_s,      u"VARCHAR2"_s, u"NCHAR"_s,
                                              u"NVARCHAR2"_s, u"VARCHAR"_s,  u"NVARCHAR"_s};
            // Bit strings and times keep their length itself in the modifier.
            static const QStringList direct = {u"BIT"_s,         u"VARBIT"_s, u"TIMESTAMP"_s,
                                               u"TIMESTAMPTZ"_s, u"TIME"_s,   u"TIMETZ"_s};
            if (sized.contains(type)) {
                length = typmod - 4;
            } else if (type == u"NUMERIC" || type == u"DECIMAL") {
                length = (typmod - 4) / 65536;
                scale = (typmod - 4) % 65536;
            } else if (direct.contains(type)) {
                length = typmod;
            }
        }
        // The model's length 0 is none, which is another precision (6) for
        // times: a precision of 0 stays in the type's text.
        const bool wholeSeconds = typmod == 0 && (type == u"TIMESTAMP" || type == u"TIMESTAMPTZ" ||
                                                  type == u"TIME" || type == u"TIMETZ");
        if (wholeSeconds)
            a->SetDataType(type + u"(0)"_s);
        else if (builtin && typmod >= 0 && length == 0 && scale == 0 && RowText(row, 11) != type.toLower())
            m_extras.notes.append({object, u"型 "_s + RowText(row, 11) + u" の修飾はモデルに持てないため、"_s +
                                               type + u" として読みました。"_s});
        a->SetDataLength(length);
        a->SetDataScale(scale);
        // Identity and generation are no defaults: they stay with the type.
        const QString identity = RowText(row, 12);
        const bool generated = RowText(row, 13) == u"s";
        if (!identity.isEmpty() || generated) {
            QString clause;
            if (generated) {
                clause = u" GENERATED ALWAYS AS ("_s + defaultExpr + u") STORED"_s;
                m_extras.notes.append({object, u"生成列はモデルに持てないため、生成式をデータ型の記述に残しました。"_s});
            } else {
                clause = identity == u"a" ? u" GENERATED ALWAYS AS IDENTITY"_s
                                          : u" GENERATED BY DEFAULT AS IDENTITY"_s;
                clause += PgIdentityOptions(RowText(row, 18).split(u','));
            }
            a->SetDataType(a->GetStrType() + clause);
            a->SetDataLength(0);
            a->SetDataScale(0);
        }
        a->SetNotNull(RowFlag(row, 4));
        if (RowFlag(row, 5) && !serial && !generated) {
            a->SetDefaultValue(defaultExpr);
            // A sequence the DDL would not make is made before the table.
            NeedSequence(RowInt(row, 17));
        }
        a->SetCollate(RowText(row, 19));
        a->SetIsPrimaryKey(false);
        m_attnums.insert(int(RowInt(row, 8)), a);
    }
}

void TdmPostgreSQL::NoteKeyClauses(const QString &object, const QString &definition)
{
    // What a key's index holds besides its columns, which the model's keys do not.
    static const QRegularExpression include(u" INCLUDE \\([^)]*\\)"_s);
    if (definition.startsWith(u"UNIQUE NULLS NOT DISTINCT"_s))
        m_extras.notes.append({object, u"NULLS NOT DISTINCT はモデルに持てないため、読みませんでした。"_s});
    const QRegularExpressionMatch m = include.match(definition);
    if (m.hasMatch())
        m_extras.notes.append(
            {object, m.captured(0).trimmed() + u" はモデルに持てないため、読みませんでした。"_s});
}

void TdmPostgreSQL::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 tblid)
{
    SchemaCache &c = Cache(AEntity->Schema());
    Read(c.constraints, kConstraintsSql, AEntity->Schema());
    Read(c.indexes, kIndexesSql, AEntity->Schema());
    // Column numbers go through the table's own numbering, which keeps its
    // gaps where columns were dropped.
    auto addColumns = [this](TkrIndex *x, const QString &numbers) {
        for (int n : ColumnNumbers(numbers)) {
            if (TkrAttribute *a = m_attnums.value(n)) {
                x->Columns().Add(a);
                x->IsDescending() << u"0"_s;
            }
        }
    };
    QSet<QString> keyNames;
    // A column's own check (CHECK written on the column) gets the name the
    // server makes for it, <table>_<column>_check: such a check takes its
    // column first, so that a named table check on the same column stays
    // the table's, as the DDL wrote both.
    const QList<Row> constraintRows = c.constraints.rows.value(tblid);
    auto columnsOwn = [&](const Row &row) {
        const QList<int> cols = ColumnNumbers(RowText(row, 3));
        const TkrAttribute *a = cols.size() == 1 ? m_attnums.value(cols.first()) : nullptr;
        static const QRegularExpression suffix(u"^_check[0-9]*$"_s);
        const QString head = AEntity->PhysicalName() + u'_' + (a ? a->ColumnName() : QString());
        const QString name = RowText(row, 1);
        return a && RowText(row, 2) == u"c" && name.startsWith(head) && suffix.match(name.mid(head.size())).hasMatch();
    };
    QList<const Row *> ordered;
    ordered.reserve(constraintRows.size());
    for (const Row &row : constraintRows)
        if (columnsOwn(row))
            ordered << &row;
    for (const Row &row : constraintRows)
        if (!columnsOwn(row))
            ordered << &row;
    for (const Row *rowAt : std::as_const(ordered)) {
        const Row &row = *rowAt;
        const QString name = RowText(row, 1);
        AModel->KeepQuotedName(name);
        const QString kind = RowText(row, 2);
        const bool deferrable = RowFlag(row, 4);
        const bool immediate = deferrable && !RowFlag(row, 6);
        if (kind == u"p" || kind == u"u")
            NoteKeyClauses(AEntity->PhysicalName() + u'.' + name, RowText(row, 7));
        if (kind == u"x") {
            // No model object holds an exclusion constraint: it is added after the table.
            AddPostStatement(AEntity->PhysicalName() + u'.' + name, u"ALTER TABLE "_s + m_extras.table +
                                                                     u" ADD CONSTRAINT "_s + AModel->DQuote(name) +
                                                                     u' ' + RowText(row, 7));
            keyNames.insert(name.toLower());
        } else if (kind == u"p") {
            TkrIndex *pk = AEntity->PrimaryKey();
            pk->SetName(name);
            pk->SetPhysicalName(name);
            pk->Columns().Clear();
            pk->IsDescending().clear();
            addColumns(pk, RowText(row, 3));
            AEntity->RefreshPrimaryKey();
            pk->SetDeferrable(deferrable);
            pk->SetInitiallyImmediate(immediate);
            keyNames.insert(name.toLower());
        } else if (kind == u"u") {
            auto *x = new TkrIndex(AEntity, AModel->MaxID());
            x->SetName(name);
            x->SetPhysicalName(name);
            x->SetIndexType(itUniqueC);
            x->IsDescending().clear();
            addColumns(x, RowText(row, 3));
            x->SetDeferrable(deferrable);
            x->SetInitiallyImmediate(immediate);
            keyNames.insert(name.toLower());
        } else if (kind == u"c") {
            // The server keeps NOT NULL apart from its checks: a check that
            // tests for NULL is the user's own.
            const QString expr = RowText(row, 5);
            if (RowFlag(row, 9)) {
                // A check the table's children do not get: no model check says
                // so, the server's own text is added after the table.
                AddPostStatement(AEntity->PhysicalName() + u'.' + name + u": "_s + RowText(row, 7),
                                 u"ALTER TABLE "_s + m_extras.table + u" ADD CONSTRAINT "_s +
                                     AModel->DQuote(name) + u' ' + RowText(row, 7));
                continue;
            }
            if (!RowFlag(row, 8))
                m_extras.notes.append({AEntity->PhysicalName() + u'.' + name, kNotValidText});
            // A check on one column is that column's rule; the catalogue says
            // which columns a check reads.
            const QList<int> cols = ColumnNumbers(RowText(row, 3));
            TkrAttribute *only = cols.size() == 1 ? m_attnums.value(cols.first()) : nullptr;
            if (only != nullptr && only->RuleValue().isEmpty() && !HoldsRulePlaceholder(expr)) {
                only->SetRuleValue(expr);
                only->SetRuleName(name);
            } else {
                AEntity->Rules().Add(name, expr, deferrable);
            }
        }
    }
    for (const Row &row : c.indexes.rows.value(tblid)) {
        const QString name = RowText(row, 1);
        AModel->KeepQuotedName(name);
        if (keyNames.contains(name.toLower()))
            continue;
        const QString method = RowText(row, 10);
        const QString def = RowText(row, 9);
        const QString head = u" USING "_s + method + u" ("_s;
        const qsizetype at = def.indexOf(head);
        // NULLS NOT DISTINCT follows the column list, where the model's
        // index text cannot hold it: the server's own statement is kept.
        if ((method != u"btree" || RowFlag(row, 12)) && at >= 0) {
            // The model's indexes have no access method: the index is made after the table.
            m_extras.post << (RowFlag(row, 2) ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s) +
                                 AModel->DQuote(name) + u" ON "_s + m_extras.table + head + def.mid(at + head.size())
                          << GetTerminator(dtPostgreSQL);
            m_extras.notes.append({AEntity->PhysicalName() + u'.' + name, kPostSQLText});
            continue;
        }
        auto *x = new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(name);
        x->SetPhysicalName(name);
        x->IsDescending().clear();
        x->SetIndexType(RowFlag(row, 2) ? itUniqueK : itNonUnique);
        const QList<int> numbers = ColumnNumbers(RowText(row, 3));
        const int keyCount = int(RowInt(row, 6));
        // Per key column: 0 ascending, 3 descending (nulls first, its
        // default); the model keeps those as the column's order. Nulls
        // placed the other way need the server's own text.
        const QList<int> options = ColumnNumbers(RowText(row, 8));
        bool plainOrder = true;
        for (int opt : options)
            plainOrder = plainOrder && (opt == 0 || opt == 3);
        const bool plain = !RowFlag(row, 4) && !RowFlag(row, 5) && keyCount == RowInt(row, 7) && plainOrder &&
                           RowFlag(row, 11) && RowFlag(row, 13);
        if (!plain) {
            // Expressions, a WHERE part, INCLUDE columns, a sort order or an
            // operator class: the server's own text from the column list on,
            // which the DDL writes back between the parentheses.
            QString text = at < 0 ? QString() : def.mid(at + head.size());
            if (text.endsWith(u')')) {
                text.chop(1);
            } else if (const qsizetype where = text.lastIndexOf(u") WHERE "_s); where >= 0) {
                // A bare condition gets the parenthesis the DDL closes.
                text.insert(where + 8, u'(');
            } else {
                text.clear();
            }
            if (!text.isEmpty()) {
                x->SetFuncIdx(true);
                x->SetFuncIdxDefinition(text);
            }
        }
        // The plain key columns stay known to the model, expression or not.
        for (qsizetype i = 0; i < numbers.size() && i < keyCount; ++i) {
            if (TkrAttribute *a = m_attnums.value(numbers.at(i))) {
                x->Columns().Add(a);
                x->IsDescending() << (plain && options.value(i) == 3 ? u"1"_s : u"0"_s);
            }
        }
    }
}

void TdmPostgreSQL::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    SchemaCache &c = Cache(AEntity->Schema());
    Read(c.triggers, kTriggersSql, AEntity->Schema());
    if (!c.tables.read)
        return;
    const qint64 tblid = RowInt(c.tables.rows.value(AEntity->PhysicalName()), 1);
    auto Q = [AModel](const QString &s) { return AModel->DQuote(s); };
    for (const Row &row : c.triggers.rows.value(tblid)) {
        const QString name = RowText(row, 1);
        const int type = int(RowInt(row, 2));
        // The trigger's kind comes from its type bits, never from words in its text.
        const bool rowLevel = type & 1;
        const bool before = type & 2;
        const bool instead = type & 64;
        QStringList events;
        if (type & 4)
            events << u"INSERT "_s;
        if (type & 8)
            events << u"DELETE "_s;
        if (type & 16) {
            QStringList cols;
            for (int n : ColumnNumbers(RowText(row, 3)))
                if (TkrAttribute *a = m_attnums.value(n))
                    cols << Q(a->ColumnName());
            events << (cols.isEmpty() ? u"UPDATE "_s : u"UPDATE OF "_s + cols.join(u", "_s) + u' ');
        }
        if (type & 32)
            events << u"TRUNCATE "_s;
        const QString def = RowText(row, 9);
        QString when;
        const qsizetype w = def.indexOf(u" WHEN ("_s);
        const qsizetype x = def.lastIndexOf(u" EXECUTE "_s);
        if (w >= 0 && x > w)
            when = def.mid(w + 6, x - w - 6).trimmed();
        // The arguments arrive NUL-separated; each becomes a literal.
        QStringList args;
        const int nargs = int(RowInt(row, 13));
        const QList<QByteArray> parts = row.value(12).toByteArray().split('\0');
        for (int i = 0; i < nargs && i < parts.size(); ++i)
            args << QuoteSQLStr(QString::fromUtf8(parts.at(i)));

        QStringList ddl;
        ddl << (RowFlag(row, 4) ? u"CREATE CONSTRAINT TRIGGER "_s : u"CREATE TRIGGER "_s) + Q(name);
        ddl << (instead ? u"INSTEAD OF "_s : before ? u"BEFORE "_s : u"AFTER "_s) + events.join(u"OR "_s);
        ddl << u"ON "_s + Q(AEntity->Schema()) + u'.' + Q(AEntity->PhysicalName());
        if (!RowText(row, 5).isEmpty())
            ddl << u"FROM "_s + Q(RowText(row, 6)) + u'.' + Q(RowText(row, 5));
        if (RowFlag(row, 7)) {
            ddl << u"DEFERRABLE "_s;
            if (RowFlag(row, 8))
                ddl << u"INITIALLY DEFERRED"_s;
        }
        if (rowLevel)
            ddl << u"FOR EACH ROW"_s;
        if (!when.isEmpty())
            ddl << u"WHEN "_s + when;
        ddl << u"EXECUTE PROCEDURE "_s + Q(RowText(row, 11)) + u'.' + Q(RowText(row, 10)) + u'(' +
                   args.join(u", "_s) + u')';
        AModel->KeepQuotedName(name);
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->SetName(name);
        t->Setschema(AEntity->Schema());
        t->SetDBMappingID(ADBMapID);
        t->SetDDL(ddl);
    }
}

TkrViewInstance *TdmPostgreSQL::ReverseView(TkrModelInstance *AModel, const QString &ASchema,
                                            const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    SchemaCache &c = Cache(ASchema);
    const auto &views = Read(c.views, kViewsSql, ASchema);
    const auto it = views.constFind(AName);
    if (it == views.constEnd())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    const qint64 oid = RowInt(*it, 1);
    const QString comment = RowText(*it, 3);
    auto *V = NewReversedView(*AModel, ASchema, AName, comment, ADBMapID);
    TkrPartialObjectGuard guard(V);
    QString text = RowText(*it, 2);
    const QString name = AModel->GetSchema(ASchema) + AModel->DQuote(AName);
    if (RowText(*it, 4) == u"m") {
        // The model has no materialized view: a view whose text is the whole
        // statement, its indexes made after it.
        if (text.endsWith(u';'))
            text.chop(1);
        text = u"CREATE MATERIALIZED VIEW "_s + name + u" AS\r\n"_s + text;
        Note(AName, u"マテリアライズドビューはモデルに持てないため、CREATE MATERIALIZED VIEW 文を"
                    u"ビューの定義として読みました。"_s);
        QStringList post;
        for (const Row &row : Read(c.indexes, kIndexesSql, ASchema).value(oid)) {
            post << RowText(row, 9) << GetTerminator(dtPostgreSQL);
            Note(AName + u'.' + RowText(row, 1), u"モデルに持てないため、ビューの後SQLに置きました。"_s);
        }
        if (!post.isEmpty())
            V->SetPostSQL(post.join(u"\r\n"_s));
    } else if (!RowText(*it, 5).isEmpty()) {
        // check_option, security_barrier: the view's options stay in its text.
        if (text.endsWith(u';'))
            text.chop(1);
        text = u"CREATE VIEW "_s + name + u" WITH ("_s + RowText(*it, 5) + u") AS\r\n"_s + text;
    }
    V->SetDDL(text);
    for (const Row &row : Read(c.columns, kColumnsSql, ASchema).value(oid))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 7));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

void TdmPostgreSQL::ReverseRelation(TkrModelInstance *AModel)
{
    QList<TkrForeignKeyRow> rows;
    // Keys of tables the model does not hold are none of its business: no
    // note speaks of them.
    QSet<QString> tables;
    for (const TkrEntityInstance *e : AModel->Entities())
        tables.insert(TableKey(e->Schema(), e->PhysicalName()));
    qint64 current = -1;
    bool wanted = false;
    CatalogueSettings();
    const std::unique_ptr<TkrDbTable> keys = OpenTable(kForeignKeysSql);
    for (int i = 0, n = keys->rowCount(); i < n; ++i) {
        const Row row{keys.get(), i};
        if (RowInt(row, 0) != current) {
            current = RowInt(row, 0);
            wanted = tables.contains(TableKey(RowText(row, 2), RowText(row, 3)));
            if (!wanted)
                continue;
            TkrForeignKeyRow fk;
            fk.name = RowText(row, 1);
            fk.childSchema = RowText(row, 2);
            fk.childTable = RowText(row, 3);
            fk.parentSchema = RowText(row, 4);
            fk.parentTable = RowText(row, 5);
            fk.deferrable = RowFlag(row, 6);
            fk.initiallyImmediate = !RowFlag(row, 11);
            fk.update = PgAction(RowText(row, 7), &fk.hasUpdate);
            fk.remove = PgAction(RowText(row, 8), &fk.hasDelete);
            // SET DEFAULT has no model value; no action is the nearest that changes no data.
            for (auto [code, known, action, part] :
                 {std::tuple{RowText(row, 7), &fk.hasUpdate, &fk.update, u"ON UPDATE"_s},
                  std::tuple{RowText(row, 8), &fk.hasDelete, &fk.remove, u"ON DELETE"_s}}) {
                if (code == u"d") {
                    *known = true;
                    *action = raNone;
                    Note(fk.childTable + u'.' + fk.name,
                         part + u" SET DEFAULT はモデルに持てないため、NO ACTION として読みました。"_s);
                }
            }
            if (RowText(row, 12) == u"f")
                Note(fk.childTable + u'.' + fk.name, u"MATCH FULL はモデルに持てないため、読みませんでした。"_s);
            if (!RowFlag(row, 13))
                Note(fk.childTable + u'.' + fk.name, kNotValidText);
            rows << fk;
        }
        if (!wanted)
            continue;
        rows.last().childColumns << RowText(row, 9);
        rows.last().parentColumns << RowText(row, 10);
    }
    ApplyForeignKeyRows(*AModel, rows);
}

TkrSource *TdmPostgreSQL::ReverseSource(TkrModelInstance *AModel, const QString &ASchema,
                                        const QString &AName, int AType, qint64 ADBMapID, qint64 AOID)
{
    SchemaCache &c = Cache(ASchema);
    Read(c.routines, kRoutinesSql, ASchema);
    const auto it = c.routines.rows.constFind(AOID);
    if (it == c.routines.rows.constEnd())
        throw EkrDBError(SourceNotFoundText(AName));
    const Row &row = *it;
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    // The model keeps OIDs in 32 bits; above 2^31 they wrap alike everywhere.
    S->SetOID(static_cast<int>(static_cast<quint32>(AOID)));
    S->SetArgType(RowText(row, 2));
    if (AType == kObjTypeProcedure)
        S->SetFncType(RowFlag(row, 4) ? u"True"_s : u"False"_s);
    else
        S->SetFncType(RowText(row, 3));
    S->SetSType(AType == kObjTypeProcedure ? stProc : stFunc);
    S->SetDBMappingID(ADBMapID);
    if (RowText(row, 5) == u"a" && RowFlag(row, 6))
        Note(AName, u"集約関数の指定の一部 (順序集合、移動集約、並べ替え演算子など) はモデルに持てないため、"
                    u"SFUNC と STYPE などからなる CREATE AGGREGATE 文として読みました。"_s);
    // Line by line as a text list reads it: CR LF, CR and LF each end a line.
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    QString text;
    for (const QString &line : RowText(row, 1).split(breaks))
        text += line + u"\r\n"_s;
    S->SetDDL({text});
    return S;
}
