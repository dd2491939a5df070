// The upper case of a whole name, which the suites compare names with.
#pragma once

#include <string>
#include <string_view>

#include "document/name_match.h"

namespace tarnwick {

// The name with every code unit upper-cased, as name matching sees it.
inline std::u16string UpperName(std::u16string_view name) {
  std::u16string upper(name.size(), u'\0');
  for (std::size_t i = 0; i < name.size(); ++i) upper[i] = UpperUnit(name[i]);
  return upper;
}

}  // namespace tarnwick
