#include "ItemViewDragDrop.h"

#include "DropFacts.h"
#include "DropHighlight.h"
#include "FileUrls.h"
#include "LinkIntoFolder.h"
#include "platform/application/ErrorBox.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TFileOperationProgress.h"
#include "platform/process/DetachedWork.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeView>

namespace {

// How near an edge the cursor makes the view scroll, and how often it scrolls then.
constexpr int kScrollMargin = 20;
constexpr int kScrollInterval = 50;
constexpr int kExpandDelay = 700;

void scrollTowards(QScrollBar* bar, int position, int length) {
    if (!bar || !bar->isVisible())
        return;
    if (position < kScrollMargin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (position >= length - kScrollMargin)
        bar->setValue(bar->value() + bar->singleStep());
}

bool nearEdge(const QPoint& pos, const QSize& size) {
    return pos.x() < kScrollMargin || pos.y() < kScrollMargin ||
           pos.x() >= size.width() - kScrollMargin || pos.y() >= size.height() - kScrollMargin;
}

} // namespace

ItemViewDragDrop::ItemViewDragDrop(QAbstractItemView* view, PathsAt pathsAt, SpotAt spotAt)
    : QObject(view)
    , view_(view)
    , viewport_(view->viewport())
    , pathsAt_(std::move(pathsAt))
    , spotAt_(std::move(spotAt))
    , highlight_(new DropHighlight(view->viewport())) {
    // Only this object drags and drops: the view's own moves of rows would act on the model.
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    view->setDragEnabled(false);
    view->setDropIndicatorShown(false);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);

    scrollTimer_.setInterval(kScrollInterval);
    connect(&scrollTimer_, &QTimer::timeout, this, &ItemViewDragDrop::autoScroll);
    expandTimer_.setSingleShot(true);
    expandTimer_.setInterval(kExpandDelay);
    connect(&expandTimer_, &QTimer::timeout, this, [this] {
        if (auto* tree = qobject_cast<QTreeView*>(view_); tree && expandCandidate_.isValid())
            tree->expand(expandCandidate_);
    });
}

