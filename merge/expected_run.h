// The expected run, the first fast path of the forward count (merge/README.md):
// at the cursor, the lines that the places' records expect are read straight
// from the text (merge/expected_line.h), without the parser's walk, section
// after section while each header is that of the section the last file
// listed next. A line is taken when it is exactly one that the cursor path
// would count at its place: the name CursorHolds compares, "=", a plain
// decimal. Where those plain forms stop, lines written by hand are taken too
// (blanks around the parts of a line or a header's name, and the lines the
// parser passes over); every other line is left to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "document/integer_text.h"
#include "document/line_parser.h"
#include "document/short_name.h"
#include "merge/expected_line.h"
#include "merge/forward_count.h"
#include "merge/layout_cache.h"

namespace tarnwick {

template <typename Unit>
struct ExpectedRun {
  // Takes the expected lines from lines.Start on; returns where the first
  // line not taken starts. Without a cursor, as in a drop's first file, no
  // line is expected: no call.
  template <typename MakeMasks, typename Decode>
  [[gnu::always_inline]] static std::size_t Take(ForwardCount& count,
                                                 const LinesFrom<Unit, MakeMasks>& lines,
                                                 std::uint32_t& number, const Decode& decode) {
    if (!count.cursor_.AtPlace() || !count.paths_.ExpectedRun) return lines.Start;
    using Reader = ExpectedLineReader<Unit, MakeMasks>;
    const std::size_t after =
        Run(count, Reader(lines.Units, lines.Size, lines.Start, lines.Masks), number, decode);
    // Where the plain forms stop, the same lines may be written by hand. The
    // run of them is a function of its own, so that the plain one stays as
    // lean as it was.
    if ((!count.paths_.ExpectedBlanks && !count.paths_.ExpectedIgnored) ||
        !NamesNextPlace(count, decode)) {
      return after;
    }
    return RunHandWritten(count, Reader(lines.Units, lines.Size, after, lines.Masks), number,
                          decode);
  }

 private:
  // The run, a function of its own, whose registers the parse loop does not
  // crowd: the lines of a section, then the header of the section the last
  // file listed next, when it opens one this file has not. The reader stays
  // in registers: no call is handed it.
  template <typename Reader, typename Decode>
  [[gnu::noinline]] static std::size_t Run(ForwardCount& count, Reader lines, std::uint32_t& number,
                                           const Decode& decode) {
    for (;;) {
      TakeKeys(count, lines, number, decode);
      const std::uint32_t at = ReadNextHeader<false>(count, lines, decode);
      if (at == LayoutCache::kNone) break;
      Enter(count, lines, number, at);
    }
    return lines.Start();
  }

  // The same, where lines written by hand stand: blanks around a line's
  // parts, or a header's name, and the lines the parser passes over.
  template <typename Reader, typename Decode>
  [[gnu::noinline]] static std::size_t RunHandWritten(ForwardCount& count, const Reader& plain,
                                                      std::uint32_t& number, const Decode& decode) {
    HandWrittenLineReader<Unit, typename Reader::MasksType> lines(
        plain, {count.paths_.ExpectedBlanks, count.paths_.ExpectedIgnored});
    for (;;) {
      TakeHandWrittenKeys(count, lines, number, decode);
      // Empty lines and comments between the sections.
      number += lines.PassIgnored();
      const std::uint32_t at = ReadNextHeader<true>(count, lines, decode);
      if (at == LayoutCache::kNone) break;
      Enter(count, lines, number, at);
    }
    return lines.Start();
  }

  // Passes the header of the section at, which the run goes on into. What
  // EnterSection does, less what the run makes needless: no lookup waits,
  // the count goes on, and the section before has this one as its next already.
  template <typename Reader>
  [[gnu::always_inline]] static void Enter(ForwardCount& count, Reader& lines,
                                           std::uint32_t& number, std::uint32_t at) {
    lines.Pass();
    ++number;
    count.fold_ = count.layout_.MarkOpened(at, count.fileSerial_, number);
    count.cursor_.Enter(at, count.layout_[at]);
  }

