// UTF-8 and UTF-16 conversions that do not depend on the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick {

// True when every byte is below 0x80. Eight bytes a step: the texts asked
// about are mostly key names of a few bytes, where a loop the compiler turns
// into SIMD spends more on its set-up than on the bytes.
inline bool IsAscii(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  std::uint64_t any = 0;
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    any |= word;
  }
  if (left >= 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    any |= word;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ULL) == 0;
}

// ASCII bytes as the code units they stand for.
inline std::u16string WidenAscii(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Decodes well-formed UTF-8 as the Unicode standard defines it. Returns false,
// leaving text in an unspecified state, on any ill-formed sequence: overlongs,
// surrogates, code points past U+10FFFF, stray or truncated sequences.
bool DecodeUtf8Strict(std::string_view bytes, std::u16string& text);

// What one look at UTF-8 bytes tells: whether they are well-formed, and
// whether they are plain ASCII (then well-formed too).
struct Utf8Check {
  bool WellFormed;
  bool Ascii;
};
Utf8Check CheckUtf8(std::string_view bytes);

// Decodes UTF-8 leniently: each maximal ill-formed subpart becomes U+FFFD.
std::u16string DecodeUtf8Lenient(std::string_view bytes);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// The same, appended to bytes.
void AppendEncodedUtf8(std::u16string_view text, std::string& bytes);

}  // namespace tarnwick
