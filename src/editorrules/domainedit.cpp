/*
 * Turns domains, domain groups and DB mappings into plain form values and back, without touching a
 * widget. A load fills TkrDomainFields from an object, a group's presets or gOption; a check trims
 * those same fields in place and returns the first refusal; a save writes them through the
 * setters, creating the object when it is given none. The saves neither trim nor check, so the
 * matching check has to pass on the same fields first. Load, check and save share the length and
 * scale rules that DomainTypeRules reads from the model's type table. The domain list's rows, use
 * counts and the copy of a domain are built here too.
 */
#include "editorrules/domainedit.h"

#include <QHash>

#include "common/kroption.h"
#include "common/krutils.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;

namespace {

// Blanks and control characters off both ends.
QString TrimControls(const QString &s)
{
    // b and e close in on the kept text [b, e). A text of blanks alone ends with b == e and gives
    // an empty string, which the checks then refuse as not entered. Inner blanks stay: " A B\t"
    // gives "A B".
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) <= u' ')
        ++b;
    while (e > b && s.at(e - 1) <= u' ')
        --e;
    return s.mid(b, e - b);
}

// The number of an edit: 0 when empty or not a number.
int EditNumber(const QString &s)
{
    // A number too big for int fails in toInt as well, so "99999999999" gives 0 just as "abc"
    // does.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString EnterText(const QString &what)
{
    return what + u"を入力して下さい。"_s;
}

QString ExistsText(const QString &what)
{
    return u"同じ"_s + what + u"が既に存在しています。"_s;
}

// Another item of list whose name (read by nameOf) equals name with a-z folded.
template <class List, class Self, class NameOf>
bool NameTaken(const List &list, const Self *self, const QString &name, NameOf nameOf)
{
    // self is passed over so that an object may keep its own name on a second register; for a new
    // object self is null and the whole list is compared. The name is folded once, before the
    // loop.
    const QString folded = FoldAZ(name);
    for (auto *p : list)
        if (p != self && FoldAZ(nameOf(p)) == folded)
            return true;
    return false;
}

// Names and the type lose control characters at both ends through TrimControls, the longer texts
// go through TrimBlank instead. Length and Scale are left alone, which is why their readers trim
// them again.
void TrimFields(TkrDomainFields &f)
{
    f.GroupName = TrimControls(f.GroupName);
    f.Name = TrimControls(f.Name);
    f.ColumnName = TrimControls(f.ColumnName);
    f.DataType = TrimControls(f.DataType);
    f.DefaultValue = TrimBlank(f.DefaultValue);
    f.RuleValue = TrimBlank(f.RuleValue);
    f.Definition = TrimBlank(f.Definition);
}

// The length and scale the form stores: 0 where the type takes none.
std::pair<int, int> StoredLengthScale(const TkrModelInstance &model, const TkrDomainFields &f)
{
    // The edits' texts are ignored when the type takes no such number: a "10" left in Length is
    // stored as 0 once the type has no length.
    const TkrDomainTypeRules r = DomainTypeRules(model, f.DataType);
    return {r.LengthEnabled() ? EditNumber(f.Length) : 0, r.ScaleEnabled() ? EditNumber(f.Scale) : 0};
}

// The scale edit of a type with a length shows 0 rather than nothing.
void ScaleZeroRule(const TkrModelInstance &model, TkrDomainFields &f)
{
    // The test is on the length rule, not the scale rule, and a scale already filled in is kept.
    // DataType has to be set in f before this runs.
    const TkrLengthType l = DomainTypeRules(model, f.DataType).Length;
    if ((l == ltOptional || l == ltMandatory) && f.Scale.isEmpty())
        f.Scale = u"0"_s;
}

// Wraps a linked object for a combo; a null link becomes "nothing selected", not the empty entry,
// and SaveDomainFields treats those two differently for default and rule.
template <class T> TkrComboPick PickOf(T *o)
{
    return TkrComboPick::Of(o);
}

// Serves domains and groups alike, as both offer the same getters. The type goes in first because
// ScaleZeroRule looks it up from f.
template <class Src> void LoadValues(const TkrModelInstance &model, const Src *s, TkrDomainFields &f)
{
    f.DataType = s->DataType();
    f.Length = DomainNumberText(s->DataLength());
    f.Scale = DomainNumberText(s->DataScale());
    ScaleZeroRule(model, f);
    f.NotNull = s->NotNull();
    f.Default = PickOf(s->Default());
    f.DefaultValue = s->DefaultValue();
    f.Rule = PickOf(s->Rule());
    f.RuleValue = s->RuleValue();
    f.CodeDefine = PickOf(s->CodeDefine());
    f.Definition = s->Definition();
}

// Sets the type, numbers and NotNull only; the combos stay at "nothing selected" and the texts
// empty. Callers run ScaleZeroRule afterwards.
void LoadOptionDefaults(TkrDomainFields &f)
{
    f.DataType = gOption.AttrDataType;
    f.Length = DomainNumberText(gOption.AttrLength);
    f.Scale = DomainNumberText(gOption.AttrScale);
    f.NotNull = gOption.AttrNotNull;
}

// Null comes back for no selection, for the empty entry and for an object of another class, so a
// caller that must tell the first two apart has to look at Selected itself.
template <class T> T *PickObject(const TkrComboPick &p)
{
    return p.Selected ? dynamic_cast<T *>(p.Object) : nullptr;
}

} // namespace

