#include "diagram/undobuffer.h"

#include "diagram/connectline.h"
#include "diagram/drawobject.h"

namespace {

// Unlocks the buffer on every way out of an undo or redo.
struct UnlockGuard
{
    TkrUndoBuffer &b;
    ~UnlockGuard() { b.UnLock(); }
};

std::unique_ptr<TkrConnectLine> CopyLine(const TkrLineObject *line)
{
    auto copy = std::make_unique<TkrConnectLine>();
    copy->Assign(line->Line());
    return copy;
}

// Replaces a link's route by a kept one and shows it.
void ApplyLine(TkrLineObject *line, const TkrConnectLine &from)
{
    line->Line().Assign(from);
    line->CalcRect();
    line->Invalidate();
}

} // namespace

TkrUndoBuffer::TkrUndoBuffer() = default;

TkrUndoBuffer::~TkrUndoBuffer()
{
    ClearList();
}

void TkrUndoBuffer::Append(TkrUndoItem item)
{
    if (item.DrawObject)
        ++FRefs[item.DrawObject];
    FList.push_back(std::move(item));
    FUndoPoint = int(FList.size()) - 1;
}

void TkrUndoBuffer::Record(TkrDrawObject *AObject, std::unique_ptr<TkrConnectLine> line)
{
    if (Locked())
        return;
    ClearAfter();
    TkrUndoItem item;
    item.DrawObject = AObject;
    item.Rect = AObject->OrgRect();
    item.Line = std::move(line);
    Append(std::move(item));
}

void TkrUndoBuffer::AddRectObject(TkrRectObject *AObject)
{
    Record(AObject, nullptr);
}

void TkrUndoBuffer::AddLineObject(TkrLineObject *AObject)
{
    if (!Locked())
        Record(AObject, CopyLine(AObject));
}

void TkrUndoBuffer::AddTerminate()
{
    if (Locked())
        return;
    ClearAfter();
    Append(TkrUndoItem());
}

void TkrUndoBuffer::ClearAfter()
{
    if (Locked())
        return;
    while (int(FList.size()) - 1 > FUndoPoint) {
        const TkrDrawObject *o = FList.back().DrawObject;
        if (o) {
            auto it = FRefs.find(o);
            if (it != FRefs.end() && --it.value() <= 0)
                FRefs.erase(it);
        }
        FList.pop_back();
    }
}

void TkrUndoBuffer::ClearList()
{
    FUndoPoint = -1;
    // Last first, as the records were made.
    while (!FList.empty())
        FList.pop_back();
    FRefs.clear();
}

void TkrUndoBuffer::ClearAll()
{
    if (Locked())
        return;
    ClearList();
}

void TkrUndoBuffer::Forget(const TkrDrawObject *AObject)
{
    if (FRefs.contains(AObject))
        ClearList();
}

void TkrUndoBuffer::Undo()
{
    if (FUndoPoint < 0)
        return;
    // Back to the previous group mark, or to -1.
    --FUndoPoint;
    while (FUndoPoint >= 0 && FList[size_t(FUndoPoint)].DrawObject)
        --FUndoPoint;

    Lock();
    UnlockGuard unlock{*this};
    const int last = int(FList.size()) - 1;
    // The geometry the figures have now, which a redo returns to; by record.
    TkrUndoBuffer snapshot;
    std::vector<int> at(FList.size(), -1);
    for (int i = last; i > FUndoPoint; --i) {
        TkrUndoItem &item = FList[size_t(i)];
        if (!item.DrawObject)
            continue;
        at[size_t(i)] = snapshot.Count();
        if (item.Line)
            snapshot.AddLineObject(static_cast<TkrLineObject *>(item.DrawObject));
        else
            snapshot.AddRectObject(static_cast<TkrRectObject *>(item.DrawObject));
    }
    // From the last record back: a figure recorded twice in a group ends
    // with its earliest geometry. Boxes go first: moving a box re-routes its
    // links, which would otherwise spoil the links put back before it.
    // Groups undone before keep their state.
    for (int i = last; i > FUndoPoint; --i) {
        TkrUndoItem &item = FList[size_t(i)];
        if (!item.DrawObject || item.Line)
            continue;
        item.DrawObject->SetOrgRect(item.Rect);
        if (item.RectR.Right == 0)
            item.RectR = snapshot.FList[size_t(at[size_t(i)])].Rect;
    }
    for (int i = last; i > FUndoPoint; --i) {
        TkrUndoItem &item = FList[size_t(i)];
        if (!item.DrawObject || !item.Line || item.Line->SetRedo == 1)
            continue;
        ApplyLine(static_cast<TkrLineObject *>(item.DrawObject), *item.Line);
        item.Line->Assign(*snapshot.FList[size_t(at[size_t(i)])].Line);
        item.Line->SetRedo = 1;
    }
}

void TkrUndoBuffer::Redo()
{
    if (!CanRedo())
        return;
    {
        Lock();
        UnlockGuard unlock{*this};
        const int size = int(FList.size());
        int end = FUndoPoint + 1;
        while (end < size && FList[size_t(end)].DrawObject)
            ++end;
        TkrUndoBuffer snapshot;
        for (int i = FUndoPoint + 1; i < end; ++i) {
            TkrUndoItem &item = FList[size_t(i)];
            if (item.Line)
                snapshot.AddLineObject(static_cast<TkrLineObject *>(item.DrawObject));
            else
                snapshot.AddRectObject(static_cast<TkrRectObject *>(item.DrawObject));
        }
        // Boxes first, as in Undo.
        for (int i = FUndoPoint + 1; i < end; ++i) {
            TkrUndoItem &item = FList[size_t(i)];
            if (item.Line)
                continue;
            item.DrawObject->SetOrgRect(item.RectR);
            item.Rect = snapshot.FList[size_t(i - FUndoPoint - 1)].Rect;
        }
        for (int i = FUndoPoint + 1; i < end; ++i) {
            TkrUndoItem &item = FList[size_t(i)];
            if (!item.Line)
                continue;
            ApplyLine(static_cast<TkrLineObject *>(item.DrawObject), *item.Line);
            item.Line->SetRedo = 0;
            item.Line->Assign(*snapshot.FList[size_t(i - FUndoPoint - 1)].Line);
        }
    }
    // On to the group's mark, or past the last record.
    ++FUndoPoint;
    while (FUndoPoint < int(FList.size()) && FList[size_t(FUndoPoint)].DrawObject)
        ++FUndoPoint;
}
