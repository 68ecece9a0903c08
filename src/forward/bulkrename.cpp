/*
 * Turns a case or replacement rule into a list of proposed value changes for a model's objects,
 * and later writes the accepted ones back. BuildRenamePreview reads the model, passes values
 * through RenameValue and marks rows whose new name would collide; ApplyRenameRows then calls the
 * setters for the rows that are checked and usable. The rows carry raw object pointers from one
 * step to the other, so the objects must outlive them, and clashes are not tested again on
 * applying. The rule itself is kept in the registry under one key, shared by loading and saving.
 */
#include "forward/bulkrename.h"

#include <QHash>

#include "common/krreg.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

QString RenameCaption()
{
    return u"オブジェクト名一括変換"_s;
}
QString RenameNothingText()
{
    return u"相違点がありませんでした。"_s;
}
QString RenameNoRowText()
{
    return u"変更オブジェクトが指定されていません。"_s;
}
QString RenameDoneText()
{
    return u"オブジェクト名を変更しました。"_s;
}

namespace {

const QString kRenameKey = u"OPTION\\RENAME"_s;

// Ties a registry value name to the option member it fills, so that loading and saving walk one
// table and cannot disagree on a name.
struct BoolField
{
    const char *name;
    bool TkrRenameOption::*field;
};
// An option bool that is not listed here is neither read nor written and keeps its default after
// loading. Names go through fromLatin1, so they must stay within Latin-1.
constexpr BoolField kBoolFields[] = {
    {"CaseCompare", &TkrRenameOption::CaseCompare}, {"FullCompare", &TkrRenameOption::FullCompare},
    {"OBJ_Domain", &TkrRenameOption::ObjDomain},    {"OBJ_Group", &TkrRenameOption::ObjGroup},
    {"OBJ_Entity", &TkrRenameOption::ObjEntity},    {"OBJ_Attr", &TkrRenameOption::ObjAttr},
    {"OBJ_Index", &TkrRenameOption::ObjIndex},      {"OBJ_Relation", &TkrRenameOption::ObjRelation},
    {"OBJ_View", &TkrRenameOption::ObjView},        {"PROP_LName", &TkrRenameOption::PropLName},
    {"PROP_PName", &TkrRenameOption::PropPName},    {"PROP_Schema", &TkrRenameOption::PropSchema},
    {"PROP_Comment", &TkrRenameOption::PropComment}, {"PROP_Default", &TkrRenameOption::PropDefault},
    {"PROP_DataType", &TkrRenameOption::PropDataType},
};

// Supplies the text of a row's Property. A new property needs its own case, or its rows show an
// empty property name.
const char16_t *PropName(TkrRenameProp p)
{
    switch (p) {
    case TkrRenameProp::LName:
        return u"論理名";
    case TkrRenameProp::PName:
        return u"物理名";
    case TkrRenameProp::Schema:
        return u"スキーマ";
    case TkrRenameProp::Comment:
        return u"定義内容";
    case TkrRenameProp::Default:
        return u"デフォルト値";
    case TkrRenameProp::DataType:
        return u"データ型";
    }
    return u"";
}

// The old values an object offers, by property; a missing entry: no row.
struct Offer
{
    // Not owned. Its real type must match kind, because the casts in the preview and in
    // ApplyRenameRows go by kind alone.
    TkrModelObject *obj;
    TkrRenameKind kind;
    QString caption;
    int image;
    // The order here becomes the order of the object's rows. Empty values are offered too, so a
    // whole-value rule with an empty PreString can match them.
    QList<std::pair<TkrRenameProp, QString>> values;
};

// Name scopes: current names and the new names rows would give, counted.
class Scope
{
public:
    void AddCurrent(const QString &key) { ++m_current[key]; }
    void AddNew(const QString &key) { ++m_new[key]; }
    // Whether another object has the name now, or another row gives it.
    bool Clash(const QString &newKey, const QString &ownCurrentKey, bool ownNew) const
    {
        // The object's own current name does not count against it: an empty schema changed to the
        // user's name leaves the table key as it was, so a count of 1 drops to 0. Another object's
        // name counts even when that object is being renamed as well: with A to B and B to C, the
        // first row clashes and the second does not.
        const int now = m_current.value(newKey) - (ownCurrentKey == newKey ? 1 : 0);
        // A row's own contribution is taken off. Two objects that would both become X count 2,
        // which leaves 1 for each, so both rows clash.
        const int coming = m_new.value(newKey) - (ownNew ? 1 : 0);
        return now > 0 || coming > 0;
    }

private:
    QHash<QString, int> m_current;
    QHash<QString, int> m_new;
};

// The separator keeps scope and name from running together: scope A1 with name 23 would otherwise
// equal scope A12 with name 3. Keys compare case-sensitively, so abc and ABC are different names.
QString Key(const QString &scope, const QString &name)
{
    return scope + QChar(0x1f) + name;
}

} // namespace

