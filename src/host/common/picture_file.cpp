// Screenshots and chart files: the display's PNG and writing it without losing a file.
#include "host/common/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/common/png.h"
#include "platform/machine/hardware.h"
#include "platform/machine/rasterizer.h"

namespace host::common {

namespace {

// The whole of `bytes` to an open descriptor, which is closed; 0 or the errno of the failure.
int write_all_and_close(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A full disk may only be told at the close (NFS, for one).
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

WrittenFile written(const std::filesystem::path& path, int error) {
    return WrittenFile{path, error == 0 ? std::string() : std::string(std::strerror(error))};
}

}  // namespace

std::vector<uint8_t> display_png(const pc::Display& display, bool blink_visible, Packing packing) {
    if (display.graphics && display.enabled && display.surface &&
        display.surface->size() == static_cast<size_t>(pc::ega::width * pc::ega::height)) {
        return encode_palette_png(
            PaletteImage{pc::ega::width, pc::ega::height, *display.surface, display.palette_rgb},
            packing);
    }
    std::vector<uint32_t> pixels;
    pc::rasterize(display, blink_visible, pixels);
    return encode_png(pc::ega::width, pc::ega::height, pixels, packing);
}

std::string screenshot_name(const std::tm& t, int attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "biorhythm-%04d-%02d-%02d-%02d-%02d-%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string text = name;
    if (attempt > 1) {
        // Appended in two steps: GCC 12 warns (-Wrestrict) about a temporary "-" + string.
        text += '-';
        text += std::to_string(attempt);
    }
    return text + ".png";
}

WrittenFile save_screenshot(const std::filesystem::path& folder, std::time_t when,
                            const std::vector<uint8_t>& bytes) {
    std::tm local{};
    localtime_r(&when, &local);
    constexpr int attempts = 100;
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path path = folder / screenshot_name(local, attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const int error = write_all_and_close(fd, bytes);
            // A picture cut short is no picture: nobody is left wondering at half a file.
            if (error != 0) ::unlink(path.c_str());
            return written(path, error);
        }
        if (errno != EEXIST || attempt == attempts) return written(path, errno);
    }
}

WrittenFile write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return written(path, errno);
    return written(path, write_all_and_close(fd, bytes));
}

}  // namespace host::common
