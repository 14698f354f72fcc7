#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// One side of the sizing frame around a window that draws its own frame: a thin strip along
// that side, whose ends (kCornerLength long) size the two sides they join. A press hands the
// drag to the window system (QWindow::startSystemResize); where it cannot take it (no window
// manager, the offscreen platform), the grip sizes the window itself, never below its minimum.
// GUI thread only.
class FrameGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerLength = 16;

    FrameGrip(Qt::Edge side, QWidget* window);

    Qt::Edge side() const { return side_; }
    // The edges a drag from position (in the grip) moves.
    Qt::Edges edgesAt(QPoint position) const;

    // A window's geometry after its edges were dragged by delta, kept at least minimum in size
    // with the opposite edges fixed.
    static QRect resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edge side_;
    bool dragging_ = false;
    Qt::Edges dragEdges_;
    QPoint dragStart_; // global
    QRect startGeometry_;
};
