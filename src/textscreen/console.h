// The PC console services the program stands on: keys, mouse driver, sleep, BIOS data, ports.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace textscreen {

namespace key_codes {
constexpr uint8_t backspace = 8;
constexpr uint8_t enter = 13;
constexpr uint8_t escape = 27;
constexpr uint8_t space = 32;
}  // namespace key_codes

namespace scan_codes {
constexpr uint8_t f1 = 59;
constexpr uint8_t up = 72;
constexpr uint8_t left = 75;
constexpr uint8_t right = 77;
constexpr uint8_t down = 80;
constexpr uint8_t del = 83;
constexpr uint8_t ctrl_left = 115;
constexpr uint8_t ctrl_right = 116;
constexpr uint8_t ctrl_end = 117;
constexpr uint8_t ctrl_home = 119;
}  // namespace scan_codes

namespace mouse_functions {
constexpr uint16_t reset = 0x00;
constexpr uint16_t hide_pointer = 0x02;
constexpr uint16_t press_information = 0x05;
constexpr uint16_t motion_counters = 0x0B;
constexpr uint16_t driver_installed = 0xFFFF;
}  // namespace mouse_functions

// One key without echo; an extended key gives 0 and then its scan code.
inline uint8_t get_key(pc::Machine& m) { return m.get_key(); }
// One code of push-back; -1 when one is already pending (the new one is lost).
inline int unget_key(pc::Machine& m, uint8_t code) { return m.unget_key(code); }
// A typed key waits in the keyboard buffer (a pushed-back code does not count).
inline bool key_waiting(pc::Machine& m) { return m.key_waiting(); }
inline void sleep_seconds(pc::Machine& m, int seconds) { m.sleep_seconds(seconds); }
// INT 33h with the function in AX.
inline void mouse_interrupt(pc::Machine& m, pc::Registers& registers) {
    m.mouse_interrupt(registers);
}
inline uint8_t bios_byte(const pc::Machine& m, uint16_t offset) { return m.bios_byte(offset); }
inline uint8_t in_port(pc::Machine& m, uint16_t port) { return m.in(port); }
inline void out_port(pc::Machine& m, uint16_t port, uint8_t value) { m.out(port, value); }

}  // namespace textscreen
