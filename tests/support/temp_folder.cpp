// Temporary folders for tests: mkdtemp under the system's temporary folder (TMPDIR honoured).
#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test_support {

// Creates a uniquely named folder, optionally makes it the working folder, and on destruction goes
// back and deletes it. mkdtemp replaces the six X's in pattern itself, so path_ is taken
// afterwards.
TempFolder::TempFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Leaves the folder before removing it; the error_code forms keep the destructor from
    // throwing.
    if (previous_) std::filesystem::current_path(*previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::enter() {
    // Repeated calls keep the first working folder.
    if (!previous_) previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace test_support
