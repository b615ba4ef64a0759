// PNG encoding and decoding over zlib.
#include "png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/machine.h"

namespace test_support {

namespace {

// Turns pictures into PNG bytes and back, and moves such bytes to and from disk. Encoding lays out
// unfiltered rows, deflates them and wraps them in checked chunks. Decoding walks the chunks,
// gathers the palette and compressed data, inflates them to exactly the size the header implies,
// then undoes each row's filter with the help of the row above. Failure to decode or to open a
// file for reading is reported as an empty optional.
constexpr std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The caller guarantees four readable bytes. The casts come before the shifts because a byte of
// 0x80 or more shifted by 24 would not fit a signed int.
uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The length counts the data alone, while the check value covers type and data, so start is taken
// after the length. It is an offset, not a pointer, because the inserts may move the buffer.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<uint32_t>(crc));
}

// Picks whichever neighbour (left, above, above left) is nearest to a + b - c. For 50, 60 and 52
// the estimate is 58, the distances are 8, 2 and 6, and 60 wins. Ties go to a, then b; another
// order would decode different bytes.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> encode_png(const RgbImage& image) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(image.height) * (1 + static_cast<size_t>(image.width) * 3));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // compressBound gives the worst case, so the buffer is large enough; compress2 then replaces
    // packed_size with the length really used.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::vector<uint8_t> out(signature.begin(), signature.end());
    std::vector<uint8_t> header;
    put_u32(header, static_cast<uint32_t>(image.width));
    put_u32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter set, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

std::optional<RgbImage> decode_png(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), bytes.begin()))
        return std::nullopt;
    uint32_t width = 0, height = 0;
    int colour_type = -1;
    int depth = 8;
    std::vector<uint8_t> packed;
    std::vector<uint32_t> palette;
    size_t at = signature.size();
    // 12 bytes are the least a chunk takes: length, type and check value, with no data.
    while (at + 12 <= bytes.size()) {
        const uint32_t length = get_u32(&bytes[at]);
        // The loop condition keeps this subtraction from going below zero, and no sum with an
        // untested length is formed.
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const uint8_t* data = &bytes[at + 8];
        // Every chunk's check value, as a decoder that trusts nothing reads it.
        if (crc32(0, &bytes[at + 4], length + 4) != get_u32(&bytes[at + 8 + length]))
            return std::nullopt;
        if (type == "IHDR") {
            if (length < 13) return std::nullopt;
            width = get_u32(data);
            height = get_u32(data + 4);
            depth = data[8];
            colour_type = data[9];
            // 8-bit, or a palette of 1, 2 or 4 bits a pixel; not interlaced.
            const bool small_palette = colour_type == 3 && (depth == 1 || depth == 2 || depth == 4);
            if ((depth != 8 && !small_palette) || data[12] != 0) return std::nullopt;
        } else if (type == "PLTE") {
            // Only whole triples are read: a length of 7 gives two colours and ignores the last
            // byte.
            for (uint32_t i = 0; i + 2 < length; i += 3)
                palette.push_back(static_cast<uint32_t>(data[i]) << 16 | data[i + 1] << 8 |
                                  data[i + 2]);
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // inflating.
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // Greyscale types get 0 channels and are refused, as is a file without a header, whose
    // colour_type is still -1.
    const int channels = colour_type == 2 ? 3 : colour_type == 6 ? 4 : colour_type == 3 ? 1 : 0;
    if (channels == 0 || width == 0 || height == 0 || width > 16384 || height > 16384)
        return std::nullopt;
    // Bits are rounded up to whole bytes: 3 palette pixels of 4 bits are 12 bits, so 2 bytes. Each
    // row in raw has one more byte for its filter.
    const size_t stride =
        (static_cast<size_t>(width) * static_cast<size_t>(channels) * static_cast<size_t>(depth) +
         7) /
        8;
    std::vector<uint8_t> raw(static_cast<size_t>(height) * (stride + 1));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // Too much data makes uncompress fail; too little is caught by comparing raw_size.
    if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        raw_size != raw.size())
        return std::nullopt;

    RgbImage image{static_cast<int>(width), static_cast<int>(height), {}};
    image.pixels.resize(static_cast<size_t>(width) * height);
    // The first row has nothing above it, and its filters take that as zeros.
    std::vector<uint8_t> previous(stride, 0), row(stride, 0);
    // Filters look back one whole pixel, but at least one byte when several pixels share a byte.
    const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels * depth / 8));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = &raw[y * (stride + 1)];
        const uint8_t filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = previous[i];
            const int c = i >= bpp ? previous[i - bpp] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    // The sum is made in int, so 200 and 100 give 150 instead of wrapping at 256.
                    predictor = (a + b) / 2;
                    break;
                case 4:
                    predictor = paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
            }
            // Addition is modulo 256: 250 with a predictor of 10 gives 4. Later bytes of the row
            // read this result, so the order must stay left to right.
            row[i] = static_cast<uint8_t>(line[1 + i] + predictor);
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            if (colour_type == 3) {
                const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(depth);
                // Small pixels are packed from the high bits down. At depth 2, pixel 1 starts at
                // bit 2, so the byte is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                const unsigned index =
                    depth == 8 ? row[x]
                               : (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                if (index >= palette.size()) return std::nullopt;
                rgb = palette[index];
            } else {
                const uint8_t* p = &row[x * bpp];
                rgb = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            }
            image.pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
        // The finished row becomes the one above; the old contents now in row are overwritten
        // before they are read.
        std::swap(previous, row);
    }
    return image;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and closing can itself fail when buffered bytes
    // are flushed.
    return std::fclose(f) == 0 && ok;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    std::fclose(f);
    return bytes;
}

// The caller supplies width * height indexes. Only the low four bits of each count, which keeps
// the lookup within the 16 registers.
RgbImage ega_image(const std::vector<uint8_t>& colour_indexes, const uint8_t (&palette)[16],
                   int width, int height) {
    RgbImage image{width, height, std::vector<uint32_t>(colour_indexes.size())};
    for (size_t i = 0; i < colour_indexes.size(); ++i)
        image.pixels[i] = pc::ega_rgb(palette[colour_indexes[i] & 0x0F]);
    return image;
}

}  // namespace test_support
