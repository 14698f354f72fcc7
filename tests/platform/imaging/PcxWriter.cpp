/*
 * Builds a whole PCX file in memory: a 128-byte header, the scan lines, and a 256-colour palette
 * at the end when one is given. Each scan line is first laid out plane by plane, then run-length
 * coded if the layout asks for it. The layout's values are written as given, without checks, so
 * callers must pass a combination that fits the picture.
 */
#include "PcxWriter.h"

namespace {

// Low byte first: 300 is stored as 0x2C 0x01.
void putWord(QByteArray& data, int offset, int value) {
    data[offset] = char(value & 0xff);
    data[offset + 1] = char((value >> 8) & 0xff);
}

void putColours(QByteArray& data, int offset, const QList<QRgb>& colours) {
    for (int i = 0; i < colours.size(); ++i) {
        data[offset + 3 * i] = char(qRed(colours[i]));
        data[offset + 3 * i + 1] = char(qGreen(colours[i]));
        data[offset + 3 * i + 2] = char(qBlue(colours[i]));
    }
}

// Returns one uncoded line with its planes one after the other, bpl bytes each. Bytes beyond the
// picture's width stay zero.
QByteArray scanLine(const QImage& picture, int y, const PcxLayout& layout, int bpl) {
    QByteArray line(layout.planes * bpl, '\0');
    const int bpp = layout.bitsPerPixel;
    for (int x = 0; x < picture.width(); ++x) {
        if (bpp == 8 && layout.planes >= 3) {
            const QRgb c = picture.pixel(x, y);
            line[x] = char(qRed(c));
            line[bpl + x] = char(qGreen(c));
            line[2 * bpl + x] = char(qBlue(c));
            if (layout.planes == 4)
                line[3 * bpl + x] = char(qAlpha(c));
            continue;
        }
        const int index = picture.pixelIndex(x, y);
        for (int p = 0; p < layout.planes; ++p) {
            // Plane p takes its own bits of the index: with four 1-bit planes, index 5 sets a bit
            // in planes 0 and 2.
            const int value = (index >> (p * bpp)) & ((1 << bpp) - 1);
            const int bit = x * bpp;
            const int at = p * bpl + bit / 8;
            // The leftmost pixel goes in the highest bits. At 4 bits a pixel, x = 0 is shifted by
            // 4 and x = 1 by 0, so both share byte 0.
            line[at] = char(uchar(line[at]) | (value << (8 - bpp - bit % 8)));
        }
    }
    return line;
}

} // namespace

QByteArray PcxRle(const QByteArray& bytes) {
    QByteArray out;
    for (int i = 0; i < bytes.size();) {
        int run = 1;
        while (i + run < bytes.size() && run < 63 && bytes[i + run] == bytes[i])
            ++run;
        // A single byte with its top two bits set would read as a count, so it gets a count of
        // one: 0xC5 becomes 0xC1 0xC5. Three bytes of 0x07 become 0xC3 0x07.
        if (run > 1 || (uchar(bytes[i]) & 0xC0) == 0xC0)
            out.append(char(0xC0 | run));
        out.append(bytes[i]);
        i += run;
    }
    return out;
}

QByteArray WritePcx(const QImage& picture, const PcxLayout& layout) {
    // Rounds up to whole bytes, then to an even count: 9 pixels of 8 bits give 10, and 9 pixels of
    // 1 bit give 2.
    const int smallest = ((picture.width() * layout.bitsPerPixel + 7) / 8 + 1) / 2 * 2;
    const int bpl = layout.bytesPerLine > 0 ? layout.bytesPerLine : smallest;
    QByteArray data(128, '\0');
    data[0] = 0x0A;
    data[1] = char(layout.version);
    data[2] = char(layout.rle ? 1 : 0);
    data[3] = char(layout.bitsPerPixel);
    putWord(data, 8, picture.width() - 1);
    putWord(data, 10, picture.height() - 1);
    putWord(data, 12, 72);
    putWord(data, 14, 72);
    putColours(data, 16, layout.headerPalette);
    data[65] = char(layout.planes);
    putWord(data, 66, bpl);
    putWord(data, 68, 1);
    for (int y = 0; y < picture.height(); ++y) {
        const QByteArray line = scanLine(picture, y, layout, bpl);
        // Lines are coded one by one, so no run written here crosses into the next line.
        data.append(layout.rle ? PcxRle(line) : line);
    }
    if (!layout.endPalette.isEmpty()) {
        QByteArray palette(769, '\0');
        palette[0] = 0x0C;
        putColours(palette, 1, layout.endPalette);
        data.append(palette);
    }
    return data;
}
