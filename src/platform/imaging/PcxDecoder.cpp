/*
 * Turns the bytes of a PCX file into a QImage. DecodePcx has ReadPcxHeader check and unpack the
 * header, creates the image in a format chosen by the colour depth and, for an indexed picture,
 * gives it a colour table. It then takes one scan line at a time from ScanLineReader and has one
 * of the two convert functions gather the separate planes into pixels. Those functions do no
 * bounds checks of their own: they rely on the depth and line length the header check has let
 * through.
 */
#include "PcxDecoder.h"

#include <QCoreApplication>
#include <QList>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr qsizetype kHeaderSize = 128;
constexpr qsizetype kEndPaletteSize = 769; // the 0x0C marker and 256 RGB triples
constexpr unsigned char kManufacturer = 0x0A;
constexpr unsigned char kEndPaletteMarker = 0x0C;

QString tr(const char* text) {
    return QCoreApplication::translate("PcxDecoder", text);
}

unsigned byteAt(QByteArrayView data, qsizetype offset) {
    return static_cast<unsigned char>(data[offset]);
}

// Low byte first: the bytes 0x80 0x02 give 0x0280, which is 640.
unsigned wordAt(QByteArrayView data, qsizetype offset) {
    return byteAt(data, offset) | (byteAt(data, offset + 1) << 8);
}

constexpr std::array<QRgb, 16> kEgaColours = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};
constexpr std::array<QRgb, 4> kCgaColours = {0xff000000, 0xff00aaaa, 0xffaa00aa, 0xffffffff};

bool hasEndPalette(QByteArrayView data) {
    // The size test also keeps the marker position behind the header, so a short file is not taken
    // to have a palette there.
    return data.size() >= kHeaderSize + kEndPaletteSize &&
           byteAt(data, data.size() - kEndPaletteSize) == kEndPaletteMarker;
}

QList<QRgb> paletteFrom(QByteArrayView data, qsizetype offset, int count) {
    QList<QRgb> colours;
    colours.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = offset + 3 * i;
        colours.append(qRgb(byteAt(data, at), byteAt(data, at + 1), byteAt(data, at + 2)));
    }
    return colours;
}

QList<QRgb> greyRamp(int count) {
    QList<QRgb> colours;
    colours.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Spreads the levels evenly from black to white. With 256 entries, entry i is level i;
        // with 64, entry 1 is 255 / 63, which rounds down to 4.
        const int level = count > 1 ? i * 255 / (count - 1) : 0;
        colours.append(qRgb(level, level, level));
    }
    return colours;
}

