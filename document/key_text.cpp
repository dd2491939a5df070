#include "document/key_text.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8_sequence.h"

namespace tarnwick {

namespace {

bool FitsOneByte(char16_t unit) { return unit < 0x100; }

}  // namespace

KeyText::KeyText(std::u16string_view units) {
  if (!std::all_of(units.begin(), units.end(), FitsOneByte)) {
    units_.emplace<std::u16string>(units);
    return;
  }
  std::string& bytes = units_.emplace<std::string>(units.size(), '\0');
  std::transform(units.begin(), units.end(), bytes.begin(),
                 [](char16_t unit) { return static_cast<char>(unit); });
}

KeyText KeyText::FromAscii(std::string_view ascii) { return {std::in_place_index<0>, ascii}; }

KeyText KeyText::FromUtf8(std::string_view wellFormed) {
  // Every unit past U+00FF takes a lead byte past 0xC3.
  const bool oneByte = std::none_of(wellFormed.begin(), wellFormed.end(),
                                    [](char byte) { return UnitOf(byte) > 0xC3; });
  if (!oneByte) {
    std::u16string units;
    DecodeUtf8Strict(wellFormed, units);
    return {std::in_place_index<1>, std::move(units)};
  }
  std::string bytes;
  bytes.reserve(wellFormed.size());
  utf8::VisitWellFormedUnits(wellFormed, [&bytes](char16_t unit) {
    bytes.push_back(static_cast<char>(unit));
    return true;
  });
  return {std::in_place_index<0>, std::move(bytes)};
}

std::u16string KeyText::Text() const {
  std::u16string text(Size(), u'\0');
  CopyTo(text.data());
  return text;
}

}  // namespace tarnwick
