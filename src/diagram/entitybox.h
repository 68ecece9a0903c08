#pragma once
// The boxes of entities and views: title, key and other rows at the page's
// show level, sizing, row hit tests and their elements "ENTITY" and "VIEW".
//
// Sizes are measured in model units (text at zoom 1); painting measures again
// at the page's zoom, so rows scale with the text and not with the box.

#include "diagram/drawobject.h"

class TkrEntityInstance;
class TkrViewInstance;
class TkrXmlElement;

class TkrEntity : public TkrRectObject
{
public:
    // Shows AInstance on AOwner; none creates a new entity in the model with
    // the next ID. Joins RItems and Entities, takes the style and sizes itself.
    TkrEntity(TkrModelView *AOwner, TkrEntityInstance *AInstance)
        : TkrEntity(AOwner, AInstance, true)
    {
    }
    ~TkrEntity() override;

    // Creates the box an "ENTITY" element describes. Raises the internal
    // error when its ID, times the sign of IDSign, names no entity.
    static TkrEntity *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;
    void ChangedModelType() override;
    void CalcSize() override;
    void SetDefaultStyle() override;
    void Paint(QPainter &painter, const TRect &R, double Zoom) override;

    // The attribute index of the row under a zoomed page point; -1 for the
    // title or no row.
    int HitTestAttr(int X, int Y) const;
    // The rectangle of a row (-1: the title) in window coordinates; an empty
    // rectangle for a row not drawn at the current level.
    TRect GetAttrRect(int Index) const;

    TkrModelObject *ModelObject() const override;
    TkrEntityInstance *Instance() const { return FInstance; }
    QString Name() const;

private:
    // A box read from a file takes its stored size: measuring it first would
    // be work thrown away on every open.
    TkrEntity(TkrModelView *AOwner, TkrEntityInstance *AInstance, bool measure);

    TkrEntityInstance *FInstance; // not owned
};

class TkrView : public TkrRectObject
{
public:
    TkrView(TkrModelView *AOwner, TkrViewInstance *AInstance)
        : TkrView(AOwner, AInstance, true)
    {
    }
    ~TkrView() override;

    static TkrView *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &w) const override;
    void ChangedModelType() override;
    void CalcSize() override;
    void SetDefaultStyle() override;
    void Paint(QPainter &painter, const TRect &R, double Zoom) override;
    bool IsViewBox() const override { return true; }

    int HitTestAttr(int X, int Y) const;
    TRect GetAttrRect(int Index) const;

    TkrModelObject *ModelObject() const override;
    TkrViewInstance *Instance() const { return FInstance; }
    QString Name() const;

private:
    TkrView(TkrModelView *AOwner, TkrViewInstance *AInstance, bool measure);

    TkrViewInstance *FInstance; // not owned
};
