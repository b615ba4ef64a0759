// The emulated PC's hardware and BIOS behaviour.
#include "platform/machine/machine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/machine/host.h"

namespace pc {

namespace {

// Equipment word, low byte: a diskette drive and an 80x25 colour display at start.
constexpr uint8_t equipment_colour_80x25 = 0x21;
// EGA information byte: 256 KiB on the adapter, colour display (bit 0 clear), active.
constexpr uint8_t ega_information_colour = 0x60;
constexpr uint16_t crtc_base_colour = ports::crtc_index_colour;

// CRT controller register files that the BIOS mode set loads (EGA, 350 scan lines).
constexpr std::array<uint8_t, crtc::register_count> crtc_text_mode = {
    0x5B, 0x4F, 0x53, 0x37, 0x51, 0x5B, 0x6C, 0x1F, 0x00, 0x0D, 0x0B, 0x0C, 0x00,
    0x00, 0x00, 0x00, 0x5E, 0x2B, 0x5D, 0x28, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
// Entries are in register index order, since the mode set copies the whole table into crtc_.
// Indexes 0x0C and 0x0D, the display start address, are 0 in both tables, so a mode set also
// returns the display to cell 0.
constexpr std::array<uint8_t, crtc::register_count> crtc_graphics_mode = {
    0x5B, 0x4F, 0x53, 0x37, 0x52, 0x00, 0x6C, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x5E, 0x2B, 0x5D, 0x28, 0x0F, 0x5F, 0x0A, 0xE3, 0xFF};

constexpr uint8_t mode_control_text = 0x08;      // blink enabled, alphanumeric
constexpr uint8_t mode_control_graphics = 0x01;  // graphics
constexpr uint8_t blank_cell_char = 0x20;
constexpr uint8_t blank_cell_attribute = 0x07;

}  // namespace

// Planes outside plane_mask keep their bits; selected planes are both set and cleared. With
// plane_mask 0x02 and bits 0x80 over eight pixels of colour 5, the leftmost becomes 7 and the
// other seven stay 5, their bit 1 being clear already.
void EgaSurface::write_plane_byte(int plane_mask, int byte_x, int y, uint8_t bits) {
    // A byte off the surface is dropped whole, before the version moves, so it causes no redraw.
    if (byte_x < 0 || byte_x >= ega::bytes_per_plane_line || y < 0 || y >= ega::height) return;
    ++version_;
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t& p = pixels_[static_cast<size_t>(y * ega::width + byte_x * 8 + bit)];
        const bool set = (bits >> (7 - bit)) & 1;
        for (int plane = 0; plane < ega::plane_count; ++plane) {
            if (!(plane_mask & (1 << plane))) continue;
            p = static_cast<uint8_t>(set ? (p | (1 << plane)) : (p & ~(1 << plane)));
        }
    }
}

void EgaSurface::write_pixels(int64_t x, int y, std::span<const uint8_t> colours) {
    if (y < 0 || y >= ega::height) return;
    // Clips in terms of the source index i, which lands on column x + i. With x = -3 the first
    // three colours are skipped; with x = 636 and ten colours, end is 4. When nothing is left,
    // first >= end returns before any pointer is formed.
    const int64_t first = std::max<int64_t>(0, -x);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(colours.size()), ega::width - x);
    if (first >= end) return;
    ++version_;
    uint8_t* line = &pixels_[static_cast<size_t>(y * ega::width)];
    // Eight pixels a step, each byte cut to the four planes; then the rest one by one.
    constexpr uint64_t planes_of_eight = 0x0F0F0F0F0F0F0F0F;
    int64_t i = first;
    // The mask is the same in every byte, so the host's byte order does not matter, and memcpy
    // allows x + i to be unaligned. Ten colours take one step for 0 to 7 and leave 8 and 9 to the
    // loop below.
    for (; i + 8 <= end; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, &colours[static_cast<size_t>(i)], sizeof eight);
        eight &= planes_of_eight;
        std::memcpy(&line[x + i], &eight, sizeof eight);
    }
    for (; i < end; ++i) line[x + i] = colours[static_cast<size_t>(i)] & 0x0F;
}

