/*
 * Fits a picture into an area by choosing the limiting side with exact integer products, then
 * rounding only the other side.
 */
#include "StretchRatio.h"

#include <algorithm>
#include <cmath>

QRect StretchRatioRect(const QSize& picture, const QRect& area) {
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 aw = area.width(), ah = area.height();
    // A 400x300 picture in a 200x200 area: 60000 <= 80000, so the height becomes 150 and the top
    // moves down 25.
    int width = area.width();
    int height = area.height();
    // Compare the ratios aw/pw and ah/ph without rounding: aw*ph against ah*pw.
    if (aw * ph <= ah * pw)
        height = int(std::clamp<long>(std::lrint(double(ph) * double(aw) / double(pw)), 1, ah));
    else
        width = int(std::clamp<long>(std::lrint(double(pw) * double(ah) / double(ph)), 1, aw));
    return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2,
                 width, height);
}