  // ReadHandWrittenHeader or ReadHeader, as kHandWritten tells.
  template <bool kHandWritten, typename Reader, typename Name>
  [[gnu::always_inline]] static bool ReadHeaderOf(Reader& lines, const Name& name) {
    if constexpr (kHandWritten) {
      return lines.ReadHandWrittenHeader(name);
    } else {
      return lines.ReadHeader(name);
    }
  }
  // The section whose header stands at the reader, when it is the one the
  // last file listed next and this one has not opened; else kNone.
  template <bool kHandWritten, typename Reader, typename Decode>
  [[gnu::always_inline]] static std::uint32_t ReadNextHeader(const ForwardCount& count,
                                                             Reader& lines, const Decode& decode) {
    if constexpr (std::is_same_v<Unit, char>) {
      // Headers of ASCII text go the parser's way: its sections are long,
      // and their names keep no bytes.
      if (decode.AllAscii()) return LayoutCache::kNone;
      ShortSectionName header;
      const std::uint32_t at = HeaderOfBytes(count, KeptFormOf<Unit, Decode>(), header);
      if (at == LayoutCache::kNone) return at;
      // A short section name compares as two words.
      const bool read =
          header.Length <= ShortKeyName::kBytes
              ? ReadHeaderOf<kHandWritten>(
                    lines, ShortKeyName{{header.Words[0], header.Words[1]}, header.Length})
              : ReadHeaderOf<kHandWritten>(lines, header);
      return read ? at : LayoutCache::kNone;
    } else {
      ShortKeyName header;
      const std::uint32_t at = HeaderOfUnits(count, header);
      return at != LayoutCache::kNone && ReadHeaderOf<kHandWritten>(lines, header)
                 ? at
                 : LayoutCache::kNone;
    }
  }

  // The lines that CursorHolds and the budget would let TakeLine count at
  // the cursor, the name of each the one CursorHolds compares: the record's
  // own short ASCII bytes, the bytes its place kept, or in text of code
  // units the record's own short units.
  template <typename Reader, typename Decode>
  [[gnu::always_inline]] static void TakeKeys(ForwardCount& count, Reader& lines,
                                              std::uint32_t& number, const Decode& decode) {
    Cursor& cursor = count.cursor_;
    TConfig** const records = cursor.Next;
    const std::size_t places = cursor.PlacesLeft();
    std::size_t taken = 0;
    if constexpr (!std::is_same_v<Unit, char>) {
      taken = TakeNamed(count, lines, places, RecordsOwnNames<&KeyText::ShortUnits>(records),
                        RecordsTotals(records));
    } else if (decode.AllAscii()) {
      taken = TakeNamed(count, lines, places, RecordsOwnNames<&KeyText::ShortBytes>(records),
                        RecordsTotals(records));
    } else {
      // The places' kept bytes as they lie, not a copy: the second word is
      // read only for a name longer than the first.
      std::vector<SeenBytes>& seen = cursor.Recent->Seen;
      if (!seen.empty()) {
        SeenBytes* const kept = seen.data() + (records - cursor.Recent->Records.data());
        if (count.paths_.HeldValues) {
          // The values go into what each place holds, not into the record:
          // the lines so read the kept bytes alone, where a total would take
          // a read of a record, a cache miss apiece.
          taken = TakeNamed(count, lines, places, KeptNames<Decode>(kept), HeldTotals(kept));
        } else {
          taken = TakeNamed(count, lines, places, KeptNames<Decode>(kept), RecordsTotals(records));
        }
      }
    }
    cursor.Pass(taken);
    count.fileCounted_ += static_cast<std::uint32_t>(taken);
    number += static_cast<std::uint32_t>(taken);
  }

  // The loop over the next places, with the name of the i-th at nameAt(i,
  // room), which may fill room with it, or null for none, and its total at
  // totalAt(i, places); returns how many it counted.
  template <typename Reader, typename NameAt, typename TotalAt>
  [[gnu::always_inline]] static std::size_t TakeNamed(ForwardCount& count, Reader& lines,
                                                      std::size_t places, const NameAt& nameAt,
                                                      const TotalAt& totalAt) {
    // An expected line's value is a plain decimal: the lines taken are the
    // places whose every value the budget holds, so that no line tests it,
    // and what they spend is summed on the way. A line past them is left to
    // TakeLine, which spends its value exactly and stops the count where it
    // does not fit, at the same line as ever.
    places = count.budget_.LinesHeld(places);
    // The sum stays in a register until the last line, as do the reader and
    // the count: the write of a total might change members otherwise.
    std::uint64_t spent = 0;
    std::size_t taken = 0;
    for (; taken != places; ++taken) {
      ShortKeyName room;
      PlainDecimal value;
      const auto* const name = nameAt(taken, room);
      if (name == nullptr || !lines.ReadLine(*name, value)) break;
      lines.Pass();
      totalAt(taken, places) += value.Signed();
      spent += value.Magnitude;
    }
    count.budget_.SpendHeld(spent);
    return taken;
  }

