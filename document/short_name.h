// A short name as a few little-endian words of its bytes, zeros past them:
// it compares with another, or with the text at a place, in a few word
// operations rather than unit by unit. The merge's fast paths keep the names
// they expect this way (a key's in two words, a section's in four).
//
// The one rule of reading one: the words at a name's first byte are read
// whole when the text goes on for all their bytes, else byte by byte.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace short_name_detail {

// For each count of bytes up to 8 * kWords, the masks of kWords little-endian
// words that keep the first count bytes of them: a look-up a line, where
// working the masks out takes a shift and two comparisons.
template <std::size_t kWords>
inline constexpr std::array<std::array<std::uint64_t, kWords>, 8 * kWords + 1> kKeepBytes = [] {
  std::array<std::array<std::uint64_t, kWords>, 8 * kWords + 1> masks{};
  for (std::size_t count = 0; count <= 8 * kWords; ++count) {
    for (std::size_t i = 0; i < count; ++i) {
      masks[count][i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  return masks;
}();

}  // namespace short_name_detail

template <std::size_t kWords>
struct ShortName {
  static constexpr std::size_t kWordCount = kWords;
  static constexpr std::size_t kBytes = 8 * kWords;

  std::array<std::uint64_t, kWords> Words{};
  // In code units of the text it comes from: bytes, or UTF-16 units (two
  // bytes each). Most kBytes bytes.
  std::uint8_t Length = 0;

  // Whether a name of count bytes at p is read whole: it fits, and the text
  // goes on for kBytes bytes from p. The fast paths read no other.
  static bool ReadsWhole(const char* p, std::size_t count, const char* end) {
    return count <= kBytes && end - p >= std::ptrdiff_t{kBytes} &&
           std::endian::native == std::endian::little;
  }

  // The name of the count bytes at p, where ReadsWhole.
  [[gnu::always_inline]] static ShortName Whole(const char* p, std::size_t count) {
    ShortName name;
    std::memcpy(name.Words.data(), p, sizeof name.Words);
    for (std::size_t i = 0; i < kWords; ++i) name.Words[i] &= Keep(count)[i];
    name.Length = static_cast<std::uint8_t>(count);
    return name;
  }

  // The name of the count bytes at p (kBytes at most), read whole where end allows.
  [[gnu::always_inline]] static ShortName Of(const char* p, std::size_t count, const char* end) {
    if (ReadsWhole(p, count, end)) return Whole(p, count);
    // Byte by byte, so that the words are little-endian on every host.
    ShortName name;
    for (std::size_t i = 0; i < count; ++i) {
      name.Words[i / 8] |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * (i % 8));
    }
    name.Length = static_cast<std::uint8_t>(count);
    return name;
  }

  // Whether the units at p start with this name, which is not empty. The
  // words' bytes at p are read whole, each only when the name reaches it
  // (most names fit the first): they must be readable.
  template <typename Unit>
  [[gnu::always_inline]] bool StartsAt(const Unit* p) const {
    const std::size_t bytes = Length * sizeof(Unit);
    const std::array<std::uint64_t, kWords>& keep = Keep(bytes);
    for (std::size_t i = 0; i < kWords; ++i) {
      std::uint64_t word = 0;
      std::memcpy(&word, reinterpret_cast<const char*>(p) + 8 * i, sizeof word);
      if (((word & keep[i]) ^ Words[i]) != 0) return false;
      if (bytes <= 8 * (i + 1)) return true;
    }
    return true;
  }

  // Whether both are the same name, field by field: a line's name stays in
  // registers, where a whole name stored to compare would be read back at
  // once, which the processor forwards slowly.
  [[gnu::always_inline]] bool Same(const ShortName& other) const {
    return Length == other.Length && Words == other.Words;
  }

  // The masks that keep the first bytes of the words.
  [[gnu::always_inline]] static const std::array<std::uint64_t, kWords>& Keep(std::size_t bytes) {
    return short_name_detail::kKeepBytes<kWords>[bytes];
  }
};

// A key's name, as most are short, and a section's, as most are longer: 32
// bytes hold ten Chinese characters of UTF-8.
using ShortKeyName = ShortName<2>;
using ShortSectionName = ShortName<4>;

}  // namespace tarnwick
