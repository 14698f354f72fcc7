#include "PcxImageHandler.h"

#include "PcxDecoder.h"

#include <QIODevice>
#include <QImageReader>
#include <QVariant>
#include <limits>

namespace {

constexpr qint64 kHeaderSize = 128;

// Our own ceiling, lowered further when the application set a stricter one for every reader.
PcxLimits limitsForReaders() {
    PcxLimits limits;
    const int megabytes = QImageReader::allocationLimit();
    if (megabytes > 0)
        limits.maxImageBytes =
            std::min<qsizetype>(limits.maxImageBytes, qsizetype(megabytes) * 1024 * 1024);
    return limits;
}

} // namespace

bool PcxImageHandler::canRead(QIODevice* device) {
    return device && LooksLikePcx(device->peek(kHeaderSize));
}

bool PcxImageHandler::canRead() const {
    if (!canRead(device()))
        return false;
    setFormat("pcx");
    return true;
}

bool PcxImageHandler::read(QImage* image) {
    if (!device())
        return false;
    const PcxLimits limits = limitsForReaders();
    PcxHeaderInfo info;
    if (!ReadPcxHeader(device()->peek(kHeaderSize), &info, nullptr, limits))
        return false;
    // Never more than the picture can take: each byte at most doubled by the coding, then
    // the palette. A file claiming a small picture cannot make us read gigabytes.
    const qint64 useful =
        kHeaderSize + 2 * qint64(info.planes) * info.bytesPerLine * info.size.height() + 769;
    const qint64 available = device()->isSequential() ? -1 : device()->bytesAvailable();
    const QByteArray data = available > useful ? device()->read(useful) : device()->readAll();
    PcxResult result = DecodePcx(data, limits);
    if (result.image.isNull())
        return false;
    *image = std::move(result.image);
    return true;
}

QVariant PcxImageHandler::option(ImageOption option) const {
    if (option != Size || !device())
        return {};
    // The size the header claims, even one too large to read: the caller may want to say so.
    PcxLimits sizeOnly;
    sizeOnly.maxImageBytes = std::numeric_limits<qsizetype>::max();
    PcxHeaderInfo info;
    if (!ReadPcxHeader(device()->peek(kHeaderSize), &info, nullptr, sizeOnly))
        return {};
    return info.size;
}

bool PcxImageHandler::supportsOption(ImageOption option) const {
    return option == Size;
}