  // The same for lines written by hand, with the lines the parser passes
  // over passed over between them. Every place keeps the units of its line
  // up to the value, once a line was read there: a line that starts with
  // them and goes on as a plain value reads as fast as a plain line. Its
  // choice of names and totals is TakeKeys's, written out again: one choice
  // shared by both costs the plain loop a register, a reload a line.
  template <typename Reader, typename Decode>
  [[gnu::always_inline]] static void TakeHandWrittenKeys(ForwardCount& count, Reader& lines,
                                                         std::uint32_t& number,
                                                         const Decode& decode) {
    Cursor& cursor = count.cursor_;
    if (!cursor.AtPlace()) return;
    RecentSection& recent = *cursor.Recent;
    TConfig** const records = cursor.Next;
    const auto first = static_cast<std::size_t>(records - recent.Records.data());
    SeenBytes* const kept = &LayoutCache::SeenAt(recent, first);
    const std::size_t places = cursor.PlacesLeft();
    constexpr KeptForm kForm = KeptFormOf<Unit, Decode>();
    Taken taken;
    if constexpr (!std::is_same_v<Unit, char>) {
      taken = TakeHandWrittenNamed<kForm>(count, lines, places, kept,
                                          RecordsOwnNames<&KeyText::ShortUnits>(records),
                                          RecordsTotals(records));
    } else if (decode.AllAscii()) {
      taken = TakeHandWrittenNamed<kForm>(count, lines, places, kept,
                                          RecordsOwnNames<&KeyText::ShortBytes>(records),
                                          RecordsTotals(records));
    } else if (count.paths_.HeldValues) {
      taken = TakeHandWrittenNamed<kForm>(count, lines, places, kept, KeptNames<Decode>(kept),
                                          HeldTotals(kept));
    } else {
      taken = TakeHandWrittenNamed<kForm>(count, lines, places, kept, KeptNames<Decode>(kept),
                                          RecordsTotals(records));
    }
    cursor.Pass(taken.Keys);
    count.fileCounted_ += static_cast<std::uint32_t>(taken.Keys);
    number += static_cast<std::uint32_t>(taken.Keys) + taken.Ignored;
  }

  // The key lines a run counted, and the lines between them it passed over.
  struct Taken {
    std::size_t Keys = 0;
    std::uint32_t Ignored = 0;
  };

  // The loop of TakeHandWrittenKeys over the places at kept; kForm tells
  // the form of the units the file is read in, which a kept prefix must share.
  template <KeptForm kForm, typename Reader, typename NameAt, typename TotalAt>
  [[gnu::always_inline]] static Taken TakeHandWrittenNamed(ForwardCount& count, Reader& lines,
                                                           std::size_t places, SeenBytes* kept,
                                                           const NameAt& nameAt,
                                                           const TotalAt& totalAt) {
    places = count.budget_.LinesHeld(places);
    std::uint64_t spent = 0;
    Taken taken;
    while (taken.Keys != places) {
      SeenBytes& place = kept[taken.Keys];
      PlainDecimal value;
      if (!place.Prefix.Names(kForm) || !lines.ReadAfterPrefix(place.Prefix, value)) {
        ShortKeyName room;
        const auto* const name = nameAt(taken.Keys, room);
        if (name == nullptr) break;
        std::size_t valueAt = 0;
        const ExpectedLine line = lines.ReadHandWrittenLine(*name, value, valueAt);
        if (line == ExpectedLine::Other) break;
        if (line == ExpectedLine::Ignored) {
          lines.Pass();
          ++taken.Ignored;
          continue;
        }
        ShortKeyName prefix;
        if (lines.PrefixOf(valueAt, prefix)) place.Prefix.Keep(prefix, kForm);
      }
      lines.Pass();
      totalAt(taken.Keys, places) += value.Signed();
      spent += value.Magnitude;
      ++taken.Keys;
    }
    count.budget_.SpendHeld(spent);
    return taken;
  }

