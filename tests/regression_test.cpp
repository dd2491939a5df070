// Regression tests of faults found by the fuzz targets and the scale runs,
// each named after what it caught.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/platform.h"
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

}  // namespace
}  // namespace tarnwick
