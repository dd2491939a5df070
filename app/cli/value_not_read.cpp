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
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit);
}

}  // namespace

std::optional<NotReadReason> WhyNotRead(std::u16string_view value) {
  if (TextToInt64(value)) return std::nullopt;
  // The read's own syntax without its limits: what is left is a number too large.
  value = value.substr(0, value.find(u'\0'));
  value.remove_prefix(std::min(value.find_first_not_of(u' '), value.size()));
  if (value.starts_with(u'+') || value.starts_with(u'-')) value.remove_prefix(1);
  if (value.starts_with(u"0x") || value.starts_with(u"0X")) {
    value.remove_prefix(2);
  } else if (value.starts_with(u'$') || value.starts_with(u'x') || value.starts_with(u'X')) {
    value.remove_prefix(1);
  } else {
    return AllOf(value, IsDecimalDigit) ? NotReadReason::DecimalOutOfRange
                                        : NotReadReason::NotAnInteger;
  }
  return AllOf(value, IsHexadecimalDigit) ? NotReadReason::HexadecimalTooLong
                                          : NotReadReason::NotAnInteger;
}

}  // namespace tarnwick
