#pragma once
// The links that show structure: from a supertype's box to its subtype
// junction and from the junction to each subtype's box, and from a view's
// box to the boxes of the tables and views it reads.

#include "diagram/connectline.h"

class TkrSubTypeInstance;
class TkrRelationInstance;
class TkrViewInstance;
class TkrXmlElement;

class TkrSubTypeRelation : public TkrLineObject
{
public:
    // A link to an entity's box carries the group's relationship that leads
    // to that entity, when there is one. No group raises the internal error.
    TkrSubTypeRelation(TkrModelView *AOwner, TkrSubTypeInstance *AInstance, TkrRectObject *AParentItem,
                       TkrRectObject *AChildItem);
    ~TkrSubTypeRelation() override;

    // Reads "SRELATION". A group, object or box missing from the page raises
    // the internal error for a file (IDSign >= 0) and gives none for a paste.
    static TkrSubTypeRelation *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;

    TkrSubTypeInstance *SubTypeInstance() const { return FSubTypeInstance; }
    TkrRelationInstance *RelationInstance() const { return FRelationInstance; }

    void ChangedModelType() override;
    void SetDefaultStyle() override;
    void CalcRect() override;
    // A subtype group runs downward: into the junction's top, out of its bottom.
    void CalcAnchor() override;
    void Paint(QPainter &painter, int DX, int DY, double Zoom) override;

private:
    TkrSubTypeInstance *FSubTypeInstance;   // not owned
    TkrRelationInstance *FRelationInstance; // not owned; may be none
};

class TkrViewRelation : public TkrLineObject
{
public:
    // Registers with the view's links. No view raises the internal error.
    TkrViewRelation(TkrModelView *AOwner, TkrViewInstance *AInstance, TkrRectObject *AParentItem,
                    TkrRectObject *AChildItem);
    ~TkrViewRelation() override;

    // Reads "VRELATION", with the rules of "SRELATION".
    static TkrViewRelation *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;

    TkrViewInstance *Instance() const { return FInstance; }

    // Shown by the view's show type, and only while the page shows view links.
    void ChangedModelType() override;
    void SetDefaultStyle() override;
    void Paint(QPainter &painter, int DX, int DY, double Zoom) override;

private:
    TkrViewInstance *FInstance; // not owned
};

// Lets the model create view links; installed by every diagram.
void InstallDiagramFigureFactory();
