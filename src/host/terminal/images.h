// The EGA surface as terminal images: sixel, kitty graphics, or Unicode symbols.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/chart_texts.h"
#include "host/terminal/frame_encoder.h"
#include "platform/machine/display.h"

namespace host {

// An image of colour indexes 0..15 with the 24-bit colour of each index, and the PC colour each
// stands for (see meant_pc_colour).
struct IndexedImage {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t>* pixels = nullptr;  // width * height, row by row
    std::array<uint32_t, 16> rgb{};
    std::array<uint8_t, 16> meant = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

    // The shown EGA surface seen through the attribute controller's palette.
    static IndexedImage of(const pc::Display& display);
};

// A DEC sixel image with one colour register per index, run-length coded, at its own pixel
// size. Register colours are in whole percent as sixel demands. In each band of six rows the
// colour of the most runs (the background, mostly) is laid whole and the others drawn over it.
std::string encode_sixel(const IndexedImage& image);

// Sixel images go to the top left without scrolling the screen (sixel display mode), so that
// an image reaching the last row does not move everything up; scrolling is given back at exit.
constexpr std::string_view sixel_scrolling_off = "\x1b[?80h";
constexpr std::string_view sixel_scrolling_on = "\x1b[?80l";

// The picture at another size. Each new pixel covers a box of old ones and takes their most
// common colour; with `keep_thin_lines` a line's colour wins over the background (colour 0),
// so that a one-pixel line drawn smaller is not lost between the pixels kept.
std::vector<uint8_t> scale_image(const IndexedImage& image, int width, int height,
                                 bool keep_thin_lines);

// The picture as a PNG with a 16-colour palette, 4 bits a pixel, quickly compressed.
std::vector<uint8_t> encode_palette_png(const IndexedImage& image);

// A kitty graphics protocol image (the palette PNG, sent in chunks) scaled by the terminal to
// `columns` x `rows` cells at the cursor, replacing the image of the same id. Sixteen colours
// at 4 bits a pixel are a sixth of the 24-bit data: far less to compress, send and decode.
std::string encode_kitty(const IndexedImage& image, int columns, int rows, uint32_t image_id);
// Removes every kitty image that this program placed.
std::string kitty_delete_all();

// A cell of a picture in block symbols: the symbol and the 24-bit colours of its two parts,
// and the picture's own colour index of each part.
struct ShadedCell {
    char32_t symbol = U' ';
    uint32_t ink = 0;
    uint32_t paper = 0;
    uint8_t ink_index = 0;
    uint8_t paper_index = 0;
};

// Each cell as the block symbol (eighths, halves, quadrants) and two colours nearest its
// pixels: every shape is tried with each part in the mean colour of its pixels, and the one
// leaving the least squared difference wins; a cell of one colour is a blank. The parts'
// indexes are the cell's commonest colour and its commonest other, the other in the part that
// has more of it, so that a thin line keeps its colour where a mean would be grey.
std::vector<ShadedCell> shade_blocks(const IndexedImage& image, CellGrid grid);

// The image as Unicode block symbols filling `columns` x `rows` cells at the top left: in the
// mean colours of the parts where the terminal shows them nearly (24-bit, 256 colours), else in
// the colours of the indexes, each as the PC colour it stands for.
std::string encode_symbols(const IndexedImage& image, int columns, int rows, ColourMode mode);

}  // namespace host
