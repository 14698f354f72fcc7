#pragma once

#include <QSize>
#include <optional>

// The sizing rules of an image window, in pixels: the picture's width and height W and H, the
// screen's SW and SH. Pure functions; O(1).

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
int RoundHalfEven(double value);

// The client width a new window gets for the picture:
// - tall, when H + 50 > SH and H + 50 > W: Round((SH - 50) * (W / H)), the width at which the
//   picture's proportions give a client height of SH - 50;
// - otherwise wide, when W > SW and W > H: SW;
// - otherwise W.
// None for a picture without pixels (width or height 0): there are no proportions to keep.
std::optional<int> ImageWindowClientWidth(QSize picture, QSize screen);

// The client height that goes with a client width: (width * H) div W, the remainder dropped;
// SH - 50 when that exceeds SH (a height of exactly SH stays). None for a picture without
// pixels, which leaves the height as it is.
std::optional<int> ImageWindowClientHeight(int clientWidth, QSize picture, int screenHeight);
