// The desktop around the window: launcher runs' folders and titles, the installed picture
// found from the program's place, and the desktop's scale from its several sources.
#include "host/window/desktop.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace host::window {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(DesktopRun, RunsFolderFollowsXdgDataHomeElseHome) {
    EXPECT_EQ(desktop_runs_folder("/data", "/home/ann"), fs::path("/data/biorhythm/runs"));
    EXPECT_EQ(desktop_runs_folder(nullptr, "/home/ann"),
              fs::path("/home/ann/.local/share/biorhythm/runs"));
    // A relative or empty XDG_DATA_HOME is to be ignored, as the XDG rules say.
    EXPECT_EQ(desktop_runs_folder("data", "/home/ann"),
              fs::path("/home/ann/.local/share/biorhythm/runs"));
    EXPECT_EQ(desktop_runs_folder("", "/home/ann"),
              fs::path("/home/ann/.local/share/biorhythm/runs"));
    EXPECT_EQ(desktop_runs_folder(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(desktop_runs_folder(nullptr, "relative"), std::nullopt);
}

TEST(DesktopRun, FolderNamesSortAsRunsStartedAndTitlesNameTheFolder) {
    struct Case {
        std::tm started;
        const char* folder;
    };
    const std::vector<Case> cases = {
        {local_time(2026, 12, 25, 14, 3, 7), "2026-12-25 14.03.07"},
        {local_time(2027, 1, 2, 0, 0, 0), "2027-01-02 00.00.00"},
        {local_time(1999, 9, 30, 9, 59, 59), "1999-09-30 09.59.59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_folder_name(c.started), c.folder);
        EXPECT_EQ(run_title(c.folder), std::string("biorhythm - reports in ") + c.folder);
    }
    EXPECT_LT(run_folder_name(cases[2].started), run_folder_name(cases[0].started));
    EXPECT_LT(run_folder_name(cases[0].started), run_folder_name(cases[1].started));
}

// Two runs in the same second get two folders, each the working folder in turn, each with the
// installed picture; an earlier run's folder and its bio.tab are left as they were.
TEST(DesktopRun, EachRunGetsAFolderOfItsOwnWithThePicture) {
    const test_support::TempFolder scratch("biorhythm-desktop");
    const fs::path saved = fs::current_path();
    const fs::path picture = scratch.path() / "share/first.ecr";
    fs::create_directories(picture.parent_path());
    write_text(picture, "picture bytes");
    const fs::path runs = scratch.path() / "data/biorhythm/runs";
    const std::tm started = local_time(2026, 12, 25, 14, 3, 7);

    const DesktopRun first = start_desktop_run(runs, started, picture);
    EXPECT_EQ(first.folder, runs / "2026-12-25 14.03.07");
    EXPECT_EQ(fs::current_path(), first.folder);
    EXPECT_EQ(first.title, "biorhythm - reports in 2026-12-25 14.03.07");
    EXPECT_EQ(test_support::read_bytes(first.folder / "first.ecr"), "picture bytes");
    write_text((first.folder / "bio.tab"), "first run's reports");

    const DesktopRun second = start_desktop_run(runs, started, picture);
    EXPECT_EQ(second.folder, runs / "2026-12-25 14.03.07 (2)");
    EXPECT_EQ(fs::current_path(), second.folder);
    // Two runs in one second: two titles, each naming its own folder.
    EXPECT_EQ(second.title, "biorhythm - reports in 2026-12-25 14.03.07 (2)");
    EXPECT_EQ(test_support::read_bytes(second.folder / "first.ecr"), "picture bytes");
    EXPECT_EQ(test_support::read_bytes(first.folder / "bio.tab"), "first run's reports");

    // Without an installed picture the folder is made all the same.
    const DesktopRun third = start_desktop_run(runs, started, std::nullopt);
    EXPECT_EQ(third.folder, runs / "2026-12-25 14.03.07 (3)");
    EXPECT_FALSE(fs::exists(third.folder / "first.ecr"));
    fs::current_path(saved);

    // A runs folder that cannot be made says why.
    write_text((scratch.path() / "file"), "");
    EXPECT_THROW(start_desktop_run(scratch.path() / "file/runs", started, std::nullopt),
                 fs::filesystem_error);
    EXPECT_EQ(fs::current_path(), saved);
}

TEST(DesktopRun, InstalledPictureBesideTheProgramOrUnderItsPrefix) {
    const test_support::TempFolder scratch("biorhythm-desktop");
    const fs::path prefix = scratch.path();
    fs::create_directories(prefix / "libexec/biorhythm");
    fs::create_directories(prefix / "share/biorhythm");
    fs::create_directories(prefix / "build");
    const fs::path installed = prefix / "libexec/biorhythm/biorhythm-window";
    EXPECT_EQ(installed_picture(installed), std::nullopt);
    write_text((prefix / "share/biorhythm/first.ecr"), "x");
    EXPECT_EQ(installed_picture(installed), (prefix / "share/biorhythm/first.ecr"));
    write_text((prefix / "build/first.ecr"), "x");
    EXPECT_EQ(installed_picture(prefix / "build/biorhythm-window"), prefix / "build/first.ecr");
}

TEST(DesktopScale, XftDpiIsReadFromTheResourceString) {
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    const std::vector<Case> cases = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120", 120},
        {"Xft.dpi:\t96.5\r\n", 96.5},
        {"", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpix:\t192\n", std::nullopt},
        {"*Xft.dpi:\t192\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(xft_dpi(c.resources), c.dpi) << c.resources;
}

TEST(DesktopScale, FromXftDpiElseGdkElseQtElseAClearlyDenseMonitor) {
    struct Case {
        ScaleHints hints;
        double scale;
    };
    const std::vector<Case> cases = {
        {{}, 1},
        {{.xft_dpi = 192}, 2},
        {{.xft_dpi = 144}, 1.5},
        {{.xft_dpi = 96, .gdk_scale = "2"}, 1},  // Xft.dpi is the desktop's own word
        {{.xft_dpi = 72}, 1},
        {{.xft_dpi = 2000}, 8},
        {{.gdk_scale = "2"}, 2},
        {{.gdk_scale = "x", .qt_scale_factor = "1.5"}, 1.5},
        {{.qt_scale_factor = "1.3"}, 1.25},
        {{.gdk_scale = "", .qt_scale_factor = "0"}, 1},
        {{.monitor_dpi = 192}, 2},
        {{.monitor_dpi = 110}, 1},  // a large ordinary monitor
        {{.gdk_scale = "3", .monitor_dpi = 192}, 3},
        // A monitor of no size (Xvfb, VNC): the X server's own dots per inch.
        {{.monitor_dpi = 0, .core_dpi = 192}, 2},
        {{.core_dpi = 192}, 2},
        {{.monitor_dpi = 96, .core_dpi = 192}, 1},  // the monitor's own size comes first
        {{.monitor_dpi = 0, .core_dpi = 96}, 1},
        {{.xft_dpi = 120, .core_dpi = 192}, 1.25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_scale(c.hints), c.scale)
            << c.hints.xft_dpi.value_or(0) << " " << (c.hints.gdk_scale ? c.hints.gdk_scale : "-")
            << " " << (c.hints.qt_scale_factor ? c.hints.qt_scale_factor : "-") << " "
            << c.hints.monitor_dpi.value_or(-1) << " " << c.hints.core_dpi.value_or(-1);
    }
}

}  // namespace
}  // namespace host::window
