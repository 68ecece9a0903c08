/*
 * Paints a menu bar and its captions in one application colour through a proxy style and leaves
 * other elements to the base style. ApplyMenuBarStyle installs the style and puts the same colour
 * into the bar's palette; drawControl then fills the empty area and the items whenever Qt asks for
 * them. Both take the colour from ApplicationBarColor, so a change there reaches the style and the
 * palette together.
 */
#include "app/menubarstyle.h"

#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

QColor ApplicationBarColor()
{
    // $D0EAD0 as the platform stores it (blue, green, red).
    return QColor(0xD0, 0xEA, 0xD0);
}

void TkrMenuBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, ApplicationBarColor());
        return;
    }
    if (element == CE_MenuBarItem) {
        // The cast gives null when the option is of another type; the item then falls through to
        // the base style at the end.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const bool hot = item->state & (State_Selected | State_Sunken);
            painter->fillRect(item->rect, hot ? item->palette.highlight().color() : ApplicationBarColor());
            QStyleOptionMenuItem text = *item;
            // The caption over our own fill: the base style must not paint
            // its bar colour again.
            text.palette.setColor(QPalette::Button,
                                  hot ? item->palette.highlight().color() : ApplicationBarColor());
            text.palette.setColor(QPalette::Window, text.palette.color(QPalette::Button));
            text.palette.setColor(QPalette::ButtonText, hot ? item->palette.highlightedText().color()
                                                            : item->palette.buttonText().color());
            text.state &= ~(State_Selected | State_Sunken);
            drawItemText(painter, item->rect, Qt::AlignCenter | Qt::TextShowMnemonic, text.palette,
                         item->state & State_Enabled, item->text,
                         hot ? QPalette::HighlightedText : QPalette::ButtonText);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplyMenuBarStyle(QMenuBar *bar)
{
    auto *style = new TkrMenuBarStyle();
    // QWidget::setStyle does not take ownership, so the bar is made the parent and the style is
    // deleted with it.
    style->setParent(bar);
    bar->setStyle(style);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, ApplicationBarColor());
    p.setColor(QPalette::Button, ApplicationBarColor());
    bar->setPalette(p);
}
