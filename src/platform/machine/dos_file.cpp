// The program's file streams over non-blocking descriptors, waiting through the Machine.
#include "platform/machine/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

namespace {
// How long one wait for room in the file lasts before the write is tried again; signals and
// input end such a wait at once.
constexpr int64_t retry_after_ms = 50;
}  // namespace

bool DosFile::create(const char* name) {
    close();
    failed_ = false;
    error_ = 0;
    piece_error_ = 0;
    whole_end_ = 0;
    interrupted_by_.reset();
    // Non-blocking, so that neither the open nor a write can hold the process: a FIFO is
    // opened at once, and waits for a reader only through write_bytes.
    fd_ = ::open(name, O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    const cookie_io_functions_t io{read_bytes, write_bytes, seek, close_fd};
    stream_ = fopencookie(this, "w+", io);
    if (!stream_) {
        fail(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void DosFile::fail(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
    if (piece_error_ == 0) piece_error_ = error;
}

ssize_t DosFile::write_bytes(void* cookie, const char* bytes, size_t size) {
    DosFile& file = *static_cast<DosFile*>(cookie);
    if (file.piece_error_ != 0) return static_cast<ssize_t>(size);  // dropped with its piece
    // Every byte or an error: the stream would drop what a short write left over unsaid (a
    // disk that fills up takes part of a write, then nothing).
    size_t done = 0;
    for (;;) {
        const ssize_t n = ::write(file.fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            if (done == size) return static_cast<ssize_t>(size);
            continue;
        }
        // Taken now: whatever runs next may leave another errno behind.
        const int error = n < 0 ? errno : EIO;
        if (error == EINTR) continue;
        if (error == EAGAIN) {
            // Once the run has ended nothing may wait: what the file does not take now is lost.
            if (const std::optional<int> ending = file.machine_.ending_status()) {
                if (!file.interrupted_by_) file.interrupted_by_ = ending;
            } else {
                try {
                    file.machine_.wait(file.machine_.now_ms() + retry_after_ms);
                    continue;
                } catch (const ProgramExit& exit) {
                    // Passed on at the program's next wait: an exception may not cross the C
                    // library's stream code.
                    file.interrupted_by_ = exit.status;
                    file.machine_.end_run_at_next_wait(exit.status);
                }
            }
        }
        file.fail(error);
        return static_cast<ssize_t>(done);  // short: the stream marks its error
    }
}

ssize_t DosFile::read_bytes(void* cookie, char* bytes, size_t size) {
    const ssize_t n = ::read(static_cast<DosFile*>(cookie)->fd_, bytes, size);
    return n < 0 ? -1 : n;
}

int DosFile::seek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<DosFile*>(cookie)->fd_, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int DosFile::close_fd(void* cookie) {
    DosFile& file = *static_cast<DosFile*>(cookie);
    const int result = ::close(file.fd_);
    if (result != 0) file.fail(errno);
    file.fd_ = -1;
    return result;
}

int DosFile::end_piece() {
    if (!stream_) return EBADF;
    std::fflush(stream_);
    const int error = piece_error_;
    if (error == 0) {
        const off64_t at = ::lseek64(fd_, 0, SEEK_CUR);
        if (at >= 0) whole_end_ = at;
        return 0;
    }
    // The stream has dropped its buffer; what reached a regular file of the broken piece is cut
    // off, and the next piece goes where this one began. A FIFO or a device cannot take bytes
    // back.
    std::clearerr(stream_);
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::ftruncate(fd_, whole_end_) != 0) fail(errno);
        ::fseeko(stream_, whole_end_, SEEK_SET);
    }
    piece_error_ = 0;
    return error;
}

bool DosFile::still_named() const {
    struct stat st {};
    return fd_ < 0 || (fstat(fd_, &st) == 0 && st.st_nlink > 0);
}

bool DosFile::close() {
    if (!stream_) return !failed_;
    std::fclose(stream_);
    stream_ = nullptr;
    return !failed_;
}

}  // namespace pc