bool ItemViewDragDrop::eventFilter(QObject* watched, QEvent* event) {
    // Compared by the pointer kept: while the view is destroyed its viewport still has
    // events, and the view must not be called then.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePressed(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return mouseMoved(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        pressing_ = false;
        return false;
    case QEvent::DragEnter:
        dragEntered(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoved(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        dragEnded();
        return true;
    case QEvent::Drop:
        dropped(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

bool ItemViewDragDrop::mousePressed(QMouseEvent* event) {
    pressing_ = false;
    if (event->button() != Qt::LeftButton)
        return false;
    const QModelIndex index = view_->indexAt(event->position().toPoint());
    if (!index.isValid())
        return false;
    pressing_ = true;
    pressPos_ = event->position().toPoint();
    pressed_ = index;
    return false; // the view selects as usual
}

bool ItemViewDragDrop::mouseMoved(QMouseEvent* event) {
    if (!pressing_)
        return false;
    if (!(event->buttons() & Qt::LeftButton) || !pressed_.isValid()) {
        pressing_ = false;
        return false;
    }
    // The press has been handled by the view by now, so the pressed item is selected if it
    // is going to be.
    const QList<QByteArray> paths = pathsAt_(pressed_);
    if (paths.isEmpty()) {
        pressing_ = false;
        return false; // not a drag: the view selects by dragging
    }
    // Until the cursor has gone far enough the press stays a click; the view must not
    // take the moves for a selection drag meanwhile.
    if ((event->position().toPoint() - pressPos_).manhattanLength() <
        QApplication::startDragDistance())
        return true;
    pressing_ = false;
    startDrag(paths);
    return true;
}

void ItemViewDragDrop::startDrag(const QList<QByteArray>& paths) {
    auto* drag = new QDrag(view_); // Qt deletes it when the drag is over
    drag->setMimeData(MakeFileDragData(paths));
    const QIcon icon = qvariant_cast<QIcon>(pressed_.data(Qt::DecorationRole));
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    // The drop side chooses (DecideDrop, or another program's own rule).
    const QPointer<ItemViewDragDrop> self(this);
    emit dragStarted();
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    if (self)
        emit dragFinished();
}

void ItemViewDragDrop::dragEntered(QDragMoveEvent* event) {
    dragKnown_ = true;
    ++drag_;
    target_ = {};
    targetAsked_.clear();
    const std::optional<QList<QByteArray>> paths = DroppedLocalPaths(event->mimeData());
    readSources(paths);
    dragMoved(event);
    // Files may be dropped further on even where this first point refuses them.
    if (paths && !event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void ItemViewDragDrop::dragMoved(QDragMoveEvent* event) {
    if (!dragKnown_) {
        dragEntered(event);
        return;
    }
    dragPos_ = event->position().toPoint();
    Spot spot;
    judge(event, spot);

    if (nearEdge(dragPos_, view_->viewport()->size())) {
        if (!scrollTimer_.isActive())
            scrollTimer_.start();
    } else {
        scrollTimer_.stop();
    }

    auto* tree = qobject_cast<QTreeView*>(view_);
    const QModelIndex under = view_->indexAt(dragPos_);
    if (tree && tree->itemsExpandable() && under.isValid() && !tree->isExpanded(under) &&
        view_->model()->hasChildren(under)) {
        if (under != expandCandidate_ || !expandTimer_.isActive()) {
            expandCandidate_ = under;
            expandTimer_.start();
        }
    } else {
        expandCandidate_ = QPersistentModelIndex();
        expandTimer_.stop();
    }
}

void ItemViewDragDrop::dragEnded() {
    dragKnown_ = false;
    ++drag_;
    sources_.reset();
    target_ = {};
    targetAsked_.clear();
    highlight_->hide();
    scrollTimer_.stop();
    expandTimer_.stop();
    expandCandidate_ = QPersistentModelIndex();
}

void ItemViewDragDrop::dropped(QDropEvent* event) {
    if (!dragKnown_) {
        // Qt sends an enter first; a drop without one is judged all the same.
        dragKnown_ = true;
        ++drag_;
        readSources(DroppedLocalPaths(event->mimeData()));
    }
    Spot spot;
    const DropDecision decision = judge(event, spot);
    dragEnded();
    if (decision.action != DropAction::None)
        carryOut(decision, spot.folder.path());
}

DropDecision ItemViewDragDrop::decideAt(const QPoint& pos, Spot& spot) {
    spot = spotAt_(pos);
    if (!sources_ || !spot.folder.isFileSystem())
        return {};
    const QByteArray folder = spot.folder.path();
    if (target_.folder != folder || target_.chain.isEmpty()) {
        if (targetAsked_ == folder)
            return {}; // its facts are late
        readTarget(folder);
        if (target_.folder != folder)
            return {};
    }
    return DecideDrop(*sources_, target_, modifiers_, offered_);
}

void ItemViewDragDrop::readSources(const std::optional<QList<QByteArray>>& paths) {
    sources_.reset();
    if (!paths)
        return;
    const QPointer<ItemViewDragDrop> self(this);
    sources_ = CallBriefly<QList<DropSource>>(
        [paths = *paths] { return DescribeDropSources(paths); }, kBriefWaitMs,
        [self, drag = drag_](const QList<DropSource>& late) {
            if (!self || self->drag_ != drag)
                return;
            self->sources_ = late;
            self->rejudge();
        });
}

void ItemViewDragDrop::readTarget(const QByteArray& folder) {
    const QPointer<ItemViewDragDrop> self(this);
    const std::optional<DropTarget> read = CallBriefly<DropTarget>(
        [folder] { return DescribeDropTarget(folder); }, kBriefWaitMs,
        [self, drag = drag_, folder](const DropTarget& late) {
            if (!self || self->drag_ != drag || self->targetAsked_ != folder)
                return;
            self->targetAsked_.clear();
            self->target_ = late;
            self->rejudge();
        });
    if (read) {
        target_ = *read;
    } else {
        target_ = {};
        targetAsked_ = folder;
    }
}

void ItemViewDragDrop::rejudge() {
    if (!dragKnown_)
        return;
    Spot spot;
    showDecision(decideAt(dragPos_, spot), spot);
}

void ItemViewDragDrop::showDecision(const DropDecision& decision, const Spot& spot) {
    if (decision.action == DropAction::None)
        highlight_->hide();
    else
        highlight_->showAt(spot.area, spot.item.isValid() ? DropHighlight::Style::Item
                                                          : DropHighlight::Style::Frame);
}

DropDecision ItemViewDragDrop::judge(QDropEvent* event, Spot& spot) {
    modifiers_ = event->modifiers();
    offered_ = event->possibleActions();
    const DropDecision decision = decideAt(event->position().toPoint(), spot);
    showDecision(decision, spot);
    if (decision.action == DropAction::None) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        event->setDropAction(ToQtDropAction(decision.action));
        event->accept();
    }
    return decision;
}

void ItemViewDragDrop::carryOut(const DropDecision& decision, const QByteArray& folder) {
    switch (decision.action) {
    case DropAction::Copy:
    case DropAction::Move:
        StartFileOperation(decision.action == DropAction::Move ? FileOperationKind::Move
                                                               : FileOperationKind::Copy,
                           decision.sources, folder, view_->window());
        break;
    case DropAction::Link: {
        const QStringList failures = LinkIntoFolder(decision.sources, folder);
        // Shown once the drop is over, so that the program the drag came from is not kept
        // waiting for its answer while the box is open.
        if (!failures.isEmpty())
            QTimer::singleShot(0, qApp, [text = failures.join(u'\n')] { ShowErrorBox(text); });
        break;
    }
    case DropAction::None:
        break;
    }
}

void ItemViewDragDrop::autoScroll() {
    if (!dragKnown_ || !nearEdge(dragPos_, view_->viewport()->size())) {
        scrollTimer_.stop();
        return;
    }
    scrollTowards(view_->verticalScrollBar(), dragPos_.y(), view_->viewport()->height());
    scrollTowards(view_->horizontalScrollBar(), dragPos_.x(), view_->viewport()->width());
    // Another item is under the resting cursor now; the next move or the drop answers Qt.
    rejudge();
}
