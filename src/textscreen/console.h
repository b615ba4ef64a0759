// The PC console services the program stands on: keys, mouse driver, sleep, BIOS data, ports.
#pragma once

#include <cstdint>

#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace textscreen {

// The PC's key codes and mouse functions, under the names the program's code uses.
namespace key_codes = pc::keyboard::characters;
namespace scan_codes = pc::keyboard::scan;
namespace mouse_functions = pc::mouse_functions;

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
