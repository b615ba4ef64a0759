// A new buffer's pages taken from the system ahead of its first drawing, on threads of their own.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

namespace host::window {

// The window's pixels are shared memory that the system gives page by page as each is first
// written: for the first frame some seven hundred faults, more time than the drawing itself,
// and the picture rasterized for it two hundred more. Taken on other threads while the window
// host does its other work, they cost the first frame nothing. The buffers' content is kept.
class PagePrefault {
  public:
    PagePrefault() = default;
    ~PagePrefault() { finish(); }
    PagePrefault(const PagePrefault&) = delete;
    PagePrefault& operator=(const PagePrefault&) = delete;

    // A buffer: its start and its length in bytes.
    using Range = std::pair<void*, size_t>;
    // Starts taking the pages of the buffers, which must stay mapped, and unwritten by anyone
    // else, until finish(). Where no thread can be started the pages are left to their first
    // writes.
    void start(std::initializer_list<Range> buffers);
    // Returns once every page is in: the buffer may then be drawn in, or freed.
    void finish();

  private:
    std::vector<std::thread> threads_;
};

// Every page of [begin, end) made present and writable, content kept: in one call where the
// system populates a range itself (Linux 5.14), else by writing each page's first byte back.
void populate_pages(unsigned char* begin, unsigned char* end);

}  // namespace host::window
