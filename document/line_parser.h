// The one parser of section-value text: a single pass over the lines that
// applies every rule of the format once (line ends, trimming, comments,
// headers, repeated headers, lines before the first header, the split at the
// first "=") and reports what it finds to a sink. The document and the merge
// are its two sinks; neither looks at a line's text structure again.
//
// It reads either decoded UTF-16 code units or the bytes of text whose code
// page maps ASCII to itself without context (UTF-8, single-byte code pages):
// every rule is about code units up to U+007F, which such bytes stand for one
// to one, and no byte of a longer sequence is one of them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/block_masks.h"
#include "document/line_walk.h"

namespace tarnwick {

enum class IgnoredLine { BeforeFirstHeader, UnderRepeatedHeader };

// Where a sink that takes lines itself (LineTakingSink) may start: the text,
// its size, where the walk's next line starts and the walk's masks.
template <typename Unit, typename MakeMasks>
struct LinesFrom {
  const Unit* Units;
  std::size_t Size;
  std::size_t Start;
  MakeMasks Masks;
};

template <typename Sink, typename Unit>
concept LineTakingSink = requires(Sink& sink, const LinesFrom<Unit, ScalarBlockMasks>& lines,
                                  std::uint32_t& number) {
  { sink.TakeLines(lines, number) } -> std::same_as<std::size_t>;
};

namespace parse_detail {

// Moves first and last inward past the blanks at either end of [first, last).
template <typename Unit>
void TrimBlanks(const Unit* units, std::size_t& first, std::size_t& last) {
  while (first < last && IsTrimmable(units[first])) ++first;
  while (last > first && IsTrimmable(units[last - 1])) --last;
}

// Lets a sink that takes lines itself take them from the walk's next line on,
// and moves the walk past them; other sinks take none. Returns whether lines
// remain: always, for them, so that their parse does no more work.
template <typename Unit, typename Sink, typename Walk, typename MakeMasks>
[[gnu::always_inline]] inline bool LetSinkTakeLines(const Unit* units, std::size_t size,
                                                    Walk& lines, Sink& sink, MakeMasks makeMasks,
                                                    std::uint32_t& number) {
  if constexpr (LineTakingSink<Sink, Unit>) {
    const std::size_t start = lines.UnitsStart();
    const std::size_t after =
        sink.TakeLines(LinesFrom<Unit, MakeMasks>{units, size, start, makeMasks}, number);
    // The walk goes on at the first line not taken there, well within the text.
    if (after != start) lines.SkipTo(after);
    return lines.More();
  } else {
    return true;
  }
}

// The pass itself, over the lines that a walk of the block masks finds.
template <typename Unit, typename Sink, typename MakeMasks>
void ParseWith(std::basic_string_view<Unit> text, Sink& sink, MakeMasks makeMasks) {
  using View = std::basic_string_view<Unit>;
  const Unit* const units = text.data();
  bool inSection = false;
  bool repeated = false;
  std::uint32_t number = 0;
  for (LineWalk<Unit, MakeMasks> lines(units, text.size(), makeMasks); lines.More();) {
    if (inSection && !repeated &&
        !LetSinkTakeLines(units, text.size(), lines, sink, makeMasks, number)) {
      break;
    }
    ++number;
    const LineShape shape = lines.Next();
    const std::size_t first = shape.First;
    const std::size_t last = shape.Last;
    if (first == last || units[first] == Unit(';')) continue;
    const View line(units + first, last - first);
    if (line.size() >= 2 && line.front() == Unit('[') && line.back() == Unit(']')) {
      std::size_t nameFirst = first + 1;
      std::size_t nameLast = last - 1;
      TrimBlanks(units, nameFirst, nameLast);
      repeated = sink.Header(View(units + nameFirst, nameLast - nameFirst), line, number);
      inSection = true;
      continue;
    }
    if (!inSection) {
      sink.Ignored(line, number, IgnoredLine::BeforeFirstHeader);
      continue;
    }
    if (repeated) {
      sink.Ignored(line, number, IgnoredLine::UnderRepeatedHeader);
      continue;
    }
    if (shape.Equals >= last) {
      sink.Bare(line, number);
      continue;
    }
    // The "=" is no blank, so the name and the value lie within the trimmed line.
    std::size_t nameLast = shape.Equals;
    while (nameLast > first && IsTrimmable(units[nameLast - 1])) --nameLast;
    std::size_t valueFirst = shape.Equals + 1;
    while (valueFirst < last && IsTrimmable(units[valueFirst])) ++valueFirst;
    sink.Value(View(units + first, nameLast - first), View(units + valueFirst, last - valueFirst),
               shape.SeveralEquals, number);
  }
}

}  // namespace parse_detail

// A sink has these members; line numbers count from 1, and CR LF, a lone CR
// and a lone LF each end one line. Views point into the parsed text.
//   bool Header(View name, View line, std::uint32_t number);
//       A header: its trimmed name and its trimmed line. Returns true when the
//       name repeats an earlier section, so that the lines under it are ignored.
//   void Value(View name, View value, bool severalEquals, std::uint32_t line);
//       A line with "=": the name before the first "=" with its trailing
//       blanks removed, the value after it with its leading blanks removed;
//       severalEquals tells whether the value holds another "=".
//   void Bare(View line, std::uint32_t line);
//       A trimmed line without "=" in a section.
//   void Ignored(View line, std::uint32_t line, IgnoredLine why);
//       A trimmed line before the first header or under a repeated one.
// A sink may have this too (LineTakingSink), to read lines itself, without
// the walk; the other lines go as above.
//   std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& lines, std::uint32_t& number);
//       Called in a section that does not repeat one, at each line the walk
//       reaches: may read lines from lines.Start on, each of which it must
//       take as Value would take it, and headers as Header would take each
//       where it returns false. Counts them into number, and returns where
//       the first line it did not take starts (lines.Start when none).
template <typename Unit, typename Sink>
void ParseSectionValueText(std::basic_string_view<Unit> text, Sink& sink) {
  WithBlockMasks([&](auto makeMasks) { parse_detail::ParseWith(text, sink, makeMasks); });
}

// The trimmed line of a Value call: its name and value lie at the line's two ends.
template <typename Unit>
std::basic_string_view<Unit> TrimmedLine(std::basic_string_view<Unit> name,
                                         std::basic_string_view<Unit> value) {
  return {name.data(), static_cast<std::size_t>(value.data() + value.size() - name.data())};
}

}  // namespace tarnwick