// The colour table for an indexed picture of indexBits bits a pixel.
QList<QRgb> colourTable(QByteArrayView data, const PcxHeaderInfo& info) {
    const int indexBits = info.bitsPerPixel * info.planes;
    const int count = 1 << indexBits;
    // One bit a pixel is black for 0 and white for 1, whatever the header palette says.
    if (info.bitsPerPixel == 1 && info.planes == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (indexBits <= 4) {
        // Old writers (version 0 and 3) leave the header palette empty or meaningless.
        const QByteArrayView header = data.sliced(16, 48);
        const bool empty = std::all_of(header.begin(), header.end(), [](char c) { return c == 0; });
        if (!empty && info.version != 0 && info.version != 3)
            return paletteFrom(data, 16, count);
        // Without a usable header palette the fixed colours stand in. Three planes of 1 bit, for
        // example, make count 8 and take the first eight EGA colours.
        if (indexBits == 2)
            return QList<QRgb>(kCgaColours.begin(), kCgaColours.end());
        return QList<QRgb>(kEgaColours.begin(), kEgaColours.begin() + count);
    }
    // The + 1 steps over the marker byte. A picture of 6 index bits uses just the first 64 of the
    // 256 triples.
    if (hasEndPalette(data))
        return paletteFrom(data, data.size() - kEndPaletteSize + 1, count);
    return greyRamp(count);
}

// Hands out the decoded bytes of the picture data, one scan line at a time. A run may
// continue from one line into the next; a run past the end of the picture is cut off.
class ScanLineReader {
public:
    ScanLineReader(QByteArrayView data, bool rle)
        : data_(data)
        , rle_(rle) {}

    // Fills line; returns how many bytes it could fill before the data ended.
    qsizetype read(unsigned char* line, qsizetype length) {
        qsizetype filled = 0;
        while (filled < length) {
            // A run left over from the last call is spent first. With 10 bytes in the run and 4
            // free in the line, 4 are written and 6 wait in run_ for the next call.
            if (run_ > 0) {
                const qsizetype n = std::min<qsizetype>(run_, length - filled);
                std::fill_n(line + filled, n, runValue_);
                filled += n;
                run_ -= n;
                continue;
            }
            if (next_ >= data_.size())
                break;
            const unsigned char byte = static_cast<unsigned char>(data_[next_++]);
            // A coded byte with both top bits set is a count in its low six bits, and the next
            // byte is the value: 0xC5 0x07 gives five bytes of 7. Any other byte stands for
            // itself, so a value of 0xC0 or more has to be stored as a run, such as 0xC1 0xFF.
            if (!rle_ || (byte & 0xC0) != 0xC0) {
                line[filled++] = byte;
                continue;
            }
            if (next_ >= data_.size())
                break;
            // A count of 0 uses up its value byte and writes nothing; the loop still moves on
            // because next_ has advanced.
            run_ = byte & 0x3F;
            runValue_ = static_cast<unsigned char>(data_[next_++]);
        }
        return filled;
    }

private:
    QByteArrayView data_;
    bool rle_;
    qsizetype next_ = 0;
    qsizetype run_ = 0;
    unsigned char runValue_ = 0;
};

// Builds each pixel's index from the same bit position in every plane, the first plane giving the
// lowest bits. With four planes of 1 bit, pixel 10 lies in byte 1 of each plane and is shifted
// right by 5; if it is set in planes 0 and 2, the index is 5.
void convertIndexedLine(const unsigned char* line, const PcxHeaderInfo& info, uchar* out) {
    const int width = info.size.width();
    // Eight bits reach this function with one plane only, since validDepth refuses two and
    // isTrueColour claims three and four. The bytes are then the indices themselves.
    if (info.bitsPerPixel == 8) {
        std::copy_n(line, width, out);
        return;
    }
    const int bpp = info.bitsPerPixel;
    const unsigned mask = (1u << bpp) - 1;
    for (int x = 0; x < width; ++x) {
        const int bit = x * bpp;
        const int shift = 8 - bpp - bit % 8;
        unsigned index = 0;
        for (int p = 0; p < info.planes; ++p) {
            const unsigned byte = line[p * info.bytesPerLine + bit / 8];
            index |= ((byte >> shift) & mask) << (p * bpp);
        }
        out[x] = static_cast<uchar>(index);
    }
}

// A scan line holds all its red bytes, then green, then blue, then alpha if there is a fourth
// plane. Planes are bytesPerLine apart, which may be more than the width; the padding is skipped.
void convertTrueColourLine(const unsigned char* line, const PcxHeaderInfo& info, QRgb* out) {
    const int bpl = info.bytesPerLine;
    const unsigned char* red = line;
    const unsigned char* green = line + bpl;
    const unsigned char* blue = line + 2 * bpl;
    const unsigned char* alpha = info.planes == 4 ? line + 3 * bpl : nullptr;
    for (int x = 0; x < info.size.width(); ++x)
        out[x] = qRgba(red[x], green[x], blue[x], alpha ? alpha[x] : 255);
}

bool validDepth(int bpp, int planes) {
    if (planes < 1 || planes > 4)
        return false;
    if (bpp == 8)
        return planes != 2;
    // The product limit keeps an index within one output byte: 4 bits in two planes fit, 4 bits in
    // three planes would need 12.
    return (bpp == 1 || bpp == 2 || bpp == 4) && bpp * planes <= 8;
}

bool isTrueColour(const PcxHeaderInfo& info) {
    return info.bitsPerPixel == 8 && info.planes >= 3;
}

} // namespace

// Leaves the picture size and line length untested, so a file may pass here and still be refused
// by ReadPcxHeader.
bool LooksLikePcx(QByteArrayView data) {
    return data.size() >= kHeaderSize && byteAt(data, 0) == kManufacturer && byteAt(data, 1) <= 5 &&
           byteAt(data, 2) <= 1 && validDepth(byteAt(data, 3), byteAt(data, 65));
}

