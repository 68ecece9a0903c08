// The diagram clipboard text: the selection written as a small model file,
// and its paste into a page.

#include "diagram/modelview.h"

QString TkrModelView::CopyToText() const
{
    return QString();
}

QStringList TkrModelView::PasteFromText(const QString &)
{
    return {};
}
