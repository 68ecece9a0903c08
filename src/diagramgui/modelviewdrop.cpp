// Drag and drop onto the canvas: objects of the model window's tree, and
// attribute rows between entity boxes of one canvas.

#include "diagramgui/modelviewwidget_gui.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/pagedrop.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

namespace {

// Drags inside the program: an object of the tree, and rows of a canvas.
const QString kObjectMime = QStringLiteral("application/x-krerano-object");
const QString kRowsMime = QStringLiteral("application/x-krerano-rows");

} // namespace

// ---------------------------------------------------------------------------
// Drag and drop: objects of the tree, rows between entity boxes

QMimeData *TkrModelViewWidget::ObjectDragData(const TkrModel *doc, const TkrModelObject *object)
{
    auto *data = new QMimeData;
    // An attribute lives in its entity, not among the model's top objects.
    const auto *attr = dynamic_cast<const TkrAttribute *>(object);
    const qint64 owner = attr && attr->Entity() ? attr->Entity()->ID() : 0;
    // The payload is three decimal numbers with single spaces between: the model, the object and
    // the owning entity. Attribute 12 of entity 5 in model 3 travels as "3 12 5"; an object
    // without an owner has 0 in the last place.
    data->setData(kObjectMime,
                  QStringLiteral("%1 %2 %3").arg(doc->ModelID()).arg(object->ID()).arg(owner).toLatin1());
    return data;
}

// Turns the payload back into a live object by looking its numbers up in the given model, so no
// pointer travels with the drag. Another model's number, a part count other than three, or an
// owner or attribute that can't be found gives null.
TkrModelObject *TkrModelViewWidget::DraggedObject(const TkrModel *doc, const QMimeData *data)
{
    if (!doc || !data || !data->hasFormat(kObjectMime))
        return nullptr;
    const QList<QByteArray> parts = data->data(kObjectMime).split(' ');
    if (parts.size() != 3 || parts[0].toInt() != doc->ModelID())
        return nullptr;
    const qint64 id = parts[1].toLongLong(), owner = parts[2].toLongLong();
    TkrModelInstance *root = doc->Instance();
    if (owner == 0)
        return root->FindID(id);
    // The owner is found first and then searched, because an attribute is known by its number
    // within that entity's own list.
    auto *entity = root->FindID<TkrEntityInstance>(owner);
    if (!entity)
        return nullptr;
    const TkrAttributeList &attrs = entity->Attributes();
    for (qsizetype i = 0; i < attrs.Count(); ++i)
        if (attrs.GetItem(i)->ID() == id)
            return attrs.GetItem(i);
    return nullptr;
}

void TkrModelViewWidget::StartRowDrag()
{
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The widget's address marks the canvas the rows started on. AcceptsDrop compares it as text
    // and doesn't turn it back into a pointer.
    data->setData(kRowsMime, QByteArray::number(quintptr(this)));
    drag->setMimeData(data);
    FRowDragging = true;
    // exec() returns when the drag has ended, so FRowDragging is set for just the time in which
    // this canvas can get its own rows back.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    FRowDragging = false;
}

// Writes the figure under the pointer to target even when the answer is no. Null is a possible
// target for an object of the tree, and CanDropObject decides on it.
bool TkrModelViewWidget::AcceptsDrop(const QDropEvent *e, TkrDrawObject **target) const
{
    const QPoint P = ScreenPos(e->position().toPoint());
    TkrDrawObject *T = FPage->HitTest(P.x(), P.y());
    *target = T;
    const QMimeData *data = e->mimeData();
    if (data->hasFormat(kRowsMime)) {
        // Rows only go between boxes of the canvas they started on.
        return FRowDragging && data->data(kRowsMime) == QByteArray::number(quintptr(this)) &&
               FPage->RowsSelected() && dynamic_cast<TkrEntity *>(T);
    }
    return CanDropObject(FPage, DraggedObject(Model(), data), T);
}

void TkrModelViewWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // The format alone decides here. The place under the pointer is judged again on each move, and
    // once more at the drop.
    if (e->mimeData()->hasFormat(kRowsMime) || e->mimeData()->hasFormat(kObjectMime))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TkrModelViewWidget::dragMoveEvent(QDragMoveEvent *e)
{
    TkrDrawObject *T = nullptr;
    if (!AcceptsDrop(e, &T)) {
        e->ignore();
        return;
    }
    const bool copy = e->modifiers() & Qt::ControlModifier;
    if (e->mimeData()->hasFormat(kRowsMime)) {
        SetCursorName(copy ? QStringLiteral("DOMAINPLUS") : QStringLiteral("DOMAIN"));
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        return;
    }
    e->acceptProposedAction();
}

void TkrModelViewWidget::dropEvent(QDropEvent *e)
{
    TkrDrawObject *T = nullptr;
    if (!AcceptsDrop(e, &T)) {
        e->ignore();
        return;
    }
    HideEditor();
    if (e->mimeData()->hasFormat(kRowsMime)) {
        const bool copy = e->modifiers() & Qt::ControlModifier;
        try {
            // The static cast holds because AcceptsDrop lets rows through only when the target is
            // a TkrEntity.
            const QString text = DropRows(FPage, static_cast<TkrEntity *>(T), copy);
            if (!text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
        } catch (const EkrError &err) {
            MsgBox(err.message(), MB_ICONERROR | MB_OK);
        }
        // Set from Ctrl, as dragMoveEvent does, and also after an error, so the source is told the
        // same action the cursor showed.
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        SettleState();
        Repaint();
        return;
    }
    const QPoint P = ScreenPos(e->position().toPoint());
    // The payload is resolved a second time, as AcceptsDrop hands back the target but not the
    // object.
    DropObject(FPage, DraggedObject(Model(), e->mimeData()), T, P.x(), P.y());
    e->acceptProposedAction();
    Repaint();
}
