/*
 * Gives a window a drawn frame in place of the native one: a bar with icon, texts and buttons, a
 * window menu, and four sizing grips. An event filter on the window keeps them in step: state
 * changes, resizes and showing lay the frame out again, and a title set elsewhere flows back into
 * the texts. Text changes end in updateTitle, which composes the title, hands it to the window and
 * repaints. A drag of the bar is offered to the window system first and carried out here if
 * refused.
 */
#include "TMSOfficeCaption.h"

#include "FrameGrip.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr int kIconSize = 16;
constexpr QSize kButtonSize{16, 14};

// Full screen counts like maximized: no border, no grips, no dragging by the bar, and the maximize
// button restores.
bool fillsScreen(const QWidget* window) {
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

} // namespace

TMSOfficeCaption::TMSOfficeCaption(QWidget* window)
    : QWidget(window)
    , window_(window)
    // Every property given, and at this widget's resolution: what is measured is what is drawn.
    , fonts_(QFont(QFontDatabase::systemFont(QFontDatabase::TitleFont).resolve(font()), this)) {
    setObjectName(QStringLiteral("MSOfficeCaption"));
    // Changing the flags hides a window that is already on screen; it then has to be shown again.
    window_->setWindowFlags(window_->windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    minimizeButton_ = makeButton("CaptionMinimize");
    maximizeButton_ = makeButton("CaptionMaximize");
    closeButton_ = makeButton("CaptionClose");
    minimizeButton_->setIcon(QIcon::fromTheme(QStringLiteral("window-minimize")));
    closeButton_->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    minimizeButton_->setToolTip(tr("Minimize"));
    closeButton_->setToolTip(tr("Close"));
    minimizeButton_->setAccessibleName(tr("Minimize"));
    closeButton_->setAccessibleName(tr("Close"));
    connect(minimizeButton_, &QToolButton::clicked, window_, &QWidget::showMinimized);
    connect(maximizeButton_, &QToolButton::clicked, this, &TMSOfficeCaption::toggleMaximized);
    connect(closeButton_, &QToolButton::clicked, window_, &QWidget::close);

    buttonRow_ = new QHBoxLayout(this);
    buttonRow_->setContentsMargins(0, 0, 2, 0);
    buttonRow_->setSpacing(0);
    buttonRow_->addStretch(1);
    buttonRow_->addWidget(minimizeButton_);
    buttonRow_->addWidget(maximizeButton_);
    buttonRow_->addSpacing(2);
    buttonRow_->addWidget(closeButton_);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("CaptionMenu"));
    restoreAction_ = menu_->addAction(QIcon::fromTheme(QStringLiteral("window-restore")),
                                      tr("&Restore"), window_, &QWidget::showNormal);
    minimizeAction_ = menu_->addAction(QIcon::fromTheme(QStringLiteral("window-minimize")),
                                       tr("Mi&nimize"), window_, &QWidget::showMinimized);
    maximizeAction_ = menu_->addAction(QIcon::fromTheme(QStringLiteral("window-maximize")),
                                       tr("Ma&ximize"), window_, &QWidget::showMaximized);
    // Kept in a member because insertMenuAction puts its actions just above it.
    closeSeparator_ = menu_->addSeparator();
    closeAction_ = menu_->addAction(QIcon::fromTheme(QStringLiteral("window-close")), tr("&Close"),
                                    window_, &QWidget::close);
    // Where no window manager takes Alt+F4, the window still closes on it.
    closeAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    closeAction_->setShortcutContext(Qt::WindowShortcut);
    // The menu hangs in no menu bar, so the shortcut needs the action on the window itself to work
    // there. The same goes for openMenu below, which is in no menu at all.
    window_->addAction(closeAction_);
    auto* openMenu = new QAction(this);
    openMenu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Space));
    openMenu->setShortcutContext(Qt::WindowShortcut);
    connect(openMenu, &QAction::triggered, this,
            [this] { showWindowMenu(mapToGlobal(iconRect().bottomLeft())); });
    window_->addAction(openMenu);

    // The order has to match the places in arrangeFrame, which pairs grips and rectangles by
    // index.
    const std::array sides{Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        grips_[i] = new FrameGrip(sides[i], window_);
        grips_[i]->setObjectName(QStringLiteral("FrameGrip%1").arg(i + 1));
    }

    // A title the window already has becomes the caption text. It is read before updateTitle
    // replaces it with the composed one.
    if (!window_->windowTitle().isEmpty())
        texts_[CaptionPart::Caption].text = window_->windowTitle();
    // Installed once buttons, menu and grips exist, since the handlers use them. The three calls
    // after it bring frame, buttons and title to the window's present state.
    window_->installEventFilter(this);
    arrangeFrame();
    updateButtons();
    updateTitle();
}

