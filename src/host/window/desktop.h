// The desktop around the window: where a run started from the launcher keeps its files, the
// window's title for it, and how much the desktop enlarges what it shows (HiDPI).
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::window {

// The folder under which every run started from the desktop's launcher gets a folder of its
// own: $XDG_DATA_HOME/biorhythm/runs, or ~/.local/share/biorhythm/runs where that is not set
// (or not absolute, as the XDG rules say). Nothing when neither tells where home is.
std::optional<std::filesystem::path> desktop_runs_folder(const char* xdg_data_home,
                                                         const char* home);

// The folder name of a run started at this local time, "2026-12-25 14.03.07": sorted by name,
// the runs are in the order they were started.
std::string run_folder_name(const std::tm& started);

// The window's title for a run working in the folder of this name, "biorhythm - reports in
// 2026-12-25 14.03.07": the folder a person looks for their bio.tab in, one title a run.
std::string run_title(const std::string& folder_name);

// A run started from the launcher: its folder made under `runs` (a second run in the same
// second gets " (2)" after its name), made the current folder, and the installed opening
// picture `picture` linked into it (copied where a link cannot be made), since the program
// reads first.ecr from the folder it works in. Throws std::filesystem::filesystem_error when
// the folder cannot be made or entered.
struct DesktopRun {
    std::filesystem::path folder;
    std::string title;
};
DesktopRun start_desktop_run(const std::filesystem::path& runs, const std::tm& started,
                             const std::optional<std::filesystem::path>& picture);

// The opening picture installed with the program, looked for beside the window program (the
// build) and in share/biorhythm under its prefix (libexec/biorhythm/..): nothing if neither.
std::optional<std::filesystem::path> installed_picture(const std::filesystem::path& program);

// The dots per inch the X resources give to text (the "Xft.dpi" line of the resource string
// that xrdb loads, which desktops set for their scale); nothing without a usable one.
std::optional<double> xft_dpi(std::string_view resources);

// How much the desktop enlarges what it shows, 1 for a desktop of 96 dpi: from Xft.dpi, else
// GDK_SCALE, else QT_SCALE_FACTOR, else the monitor's own size in pixels per inch where that
// is clearly a high-density one; where the monitor tells no size (0 mm, as virtual and remote
// displays do), the X server's own dots per inch instead. In quarter steps, from 1 to 8.
struct ScaleHints {
    std::optional<double> xft_dpi;
    const char* gdk_scale = nullptr;
    const char* qt_scale_factor = nullptr;
    std::optional<double> monitor_dpi;
    std::optional<double> core_dpi;
};
double desktop_scale(const ScaleHints& hints);

}  // namespace host::window
