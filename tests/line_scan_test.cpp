#include "document/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

std::string Show(const LineScan& scan) {
  return "end " + std::to_string(scan.End) + ", equals " + std::to_string(scan.Equals) +
         (scan.SeveralEquals ? ", several" : ", one or none");
}

// The scan as its statement reads, one unit at a time.
template <typename Unit>
LineScan Plainly(std::basic_string_view<Unit> text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && text[end] != Unit('\r') && text[end] != Unit('\n')) ++end;
  const std::basic_string_view<Unit> line = text.substr(start, end - start);
  const std::size_t equals = line.find(Unit('='));
  if (equals == line.npos) return {end, end, false};
  return {end, start + equals, line.find(Unit('='), equals + 1) != line.npos};
}

// A copy in a buffer of exactly its size, so that a read past the end of the
// text is a heap overflow under the sanitizers.
template <typename Unit>
std::unique_ptr<Unit[]> ExactCopy(std::basic_string_view<Unit> text) {
  auto copy = std::make_unique<Unit[]>(text.size());
  std::copy(text.begin(), text.end(), copy.get());
  return copy;
}

bool Sse2Runs() {
#ifdef TARNWICK_HAS_SSE2_SCAN
  return ProcessorHasSse2();
#else
  return false;
#endif
}

// Every form of the scan gives what the statement gives, at every start.
template <typename Unit>
void ExpectEveryScanAgrees(std::basic_string_view<Unit> text, std::size_t start) {
  const auto copy = ExactCopy(text);
  const std::string expected = Show(Plainly(text, start));
  EXPECT_EQ(Show(ScanLineScalar(copy.get(), start, text.size())), expected) << "scalar";
#ifdef TARNWICK_HAS_SSE2_SCAN
  if (Sse2Runs()) {
    EXPECT_EQ(Show(ScanLineSse2(copy.get(), start, text.size())), expected) << "SSE2";
  }
#endif
  EXPECT_EQ(Show(ScanLine(copy.get(), start, text.size())), expected) << "ScanLine";
}

std::u16string Wide(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) units.push_back(static_cast<unsigned char>(byte));
  return units;
}

// Runs of a, so that a case can place a unit just before, at or after a block edge.
std::string As(std::size_t count) { return std::string(count, 'a'); }

// The pieces one after another (appended, since GCC 12 at -O3 takes a literal
// put before a string for an overlapping copy).
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

struct ScanCase {
  std::string Name;
  std::string Text;  // also scanned as UTF-16, each byte one code unit
  std::size_t Start;
  std::size_t End;
  std::size_t Equals;
  bool Several;
};

void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.Name; }

class LineScanCases : public testing::TestWithParam<ScanCase> {};

TEST_P(LineScanCases, FindTheLineEndAndItsFirstEquals) {
  const ScanCase& row = GetParam();
  const LineScan expected{row.End, row.Equals, row.Several};
  EXPECT_EQ(Show(Plainly(std::string_view(row.Text), row.Start)), Show(expected));
  {
    SCOPED_TRACE("bytes");
    ExpectEveryScanAgrees(std::string_view(row.Text), row.Start);
  }
  {
    SCOPED_TRACE("UTF-16");
    const std::u16string wide = Wide(row.Text);
    ExpectEveryScanAgrees(std::u16string_view(wide), row.Start);
  }
}

