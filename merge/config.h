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

}  // namespace tarnwick
