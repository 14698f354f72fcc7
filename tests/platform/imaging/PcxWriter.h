#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// Writes PCX files for the tests, in the layouts ImageMagick does not write (planar EGA,
// packed 4-bit, CGA) and with the oddities real files have (wide scan lines, no coding).
struct PcxLayout {
    int version = 5;
    int bitsPerPixel = 8; // per plane
    int planes = 1;
    int bytesPerLine = 0; // per plane; 0 for the smallest even count
    bool rle = true;
    QList<QRgb> headerPalette = {}; // up to 16 colours
    QList<QRgb> endPalette = {};    // 256 colours after a 0x0C marker when not empty
};

// An indexed picture (Format_Indexed8 holding the indices) or, for three or four planes of
// 8 bits, any picture (its RGB and alpha).
QByteArray WritePcx(const QImage& picture, const PcxLayout& layout);

// The RLE coding of one run of bytes as PCX writers produce it (runs of 63 at most).
QByteArray PcxRle(const QByteArray& bytes);
