#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

// A reader of ZSoft PCX pictures (header versions 0 to 5): monochrome, 4-colour CGA and
// 16-colour EGA (palettes from the header), 256 colours (palette at the end of the file),
// 24-bit and 32-bit pictures in three or four planes, RLE coded or uncoded.
//
// Pure functions over bytes: no I/O, no global state, safe on any thread and on any input.
// Every size and offset is checked before use; a file that ends early gives the part that
// was decoded (the rest black) and says so.

struct PcxLimits {
    int maxSide = 32768;                         // width and height, each
    qsizetype maxImageBytes = 256 * 1024 * 1024; // bytes of the decoded picture
};

struct PcxHeaderInfo {
    QSize size;
    int version = 0;
    int bitsPerPixel = 0; // per plane
    int planes = 0;
    int bytesPerLine = 0; // per plane
    bool rleCoded = false;
};

struct PcxResult {
    QImage image;           // null on failure
    QString error;          // why it failed; empty on success
    bool truncated = false; // the data ended before the last scan line
};

// Whether the bytes begin like a PCX file. Reads the first 128 bytes at most; O(1).
bool LooksLikePcx(QByteArrayView data);

// Reads and checks the 128-byte header only; O(1). On failure error says why.
bool ReadPcxHeader(QByteArrayView data, PcxHeaderInfo* info, QString* error,
                   const PcxLimits& limits = {});

// Decodes the whole file. Costs O(file size + picture size); allocates the picture once,
// refusing sizes beyond the limits before any allocation.
PcxResult DecodePcx(QByteArrayView data, const PcxLimits& limits = {});
