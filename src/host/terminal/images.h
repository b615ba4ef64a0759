// The EGA surface as terminal images: sixel, kitty graphics, or Unicode symbols.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/frame_encoder.h"
#include "platform/machine/display.h"

namespace host {

// An image of colour indexes 0..15 with the 24-bit colour of each index.
struct IndexedImage {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t>* pixels = nullptr;  // width * height, row by row
    std::array<uint32_t, 16> rgb{};

    // The shown EGA surface seen through the attribute controller's palette.
    static IndexedImage of(const pc::Display& display);
};

// A DEC sixel image with one colour register per index, run-length coded, at its own pixel
// size. Register colours are in whole percent as sixel demands.
std::string encode_sixel(const IndexedImage& image);

// A kitty graphics protocol image (zlib-compressed 24-bit RGB, sent in chunks) scaled by the
// terminal to `columns` x `rows` cells at the cursor, replacing the image of the same id.
std::string encode_kitty(const IndexedImage& image, int columns, int rows, uint32_t image_id);
// Removes every kitty image that this program placed.
std::string kitty_delete_all();

// The image as Unicode block symbols filling `columns` x `rows` cells at the top left.
std::string encode_symbols(const IndexedImage& image, int columns, int rows, ColourMode mode);

// What the terminal answered to the start-up probe (kitty graphics query, then primary device
// attributes). `other` is whatever else came in meanwhile: typed keys, to be decoded as usual.
struct ProbeReply {
    bool complete = false;  // the device attributes arrived
    bool kitty_graphics = false;
    bool sixel = false;
    std::string other;
};
constexpr std::string_view probe_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
ProbeReply scan_probe_reply(std::string_view bytes);

}  // namespace host
