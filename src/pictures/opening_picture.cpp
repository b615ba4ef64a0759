// The opening picture: "first.ecr" on the EGA screen for four seconds, colour 0 dark blue.
#include "pictures/opening_picture.h"

#include "textscreen/console.h"
#include "textscreen/text_pages.h"

namespace pictures {

namespace {
constexpr const char* picture_file = "first.ecr";
constexpr int16_t dark_blue = 0x08;  // only the one-third blue bit
constexpr int shown_seconds = 4;
}  // namespace

void show_opening_picture(pc::Machine& machine, graph::Graphics& bgi, pcx::DisplayKit& kit) {
    kit.select_display(pcx::display_ega_640x350x16);
    bgi.initgraph(graph::drivers::ega, graph::modes::ega_high, " ");
    if (bgi.graphresult() != graph::results::ok) return;  // no adapter: straight to the form

    // Without a readable palette the record keeps the standard colours.
    pcx::PaletteRecord palette;
    for (size_t i = 0; i < pc::default_palette.size(); ++i) {
        palette.registers[i] = pc::default_palette[i];
    }
    palette.registers[16] = 0;
    kit.read_file_palette(pcx::display_ega_640x350x16, picture_file, palette);
    kit.set_display_palette(palette);
    // Colour 0, the background as well as the picture's own, always shows dark blue.
    textscreen::set_palette_register(machine, 0, dark_blue);
    kit.display_file(picture_file, 0, 0, 0);
    textscreen::sleep_seconds(machine, shown_seconds);
    bgi.closegraph();
}

}  // namespace pictures
