#pragma once
// The rules of the domain, domain-group and DB-mapping editors without their
// widgets: what a form shows for an object, the checks before a register and
// the order in which a register writes the object back (its setters hand
// the changes on to the attributes or domains that follow it).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrModelObject;
class TkrDomain;
class TkrDomainGroup;
class TkrDBMapping;
class TkrAttribute;

// The choice of one of the editors' combo boxes: nothing selected, the empty
// first entry, or an entry with its object.
struct TkrComboPick
{
    bool Selected = false;
    TkrModelObject *Object = nullptr; // not owned

    static TkrComboPick Nothing() { return {}; }
    static TkrComboPick Empty() { return {true, nullptr}; }
    // Nothing for none: a form that has no object selects no entry.
    static TkrComboPick Of(TkrModelObject *o) { return {o != nullptr, o}; }
    bool operator==(const TkrComboPick &o) const = default;
};

// What the domain editor (and, with GroupName, the group editor) shows.
struct TkrDomainFields
{
    QString GroupName;  // group editor: the group's own name
    QString Name;       // the domain's name; the group's preset domain name
    QString ColumnName; // the column name; the group's preset column name
    TkrComboPick Group; // domain editor: the group combo
    QString DataType;
    QString Length; // the number edits' texts; empty for 0
    QString Scale;
    bool NotNull = false;
    TkrComboPick Default;
    QString DefaultValue;
    TkrComboPick Rule;
    QString RuleValue;
    TkrComboPick CodeDefine;
    QString Definition;
    bool operator==(const TkrDomainFields &o) const = default;
};

// The user chose an entry of the default (rule) combo: a shared object puts
// its value into the memo, the empty entry leaves the memo's text.
void ChooseShared(TkrComboPick &pick, QString &value, const TkrComboPick &choice);

// The length and scale rules of a type for the model's target type; a type
// the table does not list takes neither.
struct TkrDomainTypeRules
{
    TkrLengthType Length = ltNone;
    TkrLengthType Scale = ltNone;
    int DefaultLength = 0;
    int DefaultScale = 0;

    bool LengthEnabled() const { return Length == ltOptional || Length == ltMandatory; }
    bool ScaleEnabled() const { return Scale == ltOptional || Scale == ltMandatory; }
};
TkrDomainTypeRules DomainTypeRules(const TkrModelInstance &model, const QString &type);
// The number edits after the user chose a type: a disabled edit shows 0, an
// enabled one takes the type's non-zero defaults.
void ApplyDomainTypeChange(const TkrDomainTypeRules &rules, QString &length, QString &scale);
// The text a number edit shows for a stored value (empty for 0).
QString DomainNumberText(int v);

// The domain editor's form for d; for a new domain (d none) the presets of
// the group named groupName (a-z folded), else the option defaults. changed
// tells whether the form counts as edited already (a new domain from presets).
TkrDomainFields LoadDomainFields(const TkrModelInstance &model, const TkrDomain *d, const QString &groupName,
                                 bool *changed = nullptr);
// The group editor's form for g; option defaults for a new group.
TkrDomainFields LoadGroupFields(const TkrModelInstance &model, const TkrDomainGroup *g);

// Which control a refused check points at.
enum class TkrDomainField { None, GroupName, Name, ColumnName, DataType, Length, Scale };
struct TkrFieldCheck
{
    QString Message; // empty when the form passes
    TkrDomainField Field = TkrDomainField::None;
    bool Passed() const { return Message.isEmpty(); }
};

// Trims the texts of f (the editor writes them back into its controls), then
// checks them in the order name, column name, type, length, scale. A name
// another domain has already, a-z folded, is refused.
TkrFieldCheck CheckDomainFields(const TkrModelInstance &model, const TkrDomain *d, TkrDomainFields &f);
TkrFieldCheck CheckGroupFields(const TkrModelInstance &model, const TkrDomainGroup *g, TkrDomainFields &f);

// Writes a checked form back, creating the object when d (g) is none; the
// object is returned. Marks nothing in the tree; the model is marked by the setters.
TkrDomain *SaveDomainFields(TkrModelInstance &model, TkrDomain *d, const TkrDomainFields &f);
TkrDomainGroup *SaveGroupFields(TkrModelInstance &model, TkrDomainGroup *g, const TkrDomainFields &f);

// The attributes that use d, entity by entity in model order.
QList<TkrAttribute *> DomainUsers(const TkrModelInstance &model, const TkrDomain *d);

// One row of the domain list: its texts by column (ドメイン名, カラム名,
// グループ, データ型, デフォルト, 制約, 定義情報, 使用数, コード定義) and
// whether it has a code-set cell.
struct TkrDomainRow
{
    TkrDomain *Domain = nullptr; // not owned
    QStringList Texts;
    int Uses = 0; // attributes that use the domain
    bool HasCodeDefine = false;
};
// How many attributes use each domain, in one pass over the model.
QHash<const TkrModelObject *, int> DomainUseCounts(const TkrModelInstance &model);
// Whether the domain list shows d under the group node text groupText: all
// for empty text or "ドメイン", else the domains of groups of that name.
bool DomainShownInGroup(const TkrDomain *d, const QString &groupText);
// The list's texts of d with its use count.
QStringList DomainRowTexts(const TkrDomain *d, int uses);
// The domain list's rows in model order: those of the groups named
// groupText exactly (all for empty text or "ドメイン"), whose logical or
// physical name in upper case contains find. One pass counts the uses.
QList<TkrDomainRow> DomainListRows(const TkrModelInstance &model, const QString &groupText, const QString &find);

// コピーの作成: a new domain after source in source's group, unique names
// (one new name for both when source's names are equal), linked to source's
// rule and code set, not to its shared default.
TkrDomain *DuplicateDomain(TkrModelInstance &model, const TkrDomain *source);

// The DB-mapping editor's check: an empty name, or a name another mapping
// has already (a-z folded). Empty when it passes.
QString CheckDBMappingName(const TkrModelInstance &model, const TkrDBMapping *m, const QString &name);
// Writes the editor's values back, creating the mapping when m is none.
TkrDBMapping *SaveDBMappingFields(TkrModelInstance &model, TkrDBMapping *m, const QString &name, TColor color,
                                  const QString &database);
