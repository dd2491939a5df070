// Counts, line numbers and byte offsets as the command line's texts show them.
#pragma once

#include <cstdint>
#include <string>

#include "document/integer_text.h"

namespace tarnwick {

// The plain decimal text of a count.
inline std::u16string Number(std::uint64_t value) {
  return Int64ToText(static_cast<std::int64_t>(value));
}

}  // namespace tarnwick
