// Golden file comparison for text and images, with the actual output left beside the golden.
#include "golden.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace test_support {

namespace {

// Only the exact value "1" turns accepting on; an unset variable, an empty one or "true" leaves
// the comparison running. The variable is read anew on each call.
bool accepting() {
    const char* accept = std::getenv("BIORHYTHM_ACCEPT_GOLDEN");
    return accept && std::string_view(accept) == "1";
}

// A new golden may start a new area's folder.
bool write_golden(const std::filesystem::path& golden, const std::vector<uint8_t>& bytes) {
    // The error code overload keeps a failed creation from throwing. If the folder really is
    // unusable, the write below fails and its result reaches the caller.
    std::error_code ignored;
    std::filesystem::create_directories(golden.parent_path(), ignored);
    return write_file(golden.string(), bytes);
}

// Stays in the golden's folder and drops only the last extension, so "a/b.txt" with ".actual.txt"
// gives "a/b.actual.txt".
std::filesystem::path with_suffix(const std::filesystem::path& golden, const std::string& suffix) {
    std::filesystem::path p = golden;
    p.replace_filename(golden.stem().string() + suffix);
    return p;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string how_to_accept(const std::filesystem::path& golden, const std::filesystem::path& actual,
                          Golden whose) {
    if (whose == Golden::theirs) {
        return ". That golden file belongs to another area's tests; mend the code, or accept "
               "it there.";
    }
    return ". If the new output is right, accept it with: cp " + actual.string() + " " +
           golden.string() + " (or run the test with BIORHYTHM_ACCEPT_GOLDEN=1).";
}

// The result has the size of the actual image. With unequal sizes no pixel positions correspond,
// so the whole picture turns red.
RgbImage diff_image(const RgbImage& expected, const RgbImage& actual) {
    RgbImage diff{actual.width, actual.height, std::vector<uint32_t>(actual.pixels.size())};
    const bool same_size = expected.width == actual.width && expected.height == actual.height;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        const uint32_t a = actual.pixels[i];
        // The size test must come first: it short-circuits the read of expected.pixels, which may
        // be shorter than the actual image.
        if (same_size && expected.pixels[i] == a) {
            // A quarter of the brightness: the picture shows where the differences sit.
            const uint32_t grey = (((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 12;
            // White sums to 765 and gives 63, so the grey fits in its byte and can't spill into
            // the next channel.
            diff.pixels[i] = grey << 16 | grey << 8 | grey;
        } else {
            diff.pixels[i] = 0xFF0000;
        }
    }
    return diff;
}

}  // namespace

std::filesystem::path golden_path(const std::string& area, const std::string& file) {
    return std::filesystem::path(BIORHYTHM_SOURCE_DIR) / "tests" / "golden" / area / file;
}

// Returns an empty string on a match, or after accepting, and otherwise a message for the test to
// report.
std::string compare_with_golden(const std::filesystem::path& golden, const std::string& actual,
                                Golden whose) {
    const std::filesystem::path actual_path =
        with_suffix(golden, ".actual" + golden.extension().string());
    // Another area's golden is compared even while accepting, so a run can't overwrite it from
    // here.
    if (whose == Golden::ours && accepting()) {
        std::error_code ignored;
        // An output left by an earlier failed run would be stale once the golden is replaced.
        std::filesystem::remove(actual_path, ignored);
        return write_golden(golden, bytes_of(actual)) ? "" : "cannot write " + golden.string();
    }
    const auto bytes = read_file(golden.string());
    const std::string expected = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    // A missing golden also yields an empty expected text, so without the test of bytes an empty
    // output would pass against no file.
    if (bytes && expected == actual) return "";
    write_file(actual_path.string(), bytes_of(actual));
    // Stops at the end of the shorter text, so a pure prefix reports the shorter length. For
    // "a\nb" against "a\nc" the byte is 2, counted from 0, and the line is 2, counted from 1.
    const auto first =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto at = static_cast<size_t>(first.second - actual.begin());
    const auto line = std::count(actual.begin(), first.second, '\n') + 1;
    const std::string what =
        bytes ? " differs from byte " + std::to_string(at) + " (line " + std::to_string(line) + ")"
              : " is missing";
    return golden.string() + what + "; the actual output is in " + actual_path.string() +
           how_to_accept(golden, actual_path, whose);
}

std::string compare_with_golden(const std::filesystem::path& golden, const RgbImage& actual,
                                Golden whose) {
    if (whose == Golden::ours && accepting()) {
        return write_golden(golden, encode_png(actual)) ? "" : "cannot write " + golden.string();
    }
    const auto bytes = read_file(golden.string());
    // A missing file and one that doesn't decode both end up as nullopt and share one message.
    const auto expected = bytes ? decode_png(*bytes) : std::nullopt;
    std::string problem;
    if (!expected) {
        problem = "no readable golden image at " + golden.string();
    } else if (expected->width != actual.width || expected->height != actual.height) {
        problem = "golden image " + golden.string() + " has another size";
    } else {
        // Decoded pixels are compared, not file bytes, so a different PNG compression alone
        // doesn't fail. The size check above keeps the index valid for both images.
        size_t differing = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i)
            differing += expected->pixels[i] != actual.pixels[i] ? 1 : 0;
        if (differing == 0) return "";
        problem = std::to_string(differing) + " pixels differ from " + golden.string();
    }
    const std::filesystem::path actual_path = with_suffix(golden, ".actual.png");
    const std::filesystem::path diff_path = with_suffix(golden, ".actual.diff.png");
    write_file(actual_path.string(), encode_png(actual));
    // Without a decoded golden there is nothing to compare against, so no diff is written and the
    // message leaves it out.
    if (expected) write_file(diff_path.string(), encode_png(diff_image(*expected, actual)));
    return problem + "; actual picture written to " + actual_path.string() +
           (expected ? " and differences (red) to " + diff_path.string() : std::string()) +
           how_to_accept(golden, actual_path, whose);
}

}  // namespace test_support
