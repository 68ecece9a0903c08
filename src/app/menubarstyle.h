#pragma once
// The main menu bar in the application colour: the bar and its items are
// painted $D0EAD0 (drop-down menus keep the normal look); an open or hot
// item shows the highlight colours.

#include <QProxyStyle>

class QMenuBar;

// The application colour of bars and panels.
QColor ApplicationBarColor();

class TkrMenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// Gives the bar the style (owned by the bar) and its colour.
void ApplyMenuBarStyle(QMenuBar *bar);
