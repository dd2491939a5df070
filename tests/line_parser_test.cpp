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
#include "document/expected_line.h"
#include "document/integer_text.h"
#include "document/key_text.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

enum class Kind { Header, Value, Bare, BeforeFirstHeader, UnderRepeatedHeader };

// One call of the parser on its sink: the header's name, the value line's
// name and value, or the whole trimmed line, with its line number.
struct Event {
  Kind What;
  std::u16string Text;
  std::u16string Value;
  std::uint32_t Line;
  bool SeveralEquals;

  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
  static const char* const kKinds[] = {"Header", "Value", "Bare", "BeforeFirstHeader",
                                       "UnderRepeatedHeader"};
  *out << kKinds[static_cast<int>(event.What)] << " line " << event.Line << " \""
       << EncodeUtf8(event.Text) << "\"";
  if (event.What == Kind::Value) {
    *out << " = \"" << EncodeUtf8(event.Value) << "\"" << (event.SeveralEquals ? " (several)" : "");
  }
}

Event Header(std::u16string name, std::uint32_t line) {
  return {Kind::Header, name, u"", line, false};
}
Event Value(std::u16string name, std::u16string value, std::uint32_t line, bool several = false) {
  return {Kind::Value, name, value, line, several};
}
Event Bare(std::u16string text, std::uint32_t line) { return {Kind::Bare, text, u"", line, false}; }
Event Before(std::u16string text, std::uint32_t line) {
  return {Kind::BeforeFirstHeader, text, u"", line, false};
}
Event Under(std::u16string text, std::uint32_t line) {
  return {Kind::UnderRepeatedHeader, text, u"", line, false};
}

// Records every call; a header repeats an earlier section when its name is
// one of Repeats, whatever the parser would think of it.
template <typename Unit>
struct RecordingSink {
  using View = std::basic_string_view<Unit>;

  std::u16string (*Widen)(View);
  std::vector<std::u16string> Repeats;
  View Parsed;  // every view must point into it
  std::vector<Event> Events;
  int ViewsOutside = 0;

  std::u16string Keep(View piece) {
    const bool inside = piece.data() >= Parsed.data() &&
                        piece.data() + piece.size() <= Parsed.data() + Parsed.size();
    if (!inside) ++ViewsOutside;
    return Widen(piece);
  }

  bool Header(View name, View headerLine, std::uint32_t line) {
    // The whole line is checked to lie in the text; the events keep the name.
    Keep(headerLine);
    Events.push_back({Kind::Header, Keep(name), u"", line, false});
    return std::find(Repeats.begin(), Repeats.end(), Events.back().Text) != Repeats.end();
  }
  void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    Events.push_back({Kind::Value, Keep(name), Keep(value), line, severalEquals});
  }
  void Bare(View text, std::uint32_t line) {
    Events.push_back({Kind::Bare, Keep(text), u"", line, false});
  }
  void Ignored(View text, std::uint32_t line, IgnoredLine why) {
    Events.push_back({why == IgnoredLine::BeforeFirstHeader ? Kind::BeforeFirstHeader
                                                            : Kind::UnderRepeatedHeader,
                      Keep(text), u"", line, false});
  }
};

std::u16string FromBytes(std::string_view bytes) { return DecodeUtf8Lenient(bytes); }
std::u16string SameUnits(std::u16string_view units) { return std::u16string(units); }
std::u16string Latin1(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) units.push_back(static_cast<unsigned char>(byte));
  return units;
}

template <typename Unit>
std::vector<Event> EventsOf(std::basic_string_view<Unit> text,
                            std::u16string (*widen)(std::basic_string_view<Unit>),
                            const std::vector<std::u16string>& repeats = {}) {
  RecordingSink<Unit> sink{widen, repeats, text, {}, 0};
  ParseSectionValueText(text, sink);
  EXPECT_EQ(sink.ViewsOutside, 0) << "views that point outside the parsed text";
  return sink.Events;
}

struct ParseCase {
  std::string Name;
  std::string Text;  // UTF-8; parsed as these bytes and as its UTF-16 form
  std::vector<std::u16string> Repeats;
  std::vector<Event> Expected;
};

