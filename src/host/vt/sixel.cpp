// The sixel encoder: one colour register an index, runs coded, each band's commonest colour laid
// whole and the others drawn over it.
#include "host/vt/sixel.h"

#include <cstring>

namespace host::vt {

namespace {

int percent(uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

// Eight bytes as one word, to compare eight sixels at once, and one byte eight times over.
uint64_t eight_bytes(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
constexpr uint64_t eight_times(uint8_t byte) { return byte * 0x0101010101010101ull; }

void append_sixel_run(std::string& out, char sixel, int count) {
    if (count <= 0) return;
    if (count > 3) {
        out.push_back('!');
        append_number(out, count);
        out.push_back(sixel);
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

}  // namespace

std::string encode_sixel(const IndexedImage& image) {
    std::string out = "\x1bP0;1;0q\"1;1;";
    append_number(out, image.width);
    out.push_back(';');
    append_number(out, image.height);
    for (int c = 0; c < 16; ++c) {
        out.push_back('#');
        append_number(out, c);
        out += ";2;";
        append_number(out, percent((image.rgb[c] >> 16) & 0xFF));
        out.push_back(';');
        append_number(out, percent((image.rgb[c] >> 8) & 0xFF));
        out.push_back(';');
        append_number(out, percent(image.rgb[c] & 0xFF));
    }
    const std::vector<uint8_t>& px = *image.pixels;
    const auto width = static_cast<size_t>(image.width);
    std::vector<uint8_t> bits(16 * width);  // the band's sixel values, a row of them a colour
    for (int top = 0; top < image.height; top += 6) {
        const int band_rows = std::min(6, image.height - top);
        // The band's six rows and the bit of each in a sixel; where the image ends first, its
        // last row stands in for the missing ones, with no bit.
        const auto row = [&](int k) {
            return &px[static_cast<size_t>(top + std::min(k, band_rows - 1)) * width];
        };
        const auto bit = [&](int k) { return static_cast<uint8_t>(k < band_rows ? 1 << k : 0); };
        const uint8_t *r0 = row(0), *r1 = row(1), *r2 = row(2), *r3 = row(3), *r4 = row(4),
                      *r5 = row(5);
        const uint8_t b0 = bit(0), b1 = bit(1), b2 = bit(2), b3 = bit(3), b4 = bit(4), b5 = bit(5);
        uint32_t present = 0;  // a bit for each colour with a pixel in the band
        for (uint8_t c = 0; c < 16; ++c) {
            uint8_t* b = &bits[static_cast<size_t>(c) * width];
            uint8_t any = 0;
            // The colour's sixels over the whole band: the same steps for every column, with no
            // branch, which the compiler does for sixteen columns at once.
#pragma omp simd reduction(| : any)
            for (size_t x = 0; x < width; ++x) {
                const uint8_t sixel = static_cast<uint8_t>(
                    ((r0[x] & 15) == c ? b0 : 0) | ((r1[x] & 15) == c ? b1 : 0) |
                    ((r2[x] & 15) == c ? b2 : 0) | ((r3[x] & 15) == c ? b3 : 0) |
                    ((r4[x] & 15) == c ? b4 : 0) | ((r5[x] & 15) == c ? b5 : 0));
                b[x] = sixel;
                any |= sixel;
            }
            if (any) present |= 1u << c;
        }
        const auto colour_bits = [&](int c) { return &bits[static_cast<size_t>(c) * width]; };
        // The colour of the most runs (the background, mostly, holed by every line across it)
        // is laid first as one solid band and the others are drawn over it: each pixel still
        // ends in its own colour, and the holes cost nothing.
        int under = -1;
        size_t most_runs = 0;
        for (int c = 0; c < 16; ++c) {
            if (!(present & (1u << c))) continue;
            const uint8_t* b = colour_bits(c);
            // A run starts at the first column and at each that differs from the one before.
            size_t runs = 1;
#pragma omp simd reduction(+ : runs)
            for (size_t x = 1; x < width; ++x) runs += b[x] != b[x - 1] ? 1 : 0;
            if (runs > most_runs) {
                most_runs = runs;
                under = c;
            }
        }
        if (under < 0) continue;  // an image without columns: nothing to draw
        out.push_back('#');
        append_number(out, under);
        append_sixel_run(out, static_cast<char>(63 + (1 << band_rows) - 1),
                         static_cast<int>(width));
        for (int c = 0; c < 16; ++c) {
            if (c == under || !(present & (1u << c))) continue;
            const uint8_t* b = colour_bits(c);
            out += "$#";
            append_number(out, c);
            // Runs of one sixel value; a last run without pixels is left out.
            int run = 0;
            char run_char = 0;
            for (size_t x = 0; x < width;) {
                // Eight columns at a time while they go on with the run (of nothing, mostly).
                if (run > 0 && x + 8 <= width &&
                    eight_bytes(b + x) == eight_times(static_cast<uint8_t>(run_char - 63))) {
                    run += 8;
                    x += 8;
                    continue;
                }
                const char sixel = static_cast<char>(63 + b[x++]);
                if (sixel == run_char) {
                    ++run;
                } else {
                    append_sixel_run(out, run_char, run);
                    run_char = sixel;
                    run = 1;
                }
            }
            if (run_char != '?') append_sixel_run(out, run_char, run);
        }
        if (top + 6 < image.height) out.push_back('-');
    }
    out += "\x1b\\";
    return out;
}

}  // namespace host::vt
