// The budget of the forward count (merge/README.md). Which total leaves 64
// bits first depends on the order of the additions, and the merge's order is
// from each file's last section and line back to its first. The forward
// count keeps that order's outcome only while the values counted so far
// cannot bring any total to the limit in any order: no total is further from
// 0 than the range's end less what the budget has left. A file that exceeds
// it is replayed backwards (merge/backward_replay.h), and so is every file
// after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/integer_text.h"

namespace tarnwick {

enum class CountMode : std::uint8_t {
  Forward,   // files are counted forward, each line spending from the budget
  Stopped,   // a line of the file being counted did not fit: its others are only read
  Backward,  // the stopped file and every later one are replayed backwards
};

class Budget {
 public:
  // Spends a value's size; false, leaving the budget, when it does not fit.
  [[gnu::always_inline]] bool Spend(std::int64_t value) {
    const auto size = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                : static_cast<std::uint64_t>(value);
    if (size > left_) return false;
    left_ -= size;
    return true;
  }
  // How many of up to `lines` lines of plain decimals the budget holds,
  // whatever their values: a run of them spends their sum at once.
  [[gnu::always_inline]] std::size_t LinesHeld(std::size_t lines) const {
    return left_ < lines * kMostPlainMagnitude
               ? static_cast<std::size_t>(left_ / kMostPlainMagnitude)
               : lines;
  }
  // Spends what such lines added up to.
  [[gnu::always_inline]] void SpendHeld(std::uint64_t spent) { left_ -= spent; }

  CountMode Mode() const { return mode_; }
  // The forward count stops at the file's line `added` (from 0), which did not fit.
  void Stop(std::uint32_t added) {
    mode_ = CountMode::Stopped;
    added_ = added;
  }
  // How many of the stopped file's lines the forward count added.
  std::uint32_t AddedBeforeStop() const { return added_; }
  void TurnBackward() { mode_ = CountMode::Backward; }

 private:
  std::uint64_t left_ = static_cast<std::uint64_t>(INT64_MAX);
  std::uint32_t added_ = 0;
  CountMode mode_ = CountMode::Forward;
};

}  // namespace tarnwick
