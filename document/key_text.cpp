/*
 * Builds, copies and frees names held as single bytes or as UTF-16 units. New and copied names get
 * their storage from MakeRoom, which sets meta_ before a unit is written, since Bytes, InPlace and
 * Data all derive from it. Moves take over place_ and meta_ instead.
 */
#include "document/key_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/unicode.h"
#include "base/utf8_sequence.h"

namespace tarnwick {

namespace {

bool FitsOneByte(char16_t unit) { return unit < 0x100; }

}  // namespace

KeyText::KeyText(std::u16string_view units) {
  // Equality compares meta_, so a name that fits one byte a unit must never be stored wide. An
  // empty name counts as narrow.
  if (!std::all_of(units.begin(), units.end(), FitsOneByte)) {
    char* room = MakeRoom(units.size(), true);
    std::memcpy(room, units.data(), units.size() * sizeof(char16_t));
    return;
  }
  std::transform(units.begin(), units.end(), MakeRoom(units.size(), false),
                 [](char16_t unit) { return static_cast<char>(unit); });
}

KeyText KeyText::FromAscii(std::string_view ascii) {
  KeyText key;
  std::memcpy(key.MakeRoom(ascii.size(), false), ascii.data(), ascii.size());
  return key;
}

KeyText KeyText::FromUtf8(std::string_view wellFormed) {
  // Every unit past U+00FF takes a lead byte past 0xC3.
  const bool oneByte = std::none_of(wellFormed.begin(), wellFormed.end(),
                                    [](char byte) { return UnitOf(byte) > 0xC3; });
  // 0xC3 0xBF is U+00FF and 0xC4 0x80 is U+0100; continuation bytes stop at 0xBF.
  if (!oneByte) {
    std::u16string units;
    DecodeUtf8Strict(wellFormed, units);
    return KeyText(units);
  }
  std::size_t count = 0;
  utf8::VisitWellFormedUnits(wellFormed, [&count](char16_t /*unit*/) {
    ++count;
    return true;
  });
  KeyText key;
  char* out = key.MakeRoom(count, false);
  utf8::VisitWellFormedUnits(wellFormed, [&out](char16_t unit) {
    *out++ = static_cast<char>(unit);
    return true;
  });
  return key;
}

KeyText::KeyText(const KeyText& other) {
  std::memcpy(MakeRoom(other.Size(), (other.meta_ & kWide) != 0), other.Data(), other.Bytes());
}

KeyText& KeyText::operator=(const KeyText& other) {
  // Copies before the old name is released, so a failed allocation leaves this one unchanged.
  if (this != &other) *this = KeyText(other);
  return *this;
}

KeyText::KeyText(KeyText&& other) noexcept : place_(other.place_), meta_(other.meta_) {
  // Emptied, the source no longer refers to the block, so its destructor does not free it.
  other.place_ = {};
  other.meta_ = 0;
}

KeyText& KeyText::operator=(KeyText&& other) noexcept {
  if (this != &other) {
    Release();
    place_ = other.place_;
    meta_ = other.meta_;
    other.place_ = {};
    other.meta_ = 0;
  }
  return *this;
}

char* KeyText::MakeRoom(std::size_t units, bool wide) {
  if (units > kSizeMask) throw std::bad_alloc();
  // Must come before meta_ changes, as Release reads it to tell whether there is a block.
  Release();
  meta_ = static_cast<std::uint32_t>(units) | (wide ? kWide : 0U);
  // HoldsShortBytes compares all 12 bytes, so the unused ones must be zero.
  place_ = {};
  // Six wide units take 12 bytes and stay in place; seven take 14 and need a block.
  if (InPlace()) return reinterpret_cast<char*>(place_.data());
  // Raw storage, which takes units of either width.
  auto* block = static_cast<char*>(::operator new(Bytes()));
  std::memcpy(place_.data(), &block, sizeof block);
  return block;
}

void KeyText::Release() noexcept {
  if (!InPlace()) ::operator delete(const_cast<char*>(Data()));
  meta_ = 0;
}

std::u16string KeyText::Text() const {
  std::u16string text(Size(), u'\0');
  CopyTo(text.data());
  return text;
}

}  // namespace tarnwick
