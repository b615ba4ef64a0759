// Screenshots and chart files: the display's PNG and writing it without losing a file.
#include "host/common/picture_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/png.h"
#include "host/common/whole_write.h"
#include "platform/machine/hardware.h"
#include "platform/machine/rasterizer.h"

namespace host::common {

namespace {

// The whole of `bytes` to an open descriptor, which is then synced (the data on the disk before
// the name points at it) and closed; 0 or the errno of the failure.
int write_all_and_close(int fd, const std::vector<uint8_t>& bytes) {
    int error = write_whole(
        fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    // A full disk may only be told at the close (NFS, for one).
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

WrittenFile written(const std::filesystem::path& path, int error) {
    return WrittenFile{path, error == 0 ? std::string() : std::string(std::strerror(error))};
}

// The folder a file of `path` is made in, for the new file written beside it.
std::filesystem::path folder_of(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// `bytes` in a new file in `folder`, under a name nobody else uses: its path, or the errno.
struct PartFile {
    std::filesystem::path path;
    int error = 0;
};
PartFile write_part_file(const std::filesystem::path& folder, const std::string& stem,
                         const std::vector<uint8_t>& bytes, mode_t mode) {
    std::string name = (folder / ("." + stem + ".part-XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return PartFile{{}, errno};
    // mkostemp makes it for its owner alone; it gets the mode the file it becomes would have.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return PartFile{{}, error};
    }
    const int error = write_all_and_close(fd, bytes);
    if (error != 0) {
        // A picture cut short is no picture: nobody is left wondering at half a file.
        ::unlink(name.c_str());
        return PartFile{{}, error};
    }
    return PartFile{name, 0};
}

// The mode of a new file: rw for everyone the umask leaves it to.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> unfit_target(const std::filesystem::path& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return std::nullopt;  // a new file, or the write will say
    if (S_ISDIR(s.st_mode)) return std::string(std::strerror(EISDIR));
    if (!S_ISREG(s.st_mode)) return std::string("not a regular file");
    return std::nullopt;
}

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
    const std::string first = screenshot_name(local, 1);
    const PartFile part = write_part_file(folder, first, bytes, new_file_mode());
    if (part.error != 0) return written(folder / first, part.error);
    // The whole picture is given its name, one nobody has, in one step.
    constexpr int attempts = 100;
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path path = folder / screenshot_name(local, attempt);
        int error = 0;
        if (::renameat2(AT_FDCWD, part.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
            0) {
            return written(path, 0);
        }
        error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system that cannot refuse to replace in a rename: a second link can.
            if (::link(part.path.c_str(), path.c_str()) == 0) {
                ::unlink(part.path.c_str());
                return written(path, 0);
            }
            error = errno;
        }
        if (error != EEXIST || attempt == attempts) {
            ::unlink(part.path.c_str());
            return written(path, error);
        }
    }
}

WrittenFile write_file(const std::filesystem::path& asked, const std::vector<uint8_t>& bytes) {
    if (const auto unfit = unfit_target(asked)) return WrittenFile{asked, *unfit};
    // Through a link, the file it names is the one replaced, and the link stays.
    std::filesystem::path path = asked;
    std::error_code error;
    if (std::filesystem::is_symlink(asked, error)) {
        const std::filesystem::path target = std::filesystem::canonical(asked, error);
        if (!error) path = target;
    }
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode();
    const PartFile part = write_part_file(folder_of(path), path.filename().string(), bytes, mode);
    if (part.error != 0) return written(asked, part.error);
    if (::rename(part.path.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(part.path.c_str());
        return written(asked, failure);
    }
    return written(asked, 0);
}

}  // namespace host::common
