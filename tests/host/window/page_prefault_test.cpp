// Pages faulted in ahead of the first frame: all of each buffer's, whatever its ends, and what
// the buffers held kept.
#include "host/window/page_prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::window {
namespace {

// Uses mincore on new anonymous mappings to check which pages prefaulting brings in. Each case
// hands buffers to PagePrefault or populate_pages, then compares the resident pages with those the
// buffers touch. Bytes are read only after that comparison, because a read would itself fault
// pages in. The test on a heap vector checks contents alone.
const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
// The furthest buffer below ends at byte 29 * page + 7, so pages 30 and 31 stay outside every
// case.
constexpr size_t mapped_pages = 32;

// A shared mapping of its own, as the window's pixels are, that the system has given no page.
struct FreshMapping {
    FreshMapping()
        : bytes(
              static_cast<unsigned char*>(mmap(nullptr, mapped_pages * page, PROT_READ | PROT_WRITE,
                                               MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {}
    ~FreshMapping() {
        // mmap reports failure as MAP_FAILED, not null, and the constructor doesn't throw, so
        // tests assert on bytes before using it.
        if (bytes != MAP_FAILED) munmap(bytes, mapped_pages * page);
    }
    // For each page of the mapping, whether the system has given it.
    std::vector<bool> resident() const {
        std::vector<unsigned char> in(mapped_pages);
        std::vector<bool> result(mapped_pages, false);
        if (mincore(bytes, mapped_pages * page, in.data()) != 0) return result;
        // Only the lowest bit of a mincore byte means resident; the others are reserved.
        for (size_t i = 0; i < mapped_pages; ++i) result[i] = (in[i] & 1) != 0;
        return result;
    }
    unsigned char* bytes;
};

struct Buffer {
    size_t offset;  // from the mapping's start, in bytes
    size_t length;
};

TEST(PagePrefault, EveryPageOfEachBufferIsGivenAndNoneAroundIt) {
    const struct {
        const char* what;
        std::vector<Buffer> buffers;
    } cases[] = {
        {"whole pages", {{page, 8 * page}}},
        {"one byte", {{5 * page + 17, 1}}},
        {"two bytes across a page's end", {{3 * page - 1, 2}}},
        {"unaligned at both ends", {{2 * page + 100, 6 * page + 5}}},
        {"two buffers, as the pixels and the picture",
         {{page, 3 * page}, {20 * page + 8, 9 * page}}},
        {"nothing", {{4 * page, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshMapping mapping;
        ASSERT_NE(mapping.bytes, MAP_FAILED);
        std::vector<bool> expected(mapped_pages, false);
        {
            PagePrefault prefault;
            std::vector<PagePrefault::Range> ranges;
            for (const Buffer& b : c.buffers) {
                ranges.push_back({mapping.bytes + b.offset, b.length});
                if (b.length == 0) continue;
                // Runs to the page of the last byte: offset 2 * page + 100 with length 6 * page +
                // 5 ends at 8 * page + 104, giving pages 2 to 8.
                for (size_t p = b.offset / page; p <= (b.offset + b.length - 1) / page; ++p) {
                    expected[p] = true;
                }
            }
            // The braced lists are fixed in length, so a case must hold one or two buffers.
            if (ranges.size() == 1) {
                prefault.start({ranges[0]});
            } else {
                prefault.start({ranges[0], ranges[1]});
            }
            prefault.finish();
        }
        EXPECT_EQ(mapping.resident(), expected);
        for (size_t i = 0; i < mapped_pages * page; ++i) ASSERT_EQ(mapping.bytes[i], 0) << i;
    }
}

TEST(PagePrefault, WhatTheBuffersHoldIsKeptAndTheDestructorWaits) {
    std::vector<uint8_t> held(40 * page + 123);
    // As 131 is odd, the bytes take all 256 values before repeating (7, 138, 13, ...), so a zeroed
    // page would show.
    for (size_t i = 0; i < held.size(); ++i) held[i] = static_cast<uint8_t>(i * 131 + 7);
    const std::vector<uint8_t> before = held;
    {
        PagePrefault prefault;
        prefault.start({{held.data() + 3, 10 * page}, {held.data() + 20 * page + 1, 19 * page}});
    }  // no finish(): the destructor waits for the threads
    EXPECT_EQ(held, before);
}

TEST(PopulatePages, GivesThePagesOfARangeAndKeepsTheirBytes) {
    FreshMapping mapping;
    ASSERT_NE(mapping.bytes, MAP_FAILED);
    // This write makes page 2 resident beforehand, so the call meets both a page in use and
    // untouched ones.
    mapping.bytes[2 * page + 9] = 0x5A;
    populate_pages(mapping.bytes + 2 * page, mapping.bytes + 6 * page);
    std::vector<bool> expected(mapped_pages, false);
    // The end address is exclusive: pages 2 to 5.
    for (size_t p = 2; p < 6; ++p) expected[p] = true;
    EXPECT_EQ(mapping.resident(), expected);
    EXPECT_EQ(mapping.bytes[2 * page + 9], 0x5A);
}

}  // namespace
}  // namespace host::window
