// The record of one section and key with its running total.
#pragma once

#include <cstdint>
#include <string>

#include "document/key_text.h"

namespace tarnwick {

struct TConfig {
  std::u16string Section;  // as the input document lists it, at first sight
  KeyText Ident;           // the text before the "=" of the line first seen
  std::int64_t Value = 0;  // the sum of every value counted for the pair
};

}  // namespace tarnwick
