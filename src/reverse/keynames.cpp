/*
 * Names the indexes and foreign keys a script left unnamed, the way PostgreSQL or MySQL would; for
 * other dialects nothing changes. PgNames first collects the names taken in the whole model,
 * schema by schema, and adds each name it gives. MyNames works table by table and may also create
 * the index the server makes for a foreign key. Both name a table's indexes before its foreign
 * keys, and both leave names already given alone.
 */
#include "reverse/keynames.h"

#include <QSet>

#include <algorithm>
#include <functional>

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

namespace {

// A UTF-8 text cut to at most n bytes, never inside a character.
QByteArray CutBytes(const QByteArray &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back until the byte
    // behind it starts one. Two characters of 3 bytes each, cut at 4, give the first 3 bytes.
    while (n > 0 && (uchar(s.at(n)) & 0xC0) == 0x80)
        --n;
    return s.left(n);
}

// Column names joined by "_", as far as a name can hold them.
QString PgJoinedColumns(const QStringList &columns)
{
    QByteArray out;
    for (const QString &c : columns) {
        if (!out.isEmpty())
            out += '_';
        out += c.toUtf8();
        // Further columns could no longer change the first 63 bytes.
        if (out.size() >= 63)
            break;
    }
    return QString::fromUtf8(CutBytes(out, 63));
}

QStringList PgIndexColumns(const TkrIndex *x)
{
    // An expression index has this word in place of column names: on table t it becomes
    // t_expr_idx.
    if (x->FuncIdx())
        return {QStringLiteral("expr")};
    QStringList out;
    for (const TkrAttribute *a : x->Columns())
        out << a->ColumnName();
    return out;
}

// A foreign key's columns in the child, in the order of the parent's key.
QList<TkrAttribute *> KeyColumns(const TkrRelationInstance *r)
{
    QList<TkrAttribute *> out;
    const TkrEntityInstance *parent = r->ParentEntity();
    // The key the relationship points to comes first, the parent's primary key only when it has
    // none; with neither the list is empty.
    if (const TkrIndex *key = r->Index() ? r->Index() : parent ? parent->PrimaryKey() : nullptr)
        for (const TkrAttribute *a : key->Columns())
            if (TkrAttribute *child = r->GetChildAttr(a))
                out << child;
    return out;
}

QString SchemaKey(const TkrEntityInstance *e, const QString &name)
{
    // The separator keeps schema "a" with name "bc" apart from schema "ab" with name "c".
    return e->Schema() + QChar(0x1f) + name;
}

// Relations (tables, indexes) and constraints share one namespace per schema:
// a made name that is taken gets the label with a number, as the server does.
void PgNames(TkrModelInstance &model, const QList<TkrEntityInstance *> &tables)
{
    // Filled from every entity of the model, not just from tables, so that a new name also avoids
    // those of entities that were there before.
    QSet<QString> relations, constraints;
    for (const TkrEntityInstance *e : model.Entities()) {
        relations.insert(SchemaKey(e, e->PhysicalName()));
        for (const TkrIndex *x : e->Indexes())
            if (!x->PhysicalName().isEmpty()) {
                relations.insert(SchemaKey(e, x->PhysicalName()));
                // These two types are index and constraint at once, so their names count in both
                // sets.
                if (x->IndexType() == itPrimary || x->IndexType() == itUniqueC)
                    constraints.insert(SchemaKey(e, x->PhysicalName()));
            }
        for (const TkrRelationInstance *r : e->Relations())
            if (r->ChildEntity() == e && !r->PhysicalName().isEmpty())
                constraints.insert(SchemaKey(e, r->PhysicalName()));
    }
    auto choose = [](const TkrEntityInstance *e, const QString &part, const QString &label,
                     const std::function<bool(const QString &)> &taken) {
        // The number becomes part of the label: orders_code_key, then orders_code_key1,
        // orders_code_key2. PgMadeObjectName makes room for it, so a long name is shortened
        // further and not its number.
        QString name = PgMadeObjectName(e->PhysicalName(), part, label);
        for (int pass = 1; taken(SchemaKey(e, name)); ++pass)
            name = PgMadeObjectName(e->PhysicalName(), part, label + QString::number(pass));
        return name;
    };
    for (TkrEntityInstance *e : tables) {
        for (TkrIndex *x : e->Indexes()) {
            // An index with neither columns nor an expression offers nothing to build a name from
            // and stays unnamed.
            if (!x->PhysicalName().isEmpty() || (x->Columns().Count() == 0 && !x->FuncIdx()))
                continue;
            const bool primary = x->IndexType() == itPrimary;
            const bool constraint = primary || x->IndexType() == itUniqueC;
            // A primary key leaves the columns out, as in orders_pkey; only names of constraints
            // must also be free among the constraints.
            const QString name =
                choose(e, primary ? QString() : PgJoinedColumns(PgIndexColumns(x)),
                       primary ? QStringLiteral("pkey") : constraint ? QStringLiteral("key") : QStringLiteral("idx"),
                       [&](const QString &k) { return relations.contains(k) || (constraint && constraints.contains(k)); });
            x->SetName(name);
            x->SetPhysicalName(name);
            relations.insert(SchemaKey(e, name));
            if (constraint)
                constraints.insert(SchemaKey(e, name));
        }
        for (TkrRelationInstance *r : e->Relations()) {
            // A relationship is listed at its parent too; only the child's side names it, as the
            // constraint belongs to that table.
            if (r->ChildEntity() != e || !r->PhysicalName().isEmpty())
                continue;
            QStringList columns;
            for (const TkrAttribute *a : KeyColumns(r))
                columns << a->ColumnName();
            // A foreign key is no relation, so a table or index of the same name does not stand in
            // its way.
            const QString name = choose(e, PgJoinedColumns(columns), QStringLiteral("fkey"),
                                        [&](const QString &k) { return constraints.contains(k); });
            r->SetPhysicalName(name);
            constraints.insert(SchemaKey(e, name));
        }
    }
}

// An index takes its first column's name, with _2, _3 ... where the table has
// it already; a foreign key is the table's name, "_ibfk_" and a number above
// those the table has.
void MyNames(TkrModelInstance &model, const QList<TkrEntityInstance *> &tables)
{
    for (TkrEntityInstance *e : tables) {
        // Names are compared in lower case, and "primary" is taken from the start: an index on a
        // column called primary becomes primary_2.
        QSet<QString> used{QStringLiteral("primary")};
        for (const TkrIndex *x : e->Indexes())
            if (!x->PhysicalName().isEmpty())
                used.insert(x->PhysicalName().toLower());
        auto nameByFirstColumn = [&used](TkrIndex *x) {
            const QString first = x->Columns()[0]->ColumnName();
            QString name = first;
            for (int i = 2; used.contains(name.toLower()); ++i)
                name = first + u'_' + QString::number(i);
            used.insert(name.toLower());
            x->SetName(name);
            x->SetPhysicalName(name);
        };
        for (TkrIndex *x : e->Indexes()) {
            if (!x->PhysicalName().isEmpty() || x->Columns().Count() == 0)
                continue;
            if (x->IndexType() == itPrimary) {
                x->SetName(QStringLiteral("PRIMARY"));
                x->SetPhysicalName(QStringLiteral("PRIMARY"));
                continue;
            }
            nameByFirstColumn(x);
        }
        // The server makes an index for a foreign key that no index leads
        // with its columns; for a key the script left unnamed it is named as
        // the other indexes are (a named key's index takes the key's name,
        // which the key's own DDL makes again).
        for (const TkrRelationInstance *r : e->Relations()) {
            if (r->ChildEntity() != e || !r->PhysicalName().isEmpty())
                continue;
            const QList<TkrAttribute *> columns = KeyColumns(r);
            if (columns.isEmpty())
                continue;
            // The key's columns must come first in the index and in the same order: for a key (a,
            // b) an index (a, b, c) will do, but (b, a) will not.
            auto leads = [&](const TkrIndex *x) {
                if (x->FuncIdx() || x->Columns().Count() < columns.size())
                    return false;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    if (x->Columns()[i] != columns[i])
                        return false;
                return true;
            };
            bool led = false;
            for (const TkrIndex *x : e->Indexes())
                led = led || leads(x);
            if (led)
                continue;
            auto *x = new TkrIndex(e, model.MaxID());
            x->SetIndexType(itNonUnique);
            // Holds one entry for each column, so it is emptied first and then filled in step with
            // the columns.
            x->IsDescending().clear();
            for (TkrAttribute *a : std::as_const(columns)) {
                x->Columns().Add(a);
                x->IsDescending() << QStringLiteral("0");
            }
            nameByFirstColumn(x);
        }
        const QString prefix = e->PhysicalName() + QStringLiteral("_ibfk_");
        // With t_ibfk_1 and t_ibfk_3 there, the next key is t_ibfk_4: gaps are not filled. An
        // ending that is no number counts as 0.
        int number = 0;
        for (const TkrRelationInstance *r : e->Relations())
            if (r->ChildEntity() == e && r->PhysicalName().startsWith(prefix, Qt::CaseInsensitive))
                number = std::max(number, r->PhysicalName().mid(prefix.size()).toInt());
        for (TkrRelationInstance *r : e->Relations())
            if (r->ChildEntity() == e && r->PhysicalName().isEmpty())
                r->SetPhysicalName(prefix + QString::number(++number));
    }
}

} // namespace

