/*
 * Picks a check by the encoding that the whole file's bytes are detected as, and runs it on the
 * body after the mark. UTF-8 is walked sequence by sequence up to the first ill-formed one, while
 * UTF-16 is judged by its length alone.
 */
#include "document/decoding_fault.h"

#include "base/utf8_sequence.h"
#include "document/line_ends.h"
#include "document/text_file.h"

namespace tarnwick {

namespace {

// The first ill-formed sequence of a UTF-8 body, with the line it lies on.
std::optional<DecodingFault> FindIllFormedUtf8(std::string_view body, std::size_t markLength) {
  const auto* const start = reinterpret_cast<const unsigned char*>(body.data());
  const unsigned char* const end = start + body.size();
  std::uint64_t line = 1;
  for (const unsigned char* p = start; p < end;) {
    const utf8::Sequence sequence = utf8::ReadSequence(p, end);
    if (!sequence.WellFormed) {
      const auto offset = static_cast<std::size_t>(p - start);
      return DecodingFault{DecodingFaultKind::IllFormedUtf8, line, markLength + offset,
                           std::string(body.substr(offset, sequence.Length))};
    }
    // The byte after is needed to count CR LF once; 0 stands in for it at the end, so nothing past
    // the body is read.
    const unsigned char next = p + 1 == end ? 0 : p[1];
    // Testing the first byte is enough: later bytes of a well-formed sequence are 0x80 or more,
    // never CR or LF.
    if (EndsBreak(*p, next)) ++line;
    p += sequence.Length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DecodingFault> FindDecodingFault(std::string_view bytes) {
  const TextEncoding encoding = DetectEncoding(bytes);
  const std::string_view body = BodyAfterMark(bytes, encoding);
  // For FF FE 41, 3 bytes less a body of 1 gives 2, the lone byte's offset in the file.
  const std::size_t markLength = bytes.size() - body.size();
  switch (encoding) {
    case TextEncoding::Utf8:
      return FindIllFormedUtf8(body, markLength);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      if (body.size() != 1) return std::nullopt;
      return DecodingFault{DecodingFaultKind::LoneByteOfUtf16, 1, markLength, std::string(body)};
    case TextEncoding::DefaultCodePage:
      break;
  }
  return std::nullopt;
}

}  // namespace tarnwick
