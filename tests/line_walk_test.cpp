/*
 * Checks that LineWalk cuts a text into the same lines as a plain reading, one unit at a time,
 * with the same trimmed bounds, first "=" and end. Each line is turned into a short string, so
 * that whole walks compare as lists and print readably. A text is walked with every form of the
 * block masks that was built and that the processor runs, mostly both as bytes and as UTF-16. The
 * masks are also compared directly with the scalar form, whose own bits one test pins by hand.
 */
#include "document/line_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_masks.h"
#include "platform/processor_level.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

// The pieces one after another (appended, since GCC 12 at -O3 takes a literal
// put before a string for an overlapping copy).
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

// The bounds are half open, so " a=b " shows as "[1, 4) equals 2 end 5". The expected strings in
// WalkCases are written in this form and must change along with it.
std::string Show(const LineShape& shape) {
  return Joined({"[", std::to_string(shape.First), ", ", std::to_string(shape.Last), ") equals ",
                 std::to_string(shape.Equals), shape.SeveralEquals ? " several" : "", " end ",
                 std::to_string(shape.End)});
}

// Without the unsigned cast a negative char such as 0xA0 would count as a blank.
template <typename Unit>
bool Blank(Unit unit) {
  return static_cast<std::make_unsigned_t<Unit>>(unit) <= 0x20U;
}

// The lines as the rules read, one unit at a time: CR LF, a lone CR and a lone
// LF each end one line; the line loses its blanks at both ends.
template <typename Unit>
std::vector<std::string> PlainShapes(std::basic_string_view<Unit> text) {
  std::vector<std::string> shapes;
  // Ends once start reaches the size, so a text that ends in a line end has no further empty line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start;
    while (end < text.size() && text[end] != Unit('\r') && text[end] != Unit('\n')) ++end;
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && Blank(text[first])) ++first;
    while (last > first && Blank(text[last - 1])) --last;
    const std::basic_string_view<Unit> line = text.substr(start, end - start);
    const std::size_t equals = line.find(Unit('='));
    // The npos test has to come first: npos + 1 wraps to 0, and the search would start over from
    // the front.
    const bool several = equals != line.npos && line.find(Unit('='), equals + 1) != line.npos;
    // An empty or blank line has both bounds at its end: four blanks before an LF give [4, 4).
    if (first == last) first = last = end;
    // A line without "=" reports its end in that place, so Equals can be used as a bound without a
    // special value.
    shapes.push_back(Show({first, last, equals == line.npos ? end : start + equals, end, several}));
    start = end;
    // CR before LF makes CR LF one line end; in LF CR the CR is left over and ends an empty line
    // of its own.
    if (start < text.size() && text[start] == Unit('\r')) ++start;
    if (start < text.size() && text[start] == Unit('\n')) ++start;
  }
  return shapes;
}

// A copy in a buffer of exactly its size, so that a read past the end of the
// text is a heap overflow under the sanitizers.
template <typename Unit>
std::unique_ptr<Unit[]> ExactCopy(std::basic_string_view<Unit> text) {
  auto copy = std::make_unique<Unit[]>(text.size());
  std::copy(text.begin(), text.end(), copy.get());
  return copy;
}

// The copy is declared before the walk and so outlives it, which matters because the walk is given
// only a pointer and a size. More is asked before each Next, so an empty text gives no lines.
template <typename Unit, typename MakeMasks>
std::vector<std::string> WalkedShapes(std::basic_string_view<Unit> text, MakeMasks makeMasks) {
  const auto copy = ExactCopy(text);
  std::vector<std::string> shapes;
  for (LineWalk<Unit, MakeMasks> walk(copy.get(), text.size(), makeMasks); walk.More();) {
    shapes.push_back(Show(walk.Next()));
  }
  return shapes;
}

// Relies on the levels being declared in rising order: a processor at Avx2 passes the test for
// Sse2 too.
bool LevelRuns(platform::ProcessorLevel level) {
  return platform::CurrentProcessorLevel() >= level;
}

// Calls check with each form of the masks that this processor runs, and its name.
template <typename Check>
void ForEachMasks(Check check) {
  // This form has no condition, so every machine checks at least one walk.
  check(ScalarBlockMasks{}, "scalar");
#ifdef TARNWICK_HAS_SSE2_SCAN
  // The macro decides whether the form is compiled, the level whether it may run; an instruction
  // the processor lacks would end the whole test program.
  if (LevelRuns(platform::ProcessorLevel::Sse2)) check(Sse2BlockMasks{}, "SSE2");
#endif
#ifdef TARNWICK_HAS_AVX2
  if (LevelRuns(platform::ProcessorLevel::Avx2)) check(Avx2BlockMasks{}, "AVX2");
#endif
}

// Every form of the walk finds the lines that the rules find.
template <typename Unit>
void ExpectEveryWalkAgrees(std::basic_string_view<Unit> text) {
  const std::vector<std::string> expected = PlainShapes(text);
  ForEachMasks([&](auto makeMasks, const char* name) {
    EXPECT_EQ(WalkedShapes(text, makeMasks), expected) << name;
  });
}

