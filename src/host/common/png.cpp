// PNG writing over zlib: IHDR, PLTE for palette images, one IDAT of the rows, IEND.
#include "host/common/png.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace host::common {

namespace {

// The highest byte goes first, the order PNG uses for its numbers: 640 becomes 00 00 02 80.
// encode_rgba_png relies on the same order to turn 0xRRGGBBAA into the bytes R, G, B, A.
void append_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// `type` must point to at least four characters. The length in front counts the data alone, while
// the checksum behind covers type and data, so `start` is taken after the length has been
// appended.
void append_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    append_u32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    append_u32(out, static_cast<uint32_t>(crc));
}

// The numbers are PNG's own colour types and go into IHDR as they stand.
enum ColourType : uint8_t { rgb = 2, palette = 3, rgba = 6 };

enum Filter : uint8_t { none = 0, up = 2 };

// Each row (`row_bytes` after its filter byte, 0: none) less the row above it, filter byte 2.
void filter_up(std::vector<uint8_t>& raw, size_t row_bytes) {
    const size_t stride = row_bytes + 1;
    // From the bottom row to the top, because a row must be subtracted while the one above it
    // still holds its plain bytes. Going down, the second row would already be differences when
    // the third needed it.
    for (size_t start = raw.size() / stride * stride; start > 0;) {
        start -= stride;
        raw[start] = up;
        // PNG takes the row above the first one as zeros, so the first row's bytes are already
        // their own differences and just its filter byte changes.
        if (start == 0) break;
        // Stops before `start`, which keeps the filter byte out of the subtraction. The bytes wrap
        // at 256 as PNG expects: 3 less 5 is stored as 254, and the reader's 254 + 5 gives 3
        // again.
        for (size_t i = start + stride - 1; i > start; --i) raw[i] -= raw[i - stride];
    }
}

// Deflated in one go; empty when zlib fails.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw, Packing packing) {
    z_stream stream{};
    const int level = std::clamp(packing.level, 1, 9);
    const int strategy = packing.runs ? Z_RLE : Z_DEFAULT_STRATEGY;
    // Window bits of 15 ask for the zlib wrapper that PNG's IDAT needs; a negative number would
    // give raw deflate data instead.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return {};
    // The bound depends on the level and strategy, so it is asked for after the stream is set up.
    // A buffer of that size lets the one Z_FINISH call below take in everything without a loop.
    std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    // The stream is released before the result is looked at, so that a failed deflate does not
    // leak zlib's state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return {};
    return packed;
}

// The whole file around rows already laid out, each with its filter byte 0 (the runs of one
// colour in the PC's pictures compress well as they are), filtered here when packed as runs.
std::vector<uint8_t> png_file(int width, int height, uint8_t bit_depth, ColourType type,
                              std::span<const uint32_t> colours, std::vector<uint8_t> raw,
                              Packing packing) {
    // The row length is worked back from the size, less the filter byte: 640x350 at 4 bits is
    // 112350 bytes, and 112350 / 350 - 1 = 320.
    if (packing.runs && height > 0) filter_up(raw, raw.size() / static_cast<size_t>(height) - 1);
    const std::vector<uint8_t> packed = deflated(raw, packing);
    // A finished zlib stream has at least a header and a checksum, so empty means failure and is
    // handed on as an empty file.
    if (packed.empty()) return {};

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    append_u32(header, static_cast<uint32_t>(width));
    append_u32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {bit_depth, type, 0, 0, 0});  // deflate, no filter set, plain
    append_chunk(png, "IHDR", header);
    if (type == palette) {
        std::vector<uint8_t> entries;
        // An entry's place in PLTE is its index, so the order of `colours` must be kept. The top
        // byte of a colour is dropped.
        for (uint32_t c : colours) {
            entries.insert(entries.end(), {static_cast<uint8_t>(c >> 16),
                                           static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
        }
        append_chunk(png, "PLTE", entries);
    }
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", {});
    return png;
}

}  // namespace

