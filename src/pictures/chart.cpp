// The biorhythm chart: axes, frame, texts, the four curves, day marks and month names.
#include "pictures/chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "textscreen/console.h"

namespace pictures {

namespace {

namespace colours = graph::colours;

constexpr int chart_pixels = 575;
constexpr int origin_x = 10;
constexpr int last_day_limit = report::max_days - 1;
constexpr int month_name_width = 64;
constexpr int sunday = 7;

// The curves' vertical geometry: 1.5 in single precision times 80, that is 120 pixels for
// 100 %, around a baseline 170 pixels down.
constexpr float vertical_scale = 1.5f;
constexpr double full_scale = 80.0;
constexpr double axis_overhang = 8.0;

// Truncates toward zero; values beyond 16 bits (never met with a real series) are held at its
// limits instead of being converted out of range.
int16_t trunc16(double v) {
    return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

struct Geometry {
    int16_t n;
    float s;  // pixels per day, rounded to single precision on purpose
    int16_t width;
    int16_t baseline;
    int16_t axis_top;
    int16_t axis_bottom;

    // A product of s with a whole number is exact in double precision.
    int16_t day_x(int i) const { return trunc16(static_cast<double>(s) * i); }
    double span(int days) const { return static_cast<double>(s) * days; }
    int16_t y_of(int16_t percent) const {
        return static_cast<int16_t>(
            baseline -
            trunc16(percent * (static_cast<double>(vertical_scale) * full_scale) / 100.0));
    }
};

Geometry geometry_for(int16_t n) {
    Geometry g{};
    g.n = n;
    g.s = static_cast<float>(static_cast<double>(chart_pixels) / n);
    g.width = static_cast<int16_t>(g.day_x(n) + origin_x);
    const double vertical = static_cast<double>(vertical_scale);
    g.baseline = static_cast<int16_t>(290 + trunc16(vertical * -full_scale));
    g.axis_bottom =
        static_cast<int16_t>(g.baseline - trunc16(vertical * -full_scale - axis_overhang));
    g.axis_top = static_cast<int16_t>(g.baseline - trunc16(vertical * full_scale + axis_overhang));
    return g;
}

// The cycle values become y coordinates; the tonus becomes the mean of the three converted
// curves, not the converted tonus value.
void convert_series(const Geometry& g, report::BioSeries& series) {
    for (int i = 0; i <= g.n; ++i) {
        const auto k = static_cast<size_t>(i);
        series.intellectual[k] = g.y_of(series.intellectual[k]);
        series.emotional[k] = g.y_of(series.emotional[k]);
        series.physical[k] = g.y_of(series.physical[k]);
        series.tonus[k] =
            static_cast<int16_t>(static_cast<int16_t>(series.intellectual[k] + series.emotional[k] +
                                                      series.physical[k]) /
                                 3);
    }
}

void draw_axes_and_frame(graph::Graphics& bgi, const Geometry& g) {
    const int b = g.baseline;
    const int w = g.width;
    bgi.line(10, b, w + 10, b);
    bgi.line(w + 10, b, w + 5, b + 2);
    bgi.line(w + 5, b - 2, w + 10, b);
    bgi.line(10, g.axis_bottom, 10, g.axis_top);
    bgi.line(10, g.axis_top, 8, g.axis_top + 5);
    bgi.line(12, g.axis_top + 5, 10, g.axis_top);
    bgi.line(12, g.y_of(100), 8, g.y_of(100));
    bgi.line(12, g.y_of(-100), 8, g.y_of(-100));
    bgi.line(0, 0, 0, 340);
    bgi.line(0, 340, w + 40, 340);
    bgi.line(w + 40, 340, w + 40, 0);
    bgi.line(w + 40, 0, 0, 0);
}

void draw_texts(graph::Graphics& bgi, const Geometry& g, const char* name,
                const calendar::Date& start, const report::BioSeries& series) {
    bgi.outtextxy(g.width / 2 - 30, 10, "<< BIORITHMS >>");
    bgi.outtextxy(40, 20, name);
    bgi.outtextxy(40, 30, "To   .  .     you live");
    bgi.outtextxy(65, 30, std::to_string(start.day).c_str());
    bgi.outtextxy(90, 30, std::to_string(start.month).c_str());
    bgi.outtextxy(115, 30, std::to_string(start.year).c_str());
    bgi.outtextxy(230, 30, std::to_string(series.days_lived).c_str());
    bgi.outtextxy(270, 30, " days");
    bgi.outtextxy(g.width + 11, 172, "DAY");
    bgi.outtextxy(13, 294, "-100%");
    bgi.outtextxy(13, 46, "+100%");
}

struct Curve {
    const std::array<int16_t, report::max_days>& y;
    int style;
    int thickness;
    int colour;
    int legend_x;
    int legend_y;
    const char* legend;
};

// Joins days 0 .. n-1; the last day gets no segment.
void draw_curve(graph::Graphics& bgi, const Geometry& g, const Curve& c) {
    bgi.setlinestyle(c.style, 0, c.thickness);
    bgi.setcolor(c.colour);
    bgi.line(c.legend_x, c.legend_y, c.legend_x + 50, c.legend_y);
    bgi.outtextxy(c.legend_x + 50, c.legend_y, c.legend);
    int p = 0;
    for (int i = 1; i <= g.n - 1; ++i) {
        const int x = g.day_x(i);
        bgi.line(p + 10, c.y[static_cast<size_t>(i - 1)], x + 10, c.y[static_cast<size_t>(i)]);
        p = x;
    }
}

// Marks day 1, every step-th day after it and the last day; Sundays in red. Labels alternate
// below and above the axis. Ticks keep the thick solid line of the tonus curve.
void draw_day_marks(graph::Graphics& bgi, const Geometry& g, const report::BioSeries& series) {
    const int step = g.n <= 31 ? 1 : g.n / 31;
    int counter = step;
    int weekday = series.start_weekday;
    int offset = -6;
    for (int i = 1; i <= g.n; ++i) {
        ++weekday;
        if (counter == step || i == g.n) {
            bgi.setcolor(weekday == sunday ? colours::light_red : colours::white);
            counter = 0;
            const int x = g.day_x(i);
            bgi.line(x + 10, 171, x + 10, 168);
            bgi.outtextxy(x + 7, 171 - offset,
                          std::to_string(series.day_of_month[static_cast<size_t>(i)]).c_str());
            offset = -offset;
        }
        if (weekday == sunday) weekday = 0;
        ++counter;
    }
}

// A name of 64 pixels is centred in a span that leaves 5 pixels on either side; in a narrower
// span it starts 5 pixels in.
int centring_offset(double span) {
    return span - 10.0 >= month_name_width ? trunc16((span - month_name_width) / 2.0) : 5;
}

void draw_month_names(graph::Graphics& bgi, const Geometry& g, const calendar::Date& start,
                      const report::BioSeries& series, const report::MonthLengths& lengths) {
    // The form passes months 1..12; the clamp keeps any other value inside the table.
    const int m0 = std::clamp(start.month - 1, 0, 11);
    const int first_day = start.day;
    const int last_step = series.month_ends;
    const int after_end = series.day_after_end;
    const int rows[2] = {g.baseline + 20, g.baseline - 20};
    const auto name_of = [](int month) { return calendar::month_names[month % 12]; };

    if (last_step == 0 || (last_step == 1 && after_end == 1)) {
        // The whole period lies in one month: its name over the whole chart.
        bgi.outtextxy(10 + centring_offset(g.span(g.n)), rows[0], name_of(m0));
        return;
    }
    if (last_step == 1) {
        // Two months: each name once, over the part of the period in its month; the second
        // is kept inside the day axis.
        const int first_part = std::clamp(lengths[m0] - first_day, 0, static_cast<int>(g.n));
        bgi.outtextxy(10 + centring_offset(g.span(first_part)), rows[0], name_of(m0));
        const int base = 10 + trunc16(g.span(first_part));
        const int x = std::min(base + centring_offset(g.span(g.n - first_part)),
                               g.width + 10 - month_name_width);
        bgi.outtextxy(x, rows[1], name_of(m0 + 1));
        return;
    }

    int base = 10;
    int previous = m0;
    for (int k = 0; k <= last_step; ++k) {
        const int m = (m0 + k) % 12;
        const int row = rows[k % 2];
        if (k == 0) {
            const int days = lengths[m0] - first_day;
            if (days > 10) bgi.outtextxy(base + centring_offset(g.span(days)), row, name_of(m));
        } else if (k == 1) {
            base = 10 + trunc16(g.span(lengths[m0] - first_day));
        } else if (k < last_step) {
            base += trunc16(g.span(lengths[previous]));
        }
        if (k > 0 && k < last_step) {
            bgi.outtextxy(base + centring_offset(g.span(lengths[m])), row, name_of(m));
        } else if (k == last_step && after_end > 10) {
            const int last_base = 10 + g.day_x(g.n - after_end);
            bgi.outtextxy(last_base + centring_offset(g.span(after_end)), row, name_of(m));
        }
        previous = m;
    }
}

}  // namespace

void draw_chart(pc::Machine& machine, graph::Graphics& bgi, const char* name,
                const calendar::Date& start, report::BioSeries& series,
                const report::MonthLengths& month_lengths) {
    // Whether graphics mode came up is not asked: the library ends the program at the first
    // drawing setting if it did not.
    bgi.initgraph(graph::drivers::ega, graph::modes::ega_high, " ");
    const graph::LineSettings saved_line = bgi.getlinesettings();
    const int saved_background = bgi.getbkcolor();
    const int saved_colour = bgi.getcolor();

    // The caller guarantees 1..366 days; a count outside would read past the series.
    const auto n = static_cast<int16_t>(std::clamp<int>(series.last_index, 1, last_day_limit));
    const Geometry g = geometry_for(n);
    convert_series(g, series);

    bgi.setbkcolor(colours::black);
    bgi.setcolor(colours::white);
    bgi.setlinestyle(graph::line_styles::solid, 0, 2);
    bgi.settextjustify(graph::text_justify::left, graph::text_justify::centre);
    bgi.settextstyle(graph::fonts::small, 0, 1);

    draw_axes_and_frame(bgi, g);
    draw_texts(bgi, g, name, start, series);

    const Curve curves[] = {
        {series.intellectual, graph::line_styles::solid, 1, colours::light_magenta, 50, 310,
         " Intellectual circle( 33 days)"},
        {series.emotional, graph::line_styles::dotted, 1, colours::light_green, 50, 320,
         " Emotional    circle( 28 days)"},
        {series.physical, graph::line_styles::center, 1, colours::yellow, 50, 330,
         " Physical     circle( 23 days)"},
        {series.tonus, graph::line_styles::solid, 3, colours::light_red, 400, 320, " Life's tonus"},
    };
    for (const Curve& c : curves) draw_curve(bgi, g, c);

    draw_day_marks(bgi, g, series);
    bgi.setcolor(colours::white);
    draw_month_names(bgi, g, start, series, month_lengths);
    bgi.outtextxy(100, 346, " Press <SPASE> to continue");

    // Any key ends the chart. An extended key's scan code is taken too: left pending, the
    // form's editor would read it as a typed character (Right would type "M" into the name).
    if (textscreen::get_key(machine) == 0) textscreen::get_key(machine);

    bgi.setlinestyle(saved_line.linestyle, saved_line.upattern, saved_line.thickness);
    bgi.setbkcolor(saved_background);
    bgi.setcolor(saved_colour);
    bgi.closegraph();
}

}  // namespace pictures
