// Key entries as short text for test tables: "1e61" a key word, "7300c" with the Ctrl state.
#pragma once

#include <optional>
#include <string>

#include "platform/machine/hardware.h"

namespace test_support {

// "4800" a key word, "7300c" with the Ctrl state.
std::string describe(const pc::KeyEntry& entry);
// The same, or "-" for no entry.
std::string describe(const std::optional<pc::KeyEntry>& entry);

}  // namespace test_support
