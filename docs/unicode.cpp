/*
 * Checks UTF-8 and converts it to and from UTF-16. The three readers share one loop: pass the
 * ASCII run, stop if that reached the end, read one sequence, advance by its length. They differ
 * on ill-formed input: the check and the strict decoder give up, while the lenient decoder puts in
 * U+FFFD and goes on. The encoder likewise writes U+FFFD for a surrogate without its partner.
 */
#include "docs/unicode.h"

#include <cstdint>
#include <cstring>

#include "platform/utf8_sequence.h"

namespace tarnwick {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

using utf8::PutCodePoint;
using utf8::ReadSequence;
using utf8::Sequence;

// Copies the run of ASCII bytes at the front, eight at a time while it lasts.
inline void CopyAscii(const unsigned char*& p, const unsigned char* end, char16_t*& out) {
  // The top bit of a byte is set only outside ASCII, so one AND tests eight bytes, whatever the
  // machine's byte order.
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

// Steps over the run of ASCII bytes at the front, eight at a time while it lasts.
inline void SkipAscii(const unsigned char*& p, const unsigned char* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    if ((chunk & kHighBits) != 0) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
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
  // Empty input counts as both well-formed and ASCII.
  return {true, ascii};
}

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
    // The text keeps its provisional length and a partial result here, so the caller must discard
    // it, as DecodeBody does.
    if (!sequence.WellFormed) return false;
    out += PutCodePoint(sequence.CodePoint, out);
    p += sequence.Length;
  }
  // Cuts the unused room: C3 A9 reserves two units but yields one, U+00E9.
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
    // For an ill-formed sequence the length says how many bytes the single U+FFFD stands for.
    p += sequence.Length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  // A lower bound that suffices for ASCII; other text makes the string grow.
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      const bool paired = codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
      if (paired) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step then passes the low
        // half.
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        codePoint = kReplacement;
      }
    }
    utf8::AppendUtf8(codePoint, bytes);
  }
  return bytes;
}

}  // namespace tarnwick
