// biorhythm-window: the program in a desktop window, started by biorhythm when it chooses the
// window host, so that the terminal program does not load SDL2.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/program.h"
#include "host/window/desktop.h"
#include "host/window/window_host.h"
#include "i18n/messages.h"
#include "i18n/problem.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

// A run started from the desktop's launcher works in a folder of its own, so that the
// bio.tab the program empties at start is a new one and every earlier run's is kept.
std::optional<host::window::DesktopRun> start_launcher_run(std::string& error) {
    const std::optional<fs::path> runs =
        host::window::desktop_runs_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!runs) {
        error =
            i18n::problem_line(i18n::tr("cannot keep this run's reports: no home folder (HOME)"));
        return std::nullopt;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::error_code found;
    const fs::path self = fs::read_symlink("/proc/self/exe", found);
    try {
        return host::window::start_desktop_run(
            *runs, local, found ? std::nullopt : host::window::installed_picture(self));
    } catch (const fs::filesystem_error& failure) {
        error = i18n::problem_line(
            i18n::format("cannot make a folder for this run's reports in %s: %s",
                         i18n::outside(runs->string()).c_str(), failure.code().message().c_str()));
        return std::nullopt;
    }
}

// The window of a run: a launcher run's names the folder its reports are kept in below every
// problem it tells, since a person who started it from a menu sees no other sign of where that
// is (the title bar too is gone in full screen).
class RunWindow : public host::window::WindowHost {
  public:
    RunWindow(const Options& options, std::string folder_note)
        : WindowHost(options), folder_note_(std::move(folder_note)) {}
    void tell_problem(std::string_view text) override {
        WindowHost::tell_problem(std::string(text) + folder_note_);
    }
    void write_stderr(std::string_view text) override {
        told_ = told_ || !text.empty();
        WindowHost::write_stderr(text);
    }
    // At the end of a run that told something: where its reports are.
    void tell_folder() {
        if (told_ && !folder_note_.empty()) WindowHost::write_stderr(folder_note_.substr(1));
    }

  private:
    std::string folder_note_;
    bool told_ = false;
};

std::string folder_note(const fs::path& folder) {
    // Appended rather than "\n" + ...: GCC 12 warns falsely (-Wrestrict) of the literal's join.
    std::string note = "\n";
    note +=
        i18n::format("This run's reports are kept in %s", i18n::outside(folder.string()).c_str());
    note += "\n";
    return note;
}

int run_in_window(bool launcher_run) {
    pc::Machine machine;
    std::string error;
    host::window::WindowHost::Options options;
    std::optional<host::window::DesktopRun> run;
    if (launcher_run) {
        run = start_launcher_run(error);
        if (run) options.title = run->title;
    }
    std::optional<RunWindow> host;
    try {
        host.emplace(options, run ? folder_note(run->folder) : std::string());
    } catch (const std::exception& failure) {
        std::fputs(error.c_str(), stderr);
        i18n::tell(failure.what());
        return i18n::exit_status::failed;
    }
    if (launcher_run && !run) {
        // Started from a menu: the reason is shown, and nothing is emptied anywhere.
        host->write_stderr(error);
        host->show_messages();
        return 1;
    }
    machine.set_host(&*host);
    error.clear();
    int status = app::run_to_exit_status(machine, nullptr, error);
    if (!error.empty()) host->write_stderr(error);
    machine.set_host(nullptr);
    if (!host->display_gone().empty()) {
        host->write_stderr(i18n::problem_line(
            error.empty()
                ? i18n::format("%s; every report is in bio.tab", host->display_gone().c_str())
                : host->display_gone()));
        status = i18n::exit_status::failed;
    }
    // Started from a menu, nobody reads standard error: what went wrong is shown as well.
    host->tell_folder();
    host->show_messages();
    return status;
}

// The launcher's "Open the reports folder": the folder every launcher run keeps its own in,
// made if no run has made it yet, shown by the desktop's file manager.
int open_reports_folder() {
    const std::optional<fs::path> runs =
        host::window::desktop_runs_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!runs) {
        i18n::tell(i18n::tr("no reports folder: no home folder (HOME)"));
        return i18n::exit_status::failed;
    }
    const std::string shown = i18n::outside(runs->string());
    std::error_code made;
    fs::create_directories(*runs, made);
    if (made) {
        i18n::tell(i18n::format("cannot make the reports folder %s: %s", shown.c_str(),
                                made.message().c_str()));
        return i18n::exit_status::failed;
    }
    execlp("xdg-open", "xdg-open", runs->c_str(), static_cast<char*>(nullptr));
    const int error = errno;
    i18n::tell(i18n::format("cannot open the reports folder %s: xdg-open: %s", shown.c_str(),
                            std::strerror(error)));
    return i18n::exit_status::failed;
}

}  // namespace

int main(int argc, char** argv) {
    // SDL's title and message boxes take UTF-8, whatever the locale's own code set.
    i18n::set_up("UTF-8");
    if (argc == 2 && std::strcmp(argv[1], "--open-reports") == 0) return open_reports_folder();
    // biorhythm hands its own arguments on: --window, or --desktop-run from the launcher.
    const bool launcher_run = argc == 2 && std::strcmp(argv[1], "--desktop-run") == 0;
    return run_in_window(launcher_run);
}