// Starts from the defaults in TkrRenameOption and returns them untouched when the key cannot be
// opened.
TkrRenameOption LoadRenameOption()
{
    TkrRenameOption o;
    TkrRegistry reg;
    if (!reg.OpenKey(kRenameKey, true))
        return o;
    const int mode = reg.GetInteger(u"RenameMode"_s, 2);
    // Only 0 and 1 select the case modes; a stored value outside the enum, such as 7, becomes
    // rmReplace instead of being cast to an invalid mode.
    o.RenameMode = mode == 0 ? rmUpperCase : mode == 1 ? rmLowerCase : rmReplace;
    o.PreString = reg.GetString(u"PreString"_s, QString());
    o.PostString = reg.GetString(u"PostString"_s, QString());
    // The member's present value serves as the fallback, so an absent registry value keeps the
    // default declared in the header.
    for (const BoolField &f : kBoolFields)
        o.*f.field = reg.GetBool(QString::fromLatin1(f.name), o.*f.field);
    return o;
}

// Gives up silently when the key cannot be opened; the caller gets no sign that nothing was
// stored.
void SaveRenameOption(const TkrRenameOption &o)
{
    TkrRegistry reg;
    if (!reg.OpenKey(kRenameKey, true))
        return;
    reg.WriteInteger(u"RenameMode"_s, int(o.RenameMode));
    reg.WriteString(u"PreString"_s, o.PreString);
    reg.WriteString(u"PostString"_s, o.PostString);
    for (const BoolField &f : kBoolFields)
        reg.WriteBool(QString::fromLatin1(f.name), o.*f.field);
    reg.CloseKey();
}