QString PgMadeObjectName(const QString &table, const QString &part, const QString &label)
{
    // The limit of 63 counts UTF-8 bytes, not characters, so all lengths are taken after the
    // conversion.
    const QByteArray n1 = table.toUtf8(), n2 = part.toUtf8(), l = label.toUtf8();
    qsizetype overhead = (n2.isEmpty() ? 0 : 1) + (l.isEmpty() ? 0 : l.size() + 1);
    const qsizetype avail = 63 - overhead;
    qsizetype c1 = n1.size(), c2 = n2.size();
    // The longer part gives way first, byte by byte, and the label never does. A table and a part
    // of 40 bytes each with label fkey leave 63 - 6 = 57 bytes, so they shrink to 29 and 28.
    while (c1 + c2 > avail) {
        if (c1 > c2)
            --c1;
        else
            --c2;
    }
    // CutBytes may take a little less than c1 so as not to split a character; the name can then
    // end up shorter than 63 bytes.
    QByteArray out = CutBytes(n1, c1);
    if (!n2.isEmpty())
        out += '_' + CutBytes(n2, c2);
    if (!l.isEmpty())
        out += '_' + l;
    return QString::fromUtf8(out);
}

void GiveServerNames(TkrModelInstance &model, TkrDatabaseType dialect, const QList<TkrEntityInstance *> &tables)
{
    if (dialect == dtPostgreSQL)
        PgNames(model, tables);
    else if (dialect == dtMySQL)
        MyNames(model, tables);
}
