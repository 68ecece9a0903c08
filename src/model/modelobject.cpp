#include "model/modelobject.h"

#include "model/figureintf.h"
#include "model/modelinstance.h"

namespace {
TkrFigureFactory *gFigureFactory = nullptr;
} // namespace

TkrFigureFactory *FigureFactory()
{
    return gFigureFactory;
}

void SetFigureFactory(TkrFigureFactory *factory)
{
    gFigureFactory = factory;
}

bool SameName(const QString &a, const QString &b, bool ignoreCase)
{
    // The flag's name says the opposite of what True does; callers rely on it.
    return ignoreCase ? a == b : SameTextAZ(a, b);
}

void RaiseListIndexError(qsizetype index)
{
    throw EkrError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
}

void RaiseInternalError()
{
    throw EkrError(krInternalErrorText());
}

TkrModelObject *RequireOwner(TkrModelObject *AOwner, TkrObjectKind AKind, bool MayBeNone)
{
    if (AOwner == nullptr ? !MayBeNone : AOwner->Kind() != AKind)
        RaiseInternalError();
    return AOwner;
}

// --- TkrNotifyList ---

TkrNotifyList::~TkrNotifyList()
{
    // Items still listed outlive the list: they must forget it.
    for (TkrModelObject *p : m_items)
        if (p)
            p->FListedIn.removeOne(this);
}

bool TkrNotifyList::Add(TkrModelObject *p)
{
    if (p == nullptr || m_pos.contains(p))
        return false;
    m_pos.insert(p, qsizetype(m_items.size()));
    m_items.push_back(p);
    p->FListedIn.append(this);
    if (m_idsValid)
        m_ids.insert(p->ID(), p);
    return true;
}

bool TkrNotifyList::Remove(TkrModelObject *p)
{
    const auto it = m_pos.constFind(p);
    if (it == m_pos.cend())
        return false;
    const qsizetype pos = it.value();
    m_pos.erase(it);
    p->FListedIn.removeOne(this);
    if (m_idsValid)
        m_ids.remove(p->ID(), p);
    m_items[size_t(pos)] = nullptr;
    ++m_holes;
    // Trailing holes go at once so Last() stays O(1); walks index-check.
    while (!m_items.empty() && m_items.back() == nullptr) {
        m_items.pop_back();
        --m_holes;
    }
    Squeeze();
    return true;
}

void TkrNotifyList::Squeeze()
{
    if (m_walking > 0 || m_holes < 32 || m_holes * 2 < qsizetype(m_items.size()))
        return;
    size_t out = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (TkrModelObject *p = m_items[i]) {
            m_items[out] = p;
            m_pos[p] = qsizetype(out);
            ++out;
        }
    }
    m_items.resize(out);
    m_holes = 0;
}

QList<TkrModelObject *> TkrNotifyList::Items() const
{
    QList<TkrModelObject *> r;
    r.reserve(Count());
    for (TkrModelObject *p : m_items)
        if (p)
            r.append(p);
    return r;
}

void TkrNotifyList::IDChanged(TkrModelObject *p, qint64 oldID)
{
    if (!m_idsValid)
        return;
    m_ids.remove(oldID, p);
    m_ids.insert(p->ID(), p);
}

void TkrNotifyList::EnsureIDIndex() const
{
    if (m_idsValid)
        return;
    m_ids.clear();
    m_ids.reserve(Count());
    for (TkrModelObject *p : m_items)
        if (p)
            m_ids.insert(p->ID(), p);
    m_idsValid = true;
}

// --- TkrModelObject ---

TkrModelObject::TkrModelObject(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind)
    : FKind(AKind)
    , FID(AID)
    , FOwner(AOwner)
{
    if (AOwner != nullptr && AID == 0)
        RaiseInternalError();
    // The root sets FModel to itself in its own constructor; here the object
    // is not yet a root, so only the owners are looked at.
    for (TkrModelObject *o = AOwner; o != nullptr; o = o->FOwner) {
        if (o->FKind == okModel) {
            FModel = static_cast<TkrModelInstance *>(o);
            break;
        }
    }
    if (FModel)
        FModel->NoteCreated(this);
    if (FOwner)
        FOwner->NotifyObject(this, noInsert);
}

TkrModelObject::~TkrModelObject()
{
    BeginDestroy();
    // A list that still holds this object (one it registered with and did not
    // leave) must not keep a freed pointer.
    while (!FListedIn.isEmpty()) {
        TkrNotifyList *list = FListedIn.last();
        if (!list->Remove(this))
            FListedIn.removeLast();
    }
}

