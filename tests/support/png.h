// A small PNG writer and reader (8-bit RGB and palette images) for golden files and screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Pixels are 0xRRGGBB, row by row from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// An 8-bit RGB PNG, rows unfiltered, zlib at best compression.
std::vector<uint8_t> encode_png(const RgbImage& image);
// Reads 8-bit RGB, RGBA (alpha dropped) and palette PNGs, non-interlaced, any row filter.
std::optional<RgbImage> decode_png(const std::vector<uint8_t>& bytes);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> read_file(const std::string& path);

// The EGA picture as seen: colour indexes through the 16 palette registers (6-bit values).
RgbImage ega_image(const std::vector<uint8_t>& colour_indexes, const uint8_t (&palette)[16],
                   int width, int height);

}  // namespace test_support
