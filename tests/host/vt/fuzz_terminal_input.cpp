// Fuzz target: any tty bytes, cut into reads at any points and times, decode and translate to
// the PC's input without a fault, and the decoder is always left able to read the next plain key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/vt/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::vt::InputDecoder decoder;
    host::vt::InputTranslator translator;
    // Inputs whose first byte has its top bit set are read as from a single-byte terminal,
    // whose bytes 0x80..0xFF stand here for Cyrillic letters and signs.
    if (size > 0 && (data[0] & 0x80) != 0) {
        std::array<char32_t, 128> characters{};
        for (size_t i = 0; i < characters.size(); ++i)
            characters[i] = static_cast<char32_t>(0x400 + i);
        decoder.read_single_byte_code_set(characters);
    }
    int64_t now = 0;
    size_t at = 0;
    // The first byte of each chunk says how long the chunk is and how much time passes.
    while (at < size) {
        const uint8_t control = data[at++];
        const size_t length = std::min<size_t>(control & 0x1F, size - at);
        now += (control >> 5) * 9;
        translator.translate(
            decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now));
        at += length;
    }
    // Any leftover is settled after the silence; then a plain key must come through alone.
    now += host::vt::InputDecoder::escape_timeout_ms;
    translator.translate(decoder.expire(now));
    if (decoder.deadline_ms()) std::abort();
    const auto events = translator.translate(decoder.feed("a", now + 1));
    if (events.size() != 1 || events[0].kind != host::vt::InputEvent::Kind::key ||
        events[0].key.word != 0x1E61)
        std::abort();
    return 0;
}
