#pragma once
// The undo buffer of one page: the geometry figures had before the user moved
// or resized them, in groups of one user action, with a movable undo point.
//
// Only geometry is kept (a box's model rectangle, a link's whole route).
// Anything else that changes the page empties the buffer instead. A record
// names its figure by pointer, so the page purges the buffer whenever a
// figure it names goes (Forget), whatever state the page is in.

#include <QHash>

#include <memory>
#include <vector>

#include "diagram/geometry.h"

class TkrDrawObject;
class TkrRectObject;
class TkrLineObject;
class TkrConnectLine;

struct TkrUndoItem
{
    TkrDrawObject *DrawObject = nullptr; // not owned; null marks the end of a group
    TRect Rect;                          // the geometry to undo to (a box)
    TRect RectR;                         // the geometry to redo to, filled at the first undo
    std::unique_ptr<TkrConnectLine> Line; // a link's route, owned; null for boxes and marks
};

class TkrUndoBuffer
{
public:
    TkrUndoBuffer();
    ~TkrUndoBuffer();
    TkrUndoBuffer(const TkrUndoBuffer &) = delete;
    TkrUndoBuffer &operator=(const TkrUndoBuffer &) = delete;

    void Lock() { ++FLockCount; }
    void UnLock()
    {
        if (FLockCount > 0)
            --FLockCount;
    }
    bool Locked() const { return FLockCount > 0; }

    void AddRectObject(TkrRectObject *AObject);
    void AddLineObject(TkrLineObject *AObject);
    // Closes a group.
    void AddTerminate();
    // Drops what could be redone.
    void ClearAfter();
    void ClearAll();

    bool CanUndo() const { return FUndoPoint >= 0 && !FList.empty(); }
    bool CanRedo() const { return FUndoPoint < int(FList.size()) - 1; }
    void Undo();
    void Redo();

    // A figure is going: every record is dropped when one names it, even
    // while locked, so no record ever points to a freed figure.
    void Forget(const TkrDrawObject *AObject);

    int Count() const { return int(FList.size()); }
    int UndoPoint() const { return FUndoPoint; }
    const TkrUndoItem &Item(int index) const { return FList[size_t(index)]; }

private:
    void Record(TkrDrawObject *AObject, std::unique_ptr<TkrConnectLine> line);
    void Append(TkrUndoItem item);
    void ClearList();

    std::vector<TkrUndoItem> FList;
    int FUndoPoint = -1;
    int FLockCount = 0;
    // How many records name each figure, so Forget needs no scan.
    QHash<const TkrDrawObject *, int> FRefs;
};
