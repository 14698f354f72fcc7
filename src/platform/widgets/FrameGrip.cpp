/*
 * Translates a position on a side strip into the window edges it moves, and sizes the window from
 * that. A press works out the edges once and offers the drag to the window system. If that is
 * refused, the press stores the edges, the global start point and the start geometry, and each
 * later move computes a new geometry from these until the left button is released.
 */
#include "FrameGrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right share the diagonal that falls to the right; the other two
        // corners share the rising one.
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

FrameGrip::FrameGrip(Qt::Edge side, QWidget* window)
    : QWidget(window)
    , side_(side) {
    setMouseTracking(true);
    setCursor(cursorFor(side));
    setAttribute(Qt::WA_NoSystemBackground);
}

Qt::Edges FrameGrip::edgesAt(QPoint position) const {
    Qt::Edges edges = side_;
    const bool alongX = side_ == Qt::TopEdge || side_ == Qt::BottomEdge;
    const int along = alongX ? position.x() : position.y();
    const int length = alongX ? width() : height();
    // On a top grip 200 wide, x from 0 to 15 adds the left edge and x from 184 to 199 the right.
    // On a strip shorter than 32 the two ends overlap, and the left or top edge wins because it is
    // tested first.
    if (along < kCornerLength)
        edges |= alongX ? Qt::LeftEdge : Qt::TopEdge;
    else if (along >= length - kCornerLength)
        edges |= alongX ? Qt::RightEdge : Qt::BottomEdge;
    return edges;
}

QRect FrameGrip::resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum) {
    // QRect's right is left + width - 1, hence the + 1 and - 1. With left 100, right 299 and a
    // minimum width of 150, dragging the left edge by 80 gives min(180, 150) = 150: the width
    // stops at 150 and the right edge stays put.
    QRect r = start;
    if (edges & Qt::LeftEdge)
        r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge)
        r.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge)
        r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge)
        r.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    return r;
}

void FrameGrip::paintEvent(QPaintEvent*) {
    // The part of the window's raised frame that lies under this grip.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Draws in window coordinates from here on, so the lines of neighbouring grips join up.
    painter.translate(-pos());
    const QRect outer = window()->rect();
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(outer.adjusted(1, 1, -2, -2));
}

void FrameGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    QWidget* frameWindow = window();
    // When the system takes the drag, dragging_ stays false and later moves only update the
    // cursor.
    if (frameWindow->windowHandle() && frameWindow->windowHandle()->startSystemResize(edges))
        return;
    dragging_ = true;
    dragEdges_ = edges;
    dragStart_ = event->globalPosition().toPoint();
    startGeometry_ = frameWindow->geometry();
}

void FrameGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        setCursor(cursorFor(edgesAt(event->position().toPoint())));
        return;
    }
    QWidget* frameWindow = window();
    const QSize minimum = frameWindow->minimumSize().expandedTo(frameWindow->minimumSizeHint());
    // Measured from the press in global coordinates, because the grip itself moves with the
    // window. Starting from the stored geometry each time keeps stops at the minimum from adding
    // up.
    frameWindow->setGeometry(resized(startGeometry_, dragEdges_,
                                     event->globalPosition().toPoint() - dragStart_, minimum));
}

void FrameGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}