// The cast fails on a null object, so the empty entry changes the pick but not the text.
void ChooseShared(TkrComboPick &pick, QString &value, const TkrComboPick &choice)
{
    pick = choice;
    if (const auto *s = dynamic_cast<const TkrSharedDefinition *>(choice.Object))
        value = s->Value();
}

// When FindType has no entry for the type under the model's DBType, r keeps its initial values:
// ltNone twice and defaults of 0, so both edits count as disabled.
TkrDomainTypeRules DomainTypeRules(const TkrModelInstance &model, const QString &type)
{
    TkrDomainTypeRules r;
    if (const TTypeTableItem *t = model.TypeTable().FindType(model.DBOption.DBType, type)) {
        r.Length = t->FLengthType;
        r.Scale = t->FScaleType;
        r.DefaultLength = t->FDefaultLength;
        r.DefaultScale = t->FDefaultScale;
    }
    return r;
}

// Clears first, then fills in defaults. With both edits enabled, a default length of 10 and a
// default scale of 0, the length becomes "10" and the scale keeps what the user had typed, since a
// default of 0 means there is none to offer.
void ApplyDomainTypeChange(const TkrDomainTypeRules &rules, QString &length, QString &scale)
{
    // A disabled edit holds 0, which it shows empty.
    if (!rules.LengthEnabled())
        length.clear();
    if (!rules.ScaleEnabled())
        scale.clear();
    // Defaults are considered only for a type with a length rule; with ltNone the default scale is
    // not used either.
    if (rules.Length != ltNone) {
        if (rules.DefaultLength != 0)
            length = QString::number(rules.DefaultLength);
        if (rules.DefaultScale != 0)
            scale = QString::number(rules.DefaultScale);
    }
}

// Only 0 turns into empty text; a negative value keeps its sign, so -1 gives "-1".
QString DomainNumberText(int v)
{
    return v == 0 ? QString() : QString::number(v);
}

