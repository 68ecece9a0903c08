#pragma once
// What a page needs of the window that shows it. The canvas widget implements
// it and attaches itself to the page it shows; a page without a host (a file
// load, a hidden comparison document, a test) repaints nothing.

#include "diagram/geometry.h"

class TkrDrawObject;

class TkrPageHost
{
public:
    virtual ~TkrPageHost() = default;

    // Scroll position in pixels.
    virtual int ViewLeft() const = 0;
    virtual int ViewTop() const = 0;
    // The visible area in pixels.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void ScrollTo(int X, int Y) = 0;
    // Repaints an area in window coordinates, or everything.
    virtual void InvalidateRect(const TRect &R, bool erase) = 0;
    virtual void Repaint() = 0;
    // Grab handles: placed on a figure (null: none), shown or hidden.
    virtual void SetGrabPos(TkrDrawObject *F) = 0;
    virtual void SetGrabVisible(bool value) = 0;
    // Ends in-place editing; called before the selection changes.
    virtual void HideEditor() = 0;
    // A figure is going: drop anything the window keeps of it.
    virtual void FigureGoing(TkrDrawObject *F) = 0;
};