QToolButton* TMSOfficeCaption::makeButton(const char* name) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize);
    button->setIconSize(QSize(12, 12));
    return button;
}

void TMSOfficeCaption::setPartText(CaptionPart part, const QString& text) {
    texts_[part].text = text;
    updateTitle();
}

void TMSOfficeCaption::setPartVisible(CaptionPart part, bool visible) {
    texts_[part].visible = visible;
    updateTitle();
}

void TMSOfficeCaption::updateTitle() {
    // Stored before the window gets it, because setWindowTitle comes back through eventFilter,
    // which compares the two. In the other order the composed title would pass for a foreign one
    // and become the caption text, turning "A B C" into "A B A B C".
    composedTitle_ = ComposeCaptionTitle(texts_);
    window_->setWindowTitle(composedTitle_);
    update();
}

QList<CaptionRun> TMSOfficeCaption::drawnRuns() const {
    return FitCaptionRuns(texts_, fonts_, textRect().width());
}

QRect TMSOfficeCaption::captionArea() const {
    // The area is in window coordinates and includes the top border, which is gone when the window
    // fills the screen.
    const int border = fillsScreen(window_) ? 0 : kBorder;
    return QRect(0, 0, window_->width(), border + kBarHeight);
}

void TMSOfficeCaption::setMaximizable(bool maximizable) {
    maximizable_ = maximizable;
    updateButtons();
}

void TMSOfficeCaption::setResizable(bool resizable) {
    resizable_ = resizable;
    arrangeFrame();
}

void TMSOfficeCaption::insertButton(QAbstractButton* button) {
    button->setParent(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize);
    // The button goes just left of minimize, then a gap between the two. The index is asked for
    // again because the first insertion shifts minimize: from 1 to 2 for the first button, so the
    // gap lands at 2. A later button ends up right of the earlier ones.
    buttonRow_->insertWidget(buttonRow_->indexOf(minimizeButton_), button);
    buttonRow_->insertSpacing(buttonRow_->indexOf(minimizeButton_), 2);
}

void TMSOfficeCaption::insertMenuAction(QAction* action) {
    menu_->insertAction(closeSeparator_, action);
}

bool TMSOfficeCaption::isChrome(const QWidget* widget) const {
    if (widget == this || isAncestorOf(widget))
        return true;
    // The grips are children of the window, not of this bar, so isAncestorOf does not find them.
    return std::find(grips_.begin(), grips_.end(), widget) != grips_.end();
}

QBrush TMSOfficeCaption::background(const QColor& captionColour, int colourDepth, int width) {
    // Below 16 bits a pixel the bar is one flat colour; from 16 up it runs from black at the left
    // to the caption colour at width.
    if (colourDepth < 16)
        return captionColour;
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, captionColour);
    return gradient;
}

QRect TMSOfficeCaption::iconRect() const {
    // Drawing, the mouse handlers' hit tests and the menu's position share this rectangle.
    return QRect(3, (height() - kIconSize) / 2, kIconSize, kIconSize);
}

