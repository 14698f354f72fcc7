#pragma once

#include <QRect>
#include <QSize>

// Where a picture is drawn in an area when stretched keeping its proportions: scaled by the
// smaller of the width and height ratios (small pictures are enlarged too), filling the area
// in one direction and centred in the other. Sizes computed in floating point round to the
// nearest integer, halves to the even neighbour. An empty picture or area gives an empty
// rectangle. O(1), any thread.
QRect StretchRatioRect(const QSize& picture, const QRect& area);
