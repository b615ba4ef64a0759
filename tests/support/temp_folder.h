// A fresh folder under the system's temporary folder for one test's files, removed afterwards,
// and the whole of a file the program wrote, read back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class TempFolder {
  public:
    // `name` prefixes the folder's name, so a folder left by a crash says whose it was.
    explicit TempFolder(const std::string& name = "biorhythm-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Makes the folder the working folder until destruction (the program reads and writes
    // its files in its working folder).
    void enter();

  private:
    std::filesystem::path path_;
    std::optional<std::filesystem::path> previous_;
};

// Every byte of the file; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

}  // namespace test_support
