// Fuzz target: tty bytes cut into reads at any points, with any time passing between reads
// (bytes already readable are never a silence), decode to exactly the events of one whole
// read: the same keys, characters, mouse reports and signals, then the same settling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/vt/input_decoder.h"

namespace {

bool same(const host::vt::TerminalEvent& a, const host::vt::TerminalEvent& b) {
    return a.kind == b.kind && a.key == b.key && a.modifiers.shift == b.modifiers.shift &&
           a.modifiers.ctrl == b.modifiers.ctrl && a.modifiers.alt == b.modifiers.alt &&
           a.character == b.character && a.buttons == b.buttons && a.column == b.column &&
           a.row == b.row && a.pressed == b.pressed && a.signal == b.signal;
}

void append(std::vector<host::vt::TerminalEvent>& to,
            const std::vector<host::vt::TerminalEvent>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

// The first byte seeds the cuts and pauses; the rest is what the terminal sent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto random = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };

    host::vt::InputDecoder whole;
    std::vector<host::vt::TerminalEvent> expected = whole.feed(bytes, 0);
    const int64_t end = int64_t{1} << 40;
    append(expected, whole.expire(end));

    host::vt::InputDecoder chunked;
    std::vector<host::vt::TerminalEvent> got;
    int64_t now = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = std::min<size_t>(1 + random() % 24, bytes.size() - at);
        // However long the program worked before reading on, the bytes were readable.
        now += random() % 3 == 0 ? random() % 5000 : random() % 30;
        // A host may look before the silence is due: that settles nothing.
        if (random() % 4 == 0) {
            const std::optional<int64_t> due = chunked.deadline_ms();
            if (due && now < *due) {
                if (!chunked.expire(now).empty()) std::abort();
            }
        }
        append(got, chunked.feed(bytes.substr(at, length), now));
        at += length;
    }
    append(got, chunked.expire(end));

    if (got.size() != expected.size()) std::abort();
    for (size_t i = 0; i < got.size(); ++i) {
        if (!same(got[i], expected[i])) std::abort();
    }
    if (chunked.deadline_ms() || whole.deadline_ms()) std::abort();
    return 0;
}
