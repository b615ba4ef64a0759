// Golden files of every suite, text and image alike: where they live, how they are compared,
// and the one rule for accepting new ones (BIORHYTHM_ACCEPT_GOLDEN=1).
#pragma once

#include <filesystem>
#include <string>

#include "png.h"

namespace test_support {

// tests/golden/<area>/<file> in the source tree.
std::filesystem::path golden_path(const std::string& area, const std::string& file);

// Whose golden a test compares with: its own, which it may accept, or another area's, which
// it only reads (the report's bio.tab goldens, checked again by the whole program).
enum class Golden { ours, theirs };

// Compare with a golden file; each returns an empty string when they match. On a difference
// the actual output is written beside the golden (<stem>.actual<ext>; for an image also
// <stem>.actual.diff.png with the differing pixels red) and the message says where, from
// which byte or how many pixels, and how to accept it. With BIORHYTHM_ACCEPT_GOLDEN=1 in the
// environment our own golden is written instead and the comparison passes.
std::string compare_with_golden(const std::filesystem::path& golden, const std::string& actual,
                                Golden whose = Golden::ours);
std::string compare_with_golden(const std::filesystem::path& golden, const RgbImage& actual,
                                Golden whose = Golden::ours);

}  // namespace test_support
