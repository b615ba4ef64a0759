// Draws the program's opening picture with the graphics library and writes it as a PCX file.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/pcx/pcx_writer.h"

namespace {

namespace colours = graph::colours;

// The period sets how tightly the curve is drawn: the 28-day cycle completes one and a half waves
// across the 42 days of the chart.
struct Cycle {
    int days;
    int colour;  // as the chart draws it
};
// Array order is drawing order, so where curves cross, a later entry covers an earlier one. The
// periods are also spelled out in the caption text in draw_title, which has to be changed with
// them.
constexpr Cycle cycles[] = {
    {33, colours::light_magenta}, {28, colours::light_green}, {23, colours::yellow}};

// Uses the current colour and line style, so callers set both first.
void rectangle(graph::Graphics& bgi, int left, int top, int right, int bottom) {
    bgi.line(left, top, right, top);
    bgi.line(right, top, right, bottom);
    bgi.line(right, bottom, left, bottom);
    bgi.line(left, bottom, left, top);
}

// The largest size of the small font at which the text fits the width, at most `largest`.
int fitting_size(graph::Graphics& bgi, const char* text, int width, int largest) {
    for (int size = largest; size > 1; --size) {
        // textwidth measures in the current style, so each candidate size has to be selected
        // before measuring.
        bgi.settextstyle(graph::fonts::small, 0, size);
        if (bgi.textwidth(text) <= width) return size;
    }
    // Size 1 is returned unmeasured, so very long text can still exceed the width.
    return 1;
}

// Here x is the middle of the text and y its top edge. The colour stays changed afterwards, so
// later drawing must set its own.
void centred_text(graph::Graphics& bgi, int x, int y, int size, int colour, const char* text) {
    bgi.settextstyle(graph::fonts::small, 0, size);
    bgi.settextjustify(graph::text_justify::centre, graph::text_justify::top);
    bgi.setcolor(colour);
    bgi.outtextxy(x, y, text);
}

void draw_title(graph::Graphics& bgi) {
    bgi.setlinestyle(graph::line_styles::solid, 0, 3);
    bgi.setcolor(colours::light_cyan);
    rectangle(bgi, 6, 6, 633, 343);
    bgi.setlinestyle(graph::line_styles::solid, 0, 1);
    bgi.setcolor(colours::light_blue);
    rectangle(bgi, 14, 14, 625, 335);

    // The title over a shadow, each drawn twice a pixel apart so that the strokes are bold.
    const char* title = "BIORHYTHMS";
    const int title_size = fitting_size(bgi, title, 480, 10);
    // The shadow goes first so that the white title covers it where they overlap.
    for (int dx : {3, 4}) centred_text(bgi, 320 + dx, 33, title_size, colours::dark_grey, title);
    for (int dx : {0, 1}) centred_text(bgi, 320 + dx, 30, title_size, colours::white, title);
    const char* cycles_line = "intellectual 33 days    emotional 28 days    physical 23 days";
    centred_text(bgi, 320, 112, fitting_size(bgi, cycles_line, 540, 3), colours::light_grey,
                 cycles_line);

    // Six weeks of the three cycles over a zero line with weekly ticks.
    constexpr int left = 40;
    constexpr int right = 600;
    constexpr int middle = 215;
    constexpr int amplitude = 55;
    constexpr double days_shown = 42.0;
    bgi.setcolor(colours::dark_grey);
    bgi.line(left, middle, right, middle);
    for (int week = 0; week <= 6; ++week) {
        // The chart is 560 pixels wide, so week 1 lands at 40 + 93 = 133 and week 6 exactly on the
        // right edge.
        const int x = left + static_cast<int>((right - left) * week / 6.0);
        bgi.line(x, middle - 4, x, middle + 4);
    }
    bgi.setlinestyle(graph::line_styles::solid, 0, 3);
    for (const Cycle& cycle : cycles) {
        bgi.setcolor(cycle.colour);
        auto y_at = [&](int x) {
            const double day = (x - left) * days_shown / (right - left);
            // Screen y grows downwards, so the sine is subtracted to make positive values rise. At
            // x = 320 the day is 21, where the 28-day cycle is at its lowest: 215 + 55 = 270.
            return middle - static_cast<int>(amplitude *
                                             std::sin(2.0 * std::numbers::pi * day / cycle.days));
        };
        // Neighbouring segments share an endpoint, which keeps the curve unbroken. The width is a
        // multiple of the step, so the last segment ends at the right edge rather than past it.
        for (int x = left; x < right; x += 4) bgi.line(x, y_at(x), x + 4, y_at(x + 4));
    }
    bgi.setlinestyle(graph::line_styles::solid, 0, 1);

    const char* name_line = "biorhythm - the three cycles of a life, day by day";
    centred_text(bgi, 320, 292, fitting_size(bgi, name_line, 520, 2), colours::light_cyan,
                 name_line);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Written beside the target and renamed, so an interrupted build leaves no half picture.
    const std::string partial = path + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show up only here; the result counts as
    // much as that of fwrite.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ecr\n", argv[0]);
        return 2;
    }
    pc::Machine machine;
    graph::Graphics bgi(machine);
    bgi.initgraph(3, 1, " ");
    if (bgi.graphresult() != graph::results::ok) {
        std::fprintf(stderr, "title_picture: the graphics library did not start\n");
        return 1;
    }
    draw_title(bgi);
    // The picture is read back from the machine while graphics mode is still open; after that only
    // the encoded bytes are needed.
    const std::vector<uint8_t> file = pcx::encode_ega_screen(machine);
    bgi.closegraph();
    if (!write_file(argv[1], file)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