bool ReadPcxHeader(QByteArrayView data, PcxHeaderInfo* info, QString* error,
                   const PcxLimits& limits) {
    auto fail = [error](const char* why) {
        if (error)
            *error = tr(why);
        return false;
    };
    if (data.size() < kHeaderSize || byteAt(data, 0) != kManufacturer)
        return fail("The file is not a PCX picture");
    PcxHeaderInfo header;
    header.version = byteAt(data, 1);
    const unsigned encoding = byteAt(data, 2);
    header.bitsPerPixel = byteAt(data, 3);
    header.planes = byteAt(data, 65);
    header.bytesPerLine = static_cast<int>(wordAt(data, 66));
    if (header.version > 5 || encoding > 1)
        return fail("The PCX picture uses a version or coding this reader does not know");
    if (!validDepth(header.bitsPerPixel, header.planes))
        return fail("The PCX picture has a colour depth this reader does not know");
    const int xMin = static_cast<int>(wordAt(data, 4));
    const int yMin = static_cast<int>(wordAt(data, 6));
    const int xMax = static_cast<int>(wordAt(data, 8));
    const int yMax = static_cast<int>(wordAt(data, 10));
    if (xMax < xMin || yMax < yMin)
        return fail("The PCX header gives no valid picture size");
    // Both corners belong to the picture: xMin 0 and xMax 639 make a width of 640.
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (width > limits.maxSide || height > limits.maxSide)
        return fail("The PCX picture is too large");
    // Rounded up to whole bytes, so 10 pixels of 1 bit need 2. The converters read this far into
    // each plane, and a shorter line would take them into the next plane or past the buffer.
    const qint64 bytesNeeded = (qint64(width) * header.bitsPerPixel + 7) / 8;
    if (header.bytesPerLine < bytesNeeded)
        return fail("The PCX header gives a scan line shorter than the picture");
    // A row of 10 indexed pixels counts as 12 bytes, one of 10 true-colour pixels as 40.
    const qint64 pixelBytes = isTrueColour(header) ? 4 : 1;
    // QImage pads each row to 4 bytes.
    const qint64 imageBytes = ((qint64(width) * pixelBytes + 3) / 4 * 4) * height;
    if (imageBytes > limits.maxImageBytes)
        return fail("The PCX picture is too large");
    // The caller's info is assigned after the last check, so a refused header leaves it as it was.
    header.size = QSize(width, height);
    header.rleCoded = encoding == 1;
    *info = header;
    return true;
}

PcxResult DecodePcx(QByteArrayView data, const PcxLimits& limits) {
    PcxResult result;
    PcxHeaderInfo info;
    if (!ReadPcxHeader(data, &info, &result.error, limits))
        return result;

    const bool trueColour = isTrueColour(info);
    QImage image(info.size, trueColour
                                ? (info.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                                : QImage::Format_Indexed8);
    if (image.isNull()) {
        result.error = tr("There is not enough memory for the PCX picture");
        return result;
    }
    // A new QImage has uninitialised pixels; rows the data never reaches keep this 0.
    image.fill(0);
    if (!trueColour)
        image.setColorTable(colourTable(data, info));

    qsizetype dataEnd = data.size();
    // Taken off so that the palette bytes are not decoded as pixels when the scan lines run short.
    if (info.bitsPerPixel == 8 && info.planes == 1 && hasEndPalette(data))
        dataEnd -= kEndPaletteSize;
    ScanLineReader reader(data.sliced(kHeaderSize, dataEnd - kHeaderSize), info.rleCoded);

    // At most four planes of 65535 bytes, so the buffer stays small whatever the header claims.
    const qsizetype lineLength = qsizetype(info.planes) * info.bytesPerLine;
    std::vector<unsigned char> line(static_cast<size_t>(lineLength));
    for (int y = 0; y < info.size.height(); ++y) {
        const qsizetype filled = reader.read(line.data(), lineLength);
        // A line cut short is padded with zeros, converted, and ends the loop. With lines of 100
        // bytes and 250 decoded bytes, rows 0 and 1 are whole, row 2 is half filled and the rest
        // stay 0. No bytes at all for the first row is a failure, not a truncated picture.
        if (filled < lineLength) {
            if (y == 0 && filled == 0) {
                result.error = tr("The PCX file holds no picture data");
                return result;
            }
            result.truncated = true;
            if (filled == 0)
                break;
            std::fill(line.begin() + filled, line.end(), 0);
        }
        if (trueColour)
            convertTrueColourLine(line.data(), info, reinterpret_cast<QRgb*>(image.scanLine(y)));
        else
            convertIndexedLine(line.data(), info, image.scanLine(y));
        if (result.truncated)
            break;
    }
    result.image = std::move(image);
    return result;
}
