/*
 * Works out an image window's client size in two steps: a width from the picture and the screen,
 * then a height from a width, either the one just worked out or the window's current one.
 */
#include "ImageWindowSizing.h"

#include <cmath>

namespace {

// The room left of the screen's height, for the caption bar and frame.
constexpr int kScreenMargin = 50;

bool hasPixels(QSize picture) {
    return picture.width() > 0 && picture.height() > 0;
}

} // namespace

int RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    // For an odd negative fmod() gives -1, so the test holds there too: -2.5 goes to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    return static_cast<int>(rounded);
}

std::optional<int> ImageWindowClientWidth(QSize picture, QSize screen) {
    if (!hasPixels(picture))
        return std::nullopt;
    const qint64 w = picture.width(), h = picture.height();
    // A 1000 x 2000 picture on a screen 1080 high gives 1030 * 0.5 = 515, and the height rule
    // turns 515 back into 1030.
    if (h + kScreenMargin > screen.height() && h + kScreenMargin > w)
        return RoundHalfEven(double(screen.height() - kScreenMargin) * (double(w) / double(h)));
    if (w > screen.width() && w > h)
        return screen.width();
    return picture.width();
}

std::optional<int> ImageWindowClientHeight(int clientWidth, QSize picture, int screenHeight) {
    if (!hasPixels(picture))
        return std::nullopt;
    // 64-bit: a wide window times a tall picture passes 2^31.
    const qint64 h = qint64(clientWidth) * picture.height() / picture.width();
    if (h > screenHeight)
        return screenHeight - kScreenMargin;
    return int(h);
}
