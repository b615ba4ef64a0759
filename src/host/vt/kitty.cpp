// The kitty graphics encoder: the palette PNG in base64 chunks, and the removal of our images.
#include "host/vt/kitty.h"

#include "host/common/png.h"

namespace host::vt {

namespace {

// Packs three bytes into 24 bits and emits four 6-bit digits. Missing tail bytes count as zero and
// their digits become '=', so the single byte 0x4D gives "TQ==".
std::string base64(const uint8_t* data, size_t size) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out.push_back(digits[(v >> 18) & 63]);
        out.push_back(digits[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? digits[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? digits[v & 63] : '=');
    }
    return out;
}

}  // namespace

// image.pixels must be set by the caller, as it is dereferenced here.
std::vector<uint8_t> encode_palette_png(const IndexedImage& image) {
    // The fastest level: at 4 bits a pixel the better levels gain a kilobyte for milliseconds.
    return common::encode_palette_png(
        common::PaletteImage{image.width, image.height, *image.pixels, image.rgb},
        common::fastest_compression);
}

std::string encode_kitty(const IndexedImage& image, int columns, int rows, uint32_t image_id) {
    const std::vector<uint8_t> png = encode_palette_png(image);
    const std::string data = base64(png.data(), png.size());

    // The protocol's limit for one chunk; being a multiple of 4, it never splits a base64 group.
    constexpr size_t chunk = 4096;
    std::string out;
    for (size_t at = 0; at < data.size() || at == 0; at += chunk) {
        // 10000 characters go out as 4096, 4096 and 1808, marked m=1, m=1 and m=0; the terminal
        // waits for m=0 before it shows the image.
        const bool more = at + chunk < data.size();
        out += "\x1b_G";
        // Only the first chunk carries the image's settings. q=2 silences the terminal's replies,
        // which would otherwise arrive among the typed keys, and C=1 leaves the cursor in place.
        if (at == 0) {
            out += "a=T,f=100,q=2,C=1,c=";
            append_number(out, columns);
            out += ",r=";
            append_number(out, rows);
            out += ",i=";
            append_number(out, image_id);
            out += ",p=1,";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, chunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
    return out;
}

// Capital A also frees the stored image data; a lowercase one would remove only the placements.
std::string kitty_delete_all() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

}  // namespace host::vt
