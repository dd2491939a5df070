// Where the bytes of a file stop decoding, as a failed load's extra line names
// it: the line as an editor counts it, the byte offset and the bytes.
#include "document/decoding_fault.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/test_support.h"

namespace tarnwick {
namespace {

// The row's name also becomes the test's name. An Expected without a value means that the bytes
// hold no fault.
struct FaultCase {
  const char* Name;
  std::string Bytes;
  std::optional<DecodingFault> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultCase. Without it a failure would show the row as raw bytes.
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.Name; }

const auto kUtf8 = DecodingFaultKind::IllFormedUtf8;

class FindsDecodingFault : public testing::TestWithParam<FaultCase> {};

TEST_P(FindsDecodingFault, AtItsLineAndByte) {
  const std::optional<DecodingFault> found = FindDecodingFault(GetParam().Bytes);
  const std::optional<DecodingFault>& expected = GetParam().Expected;
  // This has to stop the test on a mismatch, because the lines below dereference found.
  ASSERT_EQ(found.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_EQ(found->Kind, expected->Kind);
  EXPECT_EQ(found->Line, expected->Line);
  EXPECT_EQ(found->Byte, expected->Byte);
  EXPECT_EQ(found->Bytes, expected->Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FindsDecodingFault,
    testing::Values(
        FaultCase{"InTheFirstLine", "\xEF\xBB\xBF[K\xFF]\r\nv=1\r\n", {{kUtf8, 1, 5, "\xFF"}}},
        FaultCase{"TruncatedAtTheEndOfTheLastLine",
                  "\xEF\xBB\xBF[K]\r\nv=1\r\nw=\xE6\x96",
                  {{kUtf8, 3, 15, "\xE6\x96"}}},
        FaultCase{"AfterLoneCrs", "\xEF\xBB\xBF[K]\rv=1\r\rw=\x80\r\n", {{kUtf8, 4, 14, "\x80"}}},
        FaultCase{"LfThenCrIsTwoLineEnds", "\xEF\xBB\xBF[K]\n\rv=\xC3(", {{kUtf8, 3, 10, "\xC3"}}},
        FaultCase{"CrLfIsOneLineEnd",
                  "\xEF\xBB\xBF\r\n\r\n\xF0\x9F\x98",
                  {{kUtf8, 3, 7, "\xF0\x9F\x98"}}},
        FaultCase{"OverlongTwoBytes", "\xEF\xBB\xBF[K]\nv=\xC0\xAF", {{kUtf8, 2, 9, "\xC0"}}},
        FaultCase{"OverlongThreeBytes", "\xEF\xBB\xBFv=\xE0\x80\xAF", {{kUtf8, 1, 5, "\xE0"}}},
        FaultCase{"LoneContinuationByte", "\xEF\xBB\xBF\xE5\x90\x88\xBF", {{kUtf8, 1, 6, "\xBF"}}},
        FaultCase{"Surrogate", "\xEF\xBB\xBF[K]\r\nv=\xED\xA0\x80", {{kUtf8, 2, 10, "\xED"}}},
        FaultCase{"PastTheLastCodePoint", "\xEF\xBB\xBF\xF4\x90\x80\x80", {{kUtf8, 1, 3, "\xF4"}}},
        FaultCase{"OneByteAfterTheUtf16LEMark",
                  "\xFF\xFE"
                  "A",
                  {{DecodingFaultKind::LoneByteOfUtf16, 1, 2, "A"}}},
        FaultCase{"OneByteAfterTheUtf16BEMark",
                  "\xFE\xFF\n",
                  {{DecodingFaultKind::LoneByteOfUtf16, 1, 2, "\n"}}},
        FaultCase{"WellFormedUtf8", "\xEF\xBB\xBF[\xE5\x90\x88]\r\nv=\xF0\x9F\x98\x80\r\n", {}},
        FaultCase{"Utf8MarkAlone", "\xEF\xBB\xBF", {}},
        FaultCase{"Utf16WithThreeBytes",
                  std::string("\xFF\xFE"
                              "A\0B",
                              5),
                  {}},
        FaultCase{"DefaultCodePageNeverFails", "[K]\r\nv=\xFF\xC0\r\n", {}},
        FaultCase{"Empty", "", {}}),
    test::RowName());

}  // namespace
}  // namespace tarnwick
