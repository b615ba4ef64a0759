// Launcher runs' folders and titles, and the desktop's scale.
#include "host/window/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "i18n/messages.h"

namespace host::window {

namespace fs = std::filesystem;

namespace {

// One name serves both the search in installed_picture and the link or copy made in the run
// folder, so changing it changes both ends.
constexpr const char* picture_name = "first.ecr";

constexpr double standard_dpi = 96;
// A monitor's own size is believed only where it is plainly a high-density one: many monitors
// report sizes a little off, and a 27-inch 1440p one is 109 dpi.
constexpr double monitor_dpi_believed_from = 144;
constexpr double largest_scale = 8;

// The whole text has to be a number: "2x" fails because strtod stops before the end. Null, empty,
// zero, negative and non-finite values give nothing too, which lets desktop_scale go on to its
// next hint.
std::optional<double> positive_number(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

// Rounds to the nearest quarter before clamping: 1.4 becomes 5.6, then 6, then 1.5, while 0.5 is
// raised to 1.
double quarter_steps(double scale) {
    return std::clamp(std::round(scale * 4) / 4, 1.0, largest_scale);
}

}  // namespace

std::optional<fs::path> desktop_runs_folder(const char* xdg_data_home, const char* home) {
    // Testing the first character also turns down an empty variable, which then falls through to
    // `home`.
    if (xdg_data_home && *xdg_data_home == '/') return fs::path(xdg_data_home) / "biorhythm/runs";
    if (home && *home == '/') return fs::path(home) / ".local/share/biorhythm/runs";
    return std::nullopt;
}

std::string run_folder_name(const std::tm& t) {
    char name[64];
    // tm counts years from 1900 and months from 0. The zero padding is what makes name order match
    // time order.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d %02d.%02d.%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

std::string run_title(const std::string& folder_name) {
    return i18n::format("biorhythm - reports in %s", folder_name.c_str());
}

DesktopRun start_desktop_run(const fs::path& runs, const std::tm& started,
                             const std::optional<fs::path>& picture) {
    fs::create_directories(runs);
    const std::string name = run_folder_name(started);
    fs::path folder = runs / name;
    // create_directory says whether it made the folder: an earlier run's is never reused.
    for (int n = 2; !fs::create_directory(folder); ++n) {
        // Built from `name` each time so suffixes do not pile up: a third run in the same second
        // ends in " (3)".
        folder = runs / (name + " (" + std::to_string(n) + ")");
    }
    // This moves the whole process, so relative paths opened afterwards resolve inside the run's
    // folder.
    fs::current_path(folder);
    if (picture) {
        std::error_code error;
        // The error_code overloads keep a missing picture from stopping the run; only the folder
        // steps above throw.
        fs::create_symlink(*picture, folder / picture_name, error);
        if (error) fs::copy_file(*picture, folder / picture_name, error);
        // Without it the opening seconds stay dark, as they do wherever first.ecr is missing.
    }
    return DesktopRun{folder, run_title(folder.filename().string())};
}

std::optional<fs::path> installed_picture(const fs::path& program) {
    const fs::path folder = program.parent_path();
    for (const fs::path& candidate :
         {folder / picture_name, folder / "../../share/biorhythm" / picture_name}) {
        std::error_code error;
        // The first candidate that is a regular file wins, and an error counts as not found.
        // Normalising folds the dots: /usr/libexec/biorhythm/../../share becomes /usr/share.
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<double> xft_dpi(std::string_view resources) {
    constexpr std::string_view key = "Xft.dpi:";
    for (size_t start = 0; start < resources.size();) {
        size_t end = resources.find('\n', start);
        // A last line without a newline ends at the text's end; `start` then passes the size and
        // the loop stops.
        if (end == std::string_view::npos) end = resources.size();
        std::string_view line = resources.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        const std::string value(line.substr(first, last + 1 - first));
        // An unusable value does not end the search; a later Xft.dpi line may still supply one.
        if (auto dpi = positive_number(value.c_str())) return dpi;
    }
    return std::nullopt;
}

double desktop_scale(const ScaleHints& hints) {
    if (hints.xft_dpi) return quarter_steps(*hints.xft_dpi / standard_dpi);
    if (auto gdk = positive_number(hints.gdk_scale)) return quarter_steps(*gdk);
    if (auto qt = positive_number(hints.qt_scale_factor)) return quarter_steps(*qt);
    const bool monitor_sized =
        hints.monitor_dpi && std::isfinite(*hints.monitor_dpi) && *hints.monitor_dpi > 0;
    // A monitor with a usable size rules out core_dpi, even when its own figure is then too low to
    // count.
    const std::optional<double> dpi = monitor_sized ? hints.monitor_dpi : hints.core_dpi;
    // The threshold holds for either source: 109 dpi leaves the scale at 1, while 163 gives 1.70,
    // rounded to 1.75.
    if (dpi && std::isfinite(*dpi) && *dpi >= monitor_dpi_believed_from) {
        return quarter_steps(*dpi / standard_dpi);
    }
    return 1;
}

}  // namespace host::window
