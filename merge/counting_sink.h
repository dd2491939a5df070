// The merge's side of the parser: turns the parser's calls into the lines
// that count, which go to Out (the forward count or the replay's lists), and
// tells the observer of every line that does not count as its text suggests.
//
// Out has:
//   bool OpenSection(View name, std::uint32_t line, const Decode& decode);
//       Opens the section a header names; true when the header repeats one
//       of the file's sections, whose lines the parser then ignores.
//   void TakeLine(View ident, std::int64_t value, const Decode& decode);
//       A line that holds exactly one "=", its value 0 when it does not convert.
//   void NameSection(LineNote& note) const;
//       Names in a note the section being read and the line of its first header.
// and may have, to read the lines it expects itself (LineTakingSink):
//   std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& lines,
//                         std::uint32_t& number, const Decode& decode);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/integer_text.h"
#include "document/line_parser.h"
#include "merge/merge_observer.h"

namespace tarnwick {

template <typename Unit, typename Decode, typename Out>
struct CountingSink {
  using View = std::basic_string_view<Unit>;

  const Unit* TextEnd;
  const Decode& DecodePiece;
  MergeObserver* Observer;  // null: no notes
  std::size_t FileIndex;
  Out& Counted;

  bool Header(View name, View headerLine, std::uint32_t line) {
    if (!Counted.OpenSection(name, line, DecodePiece)) return false;
    if (Observer != nullptr) Note(LineNoteKind::RepeatedHeader, line, DecodePiece(headerLine));
    return true;
  }

  // Inline in the parse loop, which calls it once a line; the notes are out of the way.
  [[gnu::always_inline]] void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    if (severalEquals) {
      if (Observer != nullptr)
        Note(LineNoteKind::SeveralEquals, line, DecodePiece(TrimmedLine(name, value)));
      return;
    }
    std::int64_t number = 0;
    const bool read = ValueToInt64(value, number, TextEnd);
    if (!read && Observer != nullptr) NoteValueNotRead(name, value, line);
    Counted.TakeLine(name, number, DecodePiece);
  }

  template <typename MakeMasks>
  [[gnu::always_inline]] std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& lines,
                                               std::uint32_t& number) requires
      requires(Out& out, const LinesFrom<Unit, MakeMasks>& from, std::uint32_t& n,
               const Decode& decode) {
    out.TakeLines(from, n, decode);
  }
  { return Counted.TakeLines(lines, number, DecodePiece); }

  void Bare(View line, std::uint32_t number) {
    if (Observer != nullptr) Note(LineNoteKind::BareLine, number, DecodePiece(line));
  }

  void Ignored(View line, std::uint32_t number, IgnoredLine why) {
    if (Observer == nullptr) return;
    Note(why == IgnoredLine::BeforeFirstHeader ? LineNoteKind::BeforeFirstHeader
                                               : LineNoteKind::UnderRepeatedHeader,
         number, DecodePiece(line));
  }

 private:
  [[gnu::noinline]] void NoteValueNotRead(View name, View value, std::uint32_t line) const {
    const std::u16string ident = DecodePiece(name);
    const std::u16string text = DecodePiece(value);
    LineNote note = MakeNote(LineNoteKind::ValueNotRead, line, text);
    note.Ident = ident;
    Observer->LineNoted(FileIndex, note);
  }

  LineNote MakeNote(LineNoteKind kind, std::uint32_t line, std::u16string_view text) const {
    LineNote note{kind, line, text, {}, {}, 0};
    Counted.NameSection(note);
    return note;
  }

  void Note(LineNoteKind kind, std::uint32_t line, const std::u16string& text) const {
    Observer->LineNoted(FileIndex, MakeNote(kind, line, text));
  }
};

}  // namespace tarnwick
