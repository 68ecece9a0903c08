#pragma once
// What the model needs of the diagram figures that show its objects.
//
// The figures live in diagram/ (krcore, no widgets) and are owned by the page
// of one sub-model, TkrModelView, which the canvas widget shows; the model
// only sees this interface. Every figure class implements it, links itself to
// its model object with AddDrawObject in its constructor and unlinks itself
// with RemoveDrawObject in its destructor.

class TkrModelView; // the page of one sub-model, owner of its figures (diagram/modelview.h)
class TkrModelObject;

class TkrDrawObjectIntf
{
public:
    virtual ~TkrDrawObjectIntf() = default;

    // The canvas that shows the figure.
    virtual TkrModelView *OwnerView() const = 0;

    // Frees the figure. Must unlink it from its model object (RemoveDrawObject)
    // before returning: the model's destruction loop frees figures one by one.
    virtual void FreeFigure() = 0;

    // Re-read the show type of the model object and adapt the visibility.
    virtual void ChangedModelType() = 0;
    // Recompute the size from the current content of the model object.
    virtual void CalcSize() = 0;
    // Repaint.
    virtual void Invalidate() = 0;

    // Class tests the view code needs: a box figure, the box of a view.
    virtual bool IsRectObject() const { return false; }
    virtual bool IsViewBox() const { return false; }
    // A line figure: the box at its child end; none for boxes.
    virtual TkrDrawObjectIntf *GetChildItem() const { return nullptr; }
    // A box: the model object it shows (entity, view, subtype); none for free
    // shapes and lines. Links store their ends by this object's ID.
    virtual TkrModelObject *ModelObject() const { return nullptr; }
};

// Creates figures on behalf of the model (view links, drawn when a view's
// table list changes). The diagram layer installs one at start-up; without one
// the model creates no figures.
class TkrFigureFactory
{
public:
    virtual ~TkrFigureFactory() = default;
    // A view-link line from the view's box to the box of a table or view it
    // reads; the figure registers itself with the view.
    virtual TkrDrawObjectIntf *CreateViewRelation(TkrModelView *canvas, TkrModelObject *view,
                                                  TkrDrawObjectIntf *parentItem,
                                                  TkrDrawObjectIntf *childItem) = 0;
};

// The installed factory (none by default); not owned.
TkrFigureFactory *FigureFactory();
void SetFigureFactory(TkrFigureFactory *factory);
