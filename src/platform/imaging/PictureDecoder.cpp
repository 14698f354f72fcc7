/*
 * Loads a picture file at a resolution suited to the view that will show it. DecodePicture wraps
 * decode, which tests the file, picks the format by extension, has a large JPEG decoded smaller
 * where that suffices, and checks the size against the memory limit before reading pixels. The
 * result carries the pixels to keep and a copy scaled to the drawing size. Sizes exist both as
 * stored and as seen, with the sides swapped for a photo turned by a quarter, and the two must not
 * be mixed.
 */
#include "PictureDecoder.h"

#include "StretchRatio.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <new>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("PictureDecoder", text);
}

DecodedPicture failed(const QString& message) {
    DecodedPicture result;
    result.outcome = DecodedPicture::Outcome::Failed;
    result.error = message;
    return result;
}

// The size libjpeg decodes to by itself (1/2, 1/4 or 1/8, in the DCT domain) that still has
// at least the pixels needed; the stored size when none is coarse enough.
QSize dctScaledSize(QSize stored, QSize needed) {
    // Goes from 1/8 up to 1/2 and takes the first that is large enough. For 4000 x 3000 stored and
    // 800 x 600 needed, 500 x 375 is too small and 1000 x 750 is returned.
    for (int shift = 3; shift >= 1; --shift) {
        const QSize scaled(stored.width() >> shift, stored.height() >> shift);
        if (!scaled.isEmpty() && scaled.width() >= needed.width() &&
            scaled.height() >= needed.height())
            return scaled;
    }
    return stored;
}

// QPainter draws these 32-bit formats fastest, so the conversion is paid once here and not at each
// paint.
QImage drawable(QImage image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

DecodedPicture decode(const PictureRequest& request) {
    const QFileInfo file(request.path);
    if (!file.exists() || file.isDir())
        return {};
    // A pipe would wait for a writer, a device for ever: only regular files are read.
    if (!file.isFile())
        return failed(tr("This is not a file the view can read."));
    if (request.unchangedSize >= 0 && (file.size() != request.unchangedSize ||
                                       file.lastModified() != request.unchangedModified)) {
        DecodedPicture changed;
        changed.outcome = DecodedPicture::Outcome::Changed;
        return changed;
    }
    const QByteArray format = PictureFormatForPath(request.path);
    if (format.isEmpty())
        return failed(tr("This is not a type of picture the view shows."));

    QImageReader reader(request.path, format);
    reader.setAutoDetectImageFormat(false); // the extension chooses the decoder
    reader.setAutoTransform(true);          // photos stand the way the camera held them
    const QSize stored = reader.size();
    // The value for 270 degrees includes this flag too, so it is set for each turn that swaps
    // width and height.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize trueStored = stored.isValid() && turned ? stored.transposed() : stored;
    const QRect view(QPoint(0, 0), request.viewSize);

    if (format == "jpeg" && stored.isValid() && !view.isEmpty()) {
        // The fit is worked out in the shape the user sees and then turned back, because the
        // reader scales before it applies the turn.
        QSize needed = StretchRatioRect(trueStored, view).size();
        if (turned)
            needed.transpose();
        const QSize scaled = dctScaledSize(stored, needed);
        if (scaled != stored)
            reader.setScaledSize(scaled);
    }
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : stored;
    // Counts 4 bytes a pixel in 64 bits: 12000 x 12000 needs 576,000,000 bytes and is refused. A
    // reader that cannot tell the size beforehand passes by this test.
    if (decoded.isValid() && qint64(decoded.width()) * decoded.height() * 4 > kMaxPictureBytes)
        return failed(tr("The picture is too large to show (%1 x %2 pixels).")
                          .arg(trueStored.width())
                          .arg(trueStored.height()));
    QImage image = reader.read();
    if (image.isNull()) {
        // A file removed since the first test is reported as missing, not as a failed decode.
        if (!QFileInfo::exists(request.path))
            return {};
        return failed(tr("The picture cannot be decoded: %1.").arg(reader.errorString()));
    }
    // The image read already has the turn applied, so its own size needs no swapping.
    const QSize trueSize = stored.isValid() ? trueStored : image.size();

    QImage fitted;
    if (!view.isEmpty()) {
        const QSize fittedSize = StretchRatioRect(trueSize, view).size();
        // Hold no more than twice what the view shows; a larger view decodes again.
        const QSize holdLimit = fittedSize * 2;
        // With a fitted size of 800 x 600 the limit is 1600 x 1200, so an image of 1000 x 750 is
        // kept as it is.
        if (image.width() > holdLimit.width() && image.height() > holdLimit.height())
            image = image.scaled(holdLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Scaled from the image after any reduction above, which leaves fewer pixels to smooth.
        fitted =
            drawable(image.size() == fittedSize ? image
                                                : image.scaled(fittedSize, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation));
    }
    DecodedPicture result;
    result.outcome = DecodedPicture::Outcome::Shown;
    result.picture = TPicture(drawable(std::move(image)), trueSize, request.path, file.size(),
                              file.lastModified());
    result.fitted = std::move(fitted);
    return result;
}

} // namespace

QByteArray PictureFormatForPath(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is no extension: in "a.b/photo" a slash follows the last dot, so the
    // result is empty.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return {};
    QByteArray extension = path.mid(dot).toUtf8();
    for (char& c : extension)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    static const std::pair<const char*, const char*> kFormats[] = {
        {".JPG", "jpeg"}, {".JPEG", "jpeg"}, {".GIF", "gif"}, {".BMP", "bmp"},
        {".PCX", "pcx"},  {".TIF", "tiff"},  {".PNG", "png"}};
    for (const auto& [suffix, format] : kFormats)
        if (extension == suffix)
            return format;
    return {};
}

DecodedPicture DecodePicture(const PictureRequest& request) {
    // Exceptions thrown while decoding become Failed results here; running out of memory has its
    // own message.
    try {
        return decode(request);
    } catch (const std::bad_alloc&) {
        return failed(tr("There is not enough memory to show the picture."));
    } catch (...) {
        return failed(tr("The picture cannot be decoded."));
    }
}
