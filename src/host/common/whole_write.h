// The whole of some bytes written to an open descriptor, however many writes that takes.
#pragma once

#include <string_view>

namespace host::common {

// Writes every byte of `bytes` to `fd`, again after a signal or a partial write. Returns 0, or
// the errno of the write that failed (EIO for one that wrote nothing and said no error).
int write_whole(int fd, std::string_view bytes);

}  // namespace host::common
