/*
 * Sets up three kinds of tool button with 16 x 16 icons that differ in bevel, size and labelling.
 * Two get their hint once, at construction; the third gets its text and accessible name together
 * from a caption that can change later.
 */
#include "FlatButtons.h"

namespace {

void describe(QToolButton* button, const QString& hint) {
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

} // namespace

TToolbarButton97::TToolbarButton97(const QString& hint, const QIcon& icon, QWidget* parent)
    : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setFixedSize(23, 22);
    describe(this, hint);
}

TOfficeButton::TOfficeButton(QWidget* parent)
    : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
}

void TOfficeButton::setCaption(const QString& caption) {
    setText(caption);
    setAccessibleName(caption);
    // An empty caption goes back to the picture alone, leaving no text area beside it.
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

TSpeedButton::TSpeedButton(const QString& hint, const QIcon& icon, QWidget* parent)
    : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setIcon(icon);
    setIconSize(QSize(16, 16));
    describe(this, hint);
}
