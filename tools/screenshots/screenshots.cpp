// Runs biorhythm on a scripted request and saves what it showed: the form and the chart.
//
// Usage: screenshots <output folder>   (writes form.png and chart.png; run by `make screenshots`)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "host/scripted/scripted_host.h"
#include "platform/machine/hardware.h"
#include "platform/machine/machine.h"
#include "platform/machine/rasterizer.h"
#include "png.h"
#include "textscreen/console.h"

namespace {

namespace fs = std::filesystem;

// What the EGA monitor showed, through the same rasterizer the window and browser use.
test_support::RgbImage render(const host::ShownScreen& screen) {
    std::vector<uint32_t> pixels;
    pc::rasterize(screen.display(), true, pixels);
    return test_support::RgbImage{pc::ega::width, pc::ega::height, std::move(pixels)};
}

bool save(const fs::path& path, const test_support::RgbImage& image) {
    if (test_support::write_file(path.string(), test_support::encode_png(image))) return true;
    std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: screenshots <output folder>\n", stderr);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    // The program writes bio.tab into its working folder; keep that away from the checkout.
    const fs::path work =
        fs::temp_directory_path() / ("biorhythm-screenshots-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::current_path(work);

    using namespace textscreen::scan_codes;
    host::ScriptedHost script;
    script.type("Ivan Petrov").extended(right);
    for (const char* part : {"1", "1", "1960", "29", "1", "1991", "3", "2", "1991"})
        script.type(part).extended(right);
    script.key(textscreen::key_codes::enter).type(" ").key(textscreen::key_codes::escape);

    pc::Machine machine;
    machine.set_host(&script);
    const int status = app::run_program(machine);
    machine.set_host(nullptr);
    fs::remove_all(work);
    if (status != 0) {
        std::fprintf(stderr, "screenshots: the scripted run ended with status %d\n", status);
        return 1;
    }

    // The chart is the last picture shown; the form is what came back after it.
    const auto& shown = script.shown();
    size_t chart = shown.size();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].graphics) chart = i;
    if (chart == shown.size() || chart + 1 == shown.size()) {
        std::fputs("screenshots: the run showed no chart\n", stderr);
        return 1;
    }
    const bool ok = save(out / "chart.png", render(shown[chart])) &&
                    save(out / "form.png", render(shown[chart + 1]));
    if (ok)
        std::printf("wrote %s and %s\n", (out / "form.png").c_str(), (out / "chart.png").c_str());
    return ok ? 0 : 1;
}
