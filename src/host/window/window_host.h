// The host that shows the Machine in a desktop window, as the EGA monitor showed it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/input_feed.h"
#include "host/common/pointer_meter.h"
#include "host/raster/frame.h"
#include "host/raster/layout.h"
#include "host/raster/picture.h"
#include "host/window/keys.h"
#include "host/window/page_prefault.h"
#include "platform/machine/host.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct SDL_SysWMmsg;
struct _XDisplay;
struct _XImage;
struct _XGC;
struct wl_display;

namespace host::window {

class SignalWatch;
class NoticeClock;
struct XTitle;

class WindowHost : public pc::Host {
  public:
    struct Options {
        std::string title = "biorhythm";
    };
    // Starts SDL's video and opens the window, hidden until the first picture is drawn.
    // Throws std::runtime_error with SDL's reason when there is no window to be had.
    WindowHost() : WindowHost(Options{}) {}
    explicit WindowHost(const Options& options);
    // Closes the window and gives SDL and the signals back.
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    int64_t now_ms() override;
    // Ends the run with pc::ProgramExit{0} when the window is closed, with 128 + the signal on
    // SIGINT, SIGTERM or SIGHUP (whatever the display does, a frozen one too), and with 1
    // when the display goes away or refuses the window (an X error).
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;
    // Written at once; kept as well for a message box where no terminal shows them.
    void write_stdout(std::string_view text) override;
    void write_stderr(std::string_view text) override;
    // A message box over the window, until the person closes it; a signal closes it and ends
    // the run with 128 + the signal.
    void tell_problem(std::string_view text) override;

    // What the program wrote where no terminal could show it, in a message box (once). A
    // signal closes it and ends the process with 128 + the signal.
    void show_messages();
    // Why the run ended without the display ("the display went away"), once it has; the
    // window is then left as it is, since asking the display anything could wait for ever.
    const std::string& display_gone() const { return display_gone_; }

  private:
    void open_window(const Options& options);
    void show_message_box(uint32_t kind, const std::string& text);
    bool next_event(SDL_Event& event, std::optional<int64_t> wake_at);
    void check_ending();
    void handle(const SDL_Event& event);
    void hand_over_motion(std::optional<int64_t> now);
    void apply(const KeyTranslator::Result& result);
    bool sync_shift_flags(pc::InputSide& input);
    bool is_focusing_click(uint32_t pressed_at);
    void present(const pc::DisplaySource& display);
    // Brings the frame to the window's size: drawn in the window's own pixels, or, for a
    // window larger than any screen, a frame of the monitor alone put there through Xlib.
    void fit_frame();
    // Copies a rectangle of the frame to the window and has it shown.
    void push(const raster::Rect& rect);
    void release_large_frame();
    // A window larger than any screen: the monitor alone, drawn here and put there by Xlib;
    // false when the window is not so large or X cannot take the frame's pixels.
    bool fit_large_frame(int w, int h);
    void push_large(const raster::Rect& rect);
    // X11's display and window, as SDL opened them: watched for errors, titled, asked for the
    // desktop's scale.
    void attach_x11(_XDisplay* display, unsigned long window, const std::string& title);
    double x_desktop_scale() const;
    void update_mouse_scale();
    [[noreturn]] void end_run(int status);
    // Ctrl+F5: the picture shown, as a PNG in the working folder, said in the title bar.
    void save_screenshot();
    // Ctrl+V, Shift+Insert: the clipboard's first line typed, paced by the input feed. On X11
    // it is asked for here and typed when the answer comes (take_paste); an answer that does
    // not come by its time, or a line too long to type, is said in the title bar.
    void paste_clipboard();
    void take_paste(const SDL_SysWMmsg& message);
    void expire_paste(int64_t now);
    void type_first_line(std::string_view text, bool cut_short);
    // Words after the window's title for a few seconds, and in full screen under the picture
    // too; then the title alone again. Expiring says whether the window is to be drawn again.
    void show_notice(const std::string& text);
    bool expire_notice(int64_t now);
    // The words under the picture, where they are wanted (full screen) and are not shown yet,
    // or are to be drawn again after the whole frame was (`redrawn`).
    void draw_notice(bool redrawn);
    bool full_screen() const;
    // The title bar's text, in UTF-8: through SDL, and on X11 written out here instead, in
    // _NET_WM_NAME and in a WM_NAME that any locale reads.
    void set_title(const std::string& title);
    XTitle x_title(const std::string& title) const;

    std::unique_ptr<SignalWatch> signals_;
    SDL_Window* window_ = nullptr;
    // The window's own pixels (fetched again after every resize) and the frame seen as a
    // surface, for SDL to copy from in whatever format the window has.
    SDL_Surface* window_surface_ = nullptr;
    SDL_Surface* frame_surface_ = nullptr;
    // X11's own: the connection SDL opened (waited on here, so that a signal is seen while the
    // display is frozen), the window, and for a window larger than any screen the image and
    // the pen that put the monitor and its bars there.
    _XDisplay* x_display_ = nullptr;
    unsigned long x_window_ = 0;
    int x_fd_ = -1;
    _XImage* large_image_ = nullptr;
    _XGC* large_gc_ = nullptr;
    // Wayland's connection, asked only whether the compositor is still there.
    wl_display* wayland_display_ = nullptr;
    raster::Rect large_monitor_;
    bool surface_stale_ = true;
    bool frame_stale_ = true;
    // The window is shown again whole after its own events (exposed, resized, focus come or
    // gone), not only when the PC's screen changes: on Wayland the title bar and frame are
    // the program's own surfaces, and what they draw for a change of state is shown only once
    // the window itself is shown again.
    bool expose_ = false;
    bool shown_ = false;
    bool minimised_ = false;
    bool full_screen_ = false;
    bool pointer_left_ = false;
    bool skip_entry_motion_ = false;
    // Whether the display may still be asked anything: not after a signal or its loss.
    bool display_usable_ = true;
    std::string display_gone_;
    // When the window last gained the keyboard focus (SDL ticks), until a press is looked at.
    std::optional<uint32_t> focus_gained_at_;
    std::optional<uint8_t> synced_flags_;

    raster::Picture picture_;
    raster::Frame frame_;
    KeyTranslator keys_;
    common::PointerMeter mickeys_;
    raster::MotionStretch stretch_;
    common::InputFeed feed_;
    std::string messages_;
    uint32_t signal_event_ = 0;
    std::optional<int64_t> notice_until_;
    std::optional<int64_t> paste_until_;
    std::string title_;
    std::string plain_title_;
    std::vector<uint8_t> notice_bytes_;  // code page 866, for the PC's font
    std::optional<raster::Rect> notice_drawn_;
    std::unique_ptr<NoticeClock> notice_clock_;  // X11's
    // The pages of the first window pixels and picture, being taken while the start goes on
    // (X11's). Last, so that its threads are done before the buffers go.
    PagePrefault prefault_;
};

}  // namespace host::window