void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.Name; }

class LineParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(LineParserCases, ReportsTheseEventsOverBytesAndOverUtf16) {
  const ParseCase& row = GetParam();
  EXPECT_EQ(EventsOf(std::string_view(row.Text), FromBytes, row.Repeats), row.Expected) << "bytes";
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
  const std::string text =
      "[\xA0"
      "A\x85]\n\xA0x\xA0=\xA0"
      "1\x85\n[\x8D\x8A]\n";
  EXPECT_EQ(
      EventsOf(std::string_view(text), Latin1),
      (std::vector<Event>{Header(u"\u00A0A\u0085", 1), Value(u"\u00A0x\u00A0", u"\u00A01\u0085", 2),
                          Header(u"\u008D\u008A", 3)}));
}

// Code units whose low or high byte is CR, LF, "=", "[" or "]" are none of them.
TEST(LineParser, WideUnitsHoldingDelimiterBytesAreOrdinary) {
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
  const auto blank = [](Unit unit) {
    return static_cast<std::make_unsigned_t<Unit>>(unit) <= 0x20U;
  };
  const auto trimmed = [&](View piece) {
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    return piece;
  };
  std::vector<Event> events;
  bool inSection = false;
  bool repeated = false;
  std::uint32_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    std::size_t end = start;
    while (end < text.size() && text[end] != Unit('\r') && text[end] != Unit('\n')) ++end;
    const View line = trimmed(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == Unit('\r')) ++start;
    if (start < text.size() && text[start] == Unit('\n')) ++start;
    if (line.empty() || line.front() == Unit(';')) continue;
    if (line.size() >= 2 && line.front() == Unit('[') && line.back() == Unit(']')) {
      events.push_back(Header(widen(trimmed(line.substr(1, line.size() - 2))), number));
      repeated = std::find(repeats.begin(), repeats.end(), events.back().Text) != repeats.end();
      inSection = true;
    } else if (!inSection) {
      events.push_back(Before(widen(line), number));
    } else if (repeated) {
      events.push_back(Under(widen(line), number));
    } else if (const std::size_t equals = line.find(Unit('=')); equals == line.npos) {
      events.push_back(Bare(widen(line), number));
    } else {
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
  const std::string lines =
      "top=1\r\n[ a ]\r\nk = v \rbare\n; c\n\n[b]\r\n \tx==\t\r\n[a]\nx=1\r[c] "
      ";\n=\n[d]\r\ny=2\r\n";
  const std::vector<std::u16string> repeats = {u"a"};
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
  std::mt19937 engine(20261217);
  for (int round = 0; round < 1500; ++round) {
    std::basic_string<Unit> text(engine() % (round % 10 == 0 ? 300 : 120), Unit('a'));
    const std::size_t spread = 1 + engine() % alphabet.size();
    for (Unit& unit : text) unit = alphabet[engine() % spread];
    ExpectEveryLevelAgrees(std::basic_string_view<Unit>(text), widen, repeats);
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << text.size() << " units";
      return;
    }
  }
}

TEST(LineParser, RandomBytesAtEveryLevel) {
  ExpectRandomTextsAgreeAtEveryLevel(
      Latin1, std::vector<char>{'a', '\r', '\n', '=', '[', ']', ' ', ';', '\t', '\0', 'b', '\x80',
                                '\xA0', '\xFF', '\r', '\n'});
}

TEST(LineParser, RandomCodeUnitsAtEveryLevel) {
  ExpectRandomTextsAgreeAtEveryLevel(
      SameUnits, std::vector<char16_t>{u'a', u'\r', u'\n', u'=', u'[', u']', u' ', u';', u'\t',
                                       u'\0', u'b', u'\u5B5D', u'\u3D0D', u'\u0A20', u'\u3000'});
}

