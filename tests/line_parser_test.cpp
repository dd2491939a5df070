/*
 * Checks the line parser against two sources of expected events: a table written out by hand, and
 * PlainEvents, a second reading of the same rules that goes unit by unit. Each text passes through
 * EventsOf with a function that widens the parser's pieces to UTF-16, so the runs over bytes and
 * over code units compare as the same Event values, line numbers included. The table rows run once
 * for each form of the text. The fixture and the seeded random texts go through
 * ExpectEveryLevelAgrees, which computes the plain events once and then compares the parser's
 * events at each processor level with them.
 */
#include "document/line_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "document/integer_text.h"
#include "document/key_text.h"
#include "tests/parse_events.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

using namespace test;  // the parser's events

// One text with the events it must give. One list of events serves both forms of the text, so it
// holds for bytes and for UTF-16 alike.
struct ParseCase {
  std::string Name;
  std::string Text;  // UTF-8; parsed as these bytes and as its UTF-16 form
  // Header names that count as repeats, spelled as the trimmed header spells them: with u"a"
  // listed, "[a]" starts an ignored section while "[A]" does not.
  std::vector<std::u16string> Repeats;
  std::vector<Event> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row shows its name instead of a
// dump of its bytes.
void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.Name; }

class LineParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(LineParserCases, ReportsTheseEventsOverBytesAndOverUtf16) {
  const ParseCase& row = GetParam();
  EXPECT_EQ(EventsOf(std::string_view(row.Text), FromBytes, row.Repeats), row.Expected) << "bytes";
  // The rows are UTF-8, so a CJK name is several units in the first run and one unit a character
  // here; the expected text is the same because the first run widens its pieces.
  const std::u16string wide = DecodeUtf8Lenient(row.Text);
  EXPECT_EQ(EventsOf(std::u16string_view(wide), SameUnits, row.Repeats), row.Expected) << "UTF-16";
}

