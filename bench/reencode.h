// Text in one character set rewritten in another, with the C library's iconv:
// the benchmark writes and checks GBK files without the engine's own codecs.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::bench {

// Throws std::runtime_error when the sets are unknown or text does not convert.
std::string Reencode(std::string_view text, const char* from, const char* to);

}  // namespace tarnwick::bench