void EgaSurface::clear(uint8_t colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour & 0x0F);
    ++version_;
}

Machine::Machine(Options options)
    : options_(options), memory_(static_cast<uint8_t*>(std::calloc(memory_size, 1))) {
    // Must come before the two calls below, because both write into this memory.
    if (!memory_) throw std::bad_alloc();
    init_bios_data_area();
    // Runs after the adapter bytes are in place and completes the BIOS data area with the mode,
    // columns, rows and page fields. It also gives the attribute registers, zero until now, their
    // first real values.
    bios_set_video_mode(video_modes::text_80x25_colour);
}

void Machine::init_bios_data_area() {
    set_bios_byte(bios_data::equipment_low, equipment_colour_80x25);
    set_bios_byte(bios_data::shift_flags, 0);
    set_bios_byte(bios_data::ega_information, options_.ega_adapter ? ega_information_colour : 0);
    poke_word(bios_data::segment, bios_data::crtc_base_port, crtc_base_colour);
    set_bios_byte(bios_data::ega_feature_switches, options_.ega_adapter ? 0x09 : 0);
}

uint16_t Machine::peek_word(uint16_t segment, uint16_t offset) const {
    // The second offset wraps at 16 bits, so a word at offset 0xFFFF takes its high byte from
    // offset 0 of the same segment, not from the next linear address. poke_word wraps the same
    // way.
    return static_cast<uint16_t>(peek(segment, offset) |
                                 peek(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void Machine::poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
    poke(segment, offset, static_cast<uint8_t>(value & 0xFF));
    poke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// Both CRT controller port pairs reach the one register file, so a program that picks the
// monochrome pair on a colour adapter still programs it; nothing here needs the difference.
uint8_t Machine::in(uint16_t port) {
    switch (port) {
        case ports::crtc_index_colour:
        case ports::crtc_index_mono:
            return crtc_index_;
        case ports::crtc_data_colour:
        case ports::crtc_data_mono:
            return crtc_index_ < crtc::register_count ? crtc_[crtc_index_] : 0xFF;
        case ports::input_status_colour:
        case ports::input_status_mono:
            // Reading the status port resets the attribute controller's index/data toggle. A
            // program reads it first so that its next write to the attribute port is surely taken
            // as an index.
            attribute_expects_index_ = true;
            return 0x00;
        case ports::attribute_controller:
            return static_cast<uint8_t>(
                attribute_index_ |
                (display_enabled_ ? attribute_controller::display_enable_bit : 0));
        case ports::attribute_controller + 1:
            return attribute_index_ < attribute_controller::register_count
                       ? attribute_[attribute_index_]
                       : 0xFF;
        default:
            return 0xFF;
    }
}

void Machine::out(uint16_t port, uint8_t value) {
    switch (port) {
        case ports::crtc_index_colour:
        case ports::crtc_index_mono:
            crtc_index_ = value;
            last_crtc_index_port_ = port;
            break;
        case ports::crtc_data_colour:
        case ports::crtc_data_mono:
            // Data for an index past the register file is dropped, matching the 0xFF that in()
            // gives there. The generation still moves, which at worst costs a host a needless
            // redraw.
            if (crtc_index_ < crtc::register_count) crtc_[crtc_index_] = value;
            ++generation_;
            break;
        case ports::attribute_controller:
            // One port takes index and data in turn, and the toggle below flips on every write,
            // even when the data is dropped. The index byte also carries the display enable bit,
            // so an index sent without it turns the display off until a later index byte sets it
            // again.
            if (attribute_expects_index_) {
                attribute_index_ = value & attribute_controller::index_mask;
                display_enabled_ = (value & attribute_controller::display_enable_bit) != 0;
            } else if (attribute_index_ < attribute_controller::register_count) {
                attribute_[attribute_index_] = value;
            }
            attribute_expects_index_ = !attribute_expects_index_;
            ++generation_;
            break;
        default:
            break;
    }
}

void Machine::bios_set_all_palette_registers(const std::array<uint8_t, 17>& values) {
    for (size_t i = 0; i < attribute_controller::palette_count; ++i) attribute_[i] = values[i];
    // The last of the 17 values is the border colour; the 16 before it map colour indexes 0 to 15.
    // The index/data toggle is left as it was.
    attribute_[attribute_controller::overscan] = values[16];
    display_enabled_ = true;
    ++generation_;
}

void Machine::bios_set_video_mode(uint8_t mode) {
    // Only two modes exist here. Any other number, or the graphics mode without an EGA adapter,
    // gives 80x25 text without an error, so a caller that needs graphics has to check video_mode()
    // afterwards.
    const bool graphics = mode == video_modes::ega_640x350x16 && options_.ega_adapter;
    video_mode_ = graphics ? video_modes::ega_640x350x16 : video_modes::text_80x25_colour;
    crtc_ = graphics ? crtc_graphics_mode : crtc_text_mode;
    for (size_t i = 0; i < default_palette.size(); ++i) attribute_[i] = default_palette[i];
    attribute_[attribute_controller::mode_control] =
        graphics ? mode_control_graphics : mode_control_text;
    attribute_[attribute_controller::overscan] = 0;
    attribute_[attribute_controller::colour_plane_enable] = 0x0F;
    attribute_[attribute_controller::horizontal_panning] = 0x00;
    attribute_expects_index_ = true;
    display_enabled_ = true;
    // Only the new mode's memory is cleared: text memory survives a switch to graphics, and the
    // surface survives a switch back to text.
    if (graphics) {
        surface_.clear(0);
    } else {
        // One blank cell, then what is filled copied onto the rest, doubling each time: the
        // whole 32 KiB window in a few block copies instead of a loop over every cell.
        uint8_t* text = &memory_[text_memory::linear_base];
        text[0] = blank_cell_char;
        text[1] = blank_cell_attribute;
        // Source and target never overlap, as a copy is no longer than what is already filled.
        // From 2 bytes the fill reaches 32768 in 14 copies, and min() keeps the last one inside
        // the window.
        for (uint32_t filled = 2; filled < text_memory::size_bytes; filled *= 2) {
            std::memcpy(text + filled, text, std::min(filled, text_memory::size_bytes - filled));
        }
    }
    // Stores the mode that was really set, which may differ from the one requested.
    set_bios_byte(bios_data::video_mode, video_mode_);
    poke_word(bios_data::segment, bios_data::text_columns, text_memory::columns);
    poke_word(bios_data::segment, bios_data::regen_buffer_length, graphics ? 0x8000 : 0x1000);
    poke_word(bios_data::segment, bios_data::shown_page_start, 0);
    set_bios_byte(bios_data::active_page, 0);
    set_bios_byte(bios_data::rows_minus_one, text_memory::rows - 1);
    set_bios_byte(bios_data::character_height, text_font_height);
    // Needed because the registers and the text fill above are written directly, without poke()
    // and its counting.
    ++generation_;
}

std::array<uint16_t, text_memory::columns * text_memory::rows> Machine::shown_cells() const {
    std::array<uint16_t, text_memory::columns * text_memory::rows> cells{};
    // Doubled because a cell is two bytes. With a start at cell 16000, byte 32000, the cell at i =
    // 384 would be at byte 32768 and wraps to byte 0. The mask below works because the window size
    // is a power of two.
    const uint32_t start = static_cast<uint32_t>(display_start_cell()) * 2;
    for (uint32_t i = 0; i < cells.size(); ++i) {
        // The CRT controller's addresses wrap within the 32 KiB colour text window.
        const uint32_t a =
            text_memory::linear_base + ((start + i * 2) & (text_memory::size_bytes - 1));
        cells[i] = static_cast<uint16_t>(memory_[a] | memory_[a + 1] << 8);
    }
    return cells;
}

Display Machine::display() const {
    Display d;
    d.graphics = in_graphics_mode();
    d.enabled = display_enabled_;
    d.blink_enabled = blink_enabled();
    if (d.graphics) {
        // A pointer to the live pixels, not a copy: it must not outlive the Machine, and later
        // drawing shows through it. Text cells, by contrast, are a snapshot.
        d.surface = &surface_.pixels();
    } else {
        d.cells = shown_cells();
    }
    for (uint8_t i = 0; i < attribute_controller::palette_count; ++i) {
        d.palette[i] = palette_value(i);
        d.palette_rgb[i] = ega_rgb(d.palette[i]);
    }
    d.overscan_rgb = ega_rgb(attribute_[attribute_controller::overscan] & 0x3F);
    d.generation = display_generation();
    return d;
}

// ---- keyboard

std::optional<KeyEntry> Machine::take_buffered_key() {
    if (key_count_ == 0) return std::nullopt;
    KeyEntry e = key_ring_[key_head_];
    key_head_ = (key_head_ + 1) % key_ring_.size();
    --key_count_;
    return e;
}

bool Machine::push_key(KeyEntry entry) {
    // A full ring refuses the new key rather than overwriting the oldest. Otherwise the free slot
    // follows the last key: with head 13 and 4 keys in the 15 slots, it is (13 + 4) % 15 = 2.
    if (key_count_ == key_ring_.size()) return false;
    key_ring_[(key_head_ + key_count_) % key_ring_.size()] = entry;
    ++key_count_;
    return true;
}

void Machine::set_shift_flags(uint8_t flags, uint8_t mask) {
    const uint8_t old = bios_byte(bios_data::shift_flags);
    // Only bits in mask change. Old flags 0101 with flags 0010 and mask 0011 become 0110.
    set_bios_byte(bios_data::shift_flags, static_cast<uint8_t>((old & ~mask) | (flags & mask)));
}

void Machine::set_ctrl_held(bool held) {
    set_shift_flags(held ? bios_data::shift_flag_ctrl : 0, bios_data::shift_flag_ctrl);
}

uint8_t Machine::get_key() {
    if (pushed_back_) {
        const uint8_t code = *pushed_back_;
        pushed_back_.reset();
        return code;
    }
    // Comes before the ring, so that the second half of an extended key is never separated from
    // its 0 by the next key.
    if (pending_scan_) {
        const uint8_t code = *pending_scan_;
        pending_scan_.reset();
        return code;
    }
    while (key_count_ == 0) wait(std::nullopt);
    const KeyEntry e = *take_buffered_key();
    // The Ctrl flag changes when the key is taken, not when it arrives, so a program that checks
    // the shift flags after reading sees the state that belongs to this key.
    set_ctrl_held(e.ctrl);
    const auto character = static_cast<uint8_t>(e.word & 0xFF);
    // A key word of 0x3B00 returns 0 now and 0x3B on the next call.
    if (character == 0) pending_scan_ = static_cast<uint8_t>(e.word >> 8);
    return character;
}

int Machine::unget_key(uint8_t code) {
    if (pushed_back_) return -1;
    pushed_back_ = code;
    return code;
}

bool Machine::key_waiting() {
    if (key_count_ > 0 || pending_scan_) return true;
    // Without a host the wait is skipped, since wait() would throw. A pending mouse event skips it
    // too, so that the program gets back to its loop and can collect the event. The wait may end
    // without a key, hence the second look at the count.
    if (host_ && !mouse_event_pending()) wait(std::nullopt);
    return key_count_ > 0;
}

// ---- mouse

void Machine::mouse_interrupt(Registers& r) {
    if (!options_.mouse_driver) return;  // the vector points at an IRET: nothing changes
    switch (r.ax) {
        case mouse_functions::reset:
            // Reset also discards motion and presses not yet read. The pointer starts hidden once,
            // so a single show call brings the count to 0.
            mouse_ = MouseDriver{};
            mouse_.reset_done = true;
            mouse_.hide_count = 1;
            r.ax = mouse_functions::driver_installed;
            r.bx = mouse_functions::button_count;
            break;
        case mouse_functions::show_pointer:
            // Hides nest: two hide calls need two show calls. Extra shows are ignored at 0 and are
            // not saved up against a later hide.
            if (mouse_.hide_count > 0) --mouse_.hide_count;
            break;
        case mouse_functions::hide_pointer:
            ++mouse_.hide_count;
            break;
        case mouse_functions::press_information:
            if (r.bx == 0) {
                r.ax = 0;
                r.bx = mouse_.left_presses;
                r.cx = 0;
                r.dx = 0;
                mouse_.left_presses = 0;
            } else {
                r.ax = 0;
                r.bx = 0;
            }
            break;
        case mouse_functions::motion_counters:
            // The signed count goes out as its 16-bit pattern, so -5 is read as 0xFFFB. Clearing
            // both counters makes each call report only the motion since the last one, and ends
            // the pending mouse event if no press is left.
            r.cx = static_cast<uint16_t>(mouse_.motion_x);
            r.dx = static_cast<uint16_t>(mouse_.motion_y);
            mouse_.motion_x = 0;
            mouse_.motion_y = 0;
            break;
        default:
            break;
    }
}

void Machine::add_mouse_motion(int dx, int dy, std::optional<bool> ctrl) {
    if (!options_.mouse_driver) return;
    // The driver's counters are 16-bit and wrap as on the real thing.
    mouse_.motion_x = static_cast<int16_t>(static_cast<uint16_t>(mouse_.motion_x + dx));
    mouse_.motion_y = static_cast<int16_t>(static_cast<uint16_t>(mouse_.motion_y + dy));
    // Without a Ctrl state in the report, the flag stays as it was.
    if (ctrl) set_ctrl_held(*ctrl);
}

void Machine::add_left_presses(int count) {
    if (!options_.mouse_driver || count <= 0) return;
    mouse_.left_presses = static_cast<uint16_t>(mouse_.left_presses + count);
}

void Machine::write_stdout(std::string_view text) {
    host_ ? host_->write_stdout(text) : write_process_stdout(text);
}

void Machine::write_stderr(std::string_view text) {
    host_ ? host_->write_stderr(text) : write_process_stderr(text);
}

// ---- clock

int64_t Machine::now_ms() const {
    if (host_) return host_->now_ms();
    return monotonic_ms();
}

void Machine::wait(std::optional<int64_t> deadline_ms) {
    // Checked before anything else, so once an end status is set no wait reaches the host. The
    // exception leaves through whichever caller was waiting, such as get_key() or sleep_seconds().
    if (ending_status_) throw ProgramExit{*ending_status_};
    if (host_) {
        // The Machine is passed twice: as the display to show and as the side that takes the
        // input. Keys and mouse reports can therefore arrive during this call.
        host_->wait(*this, *this, deadline_ms);
        return;
    }
    // With neither a host nor a deadline nothing could ever end the wait, so it throws instead of
    // hanging.
    if (!deadline_ms) throw std::logic_error("the program waits for input but no host brings any");
    const int64_t left = *deadline_ms - now_ms();
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void Machine::sleep_seconds(int seconds) {
    // Widened before multiplying, as 2,200,000 seconds in milliseconds would overflow 32 bits. The
    // loop waits again when input ends a wait early; zero or negative seconds return without
    // waiting at all.
    const int64_t deadline = now_ms() + static_cast<int64_t>(seconds) * 1000;
    while (now_ms() < deadline) wait(deadline);
}

}  // namespace pc
