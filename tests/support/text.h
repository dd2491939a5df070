// Engine text from the suites' UTF-8 sources, and UTF-16 bytes of it.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::test {

// UTF-8 source text as engine text.
std::u16string U(std::string_view utf8);

// The UTF-16 bytes of text in one byte order, without a mark.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian);

}  // namespace tarnwick::test
