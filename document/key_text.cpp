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
    units_ = std::u16string(units);
    return;
  }
  std::string bytes(units.size(), '\0');
  std::transform(units.begin(), units.end(), bytes.begin(),
                 [](char16_t unit) { return static_cast<char>(unit); });
  units_ = std::move(bytes);
}

KeyText KeyText::FromAscii(std::string_view ascii) {
  KeyText key;
  key.units_ = std::string(ascii);
  return key;
}

KeyText KeyText::FromUtf8(std::string_view wellFormed) {
  KeyText key;
  // Every unit past U+00FF takes a lead byte past 0xC3.
  const bool oneByte = std::none_of(wellFormed.begin(), wellFormed.end(),
                                    [](char byte) { return UnitOf(byte) > 0xC3; });
  if (oneByte) {
    std::string bytes;
    bytes.reserve(wellFormed.size());
    utf8::VisitWellFormedUnits(wellFormed, [&bytes](char16_t unit) {
      bytes.push_back(static_cast<char>(unit));
      return true;
    });
    key.units_ = std::move(bytes);
  } else {
    std::u16string units;
    DecodeUtf8Strict(wellFormed, units);
    key.units_ = std::move(units);
  }
  return key;
}

std::u16string KeyText::Text() const {
  std::u16string text;
  AppendTo(text);
  return text;
}

void KeyText::AppendTo(std::u16string& text) const {
  if (const std::string* bytes = std::get_if<std::string>(&units_)) {
    const std::size_t at = text.size();
    text.resize(at + bytes->size());
    std::transform(bytes->begin(), bytes->end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char byte) { return UnitOf(byte); });
  } else {
    text.append(std::get<std::u16string>(units_));
  }
}

}  // namespace tarnwick
