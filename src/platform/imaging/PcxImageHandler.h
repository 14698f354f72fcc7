#pragma once

#include <QImageIOHandler>

// Qt's image I/O handler for PCX pictures over the decoder of PcxDecoder.h. Used by the
// dyrafold_pcx plugin, on whatever thread the QImageReader that made it runs.
class PcxImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    // Reads the whole device and decodes it; O(file size + picture size).
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

    // Whether the device's next bytes look like a PCX header; peeks, does not read.
    static bool canRead(QIODevice* device);
};
