// Golden image comparison with actual and diff pictures on failure.
#include "golden_image.h"

#include <cstdlib>
#include <string_view>

namespace test_support {

namespace {

// Either writes a picture out as the new golden or compares it pixel by pixel with the decoded old
// one. A match leaves no files behind. A mismatch saves the actual picture, plus a diff picture
// when the golden could be decoded, under names made from the golden's own, and the returned
// message tells where they went.
std::string with_suffix(const std::string& path, std::string_view suffix) {
    const std::string stem =
        path.size() > 4 && path.ends_with(".png") ? path.substr(0, path.size() - 4) : path;
    return stem + std::string(suffix);
}

// Matching white becomes 765 / 12 = 63, so 0x3F3F3F, and matching pure red becomes 0x151515, so
// red in the result marks a difference. When the sizes differ, every pixel is red.
RgbImage diff_image(const RgbImage& expected, const RgbImage& actual) {
    RgbImage diff{actual.width, actual.height, std::vector<uint32_t>(actual.pixels.size())};
    const bool same_size = expected.width == actual.width && expected.height == actual.height;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        const uint32_t a = actual.pixels[i];
        // same_size is tested first: with other dimensions index i would mean another place in
        // expected, or lie past its end.
        if (same_size && expected.pixels[i] == a) {
            // A quarter of the brightness: the picture shows where the differences sit.
            const uint32_t grey = (((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 12;
            diff.pixels[i] = grey << 16 | grey << 8 | grey;
        } else {
            diff.pixels[i] = 0xFF0000;
        }
    }
    return diff;
}

}  // namespace

std::string compare_with_golden(const std::string& golden_path, const RgbImage& actual) {
    const char* accept = std::getenv("BIORHYTHM_ACCEPT_GOLDEN");
    if (accept && std::string_view(accept) == "1") {
        return write_file(golden_path, encode_png(actual)) ? "" : "cannot write " + golden_path;
    }
    // A missing file and one that does not decode both leave expected empty.
    const auto bytes = read_file(golden_path);
    const auto expected = bytes ? decode_png(*bytes) : std::nullopt;
    std::string problem;
    size_t differing = 0;
    if (!expected) {
        problem = "no readable golden image at " + golden_path;
    } else if (expected->width != actual.width || expected->height != actual.height) {
        problem = "golden image " + golden_path + " has another size";
    } else {
        // Equal dimensions let one index serve both pixel lists.
        for (size_t i = 0; i < actual.pixels.size(); ++i)
            differing += expected->pixels[i] != actual.pixels[i] ? 1 : 0;
        if (differing == 0) return "";
        problem = std::to_string(differing) + " pixels differ from " + golden_path;
    }
    const std::string actual_path = with_suffix(golden_path, ".actual.png");
    const std::string diff_path = with_suffix(golden_path, ".actual.diff.png");
    write_file(actual_path, encode_png(actual));
    if (expected) write_file(diff_path, encode_png(diff_image(*expected, actual)));
    return problem + "; actual picture written to " + actual_path +
           (expected ? " and differences (red) to " + diff_path : std::string()) +
           ". If the new picture is right, accept it with: cp " + actual_path + " " + golden_path +
           " (or run the test with BIORHYTHM_ACCEPT_GOLDEN=1).";
}

}  // namespace test_support
