/*
 * Lets the user move and size a panel within its parent's contents rectangle. The caption bar and
 * the frame both begin a drag with startDrag(), which records the pointer and the geometry; each
 * mouse move then goes to dragTo(), and the wanted rectangle passes through keptInside() before it
 * is set. An empty set of edges stands for a move. dragging_ is shared by the bar and the panel,
 * and a left-button release in either ends the drag.
 */
#include "TTitlePanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <qdrawutil.h>

// The small caption bar of a tool window: the caption text on the active title colour.
// Pressing it starts a move of the panel.
class TTitlePanel::Caption : public QWidget {
public:
    explicit Caption(TTitlePanel* panel)
        : QWidget(panel)
        , panel_(panel) {
        setFixedHeight(kCaptionHeight);
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(kCaptionHeight - 4);
        setFont(font);
    }

    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor start = palette().color(QPalette::Active, QPalette::Highlight);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, start.lighter(150));
        painter.fillRect(rect(), gradient);
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        painter.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, width() - 6));
    }
    // Uses global coordinates, since the bar travels with the panel and positions relative to it
    // would shift during the drag.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            panel_->startDrag(event->globalPosition().toPoint(), {});
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (panel_->dragging_)
            panel_->dragTo(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            panel_->dragging_ = false;
    }

private:
    TTitlePanel* panel_;
};

