// The record of one section and key with its running total.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/key_text.h"

namespace tarnwick {

struct TConfig {
  // As the input document lists it, at first sight: text that the merge's
  // records keep, shared by the records made one after another in a section.
  std::u16string_view Section;
  KeyText Ident;           // the text before the "=" of the line first seen
  std::int64_t Value = 0;  // the sum of every value counted for the pair
};

// Adds value to a record's total. Throws OverflowError "The total of key "%s"
// in section "%s" exceeds the 64-bit integer range" for the record when the
// sum leaves 64 bits.
[[noreturn]] void ThrowTotalOverflow(const TConfig& record);
inline void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  // Inline, with the throw out of the way: the replay adds once a line.
  if (__builtin_add_overflow(total, value, &total)) ThrowTotalOverflow(record);
}

}  // namespace tarnwick
