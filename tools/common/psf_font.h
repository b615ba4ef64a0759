// Reading console-setup's PSF1 fonts (gzip) into code page 866 glyph tables, for the generators.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/code_page_866.h"

namespace psf_font {

[[noreturn]] inline void fail(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    std::exit(1);
}

inline std::vector<uint8_t> read_gzip(const char* tool, const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) fail(tool, "cannot open " + path);
    std::vector<uint8_t> data;
    std::array<uint8_t, 4096> buffer{};
    int n = 0;
    while ((n = gzread(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        data.insert(data.end(), buffer.begin(), buffer.begin() + n);
    gzclose(f);
    if (n < 0) fail(tool, "cannot decompress " + path);
    return data;
}

// A font's glyphs for the code page 866 codes it has: glyph rows by code, absent where the
// font's Unicode table lacks the code's character.
template <int Height>
struct CodePageGlyphs {
    std::array<std::array<uint8_t, Height>, 256> rows{};
    std::array<bool, 256> present{};
};

template <int Height>
CodePageGlyphs<Height> read_code_page_glyphs(const char* tool, const std::string& path) {
    const std::vector<uint8_t> psf = read_gzip(tool, path);
    if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04)
        fail(tool, path + " is not a PSF1 font");
    const int mode = psf[2];
    const int height = psf[3];
    const size_t glyph_count = (mode & 0x01) ? 512 : 256;
    if (height != Height) fail(tool, path + " is not a " + std::to_string(Height) + "-line font");
    if (!(mode & 0x02)) fail(tool, path + " has no Unicode table");
    const size_t table = 4 + glyph_count * Height;
    if (psf.size() < table) fail(tool, path + " is truncated");

    // Unicode table: per glyph, 16-bit values up to 0xFFFF; 0xFFFE starts sequences, which
    // are not single characters and are skipped.
    std::map<uint16_t, size_t> glyph_of;
    size_t glyph = 0;
    bool in_sequence = false;
    for (size_t at = table; at + 1 < psf.size() && glyph < glyph_count; at += 2) {
        const uint16_t v = static_cast<uint16_t>(psf[at] | psf[at + 1] << 8);
        if (v == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (v == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            glyph_of.emplace(v, glyph);
        }
    }

    CodePageGlyphs<Height> out;
    for (int code = 1; code < 256; ++code) {
        const auto it =
            glyph_of.find(static_cast<uint16_t>(pc::cp866_to_unicode(static_cast<uint8_t>(code))));
        if (it == glyph_of.end()) continue;
        out.present[static_cast<size_t>(code)] = true;
        for (int row = 0; row < Height; ++row)
            out.rows[static_cast<size_t>(code)][static_cast<size_t>(row)] =
                psf[4 + it->second * Height + static_cast<size_t>(row)];
    }
    return out;
}

}  // namespace psf_font
