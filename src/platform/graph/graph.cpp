// The graphics library stand-in: mode switch, settings, patterned thick lines and two fonts.
#include "platform/graph/graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graph/font_data.h"

namespace graph {

namespace {

// Doubles as a mask: 15 is the four low bits, so colour & max_colour stays in 0 to 15 for any int,
// and 17 becomes 1.
constexpr int max_colour = 15;
constexpr int max_line_style = line_styles::user_bit;
constexpr int max_thickness = 3;
constexpr int max_text_size = 10;

// Bit 15 is the first pixel of a line. Dotted is two on, two off; the centre line is a long
// dash and a short one (8 on, 3 off, 2 on, 3 off); dashed is five on, three off.
constexpr uint16_t solid_pattern = 0xFFFF;
constexpr uint16_t dotted_pattern = 0xCCCC;
constexpr uint16_t center_pattern = 0xFF18;
constexpr uint16_t dashed_pattern = 0xF8F8;

// Lines far outside the screen are cut to this box first, so that no loop runs over
// millions of invisible pixels; the margin keeps thick edges and patterns right near the edge.
constexpr int64_t clip_margin = 16;
// Ends up to this distance are walked as given, at most 16384 steps; only a line with an end
// further out is cut first.
constexpr int64_t direct_limit = 8192;

constexpr char not_initialised_message[] =
    "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";
constexpr int fatal_exit_status = 255;

// Stroke font units to pixels at size 1: 7/20, so capitals are 7 pixels high and a month name
// of nine characters about 64 wide.
constexpr int stroke_scale_numerator = 7;
constexpr int stroke_scale_denominator = 20;

constexpr int bitmap_cell = 8;

// C++ division truncates toward zero, which would round negative glyph coordinates differently
// from positive ones. This rounds down on both sides: -137 / 20 gives -7, not -6. b must not be
// zero.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

uint16_t pattern_of(const LineSettings& s) {
    switch (s.linestyle) {
        case line_styles::dotted:
            return dotted_pattern;
        case line_styles::center:
            return center_pattern;
        case line_styles::dashed:
            return dashed_pattern;
        case line_styles::user_bit:
            // Only the low 16 bits of a user pattern count, one for each pixel of the repeat.
            return static_cast<uint16_t>(s.upattern);
        default:
            return solid_pattern;
    }
}

// Liang-Barsky: cuts the segment to the box; false when nothing of it lies inside.
bool clip_to_box(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y,
                 double hi_x, double hi_y) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0.0;
    double t1 = 1.0;
    // For each edge (left, right, top, bottom) the point at parameter t is inside while p * t <=
    // q. With x from -10000 to 10000 and edges -16 and 656, t0 becomes 0.4992 and t1 0.5328, which
    // gives back x = -16 and x = 656.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lo_x, hi_x - x1, y1 - lo_y, hi_y - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so t cannot decide: it is outside for its whole
        // length or not cut by this edge at all. Skipping it also avoids dividing by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, so it can only raise the start;
        // a positive p means it leaves, so it can only lower the end.
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are measured from the old start, which the next assignments overwrite.
    const double ox = x1;
    const double oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

// The smallest box around everything added to it, cut to the screen at the end.
class InkBounds {
  public:
    void add(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        // Blank glyphs come with an empty box; letting one in would stretch the result to a place
        // where nothing was drawn.
        if (right <= left || bottom <= top) return;
        left_ = std::min(left_, left);
        top_ = std::min(top_, top);
        right_ = std::max(right_, right);
        bottom_ = std::max(bottom_, bottom);
    }
    PixelBox on_screen() const {
        const auto cut = [](int64_t v, int64_t limit) {
            return static_cast<int>(std::clamp<int64_t>(v, 0, limit));
        };
        // If nothing was added, the start values clamp to left 640 and right 0, which counts as
        // empty. Text wholly beyond one side also collapses, since both its edges clamp to the
        // same limit.
        PixelBox box{cut(left_, pc::ega::width), cut(top_, pc::ega::height),
                     cut(right_, pc::ega::width), cut(bottom_, pc::ega::height)};
        // Every empty result becomes the all-zero box, so that empty boxes compare equal.
        return box.empty() ? PixelBox{} : box;
    }

