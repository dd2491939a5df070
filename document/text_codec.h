// One codec per text encoding: the mark it writes and skips, how the bytes
// after the mark decode, and how text encodes. Loading and saving pick a codec
// and leave the rest to it.
#pragma once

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

}  // namespace tarnwick