TkrDomainFields LoadDomainFields(const TkrModelInstance &model, const TkrDomain *d, const QString &groupName,
                                 bool *changed)
{
    TkrDomainFields f;
    bool fromPresets = false;
    // Three sources in this order: the domain itself, the presets of the named group, the options.
    // An empty group name skips the lookup, and a name that is not found falls through to the
    // options.
    if (d) {
        f.Name = d->Name();
        f.ColumnName = d->ColumnName();
        f.Group = PickOf(d->DomainGroup());
        LoadValues(model, d, f);
    } else if (TkrDomainGroup *g = groupName.isEmpty() ? nullptr : model.DomainGroups().FindGName(groupName, false)) {
        // Preset values are not stored in any domain yet, so the form has to count as edited.
        fromPresets = true;
        f.Group = PickOf(g);
        f.Name = g->DomainName();
        f.ColumnName = g->ColumnName();
        LoadValues(model, g, f);
    } else {
        LoadOptionDefaults(f);
        ScaleZeroRule(model, f);
    }
    if (changed)
        *changed = fromPresets;
    return f;
}

TkrDomainFields LoadGroupFields(const TkrModelInstance &model, const TkrDomainGroup *g)
{
    TkrDomainFields f;
    if (g) {
        f.GroupName = g->Name();
        f.Name = g->DomainName();
        f.ColumnName = g->ColumnName();
        // Only lengths and scales above 0 are shown.
        LoadValues(model, g, f);
        // LoadValues lets negative numbers through as text, so they are cleared here. That can
        // empty the scale after its zero rule has run, hence the second run below: a stored scale
        // of -1 goes "-1", empty, then "0" for a type with a length.
        if (g->DataLength() < 0)
            f.Length.clear();
        if (g->DataScale() < 0)
            f.Scale.clear();
        ScaleZeroRule(model, f);
    } else {
        LoadOptionDefaults(f);
        ScaleZeroRule(model, f);
    }
    return f;
}

// f is changed even when the check refuses it, and only the first failure is reported. The
// emptiness tests rely on the trimming having run: a name of blanks is empty by then.
TkrFieldCheck CheckDomainFields(const TkrModelInstance &model, const TkrDomain *d, TkrDomainFields &f)
{
    TrimFields(f);
    using F = TkrDomainField;
    if (f.Name.isEmpty())
        return {EnterText(u"ドメイン名"_s), F::Name};
    if (NameTaken(model.Domains(), d, f.Name, [](const TkrDomain *p) { return p->Name(); }))
        return {ExistsText(u"ドメイン名"_s), F::Name};
    if (f.ColumnName.isEmpty())
        return {EnterText(u"カラム名"_s), F::ColumnName};
    // Logical and physical names are compared each within its own kind, so a column name may equal
    // another domain's logical name.
    if (NameTaken(model.Domains(), d, f.ColumnName, [](const TkrDomain *p) { return p->ColumnName(); }))
        return {ExistsText(u"カラム名"_s), F::ColumnName};
    if (f.DataType.isEmpty())
        return {EnterText(u"データタイプ"_s), F::DataType};
    const TkrDomainTypeRules r = DomainTypeRules(model, f.DataType);
    // Only emptiness is refused here; "0" counts as entered.
    if (r.Length == ltMandatory && f.Length.trimmed().isEmpty())
        return {EnterText(u"長さ"_s), F::Length};
    if (r.Scale == ltMandatory && f.Scale.trimmed().isEmpty())
        return {EnterText(u"精度"_s), F::Scale};
    return {};
}

// Only the group's own name is required. The presets, type included, may stay empty, as they
// merely prefill a new domain.
TkrFieldCheck CheckGroupFields(const TkrModelInstance &model, const TkrDomainGroup *g, TkrDomainFields &f)
{
    TrimFields(f);
    if (f.GroupName.isEmpty())
        return {EnterText(u"ドメイングループ名"_s), TkrDomainField::GroupName};
    if (NameTaken(model.DomainGroups(), g, f.GroupName, [](const TkrDomainGroup *p) { return p->Name(); }))
        return {ExistsText(u"ドメイングループ名"_s), TkrDomainField::GroupName};
    return {};
}

