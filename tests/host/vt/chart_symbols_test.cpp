// The chart in symbols: texts learnt from the graphics library and placed on cells, symbol
// cells by colour and shape, their bytes, and the terminal's character sets.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/symbols.h"
#include "platform/machine/code_page_866.h"

namespace host::vt {
namespace {

constexpr int width = pc::ega::width;
constexpr int height = pc::ega::height;

std::array<uint32_t, 16> ega_colours() {
    std::array<uint32_t, 16> rgb{};
    for (size_t i = 0; i < 16; ++i) rgb[i] = pc::ega_rgb(pc::default_palette[i]);
    return rgb;
}

IndexedImage image_of(const std::vector<uint8_t>& pixels) {
    return IndexedImage{width, height, &pixels, ega_colours()};
}

graph::Call text_call(int x, int y, const std::string& text, int colour, graph::PixelBox ink,
                      std::vector<int> glyph_x) {
    graph::Call c;
    c.operation = graph::Operation::outtextxy;
    c.arguments = {x, y};
    c.text = text;
    c.colour = colour;
    c.ink = ink;
    c.glyph_x = std::move(glyph_x);
    return c;
}

graph::Call call(graph::Operation operation, std::vector<int> arguments = {}) {
    graph::Call c;
    c.operation = operation;
    c.arguments = std::move(arguments);
    return c;
}

// A text as the library would report it from x: letters 6 pixels wide and blanks 10, as in
// the small stroked font, its pixels 7 rows around y.
DrawnText drawn(int x, int y, const std::string& text, uint8_t colour = 15) {
    DrawnText t{text, colour, {}, {}};
    int pen = x;
    for (char c : text) {
        t.glyph_x.push_back(pen);
        pen += c == ' ' ? 10 : 6;
    }
    t.ink = graph::PixelBox{x, y - 3, pen, y + 4};
    return t;
}

// The line of a row as placed texts write it, from its first letter.
std::string row_text(const std::vector<PlacedText>& placed, int row) {
    std::string line(400, ' ');
    size_t first = line.size(), end = 0;
    for (const PlacedText& p : placed) {
        if (p.row != row) continue;
        for (size_t k = 0; k < p.text.size(); ++k) {
            if (p.text[k] == ' ') continue;
            line[static_cast<size_t>(p.column) + k] = p.text[k];
            first = std::min(first, static_cast<size_t>(p.column) + k);
            end = std::max(end, static_cast<size_t>(p.column) + k + 1);
        }
    }
    return first < end ? line.substr(first, end - first) : "";
}

TEST(SymbolGrid, LargestGridOfTheScreensProportionsThatFits) {
    struct Case {
        int columns, rows;
        CellGrid grid;
    };
    const Case cases[] = {
        {80, 25, {80, 25}},
        {79, 25, {80, 25}},
        {80, 24, {80, 24}},
        {120, 24, {80, 24}},
        {80, 23, {80, 25}},
        {160, 50, {160, 50}},
        {100, 30, {96, 30}},
        {120, 50, {120, 37}},
        {200, 50, {160, 50}},
        {81, 26, {81, 25}},
        {192, 60, {192, 60}},
        {300, 60, {192, 60}},
        // No larger than 200 columns, however large the terminal says it is.
        {200, 63, {200, 62}},
        {240, 75, {200, 62}},
        {65535, 65535, {200, 62}},
        {65535, 30, {96, 30}},
        {100, 65535, {100, 31}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(symbol_grid(c.columns, c.rows), c.grid) << c.columns << "x" << c.rows;
}

TEST(DrawnTexts, KeepsTheTextsOfOneGraphicsModeWithTheirJustification) {
    DrawnTexts texts;
    texts.on_call(call(graph::Operation::initgraph, {3, 1}));
    EXPECT_FALSE(texts.line_art());
    texts.on_call(text_call(100, 50, "ab", 14, {90, 47, 110, 54}, {90, 100}));
    texts.on_call(text_call(10, 10, "off screen", 15, {}, std::vector<int>(10, 700)));
    texts.on_call(text_call(200, 60, "second", 15, {200, 57, 230, 64}, {200, 205}));
    ASSERT_EQ(texts.texts().size(), 1u)
        << "a text with no pixels on the screen, or no place for each character, is not kept";
    EXPECT_EQ(texts.texts()[0].text, "ab");
    EXPECT_EQ(texts.texts()[0].colour, 14);
    EXPECT_EQ(texts.texts()[0].glyph_x, (std::vector<int>{90, 100}));
    EXPECT_TRUE(texts.line_art());
    const uint64_t version = texts.version();
    texts.on_call(call(graph::Operation::closegraph));
    EXPECT_TRUE(texts.texts().empty());
    EXPECT_FALSE(texts.line_art());
    EXPECT_NE(texts.version(), version);
    texts.on_call(call(graph::Operation::initgraph, {3, 1}));
    texts.on_call(call(graph::Operation::line, {0, 0, 5, 5}));
    EXPECT_TRUE(texts.line_art()) << "lines alone make line art";
}

// A legend's key is the horizontal line drawn by the call just before a text, in the text's
// colour, ending at the text's point.
TEST(DrawnTexts, LearnTheLineJustBeforeATextAsItsKey) {
    struct Case {
        const char* what;
        std::vector<graph::Call> before;  // after initgraph, before the text
        std::optional<TextKey> key;
    };
    const auto line_call = [](std::vector<int> ends, int colour, int thickness = 1) {
        graph::Call c = call(graph::Operation::line, std::move(ends));
        c.colour = colour;
        c.thickness = thickness;
        return c;
    };
    const Case cases[] = {
        {"a key", {line_call({50, 310, 100, 310}, 13)}, TextKey{50, 100, 310, 1}},
        {"drawn leftward", {line_call({100, 310, 50, 310}, 13)}, TextKey{50, 100, 310, 1}},
        {"thick", {line_call({50, 310, 100, 310}, 13, 3)}, TextKey{50, 100, 310, 3}},
        {"another colour", {line_call({50, 310, 100, 310}, 12)}, std::nullopt},
        {"ending elsewhere", {line_call({100, 310, 150, 310}, 13)}, std::nullopt},
        {"sloping", {line_call({50, 305, 100, 310}, 13)}, std::nullopt},
        {"a call between",
         {line_call({50, 310, 100, 310}, 13), call(graph::Operation::setcolor, {13})},
         std::nullopt},
        {"no line", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        DrawnTexts texts;
        texts.on_call(call(graph::Operation::initgraph, {3, 1}));
        for (const graph::Call& b : c.before) texts.on_call(b);
        texts.on_call(text_call(100, 310, " Intellectual", 13, {100, 306, 170, 314},
                                std::vector<int>(13, 100)));
        ASSERT_EQ(texts.texts().size(), 1u) << c.what;
        EXPECT_EQ(texts.texts()[0].key, c.key) << c.what;
    }
}

TEST(PlaceTexts, EachTextAtTheCellNearestWhereItWasDrawn) {
    struct Case {
        DrawnText text;
        CellGrid grid;
        int row, column;
    };
    const Case cases[] = {
        {drawn(40, 20, "John Smith"), {80, 25}, 1, 5},
        {drawn(262, 10, "<< BIORITHMS >>"), {80, 25}, 0, 33},
        {drawn(596, 172, "DAY"), {80, 25}, 12, 75},
        {drawn(122, 177, "30"), {80, 25}, 12, 15},
        {drawn(237, 165, "31"), {80, 25}, 11, 30},
        {drawn(262, 10, "<< BIORITHMS >>"), {160, 50}, 1, 66},
        {drawn(596, 172, "DAY"), {160, 50}, 24, 149},
        // Off the right edge, or beginning left of the screen: moved in whole.
        {drawn(630, 100, "DAY"), {80, 25}, 7, 77},
        {drawn(-20, 100, "left"), {80, 25}, 7, 0},
        // Leading blanks take no cell: the first letter is where it was drawn.
        {drawn(26, 190, " January "), {80, 25}, 13, 5},
    };
    for (const Case& c : cases) {
        const std::vector<PlacedText> placed = place_texts({c.text}, c.grid);
        ASSERT_EQ(placed.size(), 1u) << c.text.text;
        EXPECT_EQ(placed[0].row, c.row) << c.text.text;
        EXPECT_EQ(placed[0].column, c.column) << c.text.text;
    }
}

TEST(PlaceTexts, TextsThatWouldCoverEachOtherKeepTheirOrderDownward) {
    // The chart's legends and prompt: ten pixels apart, closer than the 14-pixel rows.
    const std::vector<DrawnText> texts = {
        drawn(13, 294, "-100%"),
        drawn(100, 310, " Intellectual circle( 33 days)", 13),
        drawn(100, 320, " Emotional    circle( 28 days)", 10),
        drawn(100, 330, " Physical     circle( 23 days)", 14),
        drawn(450, 320, " Life's tonus", 12),
        drawn(100, 346, " Press <SPASE> to continue"),
    };
    const std::vector<PlacedText> placed = place_texts(texts, {80, 25});
    ASSERT_EQ(placed.size(), texts.size());
    const int rows[] = {21, 21, 22, 23, 22, 24};
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].row, rows[i]) << texts[i].text;
    // With cells of half the size each has a row of its own where it was drawn.
    const std::vector<PlacedText> large = place_texts(texts, {160, 50});
    const int large_rows[] = {42, 44, 45, 47, 45, 49};
    for (size_t i = 0; i < large.size(); ++i)
        EXPECT_EQ(large[i].row, large_rows[i]) << texts[i].text;
}

// The chart's frame ends at y = 340 and its prompt is drawn below it, in the same row of the
// PC's 25: on any grid the prompt goes on the frame's bottom row, inside the frame, and the
// texts above keep their rows.
TEST(PlaceTexts, ThePromptBelowTheFrameStaysInsideIt) {
    DrawnTexts drawn_texts;
    const auto line = [&](int x0, int y0, int x1, int y1) {
        graph::Call call;
        call.operation = graph::Operation::line;
        call.arguments = {x0, y0, x1, y1};
        drawn_texts.on_call(call);
    };
    line(10, 170, 600, 170);  // the day axis
    line(0, 0, 0, 340);
    line(0, 340, 632, 340);    // the frame's bottom
    line(600, 300, 630, 300);  // a short line lower than the axis is no frame
    ASSERT_EQ(drawn_texts.frame_bottom(), 340);
    const std::vector<DrawnText> texts = {
        drawn(100, 330, " Physical     circle( 23 days)", 14),
        drawn(100, 346, " Press <SPASE> to continue"),
    };
    for (const CellGrid grid : {CellGrid{80, 25}, CellGrid{80, 24}, CellGrid{160, 50},
                                CellGrid{192, 60}, CellGrid{200, 62}}) {
        const int frame_row = static_cast<int>(340.0 / (350.0 / grid.rows));
        const std::vector<PlacedText> placed = place_texts(texts, grid, 340);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[1].row, frame_row) << grid.columns << "x" << grid.rows;
        EXPECT_LT(placed[0].row, frame_row) << grid.columns << "x" << grid.rows;
        EXPECT_EQ(placed[0].row, place_texts(texts, grid)[0].row);
    }
}

// The start date's numbers are written into the gaps of another text; the places of every
// character are the small stroked font's.
TEST(PlaceTexts, TextsWrittenIntoAnothersGapsStayInItsRow) {
    auto text = [](const std::string& s, std::vector<int> glyph_x) {
        return DrawnText{s, 15, {glyph_x.front(), 27, glyph_x.back() + 6, 34}, std::move(glyph_x)};
    };
    const std::vector<DrawnText> texts = {
        text("To   .  .     you live", {40,  46,  53,  63,  73,  83,  86,  96,  106, 109, 119,
                                        129, 139, 149, 159, 165, 172, 179, 189, 192, 195, 201}),
        text("29", {65, 72}),
        text("1", {90}),
        text("1991", {115, 122, 129, 136}),
    };
    struct Case {
        CellGrid grid;
        int row;
        const char* line;
    };
    // On a larger grid the line moves to its scaled place and keeps its shape.
    const Case cases[] = {
        {{80, 25}, 2, "To 29.1 .1991  you live"},
        {{160, 50}, 4, "To 29.1 .1991  you live"},
        {{240, 75}, 6, "To 29.1 .1991  you live"},
    };
    for (const Case& c : cases) {
        const std::vector<PlacedText> placed = place_texts(texts, c.grid);
        for (const PlacedText& p : placed) EXPECT_EQ(p.row, c.row) << p.text;
        EXPECT_EQ(row_text(placed, c.row), c.line);
        EXPECT_EQ(placed[0].column, std::lround(40.0 * c.grid.columns / 640));
    }
}

TEST(PlaceTexts, MoreTextsThanRowsStayOnTheGrid) {
    std::vector<DrawnText> texts;
    for (int i = 0; i < 40; ++i) texts.push_back(drawn(0, 340, "stacked"));
    for (const PlacedText& p : place_texts(texts, {80, 25})) {
        EXPECT_GE(p.row, 0);
        EXPECT_LT(p.row, 25);
    }
}

TEST(Symbols, EachSetMapsItsPartsToItsSymbols) {
    struct Case {
        SymbolSet set;
        uint32_t parts;
        char32_t symbol;
    };
    const Case cases[] = {
        {SymbolSet::halves, 0b00, U' '},
        {SymbolSet::halves, 0b01, U'\u2580'},
        {SymbolSet::halves, 0b10, U'\u2584'},
        {SymbolSet::halves, 0b11, U'\u2588'},
        {SymbolSet::half_blocks, 0b0000, U' '},
        {SymbolSet::half_blocks, 0b0010, U'\u2580'},
        {SymbolSet::half_blocks, 0b1100, U'\u2584'},
        {SymbolSet::half_blocks, 0b0101, U'\u258C'},
        {SymbolSet::half_blocks, 0b1010, U'\u2590'},
        {SymbolSet::half_blocks, 0b1011, U'\u2588'},
        {SymbolSet::quadrants, 0b0001, U'\u2598'},
        {SymbolSet::quadrants, 0b1001, U'\u259A'},
        {SymbolSet::quadrants, 0b1110, U'\u259F'},
        {SymbolSet::sextants, 0b000001, U'\U0001FB00'},
        {SymbolSet::sextants, 0b010100, U'\U0001FB13'},
        {SymbolSet::sextants, 0b010101, U'\u258C'},
        {SymbolSet::sextants, 0b010110, U'\U0001FB14'},
        {SymbolSet::sextants, 0b101010, U'\u2590'},
        {SymbolSet::sextants, 0b111110, U'\U0001FB3B'},
        {SymbolSet::sextants, 0b111111, U'\u2588'},
        // Braille dots 1-2-3-7 run down the left column, 4-5-6-8 down the right.
        {SymbolSet::braille, 0, U' '},
        {SymbolSet::braille, 0b00000001, U'\u2801'},
        {SymbolSet::braille, 0b00000010, U'\u2808'},
        {SymbolSet::braille, 0b01000000, U'\u2840'},
        {SymbolSet::braille, 0b10000000, U'\u2880'},
        {SymbolSet::braille, 0xFF, U'\u28FF'},
        {SymbolSet::ascii, 0b001100, U'-'},
        {SymbolSet::ascii, 0b110000, U'_'},
        {SymbolSet::ascii, 0b010101, U'|'},
        {SymbolSet::ascii, 0b010110, U'/'},
        {SymbolSet::ascii, 0b100101, U'\\'},
        {SymbolSet::ascii, 0, U' '},
    };
    for (const Case& c : cases)
        EXPECT_EQ(symbol_of(c.set, c.parts), c.symbol)
            << static_cast<int>(c.set) << " parts " << c.parts;
}

class SymbolCells : public ::testing::Test {
  protected:
    void line(int x0, int x1, int y, int thickness, uint8_t colour, int step = 1) {
        for (int x = x0; x < x1; x += step)
            for (int t = 0; t < thickness; ++t) pixels[(y + t) * width + x] = colour;
    }
    const SymbolCell& cell(const std::vector<SymbolCell>& cells, int row, int column) {
        return cells[static_cast<size_t>(row * 80 + column)];
    }
    std::vector<uint8_t> pixels = std::vector<uint8_t>(width * height, 0);
};

TEST_F(SymbolCells, AThinLineKeepsItsColourAndItsPlaceInTheCell) {
    line(0, 640, 14 * 5 + 1, 1, 13);  // row 5, its second pixel line: the top braille dots
    const std::vector<SymbolCell> cells =
        draw_symbols(image_of(pixels), {80, 25}, SymbolStyle{SymbolSet::braille});
    EXPECT_EQ(cell(cells, 5, 10), (SymbolCell{U'\u2809', 13, 0}));
    EXPECT_EQ(cell(cells, 4, 10), (SymbolCell{U' ', 0, 0}));
}

TEST_F(SymbolCells, WhereCurvesCrossTheRarerColourIsInk) {
    line(0, 640, 14 * 5 + 2, 3, 12);      // a thick solid curve over the whole picture
    line(0, 320, 14 * 5 + 10, 1, 10, 4);  // a thin dotted one, shorter, in the same cells
    const SymbolStyle rare{SymbolSet::sextants, 1, true};
    const SymbolStyle most{SymbolSet::sextants, 1, false};
    EXPECT_EQ(cell(draw_symbols(image_of(pixels), {80, 25}, rare), 5, 3).ink, 10);
    EXPECT_EQ(cell(draw_symbols(image_of(pixels), {80, 25}, most), 5, 3).ink, 12);
}

TEST_F(SymbolCells, TextsAreCharactersAndTheirPixelsLeaveThePicture) {
    // A text's pixels, and a line of another colour through its box.
    const DrawnText t{"a  b", 15, {80, 96, 104, 104}, {80, 88, 96, 98}};
    for (int x = 80; x < 104; x += 2) pixels[100 * width + x] = 15;
    line(40, 120, 101, 1, 14);
    const std::vector<SymbolCell> cells =
        symbol_picture(image_of(pixels), {t}, {80, 25}, SymbolStyle{SymbolSet::braille});
    EXPECT_EQ(cell(cells, 7, 10), (SymbolCell{U'a', 15, 0}));
    EXPECT_EQ(cell(cells, 7, 11).symbol, U' ') << "a blank inside a text is blank";
    EXPECT_EQ(cell(cells, 7, 13), (SymbolCell{U'b', 15, 0}));
    EXPECT_EQ(cell(cells, 7, 14).ink, 14) << "the line goes on beside the text";
    for (int column = 10; column <= 13; ++column) EXPECT_NE(cell(cells, 7, column).ink, 0);
    // Nothing white is left of the text in the cells around it.
    for (int row = 6; row <= 8; ++row)
        for (int column = 9; column <= 14; ++column)
            if (row != 7 || column < 10 || column > 13) {
                EXPECT_NE(cell(cells, row, column).ink, 15) << row << "," << column;
            }
}

// Two keys 10 pixels apart share a row of cells at 25 rows, as their texts would: the texts
// are moved apart, and each key goes with its text, in its own colour, its pattern kept.
TEST_F(SymbolCells, EachKeyStaysBesideItsTextInItsColour) {
    std::vector<DrawnText> texts = {drawn(100, 310, " Intellectual", 13),
                                    drawn(100, 320, " Emotional", 10),
                                    drawn(450, 320, " Life's tonus", 12)};
    texts[0].key = TextKey{50, 100, 310, 1};
    texts[1].key = TextKey{50, 100, 320, 1};
    texts[2].key = TextKey{400, 450, 320, 3};
    line(50, 101, 310, 1, 13);
    line(50, 101, 320, 1, 10, 4);  // dotted: two pixels of every four
    line(51, 101, 320, 1, 10, 4);
    line(400, 451, 319, 3, 12);
    for (const DrawnText& t : texts)
        for (int x : t.glyph_x) pixels[t.ink.top * width + x] = t.colour;
    const CellGrid grid{80, 25};
    const std::vector<PlacedText> placed = place_texts(texts, grid);
    ASSERT_EQ(placed.size(), 3u);
    ASSERT_NE(placed[0].row, placed[1].row) << "the texts are moved apart";
    const std::vector<SymbolCell> cells =
        symbol_picture(image_of(pixels), texts, grid, SymbolStyle{SymbolSet::braille});
    const auto dots = [&](int row, int column) {
        const char32_t s = cell(cells, row, column).symbol;
        return s > U'\u2800' && s <= U'\u28FF' ? __builtin_popcount(s - U'\u2800') : 0;
    };
    for (size_t k = 0; k < texts.size(); ++k) {
        const TextKey& key = *texts[k].key;
        for (int column = key.left / 8; column < key.right / 8; ++column) {
            EXPECT_GT(dots(placed[k].row, column), 0) << texts[k].text << " column " << column;
            EXPECT_EQ(cell(cells, placed[k].row, column).ink, texts[k].colour)
                << texts[k].text << " column " << column;
        }
        // Nothing of the key is left where it was drawn, when its text moved.
        for (int row = 20; row <= 24; ++row) {
            if (row == placed[k].row) continue;
            for (int column = key.left / 8; column < key.right / 8; ++column)
                EXPECT_NE(cell(cells, row, column).ink, texts[k].colour)
                    << texts[k].text << " at " << row << "," << column;
        }
    }
    EXPECT_GT(dots(placed[2].row, 52), dots(placed[1].row, 7)) << "the thick key looks thick";
}

// In line art a line is ink wherever it lies: a cell a thick line covers most of keeps the
// picture's background as paper; only a cell wholly one colour is that colour.
TEST_F(SymbolCells, LineArtCellsKeepThePicturesBackground) {
    const CellGrid grid{192, 60};  // cells of 3.3 by 5.8 pixels
    line(0, 640, 171, 3, 12);      // a thick curve along the axis
    line(0, 640, 174, 1, 15);      // and the axis below it
    for (int y = 60; y < 120; ++y)
        for (int x = 300; x < 340; ++x) pixels[y * width + x] = 14;  // a filled box
    struct Case {
        bool paper_is_background;
        int row, column;
        uint8_t paper;
    };
    const Case cases[] = {
        {false, 29, 50, 12}, {true, 29, 50, 0}, {true, 15, 95, 14}, {true, 5, 50, 0}};
    for (const Case& c : cases) {
        const SymbolStyle style{SymbolSet::braille, 1, true, c.paper_is_background};
        const std::vector<SymbolCell> cells = draw_symbols(image_of(pixels), grid, style);
        const SymbolCell& at = cells[static_cast<size_t>(c.row * grid.columns + c.column)];
        EXPECT_EQ(at.paper, c.paper) << c.paper_is_background << " " << c.row << "," << c.column;
        if (c.paper_is_background && c.row == 29) {
            EXPECT_NE(at.symbol, U' ');
            EXPECT_TRUE(at.ink == 12 || at.ink == 15) << int(at.ink);
        }
    }
}

TEST(EncodeCells, ColoursThroughTheModeAndCharactersThroughTheCharset) {
    const std::vector<SymbolCell> cells = {
        {U'\u2801', 13, 0}, {U' ', 13, 0}, {U'x', 10, 1}, {U'\u2550', 15, 0}};
    const CellGrid grid{4, 1};
    const std::string utf8 =
        encode_cells(cells, grid, ega_colours(), ColourMode::ansi16, TerminalCharset::utf8());
    EXPECT_EQ(utf8,
              "\x1b[0m\x1b[1H\x1b[0;95;40m\xe2\xa0\x81 \x1b[0;92;44mx\x1b[0;97;40m\xe2\x95\x90");
    const std::string truecolor =
        encode_cells(cells, grid, ega_colours(), ColourMode::truecolor, TerminalCharset::utf8());
    EXPECT_NE(truecolor.find("38;2;255;85;255m\x1b[48;2;0;0;0m"), std::string::npos);
    const std::string ascii =
        encode_cells(cells, grid, ega_colours(), ColourMode::ansi16, TerminalCharset::ascii());
    for (char c : ascii) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << ascii;
    EXPECT_NE(ascii.find("x\x1b[0;97;40m="), std::string::npos) << ascii;
}

TEST(Charset, SingleByteCodePagesSendTheirOwnBytesAndStandInsForTheRest) {
    const TerminalCharset koi8 = TerminalCharset::single_byte("KOI8-R");
    struct Case {
        const TerminalCharset& charset;
        char32_t c;
        std::string bytes;
    };
    const TerminalCharset utf8 = TerminalCharset::utf8();
    const TerminalCharset ascii = TerminalCharset::ascii();
    const TerminalCharset latin1 = TerminalCharset::single_byte("ISO-8859-1");
    const TerminalCharset unknown = TerminalCharset::single_byte("NO-SUCH-CODESET");
    const TerminalCharset utf16 = TerminalCharset::single_byte("UTF-16LE");
    const Case cases[] = {
        {utf8, U'A', "A"},         {utf8, U'\u2550', "\xe2\x95\x90"},
        {utf8, U'Ж', "\xd0\x96"},  {koi8, U'A', "A"},
        {koi8, U'\u2500', "\x80"}, {koi8, U'Ж', "\xf6"},
        {koi8, U'\u2588', "\x8d"}, {koi8, U'\u2801', "."},
        {latin1, U'é', "\xe9"},    {latin1, U'\u2551', "|"},
        {latin1, U'\u2554', "+"},  {latin1, U'Ж', "?"},
        {ascii, U'\u2550', "="},   {ascii, U'\u2588', "#"},
        {ascii, U'é', "?"},        {unknown, U'\u2500', "-"},
        {utf16, U'A', "A"},        {utf16, U'é', "?"},
    };
    for (const Case& c : cases) {
        std::string out;
        c.charset.append(out, c.c);
        EXPECT_EQ(out, c.bytes) << static_cast<uint32_t>(c.c);
    }
    EXPECT_GT(koi8.single_byte_size(), 100u);
    EXPECT_EQ(unknown.single_byte_size(), 0u);
    EXPECT_EQ(utf16.single_byte_size(), 0u) << "not an extension of ASCII";
    EXPECT_FALSE(utf8.with_line_drawing().has_line_drawing()) << "UTF-8 has the lines";
}

// Box lines a code page lacks are drawn as its own lines of the same arms, else from the
// line drawing set (single lines for double ones), each line there between ESC ( 0 and
// ESC ( B; other characters as before.
TEST(Charset, MissingBoxLinesTakeTheirShapeFromTheCodePageOrTheLineDrawingSet) {
    const TerminalCharset koi8u = TerminalCharset::single_byte("KOI8-U");
    ASSERT_GT(koi8u.single_byte_size(), 100u) << "KOI8-U is not known to iconv";
    const TerminalCharset ascii = TerminalCharset::ascii().with_line_drawing();
    const TerminalCharset latin1 = TerminalCharset::single_byte("ISO-8859-1").with_line_drawing();
    const auto bytes = [](const TerminalCharset& charset, char32_t c) {
        std::string out;
        charset.append(out, c);
        return out;
    };
    // KOI8-U gave some of KOI8-R's lines to Ukrainian letters: each is drawn as the line of
    // the same arms with the weights of most of them.
    struct Same {
        char32_t lacking, like;
    };
    for (const Same& c : {Same{U'╤', U'╦'}, Same{U'╥', U'┬'}, Same{U'╢', U'╣'}}) {
        EXPECT_FALSE(koi8u.has(c.lacking)) << static_cast<uint32_t>(c.lacking);
        EXPECT_EQ(bytes(koi8u, c.lacking), bytes(koi8u, c.like))
            << static_cast<uint32_t>(c.lacking);
        EXPECT_EQ(bytes(koi8u, c.lacking).size(), 1u);
    }
    struct Case {
        const TerminalCharset& charset;
        char32_t c;
        std::string bytes;
    };
    const Case cases[] = {
        {ascii, U'╔', "\x1b(0l\x1b(B"},
        {ascii, U'╗', "\x1b(0k\x1b(B"},
        {ascii, U'╚', "\x1b(0m\x1b(B"},
        {ascii, U'╝', "\x1b(0j\x1b(B"},
        {ascii, U'═', "\x1b(0q\x1b(B"},
        {ascii, U'║', "\x1b(0x\x1b(B"},
        {ascii, U'╟', "\x1b(0t\x1b(B"},
        {ascii, U'╡', "\x1b(0u\x1b(B"},
        {ascii, U'╧', "\x1b(0v\x1b(B"},
        {ascii, U'╤', "\x1b(0w\x1b(B"},
        {ascii, U'╪', "\x1b(0n\x1b(B"},
        {ascii, U'▒', "\x1b(0a\x1b(B"},
        {ascii, U'°', "\x1b(0f\x1b(B"},
        {ascii, U'█', "#"},
        {ascii, U'a', "a"},
        {ascii, U'Ж', "?"},
        {latin1, U'°', "\xb0"},
        {latin1, U'┼', "\x1b(0n\x1b(B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes(c.charset, c.c), c.bytes) << static_cast<uint32_t>(c.c);

    // In a run of characters the set changes only where it must: a blank is a blank in both.
    std::string out;
    bool in_line_drawing = false;
    for (char32_t c : std::u32string(U"╔═ A║_║ b")) ascii.append(out, c, in_line_drawing);
    TerminalCharset::end_line_drawing(out, in_line_drawing);
    EXPECT_EQ(out, "\x1b(0lq \x1b(BA\x1b(0x\x1b(B_\x1b(0x \x1b(Bb");
    EXPECT_FALSE(in_line_drawing);
}

}  // namespace
}  // namespace host::vt