std::vector<uint8_t> encode_palette_png(const PaletteImage& image, Packing packing) {
    const size_t width = static_cast<size_t>(std::max(image.width, 0));
    const size_t height = static_cast<size_t>(std::max(image.height, 0));
    // Negative sizes have become 0 above and end here too. More indexes than the picture needs are
    // accepted and the rest ignored.
    if (width == 0 || height == 0 || image.indexes.size() < width * height ||
        image.palette.empty() || image.palette.size() > 256) {
        return {};
    }
    const size_t colours = image.palette.size();
    const bool nibbles = colours <= 16;
    // An odd width rounds up to a whole byte: 5 pixels take 3 bytes.
    const size_t row_bytes = nibbles ? (width + 1) / 2 : width;
    std::vector<uint8_t> raw;
    raw.reserve((row_bytes + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* line = image.indexes.data() + y * width;
        // Checked before packing, since an index above 15 would spill out of its 4 bits and
        // corrupt the pair.
        for (size_t x = 0; x < width; ++x) {
            if (line[x] >= colours) return {};
        }
        if (nibbles) {
            for (size_t x = 0; x < width; x += 2) {
                // The left pixel takes the high half: indexes 3 and 10 make 0x3A. The last pixel
                // of an odd row is paired with 0.
                const uint8_t low = x + 1 < width ? line[x + 1] : 0;
                raw.push_back(static_cast<uint8_t>(line[x] << 4 | low));
            }
        } else {
            raw.insert(raw.end(), line, line + width);
        }
    }
    return png_file(image.width, image.height, nibbles ? 4 : 8, palette, image.palette,
                    std::move(raw), packing);
}

std::vector<uint8_t> encode_png(int width, int height, std::span<const uint32_t> pixels,
                                Packing packing) {
    const size_t count =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (count == 0 || pixels.size() < count) return {};

    std::vector<uint32_t> colours;
    std::unordered_map<uint32_t, uint8_t> index_of;
    std::vector<uint8_t> indexes;
    indexes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The unused top byte is masked off, or pixels of the same colour could count as different
        // ones.
        const uint32_t c = pixels[i] & 0xFFFFFF;
        auto found = index_of.find(c);
        if (found == index_of.end()) {
            // A 257th colour stops the loop with `indexes` shorter than `count`, which sends the
            // picture on to the 24-bit form below. Testing before the cast keeps the new index at
            // 255 or less.
            if (colours.size() == 256) break;
            found = index_of.emplace(c, static_cast<uint8_t>(colours.size())).first;
            colours.push_back(c);
        }
        indexes.push_back(found->second);
    }
    if (indexes.size() == count) {
        return encode_palette_png(PaletteImage{width, height, indexes, colours}, packing);
    }

    std::vector<uint8_t> raw;
    raw.reserve(count * 3 + static_cast<size_t>(height));
    for (size_t i = 0; i < count; ++i) {
        // A filter byte of 0 opens a row, at i = 0, width, 2 * width and so on.
        if (i % static_cast<size_t>(width) == 0) raw.push_back(0);
        const uint32_t p = pixels[i];
        raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                               static_cast<uint8_t>(p)});
    }
    return png_file(width, height, 8, rgb, {}, std::move(raw), packing);
}

std::vector<uint8_t> encode_rgba_png(int width, int height, std::span<const uint32_t> pixels,
                                     Packing packing) {
    const size_t count =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (count == 0 || pixels.size() < count) return {};
    std::vector<uint8_t> raw;
    raw.reserve(count * 4 + static_cast<size_t>(height));
    for (size_t i = 0; i < count; ++i) {
        if (i % static_cast<size_t>(width) == 0) raw.push_back(0);
        append_u32(raw, pixels[i]);
    }
    return png_file(width, height, 8, rgba, {}, std::move(raw), packing);
}

}  // namespace host::common
