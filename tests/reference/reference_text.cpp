/*
 * Turns a file's bytes into lines and lines back into bytes, with the encoding as the link between
 * the two. ReferenceLoad picks the encoding from the leading mark, decodes the rest and splits it;
 * ReferenceSave joins the lines, encodes them and puts the mark in front. The default code page
 * goes through the platform's conversion, while the Unicode encodings are worked out in the
 * reference code.
 */
#include "tests/reference/reference_text.h"

#include <cstddef>

#include "platform/platform.h"
#include "tests/reference/reference_rules.h"

namespace tarnwick::reference {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// substr stops at the end of shorter input, so a file of just EF BB matches no mark and is read in
// the default code page.
bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

void AppendUtf16(std::u16string_view text, bool bigEndian, std::string& bytes) {
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
}

}  // namespace

std::optional<LoadedText> ReferenceLoad(std::string_view bytes) {
  LoadedText loaded;
  std::string_view body = bytes;
  std::u16string text;
  // The marks are tried in this order, and count only when whole.
  if (StartsWith(bytes, kUtf8Mark)) {
    loaded.Used = Encoding::Utf8;
    body.remove_prefix(kUtf8Mark.size());
    // A failed decode becomes empty text here, which the shared check below recognises because
    // body still holds bytes.
    text = ReferenceUtf8(body).value_or(u"");
  } else if (StartsWith(bytes, kUtf16LEMark) || StartsWith(bytes, kUtf16BEMark)) {
    const bool bigEndian = StartsWith(bytes, kUtf16BEMark);
    loaded.Used = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
    body.remove_prefix(2);
    text = ReferenceUtf16(body, bigEndian);
  } else {
    // The system's own conversion, which substitutes what it does not map.
    text = platform::DecodeDefaultCodePage(body);
  }
  // An empty file or a lone mark passes with no lines. A single byte after a UTF-16 mark fails,
  // since it makes no unit.
  if (!body.empty() && text.empty()) return std::nullopt;
  loaded.Lines = ReferenceLines(text);
  return loaded;
}

std::string ReferenceUtf8Bytes(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    const bool lead = code >= 0xD800 && code <= 0xDBFF;
    const bool trail = code >= 0xDC00 && code <= 0xDFFF;
    // A pair is joined and its second half consumed by ++i: D83D DE00 gives 0x1F600. A lead
    // without a trail is replaced alone, and the next unit gets its own pass.
    if (lead && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (lead || trail) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xC0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xE0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (code >> 18));
      bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return bytes;
}

std::string ReferenceSave(const std::vector<std::u16string>& lines, Encoding encoding) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  std::string bytes;
  switch (encoding) {
    case Encoding::DefaultCodePage: {
      std::string converted;
      if (!platform::EncodeDefaultCodePage(text, converted)) {
        // The code page lacks a character: the save keeps them all in UTF-8.
        return ReferenceSave(lines, Encoding::Utf8);
      }
      // With this mark ReferenceLoad reads the file as Utf8 rather than as the default code page.
      if (platform::DefaultCodePageIsUtf8()) bytes = kUtf8Mark;
      bytes += converted;
      break;
    }
    case Encoding::Utf8:
      bytes = std::string(kUtf8Mark) + ReferenceUtf8Bytes(text);
      break;
    case Encoding::Utf16LE:
      bytes = kUtf16LEMark;
      AppendUtf16(text, false, bytes);
      break;
    case Encoding::Utf16BE:
      bytes = kUtf16BEMark;
      AppendUtf16(text, true, bytes);
      break;
  }
  return bytes;
}

}  // namespace tarnwick::reference
