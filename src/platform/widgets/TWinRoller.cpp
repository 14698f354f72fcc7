/*
 * Rolls a window up to its caption bar without changing the window's size: a mask hides what lies
 * below the bar, and the contents are disabled so that they take no input meanwhile. rollUp()
 * records the widgets it disabled and the one with the focus, and rollDown() restores them. The
 * caption's button and menu command both go to toggle().
 */
#include "TWinRoller.h"

#include "TMSOfficeCaption.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QToolButton>

TWinRoller::TWinRoller(TMSOfficeCaption* caption)
    : QObject(caption)
    , caption_(caption)
    , window_(caption->window())
    , button_(new QToolButton)
    , action_(new QAction(this)) {
    setObjectName(QStringLiteral("WinRoller"));
    button_->setObjectName(QStringLiteral("WinRollerButton"));
    button_->setIconSize(QSize(12, 12));
    caption_->insertButton(button_);
    caption_->insertMenuAction(action_);
    connect(button_, &QToolButton::clicked, this, &TWinRoller::toggle);
    connect(action_, &QAction::triggered, this, &TWinRoller::toggle);
    window_->installEventFilter(this);
    updatePicture();
}

void TWinRoller::toggle() {
    if (rolledUp_)
        rollDown();
    else
        rollUp();
}

void TWinRoller::rollUp() {
    if (rolledUp_ || !enabled_)
        return;
    rolledUp_ = true;
    // Taken before the loop, because disabling a widget that has the focus takes the focus from
    // it.
    focus_ = window_->focusWidget();
    if (focus_ && caption_->isChrome(focus_))
        focus_ = nullptr;
    // Only the widgets that are enabled now: what the program disabled stays so afterwards.
    for (QObject* child : window_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Direct children are enough, as a disabled parent disables its descendants; separate
        // windows such as dialogs stay usable.
        if (!widget || widget->isWindow() || caption_->isChrome(widget) ||
            widget->testAttribute(Qt::WA_ForceDisabled))
            continue;
        widget->setEnabled(false);
        disabled_.append(widget);
    }
    caption_->setResizable(false);
    window_->setMask(caption_->captionArea());
    updatePicture();
    emit rolledUpChanged(true);
}

void TWinRoller::rollDown() {
    if (!rolledUp_)
        return;
    // Cleared first, so that eventFilter() does not put the mask back if a resize arrives during
    // the steps below.
    rolledUp_ = false;
    window_->clearMask();
    caption_->setResizable(true);
    for (const QPointer<QWidget>& widget : std::as_const(disabled_))
        if (widget)
            widget->setEnabled(true);
    disabled_.clear();
    // Comes after the widgets are enabled again, since a disabled widget cannot take the focus; an
    // inactive window is left alone.
    if (focus_ && focus_->isEnabled() && window_->isActiveWindow())
        focus_->setFocus(Qt::OtherFocusReason);
    focus_ = nullptr;
    updatePicture();
    emit rolledUpChanged(false);
}

void TWinRoller::setEnabled(bool enabled) {
    // Otherwise the window could stay rolled up with both its button and its command hidden.
    if (!enabled)
        rollDown();
    enabled_ = enabled;
    button_->setVisible(enabled);
    action_->setVisible(enabled);
}

void TWinRoller::updatePicture() {
    const QString text = rolledUp_ ? tr("Roll Down") : tr("Roll Up");
    const QIcon icon = QIcon::fromTheme(rolledUp_ ? QStringLiteral("dyrafold-roll-down")
                                                  : QStringLiteral("dyrafold-roll-up"));
    button_->setIcon(icon);
    button_->setToolTip(text);
    button_->setAccessibleName(text);
    action_->setIcon(icon);
    action_->setText(rolledUp_ ? tr("Roll &Down") : tr("Roll &Up"));
}

bool TWinRoller::eventFilter(QObject* watched, QEvent* event) {
    // The bar follows the window's width and state; the mask follows the bar.
    if (watched == window_ && rolledUp_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        window_->setMask(caption_->captionArea());
    return QObject::eventFilter(watched, event);
}
