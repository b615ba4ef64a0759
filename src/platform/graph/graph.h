// The graphics library stand-in: the BGI operations the chart and the picture use, drawing on
// the Machine's 640x350 16-colour EGA surface, with a call log for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace graph {

namespace results {
constexpr int ok = 0;
constexpr int no_init_graph = -1;
constexpr int not_detected = -2;
constexpr int error = -11;
}  // namespace results

namespace line_styles {
constexpr int solid = 0;
constexpr int dotted = 1;
constexpr int center = 2;
constexpr int dashed = 3;
constexpr int user_bit = 4;
}  // namespace line_styles

namespace fonts {
constexpr int default_bitmap = 0;
constexpr int small = 2;
}  // namespace fonts

struct LineSettings {
    int linestyle = line_styles::solid;
    unsigned upattern = 0xFFFF;
    int thickness = 1;
};

// One logged call: its name, its integer arguments, its text argument, and the colour,
// line style and thickness in force when it ran.
struct Call {
    std::string operation;
    std::vector<int> arguments;
    std::string text;
    int colour = 0;
    int linestyle = 0;
    int thickness = 1;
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

    const std::vector<Call>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }

private:
    // Implementation state is the library's own; see graph.cpp.
    struct State;
    pc::Machine& machine_;
    std::vector<Call> calls_;
    // Filled in by the implementation.
};

}  // namespace graph
