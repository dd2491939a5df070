// The integer syntax of section-value documents: blanks, a sign, decimal
// digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X"), read in one
// place (TextToInt64) with one fast path for plain decimals (ReadPlainDecimal).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "document/sse2_target.h"

namespace tarnwick {

// The only blank the integer syntax skips, at the start of the text. (Trimming
// a line removes every unit up to U+0020: IsTrimmable in document/block_masks.h.)
inline constexpr char16_t kIntegerBlank = u' ';

// Converts text by the document's integer rules, or nothing when it does not
// convert: leading U+0020 blanks skipped, one sign, decimal within the signed
// 32-bit range or at most eight significant hexadecimal digits read as 32-bit
// two's complement; U+0000 ends the text.
std::optional<std::int32_t> TextToInt32(std::u16string_view text);

// As TextToInt32, but a decimal number counts over the whole signed 64-bit
// range; hexadecimal stays 32-bit two's complement, widened with its sign.
std::optional<std::int64_t> TextToInt64(std::u16string_view text);
// The same over bytes that stand for ASCII code units one to one (any other
// byte converts nothing, as any code unit past U+007F does not).
std::optional<std::int64_t> TextToInt64(std::string_view bytes);

// TextToInt64 with the answer split in two, for the merge's fallback below.
template <typename Unit>
bool SlowValueToInt64(std::basic_string_view<Unit> text, std::int64_t& value) {
  const std::optional<std::int64_t> converted = TextToInt64(text);
  value = converted.value_or(0);
  return converted.has_value();
}

// What the integer syntax sees in a text: the digits after the blanks, the
// sign and any hexadecimal prefix, and which kind they are meant to be;
// nothing when no unit follows those. The digits themselves are not checked.
struct IntegerParts {
  bool Negative = false;
  bool Hexadecimal = false;
  std::u16string_view Digits;
};
std::optional<IntegerParts> SplitInteger(std::u16string_view text);

namespace integer_detail {

// A byte repeated through a word: Repeated<std::uint32_t>(0x30) is 0x30303030.
template <typename Word>
constexpr Word Repeated(Word byte) {
  return static_cast<Word>(static_cast<Word>(~Word{0}) / 0xFF * byte);
}

// The bytes of word that are no decimal digit, each with its high bit set.
// A byte is a digit when taking "0" from it and adding 0x46 to it both keep
// its high bit clear; a borrow or a carry out of a byte that is none reaches
// only the bytes above it, whose bits then say nothing.
template <typename Word>
[[gnu::always_inline]] constexpr Word NonDigitBytes(Word word) {
  return static_cast<Word>((static_cast<Word>(word - Repeated<Word>(0x30)) |
                            static_cast<Word>(word + Repeated<Word>(0x46))) &
                           Repeated<Word>(0x80));
}

// The value of a word of digit values (0 to 9) a byte, the first byte the
// most significant: pairs of digits, then fours, then eights, each a
// multiplication.
template <typename Word>
[[gnu::always_inline]] inline std::int64_t ValueOfDigitBytes(Word word) {
  word = static_cast<Word>(((word & Repeated<Word>(0x0F)) * 2561) >> 8U);
  constexpr Word kLowHalves = static_cast<Word>(static_cast<Word>(~Word{0}) / 0xFFFF * 0xFF);
  word = static_cast<Word>(((word & kLowHalves) * 6553601) >> 16U);
  if constexpr (sizeof(Word) == 8) {
    return static_cast<std::int64_t>(
        static_cast<std::uint32_t>(((word & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32U));
  } else {
    return static_cast<std::int64_t>(word);
  }
}

// The value of the first count (1 to sizeof(Word)) digits of word, each
// byte a digit's value, the first lowest and the most significant. The
// shift to the top drops the bytes past the digits and puts zeros, as
// leading zero digits, below them.
template <typename Word>
[[gnu::always_inline]] inline std::int64_t LeadingDigitsValue(Word digitValues, std::size_t count) {
  const auto drop = static_cast<unsigned>(8 * (sizeof(Word) - count));
  return ValueOfDigitBytes<Word>(static_cast<Word>(digitValues << drop));
}

// The 8 units at p as bytes, the first lowest: a byte unchanged, a code
// unit past U+00FF as a byte that is no digit (0xFF, or 0x00 from U+8000
// on where SSE2 packs them).
[[gnu::always_inline]] inline std::uint64_t DigitBytes(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}
[[gnu::always_inline]] inline std::uint64_t DigitBytes(const char16_t* p) {
  std::uint64_t word = 0;
#ifdef __SSE2__
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), _mm_packus_epi16(units, units));
#else
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint64_t byte = p[i] > 0xFF ? 0xFF : p[i];
    word |= byte << (8 * i);
  }
#endif
  return word;
}

}  // namespace integer_detail

