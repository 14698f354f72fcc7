/*
 * Draws a translucent box or an open frame over a viewport, without taking mouse events or focus
 * from the view beneath.
 */
#include "DropHighlight.h"

#include <QPainter>

DropHighlight::DropHighlight(QWidget* viewport)
    : QWidget(viewport) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DropHighlight::showAt(const QRect& area, Style style) {
    style_ = style;
    setGeometry(area);
    raise();
    show();
    update();
}

void DropHighlight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = palette().color(QPalette::Highlight);
    painter.setPen(QPen(colour, 2));
    if (style_ == Style::Item) {
        colour.setAlpha(70);
        painter.setBrush(colour);
    }
    // The 2 pixel pen is centred on the line, so a 100 by 20 widget draws 98 by 18 from (1, 1) to
    // keep the stroke inside.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}