TkrDomain *SaveDomainFields(TkrModelInstance &model, TkrDomain *d, const TkrDomainFields &f)
{
    if (!d)
        d = new TkrDomain(&model, model.MaxID());
    d->SetName(f.Name);
    d->SetColumnName(f.ColumnName);
    d->SetDomainGroup(PickObject<TkrDomainGroup>(f.Group));
    d->SetDataType(f.DataType);
    // Worked out from the form's type, not from what the object held before.
    const auto [length, scale] = StoredLengthScale(model, f);
    d->SetDataLength(length);
    d->SetDataScale(scale);
    d->SetNotNull(f.NotNull);
    // The ID fields switch the link: a chosen default links by its own ID (it
    // is handed on to the attributes), the empty entry unlinks the domain
    // alone, no selection leaves it as it is.
    if (f.Default.Selected) {
        auto *def = PickObject<TkrDefault>(f.Default);
        d->SetDefaultID(def ? def->ID() : 0);
        d->SetDefault(def);
    }
    // Written after the link, so the memo's text from the form is the last value set.
    d->SetDefaultValue(f.DefaultValue);
    if (f.Rule.Selected) {
        auto *rule = PickObject<TkrRule>(f.Rule);
        d->SetRuleID(rule ? rule->ID() : 0);
        d->SetRule(rule);
    }
    d->SetRuleValue(f.RuleValue);
    // No Selected test here: both "nothing selected" and the empty entry clear the code set,
    // unlike the default and rule above.
    d->SetCodeDefine(PickObject<TkrCodeDefine>(f.CodeDefine));
    d->SetDefinition(f.Definition);
    return d;
}

TkrDomainGroup *SaveGroupFields(TkrModelInstance &model, TkrDomainGroup *g, const TkrDomainFields &f)
{
    if (!g)
        g = new TkrDomainGroup(&model, model.MaxID());
    g->SetName(f.GroupName);
    g->SetDomainName(f.Name);
    g->SetColumnName(f.ColumnName);
    g->SetDataType(f.DataType);
    const auto [length, scale] = StoredLengthScale(model, f);
    g->SetDataLength(length);
    g->SetDataScale(scale);
    g->SetNotNull(f.NotNull);
    // A group has no ID switch to set. Null from PickObject unlinks, also when nothing was
    // selected, where a domain would have kept its link.
    g->SetDefault(PickObject<TkrDefault>(f.Default));
    g->SetDefaultValue(f.DefaultValue);
    g->SetRule(PickObject<TkrRule>(f.Rule));
    g->SetRuleValue(f.RuleValue);
    g->SetCodeDefine(PickObject<TkrCodeDefine>(f.CodeDefine));
    g->SetDefinition(f.Definition);
    return g;
}

QList<TkrAttribute *> DomainUsers(const TkrModelInstance &model, const TkrDomain *d)
{
    QList<TkrAttribute *> out;
    // Without this exit a null d would match each attribute that has no domain.
    if (!d)
        return out;
    for (TkrEntityInstance *e : model.Entities())
        for (TkrAttribute *a : e->Attributes())
            if (a->DomainObject() == d)
                out.append(a);
    return out;
}

QHash<const TkrModelObject *, int> DomainUseCounts(const TkrModelInstance &model)
{
    // Domains nobody uses get no entry, so read the result with value(), which gives 0 for them.
    QHash<const TkrModelObject *, int> uses;
    for (TkrEntityInstance *e : model.Entities())
        for (TkrAttribute *a : e->Attributes())
            if (a->DomainObject())
                ++uses[a->DomainObject()];
    return uses;
}

bool DomainShownInGroup(const TkrDomain *d, const QString &groupText)
{
    // By the text, not the group: groups of one name show together.
    if (groupText.isEmpty() || groupText == u"ドメイン")
        return true;
    // A domain without a group is shown only in the unfiltered list.
    const TkrDomainGroup *g = d->DomainGroup();
    return g && g->Name() == groupText;
}

