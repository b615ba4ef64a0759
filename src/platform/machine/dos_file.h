// A file the program writes through a C stream, as DOS gave it one, but on this computer's
// files: a write the file cannot take yet never blocks the process, the reason of a failed
// write is kept, a piece that did not reach the file whole is taken back out of it, and
// whether the file still has a name can be asked.
#pragma once

#include <cstdio>
#include <optional>

#include "platform/machine/machine.h"

namespace pc {

class DosFile {
  public:
    explicit DosFile(Machine& machine) : machine_(machine) {}
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Creates the file or empties it, open for reading and writing ("w+"), binary: the bytes
    // written are the bytes in the file. False, with error(), when it cannot be.
    bool create(const char* name);
    std::FILE* stream() const { return stream_; }

    // Ends a piece that belongs together (one report): hands it to the system and returns 0
    // when all of it reached the file. A file that takes nothing for now (a FIFO nobody reads
    // yet) is waited for through the Machine, where the host keeps the screen and answers
    // signals. When any of it did not (the disk is full), what did is
    // cut off again where a regular file ended after the last whole piece, so that the file
    // holds whole pieces only, and the errno that broke it is returned; the next piece is
    // written again, in case there is room by then.
    int end_piece();
    // False once the file has no name left: deleted, or its folder with it.
    bool still_named() const;
    // Closes; false when anything written did not reach the file. Harmless again.
    bool close();

    // The errno of the first write or open that failed, 0 when none did.
    int error() const { return error_; }
    bool failed() const { return failed_; }
    // The status a wait for room was ended with, when it was: the writes after it failed.
    std::optional<int> interrupted_by() const { return interrupted_by_; }

  private:
    static ssize_t write_bytes(void* cookie, const char* bytes, size_t size);
    static ssize_t read_bytes(void* cookie, char* bytes, size_t size);
    static int seek(void* cookie, off64_t* offset, int whence);
    static int close_fd(void* cookie);
    void fail(int error);

    Machine& machine_;
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    // The errno that broke the piece being written, 0 while it is whole. Once broken, the
    // rest of the piece is not written: bytes after a gap would belong to nothing.
    int piece_error_ = 0;
    // Where the file ended after the last whole piece.
    off64_t whole_end_ = 0;
    std::optional<int> interrupted_by_;
};

}  // namespace pc
