// The picture as the page's canvas takes it: RGBA bytes, and the rows that changed since the
// last picture handed over, so that the page copies and redraws only those.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host::web {

struct ChangedRows {
    int first = 0;
    int count = 0;
    bool operator==(const ChangedRows&) const = default;
};

// Writes `pixels` (0xRRGGBB, `width` a row) into `rgba` as the canvas's bytes (red, green,
// blue, opaque alpha) and says which rows now differ from what `rgba` held: none (nullopt),
// or from the first to the last that differs. An `rgba` of another size held nothing: every
// row is new.
std::optional<ChangedRows> update_rgba(const std::vector<uint32_t>& pixels, int width,
                                       std::vector<uint8_t>& rgba);

}  // namespace host::web
