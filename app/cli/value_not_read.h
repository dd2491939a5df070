// Why the merge's read of a value (the 64-bit integer read) gave nothing, so
// that a report can say more than "not an integer".
#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

enum class NotReadReason {
  NotAnInteger,        // no integer at all: "1,000", "1.5", "12 ;note", ""
  DecimalOutOfRange,   // decimal digits only, beyond the signed 64-bit range
  HexadecimalTooLong,  // hexadecimal digits only, more than eight significant ones
};

// The reason a value as stored does not convert, or nothing when it does.
std::optional<NotReadReason> WhyNotRead(std::u16string_view value);

}  // namespace tarnwick
