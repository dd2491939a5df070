/*
 * Turns UTF-8 into engine text, and engine text into UTF-16 bytes of a chosen order.
 */
#include "tests/support/text.h"

#include "base/unicode.h"

namespace tarnwick::test {

std::u16string U(std::string_view utf8) { return DecodeUtf8Lenient(utf8); }

std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * text.size());
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    // The unit 0x20AC gives AC 20 in little-endian order and 20 AC in big-endian.
    const auto high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace tarnwick::test