// Takes the value lines it expects itself, as a merge's count does: each the
// next of Names in turn, "=" and a plain value, read by ExpectedLineReader.
// Every value line takes a turn, whichever way it came. It takes the header
// of Section too, where the parser would not find it repeated.
template <typename Unit>
struct ExpectingSink : RecordingSink<Unit> {
  using View = std::basic_string_view<Unit>;
  // A header's name of bytes may be as long as a section's kept bytes.
  static constexpr std::size_t kHeaderWords = sizeof(Unit) == 1 ? 4 : 2;
  std::vector<std::string> Names;  // ASCII
  std::string Section;
  std::size_t Turn = 0;
  std::size_t Taken = 0;
  std::size_t HeadersTaken = 0;

  void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    RecordingSink<Unit>::Value(name, value, severalEquals, line);
    ++Turn;
  }

  template <std::size_t kWords = 2>
  static ExpectedName<kWords> NameOf(const std::string& text) {
    const std::basic_string<Unit> units(text.begin(), text.end());
    ExpectedName<kWords> name;
    name.Length = units.size();
    std::memcpy(name.Words.data(), units.data(), units.size() * sizeof(Unit));
    return name;
  }

  template <typename Reader>
  std::size_t TakeExpectedLines(Reader lines, std::uint32_t& number) {
    const bool sectionRepeats = std::find(this->Repeats.begin(), this->Repeats.end(),
                                          FromBytes(Section)) != this->Repeats.end();
    for (;;) {
      const std::string& expected = Names[Turn % Names.size()];
      PlainDecimal value;
      if (lines.ReadLine(NameOf(expected), value)) {
        ++number;
        ++Taken;
        ++Turn;
        // The name it takes the line for, where the line is.
        this->Keep(this->Parsed.substr(lines.Start(), expected.size()));
        this->Events.push_back({Kind::Value, FromBytes(expected),
                                FromBytes(std::to_string(value.Signed())), number, false});
      } else if (!sectionRepeats && lines.ReadHeader(NameOf<kHeaderWords>(Section))) {
        ++number;
        ++HeadersTaken;
        this->Keep(this->Parsed.substr(lines.Start() + 1, Section.size()));
        this->Events.push_back({Kind::Header, FromBytes(Section), u"", number, false});
      } else {
        return lines.Start();
      }
      lines.Pass();
    }
  }
};

// The events with each value that converts written as its number, as the
// expecting sink hears the values it reads.
std::vector<Event> ValuesAsNumbers(std::vector<Event> events) {
  for (Event& event : events) {
    if (event.What != Kind::Value || event.SeveralEquals) continue;
    if (const std::optional<std::int64_t> value = TextToInt64(event.Value)) {
      event.Value = FromBytes(std::to_string(*value));
    }
  }
  return events;
}

