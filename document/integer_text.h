// The integer syntax of section-value documents: blanks, a sign, decimal
// digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X").
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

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

// What the integer syntax sees in a text: the digits after the blanks, the
// sign and any hexadecimal prefix, and which kind they are meant to be;
// nothing when no unit follows those. The digits themselves are not checked.
struct IntegerParts {
  bool Negative = false;
  bool Hexadecimal = false;
  std::u16string_view Digits;
};
std::optional<IntegerParts> SplitInteger(std::u16string_view text);

// TextToInt64 for a merge's every line: the common value (a sign or none,
// then at most 18 decimal digits, which cannot leave 64 bits) is read here,
// inline; any other text goes to TextToInt64. Returns false, leaving value 0,
// when the text does not convert. (A plain bool keeps the hot loop free of
// the stall that storing and reloading an optional's two parts costs.)
template <typename Unit>
inline bool ValueToInt64(std::basic_string_view<Unit> text, std::int64_t& value) {
  value = 0;
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == Unit('-');
  if (negative || (!text.empty() && text[0] == Unit('+'))) at = 1;
  bool plain = at < text.size() && text.size() - at <= 18;
  std::int64_t magnitude = 0;
  for (; plain && at < text.size(); ++at) {
    const auto digit = static_cast<std::uint32_t>(text[at]) - std::uint32_t{'0'};
    plain = digit <= 9;
    magnitude = magnitude * 10 + static_cast<std::int64_t>(digit);
  }
  if (plain) {
    value = negative ? -magnitude : magnitude;
    return true;
  }
  const std::optional<std::int64_t> converted = TextToInt64(text);
  if (converted) value = *converted;
  return converted.has_value();
}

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

// The value of the 1 to sizeof(Word) decimal digits at p, read as one word,
// or -1 when a unit is no digit. The sizeof(Word) bytes at p must be
// readable: the digits are the first count of them. Most values have four
// digits at most and take the 32-bit word: two multiplications, where eight
// digits take three, shorten the wait for the value on every line.
template <typename Word>
[[gnu::always_inline]] inline std::int64_t DigitsAt(const char* p, std::size_t count) {
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  Word word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof(Word) == 8) {
      word = __builtin_bswap64(word);
    } else {
      word = __builtin_bswap32(word);
    }
  }
  // The digits to the top bytes, "0"s below them: the first byte is the most significant.
  const unsigned padding = 8 * static_cast<unsigned>(sizeof(Word) - count);
  constexpr Word kZeros = Repeated<Word>(0x30);
  word = static_cast<Word>((word << padding) | (kZeros & ((Word{1} << padding) - 1)));
  if (NonDigitBytes(word) != 0) return -1;
  return ValueOfDigitBytes<Word>(static_cast<Word>(word - kZeros));
}

// The same for 1 to 4 digits of UTF-16 units, a unit a 16-bit lane: the four
// units at p must be readable.
[[gnu::always_inline]] inline std::int64_t WideDigitsAt(const char16_t* p, std::size_t count) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    // The first unit to the lowest lane, as on little-endian processors.
    word = (word >> 48U) | ((word >> 16U) & 0xFFFF0000ULL) | ((word << 16U) & 0xFFFF00000000ULL) |
           (word << 48U);
  }
  const unsigned padding = 16 * static_cast<unsigned>(4 - count);
  constexpr std::uint64_t kZeros = 0x0030003000300030ULL;
  // A unit past U+00FF fails here by its high byte.
  constexpr std::uint64_t kHighBits = 0xFFF0FFF0FFF0FFF0ULL;
  word = (word << padding) | (kZeros & ((std::uint64_t{1} << padding) - 1));
  if ((word & kHighBits) != kZeros || ((word + 0x0006000600060006ULL) & kHighBits) != kZeros) {
    return -1;
  }
  word -= kZeros;
  word = ((word * 655361) >> 16U) & 0x0000FFFF0000FFFFULL;
  return static_cast<std::int64_t>(static_cast<std::uint16_t>((word * 429496729601ULL) >> 32U));
}

// The value of 1 to 8 plain digits at p, or -1 when a unit is no digit; the
// units read past them must be readable (8 bytes or 4 wide units from p).
[[gnu::always_inline]] inline std::int64_t PlainDigitsAt(const char* p, std::size_t count) {
  return count <= 4 ? DigitsAt<std::uint32_t>(p, count) : DigitsAt<std::uint64_t>(p, count);
}
[[gnu::always_inline]] inline std::int64_t PlainDigitsAt(const char16_t* p, std::size_t count) {
  if (count <= 4) return WideDigitsAt(p, count);
  const std::int64_t high = WideDigitsAt(p, count - 4);
  const std::int64_t low = WideDigitsAt(p + count - 4, 4);
  return high < 0 || low < 0 ? -1 : high * 10000 + low;
}

}  // namespace integer_detail

// ValueToInt64 for text whose units are followed by more readable units up
// to limit: a sign and at most 8 digits, the value of nearly every line, is
// read as one word or two. Inline wherever it is called, since that is once a line.
template <typename Unit>
[[gnu::always_inline]] inline bool ValueToInt64(std::basic_string_view<Unit> text,
                                                std::int64_t& value, const Unit* limit) {
  // A sign or none and 1 to 8 digits are at most 9 units; the first is
  // there to look at once the size says so, and the sign's place and 8
  // bytes past it are readable.
  constexpr std::ptrdiff_t kReadable = 1 + 8 / static_cast<std::ptrdiff_t>(sizeof(Unit));
  if (text.size() - 1 < 9 && limit - text.data() >= kReadable) {
    const bool negative = text[0] == Unit('-');
    const std::size_t at = negative || text[0] == Unit('+') ? 1 : 0;
    const std::size_t count = text.size() - at;
    if (count - 1 < 8) {
      const std::int64_t magnitude = integer_detail::PlainDigitsAt(text.data() + at, count);
      if (magnitude >= 0) {
        value = negative ? -magnitude : magnitude;
        return true;
      }
    }
  }
  return ValueToInt64(text, value);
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
