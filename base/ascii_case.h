// ASCII letters by a to z alone, whatever a system's case table says.
#pragma once

namespace tarnwick {

constexpr char16_t AsciiUpper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

}  // namespace tarnwick
