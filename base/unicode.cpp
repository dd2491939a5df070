#include "base/unicode.h"

#include <cstdint>
#include <cstring>

#include "base/utf8_sequence.h"

namespace tarnwick {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

using utf8::PutCodePoint;
using utf8::ReadSequence;
using utf8::Sequence;

// Copies the run of ASCII bytes at the front, eight at a time while it lasts.
inline void CopyAscii(const unsigned char*& p, const unsigned char* end, char16_t*& out) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    if ((chunk & kHighBits) != 0) break;
    for (int i = 0; i < 8; ++i) out[i] = p[i];
    p += 8;
    out += 8;
  }
  while (p < end && *p < 0x80) *out++ = *p++;
}

// Steps over the run of ASCII bytes at the front, eight at a time while it lasts.
inline void SkipAscii(const unsigned char*& p, const unsigned char* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    if ((chunk & kHighBits) != 0) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
}

// Decodes into text; an ill-formed subpart stops a strict decoding (false)
// and becomes U+FFFD otherwise.
template <bool kStrict>
bool Decode(std::string_view bytes, std::u16string& text) {
  // Every byte gives at most one code unit, so this is enough room.
  text.resize(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  char16_t* out = text.data();
  while (p < end) {
    CopyAscii(p, end, out);
    if (p == end) break;
    const Sequence sequence = ReadSequence(p, end);
    if (sequence.WellFormed) {
      out += PutCodePoint(sequence.CodePoint, out);
    } else if (kStrict) {
      return false;
    } else {
      *out++ = kReplacement;
    }
    p += sequence.Length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

}  // namespace

Utf8Check CheckUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  bool ascii = true;
  while (p < end) {
    SkipAscii(p, end);
    if (p == end) break;
    ascii = false;
    const Sequence sequence = ReadSequence(p, end);
    if (!sequence.WellFormed) return {false, false};
    p += sequence.Length;
  }
  return {true, ascii};
}

bool DecodeUtf8Strict(std::string_view bytes, std::u16string& text) {
  return Decode<true>(bytes, text);
}

std::u16string DecodeUtf8Lenient(std::string_view bytes) {
  std::u16string text;
  Decode<false>(bytes, text);
  return text;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  AppendEncodedUtf8(text, bytes);
  return bytes;
}

void AppendEncodedUtf8(std::u16string_view text, std::string& bytes) {
  utf8::AppendUtf16AsUtf8(text, bytes,
                          [](char16_t, std::string& out) { utf8::AppendUtf8(kReplacement, out); });
}

}  // namespace tarnwick
