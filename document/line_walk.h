// The lines of a text, walked from the block masks (document/block_masks.h):
// each line's end, its trimmed bounds and its "=" signs come from the bits of
// the one or more blocks it lies in, so no unit of a line is looked at alone.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "document/block_masks.h"
#include "document/line_ends.h"

namespace tarnwick {

// One line: [First, Last) is the line without the blanks at its ends, both End
// when it holds nothing else; Equals is its first "=" (End when it has none);
// End is the CR or LF that ends it, or the end of the text.
struct LineShape {
  std::size_t First;
  std::size_t Last;
  std::size_t Equals;
  std::size_t End;
  bool SeveralEquals;
};

namespace walk_detail {

// The masks of the last block, when shorter than a block: its units are copied
// into a block of NUL units, which are blanks, so that the text is read only
// within its size.
template <typename Unit, typename MakeMasks>
[[gnu::noinline]] BlockMasks MasksOfShortBlock(const Unit* units, std::size_t count,
                                               MakeMasks makeMasks) {
  std::array<Unit, kBlockUnits> block{};
  std::copy(units, units + count, block.begin());
  return makeMasks(block.data());
}

}  // namespace walk_detail

// Walks the lines of units[0, size) one after another, with the masks that
// MakeMasks builds. Every CR and every LF ends a line, except the LF of a CR
// LF. The line after a CR LF starts at its LF, which as a blank changes none
// of its bounds. A line that does not end in its block gets a block of its
// own, from its start on, so that one of up to 64 units is read from one block.
template <typename Unit, typename MakeMasks>
class LineWalk {
 public:
  LineWalk(const Unit* units, std::size_t size, MakeMasks makeMasks)
      : units_(units), size_(size), stop_(StopOf(units, size)), makeMasks_(makeMasks) {
    if (size_ > 0) Load(0);
  }

  bool More() const { return start_ < stop_; }

  // Where the next line's units start, past the LF of a CR LF that ended
  // the line before (a blank at its start); only while More().
  std::size_t UnitsStart() const {
    return start_ > 0 && IsCrLf(units_[start_ - 1], units_[start_]) ? start_ + 1 : start_;
  }

  // Passes over lines that the caller read itself: the next line starts at
  // start, past UnitsStart(), where a line of the text starts.
  [[gnu::always_inline]] void SkipTo(std::size_t start) {
    start_ = start;
    if (start < base_ + kBlockUnits) {
      within_ = ~std::uint64_t{0} << (start - base_);
    } else if (start < size_) {
      Load(start);
    }
  }

  // The next line; only while More().
  [[gnu::always_inline]] LineShape Next() {
    const std::uint64_t ends = ends_ & within_;
    // Most lines end in the block they start in.
    if (ends == 0) [[unlikely]] {
      return NextInItsOwnBlock();
    }
    return LineUpTo(ends);
  }

 private:
  static constexpr auto kNone = static_cast<std::size_t>(-1);

  // Where the walk stops: before the LF of a CR LF that ends the text, whose
  // line would be an empty one after the last.
  static std::size_t StopOf(const Unit* units, std::size_t size) {
    return size >= 2 && IsCrLf(units[size - 2], units[size - 1]) ? size - 1 : size;
  }

  // What the blocks seen so far hold of a line longer than a block.
  struct Found {
    std::size_t First = kNone;
    std::size_t Last = kNone;
    std::size_t Equals = kNone;
    bool SeveralEquals = false;

    // Takes the marks and "=" signs of one block at base that belong to the line.
    void Take(std::uint64_t marks, std::uint64_t equals, std::size_t base) {
      if (marks != 0) {
        if (First == kNone) First = base + static_cast<std::size_t>(std::countr_zero(marks));
        Last = base + kBlockUnits - static_cast<std::size_t>(std::countl_zero(marks));
      }
      if (equals != 0) {
        if (Equals == kNone) {
          Equals = base + static_cast<std::size_t>(std::countr_zero(equals));
          equals &= equals - 1;
        }
        SeveralEquals = SeveralEquals || equals != 0;
      }
    }

    // The line that ends at end.
    LineShape Shape(std::size_t end) const {
      if (First == kNone) return {end, end, end, end, false};
      return {First, Last, Equals == kNone ? end : Equals, end, SeveralEquals};
    }
  };

  // The line from start_ to the first of ends, which the block holds.
  [[gnu::always_inline]] LineShape LineUpTo(std::uint64_t ends) {
    const std::uint64_t line = within_ & ((ends & (0 - ends)) - 1);
    within_ = ~(ends ^ (ends - 1));
    const std::size_t end = base_ + static_cast<std::size_t>(std::countr_zero(ends));
    start_ = end + 1;
    const std::uint64_t marks = marks_ & line;
    if (marks == 0) return {end, end, end, end, false};
    const std::uint64_t equals = equals_ & line;
    return {base_ + static_cast<std::size_t>(std::countr_zero(marks)),
            base_ + kBlockUnits - static_cast<std::size_t>(std::countl_zero(marks)),
            equals == 0 ? end : base_ + static_cast<std::size_t>(std::countr_zero(equals)), end,
            (equals & (equals - 1)) != 0};
  }

  // The line at start_ when its block holds no end of it: the block reaches
  // the end of the text, or the line gets a block of its own. Inline: with
  // lines of a few bytes, one in three or so starts a block of its own.
  [[gnu::always_inline]] LineShape NextInItsOwnBlock() {
    if (base_ + kBlockUnits >= size_) {
      Found found;
      found.Take(marks_ & within_, equals_ & within_, base_);
      start_ = size_;
      return found.Shape(size_);
    }
    Load(start_);
    if (ends_ == 0) return LongLine();
    return LineUpTo(ends_);
  }

  // A line whose own block holds no line end: it takes each block it covers
  // whole, up to the one that ends it or the end of the text.
  [[gnu::noinline]] LineShape LongLine() {
    Found found;
    for (;;) {
      found.Take(marks_, equals_, base_);
      if (base_ + kBlockUnits >= size_) {
        start_ = size_;
        return found.Shape(size_);
      }
      Load(base_ + kBlockUnits);
      if (ends_ != 0) break;
    }
    const std::uint64_t line = (ends_ & (0 - ends_)) - 1;
    within_ = ~(ends_ ^ (ends_ - 1));
    const std::size_t end = base_ + static_cast<std::size_t>(std::countr_zero(ends_));
    start_ = end + 1;
    found.Take(marks_ & line, equals_ & line, base_);
    return found.Shape(end);
  }

  // Takes the masks of the block that starts at base.
  [[gnu::always_inline]] void Load(std::size_t base) {
    const BlockMasks masks =
        base + kBlockUnits <= size_
            ? makeMasks_(units_ + base)
            : walk_detail::MasksOfShortBlock(units_ + base, size_ - base, makeMasks_);
    ends_ = BreakStarts(masks.Returns, masks.Feeds, base > 0 && units_[base - 1] == Unit('\r'));
    equals_ = masks.Equals;
    marks_ = masks.Marks;
    base_ = base;
    within_ = ~std::uint64_t{0};
  }

  const Unit* units_;
  std::size_t size_;
  std::size_t stop_;
  MakeMasks makeMasks_;
  std::size_t start_ = 0;
  // The block of the line at start_: where it starts, its units from start_
  // on, where its lines end, its "=" signs and its marks.
  std::size_t base_ = 0;
  std::uint64_t within_ = 0;
  std::uint64_t ends_ = 0;
  std::uint64_t equals_ = 0;
  std::uint64_t marks_ = 0;
};

}  // namespace tarnwick
