/*
 * Shows either one label across the bar or a row of panel labels, and writes status tips into
 * whichever is in use. Tips arrive through an event filter on the enclosing window, or through the
 * bar's own event handler. Both pass them to ExecuteAction, and with hints off the tip goes on to
 * normal Qt handling.
 */
#include "controls/krstsbar.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusTipEvent>

TkrStatusBar::TkrStatusBar(QWidget *parent)
    : QStatusBar(parent)
    , FSimple(new QLabel(this))
{
    addWidget(FSimple, 1);
    watchWindow();
}

TkrStatusBar::~TkrStatusBar()
{
    if (FWatched && FWatched != this)
        FWatched->removeEventFilter(this);
}

int TkrStatusBar::AddPanel(int width)
{
    auto *label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (width > 0)
        label->setFixedWidth(width);
    // Stretch 1 lets a panel without a width share the spare room; fixed panels get 0.
    addWidget(label, width > 0 ? 0 : 1);
    FPanels.append(label);
    updateSimple();
    return int(FPanels.size()) - 1;
}

QString TkrStatusBar::PanelText(int index) const
{
    return index >= 0 && index < FPanels.size() ? FPanels[index]->text() : QString();
}

void TkrStatusBar::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < FPanels.size())
        FPanels[index]->setText(text);
}

void TkrStatusBar::SetSimplePanel(bool v)
{
    FSimplePanel = v;
    updateSimple();
}

QString TkrStatusBar::SimpleText() const
{
    return FSimple->text();
}

void TkrStatusBar::SetSimpleText(const QString &text)
{
    FSimple->setText(text);
}

void TkrStatusBar::updateSimple()
{
    // Without panels the single label shows even when FSimplePanel is false, so the first AddPanel
    // call hides it.
    const bool simple = FSimplePanel || FPanels.isEmpty();
    FSimple->setVisible(simple);
    for (QLabel *panel : FPanels)
        panel->setVisible(!simple);
}

bool TkrStatusBar::ExecuteAction(const QString &hint)
{
    if (!FAutoHint)
        return false;
    if (FSimplePanel || FPanels.isEmpty())
        SetSimpleText(hint);
    else
        FPanels.last()->setText(hint);
    return true;
}

void TkrStatusBar::watchWindow()
{
    // A bar without a parent is its own window; it needs no filter, since event() already sees its
    // tips.
    QWidget *w = window();
    if (w == FWatched)
        return;
    if (FWatched && FWatched != this)
        FWatched->removeEventFilter(this);
    FWatched = w;
    if (w != this)
        w->installEventFilter(this);
}

bool TkrStatusBar::event(QEvent *e)
{
    // Show also catches a move of an ancestor, which sends the bar itself no ParentChange.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        watchWindow();
    if (e->type() == QEvent::StatusTip && ExecuteAction(static_cast<QStatusTipEvent *>(e)->tip()))
        return true;
    return QStatusBar::event(e);
}

bool TkrStatusBar::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == FWatched && e->type() == QEvent::StatusTip &&
        ExecuteAction(static_cast<QStatusTipEvent *>(e)->tip()))
        return true;
    return QStatusBar::eventFilter(watched, e);
}
