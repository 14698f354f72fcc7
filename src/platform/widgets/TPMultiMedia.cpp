/*
 * Turns a file name or a given picture into pixels fitted to the view and paints them. A load goes
 * from setMediaName() through startDecode() to applyDecoded(), reached by the loader's signal or,
 * in synchronous mode, by a direct call. Resizing and every applied result lead to
 * refineIfNeeded(), which decodes the same file again when the held pixels are too few.
 * pendingPurpose_ tells applyDecoded() which of the two kinds of decode it is answering.
 */
#include "TPMultiMedia.h"

#include "platform/imaging/ImagePlugins.h"
#include "platform/imaging/PictureLoader.h"
#include "platform/imaging/StretchRatio.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A view not laid out yet still gets a usable preview; it decodes finer once it is sized.
constexpr QSize kUnsizedView(256, 256);

} // namespace

TPMultiMedia::TPMultiMedia(QWidget* parent)
    : QFrame(parent)
    , loader_(new PictureLoader(this)) {
    InstallImagePlugins();
    LimitImageAllocations();
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(220, 220, 220));
    setPalette(colours);
    connect(loader_, &PictureLoader::loaded, this, &TPMultiMedia::applyDecoded);
}

TPMultiMedia::~TPMultiMedia() = default;

void TPMultiMedia::setMediaName(const QString& path, WhenMissing whenMissing) {
    loader_->cancel();
    refiningFor_ = {};
    loadingName_ = path;
    whenMissing_ = whenMissing;
    // With WhenMissing::Keep the name waits in loadingName_ until applyDecoded() knows that the
    // file exists; an empty path takes effect at once in both modes.
    if (whenMissing == WhenMissing::Empty || path.isEmpty())
        mediaName_ = path;
    if (path.isEmpty()) {
        clearPicture({});
        return;
    }
    startDecode(path, Purpose::Load);
}

void TPMultiMedia::setPicture(const TPicture& picture) {
    loader_->cancel();
    refiningFor_ = {};
    picture_ = picture;
    // paintEvent() compares only sizes to decide whether the scaled copy is current, so an old
    // copy of the same size would be painted in place of the new picture if it stayed.
    fitted_ = {};
    status_.clear();
    update();
    emit pictureChanged();
    refineIfNeeded();
}

bool TPMultiMedia::isLoading() const {
    return loader_->isBusy();
}

bool TPMultiMedia::isLoadingMedia() const {
    return isLoading() && pendingPurpose_ == Purpose::Load;
}

QSize TPMultiMedia::devicePixels(QSize size) const {
    return (QSizeF(size) * devicePixelRatioF()).toSize();
}

void TPMultiMedia::startDecode(const QString& path, Purpose purpose) {
    // An unsized or hidden view is raised to at least 256 in each dimension: a hidden view of 100
    // x 400 device pixels asks for 256 x 400.
    QSize view = devicePixels(contentsRect().size());
    if (view.isEmpty() || !isVisible())
        view = view.expandedTo(kUnsizedView);
    PictureRequest request{path, view};
    if (purpose == Purpose::Refine) {
        request.unchangedSize = picture_.fileSize();
        request.unchangedModified = picture_.fileModified();
    }
    // Must precede the decode: applyDecoded() reads it, and in synchronous mode runs before this
    // method returns.
    pendingPurpose_ = purpose;
    if (asynchronous_)
        loader_->request(request);
    else
        applyDecoded(DecodePicture(request));
}

void TPMultiMedia::applyDecoded(const DecodedPicture& decoded) {
    if (pendingPurpose_ == Purpose::Refine) {
        // A finer copy of the same picture; anything else (the file changed, or it fails now)
        // leaves the coarser pixels in place.
        if (decoded.outcome == DecodedPicture::Outcome::Shown &&
            decoded.picture.size() == picture_.size()) {
            picture_ = decoded.picture;
            fitted_ = decoded.fitted;
            update();
            emit pictureChanged();
        }
        refineIfNeeded(); // the view may have grown again meanwhile
        return;
    }
    // A file that is there but cannot be decoded counts as found, so even with WhenMissing::Keep
    // it takes over MediaName and replaces the old picture with its error text.
    const bool found = decoded.outcome == DecodedPicture::Outcome::Shown ||
                       decoded.outcome == DecodedPicture::Outcome::Failed;
    if (found || whenMissing_ == WhenMissing::Empty) {
        mediaName_ = loadingName_;
        if (decoded.outcome == DecodedPicture::Outcome::Shown) {
            picture_ = decoded.picture;
            fitted_ = decoded.fitted;
            status_.clear();
            update();
            emit pictureChanged();
        } else {
            clearPicture(decoded.error);
        }
    }
    emit mediaLoaded(loadingName_, found);
    refineIfNeeded();
}

void TPMultiMedia::refineIfNeeded() {
    if (!picture_.isReduced() || isLoading())
        return;
    const QSize needed = devicePixels(pictureRect().size());
    const QSize held = picture_.pixels().size();
    // Both dimensions must be covered: 400 x 300 pixels held for a need of 800 x 600 are too few.
    if (needed.width() <= held.width() && needed.height() <= held.height())
        return;
    // Once per size: a refinement that fails, or finds the file changed, is not tried again
    // for the same size.
    if (needed == refiningFor_ || picture_.sourcePath().isEmpty())
        return;
    // Recorded before the decode starts, because a synchronous decode comes back to this method
    // through applyDecoded(); the matching size then ends the recursion.
    refiningFor_ = needed;
    startDecode(picture_.sourcePath(), Purpose::Refine);
}

void TPMultiMedia::clearPicture(const QString& status) {
    picture_ = {};
    fitted_ = {};
    status_ = status;
    update();
    emit pictureChanged();
}

QRect TPMultiMedia::pictureRect() const {
    return StretchRatioRect(picture_.size(), contentsRect());
}

QSize TPMultiMedia::sizeHint() const {
    if (picture_.isEmpty())
        return QFrame::sizeHint();
    const int frame = 2 * frameWidth();
    return picture_.size() + QSize(frame, frame);
}

void TPMultiMedia::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (!picture_.isEmpty()) {
        const QRect target = pictureRect();
        const QSize device = devicePixels(target.size());
        // The decoder's fitted copy is used as it is while its size matches; otherwise a copy is
        // scaled here once and kept for later paints. The target already has the picture's
        // proportions, and scaling to exactly this size keeps the comparison true next time.
        if (fitted_.size() != device)
            fitted_ =
                picture_.pixels().scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(target, fitted_);
        return;
    }
    if (!status_.isEmpty()) {
        const QString name = QFileInfo(mediaName_).fileName();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                         name.isEmpty() ? status_ : name + QLatin1Char('\n') + status_);
    }
}

void TPMultiMedia::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    refineIfNeeded();
}

void TPMultiMedia::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
    QFrame::mouseDoubleClickEvent(event);
}
