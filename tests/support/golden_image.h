// Golden image comparison: a mismatch writes the actual picture and a diff picture beside it.
#pragma once

#include <string>

#include "png.h"

namespace test_support {

// Compares `actual` with the PNG at golden_path (tests/golden/<area>/<name>.png). Returns an
// empty string when they match. Otherwise writes <name>.actual.png and <name>.actual.diff.png
// (differing pixels red over a dimmed copy) beside it and returns a message that says how to
// accept the new picture. With BIORHYTHM_ACCEPT_GOLDEN=1 in the environment the golden file
// is written instead and the comparison passes.
std::string compare_with_golden(const std::string& golden_path, const RgbImage& actual);

}  // namespace test_support