std::vector<ParseCase> ParseCases() {
  return {
      {"EmptyText", "", {}, {}},
      {"CrLfLoneCrAndLoneLfEachEndALine",
       "[A]\r\na=1\rb=2\nc=3\n\rd=4\r\r\ne=5",
       {},
       {Header(u"A", 1), Value(u"a", u"1", 2), Value(u"b", u"2", 3), Value(u"c", u"3", 4),
        Value(u"d", u"4", 6), Value(u"e", u"5", 8)}},
      {"EmptyLinesCount", "\r\n\n\r[A]\n\n\nx=1\n", {}, {Header(u"A", 4), Value(u"x", u"1", 7)}},
      {"CommentsAndBlankLinesAreSilent",
       "; c\n\n  \t\n[A]\n ;x=1\n\t; y\n#x=1\n",
       {},
       {Header(u"A", 4), Value(u"#x", u"1", 7)}},
      {"HeaderWithACommentIsABareLine",
       "[A]\n[A] ;x\n[B]\n",
       {},
       {Header(u"A", 1), Bare(u"[A] ;x", 2), Header(u"B", 3)}},
      {"HeaderWithACommentBeforeTheFirstHeader",
       "[A] ;x\n[B]\n",
       {},
       {Before(u"[A] ;x", 1), Header(u"B", 2)}},
      {"BlanksInsideTheBracketsAreTrimmed",
       "[ A ]\n\t[\tB c\t]\t\n",
       {},
       {Header(u"A", 1), Header(u"B c", 2)}},
      {"EmptyHeaders", "[]\n=5\n[ ]\n", {}, {Header(u"", 1), Value(u"", u"5", 2), Header(u"", 3)}},
      {"LoneBracketsAreNoHeaders",
       "[A]\n[\n]\n[x\n][\n",
       {},
       {Header(u"A", 1), Bare(u"[", 2), Bare(u"]", 3), Bare(u"[x", 4), Bare(u"][", 5)}},
      {"BracketsInsideAHeaderName", "[[A]]\n[a]b]\n", {}, {Header(u"[A]", 1), Header(u"a]b", 2)}},
      {"RepeatedHeaderIgnoresItsLinesUpToTheNextHeader",
       "[A]\nx=1\n[a]\nx=2\ny\n;c\n\n[B]\nz=3\n",
       {u"a"},
       {Header(u"A", 1), Value(u"x", u"1", 2), Header(u"a", 3), Under(u"x=2", 4), Under(u"y", 5),
        Header(u"B", 8), Value(u"z", u"3", 9)}},
      {"HeaderThatTheSinkDoesNotCallARepeatKeepsItsLines",
       "[A]\nx=1\n[a]\nx=2\n",
       {},
       {Header(u"A", 1), Value(u"x", u"1", 2), Header(u"a", 3), Value(u"x", u"2", 4)}},
      {"RepeatedHeaderAfterARepeatedHeader",
       "[A]\n[a]\nx=1\n[A]\ny=2\n[B]\nz=3\n",
       {u"a", u"A"},
       {Header(u"A", 1), Header(u"a", 2), Under(u"x=1", 3), Header(u"A", 4), Under(u"y=2", 5),
        Header(u"B", 6), Value(u"z", u"3", 7)}},
      {"LinesBeforeTheFirstHeader",
       "top=1\nbare\n [A] \nx=1\n",
       {},
       {Before(u"top=1", 1), Before(u"bare", 2), Header(u"A", 3), Value(u"x", u"1", 4)}},
      {"BlanksAroundTheEqualsVanish",
       "[A]\n x \t=\t 1 \nx y = 1 2\n",
       {},
       {Header(u"A", 1), Value(u"x", u"1", 2), Value(u"x y", u"1 2", 3)}},
      {"IdeographicAndNoBreakSpacesStay",
       "[A]\nx\u3000=\u30001\n\u3000y=2\u3000\n\u00A0z\u00A0=\u00A03\n",
       {},
       {Header(u"A", 1), Value(u"x\u3000", u"\u30001", 2), Value(u"\u3000y", u"2\u3000", 3),
        Value(u"\u00A0z\u00A0", u"\u00A03", 4)}},
      {"SeveralEquals",
       "[A]\nx=1=2\ny = = \nz==\n=a=\n",
       {},
       {Header(u"A", 1), Value(u"x", u"1=2", 2, true), Value(u"y", u"=", 3, true),
        Value(u"z", u"=", 4, true), Value(u"", u"a=", 5, true)}},
      {"EmptyKeyAndEmptyValue",
       "[A]\n=5\n = \n=\nx=\nx= \n",
       {},
       {Header(u"A", 1), Value(u"", u"5", 2), Value(u"", u"", 3), Value(u"", u"", 4),
        Value(u"x", u"", 5), Value(u"x", u"", 6)}},
      {"ControlUnitsAreTrimmedButNotDelete",
       "\x01[A]\x1F\n\0x=1\0\n\x7Fy=1\x7F\n"s,
       {},
       {Header(u"A", 1), Value(u"x", u"1", 2), Value(u"\x7Fy", u"1\x7F", 3)}},
      {"NulInsideALineStays",
       "[A]\nx=1\0 2\n\0\n"s,
       {},
       {Header(u"A", 1), Value(u"x", u"1\0 2"s, 2)}},
      {"BareLines",
       "[A]\nnote\n  spaced  note \n",
       {},
       {Header(u"A", 1), Bare(u"note", 2), Bare(u"spaced  note", 3)}},
      {"LastLineWithoutALineEnd", "[A]\nx=1", {}, {Header(u"A", 1), Value(u"x", u"1", 2)}},
      {"HeaderTextAsAValue", "[A]\nx=[B]\n", {}, {Header(u"A", 1), Value(u"x", u"[B]", 2)}},
      {"LongLinesAcrossBlocks",
       std::string("[A]\n") + std::string(20, 'k') + "=" + std::string(20, 'v') + "=\n" +
           std::string(40, 'k') + "\t=\t" + std::string(40, 'v') + "\n",
       {},
       {Header(u"A", 1), Value(std::u16string(20, u'k'), std::u16string(20, u'v') + u"=", 2, true),
        Value(std::u16string(40, u'k'), std::u16string(40, u'v'), 3)}},
      {"CjkNames",
       "[参数]\n值 = 1\n[數據]\n價\n",
       {},
       {Header(u"参数", 1), Value(u"值", u"1", 2), Header(u"數據", 3), Bare(u"價", 4)}},
  };
}

INSTANTIATE_TEST_SUITE_P(Texts, LineParserCases, testing::ValuesIn(ParseCases()), test::RowName());

// Bytes past 0x7F are no blanks, brackets or "=" in a code page that maps
// ASCII to itself, so the parser leaves them in the names and values.
TEST(LineParser, BytesPastAsciiAreOrdinary) {
  // The literal is split after each \xA0 because a hexadecimal escape takes every hex digit that
  // follows: "\xA0A" would be read as one escape too large for a char.
  const std::string text =
      "[\xA0"
      "A\x85]\n\xA0x\xA0=\xA0"
      "1\x85\n[\x8D\x8A]\n";
  // Latin1 turns each byte into the unit of its own value, so the bytes A0 and 85 must show up as
  // U+00A0 and U+0085, untrimmed.
  EXPECT_EQ(
      EventsOf(std::string_view(text), Latin1),
      (std::vector<Event>{Header(u"\u00A0A\u0085", 1), Value(u"\u00A0x\u00A0", u"\u00A01\u0085", 2),
                          Header(u"\u008D\u008A", 3)}));
}

