// The line a sink expects next, read without a walk of its masks: a merge
// counts most files in the order of the last one, so most lines are the name
// the last file had at their place, "=", a plain decimal value and the line's
// end. Such a line is told by its bytes alone; every other line, and every
// line of code units, goes the parser's general way, which the line read
// here matches in every part (its bounds, its split at the "=", its value).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/integer_text.h"
#include "document/key_text.h"

namespace tarnwick {

// A name of 1 to 16 bytes with no blank at either end and no "=", as a line
// that counted gave it: its bytes as little-endian words (NameWords) and how many.
struct ExpectedName {
  std::array<std::uint64_t, 2> Words{};
  std::size_t Length = 0;
};

// What an expected line holds past its name: its value, and where the line
// after it starts.
struct ExpectedValue {
  std::int64_t Value = 0;
  std::size_t Next = 0;
};

namespace expected_detail {

// The bytes read past a line's start: the name, "=", a sign, 8 digits, the
// line's end and the LF of a CR LF.
inline constexpr std::size_t kReadable = 32;

inline constexpr std::uint64_t kZeros = 0x3030303030303030ULL;

// How many of the 8 bytes of word, first byte lowest, are decimal digits
// before the first that is none.
[[gnu::always_inline]] inline std::size_t LeadingDigits(std::uint64_t word) {
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
  // A byte is a digit when its high nibble is 3 and adding 6 keeps it so; a
  // carry out of a byte past 0xF9 reaches only the bytes after a non-digit.
  const std::uint64_t others =
      ((word & kHighNibbles) ^ kZeros) | (((word + 0x0606060606060606ULL) & kHighNibbles) ^ kZeros);
  return others == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(others)) / 8;
}

// The value of the first count (1 to 8) bytes of word, all digits, the first
// the most significant.
[[gnu::always_inline]] inline std::int64_t DigitsValue(std::uint64_t word, std::size_t count) {
  // Each byte less "0": a borrow out of a byte below "0" reaches only the
  // bytes past the digits, which the shift then drops, putting zeros, as
  // leading zero digits, below the digits.
  return integer_detail::ValueOfDigitBytes<std::uint64_t>((word - kZeros) << (64 - 8 * count));
}

}  // namespace expected_detail

// Reads the line that starts at units[start] when it is name, "=", a sign or
// none, 1 to 8 decimal digits and a CR or LF: the line the parser would split
// at that "=" into exactly name and the digits' text. False for every other
// line, and near the text's end, where the bytes are read the general way.
[[gnu::always_inline]] inline bool ReadExpectedLine(const char* units, std::size_t start,
                                                    std::size_t size, const ExpectedName& name,
                                                    ExpectedValue& line) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    if (size - start < expected_detail::kReadable) return false;
    const char* p = units + start;
    std::array<std::uint64_t, 2> words{};
    std::memcpy(words.data(), p, sizeof words);
    if (((words[0] & kKeepBytes[name.Length][0]) ^ name.Words[0]) != 0 ||
        ((words[1] & kKeepBytes[name.Length][1]) ^ name.Words[1]) != 0 || p[name.Length] != '=' ||
        p[0] == ';') {
      return false;
    }
    const char* value = p + name.Length + 1;
    const bool negative = value[0] == '-';
    const std::size_t at = negative || value[0] == '+' ? 1 : 0;
    std::uint64_t digitWord = 0;
    std::memcpy(&digitWord, value + at, sizeof digitWord);
    const std::size_t digits = expected_detail::LeadingDigits(digitWord);
    const char end = value[at + digits];
    if (digits == 0 || (end != '\r' && end != '\n')) return false;
    const std::int64_t magnitude = expected_detail::DigitsValue(digitWord, digits);
    line.Value = negative ? -magnitude : magnitude;
    // The LF of a CR LF ends no line: the next one starts past it.
    const std::size_t endAt = static_cast<std::size_t>(value - units) + at + digits;
    line.Next = endAt + 1 + (end == '\r' && units[endAt + 1] == '\n' ? 1 : 0);
    return true;
  }
}

}  // namespace tarnwick
