// The emulated PC: 1 MiB of real-mode memory, BIOS data area, CRT and attribute controllers,
// video mode, keyboard buffer with shift flags, INT 33h mouse driver and a clock.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine/hardware.h"
#include "platform/machine/host.h"

namespace pc {

// What the 640x350 16-colour mode shows: one colour index (0..15) a pixel, which is the four
// bit planes seen together (bit k of a pixel is bit plane k).
class EgaSurface {
  public:
    EgaSurface() : pixels_(ega::width * ega::height, 0) {}

    uint8_t pixel(int x, int y) const {
        return inside(x, y) ? pixels_[static_cast<size_t>(y * ega::width + x)] : 0;
    }
    void set_pixel(int x, int y, uint8_t colour) {
        if (inside(x, y)) {
            pixels_[static_cast<size_t>(y * ega::width + x)] = colour & 0x0F;
            ++version_;
        }
    }
    // Writes 8 pixels' worth of one bit plane (bit 7 is the leftmost pixel) at byte column
    // `byte_x` of line y, as the sequencer's map mask selects planes on the real adapter.
    void write_plane_byte(int plane_mask, int byte_x, int y, uint8_t bits);
    // Stores colour indexes on line y from x rightwards, all planes of each pixel at once, as a
    // picture is put on the screen; pixels beyond the surface's edges are dropped.
    void write_pixels(int64_t x, int y, std::span<const uint8_t> colours);
    void clear(uint8_t colour = 0);
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The pixel bytes, row by row, for a drawing operation that sets many (the graphics
    // library's lines and texts); the caller stores colour indexes 0..15 only and checks its
    // own bounds. The version moves here, once: nothing is shown before the program waits.
    std::span<uint8_t> pixels_for_drawing() {
        ++version_;
        return pixels_;
    }
    // Counts the writes, so that a host can tell the surface may have changed.
    uint64_t version() const { return version_; }

    static bool inside(int x, int y) {
        return x >= 0 && x < ega::width && y >= 0 && y < ega::height;
    }

  private:
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 0;
};

class Machine final : public DisplaySource, public InputSide {
  public:
    struct Options {
        bool mouse_driver = true;
        bool ega_adapter = true;
    };

    static constexpr uint32_t memory_size = 1u << 20;
    static constexpr size_t keyboard_buffer_capacity = 15;

    Machine() : Machine(Options{}) {}
    explicit Machine(Options options);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The host shows the hardware and feeds input while the program waits.
    void set_host(Host* host) { host_ = host; }
    Host* host() const { return host_; }
    bool has_ega_adapter() const { return options_.ega_adapter; }

    // ---- memory: 20-bit linear addresses wrap, so no argument leaves the array.
    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((static_cast<uint32_t>(segment) << 4) + offset) & (memory_size - 1);
    }
    uint8_t peek(uint16_t segment, uint16_t offset) const {
        return memory_[linear(segment, offset)];
    }
    void poke(uint16_t segment, uint16_t offset, uint8_t value) {
        const uint32_t address = linear(segment, offset);
        memory_[address] = value;
        // Any write into the text window may change what the monitor shows.
        if (address - text_memory::linear_base < text_memory::size_bytes) ++generation_;
    }
    uint16_t peek_word(uint16_t segment, uint16_t offset) const;
    void poke_word(uint16_t segment, uint16_t offset, uint16_t value);
    uint8_t bios_byte(uint16_t offset) const { return peek(bios_data::segment, offset); }
    void set_bios_byte(uint16_t offset, uint8_t value) { poke(bios_data::segment, offset, value); }
    const uint8_t* memory() const { return memory_.get(); }

    // ---- I/O ports
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    uint8_t crtc_register(uint8_t index) const { return crtc_[index % crtc::register_count]; }
    uint8_t attribute_register(uint8_t index) const {
        return attribute_[index % attribute_controller::register_count];
    }
    bool display_enabled() const { return display_enabled_; }
    // The CRT controller index port written last (0x3D4 or 0x3B4): which pair a program chose.
    uint16_t last_crtc_index_port() const { return last_crtc_index_port_; }
    // INT 10h AX=1002h: all 16 palette registers and the overscan register at once.
    void bios_set_all_palette_registers(const std::array<uint8_t, 17>& values);