  private:
    // The limits start inside out, so the first box added replaces all four.
    int64_t left_ = INT64_MAX;
    int64_t top_ = INT64_MAX;
    int64_t right_ = INT64_MIN;
    int64_t bottom_ = INT64_MIN;
};

// Pen positions are 64-bit, but observers receive int; an extreme position sticks at the limit
// instead of wrapping round.
int clamped_int(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A code without a glyph takes the space's advance and strokes. Measuring and drawing both come
// through here, so they agree on the width.
const font_data::StrokeGlyph& stroke_glyph(unsigned char c) {
    const font_data::StrokeGlyph& g = font_data::small_glyphs[c];
    return g.present ? g : font_data::small_glyphs[' '];
}

}  // namespace

const char* operation_name(Operation operation) {
    switch (operation) {
        case Operation::initgraph:
            return "initgraph";
        case Operation::closegraph:
            return "closegraph";
        case Operation::setbkcolor:
            return "setbkcolor";
        case Operation::setcolor:
            return "setcolor";
        case Operation::setlinestyle:
            return "setlinestyle";
        case Operation::settextjustify:
            return "settextjustify";
        case Operation::settextstyle:
            return "settextstyle";
        case Operation::line:
            return "line";
        case Operation::outtextxy:
            return "outtextxy";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

Graphics::Graphics(pc::Machine& machine) : machine_(machine) {}

// The colour and line style are read at the moment of this call, so setcolor and setlinestyle must
// store theirs before logging. A null text is recorded as an empty string, because std::string
// cannot be built from a null pointer.
void Graphics::log(Operation operation, std::initializer_list<int> arguments, const char* text,
                   TextPlace place) {
    if (!observer_) return;
    observer_->on_call(Call{operation, std::vector<int>(arguments), text ? text : "", colour_,
                            line_.linestyle, line_.thickness, place.ink, std::move(place.glyph_x)});
}

// Does not return when graphics mode is off: the exception leaves the calling operation before it
// has changed a setting or a pixel.
void Graphics::require_driver() {
    if (in_graphics_) return;
    machine_.write_stdout(not_initialised_message);
    throw pc::ProgramExit{fatal_exit_status};
}

// The glyph cache needs no clearing here: its pixels depend only on the text size, which
// glyph_pixels checks for itself.
void Graphics::reset_settings() {
    colour_ = max_colour;
    bk_colour_ = 0;
    line_ = LineSettings{};
    horizontal_ = text_justify::left;
    vertical_ = text_justify::top;
    font_ = fonts::default_bitmap;
    direction_ = 0;
    size_ = 1;
    chained_ = false;
}

void Graphics::initgraph(int driver, int mode, const char* path) {
    log(Operation::initgraph, {driver, mode}, path);
    // The driver is built in, so the path is not searched.
    if (!machine_.has_ega_adapter() || (driver != drivers::detect && driver != drivers::ega)) {
        in_graphics_ = false;
        result_ = results::not_detected;
        return;
    }
    // The mode is checked only when the EGA driver is named; with detect, any mode number leads to
    // 640x350.
    if (driver == drivers::ega && mode != modes::ega_high) {
        in_graphics_ = false;
        result_ = results::invalid_mode;
        return;
    }
    machine_.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    in_graphics_ = true;
    reset_settings();
    result_ = results::ok;
}

// Reading the result clears it, so a second call returns ok. A failed setting stays pending until
// it is read here or initgraph overwrites it; later successful settings do not erase it.
int Graphics::graphresult() {
    const int r = result_;
    result_ = results::ok;
    return r;
}

void Graphics::closegraph() {
    log(Operation::closegraph, {});
    // Closing twice is harmless: the second call leaves the video mode alone. The settings keep
    // their values until the next initgraph.
    if (!in_graphics_) return;
    machine_.bios_set_video_mode(pc::video_modes::text_80x25_colour);
    in_graphics_ = false;
}

LineSettings Graphics::getlinesettings() const { return line_; }
int Graphics::getcolor() const { return colour_; }
int Graphics::getbkcolor() const { return bk_colour_; }
int Graphics::getmaxcolor() const { return max_colour; }

void Graphics::setbkcolor(int colour) {
    log(Operation::setbkcolor, {colour});
    require_driver();
    bk_colour_ = colour & max_colour;
    // The background is palette register 0, loaded with the 64-colour value of that colour.
    machine_.in(pc::ports::input_status_colour);
    // The attribute controller takes index and data in turn through one port, and the status read
    // above makes it expect an index. This selects register 0, and the next write is its value. No
    // pixel is rewritten: those holding 0 change colour through the palette.
    machine_.out(pc::ports::attribute_controller, 0x00);
    machine_.out(pc::ports::attribute_controller,
                 pc::default_palette[static_cast<size_t>(bk_colour_)]);
    // An index written without this bit blanks the screen, as the one above did; this write turns
    // the picture on again.
    machine_.out(pc::ports::attribute_controller, pc::attribute_controller::display_enable_bit);
}

void Graphics::setcolor(int colour) {
    require_driver();
    colour_ = colour & max_colour;
    log(Operation::setcolor, {colour});
}

void Graphics::setlinestyle(int style, unsigned pattern, int thickness) {
    require_driver();
    // A value out of range rejects the whole call: the former style, pattern and thickness stay in
    // force and the error waits for graphresult.
    if (style < 0 || style > max_line_style || thickness < 0 || thickness > max_thickness) {
        result_ = results::error;
    } else {
        line_ = LineSettings{style, pattern, thickness};
        // A new style starts its pattern from the first bit, even where the next line continues
        // from the last end point.
        chained_ = false;
    }
    log(Operation::setlinestyle, {style, static_cast<int>(pattern), thickness});
}

void Graphics::settextjustify(int horizontal, int vertical) {
    require_driver();
    // Either value being wrong leaves both unchanged.
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) {
        result_ = results::error;
    } else {
        horizontal_ = horizontal;
        vertical_ = vertical;
    }
    log(Operation::settextjustify, {horizontal, vertical});
}

void Graphics::settextstyle(int font, int direction, int size) {
    require_driver();
    direction_ = direction == 0 ? 0 : 1;
    if (font == fonts::default_bitmap || font == fonts::small) {
        font_ = font;
        // Sizes outside 1 to 10 are pulled to the nearer limit, so 0 draws at size 1 and no later
        // scaling sees zero.
        size_ = std::clamp(size, 1, max_text_size);
    } else {
        // Only the small stroked font is built in; others fall back to the bitmap font.
        font_ = fonts::default_bitmap;
        // The requested size is dropped together with the unknown font.
        size_ = 1;
        result_ = results::font_not_found;
    }
    log(Operation::settextstyle, {font, direction, size});
}

Graphics::Canvas Graphics::canvas() {
    return Canvas{machine_.surface().pixels_for_drawing().data()};
}

namespace {

// The surface holds one byte a pixel, row after row, so (3, 2) is byte 2 * 640 + 3 = 1283. The
// test comes before the index is formed, so any coordinate may be passed.
void plot(uint8_t* pixels, int64_t x, int64_t y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= pc::ega::width || y >= pc::ega::height) return;
    pixels[y * pc::ega::width + x] = colour;
}

// The pixels one step of a line sets, relative to the line's own: thickness 2 adds the pixel
// below (or, for a steep line, to the right); 3 adds both sides.
struct Brush {
    struct Offset {
        int dx;
        int dy;
    };
    std::array<Offset, 3> offsets;
    int count;
};

// The extra pixels lie across the line's main direction, so it grows thicker, not longer. A flat
// line of thickness 3 at row 20 covers rows 19 to 21; thickness 0 draws like 1.
Brush brush_for(bool x_major, int thickness) {
    Brush b{};
    b.offsets[0] = {0, 0};
    b.count = thickness < 2 ? 1 : thickness == 2 ? 2 : 3;
    b.offsets[1] = x_major ? Brush::Offset{0, 1} : Brush::Offset{1, 0};
    b.offsets[2] = x_major ? Brush::Offset{0, -1} : Brush::Offset{-1, 0};
    return b;
}

// Bresenham's walk from (x1, y1) to (x2, y2): each step whose pattern bit is set is handed to
// `set`; returns the bit after the last step's. The steps depend only on the distances, so a
// line moved by whole pixels sets the same pixels moved alike.
template <class Set>
int walk_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t pattern, int first_bit,
              Set set) {
    const int64_t dx = std::llabs(x2 - x1);
    // dy is kept negative, so that err holds both distances in one sum. From (0, 0) to (3, 1), dx
    // is 3, dy -1 and err starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    const int64_t dy = -std::llabs(y2 - y1);
    const int64_t sx = x1 < x2 ? 1 : -1;
    const int64_t sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    int bit = first_bit;
    int64_t x = x1;
    int64_t y = y1;
    for (;;) {
        if ((pattern >> (15 - (bit & 15))) & 1) set(x, y);
        // Tested after drawing, so the end pixel is set and a line of zero length still gives one
        // pixel. Leaving before the increment makes the returned bit the end pixel's own, which is
        // what a chained line must start with.
        if (x == x2 && y == y2) break;
        ++bit;
        // Taken once, before err changes, so both tests judge the same error and a diagonal step
        // can move x and y together.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return bit;
}

}  // namespace

void Graphics::draw_line(Canvas canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                         uint16_t pattern, int thickness, int colour, int first_bit) {
    const auto pen = static_cast<uint8_t>(colour & max_colour);
    const auto far = [](int64_t v) { return v < -direct_limit || v > direct_limit; };
    if (far(x1) || far(y1) || far(x2) || far(y2)) {
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        double fx2 = static_cast<double>(x2), fy2 = static_cast<double>(y2);
        if (!clip_to_box(fx1, fy1, fx2, fy2, -clip_margin, -clip_margin,
                         pc::ega::width + clip_margin, pc::ega::height + clip_margin)) {
            // Nothing is visible, so the pattern does not advance.
            last_bit_ = first_bit;
            return;
        }
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
        x2 = std::llround(fx2);
        y2 = std::llround(fy2);
    }
    const int64_t dx = std::llabs(x2 - x1);
    const int64_t dy = -std::llabs(y2 - y1);
    // dy is negative here, so this compares the two lengths; an exact diagonal counts as flat and
    // thickens vertically.
    const Brush brush = brush_for(dx >= -dy, thickness);
    const auto walk = [&](auto set) { return walk_line(x1, y1, x2, y2, pattern, first_bit, set); };
    // Most lines lie on the screen with room for the brush on every side: their pixels need no
    // bounds check, and that loop is what a chart's curves and texts spend their time in.
    const bool on_screen = std::min(x1, x2) >= 1 && std::max(x1, x2) < pc::ega::width - 1 &&
                           std::min(y1, y2) >= 1 && std::max(y1, y2) < pc::ega::height - 1;
    uint8_t* const pixels = canvas.pixels;
    int bit;
    if (on_screen) {
        bit = walk([&](int64_t x, int64_t y) {
            // The brush reaches at most one pixel in any direction. The one-pixel border required
            // by on_screen therefore keeps the bytes a row above and below inside the surface; a
            // wider brush would need a wider border.
            uint8_t* at = pixels + y * pc::ega::width + x;
            for (int k = 0; k < brush.count; ++k) {
                at[brush.offsets[k].dy * pc::ega::width + brush.offsets[k].dx] = pen;
            }
        });
    } else {
        bit = walk([&](int64_t x, int64_t y) {
            for (int k = 0; k < brush.count; ++k) {
                plot(pixels, x + brush.offsets[k].dx, y + brush.offsets[k].dy, pen);
            }
        });
    }
    last_bit_ = bit & 15;
}

void Graphics::line(int x1, int y1, int x2, int y2) {
    require_driver();
    log(Operation::line, {x1, y1, x2, y2});
    // The end pixel of the previous line is the start pixel of this one: it keeps its bit.
    const int first_bit = (chained_ && x1 == last_x_ && y1 == last_y_) ? last_bit_ : 0;
    draw_line(canvas(), x1, y1, x2, y2, pattern_of(line_), line_.thickness, colour_, first_bit);
    // The ends are kept as the caller gave them, not as clipped, so the next call's start can
    // match. A dotted line from (0, 0) to (5, 0) ends on bit 5; one starting at (5, 0) begins with
    // bit 5 again and goes on to bit 6.
    chained_ = true;
    last_x_ = x2;
    last_y_ = y2;
}

// Adding half the denominator before rounding down gives the nearest pixel. At size 1 a capital's
// 21 units give (147 + 10) / 20 = 7, and -21 gives -7, so heights match above and below the
// baseline.
int Graphics::scaled(int font_units) const {
    return static_cast<int>(
        floor_div(static_cast<int64_t>(font_units) * stroke_scale_numerator * size_ +
                      stroke_scale_denominator / 2,
                  stroke_scale_denominator));
}

int Graphics::textwidth(const char* text) const {
    if (!text) return 0;
    const size_t length = std::strlen(text);
    if (font_ == fonts::default_bitmap) return static_cast<int>(length) * bitmap_cell * size_;
    int width = 0;
    // Each advance is rounded on its own, just as the pen moves in draw_stroked_text; scaling the
    // total instead could miss the drawn end by some pixels.
    for (size_t i = 0; i < length; ++i)
        width += scaled(stroke_glyph(static_cast<unsigned char>(text[i])).advance);
    return width;
}

// Turns the anchor point into the top left corner. An odd size is halved downwards: a centred text
// 7 wide starts 3 pixels left of x. The 64-bit corner cannot overflow for anchors near the int
// limits.
Graphics::TextBox Graphics::text_box(int x, int y, int width, int height) const {
    int64_t left = x;
    if (horizontal_ == text_justify::centre) left -= width / 2;
    if (horizontal_ == text_justify::right) left -= width;
    int64_t top = y;
    if (vertical_ == text_justify::centre) top -= height / 2;
    if (vertical_ == text_justify::bottom) top -= height;
    return TextBox{left, top, width, height};
}

void Graphics::draw_bitmap_text(Canvas canvas, int x, int y, const char* text, TextPlace* place) {
    const auto pen_colour = static_cast<uint8_t>(colour_ & max_colour);
    const int cell = bitmap_cell * size_;
    const TextBox box = text_box(x, y, textwidth(text), cell);
    InkBounds ink;
    int64_t pen = box.left;
    for (const char* p = text; *p; ++p, pen += cell) {
        if (place) {
            // Noted before the visibility test, so that glyph_x has an entry for every character,
            // including those off the screen.
            place->glyph_x.push_back(clamped_int(pen));
            ink.add(pen, box.top, pen + cell, box.top + cell);
        }
        if (pen >= pc::ega::width || pen + cell <= 0) continue;
        const auto& rows = font_data::bitmap_8x8[static_cast<unsigned char>(*p)];
        for (int row = 0; row < bitmap_cell; ++row) {
            for (int column = 0; column < bitmap_cell; ++column) {
                if (!((rows[static_cast<size_t>(row)] >> (7 - column)) & 1)) continue;
                // Each font pixel becomes a square of size_ by size_: at size 3, column 2 covers
                // pen + 6 to pen + 8.
                for (int dy = 0; dy < size_; ++dy)
                    for (int dx = 0; dx < size_; ++dx)
                        plot(canvas.pixels, pen + column * size_ + dx, box.top + row * size_ + dy,
                             pen_colour);
            }
        }
    }
    if (place) place->ink = ink.on_screen();
}

const Graphics::GlyphPixels& Graphics::glyph_pixels(unsigned char c) {
    // The cache holds one size at a time, so a change of size empties all 256 entries. A returned
    // reference is good only until then.
    if (glyph_cache_size_ != size_) {
        for (GlyphPixels& g : glyph_cache_) g = GlyphPixels{};
        glyph_cache_size_ = size_;
    }
    GlyphPixels& pixels = glyph_cache_[c];
    // A separate flag is needed because a blank glyph has no offsets even after it has been worked
    // out.
    if (pixels.made) return pixels;
    const font_data::StrokeGlyph& g = stroke_glyph(c);
    const font_data::StrokePoint* points = &font_data::small_points[g.first];
    for (int i = 1; i < g.count; ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        // A pen_up vertex belongs to no stroke, so the segments on both sides of it are skipped:
        // A, B, up, C, D draws AB and CD.
        if (a.x == font_data::pen_up || b.x == font_data::pen_up) continue;
        // The vertices are scaled before the walk, so strokes stay one pixel thick at every size,
        // whatever line style is set. A vertex shared by two strokes is listed twice, which merely
        // sets the same pixel again.
        walk_line(scaled(a.x), scaled(a.y), scaled(b.x), scaled(b.y), solid_pattern, 0,
                  [&](int64_t x, int64_t y) {
                      pixels.offsets.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y));
                  });
    }
    if (!pixels.offsets.empty()) {
        pixels.left = pixels.top = INT16_MAX;
        pixels.right = pixels.bottom = INT16_MIN;
        for (const auto& [dx, dy] : pixels.offsets) {
            pixels.left = std::min(pixels.left, dx);
            pixels.top = std::min(pixels.top, dy);
            // The right and bottom edges are exclusive, hence one past the pixel.
            pixels.right = std::max(pixels.right, static_cast<int16_t>(dx + 1));
            pixels.bottom = std::max(pixels.bottom, static_cast<int16_t>(dy + 1));
        }
    }
    pixels.made = true;
    return pixels;
}