TTitlePanel::TTitlePanel(QWidget* parent)
    : QWidget(parent)
    , caption_(new Caption(this))
    , layout_(new QVBoxLayout(this)) {
    // These margins keep the layout off the frame, so mouse events there reach the panel itself
    // and not a child.
    setContentsMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
    setAutoFillBackground(true);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the frame.
    setMouseTracking(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(caption_);
    layout_->addStretch(1);
    if (parent)
        parent->installEventFilter(this);
}

void TTitlePanel::setCaption(const QString& caption) {
    caption_->text = caption;
    caption_->update();
}

QString TTitlePanel::caption() const {
    return caption_->text;
}

void TTitlePanel::setWidget(QWidget* content) {
    // Setting the current widget again must stop here, or it would be deleted and then added back.
    if (content_ == content)
        return;
    delete content_;
    content_ = content;
    // Index 0 is the caption bar. takeAt() returns null when the deleted widget's item has already
    // left the layout, and deleting null does nothing.
    delete layout_->takeAt(1); // the stretch, or the previous content's item
    if (content_)
        layout_->addWidget(content_, 1);
    else
        layout_->addStretch(1);
}

QRect TTitlePanel::captionRect() const {
    return caption_->geometry();
}

QSize TTitlePanel::minimumSizeHint() const {
    return QSize(6 * kCaptionHeight, kCaptionHeight + 3 * kFrameWidth);
}

Qt::Edges TTitlePanel::edgesAt(QPoint position) const {
    // Corners take a little more than the frame, as window managers do.
    const int grab = kFrameWidth;
    // In a panel of 200 x 100, (10, 2) lies on the top frame and within 15 pixels of the left
    // side, giving the top and left edges; (50, 2) gives the top alone, and (10, 10) none, being
    // off the frame.
    const int corner = kCaptionHeight;
    Qt::Edges edges;
    const bool nearLeft = position.x() < grab, nearRight = position.x() >= width() - grab;
    const bool nearTop = position.y() < grab, nearBottom = position.y() >= height() - grab;
    if (!(nearLeft || nearRight || nearTop || nearBottom))
        return edges;
    if (nearLeft || ((nearTop || nearBottom) && position.x() < corner))
        edges |= Qt::LeftEdge;
    if (nearRight || ((nearTop || nearBottom) && position.x() >= width() - corner))
        edges |= Qt::RightEdge;
    if (nearTop || ((nearLeft || nearRight) && position.y() < corner))
        edges |= Qt::TopEdge;
    if (nearBottom || ((nearLeft || nearRight) && position.y() >= height() - corner))
        edges |= Qt::BottomEdge;
    return edges;
}

void TTitlePanel::updateCursor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void TTitlePanel::startDrag(QPoint globalPosition, Qt::Edges edges) {
    dragging_ = true;
    dragEdges_ = edges;
    dragStart_ = globalPosition;
    startGeometry_ = geometry();
    raise();
}

void TTitlePanel::dragTo(QPoint globalPosition) {
    // Measured from the start of the drag, not from the last move, so clamping does not add up:
    // with the parent's left at 0, a panel started at x = 100 stops at 0 for a delta of -130 and
    // stands at 10 for -90.
    const QPoint delta = globalPosition - dragStart_;
    QRect target = startGeometry_;
    if (!dragEdges_) {
        target.translate(delta);
        setGeometry(keptInside(target, {}));
        return;
    }
    if (dragEdges_ & Qt::LeftEdge)
        target.setLeft(target.left() + delta.x());
    if (dragEdges_ & Qt::RightEdge)
        target.setRight(target.right() + delta.x());
    if (dragEdges_ & Qt::TopEdge)
        target.setTop(target.top() + delta.y());
    if (dragEdges_ & Qt::BottomEdge)
        target.setBottom(target.bottom() + delta.y());
    setGeometry(keptInside(target, dragEdges_));
}

QRect TTitlePanel::keptInside(QRect geometry, Qt::Edges dragged) const {
    const QSize minimum = minimumSizeHint().expandedTo(minimumSize());
    // Too small: give way on the side being dragged, so the other side stays put.
    if (geometry.width() < minimum.width()) {
        // right() is left + width - 1, hence the + 1: with a right of 299 and a minimum of 90 the
        // left becomes 210.
        if (dragged & Qt::LeftEdge)
            geometry.setLeft(geometry.right() - minimum.width() + 1);
        else
            geometry.setWidth(minimum.width());
    }
    if (geometry.height() < minimum.height()) {
        if (dragged & Qt::TopEdge)
            geometry.setTop(geometry.bottom() - minimum.height() + 1);
        else
            geometry.setHeight(minimum.height());
    }
    if (!parentWidget())
        return geometry;
    // The parent's client area: a window that draws its own caption keeps it in its margins.
    const QRect bounds = parentWidget()->contentsRect();
    if (dragged) {
        // A sizing drag stops at the parent's edges.
        geometry = geometry.intersected(bounds);
        // Where the part inside the parent would be below the minimum, the panel keeps its present
        // geometry.
        if (geometry.width() < minimum.width() || geometry.height() < minimum.height())
            return this->geometry();
        return geometry;
    }
    // A move keeps the size, clamped to what the parent can hold, and slides inside.
    geometry.setSize(geometry.size().boundedTo(bounds.size()).expandedTo(minimum));
    // In a parent 400 wide starting at 0, a panel of 100 can go as far as x = 300. A panel wider
    // than its parent, which the minimum size allows, is held at the left; std::max keeps the
    // upper limit from falling below the lower, as std::clamp requires.
    const int x = std::clamp(geometry.x(), bounds.left(),
                             std::max(bounds.left(), bounds.right() - geometry.width() + 1));
    const int y = std::clamp(geometry.y(), bounds.top(),
                             std::max(bounds.top(), bounds.bottom() - geometry.height() + 1));
    geometry.moveTo(x, y);
    return geometry;
}

// Handles a parent's resize as a move from the present geometry: a shrinking parent pushes the
// panel inwards and, where that is not enough, reduces its size, which does not come back when the
// parent grows.
bool TTitlePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(keptInside(geometry(), {}));
    return QWidget::eventFilter(watched, event);
}

void TTitlePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}

void TTitlePanel::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) {
        QWidget::mousePressEvent(event);
        return;
    }
    startDrag(event->globalPosition().toPoint(), edges);
}

void TTitlePanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        dragTo(event->globalPosition().toPoint());
        return;
    }
    // Runs outside drags only, so the cursor keeps its shape when the pointer gets ahead of a
    // clamped edge.
    updateCursor(edgesAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TTitlePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TTitlePanel::leaveEvent(QEvent* event) {
    if (!dragging_)
        unsetCursor();
    QWidget::leaveEvent(event);
}
