/*
 * Shows a picture in a window whose height is worked out from its width. The picture has to be set
 * before the client width, since the height comes from its proportions; later resizes reach
 * FormResize() through resizeEvent() and follow the same rule. The rule counts client pixels while
 * resize() takes the whole window, so frameExtra() makes up the difference.
 */
#include "WindowView.h"

#include "ImageWindowSizing.h"
#include "platform/widgets/TMSOfficeCaption.h"
#include "platform/widgets/TPMultiMedia.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kCompanyText = QStringLiteral("KORVANE ");
const QString kAppNameText = QStringLiteral("Dyrafold Orbelline 99 v1.3");
const QString kCaptionText = QStringLiteral("*Resizable Window*");

QSize availableScreenSize(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

// An empty screenSize is replaced by the default, so screenSize() can call the stored function
// without a test.
TWindowView::TWindowView(ScreenSize screenSize)
    : QWidget(nullptr, Qt::Window)
    , screenSize_(screenSize ? std::move(screenSize) : ScreenSize(availableScreenSize)) {
    setObjectName(QStringLiteral("WindowView"));

    MultiMedia1 = new TPMultiMedia(this);
    MultiMedia1->setObjectName(QStringLiteral("MultiMedia1"));
    MultiMedia1->setFrameStyle(QFrame::Box | QFrame::Plain);
    MultiMedia1->setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MultiMedia1);

    // The system menu with Close, and Minimize; no Maximize.
    MSOfficeCaption1 = new TMSOfficeCaption(this);
    MSOfficeCaption1->setMaximizable(false);
    MSOfficeCaption1->setCompanyText(kCompanyText);
    MSOfficeCaption1->setCaptionText(kCaptionText);

    move(kDesignedPosition);
    // The caption bar must exist by now, as frameExtra() counts the room it takes.
    resize(kCreationClientSize + frameExtra());
    FormCreate();
}

TWindowView::~TWindowView() = default;

void TWindowView::FormCreate() {
    MSOfficeCaption1->setAppNameText(kAppNameText);
}

QSize TWindowView::frameExtra() const {
    const QMargins frame = contentsMargins();
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

QSize TWindowView::screenSize() const {
    return screenSize_(*this);
}

void TWindowView::setClientWidth(int width) {
    const auto height =
        ImageWindowClientHeight(width, MultiMedia1->Picture().size(), screenSize().height());
    resize(QSize(width, height.value_or(clientSize().height())) + frameExtra());
}

// A change of height alone is undone: an 800 x 600 picture in a client of 400 x 500 gives 400 *
// 600 / 800 = 300, and the window shrinks to that.
void TWindowView::FormResize() {
    const QSize client = clientSize();
    const auto height = ImageWindowClientHeight(client.width(), MultiMedia1->Picture().size(),
                                                screenSize().height());
    // Setting the height runs this again, which then finds nothing to change.
    if (height && *height != client.height())
        resize(width(), *height + frameExtra().height());
}

// Qt looks at this attribute after the close event has been handled, so setting it this late still
// frees the window.
void TWindowView::FormClose() {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TWindowView::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}