// The cast keeps \xA0 at U+00A0 where char is signed, and one unit per byte keeps the offsets
// equal in both widths.
std::u16string Wide(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) units.push_back(static_cast<unsigned char>(byte));
  return units;
}

// Each trace ends with its block, so a failure names only the width it belongs to.
void ExpectBothWidthsAgree(const std::string& text) {
  {
    SCOPED_TRACE("bytes");
    ExpectEveryWalkAgrees(std::string_view(text));
  }
  {
    SCOPED_TRACE("UTF-16");
    const std::u16string wide = Wide(text);
    ExpectEveryWalkAgrees(std::u16string_view(wide));
  }
}

struct WalkCase {
  std::string Name;
  std::string Text;  // also walked as UTF-16, each byte one code unit
  std::vector<std::string> Expected;
};

void PrintTo(const WalkCase& row, std::ostream* out) { *out << row.Name; }

class LineWalkCases : public testing::TestWithParam<WalkCase> {};

// The plain reading is held to the written rows first, since the later tests take their expected
// lines from it.
TEST_P(LineWalkCases, FindTheLinesTheirBoundsAndTheirEquals) {
  const WalkCase& row = GetParam();
  EXPECT_EQ(PlainShapes(std::string_view(row.Text)), row.Expected);
  ExpectBothWidthsAgree(row.Text);
}

std::string As(std::size_t count) { return std::string(count, 'a'); }