// The fast path of the integer syntax: a plain decimal, a sign or none and 1
// to kPlainDigits decimal digits, which nearly every value is. Its digits are
// read as one 64-bit word, a byte each, so kPlainDigits is the most there are.
inline constexpr std::size_t kPlainDigits = 8;
inline constexpr std::uint64_t kMostPlainMagnitude = 99'999'999;

struct PlainDecimal {
  std::uint64_t Magnitude = 0;
  bool Negative = false;

  [[gnu::always_inline]] std::int64_t Signed() const {
    const auto magnitude = static_cast<std::int64_t>(Magnitude);
    return Negative ? -magnitude : magnitude;
  }
};

// The units ReadPlainDecimal reads whole from where it starts: a sign and the
// digits' word. They must be readable, whatever they hold.
inline constexpr std::size_t kPlainDecimalReads = 1 + kPlainDigits;

// Reads a sign or none at p, then the digits up to the first unit that is no
// digit, kPlainDigits at most; returns where they stop, or null when no digit
// follows. What it reads is the integer syntax's where the text ends there.
// Inline wherever it is called, since that is once a line.
template <typename Unit>
[[gnu::always_inline]] inline const Unit* ReadPlainDecimal(const Unit* p, PlainDecimal& value) {
  value.Negative = p[0] == Unit('-');
  if (value.Negative || p[0] == Unit('+')) ++p;
  const std::uint64_t word = integer_detail::DigitBytes(p);
  const auto count =
      static_cast<std::size_t>(std::countr_zero(integer_detail::NonDigitBytes(word))) / 8;
  if (count == 0) return nullptr;
  // Most values have four digits at most, which take half of the word and
  // one multiplication less.
  const std::uint64_t digits = word - integer_detail::Repeated<std::uint64_t>(0x30);
  value.Magnitude = static_cast<std::uint64_t>(
      count <= 4 ? integer_detail::LeadingDigitsValue(static_cast<std::uint32_t>(digits), count)
                 : integer_detail::LeadingDigitsValue(digits, count));
  return p + count;
}

// TextToInt64 for a merge's every line, whose units are followed by more
// readable units up to limit: a plain decimal is read by the fast path, any
// other text by TextToInt64. Returns false, leaving value 0, when the text
// does not convert. (A plain bool keeps the hot loop free of the stall that
// storing and reloading an optional's two parts costs.)
template <typename Unit>
[[gnu::always_inline]] inline bool ValueToInt64(std::basic_string_view<Unit> text,
                                                std::int64_t& value, const Unit* limit) {
  if (limit - text.data() >= static_cast<std::ptrdiff_t>(kPlainDecimalReads)) {
    PlainDecimal plain;
    if (ReadPlainDecimal(text.data(), plain) == text.data() + text.size()) {
      value = plain.Signed();
      return true;
    }
  }
  return SlowValueToInt64(text, value);
}

// The plain decimal text of a value: "-" for a negative one, no leading zeros.
std::u16string Int64ToText(std::int64_t value);

// The same text, held in place: a merge writes one for every total.
class DecimalText {
 public:
  explicit DecimalText(std::int64_t value);
  // The length of the text of a value, without writing it.
  static std::size_t LengthOf(std::int64_t value);
  std::u16string_view View() const { return {units_.data() + first_, units_.size() - first_}; }

 private:
  // The sign and 19 digits at most, written from the end; only what View
  // shows is ever written or read, so it starts uncleared.
  static constexpr std::size_t kUnits = 20;
  std::array<char16_t, kUnits> units_;
  std::size_t first_;
};

}  // namespace tarnwick