// Lines of names, blanks, signs, digits and line ends, most of them a name
// the sink expects, "=" and a value, and headers, most of them the one it
// expects, at every place of the blocks: the lines the sink takes are
// exactly the ones it expects that the parser would read the same way, and
// the parser reports every other line as before, at every processor level,
// in bytes and in code units (with units past U+00FF among the values').
template <typename Unit>
void ExpectTakenLinesAsTheGeneralWayReadsThem(
    std::basic_string<Unit> (*units)(const std::string&),
    std::u16string (*widen)(std::basic_string_view<Unit>)) {
  // The longest name of each: 16 bytes, or 8 code units.
  const std::vector<std::string> names = {"k", "key1", "[a", "Ab.c",
                                          sizeof(Unit) == 1 ? "sixteen_bytes_16" : "eight_by"};
  const std::vector<std::string> others = {"k ", " k", "kk", "k=", "", ";k", "[a]"};
  // Four digits at most take half a word; five to eight take all of it.
  const std::vector<std::string> values = {
      "5", "-12", "+7", "007", "1234", "-98765", "12345678", "-87654321", "123456789",
      "-", "",    "1 ", " 1",  "1=2",  "x",      "9\t",      "4\xB9"};
  const std::vector<std::string> separators = {"=", " ", ":", "==", " = "};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\r\n", "\n\n"};
  // Headers of the section the sink expects, S, and near misses: T is S with
  // its last byte changed.
  const std::vector<std::string> headers = {"[S]",  "[S]",  "[S]",  "[S ]", "[ S]", "[SS]", "[T]",
                                            "[S]x", "[S]]", "[[S]", "[Sx",  "[S=",  "[]"};
  // A short name, and the longest the sink keeps: 32 bytes, or 8 code units.
  const std::vector<std::string> sections = {
      "s", sizeof(Unit) == 1 ? "a.section.name.of.thirty-two.byt" : "sections"};
  std::mt19937 engine(20270103);
  std::size_t taken = 0;
  std::size_t headersTaken = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string& section = sections[static_cast<std::size_t>(round % 2)];
    const std::string changed = section.substr(0, section.size() - 1) + "!";
    const auto headerOf = [&section, &changed](std::string header) {
      std::string text;
      for (const char c : header) {
        if (c == 'S') {
          text += section;
        } else if (c == 'T') {
          text += changed;
        } else {
          text += c;
        }
      }
      return text;
    };
    std::string text = round % 3 == 0 ? "" : headerOf("[S]\r\n");
    const std::size_t first = engine() % names.size();
    const std::size_t lines = 1 + engine() % 48;
    for (std::size_t line = 0; line < lines; ++line) {
      // Mostly the name the sink expects in turn.
      const bool usual = engine() % 4 != 0;
      text += usual ? names[(first + line) % names.size()] : others[engine() % others.size()];
      text += engine() % 8 != 0 ? "=" : separators[engine() % separators.size()];
      // Mostly a plain value, which the sink reads, and sometimes any other.
      text += values[usual && engine() % 3 != 0 ? engine() % 6 : engine() % values.size()];
      text += ends[engine() % ends.size()];
      if (engine() % 8 == 0) {
        text += headerOf(headers[engine() % headers.size()]) + ends[engine() % ends.size()];
      }
    }
    // In some texts the header repeats a section, and the lines under it are ignored.
    const std::vector<std::u16string> repeats =
        round % 5 == 4 ? std::vector<std::u16string>{FromBytes(section)}
                       : std::vector<std::u16string>{};
    // In a buffer of exactly its size, so that the sanitizers see any read past its end.
    const std::basic_string<Unit> wide = units(text);
    auto exact = std::make_unique<Unit[]>(wide.size());
    std::copy(wide.begin(), wide.end(), exact.get());
    const std::basic_string_view<Unit> view(exact.get(), wide.size());
    const std::vector<Event> general = ValuesAsNumbers(EventsOf(view, widen, repeats));
    for (const platform::ProcessorLevel level : test::ProcessorLevelsHere()) {
      const test::ProcessorLevelScope scope(level);
      ExpectingSink<Unit> sink;
      sink.Widen = widen;
      sink.Repeats = repeats;
      sink.Parsed = view;
      sink.Names = names;
      sink.Section = section;
      sink.Turn = first;
      ParseSectionValueText(view, sink);
      taken += sink.Taken;
      headersTaken += sink.HeadersTaken;
      EXPECT_EQ(sink.ViewsOutside, 0);
      EXPECT_EQ(ValuesAsNumbers(sink.Events), general)
          << test::LevelName(level) << ", round " << round << ": " << EncodeUtf8(Latin1(text));
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Most value lines and headers are ones the sink expects: the way that takes them ran.
  EXPECT_GT(taken, 20000U);
  EXPECT_GT(headersTaken, 2000U);
}

std::string SameBytes(const std::string& text) { return text; }
// Each byte as its code unit, and the one above U+00FF as U+0139, whose low
// byte is "9": no unit past U+00FF is a digit.
std::u16string WideUnits(const std::string& text) {
  std::u16string units = Latin1(text);
  for (char16_t& unit : units) {
    if (unit == 0xB9) unit = 0x0139;
  }
  return units;
}

TEST(LineParser, TakesTheExpectedLinesAsTheGeneralWayReadsThem) {
  ExpectTakenLinesAsTheGeneralWayReadsThem<char>(SameBytes, FromBytes);
}

TEST(LineParser, TakesTheExpectedLinesOfCodeUnitsAsTheGeneralWayReadsThem) {
  ExpectTakenLinesAsTheGeneralWayReadsThem<char16_t>(WideUnits, SameUnits);
}

}  // namespace
}  // namespace tarnwick
