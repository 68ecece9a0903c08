#pragma once
// The subtype junction: a 24 x 24 box that shows one subtype grouping on one
// page, between the supertype's box and the subtypes' boxes, with the
// discriminator's name beside its top-right corner.

#include "diagram/drawobject.h"

class TkrSubTypeInstance;
class TkrXmlElement;

class TkrSubType : public TkrRectObject
{
public:
    // Without an instance a new subtype is created in the model root. The
    // figure registers with its subtype for its whole life.
    TkrSubType(TkrModelView *AOwner, TkrSubTypeInstance *AInstance);
    ~TkrSubType() override;

    // Reads "SUBTYPE". A subtype missing from the model raises the internal
    // error for a file (IDSign >= 0) and gives none for a paste.
    static TkrSubType *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;

    TkrSubTypeInstance *Instance() const { return FInstance; }
    TkrModelObject *ModelObject() const override;

    // The supertype's box: sets the subtype's parent and links it to the
    // junction, unless it already is the parent.
    void SetParentEntity(TkrRectObject *AEntity);
    // A subtype's box: adds it to the subtype and links the junction to it,
    // unless a link already joins the two on this page.
    void AddChildEntity(TkrRectObject *AEntity);
    // Takes the entity out of the subtype; its links go with its relationship.
    void RemoveChildEntity(TkrRectObject *AEntity);

    void ChangingRect() override;
    void ChangedRect() override;
    void Draw(QPainter &painter) override;
    void ChangedModelType() override;
    void Invalidate() override;
    void SetDefaultStyle() override;
    void Paint(QPainter &painter, const TRect &R, double Zoom) override;

    // The discriminator's name as the page shows it; empty for none.
    QString LabelText() const;
    // The label's box at the given zoom with its top-left corner at (x, y);
    // empty for no label.
    TRect LabelRect(int x, int y, double Zoom) const;
    // Draws the label with its top-left corner at (x, y), beside the box's
    // top-right corner. The canvas, paper and image copies all draw it here,
    // after the figures, since it lies outside the junction's own box.
    void PaintLabel(QPainter &painter, int x, int y, double Zoom) const;

protected:
    // The junction's size is fixed in model units.
    void KeepMinimumSize() override {}

private:
    TkrSubTypeInstance *FInstance; // not owned
};
