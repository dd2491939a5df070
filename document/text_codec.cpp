#include "document/text_codec.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "base/unicode.h"
#include "document/double_byte_text.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-8's encoder, which a UTF-8 default code page takes too.
bool EncodeUtf8Text(std::u16string_view text, std::string& bytes) {
  AppendEncodedUtf8(text, bytes);
  return true;
}

// --- The system's default code page ------------------------------------------

std::string_view DefaultCodePageMark() {
  return platform::DefaultCodePageIsUtf8() ? kUtf8Mark : std::string_view();
}

std::u16string DecodeDefaultCodePage(std::string_view body) {
  if (std::optional<std::u16string> text = DecodeDoubleByteText(body)) return std::move(*text);
  return platform::DecodeDefaultCodePage(body);
}

bool EncodeDefaultCodePage(std::u16string_view text, std::string& bytes) {
  if (platform::DefaultCodePageIsUtf8()) {
    // Windows writes each unpaired surrogate as U+FFFD in its UTF-8 code page
    // and reports nothing lost; so does our own loop, several times quicker
    // than the system's conversion, on every system.
    return EncodeUtf8Text(text, bytes);
  }
  std::string encoded;
  const bool complete = platform::EncodeDefaultCodePage(text, encoded);
  bytes += encoded;
  return complete;
}

// --- UTF-8 ----------------------------------------------------------------------

std::string_view Utf8Mark() { return kUtf8Mark; }

// Strict: one ill-formed sequence anywhere and the body decodes to nothing.
std::u16string DecodeUtf8(std::string_view body) {
  std::u16string text;
  if (!DecodeUtf8Strict(body, text)) text.clear();
  return text;
}

// --- UTF-16, either byte order ------------------------------------------------

template <bool kBigEndian>
std::string_view Utf16Mark() {
  return kBigEndian ? std::string_view("\xFE\xFF") : std::string_view("\xFF\xFE");
}

// Code units two bytes each; an odd last byte is dropped.
template <bool kBigEndian>
std::u16string DecodeUtf16(std::string_view body) {
  std::u16string text(body.size() / 2, u'\0');
  std::memcpy(text.data(), body.data(), 2 * text.size());
  PutUtf16InHostOrder(reinterpret_cast<char*>(text.data()), text.size(),
                      kBigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE);
  return text;
}

template <bool kBigEndian>
bool EncodeUtf16(std::u16string_view text, std::string& bytes) {
  const std::size_t start = bytes.size();
  bytes.resize(start + 2 * text.size());
  char* out = bytes.data() + start;
  constexpr std::size_t kHigh = kBigEndian ? 0 : 1;
  for (const char16_t unit : text) {
    out[kHigh] = static_cast<char>(unit >> 8);
    out[1 - kHigh] = static_cast<char>(unit & 0xFF);
    out += 2;
  }
  return true;
}

constexpr TextCodec kDefaultCodePage{DefaultCodePageMark, DecodeDefaultCodePage,
                                     EncodeDefaultCodePage};
constexpr TextCodec kUtf8{Utf8Mark, DecodeUtf8, EncodeUtf8Text};
constexpr TextCodec kUtf16LE{Utf16Mark<false>, DecodeUtf16<false>, EncodeUtf16<false>};
constexpr TextCodec kUtf16BE{Utf16Mark<true>, DecodeUtf16<true>, EncodeUtf16<true>};

}  // namespace

const TextCodec& CodecOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return kUtf8;
    case TextEncoding::Utf16LE:
      return kUtf16LE;
    case TextEncoding::Utf16BE:
      return kUtf16BE;
    case TextEncoding::DefaultCodePage:
      break;
  }
  return kDefaultCodePage;
}

void PutUtf16InHostOrder(char* bytes, std::size_t units, TextEncoding encoding) {
  const bool bigEndian = encoding == TextEncoding::Utf16BE;
  if (bigEndian == (std::endian::native == std::endian::big)) return;
  // A swap through a word apiece, a loop the compiler turns into SIMD.
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t unit = 0;
    std::memcpy(&unit, bytes + 2 * i, sizeof unit);
    unit = static_cast<std::uint16_t>((unit << 8U) | (unit >> 8U));
    std::memcpy(bytes + 2 * i, &unit, sizeof unit);
  }
}

}  // namespace tarnwick
