// The forms a name is read in, and the one exact comparison of each with a
// stored name (a std::u16string_view or a KeyText): the same code units in
// the same order, letter case and all (matching without regard to letter
// case is document/name_match.h). The forms:
// - std::u16string_view: code units;
// - std::string_view: bytes, each the code unit of its own value (ASCII
//   bytes, or a KeyText of one byte a unit);
// - Utf8Ident: well-formed UTF-8 bytes, as the code units they stand for;
// - DoubleByteIdent: bytes of a double-byte code page, ASCII and pairs;
// - KeyText: either of the first two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/utf8_sequence.h"
#include "document/double_byte_text.h"
#include "document/key_text.h"

namespace tarnwick {

struct Utf8Ident {
  std::string_view Bytes;
};

struct DoubleByteIdent {
  std::string_view Bytes;
  const DoubleBytePairs* Pairs;
};

// Whether two runs of bytes of one length are the same. Eight bytes a step,
// the last step overlapping the one before: key names are mostly a few
// bytes long, and a call to compare costs more than they do.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t length) {
  if (length >= 8) {
    std::uint64_t wordA = 0;
    std::uint64_t wordB = 0;
    for (std::size_t at = 0; at + 8 < length; at += 8) {
      std::memcpy(&wordA, a + at, 8);
      std::memcpy(&wordB, b + at, 8);
      if (wordA != wordB) return false;
    }
    std::memcpy(&wordA, a + length - 8, 8);
    std::memcpy(&wordB, b + length - 8, 8);
    return wordA == wordB;
  }
  if (length >= 4) {
    std::uint32_t headA = 0;
    std::uint32_t headB = 0;
    std::uint32_t tailA = 0;
    std::uint32_t tailB = 0;
    std::memcpy(&headA, a, 4);
    std::memcpy(&headB, b, 4);
    std::memcpy(&tailA, a + length - 4, 4);
    std::memcpy(&tailB, b + length - 4, 4);
    return headA == headB && tailA == tailB;
  }
  for (std::size_t at = 0; at < length; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

namespace key_forms_detail {

// Whether two runs of units, of either form, hold the same code units in order.
template <typename A, typename B>
[[gnu::always_inline]] inline bool SameCodeUnits(std::basic_string_view<A> a,
                                                 std::basic_string_view<B> b) {
  if (a.size() != b.size()) return false;
  if constexpr (std::is_same_v<A, char> && std::is_same_v<B, char>) {
    return SameBytes(a.data(), b.data(), a.size());
  } else {
    // A loop: the names compared are short, and a call to compare bytes costs more.
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (UnitOf(a[i]) != UnitOf(b[i])) return false;
    }
    return true;
  }
}

// Well-formed UTF-8 bytes, without a decoded copy.
template <typename Unit>
bool SameUtf8(std::basic_string_view<Unit> stored, Utf8Ident ident) {
  // Each code unit takes one byte or more: more units than bytes never match.
  if (stored.size() > ident.Bytes.size()) return false;
  std::size_t at = 0;
  const bool same = utf8::VisitWellFormedUnits(ident.Bytes, [&](char16_t unit) {
    return at < stored.size() && UnitOf(stored[at++]) == unit;
  });
  return same && at == stored.size();
}

}  // namespace key_forms_detail

// Every comparison is inline by force: the merge compares a line's name with
// a record's once a line.

// Code units and one-byte units, in any pairing.
[[gnu::always_inline]] inline bool SameKeyText(std::u16string_view stored,
                                               std::u16string_view units) {
  return key_forms_detail::SameCodeUnits(stored, units);
}
[[gnu::always_inline]] inline bool SameKeyText(std::u16string_view stored, std::string_view bytes) {
  return key_forms_detail::SameCodeUnits(stored, bytes);
}
[[gnu::always_inline]] inline bool SameKeyText(std::string_view stored, std::u16string_view units) {
  return key_forms_detail::SameCodeUnits(stored, units);
}
[[gnu::always_inline]] inline bool SameKeyText(std::string_view stored, std::string_view bytes) {
  return key_forms_detail::SameCodeUnits(stored, bytes);
}
template <typename Unit>
[[gnu::always_inline]] inline bool SameKeyText(const KeyText& stored,
                                               std::basic_string_view<Unit> units) {
  return stored.Visit([units](auto own)
                          __attribute__((always_inline)) { return SameKeyText(own, units); });
}
inline bool SameKeyText(const KeyText& stored, const KeyText& key) { return stored == key; }

// UTF-8 bytes.
inline bool SameKeyText(std::u16string_view stored, Utf8Ident ident) {
  return key_forms_detail::SameUtf8(stored, ident);
}
inline bool SameKeyText(const KeyText& stored, Utf8Ident ident) {
  return stored.Visit([ident](auto units) { return key_forms_detail::SameUtf8(units, ident); });
}

// Bytes of a double-byte code page, through its table of pairs.
[[gnu::always_inline]] inline bool SameKeyText(std::u16string_view stored, DoubleByteIdent ident) {
  return ident.Pairs->Spell(ident.Bytes, stored);
}
[[gnu::always_inline]] inline bool SameKeyText(const KeyText& stored, DoubleByteIdent ident) {
  return stored.Visit([ident](auto units) { return ident.Pairs->Spell(ident.Bytes, units); });
}

}  // namespace tarnwick
