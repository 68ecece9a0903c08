#pragma once
// The relationship line: one relationship between the boxes of its parent and
// child entity on one page, solid or dotted by type, with the end marks of
// the page's notation (IDEF1X or IE), verbs and the cardinality label.

#include "diagram/connectline.h"

class TkrRelationInstance;
class TkrXmlElement;

class TkrRelation : public TkrLineObject
{
public:
    // With an instance the boxes are its entities' boxes on the page; without
    // one a new relationship is created between the boxes' entities.
    TkrRelation(TkrModelView *AOwner, TkrRelationInstance *AInstance, TkrRectObject *PEntity = nullptr,
                TkrRectObject *CEntity = nullptr);
    ~TkrRelation() override;

    // Reads "RELATION". A relationship or entity box missing from the page
    // raises the internal error for a file (IDSign >= 0) and gives none for a
    // paste; a missing anchor or point fails with the file-format message
    // before anything is created.
    static TkrRelation *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;

    TkrRelationInstance *Instance() const { return FInstance; }

    void ChangedModelType() override;
    void SetDefaultStyle() override;
    // The line's area, widened for the verbs.
    void CalcRect() override;
    void Paint(QPainter &painter, int DX, int DY, double Zoom) override;

private:
    TkrRelationInstance *FInstance; // not owned
};

// The colours (not the styles and widths) and the font of the model's
// relation style: relationship lines, junctions and structure links wear them.
void TakeRelationStyle(TkrDrawObject &figure);

// Shared with the subtype links: the verbs centred above and below the
// middle of the pixel polyline, and the line's area widened to cover them.
void PaintVerbs(QPainter &painter, const TkrFont &font, double zoom, const TPointList &P,
                const QString &verbPtoC, const QString &verbCtoP);
void WidenForVerbs(TkrLineObject &line, const QString &verbPtoC, const QString &verbCtoP);
