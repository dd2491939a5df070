// The expected run's reader of lines (merge/README.md): most files list their
// keys in the order of the last one, so most lines are the name the last
// file had at their place, "=", a plain decimal value and the line's end, and
// most headers the one of the section the last file listed next. Such a line
// is told by its code units and its end alone, without the parser's walk;
// every other line is left to the parser, whose reading of the lines read
// here is the same in every part (their bounds, the split at the "=", the value).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "document/block_masks.h"
#include "document/integer_text.h"
#include "document/line_ends.h"
#include "document/short_name.h"

namespace tarnwick {

// Reads the expected lines from a line's start on, one after another. Where
// each line's next one starts comes from the masks of a window of 64 units
// (MakeMasks as in document/block_masks.h), past the last unit of each CR, LF
// or CR LF: the next of them is the lowest bit left, so finding a line waits
// on no unit of the line before it. The line itself ends where its value's
// digits stop.
template <typename Unit, typename MakeMasks>
class ExpectedLineReader {
 public:
  using UnitType = Unit;

  ExpectedLineReader(const Unit* units, std::size_t size, std::size_t start, MakeMasks makeMasks)
      : units_(units),
        windowsEnd_(units + (size >= kWindowReads ? size - kWindowReads + 1 : 0)),
        start_(units + start),
        makeMasks_(makeMasks) {}

  // Where the first line not read starts.
  std::size_t Start() const { return static_cast<std::size_t>(start_ - units_); }

  // Reads the line at Start() when it is name, "=" and a plain decimal
  // (document/integer_text.h) up to its end: the line the parser would split
  // at that "=" into exactly name and the value's text. The name is not
  // empty, has no blank at either end, holds no "=" and starts with no ";".
  // Gives its value; false for every other line.
  [[gnu::always_inline]] bool ReadLine(const ShortKeyName& name, PlainDecimal& value) {
    if (!FindLast()) return false;
    const Unit* p = start_;
    if (!name.StartsAt(p) || p[name.Length] != Unit('=')) return false;
    // The line ends where its value's digits stop.
    const Unit* const end = ReadPlainDecimal(p + name.Length + 1, value);
    return end != nullptr && IsBreakUnit(*end);
  }

  // Reads the line at Start() when it is "[", name and "]" up to its end: the
  // header the parser would find with exactly that name, as the name has no
  // blank at either end. False for every other line.
  template <std::size_t kWords>
  [[gnu::always_inline]] bool ReadHeader(const ShortName<kWords>& name) {
    return FindLast() && start_[0] == Unit('[') && name.StartsAt(start_ + 1) &&
           start_[name.Length + 1] == Unit(']') && IsBreakUnit(start_[name.Length + 2]);
  }

  // Moves to the line after the one just read.
  [[gnu::always_inline]] void Pass() {
    start_ = last_ + 1;
    lasts_ &= lasts_ - 1;
  }

 private:
  // The units a window reads: its own, the one past it that tells whether
  // its last CR is one of a CR LF, and those its last line may read past it,
  // up to "[", a section's name of 32 bytes, "]" and the unit past them.
  static constexpr std::size_t kWindowReads = kBlockUnits + ShortSectionName::kBytes + 3;

  // Finds last_, the last unit of the CR, LF or CR LF that ends the line at
  // start_, from the masks of the window; false near the text's end, where
  // the lines are left to the parser, and for a line the window does not end.
  [[gnu::always_inline]] bool FindLast() {
    if constexpr (std::endian::native != std::endian::little) {
      return false;
    } else {
      if (lasts_ == 0) {
        if (start_ >= windowsEnd_) return false;
        const LineEndMasks masks = makeMasks_.LineEnds(start_);
        // The window starts at a line's start, never at the LF of a CR LF. A
        // line read here ends at the first CR or LF past its start, as no
        // name holds one: its last unit is then the next of the window's.
        lasts_ = BreakLasts(masks.Returns, masks.Feeds, start_[kBlockUnits] == Unit('\n'));
        base_ = start_;
        if (lasts_ == 0) return false;
      }
      last_ = base_ + std::countr_zero(lasts_);
      return true;
    }
  }

  const Unit* units_;
  const Unit* windowsEnd_;  // past the last start of a window that the text holds
  const Unit* start_;
  MakeMasks makeMasks_;
  // The window: where it starts and the last unit of each line end in it
  // from start_ on; the last unit of the line at start_.
  const Unit* base_ = nullptr;
  std::uint64_t lasts_ = 0;
  const Unit* last_ = nullptr;
};

}  // namespace tarnwick
