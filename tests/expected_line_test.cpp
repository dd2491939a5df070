// The expected run's reader of lines against the parser: the lines it takes
// are exactly the ones the parser would read the same way.
#include "merge/expected_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "document/integer_text.h"
#include "document/line_parser.h"
#include "document/short_name.h"
#include "tests/parse_events.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using namespace test;  // the parser's events

// Takes the value lines it expects itself, as a merge's count does: each the
// next of Names in turn, "=" and a plain value, read by ExpectedLineReader,
// or with kHandWritten by HandWrittenLineReader, which passes over the lines
// the parser passes over too. Every value line takes a turn, whichever way
// it came. It takes the header of Section too, where the parser would not
// find it repeated.
template <typename Unit, bool kHandWritten>
struct ExpectingSink : RecordingSink<Unit> {
  using View = std::basic_string_view<Unit>;
  // A header's name of bytes may be as long as a section's kept bytes.
  static constexpr std::size_t kHeaderWords = sizeof(Unit) == 1 ? 4 : 2;
  std::vector<std::string> Names;  // ASCII
  std::string Section;
  std::size_t Turn = 0;
  std::size_t Taken = 0;
  std::size_t HeadersTaken = 0;
  std::size_t Passed = 0;
  std::size_t AfterPrefix = 0;
  std::map<std::string, ShortKeyName> Prefixes;  // by name, written by hand