std::vector<ScanCase> ScanCases() {
  return {
      {"EmptyText", "", 0, 0, 0, false},
      {"NoLineEnd", "abc", 0, 3, 3, false},
      {"StartAtTheEnd", "abc", 3, 3, 3, false},
      {"Cr", "ab\rcd", 0, 2, 2, false},
      {"Lf", "ab\ncd", 0, 2, 2, false},
      {"CrLf", "ab\r\ncd", 0, 2, 2, false},
      {"LfCr", "a\n\rb", 0, 1, 1, false},
      {"StartOnALineEnd", "ab\r\ncd", 3, 3, 3, false},
      {"StartAfterALineEnd", "ab\r\ncd=", 4, 7, 6, false},
      {"EqualsFirst", "=abc", 0, 4, 0, false},
      {"EqualsLast", "abc=", 0, 4, 3, false},
      {"TwoEquals", "a=b=c", 0, 5, 1, true},
      {"ThreeEquals", "a===", 0, 4, 1, true},
      {"LineEndBeforeTheSecondEquals", "a=b\nc=d", 0, 3, 1, false},
      {"LineEndBeforeAnyEquals", "ab\n=c", 0, 2, 2, false},
      {"NulIsOrdinary", "a\0=b\0"s, 0, 5, 2, false},
      {"BytesPastAsciiAreNoDelimiters", "\x8D\x8A\xBD=\x8D", 0, 5, 3, false},
      {"EqualsAtTheLastUnitOfABlock", Joined({As(15), "=b"}), 0, 17, 15, false},
      {"EqualsAtTheFirstUnitOfABlock", Joined({As(16), "=b"}), 0, 18, 16, false},
      {"EqualsAtTheLastUnitOfASecondBlock", Joined({As(31), "="}), 0, 32, 31, false},
      {"TwoEqualsInOneBlock", Joined({"ab=c=d", As(20)}), 0, 26, 2, true},
      {"TwoEqualsAtTheEdgeOfOneBlock", Joined({As(14), "==", As(4)}), 0, 20, 14, true},
      {"SecondEqualsInTheNextBlock", Joined({"a=", As(14), "=x"}), 0, 18, 1, true},
      {"SecondEqualsTwoBlocksLater", Joined({"=", As(40), "="}), 0, 42, 0, true},
      {"EqualsAndItsLineEndInLaterBlocks", Joined({As(20), "=", As(20), "\n="}), 0, 41, 20, false},
      {"LineEndAtTheFirstUnitOfABlock", Joined({"a=", As(14), "\n="}), 0, 16, 1, false},
      {"LineEndRightAfterTheEqualsOfABlock", Joined({As(15), "=\r="}), 0, 16, 15, false},
      {"TextEndsRightAfterABlock", As(16), 0, 16, 16, false},
      {"TextEndsRightAfterTwoBlocks", Joined({As(31), "="}), 1, 32, 31, false},
      {"TextEndsRightAfterABlockWithTwoEquals", Joined({"=", As(14), "="}), 0, 16, 0, true},
      {"TailAfterABlockHoldsTheSecondEquals", Joined({"=", As(16), "="}), 0, 18, 0, true},
      {"TailAfterABlockHoldsTheLineEnd", Joined({"=", As(16), "\n="}), 0, 17, 0, false},
      {"StartInsideABlock", Joined({"x=", As(20), "=", As(10)}), 2, 33, 22, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Texts, LineScanCases, testing::ValuesIn(ScanCases()), test::RowName());

// Code units whose low or high byte is CR, LF or "=" are none of them.
TEST(LineScan, WideUnitsHoldingDelimiterBytesAreOrdinary) {
  const std::u16string text =
      u"\u0D3D\u3D0D\u0A00\n\u3D00\u3D3D\u0D0A\u3D0A\u0A3D=\u0D00\u3D00\u3D3D\u0A0A\u3D0D=x";
  const auto copy = ExactCopy(std::u16string_view(text));
  const LineScan expected{text.size(), 9, true};
  EXPECT_EQ(Show(ScanLine(copy.get(), 4, text.size())), Show(expected));
  for (std::size_t start = 0; start <= text.size(); ++start) {
    SCOPED_TRACE(start);
    ExpectEveryScanAgrees(std::u16string_view(text), start);
  }
}

// One "=", a second one and a line end, each at every place of three blocks.
TEST(LineScan, EveryPlaceAroundTheBlockEdges) {
  constexpr std::size_t kLength = 48;
  for (std::size_t first = 0; first < kLength; ++first) {
    for (std::size_t second = first; second <= kLength; ++second) {
      for (const std::size_t end : {first + 1, second, std::size_t{kLength}, std::size_t{40}}) {
        std::string text = As(kLength);
        if (second < kLength) text[second] = '=';
        if (end < kLength) text[end] = "\r\n"[end % 2];
        text[first] = '=';
        SCOPED_TRACE(text);
        ExpectEveryScanAgrees(std::string_view(text), 0);
        const std::u16string wide = Wide(text);
        ExpectEveryScanAgrees(std::u16string_view(wide), 0);
        if (HasFailure()) return;
      }
    }
  }
}

// Seeded texts of the units that matter, scanned from every start.
template <typename Unit>
void ExpectRandomTextsAgree(const std::vector<Unit>& alphabet) {
  std::mt19937 engine(20261216);
  for (int round = 0; round < 1500; ++round) {
    std::basic_string<Unit> text(engine() % 80, Unit('a'));
    // Some texts are mostly one unit, so that long runs without a delimiter come up.
    const std::size_t spread = 1 + engine() % alphabet.size();
    for (Unit& unit : text) unit = alphabet[engine() % spread];
    for (std::size_t start = 0; start <= text.size(); ++start) {
      ExpectEveryScanAgrees(std::basic_string_view<Unit>(text), start);
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << text.size() << " units";
      return;
    }
  }
}

TEST(LineScan, RandomBytes) {
  ExpectRandomTextsAgree(std::vector<char>{'a', '=', '\r', '\n', ' ', '\t'});
}

TEST(LineScan, RandomCodeUnits) {
  ExpectRandomTextsAgree(
      std::vector<char16_t>{u'a', u'=', u'\r', u'\n', u' ', u'\t', u'\u3D0D', u'\u0A3D'});
}

}  // namespace
}  // namespace tarnwick
