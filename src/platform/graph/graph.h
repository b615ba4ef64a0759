// The graphics library stand-in: the BGI operations the chart and the picture use, drawing on
// the Machine's 640x350 16-colour EGA surface, with an optional observer of every call.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"

namespace graph {

// Drivers and modes of initgraph.
namespace drivers {
constexpr int detect = 0;
constexpr int ega = 3;
}  // namespace drivers
namespace modes {
constexpr int ega_high = 1;  // 640x350, 16 colours
}  // namespace modes

namespace results {
constexpr int ok = 0;
constexpr int not_detected = -2;
constexpr int font_not_found = -8;
constexpr int invalid_mode = -10;
constexpr int error = -11;
}  // namespace results

// The default palette's colour numbers.
namespace colours {
constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6,
              light_grey = 7, dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11,
              light_red = 12, light_magenta = 13, yellow = 14, white = 15;
}  // namespace colours

namespace line_styles {
constexpr int solid = 0;
constexpr int dotted = 1;
constexpr int center = 2;
constexpr int dashed = 3;
constexpr int user_bit = 4;
}  // namespace line_styles

namespace text_justify {
constexpr int left = 0;
constexpr int centre = 1;
constexpr int right = 2;
constexpr int bottom = 0;
constexpr int top = 2;
}  // namespace text_justify

namespace fonts {
constexpr int default_bitmap = 0;
constexpr int small = 2;
}  // namespace fonts

struct LineSettings {
    int linestyle = line_styles::solid;
    unsigned upattern = 0xFFFF;
    int thickness = 1;
};

// A box of screen pixels, right and bottom exclusive; empty when right <= left.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelBox&) const = default;
};

// The library's operations an observer is told of, named as the library names them.
enum class Operation {
    initgraph,
    closegraph,
    setbkcolor,
    setcolor,
    setlinestyle,
    settextjustify,
    settextstyle,
    line,
    outtextxy,
};
// The library's name of an operation ("outtextxy"), as a log writes it.
const char* operation_name(Operation operation);

// One call as an observer sees it: its operation, its integer arguments, its text argument, and the
// colour, line style and thickness in force once it ran (for a drawing call, those it drew with).
// For outtextxy, `ink` is the box on the screen that holds every pixel the text drew, and
// `glyph_x` where each of its characters begins, so that a host can tell the text's pixels from
// the picture around it and show the text as characters where it was drawn.
struct Call {
    Operation operation = Operation::initgraph;
    std::vector<int> arguments;
    std::string text;
    int colour = 0;
    int linestyle = 0;
    int thickness = 1;
    PixelBox ink;
    std::vector<int> glyph_x;
};

// Where a text went: the box of its pixels and the left end of each character.
struct TextPlace {
    PixelBox ink;
    std::vector<int> glyph_x;
};

// Told of every call once it ran. Tests keep a log with it; a host may learn from it which
// texts were drawn where. Nothing is kept when no observer is attached.
class Observer {
  public:
    virtual void on_call(const Call& call) = 0;

  protected:
    ~Observer() = default;
};

// An observer that keeps every call in order.
class CallLog final : public Observer {
  public:
    void on_call(const Call& call) override { calls_.push_back(call); }
    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

  private:
    std::vector<Call> calls_;
};

// The library's state for one run; every initgraph starts from the default settings.
class Graphics {
  public:
    explicit Graphics(pc::Machine& machine);

    void initgraph(int driver, int mode, const char* path);
    int graphresult();
    void closegraph();
    LineSettings getlinesettings() const;
    int getcolor() const;
    int getbkcolor() const;
    int getmaxcolor() const;
    void setbkcolor(int colour);
    void setcolor(int colour);
    void setlinestyle(int style, unsigned pattern, int thickness);
    void settextjustify(int horizontal, int vertical);
    void settextstyle(int font, int direction, int size);
    void line(int x1, int y1, int x2, int y2);
    void outtextxy(int x, int y, const char* text);
    // Width in pixels of a text in the current font, as the library measures it.
    int textwidth(const char* text) const;

    // The observer told of every call from now on (none: nullptr); not owned.
    void set_observer(Observer* observer) { observer_ = observer; }

  private:
    struct TextBox {
        int64_t left;
        int64_t top;
        int width;
        int height;
    };

    void log(Operation operation, std::initializer_list<int> arguments, const char* text = nullptr,
             TextPlace place = {});
    // Operations that need the driver end the program when graphics mode is not on.
    void require_driver();
    void reset_settings();
    // The surface's pixel bytes during one drawing operation, passed down by value so that
    // the pointer stays in a register while pixels are stored through it.
    struct Canvas {
        uint8_t* pixels;
    };
    Canvas canvas();
    void draw_line(Canvas canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t pattern,
                   int thickness, int colour, int first_bit);
    TextBox text_box(int x, int y, int width, int height) const;
    // Both note where the text went in `place` when one is given (an observer wants it); the
    // box is cut to the screen.
    void draw_bitmap_text(Canvas canvas, int x, int y, const char* text, TextPlace* place);
    void draw_stroked_text(Canvas canvas, int x, int y, const char* text, TextPlace* place);
    int scaled(int font_units) const;
    // The pixels a stroked glyph sets at the current size, relative to the pen on the baseline.
    // They are worked out the first time the glyph is drawn at that size: a chart writes the
    // same few glyphs hundreds of times, each of them a dozen strokes of a few pixels.
    struct GlyphPixels {
        bool made = false;
        std::vector<std::pair<int16_t, int16_t>> offsets;
        // The box of the offsets, right and bottom exclusive (empty for a blank).
        int16_t left = 0, top = 0, right = 0, bottom = 0;
    };
    const GlyphPixels& glyph_pixels(unsigned char c);

    pc::Machine& machine_;
    Observer* observer_ = nullptr;
    bool in_graphics_ = false;
    int result_ = results::ok;
    int colour_ = 15;
    int bk_colour_ = 0;
    LineSettings line_{};
    int horizontal_ = text_justify::left;
    int vertical_ = text_justify::top;
    int font_ = fonts::default_bitmap;
    int direction_ = 0;
    int size_ = 1;
    // Where the last line() ended and the pattern bit it ended on: a line that starts there
    // carries the pattern on, so a curve of short segments keeps its dots and dashes.
    bool chained_ = false;
    int last_x_ = 0;
    int last_y_ = 0;
    int last_bit_ = 0;
    std::array<GlyphPixels, 256> glyph_cache_;
    int glyph_cache_size_ = 0;  // the text size whose pixels the cache holds
};

}  // namespace graph