// Code units whose low or high byte is CR, LF, "=", "[" or "]" are none of them.
TEST(LineParser, WideUnitsHoldingDelimiterBytesAreOrdinary) {
  // U+5B41 holds the byte of "[", U+0D3D those of CR and "=", U+3D0A those of "=" and LF. The
  // third line ends in a real "]" but starts with U+0A5B, so it is a bare line and no header.
  const std::u16string text = u"[\u5B41]\n\u0D3D\u3D0A=\u5D0D\n\u0A5B]\n\u5B00\u5D00\n";
  EXPECT_EQ(EventsOf(std::u16string_view(text), SameUnits),
            (std::vector<Event>{Header(u"\u5B41", 1), Value(u"\u0D3D\u3D0A", u"\u5D0D", 2),
                                Bare(u"\u0A5B]", 3), Bare(u"\u5B00\u5D00", 4)}));
}

// The rules as plainly as they read, one line at a time, written apart from
// the parser: its lines, their trims, comments, headers, repeats and values.
template <typename Unit>
std::vector<Event> PlainEvents(std::basic_string_view<Unit> text,
                               std::u16string (*widen)(std::basic_string_view<Unit>),
                               const std::vector<std::u16string>& repeats) {
  using View = std::basic_string_view<Unit>;
  // The cast matters where char is signed: the byte 0x80 would be -128 there, pass as at most 0x20
  // and be trimmed as a blank.
  const auto blank = [](Unit unit) {
    return static_cast<std::make_unsigned_t<Unit>>(unit) <= 0x20U;
  };
  // Testing for empty first keeps front() and back() off an empty view; a piece of blanks alone
  // shrinks to nothing.
  const auto trimmed = [&](View piece) {
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    return piece;
  };
  std::vector<Event> events;
  // Set by the first header and never cleared, so only lines above that header are reported as
  // Before.
  bool inSection = false;
  bool repeated = false;
  std::uint32_t number = 0;
  // The loop stops when the text is used up, so a line end at the very end starts no further line:
  // "x=1\n" is one line, and an empty text has none.
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    std::size_t end = start;
    while (end < text.size() && text[end] != Unit('\r') && text[end] != Unit('\n')) ++end;
    const View line = trimmed(text.substr(start, end - start));
    start = end;
    // Taking one CR and then one LF makes CR LF a single line end, while LF CR stays two: after
    // the LF, the CR is left to end an empty line of its own.
    if (start < text.size() && text[start] == Unit('\r')) ++start;
    if (start < text.size() && text[start] == Unit('\n')) ++start;
    // Skipped after the line was counted but before the section state is looked at, so comments
    // and empty lines give no event even before the first header or under a repeated one.
    if (line.empty() || line.front() == Unit(';')) continue;
    // The brackets must be the first and last units of the trimmed line. "[A] ;x" is therefore no
    // header, and "[a]b]" is one named "a]b", since only the outer pair comes off.
    if (line.size() >= 2 && line.front() == Unit('[') && line.back() == Unit(']')) {
      events.push_back(Header(widen(trimmed(line.substr(1, line.size() - 2))), number));
      // Worked out anew at each header from the name just reported, so the next header that is not
      // listed ends the ignoring.
      repeated = std::find(repeats.begin(), repeats.end(), events.back().Text) != repeats.end();
      inSection = true;
    } else if (!inSection) {
      events.push_back(Before(widen(line), number));
    } else if (repeated) {
      // The whole line is reported without a split at "=": "x=2" under a repeated header stays
      // "x=2".
      events.push_back(Under(widen(line), number));
    } else if (const std::size_t equals = line.find(Unit('=')); equals == line.npos) {
      events.push_back(Bare(widen(line), number));
    } else {
      // The split is at the first "=", so any later one stays in the value. "x=1=2" gives the key
      // "x", the value "1=2" and a true last argument, which says that the value still holds an
      // "=".
      const View value = trimmed(line.substr(equals + 1));
      events.push_back(Value(widen(trimmed(line.substr(0, equals))), widen(value), number,
                             value.find(Unit('=')) != value.npos));
    }
  }
  return events;
}

