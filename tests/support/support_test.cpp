// The shared test helpers themselves: golden files of text and images, temporary folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "golden.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the helpers on real files in temporary folders: each golden test writes its own golden,
// checks that equal content passes, then changes the content and inspects both the message and the
// files left beside the golden. The mismatch checks need BIORHYTHM_ACCEPT_GOLDEN not to be 1,
// since accepting would make them pass as matches. The last test checks the temporary folder's own
// life cycle.
TEST(Golden, TextMismatchNamesTheFirstDifferenceAndLeavesTheActualBytes) {
    test_support::TempFolder folder("support_test");
    const fs::path golden = folder.path() / "report.tab";
    ASSERT_TRUE(test_support::write_file(golden.string(), {'a', '\n', 'b', '\n'}));
    EXPECT_EQ(test_support::compare_with_golden(golden, std::string("a\nb\n")), "");

    const std::string problem = test_support::compare_with_golden(golden, std::string("a\nc\n"));
    // Bytes count from 0 and lines from 1: 'b' against 'c' is byte 2, just after the first
    // newline.
    EXPECT_NE(problem.find("from byte 2 (line 2)"), std::string::npos) << problem;
    EXPECT_NE(problem.find("cp "), std::string::npos) << problem;
    const auto actual = test_support::read_file((folder.path() / "report.actual.tab").string());
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(std::string(actual->begin(), actual->end()), "a\nc\n");

    // Another area's golden is never accepted from here.
    const std::string theirs =
        test_support::compare_with_golden(golden, std::string("x"), test_support::Golden::theirs);
    EXPECT_NE(theirs.find("another area"), std::string::npos) << theirs;
    EXPECT_NE(test_support::compare_with_golden(folder.path() / "none.txt", std::string("x"))
                  .find("is missing"),
              std::string::npos);
}

TEST(Golden, ImageMismatchWritesActualAndDiffPictures) {
    test_support::TempFolder folder("support_test");
    const fs::path golden = folder.path() / "picture.png";
    // The second pixel is pure red on purpose, to tell an unchanged red pixel from a marked one in
    // the diff.
    test_support::RgbImage image{
        3, 2, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456}};
    ASSERT_TRUE(test_support::write_file(golden.string(), test_support::encode_png(image)));
    // The round trip is checked first, so that a later mismatch can't come from the encoder or
    // decoder.
    const auto decoded = test_support::decode_png(*test_support::read_file(golden.string()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, image.pixels);
    EXPECT_EQ(test_support::compare_with_golden(golden, image), "");

    // White becomes black in one pixel, so the count must be exactly 1.
    image.pixels[4] = 0x000000;
    const std::string problem = test_support::compare_with_golden(golden, image);
    EXPECT_NE(problem.find("1 pixels differ"), std::string::npos) << problem;
    const auto actual = test_support::decode_png(
        *test_support::read_file((folder.path() / "picture.actual.png").string()));
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->pixels, image.pixels);
    const auto diff = test_support::decode_png(
        *test_support::read_file((folder.path() / "picture.actual.diff.png").string()));
    ASSERT_TRUE(diff.has_value());
    EXPECT_EQ(diff->pixels[4], 0xFF0000u);
    // This pixel is red in both pictures and must come out dimmed.
    EXPECT_NE(diff->pixels[1], 0xFF0000u);
}

TEST(TempFolder, LivesUnderTheSystemTemporaryFolderAndIsRemovedWithItsFiles) {
    const fs::path start = fs::current_path();
    fs::path where;
    {
        // The inner scope ends the folder's life before the last checks, while where keeps its
        // path.
        test_support::TempFolder folder("support_test");
        where = folder.path();
        EXPECT_EQ(where.parent_path(), fs::temp_directory_path());
        folder.enter();
        EXPECT_EQ(fs::current_path(), where);
        // A relative name lands in the folder only because enter() changed the working folder.
        ASSERT_TRUE(test_support::write_file("inside.txt", {'x'}));
    }
    EXPECT_FALSE(fs::exists(where));
    EXPECT_EQ(fs::current_path(), start);
}

}  // namespace
