// The key source: typed keys first, mouse counts to arrows past 40, left presses to Enter.
#include "textscreen/key_source.h"

#include <gtest/gtest.h>

#include "host/scripted/scripted_host.h"

namespace {

using textscreen::MouseState;
using textscreen::read_key;

struct KeySource : ::testing::Test {
    explicit KeySource(pc::Machine::Options options = {}) : m(options) { m.set_host(&h); }
    pc::Machine m;
    host::scripted::ScriptedHost h;
    MouseState mouse;

    // read_key's result, with the pushed-back scan code after a 0.
    std::pair<int, int> next() {
        const uint8_t code = read_key(m, mouse);
        return {code, code == 0 ? m.get_key() : -1};
    }
};

struct MotionCase {
    const char* what;
    std::vector<std::pair<int, int>> motions;  // one script step each: dx, dy
    int scan;                                  // the arrow's scan code
};

TEST_F(KeySource, MotionBecomesArrowsPastTheThreshold) {
    const MotionCase cases[] = {
        {"down by 41", {{0, 41}}, 80},
        {"up by 41", {{0, -41}}, 72},
        {"right by 41", {{41, 0}}, 77},
        {"left by 41", {{-41, 0}}, 75},
        {"summed over polls", {{0, 20}, {0, 21}}, 80},
        {"both axes: vertical wins, down", {{50, 50}}, 80},
        {"both axes: vertical wins, up", {{-60, -45}}, 72},
        {"low byte of a big count, as signed", {{0, 200}}, 72},
        {"sum wraps around in 8 bits", {{0, 30}, {0, 100}}, 72},
        {"40 is not enough, 41 is", {{40, 0}, {1, 0}}, 77},
        {"minus 40 is not enough", {{0, -40}, {0, -1}}, 72},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [dx, dy] : c.motions) h.motion(dx, dy);
        EXPECT_EQ(next(), std::make_pair(0, c.scan));
        EXPECT_TRUE(h.script_done());
    }
}

TEST_F(KeySource, BelowThresholdMovementIsForgottenWhenAKeyComes) {
    h.motion(0, 40).type("x").motion(0, 1).type("y");
    EXPECT_EQ(next().first, 'x');
    EXPECT_EQ(next().first, 'y');  // 40 + 1 would be an arrow, but each call starts from 0
}

TEST_F(KeySource, AfterAnArrowTheNextCallCountsAfresh) {
    h.motion(0, 41).motion(0, 40).type("a");
    EXPECT_EQ(next(), std::make_pair(0, 80));
    EXPECT_EQ(next().first, 'a');
}

TEST_F(KeySource, TypedKeyComesBeforeMotionAlreadyCounted) {
    h.type("a");
    EXPECT_EQ(next().first, 'a');  // the first call resets the driver
    m.push_key({'k', false});
    m.add_mouse_motion(0, 100);
    EXPECT_EQ(next().first, 'k');
    EXPECT_EQ(next(), std::make_pair(0, 80));  // the motion was left for the next call
}

TEST_F(KeySource, SeveralLeftPressesGiveOneEnterAndDropTheMotion) {
    h.type("aq");
    EXPECT_EQ(next().first, 'a');  // the first call resets the driver
    m.add_mouse_motion(0, 41);
    m.add_left_presses(3);
    EXPECT_EQ(next().first, 13);
    EXPECT_EQ(next().first, 'q');
}

TEST_F(KeySource, ExtendedKeysPassThroughAsZeroThenScanCode) {
    h.extended(59).type("\r");
    EXPECT_EQ(next(), std::make_pair(0, 59));
    EXPECT_EQ(next().first, 13);
}

TEST_F(KeySource, MouseStateIsSettledOnceAndTheDriverNotResetAgain) {
    h.type("a");
    EXPECT_EQ(next().first, 'a');
    EXPECT_EQ(mouse.state, MouseState::present);
    // A second reset would clear these counts and the call would run out of script.
    m.add_mouse_motion(0, 41);
    EXPECT_EQ(next(), std::make_pair(0, 80));
}

struct NoMouseDriver : KeySource {
    NoMouseDriver() : KeySource(pc::Machine::Options{.mouse_driver = false}) {}
};

TEST_F(NoMouseDriver, ReadKeyIsGetKey) {
    h.motion(0, 100).presses(2).type("z").extended(75, true).type("\x1b");
    EXPECT_EQ(next().first, 'z');
    EXPECT_EQ(mouse.state, MouseState::absent);
    EXPECT_EQ(next(), std::make_pair(0, 75));
    EXPECT_EQ(next().first, 27);
    EXPECT_TRUE(h.script_done());
}

}  // namespace
