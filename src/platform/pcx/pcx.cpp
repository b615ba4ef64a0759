// The PCX display kit stand-in: header palette to EGA registers, run-length decoding of 1-bit
// plane images onto the EGA surface, cut at its edges.
#include "platform/pcx/pcx.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace pcx {

namespace {

// Bytes of a file held in memory.
class SpanSource {
  public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<uint8_t> next() {
        if (position_ >= bytes_.size()) return std::nullopt;
        return bytes_[position_++];
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// Bytes of an open file, read in blocks; a read error ends the data like the end of file.
class FileSource {
  public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::optional<uint8_t> next() {
        if (position_ == filled_) {
            filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            position_ = 0;
            if (filled_ == 0) return std::nullopt;
        }
        return buffer_[position_++];
    }

  private:
    std::FILE* file_;
    std::array<uint8_t, 16384> buffer_{};
    size_t filled_ = 0;
    size_t position_ = 0;
};

// Closes the file on every way out.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

uint16_t little_endian_word(const std::array<uint8_t, header::size>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The standard PCX run-length code: a byte of 0xC0 or more repeats the next byte (its value
// less 0xC0) times, so runs may cross line and plane boundaries.
template <class Source>
class RunLengthDecoder {
  public:
    explicit RunLengthDecoder(Source& source) : source_(source) {}
    std::optional<uint8_t> next() {
        while (remaining_ == 0) {
            const std::optional<uint8_t> code = source_.next();
            if (!code) return std::nullopt;
            if (*code < 0xC0) return code;
            const std::optional<uint8_t> value = source_.next();
            if (!value) return std::nullopt;
            value_ = *value;
            remaining_ = *code - 0xC0;  // a count of 0 is skipped
        }
        --remaining_;
        return value_;
    }

  private:
    Source& source_;
    uint8_t value_ = 0;
    int remaining_ = 0;
};

// Writes one decoded line of `planes` plane lines (each `kept` bytes) at screen line y, image
// columns [first, end) landing at x + column. Bits outside the image keep the screen's own
// value, and planes the image lacks are cleared, so it shows its own colours over anything.
void write_line(pc::EgaSurface& surface, const std::vector<uint8_t>& line, int planes, int64_t kept,
                int64_t x, int y, int64_t first, int64_t end) {
    const int64_t first_byte = (x + first) / 8;
    const int64_t last_byte = (x + end - 1) / 8;
    const bool aligned = x % 8 == 0;
    for (int plane = 0; plane < pc::ega::plane_count; ++plane) {
        const uint8_t* plane_line =
            plane < planes ? &line[static_cast<size_t>(plane * kept)] : nullptr;
        for (int64_t byte_x = first_byte; byte_x <= last_byte; ++byte_x) {
            const int64_t column0 = byte_x * 8 - x;
            uint8_t bits = 0;
            uint8_t mask = 0;  // the bits that belong to the image
            if (aligned && column0 >= first && column0 + 8 <= end) {
                mask = 0xFF;
                bits = plane_line ? plane_line[column0 / 8] : 0;
            } else {
                for (int bit = 0; bit < 8; ++bit) {
                    const int64_t column = column0 + bit;
                    if (column < first || column >= end) continue;
                    mask = static_cast<uint8_t>(mask | 0x80 >> bit);
                    if (plane_line && (plane_line[column / 8] >> (7 - column % 8)) & 1) {
                        bits = static_cast<uint8_t>(bits | 0x80 >> bit);
                    }
                }
            }
            for (int bit = 0; bit < 8 && mask != 0xFF; ++bit) {
                if (mask & 0x80 >> bit) continue;
                const int screen_x = static_cast<int>(byte_x * 8 + bit);
                if ((surface.pixel(screen_x, y) >> plane) & 1) {
                    bits = static_cast<uint8_t>(bits | 0x80 >> bit);
                }
            }
            surface.write_plane_byte(1 << plane, static_cast<int>(byte_x), y, bits);
        }
    }
}

template <class Source>
int draw_from(Source& source, pc::EgaSurface& surface, int x_at, int y_at) {
    std::array<uint8_t, header::size> head{};
    size_t got = 0;
    while (got < head.size()) {
        const std::optional<uint8_t> b = source.next();
        if (!b) break;
        head[got++] = *b;
    }
    if (got == 0) return results::read_error;
    if (head[0] != header::manufacturer) return results::not_pcx;
    if (got < head.size()) return results::read_error;

    const int bits_per_pixel = head[header::bits_per_pixel];
    const int planes = head[header::planes];
    const int64_t bytes_per_line = little_endian_word(head, header::bytes_per_line);
    const int64_t width = int64_t{little_endian_word(head, header::xmax)} -
                          little_endian_word(head, header::xmin) + 1;
    const int64_t height = int64_t{little_endian_word(head, header::ymax)} -
                           little_endian_word(head, header::ymin) + 1;
    if (bits_per_pixel != 1 || planes < 1 || planes > pc::ega::plane_count || width <= 0 ||
        height <= 0 || bytes_per_line * 8 < width) {
        return results::unsupported_image;
    }

    // Only the columns that land on the screen are kept; the rest of each line is skipped.
    const int64_t x = x_at;
    const int64_t y = y_at;
    const int64_t first = std::max<int64_t>(0, -x);
    const int64_t end = std::min<int64_t>(width, pc::ega::width - x);
    const int64_t kept = end > first ? (end + 7) / 8 : 0;
    std::vector<uint8_t> line(static_cast<size_t>(planes * kept));

    RunLengthDecoder<Source> decoder(source);
    for (int64_t row = 0; row < height; ++row) {
        const int64_t screen_y = y + row;
        if (screen_y >= pc::ega::height) break;  // the rest is below the screen
        for (int plane = 0; plane < planes; ++plane) {
            for (int64_t i = 0; i < bytes_per_line; ++i) {
                const std::optional<uint8_t> b = decoder.next();
                if (!b) return results::read_error;
                if (i < kept) line[static_cast<size_t>(plane * kept + i)] = *b;
            }
        }
        if (screen_y >= 0 && kept > 0) {
            write_line(surface, line, planes, kept, x, static_cast<int>(screen_y), first, end);
        }
    }
    return results::ok;
}

bool valid_display_type(int type) { return type >= 0 && type <= highest_display_type; }

}  // namespace

uint8_t ega_register_value(uint8_t red, uint8_t green, uint8_t blue) {
    auto bits = [](uint8_t component, int two_thirds_bit, int one_third_bit) {
        return ((component >> 3) & 1) << two_thirds_bit | ((component >> 6) & 1) << one_third_bit;
    };
    return static_cast<uint8_t>(bits(red, 2, 5) | bits(green, 1, 4) | bits(blue, 0, 3));
}

PaletteRecord palette_from_triples(std::span<const uint8_t, header::palette_size> triples) {
    PaletteRecord record;
    for (size_t i = 0; i < pc::attribute_controller::palette_count; ++i) {
        record.registers[i] =
            ega_register_value(triples[i * 3], triples[i * 3 + 1], triples[i * 3 + 2]);
    }
    record.registers[16] = 0;  // overscan: black border
    return record;
}

int draw_image(std::span<const uint8_t> file, pc::EgaSurface& surface, int x, int y) {
    SpanSource source(file);
    return draw_from(source, surface, x, y);
}

int DisplayKit::select_display(int type) {
    if (!valid_display_type(type)) return results::bad_display_type;
    display_type_ = type;
    return results::ok;
}

int DisplayKit::read_file_palette(int type, const char* file, PaletteRecord& palette) {
    if (!valid_display_type(type)) return results::bad_display_type;
    FileCloser f{std::fopen(file, "rb")};
    if (!f.file) return results::cannot_open;
    std::array<uint8_t, header::palette_size> triples{};
    if (std::fseek(f.file, header::palette, SEEK_SET) != 0 ||
        std::fread(triples.data(), 1, triples.size(), f.file) != triples.size()) {
        return results::read_error;
    }
    palette = palette_from_triples(triples);
    return results::ok;
}

int DisplayKit::set_display_palette(const PaletteRecord& palette) {
    machine_.bios_set_all_palette_registers(palette.registers);
    return results::ok;
}

int DisplayKit::display_file(const char* file, int x, int y, int page) {
    if (machine_.video_mode() != pc::video_modes::ega_640x350x16) {
        return results::wrong_video_mode;
    }
    // The surface is the one page the EGA shows.
    if (page != 0) return results::unsupported_image;
    FileCloser f{std::fopen(file, "rb")};
    if (!f.file) return results::cannot_open;
    FileSource source(f.file);
    return draw_from(source, machine_.surface(), x, y);
}

}  // namespace pcx
