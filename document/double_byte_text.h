// Text of a double-byte default code page (GBK, Big5, ...) decoded through a
// table of its two-byte characters. The table is built once per code page
// from the platform's own conversion, which decodes such text a byte pair at
// a time many times slower.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The text that the platform's conversion gives for bytes of ASCII and
// two-byte characters of the default code page; nothing when the code page
// is not double-byte or a byte past ASCII starts no such character, which
// leaves the text and its substitutes to the platform.
std::optional<std::u16string> DecodeDoubleByteText(std::string_view bytes);

}  // namespace tarnwick