const std::shared_ptr<TkrModelObject *> &TkrModelObject::LiveCell() const
{
    if (!FLiveCell)
        FLiveCell = std::make_shared<TkrModelObject *>(FDestroying ? nullptr : const_cast<TkrModelObject *>(this));
    return FLiveCell;
}

void TkrModelObject::BeginDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    FDestroying = true;
    // Guarded references see the object gone before anything of it is freed.
    if (FLiveCell)
        *FLiveCell = nullptr;
    if (FModel && FModel != this && !FModel->Destroying())
        FModel->ObjectDestroying(this);

    while (!FDrawObjects.isEmpty()) {
        TkrDrawObjectIntf *figure = FDrawObjects.last();
        figure->FreeFigure();
        // A figure that failed to unlink must not stop the loop.
        if (!FDrawObjects.isEmpty() && FDrawObjects.last() == figure)
            FDrawObjects.removeLast();
    }

    // Taken out before it is told, so an owned object that frees itself and
    // tells us "remove" in turn finds nothing left to do, and the loop ends
    // whatever the object does.
    while (TkrModelObject *x = FNotifyList.Last()) {
        FNotifyList.Remove(x);
        x->NotifyObject(this, noRemove);
    }

    if (FOwner)
        FOwner->NotifyObject(this, noRemove);
}

void TkrModelObject::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject == nullptr)
        return;
    if (Operation == noInsert) {
        FNotifyList.Add(AObject);
    } else if (Operation == noRemove) {
        FNotifyList.Remove(AObject);
        if (AObject == FOwner && !FDestroying)
            delete this;
    }
}

void TkrModelObject::SaveToXML(TkrXmlWriter &) const {}

void TkrModelObject::SetPointer(bool Recurse)
{
    if (!Recurse)
        return;
    FNotifyList.ForEachBackward([this](TkrModelObject *p) {
        if (p->FOwner == this)
            p->SetPointer(true);
    });
}

TkrModelObject *TkrModelObject::FindID(qint64 AID) const
{
    return FNotifyList.FindID(AID, [](TkrModelObject *) { return true; });
}

void TkrModelObject::AddDrawObject(TkrDrawObjectIntf *AObject)
{
    if (AObject && !FDrawObjects.contains(AObject))
        FDrawObjects.append(AObject);
}

void TkrModelObject::RemoveDrawObject(TkrDrawObjectIntf *AObject)
{
    FDrawObjects.removeOne(AObject);
}

TkrDrawObjectIntf *TkrModelObject::FindDrawObject(const TkrModelView *OwnerView) const
{
    for (TkrDrawObjectIntf *f : FDrawObjects)
        if (f->OwnerView() == OwnerView)
            return f;
    return nullptr;
}

// Walked by index from the end: a figure may unlink itself while it reacts.
void TkrModelObject::CalcSize()
{
    for (qsizetype i = FDrawObjects.size() - 1; i >= 0; --i)
        if (i < FDrawObjects.size())
            FDrawObjects.at(i)->CalcSize();
}

void TkrModelObject::Invalidate()
{
    for (qsizetype i = FDrawObjects.size() - 1; i >= 0; --i)
        if (i < FDrawObjects.size())
            FDrawObjects.at(i)->Invalidate();
}

void TkrModelObject::ChangedModelType()
{
    for (qsizetype i = FDrawObjects.size() - 1; i >= 0; --i)
        if (i < FDrawObjects.size())
            FDrawObjects.at(i)->ChangedModelType();
}

void TkrModelObject::ResetID(bool Recurse)
{
    if (FID < 0 && FModel != nullptr)
        SetIDDirect(FModel->MaxID());
    if (!Recurse)
        return;
    FNotifyList.ForEachBackward([this](TkrModelObject *p) {
        if (p->FOwner == this)
            p->ResetID(true);
    });
}

void TkrModelObject::SetIDDirect(qint64 AID)
{
    if (FID == AID)
        return;
    const qint64 oldID = FID;
    FID = AID;
    // Only the lists that hold this object index it: each is updated in place.
    for (TkrNotifyList *list : FListedIn)
        list->IDChanged(this, oldID);
}

void TkrModelObject::MarkModified()
{
    if (FModel) {
        FModel->SetModified(true);
        FModel->NoteChanged(this);
    }
}

void TkrModelObject::TellChanged()
{
    if (FModel)
        FModel->NoteChanged(this);
}
