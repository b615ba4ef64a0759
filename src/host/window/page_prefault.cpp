// The window's pixels faulted in on helper threads before the first frame is drawn in them.
#include "host/window/page_prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace host::window {

namespace {

// Two threads took a 960x720 window's pages in 0.87 ms where one took 1.33 ms; more gained
// little on a 15-core machine.
constexpr size_t thread_count = 2;

size_t page_size() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

}  // namespace

void populate_pages(unsigned char* begin, unsigned char* end) {
    if (begin >= end) return;
#ifdef MADV_POPULATE_WRITE
    if (madvise(begin, static_cast<size_t>(end - begin), MADV_POPULATE_WRITE) == 0) return;
#endif
    // An older kernel: a write to each page, of the byte it holds.
    const size_t page = page_size();
    for (volatile unsigned char* p = begin; p < end; p += page) *p = *p;
}

void PagePrefault::start(std::initializer_list<Range> buffers) {
    finish();
    // Each thread takes its share of every buffer, in whole pages, as madvise takes them: a
    // buffer's first and last pages hold some of it, so they are mapped.
    const size_t page = page_size();
    std::vector<std::pair<unsigned char*, unsigned char*>> shares[thread_count];
    for (const auto& [data, bytes] : buffers) {
        if (!data || bytes == 0) continue;
        const uintptr_t first = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
        const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
        const size_t pages = (last - first) / page;
        const size_t share = (pages + thread_count - 1) / thread_count;
        for (size_t i = 0; i < thread_count && i * share < pages; ++i) {
            shares[i].emplace_back(
                reinterpret_cast<unsigned char*>(first + i * share * page),
                reinterpret_cast<unsigned char*>(first + std::min(pages, (i + 1) * share) * page));
        }
    }
    for (auto& share : shares) {
        if (share.empty()) continue;
        try {
            threads_.emplace_back([ranges = std::move(share)] {
                for (const auto& [begin, end] : ranges) populate_pages(begin, end);
            });
        } catch (const std::system_error&) {
            return;  // the rest is faulted in by the drawing
        }
    }
}

void PagePrefault::finish() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace host::window
