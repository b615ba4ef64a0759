// The picture as a DEC sixel image, exact in its 16 colours.
#pragma once

#include <string>
#include <string_view>

#include "host/vt/images.h"

namespace host::vt {

// A DEC sixel image with one colour register per index, run-length coded, at its own pixel
// size. Register colours are in whole percent as sixel demands. In each band of six rows the
// colour of the most runs (the background, mostly) is laid whole and the others drawn over it.
std::string encode_sixel(const IndexedImage& image);

// Sixel images go to the top left without scrolling the screen (sixel display mode), so that
// an image reaching the last row does not move everything up; scrolling is given back at exit.
constexpr std::string_view sixel_scrolling_off = "\x1b[?80h";
constexpr std::string_view sixel_scrolling_on = "\x1b[?80l";

}  // namespace host::vt
