/*
 * Tries the merge's own integer read first, and only when that fails splits the value and checks
 * its digits to name the reason.
 */
#include "app/cli/value_not_read.h"

#include <algorithm>

#include "document/integer_text.h"

namespace tarnwick {

namespace {

bool IsDecimalDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsHexadecimalDigit(char16_t unit) {
  return IsDecimalDigit(unit) || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
}

bool AllOf(std::u16string_view digits, bool (*isDigit)(char16_t)) {
  // all_of holds for an empty range, so without the first test a value with no digits would count
  // as too large.
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit);
}

}  // namespace

std::optional<NotReadReason> WhyNotRead(std::u16string_view value) {
  if (TextToInt64(value)) return std::nullopt;
  // The read's own syntax without its limits: what is left is a number too large.
  const std::optional<IntegerParts> parts = SplitInteger(value);
  if (!parts) return NotReadReason::NotAnInteger;
  if (parts->Hexadecimal) {
    return AllOf(parts->Digits, IsHexadecimalDigit) ? NotReadReason::HexadecimalTooLong
                                                    : NotReadReason::NotAnInteger;
  }
  // 9223372036854775808, one past the signed 64-bit maximum, has only decimal digits and so is out
  // of range.
  return AllOf(parts->Digits, IsDecimalDigit) ? NotReadReason::DecimalOutOfRange
                                              : NotReadReason::NotAnInteger;
}

}  // namespace tarnwick
