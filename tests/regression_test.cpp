// Regression tests of faults found by the fuzz targets and the scale runs,
// each named after what it caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// The scale run's 1 GiB input failed with the decoding error: ICU refuses a
// conversion of 2^30 units or more in one call, and the refusal read as "no
// text". The bytes here decode to 2^30 units, the fewest ICU refuses, and
// encode back from them; a GBK character straddles the seam between the first
// two pieces. Touching the gigabytes is most of its time, so the encoding
// goes into the input's own pages rather than a gigabyte more.
TEST(Regression, DefaultCodePageConvertsTextBeyondIcusOneCallLimit) {
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "a 32-bit process cannot hold the 3 GiB this needs";
  }
  test::CodePageScope gbk(936);
  constexpr std::size_t kIcuLimit = std::size_t{1} << 30;
  constexpr std::size_t kSize = kIcuLimit + 1;
  constexpr std::size_t kSeam = std::size_t{1} << 28;
  std::string bytes;
  // Room for the encoding's few units of slack as well.
  bytes.reserve(kSize + 64);
  bytes.assign(kSize, 'a');
  bytes[kSeam - 1] = '\xB2';  // 参 is B2 CE in GBK
  bytes[kSeam] = '\xCE';
  bytes[kSize - 1] = 'z';
  std::u16string text = platform::DecodeDefaultCodePage(bytes);
  ASSERT_EQ(text.size(), kIcuLimit);
  EXPECT_EQ(text[kSeam - 2], u'a');
  EXPECT_EQ(text[kSeam - 1], u'\u53C2');
  EXPECT_EQ(text[kSeam], u'a');
  EXPECT_EQ(text.back(), u'z');
  EXPECT_TRUE(platform::EncodeDefaultCodePage(text, bytes));
  text = std::u16string();
  ASSERT_EQ(bytes.size(), kSize) << "encodes back to as many bytes";
  EXPECT_EQ(std::string_view(bytes).substr(kSeam - 1, 2), "\xB2\xCE");
  EXPECT_EQ(bytes.back(), 'z');
  EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'a')), kSize - 3)
      << "every other byte encodes back to itself";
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
