// A key name held compactly: one byte a code unit when every unit of it is
// below U+0100, as nearly every name users write is, else its UTF-16 units.
// A merge keeps one for every distinct key, and a 50 MB name so costs 50 MB.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "document/short_name.h"

namespace tarnwick {

// The code unit a unit of either form stands for: a byte stands for the unit
// of its own value, U+0000 to U+00FF.
inline char16_t UnitOf(char byte) { return static_cast<unsigned char>(byte); }
inline char16_t UnitOf(char16_t unit) { return unit; }

// Sixteen bytes, as the merge keeps one beside every record: a name of up
// to 12 bytes is held in place, a longer one in a block of its own.
class KeyText {
 public:
  KeyText() = default;
  // The name of these code units.
  explicit KeyText(std::u16string_view units);
  // The name of ASCII bytes, each its own code unit.
  static KeyText FromAscii(std::string_view ascii);
  // The name that well-formed UTF-8 bytes stand for.
  static KeyText FromUtf8(std::string_view wellFormed);

  KeyText(const KeyText& other);
  KeyText& operator=(const KeyText& other);
  KeyText(KeyText&& other) noexcept;
  KeyText& operator=(KeyText&& other) noexcept;
  ~KeyText() { Release(); }

  // Calls use with the name's units: a std::string_view of one byte a unit,
  // or a std::u16string_view when some unit is past U+00FF. Each name has
  // one form only, so names of different forms differ.
  template <typename Use>
  [[gnu::always_inline]] decltype(auto) Visit(const Use& use) const {
    if ((meta_ & kWide) == 0) return use(std::string_view(Data(), Size()));
    return use(std::u16string_view(reinterpret_cast<const char16_t*>(Data()), Size()));
  }

  // The number of code units.
  std::size_t Size() const { return meta_ & kSizeMask; }

  // The name as UTF-16 text, made anew for a caller that needs text.
  std::u16string Text() const;

  // Writes the name's code units from out on, where there is room for them;
  // returns the end of what it wrote.
  char16_t* CopyTo(char16_t* out) const {
    return Visit([out](auto units) {
      char16_t* end = out;
      for (const auto unit : units) *end++ = UnitOf(unit);
      return end;
    });
  }

  // The most bytes held in place; a longer name is held in a block of its own.
  static constexpr std::size_t kInlineBytes = 12;

  // Whether the name is name.Length one-byte units (kInlineBytes at most)
  // whose bytes are name's: a name held in place compares as two words and
  // its size, as the merge asks once a line.
  [[gnu::always_inline]] bool HoldsShort(const ShortKeyName& name) const {
    if constexpr (std::endian::native == std::endian::little) {
      const std::array<std::uint64_t, 2> place = PlaceWords();
      // One test of every difference: which part differs is of no interest.
      return ((place[0] ^ name.Words[0]) | (place[1] ^ name.Words[1]) |
              (meta_ ^ std::uint32_t{name.Length})) == 0;
    } else {
      if (meta_ != std::uint32_t{name.Length}) return false;
      for (std::size_t i = 0; i < name.Length; ++i) {
        if (place_[i] != static_cast<unsigned char>(name.Words[i / 8] >> (8 * (i % 8)))) {
          return false;
        }
      }
      return true;
    }
  }

  // The name as HoldsShort compares it, when it is one to kInlineBytes
  // one-byte units; false for any other name.
  bool ShortBytes(ShortKeyName& name) const {
    if (std::endian::native != std::endian::little || meta_ == 0 || meta_ > kInlineBytes) {
      return false;
    }
    name.Words = PlaceWords();
    name.Length = static_cast<std::uint8_t>(meta_);
    return true;
  }

  // The name as the bytes of its UTF-16 code units, when it is 1 to 8 units
  // held in place; false for any other name.
  bool ShortUnits(ShortKeyName& name) const {
    const std::size_t size = Size();
    if (std::endian::native != std::endian::little || size == 0 || !InPlace()) return false;
    if ((meta_ & kWide) != 0) {
      name.Words = PlaceWords();
    } else {
      if (size > 8) return false;
      const std::uint64_t bytes = PlaceWords()[0];
      name.Words = {WidenedBytes(bytes), WidenedBytes(bytes >> 32)};
    }
    name.Length = static_cast<std::uint8_t>(size);
    return true;
  }

  friend bool operator==(const KeyText& a, const KeyText& b) {
    return a.meta_ == b.meta_ && std::memcmp(a.Data(), b.Data(), a.Bytes()) == 0;
  }
  friend bool operator!=(const KeyText& a, const KeyText& b) { return !(a == b); }

 private:
  static constexpr std::uint32_t kWide = 0x80000000U;
  static constexpr std::uint32_t kSizeMask = 0x7FFFFFFFU;

  // Room for units code units of the form, in place or in a block of its own;
  // throws std::bad_alloc past 2^31 - 1 units.
  char* MakeRoom(std::size_t units, bool wide);
  std::size_t Bytes() const { return Size() << ((meta_ & kWide) != 0 ? 1U : 0U); }
  bool InPlace() const { return Bytes() <= kInlineBytes; }
  const char* Data() const {
    if (InPlace()) return reinterpret_cast<const char*>(place_.data());
    const char* block = nullptr;
    std::memcpy(&block, place_.data(), sizeof block);
    return block;
  }
  void Release() noexcept;
  // The four low bytes of word as four code units.
  static std::uint64_t WidenedBytes(std::uint64_t word) {
    word &= 0xFFFFFFFFU;
    word = (word | (word << 16U)) & 0x0000FFFF0000FFFFULL;
    return (word | (word << 8U)) & 0x00FF00FF00FF00FFULL;
  }
  // The bytes in place as little-endian words, as HoldsShort compares them.
  std::array<std::uint64_t, 2> PlaceWords() const {
    std::uint64_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, place_.data(), sizeof head);
    std::memcpy(&tail, place_.data() + sizeof head, sizeof tail);
    return {head, tail};
  }

  // The units in place, or the address of their block. Unsigned char, so
  // that the bytes give storage to the UTF-16 units the wide form copies in.
  // Past the units held in place, every byte is zero.
  alignas(std::uint32_t) std::array<unsigned char, kInlineBytes> place_{};
  std::uint32_t meta_ = 0;  // kWide, and the number of units
};

}  // namespace tarnwick