// Blocks are 64 units, so As(63) puts the next unit last in its block: there CR is unit 63, LF is
// unit 64, and the next line must start at 65. In the last row the x stands at 61 + 3 + 70 = 134
// and the text ends at 203.
std::vector<WalkCase> WalkCases() {
  return {
      {"EmptyText", "", {}},
      {"NoLineEnd", " a=b ", {"[1, 4) equals 2 end 5"}},
      {"CrLfLoneCrLoneLf",
       "a\r\nb\rc\nd",
       {"[0, 1) equals 1 end 1", "[3, 4) equals 4 end 4", "[5, 6) equals 6 end 6",
        "[7, 8) equals 8 end 8"}},
      {"LfCrIsTwoLineEnds",
       "a\n\rb",
       {"[0, 1) equals 1 end 1", "[2, 2) equals 2 end 2", "[3, 4) equals 4 end 4"}},
      {"CrLfAtTheEndEndsTheLastLine", "a\r\n", {"[0, 1) equals 1 end 1"}},
      {"CrCrLf", "\r\r\n", {"[0, 0) equals 0 end 0", "[1, 1) equals 1 end 1"}},
      {"BlankLine", " \t\0 \n"s, {"[4, 4) equals 4 end 4"}},
      {"SeveralEquals", "a==\nb=c", {"[0, 3) equals 1 several end 3", "[4, 7) equals 5 end 7"}},
      {"BytesPastAsciiAreMarks", "\xA0=\x85\n", {"[0, 3) equals 1 end 3"}},
      {"CrAtTheLastUnitOfABlockLfAtTheFirst",
       Joined({As(63), "\r\n="}),
       {"[0, 63) equals 63 end 63", "[65, 66) equals 65 end 66"}},
      {"LineEndsAtTheLastUnitOfABlock",
       Joined({As(63), "\n=", As(70)}),
       {"[0, 63) equals 63 end 63", "[64, 135) equals 64 end 135"}},
      {"LineStartsAtTheFirstUnitOfABlock",
       Joined({As(63), "\n", As(64), "\n"}),
       {"[0, 63) equals 63 end 63", "[64, 128) equals 128 end 128"}},
      {"LineOfThreeBlocks",
       Joined({" ", As(70), "=", As(70), "= \n"}),
       {"[1, 143) equals 71 several end 144"}},
      {"BlanksAcrossABlockEdge",
       Joined({As(60), "\n   ", std::string(70, ' '), "x  ", std::string(66, ' ')}),
       {"[0, 60) equals 60 end 60", "[134, 135) equals 203 end 203"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Texts, LineWalkCases, testing::ValuesIn(WalkCases()), test::RowName());

// Each piece at every place of three blocks, alone and with a line end after it.
TEST(LineWalk, EveryPlaceAroundTheBlockEdges) {
  const std::vector<std::string> pieces = {"\r", "\n", "\r\n", "\n\r", "=", "==", " ", "\t="};
  // The lengths lie at and beside multiples of 64, so texts end with a full block, one unit short
  // of it or a little past it.
  for (const std::size_t length : {std::size_t{63}, std::size_t{64}, std::size_t{65},
                                   std::size_t{128}, std::size_t{130}, std::size_t{192}}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const std::string& piece : pieces) {
        for (const std::size_t endAt :
             {at + 1, at + 2, std::size_t{63}, std::size_t{64}, std::size_t{127}, length}) {
          std::string text = As(length);
          // An endAt at or past the length leaves the text without this line end. It is written
          // before the piece, so the piece wins where the two overlap.
          if (endAt < length) text[endAt] = '\n';
          // The piece is cut to the room that is left, so the text keeps its length: at 62 of 63
          // units, CR LF puts in only the CR.
          text.replace(at, std::min(piece.size(), length - at), piece, 0, length - at);
          SCOPED_TRACE(testing::PrintToString(text));
          ExpectBothWidthsAgree(text);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Seeded texts of the units the parser looks at, some long, some with long runs.
template <typename Unit>
void ExpectRandomTextsAgree(const std::vector<Unit>& alphabet) {
  std::mt19937 engine(20261217);
  for (int round = 0; round < 3000; ++round) {
    // Every tenth text may reach 399 units, more than six blocks; the others stay below 140.
    std::basic_string<Unit> text(engine() % (round % 10 == 0 ? 400 : 140), Unit('a'));
    // Some texts are mostly one unit, so that lines longer than a block come up.
    const std::size_t spread = 1 + engine() % alphabet.size();
    for (Unit& unit : text) unit = alphabet[engine() % spread];
    ExpectEveryWalkAgrees(std::basic_string_view<Unit>(text));
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << text.size() << " units";
      return;
    }
  }
}

TEST(LineWalk, RandomBytes) {
  // \x21 is the first byte above the blanks, so a limit that is off by one shows up here.
  ExpectRandomTextsAgree(std::vector<char>{'a', '\r', '\n', '=', ' ', ';', '[', ']', '\t', '\0',
                                           'b', '\x80', '\xA0', '\xFF', '\x21', '\x20'});
}

TEST(LineWalk, RandomCodeUnits) {
  // U+FFFF is -1 to a signed 16-bit comparison and would then pass as a blank, and both bytes of
  // U+2020 are those of a space.
  ExpectRandomTextsAgree(std::vector<char16_t>{u'a', u'\r', u'\n', u'=', u' ', u';', u'[', u']',
                                               u'\t', u'\0', u'\u3D0D', u'\u0A3D', u'\u0D00',
                                               u'\u2020', u'\uFFFF', u'\u0021'});
}

// Every form of the masks gives the scalar form's bits on every unit of a block.
template <typename Unit>
void ExpectMasksAgree(const std::vector<Unit>& alphabet) {
  std::mt19937 engine(64);
  // Exactly one block, since the masks are handed a pointer without a length and always cover
  // kBlockUnits units.
  std::vector<Unit> block(kBlockUnits);
  for (int round = 0; round < 2000; ++round) {
    for (Unit& unit : block) unit = alphabet[engine() % alphabet.size()];
    const BlockMasks expected = ScalarBlockMasks{}(block.data());
    ForEachMasks([&](auto makeMasks, const char* name) {
      const BlockMasks masks = makeMasks(block.data());
      EXPECT_EQ(masks.Returns, expected.Returns) << name;
      EXPECT_EQ(masks.Feeds, expected.Feeds) << name;
      EXPECT_EQ(masks.Equals, expected.Equals) << name;
      EXPECT_EQ(masks.Marks, expected.Marks) << name;
    });
    if (testing::Test::HasFailure()) return;
  }
}

TEST(BlockMasks, EveryFormAgreesOnBytes) {
  std::vector<char> bytes;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  ExpectMasksAgree(bytes);
}

TEST(BlockMasks, EveryFormAgreesOnCodeUnits) {
  // U+0100 and U+0120 have the low bytes of NUL and a space, and U+8000 is negative when taken as
  // signed; all three must be marks.
  ExpectMasksAgree(std::vector<char16_t>{u'\r', u'\n', u'=', u' ', u'\0', u'\u0020', u'\u0021',
                                         u'\u3D0D', u'\u0A0D', u'\u0D0A', u'\u203D', u'\u8000',
                                         u'\uFFFF', u'\u0100', u'\u0120', u'a'});
}

// Bit i stands for unit i, so the first unit is the lowest bit.
TEST(BlockMasks, ScalarBitsStandForTheirUnits) {
  std::string block = As(kBlockUnits);
  block[0] = '\r';
  block[1] = '\n';
  block[2] = '=';
  block[3] = ' ';
  block[62] = '\x20';
  block[63] = '\x80';
  const BlockMasks masks = ScalarBlockMasks{}(block.data());
  EXPECT_EQ(masks.Returns, 0x1U);
  EXPECT_EQ(masks.Feeds, 0x2U);
  EXPECT_EQ(masks.Equals, 0x4U);
  // Marks are the units that are not blanks: 0xB clears bits 0, 1 and 3 for CR, LF and the space,
  // and bit 62 goes for the other space. The "=" at 2 and the \x80 at 63 stay set.
  EXPECT_EQ(masks.Marks, ~std::uint64_t{0} & ~std::uint64_t{0xB} & ~(std::uint64_t{1} << 62));
}

}  // namespace
}  // namespace tarnwick