// The case modes convert the whole value and ignore PreString, PostString, both compare flags and
// examined. Those matter in replace mode only, where a value that does not match comes back
// unchanged, which the preview takes as no row.
QString RenameValue(const TkrRenameOption &o, const QString &value, bool examined)
{
    switch (o.RenameMode) {
    case rmUpperCase:
        return value.toUpper();
    case rmLowerCase:
        return value.toLower();
    case rmReplace:
        break;
    }
    if (!examined)
        return value;
    // A whole-value comparison comes before the test for an empty PreString on purpose: here an
    // empty PreString is a valid rule that fills empty values with PostString.
    if (o.FullCompare) {
        const bool same = o.CaseCompare ? value == o.PreString : SameTextAZ(value, o.PreString);
        return same ? o.PostString : value;
    }
    // QString::replace with an empty search text would insert PostString around every character,
    // so a partial replacement without PreString does nothing.
    if (o.PreString.isEmpty())
        return value;
    QString out = value;
    // Every occurrence is replaced: with PreString usr, PostString user and CaseCompare off,
    // USR_Usr becomes user_user.
    out.replace(o.PreString, o.PostString, o.CaseCompare ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return out;
}

// Works in four passes: collect the offered values, count the current names, compute the new
// values and count their names, then judge each row. The last two cannot be merged, because a
// clash may come from a row that is computed later.
QList<TkrRenameRow> BuildRenamePreview(const TkrModelInstance &model, const TkrRenameOption &o)
{
    using P = TkrRenameProp;
    using K = TkrRenameKind;
    QList<Offer> offers;
    if (o.ObjDomain)
        for (TkrDomain *d : model.Domains())
            offers.append({d, K::Domain, d->Name(), 64,
                           {{P::LName, d->Name()}, {P::PName, d->ColumnName()}, {P::Schema, QString()},
                            {P::Comment, d->Definition()}, {P::Default, d->DefaultValue()},
                            {P::DataType, d->DataType()}}});
    if (o.ObjGroup)
        for (TkrDomainGroup *g : model.DomainGroups())
            offers.append({g, K::Group, g->Name(), 65,
                           {{P::LName, g->Name()}, {P::PName, QString()}, {P::Schema, QString()},
                            {P::Comment, g->Definition()}, {P::Default, g->DefaultValue()},
                            {P::DataType, g->DataType()}}});
    // The entities are walked even when ObjEntity is off, since attributes and indexes are reached
    // through them. Their rows therefore follow their own entity instead of forming one block per
    // kind.
    for (TkrEntityInstance *e : model.Entities()) {
        if (o.ObjEntity)
            offers.append({e, K::Entity, e->Name(), 66,
                           {{P::LName, e->Name()}, {P::PName, e->PhysicalName()}, {P::Schema, e->Schema()},
                            {P::Comment, e->Definition()}}});
        if (o.ObjAttr)
            for (TkrAttribute *a : e->Attributes())
                offers.append({a, K::Attribute, e->Name() + u'.' + a->Name(), 72,
                               {{P::LName, a->Name()}, {P::PName, a->ColumnName()}, {P::Comment, a->Definition()},
                                {P::Default, a->DefaultValue()}, {P::DataType, a->DataType()}}});
        // An index without columns is not offered, yet its name is still counted below, so a
        // sibling index cannot take it.
        if (o.ObjIndex)
            for (TkrIndex *x : e->Indexes())
                if (x->Columns().Count() > 0)
                    offers.append({x, K::Index, e->Name() + u'.' + x->Name(), 70,
                                   {{P::LName, x->Name()}, {P::PName, x->PhysicalName()},
                                    {P::Comment, x->Definition()}}});
    }
    if (o.ObjView)
        for (TkrViewInstance *v : model.Views())
            offers.append({v, K::View, v->Name(), 68,
                           {{P::LName, v->Name()}, {P::PName, v->PhysicalName()}, {P::Schema, v->Schema()},
                            {P::Comment, v->Definition()}}});
    if (o.ObjRelation)
        for (TkrRelationInstance *r : model.Relations())
            offers.append({r, K::Relation, r->PhysicalName(), 74,
                           {{P::LName, QString()}, {P::PName, r->PhysicalName()}, {P::Schema, QString()},
                            {P::Comment, r->Definition()}}});

    auto wanted = [&](P p) {
        switch (p) {
        case P::LName:
            return o.PropLName;
        case P::PName:
            return o.PropPName;
        case P::Schema:
            return o.PropSchema;
        case P::Comment:
            return o.PropComment;
        case P::Default:
            return o.PropDefault;
        case P::DataType:
            // The case modes never touch a data type; only a replacement may change it.
            return o.PropDataType && o.RenameMode == rmReplace;
        }
        return false;
    };
    auto examined = [&](K k, P p) {
        if (!o.FullCompare)
            return true;
        if (p == P::Default || p == P::DataType)
            return k == K::Domain || k == K::Group || k == K::Attribute;
        // A relation's logical name is offered as an empty value, which a whole-value rule with an
        // empty PreString would match. Without CaseCompare it is left out of the comparison and
        // yields no row.
        if (k == K::Relation && p == P::LName)
            return o.CaseCompare;
        return true;
    };

    // Current names by scope. Tables and views share theirs; attributes and
    // indexes are scoped by their entity.
    const bool multi = IsSQLServerMultiDB(model.DBOption.DBType, model.DBOption.DBMulti);
    const QString user = model.DBOption.UserName;
    Scope lnames, pnames;
    auto entityOf = [](const TkrModelObject *obj, K k) -> QString {
        if (k == K::Attribute)
            return QString::number(quintptr(static_cast<const TkrAttribute *>(obj)->Entity()));
        if (k == K::Index)
            return QString::number(quintptr(static_cast<const TkrIndex *>(obj)->Entity()));
        return {};
    };
    // Also used for the physical names of domains, attributes and indexes. Logical and physical
    // names still do not mix, because they are counted in separate Scope objects.
    auto lscope = [&](K k, const TkrModelObject *obj) -> QString {
        switch (k) {
        case K::Domain:
            return u"D"_s;
        case K::Group:
            return u"G"_s;
        case K::Entity:
        case K::View:
            return u"T"_s;
        case K::Attribute:
            return u"A"_s + entityOf(obj, k);
        case K::Index:
            return u"I"_s + entityOf(obj, k);
        case K::Relation:
            return u"R"_s;
        }
        return QString();
    };
    // Call this for entities and views only: whatever is not an entity is cast to a view.
    auto tableMap = [&](const TkrModelObject *obj, K k) -> qint64 {
        if (!multi)
            return 0;
        if (k == K::Entity)
            return static_cast<const TkrEntityInstance *>(obj)->DBMappingID();
        return static_cast<const TkrViewInstance *>(obj)->DBMappingID();
    };
    // A table's physical key: its schema (the user's when empty) and name;
    // within its DB mapping in a multi-database model.
    auto tableKey = [&](qint64 map, const QString &schema, const QString &name) -> QString {
        return u"T%1"_s.arg(map) + QChar(0x1f) + (schema.isEmpty() ? user : schema) + QChar(0x1f) + name;
    };
    // All names are counted whatever kinds the option selects, because an object left out of the
    // renaming still occupies its name.
    for (TkrDomain *d : model.Domains()) {
        lnames.AddCurrent(Key(u"D"_s, d->Name()));
        pnames.AddCurrent(Key(u"D"_s, d->ColumnName()));
    }
    for (TkrDomainGroup *g : model.DomainGroups())
        lnames.AddCurrent(Key(u"G"_s, g->Name()));
    for (TkrEntityInstance *e : model.Entities()) {
        lnames.AddCurrent(Key(u"T"_s, e->Name()));
        pnames.AddCurrent(tableKey(0, e->Schema(), e->PhysicalName()));
        // A mapped table is counted twice, under 0 and under its mapping. A row of a table with
        // mapping 3 thus looks only at tables of mapping 3, while a row of an unmapped table looks
        // at the current names of all tables. Either way its own name is counted once under the
        // key it uses, which is what Clash subtracts.
        if (multi && e->DBMappingID() != 0)
            pnames.AddCurrent(tableKey(e->DBMappingID(), e->Schema(), e->PhysicalName()));
        // The entity's address serves as its identity and must be formatted exactly as in
        // entityOf, or the rows' keys would never meet these.
        const QString es = QString::number(quintptr(e));
        for (TkrAttribute *a : e->Attributes()) {
            lnames.AddCurrent(Key(u"A"_s + es, a->Name()));
            pnames.AddCurrent(Key(u"A"_s + es, a->ColumnName()));
        }
        for (TkrIndex *x : e->Indexes()) {
            lnames.AddCurrent(Key(u"I"_s + es, x->Name()));
            pnames.AddCurrent(Key(u"I"_s + es, x->PhysicalName()));
        }
    }
    for (TkrViewInstance *v : model.Views()) {
        lnames.AddCurrent(Key(u"T"_s, v->Name()));
        pnames.AddCurrent(tableKey(0, v->Schema(), v->PhysicalName()));
        if (multi && v->DBMappingID() != 0)
            pnames.AddCurrent(tableKey(v->DBMappingID(), v->Schema(), v->PhysicalName()));
    }

    // The new values, and the keys they give.
    struct Pending
    {
        // Index into offers, which must not be reordered or shortened while pending entries exist.
        qsizetype offer;
        P prop;
        QString oldValue, newValue;
        QString newKey, ownKey; // scope keys; empty: no clash check
        // Set for a relation's names: their rows are listed but never usable, in line with
        // ApplyRenameRows, which writes only a relation's comment.
        bool clashAlways = false;
    };
    QList<Pending> pending;
    // Remembers tables whose new physical key is already counted. If schema and name both change,
    // the shared key counts 1 and each row subtracts 1, so neither clashes; counted twice, each
    // row would clash with its sibling.
    QHash<TkrModelObject *, bool> tableKeyAdded;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const Offer &of = offers[i];
        const bool isTable = of.kind == K::Entity || of.kind == K::View;
        QString schemaNow, pnameNow;
        // Schema and name are picked out first, because the key of either row needs both.
        for (const auto &[p, v] : of.values) {
            if (p == P::Schema)
                schemaNow = v;
            if (p == P::PName)
                pnameNow = v;
        }
        const qint64 map = isTable ? tableMap(of.obj, of.kind) : 0;
        const QString newTableKey = isTable ? tableKey(map, RenameValue(o, schemaNow, examined(of.kind, P::Schema)),
                                                       RenameValue(o, pnameNow, examined(of.kind, P::PName)))
                                            : QString();
        const QString ownTableKey = isTable ? tableKey(map, schemaNow, pnameNow) : QString();
        for (const auto &[p, oldValue] : of.values) {
            if (!wanted(p))
                continue;
            const QString newValue = RenameValue(o, oldValue, examined(of.kind, p));
            // An unchanged value needs no row and no new key; the name it keeps is already among
            // the current ones.
            if (newValue == oldValue)
                continue;
            Pending pd{i, p, oldValue, newValue, {}, {}, false};
            if (p == P::LName || p == P::PName) {
                if (of.kind == K::Relation) {
                    pd.clashAlways = true;
                } else if (p == P::PName && isTable) {
                    pd.newKey = newTableKey;
                    pd.ownKey = ownTableKey;
                } else if (!(p == P::PName && of.kind == K::Group)) {
                    // Old and new value share one scope, so ownKey equals the key counted for this
                    // object earlier.
                    const QString s = lscope(of.kind, of.obj);
                    pd.newKey = Key(s, newValue);
                    pd.ownKey = Key(s, oldValue);
                }
            } else if (p == P::Schema && isTable) {
                pd.newKey = newTableKey;
                pd.ownKey = ownTableKey;
            }
            if (!pd.newKey.isEmpty()) {
                // The same choice is made again when the rows are judged; the two must agree, or
                // Clash would subtract a name that was never counted there.
                Scope &sc = p == P::LName ? lnames : pnames;
                // A table's schema and name rows give one new key.
                if (!(isTable && p != P::LName) || !tableKeyAdded.value(of.obj)) {
                    sc.AddNew(pd.newKey);
                    if (isTable && p != P::LName)
                        tableKeyAdded.insert(of.obj, true);
                }
            }
            pending.append(pd);
        }
    }

    QList<TkrRenameRow> rows;
    rows.reserve(pending.size());
    for (const Pending &pd : pending) {
        const Offer &of = offers[pd.offer];
        TkrRenameRow row;
        row.Object = of.obj;
        row.Kind = of.kind;
        row.Prop = pd.prop;
        row.Caption = of.caption;
        row.Image = of.image;
        row.Property = QString::fromUtf16(PropName(pd.prop));
        row.OldValue = pd.oldValue;
        row.NewValue = pd.newValue;
        // Rows without a key, such as comments and default values, keep Usable at its default of
        // true.
        if (pd.clashAlways) {
            row.Usable = false;
        } else if (!pd.newKey.isEmpty()) {
            const Scope &sc = pd.prop == P::LName ? lnames : pnames;
            row.Usable = !sc.Clash(pd.newKey, pd.ownKey, true);
        }
        // Each usable row starts out ticked and each clashing one unticked.
        row.Checked = row.Usable;
        rows.append(row);
    }
    return rows;
}

