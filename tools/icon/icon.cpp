// Draws the desktop icon from the opening picture: its three cycles over its zero line, inside
// its light cyan frame, on a rounded square; written as RGBA PNG files of the icon theme's sizes.
//
// Usage: icon <first.ecr> <output folder> <size>...   (writes biorhythm-<size>.png)
//        icon --source <first.ecr> <file.inc> <size>  (the pixels as C++, for the window to
//                                                      carry its own icon)
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/common/png.h"
#include "platform/machine/hardware.h"
#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"

namespace {

namespace fs = std::filesystem;

// The part of the picture the icon shows: the first weeks of the cycles, where all three
// rise together and part, with the zero line.
constexpr int band_left = 40;
constexpr int band_right = 330;
constexpr int band_top = 150;
constexpr int band_bottom = 280;

struct Picture {
    std::vector<uint8_t> indexes;  // 640x350 colour indexes
    std::array<uint32_t, 16> rgb{};
    uint32_t at(int x, int y) const {
        return rgb[indexes[static_cast<size_t>(y * pc::ega::width + x)] & 0x0F];
    }
};

bool read_picture(const fs::path& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if (file.size() < pcx::header::size) return false;
    pc::EgaSurface surface;
    if (pcx::draw_image(file, surface, 0, 0) != pcx::results::ok) return false;
    const std::span<const uint8_t, pcx::header::palette_size> triples(
        file.data() + pcx::header::palette, pcx::header::palette_size);
    const pcx::PaletteRecord palette = pcx::palette_from_triples(triples);
    for (size_t i = 0; i < 16; ++i) picture.rgb[i] = pc::ega_rgb(palette.registers[i]);
    picture.indexes = surface.pixels();
    return true;
}

uint32_t luma(uint32_t c) { return ((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF); }

// The brightest pixel of a source rectangle: a thin curve stays whole and in its own colour
// however small the icon is.
uint32_t brightest(const Picture& p, int x0, int y0, int x1, int y1) {
    uint32_t best = p.at(x0, y0);
    for (int y = y0; y < std::max(y1, y0 + 1); ++y) {
        for (int x = x0; x < std::max(x1, x0 + 1); ++x) {
            if (luma(p.at(x, y)) > luma(best)) best = p.at(x, y);
        }
    }
    return best;
}

// How much of a pixel lies inside a rounded square of the icon's size, from 4x4 samples.
int coverage(int size, int radius, int x, int y) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4;
            const double py = y + (sy + 0.5) / 4;
            const double cx = std::clamp(px, double(radius), double(size - radius));
            const double cy = std::clamp(py, double(radius), double(size - radius));
            inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= double(radius) * radius;
        }
    }
    return inside;  // of 16
}

// RGBA pixels, 0xRRGGBBAA, row by row.
std::vector<uint32_t> draw_icon(const Picture& p, int size) {
    std::vector<uint32_t> rgba(static_cast<size_t>(size * size), 0);
    const uint32_t background = p.at(320, 10);  // between the two frame lines
    const uint32_t frame = p.at(6, 175);        // the outer frame line
    const int radius = std::max(2, size / 8);
    const int frame_width = std::max(1, size / 32);
    const int inset = frame_width + std::max(1, size / 16);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int cover = coverage(size, radius, x, y);
            if (cover == 0) continue;
            uint32_t colour = background;
            const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            if (edge < frame_width || cover < 16) {
                colour = frame;
            } else if (edge >= inset) {
                const int inner = size - 2 * inset;
                const int x0 = band_left + (x - inset) * (band_right - band_left) / inner;
                const int x1 = band_left + (x - inset + 1) * (band_right - band_left) / inner;
                const int y0 = band_top + (y - inset) * (band_bottom - band_top) / inner;
                const int y1 = band_top + (y - inset + 1) * (band_bottom - band_top) / inner;
                colour = brightest(p, x0, y0, x1, y1);
            }
            const uint32_t alpha = static_cast<uint32_t>(cover * 255 / 16);
            rgba[static_cast<size_t>(y * size + x)] = colour << 8 | alpha;
        }
    }
    return rgba;
}

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // Written beside the target and renamed, so an interrupted build leaves no half icon.
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(partial, path, error);
    return !error;
}

}  // namespace

// The icon's pixels as two C++ definitions, window_icon_size and window_icon_rgba.
std::vector<uint8_t> rgba_source(const std::vector<uint32_t>& rgba, int size) {
    std::string text =
        "// Drawn by tools/icon from the opening picture.\n"
        "constexpr int window_icon_size = " +
        std::to_string(size) + ";\nconstexpr uint32_t window_icon_rgba[] = {";
    char number[16];
    for (size_t i = 0; i < rgba.size(); ++i) {
        std::snprintf(number, sizeof number, "%s0x%08X,", i % 8 == 0 ? "\n" : " ", rgba[i]);
        text += number;
    }
    text += "\n};\n";
    return {text.begin(), text.end()};
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--source") {
        Picture picture;
        const int size = std::atoi(argv[4]);
        if (!read_picture(argv[2], picture) || size < 16 || size > 1024) {
            std::fprintf(stderr, "icon: cannot draw the %s px icon from %s\n", argv[4], argv[2]);
            return 1;
        }
        if (!write_file(argv[3], rgba_source(draw_icon(picture, size), size))) {
            std::fprintf(stderr, "icon: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <first.ecr> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    Picture picture;
    if (!read_picture(argv[1], picture)) {
        std::fprintf(stderr, "icon: cannot read the picture %s\n", argv[1]);
        return 1;
    }
    const fs::path out = argv[2];
    fs::create_directories(out);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "icon: size %s is not between 16 and 1024\n", argv[i]);
            return 2;
        }
        const fs::path file = out / ("biorhythm-" + std::to_string(size) + ".png");
        const std::vector<uint8_t> png =
            host::common::encode_rgba_png(size, size, draw_icon(picture, size));
        if (png.empty() || !write_file(file, png)) {
            std::fprintf(stderr, "icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
