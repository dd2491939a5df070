// Where the bytes of a file that failed to load stop decoding, found by reading
// them again after the failure, so that a front end can name the line to fix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class DecodingFaultKind {
  IllFormedUtf8,    // an ill-formed UTF-8 sequence after the UTF-8 mark
  LoneByteOfUtf16,  // one byte after a UTF-16 mark, which makes no code unit
};

struct DecodingFault {
  DecodingFaultKind Kind;
  std::uint64_t Line;  // 1-based: CR LF, a lone CR and a lone LF each end one line
  std::uint64_t Byte;  // offset from the file's first byte (0), the mark counted
  std::string Bytes;   // the maximal ill-formed subpart, or the lone byte
};

// The first place at which the bytes of a whole file fail to decode with the
// encoding their mark names, or nothing when they decode: only UTF-8 after its
// mark and UTF-16 with one byte after its mark can fail.
std::optional<DecodingFault> FindDecodingFault(std::string_view bytes);

}  // namespace tarnwick
