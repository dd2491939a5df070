// Shared by the backends: the trimming every system error text gets.
#pragma once

#include <string>

namespace tarnwick::platform {

// Removes every trailing code unit up to U+0020 and every trailing full stop.
inline std::u16string TrimErrorText(std::u16string text) {
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

}  // namespace tarnwick::platform
