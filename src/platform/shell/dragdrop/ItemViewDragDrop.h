#pragma once

#include "DropDecision.h"
#include "platform/shell/ShellLocation.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>

class DropHighlight;
class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;

// Drags files out of an item view and takes files dropped onto it, from this program or any
// other, without the view's own drag and drop (which is switched off). Watches the view's
// viewport as an event filter; the view says, through two functions, which files a drag
// from an item takes and where a drop at a point goes.
//
// A drop copies or moves with the file-operation engine (StartFileOperation, parented to the
// view's window) or makes links, as DecideDrop rules; a refused drop is ignored, so the
// cursor shows that nothing would happen. While a drag is over the view its target is
// highlighted, the view scrolls when the cursor nears an edge, and a tree node under the
// cursor opens after a pause.
//
// GUI thread. Each drag over the view reads the dragged files' facts once (DropFacts), and
// each new target folder's once, waiting 50 ms at most: until facts that did not come by
// then come, the drop is refused there.
class ItemViewDragDrop : public QObject {
    Q_OBJECT
public:
    // Where a drop at a point goes: a folder (null when it goes nowhere), the area to
    // highlight (viewport coordinates) and the item under the cursor, if it is the target.
    struct Spot {
        ShellLocation folder;
        QRect area;
        QModelIndex item;
    };
    using PathsAt = std::function<QList<QByteArray>(const QModelIndex& pressed)>;
    using SpotAt = std::function<Spot(const QPoint& viewportPos)>;

    // Owned by view. pathsAt gives the raw paths a drag started on an item takes (none: the
    // press starts no drag, and the view selects by dragging as usual).
    ItemViewDragDrop(QAbstractItemView* view, PathsAt pathsAt, SpotAt spotAt);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // How long the cursor rests on a closed tree node before it opens (700 ms unless set).
    void setExpandDelay(int milliseconds) { expandTimer_.setInterval(milliseconds); }

signals:
    // Around a drag from the view, which runs a nested event loop until the drop: the view's
    // owner holds back work that would reset its items meanwhile. dragFinished does not come
    // when this object went during the drag.
    void dragStarted();
    void dragFinished();

private:
    bool mousePressed(QMouseEvent* event);
    bool mouseMoved(QMouseEvent* event);
    void startDrag(const QList<QByteArray>& paths);
    void dragEntered(QDragMoveEvent* event);
    void dragMoved(QDragMoveEvent* event);
    void dragEnded();
    void dropped(QDropEvent* event);
    // Accepts or ignores event by the decision for the spot at its position; highlights.
    DropDecision judge(QDropEvent* event, Spot& spot);
    // The decision for a drop at pos with the keys and actions of the last event.
    DropDecision decideAt(const QPoint& pos, Spot& spot);
    void showDecision(const DropDecision& decision, const Spot& spot);
    void carryOut(const DropDecision& decision, const QByteArray& folder);
    void readSources(const std::optional<QList<QByteArray>>& paths);
    void readTarget(const QByteArray& folder);
    // Shows the decision at the cursor again, once facts that were late came.
    void rejudge();
    void autoScroll();

    QAbstractItemView* view_;
    QWidget* viewport_;
    PathsAt pathsAt_;
    SpotAt spotAt_;
    DropHighlight* highlight_;

    // A press on an item that may become a drag.
    bool pressing_ = false;
    QPoint pressPos_;
    QPersistentModelIndex pressed_;

    // The drag over the view: its files' facts, the last target's, where the cursor is.
    bool dragKnown_ = false;
    std::optional<QList<DropSource>> sources_;
    DropTarget target_;
    QByteArray targetAsked_; // a target folder whose facts are late
    int drag_ = 0;           // counts drags, so that late facts find theirs
    QPoint dragPos_;
    Qt::KeyboardModifiers modifiers_;
    Qt::DropActions offered_;
    QTimer scrollTimer_;
    QTimer expandTimer_;
    QPersistentModelIndex expandCandidate_;
};
