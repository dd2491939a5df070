#include "document/integer_text.h"

#include <array>
#include <bit>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarnwick {

namespace {

// Bytes are read as the code units they stand for where they are ASCII;
// any other byte is no digit, sign or blank, as any other code unit is not.
template <typename Unit>
std::uint32_t Code(Unit unit) {
  return static_cast<std::make_unsigned_t<Unit>>(unit);
}

template <typename Unit>
int HexDigit(Unit unit) {
  const std::uint32_t code = Code(unit);
  if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
  if (code >= 'A' && code <= 'F') return static_cast<int>(code - 'A' + 10);
  if (code >= 'a' && code <= 'f') return static_cast<int>(code - 'a' + 10);
  return -1;
}

// The text after blanks and sign: what a conversion looks at.
template <typename Unit>
struct Parts {
  bool Negative = false;
  bool Hexadecimal = false;
  std::basic_string_view<Unit> Digits;
};

template <typename Unit>
std::optional<Parts<Unit>> Split(std::basic_string_view<Unit> text) {
  // A NUL code unit ends the text for the conversion.
  if (const auto nul = text.find(Unit(0)); nul != std::basic_string_view<Unit>::npos) {
    text = text.substr(0, nul);
  }
  std::size_t at = 0;
  while (at < text.size() && text[at] == Unit(kIntegerBlank)) ++at;
  Parts<Unit> parts;
  if (at < text.size() && (text[at] == Unit('+') || text[at] == Unit('-'))) {
    parts.Negative = text[at] == Unit('-');
    ++at;
  }
  if (at < text.size() &&
      (text[at] == Unit('$') || text[at] == Unit('x') || text[at] == Unit('X'))) {
    parts.Hexadecimal = true;
    at += 1;
  } else if (at + 1 < text.size() && text[at] == Unit('0') &&
             (text[at + 1] == Unit('x') || text[at + 1] == Unit('X'))) {
    parts.Hexadecimal = true;
    at += 2;
  }
  parts.Digits = text.substr(at);
  if (parts.Digits.empty()) return std::nullopt;
  return parts;
}

template <typename Unit>
std::optional<std::int32_t> HexToInt32(const Parts<Unit>& parts) {
  std::uint32_t value = 0;
  for (const Unit unit : parts.Digits) {
    const int digit = HexDigit(unit);
    if (digit < 0 || value > 0x0FFFFFFFU) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  if (parts.Negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

// The magnitude of a decimal number, or nothing past limit.
template <typename Unit>
std::optional<std::uint64_t> DecimalMagnitude(std::basic_string_view<Unit> digits,
                                              std::uint64_t limit) {
  std::uint64_t value = 0;
  for (const Unit unit : digits) {
    const std::uint32_t code = Code(unit);
    if (code < '0' || code > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(code - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

template <typename Int, typename Unit>
std::optional<Int> DecimalToInt(const Parts<Unit>& parts) {
  using Unsigned = std::make_unsigned_t<Int>;
  const auto largest = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  const auto magnitude = DecimalMagnitude(parts.Digits, parts.Negative ? largest + 1 : largest);
  if (!magnitude) return std::nullopt;
  // Negating in unsigned arithmetic reaches the smallest value without overflow.
  const auto bits = static_cast<Unsigned>(*magnitude);
  return static_cast<Int>(parts.Negative ? static_cast<Unsigned>(0U - bits) : bits);
}

// "00" to "99", the two digits of every number below 100, one pair after another.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t number = 0; number < 100; ++number) {
    pairs[2 * number] = static_cast<char>('0' + number / 10);
    pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
  }
  return pairs;
}();

// 10^0 to 10^19, every power of ten a 64-bit magnitude reaches.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::size_t at = 0; at < powers.size(); ++at) {
    powers[at] = power;
    if (at + 1 < powers.size()) power *= 10;
  }
  return powers;
}();

template <typename Unit>
std::optional<std::int64_t> ToInt64(std::basic_string_view<Unit> text) {
  const auto parts = Split(text);
  if (!parts) return std::nullopt;
  if (parts->Hexadecimal) {
    const auto value = HexToInt32(*parts);
    if (!value) return std::nullopt;
    return std::int64_t{*value};
  }
  return DecimalToInt<std::int64_t>(*parts);
}

}  // namespace

std::optional<IntegerParts> SplitInteger(std::u16string_view text) {
  const std::optional<Parts<char16_t>> parts = Split(text);
  if (!parts) return std::nullopt;
  return IntegerParts{parts->Negative, parts->Hexadecimal, parts->Digits};
}

std::optional<std::int32_t> TextToInt32(std::u16string_view text) {
  const auto parts = Split(text);
  if (!parts) return std::nullopt;
  return parts->Hexadecimal ? HexToInt32(*parts) : DecimalToInt<std::int32_t>(*parts);
}

std::optional<std::int64_t> TextToInt64(std::u16string_view text) { return ToInt64(text); }

std::optional<std::int64_t> TextToInt64(std::string_view bytes) { return ToInt64(bytes); }

DecimalText::DecimalText(std::int64_t value) : first_(kUnits) {
  // The magnitude in unsigned arithmetic, so the smallest value is written in full.
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = 0U - magnitude;
  // Two digits a step: a merge writes one text for every total.
  while (magnitude >= 100) {
    const std::size_t pair = 2 * static_cast<std::size_t>(magnitude % 100);
    magnitude /= 100;
    units_[--first_] = static_cast<char16_t>(kDigitPairs[pair + 1]);
    units_[--first_] = static_cast<char16_t>(kDigitPairs[pair]);
  }
  if (magnitude >= 10) {
    const std::size_t pair = 2 * static_cast<std::size_t>(magnitude);
    units_[--first_] = static_cast<char16_t>(kDigitPairs[pair + 1]);
    units_[--first_] = static_cast<char16_t>(kDigitPairs[pair]);
  } else {
    units_[--first_] = static_cast<char16_t>(u'0' + magnitude);
  }
  if (value < 0) units_[--first_] = u'-';
}

std::size_t DecimalText::LengthOf(std::int64_t value) {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = 0U - magnitude;
  // The digits from the bits: 1233 / 4096 is just above log10(2), so the
  // guess is the count or one less, which one comparison settles. Zero has
  // the one digit that one has; no other count changes by the low bit.
  const std::uint64_t nonzero = magnitude | 1U;
  const auto bits = static_cast<std::size_t>(64 - std::countl_zero(nonzero));
  const std::size_t guess = (bits * 1233U) >> 12U;
  const std::size_t digits = guess + (nonzero >= kPowersOfTen[guess] ? 1 : 0);
  return digits + (value < 0 ? 1 : 0);
}

std::u16string Int64ToText(std::int64_t value) { return std::u16string(DecimalText(value).View()); }

}  // namespace tarnwick