QRect TMSOfficeCaption::textRect() const {
    // The buttons take the right end; the layout's hint counts the shown ones and their gaps.
    const int right = width() - buttonRow_->sizeHint().width();
    // The icon's last pixel is at 18, so the text starts at 23. In a bar 300 wide whose buttons
    // take 54, right is 246 and the text gets 246 - 4 - 23 = 219. The lower bound of 0 covers a
    // bar too narrow for any text.
    const int left = iconRect().right() + 5;
    return QRect(left, 0, std::max(0, right - 4 - left), height());
}

void TMSOfficeCaption::arrangeFrame() {
    const bool maximized = fillsScreen(window_);
    const int border = maximized ? 0 : kBorder;
    // The margins keep the window's contents clear of border and bar. When the window fills the
    // screen the border drops to 0, but the bar keeps its room.
    window_->setContentsMargins(border, border + kBarHeight, border, border);
    setGeometry(border, border, window_->width() - 2 * border, kBarHeight);

    const int w = window_->width();
    const int h = window_->height();
    const bool sizing = resizable_ && !maximized;
    // The top and bottom strips span the full width, corners included; the side strips are shorter
    // by the border at both ends, so they meet without overlapping.
    const std::array<QRect, 4> places{QRect(0, 0, w, kBorder), QRect(0, h - kBorder, w, kBorder),
                                      QRect(0, kBorder, kBorder, h - 2 * kBorder),
                                      QRect(w - kBorder, kBorder, kBorder, h - 2 * kBorder)};
    for (std::size_t i = 0; i < grips_.size(); ++i) {
        grips_[i]->setGeometry(places[i]);
        grips_[i]->setVisible(!maximized);
        // A window that cannot be resized keeps its grips visible, because they paint the frame;
        // disabling them only takes the mouse away.
        grips_[i]->setEnabled(sizing);
        if (!sizing)
            grips_[i]->unsetCursor(); // a grip sets its cursor again when the mouse moves over it
        grips_[i]->raise();
    }
}

void TMSOfficeCaption::updateButtons() {
    const bool maximized = fillsScreen(window_);
    const bool minimized = window_->windowState() & Qt::WindowMinimized;
    const QString maximizeText = maximized ? tr("Restore") : tr("Maximize");
    maximizeButton_->setIcon(QIcon::fromTheme(maximized ? QStringLiteral("window-restore")
                                                        : QStringLiteral("window-maximize")));
    maximizeButton_->setToolTip(maximizeText);
    maximizeButton_->setAccessibleName(maximizeText);
    maximizeButton_->setVisible(maximizable_);
    // Restore also applies to a minimized window, which showNormal brings back.
    restoreAction_->setEnabled(maximized || minimized);
    minimizeAction_->setEnabled(!minimized);
    maximizeAction_->setEnabled(maximizable_ && !maximized);
    maximizeAction_->setVisible(maximizable_);
}

void TMSOfficeCaption::toggleMaximized() {
    // Restoring does not depend on maximizable_, so a window maximized by other means can still be
    // brought back by a double click while its button is hidden.
    if (fillsScreen(window_))
        window_->showNormal();
    else if (maximizable_)
        window_->showMaximized();
}

void TMSOfficeCaption::showWindowMenu(QPoint globalPosition) {
    // Brings the actions up to date just before they are seen. popup returns at once, without
    // waiting for a choice.
    updateButtons();
    menu_->popup(globalPosition);
}

