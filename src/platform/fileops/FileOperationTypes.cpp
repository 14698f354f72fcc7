#include "FileOperationTypes.h"

#include <algorithm>

namespace {
// What one item costs next to its bytes: opening, creating and renaming a file takes about
// as long as copying a few KiB.
constexpr double kBytesPerItem = 16 * 1024;
} // namespace

double FileOperationProgress::fraction() const {
    const double total = double(bytesTotal) + double(itemsTotal) * kBytesPerItem;
    if (total <= 0)
        return counting ? 0.0 : 1.0;
    const double done = double(bytesDone) + double(itemsDone) * kBytesPerItem;
    return std::clamp(done / total, 0.0, 1.0);
}

qint64 FileOperationProgress::secondsLeft() const {
    const double f = fraction();
    // Too early to tell a rate that means anything.
    if (counting || f < 0.01 || elapsedMs < 1500)
        return -1;
    const double left = double(elapsedMs) * (1.0 - f) / f / 1000.0;
    return qint64(left + 0.5);
}