  // The names of the places from kept on as their kept bytes give them, in
  // the form Decode tells; null for a place that keeps none.
  template <typename Decode>
  static auto KeptNames(SeenBytes* kept) {
    return [kept](std::size_t i, ShortKeyName&) -> const SeenBytes* {
      return kept[i].Names(KeptFormOf<Unit, Decode>()) ? &kept[i] : nullptr;
    };
  }

  // The totals the places from kept on hold.
  static auto HeldTotals(SeenBytes* kept) {
    return [kept](std::size_t i, std::size_t /*places*/) -> std::int64_t& { return kept[i].Held; };
  }

  // The totals of the places from records on, their records', each of which
  // is fetched a few places ahead.
  static auto RecordsTotals(TConfig* const* records) {
    return [records](std::size_t i, std::size_t places) -> std::int64_t& {
      if (i + kRecordsAhead < places) __builtin_prefetch(records[i + kRecordsAhead]);
      return records[i]->Value;
    };
  }

  // The names of the places from records on as their records' own short
  // text gives them (KeyText::ShortBytes or ShortUnits), each in the room it
  // is handed; null for a record that has no such text.
  template <auto kShortName>
  static auto RecordsOwnNames(TConfig* const* records) {
    return [records](std::size_t i, ShortKeyName& room) -> const ShortKeyName* {
      return (records[i]->Ident.*kShortName)(room) ? &room : nullptr;
    };
  }

  // Whether the run knows the name of the cursor's place, or the places are
  // done and a header may follow: a place of byte text past ASCII knows it
  // once its bytes are kept, as from the second file that counts it on.
  template <typename Decode>
  [[gnu::always_inline]] static bool NamesNextPlace(const ForwardCount& count,
                                                    const Decode& decode) {
    const Cursor& cursor = count.cursor_;
    if (!cursor.AtPlace()) return true;
    if constexpr (std::is_same_v<Unit, char>) {
      if (!decode.AllAscii()) {
        const std::vector<SeenBytes>& seen = cursor.Recent->Seen;
        const auto place = static_cast<std::size_t>(cursor.Next - cursor.Recent->Records.data());
        return place < seen.size() && seen[place].Names(KeptFormOf<Unit, Decode>());
      }
    }
    return true;
  }

  // The section the last file listed next, unless this file has opened it
  // already: a header that repeats a section is left to the parser, which
  // notes it and ignores the lines under it.
  [[gnu::always_inline]] static std::uint32_t NextUnopenedSection(const ForwardCount& count) {
    const std::uint32_t at = count.NextListedSection();
    if (at == LayoutCache::kNone || count.layout_.OpenedIn(at, count.fileSerial_)) {
      return LayoutCache::kNone;
    }
    return at;
  }

  // That section, where its header is known by the bytes it kept in this
  // form, with those bytes in name; or kNone.
  [[gnu::always_inline]] static std::uint32_t HeaderOfBytes(const ForwardCount& count,
                                                            KeptForm form, ShortSectionName& name) {
    const std::uint32_t at = NextUnopenedSection(count);
    if (at == LayoutCache::kNone) return LayoutCache::kNone;
    const HeaderBytes& kept = count.layout_.Header(at);
    if (!kept.Names(form)) return LayoutCache::kNone;
    name = kept;
    return at;
  }

  // The same for text of code units, by the section's name.
  static std::uint32_t HeaderOfUnits(const ForwardCount& count, ShortKeyName& name) {
    const std::uint32_t at = NextUnopenedSection(count);
    if (at == LayoutCache::kNone) return LayoutCache::kNone;
    const std::u16string& text = count.layout_[at].Name;
    if (text.empty() || text.size() > sizeof name.Words / sizeof(char16_t)) {
      return LayoutCache::kNone;
    }
    name.Words = {};
    std::memcpy(name.Words.data(), text.data(), text.size() * sizeof(char16_t));
    name.Length = static_cast<std::uint8_t>(text.size());
    return at;
  }
};

}  // namespace tarnwick
