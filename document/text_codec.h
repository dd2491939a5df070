// One codec per text encoding: the mark it writes and skips, how the bytes
// after the mark decode, and how text encodes. Loading and saving pick a codec
// and leave the rest to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "document/text_encoding.h"

namespace tarnwick {

struct TextCodec {
  // The byte-order mark written before the text and skipped when a file
  // begins with it (the default code page's depends on the system).
  std::string_view (*Mark)();
  // The text of the bytes after the mark; empty when they decode to nothing.
  std::u16string (*Decode)(std::string_view body);
  // Appends the bytes of text; false when a character has none here.
  bool (*Encode)(std::u16string_view text, std::string& bytes);
};

const TextCodec& CodecOf(TextEncoding encoding);

// Puts the units of UTF-16 bytes in the encoding's order, from bytes on, in
// the host's order where they lie: then they are the text's own code units.
void PutUtf16InHostOrder(char* bytes, std::size_t units, TextEncoding encoding);

}  // namespace tarnwick
