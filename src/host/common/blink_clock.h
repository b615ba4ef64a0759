// The blink of the text cells as a host's picture shows it: when the picture must be drawn
// again, and when the host must wake for the next change of the blink phase.
#pragma once

#include <cstdint>
#include <optional>

namespace host::common {

// When the host must wake at the latest: the program's deadline, or the next change of the
// blink phase if sooner while a blinking cell is shown. Nothing: sleep until input.
std::optional<int64_t> wake_ms(bool blinking, std::optional<int64_t> deadline_ms, int64_t now_ms);

// What the picture a host shows was drawn from: the display (by its generation) and the blink
// phase, and whether any cell of it blinks. A still display is drawn again only while
// something blinks, and then only when the phase changes.
class BlinkClock {
  public:
    // The picture shown is not the display of this generation as it looks at now_ms.
    bool out_of_date(uint64_t generation, int64_t now_ms) const;
    // The picture shown is of this generation (only its blink phase may be out of date).
    bool shows(uint64_t generation) const { return generation_ == generation; }
    // The picture was drawn of this generation in the phase `visible` (blinking cells shown).
    void drawn(uint64_t generation, bool blinking, bool visible);
    // Nothing is shown yet: the next picture is drawn whatever it is.
    void forget() { generation_.reset(); }

    // A cell with the blink attribute is shown while the attribute controller blinks.
    bool blinking() const { return blinking_; }
    std::optional<int64_t> wake_ms(std::optional<int64_t> deadline_ms, int64_t now_ms) const {
        return common::wake_ms(blinking_, deadline_ms, now_ms);
    }

  private:
    std::optional<uint64_t> generation_;
    bool blinking_ = false;
    bool visible_ = true;
};

}  // namespace host::common