void Graphics::draw_stroked_text(Canvas canvas, int x, int y, const char* text, TextPlace* place) {
    const auto colour = static_cast<uint8_t>(colour_ & max_colour);
    const int cap_height = scaled(font_data::small_cap_height);
    const TextBox box = text_box(x, y, textwidth(text), cap_height);
    // The box is only as high as a capital, so its lower edge is the baseline and descenders reach
    // below it. With top at 100 and size 1, the baseline is 107.
    const int64_t baseline = box.top + cap_height;
    InkBounds ink;
    int64_t pen = box.left;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const int advance = scaled(stroke_glyph(c).advance);
        if (place) place->glyph_x.push_back(clamped_int(pen));
        // The margin keeps a glyph whose strokes reach past its advance from vanishing while part
        // of it may still show; plot drops the pixels outside.
        if (pen < pc::ega::width + clip_margin && pen + advance + clip_margin > 0) {
            const GlyphPixels& glyph = glyph_pixels(c);
            for (const auto& [dx, dy] : glyph.offsets) {
                plot(canvas.pixels, pen + dx, baseline + dy, colour);
            }
            if (place) {
                ink.add(pen + glyph.left, baseline + glyph.top, pen + glyph.right,
                        baseline + glyph.bottom);
            }
        }
        pen += advance;
    }
    if (place) place->ink = ink.on_screen();
}

void Graphics::outtextxy(int x, int y, const char* text) {
    require_driver();
    TextPlace place;
    // Positions are collected only for an observer; without one, the drawing routines skip that
    // work.
    TextPlace* wanted = observer_ ? &place : nullptr;
    // Text is always drawn horizontally; the direction is kept only for the settings.
    if (text && font_ == fonts::default_bitmap) {
        draw_bitmap_text(canvas(), x, y, text, wanted);
    } else if (text) {
        draw_stroked_text(canvas(), x, y, text, wanted);
    }
    // Text breaks the chain, even a null one that draws nothing, so the next line starts its
    // pattern afresh.
    chained_ = false;
    log(Operation::outtextxy, {x, y}, text, std::move(place));
}

}  // namespace graph
