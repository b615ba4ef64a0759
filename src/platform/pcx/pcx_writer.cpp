// The 16-colour PCX writer used to make our own pictures and test files.
#include "platform/pcx/pcx_writer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/pcx/pcx.h"

namespace pcx {

namespace {

// Builds the whole file in one growing byte vector: a zeroed header is filled in by offset, then
// each row is split into four bit planes, and each plane line is run-length coded and appended in
// plane order. The screen entry point feeds a display's surface and palette through the same
// encoder. No state is kept between calls.
constexpr int planes = 4;
constexpr uint8_t version_3_0 = 5;
constexpr uint8_t encoding_rle = 1;
constexpr uint8_t palette_info_colour = 1;
// The count shares its byte with two marker bits, so 0xC0 + 63 = 0xFF is the most it can hold; 100
// equal bytes go out as runs of 63 and 37.
constexpr int longest_run = 63;

void put_word(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Each plane line is coded on its own so that no run crosses one, as readers expect.
void encode_run_length(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t value = bytes[i];
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == value && run < longest_run) ++run;
        // A lone byte of 0xC0 or more would be read back as a count, so it is sent as a run of
        // one: 0xC5 becomes C1 C5, while a lone 0x41 stays a single byte.
        if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
        out.push_back(value);
        i += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx16(std::span<const uint8_t> pixels, int width, int height,
                                  const std::array<uint32_t, 16>& palette_rgb) {
    // The factors are widened before multiplying because 65535 * 65535 overflows an int.
    if (width < 1 || width > 65535 || height < 1 || height > 65535 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("encode_pcx16: pixels do not match the size");
    }
    // Lines are padded to an even number of bytes, as the format asks.
    const size_t bytes_per_line = ((static_cast<size_t>(width) + 15) / 16) * 2;

    std::vector<uint8_t> out(header::size, 0);
    out[0] = header::manufacturer;
    out[1] = version_3_0;
    out[2] = encoding_rle;
    out[header::bits_per_pixel] = 1;
    // The window's corners are inclusive, so a width of 640 is stored as 639; xmin and ymin keep
    // the zeros of the fill.
    put_word(out, header::xmax, static_cast<uint16_t>(width - 1));
    put_word(out, header::ymax, static_cast<uint16_t>(height - 1));
    put_word(out, 12, pc::ega::width);   // horizontal resolution
    put_word(out, 14, pc::ega::height);  // vertical resolution
    for (size_t i = 0; i < palette_rgb.size(); ++i) {
        out[header::palette + i * 3] = static_cast<uint8_t>(palette_rgb[i] >> 16);
        out[header::palette + i * 3 + 1] = static_cast<uint8_t>(palette_rgb[i] >> 8);
        out[header::palette + i * 3 + 2] = static_cast<uint8_t>(palette_rgb[i]);
    }
    out[header::planes] = planes;
    put_word(out, header::bytes_per_line, static_cast<uint16_t>(bytes_per_line));
    put_word(out, 68, palette_info_colour);

    std::vector<uint8_t> plane_line(bytes_per_line);
    for (int y = 0; y < height; ++y) {
        const auto row = pixels.subspan(static_cast<size_t>(y) * static_cast<size_t>(width),
                                        static_cast<size_t>(width));
        for (int plane = 0; plane < planes; ++plane) {
            // The buffer is reused and bits are only ORed in, so the previous plane's bits must go
            // first; this also zeroes the padding.
            std::fill(plane_line.begin(), plane_line.end(), 0);
            for (int x = 0; x < width; ++x) {
                if ((row[static_cast<size_t>(x)] >> plane) & 1) {
                    // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
                    plane_line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            encode_run_length(out, plane_line);
        }
    }
    return out;
}

std::vector<uint8_t> encode_ega_screen(const pc::DisplaySource& source) {
    const pc::Display display = source.display();
    // Without a surface the result is empty rather than an exception, so callers must check for
    // it.
    if (!display.surface) return {};
    return encode_pcx16(*display.surface, pc::ega::width, pc::ega::height, display.palette_rgb);
}

}  // namespace pcx
