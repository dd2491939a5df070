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
// of its bounds.
template <typename Unit, typename MakeMasks>
class LineWalk {
 public:
  LineWalk(const Unit* units, std::size_t size, MakeMasks makeMasks)
      : units_(units), size_(size), stop_(StopOf(units, size)), makeMasks_(makeMasks) {
    if (size_ > 0) Load(0);
  }

  bool More() const { return start_ < stop_; }

  // The next line; only while More().
  [[gnu::always_inline]] LineShape Next() {
    const std::uint64_t ends = ends_ & within_;
    // Most lines end in the block they start in.
    if (ends == 0) [[unlikely]] {
      return NextAcrossBlocks();
    }
    const std::uint64_t before = (ends & (0 - ends)) - 1;
    const std::uint64_t line = within_ & before;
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

 private:
  static constexpr auto kNone = static_cast<std::size_t>(-1);

  // Where the walk stops: before the LF of a CR LF that ends the text, whose
  // line would be an empty one after the last.
  static std::size_t StopOf(const Unit* units, std::size_t size) {
    if (size >= 2 && units[size - 2] == Unit('\r') && units[size - 1] == Unit('\n')) {
      return size - 1;
    }
    return size;
  }

  // What the blocks seen so far hold of a line that runs on past its block.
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

  // A line that starts at the end of its block or runs on past it takes the
  // rest of each block it covers.
  LineShape NextAcrossBlocks() {
    Found found;
    found.Take(marks_ & within_, equals_ & within_, base_);
    for (;;) {
      if (base_ + kBlockUnits >= size_) {
        start_ = size_;
        return found.Shape(size_);
      }
      Load(base_ + kBlockUnits);
      if (ends_ != 0) break;
      found.Take(marks_, equals_, base_);
    }
    const std::uint64_t before = (ends_ & (0 - ends_)) - 1;
    within_ = ~(ends_ ^ (ends_ - 1));
    const std::size_t end = base_ + static_cast<std::size_t>(std::countr_zero(ends_));
    start_ = end + 1;
    found.Take(marks_ & before, equals_ & before, base_);
    return found.Shape(end);
  }

  // Takes the masks of the block at base, the next one after the last.
  void Load(std::size_t base) {
    const BlockMasks masks =
        base + kBlockUnits <= size_
            ? makeMasks_(units_ + base)
            : walk_detail::MasksOfShortBlock(units_ + base, size_ - base, makeMasks_);
    const std::uint64_t afterReturn = (masks.Returns << 1) | lastWasReturn_;
    ends_ = masks.Returns | (masks.Feeds & ~afterReturn);
    lastWasReturn_ = masks.Returns >> (kBlockUnits - 1);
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
  // The block that holds start_: its offset, the units from start_ on, where
  // its lines end, its "=" and its marks, and whether a CR ended it.
  std::size_t base_ = 0;
  std::uint64_t within_ = 0;
  std::uint64_t ends_ = 0;
  std::uint64_t equals_ = 0;
  std::uint64_t marks_ = 0;
  std::uint64_t lastWasReturn_ = 0;
};

}  // namespace tarnwick
