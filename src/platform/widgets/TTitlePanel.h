#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// A child window inside its parent: a sizing frame, a small caption bar of its own, and one
// content widget below the caption. Dragging the caption moves it, dragging an edge or a
// corner sizes it; either way, and when the parent shrinks, it stays inside the parent's
// client area (its contents rectangle, which leaves out a caption the parent draws itself).
// It has no close box: the program shows and hides it. GUI thread only.
class TTitlePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameWidth = 4; // the sizing frame, grabbed by the mouse
    static constexpr int kCaptionHeight = 15;

    explicit TTitlePanel(QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const;

    // The widget below the caption; the panel takes ownership and deletes any previous one.
    void setWidget(QWidget* content);
    QWidget* widget() const { return content_; }

    // The caption bar, in the panel's coordinates.
    QRect captionRect() const;

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Which edges a drag takes along: any of Qt::LeftEdge | TopEdge | RightEdge | BottomEdge,
    // or none for a move.
    Qt::Edges edgesAt(QPoint position) const;
    void updateCursor(Qt::Edges edges);
    // The geometry clamped into the parent, no smaller than the minimum size.
    QRect keptInside(QRect geometry, Qt::Edges fixedSide) const;
    void startDrag(QPoint globalPosition, Qt::Edges edges);
    void dragTo(QPoint globalPosition);

    class Caption;
    Caption* caption_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;

    bool dragging_ = false;
    Qt::Edges dragEdges_;
    QPoint dragStart_; // global
    QRect startGeometry_;
};
