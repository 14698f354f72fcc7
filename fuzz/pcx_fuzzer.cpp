// libFuzzer entry for the PCX reader: any bytes must decode or fail cleanly, never read
// outside the input, never overflow, and never allocate beyond the limits.

#include "platform/imaging/PcxDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PcxLimits limits;
    limits.maxImageBytes = 16 * 1024 * 1024; // keeps each run fast; the checks are the same
    PcxHeaderInfo info;
    QString error;
    LooksLikePcx(bytes);
    ReadPcxHeader(bytes, &info, &error, limits);
    const PcxResult result = DecodePcx(bytes, limits);
    if (!result.image.isNull()) {
        // Touch every pixel so that a wrong colour table or an unfilled line shows up.
        volatile unsigned sum = 0;
        for (int y = 0; y < result.image.height(); ++y)
            for (int x = 0; x < result.image.width(); ++x)
                sum = sum + result.image.pixel(x, y);
    }
    return 0;
}
