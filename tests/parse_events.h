// The parser's calls on a sink, recorded as events, for the suites that check
// what the parser and the sinks that take lines themselves report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "document/line_parser.h"

namespace tarnwick::test {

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

inline void PrintTo(const Event& event, std::ostream* out) {
  static const char* const kKinds[] = {"Header", "Value", "Bare", "BeforeFirstHeader",
                                       "UnderRepeatedHeader"};
  *out << kKinds[static_cast<int>(event.What)] << " line " << event.Line << " \""
       << EncodeUtf8(event.Text) << "\"";
  if (event.What == Kind::Value) {
    *out << " = \"" << EncodeUtf8(event.Value) << "\"" << (event.SeveralEquals ? " (several)" : "");
  }
}

inline Event Header(std::u16string name, std::uint32_t line) {
  return {Kind::Header, name, u"", line, false};
}
inline Event Value(std::u16string name, std::u16string value, std::uint32_t line,
                   bool several = false) {
  return {Kind::Value, name, value, line, several};
}
inline Event Bare(std::u16string text, std::uint32_t line) {
  return {Kind::Bare, text, u"", line, false};
}
inline Event Before(std::u16string text, std::uint32_t line) {
  return {Kind::BeforeFirstHeader, text, u"", line, false};
}
inline Event Under(std::u16string text, std::uint32_t line) {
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

inline std::u16string FromBytes(std::string_view bytes) { return DecodeUtf8Lenient(bytes); }
inline std::u16string SameUnits(std::u16string_view units) { return std::u16string(units); }
inline std::u16string Latin1(std::string_view bytes) {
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

}  // namespace tarnwick::test