  void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    RecordingSink<Unit>::Value(name, value, severalEquals, line);
    ++Turn;
  }

  template <std::size_t kWords = 2>
  static ShortName<kWords> NameOf(const std::string& text) {
    const std::basic_string<Unit> units(text.begin(), text.end());
    ShortName<kWords> name;
    name.Length = static_cast<std::uint8_t>(units.size());
    std::memcpy(name.Words.data(), units.data(), units.size() * sizeof(Unit));
    return name;
  }

  template <typename MakeMasks>
  static auto MakeReader(const ExpectedLineReader<Unit, MakeMasks>& plain) {
    if constexpr (kHandWritten) {
      return HandWrittenLineReader<Unit, MakeMasks>(plain, HandWritten{});
    } else {
      return plain;
    }
  }

  // The line at the reader, as the reader of each kind reads it. Written by
  // hand, a line that starts as the last one of its name did (the units up
  // to its value) is read by them, as a merge's run reads it.
  template <typename Reader>
  ExpectedLine Read(Reader& lines, const std::string& expected, PlainDecimal& value) {
    const ShortKeyName name = NameOf(expected);
    if constexpr (kHandWritten) {
      ShortKeyName& prefix = Prefixes[expected];
      if (prefix.Length != 0 && lines.ReadAfterPrefix(prefix, value)) {
        ++AfterPrefix;
        return ExpectedLine::Key;
      }
      std::size_t valueAt = 0;
      const ExpectedLine line = lines.ReadHandWrittenLine(name, value, valueAt);
      if (line == ExpectedLine::Key && !lines.PrefixOf(valueAt, prefix)) prefix = {};
      return line;
    } else {
      return lines.ReadLine(name, value) ? ExpectedLine::Key : ExpectedLine::Other;
    }
  }
  template <typename Reader, std::size_t kWords>
  static bool ReadHeader(Reader& lines, const ShortName<kWords>& name) {
    if constexpr (kHandWritten) {
      return lines.ReadHandWrittenHeader(name);
    } else {
      return lines.ReadHeader(name);
    }
  }

  template <typename MakeMasks>
  std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& from, std::uint32_t& number) {
    const ExpectedLineReader<Unit, MakeMasks> plain(from.Units, from.Size, from.Start, from.Masks);
    auto lines = MakeReader(plain);
    const bool sectionRepeats = std::find(this->Repeats.begin(), this->Repeats.end(),
                                          FromBytes(Section)) != this->Repeats.end();
    for (;;) {
      const std::string& expected = Names[Turn % Names.size()];
      PlainDecimal value;
      const ExpectedLine line = Read(lines, expected, value);
      if (line == ExpectedLine::Ignored) {
        // A line the parser passes over too, with no event.
        ++number;
        ++Passed;
      } else if (line == ExpectedLine::Key) {
        ++number;
        ++Taken;
        ++Turn;
        // The name it takes the line for, where the line is.
        this->Keep(this->Parsed.substr(lines.Start(), expected.size()));
        this->Events.push_back({Kind::Value, FromBytes(expected),
                                FromBytes(std::to_string(value.Signed())), number, false});
      } else if (!sectionRepeats && ReadHeader(lines, NameOf<kHeaderWords>(Section))) {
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
template <typename Unit, bool kHandWritten>
void ExpectTakenLinesAsTheGeneralWayReadsThem(
    std::basic_string<Unit> (*units)(const std::string&),
    std::u16string (*widen)(std::basic_string_view<Unit>)) {
  // The longest name of each: 16 bytes, or 8 code units.
  const std::vector<std::string> names = {"k", "key1", "[a", "Ab.c",
                                          sizeof(Unit) == 1 ? "sixteen_bytes_16" : "eight_by"};
  const std::vector<std::string> others = {"k ", " k", "kk", "k=", "", ";k", "[a]"};
  // Before a name, and between lines: written by hand, most of them lines
  // the parser passes over, and near misses ("#" starts no comment).
  const std::vector<std::string> indents = {"", "", "", "\t", " ", "\x01 "};
  const std::vector<std::string> between = {"",  " ",  "\t",    "; c", "  ;k=1", "\t;",
                                            ";", "#c", "# k=1", " =1", "\x01"};
  // Four digits at most take half a word; five to eight take all of it.
  const std::vector<std::string> plainValues = {
      "5", "-12", "+7", "007", "1234", "-98765", "12345678", "-87654321", "123456789",
      "-", "",    "1 ", " 1",  "1=2",  "x",      "9\t",      "4\xB9"};
  // Written by hand, a value may go on after a blank.
  std::vector<std::string> values = plainValues;
  if (kHandWritten) values.insert(values.end(), {"5 x", "7 ;c", "-3 -"});
  const std::vector<std::string> separators = {"=", " ", ":", "==", " = "};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\r\n", "\n\n"};
  // Headers of the section the sink expects, S, and near misses: T is S with
  // its last byte changed.
  const std::vector<std::string> plainHeaders = {"[S]",  "[S]", "[S]",  "[S ]", "[ S]",
                                                 "[SS]", "[T]", "[S]x", "[S]]", "[[S]",
                                                 "[Sx",  "[S=", "[]"};
  // Written by hand: blanks in and around the brackets, and near misses.
  std::vector<std::string> headers = plainHeaders;
  if (kHandWritten) headers.insert(headers.end(), {" [S] ", "\t[\tS ]", "[S] x", "[ S ]]"});
  // A short name, and the longest the sink keeps: 32 bytes, or 8 code units.
  const std::vector<std::string> sections = {
      "s", sizeof(Unit) == 1 ? "a.section.name.of.thirty-two.byt" : "sections"};
  std::mt19937 engine(20270103);
  std::size_t taken = 0;
  std::size_t headersTaken = 0;
  std::size_t passedOver = 0;
  std::size_t afterPrefix = 0;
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
      if (kHandWritten) text += indents[engine() % indents.size()];
      text += usual ? names[(first + line) % names.size()] : others[engine() % others.size()];
      text += engine() % 8 != 0 ? "=" : separators[engine() % separators.size()];
      // Mostly a plain value, which the sink reads, and sometimes any other.
      text += values[usual && engine() % 3 != 0 ? engine() % 6 : engine() % values.size()];
      if (kHandWritten && engine() % 6 == 0) text += engine() % 2 == 0 ? " " : "\t ";
      text += ends[engine() % ends.size()];
      if (kHandWritten && engine() % 6 == 0) {
        text += between[engine() % between.size()] + ends[engine() % ends.size()];
      }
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
      ExpectingSink<Unit, kHandWritten> sink;
      sink.Widen = widen;
      sink.Repeats = repeats;
      sink.Parsed = view;
      sink.Names = names;
      sink.Section = section;
      sink.Turn = first;
      ParseSectionValueText(view, sink);
      taken += sink.Taken;
      headersTaken += sink.HeadersTaken;
      passedOver += sink.Passed;
      afterPrefix += sink.AfterPrefix;
      EXPECT_EQ(sink.ViewsOutside, 0);
      EXPECT_EQ(ValuesAsNumbers(sink.Events), general)
          << test::LevelName(level) << ", round " << round << ": " << EncodeUtf8(Latin1(text));
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Most value lines and headers are ones the sink expects: the way that takes them ran.
  EXPECT_GT(taken, 20000U);
  EXPECT_GT(headersTaken, 2000U);
  // Written by hand, a reader of its own passes over the lines between them.
  if (kHandWritten) {
    EXPECT_GT(passedOver, 2000U);
    EXPECT_GT(afterPrefix, 1000U);
  }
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
  ExpectTakenLinesAsTheGeneralWayReadsThem<char, false>(SameBytes, FromBytes);
}

TEST(LineParser, TakesTheExpectedLinesOfCodeUnitsAsTheGeneralWayReadsThem) {
  ExpectTakenLinesAsTheGeneralWayReadsThem<char16_t, false>(WideUnits, SameUnits);
}

TEST(LineParser, TakesTheLinesWrittenByHandAsTheGeneralWayReadsThem) {
  ExpectTakenLinesAsTheGeneralWayReadsThem<char, true>(SameBytes, FromBytes);
}

TEST(LineParser, TakesTheLinesOfCodeUnitsWrittenByHandAsTheGeneralWayReadsThem) {
  ExpectTakenLinesAsTheGeneralWayReadsThem<char16_t, true>(WideUnits, SameUnits);
}

}  // namespace
}  // namespace tarnwick
