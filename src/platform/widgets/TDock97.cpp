/*
 * Holds one toolbar in a strip of fixed height and paints a two-pixel line, Mid over Light, along
 * its top. The layout's top margin of 2 keeps the toolbar below that line, so margin and painting
 * have to change together.
 */
#include "TDock97.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolBar>

TDock97::TDock97(QWidget* parent)
    : QFrame(parent)
    , toolbar_(new QToolBar(this)) {
    setFixedHeight(kHeight);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(16, 16));
    // Unlike NoContextMenu, this does not pass the request on to the parent widget.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->layout()->setSpacing(0);
    toolbar_->layout()->setContentsMargins(0, 0, 0, 0);
    // The button that appears when the window is too narrow for every command.
    if (auto* more = toolbar_->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More commands"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
}

void TDock97::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}