QStringList DomainRowTexts(const TkrDomain *d, int uses)
{
    // The length and scale are appended to the type: 10 and 2 give "(10, 2)", 10 and 0 give
    // "(10)". A scale without a length above 0 is not shown.
    QString type = d->DataType();
    if (d->DataLength() > 0)
        type += d->DataScale() > 0 ? u"(%1, %2)"_s.arg(d->DataLength()).arg(d->DataScale())
                                   : u"(%1)"_s.arg(d->DataLength());
    const TkrDomainGroup *g = d->DomainGroup();
    // The order is the list's column order, so a text added or moved here shifts the columns.
    return {d->Name(),
            d->ColumnName(),
            g ? g->Name() : QString(),
            type,
            ToOneLine(d->DefaultValue()),
            ToOneLine(d->RuleValue()),
            ToOneLine(d->Definition()),
            QString::number(uses),
            d->CodeDefine() ? d->CodeDefine()->Name() : QString()};
}

QList<TkrDomainRow> DomainListRows(const TkrModelInstance &model, const QString &groupText, const QString &find)
{
    // Counted once up front; asking DomainUsers for each row would walk all attributes again per
    // domain.
    const QHash<const TkrModelObject *, int> uses = DomainUseCounts(model);
    QList<TkrDomainRow> rows;
    rows.reserve(model.Domains().Count());
    for (TkrDomain *d : model.Domains()) {
        if (!DomainShownInGroup(d, groupText))
            continue;
        // find must arrive in upper case, as only the names are converted here; a lower-case
        // letter in it would match nothing.
        if (!find.isEmpty() && !d->Name().toUpper().contains(find) && !d->ColumnName().toUpper().contains(find))
            continue;
        TkrDomainRow r;
        r.Domain = d;
        r.Uses = uses.value(d);
        r.HasCodeDefine = d->CodeDefine() != nullptr;
        r.Texts = DomainRowTexts(d, r.Uses);
        rows.append(std::move(r));
    }
    return rows;
}

TkrDomain *DuplicateDomain(TkrModelInstance &model, const TkrDomain *s)
{
    auto *d = new TkrDomain(&model, model.MaxID());
    // The copy's own names count as taken: A/a gives A1 and a2.
    const TkrDomainList &list = model.Domains();
    d->SetName(list.GetUniqueName(nullptr, s->Name(), 0));
    // Equal source names reuse the copy's new name, so the pair stays equal. This needs SetName to
    // have run first.
    d->SetColumnName(s->Name() == s->ColumnName() ? d->Name() : list.GetUniqueName(nullptr, s->ColumnName(), 0));
    d->SetDomainGroup(s->DomainGroup());
    d->SetDataType(s->DataType());
    d->SetDataLength(s->DataLength());
    d->SetDataScale(s->DataScale());
    d->SetNotNull(s->NotNull());
    // Only the default's text is copied; the copy gets no link to the shared default.
    d->SetDefaultValue(s->DefaultValue());
    // The rule links only through its ID switch.
    if (TkrRule *r = s->Rule()) {
        d->SetRuleID(r->ID());
        d->SetRule(r);
    }
    d->SetRuleValue(s->RuleValue());
    d->SetDefinition(s->Definition());
    d->SetCodeDefine(s->CodeDefine());
    return d;
}

// The name is compared as given, without trimming, so blanks at its ends make it a different name.
QString CheckDBMappingName(const TkrModelInstance &model, const TkrDBMapping *m, const QString &name)
{
    if (name.isEmpty())
        return u"DBマッピング名称が設定されていません。"_s;
    if (NameTaken(model.DBMappings(), m, name, [](const TkrDBMapping *p) { return p->Name(); }))
        return u"DBマッピング名称'%1'はすでに使用されています。"_s.arg(name);
    return {};
}

TkrDBMapping *SaveDBMappingFields(TkrModelInstance &model, TkrDBMapping *m, const QString &name, TColor color,
                                  const QString &database)
{
    if (!m)
        m = new TkrDBMapping(&model, model.MaxID());
    // Stored as passed in; CheckDBMappingName has to have accepted this name for the same m.
    m->SetName(name);
    m->SetBackColor(color);
    m->SetDatabase(database);
    return m;
}
