// The picture as a kitty graphics protocol image: a 16-colour PNG that the terminal scales to
// the cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/vt/images.h"

namespace host::vt {

// The picture as a PNG with a 16-colour palette, 4 bits a pixel, quickly compressed.
std::vector<uint8_t> encode_palette_png(const IndexedImage& image);

// A kitty graphics protocol image (the palette PNG, sent in chunks) scaled by the terminal to
// `columns` x `rows` cells at the cursor, replacing the image of the same id. Sixteen colours
// at 4 bits a pixel are a sixth of the 24-bit data: far less to compress, send and decode.
std::string encode_kitty(const IndexedImage& image, int columns, int rows, uint32_t image_id);
// Removes every kitty image that this program placed.
std::string kitty_delete_all();

}  // namespace host::vt
