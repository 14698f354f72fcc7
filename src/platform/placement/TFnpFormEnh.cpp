/*
 * Keeps a window's normal rectangle in normal_ and carries it to and from the settings store.
 * RestorePlacement() seeds it from stored or default numbers; after that the event filter follows
 * moves and resizes of the visible window, skipping the minimized, maximized and full-screen
 * states. SavePlacement() can therefore write a usable rectangle even while the window is
 * maximized. The window's object name is part of the key, so it must be the same when saving and
 * restoring.
 */
#include "TFnpFormEnh.h"

#include "platform/errors/Failure.h"
#include "platform/store/TRegistry.h"

#include <QEvent>
#include <QWidget>

namespace {

// A stored text as a number: decimal, or hexadecimal after "0x"; fallback otherwise.
int placementNumber(TRegistry& store, const QString& name, int fallback) {
    QString text;
    try {
        text = store.ReadString(name);
    } catch (const Failure&) {
        return fallback; // a value of another type counts as missing
    }
    text = text.trimmed();
    bool ok = false;
    int value = 0;
    // The prefix is cut off before parsing: " 0x1F " gives 31, while "0x" alone fails and gives
    // the fallback.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace

TFnpFormEnh::TFnpFormEnh(QWidget* window, QString subKey, Defaults defaults)
    : QObject(window)
    , window_(window)
    , subKey_(std::move(subKey))
    , defaults_(defaults)
    , normal_(defaults.outer) {
    window_->installEventFilter(this);
}

QString TFnpFormEnh::placementKey() const {
    return subKey_ + u'\\' + window_->objectName();
}

void TFnpFormEnh::RestorePlacement() {
    TRegistry store;
    store.OpenKey(subKey_, true);
    QRect outer = defaults_.outer;
    TRegistry placement;
    if (placement.OpenKey(placementKey(), false)) {
        const int left = placementNumber(placement, QStringLiteral("Left"), outer.left());
        const int top = placementNumber(placement, QStringLiteral("Top"), outer.top());
        placementNumber(placement, QStringLiteral("WindowState"), 0); // read, but never applied
        const int width = placementNumber(placement, QStringLiteral("Width"), outer.width());
        const int height = placementNumber(placement, QStringLiteral("Height"), outer.height());
        outer = QRect(left, top, width, height);
    }
    // Recorded here because the event filter ignores a hidden window.
    normal_ = outer;
    window_->move(outer.topLeft());
    // The stored size includes the frame, resize() does not: 800x600 with a frameExtra of 8x30
    // gives a client area of 792x570, and never less than 1x1.
    window_->resize((outer.size() - defaults_.frameExtra).expandedTo(QSize(1, 1)));
}

void TFnpFormEnh::SavePlacement() {
    const Qt::WindowStates state = window_->windowState();
    int stateNumber = 0;
    // Minimized is tested first, so a window both minimized and maximized is stored as 1. In both
    // branches normal_ stays as last recorded.
    if (state & Qt::WindowMinimized)
        stateNumber = 1;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        stateNumber = 2;
    else
        recordNormalRectangle();

    TRegistry placement;
    placement.CreateKey(placementKey()); // with the program's key; raises with the cause
    if (!placement.OpenKey(placementKey(), false))
        throw Failure(QStringLiteral("Failed to create key %1").arg(placementKey()));
    placement.WriteString(QStringLiteral("Left"), QString::number(normal_.left()));
    placement.WriteString(QStringLiteral("Top"), QString::number(normal_.top()));
    placement.WriteString(QStringLiteral("Width"), QString::number(normal_.width()));
    placement.WriteString(QStringLiteral("Height"), QString::number(normal_.height()));
    placement.WriteString(QStringLiteral("WindowState"), QString::number(stateNumber));
}

void TFnpFormEnh::recordNormalRectangle() {
    if (window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // For a top-level window pos() includes the frame and size() does not, hence frameExtra; this
    // is the reverse of the subtraction in RestorePlacement().
    normal_ = QRect(window_->pos(), window_->size() + defaults_.frameExtra);
}

bool TFnpFormEnh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        window_->isVisible())
        recordNormalRectangle();
    return QObject::eventFilter(watched, event);
}
