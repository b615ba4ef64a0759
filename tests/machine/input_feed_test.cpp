// The shared input feed: keys held for a full keyboard buffer, mouse reports metered and split.
#include "host/common/input_feed.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine/machine.h"

namespace {

TEST(InputFeed, KeysWaitForRoomInTheKeyboardBufferInOrder) {
    pc::Machine m;
    host::common::InputFeed feed;
    for (int i = 0; i < 40; ++i) feed.add_key({static_cast<uint16_t>('a' + i % 26), false});
    EXPECT_TRUE(feed.deliver(m));
    EXPECT_EQ(m.keys_buffered(), pc::Machine::keyboard_buffer_capacity);
    EXPECT_EQ(feed.keys_held(), 25u);
    std::string typed;
    while (typed.size() < 40) {
        while (m.keys_buffered() > 0) typed.push_back(static_cast<char>(m.get_key()));
        feed.deliver(m);
    }
    EXPECT_EQ(typed.substr(0, 28), "abcdefghijklmnopqrstuvwxyzab");
    EXPECT_FALSE(feed.deliver(m));
}

TEST(InputFeed, KeysBeyondItsBoundAreDroppedAndCounted) {
    host::common::InputFeed feed;
    for (size_t i = 0; i < host::common::InputFeed::key_capacity + 10; ++i)
        feed.add_key({0x1E61, false});
    EXPECT_EQ(feed.keys_held(), host::common::InputFeed::key_capacity);
    EXPECT_EQ(feed.dropped_keys(), 10u);
    EXPECT_FALSE(feed.add_key({0x1E61, false}));
}

// A storm that fills the feed must not swallow the Esc typed to end it: a few are kept beyond
// the bound, behind the keys already held.
TEST(InputFeed, EscBeyondTheBoundIsKeptBehindTheHeldKeys) {
    pc::Machine m;
    host::common::InputFeed feed;
    for (size_t i = 0; i < host::common::InputFeed::key_capacity + 10; ++i)
        feed.add_key({0x1E61, false});
    EXPECT_TRUE(feed.add_key({0x011B, false}));
    EXPECT_FALSE(feed.add_key({0x1E61, false}));
    for (size_t i = 0; i < host::common::InputFeed::escape_reserve; ++i)
        feed.add_key({0x011B, false});
    EXPECT_EQ(feed.keys_held(),
              host::common::InputFeed::key_capacity + host::common::InputFeed::escape_reserve);
    size_t before_escape = 0;
    for (;;) {
        feed.deliver(m);
        ASSERT_GT(m.keys_buffered(), 0u);
        if (m.get_key() == 27) break;
        ++before_escape;
    }
    EXPECT_EQ(before_escape, host::common::InputFeed::key_capacity);
}

// Ten rows in one report would be 160 mickeys, which the program's signed 8-bit sum reads as
// an upward move: it arrives as steps of at most one row, one a wait, adding up exactly.
TEST(InputFeed, LargeMotionsArriveAsSmallStepsOneAWait) {
    pc::Machine m;
    host::common::InputFeed feed;
    feed.add_motion(37, 160, true);
    int sum_x = 0, sum_y = 0, reports = 0;
    while (!feed.empty()) {
        ASSERT_TRUE(feed.deliver(m));
        EXPECT_FALSE(feed.deliver(m)) << "a second report while the first is unread";
        pc::Registers r{.ax = pc::mouse_functions::motion_counters};
        m.mouse_interrupt(r);
        const auto dx = static_cast<int16_t>(r.cx);
        const auto dy = static_cast<int16_t>(r.dx);
        EXPECT_LE(std::abs(dx), host::common::InputFeed::largest_motion_step);
        EXPECT_LE(std::abs(dy), host::common::InputFeed::largest_motion_step);
        sum_x += dx;
        sum_y += dy;
        ++reports;
    }
    EXPECT_EQ(sum_x, 37);
    EXPECT_EQ(sum_y, 160);
    EXPECT_EQ(reports, 10);
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & pc::bios_data::shift_flag_ctrl,
              pc::bios_data::shift_flag_ctrl);
}

TEST(InputFeed, PressesCarryTheirCtrlState) {
    pc::Machine m;
    host::common::InputFeed feed;
    feed.add_left_press(true);
    feed.add_left_press(false);
    ASSERT_TRUE(feed.deliver(m));
    EXPECT_NE(m.bios_byte(pc::bios_data::shift_flags) & pc::bios_data::shift_flag_ctrl, 0);
    pc::Registers r{.ax = pc::mouse_functions::press_information, .bx = 0};
    m.mouse_interrupt(r);
    EXPECT_EQ(r.bx, 1);
    ASSERT_TRUE(feed.deliver(m));
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & pc::bios_data::shift_flag_ctrl, 0);
}

}  // namespace
