// Where the PC's monitor sits in the window, how it is scaled, the pointer's travel held back
// and the click that only brings the window to the front: pure arithmetic, no SDL.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace host::raster {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

namespace monitor {
// The EGA monitor's tube is 4:3; its 640x350 picture is stretched over it, so a pixel is
// taller than it is wide.
constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
// The window opens at this size where the desktop has room for it.
constexpr int preferred_width = 960;
constexpr int preferred_height = 720;
// The picture fills 35/36 of the tube each way; the overscan colour shows in the rest. At the
// preferred size that makes the picture exactly twice 350 lines high, at 1080 lines three
// times.
constexpr int picture_share_numerator = 35;
constexpr int picture_share_denominator = 36;
// The monitor is never drawn larger than this (a 4:3 screen of 4096x2304's height): a window
// made larger than any screen shows it centred in black, and its memory stays bounded.
constexpr int largest_width = 3072;
constexpr int largest_height = 2304;
}  // namespace monitor

// The largest 4:3 rectangle in a window of this size, up to the largest monitor, centred;
// black bars fill the rest.
Rect monitor_rect(int window_w, int window_h);

// The picture area inside the monitor, centred, with the overscan border around it.
Rect picture_rect(const Rect& monitor);

// The 640x350 picture is first enlarged by whole factors with nearest-neighbour sampling to at
// least the size it is shown at, then filtered linearly down to that size: where the factors
// match exactly the pixels stay square-cut, elsewhere every source pixel is equally wide and
// only its edges are blended, instead of nearest sampling's uneven rows and columns.
std::pair<int, int> prescale_factors(const Rect& picture);

// The window's first size: the preferred size enlarged by the desktop's scale where the usable
// desktop area has room for it (less `decoration_h` for the title bar, itself enlarged), else
// the largest 4:3 size that fits.
std::pair<int, int> initial_window_size(int usable_w, int usable_h, int decoration_h,
                                        double scale = 1);

// The source pixel (0..639, 0..349) shown at a point of the window, for tests and screenshots;
// nothing outside the picture.
bool source_pixel_at(const Rect& picture, int x, int y, int& source_x, int& source_y);

// Pointer travel over the window, held back for a moment: travel that ends by leaving the
// window (a reach for its title bar, its close button or another window) is dropped, so that
// it does not move the PC's mouse through the fields on its way out. Travel is let through
// once the pointer rests inside, or once it has been held for longest_ms (a person working
// the form sees the focus move while still moving), and before a click or a key.
class MotionStretch {
  public:
    static constexpr int64_t rest_ms = 60;
    static constexpr int64_t longest_ms = 400;

    void add(int dx, int dy, int64_t now_ms);
    // The pointer left the window, or the window its focus: the held travel is not the PC's.
    void drop() { held_.reset(); }
    // The pointer came in from outside: its travel counts only from its first rest inside
    // (where a person meant to put it), so everything up to that rest, however long the glide
    // in, is dropped; a click or a key before it drops it too.
    void enter(int64_t now_ms);
    // The travel held, if it is due at now_ms (or at once, `now_ms` nothing); it is then gone.
    std::optional<std::pair<int, int>> take(std::optional<int64_t> now_ms);
    // When the held travel is due: the host wakes then to hand it over.
    std::optional<int64_t> due_ms() const;

  private:
    struct Held {
        int64_t dx = 0;
        int64_t dy = 0;
        int64_t first_ms = 0;
        int64_t last_ms = 0;
        bool entering = false;
    };
    std::optional<Held> held_;
};

// The click that brings the window to the front (a click-to-focus desktop moves the focus to
// the window, then hands it the same click) is the person choosing the window, not pressing the
// PC's button: on the form it would send the request. A press that comes with the focus, within
// focusing_click_ms of it, is that click; with no focus gained since the last press looked at,
// no press is. Times are the window system's 32-bit milliseconds, which wrap.
constexpr uint32_t focusing_click_ms = 200;
bool is_focusing_click(std::optional<uint32_t> focus_gained_at, uint32_t pressed_at);

}  // namespace host::raster
