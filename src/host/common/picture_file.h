// The PC's picture as a PNG file: of the display as it is, under a name of its own or a given one.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/common/png.h"
#include "platform/machine/display.h"

namespace host::common {

// The display as the monitor shows it, 640x350: in graphics mode the surface's colour indexes
// with the 16 colours the palette registers give them; in text mode the cells as the text
// font draws them (blinking characters as `blink_visible` says).
std::vector<uint8_t> display_png(const pc::Display& display, bool blink_visible = true,
                                 Packing packing = best_compression);

// "biorhythm-2024-03-20-14-05-33.png" for that local time; from the second attempt on, the
// attempt's number before ".png" ("...-33-2.png"), for two pictures in one second.
std::string screenshot_name(const std::tm& local_time, int attempt = 1);

// The outcome of writing a file: its name, or the reason it could not be written.
struct WrittenFile {
    std::filesystem::path path;
    std::string error;  // empty when written
};

// Writes `bytes` to a new file in `folder` named for the time, never over an existing one. The
// file appears whole under its name or not at all.
WrittenFile save_screenshot(const std::filesystem::path& folder, std::time_t when,
                            const std::vector<uint8_t>& bytes);

// Why `path` cannot be written as a file (it is a folder, a pipe, a device), or nothing. Asked
// before the work that makes the file, so that a run refused is refused at once.
std::optional<std::string> unfit_target(const std::filesystem::path& path);

// Writes `bytes` to `path`, replacing what was there: the new file is written beside it and
// renamed over it, so that `path` is the old file or the new one, whole, whatever fails (a
// full disk, a signal). A path that is not a regular file is refused.
WrittenFile write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace host::common