// The parser at every processor level reports what the plain rules report,
// reading the text from a buffer of exactly its size (so that the sanitizers
// see any read past its end).
template <typename Unit>
void ExpectEveryLevelAgrees(std::basic_string_view<Unit> text,
                            std::u16string (*widen)(std::basic_string_view<Unit>),
                            const std::vector<std::u16string>& repeats) {
  const std::vector<Event> expected = PlainEvents(text, widen, repeats);
  // A string would have a readable terminator after its last unit; this array has nothing there.
  auto copy = std::make_unique<Unit[]>(text.size());
  std::copy(text.begin(), text.end(), copy.get());
  const std::basic_string_view<Unit> exact(copy.get(), text.size());
  for (const platform::ProcessorLevel level : test::ProcessorLevelsHere()) {
    const test::ProcessorLevelScope scope(level);
    EXPECT_EQ(EventsOf(exact, widen, repeats), expected) << test::LevelName(level);
  }
}

// A fixture of every kind of line, put at every place of three blocks.
TEST(LineParser, EveryLevelAtEveryPlaceAroundTheBlockEdges) {
  // With "a" as a repeat, "k = v", "bare" and later "x=1", "[c] ;" and "=" are lines under a
  // repeated header, while "x==" under "[b]" is a value holding "=". The line ends mix CR LF, lone
  // CR and lone LF.
  const std::string lines =
      "top=1\r\n[ a ]\r\nk = v \rbare\n; c\n\n[b]\r\n \tx==\t\r\n[a]\nx=1\r[c] "
      ";\n=\n[d]\r\ny=2\r\n";
  const std::vector<std::u16string> repeats = {u"a"};
  // The spaces put in front are trimmed off "top=1", so the expected events stay the same while
  // each later unit moves through 192 offsets. The tails change how the text stops: at a line end,
  // inside a line, or on an empty line.
  for (std::size_t at = 0; at < 3 * 64; ++at) {
    for (const std::string_view tail : {"", "z", "\r", "\n", "w=\r\n"}) {
      std::string text = std::string(at, ' ') + lines;
      text += tail;
      SCOPED_TRACE(at);
      ExpectEveryLevelAgrees(std::string_view(text), Latin1, repeats);
      const std::u16string wide = Latin1(text);
      ExpectEveryLevelAgrees(std::u16string_view(wide), SameUnits, repeats);
      if (HasFailure()) return;
    }
  }
}

// Seeded texts of the units the format gives a meaning to, and of others.
template <typename Unit>
void ExpectRandomTextsAgreeAtEveryLevel(std::u16string (*widen)(std::basic_string_view<Unit>),
                                        const std::vector<Unit>& alphabet) {
  const std::vector<std::u16string> repeats = {u"a", u"b b"};
  // The seed is fixed and the numbers are taken with % straight from the engine, whose sequence
  // the standard defines, so a failing round number names the same text on each run.
  std::mt19937 engine(20261217);
  for (int round = 0; round < 1500; ++round) {
    std::basic_string<Unit> text(engine() % (round % 10 == 0 ? 300 : 120), Unit('a'));
    // Only the first spread units of the alphabet are used, so its order matters: a spread of 1
    // gives a single line of "a", 3 adds CR and LF, and the full size brings in the units at the
    // end.
    const std::size_t spread = 1 + engine() % alphabet.size();
    for (Unit& unit : text) unit = alphabet[engine() % spread];
    ExpectEveryLevelAgrees(std::basic_string_view<Unit>(text), widen, repeats);
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << text.size() << " units";
      return;
    }
  }
}

// CR and LF stand in the list twice, so at the full spread 4 units in 16 are line ends and lines
// stay short. The bytes from 0x80 up are negative where char is signed.
TEST(LineParser, RandomBytesAtEveryLevel) {
  ExpectRandomTextsAgreeAtEveryLevel(
      Latin1, std::vector<char>{'a', '\r', '\n', '=', '[', ']', ' ', ';', '\t', '\0', 'b', '\x80',
                                '\xA0', '\xFF', '\r', '\n'});
}

// U+5B5D, U+3D0D and U+0A20 are made of the bytes of brackets, "=", CR, LF and space, and U+3000
// is a space that is not trimmed; all four must pass as ordinary text.
TEST(LineParser, RandomCodeUnitsAtEveryLevel) {
  ExpectRandomTextsAgreeAtEveryLevel(
      SameUnits, std::vector<char16_t>{u'a', u'\r', u'\n', u'=', u'[', u']', u' ', u';', u'\t',
                                       u'\0', u'b', u'\u5B5D', u'\u3D0D', u'\u0A20', u'\u3000'});
}

}  // namespace
}  // namespace tarnwick
