#include "WindowView.h"

#include "ImageWindowSizing.h"
#include "platform/widgets/TPMultiMedia.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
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

TWindowView::TWindowView(ScreenSize screenSize)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , screenSize_(screenSize ? std::move(screenSize) : ScreenSize(availableScreenSize))
    , companyText_(kCompanyText)
    , captionText_(kCaptionText) {
    setObjectName(QStringLiteral("WindowView"));

    MultiMedia1 = new TPMultiMedia(this);
    MultiMedia1->setObjectName(QStringLiteral("MultiMedia1"));
    MultiMedia1->setFrameStyle(QFrame::Box | QFrame::Plain);
    MultiMedia1->setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MultiMedia1);

    move(kDesignedPosition);
    resize(kCreationClientSize);
    composeTitle();
    FormCreate();
}

TWindowView::~TWindowView() = default;

void TWindowView::FormCreate() {
    setAppNameText(kAppNameText);
}

void TWindowView::setAppNameText(const QString& text) {
    appNameText_ = text;
    composeTitle();
}

void TWindowView::composeTitle() {
    QStringList parts;
    for (const QString* part : {&companyText_, &appNameText_, &captionText_})
        if (!part->isEmpty())
            parts.append(*part);
    setWindowTitle(parts.join(u' '));
}

QSize TWindowView::screenSize() const {
    return screenSize_(*this);
}

void TWindowView::setClientWidth(int width) {
    const auto height =
        ImageWindowClientHeight(width, MultiMedia1->Picture().size(), screenSize().height());
    resize(width, height.value_or(this->height()));
}

void TWindowView::FormResize() {
    const auto height =
        ImageWindowClientHeight(width(), MultiMedia1->Picture().size(), screenSize().height());
    // Setting the height runs this again, which then finds nothing to change.
    if (height && *height != this->height())
        resize(width(), *height);
}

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