    // ---- video
    // INT 10h AH=0: the BIOS mode set. It clears the video memory of the new mode, puts the
    // palette and the CRT controller back to their defaults and shows the display start 0.
    void bios_set_video_mode(uint8_t mode);
    uint8_t video_mode() const { return video_mode_; }
    bool in_graphics_mode() const { return video_mode_ == video_modes::ega_640x350x16; }
    EgaSurface& surface() { return surface_; }
    const EgaSurface& surface() const { return surface_; }
    // Cell index from the start of text memory that the CRT controller starts the display at.
    uint16_t display_start_cell() const {
        return static_cast<uint16_t>(crtc_[crtc::start_address_high] << 8 |
                                     crtc_[crtc::start_address_low]);
    }
    // The 80x25 cells (character, attribute) shown now: what the display start selects.
    std::array<uint16_t, text_memory::columns * text_memory::rows> shown_cells() const;
    // Colour index 0..15 through the attribute controller's palette to a 6-bit EGA value.
    uint8_t palette_value(uint8_t colour_index) const {
        return attribute_[colour_index & 0x0F] & 0x3F;
    }
    bool blink_enabled() const {
        return (attribute_[attribute_controller::mode_control] &
                attribute_controller::mode_control_blink) != 0;
    }
    // What the monitor shows, for hosts (DisplaySource).
    uint64_t display_generation() const override { return generation_ + surface_.version(); }
    Display display() const override;

    // ---- keyboard (BIOS buffer and the C library's console reads over it)
    // Waits for a key; an extended key gives 0, then its scan code on the next call. A pushed
    // back code comes first.
    uint8_t get_key();
    // Pushes back one code; a second one while one is pending is refused (-1) and lost.
    int unget_key(uint8_t code);
    // True when a typed key waits; a pushed-back code is not seen. Where nothing is waiting
    // and no mouse event is pending either, the host is given the chance to bring input
    // first, so that the program's polling loops sleep instead of spinning.
    bool key_waiting();
    // Host input: a key word with the Ctrl state to show once it is taken. False when the
    // buffer is full (the host keeps it for later).
    bool push_key(KeyEntry entry) override;
    size_t keys_buffered() const { return key_count_; }
    bool has_pushed_back_key() const { return pushed_back_.has_value(); }
    void set_ctrl_held(bool held);
    void set_shift_flags(uint8_t flags, uint8_t mask) override;

    // ---- mouse (INT 33h driver)
    void mouse_interrupt(Registers& registers);
    // Host input: motion in mickeys (right and down positive), the Ctrl state of the report.
    void add_mouse_motion(int dx, int dy, std::optional<bool> ctrl = std::nullopt) override;
    void add_left_presses(int count) override;
    bool mouse_event_pending() const override {
        return mouse_.motion_x != 0 || mouse_.motion_y != 0 || mouse_.left_presses != 0;
    }

    // ---- DOS standard output (through the host, or straight to stdout without one)
    void write_stdout(std::string_view text);
    void write_stderr(std::string_view text);
    // Told to the person at once by the host (see Host::tell_problem); nothing without one.
    void tell_problem(std::string_view text) {
        if (host_) host_->tell_problem(text);
    }

    // ---- clock
    int64_t now_ms() const;
    void sleep_seconds(int seconds);
    // Blocks until input or the deadline (milliseconds on the host's clock); without a host
    // there is nothing to wait for.
    void wait(std::optional<int64_t> deadline_ms);
    // Makes every wait from now on end the run with this status (pc::ProgramExit): for an end
    // that was met where it could not be passed on (inside a C stream's write), and for the
    // time after the run has ended, when nothing may wait any more. The first status stays.
    void end_run_at_next_wait(int status) {
        if (!ending_status_) ending_status_ = status;
    }
    std::optional<int> ending_status() const { return ending_status_; }

  private:
    struct MouseDriver {
        bool reset_done = false;
        int16_t motion_x = 0;
        int16_t motion_y = 0;
        uint16_t left_presses = 0;
        int hide_count = 0;
    };

    void init_bios_data_area();
    std::optional<KeyEntry> take_buffered_key();

    Options options_;
    Host* host_ = nullptr;
    // Taken with calloc: the system hands out zeroed pages that cost no memory until they are
    // written, and the program writes only the BIOS data area, text memory and little else,
    // where a vector would write all of the mebibyte to zero it.
    struct FreeMemory {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeMemory> memory_;
    std::array<uint8_t, crtc::register_count> crtc_{};
    uint8_t crtc_index_ = 0;
    uint16_t last_crtc_index_port_ = ports::crtc_index_colour;
    std::array<uint8_t, attribute_controller::register_count> attribute_{};
    uint8_t attribute_index_ = 0;
    bool attribute_expects_index_ = true;
    bool display_enabled_ = true;
    uint8_t video_mode_ = video_modes::text_80x25_colour;
    EgaSurface surface_;

    std::array<KeyEntry, keyboard_buffer_capacity> key_ring_{};
    size_t key_head_ = 0;
    size_t key_count_ = 0;
    std::optional<uint8_t> pending_scan_;
    std::optional<uint8_t> pushed_back_;

    MouseDriver mouse_;
    uint64_t generation_ = 0;
    std::optional<int> ending_status_;
};

}  // namespace pc
