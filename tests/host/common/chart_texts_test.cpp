// Which of a chart's texts stand on one line, for every host that shows them as characters.
#include "host/common/chart_texts.h"

#include <gtest/gtest.h>

namespace {

// The boxes of the worked example's chart texts as the graphics library reports them.
constexpr graph::PixelBox template_text{40, 26, 207, 37};  // "To   .  .     you live"
constexpr graph::PixelBox day_of_start{66, 27, 79, 35};    // "29", into its first gap
constexpr graph::PixelBox days_lived{232, 27, 263, 35};    // "11351"
constexpr graph::PixelBox days_unit{281, 27, 306, 37};     // " days", with a descender
constexpr graph::PixelBox day_word{597, 169, 616, 177};    // "DAY", at the axis' end
constexpr graph::PixelBox lower_day{123, 174, 136, 182};   // "30", below the axis
constexpr graph::PixelBox upper_day{238, 162, 249, 170};   // "31", above it
constexpr graph::PixelBox first_legend{111, 305, 278, 317};
constexpr graph::PixelBox second_legend{111, 315, 305, 327};
constexpr graph::PixelBox tonus_legend{461, 316, 530, 325};

TEST(ChartTexts, TextsStandOnOneLineWithinFivePixelsOfEachOther) {
    struct Case {
        const char* what;
        graph::PixelBox a, b;
        bool one_line;
    };
    const Case cases[] = {
        {"a number in a template's gap, half a pixel higher", template_text, day_of_start, true},
        {"a unit with a descender after its number", days_lived, days_unit, true},
        {"DAY beside the lower day numbers, 5 pixels below", day_word, lower_day, true},
        {"DAY and the upper day numbers, 7 pixels above", day_word, upper_day, false},
        {"the two rows of day numbers, 12 pixels apart", lower_day, upper_day, false},
        {"legends 10 pixels apart", first_legend, second_legend, false},
        {"a legend and the one beside it", second_legend, tonus_legend, true},
        {"middles 5.5 pixels apart", {0, 10, 10, 20}, {0, 15, 10, 26}, false},
        {"middles exactly 5 pixels apart", {0, 10, 10, 20}, {0, 15, 10, 25}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::common::on_one_line(c.a, c.b), c.one_line) << c.what;
        EXPECT_EQ(host::common::on_one_line(c.b, c.a), c.one_line) << c.what << ", either way";
    }
}

}  // namespace
