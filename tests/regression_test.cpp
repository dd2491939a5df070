// Regression tests of faults found by the fuzz targets and the scale runs,
// each named after what it caught.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// The scale run's 1 GiB input failed with the decoding error: ICU refuses a
// conversion of 2^30 units or more in one call, and the refusal read as "no
// text". A GBK character straddles the seam between two pieces here.
TEST(Regression, DefaultCodePageConvertsTextBeyondIcusOneCallLimit) {
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "a 32-bit process cannot hold the 4 GiB this needs";
  }
  test::CodePageScope gbk(936);
  constexpr std::size_t kSize = (std::size_t{1} << 30) + 5;
  constexpr std::size_t kSeam = std::size_t{1} << 28;
  std::string bytes(kSize, 'a');
  bytes[kSeam - 1] = '\xB2';  // 参 is B2 CE in GBK
  bytes[kSeam] = '\xCE';
  bytes[kSize - 1] = 'z';
  std::u16string text = platform::DecodeDefaultCodePage(bytes);
  ASSERT_EQ(text.size(), kSize - 1);
  EXPECT_EQ(text[kSeam - 2], u'a');
  EXPECT_EQ(text[kSeam - 1], u'\u53C2');
  EXPECT_EQ(text[kSeam], u'a');
  EXPECT_EQ(text.back(), u'z');
  std::string encoded;
  EXPECT_TRUE(platform::EncodeDefaultCodePage(text, encoded));
  text = std::u16string();
  EXPECT_TRUE(encoded == bytes) << "encodes back to the same bytes";
}

// The document fuzz target stopped on a section name read out of range: a
// shorter value in the last line had cut the text short of the empty name
// stored behind it, so a drop onto such a result failed.
TEST(Regression, ShorterValueBeforeAnEmptySectionNameIsSaved) {
  const test::ScratchDir dir;
  const test::ScratchDir capture;
  test::WriteBytes(dir.Path() / "ok.txt", "[S]\r\nx=12\r\n[]\r\n");
  test::WriteBytes(dir.Path() / "in.txt", "[S]\r\nx=5\r\n");
  const test::ProgramSetup setup{
      .WorkDir = dir.Path(), .Out = capture.Path() / "out.txt", .Err = capture.Path() / "err.txt"};
  ASSERT_EQ(test::RunMergeProgram({u"in.txt"}, setup), 0) << test::ReadBytes(setup.Err);
  const std::string mark = platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : "";
  EXPECT_EQ(test::ReadBytes(dir.Path() / "ok.txt"), mark + "[S]\r\nx=5\r\n\r\n[]\r\n\r\n");
}

}  // namespace
}  // namespace tarnwick