// Row order is kept, and each setter that is called counts as one change, so an object with two
// applied rows counts 2.
int ApplyRenameRows(TkrModelInstance &model, const QList<TkrRenameRow> &rows)
{
    using P = TkrRenameProp;
    using K = TkrRenameKind;
    int changed = 0;
    for (const TkrRenameRow &r : rows) {
        // Usable is tested as well, so a clashing row stays out even if it has been ticked.
        if (!r.Checked || !r.Usable)
            continue;
        const QString &v = r.NewValue;
        // Cleared when the kind has no setter for the property, such as the schema of a domain;
        // that row is passed over and not counted.
        bool done = true;
        switch (r.Kind) {
        case K::Domain: {
            auto *d = static_cast<TkrDomain *>(r.Object);
            switch (r.Prop) {
            case P::LName: d->SetName(v); break;
            case P::PName: d->SetColumnName(v); break;
            case P::Comment: d->SetDefinition(v); break;
            case P::Default: d->SetDefaultValue(v); break;
            case P::DataType: d->SetDataType(v); break;
            default: done = false;
            }
            break;
        }
        case K::Group: {
            auto *g = static_cast<TkrDomainGroup *>(r.Object);
            switch (r.Prop) {
            case P::LName: g->SetName(v); break;
            case P::Comment: g->SetDefinition(v); break;
            case P::Default: g->SetDefaultValue(v); break;
            case P::DataType: g->SetDataType(v); break;
            default: done = false;
            }
            break;
        }
        case K::Entity: {
            auto *e = static_cast<TkrEntityInstance *>(r.Object);
            switch (r.Prop) {
            case P::LName: e->SetName(v); break;
            case P::PName: e->SetPhysicalName(v); break;
            case P::Schema: e->SetSchema(v); break;
            case P::Comment: e->SetDefinition(v); break;
            default: done = false;
            }
            break;
        }
        case K::Attribute: {
            auto *a = static_cast<TkrAttribute *>(r.Object);
            switch (r.Prop) {
            case P::LName: a->SetName(v); break;
            case P::PName: a->SetColumnName(v); break;
            case P::Comment: a->SetDefinition(v); break;
            case P::Default: a->SetDefaultValue(v); break;
            case P::DataType: a->SetDataType(v); break;
            default: done = false;
            }
            break;
        }
        case K::Index: {
            auto *x = static_cast<TkrIndex *>(r.Object);
            switch (r.Prop) {
            case P::LName: x->SetName(v); break;
            case P::PName: x->SetPhysicalName(v); break;
            case P::Comment: x->SetDefinition(v); break;
            default: done = false;
            }
            break;
        }
        case K::View: {
            auto *w = static_cast<TkrViewInstance *>(r.Object);
            switch (r.Prop) {
            case P::LName: w->SetName(v); break;
            case P::PName: w->SetPhysicalName(v); break;
            case P::Schema: w->SetSchema(v); break;
            case P::Comment: w->SetDefinition(v); break;
            default: done = false;
            }
            break;
        }
        case K::Relation: {
            auto *rel = static_cast<TkrRelationInstance *>(r.Object);
            if (r.Prop == P::Comment)
                rel->SetDefinition(v);
            else
                done = false;
            break;
        }
        }
        if (done)
            ++changed;
    }
    // The model is left unmarked when no setter was called.
    if (changed > 0)
        model.SetModified(true);
    return changed;
}
