/*
 * Decides and carries out drops between two nodes of the object tree. TreeDropAction chooses the
 * action from the node kinds and changes nothing, so it can be asked at any time. PerformTreeDrop
 * asks it again itself, then changes the model, brings the tree in step and marks the document
 * modified. The order matters, as the tree is updated from objects that must already exist or have
 * their new group.
 */
#include "appcore/treedrop.h"

#include "appcore/objecttree.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/pagedrop.h"
#include "editorrules/domainedit.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"

TkrTreeDrop TreeDropAction(const TkrObjectNode *source, const TkrObjectNode *target)
{
    if (!source || !target || source == target)
        return TkrTreeDrop::None;
    switch (source->Kind) {
    case tkEntityFigure: {
        if (target->Kind != tkModel)
            return TkrTreeDrop::None;
        // Refused when the page shows an entity of that name already.
        const QString name = source->Object<TkrEntity>()->Instance()->Name();
        for (const TkrEntity *e : target->Object<TkrModelView>()->Entities())
            if (SameTextAZ(e->Instance()->Name(), name))
                return TkrTreeDrop::None;
        return TkrTreeDrop::FigureToPage;
    }
    case tkAttribute:
        // The three targets act alike: PerformTreeDrop makes a new domain without reading the
        // target, so the domain or group dropped on is not changed and gains no member.
        return target->Kind == tkDomain || target->Kind == tkDomainGroup || target->Kind == tkDomains
                   ? TkrTreeDrop::AttributeToDomains
                   : TkrTreeDrop::None;
    case tkDomain:
        // Unlike an attribute, a domain is refused on another domain; only a group or the domains
        // folder can take it.
        return target->Kind == tkDomainGroup || target->Kind == tkDomains ? TkrTreeDrop::DomainToGroup
                                                                         : TkrTreeDrop::None;
    default:
        return TkrTreeDrop::None;
    }
}

namespace {
// A new domain with unique names after an attribute's values.
TkrDomain *NewDomainFrom(TkrModelInstance &model, const TkrAttribute *src)
{
    auto *d = new TkrDomain(&model, model.MaxID());
    d->SetName(model.Domains().GetUniqueName(d, src->Name(), 1));
    d->SetColumnName(model.Domains().GetUniqueName(d, src->ColumnName(), 1));
    d->SetDataType(src->DataType());
    d->SetDataLength(src->DataLength());
    d->SetDataScale(src->DataScale());
    d->SetNotNull(src->NotNull());
    d->SetDefaultValue(src->DefaultValue());
    // The rule links only through its ID switch.
    if (src->Rule())
        d->SetRuleID(src->Rule()->ID());
    d->SetRule(src->Rule());
    d->SetRuleValue(src->RuleValue());
    d->SetCodeDefine(src->CodeDefine());
    d->SetDefinition(src->Definition());
    return d;
}
} // namespace

TkrDomain *MakeDomainFromAttribute(TkrModelInstance &model, const TkrAttribute *attr)
{
    return NewDomainFrom(model, attr);
}

TkrDomain *CopyDomain(TkrModelInstance &model, const TkrDomain *source)
{
    return DuplicateDomain(model, source);
}

bool PerformTreeDrop(TkrObjectTree &tree, const TkrObjectNode *source, const TkrObjectNode *target)
{
    TkrModel *doc = tree.Document();
    const TkrTreeDrop action = TreeDropAction(source, target);
    if (!doc || action == TkrTreeDrop::None)
        return false;
    switch (action) {
    case TkrTreeDrop::FigureToPage: {
        // Same place as on its own page.
        const TkrEntity *f = source->Object<TkrEntity>();
        auto *page = target->Object<TkrModelView>();
        auto *box = dynamic_cast<TkrEntity *>(DropObject(page, f->Instance(), nullptr, f->Left(), f->Top()));
        // A null result, or a figure that is no entity box, ends the drop before the tree node is
        // added and the page made active.
        if (!box)
            return false;
        tree.AddTreeEntity(tree.FindTreeModel(page), box, true);
        doc->SetActiveModelView(page);
        break;
    }
    case TkrTreeDrop::AttributeToDomains: {
        TkrDomain *d = MakeDomainFromAttribute(*doc->Instance(), source->Object<TkrAttribute>());
        tree.AddTreeDomain(d, true);
        if (TkrObjectNode *f = tree.Folder(tkDomains))
            f->Expanded = true;
        break;
    }
    case TkrTreeDrop::DomainToGroup: {
        auto *d = source->Object<TkrDomain>();
        // The domains folder stands for no group, so a drop there takes the domain out of the
        // group it was in.
        d->SetDomainGroup(target->Kind == tkDomainGroup ? target->Object<TkrDomainGroup>() : nullptr);
        tree.SetTreeDomains();
        // Looked up only after SetTreeDomains, so the flags land on the nodes the tree holds now.
        // The folder and its direct children are opened, deeper levels are left as they are.
        if (TkrObjectNode *f = tree.Folder(tkDomains)) {
            f->Expanded = true;
            for (auto &c : f->Children)
                c->Expanded = true;
        }
        break;
    }
    case TkrTreeDrop::None:
        return false;
    }
    // Reached only by a drop that was carried out; each refusal above has already returned false
    // without setting the flag.
    doc->SetModified(true);
    return true;
}
