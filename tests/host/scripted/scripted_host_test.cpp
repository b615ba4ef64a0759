// The scripted host: one step per wait for input, pauses on timed waits, snapshots, and a
// clear failure when the script runs out.
#include "host/scripted/scripted_host.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

TEST(ScriptedHost, PausesSplitAcrossTimedWaits) {
    pc::Machine m;
    host::scripted::ScriptedHost h;
    h.pause_ms(1500).type("x");
    m.set_host(&h);
    m.wait(int64_t{1000});
    EXPECT_EQ(h.now_ms(), 1000);
    m.wait(int64_t{3000});
    EXPECT_EQ(h.now_ms(), 1500);  // the rest of the pause, then the next wait goes on
    m.wait(int64_t{3000});
    EXPECT_EQ(h.now_ms(), 3000);
    EXPECT_EQ(m.get_key(), 'x');
}

TEST(ScriptedHost, SnapshotsTheShownPageAtEveryWait) {
    pc::Machine m;
    host::scripted::ScriptedHost h;
    h.type("ab");
    m.set_host(&h);
    m.poke(0xB800, 0, 'Q');
    m.poke(0xB800, 1, 0x4E);
    m.get_key();
    ASSERT_EQ(h.shown().size(), 1u);
    EXPECT_EQ(h.last_shown().char_at(0, 0), 'Q');
    EXPECT_EQ(h.last_shown().attr_at(0, 0), 0x4E);
    EXPECT_FALSE(h.last_shown().graphics);
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    m.surface().set_pixel(1, 1, 9);
    m.get_key();
    ASSERT_TRUE(h.last_shown().graphics);
    EXPECT_EQ(h.last_shown().pixels[640 + 1], 9);
}

TEST(ScriptedHost, RunningOutOfScriptThrows) {
    pc::Machine m;
    host::scripted::ScriptedHost h;
    m.set_host(&h);
    EXPECT_THROW(m.get_key(), host::scripted::ScriptEnded);
}

}  // namespace
