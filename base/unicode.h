// UTF-8 and UTF-16 conversions that do not depend on the system.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// True when every byte is below 0x80. No early exit, so that the loop stays
// one the compiler turns into SIMD: the texts asked about are short.
inline bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char byte : bytes) any |= static_cast<unsigned char>(byte);
  return any < 0x80;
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

}  // namespace tarnwick
