// The loader on raw bytes: every mark, every encoding, forced or chosen.
// Properties: the chosen encoding follows the marks; UTF-8 and UTF-16 decode
// and split exactly as the reference does, and fail exactly when it says;
// lines never hold CR or LF; a save of the lines loads back to the same lines.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "document/text_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "tests/reference/reference_rules.h"

namespace {

using tarnwick::TextEncoding;
using tarnwick::TLines;
namespace fz = tarnwick::fuzz;
namespace ref = tarnwick::reference;

std::vector<std::u16string> Copy(const TLines& lines) {
  std::vector<std::u16string> copy;
  for (std::size_t i = 0; i < lines.Count(); ++i) copy.emplace_back(lines[i]);
  return copy;
}

TLines LinesOf(const std::vector<std::u16string>& lines) {
  TLines result;
  for (const auto& line : lines) result.Add(line);
  return result;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

TextEncoding ChosenByMarks(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return TextEncoding::Utf8;
  if (StartsWith(bytes, "\xFF\xFE")) return TextEncoding::Utf16LE;
  if (StartsWith(bytes, "\xFE\xFF")) return TextEncoding::Utf16BE;
  return TextEncoding::DefaultCodePage;
}

std::string_view ExpectedMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE:
      return "\xFF\xFE";
    case TextEncoding::Utf16BE:
      return "\xFE\xFF";
    case TextEncoding::DefaultCodePage:
      return tarnwick::platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : "";
  }
  return "";
}

// The decoded text the reference expects, or nothing for a decoding error;
// the default code page is the platform's, so it has no reference here.
std::optional<std::optional<std::u16string>> ReferenceText(std::string_view body,
                                                           TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return ref::ReferenceUtf8(body);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      if (body.size() == 1) return std::optional<std::u16string>();
      return ref::ReferenceUtf16(body, encoding == TextEncoding::Utf16BE);
    }
    case TextEncoding::DefaultCodePage:
      break;
  }
  return std::nullopt;
}

bool AllAscii(std::string_view bytes) {
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned selector = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  tarnwick::platform::SetDefaultCodePageForTesting(fz::CodePageFor(selector & 3u));
  std::optional<TextEncoding> forced;
  if (const unsigned pick = (selector >> 2) % 5; pick > 0) {
    forced = static_cast<TextEncoding>(pick - 1);
  }

  const auto input = fz::ScratchFolder() / "input.txt";
  fz::WriteBytes(input, bytes);

  const TextEncoding expected = forced ? *forced : ChosenByMarks(bytes);
  const std::string_view mark = ExpectedMark(expected);
  const std::string_view body = StartsWith(bytes, mark) ? bytes.substr(mark.size()) : bytes;
  const auto reference = ReferenceText(body, expected);

  TextEncoding used{};
  std::vector<std::u16string> lines;
  try {
    lines = Copy(tarnwick::LoadFromFile(fz::Text(input), forced, &used));
  } catch (const tarnwick::DecodingError&) {
    fz::Check(reference.has_value() && !reference->has_value(),
              "a decoding error only where the reference finds ill-formed bytes");
    fz::Check(expected != TextEncoding::DefaultCodePage, "the default code page never fails");
    return 0;
  }
  fz::Check(used == expected, "the encoding used is the one the marks or the caller chose");
  for (const auto& line : lines) {
    fz::Check(line.find_first_of(u"\r\n") == std::u16string::npos, "no line holds CR or LF");
  }
  if (reference.has_value()) {
    fz::Check(reference->has_value(), "ill-formed bytes fail the load");
    fz::Check(lines == ref::ReferenceLines(**reference), "lines split as the reference splits");
  } else if (AllAscii(body)) {
    fz::Check(lines == ref::ReferenceLines(fz::UnitsOfBytes(body)),
              "ASCII in the default code page reads as itself");
  }

  // Every encoding written here decodes back to the same code units: UTF-16
  // keeps any unit, UTF-8 holds well-formed text, and the default code page
  // falls back to UTF-8 for what it cannot represent. Only text forced into
  // the default code page may begin with bytes that then read as a mark.
  if (forced == TextEncoding::DefaultCodePage) return 0;
  const auto saved = fz::ScratchFolder() / "saved.txt";
  tarnwick::SaveToFile(LinesOf(lines), fz::Text(saved), used);
  const auto reloaded = Copy(tarnwick::LoadFromFile(fz::Text(saved), std::nullopt));
  fz::Check(reloaded == lines, "a saved load loads back to the same lines");
  return 0;
}