bool TMSOfficeCaption::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return QWidget::eventFilter(watched, event);
    // The events are only watched: the base call at the end returns false, so the window still
    // handles them itself.
    switch (event->type()) {
    case QEvent::WindowTitleChange:
        // A title set from elsewhere is the caption text; ours is left as it is.
        if (window_->windowTitle() != composedTitle_) {
            texts_[CaptionPart::Caption].text = window_->windowTitle();
            updateTitle();
        }
        break;
    case QEvent::WindowStateChange:
        arrangeFrame();
        updateButtons();
        break;
    case QEvent::Resize:
    case QEvent::Show:
        arrangeFrame();
        break;
    // A new child is stacked above its siblings and would cover the grips at the edges, so they
    // are raised again.
    case QEvent::ChildAdded:
        for (FrameGrip* grip : grips_)
            if (grip)
                grip->raise();
        break;
    // The icon and the active colours are read while painting, so a repaint is enough.
    case QEvent::WindowIconChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TMSOfficeCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool active = window_->isActiveWindow();
    const QColor captionColour = active ? palette().color(QPalette::Active, QPalette::Highlight)
                                        : palette().color(QPalette::Inactive, QPalette::Dark);
    const QScreen* screen = window_->screen();
    // Without a screen a depth of 32 is assumed, which selects the gradient.
    painter.fillRect(rect(), background(captionColour, screen ? screen->depth() : 32, width()));

    const QRect icon = iconRect();
    window_->windowIcon().paint(&painter, icon);

    const QList<CaptionRun> runs = drawnRuns();
    const QRect area = textRect();
    int ascent = 0;
    int descent = 0;
    // The runs share one baseline, taken from the tallest ascent and descent of all three fonts,
    // so it stays put when a part is hidden. With height 18, ascent 12 and descent 4 it is (18 +
    // 12 - 4) / 2 = 13, leaving one pixel free above and below.
    for (const QFont& font : fonts_.fonts) {
        const QFontMetrics metrics(font);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    const int baseline = area.top() + (area.height() + ascent - descent) / 2;
    painter.setPen(active ? palette().color(QPalette::Active, QPalette::HighlightedText)
                          : palette().color(QPalette::Inactive, QPalette::Light));
    painter.setClipRect(area);
    int x = area.left();
    for (const CaptionRun& run : runs) {
        painter.setFont(fonts_[run.part]);
        painter.drawText(QPoint(x, baseline), run.text);
        // Each run's advance includes its trailing blank, as in the widths FitCaptionRuns worked
        // with.
        x += painter.fontMetrics().horizontalAdvance(run.text);
    }
}

void TMSOfficeCaption::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (iconRect().contains(event->position().toPoint())) {
        showWindowMenu(mapToGlobal(iconRect().bottomLeft()));
        return;
    }
    // Only notes the press; the window stays still until mouseMoveEvent sees enough movement, so a
    // click or double click does not shift it.
    pressed_ = true;
    moving_ = false;
    pressGlobal_ = event->globalPosition().toPoint();
    startWindowPosition_ = window_->pos();
}

void TMSOfficeCaption::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || fillsScreen(window_))
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (!moving_) {
        // With a start distance of 10, a move of 4 across and 5 down adds up to 9 and still counts
        // as a click.
        if ((global - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
            return;
        if (window_->windowHandle() && window_->windowHandle()->startSystemMove()) {
            // The system now owns the drag and the release may not arrive here, so the press is
            // forgotten at once.
            pressed_ = false;
            return;
        }
        // From now on the distance test is skipped, so the window keeps following when the pointer
        // comes back near its start.
        moving_ = true;
    }
    // Computed from the press each time: a window at (100, 100) pressed at (150, 110) with the
    // pointer now at (170, 115) goes to (120, 105).
    window_->move(startWindowPosition_ + global - pressGlobal_);
}

void TMSOfficeCaption::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressed_ = moving_ = false;
    QWidget::mouseReleaseEvent(event);
}

void TMSOfficeCaption::mouseDoubleClickEvent(QMouseEvent* event) {
    // The icon is left out because a press on it opens the window menu.
    if (event->button() == Qt::LeftButton && !iconRect().contains(event->position().toPoint()))
        toggleMaximized();
}

void TMSOfficeCaption::contextMenuEvent(QContextMenuEvent* event) {
    showWindowMenu(event->globalPos());
}
