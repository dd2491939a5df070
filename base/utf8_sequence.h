// One UTF-8 sequence or UTF-16 code point at a time. Kept at the lowest layer
// because both the engine's codecs and the POSIX backend's file names use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick::utf8 {

// One sequence read from the front of the input: its code point when
// complete, otherwise the length of its maximal ill-formed subpart.
struct Sequence {
  char32_t CodePoint;
  std::size_t Length;
  bool WellFormed;
};

// Reads the sequence that starts at p, following the Unicode standard's table
// of well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
inline Sequence ReadSequence(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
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
  char32_t codePoint = lead & (0xFFU >> (length + 1));
  codePoint = (codePoint << 6) | (p[1] & 0x3FU);
  std::size_t taken = 2;
  while (taken < length) {
    if (taken >= available || (p[taken] & 0xC0U) != 0x80U) return {0, taken, false};
    codePoint = (codePoint << 6) | (p[taken] & 0x3FU);
    ++taken;
  }
  return {codePoint, length, true};
}

// The two halves of a UTF-16 surrogate pair, and either of them.
inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// One code point read from UTF-16: a surrogate pair is combined (two units);
// any other unit, an unpaired surrogate included, stands for itself (one unit).
struct Utf16Point {
  char32_t CodePoint;
  std::size_t Length;
};

inline Utf16Point ReadUtf16(const char16_t* p, const char16_t* end) {
  if (IsHighSurrogate(p[0]) && end - p >= 2 && IsLowSurrogate(p[1])) {
    return {0x10000 + ((char32_t{p[0]} - 0xD800) << 10) + (char32_t{p[1]} - 0xDC00), 2};
  }
  return {p[0], 1};
}

// Writes a code point as one or two UTF-16 code units; returns the units written.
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

// Appends a code point (not a surrogate) as UTF-8.
inline void AppendUtf8(char32_t codePoint, std::string& bytes) {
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

// Whether the four code units at p are all below U+0080: one test of their
// eight bytes, which reads the same in either byte order.
inline bool FourAscii(const char16_t* p) {
  std::uint64_t units = 0;
  std::memcpy(&units, p, sizeof units);
  return (units & 0xFF80FF80FF80FF80ULL) == 0;
}

// Appends UTF-16 text as UTF-8, pairs combined; each unpaired surrogate is
// handed to unpaired(unit, bytes), which decides what stands for it.
template <typename Unpaired>
void AppendUtf16AsUtf8(std::u16string_view text, std::string& bytes, const Unpaired& unpaired) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      // A run of ASCII, found four units a step and narrowed in one loop:
      // saved files are mostly ASCII.
      const char16_t* const run = p;
      while (end - p >= 4 && FourAscii(p)) p += 4;
      while (p < end && *p < 0x80) ++p;
      const auto length = static_cast<std::size_t>(p - run);
      const std::size_t at = bytes.size();
      bytes.resize(at + length);
      char* const out = bytes.data() + at;
      for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(run[i]);
      continue;
    }
    const Utf16Point point = ReadUtf16(p, end);
    p += point.Length;
    if (IsSurrogate(point.CodePoint)) {
      unpaired(static_cast<char16_t>(point.CodePoint), bytes);
    } else {
      AppendUtf8(point.CodePoint, bytes);
    }
  }
}

// Hands each UTF-16 code unit that well-formed UTF-8 stands for to
// visit(unit), in order, while visit returns true; returns false when visit
// stopped the walk. Nothing is checked: the bytes must be well-formed.
template <typename Visit>
bool VisitWellFormedUnits(std::string_view bytes, const Visit& visit) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    char32_t point = *p;
    if (point < 0x80) {
      p += 1;
    } else if (point < 0xE0) {
      point = ((point & 0x1FU) << 6) | (p[1] & 0x3FU);
      p += 2;
    } else if (point < 0xF0) {
      point = ((point & 0x0FU) << 12) | ((p[1] & 0x3FU) << 6) | (p[2] & 0x3FU);
      p += 3;
    } else {
      point =
          ((point & 0x07U) << 18) | ((p[1] & 0x3FU) << 12) | ((p[2] & 0x3FU) << 6) | (p[3] & 0x3FU);
      p += 4;
    }
    if (point < 0x10000) {
      if (!visit(static_cast<char16_t>(point))) return false;
    } else {
      point -= 0x10000;
      if (!visit(static_cast<char16_t>(0xD800 + (point >> 10)))) return false;
      if (!visit(static_cast<char16_t>(0xDC00 + (point & 0x3FF)))) return false;
    }
  }
  return true;
}

}  // namespace tarnwick::utf8
