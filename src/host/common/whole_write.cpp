// The whole of some bytes written to an open descriptor.
#include "host/common/whole_write.h"

#include <unistd.h>

#include <cerrno>

namespace host::common {

int write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace host::common
