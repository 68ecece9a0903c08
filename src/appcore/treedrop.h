#pragma once
// Drops on the object tree: an entity box onto another page's node, an
// attribute onto the domains (a new domain), a domain onto a group or the
// domains folder (moves it). Decided and carried out without widgets.

class TkrObjectTree;
struct TkrObjectNode;
class TkrModelInstance;
class TkrAttribute;
class TkrDomain;

enum class TkrTreeDrop { None, FigureToPage, AttributeToDomains, DomainToGroup };

// What dropping source on target would do; None when the drop is refused.
TkrTreeDrop TreeDropAction(const TkrObjectNode *source, const TkrObjectNode *target);
// Carries the drop out and keeps the tree in step; false when refused.
bool PerformTreeDrop(TkrObjectTree &tree, const TkrObjectNode *source, const TkrObjectNode *target);
// A new domain outside every group from an attribute's names and values;
// names made unique among the domains.
TkrDomain *MakeDomainFromAttribute(TkrModelInstance &model, const TkrAttribute *attr);
// コピーの作成: a new domain like source, in source's group.
TkrDomain *CopyDomain(TkrModelInstance &model, const TkrDomain *source);
