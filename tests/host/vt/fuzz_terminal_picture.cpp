// Fuzz target: whatever a terminal answers and whatever size its tty claims, the picture made
// for it is bounded: answer bytes and a window size in, the sizes of every kind of picture
// checked, and for one input in 256 (by a hash of all its bytes, so that no mutation keeps it
// so) the encoded image's bytes out, under an allocation limit (scripts/run-fuzzers.sh runs
// it with -malloc_limit_mb). Encoding a picture takes milliseconds; the sizing is where the
// outside numbers come in, and it is checked on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/vt/picture.h"

namespace {

uint16_t u16(const uint8_t* data) { return static_cast<uint16_t>(data[0] << 8 | data[1]); }

}  // namespace

// Nine bytes of the tty (columns, rows, pixel width and height as TIOCGWINSZ gives them, and
// the way the picture is drawn), then the terminal's answers; the picture is made from them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const int columns = u16(data);
    const int rows = u16(data + 2);
    const std::optional<host::vt::PixelSize> tty =
        host::vt::believed_text_area(u16(data + 4), u16(data + 6));
    const uint8_t how = data[8];
    const std::string_view answers(reinterpret_cast<const char*>(data + 9), size - 9);
    if (columns == 0 || rows == 0) return 0;

    const host::vt::TerminalAnswers first = host::vt::scan_answers(answers);
    const host::vt::TerminalTraits traits = host::vt::traits_of(
        first, host::vt::TerminalAnswers{}, host::vt::TerminalEnvironment{"xterm", "", "UTF-8"});
    const std::optional<host::vt::PixelSize> window = first.window ? first.window : tty;
    const host::vt::PixelSize area =
        host::vt::picture_area(traits.cell, window, columns, rows, traits.image_limit);
    if (area.width <= 0 || area.height <= 0 || area.width > host::vt::largest_picture_width ||
        area.height > host::vt::largest_picture_height) {
        std::abort();
    }
    // Within the largest image the terminal said it shows.
    if (traits.image_limit &&
        (area.width > traits.image_limit->width || area.height > traits.image_limit->height)) {
        std::abort();
    }
    const host::vt::CellGrid grid = host::vt::symbol_grid(columns, rows);
    if (grid.columns > host::vt::largest_symbol_columns || grid.rows > grid.columns) std::abort();

    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    if (hash % 256 != 0) return 0;

    // A picture of its own from the answer bytes: stripes of their colours.
    static std::vector<uint8_t> pixels(640 * 350);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] =
            answers.empty() ? 0 : static_cast<uint8_t>(answers[i / 640 % answers.size()]) & 15;
    }
    host::vt::IndexedImage image;
    image.width = 640;
    image.height = 350;
    image.pixels = &pixels;
    for (uint32_t c = 0; c < 16; ++c) image.rgb[c] = c * 0x110F0Du;
    host::vt::DrawnTexts texts;
    if (how & 4) {
        graph::Call line;
        line.operation = graph::Operation::line;
        texts.on_call(line);
    }
    const host::vt::ImageKind kinds[] = {host::vt::ImageKind::symbols, host::vt::ImageKind::sixel,
                                         host::vt::ImageKind::kitty, host::vt::ImageKind::sixel};
    const host::vt::PictureTarget target{
        .kind = kinds[how & 3],
        .colours = (how & 8) ? host::vt::ColourMode::truecolor : traits.colours,
        .charset = traits.charset,
        .columns = columns,
        .rows = rows,
        .area = area,
        .cell_height = host::vt::cell_size(traits.cell, window, columns, rows).height,
        .last_row_taken = (how & 16) != 0};
    const std::string bytes = host::vt::encode_picture(image, texts, target);
    // A few mebibytes at the most, whatever was claimed.
    if (bytes.empty() || bytes.size() > (1u << 20) * 4) std::abort();
    return 0;
}
