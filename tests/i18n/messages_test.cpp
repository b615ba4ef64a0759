// A translation is used as a format only where it takes what the original takes, and text from
// outside is quoted with its control bytes escaped and cut short.
#include "i18n/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/problem.h"

namespace {

TEST(Placeholders, OnlyATranslationTakingWhatTheOriginalTakesIsAFormat) {
    struct Case {
        const char* original;
        const char* translation;
        bool same;
    };
    const Case cases[] = {
        {"cannot write %s: %s", "не удаётся записать %s: %s", true},
        {"%s: the day %d is not one of 1 to 31", "%s: день %d не от 1 до 31", true},
        {"at least 80x%d (this one is %dx%d)", "не меньше 80x%d (здесь %3dx%-2d)", true},
        {"%d%% done", "готово на %d %%", true},
        {"no placeholder", "без них", true},
        {"cannot write %s: %s", "%s", false},        // one fewer
        {"cannot write %s: %s", "%s %s %s", false},  // one more, read from nowhere
        {"cannot write %s: %s", "%s %s %n", false},  // a write through %n
        {"%s: the day %d", "%d: %s", false},         // another order
        {"%s: the day %d", "%2$d %1$s", false},      // numbered
        {"the day %d", "день %ld", false},           // another size
        {"the day %d", "день %*d", false},           // a width read from the arguments
        {"the day %d", "день %", false},             // cut short
        {"the day %d", "день %y", false},            // no conversion
        {"100%%", "100%", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i18n::same_placeholders(c.original, c.translation), c.same)
            << c.original << " / " << c.translation;
    }
}

TEST(Outside, ControlBytesAreEscapedAndLongTextCut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Ivan Petrov", "Ivan Petrov"},
        {"Иван €", "Иван €"},
        {"\x1b]0;PWNED\a\x1b[2J", "\\x1B]0;PWNED\\x07\\x1B[2J"},
        {"a\r\nb\tc\x7f", "a\\x0D\\x0Ab\\x09c\\x7F"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},  // C1 CSI as UTF-8
        {"\x9B"
         "2J\xFF",
         "\\x9B2J\\xFF"},                     // and as a bare byte
        {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},           // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(i18n::outside(c.text), c.shown) << c.text;
    EXPECT_EQ(i18n::outside(std::string(131000, 'x')), std::string(200, 'x') + "...");
    // Cut between characters: a two-byte letter that would pass the limit is left out whole.
    EXPECT_EQ(i18n::outside("x" + std::string(100, 'x') + std::string(100, ' ').replace(0, 0, "") +
                                "\xD0\x98",
                            201),
              "x" + std::string(100, 'x') + std::string(100, ' ') + "...");
    EXPECT_EQ(i18n::outside(std::string(300, '\x1b'), 10), "\\x1B\\x1B...");
}

TEST(Problem, OneLineAfterTheProgramsName) {
    EXPECT_EQ(i18n::problem_line("cannot write a: b"), "biorhythm: cannot write a: b\n");
    EXPECT_EQ(i18n::problem_line("told\n"), "biorhythm: told\n");
    EXPECT_EQ(i18n::exit_status::of_signal(15), 143);
}

}  // namespace
