/*
 * Holds the divider as a fraction of the whole extent, bar included. setPosition() and the user's
 * drags set the fraction; setPosition() and each resize turn it back into pixel sizes.
 */
#include "TPTSplitter.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

TPTSplitter::TPTSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &TPTSplitter::rememberFraction);
}

void TPTSplitter::setParts(QWidget* first, QWidget* second) {
    for (QWidget* part : {first, second}) {
        // An explicit minimum overrides the parts' own layouts, which may ask for more.
        if (orientation() == Qt::Horizontal)
            part->setMinimumWidth(kMinimumPart);
        else
            part->setMinimumHeight(kMinimumPart);
        addWidget(part);
    }
    setStretchFactor(0, 1);
    setStretchFactor(1, 1);
}

void TPTSplitter::setPosition(int position, int designedExtent) {
    // Position 200 at a designed extent of 800 gives 0.25; without a usable extent the divider
    // goes to the middle.
    fraction_ = designedExtent > 0 ? double(position) / designedExtent : 0.5;
    applyFraction();
}

int TPTSplitter::position() const {
    const QList<int> parts = sizes();
    return parts.isEmpty() ? 0 : parts.first();
}

int TPTSplitter::extent() const {
    return orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
}

void TPTSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    applyFraction();
}

void TPTSplitter::applyFraction() {
    const int total = extent();
    if (count() != 2 || total <= 0)
        return;
    // At an extent of 400 a fraction of 0.25 gives 100 and 297 beside the 3-pixel bar. At 30 only
    // 27 are available: both limits become 20, leaving 7 for the second part.
    const int available = std::max(0, total - handleWidth());
    int first = static_cast<int>(std::lround(fraction_ * total));
    first = std::clamp(first, std::min(kMinimumPart, available),
                       std::max(available - kMinimumPart, std::min(kMinimumPart, available)));
    // While this is set rememberFraction() ignores moves, so rounded or clamped sizes cannot
    // replace the wanted fraction.
    applying_ = true;
    setSizes({first, available - first});
    applying_ = false;
}

void TPTSplitter::rememberFraction() {
    const int total = extent();
    if (applying_ || total <= 0)
        return;
    fraction_ = double(position()) / total;
}
