// The PCX display kit stand-in: header palette to EGA registers, run-length decoding of 1-bit
// plane images onto the EGA surface, cut at its edges.
#include "platform/pcx/pcx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace pcx {

namespace {

// What a source gives once its bytes are used up. A plain int rather than an optional keeps the
// decoder's byte in a register: it is read once for every byte of the file.
constexpr int end_of_data = -1;

// Bytes of a file held in memory.
class SpanSource {
  public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int next() {
        if (position_ >= bytes_.size()) return end_of_data;
        return bytes_[position_++];
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// Bytes of an open file, read in blocks; a read error ends the data like the end of file.
// A file can be long and still draw little (runs of length 0 draw nothing), so every few
// blocks the Machine is given a wait that is already over: the host answers signals and
// input meanwhile, as it does at any wait.
class FileSource {
  public:
    FileSource(std::FILE* file, pc::Machine& machine) : file_(file), machine_(machine) {}
    int next() {
        if (position_ == filled_) {
            if (++blocks_ % blocks_between_waits == 0) machine_.wait(machine_.now_ms());
            filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            position_ = 0;
            if (filled_ == 0) return end_of_data;
        }
        return buffer_[position_++];
    }

  private:
    static constexpr uint64_t blocks_between_waits = 64;  // 1 MiB

    std::FILE* file_;
    pc::Machine& machine_;
    std::array<uint8_t, 16384> buffer_{};
    size_t filled_ = 0;
    size_t position_ = 0;
    uint64_t blocks_ = 0;
};

// Closes the file on every way out.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// A picture named alone that the current folder does not hold is the one installed with the
// program, as a DOS user kept it beside the program: in the data folder that the running
// program's own folder (bin, or libexec/biorhythm for the window's) leads to. A file of that
// name in the current folder always wins, even one that cannot be shown.
int open_installed(const char* name, int flags) {
    if (std::strchr(name, '/')) return -1;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return -1;
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash) return -1;
    *slash = '\0';
    for (const char* data : {BIORHYTHM_DATA_FROM_BINDIR, BIORHYTHM_DATA_FROM_LIBEXECDIR}) {
        const std::string path = std::string(self) + "/" + data + "/" + name;
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Opens a picture for reading without ever waiting: only a plain file is a picture. A FIFO
// would hold the open (or a read) until someone writes it, and a device may never end; both
// are files that cannot be read.
std::FILE* open_picture(const char* name) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name, flags);
    if (fd < 0 && errno == ENOENT) fd = open_installed(name, flags);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

uint16_t little_endian_word(const std::array<uint8_t, header::size>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The standard PCX run-length code: a byte of 0xC0 or more repeats the next byte (its value
// less 0xC0) times, so runs may cross line and plane boundaries.
template <class Source>
class RunLengthDecoder {
  public:
    explicit RunLengthDecoder(Source& source) : source_(source) {}
    // The next `count` decoded bytes into `out`, or skipped when `out` is null; false when
    // the data ends first. A run is filled at once rather than byte by byte.
    bool read(uint8_t* out, int64_t count) {
        while (count > 0) {
            if (remaining_ == 0) {
                const int code = source_.next();
                if (code == end_of_data) return false;
                if (code < 0xC0) {
                    if (out) *out++ = static_cast<uint8_t>(code);
                    --count;
                    continue;
                }
                const int value = source_.next();
                if (value == end_of_data) return false;
                value_ = static_cast<uint8_t>(value);
                remaining_ = code - 0xC0;  // a count of 0 is skipped
                continue;
            }
            const int64_t n = std::min<int64_t>(remaining_, count);
            if (out) {
                std::memset(out, value_, static_cast<size_t>(n));
                out += n;
            }
            remaining_ -= static_cast<int>(n);
            count -= n;
        }
        return true;
    }

  private:
    Source& source_;
    uint8_t value_ = 0;
    int remaining_ = 0;
};

// A plane byte spread over the 8 pixels it covers: byte k of the word in memory (the k-th
// pixel from the left) is bit 7 - k of the plane byte. Four of these, each shifted by its
// plane number and or-ed together, are 8 finished pixels, where setting the bits one pixel
// and one plane at a time cost 32 steps.
constexpr auto plane_spread = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned pixel = 0; pixel < 8; ++pixel) {
            if (!((bits >> (7 - pixel)) & 1)) continue;
            const unsigned byte = std::endian::native == std::endian::little ? pixel : 7 - pixel;
            table[bits] |= uint64_t{1} << (8 * byte);
        }
    }
    return table;
}();

// The on-screen part of a plane line is at most a screen line plus the byte that a start
// between two bytes adds.
constexpr int64_t max_kept_bytes = pc::ega::bytes_per_plane_line + 1;
using PlaneLines = std::array<std::array<uint8_t, max_kept_bytes>, pc::ega::plane_count>;
using LineColours = std::array<uint8_t, max_kept_bytes * 8>;

// The colour indexes of the kept bytes of one line. The lines of planes the image lacks are
// never filled and stay 0, so it shows its own colours over anything; all four are or-ed in,
// which saves a loop over the plane count.
void colours_of(const PlaneLines& lines, int64_t kept, LineColours& colours) {
    for (int64_t i = 0; i < kept; ++i) {
        const auto at = static_cast<size_t>(i);
        const uint64_t eight = plane_spread[lines[0][at]] | plane_spread[lines[1][at]] << 1 |
                               plane_spread[lines[2][at]] << 2 | plane_spread[lines[3][at]] << 3;
        std::memcpy(&colours[at * 8], &eight, sizeof eight);
    }
}

template <class Source>
int draw_from(Source& source, pc::EgaSurface& surface, int x_at, int y_at) {
    std::array<uint8_t, header::size> head{};
    size_t got = 0;
    while (got < head.size()) {
        const int b = source.next();
        if (b == end_of_data) break;
        head[got++] = static_cast<uint8_t>(b);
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

    // Image columns [first, end) land on the screen, at x + column. Only the bytes of each
    // plane line that hold them are kept; the rest of the line is decoded and skipped.
    const int64_t x = x_at;
    const int64_t y = y_at;
    const int64_t first = std::max<int64_t>(0, -x);
    const int64_t end = std::min<int64_t>(width, pc::ega::width - x);
    const bool visible = end > first;
    const int64_t first_byte = visible ? first / 8 : 0;
    const int64_t kept = visible ? (end + 7) / 8 - first_byte : 0;
    const int64_t skipped_after = bytes_per_line - first_byte - kept;
    PlaneLines lines{};  // zero: see colours_of
    LineColours colours{};

    RunLengthDecoder<Source> decoder(source);
    for (int64_t row = 0; row < height; ++row) {
        const int64_t screen_y = y + row;
        if (screen_y >= pc::ega::height) break;  // the rest is below the screen
        for (int plane = 0; plane < planes; ++plane) {
            if (!decoder.read(nullptr, first_byte) ||
                !decoder.read(lines[static_cast<size_t>(plane)].data(), kept) ||
                !decoder.read(nullptr, skipped_after)) {
                return results::read_error;
            }
        }
        if (screen_y >= 0 && visible) {
            colours_of(lines, kept, colours);
            surface.write_pixels(
                x + first, static_cast<int>(screen_y),
                std::span(colours).subspan(static_cast<size_t>(first - first_byte * 8),
                                           static_cast<size_t>(end - first)));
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
    FileCloser f{open_picture(file)};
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
    FileCloser f{open_picture(file)};
    if (!f.file) return results::cannot_open;
    FileSource source(f.file, machine_);
    return draw_from(source, machine_.surface(), x, y);
}

}  // namespace pcx
