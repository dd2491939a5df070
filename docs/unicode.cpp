#include "docs/unicode.h"

#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// One sequence read from the front of the input: its code point when
// complete, otherwise the length of its maximal ill-formed subpart.
struct Sequence {
  char32_t CodePoint;
  std::size_t Length;
  bool WellFormed;
};

// Reads the multi-byte sequence that starts with the byte at p (not ASCII),
// following the Unicode standard's table of well-formed UTF-8.
inline Sequence ReadSequence(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlongs
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlongs
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return {0, 1, false};
  }
  const auto available = static_cast<std::size_t>(end - p);
  if (available < 2 || p[1] < low || p[1] > high) return {0, 1, false};
  char32_t codePoint = lead & (0xFFu >> (length + 1));
  codePoint = (codePoint << 6) | (p[1] & 0x3Fu);
  std::size_t taken = 2;
  while (taken < length) {
    if (taken >= available || (p[taken] & 0xC0u) != 0x80u) return {0, taken, false};
    codePoint = (codePoint << 6) | (p[taken] & 0x3Fu);
    ++taken;
  }
  return {codePoint, length, true};
}

// Appends a code point as one or two UTF-16 code units; returns the units written.
inline std::size_t PutCodePoint(char32_t codePoint, char16_t* out) {
  if (codePoint < 0x10000) {
    out[0] = static_cast<char16_t>(codePoint);
    return 1;
  }
  codePoint -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  return 2;
}

// Copies the run of ASCII bytes at the front, eight at a time while it lasts.
inline void CopyAscii(const unsigned char*& p, const unsigned char* end, char16_t*& out) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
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

}  // namespace

bool DecodeUtf8Strict(std::string_view bytes, std::u16string& text) {
  // Every byte gives at most one code unit, so this is enough room.
  text.resize(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  char16_t* out = text.data();
  while (p < end) {
    CopyAscii(p, end, out);
    if (p == end) break;
    const Sequence sequence = ReadSequence(p, end);
    if (!sequence.WellFormed) return false;
    out += PutCodePoint(sequence.CodePoint, out);
    p += sequence.Length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

std::u16string DecodeUtf8Lenient(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  char16_t* out = text.data();
  while (p < end) {
    CopyAscii(p, end, out);
    if (p == end) break;
    const Sequence sequence = ReadSequence(p, end);
    if (sequence.WellFormed) {
      out += PutCodePoint(sequence.CodePoint, out);
    } else {
      *out++ = kReplacement;
    }
    p += sequence.Length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      const bool paired = codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
      if (paired) {
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        codePoint = kReplacement;
      }
    }
    if (codePoint < 0x80) {
      bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      bytes += static_cast<char>(0xC0 | (codePoint >> 6));
      bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
      bytes += static_cast<char>(0xE0 | (codePoint >> 12));
      bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (codePoint >> 18));
      bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }
  return bytes;
}

}  // namespace tarnwick
